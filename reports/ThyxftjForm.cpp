/*
 * Fills a tabbed statistics window with four pages over a day range and describes the printed list
 * of each. The constructor gives the pages their inputs, queries, filters and column formats;
 * after that this code mainly reacts to what the pages signal. When a query ends, a row is clicked
 * or the current row moves on the bill or hang-bill page, showItems takes the bill number from
 * that row and loads its items into the list below. All of this goes through m_pages, so a page
 * must be entered there before its signals or its report are used.
 */
#include "reports/ThyxftjForm.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/MessageBox.h"
#include "core/Schema.h"
#include "reports/ConsumptionStatistics.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The constructor and refillLists both put these texts first, so a refilled box starts with the
// same entry as a new one.
const QString kAllLevels = QStringLiteral("所有类型");
const QString kAllOperators = QStringLiteral("所有操作员");

// The result starts with the given entry even when the query finds nothing: rows A and B give
// three entries, no rows give one. A null value becomes an empty text.
QStringList firstColumn(const db::Database &db, const QString &sql, const QString &all)
{
    QStringList out{all};
    const db::Rows r = db.query(sql);
    for (const QVariantList &row : r.rows)
        out << row.value(0).toString();
    return out;
}

// Columns are addressed by name, so the formats can be set before a query has delivered any
// column.
void money(RowsModel *m, const QStringList &columns)
{
    for (const QString &c : columns)
        m->setFormat(c, RowsModel::Format::Money);
}

}  // namespace

ThyxftjForm::ThyxftjForm(AppContext &ctx, QWidget *parent)
    : StatisticsForm(ctx, QStringLiteral("会员消费统计"), parent)
{
    setObjectName(QStringLiteral("ThyxftjForm"));
    resize(1040, 660);

    // 会员消费汇总
    {
        StatisticsPage *p = addStatisticsPage(Bills, QStringLiteral("会员消费汇总"));
        QComboBox *level = p->addChoice(QStringLiteral("会员类型："), QStringLiteral("hylx"), {kAllLevels});
        p->addRange(QStringLiteral("消费日期："), QStringLiteral("time1"), QStringLiteral("time2"));
        QLineEdit *card = p->addText(QStringLiteral("会员卡号："), QStringLiteral("hykh"));
        p->newInputRow();
        QComboBox *op = p->addChoice(QStringLiteral("操作员："), QStringLiteral("czy"), {kAllOperators});
        QComboBox *way = p->addChoice(QStringLiteral("收款方式："), QStringLiteral("skfs"), stats::paymentMethods());
        p->setQuery(stats::kBillsQuery);
        p->setRowsByDay(true);
        p->filterChoice(level, QStringLiteral("会员卡等级"));
        p->filterChoice(op, QStringLiteral("操作员"));
        p->filterChoice(way, QStringLiteral("付款方式"));
        p->filterContains(card, QStringLiteral("会员卡号"));
        p->model()->setHidden({QStringLiteral("消费编号")});
        p->model()->setFormat(QStringLiteral("消费日期"), RowsModel::Format::DateTime);
        money(p->model(), {QStringLiteral("消费金额"), QStringLiteral("储值卡"), QStringLiteral("现金"),
                           QStringLiteral("信用卡"), QStringLiteral("微信"), QStringLiteral("支付宝"),
                           QStringLiteral("代金券")});
        // The desk beside the operator: last of the many columns it would be out of sight.
        connect(p->model(), &QAbstractItemModel::modelReset, p->view(), [p] {
            // The positions are looked up after each reset because the columns come with the
            // loaded rows; if either column is absent, nothing moves.
            const int desk = p->model()->columnIndex(QStringLiteral("收银台"));
            const int op = p->model()->columnIndex(QStringLiteral("操作员"));
            QHeaderView *h = p->view()->horizontalHeader();
            // With the operator at visual position 5 and the desk at 12, the desk goes to 6 and
            // those between shift right by one. On the next reset the positions already fit and
            // the move is skipped. Only the header order changes, so lookups by column name still
            // work.
            if (desk >= 0 && op >= 0 && h->visualIndex(desk) != h->visualIndex(op) + 1)
                h->moveSection(h->visualIndex(desk), h->visualIndex(op) + 1);
        });
        m_billItems = new RowsModel(this);
        m_billItemsView = addItemsList(p, QStringLiteral(" 会员消费详细记录"), m_billItems);
    }
    // 会员消费明细
    {
        StatisticsPage *p = addStatisticsPage(Items, QStringLiteral("会员消费明细"));
        QComboBox *level = p->addChoice(QStringLiteral("会员类型："), QStringLiteral("hylx"), {kAllLevels});
        p->addRange(QStringLiteral("消费日期："), QStringLiteral("time1"), QStringLiteral("time2"));
        QLineEdit *card = p->addText(QStringLiteral("会员卡号："), QStringLiteral("hykh"));
        p->newInputRow();
        QLineEdit *goods = p->addText(QStringLiteral("商品名称："), QStringLiteral("spmc"));
        QComboBox *op = p->addChoice(QStringLiteral("操作员："), QStringLiteral("czy"), {kAllOperators});
        p->setQuery(stats::itemDetailsQuery);
        p->setRowsByDay(true);
        p->filterChoice(level, QStringLiteral("会员卡等级"));
        p->filterChoice(op, QStringLiteral("操作员"));
        p->filterContains(card, QStringLiteral("会员卡号"));
        p->filterContains(goods, QStringLiteral("商品名称"));
        p->model()->setFormat(QStringLiteral("消费日期"), RowsModel::Format::DateTime);
        money(p->model(), {QStringLiteral("单价"), QStringLiteral("折后金额")});
    }
    // 会员消费排行
    {
        StatisticsPage *p = addStatisticsPage(Ranking, QStringLiteral("会员消费排行"));
        QComboBox *level = p->addChoice(QStringLiteral("会员类型："), QStringLiteral("hylx"), {kAllLevels});
        p->addRange(QStringLiteral("消费日期："), QStringLiteral("time1"), QStringLiteral("time2"));
        QLineEdit *card = p->addText(QStringLiteral("会员卡号："), QStringLiteral("hykh"));
        p->setQuery(stats::kRankingQuery);
        db::Database &db = ctx.db;
        // Capturing the local reference by reference binds the callback to the database object
        // inside ctx, so it stays usable after this block ends, as long as ctx outlives the page.
        p->setListSource([&db](const db::Params &range) { return stats::ranking(db, range); });
        p->filterChoice(level, QStringLiteral("会员卡等级"));
        p->filterContains(card, QStringLiteral("会员卡号"));
        p->model()->setFormat(QStringLiteral("加入日期"), RowsModel::Format::Date);
        money(p->model(), {QStringLiteral("消费总额")});
    }
    // 会员挂账查询
    {
        StatisticsPage *p = addStatisticsPage(HangBills, QStringLiteral("会员挂账查询"));
        p->addRange(QStringLiteral("消费日期："), QStringLiteral("time1"), QStringLiteral("time2"));
        QLineEdit *card = p->addText(QStringLiteral("会员卡号："), QStringLiteral("hykh"));
        p->setQuery(stats::kHangBillsQuery);
        p->filterContains(card, QStringLiteral("会员卡号"));
        p->model()->setHidden({QStringLiteral("编号")});
        p->model()->setFormat(QStringLiteral("挂帐时间"), RowsModel::Format::DateTime);
        money(p->model(), {QStringLiteral("挂帐金额")});
        m_hangItems = new RowsModel(this);
        m_hangItemsView = addItemsList(p, QStringLiteral(" 会员挂帐消费详细记录"), m_hangItems);
    }
    // Both item lists are read with the same query in showItems, so they share the same money
    // columns.
    for (RowsModel *m : {m_billItems, m_hangItems})
        money(m, {QStringLiteral("单价"), QStringLiteral("折后金额")});
}

// Creates a page and enters it in m_pages before connecting its signals, since showItems finds the
// page there by index. The title also serves as object name and export name.
StatisticsPage *ThyxftjForm::addStatisticsPage(PageIndex index, const QString &title)
{
    auto *p = new StatisticsPage(m_ctx);
    p->setObjectName(title);
    p->setExportName(title);
    // The report description is built when the page asks for it, so its headings follow the range
    // and level at that moment.
    p->setReport([this, index] { return shape(index); });
    m_pages[index] = p;
    addPage(title, p);
    if (index == Bills || index == HangBills) {
        // A new result starts with the items of its first row; otherwise the lower list would keep
        // the items of a bill from the previous result.
        connect(p, &StatisticsPage::queried, this, [this, index] { showItems(index, 0); });
        // A click on the row that is already current changes no current row, so the selection
        // signal alone would miss it.
        connect(p->view(), &QTableView::clicked, this, [this, index](const QModelIndex &i) {
            if (i.isValid())
                showItems(index, i.row());
        });
    }
    return p;
}

// Puts a heading and a second list under the main list of a page. The page's view must already
// have its model: the selection model connected here belongs to that model, and a later setModel
// on the view would replace it and drop the connection.
QTableView *ThyxftjForm::addItemsList(StatisticsPage *page, const QString &heading, RowsModel *model)
{
    auto *label = new QLabel(heading, page);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: #30465e;"));
    auto *view = new QTableView(page);
    view->setObjectName(QStringLiteral("itemsList"));
    ui::setupList(view, model);
    view->setMaximumHeight(180);
    connect(model, &QAbstractItemModel::modelReset, view, [view] { formutil::fitColumns(view); });
    page->body()->addWidget(label);
    page->body()->addWidget(view);
    // Moving through the list by keyboard shows the items too.
    connect(page->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, page](const QModelIndex &current) {
                // Any page other than the hang-bill page counts as the bill page here, so only
                // these two may be given an items list.
                if (current.isValid())
                    showItems(page == m_pages[HangBills] ? HangBills : Bills, current.row());
            });
    return view;
}

// For bills the key comes from a column that the list hides, so 消费编号 must stay in the bill query
// although nobody sees it. Hang bills use 挂帐单号, not their hidden 编号.
void ThyxftjForm::showItems(PageIndex p, int shownRow)
{
    StatisticsPage *page = m_pages[p];
    const RowsModel *list = page->model();
    const QString numberColumn = p == HangBills ? QStringLiteral("挂帐单号") : QStringLiteral("消费编号");
    // With an empty list, row 0 fails the test 0 < 0 and the no-match key is used. The query still
    // runs, which replaces the items shown before.
    const QString number = shownRow >= 0 && shownRow < list->shownCount() ? list->text(shownRow, numberColumn)
                                                                            : schema::kNoMatch;
    ui::guarded(this, [&] { itemsOf(p)->load(m_ctx.db, stats::kBillItemsQuery, {{QStringLiteral("xfbh"), number}}); });
}

// Both queries run before the first box is touched, so an error thrown by either of them leaves
// all boxes as they were.
void ThyxftjForm::refillLists()
{
    ui::guarded(this, [this] {
        const QStringList levels = firstColumn(m_ctx.db, stats::kLevelsQuery, kAllLevels);
        const QStringList operators = firstColumn(m_ctx.db, stats::kOperatorsQuery, kAllOperators);
        for (StatisticsPage *p : m_pages) {
            // Not every page has both boxes: the ranking has no operator choice and the hang bills
            // have neither, so a null result is simply passed over.
            if (QComboBox *b = p->choice(QStringLiteral("hylx")))
                StatisticsPage::setEntries(b, levels);
            if (QComboBox *b = p->choice(QStringLiteral("czy")))
                StatisticsPage::setEntries(b, operators);
        }
    });
}

// The boxes get their current levels and operators before the base class does its part of the
// opening, so the base never works on the entries of an earlier one.
void ThyxftjForm::prepare()
{
    refillLists();
    StatisticsForm::prepare();
}

// The item lists belong to this form and not to a page, so they are emptied here before the base
// class closes the window.
void ThyxftjForm::closeEvent(QCloseEvent *e)
{
    m_billItems->setRows({});
    m_hangItems->setRows({});
    StatisticsForm::closeEvent(e);
}

// A dialog can be left through reject without a close event, as with Esc, so the items are emptied
// on this path too. Emptying them twice does no harm.
void ThyxftjForm::reject()
{
    m_billItems->setRows({});
    m_hangItems->setRows({});
    StatisticsForm::reject();
}

// Maps a page to its printed title, headings, columns and sums. Columns are matched by field name,
// so a column renamed in a query must be renamed here as well.
report::ListReport ThyxftjForm::shape(PageIndex index) const
{
    const StatisticsPage *p = m_pages[index];
    report::ListReport r;
    const QString range = p->rangeHeading(QStringLiteral("消费日期："));
    // The hang-bill page has no level box, so a null box is passed for it; that case of the switch
    // does not use the result.
    const QString level = StatisticsPage::choiceHeading(QStringLiteral("会员类型："), p->choice(QStringLiteral("hylx")));
    // The second text of a pair is filled only where the printed title differs from the field
    // name, as with 会员卡等级 printed as 会员等级.
    auto cols = [](std::initializer_list<std::pair<const char *, const char *>> l) {
        QList<report::ListColumn> out;
        for (const auto &[field, title] : l)
            out.append({QString::fromUtf8(field), QString::fromUtf8(title)});
        return out;
    };
    auto sums = [](std::initializer_list<const char *> l) {
        QList<report::ListSum> out;
        for (const char *f : l)
            out.append({QString::fromUtf8(f), {}});
        return out;
    };
    // In each case the summed fields are also among the printed columns; keep this when columns
    // are taken out.
    switch (index) {
    case Bills:
        r.title = QStringLiteral("会员消费汇总表");
        r.headingLeft = level;
        r.headingRight = range;
        r.columns = cols({{"会员卡号", ""}, {"会员姓名", ""}, {"会员卡等级", "会员等级"}, {"消费日期", "消费时间"},
                          {"消费金额", ""}, {"消费次数", ""}, {"所得积分", ""}, {"现金", ""}, {"储值卡", ""},
                          {"微信", ""}, {"支付宝", ""}});
        r.sums = sums({"消费金额", "消费次数", "所得积分", "现金", "储值卡", "微信", "支付宝"});
        break;
    case Items:
        r.title = QStringLiteral("会员消费明细表");
        r.headingLeft = level;
        r.headingRight = range;
        r.columns = cols({{"会员卡号", ""}, {"会员姓名", ""}, {"消费日期", ""}, {"商品编号", ""}, {"商品名称", ""},
                          {"单价", ""}, {"数量", ""}, {"折扣率", ""}, {"折后金额", ""}});
        // Unit price and discount rate are printed but not summed, since a total of them would
        // mean nothing.
        r.sums = sums({"数量", "折后金额"});
        break;
    case Ranking:
        r.title = QStringLiteral("会员消费排行表");
        r.headingLeft = level;
        r.headingRight = range;
        r.columns = cols({{"会员卡号", ""}, {"会员姓名", ""}, {"加入日期", ""}, {"优惠方式", ""}, {"会员卡等级", ""},
                          {"会员积分", ""}, {"消费次数", ""}, {"消费总额", ""}});
        r.sums = sums({"消费次数", "消费总额"});
        break;
    case HangBills:
        r.title = QStringLiteral("会员挂帐统计表");
        // Without a level heading, the day range takes the left place.
        r.headingLeft = range;
        r.columns = cols({{"挂帐单号", ""}, {"挂帐时间", ""}, {"挂帐金额", ""}, {"会员卡号", ""}, {"会员姓名", ""},
                          {"联系电话", ""}, {"联系地址", ""}});
        r.sums = {{QStringLiteral("挂帐金额"), QStringLiteral("金额合计：")}};
        break;
    }
    return r;
}
