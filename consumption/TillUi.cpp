/*
 * Gives the input fields and lists of a window their shared keyboard and mouse behaviour by
 * hanging event filters on them. A filter is a child of its widget, holds the action to run, and
 * swallows the event it acted on so that nothing behind the widget sees it. Fields that get an
 * Enter action are marked with a property; a window therefore sets its special fields first and
 * calls enterMovesOnAll() last, which fills in the unmarked ones. The other helpers set up
 * validators, column widths and labels once, when a window is built.
 */
#include "consumption/TillUi.h"

#include <QLabel>

#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/Numbers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QWidget>

namespace tillui {

namespace {

// The mark lives on the widget as a dynamic property, so enterMovesOnAll() can tell a field with
// its own Enter action without a separate list.
const char *const kHandled = "tillHandled";
constexpr int kFitRows = 40;  // more than a list of the page shows

class KeyFilter : public QObject {
public:
    KeyFilter(QWidget *w, int key, std::function<void()> action) : QObject(w), m_key(key), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries KeypadModifier, so that one is masked out; with Shift,
        // Ctrl or Alt held the key passes through untouched.
        if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const bool hit = m_key == Qt::Key_Return ? (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                                                 : k->key() == m_key;
        if (!hit)
            return false;
        // The action may close the window the key came from; copy it first.
        const auto action = m_action;
        // If w is deleted by the action, this filter goes with it as its child; after this call no
        // member may be touched.
        action();
        return true;
    }

private:
    int m_key;
    std::function<void()> m_action;
};

class MenuFilter : public QObject {
public:
    MenuFilter(QAbstractItemView *view, std::function<void(const QPoint &, bool)> show)
        : QObject(view), m_view(view), m_show(std::move(show))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto *e = static_cast<QContextMenuEvent *>(event);
        // The filter sits on both the view and its viewport. Only a mouse event at the viewport
        // has a position that indexAt() can use; one that reaches the view itself is handled like
        // the menu key.
        if (e->reason() == QContextMenuEvent::Mouse && watched == m_view->viewport()) {
            const QModelIndex at = m_view->indexAt(e->pos());
            if (at.isValid())
                m_view->setCurrentIndex(at);
            m_show(e->globalPos(), at.isValid());
            return true;
        }
        const QRect r = m_view->visualRect(m_view->currentIndex());
        // Without a current row visualRect() is not valid, and the pop-up goes near the top left
        // corner of the list instead.
        const QPoint p = r.isValid() ? r.bottomLeft() + QPoint(12, 0) : QPoint(12, 12);
        m_show(m_view->viewport()->mapToGlobal(p), m_view->currentIndex().isValid());
        return true;
    }

private:
    QAbstractItemView *m_view;
    std::function<void(const QPoint &, bool)> m_show;
};

void moveOn(QWidget *w)
{
    QWidget *win = w->window();
    // The focus chain is a ring, so the walk ends when it is back at w; with no other input the
    // focus stays where it is.
    for (QWidget *next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain()) {
        // The chain can also hold widgets of other windows. The TabFocus bit is 1: StrongFocus
        // (11) passes the test, ClickFocus (2) does not.
        if (next->window() == win && next->isEnabled() && next->isVisibleTo(win) &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            if (auto *e = qobject_cast<QLineEdit *>(next))
                e->selectAll();
            return;
        }
    }
}

}  // namespace

void onEnter(QWidget *w, std::function<void()> action)
{
    w->setProperty(kHandled, true);
    w->installEventFilter(new KeyFilter(w, Qt::Key_Return, std::move(action)));
}

void enterMovesOn(QWidget *w)
{
    // The raw pointer is good for as long as the filter lives, since the filter is a child of w.
    onEnter(w, [w] { moveOn(w); });
}

void enterMovesOnAll(QWidget *root)
{
    QList<QWidget *> inputs;
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        inputs << e;
    // Push buttons are left out and keep their own handling of Enter.
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
            inputs << b;
    // An editable combo box is covered already: its inner line edit was found by the first loop.
    for (QComboBox *c : root->findChildren<QComboBox *>())
        if (!c->isEditable())
            inputs << c;
    for (QWidget *w : inputs)
        if (!w->property(kHandled).toBool())
            enterMovesOn(w);
}

void onKey(QWidget *w, int key, std::function<void()> action)
{
    // Sets no mark, so a field with, say, a Delete action still gets the moving Enter from
    // enterMovesOnAll().
    w->installEventFilter(new KeyFilter(w, key, std::move(action)));
}

void numberField(QLineEdit *edit, const QString &fallback, bool negative)
{
    const QString pattern = negative ? QStringLiteral("-?[0-9.]*") : QStringLiteral("[0-9.]*");
    // Both patterns match empty text, so a cleared field is valid and can be left; the fallback
    // then deals with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    if (!fallback.isEmpty())
        formutil::fallbackWhenEmpty(edit, fallback);
}

void moneyField(QLineEdit *edit)
{
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), edit));
    formutil::holdsMoney(edit);
}

void onContextMenu(QAbstractItemView *view, std::function<void(const QPoint &global, bool onRow)> show)
{
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    auto *filter = new MenuFilter(view, std::move(show));
    view->installEventFilter(filter);
    view->viewport()->installEventFilter(filter);
}

void fitColumns(QTableView *view, const QString &stretch)
{
    QHeaderView *h = view->horizontalHeader();
    // Switched off first, so that the last column is measured by its contents too, also when the
    // function runs again on the same view.
    h->setStretchLastSection(false);
    // Widths from the rows a screen shows, not from every row loaded (a
    // page of a long history is measured cell by cell otherwise).
    h->setResizeContentsPrecision(kFitRows);
    view->resizeColumnsToContents();
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            h->resizeSection(c, h->sectionSize(c) + 14);
    auto *m = qobject_cast<RowsModel *>(view->model());
    // Without a name, with a model that is no RowsModel, or with an unknown column, s is -1 and
    // the last column takes the spare width.
    const int s = m && !stretch.isEmpty() ? m->columnIndex(stretch) : -1;
    if (s >= 0) {
        h->setSectionResizeMode(s, QHeaderView::Stretch);
    } else {
        h->setStretchLastSection(true);
    }
}

QLabel *valueLabel(QWidget *parent, const QString &name, int minWidth)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setMinimumWidth(minWidth);
    l->setStyleSheet(QStringLiteral("QLabel { color: #1f4e96; border-bottom: 1px solid #d9c7e3; padding: 1px 2px; }"));
    return l;
}

QLabel *totalLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setMinimumWidth(110);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold; font-size: 15px;"));
    return l;
}

}  // namespace tillui
