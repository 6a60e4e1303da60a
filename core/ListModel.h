#pragma once
// Rows of a statement held in memory for a list, with columns by name,
// hidden columns, check-box columns and a filter over the loaded rows.

#include "core/Database.h"

#include <QAbstractTableModel>
#include <QSet>
#include <functional>

class QTableView;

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
    const db::Rows &rows() const { return m_rows; }

    void setFormat(const QString &column, Format f);
    void setHidden(const QStringList &columns);
    bool isHidden(const QString &column) const { return m_hidden.contains(column); }
    // Check-box columns that one click flips; edits are kept until taken.
    void setEditableChecks(const QStringList &columns);
    void setTitle(const QString &column, const QString &title);

    // A long list fetched as the view scrolls: first holds the first rows;
    // fetch(loaded, count) gives up to count rows after those loaded (fewer at the end).
    using Fetch = std::function<db::Rows(const db::Rows &loaded, int count)>;
    void setPaged(const db::Rows &first, Fetch fetch, int pageSize);
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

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
    db::Rows m_rows;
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
void setupList(QTableView *view, QAbstractItemModel *model);
// Hides the model's hidden columns again (after a load that changed them).
void applyHidden(QTableView *view);
}  // namespace ui
