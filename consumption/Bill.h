#pragma once
// The open bill of the dialog "会员消费": opening it in its three modes, the
// rate of a goods, and adding, removing and changing its lines. Lines live
// in the scratch table 临时消费商品 until the checkout.

#include "consumption/Commission.h"
#include "consumption/Customer.h"
#include "consumption/Payment.h"
#include "core/Database.h"
#include "core/Outcome.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace consumption {

enum class BillMode { New, View, SettleHang };

struct Rates {
    num::Rate service = num::Rate::one();  // goods of the category 服务类
    num::Rate product = num::Rate::one();  // every other goods
};

// Both 1.0 unless the level has a row of 储值卡等级.
Rates levelRates(const db::Database &db, const QString &level);
// "会员级别：" text: the level and "(0.85折)".
QString levelCaption(const QString &level, num::Rate productRate);

// The rate of a goods: the level's service or product rate by category,
// raised to the goods' 最低折扣.
num::Rate rateFor(const Rates &rates, const QString &category, num::Rate minDiscount);

// A row of 商品信息 as the bill reads it.
struct GoodsInfo {
    QString number;
    QString name;
    num::Money price;           // 预售单价
    num::Quantity stock;        // 数量
    num::Rate minDiscount;      // 最低折扣
    QString category;           // 所属类别
    int commissionKind = 1;     // 提成类别
    num::Rate commission;       // 提成比例/金额 (a percentage or yuan per unit)
};
std::optional<GoodsInfo> readGoods(const db::Database &db, const QString &number);

// The member password check "验证密码" (the member dialogs' check).
class PasswordCheck {
public:
    virtual ~PasswordCheck() = default;
    // True when the member typed his password.
    virtual bool verify(const QString &card, const QString &name) = 0;
};

// A goods picked in the choose-goods dialog, with its rate for this bill.
struct Selection {
    QString number;
    QString name;
    num::Money price;
    num::Rate rate = num::Rate::one();
    num::Rate minDiscount;
};

// The result of adding a line: the line id and, when the goods carry
// commission, the commission dialog to open for it.
struct LineAdded {
    Outcome outcome;
    qint64 lineId = 0;
    std::optional<CommissionRequest> commission;
};

// Enter in the goods entry: a barcode hit adds a line; otherwise the goods
// panel opens filtered by the trimmed entry.
struct EntryResult {
    LineAdded added;        // when a barcode matched
    bool openPanel = false;
    QString panelFilter;
};

class Bill {
public:
    BillMode mode = BillMode::New;
    Rates rates;
    QString card;
    QString customerName;
    QString discountMethod;
    QString level;
    num::Quantity quantityTotal;
    num::Money amountTotal;   // "商品金额合计：", copied into the bill amount
    QDate date;               // the bill date
    QString number;           // the existing record (view and settle modes)
    std::optional<qint64> hangRowId;  // settle mode: the 挂帐单 row taken up
    QString recordCard, recordTime;   // view mode: the record's 会员卡号 and 消费日期, to know it again
    QString remark;           // what "消费备注：" starts with
    num::Money billAmount;    // what "此次消费金额共计：" starts with
    QString pointsBase;       // what the points base field starts with
    bool storedValueAvailable = false;  // channel 储值卡
    Channel channel = Channel::Cash;    // the channel chosen on opening
    bool hangAvailable = true;
    // Written with a new bill, in its transaction, given the bill's number
    // (a booking that the bill completes).
    std::function<void(db::Database &, const QString &number)> alsoWrite;

    bool editable() const { return mode == BillMode::New; }

    // The lines, every column of 临时消费商品 (编号 hidden by the list).
    db::Rows lines(const db::Database &db) const;

    // ---- adding lines

    EntryResult addByEntry(db::Database &db, const QString &entry);
    // "确定" of the goods panel for its highlighted goods; an empty quantity is 1.
    LineAdded addFromPanel(db::Database &db, const QString &goodsNumber, const QString &quantityText);
    // The common steps: one line at the goods' rate.
    LineAdded addGoods(db::Database &db, const GoodsInfo &g, num::Quantity quantity);

    // Choose-goods dialog. The shown totals "数量合计：" and "金额合计：" are
    // the bill's totals as "0.00".
    Selection select(const db::Database &db, const QString &number, const QString &name, num::Money price) const;
    LineAdded addChosen(db::Database &db, const Selection &s, const QString &quantityText);
    // "自定义单价" for the selected goods: the rate and price fields as typed.
    LineAdded addCustom(db::Database &db, const Selection &s, const QString &rateText, const QString &quantityText,
                        const QString &priceText, Asker &asker);

    // ---- removing and changing

    // "删除": asks "是否要删除该商品？" when an asker is given (the bill
    // dialog); the choose-goods dialog removes without asking.
    Outcome removeLine(db::Database &db, qint64 lineId, Asker *asker);
    // "修改单价" on a line.
    Outcome changeLine(db::Database &db, qint64 lineId, const QString &rateText, const QString &priceText,
                       Asker &asker);

private:
    LineAdded append(db::Database &db, const QString &number, const QString &name, num::Money price, num::Rate rate,
                     num::Quantity quantity, num::Money unitAfter, num::Money amount, int commissionKind,
                     num::Rate commission, const QString &quantityText);
    void takeShownTotals(num::Quantity quantityAdded, num::Money amountAdded);
};

// ---- opening

struct BillOpening {
    Outcome outcome;
    std::optional<Bill> bill;
};

// "增加消费": permission, customer, card state and password, then the empty bill.
BillOpening openNewBill(db::Database &db, const QString &op, const Customer &customer, PasswordCheck &password,
                        const QDate &today = QDate::currentDate());
// Double click on a history row or "修改消费": the record in view mode.
BillOpening openViewBill(db::Database &db, const Customer &customer, const QString &number);

// "续费" in the bill dialog: refused for the walk-in card and an unusable
// card; stopped silently when the member or his discount method is missing.
Outcome canRecharge(const db::Database &db, const QString &op, const QString &card);

// ---- the goods panel and the choose-goods dialog lists

db::Rows panelRows(const db::Database &db);
db::Rows chooseRows(const db::Database &db);
// Number or name contains the trimmed text; everything when it is empty.
bool goodsMatches(const QString &number, const QString &name, const QString &typed);
// Leaf text of the goods tree: number ":" name " ￥" price "0.00".
QString treeLeafText(const QString &number, const QString &name, num::Money price);

// ---- rate and price fields of "自定义单价" and "修改单价"

// The rate field when left: empty or above 1 becomes "1".
QString rateLeft(const QString &text);
// The price for a rate: rate × list price, as the money field holds it.
num::Money priceForRate(num::Rate rate, num::Money listPrice);
// The rate for a price, "0.00"; nothing when the list price is 0.
std::optional<QString> rateForPrice(num::Money price, num::Money listPrice);

// A line's 折后单价: 单价 × 折扣率, exact, rounded once to the cent, ties to even.
num::Money unitAfterDiscount(num::Money price, num::Rate rate);
// A line's 合计金额: 单价 × 折扣率 × 数量, exact, rounded once, ties to even.
num::Money lineAmount(num::Money price, num::Rate rate, num::Quantity quantity);

// Fills 临时消费商品 from a record's 消费商品 lines (view and settle modes).
void copyRecordLines(db::Database &db, const QString &number, num::Quantity &quantityTotal, num::Money &amountTotal);

namespace field {
inline const QString billAmount = QStringLiteral("xfje");  // 此次消费金额共计
inline const QString pointsBase = QStringLiteral("xfjf");  // 消费 … 元积一分
inline const QString quantity = QStringLiteral("xfsl");    // the quantity fields
inline const QString rate = QStringLiteral("dzl");         // 折扣率
inline const QString price = QStringLiteral("zhdj");       // 现单价 / 折后价
}  // namespace field

namespace msg {
inline const QString kNoCustomer = QStringLiteral("不能增加消费，请选择会员！");
inline const QString kCardUnusable = QStringLiteral("该会员卡不可用，不能消费！");
inline const QString kWrongPassword = QStringLiteral("密码错误，请重新输入！");
inline const QString kChosenQuantityEmpty = QStringLiteral("消费数目不能为空或零！");
inline const QString kCustomQuantityEmpty = QStringLiteral("消费数量不能为空或零！");
inline const QString kRemoveLine = QStringLiteral("是否要删除该商品？");
inline const QString kRemoveCaption = QStringLiteral("删除");
inline const QString kWalkInRecharge = QStringLiteral("0000为系统默认的会员，不能续费！");
inline const QString kRechargeUnusable = QStringLiteral("该会员卡的状态是不可用，不能充值！");
QString belowMinimumRate(num::Rate minDiscount);
}  // namespace msg

}  // namespace consumption
