#pragma once
// "导出": the list shown (its rows after the filter, its visible columns with
// their titles) written to an Excel workbook (.xlsx) or a CSV file.

#include "core/ListModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace exporting {

// A cell keeps its number when it is one, so that a workbook can sum it.
struct Cell {
    QString text;                 // as the list shows it
    // Numbers and money as a workbook cell holds them: a spreadsheet number
    // is a binary double; money is the nearest one to its whole cents.
    std::optional<double> number;
    bool money = false;           // written with two decimals
    std::optional<QDateTime> when; // a shown "yyyy-mm-dd[ hh:mm:ss]": a date cell in a workbook
    bool withTime = false;         // the text shows the time as well
};

struct Table {
    QStringList titles;
    QList<QList<Cell>> rows;
};

// Long exports report how far they are: done of total rows; false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;
// What write() returns when its progress cancelled it; nothing was written.
inline const QString kCancelled = QStringLiteral("导出已取消，没有写入文件。");

// The rows shown and the columns that are not hidden. When columns is given,
// only those (model column indexes, in that order) are taken. Cancelled: an
// empty table and *cancelled set.
Table tableOf(const RowsModel &model, const QList<int> &columns = {}, const Progress &progress = {},
              bool *cancelled = nullptr);

enum class Format { Xlsx, Csv };
// From a file name's extension; nothing for any other.
std::optional<Format> formatOf(const QString &path);

// Write the table; on failure the message says why, and no half file is left
// (a file of that name that was there stays as it was). Cancelled by its
// progress: kCancelled.
std::optional<QString> writeXlsx(const Table &t, const QString &path, const QString &sheetName,
                                 const Progress &progress = {});
// UTF-8 with a byte order mark, comma separated, CRLF line ends, fields quoted
// where needed. A text that a spreadsheet would take for a formula (it begins
// with =, +, -, @, a tab or a carriage return) gets a leading apostrophe, so
// it shows as the text it is; number cells stay numbers.
std::optional<QString> writeCsv(const Table &t, const QString &path, const Progress &progress = {});
std::optional<QString> write(const Table &t, const QString &path, const QString &sheetName,
                             const Progress &progress = {});

// The file dialog's choices and the messages around an export.
QString fileFilters();  // "Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"
// Adds the extension of the chosen filter when the name has none of ours.
QString withExtension(const QString &path, const QString &chosenFilter);
QString doneMessage(int rows, const QString &path);
QString failedMessage(const QString &reason);
inline const QString kNothingToExport = QStringLiteral("当前列表没有记录，无需导出！");

}  // namespace exporting
