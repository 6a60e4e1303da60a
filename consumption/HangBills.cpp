#include "consumption/HangBills.h"

#include "consumption/Checkout.h"
#include "core/Database.h"
#include "core/Schema.h"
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
    // The row and its bill's lines are read under the card's lock, not across another
    // desk's settling or deletion of it.
    db::Transaction t(db);
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), customer.card);
    const db::Rows h = db.query(QStringLiteral("select * from [挂帐单] where [编号]=:bh"), {{"bh", *hangRowId}});
    if (h.isEmpty())  // settled or deleted at another desk
        return {Outcome::refuse(msg::kHangGone, Icon::Warning), std::nullopt};

    Bill b;
    b.mode = BillMode::SettleHang;
    b.card = customer.card;
    b.customerName = customer.name;
    b.discountMethod = customer.discountMethod;
    b.level = customer.level;
    b.rates = levelRates(db, customer.level);
    b.storedValueAvailable = customer.balance > num::Money();
    b.channel = b.storedValueAvailable ? Channel::StoredValue : Channel::Cash;
    b.hangAvailable = false;
    b.remark = h.text(0, "备注信息");
    b.billAmount = h.money(0, "挂帐金额");
    b.pointsBase = points::read(db).base.twoDecimals();
    b.number = h.text(0, "挂帐单号");
    copyRecordLines(db, b.number, b.quantityTotal, b.amountTotal);
    b.date = QDate::fromString(h.text(0, "挂帐时间").left(10), QStringLiteral("yyyy-MM-dd"));
    b.hangRowId = *hangRowId;
    t.commit();
    return {Outcome::done(), b};
}

Outcome deleteHang(db::Database &db, const QString &op, std::optional<qint64> hangRowId, Asker &asker)
{
    if (auto denied = permissions::check(db, op, QStringLiteral("挂帐删除")))
        return Outcome::refuse(*denied, Icon::Error);
    if (!hangRowId)
        return Outcome::refuse(QString());
    const QString hangRow = QStringLiteral("select [挂帐单号],[会员卡号] from [挂帐单] where [编号]=:bh");
    const db::Rows shown = db.query(hangRow, {{"bh", *hangRowId}});
    if (shown.isEmpty())
        return Outcome::refuse(msg::kHangGone, Icon::Warning);
    if (!asker.confirm(msg::kDeleteHang))
        return Outcome::refuse(QString());
    const QVariant number = shown.value(0, "挂帐单号");
    const QString hangCard = shown.text(0, "会员卡号");
    db::Transaction t(db);
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), hangCard);
    // Under the card's lock: a hang bill settled or deleted at another desk meanwhile (its number
    // maybe taken by the next bill, another card's), or moved to a new card, is not touched.
    const db::Rows again = db.query(hangRow, {{"bh", *hangRowId}});
    if (again.isEmpty() || again.text(0, "挂帐单号") != number.toString() || again.text(0, "会员卡号") != hangCard)
        return Outcome::refuse(msg::kHangGone, Icon::Warning);
    // An unpaid bill that is thrown away gives back what hanging it booked:
    // the stock of its products, its commission shares, the points it earned,
    // the cumulative consumption and the cash a kind-2 method credited. (The
    // points remainder is not kept per bill and stays as it is.)
    const db::Rows hung = db.query(QStringLiteral("select [会员卡号],[消费金额],[所得积分] from [会员消费] "
                                                  "where [消费编号]=:xfbh and [结帐状态]=:gz and [会员卡号]=:hykh"),
                                   {{"xfbh", number}, {"gz", QStringLiteral("挂单")}, {"hykh", hangCard}});
    if (!hung.isEmpty()) {
        const db::Rows lines = db.query(
            QStringLiteral("select [商品编号],[数量],[所属类别] from [消费商品] where [消费编号]=:xfbh"), {{"xfbh", number}});
        // Stock and cumulative consumption are summed here, exactly, not by the engine's floating point.
        for (int i = 0; i < lines.count(); ++i)
            if (lines.text(i, "所属类别") != schema::kServiceCategory) {
                const QString spbh = lines.text(i, "商品编号");
                db.lockRow(QStringLiteral("商品信息"), QStringLiteral("商品编号"), spbh);
                const db::Rows stock =
                    db.query(QStringLiteral("select [数量] from [商品信息] where [商品编号]=:spbh"), {{"spbh", spbh}});
                if (stock.isEmpty())
                    continue;
                db.exec(QStringLiteral("update [商品信息] set [数量]=:sl where [商品编号]=:spbh"),
                        {{"sl", (stock.quantity(0, "数量") + lines.quantity(i, "数量")).toStored()}, {"spbh", spbh}});
                db.changed(Changes::Kind::Goods);
            }
        db.exec(QStringLiteral("delete from [员工提成] where [消费编号]=:xfbh"), {{"xfbh", number}});
        const QString card = hung.text(0, "会员卡号");
        const db::Rows member = db.query(
            QStringLiteral("select [会员积分],[累计消费],[卡内余额] from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
        if (!member.isEmpty()) {
            const num::Money credit = cashCreditOf(db, number.toString());
            const num::Money balance = member.money(0, "卡内余额") - credit;
            if (balance.isNegative())
                return Outcome::refuse(msg::cashCreditShort(member.money(0, "卡内余额"), credit), Icon::Warning);
            dropCashCredit(db, number.toString());
            db.exec(QStringLiteral("update [会员信息] set [会员积分]=:hyjf,[累计消费]=:ljxf,[卡内余额]=:knye "
                                   "where [会员卡号]=:hykh"),
                    {{"hyjf", member.integer(0, "会员积分") - hung.integer(0, "所得积分")},
                     {"ljxf", (member.money(0, "累计消费") - hung.money(0, "消费金额")).toStored()},
                     {"knye", balance.toStored()}, {"hykh", card}});
        }
        db.changed(Changes::Kind::Member, hung.text(0, "会员卡号"));
    }
    // A record that is no longer on account (settled elsewhere) keeps its rows.
    const int removed =
        db.exec(QStringLiteral("delete from [会员消费] where [消费编号]=:xfbh and [结帐状态]=:gz and [会员卡号]=:hykh"),
                {{"xfbh", number}, {"gz", QStringLiteral("挂单")}, {"hykh", hangCard}});
    const bool recordLeft = removed == 0 && db.exists(QStringLiteral("select 1 from [会员消费] where [消费编号]=:xfbh"),
                                                      {{"xfbh", number}});
    if (!recordLeft)
        db.exec(QStringLiteral("delete from [消费商品] where [消费编号]=:xfbh"), {{"xfbh", number}});
    db.exec(QStringLiteral("delete from [挂帐单] where [编号]=:bh"), {{"bh", *hangRowId}});
    db.changed(Changes::Kind::Consumption, hangCard);
    t.commit();
    return Outcome::done();
}

}  // namespace consumption
