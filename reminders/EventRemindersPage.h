#pragma once
// The event-reminder page of the main window: the event reminders due today
// (or all of them, or a filtered range), built into the scratch table
// 临时事件提醒 from 事件提醒, with the commands that add, change and delete them.

#include "reminders/Reminders.h"

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class RowsModel;
struct AppContext;

class EventRemindersPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { DueToday, All };

    explicit EventRemindersPage(AppContext &ctx, QWidget *parent = nullptr);

    // Rebuilds today's list (start-up, restore) and puts the page in due-today mode.
    void rebuildToday();
    Mode mode() const { return m_mode; }

    // Commands of the page.
    void search();         // "查询": due today, narrowed by the typed text
    void showAll();        // "全部"
    void addContent();     // "添加提醒内容"
    void modifyContent();  // "修改提醒内容", double click
    void deleteContent();  // "删除提醒内容"
    void filterContent();  // "提醒内容过滤"

    RowsModel *model() const { return m_model; }
    QTableView *list() const { return m_list; }
    QLineEdit *searchEdit() const { return m_search; }
    QPushButton *button(const QString &caption) const;

private:
    // Rebuilds in the page's mode (after a save or a change elsewhere).
    void rebuild();
    void showList(const QString &title);
    std::optional<qint64> currentId() const;

    AppContext &m_ctx;
    Mode m_mode = Mode::DueToday;
    QLineEdit *m_search;
    QGroupBox *m_box;
    QTableView *m_list;
    RowsModel *m_model;
};
