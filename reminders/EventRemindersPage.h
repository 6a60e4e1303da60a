#pragma once
// The event-reminder page of the main window: today's event reminders, built
// into the scratch table 临时事件提醒 from 事件提醒.

#include "core/Database.h"

#include <QDate>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
class RowsModel;
struct AppContext;

namespace reminders {

// Birthday notice from 提醒项目.
struct BirthdayNotice {
    bool on = false;  // 生日提醒
    int days = 0;     // 生日提醒天数
};
BirthdayNotice birthdayNotice(const db::Database &db);

// Whether an event reminder falls on today, by the first digit of its kind
// (提醒方式) and its schedule data (提醒格式).
bool dueToday(const QString &kind, const QString &format, const QDate &today, const BirthdayNotice &birthday);

// Empties 临时事件提醒 and copies into it the rows of 事件提醒 due today.
void rebuildDueToday(db::Database &db, const QDate &today);
// The page's list: 临时事件提醒, newest first.
db::Rows eventList(const db::Database &db);

}  // namespace reminders

class EventRemindersPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { DueToday, All };

    explicit EventRemindersPage(AppContext &ctx, QWidget *parent = nullptr);

    // Rebuilds today's list (start-up, restore) and puts the page in due-today mode.
    void rebuildToday();
    Mode mode() const { return m_mode; }

    RowsModel *model() const { return m_model; }
    QTableView *list() const { return m_list; }
    QLineEdit *searchEdit() const { return m_search; }

private:
    AppContext &m_ctx;
    Mode m_mode = Mode::DueToday;
    QLineEdit *m_search;
    QTableView *m_list;
    RowsModel *m_model;
};
