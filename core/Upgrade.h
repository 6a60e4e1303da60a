#pragma once
// Versions of the data file's layout. A file remembers its version in
// PRAGMA user_version, a server database in a one-row table
// (Database::schemaVersion); a file of an earlier version is brought up to date when
// it is opened. A step adds (indexes, new tables) or puts stored values into
// their exact form; it never drops or alters a table, so a file stays
// readable by what wrote it.
//
// Adding a step: append it to steps() in Upgrade.cpp with the next number.
// New files get every step through schema::create, so a new file and an
// upgraded old one are alike.

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>
#include <functional>

namespace db { class Database; }

namespace schema {

struct UpgradeStep {
    int version;             // the file's version after this step
    QString what;            // what it brings, for the engine's error text
    QStringList statements;  // idempotent ("if not exists")
    // Runs before the statements where the engines differ (new tables, new columns).
    std::function<void(db::Database &)> run = {};
};

// Every step, in version order.
const QList<UpgradeStep> &upgradeSteps();
// The version this program writes: the last step's.
int currentVersion();
// The version recorded in the open file (0 for a file made before versions).
int fileVersion(const db::Database &db);

// Told before each statement the upgrade runs and once when all are done:
// statements done so far, statements in all.
using UpgradeProgress = std::function<void(int done, int total)>;

// Runs the steps the file lacks, all in one transaction, and records the new
// version; nothing is changed when one fails (the engine's error is thrown).
// A file of a later version than this program is left as it is.
// Returns the version the file had.
int upgrade(db::Database &db, const UpgradeProgress &progress = {});

}  // namespace schema
