/*
 * Checks a database with SQL and returns what it finds as text or numbers, changing nothing. Two
 * functions run fixed tables of checks and return a list of faults, empty when there are none. The
 * drift functions instead subtract what the detail rows add up to from the stored totals, or add
 * it back for stock, so their results mean something only when taken before and after a command.
 */
#include "tests/Invariants.h"

#include <QVariant>

namespace invariants {

namespace {

// The first string is the table and the rest are its money columns, so the loop in wholeCents
// starts at index 1.
const QStringList kMoneyColumns[] = {
    {"会员信息", "卡内余额", "累计消费", "积分余额"},
    {"会员消费", "消费金额", "储值卡", "现金", "信用卡", "微信", "支付宝", "代金券"},
    {"消费商品", "单价", "合计金额", "折后金额"},
    {"会员充值", "交费金额", "实际到账"},
    {"挂帐单", "挂帐金额"},
};

// Each statement names the first offending row, or none.
struct Rule {
    const char *what;
    const char *sql;
};
// structure appends " limit 1" to each statement, so none may end in a limit or a semicolon; after
// a "union all" it covers both halves. The "is not null" filters matter: "not in" over a list
// holding a null is never true, and would hide the orphans.
const Rule kRules[] = {
    {"a line without its record",
     "select [消费编号] from [消费商品] where [消费编号] not in (select [消费编号] from [会员消费] where [消费编号] is not null)"},
    {"a commission share without its record",
     "select [消费编号] from [员工提成] where [消费编号] not in (select [消费编号] from [会员消费] where [消费编号] is not null)"},
    {"a hang row without its hung record",
     "select [挂帐单号] from [挂帐单] where [挂帐单号] not in (select [消费编号] from [会员消费] where [结帐状态]='挂单')"},
    {"a record of a card that is not there",
     "select [会员卡号] from [会员消费] where [会员卡号] not in (select [会员卡号] from [会员信息])"},
    {"a recharge of a card that is not there",
     "select [会员卡号] from [会员充值] where [会员卡号] not in (select [会员卡号] from [会员信息])"},
    {"counts below zero",
     "select [会员卡号] from [会员计次充值] where [可用次数]<0 union all "
     "select [会员卡号] from [会员信息] where [剩余次数]<0"},
    {"a balance below zero", "select [会员卡号] from [会员信息] where [卡内余额]<0"},
    {"points below zero", "select [会员卡号] from [会员信息] where [会员积分]<0"},
    {"stock below zero", "select [商品编号] from [商品信息] where [数量]<0 union all "
                         "select [商品编号] from [兑换商品] where [库存数量]<0"},
    {"a consumption number used twice",
     "select [消费编号] from [会员消费] where [消费编号] is not null group by [消费编号] having count(*)>1"},
    {"a card number used twice", "select [会员卡号] from [会员信息] group by [会员卡号] having count(*)>1"},
};

}  // namespace

QStringList wholeCents(const db::Database &db)
{
    QStringList faults;
    for (const QStringList &t : kMoneyColumns)
        for (int c = 1; c < t.size(); ++c) {
            // A value passes only if it equals its own rounding: 12.344 gives 1234.4, then 1234,
            // then 12.34, and is reported. A null compares as null and is passed over.
            const QVariant bad = db.scalar(
                QStringLiteral("select [%2] from [%1] where [%2] <> round([%2]*100)/100.0 limit 1").arg(t[0], t[c]));
            // Seventeen digits tell any two doubles apart; with fewer, 0.30000000000000004 would
            // print as a harmless 0.3.
            if (bad.isValid())
                faults << QStringLiteral("%1.%2 holds %3, not whole cents")
                              .arg(t[0], t[c], QString::number(bad.toDouble(), 'g', 17));
        }
    return faults;
}

QStringList structure(const db::Database &db)
{
    QStringList faults;
    for (const Rule &r : kRules) {
        const QVariant bad = db.scalar(QString::fromUtf8(r.sql) + QStringLiteral(" limit 1"));
        if (bad.isValid())
            faults << QString::fromUtf8(r.what) + QStringLiteral(": ") + bad.toString();
    }
    return faults;
}

// A stored balance of 80.00 with 100.00 recharged and 20.00 paid from the card gives 8000 - 10000
// + 2000 = 0. Each row is rounded to cents before the sum, so fractions can't pile up. A sum over
// no rows is null, which coalesce turns into 0.
QMap<QString, Drift> cardDrifts(const db::Database &db)
{
    // All in cents (counts and points as they are), so that equal means equal.
    const db::Rows r = db.query(QStringLiteral(
        "select m.[会员卡号] as card, "
        "round(m.[卡内余额]*100) - coalesce((select sum(round([实际到账]*100)) from [会员充值] where [会员卡号]=m.[会员卡号]),0)"
        " + coalesce((select sum(round([储值卡]*100)) from [会员消费] where [会员卡号]=m.[会员卡号]),0) as balance, "
        "round(m.[累计消费]*100) - coalesce((select sum(round([消费金额]*100)) from [会员消费] where [会员卡号]=m.[会员卡号]),0)"
        " as spent, "
        "m.[会员积分] - coalesce((select sum([所得积分]) from [会员消费] where [会员卡号]=m.[会员卡号]),0)"
        " + coalesce((select sum([兑换分数]) from [兑换商品记录] where [会员卡号]=m.[会员卡号]),0) as points, "
        "m.[剩余次数] - coalesce((select sum([可用次数]) from [会员计次充值] where [会员卡号]=m.[会员卡号]),0) as counts "
        "from [会员信息] m order by m.[会员卡号]"));
    QMap<QString, Drift> out;
    // A card number found twice keeps only its last row here; structure reports the duplicate.
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.text(i, "card"),
                   {r.integer(i, "balance"), r.integer(i, "spent"), r.integer(i, "points"), r.integer(i, "counts")});
    return out;
}

QStringList cardDrift(const db::Database &db)
{
    QStringList out;
    const QMap<QString, Drift> all = cardDrifts(db);
    for (auto it = all.begin(); it != all.end(); ++it)
        out << QStringLiteral("%1 balance %2 spent %3 points %4 counts %5")
                   .arg(it.key())
                   .arg(it->balance)
                   .arg(it->spent)
                   .arg(it->points)
                   .arg(it->counts);
    return out;
}

// Stock 7 with 3 sold gives 10; after selling 2 more, 5 + 5 is still 10.
double stockDrift(const db::Database &db, const QString &goods)
{
    return db.scalar(QStringLiteral("select [数量] + coalesce((select sum([数量]) from [消费商品] where [商品编号]=:spbh),0) "
                                    "from [商品信息] where [商品编号]=:spbh"),
                     {{"spbh", goods}})
        .toDouble();
}

}  // namespace invariants
