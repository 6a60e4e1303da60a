// Money, number and date text.

#include "core/Money.h"
#include "core/Numbers.h"

#include <QtTest>
#include <cmath>
#include <limits>

// Checks the helpers that turn doubles, integers and dates into text and back, together with the
// range and rounding of parsed amounts. The _data functions supply rows to the slots of the same
// name, and the others hold their cases inline. Refused input shows up as an empty optional, so a
// slot looks at has_value before it compares a value.
class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void shortestForm_data();
    void shortestForm();
    void twoDecimals();
    void parsing_data();
    void parsing();
    void moneyRule_data();
    void moneyRule();
    void dates();
};





void TestNumbers::shortestForm_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5") << 12.5 << "12.5";
    QTest::newRow("30") << 30.0 << "30";
    QTest::newRow("1500") << 1500.0 << "1500";
    QTest::newRow("100") << 100.0 << "100";
    // The double sum is 0.30000000000000004, so the shown form must drop the binary residue and
    // not print every digit that tells two doubles apart.
    QTest::newRow("0.1+0.2 stays short") << 0.1 + 0.2 << "0.3";
    // Negative zero loses its sign, as does -0.001 in twoDecimals() once it has rounded to zero.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("large") << 1234567.89 << "1234567.89";
}

void TestNumbers::shortestForm()
{
    QFETCH(double, v);
    QFETCH(QString, text);
    QCOMPARE(num::shortest(v), text);
}

void TestNumbers::twoDecimals()
{
    QCOMPARE(num::twoDecimals(35.5), QString("35.50"));
    QCOMPARE(num::twoDecimals(0), QString("0.00"));
    QCOMPARE(num::twoDecimals(-0.001), QString("0.00"));
}

void TestNumbers::parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.5" << true << 12.5;
    QTest::newRow("blanks") << "  3 " << true << 3.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
}

void TestNumbers::parsing()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto v = num::parseNumber(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

void TestNumbers::moneyRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("cents") << "88.5" << true << qint64(8850);
    // 100.123456 is 10012.3456 cents and rounds down to 10012.
    QTest::newRow("rounded to the cent") << "100.123456" << true << qint64(10012);
    QTest::newRow("half away from zero") << "0.125" << true << qint64(13);
    QTest::newRow("negative kept") << "-12" << true << qint64(-1200);
    QTest::newRow("nine digits") << "999999999.99" << true << qint64(99999999999);
    QTest::newRow("ten digits") << "1000000000" << false << qint64(0);
    // Rounding gives 1000000000.00, which has ten digits, so the amount is refused although the
    // typed whole part has nine.
    QTest::newRow("rounds past the bound") << "999999999.999" << false << qint64(0);
    // This is 10^19 cents, more than a qint64 can hold, so it must be refused and not wrapped
    // round to some other amount.
    QTest::newRow("huge") << "100000000000000000" << false << qint64(0);
    QTest::newRow("1e308") << "1e308" << false << qint64(0);
    QTest::newRow("not a number") << "abc" << false << qint64(0);
}

void TestNumbers::moneyRule()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, cents);
    const auto v = num::Money::parse(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(v->cents(), cents);
    // These two checks ignore the row: quantity() gives an empty result for a value far too large
    // and passes a negative one through unchanged.
    QVERIFY(!num::quantity(1e308));
    QCOMPARE(*num::quantity(-2), -2.0);
}

void TestNumbers::dates()
{
    QCOMPARE(num::parseDate("2026-03-05"), std::optional<QDate>(QDate(2026, 3, 5)));
    // A day the month does not have is refused, not rolled over into March.
    QVERIFY(!num::parseDate("2026-02-30").has_value());
    QVERIFY(!num::parseDate("05.03.2026").has_value());
    // The end of a day is its last whole second, 23:59:59, not midnight of the next day.
    QCOMPARE(num::dayEnd(QDate(2026, 3, 5)).toString("yyyy-MM-dd HH:mm:ss"), QString("2026-03-05 23:59:59"));
    QCOMPARE(num::dayStart(QDate(2026, 3, 5)).toString("yyyy-MM-dd HH:mm:ss"), QString("2026-03-05 00:00:00"));
    QCOMPARE(num::parseInteger("12"), std::optional<qint64>(12));
    // A fraction is refused rather than cut to 1.
    QVERIFY(!num::parseInteger("1.5").has_value());
}



// Creates a QCoreApplication without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
