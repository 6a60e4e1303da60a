/*
 * Counts members by one property for the bar charts and supplies the fixed texts for the chart
 * choices and list columns. Three of the charts are a single grouped query, while the birth-year
 * chart reads the stored dates, counts the years in memory and passes the result through a scratch
 * table. Both routes put members without a usable value under the same label, so a chart has one
 * bar for them.
 */
#include "reports/MemberStatistics.h"

#include <QDate>
#include <QMap>

namespace stats {

const QStringList &memberChartChoices()
{
    static const QStringList l = {QStringLiteral("按会员卡等级"), QStringLiteral("按出生日期"),
                                  QStringLiteral("按优惠方式"), QStringLiteral("按职业单位")};
    return l;
}

const QStringList &memberListColumns()
{
    static const QStringList l = {
        QStringLiteral("会员卡号"), QStringLiteral("加入日期"), QStringLiteral("会员姓名"), QStringLiteral("性别"),
        QStringLiteral("优惠方式"), QStringLiteral("会员卡等级"), QStringLiteral("联系地址"), QStringLiteral("其它信息"),
        QStringLiteral("会员积分"), QStringLiteral("累计消费"), QStringLiteral("卡内余额"), QStringLiteral("剩余次数"),
        QStringLiteral("联系电话"), QStringLiteral("固定电话"), QStringLiteral("证件号码"), QStringLiteral("出生日期"),
        QStringLiteral("单位职业"), QStringLiteral("电子邮件"), QStringLiteral("备注")};
    return l;
}

namespace {

// These two overloads let yearOf run on UTF-16 text and on raw UTF-8 bytes alike. The uchar cast
// keeps bytes above 127 from turning negative.
int code(QChar c) { return c.unicode(); }
int code(char c) { return uchar(c); }

// The year of a stored date "yyyy-MM-dd…" (text or its UTF-8 bytes), read
// from its digits; 0 when it is no date or the year is below 1000.
template <typename Text>
int yearOf(Text t)
{
    t = t.trimmed();
    // The length is checked first, so the fixed positions read here and below exist. Anything
    // after the tenth character, such as a time, is ignored.
    if (t.size() < 10 || code(t[4]) != '-' || code(t[7]) != '-')
        return 0;
    int n[3] = {0, 0, 0};
    const int parts[3][2] = {{0, 4}, {5, 7}, {8, 10}};
    for (int p = 0; p < 3; ++p)
        for (int i = parts[p][0]; i < parts[p][1]; ++i) {
            const int c = code(t[i]);
            if (c < '0' || c > '9')
                return 0;
            n[p] = n[p] * 10 + (c - '0');
        }
    // The whole date has to exist, not just the year: "2023-02-29" gives 0, while "2024-02-29"
    // gives 2024.
    if (n[0] < 1000 || !QDate::isValid(n[0], n[1], n[2]))
        return 0;
    return n[0];
}

QString keyOf(int year) { return year > 0 ? QString::number(year) : kNotFilled; }

}  // namespace

// Typed dates and stored text go through the same lower limit of 1000, so both forms of one date
// give the same key.
QString birthYearKey(const QVariant &birthDate)
{
    if (birthDate.typeId() == QMetaType::QDate || birthDate.typeId() == QMetaType::QDateTime)
        return keyOf(birthDate.toDate().year() >= 1000 ? birthDate.toDate().year() : 0);
    return keyOf(yearOf(QStringView(birthDate.toString())));
}

namespace {

// Counts per value of one column; an empty value and a missing one are one
// group, "未填".
QList<Bar> grouped(const db::Database &db, const QString &column)
{
    // A column name cannot be a bound parameter, so it is put into the text. It must come from the
    // literals in memberChart, not from input.
    const db::Rows r = db.query(QStringLiteral("select [%1],count([会员卡号]) as [人数] from [会员信息] group by [%1]")
                                    .arg(column));
    QList<Bar> out;
    qsizetype blank = -1;
    for (const QVariantList &row : r.rows) {
        QString label = row.value(0).toString().trimmed();
        if (label.isEmpty()) {
            // SQL keeps null, '' and blank text as separate groups. If they hold 3, 2 and 1
            // members, the first one adds the bar and the others raise it to 6.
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
    // Counted by year straight from the statement: nothing parsed or
    // allocated per member. A plain table scan: the order of the members
    // does not change the counts.
    QMap<int, qint64> years;
    db.forEach(QStringLiteral("select [出生日期] from [会员信息]"), {},
               [&](const db::RowView &row) { ++years[yearOf(row.utf8(0))]; });
    // Year 0 becomes the label for missing dates here, so the table receives finished keys.
    QMap<QString, qint64> counts;
    for (auto it = years.cbegin(); it != years.cend(); ++it)
        counts[keyOf(it.key())] += it.value();

    // The delete and the inserts are committed together, so the table is not left emptied between
    // them.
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

// The database is not const because the birth-year chart writes to it. The column is chosen by the
// enum value, not by the caption, whose wording can differ from the column name.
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
