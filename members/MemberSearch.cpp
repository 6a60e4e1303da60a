/*
 * Turns the advanced query's raw inputs into a roster query, and reads one member's panel from the
 * database. build() looks only at ticked conditions and stops at the first bad number, returning a
 * refusal that names the input to focus.
 */
#include "members/MemberSearch.h"

#include "core/Database.h"
#include "core/Money.h"
#include "core/Numbers.h"

namespace membersearch {

QString caption(Condition c)
{
    // The entries are indexed by Condition, so their order must follow the enum exactly.
    // kConditions is the count and has no caption.
    static const char *const captions[kConditions] = {
        "会员卡号", "会员姓名", "性    别", "会员等级", "优惠方式", "会员积分", "累计消费", "卡内余额", "加入日期",
        "出生日期", "联系电话", "会员状态", "联系地址", "其它信息", "证件类型", "证件号码", "单位职业", "电子邮件"};
    return QString::fromUtf8(captions[c]);
}

namespace {

std::optional<roster::Compare> compareOf(const QString &op)
{
    if (op == QLatin1String("="))
        return roster::Compare::Equal;
    if (op == QLatin1String(">"))
        return roster::Compare::Greater;
    if (op == QLatin1String("<"))
        return roster::Compare::Less;
    return std::nullopt;
}

// The number is the enum value: Points is 5, so its input is "input5". Moving an enum entry
// changes these names.
QString focusOf(Condition c) { return QStringLiteral("input%1").arg(int(c)); }

}  // namespace

Built build(const QueryInput &in)
{
    Built b{Outcome::done(), {}};
    roster::Query &q = b.query;
    auto text = [&](Condition c) { return in.text[c].trimmed(); };
    auto on = [&](Condition c) { return in.ticked[c]; };
    // Each condition is paired with the address of its field in b.query, so a new text condition
    // needs just one more pair.
    for (auto [c, slot] : {std::pair{Card, &q.card}, {Name, &q.name}, {Phone, &q.phone}, {Address, &q.address},
                           {Other, &q.other}, {DocType, &q.docType}, {DocNo, &q.docNo}, {Job, &q.job},
                           {Email, &q.email}, {Sex, &q.sex}, {Level, &q.level}, {Method, &q.method},
                           {State, &q.state}})
        if (on(c))
            *slot = text(c);
    if (on(Points)) {
        // A ticked but blank number counts as 0, so "=" with no number finds members with zero
        // points.
        const QString t = text(Points).isEmpty() ? QStringLiteral("0") : text(Points);
        const auto v = num::parseInteger(t);
        const auto op = compareOf(in.op[Points]);
        if (!v || !op)
            return {Outcome::refuse(num::notANumber(caption(Points)), Icon::Error, focusOf(Points)), {}};
        q.points = roster::NumberCondition{*op, *v};
    }
    for (auto [c, slot] : {std::pair{Cumulative, &q.cumulative}, {Balance, &q.balance}}) {
        if (!on(c))
            continue;
        const QString t = text(c).isEmpty() ? QStringLiteral("0") : text(c);
        const auto op = compareOf(in.op[c]);
        if (!op)
            return {Outcome::refuse(num::notANumber(caption(c)), Icon::Error, focusOf(c)), {}};
        // Amounts are compared in whole cents, so 12.50 becomes 1250. The parse error decides
        // whether the message speaks of the range or of a text that is no number.
        num::ParseError why{};
        const auto v = num::Money::parse(t, &why);
        if (!v)
            return {Outcome::refuse(why == num::ParseError::OutOfRange ? num::outOfRange(caption(c))
                                                                       : num::notANumber(caption(c)),
                                    Icon::Error, focusOf(c)),
                    {}};
        *slot = roster::NumberCondition{*op, v->cents()};
    }
    for (auto [c, slot] : {std::pair{Joined, &q.joined}, {Born, &q.born}})
        if (on(c))
            *slot = roster::DateRange{in.from[c], in.to[c]};
    return b;
}

std::optional<Panel> readPanel(const db::Database &db, const QString &card)
{
    const db::Rows r = db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
    if (r.isEmpty())
        return std::nullopt;
    Panel p;
    p.card = r.text(0, QStringLiteral("会员卡号"));
    p.name = r.text(0, QStringLiteral("会员姓名"));
    // The first ten characters are the date: "2024-05-01 10:30:00" is shown as "2024-05-01".
    p.joined = r.text(0, QStringLiteral("加入日期")).left(10);
    p.level = r.text(0, QStringLiteral("会员卡等级"));
    p.points = QString::number(r.integer(0, QStringLiteral("会员积分"))) + QStringLiteral("分");
    p.cumulative = r.money(0, QStringLiteral("累计消费")).yuanText();
    return p;
}

}  // namespace membersearch
