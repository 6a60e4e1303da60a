#pragma once
// "收费确定" of the bill dialog: a new bill is paid and written, a viewed bill
// keeps its new remark, a hung bill is settled. Every check and every
// sub-dialog comes first; then all writes run in one transaction, so a
// failure leaves no trace and the open bill stays for another try. The SMS
// notice and the receipt come after, from what the result hands back.

#include "consumption/Bill.h"
#include "consumption/Customer.h"
#include "consumption/Payment.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace db { class Database; }

namespace consumption {

struct CheckoutInput {
    Channel channel = Channel::Cash;
    QString billAmountText;  // "此次消费金额共计："
    QString pointsBaseText;  // "消费" … "元积一分"
    QString remark;          // "消费备注："
    QString op;              // the current operator
    bool consumptionSms = false;  // the consumption SMS setting of the SMS state
    QDateTime now = QDateTime::currentDateTime();
};

struct ReceiptLine {
    QString name;
    num::Quantity quantity;
    num::Money amount;  // the discounted line amount
};

// What the consumption receipt prints.
struct Receipt {
    QString customerName;  // the name typed in the hang dialog for a hung bill
    QString card;
    QDateTime time;
    num::Money amount;
    QString method;  // 付款方式 as written
    QList<ReceiptLine> lines;
};

// A consumption SMS is due for this member (the window checks the login).
struct ConsumptionNotice {
    QString name;
    QString card;
    QString mobile;
    num::Money amount;
};

struct CheckoutResult {
    Outcome outcome;       // refused or abandoned: nothing was written
    bool written = false;
    QString number;        // the record's 消费编号
    num::Money amount;     // X
    Paid paid;
    num::Money change;     // cash: tendered − due, shown only
    qint64 pointsEarned = 0;  // Q
    // The member afterwards, for the page.
    num::Money balance;
    num::Money cumulative;
    qint64 points = 0;
    std::optional<QString> newLevel;
    std::optional<Receipt> receipt;             // new bill
    std::optional<ConsumptionNotice> notice;    // new bill, setting on, mobile known
};

CheckoutResult checkout(db::Database &db, const Bill &bill, const Customer &customer, const CheckoutInput &in,
                        PaymentDialogs &dialogs);

// The discount method's cash credit W for a bill of amount X on cumulative F
// (kind 2: each passed multiple of step S credits cash C).
num::Money cashConversion(const db::Database &db, const QString &discountMethod, num::Money cumulative,
                          num::Money amount);

// The cash a kind-2 method puts on a card (or a return takes back) is booked
// as a 会员充值 row of the type kCashCreditType (paid 0, credited the amount),
// tied by its remark to the record's number: a deletion then gives back
// exactly what the record moved.
inline const QString kCashCreditType = QStringLiteral("消费返现");
struct CashCredit {
    QString number;  // the bill or return that moved it
    bool isReturn = false;
    QString card, name, level, op;
    QDateTime when;
    num::Money amount;  // below zero for a take-back
};
void bookCashCredit(db::Database &db, const CashCredit &c);
// What the record's rows moved onto the card (0 when none).
num::Money cashCreditOf(const db::Database &db, const QString &number);
void dropCashCredit(db::Database &db, const QString &number);

namespace msg {
inline const QString kNoLines = QStringLiteral("请选择消费商品！");
inline const QString kPointsBaseZero = QStringLiteral("积分基数不能是零！");
inline const QString kBalanceShort = QStringLiteral("会员卡内余额不足，请选择其它消费方式！");
// A deletion that cannot take back the cash a kind-2 method credited.
QString cashCreditShort(num::Money balance, num::Money credit);
inline const QString kHungRecordGone = QStringLiteral("该挂帐单的消费记录已不存在，不能结帐！");
inline const QString kSettled = QStringLiteral("已结帐");
inline const QString kHung = QStringLiteral("挂单");
}  // namespace msg

}  // namespace consumption
