#pragma once
// "浏览会员": every member, narrowed by "会员查询：", to pick the customer
// of the consumption page.

#include <QDialog>

class QLineEdit;
class QTableView;
class RosterModel;
struct AppContext;

class MemberBrowser : public QDialog {
    Q_OBJECT
public:
    explicit MemberBrowser(AppContext &ctx, QWidget *parent = nullptr);

    // Modal; the card number of the member chosen, empty when cancelled.
    QString choose();

    void confirm();
    void cancel();

    QLineEdit *filterEdit() const { return m_filter; }
    QTableView *list() const { return m_list; }
    RosterModel *model() const { return m_model; }

private:
    AppContext &m_ctx;
    QString m_chosen;
    QLineEdit *m_filter;
    RosterModel *m_model;
    QTableView *m_list;
};
