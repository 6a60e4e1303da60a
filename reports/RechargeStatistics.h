#pragma once
// The recharge list of a day range: every payment into a card (stored value,
// service counts, packages) from 会员充值, narrowed by channel, kind and card,
// with the record count and the sums of the amount paid and the amount
// credited. The recharge window shows it; the overall statistics read it too.
//
//     const stats::RechargeList l = stats::rechargeList(db, {from, to});
//     l.paid, l.credited         // sums over l.rows, exact to the cent
//     l.credited - l.paid        // given on top of what was paid

#include "core/Database.h"
#include "core/ListModel.h"
#include "core/Money.h"
#include "reports/Statistics.h"

#include <QString>
#include <optional>

namespace stats {

inline const QString kRechargeQuery = QStringLiteral(
    "select * from [会员充值] where [交费日期]>=:time1 and [交费日期]<=:time2 order by [交费日期]");

// The filter entries as the window's lists hold them; an empty text is "all".
struct RechargeFilter {
    QString channel;  // 付款方式: "现金", "微信", "支付宝"
    QString kind;     // 充值类型: "储值充值", "计次充值", "套餐充值"
    QString card;     // 会员卡号 contains this text
    std::optional<QString> desk = std::nullopt;  // 收银台 equal to this ("" for none); nothing: every desk
    Filter filter() const;
};

struct RechargeList {
    ListRows rows;        // the columns of 会员充值 in table order, by 交费日期
    int count() const { return rows.count(); }
    num::Money paid;      // 交费金额 summed
    num::Money credited;  // 实际到账 summed
};

// The entries of the window's lists; entry 0 means all.
const QStringList &rechargeChannels();  // "所有方式", "现金", "微信", "支付宝"
const QStringList &rechargeKinds();     // "所有类型", "储值充值", "计次充值", "套餐充值"

// Reads the range (both days in full) and keeps the rows the filter passes.
// Throws db::Error as every read does.
RechargeList rechargeList(const db::Database &db, const DayRange &range, const RechargeFilter &filter = {});

}  // namespace stats
