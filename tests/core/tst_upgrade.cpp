// The versioned upgrade of the data file: a file made before versions gains
// the date-column indexes, in one transaction, and keeps every row as it was.
// Opening a file alone changes nothing (a backup is inspected that way).

#include "core/Database.h"
#include "core/Schema.h"
#include "core/Upgrade.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QtTest>
#include <memory>

namespace {

// Runs schema::upgrade on copies of a version 0 fixture, on files set to in-between versions and
// on a server database, and checks what was added and what stayed. Before and after are compared
// as snapshots: contents turns the rows into text without the parts that later steps add, and
// indexNames lists the indexes. Because those parts are left out, the tests check them separately.
// Preparing handles live in inner blocks, so they are closed before the file is opened again. The
// names below must be missing from the fixture and present in a current file.
const QStringList kNewIndexes = {"ix挂帐单_挂帐时间", "ix员工提成_员工姓名_日期", "ix消费商品_标记编号",
                                 "ix兑换商品记录_兑换日期", "ix商品进退单_日期", "ix消费商品_消费日期_汇总",
                                 "ix会员消费_会员卡号_消费编号", "ux预约记录_预约编号", "ix预约记录_预约日期_员工姓名",
                                 "ix预约记录_会员卡号", "ix预约项目_预约编号"};
// What step 5 brings besides indexes.
const QStringList kBookTables = {"预约记录", "预约项目", "预约设置"};

// Every row of every table, as text: what an upgrade must leave alone (the
// tables and the goods column that step 5 adds and the desk column of step 6
// are left out).
QStringList contents(const db::Database &db)
{
    QStringList out;
    for (const QString &t : schema::tableNames()) {
        if (kBookTables.contains(t))
            continue;
        // The fixed row order lets two snapshots be compared entry by entry.
        const db::Rows r = db.query("select * from [" + t + "] order by rowid");
        // Position of the one column to leave out: the duration for goods, the desk for the other
        // tables. Without this, select * would make each old row differ after the upgrade.
        const int added = t == "商品信息" ? r.column("服务时长") : r.column("收银台");
        for (const QVariantList &row : r.rows) {
            QStringList cells;
            for (int c = 0; c < row.size(); ++c) {
                const QVariant &v = row[c];
                if (c == added)
                    continue;
                // The type name is kept with the value, so a number that became the text 12 shows
                // up as 12/QString. A null stays distinct from an empty string.
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString() + "/" + v.typeName());
            }
            // The upgrade adds permission rows for these two functions, which the old file lacks;
            // the appointment book test counts them instead.
            if (t == "操作权限集合表" && (cells.join('|').contains("预约管理") || cells.join('|').contains("预约统计")))
                continue;
            // The table name in front lets a test filter the snapshot by table.
            out << t + ": " + cells.join('|');
        }
    }
    return out;
}

QStringList indexNames(const db::Database &db)
{
    QStringList out;
    // Names beginning with sqlite_ belong to indexes SQLite makes itself for its constraints, not
    // to the schema's own.
    const db::Rows r = db.query("select name from sqlite_master where type='index' and name not like 'sqlite_%'");
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "name");
    return out;
}

void openFile(db::Database &db, const QString &path) { db.open(path, TestDatabase::kKey); }

// A file that cannot be read gives an empty array, so a caller must rule that out before comparing
// two results.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// SQLite returns one row per plan step, and its detail text names the index that step uses; the
// joined text can be searched for it.
QString planOf(const db::Database &db, const QString &sql, const db::Params &p)
{
    const db::Rows r = db.query("explain query plan " + sql, p);
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "detail");
    return out.join("; ");
}

}  // namespace

// QtTest runs init before each test function and again before each data row, so no test sees a
// file changed by another.
class TestUpgrade : public QObject {
    Q_OBJECT
private slots:
    void init();
    void openingAloneWritesNothing();
    void previousFileGainsIndexesAndKeepsItsRows();
    void secondUpgradeChangesNothing();
    void failedStepLeavesTheFileAsItWas_data();
    void failedStepLeavesTheFileAsItWas();
    void previousVersionGainsTheAppointmentBook();
    void previousVersionGainsTheDesk_data();
    void previousVersionGainsTheDesk();
    void newFileIsCurrent();
    void laterVersionIsLeftAlone();
    void binaryFractionsRoundedOnce();

private:
    // One folder serves the whole run and is removed with the object; only the file in it is
    // renewed.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestUpgrade::init()
{
    m_path = m_dir.path() + "/old.wld";
    // QFile::copy does not overwrite, so the last test's file has to go first. The result is not
    // checked, as the first run finds nothing to remove.
    QFile::remove(m_path);
    QVERIFY(QFile::copy(QStringLiteral(CORE_FIXTURES "/version0.wld"), m_path));
    // The copy takes over the fixture's permissions, which may be read-only, while the tests must
    // write to it.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestUpgrade::previousFileGainsIndexesAndKeepsItsRows()
{
    QStringList before, indexesBefore;
    {
        db::Database raw;
        openFile(raw, m_path);
        QCOMPARE(schema::fileVersion(raw), 0);
        before = contents(raw);
        indexesBefore = indexNames(raw);
        // Shows that the fixture lacks these indexes; otherwise finding them later would prove
        // nothing about the upgrade.
        for (const QString &ix : kNewIndexes)
            QVERIFY2(!indexesBefore.contains(ix), qPrintable(ix));
    }
    QVERIFY(before.size() > 10);  // the fixed rows and the fixture's own rows

    db::Database db;
    db.open(m_path, TestDatabase::kKey);
    // The return value is the version found before the upgrade, not the one reached.
    QCOMPARE(schema::upgrade(db), 0);
    QCOMPARE(schema::fileVersion(db), schema::currentVersion());
    QVERIFY(schema::currentVersion() >= 1);
    QCOMPARE(contents(db), before);
    const QStringList after = indexNames(db);
    for (const QString &ix : indexesBefore)
        QVERIFY2(after.contains(ix), qPrintable("dropped " + ix));
    for (const QString &ix : kNewIndexes)
        QVERIFY2(after.contains(ix), qPrintable("missing " + ix));
    // Both loops have found their names and the two lists do not overlap, so an equal count means
    // that no further index appeared.
    QCOMPARE(after.size(), indexesBefore.size() + kNewIndexes.size());

    // The hang-bill range now runs on its date column's index.
    const db::Params range{{"time1", "2024-03-02 00:00:00"}, {"time2", "2024-03-02 23:59:59"}};
    const QString plan = planOf(db, "select * from [挂帐单] where [挂帐时间]>=:time1 and [挂帐时间]<=:time2", range);
    QVERIFY2(plan.contains("ix挂帐单_挂帐时间"), qPrintable(plan));
    QCOMPARE(db.query("select * from [挂帐单] where [挂帐时间]>=:time1 and [挂帐时间]<=:time2", range).count(), 1);
}

void TestUpgrade::openingAloneWritesNothing()
{
    const QByteArray before = bytesOf(m_path);
    // Two failed reads would compare equal, so an empty result must fail here.
    QVERIFY(!before.isEmpty());
    {
        // The block closes the database before the bytes are read again, so a write made on
        // closing would be noticed too.
        db::Database db;
        db.open(m_path, TestDatabase::kKey);
        QCOMPARE(schema::fileVersion(db), 0);
        QVERIFY(!contents(db).isEmpty());
    }
    QCOMPARE(bytesOf(m_path), before);
}

void TestUpgrade::secondUpgradeChangesNothing()
{
    QStringList once;
    {
        db::Database db;
        db.open(m_path, TestDatabase::kKey);
        schema::upgrade(db);
        once = contents(db) + indexNames(db);
    }
    // A new connection makes the second upgrade go by what the first one stored in the file.
    db::Database db;
    db.open(m_path, TestDatabase::kKey);
    QCOMPARE(schema::upgrade(db), schema::currentVersion());
    QCOMPARE(contents(db) + indexNames(db), once);
}

void TestUpgrade::failedStepLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QString>("blocker");
    // Step 1 fails after its first indexes; step 5 after its tables and the goods column.
    QTest::newRow("step 1") << "ix商品进退单_日期";
    QTest::newRow("step 5") << "ix预约项目_预约编号";
}

void TestUpgrade::failedStepLeavesTheFileAsItWas()
{
    // An index's name taken by a table: the step fails after earlier writes
    // were made, and the whole upgrade is rolled back.
    QFETCH(QString, blocker);
    QStringList before;
    {
        db::Database raw;
        openFile(raw, m_path);
        // In SQLite tables and indexes share one set of names, so the step's create index fails on
        // this table.
        raw.exec("create table [" + blocker + "] (x)");
        before = contents(raw);
    }
    {
        db::Database db;
        db.open(m_path, TestDatabase::kKey);
        QVERIFY_THROWS_EXCEPTION(db::Error, schema::upgrade(db));
        // The upgrade has to end its own transaction before the error reaches the caller.
        QVERIFY(!db.inTransaction());
    }
    db::Database raw;
    openFile(raw, m_path);
    // This is 0 for the step 5 row as well: steps 1 to 4, which had succeeded, are undone along
    // with it.
    QCOMPARE(schema::fileVersion(raw), 0);
    const QStringList indexes = indexNames(raw);
    // The blocking table bears one of these names but is no index, so indexNames does not list it.
    for (const QString &ix : kNewIndexes)
        QVERIFY2(!indexes.contains(ix), qPrintable("left behind: " + ix));
    QCOMPARE(contents(raw), before);
    // The snapshot leaves out these tables and the goods column, so leftovers of step 5 would go
    // unseen without these two checks.
    for (const QString &t : kBookTables)
        QVERIFY2(!raw.hasTable(t), qPrintable("left behind: " + t));
    QVERIFY(!raw.query("select * from [商品信息] where 1=0").columns.contains("服务时长"));
}

void TestUpgrade::previousVersionGainsTheAppointmentBook()
{
    // A file of version 4: the fixture brought through steps 1 to 4 alone.
    {
        db::Database raw;
        openFile(raw, m_path);
        // Inserted before step 5 runs, so this row stands for goods that existed when the duration
        // column was added.
        raw.exec("insert into [商品信息] ([商品编号],[商品名称],[所属类别]) values('S1','剪发','服务类')");
        for (const schema::UpgradeStep &step : schema::upgradeSteps())
            if (step.version <= 4)
                for (const QString &sql : step.statements)
                    raw.exec(sql);
        // Running the statements by hand does not set the version; with 4 stored, the upgrade
        // begins at step 5.
        raw.exec("pragma user_version = 4");
    }
    db::Database db;
    db.open(m_path, TestDatabase::kKey);
    QCOMPARE(schema::upgrade(db), 4);
    QCOMPARE(schema::fileVersion(db), schema::currentVersion());
    // The condition 1=0 returns no rows but still gives the columns, here compared in their order
    // too.
    for (const QString &t : kBookTables)
        QCOMPARE(db.query("select * from [" + t + "] where 1=0").columns, schema::columnNames(t));
    QCOMPARE(db.query("select * from [商品信息] where 1=0").columns, schema::columnNames("商品信息"));
    // Goods already there last an hour; so does one added without a duration.
    QCOMPARE(db.scalar("select [服务时长] from [商品信息] where [商品编号]='S1'").toInt(), 60);
    db.exec("insert into [商品信息] ([商品编号],[商品名称]) values('S2','烫发')");
    QCOMPARE(db.scalar("select [服务时长] from [商品信息] where [商品编号]='S2'").toInt(), 60);
    const db::Rows set = db.query("select * from [预约设置]");
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.text(0, "营业开始时间"), QString("09:00"));
    QCOMPARE(set.text(0, "营业结束时间"), QString("21:00"));
    QCOMPARE(set.integer(0, "预约时间间隔"), 30);
    QCOMPARE(db.scalar("select count(*) from [操作权限集合表] where [系统功能名称] in ('预约管理','预约统计')").toInt(), 2);
    // A booking number is unique, as in a new file.
    db.exec("insert into [预约记录] ([预约编号]) values('20260101001')");
    // The second insert of the same number must be refused by the unique index on it.
    QVERIFY_THROWS_EXCEPTION(db::Error, db.exec("insert into [预约记录] ([预约编号]) values('20260101001')"));

    // A new file is alike: same columns, one settings row.
    TestDatabase fresh;
    QCOMPARE(fresh.db().query("select * from [预约设置]").count(), 1);
    QCOMPARE(fresh.db().scalar("select count(*) from [操作权限集合表] where [系统功能名称]='预约管理'").toInt(), 1);
    QCOMPARE(fresh.db().query("select * from [预约记录] where 1=0").columns, schema::columnNames("预约记录"));
}

void TestUpgrade::previousVersionGainsTheDesk_data()
{
    // True prepares the fixture file, false a database from the suite's server.
    QTest::addColumn<bool>("fixture");
    // A file of an older program, brought to version 5; and, in the server
    // pass, a server database as version 5 left it.
    QTest::newRow("file of version 5") << true;
    QTest::newRow("server database of version 5") << false;
}

void TestUpgrade::previousVersionGainsTheDesk()
{
    QFETCH(bool, fixture);
    const QStringList tables = {"会员消费", "会员充值"};
    std::unique_ptr<TestDatabase> suite;
    db::Database file;
    // Points at the file or at the suite's database, so the checks after the preparation are
    // shared by both rows.
    db::Database *db = &file;
    if (fixture) {
        {
            db::Database raw;
            openFile(raw, m_path);
            for (const schema::UpgradeStep &step : schema::upgradeSteps())
                if (step.version <= 5) {
                    // A step may carry a function, statements or both, so the function is tested
                    // before it is called.
                    if (step.run)
                        step.run(raw);
                    for (const QString &sql : step.statements)
                        raw.exec(sql);
                }
            raw.exec("pragma user_version = 5");
        }
        openFile(file, m_path);
    } else {
        if (!suiteOnServer())
            QSKIP("server pass only (the file's engine cannot drop a column)");
        suite = std::make_unique<TestDatabase>();
        db = &suite->db();
        // A new database already has the desk column; dropping it recreates the state that version
        // 5 left.
        for (const QString &t : tables)
            db->exec("alter table [" + t + "] drop column [收银台]");
        // Each table needs a row from before the upgrade, or the later check for null desks would
        // have nothing to count.
        db->exec("insert into [会员消费] ([消费编号],[会员卡号],[消费金额]) values('20240101001','0000',12)");
        db->exec("insert into [会员充值] ([会员卡号],[交费金额]) values('0000',30)");
        db->setSchemaVersion(5);
    }
    QCOMPARE(schema::fileVersion(*db), 5);
    const qint64 bills = db->scalar("select count(*) from [会员消费]").toLongLong();
    const qint64 paid = db->scalar("select count(*) from [会员充值]").toLongLong();
    QVERIFY(bills > 0 && paid > 0);
    for (const QString &t : tables)
        QVERIFY(!db->query("select * from [" + t + "] where 1=0").columns.contains("收银台"));

    QCOMPARE(schema::upgrade(*db), 5);
    QCOMPARE(schema::fileVersion(*db), schema::currentVersion());
    for (const QString &t : tables) {
        QStringList columns = db->query("select * from [" + t + "] where 1=0").columns;
        // A server table may also show its internal row key, which schema::columnNames does not
        // list.
        columns.removeAll(db::kServerRowKey);
        QCOMPARE(columns, schema::columnNames(t));  // the new column last, as in a new database
        // The records made before desks were kept have none.
        QCOMPARE(db->scalar("select count(*) from [" + t + "] where [收银台] is null").toLongLong(),
                 t == "会员消费" ? bills : paid);
    }
    db->exec("insert into [会员充值] ([会员卡号],[收银台]) values('0000','二楼')");
    QCOMPARE(db->scalar("select count(*) from [会员充值] where [收银台]='二楼'").toInt(), 1);
    QCOMPARE(schema::upgrade(*db), schema::currentVersion());  // nothing more to do
}

void TestUpgrade::newFileIsCurrent()
{
    // Asks for a file explicitly, because indexNames reads SQLite's own catalogue.
    TestDatabase t(TestDatabase::File);
    QCOMPARE(schema::fileVersion(t.db()), schema::currentVersion());
    const QStringList indexes = indexNames(t.db());
    for (const QString &ix : kNewIndexes)
        QVERIFY2(indexes.contains(ix), qPrintable("missing " + ix));
}

void TestUpgrade::laterVersionIsLeftAlone()
{
    {
        db::Database raw;
        openFile(raw, m_path);
        // Only the number changes; the contents are still those of version 0, so a step that ran
        // by mistake would leave traces.
        raw.exec(QStringLiteral("pragma user_version = %1").arg(schema::currentVersion() + 5));
    }
    db::Database db;
    db.open(m_path, TestDatabase::kKey);
    QCOMPARE(schema::upgrade(db), schema::currentVersion() + 5);
    QCOMPARE(schema::fileVersion(db), schema::currentVersion() + 5);
    // The fixture has none of the new indexes, so the missing first one shows that its step did
    // not run.
    QVERIFY(!indexNames(db).contains(kNewIndexes.first()));
}

void TestUpgrade::binaryFractionsRoundedOnce()
{
    QStringList exactRows;
    {
        db::Database raw;
        openFile(raw, m_path);
        // Steps 1 to 3 are skipped by number alone, so the upgrade starts at step 4 and has to
        // round the values written next.
        raw.exec("pragma user_version = 3");
        raw.exec("update [会员信息] set [累计消费]=99.999999999999986, [卡内余额]=0.4999999999999999 "
                 "where [会员卡号]='0000'");
        // The quantity 5.55e-17 should become 0 and the amount 29.999999999999996 should become
        // 30, while the rate 0.333333333333 must not be cut to fewer places.
        raw.exec("insert into [消费商品] ([消费编号],[会员卡号],[数量],[折后金额],[折扣率]) "
                 "values('X1','0000',5.55111512312578e-17,29.999999999999996,0.333333333333)");
        // The pattern matches the table name and colon that contents puts before each row; the
        // rows of these three tables must come through the rounding unchanged.
        exactRows = contents(raw).filter(QRegularExpression("^(储值卡等级|优惠方式|积分设置):"));
    }
    db::Database db;
    db.open(m_path, TestDatabase::kKey);
    QCOMPARE(schema::upgrade(db), 3);
    QCOMPARE(db.scalar("select [累计消费] from [会员信息] where [会员卡号]='0000'").toDouble(), 100.0);
    QCOMPARE(db.scalar("select [卡内余额] from [会员信息] where [会员卡号]='0000'").toDouble(), 0.5);
    const db::Rows line = db.query("select [数量],[折后金额],[折扣率] from [消费商品] where [消费编号]='X1'");
    QCOMPARE(line.value(0, "数量").toDouble(), 0.0);
    QCOMPARE(line.value(0, "折后金额").toDouble(), 30.0);
    QCOMPARE(line.value(0, "折扣率").toDouble(), 0.333333333333);  // a rate keeps its places
    QCOMPARE(contents(db).filter(QRegularExpression("^(储值卡等级|优惠方式|积分设置):")), exactRows);
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
