#pragma once
// "计次续费": picks one service item and the counts bought for it, and puts
// them into 临时计次充值. One dialog for the member add dialog (add-member
// mode) and the count recharge dialog (top-up and add modes).

#include "core/Money.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RowsModel;
namespace db { class Database; }

class TjcxfForm : public QDialog {
    Q_OBJECT
public:
    explicit TjcxfForm(db::Database &db, QWidget *parent = nullptr);

    // Add-member mode: an empty, editable number with the search.
    void prepareAddMember();
    // Add mode of the count recharge: the same empty number with the search.
    void prepareAdd() { prepareAddMember(); }
    // Top-up mode: the item's number and name fixed, the search hidden.
    void prepareTopUp(const QString &number, const QString &name);
    // The fee the last confirm put into the scratch table (the caller's total rises by it).
    num::Money addedFee() const { return m_addedFee; }

    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *countsEdit() const { return m_counts; }
    QLineEdit *feeEdit() const { return m_fee; }
    QLabel *nameLabel() const { return m_name; }
    QPushButton *searchButton() const { return m_searchButton; }
    QTableView *serviceList() const { return m_list; }
    QWidget *searchPanel() const { return m_panel; }

    void confirm();

private:
    void openSearch();
    void takeService();
    void hideSearch();
    db::Database &m_db;
    QLineEdit *m_number;
    QLabel *m_name;
    QPushButton *m_searchButton;
    QLineEdit *m_counts;
    QLineEdit *m_fee;
    QWidget *m_panel;
    QTableView *m_list;
    RowsModel *m_model;
    num::Money m_addedFee;
};
