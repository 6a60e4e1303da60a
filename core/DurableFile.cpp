/*
 * Runs the POSIX calls that put a replaced file on the disk and, through note(), reports each to
 * the one watcher the process shares. A call that fails returns false before its note, so these
 * calls report only steps that took effect, in the order they were made.
 */
#include "core/DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace durable {

namespace {

Watcher &watcher()
{
    static Watcher w;
    return w;
}

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    // fsync writes out the file's pending data whichever descriptor wrote it, so a fresh read-only
    // one is enough.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void setWatcher(Watcher w) { watcher() = std::move(w); }

void note(Step step, const QString &path, const QString &to)
{
    if (watcher())
        watcher()(Event{step, path, to});
}

bool syncFile(int fd, const QString &path)
{
    if (::fsync(fd) != 0)
        return false;
    note(Step::Sync, path);
    return true;
}

bool syncFile(const QString &path)
{
    if (!syncPath(path, O_RDONLY))
        return false;
    note(Step::Sync, path);
    return true;
}

bool syncFolderOf(const QString &path)
{
    // A new or renamed entry lives in its folder, so syncing the file alone may still lose the
    // name; for /a/b.txt this syncs /a.
    const QString folder = QFileInfo(path).absolutePath();
    if (!syncPath(folder, O_RDONLY | O_DIRECTORY))
        return false;
    note(Step::SyncFolder, folder);
    return true;
}

bool rename(const QString &from, const QString &to)
{
    if (std::rename(native(from).constData(), native(to).constData()) != 0)
        return false;
    note(Step::Rename, from, to);
    return true;
}

bool link(const QString &from, const QString &to)
{
    if (::link(native(from).constData(), native(to).constData()) != 0)
        return false;
    note(Step::Link, from, to);
    return true;
}

bool remove(const QString &path)
{
    if (::unlink(native(path).constData()) != 0)
        return false;
    note(Step::Remove, path);
    return true;
}

}  // namespace durable
