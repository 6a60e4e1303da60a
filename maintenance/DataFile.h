#pragma once
// Is a file this system's data file? Start-up asks it of data/rir.wld and
// restore of the backup it is given, so both refuse the same files: missing,
// empty, another program's, locked with another key, or cut short.
// And the copying that never leaves a half file under a backup's name.

#include <QString>
#include <functional>

namespace db { class Database; }

namespace maintenance {

enum class FileState {
    Ours,       // opens with the key and holds every table of the system
    Missing,    // no such file (or not a plain file)
    Empty,      // 0 bytes
    Plain,      // an unencrypted database: another program's file
    Locked,     // does not open with the key: another key, or not a database at all
    Foreign,    // opens, but lacks the system's tables
    Truncated,  // cut short in the middle of a page
    Broken,     // the engine refused it: damaged, or cut short on a page boundary
};

struct Inspection {
    FileState state = FileState::Missing;
    QString detail;  // the engine's text, where it gave one
    bool ok() const { return state == FileState::Ours; }
};

// Opens path with key in db and checks it; db stays open only when the file is ours.
Inspection inspect(db::Database &db, const QString &path, const QString &key);
// The same with a connection of its own, closed again.
Inspection inspect(const QString &path, const QString &key);
// What to tell the user about a file that is not ours.
QString describe(const Inspection &i, const QString &path);

// Writes a copy of source to target: first under a temporary name beside
// target (readable by the owner only), flushed to disk, then renamed over
// target and the folder synced. check, when given, looks at the finished copy
// before the rename and returns why it is not good (empty when it is). On
// failure target is as it was, no temporary file is left and error (when
// given) says why, naming the side that failed: reading source or writing
// beside target (a full disk is said as such).
using CopyCheck = std::function<QString(const QString &copy)>;
bool copyWhole(const QString &source, const QString &target, QString *error = nullptr, const CopyCheck &check = {});

// Makes a new temporary file in the folder of near, readable by the owner
// only, and returns its name (empty on failure, with error set).
QString makeWorkFile(const QString &near, QString *error = nullptr);
// Renames from over to in one step (to is replaced), then syncs the folder.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

// Why a file operation failed, in words: a full disk, no permission, a
// read-only disk, a disk error; else the system's text.
QString fileErrorText(int error);
// True for the errors that mean there is no room left to write.
bool isDiskFull(int error);

// Leftovers of this program's own temporary names after a kill: in a backup
// folder the work files of a backup (".rir.wlb.XXXXXX", ".rir261221.wlb.XXXXXX",
// a server's ".rir.dump.XXXXXX");
// beside the data file the restore's copy (rir.wld.restoring, its journal and
// work file), the compaction's rir1.wld with its journal, and the work file
// of the kept file. Nothing else is touched. Returns the names removed.
QStringList removeBackupLeftovers(const QString &folder);
QStringList removeDataLeftovers(const QString &dataFile);

}  // namespace maintenance
