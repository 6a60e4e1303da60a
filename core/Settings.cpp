#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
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

void Ini::write(const QString &key, const QString &value)
{
    QSettings s(m_path, QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
}

QString Ini::input() const { return read(QStringLiteral("zorur/Input"), QString()); }
QString Ini::sign() const { return read(QStringLiteral("zorur/sign"), kDefaultSign); }
QString Ini::url() const { return read(QStringLiteral("zorur/url"), kDefaultUrl); }
void Ini::setInput(const QString &v) { write(QStringLiteral("zorur/Input"), v); }
void Ini::setSign(const QString &v) { write(QStringLiteral("zorur/sign"), v); }
void Ini::setDatabaseKey(const QString &v) { write(QStringLiteral("database/key"), v); }

QString Ini::databaseKey() const
{
    const QByteArray env = qgetenv("WOLAN_DB_KEY");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    return read(QStringLiteral("database/key"), QString());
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
