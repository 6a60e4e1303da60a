#pragma once
// Member search: the advanced query's inputs turned into a query over the
// member roster, and the member tree page's panel.

#include "core/MemberRoster.h"
#include "core/Outcome.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace db { class Database; }

namespace membersearch {

// The eighteen conditions of "高级查询", in the dialog's order.
enum Condition {
    Card, Name, Sex, Level, Method, Points, Cumulative, Balance, Joined, Born,
    Phone, State, Address, Other, DocType, DocNo, Job, Email, kConditions
};
// The check box captions, in that order.
QString caption(Condition c);

// The dialog's inputs as the window holds them.
struct QueryInput {
    std::array<bool, kConditions> ticked{};
    std::array<QString, kConditions> text;  // texts, chosen items, typed numbers
    std::array<QString, kConditions> op;    // "=", ">" or "<" for points and amounts
    std::array<QDate, kConditions> from, to;
};

// The query of the ticked conditions; a number that is not one is refused
// (focus: the condition's input, "input<N>").
struct Built {
    Outcome outcome;
    roster::Query query;
};
Built build(const QueryInput &in);

// The panel "当前会员信息" of a member, re-read by card number; nothing when
// the card is gone.
struct Panel {
    QString card, name, joined, level, points, cumulative;
};
std::optional<Panel> readPanel(const db::Database &db, const QString &card);

}  // namespace membersearch
