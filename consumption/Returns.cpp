#include "consumption/Returns.h"

#include "consumption/Checkout.h"
#include "consumption/ConsumptionNumber.h"
#include "consumption/CountConsumption.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "goods/PointsRules.h"

#include <cmath>

namespace consumption {

namespace {

const QString kTagStart = QStringLiteral("【退货原单");
const QString kTagEnd = QStringLiteral("】");
constexpr double kQuantityTolerance = 1e-9;

// A bill as a return sees it: its goods and what is left of it after the
// returns booked against it.
struct BillState {
    QString card;
    double amount = 0;
    QString method;
    QString settlement;
    QString remark;
    double paidLeft = 0;
    qint64 pointsLeft = 0;
    QList<ReturnableGoods> goods;

    bool isReturn() const { return remark.startsWith(kTagStart) || num::cents(amount) < 0; }
    int indexOf(const QString &number) const
    {
        for (int i = 0; i < goods.size(); ++i)
            if (goods[i].number == number)
                return i;
        return -1;
    }
};

std::optional<BillState> billState(const db::Database &db, const QString &number)
{
    const db::Params byNumber{{"xfbh", number}};
    const db::Rows rec = db.query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), byNumber);
    if (rec.isEmpty())
        return std::nullopt;
    BillState s;
    s.card = rec.text(0, "会员卡号");
    s.amount = rec.number(0, "消费金额");
    s.method = rec.text(0, "付款方式");
    s.settlement = rec.text(0, "结帐状态");
    s.remark = rec.text(0, "消费备注");
    s.paidLeft = s.amount;
    s.pointsLeft = rec.integer(0, "所得积分");

    // The same goods on two lines of a bill is returned as one.
    auto addLines = [&s](const db::Rows &lines, bool sold) {
        for (int i = 0; i < lines.count(); ++i) {
            const QString g = lines.text(i, "商品编号");
            int k = s.indexOf(g);
            if (k < 0) {
                if (!sold)
                    continue;
                s.goods.append({g, lines.text(i, "商品名称"), lines.number(i, "单价"), lines.number(i, "折扣率"), 0, 0});
                k = int(s.goods.size()) - 1;
            }
            s.goods[k].quantity += lines.number(i, "数量");
            s.goods[k].amount += lines.number(i, "折后金额");
        }
    };
    addLines(db.query(QStringLiteral("select * from [消费商品] where [消费编号]=:xfbh order by rowid"), byNumber), true);

    const db::Rows returns = db.query(
        QStringLiteral("select [消费编号],[消费金额],[所得积分] from [会员消费] where [会员卡号]=:hykh and [消费备注] like :tag"),
        {{"hykh", s.card}, {"tag", returnTag(number) + QStringLiteral("%")}});
    for (int i = 0; i < returns.count(); ++i) {
        s.paidLeft += returns.number(i, "消费金额");
        s.pointsLeft += returns.integer(i, "所得积分");
        addLines(db.query(QStringLiteral("select * from [消费商品] where [消费编号]=:xfbh order by rowid"),
                          {{"xfbh", returns.text(i, "消费编号")}}),
                 false);
    }
    return s;
}

struct Figures {
    double balance = 0;
    double cumulative = 0;
    qint64 points = 0;
    qint64 counts = 0;
};

Figures readFigures(const db::Database &db, const QString &card)
{
    const db::Rows r = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    if (r.isEmpty())
        return {};
    return {r.number(0, "卡内余额"), r.number(0, "累计消费"), r.integer(0, "会员积分"), r.integer(0, "剩余次数")};
}

// The cash a kind-2 discount method credited for the multiples of its step
// that the cumulative consumption falls back below.
double cashTakeBack(const db::Database &db, const QString &discountMethod, double cumulative, double amount)
{
    const db::Rows r =
        db.query(QStringLiteral("select * from [优惠方式] where [优惠名称]=:yhmc"), {{"yhmc", discountMethod}});
    if (r.isEmpty() || r.integer(0, "优惠编号") != 2)
        return 0;
    const double s = r.number(0, "累计消费");
    const double c = r.number(0, "转换现金");
    if (s <= 0)
        return 0;
    const double passed = std::floor(cumulative / s) - std::floor((cumulative - amount) / s);
    return passed > 0 ? passed * c : 0;
}

QString shortestQuantity(double v) { return num::shortest(v); }

}  // namespace

QString returnTag(const QString &original) { return kTagStart + original + kTagEnd; }

QString returnTagOf(const QString &remark)
{
    if (!remark.startsWith(kTagStart))
        return {};
    const qsizetype end = remark.indexOf(kTagEnd);
    return end < 0 ? QString() : remark.left(end + kTagEnd.size());
}

namespace msg {
QString returnOverQuantity(double left)
{
    return QStringLiteral("退货数量不能超过原单未退的数量（") + shortestQuantity(left) + QStringLiteral("）！");
}
QString returnOverAmount(double most)
{
    return QStringLiteral("退货金额不能超过") + num::twoDecimals(most) + QStringLiteral("元！");
}
QString pointsShort(qint64 points, qint64 taken)
{
    return QStringLiteral("会员积分只有") + QString::number(points) + QStringLiteral("分，不够扣回") +
           QString::number(taken) + QStringLiteral("分，不能完成操作！");
}
QString balanceShort(double balance, double taken)
{
    return QStringLiteral("卡内余额只有") + num::twoDecimals(balance) + QStringLiteral("元，不够扣回") +
           num::twoDecimals(taken) + QStringLiteral("元，请选择现金方式！");
}
}  // namespace msg

// ---- the open return --------------------------------------------------------

double ReturnSession::amountFor(int g, double quantity) const
{
    const ReturnableGoods &r = goods[g];
    if (quantity >= r.quantity - kQuantityTolerance)
        return r.amount;
    return num::centsHalfEven(r.amount * 100.0 * quantity / r.quantity);
}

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

Outcome ReturnSession::add(const QString &goodsNumber, const QString &quantityText)
{
    int g = -1;
    for (int i = 0; i < goods.size(); ++i)
        if (goods[i].number == goodsNumber)
            g = i;
    if (g < 0)
        return Outcome::refuse(QString());
    const QString typed = quantityText.trimmed().isEmpty() ? QStringLiteral("1") : quantityText.trimmed();
    const auto q = num::parseQuantity(typed);
    if (!q)
        return Outcome::refuse(num::parseNumber(typed) ? num::outOfRange(QStringLiteral("退货数量"))
                                                       : num::notANumber(QStringLiteral("退货数量")),
                               Icon::Error, field::returnQuantity);
    if (*q <= 0)
        return Outcome::refuse(msg::kReturnQuantityZero, Icon::Error, field::returnQuantity);
    int line = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].goods == g)
            line = i;
    const double total = *q + (line >= 0 ? lines[line].quantity : 0.0);
    if (total > goods[g].quantity + kQuantityTolerance)
        return Outcome::refuse(msg::returnOverQuantity(goods[g].quantity), Icon::Warning, field::returnQuantity);
    if (line < 0) {
        lines.append({g, 0, 0});
        line = int(lines.size()) - 1;
    }
    amountTotal -= lines[line].amount;
    lines[line].quantity = total;
    lines[line].amount = amountFor(g, total);
    amountTotal = num::centsHalfEven((amountTotal + lines[line].amount) * 100.0);
    return Outcome::done();
}

Outcome ReturnSession::removeLine(int line, Asker &asker)
{
    if (line < 0 || line >= lines.size())
        return Outcome::refuse(QString());
    if (!asker.confirm(msg::kRemoveLine, msg::kRemoveCaption))
        return Outcome::refuse(QString());
    amountTotal = num::centsHalfEven((amountTotal - lines[line].amount) * 100.0);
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
        r.rows.append({g.number, g.name, g.price, g.rate, l.quantity, unitAfterDiscount(g.price, g.rate), l.amount});
    }
    return r;
}

db::Rows ReturnSession::panelRows() const
{
    db::Rows r;
    r.columns = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("单价"), QStringLiteral("可退数量")};
    for (const ReturnableGoods &g : goods)
        if (g.quantity > kQuantityTolerance)
            r.rows.append({g.number, g.name, g.quantity > 0 ? num::centsHalfEven(g.amount * 100.0 / g.quantity) : 0.0,
                           g.quantity});
    return r;
}

// ---- 会员退货 -----------------------------------------------------------------

ReturnOpening openReturn(db::Database &db, const QString &op, const Customer &customer, const QString &number,
                         PasswordCheck &password)
{
    if (auto denied = permissions::check(db, op, QStringLiteral("会员退货")))
        return {Outcome::refuse(*denied, Icon::Error), std::nullopt};
    if (customer.card.isEmpty())
        return {Outcome::refuse(msg::kReturnNoCustomer, Icon::Warning), std::nullopt};
    if (customer.state != kUsable)
        return {Outcome::refuse(msg::kReturnUnusable, Icon::Warning), std::nullopt};
    if (number.isEmpty())
        return {Outcome::refuse(QString()), std::nullopt};
    const std::optional<BillState> bill = billState(db, number);
    if (!bill)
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
        anyLeft = anyLeft || g.quantity > kQuantityTolerance;
    if (!anyLeft)
        return {Outcome::refuse(msg::kAllReturned, Icon::Warning), std::nullopt};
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
    s.cumulative = customer.cumulative.toStoredDouble();
    s.pointsBase = points::read(db).base.twoDecimals();
    s.original = number;
    s.paidLeft = bill->paidLeft;
    s.pointsLeft = bill->pointsLeft;
    s.goods = bill->goods;
    return {Outcome::done(), s};
}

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
    double base = 0;
    if (h) {
        const auto b = num::parseMoney(in.pointsBaseText);
        if (!b) {
            res.outcome = Outcome::refuse(num::notANumber(QStringLiteral("积分基数")), Icon::Error, field::pointsBase);
            return res;
        }
        base = *b;
        if (base <= 0) {
            res.outcome = Outcome::refuse(msg::kPointsBaseZero, Icon::Error, field::pointsBase);
            return res;
        }
    }
    const auto y = num::parseMoney(in.amountText);
    if (!y) {
        res.outcome = Outcome::refuse(num::parseNumber(in.amountText) ? num::outOfRange(QStringLiteral("退货金额"))
                                                                      : num::notANumber(QStringLiteral("退货金额")),
                                      Icon::Error, field::returnAmount);
        return res;
    }
    if (*y < 0) {
        res.outcome = Outcome::refuse(num::belowZero(QStringLiteral("退货金额")), Icon::Error, field::returnAmount);
        return res;
    }
    const double most = std::min(session.amountTotal, session.paidLeft);
    if (num::cents(*y) > num::cents(most)) {
        res.outcome = Outcome::refuse(msg::returnOverAmount(std::max(most, 0.0)), Icon::Warning, field::returnAmount);
        return res;
    }
    Refund refund = Refund::Cash;
    if (session.card != schema::kWalkInCard) {
        const auto chosen = refundDialog.choose();
        if (!chosen) {
            res.outcome = Outcome::refuse(QString());
            return res;
        }
        refund = *chosen;
    }

    db::Transaction t(db);
    // What is left of the bill is read again: nothing may be returned twice.
    const std::optional<BillState> bill = billState(db, session.original);
    if (!bill) {
        res.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
        return res;
    }
    for (const ReturnSession::Line &l : session.lines) {
        const int k = bill->indexOf(session.goods[l.goods].number);
        const double left = k < 0 ? 0 : bill->goods[k].quantity;
        if (l.quantity > left + kQuantityTolerance) {
            res.outcome = Outcome::refuse(msg::returnOverQuantity(left), Icon::Warning);
            return res;
        }
    }
    if (num::cents(*y) > num::cents(bill->paidLeft)) {
        res.outcome = Outcome::refuse(msg::returnOverAmount(std::max(bill->paidLeft, 0.0)), Icon::Warning,
                                      field::returnAmount);
        return res;
    }

    const QString number = nextConsumptionNumber(db, in.now.date());
    const Figures before = readFigures(db, session.card);
    const double w = refund == Refund::StoredValue
                         ? cashTakeBack(db, session.discountMethod, before.cumulative, *y)
                         : 0.0;
    double g = 0;
    double r = 0;
    bool stockChanged = false;
    for (int i = 0; i < session.lines.size(); ++i) {
        const ReturnSession::Line &l = session.lines[i];
        const ReturnableGoods &goods = session.goods[l.goods];
        std::optional<qint64> unit;
        if (h)
            unit = points::specialPoints(db, goods.number);
        const auto info = readGoods(db, goods.number);
        const QString category = info ? info->category : QString();
        if (category != schema::kServiceCategory) {
            db.exec(QStringLiteral("update [商品信息] set [数量]=:sl where [商品编号]=:spbh"),
                    {{"sl", ((info ? info->stock : num::Quantity()) + num::Quantity::fromStored(l.quantity)).toStored()},
                     {"spbh", goods.number}});
            stockChanged = true;
        }
        db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[会员姓名],[优惠方式],[会员卡等级],[消费日期],"
                               "[商品编号],[商品名称],[单价],[数量],[合计金额],[折扣率],[折后金额],[所得积分],[操作员],"
                               "[标记编号],[所属类别]) values(:xfbh,:hykh,:hyxm,:yhfs,:hykdj,:xfrq,:spbh,:spmc,:dj,:sl,"
                               ":hjje,:zkl,:zhje,:sdjf,:czy,:bjbh,:sslb)"),
                {{"xfbh", number}, {"hykh", session.card}, {"hyxm", session.customerName},
                 {"yhfs", session.discountMethod}, {"hykdj", session.level}, {"xfrq", in.now},
                 {"spbh", goods.number}, {"spmc", goods.name}, {"dj", goods.price}, {"sl", -l.quantity},
                 {"hjje", -num::centsHalfEven(goods.price * 100.0 * l.quantity)}, {"zkl", goods.rate},
                 {"zhje", -l.amount}, {"sdjf", -unit.value_or(0)}, {"czy", in.op}, {"bjbh", i + 1},
                 {"sslb", category}});
        if (h) {
            if (unit)
                g += double(*unit) * l.quantity;
            else
                r += l.amount;
        }
    }
    qint64 taken = 0;
    if (h) {
        taken = num::truncPoints(g) + num::truncPoints(r / base);
        // Never more than the bill earned, net of what earlier returns took.
        taken = std::clamp<qint64>(taken, 0, std::max<qint64>(bill->pointsLeft, 0));
    }

    const Figures now = readFigures(db, session.card);
    if (now.points - taken < 0) {
        res.outcome = Outcome::refuse(msg::pointsShort(now.points, taken), Icon::Warning);
        return res;
    }
    const double balance = refund == Refund::StoredValue ? *y + now.balance - w : now.balance;
    if (num::cents(balance) < 0) {
        res.outcome = Outcome::refuse(msg::balanceShort(now.balance + *y, w), Icon::Warning);
        return res;
    }
    const QString remark = in.remark.trimmed();
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                           "[所得积分],[操作员],[消费备注],[付款方式],[结帐状态],[储值卡],[现金],[信用卡],[消费次数],"
                           "[支付宝],[微信],[代金券]) values(:xfbh,:hykh,:hyxm,:hykdj,:xfrq,:xfje,:sdjf,:czy,:xfbz,"
                           ":fkfs,:jzzt,:czk,:xj,0,0,0,0,0)"),
            {{"xfbh", number}, {"hykh", session.card}, {"hyxm", session.customerName}, {"hykdj", session.level},
             {"xfrq", in.now}, {"xfje", -*y}, {"sdjf", -taken}, {"czy", in.op},
             {"xfbz", remark.isEmpty() ? returnTag(session.original) : returnTag(session.original) + remark},
             {"fkfs", refund == Refund::StoredValue ? QStringLiteral("储值卡") : QStringLiteral("现金")},
             {"jzzt", msg::kSettled}, {"czk", refund == Refund::StoredValue ? -*y : 0.0},
             {"xj", refund == Refund::Cash ? -*y : 0.0}});
    res.balance = balance;
    res.cumulative = now.cumulative - *y;
    res.points = now.points - taken;
    db.exec(QStringLiteral("update [会员信息] set [卡内余额]=:knje,[累计消费]=:ljxf,[会员积分]=:hyjf where [会员卡号]=:hykh"),
            {{"knje", res.balance}, {"ljxf", res.cumulative}, {"hyjf", res.points}, {"hykh", session.card}});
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
                               Asker &asker, RefundDialog &refundDialog)
{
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
    if (!asker.confirm(msg::kConfirmDelete, msg::kRemoveCaption)) {
        res.outcome = Outcome::refuse(QString());
        return res;
    }
    const db::Params byNumber{{"xfbh", number}};
    const db::Rows rec = db.query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), byNumber);
    if (rec.isEmpty()) {
        res.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
        return res;
    }
    const QString card = rec.text(0, "会员卡号");
    const double x = rec.number(0, "消费金额");
    // A bill still on account was never paid: there is nothing to give back.
    const bool hung = rec.text(0, "结帐状态") == msg::kHung;
    if (card != schema::kWalkInCard && num::cents(x) != 0 && !hung) {
        const auto chosen = refundDialog.choose();
        if (!chosen) {
            res.outcome = Outcome::refuse(QString());
            return res;
        }
        res.refund = *chosen;
    }

    db::Transaction t(db);
    if (!db.exists(QStringLiteral("select 1 from [会员消费] where [消费编号]=:xfbh"), byNumber)) {
        res.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
        return res;
    }
    const Figures f = readFigures(db, card);
    const qint64 earned = rec.integer(0, "所得积分");
    const qint64 counts = rec.integer(0, "消费次数");
    res.balance = res.refund == Refund::StoredValue ? f.balance + x : f.balance;
    if (num::cents(res.balance) < 0) {
        res.outcome = Outcome::refuse(msg::balanceShort(f.balance, -x), Icon::Warning);
        return res;
    }
    res.points = f.points - earned;
    if (res.points < 0) {
        res.outcome = Outcome::refuse(msg::pointsShort(f.points, earned), Icon::Warning);
        return res;
    }
    res.cumulative = f.cumulative - x;
    res.counts = f.counts + counts;
    db.exec(QStringLiteral("update [会员信息] set [卡内余额]=:knye,[累计消费]=:ljxf,[会员积分]=:hyjf,[剩余次数]=:sycs "
                           "where [会员卡号]=:hykh"),
            {{"knye", res.balance}, {"ljxf", res.cumulative}, {"hyjf", res.points}, {"sycs", res.counts},
             {"hykh", card}});

    // Counts come back service by service only for a count consumption: a
    // money bill holding a counted service used no counts.
    const bool countRecord = rec.text(0, "付款方式") == msg::kCountMethod;
    bool stockChanged = false;
    const db::Rows lines = db.query(QStringLiteral("select * from [消费商品] where [消费编号]=:xfbh order by rowid"), byNumber);
    for (int i = 0; i < lines.count(); ++i) {
        const QString spbh = lines.text(i, "商品编号");
        const double quantity = lines.number(i, "数量");
        const auto g = readGoods(db, spbh);
        if (g && g->category != schema::kServiceCategory) {
            db.exec(QStringLiteral("update [商品信息] set [数量]=:sl where [商品编号]=:spbh"),
                    {{"sl", (g->stock + num::Quantity::fromStored(quantity)).toStored()}, {"spbh", spbh}});
            stockChanged = true;
        }
        if (countRecord)
            db.exec(QStringLiteral("update [会员计次充值] set [可用次数]=[可用次数]+:sl where [会员卡号]=:hykh and [服务编号]=:fwbh"),
                    {{"sl", quantity}, {"hykh", card}, {"fwbh", spbh}});
    }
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
