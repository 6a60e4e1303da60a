// Employees: unique trimmed names that never change, and deleting without
// touching commission.

#include "goods/Employees.h"
#include "tests/TestSupport.h"
#include "tests/goods/ScriptedAsker.h"

#include <QtTest>

namespace {
// Fills in just the name and the position. The other fields keep the defaults of EmployeeInput,
// and the delete test leaves out the position as well.
employees::EmployeeInput person(const QString &name, const QString &position = {})
{
    employees::EmployeeInput in;
    in.name = name;
    in.position = position;
    return in;
}
}  // namespace

class TestEmployees : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void modifyKeepsTheName();
    void deleteLeavesCommission();
};

void TestEmployees::names_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // An empty message marks a name that must be accepted; names() works out the expected result
    // and the number of stored names from it.
    QTest::newRow("empty") << "" << "员工姓名不能为空！";
    QTest::newRow("blanks only") << "   " << "员工姓名不能为空！";
    QTest::newRow("same name") << "王美丽" << "该员工姓名已存在！";
    QTest::newRow("same after trimming") << "  王美丽 " << "该员工姓名已存在！";
    // This name is the beginning of the stored 王美丽, so the duplicate check has to compare whole
    // names and not prefixes.
    QTest::newRow("another name") << "王美" << "";
}

void TestEmployees::names()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TestDatabase t;
    // The first employee is typed with blanks around the name and listed without them, so the rows
    // below are compared with the trimmed form.
    QVERIFY(employees::save(t.db(), std::nullopt, person(QStringLiteral(" 王美丽 "), QStringLiteral("美容师"))).ok);
    QCOMPARE(employees::names(t.db()), QStringList{QStringLiteral("王美丽")});

    const Outcome o = employees::save(t.db(), std::nullopt, person(typed, QStringLiteral("前台")));
    QCOMPARE(o.ok, message.isEmpty());
    QCOMPARE(o.notice.text, message);
    if (!o.ok) {
        QCOMPARE(o.notice.icon, Icon::Error);
        QCOMPARE(o.focus, QStringLiteral("name"));
    }
    QCOMPARE(employees::names(t.db()).size(), message.isEmpty() ? 2 : 1);
}

void TestEmployees::modifyKeepsTheName()
{
    TestDatabase t;
    QVERIFY(employees::save(t.db(), std::nullopt, person(QStringLiteral("王美丽"), QStringLiteral("美容师"))).ok);
    QVERIFY(employees::save(t.db(), std::nullopt, person(QStringLiteral("李娜"), QStringLiteral("前台"))).ok);
    // save() is used here only for its ok flag, so the id needed for the change is looked up by
    // name.
    const qint64 id = t.db().scalar(QStringLiteral("select [编号] from [员工信息] where [员工姓名]='王美丽'")).toLongLong();
    // The dialog holds the name read-only; whatever it carries, the name stays.
    QVERIFY(employees::save(t.db(), id,
                            {QStringLiteral("李娜"), QStringLiteral(" 店长 "), QStringLiteral("13800000000"),
                             QStringLiteral("幸福路1号"), QStringLiteral("老员工")})
                .ok);
    const db::Rows r = employees::rows(t.db());
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.text(0, QStringLiteral("员工姓名")), QStringLiteral("王美丽"));
    QCOMPARE(r.text(0, QStringLiteral("职务")), QStringLiteral("店长"));
    QCOMPARE(r.text(0, QStringLiteral("联系电话")), QStringLiteral("13800000000"));
    QCOMPARE(r.text(0, QStringLiteral("联系地址")), QStringLiteral("幸福路1号"));
    QCOMPARE(r.text(0, QStringLiteral("备注")), QStringLiteral("老员工"));
    // The second employee keeps the old position, which shows that the update reached just the row
    // with the given id.
    QCOMPARE(r.text(1, QStringLiteral("职务")), QStringLiteral("前台"));
}

void TestEmployees::deleteLeavesCommission()
{
    TestDatabase t;
    QVERIFY(employees::save(t.db(), std::nullopt, person(QStringLiteral("王美丽"))).ok);
    // The commission row refers to the employee by name and not by id, so it can outlive the
    // employee record.
    t.db().exec(QStringLiteral("insert into [员工提成] ([员工姓名],[提成比例]) values('王美丽',10)"));
    const qint64 id = t.db().scalar(QStringLiteral("select [编号] from [员工信息]")).toLongLong();

    ScriptedAsker no(false);
    QVERIFY(!employees::remove(t.db(), id, no).ok);
    QCOMPARE(employees::names(t.db()).size(), 1);

    ScriptedAsker yes(true);
    QVERIFY(employees::remove(t.db(), id, yes).ok);
    // The asker records a question as caption and text joined by a bar. One entry means the user
    // was asked once.
    QCOMPARE(yes.asked, QStringList{QStringLiteral("删除|您确定删除本记录吗？")});
    QVERIFY(employees::names(t.db()).isEmpty());
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from [员工提成] where [员工姓名]='王美丽'")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestEmployees)
#include "tst_employees.moc"
