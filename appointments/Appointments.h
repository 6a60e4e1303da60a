#pragma once
// The appointment book: bookings of members and walk-ins per employee by the
// hour, their states, and the bill a booked customer's arrival opens.

#include "consumption/Bill.h"
#include "consumption/Customer.h"
#include "core/Database.h"
#include "core/Outcome.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace appointments {

inline const QString kFunction = QStringLiteral("预约管理");
// The column of bookings for nobody in particular; stored as an empty 员工姓名.
inline const QString kAnyone = QStringLiteral("不指定");

namespace state {
inline const QString kBooked = QStringLiteral("已预约");
inline const QString kArrived = QStringLiteral("已到店");
inline const QString kDone = QStringLiteral("已完成");
inline const QString kCancelled = QStringLiteral("已取消");
inline const QString kNoShow = QStringLiteral("未到");
}  // namespace state
// Every state, in the legend's order.
QStringList states();

// ---- settings (预约设置)

inline const QString kTemplate = QStringLiteral("尊敬的{姓名}，您预约了{日期} {时间}的{项目}，欢迎光临！");

struct Settings {
    int open = 9 * 60;    // 营业开始时间, minutes after midnight
    int close = 21 * 60;  // 营业结束时间
    int step = 30;        // 预约时间间隔, minutes
    bool sms = false;     // 预约短信提醒
    int smsHour = 18;     // 提醒时点: the hour of the day before
    QString smsTemplate = kTemplate;
};
Settings readSettings(const db::Database &db);

struct SettingsInput {
    QString open;   // "HH:mm"
    QString close;
    QString step;   // minutes
    bool sms = false;
    QString smsHour;
    QString smsTemplate;
};
// "确定" of the settings group: checked and written (grant 系统设置).
Outcome saveSettings(db::Database &db, const QString &op, const SettingsInput &in);

// "HH:mm" of minutes after midnight, and back (nothing when it is not a time).
QString timeText(int minutes);
std::optional<int> parseTime(const QString &text);
// The start times of the slots of a day, from the opening on.
QList<int> slotStarts(const Settings &s);

// ---- bookings

struct Service {
    QString number;  // 商品编号
    QString name;
    int minutes = 60;  // 服务时长
};
// The goods that can be booked: the services first, then the rest, by number.
QList<Service> catalogue(const db::Database &db);

struct Booking {
    qint64 id = 0;
    QString number;     // 预约编号
    QString card;       // 会员卡号; the walk-in card for a walk-in
    QString name;
    QString telephone;
    QString employee;   // empty: 不指定
    QDate date;
    int start = 0;      // minutes after midnight
    int end = 0;
    QString state;
    QString remark;
    QString consumptionNumber;  // the bill of a completed booking
    QString smsSent;            // when the reminder went out
    QList<Service> services;

    bool walkIn() const;
    QString employeeShown() const { return employee.isEmpty() ? kAnyone : employee; }
    QString serviceNames() const;  // joined by "、"
};

// The state a booking shows: one still booked on a day gone by is 未到.
QString shownState(const Booking &b, const QDateTime &now = QDateTime::currentDateTime());

std::optional<Booking> read(const db::Database &db, const QString &number);
// The bookings of a day, by start time (cancelled ones too).
QList<Booking> day(const db::Database &db, const QDate &date);
// The bookings of one employee (empty: 不指定) over days from..to.
QList<Booking> employeeDays(const db::Database &db, const QString &employee, const QDate &from, const QDate &to);
// "今日预约" of the daily reminder window: the day's bookings but the
// cancelled ones, by time, as list rows.
db::Rows dayRows(const db::Database &db, const QDate &date, const QDateTime &now = QDateTime::currentDateTime());
// "预约统计": per employee (and 不指定) the bookings of the days time1..time2
// ("yyyy-MM-dd HH:mm:ss") by the state they show, and the no-show rate:
// 未到 of the bookings not cancelled.
db::Rows statisticsRows(const db::Database &db, const QString &time1, const QString &time2,
                        const QDateTime &now = QDateTime::currentDateTime());
// "12.5%": part of whole to a tenth of a percent; "0.0%" of none.
QString rateText(qint64 part, qint64 whole);
// The columns of the day view: every employee in order, then 不指定.
QStringList columns(const db::Database &db);

// What the dialog "预约登记" holds.
struct BookingInput {
    QString card;       // 会员卡号: card or telephone; empty for a walk-in
    QString name;       // 姓名 (walk-in)
    QString telephone;  // 联系电话 (walk-in)
    QStringList services;  // goods numbers, in order
    QString employee;   // a name or 不指定
    QString date;       // "yyyy-MM-dd"
    QString start;      // "HH:mm"
    QString remark;
};

// The end of a booking starting at start with these services.
int endOf(int start, const QList<Service> &services);

struct Saved {
    Outcome outcome;
    QString number;
};
// "确定" of a new booking.
Saved make(db::Database &db, const QString &op, const BookingInput &in,
           const QDateTime &now = QDateTime::currentDateTime());
// "确定" of an open booking: time, employee, services and remark as typed.
Saved change(db::Database &db, const QString &op, const QString &number, const BookingInput &in,
             const QDateTime &now = QDateTime::currentDateTime());
// A block dragged to another slot or column: same services, same checks.
Outcome move(db::Database &db, const QString &op, const QString &number, const QString &employee, const QDate &date,
             int start, const QDateTime &now = QDateTime::currentDateTime());

// State moves.
Outcome cancel(db::Database &db, const QString &op, const QString &number, Asker &asker,
               const QDateTime &now = QDateTime::currentDateTime());
Outcome markNoShow(db::Database &db, const QString &op, const QString &number,
                   const QDateTime &now = QDateTime::currentDateTime());

// "到店": the bill for the booked customer with the booked services as lines
// at their rates and the booked employee's commission share; the booking is
// 已到店 once the bill is open, and 已完成 (with the bill's number) when the
// bill is checked out.
struct Arrival {
    Outcome outcome;
    std::optional<consumption::Bill> bill;
    consumption::Customer customer;
};
Arrival arrive(db::Database &db, const QString &op, const QString &number, consumption::PasswordCheck &password,
               const QDateTime &now = QDateTime::currentDateTime());

// The number the next booking made on day gets: the consumption number's form.
QString nextNumber(const db::Database &db, const QDate &day);

namespace msg {
inline const QString kNoServices = QStringLiteral("请选择预约项目！");
inline const QString kServiceMissing = QStringLiteral("该预约项目不存在：");
inline const QString kWalkInName = QStringLiteral("散客预约请输入姓名！");
inline const QString kWalkInTelephone = QStringLiteral("散客预约请输入联系电话！");
inline const QString kCardUnusable = QStringLiteral("该会员卡不可用，不能预约！");
inline const QString kEmployeeMissing = QStringLiteral("该员工不存在！");
inline const QString kPast = QStringLiteral("不能预约已经过去的时间！");
inline const QString kOffGrid = QStringLiteral("开始时间必须在预约时间格上！");
inline const QString kMissing = QStringLiteral("该预约记录不存在！");
// "是否要取消张三 2026-12-21 14:00-15:30 的预约？"
QString cancelQuestion(const Booking &b);
inline const QString kCancelled = QStringLiteral("预约已取消！");
QString outsideHours(const Settings &s);
QString overlap(const Booking &other);
// "该预约已完成，不能修改！" and the like.
QString refusedInState(const QString &state, const QString &what);
QString notATime(const QString &field);
// The state as the dialog shows it: a completed booking with its bill's number.
QString stateShown(const Booking &b, const QDateTime &now = QDateTime::currentDateTime());
}  // namespace msg

namespace field {
inline const QString card = QStringLiteral("hykh");
inline const QString name = QStringLiteral("hyxm");
inline const QString telephone = QStringLiteral("lxdh");
inline const QString services = QStringLiteral("yyxm");
inline const QString employee = QStringLiteral("ygxm");
inline const QString date = QStringLiteral("yyrq");
inline const QString start = QStringLiteral("kssj");
}  // namespace field

}  // namespace appointments
