#pragma once
// The reminder dialogs: reminder content (添加提醒内容) with its member pick
// list, the due reminder (到期提醒设置) with its panel of event names, the
// filter (提醒内容过滤), the due-reminder view (到期提醒查看) and the daily
// window (每日提醒).

#include "reminders/Reminders.h"
#include "reports/ReportLayout.h"

#include <QDialog>
#include <functional>

class DateInput;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTimer;
class RowsModel;
struct AppContext;

// The members to choose from: card, name, telephone, address; the walk-in card left out.
class MemberPickList : public QDialog {
    Q_OBJECT
public:
    explicit MemberPickList(AppContext &ctx, QWidget *parent = nullptr);
    // Loads the members whose card or name contains text.
    void prepare(const QString &text);
    // After prepare(): a typed card number that is exactly one member's is
    // taken at once (card(), name()) and the list is not needed.
    bool takeExact(const QString &text);
    void choose();  // "确定", double click
    QString card() const { return m_card; }
    QString name() const { return m_name; }
    RowsModel *model() const { return m_model; }
    QTableView *list() const { return m_list; }

private:
    AppContext &m_ctx;
    RowsModel *m_model;
    QTableView *m_list;
    QString m_card, m_name;
};

// "添加提醒内容".
class TtxnrForm : public QDialog {
    Q_OBJECT
public:
    explicit TtxnrForm(AppContext &ctx, QWidget *parent = nullptr);

    // From the event page (member searched here), or with the member fixed
    // (the consumption page).
    void prepareAdd(const QString &card = {}, const QString &name = {});
    // The stored row; false when it is gone.
    bool prepareModify(qint64 id);

    void searchMember();  // "查询"
    void confirm();       // "确定"
    reminders::EventInput input() const;

    QComboBox *kindChoice() const { return m_kind; }
    QComboBox *statusChoice() const { return m_status; }
    QGroupBox *scheduleGroup() const { return m_group; }
    MemberPickList *pickList() const { return m_pick; }

private:
    void showKind();
    void kindChosen();
    void fillDays(QComboBox *box, int count, int keep);

    AppContext &m_ctx;
    std::optional<qint64> m_id;
    bool m_birthdayRow = false;
    bool m_loading = false;
    QString m_card, m_name;
    QLineEdit *m_search;
    QPushButton *m_find;
    QLabel *m_cardLabel, *m_nameLabel;
    QComboBox *m_status, *m_kind;
    QGroupBox *m_group;
    QStackedWidget *m_pages;
    DateInput *m_date;
    QList<QCheckBox *> m_weekdays;
    QComboBox *m_monthDay;
    QComboBox *m_month, *m_day;
    DateInput *m_birthday;
    QLineEdit *m_content, *m_result;
    MemberPickList *m_pick;
};

// "到期提醒设置".
class TdqtxszForm : public QDialog {
    Q_OBJECT
public:
    explicit TdqtxszForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepareAdd(const QString &card);
    bool prepareModify(qint64 id);
    void confirm();

    // The side panel "设置提醒内容".
    void togglePanel();
    void addName();      // "增加"
    void editName();     // "修改"
    void deleteName();   // "删除": at once, no question
    void takeName();     // "确定", double click: stores the names, selects this one
    void closePanel();   // "关闭"

    QComboBox *nameChoice() const { return m_name; }
    DateInput *dateInput() const { return m_date; }
    QPlainTextEdit *remarkEdit() const { return m_remark; }
    QGroupBox *panel() const { return m_panel; }
    QListWidget *nameList() const { return m_names; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadNames(const QString &select);
    void loadPanel();

    AppContext &m_ctx;
    std::optional<qint64> m_id;
    QString m_card;
    QComboBox *m_name;
    DateInput *m_date;
    QPlainTextEdit *m_remark;
    QGroupBox *m_panel;
    QListWidget *m_names;
};

// "提醒内容过滤": on "确定" the event page's scratch list holds the rows found.
class TtxnrglForm : public QDialog {
    Q_OBJECT
public:
    explicit TtxnrglForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare(const QDate &today);
    void confirm();
    DateInput *fromInput() const { return m_from; }
    DateInput *toInput() const { return m_to; }
    QComboBox *statusChoice() const { return m_status; }
    QComboBox *kindChoice() const { return m_kind; }

private:
    AppContext &m_ctx;
    DateInput *m_from, *m_to;
    QComboBox *m_status, *m_kind;
};

// "到期提醒查看" with its report "到期提醒统计".
class TdqtxForm : public QDialog {
    Q_OBJECT
public:
    explicit TdqtxForm(AppContext &ctx, QWidget *parent = nullptr);
    // Opens on "当天到期提醒" with today's due reminders listed.
    void prepare();
    void view();   // "查看"
    void print();  // "打印"

    QRadioButton *todayChoice() const { return m_today; }
    QRadioButton *queryChoice() const { return m_query; }
    QLineEdit *daysEdit() const { return m_days; }
    QLineEdit *textEdit() const { return m_text; }
    RowsModel *model() const { return m_model; }

private:
    AppContext &m_ctx;
    QRadioButton *m_today, *m_query;
    QLineEdit *m_days, *m_text;
    RowsModel *m_model;
    QTableView *m_list;
};

namespace reminders {
// "到期提醒统计": the due-reminder view's list as shown, A4 portrait.
report::Document dueReport(const RowsModel &model, const QDateTime &printedAt);
}  // namespace reminders

// "每日提醒", shown after login.
class TmrtxForm : public QDialog {
    Q_OBJECT
public:
    explicit TmrtxForm(AppContext &ctx, QWidget *parent = nullptr);

    // "短信": opens the SMS dialog on these numbers (one a line).
    std::function<void(const QString &numbers)> smsOpener;
    // The part "今日预约": the day's bookings (given by the appointment book).
    std::function<db::Rows(const QDate &day)> bookingsOfDay;

    // The daily-list step; true when there is something to show (the window
    // is then ready for exec()).
    bool prepare(const QDate &today);
    // The step and, when something was found, the modal window.
    void run(const QDate &today);

    void closeWindow();  // "关闭": the check box into 提醒项目.每日提醒
    void exportList();   // "导出"
    void sendSms();      // "短信"

    QTabWidget *tabs() const { return m_tabs; }
    QCheckBox *keepCheck() const { return m_keep; }
    RowsModel *dueModel() const { return m_due; }
    RowsModel *eventModel() const { return m_events; }
    RowsModel *bookingsModel() const { return m_bookings; }
    QLabel *picture() const { return m_picture; }
    QTimer *blinker() const { return m_blink; }

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    QTabWidget *m_tabs;
    RowsModel *m_due, *m_events, *m_bookings;
    QTableView *m_dueList, *m_eventList, *m_bookingList;
    RowsModel *currentModel(QTableView **view) const;
    QCheckBox *m_keep;
    QLabel *m_picture;
    QTimer *m_blink;
};
