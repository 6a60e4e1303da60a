#pragma once
// Commission of the employees over a day range, from the commission rows
// checkout writes (员工提成): a summary per employee in 员工提成汇总 and the
// single lines of one employee in 员工提成明细. Both scratch tables are emptied
// and refilled in one transaction by each computation.

#include "core/Database.h"
#include "core/Money.h"
#include "reports/Statistics.h"

#include <QString>

namespace stats {

// The two lists as the window shows them, in the order they were filled.
inline QString commissionSummaryQuery(const db::Database &db)
{
    return QStringLiteral("select [员工姓名],[提成金额],[服务总额] from [员工提成汇总] order by %1").arg(db.rowKey());
}
inline QString commissionDetailQuery(const db::Database &db)
{
    return QStringLiteral("select [日期],[会员卡号],[会员姓名],[消费项目],[提成类型],[消费总额],[提成比例],[提成金额] "
                          "from [员工提成明细] order by [日期],%1")
        .arg(db.rowKey());
}

// What the two computations read: the range's rows (time1, time2), and
// those of one employee (ygxm) with the goods name of their bill line and
// the row key last.
inline QString commissionRowsQuery(const db::Database &db)
{
    return QStringLiteral("select %1,[员工姓名],[消费金额],[数量],[提成比例],[提成类别] "
                          "from [员工提成] where [日期]>=:time1 and [日期]<=:time2")
        .arg(db.rowKey());
}
inline QString commissionEmployeeRowsQuery(const db::Database &db)
{
    return QStringLiteral("select t.[日期],t.[会员卡号],t.[会员姓名],t.[数量],t.[消费金额],t.[提成比例],t.[提成类别],"
                          "(select g.[商品名称] from [消费商品] g where g.[标记编号]=t.[标记编号] limit 1) as [商品名称],"
                          "t.%1 from [员工提成] t where t.[员工姓名]=:ygxm and t.[日期]>=:time1 and t.[日期]<=:time2 "
                          "order by t.%1")
        .arg(db.rowKey());
}

inline const QString kByRatio = QStringLiteral("按比例提成");
inline const QString kByAmount = QStringLiteral("按金额提成");

// Commission of one row to the cent, ties to even: 提成类别 1 is by ratio
// (提成比例 in percent of the amount per item times the quantity), any other
// by amount (提成比例 yuan per item). Exact before the one rounding.
num::Money commissionOf(qint64 kind, num::Rate ratio, num::Quantity quantity, num::Money amountPerItem);

// Fills 员工提成汇总 from the range's rows in table order: one row per
// employee in the order they first occur, the service total summed as it is
// and the commission kept in whole cents after every addition. The service
// total is added exactly and brought to the cent once (ties to even).
void buildCommissionSummary(db::Database &db, const DayRange &range);
// Fills 员工提成明细 with the range's rows of one employee and gives them
// as commissionDetailQuery lists them.
ListRows buildCommissionDetail(db::Database &db, const QString &employee, const DayRange &range);
// Empties both scratch tables (opening the window).
void clearCommission(db::Database &db);
void clearCommissionDetail(db::Database &db);

}  // namespace stats
