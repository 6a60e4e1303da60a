// Timing of "综合统计" on a large salon's data: "统计" for a month and for a
// year (the sold items, the recharges, every figure, and the lists painted),
// the figures alone, and the plan of each of its queries (on an index of the
// date column).
//
//   SALON_BENCH_DB=/path/large.wld SALON_BENCH_KEY=key bench_overall
// reads a file made by salon-generate-large-data (copied first); without them
// the data is generated here (about two minutes).

#include "core/AppContext.h"
#include "core/Schema.h"
#include "reports/DateInput.h"
#include "reports/GoodsStatistics.h"
#include "reports/OverallStatistics.h"
#include "reports/RechargeStatistics.h"
#include "reports/TzhtjForm.h"
#include "tests/TestSupport.h"
#include "tools/GenerateLargeData.h"

#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

class BenchOverall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void queriesUseTheirDateIndex_data();
    void queriesUseTheirDateIndex();
    void statistics_data();
    void statistics();
    void figuresAlone_data();
    void figuresAlone();
    void listsAlone_data();
    void listsAlone();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestServerDatabase> m_server;  // with WOLAN_TEST_SERVER
    std::unique_ptr<AppContext> m_ctx;
};

void BenchOverall::initTestCase()
{
    const QString path = m_dir.path() + "/large.wld";
    const QString key = largedata::benchFile(path, TestDatabase::kKey, TestDatabase::kAdminPassword);
    QVERIFY2(!key.isEmpty(), "cannot copy the file SALON_BENCH_DB names");
    m_ctx = std::make_unique<AppContext>(m_dir.path() + "/bench.INI");
    m_server = copyToSuiteServer(path, key);
    QString why;
    QVERIFY2(openBenchData(m_ctx->db, m_server.get(), path, key, &why), qPrintable(why));
    m_ctx->currentOperator = schema::kSuperUser;
    QVERIFY(m_ctx->db.scalar("select count(*) from [会员消费]").toLongLong() >= 300000);
    QVERIFY(m_ctx->db.scalar("select count(*) from [消费商品]").toLongLong() >= 1000000);
    QVERIFY(m_ctx->db.scalar("select count(*) from [会员充值]").toLongLong() >= 100000);
}

void BenchOverall::queriesUseTheirDateIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::newRow("bill figures") << overall::byDesk(overall::kBillFiguresQuery) << "(消费日期>? AND 消费日期<?)";
    QTest::newRow("recharge figures") << overall::byDesk(overall::kRechargeFiguresQuery) << "(交费日期>? AND 交费日期<?)";
    QTest::newRow("sold items") << goodsstats::soldDetail() << "(消费日期>? AND 消费日期<?)";
    QTest::newRow("recharges") << stats::kRechargeQuery << "(交费日期>? AND 交费日期<?)";
}

void BenchOverall::queriesUseTheirDateIndex()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    SKIP_ON_SERVER("the file engine's query plan");
    const stats::DayRange year{QDate(2024, 1, 1), QDate(2024, 12, 31)};
    const db::Rows plan = m_ctx->db.query("explain query plan " + sql, year.params());
    QStringList details;
    for (int i = 0; i < plan.count(); ++i)
        details << plan.text(i, "detail");
    const QString text = details.join(" | ");
    qInfo("%s", qPrintable(text));
    QVERIFY2(text.contains(index), qPrintable(text));
    QVERIFY2(!text.contains(QRegularExpression("SCAN (TABLE )?(会员消费|消费商品|会员充值)( |$)")), qPrintable(text));
}

void BenchOverall::statistics_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("page");
    QTest::newRow("month, sold items shown") << "2024-05-01" << "2024-05-31" << 0;
    QTest::newRow("month, figures shown") << "2024-05-01" << "2024-05-31" << 2;
    QTest::newRow("year, figures shown") << "2024-01-01" << "2024-12-31" << 2;
    QTest::newRow("year, sold items shown") << "2024-01-01" << "2024-12-31" << 0;
    QTest::newRow("year, recharges shown") << "2024-01-01" << "2024-12-31" << 1;
}

// "统计" as the user waits for it: every figure, the list of the page shown
// (the other is read when its page is shown), the page painted.
void BenchOverall::statistics()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, page);
    TzhtjForm form(*m_ctx);
    form.resize(1300, 680);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.prepare();
    form.tabs()->setCurrentIndex(page);
    form.setChoice(overall::Choice::Range);
    form.fromInput()->setText(from);
    form.toInput()->setText(to);
    QBENCHMARK {
        QVERIFY(form.runStatistics());
        // The page's list, with whatever else the figures changed.
        QWidget *list = page == 0 ? form.soldView()->viewport() : page == 1 ? form.rechargeView()->viewport() : &form;
        QVERIFY(repaintNow(list));
    }
    const overall::Figures &f = *form.shownFigures();
    // The other list is read now (not timed), for the line below.
    qInfo("%d sold items, %d recharges; 消费总金额 %s, 实收现金数 %s, 挂账总金额 %s", form.soldModel()->rowCount(),
          form.rechargeModel()->rowCount(), qPrintable(overall::centsText(f.settledCents)),
          qPrintable(overall::centsText(f.cashReceivedCents())), qPrintable(overall::centsText(f.hungCents)));
    QVERIFY(form.soldModel()->rowCount() > 0);
}

void BenchOverall::figuresAlone_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("month") << QDate(2024, 5, 1) << QDate(2024, 5, 31);
    QTest::newRow("year") << QDate(2024, 1, 1) << QDate(2024, 12, 31);
}

void BenchOverall::figuresAlone()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    overall::Figures f;
    QBENCHMARK {
        f = overall::figures(m_ctx->db, {from, to});
    }
    QVERIFY(f.settledCents > 0);
}

void BenchOverall::listsAlone_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("sold items") << goodsstats::soldDetail();
    QTest::newRow("recharges") << stats::kRechargeQuery;
}

// Reading a year's rows into memory, without a model or a view.
void BenchOverall::listsAlone()
{
    QFETCH(QString, sql);
    const stats::DayRange year{QDate(2024, 1, 1), QDate(2024, 12, 31)};
    int n = 0;
    QBENCHMARK {
        n = m_ctx->db.query(sql, year.params()).count();
    }
    QVERIFY(n > 0);
}

QTEST_MAIN(BenchOverall)
#include "bench_overall.moc"
