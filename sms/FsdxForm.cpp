/*
 * Runs a dialog with three pages: choosing members by filter, sending a text message to typed
 * numbers, and logging in to the sending account. A showing starts with prepare() or
 * prepareNumbers(), which reset the fields from m_state and load the member list through open();
 * it ends in done(), which releases the list and stores the signature. Phone numbers go from the
 * filtered list into m_recipients, and from there to the gateway. Login, sending and the status
 * bar all work on m_state, so login(), logout() and sendToNumbers() call showState() once they
 * have worked on it.
 */
#include "sms/FsdxForm.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "sms/Gateway.h"
#include "sms/SmsCommands.h"
#include "sms/SmsState.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// The wait cursor while a gateway request is out.
struct Busy {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope restores the cursor on an early return or an exception too.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

QLabel *hint(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #b03030;"));
    return l;
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a line edit
    // could click one of them. Here Enter is meant to move the focus, see enterMovesFocus() at the
    // end of the constructor.
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

}  // namespace

// Builds the widgets and connections only. The fields, the status labels and the member rows stay
// unfilled until open() runs, so call prepare() or prepareNumbers() before showing the window.
TfsdxForm::TfsdxForm(AppContext &ctx, sms::State &state, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_state(state)
{
    setObjectName(QStringLiteral("TfsdxForm"));
    setWindowTitle(QStringLiteral("发送短信"));
    resize(860, 560);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));

    // ---- 给会员发送短信
    auto *membersPage = new QWidget;
    m_search = new QLineEdit(membersPage);
    m_search->setObjectName(QStringLiteral("search"));
    inputmethod::markFreeText(m_search);
    auto *query = button(QStringLiteral("查询"), QStringLiteral("query"), membersPage);
    auto *advanced = button(QStringLiteral("高级查询"), QStringLiteral("advanced"), membersPage);
    // setMenu() does not take ownership of the menu; the button as parent is what deletes it.
    auto *menu = new QMenu(advanced);
    menu->setObjectName(QStringLiteral("advancedMenu"));
    connect(menu->addAction(QStringLiteral("显示所有有手机号的会员")), &QAction::triggered, this,
            &TfsdxForm::showWithMobile);
    connect(menu->addAction(QStringLiteral("显示当天生日的会员")), &QAction::triggered, this,
            &TfsdxForm::showBirthdaysToday);
    m_advancedAction = menu->addAction(QStringLiteral("综合查询"));
    m_advancedAction->setEnabled(false);  // until the main window hands over the dialog
    connect(m_advancedAction, &QAction::triggered, this, &TfsdxForm::advancedQuery);
    advanced->setMenu(menu);
    auto *memberSend = button(QStringLiteral("发送短信"), QStringLiteral("memberSend"), membersPage);
    connect(query, &QPushButton::clicked, this, &TfsdxForm::search);
    connect(memberSend, &QPushButton::clicked, this, &TfsdxForm::copyMemberNumbers);

    using F = roster::Field;
    // The first thirteen columns are shown; the others are on the roster for the filters.
    m_members = new RosterModel(MemberRoster::of(ctx.db),
                                {{F::Card, {}}, {F::Joined, {}}, {F::Name, {}}, {F::Sex, {}}, {F::Method, {}},
                                 {F::Level, {}}, {F::Points, {}}, {F::Cumulative, {}}, {F::Balance, {}},
                                 {F::Born, {}}, {F::Phone, {}}, {F::Address, {}}, {F::Other, {}}},
                                this);
    m_memberView = new QTableView(membersPage);
    m_memberView->setObjectName(QStringLiteral("memberList"));
    ui::setupList(m_memberView, m_members);
    m_memberView->horizontalHeader()->setStretchLastSection(true);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("请输入会员卡号或姓名："), membersPage));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(query);
    searchRow->addWidget(advanced);
    searchRow->addSpacing(20);
    searchRow->addWidget(memberSend);
    auto *mv = new QVBoxLayout(membersPage);
    mv->addLayout(searchRow);
    mv->addWidget(m_memberView, 1);
    // The tabs are added in the order of the Page values: open() and the handlers pass a Page
    // straight to setCurrentIndex(). Moving or inserting a tab means changing the enum with it.
    m_pages->addTab(membersPage, QStringLiteral("给会员发送短信"));

    // ---- 自定义号码发送短信
    auto *numbersPage = new QWidget;
    auto *numbersBox = new QGroupBox(QStringLiteral("输入要发送的手机号码"), numbersPage);
    // One number per line. checkNumbers() depends on this, as it turns a line index into a text
    // block of this editor.
    m_recipients = new QPlainTextEdit(numbersBox);
    m_recipients->setObjectName(sms::field::recipients);
    auto *check = button(QStringLiteral("检查手机号"), QStringLiteral("checkNumbers"), numbersBox);
    connect(check, &QPushButton::clicked, this, &TfsdxForm::checkNumbers);
    auto *nv = new QVBoxLayout(numbersBox);
    nv->addWidget(m_recipients, 1);
    nv->addWidget(hint(QStringLiteral("提示：一个手机号一行，手机号前请不要加0，否则发送不成功。"), numbersBox));
    auto *checkRow = new QHBoxLayout;
    checkRow->addStretch();
    checkRow->addWidget(check);
    nv->addLayout(checkRow);

    auto *contentBox = new QGroupBox(QStringLiteral("发送内容"), numbersPage);
    m_content = new QPlainTextEdit(contentBox);
    m_content->setObjectName(sms::field::content);
    inputmethod::markFreeText(m_content);
    m_signature = new QLineEdit(contentBox);
    m_signature->setObjectName(QStringLiteral("signature"));
    inputmethod::markFreeText(m_signature);
    auto *numbersSend = button(QStringLiteral("发送短信"), QStringLiteral("numbersSend"), contentBox);
    connect(numbersSend, &QPushButton::clicked, this, &TfsdxForm::sendToNumbers);
    auto *cv = new QVBoxLayout(contentBox);
    cv->addWidget(m_content, 1);
    cv->addWidget(hint(QStringLiteral("提示：1、短信内容以签名为结束，如“【沃岚软件】”，不加签名，短信将发送不成功；"
                                      "短信最多输入70个文字（含签名，括号也算）；"),
                       contentBox));
    cv->addWidget(hint(QStringLiteral("2、此平台仅用于发送通知、提醒、物流、验证码等信息，杜绝发送一切商业广告。"
                                      "以免您误发广告给您关停帐号，带来金额损失。"),
                       contentBox));
    auto *signRow = new QHBoxLayout;
    signRow->addWidget(new QLabel(QStringLiteral("设置签名："), contentBox));
    signRow->addWidget(m_signature);
    signRow->addStretch();
    signRow->addWidget(numbersSend);
    cv->addLayout(signRow);

    auto *nh = new QHBoxLayout(numbersPage);
    nh->addWidget(numbersBox, 2);
    nh->addWidget(contentBox, 3);
    m_pages->addTab(numbersPage, QStringLiteral("自定义号码发送短信"));

    // ---- 用户管理
    auto *accountPage = new QWidget;
    auto *buyBox = new QGroupBox(QStringLiteral("短信购买注册"), accountPage);
    auto *buyText = new QLabel(
        QStringLiteral("发送短信需要短信平台的帐号和短信条数。\n\n"
                       "请向本软件的供应商申请注册短信帐号并购买短信条数，取得用户帐号和密码后，在右边“用户登录”中登录，"
                       "即可给会员群发短信，并在会员消费、充值后自动发送通知短信。\n\n"
                       "登录只在本次运行中有效，每次启动系统后请重新登录；密码不会被保存。"),
        buyBox);
    buyText->setWordWrap(true);
    buyText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *bv = new QVBoxLayout(buyBox);
    bv->addWidget(buyText);

    auto *loginBox = new QGroupBox(QStringLiteral("用户登录"), accountPage);
    m_account = new QLineEdit(loginBox);
    m_account->setObjectName(sms::field::account);
    m_password = new QLineEdit(loginBox);
    m_password->setObjectName(sms::field::password);
    m_password->setEchoMode(QLineEdit::Password);
    m_loginResult = new QLabel(loginBox);
    m_loginResult->setObjectName(QStringLiteral("loginResult"));
    m_loginResult->setStyleSheet(QStringLiteral("color: #b03030;"));
    auto *loginButton = button(QStringLiteral("登录"), QStringLiteral("login"), loginBox);
    auto *logoutButton = button(QStringLiteral("注销"), QStringLiteral("logout"), loginBox);
    connect(loginButton, &QPushButton::clicked, this, &TfsdxForm::login);
    connect(logoutButton, &QPushButton::clicked, this, &TfsdxForm::logout);
    auto *lg = new QGridLayout(loginBox);
    lg->setVerticalSpacing(10);
    lg->addWidget(new QLabel(QStringLiteral("用户帐号："), loginBox), 0, 0);
    lg->addWidget(m_account, 0, 1);
    lg->addWidget(new QLabel(QStringLiteral("用户密码："), loginBox), 1, 0);
    lg->addWidget(m_password, 1, 1);
    lg->addWidget(m_loginResult, 2, 1);
    auto *lb = new QHBoxLayout;
    lb->addStretch();
    lb->setSpacing(10);
    lb->addWidget(loginButton);
    lb->addWidget(logoutButton);
    lg->addLayout(lb, 3, 0, 1, 2);

    auto *settingsBox = new QGroupBox(QStringLiteral("短信发送设置"), accountPage);
    m_consumption = new QCheckBox(QStringLiteral("会员消费后给会员发送短信通知"), settingsBox);
    m_consumption->setObjectName(QStringLiteral("consumptionSms"));
    m_recharge = new QCheckBox(QStringLiteral("会员充值后给会员发送短信通知"), settingsBox);
    m_recharge->setObjectName(QStringLiteral("rechargeSms"));
    auto *save = button(QStringLiteral("保存"), QStringLiteral("saveSettings"), settingsBox);
    connect(save, &QPushButton::clicked, this, &TfsdxForm::saveSettings);
    auto *sv = new QVBoxLayout(settingsBox);
    sv->addWidget(m_consumption);
    sv->addWidget(m_recharge);
    auto *sb = new QHBoxLayout;
    sb->addStretch();
    sb->addWidget(save);
    sv->addLayout(sb);

    auto *right = new QVBoxLayout;
    right->addWidget(loginBox);
    right->addWidget(settingsBox);
    right->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(buyBox);
    left->addStretch();
    auto *ah = new QHBoxLayout(accountPage);
    ah->addLayout(left, 1);
    ah->addLayout(right, 1);
    m_pages->addTab(accountPage, QStringLiteral("用户管理"));

    // ---- status bar
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_loginState = new QLabel(status);
    m_loginState->setObjectName(QStringLiteral("loginState"));
    m_accountState = new QLabel(status);
    m_accountState->setObjectName(QStringLiteral("accountState"));
    m_remainingState = new QLabel(status);
    m_remainingState->setObjectName(QStringLiteral("remainingState"));
    status->addWidget(m_loginState, 1);
    status->addWidget(m_accountState, 1);
    status->addWidget(m_remainingState, 1);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 0);
    v->addWidget(m_pages, 1);
    v->addWidget(status);

    formutil::enterMovesFocus(this);
}

// Copies m_state into the three status labels. Nothing updates them by itself, so call this after
// any change to the login or the remaining count.
void TfsdxForm::showState()
{
    m_loginState->setText(sms::loginStateText(m_state));
    m_accountState->setText(sms::accountText(m_state));
    m_remainingState->setText(sms::remainingText(m_state));
}

// Common start of both prepare functions. It drops what was typed or ticked in an earlier showing
// and takes the values of m_state instead, so ticks that were not saved are lost here.
void TfsdxForm::open(Page page)
{
    m_recipients->clear();
    m_search->clear();
    m_account->setText(m_state.account);
    m_password->setText(m_state.password);
    m_signature->setText(m_state.signature);
    // The message starts out as the signature in its brackets: a signature of "ABC" gives "【ABC】".
    // This happens only here, so a signature edited in m_signature reaches the content at the next
    // opening, after done() has stored it.
    m_content->setPlainText(QStringLiteral("【") + m_state.signature + QStringLiteral("】"));
    m_consumption->setChecked(m_state.consumptionSms);
    m_recharge->setChecked(m_state.rechargeSms);
    m_loginResult->clear();
    showState();
    // A filter left from the last showing is removed before loading, so the list starts with the
    // whole roster.
    m_members->clearFilter();
    ui::guarded(this, [&] { m_members->open(); });
    // Comes after loading, so that the widths can be fitted to the rows just read.
    formutil::fitColumns(m_memberView);
    m_pages->setCurrentIndex(page);
}

void TfsdxForm::prepare() { open(AccountPage); }

void TfsdxForm::prepareNumbers(const QString &recipients)
{
    // open() empties m_recipients, so the numbers must be put in after it.
    open(NumbersPage);
    m_recipients->setPlainText(recipients);
}

void TfsdxForm::search()
{
    const QString text = m_search->text();
    // The filter holds its own copy of the text. Typing on in the search field changes nothing in
    // the list until "查询" is clicked again.
    m_members->setFilter([text](const MemberRoster &r, int row) {
        return sms::memberMatches(r.string(row, roster::Field::Card), r.string(row, roster::Field::Name), text);
    });
}

void TfsdxForm::showWithMobile()
{
    // Only tests that the phone field is not empty; the form of the number is not looked at here.
    m_members->setFilter([](const MemberRoster &r, int row) { return !r.text(row, roster::Field::Phone).isEmpty(); });
}

void TfsdxForm::showBirthdaysToday()
{
    // The date is fixed when the menu entry is chosen, so all rows are compared with the same day
    // even if midnight passes while the window is open.
    const QDate today = QDate::currentDate();
    m_members->setFilter([today](const MemberRoster &r, int row) {
        return sms::birthdayOn(r.string(row, roster::Field::BirthFormat), today);
    });
}

void TfsdxForm::setQueryDialog(QueryDialog dialog)
{
    // The test below must use the member, because the parameter has been moved from. Passing an
    // empty function disables the menu entry again.
    m_queryDialog = std::move(dialog);
    m_advancedAction->setEnabled(bool(m_queryDialog));
}

void TfsdxForm::advancedQuery()
{
    if (!m_queryDialog)
        return;
    // There are three results. No value leaves the list as it is, an empty query shows all members
    // again, and any other query becomes the filter.
    const auto q = m_queryDialog(this);
    if (!q)
        return;
    if (q->isEmpty())
        m_members->clearFilter();
    else
        m_members->setFilter([q = *q](const MemberRoster &r, int row) { return roster::matches(r, row, q); });
}

// Takes every row the filter leaves in the list, whatever is selected in the view, and sends
// nothing itself. The numbers are added to those already typed, and the user is taken to the
// numbers page to look them over.
void TfsdxForm::copyMemberNumbers()
{
    QStringList phones;
    for (int r = 0; r < m_members->shownCount(); ++r)
        phones << m_members->text(r, QStringLiteral("联系电话"));
    m_recipients->setPlainText(sms::appendNumbers(m_recipients->toPlainText(), phones));
    m_pages->setCurrentIndex(NumbersPage);
}

void TfsdxForm::checkNumbers()
{
    const sms::NumberCheck c = sms::checkNumbers(m_recipients->toPlainText());
    ui::present(this, c.outcome);
    // A negative wrongLine means there is no line to point at. Otherwise it counts from 0: a value
    // of 2 marks the third line.
    if (c.wrongLine >= 0) {
        const QTextBlock block = m_recipients->document()->findBlockByNumber(c.wrongLine);
        QTextCursor cursor(block);
        // Keeping the anchor at the start of the block selects the whole line without its line
        // break, so typing replaces just that number.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        m_recipients->setTextCursor(cursor);
        m_recipients->setFocus();
    }
}

// Sends in one gateway request and, if that went out, asks for the remaining count in a second.
// Both take m_state; the text is the content as it stands in the editor, and m_signature is not
// read here.
void TfsdxForm::sendToNumbers()
{
    sms::SendResult r;
    {
        // The inner scope ends before any message is shown, so the wait cursor does not stay over
        // a message box.
        Busy busy;
        auto gateway = sms::gatewayFor(m_state);
        r = sms::sendToNumbers(m_state, *gateway, m_recipients->toPlainText(), m_content->toPlainText());
    }
    // Without a login the notice is shown and the user is put into the account field. The typed
    // numbers and content stay, so sending can be repeated after logging in.
    if (r.loginFirst) {
        ui::show(this, r.outcome.notice);
        m_pages->setCurrentIndex(AccountPage);
        m_account->setFocus();
        return;
    }
    ui::present(this, r.outcome);
    if (!r.sent)
        return;
    Outcome refreshed;
    {
        Busy busy;
        auto gateway = sms::gatewayFor(m_state);
        refreshed = sms::refreshRemaining(m_state, *gateway);
    }
    // Runs whatever the refresh gave, so the labels match m_state before its outcome is presented.
    showState();
    ui::present(this, refreshed);
}

// Tries the typed account and password at the gateway and shows the result beside the fields, in a
// message and in the status bar. gatewayLoggedIn() is emitted last and only on success, when the
// labels already show the new state.
void TfsdxForm::login()
{
    sms::LoginResult r;
    {
        Busy busy;
        auto gateway = sms::gatewayFor(m_state);
        r = sms::login(m_state, *gateway, m_account->text(), m_password->text());
    }
    m_loginResult->setText(r.label);  // emptied by a refusal of the typed fields
    ui::present(this, r.outcome);
    showState();
    if (r.outcome.ok)
        emit gatewayLoggedIn();
}

void TfsdxForm::logout()
{
    // sms::logout() works on m_state and returns the text to show, so it has to run before
    // showState() reads the state.
    m_loginResult->setText(sms::logout(m_state));
    m_account->clear();
    m_password->clear();
    showState();
}

void TfsdxForm::saveSettings()
{
    // The boxes are read when the command runs. Ticking them alone changes neither m_state nor the
    // database.
    formutil::runCommand(
        this, [&] { return sms::saveSettings(m_ctx.db, m_state, m_consumption->isChecked(), m_recharge->isChecked()); });
}

// QDialog's accept(), reject() and close box all end here, so the signature is kept however the
// window is closed, Esc included.
void TfsdxForm::done(int r)
{
    // Counterpart of m_members->open() in open(); the next showing loads the list again.
    m_members->release();
    const QString sign = m_signature->text().trimmed();
    m_ctx.ini.setSign(sign);
    // Kept in step with the ini value, because the next open() takes the signature from m_state
    // and not from the ini file.
    m_state.signature = sign;
    QDialog::done(r);
}
