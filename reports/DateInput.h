#pragma once
// A date input written "yyyy-mm-dd": typed freely (checked when used), picked
// from a calendar, or left blank where a blank means "no bound".

#include <QDate>
#include <QLineEdit>
#include <optional>

class DateInput : public QLineEdit {
    Q_OBJECT
public:
    explicit DateInput(QWidget *parent = nullptr);
    void setDate(const QDate &d);
    // The date it holds; nothing when blank or not a date.
    std::optional<QDate> date() const;
    void showCalendar();
};
