#pragma once
// Points: the settings row, the earning rules of a bill and of a recharge,
// and the special points goods of the points page.

#include "core/Money.h"
#include "core/Outcome.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace db { class Database; }

namespace points {

enum class Rule { AtRecharge = 0, AtConsumption = 1 };

// The single row of 积分设置.
struct Settings {
    bool enabled = false;        // 启用积分
    num::Money base;             // 消费积分: yuan per point
    bool referral = false;       // 推荐奖励
    qint64 referralPoints = 0;   // 推荐分数
    num::Money threshold;        // 累计积分
    Rule rule = Rule::AtConsumption;  // 积分规则
    bool carry = false;          // 余额累计
};

Settings read(const db::Database &db);

// ---- the points page

namespace field {
inline const QString base = QStringLiteral("xfjf");            // 每消费 … 元积一分
inline const QString referralPoints = QStringLiteral("tjfs");  // 推荐分数
inline const QString threshold = QStringLiteral("ljjf");       // 元开始积分
inline const QString itemPoints = QStringLiteral("sdjf");      // 消费一件积 … 分
}  // namespace field

struct SettingsInput {
    bool enabled = false;
    QString base;
    bool referral = false;
    QString referralPoints;
    QString threshold;
    int rule = 1;  // the drop-down's index
    bool carry = false;
};

// "保存": checks, then updates the one row.
Outcome saveSettings(db::Database &db, const SettingsInput &in);

// "增加": appends the selected goods with the per-item points. No duplicate check.
Outcome addSpecialGoods(db::Database &db, const QString &goodsNumber, const QString &goodsName,
                        const QString &pointsText);
// "删除": asks, then removes the row of 积分商品 with that 编号.
Outcome deleteSpecialGoods(db::Database &db, qint64 id, Asker &asker);
// Points per item of a special points goods: the first row found for the number.
std::optional<qint64> specialPoints(const db::Database &db, const QString &goodsNumber);

// "查找" on the goods list: an empty text shows every goods.
bool goodsMatches(const QString &number, const QString &name, const QString &typed);

// ---- earning

// Points apply to a bill of this card.
bool activeForBill(const Settings &s, const QString &card);

// One bill line as the rule sees it.
struct BillLine {
    num::Quantity quantity;
    num::Money amount;                  // the line amount after discount
    std::optional<qint64> itemPoints;   // set for a special points goods
};

struct BillPoints {
    qint64 special = 0;    // S: points of the special points goods
    qint64 ordinary = 0;   // P: points by amount
    num::Money normalAmount;  // N: the amount of the other lines
    num::Money remainder;     // what 积分余额 is written with
    qint64 total() const { return special + ordinary; }
};

// The points of a bill (call only when activeForBill). billAmount is the bill
// amount as charged (A), cumulative the member's 累计消费 before the bill (C),
// storedRemainder his 积分余额 (used only when the remainder is carried),
// base the bill dialog's points base (B, not 0).
BillPoints billPoints(const Settings &s, const QList<BillLine> &lines, num::Money billAmount, num::Money cumulative,
                      num::Money storedRemainder, num::Money base);

// Points of one points-goods line: per-item points × quantity, cut toward zero.
qint64 specialLinePoints(qint64 itemPoints, num::Quantity quantity);

// Points earned by a stored-value recharge of the credited amount.
qint64 rechargePoints(const Settings &s, num::Money credited);

namespace msg {
inline const QString kBaseZero = QStringLiteral("消费积分设置错误，请重新设置！");
inline const QString kSaved = QStringLiteral("信息保存成功！");
inline const QString kChooseGoods = QStringLiteral("请选择积分商品！");
inline const QString kPointsEmpty = QStringLiteral("积分数不能为空或零！");
inline const QString kConfirmDelete = QStringLiteral("您确定删除本记录吗？");
inline const QString kDeleteCaption = QStringLiteral("删除");
}  // namespace msg

}  // namespace points
