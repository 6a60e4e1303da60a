#pragma once
// The commands of the SMS dialog "发送短信": login, logout, the notice
// settings, the number check, sending from the numbers page, and the
// member list with its filters.

#include "core/Outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace db { class Database; class Rows; }
namespace settings { class Ini; }

namespace sms {

struct State;
class Gateway;

// Object names of the inputs a refusal focuses.
namespace field {
inline const QString account = QStringLiteral("account");
inline const QString password = QStringLiteral("password");
inline const QString recipients = QStringLiteral("recipients");
inline const QString content = QStringLiteral("content");
}  // namespace field

// The state as the main window starts it: signature and URL from the INI file,
// not logged in, remaining "0", the two settings from 短信设置.
State loadState(const db::Database &db, const settings::Ini &ini);

// The status bar's three panels.
QString loginStateText(const State &s);
QString accountText(const State &s);
QString remainingText(const State &s);

struct LoginResult {
    Outcome outcome;  // a box for an empty input or a reply that is no reply
    QString label;    // the login result label ("用户登录成功" or the gateway's text + "！")
};
// "登录": balance request with the trimmed account and password; the state
// changes only on success.
LoginResult login(State &state, Gateway &gateway, const QString &account, const QString &password);
// "注销": nothing is sent. Returns the label text.
QString logout(State &state);

// "保存": writes 短信设置 and the state.
Outcome saveSettings(db::Database &db, State &state, bool consumptionSms, bool rechargeSms);

struct NumberCheck {
    Outcome outcome;
    int wrongLine = -1;  // index of the first wrong line, -1 when none
};
// The recipient box's lines as a memo holds them (a final line break starts no line).
QStringList recipientLines(const QString &text);
// "检查手机号": every line exactly 11 digits 0-9.
NumberCheck checkNumbers(const QString &text);

struct SendResult {
    Outcome outcome;
    bool loginFirst = false;  // switch to the account page and focus the account
    bool sent = false;        // sent: refresh the remaining count next
};
// "发送短信" on the numbers page. Line breaks travel as CR LF.
SendResult sendToNumbers(State &state, Gateway &gateway, const QString &recipients, const QString &content);
// The balance request after a send: remaining = its overage.
Outcome refreshRemaining(State &state, Gateway &gateway);

// The dialog's member list.
QString memberListSql();
// Quick search: empty shows all; else card number or name contains the text.
bool memberMatches(const QString &card, const QString &name, const QString &text);
// "显示当天生日的会员": 生日格式 equals the day's "mm-dd".
bool birthdayOn(const QString &birthdayFormat, const QDate &day);
// "发送短信" on the member page: the numbers appended to the recipient box, one a line.
QString appendNumbers(const QString &box, const QStringList &phones);

}  // namespace sms
