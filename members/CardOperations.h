#pragma once
// The card menu's commands: loss and its cancelling, a new card number, and
// moving stored value to another card. No widgets here.

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QString>
#include <functional>

namespace cards {

// Every command of the card menu runs under this grant, checked at its door
// for whoever calls (the menu checks it too, for its message).
inline const QString kFunction = QStringLiteral("其它操作");
inline const QString kTargetGone = QStringLiteral("转入的会员卡已不存在，不能转帐！");

// The member password check a command asks for, titled as given; true when passed.
using PasswordCheck = std::function<bool(const QString &title, const QString &card, const QString &name)>;

// "会员卡挂失" (lost) and "取消挂失" (!lost): the grant, the state check, then
// the password check (asked even without a password), then the new state. A
// card that is gone does nothing (ok false, no message).
Outcome setLost(db::Database &db, const QString &op, const QString &card, bool lost, const PasswordCheck &check);

// What the dialog "会员换卡" shows, and whether it may open.
struct ChangeView {
    Outcome outcome;  // refused: nothing opens (no message when the card is gone)
    QString card, name, method, level, balance, spent;  // balance and spent as "0.00元"
};
ChangeView changeView(const db::Database &db, const QString &card);

struct ChangeInput {
    QString oldCard;
    QString newCard;
    QString oldPassword;
    QString newPassword;
    QString confirm;
};
namespace field {
inline const QString newCard = QStringLiteral("newCardEdit");
inline const QString oldPassword = QStringLiteral("oldPasswordEdit");
inline const QString amount = QStringLiteral("amountEdit");
inline const QString pick = QStringLiteral("pickButton");
}  // namespace field
// The grant, the checks, then the member and every row of his move to the new
// number in one transaction.
Outcome changeCard(db::Database &db, const QString &op, const ChangeInput &in);

// The source of a transfer as the dialog shows it; balance is B, kept as read.
struct TransferView {
    Outcome outcome;
    QString card, name, balanceText, spentText;
    num::Money balance;
};
TransferView transferView(const db::Database &db, const QString &card);
// A chosen target, re-read; empty card when gone.
struct TargetView {
    QString card, name, balanceText, spentText;
};
TargetView targetView(const db::Database &db, const QString &card);
// Every card the target picker offers.
db::Rows targetCards(const db::Database &db);

struct TransferInput {
    QString source;
    num::Money balance;   // B as read when the dialog opened
    bool all = true;      // "全部金额"; false: "指定金额"
    QString amount;       // "转入金额：" when !all
    QString target;       // empty: none chosen
};
// The grant, the checks in order, the password check "验证密码", then both
// balances in one transaction; a target gone by then is refused there.
// Every balance is whole cents, so the transfer works in cents.
Outcome transfer(db::Database &db, const QString &op, const TransferInput &in, const PasswordCheck &check);

}  // namespace cards
