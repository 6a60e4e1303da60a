/*
 * Makes, opens and drops the databases the tests run on, as a data file or on a PostgreSQL server
 * chosen by environment variables. TestDatabase holds either its own file or a TestServerDatabase,
 * and whether that pointer is set decides where its calls go. Triggers are written once in the
 * file's SQL and translated for the server. A separate helper forces a widget to paint and tells
 * whether it did.
 */
#include "tests/TestSupport.h"

#include "core/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>

bool suiteOnServer() { return !qEnvironmentVariableIsEmpty("WOLAN_TEST_SERVER"); }

TestDatabase::TestDatabase(Where where)
{
    // Only WOLAN_TEST_SERVER moves the suite to a server; a private cluster found by testServer
    // alone leaves it on files. On a server m_path stays empty and m_db stays unopened.
    if (where == Suite && suiteOnServer()) {
        m_server = std::make_unique<TestServerDatabase>();
        return;
    }
    m_path = m_dir.path() + QStringLiteral("/rir.wld");
    schema::createFile(m_path, kKey, kAdminPassword);
    m_db.open(m_path, kKey);
}

// Members go in reverse order, so the connections are closed before m_dir removes the folder with
// the file.
TestDatabase::~TestDatabase() = default;

db::Database &TestDatabase::db() { return m_server ? m_server->db() : m_db; }

void TestDatabase::openIn(db::Database &d) const
{
    if (m_server)
        d.openServer(m_server->conninfo());
    else
        d.open(m_path, kKey);
}

void createFailingTrigger(db::Database &db, const QString &sql)
{
    if (!db.isServer()) {
        db.exec(sql);
        return;
    }
    // The groups are name, timing, event, optional column, table, optional condition and message.
    // Brackets stay on the column and table but come off the name, which is also used to build the
    // function's name.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*create trigger\s+\[?(\w+)\]?\s+(before|after)\s+(insert|update|delete)(\s+of\s+\[[^\]]+\])?)"
                       R"(\s+on\s+(\[[^\]]+\])(?:\s+when\s+(.*?))?\s+begin\s+select\s+raise\(\s*abort\s*,\s*'([^']*)'\s*\)\s*;\s*end\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(sql);
    if (!m.hasMatch())
        throw db::Error(QStringLiteral("not a failing trigger: ") + sql);
    const QString name = m.captured(1);
    // The function must exist before the trigger that names it. "or replace" lets a test make the
    // same trigger again, since dropFailingTrigger leaves the function behind.
    db.exec(QStringLiteral("create or replace function [%1_raise]() returns trigger language plpgsql "
                           "as $$ begin raise exception '%2'; end $$")
                .arg(name, m.captured(7)));
    // PostgreSQL wants the condition in parentheses, and "for each row" so that it can read the
    // new and old values.
    const QString when = m.captured(6).isEmpty() ? QString() : QStringLiteral(" when (%1)").arg(m.captured(6));
    db.exec(QStringLiteral("create trigger [%1] %2 %3%4 on %5 for each row%6 execute function [%1_raise]()")
                .arg(name, m.captured(2), m.captured(3), m.captured(4), m.captured(5), when));
}

void dropFailingTrigger(db::Database &db, const QString &name)
{
    if (!db.isServer()) {
        db.exec(QStringLiteral("drop trigger [%1]").arg(name));
        return;
    }
    // PostgreSQL drops a trigger only together with its table's name, so that is looked up first;
    // regclass text comes already quoted where needed.
    const QString table =
        db.scalar(QStringLiteral("select tgrelid::regclass::text from pg_trigger where tgname=:n"), {{"n", name}}).toString();
    db.exec(QStringLiteral("drop trigger [%1] on %2").arg(name, table));
}

std::unique_ptr<TestServerDatabase> copyToSuiteServer(const QString &file, const QString &key)
{
    if (!suiteOnServer())
        return nullptr;
    QElapsedTimer t;
    t.start();
    auto server = std::make_unique<TestServerDatabase>(TestServerDatabase::Bare);
    db::Database from;
    from.open(file, key);
    schema::copyDatabase(from, server->db());
    // Gives the planner statistics for the rows just loaded, so the benchmark's first queries
    // don't run on guesses.
    server->db().exec(QStringLiteral("analyze"));
    qInfo("the data file copied to the server in %.1f s", t.elapsed() / 1000.0);
    return server;
}

bool openBenchData(db::Database &db, const TestServerDatabase *server, const QString &file, const QString &key,
                   QString *why)
{
    try {
        if (server)
            db.openServer(server->conninfo());
        else
            db.open(file, key);
        // A first real read, so data that opens but can't be read is reported here and not in the
        // middle of a benchmark.
        db.scalar(QStringLiteral("select count(*) from [会员信息]"));
        return true;
    } catch (const db::Error &e) {
        if (why)
            *why = e.text();
        return false;
    }
}

QString testServer()
{
    const QString given = qEnvironmentVariable("WOLAN_TEST_SERVER");
    if (!given.isEmpty())
        return given;
    const QString state = qEnvironmentVariable("WOLAN_TEST_PG_STATE");
    if (state.isEmpty())
        return {};
    QFile f(state + QStringLiteral("/conninfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The cluster's password is in its pgpass file, where libpq looks.
    if (qEnvironmentVariableIsEmpty("PGPASSFILE"))
        qputenv("PGPASSFILE", QFile::encodeName(state + QStringLiteral("/pgpass")));
    return QString::fromUtf8(f.readAll()).trimmed();
}

TestServerDatabase::TestServerDatabase(Content content)
{
    static QAtomicInt serial;
    const QString admin = testServer();
    if (admin.isEmpty())
        throw db::Error(QStringLiteral("no test server"));
    // The process id keeps parallel test programs apart and the counter keeps databases within one
    // apart, as in salon_test_4711_0 and salon_test_4711_1.
    m_name = QStringLiteral("salon_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(serial.fetchAndAddRelaxed(1));
    {
        db::Database a;
        a.openServer(admin);
        a.exec(QStringLiteral("drop database if exists %1").arg(m_name));
        // template0 accepts an encoding that differs from the server's default; template1 may
        // refuse it.
        a.exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(m_name));
    }
    m_conninfo = admin + QStringLiteral(" dbname=") + m_name;  // the last dbname counts
    if (content == Ours)
        schema::createOnServer(m_conninfo, TestDatabase::kAdminPassword);
    m_db.openServer(m_conninfo);
}

TestServerDatabase::~TestServerDatabase()
{
    // The own connection is closed first, and the drop runs from the admin one, because a database
    // can't be dropped from within. "force" ends connections a test left open through openIn. An
    // exception leaving a destructor would end the program, so errors stop here.
    m_db.close();
    try {
        db::Database a;
        a.openServer(testServer());
        a.exec(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
    } catch (const db::Error &) {
        // the cluster goes away with the run
    }
}

namespace {
// Counts the paint events of a widget and the widgets inside it.
class PaintCount : public QObject {
public:
    // Installed on the application, the filter sees events for every object in the main thread,
    // children of the widget included.
    explicit PaintCount(QWidget *w) : m_w(w) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto *painted = static_cast<QWidget *>(o);
            if (painted == m_w || m_w->isAncestorOf(painted))
                ++count;
        }
        // False passes the event on, so counting doesn't stop the painting.
        return false;
    }
    int count = 0;
private:
    QWidget *m_w;
};
}  // namespace

bool repaintNow(QWidget *w)
{
    PaintCount painted(w);
    QCoreApplication::processEvents();
    // repaint delivers its paint event at once, while the counter is still installed, so the count
    // read below covers both ways of painting.
    if (painted.count == 0)
        w->repaint();
    return painted.count > 0;
}
