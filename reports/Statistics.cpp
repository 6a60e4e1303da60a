#include "reports/Statistics.h"

#include "core/Numbers.h"

namespace stats {

QDateTime DayRange::time1() const { return num::dayStart(from); }
QDateTime DayRange::time2() const { return num::dayEnd(to); }

db::Params DayRange::params() const
{
    return {{QStringLiteral("time1"), time1()}, {QStringLiteral("time2"), time2()}};
}

QString DayRange::text() const { return num::dateShown(from) + QStringLiteral(" 至 ") + num::dateShown(to); }

std::optional<DayRange> parseRange(const DateText &from, const DateText &to, Outcome *refusal)
{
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
    m_conditions.append({Kind::Contains, columns.first(), t, columns.mid(1)});
}

void Filter::onOrAfter(const QString &column, const std::optional<QDate> &date)
{
    if (date)
        m_conditions.append({Kind::OnOrAfter, column, num::dateShown(*date), {}});
}

void Filter::onOrBefore(const QString &column, const std::optional<QDate> &date)
{
    if (date)
        m_conditions.append({Kind::OnOrBefore, column, num::dateShown(*date), {}});
}

QString cellText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // A stored number compared as the list shows it; nothing is added up here.
    if (v.typeId() == QMetaType::Double)
        return num::shortest(v.toDouble());
    return v.toString();
}

QStringView cellDay(const QVariant &v, QString &keep)
{
    QStringView t;
    switch (v.typeId()) {
    case QMetaType::QString:
        t = *static_cast<const QString *>(v.constData());
        break;
    case QMetaType::QDateTime:  // rows made by a command, not read from a file
        keep = db::dateTimeText(v.toDateTime());
        t = keep;
        break;
    case QMetaType::QDate:
        keep = db::dateText(v.toDate());
        t = keep;
        break;
    default:
        keep = cellText(v);
        t = keep;
    }
    t = t.trimmed();
    if (t.size() < 10 || (t.size() > 10 && t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T')))
        return {};
    auto digit = [&](int i) { return t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); };
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!digit(i))
            return {};
    if (t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return {};
    auto number = [&](int from, int to) {
        int n = 0;
        for (int i = from; i < to; ++i)
            n = n * 10 + (t[i].unicode() - '0');
        return n;
    };
    if (!QDate::isValid(number(0, 4), number(5, 7), number(8, 10)))
        return {};
    return t.first(10);
}

QList<int> Filter::columnsIn(const QStringList &columns) const
{
    QList<int> out;
    for (const Condition &c : m_conditions) {
        out << int(columns.indexOf(c.column));
        for (const QString &also : c.alsoColumns)
            out << int(columns.indexOf(also));
    }
    return out;
}

bool Filter::matchesRow(const QVariantList &row, const QList<int> &columns) const
{
    static const QVariant none;
    auto cell = [&](int i) -> const QVariant & {
        const int c = columns.at(i);
        return c >= 0 && c < row.size() ? row.at(c) : none;
    };
    int at = 0;
    for (const Condition &c : m_conditions) {
        const int first = at;
        at += 1 + int(c.alsoColumns.size());
        switch (c.kind) {
        case Kind::Equals:
            if (cellText(cell(first)).compare(c.text, Qt::CaseInsensitive) != 0)
                return false;
            break;
        case Kind::Contains: {
            bool found = false;
            for (int i = first; !found && i < at; ++i)
                found = cellText(cell(i)).contains(c.text, Qt::CaseInsensitive);
            if (!found)
                return false;
            break;
        }
        case Kind::OnOrAfter:
        case Kind::OnOrBefore: {
            QString keep;
            const QStringView day = cellDay(cell(first), keep);
            if (day.isEmpty())
                return false;
            const int order = day.compare(c.text);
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
    if (sourceRow < 0 || sourceRow >= model.rows().count())
        return matchesRow({}, columnsIn(model.rows().columns));
    return matchesRow(model.rows().rows.at(sourceRow), columnsIn(model.rows().columns));
}

RowsModel::Predicate Filter::predicate() const
{
    if (m_conditions.isEmpty())
        return {};
    // The columns are looked up again only when the model holds other rows.
    return [f = *this, names = QStringList(), columns = QList<int>()](const RowsModel &model, int row) mutable {
        const db::Rows &rows = model.rows();
        if (columns.isEmpty() || names != rows.columns) {
            names = rows.columns;
            columns = f.columnsIn(names);
        }
        if (row < 0 || row >= rows.count())
            return f.matchesRow({}, columns);
        return f.matchesRow(rows.rows.at(row), columns);
    };
}

namespace {
// Each shown cell of the column in turn, read exactly.
template <typename T, typename Read>
T sumOf(const RowsModel &model, const QString &column, Read read)
{
    T s;
    const int c = model.columnIndex(column);
    if (c < 0)
        return s;
    const QList<QVariantList> &rows = model.rows().rows;
    for (int i = 0; i < model.shownCount(); ++i)
        s += read(rows.at(model.sourceRow(i)).at(c));
    return s;
}
}  // namespace

num::Money sumMoney(const RowsModel &model, const QString &column)
{
    return sumOf<num::Money>(model, column, [](const QVariant &v) { return num::Money::fromStored(v); });
}

num::Quantity sumQuantity(const RowsModel &model, const QString &column)
{
    return sumOf<num::Quantity>(model, column, [](const QVariant &v) { return num::Quantity::fromStored(v); });
}

QString rangeHeading(const QString &label, const QString &from, const QString &to)
{
    return label + from + QStringLiteral(" 至 ") + to;
}

}  // namespace stats
