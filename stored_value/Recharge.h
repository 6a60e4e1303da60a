#pragma once
// "会员续费": money paid onto a card. The opening checks, the proposed bonus of
// the discount method, and the confirm that credits the card, awards points,
// moves the level and books the 会员充值 row in one transaction. Printing and
// the SMS notice come after the commit, from the window.

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace sms { struct State; }

namespace recharge {

inline const QString kFunction = QStringLiteral("会员续费");
inline const QString kWalkInRefused = QStringLiteral("0000为系统默认的会员，不能续费！");
inline const QString kNotUsableMember = QStringLiteral("该会员卡的状态是不可用，不能续费！");
inline const QString kNotUsableBill = QStringLiteral("该会员卡的状态是不可用，不能充值！");
inline const QString kZero = QStringLiteral("续费金额不能是零！");
inline const QString kBelowZero = QStringLiteral("冲减后的卡内余额不能小于零！");
inline const QString kGone = QStringLiteral("该会员已不存在，不能续费！");
inline const QString kStoredValueType = QStringLiteral("储值充值");
inline const QString kCountType = QStringLiteral("计次充值");
inline const QString kPackageType = QStringLiteral("套餐充值");

// The payment methods of every recharge dialog, the first is the default.
QStringList paymentMethods();

// Object names of the dialog's inputs.
namespace field {
inline const QString paid = QStringLiteral("paidEdit");
inline const QString bonus = QStringLiteral("bonusEdit");
inline const QString credited = QStringLiteral("creditedEdit");
}  // namespace field

// Where the dialog is opened from: the member page or a member's bill.
enum class Mode { Member, Bill };

// The member as the dialog keeps him from its opening.
struct Member {
    QString card;
    QString name;
    QString level;              // 会员卡等级 at opening, booked on the 会员充值 row
    QString method;             // 优惠方式
    QString methodDescription;  // 优惠说明
    QString mobile;             // 联系电话
    num::Money balance;         // 卡内余额 at opening, for the display
    num::Rate multiplier = num::Rate::one();  // 优惠量: the deposit multiplier M
};

struct Opening {
    Outcome outcome;  // not ok: refused (a message) or stopped silently (none)
    std::optional<Member> member;
};

// The opening checks in their order: permission, walk-in card, the member
// row, its state, its discount method. An empty card does nothing.
Opening open(const db::Database &db, const QString &op, const QString &card, Mode mode);

// Proposed amounts: bonus B = P × (M − 1), set to the nearest hundredth
// (halves away from zero) as its field takes it, and credited C = P + B.
num::Money proposedBonus(num::Money paid, num::Rate multiplier);
inline num::Money credited(num::Money paid, num::Money bonus) { return paid + bonus; }

struct Input {
    QString paid;     // 交费金额
    QString bonus;    // 赠送金额
    QString payment;  // 付款方式
    QString remark;   // 备注信息
};

// What a committed recharge leaves for the receipt, the SMS and the bill.
struct Done {
    num::Money paid;
    num::Money credited;
    num::Money balance;     // the card's new balance
    qint64 points = 0;      // the card's new points
    QString payment;
    QDateTime at;
    std::optional<QString> newLevel;  // set when the level moved
    bool notice = false;    // the recharge SMS is due (setting on, mobile known)
};

struct Result {
    Outcome outcome;
    std::optional<Done> done;
};

// "确定": checks in their order, then one transaction.
Result confirm(db::Database &db, const QString &op, const sms::State &sms, const Member &member, const Input &in,
               const QDateTime &now = QDateTime::currentDateTime());

// The 会员充值 row every recharge writes (checkout's cash credit, a refund,
// a new or imported member's deposit too), with the desk that writes it.
struct RechargeRow {
    QString card, name, level;
    QVariant at;  // 交费日期
    QString payment;
    num::Money paid;      // 交费金额
    num::Money credited;  // 实际到账
    QString op, remark, type;
};
void insertRechargeRow(db::Database &db, const RechargeRow &r);

}  // namespace recharge
