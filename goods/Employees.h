#pragma once
// The employees named on bills and in commission.

#include "core/Database.h"
#include "core/Outcome.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace employees {

struct EmployeeInput {
    QString name;
    QString position;
    QString phone;
    QString address;
    QString note;
};

// Every 员工姓名 in table order.
QStringList names(const db::Database &db);
// The rows of the employee list, in table order.
db::Rows rows(const db::Database &db);

// "确定" of the employee dialog; id is the remembered 编号 in modify mode,
// where the name is kept as it is. Focus name: name.
Outcome save(db::Database &db, std::optional<qint64> id, const EmployeeInput &in);
// "删除": asks, then removes the row; commission records keep the name.
Outcome remove(db::Database &db, qint64 id, Asker &asker);

namespace msg {
inline const QString kNameEmpty = QStringLiteral("员工姓名不能为空！");
inline const QString kNameExists = QStringLiteral("该员工姓名已存在！");
}  // namespace msg

}  // namespace employees
