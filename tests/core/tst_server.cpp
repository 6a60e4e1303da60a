// The database layer on both backends, and what only a server has: its
// schema, its scratch tables per connection, its start-up refusals, and a
// salon moved from a file to a server and back. The server cases skip when
// no test server runs (tests/pgcluster.sh).

#include "core/Database.h"
#include "core/Schema.h"
#include "core/ServerSetting.h"
#include "core/Upgrade.h"
#include "tests/TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A fresh database of ours on either backend.
struct Fixture {
    // fixture() fills one of these two pointers and leaves the other null; db() relies on that.
    std::unique_ptr<TestDatabase> file;
    std::unique_ptr<TestServerDatabase> server;
    // The reference belongs to the database held here, so the Fixture has to outlive it.
    db::Database &db() { return file ? file->db() : server->db(); }
};

// Call it with true only after NEED_SERVER_IF, which skips the test when there is no server to
// create a database on.
std::unique_ptr<Fixture> fixture(bool onServer)
{
    auto f = std::make_unique<Fixture>();
    if (onServer)
        f->server = std::make_unique<TestServerDatabase>();
    else
        f->file = std::make_unique<TestDatabase>(TestDatabase::File);
    return f;
}

// This has to be a macro: QSKIP returns from the function it stands in, and inside a helper
// function the test itself would carry on. The do-while makes it one statement.
#define NEED_SERVER_IF(cond)                                                   \
    do {                                                                       \
        if ((cond) && testServer().isEmpty())                                  \
            QSKIP("no PostgreSQL test server (tests/pgcluster.sh)");           \
    } while (0)

// Shared by the _data slots of the tests that have to behave alike on both backends.
void bothBackends()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

// The key column 编号 is left out, so the engine generates it.
const QString kInsertGoods = QStringLiteral(
    "insert into [商品信息] ([商品编号],[商品名称],[预售单价],[数量],[最低折扣],[提成类别],[商品条码]) "
    "values(:spbh,:spmc,:ysdj,:sl,:zdzk,:tclb,:sptm)");

// Amounts go in through toStored(), the form the database layer keeps them in. The category is
// fixed at 2, which the sum of 4 over two rows relies on, and the empty QVariant for the barcode
// becomes NULL.
db::Params goods(const QString &code, const QString &name, num::Money price, num::Quantity qty, double rate)
{
    return {{"spbh", code}, {"spmc", name}, {"ysdj", price.toStored()}, {"sl", qty.toStored()},
            {"zdzk", rate}, {"tclb", 2}, {"sptm", QVariant()}};
}

// Every row of a table as typed text, in a fixed order.
QStringList contents(const db::Database &d, const QString &table)
{
    // The columns come from the schema, not from the database, so two databases are read in the
    // same column order.
    const QStringList cols = schema::columnNames(table);
    QStringList quoted;
    for (const QString &c : cols)
        quoted << "[" + c + "]";
    const db::Rows r = d.query("select " + quoted.join(',') + " from [" + table + "] order by " + quoted.join(','));
    QStringList out;
    for (const QVariantList &row : r.rows) {
        QStringList cells;
        // The type name is part of the cell: a whole number 1 reads "1/qlonglong" and a text 1
        // reads "1/QString", so a column that changed its type on the way shows up as a
        // difference.
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString() + "/" + v.typeName());
        out << cells.join('|');
    }
    return out;
}

// Leaves out the sqlite_ indexes, which SQLite makes itself for unique and key constraints. What
// is left can be compared by name with the server's list.
QStringList fileIndexes(const db::Database &d)
{
    QStringList out;
    const db::Rows r = d.query("select [name] from [sqlite_master] where [type]='index' and [name] not like 'sqlite_%'");
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "name");
    out.sort();
    return out;
}

// The counterpart of fileIndexes: PostgreSQL names the index of a primary key with the ending
// _pkey, and the file has no named index to match it. Both lists are sorted here and not in SQL,
// so the backends' text order plays no part.
QStringList serverIndexes(const db::Database &d)
{
    QStringList out;
    const db::Rows r = d.query("select indexname from pg_indexes where schemaname = current_schema() "
                               "and indexname not like '%_pkey'");
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "indexname");
    out.sort();
    return out;
}

// Runs the command-line tool whose path the build passes in as SALON_CREATEDB, waiting up to two
// minutes. A crash gives -1, which differs from the exit codes 0 and 1 the tests expect. The
// output joins both channels, normal output first.
int runTool(const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(SALON_CREATEDB), args);
    p.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Rows in every record table of a file, of every kind of column: NULLs,
// quotes and colons in texts, cents, thousandths, a gap in generated keys.
void fillEveryTable(db::Database &d)
{
    db::Transaction tx(d);
    for (const QString &table : schema::recordTableNames()) {
        const db::Rows info = d.query("pragma table_info([" + table + "])");
        for (int r = 0; r < 3; ++r) {
            QStringList cols, params;
            db::Params values;
            for (int c = 0; c < info.count(); ++c) {
                const QString name = info.text(c, "name"), type = info.text(c, "type");
                const QString key = QStringLiteral("p%1").arg(c);
                QVariant v;
                // Row 0 takes key 7, row 1 leaves the key to the engine and row 2 takes 40. The
                // jump lets the copy test see whether generated keys go on after the largest key
                // and not after the number of rows.
                if (info.flag(c, "pk")) {
                    if (r == 1)
                        continue;  // generated
                    v = r == 0 ? 7 : 40;
                } else if (r == 2 && c % 3 == 1) {
                    v = QVariant();  // NULL
                } else if (type.startsWith("INTEGER")) {
                    // Row and column are both in the number, for example 2005 for row 2, column 5,
                    // so a swapped column or row would not compare equal.
                    v = 1000 * r + c;
                } else if (type.startsWith("REAL")) {
                    // Row 0, column 3 gives 123456792 cents, stored as 1234567.92: large enough to
                    // show an amount that loses its cents in the copy.
                    v = num::Money::fromCents(123456789 * (r + 1) + c).toStored();  // 1234567.89 and on
                } else {
                    // Table, column and row make the text differ from row to row, so unique
                    // columns accept all three rows.
                    v = QStringLiteral("%1 %2: it's [%3] 行%4").arg(table, name).arg(c).arg(r);
                }
                cols << "[" + name + "]";
                // Parameters are named by position, p0, p1 and so on, and the bracketed column
                // names stay out of the parameter names.
                params << ":" + key;
                values.insert(key, v);
            }
            d.exec("insert into [" + table + "] (" + cols.join(',') + ") values(" + params.join(',') + ")", values);
        }
    }
    tx.commit();
}

}  // namespace

// The first five tests run once per backend through bothBackends(). The others need the server,
// apart from the one on the setting, which reads just a file and the environment.
class TestServer : public QObject {
    Q_OBJECT
private slots:
    void rowsAndTypedColumns_data() { bothBackends(); }
    void rowsAndTypedColumns();
    void parametersAndErrors_data() { bothBackends(); }
    void parametersAndErrors();
    void manyRowsOfOneStatement_data() { bothBackends(); }
    void manyRowsOfOneStatement();
    void nestedTransactionsAndChanges_data() { bothBackends(); }
    void nestedTransactionsAndChanges();
    void tablesAndVersionThroughTheBackend_data() { bothBackends(); }
    void tablesAndVersionThroughTheBackend();

    void serverSettingFromFileOrEnvironment();
    void serverSchemaMatchesTheFile();
    void scratchTablesBelongToOneConnection();
    void startUpRefusals_data();
    void startUpRefusals();
    void upgradeRunsOnTheServer();
    void fileToServerAndBack();
    void copyRefusesADatabaseThatIsNotEmpty();
};

// Writes two goods and reads them back by every route the layer offers: typed rows, forEach,
// scalar and exists. The same values are expected from the file and from the server.
void TestServer::rowsAndTypedColumns()
{
    QFETCH(bool, onServer);
    NEED_SERVER_IF(onServer);
    auto f = fixture(onServer);
    db::Database &d = f->db();

    // exec returns the number of rows it changed, here 1.
    QCOMPARE(d.exec(kInsertGoods, goods("G1", "洗发水", num::Money::fromCents(1999), num::Quantity::fromMilli(2500), 0.85)), 1);
    const qint64 first = d.lastInsertId();
    d.exec(kInsertGoods, goods("G2", "护发素", num::Money::fromCents(-5), num::Quantity::fromMilli(1), 1));
    const qint64 second = d.lastInsertId();
    QCOMPARE(second, first + 1);
    QCOMPARE(d.scalar("select max([编号]) from [商品信息]").toLongLong(), second);

    const db::Rows r = d.query("select [编号],[商品名称],[预售单价],[数量],[最低折扣],[提成类别],[商品条码] "
                               "from [商品信息] order by [编号]");
    QCOMPARE(r.columns, (QStringList{"编号", "商品名称", "预售单价", "数量", "最低折扣", "提成类别", "商品条码"}));
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.integer(0, "编号"), first);
    // Whole numbers have to arrive as 64-bit integers on both backends; comparing the value alone
    // would not notice another number type.
    QCOMPARE(r.value(0, "提成类别").typeId(), int(QMetaType::LongLong));
    QCOMPARE(r.text(0, "商品名称"), QString("洗发水"));
    QCOMPARE(r.money(0, "预售单价"), num::Money::fromCents(1999));
    QCOMPARE(r.money(1, "预售单价"), num::Money::fromCents(-5));
    QCOMPARE(r.text(0, "预售单价"), QString("19.99"));
    QCOMPARE(r.quantity(0, "数量"), num::Quantity::fromMilli(2500));
    QCOMPARE(r.rate(0, "最低折扣"), num::Rate::fromMicro(850000));
    QVERIFY(r.value(0, "商品条码").isNull());

    QStringList seen;
    d.forEach("select [商品名称],[预售单价],[数量],[最低折扣],[提成类别],[商品条码] from [商品信息] "
              "where [编号]>=:from order by [编号]",
              {{"from", first}}, [&](const db::RowView &row) {
                  // Reads each field straight from the current row. The last part counts
                  // characters, not bytes: 洗发水 takes nine bytes in UTF-8 but gives 3 once decoded.
                  seen << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                              .arg(row.text(0), row.money(1).twoDecimals(), row.quantity(2).shortest(),
                                   row.rate(3).shortest())
                              .arg(row.integer(4))
                              .arg(row.isNull(5) ? "null" : "value")
                              .arg(QString::fromUtf8(row.utf8(0).toByteArray()).size());
              });
    QCOMPARE(seen, (QStringList{"洗发水 19.99 2.5 0.85 2 null 3", "护发素 -0.05 0.001 1 2 null 3"}));

    // Sums come back as the file gives them: whole counts whole, money exact.
    QCOMPARE(d.scalar("select count(*) from [商品信息]").toLongLong(), 2);
    // 1999 cents and -5 cents add up to 1994.
    QCOMPARE(num::Money::fromStored(d.scalar("select sum([预售单价]) from [商品信息]")), num::Money::fromCents(1994));
    QCOMPARE(d.scalar("select sum([提成类别]) from [商品信息]").toLongLong(), 4);
    // No matching row gives an invalid QVariant, which callers can tell from a zero or an empty
    // text.
    QVERIFY(!d.scalar("select [编号] from [商品信息] where [商品编号]='none'").isValid());
    QVERIFY(d.exists("select 1 from [商品信息] where [商品编号]=:c", {{"c", "G2"}}));
    QVERIFY(!d.exists("select 1 from [商品信息] where [商品编号]=:c", {{"c", "G3"}}));

    // Runs one statement once for each set of values: 2.5 + 1 gives 3.5 for G1, and 0.001 + 2
    // gives 2.001 for G2.
    d.execEach("update [商品信息] set [数量]=[数量]+:n where [商品编号]=:c", {{{"n", 1}, {"c", "G1"}}, {{"n", 2}, {"c", "G2"}}});
    QCOMPARE(d.exec("update [商品信息] set [提成类别]=3"), 2);
    const db::Rows after = d.query("select [数量],[提成类别] from [商品信息] order by [编号]");
    QCOMPARE(after.quantity(0, "数量"), num::Quantity::fromMilli(3500));
    QCOMPARE(after.quantity(1, "数量"), num::Quantity::fromMilli(2001));
    QCOMPARE(after.integer(1, "提成类别"), 3);
}

// Many rows of one statement in a transaction (on a server sent in runs
// without waiting for each answer): all of them land, in order; a duplicate
// in a later run fails as a duplicate, undoes every row with the transaction,
// and the connection goes on.
void TestServer::manyRowsOfOneStatement()
{
    QFETCH(bool, onServer);
    NEED_SERVER_IF(onServer);
    auto f = fixture(onServer);
    db::Database &d = f->db();
    const QString insert = QStringLiteral("insert into [员工信息] ([员工姓名],[职务]) values(:n,:z)");
    // Writes count employees in one transaction. The row with index again reuses the name of row
    // 0; -1 matches no index and leaves the names distinct. If execEach throws, commit is not
    // reached and the transaction rolls back on leaving the lambda.
    auto rows = [&](qsizetype count, qsizetype again) {
        db::Transaction tx(d);
        d.execEach(insert, count, [&](qsizetype i, db::RowBind &row) {
            // Values are bound in the order of the placeholders, name first and then post. Each
            // turn has to bind both, so a row without a post binds null() explicitly.
            row.text(QStringLiteral("员工%1").arg(i == again ? 0 : i).toUtf8());
            if (i % 3 == 0)
                row.null();
            else
                row.text(QByteArray::number(i));
        });
        tx.commit();
    };
    try {
        // Row 1100 of 1300 repeats the name 员工0, so the failure comes after many rows were already
        // accepted.
        rows(1300, 1100);
        QFAIL("a name twice was written");
    } catch (const db::Error &e) {
        QCOMPARE(e.kind(), db::Error::Kind::Duplicate);
    }
    QVERIFY(!d.inTransaction());
    QCOMPARE(d.scalar("select count(*) from [员工信息]").toLongLong(), 0);

    rows(1300, -1);
    QCOMPARE(d.scalar("select count(*) from [员工信息]").toLongLong(), 1300);
    // The post is NULL for the indexes 0, 3, 6 up to 1299, which makes 1299 / 3 + 1 = 434 rows.
    QCOMPARE(d.scalar("select count(*) from [员工信息] where [职务] is null").toLongLong(), 434);
    QCOMPARE(d.scalar("select [职务] from [员工信息] where [员工姓名]='员工1298'").toString(), QStringLiteral("1298"));
    // The distance between the keys is checked, not their values: a PostgreSQL sequence does not
    // step back on a rollback, so the first attempt may have used up numbers. 1300 rows without a
    // gap span 1299.
    QCOMPARE(d.scalar("select max([编号])-min([编号]) from [员工信息]").toLongLong(), 1299);
}

// Checks how values are bound and that a failed statement throws a db::Error and leaves the
// connection usable.
void TestServer::parametersAndErrors()
{
    QFETCH(bool, onServer);
    NEED_SERVER_IF(onServer);
    auto f = fixture(onServer);
    db::Database &d = f->db();

    // A value that looks like SQL stays a value.
    const QString sly = "x'); delete from [会员信息]; --";
    // The name :n stands twice in the statement and is given once; both places get the value.
    d.exec("insert into [员工信息] ([员工姓名],[职务]) values(:n,:n)", {{"n", sly}});
    QCOMPARE(d.scalar("select [职务] from [员工信息] where [员工姓名]=:n", {{"n", sly}}).toString(), sly);
    // The one member is the row a new database comes with, card 0000, which the statements below
    // also use.
    QCOMPARE(d.scalar("select count(*) from [会员信息]").toInt(), 1);
    // The time of day inside a literal is no parameter.
    QCOMPARE(d.scalar("select count(*) from [会员信息] where [加入日期] >= '2000-01-01 00:00:00' and [会员卡号]=:k",
                      {{"k", "0000"}})
                 .toInt(),
             1);

    // A placeholder without a value is an error. Treating it as NULL would match no row and pass
    // unnoticed.
    QVERIFY_THROWS_EXCEPTION(db::Error, d.exec("update [会员信息] set [备注]=:bz where [会员卡号]=:hykh", {{"bz", "x"}}));
    try {
        d.exec("insert into [会员信息] ([会员卡号]) values('0000')");  // the card number is unique
        QFAIL("a duplicate card was written");
    } catch (const db::Error &e) {
        QVERIFY2(!e.text().isEmpty(), "the engine's text is shown");
    }
    try {
        d.query("select [no such column] from [会员信息]");
        QFAIL("an unknown column was read");
    } catch (const db::Error &e) {
        QVERIFY2(e.text().contains("no such column"), qPrintable(e.text()));
    }
    // The connection goes on after an error, inside a transaction too.
    {
        db::Transaction tx(d);
        // PostgreSQL refuses further statements in a transaction after an error until it is rolled
        // back. Leaving the block without a commit does that, so the count below can run.
        QVERIFY_THROWS_EXCEPTION(db::Error, d.exec("insert into [会员信息] ([会员卡号]) values('0000')"));
    }
    QCOMPARE(d.scalar("select count(*) from [会员信息]").toInt(), 1);
}

// Three rounds on one database: an outer transaction dropped after its inner one committed, the
// same steps with both committed, and a transaction in which a statement failed.
void TestServer::nestedTransactionsAndChanges()
{
    QFETCH(bool, onServer);
    NEED_SERVER_IF(onServer);
    auto f = fixture(onServer);
    db::Database &d = f->db();
    QSignalSpy spy(&d.changes(), &Changes::changed);

    {
        db::Transaction outer(d);
        d.exec("insert into [员工信息] ([员工姓名]) values('甲')");
        d.changed(Changes::Kind::Employees);
        {
            db::Transaction inner(d);
            d.exec("insert into [员工信息] ([员工姓名]) values('乙')");
            d.changed(Changes::Kind::Employees);
            inner.commit();
        }
        // The inner commit announces nothing, because its rows can still be undone by the outer
        // transaction. Listeners would otherwise reload data that is about to vanish.
        QCOMPARE(spy.count(), 0);
        // not committed: everything goes
    }
    QCOMPARE(d.scalar("select count(*) from [员工信息]").toInt(), 0);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!d.inTransaction());

    {
        db::Transaction outer(d);
        // The name 甲 is unique and can be used again here because the first round was rolled back.
        d.exec("insert into [员工信息] ([员工姓名]) values('甲')");
        d.changed(Changes::Kind::Employees);
        {
            db::Transaction inner(d);
            d.exec("insert into [员工信息] ([员工姓名]) values('乙')");
            d.changed(Changes::Kind::Employees);
            d.changed(Changes::Kind::Member, "0000");
            inner.commit();
        }
        QCOMPARE(spy.count(), 0);
        outer.commit();
    }
    QCOMPARE(d.scalar("select count(*) from [员工信息]").toInt(), 2);
    // Employees was reported twice and Member once, which gives two signals: repeated reports of
    // the same kind and key are merged at the outer commit.
    QCOMPARE(spy.count(), 2);  // once per kind and card
    // The first index picks the second signal, the other its second argument, the card number.
    QCOMPARE(spy.at(1).at(1).toString(), QString("0000"));

    // A failed statement inside the transaction: a commit is refused, the rollback leaves nothing.
    {
        db::Transaction tx(d);
        d.exec("insert into [员工信息] ([员工姓名]) values('丙')");
        try {
            d.exec("insert into [员工信息] ([员工姓名]) values('甲')");  // unique name
        } catch (const db::Error &) {
        }
        // On the server the failed insert has spoiled the whole transaction, so commit has to
        // throw and not report success. On the file no commit is tried, and leaving the block
        // rolls 丙 back.
        if (onServer)
            QVERIFY_THROWS_EXCEPTION(db::Error, tx.commit());
    }
    QCOMPARE(d.scalar("select count(*) from [员工信息] where [员工姓名]='丙'").toInt(), 0);
}

// Questions that each engine answers from a different place, asked through the same calls: which
// tables exist and which version the schema has.
void TestServer::tablesAndVersionThroughTheBackend()
{
    QFETCH(bool, onServer);
    NEED_SERVER_IF(onServer);
    auto f = fixture(onServer);
    db::Database &d = f->db();
    QVERIFY(d.hasTable("会员信息"));
    QVERIFY(d.hasTable("临时消费商品"));
    // 会员 is just the beginning of a real table name, so the lookup has to compare whole names.
    QVERIFY(!d.hasTable("会员"));
    QVERIFY(schema::missingTables(d).isEmpty());
    QCOMPARE(d.schemaVersion(), schema::currentVersion());
    QCOMPARE(schema::fileVersion(d), schema::currentVersion());
    {
        // The version is written inside the transaction, so an upgrade step that fails takes its
        // version number back too.
        db::Transaction tx(d);
        d.setSchemaVersion(99);
        // rolled back
    }
    QCOMPARE(d.schemaVersion(), schema::currentVersion());
    d.setSchemaVersion(99);
    QCOMPARE(d.schemaVersion(), 99);
    QCOMPARE(d.isServer(), onServer);
}

// Goes through the sources in turn: no file, a file without the server entry, a file with it, then
// the environment variable on top. An empty result means the data file is used.
void TestServer::serverSettingFromFileOrEnvironment()
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/wolan-salon.INI";
    // Cleared first, since a value set in the shell running the tests would win over the file in
    // the first checks.
    qunsetenv("WOLAN_DB_SERVER");
    QCOMPARE(settings::databaseServer(ini), QString());  // no file: the data file
    // Asking for the setting must not create the INI file as a side effect.
    QVERIFY(!QFile::exists(ini));
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[database]\nkey=abc\n");
    }
    QCOMPARE(settings::databaseServer(ini), QString());
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The value is in quotes because it contains blanks and equals signs; the quotes are not
        // part of the result.
        f.write("[database]\nkey=abc\nserver=\"host=db1 dbname=salon sslmode=verify-full\"\n");
    }
    QCOMPARE(settings::databaseServer(ini), QString("host=db1 dbname=salon sslmode=verify-full"));
    qputenv("WOLAN_DB_SERVER", "postgresql://desk@db2/salon");
    // The file still names db1, so getting db2 shows that the environment takes precedence.
    QCOMPARE(settings::databaseServer(ini), QString("postgresql://desk@db2/salon"));
    // The variable belongs to the whole process and would otherwise reach the tests that follow.
    qunsetenv("WOLAN_DB_SERVER");
}

// Creates one database on each backend and compares tables, columns, indexes and delivered rows,
// so a change to the schema on one side alone is noticed here.
void TestServer::serverSchemaMatchesTheFile()
{
    NEED_SERVER_IF(true);
    TestDatabase file(TestDatabase::File);
    TestServerDatabase server;
    db::Database &s = server.db();

    // Every record table with exactly its columns, and no scratch table among them.
    const db::Rows tables = s.query("select table_name from information_schema.tables "
                                    "where table_schema = current_schema() and table_name <> '数据库版本'");
    QStringList got;
    for (int i = 0; i < tables.count(); ++i)
        got << tables.text(i, "table_name");
    got.sort();
    QStringList expected = schema::recordTableNames();
    expected.sort();
    QCOMPARE(got, expected);
    for (const QString &t : schema::tableNames())
        QCOMPARE(s.query("select * from [" + t + "] where false").columns, schema::columnNames(t));

    // The kinds mapped: money exact, whole numbers bigint, generated keys identity.
    struct Want { const char *table, *column, *type; };
    for (const Want &w : {Want{"会员信息", "卡内余额", "numeric(19,4)"}, Want{"会员信息", "会员积分", "bigint"},
                          Want{"会员信息", "是否永久", "bigint"}, Want{"会员信息", "会员折扣", "double precision"},
                          Want{"会员信息", "加入日期", "text"}, Want{"会员信息", "备注信息", "text"},
                          Want{"挂帐单", "编号", "bigint"}, Want{"消费商品", "数量", "double precision"}}) {
        // format_type includes the precision, as in numeric(19,4), which a plain type name would
        // not show. The table name is put in double quotes because to_regclass reads it as an SQL
        // identifier.
        const QString type = s.scalar("select format_type(a.atttypid, a.atttypmod) from pg_attribute a "
                                      "where a.attrelid = to_regclass(:t) and a.attname = :c",
                                      {{"t", QStringLiteral("\"%1\"").arg(w.table)}, {"c", w.column}})
                                 .toString();
        QCOMPARE(type, QString(w.type));
    }
    QCOMPARE(s.scalar("select is_identity from information_schema.columns where table_name='挂帐单' and column_name='编号'")
                 .toString(),
             QString("YES"));

    // The same indexes, the same delivered rows (the password hash is salted).
    QCOMPARE(serverIndexes(s), fileIndexes(file.db()));
    for (const QString &t : schema::recordTableNames()) {
        // Equal passwords give different hashes because of the salt, so this table cannot be
        // compared row by row. The check after the loop looks at the form of the stored hash.
        if (t == "操作人员")
            continue;
        QCOMPARE(contents(s, t), contents(file.db(), t));
    }
    QVERIFY(s.exists("select 1 from [操作人员] where [操作人员]=:n and [操作密码] like '$argon2id$%'", {{"n", schema::kSuperUser}}));

    // A second creation on the same database is refused and leaves it as it is.
    QVERIFY_THROWS_EXCEPTION(db::Error, schema::createOnServer(server.conninfo(), "other"));
    QCOMPARE(s.scalar("select count(*) from [操作人员]").toInt(), 1);
}

// Two connections to the same database each use the scratch table 临时消费商品 and must not see the
// other's rows.
void TestServer::scratchTablesBelongToOneConnection()
{
    NEED_SERVER_IF(true);
    TestServerDatabase server;
    db::Database other;
    other.openServer(server.conninfo());
    db::Database &desk = server.db();

    desk.exec("insert into [临时消费商品] ([商品编号],[商品名称],[数量]) values('A','甲',1)");
    const qint64 id = desk.lastInsertId();
    QVERIFY(id > 0);
    QCOMPARE(desk.scalar("select [编号] from [临时消费商品] where [商品编号]='A'").toLongLong(), id);
    other.exec("insert into [临时消费商品] ([商品编号],[商品名称],[数量]) values('B','乙',1)");
    QCOMPARE(desk.scalar("select count(*) from [临时消费商品]").toInt(), 1);
    QCOMPARE(other.scalar("select [商品编号] from [临时消费商品]").toString(), QString("B"));
    // The letter t is PostgreSQL's mark for a temporary table. Both connections have a table of
    // this name, and the visibility test picks the one this connection uses.
    QCOMPARE(desk.scalar("select relpersistence from pg_class where relname='临时消费商品' "
                         "and pg_table_is_visible(oid)").toString(), QString("t"));
    other.close();
    db::Database again;
    again.openServer(server.conninfo());
    // A new connection starts with an empty scratch table, so nothing that a closed one left there
    // comes back.
    QCOMPARE(again.scalar("select count(*) from [临时消费商品]").toInt(), 0);
}

// The second column is a part of the message that sets the reason apart. For a newer version it
// stops before the version number, so raising the version does not break the case.
void TestServer::startUpRefusals_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("refusal");  // empty: opened
    QTest::newRow("ours") << "ours" << "";
    QTest::newRow("empty database") << "empty" << "不是本系统的数据库";
    QTest::newRow("another program's tables") << "foreign" << "不是本系统的数据库";
    QTest::newRow("ours but one table short") << "short" << "不是本系统的数据库";
    QTest::newRow("a newer version") << "newer" << "比本程序（";
    QTest::newRow("no server there") << "unreachable" << "不能连接数据库服务器";
}

// Prepares a database in the state the case names, then tries to open it as the program does at
// start-up.
void TestServer::startUpRefusals()
{
    NEED_SERVER_IF(true);
    QFETCH(QString, setUp);
    QFETCH(QString, refusal);
    // The three cases that start from our own tables get a complete database and are altered
    // below. The others begin with an empty one, which the unreachable case does not use further.
    TestServerDatabase server(setUp == "ours" || setUp == "short" || setUp == "newer" ? TestServerDatabase::Ours
                                                                                       : TestServerDatabase::Bare);
    QString conninfo = server.conninfo();
    if (setUp == "foreign")
        server.db().exec("create table customers (id bigint primary key, name text)");
    if (setUp == "short")
        server.db().exec("drop table [积分商品]");
    if (setUp == "newer")
        server.db().setSchemaVersion(schema::currentVersion() + 1);
    // Nothing is expected to listen on port 1 of this machine, and the timeout keeps the test
    // short if there is no quick answer.
    if (setUp == "unreachable")
        conninfo = "host=127.0.0.1 port=1 dbname=nothing connect_timeout=5";

    db::Database d;
    // An empty optional means the database is open; otherwise it holds the text to show to the
    // user.
    const std::optional<QString> refused = schema::openServer(d, conninfo);
    if (refusal.isEmpty()) {
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        QVERIFY(d.isServer());
        QCOMPARE(d.scalar("select [会员卡号] from [会员信息]").toString(), schema::kWalkInCard);
        return;
    }
    QVERIFY(refused);
    QVERIFY2(refused->startsWith("数据库不能打开，程序将退出。\n"), qPrintable(*refused));
    QVERIFY2(refused->contains(refusal), qPrintable(*refused));
    // A refusal also has to close the connection, so the caller is not left with a database it
    // must not use.
    QVERIFY(!d.isOpen());
    if (setUp == "newer")  // left as it was
        QCOMPARE(server.db().schemaVersion(), schema::currentVersion() + 1);
    if (setUp == "empty")  // nothing made in it
        QVERIFY(!server.db().hasTable("会员信息"));
}

void TestServer::upgradeRunsOnTheServer()
{
    NEED_SERVER_IF(true);
    TestServerDatabase server;
    db::Database &d = server.db();
    // A database of version 3 with an unrounded amount: step 4 rounds it.
    d.exec("insert into [会员充值] ([会员卡号],[交费金额],[实际到账]) values('0000',99.999999999999986,12.3449)");
    d.exec("insert into [消费商品] ([消费编号],[数量]) values('X1',1.00049999)");
    d.setSchemaVersion(3);
    // upgrade returns the version it started from, so the call on an up-to-date database below
    // returns the current version.
    QCOMPARE(schema::upgrade(d), 3);
    QCOMPARE(d.schemaVersion(), schema::currentVersion());
    const db::Rows r = d.query("select [交费金额],[实际到账] from [会员充值]");
    QCOMPARE(r.text(0, "交费金额"), QString("100"));
    QCOMPARE(r.money(0, "实际到账"), num::Money::fromCents(1234));
    QCOMPARE(d.scalar("select [数量] from [消费商品]").toDouble(), 1.0);
    QCOMPARE(schema::upgrade(d), schema::currentVersion());  // nothing more to do
}

// Copies a filled file to an empty server database with the tool, and from there into a second
// file under another key. The rows of both files have to agree in value and type.
void TestServer::fileToServerAndBack()
{
    NEED_SERVER_IF(true);
    TestDatabase original(TestDatabase::File);
    fillEveryTable(original.db());
    // Closed before the tool runs, so that the tool, a separate process, has the file to itself.
    original.db().close();
    TestServerDatabase server(TestServerDatabase::Bare);

    QString out;
    QCOMPARE(runTool({"--server", server.conninfo(), "--from", original.path(), "--key", TestDatabase::kKey}, &out), 0);
    QVERIFY2(out.contains("copied"), qPrintable(out));
    QTemporaryDir dir;
    const QString back = dir.path() + "/back.wld";
    QCOMPARE(runTool({"--server", server.conninfo(), "--to-file", back, "--key", "otherkey"}, &out), 0);

    db::Database a, b;
    original.openIn(a);
    b.open(back, "otherkey");
    db::Database &s = server.db();
    for (const QString &t : schema::recordTableNames()) {
        const QStringList rows = contents(a, t);
        // Guards the comparison below, which two empty tables would also pass.
        QVERIFY2(rows.size() >= 3, qPrintable(t));
        QCOMPARE(contents(b, t), rows);
        QCOMPARE(s.scalar("select count(*) from [" + t + "]").toInt(), rows.size());
    }
    QCOMPARE(s.schemaVersion(), schema::currentVersion());
    QCOMPARE(b.schemaVersion(), schema::currentVersion());
    QCOMPARE(s.query("select [交费金额] from [会员充值] where [交费金额] is not null order by 1").money(0, "交费金额"),
             a.query("select [交费金额] from [会员充值] where [交费金额] is not null order by 1").money(0, "交费金额"));

    // Both copies have every index a new database has, the later steps' too.
    QCOMPARE(serverIndexes(s), fileIndexes(a));
    QCOMPARE(fileIndexes(b), fileIndexes(a));

    // Generated keys go on after the largest one copied, on the server and in the file back.
    const qint64 largest = a.scalar("select max([编号]) from [挂帐单]").toLongLong();
    QVERIFY(largest >= 40);
    s.exec("insert into [挂帐单] ([挂帐单号]) values('new')");
    // PostgreSQL does not advance an identity column when keys are written explicitly, so the copy
    // has to set it past the largest key. Otherwise new rows would start at low numbers and run
    // into copied ones.
    QCOMPARE(s.lastInsertId(), largest + 1);
    b.exec("insert into [挂帐单] ([挂帐单号]) values('new')");
    QCOMPARE(b.lastInsertId(), largest + 1);

    // The copied database passes the start-up check.
    db::Database desk;
    // The empty optional means there was no refusal, hence the negation.
    QVERIFY(!schema::openServer(desk, server.conninfo()));
    // And the back file is not made twice.
    QCOMPARE(runTool({"--server", server.conninfo(), "--to-file", back, "--key", "otherkey"}), 1);
}

// Tries the copy on a complete database of ours and on one with a single table of a known name.
// Both have to end with exit code 1 and change nothing.
void TestServer::copyRefusesADatabaseThatIsNotEmpty()
{
    NEED_SERVER_IF(true);
    TestDatabase file(TestDatabase::File);
    file.db().exec("insert into [员工信息] ([员工姓名]) values('甲')");
    file.db().close();
    TestServerDatabase server;  // already holds our tables and rows
    QString out;
    QCOMPARE(runTool({"--server", server.conninfo(), "--from", file.path(), "--key", TestDatabase::kKey}, &out), 1);
    QVERIFY2(out.contains("不是空的"), qPrintable(out));
    // The file's one employee must not appear, so the refusal comes before any row is copied.
    QCOMPARE(server.db().scalar("select count(*) from [员工信息]").toInt(), 0);

    // One of our tables made by someone else is refused as well.
    TestServerDatabase bare(TestServerDatabase::Bare);
    bare.db().exec("create table [积分商品] ([x] text)");  // one of ours, made by someone else
    QCOMPARE(runTool({"--server", bare.conninfo(), "--from", file.path(), "--key", TestDatabase::kKey}, &out), 1);
    // No other table of ours was made either, so the check runs before the schema is created.
    QVERIFY(!bare.db().hasTable("会员信息"));
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
