/*
 * Sends a change twice, first as the general changed() and then as the signal of its kind, so that
 * a listener can connect to either.
 */
#include "core/Changes.h"

void Changes::announce(Kind kind, const QString &card)
{
    emit changed(kind, card);
    // There is no default branch, which lets the compiler warn when a new Kind has no case here.
    switch (kind) {
    case Kind::Members: emit members(); break;
    case Kind::Member: emit member(card); break;
    case Kind::Consumption: emit consumption(card); break;
    case Kind::Recharges: emit recharges(card); break;
    case Kind::Goods: emit goods(); break;
    case Kind::Categories: emit categories(); break;
    case Kind::Exchange: emit exchange(); break;
    case Kind::Employees: emit employees(); break;
    case Kind::Reminders: emit reminders(); break;
    case Kind::Settings: emit settings(); break;
    case Kind::Operators: emit operators(); break;
    case Kind::Appointments: emit appointments(); break;
    case Kind::Everything: emit everything(); break;
    }
}
