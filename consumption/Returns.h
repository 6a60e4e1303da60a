#pragma once
// Undoing consumption. "会员退货" books goods of a bill coming back as a new
// record with negative quantities and amounts, refunds in cash or to the
// card and takes the points back; "删除当前消费" removes a record and
// reverses what it booked. Both run their writes in one transaction.
//
// A return belongs to the bill it undoes: its remark starts with
// "退货原单" + that bill's number, so later returns of the same bill see
// what is left to return (quantities, the paid amount and the points).

#include "consumption/Bill.h"
#include "consumption/Customer.h"
#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace consumption {

// How money goes back: all in cash, all to the card, or each part of the
// payment the way it came (the card part to the card, the rest by its channel).
enum class Refund { Cash, StoredValue, AsPaid };

// One channel column of a record: 储值卡, 现金, 信用卡, 微信, 支付宝 or 代金券.
struct PaidPart {
    QString channel;
    num::Money amount;
};

// What "选择退款方式" offers.
struct RefundOffer {
    QString what;              // the line naming the record and its amount
    QString number;            // the record
    num::Money amount;         // its 消费金额 (a return: what it refunded, negative)
    QList<PaidPart> parts;     // how it was paid, the non-zero columns
    Refund proposed = Refund::Cash;  // the way it was paid
    bool asPaidOffered = false;      // paid otherwise than by the card or in cash alone
};

// "选择退款方式": the choice, or nothing when abandoned.
class RefundDialog {
public:
    virtual ~RefundDialog() = default;
    virtual std::optional<Refund> choose(const RefundOffer &offer) = 0;
};

// What a refund gives back, as the question and the dialog say it:
// "退回储值卡120.00元", "储值卡50.00元退回卡内，现金30.00元按原方式退还".
QString refundText(const QList<PaidPart> &parts, Refund choice);

// One goods of the bill with what is still to be returned of it.
struct ReturnableGoods {
    QString number;   // 商品编号
    QString name;
    num::Money price;        // 单价 (list price of the sale)
    num::Rate rate = num::Rate::one();  // 折扣率 of the sale
    num::Quantity quantity;  // sold less returned
    num::Money amount;       // its share of what was paid, less what returns refunded for it
};

// The open return of one bill.
class ReturnSession {
public:
    QString card;
    QString customerName;
    QString discountMethod;
    QString level;
    Rates rates;
    num::Money cumulative;  // 累计消费 as the dialog shows it
    QString pointsBase;     // what the points base field starts with
    QString original;       // the bill returned
    num::Money paidLeft;    // its 消费金额 less earlier refunds
    qint64 pointsLeft = 0;  // its 所得积分 less points taken back before
    Refund proposed = Refund::Cash;  // the card when the bill was paid from it
    QList<ReturnableGoods> goods;

    struct Line {
        int goods = 0;  // index into goods
        num::Quantity quantity;
        num::Money amount;  // the part of the paid amount it stands for
    };
    QList<Line> lines;
    num::Money amountTotal;
    // What "此次退货金额共计：" proposes: the lines' share, never more than is left.
    num::Money proposedAmount() const;

    // Enter in the entry: a barcode of one of the bill's goods adds one unit;
    // otherwise the goods panel opens filtered by the entry.
    struct EntryResult {
        Outcome outcome;
        bool added = false;
        bool openPanel = false;
        QString panelFilter;
    };
    EntryResult addByEntry(const db::Database &db, const QString &entry);
    // "确定" of the goods panel; an empty quantity is 1.
    Outcome add(const QString &goodsNumber, const QString &quantityText);
    // "删除": asks "是否要删除该商品？".
    Outcome removeLine(int line, Asker &asker);

    // The lines list: 商品编号, 商品名称, 单价, 打折率, 数量, 折后单价, 合计金额.
    db::Rows lineRows() const;
    // The goods panel: 商品编号, 商品名称, 单价 (paid per unit), 可退数量.
    db::Rows panelRows() const;
    // The amount a quantity of a goods stands for: its share of what is left,
    // all of it for the whole rest.
    num::Money amountFor(int goods, num::Quantity quantity) const;
};

struct ReturnOpening {
    Outcome outcome;
    std::optional<ReturnSession> session;
};
// "会员退货" for the bill of the history list (number empty: none chosen).
ReturnOpening openReturn(db::Database &db, const QString &op, const Customer &customer, const QString &number,
                         PasswordCheck &password);

struct ReturnInput {
    QString amountText;      // "此次退货金额共计："
    QString pointsBaseText;  // "退货" … "元积一分"
    QString remark;
    QString op;
    QString mobile;                // the customer's telephone
    bool returnSms = false;        // the consumption SMS setting
    QDateTime now = QDateTime::currentDateTime();
};

struct ReturnResult {
    Outcome outcome;
    bool written = false;
    QString number;
    num::Money amount;  // Y
    Refund refund = Refund::Cash;
    qint64 pointsTaken = 0;  // G
    num::Money balance;
    num::Money cumulative;
    qint64 points = 0;
    bool notice = false;  // a return SMS is due
};
ReturnResult confirmReturn(db::Database &db, const ReturnSession &session, const ReturnInput &in,
                           RefundDialog &refund);

struct DeleteResult {
    Outcome outcome;
    bool written = false;
    std::optional<Refund> refund;
    num::Money balance;
    num::Money cumulative;
    qint64 points = 0;
    qint64 counts = 0;
};
// "删除当前消费" for the record of the history list: the refund choice, then the
// question naming the record, its amount and what goes back. A bill with
// returns is refused: its returns are deleted first, each undoing itself.
// Money that lands on or leaves the card otherwise than the way it was paid
// is booked as a 会员充值 row of the type kRefundType.
DeleteResult deleteConsumption(db::Database &db, const QString &op, const Customer &customer, const QString &number,
                               Asker &asker, RefundDialog &refund, const QDateTime &now = QDateTime::currentDateTime());

// The remark that ties a return to its bill.
QString returnTag(const QString &original);
// The tag a remark starts with; empty when it is not a return's.
QString returnTagOf(const QString &remark);

namespace field {
inline const QString returnAmount = QStringLiteral("thje");     // 此次退货金额共计
inline const QString returnQuantity = QStringLiteral("thsl");   // 消费数目
}  // namespace field

namespace msg {
inline const QString kReturnNoCustomer = QStringLiteral("不能进行会员退货，请选择会员！");
inline const QString kReturnUnusable = QStringLiteral("该会员卡不可用，不能退货！");
inline const QString kDeleteUnusable = QStringLiteral("该会员卡不可用，不能删除！");
inline const QString kNoReturnLines = QStringLiteral("请选择退货商品！");
inline const QString kConfirmDelete = QStringLiteral("您确定删除本记录吗？");
inline const QString kReturnOfReturn = QStringLiteral("退货记录不能再退货！");
inline const QString kReturnHung = QStringLiteral("该消费单尚未结帐，不能退货！");
inline const QString kReturnCount = QStringLiteral("计次消费不能退货，请删除该消费记录！");
inline const QString kAllReturned = QStringLiteral("该消费单的商品已全部退货！");
inline const QString kReturnQuantityZero = QStringLiteral("退货数量必须大于零！");
inline const QString kRecordGone = QStringLiteral("该消费记录已不存在！");
inline const QString kReturnAmountZero = QStringLiteral("退货金额不能是零！");
inline const QString kDeleteReturnsFirst = QStringLiteral("该消费单已有退货记录，请先删除它的退货记录！");
inline const QString kRefundType = QStringLiteral("消费退款");
QString returnOverQuantity(num::Quantity left);
QString returnOverAmount(num::Money most);
QString pointsShort(qint64 points, qint64 taken);
QString balanceShort(num::Money balance, num::Money taken);
// The question of a deletion: the record, its amount, what goes back, then kConfirmDelete.
QString confirmDelete(const QString &number, num::Money amount, const QString &refund);
// The remark of a 会员充值 row booked by a deletion.
QString refundRemark(const QString &number);
}  // namespace msg

}  // namespace consumption
