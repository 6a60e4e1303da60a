/*
 * Checks and stores card levels and discount methods, and finds the level that a member's points
 * call for. The save functions take raw dialog text, apply the same tidying as the fields do, and
 * return the first refusal with its message and field, or write the row in one transaction. Each
 * write is reported through db.changed before the commit. Built-in rows are protected by name in
 * the canModify and delete functions; the save functions do not repeat that test, so a caller asks
 * canModify first.
 */
#include "members/LevelRules.h"

#include "core/Database.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "members/Members.h"

namespace levels {

namespace {

const QString kRateEmpty = QStringLiteral("折扣率不能为空或零！");
const QString kDefaultLevel = QStringLiteral("该级别是系统默认方式，不能修改！");
const QString kDefaultLevelDelete = QStringLiteral("该级别是系统默认方式，不能删除！");

// Table order of the level rows.
const QString kLevelsInOrder = QStringLiteral("select * from [储值卡等级] order by [编号]");

bool emptyOrZero(const QString &rate) { return rate.isEmpty() || rate == QStringLiteral("0"); }

// Points bounds are whole numbers from 0 to nine digits.
std::optional<Outcome> pointsBound(qint64 v, const QString &label, const QString &focus)
{
    // The sign is tested first so that a negative bound gets its own message; num::quantity then
    // catches the ones that are too large.
    if (v < 0)
        return Outcome::refuse(num::belowZero(label), Icon::Error, focus);
    if (!num::quantity(double(v)))
        return Outcome::refuse(num::outOfRange(label), Icon::Error, focus);
    return std::nullopt;
}

}  // namespace

// Tidies a rate and caps it at 1: "1.5" becomes "1", "0.85" stays, and an empty field becomes "1".
// Text that does not parse is returned trimmed, so that saveLevel can refuse it instead of storing
// a guess.
QString rateLeft(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("1");
    if (auto v = num::Rate::parse(t); v && *v > num::Rate::one())
        return QStringLiteral("1");
    return t;
}

QString boundLeft(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

QString multiplierLeft(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("1") : t;
}

// ---- levels

LevelInput levelForEdit(const db::Database &db, qint64 id)
{
    const db::Rows r = db.query(QStringLiteral("select * from [储值卡等级] where [编号]=:bh"), {{"bh", id}});
    LevelInput in;
    // A row that is gone gives an input with its defaults and no error, unlike discountForEdit,
    // which answers nullopt.
    if (r.isEmpty())
        return in;
    in.code = r.text(0, "会员卡编号");
    in.name = r.text(0, "会员卡等级");
    // Rates are shown, not summed: the field's two places are its form.
    in.serviceRate = num::twoDecimals(r.number(0, "服务折扣"));
    in.productRate = num::twoDecimals(r.number(0, "产品折扣"));
    // Mind the column names: the one marked 上 holds the lower bound and the one marked 下 the
    // upper. levelByPoints and saveLevel rely on the same reading.
    in.lower = QString::number(r.integer(0, "积分区间（上）"));
    in.upper = QString::number(r.integer(0, "积分区间（下）"));
    return in;
}

Outcome saveLevel(db::Database &db, const LevelInput &in, std::optional<qint64> id)
{
    const QString code = in.code.trimmed();
    const QString name = in.name.trimmed();
    // The same rule as leaving the field, for a value confirmed without leaving it.
    const QString service = in.serviceRate.trimmed().isEmpty() ? QString() : rateLeft(in.serviceRate);
    // An empty rate stays empty here. rateLeft would turn it into "1", and the check below could
    // no longer refuse a field left blank.
    const QString product = in.productRate.trimmed().isEmpty() ? QString() : rateLeft(in.productRate);

    if (code.isEmpty())
        return Outcome::refuse(QStringLiteral("会员卡编号不能为空！"), Icon::Error, field::code);
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("会员卡等级不能为空！"), Icon::Error, field::name);
    if (emptyOrZero(service))
        return Outcome::refuse(kRateEmpty, Icon::Error, field::serviceRate);
    if (emptyOrZero(product))
        return Outcome::refuse(kRateEmpty, Icon::Error, field::productRate);

    const QString boundLabel = QStringLiteral("积分区间");
    const auto lower = num::parseInteger(boundLeft(in.lower));
    if (!lower)
        return Outcome::refuse(QStringLiteral("积分区间必须是整数！"), Icon::Error, field::lower);
    if (auto refusal = pointsBound(*lower, boundLabel, field::lower))
        return *refusal;
    // An empty upper bound reads as 0, so with a lower bound of 100 it passes here and is refused
    // below as smaller than the lower one.
    const auto upper = num::parseInteger(boundLeft(in.upper));
    if (!upper)
        return Outcome::refuse(QStringLiteral("积分区间必须是整数！"), Icon::Error, field::upper);
    if (auto refusal = pointsBound(*upper, boundLabel, field::upper))
        return *refusal;
    // Equal bounds are accepted and make a range of a single value, since levelByPoints counts
    // both ends as inside.
    if (*upper < *lower)
        return Outcome::refuse(QStringLiteral("积分下区间值不能小于上区间值！"), Icon::Warning, field::upper);

    // A rate such as "." or "1.2.3" passes the input filter but is no number.
    const auto serviceValue = num::Rate::parse(service);
    if (!serviceValue)
        return Outcome::refuse(num::notANumber(QStringLiteral("服务类折扣")), Icon::Error, field::serviceRate);
    const auto productValue = num::Rate::parse(product);
    if (!productValue)
        return Outcome::refuse(num::notANumber(QStringLiteral("产品类折扣")), Icon::Error, field::productRate);
    // A rate below zero would turn every line of the level into a credit.
    if (*serviceValue < num::Rate())
        return Outcome::refuse(num::belowZero(QStringLiteral("服务类折扣")), Icon::Error, field::serviceRate);
    if (*productValue < num::Rate())
        return Outcome::refuse(num::belowZero(QStringLiteral("产品类折扣")), Icon::Error, field::productRate);

    db::Params p{{"hykbh", code},
                 {"hykjb", name},
                 {"fwzk", serviceValue->toStored()},
                 {"cpzk", productValue->toStored()},
                 {"jfqjs", *lower},
                 {"jfqjx", *upper}};
    // All checks are done before the transaction opens, so a refusal never has a write to undo.
    db::Transaction t(db);
    // Without an id a new level is inserted and its [编号] is left to the database; with one, :bh is
    // added to the parameters, as only the update uses it.
    if (!id) {
        db.exec(QStringLiteral("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],"
                               "[积分区间（上）],[积分区间（下）]) values(:hykbh,:hykjb,:fwzk,:cpzk,:jfqjs,:jfqjx)"),
                p);
    } else {
        p.insert("bh", *id);
        db.exec(QStringLiteral("update [储值卡等级] set [会员卡编号]=:hykbh,[会员卡等级]=:hykjb,[服务折扣]=:fwzk,"
                               "[产品折扣]=:cpzk,[积分区间（上）]=:jfqjs,[积分区间（下）]=:jfqjx where [编号]=:bh"),
                p);
    }
    db.changed(Changes::Kind::Settings);
    t.commit();
    return Outcome::done();
}

Outcome canModifyLevel(const QString &name)
{
    // Only the walk-in level is closed to changes. The ordinary level may be edited, though
    // deleteLevel refuses to remove either of them.
    if (name == kWalkInLevel)
        return Outcome::refuse(kDefaultLevel, Icon::Warning);
    return Outcome::done();
}

Outcome deleteLevel(db::Database &db, qint64 id, const QString &name, Asker &asker)
{
    if (name == kWalkInLevel || name == kOrdinaryLevel)
        return Outcome::refuse(kDefaultLevelDelete, Icon::Warning);
    // A "no" comes back as a refusal with empty text: the caller learns that nothing was deleted
    // but has no message to show.
    if (!asker.confirm(kDeleteQuestion))
        return Outcome::refuse(QString());
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [储值卡等级] where [编号]=:bh"), {{"bh", id}});
    db.changed(Changes::Kind::Settings);
    t.commit();
    return Outcome::done();
}

// ---- discount methods

QString depositDescription(const QString &multiplierText)
{
    return QStringLiteral("实际款=所付存款*") + multiplierText;
}

QString cashDescription(num::Money step, num::Money cash)
{
    return QStringLiteral("累计消费") + step.shortest() + QStringLiteral("元，转换现金") + cash.shortest() +
           QStringLiteral("元");
}

std::optional<DiscountInput> discountForEdit(const db::Database &db, const QString &number)
{
    const db::Rows r = db.query(QStringLiteral("select * from [优惠方式] where [编号]=:bh"), {{"bh", number}});
    if (r.isEmpty())
        return std::nullopt;
    DiscountInput in;
    in.number = r.text(0, "编号");
    in.name = r.text(0, "优惠名称");
    // The fields of the kind not in use start as for a new method. The row itself holds 0 as
    // multiplier for a cash method, so showing the stored value would offer 0 instead of 1 after a
    // switch to deposit.
    in.multiplier = QStringLiteral("1");
    in.step = num::Money().twoDecimals();
    in.cash = num::Money().twoDecimals();
    const QString kind = r.text(0, "优惠种类");
    if (kind == kDepositKind) {
        in.kind = Kind::Deposit;
        // Shown in the field's two places, as the dialog has always shown it.
        in.multiplier = num::twoDecimals(r.number(0, "优惠量"));
    } else if (kind == kCashKind) {
        in.kind = Kind::Cash;
        in.step = r.money(0, "累计消费").twoDecimals();
        in.cash = r.money(0, "转换现金").twoDecimals();
    }
    return in;
}

namespace {
// A money field: empty counts as 0; otherwise the one money rule, not below zero.
std::optional<Outcome> moneyValue(const QString &text, const QString &label, const QString &focus, num::Money &out)
{
    if (auto refusal = members::typedMoney(text, label, focus, out))
        return refusal;
    if (out.isNegative())
        return Outcome::refuse(num::belowZero(label), Icon::Error, focus);
    return std::nullopt;
}
}  // namespace

Outcome saveDiscount(db::Database &db, const DiscountInput &in, bool add)
{
    const QString number = in.number.trimmed();
    const QString name = in.name.trimmed();

    if (number.isEmpty())
        return Outcome::refuse(QStringLiteral("优惠编号不能为空！"), Icon::Error, field::number);
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("优惠名称不能为空！"), Icon::Error, field::discountName);
    // Only adding looks for duplicates. When modifying, the row itself would be found under its
    // own number and name, and the dialog locks both fields.
    if (add) {
        if (db.exists(QStringLiteral("select 1 from [优惠方式] where [编号]=:bh"), {{"bh", number}}))
            return Outcome::refuse(QStringLiteral("重复的优惠编号！"), Icon::Error, field::number);
        if (db.exists(QStringLiteral("select * from [优惠方式] where [优惠名称]=:yhmc"), {{"yhmc", name}}))
            return Outcome::refuse(QStringLiteral("重复的优惠名称！"), Icon::Error, field::discountName);
    }

    // The kind not chosen keeps these zeros, and they are written too: turning a cash method into
    // a deposit one sets its stored step and cash to 0.
    num::Rate multiplier;
    num::Money step, cash;
    QString description;
    if (in.kind == Kind::Cash) {
        if (auto refusal = moneyValue(in.step, QStringLiteral("累计消费"), field::step, step))
            return *refusal;
        // moneyValue lets 0 through and reads a blank field as 0, so this test also refuses an
        // amount that was never typed.
        if (step.isZero())
            return Outcome::refuse(QStringLiteral("数据不能为零！"), Icon::Error, field::step);
        if (auto refusal = moneyValue(in.cash, QStringLiteral("转换现金"), field::cash, cash))
            return *refusal;
        if (cash.isZero())
            return Outcome::refuse(QStringLiteral("数据不能为零！"), Icon::Error, field::cash);
        description = cashDescription(step, cash);
    } else {
        const QString typed = multiplierLeft(in.multiplier);
        const auto m = num::Rate::parse(typed);
        // Two causes are told apart: text that parseNumber can read is a number that does not fit
        // a rate, and anything else is no number at all.
        if (!m)
            return Outcome::refuse(num::parseNumber(typed) ? num::outOfRange(QStringLiteral("优惠量"))
                                                           : num::notANumber(QStringLiteral("优惠量")),
                                   Icon::Error, field::multiplier);
        // A multiplier below zero would take money off a card at every recharge.
        if (*m < num::Rate())
            return Outcome::refuse(num::belowZero(QStringLiteral("优惠量")), Icon::Error, field::multiplier);
        multiplier = *m;
        // The description takes the text as typed, not the parsed value: "1.20" gives
        // 实际款=所付存款*1.20, and an empty field, already read as "1", gives 实际款=所付存款*1.
        description = depositDescription(typed);
    }

    // The kind is stored twice, as text in [优惠种类] and as 1 or 2 in [优惠编号]. Both come from this one
    // flag, so they cannot disagree within a row.
    const bool deposit = in.kind == Kind::Deposit;
    const db::Params p{{"bh", number},
                       {"yhmc", name},
                       {"yhzl", deposit ? kDepositKind : kCashKind},
                       {"yhl", multiplier.toStored()},
                       {"ljxf", step.toStored()},
                       {"zhxj", cash.toStored()},
                       {"yhsm", description},
                       {"yhbh", deposit ? 1 : 2}};
    db::Transaction t(db);
    if (add)
        db.exec(QStringLiteral("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[优惠量],[累计消费],[转换现金],"
                               "[优惠说明],[优惠编号]) values(:bh,:yhmc,:yhzl,:yhl,:ljxf,:zhxj,:yhsm,:yhbh)"),
                p);
    else
        db.exec(QStringLiteral("update [优惠方式] set [优惠名称]=:yhmc,[优惠种类]=:yhzl,[优惠量]=:yhl,[累计消费]=:ljxf,"
                               "[转换现金]=:zhxj,[优惠说明]=:yhsm,[优惠编号]=:yhbh where [编号]=:bh"),
                p);
    db.changed(Changes::Kind::Settings);
    t.commit();
    return Outcome::done();
}

Outcome canModifyDiscount(const QString &name)
{
    if (name == kNoDiscount)
        return Outcome::refuse(QStringLiteral("“不优惠”为系统默认，不能修改！"), Icon::Warning);
    return Outcome::done();
}

Outcome deleteDiscount(db::Database &db, const QString &number, const QString &name, Asker &asker)
{
    // Tested before the question, so the user is not asked to confirm a deletion that would be
    // refused anyway.
    if (name == kNoDiscount)
        return Outcome::refuse(QStringLiteral("“不优惠”为系统默认，不能删除！"), Icon::Warning);
    if (!asker.confirm(kDeleteQuestion))
        return Outcome::refuse(QString());
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [优惠方式] where [编号]=:bh"), {{"bh", number}});
    db.changed(Changes::Kind::Settings);
    t.commit();
    return Outcome::done();
}

// ---- level by points

std::optional<QString> levelByPoints(const db::Database &db, qint64 points, const QString &currentLevel)
{
    // Both bounds are inclusive, and the first match in [编号] order wins if ranges overlap. With
    // ranges 0 to 999 and 1000 to 4999, a member of the first level with 1000 points gets the
    // second, and one of the second with 999 goes back to the first. The current level is skipped,
    // so nullopt means that no other level fits and the member keeps his own.
    const db::Rows r = db.query(kLevelsInOrder);
    for (int i = 0; i < r.count(); ++i) {
        const QString name = r.text(i, "会员卡等级");
        // The walk-in level belongs to card 0000 only; its range would
        // otherwise take every member at 0 points.
        if (name == kWalkInLevel || name == currentLevel)
            continue;
        if (r.integer(i, "积分区间（上）") <= points && points <= r.integer(i, "积分区间（下）"))
            return name;
    }
    return std::nullopt;
}

std::optional<QString> applyLevelByPoints(db::Database &db, const QString &card, qint64 points,
                                          const QString &currentLevel)
{
    // The walk-in card keeps its level whatever its points are; levelByPoints would otherwise find
    // it an ordinary one.
    if (card == schema::kWalkInCard)
        return std::nullopt;
    db::Transaction t(db);  // joins the caller's transaction
    const auto level = levelByPoints(db, points, currentLevel);
    // Without a new level nothing is written or announced, and the nullopt returned tells the
    // caller that the level stayed the same.
    if (level) {
        db.exec(QStringLiteral("update [会员信息] set [会员卡等级]=:hydj where [会员卡号]=:hykh"),
                {{"hydj", *level}, {"hykh", card}});
        db.changed(Changes::Kind::Member, card);
    }
    t.commit();
    return level;
}

}  // namespace levels
