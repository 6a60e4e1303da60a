#pragma once
// "会员消费": the bill dialog. Lines by barcode, the goods panel, the
// choose-goods dialog and the price dialogs; "收费确定" charges the bill and
// then prints the receipt and sends the consumption SMS.

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/Customer.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class GoodsPanel;
class RowsModel;
class TxgdjForm;
class TxzxfspForm;
class TygtcForm;
struct AppContext;
namespace sms { struct State; }

// The member password check before a bill through the window "验证密码",
// without a message of its own: the refusal comes from the opening command.
class PasswordDialog : public consumption::PasswordCheck {
public:
    PasswordDialog(AppContext &ctx, QWidget *parent) : m_ctx(ctx), m_parent(parent) {}
    bool verify(const QString &card, const QString &name) override;

private:
    AppContext &m_ctx;
    QWidget *m_parent;
};

class TzjhyxfForm : public QDialog {
    Q_OBJECT
public:
    TzjhyxfForm(AppContext &ctx, QWidget *parent = nullptr);

    // The SMS state of the main window, for the consumption notice.
    void setSmsState(sms::State *state) { m_sms = state; }

    // Shows the opened bill, modal. The checkout's result when "收费确定"
    // wrote; nothing when the dialog was closed without it.
    std::optional<consumption::CheckoutResult> run(const consumption::Bill &bill,
                                                   const consumption::Customer &customer);

    // Commands.
    void entryEntered();  // Enter in "请输入商品编码或名称："
    void query();         // "查询"
    void browse();        // "浏览"
    void removeLine();    // "删除"
    void changeLine();    // "修改单价及折扣"
    void confirm();       // "收费确定"
    void followCard();    // the card's figures again, after a commit elsewhere
    void showCardFigures();  // 会员积分, 累计消费 and 卡内余额 as m_customer holds them
    void recharge();      // "续费": the recharge dialog for the bill's card

    const consumption::Bill &bill() const { return m_bill; }
    QLineEdit *entryEdit() const { return m_entry; }
    QTableView *linesList() const { return m_linesList; }
    RowsModel *linesModel() const { return m_lines; }
    GoodsPanel *goodsPanel() const { return m_panel; }
    QLabel *amountTotalLabel() const { return m_amountTotal; }
    QLineEdit *billAmountEdit() const { return m_billAmount; }
    QLineEdit *pointsBaseEdit() const { return m_pointsBase; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QCheckBox *printCheck() const { return m_print; }
    QLineEdit *copiesEdit() const { return m_copies; }
    QRadioButton *channelButton(consumption::Channel c) const;
    QPushButton *button(const QString &caption) const;
    TxzxfspForm *chooser() const { return m_chooser; }
    TxgdjForm *changeForm() const { return m_change; }
    TygtcForm *commissionForm() const { return m_commission; }
    // The member data of the group "会员信息" by object name.
    QLabel *memberLabel(const QString &name) const;

private:
    void fill();
    void reloadLines();
    void showTotal(const QString &text);
    void afterAdded(const consumption::LineAdded &added);
    void askCommission(const consumption::LineAdded &added);
    void addFromPanel(const QString &number, const QString &quantityText);
    void closePanel();
    void showPanel(const db::Rows &rows, const QString &filter);
    void hidePanel();
    static constexpr int kLinesHeight = 170;
    static constexpr int kLinesHeightWithPanel = 90;
    QSize m_sizeBeforePanel;
    consumption::Channel chosenChannel() const;
    void afterCheckout(const consumption::CheckoutResult &r, const QDateTime &now);

    AppContext &m_ctx;
    sms::State *m_sms = nullptr;
    consumption::Bill m_bill;
    consumption::Customer m_customer;
    std::optional<consumption::CheckoutResult> m_result;

    QLabel *m_cardValue;
    QLabel *m_nameValue;
    QLabel *m_levelValue;
    QLabel *m_pointsValue;
    QLabel *m_cumulativeValue;
    QLabel *m_balanceValue;
    QLineEdit *m_entry;
    QPushButton *m_query;
    QPushButton *m_browse;
    QPushButton *m_remove;
    QPushButton *m_recharge;
    GoodsPanel *m_panel;
    RowsModel *m_lines;
    QTableView *m_linesList;
    QLabel *m_date;
    QLabel *m_number;
    QLabel *m_amountTotal;
    QButtonGroup *m_channels;
    QLineEdit *m_billAmount;
    QLineEdit *m_pointsBase;
    QLineEdit *m_remark;
    QCheckBox *m_print;
    QLineEdit *m_copies;
    QPushButton *m_confirm;
    QPushButton *m_close;
    TxzxfspForm *m_chooser;
    TxgdjForm *m_change;
    TygtcForm *m_commission;
};
