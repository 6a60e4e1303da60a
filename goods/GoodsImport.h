#pragma once
// Importing goods from a workbook: header row, then one goods per row in the
// columns A to I. The whole file goes in one transaction: a bad row leaves the
// catalogue as it was and names the row and column.

#include "core/Outcome.h"
#include "core/Workbook.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db { class Database; }

namespace goodsimport {

using Cell = workbook::Cell;
using workbook::textOf;

struct Workbook {
    QStringList sheetNames;
    QList<QList<Cell>> rows;  // the first worksheet's rows, header included
};

// Reads a workbook (.xlsx or .xls, by what the file holds). Returns nothing
// and sets error when the file cannot be read.
std::optional<Workbook> readXls(const QString &path, QString *error);

// Called after each goods row with the rows done and the rows in all.
using Progress = std::function<void(int done, int total)>;

// "导入": checks the file field, reads the file and imports its rows.
// Focus name: fileName.
Outcome importFile(db::Database &db, const QString &path, const QString &op, const Progress &progress = {},
                   const QDate &today = QDate::currentDate());
// Imports the rows of a workbook already read (the sheet1 rule included).
Outcome importWorkbook(db::Database &db, const Workbook &book, const QString &op, const Progress &progress = {},
                       const QDate &today = QDate::currentDate());

// The folder beside the executable that holds the import template.
QString templateFolder();

namespace msg {
inline const QString kChooseFile = QStringLiteral("请选择导入商品的Execl文件！");
inline const QString kNoSheet1 = QStringLiteral("导入文件中没有名为sheet1的工作表，没有导入任何商品！");
inline const QString kDone = QStringLiteral("数据导入成功！");
}  // namespace msg

}  // namespace goodsimport
