// A long random day at the desk on a few cards: recharges, bills by every
// channel, returns, deletions, count uses and transfers, each through its
// command with the texts a window would pass. After every step each card's
// balance, cumulative consumption and points are what its rows add up to,
// to the cent and exactly; every stored amount is a whole number of cents;
// no bill gave back more than was paid for it; stock and counts follow the
// lines. Seeded; SALON_TRIAL_STEPS and SALON_TRIAL_SEED make it longer or
// another day.

#include "UndoFixture.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/CountConsumption.h"
#include "consumption/Customer.h"
#include "consumption/Returns.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "members/CardOperations.h"
#include "sms/SmsState.h"
#include "stored_value/Recharge.h"
#include "tests/Invariants.h"
#include "tests/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace consumption;
using num::Money;

namespace {

// Step() draws its card from this list, and checkRecords audits the same four. The walk-in card
// buys, returns and deletes like the others, but it gets no opening counts and takes no part in
// transfers.
const QStringList kCards{"0101", "0102", "0103", schema::kWalkInCard};
// The cards that the constructor gives counts to and that transfer() draws both its ends from.
const QStringList kMembers{"0101", "0102", "0103"};
// The stocked goods. The service S1 is left out, so checkRecords does not hold it to the stock
// rule.
const QStringList kProducts{"P1", "P2", "P3", "P4"};

// A database with one day's business on it and the means to audit it. Step() runs one random
// command and returns its label; checkRecords() or checkCents() then returns the faults found,
// with an empty list meaning that all agrees. Transfers and opening stock cannot be worked out
// from the rows, so the object keeps them beside the database, and a command added here that moves
// money without a row must be booked there too.
class Trial {
public:
    // Sets up the cards and goods, and reads the opening stock last, since the goods have to exist
    // before stockMilli can find them. No money is put on a card here, so the balance check starts
    // with all its terms at zero.
    Trial(quint64 seed) : m_rng(seed)
    {
        using namespace fixture;
        // Thousands of commits: the disk need not be synced for each.
        if (!db.isServer())
            db.scalar(QStringLiteral("pragma synchronous=off"));
        addLevel(db, "金卡", 0.85, 0.88);
        addMember(db, {.card = "0101", .name = "甲"});
        addMember(db, {.card = "0102", .name = "乙", .level = "金卡"});
        addMember(db, {.card = "0103", .name = "丙", .level = "金卡"});
        // The stock is far beyond what a default run can sell: a bill has at most three lines of
        // at most 3 each, so 1000 steps take no more than 9000 of the 100000.
        addGoods(db, {.number = "P1", .name = "洁面乳", .price = 19.9, .stock = 100000});
        addGoods(db, {.number = "P2", .name = "爽肤水", .price = 9.9, .stock = 100000});
        addGoods(db, {.number = "P3", .name = "棉签", .price = 0.2, .stock = 100000});
        // The uneven price makes fractions of a cent come up: 1.25 of it is 41.6625 before any
        // discount, and what gets stored must still be whole cents.
        addGoods(db, {.number = "P4", .name = "面霜", .price = 33.33, .stock = 100000, .minDiscount = 0.9});
        addGoods(db, {.number = "S1", .name = "面部护理", .price = 128, .category = schema::kServiceCategory});
        for (const QString &card : kMembers) {
            // The total on the card and the holding below must be the same number, because
            // checkRecords compares 剩余次数 with the sum of 可用次数.
            setCounts(db, card, 100000);
            addHolding(db, card, "S1", "面部护理", 100000);
        }
        setPoints(db, true, 10, 0, 1, true);
        for (const QString &g : kProducts + QStringList{"S1"})
            m_stock[g] = stockMilli(g);
    }

    // Must stay declared before db, which is a reference into it; members are initialised in the
    // order they are declared.
    TestDatabase t;
    db::Database &db = t.db();
    QStringList tally;  // what ran, by kind and outcome

    // One draw from 0 to 99 picks the kind by the upper bounds below: 15 in 100 recharges, 35
    // bills, 18 returns, 14 deletions, 8 count uses and 10 transfers. A draw of 50, for example,
    // fails the test for bills and becomes a return.
    QString step()
    {
        const int kind = int(m_rng.bounded(100));
        // Drawn for transfers too, which ignore it. Adding, dropping or moving a draw shifts those
        // that follow, so a known seed would then play a different day.
        const QString card = kCards[int(m_rng.bounded(qsizetype(kCards.size())))];
        if (kind < 15)
            return recharge(card);
        if (kind < 50)
            return bill(card);
        if (kind < 68)
            return giveBack(card);
        if (kind < 82)
            return remove(card);
        if (kind < 90)
            return useCounts(card);
        return transfer();
    }

    // Every stored amount is a whole number of cents, exactly.
    QStringList checkCents() { return invariants::wholeCents(db); }

    // What the rows say, checked against the cards in cents; empty when right.
    QStringList checkRecords()
    {
        // Nothing a command may ever leave: a line without its record, counts below zero.
        QStringList faults = invariants::structure(db);
        // The walk-in card is held to the same sums for balance, consumption and points as the
        // member cards.
        for (const QString &card : kCards) {
            const db::Params k{{"k", card}};
            const db::Rows m = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:k"), k);
            // Each row is rounded to cents before summing, so that small errors in stored
            // floating-point numbers cannot pile up over many rows.
            const qint64 recharged = cents("select sum(round([实际到账]*100)) from [会员充值] where [会员卡号]=:k", k);
            const qint64 spent = cents("select sum(round([储值卡]*100)) from [会员消费] where [会员卡号]=:k", k);
            // Recharges less stored-value payments plus net transfers. With 500.00 recharged,
            // 120.00 paid from the card and 80.00 transferred out, that is 50000 - 12000 - 8000 =
            // 30000 cents, or 300.00. A row with a negative 储值卡 amount raises the expected
            // balance.
            const Money balance = Money::fromCents(recharged - spent + m_transferred.value(card));
            // Compared in cents; checkCents sees that the stored number is the cents exactly.
            if (m.money(0, "卡内余额") != balance)
                faults << card + QStringLiteral(" 卡内余额 %1, its rows %2")
                                     .arg(m.money(0, "卡内余额").twoDecimals(), balance.twoDecimals());
            // Sums 消费金额 over the card's rows whatever the channel or state, so unpaid hung bills
            // count and negative return rows lower it.
            const Money cumulative =
                Money::fromCents(cents("select sum(round([消费金额]*100)) from [会员消费] where [会员卡号]=:k", k));
            if (m.money(0, "累计消费") != cumulative)
                faults << card + QStringLiteral(" 累计消费 %1, its rows %2")
                                     .arg(m.money(0, "累计消费").twoDecimals(), cumulative.twoDecimals());
            // Points are whole numbers already; cents() serves here only to read an integer, with
            // no scaling.
            const qint64 points = cents("select sum([所得积分]) from [会员消费] where [会员卡号]=:k", k);
            if (m.integer(0, "会员积分") != points)
                faults << card + QStringLiteral(" 会员积分 %1, its rows %2").arg(m.integer(0, "会员积分")).arg(points);
            // The walk-in card is skipped because only the cards in kMembers were given counts.
            if (card != schema::kWalkInCard &&
                m.integer(0, "剩余次数") != cents("select sum([可用次数]) from [会员计次充值] where [会员卡号]=:k", k))
                faults << card + QStringLiteral(" 剩余次数 differs from its services' counts");
        }
        // Each return belongs to a bill that is there, and all of them
        // together never gave back more than the bill was charged.
        const db::Rows returns = db.query(QStringLiteral(
            "select [消费编号],[消费备注],[消费金额] from [会员消费] where [消费备注] like '【退货原单%'"));
        // Cents given back, by number of the original bill. The tag opens with the five characters
        // 【退货原单, so mid(5, 11) takes the eleven-character bill number after them, as in
        // 20240501001. Return rows hold negative amounts and are subtracted: rows of -20.00 and
        // -5.00 on one bill make 2500.
        QHash<QString, qint64> back;
        for (int i = 0; i < returns.count(); ++i)
            back[returnTagOf(returns.text(i, "消费备注")).mid(5, 11)] -= returns.money(i, "消费金额").cents();
        for (auto it = back.cbegin(); it != back.cend(); ++it) {
            // An invalid value means that no bill has this number. Giving back exactly the amount
            // charged passes; one cent more is a fault.
            const QVariant charged =
                db.scalar(QStringLiteral("select [消费金额] from [会员消费] where [消费编号]=:n"), {{"n", it.key()}});
            if (!charged.isValid())
                faults << QStringLiteral("returns of %1 left without their bill").arg(it.key());
            else if (it.value() > Money::fromStored(charged).cents())
                faults << QStringLiteral("bill %1 charged %2 gave back %3")
                              .arg(it.key(), Money::fromStored(charged).twoDecimals(),
                                   Money::fromCents(it.value()).twoDecimals());
        }
        for (const QString &g : kProducts) {
            // Works in thousandths so that quantities such as 1.25 compare as integers: 100000 in
            // stock less one line of 1.25 must leave 100000000 - 1250 = 99998750.
            const qint64 sold = cents("select sum(round([数量]*1000)) from [消费商品] where [商品编号]=:k", {{"k", g}});
            if (stockMilli(g) != m_stock[g] - sold)
                faults << g + QStringLiteral(" stock does not follow its lines");
        }
        return faults;
    }

private:
    // The one source of chance for the whole trial, so a seed repeats the same sequence of draws.
    QRandomGenerator64 m_rng;
    // Holds the net movement of each card: what came in less what went out. A card without an
    // entry counts as zero.
    QHash<QString, qint64> m_transferred;  // transfers leave no row: kept here, in cents
    QHash<QString, qint64> m_stock;        // opening stock, thousandths
    int m_day = 0;

    // Reads one whole number; the scaling to cents is up to the SQL. A sum over no rows is null in
    // SQL and becomes 0 here, so a card without any rows needs no special case.
    qint64 cents(const char *sql, const db::Params &p) { return db.scalar(QString::fromUtf8(sql), p).toLongLong(); }
    qint64 stockMilli(const QString &g)
    {
        return num::Quantity::fromStored(
                   db.scalar(QStringLiteral("select [数量] from [商品信息] where [商品编号]=:k"), {{"k", g}}))
            .milli();
    }
    // Every call moves the clock on, so no two calls give the same time. A caller that needs one
    // moment in two places must keep the result, as bill() does.
    QDateTime now()
    {
        // M_day counts calls, fifty to a calendar day and a minute apart. Call 1 is 1 January
        // 9:01, call 49 is 9:49, and call 50 is 2 January 9:00.
        ++m_day;
        return QDateTime(QDate(2026, 1, 1).addDays(m_day / 50), QTime(9, 0).addSecs(m_day % 50 * 60));
    }
    // Gives 0 to n - 1, so n must be above zero; someRecord tests for an empty result before it
    // picks.
    int pick(int n) { return int(m_rng.bounded(n)); }
    // Gives an amount from one cent up to maxCents, both included: 50000 yields 0.01 to 500.00.
    // The limit must be at least 1, which transfer() ensures for an empty card.
    QString moneyText(qint64 maxCents) { return Money::fromCents(1 + qint64(m_rng.bounded(quint64(maxCents)))).twoDecimals(); }
    // Reads the card anew at each step, so a command starts from the balance that earlier steps
    // left. The dereference needs the card to exist, as those in kMembers do.
    Customer customer(const QString &card)
    {
        return card == schema::kWalkInCard ? walkIn(db) : *readCustomer(db, card);
    }
    // Books the outcome but returns the bare kind. Only the tally tells a refused step from a
    // written one, so run() can ask for "recharge" and not be satisfied by "recharge-refused".
    QString note(const QString &what, bool ok)
    {
        tally << what + (ok ? "" : "-refused");
        return what;
    }

    // Opens the card, then confirms 0.01 to 500.00 paid. One time in three there is a bonus of up
    // to 20.00; otherwise its text is left empty, as in a field nobody filled in.
    QString recharge(const QString &card)
    {
        const recharge::Opening o = recharge::open(db, schema::kSuperUser, card, recharge::Mode::Member);
        if (!o.member)
            return note("recharge", false);
        recharge::Input in;
        in.paid = moneyText(50000);
        in.bonus = pick(3) == 0 ? moneyText(2000) : QString();
        in.payment = recharge::paymentMethods().value(pick(3));
        const recharge::Result r = recharge::confirm(db, schema::kSuperUser, sms::State{}, *o.member, in, now());
        return note("recharge", r.done.has_value());
    }

    // Opens a bill, adds one to three lines and checks out with every dialog's answer prepared in
    // advance, since the channel decides which one is asked for. The customer is read once, so the
    // joint split below works from the balance before the checkout.
    QString bill(const QString &card)
    {
        fixture::FixedPassword pw;
        const Customer c = customer(card);
        // Kept in a variable so that the opening date and the checkout time are the same moment.
        const QDateTime at = now();
        BillOpening o = openNewBill(db, schema::kSuperUser, c, pw, at.date());
        if (!o.bill)
            return note("bill", false);
        Bill &b = *o.bill;
        const int lines = 1 + pick(3);
        for (int i = 0; i < lines; ++i) {
            const bool service = pick(5) == 0;
            // One line in five is the service, sold with quantity 1; the others are products, some
            // in fractional quantities.
            const QString g = service ? QStringLiteral("S1") : kProducts[pick(int(kProducts.size()))];
            static const QStringList quantities{"1", "1", "2", "3", "0.5", "1.25"};
            b.addFromPanel(db, g, service ? QStringLiteral("1") : quantities[pick(int(quantities.size()))]);
        }
        // Taken after the lines are in. The reduced amount below runs from one cent to a cent
        // under this total: for 1000 cents, draw 0 gives 999 and draw 998 gives 1. A total of one
        // cent or less is charged as it is, since there would be nothing to draw from.
        const Money total = b.amountTotal;
        // Mostly the lines' total; now and then charged below it.
        const Money x = pick(4) == 0 && total.cents() > 1 ? Money::fromCents(total.cents() - 1 - qint64(m_rng.bounded(quint64(total.cents() - 1))))
                                                          : total;
        // Joint is listed twice and so comes up in two of nine bills, which gives the split
        // between card and cash more exercise.
        static const QList<Channel> channels{Channel::StoredValue, Channel::Cash,       Channel::WeChat,
                                             Channel::Alipay,      Channel::CreditCard, Channel::Voucher,
                                             Channel::Joint,       Channel::Joint,      Channel::Hang};
        CheckoutInput in;
        in.channel = channels[pick(int(channels.size()))];
        in.billAmountText = x.twoDecimals();
        in.pointsBaseText = QStringLiteral("10.00");
        in.op = schema::kSuperUser;
        in.now = at;
        fixture::ScriptedDialogs d;
        d.cashAnswer = x.twoDecimals();
        d.hangAnswer = HangAnswer{c.name, "", "", ""};
        const Money balance = c.balance;
        JointInput j;
        // The card's share is a random part of the bill, capped by the balance. On a bill of 50.00
        // with 12.00 on the card, a draw of 3000 gives 12.00 from the card and leaves 38.00 in
        // cash.
        const Money fromCard = std::min(balance, Money::fromCents(qint64(m_rng.bounded(quint64(x.cents() + 1)))));
        j.storedValue = b.storedValueAvailable && fromCard > Money();
        j.storedValueText = j.storedValue ? fromCard.twoDecimals() : QString();
        // Computed as the remainder so that the two parts add up to x to the cent.
        const Money rest = x - (j.storedValue ? fromCard : Money());
        j.cash = rest > Money();
        j.cashText = j.cash ? rest.twoDecimals() : QString();
        // Both parts are off only when x itself is zero; cash is then ticked with 0.00 so that the
        // answer still names a way to pay.
        if (!j.storedValue && !j.cash) {
            j.cash = true;
            j.cashText = x.twoDecimals();
        }
        d.jointAnswer = j;
        const CheckoutResult r = checkout(db, b, c, in, d);
        // The channel becomes part of the label, so the tally can show that stored value, cash and
        // joint bills were each written at least once.
        return note("bill-" + channelName(in.channel), r.written);
    }

    // A random bill of the card: any record, or a paid sale only.
    QString someRecord(const QString &card, bool sale)
    {
        // The sale filter leaves out count uses, bills still hanging and rows that are returns
        // themselves. A row whose 消费备注 is null fails the "not like" test in SQL and is not picked
        // either.
        const db::Rows r = db.query(
            sale ? QStringLiteral("select [消费编号] from [会员消费] where [会员卡号]=:k and [消费金额]>0 and "
                                  "[付款方式]<>'计次消费' and [结帐状态]='已结帐' and [消费备注] not like '【退货原单%'")
                 : QStringLiteral("select [消费编号] from [会员消费] where [会员卡号]=:k"),
            {{"k", card}});
        return r.isEmpty() ? QString() : r.text(pick(r.count()), "消费编号");
    }

    // Each of the three explicit ways and "as proposed" has an equal chance. The callers turn an
    // empty result into an answer that takes the proposal.
    std::optional<Refund> someWay()
    {
        switch (pick(4)) {
        case 0: return Refund::Cash;
        case 1: return Refund::StoredValue;
        case 2: return Refund::AsPaid;
        default: return std::nullopt;  // as proposed
        }
    }

    // Returns goods from one line of a paid bill. The same bill can be drawn again in later steps,
    // so partial returns add up and put the limit in checkRecords to the test.
    QString giveBack(const QString &card)
    {
        const QString number = someRecord(card, true);
        if (number.isEmpty())
            return note("return", false);
        fixture::FixedPassword pw;
        const ReturnOpening o = openReturn(db, schema::kSuperUser, customer(card), number, pw);
        if (!o.session)
            return note("return", false);
        ReturnSession s = *o.session;
        const int goods = pick(int(s.goods.size()));
        const num::Quantity left = s.goods[goods].quantity;
        // Nothing is left on this line to give back, so the step counts as refused.
        if (left <= num::Quantity())
            return note("return", false);
        // With more than one left, it is an even chance between returning 1 and returning the
        // rest: 2.5 left gives "1" or "2.5", while 0.5 left gives "0.5".
        const QString quantity = left > num::Quantity::whole(1) && pick(2) ? QStringLiteral("1") : left.shortest();
        if (!s.add(s.goods[goods].number, quantity).ok)
            return QStringLiteral("a return of %1 of %2 left was refused").arg(quantity, left.shortest());
        // Read after the goods are added, since the proposal depends on them. One time in four a
        // random amount from one cent up to the proposal is given back instead.
        const Money most = s.proposedAmount();
        const Money y = pick(4) == 0 && most.cents() > 1 ? Money::fromCents(1 + qint64(m_rng.bounded(quint64(most.cents()))))
                                                         : most;
        ReturnInput in;
        in.amountText = y.twoDecimals();
        in.pointsBaseText = QStringLiteral("10.00");
        in.op = schema::kSuperUser;
        in.now = now();
        const auto way = someWay();
        fixture::ScriptedRefund answer = way ? fixture::ScriptedRefund(*way) : fixture::ScriptedRefund::proposed();
        const ReturnResult r = confirmReturn(db, s, in, answer);
        return note("return", r.written);
    }

    // Draws from all the card's records, including returns, hung bills and count uses. Deleting a
    // sale that has returns is how the fault "left without their bill" could arise.
    QString remove(const QString &card)
    {
        const QString number = someRecord(card, false);
        if (number.isEmpty())
            return note("delete", false);
        fixture::ScriptedAsker yes;
        const auto way = someWay();
        fixture::ScriptedRefund answer = way ? fixture::ScriptedRefund(*way) : fixture::ScriptedRefund::proposed();
        const DeleteResult r =
            deleteConsumption(db, schema::kSuperUser, customer(card), number, yes, answer, now());
        return note("delete", r.written);
    }

    // Uses the service S1 once or twice. The card's total and the holding must drop together, or
    // checkRecords reports 剩余次数.
    QString useCounts(const QString &card)
    {
        fixture::FixedPassword pw;
        const Customer c = customer(card);
        if (!openCountConsumption(db, schema::kSuperUser, c, pw).ok)
            return note("counts", false);
        chooseService(db, QStringLiteral("S1"), true, QString::number(1 + pick(2)));
        const CountResult r =
            confirmCountConsumption(db, {c.card, c.name, c.discountMethod, c.level, {}, false, schema::kSuperUser, now()});
        return note("counts", r.written);
    }

    // Reads both balances before and after the command and compares what one card lost with what
    // the other gained. The two ends are drawn independently, so the same card can turn up as
    // both.
    QString transfer()
    {
        const QString from = kMembers[pick(3)];
        const QString to = kMembers[pick(3)];
        const cards::TransferView v = cards::transferView(db, from);
        const Money before = Money::fromStored(db.scalar(
            QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]=:k"), {{"k", from}}));
        const Money targetBefore = Money::fromStored(db.scalar(
            QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]=:k"), {{"k", to}}));
        cards::TransferInput in;
        in.source = from;
        in.balance = v.balance;
        in.all = pick(4) == 0;
        // Up to the whole balance. An empty card still gets a limit of one cent, so it asks for
        // 0.01 that it does not have. When everything is to move, the text stays empty.
        in.amount = in.all ? QString() : moneyText(std::max<qint64>(before.cents(), 1));
        in.target = to;
        const Outcome o = cards::transfer(db, schema::kSuperUser, in, [](const QString &, const QString &, const QString &) { return true; });
        const Money after = Money::fromStored(db.scalar(
            QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]=:k"), {{"k", from}}));
        const Money targetAfter = Money::fromStored(db.scalar(
            QStringLiteral("select [卡内余额] from [会员信息] where [会员卡号]=:k"), {{"k", to}}));
        // Only a transfer reported as done is booked. If a refused one moved money all the same,
        // the next balance check would show it.
        if (o.ok) {
            if (before - after != targetAfter - targetBefore)
                return QStringLiteral("transfer %1 → %2 took %3 and credited %4")
                    .arg(from, to, (before - after).twoDecimals(), (targetAfter - targetBefore).twoDecimals());
            // Books what actually moved rather than what was asked for: 30.00 puts -3000 on the
            // source and +3000 on the target.
            m_transferred[from] -= (before - after).cents();
            m_transferred[to] += (targetAfter - targetBefore).cents();
        }
        return note("transfer", o.ok);
    }
};

}  // namespace

// Both slots play the same day, each with a new Trial on its own database; they differ only in the
// check made after each step.
class TestMoneyTrial : public QObject {
    Q_OBJECT
private slots:
    void recordsAddUp() { run(&Trial::checkRecords); }
    void storedAmountsAreWholeCents() { run(&Trial::checkCents); }

private:
    void run(QStringList (Trial::*check)());
};

// Stops at the first fault unless surveying, because QVERIFY2 returns from this function when it
// fails.
void TestMoneyTrial::run(QStringList (Trial::*check)())
{
    // Text that is not a number reads as 0 steps; the trial then fails below, because no kind of
    // step was written.
    const int steps = qEnvironmentVariableIsSet("SALON_TRIAL_STEPS") ? qEnvironmentVariableIntValue("SALON_TRIAL_STEPS")
                                                                     : 1000;
    const quint64 seed = qEnvironmentVariableIsSet("SALON_TRIAL_SEED")
                             ? qEnvironmentVariable("SALON_TRIAL_SEED").toULongLong()
                             : 20261221;
    Trial trial(seed);
    // Checked before any step, so that a fault in the starting data is not blamed on the first
    // command.
    const QStringList start = (trial.*check)();
    QVERIFY2(start.isEmpty(), qPrintable(start.join("; ")));
    // SALON_TRIAL_SURVEY: run on past a fault and list each kind of fault
    // once, with the first step that made it.
    const bool survey = qEnvironmentVariableIsSet("SALON_TRIAL_SURVEY");
    // Keyed by the fault's text without its numbers; the value keeps the full text of the first
    // occurrence.
    QMap<QString, QString> seen;
    QStringList before;
    for (int i = 0; i < steps; ++i) {
        const QString what = trial.step();
        const QStringList now = (trial.*check)();
        const QString where = QStringLiteral("step %1 (%2, seed %3): ").arg(i).arg(what).arg(seed);
        if (!survey) {
            QVERIFY2(now.isEmpty(), qPrintable(where + now.join("; ")));
            continue;
        }
        // A fault stays in the records after the step that made it. Only faults absent after the
        // previous step are looked at, so each is put down to the command that caused it.
        for (const QString &f : now) {
            if (before.contains(f))
                continue;
            QString kind = what + ": " + f;
            // Drops digits, dots and minus signs, so that the same fault on another card or with
            // another amount counts as one kind: "bill-现金: 0101 卡内余额 12.30, its rows 12.31" is
            // stored under the same key as one for 0102.
            kind.remove(QRegularExpression("[-0-9.]+"));
            if (!seen.contains(kind))
                seen.insert(kind, where + f);
        }
        before = now;
    }
    for (const QString &w : seen)
        qInfo("%s", qPrintable(w));
    QVERIFY2(seen.isEmpty(), "faults listed above");
    // The day did what it was meant to: every kind of step was written, not only refused.
    for (const QString &kind : {"recharge", "bill-储值卡", "bill-现金", "bill-联合结帐", "return", "delete", "counts", "transfer"})
        QVERIFY2(trial.tally.contains(kind), qPrintable(QString(kind) + " never written"));
    qInfo("%s", qPrintable(QStringLiteral("%1 steps: %2 bills, %3 returns, %4 deletions, %5 refused")
                                .arg(steps)
                                .arg(trial.tally.filter(QRegularExpression("^bill-[^-]*$")).size())
                                .arg(trial.tally.count("return"))
                                .arg(trial.tally.count("delete"))
                                .arg(trial.tally.filter("-refused").size())));
}

QTEST_MAIN(TestMoneyTrial)
#include "tst_money_trial.moc"
