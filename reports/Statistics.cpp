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
    m_conditions.append({Kind::Contains, columns.first(), t, {}, columns.mid(1)});
}

void Filter::onOrAfter(const QString &column, const std::optional<QDate> &date)
{
    if (date)
        m_conditions.append({Kind::OnOrAfter, column, {}, num::dayStart(*date)});
}

void Filter::onOrBefore(const QString &column, const std::optional<QDate> &date)
{
    if (date)
        m_conditions.append({Kind::OnOrBefore, column, {}, num::dayEnd(*date)});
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

namespace {
// Stored dates are "yyyy-MM-dd HH:mm:ss"; a bare day is read as its midnight.
std::optional<QDateTime> cellDateTime(const QVariant &v)
{
    const QString t = cellText(v).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return std::nullopt;
        dt = QDateTime(d, QTime(0, 0, 0));
    }
    return dt;
}
}  // namespace

bool Filter::matches(const RowsModel &model, int sourceRow) const
{
    for (const Condition &c : m_conditions) {
        const QVariant v = model.sourceValue(sourceRow, c.column);
        switch (c.kind) {
        case Kind::Equals:
            if (cellText(v).compare(c.text, Qt::CaseInsensitive) != 0)
                return false;
            break;
        case Kind::Contains: {
            bool found = cellText(v).contains(c.text, Qt::CaseInsensitive);
            for (int i = 0; !found && i < c.alsoColumns.size(); ++i)
                found = cellText(model.sourceValue(sourceRow, c.alsoColumns[i])).contains(c.text, Qt::CaseInsensitive);
            if (!found)
                return false;
            break;
        }
        case Kind::OnOrAfter:
        case Kind::OnOrBefore: {
            const auto dt = cellDateTime(v);
            if (!dt)
                return false;
            if (c.kind == Kind::OnOrAfter ? *dt < c.bound : *dt > c.bound)
                return false;
            break;
        }
        }
    }
    return true;
}

RowsModel::Predicate Filter::predicate() const
{
    if (m_conditions.isEmpty())
        return {};
    return [f = *this](const RowsModel &model, int row) { return f.matches(model, row); };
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
