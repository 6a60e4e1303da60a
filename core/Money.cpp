/*
 * Keeps amounts as 64-bit counts of a small unit, so that decimal fractions never pick up binary
 * rounding errors. Typed text enters through parseScaled and stored doubles through storedUnits,
 * both yielding units. Products and quotients are formed in 128 bits and brought back by roundDiv,
 * which rounds once in the caller's mode. unitsText turns units back into decimal text for every
 * type here.
 */
#include "core/Money.h"

#include <cmath>
#include <limits>

namespace num {

namespace {

using Wide = __int128;

// num ÷ den rounded in the given mode; den > 0.
qint64 roundDiv(Wide num, Wide den, Round mode)
{
    // Integer division truncates toward zero, so TowardZero needs no further step. For -250 ÷ 100,
    // q is -2 and r is -50.
    Wide q = num / den;
    const Wide r = num % den;  // same sign as num
    if (r != 0 && mode != Round::TowardZero) {
        const Wide twice = (r < 0 ? -r : r) * 2;
        bool away = twice > den;
        // An exact tie. With -250 ÷ 100, HalfAwayFromZero goes on to -3, while HalfEven stays at
        // -2 because q is already even.
        if (twice == den)
            away = mode == Round::HalfAwayFromZero || (q % 2 != 0);
        // The direction comes from num, since q may be 0 and carry no sign: -3 ÷ 4 has q 0 and
        // becomes -1.
        if (away)
            q += num < 0 ? -1 : 1;
    }
    return qint64(q);
}

// Typed decimal text to units of 10^-places, halves away from zero. The digits
// are taken as written, never through a binary double.
std::optional<qint64> parseScaled(const QString &text, int places, qint64 maxUnits, ParseError *why)
{
    auto refuse = [why](ParseError e) -> std::optional<qint64> {
        if (why)
            *why = e;
        return std::nullopt;
    };
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int exponent = 0;
    const qsizetype e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        QString ex = t.mid(e + 1);
        t = t.left(e);
        bool ok = false;
        const int v = ex.toInt(&ok);
        // toInt ignores surrounding spaces, so "1e 5" has to be refused separately.
        if (!ok || ex.isEmpty() || ex.contains(QLatin1Char(' ')))
            return refuse(ParseError::NotANumber);
        if (v > 40)
            return refuse(ParseError::OutOfRange);
        // The clamp keeps the shift computed below within a small range.
        exponent = v < -400 ? -400 : v;
    }
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    const QString frac = point < 0 ? QString() : t.mid(point + 1);
    // ".5" and "5." pass, a lone "." or an empty text does not.
    if (whole.isEmpty() && frac.isEmpty())
        return refuse(ParseError::NotANumber);
    QString digits = whole + frac;
    // This also turns away a second sign, a second point and inner spaces.
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return refuse(ParseError::NotANumber);
    // "1.255" with two places gives digits 1255 and shift -1: the last 5 is cut off and sets up,
    // leaving 125 + 1 = 126.
    int shift = exponent - int(frac.size()) + places;  // value = digits × 10^(shift - places)
    // Leading zeros go so that the length test further down counts only significant digits.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    bool up = false;
    if (shift < 0) {
        const qsizetype drop = -qsizetype(shift);
        // More places are dropped than there are digits, so the value is below a tenth of a unit
        // and rounds to 0. "0.0005" as money has the digit 5 and drops two places.
        if (drop > digits.size()) {
            digits = QStringLiteral("0");
        } else {
            up = digits.at(digits.size() - drop) >= QLatin1Char('5');
            digits.chop(drop);
            if (digits.isEmpty())
                digits = QStringLiteral("0");
        }
        shift = 0;
    }
    // Zero is not padded, so "0e30" stays 0 and passes the length test.
    if (digits != QLatin1String("0"))
        digits += QString(shift, QLatin1Char('0'));
    // Eighteen digits plus the rounding step still fit in a qint64.
    if (digits.size() > 18)
        return refuse(ParseError::OutOfRange);
    qint64 units = digits.toLongLong() + (up ? 1 : 0);
    // Tested after rounding: 999999999.995 as money becomes 100000000000 cents and is refused. The
    // sign is applied afterwards, so the limit holds for both directions.
    if (units > maxUnits)
        return refuse(ParseError::OutOfRange);
    return negative ? -units : units;
}

// A stored double to units of 1/scale. A value that sits on a half (an older
// file's 0.285) is read through its decimal text, as it was typed.
qint64 storedUnits(double v, qint64 scale, int places)
{
    if (!std::isfinite(v))
        return 0;
    const double x = v * double(scale);
    // Converting a double beyond the qint64 range is undefined in C++, so large values are pinned
    // to ±9.0e18.
    if (std::fabs(x) >= 9.0e18)
        return x < 0 ? -qint64(9000000000000000000LL) : qint64(9000000000000000000LL);
    const double r = std::round(x);
    // 0.285 × 100 comes out just under 28.5 and would round to 28. Its 15-digit text is "0.285",
    // which parses to 29. If the text is refused, the plain rounding stands.
    if (std::fabs(std::fabs(x - std::trunc(x)) - 0.5) < 1e-6) {
        if (const auto u = parseScaled(QString::number(v, 'g', 15), places,
                                       std::numeric_limits<qint64>::max(), nullptr))
            return *u;
    }
    return qint64(r);
}

double storedDouble(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

// Shortest decimal text of units with the given number of places.
QString unitsText(qint64 units, qint64 scale, int places, bool keepAll)
{
    const bool negative = units < 0;
    // Adding 1 before negating avoids overflow at the lowest qint64, whose magnitude has no
    // positive counterpart.
    const quint64 a = negative ? quint64(-(units + 1)) + 1 : quint64(units);
    QString s = QString::number(a / quint64(scale));
    // The padding keeps 5 cents as "05", giving "0.05" rather than "0.5".
    QString f = QString::number(a % quint64(scale)).rightJustified(places, QLatin1Char('0'));
    if (!keepAll)
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
    if (!f.isEmpty())
        s += QLatin1Char('.') + f;
    if (negative && a != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

}  // namespace

std::optional<Money> Money::parse(const QString &text, ParseError *why)
{
    const auto u = parseScaled(text, 2, kMaxCents, why);
    if (!u)
        return std::nullopt;
    return fromCents(*u);
}

Money Money::fromStored(const QVariant &v) { return fromStored(storedDouble(v)); }
Money Money::fromStored(double v) { return fromCents(storedUnits(v, 100, 2)); }
QVariant Money::toStored() const { return QVariant(toStoredDouble()); }

QString Money::twoDecimals() const { return unitsText(m_cents, 100, 2, true); }
QString Money::shortest() const { return unitsText(m_cents, 100, 2, false); }
QString Money::yuanText() const { return shortest() + QStringLiteral("元"); }

Money Money::times(Rate r, Round mode) const
{
    // 1999 cents at rate 0.85 is 1999 × 850000 ÷ 1000000 = 1699.15, so 1699 cents.
    return fromCents(roundDiv(Wide(m_cents) * r.micro(), Rate::kScale, mode));
}

Money Money::times(Quantity q, Round mode) const
{
    return fromCents(roundDiv(Wide(m_cents) * q.milli(), Quantity::kScale, mode));
}

Money Money::times(Quantity q, Rate r, Round mode) const
{
    // Both factors go into one division because rounding after each would drift: 1 cent × 0.5 ×
    // 0.5 is 0.25 and gives 0, whereas two steps with halves away from zero would give 1.
    return fromCents(roundDiv(Wide(m_cents) * q.milli() * r.micro(), Wide(Quantity::kScale) * Rate::kScale, mode));
}

Money Money::share(qint64 part, qint64 whole, Round mode) const
{
    if (whole == 0)
        return {};
    Wide n = Wide(m_cents) * part;
    // roundDiv needs a positive divisor, so the sign moves to the numerator.
    if (whole < 0) {
        n = -n;
        whole = -whole;
    }
    return fromCents(roundDiv(n, whole, mode));
}

Money Money::dividedBy(Quantity q, Round mode) const
{
    // Dividing by milli ÷ 1000 is multiplying by 1000 ÷ milli: 1000 cents over 3 pieces is 1000 ×
    // 1000 ÷ 3000, or 333. A zero quantity ends in share's zero check.
    return share(Quantity::kScale, q.milli(), mode);
}

qint64 Money::wholeUnitsOf(Money per) const
{
    if (per.m_cents <= 0)
        return 0;
    return m_cents / per.m_cents;
}

std::optional<Quantity> Quantity::parse(const QString &text, ParseError *why)
{
    const auto u = parseScaled(text, 3, kMaxMilli, why);
    if (!u)
        return std::nullopt;
    return fromMilli(*u);
}

Quantity Quantity::fromStored(const QVariant &v) { return fromStored(storedDouble(v)); }
Quantity Quantity::fromStored(double v) { return fromMilli(storedUnits(v, kScale, 3)); }
QVariant Quantity::toStored() const { return QVariant(toStoredDouble()); }
QString Quantity::shortest() const { return unitsText(m_milli, kScale, 3, false); }

// 1.5 × 3 is 4500 thousandths, which truncates to 4.
qint64 Quantity::timesWhole(qint64 n) const { return roundDiv(Wide(m_milli) * n, kScale, Round::TowardZero); }

std::optional<Rate> Rate::parse(const QString &text)
{
    // The limit is 999999999 counted in millionths, and the reason for a refusal is not passed on.
    const auto u = parseScaled(text, 6, 999999999LL * kScale, nullptr);
    if (!u)
        return std::nullopt;
    return fromMicro(*u);
}

Rate Rate::fromStored(const QVariant &v) { return fromStored(storedDouble(v)); }
Rate Rate::fromStored(double v) { return fromMicro(storedUnits(v, kScale, 6)); }
QVariant Rate::toStored() const { return QVariant(toStoredDouble()); }
QString Rate::shortest() const { return unitsText(m_micro, kScale, 6, false); }

Rate Rate::ratio(Money part, Money whole)
{
    if (whole.cents() == 0)
        return {};
    // Scaling before dividing keeps six places: 1 part in 3 gives 333333 millionths.
    Wide n = Wide(part.cents()) * kScale;
    Wide d = whole.cents();
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return fromMicro(roundDiv(n, d, Round::HalfAwayFromZero));
}

QString Rate::twoDecimals() const
{
    // Millionths become hundredths by dividing by 10000: 855000 is 85.5, rounds to 86 and shows as
    // "0.86".
    return unitsText(roundDiv(m_micro, kScale / 100, Round::HalfAwayFromZero), 100, 2, true);
}

}  // namespace num
