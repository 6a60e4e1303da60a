#include "core/GridDelegate.h"

#include "core/ListModel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
void drawCheck(QPainter *painter, const QStyleOptionViewItem &option, bool on)
{
    QStyleOptionButton box;
    const int side = 14;
    box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
    box.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
}
}  // namespace

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant check = index.data(Qt::CheckStateRole);
    const bool isCheck = check.isValid();
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, selectedFill());
        if (isCheck) {
            drawCheck(painter, option, check.toInt() == Qt::Checked);
        } else {
            painter->setPen(selectedText());
            painter->setFont(option.font);
            const QRect r = option.rect.adjusted(2, 2, 0, 0);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        }
    } else {
        if (isCheck) {
            drawCheck(painter, option, check.toInt() == Qt::Checked);
        } else {
            QStyleOptionViewItem plain(option);
            plain.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, plain, index);
        }
        painter->setPen(cellLine());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    }
    painter->restore();
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // One click flips an editable check cell; it is never opened for typing.
    if (event->type() == QEvent::MouseButtonRelease && (index.flags() & Qt::ItemIsUserCheckable)) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (auto *rows = qobject_cast<RowsModel *>(model))
                return rows->toggle(index);
        }
    }
    if (event->type() == QEvent::KeyPress && (index.flags() & Qt::ItemIsUserCheckable)) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            if (auto *rows = qobject_cast<RowsModel *>(model))
                return rows->toggle(index);
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && (index.flags() & Qt::ItemIsUserCheckable))
        return true;  // a double click must not flip twice
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
