// Timing of the statistics windows on a large salon's data: a year's range
// in each window with its rows and sums, the member statistics opening, the
// charts; and the plan of every range query (it must run on an index of its
// date column).
//
//   SALON_BENCH_DB=/path/large.wld SALON_BENCH_KEY=key bench_statistics
// uses a file made by salon-generate-large-data (copied first, since the
// commission window writes its scratch tables); without them the data is
// generated here (about three minutes).

#include "core/AppContext.h"
#include "core/MemberRoster.h"
#include "core/Schema.h"
#include "core/Upgrade.h"
#include "reports/CommissionStatistics.h"
#include "reports/ConsumptionStatistics.h"
#include "reports/GoodsStatistics.h"
#include "reports/GoodsStatisticsForms.h"
#include "reports/DateInput.h"
#include "reports/MemberStatistics.h"
#include "reports/RechargeStatistics.h"
#include "reports/ThycztjForm.h"
#include "reports/ThyqktjForm.h"
#include "reports/ThyxftjForm.h"
#include "reports/TygtctjForm.h"
#include "tests/TestSupport.h"
#include "tools/GenerateLargeData.h"

#include <QComboBox>
#include <QFile>
#include <QTableView>
#include <QtTest>

namespace {

const QString kYearFrom = QStringLiteral("2024-01-01");
const QString kYearTo = QStringLiteral("2024-12-31");

const QVariantMap kYearParams{{"time1", kYearFrom + " 00:00:00"}, {"time2", kYearTo + " 23:59:59"}};

// Runs the page's "查询" for the year, paints the list once and takes the
// sums the report prints. A refused query fails the benchmark that called it.
void queryYear(StatisticsPage *p)
{
    p->rangeFrom()->setText(kYearFrom);
    p->rangeTo()->setText(kYearTo);
    QVERIFY(p->runQuery());
    QVERIFY(repaintNow(p->view()->viewport()));  // with whatever else the query changed
    for (int c = 0; c < p->model()->columnCount(); ++c)
        if (p->model()->format(c) == RowsModel::Format::Money)
            stats::sumMoney(*p->model(), p->model()->columnName(c));
}

}  // namespace

class BenchStatistics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rangeQueriesUseTheirDateIndex_data();
    void rangeQueriesUseTheirDateIndex();
    void memberStatisticsOpens();
    void memberStatisticsJoinRange();
    void memberChart_data();
    void memberChart();
    void consumptionYear_data();
    void consumptionYear();
    void rechargesYear();
    void rechargeListYear();
    void commissionYear();
    void goodsYear_data();
    void goodsYear();

private:
    // The page's "查询" painted against its statement on the bare C API.
    // sql: the statement the engine steps for it, when not the page's own.
    void timeYear(const QString &what, StatisticsPage *p, const QString &sql = {});
    QTemporaryDir m_dir;
    std::unique_ptr<AppContext> m_ctx;
    QString m_path, m_key;
};

void BenchStatistics::timeYear(const QString &what, StatisticsPage *p, const QString &sql)
{
    const double painted = largedata::fastestMs([&] { queryYear(p); });
    const QString statement = sql.isEmpty() ? p->query() : sql;
    const double bare = statement.isEmpty() ? -1 : largedata::bareStatementMs(m_path, m_key, statement, kYearParams);
    largedata::printTiming(what + QStringLiteral(" (%1 rows)").arg(p->model()->shownCount()), painted, bare);
}

void BenchStatistics::initTestCase()
{
    const QString path = m_dir.path() + "/large.wld";
    const QString key = largedata::benchFile(path, TestDatabase::kKey, TestDatabase::kAdminPassword);
    m_path = path;
    m_key = key;
    QVERIFY2(!key.isEmpty(), "cannot copy the file SALON_BENCH_DB names");
    m_ctx = std::make_unique<AppContext>(m_dir.path() + "/bench.INI");
    QString why;
    QVERIFY2(largedata::openBenchFile(m_ctx->db, path, key, &why), qPrintable(why));
    m_ctx->currentOperator = schema::kSuperUser;
    db::Database &db = m_ctx->db;
    schema::upgrade(db);  // a file of an earlier version gains its indexes, as at start-up
    QVERIFY(db.scalar("select count(*) from [会员信息]").toLongLong() >= 100000);
    QVERIFY(db.scalar("select count(*) from [会员消费]").toLongLong() >= 300000);
    QVERIFY(db.scalar("select count(*) from [消费商品]").toLongLong() >= 1000000);
    QVERIFY(db.scalar("select count(*) from [员工提成]").toLongLong() >= 1000000);
    QVERIFY(db.scalar("select count(*) from [会员充值]").toLongLong() >= 100000);
}

void BenchStatistics::rangeQueriesUseTheirDateIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");  // the index's columns as the plan names them
    QTest::newRow("bills") << stats::kBillsQuery << "(消费日期>? AND 消费日期<?)";
    const db::Database file;  // the statements as a file takes them
    QTest::newRow("bill items") << stats::itemDetailsQuery(file) << "(消费日期>? AND 消费日期<?)";
    QTest::newRow("ranking") << stats::kRankingQuery << "(消费日期>? AND 消费日期<?)";
    QTest::newRow("hang bills") << stats::kHangBillsQuery << "ix挂帐单_挂帐时间";
    QTest::newRow("recharges") << stats::kRechargeQuery << "(交费日期>? AND 交费日期<?)";
    QTest::newRow("commission summary")
        << "select rowid,[员工姓名],[消费金额],[数量],[提成比例],[提成类别] "
           "from [员工提成] where [日期]>=:time1 and [日期]<=:time2"
        << "(日期>? AND 日期<?)";
    QTest::newRow("commission detail")
        << "select t.[日期] from [员工提成] t where t.[员工姓名]=:ygxm and t.[日期]>=:time1 and t.[日期]<=:time2 "
           "order by t.rowid"
        << "ix员工提成_员工姓名_日期";
    QTest::newRow("exchanges") << goodsstats::exchanges() << "ix兑换商品记录_兑换日期";
    QTest::newRow("stock movements") << goodsstats::movements(file) << "ix商品进退单_日期";
    QTest::newRow("goods sold, summary") << goodsstats::soldLines() << "COVERING INDEX ix消费商品_消费日期_汇总";
    QTest::newRow("goods sold, detail") << goodsstats::soldDetail() << "(消费日期>? AND 消费日期<?)";
    QTest::newRow("goods name of a share") << "select [商品名称] from [消费商品] where [标记编号]=:ygxm"
                                           << "ix消费商品_标记编号";
}

void BenchStatistics::rangeQueriesUseTheirDateIndex()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    const db::Params p{{"time1", kYearFrom + " 00:00:00"}, {"time2", kYearTo + " 23:59:59"}, {"ygxm", "员工1"}};
    const db::Rows plan = m_ctx->db.query("explain query plan " + sql, p);
    QStringList details;
    for (int i = 0; i < plan.count(); ++i)
        details << plan.text(i, "detail");
    const QString text = details.join(" | ");
    qInfo("%s", qPrintable(text));
    QVERIFY2(text.contains(index), qPrintable(text));
    // No whole-table scan of the range's own table.
    QVERIFY2(!text.contains(QRegularExpression("SCAN (会员消费|消费商品|挂帐单|会员充值|员工提成|t)( |$)")),
             qPrintable(text));
}

void BenchStatistics::memberStatisticsOpens()
{
    ThyqktjForm form(*m_ctx);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The roster is read once after login, before any list needs it.
    QElapsedTimer t;
    t.start();
    MemberRoster::of(m_ctx->db).ensureLoaded();
    std::printf("TIMING roster read after login   %8.1f ms  load %s\n", t.nsecsElapsed() / 1e6,
                qPrintable(largedata::loadAverage()));
    QBENCHMARK {
        form.prepare();
        QVERIFY(repaintNow(form.table()->view()->viewport()));
    }
    QVERIFY(form.table()->model()->shownCount() > 100000);
    const double painted = largedata::fastestMs([&] {
        form.prepare();
        QVERIFY(repaintNow(form.table()->view()->viewport()));
    });
    // The statement the window ran before it read through the roster.
    largedata::printTiming(QStringLiteral("会员情况统计 opened (%1 rows)").arg(form.table()->model()->shownCount()), painted,
                           largedata::bareStatementMs(m_path, m_key, stats::kMemberListQuery));
}

void BenchStatistics::memberStatisticsJoinRange()
{
    ThyqktjForm form(*m_ctx);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.prepare();
    StatisticsPage *t = form.table();
    // The generator's members joined from 2021 to 2023.
    t->dateInput("jrsj1")->setText("2022-01-01");
    t->dateInput("jrsj2")->setText("2022-12-31");
    QBENCHMARK {
        QVERIFY(t->runQuery());
        QVERIFY(repaintNow(t->view()->viewport()));
    }
    qInfo("%d rows", t->model()->shownCount());
    const double painted = largedata::fastestMs([&] {
        t->runQuery();
        QVERIFY(repaintNow(t->view()->viewport()));
    });
    largedata::printTiming(QStringLiteral("会员情况统计 查询 a year (%1 rows)").arg(t->model()->shownCount()), painted,
                           largedata::bareStatementMs(m_path, m_key, stats::kMemberListQuery));
    QVERIFY(t->model()->shownCount() > 0);
}

void BenchStatistics::memberChart_data()
{
    QTest::addColumn<int>("chart");
    for (int i = 0; i < stats::memberChartChoices().size(); ++i)
        QTest::newRow(qPrintable(stats::memberChartChoices().at(i))) << i;
}

void BenchStatistics::memberChart()
{
    QFETCH(int, chart);
    ThyqktjForm form(*m_ctx);
    form.chartChoice()->setCurrentIndex(chart);
    QBENCHMARK {
        form.drawChart();
    }
    QVERIFY(!form.bars().isEmpty());
}

void BenchStatistics::consumptionYear_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("sum");
    QTest::newRow("会员消费汇总") << int(ThyxftjForm::Bills) << "消费金额";
    QTest::newRow("会员消费明细") << int(ThyxftjForm::Items) << "折后金额";
    QTest::newRow("会员消费排行") << int(ThyxftjForm::Ranking) << "消费总额";
    QTest::newRow("会员挂账查询") << int(ThyxftjForm::HangBills) << "挂帐金额";
}

void BenchStatistics::consumptionYear()
{
    QFETCH(int, page);
    QFETCH(QString, sum);
    ThyxftjForm form(*m_ctx);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    StatisticsPage *p = form.page(ThyxftjForm::PageIndex(page));
    // The page on screen, as the operator has it: a hidden one paints nothing.
    form.tabs()->setCurrentWidget(p);
    QVERIFY(p->view()->isVisible());
    QBENCHMARK {
        queryYear(p);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(p->model()->shownCount() > 1000);
    QVERIFY(stats::sumMoney(*p->model(), sum) > num::Money());
    timeYear(QTest::currentDataTag(), p);
}

void BenchStatistics::rechargesYear()
{
    ThycztjForm form(*m_ctx);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QBENCHMARK {
        queryYear(form.page());
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(form.page()->model()->shownCount() > 30000);
    timeYear(QStringLiteral("会员充值统计"), form.page());
}

void BenchStatistics::rechargeListYear()
{
    stats::RechargeList l;
    QBENCHMARK {
        l = stats::rechargeList(m_ctx->db, {QDate(2024, 1, 1), QDate(2024, 12, 31)});
    }
    QVERIFY(l.count() > 30000);
    QVERIFY(l.paid > num::Money());
}

void BenchStatistics::commissionYear()
{
    TygtctjForm form(*m_ctx);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QBENCHMARK {
        queryYear(form.page());
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(form.page()->model()->shownCount(), 20);
    QVERIFY(form.detail()->shownCount() > 1000);
    // The window reads the range's rows for the summary, then the first
    // employee's for the detail under it: both statements are its engine time.
    const double painted = largedata::fastestMs([&] { queryYear(form.page()); });
    QVariantMap detail = kYearParams;
    detail.insert("ygxm", form.page()->model()->text(0, "员工姓名"));
    const double summaryBare = largedata::bareStatementMs(m_path, m_key, stats::commissionRowsQuery(m_ctx->db), kYearParams);
    const double detailBare =
        largedata::bareStatementMs(m_path, m_key, stats::commissionEmployeeRowsQuery(m_ctx->db), detail);
    qInfo("员工提成统计: the summary's statement %.1f ms, the detail's %.1f ms (%d rows) on the bare C API", summaryBare,
          detailBare, form.detail()->shownCount());
    largedata::printTiming(QStringLiteral("员工提成统计 (20 rows and a detail)"), painted, summaryBare + detailBare);
}

void BenchStatistics::goodsYear_data()
{
    QTest::addColumn<int>("window");  // 0 exchanges, 1 stock movements, 2 goods summary, 3 goods detail
    QTest::addColumn<QString>("sum");
    QTest::newRow("兑换商品统计") << 0 << "兑换数量";
    QTest::newRow("商品进退货情况") << 1 << "进货总价";
    QTest::newRow("商品消费汇总") << 2 << "合计金额";
    QTest::newRow("商品消费明细") << 3 << "折后金额";
}

void BenchStatistics::goodsYear()
{
    QFETCH(int, window);
    QFETCH(QString, sum);
    std::unique_ptr<StatisticsForm> form;
    StatisticsPage *p = nullptr;
    if (window == 0) {
        auto *f = new TdhsptjForm(*m_ctx);
        p = f->page();
        form.reset(f);
    } else if (window == 1) {
        // The generator books no stock movements: a year of them, once.
        db::Database &db = m_ctx->db;
        if (db.scalar("select count(*) from [商品进退单]").toLongLong() == 0) {
            const QString goods = db.scalar("select [商品编号] from [商品信息] limit 1").toString();
            db::Transaction tx(db);
            for (int i = 0; i < 20000; ++i)
                db.exec("insert into [商品进退单] ([日期],[商品编号],[数量],[操作员],[备注]) values(:d,:n,:q,'小王','')",
                        {{"d", db::dateText(QDate(2024, 1, 1).addDays(i % 366))}, {"n", goods}, {"q", i % 7 - 2}});
            tx.commit();
        }
        auto *f = new TkcsptjForm(*m_ctx);
        p = f->movementPage();
        form.reset(f);
        f->tabs()->setCurrentIndex(1);
    } else {
        auto *f = new TspxftjForm(*m_ctx);
        p = window == 2 ? f->summaryPage() : f->detailPage();
        form.reset(f);
        f->tabs()->setCurrentIndex(window == 2 ? 0 : 1);
    }
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(p->view()->isVisible());
    QBENCHMARK {
        queryYear(p);
        if (QTest::currentTestFailed())
            return;
        if (p->model()->format(p->model()->columnIndex(sum)) == RowsModel::Format::Money)
            stats::sumMoney(*p->model(), sum);
        else
            stats::sumQuantity(*p->model(), sum);
    }
    qInfo("%d rows", p->model()->shownCount());
    QVERIFY(p->model()->shownCount() > 0);
    timeYear(QTest::currentDataTag(), p, window == 2 ? goodsstats::soldLines() : QString());
}

QTEST_MAIN(BenchStatistics)
#include "bench_statistics.moc"
