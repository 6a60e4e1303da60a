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
