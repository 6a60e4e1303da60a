#pragma once

#include <QDialog>

struct AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class RowsModel;

namespace sms {
struct State;
}

// "发送短信": sending to members or to typed numbers, the gateway account and
// the two notice settings. Works on the SMS state the main window holds.
class TfsdxForm : public QDialog {
    Q_OBJECT
public:
    TfsdxForm(AppContext &ctx, sms::State &state, QWidget *parent = nullptr);

    // Opening from the tool bar or the member page: on "用户管理".
    void prepare();
    // Opening from the daily reminder window: on "自定义号码发送短信" with these numbers.
    void prepareNumbers(const QString &recipients);

    enum Page { MembersPage = 0, NumbersPage = 1, AccountPage = 2 };

    // The commands.
    void search();
    void showWithMobile();
    void showBirthdaysToday();
    void advancedQuery();  // "综合查询": the advanced member query is not part of this window yet
    void copyMemberNumbers();
    void checkNumbers();
    void sendToNumbers();
    void login();
    void logout();
    void saveSettings();

    QTabWidget *pages() const { return m_pages; }
    RowsModel *members() const { return m_members; }

    void done(int r) override;

private:
    void showState();
    void open(Page page);
    AppContext &m_ctx;
    sms::State &m_state;
    QTabWidget *m_pages;
    QLineEdit *m_search;
    RowsModel *m_members;
    QTableView *m_memberView;
    QPlainTextEdit *m_recipients;
    QPlainTextEdit *m_content;
    QLineEdit *m_signature;
    QLineEdit *m_account;
    QLineEdit *m_password;
    QLabel *m_loginResult;
    QCheckBox *m_consumption;
    QCheckBox *m_recharge;
    QLabel *m_loginState;
    QLabel *m_accountState;
    QLabel *m_remainingState;
};
