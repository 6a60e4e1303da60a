#include "maintenance/DataFile.h"

#include "core/Database.h"
#include "core/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace maintenance {

namespace {

constexpr qint64 kBlock = 4 << 20;
// Every page size the engine knows is a multiple of this, so a complete file is too.
constexpr qint64 kSmallestPage = 512;
const QByteArray kPlainHeader("SQLite format 3\0", 16);

void say(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool lockedByKey(const QString &engineText)
{
    return engineText.contains(QStringLiteral("not a database")) || engineText.contains(QStringLiteral("encrypted"));
}

}  // namespace

Inspection inspect(db::Database &db, const QString &path, const QString &key)
{
    db.close();
    const QFileInfo info(path);
    if (!info.isFile())
        return {FileState::Missing, {}};
    if (info.size() == 0)
        return {FileState::Empty, {}};
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {FileState::Broken, f.errorString()};
        if (f.read(kPlainHeader.size()) == kPlainHeader)
            return {FileState::Plain, {}};
    }
    if (info.size() % kSmallestPage != 0)
        return {FileState::Truncated, {}};
    try {
        db.open(path, key);
    } catch (const db::Error &e) {
        return {lockedByKey(e.text()) ? FileState::Locked : FileState::Broken, e.text()};
    }
    // A copy cut short on a page boundary is refused by the engine as it opens.
    Inspection out{FileState::Ours, {}};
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
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(false);
    if (!tmp.open()) {  // made with the owner's read and write bits only
        say(error, tmp.errorString());
        return {};
    }
    return tmp.fileName();
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec) {
        say(error, QString::fromLocal8Bit(ec.message().c_str()));
        return false;
    }
    return true;
}

bool copyWhole(const QString &source, const QString &target, QString *error, const CopyCheck &check)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        say(error, in.errorString());
        return false;
    }
    const QString work = makeWorkFile(target, error);
    if (work.isEmpty())
        return false;
    QFile out(work);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QString why = out.errorString();
    qint64 copied = 0;
    // The kernel copies without passing every byte through this process;
    // where it cannot (another file system on an old kernel), blocks are read and written.
    bool kernelCopy = ok;
    while (ok && kernelCopy) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(kBlock) * 4, 0);
        if (n > 0) {
            copied += n;
        } else if (n == 0) {
            break;
        } else if (copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            kernelCopy = false;
        } else {
            ok = false;
            why = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    while (ok && !kernelCopy) {
        const QByteArray block = in.read(kBlock);
        if (block.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                ok = false;
                why = in.errorString();
            }
            break;
        }
        if (out.write(block) != block.size()) {
            ok = false;
            why = out.errorString();
            break;
        }
        copied += block.size();
    }
    if (ok && copied != in.size()) {
        ok = false;
        why = QStringLiteral("源文件在复制时发生了变化");
    }
    if (ok && (!out.flush() || ::fsync(out.handle()) != 0)) {
        ok = false;
        why = out.errorString();
    }
    out.close();
    if (ok && check) {
        why = check(work);
        ok = why.isEmpty();
    }
    if (ok)
        ok = replaceFile(work, target, &why);
    if (!ok) {
        QFile::remove(work);
        say(error, why);
    }
    return ok;
}

}  // namespace maintenance
