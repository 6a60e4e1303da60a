#pragma once
// What the member page and the consumption page call: "添加会员",
// "修改信息" (and a double click), "删除会员", and the plain password check.
// Each dialog is made once per main window and reused.

#include <QString>

class QWidget;
class ThymmForm;
class ThyxxForm;
struct AppContext;
namespace sms { struct State; }

namespace members {

// Each runs its permission check first (添加会员 / 修改会员 / 删除会员) and
// returns true when the member list must be reopened.
bool addMember(AppContext &ctx, sms::State &sms, QWidget *parent);
// An empty card (an empty list) does nothing.
bool modifyMember(AppContext &ctx, sms::State &sms, const QString &card, QWidget *parent);
bool deleteMember(AppContext &ctx, const QString &card, QWidget *parent);

// The plain check before a card with a password is used: true when the member
// has no password or typed it; otherwise "密码错误，请重新输入！" and false.
bool verifyPassword(AppContext &ctx, const QString &card, QWidget *parent);

// The shared dialogs, to wire (ThyxxForm::rechargeNotice) or to ask with
// another title and purpose (ThymmForm::prepare).
ThyxxForm *memberForm(AppContext &ctx, QWidget *parent);
ThymmForm *passwordForm(AppContext &ctx, QWidget *parent);

}  // namespace members
