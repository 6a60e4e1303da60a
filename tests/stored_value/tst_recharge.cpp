// Stored-value recharge, count-card recharge and packages: the proposed
// bonus, the opening and confirm checks in order, the rows written, points
// and level, the count store, packages sold onto a card, and a failure part
// way through each confirm leaving the data file as it was.

#include "core/Numbers.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "stored_value/CountRecharge.h"
#include "stored_value/Recharge.h"
#include "tests/TestSupport.h"
#include "tests/goods/ScriptedAsker.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The tests that expect to get past the permission check run under this operator. A test that
// needs a refusal switches to 小王 and inserts a row with 操作权限 0 for that name.
const QString kOp = QStringLiteral("超级用户");
// A fixed clock passed into the opening and confirm calls, so the stored 交费日期 can be compared as
// text. No seconds are given, so it reads back as 2026-03-07 14:05:00.
const QDateTime kNow(QDate(2026, 3, 7), QTime(14, 5));

// The name doubles as the row's number, since the tests look a method up by name only. The
// description is built from the multiplier, so 1.1 gives "实际款=所付存款*1.1", which openingChecks
// compares literally. Kind 1 is a deposit multiplier; any other kind is written with the
// consumption text.
void addMethod(db::Database &db, const QString &name, double multiplier, int kind = 1)
{
    db.exec("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[优惠量],[累计消费],[转换现金],[优惠说明],[优惠编号]) "
            "values(:bh,:yhmc,:yhzl,:yhl,0,0,:yhsm,:yhbh)",
            {{"bh", name}, {"yhmc", name}, {"yhzl", kind == 1 ? "存款优惠" : "消费金额转现金"}, {"yhl", multiplier},
             {"yhsm", "实际款=所付存款*" + QString::number(multiplier)}, {"yhbh", kind}});
}

// The level is fixed at 普通会员 and the name is derived from the card number, so 0001 becomes 会员0001;
// later comparisons rely on both. The remaining argument sets only the total on the member row.
// The counts per service live in another table, so a caller that also uses holdCounts has to pass
// their sum here to keep the two in step.
void addMember(db::Database &db, const QString &card, const QString &method = "不优惠", double balance = 0,
               qint64 points = 0, bool autoUpgrade = true, const QString &state = "可用", qint64 remaining = 0)
{
    db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[会员积分],[当前状态],[卡内余额],"
            "[剩余次数],[自动升级],[联系电话]) values(:hykh,:hyxm,'普通会员',:yhfs,:hyjf,:dqzt,:knye,:sycs,:zdsj,'13800000000')",
            {{"hykh", card}, {"hyxm", "会员" + card}, {"yhfs", method}, {"hyjf", points}, {"dqzt", state},
             {"knye", balance}, {"sycs", remaining}, {"zdsj", autoUpgrade ? 1 : 0}});
}

// The update has no where clause, so it needs a settings row to exist already and changes whatever
// rows there are. Rule 0 gives points on recharge and rule 1 leaves them to consumption. The base
// is the amount that earns one point: 500 at a base of 10 gives 50.
void setPoints(db::Database &db, bool enabled, int rule, double base)
{
    db.exec("update [积分设置] set [启用积分]=:on,[积分规则]=:rule,[消费积分]=:base",
            {{"on", enabled ? 1 : 0}, {"rule", rule}, {"base", base}});
}

// Price and category are fixed because the tests depend only on the goods existing and on their
// name. Count items and package items are checked against this table, so a service has to be added
// here before it can be bought.
void addGoods(db::Database &db, const QString &number, const QString &name)
{
    db.exec("insert into [商品信息] ([商品编号],[商品名称],[预售单价],[所属类别]) values(:no,:name,10,'服务类')",
            {{"no", number}, {"name", name}});
}

// Writes one row of the count store and leaves 剩余次数 on the member row alone. In
// packageSoldOntoCard, for example, holdings of 3 and 1 go with a member added with 4. The
// purchase date is earlier than kNow, so held counts predate the recharge under test.
void holdCounts(db::Database &db, const QString &card, const QString &number, const QString &name, qint64 counts,
                double fee)
{
    db.exec("insert into [会员计次充值] ([会员卡号],[服务编号],[服务名称],[交费金额],[可用次数],[交费日期]) "
            "values(:hykh,:fwbh,:fwmc,:jfje,:kycs,'2026-01-01 09:00:00')",
            {{"hykh", card}, {"fwbh", number}, {"fwmc", name}, {"jfje", fee}, {"kycs", counts}});
}

// A refused opening yields a default Member instead of stopping the test, so the failure appears
// in the caller's later comparisons. The member is read from the database at the moment of the
// call, which is why tests call it after their setup is complete.
recharge::Member opened(db::Database &db, const QString &card)
{
    const recharge::Opening o = recharge::open(db, kOp, card, recharge::Mode::Member);
    return o.member.value_or(recharge::Member{});
}

// Everything a recharge may touch, as text, to compare before and after.
QString snapshot(db::Database &db)
{
    QString out;
    // Each query has an explicit order, because two snapshots are compared as plain text and a
    // different row order would look like a change. 会员充值 is sorted by the database's row key,
    // since one card can have several rows with the same date.
    for (const QString &sql :
         {QStringLiteral("select * from [会员信息] order by [会员卡号]"),
          "select * from [会员充值] order by " + db.rowKey(),
          QStringLiteral("select * from [会员计次充值] order by [会员卡号],[服务编号]")}) {
        const db::Rows r = db.query(sql);
        for (const QVariantList &row : r.rows) {
            // The separator keeps neighbouring values apart: without it, 1 followed by 23 would
            // read the same as 12 followed by 3, and a change could go unnoticed.
            for (const QVariant &v : row)
                out += v.toString() + '|';
            out += '\n';
        }
    }
    return out;
}

// Takes the parsed value without looking at whether parsing succeeded, so it is meant for literals
// in the test tables. Text that is supposed to be rejected goes to the confirm functions as a
// string instead.
num::Money money(const QString &text) { return num::Money::parse(text).value(); }

// A stored amount: exactly the number a whole count of cents is written as.
bool wholeCents(const QVariant &stored)
{
    const double v = stored.toDouble();
    // The comparison is exact on purpose. A sum made in doubles, such as 0.1 + 0.2, gives
    // 0.30000000000000004, which is not the double that 0.3 is written as; a tolerance would hide
    // that the amount was stored unrounded.
    return v == num::Money::fromStored(v).toStoredDouble();
}

// Tests address the result by position, row 0 being the first row booked, so the order by the row
// key is part of what they check. Columns are named because the tests read them by name.
db::Rows recharges(db::Database &db)
{
    return db.query("select [会员卡号],[会员姓名],[会员卡等级],[交费日期],[付款方式],[交费金额],[实际到账],[操作员],"
                    "[备注],[充值类型] from [会员充值] order by " + db.rowKey());
}

// Card 0001 with 3 counts of A01, and the package T01 of A01 × 5 and B01 × 2.
void cardWithCountsAndPackage(db::Database &db)
{
    // Leaves a card whose member total of 3 equals its only store row, and a package that tops up
    // one held service and brings one new one. Both paths of a sale, update and insert, are
    // therefore reachable from this setup.
    addGoods(db, "A01", "洗发");
    addGoods(db, "B01", "脱毛");
    addMember(db, "0001", "不优惠", 10, 0, true, "可用", 3);
    holdCounts(db, "0001", "A01", "洗发", 3, 30);
    // The package editor works on a list held in its own table, and savePackage takes the items
    // from there. Clearing it first keeps leftover items out of T01.
    countrecharge::clearPackageItems(db);
    // QVERIFY expands to a bare return on failure, so this helper has to return void.
    QVERIFY(countrecharge::putPackageItem(db, "A01", "洗发", "5", true).ok);
    QVERIFY(countrecharge::putPackageItem(db, "B01", "脱毛", "2", true).ok);
    QVERIFY(countrecharge::savePackage(db, {"T01", "洗护套餐", "300"}, true).ok);
}

}  // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data, so the two names must stay matched. Tests that touch data create their own
// TestDatabase, which means no state passes from one test or row to the next and they can run
// alone or in any order.
class TestRecharge : public QObject {
    Q_OBJECT
private slots:
    void proposedBonus_data();
    void proposedBonus();
    void openingChecks_data();
    void openingChecks();
    void confirmRefusals_data();
    void confirmRefusals();
    void credits_data();
    void credits();
    void levelFollowsPointsButRowKeepsOpeningLevel();
    void countTopUpAndAdd();
    void countDeleteOnlyNewItems();
    void countNothingBought();
    void packageSoldOntoCard();
    void packageWithoutChoiceAndModify();
    void packageSaveChecks_data();
    void packageSaveChecks();
    void valuesThatBookNothing_data();
    void valuesThatBookNothing();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void smsLoginRefusedBeforeWriting_data();
    void smsLoginRefusedBeforeWriting();
};

// The bonus is paid × multiplier − paid, rounded to cents, and the credited amount is paid plus
// that rounded bonus. For 33 at 1.15 the product is 37.95, so the bonus is 4.95.
void TestRecharge::proposedBonus_data()
{
    QTest::addColumn<double>("multiplier");  // as the column stores it
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("bonus");
    QTest::addColumn<QString>("credited");
    QTest::newRow("1.15 × 33") << 1.15 << "33" << "4.95" << "37.95";
    QTest::newRow("1.1 × 1000") << 1.1 << "1000" << "100" << "1100";
    QTest::newRow("不优惠") << 1.0 << "500" << "0" << "500";
    QTest::newRow("1.2 × 999") << 1.2 << "999" << "199.8" << "1198.8";
    // A multiplier of 0 gives 500 × 0 − 500 = −500, so the proposal cancels the payment and
    // nothing is credited. Such a member needs a typed bonus, which credits_data covers with 30.
    QTest::newRow("kind 2: M = 0") << 0.0 << "500" << "-500" << "0";
    // The exact bonus is 0.005, half a cent, and must become 0.01. The double nearest to 1.005
    // lies slightly below it, so arithmetic done directly in doubles would round down to 0.
    QTest::newRow("a half cent rounds away from zero") << 1.005 << "1" << "0.01" << "1.01";
    // The mirror image of the first row: rounding depends on the size and not on the sign, so a
    // correction takes back exactly the bonus that the original payment was given.
    QTest::newRow("a negative correction") << 1.15 << "-33" << "-4.95" << "-37.95";
    // Nine integer digits is the largest amount the dialogs accept. Cents times a rate in
    // millionths reaches 9.9e16 here, beyond 2^53, above which a double can no longer hold every
    // whole number.
    QTest::newRow("nine digits") << 1.1 << "900000000" << "90000000" << "990000000";
    QTest::newRow("1.1 × 0.35: a double's 0.035 is below the half") << 1.1 << "0.35" << "0.04" << "0.39";
}

void TestRecharge::proposedBonus()
{
    QFETCH(double, multiplier);
    QFETCH(QString, paid);
    QFETCH(QString, bonus);
    QFETCH(QString, credited);
    // The multiplier passes through Rate::fromStored, the same step a value read from a real
    // column needs, so the test covers the conversion from the stored double as well as the
    // multiplication.
    const num::Money b = recharge::proposedBonus(money(paid), num::Rate::fromStored(multiplier));
    QCOMPARE(b, money(bonus));
    // Uses the computed bonus b, not the expected one, so the pair is checked the way the dialog
    // chains the two calls.
    QCOMPARE(recharge::credited(money(paid), b), money(credited));
}

// An empty message together with opens = false stands for a silent refusal: the opening yields no
// member but shows no text. The setup word selects the one thing that openingChecks changes in the
// database.
void TestRecharge::openingChecks_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opens");
    // The mode travels as an int because a test data column needs a type known to Qt's meta-type
    // system; openingChecks casts it back to the enum.
    const int member = int(recharge::Mode::Member), bill = int(recharge::Mode::Bill);
    QTest::newRow("permission") << "deny" << "0001" << member << "对不起，您无权进行会员续费操作！" << false;
    // This row would fail two checks, the permission and the walk-in card. The expected text is
    // the permission one, which fixes the order of the two.
    QTest::newRow("permission before the walk-in card") << "deny" << "0000" << member << "对不起，您无权进行会员续费操作！"
                                                        << false;
    QTest::newRow("empty list") << "" << "" << member << "" << false;
    QTest::newRow("walk-in card") << "" << "0000" << bill << "0000为系统默认的会员，不能续费！" << false;
    QTest::newRow("gone") << "" << "0404" << member << "" << false;
    QTest::newRow("not usable, member page") << "lost" << "0001" << member << "该会员卡的状态是不可用，不能续费！" << false;
    // Same state as the row above, but opened from a bill: only the last word changes, 充值 instead
    // of 续费. The count dialog has no such distinction, which openingChecks allows for further
    // down.
    QTest::newRow("not usable, bill") << "lost" << "0001" << bill << "该会员卡的状态是不可用，不能充值！" << false;
    QTest::newRow("method gone") << "nomethod" << "0001" << member << "" << false;
    QTest::newRow("opens") << "" << "0001" << bill << "" << true;
}

void TestRecharge::openingChecks()
{
    QFETCH(QString, setup);
    QFETCH(QString, card);
    QFETCH(int, mode);
    QFETCH(QString, message);
    QFETCH(bool, opens);
    TestDatabase t;
    auto &db = t.db();
    addMethod(db, "九折卡", 1.1);
    // The discount method row is added under 九折卡 in every case, so "nomethod" gives the member a
    // name that matches no row. An opening has to read the multiplier from that row and cannot go
    // on without it.
    addMember(db, "0001", setup == "nomethod" ? "已删除的方式" : "九折卡", 12.5, 0, true, setup == "lost" ? "不可用" : "可用");
    QString op = kOp;
    if (setup == "deny") {
        op = "小王";
        db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                "values('小王','会员管理','会员续费',0)");
    }
    // Compared in full below: the text, whether a member came back, and the icon, which is Error
    // for a missing permission and Warning for the other refusals that carry a text.
    const recharge::Opening o = recharge::open(db, op, card, recharge::Mode(mode));
    QCOMPARE(o.outcome.notice.text, message);
    QCOMPARE(o.member.has_value(), opens);
    if (message.startsWith("对不起"))
        QCOMPARE(o.outcome.notice.icon, Icon::Error);
    else if (!message.isEmpty())
        QCOMPARE(o.outcome.notice.icon, Icon::Warning);
    if (opens) {
        // The rate is compared in whole millionths: 1.1 is 1100000. This holds exactly, whereas
        // the stored double is only close to 1.1.
        QCOMPARE(o.member->multiplier, num::Rate::fromMicro(1100000));
        QCOMPARE(o.member->methodDescription, QStringLiteral("实际款=所付存款*1.1"));
        QCOMPARE(o.member->balance, money("12.5"));
        QCOMPARE(o.member->level, QStringLiteral("普通会员"));
    }

    // The count and package dialogs check the same in the same order.
    if (setup == "deny")
        db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                "values('小王','会员管理','计次卡续费',0)");
    // Permissions are kept per function, so the denial for 会员续费 above does not cover this dialog
    // and a second row for 计次卡续费 was added first. The remaining rows expect the same messages as
    // the recharge opening, apart from the bill wording.
    const countrecharge::Opening c = countrecharge::open(db, op, countrecharge::kCountFunction, card);
    if (setup == "deny")
        QCOMPARE(c.outcome.notice.text, QStringLiteral("对不起，您无权进行计次卡续费操作！"));
    else if (setup == "nomethod")
        QVERIFY(c.member.has_value());  // the count dialog needs no discount method row
    else
        QCOMPARE(c.outcome.notice.text, message == "该会员卡的状态是不可用，不能充值！"
                                            ? QStringLiteral("该会员卡的状态是不可用，不能续费！")
                                            : message);
}

// The focus column holds the object name of the input the dialog should return to; it is empty
// when the refusal is not about a field. Several rows break more than one rule, and their message
// shows which check comes first.
void TestRecharge::confirmRefusals_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("bonus");
    QTest::addColumn<double>("balance");
    QTest::addColumn<bool>("smsOn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("nothing credited") << "0" << "0" << 0.0 << false << "续费金额不能是零！" << "paidEdit";
    // An empty bonus is read as zero and not as a malformed number. With the SMS switch on and no
    // login, this row also shows that amounts are checked before the login.
    QTest::newRow("zero comes before the SMS login") << "0.00" << "" << 0.0 << true << "续费金额不能是零！" << "paidEdit";
    // 100 − 100 leaves 0 credited, and the zero message wins although the bonus is negative as
    // well. The check on the sum therefore has to come before the check on the bonus's sign.
    QTest::newRow("bonus cancels the payment") << "100" << "-100" << 0.0 << false << "续费金额不能是零！" << "paidEdit";
    // Here 99 would still be credited, so only the sign of the bonus is wrong. A negative bonus is
    // accepted only alongside a negative payment, as in the credits row where −100 takes back −10.
    QTest::newRow("bonus below zero takes from the payment") << "100" << "-1" << 0.0 << false << "赠送金额不能小于零！"
                                                              << "bonusEdit";
    // The balance of 50 could cover a deduction of 20, so the refusal comes from the bonus rule
    // and not from the balance check.
    QTest::newRow("bonus below zero alone") << "0" << "-20" << 50.0 << false << "赠送金额不能小于零！" << "bonusEdit";
    QTest::newRow("paid not a number") << "12a" << "0" << 0.0 << false << "交费金额必须是数字！" << "paidEdit";
    QTest::newRow("bonus not a number") << "100" << "." << 0.0 << false << "赠送金额必须是数字！" << "bonusEdit";
    QTest::newRow("paid too large") << "1000000000" << "0" << 0.0 << false
                                    << "交费金额超出允许的范围（最多九位整数、两位小数）！" << "paidEdit";
    // Each amount has nine digits and passes alone, but the sum 1999999998 has ten. The credited
    // amount needs its own range check for this reason.
    QTest::newRow("sum too large") << "999999999" << "999999999" << 0.0 << false
                                   << "实际存入超出允许的范围（最多九位整数、两位小数）！" << "bonusEdit";
    QTest::newRow("SMS not logged in") << "100" << "0" << 0.0 << true << "请先登录再发短信！" << "";
    // 50 − 50.01 = −0.01, one cent short. A correction may bring the balance down to zero but not
    // past it.
    QTest::newRow("a correction beyond the balance") << "-50.01" << "0" << 50.0 << false
                                                     << "冲减后的卡内余额不能小于零！" << "paidEdit";
}

void TestRecharge::confirmRefusals()
{
    QFETCH(QString, paid);
    QFETCH(QString, bonus);
    QFETCH(double, balance);
    QFETCH(bool, smsOn);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase t;
    auto &db = t.db();
    addMember(db, "0001", "不优惠", balance);
    const QString before = snapshot(db);
    sms::State s;
    s.rechargeSms = smsOn;
    // A listener that reloads on this signal must not be triggered by a refused confirm, so the
    // count has to be 0 afterwards. The spy is created after the setup so that only the confirm is
    // observed.
    QSignalSpy changes(&db.changes(), &Changes::changed);
    const recharge::Result r = recharge::confirm(db, kOp, s, opened(db, "0001"), {paid, bonus, "现金", ""}, kNow);
    QVERIFY(!r.outcome.ok);
    QCOMPARE(r.outcome.notice.text, message);
    // The focus is checked along with the text, since paidEdit and bonusEdit refusals can share
    // similar wording and the dialog uses the name to place the cursor.
    QCOMPARE(r.outcome.focus, focus);
    QVERIFY(!r.done);
    QCOMPARE(snapshot(db), before);
    QCOMPARE(changes.count(), 0);
}

// Points come from the credited amount, bonus included, divided by the base with the fraction
// dropped. The balance after is the balance before plus the credited amount.
void TestRecharge::credits_data()
{
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("bonus");  // empty: the proposed bonus
    QTest::addColumn<bool>("pointsOn");
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("balanceBefore");
    QTest::addColumn<QString>("credited");
    QTest::addColumn<QString>("balanceAfter");
    QTest::addColumn<qint64>("pointsGained");
    QTest::newRow("不优惠 500, base 10") << 1.0 << "500" << "" << true << 0 << 10.0 << 0.0 << "500" << "500" << qint64(50);
    // 999 × 1.2 = 1198.8, and 1198.8 / 100 = 11.988, which gives 11 points and not 12.
    QTest::newRow("1.2 × 999, base 100") << 1.2 << "999" << "" << true << 0 << 100.0 << 0.0 << "1198.8" << "1198.8"
                                         << qint64(11);
    QTest::newRow("bonus overwritten") << 1.0 << "1000" << "50" << true << 0 << 10.0 << 0.0 << "1050" << "1050"
                                       << qint64(105);
    QTest::newRow("bonus alone") << 1.0 << "0" << "20" << true << 0 << 10.0 << 0.0 << "20" << "20" << qint64(2);
    // The proposal for this method would be −500. The typed 30 replaces it completely, so 530 is
    // credited and 53 points follow.
    QTest::newRow("kind 2 with a typed bonus") << 0.0 << "500" << "30" << true << 0 << 10.0 << 0.0 << "530" << "530"
                                               << qint64(53);
    // A base of zero would be a division by zero; it is treated as 1, so 95 gives 95 points.
    QTest::newRow("base 0 counts as 1") << 1.0 << "95" << "" << true << 0 << 0.0 << 0.0 << "95" << "95" << qint64(95);
    QTest::newRow("points at consumption") << 1.0 << "500" << "" << true << 1 << 10.0 << 0.0 << "500" << "500"
                                           << qint64(0);
    QTest::newRow("points off") << 1.0 << "500" << "" << false << 0 << 10.0 << 0.0 << "500" << "500" << qint64(0);
    // A correction runs the same path with the sign turned: 300 − 100 = 200, and −100 / 10 takes
    // 10 points back from the 20 the member starts with.
    QTest::newRow("a correction") << 1.0 << "-100" << "" << true << 0 << 10.0 << 300.0 << "-100" << "200" << qint64(-10);
    QTest::newRow("a correction takes its bonus back") << 1.1 << "-100" << "-10" << false << 0 << 10.0 << 300.0
                                                       << "-110" << "190" << qint64(0);
    QTest::newRow("1.15 × 33 in cents") << 1.15 << "33" << "" << false << 0 << 10.0 << 0.1 << "37.95" << "38.05"
                                        << qint64(0);
    // Sums and quotients a double gets wrong.
    QTest::newRow("0.1 on 0.2") << 1.0 << "0.1" << "" << false << 0 << 10.0 << 0.2 << "0.1" << "0.3" << qint64(0);
    QTest::newRow("129.26 less 29.26") << 1.0 << "-29.26" << "" << false << 0 << 10.0 << 129.26 << "-29.26" << "100"
                                       << qint64(0);
    // The credited amount is 0.2 + 0.1 = 0.30. Dividing 0.3 by 0.1 in doubles gives
    // 2.9999999999999996, which would drop to 2 points, so the quotient has to be taken on exact
    // amounts.
    QTest::newRow("0.30 at a base of 0.10 is 3 points") << 1.0 << "0.2" << "0.1" << true << 0 << 0.1 << 0.0 << "0.3"
                                                        << "0.3" << qint64(3);
}

void TestRecharge::credits()
{
    QFETCH(double, multiplier);
    QFETCH(QString, paid);
    QFETCH(QString, bonus);
    QFETCH(bool, pointsOn);
    QFETCH(int, rule);
    QFETCH(double, base);
    QFETCH(double, balanceBefore);
    QFETCH(QString, credited);
    QFETCH(QString, balanceAfter);
    QFETCH(qint64, pointsGained);
    TestDatabase t;
    auto &db = t.db();
    addMethod(db, "方式", multiplier, multiplier == 0.0 ? 2 : 1);
    // Starting at 20 points and not 0 makes sure the gain is added to the existing total instead
    // of replacing it, and leaves room for the correction that takes 10 away.
    addMember(db, "0001", "方式", balanceBefore, 20);
    addMember(db, "0002", "方式", 7, 3);  // another card stays as it was
    setPoints(db, pointsOn, rule, base);
    const recharge::Member m = opened(db, "0001");
    // An empty column stands for an untouched bonus field: the proposal is turned into two-decimal
    // text and handed over as if typed, so the row also covers the way from amount to text and
    // back.
    const QString typedBonus = bonus.isEmpty() ? recharge::proposedBonus(money(paid), m.multiplier).twoDecimals() : bonus;

    QSignalSpy member(&db.changes(), &Changes::member);
    QSignalSpy rows(&db.changes(), &Changes::recharges);
    // Operator, payment method and note differ from the values used elsewhere, so the stored row
    // shows that they come from these arguments. The spaces around the note must be gone in the
    // stored row.
    const recharge::Result r = recharge::confirm(db, "收银员甲", sms::State{}, m, {paid, typedBonus, "微信", " 备注 "}, kNow);
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.notice.text));
    QVERIFY(r.done);
    QCOMPARE(r.done->credited, money(credited));
    QCOMPARE(r.done->balance, money(balanceAfter));
    QCOMPARE(r.done->points, 20 + pointsGained);

    const db::Rows after = db.query("select [卡内余额],[会员积分],[会员卡等级] from [会员信息] where [会员卡号]='0001'");
    QCOMPARE(after.money(0, "卡内余额"), money(balanceAfter));
    // The money comparison above goes through a conversion to cents, which would absorb a small
    // error in the stored double. This looks at the raw value instead.
    QVERIFY(wholeCents(after.value(0, "卡内余额")));
    QCOMPARE(after.integer(0, "会员积分"), 20 + pointsGained);
    const db::Rows other = db.query("select [卡内余额],[会员积分] from [会员信息] where [会员卡号]='0002'");
    QCOMPARE(other.number(0, "卡内余额"), 7.0);
    QCOMPARE(other.integer(0, "会员积分"), 3);

    const db::Rows h = recharges(db);
    QCOMPARE(h.count(), 1);
    QCOMPARE(h.text(0, "会员卡号"), QStringLiteral("0001"));
    QCOMPARE(h.text(0, "会员姓名"), QStringLiteral("会员0001"));
    QCOMPARE(h.text(0, "交费日期"), QStringLiteral("2026-03-07 14:05:00"));
    QCOMPARE(h.text(0, "付款方式"), QStringLiteral("微信"));
    // The row keeps what was paid and what was credited as separate amounts, so a bonus of 50 on
    // 1000 shows as 1000 and 1050.
    QCOMPARE(h.money(0, "交费金额"), money(paid));
    QCOMPARE(h.money(0, "实际到账"), money(credited));
    QVERIFY(wholeCents(h.value(0, "交费金额")) && wholeCents(h.value(0, "实际到账")));
    QCOMPARE(h.text(0, "操作员"), QStringLiteral("收银员甲"));
    QCOMPARE(h.text(0, "备注"), QStringLiteral("备注"));
    QCOMPARE(h.text(0, "充值类型"), QStringLiteral("储值充值"));

    // One confirm sends one member signal, carrying the card number, and one recharges signal. A
    // second signal would make listeners reload twice for the same change.
    QCOMPARE(member.count(), 1);
    QCOMPARE(member.at(0).at(0).toString(), QStringLiteral("0001"));
    QCOMPARE(rows.count(), 1);
}

void TestRecharge::levelFollowsPointsButRowKeepsOpeningLevel()
{
    TestDatabase t;
    auto &db = t.db();
    // The column marked 上 holds the lower bound, 100, and the one marked 下 the upper bound, 199.
    // Swapping them would leave a range that no points total falls into.
    db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
            "values('02','银卡',0.9,0.9,100,199)");
    setPoints(db, true, 0, 10);
    addMember(db, "0001", "不优惠", 0, 50, true);
    addMember(db, "0002", "不优惠", 0, 50, false);

    // 50 points plus 500 / 10 gives exactly 100, so the lower bound itself has to count as inside
    // the level.
    const recharge::Result up = recharge::confirm(db, kOp, {}, opened(db, "0001"), {"500", "0", "现金", ""}, kNow);
    QVERIFY(up.done);
    QCOMPARE(up.done->newLevel, std::optional<QString>("银卡"));
    QCOMPARE(db.scalar("select [会员卡等级] from [会员信息] where [会员卡号]='0001'").toString(), QStringLiteral("银卡"));
    QCOMPARE(db.scalar("select [会员积分] from [会员信息] where [会员卡号]='0001'").toLongLong(), 100);
    // The history row records the level the card had when the dialog was opened, although the same
    // confirm raises it to 银卡.
    QCOMPARE(db.scalar("select [会员卡等级] from [会员充值] where [会员卡号]='0001'").toString(), QStringLiteral("普通会员"));

    // Without automatic upgrade, and with points at consumption, the level stays.
    const recharge::Result kept = recharge::confirm(db, kOp, {}, opened(db, "0002"), {"500", "0", "现金", ""}, kNow);
    QVERIFY(kept.done && !kept.done->newLevel);
    QCOMPARE(db.scalar("select [会员卡等级] from [会员信息] where [会员卡号]='0002'").toString(), QStringLiteral("普通会员"));
    // With rule 1 a recharge earns no points. The member is put at 150 points, inside the 银卡 range
    // but still 普通会员, to show that the level is left alone when the recharge brings no points, and
    // is not simply recomputed from the total.
    setPoints(db, true, 1, 10);
    db.exec("update [会员信息] set [会员积分]=150,[会员卡等级]='普通会员' where [会员卡号]='0001'");
    const recharge::Result none = recharge::confirm(db, kOp, {}, opened(db, "0001"), {"500", "0", "现金", ""}, kNow);
    QVERIFY(none.done && !none.done->newLevel);
    QCOMPARE(db.scalar("select [会员卡等级] from [会员信息] where [会员卡号]='0001'").toString(), QStringLiteral("普通会员"));
    QCOMPARE(db.scalar("select [会员积分] from [会员信息] where [会员卡号]='0001'").toLongLong(), 150);
}

void TestRecharge::countTopUpAndAdd()
{
    TestDatabase t;
    auto &db = t.db();
    addGoods(db, "0005", "面部护理");
    addGoods(db, "0007", "肩颈按摩");
    addMember(db, "0001", "不优惠", 80, 5, true, "可用", 3);
    holdCounts(db, "0001", "0005", "面部护理", 3, 50);
    // Opening the count dialog also fills the scratch table from the card's held counts. Purchases
    // are collected there, and the store stays unchanged until the confirm.
    const countrecharge::Opening o = countrecharge::open(db, kOp, countrecharge::kCountFunction, "0001", kNow);
    QVERIFY(o.member);
    db::Rows s = countitems::scratchRows(db);
    QCOMPARE(s.count(), 1);
    // In the scratch table 剩余次数 is the running total, held plus bought, while 本次次数 is only what is
    // bought now. A freshly loaded row therefore shows 3 and 0.
    QCOMPARE(s.integer(0, "剩余次数"), 3);
    QCOMPARE(s.integer(0, "本次次数"), 0);

    // Topped up twice before one confirm: one scratch row, one 会员充值 row.
    QVERIFY(countitems::addItem(db, {"0005", "面部护理", "6", "60"}, nullptr, kNow).ok);
    QVERIFY(countitems::addItem(db, {"0005", "面部护理", "4", "40"}, nullptr, kNow).ok);
    // Added a minute later than the others and before the confirm. The history row must show this
    // item's own time, 14:06, and not the time of the confirm.
    QVERIFY(countitems::addItem(db, {"0007", "肩颈按摩", "2", "30.5"}, nullptr, kNow.addSecs(60)).ok);
    addGoods(db, "0009", "修眉");
    QVERIFY(countitems::addItem(db, {"0009", "", "0", "0"}, nullptr, kNow).ok);  // nothing bought
    // 60 + 40 + 30.5 + 0; the 50 paid earlier for the held counts is not part of it.
    QCOMPARE(countrecharge::feeTotal(db), money("130.5"));
    QCOMPARE(countitems::scratchRows(db).text(2, "服务名称"), QStringLiteral("修眉"));  // named from the goods

    ScriptedAsker no(false);
    const QString before = snapshot(db);
    // A declined payment question has to end the confirm without a result and without a write. The
    // scratch rows stay usable, since the same purchase is confirmed again right after.
    QVERIFY(!countrecharge::confirmCounts(db, kOp, {}, *o.member, "支付宝", no, kNow).done);
    QCOMPARE(no.asked, QStringList{"提示信息|支付宝收款：130.5元，是否确定？"});
    QCOMPARE(snapshot(db), before);

    ScriptedAsker yes(true);
    sms::State on;
    on.rechargeSms = true;
    on.loginState = "已登录";
    const countrecharge::Result r = countrecharge::confirmCounts(db, "收银员甲", on, *o.member, "支付宝", yes, kNow);
    QVERIFY(r.done);
    // 10 of 0005 plus 2 of 0007 are the 12 bought; with the 3 already held the card ends at 15.
    QCOMPARE(r.done->counts, 12);
    QCOMPARE(r.done->remaining, 15);
    QCOMPARE(r.done->smsAmount, money("130.5"));
    QVERIFY(r.done->notice);
    QCOMPARE(r.done->items.count(), 3);  // the receipt lists every row

    const db::Rows h = recharges(db);
    // 0009 was added with 0 counts, so it appears in the receipt's items but gets neither a
    // history row nor a store row.
    QCOMPARE(h.count(), 2);
    QCOMPARE(h.text(0, "备注"), QStringLiteral("计次交费，项目：面部护理，次数：10"));
    QCOMPARE(h.number(0, "交费金额"), 100.0);
    // The fee buys uses and not balance, so nothing counts as credited. A report that adds up 实际到账
    // would otherwise treat it as stored value.
    QCOMPARE(h.number(0, "实际到账"), 0.0);
    QCOMPARE(h.text(0, "充值类型"), QStringLiteral("计次充值"));
    QCOMPARE(h.text(0, "付款方式"), QStringLiteral("支付宝"));
    QCOMPARE(h.text(0, "会员卡等级"), QStringLiteral("普通会员"));
    QCOMPARE(h.text(1, "备注"), QStringLiteral("计次交费，项目：肩颈按摩，次数：2"));
    QCOMPARE(h.text(1, "交费日期"), QStringLiteral("2026-03-07 14:06:00"));

    const db::Rows store = db.query("select [服务编号],[服务名称],[交费金额],[可用次数] from [会员计次充值] "
                                    "where [会员卡号]='0001' order by [服务编号]");
    QCOMPARE(store.count(), 2);
    // The existing store row is raised, 3 + 10 = 13, and no second row is added for the same
    // service.
    QCOMPARE(store.integer(0, "可用次数"), 13);
    QCOMPARE(store.number(0, "交费金额"), 50.0);  // the first purchase's fee stays
    QCOMPARE(store.integer(1, "可用次数"), 2);
    QCOMPARE(store.number(1, "交费金额"), 30.5);
    const db::Rows m = db.query("select [剩余次数],[卡内余额],[会员积分] from [会员信息] where [会员卡号]='0001'");
    QCOMPARE(m.integer(0, "剩余次数"), 15);
    QCOMPARE(m.number(0, "卡内余额"), 80.0);  // counts never touch the balance or the points
    QCOMPARE(m.integer(0, "会员积分"), 5);
}

void TestRecharge::countDeleteOnlyNewItems()
{
    TestDatabase t;
    auto &db = t.db();
    addGoods(db, "0007", "肩颈按摩");
    addMember(db, "0001", "不优惠", 0, 0, true, "可用", 3);
    holdCounts(db, "0001", "0005", "面部护理", 3, 50);
    holdCounts(db, "0001", "0006", "修眉", 0, 10);  // used up: deletable like a new one
    // Loads the scratch rows directly, without the opening checks. Neither held service exists in
    // the goods table here, and their rows are loaded all the same.
    countrecharge::loadScratch(db, "0001", kNow);
    QVERIFY(countitems::addItem(db, {"0007", "肩颈按摩", "2", "30"}).ok);
    ScriptedAsker yes(true);
    // Whether a row counts as new depends on the counts held before: 0005 has 3 and is refused
    // before any question is asked, so the list of questions must still be empty.
    const Outcome existing = countrecharge::removeNew(db, "0005", yes);
    QCOMPARE(existing.notice.text, QStringLiteral("该服务项目不是新添加的服务项目，不能删除！"));
    QCOMPARE(existing.notice.icon, Icon::Warning);
    QVERIFY(yes.asked.isEmpty());
    QVERIFY(countrecharge::removeNew(db, "0007", yes).ok);
    QVERIFY(countrecharge::removeNew(db, "0006", yes).ok);
    QCOMPARE(yes.asked.count(), 2);
    const db::Rows s = countitems::scratchRows(db);
    QCOMPARE(s.count(), 1);
    QCOMPARE(s.text(0, "服务编号"), QStringLiteral("0005"));
    // The 30 for the deleted item is gone, and the remaining held row adds nothing: the 50 it once
    // cost is not a fee of this purchase.
    QCOMPARE(countrecharge::feeTotal(db), num::Money());
}

void TestRecharge::countNothingBought()
{
    TestDatabase t;
    auto &db = t.db();
    addMember(db, "0001", "不优惠", 0, 0, true, "可用", 3);
    holdCounts(db, "0001", "0005", "面部护理", 3, 50);
    const countrecharge::Opening o = countrecharge::open(db, kOp, countrecharge::kCountFunction, "0001", kNow);
    ScriptedAsker yes(true);
    sms::State on;
    on.rechargeSms = true;
    on.loginState = "已登录";
    const countrecharge::Result r = countrecharge::confirmCounts(db, kOp, on, *o.member, "现金", yes, kNow);
    // The question is asked even when the total is zero, and an accepted zero counts as done. It
    // must still write no history row and leave the total at 3.
    QCOMPARE(yes.asked, QStringList{"提示信息|现金收款：0元，是否确定？"});
    QVERIFY(r.done);
    QVERIFY(!r.done->notice);  // no SMS for nothing paid
    QCOMPARE(r.done->items.count(), 1);
    QCOMPARE(recharges(db).count(), 0);
    QCOMPARE(db.scalar("select [剩余次数] from [会员信息] where [会员卡号]='0001'").toLongLong(), 3);
}

void TestRecharge::packageSoldOntoCard()
{
    TestDatabase t;
    auto &db = t.db();
    addGoods(db, "A01", "洗发");
    addGoods(db, "B01", "脱毛");
    addGoods(db, "C01", "修眉");
    // The package 5 × A + 2 × B, defined through the editor's commands.
    countrecharge::clearPackageItems(db);
    QVERIFY(countrecharge::putPackageItem(db, "A01", "洗发", "5", true).ok);
    QVERIFY(countrecharge::putPackageItem(db, "B01", "脱毛", "", true).ok);  // empty becomes 1
    QCOMPARE(countrecharge::canAddPackageItem(db, "A01").notice.text, QStringLiteral("此服务项目已添加！"));
    QVERIFY(countrecharge::putPackageItem(db, "B01", "脱毛", "2", false).ok);
    // The spaces around number and name must not reach the table, otherwise a later lookup of T01
    // would miss the package.
    QVERIFY(countrecharge::savePackage(db, {" T01 ", " 洗护套餐 ", "300"}, true).ok);
    const db::Rows p = countrecharge::packages(db);
    QCOMPARE(p.count(), 1);
    QCOMPARE(p.text(0, "套餐编号"), QStringLiteral("T01"));
    QCOMPARE(p.text(0, "服务项目"), QStringLiteral("洗发,脱毛"));
    QCOMPARE(p.number(0, "售价"), 300.0);

    addMember(db, "0001", "不优惠", 40, 9, true, "可用", 4);
    holdCounts(db, "0001", "A01", "洗发", 3, 90);
    holdCounts(db, "0001", "C01", "修眉", 1, 20);
    const countrecharge::Opening o = countrecharge::open(db, kOp, countrecharge::kPackageFunction, "0001", kNow);
    QVERIFY(o.member);
    // Choosing a package merges its items into the scratch rows loaded by the opening, so the
    // opening has to come first. A01 goes from 3 to 8, C01 stays untouched with 0 bought, and B01,
    // not held before, is appended behind them.
    const auto chosen = countrecharge::choosePackage(db, "T01", kNow).package;
    QVERIFY(chosen);
    QCOMPARE(chosen->name, QStringLiteral("洗护套餐"));
    QCOMPARE(chosen->price, money("300"));
    const db::Rows s = countitems::scratchRows(db);
    QCOMPARE(s.count(), 3);
    QCOMPARE(s.text(0, "服务编号"), QStringLiteral("A01"));
    QCOMPARE(s.integer(0, "剩余次数"), 8);
    QCOMPARE(s.integer(0, "本次次数"), 5);
    QCOMPARE(s.text(1, "服务编号"), QStringLiteral("C01"));
    QCOMPARE(s.integer(1, "本次次数"), 0);
    QCOMPARE(s.text(2, "服务编号"), QStringLiteral("B01"));
    QCOMPARE(s.integer(2, "剩余次数"), 2);
    QCOMPARE(s.integer(2, "本次次数"), 2);

    ScriptedAsker yes(true);
    const countrecharge::Result r = countrecharge::confirmPackage(db, kOp, {}, *o.member, chosen, "现金", yes, kNow);
    QCOMPARE(yes.asked, QStringList{"提示信息|现金收款：300元，是否确定？"});
    QVERIFY(r.done);
    const db::Rows h = recharges(db);
    // One row for the package carries the full 300, followed by one row per item with a fee of 0.
    // Putting the price on the items as well would count the same payment more than once. C01 was
    // not part of the package and gets no row.
    QCOMPARE(h.count(), 3);
    QCOMPARE(h.text(0, "充值类型"), QStringLiteral("套餐充值"));
    QCOMPARE(h.number(0, "交费金额"), 300.0);
    QCOMPARE(h.number(0, "实际到账"), 0.0);
    QCOMPARE(h.text(0, "备注"), QStringLiteral("套餐交费，套餐名称：洗护套餐"));
    QCOMPARE(h.text(1, "备注"), QStringLiteral("套餐交费，项目：洗发，次数：5"));
    QCOMPARE(h.text(1, "充值类型"), QStringLiteral("计次充值"));
    QCOMPARE(h.number(1, "交费金额"), 0.0);
    QCOMPARE(h.text(2, "备注"), QStringLiteral("套餐交费，项目：脱毛，次数：2"));
    const db::Rows store = db.query("select [服务编号],[交费金额],[可用次数] from [会员计次充值] "
                                    "where [会员卡号]='0001' order by [服务编号]");
    QCOMPARE(store.count(), 3);
    QCOMPARE(store.integer(0, "可用次数"), 8);
    // A top-up leaves the fee of the first purchase, 90, as it was; the service that is new on the
    // card is stored with a fee of 0, because the price belongs to the package row.
    QCOMPARE(store.number(0, "交费金额"), 90.0);
    QCOMPARE(store.integer(1, "可用次数"), 2);
    QCOMPARE(store.number(1, "交费金额"), 0.0);
    QCOMPARE(store.integer(2, "可用次数"), 1);
    const db::Rows m = db.query("select [剩余次数],[卡内余额],[会员积分] from [会员信息] where [会员卡号]='0001'");
    // 4 held + 5 + 2 = 11, which equals the sum of the three store rows, 8 + 2 + 1.
    QCOMPARE(m.integer(0, "剩余次数"), 11);
    QCOMPARE(m.number(0, "卡内余额"), 40.0);
    QCOMPARE(m.integer(0, "会员积分"), 9);

    // Deleting the package leaves the members their counts.
    QVERIFY(countrecharge::removePackage(db, "T01", yes).ok);
    QVERIFY(countrecharge::packages(db).isEmpty());
    QCOMPARE(db.scalar("select count(*) from [套餐项目]").toLongLong(), 0);
    QCOMPARE(db.scalar("select sum([可用次数]) from [会员计次充值] where [会员卡号]='0001'").toLongLong(), 11);
}

void TestRecharge::packageWithoutChoiceAndModify()
{
    TestDatabase t;
    auto &db = t.db();
    addGoods(db, "A01", "洗发");
    addGoods(db, "B01", "脱毛");
    countrecharge::clearPackageItems(db);
    QVERIFY(countrecharge::putPackageItem(db, "A01", "洗发", "5", true).ok);
    QVERIFY(countrecharge::putPackageItem(db, "B01", "脱毛", "2", true).ok);
    QVERIFY(countrecharge::savePackage(db, {"T01", "洗护套餐", "300"}, true).ok);

    // Modify replaces the items; a goods that vanished drops out of the package.
    db.exec("delete from [商品信息] where [商品编号]='B01'");
    // Loading for editing rebuilds the editor list from the saved package and keeps only items
    // whose goods still exist, so of A01 and B01 one is left.
    countrecharge::loadPackageItems(db, "T01");
    QCOMPARE(countrecharge::editedItems(db).count(), 1);
    QVERIFY(countrecharge::putPackageItem(db, "A01", "洗发", "7", false).ok);
    // Saving with false updates the package with this number and replaces its item rows by the
    // editor list. If the old rows were kept, B01 would still be found in the count below.
    QVERIFY(countrecharge::savePackage(db, {"T01", "洗发套餐", "280"}, false).ok);
    const db::Rows items = db.query("select [项目编号],[可用次数] from [套餐项目] where [套餐编号]='T01'");
    QCOMPARE(items.count(), 1);
    QCOMPARE(items.integer(0, "可用次数"), 7);
    QCOMPARE(countrecharge::packages(db).text(0, "套餐名称"), QStringLiteral("洗发套餐"));
    QCOMPARE(countrecharge::packages(db).text(0, "服务项目"), QStringLiteral("洗发"));
    QVERIFY(countrecharge::packageMatches("T01", "洗发套餐", "洗发"));
    // The search text may sit anywhere in the number, name or item list: "01" is found inside T01,
    // while 脱毛 is no longer part of any of the three.
    QVERIFY(countrecharge::packageMatches("T01", "洗发套餐", "01"));
    QVERIFY(!countrecharge::packageMatches("T01", "洗发套餐", "脱毛"));

    // Confirming without a package books a payment of 0 and changes no counts.
    addMember(db, "0001", "不优惠", 0, 0, true, "可用", 2);
    // The package dialog's opening loads the scratch table again, so nothing from an earlier
    // purchase can be booked by the confirm below.
    const countrecharge::Opening o = countrecharge::open(db, kOp, countrecharge::kPackageFunction, "0001", kNow);
    ScriptedAsker yes(true);
    const countrecharge::Result r = countrecharge::confirmPackage(db, kOp, {}, *o.member, std::nullopt, "微信", yes, kNow);
    QCOMPARE(yes.asked, QStringList{"提示信息|微信收款：0元，是否确定？"});
    QVERIFY(r.done);
    const db::Rows h = recharges(db);
    QCOMPARE(h.count(), 1);
    QCOMPARE(h.text(0, "备注"), QStringLiteral("套餐交费，套餐名称："));
    QCOMPARE(h.number(0, "交费金额"), 0.0);
    QCOMPARE(db.scalar("select [剩余次数] from [会员信息] where [会员卡号]='0001'").toLongLong(), 2);
}

// The early rows break several rules at once, so the message shows the order: number, name, price,
// items, then whether the number is taken. The first row has a blank number, no name, a zero price
// and no items, and must complain about the number.
void TestRecharge::packageSaveChecks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("items");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("number first") << " " << "" << "0" << false << true << "套餐编号不能为空！" << "packageNumberEdit";
    QTest::newRow("name") << "T02" << " " << "0" << false << true << "套餐名称不能为空！" << "packageNameEdit";
    QTest::newRow("price zero") << "T02" << "套餐" << "0.00" << false << true << "套餐售价不能为零！" << "packagePriceEdit";
    QTest::newRow("price not a number") << "T02" << "套餐" << "abc" << true << true << "套餐售价必须是数字！"
                                        << "packagePriceEdit";
    QTest::newRow("price below zero") << "T02" << "套餐" << "-5" << true << true << "套餐售价不能小于零！"
                                      << "packagePriceEdit";
    QTest::newRow("no items") << "T02" << "套餐" << "100" << false << true << "请添加套餐所包含的项目！" << "packageItems";
    QTest::newRow("number taken") << "T01" << "套餐" << "100" << true << true << "该套餐编号已存在！" << "packageNumberEdit";
    // With add = false the number T01 is expected to exist, so the check for a taken number must
    // not apply.
    QTest::newRow("modify keeps the number") << "T01" << "套餐" << "100" << true << false << "" << "";
    QTest::newRow("new") << "T02" << "套餐" << "100" << true << true << "" << "";
}

void TestRecharge::packageSaveChecks()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(bool, items);
    QFETCH(bool, add);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase t;
    auto &db = t.db();
    addGoods(db, "A01", "洗发");
    countrecharge::clearPackageItems(db);
    QVERIFY(countrecharge::putPackageItem(db, "A01", "洗发", "1", true).ok);
    // T01 exists before the save under test, which gives the taken number and the modify case
    // something to meet. The editor list keeps its item after this save, so rows with items = true
    // need no second setup.
    QVERIFY(countrecharge::savePackage(db, {"T01", "原套餐", "50"}, true).ok);
    if (!items)
        countrecharge::clearPackageItems(db);
    const Outcome o = countrecharge::savePackage(db, {number, name, price}, add);
    QCOMPARE(o.ok, message.isEmpty());
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.focus, focus);
    // Only a successful add brings a second package; a refusal and a modify both leave one.
    QCOMPARE(countrecharge::packages(db).count(), message.isEmpty() && add ? 2 : 1);
    if (!message.isEmpty())
        QCOMPARE(countrecharge::packages(db).text(0, "套餐名称"), QStringLiteral("原套餐"));
}

// Expected messages are taken from the constants and functions of the code under test, so a change
// of wording there needs no change here; what is tested is which message is chosen.
void TestRecharge::valuesThatBookNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("count item of no goods") << "unknown item" << countitems::kUnknownService;
    QTest::newRow("goods deleted before the count confirm") << "goods gone, counts" << countitems::serviceGone("脱毛");
    QTest::newRow("goods deleted before the package confirm") << "goods gone, package" << countitems::serviceGone("脱毛");
    QTest::newRow("package item of 0 uses") << "put 0" << countrecharge::kZeroCounts;
    QTest::newRow("package saved with an item of 0 uses") << "save 0" << countrecharge::itemWithoutCounts("脱毛");
    QTest::newRow("package sold with an item of 0 uses") << "sell 0" << countrecharge::itemWithoutCounts("脱毛");
}

// Each is refused with its message and leaves the card, its counts, its
// recharges, the scratch rows and the packages as they were.
void TestRecharge::valuesThatBookNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    TestDatabase t;
    auto &db = t.db();
    cardWithCountsAndPackage(db);
    const countrecharge::Opening o = countrecharge::open(db, kOp, countrecharge::kCountFunction, "0001", kNow);
    QVERIFY(o.member);
    std::optional<countrecharge::Chosen> chosen;
    // The purchase is entered while B01 still exists and the goods row is deleted afterwards. The
    // other order would be refused by addItem already, and the confirm would never be reached.
    if (command == "goods gone, counts")
        QVERIFY(countitems::addItem(db, {"B01", "脱毛", "2", "20"}).ok);
    if (command == "goods gone, package")
        QVERIFY((chosen = countrecharge::choosePackage(db, "T01", kNow).package));
    if (command.startsWith("goods gone"))
        db.exec("delete from [商品信息] where [商品编号]='B01'");
    if (command == "sell 0")  // as an older version could save it
        db.exec("update [套餐项目] set [可用次数]=0 where [项目编号]='B01'");
    // The editor refuses 0 uses when an item is entered, as the "put 0" case shows, so the value
    // is written straight into the editor's table to reach the check in savePackage.
    if (command == "save 0") {
        countrecharge::loadPackageItems(db, "T01");
        db.exec("update [临时套餐项目] set [可用次数]=0 where [项目编号]='B01'");
    }
    // Covers what snapshot leaves out: the saved packages with their items, and the scratch rows
    // of the current purchase, so that a refused command is shown not to disturb a purchase in
    // progress.
    const auto packageRows = [&] {
        QString out;
        for (const QString &sql : {QStringLiteral("select * from [套餐信息]"), QStringLiteral("select * from [套餐项目] order by [项目编号]"),
                                   "select * from [临时计次充值] order by " + db.rowKey()})
            for (const QVariantList &row : db.query(sql).rows)
                for (const QVariant &v : row)
                    out += v.toString() + '|';
        return out;
    };
    // Taken after the damage done by the setup, so that only the command itself can make a
    // difference.
    const QString before = snapshot(db) + packageRows();
    ScriptedAsker yes(true);
    Outcome out;
    if (command == "unknown item")
        out = countitems::addItem(db, {"C09", "", "2", "20"});
    else if (command == "goods gone, counts")
        out = countrecharge::confirmCounts(db, kOp, {}, *o.member, "现金", yes, kNow).outcome;
    else if (command == "goods gone, package")
        out = countrecharge::confirmPackage(db, kOp, {}, *o.member, chosen, "现金", yes, kNow).outcome;
    else if (command == "put 0")
        out = countrecharge::putPackageItem(db, "B01", "脱毛", "0", false);
    else if (command == "save 0")
        out = countrecharge::savePackage(db, {"T01", "洗护套餐", "300"}, false);
    else
        out = countrecharge::choosePackage(db, "T01", kNow).outcome;
    QVERIFY(!out.ok);
    QCOMPARE(out.notice.text, message);
    QCOMPARE(snapshot(db) + packageRows(), before);
}

// Each trigger lets a confirm start and then fails one particular write. In SQLite, raise(abort)
// undoes the current statement but leaves the transaction open, so the writes made before it
// disappear only if the code rolls back.
void TestRecharge::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("stored value: the 会员充值 row")
        << "value" << "create trigger boom before insert on [会员充值] begin select raise(abort,'injected'); end";
    QTest::newRow("stored value: the level")
        << "value"
        << "create trigger boom before update of [会员卡等级] on [会员信息] begin select raise(abort,'injected'); end";
    // A01 is already held, so its counts are raised by an update and pass. The insert happens for
    // B01 only, when the first item has been written and must be taken back.
    QTest::newRow("counts: the second item")
        << "counts"
        << "create trigger boom before insert on [会员计次充值] begin select raise(abort,'injected'); end";
    QTest::newRow("counts: 剩余次数")
        << "counts"
        << "create trigger boom before update of [剩余次数] on [会员信息] begin select raise(abort,'injected'); end";
    // The condition lets the package's own row, of type 套餐充值, go in and fails on the first item
    // row, so there is already a written row to undo.
    QTest::newRow("package: an item row")
        << "package"
        << "create trigger boom before insert on [会员充值] when new.[充值类型]='计次充值' "
           "begin select raise(abort,'injected'); end";
    QTest::newRow("package: 剩余次数")
        << "package"
        << "create trigger boom before update of [剩余次数] on [会员信息] begin select raise(abort,'injected'); end";
}

void TestRecharge::failureLeavesNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, trigger);
    TestDatabase t;
    auto &db = t.db();
    db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
            "values('02','银卡',0.9,0.9,100,199)");
    // With a base of 1 the recharge of 150 gives 150 points, inside the 100 to 199 range. The
    // level therefore changes, and the trigger on 会员卡等级 is really reached.
    setPoints(db, true, 0, 1);
    cardWithCountsAndPackage(db);
    const recharge::Member member = opened(db, "0001");
    const countrecharge::Opening o = countrecharge::open(db, kOp, countrecharge::kCountFunction, "0001", kNow);
    if (command == "counts") {
        QVERIFY(countitems::addItem(db, {"A01", "洗发", "2", "20"}).ok);
        QVERIFY(countitems::addItem(db, {"B01", "脱毛", "1", "15"}).ok);
    } else if (command == "package") {
        QVERIFY(countrecharge::choosePackage(db, "T01", kNow).package);
    }
    const QString before = snapshot(db);
    // Installed after the scratch rows are prepared and the snapshot is taken, so the setup cannot
    // run into it and the error comes from the confirm.
    createFailingTrigger(db, trigger);
    QSignalSpy changes(&db.changes(), &Changes::changed);
    ScriptedAsker yes(true);
    bool failed = false;
    try {
        if (command == "value")
            recharge::confirm(db, kOp, {}, member, {"150", "0", "现金", ""}, kNow);
        else if (command == "counts")
            countrecharge::confirmCounts(db, kOp, {}, *o.member, "现金", yes, kNow);
        else
            countrecharge::confirmPackage(db, kOp, {}, *o.member, countrecharge::Chosen{"T01", "洗护套餐", money("300")}, "现金",
                                          yes, kNow);
    } catch (const db::Error &e) {
        // Looking for the injected text makes sure that the intended write failed. Another
        // database error, such as a misspelt column, would leave failed at false.
        failed = e.text().contains("injected");
    }
    QVERIFY(failed);
    // An open transaction would swallow the next command's writes, and the snapshot below would be
    // read from inside it.
    QVERIFY(!db.inTransaction());
    dropFailingTrigger(db, "boom");
    QCOMPARE(snapshot(db), before);
    // Signals must wait until the data is committed; a listener told earlier would show values
    // that were then rolled back.
    QCOMPARE(changes.count(), 0);
}

void TestRecharge::smsLoginRefusedBeforeWriting_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("stored value") << "value";
    QTest::newRow("counts") << "counts";
    QTest::newRow("package") << "package";
}

// The three confirms share one rule: with the SMS switch on and no login, they stop before asking
// for payment and before writing. An item is put in the scratch table so that the count confirm
// would have something to book.
void TestRecharge::smsLoginRefusedBeforeWriting()
{
    QFETCH(QString, command);
    TestDatabase t;
    auto &db = t.db();
    addMember(db, "0001");
    addGoods(db, "A01", "洗发");
    const countrecharge::Opening o = countrecharge::open(db, kOp, countrecharge::kCountFunction, "0001", kNow);
    QVERIFY(countitems::addItem(db, {"A01", "洗发", "2", "20"}).ok);
    const QString before = snapshot(db);
    sms::State s;
    s.rechargeSms = true;  // and not logged in
    ScriptedAsker yes(true);
    Outcome out;
    if (command == "value")
        out = recharge::confirm(db, kOp, s, opened(db, "0001"), {"100", "0", "现金", ""}, kNow).outcome;
    else if (command == "counts")
        out = countrecharge::confirmCounts(db, kOp, s, *o.member, "现金", yes, kNow).outcome;
    else
        out = countrecharge::confirmPackage(db, kOp, s, *o.member, std::nullopt, "现金", yes, kNow).outcome;
    QCOMPARE(out.notice.text, QStringLiteral("请先登录再发短信！"));
    QCOMPARE(out.notice.icon, Icon::Warning);
    QVERIFY(yes.asked.isEmpty());  // refused before the payment question
    QCOMPARE(snapshot(db), before);
}

// Runs with a QCoreApplication, so no display is needed. The include below is required because the
// Q_OBJECT class is defined in this source file, and its generated code has to be compiled
// together with it.
QTEST_GUILESS_MAIN(TestRecharge)
#include "tst_recharge.moc"
