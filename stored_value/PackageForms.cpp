/*
 * Runs the dialogs that maintain recharge packages and pick one for a sale, moving text between
 * widgets and the countrecharge functions that hold the rules. TtaocszForm lists the packages and
 * opens a single TtaocszsForm to add or change one; that editor opens a single TtcxmszForm for an
 * item's count. The edited items live in a scratch table in the database, which prepareAdd empties
 * and prepareModify fills, so one of the two must run before the editor's exec. Item changes go to
 * that table at once and reach the package only through save. TxztcForm works alone: prepare,
 * exec, then read chosen.
 */
#include "stored_value/PackageForms.h"

#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "stored_value/CountRecharge.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The view is a child of the given parent, so Qt deletes it with that widget; callers keep the
// pointer without owning it.
QTableView *listView(QWidget *parent, RowsModel *model, const QString &name)
{
    auto *v = new QTableView(parent);
    v->setObjectName(name);
    ui::setupList(v, model);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// Replaces the model's filter by number and name. The column names are parameters because the
// lists differ: goods use 项目编码 and 项目名称, packages use 套餐编号 and 套餐名称.
void filterByNumberOrName(RowsModel *model, const QString &numberColumn, const QString &nameColumn,
                          const QString &typed)
{
    const QString text = typed.trimmed();
    // Captures by value: the model keeps calling this filter after the function has returned, when
    // references to the arguments would dangle.
    model->setFilter([=](const RowsModel &m, int row) {
        return countrecharge::packageMatches(m.sourceValue(row, numberColumn).toString(),
                                             m.sourceValue(row, nameColumn).toString(), text);
    });
}

}  // namespace

// ---- 套餐项目设置

TtcxmszForm::TtcxmszForm(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TtcxmszForm"));
    setWindowTitle(QStringLiteral("套餐项目设置"));
    auto *lay = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("itemNumber"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("itemName"));
    m_counts = formutil::lineEdit(this, countrecharge::field::counts);
    formutil::digitsOnly(m_counts, 9);
    g->addWidget(new QLabel(QStringLiteral("项目编码："), this), 0, 0);
    g->addWidget(m_number, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("项目名称："), this), 1, 0);
    g->addWidget(m_name, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("可用次数："), this), 2, 0);
    g->addWidget(m_counts, 2, 1);
    g->setColumnStretch(1, 1);
    lay->addLayout(g);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 70, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 70, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    formutil::enterMovesFocus(this);
    setMinimumWidth(300);
    connect(ok, &QPushButton::clicked, this, &TtcxmszForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog object is reused from item to item, so the mode and all three texts are set on each
// call. The count is selected, so typing replaces the proposed value.
void TtcxmszForm::prepare(const QString &number, const QString &name, const QString &counts, bool add)
{
    m_add = add;
    m_number->setText(number);
    m_name->setText(name);
    m_counts->setText(counts);
    m_counts->setFocus();
    m_counts->selectAll();
}

// Sends the item to the scratch table and closes only if that succeeds; a refused count leaves the
// dialog open for another try. Number and name are read back from the labels, so they are exactly
// what prepare was given.
void TtcxmszForm::confirm()
{
    // The 1 is written into the field itself, because the call below reads its count from there. A
    // typed 0 is not empty and goes on to putPackageItem as it is.
    if (m_counts->text().trimmed().isEmpty())
        m_counts->setText(QStringLiteral("1"));
    if (formutil::runCommand(this, [&] {
            return countrecharge::putPackageItem(m_db, m_number->text(), m_name->text(), m_counts->text(), m_add);
        }))
        accept();
}

// ---- 套餐信息

TtaocszsForm::TtaocszsForm(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TtaocszsForm"));
    setWindowTitle(QStringLiteral("套餐信息"));
    auto *lay = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    m_number = formutil::lineEdit(this, countrecharge::field::number);
    m_name = formutil::lineEdit(this, countrecharge::field::name, true);
    m_price = formutil::lineEdit(this, countrecharge::field::price);
    formutil::moneyOnly(m_price);
    formutil::holdsMoney(m_price);
    m_price->setAlignment(Qt::AlignRight);
    // Each edit gets stretch 1 and its caption none, so the three fields share the spare width
    // equally.
    for (const auto &[caption, edit] : {std::pair{QStringLiteral("套餐编号："), m_number},
                                        std::pair{QStringLiteral("套餐名称："), m_name},
                                        std::pair{QStringLiteral("套餐售价："), m_price}}) {
        head->addWidget(new QLabel(caption, this));
        head->addWidget(edit, 1);
    }
    lay->addLayout(head);

    auto *lists = new QHBoxLayout;
    auto *goodsBox = new QGroupBox(QStringLiteral("服务项目"), this);
    auto *gl = new QVBoxLayout(goodsBox);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("编码/名称："), goodsBox));
    m_search = formutil::lineEdit(goodsBox, QStringLiteral("goodsSearch"), true);
    searchRow->addWidget(m_search, 1);
    auto *add = formutil::pushButton(goodsBox, QStringLiteral("添加到套餐"), QStringLiteral("addToPackage"), 0, false);
    searchRow->addWidget(add);
    gl->addLayout(searchRow);
    m_goods = new RowsModel(this);
    m_goods->setFormat(QStringLiteral("单价"), RowsModel::Format::Money);
    m_goodsList = listView(goodsBox, m_goods, QStringLiteral("goodsList"));
    gl->addWidget(m_goodsList);
    lists->addWidget(goodsBox, 1);

    auto *itemsBox = new QGroupBox(QStringLiteral("套餐包含的项目"), this);
    auto *il = new QVBoxLayout(itemsBox);
    m_items = new RowsModel(this);
    m_itemsList = listView(itemsBox, m_items, countrecharge::field::items);
    // Without this policy the list would not emit customContextMenuRequested, and the menu
    // connected below would never open.
    m_itemsList->setContextMenuPolicy(Qt::CustomContextMenu);
    il->addWidget(m_itemsList);
    il->addWidget(new QLabel(QStringLiteral("右击项目可修改或删除"), itemsBox));
    lists->addWidget(itemsBox, 1);
    lay->addLayout(lists, 1);

    // Both actions work on the list's current row, not on the point that was clicked.
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("修改项目"), this, &TtaocszsForm::modifyItem);
    m_menu->addAction(QStringLiteral("删除项目"), this, &TtaocszsForm::removeItem);

    auto *save = formutil::pushButton(this, QStringLiteral("保存"), QStringLiteral("saveButton"), 80, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    lay->addLayout(formutil::buttonRow({save, cancel}));
    // One item dialog serves both adding and changing; addToPackage and modifyItem call its
    // prepare before every exec.
    m_itemForm = new TtcxmszForm(db, this);
    formutil::enterMovesFocus(this);
    resize(820, 480);

    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &t) { filterByNumberOrName(m_goods, QStringLiteral("项目编码"), QStringLiteral("项目名称"), t); });
    connect(add, &QPushButton::clicked, this, &TtaocszsForm::addToPackage);
    connect(m_goodsList, &QTableView::doubleClicked, this, &TtaocszsForm::addToPackage);
    connect(m_itemsList, &QTableView::doubleClicked, this, &TtaocszsForm::modifyItem);
    // For a scrolling view the position arrives in viewport coordinates, so it is mapped through
    // the viewport and not the view, whose header would shift the menu.
    connect(m_itemsList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(m_itemsList->viewport()->mapToGlobal(p)); });
    connect(save, &QPushButton::clicked, this, &TtaocszsForm::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts a new package. The editor is reused, so fields, lock, search and scratch items from the
// previous session all have to be reset here.
void TtaocszsForm::prepareAdd()
{
    m_add = true;
    m_number->clear();
    formutil::setLocked(m_number, false);
    m_name->clear();
    m_price->setText(num::Money().twoDecimals());
    // If the search held text, clearing it emits textChanged, which replaces the old filter with
    // one for empty text, so the goods reloaded below are not narrowed by an earlier search.
    m_search->clear();
    ui::guarded(this, [&] {
        m_goods->setRows(countrecharge::goodsForPackages(m_db));
        countrecharge::clearPackageItems(m_db);
    });
    formutil::fitColumns(m_goodsList);
    // Has to follow the change to the scratch table above, since the list is read back from there.
    reloadItems();
    m_number->setFocus();
}

// Opens an existing package for change. Its number is locked because it identifies the package:
// the items are loaded by it, and save passes it on again with m_add false.
void TtaocszsForm::prepareModify(const QString &number, const QString &name, num::Money price)
{
    m_add = false;
    m_number->setText(number);
    formutil::setLocked(m_number, true);
    m_name->setText(name);
    m_price->setText(price.twoDecimals());
    m_search->clear();
    ui::guarded(this, [&] {
        m_goods->setRows(countrecharge::goodsForPackages(m_db));
        countrecharge::loadPackageItems(m_db, number);
    });
    formutil::fitColumns(m_goodsList);
    reloadItems();
    m_name->setFocus();
}

// The item model is a copy of the scratch table and goes stale with each change to it, so the
// methods that alter the table call this afterwards.
void TtaocszsForm::reloadItems()
{
    ui::guarded(this, [&] { m_items->setRows(countrecharge::editedItems(m_db)); });
    formutil::fitColumns(m_itemsList);
}

// Offers the selected goods as a new item. A cancelled item dialog leaves the scratch table, and
// so the list, as it was.
void TtaocszsForm::addToPackage()
{
    const int row = formutil::currentRow(m_goodsList);
    if (row < 0)
        return;
    const QString number = m_goods->text(row, QStringLiteral("项目编码"));
    // The duplicate check comes before the item dialog, so nobody types a count for an item that
    // is then refused.
    if (!formutil::runCommand(this, [&] { return countrecharge::canAddPackageItem(m_db, number); }))
        return;
    m_itemForm->prepare(number, m_goods->text(row, QStringLiteral("项目名称")), QStringLiteral("1"), true);
    if (m_itemForm->exec() == QDialog::Accepted)
        reloadItems();
}

// Works like addToPackage but without the duplicate check, since the item is in the list by
// definition; the final false makes putPackageItem change the row instead of adding one.
void TtaocszsForm::modifyItem()
{
    const int row = formutil::currentRow(m_itemsList);
    if (row < 0)
        return;
    // The item list calls its key 项目编号, while the goods list calls the same kind of key 项目编码;
    // mixing up the two column names would look up the wrong column.
    m_itemForm->prepare(m_items->text(row, QStringLiteral("项目编号")), m_items->text(row, QStringLiteral("项目名称")),
                        m_items->text(row, QStringLiteral("可用次数")), false);
    if (m_itemForm->exec() == QDialog::Accepted)
        reloadItems();
}

// Asks no question, because only a row of the scratch table goes: cancelling the editor afterwards
// leaves the stored package with the item.
void TtaocszsForm::removeItem()
{
    const int row = formutil::currentRow(m_itemsList);
    if (row < 0)
        return;
    const QString number = m_items->text(row, QStringLiteral("项目编号"));
    ui::guarded(this, [&] { countrecharge::removePackageItem(m_db, number); });
    reloadItems();
}

// Passes the three head fields as typed and leaves their checks to savePackage. The items are not
// part of the input, as they are already in the scratch table. On refusal the editor stays open
// with everything entered.
void TtaocszsForm::save()
{
    const countrecharge::PackageInput in{m_number->text(), m_name->text(), m_price->text()};
    if (formutil::runCommand(this, [&] { return countrecharge::savePackage(m_db, in, m_add); }))
        accept();
}

// ---- 套餐设置

TtaocszForm::TtaocszForm(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TtaocszForm"));
    setWindowTitle(QStringLiteral("套餐设置"));
    auto *lay = new QVBoxLayout(this);
    // The model starts without rows; the list stays empty until reload is called.
    m_model = new RowsModel(this);
    m_model->setFormat(QStringLiteral("售价"), RowsModel::Format::Money);
    m_list = listView(this, m_model, QStringLiteral("packageList"));
    lay->addWidget(m_list, 1);
    auto *add = formutil::pushButton(this, QStringLiteral("添加套餐"), QStringLiteral("addButton"), 80, false);
    auto *modify = formutil::pushButton(this, QStringLiteral("修改"), QStringLiteral("modifyButton"), 80, false);
    auto *del = formutil::pushButton(this, QStringLiteral("删除"), QStringLiteral("removeButton"), 80, false);
    auto *quit = formutil::pushButton(this, QStringLiteral("退出"), QStringLiteral("quitButton"), 80, false);
    lay->addLayout(formutil::buttonRow({add, modify, del, quit}));
    // The same editor is used for adding and changing; its prepare methods decide which of the two
    // it does.
    m_editor = new TtaocszsForm(db, this);
    resize(640, 400);
    connect(add, &QPushButton::clicked, this, &TtaocszForm::addPackage);
    connect(modify, &QPushButton::clicked, this, &TtaocszForm::modifyPackage);
    connect(m_list, &QTableView::doubleClicked, this, &TtaocszForm::modifyPackage);
    connect(del, &QPushButton::clicked, this, &TtaocszForm::removePackage);
    // Leaving counts as accepted: changes made from this list were stored by their own commands,
    // so there is nothing to discard.
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
}

// Reads the packages again and keeps the selection at the same position, not on the same package.
void TtaocszForm::reload()
{
    // Taken before setRows, because replacing the rows can lose the current index.
    const int row = m_list->currentIndex().row();
    ui::guarded(this, [&] { m_model->setRows(countrecharge::packages(m_db)); });
    formutil::fitColumns(m_list);
    // The old row is clamped to the new list: with row 4 selected out of five and one package
    // deleted, qBound(0, 4, 3) selects row 3. With no earlier selection row is -1 and becomes 0.
    // An empty list is skipped, since its upper bound would be -1, below the lower one.
    if (m_model->shownCount() > 0)
        m_list->selectRow(qBound(0, row, m_model->shownCount() - 1));
}

void TtaocszForm::addPackage()
{
    m_editor->prepareAdd();
    if (m_editor->exec() == QDialog::Accepted)
        reload();
}

// Fills the editor from the selected list row, without querying the package again; only its items
// are loaded from the database.
void TtaocszForm::modifyPackage()
{
    const int row = formutil::currentRow(m_list);
    if (row < 0)
        return;
    // The price is taken from the stored value, not from the cell's text, which is formatted for
    // display.
    m_editor->prepareModify(m_model->text(row, QStringLiteral("套餐编号")), m_model->text(row, QStringLiteral("套餐名称")),
                            num::Money::fromStored(m_model->value(row, QStringLiteral("售价"))));
    if (m_editor->exec() == QDialog::Accepted)
        reload();
}

// The question is put by countrecharge::removePackage through the asker, whose dialogs belong to
// this window. The list is reloaded only if the command succeeds.
void TtaocszForm::removePackage()
{
    const int row = formutil::currentRow(m_list);
    if (row < 0)
        return;
    ui::DialogAsker asker(this);
    const QString number = m_model->text(row, QStringLiteral("套餐编号"));
    if (formutil::runCommand(this, [&] { return countrecharge::removePackage(m_db, number, asker); }))
        reload();
}

// ---- 选择套餐

TxztcForm::TxztcForm(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TxztcForm"));
    setWindowTitle(QStringLiteral("选择套餐"));
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("查询项目："), this));
    m_search = formutil::lineEdit(this, QStringLiteral("packageSearch"), true);
    row->addWidget(m_search, 1);
    lay->addLayout(row);
    m_model = new RowsModel(this);
    m_model->setFormat(QStringLiteral("售价"), RowsModel::Format::Money);
    m_list = listView(this, m_model, QStringLiteral("packageList"));
    lay->addWidget(m_list, 1);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 80, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    resize(600, 380);
    // The filter must be set first, so that row 0 is the first match. Selecting it lets 确定 take
    // that package without a click in the list.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        filterByNumberOrName(m_model, QStringLiteral("套餐编号"), QStringLiteral("套餐名称"), t);
        if (m_model->shownCount() > 0)
            m_list->selectRow(0);
    });
    connect(ok, &QPushButton::clicked, this, &TxztcForm::take);
    connect(m_list, &QTableView::doubleClicked, this, &TxztcForm::take);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Resets the picker for each use. Clearing m_chosen matters when the dialog is then cancelled:
// chosen returns an empty text and not the package of an earlier sale.
void TxztcForm::prepare()
{
    m_chosen.clear();
    m_search->clear();
    // Clearing the search is not enough to drop the filter: an already empty field emits no
    // textChanged, and a filled one installs a filter for empty text.
    m_model->clearFilter();
    ui::guarded(this, [&] { m_model->setRows(countrecharge::packages(m_db)); });
    formutil::fitColumns(m_list);
    if (m_model->shownCount() > 0)
        m_list->selectRow(0);
    m_search->setFocus();
}

// Keeps only the package number. countrecharge::choosePackage works from that number and returns
// name and price itself, so nothing else from the row is handed on.
void TxztcForm::take()
{
    const int row = formutil::currentRow(m_list);
    if (row < 0)
        return;
    m_chosen = m_model->text(row, QStringLiteral("套餐编号"));
    accept();
}
