#pragma once
// The tables, columns, indexes and fixed rows of the data file. Used by the
// creation tool and by tests; the program itself never creates a table.

#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Database; }

namespace schema {

// Creates every table, index and fixed row in an empty, open database.
void create(db::Database &db, const QString &superUserPassword);

// Names of every table, in creation order.
QStringList tableNames();
// The scratch tables (one desk's working rows): TEMP tables of the same
// names made at connect, in memory, shadowing the tables of the same names
// that a file keeps (empty, or rows of an older version) and never reads.
bool isScratchTable(const QString &table);
// The tables that hold the salon's records: every table but the scratch ones.
QStringList recordTableNames();
// The statements that make the scratch tables for one connection.
QStringList scratchStatements(bool server);
// Column names of one table, in order.
QStringList columnNames(const QString &table);
// The column that orders a table's rows as they were written: its generated
// key, else the backend's row key (db::Database::rowKey).
QString rowOrderKey(const db::Database &db, const QString &table);

// For upgrade steps: makes the named tables of the list that db lacks, and
// adds one listed column to an older table (types as createTables gives them).
void addMissingTables(db::Database &db, const QStringList &names);
void addMissingColumn(db::Database &db, const QString &table, const QString &column);

// Updates that round every stored money column to the cent and every
// quantity column to three places (an older file may hold 99.999999999999986).
QStringList roundingStatements();

// This system's tables that the open file lacks: empty for one of our data
// files (of its version: what a later version brings comes by upgrading).
// Start-up and restore refuse any other file (an empty one included).
QStringList missingTables(const db::Database &db);

// Creates a new data file at path (refuses an existing one).
void createFile(const QString &path, const QString &key, const QString &superUserPassword);

// Makes our tables and fixed rows in an empty database on a server (refuses
// one that holds any of our tables).
void createOnServer(const QString &conninfo, const QString &superUserPassword);

// Copies every record table of from into to, which must hold none of our
// tables: the tables are made, every row copied, the row counts compared and
// the version recorded, all in one transaction of to. Both must be of this
// program's version (schema::upgrade the source first).
void copyDatabase(const db::Database &from, db::Database &to);

// Connects to the server database for the program and checks that it is
// ours and not newer than this program, then upgrades it. Returns the text
// of the refusal, or nothing when the database is open and ready.
std::optional<QString> openServer(db::Database &db, const QString &conninfo);

inline const QString kSuperUser = QStringLiteral("超级用户");
inline const QString kWalkInCard = QStringLiteral("0000");
inline const QString kNoMatch = QStringLiteral("XXXYYYZZZ");  // opens a list empty
inline const QString kServiceCategory = QStringLiteral("服务类");

}  // namespace schema
