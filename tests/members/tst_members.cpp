// Member records: the add with its deposit, counts, birthday reminder and
// referral reward; modify; delete; the member password check.

#include "core/Numbers.h"
#include "core/Password.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "members/Members.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "tests/TestSupport.h"

#include <QtTest>

namespace {

// Takes the place of the operator at a confirmation prompt. It replies from a queue and keeps the
// question and caption it was given, so a test can steer the decision and also check the exact
// wording, or that no question was put at all.
class ScriptedAsker : public Asker {
public:
    // The answers are used up front to back, one for each question.
    explicit ScriptedAsker(QList<bool> answers = {}) : answers(std::move(answers)) {}
    bool confirm(const QString &text, const QString &caption) override
    {
        asked << text;
        captions << caption;
        // Once the queue is empty the reply is yes. A default asker therefore agrees to
        // everything, while one built with {false} declines the first question and would agree to
        // a second.
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    QList<bool> answers;
    QStringList asked;
    QStringList captions;
};

// The operator name passed to the commands. It has to be the same string that DeskDatabase puts on
// the operator list, and the recharge rows are compared with it too.
const QString kOperator = QStringLiteral("前台小王");

// A database where the desk's operator is on the list.
struct DeskDatabase : TestDatabase {
    DeskDatabase()
    {
        db().exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,'')"), {{"czry", kOperator}});
    }
};

// Returns an input that members::add() accepts as it stands, so a test changes just the fields it
// is about and a refusal can be traced to that change. The deposit is zero, so without count items
// there is nothing to confirm or to book. Password, mobile, birth date and introducer are left at
// their defaults.
members::MemberInput newMember(const QString &card = QStringLiteral("1001"))
{
    members::MemberInput in;
    in.card = card;
    in.name = QStringLiteral("王丽");
    in.level = QStringLiteral("普通会员");
    in.method = QStringLiteral("不优惠");
    in.points = QStringLiteral("0");
    in.deposit = QStringLiteral("0.00");
    in.payment = QStringLiteral("现金");
    in.discount = QStringLiteral("1");
    in.sex = QStringLiteral("女");
    in.docType = QStringLiteral("身份证");
    in.validDate = QStringLiteral("2027-06-01");
    return in;
}

// Reads a single-value query as a number, mostly for "select count(*)" checks on a whole table or
// on one card.
qint64 count(db::Database &db, const QString &sql, const db::Params &p = {}) { return db.scalar(sql, p).toLongLong(); }

// Counts the rows a card has in a table. An SQL parameter cannot stand for a table name, so the
// name is spliced in between brackets, while the card number is bound.
qint64 rowsOf(db::Database &db, const QString &table, const QString &card)
{
    return count(db, QStringLiteral("select count(*) from [%1] where [会员卡号]=:hykh").arg(table),
                 {{QStringLiteral("hykh"), card}});
}

// Count items are bought of goods in the catalogue.
void addService(db::Database &db, const QString &number, const QString &name)
{
    // The "where not exists" makes repeated calls harmless: a second call with the same number
    // adds no row and leaves the first name in place.
    db.exec("insert into [商品信息] ([商品编号],[商品名称],[预售单价],[所属类别]) "
            "select :no,:name,10,'服务类' where not exists (select 1 from [商品信息] where [商品编号]=:no)",
            {{"no", number}, {"name", name}});
}

// Chooses a count item the way the desk does before a member is saved. No card number is given
// here; members::add() later books the chosen items for the member it creates. A failing QVERIFY2
// leaves only this helper, so the calling test is marked as failed but runs on.
void addCountItem(db::Database &db, const QString &number, const QString &name, int counts, const QString &fee)
{
    // The goods must be in the catalogue first, because a count item whose goods are missing is
    // refused when the member is added.
    addService(db, number, name);
    const Outcome o = countitems::addItem(db, {number, name, QString::number(counts), fee});
    QVERIFY2(o.ok, qPrintable(o.notice.text));
}

// Turns an amount literal into Money, so that stored amounts are compared as money and not as
// doubles. The parsed value is taken without a check, so pass only text that parses.
num::Money money(const QString &text) { return num::Money::parse(text).value(); }

}  // namespace

// Each test opens its own DeskDatabase, so no test depends on rows left by another and they can
// run singly or in any order. A slot whose name ends in _data supplies the rows for the slot of
// the same name, which then runs once per row with a new database each time.
class TestMembers : public QObject {
    Q_OBJECT
private slots:
    void addWithoutMoneyAsksNothingButFilesTheBirthdayReminder();
    void addWithDepositAndCountsBooksEveryRecharge();
    void countItemWithoutCountsOnlyRaisesTheAmount();
    void countItemOfDeletedGoodsIsRefused();
    void birthdayForms_data();
    void birthdayForms();
    void referralReward_data();
    void referralReward();
    void depositRoundedToTheCent();
    void addRefusals_data();
    void addRefusals();
    void failurePartWayLeavesNothing();
    void rechargeNotice_data();
    void rechargeNotice();
    void modifyPassword_data();
    void modifyPassword();
    void modifyRewritesTheRecordAndTheBirthdayFormat();
    void modifyKeepsPointsAnotherDeskAdded();
    void modifyOfAMemberGoneMeanwhileIsRefused();
    void walkInCardIsNeverModifiedOrDeleted();
    void deleteRemovesEverythingButHangBills();
    void commandsCheckTheirGrant_data();
    void commandsCheckTheirGrant();
    void passwordCheck_data();
    void passwordCheck();
    void dueRemindersListAndDelete();
};

// Adds a member with no deposit and no count items. No question, recharge row or SMS notice may
// result, but the member record and one birthday reminder must be written even though no birth
// date was given.
void TestMembers::addWithoutMoneyAsksNothingButFilesTheBirthdayReminder()
{
    DeskDatabase t;
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    // Card, name and password carry blanks that must be gone after the add. The confirmation has
    // none, so " 8866 " and "8866" count as equal only if both are trimmed before they are
    // compared.
    in.card = QStringLiteral("  1001 ");
    in.name = QStringLiteral(" 王丽 ");
    in.password = QStringLiteral(" 8866 ");
    in.confirm = QStringLiteral("8866");
    // An occupation of blanks only is treated as empty and stored as 未填.
    in.occupation = QStringLiteral("   ");
    const members::AddResult r = members::add(t.db(), kOperator, sms::State{}, in, asker);
    QVERIFY(r.outcome.ok);
    QVERIFY(asker.asked.isEmpty());
    QVERIFY(!r.notice);
    // A zero deposit must leave no recharge row behind, not a row with amount 0.
    QCOMPARE(rowsOf(t.db(), "会员充值", "1001"), 0);
    QCOMPARE(rowsOf(t.db(), "会员计次充值", "1001"), 0);

    const db::Rows m = members::read(t.db(), "1001");
    QCOMPARE(m.count(), 1);
    QCOMPARE(m.text(0, "会员姓名"), QStringLiteral("王丽"));
    QCOMPARE(m.number(0, "卡内余额"), 0.0);
    QCOMPARE(m.integer(0, "剩余次数"), 0);
    QCOMPARE(m.number(0, "积分余额"), 0.0);
    QCOMPARE(m.text(0, "单位职业"), QStringLiteral("未填"));
    QCOMPARE(m.text(0, "当前状态"), QStringLiteral("可用"));
    // No time is passed to add() here, so the joining date is taken from the clock. Only the first
    // ten characters, the date, are compared.
    QCOMPARE(m.text(0, "加入日期").left(10), QDate::currentDate().toString("yyyy-MM-dd"));
    QCOMPARE(m.text(0, "有效日期"), QStringLiteral("2027-06-01 00:00:00"));
    QCOMPARE(m.text(0, "备注信息"), QString());
    const QString stored = m.text(0, "会员密码");
    // The stored value cannot be compared with the typed text, so the test checks that it has the
    // form of a hash and that the trimmed password matches it.
    QVERIFY(password::isHash(stored));
    QVERIFY(password::matches("8866", stored));

    const db::Rows e = t.db().query("select * from [事件提醒] where [会员卡号]='1001'");
    QCOMPARE(e.count(), 1);
    QCOMPARE(e.text(0, "会员姓名"), QStringLiteral("王丽"));
    QCOMPARE(e.text(0, "提醒状态"), QStringLiteral("1:未联系"));
    QCOMPARE(e.text(0, "提醒方式"), QStringLiteral("5:生日提醒"));
    QCOMPARE(e.text(0, "提醒时间"), QStringLiteral("生日前3天"));  // 生日提醒天数 of the delivered file
    QCOMPARE(e.text(0, "提醒内容"), QStringLiteral("生日提醒"));
    QCOMPARE(e.text(0, "联系结果"), QString());
}

// Follows one payment made up of a deposit and two count items: one question for the total, one
// recharge row per part, one count row per item, and the sums on the member record.
void TestMembers::addWithDepositAndCountsBooksEveryRecharge()
{
    DeskDatabase t;
    // Amounts whose sum a double does not hold exactly.
    addCountItem(t.db(), "0005", "面部护理", 10, "50.1");
    addCountItem(t.db(), "0007", "肩颈按摩", 4, "30.2");
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    in.deposit = QStringLiteral("99.7");
    // A fixed time is handed to add(), so the time on the deposit row can be compared exactly.
    const QDateTime now(QDate(2026, 3, 7), QTime(14, 5, 0));
    QVERIFY(members::add(t.db(), kOperator, sms::State{}, in, asker, now).outcome.ok);

    // The question shows the sum of all parts: 99.7 + 50.1 + 30.2 = 180. It must read 180 with no
    // trailing digits, which adding doubles might bring in. The whole list is compared, so a
    // second question would fail the test as well.
    QCOMPARE(asker.asked, QStringList{QStringLiteral("现金收款：180元，是否确定？")});
    QCOMPARE(asker.captions, QStringList{QStringLiteral("提示信息")});
    // The checks below go by position, so the order matters: the deposit row first, then the items
    // in the order they were chosen.
    const db::Rows r = t.db().query("select * from [会员充值] where [会员卡号]='1001' order by " + t.db().rowKey());
    QCOMPARE(r.count(), 3);
    QCOMPARE(r.text(0, "充值类型"), QStringLiteral("储值充值"));
    QCOMPARE(r.money(0, "交费金额"), money("99.7"));
    QCOMPARE(r.money(0, "实际到账"), money("99.7"));
    QCOMPARE(r.text(0, "交费日期"), QStringLiteral("2026-03-07 14:05:00"));
    QCOMPARE(r.text(0, "操作员"), kOperator);
    QCOMPARE(r.text(0, "付款方式"), QStringLiteral("现金"));
    QCOMPARE(r.text(0, "会员卡等级"), QStringLiteral("普通会员"));
    QCOMPARE(r.text(1, "充值类型"), QStringLiteral("计次充值"));
    QCOMPARE(r.money(1, "交费金额"), money("50.1"));
    // A count item's fee is paid but not credited to the stored value: 50.1 is paid and 0 arrives.
    QCOMPARE(r.number(1, "实际到账"), 0.0);
    QCOMPARE(r.text(1, "备注"), QStringLiteral("计次交费，项目：面部护理，次数：10"));
    QCOMPARE(r.text(2, "备注"), QStringLiteral("计次交费，项目：肩颈按摩，次数：4"));
    QCOMPARE(r.money(2, "交费金额"), money("30.2"));

    const db::Rows c = t.db().query("select * from [会员计次充值] where [会员卡号]='1001' order by [服务编号]");
    QCOMPARE(c.count(), 2);
    QCOMPARE(c.text(0, "服务名称"), QStringLiteral("面部护理"));
    QCOMPARE(c.integer(0, "可用次数"), 10);
    QCOMPARE(c.money(0, "交费金额"), money("50.1"));
    QCOMPARE(c.text(0, "交费日期"), r.text(1, "交费日期"));  // the item's own time, also on its recharge row
    QCOMPARE(c.integer(1, "可用次数"), 4);

    const db::Rows m = members::read(t.db(), "1001");
    // The remaining counts are the sum over both items, 10 + 4 = 14.
    QCOMPARE(m.integer(0, "剩余次数"), 14);
    // Only the deposit enters the balance, so it is 99.7 and not the 180 that was paid.
    QCOMPARE(m.money(0, "卡内余额"), money("99.7"));
    QCOMPARE(m.integer(0, "会员积分"), 0);  // no points for the deposit
}

void TestMembers::countItemWithoutCountsOnlyRaisesTheAmount()
{
    // A fee for no counts would be asked for and booked nowhere: the count
    // item dialog refuses it, so the new member pays only what is booked.
    DeskDatabase t;
    // The goods exist, so the refusal that follows can only be about the fee and not about missing
    // goods.
    addService(t.db(), "0005", "面部护理");
    const Outcome refused = countitems::addItem(t.db(), {"0005", "面部护理", "0", "20"});
    QCOMPARE(refused.notice.text, countitems::kFeeWithoutCounts);
    // An item with neither counts nor fee is accepted. It is chosen when the member is added, yet
    // it must cause no question and no row.
    addCountItem(t.db(), "0007", "修眉", 0, "0");
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    in.payment = QStringLiteral("微信");
    in.mobile = QStringLiteral("13800000000");
    sms::State s;
    // Logged in, recharge SMS switched on and a mobile number given: with all of this in place,
    // the missing notice below comes from the zero amount alone.
    s.loginState = QStringLiteral("已登录");
    s.rechargeSms = true;
    const members::AddResult r = members::add(t.db(), kOperator, s, in, asker);
    QVERIFY(r.outcome.ok);
    QVERIFY(asker.asked.isEmpty());
    QVERIFY(!r.notice);
    QCOMPARE(rowsOf(t.db(), "会员充值", "1001"), 0);
    QCOMPARE(rowsOf(t.db(), "会员计次充值", "1001"), 0);
    QCOMPARE(members::read(t.db(), "1001").integer(0, "剩余次数"), 0);
}

// Goods can vanish between choosing a count item and saving the member. The add must then be
// refused as a whole, with the deposit of 100 left unbooked too, and not be carried out without
// the item.
void TestMembers::countItemOfDeletedGoodsIsRefused()
{
    DeskDatabase t;
    addCountItem(t.db(), "0005", "面部护理", 10, "50");
    // This has to come after addCountItem(), which puts the goods into the catalogue itself.
    t.db().exec("delete from [商品信息] where [商品编号]='0005'");
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    in.deposit = QStringLiteral("100");
    const members::AddResult r = members::add(t.db(), kOperator, sms::State{}, in, asker);
    QVERIFY(!r.outcome.ok);
    QCOMPARE(r.outcome.notice.text, countitems::serviceGone("面部护理"));
    // Neither the member nor a recharge, count or reminder row may exist. The last three tables
    // are counted without a card filter because nothing else in this database fills them.
    QCOMPARE(members::read(t.db(), "1001").count(), 0);
    QCOMPARE(count(t.db(), "select count(*) from [会员充值]"), 0);
    QCOMPARE(count(t.db(), "select count(*) from [会员计次充值]"), 0);
    QCOMPARE(count(t.db(), "select count(*) from [事件提醒]"), 0);
}

// A birth date appears in three forms: the stored date with a midnight time, the month and day
// shown on the record, and the format kept in the birthday reminder. For 1990-03-07 these are
// 1990-03-07 00:00:00, 03-07 and 0307.
void TestMembers::birthdayForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("format");
    QTest::newRow("a birth date") << "1990-03-07" << QVariant("1990-03-07 00:00:00") << "03-07" << "0307";
    // Without a birth date the stored date is null, the record shows 00-00 and the reminder's
    // format is empty.
    QTest::newRow("none") << "" << QVariant() << "00-00" << "";
}

void TestMembers::birthdayForms()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(QString, format);
    DeskDatabase t;
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    in.birthDate = typed;
    QVERIFY(members::add(t.db(), kOperator, sms::State{}, in, asker).outcome.ok);
    const db::Rows m = members::read(t.db(), "1001");
    // Null is compared separately, since reading the column as text would not tell a null date
    // from an empty string.
    QCOMPARE(m.value(0, "出生日期").isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(m.text(0, "出生日期"), stored.toString());
    QCOMPARE(m.text(0, "生日格式"), shown);
    QCOMPARE(t.db().scalar("select [提醒格式] from [事件提醒] where [会员卡号]='1001'").toString(), format);
}

void TestMembers::referralReward_data()
{
    QTest::addColumn<bool>("rewardOn");
    QTest::addColumn<bool>("upgrade");
    QTest::addColumn<QString>("level");
    QTest::addColumn<qint64>("points");
    QTest::addColumn<QString>("expectedLevel");
    // levels in table order: 普通会员 0-0, 银卡 100-199, 金卡 100-300
    QTest::newRow("95 + 10 reaches 银卡") << true << true << "普通会员" << qint64(105) << "银卡";
    // The points are credited as in the row above, 95 + 10 = 105, but the level moves only if the
    // introducer's record allows automatic upgrades.
    QTest::newRow("without upgrade the level stays") << true << false << "普通会员" << qint64(105) << "普通会员";
    // With the reward switched off the 95 points stay, so there is no new total that could lift
    // the level, even though upgrading is allowed.
    QTest::newRow("reward off") << false << true << "普通会员" << qint64(95) << "普通会员";
    // 105 lies in both 100-199 and 100-300. An introducer who is already 银卡 keeps that level and
    // is not moved on to 金卡, whose range fits as well.
    QTest::newRow("own level is not passed over") << true << true << "银卡" << qint64(105) << "银卡";
}

// Adds an introducer with 95 points, then a member who names him, and checks that the reward and a
// possible upgrade reach the introducer only.
void TestMembers::referralReward()
{
    QFETCH(bool, rewardOn);
    QFETCH(bool, upgrade);
    QFETCH(QString, level);
    QFETCH(qint64, points);
    QFETCH(QString, expectedLevel);
    DeskDatabase t;
    db::Database &db = t.db();
    db.exec("update [积分设置] set [推荐奖励]=:on,[推荐分数]=10", {{"on", rewardOn ? 1 : 0}});
    // The two added levels overlap from 100 to 199 on purpose. A total of 105 fits both, so the
    // result shows which of them is picked.
    db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
            "values('02','银卡',0.9,0.95,100,199)");
    db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
            "values('03','金卡',0.8,0.9,100,300)");
    ScriptedAsker asker;
    // The introducer must be on file before the second add, which looks him up by his card number.
    members::MemberInput introducer = newMember("0801");
    introducer.level = level;
    introducer.points = "95";
    introducer.autoUpgrade = upgrade;
    QVERIFY(members::add(db, kOperator, sms::State{}, introducer, asker).outcome.ok);

    members::MemberInput in = newMember("0802");
    // The blanks must be trimmed both for finding the introducer and for the value stored on the
    // new record, which is checked below.
    in.introducer = " 0801 ";
    in.points = "5";
    QVERIFY(members::add(db, kOperator, sms::State{}, in, asker).outcome.ok);

    const db::Rows i = members::read(db, "0801");
    QCOMPARE(i.integer(0, "会员积分"), points);
    QCOMPARE(i.text(0, "会员卡等级"), expectedLevel);
    const db::Rows n = members::read(db, "0802");
    QCOMPARE(n.text(0, "介绍人"), QStringLiteral("0801"));
    QCOMPARE(n.integer(0, "会员积分"), 5);  // the new member himself earns nothing
}

// 100.123456 is rounded to 100.12 before it is used, so the question, the member's balance and
// both amounts on the recharge row show the same figure.
void TestMembers::depositRoundedToTheCent()
{
    DeskDatabase t;
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    in.deposit = "100.123456";
    QVERIFY(members::add(t.db(), kOperator, sms::State{}, in, asker).outcome.ok);
    QCOMPARE(asker.asked, QStringList{"现金收款：100.12元，是否确定？"});
    QCOMPARE(members::read(t.db(), "1001").number(0, "卡内余额"), 100.12);
    const db::Rows r = t.db().query("select [交费金额],[实际到账] from [会员充值] where [会员卡号]='1001'");
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.number(0, "交费金额"), 100.12);
    QCOMPARE(r.number(0, "实际到账"), 100.12);
}

// Each row describes a change to a valid input as parts separated by semicolons: key=value sets a
// field, and the bare words count, sms and cancel set up something else. Rows with two faults pin
// down the order of the checks, because only the first fault is reported.
void TestMembers::addRefusals_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("focus");
    // The icon column is an int, so the enum values are converted here and again where they are
    // compared.
    const int E = int(Icon::Error), W = int(Icon::Warning);
    QTest::newRow("card") << "card=" << "会员卡号不能为空！" << E << "cardEdit";
    QTest::newRow("blank card before name") << "card= ;name=" << "会员卡号不能为空！" << E << "cardEdit";
    QTest::newRow("name") << "name= " << "会员姓名不能为空！" << E << "nameEdit";
    QTest::newRow("name before passwords") << "name=;password=1;confirm=2" << "会员姓名不能为空！" << E << "nameEdit";
    // The level is empty as well, so this row also shows that the passwords are compared before
    // the level is checked.
    QTest::newRow("passwords differ") << "password=1;confirm=2;level=" << "两次输入的会员密码不同，请重新输入！" << W
                                      << "passwordEdit";
    QTest::newRow("level before method") << "level=;method=" << "会员卡等级不能为空！" << E << "levelBox";
    QTest::newRow("method") << "method=" << "优惠方式不能为空！" << E << "methodBox";
    QTest::newRow("birth date unreadable") << "birth=1990-13-45" << "出生日期不是有效的日期（格式：yyyy-mm-dd）！" << E
                                           << "birthDateEdit";
    // The text has the right shape, but February has no 30th, so the date itself must be checked
    // and not just its format.
    QTest::newRow("validity date unreadable") << "valid=2027-02-30" << "有效日期不是有效的日期（格式：yyyy-mm-dd）！" << E
                                              << "validDateEdit";
    QTest::newRow("deposit not a number") << "deposit=." << "储值金额必须是数字！" << E << "depositEdit";
    QTest::newRow("deposit 1e308") << "deposit=1e308" << num::outOfRange("储值金额") << E << "depositEdit";
    // The largest accepted amount has nine digits, 999999999; this is one more.
    QTest::newRow("deposit past nine digits") << "deposit=1000000000" << num::outOfRange("储值金额") << E << "depositEdit";
    QTest::newRow("deposit below zero") << "deposit=-100" << num::belowZero("储值金额") << E << "depositEdit";
    QTest::newRow("points below zero") << "points=-5" << num::belowZero("会员积分") << E << "pointsEdit";
    QTest::newRow("points past nine digits") << "points=10000000000" << num::outOfRange("会员积分") << E << "pointsEdit";
    // Each amount is within nine digits by itself, but 999999999 + 999999999 = 1999999998 is not,
    // so the total needs its own check. The focus goes to the deposit field.
    QTest::newRow("deposit and count fees past nine digits") << "deposit=999999999;count" << num::outOfRange("收款金额")
                                                             << E << "depositEdit";
    // 0000 is the walk-in card, which is in the database from the start, so no other member has to
    // be added for a duplicate.
    QTest::newRow("duplicate card") << "card=0000" << "重复的会员卡号！" << E << "cardEdit";
    QTest::newRow("duplicate before the SMS check") << "card=0000;deposit=10;sms" << "重复的会员卡号！" << E << "cardEdit";
    // Recharge SMS is on and money is paid, but the login state is left at its default, so the add
    // is refused and no field gets the focus.
    QTest::newRow("SMS not logged in") << "deposit=10;sms" << "请先登录再发短信！" << W << "";
    // Declining the payment question is a refusal without a message. The icon given here is never
    // compared.
    QTest::newRow("payment cancelled") << "deposit=10;cancel" << "" << E << "";
}

// Applies the row's changes to a valid input, expects the add to be refused with the given
// message, icon and focus, and then checks that nothing was written.
void TestMembers::addRefusals()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, focus);
    DeskDatabase t;
    members::MemberInput in = newMember();
    sms::State s;
    ScriptedAsker asker;
    for (const QString &part : change.split(';')) {
        // The value is everything after the first equals sign. It is empty for "card=" and also
        // for a bare word such as "sms", where only the key counts.
        const QString key = part.section('=', 0, 0), value = part.section('=', 1);
        if (key == "card") in.card = value;
        else if (key == "name") in.name = value;
        else if (key == "password") in.password = value;
        else if (key == "confirm") in.confirm = value;
        else if (key == "level") in.level = value;
        else if (key == "method") in.method = value;
        else if (key == "birth") in.birthDate = value;
        else if (key == "valid") in.validDate = value;
        else if (key == "deposit") in.deposit = value;
        else if (key == "points") in.points = value;
        else if (key == "count") addCountItem(t.db(), "0005", "面部护理", 1, "999999999");
        else if (key == "sms") s.rechargeSms = true;
        else if (key == "cancel") asker.answers = {false};
    }
    const members::AddResult r = members::add(t.db(), kOperator, s, in, asker);
    QVERIFY(!r.outcome.ok);
    QCOMPARE(r.outcome.notice.text, message);
    if (!message.isEmpty())
        QCOMPARE(int(r.outcome.notice.icon), icon);
    QCOMPARE(r.outcome.focus, focus);
    // The other refusals must come before the payment question, so the operator is never asked for
    // money for an add that cannot go through. Only the cancel row gets as far as one question.
    QCOMPARE(asker.asked.size(), change.contains("cancel") ? 1 : 0);
    QCOMPARE(count(t.db(), "select count(*) from [会员信息]"), 1);  // only the walk-in card
    QCOMPARE(count(t.db(), "select count(*) from [事件提醒]"), 0);
    QCOMPARE(count(t.db(), "select count(*) from [会员充值]"), 0);
}

// Makes the database fail while the birthday reminder is being written and checks that the whole
// add is rolled back, including the change to another member's record.
void TestMembers::failurePartWayLeavesNothing()
{
    DeskDatabase t;
    db::Database &db = t.db();
    addCountItem(db, "0005", "面部护理", 10, "50");
    // With the reward on, the add also has to change the introducer's points, which gives the
    // rollback a second member's record to restore.
    db.exec("update [积分设置] set [推荐奖励]=1,[推荐分数]=10");
    ScriptedAsker asker;
    // The introducer is added before the trigger exists, since his own birthday reminder would
    // otherwise fail too.
    QVERIFY(members::add(db, kOperator, sms::State{}, newMember("0801"), asker).outcome.ok);
    db.exec("delete from [事件提醒]");
    // The trigger aborts every insert into the reminder table, and its text comes back in the
    // error that is caught below.
    createFailingTrigger(db, "create trigger [fail] before insert on [事件提醒] begin select raise(abort, 'disk is gone'); end");

    members::MemberInput in = newMember();
    in.deposit = "100";
    in.introducer = "0801";
    // Without this flag the test would pass if add() returned normally, because the catch block
    // would simply be skipped.
    bool thrown = false;
    try {
        members::add(db, kOperator, sms::State{}, in, asker);
    } catch (const db::Error &e) {
        thrown = true;
        QVERIFY(e.text().contains("disk is gone"));
    }
    QVERIFY(thrown);
    // A transaction left open would also hold up or swallow later work on this connection, so its
    // end is checked apart from the rows.
    QVERIFY(!db.inTransaction());
    QCOMPARE(members::read(db, "1001").count(), 0);
    QCOMPARE(rowsOf(db, "会员充值", "1001"), 0);
    QCOMPARE(rowsOf(db, "会员计次充值", "1001"), 0);
    QCOMPARE(members::read(db, "0801").integer(0, "会员积分"), 0);  // the introducer's reward is undone too
    QCOMPARE(count(db, "select count(*) from [临时计次充值]"), 1);   // the chosen items are still there to retry
}

// A notice is due only when the setting is on, an amount was paid and a mobile number is given.
// Each later row takes away one of the three. The first row pads the number with blanks to show
// that it is trimmed.
void TestMembers::rechargeNotice_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<bool>("due");
    QTest::newRow("deposit and mobile") << true << "88.5" << " 13800000000 " << true;
    QTest::newRow("setting off") << false << "88.5" << "13800000000" << false;
    QTest::newRow("no amount") << true << "0" << "13800000000" << false;
    QTest::newRow("no mobile: no notice, no warning") << true << "88.5" << " " << false;
}

// A missing notice must not turn into a refusal, so the add has to succeed in each row whether or
// not a notice is due.
void TestMembers::rechargeNotice()
{
    QFETCH(bool, setting);
    QFETCH(QString, deposit);
    QFETCH(QString, mobile);
    QFETCH(bool, due);
    DeskDatabase t;
    sms::State s;
    // Logged in for each row, because with the setting on and a deposit paid the add would
    // otherwise be refused.
    s.loginState = QStringLiteral("已登录");
    s.rechargeSms = setting;
    members::MemberInput in = newMember();
    in.deposit = deposit;
    in.mobile = mobile;
    ScriptedAsker asker;
    const members::AddResult r = members::add(t.db(), kOperator, s, in, asker);
    QVERIFY(r.outcome.ok);
    QCOMPARE(bool(r.notice), due);
    // QCOMPARE leaves the test on a mismatch, so from here on a due notice is known to be present
    // and can be dereferenced.
    if (due) {
        QCOMPARE(r.notice->card, QStringLiteral("1001"));
        QCOMPARE(r.notice->name, QStringLiteral("王丽"));
        QCOMPARE(r.notice->mobile, QStringLiteral("13800000000"));
        QCOMPARE(r.notice->amount, money("88.5"));
    }
}

void TestMembers::modifyPassword_data()
{
    QTest::addColumn<QString>("stored");  // "hash:x" for a hash of x
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("matches");  // what the stored value now accepts; "" for none
    // The placeholder in both fields means the operator did not touch the password.
    const QString keep = members::kPasswordPlaceholder;
    QTest::newRow("unchanged keeps the hash") << "hash:8866" << keep << keep << "8866";
    // An untouched password that is stored as plain text stays as it is; saving the record does
    // not turn it into a hash.
    QTest::newRow("unchanged keeps a delivered plain value") << "1234" << keep << keep << "1234";
    QTest::newRow("both emptied removes") << "hash:8866" << "" << "" << "";
    // The blanks sit on different sides, so the pair agrees only after trimming, and the trimmed
    // text is what gets hashed.
    QTest::newRow("a new pair replaces") << "hash:8866" << " 5150" << "5150 " << "5150";
    QTest::newRow("a first password") << "" << "777" << "777" << "777";
}

// Puts a chosen password value on the record, saves the record through modify() and checks what is
// stored afterwards and what checkPassword() then accepts.
void TestMembers::modifyPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, confirm);
    QFETCH(QString, matches);
    DeskDatabase t;
    ScriptedAsker asker;
    QVERIFY(members::add(t.db(), kOperator, sms::State{}, newMember(), asker).outcome.ok);
    // The value is written straight to the table because add() would hash a typed password, and
    // some rows need a plain one. For "hash:8866" the five characters of the prefix are cut off
    // and the hash of 8866 is stored.
    t.db().exec("update [会员信息] set [会员密码]=:mm where [会员卡号]='1001'",
                {{"mm", stored.startsWith("hash:") ? password::hash(stored.mid(5)) : stored}});
    const QString before = members::read(t.db(), "1001").text(0, "会员密码");

    members::MemberInput in = newMember();
    in.password = typed;
    in.confirm = confirm;
    const Outcome o = members::modify(t.db(), kOperator, in);
    QVERIFY(o.ok);
    const QString after = members::read(t.db(), "1001").text(0, "会员密码");
    if (matches.isEmpty()) {
        QCOMPARE(after, QString());
    } else {
        QVERIFY(password::matches(matches, after));
        // An untouched password must be the identical stored text, not merely one that still
        // matches, while a newly typed one must be stored as a hash.
        if (typed == members::kPasswordPlaceholder)
            QCOMPARE(after, before);
        else
            QVERIFY(password::isHash(after));
    }
    QCOMPARE(members::checkPassword(t.db(), "1001", matches) == members::PasswordCheck::Right, true);
}

// The points field is written only if the operator changed it. modify() compares the typed points
// with pointsShown, the value the dialog started with, so a sale made in the meantime is not
// overwritten.
void TestMembers::modifyKeepsPointsAnotherDeskAdded()
{
    DeskDatabase t;
    db::Database &db = t.db();
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    in.points = "100";
    QVERIFY(members::add(db, kOperator, sms::State{}, in, asker).outcome.ok);
    // The dialog shows 100; meanwhile a sale at another desk makes it 150.
    in.pointsShown = "100";
    db.exec("update [会员信息] set [会员积分]=150 where [会员卡号]='1001'");
    in.name = "王丽华";
    QVERIFY(members::modify(db, kOperator, in).ok);
    // Typed and shown points are both 100, so the 150 in the table stays while the new name is
    // still saved.
    QCOMPARE(members::read(db, "1001").integer(0, "会员积分"), 150);
    QCOMPARE(members::read(db, "1001").text(0, "会员姓名"), QStringLiteral("王丽华"));
    // Points typed over are what the operator meant.
    in.points = "80";
    QVERIFY(members::modify(db, kOperator, in).ok);
    // Now 80 is typed against the 100 shown, which counts as a change, so 80 replaces the 150.
    QCOMPARE(members::read(db, "1001").integer(0, "会员积分"), 80);
}

// A card number alone does not tell whether the record is still the same person's. identity()
// takes a few values from the record as it was read, and modify() refuses when the current record
// no longer agrees with them.
void TestMembers::modifyOfAMemberGoneMeanwhileIsRefused()
{
    DeskDatabase t;
    db::Database &db = t.db();
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    in.mobile = "13900000001";
    QVERIFY(members::add(db, kOperator, sms::State{}, in, asker).outcome.ok);
    // The dialog reads him; another desk deletes him and gives 1001 to a new member.
    in.shown = members::identity(members::read(db, "1001"));
    // Ensures the identity was really filled. Other tests here leave it unset and modify() accepts
    // that, so an empty list would mean that no comparison takes place.
    QCOMPARE(in.shown.size(), 4);
    // Changing name and phone under the same card number has the same effect as a deletion
    // followed by a new member. The card still exists, so the refusal can only come from the
    // identity.
    db.exec("update [会员信息] set [会员姓名]='赵新',[联系电话]='13700000002' where [会员卡号]='1001'");
    in.name = "王丽华";
    const Outcome o = members::modify(db, kOperator, in);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, QStringLiteral("该会员已不存在，不能修改！"));
    QCOMPARE(members::read(db, "1001").text(0, "会员姓名"), QStringLiteral("赵新"));
    // The same member read again is modified.
    in.shown = members::identity(members::read(db, "1001"));
    QVERIFY(members::modify(db, kOperator, in).ok);
    QCOMPARE(members::read(db, "1001").text(0, "会员姓名"), QStringLiteral("王丽华"));
}

// Saves a record with many changed fields and checks three things: what modify() rewrites, what it
// leaves alone, and that a refused save changes nothing.
void TestMembers::modifyRewritesTheRecordAndTheBirthdayFormat()
{
    DeskDatabase t;
    db::Database &db = t.db();
    ScriptedAsker asker;
    members::MemberInput in = newMember();
    in.deposit = "100";
    in.birthDate = "1990-03-07";
    QVERIFY(members::add(db, kOperator, sms::State{}, in, asker).outcome.ok);
    // These values are not set through the input. They are put on the record directly so that the
    // checks below can show they survive the save.
    db.exec("update [会员信息] set [累计消费]=50,[积分余额]=3.5,[备注信息]='常客' where [会员卡号]='1001'");
    // A second reminder of another kind with its own format; only the birthday reminder may follow
    // a new birth date.
    db.exec("insert into [事件提醒] ([会员卡号],[提醒方式],[提醒格式]) values('1001','4:每年','1225')");

    in.name = " 王丽华 ";
    in.birthDate = "1991-11-02";
    in.occupation = "";
    in.usable = false;
    // Emptied points are saved as 0, and the emptied validity date below as null.
    in.points = "";
    in.deposit = "999";  // not editable when modifying; never written
    in.validDate = "";
    QVERIFY(members::modify(db, kOperator, in).ok);

    const db::Rows m = members::read(db, "1001");
    QCOMPARE(m.text(0, "会员姓名"), QStringLiteral("王丽华"));
    QCOMPARE(m.text(0, "生日格式"), QStringLiteral("11-02"));
    QCOMPARE(m.text(0, "单位职业"), QStringLiteral("未填"));
    QCOMPARE(m.text(0, "当前状态"), QStringLiteral("不可用"));
    QCOMPARE(m.integer(0, "会员积分"), 0);
    QVERIFY(m.value(0, "有效日期").isNull());
    // The balance is still the 100 from the add, although the input now says 999.
    QCOMPARE(m.number(0, "卡内余额"), 100.0);
    QCOMPARE(m.number(0, "累计消费"), 50.0);
    QCOMPARE(m.number(0, "积分余额"), 3.5);
    QCOMPARE(m.text(0, "备注信息"), QStringLiteral("常客"));
    // 1991-11-02 gives 1102 in the birthday reminder, while the yearly reminder keeps its 1225.
    QCOMPARE(db.scalar("select [提醒格式] from [事件提醒] where [提醒方式]='5:生日提醒'").toString(), QStringLiteral("1102"));
    QCOMPARE(db.scalar("select [提醒格式] from [事件提醒] where [提醒方式]='4:每年'").toString(), QStringLiteral("1225"));

    // February has no 30th, so the save is refused and the birthday on the record stays 11-02.
    in.birthDate = "1991-02-30";
    const Outcome bad = members::modify(db, kOperator, in);
    QVERIFY(!bad.ok);
    QCOMPARE(bad.focus, QStringLiteral("birthDateEdit"));
    QCOMPARE(members::read(db, "1001").text(0, "生日格式"), QStringLiteral("11-02"));

    // The birth date is made valid again, otherwise its refusal would hide the one for the
    // negative points.
    in.birthDate = "1991-11-02";
    in.points = "-5";
    const Outcome negative = members::modify(db, kOperator, in);
    QCOMPARE(negative.notice.text, num::belowZero("会员积分"));
    QCOMPARE(negative.focus, QStringLiteral("pointsEdit"));
    QCOMPARE(members::read(db, "1001").integer(0, "会员积分"), 0);
}

// Card 0000 is the built-in walk-in member. Both commands refuse it themselves, so the rule holds
// even if a caller does not ask modifiable() first.
void TestMembers::walkInCardIsNeverModifiedOrDeleted()
{
    DeskDatabase t;
    const Outcome m = members::modifiable("0000");
    QVERIFY(!m.ok);
    QCOMPARE(m.notice.text, QStringLiteral("0000会员为默认会员，不能修改！"));
    QCOMPARE(m.notice.icon, Icon::Warning);
    members::MemberInput in = newMember("0000");
    QCOMPARE(members::modify(t.db(), kOperator, in).notice.text, m.notice.text);

    ScriptedAsker asker;
    const Outcome d = members::remove(t.db(), kOperator, "0000", asker);
    QVERIFY(!d.ok);
    QCOMPARE(d.notice.text, QStringLiteral("0000会员为默认会员，不能删除！"));
    QCOMPARE(d.notice.icon, Icon::Warning);
    // The refusal comes before the confirmation, so the operator is not asked about a deletion
    // that cannot happen.
    QVERIFY(asker.asked.isEmpty());
    const db::Rows w = members::read(t.db(), "0000");
    QCOMPARE(w.text(0, "会员姓名"), QStringLiteral("散客"));
}

// Gives two members one row in each dependent table and deletes the first. His rows must go, the
// second member's must stay, and the hang bill must outlive its member.
void TestMembers::deleteRemovesEverythingButHangBills()
{
    DeskDatabase t;
    db::Database &db = t.db();
    // The tables whose rows for a card are deleted along with the member.
    const QStringList owned{"到期提醒", "兑换商品记录", "会员充值", "会员计次充值", "会员消费", "事件提醒", "消费商品", "员工提成"};
    ScriptedAsker yes;
    for (const QString &card : {QStringLiteral("1001"), QStringLiteral("1002")}) {
        QVERIFY(members::add(db, kOperator, sms::State{}, newMember(card), yes).outcome.ok);
        // The reminder table is left out because add() has already filed a birthday reminder.
        // Every listed table thus holds exactly one row per card, which the counts below rely on.
        for (const QString &table : owned)
            if (table != "事件提醒")
                db.exec(QStringLiteral("insert into [%1] ([会员卡号]) values(:hykh)").arg(table), {{"hykh", card}});
        db.exec("insert into [挂帐单] ([挂帐单号],[会员卡号]) values(:no,:hykh)", {{"no", "G" + card}, {"hykh", card}});
    }

    ScriptedAsker no({false});
    // After a no, the member and his recharge row must still be there.
    QVERIFY(!members::remove(db, kOperator, "1001", no).ok);
    QCOMPARE(no.asked, QStringList{QStringLiteral("该会员的充值记录、消费记录等所有信息会被删除，是否要删除当前会员？")});
    QCOMPARE(members::read(db, "1001").count(), 1);
    QCOMPARE(rowsOf(db, "会员充值", "1001"), 1);

    QVERIFY(members::remove(db, kOperator, "1001", yes).ok);
    QCOMPARE(members::read(db, "1001").count(), 0);
    for (const QString &table : owned) {
        QCOMPARE(rowsOf(db, table, "1001"), 0);
        // The other member's row shows that the deletion is limited to the card and does not empty
        // the table.
        QCOMPARE(rowsOf(db, table, "1002"), 1);
    }
    QCOMPARE(rowsOf(db, "挂帐单", "1001"), 1);
    QCOMPARE(members::read(db, "1002").count(), 1);
}

// A stored value may be a hash or plain text, and both must be accepted. The plain rows show that
// upper and lower case are told apart.
void TestMembers::passwordCheck_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    const int right = int(members::PasswordCheck::Right), wrong = int(members::PasswordCheck::Wrong);
    QTest::newRow("hash, right, trimmed") << "hash:8866" << " 8866 " << right;
    QTest::newRow("hash, wrong") << "hash:8866" << "8867" << wrong;
    QTest::newRow("plain value compared as typed") << "1234" << "1234" << right;
    QTest::newRow("plain value, other case") << "abc" << "ABC" << wrong;
    // A member without a password passes when nothing is typed.
    QTest::newRow("no password, nothing typed") << "" << "" << right;
}

// Stores the row's password directly, so that a plain value can be tested too, and then asks
// checkPassword() and hasPassword() about it.
void TestMembers::passwordCheck()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, result);
    DeskDatabase t;
    ScriptedAsker asker;
    QVERIFY(members::add(t.db(), kOperator, sms::State{}, newMember(), asker).outcome.ok);
    t.db().exec("update [会员信息] set [会员密码]=:mm where [会员卡号]='1001'",
                {{"mm", stored.startsWith("hash:") ? password::hash(stored.mid(5)) : stored}});
    QCOMPARE(int(members::checkPassword(t.db(), "1001", typed)), result);
    // A card without a record gives Gone and not Wrong, whatever was typed, so a caller can tell a
    // deleted member from a mistyped password.
    QCOMPARE(members::checkPassword(t.db(), "9999", typed), members::PasswordCheck::Gone);
    QCOMPARE(members::hasPassword(t.db(), "1001"), !stored.isEmpty());
}

// Lists the reminders of one card, newest due date first, and deletes one by its number after a
// confirmation.
void TestMembers::dueRemindersListAndDelete()
{
    DeskDatabase t;
    db::Database &db = t.db();
    db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values('1001','护理卡到期','2026-05-01 00:00:00','')");
    db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values('1001','生日礼品','2026-12-01 00:00:00','')");
    // A reminder of another card, which must neither be listed for 1001 nor disappear with the
    // deletion.
    db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values('1002','年卡','2026-07-01 00:00:00','')");
    QVERIFY(members::dueReminders(db, "").isEmpty());  // a member being added has none
    const db::Rows r = members::dueReminders(db, "1001");
    // The number column has to be part of the list, because deleteDueReminder() identifies the
    // record by it.
    QCOMPARE(r.columns, (QStringList{"编号", "事件名称", "到期时间", "备注"}));
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.text(0, "事件名称"), QStringLiteral("生日礼品"));  // latest date first

    ScriptedAsker no({false});
    // Declining keeps both reminders, so the number read from the list is still valid for the
    // second attempt below.
    QVERIFY(!members::deleteDueReminder(db, r.integer(0, "编号"), no).ok);
    QCOMPARE(no.asked, QStringList{QStringLiteral("您确定删除本记录吗？")});
    QCOMPARE(members::dueReminders(db, "1001").count(), 2);
    ScriptedAsker yes;
    QVERIFY(members::deleteDueReminder(db, r.integer(0, "编号"), yes).ok);
    const db::Rows left = members::dueReminders(db, "1001");
    QCOMPARE(left.count(), 1);
    // The first entry of the list, 生日礼品, was deleted, which leaves the one with the earlier date.
    QCOMPARE(left.text(0, "事件名称"), QStringLiteral("护理卡到期"));
    QCOMPARE(members::dueReminders(db, "1002").count(), 1);
}

void TestMembers::commandsCheckTheirGrant_data()
{
    QTest::addColumn<QString>("function");
    QTest::newRow("add") << members::kAddFunction;
    QTest::newRow("modify") << members::kModifyFunction;
    QTest::newRow("remove") << members::kRemoveFunction;
}

// A caller other than the member page meets the same grant as the page.
void TestMembers::commandsCheckTheirGrant()
{
    QFETCH(QString, function);
    DeskDatabase t;
    db::Database &db = t.db();
    ScriptedAsker yes;
    // The member is added before the denial is stored, because in the row for adding the operator
    // is refused from then on.
    QVERIFY(members::add(db, kOperator, sms::State{}, newMember("1001"), yes).outcome.ok);
    // Denies this operator just the one function of the current row by storing 0 as the
    // permission.
    db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values(:czry,:gnmc,0)",
            {{"czry", kOperator}, {"gnmc", function}});

    members::MemberInput changed = newMember("1001");
    changed.name = QStringLiteral("李娜");
    Outcome o;
    // A card number not yet in use, so that a duplicate card cannot be the reason for the refusal.
    if (function == members::kAddFunction)
        o = members::add(db, kOperator, sms::State{}, newMember("1002"), yes).outcome;
    else if (function == members::kModifyFunction)
        o = members::modify(db, kOperator, changed);
    else
        o = members::remove(db, kOperator, "1001", yes);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, permissions::denialMessage(function));
    // One member besides the walk-in card covers two cases: 1002 was not added and 1001 was not
    // deleted. The name check below covers the third, a modification that was not written.
    QCOMPARE(count(db, "select count(*) from [会员信息] where [会员卡号]<>'0000'"), 1);
    QCOMPARE(members::read(db, "1001").text(0, "会员姓名"), QStringLiteral("王丽"));
    // The super user passes the same door.
    if (function == members::kModifyFunction)
        QVERIFY(members::modify(db, schema::kSuperUser, changed).ok);
}

// The tests need no graphical application, since ScriptedAsker answers in place of a dialog. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestMembers)
#include "tst_members.moc"
