#pragma once
// Reading the rows of an import file: an Excel workbook (.xlsx through libzip
// and the XML reader, .xls through FreeXL) or a CSV text (UTF-8, or GBK as
// WPS and Excel write it). Every sheet is read; cells are empty, numbers or
// texts, and a number formatted as a date comes as its "yyyy-MM-dd" text.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace workbook {

struct Cell {
    enum Kind { Empty, Number, Text };
    Kind kind = Empty;
    double number = 0;
    QString text;  // for a number: its digits as stored
    static Cell ofNumber(double v, const QString &digits = {}) { return {Number, v, digits}; }
    static Cell ofText(const QString &t) { return {Text, 0, t}; }
};

struct Sheet {
    QString name;
    QList<QList<Cell>> rows;  // every row from the first, empty ones included
};

struct Book {
    QList<Sheet> sheets;
    QStringList sheetNames() const;
};

// Reads by what the file holds (a zip is .xlsx, a compound file is .xls);
// other files are read as CSV when their name ends in .csv or .txt. Returns
// nothing and sets error (a message for the operator) when it cannot.
std::optional<Book> read(const QString &path, QString *error);

std::optional<Book> readXlsx(const QString &path, QString *error);
std::optional<Book> readXls(const QString &path, QString *error);
// One sheet named after the file.
std::optional<Book> readCsv(const QString &path, QString *error);
// The CSV text itself: UTF-8 (with or without a byte order mark) unless it
// does not decode as UTF-8, then GBK.
QString decodeText(const QByteArray &bytes);
QList<QList<Cell>> parseCsv(const QString &text);

// A cell's text as an import takes it: trimmed; a number in its shortest
// decimal form (a 13-digit barcode stays its digits).
QString textOf(const Cell &c);

}  // namespace workbook
