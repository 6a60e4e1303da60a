/*
 * Books money paid plus a bonus onto a member's card. open checks whether the card may be
 * recharged and returns a Member snapshot for the dialog; confirm gets that snapshot back with the
 * typed amounts. It then locks the card, reads balance and points afresh, and writes the card and
 * its 会员充值 row in one transaction. Name, level and mobile still come from the snapshot. No SMS is
 * sent here; the result only says whether one is due.
 */
#include "stored_value/Recharge.h"

#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "goods/PointsRules.h"
#include "members/LevelRules.h"
#include "members/Members.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"


namespace recharge {

QStringList paymentMethods() { return {QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝")}; }

Opening open(const db::Database &db, const QString &op, const QString &card, Mode mode)
{
    // Not ok and without a message, for the cases that stop without giving a reason.
    const Outcome silent{false, {}, {}};
    // Permission is checked before the card, so an operator without the right gets this refusal
    // whatever the card is.
    if (const auto denied = permissions::check(db, op, kFunction))
        return {Outcome::refuse(*denied, Icon::Error), {}};
    if (card.isEmpty())
        return {silent, {}};
    if (card == schema::kWalkInCard)
        return {Outcome::refuse(kWalkInRefused, Icon::Warning), {}};
    const db::Rows m = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    if (m.isEmpty())
        return {silent, {}};
    // The mode changes only the wording of the refusal, not the condition.
    if (m.text(0, QStringLiteral("当前状态")) != QStringLiteral("可用"))
        return {Outcome::refuse(mode == Mode::Member ? kNotUsableMember : kNotUsableBill, Icon::Warning), {}};
    const QString method = m.text(0, QStringLiteral("优惠方式"));
    // The 优惠方式 row supplies the description and the multiplier, so a member whose method is not
    // found there cannot be opened.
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
    // Trimmed here because confirm tests it with isEmpty: a number of blanks only must not make a
    // notice due.
    out.mobile = m.text(0, QStringLiteral("联系电话")).trimmed();
    out.balance = m.money(0, QStringLiteral("卡内余额"));
    out.multiplier = d.rate(0, QStringLiteral("优惠量"));
    return {Outcome::done(), out};
}

// The bonus is the part of the multiplier above 1: 100.00 paid at 1.2 proposes 100.00 × 0.2 =
// 20.00, and a multiplier of 1 proposes nothing. Rounding half away from zero is symmetric, so a
// correction of -100.00 proposes exactly -20.00.
num::Money proposedBonus(num::Money paid, num::Rate multiplier)
{
    return paid.times(num::Rate::fromMicro(multiplier.micro() - num::Rate::kScale), num::Round::HalfAwayFromZero);
}

// Opens no transaction of its own; in confirm it runs inside the open one, so the row is committed
// together with the new balance.
void insertRechargeRow(db::Database &db, const RechargeRow &r)
{
    db.exec(QStringLiteral("insert into [会员充值] ([会员卡号],[会员姓名],[会员卡等级],[交费日期],[付款方式],[交费金额],"
                           "[实际到账],[操作员],[备注],[充值类型],[收银台]) "
                           "values(:hykh,:hyxm,:hyjb,:jfrq,:fkfs,:jfje,:sjdz,:czy,:bz,:czlx,:syt)"),
            {{"hykh", r.card},
             {"hyxm", r.name},
             {"hyjb", r.level},
             {"jfrq", r.at},
             {"fkfs", r.payment},
             {"jfje", r.paid.toStored()},
             {"sjdz", r.credited.toStored()},
             {"czy", r.op},
             {"bz", r.remark},
             {"czlx", r.type},
             {"syt", db.desk()}});
    db.changed(Changes::Kind::Recharges, r.card);
}


// Refusals all come before the first write: first those that need only the input, then the login,
// then those that need the locked card.
Result confirm(db::Database &db, const QString &op, const sms::State &sms, const Member &member, const Input &in,
               const QDateTime &now)
{
    // The money rule at the door: both typed amounts and their sum.
    num::Money paid, bonus;
    if (auto o = members::typedMoney(in.paid, QStringLiteral("交费金额"), field::paid, paid))
        return {*o, {}};
    if (auto o = members::typedMoney(in.bonus, QStringLiteral("赠送金额"), field::bonus, bonus))
        return {*o, {}};
    const num::Money c = credited(paid, bonus);
    if (!c.inRange())
        return {Outcome::refuse(num::outOfRange(QStringLiteral("实际存入")), Icon::Error, field::bonus), {}};

    // Tests the sum, not the payment: 0 paid with a bonus of 20 goes on, while -20 paid with a
    // bonus of 20 is refused because nothing would change.
    if (c.isZero())
        return {Outcome::refuse(kZero, Icon::Error, field::paid), {}};
    // A bonus takes nothing from what was paid; only a correction (a payment
    // below zero) takes its bonus back with it.
    if (bonus.isNegative() && !paid.isNegative())
        return {Outcome::refuse(num::belowZero(QStringLiteral("赠送金额")), Icon::Error, field::bonus), {}};
    // Done before the transaction begins, so a refused login never holds the card's lock.
    if (sms.rechargeSms) {
        const Outcome login = sms::requireLogin(sms);
        if (!login.ok)
            return {login, {}};
    }

    db::Transaction tx(db);
    // Another desk's change to this card waits until this one is written.
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), member.card);
    const points::Settings ps = points::read(db);
    // Points are earned here only under the AtRecharge rule; otherwise the update below writes the
    // old points back unchanged.
    const bool earns = ps.enabled && ps.rule == points::Rule::AtRecharge;
    const db::Rows m =
        db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", member.card}});
    // Money must land on a card: a card deleted meanwhile is refused.
    if (m.isEmpty())
        return {Outcome::refuse(kGone, Icon::Warning), {}};
    // Uses the balance read under the lock, not the one in member. If the dialog opened at 50 and
    // another desk has since added 100, a credit of 120 gives 270 and not 170.
    const num::Money before = m.money(0, QStringLiteral("卡内余额"));
    const qint64 pointsBefore = m.integer(0, QStringLiteral("会员积分"));
    const num::Money after = before + c;
    // A negative payment corrects an earlier one; it never overdraws the card.
    if (after.isNegative())
        return {Outcome::refuse(kBelowZero, Icon::Warning, field::paid), {}};
    // A credit within range can still push the balance out of it, so the new balance needs its own
    // check.
    if (!after.inRange())
        return {Outcome::refuse(num::outOfRange(QStringLiteral("卡内余额")), Icon::Error, field::paid), {}};

    Done d;
    d.paid = paid;
    d.credited = c;
    d.balance = after;
    // Points are computed from the credited sum, so the bonus earns points too.
    d.points = earns ? pointsBefore + points::rechargePoints(ps, c) : pointsBefore;
    d.payment = in.payment.trimmed();
    d.at = now;
    db.exec(QStringLiteral("update [会员信息] set [卡内余额]=:knye,[会员积分]=:hyjf where [会员卡号]=:hykh"),
            {{"knye", d.balance.toStored()}, {"hyjf", d.points}, {"hykh", member.card}});
    // Follows the update, inside the same transaction, and works from the new points total; it
    // applies only to cards with 自动升级 set.
    if (earns && m.flag(0, QStringLiteral("自动升级")))
        d.newLevel = levels::applyLevelByPoints(db, member.card, d.points, member.level);
    // Records member.level, the level held when the dialog opened, even if the step above has just
    // changed it.
    insertRechargeRow(db, {member.card, member.name, member.level, now, d.payment, paid, c, op, in.remark.trimmed(),
                           kStoredValueType});
    db.changed(Changes::Kind::Member, member.card);
    tx.commit();

    d.notice = sms.rechargeSms && !member.mobile.isEmpty();
    return {Outcome::done(), d};
}

}  // namespace recharge
