/*
 * Sells service counts to a member card, either item by item or as a package, and maintains the
 * packages. open checks the member and loads the card's counts into the scratch table, addItem or
 * choosePackage adds what is bought, and confirmCounts or confirmPackage books it. A confirm locks
 * the card, writes the recharge rows, raises the counts per service and the card's total in one
 * transaction. Packages are edited in a scratch table of their own, 临时套餐项目, filled by
 * loadPackageItems and written back by savePackage.
 */
#include "stored_value/CountRecharge.h"

#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "members/Members.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "stored_value/Recharge.h"

namespace countrecharge {

Opening open(db::Database &db, const QString &op, const QString &function, const QString &card,
             const QDateTime &now)
{
    // Not ok and without a message: used where no card was given or the card is unknown.
    const Outcome silent{false, {}, {}};
    if (const auto denied = permissions::check(db, op, function))
        return {Outcome::refuse(*denied, Icon::Error), {}};
    if (card.isEmpty())
        return {silent, {}};
    if (card == schema::kWalkInCard)
        return {Outcome::refuse(recharge::kWalkInRefused, Icon::Warning), {}};
    const db::Rows m = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    if (m.isEmpty())
        return {silent, {}};
    if (m.text(0, QStringLiteral("当前状态")) != QStringLiteral("可用"))
        return {Outcome::refuse(recharge::kNotUsableMember, Icon::Warning), {}};
    // Loaded after the checks have passed, so a refused card leaves the scratch table as it was.
    loadScratch(db, card, now);
    // The phone number is trimmed here because the confirms test it with isEmpty(); one made of
    // blanks must count as none.
    return {Outcome::done(),
            Member{card, m.text(0, QStringLiteral("会员姓名")), m.text(0, QStringLiteral("会员卡等级")),
                   m.text(0, QStringLiteral("优惠方式")), m.text(0, QStringLiteral("联系电话")).trimmed()}};
}

void loadScratch(db::Database &db, const QString &card, const QDateTime &now)
{
    // Clearing and filling share a transaction, so a failed load does not leave the table half
    // filled.
    db::Transaction tx(db);
    countitems::clearScratch(db);
    // An item with 8 counts on the card enters as 8 left, 0 bought and no fee. The zero in 本次次数 is
    // what later marks it as not part of the purchase.
    db.exec(QStringLiteral("insert into [临时计次充值] ([服务编号],[服务名称],[剩余次数],[本次交费],[本次次数],[交费日期]) "
                           "select [服务编号],[服务名称],[可用次数],0,0,:jfrq from [会员计次充值] "
                           "where [会员卡号]=:hykh order by [服务编号]"),
            {{"hykh", card}, {"jfrq", now}});
    tx.commit();
}

num::Money feeTotal(const db::Database &db) { return countitems::feeTotal(db); }

Outcome removeNew(db::Database &db, const QString &number, Asker &asker)
{
    const db::Rows r = db.query(QStringLiteral("select [剩余次数],[本次次数] from [临时计次充值] where [服务编号]=:fwbh"),
                                {{"fwbh", number}});
    if (r.isEmpty())
        return Outcome{false, {}, {}};
    // The two differ by what the card held before. With 8 held and 5 bought the row has 13 and 5
    // and is refused; a new item has 5 and 5 and may go.
    if (r.integer(0, QStringLiteral("剩余次数")) != r.integer(0, QStringLiteral("本次次数")))
        return Outcome::refuse(kNotNew, Icon::Warning);
    return countitems::removeItem(db, number, asker);
}

namespace {

QString question(const QString &payment, num::Money amount)
{
    return payment + QStringLiteral("收款：") + amount.shortest() + QStringLiteral("元，是否确定？");
}

std::optional<Outcome> loginFirst(const sms::State &sms)
{
    // With recharge messages switched off, no SMS login is needed to sell.
    if (!sms.rechargeSms)
        return std::nullopt;
    const Outcome o = sms::requireLogin(sms);
    return o.ok ? std::nullopt : std::optional<Outcome>(o);
}

// R0, the card's 剩余次数 before; nothing when the card is gone. The card is
// held from here to the commit: its counts are read and written by this command alone.
std::optional<qint64> remainingBefore(db::Database &db, const QString &card)
{
    // The lock must come before the read. Otherwise another recharge could change the total in
    // between, and setRemaining would overwrite it.
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), card);
    const QVariant v =
        db.scalar(QStringLiteral("select [剩余次数] from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

// The counts bought of one item onto the card's count store.
void storeCounts(db::Database &db, const QString &card, const db::Rows &items, int i, num::Money rowFee)
{
    const db::Params key{{"hykh", card}, {"fwbh", items.value(i, QStringLiteral("服务编号"))}};
    const qint64 n = items.integer(i, QStringLiteral("本次次数"));
    // A card has its counts of a service in one row, so a repeat purchase adds to that row: 8
    // available and 5 bought give 13.
    if (db.exists(QStringLiteral("select * from [会员计次充值] where [会员卡号]=:hykh and [服务编号]=:fwbh"), key)) {
        db::Params p = key;
        p.insert(QStringLiteral("bccs"), n);
        // The fee of the first purchase stays on the row.
        db.exec(QStringLiteral("update [会员计次充值] set [可用次数]=[可用次数]+:bccs "
                               "where [会员卡号]=:hykh and [服务编号]=:fwbh"),
                p);
    } else {
        db::Params p = key;
        p.insert(QStringLiteral("fwmc"), items.value(i, QStringLiteral("服务名称")));
        // confirmPackage passes an empty fee here, since the money of a package is booked on its
        // own row and not per item.
        p.insert(QStringLiteral("jfje"), rowFee.toStored());
        p.insert(QStringLiteral("kycs"), n);
        p.insert(QStringLiteral("jfrq"), items.value(i, QStringLiteral("交费日期")));
        db.exec(QStringLiteral("insert into [会员计次充值] ([会员卡号],[服务编号],[服务名称],[交费金额],[可用次数],[交费日期]) "
                               "values(:hykh,:fwbh,:fwmc,:jfje,:kycs,:jfrq)"),
                p);
    }
}

void setRemaining(db::Database &db, const QString &card, qint64 remaining)
{
    // Writes the finished total, not an increment. This holds because remainingBefore locked the
    // card and read the old total in the same transaction.
    db.exec(QStringLiteral("update [会员信息] set [剩余次数]=:sycs where [会员卡号]=:hykh"),
            {{"sycs", remaining}, {"hykh", card}});
    db.changed(Changes::Kind::Member, card);
}

}  // namespace

Result confirmCounts(db::Database &db, const QString &op, const sms::State &sms, const Member &member,
                     const QString &payment, Asker &asker, const QDateTime &now)
{
    // Asked first, so that a missing SMS login stops the sale before the user confirms a payment.
    if (auto o = loginFirst(sms))
        return {*o, {}};
    const QString method = payment.trimmed();
    // The amount shown in the question is also the one reported in the result.
    const num::Money total = feeTotal(db);
    if (!asker.confirm(question(method, total)))
        return {Outcome{false, {}, {}}, {}};

    // The transaction opens after the question has been answered, so the card is not locked while
    // the user is thinking.
    db::Transaction tx(db);
    const auto r0 = remainingBefore(db, member.card);
    if (!r0)
        return {Outcome::refuse(recharge::kGone, Icon::Warning), {}};
    Done d;
    d.amount = total;
    d.payment = method;
    d.at = now;
    d.items = countitems::scratchRows(db);
    // Checked before the first write; a service gone from the goods stops the whole purchase, not
    // just its own row.
    if (auto refusal = countitems::boughtServicesMissing(db, d.items))
        return {*refusal, {}};
    for (int i = 0; i < d.items.count(); ++i) {
        const qint64 n = d.items.integer(i, QStringLiteral("本次次数"));
        // Passes over items the card merely held. No money is lost by this, since addItem refuses
        // a fee without counts.
        if (n == 0)
            continue;
        const num::Money fee = d.items.money(i, QStringLiteral("本次交费"));
        // Each bought item gets its own recharge row, with a remark such as 计次交费，项目：洗车，次数：10.
        recharge::insertRechargeRow(
            db, {member.card, member.name, member.level, d.items.value(i, QStringLiteral("交费日期")), method, fee, {},
                 op,
                 QStringLiteral("计次交费，项目：") + d.items.text(i, QStringLiteral("服务名称"))
                     + QStringLiteral("，次数：") + QString::number(n),
                 recharge::kCountType});
        storeCounts(db, member.card, d.items, i, fee);
        d.smsAmount += fee;
        d.counts += n;
    }
    // Example: a card with 20 counts that buys 10 of one service and 5 of another ends at 35.
    d.remaining = *r0 + d.counts;
    setRemaining(db, member.card, d.remaining);
    tx.commit();
    // A notice is wanted when the switch is on, money was taken and there is a number to send to.
    // This sets the flag and sends nothing.
    d.notice = sms.rechargeSms && !d.smsAmount.isZero() && !member.mobile.isEmpty();
    return {Outcome::done(), d};
}

// ---- packages

db::Rows packages(const db::Database &db)
{
    return db.query(QStringLiteral("select * from [套餐信息] order by [套餐编号]"));
}

bool packageMatches(const QString &number, const QString &name, const QString &text)
{
    return text.isEmpty() || number.contains(text) || name.contains(text);
}

db::Rows packageItems(const db::Database &db, const QString &number)
{
    // The join takes the name from the goods as they are now, and an item whose goods row is gone
    // is left out.
    return db.query(QStringLiteral("select [项目编号],[商品名称],[可用次数] from [套餐项目],[商品信息] "
                                   "where [套餐编号]=:tcbh and [套餐项目].[项目编号]=[商品信息].[商品编号] "
                                   "order by [项目编号]"),
                    {{"tcbh", number}});
}

db::Rows goodsForPackages(const db::Database &db)
{
    return db.query(QStringLiteral("select [商品编号] as [项目编码],[商品名称] as [项目名称],[预售单价] as [单价] "
                                   "from [商品信息] order by [商品编号]"));
}

Outcome removePackage(db::Database &db, const QString &number, Asker &asker)
{
    if (!asker.confirm(kPackageDeleteQuestion))
        return Outcome{false, {}, {}};
    db::Transaction tx(db);
    // The items go together with their package in one transaction, so neither is left without the
    // other.
    db.exec(QStringLiteral("delete from [套餐项目] where [套餐编号]=:tcbh"), {{"tcbh", number}});
    db.exec(QStringLiteral("delete from [套餐信息] where [套餐编号]=:tcbh"), {{"tcbh", number}});
    db.changed(Changes::Kind::Settings);
    tx.commit();
    return Outcome::done();
}

void clearPackageItems(db::Database &db) { db.exec(QStringLiteral("delete from [临时套餐项目]")); }

void loadPackageItems(db::Database &db, const QString &number)
{
    db::Transaction tx(db);
    // Cleared first, so that items of a package edited earlier do not mix with this one.
    clearPackageItems(db);
    const db::Rows items = packageItems(db, number);
    for (int i = 0; i < items.count(); ++i)
        db.exec(QStringLiteral("insert into [临时套餐项目] ([项目编号],[项目名称],[可用次数]) values(:xmbh,:xmmc,:kycs)"),
                {{"xmbh", items.value(i, QStringLiteral("项目编号"))},
                 {"xmmc", items.value(i, QStringLiteral("商品名称"))},
                 {"kycs", items.value(i, QStringLiteral("可用次数"))}});
    tx.commit();
}

db::Rows editedItems(const db::Database &db)
{
    return db.query(QStringLiteral("select [项目编号],[项目名称],[可用次数] from [临时套餐项目] order by %1").arg(db.rowKey()));
}

QString itemWithoutCounts(const QString &name)
{
    return QStringLiteral("套餐项目“%1”的可用次数不能为零！").arg(name);
}

Outcome canAddPackageItem(const db::Database &db, const QString &number)
{
    // An item number may appear once in the edited package; putPackageItem repeats this check when
    // it adds.
    if (db.exists(QStringLiteral("select * from [临时套餐项目] where [项目编号]=:xmbh"), {{"xmbh", number}}))
        return Outcome::refuse(kItemThere, Icon::Warning);
    return Outcome::done();
}

Outcome putPackageItem(db::Database &db, const QString &number, const QString &name, const QString &counts, bool add)
{
    // Blank counts mean one use. Unreadable, negative and too large counts share one message,
    // while a typed 0 gets its own below.
    qint64 n = 1;
    if (!counts.trimmed().isEmpty()) {
        const auto c = num::parseInteger(counts);
        if (!c || *c < 0 || !num::quantity(double(*c)))
            return Outcome::refuse(num::notANumber(QStringLiteral("可用次数")), Icon::Error, field::counts);
        n = *c;
    }
    // An item of no uses would sell nothing.
    if (n == 0)
        return Outcome::refuse(kZeroCounts, Icon::Error, field::counts);
    const db::Params p{{"xmbh", number}, {"xmmc", name}, {"kycs", n}};
    if (add) {
        if (const Outcome o = canAddPackageItem(db, number); !o.ok)
            return o;
        db.exec(QStringLiteral("insert into [临时套餐项目] ([项目编号],[项目名称],[可用次数]) values(:xmbh,:xmmc,:kycs)"), p);
    } else {
        // Changes just the counts; the name stays, and a number not in the table changes nothing.
        db.exec(QStringLiteral("update [临时套餐项目] set [可用次数]=:kycs where [项目编号]=:xmbh"), p);
    }
    return Outcome::done();
}

void removePackageItem(db::Database &db, const QString &number)
{
    db.exec(QStringLiteral("delete from [临时套餐项目] where [项目编号]=:xmbh"), {{"xmbh", number}});
}

Outcome savePackage(db::Database &db, const PackageInput &in, bool add)
{
    const QString number = in.number.trimmed();
    const QString name = in.name.trimmed();
    if (number.isEmpty())
        return Outcome::refuse(QStringLiteral("套餐编号不能为空！"), Icon::Error, field::number);
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("套餐名称不能为空！"), Icon::Error, field::name);
    num::Money price;
    if (auto refusal = members::typedMoney(in.price, QStringLiteral("套餐售价"), field::price, price))
        return *refusal;
    if (price.isZero())
        return Outcome::refuse(QStringLiteral("套餐售价不能为零！"), Icon::Error, field::price);
    if (price.isNegative())
        return Outcome::refuse(num::belowZero(QStringLiteral("套餐售价")), Icon::Error, field::price);
    // Items whose goods row is gone drop out here.
    const db::Rows items = db.query(QStringLiteral(
        "select [临时套餐项目].[项目编号],[商品名称],[临时套餐项目].[可用次数] from [临时套餐项目],[商品信息] "
        "where [临时套餐项目].[项目编号]=[商品信息].[商品编号] order by [临时套餐项目].%1").arg(db.rowKey()));
    if (items.isEmpty())
        return Outcome::refuse(QStringLiteral("请添加套餐所包含的项目！"), Icon::Warning, field::items);
    // putPackageItem lets no zero in, but loadPackageItems copies stored counts unchecked, so they
    // are tested again before saving.
    for (int i = 0; i < items.count(); ++i)
        if (items.integer(i, QStringLiteral("可用次数")) <= 0)
            return Outcome::refuse(itemWithoutCounts(items.text(i, QStringLiteral("商品名称"))), Icon::Error,
                                   field::items);
    const db::Params key{{"tcbh", number}};
    // Checked for a new package alone; when editing, the number is expected to exist.
    if (add && db.exists(QStringLiteral("select * from [套餐信息] where [套餐编号]=:tcbh"), key))
        return Outcome::refuse(QStringLiteral("该套餐编号已存在！"), Icon::Error, field::number);

    db::Transaction tx(db);
    // The stored items are replaced as a whole, which also drops those removed in the editor. The
    // transaction keeps the old ones if a later step fails.
    db.exec(QStringLiteral("delete from [套餐项目] where [套餐编号]=:tcbh"), key);
    QStringList names;
    for (int i = 0; i < items.count(); ++i) {
        db.exec(QStringLiteral("insert into [套餐项目] ([套餐编号],[项目编号],[可用次数]) values(:tcbh,:xmbh,:kycs)"),
                {{"tcbh", number}, {"xmbh", items.value(i, QStringLiteral("项目编号"))},
                 {"kycs", items.value(i, QStringLiteral("可用次数"))}});
        // The goods names are collected for 服务项目, which holds them as one text, such as 洗车,打蜡.
        names << items.text(i, QStringLiteral("商品名称"));
    }
    const db::Params row{{"tcbh", number}, {"tcmc", name}, {"sj", price.toStored()}, {"fwxm", names.join(QLatin1Char(','))}};
    if (add)
        db.exec(QStringLiteral("insert into [套餐信息] ([套餐编号],[套餐名称],[售价],[服务项目]) values(:tcbh,:tcmc,:sj,:fwxm)"),
                row);
    else
        db.exec(QStringLiteral("update [套餐信息] set [套餐名称]=:tcmc,[售价]=:sj,[服务项目]=:fwxm where [套餐编号]=:tcbh"),
                row);
    db.changed(Changes::Kind::Settings);
    tx.commit();
    return Outcome::done();
}

Choice choosePackage(db::Database &db, const QString &number, const QDateTime &now)
{
    const db::Rows p = db.query(QStringLiteral("select * from [套餐信息] where [套餐编号]=:tcbh"), {{"tcbh", number}});
    if (p.isEmpty())
        return {Outcome{false, {}, {}}, {}};
    const db::Rows items = packageItems(db, number);
    // Items are tested before the first write, so a package with a bad item adds nothing to the
    // scratch table.
    for (int i = 0; i < items.count(); ++i)
        if (items.integer(i, QStringLiteral("可用次数")) <= 0)
            return {Outcome::refuse(itemWithoutCounts(items.text(i, QStringLiteral("商品名称"))), Icon::Warning), {}};
    db::Transaction tx(db);
    for (int i = 0; i < items.count(); ++i) {
        const db::Params v{{"fwbh", items.value(i, QStringLiteral("项目编号"))},
                           {"fwmc", items.value(i, QStringLiteral("商品名称"))},
                           {"kycs", items.integer(i, QStringLiteral("可用次数"))},
                           {"jfrq", now}};
        // Example: 4 counts on the card and 10 in the package give 14 left and 10 bought. 本次次数 is
        // set and not added to, so the figures agree when the row comes straight from loadScratch,
        // with 0 bought. The fee is 0 because the price belongs to the package.
        if (db.exists(QStringLiteral("select * from [临时计次充值] where [服务编号]=:fwbh"), v))
            db.exec(QStringLiteral("update [临时计次充值] set [剩余次数]=[剩余次数]+:kycs,[本次交费]=0,[本次次数]=:kycs,"
                                   "[交费日期]=:jfrq where [服务编号]=:fwbh"),
                    v);
        else
            db.exec(QStringLiteral("insert into [临时计次充值] ([服务编号],[服务名称],[剩余次数],[本次交费],[本次次数],[交费日期]) "
                                   "values(:fwbh,:fwmc,:kycs,0,:kycs,:jfrq)"),
                    v);
    }
    tx.commit();
    return {Outcome::done(), Chosen{number, p.text(0, QStringLiteral("套餐名称")), p.money(0, QStringLiteral("售价"))}};
}

Result confirmPackage(db::Database &db, const QString &op, const sms::State &sms, const Member &member,
                      const std::optional<Chosen> &package, const QString &payment, Asker &asker,
                      const QDateTime &now)
{
    if (auto o = loginFirst(sms))
        return {*o, {}};
    const QString method = payment.trimmed();
    // Without a chosen package the price is an empty amount, and the name in the recharge row
    // below is empty.
    const num::Money price = package ? package->price : num::Money();
    if (!price.inRange())
        return {Outcome::refuse(num::outOfRange(QStringLiteral("套餐售价")), Icon::Error), {}};
    if (!asker.confirm(question(method, price)))
        return {Outcome{false, {}, {}}, {}};

    // As in confirmCounts, the card is locked after the question, and the goods are checked before
    // anything is written.
    db::Transaction tx(db);
    const auto r0 = remainingBefore(db, member.card);
    if (!r0)
        return {Outcome::refuse(recharge::kGone, Icon::Warning), {}};
    Done d;
    d.amount = price;
    d.smsAmount = price;
    d.payment = method;
    d.at = now;
    d.items = countitems::scratchRows(db);
    if (auto refusal = countitems::boughtServicesMissing(db, d.items))
        return {*refusal, {}};
    // The price is booked once, on this package row. The item rows below carry the counts and no
    // money, so a sum over the recharge rows does not count it twice.
    recharge::insertRechargeRow(db, {member.card, member.name, member.level, now, method, price, {}, op,
                                     QStringLiteral("套餐交费，套餐名称：") + (package ? package->name : QString()),
                                     recharge::kPackageType});
    for (int i = 0; i < d.items.count(); ++i) {
        const qint64 n = d.items.integer(i, QStringLiteral("本次次数"));
        // Counts the card held before choosePackage ran have 0 here and are not booked again.
        if (n == 0)
            continue;
        recharge::insertRechargeRow(
            db, {member.card, member.name, member.level, d.items.value(i, QStringLiteral("交费日期")), method, {}, {},
                 op,
                 QStringLiteral("套餐交费，项目：") + d.items.text(i, QStringLiteral("服务名称"))
                     + QStringLiteral("，次数：") + QString::number(n),
                 recharge::kCountType});
        storeCounts(db, member.card, d.items, i, {});
        d.counts += n;
    }
    // The card's total rises by the counts of the bought items, just as in confirmCounts.
    d.remaining = *r0 + d.counts;
    setRemaining(db, member.card, d.remaining);
    tx.commit();
    d.notice = sms.rechargeSms && !price.isZero() && !member.mobile.isEmpty();
    return {Outcome::done(), d};
}

}  // namespace countrecharge
