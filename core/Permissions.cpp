/*
 * Holds the catalogue of guarded functions with their denial messages and decides whether an
 * operator may run one. check() passes the super user, then looks for the operator's own row, then
 * for a grant row, and words a refusal through denialMessage(). Functions are matched by name
 * alone, so the names here, in the grants table and at the callers must agree to the letter.
 */
#include "core/Permissions.h"

#include "core/Database.h"
#include "core/Schema.h"

namespace permissions {

namespace {
// Builds the usual message around the name: 数据备份 gives 对不起，您无权进行数据备份操作！
Function f(const char *group, const char *name)
{
    const QString n = QString::fromUtf8(name);
    return {QString::fromUtf8(group), n, QStringLiteral("对不起，您无权进行") + n + QStringLiteral("操作！")};
}
}  // namespace

const QList<Function> &guardedFunctions()
{
    static const QList<Function> list = [] {
        QList<Function> l = {
            f("统计报表", "会员情况统计"), f("统计报表", "会员消费统计"), f("统计报表", "会员充值统计"),
            f("统计报表", "兑换商品统计"), f("统计报表", "库存商品统计"), f("统计报表", "商品消费统计"),
            f("统计报表", "综合统计"),     f("统计报表", "员工提成统计"), f("统计报表", "预约统计"),
            f("系统维护", "操作权限"),     f("系统维护", "数据备份"),     f("系统维护", "数据恢复"),
            f("系统维护", "数据压缩"),     f("系统维护", "数据清理"),     f("系统维护", "系统设置"),
            f("消费管理", "增加消费"),     f("消费管理", "计次消费"),     f("消费管理", "删除消费"),
            f("消费管理", "会员退货"),     f("消费管理", "挂帐取单"),     f("消费管理", "挂帐删除"),
            f("消费管理", "预约管理"),
            f("事件提醒", "添加提醒"),     f("事件提醒", "修改提醒"),     f("事件提醒", "删除提醒"),
            f("兑换商品", "增加兑换商品"), f("兑换商品", "修改兑换商品"), f("兑换商品", "删除兑换商品"),
            f("会员管理", "添加会员"),     f("会员管理", "修改会员"),     f("会员管理", "删除会员"),
            f("会员管理", "其它操作"),     f("会员管理", "会员续费"),     f("会员管理", "计次卡续费"),
            f("会员管理", "套餐续费"),
        };
        // The name 其它操作 doesn't say whose operations are meant, so its message is replaced by one
        // that names the member.
        for (Function &fn : l)
            if (fn.name == QStringLiteral("其它操作"))
                fn.denial = QStringLiteral("对不起，您无权进行会员其它操作！");
        return l;
    }();
    return list;
}

QString denialMessage(const QString &function)
{
    // The group is not compared, so a name must stay unique across all groups.
    for (const Function &fn : guardedFunctions())
        if (fn.name == function)
            return fn.denial;
    return QStringLiteral("对不起，您无权进行") + function + QStringLiteral("操作！");
}

bool isSuperUser(const QString &op) { return op == schema::kSuperUser; }

std::optional<QString> check(const db::Database &db, const QString &op, const QString &function)
{
    if (isSuperUser(op))
        return std::nullopt;
    // An operator deleted at another desk may still be logged in here.
    if (!db.exists(QStringLiteral("select 1 from [操作人员] where [操作人员]=:czry"), {{QStringLiteral("czry"), op}}))
        return denialMessage(function);
    // The unique index on operator and function allows at most one such row, so looking at row 0
    // is enough.
    const db::Rows grant = db.query(
        QStringLiteral("select [操作权限] from [工作人员操作权限] where [操作人员]=:czry and [系统功能名称]=:gnmc"),
        {{QStringLiteral("czry"), op}, {QStringLiteral("gnmc"), function}});
    // Only a row holding false refuses; a missing row falls through to permission.
    if (!grant.isEmpty() && !grant.flag(0, QStringLiteral("操作权限")))
        return denialMessage(function);
    return std::nullopt;
}

}  // namespace permissions
