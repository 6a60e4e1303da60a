#pragma once
// The one change notifier. A command names what it changed inside its
// transaction (Database::changed); the signals go out after the outermost
// commit, and never for a transaction that was rolled back. Every list that
// shows such rows listens here and re-reads.

#include <QObject>
#include <QString>

class Changes : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        Members,      // member rows added, deleted or changed in bulk (import, clean-up, card change)
        Member,       // one member's record: balance, points, counts, state, level, cumulative spending
        Consumption,  // bills, bill lines, hang bills, returns, count consumption (card given)
        Recharges,    // 会员充值 rows (card given)
        Goods,        // goods rows and their stock
        Categories,   // goods categories
        Exchange,     // exchange-goods catalogue and exchange records
        Employees,
        Reminders,    // due and event reminders
        Settings,     // levels, discount methods, points and reminder settings, company
        Operators,
        Appointments, // bookings of the appointment book (card given when a member's)
        Everything,   // the data file was replaced (restore, compaction, clean-up)
    };
    Q_ENUM(Kind)

signals:
    // Every change, once per kind and card of a committed transaction.
    void changed(Changes::Kind kind, const QString &card);
    // The same, by kind, for easy connecting.
    void members();
    void member(const QString &card);
    void consumption(const QString &card);
    void recharges(const QString &card);
    void goods();
    void categories();
    void exchange();
    void employees();
    void reminders();
    void settings();
    void operators();
    void appointments();
    void everything();
    // After the last signal of one commit (or of one change made outside a
    // transaction): a list that heard several kinds re-reads once, here.
    void settled();

public:
    // Emits changed() and the signal of the kind. Database calls it after commit.
    void announce(Kind kind, const QString &card = {});
    void finish() { emit settled(); }
};
