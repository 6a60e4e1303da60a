// Timing of backup, restore and compaction on a large salon's data file,
// each beside a plain copy of the same file (what the user would otherwise
// wait for). A benchmark, run by hand, not by ctest:
//
//   SALON_BENCH_DB=/path/large.wld SALON_BENCH_KEY=key QTEST_FUNCTION_TIMEOUT=3600000 bench_maintenance
// uses a file made by salon-generate-large-data (copied first: restore and
// compaction replace it); without them the data is generated here (about
// two minutes).

#include "core/Database.h"
#include "core/Schema.h"
#include "maintenance/Maintenance.h"
#include "tests/TestSupport.h"
#include "tools/GenerateLargeData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

using namespace maintenance;

namespace {

class NoKeys : public KeyAsker {
public:
    std::optional<QString> backupKey(const QString &, bool) override { return std::nullopt; }
    bool confirm(const QString &, const QString &) override { return true; }
};

// A plain copy, flushed to disk like the backups are.
double plainCopySeconds(const QString &from, const QString &to)
{
    QFile::remove(to);
    QElapsedTimer t;
    t.start();
    if (!QFile::copy(from, to))
        return -1;
    QFile f(to);
    if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
        return -1;
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

class BenchMaintenance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backupAgainstCopy();
    void restoreAgainstCopy();
    void compactionWays();
    void compactionAgainstCopy();

private:
    void report(const char *what, double seconds, const QString &copied);
    QTemporaryDir m_dir;
    QString m_path;
    QString m_key;
    db::Database m_db;
    double m_copy = 0;
    qint64 m_lines = 0;
};

void BenchMaintenance::initTestCase()
{
    QVERIFY(QDir().mkpath(m_dir.path() + "/data"));
    QVERIFY(QDir().mkpath(m_dir.path() + "/backup"));
    m_path = m_dir.path() + "/data/rir.wld";
    m_key = largedata::benchFile(m_path, TestDatabase::kKey, TestDatabase::kAdminPassword);
    QVERIFY2(!m_key.isEmpty(), "cannot copy the file SALON_BENCH_DB names");
    QString why;
    QVERIFY2(largedata::openBenchFile(m_db, m_path, m_key, &why), qPrintable(why));
    m_lines = m_db.scalar("select count(*) from [消费商品]").toLongLong();
    QVERIFY(m_lines >= 1000000);
    QVERIFY(m_db.scalar("select count(*) from [会员信息]").toLongLong() >= 100000);
    // Warm the cache the same way for every measurement, then take the copy's time.
    plainCopySeconds(m_path, m_dir.path() + "/warm.wld");
    m_copy = plainCopySeconds(m_path, m_dir.path() + "/copy.wld");
    QVERIFY(m_copy > 0);
    QFile::remove(m_dir.path() + "/warm.wld");
    qInfo("data file %.1f MB; plain copy %.3f s", QFileInfo(m_path).size() / 1048576.0, m_copy);
}

// The disk of a virtual machine slows down after a burst of writes, so the
// plain copy is timed just before and just after, each after a pause.
void BenchMaintenance::report(const char *what, double seconds, const QString &copied)
{
    QTest::qWait(4000);
    const double after = plainCopySeconds(copied, m_dir.path() + "/copy.wld");
    const double copy = (m_copy + after) / 2;
    qInfo("%s: %.3f s = %.2f x a plain copy of the same file (%.3f s before, %.3f s after)", what, seconds,
          seconds / copy, m_copy, after);
}

namespace {
double settledCopy(const QString &from, const QString &to)
{
    QTest::qWait(4000);
    const double s = plainCopySeconds(from, to);
    QTest::qWait(4000);
    return s;
}
}  // namespace

void BenchMaintenance::backupAgainstCopy()
{
    m_copy = settledCopy(m_path, m_dir.path() + "/copy.wld");
    QElapsedTimer t;
    t.start();
    const Outcome o = backup(m_db, schema::kSuperUser, m_key, m_dir.path() + "/backup");
    const double s = t.nsecsElapsed() / 1e9;
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(QFileInfo(m_dir.path() + "/backup/rir.wlb").size(), QFileInfo(m_path).size());
    report("backup", s, m_path);
}

void BenchMaintenance::restoreAgainstCopy()
{
    NoKeys keys;
    m_copy = settledCopy(m_dir.path() + "/backup/rir.wlb", m_dir.path() + "/copy.wld");
    QElapsedTimer t;
    t.start();
    const Outcome o = restore(m_db, schema::kSuperUser, m_key, m_dir.path() + "/backup/rir.wlb", keys);
    const double s = t.nsecsElapsed() / 1e9;
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(m_db.scalar("select count(*) from [消费商品]").toLongLong(), m_lines);
    report("restore", s, m_dir.path() + "/backup/rir.wlb");
    QFile::remove(beforeRestoreFile(m_path));
}

namespace {
double loadAverage()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

double since(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

bool synced(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
}
}  // namespace

// The ways a compacted copy can be made, each on the same file with free
// pages in it: the engine's export in one call (the compaction before
// progress), VACUUM of a copy in the sqlcipher client and through the
// library, and the compaction as it is now (compactionAgainstCopy).
void BenchMaintenance::compactionWays()
{
    // Deleted rows leave free pages for the compaction to drop.
    m_db.exec("delete from [消费商品] where rowid % 10 = 0");
    const QString work = m_dir.path() + "/data/work.wld";
    // SALON_BENCH_WAYS picks some of them (export,client,library); each takes minutes on a large file.
    const QStringList ways = qEnvironmentVariable("SALON_BENCH_WAYS", "export,client,library").split(',');
    qInfo("engine %s, cipher page size %s", qPrintable(m_db.scalar("select sqlite_version()").toString()),
          qPrintable(m_db.scalar("pragma cipher_page_size").toString()));

    if (ways.contains("export")) {
        QFile::remove(work);
        QVERIFY(QFile(work).open(QIODevice::WriteOnly));  // the connection attaches files, never makes them
        settledCopy(m_path, m_dir.path() + "/copy.wld");
        const double load = loadAverage();
        QElapsedTimer t;
        t.start();
        db::Database source;
        source.open(m_path, m_key);
        source.exec("pragma cache_size=-262144");
        source.exec("attach database :path as [compacted] key :key", {{"path", work}, {"key", m_key}});
        source.exec("pragma [compacted].journal_mode=off");
        source.exec("pragma [compacted].synchronous=off");
        source.exec("pragma [compacted].cache_size=-262144");
        source.scalar("select sqlcipher_export('compacted')");
        source.exec("detach database [compacted]");
        source.close();
        QVERIFY(synced(work));
        qInfo("sqlcipher_export in one call: %.3f s, %.1f MB (load %.1f)", since(t), QFileInfo(work).size() / 1048576.0,
              load);
    }
    const QString cli = QStandardPaths::findExecutable("sqlcipher");
    if (cli.isEmpty()) {
        qInfo("no sqlcipher client on this machine");
    } else if (ways.contains("client")) {
        settledCopy(m_path, m_dir.path() + "/copy.wld");
        QElapsedTimer c;
        c.start();
        QFile::remove(work);
        QVERIFY(QFile::copy(m_path, work) && synced(work));
        const double copy = since(c);
        const double load = loadAverage();
        QProcess p;
        p.start(cli, {work});
        QVERIFY(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        p.write(QStringLiteral("PRAGMA key='%1';\nVACUUM;\n").arg(QString(m_key).replace("'", "''")).toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(-1));
        const double vacuum = since(t);
        QVERIFY(synced(work));
        qInfo("VACUUM in the sqlcipher client, on a copy: %.3f s + the copy %.3f s, %.1f MB (load %.1f) %s", vacuum, copy,
              QFileInfo(work).size() / 1048576.0, load, p.readAllStandardError().constData());
        p.start(cli, {work});
        QVERIFY(p.waitForStarted());
        p.write(QStringLiteral("PRAGMA key='%1';\nVACUUM INTO '%2.into';\n").arg(m_key, work).toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(-1);
        qInfo("VACUUM INTO in the sqlcipher client: %s", p.readAllStandardError().trimmed().constData());
    }
    if (ways.contains("library")) {
        settledCopy(m_path, m_dir.path() + "/copy.wld");
        QElapsedTimer t;
        t.start();
        QFile::remove(work);
        QVERIFY(QFile::copy(m_path, work) && synced(work));
        const double load = loadAverage();
        db::Database copy;
        copy.open(work, m_key);
        copy.exec("pragma cache_size=-262144");
        copy.exec("pragma journal_mode=off");
        copy.exec("pragma synchronous=off");
        copy.exec("vacuum");
        copy.close();
        QVERIFY(synced(work));
        qInfo("copy + VACUUM through the library, no journal: %.3f s, %.1f MB (load %.1f)", since(t),
              QFileInfo(work).size() / 1048576.0, load);
    }
    QFile::remove(work);
}

void BenchMaintenance::compactionAgainstCopy()
{
    const qint64 left = m_db.scalar("select count(*) from [消费商品]").toLongLong();
    const qint64 before = QFileInfo(m_path).size();
    m_copy = settledCopy(m_path, m_dir.path() + "/copy.wld");
    QElapsedTimer t;
    t.start();
    const double load = loadAverage();
    const Outcome o = compact(m_db, schema::kSuperUser, m_key);
    const double s = t.nsecsElapsed() / 1e9;
    qInfo("compaction table by table (load %.1f)", load);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(m_db.scalar("select count(*) from [消费商品]").toLongLong(), left);
    qInfo("compacted %.1f MB to %.1f MB", before / 1048576.0, QFileInfo(m_path).size() / 1048576.0);
    report("compaction", s, m_path);
}

QTEST_GUILESS_MAIN(BenchMaintenance)
#include "bench_maintenance.moc"
