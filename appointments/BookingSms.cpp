/*
 * Sends the reminders for tomorrow's bookings and notes the send time on each booking that may
 * have gone out. sendReminders takes the list from dueReminders, fills each text with
 * reminderText, hands it to the gateway and writes 短信时间. One booking's failure doesn't stop the
 * rest: it becomes a line in SmsRun, which failuresText joins into one message.
 */
#include "appointments/BookingSms.h"

#include "sms/Gateway.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"

namespace appointments {

QString reminderText(const QString &templ, const Booking &b)
{
    QString t = templ;
    t.replace(QStringLiteral("{姓名}"), b.name);
    // The quotes keep 月 and 日 literal, and the single letters give no leading zero: 5 March
    // becomes 3月5日.
    t.replace(QStringLiteral("{日期}"), b.date.toString(QStringLiteral("M'月'd'日'")));
    t.replace(QStringLiteral("{时间}"), timeText(b.start));
    t.replace(QStringLiteral("{项目}"), b.serviceNames());
    return t;
}

QList<Booking> dueReminders(const db::Database &db, const QDateTime &now)
{
    const Settings s = readSettings(db);
    // Compares whole hours: with smsHour 9 nothing is due at 08:59, and from 09:00 until midnight
    // the list is open.
    if (!s.sms || now.time().hour() < s.smsHour)
        return {};
    QList<Booking> out;
    for (const Booking &b : day(db, now.date().addDays(1)))
        if (b.state == state::kBooked && !b.telephone.trimmed().isEmpty() && b.smsSent.isEmpty())
            out << b;
    return out;
}

SmsRun sendReminders(db::Database &db, sms::State &state, sms::Gateway &gateway, const QDateTime &now)
{
    SmsRun run;
    const QList<Booking> due = dueReminders(db, now);
    // Tested before the login, so loginFirst is set only when something is waiting to be sent.
    if (due.isEmpty())
        return run;
    if (!state.loggedIn()) {
        run.loginFirst = true;
        return run;
    }
    const Settings s = readSettings(db);
    for (const Booking &b : due) {
        QString text = reminderText(s.smsTemplate, b);
        // Added before the encoding check, so the characters of the signature are checked too.
        if (!state.signature.isEmpty())
            text += QStringLiteral("【") + state.signature + QStringLiteral("】");
        const QString who = b.number + QLatin1Char(' ') + b.name + QLatin1Char(' ') + b.telephone + QStringLiteral("：");
        if (const QString bad = sms::unencodable(text + b.telephone); !bad.isEmpty()) {
            run.failures << who + sms::unencodableRefusal(bad);
            continue;
        }
        // A definite refusal leaves the booking unrecorded, so a later run can try it again.
        const sms::Reply r = gateway.send(state.account, state.password, b.telephone.trimmed(), text);
        // A send whose result is unknown may be out: recorded, so it is not sent twice.
        if (!r.succeeded() && !r.resultUnknown) {
            run.failures << who + (r.valid ? r.message : r.error);
            continue;
        }
        // An unknown result is listed as a failure yet still recorded below, but it isn't counted
        // as sent.
        if (!r.succeeded())
            run.failures << who + sms::sendFailure(r);
        db::Transaction tx(db);
        db.exec(QStringLiteral("update [预约记录] set [短信时间]=:dxsj where [预约编号]=:yybh"),
                {{"dxsj", db::dateTimeText(now)}, {"yybh", b.number}});
        db.changed(Changes::Kind::Appointments, b.walkIn() ? QString() : b.card);
        tx.commit();
        if (r.succeeded()) {
            ++run.sent;
            sms::countSent(state);
        }
    }
    return run;
}

QString failuresText(const SmsRun &run)
{
    // The numbers are filled in before the failure lines are appended, so a percent sign in a name
    // or reply is left alone.
    return QStringLiteral("预约提醒短信已发送%1条，以下%2条未发送成功：\n").arg(run.sent).arg(run.failures.size()) +
           run.failures.join(QLatin1Char('\n'));
}

}  // namespace appointments
