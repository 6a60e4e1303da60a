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
#include "core/Outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace consumption {

enum class Refund { Cash, StoredValue };

// "选择退款方式": the choice, or nothing when abandoned.
class RefundDialog {
public:
    virtual ~RefundDialog() = default;
    virtual std::optional<Refund> choose() = 0;
};

// One goods of the bill with what is still to be returned of it.
struct ReturnableGoods {
    QString number;   // 商品编号
    QString name;
    double price = 0;     // 单价 (list price of the sale)
    double rate = 1;      // 折扣率 of the sale
    double quantity = 0;  // sold less returned
    double amount = 0;    // 折后金额 sold less returned
};

// The open return of one bill.
class ReturnSession {
public:
    QString card;
    QString customerName;
    QString discountMethod;
    QString level;
    Rates rates;
    double cumulative = 0;  // 累计消费 as the dialog shows it
    QString pointsBase;     // what the points base field starts with
    QString original;       // the bill returned
    double paidLeft = 0;    // its 消费金额 less earlier refunds
    qint64 pointsLeft = 0;  // its 所得积分 less points taken back before
    QList<ReturnableGoods> goods;

    struct Line {
        int goods = 0;  // index into goods
        double quantity = 0;
        double amount = 0;  // the part of the paid amount it stands for
    };
    QList<Line> lines;
    double amountTotal = 0;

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
    double amountFor(int goods, double quantity) const;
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
    double amount = 0;  // Y
    Refund refund = Refund::Cash;
    qint64 pointsTaken = 0;  // G
    double balance = 0;
    double cumulative = 0;
    qint64 points = 0;
    bool notice = false;  // a return SMS is due
};
ReturnResult confirmReturn(db::Database &db, const ReturnSession &session, const ReturnInput &in,
                           RefundDialog &refund);

struct DeleteResult {
    Outcome outcome;
    bool written = false;
    std::optional<Refund> refund;
    double balance = 0;
    double cumulative = 0;
    qint64 points = 0;
    qint64 counts = 0;
};
// "删除当前消费" for the record of the history list.
DeleteResult deleteConsumption(db::Database &db, const QString &op, const Customer &customer, const QString &number,
                               Asker &asker, RefundDialog &refund);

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
QString returnOverQuantity(double left);
QString returnOverAmount(double most);
QString pointsShort(qint64 points, qint64 taken);
QString balanceShort(double balance, double taken);
}  // namespace msg

}  // namespace consumption
