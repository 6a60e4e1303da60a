#pragma once
// Operators: login, shift change, passwords, adding and deleting operators
// and writing their grants. No widgets here.
//
// Object names of the inputs the outcomes point at:
//   "operators"        the operator list of the login and shift-change windows
//   "password"         the password input (login, shift change, operator dialog)
//   "oldPassword", "newPassword", "confirmPassword"   the change-password inputs
//   "name"             the name input of the operator dialog
// ("confirmPassword" is also the confirmation of the operator dialog.)

#include "core/Database.h"
#include "core/Outcome.h"

#include <QList>
#include <QStringList>

namespace operators {

// An outcome that also names the inputs the window clears.
struct FormOutcome : Outcome {
    QStringList clear;

    static FormOutcome done() { return {}; }
    static FormOutcome refuse(const QString &text, const QString &focus, const QStringList &clear = {})
    {
        FormOutcome o;
        o.ok = false;
        o.notice = {text, Icon::Error};
        o.focus = focus;
        o.clear = clear;
        return o;
    }
};

// All operator names in table order (the super user included).
QStringList names(const db::Database &db);
// The operators the permission dialog lists (column 操作人员): all but the super user.
db::Rows listedOperators(const db::Database &db);
// The grants of one operator in the order they were written (the catalogue's):
// 操作人员, 系统功能类别, 系统功能名称, 操作权限.
// An empty op gives the empty list with its columns.
db::Rows grants(const db::Database &db, const QString &op);

// The chosen operator and the password as typed (never trimmed).
FormOutcome login(const db::Database &db, const QString &op, const QString &typed);
FormOutcome shiftChange(const db::Database &db, const QString &op, const QString &typed);

// The old password as typed; the new one and its confirmation are trimmed.
FormOutcome changePassword(db::Database &db, const QString &op, const QString &oldTyped,
                           const QString &newText, const QString &confirmText);

// Adds an operator with every catalogue function denied.
FormOutcome addOperator(db::Database &db, const QString &name, const QString &passwordText,
                        const QString &confirmText);

// Asks first; deletes the operator with its grant rows. True when deleted.
// An empty name or the super user is never deleted.
bool deleteOperator(db::Database &db, const QString &op, Asker &asker);

inline const QString kDeleteQuestion = QStringLiteral("确定删除该人员吗？");
inline const QString kDeleteCaption = QStringLiteral("删除");

// One changed check box of the grants list.
struct GrantEdit {
    QString op;        // 操作人员
    QString function;  // 系统功能名称
    bool granted = false;
};

// Writes the pending grant changes, all or none.
void saveGrants(db::Database &db, const QList<GrantEdit> &edits);

}  // namespace operators
