/*
 * Prices goods, checks typed values and keeps the lines of the open bill in the scratch table
 * 临时消费商品. An adding call checks its input, works out rate and amount, writes the row through
 * append and then moves the totals held in Bill. Those totals are adjusted step by step and not
 * summed again from the table, so each change to a line must also change them. Opening a bill
 * replaces the scratch lines, and only a bill in New mode lets its lines change. A refusal with an
 * empty text stops the action without giving a reason.
 */
#include "consumption/Bill.h"
#include "stored_value/Recharge.h"

#include "core/Money.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "goods/PointsRules.h"
#include "members/LevelRules.h"

namespace consumption {

namespace {

using num::Money;
using num::Quantity;
using num::Rate;
using num::Round;

// A typed quantity: a number within the quantity bound. A sign is allowed:
// a negative line may offset another one.
Outcome readBoundedQuantity(const QString &text, const QString &fieldName, Quantity &out)
{
    // Only read when the parse fails; it separates text that is no number from a number outside
    // the range.
    num::ParseError why{};
    const auto q = Quantity::parse(text, &why);
    if (!q)
        return Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(fieldName) : num::outOfRange(fieldName),
                               Icon::Error, field::quantity);
    out = *q;
    return Outcome::done();
}

// The quantity of a dialog: empty or "0" gives emptyMessage, text that is not a number a refusal naming the field.
Outcome readQuantity(const QString &trimmed, const QString &emptyMessage, const QString &fieldName, Quantity &out)
{
    // Compares the text as it stands, so callers must trim it first.
    if (trimmed.isEmpty() || trimmed == QStringLiteral("0"))
        return Outcome::refuse(emptyMessage, Icon::Error, field::quantity);
    return readBoundedQuantity(trimmed, fieldName, out);
}

// A typed rate: a number not below zero (above 1 the field has made it 1).
Outcome readRate(const QString &text, Rate &out)
{
    const QString label = QStringLiteral("折扣率");
    // rateLeft turns an empty field or a rate above 1 into "1", so an empty field means no
    // discount and only the lower bound is left to check.
    const auto d = Rate::parse(rateLeft(text));
    if (!d)
        return Outcome::refuse(num::notANumber(label), Icon::Error, field::rate);
    if (d->micro() < 0)
        return Outcome::refuse(num::belowZero(label), Icon::Error, field::rate);
    out = *d;
    return Outcome::done();
}

// A typed unit price: the money rule, not below zero.
Outcome readPrice(const QString &text, const QString &label, Money &out)
{
    num::ParseError why{};
    const auto c = Money::parse(text, &why);
    if (!c)
        return Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label) : num::outOfRange(label),
                               Icon::Error, field::price);
    // Zero passes, so goods can be given away at a price of 0.00.
    if (c->isNegative())
        return Outcome::refuse(num::belowZero(label), Icon::Error, field::price);
    out = *c;
    return Outcome::done();
}

// A line amount that leaves the money range is refused before it is written.
Outcome checkLineAmount(Money amount)
{
    // Price and quantity can each be within their range while their product is not, so the product
    // needs its own check.
    if (!amount.inRange())
        return Outcome::refuse(num::outOfRange(QStringLiteral("合计金额")), Icon::Error, field::quantity);
    return Outcome::done();
}

// A quantity as the choose-goods dialog shows it ("0.00"), read back.
Quantity shownQuantity(Quantity q)
{
    const qint64 m = q.milli();
    // Integer division cuts towards zero, so the 5 must carry the sign of the value: 1.235 is
    // 1235, then 1240 / 10 = 124, giving 1.24, and -1.235 gives -1.24 in the same way.
    const qint64 tens = (m >= 0 ? m + 5 : m - 5) / 10;  // halves away from zero
    return Quantity::fromMilli(tens * 10);
}

// The minimum-rate question: the typed rate lies below the goods' floor
// (with the floor's tolerance of 0.0001).
bool belowFloor(Rate typed, Rate floor) { return typed.micro() + 100 < floor.micro(); }

QString pointsBaseText(const db::Database &db) { return points::read(db).base.twoDecimals(); }

// Channels on opening: the card when the shown balance is above 0, else cash.
void chooseChannels(Bill &b, Money balance)
{
    // A balance of exactly zero, or below it, opens on cash.
    b.storedValueAvailable = balance > Money();
    b.channel = b.storedValueAvailable ? Channel::StoredValue : Channel::Cash;
}

}  // namespace

QString msg::belowMinimumRate(num::Rate minDiscount)
{
    return QStringLiteral("您输入的折扣率小于商品的最低折扣【") + minDiscount.shortest() +
           QStringLiteral("】，是否继续？");
}

Rates levelRates(const db::Database &db, const QString &level)
{
    Rates r;
    const db::Rows row =
        db.query(QStringLiteral("select * from [储值卡等级] where [会员卡等级]=:hykjb"), {{"hykjb", level}});
    if (!row.isEmpty()) {
        // Reads the first row only; without a row both rates keep their start value of 1.
        r.service = row.rate(0, "服务折扣");
        r.product = row.rate(0, "产品折扣");
    }
    return r;
}

QString levelCaption(const QString &level, num::Rate productRate)
{
    return level + QStringLiteral("(") + productRate.shortest() + QStringLiteral("折)");
}

num::Rate rateFor(const Rates &rates, const QString &category, num::Rate minDiscount)
{
    const num::Rate rate = category == schema::kServiceCategory ? rates.service : rates.product;
    // The higher rate is the smaller discount, so the floor limits what a level can take off:
    // level rate 0.80 with floor 0.85 gives 0.85, while floor 0.70 leaves 0.80.
    return minDiscount > rate ? minDiscount : rate;
}

std::optional<GoodsInfo> readGoods(const db::Database &db, const QString &number)
{
    const db::Rows r = db.query(QStringLiteral("select * from [商品信息] where [商品编号]=:spbh"), {{"spbh", number}});
    if (r.isEmpty())
        return std::nullopt;
    GoodsInfo g;
    g.number = r.text(0, "商品编号");
    g.name = r.text(0, "商品名称");
    g.price = r.money(0, "预售单价");
    g.stock = r.quantity(0, "数量");
    g.minDiscount = r.rate(0, "最低折扣");
    g.category = r.text(0, "所属类别");
    g.commissionKind = int(r.integer(0, "提成类别"));
    g.commission = r.rate(0, "提成比例/金额");
    return g;
}

db::Rows Bill::lines(const db::Database &db) const
{
    // 编号 is the line id that removeLine and changeLine look up.
    return db.query(QStringLiteral("select * from [临时消费商品] order by [编号]"));
}

// Writes one row and builds its commission request. It checks nothing and leaves the totals alone:
// callers must have checked the values, and each updates the totals in its own way, exactly in
// addGoods and by the shown figures in addChosen and addCustom.
LineAdded Bill::append(db::Database &db, const QString &number, const QString &name, Money price, Rate rate,
                       Quantity quantity, Money unitAfter, Money amount, int commissionKind, Rate commission,
                       const QString &quantityText)
{
    db::Transaction t(db);
    db.exec(QStringLiteral("insert into [临时消费商品] ([商品编号],[商品名称],[单价],[打折率],[数量],[折后单价],[合计金额]) "
                           "values(:spbh,:spmc,:dj,:dzl,:sl,:zhdj,:hjje)"),
            {{"spbh", number}, {"spmc", name}, {"dj", price.toStored()}, {"dzl", rate.toStored()},
             {"sl", quantity.toStored()}, {"zhdj", unitAfter.toStored()}, {"hjje", amount.toStored()}});
    // Read straight after the insert, before another insert on this connection can replace it.
    const qint64 id = db.lastInsertId();
    t.commit();
    LineAdded out;
    out.lineId = id;
    out.commission = commissionFor(id, commissionKind, commission, price, quantityText, number, name);
    return out;
}

// Adds to the totals as the choose-goods dialog shows them, so the quantity is rounded before and
// after the sum. A total of 1.234 plus 0.333 becomes 1.23 + 0.333 = 1.563, kept as 1.56, where the
// exact sum 1.567 would show 1.57. Removing a line passes negative values.
void Bill::takeShownTotals(Quantity quantityAdded, Money amountAdded)
{
    // The shown totals are two-decimal texts; the amount added is already a
    // whole number of cents.
    quantityTotal = shownQuantity(shownQuantity(quantityTotal) + quantityAdded);
    amountTotal = amountTotal + amountAdded;
}

LineAdded Bill::addGoods(db::Database &db, const GoodsInfo &g, Quantity quantity)
{
    if (!editable())
        return {Outcome::refuse(QString()), 0, std::nullopt};
    // Repeated here because this method is public and can be given a quantity that no text check
    // has seen.
    if (!quantity.inRange())
        return {Outcome::refuse(num::outOfRange(QStringLiteral("消费数量")), Icon::Error, field::quantity), 0,
                std::nullopt};
    const Money p = g.price;
    const Rate d = rateFor(rates, g.category, g.minDiscount);
    const Money unitAfter = unitAfterDiscount(p, d);
    // Worked out from the list price and not from the rounded unit price, so the two can differ:
    // 0.99 × 0.85 is 0.8415, stored as 0.84 a unit, but ten units are 8.415, rounded to 8.42 and
    // not 8.40.
    const Money amount = lineAmount(p, d, quantity);
    if (Outcome refused = checkLineAmount(amount); !refused.ok)
        return {refused, 0, std::nullopt};
    LineAdded out = append(db, g.number, g.name, p, d, quantity, unitAfter, amount, g.commissionKind,
                           g.commission, quantity.shortest());
    // Adds the exact quantity, without the two-decimal rounding of takeShownTotals, and only after
    // the row is written, so a refusal leaves the totals as they were.
    quantityTotal += quantity;
    amountTotal += amount;
    return out;
}

EntryResult Bill::addByEntry(db::Database &db, const QString &entry)
{
    EntryResult out;
    if (!editable()) {
        out.added.outcome = Outcome::refuse(QString());
        return out;
    }
    const QString text = entry.trimmed();
    if (!text.isEmpty()) {
        const QVariant number = db.scalar(
            QStringLiteral("select [商品编号] from [商品信息] where [商品条码]=:sptm"), {{"sptm", text}});
        // Invalid when no goods has this barcode. The code then falls through to the panel, as it
        // does when the number is found but its goods can't be read.
        if (number.isValid()) {
            if (auto g = readGoods(db, number.toString())) {
                // A refusal from addGoods is returned as it is, without opening the panel.
                out.added = addGoods(db, *g, Quantity::whole(1));
                return out;
            }
        }
    }
    // The refusal only says that no line was added; openPanel tells the caller how to go on.
    out.added.outcome = Outcome::refuse(QString());
    out.openPanel = true;
    out.panelFilter = text;
    return out;
}

LineAdded Bill::addFromPanel(db::Database &db, const QString &goodsNumber, const QString &quantityText)
{
    if (!editable() || goodsNumber.isEmpty())
        return {Outcome::refuse(QString()), 0, std::nullopt};
    // Differs from the choose-goods dialog, where an empty quantity is refused. A typed "0" isn't
    // turned away as empty here either.
    const QString t = quantityText.trimmed().isEmpty() ? QStringLiteral("1") : quantityText.trimmed();
    Quantity q;
    if (Outcome refused = readBoundedQuantity(t, QStringLiteral("消费数量"), q); !refused.ok)
        return {refused, 0, std::nullopt};
    const auto g = readGoods(db, goodsNumber);
    if (!g)
        return {Outcome::refuse(QString()), 0, std::nullopt};
    LineAdded out = addGoods(db, *g, q);
    // addGoods filled this with its own short form of the number; the typed text replaces it, so
    // "2.50" stays "2.50" in the commission request.
    if (out.outcome.ok && out.commission)
        out.commission->quantityText = t;
    return out;
}

// Takes a snapshot for the dialog: number, name and price come from the caller, while the floor
// and category are read from the goods table. addChosen later writes this price and rate without
// working them out again.
Selection Bill::select(const db::Database &db, const QString &number, const QString &name, Money price) const
{
    Selection s;
    s.number = number;
    s.name = name;
    s.price = price;
    const auto g = readGoods(db, number);  // a goods that cannot be read counts as a product
    s.minDiscount = g ? g->minDiscount : Rate();
    s.rate = rateFor(rates, g ? g->category : QString(), s.minDiscount);
    return s;
}

LineAdded Bill::addChosen(db::Database &db, const Selection &s, const QString &quantityText)
{
    if (!editable() || s.number.isEmpty())
        return {Outcome::refuse(QString()), 0, std::nullopt};
    const QString t = quantityText.trimmed();
    Quantity q;
    if (Outcome refused = readQuantity(t, msg::kChosenQuantityEmpty, QStringLiteral("消费数目"), q); !refused.ok)
        return {refused, 0, std::nullopt};
    const Money p = s.price;
    const Rate d = s.rate;
    const Money unitAfter = unitAfterDiscount(p, d);
    // The row rounds ties to even, but the total further down rounds ties away from zero. With
    // price 0.05, rate 0.5 and quantity 1 the product is 0.025: the row stores 0.02 and the total
    // grows by 0.03.
    const Money amount = lineAmount(p, d, q);
    if (Outcome refused = checkLineAmount(amount); !refused.ok)
        return {refused, 0, std::nullopt};
    // Read only for the commission; if the goods is gone, the line is still added with kind 1 and
    // a default commission.
    const auto g = readGoods(db, s.number);
    LineAdded out = append(db, s.number, s.name, p, d, q, unitAfter, amount, g ? g->commissionKind : 1,
                           g ? g->commission : Rate(), t);
    // "金额合计：" adds q × p × d as its "0.00" text shows it.
    takeShownTotals(q, p.times(q, d, Round::HalfAwayFromZero));
    return out;
}

LineAdded Bill::addCustom(db::Database &db, const Selection &s, const QString &rateText, const QString &quantityText,
                          const QString &priceText, Asker &asker)
{
    if (!editable() || s.number.isEmpty())
        return {Outcome::refuse(QString()), 0, std::nullopt};
    const QString qt = quantityText.trimmed();
    Quantity q;
    if (Outcome refused = readQuantity(qt, msg::kCustomQuantityEmpty, QStringLiteral("消费数量"), q); !refused.ok)
        return {refused, 0, std::nullopt};
    Rate d;
    Money price;
    if (Outcome refused = readRate(rateText, d); !refused.ok)
        return {refused, 0, std::nullopt};
    if (Outcome refused = readPrice(priceText, QStringLiteral("现单价"), price); !refused.ok)
        return {refused, 0, std::nullopt};
    // The typed price is already the price after discount, so the rate doesn't enter the amount;
    // it is stored and compared with the floor.
    const Money amount = price.times(q, Round::HalfEven);
    if (Outcome refused = checkLineAmount(amount); !refused.ok)
        return {refused, 0, std::nullopt};
    // Asked after every field has passed, so the user isn't questioned about input that is refused
    // anyway, and a no writes nothing. With floor 0.85 a rate of 0.8499 passes through the
    // tolerance and 0.8498 brings the question.
    if (belowFloor(d, s.minDiscount) && !asker.confirm(msg::belowMinimumRate(s.minDiscount)))
        return {Outcome::refuse(QString()), 0, std::nullopt};
    const auto g = readGoods(db, s.number);
    // The list price goes into 单价 and the typed price into 折后单价.
    LineAdded out = append(db, s.number, s.name, s.price, d, q, price, amount, g ? g->commissionKind : 1,
                           g ? g->commission : Rate(), qt);
    takeShownTotals(q, price.times(q, Round::HalfAwayFromZero));
    return out;
}

Outcome Bill::removeLine(db::Database &db, qint64 lineId, Asker *asker)
{
    if (!editable())
        return Outcome::refuse(QString());
    const db::Rows r = db.query(QStringLiteral("select * from [临时消费商品] where [编号]=:bh"), {{"bh", lineId}});
    if (r.isEmpty())
        return Outcome::refuse(QString());
    // Asked before the transaction opens, so none is held while the user decides.
    if (asker && !asker->confirm(msg::kRemoveLine, msg::kRemoveCaption))
        return Outcome::refuse(QString());
    // Taken from the row before it is deleted, because the totals need both values afterwards.
    const Quantity q = r.quantity(0, "数量");
    const Money amount = r.money(0, "合计金额");
    db::Transaction t(db);
    // Shares the transaction with the delete, so the line and its shares go together or not at
    // all.
    removeLineShares(db, lineId);
    db.exec(QStringLiteral("delete from [临时消费商品] where [编号]=:bh"), {{"bh", lineId}});
    t.commit();
    // The asker also tells which dialog is calling: the bill dialog subtracts exactly, while the
    // choose-goods dialog, which passes none, goes through its rounded shown totals.
    if (asker) {
        quantityTotal -= q;
        amountTotal -= amount;
    } else {
        takeShownTotals(-q, -amount);
    }
    return Outcome::done();
}

Outcome Bill::changeLine(db::Database &db, qint64 lineId, const QString &rateText, const QString &priceText,
                         Asker &asker)
{
    if (!editable())
        return Outcome::refuse(QString());
    const db::Rows r = db.query(QStringLiteral("select * from [临时消费商品] where [编号]=:bh"), {{"bh", lineId}});
    if (r.isEmpty())
        return Outcome::refuse(QString());
    Rate d;
    Money price;
    if (Outcome refused = readRate(rateText, d); !refused.ok)
        return refused;
    if (Outcome refused = readPrice(priceText, QStringLiteral("折后价"), price); !refused.ok)
        return refused;
    // The quantity and the list price of the line stay as stored; only the rate, the unit price
    // after discount and the amount change.
    const Quantity q = r.quantity(0, "数量");
    // A fractional quantity can leave a part of a cent: rounded once, like a line amount.
    const Money amount = price.times(q, Round::HalfEven);
    if (Outcome refused = checkLineAmount(amount); !refused.ok)
        return refused;
    const auto g = readGoods(db, r.text(0, "商品编号"));
    // If the goods can no longer be read, a default rate stands in as the floor and the change can
    // still go on.
    const Rate m = g ? g->minDiscount : Rate();
    if (belowFloor(d, m) && !asker.confirm(msg::belowMinimumRate(m)))
        return Outcome::refuse(QString());
    const Money oldAmount = r.money(0, "合计金额");
    db::Transaction t(db);
    db.exec(QStringLiteral("update [临时消费商品] set [打折率]=:dzl,[折后单价]=:zhdj,[合计金额]=:hjje where [编号]=:bh"),
            {{"dzl", d.toStored()}, {"zhdj", price.toStored()}, {"hjje", amount.toStored()}, {"bh", lineId}});
    t.commit();
    // Moves the total by the difference only: with a total of 100.00, a line going from 25.00 to
    // 22.50 leaves 97.50.
    amountTotal = amountTotal - oldAmount + amount;
    return Outcome::done();
}

// ---- opening

BillOpening openNewBill(db::Database &db, const QString &op, const Customer &customer, PasswordCheck &password,
                        const QDate &today)
{
    // The checks that need no input come first, so the member is asked for a password only when
    // nothing else stops the bill.
    if (auto denied = permissions::check(db, op, QStringLiteral("增加消费")))
        return {Outcome::refuse(*denied, Icon::Error), std::nullopt};
    if (customer.card.isEmpty())
        return {Outcome::refuse(msg::kNoCustomer, Icon::Warning), std::nullopt};
    if (customer.state != kUsable)
        return {Outcome::refuse(msg::kCardUnusable, Icon::Warning), std::nullopt};
    const QVariant pw = db.scalar(QStringLiteral("select [会员密码] from [会员信息] where [会员卡号]=:hykh"),
                                  {{"hykh", customer.card}});
    // A missing or empty stored password skips the prompt, because verify is called only when
    // there is text to compare with.
    if (!pw.toString().isEmpty() && !password.verify(customer.card, customer.name))
        return {Outcome::refuse(msg::kWrongPassword, Icon::Warning), std::nullopt};

    Bill b;
    b.mode = BillMode::New;
    b.card = customer.card;
    b.customerName = customer.name;
    b.discountMethod = customer.discountMethod;
    b.level = customer.level;
    b.rates = levelRates(db, customer.level);
    chooseChannels(b, customer.balance);
    b.hangAvailable = true;
    b.pointsBase = pointsBaseText(db);
    b.date = today;
    {
        // Cleared only after every check has passed, so a refused opening leaves the scratch
        // tables untouched. Both are emptied in one transaction, so no shares stay behind for
        // lines that are gone.
        db::Transaction t(db);
        db.exec(QStringLiteral("delete from [临时员工提成]"));
        db.exec(QStringLiteral("delete from [临时消费商品]"));
        t.commit();
    }
    return {Outcome::done(), b};
}

void copyRecordLines(db::Database &db, const QString &number, Quantity &quantityTotal, Money &amountTotal)
{
    // Both results are reset first, so a record without lines gives zero totals whatever the
    // caller passed in.
    quantityTotal = Quantity();
    amountTotal = Money();
    const db::Rows r = db.query(QStringLiteral("select * from [消费商品] where [消费编号]=:xfbh order by %1").arg(db.rowKey()),
                                {{"xfbh", number}});
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [临时消费商品]"));
    for (int i = 0; i < r.count(); ++i) {
        const Money p = r.money(i, "单价");
        const Rate d = r.rate(i, "折扣率");
        const Quantity q = r.quantity(i, "数量");
        // Taken as recorded and not worked out again, so the total agrees with the record. 折后单价 is
        // calculated here from price and rate, and multiplied by the quantity it need not give
        // this amount.
        const Money amount = r.money(i, "折后金额");
        db.exec(QStringLiteral("insert into [临时消费商品] ([商品编号],[商品名称],[单价],[打折率],[数量],[折后单价],[合计金额]) "
                               "values(:spbh,:spmc,:dj,:dzl,:sl,:zhdj,:hjje)"),
                {{"spbh", r.text(i, "商品编号")}, {"spmc", r.text(i, "商品名称")}, {"dj", p.toStored()},
                 {"dzl", d.toStored()}, {"sl", q.toStored()}, {"zhdj", unitAfterDiscount(p, d).toStored()},
                 {"hjje", amount.toStored()}});
        quantityTotal += q;
        amountTotal += amount;
    }
    t.commit();
}

BillOpening openViewBill(db::Database &db, const Customer &customer, const QString &number)
{
    const db::Rows rec =
        db.query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), {{"xfbh", number}});
    if (customer.card.isEmpty() || rec.isEmpty())
        return {Outcome::refuse(QString()), std::nullopt};
    Bill b;
    // Makes editable() false, so the methods that add, remove or change lines refuse on this bill.
    b.mode = BillMode::View;
    b.card = customer.card;
    b.customerName = customer.name;
    b.discountMethod = customer.discountMethod;
    b.level = customer.level;
    b.rates = levelRates(db, customer.level);
    chooseChannels(b, customer.balance);
    b.hangAvailable = true;
    b.remark = rec.text(0, "消费备注");
    b.billAmount = rec.money(0, "消费金额");
    b.pointsBase = pointsBaseText(db);
    copyRecordLines(db, number, b.quantityTotal, b.amountTotal);
    // Only the first ten characters count: "2024-03-05 14:20:00" gives 2024-03-05. Text in another
    // form gives an invalid date, while recordTime keeps the full text.
    b.date = QDate::fromString(rec.text(0, "消费日期").left(10), QStringLiteral("yyyy-MM-dd"));
    b.number = number;
    // Kept apart from card, which comes from the customer passed in and isn't compared with the
    // record here.
    b.recordCard = rec.text(0, "会员卡号");
    b.recordTime = rec.text(0, "消费日期");
    return {Outcome::done(), b};
}

Outcome canRecharge(const db::Database &db, const QString &op, const QString &card)
{
    // The recharge dialog's own opening checks, in its bill mode.
    const recharge::Opening o = recharge::open(db, op, card, recharge::Mode::Bill);
    if (o.member)
        return Outcome::done();
    // An opening that is fine but has no member would otherwise look like success to the caller,
    // so it becomes a refusal without text.
    return o.outcome.ok ? Outcome::refuse(QString()) : o.outcome;
}

// ---- lists and fields

db::Rows panelRows(const db::Database &db)
{
    return db.query(QStringLiteral("select [商品编号],[商品名称],[预售单价] as [单价],[数量],[最低折扣] from [商品信息] "
                                   "order by [商品编号]"));
}

db::Rows chooseRows(const db::Database &db)
{
    // Same goods as panelRows but with other column names and no fixed order; callers read the
    // columns by these aliases.
    return db.query(QStringLiteral("select [商品编号] as [编号],[商品名称],[预售单价] as [单价],[数量] as [库存量],"
                                   "[最低折扣] from [商品信息]"));
}

bool goodsMatches(const QString &number, const QString &name, const QString &typed)
{
    const QString t = typed.trimmed();
    // Plain substring search that minds upper and lower case: "ab" doesn't find "AB12".
    return t.isEmpty() || number.contains(t) || name.contains(t);
}

QString treeLeafText(const QString &number, const QString &name, num::Money price)
{
    return number + QStringLiteral(":") + name + QStringLiteral(" ￥") + price.twoDecimals();
}

QString rateLeft(const QString &text) { return levels::rateLeft(text); }

num::Money priceForRate(num::Rate rate, num::Money listPrice) { return listPrice.times(rate, Round::HalfAwayFromZero); }

// Takes the ratio as a share of 100 cents, so rounding to the cent is rounding to the hundredth:
// 2.00 of 3.00 is 66.67 cents, rounded to 67, shown as "0.67". A list price of zero has no ratio
// and returns before the division.
std::optional<QString> rateForPrice(num::Money price, num::Money listPrice)
{
    if (listPrice.isZero())
        return std::nullopt;
    // "0.00" of price ÷ list price: the ratio to the hundredth, halves away.
    return Money::fromCents(100).share(price.cents(), listPrice.cents(), Round::HalfAwayFromZero).twoDecimals();
}

// Ties go to the even cent: 1.05 × 0.5 = 0.525 gives 0.52, and 1.15 × 0.5 = 0.575 gives 0.58.
num::Money unitAfterDiscount(num::Money price, num::Rate rate) { return price.times(rate, Round::HalfEven); }


num::Money lineAmount(num::Money price, num::Rate rate, num::Quantity quantity)
{
    // All three factors go into one call, because rounding after the rate and again after the
    // quantity could move the result by cents.
    return price.times(quantity, rate, Round::HalfEven);
}

}  // namespace consumption
