// Checkout of a new bill through every channel, the rows it writes, its
// points, the cash credit of a kind-2 discount method, a failure in the middle,
// and hang bills from hanging to settling or deleting.

#include "ConsumptionFixture.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/Commission.h"
#include "consumption/ConsumptionNumber.h"
#include "consumption/Customer.h"
#include "consumption/HangBills.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "tests/TestSupport.h"

#include <QtTest>

using namespace consumption;
using namespace fixture;

namespace {

// Opens a new bill as the super user and unwraps both results without a check, so the card must
// already be in the database and the opening must succeed. The walk-in card takes its own path
// through walkIn instead of readCustomer.
Bill openBill(db::Database &db, const QString &card)
{
    NoPassword pw;
    const Customer c = card == schema::kWalkInCard ? walkIn(db) : *readCustomer(db, card);
    return *openNewBill(db, schema::kSuperUser, c, pw).bill;
}

// Reads the customer anew at each call, so a checkout gets the balance as it stands at that moment
// and not as it was when the bill was opened. The hang test relies on this after it changes 卡内余额
// by SQL.
Customer customerOf(db::Database &db, const QString &card)
{
    return card == schema::kWalkInCard ? walkIn(db) : *readCustomer(db, card);
}

// The amount stays the raw text a cashier would type, so a row can pass "1O0" or "1e308" and leave
// the parsing to checkout. The points base is fixed at 10.00; a test that needs another one
// overwrites pointsBaseText afterwards.
CheckoutInput input(Channel ch, const QString &amount, const QString &remark = {})
{
    CheckoutInput in;
    in.channel = ch;
    in.billAmountText = amount;
    in.pointsBaseText = QStringLiteral("10.00");
    in.remark = remark;
    in.op = schema::kSuperUser;
    return in;
}

// The date part of a bill number. Tests append a three-digit counter, so the first bill of the day
// is today() + "001".
QString today() { return QDate::currentDate().toString("yyyyMMdd"); }

// A bill of one product of 100 for member 0001 with this balance.
struct OneLine {
    // Declared before the bill, so the database is built first and destroyed last.
    TestDatabase t;
    Bill bill;
    // One unit at 100 with a stock of 10 gives easy figures: an accepted checkout leaves a stock
    // of 9, and a refused one leaves 10. The balance is the one thing that differs between the
    // tests using it.
    explicit OneLine(double balance)
    {
        addMember(t.db(), {.card = "0001", .balance = balance});
        addGoods(t.db(), {.number = "1001", .name = "精华", .price = 100, .stock = 10});
        bill = openBill(t.db(), "0001");
        bill.addFromPanel(t.db(), "1001", "1");
    }
};

}  // namespace

// Qt Test runs the private slots in declaration order, and runs a slot with a matching _data slot
// once per row. Each test builds its own TestDatabase, so none depends on rows left by another.
// Most compare the returned CheckoutResult with what the tables hold afterwards, because both must
// tell the same story.
class TestCheckout : public QObject {
    Q_OBJECT
private slots:
    void channels_data();
    void channels();
    void refusals_data();
    void refusals();
    void negativeLineMayOnlyOffset_data();
    void negativeLineMayOnlyOffset();
    void newBillWritesEveryRow();
    void pointsOnCheckout_data();
    void pointsOnCheckout();
    void pointsOffOrFractional();
    void cashConversion_data();
    void cashConversion();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void hangSettleDelete();
    void hangAbandonedWritesNothing();
    void settlingADeletedRecordIsRefused();
    void settleFailureLeavesTheHangBill();
    void viewModeSavesRemarkOnly();
};

// Rows for a bill of 100 paid through the different channels. For a row that is not accepted,
// balanceAfter repeats the starting balance and the paid list stays empty, since the test returns
// before reading it.
void TestCheckout::channels_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("tendered");  // cash dialog; "-" abandons
    QTest::addColumn<QString>("split");     // joint: ticked amounts "sv,cash,credit,voucher", "" = unticked
    QTest::addColumn<QString>("message");   // empty: accepted
    // An empty method is what marks a row as not written. The message can't serve for that,
    // because an abandoned cash dialog is neither accepted nor given a message.
    QTest::addColumn<QString>("method");
    // The order must match the columns list in channels(), which pairs the two by index.
    QTest::addColumn<QList<double>>("paid");  // 储值卡 现金 信用卡 微信 支付宝 代金券
    QTest::addColumn<double>("balanceAfter");
    QTest::addColumn<double>("change");

    // Channels travel as int, so the enum needs no registration as a Qt metatype; channels() casts
    // them back.
    const auto sv = int(Channel::StoredValue), cash = int(Channel::Cash), joint = int(Channel::Joint);
    using L = QList<double>;
    QTest::newRow("card, enough") << sv << 150.0 << "" << "" << "" << "储值卡" << L{100, 0, 0, 0, 0, 0} << 50.0 << 0.0;
    // The boundary: a balance equal to the bill is enough and ends at 0, while the next row has
    // 99.99 against 100 and is refused.
    QTest::newRow("card, exactly the balance") << sv << 100.0 << "" << "" << "" << "储值卡" << L{100, 0, 0, 0, 0, 0}
                                               << 0.0 << 0.0;
    QTest::newRow("card, short by a cent") << sv << 99.99 << "" << "" << msg::kBalanceShort << "" << L{} << 99.99
                                           << 0.0;
    // The record gets the bill amount, not the cash handed over: 120 tendered is stored as 100 in
    // 现金, and 20 comes back as change.
    QTest::newRow("cash with change") << cash << 0.0 << "120" << "" << "" << "现金" << L{0, 100, 0, 0, 0, 0} << 0.0
                                      << 20.0;
    QTest::newRow("cash short") << cash << 0.0 << "80" << "" << msg::kTenderedShort << "" << L{} << 0.0 << 0.0;
    QTest::newRow("cash not a number") << cash << 0.0 << "12a" << "" << num::notANumber("付款金额") << "" << L{}
                                       << 0.0 << 0.0;
    QTest::newRow("cash abandoned") << cash << 0.0 << "-" << "" << "" << "" << L{} << 0.0 << 0.0;
    QTest::newRow("wechat") << int(Channel::WeChat) << 0.0 << "" << "" << "" << "微信" << L{0, 0, 0, 100, 0, 0}
                            << 0.0 << 0.0;
    QTest::newRow("alipay") << int(Channel::Alipay) << 0.0 << "" << "" << "" << "支付宝" << L{0, 0, 0, 0, 100, 0}
                            << 0.0 << 0.0;
    QTest::newRow("credit card") << int(Channel::CreditCard) << 0.0 << "" << "" << "" << "信用卡"
                                 << L{0, 0, 100, 0, 0, 0} << 0.0 << 0.0;
    QTest::newRow("voucher") << int(Channel::Voucher) << 0.0 << "" << "" << "" << "代金券" << L{0, 0, 0, 0, 0, 100}
                             << 0.0 << 0.0;
    // With a single part ticked, the record takes the name of that channel, 现金, and not 联合.
    QTest::newRow("joint, cash alone") << joint << 0.0 << "" << ",100,," << "" << "现金" << L{0, 100, 0, 0, 0, 0}
                                       << 0.0 << 0.0;
    // 60 + 40 = 100, so the split is accepted and only the card part leaves the balance: 100 − 60
    // = 40.
    QTest::newRow("joint, card and cash") << joint << 100.0 << "" << "60,40,," << "" << "联合"
                                          << L{60, 40, 0, 0, 0, 0} << 40.0 << 0.0;
    QTest::newRow("joint, credit and voucher") << joint << 0.0 << "" << ",,50.5,49.5" << "" << "联合"
                                               << L{0, 0, 50.5, 0, 0, 49.5} << 0.0 << 0.0;
    QTest::newRow("joint, does not add up") << joint << 100.0 << "" << "60,30,," << msg::kSplitMismatch << ""
                                            << L{} << 100.0 << 0.0;
    // 60 + 40.01 = 100.01: the parts must match the bill to the cent, with no tolerance upwards
    // either.
    QTest::newRow("joint, a cent over") << joint << 100.0 << "" << "60,40.01,," << msg::kSplitMismatch << ""
                                        << L{} << 100.0 << 0.0;
    // The parts add up to 100, so this row gets past the sum and fails on the card part alone: 60
    // against a balance of 50.
    QTest::newRow("joint, card over its balance") << joint << 50.0 << "" << "60,40,," << msg::kSplitOverBalance
                                                  << "" << L{} << 50.0 << 0.0;
    // −12 + 112 = 100, so a check of the sum alone would let this through and the card would gain
    // 12. The sign of the part has to be looked at separately.
    QTest::newRow("joint, card part below zero") << joint << 100.0 << "" << "-12,112,," << num::belowZero("储值卡支付")
                                                 << "" << L{} << 100.0 << 0.0;
    // The mirror case: 120 − 20 = 100, with the card part inside the balance of 200, so nothing
    // but the sign of the cash part can refuse it.
    QTest::newRow("joint, cash part below zero") << joint << 200.0 << "" << "120,-20,," << num::belowZero("用现金支付")
                                                 << "" << L{} << 200.0 << 0.0;
    // The two huge parts cancel out when added. The message names the card part, so the range of a
    // part is reported ahead of the mismatch in the sum.
    QTest::newRow("joint, part past nine digits") << joint << 100.0 << "" << "1e308,-1e308,,"
                                                  << num::outOfRange("储值卡支付") << "" << L{} << 100.0 << 0.0;
    QTest::newRow("cash tendered past nine digits") << cash << 0.0 << "1e308" << "" << num::outOfRange("付款金额")
                                                    << "" << L{} << 0.0 << 0.0;
    // The text holds a letter o, not a zero, so it must be refused as not a number and not read as
    // 6.
    QTest::newRow("joint, amount not a number") << joint << 100.0 << "" << "6o,40,," << num::notANumber("储值卡支付")
                                                << "" << L{} << 100.0 << 0.0;
}

// Runs one checkout per row and compares the result, the member's balance, the row counts and the
// stock. The checks before the early return hold for refused rows too, which proves that a refusal
// leaves the database as it was.
void TestCheckout::channels()
{
    QFETCH(int, channel);
    QFETCH(double, balance);
    QFETCH(QString, tendered);
    QFETCH(QString, split);
    QFETCH(QString, message);
    QFETCH(QString, method);
    QFETCH(QList<double>, paid);
    QFETCH(double, balanceAfter);
    QFETCH(double, change);

    OneLine f(balance);
    ScriptedDialogs dialogs;
    // Leaving cashAnswer unset is how the scripted cash dialog is abandoned; an empty tendered
    // text still counts as an answer.
    if (tendered != "-")
        dialogs.cashAnswer = tendered;
    // QString::split keeps empty parts, so ",100,," gives "", "100", "", "" and the indexes 0 to 3
    // exist. A split row therefore needs exactly three commas. An empty part means its box is
    // unticked.
    if (!split.isEmpty()) {
        const QStringList a = split.split(',');
        JointInput j;
        j.storedValue = !a[0].isEmpty();
        j.cash = !a[1].isEmpty();
        j.credit = !a[2].isEmpty();
        j.voucher = !a[3].isEmpty();
        j.storedValueText = a[0];
        j.cashText = a[1];
        j.creditText = a[2];
        j.voucherText = a[3];
        dialogs.jointAnswer = j;
    }
    const CheckoutResult r =
        checkout(f.t.db(), f.bill, customerOf(f.t.db(), "0001"), input(Channel(channel), "100.00"), dialogs);

    // Taken from the method and not from the message, so that the abandoned cash dialog counts as
    // not accepted.
    const bool accepted = !method.isEmpty();
    QCOMPARE(r.outcome.ok, accepted);
    QCOMPARE(r.written, accepted);
    QCOMPARE(r.outcome.notice.text, message);
    QCOMPARE(memberValue(f.t.db(), "0001", "卡内余额").toDouble(), balanceAfter);
    QCOMPARE(count(f.t.db(), "会员消费"), accepted ? 1 : 0);
    QCOMPARE(count(f.t.db(), "消费商品"), accepted ? 1 : 0);
    // One unit was sold, so the stock goes from 10 to 9, but only together with the record and its
    // line.
    QCOMPARE(stockOf(f.t.db(), "1001"), accepted ? 9.0 : 10.0);
    QCOMPARE(count(f.t.db(), "临时消费商品"), 1);  // the open bill stays
    if (!accepted)
        return;
    const db::Rows rec = f.t.db().query("select * from [会员消费]");
    QCOMPARE(rec.text(0, "付款方式"), method);
    QCOMPARE(rec.text(0, "结帐状态"), QString("已结帐"));
    QCOMPARE(rec.number(0, "消费金额"), 100.0);
    QCOMPARE(rec.integer(0, "消费次数"), 0);
    const QStringList columns{"储值卡", "现金", "信用卡", "微信", "支付宝", "代金券"};
    // Checks the unused channels as well: a payment of 100 by 微信 must leave 0 in the other five
    // columns.
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(rec.number(0, columns[i]), paid[i]);
    // Compared as Money, after the expected double has gone through fromStored like a stored
    // value.
    QCOMPARE(r.change, num::Money::fromStored(change));
    QCOMPARE(r.balance, num::Money::fromStored(balanceAfter));
}

// Rows for input that checkout must refuse before it writes anything. The focus names the field
// the refusal points at, and is empty when no single field is to blame, as for a bill without
// lines.
void TestCheckout::refusals_data()
{
    QTest::addColumn<bool>("withLine");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no line") << false << "0" << "10" << "0001" << msg::kNoLines << "";
    // The middle character is a capital letter O, so the text looks like 100 but must not be read
    // as a number.
    QTest::newRow("amount not a number") << true << "1O0" << "10" << "0001" << num::notANumber("此次消费金额")
                                         << field::billAmount;
    // "0.00" is a valid number with the value zero, so it gets its own message, which the negative
    // base in the next row shares. Text that is no number, such as a lone ".", gets the other one.
    QTest::newRow("points base 0") << true << "100" << "0.00" << "0001" << msg::kPointsBaseZero << field::pointsBase;
    QTest::newRow("points base negative") << true << "100" << "-10" << "0001" << msg::kPointsBaseZero
                                          << field::pointsBase;
    QTest::newRow("points base not a number") << true << "100" << "." << "0001" << num::notANumber("积分基数")
                                              << field::pointsBase;
    QTest::newRow("points base past nine digits") << true << "100" << "1e308" << "0001" << num::outOfRange("积分基数")
                                                  << field::pointsBase;
    // A bill below zero paid from the card would raise the balance.
    QTest::newRow("amount below zero") << true << "-100" << "10" << "0001" << num::belowZero("此次消费金额")
                                       << field::billAmount;
    // This text parses as a number and is refused for its size, so the message is the one for the
    // range and not the one for a malformed amount.
    QTest::newRow("amount past nine digits") << true << "100000000000000000" << "10" << "0001"
                                             << num::outOfRange("此次消费金额") << field::billAmount;
    QTest::newRow("amount 1e308") << true << "1e308" << "10" << "0001" << num::outOfRange("此次消费金额")
                                  << field::billAmount;
}

// The bill is paid from a card holding 500, so a bill of 100 would go through if the fault in the
// row were missed. The final check of the balance would then show 400.
void TestCheckout::refusals()
{
    QFETCH(bool, withLine);
    QFETCH(QString, amount);
    QFETCH(QString, base);
    QFETCH(QString, card);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase t;
    addMember(t.db(), {.card = "0001", .balance = 500});
    addGoods(t.db(), {.number = "1001", .name = "精华", .price = 100});
    Bill b = openBill(t.db(), card);
    if (withLine)
        b.addFromPanel(t.db(), "1001", "1");
    // The helper fills in a valid base of 10.00, which the row's own text then replaces.
    CheckoutInput in = input(Channel::StoredValue, amount);
    in.pointsBaseText = base;
    ScriptedDialogs d;
    const CheckoutResult r = checkout(t.db(), b, customerOf(t.db(), card), in, d);
    QVERIFY(!r.outcome.ok);
    QCOMPARE(r.outcome.notice.text, message);
    QCOMPARE(r.outcome.focus, focus);
    QCOMPARE(count(t.db(), "会员消费"), 0);
    QCOMPARE(memberValue(t.db(), "0001", "卡内余额").toDouble(), 500.0);
}

// A line of −2 面膜 at 30 is worth −60. Next to one 精华 at 100 it gives a bill of 40, which is
// allowed; alone it pulls the lines below zero, which is not.
void TestCheckout::negativeLineMayOnlyOffset_data()
{
    QTest::addColumn<QString>("firstQuantity");  // 精华 at 100; "" for no such line
    QTest::addColumn<QString>("amount");         // the bill amount as left in the field
    QTest::addColumn<QString>("message");        // empty: accepted
    QTest::newRow("offsets a line, bill 40") << "1" << "40" << "";
    // The typed 0 is a valid amount, so the total of the lines must be checked on its own.
    // Otherwise goods could be taken back on a bill of nothing.
    QTest::newRow("lines below zero, amount typed 0") << "" << "0" << num::belowZero("商品金额合计");
    // Here both the typed amount and the line total are below zero. The message is that of the
    // amount, so it is checked first.
    QTest::newRow("lines below zero, amount below zero") << "" << "-60" << num::belowZero("此次消费金额");
}

// Shows that the panel itself accepts a negative quantity, and that the rule about the total is
// applied at checkout.
void TestCheckout::negativeLineMayOnlyOffset()
{
    QFETCH(QString, firstQuantity);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    TestDatabase t;
    addMember(t.db(), {.card = "0001", .balance = 200});
    addGoods(t.db(), {.number = "1001", .name = "精华", .price = 100, .stock = 10});
    addGoods(t.db(), {.number = "1002", .name = "面膜", .price = 30, .stock = 10});
    Bill b = openBill(t.db(), "0001");
    if (!firstQuantity.isEmpty())
        QVERIFY(b.addFromPanel(t.db(), "1001", firstQuantity).outcome.ok);
    // Verified in each row, so a refusal further down can't be mistaken for a line that was never
    // added.
    QVERIFY(b.addFromPanel(t.db(), "1002", "-2").outcome.ok);
    ScriptedDialogs d;
    const CheckoutResult r = checkout(t.db(), b, customerOf(t.db(), "0001"), input(Channel::StoredValue, amount), d);
    QCOMPARE(r.outcome.notice.text, message);
    if (!message.isEmpty()) {
        QVERIFY(!r.written);
        QCOMPARE(count(t.db(), "会员消费"), 0);
        QCOMPARE(memberValue(t.db(), "0001", "卡内余额").toDouble(), 200.0);
        QCOMPARE(stockOf(t.db(), "1002"), 10.0);
        return;
    }
    QVERIFY(r.written);
    // 200 − 40: the offset bill is charged at its net amount.
    QCOMPARE(memberValue(t.db(), "0001", "卡内余额").toDouble(), 160.0);
    QCOMPARE(stockOf(t.db(), "1001"), 9.0);
    QCOMPARE(stockOf(t.db(), "1002"), 12.0);  // the offset line came back
}

// Follows one bill with goods, a service and points goods into the tables it touches: record,
// lines, stock, commission shares and member. It ends with a second bill to check the numbering.
void TestCheckout::newBillWritesEveryRow()
{
    TestDatabase t;
    db::Database &db = t.db();
    // 0.8 applies to the 服务类 massage, 50 × 0.8 = 40, and 0.9 to the products, 30 × 0.9 = 27 and 10
    // × 0.9 = 9.
    addLevel(db, "金卡", 0.8, 0.9);
    // The bill earns 24 points, which lie between this level's 10 and 100, so the member moves to
    // it at checkout.
    addLevel(db, "银卡", 1, 1, 10, 100);
    // The remainder of 3 is left over from earlier points and joins this bill's spending. Without
    // autoUpgrade the level would not follow the points.
    addMember(db, {.card = "0001", .level = "金卡", .balance = 500, .remainder = 3, .phone = "13800000001",
                   .autoUpgrade = true});
    addGoods(db, {.number = "1001", .name = "面霜", .price = 30, .stock = 10, .commissionKind = 1, .commission = 10});
    addGoods(db, {.number = "2001", .name = "按摩", .price = 50, .category = "服务类", .commissionKind = 2,
                  .commission = 5});
    addGoods(db, {.number = "3001", .name = "积分小样", .price = 10, .stock = 5});
    // Being listed here is what makes 3001 points goods: it earns a fixed 5 points a unit, and its
    // price stays out of the ordinary points.
    db.exec("insert into [积分商品] ([商品编号],[商品名称],[所得积分]) values('3001','积分小样',5)");
    addEmployee(db, "甲");
    addEmployee(db, "乙");
    // One point for each 10 spent, no threshold, points earned when a bill is paid, and the rest
    // carried to the next bill.
    setPoints(db, true, 10, 0, 1, true);

    Bill b = openBill(db, "0001");
    const LineAdded cream = b.addFromPanel(db, "1001", "2");    // 27 × 2 = 54
    const LineAdded massage = b.addFromPanel(db, "2001", "1");  // 40
    b.addFromPanel(db, "3001", "3");                            // 9 × 3 = 27
    QCOMPARE(b.amountTotal, money("121"));
    {
        // The two shares add up to the commission of 10 set on the goods. The block ends this
        // session before the next one opens on the massage line.
        CommissionSession s(db, *cream.commission);
        QVERIFY(s.addShare("甲", "6").ok);
        QVERIFY(s.addShare("乙", "4").ok);
        s.confirm();
    }
    {
        CommissionSession s(db, *massage.commission);
        QVERIFY(s.addShare("甲", "5").ok);
        s.confirm();
    }

    // The blanks around the remark are there to be trimmed; the record must hold 老顾客 alone.
    CheckoutInput in = input(Channel::StoredValue, "121.00", "  老顾客  ");
    // Asks for the message to the member, whose data the test reads from r.notice further down.
    in.consumptionSms = true;
    ScriptedDialogs d;
    const CheckoutResult r = checkout(db, b, customerOf(db, "0001"), in, d);
    QVERIFY(r.outcome.ok);
    const QString number = today() + "001";
    QCOMPARE(r.number, number);

    // The record.
    const db::Rows rec = db.query("select * from [会员消费]");
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.text(0, "消费编号"), number);
    QCOMPARE(rec.text(0, "会员卡号"), QString("0001"));
    QCOMPARE(rec.text(0, "会员姓名"), QString("张三"));
    QCOMPARE(rec.text(0, "会员卡等级"), QString("金卡"));
    // The stored date joins the day of the bill with the time of day from in.now, so the input's
    // own clock decides the time.
    QCOMPARE(rec.text(0, "消费日期"), db::dateTimeText(QDateTime(QDate::currentDate(), in.now.time())));
    QCOMPARE(rec.number(0, "消费金额"), 121.0);
    // Ordinary points on 54 + 40 plus the remainder 3: 9, rest 7; points goods 3 × 5.
    QCOMPARE(rec.integer(0, "所得积分"), 24);
    QCOMPARE(rec.text(0, "操作员"), schema::kSuperUser);
    QCOMPARE(rec.text(0, "消费备注"), QString("老顾客"));
    QCOMPARE(rec.text(0, "付款方式"), QString("储值卡"));
    QCOMPARE(rec.number(0, "储值卡"), 121.0);

    // The lines: undiscounted 合计金额, discounted 折后金额, the line id.
    const db::Rows lines = db.query("select * from [消费商品] order by [标记编号]");
    QCOMPARE(lines.count(), 3);
    // 30 × 2 = 60 before the discount and 60 × 0.9 = 54 after it; the line keeps both.
    QCOMPARE(lines.number(0, "合计金额"), 60.0);
    QCOMPARE(lines.number(0, "折后金额"), 54.0);
    QCOMPARE(lines.number(0, "折扣率"), 0.9);
    QCOMPARE(lines.integer(0, "标记编号"), cream.lineId);
    QCOMPARE(lines.text(0, "所属类别"), QString("护肤品"));
    QCOMPARE(lines.text(0, "优惠方式"), QString("不优惠"));
    // The line keeps the level at which it was priced, even though this same checkout moves the
    // member to 银卡.
    QCOMPARE(lines.text(0, "会员卡等级"), QString("金卡"));
    QCOMPARE(lines.text(0, "消费日期"), rec.text(0, "消费日期"));
    QCOMPARE(lines.number(1, "折后金额"), 40.0);
    QCOMPARE(lines.text(1, "所属类别"), QString("服务类"));
    QCOMPARE(lines.integer(1, "所得积分"), 0);
    // The line holds the points of one unit, 5, while the record counts all three units, 3 × 5 =
    // 15.
    QCOMPARE(lines.integer(2, "所得积分"), 5);

    // Stock of products only.
    QCOMPARE(stockOf(db, "1001"), 8.0);
    // A service has no stock to draw on, so selling one must leave 0 and not −1.
    QCOMPARE(stockOf(db, "2001"), 0.0);
    QCOMPARE(stockOf(db, "3001"), 2.0);

    // Commission shares.
    const db::Rows shares = db.query("select * from [员工提成] order by " + db.rowKey());
    // Two shares on the cream and one on the massage. Ordering by the row key gives them in the
    // order written, so index 2 is the massage.
    QCOMPARE(shares.count(), 3);
    QCOMPARE(shares.text(0, "员工姓名"), QString("甲"));
    QCOMPARE(shares.number(0, "提成比例"), 6.0);
    QCOMPARE(shares.number(0, "数量"), 2.0);
    QCOMPARE(shares.number(0, "消费金额"), 30.0);  // the undiscounted price
    QCOMPARE(shares.integer(0, "提成类别"), 1);
    QCOMPARE(shares.text(0, "日期"), db::dateText(QDate::currentDate()));
    QCOMPARE(shares.text(0, "消费编号"), number);
    QCOMPARE(shares.text(0, "会员姓名"), QString("张三"));
    QCOMPARE(shares.integer(2, "提成类别"), 2);
    QCOMPARE(shares.integer(2, "标记编号"), massage.lineId);

    // The member: balance, cumulative, points, remainder, level by points.
    QCOMPARE(memberValue(db, "0001", "卡内余额").toDouble(), 379.0);
    QCOMPARE(memberValue(db, "0001", "累计消费").toDouble(), 121.0);
    QCOMPARE(memberValue(db, "0001", "会员积分").toLongLong(), 24);
    QCOMPARE(memberValue(db, "0001", "积分余额").toDouble(), 7.0);
    // The level is chosen from the points after this bill has been added, not from those before
    // it.
    QCOMPARE(memberValue(db, "0001", "会员卡等级").toString(), QString("银卡"));
    // value_or turns a missing level into an empty text, so the comparison fails cleanly instead
    // of reading an empty optional.
    QCOMPARE(r.newLevel.value_or(""), QString("银卡"));
    QCOMPARE(r.points, 24);

    // What the window needs after the commit.
    QCOMPARE(r.receipt->lines.size(), 3);
    QCOMPARE(r.receipt->method, QString("储值卡"));
    QCOMPARE(r.receipt->amount, money("121"));
    QCOMPARE(r.notice->mobile, QString("13800000001"));
    QCOMPARE(r.notice->amount, money("121"));
    // The open bill's scratch rows stay until the next bill.
    QCOMPARE(count(db, "临时消费商品"), 3);

    // The next bill of the day takes the next number.
    Bill next = openBill(db, "0001");
    next.addFromPanel(db, "2001", "1");
    // The counter goes on within the same day, so the second bill ends in 002.
    QCOMPARE(checkout(db, next, customerOf(db, "0001"), input(Channel::WeChat, "40"), d).number, today() + "002");
}

// One point is given per 10 spent. The rows vary the threshold on cumulative spending, the
// remainder brought in, whether the rest is carried, and a typed amount that differs from the line
// total.
void TestCheckout::pointsOnCheckout_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("cumulative");
    QTest::addColumn<double>("remainder");
    QTest::addColumn<bool>("carry");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("points");
    QTest::addColumn<double>("remainderAfter");

    // 95 gives 9 points and a rest of 5. Without carry that rest is lost, and the stored remainder
    // stays at 2 instead of being overwritten.
    QTest::newRow("rest dropped without carry") << "0001" << 0.0 << 0.0 << 2.0 << false << 95.0 << "95" << 9LL << 2.0;
    QTest::newRow("rest carried") << "0001" << 0.0 << 0.0 << 0.0 << true << 95.0 << "95" << 9LL << 5.0;
    // The remainder of 5 plus a bill of 5 makes 10, so a bill too small to earn by itself gives
    // one point and uses up the remainder.
    QTest::newRow("carried rest earns") << "0001" << 0.0 << 0.0 << 5.0 << true << 5.0 << "5" << 1LL << 0.0;
    // 900 + 250 − 1000 = 150 lies above the threshold, which gives 15 points. The first 100 of the
    // bill earn nothing.
    QTest::newRow("only spending above the threshold") << "0001" << 1000.0 << 900.0 << 0.0 << true << 250.0 << "250"
                                                       << 15LL << 0.0;
    // 100 + 250 = 350 stays below 1000, so nothing is earned and the remainder of 4 is neither
    // used nor raised.
    QTest::newRow("below the threshold") << "0001" << 1000.0 << 100.0 << 4.0 << true << 250.0 << "250" << 0LL << 4.0;
    // The rest tells which figure was used: the line total of 95 leaves 5, while the typed 90
    // would leave 0.
    QTest::newRow("lowered amount, points on the lines") << "0001" << 0.0 << 0.0 << 0.0 << true << 95.0 << "90"
                                                         << 9LL << 5.0;
    // The line total of 95 would not reach the threshold of 100, but the typed 100 does. The
    // points are still taken from 95: 9, with a rest of 5.
    QTest::newRow("raised amount passes the threshold") << "0001" << 100.0 << 0.0 << 0.0 << true << 95.0 << "100"
                                                        << 9LL << 5.0;
    QTest::newRow("walk-in earns nothing") << "0000" << 0.0 << 0.0 << 0.0 << true << 95.0 << "95" << 0LL << 0.0;
}

// Only member 0001 is seeded with the row's cumulative and remainder. The walk-in card is already
// in the test database, so its row starts from zero.
void TestCheckout::pointsOnCheckout()
{
    QFETCH(QString, card);
    QFETCH(double, threshold);
    QFETCH(double, cumulative);
    QFETCH(double, remainder);
    QFETCH(bool, carry);
    QFETCH(double, price);
    QFETCH(QString, amount);
    QFETCH(qint64, points);
    QFETCH(double, remainderAfter);
    TestDatabase t;
    addMember(t.db(), {.card = "0001", .cumulative = cumulative, .remainder = remainder, .autoUpgrade = true});
    // The range starts at 1 point, so any row that earns at all must lift the member to 银卡.
    addLevel(t.db(), "银卡", 1, 1, 1, 100);
    // Switches automatic upgrading on for the walk-in card too, so that its unchanged level can't
    // be explained by the switch being off.
    t.db().exec("update [会员信息] set [自动升级]=1 where [会员卡号]='0000'");
    addGoods(t.db(), {.number = "1001", .name = "精华", .price = price});
    setPoints(t.db(), true, 10, threshold, 1, carry);
    Bill b = openBill(t.db(), card);
    b.addFromPanel(t.db(), "1001", "1");
    ScriptedDialogs d;
    const CheckoutResult r = checkout(t.db(), b, customerOf(t.db(), card), input(Channel::WeChat, amount), d);
    QVERIFY(r.outcome.ok);
    QCOMPARE(r.pointsEarned, points);
    QCOMPARE(memberValue(t.db(), card, "会员积分").toLongLong(), points);
    QCOMPARE(memberValue(t.db(), card, "积分余额").toDouble(), remainderAfter);
    // Cumulative spending grows by the typed amount, unlike the points: the lowered bill adds 90
    // although its line is 95. The walk-in card adds up its spending as well.
    QCOMPARE(memberValue(t.db(), card, "累计消费").toDouble(), cumulative + num::parseNumber(amount).value());
    // Level by points follows the points, never for the walk-in card.
    QCOMPARE(memberValue(t.db(), card, "会员卡等级").toString(),
             card == "0000" ? QString("无卡客户") : points > 0 ? QString("银卡") : QString("普通会员"));
}

// Two bills on one member: the first sells a fractional quantity of points goods, the second is
// made after points have been moved from spending to recharging.
void TestCheckout::pointsOffOrFractional()
{
    TestDatabase t;
    addMember(t.db(), {.card = "0001", .remainder = 3});
    addGoods(t.db(), {.number = "3001", .name = "积分小样", .price = 10});
    addGoods(t.db(), {.number = "1001", .name = "精华", .price = 100});
    t.db().exec("insert into [积分商品] ([商品编号],[商品名称],[所得积分]) values('3001','积分小样',3)");
    ScriptedDialogs d;

    // A fractional quantity of a points goods: 3 × 2.5 cut to 7.
    Bill b = openBill(t.db(), "0001");
    b.addFromPanel(t.db(), "3001", "2.5");
    CheckoutResult r = checkout(t.db(), b, customerOf(t.db(), "0001"), input(Channel::WeChat, "25"), d);
    // 7.5 is cut and not rounded, which would give 8.
    QCOMPARE(r.pointsEarned, 7);

    // Points at recharge: a bill earns nothing, not even points goods.
    setPoints(t.db(), true, 10, 0, 0, true);
    b = openBill(t.db(), "0001");
    b.addFromPanel(t.db(), "3001", "1");
    b.addFromPanel(t.db(), "1001", "1");
    // If points were given on spending, the 精华 would earn 10 and the points goods 3. Neither may
    // appear on the record, the lines or the member.
    r = checkout(t.db(), b, customerOf(t.db(), "0001"), input(Channel::WeChat, "110", ""), d);
    QVERIFY(r.outcome.ok);
    QCOMPARE(r.pointsEarned, 0);
    QCOMPARE(t.db().scalar("select sum([所得积分]) from [消费商品] where [消费编号]=:x", {{"x", r.number}}).toLongLong(), 0);
    // Still the 7 of the first bill, so the second neither added to the points nor cleared them.
    QCOMPARE(memberValue(t.db(), "0001", "会员积分").toLongLong(), 7);
    QCOMPARE(memberValue(t.db(), "0001", "积分余额").toDouble(), 3.0);  // 3 + 0 from the first bill's points goods
}

// The credit is paid once for each multiple of the step that cumulative spending passes with this
// bill. From 480 to 520 one multiple of 500 is passed and 50 is credited; from 0 to 1200 two are
// passed, which makes 100.
void TestCheckout::cashConversion_data()
{
    QTest::addColumn<double>("cumulative");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("credit");
    QTest::addColumn<double>("expected");
    QTest::newRow("passes 500") << 480.0 << 40.0 << 500.0 << 50.0 << 50.0;
    // 980 + 40 = 1020 passes the second multiple of 500. Only that one counts, because the first
    // was already behind the member before this bill.
    QTest::newRow("passes 1000") << 980.0 << 40.0 << 500.0 << 50.0 << 50.0;
    QTest::newRow("passes nothing") << 100.0 << 40.0 << 500.0 << 50.0 << 0.0;
    QTest::newRow("passes two steps") << 0.0 << 1200.0 << 500.0 << 50.0 << 100.0;
    // Without a step there is nothing to pass, so the credit is 0 and the step must not be used as
    // a divisor.
    QTest::newRow("step 0 credits nothing") << 480.0 << 40.0 << 0.0 << 50.0 << 0.0;
    // An older file's 129.26 − 29.26 is 99.999999999999986: read as 100.00, the
    // step of 100 is passed already and the bill of 5 credits nothing again.
    QTest::newRow("after 129.26 - 29.26, 满100送10") << 129.26 - 29.26 << 5.0 << 100.0 << 10.0 << 0.0;
    // In cents 9999 + 1 = 10000, which meets the step exactly, and meeting it counts as passing
    // it.
    QTest::newRow("99.99 + 0.01 reaches the step") << 99.99 << 0.01 << 100.0 << 10.0 << 10.0;
}

// Tests the credit twice: through a whole checkout and its effect on the balance, and by a direct
// call of cashConversion with the same figures.
void TestCheckout::cashConversion()
{
    QFETCH(double, cumulative);
    QFETCH(double, amount);
    QFETCH(double, step);
    QFETCH(double, credit);
    QFETCH(double, expected);
    TestDatabase t;
    t.db().exec("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[累计消费],[转换现金],[优惠编号]) "
                "values('02','消费返现','消费金额转现金',:s,:c,2)",
                {{"s", step}, {"c", credit}});
    // The member is tied to the discount method by its name, so the text must be the same as in
    // the row inserted above.
    addMember(t.db(), {.card = "0001", .method = "消费返现", .balance = 100, .cumulative = cumulative});
    addGoods(t.db(), {.number = "1001", .name = "精华", .price = amount});
    Bill b = openBill(t.db(), "0001");
    b.addFromPanel(t.db(), "1001", "1");
    ScriptedDialogs d;
    // Tendering exactly the bill amount in cash keeps the payment away from the card, so whatever
    // is added to the balance of 100 is the credit.
    d.cashAnswer = num::shortest(amount);
    const CheckoutResult r = checkout(t.db(), b, customerOf(t.db(), "0001"), input(Channel::Cash, num::shortest(amount)), d);
    QVERIFY(r.outcome.ok);
    QCOMPARE(memberValue(t.db(), "0001", "卡内余额").toDouble(), 100.0 + expected);
    QCOMPARE(consumption::cashConversion(t.db(), "消费返现", num::Money::fromStored(cumulative),
                                         num::Money::fromStored(amount)),
             num::Money::fromStored(expected));
    // What was written is a whole number of cents.
    QCOMPARE(memberValue(t.db(), "0001", "累计消费").toDouble(),
             (num::Money::fromStored(cumulative) + num::Money::fromStored(amount)).toStoredDouble());
}

// Each trigger makes SQLite abort one statement inside the checkout. The rows cover a failure at
// the commission shares, for a hung and for a paid bill, and one at the update of the member.
void TestCheckout::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("channel");
    QTest::newRow("commission insert, hung bill")
        << "create trigger boom before insert on [员工提成] begin select raise(abort,'injected'); end" << int(Channel::Hang);
    QTest::newRow("commission insert, card payment")
        << "create trigger boom before insert on [员工提成] begin select raise(abort,'injected'); end"
        << int(Channel::StoredValue);
    QTest::newRow("member update, card payment")
        << "create trigger boom before update on [会员信息] begin select raise(abort,'injected'); end"
        << int(Channel::StoredValue);
}

// A database error must come out of checkout as db::Error with the transaction rolled back, and
// the open bill must stay usable for another try.
void TestCheckout::failureLeavesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(int, channel);
    TestDatabase t;
    db::Database &db = t.db();
    // The balance, cumulative spending and points all start above zero, so a value that was
    // changed or reset would show.
    addMember(db, {.card = "0001", .balance = 500, .cumulative = 10, .points = 4});
    addGoods(db, {.number = "1001", .name = "面霜", .price = 30, .stock = 10, .commission = 10});
    addEmployee(db, "甲");
    Bill b = openBill(db, "0001");
    const LineAdded a = b.addFromPanel(db, "1001", "2");
    CommissionSession s(db, *a.commission);
    s.addShare("甲", "10");
    s.confirm();
    // Installed after the member, goods and shares are set up, so the checkout is what runs into
    // it.
    createFailingTrigger(db, trigger);

    ScriptedDialogs d;
    // Needed for the hung bill alone; the card payment never asks the hang dialog.
    d.hangAnswer = HangAnswer{"张三", "", "", ""};
    bool failed = false;
    // Caught by hand, because the text matters: an error from another cause would not contain
    // "injected" and must not count as the expected failure.
    try {
        checkout(db, b, customerOf(db, "0001"), input(Channel(channel), "60"), d);
    } catch (const db::Error &e) {
        failed = e.text().contains("injected");
    }
    QVERIFY(failed);
    QVERIFY(!db.inTransaction());
    for (const char *table : {"会员消费", "消费商品", "员工提成", "挂帐单"})
        QCOMPARE(count(db, table), 0);
    QCOMPARE(stockOf(db, "1001"), 10.0);
    QCOMPARE(memberValue(db, "0001", "卡内余额").toDouble(), 500.0);
    QCOMPARE(memberValue(db, "0001", "累计消费").toDouble(), 10.0);
    QCOMPARE(memberValue(db, "0001", "会员积分").toLongLong(), 4);
    // The scratch line and its scratch share survive the failure. The second try below is built
    // from them.
    QCOMPARE(count(db, "临时消费商品"), 1);
    QCOMPARE(count(db, "临时员工提成"), 1);

    // Another try on the same open bill goes through.
    dropFailingTrigger(db, "boom");
    const CheckoutResult r = checkout(db, b, customerOf(db, "0001"), input(Channel(channel), "60"), d);
    QVERIFY(r.written);
    // The number is 001 although one attempt went before, so a failed checkout uses up no number.
    QCOMPARE(r.number, today() + "001");
    QCOMPARE(count(db, "员工提成"), 1);
    // 10 + 60 = 70: the bill is counted once, with nothing left over from the failed try.
    QCOMPARE(memberValue(db, "0001", "累计消费").toDouble(), 70.0);
}

// Takes one bill from hanging through a refused payment to settling, then hangs a second one and
// deletes it. Hanging books stock, points, commission and cumulative spending at once; settling
// adds the payment alone, and deleting gives back what hanging booked.
void TestCheckout::hangSettleDelete()
{
    TestDatabase t;
    db::Database &db = t.db();
    // A balance of 50 is too small for the bill of 100. Hanging must not mind that, while settling
    // from the card must.
    addMember(db, {.card = "0001", .balance = 50, .phone = "13800000001"});
    addGoods(db, {.number = "1001", .name = "面霜", .price = 100, .stock = 10, .commission = 10});
    addEmployee(db, "甲");

    // Hang a bill of 100 under a typed name.
    Bill b = openBill(db, "0001");
    const LineAdded a = b.addFromPanel(db, "1001", "1");
    CommissionSession s(db, *a.commission);
    s.addShare("甲", "10");
    s.confirm();
    ScriptedDialogs d;
    // The typed details carry blanks on purpose and differ from the member's own, so the test can
    // tell which of the two is stored and that it is trimmed.
    d.hangAnswer = HangAnswer{" 李四 ", " 139 ", " 北街 ", " 月底付 "};
    CheckoutResult r = checkout(db, b, customerOf(db, "0001"), input(Channel::Hang, "100", " 先挂 "), d);
    QVERIFY(r.written);
    // lastHang holds what the dialog was offered before anything was typed: the coming number, the
    // amount, the trimmed remark, and the member's own name and phone.
    QCOMPARE(d.lastHang.number, today() + "001");
    QCOMPARE(d.lastHang.amount, money("100"));
    QCOMPARE(d.lastHang.remark, QString("先挂"));
    QCOMPARE(d.lastHang.name, QString("张三"));
    QCOMPARE(d.lastHang.telephone, QString("13800000001"));

    db::Rows hang = db.query("select * from [挂帐单]");
    QCOMPARE(hang.count(), 1);
    QCOMPARE(hang.text(0, "挂帐单号"), r.number);
    QCOMPARE(hang.number(0, "挂帐金额"), 100.0);
    QCOMPARE(hang.text(0, "会员卡号"), QString("0001"));
    QCOMPARE(hang.text(0, "会员姓名"), QString("李四"));
    QCOMPARE(hang.text(0, "联系电话"), QString("139"));
    QCOMPARE(hang.text(0, "联系地址"), QString("北街"));
    // The hang bill takes its remark from the dialog, not the 先挂 typed on the bill itself.
    QCOMPARE(hang.text(0, "备注信息"), QString("月底付"));
    db::Rows rec = db.query("select * from [会员消费]");
    QCOMPARE(rec.text(0, "结帐状态"), QString("挂单"));
    // A hung bill is filed under 现金 although nothing has been paid, so the six payment columns
    // checked below must all be 0.
    QCOMPARE(rec.text(0, "付款方式"), QString("现金"));
    // The name typed in the dialog replaces the member's name on the record and on the receipt,
    // while the card number stays the member's.
    QCOMPARE(rec.text(0, "会员姓名"), QString("李四"));
    for (const char *c : {"储值卡", "现金", "信用卡", "微信", "支付宝", "代金券"})
        QCOMPARE(rec.number(0, c), 0.0);
    QCOMPARE(r.receipt->customerName, QString("李四"));
    QCOMPARE(r.receipt->method, QString("现金"));
    QCOMPARE(stockOf(db, "1001"), 9.0);
    QCOMPARE(count(db, "员工提成"), 1);
    // The spending and the 10 points are booked when the bill is hung. The balance stays at 50,
    // because no payment has been made.
    QCOMPARE(memberValue(db, "0001", "累计消费").toDouble(), 100.0);
    QCOMPARE(memberValue(db, "0001", "会员积分").toLongLong(), 10);
    QCOMPARE(memberValue(db, "0001", "卡内余额").toDouble(), 50.0);
    const qint64 hangId = hang.integer(0, "编号");

    // Take it up: the card is checked now; 50 is not enough.
    BillOpening o = takeUpHang(db, schema::kSuperUser, customerOf(db, "0001"), hangId);
    QVERIFY(o.outcome.ok);
    QCOMPARE(o.bill->mode, BillMode::SettleHang);
    QVERIFY(!o.bill->hangAvailable);
    QCOMPARE(o.bill->billAmount, money("100"));
    // The bill opens with the remark of the hang bill, 月底付, not with the one given when it was
    // hung.
    QCOMPARE(o.bill->remark, QString("月底付"));
    QCOMPARE(o.bill->number, r.number);
    QCOMPARE(o.bill->date, QDate::currentDate());
    QCOMPARE(o.bill->lines(db).count(), 1);
    // Settling from the card needs 100 and finds 50, so it is refused and the hang bill can be
    // tried again.
    r = checkout(db, *o.bill, customerOf(db, "0001"), input(Channel::StoredValue, "100", "已付"), d);
    QCOMPARE(r.outcome.notice.text, msg::kBalanceShort);
    // Settle mode never hangs again.
    r = checkout(db, *o.bill, customerOf(db, "0001"), input(Channel::Hang, "100"), d);
    QVERIFY(!r.written);
    QCOMPARE(count(db, "挂帐单"), 1);

    db.exec("update [会员信息] set [卡内余额]=150 where [会员卡号]='0001'");
    // Taken up again after the deposit, with the customer read anew, so the payment sees 150.
    o = takeUpHang(db, schema::kSuperUser, customerOf(db, "0001"), hangId);
    r = checkout(db, *o.bill, customerOf(db, "0001"), input(Channel::StoredValue, "100", " 已付 "), d);
    QVERIFY(r.written);
    rec = db.query("select * from [会员消费]");
    // Settling changes the record written at hanging; a second record would count the sale twice.
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.text(0, "消费编号"), o.bill->number);
    QCOMPARE(rec.text(0, "结帐状态"), QString("已结帐"));
    QCOMPARE(rec.text(0, "付款方式"), QString("储值卡"));
    QCOMPARE(rec.number(0, "储值卡"), 100.0);
    QCOMPARE(rec.text(0, "消费备注"), QString("已付"));
    // 150 − 100: the balance is charged here for the first time.
    QCOMPARE(memberValue(db, "0001", "卡内余额").toDouble(), 50.0);
    QCOMPARE(count(db, "挂帐单"), 0);
    // Nothing else is booked again.
    QCOMPARE(memberValue(db, "0001", "累计消费").toDouble(), 100.0);
    QCOMPARE(memberValue(db, "0001", "会员积分").toLongLong(), 10);
    QCOMPARE(stockOf(db, "1001"), 9.0);
    QCOMPARE(count(db, "员工提成"), 1);
    QCOMPARE(count(db, "消费商品"), 1);

    // A second hang bill, deleted: record and lines go, and what hanging booked is given back.
    b = openBill(db, "0001");
    b.addFromPanel(db, "1001", "1");
    d.hangAnswer = HangAnswer{"张三", "", "", ""};
    r = checkout(db, b, customerOf(db, "0001"), input(Channel::Hang, "100"), d);
    QCOMPARE(r.number, today() + "002");
    // The first hang bill went when it was settled, so the one row left is the second bill.
    const qint64 second = db.scalar("select [编号] from [挂帐单]").toLongLong();
    // Answers the confirmation with no, and deleteHang must then leave the row in place.
    ScriptedAsker cancel({false});
    QVERIFY(!deleteHang(db, schema::kSuperUser, second, cancel).ok);
    QCOMPARE(cancel.asked, QStringList{msg::kDeleteHang});
    QCOMPARE(count(db, "挂帐单"), 1);
    ScriptedAsker ok;
    QVERIFY(deleteHang(db, schema::kSuperUser, second, ok).ok);
    QCOMPARE(count(db, "挂帐单"), 0);
    QCOMPARE(count(db, "会员消费"), 1);
    QCOMPARE(count(db, "消费商品"), 1);
    // The second bill had raised the points to 20, the cumulative spending to 200 and lowered the
    // stock to 8. Deleting it returns all three to where the first bill left them.
    QCOMPARE(memberValue(db, "0001", "会员积分").toLongLong(), 10);
    QCOMPARE(memberValue(db, "0001", "累计消费").toDouble(), 100.0);
    QCOMPARE(stockOf(db, "1001"), 9.0);
    QCOMPARE(count(db, "员工提成"), 1);
    // The list of another desk still shows it: taking it up or deleting it again says it is gone.
    QCOMPARE(takeUpHang(db, schema::kSuperUser, customerOf(db, "0001"), second).outcome.notice.text, msg::kHangGone);
    QCOMPARE(deleteHang(db, schema::kSuperUser, second, ok).notice.text, msg::kHangGone);
    // A repeated delete must not give the goods back a second time, which would make the stock 10.
    QCOMPARE(stockOf(db, "1001"), 9.0);
    QVERIFY(!db.exists("select 1 from [员工提成] where [消费编号]=:x", {{"x", r.number}}));

    // Permissions stop both commands first.
    db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','挂帐取单',0)");
    db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','挂帐删除',0)");
    // No hang bill is selected here, yet the answer is about the permission, so the permission is
    // checked ahead of the selection.
    QCOMPARE(takeUpHang(db, "收银员", customerOf(db, "0001"), std::nullopt).outcome.notice.text,
             QString("对不起，您无权进行挂帐取单操作！"));
    QCOMPARE(deleteHang(db, "收银员", std::nullopt, ok).notice.text, QString("对不起，您无权进行挂帐删除操作！"));
}

// Closing the hang dialog ends the checkout quietly: nothing is written, and the user gets no
// message.
void TestCheckout::hangAbandonedWritesNothing()
{
    OneLine f(0);
    ScriptedDialogs d;  // no answer: the hang dialog is cancelled
    const CheckoutResult r =
        checkout(f.t.db(), f.bill, customerOf(f.t.db(), "0001"), input(Channel::Hang, "100"), d);
    // Proves the dialog was really reached, so the empty tables below come from the cancelled
    // dialog and not from an earlier refusal.
    QCOMPARE(d.hangCalls, 1);
    QVERIFY(!r.outcome.ok && !r.outcome.hasMessage());
    for (const char *table : {"会员消费", "消费商品", "挂帐单"})
        QCOMPARE(count(f.t.db(), table), 0);
}

// The hang bill and its record are separate rows. If the record has vanished in between, settling
// must refuse before it takes money from the card.
void TestCheckout::settlingADeletedRecordIsRefused()
{
    OneLine f(500);
    db::Database &db = f.t.db();
    ScriptedDialogs d;
    d.hangAnswer = HangAnswer{"张三", "", "", ""};
    const CheckoutResult hung = checkout(db, f.bill, customerOf(db, "0001"), input(Channel::Hang, "100"), d);
    // Removes the record by hand and leaves the 挂帐单 row that points to it.
    db.exec("delete from [会员消费] where [消费编号]=:x", {{"x", hung.number}});
    const qint64 id = db.scalar("select [编号] from [挂帐单]").toLongLong();
    // Taking the bill up still works without the record; it is the checkout that notices the loss.
    const BillOpening o = takeUpHang(db, schema::kSuperUser, customerOf(db, "0001"), id);
    const CheckoutResult r = checkout(db, *o.bill, customerOf(db, "0001"), input(Channel::StoredValue, "100"), d);
    QVERIFY(!r.written);
    QCOMPARE(r.outcome.notice.text, msg::kHungRecordGone);
    QCOMPARE(memberValue(db, "0001", "卡内余额").toDouble(), 500.0);
    QCOMPARE(count(db, "挂帐单"), 1);
}

// Settling marks the record as paid, charges the card and deletes the hang bill. A failure in the
// last of these must undo the others, or the member would pay for a bill that still hangs.
void TestCheckout::settleFailureLeavesTheHangBill()
{
    OneLine f(500);
    db::Database &db = f.t.db();
    ScriptedDialogs d;
    d.hangAnswer = HangAnswer{"张三", "", "", ""};
    checkout(db, f.bill, customerOf(db, "0001"), input(Channel::Hang, "100"), d);
    const qint64 id = db.scalar("select [编号] from [挂帐单]").toLongLong();
    // Created after the bill has been hung, so it strikes when settling tries to remove the row.
    createFailingTrigger(db, "create trigger boom before delete on [挂帐单] begin select raise(abort,'injected'); end");
    const BillOpening o = takeUpHang(db, schema::kSuperUser, customerOf(db, "0001"), id);
    QVERIFY_THROWS_EXCEPTION(db::Error,
                             checkout(db, *o.bill, customerOf(db, "0001"), input(Channel::StoredValue, "100"), d));
    QCOMPARE(db.scalar("select [结帐状态] from [会员消费]").toString(), QString("挂单"));
    QCOMPARE(db.scalar("select [储值卡] from [会员消费]").toDouble(), 0.0);
    QCOMPARE(memberValue(db, "0001", "卡内余额").toDouble(), 500.0);
    QCOMPARE(count(db, "挂帐单"), 1);
}

// A bill opened for viewing goes through the same checkout call, but only its remark may change,
// even when it is still hanging.
void TestCheckout::viewModeSavesRemarkOnly()
{
    OneLine f(500);
    db::Database &db = f.t.db();
    ScriptedDialogs d;
    d.hangAnswer = HangAnswer{"张三", "", "", ""};
    const CheckoutResult hung = checkout(db, f.bill, customerOf(db, "0001"), input(Channel::Hang, "100"), d);
    const BillOpening o = openViewBill(db, customerOf(db, "0001"), hung.number);
    QVERIFY(o.outcome.ok);
    // The card channel and the amount of 1 are there to be ignored: no payment is booked, and the
    // balance stays at 500.
    const CheckoutResult r = checkout(db, *o.bill, customerOf(db, "0001"), input(Channel::StoredValue, "1", " 改了 "), d);
    // Saving the remark alone already counts as written.
    QVERIFY(r.written);
    const db::Rows rec = db.query("select * from [会员消费]");
    QCOMPARE(rec.text(0, "消费备注"), QString("改了"));
    QCOMPARE(rec.text(0, "结帐状态"), QString("挂单"));
    QCOMPARE(rec.number(0, "储值卡"), 0.0);
    QCOMPARE(memberValue(db, "0001", "卡内余额").toDouble(), 500.0);
    QCOMPARE(count(db, "挂帐单"), 1);
}

// Starts the tests with a QCoreApplication and no GUI, which is enough because the dialogs are
// scripted. The moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestCheckout)
#include "tst_checkout.moc"
