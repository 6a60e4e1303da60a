#pragma once
// The recharge windows: "会员续费" (ThyxfForm), "会员计次充值" (ThyjcczForm)
// and "会员套餐充值" (ThytcczForm). Thin: they read their inputs, call the
// commands of Recharge.h / CountRecharge.h, and after the commit show the
// receipt in the print preview and send the recharge SMS.

#include "stored_value/CountRecharge.h"
#include "stored_value/Recharge.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RowsModel;
class TjcxfForm;
class TtaocszForm;
class TxztcForm;
struct AppContext;
namespace sms { struct State; }

class ThyxfForm : public QDialog {
    Q_OBJECT
public:
    ThyxfForm(AppContext &ctx, sms::State &sms, QWidget *parent = nullptr);

    void prepare(const recharge::Member &member, recharge::Mode mode);
    // Set once "确定" committed.
    const std::optional<recharge::Done> &done() const { return m_done; }

    QLineEdit *paidEdit() const { return m_paid; }
    QLineEdit *bonusEdit() const { return m_bonus; }
    QLineEdit *creditedEdit() const { return m_credited; }
    QComboBox *paymentBox() const { return m_payment; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QCheckBox *printCheck() const { return m_print; }
    QLabel *valueLabel(const QString &name) const;

    void confirm();

private:
    void paidChanged();
    void bonusChanged();
    AppContext &m_ctx;
    sms::State &m_sms;
    recharge::Member m_member;
    recharge::Mode m_mode = recharge::Mode::Member;
    std::optional<recharge::Done> m_done;
    QLabel *m_card, *m_name, *m_method, *m_balance;
    QLineEdit *m_paid, *m_bonus, *m_credited, *m_remark;
    QComboBox *m_payment;
    QCheckBox *m_print;
};

// The part the count and package dialogs share: the member, the list of
// 临时计次充值, the payment method and "打印小票".
class CountDialogBase : public QDialog {
    Q_OBJECT
public:
    CountDialogBase(AppContext &ctx, sms::State &sms, QWidget *parent);

    const std::optional<countrecharge::Done> &done() const { return m_done; }
    QTableView *itemsList() const { return m_list; }
    RowsModel *itemsModel() const { return m_model; }
    QComboBox *paymentBox() const { return m_payment; }
    QCheckBox *printCheck() const { return m_print; }
    QLabel *valueLabel(const QString &name) const;
    QPushButton *button(const QString &caption) const;

protected:
    void showMember(const countrecharge::Member &m);
    void reloadItems();
    // After the commit: the receipt when ticked, the SMS when due, then close.
    void finish(const countrecharge::Done &d, bool package, const QString &packageName);

    AppContext &m_ctx;
    sms::State &m_sms;
    countrecharge::Member m_member;
    std::optional<countrecharge::Done> m_done;
    QLabel *m_card, *m_name, *m_method;
    QTableView *m_list;
    RowsModel *m_model;
    QComboBox *m_payment;
    QCheckBox *m_print;
    class QVBoxLayout *m_layout;
    class QHBoxLayout *m_extra;    // the dialog's own line above the buttons
    class QHBoxLayout *m_buttons;
};

class ThyjcczForm : public CountDialogBase {
    Q_OBJECT
public:
    ThyjcczForm(AppContext &ctx, sms::State &sms, QWidget *parent = nullptr);

    void prepare(const countrecharge::Member &member);
    TjcxfForm *itemForm() const { return m_item; }
    QLabel *totalLabel() const { return m_total; }

    void topUp();    // "续费"
    void addItem();  // "添加项目"
    void remove();   // "删除"
    void confirm();  // "确定"

private:
    void showTotal();
    TjcxfForm *m_item;
    QLabel *m_total;
};

class ThytcczForm : public CountDialogBase {
    Q_OBJECT
public:
    ThytcczForm(AppContext &ctx, sms::State &sms, QWidget *parent = nullptr);

    void prepare(const countrecharge::Member &member);
    QLabel *packageLabel() const { return m_packageLabel; }
    TxztcForm *picker() const { return m_picker; }
    TtaocszForm *packageList() const { return m_packages; }
    const std::optional<countrecharge::Chosen> &chosen() const { return m_chosen; }

    void setUp();    // "套餐设置"
    void choose();   // "选择套餐"
    void confirm();  // "确定"

private:
    QLabel *m_packageLabel;
    QPushButton *m_choose;
    TxztcForm *m_picker;
    TtaocszForm *m_packages;
    std::optional<countrecharge::Chosen> m_chosen;
};

// The entries of the member page and of the bill dialog: each runs the
// opening checks, the dialog, and answers whether something was written.
namespace rechargeui {

bool rechargeMember(AppContext &ctx, sms::State &sms, const QString &card, QWidget *parent);
// The bill's "续费": the figures the bill shows afterwards.
std::optional<recharge::Done> rechargeFromBill(AppContext &ctx, sms::State &sms, const QString &card,
                                               QWidget *parent);
bool countRecharge(AppContext &ctx, sms::State &sms, const QString &card, QWidget *parent);
bool packageRecharge(AppContext &ctx, sms::State &sms, const QString &card, QWidget *parent);

}  // namespace rechargeui
