/*
 * Two ways to pick goods for a bill: an inline panel that only reports the chosen number and
 * quantity by signal, and a dialog that adds lines to a Bill directly. In the dialog, list and
 * tree both feed one shared selection, and adding or pricing works on that selection, whichever
 * side set it. After a change to the bill the lines are read again and the totals redrawn, with a
 * signal when the amount differs. The bill is borrowed from the caller for the length of run()
 * only, and changes take effect at once, so closing the dialog undoes nothing.
 */
#include "consumption/GoodsChooser.h"

#include "consumption/TillUi.h"
#include "consumption/PriceForms.h"
#include "core/AppContext.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "goods/PointsPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Only goods leaves carry the number role. Whether it is valid is the test used throughout to tell
// goods from categories and the root, so other nodes must not set it.
constexpr int kNumberRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

QTableView *makeList(QWidget *parent, const QString &name, RowsModel *model)
{
    auto *v = new QTableView(parent);
    v->setObjectName(name);
    ui::setupList(v, model);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// The list's first row becomes current, so Enter and the arrows work at once.
void focusFirst(QTableView *v)
{
    // Making the row current also fires the selection model's signal, which in the dialog selects
    // that row's goods. An empty list just takes the focus.
    if (v->model()->rowCount() > 0)
        v->setCurrentIndex(v->model()->index(0, 0));
    v->setFocus();
}

}  // namespace

// ---- goods panel --------------------------------------------------------

GoodsPanel::GoodsPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("goodsPanel"));
    setFrameShape(QFrame::StyledPanel);
    // The selector names this object, so the border and background stay off the child widgets; it
    // must match the object name set above.
    setStyleSheet(QStringLiteral("QFrame#goodsPanel { background: #fff8fc; border: 1px solid #d8b9cc; border-radius: 4px; }"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    m_model = new RowsModel(this);
    m_model->setFormat(QStringLiteral("单价"), RowsModel::Format::Money);
    m_model->setTitle(QStringLiteral("数量"), QStringLiteral("库存"));
    m_list = makeList(this, QStringLiteral("panelList"), m_model);
    m_list->setMinimumHeight(120);
    lay->addWidget(m_list, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("消费数量："), this));
    m_quantity = new QLineEdit(QStringLiteral("1"), this);
    m_quantity->setObjectName(QStringLiteral("panelQuantity"));
    m_quantity->setMaximumWidth(90);
    m_quantity->setAlignment(Qt::AlignRight);
    // The pattern limits the characters, not their order: "1.2.3" can be typed. It also accepts
    // empty text, so editingFinished still fires for a cleared field and can put "1" back.
    m_quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), m_quantity));
    connect(m_quantity, &QLineEdit::editingFinished, this, [this] {
        if (m_quantity->text().trimmed().isEmpty())
            m_quantity->setText(QStringLiteral("1"));
    });
    row->addWidget(m_quantity);
    auto *hint = new QLabel(QStringLiteral("↑↓ 选择商品，回车确定，Esc 取消"), this);
    hint->setStyleSheet(QStringLiteral("color: #7a6a80;"));
    row->addWidget(hint);
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("panelConfirm"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("panelCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);

    // Choosing and cancelling only emit signals; the panel does not hide itself on either. Its
    // owner does that by calling close().
    connect(ok, &QPushButton::clicked, this, &GoodsPanel::choose);
    connect(cancel, &QPushButton::clicked, this, &GoodsPanel::cancelled);
    connect(m_list, &QTableView::doubleClicked, this, &GoodsPanel::choose);
    tillui::onEnter(m_list, [this] { choose(); });
    tillui::onEnter(m_quantity, [this] { choose(); });
    for (QWidget *w : std::initializer_list<QWidget *>{m_list, m_quantity})
        tillui::onKey(w, Qt::Key_Escape, [this] { emit cancelled(); });
    // Starts hidden and appears only through open().
    hide();
}

void GoodsPanel::open(const db::Rows &rows, const QString &filter)
{
    m_model->setRows(rows);
    const QString typed = filter.trimmed();
    // A filter left from the previous opening is replaced or cleared, since the model is reused.
    // The predicate stays in the model after open() returns, so it captures the trimmed text by
    // value.
    if (typed.isEmpty())
        m_model->clearFilter();
    else
        m_model->setFilter([typed](const RowsModel &m, int r) {
            return consumption::goodsMatches(m.sourceValue(r, QStringLiteral("商品编号")).toString(),
                                             m.sourceValue(r, QStringLiteral("商品名称")).toString(), typed);
        });
    m_quantity->setText(QStringLiteral("1"));
    show();
    tillui::fitColumns(m_list, QStringLiteral("商品名称"));
    // The first row left by the filter becomes current, so typing part of a name and pressing
    // Enter takes the first match.
    focusFirst(m_list);
}

void GoodsPanel::close()
{
    m_model->clearFilter();
    hide();
}

QString GoodsPanel::currentNumber() const
{
    const QModelIndex i = m_list->currentIndex();
    // A valid index alone is not enough: when the filter hides all rows there is nothing to
    // choose, and the empty number makes choose() do nothing.
    if (!i.isValid() || m_model->shownCount() == 0)
        return {};
    return m_model->text(i.row(), QStringLiteral("商品编号"));
}

void GoodsPanel::choose()
{
    const QString number = currentNumber();
    if (number.isEmpty())
        return;
    // Enter in the quantity field can bring us here before editingFinished has refilled a cleared
    // field, so the default is applied again. The text is handed on unparsed; the receiver has to
    // interpret it.
    if (m_quantity->text().trimmed().isEmpty())
        m_quantity->setText(QStringLiteral("1"));
    emit chosen(number, m_quantity->text());
}

// ---- 选择消费商品 ---------------------------------------------------------

TxzxfspForm::TxzxfspForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TxzxfspForm"));
    setWindowTitle(QStringLiteral("选择消费商品"));
    auto *lay = new QHBoxLayout(this);

    // Left: the goods, as a list and as a tree.
    auto *goods = new QGroupBox(QStringLiteral("项目清单"), this);
    auto *gl = new QVBoxLayout(goods);
    m_tabs = new QTabWidget(goods);
    m_tabs->setObjectName(QStringLiteral("goodsTabs"));
    auto *listPage = new QWidget(m_tabs);
    auto *ll = new QVBoxLayout(listPage);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("商品编号或名称："), listPage));
    m_filter = new QLineEdit(listPage);
    m_filter->setObjectName(QStringLiteral("goodsFilter"));
    inputmethod::markFreeText(m_filter);
    filterRow->addWidget(m_filter, 1);
    ll->addLayout(filterRow);
    m_goods = new RowsModel(this);
    m_goods->setFormat(QStringLiteral("单价"), RowsModel::Format::Money);
    m_goodsList = makeList(listPage, QStringLiteral("chooseList"), m_goods);
    ll->addWidget(m_goodsList, 1);
    m_tabs->addTab(listPage, QStringLiteral("消费项目（清单）"));
    m_tree = new QTreeWidget(m_tabs);
    m_tree->setObjectName(QStringLiteral("goodsTree"));
    m_tree->setHeaderHidden(true);
    m_tabs->addTab(m_tree, QStringLiteral("消费项目（列表）"));
    gl->addWidget(m_tabs, 1);
    auto *addRow = new QHBoxLayout;
    m_selectedLabel = new QLabel(goods);
    m_selectedLabel->setObjectName(QStringLiteral("selectedGoods"));
    m_selectedLabel->setStyleSheet(QStringLiteral("color: #8e2c68; font-weight: bold;"));
    addRow->addWidget(m_selectedLabel, 1);
    addRow->addWidget(new QLabel(QStringLiteral("消费数目："), goods));
    m_quantity = new QLineEdit(QStringLiteral("1.00"), goods);
    m_quantity->setObjectName(consumption::field::quantity);
    m_quantity->setMaximumWidth(80);
    m_quantity->setAlignment(Qt::AlignRight);
    tillui::numberField(m_quantity, QStringLiteral("1"));
    addRow->addWidget(m_quantity);
    auto *addButton = new QPushButton(QStringLiteral("增加"), goods);
    addButton->setObjectName(QStringLiteral("addButton"));
    addRow->addWidget(addButton);
    gl->addLayout(addRow);
    auto *hint = new QLabel(QStringLiteral("回车或双击增加，右键（菜单键）自定义单价"), goods);
    hint->setStyleSheet(QStringLiteral("color: #7a6a80;"));
    gl->addWidget(hint);
    lay->addWidget(goods, 5);

    // Right: the bill's lines.
    auto *chosen = new QGroupBox(QStringLiteral("已选商品"), this);
    auto *cl = new QVBoxLayout(chosen);
    m_lines = new RowsModel(this);
    // 编号 is hidden but needed: removeLine() reads the line's id from it.
    m_lines->setHidden({QStringLiteral("编号"), QStringLiteral("商品编号"), QStringLiteral("折后单价")});
    m_lines->setFormat(QStringLiteral("单价"), RowsModel::Format::Money);
    m_lines->setFormat(QStringLiteral("合计金额"), RowsModel::Format::Money);
    m_linesList = makeList(chosen, QStringLiteral("chosenLines"), m_lines);
    cl->addWidget(m_linesList, 1);
    auto *totals = new QGridLayout;
    m_quantityTotal = new QLineEdit(chosen);
    m_quantityTotal->setObjectName(QStringLiteral("quantityTotal"));
    m_amountTotal = new QLineEdit(chosen);
    m_amountTotal->setObjectName(QStringLiteral("amountTotal"));
    // Read-only and without focus, so the totals are skipped by Tab and change only through
    // showTotals(), which relies on the amount field still holding the last amount it wrote.
    for (QLineEdit *e : {m_quantityTotal, m_amountTotal}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #f6eef3; color: #c0392b; font-weight: bold; }"));
    }
    totals->addWidget(new QLabel(QStringLiteral("数量合计："), chosen), 0, 0, Qt::AlignRight);
    totals->addWidget(m_quantityTotal, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("金额合计："), chosen), 1, 0, Qt::AlignRight);
    totals->addWidget(m_amountTotal, 1, 1);
    cl->addLayout(totals);
    auto *buttons = new QHBoxLayout;
    auto *remove = new QPushButton(QStringLiteral("删除"), chosen);
    remove->setObjectName(QStringLiteral("removeButton"));
    auto *back = new QPushButton(QStringLiteral("返回"), chosen);
    back->setObjectName(QStringLiteral("backButton"));
    buttons->addStretch();
    buttons->addWidget(remove);
    buttons->addWidget(back);
    cl->addLayout(buttons);
    lay->addWidget(chosen, 4);

    // Built once as a child and reused by customPrice() for both list and tree.
    m_custom = new TzdydjForm(ctx, this);

    // The filter narrows the list page only; the tree keeps showing the full set of goods. As in
    // the panel, the typed text is captured by value because the model keeps the predicate.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString typed = text.trimmed();
        if (typed.isEmpty())
            m_goods->clearFilter();
        else
            m_goods->setFilter([typed](const RowsModel &m, int r) {
                return consumption::goodsMatches(m.sourceValue(r, QStringLiteral("编号")).toString(),
                                                 m.sourceValue(r, QStringLiteral("商品名称")).toString(), typed);
            });
    });
    // Enter in the filter does not add goods. It moves to the first match, which selects it, and a
    // second Enter in the list adds it.
    tillui::onEnter(m_filter, [this] { focusFirst(m_goodsList); });
    tillui::onKey(m_filter, Qt::Key_Down, [this] { focusFirst(m_goodsList); });
    // Needed besides currentRowChanged, which stays silent when the clicked row is already
    // current. After choosing goods in the tree, clicking the list's current row must bring its
    // goods back as the selection.
    connect(m_goodsList, &QTableView::clicked, this, [this](const QModelIndex &i) { selectListRow(i.row()); });
    // Covers moves by arrow keys and by code. Giving the view another model would replace its
    // selection model and leave this connection on the old one; setRows() on the same model avoids
    // that.
    connect(m_goodsList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) {
                if (i.isValid())
                    selectListRow(i.row());
            });
    // The row is selected first, so add() takes the goods under the pointer and not an earlier
    // choice from the tree.
    connect(m_goodsList, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        selectListRow(i.row());
        add();
    });
    tillui::onEnter(m_goodsList, [this] { add(); });
    // The custom price form works on the shared selection, so the row is selected before it opens.
    // A request away from a row is ignored.
    tillui::onContextMenu(m_goodsList, [this](const QPoint &, bool onRow) {
        const QModelIndex i = m_goodsList->currentIndex();
        if (!onRow || !i.isValid() || m_goods->shownCount() == 0)
            return;
        selectListRow(i.row());
        customPrice();
    });

    connect(m_tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) { selectLeaf(item); });
    // Follows keyboard moves, while itemPressed covers a press on the item that is already
    // current. Clearing the tree can deliver a null item, which selectLeaf() accepts.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { selectLeaf(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->data(0, kNumberRole).isValid()) {
            selectLeaf(item);
            add();
        }
    });
    // Enter adds a goods leaf but opens or closes a category or the root. No selectLeaf() call is
    // needed for a leaf that became current, as the signal above has already run.
    tillui::onEnter(m_tree, [this] {
        QTreeWidgetItem *item = m_tree->currentItem();
        if (item && item->data(0, kNumberRole).isValid())
            add();
        else if (item)
            item->setExpanded(!item->isExpanded());
    });
    tillui::onContextMenu(m_tree, [this](const QPoint &, bool onRow) {
        QTreeWidgetItem *item = m_tree->currentItem();
        if (!onRow || !item || !item->data(0, kNumberRole).isValid())
            return;
        selectLeaf(item);
        customPrice();
    });

    tillui::onEnter(m_quantity, [this] { add(); });
    connect(addButton, &QPushButton::clicked, this, &TxzxfspForm::add);
    connect(remove, &QPushButton::clicked, this, &TxzxfspForm::removeLine);
    tillui::onKey(m_linesList, Qt::Key_Delete, [this] { removeLine(); });
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    // finished is emitted for each way of closing, Escape included, so the filter is emptied
    // whether the dialog was accepted or rejected.
    connect(this, &QDialog::finished, this, [this] { m_filter->clear(); });

    setMinimumSize(980, 560);
}

void TxzxfspForm::run(consumption::Bill &bill, const Added &added)
{
    // Set before the loading below, because reloadLines() and showTotals() use the bill without a
    // null check, and a row becoming current while loading ends in select(), which ignores the
    // choice without a bill. The caller's bill must outlive this call.
    m_bill = &bill;
    m_added = added;
    // The selection belongs to one bill: its price and rate came from that bill's select(), so it
    // must not carry over to the next.
    m_selected.reset();
    m_selectedLabel->clear();
    m_quantity->setText(QStringLiteral("1.00"));
    m_filter->clear();
    ui::guarded(this, [&] { m_goods->setRows(consumption::chooseRows(m_ctx.db)); });
    tillui::fitColumns(m_goodsList, QStringLiteral("商品名称"));
    buildTree();
    reloadLines();
    // Fills the fields silently. Opening changes nothing on the bill, and this text becomes the
    // baseline for later comparisons.
    showTotals(false);
    m_tabs->setCurrentIndex(0);
    m_filter->setFocus();
    exec();
    // The dialog object lives on, so the pointer is dropped; select(), add(), customPrice() and
    // removeLine() then return early instead of touching a bill that may be gone.
    m_bill = nullptr;
}

void TxzxfspForm::buildTree()
{
    // Cleared before the read, so a failed read leaves an empty tree rather than goods from an
    // earlier opening.
    m_tree->clear();
    QList<pointspage::TreeCategory> categories;
    if (!ui::guarded(this, [&] { categories = pointspage::goodsTree(m_ctx.db); }))
        return;
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("全部商品")});
    for (const pointspage::TreeCategory &c : categories) {
        auto *node = new QTreeWidgetItem(root, {c.name});
        for (const pointspage::TreeGoods &g : c.goods) {
            // The leaf shows g.text, while the name is stored apart in its role, because select()
            // needs the plain name and not the display text.
            auto *leaf = new QTreeWidgetItem(node, {g.text});
            leaf->setData(0, kNumberRole, g.number);
            leaf->setData(0, kNameRole, g.name);
        }
    }
    root->setExpanded(true);
}

void TxzxfspForm::selectListRow(int row)
{
    // Rows are counted as shown, after filtering, so the limit is shownCount().
    if (row < 0 || row >= m_goods->shownCount())
        return;
    // The price is taken from the loaded row, without another query; the tree path has to read it.
    select(m_goods->text(row, QStringLiteral("编号")), m_goods->text(row, QStringLiteral("商品名称")),
           num::Money::fromStored(m_goods->value(row, QStringLiteral("单价"))));
}

void TxzxfspForm::selectLeaf(QTreeWidgetItem *item)
{
    if (!item || !item->data(0, kNumberRole).isValid())
        return;  // a category or the root keeps the selection
    const QString number = item->data(0, kNumberRole).toString();
    // Leaves hold number and name but no price, so it is read when the leaf is selected. If the
    // goods are no longer found, a default Money is passed as the price.
    std::optional<consumption::GoodsInfo> g;
    if (!ui::guarded(this, [&] { g = consumption::readGoods(m_ctx.db, number); }))
        return;
    select(number, item->data(0, kNameRole).toString(), g ? g->price : num::Money());
}

void TxzxfspForm::select(const QString &number, const QString &name, num::Money price)
{
    if (!m_bill)
        return;
    // The bill has the final say: what it returns is kept, and the label shows that name, price
    // and rate rather than the values passed in.
    ui::guarded(this, [&] { m_selected = m_bill->select(m_ctx.db, number, name, price); });
    if (m_selected)
        m_selectedLabel->setText(m_selected->name + QStringLiteral("  ￥") + m_selected->price.twoDecimals() +
                                 QStringLiteral("  折扣率 ") + m_selected->rate.twoDecimals());
}

void TxzxfspForm::add()
{
    // Without a selection there is nothing to add, for instance right after opening or when only a
    // category was clicked.
    if (!m_bill || !m_selected)
        return;
    if (m_quantity->text().trimmed().isEmpty())
        m_quantity->setText(QStringLiteral("1"));
    consumption::LineAdded r;
    if (!ui::guarded(this, [&] { r = m_bill->addChosen(m_ctx.db, *m_selected, m_quantity->text()); }))
        return;
    // An outcome can be acceptable and still bring no line; id 0 marks that case. Lists, totals
    // and callback are then left alone.
    if (!ui::present(this, r.outcome) || r.lineId == 0)
        return;
    reloadLines();
    showTotals();
    // Called last, after the totals were redrawn, so totalsChanged reaches its listeners before
    // the caller hears of the new line.
    if (m_added)
        m_added(r);
}

void TxzxfspForm::customPrice()
{
    if (!m_bill || !m_selected)
        return;
    // The callback is handed to the form instead of being called here, unlike in add(). Calling it
    // here too could report the same line twice.
    if (!m_custom->run(*m_bill, *m_selected, m_added))
        return;
    reloadLines();
    showTotals();
}

void TxzxfspForm::removeLine()
{
    if (!m_bill)
        return;
    const QModelIndex i = m_linesList->currentIndex();
    if (!i.isValid() || m_lines->shownCount() == 0)
        return;
    // The id is read from the row before the reload, since row numbers shift once a line is gone.
    // The bill removes by id, not by position.
    const qint64 id = m_lines->value(i.row(), QStringLiteral("编号")).toLongLong();
    Outcome o;
    if (!ui::guarded(this, [&] { o = m_bill->removeLine(m_ctx.db, id, nullptr); }))
        return;
    if (!ui::present(this, o))
        return;
    reloadLines();
    showTotals();
}

void TxzxfspForm::reloadLines()
{
    // Keeps the cursor near its place across the reload. Deleting the last of 3 lines leaves row 2
    // remembered and 2 rows present, so it is clamped to 1, and repeated Delete presses work
    // upwards. With no row current, -1 becomes 0.
    const int row = m_linesList->currentIndex().row();
    ui::guarded(this, [&] { m_lines->setRows(m_bill->lines(m_ctx.db)); });
    tillui::fitColumns(m_linesList, QStringLiteral("商品名称"));
    if (m_lines->rowCount() > 0)
        m_linesList->setCurrentIndex(m_lines->index(qBound(0, row, m_lines->rowCount() - 1), 0));
}

void TxzxfspForm::showTotals(bool announce)
{
    // "0.00" of the quantity: as many yuan as units, to the cent.
    m_quantityTotal->setText(num::Money::yuan(1).times(m_bill->quantityTotal, num::Round::HalfAwayFromZero).twoDecimals());
    // Compared as shown text, to the cent. Going from "12.50" to "15.00" emits the signal; adding
    // a line worth 0.00 updates the quantity but stays silent. The old text must be compared
    // before setText() overwrites it.
    const QString amount = m_bill->amountTotal.twoDecimals();
    const bool changed = m_amountTotal->text() != amount;
    m_amountTotal->setText(amount);
    if (announce && changed)
        emit totalsChanged(amount);
}
