// The walk-in card's long lists on the consumption page come a page at a
// time as the list scrolls, newest first, without a row lost or twice.

#include "consumption/ConsumptionPage.h"
#include "consumption/Customer.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/Schema.h"
#include "tests/TestSupport.h"

#include <QScrollBar>
#include <QTableView>
#include <QtTest>


class TestHistoryPaging : public QObject {
    Q_OBJECT
private slots:
    void walkInBillsFetchedAsTheListScrolls_data();
    void walkInBillsFetchedAsTheListScrolls();
    void withoutACountEveryRow();
};

void TestHistoryPaging::walkInBillsFetchedAsTheListScrolls_data()
{
    QTest::addColumn<int>("bills");
    QTest::addColumn<int>("firstShown");
    QTest::newRow("fewer than a page") << 150 << 150;
    QTest::newRow("exactly a page") << 200 << 200;
    QTest::newRow("several pages") << 450 << 200;
}

void TestHistoryPaging::walkInBillsFetchedAsTheListScrolls()
{
    QFETCH(int, bills);
    QFETCH(int, firstShown);
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + "/x.INI"};
    t.openIn(ctx.db);
    ctx.currentOperator = schema::kSuperUser;
    {
        db::Transaction tx(ctx.db);
        for (int i = 1; i <= bills; ++i)
            ctx.db.exec("insert into [会员消费] ([消费编号],[会员卡号],[消费金额],[消费日期]) values(:xfbh,'0000',:xfje,"
                        "'2025-01-01 10:00:00')",
                        {{"xfbh", QStringLiteral("20250101%1").arg(i, 3, 10, QLatin1Char('0'))}, {"xfje", i}});
        tx.commit();
    }
    ConsumptionPage page(ctx);
    page.resize(1200, 640);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.walkIn();
    RowsModel *history = page.historyModel();
    QCOMPARE(history->rowCount(), firstShown);
    QCOMPARE(history->text(0, "消费编号"), QStringLiteral("20250101%1").arg(bills, 3, 10, QLatin1Char('0')));
    // Scrolling to the end fetches the next pages until every bill is there.
    QTableView *list = page.historyList();
    for (int guard = 0; guard < 10 && history->canFetchMore({}); ++guard) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    QVERIFY(!history->canFetchMore({}));
    QCOMPARE(history->rowCount(), bills);
    QStringList numbers;
    for (int r = 0; r < history->rowCount(); ++r)
        numbers << history->text(r, "消费编号");
    QStringList sorted = numbers;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QCOMPARE(numbers, sorted);
}

// No count is every row, on either engine (a server refuses a negative limit).
void TestHistoryPaging::withoutACountEveryRow()
{
    TestDatabase t;
    db::Database &d = t.db();
    for (int i = 1; i <= 3; ++i) {
        d.exec("insert into [会员消费] ([消费编号],[会员卡号]) values(:xfbh,'0001')", {{"xfbh", QString::number(i)}});
        d.exec("insert into [挂帐单] ([挂帐单号],[会员卡号]) values(:n,'0001')", {{"n", QString::number(i)}});
    }
    QCOMPARE(consumption::historyRows(d, "0001").count(), 3);
    QCOMPARE(consumption::historyRows(d, "0001", 2).count(), 2);
    QCOMPARE(consumption::historyRows(d, "0001", -1, "3").count(), 2);
    QCOMPARE(consumption::hangRows(d, "0001").count(), 3);
    QCOMPARE(consumption::hangRows(d, "0001", 1).count(), 2);
}

QTEST_MAIN(TestHistoryPaging)
#include "tst_history_paging.moc"
