// Lookup, the consumption number, opening a bill, lines and their prices, and
// the commission shares of a line.

#include "ConsumptionFixture.h"

#include "consumption/Bill.h"
#include "consumption/Commission.h"
#include "consumption/ConsumptionNumber.h"
#include "consumption/Customer.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "goods/Catalogue.h"
#include "tests/TestSupport.h"

#include <QtTest>

using namespace consumption;
using namespace fixture;

namespace {

// Gives the same answer to every question and counts the questions, so a test can show that none
// was asked.
class FixedPassword : public PasswordCheck {
public:
    explicit FixedPassword(bool ok) : m_ok(ok) {}
    bool verify(const QString &, const QString &) override
    {
        ++calls;
        return m_ok;
    }
    int calls = 0;

private:
    bool m_ok;
};

// Adds a settled bill of card 0001. Only the number and the date vary, which is all the numbering
// tests look at.
void addRecord(db::Database &db, const QString &number, const QString &date = QStringLiteral("2024-03-05 10:00:00"))
{
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[消费日期],[结帐状态]) values(:x,'0001',:d,'已结帐')"),
            {{"x", number}, {"d", date}});
}

// Opens a bill with every password accepted. Both results are dereferenced unchecked, so the card
// must exist and be usable before this is called.
Bill newBill(db::Database &db, const QString &card)
{
    FixedPassword pw(true);
    const auto c = readCustomer(db, card);
    const BillOpening o = openNewBill(db, schema::kSuperUser, *c, pw);
    return *o.bill;
}

}  // namespace

// Each test builds its own TestDatabase, so none depends on what another left behind. A slot
// ending in _data supplies the rows, and the slot of the same name runs once for each.
class TestBill : public QObject {
    Q_OBJECT
private slots:
    void lookupPrefersCardOverTelephone();
    void walkInTakesFiguresOfItsRow();

    void sequenceKeepsTextOrder();
    void nextNumber_data();
    void nextNumber();
    void nextNumberUsesTheIndex();

    void openingRefusals_data();
    void openingRefusals();
    void openingEmptiesScratchAndSetsChannels();
    void rechargeFromTheBill_data();
    void rechargeFromTheBill();

    void rateRule_data();
    void rateRule();
    void halfCentsGoToEven_data();
    void halfCentsGoToEven();
    void exactLineAmounts_data();
    void exactLineAmounts();
    void quantitiesAddUpExactly();
    void entryByBarcodeElsePanel();
    void typedQuantityMustBeANumber();
    void customPriceBelowMinimumAsks();
    void lineInputsAreBounded_data();
    void lineInputsAreBounded();
    void changeLineKeepsShares();

    void removingALineRemovesItsShares();
    void shareTolerance_data();
    void shareTolerance();
    void sharesSplitAndReturn();
    void viewModeCopiesRecordLines();
};

void TestBill::lookupPrefersCardOverTelephone()
{
    TestDatabase t;
    // The same digits are the card of this member and the telephone of the next, so the lookup
    // below has to choose between them.
    addMember(t.db(), {.card = "13800000000", .name = "卡号会员"});
    addMember(t.db(), {.card = "0002", .name = "电话会员", .phone = "13800000000"});
    addMember(t.db(), {.card = "0003", .name = "另一个", .phone = "13911111111"});

    // The spaces around the text must be dropped before it is compared; otherwise neither member
    // would be found.
    Lookup l = lookup(t.db(), "  13800000000 ");
    QVERIFY(l.outcome.ok);
    QCOMPARE(l.customer->name, QString("卡号会员"));
    l = lookup(t.db(), "13911111111");
    QCOMPARE(l.customer->card, QString("0003"));
    l = lookup(t.db(), "9999");
    QVERIFY(!l.outcome.ok);
    QCOMPARE(l.outcome.notice.text, msg::kNotFound);
    // Blank input is refused like an unknown card but without a message, so pressing Enter in an
    // empty field shows no notice.
    l = lookup(t.db(), "   ");
    QVERIFY(!l.outcome.ok);
    QVERIFY(!l.outcome.hasMessage());
}

void TestBill::walkInTakesFiguresOfItsRow()
{
    TestDatabase t;
    // The row gets another name on purpose: walkIn() must take the figures from it but keep its
    // own fixed name and level.
    t.db().exec("update [会员信息] set [卡内余额]=12.5,[累计消费]=300,[会员姓名]='散客' where [会员卡号]='0000'");
    const Customer c = walkIn(t.db());
    QCOMPARE(c.card, QString("0000"));
    QCOMPARE(c.name, QString("无卡客户"));
    QCOMPARE(c.level, QString("无卡客户"));
    QCOMPARE(c.balance, money("12.5"));
    QCOMPARE(c.cumulative, money("300"));
    QVERIFY(c.usable());
}

void TestBill::sequenceKeepsTextOrder()
{
    QString previous = encodeSequence(1);
    QCOMPARE(previous, QString("001"));
    // Running to 120000 crosses every change of length on the way, from 999 to 1000, 9999 to 10000
    // and 99999 to 100000. Those are the places where plain digits would sort wrongly as text.
    for (qint64 n = 2; n <= 120000; ++n) {
        const QString s = encodeSequence(n);
        // A plain test instead of QVERIFY, so that the message is built for the failing number
        // only and not 120000 times.
        if (!(previous < s) || decodeSequence(s) != n)
            QFAIL(qPrintable(QString("sequence %1 gives %2 after %3").arg(n).arg(s, previous)));
        previous = s;
    }
    // The longest numbers of each length become a prefix for the next length. 1000 is written as
    // 999 and 1000, 10000 as 999, 9999 and 10000. Since 9999 itself reads 9999999, the text for
    // 10000 still sorts after it.
    QCOMPARE(encodeSequence(999), QString("999"));
    QCOMPARE(encodeSequence(1000), QString("9991000"));
    QCOMPARE(encodeSequence(10000), QString("999999910000"));
}

void TestBill::nextNumber_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    // Numbers of the day before and the day after are present and must not count.
    QTest::newRow("first of the day") << QStringList{"20240304001", "20240306001"} << "20240305001";
    // The next number follows the highest one; the gap at 004 is not filled, so the number of a
    // deleted bill does not come back.
    QTest::newRow("after 007 with 004 deleted")
        << QStringList{"20240305001", "20240305002", "20240305003", "20240305005", "20240305006", "20240305007"}
        << "20240305008";
    QTest::newRow("past 999") << QStringList{"20240305998", "20240305999"} << "202403059991000";
    QTest::newRow("after 1000") << QStringList{"20240305999", "202403059991000"} << "202403059991001";
    // As text 202403051000 sorts below 20240305999, because 1 comes before 9. It still counts as
    // sequence 1000, so the next one is 1001 in the longer form.
    QTest::newRow("old twelve-character number is not taken again")
        << QStringList{"202403051000"} << "202403059991001";
}

void TestBill::nextNumber()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    TestDatabase t;
    // The bill's date is cut out of its number: 20240305001 gives 2024-03-05.
    for (const QString &n : existing)
        addRecord(t.db(), n, n.left(4) + "-" + n.mid(4, 2) + "-" + n.mid(6, 2) + " 09:00:00");
    const QString next = nextConsumptionNumber(t.db(), QDate(2024, 3, 5));
    QCOMPARE(next, expected);
    // It is free and sorts after every number of the day.
    for (const QString &n : existing)
        QVERIFY(n != next && (n.left(8) != next.left(8) || n < next));
}

void TestBill::nextNumberUsesTheIndex()
{
    SKIP_ON_SERVER("the file engine's query plan");
    TestDatabase t;
    // The colon is the character right after 9 in ASCII. The range from 20240305 to 20240305:
    // therefore takes in every number that starts with that day and continues in digits, whatever
    // its length.
    const db::Rows plan = t.db().query(
        "explain query plan select [消费编号] from [会员消费] where [消费编号]>:lo and [消费编号]<:hi "
        "order by [消费编号] desc limit 1",
        {{"lo", "20240305"}, {"hi", "20240305:"}});
    QString detail;
    for (int i = 0; i < plan.count(); ++i)
        detail += plan.text(i, "detail") + ";";
    // A temporary B-tree in the plan would mean that the rows are sorted after reading. Without
    // one the index supplies the descending order and the first row is enough.
    QVERIFY2(detail.contains("INDEX") && !detail.contains("TEMP B-TREE"), qPrintable(detail));
}

void TestBill::openingRefusals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("passwordOk");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("message");
    // Each row breaks one condition and meets the others, so the message shows which check
    // refused.
    QTest::newRow("no customer") << "" << true << schema::kSuperUser << msg::kNoCustomer;
    QTest::newRow("card not usable") << "0009" << true << schema::kSuperUser << msg::kCardUnusable;
    QTest::newRow("wrong password") << "0008" << false << schema::kSuperUser << msg::kWrongPassword;
    QTest::newRow("permission") << "0001" << true << "收银员" << "对不起，您无权进行增加消费操作！";
}

void TestBill::openingRefusals()
{
    QFETCH(QString, card);
    QFETCH(bool, passwordOk);
    QFETCH(QString, op);
    QFETCH(QString, message);
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addMember(t.db(), {.card = "0008", .password = "secret"});
    addMember(t.db(), {.card = "0009", .state = "不可用"});
    // The 0 withdraws this one function from the cashier. The super user has no such row and
    // passes.
    t.db().exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','增加消费',0)");
    // A line left over from an earlier bill. A refused opening must leave it alone, as the count
    // at the end checks.
    t.db().exec("insert into [临时消费商品] ([商品编号]) values('old')");
    // For the empty card the customer stays as default-constructed, which is how openNewBill() is
    // told that nobody has been chosen.
    Customer c;
    if (!card.isEmpty())
        c = *readCustomer(t.db(), card);
    FixedPassword pw(passwordOk);
    const BillOpening o = openNewBill(t.db(), op, c, pw);
    QVERIFY(!o.outcome.ok);
    QVERIFY(!o.bill);
    QCOMPARE(o.outcome.notice.text, message);
    QCOMPARE(count(t.db(), "临时消费商品"), 1);  // nothing emptied
}

void TestBill::openingEmptiesScratchAndSetsChannels()
{
    TestDatabase t;
    addLevel(t.db(), "金卡", 0.8, 0.85);
    addMember(t.db(), {.card = "0001", .level = "金卡", .balance = 50});
    addMember(t.db(), {.card = "0002", .balance = 0});
    t.db().exec("insert into [临时消费商品] ([商品编号]) values('old')");
    t.db().exec("insert into [临时员工提成] ([员工姓名],[标记编号]) values('甲',1)");

    // This check would refuse if asked. The opening succeeds all the same because the member has
    // no password.
    FixedPassword pw(false);
    BillOpening o = openNewBill(t.db(), schema::kSuperUser, *readCustomer(t.db(), "0001"), pw);
    QVERIFY(o.outcome.ok);
    QCOMPARE(pw.calls, 0);  // no password, no question
    QCOMPARE(count(t.db(), "临时消费商品"), 0);
    QCOMPARE(count(t.db(), "临时员工提成"), 0);
    // The two rates of the level are kept apart: the first goes to services, the second to
    // products, and the caption shows the product rate.
    QCOMPARE(o.bill->rates.service, rate("0.8"));
    QCOMPARE(o.bill->rates.product, rate("0.85"));
    QCOMPARE(levelCaption(o.bill->level, o.bill->rates.product), QString("金卡(0.85折)"));
    QVERIFY(o.bill->storedValueAvailable);
    // The channel offered follows the balance: 50 on the card gives stored value, while the second
    // member with 0 gets cash.
    QCOMPARE(o.bill->channel, Channel::StoredValue);
    QCOMPARE(o.bill->pointsBase, QString("10.00"));
    QCOMPARE(o.bill->date, QDate::currentDate());

    o = openNewBill(t.db(), schema::kSuperUser, *readCustomer(t.db(), "0002"), pw);
    QVERIFY(!o.bill->storedValueAvailable);
    QCOMPARE(o.bill->channel, Channel::Cash);
    // A member without a level of his own pays full price, so the rate is 1 and not 0.
    QCOMPARE(o.bill->rates.service, num::Rate::one());
}

void TestBill::rechargeFromTheBill_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("member") << schema::kSuperUser << "0001" << true << "";
    QTest::newRow("permission") << "收银员" << "0001" << false << "对不起，您无权进行会员续费操作！";
    QTest::newRow("walk-in") << schema::kSuperUser << "0000" << false << msg::kWalkInRecharge;
    QTest::newRow("unusable") << schema::kSuperUser << "0009" << false << msg::kRechargeUnusable;
    // Here and in the next row the refusal carries no text; the caller must look at ok and not at
    // whether there is a message.
    QTest::newRow("method missing, silently") << schema::kSuperUser << "0007" << false << "";
    QTest::newRow("member missing, silently") << schema::kSuperUser << "0404" << false << "";
}

void TestBill::rechargeFromTheBill()
{
    QFETCH(QString, op);
    QFETCH(QString, card);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addMember(t.db(), {.card = "0007", .method = "已删除的方式"});
    addMember(t.db(), {.card = "0009", .state = "不可用"});
    // Takes the recharge right from the cashier. The other rows use the super user, so their
    // refusals come from the card and not from permissions.
    t.db().exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','会员续费',0)");
    const Outcome o = canRecharge(t.db(), op, card);
    QCOMPARE(o.ok, ok);
    QCOMPARE(o.notice.text, message);
}

void TestBill::rateRule_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<double>("minDiscount");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("amount");  // of one unit at 100
    // The rate used is the higher of the level's rate and the goods' own floor. The level gives
    // services 0.8, so a floor of 0.9 wins here and one of 0.7 in the next row does not.
    QTest::newRow("service raised to its floor") << "服务类" << 0.9 << "0.9" << "90";
    QTest::newRow("service at the level rate") << "服务类" << 0.7 << "0.8" << "80";
    QTest::newRow("product at the product rate") << "护肤品" << 0.0 << "0.85" << "85";
    QTest::newRow("product floor 1 is never discounted") << "护肤品" << 1.0 << "1" << "100";
    // The trailing space makes it a different category, so the goods are priced as a product at
    // 0.85 and not as a service at 0.8.
    QTest::newRow("category is matched exactly") << "服务类 " << 0.0 << "0.85" << "85";
}

void TestBill::rateRule()
{
    QFETCH(QString, category);
    QFETCH(double, minDiscount);
    QFETCH(QString, expected);
    QFETCH(QString, amount);
    TestDatabase t;
    addLevel(t.db(), "金卡", 0.8, 0.85);
    addMember(t.db(), {.card = "0001", .level = "金卡"});
    addGoods(t.db(), {.number = "1001", .name = "项目", .price = 100, .category = category, .minDiscount = minDiscount});
    Bill b = newBill(t.db(), "0001");
    const LineAdded a = b.addFromPanel(t.db(), "1001", "");
    QVERIFY(a.outcome.ok);
    const db::Rows l = b.lines(t.db());
    QCOMPARE(l.rate(0, "打折率"), *num::Rate::parse(expected));
    QCOMPARE(l.quantity(0, "数量"), num::Quantity::whole(1));  // an empty quantity is 1
    QCOMPARE(l.money(0, "合计金额"), *num::Money::parse(amount));
    QCOMPARE(b.amountTotal, l.money(0, "合计金额"));
    // The rate proposed when goods are selected must agree with the one booked when they are added
    // from the panel.
    QCOMPARE(b.select(t.db(), "1001", "项目", num::Money::yuan(100)).rate, *num::Rate::parse(expected));
}

void TestBill::halfCentsGoToEven_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("expected");
    // Prices are whole cents; the half comes from the rate 0.5.
    QTest::newRow("0.25 × 0.5 = 0.125 down to 0.12") << 0.25 << 0.12;
    // 37.5 cents lies halfway between 37 and 38, and 38 is the even one. In the row above 12.5
    // goes to 12 for the same reason, so ties do not all go the same way.
    QTest::newRow("0.75 × 0.5 = 0.375 up to 0.38") << 0.75 << 0.38;
}

void TestBill::halfCentsGoToEven()
{
    QFETCH(double, price);
    QFETCH(double, expected);
    TestDatabase t;
    addLevel(t.db(), "半价卡", 0.5, 0.5);
    addMember(t.db(), {.card = "0001", .level = "半价卡"});
    // No category is given, so the product rate applies. The level has 0.5 for both kinds in any
    // case.
    addGoods(t.db(), {.number = "1001", .name = "小样", .price = price});
    Bill b = newBill(t.db(), "0001");
    b.addFromPanel(t.db(), "1001", "1");
    const db::Rows l = b.lines(t.db());
    QCOMPARE(l.number(0, "折后单价"), expected);
    QCOMPARE(l.number(0, "合计金额"), expected);
}

void TestBill::exactLineAmounts_data()
{
    // A line amount is the exact product, rounded once, ties to even.
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("rate");  // the product rate of the level
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("unitAfter");
    QTest::addColumn<QString>("amount");
    QTest::newRow("0.29 × 100 is 29, not 28.999…") << "0.29" << "1" << "100" << "0.29" << "29.00";
    // The unit is 16.915, shown as 16.92, but the line is reckoned from the unrounded 50.745,
    // which goes to the even 50.74. Multiplying the rounded unit price would give 50.76.
    QTest::newRow("19.9 × 0.85 × 3, one rounding") << "19.90" << "0.85" << "3" << "16.92" << "50.74";
    QTest::newRow("1.15 × 0.5: a true half goes to even") << "1.15" << "0.5" << "1" << "0.58" << "0.58";
    // One unit is 0.025 and rounds to 0.02. The line takes the exact 0.075, or 7.5 cents, to the
    // even 8; three rounded units would give only 0.06.
    QTest::newRow("0.05 × 0.5 × 3 = 0.075 goes to 0.08") << "0.05" << "0.5" << "3" << "0.02" << "0.08";
    // 12.34 × 0.125 is 1.5425, which is no tie and rounds down to 1.54.
    QTest::newRow("a thousandth of a unit") << "12.34" << "1" << "0.125" << "12.34" << "1.54";
}

void TestBill::exactLineAmounts()
{
    QFETCH(QString, price);
    QFETCH(QString, rate);
    QFETCH(QString, quantity);
    QFETCH(QString, unitAfter);
    QFETCH(QString, amount);
    TestDatabase t;
    // Only the product rate varies; the service rate stays at 1 and is not used by these goods.
    addLevel(t.db(), "金卡", 1, rate.toDouble());
    addMember(t.db(), {.card = "0001", .level = "金卡"});
    addGoods(t.db(), {.number = "1001", .name = "小样", .price = price.toDouble()});
    Bill b = newBill(t.db(), "0001");
    QVERIFY(b.addFromPanel(t.db(), "1001", quantity).outcome.ok);
    const db::Rows l = b.lines(t.db());
    QCOMPARE(l.money(0, "折后单价"), *num::Money::parse(unitAfter));
    QCOMPARE(l.money(0, "合计金额"), *num::Money::parse(amount));
    QCOMPARE(b.amountTotal, *num::Money::parse(amount));
}

void TestBill::quantitiesAddUpExactly()
{
    // 0.1 + 0.2 - 0.3 leaves a double at 5.55e-17; the bill's total is 0.
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addGoods(t.db(), {.number = "1001", .name = "精油", .price = 10});
    Bill b = newBill(t.db(), "0001");
    QVERIFY(b.addFromPanel(t.db(), "1001", "0.1").outcome.ok);
    QVERIFY(b.addFromPanel(t.db(), "1001", "0.2").outcome.ok);
    // Cancels the two lines above. It is kept as a third line of its own and does not reduce them.
    QVERIFY(b.addFromPanel(t.db(), "1001", "-0.3").outcome.ok);
    QVERIFY(b.quantityTotal.isZero());
    QVERIFY(b.amountTotal.isZero());
    const db::Rows l = b.lines(t.db());
    ScriptedAsker yes;
    // Row 2 is the line of -0.3. Taking it away adds to the totals: quantity 0 becomes 0.3 and the
    // amount 0 becomes 3.
    QVERIFY(b.removeLine(t.db(), l.integer(2, "编号"), &yes).ok);
    QCOMPARE(b.quantityTotal, quantity("0.3"));
    QCOMPARE(b.amountTotal, money("3"));
}

void TestBill::entryByBarcodeElsePanel()
{
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addGoods(t.db(), {.number = "1001", .name = "面膜", .price = 30, .barcode = "690123"});
    Bill b = newBill(t.db(), "0001");
    // A barcode match adds one unit at once. The spaces around it must not prevent the match.
    EntryResult r = b.addByEntry(t.db(), " 690123 ");
    QVERIFY(r.added.outcome.ok);
    QVERIFY(!r.openPanel);
    // Text that is no barcode adds nothing. It comes back trimmed as the filter for the goods
    // panel, and the line count below stays at 1.
    r = b.addByEntry(t.db(), " 面 ");
    QVERIFY(r.openPanel);
    QCOMPARE(r.panelFilter, QString("面"));
    QCOMPARE(b.lines(t.db()).count(), 1);
    QCOMPARE(b.quantityTotal, num::Quantity::whole(1));
}

void TestBill::typedQuantityMustBeANumber()
{
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addGoods(t.db(), {.number = "1001", .name = "面膜", .price = 30});
    Bill b = newBill(t.db(), "0001");
    // Both can stand in the field while a number is being typed, yet neither is one. The refusal
    // also names the field to return to.
    for (const QString &q : {QString("-"), QString(".")}) {
        const LineAdded a = b.addFromPanel(t.db(), "1001", q);
        QVERIFY(!a.outcome.ok);
        QCOMPARE(a.outcome.focus, field::quantity);
    }
    // The two ways of adding differ: addChosen() refuses 0 with an error, while addFromPanel()
    // takes a negative quantity and reads an empty one as 1.
    const LineAdded zero = b.addChosen(t.db(), b.select(t.db(), "1001", "面膜", money("30")), "0");
    QCOMPARE(zero.outcome.notice.text, msg::kChosenQuantityEmpty);
    QCOMPARE(zero.outcome.notice.icon, Icon::Error);
    // A negative quantity from the panel gives a negative line.
    QVERIFY(b.addFromPanel(t.db(), "1001", "-2").outcome.ok);
    QCOMPARE(b.lines(t.db()).count(), 1);
    QCOMPARE(b.amountTotal, money("-60"));
}

void TestBill::customPriceBelowMinimumAsks()
{
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addGoods(t.db(), {.number = "1001", .name = "精华", .price = 200, .minDiscount = 0.8});
    Bill b = newBill(t.db(), "0001");
    // The member has no discount, so the selection proposes rate 1 even though the goods would
    // allow 0.8.
    const Selection s = b.select(t.db(), "1001", "精华", money("200"));
    QCOMPARE(s.rate, num::Rate::one());

    // Answers no to the question. The rate 0.7 lies below the floor of 0.8, so the question is
    // asked and nothing may be added.
    ScriptedAsker no({false});
    LineAdded a = b.addCustom(t.db(), s, "0.7", "2", "140", no);
    QVERIFY(!a.outcome.ok);
    QCOMPARE(no.asked, QStringList{msg::belowMinimumRate(rate("0.8"))});
    QCOMPARE(b.lines(t.db()).count(), 0);

    ScriptedAsker yes;
    // 139.995 is rounded to 140.00 before it is multiplied, so two units make 280.00 and not
    // 279.99.
    a = b.addCustom(t.db(), s, "0.7", "2", "139.995", yes);
    QVERIFY(a.outcome.ok);
    const db::Rows l = b.lines(t.db());
    QCOMPARE(l.number(0, "单价"), 200.0);
    QCOMPARE(l.number(0, "折后单价"), 140.0);  // the field holds two decimals
    QCOMPARE(l.number(0, "合计金额"), 280.0);
    QCOMPARE(b.amountTotal, money("280"));
    // The floor itself passes without a question (tolerance 0.0001).
    ScriptedAsker none;
    // 0.79995 is 0.00005 below the floor, which is within the tolerance.
    QVERIFY(b.addCustom(t.db(), s, "0.79995", "1", "160", none).outcome.ok);
    QVERIFY(none.asked.isEmpty());
    // A rate above 1 is taken as 1.
    QVERIFY(b.addCustom(t.db(), s, "1.5", "1", "200", none).outcome.ok);
    // Row 2 is the line just added, after those at 140 and at 160.
    QCOMPARE(b.lines(t.db()).number(2, "打折率"), 1.0);
}

void TestBill::lineInputsAreBounded_data()
{
    // The command picks which method of the bill gets the input. Cells that a command does not use
    // stay empty, such as the quantity of a change.
    QTest::addColumn<QString>("command");  // panel, chosen, custom or change (of a line of 1 × 30)
    QTest::addColumn<double>("price");     // the goods' list price
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("unitPrice");  // 现单价 / 折后价
    QTest::addColumn<QString>("message");
    QTest::newRow("panel quantity 1e308") << "panel" << 30.0 << "1e308" << "" << "" << num::outOfRange("消费数量");
    QTest::newRow("panel quantity past nine digits") << "panel" << 30.0 << "-1000000000" << "" << ""
                                                     << num::outOfRange("消费数量");
    // The price and the quantity are each within range; only their product goes past it, so the
    // check must be made on the line amount as well.
    QTest::newRow("panel line past the money range") << "panel" << 999999999.0 << "2" << "" << ""
                                                     << num::outOfRange("合计金额");
    QTest::newRow("chosen quantity 1e10") << "chosen" << 30.0 << "1e10" << "" << "" << num::outOfRange("消费数目");
    QTest::newRow("custom price below zero") << "custom" << 30.0 << "1" << "1" << "-5" << num::belowZero("现单价");
    QTest::newRow("custom price 1e308") << "custom" << 30.0 << "1" << "1" << "1e308" << num::outOfRange("现单价");
    QTest::newRow("custom rate below zero") << "custom" << 30.0 << "1" << "-0.5" << "15" << num::belowZero("折扣率");
    QTest::newRow("custom quantity 1e308") << "custom" << 30.0 << "1e308" << "1" << "30" << num::outOfRange("消费数量");
    QTest::newRow("change price below zero") << "change" << 30.0 << "" << "1" << "-1" << num::belowZero("折后价");
    QTest::newRow("change price 1e308") << "change" << 30.0 << "" << "1" << "1e308" << num::outOfRange("折后价");
    QTest::newRow("change rate below zero") << "change" << 30.0 << "" << "-1" << "30" << num::belowZero("折扣率");
}

void TestBill::lineInputsAreBounded()
{
    QFETCH(QString, command);
    QFETCH(double, price);
    QFETCH(QString, quantity);
    QFETCH(QString, rate);
    QFETCH(QString, unitPrice);
    QFETCH(QString, message);
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addGoods(t.db(), {.number = "1001", .name = "面膜", .price = price});
    Bill b = newBill(t.db(), "0001");
    // Only a change needs a line to exist beforehand. The other commands start from an empty bill.
    if (command == "change")
        QVERIFY(b.addFromPanel(t.db(), "1001", "1").outcome.ok);
    // Lines and total are noted before the command, because a refused input must leave both
    // exactly as they were.
    const num::Money totalBefore = b.amountTotal;
    const qint64 linesBefore = b.lines(t.db()).count();
    ScriptedAsker yes;
    Outcome o;
    if (command == "panel")
        o = b.addFromPanel(t.db(), "1001", quantity).outcome;
    else if (command == "chosen")
        o = b.addChosen(t.db(), b.select(t.db(), "1001", "面膜", num::Money::fromStored(price)), quantity).outcome;
    else if (command == "custom")
        o = b.addCustom(t.db(), b.select(t.db(), "1001", "面膜", num::Money::fromStored(price)), rate, quantity,
                        unitPrice, yes).outcome;
    else
        o = b.changeLine(t.db(), b.lines(t.db()).integer(0, "编号"), rate, unitPrice, yes);
    QVERIFY(!o.ok);
    // The notice names the field as it is called where the input was typed, so the same fault
    // reads differently for each command.
    QCOMPARE(o.notice.text, message);
    QCOMPARE(b.lines(t.db()).count(), linesBefore);
    QCOMPARE(b.amountTotal, totalBefore);
    // The total alone could hide a line that had been rewritten, so the stored amount of 1 × 30 is
    // checked as well.
    if (command == "change")
        QCOMPARE(b.lines(t.db()).number(0, "合计金额"), 30.0);
}

void TestBill::changeLineKeepsShares()
{
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addGoods(t.db(), {.number = "1001", .name = "精华", .price = 100, .minDiscount = 0.5});
    Bill b = newBill(t.db(), "0001");
    const LineAdded a = b.addFromPanel(t.db(), "1001", "3");
    // A share belongs to its line through 标记编号, which holds the line's id. Changing the line must
    // therefore keep that id.
    t.db().exec("insert into [临时员工提成] ([员工姓名],[标记编号]) values('甲',:b)", {{"b", a.lineId}});
    ScriptedAsker asker;
    // 0.8 is above the goods' floor of 0.5, so no question is asked. The new price applies to the
    // quantity already booked: 3 × 80 is 240.
    QVERIFY(b.changeLine(t.db(), a.lineId, "0.8", "80", asker).ok);
    const db::Rows l = b.lines(t.db());
    QCOMPARE(l.number(0, "打折率"), 0.8);
    QCOMPARE(l.number(0, "折后单价"), 80.0);
    QCOMPARE(l.number(0, "合计金额"), 240.0);
    QCOMPARE(b.amountTotal, money("240"));
    QCOMPARE(count(t.db(), "临时员工提成"), 1);
    QVERIFY(asker.asked.isEmpty());
    // A price that is not a number is refused before anything is written, so the line keeps its
    // 240.
    QVERIFY(!b.changeLine(t.db(), a.lineId, "0.8", "abc", asker).ok);
    QCOMPARE(b.lines(t.db()).number(0, "合计金额"), 240.0);
}

void TestBill::removingALineRemovesItsShares()
{
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    addEmployee(t.db(), "甲");
    addEmployee(t.db(), "乙");
    addGoods(t.db(), {.number = "1001", .name = "面膜", .price = 30, .commissionKind = 1, .commission = 10});
    addGoods(t.db(), {.number = "2001", .name = "按摩", .price = 50, .category = "服务类", .commissionKind = 2,
                      .commission = 5});
    Bill b = newBill(t.db(), "0001");
    const LineAdded first = b.addFromPanel(t.db(), "1001", "2");
    const LineAdded second = b.addFromPanel(t.db(), "2001", "1");
    // Both goods carry a commission, so adding them returns a request for the commission dialog.
    // It is dereferenced in the loop below.
    QVERIFY(first.commission && second.commission);
    for (const LineAdded &a : {first, second}) {
        CommissionSession s(t.db(), *a.commission);
        // shareField() offers what is still to be given out, so one employee takes all of it.
        QVERIFY(s.addShare("甲", s.shareField()).ok);
        QVERIFY(s.confirm().outcome.ok);
    }
    QCOMPARE(count(t.db(), "临时员工提成"), 2);

    // Declining the question must leave the line and the shares of both lines in place.
    ScriptedAsker cancel({false});
    QVERIFY(!b.removeLine(t.db(), first.lineId, &cancel).ok);
    QCOMPARE(cancel.captions, QStringList{msg::kRemoveCaption});
    QCOMPARE(count(t.db(), "临时员工提成"), 2);

    ScriptedAsker ok;
    QVERIFY(b.removeLine(t.db(), first.lineId, &ok).ok);
    const db::Rows shares = t.db().query("select * from [临时员工提成]");
    QCOMPARE(shares.count(), 1);
    // The share that stays must be the one of the second line; a count of 1 would not show which
    // was deleted.
    QCOMPARE(shares.integer(0, "标记编号"), second.lineId);
    QCOMPARE(b.lines(t.db()).count(), 1);
    QCOMPARE(b.quantityTotal, num::Quantity::whole(1));
    QCOMPARE(b.amountTotal, money("50"));
}

void TestBill::shareTolerance_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("ratio");  // the goods' 提成比例/金额
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("message");  // empty: accepted
    const QString overRemaining = msg::kShareOverRemaining;
    // The share is 0.00005 over the 10 available and is accepted. The remainder then becomes
    // slightly negative, -50 millionths, which the test expects as it is.
    QTest::newRow("within 0.0001") << 1 << "10" << "10.00005" << "";
    QTest::newRow("past the remainder") << 1 << "10" << "10.001" << overRemaining;
    // An empty share is a valid one: the employee is entered with 0 and the remainder does not
    // change.
    QTest::newRow("empty is 0") << 1 << "10" << "" << "";
    QTest::newRow("not a number") << 1 << "10" << "." << num::notANumber("本员工提成比例");
    QTest::newRow("ratio below zero") << 1 << "10" << "-10" << num::belowZero("本员工提成比例");
    // Kind 2 shares out an amount, kind 1 a percentage. The checks are alike, but the message
    // names the field accordingly.
    QTest::newRow("amount below zero") << 2 << "10" << "-1" << num::belowZero("本员工提成金额");
    QTest::newRow("amount 1e308") << 2 << "10" << "1e308" << num::outOfRange("本员工提成金额");
    // A goods stored with 150 % before ratios were checked still gives at most 100 %.
    QTest::newRow("ratio past 100 %") << 1 << "150" << "150" << goods::msg::kCommissionRatioRange;
    // Of the stored 150 one employee may take 100, which leaves 50 as the remainder.
    QTest::newRow("100 % of such goods") << 1 << "150" << "100" << "";
}

void TestBill::shareTolerance()
{
    QFETCH(int, kind);
    QFETCH(QString, ratio);
    QFETCH(QString, share);
    QFETCH(QString, message);
    const bool accepted = message.isEmpty();
    TestDatabase t;
    addEmployee(t.db(), "甲");
    const num::Rate goodsRatio = *num::Rate::parse(ratio);
    CommissionRequest r{.lineId = 7, .kind = kind, .ratio = goodsRatio, .unitPrice = money("100"), .quantityText = "2"};
    CommissionSession s(t.db(), r);
    const Outcome o = s.addShare("甲", share);
    QCOMPARE(o.ok, accepted);
    QCOMPARE(o.notice.text, message);
    // Shares of an open session are kept in 临时提成. They reach 临时员工提成 only through confirm(), which
    // this test does not call.
    QCOMPARE(count(t.db(), "临时提成"), accepted ? 1 : 0);
    // The empty share does not parse as a number, so the fallback makes it 0. Counting in
    // millionths keeps the subtraction exact.
    const qint64 taken = accepted ? num::Rate::parse(share).value_or(num::Rate()).micro() : 0;
    QCOMPARE(s.remaining(), num::Rate::fromMicro(goodsRatio.micro() - taken));
    if (!accepted)
        QCOMPARE(o.focus, field::share);
}

void TestBill::sharesSplitAndReturn()
{
    TestDatabase t;
    for (const char *n : {"甲", "乙", "丙"})
        addEmployee(t.db(), n);
    CommissionRequest r{.lineId = 7, .kind = 1, .ratio = rate("10"), .unitPrice = money("100"), .quantityText = "2"};
    CommissionSession s(t.db(), r);
    QCOMPARE(s.shareText(), QString("该商品已有0个员工参与提成，提成比例还剩10.00%。"));
    QVERIFY(s.addShare("甲", "6").ok);
    QVERIFY(s.canAdd());
    QCOMPARE(s.shareText(), QString("该商品已有1个员工参与提成，提成比例还剩4.00%。"));
    // After 6 of 10 the field offers the remaining 4. Taking them leaves nothing, so canAdd()
    // turns false.
    QVERIFY(s.addShare("乙", s.shareField()).ok);
    QVERIFY(!s.canAdd());
    // Removing 甲 gives his share back and puts him at the end of the list.
    s.removeShare("甲");
    QVERIFY(s.canAdd());
    QCOMPARE(s.remaining(), rate("6"));
    const db::Rows avail = s.available();
    QCOMPARE(avail.text(avail.count() - 1, "员工姓名"), QString("甲"));
    QCOMPARE(s.chosen().columns.at(1), QString("提成比例(%)"));
    // 丙 takes exactly the 6 that 甲 gave back, so the session ends fully shared between 乙 and 丙.
    QVERIFY(s.addShare("丙", "6").ok);

    const CommissionSession::Confirmed c = s.confirm();
    QVERIFY(c.outcome.ok);
    QCOMPARE(c.names, QString("乙;丙;"));
    // Sorted by the row key to make the order certain: 乙 was added before 丙, so the 4 comes before
    // the 6.
    const db::Rows rows = t.db().query("select * from [临时员工提成] order by " + t.db().rowKey());
    QCOMPARE(rows.count(), 2);
    QCOMPARE(rows.number(0, "提成比例"), 4.0);
    QCOMPARE(rows.number(1, "提成比例"), 6.0);
    // Quantity and price come from the request and are copied to each share's row; they are not
    // divided among the employees.
    QCOMPARE(rows.number(0, "数量"), 2.0);
    QCOMPARE(rows.number(0, "消费金额"), 100.0);
    QCOMPARE(rows.integer(0, "提成类别"), 1);
    QCOMPARE(rows.integer(0, "标记编号"), 7);

    // Nobody chosen books nothing.
    CommissionSession empty(t.db(), r);
    QVERIFY(empty.confirm().names.isEmpty());
    // Confirming an empty session for the same line id also leaves the two rows booked earlier in
    // place.
    QCOMPARE(count(t.db(), "临时员工提成"), 2);
}

void TestBill::viewModeCopiesRecordLines()
{
    TestDatabase t;
    addMember(t.db(), {.card = "0001"});
    t.db().exec("insert into [会员消费] ([消费编号],[会员卡号],[消费日期],[消费金额],[消费备注],[结帐状态]) "
                "values('20240305001','0001','2024-03-05 10:00:00',99,'旧备注','已结帐')");
    t.db().exec("insert into [消费商品] ([消费编号],[商品编号],[商品名称],[单价],[数量],[折扣率],[折后金额]) "
                "values('20240305001','1001','面膜',0.25,2,0.5,0.25)");
    const BillOpening o = openViewBill(t.db(), *readCustomer(t.db(), "0001"), "20240305001");
    QVERIFY(o.outcome.ok);
    QCOMPARE(o.bill->mode, BillMode::View);
    QCOMPARE(o.bill->remark, QString("旧备注"));
    // The bill's amount is taken from the record, 99, and not added up from its lines, which come
    // to 0.25.
    QCOMPARE(o.bill->billAmount, money("99"));
    QCOMPARE(o.bill->date, QDate(2024, 3, 5));
    const db::Rows l = o.bill->lines(t.db());
    // The discounted unit is worked out again: 0.25 × 0.5 is 0.125, which goes to the even 0.12.
    // The line amount keeps the recorded 0.25, where two rounded units would give 0.24.
    QCOMPARE(l.number(0, "折后单价"), 0.12);
    QCOMPARE(l.number(0, "合计金额"), 0.25);
    QCOMPARE(o.bill->quantityTotal, num::Quantity::whole(2));
    // Copied because the opened result is const and adding a line needs a bill that can change.
    Bill b = *o.bill;
    QVERIFY(!b.addFromPanel(t.db(), "1001", "1").outcome.ok);  // lines are locked
    QCOMPARE(b.lines(t.db()).count(), 1);
}

// Runs with a QCoreApplication only, so nothing in these tests may create a window or a widget.
QTEST_GUILESS_MAIN(TestBill)
#include "tst_bill.moc"
