#pragma once
// The guarded functions and the permission check.

#include <QString>
#include <QList>
#include <optional>

namespace db { class Database; }

namespace permissions {

struct Function {
    QString group;    // 系统功能类别 shown in the grants list
    QString name;     // 系统功能名称 looked up by the check
    QString denial;   // message shown when the grant is false
};

// The 35 guarded functions in catalogue order.
const QList<Function> &guardedFunctions();
// Denial message of a function name ("对不起，您无权进行" + name + "操作！" unless listed otherwise).
QString denialMessage(const QString &function);

// Returns the denial message when the operator may not run the function,
// nothing when he may. The super user passes without a lookup; a function
// with no grant row is not blocked. Grants are read at every call.
std::optional<QString> check(const db::Database &db, const QString &op, const QString &function);

bool isSuperUser(const QString &op);
// The selective clean-up is reserved to the super user.
inline const QString kSuperUserOnly = QStringLiteral("只有超级用户可执行此功能！");

}  // namespace permissions
