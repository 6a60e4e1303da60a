#pragma once
// "导入会员": members from a workbook (.xlsx, .xls) or a CSV file, one member
// per row under a header row that names the columns (the template in
// "模板文件"). Each member gets what adding him in the member dialog gives:
// the first level unless named, its discount and lower points bound, the
// method "不优惠", the birthday reminder row, and his opening deposit booked
// as a recharge. The whole file goes in one transaction: a bad row leaves the
// members as they were and names its row and column.

#include "core/Outcome.h"
#include "core/Workbook.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace db { class Database; }

namespace memberimport {

// The grant an import needs: it adds members.
inline const QString kFunction = QStringLiteral("添加会员");

// The template's columns, in its order; 会员卡号 and 会员姓名 must be there.
QStringList columns();

using Progress = std::function<void(int done, int total)>;

// Reads the file and imports the rows of its first sheet. Both refuse an
// operator without the grant kFunction before anything is read or written.
Outcome importFile(db::Database &db, const QString &path, const QString &op, const Progress &progress = {},
                   const QDateTime &now = QDateTime::currentDateTime());
Outcome importRows(db::Database &db, const QList<QList<workbook::Cell>> &rows, const QString &op,
                   const Progress &progress = {}, const QDateTime &now = QDateTime::currentDateTime());

// The template beside the executable.
QString templatePath();

namespace msg {
inline const QString kChooseFile = QStringLiteral("请选择导入会员的文件！");
inline const QString kNothingImported = QStringLiteral("，没有导入任何会员！");
}  // namespace msg

}  // namespace memberimport
