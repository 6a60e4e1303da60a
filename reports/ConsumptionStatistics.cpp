#include "reports/ConsumptionStatistics.h"

#include "core/MemberRoster.h"
#include "core/MergeRuns.h"
#include "reports/Statistics.h"

#include <algorithm>
#include <array>
#include <deque>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <unordered_map>

namespace stats {

namespace {
// "yyyy-MM-dd 00:00:00", as a day is stored (db::dateText), in buf.
QByteArrayView dayText(const QDate &d, char (&buf)[19])
{
    int y = 0, m = 0, dd = 0;
    d.getDate(&y, &m, &dd);
    if (y < 1000 || y > 9999)
        return db::dateText(d).toUtf8().left(0);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:0", y, m, dd);
    buf[18] = '0';
    return QByteArrayView(buf, 19);
}
// A card's characters from its bytes, in buf (most cards are digits).
QStringView utf16(std::string_view bytes, QString &buf)
{
    buf.resize(qsizetype(bytes.size()));
    QChar *out = buf.data();
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (uchar(bytes[i]) >= 0x80) {
            buf = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            return buf;
        }
        out[i] = QLatin1Char(bytes[i]);
    }
    return buf;
}
}  // namespace

const QStringList &paymentMethods()
{
    static const QStringList l = {QStringLiteral("所有方式"), QStringLiteral("现金"),     QStringLiteral("储值卡"),
                                  QStringLiteral("微信"),     QStringLiteral("支付宝"),   QStringLiteral("信用卡"),
                                  QStringLiteral("代金券"),   QStringLiteral("计次消费"), QStringLiteral("联合")};
    return l;
}

ListRows ranking(db::Database &db, const db::Params &range)
{
    const QList<db::Params> parts = DayRange::partsOf(db, range);
    if (parts.size() == 1)
        return ListRows::read(db, kRankingQuery, range);

    // Each run's sums come in the order of their group (card, name, level;
    // NULL first, then by bytes), their texts kept in one buffer a run.
    struct Sums {
        std::array<std::string_view, 3> texts;  // card, name, level
        std::array<bool, 3> null;
        qint64 bills, cents;
        bool summed;  // a total that is not NULL (bills without an amount have none)
    };
    struct Run {
        std::deque<std::string> texts;  // blocks that never move
        std::vector<Sums> sums;
        std::string_view keep(QByteArrayView b)
        {
            if (texts.empty() || texts.back().size() + size_t(b.size()) > texts.back().capacity()) {
                texts.emplace_back();
                texts.back().reserve(std::max<size_t>(1 << 20, size_t(b.size())));
            }
            std::string &block = texts.back();
            const size_t at = block.size();
            block.append(b.data(), size_t(b.size()));
            return std::string_view(block.data() + at, size_t(b.size()));
        }
    };
    auto groupLess = [](const Sums &a, const Sums &b) {
        for (int c = 0; c < 3; ++c) {
            if (a.null[c] != b.null[c])
                return a.null[c];
            if (a.texts[c] != b.texts[c])
                return a.texts[c] < b.texts[c];  // char_traits<char> compares as unsigned bytes
        }
        return false;
    };
    std::vector<Run> runs(size_t(parts.size()));
    db.forEachOf(kRankingSumsQuery + QStringLiteral(" order by [会员卡号],[会员姓名],[会员卡等级]"), parts, {},
                 [&](int p, const db::RowView &v) {
                     Run &run = runs[size_t(p)];
                     run.sums.push_back({{run.keep(v.utf8(0)), run.keep(v.utf8(1)), run.keep(v.utf8(2))},
                                         {v.isNull(0), v.isNull(1), v.isNull(2)},
                                         v.integer(3),
                                         v.integer(4),
                                         !v.isNull(4)});
                 });

    // The runs merged in group order (the run with the least head next), a
    // group's sums added up: the result comes in card order.
    std::vector<Sums> groups;
    std::vector<size_t> sizes;
    for (const auto &run : runs)
        sizes.push_back(run.sums.size());
    mergeRuns(
        sizes, [&](size_t a, size_t i, size_t b, size_t j) { return groupLess(runs[a].sums[i], runs[b].sums[j]); },
        [&](size_t r, size_t i) {
            const Sums &s = runs[r].sums[i];
            if (!groups.empty() && groups.back().texts == s.texts && groups.back().null == s.null) {
                Sums &g = groups.back();
                g.bills += s.bills;
                g.cents += s.cents;
                g.summed = g.summed || s.summed;
            } else {
                groups.push_back(s);
            }
        });

    // The rows are made in card order, each group with its member: the
    // roster is in card order too, so it is walked along (a card it does not
    // hold there is looked up), and what is read lies side by side. Then
    // they are put in the statement's order.
    MemberRoster &roster = MemberRoster::of(db);
    roster.ensureLoaded();
    ListRows made({QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("加入日期"),
                   QStringLiteral("优惠方式"), QStringLiteral("会员卡等级"), QStringLiteral("会员积分"),
                   QStringLiteral("消费次数"), QStringLiteral("消费总额")});
    struct Ranked {
        bool summed;
        qint64 cents;
        int row;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(groups.size());
    // The few discount methods' bytes, made once (a pooled value's
    // characters stay where they are); the stored form of a join day.
    std::unordered_map<const QChar *, QByteArray> methods;
    char day[19];
    auto text = [&](const Sums &g, int c) {
        if (g.null[c])
            made.addNull();
        else
            made.addText(QByteArrayView(g.texts[c].data(), qsizetype(g.texts[c].size())));
    };
    QString card;
    int cursor = 0;
    for (const Sums &g : groups) {
        if (g.null[0])
            continue;  // no card, no member row
        const QStringView c = utf16(g.texts[0], card);
        while (cursor < roster.count() && roster.text(cursor, roster::Field::Card) < c)
            ++cursor;
        int m = cursor < roster.count() && roster.text(cursor, roster::Field::Card) == c ? cursor : -1;
        if (m < 0)
            m = roster.find(c);
        if (m < 0)
            continue;
        ranked.push_back({g.summed, g.cents, made.count()});
        text(g, 0);
        text(g, 1);
        const QDate joined = roster.date(m, roster::Field::Joined);
        if (joined.isValid())
            made.addText(dayText(joined, day));
        else
            made.addNull();
        const QStringView method = roster.text(m, roster::Field::Method);
        auto known = methods.find(method.data());
        if (known == methods.end())
            known = methods.emplace(method.data(), method.toUtf8()).first;
        made.addText(known->second);
        text(g, 2);
        made.addInteger(roster.number(m, roster::Field::Points));
        made.addInteger(g.bills);
        if (g.summed)
            made.addNumber(double(g.cents) / 100.0);
        else
            made.addNull();
        made.endRow();
    }
    // As the statement orders them: totals descending, NULL last; equal
    // ones stay in group order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.summed != b.summed)
            return a.summed;
        return a.summed && a.cents > b.cents;
    });
    std::vector<int> order;
    order.reserve(ranked.size());
    for (const Ranked &r : ranked)
        order.push_back(r.row);
    return made.picked(order);
}

}  // namespace stats
