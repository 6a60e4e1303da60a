// Timing and memory of the start-up upgrade of an older large file: a copy
// of the large salon made a file of the version before the indexes (user
// version 0, the upgrade's indexes dropped), then opened as the program
// opens it, with the upgrade window; then opened once more, now current, as
// every later start does.
//
//   SALON_BENCH_DB=/path/large.wld SALON_BENCH_KEY=key QT_QPA_PLATFORM=offscreen bench_upgrade
// uses a file made by salon-generate-large-data; without them the data is
// generated here.

#include "app/Startup.h"
#include "app/UpgradeForm.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Upgrade.h"
#include "tests/TestSupport.h"
#include "tools/GenerateLargeData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The process's peak resident memory (VmHWM) in MiB, and its reset.
double peakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A line of /proc/self/status in MiB.
double statusMiB(const QByteArray &status, const char *field)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The highest anonymous memory (the program's own, not the mapped pages of
// files that the kernel can drop) while it runs, sampled every 20 ms.
class AnonPeak {
public:
    AnonPeak()
        : m_thread([this] {
              while (!m_stop) {
                  QFile f(QStringLiteral("/proc/self/status"));
                  if (f.open(QIODevice::ReadOnly)) {
                      const double anon = statusMiB(f.readAll(), "RssAnon:");
                      if (anon > m_peak)
                          m_peak = anon;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~AnonPeak() { stop(); }
    double stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peak;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_peak{0};
    std::thread m_thread;
};

double loadAverage()
{
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : -1;
}

}  // namespace

class BenchUpgrade : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void upgradeAtStart();
    void laterStart();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_key;
};

void BenchUpgrade::initTestCase()
{
    m_path = m_dir.path() + "/rir.wld";
    m_key = largedata::benchFile(m_path, TestDatabase::kKey, TestDatabase::kAdminPassword);
    QVERIFY2(!m_key.isEmpty(), "cannot copy the file SALON_BENCH_DB names");
    db::Database db;
    QString why;
    QVERIFY2(largedata::openBenchFile(db, m_path, m_key, &why), qPrintable(why));
    // Back to the version before the indexes: what every step made goes.
    static const QRegularExpression created(QStringLiteral("^create index if not exists (\\[[^\\]]+\\])"));
    int dropped = 0;
    for (const schema::UpgradeStep &step : schema::upgradeSteps())
        for (const QString &sql : step.statements) {
            const QRegularExpressionMatch m = created.match(sql);
            if (m.hasMatch()) {
                db.exec(QStringLiteral("drop index if exists ") + m.captured(1));
                ++dropped;
            }
        }
    db.setSchemaVersion(0);
    QCOMPARE(schema::fileVersion(db), 0);
    db.close();
    std::printf("file of version 0: %.0f MiB, %d indexes dropped\n", QFileInfo(m_path).size() / 1048576.0, dropped);
}

void BenchUpgrade::upgradeAtStart()
{
    AppContext ctx(m_dir.path() + "/wolan-salon.INI");
    QVERIFY(ctx.ini.setDatabaseKey(m_key));
    QStringList statements;
    for (const schema::UpgradeStep &step : schema::upgradeSteps())
        statements += step.statements;
    // When the window's bar moved: the statements' times as the salon sees them.
    QList<qint64> moved(statements.size() + 1, -1);
    QElapsedTimer t;
    QTimer look;
    look.setInterval(0);
    connect(&look, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TupgradeForm *>(w); f && f->maximum() == statements.size())
                if (moved[f->value()] < 0)
                    moved[f->value()] = t.elapsed();
    });
    resetPeak();
    const double before = peakMiB();
    AnonPeak anon;
    look.start();
    t.start();
    const auto refused = startup::openDataFile(ctx, m_path);
    const double seconds = t.elapsed() / 1000.0;
    look.stop();
    const double anonPeak = anon.stop();
    QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
    QCOMPARE(schema::fileVersion(ctx.db), schema::currentVersion());
    std::printf("upgrade at start: %.1f s, peak resident %.0f MiB (%.0f before the open), of it anonymous at most %.0f MiB;"
                " load average %.1f\n",
                seconds, peakMiB(), before, anonPeak, loadAverage());
    for (int i = 0; i < statements.size(); ++i)
        if (moved[i] >= 0 && moved[i + 1] >= 0 && moved[i + 1] - moved[i] >= 500)
            std::printf("  %5.1f s  %s\n", (moved[i + 1] - moved[i]) / 1000.0, qPrintable(statements[i].left(110)));
}

void BenchUpgrade::laterStart()
{
    AppContext ctx(m_dir.path() + "/wolan-salon.INI");
    resetPeak();
    const double before = peakMiB();
    AnonPeak anon;
    QElapsedTimer t;
    t.start();
    const auto refused = startup::openDataFile(ctx, m_path);
    const double seconds = t.elapsed() / 1000.0;
    QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
    // What a start then reads before the login window: the operators.
    ctx.db.query(QStringLiteral("select * from [操作人员]"));
    std::printf("later start (current file): %.2f s, peak resident %.0f MiB (%.0f before the open),"
                " anonymous at most %.0f MiB\n",
                seconds, peakMiB(), before, anon.stop());
}

QTEST_MAIN(BenchUpgrade)
#include "bench_upgrade.moc"
