#pragma once
// Hang bills (挂帐单): taking one up for payment and deleting one. Hanging
// itself is the checkout's channel "挂单" (see Checkout.h), which writes the
// hang row and the hung record together.

#include "consumption/Bill.h"
#include "consumption/Customer.h"
#include "core/Outcome.h"

#include <optional>

namespace db { class Database; }

namespace consumption {

// "取单" on the current row of the hang list (its 编号; nothing when the list
// is empty): the bill dialog in settle mode.
BillOpening takeUpHang(db::Database &db, const QString &op, const Customer &customer,
                       std::optional<qint64> hangRowId);

// "删除" on the current row: asks, then removes the hung record, its lines
// and the hang row, giving back what hanging booked (stock, points,
// cumulative consumption, commission). Refused when another desk settled,
// deleted or moved the row meanwhile.
Outcome deleteHang(db::Database &db, const QString &op, std::optional<qint64> hangRowId, Asker &asker);

namespace msg {
inline const QString kDeleteHang = QStringLiteral("删除该单据将无法恢复，确定删除吗？");
inline const QString kHangGone = QStringLiteral("该挂帐单已不存在！");
}  // namespace msg

}  // namespace consumption
