/*
 * Records goods received or sent back and keeps the quantity on the goods row in step with those
 * records. The typed quantity is parsed first; then one transaction locks the goods row, reads it,
 * checks its category, appends a signed record and stores the new total. Each refusal is returned
 * before the first write, so a refused movement leaves neither a record nor a changed quantity.
 */
#include "goods/Stock.h"

#include "core/Database.h"
#include "core/Numbers.h"
#include "goods/Catalogue.h"

namespace stock {

// Stores the sign as given and leaves the quantity in 商品信息 alone. It opens no transaction of its
// own, so a caller that also changes the stock must hold one around both writes, as move does.
void addRecord(db::Database &db, const QDate &day, const QString &number, num::Quantity quantity, const QString &op,
               const QString &note)
{
    db.exec(QStringLiteral("insert into [商品进退单] ([日期],[商品编号],[数量],[操作员],[备注]) "
                           "values(:rq,:spbh,:sl,:czy,:bz)"),
            {{QStringLiteral("rq"), day},
             {QStringLiteral("spbh"), number},
             {QStringLiteral("sl"), quantity.toStored()},
             {QStringLiteral("czy"), op},
             {QStringLiteral("bz"), note}});
}

// move asks this again with the category it reads under the lock, so an answer given earlier to
// the dialog is not relied on.
Outcome canMove(const QString &category)
{
    if (goods::isServiceCategory(category))
        return Outcome::refuse(kServiceRefused, Icon::Warning);
    return Outcome::done();
}

Outcome move(db::Database &db, const QString &number, Direction dir, const QString &quantityText,
             const QString &note, const QString &op, const QDate &today)
{
    const QString label = dir == Direction::In ? QStringLiteral("进货数量") : QStringLiteral("退货数量");
    // Stays at its initial value for blank text; the movement still goes through, with a record
    // that leaves the stock as it was.
    num::Quantity q;
    if (!quantityText.trimmed().isEmpty()) {
        num::ParseError why{};
        const auto v = num::Quantity::parse(quantityText, &why);
        if (!v)
            return Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label) : num::outOfRange(label),
                                   Icon::Error, QStringLiteral("quantity"));
        // The direction carries the sign.
        if (v->isNegative())
            return Outcome::refuse(num::belowZero(label), Icon::Error, QStringLiteral("quantity"));
        q = *v;
    }

    db::Transaction tx(db);
    // The stock as it is now, held until the commit: another desk's sale waits.
    db.lockRow(QStringLiteral("商品信息"), QStringLiteral("商品编号"), number);
    // This read must follow the lock, because the update below writes an absolute quantity: a
    // figure read earlier would overwrite a sale booked in between.
    const auto g = goods::findByNumber(db, number);
    if (!g)
        return Outcome::refuse(QStringLiteral("该商品已不存在！"), Icon::Warning);
    const Outcome allowed = canMove(g->category);
    if (!allowed.ok)
        return allowed;
    // With 10 in stock, sending back 3 gives -3 here, a record of -3 and a new stock of 7;
    // receiving 3 gives a record of 3 and a stock of 13.
    const num::Quantity signedQ = dir == Direction::In ? q : -q;
    // The new stock is written as it adds up exactly, not summed by the engine.
    const num::Quantity stock = g->quantity + signedQ;
    if (!stock.inRange())
        return Outcome::refuse(num::outOfRange(QStringLiteral("库存数量")), Icon::Error, QStringLiteral("quantity"));
    addRecord(db, today, number, signedQ, op, note.trimmed());
    db.exec(QStringLiteral("update [商品信息] set [数量]=:sl where [商品编号]=:spbh"),
            {{QStringLiteral("sl"), stock.toStored()}, {QStringLiteral("spbh"), number}});
    db.changed(Changes::Kind::Goods);
    tx.commit();
    return Outcome::done();
}

}  // namespace stock
