#include "reports/GoodsStatistics.h"

#include "core/Money.h"
#include "goods/Catalogue.h"
#include "reports/Statistics.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace goodsstats {

QString exchanges()
{
    return QStringLiteral(
        "select [会员卡号],[会员姓名],[兑换日期],[商品编号],[商品名称],[兑换数量],[兑换分数] from [兑换商品记录] "
        "where [兑换日期]>=:time1 and [兑换日期]<=:time2 order by [兑换日期]");
}

QString priceTimesQuantity(const QString &price, const QString &quantity)
{
    // Cents times thousandths is an exact whole number of 1/1000 cents; it is
    // brought to the cent once, ties to even, as line amounts are.
    const QString x = QStringLiteral("(cast(round(") + price + QStringLiteral("*100) as bigint)*cast(round(") + quantity
                      + QStringLiteral("*1000) as bigint))");
    const QString whole = x + QStringLiteral("/1000");
    const QString rest = QStringLiteral("abs(") + x + QStringLiteral(" % 1000)");
    return QStringLiteral("((") + whole + QStringLiteral("+case when ") + rest + QStringLiteral(">500 or (") + rest
           + QStringLiteral("=500 and (") + whole + QStringLiteral(") % 2<>0) then (case when ") + x
           + QStringLiteral("<0 then -1 else 1 end) else 0 end)/100.0)");
}

QString stock()
{
    return QStringLiteral(
               "select [商品编号],[商品名称],[单位],[预售单价],[进货单价],[数量],%1 as [库存总价],[最低折扣],"
               "[所属类别] from [商品信息] order by [编号]")
        .arg(priceTimesQuantity(QStringLiteral("[进货单价]"), QStringLiteral("[数量]")));
}

QString movements(const db::Database &db)
{
    return QStringLiteral(
               "select j.[日期] as [日期],j.[商品编号] as [商品编号],g.[商品名称] as [商品名称],g.[进货单价] as [进价],"
               "g.[预售单价] as [售价],j.[数量] as [进货数量],%1 as [进货总价],g.[所属类别] as [所属类别],"
               "j.[操作员] as [操作员],j.[备注] as [备注] from [商品进退单] j join [商品信息] g on g.[商品编号]=j.[商品编号] "
               "where j.[日期]>=:time1 and j.[日期]<=:time2 order by j.[日期],j.%2")
        .arg(priceTimesQuantity(QStringLiteral("g.[进货单价]"), QStringLiteral("j.[数量]")), db.rowKey());
}

QString soldLines()
{
    return QStringLiteral(
        "select [商品编号],[商品名称],[所属类别],[数量],[折后金额] from [消费商品] "
        "where [消费日期]>=:time1 and [消费日期]<=:time2");
}

db::Rows soldSummary(const db::Database &db, const db::Params &range)
{
    // Summed here rather than by the engine's group by, which takes several
    // times as long over a year of lines. A line finds its group by the
    // goods number's bytes as read (no key made a line); the few groups of a
    // number with another name or category follow one another from it.
    struct Group {
        QByteArray number, name, category;
        num::Quantity quantity;
        num::Money amount;
        int next = -1;  // the next group of the same number
    };
    // The groups of one run of days; the runs are read at once and added up.
    struct Groups {
        std::vector<Group> groups;
        std::unordered_map<std::string_view, int> byNumber;
        void add(QByteArrayView number, QByteArrayView name, QByteArrayView category, num::Quantity quantity,
                 num::Money amount)
        {
            const auto it = byNumber.find(std::string_view(number.data(), size_t(number.size())));
            int at = it == byNumber.end() ? -1 : it->second, before = -1;
            while (at >= 0 && (groups[at].name != name || groups[at].category != category))
                before = std::exchange(at, groups[at].next);
            if (at < 0) {
                at = int(groups.size());
                groups.push_back({number.toByteArray(), name.toByteArray(), category.toByteArray(), {}, {}});
                if (before >= 0)
                    groups[before].next = at;
                else  // the key on the group's own bytes, which stay where they are
                    byNumber.emplace(std::string_view(groups[at].number.constData(), size_t(groups[at].number.size())),
                                     at);
            }
            Group &g = groups[at];
            g.quantity += quantity;
            g.amount += amount;
        }
    };
    const QList<db::Params> parts = stats::DayRange::partsOf(db, range);
    std::vector<Groups> read(size_t(parts.size()));
    db.forEachOf(soldLines(), parts, {}, [&](int p, const db::RowView &l) {
        read[size_t(p)].add(l.utf8(0), l.utf8(1), l.utf8(2), l.quantity(3), l.money(4));
    });
    // Sums are exact: the runs add up in any order.
    Groups &all = read[0];
    for (size_t p = 1; p < read.size(); ++p)
        for (const Group &g : read[p].groups)
            all.add(g.number, g.name, g.category, g.quantity, g.amount);
    const std::vector<Group> &groups = all.groups;
    struct Shown {
        QString number, name, category;
        const Group *sums;
    };
    std::vector<Shown> shown;
    shown.reserve(groups.size());
    for (const Group &g : groups)
        shown.push_back({QString::fromUtf8(g.number), QString::fromUtf8(g.name), QString::fromUtf8(g.category), &g});
    std::stable_sort(shown.begin(), shown.end(), [](const Shown &a, const Shown &b) {
        if (a.number != b.number)
            return a.number < b.number;
        if (a.name != b.name)
            return a.name < b.name;
        return a.category < b.category;
    });
    db::Rows out;
    out.columns = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("消费数量"),
                   QStringLiteral("合计金额"), QStringLiteral("所属类别")};
    out.rows.reserve(qsizetype(shown.size()));
    for (const Shown &s : shown)
        out.rows.append({s.number, s.name, s.sums->quantity.toStored(), s.sums->amount.toStored(), s.category});
    return out;
}

QString soldDetail(const QString &condition)
{
    return QStringLiteral(
               "select [消费日期],[所属类别],[商品编号],[商品名称],[单价],[数量],[折扣率],[折后金额],[操作员] from [消费商品] "
               "where [消费日期]>=:time1 and [消费日期]<=:time2")
         + condition + QStringLiteral(" order by [消费日期]");
}

QStringList categoryChoices(const db::Database &db)
{
    return QStringList{QStringLiteral("所有类别")} + goods::categoryNames(db);
}

}  // namespace goodsstats
