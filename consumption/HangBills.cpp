#include "consumption/HangBills.h"

#include "core/Database.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "goods/PointsRules.h"

namespace consumption {

BillOpening takeUpHang(db::Database &db, const QString &op, const Customer &customer,
                       std::optional<qint64> hangRowId)
{
    if (auto denied = permissions::check(db, op, QStringLiteral("挂帐取单")))
        return {Outcome::refuse(*denied, Icon::Error), std::nullopt};
    if (!hangRowId)
        return {Outcome::refuse(QString()), std::nullopt};
    const db::Rows h = db.query(QStringLiteral("select * from [挂帐单] where [编号]=:bh"), {{"bh", *hangRowId}});
    if (h.isEmpty())
        return {Outcome::refuse(QString()), std::nullopt};

    Bill b;
    b.mode = BillMode::SettleHang;
    b.card = customer.card;
    b.customerName = customer.name;
    b.discountMethod = customer.discountMethod;
    b.level = customer.level;
    b.rates = levelRates(db, customer.level);
    b.storedValueAvailable = customer.balance > 0;
    b.channel = b.storedValueAvailable ? Channel::StoredValue : Channel::Cash;
    b.hangAvailable = false;
    b.remark = h.text(0, "备注信息");
    b.billAmount = h.number(0, "挂帐金额");
    b.pointsBase = num::twoDecimals(num::moneyField(points::read(db).base));
    b.number = h.text(0, "挂帐单号");
    copyRecordLines(db, b.number, b.quantityTotal, b.amountTotal);
    b.date = QDate::fromString(h.text(0, "挂帐时间").left(10), QStringLiteral("yyyy-MM-dd"));
    b.hangRowId = *hangRowId;
    return {Outcome::done(), b};
}

Outcome deleteHang(db::Database &db, const QString &op, std::optional<qint64> hangRowId, Asker &asker)
{
    if (auto denied = permissions::check(db, op, QStringLiteral("挂帐删除")))
        return Outcome::refuse(*denied, Icon::Error);
    if (!hangRowId)
        return Outcome::refuse(QString());
    const QVariant number =
        db.scalar(QStringLiteral("select [挂帐单号] from [挂帐单] where [编号]=:bh"), {{"bh", *hangRowId}});
    if (!number.isValid())
        return Outcome::refuse(QString());
    if (!asker.confirm(msg::kDeleteHang))
        return Outcome::refuse(QString());
    db::Transaction t(db);
    // A record that is no longer on account (settled elsewhere) keeps its rows.
    const int removed = db.exec(QStringLiteral("delete from [会员消费] where [消费编号]=:xfbh and [结帐状态]=:gz"),
                                {{"xfbh", number}, {"gz", QStringLiteral("挂单")}});
    const bool recordLeft = removed == 0 && db.exists(QStringLiteral("select 1 from [会员消费] where [消费编号]=:xfbh"),
                                                      {{"xfbh", number}});
    if (!recordLeft)
        db.exec(QStringLiteral("delete from [消费商品] where [消费编号]=:xfbh"), {{"xfbh", number}});
    db.exec(QStringLiteral("delete from [挂帐单] where [编号]=:bh"), {{"bh", *hangRowId}});
    t.commit();
    return Outcome::done();
}

}  // namespace consumption
