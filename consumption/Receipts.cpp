/*
 * Turns a stored bill into a printable slip for a 58 mm roll. load() gathers the bill, shop,
 * member and goods lines into a Receipt, with the caller's options taking precedence over stored
 * values; one of two layouts then builds the document from it. Both layouts use the same frame and
 * footer, and the footer step comes last because it also shrinks the finished document to one
 * page. Text is measured with Qt fonts, so without a GUI application the sizes stay as they were
 * set.
 */
#include "consumption/Receipts.h"

#include "core/Database.h"
#include "core/Numbers.h"
#include "core/Schema.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>

#include <algorithm>

namespace receipts {

namespace {

constexpr double kShopPt = 11;
constexpr double kHeadingPt = 9;
constexpr double kBodyPt = 8;
constexpr double kSmallestLinePt = 6.5;  // below that a line rather wraps
constexpr double kSmallestBodyPt = 6;
constexpr double kReserveMm = 1;  // printers measure a little differently
constexpr double kQuantityMm = 10;
constexpr double kAmountMm = 15;
constexpr double kCountsMm = 12;

const QString kTimeStored = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kTimeShown = QStringLiteral("yyyy-MM-dd HH:mm");

double usableWidthMm(const report::Document &d)
{
    return d.pageMm.width() - d.marginsMm.left() - d.marginsMm.right();
}

// The page length is fixed by the number of lines. A long line (shop name,
// address) is set a little smaller to stay on one line; one that cannot wraps.
double fittingPt(const QString &text, double pt, bool bold, double widthMm)
{
    // Font metrics need a running QGuiApplication; without one the requested size is returned
    // unmeasured.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return pt;
    // One pixel is enough, since the image is never drawn on and only lends its resolution to the
    // metrics. It is built once and kept.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_Mono);
        const int dpm = qRound(1200 / 0.0254);  // the resolution the layout measures at
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    // Half a millimetre is held back, then millimetres become device pixels: a width of 48 mm
    // gives 47.5 * 1200 / 25.4, about 2244 pixels.
    const double room = (widthMm - 0.5) * device.logicalDpiX() / 25.4;
    QFont f(report::kFontFamily);
    f.setBold(bold);
    // Tries quarter-point steps, for body text 8, 7.75 and so on down to 6.5, and takes the first
    // that fits. If none does, the original size is returned, because a line that wraps anyway
    // need not be small too.
    for (double size = pt; size >= kSmallestLinePt; size -= 0.25) {
        f.setPointSizeF(size);
        if (QFontMetricsF(f, &device).horizontalAdvance(text) <= room)
            return size;
    }
    return pt;
}

report::Line fitted(const report::Document &d, report::Line line)
{
    // A line without a size of its own is measured at the body size, so bodyPt must be set before
    // this is called. The result always carries an explicit size.
    const double pt = line.pointSize > 0 ? line.pointSize : d.bodyPt;
    line.pointSize = fittingPt(line.text, pt, line.bold, usableWidthMm(d));
    return line;
}

bool onOnePage(const report::Document &d)
{
    // The spacer goes into a copy, so the check is 1 mm stricter than the real slip and the
    // caller's document stays unchanged.
    report::Document probe = d;
    probe.summary << report::Line::space(kReserveMm);
    QPrinter printer(QPrinter::HighResolution);
    // PDF output lets the pages be counted without a physical printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    report::setUpPrinter(printer, probe);
    return report::pageCount(probe, printer) == 1;
}

// Wrapped lines would push the footer onto a second slip: set every text
// smaller, in proportion, until the receipt fits its one page.
void fitOnOnePage(report::Document &d)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Starting at 8 pt this takes at most eight steps and ends at 6 pt; a receipt that still does
    // not fit is left at that size. Each round lays the whole document out again.
    while (d.bodyPt - 0.25 >= kSmallestBodyPt && !onOnePage(d)) {
        // The ratio is taken before bodyPt changes. In the first step it is 7.75 / 8 = 0.96875,
        // which brings an 11 pt shop name to about 10.66 pt.
        const double k = (d.bodyPt - 0.25) / d.bodyPt;
        d.bodyPt -= 0.25;
        for (QList<report::Line> *band : {&d.title, &d.summary})
            for (report::Line &l : *band)
                if (l.pointSize > 0)
                    l.pointSize *= k;
    }
}

QString memberLine(const Receipt &r)
{
    return QStringLiteral("会员姓名：") + r.customerName + QStringLiteral("(") + r.card + QStringLiteral(")");
}

// The lines under the payment line of a split payment: each part, then the
// card's balance.
QStringList splitLines(const Receipt &r)
{
    QStringList out;
    for (const Part &p : r.parts)
        out << QStringLiteral("　") + p.channel + QStringLiteral("：￥") + p.amount.twoDecimals();
    if (r.balanceAfter)
        out << QStringLiteral("　卡内余额：￥") + r.balanceAfter->twoDecimals();
    return out;
}

// Both receipts share the frame; only the payment line, columns and sums differ.
report::Document frame(const Receipt &r, const QString &name, const QString &paymentLine, int lines,
                       const QStringList &underPayment = {})
{
    // Each line under the payment line takes the room of a detail line.
    report::Document d = report::receipt58(lines + int(underPayment.size()));
    d.name = name;
    // Must come before the title is built, because fitted() falls back on bodyPt for lines without
    // a size.
    d.bodyPt = kBodyPt;
    d.title = {fitted(d, report::Line::centred(r.shop.name, kShopPt, true)),
               report::Line::centred(r.heading, kHeadingPt, true),
               report::Line::rule(),
               fitted(d, report::Line::left(memberLine(r))),
               fitted(d, report::Line::left(QStringLiteral("销售时间：") + r.time)),
               fitted(d, report::Line::left(paymentLine))};
    for (const QString &line : underPayment)
        d.title << fitted(d, report::Line::left(line));
    return d;
}

// Call this after the layout has set its rows and assigned its summary: assigning the summary
// later would drop the footer, and rows added later would not be counted in the fit.
void addFooterAndFit(report::Document &d, const Receipt &r)
{
    d.summary << report::Line::centred(QStringLiteral("谢谢光临，欢迎再次惠顾！"))
              << fitted(d, report::Line::left(QStringLiteral("电话：") + r.shop.phone))
              << fitted(d, report::Line::left(QStringLiteral("地址：") + r.shop.address));
    fitOnOnePage(d);
}

}  // namespace

report::Line fittedLine(const report::Document &d, const report::Line &line) { return fitted(d, line); }
void fitToOnePage(report::Document &d) { fitOnOnePage(d); }

Shop shop(const db::Database &db)
{
    const db::Rows rows = db.query(QStringLiteral("select * from [用户信息]"));
    // Without a shop record the receipt still prints, with empty name, telephone and address.
    if (rows.isEmpty())
        return {};
    return {rows.text(0, QStringLiteral("用户名称")), rows.text(0, QStringLiteral("联系电话")),
            rows.text(0, QStringLiteral("联系地址"))};
}

// Returns nothing when the bill number is unknown. An option that is set wins over the stored
// value, which lets a caller supply the time, name, heading or counts itself.
std::optional<Receipt> load(const db::Database &db, const QString &xfbh, const Options &options)
{
    const db::Params byNumber{{QStringLiteral("xfbh"), xfbh}};
    const db::Rows rec = db.query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), byNumber);
    if (rec.isEmpty())
        return std::nullopt;

    Receipt r;
    r.shop = shop(db);
    r.card = rec.text(0, QStringLiteral("会员卡号"));
    r.customerName = options.customerName.value_or(rec.text(0, QStringLiteral("会员姓名")));
    if (options.time) {
        r.time = options.time->toString(kTimeShown);
    } else {
        const QString stored = rec.text(0, QStringLiteral("消费日期"));
        const QDateTime t = QDateTime::fromString(stored, kTimeStored);
        // A stored time in another format is not dropped but cut to the 16 characters of the shown
        // pattern, which removes seconds if it begins the same way.
        r.time = t.isValid() ? t.toString(kTimeShown) : stored.left(kTimeShown.size());
    }
    r.amount = rec.money(0, QStringLiteral("消费金额"));
    r.method = rec.text(0, QStringLiteral("付款方式"));
    // Without a given heading the sign of the amount decides: below zero is a return, while zero
    // counts as a sale.
    r.heading = options.heading.value_or(r.amount.isNegative() ? kReturnHeading : kSaleHeading);
    if (r.method == kJointMethod) {
        // Parts appear on the slip in this column order, and channels with zero or negative
        // amounts are left out.
        for (const char *column : {"储值卡", "现金", "微信", "支付宝", "信用卡", "代金券"}) {
            const QString channel = QString::fromUtf8(column);
            const num::Money part = rec.money(0, channel);
            if (part > num::Money())
                r.parts.append({channel, part});
        }
        // The walk-in card has no balance of its own to show.
        if (options.balanceAfter && r.card != schema::kWalkInCard && rec.money(0, QStringLiteral("储值卡")) > num::Money())
            r.balanceAfter = options.balanceAfter;
    }
    r.counts = rec.integer(0, QStringLiteral("消费次数"));
    if (options.remainingCounts) {
        r.remaining = *options.remainingCounts;
    } else {
        const QVariant left = db.scalar(QStringLiteral("select [剩余次数] from [会员信息] where [会员卡号]=:hykh"),
                                        {{QStringLiteral("hykh"), r.card}});
        // A card without a member record shows 0 remaining.
        r.remaining = left.isValid() ? left.toLongLong() : 0;
    }

    // The goods list of the consumption page, in the order the lines were written.
    const db::Rows lines = db.query(
        QStringLiteral("select [商品名称],([单价]*[折扣率]) as [单价],[数量],[折后金额] as [合计金额] "
                       "from [消费商品] where [消费编号]=:xfbh order by %1").arg(db.rowKey()),
        byNumber);
    for (int i = 0; i < lines.count(); ++i)
        r.lines.append({lines.text(i, QStringLiteral("商品名称")), lines.quantity(i, QStringLiteral("数量")),
                        lines.money(i, QStringLiteral("合计金额"))});
    return r;
}

report::Document TxfdreportForm::layout(const Receipt &r)
{
    const QString payment = QStringLiteral("付款金额：￥") + r.amount.twoDecimals() + QStringLiteral("(")
                            + r.method + QStringLiteral(")");
    // load() fills the parts and the balance only for the joint method, so for other methods
    // splitLines() is empty and the slip gets no extra room.
    report::Document d = frame(r, kConsumptionTitle, payment, int(r.lines.size()), splitLines(r));
    d.columns = {{QStringLiteral("消费项目"), 0, Qt::AlignLeft},
                 {QStringLiteral("数量"), kQuantityMm, Qt::AlignRight},
                 {QStringLiteral("金额"), kAmountMm, Qt::AlignRight}};
    // The total row is summed from the goods lines, whereas the payment line shows the amount
    // stored with the bill.
    num::Quantity quantity;
    num::Money amount;
    for (const Line &l : r.lines) {
        d.rows << QStringList{l.name, l.quantity.shortest(), l.amount.twoDecimals()};
        quantity += l.quantity;
        amount += l.amount;
    }
    d.summary = {report::Line::rule(),
                 report::Line::row({QStringLiteral("合计："), quantity.shortest(), amount.twoDecimals()}, true)};
    addFooterAndFit(d, r);
    return d;
}

report::Document TxfcsdreportForm::layout(const Receipt &r)
{
    // The counts in this line come from the bill and the member, but the total below adds up the
    // quantities of the goods lines. Split payments are not listed on this slip.
    const QString payment = QStringLiteral("本次消费：") + QString::number(r.counts) + QStringLiteral("次(剩余")
                            + QString::number(r.remaining) + QStringLiteral("次)");
    report::Document d = frame(r, kCountTitle, payment, int(r.lines.size()));
    d.columns = {{QStringLiteral("消费项目"), 0, Qt::AlignLeft}, {QStringLiteral("次数"), kCountsMm, Qt::AlignRight}};
    num::Quantity counts;
    for (const Line &l : r.lines) {
        d.rows << QStringList{l.name, l.quantity.shortest()};
        counts += l.quantity;
    }
    d.summary = {report::Line::rule(), report::Line::row({QStringLiteral("合计："), counts.shortest()}, true)};
    addFooterAndFit(d, r);
    return d;
}

// Uses the money layout whatever the payment method; only reprint() chooses by method.
std::optional<report::Document> consumptionReceipt(const db::Database &db, const QString &xfbh, const Options &options)
{
    const std::optional<Receipt> r = load(db, xfbh, options);
    if (!r)
        return std::nullopt;
    return TxfdreportForm::layout(*r);
}

std::optional<report::Document> countReceipt(const db::Database &db, const QString &xfbh, const Options &options)
{
    const std::optional<Receipt> r = load(db, xfbh, options);
    if (!r)
        return std::nullopt;
    return TxfcsdreportForm::layout(*r);
}

std::optional<report::Document> reprint(const db::Database &db, const QString &xfbh, const Options &options)
{
    const std::optional<Receipt> r = load(db, xfbh, options);
    if (!r)
        return std::nullopt;
    // The stored payment method decides, so a bill paid by counts gets the count slip again and
    // the rest get the money slip.
    return r->method == kCountMethod ? TxfcsdreportForm::layout(*r) : TxfdreportForm::layout(*r);
}

int copiesFromText(const QString &text)
{
    QString t = text.trimmed();
    // Only the ASCII digits 0 to 9 count: empty text, "-2", "1.5" or full-width digits all give
    // one copy.
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 1;
    // Leading zeros go before the length is checked, so "0000002" means 2 and not a huge number.
    // One digit always stays, and "000" ends as 0, which the clamp raises to 1.
    while (t.size() > 1 && t.startsWith(u'0'))
        t.remove(0, 1);
    // Must precede toInt(), which returns 0 on overflow; the clamp would then turn a huge number
    // into one copy instead of the maximum.
    if (t.size() > 6)
        return kMaxCopies;
    return std::clamp(t.toInt(), 1, kMaxCopies);
}

void print(report::Document doc, int copies, QWidget *parent)
{
    // Clamped again because callers may pass a number that did not come from copiesFromText(). The
    // document is a copy, so the caller's own keeps its count.
    doc.copies = std::clamp(copies, 1, kMaxCopies);
    report::preview(doc, parent);
}

}  // namespace receipts
