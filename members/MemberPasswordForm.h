#pragma once
// "会员密码": the member password check other windows ask for before they use
// or change a card with a password.

#include <QDialog>
#include <functional>

class QLineEdit;
namespace db { class Database; }

class ThymmForm : public QDialog {
    Q_OBJECT
public:
    // Runs on a matching password before the dialog closes; returning false
    // (its own message already shown) keeps the dialog open, not passed.
    using Purpose = std::function<bool(QWidget *dialog)>;

    explicit ThymmForm(db::Database &db, QWidget *parent = nullptr);

    // Sets the card, the name, the title ("验证密码" for a plain check) and the purpose.
    void prepare(const QString &card, const QString &name, const QString &title, Purpose purpose = {});
    bool passed() const { return m_passed; }

    QLineEdit *passwordEdit() const { return m_password; }
    void confirm();

private:
    db::Database &m_db;
    QLineEdit *m_card;
    QLineEdit *m_name;
    QLineEdit *m_password;
    Purpose m_purpose;
    bool m_passed = false;
};
