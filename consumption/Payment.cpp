/*
 * Holds the rules of paying that need no window: captions of the channels, the change, and the
 * checks behind the cash, joint and hang dialogs. Typed text is parsed to num::Money first, and a
 * refusal carries the message and, for a faulty field, its object name. The functions keep no
 * state, so a dialog may call them at every keystroke and again on confirming.
 */
#include "consumption/Payment.h"

#include "core/Money.h"
#include "core/Numbers.h"

namespace consumption {

QString channelName(Channel c)
{
    switch (c) {
    case Channel::StoredValue: return QStringLiteral("储值卡");
    case Channel::Cash: return QStringLiteral("现金");
    case Channel::WeChat: return QStringLiteral("微信");
    case Channel::Alipay: return QStringLiteral("支付宝");
    case Channel::CreditCard: return QStringLiteral("信用卡");
    case Channel::Voucher: return QStringLiteral("代金券");
    case Channel::Joint: return QStringLiteral("联合结帐");
    case Channel::Hang: return QStringLiteral("挂单");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new channel lacks a caption.
    return {};
}

QString changeText(num::Money due, const QString &tenderedText)
{
    const auto t = num::Money::parse(tenderedText);
    // Not clamped at zero: 100 tendered for 88 gives 12, and 50 gives minus 38 while the cashier
    // is still typing.
    if (!t)
        return {};
    return (*t - due).twoDecimals();
}

Outcome checkCash(num::Money due, const QString &tenderedText)
{
    const QString label = QStringLiteral("付款金额");
    num::ParseError why{};
    const auto t = num::Money::parse(tenderedText, &why);
    if (!t)
        return Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label) : num::outOfRange(label),
                               Icon::Error, field::tendered);
    // Paying the exact amount is accepted; only less than the due amount is refused.
    if (*t < due)
        return Outcome::refuse(msg::kTenderedShort, Icon::Warning, field::tendered);
    return Outcome::done();
}

num::Money amountOnTick(num::Money billAmount, num::Money other1, num::Money other2, num::Money other3)
{
    // May fall below zero: a bill of 100 with 120 in the other parts proposes minus 20, which
    // checkJoint refuses.
    return billAmount - other1 - other2 - other3;
}

JointCheck checkJoint(num::Money billAmount, num::Money balance, const JointInput &in, Asker *asker)
{
    struct Part {
        bool ticked;
        const QString *text;
        const char *label;
        const QString *focus;
        num::Money value{};
    };
    // The order is fixed: the code below reads stored value, cash, credit and voucher as parts[0]
    // to parts[3].
    Part parts[] = {{in.storedValue, &in.storedValueText, "储值卡支付", &field::jointStoredValue},
                    {in.cash, &in.cashText, "用现金支付", &field::jointCash},
                    {in.credit, &in.creditText, "信用卡支付", &field::jointCredit},
                    {in.voucher, &in.voucherText, "代金券支付", &field::jointVoucher}};
    JointCheck out;
    num::Money sum;
    int ticked = 0;
    for (Part &p : parts) {
        if (!p.ticked)
            continue;  // an unticked amount is 0
        const QString label = QString::fromUtf8(p.label);
        num::ParseError why{};
        const auto v = num::Money::parse(*p.text, &why);
        if (!v) {
            out.outcome = Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label)
                                                                             : num::outOfRange(label),
                                          Icon::Error, *p.focus);
            return out;
        }
        // A part below zero would pay money onto the card or out of the till.
        if (v->isNegative()) {
            out.outcome = Outcome::refuse(num::belowZero(label), Icon::Error, *p.focus);
            return out;
        }
        p.value = *v;
        sum += p.value;
        ++ticked;
    }
    // With nothing ticked the sum is 0, so only a bill of 0 gets past this point.
    if (sum != billAmount) {
        out.outcome = Outcome::refuse(msg::kSplitMismatch, Icon::Warning);
        return out;
    }
    if (in.storedValue && parts[0].value > balance) {
        out.outcome = Outcome::refuse(msg::kSplitOverBalance, Icon::Warning, field::jointStoredValue);
        return out;
    }
    // Asked last, so the operator confirms only amounts that have passed the checks.
    if (asker && !asker->confirm(msg::kConfirmCheckout)) {
        out.outcome = Outcome::refuse(QString());
        return out;
    }
    out.paid.storedValue = parts[0].value;
    out.paid.cash = parts[1].value;
    out.paid.credit = parts[2].value;
    out.paid.voucher = parts[3].value;
    // Ticks are counted, not amounts: cash 100 with a ticked voucher of 0 is still written as
    // joint.
    if (ticked == 1)
        out.paid.method = in.storedValue ? channelName(Channel::StoredValue)
                        : in.cash        ? channelName(Channel::Cash)
                        : in.credit      ? channelName(Channel::CreditCard)
                                         : channelName(Channel::Voucher);
    else
        out.paid.method = msg::kJointMethod;
    return out;
}

bool confirmHang(Asker &asker, num::Money amount)
{
    return asker.confirm(QStringLiteral("此单的挂账金额为") + amount.shortest() + QStringLiteral("元，是否确定？"));
}

}  // namespace consumption
