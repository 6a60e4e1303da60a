#include "core/Operators.h"

#include "core/Database.h"
#include "core/Password.h"

namespace operators {

QStringList names(const db::Database &db)
{
    QStringList out;
    const db::Rows r = db.query(QStringLiteral("select [操作人员] from [操作人员]"));
    for (const QVariantList &row : r.rows)
        out << row.value(0).toString();
    return out;
}

Outcome login(const db::Database &db, const QString &op, const QString &typed)
{
    const db::Rows r = db.query(QStringLiteral("select * from [操作人员] where [操作人员]=:czry"),
                                {{QStringLiteral("czry"), op}});
    if (r.isEmpty())
        return Outcome::refuse(QStringLiteral("查无此人！"), Icon::Error, QStringLiteral("operators"));
    if (!password::matches(typed, r.text(0, QStringLiteral("操作密码"))))
        return Outcome::refuse(QStringLiteral("您输入的密码不对，不能登录！"), Icon::Error, QStringLiteral("password"));
    return Outcome::done();
}

}  // namespace operators
