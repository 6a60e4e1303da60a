/*
 * Decides which member reminders fall due on a day or within a date range, and keeps the tables
 * that the reminder pages and the daily window show. Stored rows pair a kind, known by its first
 * digit, with a format text; scheduleText writes the format, scheduleOf turns it back into input
 * values, and dueToday and inRange judge it. The list builders read the rows, keep the ids that
 * pass and refill a temporary table inside a transaction, which eventList or dailyRows then reads.
 * Saves check their input first, write in a transaction and announce the change through db.changed
 * before committing.
 */
#include "reminders/Reminders.h"

#include "core/MemberRoster.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace reminders {

namespace {

// Indexed from Monday as 0 to Sunday as 6, the same order as the seven flags of a weekly format
// and as dayOfWeek() - 1.
const QString kWeekdayChars = QStringLiteral("一二三四五六七");

// Takes the first four characters as MMDD and ignores what follows. Ranges are not checked here:
// "0230" gives month 2 and day 30 and returns true, so callers must deal with the invalid date
// that dayInYear then returns.
bool monthDayOf(QStringView f, int &month, int &day)
{
    f = f.trimmed();
    if (f.size() < 4)
        return false;
    bool okM = false, okD = false;
    month = f.left(2).toInt(&okM);
    day = f.mid(2, 2).toInt(&okD);
    return okM && okD;
}

// Cuts the text to its first ten characters, so a time of day after the date does no harm:
// "2024-05-01 00:00:00" reads as 1 May 2024. Unreadable text gives nullopt.
std::optional<QDate> onceDate(const QString &format)
{
    const QDate d = QDate::fromString(format.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The next time MMDD comes round, today included.
QDate nextYearly(const QDate &today, int month, int day)
{
    // If this year's day has passed, next year's is taken: on 2024-12-30, month 1 day 2 first
    // gives 2024-01-02 and then 2025-01-02. An invalid day skips the second step and is returned
    // as it is, for the caller to test.
    QDate d = dayInYear(today.year(), month, day);
    if (d.isValid() && d < today)
        d = dayInYear(today.year() + 1, month, day);
    return d;
}

// Tries the day in each year the range touches, because a range may cross New Year. For 2023-12-20
// to 2024-01-10 and 0105, the 2023 date lies before the start but 2024-01-05 matches.
bool yearlyInRange(int month, int day, const QDate &start, const QDate &end)
{
    for (int y = start.year(); y <= end.year(); ++y) {
        const QDate d = dayInYear(y, month, day);
        if (d.isValid() && d >= start && d <= end)
            return true;
    }
    return false;
}

// Turns a permission check into an Outcome: a value from check() is the reason for refusal, and no
// value means the operator may go on.
Outcome denied(const db::Database &db, const QString &op, const QString &function)
{
    if (auto d = permissions::check(db, op, function))
        return Outcome::refuse(*d, Icon::Error);
    return Outcome::done();
}

// A full row as text, for copying into the personal list. The id stays a QVariant because it is
// bound again without being calculated with. memberEvents fills the fields by position, so their
// order matters there.
struct EventRow {
    QVariant id;
    QString card, name, status, kind, format, time, content, result;
};

// One member's rows.
QList<EventRow> memberEvents(const db::Database &db, const QString &card)
{
    const db::Rows r = db.query(QStringLiteral("select * from [事件提醒] where [会员卡号]=:hykh order by [编号]"),
                                {{"hykh", card}});
    // With "select *" the column positions depend on the table, so they are looked up by name
    // once, before the loop, rather than for each row.
    const int id = r.column(QStringLiteral("编号")), c = r.column(QStringLiteral("会员卡号")),
              n = r.column(QStringLiteral("会员姓名")), s = r.column(QStringLiteral("提醒状态")),
              k = r.column(QStringLiteral("提醒方式")), f = r.column(QStringLiteral("提醒格式")),
              t = r.column(QStringLiteral("提醒时间")), x = r.column(QStringLiteral("提醒内容")),
              g = r.column(QStringLiteral("联系结果"));
    QList<EventRow> out;
    out.reserve(r.count());
    for (const QVariantList &v : r.rows)
        out.append({v[id], v[c].toString(), v[n].toString(), v[s].toString(), v[k].toString(), v[f].toString(),
                    v[t].toString(), v[x].toString(), v[g].toString()});
    return out;
}

// What the rules look at, for every row: read once, the rest of a row only
// when it is kept. The kind's first character is all the rules read.
struct RuleRow {
    qint64 id;
    int kind;  // the first digit of 提醒方式; 0 when there is none
    QString status, format, card, name;
};

// Chooses the columns read on top of id, kind and format, so that a scan over the whole table
// fetches no text its caller has no use for.
enum class Wanted { Schedule, WithStatus, WithMember };

QList<RuleRow> ruleRows(const db::Database &db, Wanted wanted = Wanted::Schedule)
{
    // These columns land behind the three fixed ones, so index 3 is the status digit in one case
    // and the card in the other. The reads of v[3] and v[4] below must follow any change made
    // here.
    const QString extra = wanted == Wanted::WithStatus   ? QStringLiteral(",substr([提醒状态],1,1)")
                          : wanted == Wanted::WithMember ? QStringLiteral(",[会员卡号],[会员姓名]")
                                                         : QString();
    // The kind is reduced to a number inside the query. Text that does not begin with 0 to 9
    // becomes 0, which matches no case in dueToday, so such a row is not due.
    const db::Rows r = db.query(QStringLiteral("select [编号],case when substr([提醒方式],1,1) between '0' and '9' "
                                               "then cast(substr([提醒方式],1,1) as integer) else 0 end,[提醒格式]%1 "
                                               "from [事件提醒] "
                                               "order by [编号]").arg(extra));
    QList<RuleRow> out;
    out.reserve(r.count());
    for (const QVariantList &v : r.rows) {
        // Filled by position: id, kind, status, format, card, name. The format comes from v[2] but
        // is the fourth field, hence the empty status before it.
        RuleRow row{v[0].toLongLong(), v[1].toInt(), {}, v[2].toString(), {}, {}};
        if (wanted == Wanted::WithStatus)
            row.status = v[3].toString();
        else if (wanted == Wanted::WithMember) {
            row.card = v[3].toString();
            row.name = v[4].toString();
        }
        out.append(row);
    }
    return out;
}

// The page's list from the rows kept, copied whole by 编号.
void fillPageList(db::Database &db, const QList<qint64> &ids)
{
    // The old list goes first, so an empty id list leaves an empty page. Both callers hold a
    // transaction around this call, which keeps the delete and the refill together.
    db.exec(QStringLiteral("delete from [临时事件提醒]"));
    QList<db::Params> each;
    each.reserve(ids.size());
    for (qint64 id : ids)
        each.append({{QStringLiteral("bh"), id}});
    db.execEach(QStringLiteral("insert into [临时事件提醒] ([编号],[会员卡号],[会员姓名],[提醒状态],[提醒方式],"
                               "[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
                               "select [编号],[会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],"
                               "[提醒内容],[联系结果] from [事件提醒] where [编号]=:bh"),
                each);
}

// The names bound here serve both the insert and the update in saveEvent; the update adds :bh
// itself. Typed texts are trimmed, while status and kind go in as given.
db::Params eventParams(const EventInput &in, const ScheduleText &st)
{
    return {{"hykh", in.card.trimmed()}, {"hyxm", in.name.trimmed()}, {"txzt", in.status}, {"txfs", in.kind},
            {"txgs", st.format},         {"txsj", st.time},           {"txnr", in.content.trimmed()},
            {"lxjg", in.result.trimmed()}};
}

}  // namespace

// ---- rules --------------------------------------------------------------------

BirthdayNotice birthdayNotice(const db::Database &db)
{
    const Settings s = loadSettings(db);
    return {s.birthday, s.birthdayDays};
}

// Returns -1 for empty text or a first character that is no digit, so a caller can tell a missing
// kind or status from a real 0.
int firstDigit(const QString &text)
{
    return text.isEmpty() || !text.at(0).isDigit() ? -1 : text.at(0).digitValue();
}

// 29 February counts as 28 February in common years, so a yearly reminder or birthday on that day
// still comes round: 0229 gives 2023-02-28 but 2024-02-29. Other impossible days, such as 31
// April, stay invalid.
QDate dayInYear(int year, int month, int day)
{
    QDate d(year, month, day);
    if (!d.isValid() && month == 2 && day == 29)
        d = QDate(year, 2, 28);
    return d;
}

// For callers that hold the kind as stored text, such as rebuildPersonal. Rows from ruleRows
// already carry the digit and use the overload below.
bool dueToday(const QString &kind, const QString &format, const QDate &today, const BirthdayNotice &birthday)
{
    return dueToday(firstDigit(kind), format, today, birthday);
}

// The kind decides how the format is read: 1 is a single date, 2 seven weekday flags, 3 a day of
// the month, 4 a yearly MMDD and 5 a birthday MMDD with advance notice. An unreadable format means
// not due, without an error.
bool dueToday(int kind, const QString &format, const QDate &today, const BirthdayNotice &birthday)
{
    const QStringView f = QStringView(format).trimmed();
    int m = 0, d = 0;
    switch (kind) {
    case 1: {
        const auto date = onceDate(f.toString());
        return date && *date == today;
    }
    case 2: {
        // Monday is 0, so on a Wednesday position 2 is tested and "0010000" is due. The size check
        // lets a format shorter than seven flags count as unset for the days it lacks.
        const int pos = today.dayOfWeek() - 1;
        return pos < f.size() && f.at(pos) == QLatin1Char('1');
    }
    case 3: {
        bool ok = false;
        // The number is compared with today's day as it stands, so 31 is skipped in shorter months
        // and not moved to their last day.
        const int day = f.toInt(&ok);
        return ok && day == today.day();
    }
    case 4:
        return monthDayOf(f, m, d) && dayInYear(today.year(), m, d) == today;
    case 5: {
        if (!birthday.on || !monthDayOf(f, m, d))
            return false;
        // Counting to the next occurrence, not this year's, lets the notice reach over New Year.
        // On 2024-12-30 with 0102 and 5 days' notice, the next birthday is 2025-01-02, 3 days
        // ahead, so it is due. With 0 days it is due on the day itself.
        const QDate next = nextYearly(today, m, d);
        if (!next.isValid())
            return false;
        const qint64 ahead = today.daysTo(next);
        return ahead >= 0 && ahead <= birthday.days;
    }
    default:
        return false;
    }
}

// Tells whether the schedule has at least one occurrence from start to end, both days included.
// Birthdays count on the day itself; the days of advance notice play no part, which is why the
// on/off flag alone is passed. Invalid or reversed ranges match nothing.
bool inRange(const QString &kind, const QString &format, const QDate &start, const QDate &end, bool birthdaysOn)
{
    if (!start.isValid() || !end.isValid() || end < start)
        return false;
    const QString f = format.trimmed();
    int m = 0, d = 0;
    switch (firstDigit(kind)) {
    case 1: {
        const auto date = onceDate(f);
        return date && *date >= start && *date <= end;
    }
    case 2: {
        // Seven days in a row cover each weekday, so looking further than six days past the start
        // cannot change the answer. From a Friday to the Sunday after it the span is 2, and
        // positions 4, 5 and 6 are tested.
        const qint64 span = std::min<qint64>(start.daysTo(end), 6);
        for (qint64 i = 0; i <= span; ++i) {
            const int pos = start.addDays(i).dayOfWeek() - 1;
            if (pos < f.size() && f.at(pos) == QLatin1Char('1'))
                return true;
        }
        return false;
    }
    case 3: {
        bool ok = false;
        const int day = f.toInt(&ok);
        if (!ok)
            return false;
        // Steps from the first of each month because addMonths on a day such as the 31st would
        // shorten it to fit. For day 31 between 2024-02-10 and 2024-03-31, February gives an
        // invalid date and is passed over, then 2024-03-31 matches.
        for (QDate first(start.year(), start.month(), 1); first <= end; first = first.addMonths(1)) {
            const QDate x(first.year(), first.month(), day);
            if (x.isValid() && x >= start && x <= end)
                return true;
        }
        return false;
    }
    case 4:
        return monthDayOf(f, m, d) && yearlyInRange(m, d, start, end);
    case 5:
        return birthdaysOn && monthDayOf(f, m, d) && yearlyInRange(m, d, start, end);
    default:
        return false;
    }
}

// ---- schedules ------------------------------------------------------------------

std::optional<ScheduleText> scheduleText(const Schedule &s)
{
    // Pads to two digits, so 5 becomes "05". The yearly format depends on it: monthDayOf cuts at
    // fixed positions and would misread a one-digit month.
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    switch (s.kind) {
    case 1: {
        const auto d = num::parseDate(s.dateText);
        if (!d)
            return std::nullopt;
        // One text serves as both format and display time, since a single date needs no separate
        // wording.
        const QString t = num::dateShown(*d);
        return ScheduleText{t, t};
    }
    case 2: {
        // Builds the flags and the readable days side by side: Monday and Wednesday give the
        // format "1010000" and the time "一三".
        QString format, time;
        for (int i = 0; i < 7; ++i) {
            format += s.weekdays[i] ? QLatin1Char('1') : QLatin1Char('0');
            if (s.weekdays[i])
                time += kWeekdayChars.at(i);
        }
        return ScheduleText{format, time};
    }
    case 3:
        return ScheduleText{two(s.monthDay), two(s.monthDay) + QStringLiteral("号")};
    case 4:
        // For 5 March the format is "0305" and the time shown is "03月05号".
        return ScheduleText{two(s.month) + two(s.day), two(s.month) + QStringLiteral("月") + two(s.day) + QStringLiteral("号")};
    // Birthdays, kind 5, also end here, because their schedule does not come from the form.
    // saveEvent deals with them before it calls this function.
    default:
        return std::nullopt;
    }
}

// The way back from stored texts to values the form can show. The fields start from today and are
// replaced only by what can be read, so a damaged format still gives a usable schedule.
Schedule scheduleOf(const QString &kind, const QString &format, const QString &time, const QDate &today)
{
    Schedule s;
    // A missing or unknown digit is forced into the handled kinds: -1 becomes 1 and 9 becomes 5.
    s.kind = std::clamp(firstDigit(kind), 1, 5);
    s.dateText = num::dateShown(today);
    s.monthDay = today.day();
    s.month = today.month();
    s.day = today.day();
    const QString f = format.trimmed();
    int m = 0, d = 0;
    switch (s.kind) {
    case 1:
        // The stored time wins here; the format is read only when the time is empty.
        if (const auto date = onceDate(time.isEmpty() ? f : time))
            s.dateText = num::dateShown(*date);
        break;
    case 2:
        for (int i = 0; i < 7; ++i)
            s.weekdays[i] = i < f.size() && f.at(i) == QLatin1Char('1');
        break;
    case 3: {
        bool ok = false;
        const int day = f.toInt(&ok);
        if (ok && day >= 1 && day <= 31)
            s.monthDay = day;
        break;
    }
    case 4:
    case 5:
        // monthDayOf accepts any two numbers, so the ranges are tested here before the values
        // replace today's month and day.
        if (monthDayOf(f, m, d) && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
            s.month = m;
            s.day = d;
            // The birthday as it falls this year.
            const QDate b = dayInYear(today.year(), m, d);
            // A pair such as 0230 passes the range test but is no date; dateText then keeps
            // today's date.
            if (b.isValid())
                s.dateText = num::dateShown(b);
        }
        break;
    default:
        break;
    }
    return s;
}

// ---- event reminders ------------------------------------------------------------

Outcome mayAdd(const db::Database &db, const QString &op) { return denied(db, op, QStringLiteral("添加提醒")); }
Outcome mayModify(const db::Database &db, const QString &op) { return denied(db, op, QStringLiteral("修改提醒")); }
Outcome mayDelete(const db::Database &db, const QString &op) { return denied(db, op, QStringLiteral("删除提醒")); }

// Adds a row when the input has no id and updates the stored one otherwise. The checks come before
// the transaction is opened, so a refusal writes nothing.
Outcome saveEvent(db::Database &db, const EventInput &in)
{
    if (in.card.trimmed().isEmpty())
        return Outcome::refuse(msg::kChooseMemberFirst, Icon::Warning, QStringLiteral("memberSearch"));

    std::optional<ScheduleText> st;
    // A copy, because the kind may have to be replaced by the stored one below.
    EventInput row = in;
    if (in.id) {
        const db::Rows stored = db.query(QStringLiteral("select [提醒方式],[提醒格式],[提醒时间] from [事件提醒] where [编号]=:bh"),
                                         {{"bh", *in.id}});
        if (stored.isEmpty())
            return Outcome::done();  // deleted meanwhile: nothing to update
        // The stored kind decides, not the one sent in, so a birthday row cannot be turned into
        // another kind. Status, content and result can still be changed.
        if (firstDigit(stored.text(0, "提醒方式")) == 5) {
            // A birthday row keeps its kind and the schedule the member's record gives it.
            row.kind = stored.text(0, "提醒方式");
            st = ScheduleText{stored.text(0, "提醒格式"), stored.text(0, "提醒时间")};
        }
    }
    if (!st) {
        // Reached when the stored row is no birthday or the row is new. Choosing the birthday kind
        // is refused, so this function creates no such rows.
        if (firstDigit(row.kind) == 5)
            return Outcome::refuse(msg::kBirthdayIsAutomatic, Icon::Warning, QStringLiteral("kindChoice"));
        Schedule s = row.schedule;
        // The schedule carries its own kind; it is overwritten so that the stored format is built
        // for the same kind as the one saved in 提醒方式.
        s.kind = firstDigit(row.kind);
        st = scheduleText(s);
        if (!st)
            return Outcome::refuse(num::notADate(QStringLiteral("提醒时间")), Icon::Error, QStringLiteral("onceDate"));
    }

    db::Transaction t(db);
    db::Params p = eventParams(row, *st);
    if (row.id) {
        p.insert(QStringLiteral("bh"), *row.id);
        db.exec(QStringLiteral("update [事件提醒] set [会员卡号]=:hykh,[会员姓名]=:hyxm,[提醒状态]=:txzt,[提醒方式]=:txfs,"
                               "[提醒格式]=:txgs,[提醒时间]=:txsj,[提醒内容]=:txnr,[联系结果]=:lxjg where [编号]=:bh"),
                p);
    } else {
        db.exec(QStringLiteral("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],"
                               "[提醒内容],[联系结果]) values(:hykh,:hyxm,:txzt,:txfs,:txgs,:txsj,:txnr,:lxjg)"),
                p);
    }
    db.changed(Changes::Kind::Reminders, row.card.trimmed());
    t.commit();
    return Outcome::done();
}

// Asks first; a "no" comes back as a refusal with an empty text, and nothing is touched.
Outcome deleteEvent(db::Database &db, qint64 id, const QString &question, Asker &asker)
{
    if (!asker.confirm(question, msg::kDeleteCaption))
        return Outcome::refuse(QString());
    // Read before the delete, since the card is needed for the change notice and cannot be looked
    // up once the row is gone.
    const QString card = db.scalar(QStringLiteral("select [会员卡号] from [事件提醒] where [编号]=:bh"), {{"bh", id}}).toString();
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [事件提醒] where [编号]=:bh"), {{"bh", id}});
    // Both temporary lists hold copies under the same 编号, so the row is removed there too and does
    // not linger on a page that is not rebuilt.
    db.exec(QStringLiteral("delete from [临时事件提醒] where [编号]=:bh"), {{"bh", id}});
    db.exec(QStringLiteral("delete from [临时个人提醒] where [编号]=:bh"), {{"bh", id}});
    db.changed(Changes::Kind::Reminders, card);
    t.commit();
    return Outcome::done();
}

std::optional<EventInput> readEvent(const db::Database &db, qint64 id, const QDate &today)
{
    const db::Rows r = db.query(QStringLiteral("select * from [事件提醒] where [编号]=:bh"), {{"bh", id}});
    if (r.isEmpty())
        return std::nullopt;
    EventInput e;
    e.id = id;
    e.card = r.text(0, "会员卡号");
    e.name = r.text(0, "会员姓名");
    const int status = firstDigit(r.text(0, "提醒状态"));
    // Anything other than 2, a missing status included, is shown as not yet contacted.
    e.status = status == 2 ? kContacted : kNotContacted;
    const int kind = firstDigit(r.text(0, "提醒方式"));
    // kKinds is indexed from 0 while the kinds count from 1. A digit outside 1 to 5 falls back to
    // the first entry, and scheduleOf below gets this corrected kind rather than the stored text.
    e.kind = kind >= 1 && kind <= 5 ? kKinds.at(kind - 1) : kKinds.first();
    e.schedule = scheduleOf(e.kind, r.text(0, "提醒格式"), r.text(0, "提醒时间"), today);
    e.content = r.text(0, "提醒内容");
    e.result = r.text(0, "联系结果");
    return e;
}

void rebuildEventList(db::Database &db, Selection sel, const QDate &today, const QString &text)
{
    // Read once for the whole rebuild, so each row is judged by the same settings.
    const BirthdayNotice birthday = birthdayNotice(db);
    const QString typed = text.trimmed();
    db::Transaction t(db);
    if (sel == Selection::All) {
        // Every row, birthdays only while they are on.
        db.exec(QStringLiteral("delete from [临时事件提醒]"));
        // One statement copies the rows, as no date rule has to be worked out. With birthdays on,
        // :srtx=1 lets each row through; otherwise kinds starting with 5 are left out.
        db.exec(QStringLiteral("insert into [临时事件提醒] ([编号],[会员卡号],[会员姓名],[提醒状态],[提醒方式],"
                               "[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
                               "select [编号],[会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],"
                               "[提醒内容],[联系结果] from [事件提醒] where :srtx=1 or substr([提醒方式],1,1)<>'5'"),
                {{"srtx", birthday.on ? 1 : 0}});
    } else {
        QList<qint64> keep;
        // Card and name are fetched only when there is typed text to compare them with.
        for (const RuleRow &e : ruleRows(db, typed.isEmpty() ? Wanted::Schedule : Wanted::WithMember)) {
            if (!dueToday(e.kind, e.format, today, birthday))
                continue;
            // A row stays if the text occurs anywhere in the card or the name; it need not match
            // both.
            if (!typed.isEmpty() && !e.card.contains(typed) && !e.name.contains(typed))
                continue;
            keep.append(e.id);
        }
        fillPageList(db, keep);
    }
    t.commit();
}

void rebuildDueToday(db::Database &db, const QDate &today) { rebuildEventList(db, Selection::DueToday, today); }

// Refills the same table as rebuildEventList, this time from a date range, status and kind. Both
// dates are checked before anything is written, so a refusal leaves the list on the page as it
// was.
Outcome rebuildFiltered(db::Database &db, const FilterInput &f)
{
    const auto from = num::parseDate(f.fromText);
    if (!from)
        return Outcome::refuse(num::notADate(QStringLiteral("起始日期")), Icon::Error, QStringLiteral("filterFrom"));
    const auto to = num::parseDate(f.toText);
    if (!to)
        return Outcome::refuse(num::notADate(QStringLiteral("截止日期")), Icon::Error, QStringLiteral("filterTo"));
    if (*to < *from)
        return Outcome::refuse(msg::kStartAfterEnd, Icon::Warning, QStringLiteral("filterTo"));
    const bool birthdaysOn = birthdayNotice(db).on;
    QList<qint64> keep;
    for (const RuleRow &e : ruleRows(db, Wanted::WithStatus)) {
        // A filter value of 0 means no restriction, for the status here and for the kind below.
        if (f.status != 0 && firstDigit(e.status) != f.status)
            continue;
        if (f.kind != 0 && e.kind != f.kind)
            continue;
        // inRange wants the kind as text, so it is looked up again. For kind 0 the index is -1 and
        // value() returns an empty string, which firstDigit turns into -1, so the row is dropped.
        if (!inRange(kKinds.value(e.kind - 1), e.format, *from, *to, birthdaysOn))
            continue;
        keep.append(e.id);
    }
    db::Transaction t(db);
    fillPageList(db, keep);
    t.commit();
    return Outcome::done();
}

db::Rows eventList(const db::Database &db)
{
    return db.query(QStringLiteral("select * from [临时事件提醒] order by [编号] desc"));
}

void rebuildPersonal(db::Database &db, const QString &card, const QDate &today)
{
    const BirthdayNotice birthday = birthdayNotice(db);
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [临时个人提醒]"));
    // The table has been emptied already, so calling this with no card simply clears the personal
    // list.
    if (!card.isEmpty()) {
        for (const EventRow &e : memberEvents(db, card)) {
            if (!dueToday(e.kind, e.format, today, birthday))
                continue;
            db.exec(QStringLiteral("insert into [临时个人提醒] ([编号],[提醒时间],[会员姓名],[提醒状态],[提醒方式],"
                                   "[提醒格式],[提醒内容],[联系结果]) "
                                   "values(:bh,:txsj,:hyxm,:txzt,:txfs,:txgs,:txnr,:lxjg)"),
                    {{"bh", e.id}, {"txsj", e.time}, {"hyxm", e.name}, {"txzt", e.status}, {"txfs", e.kind},
                     {"txgs", e.format}, {"txnr", e.content}, {"lxjg", e.result}});
        }
    }
    t.commit();
}

// ---- due reminders ----------------------------------------------------------------

QStringList eventNames(const db::Database &db)
{
    QStringList out;
    const db::Rows r = eventNameRows(db);
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "事件名称");
    return out;
}

db::Rows eventNameRows(const db::Database &db)
{
    return db.query(QStringLiteral("select [编号],[事件名称] from [事件名称] order by [编号]"));
}

// Takes the rows as the complete new list: stored names that are not among them are deleted. With
// 1, 2 and 3 stored, passing 1 as "A", 2 with a blank name and a new "B" deletes 2 and 3, renames
// 1 and inserts "B".
void saveEventNames(db::Database &db, const QList<NameRow> &rows)
{
    db::Transaction t(db);
    QSet<qint64> kept;
    // An emptied name does not count as kept, so blanking a row's text deletes it.
    for (const NameRow &r : rows)
        if (r.id && !r.name.trimmed().isEmpty())
            kept.insert(*r.id);
    // Read before the inserts below, so names added in this same save cannot be taken for
    // leftovers.
    const db::Rows stored = eventNameRows(db);
    for (int i = 0; i < stored.count(); ++i)
        if (!kept.contains(stored.integer(i, "编号")))
            db.exec(QStringLiteral("delete from [事件名称] where [编号]=:bh"), {{"bh", stored.integer(i, "编号")}});
    for (const NameRow &r : rows) {
        const QString name = r.name.trimmed();
        if (name.isEmpty())
            continue;
        if (r.id)
            db.exec(QStringLiteral("update [事件名称] set [事件名称]=:sjmc where [编号]=:bh"), {{"sjmc", name}, {"bh", *r.id}});
        else
            db.exec(QStringLiteral("insert into [事件名称] ([事件名称]) values(:sjmc)"), {{"sjmc", name}});
    }
    db.changed(Changes::Kind::Reminders);
    t.commit();
}

void deleteEventName(db::Database &db, qint64 id)
{
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [事件名称] where [编号]=:bh"), {{"bh", id}});
    db.changed(Changes::Kind::Reminders);
    t.commit();
}

bool memberExists(const db::Database &db, const QString &card)
{
    return !card.isEmpty() &&
           db.exists(QStringLiteral("select 1 from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}});
}

std::optional<DueInput> readDue(const db::Database &db, qint64 id)
{
    const db::Rows r = db.query(QStringLiteral("select * from [到期提醒] where [编号]=:bh"), {{"bh", id}});
    if (r.isEmpty())
        return std::nullopt;
    DueInput d;
    d.id = id;
    d.card = r.text(0, "会员卡号");
    d.name = r.text(0, "事件名称");
    // Keeps the date part only, ten characters, as the form edits a date without a time.
    d.dateText = r.text(0, "到期时间").left(10);
    d.remark = r.text(0, "备注");
    return d;
}

Outcome saveDue(db::Database &db, const DueInput &in)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return Outcome::refuse(msg::kNoEventName, Icon::Error, QStringLiteral("eventName"));
    const auto date = num::parseDate(in.dateText);
    if (!date)
        return Outcome::refuse(num::notADate(QStringLiteral("到期时间")), Icon::Error, QStringLiteral("dueDate"));
    // The member has to be stored already. The message tells an empty card from one that is filled
    // in but not yet in 会员信息.
    if (!memberExists(db, in.card))
        return Outcome::refuse(in.card.isEmpty() ? msg::kNoMember : msg::kSaveMemberFirst, Icon::Warning);
    db::Transaction t(db);
    const db::Params p{{"hykh", in.card}, {"sjmc", name}, {"dqsj", *date}, {"bz", in.remark.trimmed()}};
    if (in.id) {
        db::Params q = p;
        q.insert(QStringLiteral("bh"), *in.id);
        db.exec(QStringLiteral("update [到期提醒] set [会员卡号]=:hykh,[事件名称]=:sjmc,[到期时间]=:dqsj,[备注]=:bz "
                               "where [编号]=:bh"),
                q);
    } else {
        db.exec(QStringLiteral("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values(:hykh,:sjmc,:dqsj,:bz)"),
                p);
    }
    db.changed(Changes::Kind::Reminders, in.card);
    t.commit();
    return Outcome::done();
}

Outcome deleteDue(db::Database &db, qint64 id, const QString &question, Asker &asker)
{
    if (!asker.confirm(question, msg::kDeleteCaption))
        return Outcome::refuse(QString());
    // Looked up before the row goes, as the change notice names the member.
    const QString card = db.scalar(QStringLiteral("select [会员卡号] from [到期提醒] where [编号]=:bh"), {{"bh", id}}).toString();
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [到期提醒] where [编号]=:bh"), {{"bh", id}});
    db.changed(Changes::Kind::Reminders, card);
    t.commit();
    return Outcome::done();
}

// Lists due dates from today up to the given number of days ahead. Bad input is reported in
// out.outcome, with the rows left empty.
ViewerResult dueWithin(const db::Database &db, const QDate &today, const ViewerInput &in)
{
    ViewerResult out;
    // An empty field counts as 0, which limits the list to today.
    const QString daysText = in.daysText.trimmed().isEmpty() ? QStringLiteral("0") : in.daysText.trimmed();
    const auto days = num::parseInteger(daysText);
    // The upper limit also guarantees that the conversion to int below cannot overflow.
    if (!days || *days < 0 || *days > 36500) {
        out.outcome = Outcome::refuse(num::notANumber(QStringLiteral("天数")), Icon::Error, QStringLiteral("viewerDays"));
        return out;
    }
    out.days = int(*days);
    // Both end days count in full: 7 days from 2024-03-01 runs from the start of that day to the
    // end of 2024-03-08. The inner join leaves out entries whose card has no member.
    db::Rows r = db.query(QStringLiteral("select a.[会员卡号],b.[会员姓名],a.[事件名称] as [提醒名称],a.[到期时间] as [提醒时间],"
                                         "b.[联系电话],b.[联系地址],a.[备注] as [提醒备注] "
                                         "from [到期提醒] a join [会员信息] b on a.[会员卡号]=b.[会员卡号] "
                                         "where a.[到期时间]>=:time1 and a.[到期时间]<=:time2 "
                                         "order by a.[到期时间],a.[会员卡号]"),
                          {{"time1", num::dayStart(today)}, {"time2", num::dayEnd(today.addDays(out.days))}});
    const QString text = in.text.trimmed();
    if (!text.isEmpty()) {
        const int c = r.column(QStringLiteral("会员卡号")), n = r.column(QStringLiteral("会员姓名"));
        // The text filter works on the rows already fetched and drops those where neither card nor
        // name contains it; the order by date and card is kept.
        r.rows.erase(std::remove_if(r.rows.begin(), r.rows.end(),
                                    [&](const QVariantList &v) {
                                        return !v[c].toString().contains(text) && !v[n].toString().contains(text);
                                    }),
                     r.rows.end());
    }
    out.rows = r;
    return out;
}

// ---- the daily list --------------------------------------------------------------------

Settings loadSettings(const db::Database &db)
{
    const db::Rows r = db.query(QStringLiteral("select * from [提醒项目]"));
    // Without a settings row the default values apply.
    if (r.isEmpty())
        return {};
    // Filled by position, so the order has to follow the fields of Settings.
    return {r.flag(0, "生日提醒"), int(r.integer(0, "生日提醒天数")), r.flag(0, "余额提醒"), r.money(0, "余额提醒金额"),
            r.flag(0, "每日提醒")};
}

db::Rows dueTodayRows(const db::Database &db, const QDate &today)
{
    return db.query(QStringLiteral("select a.[会员卡号],b.[会员姓名],b.[联系电话],a.[事件名称] as [提醒事件],"
                                   "a.[到期时间] as [提醒时间] "
                                   "from [到期提醒] a join [会员信息] b on a.[会员卡号]=b.[会员卡号] "
                                   "where a.[到期时间]>=:time1 and a.[到期时间]<=:time2 order by a.[会员卡号]"),
                    {{"time1", num::dayStart(today)}, {"time2", num::dayEnd(today)}});
}

db::Rows dailyRows(const db::Database &db)
{
    return db.query(QStringLiteral("select [会员卡号],[会员姓名],[联系电话],[提醒方式],[提醒内容] from [每日提醒] order by %1").arg(db.rowKey()));
}

// Rebuilds 每日提醒 from due events and low balances, then returns it together with the entries
// falling due today. When the daily window is switched off it returns early and leaves the table
// alone.
Daily buildDaily(db::Database &db, const QDate &today)
{
    Daily out;
    const Settings s = loadSettings(db);
    if (!s.daily)
        return out;

    const BirthdayNotice birthday{s.birthday, s.birthdayDays};
    QList<db::Params> due;
    // Only ids are collected; the insert further down copies the texts from 事件提醒 itself.
    for (const RuleRow &e : ruleRows(db))
        if (dueToday(e.kind, e.format, today, birthday))
            due.append({{QStringLiteral("bh"), e.id}});

    QList<db::Params> low;
    if (s.balance) {
        // At or below the threshold, compared in whole cents, in card order;
        // the walk-in card is never listed. Taken from the member roster the
        // lists read right after login anyway: one pass over the members, not
        // a second one here.
        MemberRoster &members = MemberRoster::of(db);
        members.ensureLoaded();
        const qint64 bound = s.balanceAmount.cents();
        for (int i = 0; i < members.count(); ++i) {
            // With a threshold of 50.00 the bound is 5000 cents: a balance of 5000 is listed and
            // 5001 is not.
            if (members.number(i, roster::Field::Balance) > bound
                || members.text(i, roster::Field::Card) == schema::kWalkInCard)
                continue;
            low.append({{QStringLiteral("hykh"), members.string(i, roster::Field::Card)},
                        {QStringLiteral("hyxm"), members.string(i, roster::Field::Name)},
                        {QStringLiteral("lxdh"), members.string(i, roster::Field::Phone)},
                        {QStringLiteral("txfs"), kLowBalanceKind},
                        {QStringLiteral("txnr"), kLowBalanceText}});
        }
    }

    // Opened once both lists are complete, so the transaction covers just the replacement of the
    // old rows. Events go in before low balances.
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [每日提醒]"));
    // The telephone is the member's; empty when there is no such member.
    db.execEach(QStringLiteral("insert into [每日提醒] ([会员卡号],[会员姓名],[联系电话],[提醒方式],[提醒内容]) "
                               "select e.[会员卡号],e.[会员姓名],coalesce(m.[联系电话],''),e.[提醒方式],e.[提醒内容] "
                               "from [事件提醒] e left join [会员信息] m on m.[会员卡号]=e.[会员卡号] where e.[编号]=:bh"),
                due);
    db.execEach(QStringLiteral("insert into [每日提醒] ([会员卡号],[会员姓名],[联系电话],[提醒方式],[提醒内容]) "
                               "values(:hykh,:hyxm,:lxdh,:txfs,:txnr)"),
                low);
    t.commit();

    out.due = dueTodayRows(db, today);
    // Reads back the rows just written, so it has to come after the inserts.
    out.events = dailyRows(db);
    // The window is worth showing if either list has a row.
    out.show = !out.due.isEmpty() || !out.events.isEmpty();
    return out;
}

// Changes just the switch that buildDaily tests at its start; the rows already in 每日提醒 stay until
// the next rebuild.
void keepDailyWindow(db::Database &db, bool on)
{
    db::Transaction t(db);
    db.exec(QStringLiteral("update [提醒项目] set [每日提醒]=:mrtx"), {{"mrtx", on ? 1 : 0}});
    db.changed(Changes::Kind::Settings);
    t.commit();
}

// Joins the numbers one per line, leaving out blanks. Duplicates stay, so members who share a
// number yield it more than once. An unknown column gives an empty string.
QString telephones(const db::Rows &rows, const QString &column)
{
    QStringList out;
    const int c = rows.column(column);
    if (c < 0)
        return {};
    for (const QVariantList &v : rows.rows) {
        const QString phone = v[c].toString().trimmed();
        if (!phone.isEmpty())
            out << phone;
    }
    return out.join(QLatin1Char('\n'));
}

// Checks both numbers before writing, then updates the settings together with the birthday rows
// whose notice text depends on them.
Outcome saveSettings(db::Database &db, const SettingsInput &in)
{
    const QString daysText = in.daysText.trimmed().isEmpty() ? QStringLiteral("0") : in.daysText.trimmed();
    const auto days = num::parseInteger(daysText);
    if (!days || *days < 0 || *days > 365)
        return Outcome::refuse(num::notANumber(QStringLiteral("生日提前天数")), Icon::Error, QStringLiteral("birthdayDays"));
    const QString amountText = in.amountText.trimmed().isEmpty() ? QStringLiteral("0") : in.amountText.trimmed();
    num::ParseError why{};
    const auto amount = num::Money::parse(amountText, &why);
    // The reason in why matters only when no amount came back. Text that is no number gets its own
    // message; any other failure is reported as out of range just below.
    if (!amount && why == num::ParseError::NotANumber)
        return Outcome::refuse(num::notANumber(QStringLiteral("余额提醒金额")), Icon::Error, QStringLiteral("balanceAmount"));
    if (!amount)
        return Outcome::refuse(num::outOfRange(QStringLiteral("余额提醒金额")), Icon::Error, QStringLiteral("balanceAmount"));
    if (amount->isNegative())
        return Outcome::refuse(num::belowZero(QStringLiteral("余额提醒金额")), Icon::Error, QStringLiteral("balanceAmount"));

    db::Transaction t(db);
    db.exec(QStringLiteral("update [提醒项目] set [生日提醒]=:srtx,[生日提醒天数]=:srts,[余额提醒]=:yetx,"
                           "[余额提醒金额]=:yeje,[每日提醒]=:mrtx"),
            {{"srtx", in.birthday ? 1 : 0}, {"srts", *days}, {"yetx", in.balance ? 1 : 0}, {"yeje", amount->toStored()},
             {"mrtx", in.daily ? 1 : 0}});
    // The notice period is spelled out in each birthday row, so a new number of days has to be
    // written there too: 3 gives "生日前3天". The format with month and day is left alone.
    db.exec(QStringLiteral("update [事件提醒] set [提醒时间]=:txsj where [提醒方式]=:txfs"),
            {{"txsj", QStringLiteral("生日前%1天").arg(*days)}, {"txfs", kBirthdayKind}});
    // Two notices, since both the settings and the reminder rows have changed.
    db.changed(Changes::Kind::Settings);
    db.changed(Changes::Kind::Reminders);
    t.commit();
    return Outcome::done(msg::kSettingsSaved, Icon::Warning);
}

}  // namespace reminders
