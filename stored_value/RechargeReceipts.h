#pragma once
// The receipts of the recharges: "会员交费单据" (58 × 76.7 mm, margins 3),
// "会员计次充值单据" and "会员套餐单据" (58 × 64 mm plus 6 mm per item,
// margins 3). They go through the print preview after the commit.

#include "consumption/Receipts.h"
#include "core/Money.h"
#include "reports/ReportLayout.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace rechargereceipts {

inline const QString kRechargeTitle = QStringLiteral("会员交费单据");
inline const QString kCountTitle = QStringLiteral("会员计次充值单据");
inline const QString kPackageTitle = QStringLiteral("会员套餐单据");

struct Recharge {
    receipts::Shop shop;
    QString card, name;
    num::Money paid, credited, balance;
    QString payment, op;
    QDateTime at;
};
report::Document rechargeReceipt(const Recharge &r);

struct Item {
    QString name;     // 服务名称
    qint64 counts = 0;  // 本次次数
    num::Money fee;     // 本次交费
};
struct Counts {
    receipts::Shop shop;
    QString card, name;
    QString package;   // the package's name; empty on a count receipt
    num::Money amount; // the fee total or the package price
    QString payment, op;
    QDateTime at;
    QList<Item> items;  // every scratch row, also those with nothing bought
};
report::Document countReceipt(const Counts &r);
report::Document packageReceipt(const Counts &r);
double countReceiptLengthMm(int items);

}  // namespace rechargereceipts
