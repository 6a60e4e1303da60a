/*
 * Trades member points for goods, and corrects, undoes or clears such trades. An ExchangeSession
 * collects lines in 临时兑换商品 and keeps their sum in m_total; confirm turns them into 兑换商品记录 rows,
 * lowers the stock and writes the new balance in one transaction. correct and undo work back from
 * the quantity and points stored in a record. All three lock the card's row before the goods' row
 * and read the balance again under that lock; keep this order in new code, as opposite orders can
 * deadlock.
 */
#include "goods/Exchange.h"

#include "core/Money.h"
#include "core/Numbers.h"
#include "core/Permissions.h"

namespace exchange {

namespace {

const QString kUsable = QStringLiteral("可用");

QString orZero(const QString &t) { return t.trimmed().isEmpty() ? QStringLiteral("0") : t.trimmed(); }

// A card without a row reads as 0 points, because an invalid QVariant converts to 0.
qint64 memberPointsNow(const db::Database &db, const QString &card)
{
    return db.scalar(QStringLiteral("select [会员积分] from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}})
        .toLongLong();
}

// 库存数量 of a catalogue goods, 0 when it is no longer listed; the row is
// held until the commit, as its new stock is written from this.
qint64 stockOf(db::Database &db, const QString &number)
{
    db.lockRow(QStringLiteral("兑换商品"), QStringLiteral("商品编号"), number);
    return db.scalar(QStringLiteral("select [库存数量] from [兑换商品] where [商品编号]=:spbh"), {{"spbh", number}})
        .toLongLong();
}

// Writes an absolute figure, so callers pass a fresh stockOf reading with their change already
// applied. For a number no longer in the catalogue the update matches no row.
void setStock(db::Database &db, const QString &number, qint64 stock)
{
    db.exec(QStringLiteral("update [兑换商品] set [库存数量]=:kcsl where [商品编号]=:spbh"),
            {{"kcsl", stock}, {"spbh", number}});
}

// Also absolute: callers compute the balance from a reading made under the card's lock, or another
// desk's change would be overwritten.
void setPoints(db::Database &db, const QString &card, qint64 points)
{
    db.exec(QStringLiteral("update [会员信息] set [会员积分]=:hyjf where [会员卡号]=:hykh"),
            {{"hyjf", points}, {"hykh", card}});
}

// The count bound: nine integer digits, as for quantities.
constexpr qint64 kCountMax = num::Quantity::kMaxMilli / num::Quantity::kScale;
bool withinCount(qint64 v) { return v >= -kCountMax && v <= kCountMax; }

// A quantity of at least 1 within the count bound; otherwise the refusal.
Outcome quantityOf(const QString &text, qint64 &out)
{
    const QString t = text.trimmed();
    const auto q = num::parseInteger(t);
    // Blank, unreadable and below 1 share one message. The test for a failed parse stands before
    // *q is read.
    if (t.isEmpty() || t == QStringLiteral("0") || !q || *q < 1)
        return Outcome::refuse(msg::kQuantityEmpty, Icon::Warning, field::quantity);
    if (!withinCount(*q))
        return Outcome::refuse(num::outOfRange(QStringLiteral("兑换数量")), Icon::Error, field::quantity);
    out = *q;
    return Outcome::done();
}

// A typed stock or points figure of the catalogue: empty is 0; a whole number
// within the count bound, no sign.
Outcome catalogueFigure(const QString &text, const QString &label, const QString &focus, qint64 &out)
{
    const auto v = num::parseInteger(orZero(text));
    if (!v)
        return Outcome::refuse(num::notANumber(label), Icon::Error, focus);
    if (!withinCount(*v))
        return Outcome::refuse(num::outOfRange(label), Icon::Error, focus);
    // Tested after the bound, so a small negative is reported as below zero and a huge one as out
    // of range.
    if (*v < 0)
        return Outcome::refuse(num::belowZero(label), Icon::Error, focus);
    // Written on success only; after a refusal the caller's variable keeps its old value.
    out = *v;
    return Outcome::done();
}

}  // namespace

// ---- catalogue

db::Rows catalogueRows(const db::Database &db)
{
    return db.query(QStringLiteral("select * from [兑换商品] order by [编号]"));
}

// Runs the checks before the transaction opens, and the first one that fails decides the message
// and the focus. A rowId means modify, and then every column of the row is written, including the
// number.
Outcome saveGoods(db::Database &db, std::optional<qint64> rowId, const GoodsInput &in)
{
    const QString number = in.number.trimmed();
    const QString name = in.name.trimmed();
    if (number.isEmpty())
        return Outcome::refuse(msg::kNumberEmpty, Icon::Error, field::number);
    if (name.isEmpty())
        return Outcome::refuse(msg::kNameEmpty, Icon::Error, field::name);
    if (!rowId && db.exists(QStringLiteral("select 1 from [兑换商品] where [商品编号]=:spbh"), {{"spbh", number}}))
        return Outcome::refuse(msg::kNumberExists, Icon::Error, field::number);
    qint64 stock = 0, points = 0;
    if (Outcome o = catalogueFigure(in.stock, QStringLiteral("库存数量"), field::stock, stock); !o.ok)
        return o;
    if (Outcome o = catalogueFigure(in.points, QStringLiteral("兑换积分"), field::points, points); !o.ok)
        return o;

    db::Transaction t(db);
    // kcsl starts as the typed stock; the modify branch may replace it with the stored one.
    db::Params p{{"spbh", number}, {"spmc", name}, {"kcsl", stock}, {"dhjf", points}};
    if (rowId) {
        p.insert(QStringLiteral("bh"), *rowId);
        // A stock left as the dialog showed it is not written back over what another
        // desk's exchange took meanwhile.
        const bool keepStock = !in.stockShown.isEmpty() && in.stock.trimmed() == in.stockShown.trimmed();
        // Example: the dialog showed 10 and another desk's exchange took 3, so the row holds 7. If
        // the field still says 10, the 7 is read under the lock and written back; if the user
        // typed 12, 12 is written.
        if (keepStock) {
            db.lockRow(QStringLiteral("兑换商品"), QStringLiteral("编号"), *rowId);
            p.insert(QStringLiteral("kcsl"),
                     db.scalar(QStringLiteral("select [库存数量] from [兑换商品] where [编号]=:bh"), {{"bh", *rowId}}));
        }
        db.exec(QStringLiteral("update [兑换商品] set [商品编号]=:spbh,[商品名称]=:spmc,[库存数量]=:kcsl,[兑换积分]=:dhjf "
                               "where [编号]=:bh"),
                p);
    } else {
        db.exec(QStringLiteral("insert into [兑换商品] ([商品编号],[商品名称],[库存数量],[兑换积分]) "
                               "values(:spbh,:spmc,:kcsl,:dhjf)"),
                p);
    }
    db.changed(Changes::Kind::Exchange);
    t.commit();
    return Outcome::done();
}

Outcome deleteGoods(db::Database &db, qint64 rowId, Asker &asker)
{
    // Here and below, a declined question ends as a refusal with an empty text.
    if (!asker.confirm(msg::kConfirmDelete, msg::kDeleteCaption))
        return Outcome::refuse(QString());
    db::Transaction t(db);
    // Existing 兑换商品记录 rows stay. Undoing one later still returns the points, while its stock
    // update finds no row.
    db.exec(QStringLiteral("delete from [兑换商品] where [编号]=:bh"), {{"bh", rowId}});
    db.changed(Changes::Kind::Exchange);
    t.commit();
    return Outcome::done();
}

// Turns blank text into 1 and otherwise only trims; the range is checked by quantityOf in add and
// correct.
QString quantityLeft(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("1") : text.trimmed();
}

// ---- exchange

std::optional<Member> memberOf(const db::Database &db, const QString &card)
{
    // No query is made for an empty card, so it cannot match a row whose card number is blank.
    if (card.isEmpty())
        return std::nullopt;
    const db::Rows r = db.query(QStringLiteral("select [会员姓名],[当前状态] from [会员信息] where [会员卡号]=:hykh"),
                                {{"hykh", card}});
    if (r.isEmpty())
        return std::nullopt;
    return Member{r.text(0, "会员姓名"), r.text(0, "当前状态")};
}

// Tests the permission first, then the card, then the state. The state is compared as passed in
// and not read again here.
Outcome canExchange(const db::Database &db, const QString &op, const QString &card, const QString &state)
{
    if (auto denied = permissions::check(db, op, QStringLiteral("增加兑换商品")))
        return Outcome::refuse(*denied, Icon::Error);
    if (card.isEmpty())
        return Outcome::refuse(msg::kNoMember, Icon::Warning);
    if (state != kUsable)
        return Outcome::refuse(msg::kUnusableExchange, Icon::Warning);
    return Outcome::done();
}

ExchangeSession::ExchangeSession(db::Database &db, const QString &card, const QString &name)
    : m_db(db), m_card(card), m_name(name)
{
    m_points = memberPointsNow(db, card);
    db::Transaction t(m_db);
    // Empties the whole table, not just this card's lines; a leftover line would be written by
    // confirm without being counted in m_total.
    m_db.exec(QStringLiteral("delete from [临时兑换商品]"));
    t.commit();
}

db::Rows ExchangeSession::chosen() const
{
    // The row key is returned as 行号, the value that remove expects. The single arg fills both
    // places of %1.
    return m_db.query(QStringLiteral("select %1 as [行号],[商品编号],[商品名称],[数量],[兑换积分] from [临时兑换商品] "
                                     "order by %1").arg(m_db.rowKey()));
}

Outcome ExchangeSession::add(const QString &goodsNumber, const QString &quantityText)
{
    const db::Rows g =
        m_db.query(QStringLiteral("select * from [兑换商品] where [商品编号]=:spbh"), {{"spbh", goodsNumber}});
    // The goods may have been deleted since the list was shown; the refusal then carries no text.
    if (g.isEmpty())
        return Outcome::refuse(QString());
    qint64 q = 0;
    if (Outcome o = quantityOf(quantityText, q); !o.ok)
        return o;
    const QString name = g.text(0, "商品名称");
    // Lines are compared by 商品名称, so a second line with the same name is refused even under
    // another number.
    if (m_db.exists(QStringLiteral("select 1 from [临时兑换商品] where [商品名称]=:spmc"), {{"spmc", name}}))
        return Outcome::refuse(msg::kAlreadyChosen, Icon::Warning);
    // Both factors are within the count bound, so the product fits; a total
    // past the bound is more than any member holds.
    const qint64 perItem = g.integer(0, "兑换积分");
    // Must precede the multiplication: two factors of at most 999999999 give less than 10^18,
    // while qint64 holds about 9.2 * 10^18.
    if (!withinCount(perItem))
        return Outcome::refuse(num::outOfRange(QStringLiteral("兑换积分")), Icon::Error, field::quantity);
    // In the scratch table 兑换积分 is the total of the line, not the price of one item as in the
    // catalogue: 3 items at 200 points are stored as 600.
    const qint64 linePoints = q * perItem;
    if (!withinCount(linePoints) || !withinCount(m_total + linePoints))
        return Outcome::refuse(num::outOfRange(QStringLiteral("兑换积分")), Icon::Error, field::quantity);
    db::Transaction t(m_db);
    m_db.exec(QStringLiteral("insert into [临时兑换商品] ([商品编号],[商品名称],[数量],[兑换积分]) "
                             "values(:spbh,:spmc,:sl,:dhjf)"),
              {{"spbh", goodsNumber}, {"spmc", name}, {"sl", q}, {"dhjf", linePoints}});
    t.commit();
    // Follows the commit here and in remove, so that m_total matches the stored lines.
    m_total += linePoints;
    return Outcome::done();
}

void ExchangeSession::remove(qint64 lineRowId)
{
    // Read before the delete, because m_total must drop by exactly what add put in for this line.
    const QVariant pts = m_db.scalar(QStringLiteral("select [兑换积分] from [临时兑换商品] where %1=:hh").arg(m_db.rowKey()),
                                     {{"hh", lineRowId}});
    if (!pts.isValid())
        return;
    db::Transaction t(m_db);
    m_db.exec(QStringLiteral("delete from [临时兑换商品] where %1=:hh").arg(m_db.rowKey()), {{"hh", lineRowId}});
    t.commit();
    m_total -= pts.toLongLong();
}

// Compares the points with m_total twice: before the question, so that a member who is short is
// not asked, and again under the lock. out.points carries the balance last read, or the new one
// after success.
ExchangeSession::Done ExchangeSession::confirm(Asker &asker, const QDate &today)
{
    Done out;
    // The member's points as they stand now.
    m_points = memberPointsNow(m_db, m_card);
    out.points = m_points;
    if (m_points < m_total) {
        out.outcome = Outcome::refuse(msg::kPointsShort, Icon::Warning);
        return out;
    }
    if (!asker.confirm(msg::kConfirmExchange)) {
        out.outcome = Outcome::refuse(QString());
        return out;
    }
    const db::Rows lines = m_db.query(QStringLiteral("select * from [临时兑换商品] order by %1").arg(m_db.rowKey()));
    db::Transaction t(m_db);
    // The points again under the card's lock: another desk may have spent them.
    m_db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), m_card);
    m_points = memberPointsNow(m_db, m_card);
    if (m_points < m_total) {
        out.points = m_points;
        out.outcome = Outcome::refuse(msg::kPointsShort, Icon::Warning);
        return out;
    }
    // The running balance, stored with each record as 剩余积分. With 1000 points and lines of 600 and
    // 150, the records get 400 and 250, and 250 becomes the member's balance. It stays at or above
    // 0 because m_total, checked above, is the sum of these lines.
    qint64 r = m_points;
    for (int i = 0; i < lines.count(); ++i) {
        const QString number = lines.text(i, "商品编号");
        const qint64 q = lines.integer(i, "数量");
        const qint64 p = lines.integer(i, "兑换积分");
        m_db.exec(QStringLiteral("insert into [兑换商品记录] ([会员卡号],[会员姓名],[兑换日期],[商品编号],[商品名称],"
                                 "[兑换数量],[兑换分数],[剩余积分]) values(:hykh,:hyxm,:dhrq,:spbh,:spmc,:dhsl,:dhfs,:syjf)"),
                  {{"hykh", m_card}, {"hyxm", m_name}, {"dhrq", today}, {"spbh", number},
                   {"spmc", lines.text(i, "商品名称")}, {"dhsl", q}, {"dhfs", p}, {"syjf", r - p}});
        setStock(m_db, number, stockOf(m_db, number) - q);  // may go below 0
        r -= p;
    }
    setPoints(m_db, m_card, r);
    m_db.changed(Changes::Kind::Exchange);
    // Names the card, so the change is announced for this member alone.
    m_db.changed(Changes::Kind::Member, m_card);
    t.commit();
    out.points = r;
    return out;
}

// ---- correction and undo

std::optional<Record> readRecord(const db::Database &db, qint64 recordRowId)
{
    const db::Rows r =
        db.query(QStringLiteral("select * from [兑换商品记录] where %1=:hh").arg(db.rowKey()), {{"hh", recordRowId}});
    if (r.isEmpty())
        return std::nullopt;
    return Record{r.text(0, "会员卡号"),        r.text(0, "商品编号"),        r.text(0, "商品名称"),
                  r.integer(0, "兑换数量"), r.integer(0, "兑换分数"), r.integer(0, "剩余积分")};
}

namespace {

// Under the card's lock: the record is still the one read before, on the same card.
bool stillShown(const db::Database &db, qint64 recordRowId, const QString &card, qint64 quantity, qint64 points)
{
    const auto now = readRecord(db, recordRowId);
    // A deleted record yields no value and counts as changed. 剩余积分 takes no part in the
    // comparison.
    return now && now->card == card && now->quantity == quantity && now->points == points;
}

}  // namespace

Outcome canCorrect(const db::Database &db, const QString &op, std::optional<qint64> recordRowId,
                   const QString &state)
{
    if (auto denied = permissions::check(db, op, QStringLiteral("修改兑换商品")))
        return Outcome::refuse(*denied, Icon::Error);
    // Without a chosen record there is nothing to correct, and the refusal has no text.
    if (!recordRowId)
        return Outcome::refuse(QString());
    if (state != kUsable)
        return Outcome::refuse(msg::kUnusableCorrect, Icon::Warning);
    return Outcome::done();
}

// Replaces the quantity of a stored exchange and settles the difference in points and stock. The
// quantity is checked before the transaction; whether the record is unchanged and the points
// suffice is checked under the card's lock.
Changed correct(db::Database &db, qint64 recordRowId, const QString &quantityText)
{
    Changed out;
    const db::Rows rec =
        db.query(QStringLiteral("select * from [兑换商品记录] where %1=:hh").arg(db.rowKey()), {{"hh", recordRowId}});
    if (rec.isEmpty()) {
        out.outcome = Outcome::refuse(QString());
        return out;
    }
    qint64 q = 0;
    if (Outcome o = quantityOf(quantityText, q); !o.ok) {
        out.outcome = o;
        return out;
    }
    const QString card = rec.text(0, "会员卡号");
    const QString number = rec.text(0, "商品编号");
    const qint64 q0 = rec.integer(0, "兑换数量");
    const qint64 p0 = rec.integer(0, "兑换分数");
    const qint64 r0 = rec.integer(0, "剩余积分");
    // Taken from the record, not from the catalogue, so a later price change does not affect a
    // correction. The division is exact for records written by confirm, whose points are quantity
    // times price. The condition prevents a division by zero.
    const qint64 u = q0 > 0 ? p0 / q0 : 0;  // points per item
    db::Transaction t(db);
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), card);
    // Corrected, undone or moved to a new card at another desk meanwhile: read again.
    if (!stillShown(db, recordRowId, card, q0, p0)) {
        out.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
        return out;
    }
    const qint64 m = memberPointsNow(db, card);
    // Gives back the old points and takes the new ones. For 3 items at 600 points corrected to 5,
    // u is 200; a balance of 500 becomes 500 + 600 - 1000 = 100.
    const qint64 m2 = m + p0 - q * u;
    // Set before the test, so a refusal for lack of points still reports the current balance.
    out.points = m;
    if (m2 < 0) {
        out.outcome = Outcome::refuse(msg::kPointsShort, Icon::Warning);
        return out;
    }
    // The same settlement for the stock: going from 3 items to 5 changes it by 3 - 5 = -2.
    setStock(db, number, stockOf(db, number) + q0 - q);
    db.exec(QStringLiteral("update [兑换商品记录] set [兑换数量]=:dhsl,[兑换分数]=:dhfs,[剩余积分]=:syjf where %1=:hh").arg(db.rowKey()),
            {{"dhsl", q}, {"dhfs", q * u}, {"syjf", r0 + p0 - q * u}, {"hh", recordRowId}});
    setPoints(db, card, m2);
    db.changed(Changes::Kind::Exchange);
    db.changed(Changes::Kind::Member, card);
    t.commit();
    out.points = m2;
    return out;
}

// Takes an exchange back: the stock and the points return and the record is deleted, in one
// transaction. Permission, record and state are checked before the user is asked.
Changed undo(db::Database &db, const QString &op, std::optional<qint64> recordRowId, const QString &state,
             Asker &asker)
{
    Changed out;
    if (auto denied = permissions::check(db, op, QStringLiteral("删除兑换商品"))) {
        out.outcome = Outcome::refuse(*denied, Icon::Error);
        return out;
    }
    // With no record chosen an empty result stands in, so the one test below covers both that case
    // and a record already deleted.
    const db::Rows rec = recordRowId ? db.query(QStringLiteral("select * from [兑换商品记录] where %1=:hh").arg(db.rowKey()),
                                                {{"hh", *recordRowId}})
                                     : db::Rows{};
    if (rec.isEmpty()) {
        out.outcome = Outcome::refuse(QString());
        return out;
    }
    if (state != kUsable) {
        out.outcome = Outcome::refuse(msg::kUnusableUndo, Icon::Warning);
        return out;
    }
    if (!asker.confirm(msg::kConfirmUndo, msg::kDeleteCaption)) {
        out.outcome = Outcome::refuse(QString());
        return out;
    }
    // The card comes from the record itself, so the points go back to the member it belongs to.
    const QString card = rec.text(0, "会员卡号");
    const QString number = rec.text(0, "商品编号");
    db::Transaction t(db);
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), card);
    // Undone, corrected or moved to a new card at another desk meanwhile: its points come back once, to its card.
    if (!stillShown(db, *recordRowId, card, rec.integer(0, "兑换数量"), rec.integer(0, "兑换分数"))) {
        out.outcome = Outcome::refuse(msg::kRecordGone, Icon::Warning);
        return out;
    }
    setStock(db, number, stockOf(db, number) + rec.integer(0, "兑换数量"));
    // Example: undoing 3 items for 600 points with a balance of 100 gives 700, and the stock rises
    // by 3.
    out.points = memberPointsNow(db, card) + rec.integer(0, "兑换分数");
    setPoints(db, card, out.points);
    // Deleted in the same transaction as the refund; a record left behind could be undone a second
    // time.
    db.exec(QStringLiteral("delete from [兑换商品记录] where %1=:hh").arg(db.rowKey()), {{"hh", *recordRowId}});
    db.changed(Changes::Kind::Exchange);
    db.changed(Changes::Kind::Member, card);
    t.commit();
    return out;
}

// ---- clearing

Outcome clearData(db::Database &db, const QString &op, const ClearChoice &c, Asker &asker)
{
    if (!permissions::isSuperUser(op))
        return Outcome::refuse(permissions::kSuperUserOnly, Icon::Warning);
    if (!asker.confirm(msg::kConfirmClear, msg::kClearCaption))
        return Outcome::refuse(QString());
    // The choices are independent of each other, and those selected are carried out in one
    // transaction.
    db::Transaction t(db);
    // A day range covers its whole end day, as everywhere else.
    if (c.consumptionGoods)
        db.exec(QStringLiteral("delete from [消费商品] where [消费日期]>=:time1 and [消费日期]<=:time2"),
                {{"time1", num::dayStart(c.goodsFrom)}, {"time2", num::dayEnd(c.goodsTo)}});
    if (c.exchanges)
        db.exec(QStringLiteral("delete from [兑换商品记录] where [兑换日期]>=:time1 and [兑换日期]<=:time2"),
                {{"time1", num::dayStart(c.exchangesFrom)}, {"time2", num::dayEnd(c.exchangesTo)}});
    // This reset has no date range: both figures become 0 for every member.
    if (c.pointsAndCumulative)
        db.exec(QStringLiteral("update [会员信息] set [累计消费]=0,[会员积分]=0"));
    // Every card may be touched: an empty card stands for all of them.
    db.changed(Changes::Kind::Members);
    // Announced whichever choices were made, so watching views may reload without a change in
    // their rows.
    db.changed(Changes::Kind::Consumption);
    db.changed(Changes::Kind::Exchange);
    t.commit();
    return Outcome::done(msg::kCleared);
}

}  // namespace exchange
