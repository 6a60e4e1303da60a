#include "stored_value/CountItem.h"

#include "core/Numbers.h"

namespace countitems {

void clearScratch(db::Database &db) { db.exec(QStringLiteral("delete from [临时计次充值]")); }

db::Rows scratchRows(const db::Database &db)
{
    return db.query(QStringLiteral("select [服务编号],[服务名称],[剩余次数],[本次交费],[本次次数],[交费日期] "
                                   "from [临时计次充值] order by rowid"));
}

db::Rows serviceItems(const db::Database &db)
{
    return db.query(QStringLiteral("select [商品编号] as [服务编号],[商品名称] as [服务名称],[预售单价] as [售价] "
                                   "from [商品信息] order by [商品编号]"));
}

bool serviceMatches(const QString &number, const QString &name, const QString &text)
{
    return text.isEmpty() || number.contains(text) || name.contains(text);
}

Outcome addItem(db::Database &db, const ItemInput &in, double *feeAdded, const QDateTime &now)
{
    const QString number = in.number.trimmed();
    if (number.isEmpty())
        return Outcome::refuse(QStringLiteral("服务项目不能为空！"), Icon::Error, field::number);
    const QString countsLabel = QStringLiteral("可用次数");
    qint64 counts = 0;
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
    double fee = 0;
    if (!in.fee.trimmed().isEmpty()) {
        if (!num::parseNumber(in.fee))
            return Outcome::refuse(num::notANumber(feeLabel), Icon::Error, field::fee);
        const auto f = num::parseMoney(in.fee);
        if (!f)
            return Outcome::refuse(num::outOfRange(feeLabel), Icon::Error, field::fee);
        if (*f < 0)
            return Outcome::refuse(num::belowZero(feeLabel), Icon::Error, field::fee);
        fee = *f;
    }
    // A fee for no counts would be taken and booked nowhere.
    if (counts == 0 && num::cents(fee) != 0)
        return Outcome::refuse(kFeeWithoutCounts, Icon::Error, field::counts);

    const db::Params key{{QStringLiteral("fwbh"), number}};
    const db::Rows held = db.query(QStringLiteral("select [剩余次数],[本次交费] from [临时计次充值] where [服务编号]=:fwbh"), key);
    // An item topped up again must stay within the same bounds.
    if (!held.isEmpty()) {
        if (!num::quantity(held.number(0, "剩余次数") + double(counts)))
            return Outcome::refuse(num::outOfRange(countsLabel), Icon::Error, field::counts);
        if (!num::money(held.number(0, "本次交费") + fee))
            return Outcome::refuse(num::outOfRange(feeLabel), Icon::Error, field::fee);
    }
    db::Transaction tx(db);
    if (!held.isEmpty()) {
        db.exec(QStringLiteral("update [临时计次充值] set [剩余次数]=[剩余次数]+:cs,[本次次数]=[本次次数]+:cs,"
                               "[本次交费]=[本次交费]+:bcjf where [服务编号]=:fwbh"),
                {{QStringLiteral("fwbh"), number}, {QStringLiteral("cs"), counts}, {QStringLiteral("bcjf"), fee}});
    } else {
        db.exec(QStringLiteral("insert into [临时计次充值] ([服务编号],[服务名称],[剩余次数],[本次交费],[本次次数],[交费日期]) "
                               "values(:fwbh,:fwmc,:sycs,:bcjf,:bccs,:jfrq)"),
                {{QStringLiteral("fwbh"), number},
                 {QStringLiteral("fwmc"), in.name.trimmed()},
                 {QStringLiteral("sycs"), counts},
                 {QStringLiteral("bcjf"), fee},
                 {QStringLiteral("bccs"), counts},
                 {QStringLiteral("jfrq"), now}});
    }
    tx.commit();
    if (feeAdded)
        *feeAdded = fee;
    return Outcome::done();
}

Outcome removeItem(db::Database &db, const QString &number, Asker &asker, double *feeRemoved)
{
    if (!asker.confirm(QStringLiteral("您确定删除本记录吗？")))
        return Outcome{false, {}, {}};
    const db::Params key{{QStringLiteral("fwbh"), number}};
    db::Transaction tx(db);
    const double fee =
        db.scalar(QStringLiteral("select coalesce(sum([本次交费]),0) from [临时计次充值] where [服务编号]=:fwbh"), key)
            .toDouble();
    db.exec(QStringLiteral("delete from [临时计次充值] where [服务编号]=:fwbh"), key);
    tx.commit();
    if (feeRemoved)
        *feeRemoved = fee;
    return Outcome::done();
}

}  // namespace countitems
