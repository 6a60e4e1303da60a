#include "core/ListModel.h"

#include "core/GridDelegate.h"
#include "core/Money.h"
#include "core/Numbers.h"

#include <QHeaderView>
#include <QTableView>

RowsModel::RowsModel(QObject *parent) : QAbstractTableModel(parent) {}

void RowsModel::load(const db::Database &db, const QString &sql, const db::Params &params)
{
    setRows(db.query(sql, params));
}

void RowsModel::setPaged(const db::Rows &first, Fetch fetch, int pageSize)
{
    setRows(first);
    m_pageSize = pageSize;
    m_fetch = first.count() >= pageSize ? std::move(fetch) : Fetch();
}

bool RowsModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && bool(m_fetch); }

void RowsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_fetch)
        return;
    const db::Rows more = m_fetch(m_rows, m_pageSize);
    if (more.count() < m_pageSize)
        m_fetch = {};
    if (more.isEmpty())
        return;
    QList<int> shown;
    const int base = m_rows.count();
    m_rows.rows.append(more.rows);
    for (int i = base; i < m_rows.count(); ++i)
        if (!m_filter || m_filter(*this, i))
            shown << i;
    if (shown.isEmpty())
        return;
    beginInsertRows({}, int(m_shown.size()), int(m_shown.size() + shown.size()) - 1);
    m_shown.append(shown);
    endInsertRows();
}

void RowsModel::setRows(const db::Rows &rows)
{
    m_fetch = {};
    beginResetModel();
    m_rows = rows;
    m_edited.clear();
    m_shown.clear();
    for (int i = 0; i < m_rows.count(); ++i)
        if (!m_filter || m_filter(*this, i))
            m_shown << i;
    endResetModel();
}

void RowsModel::refilter()
{
    beginResetModel();
    m_shown.clear();
    for (int i = 0; i < m_rows.count(); ++i)
        if (!m_filter || m_filter(*this, i))
            m_shown << i;
    endResetModel();
}

void RowsModel::setFormat(const QString &column, Format f)
{
    m_formats[column] = f;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void RowsModel::setHidden(const QStringList &columns) { m_hidden = QSet<QString>(columns.begin(), columns.end()); }

void RowsModel::setEditableChecks(const QStringList &columns)
{
    m_editableChecks = QSet<QString>(columns.begin(), columns.end());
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

QVariant RowsModel::sourceValue(int row, const QString &column) const
{
    const int c = m_rows.column(column);
    if (c < 0 || row < 0 || row >= m_rows.count())
        return {};
    return m_rows.rows.at(row).at(c);
}

QString RowsModel::displayText(int row, int column) const
{
    const QVariant v = m_rows.rows.at(row).at(column);
    if (!v.isValid() || v.isNull())
        return {};
    switch (format(column)) {
    case Format::Money:
        return num::Money::fromStored(v).twoDecimals();
    case Format::Date:
        return v.toString().left(10);
    case Format::DateTime:
    case Format::Plain:
        if (v.typeId() == QMetaType::Double)
            return num::shortest(v.toDouble());
        return v.toString();
    case Format::Check:
        return {};
    }
    return v.toString();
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
        return m_rows.rows.at(r).at(index.column()).toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::EditRole)
        return m_rows.rows.at(r).at(index.column());
    return {};
}

QVariant RowsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole) {
            const QString name = m_rows.columns.value(section);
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
    m_rows.rows[r][index.column()] = QVariant(qlonglong(on ? 1 : 0));
    m_edited.insert(r);
    emit dataChanged(index, index);
    return true;
}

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
    std::sort(out.begin(), out.end());
    m_edited.clear();
    return out;
}

namespace ui {

void applyHidden(QTableView *view)
{
    auto *m = qobject_cast<RowsModel *>(view->model());
    if (!m)
        return;
    for (int c = 0; c < m->columnCount(); ++c)
        view->setColumnHidden(c, m->isHidden(m->columnName(c)));
}

void setupList(QTableView *view, QAbstractItemModel *model)
{
    view->setModel(model);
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
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { applyHidden(view); });
    applyHidden(view);
}

}  // namespace ui
