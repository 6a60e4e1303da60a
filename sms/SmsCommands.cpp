/*
 * Carries out the SMS dialog's commands on the shared State and returns outcomes for the dialog to
 * show, without touching any widget. login checks an account with a balance request and stores it;
 * sendToNumbers and refreshRemaining then use those stored credentials, so they depend on an
 * earlier login. Inputs are checked before the gateway is called, and a failed request leaves the
 * state unchanged. The remaining functions prepare recipient text and filter the member list.
 */
#include "sms/SmsCommands.h"

#include "core/Database.h"
#include "core/Settings.h"
#include "sms/Gateway.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"

namespace sms {

State loadState(const db::Database &db, const settings::Ini &ini)
{
    State s;
    s.signature = ini.sign();
    s.url = ini.url();
    const db::Rows r = db.query(QStringLiteral("select * from [短信设置]"));
    // Only the first row is read; with an empty table the two flags keep the defaults of State.
    if (!r.isEmpty()) {
        s.consumptionSms = r.flag(0, "消费短信");
        s.rechargeSms = r.flag(0, "充值短信");
    }
    return s;
}

QString loginStateText(const State &s) { return QStringLiteral("  登录状态：") + s.loginState; }
QString accountText(const State &s) { return QStringLiteral("  用户帐号：") + s.account; }
QString remainingText(const State &s) { return QStringLiteral("  剩余条数：") + s.remaining + QStringLiteral("条"); }

LoginResult login(State &state, Gateway &gateway, const QString &account, const QString &password)
{
    const QString a = account.trimmed();
    const QString p = password.trimmed();
    if (a.isEmpty())
        return {Outcome::refuse(QStringLiteral("用户账号不能为空！"), Icon::Error, field::account), {}};
    if (p.isEmpty())
        return {Outcome::refuse(QStringLiteral("用户密码不能为空！"), Icon::Error, field::password), {}};
    // Both inputs are checked in one go, so the focus goes to the account even if the password
    // holds the character.
    if (const QString bad = unencodable(a + p); !bad.isEmpty())
        return {Outcome::refuse(QStringLiteral("用户帐号或密码中有不能发送给短信平台的字符，请检查后重新输入！"), Icon::Error,
                                field::account),
                {}};
    // The balance request doubles as the credential check and brings the remaining count along. If
    // it fails, an earlier login stays in the state although the label reports the failure.
    const Reply r = gateway.balance(a, p);
    // The label always tells the last attempt, so an earlier success does not stay.
    if (!r.valid)
        return {Outcome::refuse(r.error, Icon::Error), r.error};
    // The refusal has no text here, because the gateway's words go to the label instead of a box.
    if (!r.succeeded())
        return {Outcome::refuse(QString()), r.message + QStringLiteral("！")};
    state.loginState = QStringLiteral("已登录");
    state.account = a;
    state.password = p;
    state.remaining = r.overage.isEmpty() ? QStringLiteral("0") : r.overage;
    return {Outcome::done(), QStringLiteral("用户登录成功")};
}

QString logout(State &state)
{
    // Signature, URL and the notice settings survive a logout; only the login data is reset.
    state.loginState = QStringLiteral("未登录");
    state.account.clear();
    state.password.clear();
    state.remaining = QStringLiteral("0");
    return QStringLiteral("用户已注销");
}

Outcome saveSettings(db::Database &db, State &state, bool consumptionSms, bool rechargeSms)
{
    db::Transaction t(db);
    db.exec(QStringLiteral("update [短信设置] set [消费短信]=:xfdx,[充值短信]=:czdx"),
            {{"xfdx", consumptionSms ? 1 : 0}, {"czdx", rechargeSms ? 1 : 0}});
    db.changed(Changes::Kind::Settings);
    t.commit();
    // The state follows after the commit, so a database step that throws leaves it with the old
    // settings.
    state.consumptionSms = consumptionSms;
    state.rechargeSms = rechargeSms;
    return Outcome::done(QStringLiteral("短信设置保存成功！"));
}

QStringList recipientLines(const QString &text)
{
    QString t = text;
    // CR LF must be folded before lone CR, or each pair would count as two breaks. "a\r\nb\r\n"
    // splits into "a", "b" and an empty rest, which is dropped. Just one is dropped: a blank line
    // before it stays and checkNumbers reports it.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

NumberCheck checkNumbers(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {Outcome::refuse(QStringLiteral("手机号码不能为空！"), Icon::Error, field::recipients), -1};
    const QStringList lines = recipientLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines[i];
        // Lines are not trimmed, so a stray space makes a number wrong. The explicit range is
        // narrower than QChar::isDigit, which also accepts digits of other scripts.
        bool ok = l.size() == 11;
        for (QChar c : l)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ok)
            return {Outcome::refuse(QStringLiteral("有不正确的手机号[") + l + QStringLiteral("]，请修改后再发送短信！"),
                                    Icon::Error, field::recipients),
                    i};
    }
    return {Outcome::done(QStringLiteral("检查完成，手机号码全部正确！")), -1};
}

namespace {
// A memo's line breaks as CR LF.
QString crlf(const QString &text)
{
    // Existing pairs are reduced to LF first; otherwise they would turn into CR CR LF. "a\r\nb\nc"
    // ends as "a\r\nb\r\nc".
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}
}  // namespace

SendResult sendToNumbers(State &state, Gateway &gateway, const QString &recipients, const QString &content)
{
    // Each check returns before the gateway is called, the login first because it sends the user
    // to another page. checkNumbers is not part of this sequence.
    if (!state.loggedIn())
        return {Outcome::refuse(QStringLiteral("请先登录，然后再发送短信！"), Icon::Warning, field::account), true, false};
    if (recipients.trimmed().isEmpty())
        return {Outcome::refuse(QStringLiteral("手机号码不能为空！"), Icon::Error, field::recipients), false, false};
    if (content.trimmed().isEmpty())
        return {Outcome::refuse(QStringLiteral("短信内容不能为空！"), Icon::Error, field::content), false, false};
    if (const QString bad = unencodable(content); !bad.isEmpty())
        return {Outcome::refuse(unencodableRefusal(bad), Icon::Error, field::content), false, false};
    if (const QString bad = unencodable(recipients); !bad.isEmpty())
        return {Outcome::refuse(unencodableRefusal(bad), Icon::Error, field::recipients), false, false};
    const Reply r = gateway.send(state.account, state.password, crlf(recipients), crlf(content));
    if (!r.valid)
        return {Outcome::refuse(sendFailure(r), Icon::Error), false, false};
    if (!r.succeeded())
        return {Outcome::refuse(r.message + QStringLiteral("！"), Icon::Warning), false, false};
    // The count is not lowered here, unlike after a notice; the sent flag tells the caller to
    // fetch it with refreshRemaining, as a single request can carry many numbers.
    return {Outcome::done(kSent), false, true};
}

Outcome refreshRemaining(State &state, Gateway &gateway)
{
    // On failure the old count stays, and the refusal concerns only this query, not the message
    // sent before it.
    const Reply r = gateway.balance(state.account, state.password);
    if (!r.valid)
        return Outcome::refuse(r.error, Icon::Error);
    if (!r.succeeded())
        return Outcome::refuse(r.message + QStringLiteral("！"), Icon::Warning);
    state.remaining = r.overage.isEmpty() ? QStringLiteral("0") : r.overage;
    return Outcome::done();
}

QString memberListSql()
{
    return QStringLiteral(
        "select [会员卡号],[加入日期],[会员姓名],[性别],[优惠方式],[会员卡等级],[会员积分],[累计消费],[卡内余额],"
        "[出生日期],[联系电话],[联系地址],[其它信息],[证件类型],[证件号码],[当前状态],[单位职业],[电子邮件],"
        "[生日格式] from [会员信息]  order by [会员卡号]");
}

bool memberMatches(const QString &card, const QString &name, const QString &text)
{
    // The search text is trimmed, the card and name are not; a match anywhere in either is enough,
    // in upper or lower case.
    const QString t = text.trimmed();
    return t.isEmpty() || card.contains(t, Qt::CaseInsensitive) || name.contains(t, Qt::CaseInsensitive);
}

bool birthdayOn(const QString &birthdayFormat, const QDate &day)
{
    // A plain text comparison: 5 March gives "03-05", so a stored "3-5" does not match, and
    // "02-29" matches only in leap years.
    return birthdayFormat == day.toString(QStringLiteral("MM-dd"));
}

QString appendNumbers(const QString &box, const QStringList &phones)
{
    QString out = box;
    for (const QString &p : phones) {
        const QString n = p.trimmed();
        if (n.isEmpty())
            continue;
        // A break is added only where the box does not already end in one. Box "A" with " B ", ""
        // and "C" gives "A\nB\nC", without a final break; numbers already present are not filtered
        // out.
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
        out += n;
    }
    return out;
}

}  // namespace sms
