/*
 * Plays a shop desk at random against a shared database and then checks that the books still add
 * up. Desk::step draws a card and a command and runs the private method for it. Those methods go
 * through an open, think and confirm sequence, so that other desks can change the data in between.
 * Tally sums the steps and uses refusalKind to tell ordinary refusals from strange ones, and
 * faults compares the database with the starting figures. seed has to run first, because the
 * prices the desk types and the totals faults expects come from what it lays down.
 */
#include "tests/consumption/DeskTrial.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/CountConsumption.h"
#include "consumption/Customer.h"
#include "consumption/HangBills.h"
#include "consumption/Returns.h"
#include "core/Schema.h"
#include "members/CardOperations.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "stored_value/CountRecharge.h"
#include "stored_value/Recharge.h"
#include "tests/Invariants.h"
#include "tests/consumption/UndoFixture.h"

#include <QRegularExpression>
#include <QThread>

using namespace consumption;

namespace desktrial {

namespace {

using fixture::NoPassword;
const QString kOp = schema::kSuperUser;

// The refund way a desk picks: the one offered, or all in cash, or all to the card.
class PickRefund : public RefundDialog {
public:
    PickRefund(quint32 pick, std::function<void()> think) : m_pick(pick), m_think(std::move(think)) {}
    std::optional<Refund> choose(const RefundOffer &offer) override
    {
        // The wait comes before the answer, so it falls inside the open dialog, after the command
        // has made its offer.
        m_think();
        // Any number does as a pick: 5 leaves 2 and asks for the card, 6 leaves 0 and takes the
        // proposal. An empty answer is never given, so the desk does not cancel at this dialog.
        switch (m_pick % 3) {
        case 0: return offer.proposed;
        case 1: return Refund::Cash;
        default: return Refund::StoredValue;
        }
    }

private:
    quint32 m_pick;
    std::function<void()> m_think;
};

// "是否…": yes, after a moment now and then.
class ThinkingYes : public Asker {
public:
    explicit ThinkingYes(std::function<void()> think) : m_think(std::move(think)) {}
    bool confirm(const QString &, const QString &) override
    {
        // Deletions and count recharges get their pause here, between the question and the yes,
        // which is when another desk can alter what the command has read.
        m_think();
        return true;
    }

private:
    std::function<void()> m_think;
};

// A message of the commands with its figures as a pattern: the sample is
// made with the figures given, each of which stands for any amount.
QRegularExpression figuresLeftOut(const QString &sample, const QStringList &figures)
{
    // The sample is escaped first, and each figure is escaped the same way before the search. A
    // sample figure 12.50 stands in the escaped text with a backslash before its point and would
    // not be found otherwise.
    QString p = QRegularExpression::escape(sample);
    // Later figures are also searched for in the patterns already put in, which hold the digits 0
    // and 9. Sample figures must therefore be long numbers that occur nowhere else in the message.
    for (const QString &f : figures)
        p.replace(QRegularExpression::escape(f), QStringLiteral("-?[0-9.]+"));
    // Anchored at both ends, so a message that merely contains the expected text does not count as
    // that kind.
    return QRegularExpression(QLatin1Char('^') + p + QLatin1Char('$'));
}

}  // namespace

QStringList cardNumbers()
{
    QStringList cards;
    for (int i = 1; i <= kCards; ++i)
        cards << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    return cards;
}

QStringList seed(db::Database &db)
{
    using namespace fixture;
    // Points at 10 yuan a point, earned by consumption: every point then has its record.
    setPoints(db, true, 10, 0, 1, false);
    // The price is tied to Desk::checkout, which types 100 a unit as the bill amount and splits a
    // joint bill into 60 and 40 a unit. Change them together.
    addGoods(db, {.number = kGoods, .name = "精华", .price = 100, .stock = kStartStock});
    addGoods(db, {.number = kService, .name = "面部护理", .price = 80, .category = schema::kServiceCategory});
    const QStringList cards = cardNumbers();
    for (const QString &card : cards) {
        addMember(db, {.card = card, .balance = double(kStartBalance)});
        // Counts are kept twice, as a holding of the service and as a total on the member's row.
        // Both have to start at the same figure, because faults expects no drift between a card's
        // counts and its records.
        addHolding(db, card, kService, QStringLiteral("面部护理"), kStartCounts);
        setCounts(db, card, kStartCounts);
    }
    return cards;
}

QString commandName(Command c)
{
    // There is no default, so a compiler can warn when a command is added without a name. The
    // names are also the keys of Tally::done, so two commands must not share one.
    switch (c) {
    case Command::Checkout: return QStringLiteral("储值卡消费");
    case Command::Joint: return QStringLiteral("联合结帐");
    case Command::WeChat: return QStringLiteral("微信消费");
    case Command::Recharge: return QStringLiteral("充值");
    case Command::CountRecharge: return QStringLiteral("计次充值");
    case Command::Count: return QStringLiteral("计次消费");
    case Command::Return: return QStringLiteral("退货");
    case Command::Delete: return QStringLiteral("删除消费");
    case Command::Hang: return QStringLiteral("挂单");
    case Command::Settle: return QStringLiteral("取单结帐");
    case Command::DeleteHang: return QStringLiteral("挂帐删除");
    case Command::Transfer: return QStringLiteral("转帐");
    }
    return {};
}

Step Desk::step()
{
    Step s;
    // Card, command and target are drawn outside the retried part, so a second attempt repeats the
    // same command on the same cards. What the command methods draw themselves, such as units or
    // the bill picked, is drawn afresh on each attempt.
    const QString card = m_cards[m_rnd.bounded(m_cards.size())];
    const quint32 roll = m_rnd.bounded(100);
    // The bounds are cumulative percentages: a roll of 17 is not below 12 but is below 18, so it
    // is a joint checkout. From 90 up it is a transfer, which makes 10 in 100.
    s.command = roll < 12   ? Command::Checkout
                : roll < 18 ? Command::Joint
                : roll < 23 ? Command::WeChat
                : roll < 32 ? Command::Recharge
                : roll < 38 ? Command::CountRecharge
                : roll < 50 ? Command::Count
                : roll < 64 ? Command::Return
                : roll < 73 ? Command::Delete
                : roll < 80 ? Command::Hang
                : roll < 86 ? Command::Settle
                : roll < 90 ? Command::DeleteHang
                            : Command::Transfer;
    // Drawn for every command, though only a transfer uses it. Drawing it just for transfers would
    // change what a given seed plays.
    const QString target = m_cards[m_rnd.bounded(m_cards.size())];
    // As a window runs a command: again whole when the server aborted it.
    db::retrying([&] {
        ++s.attempts;
        // Set again on each attempt, because the bill or hang row found the first time may be gone
        // by the second, and the method then clears it.
        s.tried = true;
        switch (s.command) {
        case Command::Checkout:
        case Command::Joint:
        case Command::WeChat:
        case Command::Hang: s.outcome = checkout(card, s.command); break;
        case Command::Recharge: s.outcome = recharge(card); break;
        case Command::CountRecharge: s.outcome = countRecharge(card); break;
        case Command::Count: s.outcome = count(card); break;
        case Command::Return: s.outcome = returnBill(card, &s.tried); break;
        case Command::Delete: s.outcome = deleteBill(card, &s.tried); break;
        case Command::Settle: s.outcome = settleHang(card, &s.tried); break;
        case Command::DeleteHang: s.outcome = deleteHang(card, &s.tried); break;
        case Command::Transfer: {
            if (target == card) {
                s.tried = false;
                return;
            }
            // The balance is read before the pause and handed to the transfer as the one the user
            // saw, so it may be out of date by the time the transfer runs.
            const num::Money shown = cards::transferView(m_db, card).balance;
            think();
            s.outcome = cards::transfer(m_db, kOp, {card, shown, false, QStringLiteral("60"), target},
                                        [](const QString &, const QString &, const QString &) { return true; });
            // The movement is noted only once the transfer has gone through. A refused one leaves
            // source empty, which is how Tally::add knows that no money moved.
            if (s.outcome.ok) {
                s.source = card;
                s.target = target;
                s.moved = num::Money::yuan(60);
            }
            break;
        }
        }
    });
    return s;
}

void Desk::think()
{
    // One call in four sleeps, for 1 to 20 ms. A desk that does not think draws no number here, so
    // the same seed plays a different run with thinking on and off.
    if (m_thinks && m_rnd.bounded(4) == 0)
        QThread::msleep(1 + m_rnd.bounded(20));
}

Outcome Desk::checkout(const QString &card, Command how)
{
    NoPassword pw;
    // The result is used without a check, here and in the other methods, so the cards given to a
    // desk must exist as members.
    const std::optional<Customer> c = readCustomer(m_db, card);
    BillOpening opening = openNewBill(m_db, kOp, *c, pw);
    if (!opening.bill)
        return opening.outcome;
    Bill &b = *opening.bill;
    // One or two units: a bill of two can be returned in two goes.
    const qint64 units = 1 + m_rnd.bounded(2);
    const LineAdded line = b.addFromPanel(m_db, kGoods, QString::number(units));
    if (!line.outcome.ok)
        return line.outcome;
    fixture::ScriptedDialogs dialogs;
    CheckoutInput in;
    in.channel = how == Command::Joint    ? Channel::Joint
                 : how == Command::WeChat ? Channel::WeChat
                 : how == Command::Hang   ? Channel::Hang
                                          : Channel::StoredValue;
    // Two units make a bill of 200, and a joint one is then paid as 120 from the card and 80 in
    // cash. The parts have to add up to the bill amount.
    in.billAmountText = QString::number(100 * units);
    in.pointsBaseText = QStringLiteral("10.00");
    in.op = kOp;
    if (how == Command::Joint) {
        JointInput j;
        j.storedValue = j.cash = true;
        j.storedValueText = QString::number(60 * units);
        j.cashText = QString::number(40 * units);
        dialogs.jointAnswer = j;
    }
    if (how == Command::Hang)
        dialogs.hangAnswer = HangAnswer{c->name, QString(), QString(), QString()};
    // The customer and the bill are already read at this point, so the checkout works with a
    // balance that another desk may have spent meanwhile.
    think();
    const CheckoutResult r = consumption::checkout(m_db, b, *c, in, dialogs);
    // What counts is whether the bill was written: a written one is reported as done, whatever
    // outcome came with it.
    return r.written ? Outcome::done() : r.outcome;
}

Outcome Desk::recharge(const QString &card)
{
    const recharge::Opening open = recharge::open(m_db, kOp, card, recharge::Mode::Member);
    if (!open.member)
        return open.outcome;
    // Now and then a correction, which must never overdraw the card.
    const bool back = m_rnd.bounded(3) == 0;
    const sms::State noSms;
    think();
    // Two recharges in three add 50 and the third takes 80 off. A card holding less than 80 cannot
    // bear the correction, and that refusal is one refusalKind knows.
    return recharge::confirm(m_db, kOp, noSms, *open.member,
                             {back ? QStringLiteral("-80") : QStringLiteral("50"), QStringLiteral("0"),
                              QStringLiteral("现金"), QString()})
        .outcome;
}

Outcome Desk::countRecharge(const QString &card)
{
    const countrecharge::Opening open = countrecharge::open(m_db, kOp, countrecharge::kCountFunction, card);
    if (!open.member)
        return open.outcome;
    // The item goes in before the confirmation, which is not handed it as an argument. The
    // quantity must stay kCountsBought, since faults reckons that many counts for each count
    // recharge row.
    const Outcome added =
        countitems::addItem(m_db, {kService, QString(), QString::number(kCountsBought), QStringLiteral("240")});
    if (!added.ok)
        return added;
    const sms::State noSms;
    ThinkingYes yes([this] { think(); });
    return countrecharge::confirmCounts(m_db, kOp, noSms, *open.member, QStringLiteral("现金"), yes).outcome;
}

Outcome Desk::count(const QString &card)
{
    NoPassword pw;
    const std::optional<Customer> c = readCustomer(m_db, card);
    const Outcome opened = openCountConsumption(m_db, kOp, *c, pw);
    if (!opened.ok)
        return opened;
    // Takes one or two counts of the service. The pause follows the choice, so another desk can
    // use up the counts before the confirmation.
    const ServiceChoice chosen = chooseService(m_db, kService, true, QString::number(1 + m_rnd.bounded(2)));
    if (!chosen.outcome.ok)
        return chosen.outcome;
    CountInput in;
    in.card = card;
    in.customerName = c->name;
    in.discountMethod = c->discountMethod;
    in.level = c->level;
    in.op = kOp;
    think();
    const CountResult r = confirmCountConsumption(m_db, in);
    return r.written ? Outcome::done() : r.outcome;
}

QVariant Desk::pick(const QString &sql, const db::Params &params, const char *column)
{
    const db::Rows r = m_db.query(sql, params);
    // An empty list gives an invalid value, which reads as an empty string. Callers test for it
    // and report that there was nothing to do. The queries are ordered, so the row picked depends
    // on the rows and the seed, not on the order the server returns them in.
    return r.isEmpty() ? QVariant() : r.value(m_rnd.bounded(r.count()), QString::fromUtf8(column));
}

Outcome Desk::returnBill(const QString &card, bool *tried)
{
    // A paid bill: one still on account is settled or deleted, not returned.
    const QString number = pick(QStringLiteral("select [消费编号] from [会员消费] where [会员卡号]=:hykh and [消费金额]>0 "
                                               "and [结帐状态]<>:gz order by [消费编号]"),
                                {{"hykh", card}, {"gz", msg::kHung}})
                               .toString();
    *tried = !number.isEmpty();
    // With tried cleared, this outcome is not counted as a success, because Tally::add drops the
    // step.
    if (number.isEmpty())
        return Outcome::done();
    NoPassword pw;
    const std::optional<Customer> c = readCustomer(m_db, card);
    const ReturnOpening opening = openReturn(m_db, kOp, *c, number, pw);
    if (!opening.session)
        return opening.outcome;
    ReturnSession s = *opening.session;
    // One unit goes back each time, so a bill of two takes two returns. A further return finds
    // nothing left and is refused, which is an expected kind.
    const Outcome added = s.add(kGoods, QStringLiteral("1"));
    if (!added.ok)
        return added;
    ReturnInput in;
    in.amountText = s.proposedAmount().twoDecimals();
    in.pointsBaseText = QStringLiteral("10.00");
    in.op = kOp;
    // The pause lies in the refund dialog, after the session has read the bill and proposed its
    // amount. Another desk may return the same goods meanwhile, hence the expected refusals over
    // quantity and amount.
    PickRefund refund(m_rnd.generate(), [this] { think(); });
    const ReturnResult r = confirmReturn(m_db, s, in, refund);
    return r.written ? Outcome::done() : r.outcome;
}

Outcome Desk::deleteBill(const QString &card, bool *tried)
{
    // Unlike a return, a deletion may pick any bill of the card, those still on account and those
    // of zero amount included.
    const QString number =
        pick(QStringLiteral("select [消费编号] from [会员消费] where [会员卡号]=:hykh order by [消费编号]"), {{"hykh", card}})
            .toString();
    *tried = !number.isEmpty();
    if (number.isEmpty())
        return Outcome::done();
    const std::optional<Customer> c = readCustomer(m_db, card);
    ThinkingYes yes([this] { think(); });
    PickRefund refund(m_rnd.generate(), [this] { think(); });
    const DeleteResult r = deleteConsumption(m_db, kOp, *c, number, yes, refund);
    return r.written ? Outcome::done() : r.outcome;
}

// The card's hang list: a row taken up and paid by the card or in cash, or deleted.
const QString kHangList = QStringLiteral("select [编号] from [挂帐单] where [会员卡号]=:hykh order by [编号]");

Outcome Desk::settleHang(const QString &card, bool *tried)
{
    // The column is named because pick looks for the bill number by default, while a hang row is
    // taken up by its own number.
    const QVariant row = pick(kHangList, {{"hykh", card}}, "编号");
    *tried = row.isValid();
    if (!*tried)
        return Outcome::done();
    const std::optional<Customer> c = readCustomer(m_db, card);
    const BillOpening opening = takeUpHang(m_db, kOp, *c, row.toLongLong());
    if (!opening.bill)
        return opening.outcome;
    const Bill &b = *opening.bill;
    const bool byCard = m_rnd.bounded(2) == 0;
    fixture::ScriptedDialogs dialogs;
    // The cash given is exactly the bill's amount, read from the bill taken up. The answer is set
    // even when the card pays.
    dialogs.cashAnswer = b.billAmount.twoDecimals();
    CheckoutInput in;
    in.channel = byCard ? Channel::StoredValue : Channel::Cash;
    in.billAmountText = b.billAmount.twoDecimals();
    in.pointsBaseText = QStringLiteral("10.00");
    in.op = kOp;
    think();
    const CheckoutResult r = consumption::checkout(m_db, b, *c, in, dialogs);
    return r.written ? Outcome::done() : r.outcome;
}

Outcome Desk::deleteHang(const QString &card, bool *tried)
{
    const QVariant row = pick(kHangList, {{"hykh", card}}, "编号");
    *tried = row.isValid();
    if (!*tried)
        return Outcome::done();
    // The row was picked before this pause, so another desk may have settled or deleted it by the
    // time of the yes. That gives one of the refusals for a vanished hang bill.
    ThinkingYes yes([this] { think(); });
    return consumption::deleteHang(m_db, kOp, row.toLongLong(), yes);
}

QString refusalKind(const Outcome &o)
{
    if (o.ok)
        return {};
    // Sample figures, not limits. They are long and differ from each other, so figuresLeftOut
    // replaces just the amounts and takes neither for part of the other.
    const num::Money a = num::Money::fromCents(12345678), b = num::Money::fromCents(87654321);
    const num::Quantity q = num::Quantity::fromMilli(12345678);
    struct Kind {
        QString name;
        QRegularExpression text;
    };
    QList<Kind> kinds;
    for (const QString &t : {msg::kBalanceShort, msg::kSplitOverBalance, recharge::kBelowZero,
                             QStringLiteral("指定转入的金额超出卡内余额，不能转帐！"),
                             QStringLiteral("没有多余的金额可以转帐！"), msg::kCountsUsedUp, msg::kCountsOver,
                             msg::kAllReturned, msg::kRecordGone, msg::kDeleteReturnsFirst, msg::kHangGone,
                             msg::kHungRecordGone})
        kinds.append({t, figuresLeftOut(t, {})});
    // A return of what another desk returned meanwhile, of more than is left to pay back,
    // a deletion that would take back from the card more than it holds.
    kinds.append({QStringLiteral("退货数量不能超过原单未退的数量"),
                  figuresLeftOut(msg::returnOverQuantity(q), {q.shortest()})});
    kinds.append({QStringLiteral("退货金额不能超过"), figuresLeftOut(msg::returnOverAmount(a), {a.twoDecimals()})});
    kinds.append({QStringLiteral("卡内余额只有…不够扣回"),
                  figuresLeftOut(msg::balanceShort(a, b), {a.twoDecimals(), b.twoDecimals()})});
    // The first match gives the name. For the fixed messages the name is the text itself; those
    // with figures get a short name, so refusals that differ only in amounts are counted together.
    for (const Kind &k : kinds)
        if (k.text.match(o.notice.text).hasMatch())
            return k.name;
    return {};
}

void Tally::add(const Step &s)
{
    // A step with nothing to do leaves no trace at all, not even its repeated attempts.
    if (!s.tried)
        return;
    ++steps;
    // The first attempt is not a repeat: a step that took three attempts adds 2.
    runAgain += s.attempts - 1;
    const QString name = commandName(s.command);
    if (s.outcome.ok) {
        ++done[name];
        if (!s.source.isEmpty()) {
            // A transfer of 60 yuan books -6000 cents for the source and +6000 for the target. The
            // entries of all cards therefore sum to zero, and a card not yet in the map starts
            // from zero.
            transferred[s.source] -= s.moved.cents();
            transferred[s.target] += s.moved.cents();
        }
        return;
    }
    const QString kind = refusalKind(s.outcome);
    // refusalKind is also empty for a success, but those have returned above, so empty here means
    // a refusal not on its list. It is kept in full, with its command, for the trial to report.
    if (kind.isEmpty())
        strange << name + QStringLiteral(": ") +
                       (s.outcome.hasMessage() ? s.outcome.notice.text : QStringLiteral("(refused without a message)"));
    else
        ++refused[kind];
}

// Adds up the tallies of separate desks. The transfers must be merged before faults compares card
// by card, since one desk's map lacks what the others moved.
void Tally::add(const Tally &o)
{
    steps += o.steps;
    runAgain += o.runAgain;
    for (auto it = o.done.begin(); it != o.done.end(); ++it)
        done[it.key()] += *it;
    for (auto it = o.refused.begin(); it != o.refused.end(); ++it)
        refused[it.key()] += *it;
    for (auto it = o.transferred.begin(); it != o.transferred.end(); ++it)
        transferred[it.key()] += *it;
    strange += o.strange;
}

QString Tally::summary() const
{
    QStringList parts;
    for (auto it = done.begin(); it != done.end(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(*it);
    QStringList no;
    for (auto it = refused.begin(); it != refused.end(); ++it)
        no << QStringLiteral("%1 ×%2").arg(it.key()).arg(*it);
    // The strange refusals and the transfers are not part of this line, so a caller has to look at
    // them separately. The two lists are filled in by one call, so a percent sign in a name is not
    // taken for a place to fill.
    return QStringLiteral("%1 steps (%2 run again after the server aborted them); done: %3; refused: %4")
        .arg(steps)
        .arg(runAgain)
        .arg(parts.join(", "), no.join(", "));
}

// Returns one line for each difference found, and an empty list when the checks agree. It should
// run while no desk is at work, because its queries are made one after another.
QStringList faults(const db::Database &db, const QStringList &cards, const QMap<QString, qint64> *transferred)
{
    QStringList out = invariants::structure(db) + invariants::wholeCents(db);
    const QMap<QString, invariants::Drift> drift = invariants::cardDrifts(db);
    qint64 sum = 0;
    for (const QString &card : cards) {
        // The starting balance has no record behind it, so an untouched card drifts by 30000
        // cents. Transfers show up as drift as well: after sending 60 yuan the card should stand
        // at 24000, its other figures still at 0.
        const invariants::Drift d = drift.value(card);
        // What the card started with, less what its records account for.
        const invariants::Drift want{kStartBalance * 100 + (transferred ? transferred->value(card) : 0), 0, 0, 0};
        // Summed even when the transfers are unknown. Ten cards must come to 300000 cents,
        // whichever of them the money ended up on.
        sum += d.balance;
        if (d.spent != want.spent || d.points != want.points || d.counts != want.counts
            || (transferred && d.balance != want.balance))
            out << QStringLiteral("%1 off its records: balance %2 (want %3) cumulative %4 points %5 counts %6")
                       .arg(card)
                       .arg(d.balance)
                       .arg(want.balance)
                       .arg(d.spent)
                       .arg(d.points)
                       .arg(d.counts);
    }
    // A transfer moves money between the cards, never into or out of them all.
    if (sum != kStartBalance * 100 * cards.size())
        out << QStringLiteral("the cards' balances off their records by %1 cents in all")
                   .arg(sum - kStartBalance * 100 * cards.size());
    // Each hang row stands for its own bill, still on account, of its card and amount, and each bill on account has one.
    const db::Rows hangs = db.query(QStringLiteral(
        "select h.[挂帐单号] as number from [挂帐单] h join [会员消费] r on r.[消费编号]=h.[挂帐单号] "
        "where r.[会员卡号]<>h.[会员卡号] or r.[消费金额]<>h.[挂帐金额] union all "
        "select [消费编号] from [会员消费] where [结帐状态]=:gz and [消费编号] not in (select [挂帐单号] from [挂帐单]) union all "
        "select [挂帐单号] from [挂帐单] group by [挂帐单号] having count(*)>1"),
        {{"gz", msg::kHung}});
    // The rows come from three checks: a hang row whose bill has another card or amount, a bill on
    // account without a hang row, and a bill number hung more than once. One bill can be listed by
    // more than one of them.
    for (int i = 0; i < hangs.count(); ++i)
        out << QStringLiteral("the hang bill %1 is not the one its row shows").arg(hangs.text(i, "number"));
    // The starting stock has no lines behind it, so the drift should equal it exactly. The desks
    // sell and return whole units, which is why the doubles can be compared without a tolerance.
    const double stock = invariants::stockDrift(db, kGoods);
    if (stock != kStartStock)
        out << QStringLiteral("the stock of %1 is %2 off its lines").arg(kGoods).arg(stock - kStartStock);
    // Each card's counts of the service: what it started with and bought, less what the count records took.
    const db::Rows counts = db.query(QStringLiteral(
        "select c.[会员卡号] as card, c.[可用次数] + coalesce((select sum(l.[数量]) from [消费商品] l join [会员消费] r "
        "on r.[消费编号]=l.[消费编号] where r.[付款方式]=:fkfs and l.[会员卡号]=c.[会员卡号] and l.[商品编号]=c.[服务编号]),0) "
        "- :bought * (select count(*) from [会员充值] where [会员卡号]=c.[会员卡号] and [充值类型]=:czlx) "
        "as drift from [会员计次充值] c where c.[服务编号]=:fwbh"),
        {{"fkfs", msg::kCountMethod}, {"fwbh", kService}, {"bought", kCountsBought}, {"czlx", recharge::kCountType}});
    // Counts used are added back and counts bought taken off, which must lead back to the start. A
    // card that bought once and used two holds 12 + 3 - 2 = 13, and 13 + 2 - 3 is 12 again.
    for (int i = 0; i < counts.count(); ++i)
        if (counts.integer(i, "drift") != kStartCounts)
            out << QStringLiteral("%1: the service's counts are %2 off its records")
                       .arg(counts.text(i, "card"))
                       .arg(counts.integer(i, "drift") - kStartCounts);
    return out;
}

}  // namespace desktrial
