/*
 * Puts a copy of the data file into a folder under a name carrying the day, and deletes copies
 * that have grown too old. Work files left behind are cleared first, then copyWhole writes the
 * copy, then the pruning runs, even when the copy failed. A file's age comes from the created
 * function passed in, not from the date in its name.
 */
#include "maintenance/AutoBackup.h"

#include "maintenance/DataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace maintenance {

namespace {
constexpr int kKeepDays = 30;
}  // namespace

QDate creationDate(const QFileInfo &file)
{
    const QDateTime born = file.birthTime();
    return (born.isValid() ? born : file.lastModified()).date();
}

QString autoBackupName(const QDate &today)
{
    // 21 December 2026 gives rir261221.wlb. A second run on the same day gets the same name and so
    // replaces the first copy.
    return QStringLiteral("rir") + today.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".wlb");
}

bool autoBackup(const QString &folder, const QString &source, const QDate &today, const CreationDate &created)
{
    // An empty path means the current directory to QDir, so without this test the *.wlb files
    // there would be pruned.
    if (folder.isEmpty() || !today.isValid())
        return false;
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return false;
    removeBackupLeftovers(folder);  // work files of an exit backup that was killed
    const bool copied = QFileInfo(source).isFile() && copyWhole(source, dir.filePath(autoBackupName(today)));
    pruneBackups(folder, today, created);
    return copied;
}

void pruneBackups(const QString &folder, const QDate &today, const CreationDate &created)
{
    // On 31 January this is 1 January: a copy made on 1 January stays, one made on 31 December
    // goes.
    const QDate oldest = today.addDays(-kKeepDays);
    const QDir dir(folder);
    // Takes every name ending in .wlb, not only the dated ones, so a backup under another name
    // ages out too.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.wlb")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files) {
        const QDate made = created(f);
        // A file whose date cannot be told is kept.
        if (made.isValid() && made < oldest)
            QFile::remove(f.absoluteFilePath());
    }
}

}  // namespace maintenance
