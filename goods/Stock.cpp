#include "goods/Stock.h"

#include "core/Database.h"
#include "core/Numbers.h"
#include "goods/Catalogue.h"

namespace stock {

void addRecord(db::Database &db, const QDate &day, const QString &number, double quantity, const QString &op,
               const QString &note)
{
    db.exec(QStringLiteral("insert into [商品进退单] ([日期],[商品编号],[数量],[操作员],[备注]) "
                           "values(:rq,:spbh,:sl,:czy,:bz)"),
            {{QStringLiteral("rq"), day},
             {QStringLiteral("spbh"), number},
             {QStringLiteral("sl"), quantity},
             {QStringLiteral("czy"), op},
             {QStringLiteral("bz"), note}});
}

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
    double q = 0;
    if (!quantityText.trimmed().isEmpty()) {
        if (!num::parseNumber(quantityText))
            return Outcome::refuse(num::notANumber(label), Icon::Error, QStringLiteral("quantity"));
        const auto v = num::parseQuantity(quantityText);
        if (!v)
            return Outcome::refuse(num::outOfRange(label), Icon::Error, QStringLiteral("quantity"));
        // The direction carries the sign.
        if (*v < 0)
            return Outcome::refuse(num::belowZero(label), Icon::Error, QStringLiteral("quantity"));
        q = *v;
    }
    const auto g = goods::findByNumber(db, number);
    if (!g)
        return Outcome::refuse(QStringLiteral("该商品已不存在！"), Icon::Warning);
    const Outcome allowed = canMove(g->category);
    if (!allowed.ok)
        return allowed;

    const double signedQ = dir == Direction::In ? q : -q;
    if (!num::quantity(g->quantity + signedQ))
        return Outcome::refuse(num::outOfRange(QStringLiteral("库存数量")), Icon::Error, QStringLiteral("quantity"));
    db::Transaction tx(db);
    addRecord(db, today, number, signedQ, op, note.trimmed());
    db.exec(QStringLiteral("update [商品信息] set [数量]=[数量]+:sl where [商品编号]=:spbh"),
            {{QStringLiteral("sl"), signedQ}, {QStringLiteral("spbh"), number}});
    db.changed(Changes::Kind::Goods);
    tx.commit();
    return Outcome::done();
}

}  // namespace stock
