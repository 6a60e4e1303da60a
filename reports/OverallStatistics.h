#pragma once
// The shop's takings over a period ("综合统计"), without widgets: the period of
// the window's choice, every figure of the page "综合数据" in whole cents, the
// texts the page shows and the printed "综合统计数据".
//
//     const auto range = overall::period(overall::Choice::Month, QDate::currentDate(), {}, {}, &refusal);
//     const overall::Figures f = overall::figures(db, *range);
//     f.cashReceivedCents()        // 现金消费 + 现金交费, exact

#include "core/Database.h"
#include "core/ListModel.h"
#include "core/Outcome.h"
#include "reports/ReportLayout.h"
#include "reports/Statistics.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace overall {

// "当日数据", "当月数据", "从" … "至"
enum class Choice { Today, Month, Range };

// The days of a choice: today; the first of today's month to today; or the two
// typed dates (both refused with a clear message when not a date). Both days
// count in full (time1 00:00:00, time2 23:59:59).
std::optional<stats::DayRange> period(Choice choice, const QDate &today, const QString &fromText,
                                      const QString &toText, Outcome *refusal);
// The period as the printed lists head it: today's date alone for "当日数据",
// "from 至 to" otherwise.
QString periodText(Choice choice, const stats::DayRange &range);

struct Figures {
    // 会员消费 of the period, every 结帐状态
    qint64 cashCents = 0;         // 现金
    qint64 storedValueCents = 0;  // 储值卡
    qint64 creditCents = 0;       // 信用卡
    qint64 wechatCents = 0;       // 微信
    qint64 alipayCents = 0;       // 支付宝
    qint64 voucherCents = 0;      // 代金券
    qint64 counts = 0;            // 消费次数
    qint64 settledCents = 0;      // 消费金额 of "已结帐"
    qint64 hungCents = 0;         // 消费金额 of "挂单"
    // 会员充值 of the period, 交费金额 by 付款方式
    qint64 cashPaidCents = 0;
    qint64 wechatPaidCents = 0;
    qint64 alipayPaidCents = 0;
    // 实际到账 − 交费金额 of the stored-value recharges
    qint64 givenCents = 0;

    qint64 cashReceivedCents() const { return cashCents + cashPaidCents; }
};

inline const QString kBillFiguresQuery = QStringLiteral(
    "select"
    " coalesce(sum(cast(round([现金]*100) as integer)),0) as [xj],"
    " coalesce(sum(cast(round([储值卡]*100) as integer)),0) as [czk],"
    " coalesce(sum(cast(round([信用卡]*100) as integer)),0) as [xyk],"
    " coalesce(sum(cast(round([微信]*100) as integer)),0) as [wx],"
    " coalesce(sum(cast(round([支付宝]*100) as integer)),0) as [zfb],"
    " coalesce(sum(cast(round([代金券]*100) as integer)),0) as [djq],"
    " coalesce(sum([消费次数]),0) as [xfcs],"
    " coalesce(sum(case when [结帐状态]='已结帐' then cast(round([消费金额]*100) as integer) end),0) as [yjz],"
    " coalesce(sum(case when [结帐状态]='挂单' then cast(round([消费金额]*100) as integer) end),0) as [gd]"
    " from [会员消费] where [消费日期]>=:time1 and [消费日期]<=:time2");

inline const QString kRechargeFiguresQuery = QStringLiteral(
    "select"
    " coalesce(sum(case when [付款方式]='现金' then cast(round([交费金额]*100) as integer) end),0) as [xj],"
    " coalesce(sum(case when [付款方式]='微信' then cast(round([交费金额]*100) as integer) end),0) as [wx],"
    " coalesce(sum(case when [付款方式]='支付宝' then cast(round([交费金额]*100) as integer) end),0) as [zfb],"
    " coalesce(sum(case when [充值类型]='储值充值' then cast(round([实际到账]*100) as integer)"
    " - cast(round([交费金额]*100) as integer) end),0) as [zs]"
    " from [会员充值] where [交费日期]>=:time1 and [交费日期]<=:time2");

// The desk filter of the window ("收银台"): nothing is "全部", every desk;
// an empty name is the records made before desks were kept.
using Desk = std::optional<QString>;
inline const QString kAllDesks = QStringLiteral("全部");
inline const QString kUnnamedDesk = QStringLiteral("（未记录）");
// The entry of the list for a desk.
QString deskText(const Desk &desk);
// The desks of the period's consumption, return and recharge records, by name
// ("" for records without one).
QStringList desks(const db::Database &db, const stats::DayRange &range);
// A figures statement's sums by desk, the desk first ([syt]).
QString byDesk(const QString &figuresQuery);

// The figures of each desk the period's records name ("" for the records made
// before desks were kept): one pass over each table's date index, in runs of
// days at once. Throws db::Error as every read does.
struct Period {
    QStringList desks;  // in the same order on both engines
    QHash<QString, Figures> byDesk;
    // One desk's figures, or every desk's added up.
    Figures figures(const Desk &desk) const;
};
Period readPeriod(const db::Database &db, const stats::DayRange &range);
// Every figure of the period, of one desk's records or of all.
Figures figures(const db::Database &db, const stats::DayRange &range, const Desk &desk = std::nullopt);
// The sold items of the period (goodsstats::soldDetail()), of the bills of one desk or of all.
QString soldItemsQuery(const Desk &desk);
// The sold items of the range (of one desk), read in runs of days at once.
ListRows soldItems(const db::Database &db, const stats::DayRange &range, const Desk &desk);
db::Params withDesk(db::Params p, const Desk &desk);

// "1234.50" from whole cents, exact for any amount.
QString centsText(qint64 cents);

// One figure as the page shows it and the report prints it.
struct FigureText {
    QString caption;  // "现金消费："
    QString value;    // "12.50元"; "0.00" before the first "统计"
    QString printed;  // caption + value; the two fixed figures print "0.00元"
};

// The fifteen figures of the block, row by row (three to a row), then
// "挂账总金额：". Without figures (before "统计") every value is "0.00";
// "信用卡交费：" and "代金券交费：" always show "0.00".
QList<FigureText> figureTexts(const std::optional<Figures> &f);
inline constexpr int kBlockColumns = 3;
inline constexpr int kBlockRows = 5;

// "统计时间：2024-05-01 至 2024-05-31" after "统计"; "统计时间：" before.
QString periodLine(const std::optional<stats::DayRange> &range);
QString operatorLine(const std::optional<QString> &op);
// "收银台：前台" for a figure of one desk; empty for all desks (nothing printed).
QString deskLine(const Desk &desk);

// The printed "综合统计数据": the two lines of the page (the desk's third when
// one is chosen), the block of three columns and five rows, "挂账总金额：" and
// "打印时间：".
report::Document figuresReport(const QString &periodLine, const QString &operatorLine,
                               const QList<FigureText> &texts, const QDateTime &printedAt,
                               const QString &deskLine = {});

}  // namespace overall
