#pragma once
// Count items chosen in a dialog before its confirm: the scratch table
// 临时计次充值, shared by the count, package and member add dialogs.

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDateTime>
#include <QString>

namespace countitems {

// Object names of the count item dialog's inputs.
namespace field {
inline const QString number = QStringLiteral("serviceNumberEdit");
inline const QString counts = QStringLiteral("countsEdit");
inline const QString fee = QStringLiteral("feeEdit");
}  // namespace field

inline const QString kFeeWithoutCounts = QStringLiteral("可用次数为零时不能收取此次交费！");
inline const QString kUnknownService = QStringLiteral("商品信息中没有此服务项目，请通过查询选择服务项目！");
// A bought item whose goods row went away before the confirm.
QString serviceGone(const QString &name);

// "delete from [临时计次充值]".
void clearScratch(db::Database &db);
// The scratch rows in table order, all six columns.
db::Rows scratchRows(const db::Database &db);

// Goods offered as service items, with the search filter over them.
db::Rows serviceItems(const db::Database &db);
bool serviceMatches(const QString &number, const QString &name, const QString &text);

// The count item dialog's inputs as typed.
struct ItemInput {
    QString number;  // 服务编号
    QString name;    // the name chosen through the search, or empty
    QString counts;  // 可用次数: the counts bought now
    QString fee;     // 此次交费
};

// Puts an item into the scratch table: an item already there takes the counts
// and the fee on top of its own. The number must be a goods number (a name not
// chosen is taken from the goods). On success *feeAdded is the fee.
Outcome addItem(db::Database &db, const ItemInput &in, num::Money *feeAdded = nullptr,
                const QDateTime &now = QDateTime::currentDateTime());

// Asks "您确定删除本记录吗？" and removes the item; *feeRemoved is its 本次交费.
Outcome removeItem(db::Database &db, const QString &number, Asker &asker, num::Money *feeRemoved = nullptr);

// The sum of 本次交费 over the scratch rows.
num::Money feeTotal(const db::Database &db);

// The confirm's check, inside its transaction: every row of items that buys
// counts names a goods row still there. The refusal names the first that does not.
std::optional<Outcome> boughtServicesMissing(const db::Database &db, const db::Rows &items);

}  // namespace countitems
