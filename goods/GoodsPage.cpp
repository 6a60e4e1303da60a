/*
 * Builds the page with the category, exchange and goods lists and runs the commands on the
 * selected row. Each list is a view on a RowsModel that is filled from the database. A command
 * takes the row's key from the model, opens a dialog or calls a goods function, and does not touch
 * the list afterwards: the change watchers set up in the constructor re-read it. The category list
 * also feeds the filter box, which together with the name field decides which goods are shown.
 */
#include "goods/GoodsPage.h"

#include "core/AppContext.h"
#include "core/ChangeWatch.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "goods/Catalogue.h"
#include "goods/ExchangeForms.h"
#include "goods/GoodsForms.h"
#include "goods/Stock.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The view belongs to parent, but the model does not, so the caller must keep the model alive;
// here the page owns all three.
QTableView *list(QWidget *parent, RowsModel *model, const char *name)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    ui::setupList(v, model);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

}  // namespace

// Builds the models first, then the views on them, the dialogs and the connections. The first
// reload() comes last because it uses the models, the views and the filter fields.
GoodsPage::GoodsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("GoodsPage"));

    m_categories = new RowsModel(this);
    // Hidden from the operator but still in the rows: modifyCategory() and deleteCategory() read
    // the row id from this column.
    m_categories->setHidden({QStringLiteral("编号")});
    m_exchange = new RowsModel(this);
    m_exchange->setHidden({QStringLiteral("编号")});
    m_goods = new RowsModel(this);
    m_goods->setHidden({QStringLiteral("编号")});
    m_goods->setFormat(QStringLiteral("预售单价"), RowsModel::Format::Money);
    m_goods->setFormat(QStringLiteral("进货单价"), RowsModel::Format::Money);

    // categories, top left
    auto *catBox = new QGroupBox(QStringLiteral("商品类别设置"), this);
    m_categoryView = list(catBox, m_categories, "categoryList");
    auto *catButtons = new QHBoxLayout;
    auto *addCat = formutil::pushButton(catBox, QStringLiteral("添加类别"), "addCategoryButton");
    auto *modCat = formutil::pushButton(catBox, QStringLiteral("修改类别"), "modifyCategoryButton");
    auto *delCat = formutil::pushButton(catBox, QStringLiteral("删除类别"), "deleteCategoryButton");
    catButtons->addStretch();
    for (QPushButton *b : {addCat, modCat, delCat})
        catButtons->addWidget(b);
    auto *catLay = new QVBoxLayout(catBox);
    catLay->addWidget(m_categoryView);
    catLay->addLayout(catButtons);

    // exchange goods, top right
    auto *exBox = new QGroupBox(QStringLiteral("兑换商品设置"), this);
    m_exchangeView = list(exBox, m_exchange, "exchangeList");
    m_exchangeButtons = new QHBoxLayout;
    m_exchangeButtons->addStretch();
    auto *exLay = new QVBoxLayout(exBox);
    exLay->addWidget(m_exchangeView);
    exLay->addLayout(m_exchangeButtons);

    // goods, bottom
    auto *goodsBox = new QGroupBox(QStringLiteral("商品名称设置"), this);
    m_goodsView = list(goodsBox, m_goods, "goodsList");
    m_categoryFilter = new QComboBox(goodsBox);
    m_categoryFilter->setObjectName(QStringLiteral("categoryFilter"));
    m_categoryFilter->setMinimumWidth(140);
    m_nameFilter = new QLineEdit(goodsBox);
    m_nameFilter->setObjectName(QStringLiteral("nameFilter"));
    m_nameFilter->setMinimumWidth(160);
    inputmethod::markFreeText(m_nameFilter);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("按类别过滤："), goodsBox));
    filters->addWidget(m_categoryFilter);
    filters->addSpacing(16);
    filters->addWidget(new QLabel(QStringLiteral("商品名称："), goodsBox));
    filters->addWidget(m_nameFilter);
    filters->addStretch();
    auto *addGoods = formutil::pushButton(goodsBox, QStringLiteral("添加商品"), "addGoodsButton");
    auto *modGoods = formutil::pushButton(goodsBox, QStringLiteral("修改商品"), "modifyGoodsButton");
    auto *delGoods = formutil::pushButton(goodsBox, QStringLiteral("删除商品"), "deleteGoodsButton");
    auto *stockButton = formutil::pushButton(goodsBox, QStringLiteral("商品进退货"), "stockButton");
    auto *importButton = formutil::pushButton(goodsBox, QStringLiteral("导入商品"), "importButton");
    for (QPushButton *b : {addGoods, modGoods, delGoods, stockButton, importButton})
        filters->addWidget(b);
    auto *goodsLay = new QVBoxLayout(goodsBox);
    goodsLay->addLayout(filters);
    goodsLay->addWidget(m_goodsView);

    auto *top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(catBox);
    top->addWidget(exBox);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 1);
    // Keeps the operator from dragging a pane down to nothing.
    top->setChildrenCollapsible(false);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(goodsBox);
    // Spare height is shared 2 to 3: of 100 extra pixels, about 40 go to the upper lists and 60 to
    // the goods.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->addWidget(split);

    // One instance of each dialog serves the whole life of the page, so the commands below call
    // its prepare method before every exec().
    m_goodsForm = new TspszForm(ctx, this);
    m_categoryForm = new TsplbForm(ctx, this);
    m_stockForm = new TspjthForm(ctx, this);
    m_importForm = new TdrspxxForm(ctx, this);

    connect(addCat, &QPushButton::clicked, this, &GoodsPage::addCategory);
    connect(modCat, &QPushButton::clicked, this, &GoodsPage::modifyCategory);
    connect(delCat, &QPushButton::clicked, this, &GoodsPage::deleteCategory);
    // A double click does the same as the modify button; the slot ignores the clicked index and
    // uses the view's current row.
    connect(m_categoryView, &QTableView::doubleClicked, this, &GoodsPage::modifyCategory);
    connect(addGoods, &QPushButton::clicked, this, &GoodsPage::addGoods);
    connect(modGoods, &QPushButton::clicked, this, &GoodsPage::modifyGoods);
    connect(delGoods, &QPushButton::clicked, this, &GoodsPage::deleteGoods);
    connect(m_goodsView, &QTableView::doubleClicked, this, &GoodsPage::modifyGoods);
    connect(stockButton, &QPushButton::clicked, this, &GoodsPage::moveStock);
    connect(importButton, &QPushButton::clicked, this, &GoodsPage::importGoods);
    // This signal also fires when code changes the box, which is why fillCategoryFilter() blocks
    // it while refilling.
    connect(m_categoryFilter, &QComboBox::currentTextChanged, this, &GoodsPage::applyFilter);
    connect(m_nameFilter, &QLineEdit::textChanged, this, &GoodsPage::applyFilter);
    // Gets the page itself, so it runs after the exchange list and its button row exist.
    exchangeui::attachCatalogueCommands(this, ctx);

    // The lists follow what commands commit: checkout, hang bills, returns
    // and exchanges move stock as well as this page's own dialogs.
    using K = Changes::Kind;
    // Each kind of change re-reads only its own list. An import reports Goods, so the category and
    // exchange lists are left alone.
    changes::watch(ctx.db.changes(), this, changes::kinds({K::Categories}), [this] { reloadCategories(); });
    changes::watch(ctx.db.changes(), this, changes::kinds({K::Goods}), [this] { reloadGoods(); });
    changes::watch(ctx.db.changes(), this, changes::kinds({K::Exchange}), [this] { reloadExchange(); });

    reload();
}

void GoodsPage::reload()
{
    // Categories go first, so the filter box is filled and the filter set before the goods rows
    // arrive.
    reloadCategories();
    reloadExchange();
    reloadGoods();
}

namespace {

// Re-reads a list and puts the operator back on the row he was on.
void rereadKeepingRow(QTableView *view, RowsModel *model, const std::function<void()> &read)
{
    // Taken before read() replaces the rows. It is a position, not a record: after an insert
    // higher up, the same position may show another entry. With no current row it is -1 and
    // nothing is selected afterwards.
    const int row = view->currentIndex().row();
    read();
    // The position is cut to the new end: with row 4 the last of five and one deleted, qMin(4, 3)
    // selects row 3. An empty list is left out, since its last row would be -1.
    if (row >= 0 && model->shownCount() > 0)
        view->selectRow(qMin(row, model->shownCount() - 1));
}

}  // namespace

void GoodsPage::reloadCategories()
{
    rereadKeepingRow(m_categoryView, m_categories, [this] {
        // The result of guarded() is not looked at, so after a failed read the columns and the
        // filter box are still refreshed from what the model holds.
        ui::guarded(this, [&] { m_categories->setRows(goods::categoryRows(m_ctx.db)); });
        formutil::fitColumns(m_categoryView);
    });
    // Must follow the re-read, because the box takes its names from the rows of m_categories.
    fillCategoryFilter();
}

void GoodsPage::reloadExchange()
{
    rereadKeepingRow(m_exchangeView, m_exchange, [this] {
        ui::guarded(this, [&] { m_exchange->setRows(goods::exchangeRows(m_ctx.db)); });
        formutil::fitColumns(m_exchangeView);
    });
}

// Sets no filter of its own and so relies on the model keeping the one from applyFilter() when the
// rows are replaced.
void GoodsPage::reloadGoods()
{
    rereadKeepingRow(m_goodsView, m_goods, [this] {
        ui::guarded(this, [&] { m_goods->setRows(goods::goodsRows(m_ctx.db)); });
        formutil::fitColumns(m_goodsView);
    });
}

void GoodsPage::fillCategoryFilter()
{
    // Keeps the operator's choice when the category is still there.
    const QString chosen = m_categoryFilter->currentText();
    // The entry for all categories has to stay first, since index 0 is the fallback below.
    QStringList items{goods::kAllCategories};
    for (int i = 0; i < m_categories->rows().count(); ++i)
        items << m_categories->rows().text(i, QStringLiteral("类别名称"));
    {
        // Without the block, clear() and addItems() would run applyFilter() on a half-filled box.
        // It ends with this scope, before the single call below.
        const QSignalBlocker block(m_categoryFilter);
        m_categoryFilter->clear();
        m_categoryFilter->addItems(items);
        // indexOf() gives -1 for a category that was deleted or renamed, and qMax turns that into
        // 0, which shows all goods.
        m_categoryFilter->setCurrentIndex(qMax(0, int(items.indexOf(chosen))));
    }
    // The blocked signal could not do this, and the choice may have changed.
    applyFilter();
}

void GoodsPage::applyFilter()
{
    // The lambda reads both filter fields each time it is called, not when it is set. Its r goes
    // to sourceValue(), which counts the unfiltered rows, unlike the view rows that the commands
    // pass to text().
    m_goods->setFilter([this](const RowsModel &m, int r) {
        return goods::filterMatches(m.sourceValue(r, QStringLiteral("所属类别")).toString(),
                                    m.sourceValue(r, QStringLiteral("商品名称")).toString(),
                                    m_categoryFilter->currentText(), m_nameFilter->text());
    });
}

void GoodsPage::addCategory()
{
    // The result of exec() is not needed: a saved category reaches the list through the change
    // watcher.
    m_categoryForm->prepareAdd();
    m_categoryForm->exec();
}

void GoodsPage::modifyCategory()
{
    const int r = formutil::currentRow(m_categoryView);
    if (r < 0)
        return;
    const QString name = m_categories->text(r, QStringLiteral("类别名称"));
    // When present() returns false the command ends here and the dialog is never prepared.
    if (!ui::present(this, goods::checkModifyCategory(name)))
        return;
    m_categoryForm->prepareModify(m_categories->value(r, QStringLiteral("编号")).toLongLong(),
                                  m_categories->text(r, QStringLiteral("类别编号")), name);
    m_categoryForm->exec();
}

void GoodsPage::deleteCategory()
{
    const int r = formutil::currentRow(m_categoryView);
    if (r < 0)
        return;
    // Lives on the stack beyond runCommand(), because goods::deleteCategory() uses it by reference
    // while it runs.
    ui::DialogAsker asker(this);
    formutil::runCommand(this, [&] {
        return goods::deleteCategory(m_ctx.db, m_categories->value(r, QStringLiteral("编号")).toLongLong(),
                                     m_categories->text(r, QStringLiteral("类别名称")), asker);
    });
}

void GoodsPage::addGoods()
{
    QStringList categories;
    QString proposal;
    // Both reads share one guard, so the dialog opens only when the categories and the proposed
    // number were both fetched.
    if (!ui::guarded(this, [&] {
            categories = goods::categoryNames(m_ctx.db);
            proposal = goods::proposeNumber(m_ctx.db);
        }))
        return;
    m_goodsForm->prepareAdd(categories, proposal);
    m_goodsForm->exec();
}

void GoodsPage::modifyGoods()
{
    const int r = formutil::currentRow(m_goodsView);
    if (r < 0)
        return;
    // The record is read again by its number instead of being put together from the list, so the
    // dialog starts from what the database holds now.
    std::optional<goods::Goods> g;
    QStringList categories;
    if (!ui::guarded(this, [&] {
            g = goods::findByNumber(m_ctx.db, m_goods->text(r, QStringLiteral("商品编号")));
            categories = goods::categoryNames(m_ctx.db);
        }))
        return;
    // Reading can succeed and still find nothing, for example when the goods was deleted
    // meanwhile; the command then ends without a dialog.
    if (!g)
        return;
    m_goodsForm->prepareModify(categories, *g);
    m_goodsForm->exec();
}

void GoodsPage::deleteGoods()
{
    const int r = formutil::currentRow(m_goodsView);
    if (r < 0)
        return;
    ui::DialogAsker asker(this);
    // Goods are deleted by their number, whereas categories go by the hidden row id. The lambda
    // reads the row when the command runs.
    formutil::runCommand(
        this, [&] { return goods::deleteGoods(m_ctx.db, m_goods->text(r, QStringLiteral("商品编号")), asker); });
}

void GoodsPage::moveStock()
{
    const int r = formutil::currentRow(m_goodsView);
    if (r < 0)
        return;
    std::optional<goods::Goods> g;
    if (!ui::guarded(this, [&] { g = goods::findByNumber(m_ctx.db, m_goods->text(r, QStringLiteral("商品编号"))); }))
        return;
    // The test of g has to come first, since the category is read through it. canMove() then
    // decides by category whether this goods may have stock movements.
    if (!g || !ui::present(this, stock::canMove(g->category)))
        return;
    m_stockForm->prepare(*g);
    m_stockForm->exec();
}

void GoodsPage::importGoods()
{
    // Needs no selected row, unlike the other goods commands that work on existing goods.
    m_importForm->prepare();
    m_importForm->exec();
}
