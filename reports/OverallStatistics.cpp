/*
 * Adds up the shop's takings for a range of days and turns them into the texts of the page and the
 * printed report. A choice becomes a day range first; readPeriod then runs the bill and recharge
 * statements grouped by desk, and a Period answers for one desk or for all from that single read.
 * Amounts stay whole cents until centsText formats them, so adding up runs and desks brings no
 * rounding. The sold-item list takes a separate path but uses the same range and desk filter.
 */
#include "reports/OverallStatistics.h"

#include "core/Money.h"
#include "core/Numbers.h"
#include "reports/GoodsStatistics.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace overall {

// The refusal is handed on just for typed dates; the other two choices cannot fail and leave it
// untouched.
std::optional<stats::DayRange> period(Choice choice, const QDate &today, const QString &fromText,
                                      const QString &toText, Outcome *refusal)
{
    switch (choice) {
    case Choice::Today:
        return stats::DayRange{today, today};
    case Choice::Month:
        // With today as 2024-05-17 this gives 2024-05-01 to 2024-05-17, not the end of the month.
        return stats::DayRange{QDate(today.year(), today.month(), 1), today};
    case Choice::Range:
        break;
    }
    return stats::parseRange({fromText, QStringLiteral("统计日期（起）"), QStringLiteral("time1")},
                             {toText, QStringLiteral("统计日期（止）"), QStringLiteral("time2")}, refusal);
}

QString periodText(Choice choice, const stats::DayRange &range)
{
    if (choice == Choice::Today)
        return num::dateShown(range.from);
    return range.text();
}

// No desk and a desk with an empty name are different filters: the first takes in every record,
// the second just those without a desk name.
QString deskText(const Desk &desk)
{
    if (!desk)
        return kAllDesks;
    return desk->isEmpty() ? kUnnamedDesk : *desk;
}

// This costs a full read of the period. A caller that needs the figures too can take both from one
// readPeriod.
QStringList desks(const db::Database &db, const stats::DayRange &range) { return readPeriod(db, range).desks; }

// The parameter is added under the same condition that puts :syt into soldItemsQuery, so the two
// must be given the same desk. An empty name is bound as well.
db::Params withDesk(db::Params p, const Desk &desk)
{
    if (desk)
        p.insert(QStringLiteral("syt"), *desk);
    return p;
}

// The filter uses exists instead of a join, so a sold line cannot be repeated by its bill.
// Coalesce lets a null desk match the empty name.
QString soldItemsQuery(const Desk &desk)
{
    if (!desk)
        return goodsstats::soldDetail();
    // A line belongs to the desk of its bill (or return).
    return goodsstats::soldDetail(QStringLiteral(" and exists (select 1 from [会员消费] b where "
                                                 "b.[消费编号]=[消费商品].[消费编号] and coalesce(b.[收银台],'')=:syt)"));
}

namespace {
// A statement of whole sums over a range, its first column the desk: summed
// by desk in runs of days at once, each desk's runs added up.
std::map<QString, std::vector<qint64>> sumsByDesk(const db::Database &db, const QString &sql,
                                                  const stats::DayRange &range, QStringList &columns)
{
    const QList<db::Params> parts = range.partParams(db);
    // Each part adds into its own map, so parts read at the same time do not share one.
    std::vector<std::map<QString, std::vector<qint64>>> runs(size_t(parts.size()));
    // The column names must arrive before the first row, because the row callback sizes its sums
    // by them. The desk column is dropped from the names, which is why the values are read at c +
    // 1.
    db.forEachOf(sql, parts, [&](const QStringList &names) { columns = names.mid(1); },
                 [&](int p, const db::RowView &v) {
                     std::vector<qint64> &sums = runs[size_t(p)][QString::fromUtf8(v.utf8(0))];
                     // A desk met for the first time gets zeros here; for a known one the size
                     // stays the same.
                     sums.resize(size_t(columns.size()));
                     for (int c = 0; c < columns.size(); ++c)
                         sums[size_t(c)] += v.integer(c + 1);
                 });
    std::map<QString, std::vector<qint64>> out;
    for (const auto &run : runs)
        for (const auto &[desk, sums] : run) {
            std::vector<qint64> &total = out[desk];
            total.resize(sums.size());
            for (size_t c = 0; c < sums.size(); ++c)
                total[c] += sums[c];
        }
    return out;
}

// Every figure, field by field.
const std::initializer_list<qint64 Figures::*> kFields = {
    &Figures::cashCents,    &Figures::storedValueCents, &Figures::creditCents,     &Figures::wechatCents,
    &Figures::alipayCents,  &Figures::voucherCents,     &Figures::counts,          &Figures::settledCents,
    &Figures::hungCents,    &Figures::cashPaidCents,    &Figures::wechatPaidCents, &Figures::alipayPaidCents,
    &Figures::givenCents};
}  // namespace

// The query must begin with "select" and end with its where clause: the first word is cut off and
// replaced, and the grouping is appended at the end.
QString byDesk(const QString &figuresQuery)
{
    return QStringLiteral("select coalesce([收银台],'') as [syt],") + figuresQuery.mid(int(qstrlen("select")))
           + QStringLiteral(" group by coalesce([收银台],'')");
}

Figures Period::figures(const Desk &desk) const
{
    // A desk without records in the period gives all zeros.
    if (desk)
        return byDesk.value(*desk);
    Figures all;
    // The total covers just the members listed in kFields, so a new figure has to be added there
    // or it is lost from the sum over all desks.
    for (const Figures &f : byDesk)
        for (qint64 Figures::*field : kFields)
            all.*field += f.*field;
    return all;
}

Period readPeriod(const db::Database &db, const stats::DayRange &range)
{
    // Each statement's columns and the figures they fill.
    using Fields = std::vector<std::pair<const char *, qint64 Figures::*>>;
    // Columns are matched to figures by name, not by position. Both statements use names such as
    // xj and wx, but they fill different figures: takings in the first, recharge payments in the
    // second.
    const std::vector<std::pair<QString, Fields>> sources = {
        {kBillFiguresQuery,
         {{"xj", &Figures::cashCents}, {"czk", &Figures::storedValueCents}, {"xyk", &Figures::creditCents},
          {"wx", &Figures::wechatCents}, {"zfb", &Figures::alipayCents}, {"djq", &Figures::voucherCents},
          {"xfcs", &Figures::counts}, {"yjz", &Figures::settledCents}, {"gd", &Figures::hungCents}}},
        {kRechargeFiguresQuery,
         {{"xj", &Figures::cashPaidCents}, {"wx", &Figures::wechatPaidCents}, {"zfb", &Figures::alipayPaidCents},
          {"zs", &Figures::givenCents}}}};
    Period out;
    for (const auto &[sql, fields] : sources) {
        QStringList columns;
        // A desk found in one table alone still gets an entry, with the other table's figures left
        // at zero. A name the statement does not return gives index -1, which at() turns into an
        // exception.
        for (const auto &[desk, sums] : sumsByDesk(db, byDesk(sql), range, columns))
            for (const auto &[name, field] : fields)
                out.byDesk[desk].*field = sums.at(size_t(columns.indexOf(QLatin1String(name))));
    }
    // A hash has no fixed key order, so the names are sorted.
    out.desks = out.byDesk.keys();
    std::sort(out.desks.begin(), out.desks.end());
    return out;
}

ListRows soldItems(const db::Database &db, const stats::DayRange &range, const Desk &desk)
{
    return ListRows::read(db, soldItemsQuery(desk), range.partParams(db, withDesk({}, desk)));
}

// All desks are read even when one is asked for; the choice is made afterwards in memory.
Figures figures(const db::Database &db, const stats::DayRange &range, const Desk &desk)
{
    return readPeriod(db, range).figures(desk);
}

QString centsText(qint64 cents) { return num::Money::fromCents(cents).twoDecimals(); }

// The order of the entries is the print layout: figuresReport puts the first fifteen into the
// block and whatever follows into the summary.
QList<FigureText> figureTexts(const std::optional<Figures> &f)
{
    const QString zero = QStringLiteral("0.00");
    // Without figures the text is a bare "0.00"; with them a zero amount reads "0.00元", so the two
    // states can be told apart.
    auto money = [&](qint64 Figures::*field) {
        return f ? centsText((*f).*field) + QStringLiteral("元") : zero;
    };
    const QString counts = f ? QString::number(f->counts) + QStringLiteral("次") : zero;
    const QString received = f ? centsText(f->cashReceivedCents()) + QStringLiteral("元") : zero;
    QList<FigureText> out = {
        {QStringLiteral("现金消费："), money(&Figures::cashCents), {}},
        {QStringLiteral("储值卡消费："), money(&Figures::storedValueCents), {}},
        {QStringLiteral("信用卡消费："), money(&Figures::creditCents), {}},
        {QStringLiteral("微信消费："), money(&Figures::wechatCents), {}},
        {QStringLiteral("支付宝消费："), money(&Figures::alipayCents), {}},
        {QStringLiteral("代金券消费："), money(&Figures::voucherCents), {}},
        {QStringLiteral("现金交费："), money(&Figures::cashPaidCents), {}},
        {QStringLiteral("信用卡交费："), zero, QStringLiteral("信用卡交费：0.00元")},
        {QStringLiteral("代金券交费："), zero, QStringLiteral("代金券交费：0.00元")},
        {QStringLiteral("微信交费："), money(&Figures::wechatPaidCents), {}},
        {QStringLiteral("支付宝交费："), money(&Figures::alipayPaidCents), {}},
        {QStringLiteral("交费时赠送："), money(&Figures::givenCents), {}},
        {QStringLiteral("计次消费："), counts, {}},
        {QStringLiteral("消费总金额："), money(&Figures::settledCents), {}},
        {QStringLiteral("实收现金数："), received, {}},
        {QStringLiteral("挂账总金额："), money(&Figures::hungCents), {}},
    };
    // The two fixed entries bring their own printed text, which carries the unit their shown value
    // lacks, so they are skipped here.
    for (FigureText &t : out)
        if (t.printed.isEmpty())
            t.printed = t.caption + t.value;
    return out;
}

QString periodLine(const std::optional<stats::DayRange> &range)
{
    const QString label = QStringLiteral("统计时间：");
    if (!range)
        return label;
    // The first ten characters of the date and time text are the day, so the hours of the range
    // are not printed.
    return label + db::dateTimeText(range->time1()).left(10) + QStringLiteral(" 至 ")
           + db::dateTimeText(range->time2()).left(10);
}

QString operatorLine(const std::optional<QString> &op) { return QStringLiteral("操作员：") + op.value_or(QString()); }

QString deskLine(const Desk &desk) { return desk ? QStringLiteral("收银台：") + deskText(desk) : QString(); }

report::Document figuresReport(const QString &periodLine, const QString &operatorLine,
                               const QList<FigureText> &texts, const QDateTime &printedAt, const QString &deskLine)
{
    report::Document d = report::a4List(QStringLiteral("综合统计数据"));
    d.bodyPt = 11;
    d.grid = false;
    d.pageNumbers = false;
    d.title = {report::Line::centred(QStringLiteral("综合统计数据"), 16, true), report::Line::space(4),
               report::Line::left(periodLine), report::Line::left(operatorLine)};
    if (!deskLine.isEmpty())
        d.title.append(report::Line::left(deskLine));
    d.title.append(report::Line::space(2));
    // An untitled header: only its rule shows, between the lines above and the block.
    for (int c = 0; c < kBlockColumns; ++c)
        d.columns.append({QString(), 62, Qt::AlignLeft});
    // The texts are laid out row by row: row 4, column 2 takes index 4 * 3 + 2 = 14, the last of
    // the block. A shorter list leaves blank cells, because value() returns an empty entry past
    // the end.
    for (int r = 0; r < kBlockRows; ++r) {
        QStringList row;
        for (int c = 0; c < kBlockColumns; ++c)
            row << texts.value(r * kBlockColumns + c).printed;
        d.rows.append(row);
    }
    // Index 15 is the first text after the block; from there on, each gets a line in the summary.
    const int rest = kBlockRows * kBlockColumns;
    d.rowHeightMm = 9;
    d.summary = {report::Line::rule(), report::Line::space(2)};
    for (int i = rest; i < texts.size(); ++i)
        d.summary.append(report::Line::left(texts.at(i).printed));
    d.summary.append(report::Line::space(2));
    d.summary.append(report::Line::left(QStringLiteral("打印时间：") + db::dateTimeText(printedAt)));
    return d;
}

}  // namespace overall
