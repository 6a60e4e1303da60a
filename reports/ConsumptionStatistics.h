#pragma once
// The queries of the member consumption statistics: bills, bill items,
// the spending ranking and the hang bills of a day range (time1, time2),
// and the items of one bill or hang bill.

#include <QString>
#include <QStringList>

namespace stats {

inline const QString kBillsQuery = QStringLiteral(
    "select * from [会员消费] where [消费日期]>=:time1 and [消费日期]<=:time2 order by [消费日期]");
inline const QString kBillItemsQuery = QStringLiteral(
    "select [商品编号],[商品名称],[单价],[数量],[折扣率],[折后金额] from [消费商品] where [消费编号]=:xfbh "
    "order by [商品编号]");
inline const QString kItemDetailsQuery = QStringLiteral(
    "select [消费日期],[会员卡号],[会员姓名],[优惠方式],[会员卡等级],[商品编号],[商品名称],[单价],[数量],[折扣率],"
    "[折后金额],[操作员] from [消费商品] where [消费日期]>=:time1 and [消费日期]<=:time2 order by [消费日期]");
// 消费次数 is the number of bills of the member in the range; bills whose card
// has no member row are left out by the join.
inline const QString kRankingQuery = QStringLiteral(
    "select [会员消费].[会员卡号],[会员消费].[会员姓名],[加入日期],[优惠方式],[会员消费].[会员卡等级],[会员积分],"
    "count([会员消费].[会员卡号]) as [消费次数],sum([消费金额]) as [消费总额] from [会员消费],[会员信息] "
    "where [会员消费].[会员卡号]=[会员信息].[会员卡号] and [消费日期]>=:time1 and [消费日期]<=:time2 "
    "group by [会员消费].[会员卡号],[会员消费].[会员姓名],[加入日期],[优惠方式],[会员消费].[会员卡等级],[会员积分] "
    "order by sum([消费金额]) DESC");
inline const QString kHangBillsQuery = QStringLiteral(
    "select * from [挂帐单] where [挂帐时间]>=:time1 and [挂帐时间]<=:time2 order by [挂帐时间]");

inline const QString kLevelsQuery = QStringLiteral("select [会员卡等级] from [储值卡等级]");
inline const QString kOperatorsQuery = QStringLiteral("select [操作人员] from [操作人员]");

// "收款方式：" entries; entry 0 means all.
const QStringList &paymentMethods();

}  // namespace stats
