/*
 * Turns appointment requests into checked rows of 预约记录 and 预约项目, and reads those rows back as
 * bookings with their services. New, changed and moved bookings all pass through check() and then,
 * inside a transaction, through overlapping(), so hours, slot grid and employee clashes are judged
 * by one set of rules. A booking starts as booked; arrive() builds a consumption bill from it and
 * marks it arrived, and the callback left in that bill marks it done. State updates name the old
 * state in their where clause, so a row changed meanwhile is not overwritten. Times are minutes
 * since midnight in memory and zero-padded text in the tables.
 */
#include "appointments/Appointments.h"

#include "consumption/Commission.h"
#include "consumption/ConsumptionNumber.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Schema.h"

#include <QRegularExpression>

namespace appointments {

namespace {

// fromRow() fetches these columns by name, so a column added there must be added here too.
// withServices() appends the where and order clauses.
const QString kSelect = QStringLiteral(
    "select [编号],[预约编号],[会员卡号],[会员姓名],[联系电话],[员工姓名],[预约日期],[开始时间],[结束时间],"
    "[预约状态],[备注],[消费编号],[短信时间] from [预约记录]");

// The states that hold an employee's time.
const QString kHolding = QStringLiteral("[预约状态] in ('已预约','已到店','已完成')");

// Takes damaged times without failing: an unreadable start becomes 0 (midnight) and an unreadable
// end becomes the start, giving a booking of no length. The services stay empty here;
// withServices() adds them.
Booking fromRow(const db::Rows &r, int i)
{
    Booking b;
    b.id = r.integer(i, QStringLiteral("编号"));
    b.number = r.text(i, QStringLiteral("预约编号"));
    b.card = r.text(i, QStringLiteral("会员卡号"));
    b.name = r.text(i, QStringLiteral("会员姓名"));
    b.telephone = r.text(i, QStringLiteral("联系电话"));
    b.employee = r.text(i, QStringLiteral("员工姓名"));
    // Only the first ten characters count, so a stored date followed by a time of day still
    // parses.
    b.date = QDate::fromString(r.text(i, QStringLiteral("预约日期")).left(10), QStringLiteral("yyyy-MM-dd"));
    b.start = parseTime(r.text(i, QStringLiteral("开始时间"))).value_or(0);
    // Needs b.start set by the line before, as it is the fallback.
    b.end = parseTime(r.text(i, QStringLiteral("结束时间"))).value_or(b.start);
    b.state = r.text(i, QStringLiteral("预约状态"));
    b.remark = r.text(i, QStringLiteral("备注"));
    b.consumptionNumber = r.text(i, QStringLiteral("消费编号"));
    b.smsSent = r.text(i, QStringLiteral("短信时间"));
    return b;
}

// The bookings a statement gives, each with its services (one read for all).
QList<Booking> withServices(const db::Database &db, const QString &where, const db::Params &p)
{
    // The condition must use bare bracketed column names, because the second query below rewrites
    // the same text.
    const db::Rows r = db.query(kSelect + QStringLiteral(" where ") + where +
                                    QStringLiteral(" order by [预约日期],[开始时间],[预约编号]"),
                                p);
    QList<Booking> out;
    // Booking number to index in out, so that service rows can be attached without searching the
    // list.
    QHash<QString, int> at;
    for (int i = 0; i < r.count(); ++i) {
        out << fromRow(r, i);
        at.insert(out.last().number, i);
    }
    // Saves the second query when there is nothing to attach services to.
    if (out.isEmpty())
        return out;
    // Both tables have a 预约编号 column, so each "[" of the condition gets the alias b:
    // "[预约编号]=:yybh" becomes "b.[预约编号]=:yybh". A bracket inside a quoted literal would be
    // rewritten as well. Ordering by the row id makes the service order repeatable.
    const db::Rows s = db.query(QStringLiteral("select x.[预约编号],x.[商品编号],x.[商品名称],x.[服务时长] from [预约项目] x "
                                               "join [预约记录] b on b.[预约编号]=x.[预约编号] where ") +
                                    QString(where).replace(QStringLiteral("["), QStringLiteral("b.[")) +
                                    QStringLiteral(" order by x.[编号]"),
                                p);
    for (int i = 0; i < s.count(); ++i) {
        // A service row whose booking was not in the first result, for example one added between
        // the two reads, is dropped.
        const auto it = at.constFind(s.text(i, QStringLiteral("预约编号")));
        if (it != at.constEnd())
            out[*it].services << Service{s.text(i, QStringLiteral("商品编号")), s.text(i, QStringLiteral("商品名称")),
                                         int(s.integer(i, QStringLiteral("服务时长")))};
    }
    return out;
}

// A booking's checked inputs, ready to be written.
struct Checked {
    Outcome outcome;
    // check() fills everything but id, number and state; make() and change() supply the number
    // before anything is written.
    Booking b;
};

// Runs the tests in order and stops at the first refusal, which carries the field to focus.
// existing is null for a new booking. Nothing is written here, and clashes with other bookings are
// left to overlapping(), which the callers run inside their transaction.
Checked check(const db::Database &db, const QString &op, const BookingInput &in, const QDateTime &now,
              const Booking *existing)
{
    Checked c;
    auto refuse = [&](const QString &text, const QString &focus, Icon icon = Icon::Error) {
        c.outcome = Outcome::refuse(text, icon, focus);
        return c;
    };
    if (auto denial = permissions::check(db, op, kFunction))
        return refuse(*denial, {});
    // Tests the stored state, not the shown one: a booked entry of a past day is displayed as 未到
    // but can still be given a new date.
    if (existing && existing->state != state::kBooked && existing->state != state::kArrived)
        return refuse(msg::refusedInState(existing->state, QStringLiteral("修改")), {}, Icon::Warning);

    // The customer: a member by card or telephone, else a walk-in by name.
    const QString card = in.card.trimmed();
    // An empty card and the walk-in card mean the same thing and lead to the branch where name and
    // telephone are required.
    if (!card.isEmpty() && card != schema::kWalkInCard) {
        const consumption::Lookup found = consumption::lookup(db, card);
        if (!found.customer)
            return refuse(consumption::msg::kNotFound, field::card, Icon::Warning);
        if (!found.customer->usable())
            return refuse(msg::kCardUnusable, field::card, Icon::Warning);
        // The member's own data replaces what was typed, so a lookup by telephone still stores the
        // card, and a name typed beside a card is ignored.
        c.b.card = found.customer->card;
        c.b.name = found.customer->name;
        c.b.telephone = found.customer->telephone;
    } else {
        c.b.card = schema::kWalkInCard;
        c.b.name = in.name.trimmed();
        c.b.telephone = in.telephone.trimmed();
        if (c.b.name.isEmpty())
            return refuse(msg::kWalkInName, field::name);
        if (c.b.telephone.isEmpty())
            return refuse(msg::kWalkInTelephone, field::telephone);
    }

    if (in.services.isEmpty())
        return refuse(msg::kNoServices, field::services);
    // Read on each check, so changed opening hours or slot length apply to the next booking saved.
    const Settings s = readSettings(db);
    for (const QString &number : in.services) {
        const db::Rows g = db.query(
            QStringLiteral("select [商品名称],[服务时长] from [商品信息] where [商品编号]=:spbh"), {{"spbh", number}});
        if (g.isEmpty())
            return refuse(msg::kServiceMissing + number, field::services);
        // Durations come from the goods table, not from the old booking. Changing or moving a
        // booking therefore recalculates its end if a service's duration has been edited since.
        const int minutes = int(g.integer(0, QStringLiteral("服务时长")));
        // A duration never set (or set to nothing) takes one slot.
        c.b.services << Service{number, g.text(0, QStringLiteral("商品名称")), minutes > 0 ? minutes : s.step};
    }

    // An empty name and kAnyone both leave b.employee empty, which is how a booking without a
    // chosen employee is stored and what overlapping() tests for.
    const QString employee = in.employee.trimmed();
    if (!employee.isEmpty() && employee != kAnyone) {
        if (!db.exists(QStringLiteral("select 1 from [员工信息] where [员工姓名]=:ygxm"), {{"ygxm", employee}}))
            return refuse(msg::kEmployeeMissing, field::employee);
        c.b.employee = employee;
    }

    const auto date = num::parseDate(in.date.trimmed());
    if (!date)
        return refuse(num::notADate(QStringLiteral("预约日期")), field::date);
    const auto start = parseTime(in.start.trimmed());
    if (!start)
        return refuse(msg::notATime(QStringLiteral("开始时间")), field::start);
    c.b.date = *date;
    c.b.start = *start;
    // Services run one after another: a start of 10:00 (600) with services of 60 and 30 minutes
    // ends at 690, which is 11:30.
    c.b.end = endOf(*start, c.b.services);
    // Ending exactly at closing time is allowed. This test also has to come before the grid test,
    // so that the difference taken there is not negative.
    if (c.b.start < s.open || c.b.end > s.close)
        return refuse(msg::outsideHours(s), field::start, Icon::Warning);
    // Slots count from opening time, not from the full hour. With opening at 09:00 (540) and a
    // step of 30, 09:30 gives 30 % 30 = 0 and passes, while 09:15 gives 15 and is refused.
    if ((c.b.start - s.open) % s.step != 0)
        return refuse(msg::kOffGrid, field::start);
    // A booking kept where it was may stay in the past; one put there may not.
    const bool moved = !existing || existing->date != c.b.date || existing->start != c.b.start;
    // Compared to the second: at 10:00:30 a new booking for 10:00 is already past. Changing only
    // the employee, services or remark does not count as moving.
    if (moved && QDateTime(c.b.date, QTime(0, 0).addSecs(c.b.start * 60)) < now)
        return refuse(msg::kPast, field::start, Icon::Warning);
    c.b.remark = in.remark.trimmed();
    return c;
}

// The booking of the same employee whose time meets [start, end), if any.
std::optional<Booking> overlapping(const db::Database &db, const Booking &b)
{
    if (b.employee.isEmpty())
        return std::nullopt;  // nobody's time is taken
    // Stored times are compared as text, which works because timeText() pads to two digits. The
    // interval is half open: a booking from 09:00 to 10:00 does not clash with one starting at
    // 10:00, since its end is not greater than that start. The booking's own number is excluded so
    // that a change does not collide with itself.
    const QList<Booking> hit = withServices(
        db,
        QStringLiteral("[预约日期]=:yyrq and [员工姓名]=:ygxm and [开始时间]<:jssj and [结束时间]>:kssj "
                       "and [预约编号]<>:yybh and ") +
            kHolding,
        {{"yyrq", db::dateText(b.date)}, {"ygxm", b.employee}, {"kssj", timeText(b.start)},
         {"jssj", timeText(b.end)}, {"yybh", b.number}});
    if (hit.isEmpty())
        return std::nullopt;
    // Rows come ordered by start time, so the refusal names the earliest clash.
    return hit.first();
}

// Replaces the whole service list instead of comparing old and new. Call it within the transaction
// that writes the booking row; otherwise a failure between delete and insert could leave a booking
// without services.
void writeServices(db::Database &db, const Booking &b)
{
    db.exec(QStringLiteral("delete from [预约项目] where [预约编号]=:yybh"), {{"yybh", b.number}});
    QList<db::Params> rows;
    for (const Service &s : b.services)
        rows << db::Params{{"yybh", b.number}, {"spbh", s.number}, {"spmc", s.name}, {"fwsc", s.minutes}};
    db.execEach(QStringLiteral("insert into [预约项目] ([预约编号],[商品编号],[商品名称],[服务时长]) "
                               "values(:yybh,:spbh,:spmc,:fwsc)"),
                rows);
}

// The placeholders common to the insert in make() and the update in change(). State is left out on
// purpose: make() adds it as a new value, change() adds the old one as a condition.
db::Params rowParams(const Booking &b)
{
    return {{"yybh", b.number},         {"hykh", b.card},   {"hyxm", b.name},
            {"lxdh", b.telephone},      {"ygxm", b.employee}, {"yyrq", db::dateText(b.date)},
            {"kssj", timeText(b.start)}, {"jssj", timeText(b.end)}, {"bz", b.remark}};
}

// Walk-ins share one card, which identifies no customer, so the change is announced with an empty
// card.
void announce(db::Database &db, const QString &card)
{
    db.changed(Changes::Kind::Appointments, card == schema::kWalkInCard ? QString() : card);
}

// A state move of one booking from the states allowed.
Outcome setState(db::Database &db, const QString &op, const QString &number, const QStringList &from,
                 const QString &to, const QString &what, const QDateTime &now)
{
    if (auto denial = permissions::check(db, op, kFunction))
        return Outcome::refuse(*denial);
    // The state read here is used again in the update's where clause, which ties the decision to
    // the row as it was seen.
    const auto b = read(db, number);
    if (!b)
        return Outcome::refuse(msg::kMissing, Icon::Warning);
    const QString shown = shownState(*b, now);
    // A booking of a day gone by still booked shows 未到 and may be marked so.
    if (!from.contains(b->state) || (shown != b->state && to != state::kNoShow && to != state::kCancelled))
        return Outcome::refuse(msg::refusedInState(shown, what), Icon::Warning);
    db::Transaction tx(db);
    // If another desk changes the state between the read and this update, no row matches, n is 0
    // and the function leaves without committing.
    const int n = db.exec(QStringLiteral("update [预约记录] set [预约状态]=:yyzt where [预约编号]=:yybh and [预约状态]=:jzt"),
                          {{"yyzt", to}, {"yybh", number}, {"jzt", b->state}});
    if (n != 1)
        return Outcome::refuse(msg::kMissing, Icon::Warning);  // another desk got there first
    announce(db, b->card);
    tx.commit();
    return Outcome::done();
}

}  // namespace

// The order is also the column order in statisticsRows(), which uses this list for both headings
// and values.
QStringList states()
{
    return {state::kBooked, state::kArrived, state::kDone, state::kCancelled, state::kNoShow};
}

// ---- settings -------------------------------------------------------------

QString timeText(int minutes)
{
    // Gives 545 as 09:05 and 1440 as 24:00. The padding matters beyond display: SQL compares and
    // sorts these texts, and "9:05" would sort after "10:00".
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Accepts one or two hour digits but exactly two for minutes: "9:05" gives 545, "9:5" gives
// nothing. Surrounding blanks are ignored.
std::optional<int> parseTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    // 24:00 closes a day that runs to midnight.
    if (min > 59 || h > 24 || (h == 24 && min != 0))
        return std::nullopt;
    return h * 60 + min;
}

// Lists every start before closing time, so the last slot may run past it: 540 to 600 with a step
// of 25 gives 540, 565 and 590. A step of zero or less yields an empty list instead of an endless
// loop.
QList<int> slotStarts(const Settings &s)
{
    QList<int> out;
    for (int t = s.open; s.step > 0 && t < s.close; t += s.step)
        out << t;
    return out;
}

// Each value falls back separately: without a row all the defaults of Settings hold, and an
// unreadable time or a step of zero or less keeps just its own default.
Settings readSettings(const db::Database &db)
{
    Settings s;
    const db::Rows r = db.query(QStringLiteral("select * from [预约设置]"));
    if (r.isEmpty())
        return s;
    s.open = parseTime(r.text(0, QStringLiteral("营业开始时间"))).value_or(s.open);
    s.close = parseTime(r.text(0, QStringLiteral("营业结束时间"))).value_or(s.close);
    const int step = int(r.integer(0, QStringLiteral("预约时间间隔")));
    s.step = step > 0 ? step : s.step;
    s.sms = r.flag(0, QStringLiteral("预约短信提醒"));
    s.smsHour = int(r.integer(0, QStringLiteral("提醒时点")));
    const QString t = r.text(0, QStringLiteral("短信模板"));
    s.smsTemplate = t.isEmpty() ? kTemplate : t;
    return s;
}

Outcome saveSettings(db::Database &db, const QString &op, const SettingsInput &in)
{
    // Guarded by the right for 系统设置, not by the kFunction right that the booking commands check.
    if (auto denial = permissions::check(db, op, QStringLiteral("系统设置")))
        return Outcome::refuse(*denial);
    const auto open = parseTime(in.open);
    if (!open)
        return Outcome::refuse(msg::notATime(QStringLiteral("营业开始时间")), Icon::Error, QStringLiteral("yykssj"));
    const auto close = parseTime(in.close);
    if (!close)
        return Outcome::refuse(msg::notATime(QStringLiteral("营业结束时间")), Icon::Error, QStringLiteral("yyjssj"));
    if (*close <= *open)
        return Outcome::refuse(QStringLiteral("营业结束时间必须晚于营业开始时间！"), Icon::Error, QStringLiteral("yyjssj"));
    const auto step = num::parseInteger(in.step);
    if (!step)
        return Outcome::refuse(num::notANumber(QStringLiteral("预约时间间隔")), Icon::Error, QStringLiteral("yysjjg"));
    // Relies on closing being later than opening, tested above. With 09:00 to 21:00 the step may
    // be 5 to 720 minutes.
    if (*step < 5 || *step > *close - *open)
        return Outcome::refuse(QStringLiteral("预约时间间隔必须在5分钟到营业时间之间！"), Icon::Error,
                               QStringLiteral("yysjjg"));
    // An empty hour is taken as 18; other text must be a whole number from 0 to 23.
    const auto hour = num::parseInteger(in.smsHour.trimmed().isEmpty() ? QStringLiteral("18") : in.smsHour);
    if (!hour || *hour < 0 || *hour > 23)
        return Outcome::refuse(QStringLiteral("提醒时点必须是0到23之间的整数！"), Icon::Error, QStringLiteral("txsd"));
    const QString tmpl = in.smsTemplate.trimmed().isEmpty() ? kTemplate : in.smsTemplate.trimmed();
    db::Transaction tx(db);
    // The table holds a single settings row, which is replaced. Delete and insert share the
    // transaction, so a failed insert does not cost the old settings.
    db.exec(QStringLiteral("delete from [预约设置]"));
    db.exec(QStringLiteral("insert into [预约设置] ([营业开始时间],[营业结束时间],[预约时间间隔],[预约短信提醒],[提醒时点],[短信模板]) "
                           "values(:kssj,:jssj,:sjjg,:dxtx,:txsd,:dxmb)"),
            {{"kssj", timeText(*open)}, {"jssj", timeText(*close)}, {"sjjg", *step}, {"dxtx", in.sms ? 1 : 0},
             {"txsd", *hour}, {"dxmb", tmpl}});
    db.changed(Changes::Kind::Settings);
    tx.commit();
    return Outcome::done(QStringLiteral("预约设置保存成功！"));
}

// ---- reading ----------------------------------------------------------------

QList<Service> catalogue(const db::Database &db)
{
    // Goods of the service category come first, and the others follow instead of being hidden. The
    // duration is passed on as stored, possibly 0; check() is what replaces such a value with one
    // slot.
    const db::Rows r = db.query(
        QStringLiteral("select [商品编号],[商品名称],[服务时长] from [商品信息] order by "
                       "case when [所属类别]=:sslb then 0 else 1 end,[商品编号]"),
        {{"sslb", schema::kServiceCategory}});
    QList<Service> out;
    for (int i = 0; i < r.count(); ++i)
        out << Service{r.text(i, QStringLiteral("商品编号")), r.text(i, QStringLiteral("商品名称")),
                       int(r.integer(i, QStringLiteral("服务时长")))};
    return out;
}

bool Booking::walkIn() const { return card == schema::kWalkInCard; }

QString Booking::serviceNames() const
{
    QStringList names;
    for (const Service &s : services)
        names << s.name;
    return names.join(QStringLiteral("、"));
}

// Derives the state to display without writing it. Only dates are compared, so a booking for 09:00
// today still shows as booked in the evening and turns into 未到 the next day.
QString shownState(const Booking &b, const QDateTime &now)
{
    if (b.state == state::kBooked && b.date < now.date())
        return state::kNoShow;
    return b.state;
}

std::optional<Booking> read(const db::Database &db, const QString &number)
{
    const QList<Booking> r = withServices(db, QStringLiteral("[预约编号]=:yybh"), {{"yybh", number}});
    if (r.isEmpty())
        return std::nullopt;
    return r.first();
}

QList<Booking> day(const db::Database &db, const QDate &date)
{
    return withServices(db, QStringLiteral("[预约日期]=:yyrq"), {{"yyrq", db::dateText(date)}});
}

// Both end dates are included. kAnyone is translated to the empty name under which check() stores
// bookings without an employee.
QList<Booking> employeeDays(const db::Database &db, const QString &employee, const QDate &from, const QDate &to)
{
    const QString name = employee == kAnyone ? QString() : employee;
    return withServices(db, QStringLiteral("[预约日期]>=:rq1 and [预约日期]<=:rq2 and [员工姓名]=:ygxm"),
                        {{"rq1", db::dateText(from)}, {"rq2", db::dateText(to)}, {"ygxm", name}});
}

db::Rows dayRows(const db::Database &db, const QDate &date, const QDateTime &now)
{
    db::Rows out;
    out.columns = QStringList{QStringLiteral("预约时间"), QStringLiteral("会员卡号"), QStringLiteral("会员姓名"),
                              QStringLiteral("联系电话"), QStringLiteral("员工姓名"), QStringLiteral("预约项目"),
                              QStringLiteral("预约状态"), QStringLiteral("预约编号")};
    // Cancelled bookings are left out, while missed ones stay in the list with their shown state.
    // Each row's values must follow the order of the columns above.
    for (const Booking &b : day(db, date)) {
        if (b.state == state::kCancelled)
            continue;
        out.rows << QVariantList{timeText(b.start) + QLatin1Char('-') + timeText(b.end), b.card, b.name, b.telephone,
                                 b.employeeShown(), b.serviceNames(), shownState(b, now), b.number};
    }
    return out;
}

// Works in integers to avoid floating-point rounding: 1 of 16 is (2000 + 16) / 32 = 63, shown as
// 6.3%. A whole of zero or less gives 0.0% instead of a division by zero.
QString rateText(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return QStringLiteral("0.0%");
    const qint64 permille = (part * 1000 * 2 + whole) / (whole * 2);  // to the nearest tenth, halves up
    return QStringLiteral("%1.%2%").arg(permille / 10).arg(permille % 10);
}

db::Rows statisticsRows(const db::Database &db, const QString &time1, const QString &time2, const QDateTime &now)
{
    const db::Rows r = db.query(QStringLiteral("select [员工姓名],[预约日期],[预约状态] from [预约记录] "
                                               "where [预约日期]>=:time1 and [预约日期]<=:time2"),
                                {{"time1", time1}, {"time2", time2}});
    // Starts from the current employees, so someone without bookings still gets a row of zeros.
    // kAnyone is last in this list, which the insert position below depends on.
    QStringList people = columns(db);
    QHash<QString, QHash<QString, qint64>> counts;
    for (int i = 0; i < r.count(); ++i) {
        // A partial booking, filled only as far as employeeShown() and shownState() are used here.
        // Counting the shown state makes past bookings never marked count as 未到.
        Booking b;
        b.employee = r.text(i, QStringLiteral("员工姓名"));
        b.date = QDate::fromString(r.text(i, QStringLiteral("预约日期")).left(10), QStringLiteral("yyyy-MM-dd"));
        b.state = r.text(i, QStringLiteral("预约状态"));
        const QString who = b.employeeShown();
        if (!people.contains(who))
            people.insert(people.size() - 1, who);  // a former employee, before 不指定
        ++counts[who][shownState(b, now)];
    }
    db::Rows out;
    out.columns = QStringList{QStringLiteral("员工姓名"), QStringLiteral("预约数")} + states() +
                  QStringList{QStringLiteral("未到率")};
    for (const QString &who : people) {
        const QHash<QString, qint64> &c = counts[who];
        qint64 total = 0;
        // The total's place is reserved now and filled after the loop, because it is summed from
        // the state columns.
        QVariantList row{who, 0};
        for (const QString &st : states()) {
            row << c.value(st);
            total += c.value(st);
        }
        row[1] = total;
        // Cancelled bookings count in the total but not in the rate: 10 bookings with 2 cancelled
        // and 1 missed give 1 of 8, or 12.5%.
        row << rateText(c.value(state::kNoShow), total - c.value(state::kCancelled));
        out.rows << row;
    }
    return out;
}

// Employees in table order, with kAnyone as the last entry.
QStringList columns(const db::Database &db)
{
    const db::Rows r = db.query(QStringLiteral("select [员工姓名] from [员工信息] order by [编号]"));
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, QStringLiteral("员工姓名"));
    return out << kAnyone;
}

int endOf(int start, const QList<Service> &services)
{
    int end = start;
    for (const Service &s : services)
        end += s.minutes;
    return end;
}

// Continues after the highest number of the given day, or at sequence 1 when there is none. Called
// inside make()'s transaction, so the number is chosen and inserted together.
QString nextNumber(const db::Database &db, const QDate &day)
{
    const QString prefix = day.toString(QStringLiteral("yyyyMMdd"));
    // ':' directly follows '9' in ASCII, so the range covers numbers made of the day's eight
    // digits followed by another digit.
    const QVariant last = db.scalar(QStringLiteral("select [预约编号] from [预约记录] where [预约编号]>:lo and "
                                                   "[预约编号]<:hi order by [预约编号] desc limit 1"),
                                    {{"lo", prefix}, {"hi", prefix + QLatin1Char(':')}});
    qint64 seq = last.isValid() ? consumption::decodeSequence(last.toString().mid(prefix.size())) : 0;
    QString number;
    // Counts up before the first test, so the last number found is not tried again; a number
    // already taken is skipped.
    do {
        number = consumption::consumptionNumber(day, ++seq);
    } while (db.exists(QStringLiteral("select 1 from [预约记录] where [预约编号]=:yybh"), {{"yybh", number}}));
    return number;
}

// ---- writing ----------------------------------------------------------------

Saved make(db::Database &db, const QString &op, const BookingInput &in, const QDateTime &now)
{
    Checked c = check(db, op, in, now, nullptr);
    if (!c.outcome.ok)
        return {c.outcome, {}};
    db::Transaction tx(db);
    // The number carries the day the booking is made, not the day of the appointment. It is set
    // before overlapping() runs, because that query excludes the booking's own number.
    c.b.number = nextNumber(db, now.date());
    // Checked inside the transaction: a second desk's booking counts.
    if (const auto other = overlapping(db, c.b))
        return {Outcome::refuse(msg::overlap(*other), Icon::Warning, field::start), {}};
    db::Params p = rowParams(c.b);
    p.insert(QStringLiteral("yyzt"), state::kBooked);
    p.insert(QStringLiteral("djsj"), db::dateTimeText(now));
    p.insert(QStringLiteral("czy"), op);
    db.exec(QStringLiteral("insert into [预约记录] ([预约编号],[会员卡号],[会员姓名],[联系电话],[员工姓名],[预约日期],"
                           "[开始时间],[结束时间],[预约状态],[备注],[消费编号],[登记时间],[操作员],[短信时间]) "
                           "values(:yybh,:hykh,:hyxm,:lxdh,:ygxm,:yyrq,:kssj,:jssj,:yyzt,:bz,'',:djsj,:czy,'')"),
            p);
    writeServices(db, c.b);
    announce(db, c.b.card);
    tx.commit();
    return {Outcome::done(), c.b.number};
}

Saved change(db::Database &db, const QString &op, const QString &number, const BookingInput &in,
             const QDateTime &now)
{
    // Read before the transaction for its state, card and old place; check() needs these to decide
    // whether the booking has moved.
    const auto existing = read(db, number);
    if (!existing)
        return {Outcome::refuse(msg::kMissing, Icon::Warning), {}};
    Checked c = check(db, op, in, now, &*existing);
    if (!c.outcome.ok)
        return {c.outcome, {}};
    c.b.number = number;
    db::Transaction tx(db);
    if (const auto other = overlapping(db, c.b))
        return {Outcome::refuse(msg::overlap(*other), Icon::Warning, field::start), {}};
    db::Params p = rowParams(c.b);
    // The state is a condition here and not a new value: an arrived booking stays arrived after a
    // change, and if its state has moved on meanwhile, the update matches nothing and the services
    // are left alone.
    p.insert(QStringLiteral("jzt"), existing->state);
    const int n = db.exec(QStringLiteral("update [预约记录] set [会员卡号]=:hykh,[会员姓名]=:hyxm,[联系电话]=:lxdh,"
                                         "[员工姓名]=:ygxm,[预约日期]=:yyrq,[开始时间]=:kssj,[结束时间]=:jssj,[备注]=:bz "
                                         "where [预约编号]=:yybh and [预约状态]=:jzt"),
                          p);
    if (n != 1)
        return {Outcome::refuse(msg::kMissing, Icon::Warning), {}};
    writeServices(db, c.b);
    // When the booking passes to another customer, both the old and the new card are announced.
    announce(db, existing->card);
    if (existing->card != c.b.card)
        announce(db, c.b.card);
    tx.commit();
    return {Outcome::done(), number};
}

// Rebuilds the form input from the stored booking and sends it through change(), so a dragged
// block meets the same permission, hours, grid, past and overlap rules as the dialog. Date and
// start are turned into text only for check() to parse them again.
Outcome move(db::Database &db, const QString &op, const QString &number, const QString &employee, const QDate &date,
             int start, const QDateTime &now)
{
    const auto b = read(db, number);
    if (!b)
        return Outcome::refuse(msg::kMissing, Icon::Warning);
    BookingInput in;
    in.card = b->card;
    in.name = b->name;
    in.telephone = b->telephone;
    for (const Service &s : b->services)
        in.services << s.number;
    in.employee = employee;
    in.date = num::dateShown(date);
    in.start = timeText(start);
    in.remark = b->remark;
    return change(db, op, number, in, now).outcome;
}

Outcome cancel(db::Database &db, const QString &op, const QString &number, Asker &asker, const QDateTime &now)
{
    if (auto denial = permissions::check(db, op, kFunction))
        return Outcome::refuse(*denial);
    const auto b = read(db, number);
    if (!b)
        return Outcome::refuse(msg::kMissing, Icon::Warning);
    // Permission and state are tested before the question so that the user is not asked about a
    // cancellation that would be refused. setState() tests them again, since the booking may
    // change while the question is open.
    if (b->state != state::kBooked)
        return Outcome::refuse(msg::refusedInState(shownState(*b, now), QStringLiteral("取消")), Icon::Warning);
    // A declined question returns a failed outcome without text, leaving the caller no message to
    // show.
    if (!asker.confirm(msg::cancelQuestion(*b), QStringLiteral("取消预约")))
        return {false, {}, {}};
    return setState(db, op, number, {state::kBooked}, state::kCancelled, QStringLiteral("取消"), now);
}

// Works on booked entries only; an arrived one is refused. setState() lets a past booking through
// even though it already shows as 未到, which makes that shown state permanent.
Outcome markNoShow(db::Database &db, const QString &op, const QString &number, const QDateTime &now)
{
    return setState(db, op, number, {state::kBooked}, state::kNoShow, QStringLiteral("标记未到"), now);
}

// Prepares the bill first and marks the booking arrived last, so a refusal along the way leaves
// the stored state as it was. The finished bill is handed back in the result.
Arrival arrive(db::Database &db, const QString &op, const QString &number, consumption::PasswordCheck &password,
               const QDateTime &now)
{
    Arrival a;
    if (auto denial = permissions::check(db, op, kFunction)) {
        a.outcome = Outcome::refuse(*denial);
        return a;
    }
    const auto b = read(db, number);
    if (!b) {
        a.outcome = Outcome::refuse(msg::kMissing, Icon::Warning);
        return a;
    }
    // An arrived booking whose bill was closed unpaid opens it again.
    const QString shown = shownState(*b, now);
    // Uses the shown state, so a booked entry of a past day is refused as 未到 before the date test
    // is reached.
    if (shown != state::kBooked && shown != state::kArrived) {
        a.outcome = Outcome::refuse(msg::refusedInState(shown, QStringLiteral("到店")), Icon::Warning);
        return a;
    }
    if (b->date != now.date()) {
        a.outcome = Outcome::refuse(QStringLiteral("该预约不是今天的预约，不能到店！"), Icon::Warning);
        return a;
    }
    if (b->walkIn()) {
        a.customer = consumption::walkIn(db);
    } else {
        const auto c = consumption::readCustomer(db, b->card);
        if (!c) {
            a.outcome = Outcome::refuse(consumption::msg::kNotFound, Icon::Warning);
            return a;
        }
        a.customer = *c;
    }
    consumption::BillOpening o = consumption::openNewBill(db, op, a.customer, password, now.date());
    if (!o.bill) {
        a.outcome = o.outcome;
        return a;
    }
    consumption::Bill &bill = *o.bill;
    // Each booked service becomes a line of quantity one, built from the goods as they are now;
    // one that has since disappeared stops the arrival.
    for (const Service &s : b->services) {
        const auto g = consumption::readGoods(db, s.number);
        if (!g) {
            a.outcome = Outcome::refuse(msg::kServiceMissing + s.name, Icon::Warning);
            return a;
        }
        const consumption::LineAdded added = bill.addGoods(db, *g, num::Quantity::whole(1));
        if (!added.outcome.ok) {
            a.outcome = added.outcome;
            return a;
        }
        // The booked employee takes the line's whole commission.
        if (added.commission && !b->employee.isEmpty()) {
            // A refused share does not stop the arrival: the session is then left unconfirmed and
            // the line stays on the bill.
            consumption::CommissionSession session(db, *added.commission);
            if (session.addShare(b->employee, session.shareField()).ok)
                session.confirm();
        }
    }
    // Set after the loop, when the total includes every line.
    bill.billAmount = bill.amountTotal;
    // The bill tells whose booking it is: a walk-in by the booked name, as a hung bill does.
    bill.remark = QStringLiteral("预约") + number;
    if (b->walkIn() && !b->name.isEmpty())
        bill.customerName = b->name;
    const QString card = b->card;
    // Number and card are captured by value because the callback leaves with the bill and outlives
    // this function's locals. It moves the booking to done only from arrived, which the update
    // below, or an earlier arrival, has set.
    bill.alsoWrite = [number, card](db::Database &d, const QString &consumptionNumber) {
        d.exec(QStringLiteral("update [预约记录] set [预约状态]=:yyzt,[消费编号]=:xfbh where [预约编号]=:yybh and "
                              "[预约状态]=:dd"),
               {{"yyzt", state::kDone}, {"xfbh", consumptionNumber}, {"yybh", number}, {"dd", state::kArrived}});
        d.changed(Changes::Kind::Appointments, card == schema::kWalkInCard ? QString() : card);
    };
    // Skipped for a booking that had already arrived and is only having its bill opened again.
    if (b->state == state::kBooked) {
        db::Transaction tx(db);
        db.exec(QStringLiteral("update [预约记录] set [预约状态]=:yyzt where [预约编号]=:yybh and [预约状态]=:jzt"),
                {{"yyzt", state::kArrived}, {"yybh", number}, {"jzt", state::kBooked}});
        announce(db, card);
        tx.commit();
    }
    // The reference bill points into o.bill, so it must not be used after this move.
    a.bill = std::move(o.bill);
    return a;
}

// ---- texts ------------------------------------------------------------------

namespace msg {

QString outsideHours(const Settings &s)
{
    return QStringLiteral("预约时间超出营业时间（%1-%2），不能预约！").arg(timeText(s.open), timeText(s.close));
}

QString overlap(const Booking &other)
{
    // All values go into one arg() call, so a "%1" inside a customer's name is not taken for a
    // placeholder, as it could be with chained calls.
    return QStringLiteral("员工%1在%2 %3-%4已有预约（%5 %6），时间冲突，不能预约！")
        .arg(other.employee, num::dateShown(other.date), timeText(other.start), timeText(other.end), other.number,
             other.name);
}

QString refusedInState(const QString &state, const QString &what)
{
    return QStringLiteral("该预约的状态是%1，不能%2！").arg(state, what);
}

QString notATime(const QString &field) { return field + QStringLiteral("不是有效的时间（时:分）！"); }

QString cancelQuestion(const Booking &b)
{
    return QStringLiteral("是否要取消%1 %2 %3-%4的预约？")
        .arg(b.name, num::dateShown(b.date), timeText(b.start), timeText(b.end));
}

// Adds the consumption number only to a done booking that has one; other states are shown bare.
QString stateShown(const Booking &b, const QDateTime &now)
{
    const QString shown = shownState(b, now);
    if (shown == state::kDone && !b.consumptionNumber.isEmpty())
        return shown + QStringLiteral("（消费编号：") + b.consumptionNumber + QStringLiteral("）");
    return shown;
}

}  // namespace msg

}  // namespace appointments
