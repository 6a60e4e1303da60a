#pragma once
// The SMS the day before a booking: its text from the template, which
// bookings are due, and sending them through the gateway, each recorded on
// its booking once it went out so that none is sent twice.

#include "appointments/Appointments.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace sms { struct State; class Gateway; }

namespace appointments {

// The template with {姓名}, {日期} (M月d日), {时间} (HH:mm) and {项目} filled.
QString reminderText(const QString &templ, const Booking &b);

// The bookings a reminder is due for at now: the setting is on and its hour
// has come; bookings of the next day still 已预约, with a telephone, not sent yet.
QList<Booking> dueReminders(const db::Database &db, const QDateTime &now);

struct SmsRun {
    int sent = 0;
    QStringList failures;  // "预约编号 姓名 电话：why", one a booking
    bool loginFirst = false;  // due ones wait for the SMS login
};
// Sends the due reminders; each one sent is recorded at once in its own
// transaction (a failure later leaves the earlier ones recorded).
SmsRun sendReminders(db::Database &db, sms::State &state, sms::Gateway &gateway,
                     const QDateTime &now = QDateTime::currentDateTime());

// The box after a run with failures.
QString failuresText(const SmsRun &run);

}  // namespace appointments
