// Rows of a list held compactly: every cell reads back as the statement gave
// it (texts repeated from the row above, empty and missing values, whole and
// fractional numbers), pages appended keep their texts, and rows made by a
// command hold their dates in the stored form.

#include "core/ListModel.h"
#include "tests/TestSupport.h"

#include <QtTest>

class TestListRows : public QObject {
    Q_OBJECT
private slots:
    void cellsReadBackAsTheStatementGaveThem_data();
    void cellsReadBackAsTheStatementGaveThem();
    void appendedPagesKeepTheirTexts();
    void commandRowsHoldStoredDates();
};

void TestListRows::cellsReadBackAsTheStatementGaveThem_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("texts repeated from the row above")
        << "select * from (values ('2024-01-01 10:00:00','会员1','现金'),('2024-01-01 10:00:00','会员1','微信'),"
           "('2024-01-01 10:00:00','会员2','微信'),('2024-01-01 10:00:01','会员2','微信'))";
    QTest::newRow("empty and missing values")
        << "select * from (values ('',null,'a'),(null,'',''),('','x',null),('x','x','x'))";
    QTest::newRow("whole and fractional numbers, and texts that look like them")
        << "select * from (values (1,2.5,'3'),(1,-0.01,'3'),(9007199254740993,1e300,'0.10'),(0,0.0,''))";
    QTest::newRow("a column that is text in one row and a number in the next")
        << "select * from (values ('12',12),(12,'12'),('12',12))";
}

void TestListRows::cellsReadBackAsTheStatementGaveThem()
{
    QFETCH(QString, sql);
    // Values of mixed kinds in one column are the file engine's own.
    TestDatabase t(TestDatabase::File);
    const db::Rows expected = t.db().query(sql);
    const ListRows rows = ListRows::read(t.db(), sql);
    QCOMPARE(rows.columns, expected.columns);
    QCOMPARE(rows.count(), expected.count());
    for (int r = 0; r < expected.count(); ++r)
        for (int c = 0; c < expected.columns.size(); ++c) {
            const QVariant want = expected.rows[r][c];
            const QVariant got = rows.value(r, c);
            QVERIFY2(got.typeId() == want.typeId() && got == want,
                     qPrintable(QStringLiteral("row %1 column %2: %3 for %4").arg(r).arg(c).arg(got.toString(), want.toString())));
            QCOMPARE(rows.isNull(r, c), want.isNull());
            QCOMPARE(rows.text(r, c), want.toString());
        }
    QCOMPARE(rows.toRows().rows, expected.rows);
}

void TestListRows::appendedPagesKeepTheirTexts()
{
    TestDatabase t;
    ListRows first = ListRows::read(t.db(), "select * from (values ('甲','一'),('乙','一')) as v");
    const ListRows second = ListRows::read(t.db(), "select * from (values ('乙','二'),('丙','二')) as v");
    first.appendRows(second);
    QCOMPARE(first.count(), 4);
    QStringList cells;
    for (int r = 0; r < first.count(); ++r)
        cells << first.text(r, 0) + first.text(r, 1);
    QCOMPARE(cells, (QStringList{"甲一", "乙一", "乙二", "丙二"}));
    // Rows of another statement are refused, not mixed in.
    QVERIFY_THROWS_EXCEPTION(db::Error, first.appendRows(ListRows::read(t.db(), "select 1")));
}

void TestListRows::commandRowsHoldStoredDates()
{
    db::Rows made;
    made.columns = QStringList{"日期", "时间", "金额"};
    made.rows << QVariantList{QDate(2024, 2, 29), QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)), 12.5};
    const ListRows rows = ListRows::of(made);
    QCOMPARE(rows.text(0, "日期"), QStringLiteral("2024-02-29 00:00:00"));
    QCOMPARE(rows.text(0, "时间"), QStringLiteral("2024-03-01 23:59:59"));
    char buf[10];
    QCOMPARE(rows.day(0, 1, buf), QByteArrayView("2024-03-01"));
    QCOMPARE(rows.money(0, "金额"), num::Money::fromCents(1250));
}

QTEST_MAIN(TestListRows)
#include "tst_listrows.moc"
