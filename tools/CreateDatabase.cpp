// Makes the delivered data file, or our database on a server, or moves a
// salon's records between the two.
//   salon-createdb FILE --key KEY [--admin-password PW] [--ini INI]
//   salon-createdb --server URL [--admin-password PW]
//   salon-createdb --server URL --from FILE --key KEY
//   salon-createdb --server URL --to-file FILE --key KEY
// With --ini, the key is recorded in that INI file when it holds none yet.
// URL is a libpq connection string or postgresql:// URI; the password comes
// from ~/.pgpass or PGPASSFILE, as for every libpq program.

#include "core/Database.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/Upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

const char kUsage[] =
    "usage: salon-createdb FILE --key KEY [--admin-password PW] [--ini INI]\n"
    "       salon-createdb --server URL [--admin-password PW]\n"
    "       salon-createdb --server URL --from FILE --key KEY\n"
    "       salon-createdb --server URL --to-file FILE --key KEY\n";

int fileToServer(const QString &server, const QString &file, const QString &key)
{
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "%s: no such file\n", qPrintable(file));
        return 1;
    }
    try {
        db::Database from, to;
        from.open(file, key);
        schema::upgrade(from);  // as the program does when it opens the file
        to.openServer(server);
        schema::copyDatabase(from, to);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "cannot copy %s to the server: %s\n", qPrintable(file), qPrintable(e.text()));
        return 1;
    }
    std::printf("copied %s to the server\n", qPrintable(file));
    return 0;
}

int serverToFile(const QString &server, const QString &file, const QString &key)
{
    if (QFileInfo::exists(file)) {
        std::fprintf(stderr, "%s exists; a new file is made only where none is\n", qPrintable(file));
        return 1;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    try {
        db::Database from, to;
        from.openServer(server);
        to.create(file, key);
        schema::copyDatabase(from, to);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "cannot copy the server to %s: %s\n", qPrintable(file), qPrintable(e.text()));
        QFile::remove(file);
        return 1;
    }
    std::printf("copied the server to %s\n", qPrintable(file));
    return 0;
}

int createOnServer(const QString &server, const QString &admin)
{
    try {
        schema::createOnServer(server, admin);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "cannot create the tables on the server: %s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("created the tables on the server\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString file, key, admin = QStringLiteral("admin"), ini, server, from, toFile;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QStringLiteral("--key"))
            key = next();
        else if (a == QStringLiteral("--admin-password"))
            admin = next();
        else if (a == QStringLiteral("--ini"))
            ini = next();
        else if (a == QStringLiteral("--server"))
            server = next();
        else if (a == QStringLiteral("--from"))
            from = next();
        else if (a == QStringLiteral("--to-file"))
            toFile = next();
        else
            file = a;
    }
    if (!server.isEmpty()) {
        if (!file.isEmpty() || !ini.isEmpty() || (!from.isEmpty() && !toFile.isEmpty())
            || ((!from.isEmpty() || !toFile.isEmpty()) && key.isEmpty())) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (!from.isEmpty())
            return fileToServer(server, from, key);
        if (!toFile.isEmpty())
            return serverToFile(server, toFile, key);
        return createOnServer(server, admin);
    }
    if (file.isEmpty() || key.isEmpty() || !from.isEmpty() || !toFile.isEmpty()) {
        std::fputs(kUsage, stderr);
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
