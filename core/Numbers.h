#pragma once
// Number and date text: the forms shown, typed and stored. Money,
// quantities and rates have their exact types in core/Money.h.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace num {

// Shortest decimal form of a rate or other plain number: 12.5, 30, 1500.
QString shortest(double v);
// Two decimals: "0.00".
QString twoDecimals(double v);
// Points are integers.
QString points(qint64 v);

// Parses typed text. Empty or not a number gives nothing.
std::optional<double> parseNumber(const QString &text);
std::optional<qint64> parseInteger(const QString &text);
// "yyyy-MM-dd"
std::optional<QDate> parseDate(const QString &text);
QString dateShown(const QDate &d);

// The day range of a date input: 00:00:00 to 23:59:59.
QDateTime dayStart(const QDate &d);
QDateTime dayEnd(const QDate &d);

// The refusal text for a field that is not a number or a date.
QString notANumber(const QString &field);
QString notADate(const QString &field);

// Whole counts (service counts, stock of exchange goods): at most nine integer digits.
inline constexpr double kQuantityMax = 999999999.0;
std::optional<double> quantity(double v);
std::optional<double> parseQuantity(const QString &text);
// Refusal of an amount or quantity out of range.
QString outOfRange(const QString &field);
// Refusal of an amount or quantity below zero.
QString belowZero(const QString &field);

}  // namespace num
