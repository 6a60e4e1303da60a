#pragma once
// The queries of the member consumption statistics: bills, bill items,
// the spending ranking and the hang bills of a day range (time1, time2),
// and the items of one bill or hang bill.

#include "core/Database.h"
#include "core/ListModel.h"

#include <QString>
#include <QStringList>

namespace stats {

inline const QString kBillsQuery = QStringLiteral(
    "select * from [会员消费] where [消费日期]>=:time1 and [消费日期]<=:time2 order by [消费日期]");
inline const QString kBillItemsQuery = QStringLiteral(
    "select [商品编号],[商品名称],[单价],[数量],[折扣率],[折后金额] from [消费商品] where [消费编号]=:xfbh "
    "order by [商品编号]");
// The lines of a bill in the order they were written.
inline QString itemDetailsQuery(const db::Database &db)
{
    return QStringLiteral(
               "select [消费日期],[会员卡号],[会员姓名],[优惠方式],[会员卡等级],[商品编号],[商品名称],[单价],[数量],[折扣率],"
               "[折后金额],[操作员] from [消费商品] where [消费日期]>=:time1 and [消费日期]<=:time2 order by [消费日期],%1")
        .arg(db.rowKey());
}
// 消费次数 is the number of bills of the member in the range; bills whose card
// has no member row are left out by the join. The bills are summed first and
// the members looked up once per card: the member's own columns follow from
// the card, so this groups exactly as grouping the joined rows would, at a
// fraction of the lookups.
// The totals are summed in whole cents and ranked by them, equal totals
// by card, name and level.
inline const QString kRankingSumsQuery = QStringLiteral(
    "select [会员卡号],[会员姓名],[会员卡等级],count([会员卡号]) as [消费次数],"
    "sum(cast(round([消费金额]*100) as bigint)) as [消费分] "
    "from [会员消费] where [消费日期]>=:time1 and [消费日期]<=:time2 group by [会员卡号],[会员姓名],[会员卡等级]");
inline const QString kRankingQuery =
    QStringLiteral("select b.[会员卡号],b.[会员姓名],m.[加入日期],m.[优惠方式],b.[会员卡等级],m.[会员积分],b.[消费次数],"
                   "b.[消费分]/100.0 as [消费总额] from (")
    + kRankingSumsQuery
    + QStringLiteral(") b,[会员信息] m where m.[会员卡号]=b.[会员卡号] "
                     "order by b.[消费分] DESC,b.[会员卡号],b.[会员姓名],b.[会员卡等级]");
// The ranking's rows of a range (time1, time2), as kRankingQuery gives
// them. On a file a long range is summed in runs of days at once, the runs
// added up by member here and the member's own columns taken from the
// member roster (加入日期 as its day).
ListRows ranking(db::Database &db, const db::Params &range);
inline const QString kHangBillsQuery = QStringLiteral(
    "select * from [挂帐单] where [挂帐时间]>=:time1 and [挂帐时间]<=:time2 order by [挂帐时间]");

inline const QString kLevelsQuery = QStringLiteral("select [会员卡等级] from [储值卡等级]");
inline const QString kOperatorsQuery = QStringLiteral("select [操作人员] from [操作人员]");

// "收款方式：" entries; entry 0 means all.
const QStringList &paymentMethods();

}  // namespace stats
