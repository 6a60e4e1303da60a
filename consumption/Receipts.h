#pragma once
// The two 58 mm till receipts of a consumption: "顾客消费单" for a bill (a
// return included) and "消费次数单" for a count consumption. Both are built
// from the saved rows of 会员消费 / 消费商品, the shop row of 用户信息 and the
// member's row, so the receipt printed right after a checkout and a reprint
// from the history list come from the same code.
//
// After a checkout:
//     if (auto r = receipts::consumptionReceipt(db, number, {.time = now}))
//         receipts::print(*r, receipts::copiesFromText(copiesEdit->text()), this);
// "打印小票" on the history list:
//     if (auto r = receipts::reprint(db, number, {.customerName = customer.name,
//                                                  .remainingCounts = customer.remainingCounts}))
//         receipts::print(*r, 1, this);

#include "core/Money.h"
#include "reports/ReportLayout.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QWidget;
namespace db { class Database; }

namespace receipts {

inline const QString kConsumptionTitle = QStringLiteral("顾客消费单");
inline const QString kCountTitle = QStringLiteral("消费次数单");
inline const QString kCountMethod = QStringLiteral("计次消费");  // 付款方式 of a count consumption
inline const QString kJointMethod = QStringLiteral("联合");      // 付款方式 of a split payment
// The heading under the shop name.
inline const QString kSaleHeading = QStringLiteral("销 售 单");
inline const QString kReturnHeading = QStringLiteral("退 货 单");

// The first row of 用户信息; empty texts when there is none.
struct Shop {
    QString name;
    QString phone;
    QString address;
};
Shop shop(const db::Database &db);

struct Line {
    QString name;           // 商品名称
    num::Quantity quantity; // 数量 (the counts on a count receipt)
    num::Money amount;      // 折后金额, the discounted line amount
};

// One channel's part of a split payment.
struct Part {
    QString channel;  // "储值卡", "现金", "微信", "支付宝", "信用卡", "代金券"
    num::Money amount;
};

// What a receipt prints, read from the saved record.
struct Receipt {
    Shop shop;
    QString customerName;
    QString card;
    QString heading = kSaleHeading;
    QString time;          // "yyyy-MM-dd HH:mm"
    num::Money amount;     // 消费金额
    QString method;        // 付款方式
    // A split payment ("联合"): the channels above 0, in the till's order,
    // and for a member who paid a part by card the balance after the bill.
    QList<Part> parts;
    std::optional<num::Money> balanceAfter;
    qint64 counts = 0;     // 消费次数
    qint64 remaining = 0;  // the member's 剩余次数
    QList<Line> lines;
};

// What the saved rows do not say, handed in by the window.
struct Options {
    // The name to print instead of the record's 会员姓名: a reprint names the
    // member shown on the page, also for a bill hung under another name.
    std::optional<QString> customerName = std::nullopt;
    // The time to print instead of the record's 消费日期 (the checkout's clock).
    std::optional<QDateTime> time = std::nullopt;
    // The remaining counts as the page shows them; otherwise the member's row.
    std::optional<qint64> remainingCounts = std::nullopt;
    // The member's 卡内余额 after the bill (the checkout's figure); printed
    // under a split payment that took a part from the card.
    std::optional<num::Money> balanceAfter = std::nullopt;
    // kReturnHeading for a return; without it a record below zero is taken
    // for a return and every other one for a sale.
    std::optional<QString> heading = std::nullopt;
};

// Reads the record of consumption number xfbh; nothing when it is gone.
std::optional<Receipt> load(const db::Database &db, const QString &xfbh, const Options &options = {});

// Layouts (units in mm): 58 wide, 66 + 6 per line long, margins left and
// bottom 5, top and right 3.
struct TxfdreportForm {
    static report::Document layout(const Receipt &r);
};
struct TxfcsdreportForm {
    static report::Document layout(const Receipt &r);
};

// "顾客消费单" of a saved bill or return.
std::optional<report::Document> consumptionReceipt(const db::Database &db, const QString &xfbh,
                                                   const Options &options = {});
// "消费次数单" of a saved count consumption.
std::optional<report::Document> countReceipt(const db::Database &db, const QString &xfbh,
                                             const Options &options = {});
// "打印小票": the count receipt for a record paid by "计次消费", else the
// consumption receipt.
std::optional<report::Document> reprint(const db::Database &db, const QString &xfbh, const Options &options = {});

// The copies field "份消费小票": digits only; empty (or nothing sensible) is 1.
int copiesFromText(const QString &text);
inline constexpr int kMaxCopies = 99;

// For the other 58 mm slips (the recharge receipts): a long line set a
// little smaller to stay on one line, and every text smaller until the slip
// fits its one page.
report::Line fittedLine(const report::Document &d, const report::Line &line);
void fitToOnePage(report::Document &d);

// Opens the receipt in the print preview (TVarnPreview), printing that many copies.
void print(report::Document doc, int copies, QWidget *parent = nullptr);

}  // namespace receipts
