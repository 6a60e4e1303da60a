// Points rules (earning by bill and by recharge, the settings, special points
// goods) and the points exchange with its correction, undo and the clearing block.

#include "core/Database.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "goods/Exchange.h"
#include "goods/PointsRules.h"
#include "tests/TestSupport.h"

#include <QtTest>

namespace {

// Stands in for the user. Replies are taken from the front of the list, and once it is empty every
// further question is answered yes. Answers({false}) thus declines one question and accepts the
// next, while a plain Answers accepts all of them. Questions are recorded even when declined, so
// an empty list proves that nobody was asked.
class Answers : public Asker {
public:
    explicit Answers(QList<bool> a = {}) : m_a(std::move(a)) {}
    bool confirm(const QString &text, const QString &caption) override
    {
        asked << text;
        captions << caption;
        return m_a.isEmpty() ? true : m_a.takeFirst();
    }
    QStringList asked, captions;

private:
    QList<bool> m_a;
};

// Every member gets the name 王五 and a cumulative consumption of 500. The exchange tests pass the
// same name to their sessions, and the clearing test relies on the 500 being there to be reset.
void addMember(db::Database &db, const QString &card, qint64 points, const QString &state = QStringLiteral("可用"))
{
    db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员积分],[当前状态],[累计消费]) values(:c,'王五',:p,:s,500)",
            {{"c", card}, {"p", points}, {"s", state}});
}

void addCatalogue(db::Database &db, const QString &number, const QString &name, qint64 stock, qint64 points)
{
    db.exec("insert into [兑换商品] ([商品编号],[商品名称],[库存数量],[兑换积分]) values(:a,:b,:c,:d)",
            {{"a", number}, {"b", name}, {"c", stock}, {"d", points}});
}

qint64 pointsOf(const db::Database &db, const QString &card)
{
    return db.scalar("select [会员积分] from [会员信息] where [会员卡号]=:c", {{"c", card}}).toLongLong();
}

qint64 stockOf(const db::Database &db, const QString &number)
{
    return db.scalar("select [库存数量] from [兑换商品] where [商品编号]=:a", {{"a", number}}).toLongLong();
}

// The table name is put into the text because SQL parameters can stand for values but not for
// table names. It goes in between square brackets, so callers pass the bare name.
qint64 count(const db::Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toLongLong();
}

}  // namespace

// The tests of bill and recharge points call plain functions with settings built by hand. The
// tests that read or write stored data each open a TestDatabase of their own, so the order in
// which they run does not matter.
class TestPoints : public QObject {
    Q_OBJECT
private slots:
    void billPoints_data();
    void billPoints();
    void activeOnlyForMembersAtConsumption();
    void rechargePoints_data();
    void rechargePoints();
    void saveSettings_data();
    void saveSettings();
    void specialGoods();
    void numbersAtTheDoor_data();
    void numbersAtTheDoor();

    void catalogueDialog();
    void aStockLeftAsShownKeepsTheExchangesMeanwhile();
    void exchangeChecksAndRows();
    void exchangeRefusalsWriteNothing();
    void exchangeFailureWritesNothing();
    void correctAndUndo();
    void clearData();
};

void TestPoints::billPoints_data()
{
    // Amounts as typed, so that every case is exact decimal money.
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<bool>("carry");
    QTest::addColumn<QString>("cumulative");
    QTest::addColumn<QString>("remainder");
    QTest::addColumn<QString>("normal");      // the amounts of the normal lines, space-separated
    QTest::addColumn<QString>("special");     // points per item of a points line (0: none)
    QTest::addColumn<QString>("specialQty");
    QTest::addColumn<QString>("billAmount");
    QTest::addColumn<qint64>("points");
    QTest::addColumn<QString>("remainderAfter");

    // The base is 10 yuan per point in every row, set in billPoints(). Here 27 and the stored 3
    // make 30, which is exactly 3 points with nothing left.
    QTest::newRow("carry: 27 + 3 gives 3, rest 0") << "0.0" << true << "0.0" << "3.0" << "27.0" << "0.0" << "0.0" << "27.0" << 3LL
                                                   << "0.0";
    // Without carry the stored remainder takes no part: 27 gives 2 points, the 7 left over is
    // dropped, and the old 3 is handed back as it was.
    QTest::newRow("no carry: 2 points, stored 3 stays") << "0.0" << false << "0.0" << "3.0" << "27.0" << "0.0" << "0.0" << "27.0"
                                                        << 2LL << "3.0";
    // 450 before and 100 now make 550. Only the 50 above the threshold of 500 earns, so the result
    // is 5 points and not 10.
    QTest::newRow("threshold crossed by this bill") << "500.0" << true << "450.0" << "0.0" << "100.0" << "0.0" << "0.0" << "100.0"
                                                    << 5LL << "0.0";
    // When the bill by itself reaches the threshold, the whole bill earns. 520 gives 52 points,
    // although only 20 of it lies above 500.
    QTest::newRow("bill alone reaches the threshold") << "500.0" << true << "0.0" << "0.0" << "520.0" << "0.0" << "0.0" << "520.0"
                                                      << 52LL << "0.0";
    // 100 and 100 make 200, short of 500, so there are no points. The stored 4 must survive such a
    // bill for a later one to use.
    QTest::newRow("threshold not reached, remainder kept") << "500.0" << true << "100.0" << "4.0" << "100.0" << "0.0" << "0.0"
                                                           << "100.0" << 0LL << "4.0";
    // Points goods earn by item and ignore the threshold: 3 items at 5 points give 15, although
    // the member is far below 500.
    QTest::newRow("points goods below the threshold") << "500.0" << true << "0.0" << "0.0" << "0.0" << "5.0" << "3.0" << "30.0"
                                                      << 15LL << "0.0";
    QTest::newRow("fractional points goods cut toward zero") << "0.0" << true << "0.0" << "0.0" << "0.0" << "3.0" << "2.5" << "0.0"
                                                             << 7LL << "0.0";
    // -7.5 becomes -7. Rounding down would take 8 points back, one more than the 7 that the same
    // goods earned in the row above.
    QTest::newRow("negative points goods cut toward zero") << "0.0" << true << "0.0" << "0.0" << "0.0" << "3.0" << "-2.5" << "0.0"
                                                           << -7LL << "0.0";
    // -95 is -9.5 points and is cut to -9. The remainder of -5 is negative too, so points and
    // remainder together still account for the full -95.
    QTest::newRow("a return line cuts toward zero") << "0.0" << true << "0.0" << "0.0" << "-95.0" << "0.0" << "0.0" << "-95.0"
                                                    << -9LL << "-5.0";
    // Sums a double gets wrong: 19.90 + 9.90 + 0.20 is 29.999999999999996 there.
    QTest::newRow("19.90 + 9.90 + 0.20 at 10 gives 3") << "0.0" << true << "0.0" << "0.0" << "19.90 9.90 0.20" << "0.0"
                                                      << "0.0" << "30.00" << 3LL << "0.0";
    // One point uses up 10 yuan, and the rest is kept to the cent, not cut to whole yuan.
    QTest::newRow("17.01 at 10 leaves 7.01 to the cent") << "0.0" << true << "0.0" << "0.0" << "17.01" << "0.0"
                                                         << "0.0" << "17.01" << 1LL << "7.01";
    // Being exactly at the threshold is enough. The cumulative 100.00 already meets it before the
    // bill, so the whole 10 earns one point.
    QTest::newRow("threshold 100 met by 129.26 - 29.26") << "100.00" << true << "100.00" << "0.0" << "10.00" << "0.0"
                                                         << "0.0" << "10.00" << 1LL << "0.0";
    // In binary floating point 0.29 times 100 is a little below 29 and would be cut to 28. The
    // empty list of normal amounts means that the bill has no normal line at all.
    QTest::newRow("0.29 units at 100 points is 29") << "0.0" << true << "0.0" << "0.0" << "" << "100"
                                                    << "0.29" << "0.0" << 29LL << "0.0";
}

void TestPoints::billPoints()
{
    QFETCH(QString, threshold);
    QFETCH(bool, carry);
    QFETCH(QString, cumulative);
    QFETCH(QString, remainder);
    QFETCH(QString, normal);
    QFETCH(QString, special);
    QFETCH(QString, specialQty);
    QFETCH(QString, billAmount);
    QFETCH(qint64, points);
    QFETCH(QString, remainderAfter);
    // Dereferences the parse result directly, so each amount in the table must be text that
    // Money::parse accepts.
    const auto money = [](const QString &t) { return *num::Money::parse(t); };
    points::Settings s;
    s.enabled = true;
    s.base = num::Money::yuan(10);
    s.threshold = money(threshold);
    s.carry = carry;
    QList<points::BillLine> lines;
    // Skipping empty parts turns an empty text into no lines, while 0.0 still makes one normal
    // line with an amount of zero. The missing third value marks the line as normal, as opposed to
    // a points line.
    for (const QString &amount : normal.split(u' ', Qt::SkipEmptyParts))
        lines.append({num::Quantity::whole(1), money(amount), std::nullopt});
    // Points per item are whole numbers. The text is read as money and brought back from cents, so
    // 5.0 becomes 500 cents and then 5 points.
    const qint64 perItem = qint64(money(special).cents() / 100);
    // Each quantity its own points line; their amounts never count.
    if (perItem != 0)
        for (const QString &q : specialQty.split(u' ', Qt::SkipEmptyParts))
            lines.append({*num::Quantity::parse(q), num::Money::yuan(99), perItem});
    const points::BillPoints p =
        points::billPoints(s, lines, money(billAmount), money(cumulative), money(remainder), num::Money::yuan(10));
    // The total covers the normal lines and the points lines together, so a row that has both
    // would have to expect their sum.
    QCOMPARE(p.total(), points);
    QCOMPARE(p.remainder, money(remainderAfter));
}

void TestPoints::activeOnlyForMembersAtConsumption()
{
    points::Settings s;
    s.enabled = true;
    // Points at consumption need three things at once: points switched on, this rule chosen, and a
    // card other than the walk-in card. Each refusal below breaks exactly one of them, which is
    // why the rule is set back before the switch is turned off.
    s.rule = points::Rule::AtConsumption;
    QVERIFY(points::activeForBill(s, "0001"));
    QVERIFY(!points::activeForBill(s, schema::kWalkInCard));
    s.rule = points::Rule::AtRecharge;
    QVERIFY(!points::activeForBill(s, "0001"));
    s.rule = points::Rule::AtConsumption;
    s.enabled = false;
    QVERIFY(!points::activeForBill(s, "0001"));
}

void TestPoints::rechargePoints_data()
{
    QTest::addColumn<bool>("enabled");
    // The rule is given as a number and cast to the enum: 0 is points at recharge and 1 is points
    // at consumption.
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("credited");
    QTest::addColumn<qint64>("expected");
    // 95 at 10 is 9.5 and is cut to 9 points.
    QTest::newRow("95 at 10") << true << 0 << "10" << "95" << 9LL;
    // A base of zero would mean dividing by zero, so it is treated as 1 yuan per point: 95.5 gives
    // 95.
    QTest::newRow("base 0 counts as 1") << true << 0 << "0" << "95.5" << 95LL;
    QTest::newRow("points at consumption") << true << 1 << "10" << "95" << 0LL;
    QTest::newRow("points off") << false << 0 << "10" << "95" << 0LL;
    // The parts are added as exact money, 10 and 20 cents, and the sum equals the base of 30
    // cents, which makes one point.
    QTest::newRow("0.1 + 0.2 at 0.3 is one point") << true << 0 << "0.3" << "0.1 0.2" << 1LL;
}

void TestPoints::rechargePoints()
{
    QFETCH(bool, enabled);
    QFETCH(int, rule);
    QFETCH(QString, base);
    QFETCH(QString, credited);
    QFETCH(qint64, expected);
    points::Settings s;
    s.enabled = enabled;
    s.rule = points::Rule(rule);
    s.base = *num::Money::parse(base);
    num::Money sum;
    for (const QString &part : credited.split(u' '))
        sum += *num::Money::parse(part);
    QCOMPARE(points::rechargePoints(s, sum), expected);
}

void TestPoints::saveSettings_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("referral");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // With points switched on, a zero base and an empty one get the same message. With points off,
    // a zero base may be saved.
    QTest::newRow("enabled with base 0") << true << "0" << "5" << points::msg::kBaseZero << points::field::base;
    QTest::newRow("enabled with empty base") << true << "" << "5" << points::msg::kBaseZero << points::field::base;
    // Text that is not a number is refused even while points are off, so the format check does not
    // depend on the switch.
    QTest::newRow("base not a number") << false << "." << "5" << num::notANumber("消费积分") << points::field::base;
    QTest::newRow("disabled with base 0 saves") << false << "0" << "" << points::msg::kSaved << "";
    QTest::newRow("enabled saves") << true << "12.5" << "5" << points::msg::kSaved << "";
}

void TestPoints::saveSettings()
{
    QFETCH(bool, enabled);
    QFETCH(QString, base);
    QFETCH(QString, referral);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase t;
    // The input differs from the delivered settings in rule and threshold as well, so a partly
    // written refusal can be noticed. The 0 for the rule is read back as AtRecharge.
    points::SettingsInput in{enabled, base, true, referral, "300", 0, true};
    const Outcome o = points::saveSettings(t.db(), in);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.focus, focus);
    const points::Settings s = points::read(t.db());
    // After a refusal the delivered settings must still be there. The rule is the telling one: the
    // input asked for AtRecharge, and AtConsumption is still stored.
    if (!o.ok) {
        QCOMPARE(s.base, num::Money::yuan(10));  // as delivered
        QCOMPARE(s.rule, points::Rule::AtConsumption);
        return;
    }
    QCOMPARE(s.enabled, enabled);
    QCOMPARE(s.base, num::Money::parse(base).value_or(num::Money()));
    // The rows type either 5 or nothing for the referral points, and an empty field is stored as
    // 0.
    QCOMPARE(s.referralPoints, referral.isEmpty() ? 0 : 5);
    QCOMPARE(s.threshold, num::Money::yuan(300));
    QCOMPARE(s.rule, points::Rule::AtRecharge);
    QVERIFY(s.carry && s.referral);
}

void TestPoints::specialGoods()
{
    TestDatabase t;
    QCOMPARE(points::addSpecialGoods(t.db(), "", "", "5").notice.text, points::msg::kChooseGoods);
    // No points and zero points are refused alike, and the focus goes to the points field both
    // times.
    for (const QString &p : {QString(""), QString("0")}) {
        const Outcome o = points::addSpecialGoods(t.db(), "3001", "小样", p);
        QCOMPARE(o.notice.text, points::msg::kPointsEmpty);
        QCOMPARE(o.notice.icon, Icon::Error);
        QCOMPARE(o.focus, points::field::itemPoints);
    }
    QVERIFY(points::addSpecialGoods(t.db(), "3001", "小样", "5").ok);
    QVERIFY(points::addSpecialGoods(t.db(), "3001", "小样", "8").ok);  // no duplicate check
    QCOMPARE(points::specialPoints(t.db(), "3001").value_or(-1), 5);   // the first row
    QVERIFY(!points::specialPoints(t.db(), "9999"));

    Answers no({false});
    // The lowest number belongs to the row with 5 points, the one specialPoints() answers from.
    // Once it is deleted, the second row with 8 points takes over.
    const qint64 first = t.db().scalar("select min([编号]) from [积分商品]").toLongLong();
    QVERIFY(!points::deleteSpecialGoods(t.db(), first, no).ok);
    QCOMPARE(no.captions, QStringList{"删除"});
    Answers yes;
    QVERIFY(points::deleteSpecialGoods(t.db(), first, yes).ok);
    QCOMPARE(points::specialPoints(t.db(), "3001").value_or(-1), 8);
    // The search text is trimmed and then looked for inside the name. The next line finds the
    // goods by a part of the number, and the last one matches neither.
    QVERIFY(points::goodsMatches("3001", "积分小样", " 小样 "));
    QVERIFY(points::goodsMatches("3001", "积分小样", "30"));
    QVERIFY(!points::goodsMatches("3001", "积分小样", "面膜"));
}

void TestPoints::numbersAtTheDoor_data()
{
    QTest::addColumn<QString>("input");  // which command takes the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("points base below zero") << "base" << "-10" << num::belowZero("消费积分");
    QTest::newRow("points base 1e308") << "base" << "1e308" << num::outOfRange("消费积分");
    QTest::newRow("referral points below zero") << "referral" << "-5" << num::belowZero("推荐分数");
    QTest::newRow("referral points past nine digits") << "referral" << "10000000000" << num::outOfRange("推荐分数");
    QTest::newRow("threshold below zero") << "threshold" << "-1" << num::belowZero("累计积分");
    QTest::newRow("points per item below zero") << "itemPoints" << "-5" << num::belowZero("积分数");
    QTest::newRow("catalogue stock below zero") << "stock" << "-1" << num::belowZero("库存数量");
    QTest::newRow("catalogue points below zero") << "catalogue points" << "-10" << num::belowZero("兑换积分");
    // Ten digits, the smallest whole number beyond the limit.
    QTest::newRow("catalogue points past nine digits") << "catalogue points" << "1000000000" << num::outOfRange("兑换积分");
    QTest::newRow("exchange quantity past nine digits") << "quantity" << "10000000000" << num::outOfRange("兑换数量");
    // 999999999 × 20 points is more than anyone holds.
    QTest::newRow("exchange line points past nine digits") << "quantity" << "999999999" << num::outOfRange("兑换积分");
}

void TestPoints::numbersAtTheDoor()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TestDatabase t;
    addMember(t.db(), "0001", 100);
    addCatalogue(t.db(), "D01", "毛巾", 5, 20);
    Outcome o;
    // The first column picks the command. For the settings one of three fields takes the text
    // while the others get the acceptable values 10, 5 and 0, so the message can only concern the
    // field under test. An input matching none of the names goes to the exchange quantity.
    if (input == "base" || input == "referral" || input == "threshold")
        o = points::saveSettings(t.db(), {true, input == "base" ? text : "10", true, input == "referral" ? text : "5",
                                          input == "threshold" ? text : "0", 1, true});
    else if (input == "itemPoints")
        o = points::addSpecialGoods(t.db(), "3001", "小样", text);
    else if (input == "stock")
        o = exchange::saveGoods(t.db(), std::nullopt, {"D02", "梳子", text, "1"});
    else if (input == "catalogue points")
        o = exchange::saveGoods(t.db(), std::nullopt, {"D02", "梳子", "1", text});
    else
        o = exchange::ExchangeSession(t.db(), "0001", "王五").add("D01", text);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.notice.icon, Icon::Error);
    const points::Settings s = points::read(t.db());
    QCOMPARE(s.base, num::Money::yuan(10));  // as delivered
    // The refused settings asked for referral points to be on, and the delivered ones have them
    // off, so this notices a partial write even where the base was sent as an unchanged 10.
    QVERIFY(!s.referral);
    QCOMPARE(count(t.db(), "积分商品"), 0);
    // D01 from the setup is the only catalogue row; the refused D02 was not added.
    QCOMPARE(count(t.db(), "兑换商品"), 1);
    QCOMPARE(count(t.db(), "临时兑换商品"), 0);
}

void TestPoints::catalogueDialog()
{
    TestDatabase t;
    using exchange::GoodsInput;
    QCOMPARE(exchange::saveGoods(t.db(), std::nullopt, GoodsInput{" ", "毛巾", "", ""}).notice.text,
             exchange::msg::kNumberEmpty);
    QCOMPARE(exchange::saveGoods(t.db(), std::nullopt, GoodsInput{"D01", " ", "", ""}).notice.text,
             exchange::msg::kNameEmpty);
    // The blanks are removed before storing, which is why a plain D01 on the next line already
    // counts as a duplicate.
    QVERIFY(exchange::saveGoods(t.db(), std::nullopt, GoodsInput{" D01 ", " 毛巾 ", "", ""}).ok);
    const Outcome dup = exchange::saveGoods(t.db(), std::nullopt, GoodsInput{"D01", "浴巾", "1", "1"});
    QCOMPARE(dup.notice.text, exchange::msg::kNumberExists);
    QCOMPARE(dup.focus, exchange::field::number);
    db::Rows r = exchange::catalogueRows(t.db());
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "商品编号"), QString("D01"));
    QCOMPARE(r.integer(0, "库存数量"), 0);  // empty becomes 0
    QCOMPARE(r.integer(0, "兑换积分"), 0);
    // With an id the row is updated. It may keep its own number D01, so the duplicate check must
    // not trip over the row being changed.
    QVERIFY(exchange::saveGoods(t.db(), r.integer(0, "编号"), GoodsInput{"D01", "大毛巾", "20", "50"}).ok);
    r = exchange::catalogueRows(t.db());
    QCOMPARE(r.text(0, "商品名称"), QString("大毛巾"));
    QCOMPARE(r.integer(0, "兑换积分"), 50);
    QVERIFY(!exchange::saveGoods(t.db(), std::nullopt, GoodsInput{"D02", "梳子", "x", "1"}).ok);
    Answers yes;
    QVERIFY(exchange::deleteGoods(t.db(), r.integer(0, "编号"), yes).ok);
    QCOMPARE(yes.captions, QStringList{"删除"});
    // The count of zero also covers D02 above, whose stock x was refused: had it been stored, one
    // row would be left.
    QCOMPARE(count(t.db(), "兑换商品"), 0);
}

// The catalogue dialog opened on a stock of 10; an exchange (at this desk or
// another) takes 2 before its OK: a stock left as shown keeps the 8, a typed one is set.
void TestPoints::aStockLeftAsShownKeepsTheExchangesMeanwhile()
{
    TestDatabase t;
    addMember(t.db(), "0001", 100);
    addCatalogue(t.db(), "D01", "毛巾", 10, 5);
    const qint64 row = exchange::catalogueRows(t.db()).integer(0, "编号");
    exchange::ExchangeSession s(t.db(), "0001", "王五");
    QVERIFY(s.add("D01", "2").ok);
    Answers yes;
    QVERIFY(s.confirm(yes, QDate(2024, 3, 5)).outcome.ok);
    // The fifth value is the stock the dialog showed when it opened. Typed and shown are both 10
    // once the blank is ignored, so the stock counts as untouched and stays at 8, while the name
    // and the points are still saved.
    QVERIFY(exchange::saveGoods(t.db(), row, {"D01", "大毛巾", " 10", "6", "10"}).ok);
    QCOMPARE(stockOf(t.db(), "D01"), 8);
    const db::Rows r = exchange::catalogueRows(t.db());
    QCOMPARE(r.text(0, "商品名称"), QString("大毛巾"));
    QCOMPARE(r.integer(0, "兑换积分"), 6);
    // Now 30 differs from the 8 that was shown, so the typed figure replaces the stock outright.
    QVERIFY(exchange::saveGoods(t.db(), row, {"D01", "大毛巾", "30", "6", "8"}).ok);
    QCOMPARE(stockOf(t.db(), "D01"), 30);
}

void TestPoints::exchangeChecksAndRows()
{
    TestDatabase t;
    addMember(t.db(), "0001", 100);
    addCatalogue(t.db(), "D01", "毛巾", 1, 20);
    addCatalogue(t.db(), "D02", "梳子", 10, 30);

    // A session keeps its chosen lines in the table 临时兑换商品 and empties it when it starts, so lines
    // left by an earlier session do not get into the new one.
    exchange::ExchangeSession s(t.db(), "0001", "王五");
    QCOMPARE(s.memberPoints(), 100);
    // A quantity below zero gets the same message here as an empty or a zero one, not the
    // below-zero message used for other number fields.
    for (const QString &q : {QString(""), QString("0"), QString("-1")}) {
        const Outcome o = s.add("D01", q);
        QCOMPARE(o.notice.text, exchange::msg::kQuantityEmpty);
        QCOMPARE(o.focus, exchange::field::quantity);
    }
    QVERIFY(s.add("D01", "2").ok);  // stock 1 is not checked
    QCOMPARE(s.add("D01", "1").notice.text, exchange::msg::kAlreadyChosen);
    QVERIFY(s.add("D02", "1").ok);
    QVERIFY(s.add("D02", "1").ok == false);
    // 2 at 20 points and 1 at 30 make 70. The refused repeats of D01 and D02 have added nothing.
    QCOMPARE(s.chosenTotal(), 70);
    // Removing a line gives its points back to the total.
    const db::Rows chosen = s.chosen();
    // A line is removed by its 行号 as read from the chosen list, not by the goods number. Row 1 of
    // the result is the second line, D02.
    s.remove(chosen.integer(1, "行号"));
    QCOMPARE(s.chosenTotal(), 40);
    // Once its line is gone, D02 may be chosen again: 2 at 30 points and the 40 of D01 make
    // exactly the 100 held.
    QVERIFY(s.add("D02", "2").ok);
    QCOMPARE(s.chosenTotal(), 100);

    Answers yes;
    const auto done = s.confirm(yes, QDate(2024, 3, 5));
    QVERIFY(done.outcome.ok);
    QCOMPARE(yes.asked, QStringList{exchange::msg::kConfirmExchange});
    QCOMPARE(done.points, 0);  // exactly the points chosen
    QCOMPARE(pointsOf(t.db(), "0001"), 0);
    const db::Rows rec = t.db().query("select * from [兑换商品记录] order by " + t.db().rowKey());
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.text(0, "兑换日期"), QString("2024-03-05 00:00:00"));
    QCOMPARE(rec.text(0, "会员姓名"), QString("王五"));
    QCOMPARE(rec.integer(0, "兑换数量"), 2);
    QCOMPARE(rec.integer(0, "兑换分数"), 40);
    // The balance runs from line to line: 100 less 40 is 60 on the first record, and less 60 is 0
    // on the second.
    QCOMPARE(rec.integer(0, "剩余积分"), 60);
    QCOMPARE(rec.integer(1, "兑换分数"), 60);
    QCOMPARE(rec.integer(1, "剩余积分"), 0);
    QCOMPARE(stockOf(t.db(), "D01"), -1);  // stock may go below 0
    QCOMPARE(stockOf(t.db(), "D02"), 8);
}

void TestPoints::exchangeRefusalsWriteNothing()
{
    TestDatabase t;
    addMember(t.db(), "0001", 50);
    addMember(t.db(), "0002", 50, "不可用");
    addCatalogue(t.db(), "D01", "毛巾", 5, 20);
    // An operator is barred from a function by a row holding 0 for its name. The super user has no
    // such row here and gets as far as the checks on the member.
    t.db().exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('前台','增加兑换商品',0)");
    QCOMPARE(exchange::canExchange(t.db(), "前台", "0001", "可用").notice.text,
             QString("对不起，您无权进行增加兑换商品操作！"));
    QCOMPARE(exchange::canExchange(t.db(), schema::kSuperUser, "", "").notice.text, exchange::msg::kNoMember);
    QCOMPARE(exchange::canExchange(t.db(), schema::kSuperUser, "0002", "不可用").notice.text,
             exchange::msg::kUnusableExchange);

    exchange::ExchangeSession s(t.db(), "0001", "王五");
    // 3 at 20 points is 60, more than the 50 held, yet the line is accepted. Points are compared
    // when the exchange is confirmed, and a shortage is reported before the user is asked.
    QVERIFY(s.add("D01", "3").ok);
    Answers yes;
    auto done = s.confirm(yes);
    QCOMPARE(done.outcome.notice.text, exchange::msg::kPointsShort);
    QVERIFY(yes.asked.isEmpty());
    exchange::ExchangeSession s2(t.db(), "0001", "王五");  // empties the chosen list
    QCOMPARE(count(t.db(), "临时兑换商品"), 0);
    QVERIFY(s2.add("D01", "2").ok);
    // 40 of the 50 points is affordable, so this attempt reaches the question. Declining it must
    // leave records, points and stock as they were.
    Answers no({false});
    done = s2.confirm(no);
    QVERIFY(!done.outcome.ok);
    QCOMPARE(count(t.db(), "兑换商品记录"), 0);
    QCOMPARE(pointsOf(t.db(), "0001"), 50);
    QCOMPARE(stockOf(t.db(), "D01"), 5);
}

void TestPoints::exchangeFailureWritesNothing()
{
    TestDatabase t;
    addMember(t.db(), "0001", 100);
    addCatalogue(t.db(), "D01", "毛巾", 5, 20);
    addCatalogue(t.db(), "D02", "梳子", 5, 10);
    exchange::ExchangeSession s(t.db(), "0001", "王五");
    QVERIFY(s.add("D01", "1").ok);
    QVERIFY(s.add("D02", "1").ok);
    // The member's points are written last; a failure there undoes the lines too.
    createFailingTrigger(t.db(), "create trigger boom before update on [会员信息] begin select raise(abort,'injected'); end");
    Answers yes;
    // A database failure comes out as an exception and not as a refused Outcome, so a caller of
    // confirm() has to be ready for both.
    QVERIFY_THROWS_EXCEPTION(db::Error, s.confirm(yes));
    QCOMPARE(count(t.db(), "兑换商品记录"), 0);
    // The trigger fires only at the member's update, so unchanged stock shows that writes made
    // before it were rolled back.
    QCOMPARE(stockOf(t.db(), "D01"), 5);
    QCOMPARE(stockOf(t.db(), "D02"), 5);
    QCOMPARE(pointsOf(t.db(), "0001"), 100);
    QCOMPARE(count(t.db(), "临时兑换商品"), 2);  // the chosen list stays for another try
}

void TestPoints::correctAndUndo()
{
    TestDatabase t;
    // The setup is the state after an exchange of 3 items for 30 points: the member had 100 and
    // has 70, the stock was 10 and is 7. Undoing everything must lead back to 100 and 10.
    addMember(t.db(), "0001", 70);
    addCatalogue(t.db(), "D01", "毛巾", 7, 10);
    t.db().exec("insert into [兑换商品记录] ([会员卡号],[会员姓名],[兑换日期],[商品编号],[商品名称],[兑换数量],[兑换分数],"
                "[剩余积分]) values('0001','王五','2024-03-05 00:00:00','D01','毛巾',3,30,70)");
    const qint64 id = t.db().scalar("select " + t.db().rowKey() + " from [兑换商品记录]").toLongLong();

    QVERIFY(!exchange::canCorrect(t.db(), schema::kSuperUser, std::nullopt, "可用").ok);
    QCOMPARE(exchange::canCorrect(t.db(), schema::kSuperUser, id, "不可用").notice.text,
             exchange::msg::kUnusableCorrect);
    QVERIFY(exchange::canCorrect(t.db(), schema::kSuperUser, id, "可用").ok);
    // 3 items for 30 down to 1: 20 points and 2 items back.
    exchange::Changed c = exchange::correct(t.db(), id, "1");
    QVERIFY(c.outcome.ok);
    // The record gives 30 points for 3 items, 10 each. One item costs 10, so 20 points go back to
    // the 70 held.
    QCOMPARE(c.points, 90);
    QCOMPARE(pointsOf(t.db(), "0001"), 90);
    QCOMPARE(stockOf(t.db(), "D01"), 9);
    db::Rows rec = t.db().query("select * from [兑换商品记录]");
    QCOMPARE(rec.integer(0, "兑换数量"), 1);
    QCOMPARE(rec.integer(0, "兑换分数"), 10);
    // The correction also rewrites the balance kept on the record, so it agrees with the member's
    // new points.
    QCOMPARE(rec.integer(0, "剩余积分"), 90);
    // Up to 11 items needs 100 more points than the 90 + 10 held.
    c = exchange::correct(t.db(), id, "11");
    QCOMPARE(c.outcome.notice.text, exchange::msg::kPointsShort);
    QCOMPARE(pointsOf(t.db(), "0001"), 90);
    QCOMPARE(exchange::correct(t.db(), id, "").outcome.notice.text, exchange::msg::kQuantityEmpty);

    Answers no({false});
    QVERIFY(!exchange::undo(t.db(), schema::kSuperUser, id, "可用", no).outcome.ok);
    QCOMPARE(no.captions, QStringList{"删除"});
    // The one false in this asker has been used up and it would now say yes, so the refusal must
    // come from the member's state and not from the answer.
    QCOMPARE(exchange::undo(t.db(), schema::kSuperUser, id, "不可用", no).outcome.notice.text,
             exchange::msg::kUnusableUndo);
    Answers yes;
    c = exchange::undo(t.db(), schema::kSuperUser, id, "可用", yes);
    QVERIFY(c.outcome.ok);
    // The undo gives back what the corrected record holds, 10 points and 1 item, and not the 30
    // and 3 it began with.
    QCOMPARE(c.points, 100);
    QCOMPARE(pointsOf(t.db(), "0001"), 100);
    QCOMPARE(stockOf(t.db(), "D01"), 10);
    QCOMPARE(count(t.db(), "兑换商品记录"), 0);
}

void TestPoints::clearData()
{
    TestDatabase t;
    addMember(t.db(), "0001", 70);
    // The dates sit on the edges of the range 1 to 5 March: its first moment, the start of the
    // last day, a second into that day, and the second just before the range begins.
    for (const char *d : {"2024-03-01 00:00:00", "2024-03-05 00:00:00", "2024-03-05 00:00:01", "2024-02-29 23:59:59"})
        t.db().exec("insert into [消费商品] ([消费编号],[消费日期]) values('x',:d)", {{"d", QString::fromUtf8(d)}});
    // Midnight on 6 March is the first moment after the range, so this record must stay while the
    // one from 1 March goes.
    for (const char *d : {"2024-03-01 00:00:00", "2024-03-06 00:00:00"})
        t.db().exec("insert into [兑换商品记录] ([会员卡号],[兑换日期]) values('0001',:d)", {{"d", QString::fromUtf8(d)}});
    exchange::ClearChoice c;
    c.consumptionGoods = true;
    c.goodsFrom = QDate(2024, 3, 1);
    c.goodsTo = QDate(2024, 3, 5);
    c.exchanges = true;
    c.exchangesFrom = QDate(2024, 3, 1);
    c.exchangesTo = QDate(2024, 3, 5);
    // This choice has no dates: points and cumulative consumption are reset whatever the ranges
    // above say.
    c.pointsAndCumulative = true;

    Answers yes;
    // Someone other than the super user is turned away before the question, so the same asker can
    // be used again for the real run below.
    QCOMPARE(exchange::clearData(t.db(), "前台", c, yes).notice.text, permissions::kSuperUserOnly);
    QVERIFY(yes.asked.isEmpty());
    Answers no({false});
    QVERIFY(!exchange::clearData(t.db(), schema::kSuperUser, c, no).ok);
    QCOMPARE(no.captions, QStringList{exchange::msg::kClearCaption});
    // All four rows are still there after the question was declined.
    QCOMPARE(count(t.db(), "消费商品"), 4);

    const Outcome o = exchange::clearData(t.db(), schema::kSuperUser, c, yes);
    QCOMPARE(o.notice.text, exchange::msg::kCleared);
    const db::Rows left = t.db().query("select [消费日期] from [消费商品] order by [消费日期]");
    // The end day counts whole: only the row before the range is left.
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.text(0, "消费日期"), QString("2024-02-29 23:59:59"));
    QCOMPARE(count(t.db(), "兑换商品记录"), 1);
    QCOMPARE(pointsOf(t.db(), "0001"), 0);
    // The member started with 500, so a sum of zero shows that the cumulative consumption was
    // reset along with the points.
    QCOMPARE(t.db().scalar("select sum([累计消费]) from [会员信息]").toDouble(), 0.0);
    QCOMPARE(count(t.db(), "会员消费"), 0);  // never touched
}

QTEST_GUILESS_MAIN(TestPoints)
#include "tst_points.moc"
