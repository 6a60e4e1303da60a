#pragma once
// "消费次数": the member's counted services, the ones used now and their
// employees; "计次消费": the counts of one service. Confirming writes the
// count consumption and prints "消费次数单" when "打印消费小票" is ticked.

#include "consumption/CountConsumption.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RowsModel;
class TygtcForm;
struct AppContext;

// "计次消费": one service.
class TxfcssForm : public QDialog {
    Q_OBJECT
public:
    TxfcssForm(AppContext &ctx, QWidget *parent = nullptr);
    // Opens for a row of 临时消费次数: "消费" ticked, the count "1".
    // True when the service was chosen (or reset).
    bool run(const QString &service, const QString &name);
    void confirm();

    QCheckBox *usedCheck() const { return m_used; }
    QLineEdit *countEdit() const { return m_count; }
    QLabel *nameLabel() const { return m_name; }
    TygtcForm *commissionForm() const { return m_commission; }

private:
    AppContext &m_ctx;
    QString m_service;
    QLabel *m_name;
    QCheckBox *m_used;
    QLineEdit *m_count;
    TygtcForm *m_commission;
};

class TxfcsForm : public QDialog {
    Q_OBJECT
public:
    TxfcsForm(AppContext &ctx, QWidget *parent = nullptr);
    // Shows the opened count consumption, modal; the result when it was written.
    std::optional<consumption::CountResult> run(const consumption::Customer &customer);

    void chooseRow(int row);  // a click on a row
    void confirm();           // "确定"

    QTableView *rowsList() const { return m_list; }
    RowsModel *rowsModel() const { return m_rows; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QCheckBox *printCheck() const { return m_print; }
    TxfcssForm *serviceForm() const { return m_service; }

private:
    void reload();

    AppContext &m_ctx;
    consumption::Customer m_customer;
    std::optional<consumption::CountResult> m_result;
    QLabel *m_card;
    QLabel *m_name;
    RowsModel *m_rows;
    QTableView *m_list;
    QLineEdit *m_remark;
    QCheckBox *m_print;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    TxfcssForm *m_service;
};
