#pragma once
// Payment channels, the checks of the cash and joint-checkout dialogs, and
// the dialogs a checkout opens (the window shows real ones, tests script them).

#include "core/Money.h"
#include "core/Outcome.h"

#include <QString>
#include <optional>

namespace consumption {

enum class Channel { StoredValue, Cash, WeChat, Alipay, CreditCard, Voucher, Joint, Hang };

// The choice's caption in the bill dialog; for a single channel also the
// 付款方式 written.
QString channelName(Channel c);

// The amounts written to the channel columns of 会员消费, and 付款方式.
struct Paid {
    num::Money storedValue;  // 储值卡
    num::Money cash;         // 现金
    num::Money credit;       // 信用卡
    num::Money wechat;       // 微信
    num::Money alipay;       // 支付宝
    num::Money voucher;      // 代金券
    QString method;
};

// Object names of the payment dialogs' inputs.
namespace field {
inline const QString tendered = QStringLiteral("fkje");
inline const QString jointStoredValue = QStringLiteral("czk");
inline const QString jointCash = QStringLiteral("xj");
inline const QString jointCredit = QStringLiteral("xyk");
inline const QString jointVoucher = QStringLiteral("djq");
}  // namespace field

// ---- cash dialog "付款"

// "找零金额": tendered − due as "0.00"; empty while the tendered text is not a number.
QString changeText(num::Money due, const QString &tenderedText);
// "确定": the tendered amount (a money field) must cover the due amount.
Outcome checkCash(num::Money due, const QString &tenderedText);

// ---- joint-checkout dialog "联合结帐"

struct JointInput {
    bool storedValue = false;  // 储值卡支付
    bool cash = false;         // 用现金支付
    bool credit = false;       // 信用卡支付
    bool voucher = false;      // 代金券支付
    QString storedValueText, cashText, creditText, voucherText;  // amounts as typed
};

// Ticking a box proposes X minus the three other amounts.
num::Money amountOnTick(num::Money billAmount, num::Money other1, num::Money other2, num::Money other3);

struct JointCheck {
    Outcome outcome;
    Paid paid;  // when accepted
};
// "确定": no ticked amount below zero, amounts must add up to X to the cent,
// the card amount must not pass the balance, then "确定要结帐吗？" (no
// question when asker is null).
JointCheck checkJoint(num::Money billAmount, num::Money balance, const JointInput &in, Asker *asker);

// ---- hang dialog "挂帐单"

struct HangRequest {
    QString number;  // the consumption number proposed for the bill
    num::Money amount;
    QString remark;  // the bill's remark, trimmed
    QString card, name, telephone, address;
};
struct HangAnswer {
    QString name, telephone, address, remark;  // as typed
};
// "挂单" in the hang dialog: "此单的挂账金额为…元，是否确定？".
bool confirmHang(Asker &asker, num::Money amount);

// The sub-dialogs of a checkout. Each returns nothing when abandoned.
class PaymentDialogs {
public:
    virtual ~PaymentDialogs() = default;
    // "付款": the tendered amount as accepted.
    virtual std::optional<QString> cash(num::Money due) = 0;
    // "联合结帐": ticks and amounts as accepted. storedValueAvailable tells
    // whether "储值卡支付" may be ticked.
    virtual std::optional<JointInput> joint(num::Money billAmount, num::Money balance, bool storedValueAvailable) = 0;
    // "挂帐单": the typed fields.
    virtual std::optional<HangAnswer> hang(const HangRequest &request) = 0;
};

namespace msg {
inline const QString kTenderedShort = QStringLiteral("付款金额小于应付金额，请重新输入！");
inline const QString kSplitMismatch = QStringLiteral("付款金额不等于结算金额，请重新输入！");
inline const QString kSplitOverBalance = QStringLiteral("储值卡余额不足，请重新输入！");
inline const QString kConfirmCheckout = QStringLiteral("确定要结帐吗？");
inline const QString kJointMethod = QStringLiteral("联合");
}  // namespace msg

}  // namespace consumption
