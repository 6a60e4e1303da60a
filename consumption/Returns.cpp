/*
 * Takes goods back against a saved bill and undoes whole consumption records. A return is a record
 * of its own with negative amounts, tied to its bill by a tag at the start of the remark; what is
 * left of a bill is computed afresh from the bill and its tagged returns. openReturn builds a
 * session, the session is edited in memory, and confirmReturn tests it again under the card's lock
 * before writing. deleteConsumption reverses one record after its questions and a similar test.
 * Both writers change the member's figures, the stock and the records in one transaction.
 */
#include "consumption/Returns.h"

#include "consumption/Checkout.h"
#include "consumption/ConsumptionNumber.h"
#include "consumption/CountConsumption.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "goods/PointsRules.h"
#include "stored_value/Recharge.h"

#include <algorithm>

namespace consumption {

namespace {

using num::Money;
using num::Quantity;
using num::Rate;
using num::Round;

// returnTag builds the link from a return to its bill out of these two texts, and isReturn,
// hasReturns and billState look for it at the start of 消费备注. Changing either text would cut
// returns already saved off from their bills.
const QString kTagStart = QStringLiteral("【退货原单");
const QString kTagEnd = QStringLiteral("】");
const QString kCardChannel = QStringLiteral("储值卡");
const QString kCashChannel = QStringLiteral("现金");

// The channel columns of a record, in the order the receipt names them.
const QStringList kChannels{QStringLiteral("储值卡"), QStringLiteral("现金"), QStringLiteral("信用卡"),
                            QStringLiteral("微信"),   QStringLiteral("支付宝"), QStringLiteral("代金券")};

// Splits a record into the channels that took part, in the order of kChannels. Zero columns are
// left out and negative ones stay: a cash return of 20.00 gives one part, 现金 with -20.00.
QList<PaidPart> paidParts(const db::Rows &rec)
{
    QList<PaidPart> parts;
    for (const QString &c : kChannels) {
        const Money m = rec.money(0, c);
        if (!m.isZero())
            parts.append({c, m});
    }
    return parts;
}

Money total(const QList<PaidPart> &parts)
{
    Money t;
    for (const PaidPart &p : parts)
        t += p.amount;
    return t;
}

Money cardPart(const QList<PaidPart> &parts)
{
    for (const PaidPart &p : parts)
        if (p.channel == kCardChannel)
            return p.amount;
    return {};
}

// A bill as a return sees it: its goods and what is left of it after the
// returns booked against it.
struct BillState {
    QString card;
    Money amount;
    QString method;
    QString settlement;
    QString remark;
    Money paidLeft;
    qint64 pointsLeft = 0;
    QList<PaidPart> parts;
    QList<ReturnableGoods> goods;

    bool isReturn() const { return remark.startsWith(kTagStart) || amount.isNegative(); }
    int indexOf(const QString &number) const
    {
        for (int i = 0; i < goods.size(); ++i)
            if (goods[i].number == number)
                return i;
        return -1;
    }
};

// The closing bracket in the tag keeps numbers apart: the pattern for bill 12, 【退货原单12】%, does not
// match a return of bill 123. The cashier's own remark follows the tag, hence the trailing
// wildcard.
bool hasReturns(const db::Database &db, const QString &card, const QString &number)
{
    return db.exists(QStringLiteral("select 1 from [会员消费] where [会员卡号]=:hykh and [消费备注] like :tag"),
                     {{"hykh", card}, {"tag", returnTag(number) + QStringLiteral("%")}});
}

// Reads the bill, joins its lines per goods, spreads the paid amount over them and takes off the
// booked returns. This needs several statements, so both callers run it in a transaction with the
// member row locked; otherwise a return booked in between could be half counted. No record gives
// nullopt.
std::optional<BillState> billState(const db::Database &db, const QString &number)
{
    const db::Params byNumber{{"xfbh", number}};
    const db::Rows rec = db.query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), byNumber);
    if (rec.isEmpty())
        return std::nullopt;
    BillState s;
    s.card = rec.text(0, "会员卡号");
    s.amount = rec.money(0, "消费金额");
    s.method = rec.text(0, "付款方式");
    s.settlement = rec.text(0, "结帐状态");
    s.remark = rec.text(0, "消费备注");
    s.paidLeft = s.amount;
    s.pointsLeft = rec.integer(0, "所得积分");
    s.parts = paidParts(rec);

    // The same goods on two lines of a bill is returned as one.
    const db::Rows sold =
        db.query(QStringLiteral("select * from [消费商品] where [消费编号]=:xfbh order by %1").arg(db.rowKey()), byNumber);
    // Runs parallel to s.goods: lineAmounts[k] sums the line amounts of s.goods[k], so both lists
    // must grow together.
    QList<Money> lineAmounts;
    for (int i = 0; i < sold.count(); ++i) {
        const QString g = sold.text(i, "商品编号");
        int k = s.indexOf(g);
        if (k < 0) {
            s.goods.append({g, sold.text(i, "商品名称"), sold.money(i, "单价"), sold.rate(i, "折扣率"), {}, {}});
            lineAmounts.append(Money());
            k = int(s.goods.size()) - 1;
        }
        s.goods[k].quantity += sold.quantity(i, "数量");
        lineAmounts[k] += sold.money(i, "折后金额");
    }
    // Each goods stands for its share of what was paid, not of its line
    // amount: a bill charged below its lines gives back in proportion. The
    // shares are cut from running sums so that they add up to the amount.
    Money lines;
    for (const Money &m : lineAmounts)
        lines += m;
    Money running;
    Money given;
    for (int k = 0; k < s.goods.size(); ++k) {
        // With 10.00 paid for three goods of 10.00 each, the running shares are 3.33, 6.67 and
        // 10.00, so the goods get 3.33, 3.34 and 3.33. Rounding each share alone would add up to
        // 9.99.
        running += lineAmounts[k];
        const Money upTo = lines.isZero() ? Money() : s.amount.share(running.cents(), lines.cents(), Round::HalfEven);
        s.goods[k].amount = upTo - given;
        given = upTo;
    }

    const db::Rows returns = db.query(
        QStringLiteral("select [消费编号],[消费金额],[所得积分] from [会员消费] where [会员卡号]=:hykh and [消费备注] like :tag"),
        {{"hykh", s.card}, {"tag", returnTag(number) + QStringLiteral("%")}});
    for (int i = 0; i < returns.count(); ++i) {
        // Returns are saved with negative figures, so adding them reduces what is left: a bill of
        // 100.00 with a return of -30.00 has 70.00 left.
        s.paidLeft += returns.money(i, "消费金额");
        s.pointsLeft += returns.integer(i, "所得积分");
        const db::Rows back = db.query(QStringLiteral("select * from [消费商品] where [消费编号]=:xfbh order by %1").arg(db.rowKey()),
                                       {{"xfbh", returns.text(i, "消费编号")}});
        for (int j = 0; j < back.count(); ++j) {
            const int k = s.indexOf(back.text(j, "商品编号"));
            if (k < 0)
                continue;
            s.goods[k].quantity += back.quantity(j, "数量");
            // This takes off the line amount of the return, not the sum refunded. A return of
            // goods worth 30.00 for which 20.00 was given back lowers the goods by 30.00 and
            // paidLeft by 20.00.
            s.goods[k].amount += back.money(j, "折后金额");
        }
    }
    return s;
}

struct Figures {
    Money balance;
    Money cumulative;
    qint64 points = 0;
    qint64 counts = 0;
    QString name;
    QString level;
};

// The writers compute finished new values from these figures, so they read them while the member
// row is locked. A card without a member row yields zeros and empty texts.
Figures readFigures(const db::Database &db, const QString &card)
{
    const db::Rows r = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    if (r.isEmpty())
        return {};
    return {r.money(0, "卡内余额"),   r.money(0, "累计消费"),  r.integer(0, "会员积分"),
            r.integer(0, "剩余次数"), r.text(0, "会员姓名"), r.text(0, "会员卡等级")};
}

// a ÷ b toward minus infinity (b > 0).
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // C++ division cuts toward zero: -5 / 10 is 0 with remainder -5, and the correction makes it
    // -1. It matters once the cumulative consumption falls below zero.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The cash a kind-2 discount method credited for the multiples of its step
// that the cumulative consumption falls back below.
Money cashTakeBack(const db::Database &db, const QString &discountMethod, Money cumulative, Money amount)
{
    const db::Rows r =
        db.query(QStringLiteral("select * from [优惠方式] where [优惠名称]=:yhmc"), {{"yhmc", discountMethod}});
    if (r.isEmpty() || r.integer(0, "优惠编号") != 2)
        return {};
    const Money s = r.money(0, "累计消费");
    const Money c = r.money(0, "转换现金");
    if (s.cents() <= 0)
        return {};
    // Counts the steps crossed on the way down. With a step of 100.00 worth 5.00, a cumulative
    // 250.00 less 80.00 goes from 2 steps to 1 and takes back 5.00; less 160.00 it goes to 0 and
    // takes back 10.00.
    const qint64 passed = floorDiv(cumulative.cents(), s.cents()) - floorDiv((cumulative - amount).cents(), s.cents());
    return passed > 0 ? c.times(passed) : Money();
}

// A typed amount under the money rule, with the refusal texts of its field.
std::optional<Money> typedMoney(const QString &text, const QString &label, const QString &focus, Outcome *refused)
{
    num::ParseError why{};
    const auto m = Money::parse(text, &why);
    if (!m)
        *refused = Outcome::refuse(why == num::ParseError::OutOfRange ? num::outOfRange(label) : num::notANumber(label),
                                   Icon::Error, focus);
    return m;
}

// A 会员充值 row for money a deletion moves onto or off the card otherwise
// than the way it was paid, so that the recharge statistics and the balance agree.
void bookRefund(db::Database &db, const QString &card, const Figures &f, const QDateTime &now, const QString &channel,
                Money amount, const QString &op, const QString &number)
{
    recharge::insertRechargeRow(db, {card, f.name, f.level, now, channel, amount, amount, op, msg::refundRemark(number),
                                     msg::kRefundType});
}

}  // namespace

QString returnTag(const QString &original) { return kTagStart + original + kTagEnd; }

// Cuts the tag with its closing bracket off the front of a remark: 【退货原单12】破损 gives 【退货原单12】. No
// tag at the start, or one without its end, gives an empty text.
QString returnTagOf(const QString &remark)
{
    if (!remark.startsWith(kTagStart))
        return {};
    const qsizetype end = remark.indexOf(kTagEnd);
    return end < 0 ? QString() : remark.left(end + kTagEnd.size());
}

// Words the refund for the dialog's 原路退回 note and for the question before a deletion. Deleting a
// return turns the direction round: its parts are negative, and the phrase then says that money is
// taken back.
QString refundText(const QList<PaidPart> &parts, Refund choice)
{
    const Money t = total(parts);
    // A total of zero can hide parts that cancel out, such as 50.00 on one channel and -50.00 on
    // another. Returned as paid, these still move money and are named.
    if (parts.isEmpty() || (t.isZero() && choice != Refund::AsPaid))
        return QStringLiteral("不退款");
    auto say = [](const QString &channel, Money m) {
        const QString yuan = m.abs().twoDecimals() + QStringLiteral("元");
        if (channel == kCardChannel)
            return m.isNegative() ? QStringLiteral("从储值卡扣回") + yuan : QStringLiteral("退回储值卡") + yuan;
        return m.isNegative() ? QStringLiteral("收回") + channel + yuan : QStringLiteral("退还") + channel + yuan;
    };
    switch (choice) {
    case Refund::Cash:
        return say(kCashChannel, t);
    case Refund::StoredValue:
        return say(kCardChannel, t);
    case Refund::AsPaid:
        break;
    }
    QStringList out;
    for (const PaidPart &p : parts)
        out << say(p.channel, p.amount);
    return out.join(QStringLiteral("，"));
}

namespace msg {
QString returnOverQuantity(num::Quantity left)
{
    return QStringLiteral("退货数量不能超过原单未退的数量（") + left.shortest() + QStringLiteral("）！");
}
QString returnOverAmount(num::Money most)
{
    return QStringLiteral("退货金额不能超过") + most.twoDecimals() + QStringLiteral("元！");
}
QString pointsShort(qint64 points, qint64 taken)
{
    return QStringLiteral("会员积分只有") + QString::number(points) + QStringLiteral("分，不够扣回") +
           QString::number(taken) + QStringLiteral("分，不能完成操作！");
}
QString balanceShort(num::Money balance, num::Money taken)
{
    return QStringLiteral("卡内余额只有") + balance.twoDecimals() + QStringLiteral("元，不够扣回") +
           taken.twoDecimals() + QStringLiteral("元，请选择现金方式！");
}
QString confirmDelete(const QString &number, num::Money amount, const QString &refund)
{
    return QStringLiteral("删除消费单") + number + QStringLiteral("（消费金额") + amount.twoDecimals() +
           QStringLiteral("元），") + refund + QStringLiteral("。\n") + kConfirmDelete;
}
QString refundRemark(const QString &number) { return QStringLiteral("删除消费单") + number + QStringLiteral("的退款"); }
}  // namespace msg

// ---- the open return --------------------------------------------------------

Money ReturnSession::amountFor(int g, Quantity quantity) const
{
    // Gives the part of what is left for goods g that falls to the quantity: 10.00 left on 3
    // pieces gives 3.33 for one and 6.67 for two. The full quantity takes the whole rest, so no
    // cent is lost to rounding and a quantity of zero left is not divided by.
    const ReturnableGoods &r = goods[g];
    if (quantity >= r.quantity)
        return r.amount;
    return r.amount.share(quantity.milli(), r.quantity.milli(), Round::HalfEven);
}

// The smaller of the lines' total and what is left of the payment, at least zero. It fills the
// amount field and is also the most confirmReturn accepts, so the cashier can refund less than
// proposed but not more.
Money ReturnSession::proposedAmount() const
{
    const Money most = std::min(amountTotal, paidLeft);
    return most.isNegative() ? Money() : most;
}

// Tries the text as an exact barcode first and adds one piece if the goods are on the bill. Other
// texts, including an empty one or the barcode of goods not on this bill, are handed back as a
// filter for the goods panel. A refused add returns at once with its reason and asks for no panel.
ReturnSession::EntryResult ReturnSession::addByEntry(const db::Database &db, const QString &entry)
{
    EntryResult res;
    const QString typed = entry.trimmed();
    if (!typed.isEmpty()) {
        const db::Rows hit = db.query(QStringLiteral("select [商品编号] from [商品信息] where [商品条码]=:sptm"),
                                      {{"sptm", typed}});
        for (int i = 0; i < hit.count(); ++i) {
            const QString number = hit.text(i, "商品编号");
            for (const ReturnableGoods &g : goods)
                if (g.number == number) {
                    res.outcome = add(number, QStringLiteral("1"));
                    res.added = res.outcome.ok;
                    return res;
                }
        }
    }
    res.openPanel = true;
    res.panelFilter = typed;
    return res;
}

// Puts goods on the return or raises the line they already have. The checks come before the first
// change, so a refusal leaves lines and amountTotal as they were.
Outcome ReturnSession::add(const QString &goodsNumber, const QString &quantityText)
{
    int g = -1;
    for (int i = 0; i < goods.size(); ++i)
        if (goods[i].number == goodsNumber)
            g = i;
    if (g < 0)
        return Outcome::refuse(QString());
    const QString typed = quantityText.trimmed().isEmpty() ? QStringLiteral("1") : quantityText.trimmed();
    num::ParseError why{};
    const auto q = Quantity::parse(typed, &why);
    const QString label = QStringLiteral("退货数量");
    if (!q)
        return Outcome::refuse(why == num::ParseError::OutOfRange ? num::outOfRange(label) : num::notANumber(label),
                               Icon::Error, field::returnQuantity);
    if (*q <= Quantity())
        return Outcome::refuse(msg::kReturnQuantityZero, Icon::Error, field::returnQuantity);
    int line = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].goods == g)
            line = i;
    const Quantity sum = *q + (line >= 0 ? lines[line].quantity : Quantity());
    if (sum > goods[g].quantity)
        return Outcome::refuse(msg::returnOverQuantity(goods[g].quantity), Icon::Warning, field::returnQuantity);
    if (line < 0) {
        lines.append({g, {}, {}});
        line = int(lines.size()) - 1;
    }
    // The line amount is computed again for the new sum: three single pieces out of 10.00 go 3.33,
    // 6.67, 10.00, where adding would stop at 9.99. The old amount leaves the total before the new
    // one enters it.
    amountTotal -= lines[line].amount;
    lines[line].quantity = sum;
    lines[line].amount = amountFor(g, sum);
    amountTotal += lines[line].amount;
    return Outcome::done();
}

Outcome ReturnSession::removeLine(int line, Asker &asker)
{
    if (line < 0 || line >= lines.size())
        return Outcome::refuse(QString());
    if (!asker.confirm(msg::kRemoveLine, msg::kRemoveCaption))
        return Outcome::refuse(QString());
    // amountTotal has to stay equal to the sum of the line amounts, so the amount is taken off
    // while the line still exists.
    amountTotal -= lines[line].amount;
    lines.removeAt(line);
    return Outcome::done();
}

db::Rows ReturnSession::lineRows() const
{
    db::Rows r;
    r.columns = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("单价"), QStringLiteral("打折率"),
                 QStringLiteral("数量"),     QStringLiteral("折后单价"), QStringLiteral("合计金额")};
    for (const Line &l : lines) {
        const ReturnableGoods &g = goods[l.goods];
        // 折后单价 is the price times the discount rate, while 合计金额 is a share of what was paid. For a
        // bill charged below its lines, quantity times 折后单价 is therefore more than 合计金额.
        r.rows.append({g.number, g.name, g.price.toStored(), g.rate.toStored(), l.quantity.toStored(),
                       g.price.times(g.rate, Round::HalfEven).toStored(), l.amount.toStored()});
    }
    return r;
}

db::Rows ReturnSession::panelRows() const
{
    db::Rows r;
    r.columns = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("单价"), QStringLiteral("可退数量")};
    // Goods with nothing left are skipped, which also keeps zero out of the division. The price
    // shown is what is left per piece, not the price on the bill: 10.00 left on 3 pieces shows
    // 3.33.
    for (const ReturnableGoods &g : goods)
        if (g.quantity > Quantity())
            r.rows.append({g.number, g.name, g.amount.dividedBy(g.quantity, Round::HalfEven).toStored(),
                           g.quantity.toStored()});
    return r;
}

// ---- 会员退货 -----------------------------------------------------------------

ReturnOpening openReturn(db::Database &db, const QString &op, const Customer &customer, const QString &number,
                         PasswordCheck &password)
{
    // The checks run from permission and customer to the bill and end with the password, so the
    // member is not asked for it when the return would be refused anyway. Nothing of the return is
    // written; the session is a snapshot that confirmReturn tests again.
    if (auto denied = permissions::check(db, op, QStringLiteral("会员退货")))
        return {Outcome::refuse(*denied, Icon::Error), std::nullopt};
    if (customer.card.isEmpty())
        return {Outcome::refuse(msg::kReturnNoCustomer, Icon::Warning), std::nullopt};
    if (customer.state != kUsable)
        return {Outcome::refuse(msg::kReturnUnusable, Icon::Warning), std::nullopt};
    if (number.isEmpty())
        return {Outcome::refuse(QString()), std::nullopt};
    // Declared outside the block so that the transaction ends before the password is asked;
    // otherwise other desks could wait for the card as long as the prompt is open.
    std::optional<BillState> bill;
    {
        // The bill and its returns are read in several statements: under the card's lock,
        // so that no desk deletes or books a return between them.
        db::Transaction t(db);
        db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), customer.card);
        bill = billState(db, number);
        t.commit();
    }
    if (!bill || bill->card != customer.card)
        return {Outcome::refuse(msg::kRecordGone, Icon::Warning), std::nullopt};
    // Only a paid bill gives money back, and only for what is left of it.
    if (bill->isReturn())
        return {Outcome::refuse(msg::kReturnOfReturn, Icon::Warning), std::nullopt};
    if (bill->method == msg::kCountMethod)
        return {Outcome::refuse(msg::kReturnCount, Icon::Warning), std::nullopt};
    if (bill->settlement == msg::kHung)
        return {Outcome::refuse(msg::kReturnHung, Icon::Warning), std::nullopt};
    bool anyLeft = false;
    for (const ReturnableGoods &g : bill->goods)
        anyLeft = anyLeft || g.quantity > Quantity();
    if (!anyLeft)
        return {Outcome::refuse(msg::kAllReturned, Icon::Warning), std::nullopt};
    // The password is read here to see whether there is one; comparing it is left to
    // PasswordCheck. A member without a password is not asked.
    const QVariant pw = db.scalar(QStringLiteral("select [会员密码] from [会员信息] where [会员卡号]=:hykh"),
                                  {{"hykh", customer.card}});
    if (!pw.toString().isEmpty() && !password.verify(customer.card, customer.name))
        return {Outcome::refuse(msg::kWrongPassword, Icon::Warning), std::nullopt};

    ReturnSession s;
    s.card = customer.card;
    s.customerName = customer.name;
    s.discountMethod = customer.discountMethod;
    s.level = customer.level;
    s.rates = levelRates(db, customer.level);
    s.cumulative = customer.cumulative;
    s.pointsBase = points::read(db).base.twoDecimals();
    s.original = number;
    s.paidLeft = bill->paidLeft;
    s.pointsLeft = bill->pointsLeft;
    // A positive card part proposes the card, also in a split payment: 20.00 by card and 80.00 in
    // cash proposes 储值卡 for the whole return.
    s.proposed = cardPart(bill->parts) > Money() ? Refund::StoredValue : Refund::Cash;
    s.goods = bill->goods;
    return {Outcome::done(), s};
}

// Works in three stages: the typed values are checked without a lock, the refund question is put,
// then bill and lines are tested again under the card's lock and everything is written. Refusals
// after the transaction has begun return without commit, and rely on it to undo the number, stock
// and goods rows written until then.
ReturnResult confirmReturn(db::Database &db, const ReturnSession &session, const ReturnInput &in,
                           RefundDialog &refundDialog)
{
    ReturnResult res;
    if (session.lines.isEmpty()) {
        res.outcome = Outcome::refuse(msg::kNoReturnLines, Icon::Warning);
        return res;
    }
    const points::Settings ps = points::read(db);
    const bool h = points::activeForBill(ps, session.card);
    Money base;
    if (h) {
        const auto b = typedMoney(in.pointsBaseText, QStringLiteral("积分基数"), field::pointsBase, &res.outcome);
        if (!b)
            return res;
        base = *b;
        // The base divides the amounts in wholeUnitsOf, so it has to be above zero. Without points
        // for this bill it is not even parsed.
        if (base <= Money()) {
            res.outcome = Outcome::refuse(msg::kPointsBaseZero, Icon::Error, field::pointsBase);
            return res;
        }
    }
    const auto y = typedMoney(in.amountText, QStringLiteral("退货金额"), field::returnAmount, &res.outcome);
    if (!y)
        return res;
    if (y->isNegative()) {
        res.outcome = Outcome::refuse(num::belowZero(QStringLiteral("退货金额")), Icon::Error, field::returnAmount);
        return res;
    }
    // Goods back for nothing would still take points and move stock.
    if (y->isZero()) {
        res.outcome = Outcome::refuse(msg::kReturnAmountZero, Icon::Error, field::returnAmount);
        return res;
    }
    const Money most = session.proposedAmount();
    if (*y > most) {
        res.outcome = Outcome::refuse(msg::returnOverAmount(most), Icon::Warning, field::returnAmount);
        return res;
    }
    Refund refund = Refund::Cash;
    // The walk-in card is refunded in cash without a question. For others the question comes
    // before the transaction, so no lock is held while the cashier decides.
    if (session.card != schema::kWalkInCard) {
        RefundOffer offer;
        offer.what = QStringLiteral("退货原单") + session.original + QStringLiteral("，本次退货金额") + y->twoDecimals() +
                     QStringLiteral("元");
        offer.number = session.original;
        offer.amount = *y;
        offer.proposed = session.proposed;
        const auto chosen = refundDialog.choose(offer);
        if (!chosen) {
            res.outcome = Outcome::refuse(QString());
            return res;
        }
        // The record written below knows just card and cash, so an answer of AsPaid becomes the
        // proposed way, which openReturn sets to one of these two.
        refund = *chosen == Refund::AsPaid ? session.proposed : *chosen;
    }

    db::Transaction t(db);
    // The card is held until the commit; what is left of the bill is read
    // again under it: nothing may be returned twice, from any desk.
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), session.card);
    const std::optional<BillState> bill = billState(db, session.original);
    // A bill deleted meanwhile frees its number for the next bill, maybe another card's.
    if (!bill || bill->card != session.card || bill->isReturn() || bill->method == msg::kCountMethod
        || bill->settlement == msg::kHung) {
        res.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
        return res;
    }
    // The goods are looked up by number, because the index stored in a line belongs to the
    // session's list and need not fit the list just read.
    for (const ReturnSession::Line &l : session.lines) {
        const int k = bill->indexOf(session.goods[l.goods].number);
        const Quantity left = k < 0 ? Quantity() : bill->goods[k].quantity;
        if (l.quantity > left) {
            res.outcome = Outcome::refuse(msg::returnOverQuantity(left), Icon::Warning);
            return res;
        }
    }
    if (*y > bill->paidLeft) {
        res.outcome = Outcome::refuse(msg::returnOverAmount(std::max(bill->paidLeft, Money())), Icon::Warning,
                                      field::returnAmount);
        return res;
    }

    const QString number = claimConsumptionNumber(db, in.now.date());
    const Figures before = readFigures(db, session.card);
    // Credit for passed steps is taken back when the refund goes to the card; with a cash refund w
    // is zero. cashTakeBack subtracts the amount itself, so it needs the cumulative figure from
    // before this return.
    const Money w =
        refund == Refund::StoredValue ? cashTakeBack(db, session.discountMethod, before.cumulative, *y) : Money();
    qint64 specialMilli = 0;  // points of points goods × thousandths of their quantity
    Money r;
    bool stockChanged = false;
    for (int i = 0; i < session.lines.size(); ++i) {
        const ReturnSession::Line &l = session.lines[i];
        const ReturnableGoods &goods = session.goods[l.goods];
        std::optional<qint64> unit;
        if (h)
            unit = points::specialPoints(db, goods.number);
        // The new stock is written as a finished number, so the row is locked before it is read;
        // two desks could otherwise each add to the same old stock.
        db.lockRow(QStringLiteral("商品信息"), QStringLiteral("商品编号"), goods.number);
        const auto info = readGoods(db, goods.number);
        const QString category = info ? info->category : QString();
        // Services have no stock to raise. Goods that have left 商品信息 get an empty category and
        // pass the test, but the update then finds no row.
        if (category != schema::kServiceCategory) {
            db.exec(QStringLiteral("update [商品信息] set [数量]=:sl where [商品编号]=:spbh"),
                    {{"sl", ((info ? info->stock : Quantity()) + l.quantity).toStored()}, {"spbh", goods.number}});
            stockChanged = true;
        }
        // Quantity, amounts and points are saved negative, which is what billState adds up next
        // time. 折后金额 holds the line amount even when the cashier refunds less.
        db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[会员姓名],[优惠方式],[会员卡等级],[消费日期],"
                               "[商品编号],[商品名称],[单价],[数量],[合计金额],[折扣率],[折后金额],[所得积分],[操作员],"
                               "[标记编号],[所属类别]) values(:xfbh,:hykh,:hyxm,:yhfs,:hykdj,:xfrq,:spbh,:spmc,:dj,:sl,"
                               ":hjje,:zkl,:zhje,:sdjf,:czy,:bjbh,:sslb)"),
                {{"xfbh", number}, {"hykh", session.card}, {"hyxm", session.customerName},
                 {"yhfs", session.discountMethod}, {"hykdj", session.level}, {"xfrq", in.now},
                 {"spbh", goods.number}, {"spmc", goods.name}, {"dj", goods.price.toStored()},
                 {"sl", (-l.quantity).toStored()}, {"hjje", (-goods.price.times(l.quantity, Round::HalfEven)).toStored()},
                 {"zkl", goods.rate.toStored()}, {"zhje", (-l.amount).toStored()}, {"sdjf", -unit.value_or(0)},
                 {"czy", in.op}, {"bjbh", i + 1}, {"sslb", category}});
        if (h) {
            // Points goods count by quantity, other goods by their amount. 5 points at a quantity
            // of 1.500 add 7500 thousandths, which are cut to 7 points after the loop.
            if (unit)
                specialMilli += *unit * l.quantity.milli();
            else
                r += l.amount;
        }
    }
    // r holds line amounts, so typing a smaller refund does not reduce the points taken.
    qint64 taken = 0;
    if (h) {
        // Each sum is exact and cut once: 19.90 + 9.90 + 0.20 at 10 is 3 points.
        taken = specialMilli / Quantity::kScale + r.wholeUnitsOf(base);
        // Never more than the bill earned, net of what earlier returns took.
        taken = std::clamp<qint64>(taken, 0, std::max<qint64>(bill->pointsLeft, 0));
    }

    const Figures now = readFigures(db, session.card);
    if (now.points - taken < 0) {
        res.outcome = Outcome::refuse(msg::pointsShort(now.points, taken), Icon::Warning);
        return res;
    }
    // To the card, a balance of 50.00 with 30.00 refunded and 5.00 of credit taken back becomes
    // 75.00. In cash the balance stays as it is.
    const Money balance = refund == Refund::StoredValue ? *y + now.balance - w : now.balance;
    if (balance.isNegative()) {
        res.outcome = Outcome::refuse(msg::balanceShort(now.balance + *y, w), Icon::Warning);
        return res;
    }
    const QString remark = in.remark.trimmed();
    // The record holds -*y in 消费金额 and again in either 储值卡 or 现金, with the other channels at zero.
    // The tag has to open the remark, before the cashier's words, or the return would not be found
    // for its bill.
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                           "[所得积分],[操作员],[消费备注],[付款方式],[结帐状态],[储值卡],[现金],[信用卡],[消费次数],"
                           "[支付宝],[微信],[代金券],[收银台]) values(:xfbh,:hykh,:hyxm,:hykdj,:xfrq,:xfje,:sdjf,:czy,"
                           ":xfbz,:fkfs,:jzzt,:czk,:xj,0,0,0,0,0,:syt)"),
            {{"xfbh", number}, {"hykh", session.card}, {"hyxm", session.customerName}, {"hykdj", session.level},
             {"xfrq", in.now}, {"xfje", (-*y).toStored()}, {"sdjf", -taken}, {"czy", in.op},
             {"xfbz", remark.isEmpty() ? returnTag(session.original) : returnTag(session.original) + remark},
             {"fkfs", refund == Refund::StoredValue ? kCardChannel : kCashChannel},
             {"jzzt", msg::kSettled}, {"czk", (refund == Refund::StoredValue ? -*y : Money()).toStored()},
             {"xj", (refund == Refund::Cash ? -*y : Money()).toStored()}, {"syt", db.desk()}});
    // Booked under the return's own number, by which deleteConsumption later finds and drops it.
    bookCashCredit(db, {.number = number, .isReturn = true, .card = session.card, .name = session.customerName,
                        .level = session.level, .op = in.op, .when = in.now, .amount = -w});
    res.balance = balance;
    res.cumulative = now.cumulative - *y;
    res.points = now.points - taken;
    db.exec(QStringLiteral("update [会员信息] set [卡内余额]=:knje,[累计消费]=:ljxf,[会员积分]=:hyjf where [会员卡号]=:hykh"),
            {{"knje", res.balance.toStored()}, {"ljxf", res.cumulative.toStored()}, {"hyjf", res.points},
             {"hykh", session.card}});
    db.changed(Changes::Kind::Member, session.card);
    db.changed(Changes::Kind::Consumption, session.card);
    if (stockChanged)
        db.changed(Changes::Kind::Goods);
    t.commit();

    res.written = true;
    res.number = number;
    res.amount = *y;
    res.refund = refund;
    res.pointsTaken = taken;
    res.notice = in.returnSms && !in.mobile.isEmpty();
    return res;
}

// ---- 删除当前消费 --------------------------------------------------------------

DeleteResult deleteConsumption(db::Database &db, const QString &op, const Customer &customer, const QString &number,
                               Asker &asker, RefundDialog &refundDialog, const QDateTime &when)
{
    // Undoes one record, bill or return alike: a return is stored negative, so the same arithmetic
    // gives back its points and cumulative amount and lowers the stock again. The questions come
    // first, without a lock, and the record read for them is compared with a fresh copy before
    // anything is changed.
    DeleteResult res;
    if (auto denied = permissions::check(db, op, QStringLiteral("删除消费"))) {
        res.outcome = Outcome::refuse(*denied, Icon::Error);
        return res;
    }
    if (number.isEmpty()) {
        res.outcome = Outcome::refuse(QString());
        return res;
    }
    if (customer.state != kUsable) {
        res.outcome = Outcome::refuse(msg::kDeleteUnusable, Icon::Warning);
        return res;
    }
    const db::Params byNumber{{"xfbh", number}};
    const db::Rows rec = db.query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), byNumber);
    if (rec.isEmpty()) {
        res.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
        return res;
    }
    const QString card = rec.text(0, "会员卡号");
    const Money x = rec.money(0, "消费金额");
    const bool isReturn = rec.text(0, "消费备注").startsWith(kTagStart) || x.isNegative();
    // The returns of a bill gave back part of it already, each by its own
    // way; undoing the bill under them would give that part back twice.
    if (!isReturn && hasReturns(db, card, number)) {
        res.outcome = Outcome::refuse(msg::kDeleteReturnsFirst, Icon::Warning);
        return res;
    }
    // A bill still on account was never paid: its channel columns are 0.
    const QList<PaidPart> parts = paidParts(rec);
    const Money paid = total(parts);
    // Stays AsPaid where no question is put: for the walk-in card and for a record without paid
    // parts.
    Refund refund = Refund::AsPaid;
    if (card != schema::kWalkInCard && !parts.isEmpty()) {
        RefundOffer offer;
        offer.number = number;
        offer.amount = x;
        offer.parts = parts;
        // 原路退回 is offered where it differs from the two plain ways: for a split payment, or for a
        // single channel such as 微信. A bill paid wholly in cash or by card proposes that very way.
        offer.asPaidOffered = parts.size() > 1 || (parts[0].channel != kCardChannel && parts[0].channel != kCashChannel);
        offer.proposed = offer.asPaidOffered ? Refund::AsPaid
                         : parts[0].channel == kCardChannel ? Refund::StoredValue
                                                            : Refund::Cash;
        offer.what = QStringLiteral("删除消费单") + number + QStringLiteral("（消费金额") + x.twoDecimals() +
                     QStringLiteral("元）");
        const auto chosen = refundDialog.choose(offer);
        if (!chosen) {
            res.outcome = Outcome::refuse(QString());
            return res;
        }
        refund = *chosen;
        res.refund = refund;
    }
    if (!asker.confirm(msg::confirmDelete(number, x, refundText(parts, refund)), msg::kRemoveCaption)) {
        res.outcome = Outcome::refuse(QString());
        return res;
    }

    db::Transaction t(db);
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), card);
    // Under the card's lock: a record another desk deleted or settled meanwhile is not undone from its old
    // form, nor the next bill that took its number.
    const db::Rows again = db.query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), byNumber);
    // Compares the figures the undo computes with, and also date, state and method, with the copy
    // the cashier was asked about. It reads row 0 of the fresh copy, so isEmpty has to be tested
    // before it is called.
    const auto same = [&] {
        for (const char *c : {"会员卡号", "消费日期", "结帐状态", "付款方式"})
            if (again.text(0, c) != rec.text(0, c))
                return false;
        for (const char *c : {"所得积分", "消费次数"})
            if (again.integer(0, c) != rec.integer(0, c))
                return false;
        for (const QString &c : QStringList{QStringLiteral("消费金额")} + kChannels)
            if (again.money(0, c) != rec.money(0, c))
                return false;
        return true;
    };
    if (again.isEmpty() || !same()) {
        res.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
        return res;
    }
    // Tested again, since a return could have been booked while the dialogs were open.
    if (!isReturn && hasReturns(db, card, number)) {
        res.outcome = Outcome::refuse(msg::kDeleteReturnsFirst, Icon::Warning);
        return res;
    }
    const Figures f = readFigures(db, card);
    const qint64 earned = rec.integer(0, "所得积分");
    const qint64 counts = rec.integer(0, "消费次数");
    const Money card0 = cardPart(parts);
    // With 20.00 by card and 80.00 in cash, AsPaid puts 20.00 on the card, StoredValue 100.00 and
    // Cash nothing. For a deleted return the amounts are negative and come off the card.
    const Money toCard = refund == Refund::AsPaid ? card0 : refund == Refund::StoredValue ? paid : Money();
    // The cash a kind-2 method moved with the record goes back with it.
    const Money credit = cashCreditOf(db, number);
    res.balance = f.balance + toCard - credit;
    if (res.balance.isNegative()) {
        // Tells two shortages apart: either the refund itself takes the balance below zero, as can
        // happen when a return to the card is deleted, or the credit taken back does.
        res.outcome = Outcome::refuse((f.balance + toCard).isNegative() ? msg::balanceShort(f.balance, -toCard)
                                                                        : msg::cashCreditShort(f.balance + toCard, credit),
                                      Icon::Warning);
        return res;
    }
    dropCashCredit(db, number);
    // For a return, earned is negative, so the points it took come back: 10 - (-3) is 13.
    res.points = f.points - earned;
    if (res.points < 0) {
        res.outcome = Outcome::refuse(msg::pointsShort(f.points, earned), Icon::Warning);
        return res;
    }
    res.cumulative = f.cumulative - x;
    res.counts = f.counts + counts;
    db.exec(QStringLiteral("update [会员信息] set [卡内余额]=:knye,[累计消费]=:ljxf,[会员积分]=:hyjf,[剩余次数]=:sycs "
                           "where [会员卡号]=:hykh"),
            {{"knye", res.balance.toStored()}, {"ljxf", res.cumulative.toStored()}, {"hyjf", res.points},
             {"sycs", res.counts}, {"hykh", card}});
    // The card moves otherwise than the record did: each such move leaves a row.
    if (refund == Refund::StoredValue) {
        // With 20.00 by card and 80.00 by 微信 all going to the card, one row of 80.00 is booked;
        // the card's own part goes back the way it was paid and needs none.
        for (const PaidPart &p : parts)
            if (p.channel != kCardChannel)
                bookRefund(db, card, f, when, p.channel, p.amount, op, number);
    } else if (refund == Refund::Cash && !card0.isZero()) {
        // The card part is handed out in cash: the bill that used it disappears while the balance
        // is not raised, and the negative row accounts for the difference.
        bookRefund(db, card, f, when, kCashChannel, -card0, op, number);
    }

    // Counts come back service by service only for a count consumption: a
    // money bill holding a counted service used no counts.
    const bool countRecord = rec.text(0, "付款方式") == msg::kCountMethod;
    bool stockChanged = false;
    const db::Rows lines = db.query(QStringLiteral("select * from [消费商品] where [消费编号]=:xfbh order by %1").arg(db.rowKey()), byNumber);
    for (int i = 0; i < lines.count(); ++i) {
        const QString spbh = lines.text(i, "商品编号");
        // Negative for a return, so the addition below takes its goods out of stock again.
        const Quantity quantity = lines.quantity(i, "数量");
        db.lockRow(QStringLiteral("商品信息"), QStringLiteral("商品编号"), spbh);
        const auto g = readGoods(db, spbh);
        if (g && g->category != schema::kServiceCategory) {
            db.exec(QStringLiteral("update [商品信息] set [数量]=:sl where [商品编号]=:spbh"),
                    {{"sl", (g->stock + quantity).toStored()}, {"spbh", spbh}});
            stockChanged = true;
        }
        if (countRecord)
            db.exec(QStringLiteral("update [会员计次充值] set [可用次数]=[可用次数]+:sl where [会员卡号]=:hykh and [服务编号]=:fwbh"),
                    {{"sl", quantity.wholePart()}, {"hykh", card}, {"fwbh", spbh}});
    }
    // The rows under this number go together, because a freed number can be given to a later bill,
    // which would otherwise inherit what was left behind.
    db.exec(QStringLiteral("delete from [消费商品] where [消费编号]=:xfbh"), byNumber);
    db.exec(QStringLiteral("delete from [员工提成] where [消费编号]=:xfbh"), byNumber);
    db.exec(QStringLiteral("delete from [会员消费] where [消费编号]=:xfbh"), byNumber);
    // A hang bill of a deleted record would show a debt that no longer exists.
    db.exec(QStringLiteral("delete from [挂帐单] where [挂帐单号]=:xfbh"), byNumber);
    db.changed(Changes::Kind::Member, card);
    db.changed(Changes::Kind::Consumption, card);
    if (stockChanged)
        db.changed(Changes::Kind::Goods);
    t.commit();
    res.written = true;
    return res;
}

}  // namespace consumption
