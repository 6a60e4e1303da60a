#pragma once
// "员工提成": the serving employees' shares of one bill line, each taken
// with "多员工提成设置".

#include "consumption/Commission.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RowsModel;
struct AppContext;

// "多员工提成设置": one employee's share.
class TtcszForm : public QDialog {
    Q_OBJECT
public:
    explicit TtcszForm(QWidget *parent = nullptr);
    // Offers the share of employee within the open session.
    void prepare(consumption::CommissionSession *session, const QString &employee);

    QLineEdit *shareEdit() const { return m_share; }
    QLabel *textLabel() const { return m_text; }
    void confirm();

private:
    consumption::CommissionSession *m_session = nullptr;
    QString m_employee;
    QLabel *m_text;
    QLabel *m_label;
    QLabel *m_unit;
    QLineEdit *m_share;
};

class TygtcForm : public QDialog {
    Q_OBJECT
public:
    TygtcForm(AppContext &ctx, QWidget *parent = nullptr);
    ~TygtcForm() override;

    // Opens the dialog for a line, modal. Names holds the chosen employees,
    // each followed by ";" (for count consumption); empty when nothing was booked.
    QString run(const consumption::CommissionRequest &request);

    // Commands.
    void addShare();
    void removeShare();
    void confirm();

    QTableView *availableList() const { return m_availableList; }
    QTableView *chosenList() const { return m_chosenList; }
    QPushButton *addButton() const { return m_add; }
    TtcszForm *shareForm() const { return m_shareForm; }

private:
    void reload();
    QString currentName(QTableView *view, RowsModel *model) const;

    AppContext &m_ctx;
    std::unique_ptr<consumption::CommissionSession> m_session;
    QString m_names;
    QLabel *m_number;
    QLabel *m_name;
    QLabel *m_price;
    QLabel *m_quantity;
    RowsModel *m_available;
    RowsModel *m_chosen;
    QTableView *m_availableList;
    QTableView *m_chosenList;
    QPushButton *m_add;
    QPushButton *m_remove;
    QPushButton *m_ok;
    TtcszForm *m_shareForm;
};
