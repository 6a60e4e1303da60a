#pragma once
// The statements behind the exchange, stock and goods consumption
// statistics. A ranged statement takes :time1 and :time2 (stats::DayRange).

#include "core/Database.h"

#include <QString>
#include <QStringList>

namespace goodsstats {

// 兑换商品记录 of the range, by 兑换日期.
QString exchanges();
// Every goods with its stock value at purchase price, in table order.
QString stock();
// The SQL of price × quantity to the cent (ties to even), exact from the
// stored cents and thousandths.
QString priceTimesQuantity(const QString &price, const QString &quantity);
// Stock movements of the range with their goods; records whose goods are gone are left out.
QString movements(const db::Database &db);
// The summed columns of the bill lines of a range (read off one index).
QString soldLines();
// Bill lines of the range summed per goods, name and category, by 商品编号:
// 商品编号, 商品名称, 消费数量 (added in thousandths), 合计金额 (added in whole cents), 所属类别.
db::Rows soldSummary(const db::Database &db, const db::Params &range);
// Bill lines of the range, by 消费日期.
QString soldDetail(const QString &condition = {});  // condition: " and …" on the lines

// "所有类别" followed by every category name.
QStringList categoryChoices(const db::Database &db);

}  // namespace goodsstats
