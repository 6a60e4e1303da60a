#pragma once
// Member records: adding, changing and deleting a member, the member
// password check, and the lists the member dialog shows. No widgets here.

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace sms { struct State; }

namespace members {

inline const QString kUsable = QStringLiteral("可用");
inline const QString kNotUsable = QStringLiteral("不可用");
inline const QString kWalkInLevel = QStringLiteral("无卡客户");
inline const QString kNoOccupation = QStringLiteral("未填");
inline const QString kBirthdayKind = QStringLiteral("5:生日提醒");

// What the two password inputs of the modify dialog hold while the stored
// password is left alone: eight characters no keyboard produces, shown masked.
inline const QString kPasswordPlaceholder = QString(8, QChar(0xE000));

// Object names of the dialog inputs a refusal focuses.
namespace field {
inline const QString card = QStringLiteral("cardEdit");
inline const QString name = QStringLiteral("nameEdit");
inline const QString password = QStringLiteral("passwordEdit");
inline const QString level = QStringLiteral("levelBox");
inline const QString method = QStringLiteral("methodBox");
inline const QString points = QStringLiteral("pointsEdit");
inline const QString deposit = QStringLiteral("depositEdit");
inline const QString discount = QStringLiteral("discountEdit");
inline const QString validDate = QStringLiteral("validDateEdit");
inline const QString birthDate = QStringLiteral("birthDateEdit");
}  // namespace field

// The member dialog's inputs as the window holds them.
struct MemberInput {
    QString card;
    QString name;
    QString level;
    QString password;
    QString confirm;
    QString method;
    QString points;
    QString pointsShown;   // modify mode: 会员积分 as the dialog read it (left as typed: another desk's points stay)
    QStringList shown;     // modify mode: identity() of the member the dialog read
    QString deposit;       // add mode: the opening deposit
    QString payment;       // add mode: 现金 / 微信 / 支付宝
    QString discount;      // shown service discount of the level
    QString remark;
    bool autoUpgrade = true;
    bool validUntil = false;  // "有效日期到", stored in 是否永久
    QString validDate;        // "yyyy-mm-dd" or empty
    bool usable = true;
    QString sex;
    QString birthDate;        // "yyyy-mm-dd" or empty
    QString occupation;
    QString mobile;
    QString phone;
    QString email;
    QString docType;
    QString docNumber;
    QString address;
    QString other;
    QString introducer;
    QString photo;
};

// The money rule for a typed amount: an empty text is 0; otherwise the amount
// goes into out, or the refusal naming label comes back (not a number, out of
// range). The sign is the caller's rule.
std::optional<Outcome> typedMoney(const QString &text, const QString &label, const QString &focus, num::Money &out);

// A recharge notice that is due after an add was committed.
struct RechargeNotice {
    QString card;
    QString name;
    QString mobile;
    num::Money amount;  // the deposit plus the fees of the opening counts
};

struct AddResult {
    Outcome outcome;
    std::optional<RechargeNotice> notice;  // set only when the SMS must go out
};

// Lists of the dialog.
QStringList levelNames(const db::Database &db);   // every level but 无卡客户, table order
QStringList methodNames(const db::Database &db);

struct LevelDefaults {
    num::Rate serviceDiscount = num::Rate::one();
    qint64 lowerBound = 0;
};
std::optional<LevelDefaults> levelDefaults(const db::Database &db, const QString &level);

// The grants add, modify and remove check for op before anything is read.
inline const QString kAddFunction = QStringLiteral("添加会员");
inline const QString kModifyFunction = QStringLiteral("修改会员");
inline const QString kRemoveFunction = QStringLiteral("删除会员");

// "select * from [会员信息] where [会员卡号]=:hykh"; empty when the row is gone.
db::Rows read(const db::Database &db, const QString &card);

// Adds a member with his opening deposit and counts (the rows of 临时计次充值),
// the birthday reminder and the referral reward, all in one transaction.
// The payment question goes through asker. now stamps the deposit.
AddResult add(db::Database &db, const QString &op, const sms::State &sms, const MemberInput &in, Asker &asker,
              const QDateTime &now = QDateTime::currentDateTime());

// The refusal of "修改信息" for the walk-in card, or done.
Outcome modifiable(const QString &card);
Outcome modify(db::Database &db, const QString &op, const MemberInput &in);

// Who a member row is (name, join date, telephone, birthday): another desk may
// delete a member and give his card number to a new one while a dialog is open.
QStringList identity(const db::Rows &member);

// Asks, then deletes the member with every row that belongs to him (hang bills stay).
// ok is false when refused or cancelled.
Outcome remove(db::Database &db, const QString &op, const QString &card, Asker &asker);

// Member password check.
enum class PasswordCheck { Gone, Wrong, Right };
PasswordCheck checkPassword(const db::Database &db, const QString &card, const QString &typed);
inline const QString kWrongPassword = QStringLiteral("会员密码不正确！");
inline const QString kPasswordRefused = QStringLiteral("密码错误，请重新输入！");
bool hasPassword(const db::Database &db, const QString &card);

// Introducer picker: every member but the walk-in card.
db::Rows introducers(const db::Database &db);
// The picker's filter: card number or name contains text (taken literally).
bool cardOrNameContains(const QString &card, const QString &name, const QString &text);

// The member's due reminders, newest date first; an empty card lists nothing.
db::Rows dueReminders(const db::Database &db, const QString &card);
// Asks "您确定删除本记录吗？" and deletes the reminder.
Outcome deleteDueReminder(db::Database &db, qint64 id, Asker &asker);

}  // namespace members
