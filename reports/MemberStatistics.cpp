#include "reports/MemberStatistics.h"

#include "reports/Statistics.h"

#include <QDate>
#include <QMap>

namespace stats {

const QStringList &memberChartChoices()
{
    static const QStringList l = {QStringLiteral("按会员卡等级"), QStringLiteral("按出生日期"),
                                  QStringLiteral("按优惠方式"), QStringLiteral("按职业单位")};
    return l;
}

QString birthYearKey(const QVariant &birthDate)
{
    // The stored text's first four digits; nothing parsed per member.
    QString keep;
    const QStringView day = cellDay(birthDate, keep);
    if (day.isEmpty() || day.front() == QLatin1Char('0'))
        return kNotFilled;
    return day.first(4).toString();
}

namespace {

// Counts per value of one column; an empty value and a missing one are one
// group, "未填".
QList<Bar> grouped(const db::Database &db, const QString &column)
{
    const db::Rows r = db.query(QStringLiteral("select [%1],count([会员卡号]) as [人数] from [会员信息] group by [%1]")
                                    .arg(column));
    QList<Bar> out;
    qsizetype blank = -1;
    for (const QVariantList &row : r.rows) {
        QString label = row.value(0).toString().trimmed();
        if (label.isEmpty()) {
            if (blank >= 0) {
                out[blank].count += row.value(1).toLongLong();
                continue;
            }
            blank = out.size();
            label = kNotFilled;
        }
        out.append({label, row.value(1).toLongLong()});
    }
    return out;
}

QList<Bar> birthYears(db::Database &db)
{
    QMap<QString, qint64> counts;
    const db::Rows members = db.query(QStringLiteral("select [出生日期] from [会员信息] order by [会员卡号]"));
    for (const QVariantList &row : members.rows)
        ++counts[birthYearKey(row.value(0))];

    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [出生日期统计]"));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        db.exec(QStringLiteral("insert into [出生日期统计] ([出生日期],[人数]) values(:csrq,:rs)"),
                {{QStringLiteral("csrq"), it.key()}, {QStringLiteral("rs"), it.value()}});
    tx.commit();

    QList<Bar> out;
    const db::Rows r = db.query(QStringLiteral("select * from [出生日期统计] order by [出生日期]"));
    for (int i = 0; i < r.count(); ++i)
        out.append({r.text(i, QStringLiteral("出生日期")), r.integer(i, QStringLiteral("人数"))});
    return out;
}

}  // namespace

QList<Bar> memberChart(db::Database &db, MemberChart chart)
{
    switch (chart) {
    case MemberChart::ByLevel: return grouped(db, QStringLiteral("会员卡等级"));
    case MemberChart::ByBirthYear: return birthYears(db);
    case MemberChart::ByDiscount: return grouped(db, QStringLiteral("优惠方式"));
    case MemberChart::ByOccupation: return grouped(db, QStringLiteral("单位职业"));
    }
    return {};
}

}  // namespace stats
