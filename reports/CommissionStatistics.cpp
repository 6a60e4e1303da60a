#include "reports/CommissionStatistics.h"

#include <QHash>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>
#include <vector>

namespace stats {

namespace {

using Wide = __int128;

// Exact amounts of a share in units of 1e-13 yuan: cents × thousandths ×
// millionths of a percent, so a cent is 1e11 units.
constexpr qint64 kUnitsPerCent = 100000000000LL;
// Cents × thousandths (a service amount) is 1e-5 yuan: a cent is 1000 of them.
constexpr qint64 kServicePerCent = num::Quantity::kScale;

Wide commissionUnits(qint64 kind, num::Rate ratio, num::Quantity quantity, num::Money amountPerItem)
{
    if (kind == 1)
        return Wide(amountPerItem.cents()) * quantity.milli() * ratio.micro();
    // Thousandths × millionths of a yuan are 1e-9 yuan.
    return Wide(quantity.milli()) * ratio.micro() * 10000;
}

// units ÷ per to whole cents, ties to even.
num::Money centsHalfEven(Wide units, qint64 per)
{
    Wide q = units / per;
    const Wide r = units % per;
    const Wide twice = (r < 0 ? -r : r) * 2;
    if (twice > per || (twice == per && q % 2 != 0))
        q += units < 0 ? -1 : 1;
    return num::Money::fromCents(qint64(q));
}

struct Share {
    qint64 rowid;
    int employee;     // place in the names read
    Wide service;     // cents × thousandths
    Wide commission;  // 1e-13 yuan
};

}  // namespace

num::Money commissionOf(qint64 kind, num::Rate ratio, num::Quantity quantity, num::Money amountPerItem)
{
    return centsHalfEven(commissionUnits(kind, ratio, quantity, amountPerItem), kUnitsPerCent);
}

void buildCommissionSummary(db::Database &db, const DayRange &range)
{
    // Read on the date index in runs of days at once, then walk in table
    // order: the running commission is rounded after each addition, so the
    // order counts. The few employees' names are kept once, looked up by the
    // bytes read.
    const QList<db::Params> parts = range.partParams(db);
    std::vector<std::vector<Share>> read(size_t(parts.size()));
    std::vector<QList<QByteArray>> partNames(size_t(parts.size()));
    std::vector<QHash<QByteArray, int>> partIndex(size_t(parts.size()));
    db.forEachOf(commissionRowsQuery(db), parts, {}, [&](int p, const db::RowView &r) {
                     QList<QByteArray> &names = partNames[size_t(p)];
                     QHash<QByteArray, int> &nameIndex = partIndex[size_t(p)];
                     const QByteArrayView name = r.utf8(1);
                     auto it = nameIndex.constFind(QByteArray::fromRawData(name.data(), name.size()));
                     if (it == nameIndex.constEnd()) {
                         names << name.toByteArray();
                         it = nameIndex.insert(names.last(), int(names.size() - 1));
                     }
                     const num::Money amount = r.money(2);
                     const num::Quantity quantity = r.quantity(3);
                     read[size_t(p)].push_back({r.integer(0), it.value(), Wide(amount.cents()) * quantity.milli(),
                                                commissionUnits(r.integer(5), r.rate(4), quantity, amount)});
                 });
    // One list of names; each part's places in it.
    QList<QByteArray> names;
    QHash<QByteArray, int> nameIndex;
    std::vector<Share> shares;
    shares.reserve(std::accumulate(read.begin(), read.end(), size_t(0),
                                   [](size_t n, const std::vector<Share> &v) { return n + v.size(); }));
    for (size_t p = 0; p < read.size(); ++p) {
        std::vector<int> place;
        for (const QByteArray &n : partNames[p]) {
            auto it = nameIndex.constFind(n);
            if (it == nameIndex.constEnd()) {
                names << n;
                it = nameIndex.insert(n, int(names.size() - 1));
            }
            place.push_back(it.value());
        }
        for (Share s : read[p]) {
            s.employee = place[size_t(s.employee)];
            shares.push_back(s);
        }
        std::vector<Share>().swap(read[p]);
    }
    auto byRow = [](const Share &a, const Share &b) { return a.rowid < b.rowid; };
    if (!std::is_sorted(shares.begin(), shares.end(), byRow))
        std::sort(shares.begin(), shares.end(), byRow);

    struct Sum {
        Wide service = 0;
        num::Money commission;
        bool seen = false;
    };
    std::vector<int> order;
    std::vector<Sum> sums(names.size());
    for (const Share &s : shares) {
        Sum &sum = sums[s.employee];
        if (!std::exchange(sum.seen, true))
            order.push_back(s.employee);
        sum.service += s.service;
        // The running total is whole cents; the share is added exactly and
        // the sum rounded to the cent.
        sum.commission = centsHalfEven(Wide(sum.commission.cents()) * kUnitsPerCent + s.commission, kUnitsPerCent);
    }

    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [员工提成汇总]"));
    for (const int e : order)
        db.exec(QStringLiteral("insert into [员工提成汇总] ([员工姓名],[服务总额],[提成金额]) values(:ygxm,:fwze,:tcje)"),
                {{QStringLiteral("ygxm"), QString::fromUtf8(names.at(e))},
                 {QStringLiteral("fwze"), centsHalfEven(sums[e].service, kServicePerCent).toStored()},
                 {QStringLiteral("tcje"), sums[e].commission.toStored()}});
    tx.commit();
}

ListRows buildCommissionDetail(db::Database &db, const QString &employee, const DayRange &range)
{
    // The goods name comes from the bill line the share was booked on; a
    // line that is gone leaves it empty. Read in runs of days at once, then
    // put in table order.
    const QList<db::Params> parts = range.partParams(db, {{QStringLiteral("ygxm"), employee}});
    struct Line {
        qint64 key;
        bool dayNull;
        QByteArray day, card, name, item;  // as stored
        bool byRatio;
        num::Money total;
        num::Rate ratio;
        num::Money commission;
    };
    std::vector<std::vector<Line>> read(size_t(parts.size()));
    db.forEachOf(commissionEmployeeRowsQuery(db), parts, {}, [&](int part, const db::RowView &r) {
            const num::Quantity quantity = r.quantity(3);
            const num::Money amount = r.money(4);
            const num::Rate ratio = r.rate(5);
            const qint64 kind = r.integer(6);
            const bool byRatio = kind == 1;
            const QByteArray day = r.utf8(0).toByteArray(), card = r.utf8(1).toByteArray(),
                             name = r.utf8(2).toByteArray(), item = r.utf8(7).toByteArray();
            read[size_t(part)].push_back({r.integer(8), r.isNull(0), day, card, name, item, byRatio,
                                          amount.times(quantity, num::Round::HalfEven),
                                          byRatio ? ratio : num::Rate(), commissionOf(kind, ratio, quantity, amount)});
        });
    std::vector<Line> lines;
    for (auto &part : read)
        std::move(part.begin(), part.end(), std::back_inserter(lines));
    read.clear();
    auto byRow = [](const Line &a, const Line &b) { return a.key < b.key; };
    if (!std::is_sorted(lines.begin(), lines.end(), byRow))
        std::sort(lines.begin(), lines.end(), byRow);
    static const QByteArray byRatio = kByRatio.toUtf8(), byAmount = kByAmount.toUtf8();
    // A line's cells in the detail's column order, for its row and the list.
    auto cellsOf = [&](const Line &l, auto &&null, auto &&text, auto &&number) {
        if (l.dayNull)
            null();
        else
            text(l.day);
        text(l.card);
        text(l.name);
        text(l.item);
        text(l.byRatio ? byRatio : byAmount);
        number(l.total.toStoredDouble());
        number(l.ratio.toStoredDouble());
        number(l.commission.toStoredDouble());
    };
    // One statement prepared once for every row.
    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [员工提成明细]"));
    db.execEach(QStringLiteral("insert into [员工提成明细] ([日期],[会员卡号],[会员姓名],[消费项目],[提成类型],[消费总额],"
                               "[提成比例],[提成金额]) values(:rq,:hykh,:hyxm,:xfxm,:tclx,:xfze,:tcbl,:tcje)"),
                qsizetype(lines.size()), [&](qsizetype i, db::RowBind &row) {
                    cellsOf(lines[size_t(i)], [&] { row.null(); }, [&](QByteArrayView t) { row.text(t); },
                            [&](double v) { row.number(v); });
                });
    tx.commit();

    // The rows as commissionDetailQuery lists them (by day, NULL first,
    // then in the order written), made here rather than read back.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Line &x = lines[a], &y = lines[b];
        if (x.dayNull != y.dayNull)
            return x.dayNull;
        return x.day < y.day;
    });
    ListRows out({QStringLiteral("日期"), QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("消费项目"),
                  QStringLiteral("提成类型"), QStringLiteral("消费总额"), QStringLiteral("提成比例"), QStringLiteral("提成金额")});
    for (const size_t i : order) {
        cellsOf(lines[i], [&] { out.addNull(); }, [&](QByteArrayView t) { out.addText(t); },
                [&](double v) { out.addNumber(v); });
        out.endRow();
    }
    return out;
}

void clearCommissionDetail(db::Database &db) { db.exec(QStringLiteral("delete from [员工提成明细]")); }

void clearCommission(db::Database &db)
{
    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [员工提成汇总]"));
    db.exec(QStringLiteral("delete from [员工提成明细]"));
    tx.commit();
}

}  // namespace stats
