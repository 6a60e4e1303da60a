#pragma once
// "会员计次充值" and "会员套餐充值": counts of service items bought for a
// card, kept in 会员计次充值 and summed in 会员信息.剩余次数. The chosen items
// wait in the scratch table 临时计次充值 until confirm, which books them in one
// transaction. Printing and the SMS notice come after the commit.

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace sms { struct State; }

namespace countrecharge {

inline const QString kCountFunction = QStringLiteral("计次卡续费");
inline const QString kPackageFunction = QStringLiteral("套餐续费");
inline const QString kNotNew = QStringLiteral("该服务项目不是新添加的服务项目，不能删除！");

// The member as the dialogs keep him from their opening.
struct Member {
    QString card;
    QString name;
    QString level;   // 会员卡等级
    QString method;  // 优惠方式
    QString mobile;  // 联系电话
};

struct Opening {
    Outcome outcome;  // not ok: refused (a message) or stopped silently (none)
    std::optional<Member> member;
};

// The opening checks of "计次卡续费" or "套餐续费" (by function name) in their
// order; on success the scratch table holds the card's items, as existing
// counts with nothing bought yet.
Opening open(db::Database &db, const QString &op, const QString &function, const QString &card,
             const QDateTime &now = QDateTime::currentDateTime());

// The card's items into the scratch table: 剩余次数 = 可用次数, nothing bought.
void loadScratch(db::Database &db, const QString &card, const QDateTime &now = QDateTime::currentDateTime());

// The fee total of the scratch table (the sum of 本次交费).
num::Money feeTotal(const db::Database &db);

// "删除" of the count dialog: only an item added since the dialog opened
// (剩余次数 equals 本次次数); asks first. ok false when refused or cancelled.
Outcome removeNew(db::Database &db, const QString &number, Asker &asker);

// What a committed count or package recharge leaves for receipt and SMS.
struct Done {
    num::Money amount;     // the fee total asked (count) or the package price
    num::Money smsAmount;  // the fees of the items booked (count) or the price
    qint64 counts = 0;     // N: the counts booked
    qint64 remaining = 0;  // the card's 剩余次数 after
    QString payment;
    QDateTime at;
    db::Rows items;        // the scratch rows as they were confirmed
    bool notice = false;   // the recharge SMS is due
};

struct Result {
    Outcome outcome;
    std::optional<Done> done;
};

// Confirm of "会员计次充值": the SMS login, the payment question, then the
// 会员充值 rows, the count store and 剩余次数 in one transaction.
Result confirmCounts(db::Database &db, const QString &op, const sms::State &sms, const Member &member,
                     const QString &payment, Asker &asker, const QDateTime &now = QDateTime::currentDateTime());

// ---- packages

inline const QString kPackageDeleteQuestion = QStringLiteral("确定删除该套餐信息吗？");
inline const QString kItemThere = QStringLiteral("此服务项目已添加！");

namespace field {
inline const QString number = QStringLiteral("packageNumberEdit");
inline const QString name = QStringLiteral("packageNameEdit");
inline const QString price = QStringLiteral("packagePriceEdit");
inline const QString items = QStringLiteral("packageItems");
inline const QString counts = QStringLiteral("itemCountsEdit");
}  // namespace field

// "select * from [套餐信息] order by [套餐编号]".
db::Rows packages(const db::Database &db);
// The picker's and the lists' filter: number or name contains the text.
bool packageMatches(const QString &number, const QString &name, const QString &text);
// The package's items joined with the goods (a vanished goods drops out).
db::Rows packageItems(const db::Database &db, const QString &number);
// The goods offered to a package, as 项目编码, 项目名称, 单价.
db::Rows goodsForPackages(const db::Database &db);

// "删除" of the package list: asks, then the package and its items go.
Outcome removePackage(db::Database &db, const QString &number, Asker &asker);

// The editor's item list, 临时套餐项目: emptied, or filled from a package.
void clearPackageItems(db::Database &db);
void loadPackageItems(db::Database &db, const QString &number);
db::Rows editedItems(const db::Database &db);
inline const QString kZeroCounts = QStringLiteral("可用次数不能为零！");
// A package item that would give no uses.
QString itemWithoutCounts(const QString &name);

// "添加到套餐": refused when the item is in the list already.
Outcome canAddPackageItem(const db::Database &db, const QString &number);
// The item dialog's "确定": an empty count becomes 1, 0 is refused. Adds, or changes the item.
Outcome putPackageItem(db::Database &db, const QString &number, const QString &name, const QString &counts,
                       bool add);
void removePackageItem(db::Database &db, const QString &number);

struct PackageInput {
    QString number;  // 套餐编号
    QString name;    // 套餐名称
    QString price;   // 套餐售价
};
// "保存": checks in their order, then the package and its items in one transaction.
Outcome savePackage(db::Database &db, const PackageInput &in, bool add);

// The package chosen for a sale.
struct Chosen {
    QString number;
    QString name;
    num::Money price;
};
struct Choice {
    Outcome outcome;  // not ok: refused (a message) or the package is gone (none)
    std::optional<Chosen> package;
};
// "选择套餐": merges the package's items into the scratch table. A package
// with an item of 0 uses (saved by an older version) is refused, nothing merged.
Choice choosePackage(db::Database &db, const QString &number, const QDateTime &now = QDateTime::currentDateTime());

// Confirm of "会员套餐充值": the SMS login, the payment question, then the
// package payment, the item rows, the count store and 剩余次数 in one transaction.
Result confirmPackage(db::Database &db, const QString &op, const sms::State &sms, const Member &member,
                      const std::optional<Chosen> &package, const QString &payment, Asker &asker,
                      const QDateTime &now = QDateTime::currentDateTime());

}  // namespace countrecharge
