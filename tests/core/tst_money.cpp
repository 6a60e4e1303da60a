// Exact money, quantities and rates.

#include "core/Money.h"

#include <QtTest>

using num::Money;
using num::ParseError;
using num::Quantity;
using num::Rate;
using num::Round;

// Pins down exact decimal arithmetic: amounts are counted in whole cents, quantities in
// thousandths and rates in millionths, so a sum is integer work and a product or quotient is
// rounded to one of those steps. Functions ending in _data build tables, and Qt Test runs the slot
// of the matching name once for each row; the remaining slots run once. The slots share no state,
// so each can be run alone. Together they fix the rounding of ties, the accepted range and the
// zero result for a zero divisor.
class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void shownForms_data();
    void shownForms();
    void sumsThatDoublesGetWrong();
    void products_data();
    void products();
    void shares();
    void stored_data();
    void stored();
    void quantities();
    void ratio();
};

// Accepted rows fill why with 0 and refused rows fill cents with 0, because parse() compares cents
// for accepted text and why for refused text.
void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<int>("why");
    // The reasons travel as int because the column is declared int. Qt Test aborts when a cell's
    // type differs from its column's, which is also why the cents are wrapped in qint64.
    const int nan = int(ParseError::NotANumber), range = int(ParseError::OutOfRange);
    QTest::newRow("plain") << "12.34" << true << qint64(1234) << 0;
    QTest::newRow("spaces and plus") << " +7 " << true << qint64(700) << 0;
    QTest::newRow("half cent up") << "0.005" << true << qint64(1) << 0;
    QTest::newRow("negative half cent") << "-0.005" << true << qint64(-1) << 0;
    QTest::newRow("below half") << "0.00499999" << true << qint64(0) << 0;
    // The double nearest to 0.285 lies slightly below it, so a detour through binary could give
    // 28. Read as decimal text it is exactly 28.5 cents, a tie that goes away from zero to 29.
    QTest::newRow("typed 0.285 stays a half") << "0.285" << true << qint64(29) << 0;
    QTest::newRow("leading point") << ".5" << true << qint64(50) << 0;
    QTest::newRow("trailing point") << "5." << true << qint64(500) << 0;
    QTest::newRow("exponent") << "1.5e2" << true << qint64(15000) << 0;
    // 125e-3 is 0.125, or 12.5 cents, so the tie rule applies after the exponent and gives 13.
    QTest::newRow("negative exponent") << "125e-3" << true << qint64(13) << 0;
    QTest::newRow("nine digits") << "999999999.99" << true << qint64(99999999999) << 0;
    // The bound holds for the rounded amount: this text rounds to 100000000000 cents, one more
    // than the largest accepted 99999999999.
    QTest::newRow("nine digits rounding over") << "999999999.995" << false << qint64(0) << range;
    QTest::newRow("ten digits") << "1000000000" << false << qint64(0) << range;
    QTest::newRow("long digits") << "123456789012345678901234" << false << qint64(0) << range;
    // Well-formed text that is too large must be reported as out of range, not as text that is no
    // number.
    QTest::newRow("huge exponent") << "1e300" << false << qint64(0) << range;
    QTest::newRow("empty") << "" << false << qint64(0) << nan;
    QTest::newRow("point only") << "." << false << qint64(0) << nan;
    QTest::newRow("letters") << "12a" << false << qint64(0) << nan;
    QTest::newRow("two points") << "1.2.3" << false << qint64(0) << nan;
    QTest::newRow("inf") << "inf" << false << qint64(0) << nan;
    QTest::newRow("nan") << "nan" << false << qint64(0) << nan;
    // A comma is neither a decimal nor a grouping mark here; the text is refused rather than read
    // as 1.5 or 15.
    QTest::newRow("comma") << "1,5" << false << qint64(0) << nan;
    QTest::newRow("bare exponent") << "1e" << false << qint64(0) << nan;
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, cents);
    QFETCH(int, why);
    ParseError e = ParseError::NotANumber;
    const auto m = Money::parse(text, &e);
    QCOMPARE(m.has_value(), ok);
    // A failed QCOMPARE returns from the slot, so m is dereferenced only when it holds a value.
    if (ok)
        QCOMPARE(m->cents(), cents);
    else
        QCOMPARE(int(e), why);
}

void TestMoney::shownForms_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("two");
    QTest::addColumn<QString>("shortest");
    QTest::newRow("zero") << qint64(0) << "0.00" << "0";
    QTest::newRow("whole") << qint64(3000) << "30.00" << "30";
    QTest::newRow("tenths") << qint64(1250) << "12.50" << "12.5";
    QTest::newRow("cents") << qint64(5) << "0.05" << "0.05";
    // The whole part of -5 cents is 0, which has no sign of its own, so the minus has to be taken
    // from the amount itself.
    QTest::newRow("negative") << qint64(-5) << "-0.05" << "-0.05";
    QTest::newRow("largest") << qint64(99999999999) << "999999999.99" << "999999999.99";
}

void TestMoney::shownForms()
{
    QFETCH(qint64, cents);
    QFETCH(QString, two);
    QFETCH(QString, shortest);
    const Money m = Money::fromCents(cents);
    QCOMPARE(m.twoDecimals(), two);
    QCOMPARE(m.shortest(), shortest);
    QCOMPARE(m.yuanText(), shortest + QStringLiteral("元"));
}

void TestMoney::sumsThatDoublesGetWrong()
{
    // The parsed optional is dereferenced unchecked, so the helper may be given valid amounts
    // only.
    auto m = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    // In doubles this sum is 0.30000000000000004; in cents it is 10 + 20 = 30.
    QCOMPARE((m("0.1") + m("0.2")).cents(), qint64(30));
    QCOMPARE(m("129.26") - m("29.26"), Money::yuan(100));
    QCOMPARE(m("0.7") - m("0.2"), m("0.5"));
    const Money returned = m("19.90") + m("9.90") + m("0.20");
    QCOMPARE(returned, Money::yuan(30));
    // Counts complete units: 3000 / 1000 is 3, and with one cent less 2999 / 1000 drops to 2.
    QCOMPARE(returned.wholeUnitsOf(Money::yuan(10)), qint64(3));
    QCOMPARE((returned - Money::fromCents(1)).wholeUnitsOf(Money::yuan(10)), qint64(2));
    // A unit of zero yields 0 instead of a division by zero.
    QCOMPARE(Money::yuan(5).wholeUnitsOf(Money()), qint64(0));
}

// The expected value is cents × quantity × rate, rounded one time in the given mode. The mode
// travels as int and is turned back into Round by products().
void TestMoney::products_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("expected");
    const int away = int(Round::HalfAwayFromZero), even = int(Round::HalfEven), cut = int(Round::TowardZero);
    // 0.25 × 0.5 = 0.125: a half cent each way.
    QTest::newRow("half even down") << qint64(25) << "1" << "0.5" << even << qint64(12);
    // 75 × 0.5 is 37.5, and the even neighbour is 38; in the row above, 12.5 goes down to 12. The
    // pair shows that the tie follows evenness and not a direction.
    QTest::newRow("half even up") << qint64(75) << "1" << "0.5" << even << qint64(38);
    QTest::newRow("half away") << qint64(25) << "1" << "0.5" << away << qint64(13);
    QTest::newRow("half away negative") << qint64(-25) << "1" << "0.5" << away << qint64(-13);
    QTest::newRow("half even negative") << qint64(-25) << "1" << "0.5" << even << qint64(-12);
    QTest::newRow("toward zero") << qint64(99) << "1" << "0.5" << cut << qint64(49);
    QTest::newRow("toward zero negative") << qint64(-99) << "1" << "0.5" << cut << qint64(-49);
    QTest::newRow("88 at 0.85") << qint64(8800) << "1" << "0.85" << even << qint64(7480);
    // 3333 × 3 × 0.9 is 8999.1, so 8999. Rounding the discounted unit price first would give 3000
    // × 3 = 9000, which is why both factors go into one call.
    QTest::newRow("quantity and rate once") << qint64(3333) << "3" << "0.9" << even << qint64(8999);
    // 1999 × 2.125 is 4247.875, which rounds to 4248.
    QTest::newRow("thousandths") << qint64(1999) << "2.125" << "1" << even << qint64(4248);
    // The product passes 64 bits before it is divided back.
    QTest::newRow("largest price at a rate") << qint64(99999999999) << "1" << "0.999999" << even
                                             << qint64(99999899999);
}

void TestMoney::products()
{
    QFETCH(qint64, cents);
    QFETCH(QString, quantity);
    QFETCH(QString, rate);
    QFETCH(int, mode);
    QFETCH(qint64, expected);
    const auto q = Quantity::parse(quantity);
    const auto r = Rate::parse(rate);
    // Both texts must have parsed before q and r are dereferenced below.
    QVERIFY(q && r);
    QCOMPARE(Money::fromCents(cents).times(*q, *r, Round(mode)).cents(), expected);
    // For a quantity of exactly one (1000 thousandths) the overload that takes just a rate has to
    // agree with the general one.
    if (q->milli() == Quantity::kScale)
        QCOMPARE(Money::fromCents(cents).times(*r, Round(mode)).cents(), expected);
}

void TestMoney::shares()
{
    // What is left of 90 paid for 3 lines of 40: one unit is 30.
    QCOMPARE(Money::yuan(90).share(1, 3, Round::HalfAwayFromZero), Money::yuan(30));
    // share(part, whole) is the amount × part / whole: 10000 / 3 gives 3333 and the next line's
    // 20000 / 3 gives 6667, so these two shares add up to the full 10000.
    QCOMPARE(Money::yuan(100).share(1, 3, Round::HalfAwayFromZero).cents(), qint64(3333));
    QCOMPARE(Money::yuan(100).share(2, 3, Round::HalfAwayFromZero).cents(), qint64(6667));
    // A whole of zero gives a zero amount, while the negative whole on the next line carries its
    // sign into the result.
    QCOMPARE(Money::yuan(100).share(1, 0, Round::HalfAwayFromZero), Money());
    QCOMPARE(Money::yuan(100).share(1, -4, Round::HalfAwayFromZero), Money::yuan(-25));
    QCOMPARE(Money::yuan(10).dividedBy(Quantity::whole(3), Round::HalfEven).cents(), qint64(333));
    // A default Quantity is zero, and dividing by it gives zero money.
    QCOMPARE(Money::yuan(10).dividedBy(Quantity(), Round::HalfEven), Money());
}

// The values are doubles as a database column may hold them, some a little off the decimal that
// was meant.
void TestMoney::stored_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("binary fraction below") << 99.999999999999986 << qint64(10000);
    QTest::newRow("binary fraction of a half") << 0.4999999999999999 << qint64(50);
    // The double lies just under 0.285, yet the result must be 29 as for the typed text, so
    // rounding has to treat the value as the decimal it stands for.
    QTest::newRow("an older half cent") << 0.285 << qint64(29);
    QTest::newRow("negative") << -12.345 << qint64(-1235);
    QTest::newRow("nine digits") << 999999999.99 << qint64(99999999999);
    // Infinity has no count of cents and reads as a zero amount.
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << qint64(0);
}

void TestMoney::stored()
{
    QFETCH(double, value);
    QFETCH(qint64, cents);
    const Money m = Money::fromStored(value);
    QCOMPARE(m.cents(), cents);
    // Written back, it reads as the same cents, and as the nearest double to them.
    QCOMPARE(Money::fromStored(m.toStored()).cents(), cents);
    QCOMPARE(m.toStored().toDouble(), double(cents) / 100.0);
    // A null value reads as zero and numeric text is converted. These two checks do not depend on
    // the row and are repeated with each one.
    QCOMPARE(Money::fromStored(QVariant()).cents(), qint64(0));
    QCOMPARE(Money::fromStored(QVariant(QStringLiteral("12.5"))).cents(), qint64(1250));
}

void TestMoney::quantities()
{
    auto q = [](const char *t) { return *Quantity::parse(QString::fromLatin1(t)); };
    // In doubles this leaves about 5.55e-17 instead of zero. The same residue is fed to fromStored
    // below and must show as 0.
    QVERIFY((q("0.1") + q("0.2") - q("0.3")).isZero());
    QCOMPARE((q("0.1") + q("0.2") - q("0.3")).shortest(), QString("0"));
    QCOMPARE(q("2.5").shortest(), QString("2.5"));
    // Half a thousandth is a tie and goes up to 1.
    QCOMPARE(q("0.0005").milli(), qint64(1));
    QCOMPARE(Quantity::fromStored(5.55111512312578e-17).shortest(), QString("0"));
    QVERIFY(!Quantity::parse("1000000000").has_value());
    QVERIFY(!Quantity::parse("x").has_value());
    // 2.5 × 3 is 7.5, and the fraction is cut toward zero: 7, and -7 for the negative quantity.
    QCOMPARE(q("2.5").timesWhole(3), qint64(7));
    QCOMPARE(q("-2.5").timesWhole(3), qint64(-7));
    QVERIFY(q("3").isWhole());
    QVERIFY(!q("3.5").isWhole());
}

void TestMoney::ratio()
{
    QCOMPARE(Rate::ratio(Money::yuan(30), Money::yuan(40)).shortest(), QString("0.75"));
    QCOMPARE(Rate::ratio(Money::yuan(1), Money::yuan(3)).micro(), qint64(333333));
    // A zero denominator gives a rate of zero.
    QCOMPARE(Rate::ratio(Money::yuan(1), Money()).micro(), qint64(0));
    QCOMPARE(Rate::fromStored(0.85).micro(), qint64(850000));
    QCOMPARE(Rate::fromStored(0.85).shortest(), QString("0.85"));
    // The field form: two decimals, halves away from zero.
    QCOMPARE(Rate::one().twoDecimals(), QString("1.00"));
    QCOMPARE(Rate::fromMicro(5000).twoDecimals(), QString("0.01"));
    QCOMPARE(Rate::fromMicro(-5000).twoDecimals(), QString("-0.01"));
    // 4999 millionths is 0.004999, just under the half that turns 5000 into 0.01.
    QCOMPARE(Rate::fromMicro(4999).twoDecimals(), QString("0.00"));
    QCOMPARE(Rate::fromMicro(10000050).twoDecimals(), QString("10.00"));
}

// No application object is created; the slots work on plain values and need no event loop.
QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
