#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

bool Ini::write(const QString &key, const QString &value)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFileInfo::exists(m_path)) {
        // Made empty and private first, so that the key is never readable by others.
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            f.close();
    }
    QSettings s(m_path, QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
    QFile::setPermissions(m_path, ownerOnly);  // also a file written by an older version
    return s.status() == QSettings::NoError;
}

QString Ini::input() const { return read(QStringLiteral("zorur/Input"), QString()); }
QString Ini::sign() const { return read(QStringLiteral("zorur/sign"), kDefaultSign); }
QString Ini::url() const { return read(QStringLiteral("zorur/url"), kDefaultUrl); }
void Ini::setInput(const QString &v) { write(QStringLiteral("zorur/Input"), v); }
void Ini::setSign(const QString &v) { write(QStringLiteral("zorur/sign"), v); }
bool Ini::setDatabaseKey(const QString &v) { return write(QStringLiteral("database/key"), v); }

QString builtInDatabaseKey() { return QStringLiteral(SALON_DEFAULT_DB_KEY); }

bool Ini::keyFromEnvironment() { return !qgetenv("WOLAN_DB_KEY").isEmpty(); }

QString Ini::databaseKey() const
{
    const QByteArray env = qgetenv("WOLAN_DB_KEY");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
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

}  // namespace settings
