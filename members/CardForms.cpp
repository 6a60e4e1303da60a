/*
 * Holds the windows behind the card menu of a member and the menu itself. showMenu lists the
 * entries, and runEntry carries one out by its number and hands back the card number to show
 * afterwards. A window is kept and used again, so its prepare or show has to be called before each
 * exec to fill it and replace what the last use left. The windows reach their fields by object
 * name, and the two that write pass the raw input to the cards functions, closing only when the
 * outcome is good.
 */
#include "members/CardForms.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/MessageBox.h"
#include "members/CardOperations.h"
#include "members/IntroducerPicker.h"
#include "members/MemberActions.h"
#include "members/MemberPasswordForm.h"
#include "members/Members.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A field for display only: without a focus policy the Tab key passes it by. It is found again
// later through name, see edit.
QLineEdit *shown(QWidget *parent, QFormLayout *form, const QString &label, const QString &name)
{
    auto *e = formutil::lineEdit(parent, name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    formutil::setLocked(e, true);
    form->addRow(label, e);
    return e;
}

QLineEdit *typed(QWidget *parent, QFormLayout *form, const QString &label, const QString &name, bool masked)
{
    auto *e = formutil::lineEdit(parent, name, !masked);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    form->addRow(label, e);
    return e;
}

// The member password check of the card commands, on the shared dialog.
cards::PasswordCheck passwordDialog(AppContext &ctx, QWidget *parent)
{
    // The returned function keeps a reference to ctx and the bare parent pointer, so both must
    // outlive it; here it is used up within one command. Its result is the form's passed(), asked
    // after exec returns, not the dialog code.
    return [&ctx, parent](const QString &title, const QString &card, const QString &name) {
        ThymmForm *form = members::passwordForm(ctx, parent);
        form->prepare(card, name, title);
        form->exec();
        return form->passed();
    };
}

// Reads what a dialog shows; false (its refusal shown) when it may not open.
template <class View, class Read>
bool opened(QWidget *parent, View &v, Read read)
{
    if (!ui::guarded(parent, [&] { v = read(); }))
        return false;
    if (!v.outcome.ok) {
        ui::present(parent, v.outcome);
        return false;
    }
    return true;
}

// "确定" and "取消" of a card dialog.
template <class Form>
void okCancel(Form *form, QVBoxLayout *lay, void (Form::*confirm)())
{
    auto *ok = formutil::pushButton(form, QStringLiteral("确定"), QStringLiteral("confirmButton"), 0, false);
    auto *cancel = formutil::pushButton(form, QStringLiteral("取消"), QStringLiteral("cancelButton"), 0, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    // The button does not close the dialog itself; confirm decides that, and a refusal leaves it
    // open with the input in place. Cancel rejects at once.
    QObject::connect(ok, &QPushButton::clicked, form, confirm);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
}

}  // namespace

// The object names given here are the only link between the fields and prepare and confirm. A name
// changed in one place alone makes edit return null where its callers expect a field.
ThyhkForm::ThyhkForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ThyhkForm"));
    setWindowTitle(QStringLiteral("会员换卡"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    shown(this, form, QStringLiteral("会员卡号："), QStringLiteral("cardEdit"));
    shown(this, form, QStringLiteral("会员姓名："), QStringLiteral("nameEdit"));
    shown(this, form, QStringLiteral("优惠方式："), QStringLiteral("methodEdit"));
    shown(this, form, QStringLiteral("会员等级："), QStringLiteral("levelEdit"));
    shown(this, form, QStringLiteral("卡内余额："), QStringLiteral("balanceEdit"));
    shown(this, form, QStringLiteral("累计消费："), QStringLiteral("spentEdit"));
    // This name and the old password's come from cards::field because changeCard uses the same
    // constants in its refusals, to say which field is at fault.
    typed(this, form, QStringLiteral("新的卡号："), cards::field::newCard, false);
    typed(this, form, QStringLiteral("旧卡密码："), cards::field::oldPassword, true);
    typed(this, form, QStringLiteral("新卡密码："), QStringLiteral("newPasswordEdit"), true);
    typed(this, form, QStringLiteral("确认密码："), QStringLiteral("confirmEdit"), true);
    lay->addLayout(form);
    okCancel(this, lay, &ThyhkForm::confirm);
    formutil::enterMovesFocus(this);
    setFixedWidth(340);
}

QLineEdit *ThyhkForm::edit(const QString &name) const { return findChild<QLineEdit *>(name); }

// Reads first and touches the fields only after the read is accepted. A refusal is shown over the
// parent, as this dialog is not open yet.
bool ThyhkForm::prepare(const QString &card)
{
    cards::ChangeView v;
    if (!opened(parentWidget(), v, [&] { return cards::changeView(m_ctx.db, card); }))
        return false;
    m_card = card;
    // The window may have been used before, and changedTo must not report the number of an earlier
    // change.
    m_changedTo.clear();
    edit(QStringLiteral("cardEdit"))->setText(v.card);
    edit(QStringLiteral("nameEdit"))->setText(v.name);
    edit(QStringLiteral("methodEdit"))->setText(v.method);
    edit(QStringLiteral("levelEdit"))->setText(v.level);
    edit(QStringLiteral("balanceEdit"))->setText(v.balance);
    edit(QStringLiteral("spentEdit"))->setText(v.spent);
    for (const QString &n : {cards::field::newCard, cards::field::oldPassword, QStringLiteral("newPasswordEdit"),
                             QStringLiteral("confirmEdit")})
        edit(n)->clear();
    edit(cards::field::newCard)->setFocus();
    return true;
}

void ThyhkForm::confirm()
{
    const cards::ChangeInput in{m_card, edit(cards::field::newCard)->text(), edit(cards::field::oldPassword)->text(),
                                edit(QStringLiteral("newPasswordEdit"))->text(), edit(QStringLiteral("confirmEdit"))->text()};
    // Carries the outcome out of the lambda: the dialog closes only when runCommand returns true
    // and the change itself succeeded.
    bool done = false;
    if (formutil::runCommand(this, [&] {
            Outcome o = cards::changeCard(m_ctx.db, m_ctx.currentOperator, in);
            done = o.ok;
            return o;
        }) && done) {
        // Trimmed the same way as in changeCard, so it is the number that was stored: " 0815 "
        // gives 0815.
        m_changedTo = in.newCard.trimmed();
        accept();
    }
}

// Source and target stand side by side for display; below them come the search for the target, the
// choice of all or a given amount, and the amount. The target is what takeTarget stores, never the
// text of the search line.
ThykzzForm::ThykzzForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ThykzzForm"));
    setWindowTitle(QStringLiteral("会员卡转帐"));
    auto *lay = new QVBoxLayout(this);
    auto *cols = new QHBoxLayout;
    auto *source = new QGroupBox(QStringLiteral("会员卡信息"), this);
    auto *sf = new QFormLayout(source);
    shown(source, sf, QStringLiteral("会员卡号："), QStringLiteral("sourceCardEdit"));
    shown(source, sf, QStringLiteral("会员姓名："), QStringLiteral("sourceNameEdit"));
    shown(source, sf, QStringLiteral("卡内余额："), QStringLiteral("sourceBalanceEdit"));
    shown(source, sf, QStringLiteral("累计消费："), QStringLiteral("sourceSpentEdit"));
    cols->addWidget(source);
    auto *target = new QGroupBox(QStringLiteral("转入卡信息"), this);
    auto *tf = new QFormLayout(target);
    shown(target, tf, QStringLiteral("会员卡号："), QStringLiteral("targetCardEdit"));
    shown(target, tf, QStringLiteral("会员姓名："), QStringLiteral("targetNameEdit"));
    shown(target, tf, QStringLiteral("卡内余额："), QStringLiteral("targetBalanceEdit"));
    shown(target, tf, QStringLiteral("累计消费："), QStringLiteral("targetSpentEdit"));
    cols->addWidget(target);
    lay->addLayout(cols);

    auto *form = new QFormLayout;
    auto *pickRow = new QHBoxLayout;
    auto *targetCard = formutil::lineEdit(this, QStringLiteral("targetSearchEdit"));
    pickRow->addWidget(targetCard, 1);
    auto *pick = formutil::pushButton(this, QStringLiteral("查询"), cards::field::pick, 0, false);
    pickRow->addWidget(pick);
    form->addRow(QStringLiteral("转入会员卡号："), pickRow);
    auto *kind = new QHBoxLayout;
    m_all = new QRadioButton(QStringLiteral("全部金额"), this);
    m_all->setObjectName(QStringLiteral("allButton"));
    m_given = new QRadioButton(QStringLiteral("指定金额"), this);
    m_given->setObjectName(QStringLiteral("givenButton"));
    // The group makes the two buttons exclusive, so confirm needs to ask only m_all.
    auto *group = new QButtonGroup(this);
    group->addButton(m_all);
    group->addButton(m_given);
    kind->addWidget(m_all);
    kind->addWidget(m_given);
    kind->addStretch();
    form->addRow(QString(), kind);
    auto *amount = formutil::lineEdit(this, cards::field::amount);
    formutil::moneyOnly(amount);
    formutil::holdsMoney(amount);
    form->addRow(QStringLiteral("转入金额："), amount);
    lay->addLayout(form);
    okCancel(this, lay, &ThykzzForm::confirm);
    formutil::enterMovesFocus(this);
    m_picker = new IntroducerPicker(ctx.db, this);

    // The amount can be typed only while a given amount is chosen. toggled comes on a change
    // alone, so prepare sets the first state itself.
    connect(m_given, &QRadioButton::toggled, amount, [amount](bool on) {
        amount->setEnabled(on);
        if (on)
            amount->setFocus();
    });
    connect(targetCard, &QLineEdit::returnPressed, this, &ThykzzForm::pickTarget);
    connect(pick, &QPushButton::clicked, this, &ThykzzForm::pickTarget);
}

// The search is recursive, so it also reaches the fields whose parent is one of the group boxes.
QLineEdit *ThykzzForm::edit(const QString &name) const { return findChild<QLineEdit *>(name); }

bool ThykzzForm::prepare(const QString &card)
{
    cards::TransferView v;
    if (!opened(parentWidget(), v, [&] { return cards::transferView(m_ctx.db, card); }))
        return false;
    m_source = card;
    // The balance as shown. transfer uses it for its first checks and reads the card again under
    // lock before it writes.
    m_balance = v.balance;
    // Without this, a window used again would send the money to the card picked last time; an
    // empty target makes transfer ask for one.
    m_target.clear();
    edit(QStringLiteral("sourceCardEdit"))->setText(v.card);
    edit(QStringLiteral("sourceNameEdit"))->setText(v.name);
    edit(QStringLiteral("sourceBalanceEdit"))->setText(v.balanceText);
    edit(QStringLiteral("sourceSpentEdit"))->setText(v.spentText);
    for (const QString &n : {QStringLiteral("targetCardEdit"), QStringLiteral("targetNameEdit"),
                             QStringLiteral("targetBalanceEdit"), QStringLiteral("targetSpentEdit"),
                             QStringLiteral("targetSearchEdit"), cards::field::amount})
        edit(n)->clear();
    m_all->setChecked(true);
    // Checking m_all sends no signal from m_given when that was already off, as at the first
    // opening, so the field is disabled here directly.
    edit(cards::field::amount)->setEnabled(false);
    edit(QStringLiteral("targetSearchEdit"))->setFocus();
    return true;
}

// Leaves the chosen target alone unless the picker can be prepared from the typed text and is then
// accepted.
void ThykzzForm::pickTarget()
{
    QLineEdit *search = edit(QStringLiteral("targetSearchEdit"));
    if (!m_picker->prepareTargets(search->text()))
        return;
    if (m_picker->exec() == QDialog::Accepted)
        takeTarget(m_picker->chosen());
}

void ThykzzForm::takeTarget(const QString &card)
{
    cards::TargetView t;
    if (!ui::guarded(this, [&] { t = cards::targetView(m_ctx.db, card); }))
        return;
    // targetView returns empty fields for a card that is gone. The target is then empty as well,
    // and transfer refuses instead of using an earlier choice.
    m_target = t.card;
    edit(QStringLiteral("targetCardEdit"))->setText(t.card);
    edit(QStringLiteral("targetNameEdit"))->setText(t.name);
    edit(QStringLiteral("targetBalanceEdit"))->setText(t.balanceText);
    edit(QStringLiteral("targetSpentEdit"))->setText(t.spentText);
    edit(QStringLiteral("targetSearchEdit"))->clear();
}

void ThykzzForm::confirm()
{
    const cards::TransferInput in{m_source, m_balance, m_all->isChecked(),
                                  edit(cards::field::amount)->text(), m_target};
    bool done = false;
    if (formutil::runCommand(this, [&] {
            // The password is asked from inside transfer, after its input checks and before its
            // transaction, with this form as the parent.
            Outcome o = cards::transfer(m_ctx.db, m_ctx.currentOperator, in, passwordDialog(m_ctx, this));
            done = o.ok;
            return o;
        }) && done)
        accept();
}

ThykxxForm::ThykxxForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ThykxxForm"));
    setWindowTitle(QStringLiteral("会员卡信息"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    shown(this, form, QStringLiteral("会员卡号："), QStringLiteral("cardEdit"));
    shown(this, form, QStringLiteral("会员姓名："), QStringLiteral("nameEdit"));
    shown(this, form, QStringLiteral("优惠方式："), QStringLiteral("methodEdit"));
    shown(this, form, QStringLiteral("会员等级："), QStringLiteral("levelEdit"));
    shown(this, form, QStringLiteral("当前余额："), QStringLiteral("balanceEdit"));
    shown(this, form, QStringLiteral("累计消费："), QStringLiteral("spentEdit"));
    shown(this, form, QStringLiteral("其它信息："), QStringLiteral("otherEdit"));
    lay->addLayout(form);
    auto *quit = formutil::pushButton(this, QStringLiteral("退出"), QStringLiteral("quitButton"), 0, true);
    lay->addLayout(formutil::buttonRow({quit}));
    setFixedWidth(340);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
}

QLineEdit *ThykxxForm::edit(const QString &name) const { return findChild<QLineEdit *>(name); }

// Only fills the fields and, despite the name it shares with QWidget::show, does not put the
// window on screen; the caller runs exec.
void ThykxxForm::show(const QString &card, const QString &name, const QString &method, const QString &level,
                      num::Money balance, num::Money spent, const QString &other)
{
    edit(QStringLiteral("cardEdit"))->setText(card);
    edit(QStringLiteral("nameEdit"))->setText(name);
    edit(QStringLiteral("methodEdit"))->setText(method);
    edit(QStringLiteral("levelEdit"))->setText(level);
    edit(QStringLiteral("balanceEdit"))->setText(balance.yuanText());
    edit(QStringLiteral("spentEdit"))->setText(spent.yuanText());
    edit(QStringLiteral("otherEdit"))->setText(other);
}

namespace cards {

// The position of a text is the entry number runEntry switches on, so the two must be changed
// together.
QStringList menuEntries()
{
    return {QStringLiteral("会员卡挂失"), QStringLiteral("取消挂失"), QStringLiteral("会员换卡"),
            QStringLiteral("会员卡转帐"), QStringLiteral("查看会员卡信息")};
}

namespace {

// Finds the one window of this type directly under the top-level window or creates it there, so
// repeated use does not pile up dialogs. The top-level window owns it.
template <class Form>
Form *windowOf(AppContext &ctx, QWidget *parent)
{
    QWidget *top = parent->window();
    if (auto *f = top->findChild<Form *>(QString(), Qt::FindDirectChildrenOnly))
        return f;
    // ThykxxForm has no constructor with a context; if constexpr keeps the call that does not fit
    // from being compiled.
    if constexpr (std::is_constructible_v<Form, AppContext &, QWidget *>)
        return new Form(ctx, top);
    else
        return new Form(top);
}

}  // namespace

QString runEntry(AppContext &ctx, int entry, const QString &card, QWidget *parent)
{
    if (card.isEmpty())
        return card;
    switch (entry) {
    case 0:
    case 1:
        // Entry 0 reports the card lost, entry 1 takes that back. The number stays the same either
        // way, so the result is not needed.
        formutil::runCommand(parent, [&] {
            return setLost(ctx.db, ctx.currentOperator, card, entry == 0, passwordDialog(ctx, parent));
        });
        return card;
    case 2: {
        auto *f = windowOf<ThyhkForm>(ctx, parent);
        // The order matters: no exec without a good prepare, and the new number is returned only
        // after an accepted dialog. Any other end falls through to the old card.
        if (f->prepare(card) && f->exec() == QDialog::Accepted && !f->changedTo().isEmpty())
            return f->changedTo();
        return card;
    }
    case 3: {
        auto *f = windowOf<ThykzzForm>(ctx, parent);
        if (f->prepare(card))
            f->exec();
        return card;
    }
    case 4: {
        db::Rows r;
        // A failed read or a member no longer there ends without a window.
        if (!ui::guarded(parent, [&] { r = members::read(ctx.db, card); }) || r.isEmpty())
            return card;
        auto *f = windowOf<ThykxxForm>(ctx, parent);
        f->show(card, r.text(0, QStringLiteral("会员姓名")), r.text(0, QStringLiteral("优惠方式")),
                r.text(0, QStringLiteral("会员卡等级")), r.money(0, QStringLiteral("卡内余额")),
                r.money(0, QStringLiteral("累计消费")), r.text(0, QStringLiteral("其它信息")));
        f->exec();
        return card;
    }
    default:
        return card;
    }
}

QString showMenu(AppContext &ctx, const QString &card, const QPoint &pos, QWidget *parent)
{
    if (!ctx.allowed(parent, QStringLiteral("其它操作")))
        return card;
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("cardMenu"));
    const QStringList entries = menuEntries();
    // Taken by reference in the actions, which works because menu.exec blocks until the chosen one
    // has run. It stays card when the menu is closed without a choice.
    QString shown = card;
    // i is copied into each action, so each keeps its own entry number.
    for (int i = 0; i < entries.size(); ++i)
        menu.addAction(entries[i], parent, [&ctx, i, card, parent, &shown] { shown = runEntry(ctx, i, card, parent); });
    menu.exec(pos);
    return shown;
}

}  // namespace cards
