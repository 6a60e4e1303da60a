/*
 * Works out where the program keeps its files, and reads and writes the INI settings. The INI,
 * data and shared-file paths all turn on installed(), so they move together. Reads open the file
 * afresh, while every setter ends in writeAll, which edits a temporary copy and renames it over
 * the file. One piece of state lives outside the file: m_keyInUse, set when confirmDatabaseKey
 * cannot write and consulted by databaseKey before the stored key. A QCoreApplication must exist
 * first, since the paths start from the executable's location.
 */
#include "core/Settings.h"

#include "core/DurableFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>

namespace settings {

QString exeDir() { return QCoreApplication::applicationDirPath(); }

namespace {
// The user's folders take the package's name, whatever name the windows show.
const QString kPackage = QStringLiteral("wolan-salon");

// cleanPath folds the "..": an executable in /usr/bin gives /usr/share/wolan-salon.
QString installedShare() { return QDir::cleanPath(exeDir() + QStringLiteral("/../share/") + kPackage); }
}  // namespace

// Tested anew on each call, so a data folder that appears or becomes read-only during a run
// changes the paths built on it.
bool installed()
{
    // A writable data folder wins even when the shared files exist too; a read-only one does not
    // count.
    const QFileInfo data(exeDir() + QStringLiteral("/data"));
    if (data.isDir() && data.isWritable())
        return false;
    return QFileInfo::exists(installedShare() + QStringLiteral("/rir.wld"));
}

QString shareDir() { return installed() ? installedShare() : exeDir(); }

QString dataFolder()
{
    if (!installed())
        return exeDir();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + kPackage;
}

QString deliveredDataFile() { return installedShare() + QStringLiteral("/rir.wld"); }

QString iniPath()
{
    // completeBaseName cuts at the last dot only: "salon.v2.exe" gives "salon.v2.INI".
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString name = exe.completeBaseName() + QStringLiteral(".INI");
    if (installed())
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + kPackage +
               QLatin1Char('/') + name;
    return exe.absolutePath() + QLatin1Char('/') + name;
}

QString dataFile() { return dataFolder() + QStringLiteral("/data/rir.wld"); }

Ini::Ini(const QString &path) : m_path(path) {}

QString Ini::read(const QString &key, const QString &fallback) const
{
    // QSettings never creates the file on reading.
    QSettings s(m_path, QSettings::IniFormat);
    return s.value(key, fallback).toString();
}

bool Ini::write(const QString &key, const QString &value) { return writeAll({{key, value}}, {}); }

bool Ini::writeAll(const QList<std::pair<QString, QString>> &set, const QStringList &remove)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The new settings are made beside the old ones under a temporary name
    // (private from the first byte, so that the key is never readable by
    // others), synced, renamed over them and the folder synced: after a
    // power cut the file holds the old settings or the new, never half.
    const QFileInfo target(m_path);
    // Work files of a write that was cut off (not one another program is writing this minute).
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-60);
    // The name is escaped so that its dot matches only a dot. For "salon.INI" the pattern takes
    // ".salon.INI.a1B2c3" but not "salon.INI" itself.
    const QRegularExpression leftover(QStringLiteral("^\\.%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(target.fileName())));
    // The work files start with a dot, so without QDir::Hidden the listing would miss them.
    for (const QFileInfo &f : QDir(target.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden))
        if (leftover.match(f.fileName()).hasMatch() && !f.isSymLink() && f.lastModified() < stale)
            QFile::remove(f.absoluteFilePath());
    QString work;
    {
        // The work file sits in the target's own folder, so the rename stays within one file
        // system. That folder must already exist, or open() fails and nothing is written.
        QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        // The file must outlive this object, because QSettings and the rename use it by name
        // afterwards. Each later failure therefore has to remove it explicitly.
        tmp.setAutoRemove(false);
        if (!tmp.open())
            return false;
        work = tmp.fileName();
        durable::note(durable::Step::Create, work);
        QFile old(m_path);
        // Stays true when there is no old file yet: the first write starts from an empty work
        // file.
        bool copied = true;
        if (old.open(QIODevice::ReadOnly)) {
            durable::note(durable::Step::Write, work);
            const QByteArray text = old.readAll();
            // The whole old text is carried over, so keys not named in this call survive. A short
            // write, as on a full disk, makes the sizes differ and abandons the attempt.
            copied = tmp.write(text) == text.size();
        }
        if (!copied || !tmp.flush()) {
            tmp.close();
            durable::remove(work);
            return false;
        }
    }
    bool ok;
    {
        // The block ends the QSettings object before the rename, so that nothing is written
        // through it once the file is in place.
        QSettings s(work, QSettings::IniFormat);
        for (const auto &[key, value] : set)
            s.setValue(key, value);
        // Removal comes after setting: a key in both lists ends up removed.
        for (const QString &key : remove)
            s.remove(key);
        durable::note(durable::Step::Write, work);
        s.sync();
        ok = s.status() == QSettings::NoError;
    }
    // The order matters: owner-only rights and synced contents come before the rename, so m_path
    // never names an unfinished file. The first failure stops the chain.
    ok = ok && QFile::setPermissions(work, ownerOnly) && durable::syncFile(work) && durable::rename(work, m_path);
    if (!ok) {
        durable::remove(work);
        return false;
    }
    // On the disk before anyone is told: the key must survive a power cut.
    return durable::syncFolderOf(m_path);
}

QString Ini::input() const { return read(QStringLiteral("zorur/Input"), QString()); }
QString Ini::sign() const { return read(QStringLiteral("zorur/sign"), kDefaultSign); }
QString Ini::url() const { return read(QStringLiteral("zorur/url"), kDefaultUrl); }
void Ini::setInput(const QString &v) { write(QStringLiteral("zorur/Input"), v); }
void Ini::setSign(const QString &v) { write(QStringLiteral("zorur/sign"), v); }
bool Ini::setDatabaseKey(const QString &v) { return write(QStringLiteral("database/key"), v); }
bool Ini::setDatabaseServer(const QString &v) { return write(QStringLiteral("database/server"), v); }

QString Ini::deskName() const
{
    // A name of nothing but spaces is trimmed to empty and counts as not set.
    const QString name = read(QStringLiteral("desk/name"), QString()).trimmed();
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString Ini::pendingDatabaseKey() const { return read(QStringLiteral("database/pending"), QString()); }
bool Ini::setPendingDatabaseKey(const QString &v) { return write(QStringLiteral("database/pending"), v); }
bool Ini::confirmDatabaseKey(const QString &v)
{
    // One writeAll does both changes, so no cut-off can leave the file without either key.
    const bool ok = writeAll({{QStringLiteral("database/key"), v}}, {QStringLiteral("database/pending")});
    // After a failed write the file may still name the former key, so v is kept in memory for
    // databaseKey(). A successful write clears it and the file decides again.
    m_keyInUse = ok ? QString() : v;
    return ok;
}
bool Ini::dropPendingDatabaseKey()
{
    // With nothing pending the file is left alone and the call succeeds, which spares a full
    // rewrite.
    if (!QSettings(m_path, QSettings::IniFormat).contains(QStringLiteral("database/pending")))
        return true;
    return writeAll({}, {QStringLiteral("database/pending")});
}

QString builtInDatabaseKey() { return QStringLiteral(SALON_DEFAULT_DB_KEY); }

// A variable that is set but empty counts as not set, the same test databaseKey() makes.
bool Ini::keyFromEnvironment() { return !qgetenv("WOLAN_DB_KEY").isEmpty(); }

QString Ini::databaseKey() const
{
    const QByteArray env = qgetenv("WOLAN_DB_KEY");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    // Must come before the stored key, which can be out of date after a failed
    // confirmDatabaseKey().
    if (!m_keyInUse.isEmpty())
        return m_keyInUse;
    const QString stored = read(QStringLiteral("database/key"), QString());
    return stored.isEmpty() ? builtInDatabaseKey() : stored;
}

bool Ini::hasDatabaseKey() const
{
    // Looks at the file alone: neither the environment nor m_keyInUse counts here.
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
