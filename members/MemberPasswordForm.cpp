/*
 * Asks for a member's password and reports through passed() whether it matched. The caller runs
 * prepare() before each showing, which sets the member and an optional purpose. confirm() then
 * checks the password, runs the purpose and closes the dialog only when both succeed.
 */
#include "members/MemberPasswordForm.h"

#include "core/FormUtil.h"
#include "core/MessageBox.h"
#include "members/MemberWidgets.h"
#include "members/Members.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ThymmForm::ThymmForm(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("ThymmForm"));
    setWindowTitle(QStringLiteral("会员密码"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_card = new QLineEdit(this);
    m_card->setObjectName(QStringLiteral("cardEdit"));
    m_card->setReadOnly(true);
    // Card and name are display only. Without focus they are skipped by the keyboard, which leaves
    // the password as the one field to type in.
    m_card->setFocusPolicy(Qt::NoFocus);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_name->setReadOnly(true);
    m_name->setFocusPolicy(Qt::NoFocus);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("会员卡号："), m_card);
    form->addRow(QStringLiteral("会员姓名："), m_name);
    form->addRow(QStringLiteral("会员密码："), m_password);
    lay->addLayout(form);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 0, true);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 0, false);
    auto *buttons = formutil::buttonRow({ok, cancel});
    lay->addLayout(buttons);
    formutil::enterMovesFocus(this);
    setFixedSize(300, 160);

    connect(ok, &QPushButton::clicked, this, &ThymmForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ThymmForm::prepare(const QString &card, const QString &name, const QString &title, Purpose purpose)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("会员密码") : title);
    m_card->setText(card);
    m_name->setText(name);
    m_password->clear();
    m_purpose = std::move(purpose);
    // The dialog can be used again, so a pass from an earlier member must not carry over to this
    // one.
    m_passed = false;
    m_password->setFocus();
}

void ThymmForm::confirm()
{
    // If the check itself fails, the dialog stays open and m_passed stays false.
    members::PasswordCheck result = members::PasswordCheck::Gone;
    if (!ui::guarded(this, [&] { result = members::checkPassword(m_db, m_card->text(), m_password->text()); }))
        return;
    switch (result) {
    case members::PasswordCheck::Gone:
        return;
    case members::PasswordCheck::Wrong:
        ui::error(this, members::kWrongPassword);
        // The wrong password is selected, so the next typing replaces it.
        m_password->setFocus();
        m_password->selectAll();
        return;
    case members::PasswordCheck::Right:
        break;
    }
    // The purpose runs while the dialog is still open and can be the parent of its messages.
    // m_passed is set before accept(), so code reacting to the closing already sees the right
    // answer.
    if (m_purpose && !m_purpose(this))
        return;
    m_passed = true;
    accept();
}
