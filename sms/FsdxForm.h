#pragma once

#include "core/MemberRoster.h"

#include <QDialog>
#include <functional>
#include <optional>

struct AppContext;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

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
    void advancedQuery();  // "综合查询": the advanced member query narrows the list
    // The advanced query dialog lives with the members; the main window hands it over.
    using QueryDialog = std::function<std::optional<roster::Query>(QWidget *parent)>;
    void setQueryDialog(QueryDialog dialog);
    void copyMemberNumbers();
    void checkNumbers();
    void sendToNumbers();
    void login();
    void logout();
    void saveSettings();

    QTabWidget *pages() const { return m_pages; }
    RosterModel *members() const { return m_members; }

    void done(int r) override;

signals:
    // The gateway took the account: what waited for it may go now.
    void gatewayLoggedIn();

private:
    void showState();
    void open(Page page);
    AppContext &m_ctx;
    sms::State &m_state;
    QTabWidget *m_pages;
    QLineEdit *m_search;
    RosterModel *m_members;
    QueryDialog m_queryDialog;
    QAction *m_advancedAction = nullptr;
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
