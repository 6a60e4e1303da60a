#include "reports/OverallStatistics.h"

#include "core/Money.h"
#include "core/Numbers.h"
#include "reports/GoodsStatistics.h"

#include <algorithm>
#include <vector>

namespace overall {

std::optional<stats::DayRange> period(Choice choice, const QDate &today, const QString &fromText,
                                      const QString &toText, Outcome *refusal)
{
    switch (choice) {
    case Choice::Today:
        return stats::DayRange{today, today};
    case Choice::Month:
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

QString deskText(const Desk &desk)
{
    if (!desk)
        return kAllDesks;
    return desk->isEmpty() ? kUnnamedDesk : *desk;
}

QStringList desks(const db::Database &db, const stats::DayRange &range)
{
    // The few names of each run of days, read at once.
    const QList<db::Params> parts = range.partParams(db);
    std::vector<QStringList> names(size_t(parts.size()));
    db.forEachOf(QStringLiteral("select distinct coalesce([收银台],'') as [syt] from [会员消费] "
                                "where [消费日期]>=:time1 and [消费日期]<=:time2 "
                                "union select distinct coalesce([收银台],'') from [会员充值] "
                                "where [交费日期]>=:time1 and [交费日期]<=:time2"),
                 parts, {}, [&](int p, const db::RowView &v) { names[size_t(p)] << QString::fromUtf8(v.utf8(0)); });
    QStringList out;
    for (const QStringList &n : names)
        out << n;
    out.removeDuplicates();
    // The same order on both engines, whatever their collation.
    std::sort(out.begin(), out.end());
    return out;
}

db::Params withDesk(db::Params p, const Desk &desk)
{
    if (desk)
        p.insert(QStringLiteral("syt"), *desk);
    return p;
}

QString soldItemsQuery(const Desk &desk)
{
    if (!desk)
        return goodsstats::soldDetail();
    // A line belongs to the desk of its bill (or return).
    return goodsstats::soldDetail(QStringLiteral(" and exists (select 1 from [会员消费] b where "
                                                 "b.[消费编号]=[消费商品].[消费编号] and coalesce(b.[收银台],'')=:syt)"));
}

namespace {
// A statement of whole sums over a range: summed in runs of days at once and
// added up, one row under the statement's names.
db::Rows summedByDays(const db::Database &db, const QString &sql, const db::Params &params)
{
    const QList<db::Params> parts = stats::DayRange::partsOf(db, params);
    if (parts.size() == 1)
        return db.query(sql, params);
    db::Rows out;
    std::vector<std::vector<qint64>> sums(size_t(parts.size()));
    db.forEachOf(sql, parts, [&](const QStringList &names) { out.columns = names; },
                 [&](int p, const db::RowView &v) {
                     for (int c = 0; c < out.columns.size(); ++c)
                         sums[size_t(p)].push_back(v.integer(c));
                 });
    QVariantList row;
    for (int c = 0; c < out.columns.size(); ++c) {
        qint64 total = 0;
        for (const std::vector<qint64> &s : sums)
            total += s.at(size_t(c));
        row << QVariant(qlonglong(total));
    }
    out.rows << row;
    return out;
}
}  // namespace

ListRows soldItems(const db::Database &db, const stats::DayRange &range, const Desk &desk)
{
    return ListRows::read(db, soldItemsQuery(desk), range.partParams(db, withDesk({}, desk)));
}

Figures figures(const db::Database &db, const stats::DayRange &range, const Desk &desk)
{
    const db::Params p = withDesk(range.params(), desk);
    const QString only = desk ? kDeskCondition : QString();
    Figures f;
    const db::Rows bills = summedByDays(db, kBillFiguresQuery + only, p);
    f.cashCents = bills.integer(0, QStringLiteral("xj"));
    f.storedValueCents = bills.integer(0, QStringLiteral("czk"));
    f.creditCents = bills.integer(0, QStringLiteral("xyk"));
    f.wechatCents = bills.integer(0, QStringLiteral("wx"));
    f.alipayCents = bills.integer(0, QStringLiteral("zfb"));
    f.voucherCents = bills.integer(0, QStringLiteral("djq"));
    f.counts = bills.integer(0, QStringLiteral("xfcs"));
    f.settledCents = bills.integer(0, QStringLiteral("yjz"));
    f.hungCents = bills.integer(0, QStringLiteral("gd"));
    const db::Rows paid = summedByDays(db, kRechargeFiguresQuery + only, p);
    f.cashPaidCents = paid.integer(0, QStringLiteral("xj"));
    f.wechatPaidCents = paid.integer(0, QStringLiteral("wx"));
    f.alipayPaidCents = paid.integer(0, QStringLiteral("zfb"));
    f.givenCents = paid.integer(0, QStringLiteral("zs"));
    return f;
}

QString centsText(qint64 cents) { return num::Money::fromCents(cents).twoDecimals(); }

QList<FigureText> figureTexts(const std::optional<Figures> &f)
{
    const QString zero = QStringLiteral("0.00");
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
    for (int r = 0; r < kBlockRows; ++r) {
        QStringList row;
        for (int c = 0; c < kBlockColumns; ++c)
            row << texts.value(r * kBlockColumns + c).printed;
        d.rows.append(row);
    }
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
