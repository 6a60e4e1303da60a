/*
 * Does the reading and writing behind the card windows. changeView and transferView decide whether
 * a card may be used and return its data for display. The three functions that write begin with
 * the permission check, refuse bad input before changing data, and have a password verified before
 * they open a transaction. Inside it, changeCard and transfer lock rows and repeat the checks that
 * another desk could have upset, then write, announce the changes and commit. A refusal on the way
 * returns without the commit.
 */
#include "members/CardOperations.h"

#include <algorithm>

#include "core/Numbers.h"
#include "core/Password.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "members/Members.h"

namespace cards {

namespace {

db::Params cardParam(const QString &card) { return {{QStringLiteral("hykh"), card}}; }

QString money(num::Money v) { return v.twoDecimals() + QStringLiteral("元"); }

// A failure without text, for a card that is not there or a password check that setLost sees fail.
const Outcome kSilent{false, {}, {}};

// Empty means allowed. setLost, changeCard and transfer return what it holds before they do
// anything else.
std::optional<Outcome> denied(const db::Database &db, const QString &op)
{
    if (const auto d = permissions::check(db, op, kFunction))
        return Outcome::refuse(*d, Icon::Error);
    return std::nullopt;
}

}  // namespace

Outcome setLost(db::Database &db, const QString &op, const QString &card, bool lost, const PasswordCheck &check)
{
    if (auto refusal = denied(db, op))
        return *refusal;
    const db::Rows r = members::read(db, card);
    if (r.isEmpty())
        return kSilent;
    // Any state other than kUsable counts as lost here. Reporting a lost card or clearing a usable
    // one is refused before a password is asked for.
    const bool usable = r.text(0, QStringLiteral("当前状态")) == members::kUsable;
    if (lost && !usable)
        return Outcome::refuse(QStringLiteral("该会员卡已挂失！"), Icon::Warning);
    if (!lost && usable)
        return Outcome::refuse(QStringLiteral("该会员卡未被挂失！"), Icon::Warning);
    // Asked before the transaction opens, so nothing is held while someone types.
    if (!check(lost ? QStringLiteral("会员卡挂失") : QStringLiteral("会员卡取消挂失"), card,
               r.text(0, QStringLiteral("会员姓名"))))
        return kSilent;
    db::Transaction tx(db);
    db.exec(QStringLiteral("update [会员信息] set [当前状态]=:dqzt where [会员卡号]=:hykh"),
            {{QStringLiteral("dqzt"), lost ? members::kNotUsable : members::kUsable}, {QStringLiteral("hykh"), card}});
    db.changed(Changes::Kind::Member, card);
    tx.commit();
    return Outcome::done(lost ? QStringLiteral("会员卡挂失成功！") : QStringLiteral("会员卡取消挂失成功！"));
}

ChangeView changeView(const db::Database &db, const QString &card)
{
    ChangeView v;
    // The walk-in number is fixed, so it is refused before the database is read.
    if (card == schema::kWalkInCard) {
        v.outcome = Outcome::refuse(QStringLiteral("卡号：0000是默认为会员，不能更换卡号！"), Icon::Warning);
        return v;
    }
    const db::Rows r = members::read(db, card);
    if (r.isEmpty()) {
        v.outcome = kSilent;
        return v;
    }
    if (r.text(0, QStringLiteral("当前状态")) != members::kUsable) {
        v.outcome = Outcome::refuse(QStringLiteral("该会员卡状态为不可用，不能换卡！"), Icon::Warning);
        return v;
    }
    v.card = card;
    v.name = r.text(0, QStringLiteral("会员姓名"));
    v.method = r.text(0, QStringLiteral("优惠方式"));
    v.level = r.text(0, QStringLiteral("会员卡等级"));
    v.balance = money(r.money(0, QStringLiteral("卡内余额")));
    v.spent = money(r.money(0, QStringLiteral("累计消费")));
    return v;
}

Outcome changeCard(db::Database &db, const QString &op, const ChangeInput &in)
{
    if (auto refusal = denied(db, op))
        return *refusal;
    // Both the tests and the writes use the trimmed number; blanks alone count as empty.
    const QString newCard = in.newCard.trimmed();
    if (newCard.isEmpty())
        return Outcome::refuse(QStringLiteral("会员卡号不能为空！"), Icon::Error, field::newCard);
    if (!members::read(db, newCard).isEmpty())
        return Outcome::refuse(QStringLiteral("会员卡号已存在！"), Icon::Error, field::newCard);
    switch (members::checkPassword(db, in.oldCard, in.oldPassword)) {
    case members::PasswordCheck::Gone:
        return kSilent;
    case members::PasswordCheck::Wrong:
        return Outcome::refuse(QStringLiteral("输入的旧密码不正确，请重新输入！"), Icon::Warning, field::oldPassword);
    case members::PasswordCheck::Right:
        break;
    }
    // The new password is trimmed like its repetition before they are compared, and it may be
    // empty.
    const QString typed = in.newPassword.trimmed();
    if (typed != in.confirm.trimmed())
        return Outcome::refuse(QStringLiteral("两次输入的会员密码不同，请重新输入！"), Icon::Warning);

    const db::Params move{{QStringLiteral("newhykh"), newCard}, {QStringLiteral("oldhykh"), in.oldCard}};
    db::Transaction tx(db);
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), in.oldCard);
    // Another desk may have given the new number meanwhile.
    if (!members::read(db, newCard).isEmpty())
        return Outcome::refuse(QStringLiteral("会员卡号已存在！"), Icon::Error, field::newCard);
    // Runs while the row still has the old number; after the renumbering below it would match
    // nothing. An empty password goes in as an empty QString, not as a hash.
    db.exec(QStringLiteral("update [会员信息] set [会员密码]=:hymm where [会员卡号]=:hykh"),
            {{QStringLiteral("hymm"), typed.isEmpty() ? QString() : password::hash(typed)},
             {QStringLiteral("hykh"), in.oldCard}});
    // These tables refer to the member by card number. A new table that does so must be added, or
    // its rows stay behind under the old number.
    for (const char *table : {"到期提醒", "兑换商品记录", "会员充值", "会员计次充值", "会员消费", "事件提醒", "消费商品", "员工提成",
                              "预约记录"})
        db.exec(QStringLiteral("update [%1] set [会员卡号]=:newhykh where [会员卡号]=:oldhykh").arg(QString::fromUtf8(table)),
                move);
    // His hang bills must still settle against his card, and the members he
    // introduced must stay under him in the referral tree.
    db.exec(QStringLiteral("update [挂帐单] set [会员卡号]=:newhykh where [会员卡号]=:oldhykh"), move);
    db.exec(QStringLiteral("update [会员信息] set [介绍人]=:newhykh where [介绍人]=:oldhykh"), move);
    try {
        // The lock covers the old row only, so a member added with the new number after the second
        // read shows up here as a duplicate. That becomes the same refusal; other errors go on to
        // the caller.
        db.exec(QStringLiteral("update [会员信息] set [会员卡号]=:newhykh where [会员卡号]=:oldhykh"), move);
    } catch (const db::Error &e) {
        if (e.kind() != db::Error::Kind::Duplicate)
            throw;
        return Outcome::refuse(QStringLiteral("会员卡号已存在！"), Icon::Error, field::newCard);
    }
    // The notices for a single card carry the new number, since the old one no longer exists.
    db.changed(Changes::Kind::Members);
    db.changed(Changes::Kind::Member, newCard);
    db.changed(Changes::Kind::Consumption, newCard);
    db.changed(Changes::Kind::Recharges, newCard);
    db.changed(Changes::Kind::Reminders);
    db.changed(Changes::Kind::Exchange);
    db.changed(Changes::Kind::Appointments, newCard);
    tx.commit();
    return Outcome::done(QStringLiteral("会员换卡成功！"));
}

TransferView transferView(const db::Database &db, const QString &card)
{
    TransferView v;
    const db::Rows r = members::read(db, card);
    if (r.isEmpty()) {
        v.outcome = kSilent;
        return v;
    }
    if (r.text(0, QStringLiteral("当前状态")) != members::kUsable) {
        v.outcome = Outcome::refuse(QStringLiteral("该会员卡状态为不可用，不能转帐！"), Icon::Warning);
        return v;
    }
    v.card = card;
    v.name = r.text(0, QStringLiteral("会员姓名"));
    // Kept as a value for transfer to calculate with, and as text for the form.
    v.balance = r.money(0, QStringLiteral("卡内余额"));
    v.balanceText = money(v.balance);
    v.spentText = money(r.money(0, QStringLiteral("累计消费")));
    return v;
}

// Returns an empty view for a missing card, which takeTarget turns into no target.
TargetView targetView(const db::Database &db, const QString &card)
{
    const db::Rows r = members::read(db, card);
    if (r.isEmpty())
        return {};
    return {card, r.text(0, QStringLiteral("会员姓名")), money(r.money(0, QStringLiteral("卡内余额"))),
            money(r.money(0, QStringLiteral("累计消费")))};
}

db::Rows targetCards(const db::Database &db)
{
    return db.query(
        QStringLiteral("select [会员卡号],[会员姓名],[联系电话],[联系地址] from [会员信息] order by [会员卡号]"));
}

Outcome transfer(db::Database &db, const QString &op, const TransferInput &in, const PasswordCheck &check)
{
    if (auto refusal = denied(db, op))
        return *refusal;
    const num::Money zero;
    // A first test on the balance the form showed, to refuse early; the one that counts follows
    // under the lock.
    if (in.balance <= zero)
        return Outcome::refuse(QStringLiteral("没有多余的金额可以转帐！"), Icon::Warning);
    num::Money amount = in.balance;
    if (!in.all) {
        const QString label = QStringLiteral("转入金额");
        // Fills amount from the text or returns the refusal. With 100 on the card, 0, -5 and 120
        // are refused by the tests below and 100 passes.
        if (auto refusal = members::typedMoney(in.amount, label, field::amount, amount))
            return *refusal;
        if (amount.isZero())
            return Outcome::refuse(QStringLiteral("转帐金额不能是零！"), Icon::Error, field::amount);
        if (amount.isNegative())
            return Outcome::refuse(num::belowZero(label), Icon::Error, field::amount);
        if (amount > in.balance)
            return Outcome::refuse(QStringLiteral("指定转入的金额超出卡内余额，不能转帐！"), Icon::Warning);
    }
    const QString target = in.target.trimmed();
    if (target.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择转入的会员卡号！"), Icon::Warning, field::pick);
    // The two writes at the end rely on this: on one card the second would overwrite the first.
    if (target == in.source)
        return Outcome::refuse(QStringLiteral("同一卡号不能相互转帐！"), Icon::Warning);
    const db::Rows source = members::read(db, in.source);
    if (source.isEmpty())
        return kSilent;
    if (!check(QStringLiteral("验证密码"), in.source, source.text(0, QStringLiteral("会员姓名"))))
        return Outcome::refuse(QStringLiteral("会员密码不正确，无法正常转帐！"), Icon::Warning);

    db::Transaction tx(db);
    // Both cards held until the commit, always in the same order, so that two
    // desks moving money between the same cards wait instead of locking each other.
    for (const QString &card : {std::min(in.source, target), std::max(in.source, target)})
        db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), card);
    // The balance as it is now: another desk may have spent from it.
    const db::Rows s = db.query(QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]=:hykh"),
                                cardParam(in.source));
    if (s.isEmpty())
        return kSilent;
    const num::Money balance = s.money(0, QStringLiteral("卡内余额"));
    // All means what the card holds now: if the form showed 100 and 30 was spent since, 70 moves.
    // A given 80 is refused below.
    if (in.all)
        amount = balance;
    if (balance <= zero)
        return Outcome::refuse(QStringLiteral("没有多余的金额可以转帐！"), Icon::Warning);
    if (amount > balance)
        return Outcome::refuse(QStringLiteral("指定转入的金额超出卡内余额，不能转帐！"), Icon::Warning);
    // The target may have gone since it was picked: money must land on a card.
    const db::Rows t = db.query(QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]=:hykh"),
                                cardParam(target));
    if (t.isEmpty())
        return Outcome::refuse(kTargetGone, Icon::Warning);
    const num::Money targetAfter = t.money(0, QStringLiteral("卡内余额")) + amount;
    // Two amounts in range can add up to one that is not, so the sum is tested before either card
    // is written.
    if (!targetAfter.inRange())
        return Outcome::refuse(num::outOfRange(QStringLiteral("卡内余额")), Icon::Error, field::amount);
    const QString set = QStringLiteral("update [会员信息] set [卡内余额]=:knje where [会员卡号]=:hykh");
    // Writes results, not differences, which is right only because both rows were locked before
    // they were read. Moving 30 from 100 to a card with 20 stores 50 there and 70 on the source.
    db.exec(set, {{QStringLiteral("knje"), targetAfter.toStored()}, {QStringLiteral("hykh"), target}});
    db.exec(set, {{QStringLiteral("knje"), (balance - amount).toStored()}, {QStringLiteral("hykh"), in.source}});
    db.changed(Changes::Kind::Member, target);
    db.changed(Changes::Kind::Member, in.source);
    tx.commit();
    return Outcome::done(QStringLiteral("会员转帐成功！"));
}

}  // namespace cards
