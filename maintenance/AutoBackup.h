#pragma once
// The dated copy of the data file made every time the program is left, and
// the pruning of copies older than 30 days. Silent: it reports nothing.

#include <QDate>
#include <QString>
#include <functional>

class QFileInfo;

namespace maintenance {

// The day a backup file was made: its birth time, or its last change where
// the file system keeps no birth time.
QDate creationDate(const QFileInfo &file);
using CreationDate = std::function<QDate(const QFileInfo &)>;

// "rir" + yymmdd + ".wlb"
QString autoBackupName(const QDate &today);

// Copies source into folder as that day's backup (replacing the day's earlier
// copy, never leaving a half-written one), then removes the *.wlb files made
// before today - 30 days. The connection must be closed by the caller.
// Returns whether the day's copy was written; every failure is silent.
bool autoBackup(const QString &folder, const QString &source, const QDate &today,
                const CreationDate &created = creationDate);

// Removes the *.wlb files of folder made before today - 30 days; a file made
// exactly 30 days ago stays. Failed removals are ignored.
void pruneBackups(const QString &folder, const QDate &today, const CreationDate &created = creationDate);

}  // namespace maintenance
