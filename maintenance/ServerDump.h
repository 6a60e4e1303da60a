#pragma once
// The server's own tools for the maintenance of a database on a PostgreSQL
// server: pg_dump writes a backup in its custom format, pg_restore reads it
// back. They are run with an argument list, never through a shell, and a
// password never stands on their command line: a password written in the
// connection string reaches them in their environment (PGPASSWORD), else they
// find it where libpq looks (~/.pgpass, PGPASSFILE).

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace maintenance::server {

// A connection string (key=value or postgresql:// URI) as key=value pairs with
// the database replaced by name; empty with error set when it does not parse.
QString withDatabase(const QString &conninfo, const QString &name, QString *error = nullptr);

// pg_dump of the database of conninfo into file (custom format). False with
// the tool's words in error.
bool dump(const QString &conninfo, const QString &file, QString *error);

// What pg_restore --list reads in file: the tables of the dump. Nothing, with
// error, when it is no dump at all or cannot be read.
std::optional<QStringList> dumpTables(const QString &file, QString *error);

// The rows of every table in file, read from its data. Nothing, with error,
// when the data cannot be read to its end (a file cut short).
std::optional<QHash<QString, qint64>> dumpRowCounts(const QString &file, QString *error);

// pg_restore of file into the empty database of conninfo, in one transaction
// that stops at the first error.
bool restoreInto(const QString &conninfo, const QString &file, QString *error);

// The name of the database a restore makes from current at time stamp:
// current's name without an earlier restore's stamp, then "_" and the stamp.
QString restoredName(const QString &current, const QString &stamp);

}  // namespace maintenance::server
