#include "core/Upgrade.h"

#include "core/Database.h"
#include "core/Schema.h"

namespace schema {

const QList<UpgradeStep> &upgradeSteps()
{
    static const QList<UpgradeStep> steps = {
        // The statistics read their rows by a range of their date column;
        // without these indexes a year's query scans the whole table.
        {1,
         QStringLiteral("date-column indexes"),
         {
             QStringLiteral("create index if not exists [ix挂帐单_挂帐时间] on [挂帐单] ([挂帐时间])"),
             QStringLiteral("create index if not exists [ix员工提成_员工姓名_日期] on [员工提成] ([员工姓名],[日期])"),
             QStringLiteral("create index if not exists [ix消费商品_标记编号] on [消费商品] ([标记编号])"),
             QStringLiteral("create index if not exists [ix兑换商品记录_兑换日期] on [兑换商品记录] ([兑换日期])"),
             QStringLiteral("create index if not exists [ix商品进退单_日期] on [商品进退单] ([日期])"),
         }},
        // The goods consumption summary of a year adds up every bill line of
        // it: an index that holds the summed columns spares reading the lines.
        {2,
         QStringLiteral("goods consumption summary index"),
         {
             QStringLiteral("create index if not exists [ix消费商品_消费日期_汇总] on [消费商品] "
                            "([消费日期],[商品编号],[商品名称],[所属类别],[数量],[折后金额])"),
         }},
        // The consumption page shows a card's newest bills a page at a time:
        // in the order of this index, without sorting all of them first (the
        // walk-in card collects every walk-in bill).
        {3,
         QStringLiteral("bills of a card by number"),
         {
             QStringLiteral("create index if not exists [ix会员消费_会员卡号_消费编号] on [会员消费] ([会员卡号],[消费编号])"),
         }},
        // Money is kept in whole cents: an older version wrote sums such as
        // 99.999999999999986. Rounded once; rows already exact are not touched.
        {4, QStringLiteral("money to the cent"), roundingStatements()},
        // The appointment book: bookings with their services, its settings
        // row, and each service's duration (an hour unless set).
        {5,
         QStringLiteral("appointment book"),
         {
             QStringLiteral("create unique index if not exists [ux预约记录_预约编号] on [预约记录] ([预约编号])"),
             QStringLiteral("create index if not exists [ix预约记录_预约日期_员工姓名] on [预约记录] ([预约日期],[员工姓名])"),
             QStringLiteral("create index if not exists [ix预约记录_会员卡号] on [预约记录] ([会员卡号])"),
             QStringLiteral("create index if not exists [ix预约项目_预约编号] on [预约项目] ([预约编号])"),
             // Its grants join the catalogue of an older file.
             QStringLiteral("insert into [操作权限集合表] ([系统功能类别],[系统功能名称]) select '消费管理','预约管理' "
                            "where not exists (select 1 from [操作权限集合表] where [系统功能名称]='预约管理')"),
             QStringLiteral("insert into [操作权限集合表] ([系统功能类别],[系统功能名称]) select '统计报表','预约统计' "
                            "where not exists (select 1 from [操作权限集合表] where [系统功能名称]='预约统计')"),
             QStringLiteral("insert into [预约设置] ([营业开始时间],[营业结束时间],[预约时间间隔],[预约短信提醒],[提醒时点],[短信模板]) "
                            "select '09:00','21:00',30,0,18,'尊敬的{姓名}，您预约了{日期} {时间}的{项目}，欢迎光临！' "
                            "where not exists (select 1 from [预约设置])"),
         },
         [](db::Database &db) {
             addMissingTables(db, {QStringLiteral("预约记录"), QStringLiteral("预约项目"), QStringLiteral("预约设置")});
             addMissingColumn(db, QStringLiteral("商品信息"), QStringLiteral("服务时长"));
         }},
        // Several desks on one server: each consumption, recharge and return
        // record keeps the desk that made it (older records have none).
        {6,
         QStringLiteral("desk of each record"),
         {},
         [](db::Database &db) {
             addMissingColumn(db, QStringLiteral("会员消费"), QStringLiteral("收银台"));
             addMissingColumn(db, QStringLiteral("会员充值"), QStringLiteral("收银台"));
         }},
    };
    return steps;
}

int currentVersion() { return upgradeSteps().isEmpty() ? 0 : upgradeSteps().last().version; }

int fileVersion(const db::Database &db)
{
    return db.schemaVersion();
}

int upgrade(db::Database &db, const UpgradeProgress &progress)
{
    const int found = fileVersion(db);
    if (found >= currentVersion())
        return found;
    int total = 0, done = 0;
    for (const UpgradeStep &step : upgradeSteps())
        if (step.version > found)
            total += int(step.statements.size()) + (step.run ? 1 : 0);
    db::Transaction tx(db);
    for (const UpgradeStep &step : upgradeSteps()) {
        if (step.version <= found)
            continue;
        if (step.run) {
            if (progress)
                progress(done, total);
            step.run(db);
            ++done;
        }
        for (const QString &sql : step.statements) {
            if (progress)
                progress(done, total);
            db.exec(sql);
            ++done;
        }
    }
    db.setSchemaVersion(currentVersion());
    tx.commit();
    if (progress)
        progress(total, total);
    return found;
}

}  // namespace schema
