#pragma once
// The consumption page's current customer: lookup by card or telephone, the
// walk-in customer, the member's lists, the member browser and the remark.

#include "core/Database.h"
#include "core/ListModel.h"
#include "core/Outcome.h"

#include <QDate>
#include <QString>
#include <optional>

class MemberRoster;

namespace consumption {

inline const QString kUsable = QStringLiteral("可用");

// A member's row as the page keeps it.
struct Customer {
    QString card;            // 会员卡号
    QString discountMethod;  // 优惠方式
    QString level;           // 会员卡等级
    qint64 points = 0;       // 会员积分
    num::Money balance;      // 卡内余额
    qint64 counts = 0;       // 剩余次数
    QString state;           // 当前状态
    QString name;
    QString telephone;
    QString address;
    QString other;           // 其它信息
    num::Money cumulative;   // 累计消费
    QString remark;          // 备注信息
    QString photo;           // 会员照片

    bool isEmpty() const { return card.isEmpty(); }
    bool usable() const { return state == kUsable; }  // shown blue, else red
};

// The member row of a card, as the page keeps it.
std::optional<Customer> readCustomer(const db::Database &db, const QString &card);

// Enter in the entry field: by card number, else by telephone (exact, first
// row). Refused silently for an empty entry; with a message when nobody matches.
struct Lookup {
    Outcome outcome;
    std::optional<Customer> customer;
};
Lookup lookup(const db::Database &db, const QString &entry);

// "散客消费": the fixed walk-in fields, with the figures of the row "0000".
Customer walkIn(const db::Database &db);

// ---- the lists of the lower part, for a card (schema::kNoMatch shows nothing),
// read straight into compact rows

// Newest first; count -1: all of them; before: only bills numbered below it.
ListRows historyRows(const db::Database &db, const QString &card, int count = -1, const QString &before = {});
// The lists of one card that can grow long (the walk-in card collects every
// walk-in bill) are read a page at a time as the list scrolls.
inline constexpr int kPageRows = 200;
// The goods of one history record (kNoMatch when the history is empty).
ListRows historyGoodsRows(const db::Database &db, const QString &number);
// The member's due reminders of the day ("到期提醒" choice of the reminders tab).
ListRows dueReminderRows(const db::Database &db, const QString &card, const QDate &day);
// The member's exchanges; the hidden first column [行号] names the record.
ListRows exchangeRows(const db::Database &db, const QString &card);
// The member's hang bills; the first column 编号 is not shown.
ListRows hangRows(const db::Database &db, const QString &card, int offset = 0, int count = -1);

// Everything a lookup reloads.
struct MemberLists {
    ListRows history;       // the first kPageRows
    ListRows hangs;         // the first kPageRows
    ListRows historyGoods;  // of the first history row
    ListRows reminders;
    ListRows exchanges;
};
MemberLists memberLists(const db::Database &db, const QString &card, const QDate &today = QDate::currentDate());

// ---- member browser ("浏览会员")

// The browser filter: card, name, telephone or address contains the trimmed text.
bool browserMatches(const MemberRoster &roster, int row, const QString &typed);

// ---- remark page

// "保存备注" for the current card (empty: no customer).
Outcome saveRemark(db::Database &db, const QString &card, const QString &text);

// ---- photo frame

// Double click on the photo: refused when the path is empty or the file is missing.
Outcome canShowPhoto(const QString &path);

namespace msg {
inline const QString kNotFound = QStringLiteral("该会员卡号或联系电话不存在！");
inline const QString kRemarkNoMember = QStringLiteral("不能保存，请首先选择会员！");
inline const QString kRemarkSaved = QStringLiteral("备注信息保存成功！");
inline const QString kNoPhoto = QStringLiteral("该会员照片不存在！");
}  // namespace msg

}  // namespace consumption
