#pragma once
// Exact amounts: money in whole cents, quantities in thousandths, rates and
// factors in millionths. Every product with money is computed exactly and
// rounded once, in the mode its caller names. Nothing converts from a double
// implicitly: a stored value comes in through fromStored, typed text through
// parse.

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace num {

enum class Round {
    HalfAwayFromZero,  // dialog and field amounts
    HalfEven,          // line amounts
    TowardZero,        // points and other truncations
};

// Why a typed amount was refused.
enum class ParseError { NotANumber, OutOfRange };

class Rate;
class Quantity;

class Money {
public:
    // The largest amount the money rule takes: nine integer digits.
    static constexpr qint64 kMaxCents = 99999999999;

    constexpr Money() = default;
    static constexpr Money fromCents(qint64 c) { Money m; m.m_cents = c; return m; }
    static constexpr Money yuan(qint64 whole) { return fromCents(whole * 100); }

    // The money rule for typed text: a finite decimal (an exponent is taken),
    // rounded to the cent with halves away from zero ("0.005" is 0.01), at
    // most nine integer digits. The sign is the caller's rule.
    static std::optional<Money> parse(const QString &text, ParseError *why = nullptr);
    // A value read from a money column, rounded to the cent; NULL or text
    // that is no number is 0.
    static Money fromStored(const QVariant &v);
    static Money fromStored(double v);
    // The number written to a money column: exactly a whole number of cents.
    QVariant toStored() const;
    double toStoredDouble() const { return double(m_cents) / 100.0; }

    constexpr qint64 cents() const { return m_cents; }
    constexpr bool isZero() const { return m_cents == 0; }
    constexpr bool isNegative() const { return m_cents < 0; }
    constexpr bool inRange() const { return m_cents <= kMaxCents && m_cents >= -kMaxCents; }
    constexpr Money abs() const { return fromCents(m_cents < 0 ? -m_cents : m_cents); }

    // "12.50"
    QString twoDecimals() const;
    // "12.5", "30", "-0.05"
    QString shortest() const;
    // shortest() followed by "元"
    QString yuanText() const;

    constexpr Money operator+(Money o) const { return fromCents(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return fromCents(m_cents - o.m_cents); }
    constexpr Money operator-() const { return fromCents(-m_cents); }
    constexpr Money &operator+=(Money o) { m_cents += o.m_cents; return *this; }
    constexpr Money &operator-=(Money o) { m_cents -= o.m_cents; return *this; }
    constexpr auto operator<=>(const Money &) const = default;

    // Exact multiples.
    constexpr Money times(qint64 n) const { return fromCents(m_cents * n); }
    // Exact product, rounded once to the cent.
    Money times(Rate r, Round mode) const;
    Money times(Quantity q, Round mode) const;
    Money times(Quantity q, Rate r, Round mode) const;
    // this × part ÷ whole, rounded once (a share of this amount); 0 when whole is 0.
    Money share(qint64 part, qint64 whole, Round mode) const;
    // this ÷ q, rounded once (a unit price from an amount); 0 when q is 0.
    Money dividedBy(Quantity q, Round mode) const;
    // How many whole units of per fit in this, toward zero (points from an
    // amount and a base); 0 when per is not above 0.
    qint64 wholeUnitsOf(Money per) const;

private:
    qint64 m_cents = 0;
};

// Quantities and counts: three decimals.
class Quantity {
public:
    static constexpr qint64 kScale = 1000;
    static constexpr qint64 kMaxMilli = 999999999LL * kScale;

    constexpr Quantity() = default;
    static constexpr Quantity fromMilli(qint64 m) { Quantity q; q.m_milli = m; return q; }
    static constexpr Quantity whole(qint64 n) { return fromMilli(n * kScale); }
    // A finite decimal of at most nine integer digits, rounded to three
    // places (halves away from zero).
    static std::optional<Quantity> parse(const QString &text, ParseError *why = nullptr);
    static Quantity fromStored(const QVariant &v);
    static Quantity fromStored(double v);
    QVariant toStored() const;
    double toStoredDouble() const { return double(m_milli) / double(kScale); }

    constexpr qint64 milli() const { return m_milli; }
    constexpr bool isZero() const { return m_milli == 0; }
    constexpr bool isNegative() const { return m_milli < 0; }
    constexpr bool isWhole() const { return m_milli % kScale == 0; }
    constexpr bool inRange() const { return m_milli <= kMaxMilli && m_milli >= -kMaxMilli; }
    // Whole part toward zero.
    constexpr qint64 wholePart() const { return m_milli / kScale; }
    // The shortest decimal form: "1", "0.5", "2.125".
    QString shortest() const;

    constexpr Quantity operator+(Quantity o) const { return fromMilli(m_milli + o.m_milli); }
    constexpr Quantity operator-(Quantity o) const { return fromMilli(m_milli - o.m_milli); }
    constexpr Quantity operator-() const { return fromMilli(-m_milli); }
    constexpr Quantity &operator+=(Quantity o) { m_milli += o.m_milli; return *this; }
    constexpr Quantity &operator-=(Quantity o) { m_milli -= o.m_milli; return *this; }
    constexpr auto operator<=>(const Quantity &) const = default;

    // n × this, toward zero, as a whole number (points of an item).
    qint64 timesWhole(qint64 n) const;

private:
    qint64 m_milli = 0;
};

// Rates and factors (discounts, level rates, commission ratios): six decimals.
class Rate {
public:
    static constexpr qint64 kScale = 1000000;

    constexpr Rate() = default;
    static constexpr Rate fromMicro(qint64 m) { Rate r; r.m_micro = m; return r; }
    static constexpr Rate one() { return fromMicro(kScale); }
    static std::optional<Rate> parse(const QString &text);
    // A stored factor, rounded to six places.
    static Rate fromStored(const QVariant &v);
    static Rate fromStored(double v);
    QVariant toStored() const;
    double toStoredDouble() const { return double(m_micro) / double(kScale); }

    constexpr qint64 micro() const { return m_micro; }
    constexpr bool isZero() const { return m_micro == 0; }
    QString shortest() const;
    constexpr auto operator<=>(const Rate &) const = default;

    // The rate of part in whole, rounded to six places (halves away); 0 when
    // whole is 0.
    static Rate ratio(Money part, Money whole);

    // "0.85": two decimals, halves away from zero (a rate as a field shows it).
    QString twoDecimals() const;

private:
    qint64 m_micro = 0;
};

}  // namespace num
