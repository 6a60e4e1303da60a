#pragma once
// The one painting rule of every list: the selected cell filled green with red
// text, other cells drawn normally with an orange line along the bottom and
// right edges, boolean columns as check boxes.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor selectedFill() { return QColor(50, 255, 50); }
    static QColor selectedText() { return QColor(255, 50, 50); }
    static QColor cellLine() { return QColor(255, 150, 50); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A cell of one line of plain text is measured from its characters'
    // advances, kept per font: the style lays the text out for every cell,
    // which took longer than reading a list's rows.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    mutable QFont m_measuredFont;
    mutable QHash<char16_t, qreal> m_advances;
};
