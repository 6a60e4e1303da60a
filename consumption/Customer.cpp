/*
 * Reads a member from the database into a plain Customer value and fetches the lists shown for
 * that card. A lookup yields the customer; the card number then keys the list queries, which
 * memberLists() bundles for a full reload. Nothing is cached here: each reading function queries
 * the database it is given, and callers hold the copies. The long lists are cut by row limits, the
 * history continuing from a bill number and the hang bills from an offset. Saving the remark is
 * the only write.
 */
#include "consumption/Customer.h"

#include "core/MemberRoster.h"
#include "core/Numbers.h"
#include "core/Schema.h"

#include <QFileInfo>
#include <limits>

#include <limits>

namespace consumption {

namespace {

// Reads row 0 without looking at the row count, so callers must rule out an empty result first.
// Columns are found by name, which keeps "select *" independent of their order in the table.
Customer fromRow(const db::Rows &r)
{
    Customer c;
    c.card = r.text(0, "会员卡号");
    c.discountMethod = r.text(0, "优惠方式");
    c.level = r.text(0, "会员卡等级");
    c.points = r.integer(0, "会员积分");
    c.balance = r.money(0, "卡内余额");
    c.counts = r.integer(0, "剩余次数");
    c.state = r.text(0, "当前状态");
    c.name = r.text(0, "会员姓名");
    c.telephone = r.text(0, "联系电话");
    c.address = r.text(0, "联系地址");
    c.other = r.text(0, "其它信息");
    c.cumulative = r.money(0, "累计消费");
    c.remark = r.text(0, "备注信息");
    c.photo = r.text(0, "会员照片");
    return c;
}

}  // namespace

std::optional<Customer> readCustomer(const db::Database &db, const QString &card)
{
    const db::Rows r = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    if (r.isEmpty())
        return std::nullopt;
    return fromRow(r);
}

Lookup lookup(const db::Database &db, const QString &entry)
{
    const QString text = entry.trimmed();
    if (text.isEmpty())
        return {Outcome::refuse(QString()), std::nullopt};
    // The card number wins: if "1001" is one member's card and another's telephone, the card
    // holder is returned and the telephone query never runs.
    if (auto c = readCustomer(db, text))
        return {Outcome::done(), c};
    const db::Rows r = db.query(QStringLiteral("select * from [会员信息] where [联系电话]=:lxdh"), {{"lxdh", text}});
    if (r.isEmpty())
        return {Outcome::refuse(msg::kNotFound, Icon::Warning), std::nullopt};
    return {Outcome::done(), fromRow(r)};
}

Customer walkIn(const db::Database &db)
{
    Customer c;
    c.card = schema::kWalkInCard;
    c.discountMethod = QStringLiteral("不优惠");
    c.level = QStringLiteral("无卡客户");
    c.state = kUsable;
    c.name = QStringLiteral("无卡客户");
    c.other = QStringLiteral("所有的散客都用该卡号消费");
    // Only the figures and the remark come from the stored row; name, level, discount method and
    // state stay as fixed above even if the row differs. Without the row the figures keep their
    // defaults and the customer is still usable.
    if (auto row = readCustomer(db, schema::kWalkInCard)) {
        c.points = row->points;
        c.balance = row->balance;
        c.counts = row->counts;
        c.cumulative = row->cumulative;
        c.remark = row->remark;
    }
    return c;
}

namespace {

// A row count for "limit": every row when count is negative (a server refuses
// a negative limit; both engines take the largest whole number).
qint64 limitOf(int count) { return count < 0 ? std::numeric_limits<qint64>::max() : count; }

}  // namespace

// The :last condition and its parameter depend on the same test, so they appear together or not at
// all. Passing the last number shown also keeps the next page in place when new bills arrive at
// the top, where a row offset would shift.
ListRows historyRows(const db::Database &db, const QString &card, int count, const QString &before)
{
    // The next page starts below the last number shown: no rows skipped over again.
    return ListRows::read(db, QStringLiteral("select [消费日期],[付款方式],[消费金额],[消费次数],[现金],[储值卡],[微信],[支付宝],"
                                             "[信用卡],[代金券],[消费备注],[消费编号],[所得积分] from [会员消费] "
                                             "where [会员卡号]=:hykh%1 order by [消费编号] DESC limit :n")
                                  .arg(before.isEmpty() ? QString() : QStringLiteral(" and [消费编号]<:last")),
                              before.isEmpty() ? db::Params{{"hykh", card}, {"n", limitOf(count)}}
                                               : db::Params{{"hykh", card}, {"n", limitOf(count)}, {"last", before}});
}

ListRows historyGoodsRows(const db::Database &db, const QString &number)
{
    // The 单价 shown is the price after discount, worked out in the query: 10 at a rate of 0.8 shows
    // 8. The amount is the stored 折后金额, not quantity times that price.
    return ListRows::read(db, QStringLiteral("select [商品名称],([单价]*[折扣率]) as [单价],[数量],[折后金额] as [合计金额] "
                                             "from [消费商品] where [消费编号]=:xfbh"),
                              {{"xfbh", number}});
}

ListRows dueReminderRows(const db::Database &db, const QString &card, const QDate &day)
{
    // Both ends of the day are included. The inner join supplies name, telephone and address, and
    // leaves out a reminder whose card has no member row.
    return ListRows::read(db, QStringLiteral("select a.[编号],a.[到期时间] as [提醒时间],b.[会员姓名],a.[事件名称] as [提醒名称],"
                                             "b.[联系电话],b.[联系地址],a.[备注] as [提醒备注] "
                                             "from [到期提醒] a join [会员信息] b on a.[会员卡号]=b.[会员卡号] "
                                             "where a.[会员卡号]=:hykh and a.[到期时间]>=:time1 and a.[到期时间]<=:time2"),
                              {{"hykh", card}, {"time1", num::dayStart(day)}, {"time2", num::dayEnd(day)}});
}

ListRows exchangeRows(const db::Database &db, const QString &card)
{
    // The row key is an SQL expression that differs with the database, so it is inserted as text;
    // a bound parameter could only stand for a value. The card is still bound.
    return ListRows::read(db, QStringLiteral("select %1 as [行号],[兑换日期],[商品编号],[商品名称],[兑换数量],[兑换分数],"
                                             "[剩余积分] from [兑换商品记录] where [会员卡号]=:hykh").arg(db.rowKey()),
                          {{"hykh", card}});
}

ListRows hangRows(const db::Database &db, const QString &card, int offset, int count)
{
    // The fixed order by 挂帐单号 is what makes offsets meaningful: offset 200 continues after the
    // first 200 rows only if both reads sort alike.
    return ListRows::read(db, QStringLiteral("select * from [挂帐单] where [会员卡号]=:hykh order by [挂帐单号] limit :n offset :o"),
                              {{"hykh", card}, {"n", limitOf(count)}, {"o", offset}});
}

MemberLists memberLists(const db::Database &db, const QString &card, const QDate &today)
{
    MemberLists l;
    // The history has to be read first, because its top row, the newest bill, decides whose goods
    // are loaded next. With no history, kNoMatch keeps the goods query valid but empty.
    l.history = historyRows(db, card, kPageRows);
    l.historyGoods = historyGoodsRows(db, l.history.isEmpty() ? schema::kNoMatch : l.history.text(0, "消费编号"));
    l.reminders = dueReminderRows(db, card, today);
    l.exchanges = exchangeRows(db, card);
    l.hangs = hangRows(db, card, 0, kPageRows);
    return l;
}

bool browserMatches(const MemberRoster &roster, int row, const QString &typed)
{
    // A plain, case-sensitive substring test: "138" finds a telephone containing it as well as a
    // card number. Blank input matches each row, so an empty filter shows the whole roster.
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return true;
    for (roster::Field f : {roster::Field::Card, roster::Field::Name, roster::Field::Phone, roster::Field::Address})
        if (roster.text(row, f).contains(t))
            return true;
    return false;
}

Outcome saveRemark(db::Database &db, const QString &card, const QString &text)
{
    if (card.isEmpty())
        return Outcome::refuse(msg::kRemarkNoMember, Icon::Warning);
    // The update and the change notice for this card sit between opening the transaction and its
    // commit. The text is trimmed, so a remark of blanks is stored as empty.
    db::Transaction t(db);
    db.exec(QStringLiteral("update [会员信息] set [备注信息]=:bzxx where [会员卡号]=:hykh"),
            {{"bzxx", text.trimmed()}, {"hykh", card}});
    db.changed(Changes::Kind::Member, card);
    t.commit();
    return Outcome::done(msg::kRemarkSaved);
}

Outcome canShowPhoto(const QString &path)
{
    // Only the presence of the path is checked; the file is not opened, so a file that is no image
    // passes here.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return Outcome::refuse(msg::kNoPhoto, Icon::Warning);
    return Outcome::done();
}

}  // namespace consumption
