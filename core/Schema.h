#pragma once
// The tables, columns, indexes and fixed rows of the data file. Used by the
// creation tool and by tests; the program itself never creates a table.

#include <QString>
#include <QStringList>

namespace db { class Database; }

namespace schema {

// Creates every table, index and fixed row in an empty, open database.
void create(db::Database &db, const QString &superUserPassword);

// Names of every table, in creation order.
QStringList tableNames();
// Column names of one table, in order.
QStringList columnNames(const QString &table);

// Updates that round every stored money column to the cent and every
// quantity column to three places (an older file may hold 99.999999999999986).
QStringList roundingStatements();

// This system's tables that the open file lacks: empty for one of our data
// files. Start-up and restore refuse any other file (an empty one included).
QStringList missingTables(const db::Database &db);

// Creates a new data file at path (refuses an existing one).
void createFile(const QString &path, const QString &key, const QString &superUserPassword);

inline const QString kSuperUser = QStringLiteral("超级用户");
inline const QString kWalkInCard = QStringLiteral("0000");
inline const QString kNoMatch = QStringLiteral("XXXYYYZZZ");  // opens a list empty
inline const QString kServiceCategory = QStringLiteral("服务类");

}  // namespace schema
