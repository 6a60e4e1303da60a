#pragma once
// The member page of the main window: the member list and its commands.

#include "core/Database.h"

#include <QWidget>

class QLineEdit;
class QTableView;
class RowsModel;
struct AppContext;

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

    RowsModel *model() const { return m_model; }
    QTableView *list() const { return m_list; }
    QLineEdit *searchEdit() const { return m_search; }

private:
    AppContext &m_ctx;
    QLineEdit *m_search;
    QTableView *m_list;
    RowsModel *m_model;
};
