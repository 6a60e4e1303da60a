// Card loss and its cancelling, a new card number, and stored-value transfer.

#include "core/AppContext.h"
#include "core/Numbers.h"
#include "core/Password.h"
#include "core/Schema.h"
#include "members/CardForms.h"
#include "members/CardOperations.h"
#include "members/IntroducerPicker.h"
#include "members/MemberPasswordForm.h"
#include "members/Members.h"
#include "tests/TestSupport.h"
#include "tests/app/BoxCatcher.h"
#include "tests/goods/ModalDriver.h"

#include "core/ListModel.h"

#include <QLineEdit>
#include <QTableView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <limits>

namespace {

const QString kOp = QStringLiteral("超级用户");

// Adds a member with a fixed 累计消费 of 12.5, which later checks expect to find unchanged. A password
// is stored as its hash, but an empty one stays an empty text, which means the card has no
// password.
void addMember(db::Database &db, const QString &card, double balance, const QString &state = members::kUsable,
               const QString &plainPassword = {}, const QString &introducer = {})
{
    db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[卡内余额],[累计消费],[当前状态],[会员密码],"
                           "[优惠方式],[会员卡等级],[介绍人]) values(:k,:n,:b,12.5,:s,:p,'不优惠','普通会员',:j)"),
            {{"k", card}, {"n", QStringLiteral("会员") + card}, {"b", balance}, {"s", state},
             {"p", plainPassword.isEmpty() ? QString() : password::hash(plainPassword)}, {"j", introducer}});
}

double balance(db::Database &db, const QString &card)
{
    return db.scalar(QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]=:k"), {{"k", card}}).toDouble();
}

// The stored balance as written: exactly the number of a whole count of cents.
num::Money storedBalance(db::Database &db, const QString &card)
{
    // QCOMPARE allows doubles a small difference, so the exact test is made here with ==. A stored
    // 0.30000000000000004 is not the double of 30 cents; it gives the smallest possible amount
    // instead, which no test expects, and so the comparison fails.
    const double v = balance(db, card);
    const num::Money m = num::Money::fromStored(v);
    return v == m.toStoredDouble() ? m : num::Money::fromCents(std::numeric_limits<qint64>::min());
}

QString state(db::Database &db, const QString &card)
{
    return db.scalar(QStringLiteral("select [当前状态] from [会员信息] where [会员卡号]=:k"), {{"k", card}}).toString();
}

// Every row of the tables a card change touches, as text, to compare before and after.
QString dump(db::Database &db)
{
    QString out;
    // The member table and the ten tables that carry a card number. A new table with card numbers
    // has to be added here and in rowInEveryTable, or the tests will not notice when it is left
    // out of a card change.
    for (const char *t : {"会员信息", "到期提醒", "兑换商品记录", "会员充值", "会员计次充值", "会员消费", "事件提醒",
                          "消费商品", "员工提成", "挂帐单", "预约记录"}) {
        // Sorted by the table's own row key, so two dumps of the same rows are the same text
        // whatever order the database would return them in.
        const db::Rows r = db.query(QStringLiteral("select * from [%1] order by %2").arg(QString::fromUtf8(t), schema::rowOrderKey(db, QString::fromUtf8(t))));
        for (const auto &row : r.rows) {
            QStringList cells;
            // A null and an empty text look alike in this dump, so a change from one to the other
            // does not show.
            for (const QVariant &v : row)
                cells << v.toString();
            out += cells.join('|') + '\n';
        }
    }
    return out;
}

// A password check that answers from a script and keeps the titles asked.
struct ScriptedCheck {
    bool answer = true;
    QStringList titles;
    cards::PasswordCheck check()
    {
        // The function keeps a pointer to this object, so the object must outlive it. In return,
        // setting answer later also changes the reply of a check already handed out.
        return [this](const QString &title, const QString &, const QString &) {
            // Noted before answering, so a refused question counts as asked too.
            titles << title;
            return answer;
        };
    }
};

// Gives the card one row in each of the ten tables that refer to it, so a change can be checked as
// exactly one row moved per table. The card itself has to be added separately with addMember.
void rowInEveryTable(db::Database &db, const QString &card)
{
    const db::Params k{{"k", card}};
    db.exec("insert into [到期提醒] ([会员卡号]) values(:k)", k);
    db.exec("insert into [兑换商品记录] ([会员卡号]) values(:k)", k);
    db.exec("insert into [会员充值] ([会员卡号]) values(:k)", k);
    db.exec("insert into [会员计次充值] ([会员卡号],[服务编号]) values(:k,'S1')", k);
    db.exec("insert into [会员消费] ([会员卡号],[消费编号]) values(:k,'20261221001')", k);
    db.exec("insert into [事件提醒] ([会员卡号]) values(:k)", k);
    db.exec("insert into [消费商品] ([会员卡号]) values(:k)", k);
    db.exec("insert into [员工提成] ([会员卡号]) values(:k)", k);
    db.exec("insert into [挂帐单] ([挂帐单号],[会员卡号]) values('20261221001',:k)", k);
    // The booking number is built from the card, for example 1001-1, so calls for different cards
    // get different ones.
    db.exec("insert into [预约记录] ([预约编号],[会员卡号]) values(:n,:k)", {{"k", card}, {"n", card + "-1"}});
}

}  // namespace

class TestCards : public QObject {
    Q_OBJECT
private slots:
    void transfer_data();
    void transfer();
    void transferOutOfALostCardIsRefused();
    void transferToACardDeletedAfterPicking();
    void commandsCheckTheGrant_data();
    void commandsCheckTheGrant();
    void lossAndCancel();
    void changeMovesEverything();
    void changeRefusals_data();
    void changeRefusals();
    void injectedFailureLeavesNothing_data();
    void injectedFailureLeavesNothing();
    void menuNeedsThePermission();
    void transferThroughTheWindow();
};

void TestCards::transfer_data()
{
    // transfer() gives card 2002 a balance of 10 in every row. "targetAfter" is the balance of
    // 2002 even when the row names another target or none, so refusals also show that it got
    // nothing.
    QTest::addColumn<double>("source");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("targetState");
    QTest::addColumn<bool>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("sourceAfter");
    QTest::addColumn<QString>("targetAfter");
    const QString ok = QStringLiteral("会员转帐成功！");
    const QString usable = members::kUsable;
    // With "all" set the amount field stays empty and the whole balance moves: 250.50 + 10 =
    // 260.50.
    QTest::newRow("all of 250.50") << 250.50 << true << "" << "2002" << usable << true << ok << "0" << "260.5";
    QTest::newRow("given all exactly") << 250.50 << false << "250.50" << "2002" << usable << true << ok << "0" << "260.5";
    // Part of the balance: 250.50 - 100.25 = 150.25 stays, and 10 + 100.25 = 110.25 arrives.
    QTest::newRow("given part") << 250.50 << false << "100.25" << "2002" << usable << true << ok << "150.25" << "110.25";
    // The limit from both sides: the row with 250.50 empties the card, one cent more is refused.
    QTest::newRow("given a cent too much") << 250.50 << false << "250.51" << "2002" << usable << true
                                           << "指定转入的金额超出卡内余额，不能转帐！" << "250.5" << "10";
    QTest::newRow("zero balance") << 0.0 << true << "" << "2002" << usable << true << "没有多余的金额可以转帐！" << "0"
                                  << "10";
    QTest::newRow("negative balance") << -5.0 << true << "" << "2002" << usable << true << "没有多余的金额可以转帐！"
                                      << "-5" << "10";
    QTest::newRow("given zero") << 250.50 << false << "0" << "2002" << usable << true << "转帐金额不能是零！" << "250.5"
                                << "10";
    QTest::newRow("given not a number") << 250.50 << false << "abc" << "2002" << usable << true << "转入金额必须是数字！"
                                        << "250.5" << "10";
    // A number in its form, but too large to be an amount, so it gets the message for the range
    // and not the one for text that is no number.
    QTest::newRow("given past any bound") << 250.50 << false << "1e308" << "2002" << usable << true
                                          << num::outOfRange("转入金额") << "250.5" << "10";
    QTest::newRow("no target") << 250.50 << true << "" << "" << usable << true << "请选择转入的会员卡号！" << "250.5"
                               << "10";
    QTest::newRow("same card") << 250.50 << true << "" << "1001" << usable << true << "同一卡号不能相互转帐！" << "250.5"
                               << "10";
    QTest::newRow("wrong password") << 250.50 << true << "" << "2002" << usable << false
                                    << "会员密码不正确，无法正常转帐！" << "250.5" << "10";
    // Neither 129.26 nor 29.26 has an exact binary form, yet the result must be stored as exactly
    // 100.
    QTest::newRow("129.26 less 29.26") << 129.26 << false << "29.26" << "2002" << usable << true << ok << "100"
                                       << "39.26";
    // In doubles 0.3 - 0.2 gives 0.09999999999999998. storedBalance would reject that, so this row
    // passes only if the amounts are worked out in cents.
    QTest::newRow("0.1 and then 0.2") << 0.3 << false << "0.2" << "2002" << usable << true << ok << "0.1" << "10.2";
    // The amount is rounded to whole cents once, and both sides use the same figure: 3.333 becomes
    // 3.33, 10 - 3.33 = 6.67 and 10 + 3.33 = 13.33. No cent appears or is lost.
    QTest::newRow("given a third of a cent") << 10.0 << false << "3.333" << "2002" << usable << true << ok << "6.67"
                                             << "13.33";
    QTest::newRow("target gone") << 250.50 << true << "" << "9999" << usable << true << cards::kTargetGone << "250.5"
                                 << "10";
    // The target's state does not matter for receiving; only a source that is not usable is
    // refused, as the next test shows.
    QTest::newRow("a lost card receives") << 250.50 << true << "" << "2002" << members::kNotUsable << true << ok << "0"
                                          << "260.5";
}

void TestCards::transfer()
{
    QFETCH(double, source);
    QFETCH(bool, all);
    QFETCH(QString, amount);
    QFETCH(QString, target);
    QFETCH(QString, targetState);
    QFETCH(bool, password);
    QFETCH(QString, message);
    QFETCH(QString, sourceAfter);
    QFETCH(QString, targetAfter);
    TestDatabase t;
    auto &d = t.db();
    addMember(d, "1001", source);
    addMember(d, "2002", 10, targetState);
    // The transfer starts as in the window: the view is opened first, and the balance it shows is
    // handed to the command with the request.
    const cards::TransferView v = cards::transferView(d, "1001");
    QVERIFY(v.outcome.ok);
    QCOMPARE(v.balanceText, num::Money::fromStored(source).twoDecimals() + "元");
    ScriptedCheck check;
    check.answer = password;
    QSignalSpy changed(&d.changes(), &Changes::member);
    const Outcome o = cards::transfer(d, kOp, {"1001", v.balance, all, amount, target}, check.check());
    QCOMPARE(o.notice.text, message);
    // Ties the flag to the text: the outcome is ok exactly when the success message is given.
    QCOMPARE(o.ok, message == "会员转帐成功！");
    QCOMPARE(storedBalance(d, "1001"), num::Money::parse(sourceAfter).value());
    QCOMPARE(storedBalance(d, "2002"), num::Money::parse(targetAfter).value());
    // One signal for each of the two cards after a success, and none after a refusal.
    QCOMPARE(changed.size(), o.ok ? 2 : 0);
    // nothing else is recorded
    QCOMPARE(d.scalar("select count(*) from [会员充值]").toInt(), 0);
    // Money received by transfer is not spending, so the total set by addMember stays at 12.5.
    QCOMPARE(d.scalar("select [累计消费] from [会员信息] where [会员卡号]='2002'").toDouble(), 12.5);
}

void TestCards::transferOutOfALostCardIsRefused()
{
    TestDatabase t;
    addMember(t.db(), "1001", 100, members::kNotUsable);
    // The refusal comes already when the view is opened, before an amount or a target is asked
    // for.
    const cards::TransferView v = cards::transferView(t.db(), "1001");
    QVERIFY(!v.outcome.ok);
    QCOMPARE(v.outcome.notice.text, QString("该会员卡状态为不可用，不能转帐！"));
    QVERIFY(!cards::transferView(t.db(), "9999").outcome.hasMessage());  // gone: nothing happens
}

void TestCards::transferToACardDeletedAfterPicking()
{
    TestDatabase t;
    auto &d = t.db();
    addMember(d, "1001", 250.50);
    addMember(d, "2002", 10);
    const cards::TransferView v = cards::transferView(d, "1001");
    QCOMPARE(cards::targetView(d, "2002").card, QString("2002"));  // picked
    // Deleted by another desk while the password is asked.
    const cards::PasswordCheck check = [&d](const QString &, const QString &, const QString &) {
        d.exec("delete from [会员信息] where [会员卡号]='2002'");
        return true;
    };
    QSignalSpy changed(&d.changes(), &Changes::changed);
    const Outcome o = cards::transfer(d, kOp, {"1001", v.balance, true, {}, "2002"}, check);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, cards::kTargetGone);
    QCOMPARE(storedBalance(d, "1001"), num::Money::fromCents(25050));
    // Only 1001 still has money, so the amount was neither taken from it nor booked to some other
    // card.
    QCOMPARE(d.scalar("select count(*) from [会员信息] where [卡内余额]<>0").toInt(), 1);
    // The spy is on the general signal, so a notice of any single kind that goes through it would
    // be seen as well.
    QCOMPARE(changed.size(), 0);
}

void TestCards::commandsCheckTheGrant_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("loss") << "loss";
    QTest::newRow("cancel loss") << "cancel";
    QTest::newRow("change card") << "change";
    QTest::newRow("transfer") << "transfer";
}

// Called without the menu, by an operator whose 其它操作 is off: refused at the
// command's door, no password asked, nothing written.
void TestCards::commandsCheckTheGrant()
{
    QFETCH(QString, command);
    TestDatabase t;
    auto &d = t.db();
    d.exec("insert into [操作人员] ([操作人员],[操作密码]) values('小王','')");
    // The permission exists as a row with the value 0; the second half of the test switches this
    // same row to 1.
    d.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('小王','其它操作',0)");
    // Cancelling a loss needs a card that is marked as lost. Otherwise the second call, with the
    // permission given, would be refused for the card's state.
    addMember(d, "1001", 80, command == "cancel" ? members::kNotUsable : members::kUsable);
    addMember(d, "2002", 10);
    rowInEveryTable(d, "1001");
    const QString before = dump(d);
    ScriptedCheck check;
    // Kept as a function so that exactly the same call runs twice, without and with the
    // permission. A difference in the result can then come only from the permission.
    auto run = [&] {
        if (command == "loss" || command == "cancel")
            return cards::setLost(d, "小王", "1001", command == "loss", check.check());
        if (command == "change")
            return cards::changeCard(d, "小王", {"1001", "5005", "", "", ""});
        // The amount equals the balance given to the card above, so the second call has nothing to
        // object to.
        return cards::transfer(d, "小王", {"1001", num::Money::yuan(80), true, {}, "2002"}, check.check());
    };
    Outcome o = run();
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, QString("对不起，您无权进行会员其它操作！"));
    QCOMPARE(o.notice.icon, Icon::Error);
    // The permission has to be checked before the password dialog, or an operator without it would
    // still be asked.
    QVERIFY(check.titles.isEmpty());
    QCOMPARE(dump(d), before);

    // With the grant the same call goes through.
    d.exec("update [工作人员操作权限] set [操作权限]=1 where [操作人员]='小王'");
    o = run();
    // Shows that the first refusal was due to the permission alone and not to a mistake in the
    // test's data.
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QVERIFY(dump(d) != before);
}

void TestCards::lossAndCancel()
{
    TestDatabase t;
    auto &d = t.db();
    addMember(d, "1001", 0);
    ScriptedCheck check;
    // Cancelling a loss that was never reported is refused from the card's state, before a
    // password is asked.
    Outcome o = cards::setLost(d, kOp, "1001", false, check.check());
    QCOMPARE(o.notice.text, QString("该会员卡未被挂失！"));
    QVERIFY(check.titles.isEmpty());

    // A check that answers false ends the command without a message, so the outcome is neither ok
    // nor has a text.
    check.answer = false;  // password dialog cancelled: nothing written, nothing said
    o = cards::setLost(d, kOp, "1001", true, check.check());
    QVERIFY(!o.ok);
    QVERIFY(!o.hasMessage());
    QCOMPARE(state(d, "1001"), members::kUsable);

    check.answer = true;  // asked even without a password
    o = cards::setLost(d, kOp, "1001", true, check.check());
    QCOMPARE(o.notice.text, QString("会员卡挂失成功！"));
    QCOMPARE(state(d, "1001"), members::kNotUsable);
    o = cards::setLost(d, kOp, "1001", true, check.check());
    QCOMPARE(o.notice.text, QString("该会员卡已挂失！"));

    o = cards::setLost(d, kOp, "1001", false, check.check());
    QCOMPARE(o.notice.text, QString("会员卡取消挂失成功！"));
    QCOMPARE(state(d, "1001"), members::kUsable);
    // Three questions for six calls in all would be wrong: of the five calls above, the two
    // refused for the card's state asked nothing, and the one answered with false still counts.
    QCOMPARE(check.titles, (QStringList{"会员卡挂失", "会员卡挂失", "会员卡取消挂失"}));
}

void TestCards::changeMovesEverything()
{
    TestDatabase t;
    auto &d = t.db();
    addMember(d, "1001", 80, members::kUsable, "old");
    // Its only link to 1001 is the introducer column, which is easy to forget because it is not
    // the card number column.
    addMember(d, "3003", 0, members::kUsable, {}, "1001");  // introduced by 1001
    rowInEveryTable(d, "1001");
    const cards::ChangeView v = cards::changeView(d, "1001");
    QVERIFY(v.outcome.ok);
    QCOMPARE(v.balance, QString("80.00元"));
    QCOMPARE(v.spent, QString("12.50元"));
    QSignalSpy members(&d.changes(), &Changes::members);

    // The spaces around the new number are there to be trimmed: everything below looks for "5005"
    // without them.
    const Outcome o = cards::changeCard(d, kOp, {"1001", " 5005 ", "old", "new1", "new1"});
    QCOMPARE(o.notice.text, QString("会员换卡成功！"));
    // One signal for the whole change, although many rows in many tables were written.
    QCOMPARE(members.size(), 1);
    QVERIFY(members::read(d, "1001").isEmpty());
    QCOMPARE(balance(d, "5005"), 80.0);
    QCOMPARE(members::checkPassword(d, "5005", "new1"), members::PasswordCheck::Right);
    for (const char *table : {"到期提醒", "兑换商品记录", "会员充值", "会员计次充值", "会员消费", "事件提醒", "消费商品",
                              "员工提成", "挂帐单", "预约记录"}) {
        // Counting under both numbers shows that the row was moved: a copy would leave one under
        // 1001, a lost row would be missing under 5005.
        const QString sql = QStringLiteral("select count(*) from [%1] where [会员卡号]=:k").arg(QString::fromUtf8(table));
        QVERIFY2(d.scalar(sql, {{"k", "5005"}}).toInt() == 1, table);
        QVERIFY2(d.scalar(sql, {{"k", "1001"}}).toInt() == 0, table);
    }
    QCOMPARE(d.scalar("select [介绍人] from [会员信息] where [会员卡号]='3003'").toString(), QString("5005"));
    QCOMPARE(state(d, "5005"), members::kUsable);

    // An empty new password removes the password.
    QVERIFY(cards::changeCard(d, kOp, {"5005", "6006", "new1", "", ""}).ok);
    // An empty entry now counts as the right password, so the hash of "new1" was cleared and not
    // replaced by the hash of an empty text that would still be asked for.
    QCOMPARE(members::checkPassword(d, "6006", ""), members::PasswordCheck::Right);
}

void TestCards::changeRefusals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("newCard");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Two spaces count as empty, so the number is trimmed before it is checked.
    QTest::newRow("empty") << "1001" << "  " << "old" << "" << "" << "会员卡号不能为空！" << cards::field::newCard;
    QTest::newRow("taken") << "1001" << "2002" << "old" << "" << "" << "会员卡号已存在！" << cards::field::newCard;
    // Only the last letter differs, so the whole old password has to be compared.
    QTest::newRow("old password") << "1001" << "5005" << "olx" << "" << "" << "输入的旧密码不正确，请重新输入！"
                                  << cards::field::oldPassword;
    // No field is named for the focus here, unlike in the other rows.
    QTest::newRow("passwords differ") << "1001" << "5005" << "old" << "a" << "b" << "两次输入的会员密码不同，请重新输入！"
                                      << "";
}

void TestCards::changeRefusals()
{
    QFETCH(QString, card);
    QFETCH(QString, newCard);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase t;
    auto &d = t.db();
    addMember(d, "1001", 80, members::kUsable, "old");
    addMember(d, "2002", 0);
    // Gives the card rows in the other tables as well, so the dump below would show a refusal that
    // came after some of them had already been moved.
    rowInEveryTable(d, "1001");
    const QString before = dump(d);
    const Outcome o = cards::changeCard(d, kOp, {card, newCard, oldPassword, newPassword, confirm});
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.focus, focus);
    QCOMPARE(dump(d), before);

    // The opening checks.
    addMember(d, "4004", 0, members::kNotUsable);
    QCOMPARE(cards::changeView(d, "0000").outcome.notice.text, QString("卡号：0000是默认为会员，不能更换卡号！"));
    QCOMPARE(cards::changeView(d, "4004").outcome.notice.text, QString("该会员卡状态为不可用，不能换卡！"));
}

void TestCards::injectedFailureLeavesNothing_data()
{
    QTest::addColumn<bool>("change");
    // One row per command; the flag picks both the trigger and the call, which have to fit
    // together.
    QTest::newRow("card change") << true;
    QTest::newRow("transfer") << false;
}

void TestCards::injectedFailureLeavesNothing()
{
    QFETCH(bool, change);
    TestDatabase t;
    auto &d = t.db();
    addMember(d, "1001", 80);
    addMember(d, "2002", 10);
    rowInEveryTable(d, "1001");
    // Fails on the last statement of each command, after the others ran.
    createFailingTrigger(d, change ? "create trigger fail before update of [会员卡号] on [会员信息] "
                    "begin select raise(abort, 'injected'); end"
                  : "create trigger fail before update of [卡内余额] on [会员信息] when old.[会员卡号]='1001' "
                    "begin select raise(abort, 'injected'); end");
    // Read after the trigger is in place. Creating it changes no rows, so this is the state that
    // the rollback has to bring back.
    const QString before = dump(d);
    QSignalSpy changed(&d.changes(), &Changes::changed);
    ScriptedCheck check;
    try {
        if (change)
            cards::changeCard(d, kOp, {"1001", "5005", "", "", ""});
        else
            cards::transfer(d, kOp, {"1001", num::Money::yuan(80), true, {}, "2002"}, check.check());
        // Reached only when no error was thrown. Without it, a trigger that never fires would let
        // the test pass.
        QFAIL("the injected failure did not stop the command");
    } catch (const db::Error &e) {
        // Checks that the error is the trigger's own and not, for example, a fault in the SQL of
        // the command.
        QVERIFY(e.text().contains("injected"));
    }
    // A transaction left open would hide here: the rows could look right and the next command
    // would still run inside it.
    QVERIFY(!d.inTransaction());
    QCOMPARE(dump(d), before);
    // Signals may go out only after the commit; otherwise views would reload rows that were then
    // rolled back.
    QCOMPARE(changed.size(), 0);
}

void TestCards::menuNeedsThePermission()
{
    TestDatabase t;
    AppContext ctx;
    t.openIn(ctx.db);
    ctx.db.exec("insert into [操作人员] ([操作人员],[操作密码]) values('小王','')");
    ctx.db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('小王','其它操作',0)");
    ctx.currentOperator = "小王";
    QWidget parent;
    BoxCatcher boxes;
    bool menuShown = false;
    // The timer needs a running event loop. If a menu opened, it would fire inside the menu's
    // loop, note the menu and close it, so the test fails instead of hanging. When the menu is
    // refused, it fires while QTRY_COMPARE waits.
    QTimer::singleShot(0, [&] {
        if (auto *m = parent.findChild<QMenu *>("cardMenu")) {
            menuShown = true;
            m->close();
        }
    });
    cards::showMenu(ctx, "0000", QPoint(10, 10), &parent);
    // Waits with the event loop running, so the box may also be shown a little later. The wait
    // also lets the timer above fire before menuShown is read.
    QTRY_COMPARE(boxes.texts(), QStringList{"对不起，您无权进行会员其它操作！"});
    QVERIFY(!menuShown);

    ctx.currentOperator = "超级用户";
    QStringList entries;
    // Set before showMenu, which returns only once the menu is closed. The 50 ms give the popup
    // time to open; the timer then reads its entries and closes it.
    QTimer::singleShot(50, [&] {
        if (auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : m->actions())
                entries << a->text();
            m->close();
        }
    });
    cards::showMenu(ctx, "0000", QPoint(10, 10), &parent);
    QCOMPARE(entries, cards::menuEntries());
    // The line above compares the menu with the program's own list; this one fixes the words and
    // their order, so a change to that list is noticed too.
    QCOMPARE(entries, (QStringList{"会员卡挂失", "取消挂失", "会员换卡", "会员卡转帐", "查看会员卡信息"}));
}

void TestCards::transferThroughTheWindow()
{
    TestDatabase t;
    AppContext ctx;
    t.openIn(ctx.db);
    ctx.currentOperator = schema::kSuperUser;
    addMember(ctx.db, "1001", 250.50, members::kUsable, "pw");
    addMember(ctx.db, "2002", 10);
    addMember(ctx.db, "2003", 0);
    QWidget parent;
    ThykzzForm form(ctx, &parent);
    QVERIFY(form.prepare("1001"));
    QCOMPARE(form.edit("sourceBalanceEdit")->text(), QString("250.50元"));
    // The amount can be typed only after "given" is chosen; until then the whole balance would be
    // transferred.
    QVERIFY(!form.edit(cards::field::amount)->isEnabled());

    // The picker narrows to card numbers containing the typed text.
    form.edit("targetSearchEdit")->setText("200");
    int offered = 0, narrowed = 0;
    // Arranged before pickTarget, because that call does not return until the dialog is closed;
    // what is written here runs while it is open.
    whenModal<IntroducerPicker>([&](IntroducerPicker *p) {
        offered = p->model()->shownCount();
        p->searchEdit()->setText("2002");
        narrowed = p->model()->shownCount();
        // Only one row is left after the narrowing, so the first row is card 2002.
        p->list()->selectRow(0);
        p->findChild<QPushButton *>("okButton")->click();
    });
    form.pickTarget();
    // "200" occurs in 2002 and 2003 but not in 1001; the full number then leaves one.
    QCOMPARE(offered, 2);
    QCOMPARE(narrowed, 1);
    QCOMPARE(form.edit("targetCardEdit")->text(), QString("2002"));
    QCOMPARE(form.edit("targetBalanceEdit")->text(), QString("10.00元"));
    // The search text is cleared after a card was picked, so the next search starts empty.
    QVERIFY(form.edit("targetSearchEdit")->text().isEmpty());

    form.givenButton()->setChecked(true);
    QVERIFY(form.edit(cards::field::amount)->isEnabled());
    QTest::keyClicks(form.edit(cards::field::amount), "50.5");
    // Again arranged before the blocking call, this time for the password dialog that confirm
    // opens. The keys are those of the password set for 1001 above.
    whenModal<ThymmForm>([](ThymmForm *p) {
        QCOMPARE(p->windowTitle(), QString("验证密码"));
        QTest::keyClicks(p->passwordEdit(), "pw");
        p->confirm();
    });
    BoxCatcher boxes;
    form.confirm();
    QTRY_COMPARE(boxes.texts(), QStringList{"会员转帐成功！"});
    // 250.50 - 50.50 = 200 and 10 + 50.50 = 60.50. Halves are exact in doubles, so these can be
    // compared without storedBalance.
    QCOMPARE(balance(ctx.db, "1001"), 200.0);
    QCOMPARE(balance(ctx.db, "2002"), 60.5);
}

QTEST_MAIN(TestCards)
#include "tst_cards.moc"
