/*
 * Runs the dialogs for changing shift, changing a password, adding an operator and setting
 * permissions. A button handler calls the matching operators:: function inside ui::guarded, hands
 * the returned outcome to operatorforms::present, and accepts the dialog only when both return
 * true; otherwise the dialog stays open for another try. The dialogs are refilled or emptied by
 * prepare(), which belongs before they are shown. The permission dialog holds two linked lists and
 * keeps ticked grants in its model until saveEdits() writes them, so whatever replaces the grant
 * rows has to deal with pending ticks first.
 */
#include "core/OperatorForms.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Operators.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace operatorforms {

bool present(QWidget *window, const operators::FormOutcome &o)
{
    // The names are the object names given to the inputs in the constructors below, so the two
    // sides must stay in step: a refused shift change lists "password" and empties that input. A
    // name without a QLineEdit in this window is skipped.
    for (const QString &name : o.clear)
        if (auto *e = window->findChild<QLineEdit *>(name))
            e->clear();
    return ui::present(window, o);
}

// The window is the connection's context object, so the connection ends with it. The lambda keeps
// a reference to ctx and the bare list pointer, and both must live as long as the window.
void followOperators(QWidget *window, AppContext &ctx, QComboBox *list)
{
    // Queued: this desk's own change is announced inside its command.
    QObject::connect(
        &ctx.db.changes(), &Changes::operators, window,
        [window, &ctx, list] {
            if (!window->isVisible())
                return;  // filled again when it is shown
            // Taken before clear(), which would lose it.
            const QString chosen = list->currentText();
            ui::guarded(window, [&] {
                // Read before the list is cleared: if the query throws, the old entries are still
                // there.
                const QStringList names = operators::names(ctx.db);
                list->clear();
                list->addItems(names);
                // indexOf() gives -1 for a name that is gone, and qMax turns that into the first
                // entry. With names A, B, C and C chosen the index is 2; once C is deleted it is
                // 0. An empty list gets -1, no selection.
                list->setCurrentIndex(names.isEmpty() ? -1 : qMax(0, int(names.indexOf(chosen))));
            });
        },
        Qt::QueuedConnection);
}

}  // namespace operatorforms

namespace {
QLineEdit *passwordInput(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    // operatorforms::present finds the input by this name when an outcome asks for it to be
    // cleared.
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setMinimumWidth(180);
    return e;
}

// Below the form: the OK button (returned) and "取消", centred; the dialog
// keeps the size it needs, "取消" closes it and Enter moves on.
QPushButton *finish(QDialog *dialog, QVBoxLayout *lay, QFormLayout *form, const QString &okCaption,
                    const QString &okName)
{
    lay->addLayout(form);
    auto *ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(okName);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    lay->addSpacing(6);
    lay->addLayout(row);
    // The size is frozen here, so the form must have all its rows before finish() is called. The
    // width is at least 300: a hint of 260 becomes 300, one of 340 stays, and the height is always
    // the hint's.
    dialog->setFixedSize(dialog->sizeHint().expandedTo(QSize(300, 0)));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    formutil::enterMovesFocus(dialog);
    // Still unconnected; the calling form wires it to its own handler.
    return ok;
}
}  // namespace

// ---- 换班登录 ----

TreloginForm::TreloginForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TreloginForm"));
    setWindowTitle(QStringLiteral("换班登录"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_operators = new QComboBox(this);
    m_operators->setObjectName(QStringLiteral("operators"));
    m_operators->setEditable(false);
    m_password = passwordInput(this, QStringLiteral("password"));
    form->addRow(QStringLiteral("操作人员："), m_operators);
    form->addRow(QStringLiteral("用户密码："), m_password);
    QPushButton *ok = finish(this, lay, form, QStringLiteral("登录"), QStringLiteral("loginButton"));
    connect(ok, &QPushButton::clicked, this, &TreloginForm::login);
    // activated comes only from a choice made by the user, so the refills in prepare() and
    // followOperators() do not move the focus.
    connect(m_operators, &QComboBox::activated, this, [this] { m_password->setFocus(); });
    operatorforms::followOperators(this, m_ctx, m_operators);
}

void TreloginForm::prepare()
{
    ui::guarded(this, [&] {
        m_operators->clear();
        m_operators->addItems(operators::names(m_ctx.db));
    });
    // If the read failed after clear(), the list is empty and nothing is selected; login() then
    // passes an empty name. Otherwise the first entry is the super user, whom operators::names
    // puts first.
    m_operators->setCurrentIndex(m_operators->count() > 0 ? 0 : -1);
    m_password->clear();
}

// Sets the focus at every show, wherever it was when the dialog was last closed.
void TreloginForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_password->setFocus();
}

void TreloginForm::login()
{
    const QString op = m_operators->currentText();
    operators::FormOutcome o;
    // The password goes in untrimmed, because the comparison takes it as typed.
    if (!ui::guarded(this, [&] { o = operators::shiftChange(m_ctx.db, op, m_password->text()); }))
        return;
    if (!operatorforms::present(this, o))
        return;
    // The dialog object can be shown again, so the password must not stay in it.
    m_password->clear();
    // Set before the signal, so that a directly connected slot already reads the new operator from
    // the context.
    m_ctx.currentOperator = op;
    emit shifted(op);
    accept();
}

// ---- 更改密码 ----

TchangemmForm::TchangemmForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TchangemmForm"));
    setWindowTitle(QStringLiteral("更改密码"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_old = passwordInput(this, QStringLiteral("oldPassword"));
    m_new = passwordInput(this, QStringLiteral("newPassword"));
    m_confirm = passwordInput(this, QStringLiteral("confirmPassword"));
    form->addRow(QStringLiteral("原密码："), m_old);
    form->addRow(QStringLiteral("新密码："), m_new);
    form->addRow(QStringLiteral("确认密码："), m_confirm);
    QPushButton *ok = finish(this, lay, form, QStringLiteral("确定"), QStringLiteral("okButton"));
    connect(ok, &QPushButton::clicked, this, &TchangemmForm::confirm);
}

void TchangemmForm::prepare()
{
    m_old->clear();
    m_new->clear();
    m_confirm->clear();
    m_old->setFocus();
}

void TchangemmForm::confirm()
{
    operators::FormOutcome o;
    if (!ui::guarded(this, [&] {
            // There is no operator to choose here: the change applies to whoever is logged in
            // according to the context.
            o = operators::changePassword(m_ctx.db, m_ctx.currentOperator, m_old->text(), m_new->text(),
                                          m_confirm->text());
        }))
        return;
    if (!operatorforms::present(this, o))
        return;
    prepare();  // no password stays in the inputs
    accept();
}

// ---- 操作人员 ----

TgzrysingleForm::TgzrysingleForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TgzrysingleForm"));
    setWindowTitle(QStringLiteral("操作人员"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMinimumWidth(180);
    inputmethod::markFreeText(m_name);
    m_password = passwordInput(this, QStringLiteral("password"));
    m_confirm = passwordInput(this, QStringLiteral("confirmPassword"));
    form->addRow(QStringLiteral("操作人员："), m_name);
    form->addRow(QStringLiteral("操作密码："), m_password);
    form->addRow(QStringLiteral("确认密码："), m_confirm);
    QPushButton *ok = finish(this, lay, form, QStringLiteral("确定"), QStringLiteral("okButton"));
    connect(ok, &QPushButton::clicked, this, &TgzrysingleForm::confirm);
}

void TgzrysingleForm::prepare()
{
    m_name->clear();
    m_password->clear();
    m_confirm->clear();
    // Without this, added() would still return the previous operator's name after a cancelled
    // dialog.
    m_added.clear();
    m_name->setFocus();
}

void TgzrysingleForm::confirm()
{
    operators::FormOutcome o;
    // addOperator() trims the name too; trimming it here makes m_added equal to the name that was
    // stored.
    const QString name = m_name->text().trimmed();
    if (!ui::guarded(this, [&] { o = operators::addOperator(m_ctx.db, name, m_password->text(), m_confirm->text()); }))
        return;
    if (!operatorforms::present(this, o))
        return;
    m_password->clear();
    m_confirm->clear();
    m_added = name;
    accept();
}

// ---- 操作人员权限设置 ----

TczyszForm::TczyszForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TczyszForm"));
    setWindowTitle(QStringLiteral("操作人员权限设置"));

    m_operatorModel = new RowsModel(this);
    m_operatorView = new QTableView(this);
    m_operatorView->setObjectName(QStringLiteral("operators"));
    ui::setupList(m_operatorView, m_operatorModel);
    m_operatorView->horizontalHeader()->setStretchLastSection(true);

    m_grantModel = new RowsModel(this);
    // Hidden from view but still needed: saveEdits() reads the operator of each changed row from
    // this column.
    m_grantModel->setHidden({QStringLiteral("操作人员")});
    m_grantModel->setEditableChecks({QStringLiteral("操作权限")});
    m_grantView = new QTableView(this);
    m_grantView->setObjectName(QStringLiteral("grants"));
    ui::setupList(m_grantView, m_grantModel);
    m_grantView->horizontalHeader()->setStretchLastSection(true);
    m_grantView->horizontalHeader()->setMinimumSectionSize(70);

    auto *add = new QPushButton(QStringLiteral("增加"), this);
    add->setObjectName(QStringLiteral("addButton"));
    auto *del = new QPushButton(QStringLiteral("删除"), this);
    del->setObjectName(QStringLiteral("deleteButton"));
    // Enter in a list must not press a button here.
    add->setAutoDefault(false);
    del->setAutoDefault(false);

    auto *left = new QVBoxLayout;
    left->addWidget(m_operatorView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(del);
    left->addLayout(buttons);
    auto *lay = new QHBoxLayout(this);
    lay->addLayout(left, 0);
    lay->addWidget(m_grantView, 1);
    m_operatorView->setFixedWidth(190);
    resize(660, 540);

    // One child dialog serves every addition, so addOperator() must call its prepare() each time.
    m_single = new TgzrysingleForm(ctx, this);

    connect(add, &QPushButton::clicked, this, &TczyszForm::addOperator);
    connect(del, &QPushButton::clicked, this, &TczyszForm::deleteOperator);
    // The connection belongs to the view's present selection model. Setting a model on the view
    // again would create another one and leave this connection behind.
    connect(m_operatorView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TczyszForm::selectedChanged);
    // Operators and grants changed at any desk show here while the dialog is
    // open; ticks not yet written are kept (and written as always) instead.
    connect(
        &ctx.db.changes(), &Changes::operators, this,
        [this] {
            if (isVisible() && !m_grantModel->hasEdits())
                loadOperators(0, m_shown);
        },
        Qt::QueuedConnection);
}

// The constructor loads nothing, and change notices are ignored while the dialog is hidden, so the
// lists are only current after this call.
void TczyszForm::prepare() { loadOperators(0); }

// Refills the left list, selects a row and then shows its grants. This replaces the rows of the
// grant list, so callers save pending ticks first or, like the change handler, call it only when
// there are none.
void TczyszForm::loadOperators(int row, const QString &keep)
{
    // Refilling and selecting can fire currentRowChanged. The flag makes selectedChanged() ignore
    // that, so the grants are read once, at the end, for the final row.
    m_loading = true;
    ui::guarded(this, [&] { m_operatorModel->setRows(operators::listedOperators(m_ctx.db)); });
    QString op;
    const int count = m_operatorModel->shownCount();
    if (!keep.isEmpty())
        for (int r = 0; r < count; ++r)
            if (m_operatorModel->text(r, QStringLiteral("操作人员")) == keep)
                row = r;
    if (count > 0) {
        // Keeps the row inside the list: after deleting the last of four operators, row 3 with
        // three left becomes row 2.
        row = qBound(0, row, count - 1);
        const QModelIndex idx = m_operatorModel->index(row, 0);
        m_operatorView->selectionModel()->setCurrentIndex(
            idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        op = m_operatorModel->text(row, QStringLiteral("操作人员"));
    }
    m_loading = false;
    // With no operators left op is empty, which gives an empty grant list.
    showGrants(op);
}

void TczyszForm::showGrants(const QString &op)
{
    m_shown = op;
    // If the read fails the list is emptied, so the previous operator's ticks do not stand beside
    // the new selection.
    if (!ui::guarded(this, [&] { m_grantModel->setRows(operators::grants(m_ctx.db, op)); }))
        m_grantModel->setRows({});
    for (const char *column : {"系统功能类别", "系统功能名称"}) {
        const int c = m_grantModel->columnIndex(QString::fromUtf8(column));
        if (c >= 0) {
            m_grantView->resizeColumnToContents(c);
            // 24 pixels of air beyond the contents: a fitted width of 80 becomes 104.
            m_grantView->setColumnWidth(c, m_grantView->columnWidth(c) + 24);
        }
    }
}

void TczyszForm::saveEdits()
{
    if (!m_grantModel->hasEdits())
        return;
    QList<operators::GrantEdit> edits;
    // Operator and function come from each edited row itself, not from the current selection,
    // which may already have moved on. The tick is reduced to a bool: 0 is denied, anything else
    // granted.
    for (int r : m_grantModel->takeEdited())
        edits.append({m_grantModel->sourceValue(r, QStringLiteral("操作人员")).toString(),
                      m_grantModel->sourceValue(r, QStringLiteral("系统功能名称")).toString(),
                      m_grantModel->sourceValue(r, QStringLiteral("操作权限")).toLongLong() != 0});
    if (!ui::guarded(this, [&] { operators::saveGrants(m_ctx.db, edits); }))
        showGrants(m_shown);  // show what the file really holds
}

void TczyszForm::selectedChanged()
{
    if (m_loading)
        return;
    // The selection has already changed, but the grant model still holds the former operator's
    // rows. They must be written before showGrants() replaces them.
    saveEdits();
    // The row is -1 when nothing is current, and the grant list is then emptied.
    const int row = m_operatorView->currentIndex().row();
    showGrants(row >= 0 ? m_operatorModel->text(row, QStringLiteral("操作人员")) : QString());
}

void TczyszForm::addOperator()
{
    m_single->prepare();
    if (m_single->exec() != QDialog::Accepted)
        return;
    // Reached only after an accepted addition; on cancel the ticks simply stay pending. They are
    // written now because loadOperators() replaces the grant rows.
    saveEdits();
    loadOperators(0);
}

void TczyszForm::deleteOperator()
{
    if (m_operatorModel->shownCount() == 0)
        return;
    // Without a current row this is -1, and the first operator is taken.
    const int row = qMax(0, m_operatorView->currentIndex().row());
    const QString op = m_operatorModel->text(row, QStringLiteral("操作人员"));
    // Comes before the question, so pending ticks are written even when the user then declines to
    // delete.
    saveEdits();
    ui::DialogAsker asker(this);
    bool deleted = false;
    ui::guarded(this, [&] { deleted = operators::deleteOperator(m_ctx.db, op, asker); });
    // The same row number now holds the next operator: deleting row 1 of 0 to 2 selects the former
    // row 2, while deleting row 2 falls back to row 1.
    if (deleted)
        loadOperators(row);
}

// OK, cancel, Escape and the window's close button all end in QDialog::done(), so this one
// override catches every way of closing. The dialog closes even if the save fails.
void TczyszForm::done(int r)
{
    saveEdits();
    QDialog::done(r);
}
