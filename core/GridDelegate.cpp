/*
 * Paints, measures and toggles the cells of a list. A valid CheckStateRole makes paint() draw a
 * check box instead of text, while editorEvent() goes by the ItemIsUserCheckable flag and passes
 * clicks and Space to RowsModel::toggle(), so a cell can show a box and still refuse changes.
 * sizeHint() adds up cached character widths for plain text and falls back to the style for the
 * rest; the cache holds for one font at a time.
 */
#include "core/GridDelegate.h"

#include "core/ListModel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
void drawCheck(QPainter *painter, const QStyleOptionViewItem &option, bool on)
{
    QStyleOptionButton box;
    const int side = 14;
    // Centres the box: in a cell 100 wide starting at 0 the centre is 49, so the box runs from 42
    // to 55.
    box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
    box.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
}
}  // namespace

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant check = index.data(Qt::CheckStateRole);
    // Validity decides, not the value: Unchecked is 0 but still a valid variant, so an empty box
    // is drawn for it.
    const bool isCheck = check.isValid();
    // The pen and font set below would otherwise carry over into the cells painted next.
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, selectedFill());
        if (isCheck) {
            drawCheck(painter, option, check.toInt() == Qt::Checked);
        } else {
            painter->setPen(selectedText());
            painter->setFont(option.font);
            // The text starts 2 pixels in from the left and top, and is elided to what remains: 98
            // pixels in a cell 100 wide.
            const QRect r = option.rect.adjusted(2, 2, 0, 0);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        }
    } else {
        if (isCheck) {
            drawCheck(painter, option, check.toInt() == Qt::Checked);
        } else {
            QStyleOptionViewItem plain(option);
            // Keeps the style from drawing its focus frame on a current cell that is not selected.
            plain.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, plain, index);
        }
        painter->setPen(cellLine());
        // Drawn after the content, which would otherwise cover the lines. QRect's bottom and right
        // lie inside the cell, so neighbours are not touched.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    }
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An icon, a check box or a font of the cell's own changes the size in ways the sum of
    // characters does not cover.
    if (index.data(Qt::DecorationRole).isValid() || index.data(Qt::CheckStateRole).isValid()
        || index.data(Qt::FontRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const QString text = displayText(index.data(Qt::DisplayRole), option.locale);
    // Characters whose advances do not simply add up (surrogates, marks,
    // right-to-left, breaks) go the style's way.
    for (const QChar c : text) {
        if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return QStyledItemDelegate::sizeHint(option, index);
    }
    // Stored advances hold only for the font they were measured with, so another font empties the
    // table before any is read.
    if (option.font != m_measuredFont) {
        m_measuredFont = option.font;
        m_advances.clear();
    }
    const QFontMetricsF fm(m_measuredFont);
    qreal width = 0;
    for (const QChar c : text) {
        auto it = m_advances.constFind(c.unicode());
        if (it == m_advances.constEnd())
            it = m_advances.insert(c.unicode(), fm.horizontalAdvance(c));
        width += *it;
    }
    const QWidget *w = option.widget;
    const QStyle *style = w ? w->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, w) + 1;
    // Rounded up so that no fraction of a character is cut off: a text 50.2 wide with a margin of
    // 3 gives 51 + 6 = 57.
    return {int(std::ceil(width)) + 2 * margin, int(std::ceil(fm.height()))};
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // One click flips an editable check cell; it is never opened for typing.
    if (event->type() == QEvent::MouseButtonRelease && (index.flags() & Qt::ItemIsUserCheckable)) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // With a model of another class the event goes on to the base delegate.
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
