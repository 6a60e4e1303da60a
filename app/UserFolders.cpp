/*
 * Prepares the settings and data folders of an installed program and puts the delivered data file
 * in place when there is none. prepare() stops at the first failure and returns its text in
 * refused; copied is set only after a successful copy. An existing data file is left alone, and a
 * configured server needs no copy.
 */
#include "app/UserFolders.h"

#include "core/ServerSetting.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace userfolders {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The owner's execute bit is what allows entering the folder.
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerOnly | QFileDevice::ExeOwner;

bool makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // Only the last folder of the path gets these permissions; parents made by mkpath() keep the
    // defaults.
    return QFile::setPermissions(path, kOwnerFolder);
}

// Syncing the folder itself makes a rename in it survive a power cut.
bool syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The delivered file under a temporary name in the target's folder, on the
// disk before it takes its name: a start cut short leaves no half file.
QString copyDelivered(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("找不到随程序提供的数据文件：") + from;
    const QString work = to + QStringLiteral(".copying");
    QFile::remove(work);  // a copy cut short before
    QFile target(work);
    // NewOnly fails on an existing name, hence the removal above. The permissions apply from
    // creation, before any content is written.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        return QStringLiteral("不能建立数据文件：") + work + QStringLiteral("\n") + target.errorString();
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        // An empty chunk before the end means a failed read and ends the loop. A 2.5 MiB file
        // takes three rounds.
        ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    // flush() hands Qt's buffer to the system, then fsync() forces it to disk; both must precede
    // the rename.
    ok = ok && target.flush() && ::fsync(target.handle()) == 0;
    // Read before close(), which clears the error.
    const QString why = target.errorString();
    target.close();
    if (ok)
        ok = ::rename(QFile::encodeName(work).constData(), QFile::encodeName(to).constData()) == 0;
    if (!ok) {
        QFile::remove(work);
        return QStringLiteral("不能建立数据文件：") + to + QStringLiteral("\n") + why;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return {};
}

}  // namespace

Prepared prepare(const QString &iniPath)
{
    Prepared out;
    if (!settings::installed())
        return out;
    const QString config = QFileInfo(iniPath).absolutePath();
    const QString data = settings::dataFile();
    const QString dataDir = QFileInfo(data).absolutePath();
    if (!QFileInfo(config).isDir() && !makeFolder(config)) {
        out.refused = QStringLiteral("不能建立设置文件夹：") + config;
        return out;
    }
    // Two calls, so that the data folder and the file's own folder both become owner-only.
    if (!QFileInfo(dataDir).isDir() && !(makeFolder(settings::dataFolder()) && makeFolder(dataDir))) {
        out.refused = QStringLiteral("不能建立数据文件夹：") + dataDir;
        return out;
    }
    if (QFileInfo::exists(data) || !settings::databaseServer(iniPath).isEmpty())
        return out;
    out.refused = copyDelivered(settings::deliveredDataFile(), data);
    out.copied = out.refused.isEmpty();
    return out;
}

QString firstStartNotice(const QString &dataFile, const QString &iniPath)
{
    return QStringLiteral("本机的数据文件放在：\n%1\n\n设置文件放在：\n%2\n\n"
                          "请定期备份数据（系统维护 → 数据备份，窗口中也写着数据文件的位置）。")
        .arg(QDir::toNativeSeparators(dataFile), QDir::toNativeSeparators(iniPath));
}

}  // namespace userfolders
