/*
 * Builds and runs the modal bill dialog, which works on its own copies of a bill and a customer.
 * Lines come in through the entry field, the goods panel or the chooser, and after each change the
 * list and the totals are repainted from the bill. Confirming passes the raw field texts to
 * consumption::checkout(); when that has written, the receipt and the notice follow and run()
 * returns the result. Database work goes through ui::guarded, and a false return ends the command
 * with the dialog still open. setSmsState() has to come before run() if recharging and notices are
 * wanted, because both do nothing while m_sms is null.
 */
#include "consumption/BillForm.h"
#include "members/MemberActions.h"
#include "members/MemberPasswordForm.h"

#include "consumption/CommissionForms.h"
#include "consumption/TillUi.h"
#include "consumption/GoodsChooser.h"
#include "consumption/PeerWindows.h"
#include "consumption/PriceForms.h"
#include "consumption/Receipts.h"
#include "core/AppContext.h"
#include "core/ChangeWatch.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"
#include "stored_value/RechargeForms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

using consumption::Channel;

namespace {

// The order here is the order of the radio buttons from left to right. A channel left out gets no
// button, and fill() uses the result of channelButton() without a null test.
const QList<Channel> kChannels{Channel::StoredValue, Channel::Cash,  Channel::WeChat, Channel::Alipay,
                               Channel::CreditCard,  Channel::Voucher, Channel::Joint, Channel::Hang};

// The object name makes the button reachable through findChild(); the parent widget owns and
// deletes it.
QPushButton *commandButton(QWidget *parent, const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumWidth(64);
    return b;
}

}  // namespace

// Creates the widgets once; the contents of a bill come later through fill(), so one dialog serves
// many bills. The widgets and child dialogs have Qt parents, which delete them, hence no
// destructor.
TzjhyxfForm::TzjhyxfForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TzjhyxfForm"));
    setWindowTitle(QStringLiteral("会员消费"));
    auto *lay = new QVBoxLayout(this);

    // 会员信息
    auto *member = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *ml = new QGridLayout(member);
    ml->setHorizontalSpacing(8);
    m_cardValue = tillui::valueLabel(member, QStringLiteral("cardValue"));
    m_nameValue = tillui::valueLabel(member, QStringLiteral("nameValue"));
    m_levelValue = tillui::valueLabel(member, QStringLiteral("levelValue"));
    m_pointsValue = tillui::valueLabel(member, QStringLiteral("pointsValue"));
    m_cumulativeValue = tillui::valueLabel(member, QStringLiteral("cumulativeValue"));
    m_balanceValue = tillui::valueLabel(member, QStringLiteral("balanceValue"));
    const QList<QPair<QString, QLabel *>> fields{
        {QStringLiteral("会员卡号："), m_cardValue},      {QStringLiteral("会员姓名："), m_nameValue},
        {QStringLiteral("会员级别："), m_levelValue},     {QStringLiteral("会员积分："), m_pointsValue},
        {QStringLiteral("累计消费："), m_cumulativeValue}, {QStringLiteral("卡内余额："), m_balanceValue}};
    // Three caption and value pairs go in each row, and only the value columns stretch. Index 4,
    // 累计消费, lands in row 4 / 3 = 1 with its caption in column (4 % 3) * 2 = 2 and its value in
    // column 3.
    for (int i = 0; i < fields.size(); ++i) {
        ml->addWidget(new QLabel(fields[i].first, member), i / 3, (i % 3) * 2, Qt::AlignRight);
        ml->addWidget(fields[i].second, i / 3, (i % 3) * 2 + 1);
        ml->setColumnStretch((i % 3) * 2 + 1, 1);
    }
    // Appended to the existing sheet, because setStyleSheet() replaces the whole text and would
    // drop the look given by valueLabel().
    m_balanceValue->setStyleSheet(m_balanceValue->styleSheet() + QStringLiteral("QLabel { font-weight: bold; }"));
    lay->addWidget(member);

    // 添加详细消费项目
    auto *items = new QGroupBox(QStringLiteral("添加详细消费项目"), this);
    auto *il = new QVBoxLayout(items);
    auto *entryRow = new QHBoxLayout;
    entryRow->addWidget(new QLabel(QStringLiteral("请输入商品编码或名称："), items));
    m_entry = new QLineEdit(items);
    m_entry->setObjectName(QStringLiteral("goodsEntry"));
    m_entry->setPlaceholderText(QStringLiteral("扫描条码或输入编码、名称后回车"));
    m_entry->setMinimumWidth(240);
    inputmethod::markFreeText(m_entry);
    entryRow->addWidget(m_entry, 1);
    m_query = commandButton(items, QStringLiteral("查询"), QStringLiteral("queryButton"));
    m_browse = commandButton(items, QStringLiteral("浏览"), QStringLiteral("browseButton"));
    m_remove = commandButton(items, QStringLiteral("删除"), QStringLiteral("removeButton"));
    m_recharge = commandButton(items, QStringLiteral("续费"), QStringLiteral("rechargeButton"));
    m_browse->setToolTip(QStringLiteral("选择消费商品（F5）"));
    m_remove->setToolTip(QStringLiteral("删除当前商品（列表中按 Delete）"));
    m_recharge->setToolTip(QStringLiteral("给当前会员的储值卡续费"));
    for (QPushButton *b : {m_query, m_browse, m_remove, m_recharge})
        entryRow->addWidget(b);
    il->addLayout(entryRow);

    m_panel = new GoodsPanel(items);
    // While the panel is shown it shares the spare height with the lines list 2 to 3; a hidden
    // widget takes no room in the layout.
    il->addWidget(m_panel, 2);

    m_lines = new RowsModel(this);
    // The column is hidden but stays in the model, since removeLine() reads the line's id from it.
    m_lines->setHidden({QStringLiteral("编号")});
    for (const QString &c : {QStringLiteral("单价"), QStringLiteral("折后单价"), QStringLiteral("合计金额")})
        m_lines->setFormat(c, RowsModel::Format::Money);
    m_linesList = new QTableView(items);
    m_linesList->setObjectName(QStringLiteral("billLines"));
    ui::setupList(m_linesList, m_lines);
    m_linesList->horizontalHeader()->setStretchLastSection(true);
    // showPanel() lowers this minimum and hidePanel() puts it back, so the two constants have to
    // be changed together with those methods.
    m_linesList->setMinimumHeight(kLinesHeight);
    il->addWidget(m_linesList, 3);

    auto *sumRow = new QHBoxLayout;
    sumRow->addWidget(new QLabel(QStringLiteral("消费日期："), items));
    m_date = new QLabel(items);
    m_date->setObjectName(QStringLiteral("billDate"));
    m_date->setStyleSheet(QStringLiteral("color: #1f4e96;"));
    sumRow->addWidget(m_date);
    m_number = new QLabel(items);
    m_number->setObjectName(QStringLiteral("billNumber"));
    m_number->setStyleSheet(QStringLiteral("color: #1f4e96;"));
    sumRow->addSpacing(12);
    sumRow->addWidget(m_number);
    sumRow->addSpacing(24);
    auto *hint = new QLabel(QStringLiteral("点击鼠标右键修改单价"), items);
    hint->setStyleSheet(QStringLiteral("color: #7a6a80;"));
    sumRow->addWidget(hint);
    sumRow->addStretch();
    sumRow->addWidget(new QLabel(QStringLiteral("商品金额合计："), items));
    m_amountTotal = tillui::totalLabel(items, QStringLiteral("amountTotal"));
    sumRow->addWidget(m_amountTotal);
    il->addLayout(sumRow);
    lay->addWidget(items, 1);

    // 消费结帐
    auto *pay = new QGroupBox(QStringLiteral("消费结帐"), this);
    auto *pl = new QVBoxLayout(pay);
    auto *channelRow = new QHBoxLayout;
    m_channels = new QButtonGroup(this);
    m_channels->setExclusive(true);
    for (Channel c : kChannels) {
        auto *r = new QRadioButton(consumption::channelName(c), pay);
        r->setObjectName(QStringLiteral("channel") + QString::number(int(c)));
        // The button id is the enum value itself, which lets channelButton() find a button by
        // channel and chosenChannel() turn the checked id back into one.
        m_channels->addButton(r, int(c));
        channelRow->addWidget(r);
    }
    channelRow->addStretch();
    pl->addLayout(channelRow);

    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("此次消费金额共计："), pay));
    m_billAmount = new QLineEdit(pay);
    // The same constant names this field in the refusals of checkout(), so the name must not be
    // changed on one side only. The points base below follows the same rule.
    m_billAmount->setObjectName(consumption::field::billAmount);
    m_billAmount->setAlignment(Qt::AlignRight);
    m_billAmount->setMaximumWidth(150);
    m_billAmount->setStyleSheet(
        QStringLiteral("QLineEdit { color: #c0392b; font-weight: bold; font-size: 20px; padding: 2px 4px; }"));
    tillui::moneyField(m_billAmount);
    amountRow->addWidget(m_billAmount);
    amountRow->addWidget(new QLabel(QStringLiteral("元"), pay));
    amountRow->addSpacing(24);
    amountRow->addWidget(new QLabel(QStringLiteral("消费"), pay));
    m_pointsBase = new QLineEdit(pay);
    m_pointsBase->setObjectName(consumption::field::pointsBase);
    m_pointsBase->setAlignment(Qt::AlignRight);
    m_pointsBase->setMaximumWidth(80);
    tillui::moneyField(m_pointsBase);
    amountRow->addWidget(m_pointsBase);
    amountRow->addWidget(new QLabel(QStringLiteral("元积一分"), pay));
    amountRow->addStretch();
    pl->addLayout(amountRow);

    auto *remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("消费备注："), pay));
    m_remark = new QLineEdit(pay);
    m_remark->setObjectName(QStringLiteral("billRemark"));
    inputmethod::markFreeText(m_remark);
    remarkRow->addWidget(m_remark, 1);
    pl->addLayout(remarkRow);

    auto *confirmRow = new QHBoxLayout;
    m_print = new QCheckBox(QStringLiteral("打印"), pay);
    m_print->setObjectName(QStringLiteral("printCheck"));
    m_print->setChecked(true);
    confirmRow->addWidget(m_print);
    m_copies = new QLineEdit(QStringLiteral("1"), pay);
    m_copies->setObjectName(QStringLiteral("copiesEdit"));
    m_copies->setMaximumWidth(40);
    m_copies->setAlignment(Qt::AlignCenter);
    // The pattern accepts an empty text on purpose. QLineEdit emits editingFinished only for
    // acceptable input, so with "+" in place of "*" an emptied field would not reach the handler
    // below, which puts the 1 back.
    m_copies->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_copies));
    connect(m_copies, &QLineEdit::editingFinished, this, [this] {
        if (m_copies->text().trimmed().isEmpty())
            m_copies->setText(QStringLiteral("1"));
    });
    confirmRow->addWidget(m_copies);
    confirmRow->addWidget(new QLabel(QStringLiteral("份消费小票"), pay));
    confirmRow->addStretch();
    auto *keys = new QLabel(QStringLiteral("F5 浏览商品　F9 收费确定　Esc 关闭"), pay);
    keys->setStyleSheet(QStringLiteral("color: #7a6a80;"));
    confirmRow->addWidget(keys);
    confirmRow->addSpacing(8);
    m_confirm = new QPushButton(QStringLiteral("收费确定"), pay);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setToolTip(QStringLiteral("收费确定（F9）"));
    m_confirm->setMinimumSize(110, 34);
    m_confirm->setStyleSheet(QStringLiteral(
        "QPushButton { background: #c2185b; color: white; font-weight: bold; font-size: 14px; border-radius: 5px;"
        " padding: 4px 14px; } QPushButton:focus { border: 2px solid #4a2340; }"
        " QPushButton:pressed { background: #8e1244; }"));
    // QDialog clicks its default button on an Enter that no widget has handled. The goods entry,
    // the list and the payment fields therefore get their own Enter handling further down.
    m_confirm->setDefault(true);
    m_close = new QPushButton(QStringLiteral("关闭返回"), pay);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setMinimumSize(96, 34);
    confirmRow->addWidget(m_confirm);
    confirmRow->addWidget(m_close);
    pl->addLayout(confirmRow);
    lay->addWidget(pay);

    // These three dialogs are created once and reused for each bill; as children of this dialog
    // they are deleted with it.
    m_chooser = new TxzxfspForm(ctx, this);
    m_change = new TxgdjForm(ctx, this);
    m_commission = new TygtcForm(ctx, this);

    // Keys: Enter on the goods entry adds; elsewhere it moves on.
    tillui::onEnter(m_entry, [this] { entryEntered(); });
    tillui::onKey(m_linesList, Qt::Key_Delete, [this] { removeLine(); });
    tillui::enterMovesOnAll(pay);
    tillui::enterMovesOn(m_linesList);
    auto *chargeKey = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(chargeKey, &QShortcut::activated, this, [this] {
        if (m_confirm->isEnabled())
            confirm();
    });
    // A shortcut fires whatever state the button is in, so the button is asked first. On a viewed
    // or hung bill fill() has disabled it and F5 does nothing.
    auto *browseKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(browseKey, &QShortcut::activated, this, [this] {
        if (m_browse->isEnabled())
            browse();
    });

    connect(m_query, &QPushButton::clicked, this, &TzjhyxfForm::query);
    connect(m_browse, &QPushButton::clicked, this, &TzjhyxfForm::browse);
    connect(m_remove, &QPushButton::clicked, this, &TzjhyxfForm::removeLine);
    connect(m_recharge, &QPushButton::clicked, this, &TzjhyxfForm::recharge);
    connect(m_confirm, &QPushButton::clicked, this, &TzjhyxfForm::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_panel, &GoodsPanel::chosen, this, &TzjhyxfForm::addFromPanel);
    connect(m_panel, &GoodsPanel::cancelled, this, &TzjhyxfForm::closePanel);
    // The menu is offered only while lines may change and there is at least one. Closing it
    // without a choice makes exec() return null, which does not equal the action, so nothing runs.
    tillui::onContextMenu(m_linesList, [this](const QPoint &global, bool) {
        if (!m_bill.editable() || m_lines->rowCount() == 0)
            return;
        QMenu menu(this);
        QAction *change = menu.addAction(QStringLiteral("修改单价及折扣"));
        if (menu.exec(global) == change)
            changeLine();
    });
    // showTotal() uses the text of the signal for the label but takes the amount field from
    // m_bill, so the bill's total must be up to date before the chooser emits.
    connect(m_chooser, &TxzxfspForm::totalsChanged, this, [this](const QString &amount) {
        showTotal(amount + QStringLiteral("元"));
    });

    setTabOrder(m_entry, m_query);
    setTabOrder(m_query, m_browse);
    setTabOrder(m_browse, m_remove);
    setTabOrder(m_remove, m_linesList);
    resize(860, 660);  // with a title bar it fits the 700 px a 1366 x 768 screen leaves
    // A sale or recharge at another desk on this card: the figures shown
    // follow (the checkout reads the card again under its lock anyway).
    changes::watch(
        ctx.db.changes(), this,
        [this](Changes::Kind kind, const QString &card) {
            using K = Changes::Kind;
            // A hidden dialog still holds the last bill, so visibility is asked first; notices
            // between two runs need no reading, as the next run() brings a fresh customer. Notices
            // for other cards are dropped here too.
            return isVisible() && !m_bill.card.isEmpty() && card == m_bill.card &&
                   (kind == K::Member || kind == K::Consumption || kind == K::Recharges);
        },
        [this] { followCard(); });
}

// Gives null for a channel without a button, as the cast passes null through.
QRadioButton *TzjhyxfForm::channelButton(Channel c) const
{
    return qobject_cast<QRadioButton *>(m_channels->button(int(c)));
}

// findChildren() also descends into the child dialogs, which are windows of their own; the
// window() test keeps their buttons out when captions are equal. Null when no caption matches.
QPushButton *TzjhyxfForm::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption && b->window() == this)
            return b;
    return nullptr;
}

QLabel *TzjhyxfForm::memberLabel(const QString &name) const { return findChild<QLabel *>(name); }

// Both arguments are copied, so changes made in the dialog do not reach the caller's bill. The
// outcome is read from m_result and not from the return value of exec().
std::optional<consumption::CheckoutResult> TzjhyxfForm::run(const consumption::Bill &bill,
                                                          const consumption::Customer &customer)
{
    m_bill = bill;
    m_customer = customer;
    // The dialog is reused: without the reset, closing it unpaid would return the result of the
    // bill before.
    m_result.reset();
    fill();
    exec();
    // The dialog may be closed with the panel still open; this gives the window and the list their
    // normal sizes back before the next bill.
    hidePanel();
    return m_result;
}

// Loads m_bill and m_customer into the widgets. What can be edited, which total is shown and where
// the focus starts all depend on the mode of the bill.
void TzjhyxfForm::fill()
{
    const bool editable = m_bill.editable();
    m_cardValue->setText(m_bill.card);
    m_nameValue->setText(m_bill.customerName);
    m_levelValue->setText(consumption::levelCaption(m_bill.level, m_bill.rates.product));
    showCardFigures();

    // Set anew for each bill, because recharge() may have enabled the button during the last one.
    channelButton(Channel::StoredValue)->setEnabled(m_bill.storedValueAvailable);
    channelButton(Channel::Hang)->setEnabled(m_bill.hangAvailable);
    channelButton(m_bill.channel)->setChecked(true);

    m_entry->clear();
    m_remark->setText(m_bill.remark);
    m_billAmount->setText(m_bill.billAmount.twoDecimals());
    m_pointsBase->setText(m_bill.pointsBase);
    m_date->setText(num::dateShown(m_bill.date));
    // The record a viewed or taken-up bill belongs to.
    m_number->setText(m_bill.number.isEmpty() ? QString() : QStringLiteral("消费编号：") + m_bill.number);
    // A new bill shows the sum of its lines, with a fixed "0.00元" for zero; a viewed or hung bill
    // shows the amount it was recorded with.
    if (m_bill.mode == consumption::BillMode::New)  // lines of a booking may come with it
        m_amountTotal->setText(m_bill.amountTotal.isZero() ? QStringLiteral("0.00元") : m_bill.amountTotal.yuanText());
    else
        m_amountTotal->setText(m_bill.billAmount.yuanText());

    // Only a new bill takes lines; a viewed bill keeps its remark, a hung one is paid.
    m_entry->setEnabled(editable);
    m_query->setEnabled(editable);
    m_browse->setEnabled(editable);
    m_remove->setEnabled(editable);
    // Locked together with the lines: confirm() reads the amount from this field, so a hung bill
    // is settled at the recorded figure.
    m_billAmount->setEnabled(editable);
    hidePanel();
    reloadLines();

    // The entry field is disabled outside a new bill and could not take the focus, so each mode
    // starts at the field it can work with.
    if (editable)
        m_entry->setFocus();
    else if (m_bill.mode == consumption::BillMode::View)
        m_remark->setFocus();
    else
        channelButton(m_bill.channel)->setFocus();
}

// Takes over only balance, points and cumulative amount; name, level and rates stay as the bill
// was opened. When the read fails or the card is gone, the old figures stay on show.
void TzjhyxfForm::followCard()
{
    std::optional<consumption::Customer> c;
    if (!ui::guarded(this, [&] { c = consumption::readCustomer(m_ctx.db, m_bill.card); }) || !c)
        return;
    m_customer.balance = c->balance;
    m_customer.points = c->points;
    m_customer.cumulative = c->cumulative;
    showCardFigures();
}

void TzjhyxfForm::showCardFigures()
{
    m_pointsValue->setText(num::points(m_customer.points) + QStringLiteral("分"));
    m_cumulativeValue->setText(m_customer.cumulative.yuanText());
    m_balanceValue->setText(m_customer.balance.yuanText());
}

void TzjhyxfForm::recharge()
{
    // The recharge dialog takes the SMS state by reference, so without one there is nothing to
    // open it with.
    if (!m_sms)
        return;
    const auto done = rechargeui::rechargeFromBill(m_ctx, *m_sms, m_bill.card, this);
    if (!done)
        return;
    // The card now holds the money: the bill shows it and may pay from it.
    m_customer.balance = done->balance;
    m_customer.points = done->points;
    // The flag is set in the bill as well as on the button, because checkout hands the bill's flag
    // to the joint payment dialog.
    m_bill.storedValueAvailable = true;
    showCardFigures();
    channelButton(Channel::StoredValue)->setEnabled(true);
}

// Repaints the list from the bill and keeps the selection as near as possible to where it was. The
// current row has to be read before setRows() replaces the rows.
void TzjhyxfForm::reloadLines()
{
    const int row = m_linesList->currentIndex().row();
    ui::guarded(this, [&] { m_lines->setRows(m_bill.lines(m_ctx.db)); });
    tillui::fitColumns(m_linesList, QStringLiteral("商品名称"));
    if (m_lines->rowCount() > 0) {
        // Without an earlier selection the last line is taken, otherwise the old row cut to the
        // new range. After removing the last of five lines the old row 4 becomes 3, so Delete can
        // be pressed again at once.
        m_linesList->setCurrentIndex(m_lines->index(row < 0 ? m_lines->rowCount() - 1
                                                            : qBound(0, row, m_lines->rowCount() - 1), 0));
    }
}

// The text is for the label only. The amount field is overwritten with the bill's total, so an
// amount typed by hand lasts only until the lines change again.
void TzjhyxfForm::showTotal(const QString &text)
{
    m_amountTotal->setText(text);
    m_billAmount->setText(m_bill.amountTotal.twoDecimals());
}

// checkedId() is -1 when no button is checked; cash is then assumed.
Channel TzjhyxfForm::chosenChannel() const
{
    const int id = m_channels->checkedId();
    return id < 0 ? Channel::Cash : Channel(id);
}

// ---- lines ---------------------------------------------------------------

void TzjhyxfForm::entryEntered()
{
    if (!m_bill.editable())
        return;
    consumption::EntryResult r;
    if (!ui::guarded(this, [&] { r = m_bill.addByEntry(m_ctx.db, m_entry->text()); }))
        return;
    // Three results are told apart: a line id other than 0 means a line was added, openPanel asks
    // for a choice from the panel, and what remains is an outcome to show. The typed text is
    // cleared only after an add, so it can be corrected otherwise.
    if (r.added.lineId != 0) {
        m_entry->clear();
        afterAdded(r.added);
        return;
    }
    if (!r.openPanel) {
        ui::present(this, r.added.outcome);
        return;
    }
    db::Rows rows;
    if (ui::guarded(this, [&] { rows = consumption::panelRows(m_ctx.db); }))
        showPanel(rows, r.panelFilter);
}

// Unlike Enter in the entry field, this does not try to add a line; it opens the panel with the
// typed text as its filter. The rows are read first, so a failed read leaves the panel as it was.
void TzjhyxfForm::query()
{
    if (!m_bill.editable())
        return;
    db::Rows rows;
    if (ui::guarded(this, [&] { rows = consumption::panelRows(m_ctx.db); }))
        showPanel(rows, m_entry->text());
}

void TzjhyxfForm::addFromPanel(const QString &number, const QString &quantityText)
{
    consumption::LineAdded r;
    if (!ui::guarded(this, [&] { r = m_bill.addFromPanel(m_ctx.db, number, quantityText); }))
        return;
    // On a refusal the panel stays open with its input, and the focus goes back to the quantity
    // when that was the reason.
    if (!r.outcome.ok) {
        ui::present(this, r.outcome);
        if (r.outcome.focus == consumption::field::quantity)
            m_panel->quantityEdit()->setFocus();
        return;
    }
    // Accepted, yet no line was written: the panel stays open and no totals change.
    if (r.lineId == 0)
        return;
    // The panel goes first, so that the list has its full height back before afterAdded() selects
    // the new line and perhaps opens the commission window.
    closePanel();
    afterAdded(r);
}

// The panel takes its room from the lines list, so the dialog keeps its
// size on a 1366 x 768 screen; closed, the dialog is as it was before.
void TzjhyxfForm::showPanel(const db::Rows &rows, const QString &filter)
{
    // A second query may come while the panel is open. The size is stored only on the step from
    // hidden to shown, otherwise the size with the panel would replace the one to return to.
    if (m_panel->isHidden()) {
        m_sizeBeforePanel = size();
        m_linesList->setMinimumHeight(kLinesHeightWithPanel);
    }
    m_panel->open(rows, filter);
}

void TzjhyxfForm::hidePanel()
{
    // Has to be read before close(), after which the panel counts as hidden either way.
    const bool wasOpen = !m_panel->isHidden();
    m_panel->close();
    m_linesList->setMinimumHeight(kLinesHeight);
    // fill() and run() also come through here with the panel already closed; the wasOpen test
    // keeps them from undoing a size the user has given the window since.
    if (wasOpen && m_sizeBeforePanel.isValid() && size() != m_sizeBeforePanel)
        resize(m_sizeBeforePanel);
}

// For the panel being closed during entry: it also readies the field for the next item. fill() and
// run() call hidePanel() alone, as they must not move the focus there.
void TzjhyxfForm::closePanel()
{
    hidePanel();
    m_entry->clear();
    m_entry->setFocus();
}

// Common end of adding by entry and by panel. The list and the totals are repainted before the
// commission window can open, and the focus is set last because that window takes it away.
void TzjhyxfForm::afterAdded(const consumption::LineAdded &added)
{
    reloadLines();
    // reloadLines() keeps the old selection, so the last row, where the new line is expected, is
    // selected explicitly.
    if (m_lines->rowCount() > 0)
        m_linesList->setCurrentIndex(m_lines->index(m_lines->rowCount() - 1, 0));
    showTotal(m_bill.amountTotal.yuanText());
    askCommission(added);
    m_entry->setFocus();
}

// Opens the commission window only when the added line carries a request for it. The chooser uses
// this too, through the callback in browse().
void TzjhyxfForm::askCommission(const consumption::LineAdded &added)
{
    if (added.commission)
        m_commission->run(*added.commission);
}

void TzjhyxfForm::browse()
{
    if (!m_bill.editable())
        return;
    // The chooser gets m_bill itself and calls back for each added line that may need commission.
    // Totals arrive through totalsChanged while it is open, so only the list is repainted
    // afterwards.
    m_chooser->run(m_bill, [this](const consumption::LineAdded &added) { askCommission(added); });
    reloadLines();
    m_entry->setFocus();
}

void TzjhyxfForm::removeLine()
{
    if (!m_bill.editable())
        return;
    const QModelIndex i = m_linesList->currentIndex();
    if (!i.isValid() || m_lines->shownCount() == 0)
        return;
    // The line is identified by the hidden 编号 and not by its position in the list.
    const qint64 id = m_lines->value(i.row(), QStringLiteral("编号")).toLongLong();
    // Lets the bill put a question to the user over this dialog before it removes the line. When
    // the outcome is not accepted by ui::present(), list and totals stay untouched.
    ui::DialogAsker asker(this);
    Outcome o;
    if (!ui::guarded(this, [&] { o = m_bill.removeLine(m_ctx.db, id, &asker); }))
        return;
    if (!ui::present(this, o))
        return;
    reloadLines();
    showTotal(m_bill.amountTotal.yuanText());
}

void TzjhyxfForm::changeLine()
{
    if (!m_bill.editable())
        return;
    const QModelIndex i = m_linesList->currentIndex();
    if (!i.isValid() || m_lines->shownCount() == 0)
        return;
    // The dialog gets the rows in the model's own order, so the row of the view is translated with
    // sourceRow(); the two can differ. False means no change, and nothing is repainted.
    if (!m_change->run(m_bill, m_lines->rows().toRows(), m_lines->sourceRow(i.row())))
        return;
    reloadLines();
    showTotal(m_bill.amountTotal.yuanText());
}

// ---- 收费确定 --------------------------------------------------------------

void TzjhyxfForm::confirm()
{
    // The texts go over unparsed; checkout() parses them and names the field in its refusal.
    consumption::CheckoutInput in;
    in.channel = chosenChannel();
    in.billAmountText = m_billAmount->text();
    in.pointsBaseText = m_pointsBase->text();
    in.remark = m_remark->text();
    in.op = m_ctx.currentOperator;
    in.consumptionSms = m_sms && m_sms->consumptionSms;
    // One reading of the clock serves both the record and the receipt, so the two agree even if a
    // payment dialog stays open for minutes.
    in.now = QDateTime::currentDateTime();
    // Owned by this call, so the dialogs live until checkout and everything after it is done.
    const std::unique_ptr<consumption::PaymentDialogs> dialogs = peerwindows::paymentDialogs(m_ctx, this);
    consumption::CheckoutResult r;
    if (!ui::guarded(this, [&] { r = consumption::checkout(m_ctx.db, m_bill, m_customer, in, *dialogs); }))
        return;
    if (!r.written) {
        // Refused or abandoned: the bill stays open with its lines.
        ui::present(this, r.outcome);
        return;
    }
    // Stored before accept(), since run() returns it. Receipt and notice also come before
    // accept(), while this window is still there as their parent. A failure in printing does not
    // undo the bill, which is already committed.
    m_result = r;
    afterCheckout(r, in.now);
    accept();
}

void TzjhyxfForm::afterCheckout(const consumption::CheckoutResult &r, const QDateTime &now)
{
    // A viewed bill only keeps its remark; a new or a settled hung bill is paid now.
    if (m_bill.mode == consumption::BillMode::View)
        return;
    if (m_print->isChecked()) {
        std::optional<report::Document> doc;
        // Needs both a read without error and a document; an empty result prints nothing, and the
        // notice below is still sent.
        if (ui::guarded(this, [&] {
                doc = receipts::consumptionReceipt(m_ctx.db, r.number, {.time = now, .balanceAfter = r.balance});
            }) &&
            doc)
            receipts::print(*doc, receipts::copiesFromText(m_copies->text()), this);
    }
    // Only a new bill fills in the notice, so settling a hung bill sends none.
    if (r.notice && m_sms) {
        const Notice n = sms::sendNotice(*m_sms, {sms::kConsumptionWord, r.notice->name, r.notice->card,
                                                  r.notice->mobile, r.notice->amount});
        // An empty text means there is nothing to tell the user.
        if (!n.text.isEmpty())
            ui::show(this, n);
    }
}

// The form must be prepared with card and name before it is shown. The answer comes from passed(),
// not from the result of exec().
bool PasswordDialog::verify(const QString &card, const QString &name)
{
    ThymmForm *form = members::passwordForm(m_ctx, m_parent);
    form->prepare(card, name, QStringLiteral("验证密码"));
    form->exec();
    return form->passed();
}
