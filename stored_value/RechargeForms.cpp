/*
 * Drives the three recharge windows from their opening checks to the closing of the dialog. Each
 * entry in rechargeui runs the command's open through opened, hands the returned member to a
 * form's prepare, runs the form modally and reads its done(). The form's confirm passes the inputs
 * to the matching command, and only a result that carries a Done fills m_done; then the slip is
 * printed, the notice sent and the dialog accepted. The count and package forms share
 * CountDialogBase, whose list is reloaded from the database after each change instead of being
 * edited in place. The print flags are shared by all instances of a form, so a choice outlives the
 * window it was made in.
 */
#include "stored_value/RechargeForms.h"

#include "consumption/Receipts.h"
#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "stored_value/CountItemForm.h"
#include "stored_value/PackageForms.h"
#include "stored_value/RechargeReceipts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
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

// The print choices live while the program runs: ticked at start, then the
// operator's last choice.
bool g_printRecharge = true;
bool g_printCounts = true;
bool g_printPackage = true;

// The object name is what the forms' own valueLabel(name) searches for later. That member hides
// this function inside the classes, so they call it as ::valueLabel.
QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: #1a4f9c;"));
    return l;
}

// Signed amounts: a negative payment corrects an earlier one.
void signedMoney(QLineEdit *edit)
{
    // Takes an optional minus, up to nine digits and up to two decimals: "-12.50" passes, "1.234"
    // does not. An empty field or a lone "-" also matches, so whoever reads the text must still
    // handle one that is no number.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,9}(\\.\\d{0,2})?")), edit));
    edit->setAlignment(Qt::AlignRight);
}

// Runs after the recharge is committed, so its outcome changes nothing in the booking. A notice
// without text stays silent; any other is shown over the dialog, which is still open at this
// point.
void sendNotice(QWidget *parent, sms::State &state, const QString &name, const QString &card, const QString &mobile,
                num::Money amount)
{
    const Notice n = sms::sendNotice(state, {sms::kRechargeWord, name, card, mobile, amount});
    if (!n.text.isEmpty())
        ui::show(parent, n);
}

}  // namespace

// ---- 会员续费

ThyxfForm::ThyxfForm(AppContext &ctx, sms::State &sms, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_sms(sms)
{
    setObjectName(QStringLiteral("ThyxfForm"));
    setWindowTitle(QStringLiteral("会员续费"));
    auto *lay = new QVBoxLayout(this);
    auto *info = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *ig = new QGridLayout(info);
    m_card = ::valueLabel(info, QStringLiteral("cardValue"));
    m_name = ::valueLabel(info, QStringLiteral("nameValue"));
    m_method = ::valueLabel(info, QStringLiteral("methodValue"));
    m_balance = ::valueLabel(info, QStringLiteral("balanceValue"));
    int row = 0;
    // Caption and value share a grid row: the counter moves on only in the second addWidget of
    // each pass.
    for (const auto &[caption, value] : {std::pair{QStringLiteral("会员卡号："), m_card},
                                         std::pair{QStringLiteral("会员姓名："), m_name},
                                         std::pair{QStringLiteral("优惠方式："), m_method},
                                         std::pair{QStringLiteral("卡内余额："), m_balance}}) {
        ig->addWidget(new QLabel(caption, info), row, 0);
        ig->addWidget(value, row++, 1);
    }
    ig->setColumnStretch(1, 1);
    lay->addWidget(info);

    auto *pay = new QGroupBox(QStringLiteral("续费信息"), this);
    auto *pg = new QGridLayout(pay);
    m_paid = formutil::lineEdit(pay, recharge::field::paid);
    m_bonus = formutil::lineEdit(pay, recharge::field::bonus);
    m_credited = formutil::lineEdit(pay, recharge::field::credited);
    for (QLineEdit *e : {m_paid, m_bonus, m_credited})
        signedMoney(e);
    formutil::holdsMoney(m_paid);
    formutil::holdsMoney(m_bonus);
    // The credited amount is derived from the other two fields and is never typed. It is locked
    // and takes no focus, so the operator moves past it; only prepare and the two change slots
    // write it.
    formutil::setLocked(m_credited, true);
    m_credited->setFocusPolicy(Qt::NoFocus);
    m_payment = new QComboBox(pay);
    m_payment->setObjectName(QStringLiteral("paymentBox"));
    m_payment->addItems(recharge::paymentMethods());
    m_remark = formutil::lineEdit(pay, QStringLiteral("remarkEdit"), true);
    row = 0;
    for (const auto &[caption, input] : {std::pair<QString, QWidget *>{QStringLiteral("交费金额："), m_paid},
                                         std::pair<QString, QWidget *>{QStringLiteral("赠送金额："), m_bonus},
                                         std::pair<QString, QWidget *>{QStringLiteral("实际存入："), m_credited},
                                         std::pair<QString, QWidget *>{QStringLiteral("付款方式："), m_payment},
                                         std::pair<QString, QWidget *>{QStringLiteral("备注信息："), m_remark}}) {
        pg->addWidget(new QLabel(caption, pay), row, 0);
        pg->addWidget(input, row++, 1);
    }
    m_print = new QCheckBox(QStringLiteral("打印续费小票"), pay);
    m_print->setObjectName(QStringLiteral("printCheck"));
    pg->addWidget(m_print, row, 1);
    pg->setColumnStretch(1, 1);
    lay->addWidget(pay);

    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 80, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    formutil::enterMovesFocus(this);
    setMinimumWidth(360);

    // textEdited fires for the operator's typing but not for setText. So when paidChanged writes a
    // bonus, bonusChanged does not run in turn, and prepare can fill the fields without starting a
    // calculation. With textChanged both would happen.
    connect(m_paid, &QLineEdit::textEdited, this, &ThyxfForm::paidChanged);
    connect(m_bonus, &QLineEdit::textEdited, this, &ThyxfForm::bonusChanged);
    connect(m_print, &QCheckBox::toggled, this, [](bool on) { g_printRecharge = on; });
    connect(ok, &QPushButton::clicked, this, &ThyxfForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns null when no label carries the name.
QLabel *ThyxfForm::valueLabel(const QString &name) const { return findChild<QLabel *>(name); }

// Must run before exec: it sets the member that confirm books on and clears the result of an
// earlier run, so a cancelled dialog leaves done() empty. The member is kept as a copy, and the
// balance shown is the one read at opening; the slip takes the new balance from the Done instead.
void ThyxfForm::prepare(const recharge::Member &member, recharge::Mode mode)
{
    m_member = member;
    m_mode = mode;
    m_done.reset();
    m_card->setText(member.card);
    m_name->setText(member.name);
    m_method->setText(member.methodDescription);
    m_balance->setText(member.balance.yuanText());
    for (QLineEdit *e : {m_paid, m_bonus, m_credited})
        e->setText(num::Money().twoDecimals());
    m_payment->setCurrentIndex(0);
    m_remark->clear();
    // When this changes the tick, toggled fires and writes the same value back to g_printRecharge,
    // which is harmless.
    m_print->setChecked(g_printRecharge);
    m_paid->setFocus();
    m_paid->selectAll();
}

// Proposes the bonus anew on each edit of the paid amount, overwriting one typed by hand, so a
// different bonus has to be entered after the payment. With multiplier 1.2, paid 100.00 gives
// bonus 20.00 and credited 120.00; a correction of -50.00 gives -10.00 and -60.00. Text that does
// not parse counts as zero while typing.
void ThyxfForm::paidChanged()
{
    const num::Money paid = num::Money::parse(m_paid->text()).value_or(num::Money());
    const num::Money bonus = recharge::proposedBonus(paid, m_member.multiplier);
    m_bonus->setText(bonus.twoDecimals());
    m_credited->setText(recharge::credited(paid, bonus).twoDecimals());
}

// Keeps the operator's bonus and only renews the sum: paid 100.00 with bonus 30.00 shows 130.00.
// The bonus field itself is not rewritten, which would disturb the typing.
void ThyxfForm::bonusChanged()
{
    const num::Money paid = num::Money::parse(m_paid->text()).value_or(num::Money());
    const num::Money bonus = num::Money::parse(m_bonus->text()).value_or(num::Money());
    m_credited->setText(recharge::credited(paid, bonus).twoDecimals());
}

// Sends the raw field texts, so parsing and checking are left to recharge::confirm. The credited
// field is not part of the input; it serves the display only. Any early return leaves the dialog
// open with its inputs, so the operator can correct them and try again.
void ThyxfForm::confirm()
{
    recharge::Result r;
    const recharge::Input in{m_paid->text(), m_bonus->text(), m_payment->currentText(), m_remark->text()};
    if (!ui::guarded(this, [&] { r = recharge::confirm(m_ctx.db, m_ctx.currentOperator, m_sms, m_member, in); }))
        return;
    if (!ui::present(this, r.outcome) || !r.done)
        return;
    // Stored before the slip and the notice, because the money is already booked and the caller
    // must learn of it whatever happens in those later steps.
    m_done = r.done;
    const recharge::Done &d = *r.done;
    if (m_print->isChecked()) {
        rechargereceipts::Recharge slip;
        // The answer of guarded is not used on purpose of control here: if the shop data cannot be
        // read, slip.shop keeps its default and the slip is still printed.
        ui::guarded(this, [&] { slip.shop = receipts::shop(m_ctx.db); });
        slip.card = m_member.card;
        slip.name = m_member.name;
        slip.paid = d.paid;
        slip.credited = d.credited;
        slip.balance = d.balance;
        slip.payment = d.payment;
        slip.op = m_ctx.currentOperator;
        slip.at = d.at;
        receipts::print(rechargereceipts::rechargeReceipt(slip), 1, this);
    }
    // The notice names the credited amount, bonus included, and not the amount paid.
    if (d.notice)
        sendNotice(this, m_sms, m_member.name, m_member.card, m_member.mobile, d.credited);
    // Closing comes last, since the print call and the notice use this dialog as their parent.
    accept();
}

// ---- the count and package dialogs

CountDialogBase::CountDialogBase(AppContext &ctx, sms::State &sms, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_sms(sms)
{
    // Builds the shared part and leaves gaps for the derived forms. The main layout holds, in
    // order, the member box at 0, the list at 1, m_extra at 2 and m_buttons at 3; ThytcczForm
    // inserts by these positions, so a new entry here shifts its label.
    m_layout = new QVBoxLayout(this);
    auto *info = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *il = new QHBoxLayout(info);
    m_card = ::valueLabel(info, QStringLiteral("cardValue"));
    m_name = ::valueLabel(info, QStringLiteral("nameValue"));
    m_method = ::valueLabel(info, QStringLiteral("methodValue"));
    for (const auto &[caption, value] : {std::pair{QStringLiteral("会员卡号："), m_card},
                                         std::pair{QStringLiteral("会员姓名："), m_name},
                                         std::pair{QStringLiteral("优惠方式："), m_method}}) {
        il->addWidget(new QLabel(caption, info));
        il->addWidget(value);
        il->addSpacing(16);
    }
    il->addStretch();
    m_layout->addWidget(info);

    auto *box = new QGroupBox(QStringLiteral("该会员已经存在的计次项目"), this);
    auto *bl = new QVBoxLayout(box);
    m_model = new RowsModel(this);
    // Formats are tied to column names, so they can be set before the first rows arrive, but they
    // must match the names that scratchRows delivers.
    m_model->setFormat(QStringLiteral("本次交费"), RowsModel::Format::Money);
    m_model->setFormat(QStringLiteral("交费日期"), RowsModel::Format::DateTime);
    m_list = new QTableView(box);
    m_list->setObjectName(QStringLiteral("itemsList"));
    ui::setupList(m_list, m_model);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setMinimumHeight(200);
    bl->addWidget(m_list);
    m_layout->addWidget(box, 1);

    m_extra = new QHBoxLayout;
    m_extra->addWidget(new QLabel(QStringLiteral("付款方式："), this));
    m_payment = new QComboBox(this);
    m_payment->setObjectName(QStringLiteral("paymentBox"));
    m_payment->addItems(recharge::paymentMethods());
    m_extra->addWidget(m_payment);
    m_print = new QCheckBox(QStringLiteral("打印小票"), this);
    m_print->setObjectName(QStringLiteral("printCheck"));
    m_extra->addSpacing(12);
    m_extra->addWidget(m_print);
    // This stretch must stay the last item of the line: ThyjcczForm inserts its widgets just
    // before it by counting from the end.
    m_extra->addStretch();
    m_layout->addLayout(m_extra);
    m_buttons = new QHBoxLayout;
    // The leading stretch pushes the buttons that derived forms add later to the right edge.
    m_buttons->addStretch();
    m_layout->addLayout(m_buttons);
    resize(640, 440);
}

QLabel *CountDialogBase::valueLabel(const QString &name) const { return findChild<QLabel *>(name); }

// findChildren also descends into the child dialogs that the derived forms own, and one of those
// may have a button with the same caption. The window check keeps only buttons of this dialog.
// Returns null when there is none.
QPushButton *CountDialogBase::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption && b->window() == this)
            return b;
    return nullptr;
}

// The common half of prepare: clears the previous result and sets the first payment method. The
// print tick is left to the derived form, as each has its own remembered flag.
void CountDialogBase::showMember(const countrecharge::Member &m)
{
    m_member = m;
    m_done.reset();
    m_card->setText(m.card);
    m_name->setText(m.name);
    m_method->setText(m.method);
    m_payment->setCurrentIndex(0);
}

// Reads the temporary rows again and puts the selection back near where it was. The row is taken
// before setRows replaces the contents. With the last of three rows selected and then removed, row
// 2 is bounded to 1; without a selection the row is -1 and becomes 0.
void CountDialogBase::reloadItems()
{
    const int row = m_list->currentIndex().row();
    ui::guarded(this, [&] { m_model->setRows(countitems::scratchRows(m_ctx.db)); });
    ui::applyHidden(m_list);
    formutil::fitColumns(m_list);
    // An empty list has no valid range to bound to, its upper limit being -1, so nothing is
    // selected.
    if (m_model->shownCount() > 0)
        m_list->selectRow(qBound(0, row, m_model->shownCount() - 1));
}

// The shared end of both confirms, called only with the Done of a committed recharge. As in
// ThyxfForm::confirm, m_done is set first and accept comes last. The package name is empty for a
// count recharge, where countReceipt does not use it.
void CountDialogBase::finish(const countrecharge::Done &d, bool package, const QString &packageName)
{
    m_done = d;
    if (m_print->isChecked()) {
        rechargereceipts::Counts slip;
        ui::guarded(this, [&] { slip.shop = receipts::shop(m_ctx.db); });
        slip.card = m_member.card;
        slip.name = m_member.name;
        slip.package = packageName;
        slip.amount = d.amount;
        slip.payment = d.payment;
        slip.op = m_ctx.currentOperator;
        slip.at = d.at;
        // Slip lines come from the rows the command returned, not from the list on screen, and are
        // read by column name. The fee is copied for packages too, though packageReceipt does not
        // print it.
        for (int i = 0; i < d.items.count(); ++i)
            slip.items.append({d.items.text(i, QStringLiteral("服务名称")), d.items.integer(i, QStringLiteral("本次次数")),
                               d.items.money(i, QStringLiteral("本次交费"))});
        receipts::print(package ? rechargereceipts::packageReceipt(slip) : rechargereceipts::countReceipt(slip), 1,
                        this);
    }
    // The notice has an amount of its own, separate from the d.amount printed on the slip.
    if (d.notice)
        sendNotice(this, m_sms, m_member.name, m_member.card, m_member.mobile, d.smsAmount);
    accept();
}

// ---- 会员计次充值

ThyjcczForm::ThyjcczForm(AppContext &ctx, sms::State &sms, QWidget *parent) : CountDialogBase(ctx, sms, parent)
{
    setObjectName(QStringLiteral("ThyjcczForm"));
    setWindowTitle(QStringLiteral("会员计次充值"));
    m_total = ::valueLabel(this, QStringLiteral("totalValue"));
    // Inserting at count - 1 keeps both widgets left of the trailing stretch: the base leaves five
    // items, so the caption goes to index 4, and the total, with six items by then, to index 5.
    m_extra->insertWidget(m_extra->count() - 1, new QLabel(QStringLiteral("交费合计："), this));
    m_extra->insertWidget(m_extra->count() - 1, m_total);
    auto *top = formutil::pushButton(this, QStringLiteral("续费"), QStringLiteral("topUpButton"), 80, false);
    auto *add = formutil::pushButton(this, QStringLiteral("添加项目"), QStringLiteral("addButton"), 80, false);
    auto *del = formutil::pushButton(this, QStringLiteral("删除"), QStringLiteral("removeButton"), 80, false);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 80, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    for (QPushButton *b : {top, add, del, ok, cancel})
        m_buttons->addWidget(b);
    // One item dialog is owned by this form and reused, so topUp and addItem must each prepare it
    // before exec.
    m_item = new TjcxfForm(ctx.db, this);
    formutil::enterMovesFocus(this);
    connect(top, &QPushButton::clicked, this, &ThyjcczForm::topUp);
    connect(add, &QPushButton::clicked, this, &ThyjcczForm::addItem);
    connect(del, &QPushButton::clicked, this, &ThyjcczForm::remove);
    connect(ok, &QPushButton::clicked, this, &ThyjcczForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_print, &QCheckBox::toggled, this, [](bool on) { g_printCounts = on; });
}

// Both the list and the total come from the database, so they are loaded here before the dialog is
// shown.
void ThyjcczForm::prepare(const countrecharge::Member &member)
{
    showMember(member);
    m_print->setChecked(g_printCounts);
    reloadItems();
    showTotal();
}

// The sum is asked from the database instead of being added up from the list, so it has to be
// called after each change of the rows, next to reloadItems. If the query fails, the default
// amount is shown.
void ThyjcczForm::showTotal()
{
    num::Money total;
    ui::guarded(this, [&] { total = countrecharge::feeTotal(m_ctx.db); });
    m_total->setText(total.yuanText());
}

// Number and name are taken from the selected row before the item dialog opens; without a row
// nothing happens. List and total are reloaded only on acceptance, since a cancelled dialog gives
// no reason to read again.
void ThyjcczForm::topUp()
{
    const int row = formutil::currentRow(m_list);
    if (row < 0)
        return;
    m_item->prepareTopUp(m_model->text(row, QStringLiteral("服务编号")), m_model->text(row, QStringLiteral("服务名称")));
    if (m_item->exec() == QDialog::Accepted) {
        reloadItems();
        showTotal();
    }
}

void ThyjcczForm::addItem()
{
    m_item->prepareAdd();
    if (m_item->exec() == QDialog::Accepted) {
        reloadItems();
        showTotal();
    }
}

// The asker lets removeNew put its questions to the operator over this dialog. Only when the
// command succeeds are the rows read again, and reloadItems then selects the row that moved into
// the gap, or the new last one.
void ThyjcczForm::remove()
{
    const int row = formutil::currentRow(m_list);
    if (row < 0)
        return;
    ui::DialogAsker asker(this);
    const QString number = m_model->text(row, QStringLiteral("服务编号"));
    if (formutil::runCommand(this, [&] { return countrecharge::removeNew(m_ctx.db, number, asker); })) {
        reloadItems();
        showTotal();
    }
}

// No rows are passed: the command gets the database, the member and the payment method, and the
// list here is only a view. A refusal or a failure leaves the dialog open with its rows as they
// are.
void ThyjcczForm::confirm()
{
    ui::DialogAsker asker(this);
    countrecharge::Result r;
    if (!ui::guarded(this, [&] {
            r = countrecharge::confirmCounts(m_ctx.db, m_ctx.currentOperator, m_sms, m_member,
                                             m_payment->currentText(), asker);
        }))
        return;
    if (!ui::present(this, r.outcome) || !r.done)
        return;
    finish(*r.done, false, {});
}

// ---- 会员套餐充值

ThytcczForm::ThytcczForm(AppContext &ctx, sms::State &sms, QWidget *parent) : CountDialogBase(ctx, sms, parent)
{
    setObjectName(QStringLiteral("ThytcczForm"));
    setWindowTitle(QStringLiteral("会员套餐充值"));
    // The package form shows no fee per item, and its slip prints none either. The setting lives
    // in the model and reloadItems applies it to the view after each load.
    m_model->setHidden({QStringLiteral("本次交费")});
    m_packageLabel = ::valueLabel(this, QStringLiteral("packageValue"));
    m_packageLabel->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
    // Position 2 of the base layout puts the label between the list and the payment line.
    m_layout->insertWidget(2, m_packageLabel);
    auto *setUp = formutil::pushButton(this, QStringLiteral("套餐设置"), QStringLiteral("setUpButton"), 80, false);
    m_choose = formutil::pushButton(this, QStringLiteral("选择套餐"), QStringLiteral("chooseButton"), 80, false);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 80, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    for (QPushButton *b : {setUp, m_choose, ok, cancel})
        m_buttons->addWidget(b);
    m_picker = new TxztcForm(ctx.db, this);
    m_packages = new TtaocszForm(ctx.db, this);
    formutil::enterMovesFocus(this);
    connect(setUp, &QPushButton::clicked, this, &ThytcczForm::setUp);
    connect(m_choose, &QPushButton::clicked, this, &ThytcczForm::choose);
    connect(ok, &QPushButton::clicked, this, &ThytcczForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_print, &QCheckBox::toggled, this, [](bool on) { g_printPackage = on; });
}

// Undoes what choose left behind: the chosen package, its label and the disabled button. Without
// enabling the button here, a reused form could not take another package.
void ThytcczForm::prepare(const countrecharge::Member &member)
{
    showMember(member);
    m_chosen.reset();
    m_packageLabel->clear();
    m_choose->setEnabled(true);
    m_print->setChecked(g_printPackage);
    reloadItems();
}

// Reloads before each showing, as the list dialog is kept between uses. The package already chosen
// and the rows of this form are not touched.
void ThytcczForm::setUp()
{
    m_packages->reload();
    m_packages->exec();
}

// Keeps the choice only after three steps have gone well: the picker was accepted, choosePackage
// ran, and its outcome came with a package. The tests short-circuit, so an outcome is presented
// only if the call succeeded. Otherwise the button stays enabled and the operator can choose
// again.
void ThytcczForm::choose()
{
    m_picker->prepare();
    if (m_picker->exec() != QDialog::Accepted)
        return;
    countrecharge::Choice c;
    if (!ui::guarded(this, [&] { c = countrecharge::choosePackage(m_ctx.db, m_picker->chosen()); })
        || !ui::present(this, c.outcome) || !c.package)
        return;
    m_chosen = c.package;
    m_packageLabel->setText(QStringLiteral("本次套餐：") + c.package->name);
    m_choose->setEnabled(false);  // one package per confirm
    reloadItems();
}

// m_chosen may still be empty, as the button is never disabled for that; it is handed over as it
// is and the command decides on the answer.
void ThytcczForm::confirm()
{
    ui::DialogAsker asker(this);
    countrecharge::Result r;
    if (!ui::guarded(this, [&] {
            r = countrecharge::confirmPackage(m_ctx.db, m_ctx.currentOperator, m_sms, m_member, m_chosen,
                                              m_payment->currentText(), asker);
        }))
        return;
    if (!ui::present(this, r.outcome) || !r.done)
        return;
    finish(*r.done, true, m_chosen ? m_chosen->name : QString());
}

// ---- entries

namespace rechargeui {

namespace {

// Shared by both kinds of Opening, which need an outcome and an optional member. A value comes
// back only when the member is set, and that is why the entries may dereference o->member without
// a test of their own. A refusal has been presented by then, so the callers just return.
template <class Opening, class Open>
std::optional<Opening> opened(QWidget *parent, Open open)
{
    Opening o;
    if (!ui::guarded(parent, [&] { o = open(); }))
        return std::nullopt;
    if (!ui::present(parent, o.outcome) || !o.member)
        return std::nullopt;
    return o;
}

}  // namespace

// Returns the Done itself where the other entries answer with a bool. done() is a reference into
// the local form, but the return type is a value, so it is copied before the form is destroyed.
std::optional<recharge::Done> rechargeFromBill(AppContext &ctx, sms::State &sms, const QString &card,
                                               QWidget *parent)
{
    const auto o = opened<recharge::Opening>(
        parent, [&] { return recharge::open(ctx.db, ctx.currentOperator, card, recharge::Mode::Bill); });
    if (!o)
        return std::nullopt;
    ThyxfForm form(ctx, sms, parent);
    form.prepare(*o->member, recharge::Mode::Bill);
    form.exec();
    return form.done();
}

// The answer rests on done() and not on the exec code: true means that a recharge was committed.
bool rechargeMember(AppContext &ctx, sms::State &sms, const QString &card, QWidget *parent)
{
    const auto o = opened<recharge::Opening>(
        parent, [&] { return recharge::open(ctx.db, ctx.currentOperator, card, recharge::Mode::Member); });
    if (!o)
        return false;
    ThyxfForm form(ctx, sms, parent);
    form.prepare(*o->member, recharge::Mode::Member);
    form.exec();
    return form.done().has_value();
}

// Follows the same path as rechargeMember; the function name passed to open is what separates it
// from packageRecharge.
bool countRecharge(AppContext &ctx, sms::State &sms, const QString &card, QWidget *parent)
{
    const auto o = opened<countrecharge::Opening>(parent, [&] {
        return countrecharge::open(ctx.db, ctx.currentOperator, countrecharge::kCountFunction, card);
    });
    if (!o)
        return false;
    ThyjcczForm form(ctx, sms, parent);
    form.prepare(*o->member);
    form.exec();
    return form.done().has_value();
}

// True only after a committed package; choosing one and then cancelling leaves done() empty and
// gives false.
bool packageRecharge(AppContext &ctx, sms::State &sms, const QString &card, QWidget *parent)
{
    const auto o = opened<countrecharge::Opening>(parent, [&] {
        return countrecharge::open(ctx.db, ctx.currentOperator, countrecharge::kPackageFunction, card);
    });
    if (!o)
        return false;
    ThytcczForm form(ctx, sms, parent);
    form.prepare(*o->member);
    form.exec();
    return form.done().has_value();
}

}  // namespace rechargeui
