#pragma once
// The hub the staff works in all day: menu, tool bar, navigation panel, the
// pages and the status bar.

#include "core/LoginForm.h"
#include "sms/SmsState.h"

#include <QHash>
#include <QMap>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QStackedWidget;
class NavigationPanel;
class ConsumptionPage;
class MemberListPage;
class MemberTreePage;
class EventRemindersPage;
class LevelsPage;
class GoodsPage;
class ReminderSettingsPage;
class PointsPage;
class EmployeesPage;
class AppointmentsPage;
class TuserinfoForm;
class TreloginForm;
class TchangemmForm;
class TczyszForm;
class TsrfForm;
class TbqxxForm;
class TxtjsForm;
class TtjbbForm;
class TfsdxForm;
class MaintenanceWindows;
struct AppContext;

class TmainForm : public QMainWindow, public LoginTarget {
    Q_OBJECT
public:
    // The pages, in stack order.
    enum class Page {
        Consumption, MemberList, MemberTree, EventReminders, Levels, Goods, ReminderSettings, Points, Employees,
        Appointments
    };
    // Windows of other subsystems the main window opens once they are given to it.
    enum class Window {
        ReportHub,          // "统计报表" (handed over at creation)
        SmsWindow,          // "短信群发" (handed over at creation)
        MemberStatistics,   // section 1, entry 2 (after the check "会员情况统计")
        DueReminderViewer,  // section 3, entry 2
        DataBackup,         // "数据备份" (after its check), likewise the next three
        DataRestore,
        DataCompaction,
        DataCleanup,
        DailyReminders,     // run after every successful login and 换班登录, once the window is shown
    };

    TmainForm(AppContext &ctx, TloginForm *login, QWidget *parent = nullptr);

    // Login: caption and status bar with the company and the operator, shown maximised.
    void loggedIn(const QString &op) override;

    // Shared run-time state.
    sms::State &smsState() { return m_sms; }
    QString companyName() const { return m_company; }
    QString currentCard() const;  // the member open on the consumption page

    // Sections (1 consumption, 2 members, 3 reminders, 4 settings) and entries.
    int section() const { return m_section; }
    void showSection(int section);  // 1 to 3; 4 goes through openSettings()
    bool openSettings();            // "系统设置": permission check, then section 4
    bool openAppointments();        // "预约管理": permission check, then its page in section 1
    void chooseEntry(int entry);    // an entry of the navigation panel, 1 to 5
    int highlightedEntry() const;
    NavigationPanel *navigation() const { return m_nav; }
    Page currentPage() const;
    void showPage(Page page);

    ConsumptionPage *consumptionPage() const { return m_consumption; }
    MemberListPage *memberListPage() const { return m_memberList; }
    MemberTreePage *memberTreePage() const { return m_memberTree; }
    EventRemindersPage *eventRemindersPage() const { return m_eventReminders; }
    LevelsPage *levelsPage() const { return m_levels; }
    GoodsPage *goodsPage() const { return m_goods; }
    ReminderSettingsPage *reminderSettingsPage() const { return m_reminderSettings; }
    PointsPage *pointsPage() const { return m_points; }
    EmployeesPage *employeesPage() const { return m_employees; }
    AppointmentsPage *appointmentsPage() const { return m_appointments; }

    // Reopens the lists after the data file was replaced or emptied (restore,
    // compaction, clean-up announce Changes::Kind::Everything):
    // the settings lists, the points goods lists, employees, members and the
    // member tree list, today's event reminders, and the cleared consumption page.
    // Settings shown in check boxes and inputs are not reread.
    void reloadLists();

    // Hands the main window a window of another subsystem; the commands that
    // open it run their permission check first (where they have one).
    void setOpener(Window w, std::function<void()> open);

    // Commands of the menu and the tool bar, by caption ("消费开单", "数据备份", ...).
    QAction *command(const QString &caption) const { return m_commands.value(caption); }
    // Status bar panels 1 to 3.
    QLabel *statusPanel(int panel) const;
    void showOperator(const QString &op);
    void showCompany(const QString &name);

    // Exit: asks, makes the automatic backup with the connection closed and
    // closes the login window. False when the question was not answered with OK.
    bool exitSystem();
    void openManual();
    void openCompanyDialog();

    TuserinfoForm *userInfoForm() const { return m_userInfo; }
    class ManualWindow *manualWindow() const { return m_manual; }
    TreloginForm *reloginForm() const { return m_relogin; }
    // "统计报表": the statistics windows register their openers on it.
    TtjbbForm *reportHub() const { return m_reportHub; }
    // "短信群发": works on smsState().
    TfsdxForm *smsForm() const { return m_smsForm; }
    // Backup, restore, compaction, clean-up and the data file's key.
    MaintenanceWindows *maintenanceWindows() const { return m_maintenance; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildCommands();
    void buildMenus();
    void buildToolBar();
    void buildCentre();
    void buildStatusBar();
    void create();
    void guardedWindow(const QString &function, Window w);
    void runOpener(Window w);
    QAction *addCommand(const QString &caption, const std::function<void()> &run);

    AppContext &m_ctx;
    TloginForm *m_login;
    sms::State m_sms;
    QString m_company;
    int m_section = 1;
    bool m_exiting = false;

    QHash<QString, QAction *> m_commands;
    QMap<Window, std::function<void()>> m_openers;
    NavigationPanel *m_nav = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};

    ConsumptionPage *m_consumption = nullptr;
    MemberListPage *m_memberList = nullptr;
    MemberTreePage *m_memberTree = nullptr;
    EventRemindersPage *m_eventReminders = nullptr;
    LevelsPage *m_levels = nullptr;
    GoodsPage *m_goods = nullptr;
    ReminderSettingsPage *m_reminderSettings = nullptr;
    PointsPage *m_points = nullptr;
    EmployeesPage *m_employees = nullptr;
    AppointmentsPage *m_appointments = nullptr;

    TuserinfoForm *m_userInfo = nullptr;
    TreloginForm *m_relogin = nullptr;
    TchangemmForm *m_changePassword = nullptr;
    TczyszForm *m_grants = nullptr;
    TsrfForm *m_inputMethod = nullptr;
    TbqxxForm *m_copyright = nullptr;
    TxtjsForm *m_about = nullptr;
    class ManualWindow *m_manual = nullptr;
    TtjbbForm *m_reportHub = nullptr;
    TfsdxForm *m_smsForm = nullptr;
    MaintenanceWindows *m_maintenance = nullptr;
};
