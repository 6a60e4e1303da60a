#pragma once
// Stock movements: the records of 商品进退单 and the quantity of 商品信息.

#include "core/Money.h"
#include "core/Outcome.h"

#include <QDate>
#include <QString>

namespace db { class Database; }

namespace stock {

inline const QString kServiceRefused = QStringLiteral("服务类商品不能进退货！");

// Appends one stock record (positive received, negative sent back).
void addRecord(db::Database &db, const QDate &day, const QString &number, num::Quantity quantity, const QString &op,
               const QString &note);

// Whether the stock dialog may open for a goods of this category.
Outcome canMove(const QString &category);

enum class Direction { In, Out };  // 商品进货 / 商品退货

// "确定" of the stock dialog: one record of +q or -q and the goods' quantity
// changed by the same amount. An empty quantity is 0. Focus name: quantity.
Outcome move(db::Database &db, const QString &number, Direction dir, const QString &quantityText,
             const QString &note, const QString &op, const QDate &today = QDate::currentDate());

}  // namespace stock
