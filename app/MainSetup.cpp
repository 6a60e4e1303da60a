#include "app/MainSetup.h"

#include "core/Database.h"
#include "core/Settings.h"

namespace mainsetup {

QString caption(const QString &company)
{
    return kTitle + QStringLiteral("6.6版     用户名称：") + company;
}

sms::State smsState(const settings::Ini &ini, const db::Database &db)
{
    sms::State s;
    s.signature = ini.sign();
    s.url = ini.url();
    s.loginState = QStringLiteral("未登录");
    s.account.clear();
    s.password.clear();
    s.remaining = QStringLiteral("0");
    const db::Rows r = db.query(QStringLiteral("select * from [短信设置]"));
    if (!r.isEmpty()) {
        s.consumptionSms = r.flag(0, QStringLiteral("消费短信"));
        s.rechargeSms = r.flag(0, QStringLiteral("充值短信"));
    }
    return s;
}

}  // namespace mainsetup
