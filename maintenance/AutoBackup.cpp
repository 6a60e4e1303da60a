#include "maintenance/AutoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace maintenance {

namespace {
constexpr int kKeepDays = 30;
constexpr qint64 kChunk = 1 << 20;

// Writes a complete copy under a temporary name and renames it over the
// target only when every byte is there.
bool copyWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(kChunk);
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            break;
        }
        if (out.write(block) != block.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    return out.commit();
}
}  // namespace

QDate creationDate(const QFileInfo &file)
{
    const QDateTime born = file.birthTime();
    return (born.isValid() ? born : file.lastModified()).date();
}

QString autoBackupName(const QDate &today)
{
    return QStringLiteral("rir") + today.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".wlb");
}

bool autoBackup(const QString &folder, const QString &source, const QDate &today, const CreationDate &created)
{
    if (folder.isEmpty() || !today.isValid())
        return false;
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return false;
    const bool copied = QFileInfo(source).isFile() && copyWhole(source, dir.filePath(autoBackupName(today)));
    pruneBackups(folder, today, created);
    return copied;
}

void pruneBackups(const QString &folder, const QDate &today, const CreationDate &created)
{
    const QDate oldest = today.addDays(-kKeepDays);
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.wlb")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files) {
        const QDate made = created(f);
        if (made.isValid() && made < oldest)
            QFile::remove(f.absoluteFilePath());
    }
}

}  // namespace maintenance
