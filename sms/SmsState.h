#pragma once
// The SMS state held by the main window for the lifetime of the program.
// The password lives in memory only.

#include <QString>

namespace sms {

struct State {
    QString loginState = QStringLiteral("未登录");  // or "已登录"
    QString account;
    QString password;
    QString remaining = QStringLiteral("0");
    QString url;
    QString signature;
    bool consumptionSms = false;  // 短信设置.消费短信
    bool rechargeSms = false;     // 短信设置.充值短信
    int timeoutMs = 20000;        // how long a gateway request may wait for its reply

    bool loggedIn() const { return loginState == QStringLiteral("已登录"); }
};

}  // namespace sms
