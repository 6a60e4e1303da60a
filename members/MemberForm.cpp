/*
 * Builds the member dialog and moves one member's data between its inputs and the members
 * functions. The form is reusable: prepareAdd resets it for a new member, prepareModify fills it
 * from the stored row, and one of them must succeed before exec. confirm gathers the inputs
 * through input() and calls members::add or members::modify according to m_adding, keeping the
 * dialog open on a refusal. m_loading silences the level box while code fills it. Reminders need a
 * stored member, while count items are kept in scratch rows and offered only when adding.
 */
#include "members/MemberForm.h"

#include "reminders/ReminderForms.h"

#include "core/FormUtil.h"
#include "core/AppContext.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "members/IntroducerPicker.h"
#include "members/MemberWidgets.h"
#include "members/PhotoWindow.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "stored_value/CountItemForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The object name has a job: present() finds the input to show by it, so it must stay equal to the
// name a refusal carries.
QLineEdit *lineEdit(QWidget *parent, const QString &name, bool freeText = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (freeText)
        inputmethod::markFreeText(e);
    return e;
}

QComboBox *choice(QWidget *parent, const QString &name, const QStringList &items = {})
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

QPushButton *button(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in a line edit
    // could press it; here Enter moves the focus or runs the introducer search.
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// An unknown text gives index -1, which leaves the box with nothing selected rather than with a
// wrong item.
void selectText(QComboBox *box, const QString &text) { box->setCurrentIndex(box->findText(text)); }

// A member keeps a level or a discount method that was renamed or deleted
// since: his own name is offered so that he can still be saved unchanged.
void selectKept(QComboBox *box, const QString &text)
{
    // The added name lasts until the next reloadLists, which clears the box. An empty text is not
    // added.
    if (!text.isEmpty() && box->findText(text) < 0)
        box->addItem(text);
    selectText(box, text);
}

QString dateOf(const db::Rows &r, const QString &column)
{
    const QVariant v = r.value(0, column);
    // Keeps the date part only: "2024-03-05 00:00:00" gives "2024-03-05". A null column gives an
    // empty text.
    return v.isNull() ? QString() : v.toString().left(10);
}

}  // namespace

ThyxxForm::ThyxxForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ThyxxForm"));
    setWindowTitle(QStringLiteral("会员基本信息"));
    // Has to come first: m_photo, used below, is created in build().
    build();
    m_countForm = new TjcxfForm(m_ctx.db, this);
    m_picker = new IntroducerPicker(m_ctx.db, this);
    m_photo->setAnchor(parent ? parent->window() : this);
    formutil::enterMovesFocus(this);
}

void ThyxxForm::build()
{
    auto *lay = new QVBoxLayout(this);

    auto *info = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *g = new QGridLayout(info);
    g->setHorizontalSpacing(8);
    m_cardEdit = lineEdit(info, members::field::card);
    m_name = lineEdit(info, members::field::name, true);
    g->addWidget(label(info, QStringLiteral("会员卡号：")), 0, 0);
    g->addWidget(m_cardEdit, 0, 1);
    g->addWidget(label(info, QStringLiteral("会员姓名：")), 0, 2);
    g->addWidget(m_name, 0, 3);

    // The opening deposit comes right after the card and the name: it is among
    // the first things typed for a new member.
    m_deposit = lineEdit(info, members::field::deposit);
    // Allows up to nine digits and two decimals: "50" and "50.25" can be typed, "50.255" cannot.
    // It restrains typing only; prepareModify puts the balance in with setText, which the
    // validator does not stop.
    m_deposit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}(\\.[0-9]{0,2})?")), m_deposit));
    m_payment = choice(info, QStringLiteral("paymentBox"),
                       {QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝")});
    m_paymentLabel = label(info, QStringLiteral("付款方式："));
    g->addWidget(label(info, QStringLiteral("储值金额：")), 1, 0);
    g->addWidget(m_deposit, 1, 1);
    g->addWidget(m_paymentLabel, 1, 2);
    g->addWidget(m_payment, 1, 3);

    m_level = choice(info, members::field::level);
    m_method = choice(info, members::field::method);
    g->addWidget(label(info, QStringLiteral("会员等级：")), 2, 0);
    g->addWidget(m_level, 2, 1);
    g->addWidget(label(info, QStringLiteral("优惠方式：")), 2, 2);
    g->addWidget(m_method, 2, 3);

    m_password = lineEdit(info, members::field::password);
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = lineEdit(info, QStringLiteral("confirmEdit"));
    m_confirm->setEchoMode(QLineEdit::Password);
    g->addWidget(label(info, QStringLiteral("会员密码：")), 3, 0);
    g->addWidget(m_password, 3, 1);
    g->addWidget(label(info, QStringLiteral("确认密码：")), 3, 2);
    g->addWidget(m_confirm, 3, 3);

    m_points = lineEdit(info, members::field::points);
    // An empty text is acceptable to this pattern, which lets editingFinished fire for it and the
    // handler below turn it into "0".
    m_points->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_points));
    m_discount = lineEdit(info, members::field::discount);
    // Shown, not typed: the value comes from the level's defaults or the member's row, and NoFocus
    // keeps Tab from stopping here.
    m_discount->setReadOnly(true);
    m_discount->setFocusPolicy(Qt::NoFocus);
    g->addWidget(label(info, QStringLiteral("会员积分：")), 4, 0);
    g->addWidget(m_points, 4, 1);
    g->addWidget(label(info, QStringLiteral("会员折扣：")), 4, 2);
    g->addWidget(m_discount, 4, 3);

    m_remark = lineEdit(info, QStringLiteral("remarkEdit"), true);
    g->addWidget(label(info, QStringLiteral("备    注：")), 5, 0);
    g->addWidget(m_remark, 5, 1, 1, 3);

    auto *checks = new QHBoxLayout;
    m_autoUpgrade = new QCheckBox(QStringLiteral("此卡根据积分自动升级"), info);
    m_autoUpgrade->setObjectName(QStringLiteral("autoUpgradeCheck"));
    m_validUntil = new QCheckBox(QStringLiteral("有效日期到"), info);
    m_validUntil->setObjectName(QStringLiteral("validUntilCheck"));
    m_validDate = new DateField(info);
    m_validDate->setObjectName(members::field::validDate);
    m_validDate->setFixedWidth(130);
    m_usable = new QCheckBox(QStringLiteral("会员状态为可用"), info);
    m_usable->setObjectName(QStringLiteral("usableCheck"));
    checks->addWidget(m_autoUpgrade);
    checks->addSpacing(12);
    checks->addWidget(m_validUntil);
    checks->addWidget(m_validDate);
    checks->addSpacing(12);
    checks->addWidget(m_usable);
    checks->addStretch();
    g->addLayout(checks, 6, 0, 1, 4);
    // Tab and Enter go through the fields as they read, row by row.
    const QList<QWidget *> order{m_cardEdit, m_name,   m_deposit,   m_payment,     m_level,     m_method,
                                 m_password, m_confirm, m_points,   m_remark,      m_autoUpgrade, m_validUntil,
                                 m_validDate, m_usable};
    // Each call links one pair, so the chain needs the list in reading order and the widgets
    // already made. m_discount is left out because it takes no focus.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    lay->addWidget(info);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pages"));

    // 详细信息
    auto *details = new QWidget(m_tabs);
    auto *dl = new QHBoxLayout(details);
    auto *d = new QGridLayout;
    m_sex = choice(details, QStringLiteral("sexBox"), {QStringLiteral("男"), QStringLiteral("女")});
    m_birthDate = new DateField(details);
    m_birthDate->setObjectName(members::field::birthDate);
    d->addWidget(label(details, QStringLiteral("会员性别：")), 0, 0);
    d->addWidget(m_sex, 0, 1);
    d->addWidget(label(details, QStringLiteral("出生日期：")), 0, 2);
    d->addWidget(m_birthDate, 0, 3);
    m_occupation = lineEdit(details, QStringLiteral("occupationEdit"), true);
    m_mobile = lineEdit(details, QStringLiteral("mobileEdit"));
    d->addWidget(label(details, QStringLiteral("单位职业：")), 1, 0);
    d->addWidget(m_occupation, 1, 1);
    d->addWidget(label(details, QStringLiteral("移动电话：")), 1, 2);
    d->addWidget(m_mobile, 1, 3);
    m_phone = lineEdit(details, QStringLiteral("phoneEdit"));
    m_email = lineEdit(details, QStringLiteral("emailEdit"));
    d->addWidget(label(details, QStringLiteral("固定电话：")), 2, 0);
    d->addWidget(m_phone, 2, 1);
    d->addWidget(label(details, QStringLiteral("电子邮件：")), 2, 2);
    d->addWidget(m_email, 2, 3);
    m_docType = choice(details, QStringLiteral("docTypeBox"),
                       {QStringLiteral("身份证"), QStringLiteral("学生证"), QStringLiteral("军人证"), QStringLiteral("其它证件")});
    m_docNumber = lineEdit(details, QStringLiteral("docNumberEdit"));
    d->addWidget(label(details, QStringLiteral("证件类型：")), 3, 0);
    d->addWidget(m_docType, 3, 1);
    d->addWidget(label(details, QStringLiteral("证件号码：")), 3, 2);
    d->addWidget(m_docNumber, 3, 3);
    m_address = lineEdit(details, QStringLiteral("addressEdit"), true);
    d->addWidget(label(details, QStringLiteral("联系地址：")), 4, 0);
    d->addWidget(m_address, 4, 1, 1, 3);
    m_other = lineEdit(details, QStringLiteral("otherEdit"), true);
    d->addWidget(label(details, QStringLiteral("其它信息：")), 5, 0);
    d->addWidget(m_other, 5, 1, 1, 3);
    m_joinDate = lineEdit(details, QStringLiteral("joinDateEdit"));
    m_joinDate->setReadOnly(true);
    m_joinDate->setFocusPolicy(Qt::NoFocus);
    m_introducer = lineEdit(details, QStringLiteral("introducerEdit"));
    m_introducer->setPlaceholderText(QStringLiteral("请点击下面查找按钮进行确认"));
    d->addWidget(label(details, QStringLiteral("加入日期：")), 6, 0);
    d->addWidget(m_joinDate, 6, 1);
    d->addWidget(label(details, QStringLiteral("介 绍 人：")), 7, 0);
    d->addWidget(m_introducer, 7, 1, 1, 3);
    auto *introducerButtons = new QHBoxLayout;
    auto *find = button(details, QStringLiteral("查找"), QStringLiteral("findIntroducerButton"));
    auto *clear = button(details, QStringLiteral("清除"), QStringLiteral("clearIntroducerButton"));
    introducerButtons->addStretch();
    introducerButtons->addWidget(find);
    introducerButtons->addWidget(clear);
    d->addLayout(introducerButtons, 8, 1, 1, 3);
    d->setColumnStretch(1, 1);
    d->setColumnStretch(3, 1);
    d->setRowStretch(9, 1);
    dl->addLayout(d, 1);
    auto *photoGroup = new QGroupBox(QStringLiteral("会员照片"), details);
    auto *pl = new QVBoxLayout(photoGroup);
    m_photo = new PhotoBox(photoGroup);
    m_photo->setFixedSize(130, 160);
    pl->addWidget(m_photo, 0, Qt::AlignHCenter);
    pl->addStretch();
    dl->addWidget(photoGroup);
    m_tabs->addTab(details, QStringLiteral("详细信息"));

    // 到期提醒
    auto *due = new QWidget(m_tabs);
    auto *ul = new QVBoxLayout(due);
    m_reminders = new RowsModel(this);
    // openReminder and deleteReminder still take 编号 from the model to name the record.
    m_reminders->setHidden({QStringLiteral("编号")});
    m_reminders->setFormat(QStringLiteral("到期时间"), RowsModel::Format::Date);
    m_reminderList = new QTableView(due);
    m_reminderList->setObjectName(QStringLiteral("reminderList"));
    ui::setupList(m_reminderList, m_reminders);
    m_reminderList->horizontalHeader()->setStretchLastSection(true);
    ul->addWidget(m_reminderList, 1);
    auto *ub = new QHBoxLayout;
    auto *addReminder = button(due, QStringLiteral("添加"), QStringLiteral("addReminderButton"));
    auto *modifyReminder = button(due, QStringLiteral("修改"), QStringLiteral("modifyReminderButton"));
    auto *deleteReminder = button(due, QStringLiteral("删除"), QStringLiteral("deleteReminderButton"));
    ub->addStretch();
    ub->addWidget(addReminder);
    ub->addWidget(modifyReminder);
    ub->addWidget(deleteReminder);
    ul->addLayout(ub);
    m_tabs->addTab(due, QStringLiteral("到期提醒"));

    // 该会员的计次项目
    m_countPage = new QWidget(m_tabs);
    auto *cl = new QVBoxLayout(m_countPage);
    m_counts = new RowsModel(this);
    m_counts->setFormat(QStringLiteral("本次交费"), RowsModel::Format::Money);
    m_counts->setFormat(QStringLiteral("交费日期"), RowsModel::Format::Date);
    m_countList = new QTableView(m_countPage);
    m_countList->setObjectName(QStringLiteral("countList"));
    ui::setupList(m_countList, m_counts);
    m_countList->horizontalHeader()->setStretchLastSection(true);
    cl->addWidget(m_countList, 1);
    auto *cb = new QHBoxLayout;
    auto *addCount = button(m_countPage, QStringLiteral("添加"), QStringLiteral("addCountButton"));
    auto *deleteCount = button(m_countPage, QStringLiteral("删除"), QStringLiteral("deleteCountButton"));
    cb->addStretch();
    cb->addWidget(addCount);
    cb->addWidget(deleteCount);
    cl->addLayout(cb);
    m_tabs->addTab(m_countPage, QStringLiteral("该会员的计次项目"));
    lay->addWidget(m_tabs, 1);

    auto *buttons = new QHBoxLayout;
    auto *ok = button(this, QStringLiteral("确定"), QStringLiteral("confirmButton"));
    auto *cancel = button(this, QStringLiteral("取消"), QStringLiteral("cancelButton"));
    ok->setMinimumWidth(90);
    cancel->setMinimumWidth(90);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    resize(640, 560);

    // The signal also fires when code changes the box. Without the m_loading test, each refill of
    // the list would look up a level's defaults and write them into the points and the discount.
    connect(m_level, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            applyLevel();
    });
    connect(m_points, &QLineEdit::editingFinished, this, [this] {
        if (m_points->text().trimmed().isEmpty())
            m_points->setText(QStringLiteral("0"));
    });
    // toggled fires only on a change of state, so both prepare functions also set the enabled
    // state of the date themselves.
    connect(m_validUntil, &QCheckBox::toggled, m_validDate, &QWidget::setEnabled);
    // textEdited reports typing but not setText, so neither filling the form nor the setText in
    // placeholderEdited calls the handler again.
    connect(m_password, &QLineEdit::textEdited, this, [this] { placeholderEdited(m_password); });
    connect(m_confirm, &QLineEdit::textEdited, this, [this] { placeholderEdited(m_confirm); });
    connect(find, &QPushButton::clicked, this, &ThyxxForm::findIntroducer);
    formutil::enterRuns(m_introducer, [this] { findIntroducer(); });
    connect(clear, &QPushButton::clicked, m_introducer, &QLineEdit::clear);
    connect(addReminder, &QPushButton::clicked, this, [this] { openReminder(false); });
    connect(modifyReminder, &QPushButton::clicked, this, [this] { openReminder(true); });
    connect(m_reminderList, &QTableView::doubleClicked, this, [this] { openReminder(true); });
    connect(deleteReminder, &QPushButton::clicked, this, &ThyxxForm::deleteReminder);
    connect(addCount, &QPushButton::clicked, this, &ThyxxForm::addCountItem);
    connect(deleteCount, &QPushButton::clicked, this, &ThyxxForm::deleteCountItem);
    connect(ok, &QPushButton::clicked, this, &ThyxxForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A typed key replaces the whole placeholder rather than adding to it.
void ThyxxForm::placeholderEdited(QLineEdit *edit)
{
    const QChar mask = members::kPasswordPlaceholder.at(0);
    // A text without the placeholder's character is left alone, so the cursor does not jump while
    // a new password is typed.
    if (!edit->text().contains(mask))
        return;
    QString t = edit->text();
    // Drops each occurrence, wherever the key landed: with three mask characters and a typed 7,
    // only "7" remains. The other password input is not touched and keeps its placeholder until it
    // is edited too.
    t.remove(mask);
    edit->setText(t);
}

void ThyxxForm::reloadLists()
{
    // clear() and the first added item both change the current index; the flag keeps applyLevel
    // from running for those.
    m_loading = true;
    m_level->clear();
    m_method->clear();
    m_level->addItems(members::levelNames(m_ctx.db));
    m_method->addItems(members::methodNames(m_ctx.db));
    m_loading = false;
}

void ThyxxForm::applyLevel()
{
    const QString level = m_level->currentText();
    // With no level chosen, as with an empty level list, the points and the discount stay as they
    // are. The same holds for a level that levelDefaults does not find.
    if (level.isEmpty())
        return;
    ui::guarded(this, [&] {
        if (const auto l = members::levelDefaults(m_ctx.db, level)) {
            // Choosing a level also replaces the points by its lower bound: for a level that
            // starts at 1000 with a rate of 0.8 the inputs show 0.8 and 1000, whatever the points
            // were before.
            m_discount->setText(l->serviceDiscount.shortest());
            m_points->setText(QString::number(l->lowerBound));
        }
    });
}

void ThyxxForm::reloadReminders()
{
    // In add mode the query gets an empty card, even when a number has already been typed.
    ui::guarded(this, [&] { m_reminders->setRows(members::dueReminders(m_ctx.db, m_adding ? QString() : m_card)); });
    m_reminderList->horizontalHeader()->setStretchLastSection(true);
    formutil::fitColumns(m_reminderList);
}

void ThyxxForm::reloadCountItems()
{
    ui::guarded(this, [&] { m_counts->setRows(countitems::scratchRows(m_ctx.db)); });
    m_countList->horizontalHeader()->setStretchLastSection(true);
    formutil::fitColumns(m_countList);
}

// False means the scratch rows or the lists could not be prepared, and the caller must not show
// the form. The sms state is kept by pointer, so it has to live until the dialog is done.
bool ThyxxForm::prepareAdd(sms::State &sms)
{
    m_sms = &sms;
    m_adding = true;
    m_card.clear();
    const bool ok = ui::guarded(this, [&] {
        // Count items left from an earlier, cancelled entry would otherwise appear under the new
        // member.
        countitems::clearScratch(m_ctx.db);
        reloadLists();
    });
    if (!ok)
        return false;

    m_cardEdit->clear();
    // Undoes what prepareModify locks, since the same form serves both modes. The deposit and the
    // payment below need it likewise.
    m_cardEdit->setReadOnly(false);
    m_cardEdit->setFocusPolicy(Qt::StrongFocus);
    m_name->clear();
    m_password->clear();
    m_confirm->clear();
    selectText(m_method, QStringLiteral("不优惠"));
    m_method->setEnabled(true);
    m_discount->clear();
    m_points->setText(QStringLiteral("0"));
    // reloadLists has already left the first entry selected, so setCurrentIndex(0) signals nothing
    // and the defaults need the direct call. With no levels the index is -1, the call returns at
    // once, and the discount stays empty with 0 points.
    m_level->setCurrentIndex(m_level->count() > 0 ? 0 : -1);
    applyLevel();  // the default choice sets the discount and the points too
    m_deposit->setText(QStringLiteral("0.00"));
    m_deposit->setReadOnly(false);
    m_deposit->setFocusPolicy(Qt::StrongFocus);
    m_payment->setCurrentIndex(0);
    m_payment->setVisible(true);
    m_paymentLabel->setVisible(true);
    m_remark->clear();
    m_autoUpgrade->setChecked(true);
    m_validUntil->setChecked(false);
    // A proposal for when the box is ticked: on 2025-03-10 it is 2026-03-10. input() passes the
    // date on whether the box is ticked or not.
    m_validDate->setDate(QDate::currentDate().addYears(1));
    m_validDate->setEnabled(false);
    m_usable->setChecked(true);

    m_sex->setCurrentIndex(0);
    m_birthDate->clear();
    for (QLineEdit *e : {m_occupation, m_mobile, m_phone, m_email, m_docNumber, m_address, m_other, m_introducer})
        e->clear();
    m_docType->setCurrentIndex(0);
    m_joinDate->setText(num::dateShown(QDate::currentDate()));
    m_photo->setPath({});

    reloadReminders();
    reloadCountItems();
    m_tabs->setTabVisible(m_tabs->indexOf(m_countPage), true);
    m_tabs->setCurrentIndex(0);
    m_cardEdit->setFocus();
    return true;
}

// When the card has no member, it returns false before changing an input, and the caller must not
// show the form.
bool ThyxxForm::prepareModify(sms::State &sms, const QString &card)
{
    m_sms = &sms;
    db::Rows r;
    if (!ui::guarded(this, [&] {
            r = members::read(m_ctx.db, card);
            // Reloaded before the fill below, since selectKept needs the current names to know
            // whether the member's own one is missing.
            if (!r.isEmpty())
                reloadLists();
        }))
        return false;
    if (r.isEmpty())
        return false;
    m_adding = false;
    m_card = card;

    // Set only now because reloadLists ends by clearing the flag.
    m_loading = true;
    m_cardEdit->setText(r.text(0, QStringLiteral("会员卡号")));
    m_cardEdit->setReadOnly(true);
    m_cardEdit->setFocusPolicy(Qt::NoFocus);
    m_name->setText(r.text(0, QStringLiteral("会员姓名")));
    selectKept(m_level, r.text(0, QStringLiteral("会员卡等级")));
    // The stored password is not put into the form; the placeholder only tells that there is one.
    // Both inputs get the same text, so an untouched pair agrees.
    const bool hasPassword = !r.text(0, QStringLiteral("会员密码")).isEmpty();
    m_password->setText(hasPassword ? members::kPasswordPlaceholder : QString());
    m_confirm->setText(m_password->text());
    selectKept(m_method, r.text(0, QStringLiteral("优惠方式")));
    // Locked but still read: input() passes the method on as shown.
    m_method->setEnabled(false);
    m_points->setText(QString::number(r.integer(0, QStringLiteral("会员积分"))));
    // Remembers the points as loaded, and m_shown the row's identity. input() sends them along
    // with the current texts, so members::modify receives the state the user started from next to
    // the one he typed.
    m_pointsShown = m_points->text();
    m_shown = members::identity(r);
    // In this mode the input holds the card's balance, not a new deposit; input() still copies it
    // into in.deposit.
    m_deposit->setText(r.money(0, QStringLiteral("卡内余额")).twoDecimals());
    m_deposit->setReadOnly(true);
    m_deposit->setFocusPolicy(Qt::NoFocus);
    m_payment->setVisible(false);
    m_paymentLabel->setVisible(false);
    m_discount->setText(r.rate(0, QStringLiteral("会员折扣")).shortest());
    m_remark->setText(r.text(0, QStringLiteral("备注")));
    m_autoUpgrade->setChecked(r.flag(0, QStringLiteral("自动升级")));
    // A set 是否永久 ticks the valid-until box, so here it means that the date applies.
    m_validUntil->setChecked(r.flag(0, QStringLiteral("是否永久")));
    m_validDate->setText(dateOf(r, QStringLiteral("有效日期")));
    m_validDate->setEnabled(m_validUntil->isChecked());
    m_usable->setChecked(r.text(0, QStringLiteral("当前状态")) == members::kUsable);

    // Not selectKept: a stored value outside the fixed choices ends as no selection.
    selectText(m_sex, r.text(0, QStringLiteral("性别")));
    m_birthDate->setText(dateOf(r, QStringLiteral("出生日期")));
    const QString occupation = r.text(0, QStringLiteral("单位职业"));
    m_occupation->setText(occupation == members::kNoOccupation ? QString() : occupation);
    m_mobile->setText(r.text(0, QStringLiteral("联系电话")));
    m_phone->setText(r.text(0, QStringLiteral("固定电话")));
    m_email->setText(r.text(0, QStringLiteral("电子邮件")));
    selectText(m_docType, r.text(0, QStringLiteral("证件类型")));
    m_docNumber->setText(r.text(0, QStringLiteral("证件号码")));
    m_address->setText(r.text(0, QStringLiteral("联系地址")));
    m_other->setText(r.text(0, QStringLiteral("其它信息")));
    m_joinDate->setText(dateOf(r, QStringLiteral("加入日期")));
    m_introducer->setText(r.text(0, QStringLiteral("介绍人")));
    m_photo->setPath(r.text(0, QStringLiteral("会员照片")));
    m_loading = false;

    reloadReminders();
    // Count items go through the scratch rows of a new member, so the page is not offered here.
    m_tabs->setTabVisible(m_tabs->indexOf(m_countPage), false);
    m_tabs->setCurrentIndex(0);
    m_name->setFocus();
    return true;
}

// Collects the texts as they stand, untrimmed and unconverted, and leaves the checks to
// members::add and members::modify. Disabled, read-only and hidden inputs are included. A new
// input on the form has to be copied here too, or its value is lost on saving.
members::MemberInput ThyxxForm::input() const
{
    members::MemberInput in;
    in.card = m_cardEdit->text();
    in.name = m_name->text();
    in.level = m_level->currentText();
    in.password = m_password->text();
    in.confirm = m_confirm->text();
    in.method = m_method->currentText();
    in.points = m_points->text();
    in.pointsShown = m_pointsShown;
    in.shown = m_shown;
    in.deposit = m_deposit->text();
    in.payment = m_payment->currentText();
    in.discount = m_discount->text();
    in.remark = m_remark->text();
    in.autoUpgrade = m_autoUpgrade->isChecked();
    in.validUntil = m_validUntil->isChecked();
    in.validDate = m_validDate->text();
    in.usable = m_usable->isChecked();
    in.sex = m_sex->currentText();
    in.birthDate = m_birthDate->text();
    in.occupation = m_occupation->text();
    in.mobile = m_mobile->text();
    in.phone = m_phone->text();
    in.email = m_email->text();
    in.docType = m_docType->currentText();
    in.docNumber = m_docNumber->text();
    in.address = m_address->text();
    in.other = m_other->text();
    in.introducer = m_introducer->text();
    in.photo = m_photo->path();
    return in;
}

// Shows a refusal; an input on one of the pages brings its page forward first.
void ThyxxForm::present(const Outcome &o)
{
    if (!o.focus.isEmpty()) {
        // Searches all descendants by object name. The inputs above the tabs lie on no page, so
        // the current tab stays for them; the birth date brings the details page forward, because
        // focus on a hidden page would not be seen.
        if (auto *w = findChild<QWidget *>(o.focus)) {
            for (int i = 0; i < m_tabs->count(); ++i)
                if (m_tabs->widget(i)->isAncestorOf(w))
                    m_tabs->setCurrentIndex(i);
        }
    }
    ui::present(this, o);
}

void ThyxxForm::confirm()
{
    // Repeats the rule of editingFinished, for a confirm that arrives before the input was left.
    if (m_points->text().trimmed().isEmpty())
        m_points->setText(QStringLiteral("0"));
    sms::State none;
    // Falls back to an empty local state when no prepare function has set m_sms, because
    // members::add takes a reference.
    sms::State &sms = m_sms ? *m_sms : none;
    const members::MemberInput in = input();
    if (m_adding) {
        members::AddResult r;
        ui::DialogAsker asker(this);
        // After a failure or a refusal the dialog stays open with its inputs intact, so nothing
        // has to be typed again.
        if (!ui::guarded(this, [&] { r = members::add(m_ctx.db, m_ctx.currentOperator, sms, in, asker); }))
            return;
        if (!r.outcome.ok) {
            present(r.outcome);
            return;
        }
        // Runs only when members::add gave a notice and a handler is wired. The add has succeeded
        // by now, and the form, passed along, is still open.
        if (r.notice && rechargeNotice)
            rechargeNotice(this, r.notice->name, r.notice->card, r.notice->mobile, r.notice->amount);
    } else {
        Outcome o;
        if (!ui::guarded(this, [&] { o = members::modify(m_ctx.db, m_ctx.currentOperator, in); }))
            return;
        if (!o.ok) {
            present(o);
            return;
        }
    }
    accept();
}

void ThyxxForm::openReminder(bool modify)
{
    // In add mode the card is what stands in the input; in modify mode it is the number the form
    // was opened with.
    const QString card = m_adding ? m_cardEdit->text().trimmed() : m_card;
    if (card.isEmpty()) {
        ui::error(this, reminders::msg::kNoCard);
        m_cardEdit->setFocus();
        return;
    }
    // A card not saved yet has no record to hang a reminder on.
    bool stored = false;
    if (!ui::guarded(this, [&] { stored = reminders::memberExists(m_ctx.db, card); }))
        return;
    // Add mode alone is enough to refuse, even when the typed number belongs to a stored member.
    // In modify mode the test catches a member removed since the form was opened.
    if (m_adding || !stored) {
        ui::warning(this, reminders::msg::kSaveMemberFirst);
        return;
    }
    // Built anew for each use, unlike the count item form, which the constructor makes once.
    TdqtxszForm form(m_ctx, this);
    if (modify) {
        const QModelIndex i = m_reminderList->currentIndex();
        // Without a current row the first one is taken; an empty list gives -1 and ends the
        // command. deleteReminder has no such fallback, so nothing is deleted without a current
        // row.
        const int row = i.isValid() ? i.row() : (m_reminders->shownCount() > 0 ? 0 : -1);
        if (row < 0 || !form.prepareModify(m_reminders->value(row, QStringLiteral("编号")).toLongLong()))
            return;
    } else {
        form.prepareAdd(card);
    }
    if (form.exec() == QDialog::Accepted)
        reloadReminders();
}

void ThyxxForm::deleteReminder()
{
    const QModelIndex i = m_reminderList->currentIndex();
    if (!i.isValid() || i.row() >= m_reminders->shownCount())
        return;
    // Read before the question is asked, so the deletion works on the record that was chosen.
    const qint64 id = m_reminders->value(i.row(), QStringLiteral("编号")).toLongLong();
    ui::DialogAsker asker(this);
    Outcome o;
    // o counts only after a call that went through, and the list is left as it is when the outcome
    // is not ok.
    if (ui::guarded(this, [&] { o = members::deleteDueReminder(m_ctx.db, id, asker); }) && o.ok)
        reloadReminders();
}

void ThyxxForm::addCountItem()
{
    // Puts the reused form into its member mode; after an accepted entry the scratch rows are read
    // again.
    m_countForm->prepareAddMember();
    if (m_countForm->exec() == QDialog::Accepted)
        reloadCountItems();
}

void ThyxxForm::deleteCountItem()
{
    const QModelIndex i = m_countList->currentIndex();
    if (!i.isValid() || i.row() >= m_counts->shownCount())
        return;
    // Count items are identified by 服务编号, a text, not by a numeric 编号 as the reminders are.
    const QString number = m_counts->text(i.row(), QStringLiteral("服务编号"));
    ui::DialogAsker asker(this);
    Outcome o;
    if (ui::guarded(this, [&] { o = countitems::removeItem(m_ctx.db, number, asker); }) && o.ok)
        reloadCountItems();
}

// A typed card number that is exactly one member's is taken as it is; any
// other text opens the picker narrowed by it.
void ThyxxForm::findIntroducer()
{
    const QString typed = m_introducer->text().trimmed();
    // The picker is made once and reused, so it has to be prepared before takeExact or the search;
    // on false the input keeps its text.
    if (!m_picker->prepare())
        return;
    // chosen() holds the result for both ways, the exact match and the dialog, and its text
    // replaces the typed one.
    if (m_picker->takeExact(typed)) {
        m_introducer->setText(m_picker->chosen());
        return;
    }
    m_picker->searchEdit()->setText(typed);
    // An accepted dialog with nothing chosen must not wipe what was typed.
    if (m_picker->exec() == QDialog::Accepted && !m_picker->chosen().isEmpty())
        m_introducer->setText(m_picker->chosen());
}
