/*
 * Keeps the scratch table 临时计次充值, where count purchases wait until a dialog confirms them. addItem
 * checks the typed input and either inserts a row for the service number or tops up the one there,
 * removeItem takes an item out again, and feeTotal adds up what is to be paid. In a row, 剩余次数 is
 * the balance after the purchase, while 本次次数 and 本次交费 cover just what is bought now.
 * boughtServicesMissing looks the goods up again at confirm time, because a goods row may have
 * gone since the item was chosen.
 */
#include "stored_value/CountItem.h"

#include "core/Numbers.h"
#include "members/Members.h"

namespace countitems {

void clearScratch(db::Database &db) { db.exec(QStringLiteral("delete from [临时计次充值]")); }

db::Rows scratchRows(const db::Database &db)
{
    return db.query(QStringLiteral("select [服务编号],[服务名称],[剩余次数],[本次交费],[本次次数],[交费日期] "
                                   "from [临时计次充值] order by %1").arg(db.rowKey()));
}

db::Rows serviceItems(const db::Database &db)
{
    return db.query(QStringLiteral("select [商品编号] as [服务编号],[商品名称] as [服务名称],[预售单价] as [售价] "
                                   "from [商品信息] order by [商品编号]"));
}

bool serviceMatches(const QString &number, const QString &name, const QString &text)
{
    // An empty search text matches every service. Otherwise a part of the number or of the name is
    // enough, and letters must match in case.
    return text.isEmpty() || number.contains(text) || name.contains(text);
}

QString serviceGone(const QString &name)
{
    return QStringLiteral("服务项目“%1”已不在商品信息中，不能充值！").arg(name);
}

Outcome addItem(db::Database &db, const ItemInput &in, num::Money *feeAdded, const QDateTime &now)
{
    const QString number = in.number.trimmed();
    if (number.isEmpty())
        return Outcome::refuse(QStringLiteral("服务项目不能为空！"), Icon::Error, field::number);
    // Counts of a number the catalogue does not know would be counts of nothing.
    const db::Rows goods = db.query(QStringLiteral("select [商品名称] from [商品信息] where [商品编号]=:spbh"),
                                    {{QStringLiteral("spbh"), number}});
    if (goods.isEmpty())
        return Outcome::refuse(kUnknownService, Icon::Error, field::number);
    // A name passed in wins over the goods name, which fills in when the number was typed without
    // a search.
    const QString name = in.name.trimmed().isEmpty() ? goods.text(0, QStringLiteral("商品名称")) : in.name.trimmed();
    const QString countsLabel = QStringLiteral("可用次数");
    qint64 counts = 0;
    // Blank counts stay at 0 and are no error; with a zero fee the item is still put in the table.
    if (!in.counts.trimmed().isEmpty()) {
        const auto c = num::parseInteger(in.counts);
        if (!c)
            return Outcome::refuse(num::notANumber(countsLabel), Icon::Error, field::counts);
        if (!num::quantity(double(*c)))
            return Outcome::refuse(num::outOfRange(countsLabel), Icon::Error, field::counts);
        if (*c < 0)
            return Outcome::refuse(num::belowZero(countsLabel), Icon::Error, field::counts);
        counts = *c;
    }
    const QString feeLabel = QStringLiteral("此次交费");
    num::Money fee;
    if (auto refusal = members::typedMoney(in.fee, feeLabel, field::fee, fee))
        return *refusal;
    if (fee.isNegative())
        return Outcome::refuse(num::belowZero(feeLabel), Icon::Error, field::fee);
    // A fee for no counts would be taken and booked nowhere.
    if (counts == 0 && !fee.isZero())
        return Outcome::refuse(kFeeWithoutCounts, Icon::Error, field::counts);

    const db::Params key{{QStringLiteral("fwbh"), number}};
    const db::Rows held = db.query(QStringLiteral("select [剩余次数],[本次次数],[本次交费] from [临时计次充值] where [服务编号]=:fwbh"), key);
    db::Transaction tx(db);
    if (!held.isEmpty()) {
        // An item topped up again must stay within the same bounds; the sums
        // are made here, in whole cents, not by the engine.
        const qint64 remaining = held.integer(0, QStringLiteral("剩余次数")) + counts;
        // Example: a row with 5 left, 0 bought and no fee, topped up by 10 counts for 50.00,
        // becomes 15 left, 10 bought and 50.00. The refusals below return before anything is
        // written.
        const num::Money feeSum = held.money(0, QStringLiteral("本次交费")) + fee;
        if (!num::quantity(double(remaining)))
            return Outcome::refuse(num::outOfRange(countsLabel), Icon::Error, field::counts);
        if (!feeSum.inRange())
            return Outcome::refuse(num::outOfRange(feeLabel), Icon::Error, field::fee);
        // 服务名称 and 交费日期 keep the values the row already had.
        db.exec(QStringLiteral("update [临时计次充值] set [剩余次数]=:sycs,[本次次数]=:bccs,[本次交费]=:bcjf "
                               "where [服务编号]=:fwbh"),
                {{QStringLiteral("fwbh"), number},
                 {QStringLiteral("sycs"), remaining},
                 {QStringLiteral("bccs"), held.integer(0, QStringLiteral("本次次数")) + counts},
                 {QStringLiteral("bcjf"), feeSum.toStored()}});
    } else {
        // A new item starts with 剩余次数 equal to 本次次数. countrecharge::removeNew relies on this to
        // tell it from an item the card already held.
        db.exec(QStringLiteral("insert into [临时计次充值] ([服务编号],[服务名称],[剩余次数],[本次交费],[本次次数],[交费日期]) "
                               "values(:fwbh,:fwmc,:sycs,:bcjf,:bccs,:jfrq)"),
                {{QStringLiteral("fwbh"), number},
                 {QStringLiteral("fwmc"), name},
                 {QStringLiteral("sycs"), counts},
                 {QStringLiteral("bcjf"), fee.toStored()},
                 {QStringLiteral("bccs"), counts},
                 {QStringLiteral("jfrq"), now}});
    }
    tx.commit();
    // The caller gets the fee of this call, not the row's new sum, so it can add it to a running
    // total.
    if (feeAdded)
        *feeAdded = fee;
    return Outcome::done();
}

Outcome removeItem(db::Database &db, const QString &number, Asker &asker, num::Money *feeRemoved)
{
    // A declined question gives a result that is not ok and carries no message.
    if (!asker.confirm(QStringLiteral("您确定删除本记录吗？")))
        return Outcome{false, {}, {}};
    const db::Params key{{QStringLiteral("fwbh"), number}};
    db::Transaction tx(db);
    num::Money fee;
    // The fee is read before the delete and in the same transaction, as it cannot be had
    // afterwards. A number with no row gives no fee and still ends as done.
    const db::Rows r = db.query(QStringLiteral("select [本次交费] from [临时计次充值] where [服务编号]=:fwbh"), key);
    for (int i = 0; i < r.count(); ++i)
        fee += r.money(i, QStringLiteral("本次交费"));
    db.exec(QStringLiteral("delete from [临时计次充值] where [服务编号]=:fwbh"), key);
    tx.commit();
    if (feeRemoved)
        *feeRemoved = fee;
    return Outcome::done();
}

num::Money feeTotal(const db::Database &db)
{
    num::Money total;
    const db::Rows r = db.query(QStringLiteral("select [本次交费] from [临时计次充值]"));
    // The sum is made in num::Money, like the sums in addItem, not by the engine.
    for (int i = 0; i < r.count(); ++i)
        total += r.money(i, QStringLiteral("本次交费"));
    return total;
}

std::optional<Outcome> boughtServicesMissing(const db::Database &db, const db::Rows &items)
{
    for (int i = 0; i < items.count(); ++i) {
        // Items the card merely holds have 0 bought counts. They are passed over, so an old item
        // whose goods row is gone does not block a purchase of others.
        if (items.integer(i, QStringLiteral("本次次数")) == 0)
            continue;
        if (!db.exists(QStringLiteral("select 1 from [商品信息] where [商品编号]=:spbh"),
                       {{QStringLiteral("spbh"), items.value(i, QStringLiteral("服务编号"))}}))
            return Outcome::refuse(serviceGone(items.text(i, QStringLiteral("服务名称"))), Icon::Warning);
    }
    return std::nullopt;
}

}  // namespace countitems
