/*
 * Lays out the recharge slips as report documents; nothing is printed here. The plain recharge
 * slip consists of title lines alone, while the count and package slips start from countFrame and
 * add their own columns and one row per item. Each slip is fitted to one page as the last step,
 * once all its lines and rows are in place.
 */
#include "stored_value/RechargeReceipts.h"

#include "core/Numbers.h"

namespace rechargereceipts {

namespace {

constexpr double kShopPt = 11;
constexpr double kCountsMm = 12;
constexpr double kFeeMm = 15;
const QString kTimeShown = QStringLiteral("yyyy-MM-dd HH:mm");
const QString kThanks = QStringLiteral("谢谢光临，欢迎再次惠顾！");

// Passes each left-aligned line through fittedLine for this document, so d must already have been
// created by receiptFixed.
report::Line left(const report::Document &d, const QString &text)
{
    return receipts::fittedLine(d, report::Line::left(text));
}

// Builds what both item slips share; only the title and the name line differ. Columns and rows are
// left empty for the caller, yet the paper length is already set from the number of items, so the
// caller should add exactly one row for each.
report::Document countFrame(const Counts &r, const QString &title, const QString &nameLine)
{
    report::Document d = report::receiptFixed(countReceiptLengthMm(int(r.items.size())), 3);
    d.name = title;
    // Equal to the 6 mm per item in countReceiptLengthMm; change both together, or the paper
    // length no longer follows the rows.
    d.rowHeightMm = 6;
    d.title = {receipts::fittedLine(d, report::Line::centred(r.shop.name, kShopPt, true)),
               left(d, QStringLiteral("会员卡号：") + r.card),
               left(d, nameLine),
               left(d, QStringLiteral("交费金额：￥") + r.amount.twoDecimals() + QStringLiteral("(") + r.payment
                           + QStringLiteral(")")),
               left(d, QStringLiteral("交费时间：") + r.at.toString(kTimeShown)),
               left(d, QStringLiteral("收 款 人：") + r.op),
               report::Line::dottedRule()};
    d.summary = {left(d, QStringLiteral("地址：") + r.shop.address), left(d, QStringLiteral("电话：") + r.shop.phone),
                 report::Line::centred(kThanks), report::Line::dottedRule()};
    return d;
}

}  // namespace

// A fixed 64 mm plus 6 mm per item: three items give 82 mm. A negative count is treated as none
// and gives 64 mm.
double countReceiptLengthMm(int items) { return 64.0 + 6.0 * std::max(0, items); }

// Has no item rows, so its length is constant. It shows paid and credited apart, which makes a
// bonus visible: paid 100.00, credited 120.00.
report::Document rechargeReceipt(const Recharge &r)
{
    report::Document d = report::receiptFixed(76.7, 3);
    d.name = kRechargeTitle;
    d.title = {receipts::fittedLine(d, report::Line::centred(r.shop.name, kShopPt, true)),
               left(d, QStringLiteral("会员卡号：") + r.card),
               left(d, QStringLiteral("会员姓名：") + r.name),
               left(d, QStringLiteral("交费金额：￥") + r.paid.twoDecimals()),
               left(d, QStringLiteral("实际到账：￥") + r.credited.twoDecimals()),
               left(d, QStringLiteral("卡内余额：￥") + r.balance.twoDecimals()),
               left(d, QStringLiteral("付款方式：") + r.payment),
               left(d, QStringLiteral("续费时间：") + r.at.toString(kTimeShown)),
               left(d, QStringLiteral("收 款 人：") + r.op),
               left(d, QStringLiteral("地址：") + r.shop.address),
               left(d, QStringLiteral("电话：") + r.shop.phone),
               report::Line::centred(kThanks)};
    receipts::fitToOnePage(d);
    return d;
}

// Prints the fee of each item beside its counts, while the total stands in the frame.
report::Document countReceipt(const Counts &r)
{
    report::Document d = countFrame(r, kCountTitle, QStringLiteral("会员姓名：") + r.name);
    d.columns = {{QStringLiteral("服务名称"), 0, Qt::AlignLeft},
                 {QStringLiteral("次数"), kCountsMm, Qt::AlignRight},
                 {QStringLiteral("金额"), kFeeMm, Qt::AlignRight}};
    for (const Item &i : r.items)
        d.rows << QStringList{i.name, QString::number(i.counts), i.fee.twoDecimals()};
    receipts::fitToOnePage(d);
    return d;
}

// The package name follows the member's name in brackets. The rows have two cells to match the two
// columns; the item fees are left out and only the total amount appears, in the frame.
report::Document packageReceipt(const Counts &r)
{
    report::Document d = countFrame(r, kPackageTitle,
                                    QStringLiteral("会员姓名：") + r.name + QStringLiteral("(") + r.package
                                        + QStringLiteral(")"));
    d.columns = {{QStringLiteral("服务名称"), 0, Qt::AlignLeft}, {QStringLiteral("服务次数"), kFeeMm, Qt::AlignRight}};
    for (const Item &i : r.items)
        d.rows << QStringList{i.name, QString::number(i.counts)};
    receipts::fitToOnePage(d);
    return d;
}

}  // namespace rechargereceipts
