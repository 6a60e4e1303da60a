/*
 * Keeps the rows of a list in compact form and presents them to table views. ListRows stores cells
 * row by row in two parallel arrays plus one text buffer, or reads them through a member roster;
 * rows read for several parameter sets stay in separate parts until rows are added. RowsModel sits
 * on top: m_shown maps each visible row to a loaded row, so filtering and paging change that map
 * and leave cell positions alone. Edited rows are remembered by loaded row number. The ui
 * functions at the end connect such a model to a view, with hidden columns and Home/End handling.
 */
#include "core/ListModel.h"

#include "core/GridDelegate.h"
#include "core/MemberRoster.h"
#include "core/Money.h"
#include "core/Numbers.h"

#include <QHeaderView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTableView>

#include <bit>
#include <cstring>
#include <numeric>
#include <utility>

// ---- compact rows -----------------------------------------------------------

namespace {
// A text cell packs its place in m_text into 64 bits: the offset in the low 40, the length in the
// high 24. Ten bytes at offset 300 become 300 | (10 << 40); masking gives back 300 and shifting
// gives back 10.
constexpr int kLengthShift = 40;
constexpr quint64 kOffsetMask = (quint64(1) << kLengthShift) - 1;
constexpr qsizetype kMaxLength = (qsizetype(1) << 24) - 1;
}  // namespace

ListRows ListRows::read(const db::Database &db, const QString &sql, const db::Params &params)
{
    ListRows out;
    // append() takes the number of cells from columns, so the names must be set before the first
    // row comes in.
    db.forEach(sql, params, [&](const QStringList &names) { out.columns = names; },
               [&](const db::RowView &v) { out.append(v); });
    return out;
}

ListRows ListRows::read(const db::Database &db, const QString &sql, const QList<db::Params> &parts)
{
    if (parts.size() == 1)
        return read(db, sql, parts.first());
    std::vector<ListRows> rows(size_t(parts.size()));
    // Each parameter set gets its own ListRows, picked by the index p, so the sets' rows stay in
    // order even if the rows of different sets arrive interleaved.
    db.forEachOf(sql, parts, [&](const QStringList &names) {
                     for (ListRows &r : rows)
                         r.columns = names;
                 },
                 [&](int p, const db::RowView &v) { rows[size_t(p)].append(v); });
    // Kept as read: the parts are not copied into one.
    ListRows out = std::move(rows[0]);
    for (size_t p = 1; p < rows.size(); ++p) {
        // Empty parts are dropped, which keeps the starts in m_partStart strictly rising. With
        // parts of 3, 0, 2 and 4 rows, the starts are 3 and 5 and the count is 9; place() then
        // finds row 6 in the second later part, as its row 1.
        if (rows[p].isEmpty())
            continue;
        out.m_partStart.push_back(out.m_count);
        out.m_count += rows[p].m_count;
        out.m_parts.push_back(std::move(rows[p]));
    }
    return out;
}

ListRows ListRows::ofRoster(const MemberRoster &roster, const QStringList &names)
{
    ListRows out(names);
    out.m_roster = &roster;
    // m_fields runs parallel to columns, so a column index serves for both. An unknown name throws
    // here rather than at the first cell read.
    for (const QString &n : names) {
        const auto f = roster::fieldOf(n);
        if (!f)
            throw db::Error(QStringLiteral("no such column: %1").arg(n));
        out.m_fields.push_back(*f);
    }
    // The count is taken once, so a member added later does not show up in these rows.
    out.m_count = roster.count();
    return out;
}

namespace {
// These three sort the roster's fields by how they are read: dates, amounts in cents and whole
// numbers. A field in none of them is read as a plain string.
bool isRosterDate(roster::Field f) { return f == roster::Field::Joined || f == roster::Field::Born; }
bool isRosterMoney(roster::Field f) { return f == roster::Field::Cumulative || f == roster::Field::Balance; }
bool isRosterWhole(roster::Field f) { return f == roster::Field::Points || f == roster::Field::Counts; }
}  // namespace

ListRows::Type ListRows::rosterType(int r, int c) const
{
    const roster::Field f = m_fields[size_t(c)];
    // An invalid date reports Null, as an empty database cell would; it is the one case in which a
    // roster cell is Null.
    if (isRosterDate(f))
        return m_roster->date(r, f).isValid() ? Type::Text : Type::Null;
    if (isRosterMoney(f))
        return Type::Real;
    if (isRosterWhole(f))
        return Type::Integer;
    return Type::Text;
}

QByteArrayView ListRows::day(int r, int c, char (&buf)[10]) const
{
    if (m_roster) {
        const QDate d = m_roster->date(r, m_fields[size_t(c)]);
        int y = 0, m = 0, dd = 0;
        if (!d.isValid())
            return {};
        d.getDate(&y, &m, &dd);
        // Only four-digit years fit the fixed ten characters.
        if (y < 1000 || y > 9999)
            return {};
        // One entry per character, -1 standing for the dash: 7 March 2024 gives 2 0 2 4 - 0 3 - 0
        // 7.
        const int parts[] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, -1, m / 10, m % 10, -1, dd / 10, dd % 10};
        for (int i = 0; i < 10; ++i)
            buf[i] = parts[i] < 0 ? '-' : char('0' + parts[i]);
        return QByteArrayView(buf, 10);
    }
    // Without a roster the result points into the stored text and buf stays unused, so it is valid
    // only while that text buffer is unchanged. A cell that is not text gives an empty view and
    // fails the length test below.
    const QByteArrayView t = utf8(r, c).trimmed();
    // A time may follow the day, but only after a space or a T: "2024-03-07 12:30" passes,
    // "2024-03-071" does not.
    if (t.size() < 10 || (t.size() > 10 && t[10] != ' ' && t[10] != 'T'))
        return {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9')
            return {};
    if (t[4] != '-' || t[7] != '-')
        return {};
    auto number = [&](int from, int to) {
        int n = 0;
        for (int i = from; i < to; ++i)
            n = n * 10 + (t[i] - '0');
        return n;
    };
    // The digits alone would let 2024-02-30 through; the calendar check turns it down.
    if (!QDate::isValid(number(0, 4), number(5, 7), number(8, 10)))
        return {};
    return t.first(10);
}

ListRows ListRows::of(const db::Rows &rows)
{
    ListRows out(rows.columns);
    // Both arrays are sized for every cell up front, so they need not grow while the rows are
    // appended.
    out.m_cells.reserve(size_t(rows.count()) * rows.columns.size());
    out.m_types.reserve(out.m_cells.capacity());
    for (const QVariantList &r : rows.rows)
        out.append(r);
    return out;
}

db::Rows ListRows::toRows() const
{
    db::Rows out;
    out.columns = columns;
    out.rows.reserve(m_count);
    for (int r = 0; r < m_count; ++r)
        out.rows << row(r);
    return out;
}

int ListRows::named(const QString &name) const
{
    const int c = column(name);
    if (c < 0)
        throw db::Error(QStringLiteral("no such column: %1").arg(name));
    return c;
}

// The view points into the text buffer of the part that holds the cell. Adding rows or clearing
// can move or free that buffer, so don't keep the view across such calls.
QByteArrayView ListRows::utf8(int r, int c) const
{
    if (m_roster)
        return {};
    const auto [in, i] = place(r, c);
    if (in->m_types[size_t(i)] != Type::Text)
        return {};
    const quint64 cell = in->m_cells[size_t(i)];
    return QByteArrayView(in->m_text.constData() + (cell & kOffsetMask), qsizetype(cell >> kLengthShift));
}

QString ListRows::text(int r, int c) const
{
    if (m_roster) {
        const roster::Field f = m_fields[size_t(c)];
        if (isRosterDate(f)) {
            const QDate d = m_roster->date(r, f);
            return d.isValid() ? db::dateText(d) : QString();  // as stored
        }
        if (isRosterMoney(f) || isRosterWhole(f))
            return value(r, c).toString();
        return m_roster->string(r, f);
    }
    const auto [in, i] = place(r, c);
    switch (in->m_types[size_t(i)]) {
    case Type::Null: return {};
    case Type::Integer: return QString::number(qint64(in->m_cells[size_t(i)]));
    // The eight bytes are the double's own bit pattern, so they are reinterpreted with bit_cast; a
    // numeric conversion would give a different value.
    case Type::Real: return QVariant(std::bit_cast<double>(in->m_cells[size_t(i)])).toString();
    case Type::Text: break;
    }
    return QString::fromUtf8(utf8(r, c));
}

// A real loses its fraction towards zero, so 12.9 gives 12. A text goes through QVariant and must
// be a whole number as it stands: "12" gives 12, but "12.5" gives 0.
qint64 ListRows::integer(int r, int c) const
{
    if (m_roster)
        return isRosterMoney(m_fields[size_t(c)]) ? qint64(number(r, c)) : isRosterWhole(m_fields[size_t(c)])
                                                       ? m_roster->number(r, m_fields[size_t(c)])
                                                       : value(r, c).toLongLong();
    const auto [in, i] = place(r, c);
    switch (in->m_types[size_t(i)]) {
    case Type::Null: return 0;
    case Type::Integer: return qint64(in->m_cells[size_t(i)]);
    case Type::Real: return qint64(std::bit_cast<double>(in->m_cells[size_t(i)]));
    case Type::Text: break;
    }
    return value(r, c).toLongLong();
}

double ListRows::number(int r, int c) const
{
    if (m_roster) {
        const roster::Field f = m_fields[size_t(c)];
        // The roster keeps amounts in cents; going through Money gives the figure in the unit a
        // stored column uses, not the cents.
        if (isRosterMoney(f))
            return num::Money::fromCents(m_roster->number(r, f)).toStored().toDouble();
        if (isRosterWhole(f))
            return double(m_roster->number(r, f));
        return value(r, c).toDouble();
    }
    const auto [in, i] = place(r, c);
    switch (in->m_types[size_t(i)]) {
    case Type::Null: return 0.0;
    case Type::Integer: return double(qint64(in->m_cells[size_t(i)]));
    case Type::Real: return std::bit_cast<double>(in->m_cells[size_t(i)]);
    case Type::Text: break;
    }
    return value(r, c).toDouble();
}

num::Money ListRows::money(int r, int c) const
{
    // Roster cents become Money directly, with no detour through a double.
    if (m_roster && isRosterMoney(m_fields[size_t(c)]))
        return num::Money::fromCents(m_roster->number(r, m_fields[size_t(c)]));
    return num::Money::fromStored(storedNumber(r, c));
}

// As Money::fromStored reads a QVariant: a text that is no number is zero.
double ListRows::storedNumber(int r, int c) const
{
    // Null and the numeric types need no parsing; number() already gives 0 for Null.
    if (type(r, c) != Type::Text)
        return number(r, c);
    bool ok = false;
    const double d = text(r, c).toDouble(&ok);
    return ok ? d : 0.0;
}

QVariant ListRows::value(int r, int c) const
{
    if (m_roster) {
        const roster::Field f = m_fields[size_t(c)];
        // A date is handed out as its stored text, and a missing one as an invalid QVariant, so
        // callers see what a database cell would give them.
        if (isRosterDate(f)) {
            const QString t = text(r, c);
            return t.isEmpty() ? QVariant() : QVariant(t);
        }
        return m_roster->value(r, f);  // money as the column holds it
    }
    const auto [in, i] = place(r, c);
    switch (in->m_types[size_t(i)]) {
    case Type::Null: return {};
    case Type::Integer: return QVariant(qlonglong(in->m_cells[size_t(i)]));
    case Type::Real: return QVariant(std::bit_cast<double>(in->m_cells[size_t(i)]));
    case Type::Text: break;
    }
    return QVariant(QString::fromUtf8(utf8(r, c)));
}

QVariantList ListRows::row(int r) const
{
    QVariantList out;
    out.reserve(columns.size());
    for (int c = 0; c < columns.size(); ++c)
        out << value(r, c);
    return out;
}

void ListRows::appendText(QByteArrayView bytes, qsizetype cell)
{
    // The length field has 24 bits, so a longer text is cut at 16777215 bytes; otherwise the
    // length would spill out of the cell.
    const qsizetype n = qMin(bytes.size(), kMaxLength);
    // The same text as the row above (a bill's lines share its date, card
    // and operator): kept once.
    const qsizetype above = cell - columns.size();
    // cell is the index the new cell is about to take, so one row's width back lies the same
    // column of the row above. In the first row that is negative and nothing is compared. Type and
    // length are tested first, so memcmp runs only on texts of equal length.
    if (above >= 0 && m_types[above] == Type::Text && qsizetype(m_cells[above] >> kLengthShift) == n
        && std::memcmp(m_text.constData() + (m_cells[above] & kOffsetMask), bytes.data(), size_t(n)) == 0) {
        // Both cells now point at the same bytes. That holds because stored text is never changed
        // in place: setInteger() overwrites the cell, not the buffer.
        m_cells.push_back(m_cells[above]);
        m_types.push_back(Type::Text);
        return;
    }
    m_cells.push_back(quint64(m_text.size()) | (quint64(n) << kLengthShift));
    m_types.push_back(Type::Text);
    m_text.append(bytes.data(), n);
}

void ListRows::append(const db::RowView &v)
{
    if (m_roster)
        throw db::Error(QStringLiteral("the roster's rows take no more rows"));
    // New cells go to the end of m_cells, which is the end of the rows only once the later parts
    // have been copied in.
    flatten();
    const int n = int(columns.size());
    for (int c = 0; c < n; ++c) {
        const Type t = v.type(c);
        switch (t) {
        case Type::Null:
            m_cells.push_back(0);
            m_types.push_back(t);
            break;
        case Type::Integer:
            m_cells.push_back(quint64(v.integer(c)));
            m_types.push_back(t);
            break;
        case Type::Real:
            m_cells.push_back(std::bit_cast<quint64>(v.number(c)));
            m_types.push_back(t);
            break;
        case Type::Text:
            appendText(v.utf8(c), m_cells.size());
            break;
        }
    }
    ++m_count;
}

void ListRows::append(const QVariantList &row)
{
    if (m_roster)
        throw db::Error(QStringLiteral("the roster's rows take no more rows"));
    flatten();
    const int n = int(columns.size());
    for (int c = 0; c < n; ++c) {
        // Rows made by a command are held as they would be stored.
        const db::Stored x = db::stored(row.value(c));
        switch (x.kind) {
        case db::Stored::Null:
            m_cells.push_back(0);
            m_types.push_back(Type::Null);
            break;
        case db::Stored::Integer:
            m_cells.push_back(quint64(x.integer));
            m_types.push_back(Type::Integer);
            break;
        case db::Stored::Real:
            m_cells.push_back(std::bit_cast<quint64>(x.real));
            m_types.push_back(Type::Real);
            break;
        case db::Stored::Text:
            appendText(x.text.toUtf8(), m_cells.size());
        }
    }
    ++m_count;
}

void ListRows::appendRows(const ListRows &more)
{
    if (m_roster || more.m_roster)
        throw db::Error(QStringLiteral("the roster's rows take no more rows"));
    // Only the number of columns is compared, not their names: with another width, every cell
    // after the join would land in the wrong column.
    if (more.columns.size() != columns.size())
        throw db::Error(QStringLiteral("rows of another statement"));
    flatten();
    appendOwn(more);
    for (const ListRows &p : more.m_parts)
        appendOwn(p);
}

// Copies only the cells that more holds itself; its later parts are the caller's business. Its
// texts go to the end of m_text, so each text cell moves by the old buffer size: with 50 bytes
// already here, offset 20 becomes 70. Adding to the whole cell leaves the length alone, since the
// offset sits in the low bits. Integers and reals fill all 64 bits and must be copied unchanged.
void ListRows::appendOwn(const ListRows &more)
{
    const quint64 base = quint64(m_text.size());
    m_text.append(more.m_text);
    m_types.insert(m_types.end(), more.m_types.begin(), more.m_types.end());
    for (size_t i = 0; i < more.m_cells.size(); ++i)
        m_cells.push_back(more.m_cells[i] + (more.m_types[i] == Type::Text ? base : 0));
    m_count += more.ownCount();
}

void ListRows::flatten()
{
    if (m_parts.empty())
        return;
    // The parts are moved out first, so that while they are copied back this object already counts
    // as having none.
    const std::vector<ListRows> parts = std::exchange(m_parts, {});
    // appendOwn() adds each part's rows to m_count again, so the count must first drop to the rows
    // held here. With starts 3 and 5 and 9 rows in all, it goes to 3, then 5, then 9. This must
    // come before m_partStart is cleared.
    m_count = m_partStart.front();
    m_partStart.clear();
    size_t cells = m_cells.size();
    qsizetype text = m_text.size();
    for (const ListRows &p : parts) {
        cells += p.m_cells.size();
        text += p.m_text.size();
    }
    m_cells.reserve(cells);
    m_types.reserve(cells);
    m_text.reserve(text);
    for (const ListRows &p : parts)
        appendOwn(p);
}

void ListRows::setInteger(int r, int c, qint64 v)
{
    if (m_roster)
        return;  // the roster's rows are read only
    // The cell is overwritten where it lies, without flattening. If it held text, the bytes stay
    // in the buffer, where other cells may still use them.
    const auto [in, i] = place(r, c);
    auto *rows = const_cast<ListRows *>(in);  // one of these rows' own parts
    rows->m_cells[size_t(i)] = quint64(v);
    rows->m_types[size_t(i)] = Type::Integer;
}

// Adds one cell but no row: m_count moves only in endRow(), so a full row of cells must be added
// before each call to that.
void ListRows::addInteger(qint64 v)
{
    flatten();
    m_cells.push_back(quint64(v));
    m_types.push_back(Type::Integer);
}

void ListRows::addNumber(double v)
{
    flatten();
    m_cells.push_back(std::bit_cast<quint64>(v));
    m_types.push_back(Type::Real);
}

void ListRows::addNull()
{
    flatten();
    m_cells.push_back(0);
    m_types.push_back(Type::Null);
}

ListRows ListRows::picked(const std::vector<int> &rows) const
{
    if (m_roster)
        throw db::Error(QStringLiteral("the roster's rows are not picked"));
    // The texts shared; a later part's texts follow these, and its cells'
    // text offsets move by where they begin.
    ListRows out(columns);
    out.m_text = m_text;
    // base[k] is where the texts of m_parts[k] begin in the joined buffer. Without later parts
    // nothing is appended, and QByteArray's implicit sharing saves copying the texts.
    std::vector<quint64> base;
    for (const ListRows &p : m_parts) {
        base.push_back(quint64(out.m_text.size()));
        out.m_text.append(p.m_text);
    }
    const size_t n = size_t(columns.size());
    out.m_cells.reserve(rows.size() * n);
    out.m_types.reserve(rows.size() * n);
    for (const int r : rows) {
        // A row lies whole within one part, so finding its first cell is enough; the others follow
        // it directly.
        const auto [in, from] = place(r, 0);
        // in points into m_parts, so its distance from the start of that vector is the part's
        // index.
        const quint64 b = in == this ? 0 : base[size_t(in - m_parts.data())];
        for (size_t c = 0; c < n; ++c) {
            const Type t = in->m_types[size_t(from) + c];
            out.m_types.push_back(t);
            out.m_cells.push_back(in->m_cells[size_t(from) + c] + (t == Type::Text ? b : 0));
        }
    }
    out.m_count = int(rows.size());
    return out;
}

void ListRows::clear()
{
    // Dropping the roster turns this back into ordinary rows that can be appended to. The columns
    // are kept.
    m_roster = nullptr;
    m_fields.clear();
    m_cells.clear();
    m_types.clear();
    m_text.clear();
    m_parts.clear();
    m_partStart.clear();
    m_count = 0;
}

qint64 ListRows::bytes() const
{
    // Counts reserved capacity, not just what is in use. Roster rows keep no cells here, so the
    // roster's own memory is not included.
    qint64 n = qint64(m_cells.capacity() * sizeof(quint64) + m_types.capacity() + m_text.capacity());
    for (const ListRows &p : m_parts)
        n += p.bytes();
    return n;
}

// ---- the model --------------------------------------------------------------

RowsModel::RowsModel(QObject *parent) : QAbstractTableModel(parent) {}

void RowsModel::load(const db::Database &db, const QString &sql, const db::Params &params)
{
    setList(ListRows::read(db, sql, params));
}

void RowsModel::setPaged(ListRows first, Fetch fetch, int pageSize)
{
    // Counted before first is moved away. A first page that is not full means there is nothing
    // left to fetch.
    const bool more = first.count() >= pageSize;
    setList(std::move(first));
    m_pageSize = pageSize;
    // Must follow setList(), which drops any pending fetch.
    m_fetch = more ? std::move(fetch) : Fetch();
}

bool RowsModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && bool(m_fetch); }

void RowsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_fetch)
        return;
    ListRows more = m_fetch(m_rows, m_pageSize);
    // A short page marks the end. With exactly 200 rows and pages of 100, the second page is full,
    // so one more fetch runs, brings nothing and ends it.
    if (more.count() < m_pageSize)
        m_fetch = {};
    addRows(std::move(more));
}

void RowsModel::fetchAll()
{
    if (!m_fetch)
        return;
    ListRows rest = m_fetch(m_rows, -1);
    m_fetch = {};
    addRows(std::move(rest));
}

// Appends to the loaded rows without a model reset, so the view keeps its selection and scroll
// position.
void RowsModel::addRows(ListRows more)
{
    if (more.isEmpty())
        return;
    QList<int> shown;
    const int base = m_rows.count();
    // This may precede beginInsertRows(): views count rows by m_shown, which has not changed yet.
    // It also has to come first, since the filter reads the new rows through the model.
    m_rows.appendRows(more);
    for (int i = base; i < m_rows.count(); ++i)
        if (!m_filter || m_filter(*this, i))
            shown << i;
    // beginInsertRows() needs at least one row, so a batch that the filter hides completely is
    // loaded without a signal.
    if (shown.isEmpty())
        return;
    beginInsertRows({}, int(m_shown.size()), int(m_shown.size() + shown.size()) - 1);
    m_shown.append(shown);
    endInsertRows();
}

void RowsModel::setRows(const db::Rows &rows) { setList(ListRows::of(rows)); }

void RowsModel::setList(ListRows rows)
{
    // The old fetch continued the old rows; kept, it would append its rows to the new ones.
    m_fetch = {};
    beginResetModel();
    m_rows = std::move(rows);
    // Edits are loaded row numbers, which mean nothing once the rows are replaced.
    m_edited.clear();
    fillShown();
    endResetModel();
}

void RowsModel::setList(ListRows rows, Predicate filter)
{
    // The filter is stored without refiltering, so the old rows never run through the new
    // predicate; setList() then applies it to the new rows in a single reset.
    m_filter = std::move(filter);
    setList(std::move(rows));
}

void RowsModel::refilter()
{
    beginResetModel();
    fillShown();
    endResetModel();
}

// Rebuilds the map from shown to loaded rows. It must run between beginResetModel() and
// endResetModel(), as it changes the row count views see. If the filter passes loaded rows 1 and
// 4, m_shown is {1, 4} and shown row 1 is loaded row 4.
void RowsModel::fillShown()
{
    m_shown.clear();
    if (!m_filter) {
        m_shown.resize(m_rows.count());
        std::iota(m_shown.begin(), m_shown.end(), 0);
        return;
    }
    m_shown.reserve(m_rows.count());
    for (int i = 0; i < m_rows.count(); ++i)
        if (m_filter(*this, i))
            m_shown << i;
}

void RowsModel::setFormat(const QString &column, Format f)
{
    m_formats[column] = f;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Only notes the names. A view follows at the next model reset or when ui::applyHidden() is
// called, so set this before loading.
void RowsModel::setHidden(const QStringList &columns) { m_hidden = QSet<QString>(columns.begin(), columns.end()); }

void RowsModel::setEditableChecks(const QStringList &columns)
{
    m_editableChecks = QSet<QString>(columns.begin(), columns.end());
    // data() gives a check state only to columns with the Check format, and toggle() reads that
    // state, so the two settings have to go together.
    for (const QString &c : columns)
        m_formats[c] = Format::Check;
}

void RowsModel::setTitle(const QString &column, const QString &title) { m_titles[column] = title; }

void RowsModel::setFilter(Predicate p)
{
    m_filter = std::move(p);
    refilter();
}

QVariant RowsModel::value(int shownRow, const QString &column) const
{
    const int r = sourceRow(shownRow);
    if (r < 0)
        return {};
    return sourceValue(r, column);
}

// Takes a loaded row, not a shown one. Unlike the lookups by name in ListRows, an unknown column
// or a row out of range gives an invalid QVariant and does not throw.
QVariant RowsModel::sourceValue(int row, const QString &column) const
{
    const int c = m_rows.column(column);
    if (c < 0 || row < 0 || row >= m_rows.count())
        return {};
    return m_rows.value(row, c);
}

QString RowsModel::displayText(int row, int column) const
{
    const ListRows::Type t = m_rows.type(row, column);
    if (t == ListRows::Type::Null)
        return {};
    switch (format(column)) {
    case Format::Money:
        return m_rows.money(row, column).twoDecimals();
    case Format::Date:
        // For stored text only the first ten bytes are decoded, enough for yyyy-MM-dd. Roster rows
        // hold no bytes and take the path below.
        if (t == ListRows::Type::Text && !m_rows.isRoster()) {
            const QByteArrayView b = m_rows.utf8(row, column);
            return QString::fromUtf8(b.first(qMin<qsizetype>(10, b.size())));
        }
        return m_rows.text(row, column).left(10);
    case Format::DateTime:
    case Format::Plain:
        // Reals get the program's own number formatting rather than QVariant's.
        if (t == ListRows::Type::Real)
            return num::shortest(m_rows.number(row, column));
        return m_rows.text(row, column);
    case Format::Check:
        // No text, so that only the check mark is drawn.
        return {};
    }
    return m_rows.text(row, column);
}

int RowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

int RowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.columns.size()); }

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = m_shown.value(index.row(), -1);
    if (r < 0)
        return {};
    const bool check = format(index.column()) == Format::Check;
    if (role == Qt::DisplayRole)
        return displayText(r, index.column());
    if (role == Qt::CheckStateRole && check)
        return m_rows.integer(r, index.column()) != 0 ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::EditRole)
        return m_rows.value(r, index.column());
    return {};
}

QVariant RowsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole) {
            const QString name = m_rows.columns.value(section);
            // A column without a title of its own shows its name.
            return m_titles.value(name, name);
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags RowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && m_editableChecks.contains(m_rows.columns.value(index.column())))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const int r = m_shown.value(index.row(), -1);
    if (r < 0)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    m_rows.setInteger(r, index.column(), on ? 1 : 0);
    // Stores the loaded row, so the edit still points at the right row after the filter changes.
    m_edited.insert(r);
    emit dataChanged(index, index);
    return true;
}

// Reads the state through data() and writes it through setData(), so a click gets the same checks,
// edit record and change signal as any other edit.
bool RowsModel::toggle(const QModelIndex &index)
{
    if (!(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const bool on = data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
    return setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QList<int> RowsModel::takeEdited()
{
    QList<int> out(m_edited.begin(), m_edited.end());
    // QSet has no fixed order; sorting hands the rows out in list order. A row flipped twice is
    // still in the set, once.
    std::sort(out.begin(), out.end());
    m_edited.clear();
    return out;
}

namespace ui {

namespace {
// Home and End go to the first and last row, as Ctrl+Home and Ctrl+End do
// (a list selects whole rows: a key to its last column would do nothing
// visible); on a list that fetches as it scrolls, every row is fetched first
// so that End reaches the last one.
class RowKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        auto *view = qobject_cast<QTableView *>(watched);
        if (!view || (k->key() != Qt::Key_End && k->key() != Qt::Key_Home))
            return false;
        // Runs before the Ctrl test so that Ctrl+End fetches the remaining rows too.
        if (auto *m = qobject_cast<RowsModel *>(view->model()); m && k->key() == Qt::Key_End)
            m->fetchAll();
        // Keys with Ctrl go on to the view's own handling. This also ends the recursion: the event
        // sent below passes through this same filter and leaves here.
        if (k->modifiers() & Qt::ControlModifier)
            return false;
        // The other modifiers are kept, so Shift+End becomes Ctrl+Shift+End.
        QKeyEvent withCtrl(QEvent::KeyPress, k->key(), k->modifiers() | Qt::ControlModifier, k->text());
        QCoreApplication::sendEvent(view, &withCtrl);
        // The original key is swallowed; otherwise the view would act on it a second time.
        return true;
    }
};
}  // namespace

void applyHidden(QTableView *view)
{
    auto *m = qobject_cast<RowsModel *>(view->model());
    if (!m)
        return;
    // Sets each column both ways, so one that is no longer hidden comes back.
    for (int c = 0; c < m->columnCount(); ++c)
        view->setColumnHidden(c, m->isHidden(m->columnName(c)));
}

void setupList(QTableView *view, QAbstractItemModel *model)
{
    view->setModel(model);
    // A view does not take ownership of its delegate, so the view is made its parent. The key
    // filter below is owned the same way.
    view->setItemDelegate(new GridDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->verticalHeader()->setVisible(false);
    view->setAlternatingRowColors(false);
    view->setShowGrid(false);  // the delegate draws the cell lines
    // A reset may bring other columns, so hiding is done again after each one. With the view as
    // context, the connection ends when the view is destroyed.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { applyHidden(view); });
    view->installEventFilter(new RowKeys(view));
    // The model may have been loaded before this call, in which case no reset is coming to hide
    // its columns.
    applyHidden(view);
}

}  // namespace ui
