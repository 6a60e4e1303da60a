/*
 * Declares the login window and the small interface through which it reports a successful login,
 * so that it need not know the main form's class.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TsplashForm;
struct AppContext;

// Shown after a successful login.
class LoginTarget {
public:
    virtual ~LoginTarget() = default;
    virtual void loggedIn(const QString &op) = 0;
};

// "欢迎使用沃岚美容院管理系统": the principal window; closing it ends the program.
class TloginForm : public QWidget {
    Q_OBJECT
public:
    TloginForm(AppContext &ctx, TsplashForm *splash, QWidget *parent = nullptr);
    // While this is null, a successful login only records the operator and hides the window.
    void setMainForm(LoginTarget *main) { m_main = main; }

    QComboBox *operators() const { return m_operators; }
    QLineEdit *passwordEdit() const { return m_password; }
    void login();
    void reloadOperators();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void dismissSplash();
    AppContext &m_ctx;
    // Null once dismissSplash() has run.
    TsplashForm *m_splash;
    LoginTarget *m_main = nullptr;
    QComboBox *m_operators;
    QLineEdit *m_password;
};
