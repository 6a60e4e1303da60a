/*
 * Judges whether a file can serve as the data file, and copies files so that a target name only
 * ever receives a finished copy. inspect goes from cheap tests to costly ones: existence, size,
 * first bytes, page multiple, then opening with the key and looking for the tables. copyWhole
 * fills a work file from makeWorkFile, syncs it, lets the caller check it and hands it to
 * replaceFile. The two leftover functions recognise work files by name, so their patterns must
 * change together with the names made here and in the restore and compaction code.
 */
#include "maintenance/DataFile.h"

#include "core/Database.h"
#include "core/DurableFile.h"
#include "core/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace maintenance {

namespace {

// 4 MiB: the buffer of the read and write loop. The kernel copy asks for four times as much per
// call, 16 MiB.
constexpr qint64 kBlock = 4 << 20;
// Every page size the engine knows is a multiple of this, so a complete file is too.
constexpr qint64 kSmallestPage = 512;
// The explicit length keeps the closing zero byte, which belongs to the header.
const QByteArray kPlainHeader("SQLite format 3\0", 16);

void say(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Relies on the engine's English wording. If that text changes, a wrong key is reported as Broken,
// and restore, which asks for another key only on Locked, no longer asks.
bool lockedByKey(const QString &engineText)
{
    return engineText.contains(QStringLiteral("not a database")) || engineText.contains(QStringLiteral("encrypted"));
}

}  // namespace

// Whatever db had open is closed first, even when path then turns out to be missing, so a caller
// must reopen its own file after a failed result.
Inspection inspect(db::Database &db, const QString &path, const QString &key)
{
    db.close();
    const QFileInfo info(path);
    if (!info.isFile())
        return {FileState::Missing, {}};
    if (info.size() == 0)
        return {FileState::Empty, {}};
    {
        // The inner block closes this handle before the engine opens the file; under POSIX,
        // closing any handle of a file drops the locks the process holds on it.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {FileState::Broken, f.errorString()};
        if (f.read(kPlainHeader.size()) == kPlainHeader)
            return {FileState::Plain, {}};
    }
    // A file of 40960 bytes cut to 40000 leaves a remainder of 64 and is caught here; cut to 36864
    // it is still a multiple of 512 and is left to the engine.
    if (info.size() % kSmallestPage != 0)
        return {FileState::Truncated, {}};
    try {
        db.open(path, key);
    } catch (const db::Error &e) {
        return {lockedByKey(e.text()) ? FileState::Locked : FileState::Broken, e.text()};
    }
    // A copy cut short on a page boundary is refused by the engine as it opens.
    Inspection out{FileState::Ours, {}};
    // The key has already been accepted, so an error from here on counts as Broken, whatever its
    // text says.
    try {
        if (!schema::missingTables(db).isEmpty())
            out = {FileState::Foreign, {}};
    } catch (const db::Error &e) {
        out = {FileState::Broken, e.text()};
    }
    if (!out.ok())
        db.close();
    return out;
}

Inspection inspect(const QString &path, const QString &key)
{
    db::Database d;
    const Inspection out = inspect(d, path, key);
    d.close();
    return out;
}

QString describe(const Inspection &i, const QString &path)
{
    const QString where = QStringLiteral("\n") + QDir::toNativeSeparators(path);
    switch (i.state) {
    case FileState::Ours:
        return {};
    case FileState::Missing:
        return QStringLiteral("文件不存在：") + where;
    case FileState::Empty:
        return QStringLiteral("文件是空的（0 字节），不是本系统的数据文件：") + where;
    case FileState::Plain:
        return QStringLiteral("该文件不是本系统的数据文件（是其它程序的数据库）：") + where;
    case FileState::Locked:
        return QStringLiteral("该文件不能用数据库密码打开（密码不对，或不是本系统的数据文件）：") + where;
    case FileState::Foreign:
        return QStringLiteral("该文件不是本系统的数据文件（缺少本系统的数据表）：") + where;
    case FileState::Truncated:
        return QStringLiteral("该文件不完整（可能在复制时被截断），不能使用：") + where;
    case FileState::Broken:
        return QStringLiteral("该文件已损坏或不完整，不能使用：") + where + QStringLiteral("\n") + i.detail;
    }
    return {};
}

QString makeWorkFile(const QString &near, QString *error)
{
    const QFileInfo target(near);
    // For rir.wlb this makes a name such as .rir.wlb.a1B2c3. It has to be in the target's own
    // folder, because a rename cannot cross file systems.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // Otherwise the file would be deleted when tmp goes out of scope, before the caller opens it
    // by name.
    tmp.setAutoRemove(false);
    if (!tmp.open()) {  // made with the owner's read and write bits only
        say(error, tmp.errorString());
        return {};
    }
    durable::note(durable::Step::Create, tmp.fileName());
    return tmp.fileName();
}

bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

QString fileErrorText(int error)
{
    if (isDiskFull(error))
        return QStringLiteral("磁盘空间已满（或超过了磁盘限额），请先腾出磁盘空间");
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读写权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EIO:
        return QStringLiteral("磁盘读写错误");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是文件");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

QString readFailed(const QString &source, int error)
{
    return QStringLiteral("不能读取 ") + QDir::toNativeSeparators(source) + QStringLiteral("：") + fileErrorText(error);
}

QString writeFailed(const QString &target, int error)
{
    return QStringLiteral("不能写入文件夹 ") + QDir::toNativeSeparators(QFileInfo(target).absolutePath()) +
           QStringLiteral("：") + fileErrorText(error);
}

bool removeMatching(const QString &folder, const QRegularExpression &name, QStringList *removed)
{
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    // Hidden is needed because the work names begin with a dot. Symbolic links are passed over,
    // and a file that cannot be removed is left out of the list without ending the loop.
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.match(f.fileName()).hasMatch() || f.isSymLink())
            continue;
        if (QFile::remove(f.absoluteFilePath()))
            removed->append(f.fileName());
    }
    return true;
}

}  // namespace

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (!durable::rename(from, to)) {
        // errno is read straight after the failed rename, before another call can change it.
        say(error, fileErrorText(errno));
        return false;
    }
    durable::syncFolderOf(to);  // the new name on the disk; a failure here changes nothing already done
    return true;
}

// ok and why carry the result through the steps, and why keeps the first failure. Once the work
// file exists no step returns early: a failure skips the remaining work and reaches the end, where
// the handles are closed and the work file is removed.
bool copyWhole(const QString &source, const QString &target, QString *error, const CopyCheck &check)
{
    const QFileInfo src(source);
    // Opening a folder for reading succeeds on Linux and only the read fails, so it is refused
    // here with a clear reason.
    if (src.isDir()) {
        say(error, readFailed(source, EISDIR));
        return false;
    }
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        say(error, readFailed(source, errno));
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        say(error, readFailed(source, errno));
        ::close(in);
        return false;
    }
    // The length at the start, taken from the open handle; the total copied is held against it
    // afterwards.
    const qint64 size = st.st_size;
    QString work;
    {
        // Cleared so that a failure which sets no system error can be told apart; the text from
        // makeWorkFile is used then.
        errno = 0;
        QString why;
        work = makeWorkFile(target, &why);
        if (work.isEmpty()) {
            say(error, errno ? writeFailed(target, errno) : QStringLiteral("不能写入 ") + QDir::toNativeSeparators(target) +
                                                              QStringLiteral("：") + why);
            ::close(in);
            return false;
        }
    }
    // No O_CREAT: the file already exists and keeps the owner-only permissions it was made with.
    const int out = ::open(QFile::encodeName(work).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = out >= 0;
    QString why = ok ? QString() : writeFailed(target, errno);
    if (ok)
        durable::note(durable::Step::Write, work);
    qint64 copied = 0;
    // The kernel copies without passing every byte through this process;
    // where it cannot (another file system on an old kernel), blocks are read and written.
    bool kernelCopy = ok;
    while (ok && kernelCopy) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(kBlock) * 4, 0);
        if (n > 0) {
            copied += n;
        } else if (n == 0) {
            break;
        } else if (copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            // Only allowed while nothing has been copied, so both files are still at their start
            // when the other loop takes over. The same error after some bytes counts as a failure.
            kernelCopy = false;
        } else {
            ok = false;
            // Either side may fail here; a full disk and a read-only disk are the target's.
            const int e = errno;
            why = (isDiskFull(e) || e == EROFS) ? writeFailed(target, e) : readFailed(source, e);
        }
    }
    if (ok && !kernelCopy) {
        QByteArray block(int(kBlock), Qt::Uninitialized);
        while (ok) {
            const ssize_t n = ::read(in, block.data(), size_t(block.size()));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                why = readFailed(source, errno);
                break;
            }
            if (n == 0)
                break;
            // write may take less than it was given: if 1 MiB of a 4 MiB block is accepted, the
            // next round starts at that offset with the remaining 3 MiB.
            for (ssize_t done = 0; ok && done < n;) {
                const ssize_t w = ::write(out, block.constData() + done, size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    ok = false;
                    // A write that returns 0 sets no errno, so it is reported as a full disk.
                    why = writeFailed(target, w < 0 ? errno : ENOSPC);
                } else {
                    done += w;
                }
            }
            copied += n;
        }
    }
    // A source of 8192 bytes that grows to 12288 during the copy ends with copied at 12288 and is
    // refused.
    if (ok && copied != size) {
        ok = false;
        why = QStringLiteral("源文件在复制时发生了变化");
    }
    // Must come before the rename; otherwise a power cut could leave the target's name on data
    // that never reached the disk.
    if (ok && !durable::syncFile(out, work)) {
        ok = false;
        why = writeFailed(target, errno);
    }
    // close can still report a delayed write error. The test of ok comes last, so the handle is
    // closed in either case and an earlier reason is not overwritten.
    if (out >= 0 && ::close(out) != 0 && ok) {
        ok = false;
        why = writeFailed(target, errno);
    }
    ::close(in);
    if (ok && check) {
        // The handles are closed by now, so the check can open the copy itself. Its text is
        // verdict and reason at once: empty means good.
        why = check(work);
        ok = why.isEmpty();
    }
    if (ok)
        ok = replaceFile(work, target, &why);
    if (!ok) {
        // Also reached when the rename failed, since the work file still has its own name then.
        durable::remove(work);
        say(error, why);
    }
    return ok;
}

// The pattern is anchored at both ends: .rir261221.wlb.a1B2c3 matches, while the finished
// rir261221.wlb does not.
QStringList removeBackupLeftovers(const QString &folder)
{
    // makeWorkFile's names for rir.wlb, the dated rirYYMMDD.wlb and a server's rir.dump.
    static const QRegularExpression name(QStringLiteral("^\\.rir((\\d{6})?\\.wlb|\\.dump)\\.[A-Za-z0-9]{6}$"));
    QStringList removed;
    removeMatching(folder, name, &removed);
    return removed;
}

// The kept file rir.wld.before-restore does not match, only its hidden work file does, so the data
// from before a restore survives this clean-up.
QStringList removeDataLeftovers(const QString &dataFile)
{
    const QFileInfo data(dataFile);
    // Escaped because the name goes into a pattern, where the dot of rir.wld would match any
    // character.
    const QString base = QRegularExpression::escape(data.fileName());  // rir.wld
    // rir.wld.restoring[-journal], .rir.wld.restoring.XXXXXX, .rir.wld.before-restore.XXXXXX,
    // rir1.wld[-journal]. The data file's own journal is the engine's and stays.
    const QRegularExpression name(QStringLiteral("^(%1\\.restoring(-journal)?|\\.%1\\.(restoring|before-restore)\\.[A-Za-z0-9]{6}|"
                                                 "rir1\\.wld(-journal)?)$")
                                      .arg(base));
    QStringList removed;
    removeMatching(data.absolutePath(), name, &removed);
    return removed;
}

}  // namespace maintenance
