/*
 * Reads and writes the 员工信息 table for the employee page and its dialog. Both writers follow one
 * pattern: checks or the question come first, then a transaction holds the statement, the
 * Employees change and the commit. Views that watch this kind reload from it, so a new writer here
 * must announce it too.
 */
#include "goods/Employees.h"

#include "core/Database.h"
#include "goods/Catalogue.h"

namespace employees {

QStringList names(const db::Database &db)
{
    const db::Rows r = db.query(QStringLiteral("select [员工姓名] from [员工信息] order by [编号]"));
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, QStringLiteral("员工姓名"));
    return out;
}

db::Rows rows(const db::Database &db) { return db.query(QStringLiteral("select * from [员工信息] order by [编号]")); }

Outcome save(db::Database &db, std::optional<qint64> id, const EmployeeInput &in)
{
    const QString name = in.name.trimmed();
    // The name checks apply to an add only, since an update does not write the name.
    if (!id && name.isEmpty())
        return Outcome::refuse(msg::kNameEmpty, Icon::Error, QStringLiteral("name"));
    // Names typed before trimming was enforced may carry blanks: compare trimmed.
    if (!id && db.exists(QStringLiteral("select 1 from [员工信息] where trim([员工姓名])=:ygxm"),
                         {{QStringLiteral("ygxm"), name}}))
        return Outcome::refuse(msg::kNameExists, Icon::Error, QStringLiteral("name"));

    // The values shared by both statements; each branch adds the one parameter that only it uses,
    // ygxm or bh.
    db::Params p{{QStringLiteral("zw"), in.position.trimmed()},
                 {QStringLiteral("lxdh"), in.phone.trimmed()},
                 {QStringLiteral("lxdz"), in.address.trimmed()},
                 {QStringLiteral("bz"), in.note.trimmed()}};
    db::Transaction tx(db);
    if (!id) {
        p.insert(QStringLiteral("ygxm"), name);
        db.exec(QStringLiteral("insert into [员工信息] ([员工姓名],[职务],[联系电话],[联系地址],[备注]) "
                               "values(:ygxm,:zw,:lxdh,:lxdz,:bz)"),
                p);
    } else {
        // The name is the key of the commission records: it never changes.
        p.insert(QStringLiteral("bh"), *id);
        db.exec(QStringLiteral("update [员工信息] set [职务]=:zw,[联系电话]=:lxdh,[联系地址]=:lxdz,[备注]=:bz "
                               "where [编号]=:bh"),
                p);
    }
    // Announced before the commit, inside the same transaction as the write.
    db.changed(Changes::Kind::Employees);
    tx.commit();
    return Outcome::done();
}

Outcome remove(db::Database &db, qint64 id, Asker &asker)
{
    // The question is asked before the transaction opens, so none stays open while the user
    // decides; a no leaves the row alone.
    if (!asker.confirm(goods::msg::kConfirmDelete, goods::msg::kDeleteCaption))
        return {false, {}, {}};
    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [员工信息] where [编号]=:bh"), {{QStringLiteral("bh"), id}});
    db.changed(Changes::Kind::Employees);
    tx.commit();
    return Outcome::done();
}

}  // namespace employees
