#pragma once
// Machine-local settings: the INI file beside the executable (section zorur)
// and the installation settings kept in the same file.

#include <QString>

namespace settings {

// Paths beside the executable.
QString exeDir();
QString iniPath();   // the executable's path with ".INI"
QString dataFile();  // data/rir.wld

class Ini {
public:
    explicit Ini(const QString &path = iniPath());

    QString input() const;  // input method name, default empty
    QString sign() const;   // SMS signature, default "沃岚软件"
    QString url() const;    // SMS gateway address
    void setInput(const QString &v);
    void setSign(const QString &v);

    // The data file's key: WOLAN_DB_KEY in the environment, else [database] key,
    // empty when neither is set.
    QString databaseKey() const;
    bool hasDatabaseKey() const;
    void setDatabaseKey(const QString &v);
    // Folder of the automatic backup on exit: [backup] folder, default ~/wlbak.
    QString backupFolder() const;

    QString path() const { return m_path; }

private:
    QString read(const QString &key, const QString &fallback) const;
    void write(const QString &key, const QString &value);
    QString m_path;
};

inline const QString kDefaultSign = QStringLiteral("沃岚软件");
inline const QString kDefaultUrl = QStringLiteral("http://sms.wolansoft.com/smsgbk.aspx");

}  // namespace settings
