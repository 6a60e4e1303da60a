/*
 * Implements the cash, joint and hang dialogs of a checkout and the object that runs them.
 * DialogPayments creates each dialog once and reuses it: prepare() overwrites what the last bill
 * left, exec() waits for the operator, and the typed values are read after acceptance. The
 * confirm() methods hand the input to the checks of Payment.cpp and accept the dialog only when
 * these pass, so a refusal leaves the operator's typing in place. Amounts stay text in the fields
 * and are parsed anew for each check.
 */
#include "consumption/PaymentForms.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace consumption;

namespace {

QString money(num::Money v) { return v.twoDecimals(); }

QFont scaled(QFont f, double factor, bool bold)
{
    // Works on the point size, so the font passed in must be sized in points; Qt reports -1 for
    // one sized in pixels.
    f.setPointSizeF(f.pointSizeF() * factor);
    f.setBold(bold);
    return f;
}

// An amount shown large and right-aligned, as on a till display.
QLineEdit *figure(QWidget *parent, const QString &name, double factor, const QColor &colour = {})
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFont(scaled(e->font(), factor, true));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width grows with the font: factor 2.2 gives 242 pixels, 1.6 gives 176.
    e->setMinimumWidth(int(110 * factor));
    // A default QColor is invalid, which leaves the style's own text colour.
    if (colour.isValid()) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, colour);
        e->setPalette(p);
    }
    return e;
}

// A figure the operator only reads.
void readOnly(QLineEdit *e)
{
    formutil::setLocked(e, true);
    // Neither Tab nor a click can land here, so the keyboard stays with the fields that take
    // input.
    e->setFocusPolicy(Qt::NoFocus);
}

// A typed amount is held with two decimals; text that is not a number stays
// as typed for the check to refuse.
QLabel *caption(const QString &text, QWidget *parent, double factor = 1.25)
{
    auto *l = new QLabel(text, parent);
    l->setFont(scaled(l->font(), factor, false));
    return l;
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumSize(96, 34);
    return b;
}

QHBoxLayout *buttonRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addSpacing(16);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

bool isEnter(const QKeyEvent *e)
{
    // Enter on the number pad carries KeypadModifier, so that one is masked out; with Ctrl, Shift
    // or Alt held the key does not count.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Enter on one input runs a command instead of moving on.
class ConfirmOnEnter : public QObject {
public:
    ConfirmOnEnter(std::function<void()> run, QObject *parent) : QObject(parent), m_run(std::move(run)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
            m_run();
            // Swallows the key, so neither the field nor the dialog's default button acts on the
            // same press. The field therefore emits no editingFinished of its own for this Enter.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_run;
};

}  // namespace

// ---- 付款

TxjjzForm::TxjjzForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("付款"));
    m_due = figure(this, QStringLiteral("yfje"), 2.2, QColor(0x1f, 0x3a, 0x68));
    readOnly(m_due);
    m_tendered = figure(this, field::tendered, 2.2);
    formutil::holdsMoney(m_tendered);
    m_change = figure(this, QStringLiteral("zlje"), 2.2, QColor(0xb0, 0x1e, 0x1e));
    readOnly(m_change);
    m_ok = button(QStringLiteral("确定"), QStringLiteral("qd"), this);
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("qx"), this);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(caption(QStringLiteral("应付金额："), this), 0, 0);
    grid->addWidget(m_due, 0, 1);
    grid->addWidget(caption(QStringLiteral("付款金额："), this), 1, 0);
    grid->addWidget(m_tendered, 1, 1);
    grid->addWidget(caption(QStringLiteral("找零金额："), this), 2, 0);
    grid->addWidget(m_change, 2, 1);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(20, 18, 20, 16);
    box->addLayout(grid);
    box->addSpacing(10);
    box->addLayout(buttonRow(m_ok, m_cancel));

    connect(m_tendered, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_change->setText(changeText(m_dueAmount, t)); });
    connect(m_ok, &QPushButton::clicked, this, &TxjjzForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must come before the filter below is installed: Qt runs the filter installed last first, so
    // Enter in the tendered field confirms even if this call filters the same field.
    formutil::enterMovesFocus(this);
    // The cashier types what he was given and presses Enter.
    m_tendered->installEventFilter(new ConfirmOnEnter(
        [this] {
            emit m_tendered->editingFinished();  // the amount is held with two decimals first
            confirm();
        },
        this));
}

void TxjjzForm::prepare(num::Money due)
{
    // Set before the fields: setText on the tendered field triggers the change calculation, which
    // reads this amount.
    m_dueAmount = due;
    m_due->setText(money(due));
    // Proposes exact payment, so Enter alone settles it; selectAll below lets the first digit
    // typed replace the proposal.
    m_tendered->setText(money(due));
    // Needed although the change follows the tendered text, because an unchanged text emits no
    // signal. After 50.00 tendered for 30, a new bill of 50 would otherwise still show 20.00 as
    // change.
    m_change->setText(money({}));
    m_tendered->setFocus();
    m_tendered->selectAll();
}

void TxjjzForm::confirm()
{
    if (!ui::present(this, checkCash(m_dueAmount, tenderedText())))
        return;
    accept();
}

// Trimmed here once, so the text that passed checkCash is the same text that cash() returns.
QString TxjjzForm::tenderedText() const { return m_tendered->text().trimmed(); }


// ---- 联合结帐

TlhjzForm::TlhjzForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("联合结帐"));
    m_bill = figure(this, QStringLiteral("jsje"), 2.2, QColor(0x1f, 0x3a, 0x68));
    readOnly(m_bill);

    auto *group = new QGroupBox(QStringLiteral("请选择结帐方式并输入金额"), this);
    auto *rows = new QGridLayout(group);
    rows->setHorizontalSpacing(14);
    rows->setVerticalSpacing(8);
    rows->setContentsMargins(14, 14, 14, 12);
    // The order must match the indexes StoredValue, Cash, Credit and Voucher by which prepare()
    // and input() address m_parts. The amount names are those checkJoint puts into a refusal to
    // point at the faulty field.
    const struct {
        const char *text;
        const char *boxName;
        const QString &amountName;
    } parts[] = {{"储值卡支付", "czkzf", field::jointStoredValue},
                 {"用现金支付", "xjzf", field::jointCash},
                 {"信用卡支付", "xykzf", field::jointCredit},
                 {"代金券支付", "djqzf", field::jointVoucher}};
    for (int i = 0; i < 4; ++i) {
        Row &r = m_parts[i];
        r.box = new QCheckBox(QString::fromUtf8(parts[i].text), group);
        r.box->setObjectName(QString::fromUtf8(parts[i].boxName));
        r.box->setFont(scaled(r.box->font(), 1.25, false));
        r.amount = figure(group, parts[i].amountName, 1.6);
        formutil::holdsMoney(r.amount);
        rows->addWidget(r.box, i, 0);
        rows->addWidget(r.amount, i, 1);
        // i is captured by value, since the connection outlives the loop.
        connect(r.box, &QCheckBox::toggled, this, [this, i](bool on) { ticked(i, on); });
    }

    m_ok = button(QStringLiteral("确定"), QStringLiteral("qd"), this);
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("qx"), this);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(caption(QStringLiteral("结算金额："), this));
    top->addWidget(m_bill, 1);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(20, 18, 20, 16);
    box->setSpacing(12);
    box->addLayout(top);
    box->addWidget(group);
    box->addLayout(buttonRow(m_ok, m_cancel));

    connect(m_ok, &QPushButton::clicked, this, &TlhjzForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    formutil::enterMovesFocus(this);
}

void TlhjzForm::prepare(num::Money billAmount, num::Money balance, bool storedValueAvailable)
{
    m_billAmount = billAmount;
    m_balance = balance;
    m_bill->setText(money(billAmount));
    for (Row &r : m_parts) {
        // Unticking a ticked box already runs ticked(), but a box that was not ticked emits
        // nothing, so the amount is reset and disabled explicitly.
        r.box->setChecked(false);
        r.amount->setText(money({}));
        r.amount->setEnabled(false);
    }
    // Comes after the unticking, so a tick from the last bill cannot survive on a box the operator
    // can no longer change.
    m_parts[StoredValue].box->setEnabled(storedValueAvailable);
    // The focus goes to the first box that can be ticked, which is cash when the stored value is
    // not available.
    for (Row &r : m_parts)
        if (r.box->isEnabled()) {
            r.box->setFocus();
            break;
        }
}

// Runs at each change of a box. On a bill of 100, ticking the card proposes 100.00; once that is
// lowered to 30, ticking cash proposes 70.00. The balance plays no part in the proposal;
// checkJoint compares it on confirming. Unticking returns the part to zero and leaves the other
// amounts as they are.
void TlhjzForm::ticked(int part, bool on)
{
    Row &r = m_parts[part];
    if (!on) {
        r.amount->setText(money({}));
        r.amount->setEnabled(false);
        return;
    }
    // The proposal is what the other amounts leave of the bill.
    num::Money others[3];
    // k fills the three slots while i skips the ticked part itself. Unticked parts hold 0.00, and
    // text that does not parse counts as 0 here.
    int k = 0;
    for (int i = 0; i < 4; ++i)
        if (i != part)
            others[k++] = num::Money::parse(m_parts[i].amount->text()).value_or(num::Money());
    r.amount->setText(money(amountOnTick(m_billAmount, others[0], others[1], others[2])));
    r.amount->setEnabled(true);
    r.amount->setFocus();
    r.amount->selectAll();
}

// Takes the amounts of unticked parts along too; checkJoint looks at the ticks and ignores those
// texts.
JointInput TlhjzForm::input() const
{
    JointInput in;
    in.storedValue = m_parts[StoredValue].box->isChecked();
    in.cash = m_parts[Cash].box->isChecked();
    in.credit = m_parts[Credit].box->isChecked();
    in.voucher = m_parts[Voucher].box->isChecked();
    in.storedValueText = m_parts[StoredValue].amount->text().trimmed();
    in.cashText = m_parts[Cash].amount->text().trimmed();
    in.creditText = m_parts[Credit].amount->text().trimmed();
    in.voucherText = m_parts[Voucher].amount->text().trimmed();
    return in;
}

void TlhjzForm::confirm()
{
    ui::DialogAsker asker(this);
    // Only the outcome matters here. The Paid that checkJoint also fills is dropped, and joint()
    // returns the raw ticks and texts.
    if (!ui::present(this, checkJoint(m_billAmount, m_balance, input(), &asker).outcome))
        return;  // refused, or the question was cancelled: the dialog stays
    accept();
}

// ---- 挂帐单

TgzdForm::TgzdForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("挂帐单"));
    auto input = [this](const QString &name, bool freeText) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(scaled(e->font(), 1.2, false));
        e->setMinimumWidth(280);
        if (freeText)
            inputmethod::markFreeText(e);
        return e;
    };
    m_card = input(QStringLiteral("hykh"), false);
    // The card number is shown for reference only; answer() does not return it.
    readOnly(m_card);
    m_name = input(QStringLiteral("hyxm"), true);
    m_telephone = input(QStringLiteral("lxdh"), false);
    m_address = input(QStringLiteral("lxdz"), true);
    m_remark = input(QStringLiteral("bzxx"), true);
    m_ok = button(QStringLiteral("挂单"), QStringLiteral("gd"), this);
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("qx"), this);

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(caption(QStringLiteral("会员卡号："), this, 1.2), m_card);
    form->addRow(caption(QStringLiteral("会员姓名："), this, 1.2), m_name);
    form->addRow(caption(QStringLiteral("联系电话："), this, 1.2), m_telephone);
    form->addRow(caption(QStringLiteral("地    址："), this, 1.2), m_address);
    form->addRow(caption(QStringLiteral("备    注："), this, 1.2), m_remark);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(20, 18, 20, 16);
    box->addLayout(form);
    box->addSpacing(10);
    box->addLayout(buttonRow(m_ok, m_cancel));

    connect(m_ok, &QPushButton::clicked, this, &TgzdForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    formutil::enterMovesFocus(this);
}

void TgzdForm::prepare(const HangRequest &request)
{
    // No field shows the amount; it is kept for the question in confirm().
    m_amount = request.amount;
    m_card->setText(request.card);
    m_name->setText(request.name);
    m_telephone->setText(request.telephone);
    m_address->setText(request.address);
    m_remark->setText(request.remark.trimmed());
    m_name->setFocus();
    m_name->selectAll();
}

void TgzdForm::confirm()
{
    ui::DialogAsker asker(this);
    // The question alone decides: the typed fields are not checked here, so they may be empty.
    if (!confirmHang(asker, m_amount))
        return;  // Cancel keeps the dialog open
    accept();
}

HangAnswer TgzdForm::answer() const
{
    // The order must follow the members of HangAnswer. All four are strings, so a swap would
    // compile and put a value in the wrong field.
    return {m_name->text().trimmed(), m_telephone->text().trimmed(), m_address->text().trimmed(),
            m_remark->text().trimmed()};
}

// ---- the dialogs behind a checkout

DialogPayments::DialogPayments(AppContext &, QWidget *parent)
    : m_cash(new TxjjzForm(parent)), m_joint(new TlhjzForm(parent)), m_hang(new TgzdForm(parent))
{
}

// The dialogs are children of the parent window, which would delete them itself; these deletes
// serve the case where this object goes first. Deleting a null pointer does nothing.
DialogPayments::~DialogPayments()
{
    // Gone already when the parent window was destroyed first.
    delete m_cash.data();
    delete m_joint.data();
    delete m_hang.data();
}

std::optional<QString> DialogPayments::cash(num::Money due)
{
    // Without its dialog the payment counts as abandoned, just as when the operator cancels.
    if (!m_cash)
        return std::nullopt;
    m_cash->prepare(due);
    if (m_cash->exec() != QDialog::Accepted)
        return std::nullopt;
    // Closing only hides the dialog, so its fields can still be read after exec().
    return m_cash->tenderedText();
}

std::optional<JointInput> DialogPayments::joint(num::Money billAmount, num::Money balance, bool storedValueAvailable)
{
    if (!m_joint)
        return std::nullopt;
    // Needed before each run, as the ticks and amounts of the previous bill are still in the
    // reused dialog.
    m_joint->prepare(billAmount, balance, storedValueAvailable);
    if (m_joint->exec() != QDialog::Accepted)
        return std::nullopt;
    return m_joint->input();
}

std::optional<HangAnswer> DialogPayments::hang(const HangRequest &request)
{
    if (!m_hang)
        return std::nullopt;
    m_hang->prepare(request);
    if (m_hang->exec() != QDialog::Accepted)
        return std::nullopt;
    // Returns the fields as edited, which may differ from the member's data that prepare() filled
    // in.
    return m_hang->answer();
}
