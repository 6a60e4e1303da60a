/*
 * Sets up the goods statistics windows and hooks them to the hub. Each page is put together in a
 * constructor: inputs, the statement or command that fetches its rows, filters on the list, column
 * formats, and a callback that builds the printed list. The parts are joined by text: column names
 * here must be those the goodsstats statements return, and input names must be those that choice()
 * and the statements' parameters ask for. registerWindows() builds a window when it is first
 * opened and keeps it; prepare() then runs at each opening before exec(), refilling the category
 * lists where a window has them.
 */
#include "reports/GoodsStatisticsForms.h"

#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "reports/GoodsStatistics.h"
#include "reports/TtjbbForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using report::ListColumn;
using report::ListReport;

QList<ListColumn> columnsOf(const QStringList &fields)
{
    QList<ListColumn> out;
    for (const QString &f : fields)
        out.append({f, {}});
    return out;
}

// The columns are result names of the statement, aliases included, such as 库存总价, which stock()
// computes.
void money(StatisticsPage *p, const QStringList &columns)
{
    for (const QString &c : columns)
        p->model()->setFormat(c, RowsModel::Format::Money);
}

// Refills a page's category list, keeping nothing chosen.
void refillCategories(AppContext &ctx, QComboBox *box)
{
    ui::guarded(box->window(), [&] { StatisticsPage::setEntries(box, goodsstats::categoryChoices(ctx.db)); });
}

}  // namespace

TdhsptjForm::TdhsptjForm(AppContext &ctx, QWidget *parent) : StatisticsForm(ctx, QStringLiteral("兑换商品统计"), parent)
{
    setObjectName(QStringLiteral("TdhsptjForm"));
    m_page = new StatisticsPage(ctx, this);
    QLineEdit *card = m_page->addText(QStringLiteral("会员卡号："), QStringLiteral("hykh"));
    // These two names are the :time1 and :time2 of the statement; renamed on one side only, the
    // range would no longer reach it.
    m_page->addRange(QStringLiteral("兑换日期："), QStringLiteral("time1"), QStringLiteral("time2"));
    m_page->setQuery(goodsstats::exchanges());
    // Set on the pages whose rows each carry a date; the stock and the summary have no date column
    // and go without.
    m_page->setRowsByDay(true);
    m_page->filterContainsAny(card, {QStringLiteral("会员卡号"), QStringLiteral("会员姓名")});
    m_page->model()->setFormat(QStringLiteral("兑换日期"), RowsModel::Format::Date);
    StatisticsPage *p = m_page;
    // The heading is made inside the callback, so it takes the range as it stands when the report
    // is built.
    m_page->setReport([p] {
        ListReport r;
        r.title = QStringLiteral("兑换商品统计表");
        r.headingRight = p->rangeHeading(QStringLiteral("兑换时间："));
        r.columns = columnsOf({QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("兑换日期"),
                               QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("兑换数量"),
                               QStringLiteral("兑换分数")});
        r.sums = {{QStringLiteral("兑换数量"), QStringLiteral("数量合计：")}};
        r.landscape = false;
        return r;
    });
    addPage(QStringLiteral("兑换商品统计"), m_page);
}

TkcsptjForm::TkcsptjForm(AppContext &ctx, QWidget *parent) : StatisticsForm(ctx, QStringLiteral("库存商品统计"), parent)
{
    setObjectName(QStringLiteral("TkcsptjForm"));
    m_stock = new StatisticsPage(ctx, this);
    // Holds only 所有类别 until prepare() fills in the rest, finding the box by the name splb.
    QComboBox *category = m_stock->addChoice(QStringLiteral("商品类别："), QStringLiteral("splb"), {QStringLiteral("所有类别")});
    QLineEdit *name = m_stock->addText(QStringLiteral("商品名称："), QStringLiteral("spmc"));
    // No range on this page: stock() has no time parameters and gives the stock as it is now.
    m_stock->setQuery(goodsstats::stock());
    m_stock->setRequery(true);  // the stock moves with every sale
    m_stock->filterContains(name, QStringLiteral("商品名称"));
    m_stock->filterChoice(category, QStringLiteral("所属类别"));
    money(m_stock, {QStringLiteral("预售单价"), QStringLiteral("进货单价"), QStringLiteral("库存总价")});
    m_stock->setReport([] {
        ListReport r;
        r.title = QStringLiteral("商品库存情况表");
        r.columns = columnsOf({QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("预售单价"),
                               QStringLiteral("进货单价"), QStringLiteral("数量"), QStringLiteral("库存总价"),
                               QStringLiteral("最低折扣"), QStringLiteral("所属类别")});
        // Only quantities and values add up; a total of unit prices or discounts would mean
        // nothing.
        r.sums = {{QStringLiteral("数量"), {}}, {QStringLiteral("库存总价"), {}}};
        r.landscape = false;
        return r;
    });
    addPage(QStringLiteral("商品库存情况"), m_stock);

    m_movements = new StatisticsPage(ctx, this);
    QComboBox *mcategory =
        m_movements->addChoice(QStringLiteral("所属类别："), QStringLiteral("sslb"), {QStringLiteral("所有类别")});
    m_movements->addRange(QStringLiteral("统计日期："), QStringLiteral("time1"), QStringLiteral("time2"));
    QLineEdit *mname = m_movements->addText(QStringLiteral("商品名称："), QStringLiteral("spmc"));
    // A return has a negative quantity and so a negative value: 12.50 × -2 is worked out as -2500
    // cents, -25.00. The totals in the report are therefore net of returns.
    auto *note = new QLabel(QStringLiteral("负数为退货"), m_movements);
    note->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_movements->body()->addWidget(note);
    // Passed as a function, not as text: movements() needs the database to name the row key it
    // sorts by last.
    m_movements->setQuery(goodsstats::movements);
    m_movements->setRowsByDay(true);
    m_movements->filterChoice(mcategory, QStringLiteral("所属类别"));
    m_movements->filterContains(mname, QStringLiteral("商品名称"));
    money(m_movements, {QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("进货总价")});
    m_movements->model()->setFormat(QStringLiteral("日期"), RowsModel::Format::Date);
    StatisticsPage *mp = m_movements;
    m_movements->setReport([mp] {
        ListReport r;
        r.title = QStringLiteral("商品进退货情况表");
        r.headingRight = mp->rangeHeading(QStringLiteral("统计时间："));
        r.columns = columnsOf({QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("进价"),
                               QStringLiteral("售价"), QStringLiteral("进货数量"), QStringLiteral("进货总价"),
                               QStringLiteral("所属类别"), QStringLiteral("操作员")});
        r.sums = {{QStringLiteral("进货数量"), {}}, {QStringLiteral("进货总价"), {}}};
        r.landscape = false;
        return r;
    });
    addPage(QStringLiteral("商品进退货情况"), m_movements);
}

void TkcsptjForm::prepare()
{
    // The names must match those given to addChoice(), and they differ: splb on the stock page,
    // sslb on the movements.
    refillCategories(m_ctx, m_stock->choice(QStringLiteral("splb")));
    refillCategories(m_ctx, m_movements->choice(QStringLiteral("sslb")));
    StatisticsForm::prepare();
}

TspxftjForm::TspxftjForm(AppContext &ctx, QWidget *parent) : StatisticsForm(ctx, QStringLiteral("商品消费统计"), parent)
{
    setObjectName(QStringLiteral("TspxftjForm"));
    // Summary and detail share the same inputs and filters, so both results must have 所属类别 and
    // 商品名称 columns.
    auto makePage = [&](const QString &sql) {
        // No statement: the rows come from a command (set below).
        auto *p = new StatisticsPage(ctx, this);
        QComboBox *category = p->addChoice(QStringLiteral("所属类别："), QStringLiteral("sslb"), {QStringLiteral("所有类别")});
        p->addRange(QStringLiteral("统计日期："), QStringLiteral("time1"), QStringLiteral("time2"));
        QLineEdit *name = p->addText(QStringLiteral("商品名称："), QStringLiteral("spmc"));
        p->setQuery(sql);
        p->filterChoice(category, QStringLiteral("所属类别"));
        p->filterContains(name, QStringLiteral("商品名称"));
        return p;
    };
    m_summary = makePage(QString());
    db::Database &db = ctx.db;
    // The sums are made in soldSummary(), not by SQL, from the range the page passes in. The
    // lambda holds a reference to the database, which must outlive the page.
    m_summary->setRowsSource([&db](const db::Params &range) { return goodsstats::soldSummary(db, range); });
    money(m_summary, {QStringLiteral("合计金额")});
    StatisticsPage *sp = m_summary;
    m_summary->setReport([sp] {
        ListReport r;
        r.title = QStringLiteral("商品消费汇总表");
        r.headingRight = sp->rangeHeading(QStringLiteral("统计时间："));
        r.columns = columnsOf({QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("消费数量"),
                               QStringLiteral("合计金额"), QStringLiteral("所属类别")});
        r.sums = {{QStringLiteral("消费数量"), {}}, {QStringLiteral("合计金额"), {}}};
        r.landscape = false;
        return r;
    });
    addPage(QStringLiteral("商品消费汇总"), m_summary);

    m_detail = makePage(goodsstats::soldDetail());
    m_detail->setRowsByDay(true);
    money(m_detail, {QStringLiteral("单价"), QStringLiteral("折后金额")});
    m_detail->model()->setFormat(QStringLiteral("消费日期"), RowsModel::Format::DateTime);
    StatisticsPage *dp = m_detail;
    m_detail->setReport([dp] { return goodsstats::detailReport(dp->rangeHeading(QStringLiteral("统计时间："))); });
    addPage(QStringLiteral("商品消费明细"), m_detail);
}

void TspxftjForm::prepare()
{
    for (StatisticsPage *p : {m_summary, m_detail})
        refillCategories(m_ctx, p->choice(QStringLiteral("sslb")));
    StatisticsForm::prepare();
}

namespace goodsstats {

// Takes the heading as text, so it needs no page. 所属类别 is selected by soldDetail() but not
// printed.
report::ListReport detailReport(const QString &heading)
{
    ListReport r;
    r.title = QStringLiteral("商品消费明细表");
    r.headingRight = heading;
    r.columns = columnsOf({QStringLiteral("消费日期"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                           QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("折扣率"),
                           QStringLiteral("折后金额"), QStringLiteral("操作员")});
    r.sums = {{QStringLiteral("数量"), {}}, {QStringLiteral("折后金额"), {}}};
    r.landscape = false;
    return r;
}

void registerWindows(TtjbbForm *hub, AppContext &ctx)
{
    auto opener = [hub](auto make) {
        // Each opener holds its own form pointer, kept between calls because the lambda is
        // mutable. The cast gives it the base type, so that any of the three windows fits.
        return [hub, make, form = static_cast<StatisticsForm *>(nullptr)](QWidget *) mutable {
            // Built on first use, with the hub as parent; later openings reuse the same window.
            if (!form)
                form = make();
            form->prepare();
            form->exec();
        };
    };
    // ctx is held by reference in the openers and so must outlive the hub.
    hub->setOpener(QStringLiteral("兑换商品统计"), opener([&ctx, hub] { return new TdhsptjForm(ctx, hub); }));
    hub->setOpener(QStringLiteral("库存商品统计"), opener([&ctx, hub] { return new TkcsptjForm(ctx, hub); }));
    hub->setOpener(QStringLiteral("商品消费统计"), opener([&ctx, hub] { return new TspxftjForm(ctx, hub); }));
}

}  // namespace goodsstats
