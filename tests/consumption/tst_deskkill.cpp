// kill -9 of a desk in the middle of its commands. The killed desk is this
// program run again as a desk ("--desk"), working on the same ten cards as a
// desk in the test that goes on meanwhile; the server ends the killed desk's
// transaction when its socket closes. After each batch of kills and at the
// end the server holds no half-written command, the other desk met no error,
// and no lock stays held. Skips without a test server (tests/pgcluster.sh).

#include "consumption/ConsumptionNumber.h"
#include "core/Database.h"
#include "tests/TestSupport.h"
#include "tests/consumption/DeskTrial.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// The killed desk's connection string comes by its environment, not its command line.
const char *const kConninfoVariable = "WOLAN_DESK_CONNINFO";

// The desk that is killed: commands until the end, saying first which backend serves it.
int runDesk(quint32 seed)
{
    try {
        db::Database d;
        d.openServer(qEnvironmentVariable(kConninfoVariable));
        desktrial::Desk desk(d, desktrial::cardNumbers(), seed, false);  // busy: the kill finds it in a command
        std::printf("ready %lld\n", d.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong());
        std::fflush(stdout);
        for (;;) {
            const desktrial::Step s = desk.step();
            desktrial::Tally t;
            t.add(s);
            if (!t.strange.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(t.strange.join('\n')));
                return 3;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

// A command on every row the killed desk may have held (the cards, the goods,
// the day's next number) gets through at once, or the lock was left behind.
qint64 lockProbe(db::Database &db, const QStringList &cards)
{
    QElapsedTimer clock;
    clock.start();
    db::Transaction t(db);
    db.exec(QStringLiteral("set local lock_timeout = '3s'"));
    for (const QString &card : cards)
        db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), card);
    for (const QString &goods : {desktrial::kGoods, desktrial::kService})
        db.lockRow(QStringLiteral("商品信息"), QStringLiteral("商品编号"), goods);
    consumption::claimConsumptionNumber(db, QDate::currentDate());
    return clock.elapsed();  // rolled back: the probe writes nothing
}

// The desk that goes on, on a thread of its own; held between two commands while the server is checked.
class GoingOn {
public:
    GoingOn(const QString &conninfo, const QStringList &cards)
    {
        m_thread = std::thread([this, conninfo, cards] {
            try {
                db::Database d;
                d.openServer(conninfo);
                desktrial::Desk desk(d, cards, 7);
                for (;;) {
                    {
                        std::unique_lock l(m_m);
                        m_idle = true;
                        m_cv.notify_all();
                        m_cv.wait(l, [&] { return !m_hold || m_stop; });
                        if (m_stop)
                            return;
                        m_idle = false;
                    }
                    const desktrial::Step s = desk.step();
                    std::lock_guard l(m_m);
                    tally.add(s);
                }
            } catch (const std::exception &e) {
                std::lock_guard l(m_m);
                error = QString::fromUtf8(e.what());
                m_idle = true;
                m_cv.notify_all();
            }
        });
    }
    ~GoingOn() { finish(); }
    void hold()
    {
        std::unique_lock l(m_m);
        m_hold = true;
        m_cv.wait(l, [&] { return m_idle; });
    }
    void resume()
    {
        std::lock_guard l(m_m);
        m_hold = false;
        m_cv.notify_all();
    }
    void finish()
    {
        {
            std::lock_guard l(m_m);
            m_stop = true;
            m_cv.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    // Read while held or finished.
    desktrial::Tally tally;
    QString error;

private:
    std::thread m_thread;
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_hold = false, m_idle = false, m_stop = false;
};

}  // namespace

class TestDeskKill : public QObject {
    Q_OBJECT
private slots:
    void aKilledDeskLeavesNothingHalfWritten();
};

void TestDeskKill::aKilledDeskLeavesNothingHalfWritten()
{
    NEED_SERVER();
    TestServerDatabase server;
    db::Database &admin = server.db();
    const QStringList cards = desktrial::seed(admin);
    const int rounds = qEnvironmentVariableIsSet("SALON_DESKKILL_ROUNDS") ? qEnvironmentVariableIntValue("SALON_DESKKILL_ROUNDS")
                                                                          : 200;
    constexpr int kBatch = 25;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kConninfoVariable), server.conninfo());
    QRandomGenerator rnd(42);
    QElapsedTimer clock;
    clock.start();
    int inTransaction = 0;
    qint64 slowestProbe = 0;
    GoingOn other(server.conninfo(), cards);
    for (int round = 1; round <= rounds; ++round) {
        QProcess desk;
        desk.setProcessEnvironment(env);
        desk.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--desk"), QString::number(rnd.generate())});
        QVERIFY2(desk.waitForReadyRead(10000), qPrintable(desk.readAllStandardError()));
        const QByteArray ready = desk.readLine().trimmed();
        QVERIFY2(ready.startsWith("ready "), ready.constData());
        const qint64 pid = ready.mid(6).toLongLong();
        // A short life of its own: from one command to a few dozen.
        QThread::msleep(rnd.bounded(5, 150));
        if (admin.exists(QStringLiteral("select 1 from pg_stat_activity where pid=:pid and xact_start is not null"),
                         {{"pid", pid}}))
            ++inTransaction;
        QCOMPARE(desk.state(), QProcess::Running);  // it stopped on its own: a fault of its commands
        desk.kill();  // SIGKILL
        QVERIFY(desk.waitForFinished(5000));
        QVERIFY2(desk.exitStatus() == QProcess::CrashExit, qPrintable(desk.readAllStandardError()));
        try {
            slowestProbe = std::max(slowestProbe, lockProbe(admin, cards));
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("round %1: a lock left behind: %2").arg(round).arg(e.text())));
        }
        if (round % kBatch == 0 || round == rounds) {
            other.hold();
            QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
            // The killed desk's transfers are not known: the cards' balances are checked in sum.
            const QStringList broken = desktrial::faults(admin, cards, nullptr);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("after %1 kills:\n").arg(round) + broken.join('\n')));
            other.resume();
        }
    }
    other.finish();
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    QVERIFY2(other.tally.strange.isEmpty(), qPrintable(other.tally.strange.join('\n')));
    QVERIFY(other.tally.steps > rounds);
    const QStringList broken = desktrial::faults(admin, cards, nullptr);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
    // Most kills came in the middle of a command.
    QVERIFY2(inTransaction > rounds / 2, qPrintable(QString::number(inTransaction)));
    qInfo().noquote() << QStringLiteral("%1 kills (%2 inside a transaction), slowest lock probe %3 ms, %4 ms in all; "
                                        "the desk that went on: %5")
                             .arg(rounds)
                             .arg(inTransaction)
                             .arg(slowestProbe)
                             .arg(clock.elapsed())
                             .arg(other.tally.summary());
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--desk") == 0) {
        QCoreApplication app(argc, argv);
        return runDesk(QByteArray(argv[2]).toUInt());
    }
    QCoreApplication app(argc, argv);
    TestDeskKill t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_deskkill.moc"
