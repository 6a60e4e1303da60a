#pragma once
// What every command must leave true, whatever it did and wherever it was
// stopped (a kill, a power cut, a random day at the desk).

#include "core/Database.h"

#include <QMap>
#include <QStringList>

namespace invariants {

// Every stored amount is a whole number of cents, exactly.
QStringList wholeCents(const db::Database &db);
// Lines, shares and hang rows without their record; counts, stock and
// balances below zero; a consumption number used twice.
QStringList structure(const db::Database &db);
// Per card: the balance, cumulative consumption, points and counts less what
// the rows add up to (recharges, records, exchanges, counts held). A transfer leaves no row, so these are compared before
// and after a command, not against zero.
QStringList cardDrift(const db::Database &db);

// The same figures by card, for a trial that knows what its transfers moved:
// balance in cents, the rest as they are.
struct Drift {
    qint64 balance = 0, spent = 0, points = 0, counts = 0;
    bool operator==(const Drift &) const = default;
};
QMap<QString, Drift> cardDrifts(const db::Database &db);
// A goods' stock plus what the lines of every record took of it (a sale
// takes, a return gives back, a deleted record is gone with its lines).
double stockDrift(const db::Database &db, const QString &goods);

}  // namespace invariants
