/*
 * Converts numbers and dates to the text shown and typed text back to values. The parsers trim
 * first and return an empty optional for text they cannot use. parseQuantity() chains
 * parseNumber() with the range check in quantity(), so typed and computed counts meet the same
 * limit.
 */
#include "core/Numbers.h"

#include <QLocale>
#include <cfenv>
#include <cmath>

namespace num {

QString shortest(double v)
{
    if (v == 0.0)
        return QStringLiteral("0");  // no "-0"
    return QString::number(v, 'g', 15);
}

QString twoDecimals(double v)
{
    QString s = QString::number(v, 'f', 2);
    // A small negative such as -0.004 rounds to "-0.00"; the sign is dropped so a zero is not
    // shown as negative.
    if (s == QStringLiteral("-0.00"))
        s = QStringLiteral("0.00");
    return s;
}

QString points(qint64 v) { return QString::number(v); }

std::optional<double> parseNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);  // C locale: "." is the decimal point
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> parseInteger(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QDate> parseDate(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString dateShown(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QDateTime dayStart(const QDate &d) { return QDateTime(d, QTime(0, 0, 0)); }
QDateTime dayEnd(const QDate &d) { return QDateTime(d, QTime(23, 59, 59)); }

QString notANumber(const QString &field) { return field + QStringLiteral("必须是数字！"); }
QString notADate(const QString &field)
{
    return field + QStringLiteral("不是有效的日期（格式：yyyy-mm-dd）！");
}

std::optional<double> quantity(double v)
{
    // NaN compares false with any limit, so it needs its own test. 999999999 passes, 1000000000
    // does not.
    if (!std::isfinite(v) || std::fabs(v) > kQuantityMax)
        return std::nullopt;
    // -0.0 equals 0.0, so it leaves here as plain 0.0.
    return v == 0.0 ? 0.0 : v;
}

std::optional<double> parseQuantity(const QString &text)
{
    const auto v = parseNumber(text);
    return v ? quantity(*v) : std::nullopt;
}

QString outOfRange(const QString &field)
{
    return field + QStringLiteral("超出允许的范围（最多九位整数、两位小数）！");
}

QString belowZero(const QString &field) { return field + QStringLiteral("不能小于零！"); }

}  // namespace num
