#pragma once
// "选择退款方式": cash or back to the card. "会员退货": the goods of one bill
// coming back, with the amount refunded and the points taken back.

#include "consumption/Returns.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class RowsModel;
struct AppContext;
namespace sms { struct State; }

class TxztkfsForm : public QDialog {
    Q_OBJECT
public:
    explicit TxztkfsForm(QWidget *parent = nullptr);
    // Opens on the way the record was paid; the choice, or nothing when cancelled.
    std::optional<consumption::Refund> choose(const consumption::RefundOffer &offer);

    QRadioButton *cashChoice() const { return m_cash; }
    QRadioButton *cardChoice() const { return m_card; }
    QRadioButton *asPaidChoice() const { return m_asPaid; }
    QLabel *recordLabel() const { return m_record; }

private:
    QLabel *m_record;
    QLabel *m_asPaidNote;
    QRadioButton *m_cash;
    QRadioButton *m_card;
    QRadioButton *m_asPaid;
};

// The refund question through the real dialog.
class RefundByDialog : public consumption::RefundDialog {
public:
    explicit RefundByDialog(TxztkfsForm *form) : m_form(form) {}
    std::optional<consumption::Refund> choose(const consumption::RefundOffer &offer) override
    {
        return m_form->choose(offer);
    }

private:
    TxztkfsForm *m_form;
};

class ThythForm : public QDialog {
    Q_OBJECT
public:
    ThythForm(AppContext &ctx, QWidget *parent = nullptr);
    void setSmsState(sms::State *state) { m_sms = state; }

    // Shows the opened return, modal; the result when it was written.
    std::optional<consumption::ReturnResult> run(const consumption::ReturnSession &session,
                                                 const consumption::Customer &customer);

    // Commands.
    void entryEntered();  // Enter in "请输入商品编码或名称："
    void query();         // "查询"
    void panelChosen();   // "确定" of the goods panel
    void removeLine();    // "删除"
    void confirm();       // "确定"

    const consumption::ReturnSession &session() const { return m_session; }
    QLineEdit *entryEdit() const { return m_entry; }
    QFrame *goodsPanel() const { return m_panel; }
    QTableView *panelList() const { return m_panelList; }
    QLineEdit *quantityEdit() const { return m_quantity; }
    QTableView *linesList() const { return m_linesList; }
    RowsModel *linesModel() const { return m_lines; }
    QLabel *amountTotalLabel() const { return m_amountTotal; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *pointsBaseEdit() const { return m_pointsBase; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QCheckBox *printCheck() const { return m_print; }
    TxztkfsForm *refundForm() const { return m_refund; }
    QLabel *memberLabel(const QString &name) const;

private:
    void reloadLines();
    void openPanel(const QString &filter);
    void closePanel();

    AppContext &m_ctx;
    sms::State *m_sms = nullptr;
    consumption::ReturnSession m_session;
    consumption::Customer m_customer;
    std::optional<consumption::ReturnResult> m_result;
    QLabel *m_original;
    QLineEdit *m_entry;
    QFrame *m_panel;
    RowsModel *m_panelRows;
    QTableView *m_panelList;
    QLineEdit *m_quantity;
    RowsModel *m_lines;
    QTableView *m_linesList;
    QLabel *m_amountTotal;
    QLineEdit *m_amount;
    QLineEdit *m_pointsBase;
    QLineEdit *m_remark;
    QCheckBox *m_print;
    TxztkfsForm *m_refund;
};
