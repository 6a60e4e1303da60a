#include "app/Startup.h"

#include "app/UpgradeForm.h"
#include "core/AppContext.h"
#include "core/Schema.h"
#include "core/ServerSetting.h"
#include "core/Upgrade.h"
#include "maintenance/DataFile.h"
#include "maintenance/Maintenance.h"

namespace startup {

namespace {
void upgradeShown(db::Database &db)
{
    if (schema::fileVersion(db) >= schema::currentVersion())
        return;
    TupgradeForm window;
    window.start();
    // The sorts of new indexes stay in memory: the engine's temporary files
    // are not encrypted, and they would hold the indexed columns in the clear.
    schema::upgrade(db, [&](int done, int total) { window.step(done, total); });
}
}  // namespace

std::optional<QString> openDataFile(AppContext &ctx, const QString &path)
{
    // A server named in the settings or the environment takes the file's place.
    const QString server = settings::databaseServer(ctx.ini.path());
    if (!server.isEmpty())
        return schema::openServer(ctx.db, server);
    // Missing, empty, another program's file or another key: refused alike,
    // before any window reads from it. A key change cut short is finished or
    // undone here, and the leftovers of a killed restore or compaction go.
    const maintenance::Inspection found = maintenance::openDataFile(ctx.db, ctx.ini, path);
    if (found.ok()) {
        // A file of an earlier version gains what this version adds, with a
        // window over its statements: a large file takes a while.
        try {
            upgradeShown(ctx.db);
        } catch (const db::Error &e) {
            ctx.db.close();
            return QStringLiteral("数据库不能打开，程序将退出。\n数据文件不能升级到本版本：") + e.text();
        }
        return std::nullopt;
    }
    QString text = QStringLiteral("数据库不能打开，程序将退出。\n") + maintenance::describe(found, path);
    if (found.state == maintenance::FileState::Locked && !found.detail.isEmpty())
        text += QStringLiteral("\n") + found.detail;
    return text;
}

}  // namespace startup
