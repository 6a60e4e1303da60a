#include "stored_value/Recharge.h"

#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "goods/PointsRules.h"
#include "members/LevelRules.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"

#include <cmath>

namespace recharge {

QStringList paymentMethods() { return {QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝")}; }

Opening open(const db::Database &db, const QString &op, const QString &card, Mode mode)
{
    const Outcome silent{false, {}, {}};
    if (const auto denied = permissions::check(db, op, kFunction))
        return {Outcome::refuse(*denied, Icon::Error), {}};
    if (card.isEmpty())
        return {silent, {}};
    if (card == schema::kWalkInCard)
        return {Outcome::refuse(kWalkInRefused, Icon::Warning), {}};
    const db::Rows m = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    if (m.isEmpty())
        return {silent, {}};
    if (m.text(0, QStringLiteral("当前状态")) != QStringLiteral("可用"))
        return {Outcome::refuse(mode == Mode::Member ? kNotUsableMember : kNotUsableBill, Icon::Warning), {}};
    const QString method = m.text(0, QStringLiteral("优惠方式"));
    const db::Rows d =
        db.query(QStringLiteral("select * from [优惠方式] where [优惠名称]=:yhmc"), {{"yhmc", method}});
    if (d.isEmpty())
        return {silent, {}};
    Member out;
    out.card = card;
    out.name = m.text(0, QStringLiteral("会员姓名"));
    out.level = m.text(0, QStringLiteral("会员卡等级"));
    out.method = method;
    out.methodDescription = d.text(0, QStringLiteral("优惠说明"));
    out.mobile = m.text(0, QStringLiteral("联系电话")).trimmed();
    out.balance = m.number(0, QStringLiteral("卡内余额"));
    out.multiplier = d.number(0, QStringLiteral("优惠量"));
    return {Outcome::done(), out};
}

namespace {

// n / d to the nearest whole number, halves away from zero (d > 0).
qint64 divideRounded(__int128 n, __int128 d)
{
    const __int128 q = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
    return qint64(n < 0 ? -q : q);
}

}  // namespace

double proposedBonus(double paid, double multiplier)
{
    // In whole cents and millionths of the multiplier, so that 33 × 0.15 is
    // 4.95 and not a hair below it.
    if (!std::isfinite(paid) || !std::isfinite(multiplier) || std::fabs(multiplier) > 1e9)
        return 0;
    const __int128 p = num::cents(paid);
    const __int128 m = std::llround(multiplier * 1e6) - 1000000;
    return double(divideRounded(p * m, 1000000)) / 100.0;
}

double credited(double paid, double bonus) { return double(num::cents(paid) + num::cents(bonus)) / 100.0; }

void insertRechargeRow(db::Database &db, const RechargeRow &r)
{
    db.exec(QStringLiteral("insert into [会员充值] ([会员卡号],[会员姓名],[会员卡等级],[交费日期],[付款方式],[交费金额],"
                           "[实际到账],[操作员],[备注],[充值类型]) "
                           "values(:hykh,:hyxm,:hyjb,:jfrq,:fkfs,:jfje,:sjdz,:czy,:bz,:czlx)"),
            {{"hykh", r.card},
             {"hyxm", r.name},
             {"hyjb", r.level},
             {"jfrq", r.at},
             {"fkfs", r.payment},
             {"jfje", r.paid},
             {"sjdz", r.credited},
             {"czy", r.op},
             {"bz", r.remark},
             {"czlx", r.type}});
    db.changed(Changes::Kind::Recharges, r.card);
}

Result confirm(db::Database &db, const QString &op, const sms::State &sms, const Member &member, const Input &in,
               const QDateTime &now)
{
    // The money rule at the door: both typed amounts and their sum.
    auto amount = [](const QString &text, const QString &name, const QString &focus,
                     double *out) -> std::optional<Outcome> {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            *out = 0;
            return std::nullopt;
        }
        if (!num::parseNumber(t))
            return Outcome::refuse(num::notANumber(name), Icon::Error, focus);
        const auto v = num::parseMoney(t);
        if (!v)
            return Outcome::refuse(num::outOfRange(name), Icon::Error, focus);
        *out = *v;
        return std::nullopt;
    };
    double paid = 0, bonus = 0;
    if (auto o = amount(in.paid, QStringLiteral("交费金额"), field::paid, &paid))
        return {*o, {}};
    if (auto o = amount(in.bonus, QStringLiteral("赠送金额"), field::bonus, &bonus))
        return {*o, {}};
    const auto c = num::money(credited(paid, bonus));
    if (!c)
        return {Outcome::refuse(num::outOfRange(QStringLiteral("实际存入")), Icon::Error, field::bonus), {}};

    if (num::cents(*c) == 0)
        return {Outcome::refuse(kZero, Icon::Error, field::paid), {}};
    if (sms.rechargeSms) {
        const Outcome login = sms::requireLogin(sms);
        if (!login.ok)
            return {login, {}};
    }

    db::Transaction tx(db);
    const points::Settings ps = points::read(db);
    const bool earns = ps.enabled && ps.rule == points::Rule::AtRecharge;
    const db::Rows m =
        db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", member.card}});
    // Money must land on a card: a card deleted meanwhile is refused.
    if (m.isEmpty())
        return {Outcome::refuse(kGone, Icon::Warning), {}};
    const double before = m.number(0, QStringLiteral("卡内余额"));
    const qint64 pointsBefore = m.integer(0, QStringLiteral("会员积分"));
    const qint64 newCents = num::cents(before) + num::cents(*c);
    // A negative payment corrects an earlier one; it never overdraws the card.
    if (newCents < 0)
        return {Outcome::refuse(kBelowZero, Icon::Warning, field::paid), {}};
    if (double(newCents) / 100.0 > num::kMoneyMax)
        return {Outcome::refuse(num::outOfRange(QStringLiteral("卡内余额")), Icon::Error, field::paid), {}};

    Done d;
    d.paid = paid;
    d.credited = *c;
    d.balance = double(newCents) / 100.0;
    d.points = earns ? pointsBefore + points::rechargePoints(ps, *c) : pointsBefore;
    d.payment = in.payment.trimmed();
    d.at = now;
    db.exec(QStringLiteral("update [会员信息] set [卡内余额]=:knye,[会员积分]=:hyjf where [会员卡号]=:hykh"),
            {{"knye", d.balance}, {"hyjf", d.points}, {"hykh", member.card}});
    if (earns && m.flag(0, QStringLiteral("自动升级")))
        d.newLevel = levels::applyLevelByPoints(db, member.card, d.points, member.level);
    insertRechargeRow(db, {member.card, member.name, member.level, now, d.payment, paid, *c, op, in.remark.trimmed(),
                           kStoredValueType});
    db.changed(Changes::Kind::Member, member.card);
    tx.commit();

    d.notice = sms.rechargeSms && !member.mobile.isEmpty();
    return {Outcome::done(), d};
}

}  // namespace recharge
