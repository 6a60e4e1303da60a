#include "members/MemberWidgets.h"

#include "core/Numbers.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWidgetAction>

DateField::DateField(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    m_edit->setMaxLength(10);
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), m_edit));
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(m_edit, 1);
    lay->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &DateField::pick);
}

QString DateField::text() const { return m_edit->text(); }
void DateField::setText(const QString &text) { m_edit->setText(text); }
void DateField::setDate(const QDate &d) { m_edit->setText(d.isValid() ? num::dateShown(d) : QString()); }
void DateField::clear() { m_edit->clear(); }

void DateField::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        m_button->setEnabled(isEnabled());
}

void DateField::pick()
{
    QMenu menu(this);
    auto *calendar = new QCalendarWidget(&menu);
    calendar->setGridVisible(true);
    if (const auto d = num::parseDate(m_edit->text()))
        calendar->setSelectedDate(*d);
    auto *action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    connect(calendar, &QCalendarWidget::activated, &menu, [&](const QDate &d) {
        setDate(d);
        menu.close();
    });
    connect(calendar, &QCalendarWidget::clicked, &menu, [&](const QDate &d) {
        setDate(d);
        menu.close();
    });
    menu.exec(m_edit->mapToGlobal(QPoint(0, m_edit->height())));
    m_edit->setFocus();
}

namespace members {

namespace {
class EnterFilter : public QObject {
public:
    explicit EnterFilter(QObject *parent) : QObject(parent) {}
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
                if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
                    return false;
                // the same move as the Tab key
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(watched, &tab);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
}  // namespace

void enterMovesFocus(QWidget *dialog)
{
    auto *filter = new EnterFilter(dialog);
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w)
            || qobject_cast<QAbstractSpinBox *>(w))
            w->installEventFilter(filter);
    }
}

void fitColumns(QTableView *view)
{
    view->resizeColumnsToContents();
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            view->setColumnWidth(c, view->columnWidth(c) + 16);
    view->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace members
