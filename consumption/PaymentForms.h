#pragma once
// The payment dialogs of a checkout: "付款" (cash with change), "联合结帐"
// (split over card, cash, credit card and voucher) and "挂帐单" (hang the
// bill). The checks live in Payment.h; these windows only show and ask.

#include "consumption/Payment.h"
#include <QDialog>

#include <QPointer>
#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// "付款": the amount due, the amount tendered and the change.
class TxjjzForm : public QDialog {
    Q_OBJECT
public:
    explicit TxjjzForm(QWidget *parent = nullptr);
    // Due = tendered, change 0, focus on the tendered amount.
    void prepare(num::Money due);
    // "确定": accepts when the tendered amount covers the due amount.
    void confirm();
    QString tenderedText() const;

    QLineEdit *dueEdit() const { return m_due; }
    QLineEdit *tenderedEdit() const { return m_tendered; }
    QLineEdit *changeEdit() const { return m_change; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:

private:
    num::Money m_dueAmount;
    QLineEdit *m_due;
    QLineEdit *m_tendered;
    QLineEdit *m_change;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// "联合结帐": four channels, each a tick box with its amount.
class TlhjzForm : public QDialog {
    Q_OBJECT
public:
    enum Part { StoredValue, Cash, Credit, Voucher };

    explicit TlhjzForm(QWidget *parent = nullptr);
    // Every box unticked, every amount 0 and disabled; "储值卡支付" only
    // when the card may pay.
    void prepare(num::Money billAmount, num::Money balance, bool storedValueAvailable);
    // "确定": the split must add up and fit the balance, then "确定要结帐吗？".
    void confirm();
    consumption::JointInput input() const;

    QLineEdit *billEdit() const { return m_bill; }
    QCheckBox *box(Part p) const { return m_parts[p].box; }
    QLineEdit *amount(Part p) const { return m_parts[p].amount; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void ticked(int part, bool on);
    struct Row {
        QCheckBox *box = nullptr;
        QLineEdit *amount = nullptr;
    };
    std::array<Row, 4> m_parts;
    num::Money m_billAmount;
    num::Money m_balance;
    QLineEdit *m_bill;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// "挂帐单": who owes the hung bill.
class TgzdForm : public QDialog {
    Q_OBJECT
public:
    explicit TgzdForm(QWidget *parent = nullptr);
    // The customer's card, name, telephone and address and the bill's remark.
    void prepare(const consumption::HangRequest &request);
    // "挂单": asks about the amount, accepts on OK.
    void confirm();
    // The typed fields, trimmed.
    consumption::HangAnswer answer() const;

    QLineEdit *cardEdit() const { return m_card; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *telephoneEdit() const { return m_telephone; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    num::Money m_amount;
    QLineEdit *m_card;
    QLineEdit *m_name;
    QLineEdit *m_telephone;
    QLineEdit *m_address;
    QLineEdit *m_remark;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// The real dialogs behind a checkout; each is made once and reused.
class DialogPayments : public consumption::PaymentDialogs {
public:
    DialogPayments(AppContext &ctx, QWidget *parent);
    ~DialogPayments() override;
    DialogPayments(const DialogPayments &) = delete;
    DialogPayments &operator=(const DialogPayments &) = delete;

    std::optional<QString> cash(num::Money due) override;
    std::optional<consumption::JointInput> joint(num::Money billAmount, num::Money balance,
                                                 bool storedValueAvailable) override;
    std::optional<consumption::HangAnswer> hang(const consumption::HangRequest &request) override;

    TxjjzForm *cashForm() const { return m_cash; }
    TlhjzForm *jointForm() const { return m_joint; }
    TgzdForm *hangForm() const { return m_hang; }

private:
    QPointer<TxjjzForm> m_cash;
    QPointer<TlhjzForm> m_joint;
    QPointer<TgzdForm> m_hang;
};
