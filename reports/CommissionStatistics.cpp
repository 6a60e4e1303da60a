#include "reports/CommissionStatistics.h"

#include <QHash>
#include <algorithm>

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
    QString employee;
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
    // Read on the date index, then walk in table order: the running
    // commission is rounded after each addition, so the order counts.
    QList<Share> shares;
    db.forEach(QStringLiteral("select %1,[员工姓名],[消费金额],[数量],[提成比例],[提成类别] "
                              "from [员工提成] where [日期]>=:time1 and [日期]<=:time2").arg(db.rowKey()),
               range.params(), [&](const db::RowView &r) {
                   const num::Money amount = r.money(2);
                   const num::Quantity quantity = r.quantity(3);
                   shares.append({r.integer(0), r.text(1), Wide(amount.cents()) * quantity.milli(),
                                  commissionUnits(r.integer(5), r.rate(4), quantity, amount)});
               });
    std::sort(shares.begin(), shares.end(), [](const Share &a, const Share &b) { return a.rowid < b.rowid; });

    struct Sum {
        Wide service = 0;
        num::Money commission;
    };
    QStringList order;
    QHash<QString, Sum> sums;
    for (const Share &s : shares) {
        auto it = sums.find(s.employee);
        if (it == sums.end()) {
            order << s.employee;
            it = sums.insert(s.employee, {});
        }
        it->service += s.service;
        // The running total is whole cents; the share is added exactly and
        // the sum rounded to the cent.
        it->commission = centsHalfEven(Wide(it->commission.cents()) * kUnitsPerCent + s.commission, kUnitsPerCent);
    }

    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [员工提成汇总]"));
    for (const QString &e : order)
        db.exec(QStringLiteral("insert into [员工提成汇总] ([员工姓名],[服务总额],[提成金额]) values(:ygxm,:fwze,:tcje)"),
                {{QStringLiteral("ygxm"), e},
                 {QStringLiteral("fwze"), centsHalfEven(sums.value(e).service, kServicePerCent).toStored()},
                 {QStringLiteral("tcje"), sums.value(e).commission.toStored()}});
    tx.commit();
}

void buildCommissionDetail(db::Database &db, const QString &employee, const DayRange &range)
{
    db::Params p = range.params();
    p.insert(QStringLiteral("ygxm"), employee);
    // The goods name comes from the bill line the share was booked on; a
    // line that is gone leaves it empty.
    const db::Rows r = db.query(
        QStringLiteral("select t.[日期],t.[会员卡号],t.[会员姓名],t.[数量],t.[消费金额],t.[提成比例],t.[提成类别],"
                       "(select g.[商品名称] from [消费商品] g where g.[标记编号]=t.[标记编号] limit 1) as [商品名称] "
                       "from [员工提成] t where t.[员工姓名]=:ygxm and t.[日期]>=:time1 and t.[日期]<=:time2 "
                       "order by t.%1").arg(db.rowKey()),
        p);
    QList<db::Params> rows;
    rows.reserve(r.count());
    for (int i = 0; i < r.count(); ++i) {
        const num::Quantity quantity = r.quantity(i, QStringLiteral("数量"));
        const num::Money amount = r.money(i, QStringLiteral("消费金额"));
        const num::Rate ratio = r.rate(i, QStringLiteral("提成比例"));
        const qint64 kind = r.integer(i, QStringLiteral("提成类别"));
        const bool byRatio = kind == 1;
        rows.append({{QStringLiteral("rq"), r.value(i, QStringLiteral("日期"))},
                     {QStringLiteral("hykh"), r.text(i, QStringLiteral("会员卡号"))},
                     {QStringLiteral("hyxm"), r.text(i, QStringLiteral("会员姓名"))},
                     {QStringLiteral("xfxm"), r.text(i, QStringLiteral("商品名称"))},
                     {QStringLiteral("tclx"), byRatio ? kByRatio : kByAmount},
                     {QStringLiteral("xfze"), amount.times(quantity, num::Round::HalfEven).toStored()},
                     {QStringLiteral("tcbl"), (byRatio ? ratio : num::Rate()).toStored()},
                     {QStringLiteral("tcje"), commissionOf(kind, ratio, quantity, amount).toStored()}});
    }
    // One statement prepared once for every row.
    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [员工提成明细]"));
    db.execEach(QStringLiteral("insert into [员工提成明细] ([日期],[会员卡号],[会员姓名],[消费项目],[提成类型],[消费总额],"
                               "[提成比例],[提成金额]) values(:rq,:hykh,:hyxm,:xfxm,:tclx,:xfze,:tcbl,:tcje)"),
                rows);
    tx.commit();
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
