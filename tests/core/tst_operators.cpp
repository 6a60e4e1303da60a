// Operators: the permission check, password checks, adding and deleting
// operators and writing grants, called as commands.

#include "core/Database.h"
#include "core/Operators.h"
#include "core/Password.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "tests/TestSupport.h"

#include <QtTest>

namespace {
// Drives operator accounts and their grants through the operators and permissions commands, then
// checks both what comes back and what is left in the tables. Each test builds its own
// TestDatabase, so no rows carry over to the next one. The table-driven tests take their cases
// from a _data slot and judge a refusal by its message, the field to focus and the fields to
// clear. Test operators mostly come from addOperator itself, so its trimming, hashing and grant
// rows belong to the starting state. ScriptedAsker answers the delete question with a preset value
// and keeps the texts it was asked.
struct ScriptedAsker : Asker {
    bool answer = true;
    QStringList texts, captions;
    bool confirm(const QString &text, const QString &caption) override
    {
        texts << text;
        captions << caption;
        return answer;
    }
};

// Passes the same text as password and confirmation, so that check cannot refuse it. If the
// command refuses for another reason, its notice text becomes the failure message.
void add(db::Database &db, const QString &name, const QString &pass)
{
    const operators::FormOutcome o = operators::addOperator(db, name, pass, pass);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
}

// Wraps one grant in the list that saveGrants takes, so a case can switch a single function on or
// off.
void setGrant(db::Database &db, const QString &op, const QString &function, bool on)
{
    operators::saveGrants(db, {{op, function, on}});
}

qint64 count(const db::Database &db, const QString &sql, const db::Params &p = {})
{
    return db.scalar(sql, p).toLongLong();
}

// Reads the column as stored, hash or plain text. An unknown operator gives an empty string,
// because scalar() then returns an invalid QVariant.
QString storedPassword(const db::Database &db, const QString &op)
{
    return db.scalar(QStringLiteral("select [操作密码] from [操作人员] where [操作人员]=:czry"),
                     {{QStringLiteral("czry"), op}})
        .toString();
}

// A grant of every function for the super user, all denied: the check must never read them.
void denyEverythingForSuperUser(db::Database &db)
{
    // The rows are inserted directly, not through saveGrants, so the denials exist whatever the
    // commands think of the super user. Group and name come from the guarded functions, which
    // makes the rows look like real grants.
    for (const permissions::Function &f : permissions::guardedFunctions())
        db.exec(QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                               "values(:czry,:gnlb,:gnmc,0)"),
                {{QStringLiteral("czry"), schema::kSuperUser}, {QStringLiteral("gnlb"), f.group}, {QStringLiteral("gnmc"), f.name}});
}
}  // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data
// first, to fill the table for the test of the same name. A new test has to be declared here to
// run.
class TestOperators : public QObject {
    Q_OBJECT
private slots:
    void catalogueHoldsTheGuardedFunctions();
    void permissionCheck_data();
    void permissionCheck();
    void passwordChecks_data();
    void passwordChecks();
    void changePassword_data();
    void changePassword();
    void addRefusals_data();
    void addRefusals();
    void addWritesOperatorAndDeniedGrants();
    void operatorsInTheOrderTheyWereCreated();
    void addIsAllOrNothing();
    void deleteAsksAndRemovesGrants();
    void deleteNeverTouchesSuperUser();
    void grantAppliesAtNextCheck();
};

// Pins the catalogue to 35 known names without depending on the order of the rows.
void TestOperators::catalogueHoldsTheGuardedFunctions()
{
    TestDatabase t;
    const QStringList expected{
        "会员情况统计", "会员消费统计", "会员充值统计", "兑换商品统计", "库存商品统计", "商品消费统计", "综合统计",
        "员工提成统计", "预约统计", "操作权限", "数据备份", "数据恢复", "数据压缩", "数据清理", "系统设置", "增加消费",
        "计次消费", "删除消费", "会员退货", "挂帐取单", "挂帐删除", "预约管理", "添加提醒", "修改提醒", "删除提醒",
        "增加兑换商品", "修改兑换商品", "删除兑换商品", "添加会员", "修改会员", "删除会员", "其它操作",
        "会员续费", "计次卡续费", "套餐续费"};
    const db::Rows r = t.db().query(QStringLiteral("select [系统功能名称] from [操作权限集合表]"));
    QStringList names;
    for (const QVariantList &row : r.rows)
        names << row.value(0).toString();
    // The set comparison below drops duplicates: 36 rows with one name twice would still equal the
    // expected set. The row count catches that.
    QCOMPARE(names.size(), 35);
    QCOMPARE(QSet<QString>(names.begin(), names.end()), QSet<QString>(expected.begin(), expected.end()));
}

// An empty denial means the check lets the operator through. The op column is the name given to
// the check; a grant of 0 or 1 is written for 小王 whatever op says.
void TestOperators::permissionCheck_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("grant");  // -1: leave as added (false); 0/1: set
    QTest::addColumn<QString>("denial");

    QTest::newRow("super user ignores even a denying row") << "超级用户" << "数据备份" << -1 << "";
    QTest::newRow("granted") << "小王" << "数据备份" << 1 << "";
    QTest::newRow("denied") << "小王" << "数据备份" << 0 << "对不起，您无权进行数据备份操作！";
    QTest::newRow("new operator denied") << "小王" << "增加消费" << -1 << "对不起，您无权进行增加消费操作！";
    // The message says 会员其它操作 although the function is called 其它操作, so this denial is not the
    // plain pattern with the function name put in.
    QTest::newRow("其它操作 wording") << "小王" << "其它操作" << 0 << "对不起，您无权进行会员其它操作！";
    // The function is not in the catalogue, so adding 小王 wrote no grant row for it. A listed
    // operator without a row passes; a row that denies is what blocks.
    QTest::newRow("no grant row is not blocked") << "小王" << "不在目录里的功能" << -1 << "";
    // Deleted at another desk while still logged in here.
    QTest::newRow("operator not on the list") << "外人" << "数据备份" << -1 << "对不起，您无权进行数据备份操作！";
    // The trailing blank makes this a different name. Since 小王 passes for the same function in the
    // case above, the refusal here can come only from the operator not being found.
    QTest::newRow("name compared exactly") << "小王 " << "不在目录里的功能" << -1 << "对不起，您无权进行不在目录里的功能操作！";
}

// Sets up the denying rows for the super user and a normal operator with denied grants, then asks
// the check about the operator and function of the case.
void TestOperators::permissionCheck()
{
    QFETCH(QString, op);
    QFETCH(QString, function);
    QFETCH(int, grant);
    QFETCH(QString, denial);
    TestDatabase t;
    denyEverythingForSuperUser(t.db());
    add(t.db(), QStringLiteral("小王"), QStringLiteral("pw"));
    // With -1 nothing is saved, so the operator keeps the denied rows written on adding, or has no
    // row at all for a function outside the catalogue.
    if (grant >= 0)
        setGrant(t.db(), QStringLiteral("小王"), function, grant == 1);

    const std::optional<QString> result = permissions::check(t.db(), op, function);
    // value_or turns "allowed" into an empty text, which an empty denial would match as well. The
    // next line tells the two apart: allowed has to be nullopt, not an empty string.
    QCOMPARE(result.value_or(QString()), denial);
    QCOMPARE(result.has_value(), !denial.isEmpty());
}

// Login and shift change share one table because they take the same arguments. They differ on an
// unknown name: login says so and points to the operator list, while a shift change answers as for
// a wrong password.
void TestOperators::passwordChecks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("clear");

    const QString wrong = QStringLiteral("您输入的密码不对，不能登录！");
    const QString shift = QStringLiteral("输入密码不正确，不能换班登录！");
    const QStringList pw{QStringLiteral("password")};
    // 小李 was added with " ab ", stored trimmed; 老张 holds a plain delivered value.
    QTest::newRow("login trimmed password") << "login" << "小李" << "ab" << "" << "" << QStringList();
    // The stored password is "ab" and typed text is not trimmed, so " ab " fails although the
    // operator was added with exactly that text.
    QTest::newRow("login blanks typed") << "login" << "小李" << " ab " << wrong << "password" << pw;
    QTest::newRow("login empty") << "login" << "小李" << "" << wrong << "password" << pw;
    QTest::newRow("login unknown") << "login" << "无名" << "ab" << "查无此人！" << "operators" << QStringList();
    QTest::newRow("login empty list") << "login" << "" << "" << "查无此人！" << "operators" << QStringList();
    QTest::newRow("login super user") << "login" << "超级用户" << "admin" << "" << "" << QStringList();
    QTest::newRow("login plain value") << "login" << "老张" << "plain1" << "" << "" << QStringList();
    QTest::newRow("login plain value as typed") << "login" << "老张" << "plain1 " << wrong << "password" << pw;
    QTest::newRow("shift right") << "shift" << "小李" << "ab" << "" << "" << QStringList();
    QTest::newRow("shift blanks typed") << "shift" << "小李" << " ab " << shift << "password" << pw;
    QTest::newRow("shift unknown") << "shift" << "无名" << "ab" << shift << "password" << pw;
    // The password of 小李 is right for 小李 but is tried for the super user, which shows that it is
    // compared with the chosen operator's own row.
    QTest::newRow("shift other's password") << "shift" << "超级用户" << "ab" << shift << "password" << pw;
}

void TestOperators::passwordChecks()
{
    QFETCH(QString, command);
    QFETCH(QString, op);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, clear);
    TestDatabase t;
    add(t.db(), QStringLiteral("小李"), QStringLiteral(" ab "));
    // Written by SQL because addOperator would store a hash. This gives the plain value that login
    // also has to accept.
    t.db().exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values('老张','plain1')"));

    // Every command text other than "login" runs the shift change, so a mistyped command in the
    // table would silently test that one.
    const operators::FormOutcome o = command == QLatin1String("login") ? operators::login(t.db(), op, typed)
                                                                       : operators::shiftChange(t.db(), op, typed);
    QCOMPARE(o.ok, message.isEmpty());
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.focus, focus);
    QCOMPARE(o.clear, clear);
    // The icon is compared for refusals alone; a successful outcome carries no message.
    if (!o.ok)
        QCOMPARE(o.notice.icon, Icon::Error);
}

// The cases follow the order of the checks: old password, then an empty new one, then the
// confirmation. Where two things are wrong at once, the earlier check supplies the message.
void TestOperators::changePassword_data()
{
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("clear");

    const QString oldWrong = QStringLiteral("原密码不正确，不能更改密码！");
    const QStringList both{QStringLiteral("newPassword"), QStringLiteral("confirmPassword")};
    QTest::newRow("wrong old") << "xx" << "n1" << "n1" << oldWrong << "oldPassword" << QStringList{"oldPassword"};
    QTest::newRow("old typed with blanks") << " ab " << "n1" << "n1" << oldWrong << "oldPassword" << QStringList{"oldPassword"};
    QTest::newRow("old checked before new") << "xx" << "" << "" << oldWrong << "oldPassword" << QStringList{"oldPassword"};
    // The old password is right here, so the check goes on to the new one, and three blanks count
    // as empty.
    QTest::newRow("new blank") << "ab" << "   " << "   " << "操作密码不能为空！" << "newPassword" << QStringList();
    QTest::newRow("confirmation differs") << "ab" << "n1" << "n2" << "两次密码不同,请重新输入！" << "newPassword" << both;
    // Long enough that the hash cannot hold it by chance.
    QTest::newRow("compared trimmed") << "ab" << " n1Secret7 " << "n1Secret7" << "" << "" << QStringList();
}

// Changes the password of one operator and compares the stored value before and after. The old
// password is "ab", since the blanks around it were trimmed on adding.
void TestOperators::changePassword()
{
    QFETCH(QString, oldTyped);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, clear);
    TestDatabase t;
    add(t.db(), QStringLiteral("小李"), QStringLiteral(" ab "));
    const QString before = storedPassword(t.db(), QStringLiteral("小李"));

    const operators::FormOutcome o = operators::changePassword(t.db(), QStringLiteral("小李"), oldTyped, fresh, confirm);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.focus, focus);
    QCOMPARE(o.clear, clear);
    const QString after = storedPassword(t.db(), QStringLiteral("小李"));
    if (!o.ok) {
        // The hash is salted, so even writing the same password again would change the text.
        // Equality therefore shows that a refusal wrote nothing.
        QCOMPARE(after, before);
        return;
    }
    QVERIFY(password::isHash(after));
    QVERIFY(!after.contains(fresh.trimmed()));
    QVERIFY(operators::login(t.db(), QStringLiteral("小李"), fresh.trimmed()).ok);
    // This holds because the accepted case has blanks around its new password: "n1Secret7" is
    // stored, and login does not trim " n1Secret7 ". An accepted case without such blanks would
    // fail here.
    QVERIFY(!operators::login(t.db(), QStringLiteral("小李"), fresh).ok);
    QVERIFY(!operators::login(t.db(), QStringLiteral("小李"), QStringLiteral("ab")).ok);
}

// The expected order is name, password, confirmation, duplicate name. "differs before duplicate"
// has both of the last two errors and has to report the confirmation.
void TestOperators::addRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("clear");

    const QString differ = QStringLiteral("两次密码不同,请重新输入！");
    const QStringList pw{QStringLiteral("password"), QStringLiteral("confirmPassword")};
    const QStringList all{QStringLiteral("name"), QStringLiteral("password"), QStringLiteral("confirmPassword")};
    QTest::newRow("blank name") << "   " << "a" << "a" << "操作人员不能为空！" << "name" << QStringList();
    QTest::newRow("name checked first") << "" << "" << "x" << "操作人员不能为空！" << "name" << QStringList();
    QTest::newRow("blank password") << "新人" << "  " << "  " << "操作密码不能为空！" << "password" << QStringList();
    QTest::newRow("password checked before confirmation") << "新人" << "" << "x" << "操作密码不能为空！" << "password" << QStringList();
    QTest::newRow("confirmation differs") << "新人" << "a" << "b" << differ << "password" << pw;
    QTest::newRow("differs before duplicate") << "超级用户" << "a" << "b" << differ << "password" << pw;
    // Name and passwords are compared trimmed: "a" equals " a", so the case gets past the
    // confirmation, and " 超级用户 " is then found to be taken. A duplicate clears all three fields.
    QTest::newRow("super user exists") << " 超级用户 " << "a" << " a" << "请输入不同的操作人员！" << "name" << all;
    QTest::newRow("operator exists") << "小李" << "a" << "a" << "请输入不同的操作人员！" << "name" << all;
}

// Adds 小李 first so there is a name to collide with, then checks that a refused add leaves
// operators and grants as they were.
void TestOperators::addRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, pass);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, clear);
    TestDatabase t;
    add(t.db(), QStringLiteral("小李"), QStringLiteral("ab"));
    const qint64 grantsBefore = count(t.db(), QStringLiteral("select count(*) from [工作人员操作权限]"));

    const operators::FormOutcome o = operators::addOperator(t.db(), name, pass, confirm);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.notice.icon, Icon::Error);
    QCOMPARE(o.focus, focus);
    QCOMPARE(o.clear, clear);
    // Two rows are the super user and 小李.
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [操作人员]")), 2);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [工作人员操作权限]")), grantsBefore);
}

void TestOperators::operatorsInTheOrderTheyWereCreated()
{
    TestDatabase t;
    // Created in an order that differs from the order of their names.
    for (const QString &name : {QStringLiteral("王芳"), QStringLiteral("小赵"), QStringLiteral("阿明")})
        QVERIFY(operators::addOperator(t.db(), name, QStringLiteral("p"), QStringLiteral("p")).ok);
    // Sorting by character code would give 小赵, 王芳, 阿明, so this result shows the order of creation.
    // names() includes the super user; listedOperators() below leaves it out.
    QCOMPARE(operators::names(t.db()), (QStringList{"超级用户", "王芳", "小赵", "阿明"}));
    const db::Rows listed = operators::listedOperators(t.db());
    QStringList shown;
    for (int i = 0; i < listed.count(); ++i)
        shown << listed.text(i, "操作人员");
    QCOMPARE(shown, (QStringList{"王芳", "小赵", "阿明"}));
}

// Follows one accepted add through to the hash, the login, the grant rows and the lists. The
// password " p1 " and its confirmation "p1  " agree because both trim to "p1".
void TestOperators::addWritesOperatorAndDeniedGrants()
{
    TestDatabase t;
    const operators::FormOutcome o = operators::addOperator(t.db(), QStringLiteral(" 小赵 "), QStringLiteral(" p1 "),
                                                            QStringLiteral("p1  "));
    QVERIFY(o.ok);
    QVERIFY(!o.hasMessage());

    const QString stored = storedPassword(t.db(), QStringLiteral("小赵"));
    QVERIFY(password::isHash(stored));
    QVERIFY(operators::login(t.db(), QStringLiteral("小赵"), QStringLiteral("p1")).ok);

    // Both queries sort by the database's row key, so row i of the grants can be compared with row
    // i of the catalogue. Grants have to be written in catalogue order for this to hold.
    const db::Rows catalogue = t.db().query(
        "select [系统功能类别],[系统功能名称] from [操作权限集合表] order by " + t.db().rowKey());
    const db::Rows grants = t.db().query(
        QStringLiteral("select [系统功能类别],[系统功能名称],[操作权限] from [工作人员操作权限] "
                       "where [操作人员]=:czry order by %1").arg(t.db().rowKey()),
        {{QStringLiteral("czry"), QStringLiteral("小赵")}});
    QCOMPARE(grants.count(), 35);
    QCOMPARE(grants.count(), catalogue.count());
    for (int i = 0; i < grants.count(); ++i) {
        QCOMPARE(grants.text(i, "系统功能类别"), catalogue.text(i, "系统功能类别"));
        QCOMPARE(grants.text(i, "系统功能名称"), catalogue.text(i, "系统功能名称"));
        QVERIFY(!grants.flag(i, "操作权限"));
    }
    // The permission dialog's lists.
    QCOMPARE(operators::listedOperators(t.db()).count(), 1);
    QCOMPARE(operators::listedOperators(t.db()).text(0, "操作人员"), QStringLiteral("小赵"));
    QCOMPARE(operators::grants(t.db(), QStringLiteral("小赵")).columns,
             (QStringList{"操作人员", "系统功能类别", "系统功能名称", "操作权限"}));
    // With no operator chosen there are no rows, but the four column names are still returned.
    const db::Rows none = operators::grants(t.db(), QString());
    QVERIFY(none.isEmpty());
    QCOMPARE(none.columns.size(), 4);
}

// A failure in the middle of adding has to take back the operator row and the grants already
// written, and leave no transaction open.
void TestOperators::addIsAllOrNothing()
{
    TestDatabase t;
    // A stale grant row under the new name makes the grant inserts fail half-way.
    t.db().exec(QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                               "values('小钱','会员管理','套餐续费',1)"));
    QVERIFY_THROWS_EXCEPTION(db::Error,
                             operators::addOperator(t.db(), QStringLiteral("小钱"), QStringLiteral("p"), QStringLiteral("p")));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [操作人员] where [操作人员]='小钱'")), 0);
    // The one row left is the stale one inserted above; none of the new grants stay.
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [工作人员操作权限] where [操作人员]='小钱'")), 1);
    QVERIFY(!t.db().inTransaction());
}

// Answers the question with no, then with yes. A second operator is there to show that deleting
// takes one person's grants and no others.
void TestOperators::deleteAsksAndRemovesGrants()
{
    TestDatabase t;
    add(t.db(), QStringLiteral("甲"), QStringLiteral("p"));
    add(t.db(), QStringLiteral("乙"), QStringLiteral("p"));
    const QString grantsOf = QStringLiteral("select count(*) from [工作人员操作权限] where [操作人员]=:czry");

    ScriptedAsker no;
    no.answer = false;
    QVERIFY(!operators::deleteOperator(t.db(), QStringLiteral("甲"), no));
    QCOMPARE(no.texts, QStringList{"确定删除该人员吗？"});
    QCOMPARE(no.captions, QStringList{"删除"});
    QCOMPARE(count(t.db(), grantsOf, {{"czry", "甲"}}), 35);
    QVERIFY(t.db().exists(QStringLiteral("select * from [操作人员] where [操作人员]='甲'")));

    ScriptedAsker yes;
    QVERIFY(operators::deleteOperator(t.db(), QStringLiteral("甲"), yes));
    QCOMPARE(yes.texts.size(), 1);
    QVERIFY(!t.db().exists(QStringLiteral("select * from [操作人员] where [操作人员]='甲'")));
    QCOMPARE(count(t.db(), grantsOf, {{"czry", "甲"}}), 0);
    QCOMPARE(count(t.db(), grantsOf, {{"czry", "乙"}}), 35);
}

// Both the super user and an empty name are refused before the question: the asker would have said
// yes, yet it recorded no text.
void TestOperators::deleteNeverTouchesSuperUser()
{
    TestDatabase t;
    ScriptedAsker yes;
    QVERIFY(!operators::deleteOperator(t.db(), schema::kSuperUser, yes));
    QVERIFY(!operators::deleteOperator(t.db(), QString(), yes));
    QVERIFY(yes.texts.isEmpty());
    QVERIFY(operators::login(t.db(), schema::kSuperUser, TestDatabase::kAdminPassword).ok);
}

// The operator logs in before any grant is changed, and each later check has to see the new state
// without another login. Grants are therefore read from the database at the check, not remembered
// from the login.
void TestOperators::grantAppliesAtNextCheck()
{
    TestDatabase t;
    add(t.db(), QStringLiteral("小周"), QStringLiteral("p"));
    QVERIFY(operators::login(t.db(), QStringLiteral("小周"), QStringLiteral("p")).ok);
    for (const permissions::Function &f : permissions::guardedFunctions())
        QCOMPARE(permissions::check(t.db(), QStringLiteral("小周"), f.name), std::optional<QString>(f.denial));

    operators::saveGrants(t.db(), {{QStringLiteral("小周"), QStringLiteral("数据备份"), true},
                                   {QStringLiteral("小周"), QStringLiteral("添加会员"), true}});
    QCOMPARE(permissions::check(t.db(), QStringLiteral("小周"), QStringLiteral("数据备份")), std::nullopt);
    QCOMPARE(permissions::check(t.db(), QStringLiteral("小周"), QStringLiteral("添加会员")), std::nullopt);
    // Saving two grants leaves a function not in the list as it was, so the list is a set of
    // changes and not the full state.
    QVERIFY(permissions::check(t.db(), QStringLiteral("小周"), QStringLiteral("数据恢复")).has_value());

    operators::saveGrants(t.db(), {{QStringLiteral("小周"), QStringLiteral("数据备份"), false}});
    QVERIFY(permissions::check(t.db(), QStringLiteral("小周"), QStringLiteral("数据备份")).has_value());
}

// The commands need no window, so a QCoreApplication is enough. The .moc include has to stay,
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOperators)
#include "tst_operators.moc"
