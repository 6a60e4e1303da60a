#include "core/ServerSetting.h"

#include <QSettings>

namespace settings {

QString databaseServer(const QString &iniPath)
{
    const QString env = qEnvironmentVariable("WOLAN_DB_SERVER").trimmed();
    if (!env.isEmpty())
        return env;
    // QSettings never creates the file on reading.
    const QSettings s(iniPath, QSettings::IniFormat);
    return s.value(QStringLiteral("database/server")).toString().trimmed();
}

}  // namespace settings
