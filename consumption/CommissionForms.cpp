/*
 * Runs the two modal dialogs through which the operator splits a line's commission. TygtcForm::run
 * opens a CommissionSession, shows the offered and chosen employees and returns the names that
 * were booked. For each employee added it hands the session to TtcszForm, which asks for the share
 * and closes as accepted only once the session has taken it. The session holds the state and makes
 * the decisions; the forms reread their lists and the state of the add button from it after each
 * change.
 */
#include "consumption/CommissionForms.h"

#include "consumption/TillUi.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Builds one of the two employee lists. The parent owns the view, and the last column stretches so
// that the offered list, which has names only, fills its width.
QTableView *employeeList(QWidget *parent, const QString &name, RowsModel *model)
{
    auto *v = new QTableView(parent);
    v->setObjectName(name);
    ui::setupList(v, model);
    v->horizontalHeader()->setStretchLastSection(true);
    v->setMinimumSize(190, 200);
    return v;
}

}  // namespace

// ---- 多员工提成设置 -------------------------------------------------------

TtcszForm::TtcszForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TtcszForm"));
    setWindowTitle(QStringLiteral("多员工提成设置"));
    auto *lay = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("shareText"));
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(340);
    lay->addWidget(m_text);
    auto *row = new QHBoxLayout;
    m_label = new QLabel(this);
    m_share = new QLineEdit(this);
    // The input bears the same field name that addShare puts into its refusals, which ties a
    // refusal to this box.
    m_share->setObjectName(consumption::field::share);
    m_share->setMaximumWidth(110);
    m_share->setAlignment(Qt::AlignRight);
    tillui::numberField(m_share, QStringLiteral("0"));
    m_unit = new QLabel(this);
    row->addWidget(m_label);
    row->addWidget(m_share);
    row->addWidget(m_unit);
    row->addStretch();
    lay->addLayout(row);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("confirmButton"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    tillui::enterMovesOn(m_share);
    connect(ok, &QPushButton::clicked, this, &TtcszForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TtcszForm::prepare(consumption::CommissionSession *session, const QString &employee)
{
    // The session is borrowed, not owned, and ends with TygtcForm::run. This form outlives it and
    // is used again, so prepare has to come before each exec.
    m_session = session;
    m_employee = employee;
    m_text->setText(session->shareText());
    m_label->setText(session->shareLabel());
    m_unit->setText(session->shareUnit());
    // Proposes the whole remainder: with 10 to share and 4 given away, the box shows 6.00. It is
    // selected below, so typing replaces it.
    m_share->setText(session->shareField());
    m_share->setFocus();
    m_share->selectAll();
}

void TtcszForm::confirm()
{
    if (!m_session)
        return;
    // addShare would read an empty box as 0 as well; writing it here lets the operator see the
    // value that is used.
    if (m_share->text().trimmed().isEmpty())
        m_share->setText(QStringLiteral("0"));
    Outcome o;
    // Either early return leaves the dialog open with the typed share, so the operator can correct
    // it or cancel.
    if (!ui::guarded(this, [&] { o = m_session->addShare(m_employee, m_share->text()); }))
        return;
    if (!ui::present(this, o))
        return;
    // Reached only when the share is stored; TygtcForm::addShare takes acceptance as the sign to
    // refresh.
    accept();
}

// ---- 员工提成 -------------------------------------------------------------

TygtcForm::TygtcForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TygtcForm"));
    setWindowTitle(QStringLiteral("员工提成"));
    auto *lay = new QVBoxLayout(this);

    auto *goods = new QGroupBox(QStringLiteral("商品信息"), this);
    auto *gl = new QGridLayout(goods);
    gl->setHorizontalSpacing(8);
    m_number = tillui::valueLabel(goods, QStringLiteral("goodsNumber"), 150);
    m_name = tillui::valueLabel(goods, QStringLiteral("goodsName"), 150);
    m_price = tillui::valueLabel(goods, QStringLiteral("goodsPrice"), 150);
    m_quantity = tillui::valueLabel(goods, QStringLiteral("goodsQuantity"), 150);
    gl->addWidget(new QLabel(QStringLiteral("商品编号："), goods), 0, 0, Qt::AlignRight);
    gl->addWidget(m_number, 0, 1);
    gl->addWidget(new QLabel(QStringLiteral("商品名称："), goods), 0, 2, Qt::AlignRight);
    gl->addWidget(m_name, 0, 3);
    gl->addWidget(new QLabel(QStringLiteral("商品售价："), goods), 1, 0, Qt::AlignRight);
    gl->addWidget(m_price, 1, 1);
    gl->addWidget(new QLabel(QStringLiteral("消费数量："), goods), 1, 2, Qt::AlignRight);
    gl->addWidget(m_quantity, 1, 3);
    lay->addWidget(goods);

    auto *shares = new QGroupBox(QStringLiteral("提成设置"), this);
    auto *sl = new QHBoxLayout(shares);
    // The models belong to the dialog and are created ahead of the views that show them.
    m_available = new RowsModel(this);
    m_chosen = new RowsModel(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("所有员工"), shares));
    m_availableList = employeeList(shares, QStringLiteral("availableList"), m_available);
    left->addWidget(m_availableList, 1);
    sl->addLayout(left, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    m_add = new QPushButton(QStringLiteral("添加"), shares);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_remove = new QPushButton(QStringLiteral("删除"), shares);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_ok = new QPushButton(QStringLiteral("确定"), shares);
    m_ok->setObjectName(QStringLiteral("confirmButton"));
    for (QPushButton *b : {m_add, m_remove, m_ok}) {
        b->setMinimumWidth(76);
        middle->addWidget(b);
    }
    middle->addStretch();
    sl->addLayout(middle);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("该商品提成的员工"), shares));
    m_chosenList = employeeList(shares, QStringLiteral("chosenList"), m_chosen);
    right->addWidget(m_chosenList, 1);
    sl->addLayout(right, 1);
    lay->addWidget(shares, 1);

    auto *hint = new QLabel(QStringLiteral("回车添加所选员工，Delete 键删除已选员工"), this);
    hint->setStyleSheet(QStringLiteral("color: #7a6a80;"));
    lay->addWidget(hint);

    // One share dialog serves all employees; prepare refills it each time.
    m_shareForm = new TtcszForm(this);

    connect(m_add, &QPushButton::clicked, this, &TygtcForm::addShare);
    connect(m_remove, &QPushButton::clicked, this, &TygtcForm::removeShare);
    connect(m_ok, &QPushButton::clicked, this, &TygtcForm::confirm);
    // A double click or Enter on the list does not pass through the button, so both look at its
    // enabled state themselves. Removal needs no such test, because removeShare stops when no
    // chosen employee is selected.
    connect(m_availableList, &QTableView::doubleClicked, this, [this] {
        if (m_add->isEnabled())
            addShare();
    });
    connect(m_chosenList, &QTableView::doubleClicked, this, &TygtcForm::removeShare);
    tillui::onEnter(m_availableList, [this] {
        if (m_add->isEnabled())
            addShare();
    });
    tillui::onEnter(m_chosenList, [this] { removeShare(); });
    tillui::onKey(m_chosenList, Qt::Key_Delete, [this] { removeShare(); });
    setMinimumSize(520, 400);
}

// Defined where CommissionSession is a complete type, as the unique_ptr in m_session needs in
// order to delete it.
TygtcForm::~TygtcForm() = default;

QString TygtcForm::run(const consumption::CommissionRequest &request)
{
    // Cleared first because the form can be run again: a cancelled run must not return the names
    // of the one before.
    m_names.clear();
    m_session.reset();
    // Opening the session already writes to the database. If that fails, the dialog is not shown
    // and the caller gets an empty string.
    if (!ui::guarded(this, [&] { m_session = std::make_unique<consumption::CommissionSession>(m_ctx.db, request); }))
        return {};
    m_number->setText(request.goodsNumber);
    m_name->setText(request.goodsName);
    m_price->setText(request.unitPrice.twoDecimals() + QStringLiteral("元"));
    m_quantity->setText(request.quantityText);
    m_add->setEnabled(m_session->canAdd());
    reload();
    m_availableList->setFocus();
    exec();
    // exec blocks until the dialog closes, so the session is no longer needed here. Closing
    // without confirming books nothing for the line.
    m_session.reset();
    return m_names;
}

void TygtcForm::reload()
{
    ui::guarded(this, [&] {
        m_available->setRows(m_session->available());
        m_chosen->setRows(m_session->chosen());
    });
    // Selects the first row where a filled list has no current one, so that the buttons and keys
    // have an employee to act on.
    for (QTableView *v : {m_availableList, m_chosenList})
        if (v->model()->rowCount() > 0 && !v->currentIndex().isValid())
            v->setCurrentIndex(v->model()->index(0, 0));
}

QString TygtcForm::currentName(QTableView *view, RowsModel *model) const
{
    // An empty result means there is nothing to act on, and both callers stop on it.
    const QModelIndex i = view->currentIndex();
    if (!i.isValid() || model->shownCount() == 0)
        return {};
    return model->text(i.row(), QStringLiteral("员工姓名"));
}

void TygtcForm::addShare()
{
    if (!m_session || !m_add->isEnabled())
        return;
    const QString employee = currentName(m_availableList, m_available);
    if (employee.isEmpty())
        return;
    m_shareForm->prepare(m_session.get(), employee);
    // A cancelled share leaves the session as it was, so there is nothing to refresh.
    if (m_shareForm->exec() != QDialog::Accepted)
        return;
    // The share just given may have used up the remainder. With 10 to share, giving 10 disables
    // the add button and moves the focus to the confirm button; giving 4 leaves 6 and returns to
    // the list for the next employee.
    m_add->setEnabled(m_session->canAdd());
    reload();
    (m_add->isEnabled() ? m_availableList : static_cast<QWidget *>(m_ok))->setFocus();
}

void TygtcForm::removeShare()
{
    if (!m_session)
        return;
    const QString employee = currentName(m_chosenList, m_chosen);
    if (employee.isEmpty())
        return;
    if (!ui::guarded(this, [&] { m_session->removeShare(employee); }))
        return;
    // The returned share can make the remainder positive again, which enables the add button.
    m_add->setEnabled(m_session->canAdd());
    reload();
}

void TygtcForm::confirm()
{
    if (!m_session)
        return;
    consumption::CommissionSession::Confirmed c;
    // The result is copied out of the lambda because guarded reports only whether the call went
    // through; a refusal, such as an unreadable quantity, arrives in c.outcome and keeps the
    // dialog open with the chosen shares.
    if (!ui::guarded(this, [&] { c = m_session->confirm(); }))
        return;
    if (!ui::present(this, c.outcome))
        return;
    // The only place that fills m_names, so run returns names only after a successful
    // confirmation.
    m_names = c.names;
    accept();
}
