/*
 * Shows a summary of commission per employee and, under it, the single lines of the chosen
 * employee. Before the page loads its summary, the figures for the day range are built in the
 * database; the page's query then reads them. When that query ends or a row is clicked, showDetail
 * builds the lines for that row's employee over the range the summary was made for.
 */
#include "reports/TygtctjForm.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/MessageBox.h"
#include "reports/CommissionStatistics.h"
#include "reports/DateInput.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The layout moves inner into the group as its child, so inner must first be taken out of any
// layout that still holds it.
QGroupBox *groupAround(const QString &title, QWidget *inner, QWidget *parent)
{
    auto *g = new QGroupBox(title, parent);
    auto *l = new QVBoxLayout(g);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(inner);
    return g;
}
}  // namespace

TygtctjForm::TygtctjForm(AppContext &ctx, QWidget *parent)
    : StatisticsForm(ctx, QStringLiteral("员工提成统计"), parent)
{
    setObjectName(QStringLiteral("TygtctjForm"));
    m_page = new StatisticsPage(ctx);
    QLineEdit *name = m_page->addText(QStringLiteral("员工姓名："), QStringLiteral("ygxm"));
    m_page->addRange(QStringLiteral("统计日期："), QStringLiteral("time1"), QStringLiteral("time2"));
    m_page->setQuery(stats::commissionSummaryQuery);
    m_page->filterContains(name, QStringLiteral("员工姓名"));
    // Runs ahead of the summary query, which would otherwise read the figures of the previous
    // range. Without a range nothing is built.
    m_page->setBeforeLoad([this](const std::optional<stats::DayRange> &range) {
        if (range)
            stats::buildCommissionSummary(m_ctx.db, *range);
    });
    RowsModel *m = m_page->model();
    m->setFormat(QStringLiteral("提成金额"), RowsModel::Format::Money);
    m->setFormat(QStringLiteral("服务总额"), RowsModel::Format::Money);
    m_page->setReport([this] { return reportShape(); });
    m_page->setExportName(QStringLiteral("员工提成汇总"));

    // The summary list goes into its group; the detail under it.
    auto *top = qobject_cast<QVBoxLayout *>(m_page->layout());
    // The position is taken before the removal, so that the group ends up exactly where the bare
    // list was.
    const int at = top->indexOf(m_page->view());
    top->removeWidget(m_page->view());
    top->insertWidget(at, groupAround(QStringLiteral("员工提成汇总"), m_page->view(), m_page), 2);

    m_detail = new RowsModel(this);
    m_detail->setFormat(QStringLiteral("日期"), RowsModel::Format::Date);
    m_detail->setFormat(QStringLiteral("消费总额"), RowsModel::Format::Money);
    m_detail->setFormat(QStringLiteral("提成金额"), RowsModel::Format::Money);
    m_detailView = new QTableView(m_page);
    m_detailView->setObjectName(QStringLiteral("detailList"));
    ui::setupList(m_detailView, m_detail);
    m_detailView->horizontalHeader()->setResizeContentsPrecision(60);  // widths from the rows on screen
    connect(m_detail, &QAbstractItemModel::modelReset, m_detailView, [this] { formutil::fitColumns(m_detailView); });
    m_page->body()->addWidget(groupAround(QStringLiteral("员工提成明细"), m_detailView, m_page), 3);

    // After each summary query the detail follows its first row, or is emptied if the summary has
    // none.
    connect(m_page, &StatisticsPage::queried, this, [this] { showDetail(0); });
    connect(m_page->view(), &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            showDetail(i.row());
    });
    addPage(QStringLiteral("员工提成统计"), m_page);
}

// Opens without running a statistic: the inputs return to today and no name, both lists are
// emptied and the stored commission figures are cleared.
void TygtctjForm::prepare()
{
    const QDate today = QDate::currentDate();
    m_page->rangeFrom()->setDate(today);
    m_page->rangeTo()->setDate(today);
    m_page->text(QStringLiteral("ygxm"))->clear();
    m_page->closeList();
    m_detail->setRows({});
    ui::guarded(this, [this] { stats::clearCommission(m_ctx.db); });
}

void TygtctjForm::showDetail(int shownRow)
{
    const RowsModel *summary = m_page->model();
    // The range of the list on screen, not the dates now in the inputs, which may have been edited
    // since; the detail must agree with the summary.
    const auto &range = m_page->shownRange();
    ui::guarded(this, [&] {
        // With three summary rows, rows 0 to 2 pass; row 0 of an empty summary does not. The
        // stored detail is then cleared and read back, which leaves the list without lines.
        if (!range || shownRow < 0 || shownRow >= summary->shownCount()) {
            stats::clearCommissionDetail(m_ctx.db);
            m_detail->load(m_ctx.db, stats::commissionDetailQuery(m_ctx.db));
        } else {
            m_detail->setList(
                stats::buildCommissionDetail(m_ctx.db, summary->text(shownRow, QStringLiteral("员工姓名")), *range));
        }
    });
}

void TygtctjForm::closeEvent(QCloseEvent *e)
{
    m_detail->setRows({});
    StatisticsForm::closeEvent(e);
}

// Empties the detail also when the window is left without a close event, as with Esc.
void TygtctjForm::reject()
{
    m_detail->setRows({});
    StatisticsForm::reject();
}

// Only the summary is printed; the detail list has no part in this report.
report::ListReport TygtctjForm::reportShape() const
{
    report::ListReport r;
    r.title = QStringLiteral("员工提成统计表");
    r.headingRight = m_page->rangeHeading(QStringLiteral("统计时间："));
    r.columns = {{QStringLiteral("员工姓名"), {}}, {QStringLiteral("提成金额"), {}}, {QStringLiteral("服务总额"), {}}};
    r.sums = {{QStringLiteral("提成金额"), {}}, {QStringLiteral("服务总额"), {}}};
    r.landscape = false;
    return r;
}
