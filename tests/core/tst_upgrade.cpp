// The versioned upgrade of the data file: a file made before versions gains
// the date-column indexes, in one transaction, and keeps every row as it was.
// Opening a file alone changes nothing (a backup is inspected that way).

#include "core/Database.h"
#include "core/Schema.h"
#include "core/Upgrade.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QtTest>

namespace {

const QStringList kNewIndexes = {"ix挂帐单_挂帐时间", "ix员工提成_员工姓名_日期", "ix消费商品_标记编号",
                                 "ix兑换商品记录_兑换日期", "ix商品进退单_日期", "ix消费商品_消费日期_汇总",
                                 "ix会员消费_会员卡号_消费编号"};

// Every row of every table, as text: what an upgrade must leave alone.
QStringList contents(const db::Database &db)
{
    QStringList out;
    for (const QString &t : schema::tableNames()) {
        const db::Rows r = db.query("select * from [" + t + "] order by rowid");
        for (const QVariantList &row : r.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString() + "/" + v.typeName());
            out << t + ": " + cells.join('|');
        }
    }
    return out;
}

QStringList indexNames(const db::Database &db)
{
    QStringList out;
    const db::Rows r = db.query("select name from sqlite_master where type='index' and name not like 'sqlite_%'");
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "name");
    return out;
}

void openFile(db::Database &db, const QString &path) { db.open(path, TestDatabase::kKey); }

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString planOf(const db::Database &db, const QString &sql, const db::Params &p)
{
    const db::Rows r = db.query("explain query plan " + sql, p);
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "detail");
    return out.join("; ");
}

}  // namespace

class TestUpgrade : public QObject {
    Q_OBJECT
private slots:
    void init();
    void openingAloneWritesNothing();
    void previousFileGainsIndexesAndKeepsItsRows();
    void secondUpgradeChangesNothing();
    void failedStepLeavesTheFileAsItWas();
    void newFileIsCurrent();
    void laterVersionIsLeftAlone();
    void binaryFractionsRoundedOnce();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestUpgrade::init()
{
    m_path = m_dir.path() + "/old.wld";
    QFile::remove(m_path);
    QVERIFY(QFile::copy(QStringLiteral(CORE_FIXTURES "/version0.wld"), m_path));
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
        for (const QString &ix : kNewIndexes)
            QVERIFY2(!indexesBefore.contains(ix), qPrintable(ix));
    }
    QVERIFY(before.size() > 10);  // the fixed rows and the fixture's own rows

    db::Database db;
    db.open(m_path, TestDatabase::kKey);
    QCOMPARE(schema::upgrade(db), 0);
    QCOMPARE(schema::fileVersion(db), schema::currentVersion());
    QVERIFY(schema::currentVersion() >= 1);
    QCOMPARE(contents(db), before);
    const QStringList after = indexNames(db);
    for (const QString &ix : indexesBefore)
        QVERIFY2(after.contains(ix), qPrintable("dropped " + ix));
    for (const QString &ix : kNewIndexes)
        QVERIFY2(after.contains(ix), qPrintable("missing " + ix));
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
    QVERIFY(!before.isEmpty());
    {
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
    db::Database db;
    db.open(m_path, TestDatabase::kKey);
    QCOMPARE(schema::upgrade(db), schema::currentVersion());
    QCOMPARE(contents(db) + indexNames(db), once);
}

void TestUpgrade::failedStepLeavesTheFileAsItWas()
{
    // The last index's name taken by a table: the step fails after the first
    // indexes were made, and the whole upgrade is rolled back.
    QStringList before;
    {
        db::Database raw;
        openFile(raw, m_path);
        raw.exec("create table [ix商品进退单_日期] (x)");
        before = contents(raw);
    }
    {
        db::Database db;
        db.open(m_path, TestDatabase::kKey);
        QVERIFY_THROWS_EXCEPTION(db::Error, schema::upgrade(db));
        QVERIFY(!db.inTransaction());
    }
    db::Database raw;
    openFile(raw, m_path);
    QCOMPARE(schema::fileVersion(raw), 0);
    const QStringList indexes = indexNames(raw);
    for (const QString &ix : kNewIndexes)
        QVERIFY2(!indexes.contains(ix), qPrintable("left behind: " + ix));
    QCOMPARE(contents(raw), before);
}

void TestUpgrade::newFileIsCurrent()
{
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
        raw.exec(QStringLiteral("pragma user_version = %1").arg(schema::currentVersion() + 5));
    }
    db::Database db;
    db.open(m_path, TestDatabase::kKey);
    QCOMPARE(schema::upgrade(db), schema::currentVersion() + 5);
    QCOMPARE(schema::fileVersion(db), schema::currentVersion() + 5);
    QVERIFY(!indexNames(db).contains(kNewIndexes.first()));
}

void TestUpgrade::binaryFractionsRoundedOnce()
{
    QStringList exactRows;
    {
        db::Database raw;
        openFile(raw, m_path);
        raw.exec("pragma user_version = 3");
        raw.exec("update [会员信息] set [累计消费]=99.999999999999986, [卡内余额]=0.4999999999999999 "
                 "where [会员卡号]='0000'");
        raw.exec("insert into [消费商品] ([消费编号],[会员卡号],[数量],[折后金额],[折扣率]) "
                 "values('X1','0000',5.55111512312578e-17,29.999999999999996,0.333333333333)");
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
