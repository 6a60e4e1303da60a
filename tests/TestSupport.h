#pragma once
// A fresh data file for one test, made with the same creation code as the tool.

#include "core/Database.h"

#include <QTemporaryDir>

class TestDatabase {
public:
    static inline const QString kKey = QStringLiteral("testkey123");
    static inline const QString kAdminPassword = QStringLiteral("admin");

    TestDatabase();
    db::Database &db() { return m_db; }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    db::Database m_db;
};

// The server for the tests that need one: WOLAN_TEST_PG (a key=value libpq
// connection string of a user who may create databases), else the private
// cluster the test run started (tests/pgcluster.sh, its state folder in
// WOLAN_TEST_PG_STATE). Empty when there is none: those tests skip.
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
