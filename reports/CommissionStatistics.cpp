#include "reports/CommissionStatistics.h"

#include "core/Numbers.h"

#include <QHash>
#include <algorithm>

namespace stats {

double commissionOf(qint64 kind, double ratio, double quantity, double amountPerItem)
{
    if (kind == 1)
        return amountPerItem * quantity * ratio / 100.0;
    return quantity * ratio;
}

namespace {
struct Share {
    qint64 rowid;
    QString employee;
    double service, commission;
};
}  // namespace

void buildCommissionSummary(db::Database &db, const DayRange &range)
{
    // Read on the date index, then walk in table order: the running
    // commission is rounded after each addition, so the order counts. The
    // engine works out each row's figures in the same factor order as
    // commissionOf().
    const db::Rows r = db.query(
        QStringLiteral("select rowid,[员工姓名],[消费金额]*[数量],"
                       "case when [提成类别]=1 then [消费金额]*[数量]*[提成比例]/100.0 else [数量]*[提成比例] end "
                       "from [员工提成] where [日期]>=:time1 and [日期]<=:time2"),
        range.params());
    QList<Share> shares;
    shares.reserve(r.count());
    for (const QVariantList &row : r.rows)
        shares.append({row.at(0).toLongLong(), row.at(1).toString(), row.at(2).toDouble(), row.at(3).toDouble()});
    std::sort(shares.begin(), shares.end(), [](const Share &a, const Share &b) { return a.rowid < b.rowid; });

    struct Sum {
        double service = 0;
        double commission = 0;
    };
    QStringList order;
    QHash<QString, Sum> sums;
    for (const Share &s : shares) {
        auto it = sums.find(s.employee);
        if (it == sums.end()) {
            order << s.employee;
            sums.insert(s.employee, {s.service, num::centsHalfEven(s.commission * 100.0)});
        } else {
            it->service += s.service;
            it->commission = num::centsHalfEven((it->commission + s.commission) * 100.0);
        }
    }

    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [员工提成汇总]"));
    for (const QString &e : order)
        db.exec(QStringLiteral("insert into [员工提成汇总] ([员工姓名],[服务总额],[提成金额]) values(:ygxm,:fwze,:tcje)"),
                {{QStringLiteral("ygxm"), e}, {QStringLiteral("fwze"), sums.value(e).service},
                 {QStringLiteral("tcje"), sums.value(e).commission}});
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
                       "order by t.rowid"),
        p);
    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [员工提成明细]"));
    for (int i = 0; i < r.count(); ++i) {
        const double quantity = r.number(i, QStringLiteral("数量"));
        const double amount = r.number(i, QStringLiteral("消费金额"));
        const double ratio = r.number(i, QStringLiteral("提成比例"));
        const bool byRatio = r.integer(i, QStringLiteral("提成类别")) == 1;
        db.exec(QStringLiteral("insert into [员工提成明细] ([日期],[会员卡号],[会员姓名],[消费项目],[提成类型],[消费总额],"
                               "[提成比例],[提成金额]) values(:rq,:hykh,:hyxm,:xfxm,:tclx,:xfze,:tcbl,:tcje)"),
                {{QStringLiteral("rq"), r.value(i, QStringLiteral("日期"))},
                 {QStringLiteral("hykh"), r.text(i, QStringLiteral("会员卡号"))},
                 {QStringLiteral("hyxm"), r.text(i, QStringLiteral("会员姓名"))},
                 {QStringLiteral("xfxm"), r.text(i, QStringLiteral("商品名称"))},
                 {QStringLiteral("tclx"), byRatio ? kByRatio : kByAmount},
                 {QStringLiteral("xfze"), num::centsHalfEven(amount * quantity * 100.0)},
                 {QStringLiteral("tcbl"), byRatio ? ratio : 0.0},
                 {QStringLiteral("tcje"),
                  num::centsHalfEven(commissionOf(r.integer(i, QStringLiteral("提成类别")), ratio, quantity, amount)
                                     * 100.0)}});
    }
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
