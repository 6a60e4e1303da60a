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
    void rowsReadInPartsReadAsOne();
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

void TestListRows::rowsReadInPartsReadAsOne()
{
    // Parts are kept as read, not copied into one: every cell reads back as
    // the one statement's, the first part's rows, an empty part's place and
    // the parts after it included, and rows picked, changed or added after
    // them land where they belong.
    TestDatabase t;
    const QString sql = "with v(n,a,b,c) as (values (1,'甲','2024-01-01 10:00:00',1.5),(2,'甲','2024-01-01 10:00:00',null),"
                        "(3,'乙',null,2),(4,'乙','',2.25),(5,'丙','2024-01-02 09:00:00',-1),(6,'丙','x',0)) "
                        "select * from v where n>=:lo and n<:hi";
    auto range = [](int lo, int hi) { return db::Params{{"lo", lo}, {"hi", hi}}; };
    ListRows rows = ListRows::read(t.db(), sql, QList<db::Params>{range(1, 3), range(3, 3), range(3, 4), range(4, 7)});
    const db::Rows whole = t.db().query(sql, range(1, 7));
    QCOMPARE(rows.count(), 6);
    QCOMPARE(rows.toRows().rows, whole.rows);
    for (int r = 0; r < whole.count(); ++r)
        for (int c = 0; c < whole.columns.size(); ++c) {
            QCOMPARE(rows.isNull(r, c), whole.rows[r][c].isNull());
            QCOMPARE(rows.text(r, c), whole.rows[r][c].toString());
            QCOMPARE(rows.utf8(r, c), whole.rows[r][c].typeId() == QMetaType::QString
                                          ? QByteArrayView(whole.rows[r][c].toString().toUtf8())
                                          : QByteArrayView());
        }
    QCOMPARE(rows.money(3, "c"), num::Money::fromCents(225));

    const ListRows picked = rows.picked({5, 2, 0});
    QCOMPARE(picked.toRows().rows, (QList<QVariantList>{whole.rows[5], whole.rows[2], whole.rows[0]}));

    rows.setInteger(4, 3, 7);
    QCOMPARE(rows.integer(4, 3), 7);
    QCOMPARE(rows.text(3, 3), QStringLiteral("2.25"));
    QCOMPARE(rows.text(5, 3), QStringLiteral("0"));

    rows.appendRows(ListRows::read(t.db(), sql, range(1, 2)));
    QCOMPARE(rows.count(), 7);
    QCOMPARE(rows.text(6, 1), QStringLiteral("甲"));
    QCOMPARE(rows.text(5, 1), QStringLiteral("丙"));
    QCOMPARE(rows.integer(4, 3), 7);

    // Rows read in parts appended to others.
    ListRows page = ListRows::read(t.db(), sql, range(6, 7));
    page.appendRows(ListRows::read(t.db(), sql, QList<db::Params>{range(1, 3), range(3, 7)}));
    QCOMPARE(page.count(), 7);
    QCOMPARE(page.toRows().rows.mid(1), whole.rows);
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
