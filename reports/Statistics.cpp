/*
 * Turns a span of days into query parameters, tests loaded rows against a list filter and adds up
 * columns over the rows shown. Typed dates become a DayRange whose params() feed a statement;
 * partsOf() recognises such parameters again and cuts them into runs of days. A Filter only
 * gathers conditions, and predicate() hands the model a copy that looks up its column positions
 * and passes them to matchesRow(). Conditions and positions are walked in step, so columnsIn() and
 * matchesRow() must change together.
 */
#include "reports/Statistics.h"

#include "core/Numbers.h"
#include "core/Parallel.h"

#include <vector>

namespace stats {

QDateTime DayRange::time1() const { return num::dayStart(from); }
QDateTime DayRange::time2() const { return num::dayEnd(to); }

db::Params DayRange::params() const
{
    return {{QStringLiteral("time1"), time1()}, {QStringLiteral("time2"), time2()}};
}

// Cuts at the day offsets days * i / n, so no day is lost or taken twice. Ten days from 2024-05-01
// with n = 3 give the offsets 0, 3, 6 and 10: the 1st to 3rd, the 4th to 6th and the 7th to 10th.
// A single day or a reversed range comes back whole.
QList<DayRange> DayRange::split(int n) const
{
    const qint64 days = from.daysTo(to) + 1;
    if (n < 2 || days < 2)
        return {*this};
    // With more runs than days, some runs would end before they begin.
    n = int(qMin<qint64>(n, days));
    QList<DayRange> out;
    for (int i = 0; i < n; ++i)
        out.append({from.addDays(days * i / n), from.addDays(days * (i + 1) / n - 1)});
    return out;
}

std::optional<DayRange> DayRange::of(const db::Params &params)
{
    const QVariant t1 = params.value(QStringLiteral("time1")), t2 = params.value(QStringLiteral("time2"));
    // A missing parameter is an invalid QVariant and fails here too.
    if (t1.typeId() != QMetaType::QDateTime || t2.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const DayRange r{t1.toDateTime().date(), t2.toDateTime().date()};
    // Rebuilding both ends shows whether params() could have made them. A time1 of 08:00 differs
    // from the start of its day, and partsOf() then leaves the parameters unsplit.
    if (r.time1() != t1.toDateTime() || r.time2() != t2.toDateTime())
        return std::nullopt;
    return r;
}

QList<db::Params> DayRange::partParams(const db::Database &db, const db::Params &fixed) const
{
    QList<db::Params> out;
    for (const DayRange &r : split(db.readParts())) {
        db::Params p = fixed;
        // Replaces the time1 and time2 of the whole range, which partsOf() passes in among the
        // fixed parameters.
        p.insert(r.params());
        out.append(p);
    }
    return out;
}

QList<db::Params> DayRange::partsOf(const db::Database &db, const db::Params &params)
{
    const std::optional<DayRange> days = of(params);
    return days ? days->partParams(db, params) : QList<db::Params>{params};
}

QString DayRange::text() const { return num::dateShown(from) + QStringLiteral(" 至 ") + num::dateShown(to); }

std::optional<DayRange> parseRange(const DateText &from, const DateText &to, Outcome *refusal)
{
    // The start is checked first, so with two bad texts the refusal names the start.
    for (const DateText *d : {&from, &to}) {
        if (!num::parseDate(d->text)) {
            if (refusal)
                *refusal = Outcome::refuse(num::notADate(d->field), Icon::Error, d->objectName);
            return std::nullopt;
        }
    }
    return DayRange{*num::parseDate(from.text), *num::parseDate(to.text)};
}

OptionalDate parseOptionalDate(const DateText &input, Outcome *refusal)
{
    if (input.text.trimmed().isEmpty())
        return {};
    if (auto d = num::parseDate(input.text))
        return {true, d};
    if (refusal)
        *refusal = Outcome::refuse(num::notADate(input.field), Icon::Error, input.objectName);
    return {false, std::nullopt};
}

void Filter::choice(const QString &column, const QString &entry, bool isAllEntry)
{
    if (isAllEntry)
        return;
    // A blank entry that is not the "all" entry still adds a condition, and empty cells meet it.
    m_conditions.append({Kind::Equals, column, entry.trimmed(), {}});
}

void Filter::contains(const QString &column, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    m_conditions.append({Kind::Contains, column, t, {}});
}

void Filter::containsAny(const QStringList &columns, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || columns.isEmpty())
        return;
    // The first column goes where a plain contains() puts its only one, so matchesRow() needs no
    // separate case.
    m_conditions.append({Kind::Contains, columns.first(), t, columns.mid(1)});
}

void Filter::onOrAfter(const QString &column, const std::optional<QDate> &date)
{
    if (date)
        m_conditions.append({Kind::OnOrAfter, column, num::dateShown(*date), {}, num::dateShown(*date).toLatin1()});
}

void Filter::onOrBefore(const QString &column, const std::optional<QDate> &date)
{
    if (date)
        m_conditions.append({Kind::OnOrBefore, column, num::dateShown(*date), {}, num::dateShown(*date).toLatin1()});
}

QString cellText(const ListRows &rows, int row, int column)
{
    // A stored number compared as the list shows it; nothing is added up here.
    if (rows.type(row, column) == ListRows::Type::Real)
        return num::shortest(rows.number(row, column));
    return rows.text(row, column);
}

QByteArrayView cellDay(const ListRows &rows, int row, int column, char (&buf)[10])
{
    // Rows made by a command hold their dates in the stored form too.
    return rows.day(row, column, buf);
}

QList<int> Filter::columnsIn(const QStringList &columns) const
{
    // A column that is not found stays in the list as -1, since dropping it would shift the
    // positions of the conditions after it. An Equals on one column, a Contains over two and a
    // date bound give four entries, starting at 0, 1 and 3.
    QList<int> out;
    for (const Condition &c : m_conditions) {
        out << int(columns.indexOf(c.column));
        for (const QString &also : c.alsoColumns)
            out << int(columns.indexOf(also));
    }
    return out;
}

bool Filter::matchesRow(const ListRows &rows, int row, const QList<int> &columns) const
{
    const bool have = row >= 0 && row < rows.count();
    // A column the rows do not have is an empty cell.
    auto has = [&](int i) { return have && columns.at(i) >= 0 && columns.at(i) < rows.columns.size(); };
    auto text = [&](int i) { return has(i) ? cellText(rows, row, columns.at(i)) : QString(); };
    int at = 0;
    for (const Condition &c : m_conditions) {
        const int first = at;
        // Moved on before the switch, so that the cells of this condition are first to at - 1 and
        // the next condition starts at the right place.
        at += 1 + int(c.alsoColumns.size());
        switch (c.kind) {
        case Kind::Equals:
            if (has(first) && !rows.isRoster() && rows.type(row, columns.at(first)) == ListRows::Type::Text) {
                // Compared as stored: no text made a row.
                if (QAnyStringView::compare(QUtf8StringView(rows.utf8(row, columns.at(first))), c.text,
                                            Qt::CaseInsensitive) != 0)
                    return false;
            } else if (text(first).compare(c.text, Qt::CaseInsensitive) != 0) {
                return false;
            }
            break;
        case Kind::Contains: {
            bool found = false;
            for (int i = first; !found && i < at; ++i)
                found = text(i).contains(c.text, Qt::CaseInsensitive);
            if (!found)
                return false;
            break;
        }
        case Kind::OnOrAfter:
        case Kind::OnOrBefore: {
            char buf[10];
            const QByteArrayView day = has(first) ? cellDay(rows, row, columns.at(first), buf) : QByteArrayView();
            // An empty day sorts before any bound and would otherwise pass OnOrBefore.
            if (day.isEmpty())
                return false;
            // Year, month and day have fixed widths, so byte order is date order. "2024-05-31"
            // against the bound "2024-06-01" gives a negative order and fails OnOrAfter; the
            // bound's own day gives 0 and passes both kinds.
            const int order = day.compare(c.day);
            if (c.kind == Kind::OnOrAfter ? order < 0 : order > 0)
                return false;
            break;
        }
        }
    }
    return true;
}

bool Filter::matches(const RowsModel &model, int sourceRow) const
{
    return matchesRow(model.rows(), sourceRow, columnsIn(model.rows().columns));
}

// The predicate owns a copy of the conditions and so outlives the Filter, as runQuery() needs with
// its local one.
RowsModel::Predicate Filter::predicate() const
{
    if (m_conditions.isEmpty())
        return {};
    // The columns are looked up again only when the model holds other rows.
    return [f = *this, names = QStringList(), columns = QList<int>()](const RowsModel &model, int row) mutable {
        const ListRows &rows = model.rows();
        // The list is empty only before the first lookup, because each condition adds at least one
        // position.
        if (columns.isEmpty() || names != rows.columns) {
            names = rows.columns;
            columns = f.columnsIn(names);
        }
        return f.matchesRow(rows, row, columns);
    };
}

namespace {
// Each shown cell of the column, read exactly. A long list is added up in
// runs at once: whole units add up the same in any order.
template <typename T, typename Read>
T sumOf(const RowsModel &model, const QString &column, Read read)
{
    // An unknown column or an empty list sums to T(). Rows hidden by the filter do not count, as i
    // runs over shown positions and sourceRow() turns them into loaded rows.
    const int c = model.columnIndex(column);
    const int n = model.shownCount();
    if (c < 0 || n == 0)
        return T();
    const int runs = n < 100000 ? 1 : parallel::threads();
    // Each run adds into its own element, so the threads need no lock.
    std::vector<T> ofRun(static_cast<size_t>(runs));
    parallel::inRuns(n, runs, [&](int k, int from, int to) {
        for (int i = from; i < to; ++i)
            ofRun[size_t(k)] += read(model.rows(), model.sourceRow(i), c);
    });
    T total;
    for (const T &s : ofRun)
        total += s;
    return total;
}
}  // namespace

num::Money sumMoney(const RowsModel &model, const QString &column)
{
    return sumOf<num::Money>(model, column, [](const ListRows &r, int row, int c) { return r.money(row, c); });
}

num::Quantity sumQuantity(const RowsModel &model, const QString &column)
{
    return sumOf<num::Quantity>(model, column, [](const ListRows &r, int row, int c) { return r.quantity(row, c); });
}

QString rangeHeading(const QString &label, const QString &from, const QString &to)
{
    return label + from + QStringLiteral(" 至 ") + to;
}

}  // namespace stats
