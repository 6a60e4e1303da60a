#pragma once
// Picks the member who introduced a new one: every member but the walk-in
// card, narrowed by "会员查询：".

#include <QDialog>

class QLineEdit;
class QTableView;
class RowsModel;
namespace db { class Database; }

class IntroducerPicker : public QDialog {
    Q_OBJECT
public:
    explicit IntroducerPicker(db::Database &db, QWidget *parent = nullptr);
    // Loads the members and empties the search; false on a database error.
    bool prepare();
    // The card number taken by "确定" or a double click.
    QString chosen() const { return m_chosen; }
    QLineEdit *searchEdit() const { return m_search; }
    QTableView *list() const { return m_list; }
    RowsModel *model() const { return m_model; }
private:
    void take();
    db::Database &m_db;
    QLineEdit *m_search;
    QTableView *m_list;
    RowsModel *m_model;
    QString m_chosen;
};
