#pragma once
// Rows of a statement held in memory for a list, with columns by name,
// hidden columns, check-box columns and a filter over the loaded rows.

#include "core/Database.h"

#include <QAbstractTableModel>
#include <QSet>
#include <functional>
#include <vector>

class QTableView;
class MemberRoster;
namespace roster { enum class Field : quint8; }

// The rows of a list, compact: each cell its type and eight bytes, the texts
// as UTF-8 in one buffer (a text equal to the one above it is kept once).
// Read straight from a statement; a cell becomes a QString or QVariant only
// when it is asked for.
class ListRows {
public:
    using Type = db::RowView::Type;
    QStringList columns;

    ListRows() = default;
    explicit ListRows(const QStringList &names) : columns(names) {}
    // The rows of a statement, read cell by cell.
    static ListRows read(const db::Database &db, const QString &sql, const db::Params &params = {});
    // The same statement with each parameter set, read at once
    // (Database::forEachOf), the sets' rows one after the other.
    static ListRows read(const db::Database &db, const QString &sql, const QList<db::Params> &parts);
    static ListRows of(const db::Rows &rows);
    // The members of the shared roster as rows of these columns of 会员信息,
    // read through the roster, not copied (the roster must not change while
    // they are shown: re-make them on its signals).
    static ListRows ofRoster(const MemberRoster &roster, const QStringList &names);
    bool isRoster() const { return m_roster != nullptr; }
    db::Rows toRows() const;

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    int column(const QString &name) const { return int(columns.indexOf(name)); }

    Type type(int r, int c) const
    {
        if (m_roster)
            return rosterType(r, c);
        const Place p = place(r, c);
        return p.rows->m_types[size_t(p.cell)];
    }
    bool isNull(int r, int c) const { return type(r, c) == Type::Null; }
    // A text cell's bytes; empty for any other, and on the roster's rows.
    QByteArrayView utf8(int r, int c) const;
    // The day "yyyy-MM-dd" of a stored date in the cell; empty when it holds none.
    // buf holds the bytes when they are made here.
    QByteArrayView day(int r, int c, char (&buf)[10]) const;
    // As the cell's QVariant would say it.
    QString text(int r, int c) const;
    qint64 integer(int r, int c) const;
    double number(int r, int c) const;
    QVariant value(int r, int c) const;
    num::Money money(int r, int c) const;
    num::Quantity quantity(int r, int c) const { return num::Quantity::fromStored(storedNumber(r, c)); }

    // By column name; an unknown column is a programming error and throws.
    QVariant value(int r, const QString &name) const { return value(r, named(name)); }
    QString text(int r, const QString &name) const { return text(r, named(name)); }
    qint64 integer(int r, const QString &name) const { return integer(r, named(name)); }
    bool flag(int r, const QString &name) const { return integer(r, named(name)) != 0; }
    num::Money money(int r, const QString &name) const { return money(r, named(name)); }
    num::Quantity quantity(int r, const QString &name) const { return quantity(r, named(name)); }
    // The row's cells as QVariants.
    QVariantList row(int r) const;

    void append(const db::RowView &v);
    void append(const QVariantList &row);
    void appendRows(const ListRows &more);
    // Rows made cell by cell in column order, endRow() after each row.
    void addText(QByteArrayView utf8)
    {
        flatten();
        appendText(utf8, qsizetype(m_cells.size()));
    }
    void addInteger(qint64 v);
    void addNumber(double v);
    void addNull();
    void endRow() { ++m_count; }
    void setInteger(int r, int c, qint64 v);
    // These rows in this order (their texts shared, not copied).
    ListRows picked(const std::vector<int> &rows) const;
    void clear();
    // Bytes held, for the benchmarks.
    qint64 bytes() const;

private:
    // A cell's place: the rows that keep it (these, or a later part) and its
    // index there.
    struct Place {
        const ListRows *rows;
        qsizetype cell;
    };
    Place place(int r, int c) const
    {
        if (m_partStart.empty() || r < m_partStart.front())
            return {this, at(r, c)};
        size_t k = 0;  // the parts that start at or before r, counted without a branch
        for (const int start : m_partStart)
            k += size_t(start <= r);
        const ListRows &part = m_parts[k - 1];
        return {&part, part.at(r - m_partStart[k - 1], c)};
    }
    qsizetype at(int r, int c) const { return qsizetype(r) * columns.size() + c; }
    int ownCount() const { return m_partStart.empty() ? m_count : m_partStart.front(); }
    // The later parts' rows copied after these, before rows are added.
    void flatten();
    void appendOwn(const ListRows &more);
    int named(const QString &name) const;
    double storedNumber(int r, int c) const;
    Type rosterType(int r, int c) const;
    void appendText(QByteArrayView bytes, qsizetype cell);
    std::vector<quint64> m_cells;  // integer, double bits, or text offset (40 bits) and length (24 bits)
    std::vector<Type> m_types;
    QByteArray m_text;
    int m_count = 0;  // all rows, the later parts' too
    // The rows of a read in parts after the first, kept as each was read:
    // m_parts[k] holds the rows from m_partStart[k] on.
    std::vector<ListRows> m_parts;
    std::vector<int> m_partStart;
    const MemberRoster *m_roster = nullptr;
    std::vector<roster::Field> m_fields;  // of each column, on the roster's rows
};

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Format { Plain, Money, Date, DateTime, Check };
    // A row is shown when the predicate holds (the typed filter of a list).
    using Predicate = std::function<bool(const RowsModel &model, int sourceRow)>;

    explicit RowsModel(QObject *parent = nullptr);

    // Replaces the rows; keeps formats, hidden columns and the filter.
    void load(const db::Database &db, const QString &sql, const db::Params &params = {});
    void setRows(const db::Rows &rows);
    void setList(ListRows rows);
    // New rows shown through a new filter at once.
    void setList(ListRows rows, Predicate filter);
    const ListRows &rows() const { return m_rows; }

    void setFormat(const QString &column, Format f);
    void setHidden(const QStringList &columns);
    bool isHidden(const QString &column) const { return m_hidden.contains(column); }
    // Check-box columns that one click flips; edits are kept until taken.
    void setEditableChecks(const QStringList &columns);
    void setTitle(const QString &column, const QString &title);

    // A long list fetched as the view scrolls: first holds the first rows;
    // fetch(loaded, count) gives up to count rows after those loaded (fewer at
    // the end), every one left when count is -1.
    using Fetch = std::function<ListRows(const ListRows &loaded, int count)>;
    void setPaged(ListRows first, Fetch fetch, int pageSize);
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Every row still waiting (End on the list goes to the last one).
    void fetchAll();

    void setFilter(Predicate p);
    void clearFilter() { setFilter({}); }

    // Shown rows map to loaded rows.
    int sourceRow(int shownRow) const { return m_shown.value(shownRow, -1); }
    int shownCount() const { return int(m_shown.size()); }
    QVariant value(int shownRow, const QString &column) const;
    QString text(int shownRow, const QString &column) const { return value(shownRow, column).toString(); }
    QVariant sourceValue(int sourceRow, const QString &column) const;
    int columnIndex(const QString &name) const { return m_rows.column(name); }
    QString columnName(int c) const { return m_rows.columns.value(c); }
    Format format(int c) const { return m_formats.value(m_rows.columns.value(c), Format::Plain); }

    // Flips a check cell; true when it was an editable one.
    bool toggle(const QModelIndex &index);
    // Loaded rows whose check cells were flipped since the last load or take.
    QList<int> takeEdited();
    bool hasEdits() const { return !m_edited.isEmpty(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Cell text as a list shows it.
    QString displayText(int sourceRow, int column) const;

private:
    void refilter();
    void fillShown();  // the rows the filter passes
    void addRows(ListRows more);
    ListRows m_rows;
    QList<int> m_shown;
    QHash<QString, Format> m_formats;
    QSet<QString> m_hidden;
    QSet<QString> m_editableChecks;
    QHash<QString, QString> m_titles;
    QSet<int> m_edited;
    Predicate m_filter;
    Fetch m_fetch;  // set while more rows wait
    int m_pageSize = 0;
};

namespace ui {
// Sets up a table view the way every list of the program looks: the shared
// painting, centred titles, whole-row selection, hidden columns.
// Home/End go to the first/last row; on a list that fetches as it scrolls,
// End and Ctrl+End fetch every row first.
void setupList(QTableView *view, QAbstractItemModel *model);
// Hides the model's hidden columns again (after a load that changed them).
void applyHidden(QTableView *view);
}  // namespace ui
