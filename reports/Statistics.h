#pragma once
// What every statistics window shares, without widgets: the day range of a
// query, the list filters as predicates over loaded rows, and column sums.

#include "core/Database.h"
#include "core/ListModel.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace stats {

// Both days count in full: time1 = from 00:00:00, time2 = to 23:59:59.
struct DayRange {
    QDate from;
    QDate to;
    QDateTime time1() const;
    QDateTime time2() const;
    // {time1, time2} for a statement with :time1 and :time2.
    db::Params params() const;
    // "2024-05-01 至 2024-05-31"
    QString text() const;
    // The range's days in up to n runs of about as many days each, in order
    // (a long read split into parts read at once); each is queried as the
    // range would be, so together they give the range's rows in its order.
    QList<DayRange> split(int n) const;
    // The range a statement's :time1 and :time2 were made from by params().
    static std::optional<DayRange> of(const db::Params &params);
    // params() of each run of split(db.readParts()), with the fixed ones.
    QList<db::Params> partParams(const db::Database &db, const db::Params &fixed = {}) const;
    // A statement's parameters in runs of days when their :time1 and :time2
    // are a range's (the other parameters kept in each), else as they are.
    static QList<db::Params> partsOf(const db::Database &db, const db::Params &params);
};

// One date input: its text, the name it is called by in a refusal, and the
// object name of the input to focus.
struct DateText {
    QString text;
    QString field;
    QString objectName;
};

// Reads the two dates of a range. A text that is not a date is refused with
// a clear message naming the input; nothing is queried then.
std::optional<DayRange> parseRange(const DateText &from, const DateText &to, Outcome *refusal);

// A date input used as a filter bound: blank is "no bound" (ok, no date);
// anything else must be a date.
struct OptionalDate {
    bool ok = true;
    std::optional<QDate> date;
};
OptionalDate parseOptionalDate(const DateText &input, Outcome *refusal);

// The conditions of a list filter, joined with "and" in the order added.
// Inactive inputs add nothing, so a filter with no condition shows every row.
class Filter {
public:
    // A drop-down whose entry 0 means "all": active for any other entry; the
    // column must equal the entry (trimmed).
    void choice(const QString &column, const QString &entry, bool isAllEntry);
    // A text input: active when its trimmed text is not empty; the column must
    // contain the text. The text is matched literally, quotes and wildcard
    // characters included.
    void contains(const QString &column, const QString &text);
    // The same over several columns: any of them may contain the text.
    void containsAny(const QStringList &columns, const QString &text);
    // Date bounds: the column's day on or after / on or before the date.
    // A row whose column holds no date fails an active bound. Stored dates
    // are "yyyy-MM-dd HH:mm:ss", so the day is compared as text.
    void onOrAfter(const QString &column, const std::optional<QDate> &date);
    void onOrBefore(const QString &column, const std::optional<QDate> &date);

    bool isEmpty() const { return m_conditions.isEmpty(); }
    int size() const { return int(m_conditions.size()); }
    bool matches(const RowsModel &model, int sourceRow) const;
    // A predicate for RowsModel::setFilter; empty when there is no condition.
    // It finds its columns once per set of loaded rows.
    RowsModel::Predicate predicate() const;

private:
    enum class Kind { Equals, Contains, OnOrAfter, OnOrBefore };
    struct Condition {
        Kind kind;
        QString column;
        QString text;             // the day "yyyy-MM-dd" of a bound
        QStringList alsoColumns;  // Contains: any of these may hold the text instead
        QByteArray day;           // a bound's day as bytes
    };
    // Column indexes of every condition: its column, then its alsoColumns.
    QList<int> columnsIn(const QStringList &columns) const;
    bool matchesRow(const ListRows &rows, int row, const QList<int> &columns) const;
    QList<Condition> m_conditions;
};

// The day of a stored date or date and time: its first ten characters
// "yyyy-MM-dd", or empty when the cell holds no date. No date is parsed.
// buf holds the bytes when they are made (the roster's dates).
QByteArrayView cellDay(const ListRows &rows, int row, int column, char (&buf)[10]);

// Cell text of a loaded row as the filters compare it.
QString cellText(const ListRows &rows, int row, int column);

// Exact sums of a column over the rows shown: money to the cent, quantities
// and counts to three places.
num::Money sumMoney(const RowsModel &model, const QString &column);
num::Quantity sumQuantity(const RowsModel &model, const QString &column);

// "消费日期：" + from + " 至 " + to
QString rangeHeading(const QString &label, const QString &from, const QString &to);

}  // namespace stats
