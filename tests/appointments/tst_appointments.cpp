// The appointment book's commands: overlaps, opening hours, refusals, the
// state moves, and arrival turning a booking into a bill. Built twice: on a
// data file, and (APPOINTMENTS_ON_SERVER) on the test server.

#include "appointments/Appointments.h"
#include "consumption/Checkout.h"
#include "core/Numbers.h"
#include "tests/TestSupport.h"
#include "tests/consumption/ConsumptionFixture.h"

#include <QtTest>
#include <memory>

using namespace appointments;

namespace {

// Stands for an operator who may manage bookings. numbersFollowTheDay() uses another operator for
// the refused case.
const QString kOp = QStringLiteral("超级用户");
// Monday morning; the bookings are made for the next day unless a case says otherwise.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 10));
// The day after kNow, as the ISO text a BookingInput takes. It is a literal, so it has to be
// changed together with kNow.
const QString kTomorrow = QStringLiteral("2026-03-03");

// Passes whatever password is given, so arrive() can be tested without a member password getting
// in the way.
class AcceptingPassword : public consumption::PasswordCheck {
public:
    bool verify(const QString &, const QString &) override { return true; }
};

// Input for the usable member 1001. Name and telephone stay empty because they come from the card;
// a walk-in case clears the card and fills in those two itself.
BookingInput booking(const QString &employee, const QString &start, const QStringList &services,
                     const QString &date = kTomorrow)
{
    BookingInput in;
    in.card = QStringLiteral("1001");
    in.services = services;
    in.employee = employee;
    in.date = date;
    in.start = start;
    return in;
}

// Reads the stored column and not a derived state: a booking left at 已预约 on a day gone by counts
// as 未到 in the statistics, while its row still says 已预约.
QString stateOf(const db::Database &db, const QString &number)
{
    return db.scalar(QStringLiteral("select [预约状态] from [预约记录] where [预约编号]=:n"), {{"n", number}}).toString();
}


}  // namespace

// Qt Test calls init() before and cleanup() after each test function, and for the _data tests
// around each row. So each case starts on a newly seeded database, and booking numbers can be
// compared as exact values.
class TestAppointments : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void overlap_data();
    void overlap();
    void refusals_data();
    void refusals();
    void numbersFollowTheDay();
    void moveKeepsTheChecks();
    void stateMoves_data();
    void stateMoves();
    void arrivalBillsTheBookingAndCompletesIt();
    void walkInArrivesOnTheWalkInCard();
    void todaysListLeavesOutTheCancelled();
    void statisticsPerEmployeeAndState();

private:
    // One of the two pointers is set, depending on how the test was built, and only between init()
    // and cleanup(). The test bodies use this accessor, so they read the same for both builds.
    db::Database &db() { return m_file ? m_file->db() : m_server->db(); }
    QString book(const BookingInput &in, const QDateTime &now = kNow);

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<TestServerDatabase> m_server;
};

// Opens the database for this build and seeds the employees, members and services the cases count
// on. Changing a price or a duration here shifts the expected times and amounts further down.
void TestAppointments::init()
{
#ifdef APPOINTMENTS_ON_SERVER
    // QSKIP returns from init(), and Qt Test then leaves out the test function, so no body runs
    // with both pointers null.
    if (testServer().isEmpty())
        QSKIP("no test server");
    m_server = std::make_unique<TestServerDatabase>();
#else
    m_file = std::make_unique<TestDatabase>();
#endif
    db::Database &d = db();
    // Two employees, so that one can be busy while the other is free. 丙 is left out on purpose of
    // the refusal case for an unknown employee.
    fixture::addEmployee(d, QStringLiteral("甲"));
    fixture::addEmployee(d, QStringLiteral("乙"));
    fixture::addMember(d, {.card = "1001", .name = "张三", .phone = "13800000001"});
    // The unusable card, which the "lost card" row expects to be refused.
    fixture::addMember(d, {.card = "1002", .name = "李四", .phone = "13800000002", .state = "不可用"});
    // S1 gets no duration here and so runs for the default hour: 10:00 becomes 10:00-11:00. It is
    // also the one service with a commission, which the arrival test relies on.
    fixture::addGoods(d, {.number = "S1", .name = "剪发", .price = 100, .category = "服务类", .commission = 10});
    fixture::addGoods(d, {.number = "S2", .name = "烫发", .price = 300, .category = "服务类"});
    fixture::addGoods(d, {.number = "S3", .name = "洗发", .price = 30, .category = "服务类"});
    fixture::addGoods(d, {.number = "S4", .name = "护理", .price = 80, .category = "服务类"});
    // The durations are set afterwards because fixture::addGoods() does not write that column.
    d.exec("update [商品信息] set [服务时长]=90 where [商品编号]='S2'");
    d.exec("update [商品信息] set [服务时长]=30 where [商品编号]='S3'");
    // 61 minutes, so that a start at 09:00 ends at 10:01, a single minute into a booking at 10:00.
    d.exec("update [商品信息] set [服务时长]=61 where [商品编号]='S4'");
}

void TestAppointments::cleanup()
{
    // Only one of the two was created; resetting the empty one does nothing.
    m_file.reset();
    m_server.reset();
}

// Books through make(), so test bookings pass the same checks as real ones. A refusal is only
// logged here and does not fail the test, so a caller that depends on the booking should check the
// number.
QString TestAppointments::book(const BookingInput &in, const QDateTime &now)
{
    const Saved s = make(db(), kOp, in, now);
    if (!s.outcome.ok)
        qWarning() << s.outcome.notice.text;
    return s.number;
}

// Each row tries one more booking against the standing one. Times behave as half-open ranges: a
// booking may end at the minute another starts, but one shared minute is a conflict.
void TestAppointments::overlap_data()
{
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<bool>("cancelFirst");
    QTest::addColumn<bool>("refused");
    // Standing: 甲 10:00-11:00.
    QTest::newRow("ends as it starts") << "甲" << "09:00" << QStringList{"S1"} << false << false;
    QTest::newRow("starts as it ends") << "甲" << "11:00" << QStringList{"S1"} << false << false;
    // 09:00 plus 61 minutes is 10:01, the smallest possible overlap.
    QTest::newRow("one minute over its start") << "甲" << "09:00" << QStringList{"S4"} << false << true;
    QTest::newRow("inside it") << "甲" << "10:30" << QStringList{"S3"} << false << true;
    // S2 takes 90 minutes, so this runs 09:30-11:00: it starts before the standing booking and
    // ends together with it.
    QTest::newRow("around it") << "甲" << "09:30" << QStringList{"S2"} << false << true;
    QTest::newRow("same time") << "甲" << "10:00" << QStringList{"S1"} << false << true;
    // 60 and 30 minutes make 09:00-10:30. S1 alone would end at 10:00 and fit, so this row fails
    // if only the first service is counted.
    QTest::newRow("services add up into it") << "甲" << "09:00" << QStringList{"S1", "S3"} << false << true;
    QTest::newRow("another employee") << "乙" << "10:00" << QStringList{"S1"} << false << false;
    QTest::newRow("nobody in particular") << "不指定" << "10:00" << QStringList{"S1"} << false << false;
    // The same request as "same time", with the standing booking cancelled first, so the
    // cancellation alone makes the difference.
    QTest::newRow("a cancelled booking frees the time") << "甲" << "10:00" << QStringList{"S1"} << true << false;
}

void TestAppointments::overlap()
{
    QFETCH(QString, employee);
    QFETCH(QString, start);
    QFETCH(QStringList, services);
    QFETCH(bool, cancelFirst);
    QFETCH(bool, refused);
    const QString standing = book(booking("甲", "10:00", {"S1"}));
    QVERIFY(!standing.isEmpty());
    // A ScriptedAsker without answers says OK, which confirms the cancellation.
    if (cancelFirst) {
        fixture::ScriptedAsker yes;
        QVERIFY(cancel(db(), kOp, standing, yes, kNow).ok);
    }
    // 不指定 never conflicts, with itself neither.
    QVERIFY(!book(booking("不指定", "10:00", {"S1"})).isEmpty());

    // Counted after the standing booking and the 不指定 one, so the comparison below sees just the
    // attempt under test.
    const qint64 before = fixture::count(db(), "预约记录");
    // Calls make() and not book(), since the row may expect a refusal and its notice and focus are
    // checked.
    const Saved s = make(db(), kOp, booking(employee, start, services), kNow);
    QCOMPARE(!s.outcome.ok, refused);
    QCOMPARE(fixture::count(db(), "预约记录"), before + (refused ? 0 : 1));
    if (refused) {
        // The refusal names the booking in the way.
        QVERIFY2(s.outcome.notice.text.contains(standing), qPrintable(s.outcome.notice.text));
        QVERIFY(s.outcome.notice.text.contains("10:00-11:00"));
        // The refusal points the user at the start time, the field to correct.
        QCOMPARE(s.outcome.focus, field::start);
    } else {
        const auto b = read(db(), s.number);
        QVERIFY(b);
        // The stored end has to agree with the start plus the durations of the stored services, as
        // endOf() works it out.
        QCOMPARE(b->end, endOf(b->start, b->services));
        QCOMPARE(b->services.size(), services.size());
        // 不指定 is a choice on the form and not an employee's name; read() gives it back as an empty
        // employee.
        QCOMPARE(b->employee, employee == kAnyone ? QString() : employee);
    }
}

// The last column holds the exact notice expected. Each refused row differs from an accepted one
// in the input its name points to, so the notice shows which check stopped it.
void TestAppointments::refusals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("refusal");  // empty: booked
    const QStringList s1{"S1"};
    // Worded from default Settings, so these rows hold as long as the new database has the default
    // opening hours.
    const QString hours = msg::outsideHours(Settings{});
    QTest::newRow("member by card") << "1001" << "" << "" << s1 << "甲" << kTomorrow << "09:00" << "";
    // The card field also takes a member's telephone number; refusals() checks that card 1001 is
    // what gets stored.
    QTest::newRow("member by telephone") << "13800000001" << "" << "" << s1 << "甲" << kTomorrow << "09:00" << "";
    QTest::newRow("walk-in") << "" << "王五" << "139" << s1 << "甲" << kTomorrow << "09:00" << "";
    // 20:00 plus the hour of S1 ends at 21:00, which is still allowed. The same service at 20:30
    // would end at 21:30 and is refused below, so it is the end that counts and not only the
    // start.
    QTest::newRow("last hour of the day") << "1001" << "" << "" << s1 << "甲" << kTomorrow << "20:00" << "";
    QTest::newRow("before opening") << "1001" << "" << "" << s1 << "甲" << kTomorrow << "08:30" << hours;
    QTest::newRow("ends after closing") << "1001" << "" << "" << s1 << "甲" << kTomorrow << "20:30" << hours;
    // Ten minutes before kNow, on the same day. The next row, at 10:30, lies after kNow and is
    // booked.
    QTest::newRow("earlier today") << "1001" << "" << "" << s1 << "甲" << "2026-03-02" << "10:00" << msg::kPast;
    QTest::newRow("later today") << "1001" << "" << "" << s1 << "甲" << "2026-03-02" << "10:30" << "";
    // 12:00 is later than kNow's time of day, so this row fails if times are compared without
    // their dates.
    QTest::newRow("yesterday") << "1001" << "" << "" << s1 << "甲" << "2026-03-01" << "12:00" << msg::kPast;
    QTest::newRow("lost card") << "1002" << "" << "" << s1 << "甲" << kTomorrow << "09:00" << msg::kCardUnusable;
    QTest::newRow("unknown card") << "9999" << "" << "" << s1 << "甲" << kTomorrow << "09:00"
                                  << consumption::msg::kNotFound;
    QTest::newRow("walk-in without name") << "" << "" << "139" << s1 << "甲" << kTomorrow << "09:00" << msg::kWalkInName;
    // Card 0000 counts as a walk-in just like an empty card, and a telephone made of blanks counts
    // as missing.
    QTest::newRow("walk-in without telephone") << "0000" << "王五" << " " << s1 << "甲" << kTomorrow << "09:00"
                                               << msg::kWalkInTelephone;
    QTest::newRow("no services") << "1001" << "" << "" << QStringList{} << "甲" << kTomorrow << "09:00"
                                 << msg::kNoServices;
    // The notice ends with the number that was not found, so with several services the user can
    // tell which one is meant.
    QTest::newRow("unknown service") << "1001" << "" << "" << QStringList{"S9"} << "甲" << kTomorrow << "09:00"
                                     << msg::kServiceMissing + "S9";
    QTest::newRow("unknown employee") << "1001" << "" << "" << s1 << "丙" << kTomorrow << "09:00"
                                      << msg::kEmployeeMissing;
    // Well formed, but February has no 30th day, so checking the pattern alone would let it
    // through.
    QTest::newRow("date not a date") << "1001" << "" << "" << s1 << "甲" << "2026-02-30" << "09:00"
                                     << num::notADate("预约日期");
    QTest::newRow("time not a time") << "1001" << "" << "" << s1 << "甲" << kTomorrow << "9点" << msg::notATime("开始时间");
    // Inside the hours and free of conflicts, so the quarter-hour start is the one reason left to
    // refuse it.
    QTest::newRow("off the grid") << "1001" << "" << "" << s1 << "甲" << kTomorrow << "09:15" << msg::kOffGrid;
}

void TestAppointments::refusals()
{
    QFETCH(QString, card);
    QFETCH(QString, name);
    QFETCH(QString, telephone);
    QFETCH(QStringList, services);
    QFETCH(QString, employee);
    QFETCH(QString, date);
    QFETCH(QString, start);
    QFETCH(QString, refusal);
    // Filled by position, so the order has to follow the members of BookingInput. The blanks
    // around the remark are there to show that it is stored trimmed.
    BookingInput in{card, name, telephone, services, employee, date, start, QStringLiteral(" 备注 ")};
    const Saved s = make(db(), kOp, in, kNow);
    QCOMPARE(s.outcome.notice.text, refusal);
    QCOMPARE(s.outcome.ok, refusal.isEmpty());
    // The next two checks make sure that a refusal leaves nothing behind, neither the booking nor
    // its service rows.
    QCOMPARE(fixture::count(db(), "预约记录"), refusal.isEmpty() ? 1 : 0);
    QCOMPARE(fixture::count(db(), "预约项目"), refusal.isEmpty() ? services.size() : 0);
    if (refusal.isEmpty()) {
        const auto b = read(db(), s.number);
        QVERIFY(b);
        QCOMPARE(b->state, state::kBooked);
        QCOMPARE(b->remark, QString("备注"));
        // A walk-in is stored under card 0000; a member is stored under the real card, also when
        // found by telephone.
        QCOMPARE(b->card, card.isEmpty() ? QString("0000") : QString("1001"));
        QCOMPARE(b->name, card.isEmpty() ? name : QString("张三"));
    }
}

void TestAppointments::numbersFollowTheDay()
{
    // Numbered by the day they are made, in the consumption number's form.
    const QString a = book(booking("甲", "09:00", {"S1"}));
    // Booked for the 5th but made on the 2nd, so it continues the count of the 2nd with 002.
    const QString b = book(booking("乙", "09:00", {"S1"}, "2026-03-05"));
    // Made one day later: the date part moves to the 3rd and the count starts again at 001.
    const QString c = book(booking("甲", "09:00", {"S1"}, "2026-03-04"), kNow.addDays(1));
    QCOMPARE(a, QString("20260302001"));
    QCOMPARE(b, QString("20260302002"));
    QCOMPARE(c, QString("20260303001"));

    // Without the grant, the command itself refuses.
    db().exec("insert into [操作人员] ([操作人员],[操作密码]) values('小王','')");
    // A row for 预约管理 with the permission set to 0 is what withholds the grant.
    db().exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
              "values('小王','消费管理','预约管理',0)");
    // 12:00 is free and the input is valid, so the missing permission is the one thing that can
    // stop it.
    const Saved denied = make(db(), "小王", booking("甲", "12:00", {"S1"}), kNow);
    QCOMPARE(denied.outcome.notice.text, QString("对不起，您无权进行预约管理操作！"));
    QCOMPARE(fixture::count(db(), "预约记录"), 3);
    fixture::ScriptedAsker yes;
    // The asker would confirm, so the refusal comes from the permission and not from an answer of
    // Cancel.
    QVERIFY(!cancel(db(), "小王", a, yes, kNow).ok);
    QCOMPARE(stateOf(db(), a), state::kBooked);
}

// Moves one booking about and checks that it meets the rules of a new one while staying the same
// booking. Starts are given in minutes after midnight, so 11 * 60 is 11:00.
void TestAppointments::moveKeepsTheChecks()
{
    const QString a = book(booking("甲", "10:00", {"S1"}));
    // S2 takes 90 minutes, so 乙 is busy 10:00-11:30. A move to 11:00 hits the last half hour, and
    // 11:30 is the first free start.
    const QString b = book(booking("乙", "10:00", {"S2"}));
    const QDate d = QDate::fromString(kTomorrow, Qt::ISODate);
    // Dragged onto 乙's booking: refused, naming it; nothing moves.
    const Outcome onto = move(db(), kOp, a, "乙", d, 11 * 60, kNow);
    QVERIFY(!onto.ok);
    QVERIFY(onto.notice.text.contains(b));
    // Reads the booking again to show that the refused move changed nothing in the database.
    QCOMPARE(read(db(), a)->employee, QString("甲"));
    // Moved within its own time: it does not collide with itself.
    QVERIFY(move(db(), kOp, a, "甲", d, 10 * 60 + 30, kNow).ok);
    // Right after 乙's booking ends.
    QVERIFY(move(db(), kOp, a, "乙", d, 11 * 60 + 30, kNow).ok);
    const auto moved = read(db(), a);
    QCOMPARE(moved->employee, QString("乙"));
    QCOMPARE(moved->start, 11 * 60 + 30);
    // The end is worked out anew from the hour of S1: 11:30 becomes 11:30-12:30.
    QCOMPARE(moved->end, 12 * 60 + 30);
    QCOMPARE(moved->services.size(), 1);
    QCOMPARE(moved->number, a);
    // Past and outside the hours, as a new booking.
    QCOMPARE(move(db(), kOp, a, "乙", kNow.date(), 9 * 60, kNow).notice.text, msg::kPast);
    // 20:30 plus an hour ends at 21:30, after closing.
    QCOMPARE(move(db(), kOp, a, "乙", d, 20 * 60 + 30, kNow).notice.text, msg::outsideHours(Settings{}));
    // The change dialog moves the member too.
    BookingInput in = booking("甲", "15:00", {"S1", "S3"});
    // Without a card the input is a walk-in, which needs the name and telephone set next.
    in.card.clear();
    in.name = "王五";
    in.telephone = "139";
    QVERIFY(change(db(), kOp, a, in, kNow).outcome.ok);
    QCOMPARE(read(db(), a)->card, QString("0000"));
    // S1 and S3 take 90 minutes, so 15:00 runs to 16:30.
    QCOMPARE(read(db(), a)->end, 16 * 60 + 30);
    // Two services for the changed booking and one for 乙's. A count of four would mean that the
    // old S1 row was left behind.
    QCOMPARE(fixture::count(db(), "预约项目"), 3);
}

// Each row stores a booking in one state and applies one action. Where ok is false, "after" equals
// "from": a refused action must not touch the stored state.
void TestAppointments::stateMoves_data()
{
    QTest::addColumn<QString>("from");   // the stored state
    QTest::addColumn<QString>("date");   // of the booking
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after");  // the stored state afterwards
    QTest::addColumn<bool>("ok");
    const QString today = kNow.date().toString(Qt::ISODate);
    const QString yesterday = kNow.date().addDays(-1).toString(Qt::ISODate);
    using namespace state;
    QTest::newRow("booked, cancel") << kBooked << kTomorrow << "cancel" << kCancelled << true;
    QTest::newRow("booked, no-show") << kBooked << today << "noshow" << kNoShow << true;
    QTest::newRow("booked, arrive") << kBooked << today << "arrive" << kArrived << true;
    QTest::newRow("booked, change") << kBooked << kTomorrow << "change" << kBooked << true;
    // Arrival is taken on the day of the booking only; the rows for tomorrow and yesterday cover
    // both sides.
    QTest::newRow("booked tomorrow, arrive") << kBooked << kTomorrow << "arrive" << kBooked << false;
    // The row still says 已预约 although its day is over, and marking it writes the no-show for good.
    QTest::newRow("gone by, shows no-show, marked") << kBooked << yesterday << "noshow" << kNoShow << true;
    QTest::newRow("gone by, arrive") << kBooked << yesterday << "arrive" << kBooked << false;
    // Arriving again is allowed and leaves the state alone, so a booking that has arrived but is
    // not yet paid can be billed again.
    QTest::newRow("arrived, arrive again") << kArrived << today << "arrive" << kArrived << true;
    QTest::newRow("arrived, change") << kArrived << today << "change" << kArrived << true;
    QTest::newRow("arrived, cancel") << kArrived << today << "cancel" << kArrived << false;
    QTest::newRow("arrived, no-show") << kArrived << today << "noshow" << kArrived << false;
    // The three end states refuse all four actions, which gives twelve rows dated today, so the
    // date is no reason to refuse.
    for (const QString &end : {kDone, kCancelled, kNoShow}) {
        for (const char *action : {"cancel", "noshow", "arrive", "change"})
            QTest::addRow("%s, %s", qPrintable(end), action) << end << today << action << end << false;
    }
}

void TestAppointments::stateMoves()
{
    QFETCH(QString, from);
    QFETCH(QString, date);
    QFETCH(QString, action);
    QFETCH(QString, after);
    QFETCH(bool, ok);
    if (action == "arrive") {
    }
    // Written as it stands: a booking's past is not for make() to write.
    const QString number = "20260301001";
    // The date carries 00:00:00, the form the column uses. 17:00 lies after kNow, so a change made
    // today is not refused as past.
    db().exec("insert into [预约记录] ([预约编号],[会员卡号],[会员姓名],[联系电话],[员工姓名],[预约日期],[开始时间],"
              "[结束时间],[预约状态],[备注],[消费编号],[登记时间],[操作员],[短信时间]) "
              "values(:n,'1001','张三','','甲',:d,'17:00','18:00',:s,'','','','','')",
              {{"n", number}, {"d", date + " 00:00:00"}, {"s", from}});
    // The booking needs a service row of its own, since arrival turns the services into bill
    // lines.
    db().exec("insert into [预约项目] ([预约编号],[商品编号],[商品名称],[服务时长]) values(:n,'S1','剪发',60)",
              {{"n", number}});
    Outcome o;
    fixture::ScriptedAsker yes;
    AcceptingPassword password;
    if (action == "cancel")
        o = cancel(db(), kOp, number, yes, kNow);
    else if (action == "noshow")
        o = markNoShow(db(), kOp, number, kNow);
    else if (action == "arrive")
        o = arrive(db(), kOp, number, password, kNow).outcome;
    else
        o = change(db(), kOp, number, booking("乙", "17:00", {"S3"}, date), kNow).outcome;
    QCOMPARE(o.ok, ok);
    QCOMPARE(stateOf(db(), number), after);
    // Refusals over the booking's state begin with 该预约. This keeps a case from passing because
    // hours, overlap or permission stopped it.
    if (!o.ok)
        QVERIFY2(o.notice.text.startsWith("该预约"), qPrintable(o.notice.text));
    // The change asks for 乙, so the employee shows whether it was really written or really left
    // out.
    if (action == "change")
        QCOMPARE(read(db(), number)->employee, QString(o.ok ? "乙" : "甲"));
}

void TestAppointments::arrivalBillsTheBookingAndCompletesIt()
{
    // 0.8 is the service factor and 0.9 the product factor. They differ so that the amounts show
    // which one was used.
    fixture::addLevel(db(), "金卡", 0.8, 0.9);
    db().exec("update [会员信息] set [会员卡等级]='金卡' where [会员卡号]='1001'");
    // Booked for today, because arrive() refuses a booking for another day.
    const QString number = book(booking("甲", "11:00", {"S1", "S3"}, kNow.date().toString(Qt::ISODate)));
    QVERIFY(!number.isEmpty());

    AcceptingPassword password;
    const Arrival a = arrive(db(), kOp, number, password, kNow);
    QVERIFY2(a.bill, qPrintable(a.outcome.notice.text));
    QCOMPARE(a.customer.card, QString("1001"));
    QCOMPARE(stateOf(db(), number), state::kArrived);
    // The services as lines at the level's service rate.
    const db::Rows lines = a.bill->lines(db());
    QCOMPARE(lines.count(), 2);
    QCOMPARE(lines.text(0, "商品编号"), QString("S1"));
    QCOMPARE(lines.rate(0, "打折率"), fixture::rate("0.8"));
    QCOMPARE(lines.money(0, "合计金额"), fixture::money("80"));
    // 30 at 0.8 is 24; with the 80 of the first line the total comes to 104.
    QCOMPARE(lines.money(1, "合计金额"), fixture::money("24"));
    QCOMPARE(a.bill->amountTotal, fixture::money("104"));
    QCOMPARE(a.bill->billAmount, fixture::money("104"));
    QCOMPARE(a.bill->remark, "预约" + number);
    // The booked employee holds the whole commission of the line that has one.
    const db::Rows shares = db().query("select [员工姓名],[提成比例] from [临时员工提成]");
    // S3 has no commission, so it adds no share and a single row is left, for S1.
    QCOMPARE(shares.count(), 1);
    QCOMPARE(shares.text(0, "员工姓名"), QString("甲"));
    QCOMPARE(shares.rate(0, "提成比例"), fixture::rate("10"));

    fixture::ScriptedDialogs dialogs;
    // Must cover the bill of 104 for the cash payment to go through.
    dialogs.cashAnswer = "200";
    consumption::CheckoutInput in;
    in.channel = consumption::Channel::Cash;
    in.billAmountText = a.bill->amountTotal.twoDecimals();
    in.pointsBaseText = "10";
    in.op = kOp;
    in.now = kNow;
    // No appointment command is called after this, so the checks below show that the checkout
    // itself completes the booking and stores the consumption number in it.
    const consumption::CheckoutResult r = consumption::checkout(db(), *a.bill, a.customer, in, dialogs);
    QVERIFY2(r.written, qPrintable(r.outcome.notice.text));
    const auto done = read(db(), number);
    QCOMPARE(done->state, state::kDone);
    QCOMPARE(done->consumptionNumber, r.number);
    // The share held in 临时员工提成 until now has to end up under the number of the finished
    // consumption.
    QCOMPARE(db().scalar("select [员工姓名] from [员工提成] where [消费编号]=:n", {{"n", r.number}}).toString(),
             QString("甲"));
    // Completed: no more changes.
    QVERIFY(!change(db(), kOp, number, booking("甲", "12:00", {"S1"}, kNow.date().toString(Qt::ISODate)), kNow)
                 .outcome.ok);
    // A completed booking must not give a second bill, or the same services could be charged
    // twice.
    QVERIFY(!arrive(db(), kOp, number, password, kNow).bill);
}

void TestAppointments::walkInArrivesOnTheWalkInCard()
{
    BookingInput in = booking("不指定", "11:00", {"S3"}, kNow.date().toString(Qt::ISODate));
    in.card.clear();
    in.name = "王五";
    in.telephone = "139";
    const QString number = book(in);
    AcceptingPassword password;
    const Arrival a = arrive(db(), kOp, number, password, kNow);
    QVERIFY2(a.bill, qPrintable(a.outcome.notice.text));
    QCOMPARE(a.bill->card, QString("0000"));
    // Card 0000 is shared by walk-ins, so the name on the bill has to come from the booking.
    QCOMPARE(a.bill->customerName, QString("王五"));
    QCOMPARE(a.bill->remark, "预约" + number);
    QCOMPARE(a.bill->lines(db()).count(), 1);
    QCOMPARE(fixture::count(db(), "临时员工提成"), 0);  // nobody was booked

    // A lost card cannot arrive.
    const QString member = book(booking("甲", "12:00", {"S1"}, kNow.date().toString(Qt::ISODate)));
    // Blocked after the booking was made, so the check made at booking time is not enough and
    // arrival has to look at the card again.
    db().exec("update [会员信息] set [当前状态]='不可用' where [会员卡号]='1001'");
    const Arrival lost = arrive(db(), kOp, member, password, kNow);
    QVERIFY(!lost.bill);
    QCOMPARE(lost.outcome.notice.text, consumption::msg::kCardUnusable);
    // The refused arrival leaves the booking as it was, so it can be tried again once the card is
    // usable.
    QCOMPARE(stateOf(db(), member), state::kBooked);
}

void TestAppointments::todaysListLeavesOutTheCancelled()
{
    const QString today = kNow.date().toString(Qt::ISODate);
    // Entered before the earlier one, so the order of the list has to come from the start times
    // and not from the booking numbers.
    const QString late = book(booking("乙", "15:00", {"S1"}, today));
    const QString early = book(booking("不指定", "11:00", {"S1", "S3"}, today));
    const QString gone = book(booking("甲", "12:00", {"S1"}, today));
    book(booking("甲", "12:00", {"S1"}));  // tomorrow
    fixture::ScriptedAsker yes;
    QVERIFY(cancel(db(), kOp, gone, yes, kNow).ok);
    const db::Rows r = dayRows(db(), kNow.date(), kNow);
    // Four bookings were made; the cancelled one and tomorrow's are missing.
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.text(0, "预约编号"), early);
    // 60 and 30 minutes from 11:00 end at 12:30.
    QCOMPARE(r.text(0, "预约时间"), QString("11:00-12:30"));
    QCOMPARE(r.text(0, "员工姓名"), QString("不指定"));
    QCOMPARE(r.text(0, "预约项目"), QString("剪发、洗发"));
    // booking() gives no telephone, so this one was taken from the member.
    QCOMPARE(r.text(0, "联系电话"), QString("13800000001"));
    QCOMPARE(r.text(1, "预约编号"), late);
    QCOMPARE(r.text(1, "预约状态"), state::kBooked);
}

void TestAppointments::statisticsPerEmployeeAndState()
{
    // Written as they stand: 甲 four (one cancelled, one done, one still
    // booked yesterday: shows 未到, one marked 未到), 不指定 one, 乙 none.
    const QList<QStringList> rows{{"B1", "甲", "2026-03-01", "已取消"}, {"B2", "甲", "2026-03-01", "已完成"},
                                  {"B3", "甲", "2026-03-01", "已预约"}, {"B4", "甲", "2026-03-02", "未到"},
                                  {"B5", "", "2026-03-02", "已预约"},   {"B6", "甲", "2026-03-05", "已预约"}};
    // Written directly because make() refuses days gone by. B6 lies after the period asked for and
    // must not be counted.
    for (const QStringList &r : rows)
        db().exec("insert into [预约记录] ([预约编号],[员工姓名],[预约日期],[预约状态]) values(:n,:e,:d,:s)",
                  {{"n", r[0]}, {"e", r[1]}, {"d", r[2] + " 00:00:00"}, {"s", r[3]}});
    const db::Rows s = statisticsRows(db(), "2026-03-01 00:00:00", "2026-03-02 23:59:59", kNow);
    QCOMPARE(s.columns, (QStringList{"员工姓名", "预约数", "已预约", "已到店", "已完成", "已取消", "未到", "未到率"}));
    // An employee without bookings still gets a row, and those without an employee are gathered
    // under 不指定 at the end.
    QCOMPARE(s.count(), 3);  // 甲, 乙, 不指定
    QCOMPARE(s.text(0, "员工姓名"), QString("甲"));
    QCOMPARE(s.integer(0, "预约数"), 4);
    // B3 is stored as 已预约 but its day has passed, so it moves to 未到 and joins B4 there.
    QCOMPARE(s.integer(0, "已预约"), 0);
    QCOMPARE(s.integer(0, "已完成"), 1);
    QCOMPARE(s.integer(0, "已取消"), 1);
    QCOMPARE(s.integer(0, "未到"), 2);
    QCOMPARE(s.text(0, "未到率"), QString("66.7%"));  // 2 of the 3 not cancelled
    QCOMPARE(s.integer(1, "预约数"), 0);
    // With nothing to divide by, the rate reads 0.0% and is not left blank.
    QCOMPARE(s.text(1, "未到率"), QString("0.0%"));
    QCOMPARE(s.text(2, "员工姓名"), QString("不指定"));
    QCOMPARE(s.integer(2, "已预约"), 1);  // today's: not yet a no-show
    QCOMPARE(rateText(1, 8), QString("12.5%"));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestAppointments)
#include "tst_appointments.moc"
