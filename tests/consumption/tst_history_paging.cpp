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
    void endKeyReachesTheOldestBill_data();
    void endKeyReachesTheOldestBill();
    void withoutACountEveryRow();
};

namespace {
// The walk-in card with bills numbered 20250101001 and up, on an open page.
struct WalkInPage {
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + "/x.INI"};
    std::unique_ptr<ConsumptionPage> page;
    explicit WalkInPage(int bills)
    {
        t.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
        db::Transaction tx(ctx.db);
        for (int i = 1; i <= bills; ++i)
            ctx.db.exec("insert into [会员消费] ([消费编号],[会员卡号],[消费金额],[消费日期]) values(:xfbh,'0000',:xfje,"
                        "'2025-01-01 10:00:00')",
                        {{"xfbh", number(i)}, {"xfje", i}});
        tx.commit();
        page = std::make_unique<ConsumptionPage>(ctx);
        page->resize(1200, 640);
        page->show();
    }
    static QString number(int i) { return QStringLiteral("20250101%1").arg(i, 4, 10, QLatin1Char('0')); }
};
}  // namespace

void TestHistoryPaging::endKeyReachesTheOldestBill_data()
{
    QTest::addColumn<int>("bills");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("End, one page") << 150 << int(Qt::NoModifier);
    QTest::newRow("End, many pages") << 2500 << int(Qt::NoModifier);
    QTest::newRow("Ctrl+End, many pages") << 2500 << int(Qt::ControlModifier);
}

// The key through the real view: the cursor lands on the last row, which is
// the oldest bill, with every bill loaded once.
void TestHistoryPaging::endKeyReachesTheOldestBill()
{
    QFETCH(int, bills);
    QFETCH(int, modifiers);
    WalkInPage w(bills);
    QVERIFY(QTest::qWaitForWindowExposed(w.page.get()));
    w.page->walkIn();
    QTableView *list = w.page->historyList();
    RowsModel *history = w.page->historyModel();
    QCOMPARE(history->rowCount(), qMin(bills, 200));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(history->rowCount(), bills);
    QVERIFY(!history->canFetchMore({}));
    QCOMPARE(list->currentIndex().row(), bills - 1);
    QCOMPARE(history->text(list->currentIndex().row(), "消费编号"), WalkInPage::number(1));
    // The oldest row is on screen, and Home goes back to the newest.
    QCoreApplication::processEvents();
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    QTest::keyClick(list, Qt::Key_Home, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(history->text(0, "消费编号"), WalkInPage::number(bills));
}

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
    WalkInPage w(bills);
    ConsumptionPage &page = *w.page;
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.walkIn();
    RowsModel *history = page.historyModel();
    QCOMPARE(history->rowCount(), firstShown);
    QCOMPARE(history->text(0, "消费编号"), WalkInPage::number(bills));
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
