#pragma once
// Picks a member: the introducer of a new one (every member but the walk-in
// card, narrowed by card or name), or the target card of a transfer (every
// card, narrowed by card number).

#include <QDialog>
#include <functional>

#include "core/Database.h"

class QLineEdit;
class QTableView;
class RowsModel;

class IntroducerPicker : public QDialog {
    Q_OBJECT
public:
    explicit IntroducerPicker(db::Database &db, QWidget *parent = nullptr);
    // Loads the members and empties the search; false on a database error.
    bool prepare();
    // The transfer's target: every card, narrowed to numbers containing cardText.
    bool prepareTargets(const QString &cardText);
    // After prepare(): a typed card number that is exactly one member's is
    // taken at once (chosen() gives it) and the picker is not needed.
    bool takeExact(const QString &typed);
    // The card number taken by "确定", Enter or a double click.
    QString chosen() const { return m_chosen; }
    QLineEdit *searchEdit() const { return m_search; }
    QTableView *list() const { return m_list; }
    RowsModel *model() const { return m_model; }
private:
    void take();
    bool load(const std::function<db::Rows()> &rows, const QString &text);
    db::Database &m_db;
    QLineEdit *m_search;
    QTableView *m_list;
    RowsModel *m_model;
    QString m_chosen;
    bool m_cardsOnly = false;
};
