/*
 * Checks operators' passwords and writes operators and their grants to the database. A rule the
 * user can break comes back as a refused FormOutcome naming the input to focus and those to clear,
 * while an unexpected state is thrown as db::Error. Writes run inside a db::Transaction, after the
 * checks, and count only once commit() is reached. An operator is one row in 操作人员 plus one grant
 * row per catalogue function, tied together by the name, so adding and deleting must always treat
 * both tables together.
 */
#include "core/Operators.h"

#include "core/Database.h"
#include "core/Password.h"
#include "core/Permissions.h"
#include "core/Schema.h"

namespace operators {

namespace {
const QString kFind = QStringLiteral("select * from [操作人员] where [操作人员]=:czry");

// Binds the :czry placeholder; the statements given this must use exactly that name.
db::Params czry(const QString &op) { return {{QStringLiteral("czry"), op}}; }

// The operator's row matches the typed text (hash comparison; a delivered
// plain value compares as typed). No row is no match.
bool passwordMatches(const db::Database &db, const QString &op, const QString &typed)
{
    const db::Rows r = db.query(kFind, czry(op));
    return !r.isEmpty() && password::matches(typed, r.text(0, QStringLiteral("操作密码")));
}
}  // namespace

// In the sort, the comparison with the super user's name is false for that one row and true for
// the others, and false sorts first. The row key then orders the rest.
QStringList names(const db::Database &db)
{
    QStringList out;
    // In the order they were created, the super user first; the unique index
    // on the name would otherwise hand them back sorted by name.
    const db::Rows r = db.query(QStringLiteral("select [操作人员] from [操作人员] "
                                               "order by [操作人员]<>:czry, %1").arg(db.rowKey()),
                                czry(schema::kSuperUser));
    for (const QVariantList &row : r.rows)
        out << row.value(0).toString();
    return out;
}

// Leaving the super user out means the permission dialog offers no way to select that account for
// deletion or for changing its grants.
db::Rows listedOperators(const db::Database &db)
{
    return db.query(QStringLiteral("select [操作人员] from [操作人员] where [操作人员]<>:czry order by %1").arg(db.rowKey()),
                    czry(schema::kSuperUser));
}

db::Rows grants(const db::Database &db, const QString &op)
{
    // The operator column is selected although the dialog hides it, because the saved edits take
    // the name from there.
    return db.query(QStringLiteral("select [操作人员],[系统功能类别],[系统功能名称],[操作权限] from [工作人员操作权限] "
                                   "where [操作人员]=:czry order by %1").arg(db.rowKey()),
                    czry(op.isEmpty() ? schema::kNoMatch : op));
}

FormOutcome login(const db::Database &db, const QString &op, const QString &typed)
{
    // Queries the row itself instead of using passwordMatches(), so that an unknown operator and a
    // wrong password get different messages.
    const db::Rows r = db.query(kFind, czry(op));
    if (r.isEmpty())
        return FormOutcome::refuse(QStringLiteral("查无此人！"), QStringLiteral("operators"));
    if (!password::matches(typed, r.text(0, QStringLiteral("操作密码"))))
        return FormOutcome::refuse(QStringLiteral("您输入的密码不对，不能登录！"), QStringLiteral("password"),
                                   {QStringLiteral("password")});
    return FormOutcome::done();
}

// Only checks: the caller makes op the current operator. An unknown operator gets the same message
// as a wrong password.
FormOutcome shiftChange(const db::Database &db, const QString &op, const QString &typed)
{
    if (!passwordMatches(db, op, typed))
        return FormOutcome::refuse(QStringLiteral("输入密码不正确，不能换班登录！"), QStringLiteral("password"),
                                   {QStringLiteral("password")});
    return FormOutcome::done();
}

FormOutcome changePassword(db::Database &db, const QString &op, const QString &oldTyped, const QString &newText,
                           const QString &confirmText)
{
    if (!passwordMatches(db, op, oldTyped))
        return FormOutcome::refuse(QStringLiteral("原密码不正确，不能更改密码！"), QStringLiteral("oldPassword"),
                                   {QStringLiteral("oldPassword")});
    // The trimmed text is what gets hashed, whereas logins compare the text as typed. A new
    // password entered as " abc " is stored as "abc" and must later be typed without the spaces.
    const QString fresh = newText.trimmed();
    if (fresh.isEmpty())
        return FormOutcome::refuse(QStringLiteral("操作密码不能为空！"), QStringLiteral("newPassword"));
    if (fresh != confirmText.trimmed())
        return FormOutcome::refuse(QStringLiteral("两次密码不同,请重新输入！"), QStringLiteral("newPassword"),
                                   {QStringLiteral("newPassword"), QStringLiteral("confirmPassword")});

    db::Transaction t(db);
    const int changed = db.exec(QStringLiteral("update [操作人员] set [操作密码]=:czmm where [操作人员]=:czry"),
                                {{QStringLiteral("czmm"), password::hash(fresh)}, {QStringLiteral("czry"), op}});
    // The row can vanish between the password check and the update, for instance when another desk
    // deletes the operator. The throw then leaves before commit().
    if (changed != 1)
        throw db::Error(QStringLiteral("操作人员 %1 不存在，密码未更改。").arg(op));
    t.commit();
    return FormOutcome::done();
}

FormOutcome addOperator(db::Database &db, const QString &nameText, const QString &passwordText,
                        const QString &confirmText)
{
    const QString name = nameText.trimmed();
    const QString pass = passwordText.trimmed();
    if (name.isEmpty())
        return FormOutcome::refuse(QStringLiteral("操作人员不能为空！"), QStringLiteral("name"));
    if (pass.isEmpty())
        return FormOutcome::refuse(QStringLiteral("操作密码不能为空！"), QStringLiteral("password"));
    if (pass != confirmText.trimmed())
        return FormOutcome::refuse(QStringLiteral("两次密码不同,请重新输入！"), QStringLiteral("password"),
                                   {QStringLiteral("password"), QStringLiteral("confirmPassword")});
    // Tests the trimmed name, the same form that is inserted below.
    if (db.exists(kFind, czry(name)))
        return FormOutcome::refuse(QStringLiteral("请输入不同的操作人员！"), QStringLiteral("name"),
                                   {QStringLiteral("name"), QStringLiteral("password"), QStringLiteral("confirmPassword")});

    // Hashing and reading the catalogue come first, so the transaction holds nothing but the
    // writes.
    const QString stored = password::hash(pass);
    const db::Rows catalogue =
        db.query(QStringLiteral("select [系统功能类别],[系统功能名称] from [操作权限集合表]"));
    db::Transaction t(db);
    db.exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values(:zyxm,:czmm)"),
            {{QStringLiteral("zyxm"), name}, {QStringLiteral("czmm"), stored}});
    // saveGrants() only updates existing rows, so a function without a row here could not be
    // granted to this operator later. A catalogue of 20 functions gives 20 rows, all denied.
    for (int i = 0; i < catalogue.count(); ++i)
        db.exec(QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                               "values(:czry,:gnlb,:gnmc,:czqx)"),
                {{QStringLiteral("czry"), name},
                 {QStringLiteral("gnlb"), catalogue.value(i, QStringLiteral("系统功能类别"))},
                 {QStringLiteral("gnmc"), catalogue.value(i, QStringLiteral("系统功能名称"))},
                 {QStringLiteral("czqx"), false}});
    // Announced before the commit; the operator windows connect to this signal queued, so they
    // read again only after the command has returned to the event loop.
    db.changed(Changes::Kind::Operators);
    t.commit();
    return FormOutcome::done();
}

bool deleteOperator(db::Database &db, const QString &op, Asker &asker)
{
    // Comes before the question, so the user is not asked about a deletion that will not happen.
    if (op.isEmpty() || permissions::isSuperUser(op))
        return false;
    if (!asker.confirm(kDeleteQuestion, kDeleteCaption))
        return false;
    db::Transaction t(db);
    // Grants are found by name alone. Rows left behind would reappear, next to a fresh set, if an
    // operator of the same name were added again.
    db.exec(QStringLiteral("delete from [工作人员操作权限] where [操作人员]=:czry"), czry(op));
    db.exec(QStringLiteral("delete from [操作人员] where [操作人员]=:czry"), czry(op));
    db.changed(Changes::Kind::Operators);
    t.commit();
    return true;
}

void saveGrants(db::Database &db, const QList<GrantEdit> &edits)
{
    // Nothing to write, so no transaction is opened and no change announced.
    if (edits.isEmpty())
        return;
    db::Transaction t(db);
    // A row is found by operator and function name; the category is not part of the key. An edit
    // for an operator deleted in the meantime matches no row and changes nothing.
    for (const GrantEdit &e : edits)
        db.exec(QStringLiteral("update [工作人员操作权限] set [操作权限]=:czqx "
                               "where [操作人员]=:czry and [系统功能名称]=:gnmc"),
                {{QStringLiteral("czqx"), e.granted},
                 {QStringLiteral("czry"), e.op},
                 {QStringLiteral("gnmc"), e.function}});
    // One announcement covers the whole batch, however many edits it holds.
    db.changed(Changes::Kind::Operators);
    t.commit();
}

}  // namespace operators
