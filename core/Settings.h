#pragma once
// Machine-local settings: the INI file beside the executable (section zorur)
// and the installation settings kept in the same file. The file is made by
// the first write, readable by its owner only (it may hold the data file's key).
// An installed program (no writable data/ beside it, its shared files in
// ../share/wolan-salon) keeps the INI file and the data in the user's folders.

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace settings {

// Paths beside the executable, or in the user's folders when installed.
QString exeDir();
QString iniPath();   // the executable's name with ".INI"
QString dataFile();  // data/rir.wld
// True when the program runs installed: no writable data/ folder beside the
// executable and its shared files in ../share/wolan-salon.
bool installed();
// The manual and the import templates: beside the executable, or
// share/wolan-salon when installed.
QString shareDir();
// The folder that holds data/ (and the manual backups' default folder):
// beside the executable, or the user's data folder (~/.local/share/wolan-salon).
QString dataFolder();
// The delivered data file an installed program copies on its first start.
QString deliveredDataFile();

class Ini {
public:
    explicit Ini(const QString &path = iniPath());

    QString input() const;  // input method name, default empty
    QString sign() const;   // SMS signature, default "沃岚软件"
    QString url() const;    // SMS gateway address
    void setInput(const QString &v);
    void setSign(const QString &v);

    // The data file's key: WOLAN_DB_KEY in the environment, else [database] key,
    // else the key the delivered file was made with (builtInDatabaseKey()).
    QString databaseKey() const;
    // Whether WOLAN_DB_KEY decides the key (the file's setting is then ignored).
    static bool keyFromEnvironment();
    bool hasDatabaseKey() const;
    // False when the settings file could not be written.
    bool setDatabaseKey(const QString &v);
    // A key change in progress: the new key is kept beside the one in use
    // until the data file is proven to open with it, so a start-up after a
    // kill at any moment finds the file on one of the two.
    QString pendingDatabaseKey() const;
    bool setPendingDatabaseKey(const QString &v);
    // The pending key becomes the key, in one write; false when not written,
    // and databaseKey() then gives v for the rest of this run all the same.
    bool confirmDatabaseKey(const QString &v);
    bool dropPendingDatabaseKey();
    // Folder of the automatic backup on exit: [backup] folder, default ~/wlbak.
    QString backupFolder() const;
    // The folder of the last manual backup ("数据备份"), empty before the first.
    QString lastBackupFolder() const;
    void setLastBackupFolder(const QString &v);
    // [database] server= (settings::databaseServer reads it); false when not written.
    bool setDatabaseServer(const QString &v);
    // [desk] name=: the desk (or shop) this program works at, kept on every
    // consumption, recharge and return record; default the machine's host name.
    QString deskName() const;

    QString path() const { return m_path; }

private:
    QString read(const QString &key, const QString &fallback) const;
    bool write(const QString &key, const QString &value);
    // Sets and removes keys in one replacement of the file, synced to disk.
    bool writeAll(const QList<std::pair<QString, QString>> &set, const QStringList &remove);
    QString m_path;
    QString m_keyInUse;
};

// The key of the delivered data file, fixed when the program is built.
QString builtInDatabaseKey();

inline const QString kDefaultSign = QStringLiteral("沃岚软件");
inline const QString kDefaultUrl = QStringLiteral("http://sms.wolansoft.com/smsgbk.aspx");

}  // namespace settings
