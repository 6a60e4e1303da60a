#pragma once
// The steps that put a replaced file on the disk for good: a new file, its
// writes, its sync, the rename over the old name and the sync of the folder.
// Each goes through one call here, so that a test can follow the order of
// the steps and cut the power between any two of them.

#include <QString>
#include <functional>

namespace durable {

enum class Step { Create, Write, Sync, Rename, Link, Remove, SyncFolder };
struct Event {
    Step step;
    QString path;
    QString to;  // Rename and Link: the new name
};
using Watcher = std::function<void(const Event &)>;
// Tests only: every step is told to watcher (none: nobody listens).
void setWatcher(Watcher watcher);
// Tells a step done outside these calls (a new file, its writes).
void note(Step step, const QString &path, const QString &to = {});

// fsync of the open file fd, which is path.
bool syncFile(int fd, const QString &path);
bool syncFile(const QString &path);
// fsync of the folder that holds path.
bool syncFolderOf(const QString &path);
// rename(2) from over to (to is replaced in one step); errno is left as it failed.
bool rename(const QString &from, const QString &to);
bool link(const QString &from, const QString &to);
bool remove(const QString &path);

}  // namespace durable
