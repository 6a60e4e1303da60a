/*
 * Ties the typed text and the popup calendar together: the text is the only state, so a picked day
 * is written into it and date() parses it anew at each call.
 */
#include "reports/DateInput.h"

#include "core/Numbers.h"
#include "reports/Pictures.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QWidgetAction>

DateInput::DateInput(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    setMaxLength(10);
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 44);
    QAction *pick = addAction(pictures::calendar(), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("选择日期"));
    connect(pick, &QAction::triggered, this, &DateInput::showCalendar);
}

void DateInput::setDate(const QDate &d) { setText(d.isValid() ? num::dateShown(d) : QString()); }

std::optional<QDate> DateInput::date() const { return num::parseDate(text()); }

void DateInput::showCalendar()
{
    QMenu menu(this);
    auto *cal = new QCalendarWidget(&menu);
    cal->setGridVisible(true);
    cal->setFirstDayOfWeek(Qt::Monday);
    // Text that is blank or does not parse opens the calendar on today.
    cal->setSelectedDate(date().value_or(QDate::currentDate()));
    auto *holder = new QWidgetAction(&menu);
    holder->setDefaultWidget(cal);
    menu.addAction(holder);
    connect(cal, &QCalendarWidget::clicked, &menu, [this, &menu](const QDate &d) {
        setDate(d);
        menu.close();
    });
    connect(cal, &QCalendarWidget::activated, &menu, [this, &menu](const QDate &d) {
        setDate(d);
        menu.close();
    });
    // exec() returns only once the menu has closed, so the menu can live on the stack and the
    // handlers' reference to it stays valid.
    menu.exec(mapToGlobal(QPoint(0, height())));
}
