/*
 * Turns a bill into records: checkout() checks the input and then either updates the remark of a
 * viewed bill, settles a hung one or books a new one. Both paying paths first run the payment
 * dialogs with nothing written, then open a transaction, lock the member's row, read the figures
 * again and repeat the balance test. Refusals inside the transaction return without commit(), and
 * CheckoutResult::written is set only after it. The functions for cash credit compute what a
 * discount method pays back and find its recharge rows again by the wording of their remarks.
 */
#include "consumption/Checkout.h"

#include "consumption/ConsumptionNumber.h"
#include "consumption/Returns.h"
#include "core/Database.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "goods/PointsRules.h"
#include "members/LevelRules.h"
#include "stored_value/Recharge.h"

#include <cmath>

namespace consumption {

namespace {

using num::Money;
using num::Quantity;

// 卡内余额, 累计消费, 积分余额, 会员积分, 自动升级 and the level, 0 when the row is missing.
struct MemberFigures {
    Money balance;
    Money cumulative;
    // Goes into billPoints() and is written back from its result, so it carries over from one bill
    // to the next.
    Money remainder;
    qint64 points = 0;
    bool autoUpgrade = false;
    QString level;
};

MemberFigures readFigures(const db::Database &db, const QString &card)
{
    const db::Rows r = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    MemberFigures f;
    // A missing card is no error here: its balance of zero makes any positive stored value payment
    // fail.
    if (r.isEmpty())
        return f;
    f.balance = r.money(0, "卡内余额");
    f.cumulative = r.money(0, "累计消费");
    f.remainder = r.money(0, "积分余额");
    f.points = r.integer(0, "会员积分");
    f.autoUpgrade = r.flag(0, "自动升级");
    f.level = r.text(0, "会员卡等级");
    return f;
}

// Result of takePayment(). An untouched outcome counts as ok, so channels that succeed need not
// set it; change is filled for cash only, and hang only when the bill goes on account.
struct Payment {
    Outcome outcome;
    Paid paid;
    Money change;
    std::optional<HangAnswer> hang;
};

// The payment through the chosen channel: checks and dialogs, nothing written.
Payment takePayment(const Bill &bill, Channel channel, Money x, Money balance, PaymentDialogs &dialogs,
                    const HangRequest &hangRequest)
{
    Payment p;
    switch (channel) {
    case Channel::StoredValue:
        // An amount equal to the balance passes. This balance was read without a lock, so the
        // callers test again inside their transaction.
        if (x > balance) {
            p.outcome = Outcome::refuse(msg::kBalanceShort, Icon::Warning);
            return p;
        }
        p.paid.storedValue = x;
        p.paid.method = channelName(channel);
        return p;
    case Channel::Cash: {
        const auto tendered = dialogs.cash(x);
        // A cancelled dialog is a refusal with an empty text: nothing is written and the bill
        // stays open.
        if (!tendered) {
            p.outcome = Outcome::refuse(QString());
            return p;
        }
        p.outcome = checkCash(x, *tendered);
        if (!p.outcome.ok)
            return p;
        // The parse result is used without a test because checkCash() has just accepted the same
        // text. 100.00 tendered for 86.50 gives 13.50 change, while the record gets 86.50 as cash
        // and not the 100.00.
        p.change = *Money::parse(*tendered) - x;
        p.paid.cash = x;
        p.paid.method = channelName(channel);
        return p;
    }
    // The conditional below yields a reference to one field of Paid, which is then set to x.
    // Voucher is its last branch, so another label added here without its own test would be booked
    // as a voucher.
    case Channel::WeChat:
    case Channel::Alipay:
    case Channel::CreditCard:
    case Channel::Voucher:
        // Taken as it is: no dialog, no check.
        (channel == Channel::WeChat       ? p.paid.wechat
         : channel == Channel::Alipay     ? p.paid.alipay
         : channel == Channel::CreditCard ? p.paid.credit
                                          : p.paid.voucher) = x;
        p.paid.method = channelName(channel);
        return p;
    case Channel::Joint: {
        const auto in = dialogs.joint(x, balance, bill.storedValueAvailable);
        if (!in) {
            p.outcome = Outcome::refuse(QString());
            return p;
        }
        // The dialog has asked already; the split is checked again here.
        const JointCheck check = checkJoint(x, balance, *in, nullptr);
        // The method name comes with check.paid, as this case sets none of its own.
        p.outcome = check.outcome;
        p.paid = check.paid;
        return p;
    }
    case Channel::Hang: {
        // Only a new bill can go on account; one being settled cannot be hung a second time.
        if (!bill.hangAvailable || bill.mode != BillMode::New) {
            p.outcome = Outcome::refuse(QString());
            return p;
        }
        const auto answer = dialogs.hang(hangRequest);
        if (!answer) {
            p.outcome = Outcome::refuse(QString());
            return p;
        }
        p.hang = HangAnswer{answer->name.trimmed(), answer->telephone.trimmed(), answer->address.trimmed(),
                            answer->remark.trimmed()};
        // A hung bill is recorded with cash as its method while each paid amount stays zero. What
        // marks it as open is its status, and settleHang() later overwrites method and amounts.
        p.paid.method = channelName(Channel::Cash);
        return p;
    }
    }
    p.outcome = Outcome::refuse(QString());
    return p;
}

// The insert of a new bill and the update of a settled one bind these same six names. Channels not
// used are written as zero, so settling leaves no old amounts behind.
db::Params paidParams(const Paid &p)
{
    return {{"czk", p.storedValue.toStored()}, {"xj", p.cash.toStored()},     {"xyk", p.credit.toStored()},
            {"wx", p.wechat.toStored()},       {"zfb", p.alipay.toStored()}, {"djq", p.voucher.toStored()}};
}

// Works in three stages: checks and dialogs without any lock, then all writes in one transaction,
// then filling the result. x is the amount from the form and may differ from the sum of the lines.
CheckoutResult newBill(db::Database &db, const Bill &bill, const Customer &customer, const CheckoutInput &in,
                       PaymentDialogs &dialogs, Money x)
{
    CheckoutResult res;
    // Lines may offset each other, but together they are not a return.
    const db::Rows amounts = db.query(QStringLiteral("select [合计金额] from [临时消费商品]"));
    Money lineSum;
    for (int i = 0; i < amounts.count(); ++i)
        lineSum += amounts.money(i, "合计金额");
    const QString sumLabel = QStringLiteral("商品金额合计");
    // Lines of 50 and -20 pass with a sum of 30, while 20 and -50 are refused. The range is tested
    // first because it also decides which message is given.
    if (!lineSum.inRange() || lineSum.isNegative()) {
        res.outcome = Outcome::refuse(lineSum.inRange() ? num::belowZero(sumLabel) : num::outOfRange(sumLabel),
                                      Icon::Error);
        return res;
    }
    // For the dialogs only. Nothing is locked while the cashier is still choosing, so these
    // figures may be out of date by the time of writing.
    const MemberFigures before = readFigures(db, bill.card);
    const QString proposed = nextConsumptionNumber(db, bill.date);
    const points::Settings ps = points::read(db);
    const bool m = points::activeForBill(ps, bill.card);
    Money base;
    // The base is read only when points apply to this card; otherwise the text in the field is not
    // looked at and cannot stop the bill.
    if (m) {
        const QString label = QStringLiteral("积分基数");
        num::ParseError why{};
        const auto b = Money::parse(in.pointsBaseText, &why);
        if (!b) {
            res.outcome = Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label)
                                                                             : num::outOfRange(label),
                                          Icon::Error, field::pointsBase);
            return res;
        }
        base = *b;
        // A negative base would take points away.
        if (base <= Money()) {
            res.outcome = Outcome::refuse(msg::kPointsBaseZero, Icon::Error, field::pointsBase);
            return res;
        }
    }

    const QString remark = in.remark.trimmed();
    const HangRequest hangRequest{proposed, x, remark, customer.card, customer.name, customer.telephone,
                                  customer.address};
    const Payment pay = takePayment(bill, in.channel, x, before.balance, dialogs, hangRequest);
    if (!pay.outcome.ok) {
        res.outcome = pay.outcome;
        return res;
    }
    const bool hung = pay.hang.has_value();
    // The name given in the hang dialog replaces the bill's name in the goods lines, the record,
    // the commission rows and the receipt.
    const QString customerName = hung ? pay.hang->name : bill.customerName;
    // The day is the bill's, the time of day is the clock's: a bill dated yesterday and confirmed
    // today at 14:20 is recorded as yesterday, 14:20.
    const QDateTime recordTime(bill.date, in.now.time());

    db::Transaction t(db);
    // The card as it is now, held until the commit: another desk's payment waits.
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), bill.card);
    // From here on only these figures count, since the lock keeps them from changing. The first
    // reading may be older than another desk's payment, which is why the balance is tested again
    // below.
    const MemberFigures start = readFigures(db, bill.card);
    if (pay.paid.storedValue > start.balance) {
        res.outcome = Outcome::refuse(in.channel == Channel::Joint ? msg::kSplitOverBalance : msg::kBalanceShort,
                                      Icon::Warning);
        return res;
    }
    // The proposed number was shown in the hang dialog, but the rows carry the one returned here.
    const QString number = claimConsumptionNumber(db, bill.date, proposed);

    // The hang row comes in addition to the normal consumption record and has the same number.
    // Stock, points and cumulative amount are booked now, not when the debt is paid.
    if (hung)
        db.exec(QStringLiteral("insert into [挂帐单] ([挂帐单号],[挂帐时间],[挂帐金额],[会员卡号],[会员姓名],[联系电话],"
                               "[联系地址],[备注信息]) values(:gzdh,:gzsj,:gzje,:hykh,:hyxm,:lxdh,:lxdz,:bzxx)"),
                {{"gzdh", number}, {"gzsj", in.now}, {"gzje", x.toStored()}, {"hykh", bill.card}, {"hyxm", pay.hang->name},
                 {"lxdh", pay.hang->telephone}, {"lxdz", pay.hang->address}, {"bzxx", pay.hang->remark}});

    // Needs the cumulative amount without this bill, so it has to be computed from the figures
    // read before the update below.
    const Money w = cashConversion(db, bill.discountMethod, start.cumulative, x);

    const db::Rows lines = bill.lines(db);
    QList<points::BillLine> pointLines;
    Receipt receipt;
    for (int i = 0; i < lines.count(); ++i) {
        const QString spbh = lines.text(i, "商品编号");
        const Quantity quantity = lines.quantity(i, "数量");
        const Money amount = lines.money(i, "合计金额");
        const Money price = lines.money(i, "单价");
        // Stays empty when points are off or the item has no points of its own. The goods line
        // stores 0 then, but billPoints() gets the empty value and can tell "none" from a real 0.
        std::optional<qint64> unit;
        if (m)
            unit = points::specialPoints(db, spbh);
        // Locked before the stock is read, so the new stock is based on the current one. Each line
        // reads again: with 10 in stock, two lines of 3 and 2 of the same item leave 7 and then 5.
        db.lockRow(QStringLiteral("商品信息"), QStringLiteral("商品编号"), spbh);
        const auto g = readGoods(db, spbh);
        const QString category = g ? g->category : QString();
        // Services keep no stock. For an item that is no longer in the goods table the update
        // matches no row, and the sale is still recorded.
        if (category != schema::kServiceCategory) {
            db.exec(QStringLiteral("update [商品信息] set [数量]=:sl where [商品编号]=:spbh"),
                    {{"sl", ((g ? g->stock : Quantity()) - quantity).toStored()}, {"spbh", spbh}});
            db.changed(Changes::Kind::Goods);
        }
        // 合计金额 here is unit price times quantity before the discount, while the temporary line's
        // own 合计金额 goes into 折后金额. The temporary line's 编号 is kept as 标记编号, a column the
        // commission rows have as well.
        db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[会员姓名],[优惠方式],[会员卡等级],[消费日期],"
                               "[商品编号],[商品名称],[单价],[数量],[合计金额],[折扣率],[折后金额],[所得积分],[操作员],"
                               "[标记编号],[所属类别]) values(:xfbh,:hykh,:hyxm,:yhfs,:hykdj,:xfrq,:spbh,:spmc,:dj,:sl,"
                               ":hjje,:zkl,:zhje,:sdjf,:czy,:bjbh,:sslb)"),
                {{"xfbh", number}, {"hykh", bill.card}, {"hyxm", customerName}, {"yhfs", bill.discountMethod},
                 {"hykdj", bill.level}, {"xfrq", recordTime}, {"spbh", spbh}, {"spmc", lines.text(i, "商品名称")},
                 {"dj", price.toStored()}, {"sl", quantity.toStored()},
                 {"hjje", price.times(quantity, num::Round::HalfEven).toStored()},
                 {"zkl", lines.rate(i, "打折率").toStored()}, {"zhje", amount.toStored()}, {"sdjf", unit.value_or(0)}, {"czy", in.op}, {"bjbh", lines.integer(i, "编号")},
                 {"sslb", category}});
        pointLines.append({quantity, amount, unit});
        receipt.lines.append({lines.text(i, "商品名称"), quantity, amount});
    }

    qint64 q = 0;
    Money remainder = start.remainder;  // written back unchanged unless points say otherwise
    // As with the cash credit, the cumulative amount passed in is the one before this bill.
    if (m) {
        const points::BillPoints bp =
            points::billPoints(ps, pointLines, x, start.cumulative, start.remainder, base);
        q = bp.total();
        remainder = bp.remainder;
    }

    db::Params rec = paidParams(pay.paid);
    rec.insert(QStringLiteral("xfbh"), number);
    rec.insert(QStringLiteral("hykh"), bill.card);
    rec.insert(QStringLiteral("hyxm"), customerName);
    rec.insert(QStringLiteral("hykdj"), bill.level);
    rec.insert(QStringLiteral("xfrq"), recordTime);
    rec.insert(QStringLiteral("xfje"), x.toStored());
    rec.insert(QStringLiteral("sdjf"), q);
    rec.insert(QStringLiteral("czy"), in.op);
    rec.insert(QStringLiteral("xfbz"), remark);
    rec.insert(QStringLiteral("fkfs"), pay.paid.method);
    rec.insert(QStringLiteral("jzzt"), hung ? msg::kHung : msg::kSettled);
    rec.insert(QStringLiteral("syt"), db.desk());
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                           "[所得积分],[操作员],[消费备注],[付款方式],[结帐状态],[储值卡],[现金],[信用卡],[消费次数],"
                           "[支付宝],[微信],[代金券],[收银台]) values(:xfbh,:hykh,:hyxm,:hykdj,:xfrq,:xfje,:sdjf,:czy,:xfbz,"
                           ":fkfs,:jzzt,:czk,:xj,:xyk,0,:zfb,:wx,:djq,:syt)"),
            rec);

    // Copies the commission entered with the lines under the bill's number. These rows carry
    // today's date, even when the bill itself is dated otherwise.
    const db::Rows shares = db.query(QStringLiteral("select * from [临时员工提成] order by %1").arg(db.rowKey()));
    for (int i = 0; i < shares.count(); ++i)
        db.exec(QStringLiteral("insert into [员工提成] ([员工姓名],[提成比例],[日期],[消费编号],[会员卡号],[会员姓名],[数量],"
                               "[消费金额],[提成类别],[标记编号]) values(:ygxm,:tcbl,:rq,:xfbh,:hykh,:hyxm,:sl,:xfje,"
                               ":tclb,:bjbh)"),
                {{"ygxm", shares.text(i, "员工姓名")}, {"tcbl", shares.rate(i, "提成比例").toStored()},
                 {"rq", in.now.date()}, {"xfbh", number}, {"hykh", bill.card}, {"hyxm", customerName},
                 {"sl", shares.quantity(i, "数量").toStored()}, {"xfje", shares.money(i, "消费金额").toStored()},
                 {"tclb", shares.integer(i, "提成类别")},
                 {"bjbh", shares.integer(i, "标记编号")}});

    // Writes only the recharge history row, and nothing when w is zero; the money itself is added
    // to the balance just below.
    bookCashCredit(db, {.number = number, .card = bill.card, .name = customerName, .level = bill.level, .op = in.op,
                        .when = recordTime, .amount = w});
    // Read once more under the same lock, right before the new values are formed. A balance of 100
    // with 30 paid from the card and a credit of 10 becomes 80. When nothing is paid from the card
    // the balance changes by the credit alone.
    const MemberFigures now = readFigures(db, bill.card);
    res.balance = now.balance - pay.paid.storedValue + w;
    res.cumulative = x + now.cumulative;
    res.points = now.points + q;
    db.exec(QStringLiteral("update [会员信息] set [卡内余额]=:knje,[累计消费]=:ljxf,[会员积分]=:hyjf,[积分余额]=:jfye "
                           "where [会员卡号]=:hykh"),
            {{"knje", res.balance.toStored()}, {"ljxf", res.cumulative.toStored()}, {"hyjf", res.points},
             {"jfye", remainder.toStored()},
             {"hykh", bill.card}});
    // The level follows the new points total, so this has to come after the points are written.
    // The walk-in card is left out, and so are bills without points.
    if (bill.card != schema::kWalkInCard && now.autoUpgrade && m)
        res.newLevel = levels::applyLevelByPoints(db, bill.card, res.points, now.level);
    db.changed(Changes::Kind::Member, bill.card);
    db.changed(Changes::Kind::Consumption, bill.card);
    // Runs before the commit, so what the opener of the bill adds is kept or lost together with
    // the bill.
    if (bill.alsoWrite)
        bill.alsoWrite(db, number);
    t.commit();

    // Set after the commit only, because the form closes and prints on the strength of this flag.
    res.written = true;
    res.number = number;
    res.amount = x;
    res.paid = pay.paid;
    res.change = pay.change;
    res.pointsEarned = q;
    receipt.customerName = customerName;
    receipt.card = bill.card;
    receipt.time = in.now;
    receipt.amount = x;
    receipt.method = pay.paid.method;
    res.receipt = receipt;
    // Needs the setting switched on and a telephone number on the customer.
    if (in.consumptionSms && !customer.telephone.isEmpty())
        res.notice = ConsumptionNotice{bill.customerName, bill.card, customer.telephone, x};
    return res;
}

// Pays a bill that newBill() has put on account. Stock, points, cumulative amount and cash credit
// were booked at that time, so only the record's payment, the card balance and the hang row change
// here.
CheckoutResult settleHang(db::Database &db, const Bill &bill, const CheckoutInput &in, PaymentDialogs &dialogs,
                          Money x)
{
    CheckoutResult res;
    const MemberFigures before = readFigures(db, bill.card);
    // An empty request is enough: takePayment() refuses hanging for this mode before it would use
    // it.
    const Payment pay = takePayment(bill, in.channel, x, before.balance, dialogs, HangRequest{});
    if (!pay.outcome.ok) {
        res.outcome = pay.outcome;
        return res;
    }
    db::Transaction t(db);
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), bill.card);
    const MemberFigures start = readFigures(db, bill.card);
    if (pay.paid.storedValue > start.balance) {
        res.outcome = Outcome::refuse(in.channel == Channel::Joint ? msg::kSplitOverBalance : msg::kBalanceShort,
                                      Icon::Warning);
        return res;
    }
    db::Params p = paidParams(pay.paid);
    p.insert(QStringLiteral("xfbz"), in.remark.trimmed());
    p.insert(QStringLiteral("skfs"), pay.paid.method);
    p.insert(QStringLiteral("jzzt"), msg::kSettled);
    p.insert(QStringLiteral("xfbh"), bill.number);
    // The status the record must still have, as opposed to "jzzt", the one it gets.
    p.insert(QStringLiteral("gz"), msg::kHung);
    p.insert(QStringLiteral("hykh"), bill.card);
    // Only a record still on account is settled: a deleted one must not be paid for, nor the
    // next bill hung under its number (the hang row taken up is still there).
    QString sql = QStringLiteral("update [会员消费] set [消费备注]=:xfbz,[付款方式]=:skfs,[结帐状态]=:jzzt,[储值卡]=:czk,"
                                 "[现金]=:xj,[信用卡]=:xyk,[微信]=:wx,[支付宝]=:zfb,[代金券]=:djq where [消费编号]=:xfbh "
                                 "and [结帐状态]=:gz and [会员卡号]=:hykh");
    // Ties the payment to the very hang row that was opened. A bill without a row id is matched by
    // number, status and card alone.
    if (bill.hangRowId) {
        sql += QStringLiteral(" and exists (select 1 from [挂帐单] where [编号]=:bh)");
        p.insert(QStringLiteral("bh"), *bill.hangRowId);
    }
    const int changed = db.exec(sql, p);
    // Zero rows means that the record was settled or removed in the meantime. Returning here,
    // before the balance is touched, keeps the card from being charged for it.
    if (changed != 1) {
        res.outcome = Outcome::refuse(msg::kHungRecordGone, Icon::Warning);
        return res;
    }
    res.balance = start.balance;
    // The card is written only if part of the payment came from it: with 200 on the card and 50 of
    // a joint payment taken from it, 150 remain.
    if (!pay.paid.storedValue.isZero()) {
        res.balance = start.balance - pay.paid.storedValue;
        db.exec(QStringLiteral("update [会员信息] set [卡内余额]=:knje where [会员卡号]=:hykh"),
                {{"knje", res.balance.toStored()}, {"hykh", bill.card}});
    }
    if (bill.hangRowId)
        db.exec(QStringLiteral("delete from [挂帐单] where [编号]=:bh"), {{"bh", *bill.hangRowId}});
    db.changed(Changes::Kind::Member, bill.card);
    db.changed(Changes::Kind::Consumption, bill.card);
    t.commit();
    res.written = true;
    res.number = bill.number;
    res.amount = x;
    res.paid = pay.paid;
    res.change = pay.change;
    // Reported as read, since settling changes neither of them.
    res.cumulative = start.cumulative;
    res.points = start.points;
    return res;
}

// A return's remark names the bill it undoes; editing the remark keeps that.
QString keepReturnTag(const db::Database &db, const QString &number, const QString &remark)
{
    const QString old =
        db.scalar(QStringLiteral("select [消费备注] from [会员消费] where [消费编号]=:xfbh"), {{"xfbh", number}}).toString();
    // The tag is taken from the stored remark, not from the typed one, so it comes back even if
    // the user deleted it. If the new remark still starts with it, it is not put in twice; an
    // ordinary bill has no tag and gets the remark as typed.
    const QString tag = returnTagOf(old);
    return tag.isEmpty() || remark.startsWith(tag) ? remark : tag + remark;
}

}  // namespace

// Credits c for each full step s of spending. With s = 100, c = 10, a cumulative 250 and a bill of
// 180: k = 2, past = 250 - 200 + 180 = 230, so two steps fit and 20 is credited. A negative amount
// gives a negative credit: -180 leaves past at -130, one step back, thus -10.
num::Money cashConversion(const db::Database &db, const QString &discountMethod, num::Money cumulative,
                          num::Money amount)
{
    const db::Rows r =
        db.query(QStringLiteral("select * from [优惠方式] where [优惠名称]=:yhmc"), {{"yhmc", discountMethod}});
    // Only the method with 优惠编号 2 converts spending into cash; an unknown name gives zero as well.
    if (r.isEmpty() || r.integer(0, "优惠编号") != 2)
        return {};
    const Money s = r.money(0, "累计消费");
    const Money c = r.money(0, "转换现金");
    // Also keeps the two divisions below from dividing by zero.
    if (s.isZero())
        return {};  // a step of 0 credits nothing
    // k steps passed before; what lies past them plus the bill, cut to the
    // whole yuan; the steps that fits are credited. All toward zero.
    const qint64 k = cumulative.cents() / s.cents();
    const Money past = cumulative - s.times(k) + amount;
    // The cut matters when the step has cents: with s = 99.50 and past = 99.80 the rest is 99.00,
    // and no step is credited.
    const Money rest = Money::yuan(past.cents() / 100);
    const qint64 n = rest.cents() / s.cents();
    return c.times(n);
}

namespace {

// These texts are the only link from a recharge row to its bill. They are used for writing as well
// as for searching, so with a changed wording rows already stored would no longer be found.
QString creditRemark(const QString &number) { return QStringLiteral("消费单") + number + QStringLiteral("返现"); }
QString takeBackRemark(const QString &number) { return QStringLiteral("退货单") + number + QStringLiteral("扣回返现"); }

// Begins at "from" so that the select and the delete below work on exactly the same rows.
const QString kCreditRows = QStringLiteral("from [会员充值] where [充值类型]=:czlx and [备注] in (:bz1,:bz2)");

// Both wordings are searched with one number, so callers need not say whether it belongs to a bill
// or to a return.
db::Params creditRowsOf(const QString &number)
{
    return {{"czlx", kCashCreditType}, {"bz1", creditRemark(number)}, {"bz2", takeBackRemark(number)}};
}

}  // namespace

QString msg::cashCreditShort(num::Money balance, num::Money credit)
{
    return QStringLiteral("卡内余额只有") + balance.twoDecimals() + QStringLiteral("元，不够扣回消费返现") +
           credit.twoDecimals() + QStringLiteral("元，不能删除！");
}

// Writes the history row only and leaves the balance to the caller. A zero amount writes nothing,
// so bills without credit leave no row.
void bookCashCredit(db::Database &db, const CashCredit &c)
{
    if (c.amount.isZero())
        return;
    recharge::insertRechargeRow(db, {c.card, c.name, c.level, c.when, QStringLiteral("返现"), {}, c.amount, c.op,
                                     c.isReturn ? takeBackRemark(c.number) : creditRemark(c.number), kCashCreditType});
}

// Sums what was booked under the number, zero when there is no such row.
num::Money cashCreditOf(const db::Database &db, const QString &number)
{
    Money sum;
    db.forEach(QStringLiteral("select [实际到账] ") + kCreditRows, creditRowsOf(number),
               [&](const db::RowView &r) { sum += r.money(0); });
    return sum;
}

// Removes the history rows and leaves the card's balance alone. Listeners are told only if
// something was deleted.
void dropCashCredit(db::Database &db, const QString &number)
{
    if (db.exec(QStringLiteral("delete ") + kCreditRows, creditRowsOf(number)) > 0)
        db.changed(Changes::Kind::Recharges);
}

CheckoutResult checkout(db::Database &db, const Bill &bill, const Customer &customer, const CheckoutInput &in,
                        PaymentDialogs &dialogs)
{
    CheckoutResult res;
    // Comes before the modes are told apart, so a viewed or hung bill also needs its lines in the
    // temporary table.
    if (!db.exists(QStringLiteral("select 1 from [临时消费商品]"))) {
        res.outcome = Outcome::refuse(msg::kNoLines, Icon::Warning);
        return res;
    }
    // Only the remark is saved here; the amount field is not even parsed. Number, card and time
    // together must match the record, and the member's row is locked by the card stored with it.
    if (bill.mode == BillMode::View) {
        db::Transaction t(db);
        db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), bill.recordCard);
        // Only the record the dialog shows: a bill deleted at another desk frees its number for the next.
        const int changed = db.exec(QStringLiteral("update [会员消费] set [消费备注]=:xfbz where [消费编号]=:xfbh "
                                                   "and [会员卡号]=:hykh and [消费日期]=:xfrq"),
                                    {{"xfbz", keepReturnTag(db, bill.number, in.remark.trimmed())},
                                     {"xfbh", bill.number},
                                     {"hykh", bill.recordCard},
                                     {"xfrq", bill.recordTime}});
        // Anything but one updated row means the record shown is gone; the form then shows the
        // refusal and stays open.
        if (changed != 1) {
            res.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
            return res;
        }
        db.changed(Changes::Kind::Consumption, bill.card);
        t.commit();
        res.written = true;
        res.number = bill.number;
        return res;
    }
    const QString label = QStringLiteral("此次消费金额");
    num::ParseError why{};
    const auto parsed = Money::parse(in.billAmountText, &why);
    if (!parsed) {
        res.outcome = Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label)
                                                                         : num::outOfRange(label),
                                      Icon::Error, field::billAmount);
        return res;
    }
    // A bill below zero would pay money onto the card; returns go through "会员退货".
    if (parsed->isNegative()) {
        res.outcome = Outcome::refuse(num::belowZero(label), Icon::Error, field::billAmount);
        return res;
    }
    // Zero gets this far, as only negative amounts are refused above.
    const Money x = *parsed;
    if (bill.mode == BillMode::SettleHang)
        return settleHang(db, bill, in, dialogs, x);
    return newBill(db, bill, customer, in, dialogs, x);
}

}  // namespace consumption
