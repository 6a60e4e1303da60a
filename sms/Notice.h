#pragma once
// The SMS notice sent after a consumption, a recharge or a return.
// The caller decides when (its setting, after or before its save) and shows
// the Notice returned; a failed notice never undoes the caller's change.

#include "core/Money.h"
#include "core/Outcome.h"

#include <QDateTime>
#include <QString>

namespace sms {

struct State;
class Gateway;

inline const QString kConsumptionWord = QStringLiteral("消费");
inline const QString kRechargeWord = QStringLiteral("充值");
inline const QString kReturnWord = QStringLiteral("退货");
inline const QString kLoginFirst = QStringLiteral("请先登录再发短信！");
inline const QString kSent = QStringLiteral("短信发送成功！");

// "会员：会员甲(0008)于3月5日 09:07消费￥35.50元【沃岚软件】"
QString noticeText(const QString &kindWord, const QString &name, const QString &card, num::Money amount,
                   const QString &signature, const QDateTime &at);
// What the caller saved before its notice, said first when the notice fails:
// "本次消费已保存。", "本次充值已保存。", "本次退货已保存。".
QString savedText(const QString &kindWord);

// For the callers that refuse before saving (recharges): ok when logged in,
// else the refusal "请先登录再发短信！" (warning).
Outcome requireLogin(const State &state);

struct NoticeRequest {
    QString kindWord;  // kConsumptionWord, kRechargeWord or kReturnWord
    QString name;      // 会员姓名
    QString card;      // 会员卡号
    QString mobile;    // 联系电话; empty: nothing is sent and nothing shown
    num::Money amount;
    QDateTime at = QDateTime::currentDateTime();
};

// Sends the notice and returns the box to show: empty text when there is no
// mobile number; "请先登录再发短信！" when not logged in; "短信发送成功！"
// (remaining − 1); the gateway's text + "！"; the transport error. Where the
// message may have gone out all the same (no reply in time, an HTTP error, a
// reply not understood), and where characters GBK cannot carry stop it, the
// box says first that the caller's change is saved (savedText).
Notice sendNotice(State &state, Gateway &gateway, const NoticeRequest &request);
// One message sent: the remaining count goes down by one, without asking the gateway.
void countSent(State &state);
// The same through the gateway of the state.
Notice sendNotice(State &state, const NoticeRequest &request);

}  // namespace sms
