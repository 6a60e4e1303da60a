#pragma once
// Card levels (储值卡等级) and discount methods (优惠方式): the checks and
// writes of their dialogs, the descriptions, and the level-by-points rule.

#include "core/Money.h"
#include "core/Outcome.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace db { class Database; }

namespace levels {

inline const QString kWalkInLevel = QStringLiteral("无卡客户");
inline const QString kOrdinaryLevel = QStringLiteral("普通会员");
inline const QString kNoDiscount = QStringLiteral("不优惠");
inline const QString kDepositKind = QStringLiteral("存款优惠");
inline const QString kCashKind = QStringLiteral("消费金额转现金");
inline const QString kDeleteQuestion = QStringLiteral("您确定删除本记录吗？");

// Object names of the dialog inputs a refusal puts the focus on.
namespace field {
inline const QString code = QStringLiteral("hykbh");
inline const QString name = QStringLiteral("hykjb");
inline const QString serviceRate = QStringLiteral("fwzk");
inline const QString productRate = QStringLiteral("cpzk");
inline const QString lower = QStringLiteral("jfqjs");
inline const QString upper = QStringLiteral("jfqjx");
inline const QString number = QStringLiteral("bh");
inline const QString discountName = QStringLiteral("yhmc");
inline const QString multiplier = QStringLiteral("yhl");
inline const QString step = QStringLiteral("ljxf");
inline const QString cash = QStringLiteral("zhxj");
}  // namespace field

// ---- field rules, applied when an input is left

// A rate: empty or above 1 becomes "1"; anything else stays as typed.
QString rateLeft(const QString &text);
// A points bound: empty becomes "0".
QString boundLeft(const QString &text);
// The multiplier: empty becomes "1".
QString multiplierLeft(const QString &text);

// ---- levels

struct LevelInput {
    QString code;         // 会员卡编号
    QString name;         // 会员卡等级
    QString serviceRate;  // 服务折扣, as typed
    QString productRate;  // 产品折扣
    QString lower;        // 积分区间（上）
    QString upper;        // 积分区间（下）
};

// The dialog's values for a row: rates "0.00", bounds as integers.
LevelInput levelForEdit(const db::Database &db, qint64 id);

// Checks in their order, then inserts (id empty) or updates the row with that 编号.
Outcome saveLevel(db::Database &db, const LevelInput &in, std::optional<qint64> id);

// "修改" on a row of this name: refused for the walk-in level.
Outcome canModifyLevel(const QString &name);
// "删除": refuses the two fixed levels, asks, deletes the row with that 编号.
Outcome deleteLevel(db::Database &db, qint64 id, const QString &name, Asker &asker);

// ---- discount methods

enum class Kind { Deposit = 1, Cash = 2 };

struct DiscountInput {
    QString number;      // 编号
    QString name;        // 优惠名称
    Kind kind = Kind::Deposit;
    QString multiplier;  // kind 1, as typed
    QString step;        // kind 2, 累计消费
    QString cash;        // kind 2, 转换现金
};

// 优惠说明 as the dialog builds it. Kind 1 takes the multiplier as typed;
// kind 2 the two amounts in shortest decimal form.
QString depositDescription(const QString &multiplierText);
QString cashDescription(num::Money step, num::Money cash);

// The dialog's values for the row with this 编号 (multiplier "0.00" for kind 1,
// the two amounts for kind 2); empty when the row is gone.
std::optional<DiscountInput> discountForEdit(const db::Database &db, const QString &number);

// Checks in their order, then inserts (add) or updates the row by 编号.
Outcome saveDiscount(db::Database &db, const DiscountInput &in, bool add);

Outcome canModifyDiscount(const QString &name);
Outcome deleteDiscount(db::Database &db, const QString &number, const QString &name, Asker &asker);

// ---- level by points

// The level a member with points P and level L moves to: the first level row
// in table order whose range holds P and whose name is not L. Empty when none.
// The walk-in level is never a member's target.
std::optional<QString> levelByPoints(const db::Database &db, qint64 points, const QString &currentLevel);

// Applies the rule to one member (call it for a member whose 自动升级 is set,
// after his points changed, inside the caller's transaction). Returns the new
// level when it changed. The walk-in card is left alone.
std::optional<QString> applyLevelByPoints(db::Database &db, const QString &card, qint64 points,
                                          const QString &currentLevel);

}  // namespace levels
