// Several desks on one server: each desk is its own connection (its own
// db::Database, on a thread of its own where two must run at once). A card's
// last money is spent once, numbers are never given twice, a lost connection
// leaves nothing half written, a deadlock is run again, and what one desk
// commits reaches the others' notifier. Skips without a test server
// (tests/pgcluster.sh), but for the start-up refusal, which needs none.

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/ConsumptionNumber.h"
#include "consumption/Customer.h"
#include "consumption/HangBills.h"
#include "consumption/Returns.h"
#include "core/Database.h"
#include "goods/Exchange.h"
#include "core/MemberRoster.h"
#include "core/Schema.h"
#include "members/CardOperations.h"
#include "members/Members.h"
#include "sms/SmsState.h"
#include "stored_value/Recharge.h"
#include "tests/Invariants.h"
#include "tests/TestSupport.h"
#include "tests/consumption/UndoFixture.h"
#include "tests/consumption/DeskTrial.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <thread>

using namespace consumption;
using namespace fixture;

namespace {

CheckoutInput byCard(Channel ch, const QString &amount)
{
    CheckoutInput in;
    in.channel = ch;
    in.billAmountText = amount;
    in.pointsBaseText = QStringLiteral("10.00");
    in.op = schema::kSuperUser;
    in.now = QDateTime::currentDateTime();
    return in;
}

// One checkout of one 精华 (100) for the card, at a desk of its own.
CheckoutResult sellOne(db::Database &desk, const QString &card, Channel ch, const QString &amount)
{
    NoPassword pw;
    const Customer c = *readCustomer(desk, card);
    Bill b = *openNewBill(desk, schema::kSuperUser, c, pw).bill;
    b.addFromPanel(desk, QStringLiteral("1001"), QStringLiteral("1"));
    ScriptedDialogs d;
    return checkout(desk, b, c, byCard(ch, amount), d);
}

// One 精华 hung on the card's account at the desk.
QString hangOne(db::Database &desk, const QString &card)
{
    NoPassword pw;
    const Customer c = *readCustomer(desk, card);
    Bill b = *openNewBill(desk, schema::kSuperUser, c, pw).bill;
    b.addFromPanel(desk, QStringLiteral("1001"), QStringLiteral("1"));
    ScriptedDialogs d;
    d.hangAnswer = HangAnswer{c.name, QString(), QString(), QString()};
    return checkout(desk, b, c, byCard(Channel::Hang, QStringLiteral("100")), d).number;
}

// Two desks on the server, two members (points to spare on the first card:
// no other refusal stands in the way) and 精华.
struct TwoDesks {
    TestServerDatabase server;
    db::Database &admin = server.db();
    db::Database a, b;
    TwoDesks()
    {
        addMember(admin, {.card = "0001", .balance = 500, .points = 100});
        addMember(admin, {.card = "0002", .balance = 500});
        addGoods(admin, {.number = "1001", .name = "精华", .price = 100, .stock = 1000});
        a.openServer(server.conninfo());
        b.openServer(server.conninfo());
    }
};

// "是否…" answered yes, after what another desk does meanwhile (once).
class YesMeanwhile : public Asker {
public:
    std::function<void()> work;
    bool confirm(const QString &, const QString &) override
    {
        if (work)
            std::exchange(work, {})();
        return true;
    }
};

// Runs each piece of work on a thread of its own, each with its own desk on
// the server, and all of them starting together.
void atOnce(const QString &conninfo, const QList<std::function<void(db::Database &)>> &work, QStringList *errors)
{
    std::latch ready(work.size());
    std::vector<std::thread> threads;
    std::vector<QString> failed(work.size());
    for (qsizetype i = 0; i < work.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                db::Database desk;
                desk.openServer(conninfo);
                ready.arrive_and_wait();
                work[i](desk);
            } catch (const std::exception &e) {
                failed[i] = QString::fromUtf8(e.what());
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (const QString &e : failed)
        if (!e.isEmpty())
            *errors << e;
}

int backendPid(const db::Database &d) { return int(d.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong()); }

}  // namespace

class TestDesks : public QObject {
    Q_OBJECT
private slots:
    void lastHundredIsSpentOnce();
    void twoDesksTrial();
    void theBillChosenIsTheBillUndone_data();
    void theBillChosenIsTheBillUndone();
    void theRecordShownIsTheRecordWritten_data();
    void theRecordShownIsTheRecordWritten();
    void numbersStayUniqueAcrossDesks();
    void aTakenNumberMakesTheLaterDeskTakeTheNext();
    void aLostConnectionWritesNothingAndReconnects();
    void aConnectionLostAmongManyRows();
    void aDeadlockIsRunAgain();
    void commitsReachTheOtherDesk();
    void theRosterFollowsTheOtherDesk();
    void anUnreachableServerIsNamed();
    void numbersAndCardsAreUniqueInEveryFile();
};

void TestDesks::lastHundredIsSpentOnce()
{
    NEED_SERVER();
    TestServerDatabase server;
    db::Database &admin = server.db();
    addMember(admin, {.card = "0001", .balance = 100});
    addGoods(admin, {.number = "1001", .name = "精华", .price = 100, .stock = 1000});
    // Several rounds: each time two desks spend the card's last 100 at the same moment.
    for (int round = 0; round < 8; ++round) {
        admin.exec(QStringLiteral("update [会员信息] set [卡内余额]=100 where [会员卡号]='0001'"));
        std::atomic<int> sold{0}, refused{0};
        QStringList errors, texts;
        QMutex m;
        auto spend = [&](db::Database &desk) {
            const CheckoutResult r = sellOne(desk, QStringLiteral("0001"), Channel::StoredValue, QStringLiteral("100"));
            if (r.written)
                ++sold;
            else {
                ++refused;
                QMutexLocker lock(&m);
                texts << r.outcome.notice.text;
            }
        };
        atOnce(server.conninfo(), {spend, spend}, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(sold.load(), 1);
        QCOMPARE(refused.load(), 1);
        QCOMPARE(texts, QStringList{msg::kBalanceShort});  // what a desk alone says
        QCOMPARE(admin.query(QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]='0001'")).money(0, "卡内余额"),
                 num::Money());
    }
    QCOMPARE(count(admin, "会员消费"), 8);
    QCOMPARE(admin.scalar(QStringLiteral("select sum([储值卡]) from [会员消费]")).toLongLong(), 800);
    // The stock was taken once a sale as well.
    QCOMPARE(stockOf(admin, "1001"), 992.0);
}

void TestDesks::twoDesksTrial()
{
    NEED_SERVER();
    TestServerDatabase server;
    db::Database &admin = server.db();
    const QStringList cards = desktrial::seed(admin);
    // 1 000 commands in all, the two desks on the same ten cards at once
    // (by hand: SALON_DESKTRIAL_STEPS more, SALON_DESKTRIAL_DESKS more desks).
    const int kSteps = qEnvironmentVariableIsSet("SALON_DESKTRIAL_STEPS")
                           ? qEnvironmentVariableIntValue("SALON_DESKTRIAL_STEPS")
                           : 1000;
    const int desks = std::max(2, qEnvironmentVariableIntValue("SALON_DESKTRIAL_DESKS"));
    std::atomic<int> left{kSteps};
    std::vector<desktrial::Tally> tally(desks);
    QElapsedTimer clock;
    clock.start();
    auto desk = [&](int i) {
        return [&, i](db::Database &d) {
            desktrial::Desk desk(d, cards, 1000 + i);
            while (left.fetch_sub(1) > 0) {
                desktrial::Step s;
                do
                    s = desk.step();
                while (!s.tried);
                tally[i].add(s);
            }
        };
    };
    QList<std::function<void(db::Database &)>> work;
    for (int i = 0; i < desks; ++i)
        work << desk(i);
    QStringList errors;
    atOnce(server.conninfo(), work, &errors);
    for (int i = 1; i < desks; ++i)
        tally[0].add(tally[i]);
    const desktrial::Tally &all = tally[0];
    qInfo().noquote() << all.summary() << QStringLiteral("in %1 ms").arg(clock.elapsed());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY2(all.strange.isEmpty(), qPrintable(all.strange.join('\n')));
    QCOMPARE(all.steps, kSteps);
    // Every command got through now and then, and the cards ran dry now and then.
    for (auto c : {desktrial::Command::Checkout, desktrial::Command::Joint, desktrial::Command::WeChat,
                   desktrial::Command::Recharge, desktrial::Command::CountRecharge, desktrial::Command::Count, desktrial::Command::Return,
                   desktrial::Command::Delete, desktrial::Command::Hang, desktrial::Command::Settle,
                   desktrial::Command::DeleteHang, desktrial::Command::Transfer})
        QVERIFY2(all.done.value(desktrial::commandName(c)) > 0, qPrintable(desktrial::commandName(c)));
    QVERIFY(all.refused.value(msg::kBalanceShort) + all.refused.value(msg::kSplitOverBalance) > 0);
    // Every card's balance, cumulative, points and counts are what its records
    // and the transfers the desks made add up to; nothing below zero, no number twice.
    const QStringList broken = desktrial::faults(admin, cards, &all.transferred);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
    // Every record's number is of the day, and the returns have numbers of their own.
    QCOMPARE(admin.scalar(QStringLiteral("select count(*) from [会员消费] where [消费编号] not like :p"),
                          {{"p", QDate::currentDate().toString("yyyyMMdd") + QLatin1Char('%')}})
                 .toLongLong(),
             0);
    QVERIFY(admin.exists(QStringLiteral("select 1 from [会员消费] where [消费金额]<0")));
}

void TestDesks::theBillChosenIsTheBillUndone_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("会员退货") << "return";
    QTest::newRow("删除当前消费") << "delete";
    QTest::newRow("取单结帐") << "settle";
}

// While desk A's dialog is open, desk B deletes the bill and the freed
// number goes to a bill of another card: A's OK must not undo or settle that one.
void TestDesks::theBillChosenIsTheBillUndone()
{
    QFETCH(QString, command);
    NEED_SERVER();
    TwoDesks desks;
    db::Database &admin = desks.admin, &a = desks.a, &b = desks.b;
    const bool hung = command == "settle";
    auto bill = [&](db::Database &desk, const QString &card) {
        return hung ? hangOne(desk, card) : sellOne(desk, card, Channel::StoredValue, QStringLiteral("100")).number;
    };
    const QString number = bill(a, QStringLiteral("0001"));
    const qint64 hangRow = admin.scalar(QStringLiteral("select [编号] from [挂帐单]")).toLongLong();
    QString other;
    auto meanwhile = [&] {
        ScriptedAsker yes;
        if (hung) {
            QVERIFY(deleteHang(b, schema::kSuperUser, hangRow, yes).ok);
        } else {
            ScriptedRefund cash(Refund::Cash);
            QVERIFY(deleteConsumption(b, schema::kSuperUser, *readCustomer(b, QStringLiteral("0001")), number, yes, cash)
                        .written);
        }
        other = bill(b, QStringLiteral("0002"));
    };
    // A's dialog: the refund choice, or the cash tendered.
    class Meanwhile : public RefundDialog, public ScriptedDialogs {
    public:
        std::function<void()> work;
        std::optional<Refund> choose(const RefundOffer &) override
        {
            work();
            return Refund::StoredValue;
        }
        std::optional<QString> cash(num::Money) override
        {
            work();
            return QStringLiteral("100");
        }
    } dialog;
    dialog.work = meanwhile;
    const Customer first = *readCustomer(a, QStringLiteral("0001"));
    Outcome o;
    bool written = false;
    if (command == "delete") {
        ScriptedAsker yes;
        const DeleteResult r = deleteConsumption(a, schema::kSuperUser, first, number, yes, dialog);
        written = r.written;
        o = r.outcome;
    } else if (command == "return") {
        NoPassword pw;
        ReturnSession session = *openReturn(a, schema::kSuperUser, first, number, pw).session;
        QVERIFY(session.add(QStringLiteral("1001"), QStringLiteral("1")).ok);
        ReturnInput in;
        in.amountText = QStringLiteral("100");
        in.pointsBaseText = QStringLiteral("10.00");
        in.op = schema::kSuperUser;
        const ReturnResult r = confirmReturn(a, session, in, dialog);
        written = r.written;
        o = r.outcome;
    } else {
        const Bill settle = *takeUpHang(a, schema::kSuperUser, first, hangRow).bill;
        const CheckoutResult r = checkout(a, settle, first, byCard(Channel::Cash, QStringLiteral("100")), dialog);
        written = r.written;
        o = r.outcome;
    }
    QVERIFY(!written);
    QCOMPARE(other, number);  // the number was free again
    QCOMPARE(o.notice.text, hung ? msg::kHungRecordGone : msg::kRecordGone);
    // The other card's bill stands whole, and the first card has nothing of it.
    QCOMPARE(count(admin, "会员消费"), 1);
    QCOMPARE(count(admin, "消费商品"), 1);
    const db::Rows rec = admin.query(QStringLiteral("select * from [会员消费]"));
    QCOMPARE(rec.text(0, "会员卡号"), QStringLiteral("0002"));
    QCOMPARE(rec.text(0, "结帐状态"), hung ? msg::kHung : msg::kSettled);
    QCOMPARE(count(admin, "挂帐单"), hung ? 1 : 0);
    QCOMPARE(memberValue(admin, "0001", "卡内余额").toDouble(), hung ? 500.0 : 400.0);  // the deletion refunded in cash
    QCOMPARE(memberValue(admin, "0002", "卡内余额").toDouble(), hung ? 500.0 : 400.0);
    QCOMPARE(stockOf(admin, "1001"), 999.0);
    const QStringList broken = invariants::structure(admin);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
}

void TestDesks::theRecordShownIsTheRecordWritten_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("挂帐删除") << "hang" << msg::kHangGone;
    QTest::newRow("删除退货") << "return" << msg::kRecordGone;
    QTest::newRow("修改消费备注") << "remark" << msg::kRecordGone;
    QTest::newRow("删除兑换商品") << "exchange" << exchange::msg::kRecordGone;
    QTest::newRow("删除会员") << "member" << QStringLiteral("该会员已不存在，不能删除！");
}

// While desk A shows a record, desk B deletes it and the freed number goes to
// a bill of another card, or B moves the record to a new card: A's OK is
// refused and writes nothing, neither to that bill nor to the card.
void TestDesks::theRecordShownIsTheRecordWritten()
{
    QFETCH(QString, command);
    QFETCH(QString, refusal);
    NEED_SERVER();
    TwoDesks desks;
    db::Database &admin = desks.admin, &a = desks.a, &b = desks.b;
    const QString op = schema::kSuperUser;
    const QStringList more{QStringLiteral("兑换商品"), QStringLiteral("兑换商品记录"), QStringLiteral("会员充值")};
    ScriptedAsker yes;
    ScriptedRefund cash(Refund::Cash);
    YesMeanwhile asker;
    QString shown, other, before;  // the number A shows, the bill B made of it, all as B left it
    // B deletes the record A shows, then sells or hangs one 精华 to the second card.
    auto deleteAndReuse = [&](bool hang) {
        if (hang)
            QVERIFY(deleteHang(b, op, admin.scalar(QStringLiteral("select [编号] from [挂帐单]")).toLongLong(), yes).ok);
        else
            QVERIFY(deleteConsumption(b, op, *readCustomer(b, QStringLiteral("0001")), shown, yes, cash).written);
        other = hang ? hangOne(b, QStringLiteral("0002"))
                     : sellOne(b, QStringLiteral("0002"), Channel::StoredValue, QStringLiteral("100")).number;
        before = picture(admin, more);
    };
    Outcome o;
    if (command == "hang") {
        shown = hangOne(a, QStringLiteral("0001"));
        const qint64 row = admin.scalar(QStringLiteral("select [编号] from [挂帐单]")).toLongLong();
        asker.work = [&] { deleteAndReuse(true); };
        o = deleteHang(a, op, row, asker);
    } else if (command == "return") {
        NoPassword pw;
        const Customer first = *readCustomer(a, QStringLiteral("0001"));
        const QString sold = sellOne(a, QStringLiteral("0001"), Channel::StoredValue, QStringLiteral("100")).number;
        ReturnSession session = *openReturn(a, op, first, sold, pw).session;
        QVERIFY(session.add(QStringLiteral("1001"), QStringLiteral("1")).ok);
        ReturnInput in;
        in.amountText = QStringLiteral("100");
        in.pointsBaseText = QStringLiteral("10.00");
        in.op = op;
        ScriptedRefund toCard(Refund::StoredValue);
        shown = confirmReturn(a, session, in, toCard).number;
        QVERIFY(!shown.isEmpty());
        asker.work = [&] { deleteAndReuse(false); };
        o = deleteConsumption(a, op, *readCustomer(a, QStringLiteral("0001")), shown, asker, cash).outcome;
    } else if (command == "remark") {
        shown = sellOne(a, QStringLiteral("0001"), Channel::StoredValue, QStringLiteral("100")).number;
        const Customer first = *readCustomer(a, QStringLiteral("0001"));
        const Bill view = *openViewBill(a, first, shown).bill;
        deleteAndReuse(false);
        CheckoutInput in = byCard(Channel::Cash, QStringLiteral("100"));
        in.remark = QStringLiteral("改过的备注");
        ScriptedDialogs d;
        const CheckoutResult r = checkout(a, view, first, in, d);
        QVERIFY(!r.written);
        o = r.outcome;
    } else if (command == "member") {
        // B deletes the member; a new one is given his card number.
        asker.work = [&] {
            QVERIFY(members::remove(b, op, QStringLiteral("0002"), yes).ok);
            addMember(admin, {.card = "0002", .name = "李四", .balance = 200});
            other = QStringLiteral("0002");
            before = picture(admin, more);
        };
        o = members::remove(a, op, QStringLiteral("0002"), asker);
        QCOMPARE(memberValue(admin, "0002", "会员姓名").toString(), QStringLiteral("李四"));
    } else {
        // An exchange of 20 points; B gives the member a new card meanwhile, and
        // the record goes with him: its points must come back to the new card, once.
        QVERIFY(exchange::saveGoods(admin, std::nullopt, {"3001", "毛巾", "10", "20", {}}).ok);
        ScriptedAsker sure;
        exchange::ExchangeSession ex(a, QStringLiteral("0001"), QStringLiteral("张三"));
        QVERIFY(ex.add(QStringLiteral("3001"), QStringLiteral("1")).ok);
        QVERIFY(ex.confirm(sure, QDate::currentDate()).outcome.ok);
        const qint64 id = a.scalar(QStringLiteral("select %1 from [兑换商品记录]").arg(a.rowKey())).toLongLong();
        asker.work = [&] {
            QVERIFY(cards::changeCard(b, op, {QStringLiteral("0001"), QStringLiteral("0011"), {}, {}, {}}).ok);
            other = QStringLiteral("0011");
            before = picture(admin, more);
        };
        o = exchange::undo(a, op, id, QStringLiteral("可用"), asker).outcome;
        QCOMPARE(memberValue(admin, "0011", "会员积分").toLongLong(), 80);
    }
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, refusal);
    QVERIFY(!before.isEmpty());
    QCOMPARE(picture(admin, more), before);  // A wrote nothing
    if (command != "exchange" && command != "member") {
        QCOMPARE(other, shown);  // the number was free again
        const db::Rows rec = admin.query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), {{"xfbh", other}});
        QCOMPARE(rec.text(0, "会员卡号"), QStringLiteral("0002"));
        QCOMPARE(rec.text(0, "消费备注"), QString());
    }
    const QStringList broken = invariants::structure(admin);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
}

void TestDesks::numbersStayUniqueAcrossDesks()
{
    NEED_SERVER();
    TestServerDatabase server;
    db::Database &admin = server.db();
    // A card a desk: nothing but the day's numbers is shared between them.
    for (const char *card : {"0001", "0002", "0003"})
        addMember(admin, {.card = card});
    addGoods(admin, {.number = "1001", .name = "精华", .price = 100, .stock = 1000});
    constexpr int kDesks = 3, kEach = 12;
    std::atomic<int> written{0};
    auto sell = [&](const QString &card) {
        return [&, card](db::Database &desk) {
            for (int i = 0; i < kEach; ++i)
                if (sellOne(desk, card, Channel::WeChat, QStringLiteral("100")).written)
                    ++written;
        };
    };
    QStringList errors;
    atOnce(server.conninfo(), {sell("0001"), sell("0002"), sell("0003")}, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(written.load(), kDesks * kEach);
    const db::Rows r = admin.query(QStringLiteral("select [消费编号] from [会员消费] order by [消费编号]"));
    QCOMPARE(r.count(), kDesks * kEach);
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    // The day's numbers 001 to 036, each once, each with its bill's line.
    for (int i = 0; i < r.count(); ++i)
        QCOMPARE(r.text(i, "消费编号"), consumptionNumber(QDate::currentDate(), i + 1));
    QVERIFY(r.text(0, "消费编号").startsWith(day));
    QCOMPARE(count(admin, "消费商品"), kDesks * kEach);
    QCOMPARE(admin.scalar(QStringLiteral("select count(distinct [消费编号]) from [消费商品]")).toLongLong(), kDesks * kEach);
}

void TestDesks::aTakenNumberMakesTheLaterDeskTakeTheNext()
{
    NEED_SERVER();
    TestServerDatabase server;
    db::Database &a = server.db();
    const QDate today = QDate::currentDate();
    // Desk A holds a number and has not committed; desk B asks for one meanwhile.
    db::Transaction ta(a);
    const QString first = claimConsumptionNumber(a, today);
    QCOMPARE(first, consumptionNumber(today, 1));
    QString second;
    QStringList errors;
    std::jthread b([&] {
        try {
            db::Database desk;
            desk.openServer(server.conninfo());
            db::Transaction tb(desk);
            second = claimConsumptionNumber(desk, today);
            desk.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号]) values(:xfbh,'0000')"), {{"xfbh", second}});
            tb.commit();
        } catch (const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        }
    });
    QTest::qWait(300);  // B waits on A's number
    a.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号]) values(:xfbh,'0000')"), {{"xfbh", first}});
    ta.commit();
    b.join();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(second, consumptionNumber(today, 2));
    QCOMPARE(count(a, "会员消费"), 2);
}

void TestDesks::aLostConnectionWritesNothingAndReconnects()
{
    NEED_SERVER();
    TestServerDatabase server;
    addMember(server.db(), {.card = "0001", .balance = 100});
    db::Database admin;
    admin.openServer(server.conninfo());
    db::Database desk;
    desk.openServer(server.conninfo());
    desk.exec(QStringLiteral("insert into [临时消费商品] ([商品编号]) values('1001')"));
    const int before = backendPid(desk);
    QSignalSpy announced(&desk.changes(), &Changes::member);
    try {
        db::Transaction t(desk);
        desk.exec(QStringLiteral("update [会员信息] set [卡内余额]=0 where [会员卡号]='0001'"));
        desk.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号]) values('x1','0001')"));
        desk.changed(Changes::Kind::Member, QStringLiteral("0001"));
        // The server goes away in the middle of the command.
        admin.exec(QStringLiteral("select pg_terminate_backend(:pid)"), {{"pid", before}});
        desk.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号]) values('x1','0001')"));
        t.commit();
        QFAIL("the command went on without its connection");
    } catch (const db::Error &e) {
        QCOMPARE(e.kind(), db::Error::Kind::ConnectionLost);
        QCOMPARE(e.text(), db::kConnectionLost);
    }
    QVERIFY(!desk.inTransaction());
    QCOMPARE(announced.count(), 0);
    // Nothing of it stands on the server.
    QCOMPARE(admin.query(QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]='0001'")).money(0, "卡内余额"),
             num::Money::yuan(100));
    QCOMPARE(count(admin, "会员消费"), 0);
    // The next command connects again, with fresh scratch tables of its own.
    QCOMPARE(count(desk, "临时消费商品"), 0);
    QVERIFY(backendPid(desk) != before);
    db::Transaction t(desk);
    desk.exec(QStringLiteral("update [会员信息] set [卡内余额]=50 where [会员卡号]='0001'"));
    t.commit();
    QCOMPARE(admin.scalar(QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]='0001'")).toLongLong(), 50);
}

// The server goes away while the rows of one statement are being sent in
// runs: the command fails as a lost connection, none of its rows stands, and
// the next command connects again.
void TestDesks::aConnectionLostAmongManyRows()
{
    NEED_SERVER();
    TestServerDatabase server;
    db::Database admin;
    admin.openServer(server.conninfo());
    db::Database desk;
    desk.openServer(server.conninfo());
    const int before = backendPid(desk);
    try {
        db::Transaction t(desk);
        desk.execEach(QStringLiteral("insert into [员工信息] ([员工姓名]) values(:n)"), 1300,
                      [&](qsizetype i, db::RowBind &row) {
                          if (i == 700)
                              admin.exec(QStringLiteral("select pg_terminate_backend(:pid)"), {{"pid", before}});
                          row.text(QByteArray("员工") + QByteArray::number(i));
                      });
        t.commit();
        QFAIL("the rows went on without their connection");
    } catch (const db::Error &e) {
        QCOMPARE(e.kind(), db::Error::Kind::ConnectionLost);
    }
    QVERIFY(!desk.inTransaction());
    QCOMPARE(count(admin, "员工信息"), 0);
    QCOMPARE(count(desk, "员工信息"), 0);
    QVERIFY(backendPid(desk) != before);
}

void TestDesks::aDeadlockIsRunAgain()
{
    NEED_SERVER();
    TestServerDatabase server;
    addMember(server.db(), {.card = "0001"});
    addMember(server.db(), {.card = "0002"});
    // Two desks take the same two cards in opposite orders; the server
    // aborts one, which runs again whole and gets through.
    std::atomic<int> attempts{0};
    std::latch firstHeld(2);
    auto take = [&](const QString &first, const QString &second) {
        return [&, first, second](db::Database &desk) {
            bool once = false;
            db::retrying([&] {
                ++attempts;
                db::Transaction t(desk);
                desk.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), first);
                if (!std::exchange(once, true))
                    firstHeld.arrive_and_wait();
                desk.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), second);
                desk.exec(QStringLiteral("update [会员信息] set [会员积分]=[会员积分]+1 where [会员卡号] in ('0001','0002')"));
                t.commit();
            });
        };
    };
    QStringList errors;
    atOnce(server.conninfo(), {take("0001", "0002"), take("0002", "0001")}, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY2(attempts.load() >= 3, qPrintable(QString::number(attempts.load())));  // one of them again
    QCOMPARE(memberValue(server.db(), "0001", "会员积分").toLongLong(), 2);
    QCOMPARE(memberValue(server.db(), "0002", "会员积分").toLongLong(), 2);
}

void TestDesks::commitsReachTheOtherDesk()
{
    NEED_SERVER();
    TestServerDatabase server;
    addMember(server.db(), {.card = "0001", .balance = 10});
    db::Database a, b;
    a.openServer(server.conninfo());
    b.openServer(server.conninfo());
    QSignalSpy atA(&a.changes(), &Changes::member), atB(&b.changes(), &Changes::member);
    QSignalSpy settledAtB(&b.changes(), &Changes::settled);
    {
        // Rolled back: reaches nobody (its card is another, so that B's first arrival tells).
        db::Transaction t(a);
        a.exec(QStringLiteral("update [会员信息] set [卡内余额]=20 where [会员卡号]='0001'"));
        a.changed(Changes::Kind::Member, QStringLiteral("0002"));
    }
    {
        db::Transaction t(a);
        a.exec(QStringLiteral("update [会员信息] set [卡内余额]=30 where [会员卡号]='0001'"));
        a.changed(Changes::Kind::Member, QStringLiteral("0001"));
        a.changed(Changes::Kind::Consumption, QStringLiteral("0001"));
        t.commit();
    }
    QTRY_COMPARE_WITH_TIMEOUT(atB.count(), 1, 1000);
    QCOMPARE(atB.at(0).at(0).toString(), QStringLiteral("0001"));
    QCOMPARE(settledAtB.count(), 1);  // one commit, one re-read
    // A's own change is announced at A once, by its commit, not again from the server.
    QTest::qWait(200);
    QCOMPARE(atA.count(), 1);
    QCOMPARE(atB.count(), 1);
    // What B reads on the signal is what A committed.
    QCOMPARE(b.scalar(QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]='0001'")).toLongLong(), 30);
    // A change made outside a transaction goes at once; a card with odd characters arrives whole.
    a.changed(Changes::Kind::Member, QStringLiteral("a\tb\n%c"));
    QTRY_COMPARE_WITH_TIMEOUT(atB.count(), 2, 1000);
    QCOMPARE(atB.at(1).at(0).toString(), QStringLiteral("a\tb\n%c"));
}

void TestDesks::theRosterFollowsTheOtherDesk()
{
    NEED_SERVER();
    TestServerDatabase server;
    db::Database a, b;
    a.openServer(server.conninfo());
    b.openServer(server.conninfo());
    MemberRoster &roster = MemberRoster::of(b);
    roster.ensureLoaded();
    QCOMPARE(roster.find(u"0007"), -1);
    {
        db::Transaction t(a);
        addMember(a, {.card = "0007", .name = "李四"});
        a.changed(Changes::Kind::Member, QStringLiteral("0007"));
        t.commit();
    }
    QTRY_VERIFY_WITH_TIMEOUT(roster.find(u"0007") >= 0, 1000);
    QCOMPARE(roster.string(roster.find(u"0007"), roster::Field::Name), QStringLiteral("李四"));
    {
        db::Transaction t(a);
        a.exec(QStringLiteral("update [会员信息] set [会员姓名]='王五' where [会员卡号]='0007'"));
        a.changed(Changes::Kind::Member, QStringLiteral("0007"));
        t.commit();
    }
    QTRY_COMPARE_WITH_TIMEOUT(roster.string(roster.find(u"0007"), roster::Field::Name), QStringLiteral("王五"), 1000);
    {
        db::Transaction t(a);
        a.exec(QStringLiteral("delete from [会员信息] where [会员卡号]='0007'"));
        a.changed(Changes::Kind::Member, QStringLiteral("0007"));
        t.commit();
    }
    QTRY_COMPARE_WITH_TIMEOUT(roster.find(u"0007"), -1, 1000);
}

void TestDesks::anUnreachableServerIsNamed()
{
    // Nothing listens on port 1: one refusal that names the server.
    db::Database d;
    const auto refused = schema::openServer(d, QStringLiteral("host=127.0.0.1 port=1 dbname=salon connect_timeout=3"));
    QVERIFY(refused);
    QVERIFY2(refused->contains(QStringLiteral("127.0.0.1:1/salon")), qPrintable(*refused));
    QVERIFY(refused->startsWith(QStringLiteral("数据库不能打开，程序将退出。\n不能连接数据库服务器")));
    QVERIFY(!d.isOpen());
}

void TestDesks::numbersAndCardsAreUniqueInEveryFile()
{
    // A file made before layouts had versions already refuses a second
    // record of a number or a second member of a card: no duplicates to find.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.wld"));
    QVERIFY(QFile::copy(QStringLiteral(CORE_FIXTURES "/version0.wld"), path));
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db::Database old;
    old.open(path, TestDatabase::kKey);
    auto uniqueOn = [&](const QString &table, const QString &column) {
        const db::Rows list = old.query(QStringLiteral("pragma index_list([%1])").arg(table));
        for (int i = 0; i < list.count(); ++i) {
            if (!list.flag(i, "unique"))
                continue;
            const db::Rows cols = old.query(QStringLiteral("pragma index_info([%1])").arg(list.text(i, "name")));
            if (cols.count() == 1 && cols.text(0, "name") == column)
                return true;
        }
        return false;
    };
    QVERIFY(uniqueOn(QStringLiteral("会员消费"), QStringLiteral("消费编号")));
    QVERIFY(uniqueOn(QStringLiteral("会员信息"), QStringLiteral("会员卡号")));
    // On the file a number met again is passed over too.
    TestDatabase t;
    const QDate today = QDate::currentDate();
    t.db().exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号]) values(:xfbh,'0000')"),
                {{"xfbh", consumptionNumber(today, 1)}});
    db::Transaction tx(t.db());
    QCOMPARE(claimConsumptionNumber(t.db(), today, consumptionNumber(today, 1)), consumptionNumber(today, 2));
    tx.commit();
    QCOMPARE(count(t.db(), "会员消费"), 1);  // the claim leaves no row of its own
}

QTEST_MAIN(TestDesks)
#include "tst_desks.moc"
