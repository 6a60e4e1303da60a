#pragma once
// The member page of the main window: the member list and its commands.

#include "core/Database.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
class RowsModel;
struct AppContext;
namespace sms { struct State; }

namespace memberlist {

// Every member by card number.
db::Rows members(const db::Database &db);
// Loaded for the commands but not shown.
QStringList hiddenColumns();

}  // namespace memberlist

class MemberListPage : public QWidget {
    Q_OBJECT
public:
    explicit MemberListPage(AppContext &ctx, QWidget *parent = nullptr);

    // Reopens the list.
    void reload();
    // The SMS state of the main window: needed to add members (their deposit notice).
    void setSmsState(sms::State *state);

    // The member commands; each reopens the list when it wrote.
    void addMember();
    void modifyMember();
    void deleteMember();
    // "其它操作": the card menu at the mouse position.
    void cardMenu();
    QString currentCard() const;
    QPushButton *button(const QString &caption) const;

    RowsModel *model() const { return m_model; }
    QTableView *list() const { return m_list; }
    QLineEdit *searchEdit() const { return m_search; }

signals:
    void smsRequested();

private:
    AppContext &m_ctx;
    sms::State *m_sms = nullptr;
    QLineEdit *m_search;
    QTableView *m_list;
    RowsModel *m_model;
};
