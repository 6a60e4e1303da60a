// Reminder commands and rules: schedules and their texts, the date-range rule,
// saving and deleting with their refusals and permissions, the page's lists,
// due reminders and their view, the daily list and the settings.

#include "tests/TestSupport.h"
#include "tests/goods/ScriptedAsker.h"

#include "core/MemberRoster.h"
#include "core/Numbers.h"
#include "core/Password.h"
#include "core/Schema.h"
#include "reminders/Reminders.h"

#include <QSignalSpy>
#include <QtTest>

using namespace reminders;

namespace {

// addClerk stores this operator and permissions_data asks about it. Both must use the same name,
// or the granted rights would belong to somebody else.
const QString kClerk = QStringLiteral("张三");

// Writes straight to the table and announces no change, so a test that has already loaded the
// member roster must call db.changed itself, as dailyFollowsTheRoster does.
void addMember(db::Database &db, const QString &card, const QString &name, double balance, const QString &phone = {})
{
    db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[卡内余额],[联系电话],[当前状态]) values(:hykh,:hyxm,:knye,:lxdh,'可用')",
            {{"hykh", card}, {"hyxm", name}, {"knye", balance}, {"lxdh", phone}});
}

// Goes around saveEvent, so it can store what saveEvent refuses, such as a new birthday row or a
// card without a member. 提醒时间 stays empty. The content ends in the card number, so a test can tell
// which row a copied text came from.
qint64 addEvent(db::Database &db, const QString &card, const QString &kind, const QString &format,
                const QString &status = kNotContacted, const QString &name = QStringLiteral("某人"))
{
    db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
            "values(:hykh,:hyxm,:txzt,:txfs,:txgs,'',:txnr,'')",
            {{"hykh", card}, {"hyxm", name}, {"txzt", status}, {"txfs", kind}, {"txgs", format},
             {"txnr", QStringLiteral("内容") + card}});
    // Must be read before the next insert, which would replace the value.
    return db.lastInsertId();
}

// No member is looked up here; viewerRange uses that to store a due reminder for a card nobody
// has.
void addDue(db::Database &db, const QString &card, const QString &name, const QDate &date)
{
    db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values(:hykh,:sjmc,:dqsj,'')",
            {{"hykh", card}, {"sjmc", name}, {"dqsj", date}});
}

// An update without a where clause, which inserts nothing: it counts on the test database already
// holding the settings row.
void settings(db::Database &db, bool birthday, int days, bool balance, double amount, bool daily)
{
    db.exec("update [提醒项目] set [生日提醒]=:a,[生日提醒天数]=:b,[余额提醒]=:c,[余额提醒金额]=:d,[每日提醒]=:e",
            {{"a", birthday}, {"b", days}, {"c", balance}, {"d", amount}, {"e", daily}});
}

// Keeps the row order and the duplicates, so comparing the result with a list checks order and
// number of rows as well as content.
QStringList cards(const db::Rows &r, const QString &column = QStringLiteral("会员卡号"))
{
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, column);
    return out;
}

// The rights have to be copied before they are raised, because the last step is an update and
// creates no rows. A granted name that matches no function changes nothing and raises no error
// here, so a misspelt one shows up only as an unexpected refusal.
void addClerk(db::Database &db, const QStringList &granted)
{
    db.exec("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,:czmm)",
            {{"czry", kClerk}, {"czmm", password::hash(QStringLiteral("1"))}});
    // One row per known function, each starting at 0, so a clerk may do nothing until the loop
    // below grants it.
    db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
            "select :czry,[系统功能类别],[系统功能名称],0 from [操作权限集合表]",
            {{"czry", kClerk}});
    for (const QString &g : granted)
        db.exec("update [工作人员操作权限] set [操作权限]=1 where [操作人员]=:czry and [系统功能名称]=:gnmc",
                {{"czry", kClerk}, {"gnmc", g}});
}

// The table name is put into the text because SQL parameters can stand for values, not for
// identifiers.
qint64 count(const db::Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toLongLong();
}

}  // namespace

// Qt Test finds the slots through the meta-object, runs them in the order declared and feeds each
// one from the slot of the same name ending in _data, if there is one. Slots that touch stored
// data create their own TestDatabase, so none relies on rows left by another.
class TestReminders : public QObject {
    Q_OBJECT
private slots:
    void range_data();
    void range();
    void scheduleTexts_data();
    void scheduleTexts();
    void saveEventRefusesInOrder();
    void saveAndModifyEvent();
    void birthdayRowKeepsItsSchedule();
    void deleteEventAsks();
    void permissions_data();
    void permissions();
    void pageListModes();
    void filterRefusalsAndChoices();
    void personalList();
    void dueReminders();
    void eventNames();
    void viewerRange();
    void dailyOffKeepsYesterday();
    void dailyList_data();
    void dailyList();
    void dailyThreshold();
    void dailyFollowsTheRoster();
    void dailyTelephones();
    void settingsSave();
};

// ---- date-range rule ---------------------------------------------------------

void TestReminders::range_data()
{
    // The values streamed into each row must follow the order and types of these columns; range()
    // then fetches them by name.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("birthdaysOn");
    QTest::addColumn<bool>("found");
    // 2026-12-21 is a Monday.
    const QDate mon(2026, 12, 21), wed(2026, 12, 23);
    // The weekly format has one character per weekday, Monday first. Here the third is set, which
    // is Wednesday the 23rd, the last day of the range.
    QTest::newRow("weekly wed inside mon-wed") << "2:每周" << "0010000" << mon << wed << false << true;
    // The fifth character is Friday the 25th, two days after the range ends.
    QTest::newRow("weekly fri outside mon-wed") << "2:每周" << "0000100" << mon << wed << false << false;
    // The range runs from the 21st to the 27th, and its only Sunday is the last day.
    QTest::newRow("weekly sun in a whole week") << "2:每周" << "0000001" << mon << mon.addDays(6) << false << true;
    QTest::newRow("weekly none ticked") << "2:每周" << "0000000" << mon << mon.addDays(30) << false << false;
    // April has no 31st, and the reminder is not moved to the 30th.
    QTest::newRow("monthly 31 in april") << "3:每月" << "31" << QDate(2026, 4, 1) << QDate(2026, 4, 30) << false << false;
    // Comparing day numbers alone would go wrong here: 31 is greater than 25, yet the range goes
    // from 30 April straight to 1 May.
    QTest::newRow("monthly 31 apr 25 to may 2") << "3:每月" << "31" << QDate(2026, 4, 25) << QDate(2026, 5, 2) << false << false;
    // The same shape of range, but May does have a 31st.
    QTest::newRow("monthly 31 may 25 to jun 2") << "3:每月" << "31" << QDate(2026, 5, 25) << QDate(2026, 6, 2) << false << true;
    // The start has a higher day number than the end (28 and 2), so the range has to be followed
    // across the month end to find 1 March.
    QTest::newRow("monthly 1 in 28 feb - 2 mar") << "3:每月" << "01" << QDate(2027, 2, 28) << QDate(2027, 3, 2) << false << true;
    // 15 lies between 2 and 28 as a number but on no day of the range, so the two ends must not
    // simply be swapped.
    QTest::newRow("monthly 15 not in 28 feb - 2 mar") << "3:每月" << "15" << QDate(2027, 2, 28) << QDate(2027, 3, 2) << false << false;
    QTest::newRow("yearly 0301 in 28 feb - 2 mar") << "4:每年" << "0301" << QDate(2027, 2, 28) << QDate(2027, 3, 2) << false << true;
    // 31 December is found with the year of the start, 2026. The next row needs the year of the
    // end, 2027, so neither year alone is enough.
    QTest::newRow("yearly 1231 across year end") << "4:每年" << "1231" << QDate(2026, 12, 30) << QDate(2027, 1, 2) << false << true;
    QTest::newRow("yearly 0101 across year end") << "4:每年" << "0101" << QDate(2026, 12, 30) << QDate(2027, 1, 2) << false << true;
    QTest::newRow("yearly 0103 after the range") << "4:每年" << "0103" << QDate(2026, 12, 30) << QDate(2027, 1, 2) << false << false;
    // 2027 is not a leap year, so a 29 February reminder counts on the 28th instead of being
    // skipped. Monthly reminders on the 31st get no such move.
    QTest::newRow("yearly 0229 on 28 feb common") << "4:每年" << "0229" << QDate(2027, 2, 28) << QDate(2027, 2, 28) << false << true;
    QTest::newRow("yearly empty format") << "4:每年" << "" << QDate(2026, 1, 1) << QDate(2026, 12, 31) << false << false;
    // These four rows fix both edges: the start and the end belong to the range, the days next to
    // them do not.
    QTest::newRow("once on the start") << "1:一次性" << "2026-12-21" << mon << wed << false << true;
    QTest::newRow("once on the end") << "1:一次性" << "2026-12-23" << mon << wed << false << true;
    QTest::newRow("once the day before") << "1:一次性" << "2026-12-20" << mon << wed << false << false;
    QTest::newRow("once the day after") << "1:一次性" << "2026-12-24" << mon << wed << false << false;
    // The same reminder as in the next row. Only the switch differs, so it alone decides here.
    QTest::newRow("birthday off") << "5:生日提醒" << "1222" << mon << wed << false << false;
    QTest::newRow("birthday on, inside") << "5:生日提醒" << "1222" << mon << wed << true << true;
    // The 24th is one day past the end. A birthday counts by its own date here, not by the days of
    // advance notice that the settings hold.
    QTest::newRow("birthday on, advance days ignored") << "5:生日提醒" << "1224" << mon << wed << true << false;
    // The date equals the given end, yet a reversed range matches nothing and is not turned round.
    QTest::newRow("end before start") << "1:一次性" << "2026-12-21" << wed << mon << false << false;
}

void TestReminders::range()
{
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(bool, birthdaysOn);
    QFETCH(bool, found);
    // The answer depends on the arguments alone: no database and no current date, so the birthday
    // switch has to be passed in.
    QCOMPARE(inRange(kind, format, start, end, birthdaysOn), found);
}

// ---- schedules ---------------------------------------------------------------

void TestReminders::scheduleTexts_data()
{
    // Each row fills all the schedule fields, but only those belonging to its kind should show in
    // the result. The 1s in a weekly row, for instance, must not appear anywhere.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("weekdays");
    QTest::addColumn<int>("monthDay");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("time");
    // The spaces around the typed date are dropped. For this kind the format and the time text are
    // the same.
    QTest::newRow("once") << 1 << " 2026-12-20 " << "" << 1 << 1 << 1 << "2026-12-20" << "2026-12-20";
    // Positions 1 and 7 are set, so the text shown is 一七.
    QTest::newRow("weekly mon+sun") << 2 << "" << "1000001" << 1 << 1 << 1 << "1000001" << "一七";
    QTest::newRow("weekly mon wed sun") << 2 << "" << "1010001" << 1 << 1 << 1 << "1010001" << "一三七";
    // A week without any day is a valid schedule with an empty time text, not an error.
    // saveEventRefusesInOrder saves one.
    QTest::newRow("weekly none") << 2 << "" << "0000000" << 1 << 1 << 1 << "0000000" << "";
    // Days and months are padded to two digits in both texts: 5 gives 05 and 05号.
    QTest::newRow("monthly 5") << 3 << "" << "" << 5 << 1 << 1 << "05" << "05号";
    QTest::newRow("monthly 31") << 3 << "" << "" << 31 << 1 << 1 << "31" << "31号";
    QTest::newRow("yearly 3 march") << 4 << "" << "" << 1 << 3 << 3 << "0303" << "03月03号";
    QTest::newRow("yearly 25 december") << 4 << "" << "" << 1 << 12 << 25 << "1225" << "12月25号";
}

void TestReminders::scheduleTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, date);
    QFETCH(QString, weekdays);
    QFETCH(int, monthDay);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, format);
    QFETCH(QString, time);
    Schedule s;
    s.kind = kind;
    s.dateText = date;
    // An empty string, as in the rows of other kinds, leaves the weekdays at their defaults.
    for (int i = 0; i < weekdays.size(); ++i)
        s.weekdays[i] = weekdays.at(i) == QLatin1Char('1');
    s.monthDay = monthDay;
    s.month = month;
    s.day = day;
    const auto t = scheduleText(s);
    // The result can be empty, so it has to be checked before the texts are read through it.
    QVERIFY(t);
    QCOMPARE(t->format, format);
    QCOMPARE(t->time, time);

    // What is stored reads back into the same schedule.
    const Schedule back = scheduleOf(kKinds.at(kind - 1), t->format, t->time, QDate(2026, 6, 15));
    QCOMPARE(back.kind, kind);
    // The texts are compared, not the fields, since a format carries only what its own kind needs.
    // A weekly row, for example, stores no month day to read back.
    const auto again = scheduleText(back);
    QVERIFY(again);
    QCOMPARE(again->format, format);
    QCOMPARE(again->time, time);
}

// ---- event reminders -----------------------------------------------------------

void TestReminders::saveEventRefusesInOrder()
{
    TestDatabase t;
    db::Database &db = t.db();
    addMember(db, "1001", "王丽", 0);
    // Counts the signals from here on; a refused save must add none.
    QSignalSpy spy(&db.changes(), &Changes::reminders);

    EventInput in;  // no member, a birthday kind and a bad date: the member comes first
    in.kind = kBirthdayKind;
    in.schedule.dateText = "2026-02-30";
    Outcome o = saveEvent(db, in);
    QCOMPARE(o.ok, false);
    QCOMPARE(o.notice.text, msg::kChooseMemberFirst);
    QCOMPARE(o.notice.icon, Icon::Warning);

    in.card = "1001";
    in.name = "王丽";
    o = saveEvent(db, in);
    // The date is still 30 February, so the birthday check comes before the date check.
    QCOMPARE(o.notice.text, msg::kBirthdayIsAutomatic);

    in.kind = kKinds.at(0);
    o = saveEvent(db, in);
    QCOMPARE(o.ok, false);
    QCOMPARE(o.notice.text, num::notADate("提醒时间"));
    QCOMPARE(o.notice.icon, Icon::Error);
    // After three refusals nothing has been written and nobody has been told of a change.
    QCOMPARE(count(db, "事件提醒"), 0);
    QCOMPARE(spy.count(), 0);

    // Empty content and a weekly reminder with no day are taken as they are.
    in.kind = kKinds.at(1);
    // The schedule still holds 30 February, yet the save succeeds: the date text matters only for
    // a one-time reminder.
    o = saveEvent(db, in);
    QVERIFY(o.ok);
    QCOMPARE(db.scalar("select [提醒格式] from [事件提醒]").toString(), QStringLiteral("0000000"));
    QCOMPARE(spy.count(), 1);
}

void TestReminders::saveAndModifyEvent()
{
    TestDatabase t;
    db::Database &db = t.db();
    addMember(db, "1001", "王丽", 0);
    addMember(db, "1002", "李娜", 0);
    EventInput in;
    in.card = "1001";
    in.name = "王丽";
    // kKinds is counted from 0 and the kinds themselves from 1, so this is 4:每年.
    in.kind = kKinds.at(3);
    in.schedule.month = 3;
    in.schedule.day = 3;
    // Stored without the outer spaces; a result of nothing but spaces ends up empty.
    in.content = "  回访护理效果 ";
    in.result = " ";
    QVERIFY(saveEvent(db, in).ok);
    const db::Rows r = db.query("select * from [事件提醒]");
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "会员卡号"), QStringLiteral("1001"));
    // The input never set a status, so this is the default for a new reminder.
    QCOMPARE(r.text(0, "提醒状态"), kNotContacted);
    QCOMPARE(r.text(0, "提醒方式"), QStringLiteral("4:每年"));
    QCOMPARE(r.text(0, "提醒格式"), QStringLiteral("0303"));
    QCOMPARE(r.text(0, "提醒时间"), QStringLiteral("03月03号"));
    QCOMPARE(r.text(0, "提醒内容"), QStringLiteral("回访护理效果"));
    QCOMPARE(r.text(0, "联系结果"), QString());

    // Modify: every column from the dialog, by 编号.
    const qint64 id = r.integer(0, "编号");
    // The event read back carries its 编号, which makes the later saveEvent change this row and not
    // add a second one. The result may be empty, so it is checked before use.
    auto stored = readEvent(db, id, QDate(2026, 6, 1));
    QVERIFY(stored);
    QCOMPARE(stored->schedule.month, 3);
    QCOMPARE(stored->schedule.day, 3);
    stored->card = "1002";
    stored->name = "李娜";
    stored->status = kContacted;
    // Month 3 and day 3 are still in the schedule after the change of kind, but the stored format
    // must come from the date text alone.
    stored->kind = kKinds.at(0);
    stored->schedule.dateText = "2027-01-05";
    stored->result = "已约周六";
    QVERIFY(saveEvent(db, *stored).ok);
    const db::Rows m = db.query("select * from [事件提醒]");
    QCOMPARE(m.count(), 1);
    QCOMPARE(m.text(0, "会员卡号"), QStringLiteral("1002"));
    QCOMPARE(m.text(0, "提醒状态"), kContacted);
    QCOMPARE(m.text(0, "提醒格式"), QStringLiteral("2027-01-05"));
    QCOMPARE(m.text(0, "提醒时间"), QStringLiteral("2027-01-05"));
    QCOMPARE(m.text(0, "联系结果"), QStringLiteral("已约周六"));
    QCOMPARE(readEvent(db, id, QDate(2026, 6, 1))->schedule.dateText, QStringLiteral("2027-01-05"));
}

void TestReminders::birthdayRowKeepsItsSchedule()
{
    TestDatabase t;
    db::Database &db = t.db();
    addMember(db, "1001", "王丽", 0);
    // Inserted directly because saveEvent refuses a new reminder of the birthday kind.
    db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
            "values('1001','王丽','1:未联系','5:生日提醒','0229','生日前3天','生日提醒','')");
    const qint64 id = db.lastInsertId();
    // The date passed in supplies the year. 0229 read in 2027 becomes 28 February, as that year
    // has no 29th.
    auto e = readEvent(db, id, QDate(2027, 1, 10));
    QVERIFY(e);
    QCOMPARE(e->kind, kBirthdayKind);
    QCOMPARE(e->schedule.dateText, QStringLiteral("2027-02-28"));  // this year's birthday
    // Whatever the dialog's schedule fields say, the stored one stays.
    e->kind = kKinds.at(3);
    e->schedule.month = 7;
    e->schedule.day = 7;
    // Status and contact result are the parts of a birthday row that a save does change.
    e->status = kContacted;
    e->result = "送了礼券";
    // The input now says 4:每年 and 7 July. The save succeeds and leaves kind, format and time as
    // stored, so for a birthday row the stored schedule wins over the one passed in.
    QVERIFY(saveEvent(db, *e).ok);
    const db::Rows r = db.query("select * from [事件提醒]");
    QCOMPARE(r.text(0, "提醒方式"), kBirthdayKind);
    QCOMPARE(r.text(0, "提醒格式"), QStringLiteral("0229"));
    QCOMPARE(r.text(0, "提醒时间"), QStringLiteral("生日前3天"));
    QCOMPARE(r.text(0, "提醒状态"), kContacted);
    QCOMPARE(r.text(0, "联系结果"), QStringLiteral("送了礼券"));
}

void TestReminders::deleteEventAsks()
{
    TestDatabase t;
    db::Database &db = t.db();
    const qint64 a = addEvent(db, "1001", "3:每月", "05");
    addEvent(db, "1002", "3:每月", "05");
    // Fills the page's temporary table first, so that there is a copied row for the delete to
    // remove.
    rebuildEventList(db, Selection::All, QDate(2026, 1, 5));
    ScriptedAsker no(false), yes(true);
    QVERIFY(!deleteEvent(db, a, msg::kDeleteRecord, no).ok);
    // The asker records each question as title and text joined by a bar; the text is the message
    // passed to deleteEvent.
    QCOMPARE(no.asked, QStringList{"删除|您确定删除本记录吗？"});
    QCOMPARE(count(db, "事件提醒"), 2);
    // Created after the declined attempt, so the count at the end covers the confirmed delete
    // alone.
    QSignalSpy spy(&db.changes(), &Changes::reminders);
    QVERIFY(deleteEvent(db, a, msg::kDeleteReminder, yes).ok);
    QCOMPARE(yes.asked, QStringList{"删除|确定删除该提醒吗？"});
    QCOMPARE(cards(db.query("select * from [事件提醒]")), QStringList{"1002"});
    // Read without another rebuildEventList, so deleteEvent itself must have removed the copy.
    QCOMPARE(cards(eventList(db)), QStringList{"1002"});  // the page's row goes with it
    QCOMPARE(spy.count(), 1);
}

void TestReminders::permissions_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("refusals");
    const QString add = "对不起，您无权进行添加提醒操作！", modify = "对不起，您无权进行修改提醒操作！",
                  remove = "对不起，您无权进行删除提醒操作！";
    // The refusals are listed in the order in which permissions() asks: add, modify, delete.
    QTest::newRow("clerk, nothing granted") << kClerk << QStringList{} << QStringList{add, modify, remove};
    QTest::newRow("clerk may add") << kClerk << QStringList{"添加提醒"} << QStringList{modify, remove};
    QTest::newRow("clerk may modify and delete") << kClerk << QStringList{"修改提醒", "删除提醒"} << QStringList{add};
    // addClerk grants rights to the clerk only, so the super user gets through with nothing
    // granted in this test.
    QTest::newRow("super user") << schema::kSuperUser << QStringList{} << QStringList{};
}

void TestReminders::permissions()
{
    QFETCH(QString, op);
    QFETCH(QStringList, granted);
    QFETCH(QStringList, refusals);
    TestDatabase t;
    addClerk(t.db(), granted);
    QStringList seen;
    for (const Outcome &o : {mayAdd(t.db(), op), mayModify(t.db(), op), mayDelete(t.db(), op)})
        if (!o.ok) {
            QCOMPARE(o.notice.icon, Icon::Error);
            seen << o.notice.text;
        }
    // Comparing the whole list also proves that the granted operations were not refused.
    QCOMPARE(seen, refusals);
}

// ---- the page's lists ------------------------------------------------------------

void TestReminders::pageListModes()
{
    TestDatabase t;
    db::Database &db = t.db();
    const QDate today(2026, 12, 21);  // Monday
    settings(db, false, 3, false, 0, true);
    addEvent(db, "1001", "1:一次性", "2026-12-21", kNotContacted, "王丽");
    addEvent(db, "1002", "2:每周", "1000000", kNotContacted, "李娜");
    addEvent(db, "1003", "3:每月", "22", kNotContacted, "王芳");
    addEvent(db, "1004", "5:生日提醒", "1222", kNotContacted, "赵敏");
    // Left over from an earlier list; each rebuild has to empty the table before filling it.
    db.exec("insert into [临时事件提醒] ([编号],[会员卡号]) values(999,'stale')");

    rebuildEventList(db, Selection::DueToday, today);
    // The 21st is a Monday, so 1001 (that date) and 1002 (weekly on Monday) are due. 1003 falls on
    // the 22nd.
    QCOMPARE(cards(eventList(db)), (QStringList{"1002", "1001"}));  // newest first, birthdays off
    // The search text is trimmed and matches part of the name. 王芳 fits too but is not due today,
    // so the search narrows the selection and does not replace it.
    rebuildEventList(db, Selection::DueToday, today, "  王 ");
    QCOMPARE(cards(eventList(db)), QStringList{"1001"});
    // The same field also finds a card number.
    rebuildEventList(db, Selection::DueToday, today, "1002");
    QCOMPARE(cards(eventList(db)), QStringList{"1002"});
    rebuildEventList(db, Selection::All, today);
    // 1003 appears although it is not due, but 1004 still does not: with birthdays switched off,
    // birthday rows stay out of the full list as well.
    QCOMPARE(cards(eventList(db)), (QStringList{"1003", "1002", "1001"}));

    // One day of advance notice: the birthday on the 22nd counts as due on the 21st.
    settings(db, true, 1, false, 0, true);
    rebuildEventList(db, Selection::DueToday, today);
    QCOMPARE(cards(eventList(db)), (QStringList{"1004", "1002", "1001"}));
    rebuildEventList(db, Selection::All, today);
    // The four events and no stale row.
    QCOMPARE(count(db, "临时事件提醒"), 4);
    const db::Rows r = eventList(db);
    QCOMPARE(r.text(0, "提醒格式"), QStringLiteral("1222"));  // every column copied
    QCOMPARE(r.text(0, "提醒内容"), QStringLiteral("内容1004"));
}

void TestReminders::filterRefusalsAndChoices()
{
    TestDatabase t;
    db::Database &db = t.db();
    settings(db, false, 3, false, 0, true);
    addEvent(db, "1001", "3:每月", "01");
    // The only reminder already contacted, so that the status filter has something to pick out.
    addEvent(db, "1002", "4:每年", "0301", kContacted);
    addEvent(db, "1003", "5:生日提醒", "0301");
    addEvent(db, "1004", "1:一次性", "2027-03-05");
    // Gives the list three rows (birthdays are off), which the refusal below must leave untouched.
    rebuildEventList(db, Selection::All, QDate(2027, 2, 1));

    // End before start: refused, the list stays as it was.
    Outcome o = rebuildFiltered(db, {"2027-03-02", "2027-02-28", 0, 0});
    QCOMPARE(o.ok, false);
    QCOMPARE(o.notice.text, msg::kStartAfterEnd);
    QCOMPARE(o.notice.icon, Icon::Warning);
    QCOMPARE(count(db, "临时事件提醒"), 3);
    o = rebuildFiltered(db, {"2027-02-30", "2027-03-02", 0, 0});
    QCOMPARE(o.notice.text, num::notADate("起始日期"));
    // An empty end date is refused like a wrong one; it does not mean an open range.
    o = rebuildFiltered(db, {"2027-02-28", "", 0, 0});
    QCOMPARE(o.notice.text, num::notADate("截止日期"));

    QVERIFY(rebuildFiltered(db, {"2027-02-28", "2027-03-02", 0, 0}).ok);
    // 1001 falls on 1 March through its monthly day and 1002 through its yearly date. 1004, on 5
    // March, is outside.
    QCOMPARE(cards(eventList(db)), (QStringList{"1002", "1001"}));  // birthdays off
    // The third value filters by status and the fourth by kind, both using the number at the front
    // of the stored text; 0 means no filter. 2 leaves the contacted reminder.
    QVERIFY(rebuildFiltered(db, {"2027-02-28", "2027-03-02", 2, 0}).ok);
    QCOMPARE(cards(eventList(db)), QStringList{"1002"});
    // Both filters together: not contacted and monthly.
    QVERIFY(rebuildFiltered(db, {"2027-02-28", "2027-03-02", 1, 3}).ok);
    QCOMPARE(cards(eventList(db)), QStringList{"1001"});
    // Birthdays on with 0 days of notice: 1 March is found because it lies in the range itself.
    settings(db, true, 0, false, 0, true);
    QVERIFY(rebuildFiltered(db, {"2027-02-28", "2027-03-02", 0, 5}).ok);
    QCOMPARE(cards(eventList(db)), QStringList{"1003"});
    // Start and end on the same day are accepted and cover that one day.
    QVERIFY(rebuildFiltered(db, {"2027-03-05", "2027-03-05", 0, 0}).ok);
    QCOMPARE(cards(eventList(db)), QStringList{"1004"});
}

void TestReminders::personalList()
{
    TestDatabase t;
    db::Database &db = t.db();
    const QDate today(2026, 12, 21);
    // Two days of notice reach from the 21st to the birthday on the 23rd.
    settings(db, true, 2, false, 0, true);
    addEvent(db, "1001", "3:每月", "21");
    addEvent(db, "1001", "3:每月", "22");
    addEvent(db, "1001", "5:生日提醒", "1223");
    addEvent(db, "1002", "3:每月", "21");
    rebuildPersonal(db, "1001", today);
    const db::Rows r = db.query("select * from [临时个人提醒] order by [编号] desc");
    // Of the three reminders of 1001 the one for the 22nd is not due, and that of 1002 belongs to
    // another member.
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.text(0, "提醒方式"), kBirthdayKind);
    QCOMPARE(r.text(1, "提醒格式"), QStringLiteral("21"));
    QCOMPARE(r.text(1, "提醒内容"), QStringLiteral("内容1001"));
    // An empty card clears the list; it does not stand for all members.
    rebuildPersonal(db, "", today);
    QCOMPARE(count(db, "临时个人提醒"), 0);
}

// ---- due reminders -----------------------------------------------------------------

void TestReminders::dueReminders()
{
    TestDatabase t;
    db::Database &db = t.db();
    addMember(db, "1001", "王丽", 0);
    QSignalSpy spy(&db.changes(), &Changes::reminders);

    // No 编号 makes this a new reminder. Name, date and card are all wrong, and the steps below
    // correct them one at a time to show the order of the checks.
    DueInput in{std::nullopt, "1001", "  ", "2026-13-01", ""};
    Outcome o = saveDue(db, in);  // the name comes before the date
    QCOMPARE(o.notice.text, msg::kNoEventName);
    QCOMPARE(o.notice.icon, Icon::Error);
    in.name = "护理卡到期";
    o = saveDue(db, in);
    QCOMPARE(o.notice.text, num::notADate("到期时间"));
    in.dateText = "2026-12-31";
    in.card = "2001";  // typed in a member dialog that was not saved yet
    o = saveDue(db, in);
    QCOMPARE(o.notice.text, msg::kSaveMemberFirst);
    // None of the three refusals wrote a row.
    QCOMPARE(count(db, "到期提醒"), 0);
    QCOMPARE(spy.count(), 0);

    in.card = "1001";
    in.remark = " 提前一周电话 ";
    QVERIFY(saveDue(db, in).ok);
    db::Rows r = db.query("select * from [到期提醒]");
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "事件名称"), QStringLiteral("护理卡到期"));
    // Stored as a date with the time at midnight; readDue below gives back the date alone.
    QCOMPARE(r.text(0, "到期时间"), QStringLiteral("2026-12-31 00:00:00"));
    QCOMPARE(r.text(0, "备注"), QStringLiteral("提前一周电话"));

    auto stored = readDue(db, r.integer(0, "编号"));
    QVERIFY(stored);
    QCOMPARE(stored->dateText, QStringLiteral("2026-12-31"));
    stored->name = "年卡到期";
    stored->dateText = "2027-01-15";
    // The 编号 that came with readDue makes this a change of the same row, so the count stays at 1.
    QVERIFY(saveDue(db, *stored).ok);
    r = db.query("select * from [到期提醒]");
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "事件名称"), QStringLiteral("年卡到期"));
    QCOMPARE(r.text(0, "到期时间"), QStringLiteral("2027-01-15 00:00:00"));
    // One signal for each successful save: the new row and the change.
    QCOMPARE(spy.count(), 2);

    ScriptedAsker no(false), yes(true);
    QVERIFY(!deleteDue(db, r.integer(0, "编号"), msg::kDeleteReminder, no).ok);
    QCOMPARE(count(db, "到期提醒"), 1);
    QVERIFY(deleteDue(db, r.integer(0, "编号"), msg::kDeleteReminder, yes).ok);
    QCOMPARE(yes.asked, QStringList{"删除|确定删除该提醒吗？"});
    QCOMPARE(count(db, "到期提醒"), 0);
}

void TestReminders::eventNames()
{
    TestDatabase t;
    db::Database &db = t.db();
    db.exec("insert into [事件名称] ([事件名称]) values('疗程到期')");
    db.exec("insert into [事件名称] ([事件名称]) values('会员卡到期')");
    db.exec("insert into [事件名称] ([事件名称]) values('生日礼品')");
    // Taken before the save, because the changes and the delete below refer to rows by these 编号.
    const db::Rows r = eventNameRows(db);
    // Rename the first, drop the second (not listed), add one, ignore an empty row.
    saveEventNames(db, {{r.integer(0, "编号"), " 疗程结束 "}, {r.integer(2, "编号"), "生日礼品"}, {std::nullopt, "年卡"},
                        {std::nullopt, "  "}});
    // The namespace is needed: inside this class the plain name means the test slot, which hides
    // the function.
    QCOMPARE(reminders::eventNames(db), (QStringList{"疗程结束", "生日礼品", "年卡"}));
    // The 编号 read before the save still finds 生日礼品, so saveEventNames keeps listed rows and does
    // not write the whole table anew.
    deleteEventName(db, r.integer(2, "编号"));
    QCOMPARE(reminders::eventNames(db), (QStringList{"疗程结束", "年卡"}));
}

void TestReminders::viewerRange()
{
    TestDatabase t;
    db::Database &db = t.db();
    // Close to the year end on purpose, so that seven days ahead is 4 January 2027 and month and
    // day alone would compare wrongly.
    const QDate today(2026, 12, 28);
    addMember(db, "1001", "王丽", 0, "13800000001");
    addMember(db, "1002", "李娜", 0);
    addDue(db, "1001", "今天", today);
    addDue(db, "1002", "昨天", today.addDays(-1));
    addDue(db, "1002", "七天后", today.addDays(7));  // across the year end
    addDue(db, "1001", "八天后", today.addDays(8));
    addDue(db, "9999", "无此会员", today);

    // Empty days count as 0, which means today only.
    ViewerResult r = dueWithin(db, today, {"", ""});
    QVERIFY(r.outcome.ok);
    QCOMPARE(r.days, 0);
    // Yesterday's reminder is over, and the one for card 9999 is left out because no member has
    // that card.
    QCOMPARE(cards(r.rows, "提醒名称"), QStringList{"今天"});
    QCOMPARE(r.rows.columns, (QStringList{"会员卡号", "会员姓名", "提醒名称", "提醒时间", "联系电话", "联系地址", "提醒备注"}));
    QCOMPARE(r.rows.text(0, "联系电话"), QStringLiteral("13800000001"));
    r = dueWithin(db, today, {"7", ""});
    // The last day counts: seven days ahead is in, eight is out.
    QCOMPARE(cards(r.rows, "提醒名称"), (QStringList{"今天", "七天后"}));
    // The text is trimmed and matches part of the member's name; the next call finds a member by
    // card.
    r = dueWithin(db, today, {"7", " 李 "});
    QCOMPARE(cards(r.rows, "提醒名称"), QStringList{"七天后"});
    r = dueWithin(db, today, {"30", "1001"});
    QCOMPARE(cards(r.rows, "提醒名称"), (QStringList{"今天", "八天后"}));
}

// ---- the daily list ---------------------------------------------------------------

void TestReminders::dailyOffKeepsYesterday()
{
    TestDatabase t;
    db::Database &db = t.db();
    const QDate today(2026, 12, 21);
    // Everything but the daily switch is on, and the member has a zero balance, a due reminder and
    // an event for today. Only the switch can keep the window away.
    settings(db, true, 3, true, 100, false);
    addMember(db, "1001", "王丽", 0);
    addDue(db, "1001", "护理", today);
    addEvent(db, "1001", "3:每月", "21");
    db.exec("insert into [每日提醒] ([会员卡号],[会员姓名]) values('yesterday','')");
    const Daily d = buildDaily(db, today);
    QVERIFY(!d.show);
    // With the switch off buildDaily leaves the stored list alone, so the old row is still there.
    QCOMPARE(cards(dailyRows(db)), QStringList{"yesterday"});
}

void TestReminders::dailyList_data()
{
    QTest::addColumn<bool>("balanceOn");
    QTest::addColumn<QStringList>("kinds");
    // Event reminders come first and low balances after them. 1001 is listed twice, once for each
    // reason.
    QTest::newRow("low balance on")
        << true << QStringList{"1001|2:每周", "1003|5:生日提醒", "1001|6:余额提醒", "1002|6:余额提醒"};
    QTest::newRow("low balance off") << false << QStringList{"1001|2:每周", "1003|5:生日提醒"};
}

void TestReminders::dailyList()
{
    QFETCH(bool, balanceOn);
    QFETCH(QStringList, kinds);
    TestDatabase t;
    db::Database &db = t.db();
    const QDate today(2026, 12, 29);  // Tuesday; a birthday on 1 January is three days ahead
    settings(db, true, 3, balanceOn, 50, true);
    addMember(db, "1001", "王丽", 20, "13800000001");
    addMember(db, "1002", "李娜", -5);
    addMember(db, "1003", "王芳", 300, "13800000003");
    // This member is already in the test database. Its balance of 0 is under the limit of 50, but
    // card 0000 must not appear among the low balances.
    db.exec("update [会员信息] set [卡内余额]=0 where [会员卡号]='0000'");
    // The second character is Tuesday, so this one is due; the next, for Monday, is not.
    addEvent(db, "1001", "2:每周", "0100000");
    addEvent(db, "1002", "2:每周", "1000000");
    addEvent(db, "1003", "5:生日提醒", "0101");
    // 2 January is four days ahead, one more than the three days of notice.
    addEvent(db, "1004", "5:生日提醒", "0102");
    db.exec("insert into [每日提醒] ([会员卡号]) values('yesterday')");

    const Daily d = buildDaily(db, today);
    QCOMPARE(d.show, true);
    QVERIFY(d.due.isEmpty());
    QStringList seen;
    for (int i = 0; i < d.events.count(); ++i)
        seen << d.events.text(i, "会员卡号") + "|" + d.events.text(i, "提醒方式");
    QCOMPARE(seen, kinds);
    // addEvent stores no telephone, so the number has to come from the member's record.
    QCOMPARE(d.events.text(0, "联系电话"), QStringLiteral("13800000001"));
    QCOMPARE(d.events.text(0, "提醒内容"), QStringLiteral("内容1001"));
    if (balanceOn) {
        QCOMPARE(d.events.text(2, "提醒内容"), kLowBalanceText);
        QCOMPARE(d.events.text(2, "会员姓名"), QStringLiteral("王丽"));
    }
    // Equal to the rows returned, so yesterday's row was cleared and the new list was stored.
    QCOMPARE(count(db, "每日提醒"), kinds.size());
}

void TestReminders::dailyThreshold()
{
    TestDatabase t;
    db::Database &db = t.db();
    const QDate today(2026, 12, 21);
    settings(db, false, 0, true, 50, true);
    // The limit itself counts as low: 50 is listed, 50.01 is not, 49.99 is.
    addMember(db, "1001", "王丽", 50);
    addMember(db, "1002", "李娜", 50.01);
    addMember(db, "1003", "王芳", 49.99);
    // Well below the limit, yet card 0000 stays out, as in dailyList.
    db.exec("update [会员信息] set [卡内余额]=-10 where [会员卡号]='0000'");
    Daily d = buildDaily(db, today);
    QCOMPARE(cards(d.events), (QStringList{"1001", "1003"}));
    QCOMPARE(d.show, true);

    // Only a due reminder today: it is shown, the event list is empty.
    settings(db, false, 0, false, 50, true);
    addDue(db, "1002", "年卡到期", today);
    // The daily window shows the due reminders of today alone, without looking ahead.
    addDue(db, "1002", "明天", today.addDays(1));
    d = buildDaily(db, today);
    QCOMPARE(d.show, true);
    QVERIFY(d.events.isEmpty());
    QCOMPARE(cards(d.due, "提醒事件"), QStringList{"年卡到期"});
    QCOMPARE(d.due.columns, (QStringList{"会员卡号", "会员姓名", "联系电话", "提醒事件", "提醒时间"}));

    // Nothing at all: no window.
    db.exec("delete from [到期提醒]");
    // The window depends on there being something to show, even with the daily switch on.
    QCOMPARE(buildDaily(db, today).show, false);

    // "关闭" with the box unticked turns the window off.
    keepDailyWindow(db, false);
    QCOMPARE(loadSettings(db).daily, false);
    keepDailyWindow(db, true);
    QCOMPARE(loadSettings(db).daily, true);
}

// The low balances come from the member roster read at login: a balance a
// command changed afterwards, and a member added, are in the next list.
void TestReminders::dailyFollowsTheRoster()
{
    TestDatabase t;
    db::Database &db = t.db();
    const QDate today(2026, 12, 21);
    settings(db, false, 0, true, 50, true);
    addMember(db, "1002", "李娜", 20);
    addMember(db, "1003", "王芳", 300);
    // Loads the balances before they change. Without this the roster might first be read after the
    // updates, and the test would not show that it follows them.
    MemberRoster::of(db).ensureLoaded();
    QCOMPARE(cards(buildDaily(db, today).events), QStringList{"1002"});

    db::Transaction tx(db);
    // 1002 rises above the limit and drops out, 1003 falls exactly to it and comes in, and 1001 is
    // new with a debt.
    db.exec("update [会员信息] set [卡内余额]=80 where [会员卡号]='1002'");
    db.exec("update [会员信息] set [卡内余额]=50 where [会员卡号]='1003'");
    addMember(db, "1001", "王丽", -3, "13800000001");
    // The updates are plain SQL, so each card has to be announced by hand, the new one included,
    // for the roster to take up the change.
    for (const char *card : {"1001", "1002", "1003"})
        db.changed(Changes::Kind::Member, QString::fromLatin1(card));
    tx.commit();
    const Daily d = buildDaily(db, today);
    QCOMPARE(cards(d.events), (QStringList{"1001", "1003"}));
    QCOMPARE(d.events.text(0, "联系电话"), QStringLiteral("13800000001"));
    // The second list replaces the first; it is not added to it.
    QCOMPARE(count(db, "每日提醒"), 2);
}

void TestReminders::dailyTelephones()
{
    db::Rows r;
    r.columns = {"会员卡号", "联系电话"};
    // Blank numbers are left out, spaces are trimmed and repeats are kept, since 1001-style double
    // listing in the daily rows is normal. No line break follows the last number.
    r.rows = {{"1", "13800000001"}, {"2", ""}, {"3", " 13800000003 "}, {"1", "13800000001"}};
    QCOMPARE(telephones(r), QStringLiteral("13800000001\n13800000003\n13800000001"));
}

void TestReminders::settingsSave()
{
    TestDatabase t;
    db::Database &db = t.db();
    addEvent(db, "1001", "5:生日提醒", "0101");
    // A birthday row without a date, to show that the new notice text does not depend on the
    // format.
    addEvent(db, "1002", "5:生日提醒", "");
    addEvent(db, "1003", "4:每年", "0101");
    QSignalSpy spy(&db.changes(), &Changes::reminders);

    // The amount is checked even though the balance reminder is switched off in this input.
    Outcome o = saveSettings(db, {true, "5", false, "abc", true});
    QCOMPARE(o.notice.text, num::notANumber("余额提醒金额"));
    o = saveSettings(db, {true, "5", false, "1234567890", true});
    QCOMPARE(o.notice.text, num::outOfRange("余额提醒金额"));
    // The valid 5 was not saved either: one wrong field refuses the whole input, and the 3 from
    // before remains.
    QCOMPARE(loadSettings(db).birthdayDays, 3);  // unchanged
    QCOMPARE(spy.count(), 0);

    o = saveSettings(db, {false, "5", true, "80.5", false});
    QVERIFY(o.ok);
    QCOMPARE(o.notice.text, msg::kSettingsSaved);
    const Settings s = loadSettings(db);
    QCOMPARE(s.birthday, false);
    QCOMPARE(s.birthdayDays, 5);
    QCOMPARE(s.balance, true);
    QCOMPARE(s.balanceAmount, num::Money::fromCents(8050));
    QCOMPARE(s.daily, false);
    const db::Rows r = db.query("select [会员卡号],[提醒时间] from [事件提醒] order by [会员卡号]");
    // Saving rewrites the time text of every birthday row to the new number of days, even with
    // birthdays now switched off. The yearly row keeps its empty text.
    QCOMPARE(cards(r, "提醒时间"), (QStringList{"生日前5天", "生日前5天", ""}));
    // One signal for the whole save, although two reminder rows were rewritten.
    QCOMPARE(spy.count(), 1);

    QVERIFY(saveSettings(db, {true, " ", true, "", true}).ok);  // empty fields: 0 days, 0 yuan
    QCOMPARE(loadSettings(db).birthdayDays, 0);
    QCOMPARE(db.scalar("select [提醒时间] from [事件提醒] where [会员卡号]='1001'").toString(), QStringLiteral("生日前0天"));
}

// Runs the tests on a core application, without a display. The moc file included below is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
