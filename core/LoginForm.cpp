/*
 * Builds the login window and carries it from its first appearance to the end of the program. The
 * chosen operator and the typed password go to operators::login; a refusal is shown in the window,
 * while a success hides it, stores the operator in the shared AppContext and then tells the main
 * form. The window is hidden and not closed, because its closeEvent shuts the database and quits
 * the application. The splash form goes at the first show, login or close.
 */
#include "core/LoginForm.h"

#include "core/AppContext.h"
#include "core/MessageBox.h"
#include "core/OperatorForms.h"
#include "core/Operators.h"
#include "core/SplashForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

TloginForm::TloginForm(AppContext &ctx, TsplashForm *splash, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_splash(splash)
{
    setObjectName(QStringLiteral("TloginForm"));
    setWindowTitle(QStringLiteral("欢迎使用沃岚美容院管理系统"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_operators = new QComboBox(this);
    m_operators->setObjectName(QStringLiteral("operators"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("操作人员"), m_operators);
    form->addRow(QStringLiteral("用户密码"), m_password);
    lay->addLayout(form);
    auto *note = new QLabel(QStringLiteral("提示：首次使用请尽快更改超级用户的初始密码。"), this);
    note->setStyleSheet(QStringLiteral("color: #b00020;"));
    lay->addWidget(note);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("用户登录"), this);
    ok->setObjectName(QStringLiteral("loginButton"));
    ok->setDefault(true);
    auto *quit = new QPushButton(QStringLiteral("关闭系统"), this);
    quit->setObjectName(QStringLiteral("closeButton"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    lay->addLayout(buttons);
    setFixedSize(360, 190);

    // Enter presses 用户登录 wherever the focus is, on 关闭系统 too: the key
    // goes on to the window (keyPressEvent).
    quit->setAutoDefault(false);

    connect(ok, &QPushButton::clicked, this, &TloginForm::login);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_operators, &QComboBox::activated, this, [this] { m_password->setFocus(); });
    reloadOperators();
    operatorforms::followOperators(this, m_ctx, m_operators);
}

void TloginForm::reloadOperators()
{
    ui::guarded(this, [&] {
        m_operators->clear();
        m_operators->addItems(operators::names(m_ctx.db));
        // An empty list gets index -1, so currentText() is then an empty string.
        m_operators->setCurrentIndex(m_operators->count() > 0 ? 0 : -1);
    });
    // Outside the guarded block, whose result is not looked at here: the typed password goes
    // whether or not the names could be read.
    m_password->clear();
}

void TloginForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (QScreen *s = screen()) {
        // move() places the window's frame, so the frame's rectangle is centred and not the inner
        // area.
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    // The start-up picture ends as the login window appears: under a window
    // manager it would stay on top of it and keep the keyboard.
    dismissSplash();
    raise();
    activateWindow();
    m_password->setFocus();
}

void TloginForm::dismissSplash()
{
    if (!m_splash)
        return;
    m_splash->hide();
    // The object is deleted later, from the event loop; the null pointer set next turns further
    // calls into no-ops.
    m_splash->deleteLater();
    m_splash = nullptr;
}

void TloginForm::keyPressEvent(QKeyEvent *e)
{
    // Enter anywhere in the window presses 用户登录.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        login();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TloginForm::login()
{
    const QString op = m_operators->currentText();
    operators::FormOutcome o;
    if (!ui::guarded(this, [&] { o = operators::login(m_ctx.db, op, m_password->text()); }))
        return;
    if (!o.ok) {
        // The outcome names a widget by its object name; when it is the operator list, the
        // selection goes back to the first entry.
        if (o.focus == m_operators->objectName())
            m_operators->setCurrentIndex(m_operators->count() > 0 ? 0 : -1);
        operatorforms::present(this, o);
        return;
    }
    m_password->clear();
    dismissSplash();
    hide();
    // Set before loggedIn(), so that the main form finds the operator in the context.
    m_ctx.currentOperator = op;
    if (m_main)
        m_main->loggedIn(op);
}

void TloginForm::closeEvent(QCloseEvent *e)
{
    m_ctx.db.close();
    e->accept();
    dismissSplash();
    QApplication::quit();
}
