#pragma once
// Due reminders (到期提醒) and event reminders (事件提醒): their schedules, the
// due-today and date-range rules, the lists built from them and the commands
// that write them. No widgets here.

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace reminders {

inline const QString kNotContacted = QStringLiteral("1:未联系");
inline const QString kContacted = QStringLiteral("2:已联系");
inline const QStringList kStatuses{kNotContacted, kContacted};
inline const QStringList kKinds{QStringLiteral("1:一次性"), QStringLiteral("2:每周"), QStringLiteral("3:每月"),
                                QStringLiteral("4:每年"), QStringLiteral("5:生日提醒")};
inline const QString kBirthdayKind = QStringLiteral("5:生日提醒");
inline const QString kLowBalanceKind = QStringLiteral("6:余额提醒");
inline const QString kLowBalanceText = QStringLiteral("余额不足，请续费！");

namespace msg {
inline const QString kBirthdayIsAutomatic = QStringLiteral("生日提醒由系统通过会员信息自动生成，无需用户建立！");
inline const QString kChooseMemberFirst = QStringLiteral("请先选择会员，再添加提醒内容！");
inline const QString kNoMemberToAdd = QStringLiteral("不能增加提醒，请首先选择会员！");
inline const QString kNoMember = QStringLiteral("请首先选择会员！");
inline const QString kNoEventName = QStringLiteral("事件名称不能为空！");
inline const QString kStartAfterEnd = QStringLiteral("起始日期不能大于截止日期！");
inline const QString kDeleteCaption = QStringLiteral("删除");
inline const QString kDeleteRecord = QStringLiteral("您确定删除本记录吗？");
inline const QString kDeleteReminder = QStringLiteral("确定删除该提醒吗？");
inline const QString kSettingsSaved = QStringLiteral("信息保存成功！");
inline const QString kNoCard = QStringLiteral("会员卡号不能为空！");
// The member dialog in add mode: the card is not stored yet.
inline const QString kSaveMemberFirst = QStringLiteral("请先保存会员信息，再设置到期提醒！");
}  // namespace msg

// ---- rules ------------------------------------------------------------------

// Birthday notice from 提醒项目.
struct BirthdayNotice {
    bool on = false;  // 生日提醒
    int days = 0;     // 生日提醒天数
};
BirthdayNotice birthdayNotice(const db::Database &db);

// The first digit of a kind or status text ("1:一次性" -> 1); -1 without one.
int firstDigit(const QString &text);

// The date of MMDD in a year; 29 February falls on the 28th in other years.
// Invalid for a month-day no year has.
QDate dayInYear(int year, int month, int day);

// Whether an event reminder falls on today, by the first digit of its kind
// (提醒方式) and its schedule data (提醒格式). A birthday is announced from
// the given days ahead, also across the year end.
bool dueToday(const QString &kind, const QString &format, const QDate &today, const BirthdayNotice &birthday);
// The same by the kind's digit.
bool dueToday(int kind, const QString &format, const QDate &today, const BirthdayNotice &birthday);

// Whether some day from start to end (inclusive) falls on the schedule. The
// advance days of birthdays do not apply here.
bool inRange(const QString &kind, const QString &format, const QDate &start, const QDate &end, bool birthdaysOn);

// ---- schedules --------------------------------------------------------------

// A schedule as the content dialog holds it.
struct Schedule {
    int kind = 1;                      // 1 once, 2 weekly, 3 monthly, 4 yearly, 5 birthday
    QString dateText;                  // once: "yyyy-mm-dd" as typed
    std::array<bool, 7> weekdays{};    // weekly: Monday first
    int monthDay = 1;                  // monthly: 1 to 31
    int month = 1, day = 1;            // yearly
};

// 提醒格式 and 提醒时间 of a schedule (not for birthdays); nothing when the
// once date is not a date.
struct ScheduleText {
    QString format;
    QString time;
};
std::optional<ScheduleText> scheduleText(const Schedule &s);

// The schedule a stored row describes, for the dialog; fields the row does not
// set keep today.
Schedule scheduleOf(const QString &kind, const QString &format, const QString &time, const QDate &today);

// ---- event reminders (事件提醒) ---------------------------------------------

struct EventInput {
    std::optional<qint64> id;  // modify: the row's 编号
    QString card, name;        // the chosen member
    QString status = kNotContacted;
    QString kind = kKinds.first();
    Schedule schedule;
    QString content, result;
};

// Permission checks of the two pages ("添加提醒", "修改提醒", "删除提醒").
Outcome mayAdd(const db::Database &db, const QString &op);
Outcome mayModify(const db::Database &db, const QString &op);
Outcome mayDelete(const db::Database &db, const QString &op);

// The content dialog's "确定": inserts or updates the row. A birthday row
// keeps its stored schedule.
Outcome saveEvent(db::Database &db, const EventInput &in);
// After the question (caption "删除"): deletes the row.
Outcome deleteEvent(db::Database &db, qint64 id, const QString &question, Asker &asker);

// One stored row, for the modify dialog; nothing when it is gone.
std::optional<EventInput> readEvent(const db::Database &db, qint64 id, const QDate &today);

// The event-reminder page's list (临时事件提醒).
enum class Selection { DueToday, All };
// Empties the scratch table and copies the rows of the selection; due today
// narrowed to rows whose card or name contains text (trimmed; empty: all).
void rebuildEventList(db::Database &db, Selection sel, const QDate &today, const QString &text = {});
// Kept for the main window's creation step.
void rebuildDueToday(db::Database &db, const QDate &today);

// The filter dialog "提醒内容过滤".
struct FilterInput {
    QString fromText, toText;  // "yyyy-mm-dd"
    int status = 0;            // 0 all, 1 未联系, 2 已联系
    int kind = 0;              // 0 all, 1..5
};
Outcome rebuildFiltered(db::Database &db, const FilterInput &f);

// 临时事件提醒, newest first.
db::Rows eventList(const db::Database &db);

// 临时个人提醒: the member's event reminders due today.
void rebuildPersonal(db::Database &db, const QString &card, const QDate &today);

// ---- due reminders (到期提醒) -----------------------------------------------

QStringList eventNames(const db::Database &db);
db::Rows eventNameRows(const db::Database &db);  // 编号, 事件名称
// The side panel's list as edited: rows with an id are renamed, rows
// without one added, ids missing from the list deleted; empty names are dropped.
struct NameRow {
    std::optional<qint64> id;
    QString name;
};
void saveEventNames(db::Database &db, const QList<NameRow> &rows);
void deleteEventName(db::Database &db, qint64 id);

struct DueInput {
    std::optional<qint64> id;  // modify
    QString card;
    QString name;              // 事件名称
    QString dateText;          // 到期时间 "yyyy-mm-dd"
    QString remark;
};
std::optional<DueInput> readDue(const db::Database &db, qint64 id);
Outcome saveDue(db::Database &db, const DueInput &in);
Outcome deleteDue(db::Database &db, qint64 id, const QString &question, Asker &asker);
// Whether the card belongs to a stored member.
bool memberExists(const db::Database &db, const QString &card);

// "到期提醒查看": due from today to today + days, narrowed by card or name.
struct ViewerInput {
    QString daysText;  // empty: 0
    QString text;
};
struct ViewerResult {
    Outcome outcome;
    db::Rows rows;
    int days = 0;
};
ViewerResult dueWithin(const db::Database &db, const QDate &today, const ViewerInput &in);

// ---- the daily list (每日提醒) ----------------------------------------------

struct Settings {
    bool birthday = false;
    int birthdayDays = 0;
    bool balance = false;
    num::Money balanceAmount;
    bool daily = false;
};
Settings loadSettings(const db::Database &db);

struct Daily {
    bool show = false;   // something to show and the window is on
    db::Rows due;        // today's due reminders
    db::Rows events;     // 每日提醒
};
// The step after login: nothing at all when 每日提醒 is off; else the scratch
// table is rebuilt and today's due reminders read. The low balances come
// from the member roster (read here when it is not yet).
Daily buildDaily(db::Database &db, const QDate &today);
db::Rows dailyRows(const db::Database &db);
db::Rows dueTodayRows(const db::Database &db, const QDate &today);
// "关闭" of the window: the check box into 提醒项目.每日提醒.
void keepDailyWindow(db::Database &db, bool on);
// Telephone numbers of rows, one a line, empty ones left out.
QString telephones(const db::Rows &rows, const QString &column = QStringLiteral("联系电话"));

// The settings page's "确定".
struct SettingsInput {
    bool birthday = false;
    QString daysText;
    bool balance = false;
    QString amountText;
    bool daily = false;
};
Outcome saveSettings(db::Database &db, const SettingsInput &in);

}  // namespace reminders
