/*
 * Turns what a list shows into a table of cells, then writes that table to a workbook or a CSV
 * file. tableOf() is the one step that reads the model; the writers work from the copy it returns,
 * and write() picks between them by the file name. Each writer returns nothing on success and
 * otherwise a message to show, where kCancelled marks a stop asked for by the progress callback.
 * Both build the result beside the target and put it in place at the end: writeXlsx() through a
 * ".part" file, writeCsv() through QSaveFile.
 */
#include "reports/Export.h"

#include "core/Money.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <algorithm>

namespace exporting {

namespace {

// Dates are kept as "yyyy-MM-dd HH:mm:ss" and shown so, or as their day.
void dateOf(Cell &cell)
{
    // The time is optional but must be whole: "2024-05-01" and "2024-05-01 09:30:00" match,
    // "2024-05-01 09:30" stays plain text.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    const QRegularExpressionMatch m = shape.match(cell.text);
    if (!m.hasMatch())
        return;
    cell.withTime = m.capturedLength(1) > 0;
    const QDateTime when = cell.withTime
                               ? QDateTime::fromString(cell.text, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               : QDateTime(QDate::fromString(cell.text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    // The shape alone lets "2024-02-30" through; it gives no valid date, so the cell keeps only
    // its text.
    if (when.isValid())
        cell.when = when;
}

// Progress is reported every so many rows, so that it costs nothing.
constexpr int kStep = 500;

}  // namespace

Table tableOf(const RowsModel &model, const QList<int> &columns, const Progress &progress, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    // Hidden columns are left out only of this default choice; a column asked for by index is
    // taken even when hidden.
    QList<int> cols = columns;
    if (cols.isEmpty())
        for (int c = 0; c < model.columnCount(); ++c)
            if (!model.isHidden(model.columnName(c)))
                cols << c;
    Table t;
    for (int c : cols)
        t.titles << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int shown = 0; shown < model.shownCount(); ++shown) {
        // With 1200 rows the callback hears 0, 500 and 1000, not the final 1200; for an empty list
        // it is not called.
        if (progress && shown % kStep == 0 && !progress(shown, model.shownCount())) {
            if (cancelled)
                *cancelled = true;
            return {};
        }
        const int src = model.sourceRow(shown);
        QList<Cell> row;
        for (int c : cols) {
            const QVariant v = model.sourceValue(src, model.columnName(c));
            Cell cell;
            const RowsModel::Format f = model.format(c);
            if (f == RowsModel::Format::Check) {
                cell.text = v.toLongLong() != 0 ? QStringLiteral("是") : QStringLiteral("否");
            } else {
                cell.text = model.displayText(src, c);
                const int type = v.typeId();
                // A null can still carry a numeric type and would convert to 0, so it is ruled out
                // first and its cell gets no number.
                const bool numeric = !v.isNull() && (type == QMetaType::Double || type == QMetaType::LongLong
                                                     || type == QMetaType::Int || type == QMetaType::ULongLong);
                // A number in a date column is judged by its shown text in dateOf(), so the
                // workbook can get a date rather than the raw number.
                if (numeric && f != RowsModel::Format::Date && f != RowsModel::Format::DateTime) {
                    cell.money = f == RowsModel::Format::Money;
                    // A money cell gets the shown cents, the nearest double to them.
                    cell.number = cell.money ? num::Money::fromStored(v).toStoredDouble() : v.toDouble();
                } else {
                    dateOf(cell);
                }
            }
            row << cell;
        }
        t.rows << row;
    }
    return t;
}

std::optional<Format> formatOf(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QStringLiteral("xlsx"))
        return Format::Xlsx;
    if (ext == QStringLiteral("csv"))
        return Format::Csv;
    return std::nullopt;
}

namespace {

// Width in spreadsheet characters: a Chinese character takes two.
double textWidth(const QString &s)
{
    double w = 0;
    // The test runs per UTF-16 unit: "单价A" gives 2.1 + 2.1 + 1.1 = 5.3, and a character stored as
    // a surrogate pair counts as two wide ones.
    for (QChar ch : s)
        w += ch.unicode() >= 0x2E80 ? 2.1 : 1.1;
    return w;
}

// Sheet names: at most 31 characters, none of []:*?/\ .
QString sheetNameOf(const QString &name)
{
    QString s = name;
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        s.replace(bad, QLatin1Char('_'));
    s = s.trimmed().left(31);
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

// A text a spreadsheet would read as a formula or a signed number.
QString guarded(const QString &s)
{
    static const QString leads = QStringLiteral("=+-@\t\r");
    // front() needs a character, so an empty text is tested first. Only the first character
    // decides: "-5" becomes "'-5", "3-5" stays.
    return !s.isEmpty() && leads.contains(s.front()) ? QLatin1Char('\'') + s : s;
}

QString csvField(const QString &s)
{
    // Spaces at either end also call for quotes, as some readers drop them from a bare field.
    // Quotes inside are doubled: a"b becomes "a""b".
    const bool quote = s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
                       || s.contains(QLatin1Char('\r')) || s != s.trimmed();
    if (!quote)
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

std::optional<QString> replaceWith(const QString &part, const QString &path)
{
    // QFile::rename() does not overwrite, so the old file has to go first; when it cannot be
    // removed, the finished part is dropped and the old file kept.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(part);
        return QStringLiteral("无法覆盖文件“%1”，它可能正被其它程序打开。").arg(QDir::toNativeSeparators(path));
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        return QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(path));
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> writeXlsx(const Table &t, const QString &path, const QString &sheetName,
                                 const Progress &progress)
{
    const QString part = path + QStringLiteral(".part");
    const QByteArray partName = QFile::encodeName(part);
    lxw_workbook *wb = workbook_new(partName.constData());
    if (!wb)
        return QStringLiteral("无法创建文件“%1”。").arg(QDir::toNativeSeparators(path));
    const QByteArray sheet = sheetNameOf(sheetName).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.constData());
    lxw_format *head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_align(head, LXW_ALIGN_CENTER);
    format_set_bg_color(head, 0xE8ECF1);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    lxw_format *day = workbook_add_format(wb);
    format_set_num_format(day, "yyyy-mm-dd");
    lxw_format *dayTime = workbook_add_format(wb);
    format_set_num_format(dayTime, "yyyy-mm-dd hh:mm:ss");

    QList<double> widths;
    for (int c = 0; c < t.titles.size(); ++c) {
        const QByteArray s = t.titles.at(c).toUtf8();
        worksheet_write_string(ws, 0, lxw_col_t(c), s.constData(), head);
        widths << textWidth(t.titles.at(c));
    }
    for (int r = 0; r < t.rows.size(); ++r) {
        if (progress && r % kStep == 0 && !progress(r, t.rows.size())) {
            lxw_workbook_free(wb);  // nothing of it is on disk before workbook_close
            QFile::remove(part);
            return kCancelled;
        }
        const QList<Cell> &row = t.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const Cell &cell = row.at(c);
            const lxw_row_t xr = lxw_row_t(r + 1);
            const lxw_col_t xc = lxw_col_t(c);
            // The first kind a cell has decides: number, then date, then text. An empty text
            // leaves the sheet cell unwritten.
            if (cell.number) {
                worksheet_write_number(ws, xr, xc, *cell.number, cell.money ? money : nullptr);
            } else if (cell.when) {
                const QDate d = cell.when->date();
                const QTime tm = cell.when->time();
                lxw_datetime dt{d.year(), d.month(), d.day(), tm.hour(), tm.minute(), double(tm.second())};
                worksheet_write_datetime(ws, xr, xc, &dt, cell.withTime ? dayTime : day);
            } else if (!cell.text.isEmpty()) {
                const QByteArray s = cell.text.toUtf8();
                worksheet_write_string(ws, xr, xc, s.constData(), nullptr);
            }
            if (c < widths.size())
                widths[c] = std::max(widths[c], textWidth(cell.text));
        }
    }
    // Two characters of margin, 60 at most: the title "会员卡号" alone gives 4 × 2.1 + 2 = 10.4.
    for (int c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(60.0, widths[c] + 2), nullptr);
    worksheet_freeze_panes(ws, 1, 0);

    // Writes the file and frees the workbook with its sheet and formats, on failure too, so wb
    // must not be used after this.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(part);
        return QStringLiteral("写入Excel文件时出错（%1）。").arg(QString::fromUtf8(lxw_strerror(err)));
    }
    return replaceWith(part, path);
}

std::optional<QString> writeCsv(const Table &t, const QString &path, const Progress &progress)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("无法创建文件“%1”：%2").arg(QDir::toNativeSeparators(path), f.errorString());
    QString text;
    auto line = [&text](const QStringList &fields) {
        QStringList out;
        for (const QString &s : fields)
            out << csvField(s);
        text += out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QStringList titles;
    for (const QString &s : t.titles)
        titles << guarded(s);
    line(titles);
    for (qsizetype r = 0; r < t.rows.size(); ++r) {
        if (progress && r % kStep == 0 && !progress(r, t.rows.size())) {
            f.cancelWriting();
            return kCancelled;
        }
        const QList<Cell> &row = t.rows.at(r);
        QStringList fields;
        // A number cell skips the guard: -5 as a number stays summable, while the same characters
        // in a text cell get the apostrophe.
        for (const Cell &c : row)
            fields << (c.number ? c.text : guarded(c.text));
        line(fields);
    }
    f.write("\xEF\xBB\xBF");
    f.write(text.toUtf8());
    // An earlier failed write makes commit() fail as well, so the results of write() need no test
    // of their own; the target is replaced only here.
    if (!f.commit())
        return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), f.errorString());
    return std::nullopt;
}

std::optional<QString> write(const Table &t, const QString &path, const QString &sheetName,
                             const Progress &progress)
{
    // A name with any other extension is written as a workbook under that name unchanged.
    switch (formatOf(path).value_or(Format::Xlsx)) {
    case Format::Csv: return writeCsv(t, path, progress);
    case Format::Xlsx: return writeXlsx(t, path, sheetName, progress);
    }
    return std::nullopt;
}

QString fileFilters() { return QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"); }

QString withExtension(const QString &path, const QString &chosenFilter)
{
    // An empty path, as a cancelled file dialog gives, stays empty. A known extension wins over
    // the filter: "a.csv" stays so with the Excel filter chosen, while "report.v2" becomes
    // "report.v2.xlsx".
    if (path.isEmpty() || formatOf(path))
        return path;
    return path + (chosenFilter.contains(QStringLiteral("*.csv")) ? QStringLiteral(".csv") : QStringLiteral(".xlsx"));
}

QString doneMessage(int rows, const QString &path)
{
    // The path goes in last, so that a "%1" or "%2" within it is not taken for a place to fill.
    return QStringLiteral("导出成功！共导出 %1 条记录到文件：\n%2").arg(rows).arg(QDir::toNativeSeparators(path));
}

QString failedMessage(const QString &reason) { return QStringLiteral("导出失败！") + reason; }

}  // namespace exporting
