#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

namespace settings {

QString exeDir() { return QCoreApplication::applicationDirPath(); }

QString iniPath()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".INI");
}

QString dataFile() { return exeDir() + QStringLiteral("/data/rir.wld"); }

Ini::Ini(const QString &path) : m_path(path) {}

QString Ini::read(const QString &key, const QString &fallback) const
{
    // QSettings never creates the file on reading.
    QSettings s(m_path, QSettings::IniFormat);
    return s.value(key, fallback).toString();
}

bool Ini::write(const QString &key, const QString &value) { return writeAll({{key, value}}, {}); }

namespace {
bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

bool Ini::writeAll(const QList<std::pair<QString, QString>> &set, const QStringList &remove)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFileInfo::exists(m_path)) {
        // Made empty and private first, so that the key is never readable by others.
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            f.close();
    }
    bool ok;
    {
        // QSettings writes a new file beside the old one and renames it over.
        QSettings s(m_path, QSettings::IniFormat);
        for (const auto &[key, value] : set)
            s.setValue(key, value);
        for (const QString &key : remove)
            s.remove(key);
        s.sync();
        ok = s.status() == QSettings::NoError;
    }
    QFile::setPermissions(m_path, ownerOnly);  // also a file written by an older version
    // On the disk before anyone is told: the key must survive a power cut.
    if (ok)
        ok = syncPath(m_path, O_RDONLY) && syncPath(QFileInfo(m_path).absolutePath(), O_RDONLY | O_DIRECTORY);
    return ok;
}

QString Ini::input() const { return read(QStringLiteral("zorur/Input"), QString()); }
QString Ini::sign() const { return read(QStringLiteral("zorur/sign"), kDefaultSign); }
QString Ini::url() const { return read(QStringLiteral("zorur/url"), kDefaultUrl); }
void Ini::setInput(const QString &v) { write(QStringLiteral("zorur/Input"), v); }
void Ini::setSign(const QString &v) { write(QStringLiteral("zorur/sign"), v); }
bool Ini::setDatabaseKey(const QString &v) { return write(QStringLiteral("database/key"), v); }
bool Ini::setDatabaseServer(const QString &v) { return write(QStringLiteral("database/server"), v); }

QString Ini::pendingDatabaseKey() const { return read(QStringLiteral("database/pending"), QString()); }
bool Ini::setPendingDatabaseKey(const QString &v) { return write(QStringLiteral("database/pending"), v); }
bool Ini::confirmDatabaseKey(const QString &v)
{
    const bool ok = writeAll({{QStringLiteral("database/key"), v}}, {QStringLiteral("database/pending")});
    m_keyInUse = ok ? QString() : v;
    return ok;
}
bool Ini::dropPendingDatabaseKey()
{
    if (!QSettings(m_path, QSettings::IniFormat).contains(QStringLiteral("database/pending")))
        return true;
    return writeAll({}, {QStringLiteral("database/pending")});
}

QString builtInDatabaseKey() { return QStringLiteral(SALON_DEFAULT_DB_KEY); }

bool Ini::keyFromEnvironment() { return !qgetenv("WOLAN_DB_KEY").isEmpty(); }

QString Ini::databaseKey() const
{
    const QByteArray env = qgetenv("WOLAN_DB_KEY");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    if (!m_keyInUse.isEmpty())
        return m_keyInUse;
    const QString stored = read(QStringLiteral("database/key"), QString());
    return stored.isEmpty() ? builtInDatabaseKey() : stored;
}

bool Ini::hasDatabaseKey() const
{
    QSettings s(m_path, QSettings::IniFormat);
    return s.contains(QStringLiteral("database/key"));
}

QString Ini::backupFolder() const
{
    return read(QStringLiteral("backup/folder"), QDir::homePath() + QStringLiteral("/wlbak"));
}

QString Ini::lastBackupFolder() const { return read(QStringLiteral("backup/last"), QString()); }
void Ini::setLastBackupFolder(const QString &v) { write(QStringLiteral("backup/last"), v); }

}  // namespace settings
