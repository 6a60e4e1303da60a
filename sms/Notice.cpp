/*
 * Composes the message telling a member about a booked amount, sends it through a Gateway and
 * turns the result into the text and icon the caller shows. The guards run before anything is
 * sent, and the shared State supplies the login and signature. A successful send lowers its
 * remaining count locally; other results leave the state as it was.
 */
#include "sms/Notice.h"

#include "core/Money.h"
#include "core/Numbers.h"
#include "sms/Gateway.h"
#include "sms/SmsState.h"

namespace sms {

QString noticeText(const QString &kindWord, const QString &name, const QString &card, num::Money amount,
                   const QString &signature, const QDateTime &at)
{
    return QStringLiteral("会员：") + name + QStringLiteral("(") + card + QStringLiteral(")") + QStringLiteral("于") +
           at.toString(QStringLiteral("M'月'd'日' hh:mm")) + kindWord + QStringLiteral("￥") + amount.twoDecimals() +
           QStringLiteral("元【") + signature + QStringLiteral("】");
}

QString savedText(const QString &kindWord) { return QStringLiteral("本次") + kindWord + QStringLiteral("已保存。"); }

Outcome requireLogin(const State &state)
{
    if (!state.loggedIn())
        return Outcome::refuse(kLoginFirst, Icon::Warning);
    return Outcome::done();
}

namespace {
QString minusOne(const QString &remaining)
{
    // An integer is tried first, then a decimal quantity, of which only the whole part counts.
    // Text that is neither stays unchanged, so an odd balance from the gateway is still displayed.
    if (auto n = num::parseInteger(remaining))
        return QString::number(*n - 1);
    if (auto v = num::Quantity::parse(remaining))
        return QString::number(v->wholePart() - 1);
    return remaining;
}
}  // namespace

void countSent(State &state) { state.remaining = minusOne(state.remaining); }

Notice sendNotice(State &state, Gateway &gateway, const NoticeRequest &request)
{
    const QString mobile = request.mobile.trimmed();
    // Tested before the login, so a member without a number causes no login warning.
    if (mobile.isEmpty())
        return {QString(), Icon::Warning};
    if (!state.loggedIn())
        return {kLoginFirst, Icon::Warning};
    const QString text =
        noticeText(request.kindWord, request.name, request.card, request.amount, state.signature, request.at);
    const QString saved = savedText(request.kindWord) + QStringLiteral("\n");
    // Text and number travel in the same request, so one check covers both.
    if (const QString bad = unencodable(text + mobile); !bad.isEmpty())
        return {saved + unencodableRefusal(bad), Icon::Warning};
    const Reply reply = gateway.send(state.account, state.password, mobile, text);
    // Where the message may be out all the same, the cashier must not take
    // the warning for a failed recharge or bill and do it again.
    if (!reply.valid)
        return {(reply.resultUnknown ? saved : QString()) + sendFailure(reply), Icon::Error};
    // The gateway answered and declined: its own words are shown and the count stays.
    if (!reply.succeeded())
        return {reply.message + QStringLiteral("！"), Icon::Warning};
    countSent(state);
    return {kSent, Icon::Warning};
}

Notice sendNotice(State &state, const NoticeRequest &request)
{
    auto gateway = gatewayFor(state);
    return sendNotice(state, *gateway, request);
}

}  // namespace sms
