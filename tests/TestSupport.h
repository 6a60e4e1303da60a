#pragma once
// A fresh database for one test, made with the same creation code as the tool:
// a data file in a temporary folder, or, when the suite runs on a server
// (WOLAN_TEST_SERVER), a fresh database there, dropped at the end.

#include "core/Database.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

class TestServerDatabase;

// WOLAN_TEST_SERVER is set: the suite's databases are made on that server.
bool suiteOnServer();

// Paints what is waiting to be painted, as the screen would now, and w even
// when neither it nor a widget inside it was among it; false when none of
// them was painted (the window not exposed yet, or w hidden).
bool repaintNow(QWidget *w);

// For a test of what only a file has (its bytes, its key, its layers):
// it runs in the file pass of the suite.
#define SKIP_ON_SERVER(why)                                                    \
    do {                                                                       \
        if (suiteOnServer())                                                   \
            QSKIP("file only: " why);                                          \
    } while (0)

class TestDatabase {
public:
    static inline const QString kKey = QStringLiteral("testkey123");
    static inline const QString kAdminPassword = QStringLiteral("admin");

    enum Where { Suite, File };  // the suite's backend, or a file in any pass
    explicit TestDatabase(Where where = Suite);
    ~TestDatabase();
    db::Database &db();
    bool onServer() const { return m_server != nullptr; }
    // The data file; empty on a server.
    QString path() const { return m_path; }
    // A temporary folder of the test (settings, backups) on either backend.
    QString dir() const { return m_dir.path(); }
    // Opens another connection to the same data (the program's own).
    void openIn(db::Database &d) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    db::Database m_db;
    std::unique_ptr<TestServerDatabase> m_server;
};

// A trigger that makes a statement fail, to prove a command leaves nothing
// behind. Written as a file takes it:
//   create trigger NAME before|after insert|update [of [列]]|delete on [表]
//   [when CONDITION] begin select raise(abort,'TEXT'); end
// and made as the same trigger in PL/pgSQL on a server.
void createFailingTrigger(db::Database &db, const QString &sql);
void dropFailingTrigger(db::Database &db, const QString &name);

// For a benchmark run with WOLAN_TEST_SERVER: a fresh database on that server
// holding a copy of the data file (analyzed); null without a suite server.
std::unique_ptr<TestServerDatabase> copyToSuiteServer(const QString &file, const QString &key);
// Opens the benchmark's data: the server copy when there is one, else the file.
bool openBenchData(db::Database &db, const TestServerDatabase *server, const QString &file, const QString &key,
                   QString *why);

// The server for the tests that need one: WOLAN_TEST_SERVER (a key=value
// libpq connection string of a user who may create databases), else the
// private cluster the test run started (tests/pgcluster.sh, its state folder
// in WOLAN_TEST_PG_STATE). Empty when there is none: those tests skip.
QString testServer();

// A fresh database on the test server, dropped at the end; with our tables
// and fixed rows unless made bare.
class TestServerDatabase {
public:
    enum Content { Ours, Bare };
    explicit TestServerDatabase(Content content = Ours);
    ~TestServerDatabase();
    db::Database &db() { return m_db; }
    // The connection string of this database.
    QString conninfo() const { return m_conninfo; }

private:
    QString m_name;
    QString m_conninfo;
    db::Database m_db;
};
