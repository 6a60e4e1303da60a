/*
 * Provides a date input that can be typed or picked from a drop-down calendar. The line edit's
 * text is the only stored value: setDate() writes into it and pick() starts from it.
 */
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
    // The validator limits the characters, not the date, so text() can return an unfinished entry
    // such as "2024-1". Callers have to parse it.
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
// An invalid date empties the field.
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
    // Text that is no date leaves the calendar on its default day.
    if (const auto d = num::parseDate(m_edit->text()))
        calendar->setSelectedDate(*d);
    auto *action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    connect(calendar, &QCalendarWidget::activated, &menu, [&](const QDate &d) {
        setDate(d);
        menu.close();
    });
    // A single click picks a day here, while activated above covers the Enter key.
    connect(calendar, &QCalendarWidget::clicked, &menu, [&](const QDate &d) {
        setDate(d);
        menu.close();
    });
    // exec() returns once the menu closes, so the local menu outlives both lambdas. Closing it
    // without a choice leaves the text unchanged.
    menu.exec(m_edit->mapToGlobal(QPoint(0, m_edit->height())));
    m_edit->setFocus();
}
