// Money, number and date text.

#include "core/Numbers.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void centsRoundHalfToEven_data();
    void centsRoundHalfToEven();
    void moneyFieldRoundsHalfAway_data();
    void moneyFieldRoundsHalfAway();
    void shortestForm_data();
    void shortestForm();
    void twoDecimals();
    void parsing_data();
    void parsing();
    void moneyRule_data();
    void moneyRule();
    void dates();
    void fixed4_data();
    void fixed4();
};

void TestNumbers::centsRoundHalfToEven_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.125 at 1 -> 0.12") << 0.125 << 1.0 << 0.12;
    QTest::newRow("0.375 at 1 -> 0.38") << 0.375 << 1.0 << 0.38;
    QTest::newRow("0.135 at 1 -> 0.14") << 0.135 << 1.0 << 0.14;
    QTest::newRow("88 at 0.85") << 88.0 << 0.85 << 74.8;
    QTest::newRow("negative half") << -0.125 << 1.0 << -0.12;
}

void TestNumbers::centsRoundHalfToEven()
{
    QFETCH(double, price);
    QFETCH(double, rate);
    QFETCH(double, expected);
    // (100 x p) x d, the factor order of a bill line
    QCOMPARE(num::centsHalfEven((100 * price) * rate), expected);
}

void TestNumbers::moneyFieldRoundsHalfAway_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("0.125") << 0.125 << 0.13;
    QTest::newRow("2.5 cents up") << 10.005 << 10.01;
    QTest::newRow("negative") << -0.125 << -0.13;
    QTest::newRow("plain") << 35.5 << 35.5;
}

void TestNumbers::moneyFieldRoundsHalfAway()
{
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(num::moneyField(in), out);
}

void TestNumbers::shortestForm_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5") << 12.5 << "12.5";
    QTest::newRow("30") << 30.0 << "30";
    QTest::newRow("1500") << 1500.0 << "1500";
    QTest::newRow("100") << 100.0 << "100";
    QTest::newRow("0.1+0.2 stays short") << 0.1 + 0.2 << "0.3";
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
    QCOMPARE(num::yuan(12.5), QString("12.5元"));
    QCOMPARE(num::truncPoints(9.99), qint64(9));
    QCOMPARE(num::truncPoints(-9.99), qint64(-9));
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
    QTest::addColumn<double>("value");
    QTest::newRow("cents") << "88.5" << true << 88.5;
    QTest::newRow("rounded to the cent") << "100.123456" << true << 100.12;
    QTest::newRow("half away from zero") << "0.125" << true << 0.13;
    QTest::newRow("negative kept") << "-12" << true << -12.0;
    QTest::newRow("nine digits") << "999999999.99" << true << 999999999.99;
    QTest::newRow("ten digits") << "1000000000" << false << 0.0;
    QTest::newRow("rounds past the bound") << "999999999.999" << false << 0.0;
    QTest::newRow("huge") << "100000000000000000" << false << 0.0;
    QTest::newRow("1e308") << "1e308" << false << 0.0;
    QTest::newRow("not a number") << "abc" << false << 0.0;
}

void TestNumbers::moneyRule()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto v = num::parseMoney(text);
    QCOMPARE(v.has_value(), ok);
    if (ok) {
        QCOMPARE(*v, value);
        QCOMPARE(num::cents(*v), qint64(std::llround(value * 100)));
    }
    QVERIFY(!num::money(std::numeric_limits<double>::infinity()));
    QVERIFY(!num::quantity(1e308));
    QCOMPARE(*num::quantity(-2), -2.0);
}

void TestNumbers::dates()
{
    QCOMPARE(num::parseDate("2026-03-05"), std::optional<QDate>(QDate(2026, 3, 5)));
    QVERIFY(!num::parseDate("2026-02-30").has_value());
    QVERIFY(!num::parseDate("05.03.2026").has_value());
    QCOMPARE(num::dayEnd(QDate(2026, 3, 5)).toString("yyyy-MM-dd HH:mm:ss"), QString("2026-03-05 23:59:59"));
    QCOMPARE(num::dayStart(QDate(2026, 3, 5)).toString("yyyy-MM-dd HH:mm:ss"), QString("2026-03-05 00:00:00"));
    QCOMPARE(num::parseInteger("12"), std::optional<qint64>(12));
    QVERIFY(!num::parseInteger("1.5").has_value());
}

void TestNumbers::fixed4_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sum");
    QTest::newRow("tenths add exactly") << "0.1" << "0.2" << "0.3";
    QTest::newRow("four places") << "100.0001" << "-0.0001" << "100";
    QTest::newRow("negative") << "-5.5" << "2" << "-3.5";
}

void TestNumbers::fixed4()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, sum);
    const auto x = num::Fixed4::parse(a), y = num::Fixed4::parse(b);
    QVERIFY(x && y);
    QCOMPARE((*x + *y).toString(), sum);
    QVERIFY(!num::Fixed4::parse("1.00001").has_value());
    QVERIFY(!num::Fixed4::parse("abc").has_value());
    QVERIFY(!num::Fixed4::parse(".").has_value());
    QCOMPARE(num::Fixed4::fromDouble(0.1 + 0.2).toString(), QString("0.3"));
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
