/*
 * Reads and saves the points settings, maintains the special goods and computes the points for
 * bills and recharges. Writers check their input first, then change the table, announce a Settings
 * change and commit in one transaction; a refusal returns before the transaction opens. The
 * calculations work on values passed in and touch no database. The stored rule decides whether
 * points arise at recharge or at consumption, so activeForBill and rechargePoints never both apply
 * for the same settings.
 */
#include "goods/PointsRules.h"

#include "core/Database.h"
#include "core/Numbers.h"
#include "core/Schema.h"

namespace points {

// Uses the first row; an empty table yields the defaults of Settings. A rule value other than 1
// reads as AtRecharge.
Settings read(const db::Database &db)
{
    const db::Rows r = db.query(QStringLiteral("select * from [积分设置]"));
    Settings s;
    if (r.isEmpty())
        return s;
    s.enabled = r.flag(0, "启用积分");
    s.base = r.money(0, "消费积分");
    s.referral = r.flag(0, "推荐奖励");
    s.referralPoints = r.integer(0, "推荐分数");
    s.threshold = r.money(0, "累计积分");
    s.rule = r.integer(0, "积分规则") == 1 ? Rule::AtConsumption : Rule::AtRecharge;
    s.carry = r.flag(0, "余额累计");
    return s;
}

namespace {

// A typed amount of the points page: empty holds 0; the money rule, no sign.
Outcome readAmount(const QString &text, const QString &label, const QString &focus, num::Money &out)
{
    const QString t = text.trimmed().isEmpty() ? QStringLiteral("0") : text;
    num::ParseError why{};
    const auto v = num::Money::parse(t, &why);
    if (!v)
        return Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label) : num::outOfRange(label),
                               Icon::Error, focus);
    if (v->isNegative())
        return Outcome::refuse(num::belowZero(label), Icon::Error, focus);
    // Written on success alone, so a refused text leaves the caller's variable as it was.
    out = *v;
    return Outcome::done();
}

// Typed points: a whole number within the count bound, no sign.
Outcome readPoints(const QString &text, const QString &label, const QString &focus, qint64 &out)
{
    const auto v = num::parseInteger(text);
    if (!v)
        return Outcome::refuse(num::notANumber(label), Icon::Error, focus);
    // Integer division turns the limit in thousandths into whole units. A negative number passes
    // this test and is caught by the next one.
    if (*v > num::Quantity::kMaxMilli / num::Quantity::kScale)
        return Outcome::refuse(num::outOfRange(label), Icon::Error, focus);
    if (*v < 0)
        return Outcome::refuse(num::belowZero(label), Icon::Error, focus);
    out = *v;
    return Outcome::done();
}

}  // namespace

// The fields are checked in the order base, referral points, threshold, and the first refusal is
// returned, so nothing is written unless the three are valid.
Outcome saveSettings(db::Database &db, const SettingsInput &in)
{
    num::Money base;
    if (Outcome o = readAmount(in.base, QStringLiteral("消费积分"), field::base, base); !o.ok)
        return o;
    // Ordinary points are counted per base amount, so zero is accepted just while points are
    // switched off.
    if (in.enabled && base.isZero())
        return Outcome::refuse(msg::kBaseZero, Icon::Warning, field::base);

    const QString referralText = in.referralPoints.trimmed().isEmpty() ? QStringLiteral("0") : in.referralPoints;
    qint64 referral = 0;
    if (Outcome o = readPoints(referralText, QStringLiteral("推荐分数"), field::referralPoints, referral); !o.ok)
        return o;

    num::Money threshold;
    if (Outcome o = readAmount(in.threshold, QStringLiteral("累计积分"), field::threshold, threshold); !o.ok)
        return o;

    db::Transaction t(db);
    db.exec(QStringLiteral("update [积分设置] set [启用积分]=:qyjf,[消费积分]=:xfjf,[推荐奖励]=:tjjl,[推荐分数]=:tjfs,"
                           "[累计积分]=:ljjf,[积分规则]=:jfgz,[余额累计]=:yelj"),
            {{"qyjf", in.enabled ? 1 : 0},
             {"xfjf", base.toStored()},
             {"tjjl", in.referral ? 1 : 0},
             {"tjfs", referral},
             {"ljjf", threshold.toStored()},
             {"jfgz", in.rule == 0 ? 0 : 1},
             {"yelj", in.carry ? 1 : 0}});
    db.changed(Changes::Kind::Settings);
    t.commit();
    return Outcome::done(msg::kSaved, Icon::Information);
}

Outcome addSpecialGoods(db::Database &db, const QString &goodsNumber, const QString &goodsName,
                        const QString &pointsText)
{
    if (goodsNumber.isEmpty())
        return Outcome::refuse(msg::kChooseGoods, Icon::Warning);
    const QString t = pointsText.trimmed();
    // Tested before parsing so that an empty field or a plain 0 gets its own message instead of
    // the number error.
    if (t.isEmpty() || t == QStringLiteral("0"))
        return Outcome::refuse(msg::kPointsEmpty, Icon::Error, field::itemPoints);
    qint64 pts = 0;
    if (Outcome o = readPoints(t, QStringLiteral("积分数"), field::itemPoints, pts); !o.ok)
        return o;

    db::Transaction tx(db);
    db.exec(QStringLiteral("insert into [积分商品] ([商品编号],[商品名称],[所得积分]) values(:spbh,:spmc,:sdjf)"),
            {{"spbh", goodsNumber}, {"spmc", goodsName}, {"sdjf", pts}});
    db.changed(Changes::Kind::Settings);
    tx.commit();
    return Outcome::done();
}

Outcome deleteSpecialGoods(db::Database &db, qint64 id, Asker &asker)
{
    // Asked before the transaction opens, so none is held while the operator decides. Declining
    // returns a refusal without text.
    if (!asker.confirm(msg::kConfirmDelete, msg::kDeleteCaption))
        return Outcome::refuse(QString());
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [积分商品] where [编号]=:bh"), {{"bh", id}});
    db.changed(Changes::Kind::Settings);
    t.commit();
    return Outcome::done();
}

// No value means the goods are not special, which differs from an entry of 0 points. If a number
// has several entries, the one with the lowest 编号 counts.
std::optional<qint64> specialPoints(const db::Database &db, const QString &goodsNumber)
{
    const db::Rows r = db.query(
        QStringLiteral("select [所得积分] from [积分商品] where [商品编号]=:spbh order by [编号] limit 1"),
        {{"spbh", goodsNumber}});
    if (r.isEmpty())
        return std::nullopt;
    return r.integer(0, "所得积分");
}

bool goodsMatches(const QString &number, const QString &name, const QString &typed)
{
    const QString t = typed.trimmed();
    // The comparison is case-sensitive: "a1" does not find "A1".
    return t.isEmpty() || name.contains(t) || number.contains(t);
}

bool activeForBill(const Settings &s, const QString &card)
{
    return card != schema::kWalkInCard && s.enabled && s.rule == Rule::AtConsumption;
}

qint64 specialLinePoints(qint64 itemPoints, num::Quantity quantity)
{
    return quantity.timesWhole(itemPoints);
}

BillPoints billPoints(const Settings &s, const QList<BillLine> &lines, num::Money billAmount, num::Money cumulative,
                      num::Money storedRemainder, num::Money base)
{
    BillPoints out;
    for (const BillLine &l : lines) {
        // Tests whether points are set, not their value: a line set to 0 points is still special
        // and stays out of the ordinary amount.
        if (l.itemPoints)
            out.special += specialLinePoints(*l.itemPoints, l.quantity);
        else
            out.normalAmount += l.amount;
    }
    const num::Money rm = s.carry ? storedRemainder : num::Money();
    const num::Money n = out.normalAmount;
    const num::Money t = s.threshold;
    num::Money remainder = rm;
    // Whole points toward zero; the cents left over are the remainder.
    if (billAmount >= t || cumulative >= t) {
        // With base 10, ordinary amount 25 and carried remainder 3, a bill that meets the
        // threshold gives 2 points and leaves 8.
        out.ordinary = (n + rm).wholeUnitsOf(base);
        remainder = n + rm - base.times(out.ordinary);
    } else if (cumulative + n + rm >= t) {
        // Only the spending above the threshold counts.
        out.ordinary = (cumulative + n + rm - t).wholeUnitsOf(base);
        // With threshold 100, cumulative 90, ordinary amount 25, base 10 and nothing carried, 15
        // lies above the threshold: 1 point, remainder 5. When neither branch applies, the
        // remainder stays at its starting value.
        remainder = cumulative + n + rm - t - base.times(out.ordinary);
    }
    // Without carrying, the stored remainder keeps its value.
    out.remainder = s.carry ? remainder : storedRemainder;
    return out;
}

qint64 rechargePoints(const Settings &s, num::Money credited)
{
    if (!s.enabled || s.rule != Rule::AtRecharge)
        return 0;
    // A base of zero counts as one yuan, which avoids dividing by zero: 100.50 credited then gives
    // 100 points. With base 30 the same credit gives 3.
    const num::Money base = s.base.isZero() ? num::Money::yuan(1) : s.base;
    return credited.wholeUnitsOf(base);
}

}  // namespace points
