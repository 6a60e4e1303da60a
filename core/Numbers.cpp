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
    if (s == QStringLiteral("-0.00"))
        s = QStringLiteral("0.00");
    return s;
}

QString yuan(double v) { return shortest(v) + QStringLiteral("元"); }

QString points(qint64 v) { return QString::number(v); }

double centsHalfEven(double hundredfold)
{
    // The default rounding mode of the processor sends an exact half to the even neighbour.
    return std::nearbyint(hundredfold) / 100.0;
}

double moneyField(double v) { return std::round(v * 100.0) / 100.0; }

qint64 truncPoints(double v) { return qint64(std::trunc(v)); }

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

std::optional<double> money(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e9)
        return std::nullopt;
    const double r = moneyField(v);
    if (std::fabs(r) > kMoneyMax)
        return std::nullopt;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

std::optional<double> parseMoney(const QString &text)
{
    const auto v = parseNumber(text);
    return v ? money(*v) : std::nullopt;
}

qint64 cents(double v) { return qint64(std::llround(v * 100.0)); }

std::optional<double> quantity(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > kQuantityMax)
        return std::nullopt;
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

Fixed4 Fixed4::fromDouble(double v) { return fromUnits(qint64(std::llround(v * 10000.0))); }

std::optional<Fixed4> Fixed4::parse(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() > 2 || (parts[0].isEmpty() && (parts.size() == 1 || parts[1].isEmpty())))
        return std::nullopt;
    auto digits = [](const QString &s) {
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    if (!digits(parts[0]) || (parts.size() == 2 && !digits(parts[1])))
        return std::nullopt;
    if (parts.size() == 2 && parts[1].size() > 4)
        return std::nullopt;  // more places than the transfer keeps
    if (parts[0].size() > 14)
        return std::nullopt;
    qint64 units = parts[0].isEmpty() ? 0 : parts[0].toLongLong() * 10000;
    if (parts.size() == 2) {
        const QString frac = (parts[1] + QStringLiteral("0000")).left(4);
        units += frac.toLongLong();
    }
    return fromUnits(negative ? -units : units);
}

QString Fixed4::toString() const
{
    const qint64 a = m_units < 0 ? -m_units : m_units;
    QString s = QString::number(a / 10000);
    QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    return (m_units < 0 ? QStringLiteral("-") : QString()) + s;
}

}  // namespace num
