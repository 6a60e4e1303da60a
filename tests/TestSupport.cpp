#include "tests/TestSupport.h"

#include "core/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>

bool suiteOnServer() { return !qEnvironmentVariableIsEmpty("WOLAN_TEST_SERVER"); }

TestDatabase::TestDatabase(Where where)
{
    if (where == Suite && suiteOnServer()) {
        m_server = std::make_unique<TestServerDatabase>();
        return;
    }
    m_path = m_dir.path() + QStringLiteral("/rir.wld");
    schema::createFile(m_path, kKey, kAdminPassword);
    m_db.open(m_path, kKey);
}

TestDatabase::~TestDatabase() = default;

db::Database &TestDatabase::db() { return m_server ? m_server->db() : m_db; }

void TestDatabase::openIn(db::Database &d) const
{
    if (m_server)
        d.openServer(m_server->conninfo());
    else
        d.open(m_path, kKey);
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
    m_name = QStringLiteral("salon_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(serial.fetchAndAddRelaxed(1));
    {
        db::Database a;
        a.openServer(admin);
        a.exec(QStringLiteral("drop database if exists %1").arg(m_name));
        a.exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(m_name));
    }
    m_conninfo = admin + QStringLiteral(" dbname=") + m_name;  // the last dbname counts
    if (content == Ours)
        schema::createOnServer(m_conninfo, TestDatabase::kAdminPassword);
    m_db.openServer(m_conninfo);
}

TestServerDatabase::~TestServerDatabase()
{
    m_db.close();
    try {
        db::Database a;
        a.openServer(testServer());
        a.exec(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
    } catch (const db::Error &) {
        // the cluster goes away with the run
    }
}
