/*
 * Spends a member's prepaid counts in three stages that share their state through scratch tables
 * instead of memory. Opening checks the member and copies his services into 临时消费次数; choosing a
 * service records its counts there and may hand back a commission request; confirming turns the
 * chosen rows and the shares in 临时员工提成 into a permanent record. Opening must come first because it
 * clears what an earlier customer left behind. The limits are tested while choosing and again
 * while confirming, since the scratch rows are only a snapshot.
 */
#include "consumption/CountConsumption.h"

#include "consumption/ConsumptionNumber.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"

namespace consumption {

namespace {

// Price, amounts and points are fixed at 0 and the discount rate at 1, because the member pays
// with counts; only the quantity varies.
const QString kInsertLine = QStringLiteral(
    "insert into [消费商品] ([消费编号],[会员卡号],[会员姓名],[优惠方式],[会员卡等级],[消费日期],[商品编号],[商品名称],"
    "[单价],[数量],[合计金额],[折扣率],[折后金额],[所得积分],[操作员],[标记编号],[所属类别]) values(:xfbh,:hykh,:hyxm,"
    ":yhfs,:hykdj,:xfrq,:spbh,:spmc,0,:sl,0,1,0,0,:czy,:bjbh,:sslb)");

// Reads the member's total over all services from 会员信息. An invalid result counts as 0, so callers
// refuse instead of spending.
qint64 remainingCounts(const db::Database &db, const QString &card)
{
    const QVariant v =
        db.scalar(QStringLiteral("select [剩余次数] from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    return v.isValid() ? v.toLongLong() : 0;
}

}  // namespace

Outcome openCountConsumption(db::Database &db, const QString &op, const Customer &customer, PasswordCheck &password)
{
    // Every refusal returns before the scratch tables are touched, so a failed opening leaves
    // their rows as they were.
    if (auto denied = permissions::check(db, op, QStringLiteral("计次消费")))
        return Outcome::refuse(*denied, Icon::Error);
    if (customer.card.isEmpty())
        return Outcome::refuse(msg::kNoCustomer, Icon::Warning);
    if (customer.state != kUsable)
        return Outcome::refuse(msg::kCardUnusable, Icon::Warning);
    // The password is read from the database, not from the customer passed in. An empty one skips
    // the prompt, as the second half of the condition is then not evaluated.
    const QVariant pw = db.scalar(QStringLiteral("select [会员密码] from [会员信息] where [会员卡号]=:hykh"),
                                  {{"hykh", customer.card}});
    if (!pw.toString().isEmpty() && !password.verify(customer.card, customer.name))
        return Outcome::refuse(msg::kWrongPassword, Icon::Warning);
    if (remainingCounts(db, customer.card) < 1)
        return Outcome::refuse(msg::kCountsUsedUp, Icon::Warning);

    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [临时员工提成]"));
    db.exec(QStringLiteral("delete from [临时消费次数]"));
    // Here 剩余次数 takes the service's own 可用次数, not the member's total of the same name in 会员信息.
    // Rows start unchosen, with 0 counts and mark 0.
    db.exec(QStringLiteral("insert into [临时消费次数] ([选中],[服务编号],[服务项目],[剩余次数],[消费次数],[提成员工],[标记编号]) "
                           "select 0,[服务编号],[服务名称],[可用次数],0,'',0 from [会员计次充值] "
                           "where [会员卡号]=:hykh order by [服务编号]"),
            {{"hykh", customer.card}});
    db.exec(QStringLiteral("delete from [临时消费商品1]"));
    t.commit();
    return Outcome::done();
}

db::Rows countRows(const db::Database &db)
{
    // Sorted by the same row key as the confirmation uses, so the lines are written in the order
    // of the list.
    return db.query(QStringLiteral("select * from [临时消费次数] order by %1").arg(db.rowKey()));
}

ServiceChoice chooseService(db::Database &db, const QString &service, bool used, const QString &countText)
{
    ServiceChoice res;
    const db::Rows row =
        db.query(QStringLiteral("select * from [临时消费次数] where [服务编号]=:fwbh"), {{"fwbh", service}});
    // An unknown service is refused with an empty message, and nothing is written.
    if (row.isEmpty()) {
        res.outcome = Outcome::refuse(QString());
        return res;
    }
    // Blank input is read as 0. The text is parsed even when the service is being unchosen, so
    // letters are refused in both cases.
    const QString typed = countText.trimmed().isEmpty() ? QStringLiteral("0") : countText.trimmed();
    const auto parsed = num::parseInteger(typed);
    if (!parsed) {
        res.outcome = Outcome::refuse(num::notANumber(QStringLiteral("消费次数")), Icon::Error, field::counts);
        return res;
    }
    const qint64 counts = used ? *parsed : 0;
    if (counts < 0) {
        res.outcome = Outcome::refuse(num::belowZero(QStringLiteral("消费次数")), Icon::Error, field::counts);
        return res;
    }
    // Compared with the snapshot made at opening: with 5 left, 5 passes and 6 is refused.
    if (counts > row.integer(0, "剩余次数")) {
        res.outcome = Outcome::refuse(msg::kCountsOver, Icon::Warning, field::counts);
        return res;
    }

    db::Transaction t(db);
    // A second choice of the service replaces the first, its shares included.
    db.exec(QStringLiteral("delete from [临时员工提成] where [标记编号]=:bjbh"), {{"bjbh", row.integer(0, "标记编号")}});
    // Stays 0 unless the goods carry commission. Otherwise it becomes the mark that ties the
    // service row to its employee shares, and a later choice finds the old shares by it.
    qint64 lineId = 0;
    if (used) {
        const auto g = readGoods(db, service);
        // The table holds just this one line, whose new id serves as the mark. The id must be
        // fetched before another insert.
        db.exec(QStringLiteral("delete from [临时消费商品]"));
        db.exec(QStringLiteral("insert into [临时消费商品] ([商品编号],[商品名称],[单价],[打折率],[数量],[折后单价],[合计金额]) "
                               "values(:spbh,:spmc,0,1,:sl,0,0)"),
                {{"spbh", service}, {"spmc", row.text(0, "服务项目")}, {"sl", counts}});
        const qint64 id = db.lastInsertId();
        if (g && !g->commission.isZero()) {
            lineId = id;
            res.commission = CommissionRequest{id,
                                               g->commissionKind,
                                               g->commission,
                                               g->price,
                                               QString::number(counts),
                                               service,
                                               row.text(0, "服务项目"),
                                               true};
        }
    }
    // Unchoosing writes zeros, which undoes an earlier choice. The employee names are blanked too,
    // so setServiceEmployees has to run after this.
    db.exec(QStringLiteral("update [临时消费次数] set [选中]=:xz,[消费次数]=:xfcs,[提成员工]='',[标记编号]=:bjbh "
                           "where [服务编号]=:fwbh"),
            {{"xz", used ? 1 : 0}, {"xfcs", counts}, {"bjbh", lineId}, {"fwbh", service}});
    t.commit();
    return res;
}

// Fills only the text column of the list. The confirmation takes the shares from 临时员工提成 and does
// not read these names.
void setServiceEmployees(db::Database &db, const QString &service, const QString &names)
{
    db.exec(QStringLiteral("update [临时消费次数] set [提成员工]=:tcyg where [服务编号]=:fwbh"),
            {{"tcyg", names}, {"fwbh", service}});
}

// Works in one transaction; each refusal returns before the commit and leaves written false.
CountResult confirmCountConsumption(db::Database &db, const CountInput &in)
{
    CountResult res;
    db::Transaction t(db);
    // The card's counts are read and written by this command alone until it commits.
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), in.card);
    // One number joins the record, its lines and the employee shares.
    const QString number = claimConsumptionNumber(db, in.now.date());
    const db::Rows rows = db.query(QStringLiteral("select * from [临时消费次数] where [选中]<>0 order by %1").arg(db.rowKey()));
    // Read after the row lock, so the total is current. With r = 10 and services of 3 and 4
    // counts, n is 7 and 3 remain; with r = 6 the whole bill is refused.
    const qint64 r = remainingCounts(db, in.card);
    qint64 n = 0;
    for (int i = 0; i < rows.count(); ++i)
        n += rows.integer(i, "消费次数");
    // Counts are never spent twice: the total and each service must still hold them.
    if (n > r) {
        res.outcome = Outcome::refuse(msg::kCountsOver, Icon::Warning);
        return res;
    }
    if (in.print)
        db.exec(QStringLiteral("delete from [临时消费商品1]"));
    bool stockChanged = false;
    for (int i = 0; i < rows.count(); ++i) {
        const QString service = rows.text(i, "服务编号");
        const qint64 counts = rows.integer(i, "消费次数");
        const db::Params byService{{"hykh", in.card}, {"fwbh", service}};
        const QVariant left = db.scalar(
            QStringLiteral("select [可用次数] from [会员计次充值] where [会员卡号]=:hykh and [服务编号]=:fwbh"), byService);
        // A service the card no longer has counts as 0 available, so any positive count is
        // refused.
        const qint64 a = left.isValid() ? left.toLongLong() : 0;
        // Earlier passes of the loop may already have written lines and stock, so this return
        // relies on the transaction staying uncommitted.
        if (counts > a) {
            res.outcome = Outcome::refuse(msg::kCountsOver, Icon::Warning);
            return res;
        }
        // The stock is read and then written back as a computed value; the lock comes first so
        // that no other change falls between the two.
        db.lockRow(QStringLiteral("商品信息"), QStringLiteral("商品编号"), service);
        const auto g = readGoods(db, service);
        const QString category = g ? g->category : QString();
        // Services have no stock to reduce. Other goods lose one unit per count: 20 in stock and 3
        // counts leave 17.
        if (category != schema::kServiceCategory) {
            db.exec(QStringLiteral("update [商品信息] set [数量]=:sl where [商品编号]=:spbh"),
                    {{"sl", ((g ? g->stock : num::Quantity()) - num::Quantity::whole(counts)).toStored()},
                     {"spbh", service}});
            stockChanged = true;
        }
        db.exec(kInsertLine, {{"xfbh", number}, {"hykh", in.card}, {"hyxm", in.customerName},
                              {"yhfs", in.discountMethod}, {"hykdj", in.level}, {"xfrq", in.now}, {"spbh", service},
                              {"spmc", rows.text(i, "服务项目")}, {"sl", counts}, {"czy", in.op},
                              {"bjbh", rows.integer(i, "标记编号")}, {"sslb", category}});
        // Lowers this service's own balance; the member's total is lowered once, after the loop.
        db.exec(QStringLiteral("update [会员计次充值] set [可用次数]=:kycs where [会员卡号]=:hykh and [服务编号]=:fwbh"),
                {{"kycs", a - counts}, {"hykh", in.card}, {"fwbh", service}});
        if (in.print)
            db.exec(QStringLiteral("insert into [临时消费商品1] ([商品编号],[商品名称],[单价],[打折率],[数量],[折后单价],[合计金额]) "
                                   "values(:spbh,:spmc,0,1,:sl,0,0)"),
                    {{"spbh", service}, {"spmc", rows.text(i, "服务项目")}, {"sl", counts}});
    }
    // The record is stored as settled with every payment field at 0; the price of the bill appears
    // only as n in 消费次数.
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                           "[所得积分],[操作员],[消费备注],[付款方式],[结帐状态],[储值卡],[现金],[信用卡],[消费次数],"
                           "[支付宝],[微信],[代金券],[收银台]) values(:xfbh,:hykh,:hyxm,:hykdj,:xfrq,0,0,:czy,:xfbz,:fkfs,"
                           ":jzzt,0,0,0,:xfcs,0,0,0,:syt)"),
            {{"xfbh", number}, {"hykh", in.card}, {"hyxm", in.customerName}, {"hykdj", in.level}, {"xfrq", in.now},
             {"czy", in.op}, {"xfbz", in.remark.trimmed()}, {"fkfs", msg::kCountMethod},
             {"jzzt", QStringLiteral("已结帐")}, {"xfcs", n}, {"syt", db.desk()}});
    // Copies all shares without filtering by service. That works because opening empties the table
    // and each new choice removes the shares it replaces. The mark goes along, matching a share to
    // its line.
    const db::Rows shares = db.query(QStringLiteral("select * from [临时员工提成] order by %1").arg(db.rowKey()));
    for (int i = 0; i < shares.count(); ++i)
        db.exec(QStringLiteral("insert into [员工提成] ([员工姓名],[提成比例],[日期],[消费编号],[会员卡号],[会员姓名],[数量],"
                               "[消费金额],[提成类别],[标记编号]) values(:ygxm,:tcbl,:rq,:xfbh,:hykh,:hyxm,:sl,:xfje,"
                               ":tclb,:bjbh)"),
                {{"ygxm", shares.text(i, "员工姓名")}, {"tcbl", shares.rate(i, "提成比例").toStored()},
                 {"rq", in.now.date()}, {"xfbh", number}, {"hykh", in.card}, {"hyxm", in.customerName},
                 {"sl", shares.quantity(i, "数量").toStored()}, {"xfje", shares.money(i, "消费金额").toStored()},
                 {"tclb", shares.integer(i, "提成类别")},
                 {"bjbh", shares.integer(i, "标记编号")}});
    db.exec(QStringLiteral("update [会员信息] set [剩余次数]=:xfcs where [会员卡号]=:hykh"),
            {{"xfcs", r - n}, {"hykh", in.card}});
    db.changed(Changes::Kind::Member, in.card);
    db.changed(Changes::Kind::Consumption, in.card);
    // Goods are reported as changed only if some line reduced stock; a bill of services alone
    // leaves them out.
    if (stockChanged)
        db.changed(Changes::Kind::Goods);
    t.commit();
    // Set only after the commit, so the caller can take the number and the remaining counts as
    // stored.
    res.written = true;
    res.number = number;
    res.counts = n;
    res.remaining = r - n;
    return res;
}

}  // namespace consumption
