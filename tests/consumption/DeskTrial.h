#pragma once
// A desk at work on the same ten cards as the others: random checkouts (by
// the card, joint, WeChat), recharges, count consumptions, returns and
// deletions of the card's bills, hang bills hung, settled and deleted, and transfers, each run as its window runs
// it, the user taking a moment now and then before the OK. Shared by the
// two-desk trial and the kill trial (whose killed desk is a process of its own).

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QMap>
#include <QRandomGenerator>
#include <QStringList>

namespace desktrial {

inline const QString kGoods = QStringLiteral("1001");    // 精华, 100 a unit
inline const QString kService = QStringLiteral("2001");  // a counted service
constexpr int kCards = 10;
constexpr qint64 kStartBalance = 300;  // yuan on each card
constexpr qint64 kStartCounts = 12;    // counts of the service on each card
constexpr double kStartStock = 100000;
constexpr qint64 kCountsBought = 3;  // what each count recharge buys of the service

// A test of several desks needs the server.
#define NEED_SERVER()                                                          \
    do {                                                                       \
        if (testServer().isEmpty())                                            \
            QSKIP("no PostgreSQL test server (tests/pgcluster.sh)");           \
    } while (0)

// "0001" to "0010".
QStringList cardNumbers();
// The ten cards, their counts, the goods and points at 10 yuan a point.
QStringList seed(db::Database &db);

enum class Command { Checkout, Joint, WeChat, Recharge, CountRecharge, Count, Return, Delete, Hang, Settle, DeleteHang, Transfer };
QString commandName(Command c);

struct Step {
    Command command = Command::Checkout;
    bool tried = false;  // false: nothing to do (no bill to return, a transfer to itself)
    int attempts = 0;    // more than 1: the server aborted it (deadlock) and it ran again
    Outcome outcome;
    // A transfer done: what left the source for the target.
    QString source, target;
    num::Money moved;
};

class Desk {
public:
    // A desk that never thinks goes from one command to the next at once.
    Desk(db::Database &db, QStringList cards, quint32 seed, bool thinks = true)
        : m_db(db), m_cards(std::move(cards)), m_rnd(seed), m_thinks(thinks)
    {
    }
    // One random command on a random card, run again whole when the server aborted it.
    Step step();

private:
    Outcome checkout(const QString &card, Command how);
    Outcome recharge(const QString &card);
    Outcome countRecharge(const QString &card);
    Outcome count(const QString &card);
    Outcome returnBill(const QString &card, bool *tried);
    Outcome deleteBill(const QString &card, bool *tried);
    Outcome settleHang(const QString &card, bool *tried);
    Outcome deleteHang(const QString &card, bool *tried);
    // A row of the card's list (its column), as a desk that reads it now sees it.
    QVariant pick(const QString &sql, const db::Params &params, const char *column = "消费编号");
    // Now and then the user takes a moment between a dialog's opening and its OK.
    void think();

    db::Database &m_db;
    QStringList m_cards;
    QRandomGenerator m_rnd;
    bool m_thinks;
};

// The kind of a refusal when it is one a desk alone gives to these commands
// (its message with the figures left out); empty when it is not.
QString refusalKind(const Outcome &o);

// What a trial saw, summed over its desks.
struct Tally {
    QMap<QString, int> done;     // by command
    QMap<QString, int> refused;  // by kind
    QStringList strange;         // refusals no desk alone gives
    QMap<QString, qint64> transferred;  // cents in (+) and out (−) by card
    int steps = 0;
    int runAgain = 0;

    void add(const Step &s);
    void add(const Tally &other);
    QString summary() const;
};

// What the server holds against what the records add up to: structure and
// cents, each card's points, cumulative and counts exactly (the service's
// counts too: kCountsBought a count recharge row), the hang rows against their bills, the stock, and
// each card's balance with the transfers known (null: only their sum, for a
// desk that was killed before it could say what it moved).
QStringList faults(const db::Database &db, const QStringList &cards, const QMap<QString, qint64> *transferred);

}  // namespace desktrial
