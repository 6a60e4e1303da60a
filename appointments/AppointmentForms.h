#pragma once
// The windows of the appointment book: the page "预约管理" with its day and
// week views, and the dialog "预约登记".

#include "appointments/Appointments.h"
#include "sms/SmsState.h"

#include <QDialog>
#include <QWidget>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class BookGrid;
class TzjhyxfForm;
struct AppContext;

// The group "预约设置：" of the settings page.
class AppointmentSettingsBox : public QWidget {
    Q_OBJECT
public:
    AppointmentSettingsBox(AppContext &ctx, QWidget *parent = nullptr);
    void load();
    void save();  // "确定"
    QLineEdit *openEdit() const { return m_open; }
    QLineEdit *closeEdit() const { return m_close; }
    QLineEdit *stepEdit() const { return m_step; }

private:
    AppContext &m_ctx;
    QLineEdit *m_open;
    QLineEdit *m_close;
    QLineEdit *m_step;
    class QCheckBox *m_sms;
    QLineEdit *m_hour;
    QLineEdit *m_template;
};

// "预约登记": a new booking, or an open one to change.
class TyydjForm : public QDialog {
    Q_OBJECT
public:
    TyydjForm(AppContext &ctx, QWidget *parent = nullptr);

    // A new booking at this place; true when it was saved.
    bool runNew(const QString &employee, const QDate &date, int start);
    // An open booking; true when the change was saved.
    bool runOpen(const appointments::Booking &b);
    QString savedNumber() const { return m_saved; }

    void lookupCard();  // Enter in "会员卡号："
    void confirm();     // "确定"

    QLineEdit *cardEdit() const { return m_card; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *telephoneEdit() const { return m_telephone; }
    QListWidget *servicesList() const { return m_services; }
    QComboBox *employeeBox() const { return m_employee; }
    QDateEdit *dateEdit() const { return m_date; }
    QComboBox *startBox() const { return m_start; }
    QLabel *endLabel() const { return m_end; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *confirmButton() const { return m_ok; }
    // The goods numbers ticked, in list order.
    QStringList chosenServices() const;
    void chooseServices(const QStringList &numbers);

private:
    void fillLists(const QDate &date);
    void showEnd();
    void setWalkInFields(bool walkIn);
    appointments::BookingInput input() const;

    AppContext &m_ctx;
    std::optional<appointments::Booking> m_open;
    QString m_saved;
    QList<appointments::Service> m_catalogue;
    appointments::Settings m_settings;
    QLabel *m_number;
    QLabel *m_state;
    QLineEdit *m_card;
    QLineEdit *m_name;
    QLineEdit *m_telephone;
    QListWidget *m_services;
    QComboBox *m_employee;
    QDateEdit *m_date;
    QComboBox *m_start;
    QLabel *m_end;
    QLineEdit *m_remark;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// "预约管理": the book of a day, or one employee's week.
class AppointmentsPage : public QWidget {
    Q_OBJECT
public:
    explicit AppointmentsPage(AppContext &ctx, QWidget *parent = nullptr);

    // The SMS state of the main window, for the bill's consumption notice.
    void setSmsState(sms::State *state) { m_sms = state; }

    QDate date() const { return m_day; }
    void showDay(const QDate &d);
    // Today, with the slot of the time now current and in sight.
    void showToday();
    bool weekView() const;
    void setWeekView(bool week, const QString &employee = {});
    // Reads the book again (the notifier calls it).
    void reload();

    // Commands.
    void openCurrent();   // Enter, double click, "预约登记"/"修改预约"
    void arriveCurrent(); // "到店"
    void noShowCurrent(); // "未到"
    void cancelCurrent(); // "取消预约", Delete
    void moveBooking(const QString &number, int column, int slot);  // a dropped block
    // The SMS the day before: at login and every few minutes while the
    // program runs; failures are shown once each.
    void sendDueReminders();

    BookGrid *grid() const { return m_grid; }
    TyydjForm *bookingForm() const { return m_form; }
    QDateEdit *dateEdit() const { return m_dateEdit; }
    QComboBox *employeeBox() const { return m_weekEmployee; }
    QPushButton *button(const QString &caption) const;
    QLabel *summaryLabel() const { return m_summary; }
    TzjhyxfForm *billForm();

    // The clock of the current-time line (tests set it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void fillEmployees();
    QDateTime now() const { return m_clock(); }

    AppContext &m_ctx;
    sms::State *m_sms = nullptr;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QDate m_day;
    BookGrid *m_grid;
    TyydjForm *m_form;
    TzjhyxfForm *m_bill = nullptr;
    QDateEdit *m_dateEdit;
    QRadioButton *m_dayChoice;
    QRadioButton *m_weekChoice;
    QComboBox *m_weekEmployee;
    QLabel *m_title;
    QLabel *m_summary;
    QTimer *m_tick;
    QTimer *m_smsTick;
    QStringList m_reported;  // failures shown already
    bool m_dirty = true;
    bool m_shown = false;
};
