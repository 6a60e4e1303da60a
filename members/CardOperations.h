#pragma once
// The card menu's commands: loss and its cancelling, a new card number, and
// moving stored value to another card. No widgets here.

#include "core/Database.h"
#include "core/Numbers.h"
#include "core/Outcome.h"

#include <QString>
#include <functional>

namespace cards {

// The member password check a command asks for, titled as given; true when passed.
using PasswordCheck = std::function<bool(const QString &title, const QString &card, const QString &name)>;

// "会员卡挂失" (lost) and "取消挂失" (!lost): the state check, then the password
// check (asked even without a password), then the new state. A card that is
// gone does nothing (ok false, no message).
Outcome setLost(db::Database &db, const QString &card, bool lost, const PasswordCheck &check);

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
// Moves the member and every row of his to the new number, in one transaction.
Outcome changeCard(db::Database &db, const ChangeInput &in);

// The source of a transfer as the dialog shows it; balance is B, kept as read.
struct TransferView {
    Outcome outcome;
    QString card, name, balanceText, spentText;
    num::Fixed4 balance;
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
    num::Fixed4 balance;  // B as read when the dialog opened
    bool all = true;      // "全部金额"; false: "指定金额"
    QString amount;       // "转入金额：" when !all
    QString target;       // empty: none chosen
};
// The checks in order, the password check "验证密码", then both balances in one transaction.
Outcome transfer(db::Database &db, const TransferInput &in, const PasswordCheck &check);

}  // namespace cards
