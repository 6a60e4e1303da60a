#pragma once
// Money, number and date text: the forms shown, typed and stored.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace num {

// Shortest decimal form: 12.5, 30, 1500.
QString shortest(double v);
// Two decimals: "0.00".
QString twoDecimals(double v);
// Label text: shortest form followed by "元".
QString yuan(double v);
// Points are integers.
QString points(qint64 v);

// Rounds an amount already multiplied by 100 to a whole number, ties to even,
// and divides by 100. The caller builds the product in the stated factor order.
double centsHalfEven(double hundredfold);
// A value placed in a dialog money field: two decimals, halves away from zero.
double moneyField(double v);
// Cut toward zero, for conversions into points.
qint64 truncPoints(double v);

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

// The one money rule, for every amount typed into a window or passed to a
// command: a finite number of at most nine integer digits, rounded to the cent
// (halves away from zero, as the money fields do). Nothing when out of range.
// The sign is the caller's rule.
inline constexpr double kMoneyMax = 999999999.99;
std::optional<double> money(double v);
std::optional<double> parseMoney(const QString &text);
// Whole cents of an amount, for comparing money exactly.
qint64 cents(double v);
// Quantities and counts: finite and at most nine integer digits.
inline constexpr double kQuantityMax = 999999999.0;
std::optional<double> quantity(double v);
std::optional<double> parseQuantity(const QString &text);
// Refusal of an amount or quantity out of range.
QString outOfRange(const QString &field);
// Refusal of an amount or quantity below zero.
QString belowZero(const QString &field);

// Exact decimal with four places, for card transfers.
class Fixed4 {
public:
    Fixed4() = default;
    static Fixed4 fromDouble(double v);
    static std::optional<Fixed4> parse(const QString &text);
    static Fixed4 fromUnits(qint64 units) { Fixed4 f; f.m_units = units; return f; }
    qint64 units() const { return m_units; }  // ten-thousandths
    double toDouble() const { return double(m_units) / 10000.0; }
    QString toString() const;  // shortest decimal form
    Fixed4 operator+(Fixed4 o) const { return fromUnits(m_units + o.m_units); }
    Fixed4 operator-(Fixed4 o) const { return fromUnits(m_units - o.m_units); }
    auto operator<=>(const Fixed4 &) const = default;
private:
    qint64 m_units = 0;
};

}  // namespace num
