// Makes the delivered data file: every table with its fixed rows.
//   salon-createdb FILE --key KEY [--admin-password PW] [--ini INI]
// With --ini, the key is recorded in that INI file when it holds none yet.

#include "core/Database.h"
#include "core/Schema.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString file, key, admin = QStringLiteral("admin"), ini;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QStringLiteral("--key"))
            key = next();
        else if (a == QStringLiteral("--admin-password"))
            admin = next();
        else if (a == QStringLiteral("--ini"))
            ini = next();
        else
            file = a;
    }
    if (file.isEmpty() || key.isEmpty()) {
        std::fprintf(stderr, "usage: salon-createdb FILE --key KEY [--admin-password PW] [--ini INI]\n");
        return 2;
    }
    if (!ini.isEmpty()) {
        settings::Ini s(ini);
        if (!s.hasDatabaseKey())
            s.setDatabaseKey(key);
    }
    if (QFileInfo::exists(file)) {
        std::printf("%s exists; left as it is\n", qPrintable(file));
        return 0;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    try {
        schema::createFile(file, key, admin);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(e.text()));
        QFile::remove(file);
        return 1;
    }
    std::printf("created %s\n", qPrintable(file));
    return 0;
}
