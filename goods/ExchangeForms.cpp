/*
 * Puts the points exchange on screen: the catalogue commands on the goods page, and the dialogs
 * through which a member exchanges points or corrects an exchange. Forms pass the typed text
 * unconverted to the exchange functions and let the returned Outcome decide whether they close.
 * Database work runs inside ui::guarded; when that gives false the Outcome was never filled in, so
 * the code leaves before ui::present. The catalogue dialog is reused and must be prepared before
 * each exec, while the member's dialogs are built anew for each command.
 */
#include "goods/ExchangeForms.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "goods/GoodsPage.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Digits only; left empty, the field gets fallback back.
QLineEdit *digitsEdit(QWidget *parent, const QString &name, const QString &fallback)
{
    auto *e = formutil::lineEdit(parent, name);
    formutil::digitsOnly(e, 9);
    e->setAlignment(Qt::AlignRight);
    formutil::fallbackWhenEmpty(e, fallback);
    return e;
}

// The view becomes a child of parent and is deleted with it. The model is not handed over: it
// stays with its own parent and must exist before this call.
QTableView *list(QWidget *parent, RowsModel *model, const char *name)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    ui::setupList(v, model);
    // Works together with fitColumns, which leaves the last visible column unsized so that it can
    // fill the remaining width.
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// The row a command works on: the current one, else the first (as the lists
// always have a current row); -1 for an empty list.
int currentRow(QTableView *view, RowsModel *model)
{
    if (model->shownCount() == 0)
        return -1;
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : 0;
}

// Columns as wide as their contents; the last one takes the rest.
void fitColumns(QTableView *view)
{
    QHeaderView *h = view->horizontalHeader();
    // Finds the last visible column, since a hidden one cannot take up the rest of the width. With
    // five columns of which 3 and 4 are hidden, last ends at 2 and columns 0 and 1 are sized. If
    // all are hidden it ends at -1 and the loop below does nothing.
    int last = h->count() - 1;
    while (last >= 0 && h->isSectionHidden(last))
        --last;
    for (int c = 0; c < last; ++c) {
        if (h->isSectionHidden(c))
            continue;
        view->resizeColumnToContents(c);
        // Adds 14 pixels of air to the content width, so a column needing 60 becomes 74.
        h->resizeSection(c, h->sectionSize(c) + 14);
    }
}

// Selects the row nearest to the wanted one after the list has changed. With row 2 of three
// removed, two rows are left and qBound(0, 2, 1) selects row 1. An empty list is skipped because
// its upper bound would be -1, below the lower one.
void selectRow(QTableView *view, RowsModel *model, int row)
{
    if (model->shownCount() > 0)
        view->selectRow(qBound(0, row, model->shownCount() - 1));
}

// Member of the card; a card that is gone counts as no member.
exchange::Member memberOrNone(const AppContext &ctx, const QString &card, QString *cardOut)
{
    // The card is looked up afresh, so one deleted since the page was loaded is noticed. Then both
    // results go blank together: an empty card and a Member without name or state, which the
    // opening checks receive in place of the stale card.
    const auto m = exchange::memberOf(ctx.db, card);
    *cardOut = m ? card : QString();
    return m.value_or(exchange::Member{});
}

}  // namespace

// ---------------------------------------------------------------- entry points

namespace exchangeui {

// One dialog, owned by the page, serves both adding and modifying. The form and the delete handler
// keep a reference to ctx, so ctx must outlive the page.
void attachCatalogueCommands(GoodsPage *page, AppContext &ctx)
{
    QTableView *view = page->exchangeList();
    RowsModel *model = page->exchangeModel();
    QWidget *box = view->parentWidget();
    auto *form = new TdhspForm(ctx, page);
    auto *add = formutil::pushButton(box, QStringLiteral("添加商品"), "addExchangeGoodsButton", 80);
    auto *modify = formutil::pushButton(box, QStringLiteral("修改商品"), "modifyExchangeGoodsButton", 80);
    auto *remove = formutil::pushButton(box, QStringLiteral("删除商品"), "deleteExchangeGoodsButton", 80);
    for (QPushButton *b : {add, modify, remove})
        page->exchangeCommands()->addWidget(b);

    // The list re-reads itself from the change notifier (GoodsPage).
    QObject::connect(add, &QPushButton::clicked, page, [form] {
        form->prepareAdd();
        form->exec();
    });
    // Shared by the button and the double click; the index that doubleClicked delivers is ignored
    // in favour of the current row.
    auto modifyRow = [view, model, form] {
        const int r = currentRow(view, model);
        if (r < 0)
            return;
        // 编号 is the database row id, 商品编号 the number the user knows the goods by. All values come
        // from the list as last loaded, so the stock may already differ in the database;
        // prepareModify remembers the value shown for that reason.
        form->prepareModify(model->value(r, QStringLiteral("编号")).toLongLong(), model->text(r, QStringLiteral("商品编号")),
                            model->text(r, QStringLiteral("商品名称")),
                            model->value(r, QStringLiteral("库存数量")).toLongLong(),
                            model->value(r, QStringLiteral("兑换积分")).toLongLong());
        form->exec();
    };
    QObject::connect(modify, &QPushButton::clicked, page, modifyRow);
    QObject::connect(view, &QTableView::doubleClicked, page, modifyRow);
    QObject::connect(remove, &QPushButton::clicked, page, [page, view, model, &ctx] {
        const int r = currentRow(view, model);
        if (r < 0)
            return;
        // deleteGoods puts the question itself through this asker, so the confirmation appears
        // while the guarded call is still running.
        ui::DialogAsker asker(page);
        Outcome o;
        if (ui::guarded(page, [&] {
                o = exchange::deleteGoods(ctx.db, model->value(r, QStringLiteral("编号")).toLongLong(), asker);
            }))
            ui::present(page, o);
    });
}

// Gives true after a completed exchange; an error, a refused check and a cancelled dialog all give
// false.
bool addExchange(AppContext &ctx, const QString &card, QWidget *parent)
{
    Outcome o;
    QString known;
    exchange::Member m;
    if (!ui::guarded(parent, [&] {
            m = memberOrNone(ctx, card, &known);
            o = exchange::canExchange(ctx.db, ctx.currentOperator, known, m.state);
        }))
        return false;
    if (!ui::present(parent, o))
        return false;
    TxzdhspForm form(ctx, known, m.name, parent);
    // start() has to come first because it creates the session the dialog works on; when it fails,
    // the dialog is never shown.
    return form.start() && form.exec() == QDialog::Accepted;
}

bool correctExchange(AppContext &ctx, const QString &card, qint64 recordRowId, QWidget *parent)
{
    Outcome o;
    QString known;
    std::optional<exchange::Record> rec;
    if (!ui::guarded(parent, [&] {
            const exchange::Member m = memberOrNone(ctx, card, &known);
            // No selection (0 or less) and a record deleted meanwhile both leave rec empty, so
            // canCorrect sees the same nullopt for either.
            if (recordRowId > 0)
                rec = exchange::readRecord(ctx.db, recordRowId);
            o = exchange::canCorrect(ctx.db, ctx.currentOperator,
                                     rec ? std::optional<qint64>(recordRowId) : std::nullopt, m.state);
        }))
        return false;
    if (!ui::present(parent, o))
        return false;
    // Relies on canCorrect having refused an empty rec, since rec is dereferenced here without
    // another test. Keep the check before this line.
    TdhslForm form(ctx, recordRowId, rec->quantity, parent);
    return form.exec() == QDialog::Accepted;
}

// Needs no dialog of its own: checks, question and deletion all happen inside exchange::undo. The
// card serves here to find the member's current state, which undo takes as an argument.
bool undoExchange(AppContext &ctx, const QString &card, qint64 recordRowId, QWidget *parent)
{
    exchange::Changed c;
    if (!ui::guarded(parent, [&] {
            QString known;
            const exchange::Member m = memberOrNone(ctx, card, &known);
            ui::DialogAsker asker(parent);
            c = exchange::undo(ctx.db, ctx.currentOperator,
                               recordRowId > 0 ? std::optional<qint64>(recordRowId) : std::nullopt, m.state, asker);
        }))
        return false;
    // The points total in c is not passed on; true tells the page to reload, and it gets the new
    // figures that way.
    return ui::present(parent, c.outcome);
}

}  // namespace exchangeui

// ---------------------------------------------------------------- 兑换商品设置

TdhspForm::TdhspForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TdhspForm"));
    setWindowTitle(QStringLiteral("兑换商品设置"));
    m_number = formutil::lineEdit(this, exchange::field::number);
    m_name = formutil::lineEdit(this, exchange::field::name, true);
    m_stock = digitsEdit(this, exchange::field::stock, QStringLiteral("0"));
    m_points = digitsEdit(this, exchange::field::points, QStringLiteral("0"));
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), "okButton", 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), "cancelButton", 80);

    auto *box = new QGroupBox(QStringLiteral("兑换商品"), this);
    auto *form = new QFormLayout(box);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("商品编号："), m_number);
    form->addRow(QStringLiteral("商品名称："), m_name);
    form->addRow(QStringLiteral("库存数量："), m_stock);
    form->addRow(QStringLiteral("兑换积分："), m_points);
    m_name->setMinimumWidth(220);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &TdhspForm::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    formutil::enterMovesFocus(this);
}

// The empty row id is what makes save() add instead of update. The remembered stock is cleared as
// well, because the dialog may have been used to modify other goods before.
void TdhspForm::prepareAdd()
{
    m_rowId.reset();
    m_stockShown.clear();
    for (QLineEdit *e : {m_number, m_name, m_stock, m_points})
        e->clear();
    formutil::setLocked(m_number, false);
    m_number->setFocus();
}

void TdhspForm::prepareModify(qint64 rowId, const QString &number, const QString &name, qint64 stock, qint64 points)
{
    m_rowId = rowId;
    m_number->setText(number);
    m_name->setText(name);
    m_stock->setText(QString::number(stock));
    // Taken from the field, so an untouched field matches it exactly. Say 12 is shown and another
    // desk then exchanges 2, leaving 10: the text is still "12" on saving, which tells saveGoods
    // that the user did not change the stock, and the 10 stays.
    m_stockShown = m_stock->text();
    m_points->setText(QString::number(points));
    // The goods number is fixed once the goods exist; prepareAdd unlocks the field again.
    formutil::setLocked(m_number, true);
    m_name->setFocus();
}

void TdhspForm::save()
{
    Outcome o;
    if (!ui::guarded(this, [&] {
            // The braces fill GoodsInput by position: number, name, stock, points, stockShown. All
            // five are strings, so a changed order would still compile and store values in the
            // wrong columns.
            o = exchange::saveGoods(m_ctx.db, m_rowId,
                                    {m_number->text(), m_name->text(), m_stock->text(), m_points->text(), m_stockShown});
        }))
        return;
    // A refused save leaves the dialog open with everything as typed, ready to be corrected.
    if (ui::present(this, o))
        accept();
}

// ---------------------------------------------------------------- 选择兑换商品

TxzdhspForm::TxzdhspForm(AppContext &ctx, const QString &card, const QString &name, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_card(card), m_name(name)
{
    setObjectName(QStringLiteral("TxzdhspForm"));
    setWindowTitle(QStringLiteral("选择兑换商品"));

    m_catalogue = new RowsModel(this);
    // Hidden columns stay readable by name: addChosen takes 商品编号 from this model, and removeChosen
    // takes 行号 from the chosen list.
    m_catalogue->setHidden({QStringLiteral("编号"), QStringLiteral("商品编号")});
    m_chosen = new RowsModel(this);
    m_chosen->setHidden({QStringLiteral("行号"), QStringLiteral("商品编号")});

    auto *catBox = new QGroupBox(QStringLiteral("兑换商品清单"), this);
    m_catalogueView = list(catBox, m_catalogue, "catalogueList");
    (new QVBoxLayout(catBox))->addWidget(m_catalogueView);

    m_quantity = digitsEdit(this, exchange::field::quantity, QStringLiteral("1"));
    m_quantity->setMaximumWidth(80);
    auto *add = formutil::pushButton(this, QStringLiteral("增加"), "addButton", 80);
    auto *remove = formutil::pushButton(this, QStringLiteral("删除"), "removeButton", 80);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    auto *qlabel = new QLabel(QStringLiteral("兑换数量："), this);
    qlabel->setBuddy(m_quantity);
    middle->addWidget(qlabel);
    middle->addWidget(m_quantity);
    middle->addSpacing(12);
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();

    auto *chosenBox = new QGroupBox(QStringLiteral("已选商品"), this);
    m_chosenView = list(chosenBox, m_chosen, "chosenList");
    (new QVBoxLayout(chosenBox))->addWidget(m_chosenView);

    auto *lists = new QHBoxLayout;
    // Equal stretch gives both lists the same share of the width, while the middle column keeps
    // its natural size.
    lists->addWidget(catBox, 1);
    lists->addLayout(middle);
    lists->addWidget(chosenBox, 1);

    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), "okButton", 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), "cancelButton", 80);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(lists, 1);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    resize(720, 380);

    connect(add, &QPushButton::clicked, this, &TxzdhspForm::addChosen);
    connect(m_catalogueView, &QTableView::doubleClicked, this, &TxzdhspForm::addChosen);
    connect(remove, &QPushButton::clicked, this, &TxzdhspForm::removeChosen);
    connect(ok, &QPushButton::clicked, this, &TxzdhspForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    formutil::enterMovesFocus(this);
}

TxzdhspForm::~TxzdhspForm() = default;

// Must succeed before the dialog is run. The session is created first because reloadChosen reads
// through it, and the columns are fitted after the rows are in, as their widths depend on the
// contents.
bool TxzdhspForm::start()
{
    // Errors are reported over the parent, since this dialog is not on screen yet.
    return ui::guarded(parentWidget(), [&] {
        m_session = std::make_unique<exchange::ExchangeSession>(m_ctx.db, m_card, m_name);
        m_points = m_session->memberPoints();
        m_catalogue->setRows(exchange::catalogueRows(m_ctx.db));
        m_quantity->setText(QStringLiteral("1"));
        reloadChosen();
        fitColumns(m_catalogueView);
        m_catalogueView->setFocus();
    });
}

// Needs a session. The widths are fitted again each time, as a new line may be wider than the
// earlier ones.
void TxzdhspForm::reloadChosen()
{
    m_chosen->setRows(m_session->chosen());
    fitColumns(m_chosenView);
}

void TxzdhspForm::addChosen()
{
    const int r = currentRow(m_catalogueView, m_catalogue);
    if (r < 0 || !m_session)
        return;
    Outcome o;
    if (!ui::guarded(this, [&] {
            // The quantity goes over as text; session add() judges it and may refuse the goods,
            // for instance when they are already among the chosen lines.
            o = m_session->add(m_catalogue->text(r, QStringLiteral("商品编号")), m_quantity->text());
            // A refused line changes nothing, so the list is read again after success alone. The
            // reload is a query too and therefore stays inside the guard.
            if (o.ok)
                reloadChosen();
        }))
        return;
    ui::present(this, o);
}

void TxzdhspForm::removeChosen()
{
    const int r = currentRow(m_chosenView, m_chosen);
    if (r < 0 || !m_session)
        return;
    ui::guarded(this, [&] {
        m_session->remove(m_chosen->value(r, QStringLiteral("行号")).toLongLong());
        reloadChosen();
    });
    // Keeps the selection at the same position, so pressing 删除 repeatedly works down the list:
    // after row 0 of three is removed, the former row 1 is selected.
    selectRow(m_chosenView, m_chosen, r);
}

// The session checks the points, asks and writes. Any refusal, including a declined question,
// leaves the chosen lines in place as long as present gives false for it.
void TxzdhspForm::confirm()
{
    if (!m_session)
        return;
    ui::DialogAsker asker(this);
    exchange::ExchangeSession::Done d;
    if (!ui::guarded(this, [&] { d = m_session->confirm(asker); }))
        return;
    if (!ui::present(this, d.outcome))
        return;
    // Stored before accept(), so points() is already right when exec() returns to the caller.
    m_points = d.points;
    accept();
}

// ---------------------------------------------------------------- 修改兑换商品

TdhslForm::TdhslForm(AppContext &ctx, qint64 recordRowId, qint64 quantity, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_recordRowId(recordRowId)
{
    setObjectName(QStringLiteral("TdhslForm"));
    setWindowTitle(QStringLiteral("修改兑换商品"));
    m_quantity = digitsEdit(this, exchange::field::quantity, QStringLiteral("1"));
    m_quantity->setText(QString::number(quantity));
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), "okButton", 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), "cancelButton", 80);
    auto *box = new QGroupBox(QStringLiteral("兑换商品"), this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 16, 14, 14);
    auto *label = new QLabel(QStringLiteral("兑换数量："), box);
    label->setBuddy(m_quantity);
    row->addWidget(label);
    row->addWidget(m_quantity, 1);
    m_quantity->setMinimumWidth(140);
    auto *lay = new QVBoxLayout(this);
    lay->setSpacing(10);
    lay->addWidget(box);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &TdhslForm::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_quantity->setFocus();
    // With the old quantity selected, typing replaces it: over a 3, typing 5 gives 5 and not 35.
    m_quantity->selectAll();
    formutil::enterMovesFocus(this);
}

// Sends the complete new quantity, not the difference from the old one; exchange::correct works
// out the effect on stock and points.
void TdhslForm::save()
{
    exchange::Changed c;
    if (!ui::guarded(this, [&] { c = exchange::correct(m_ctx.db, m_recordRowId, m_quantity->text()); }))
        return;
    if (!ui::present(this, c.outcome))
        return;
    m_points = c.points;
    accept();
}
