#include "reports/GoodsStatistics.h"

#include "goods/Catalogue.h"

namespace goodsstats {

QString exchanges()
{
    return QStringLiteral(
        "select [会员卡号],[会员姓名],[兑换日期],[商品编号],[商品名称],[兑换数量],[兑换分数] from [兑换商品记录] "
        "where [兑换日期]>=:time1 and [兑换日期]<=:time2 order by [兑换日期]");
}

QString stock()
{
    return QStringLiteral(
        "select [商品编号],[商品名称],[单位],[预售单价],[进货单价],[数量],[进货单价]*[数量] as [库存总价],[最低折扣],"
        "[所属类别] from [商品信息] order by [编号]");
}

QString movements()
{
    return QStringLiteral(
        "select j.[日期] as [日期],j.[商品编号] as [商品编号],g.[商品名称] as [商品名称],g.[进货单价] as [进价],"
        "g.[预售单价] as [售价],j.[数量] as [进货数量],j.[数量]*g.[进货单价] as [进货总价],g.[所属类别] as [所属类别],"
        "j.[操作员] as [操作员],j.[备注] as [备注] from [商品进退单] j join [商品信息] g on g.[商品编号]=j.[商品编号] "
        "where j.[日期]>=:time1 and j.[日期]<=:time2 order by j.[日期]");
}

QString soldSummary()
{
    return QStringLiteral(
        "select [商品编号],[商品名称],sum([数量]) as [消费数量],sum([折后金额]) as [合计金额],[所属类别] "
        "from [消费商品] where [消费日期]>=:time1 and [消费日期]<=:time2 "
        "group by [商品编号],[商品名称],[所属类别] order by [商品编号]");
}

QString soldDetail()
{
    return QStringLiteral(
        "select [消费日期],[所属类别],[商品编号],[商品名称],[单价],[数量],[折扣率],[折后金额],[操作员] from [消费商品] "
        "where [消费日期]>=:time1 and [消费日期]<=:time2 order by [消费日期]");
}

QStringList categoryChoices(const db::Database &db)
{
    return QStringList{QStringLiteral("所有类别")} + goods::categoryNames(db);
}

}  // namespace goodsstats
