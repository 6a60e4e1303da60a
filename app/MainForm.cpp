/*
 * Assembles the main window and routes every user command. Menus and tool bar share one set of
 * actions, looked up by caption; the navigation panel and the page stack show the current section,
 * kept in m_section. Windows of other subsystems are reached through a table of openers that is
 * consulted at the moment of the click. Construction builds the frame, the dialogs and the openers
 * and ends in create(), which fills the pages before anyone logs in; loggedIn() later shows the
 * window. Leaving by menu, tool bar or close button goes through exitSystem().
 */
#include "app/MainForm.h"

#include "app/Icons.h"
#include "app/InfoForms.h"
#include "app/MainSetup.h"
#include "app/ManualWindow.h"
#include "app/NavigationPanel.h"
#include "appointments/AppointmentForms.h"
#include "appointments/BookStatistics.h"
#include "consumption/ConsumptionPage.h"
#include "core/AppContext.h"
#include "core/ChangeWatch.h"
#include "core/InputMethod.h"
#include "core/InputMethodForm.h"
#include "core/MemberRoster.h"
#include "core/MessageBox.h"
#include "core/OperatorForms.h"
#include "core/Settings.h"
#include "core/UserInfoForm.h"
#include "goods/EmployeesPage.h"
#include "goods/ExchangeForms.h"
#include "goods/GoodsPage.h"
#include "goods/PointsPage.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/MaintenanceForms.h"
#include "members/LevelsPage.h"
#include "members/MemberListPage.h"
#include "members/MemberTreePage.h"
#include "members/TgjcxForm.h"
#include "reminders/EventRemindersPage.h"
#include "reminders/ReminderSettingsPage.h"
#include "reports/GoodsStatisticsForms.h"
#include "reports/StatisticsWindows.h"
#include "reports/TtjbbForm.h"
#include "reports/TzhtjForm.h"
#include "sms/FsdxForm.h"
#include "sms/SmsCommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

using icons::Glyph;

namespace {

// What the navigation panel shows for one section. Entries are chosen by their position, counted
// from 1, so their order is tied to the branches of chooseEntry().
struct SectionLook {
    QString title;
    Glyph glyph;
    QList<NavigationPanel::Entry> entries;
};

// Sections count from 1. A number outside 1 to 4 is pulled to the nearest end: 0 gives the first
// section and 9 the fourth. The list is static, so the returned reference stays valid.
const SectionLook &look(int section)
{
    static const QList<SectionLook> looks{
        {QStringLiteral("消费开单"), Glyph::Bill,
         {{QStringLiteral("会员消费开单"), Glyph::Bill},
          {QStringLiteral("预约管理"), Glyph::Clock},
          {QStringLiteral("会员情况统计"), Glyph::Chart}}},
        {QStringLiteral("会员管理"), Glyph::Members,
         {{QStringLiteral("会员信息管理"), Glyph::Members}, {QStringLiteral("会员分级列表"), Glyph::Tree}}},
        {QStringLiteral("事件提醒"), Glyph::Bell,
         {{QStringLiteral("事件提醒管理"), Glyph::Bell}, {QStringLiteral("到期提醒查看"), Glyph::Clock}}},
        {QStringLiteral("系统设置"), Glyph::Gear,
         {{QStringLiteral("会员等级优惠"), Glyph::Levels},
          {QStringLiteral("商品信息设置"), Glyph::Goods},
          {QStringLiteral("提醒项目设置"), Glyph::Clock},
          {QStringLiteral("积分规则设置"), Glyph::Star},
          {QStringLiteral("员工信息设置"), Glyph::Staff}}},
    };
    return looks.at(qBound(1, section, 4) - 1);
}

// Selectors match class and object names. Renaming mainToolBar, statusOperator or statusCompany
// where they are set would silently drop their styling.
const QString kStyle = QStringLiteral(
    "TmainForm { background: #fbf6f9; }"
    "QToolBar#mainToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #f4e4ee);"
    " border-bottom: 1px solid #d8b9cc; spacing: 2px; padding: 2px 6px; }"
    "QToolBar#mainToolBar QToolButton { color: #4a2340; padding: 3px 8px; border-radius: 6px;"
    " border: 1px solid transparent; min-width: 58px; }"
    "QToolBar#mainToolBar QToolButton:hover { background: #f6e1ee; border-color: #e3b9d2; }"
    "QToolBar#mainToolBar QToolButton:pressed { background: #ecc9dd; }"
    "QToolBar#mainToolBar QToolButton:disabled { color: #b3a3ad; }"
    "QMenuBar { background: #ffffff; border-bottom: 1px solid #ead6e2; }"
    "QMenuBar::item:selected { background: #f6e1ee; color: #4a2340; }"
    "QGroupBox { border: 1px solid #dcc3d3; border-radius: 6px; margin-top: 12px; padding-top: 6px;"
    " background: #ffffff; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #8e2c68; font-weight: bold; }"
    "QTabWidget::pane { border: 1px solid #dcc3d3; background: #ffffff; }"
    "QTabBar::tab { padding: 5px 16px; border: 1px solid #dcc3d3; border-bottom: none; background: #f4e8ef;"
    " margin-right: 2px; border-top-left-radius: 5px; border-top-right-radius: 5px; color: #4a2340; }"
    "QTabBar::tab:selected { background: #ffffff; color: #8e2c68; font-weight: bold; }"
    "QStatusBar { background: #f4e4ee; border-top: 1px solid #d8b9cc; color: #4a2340; }"
    "QStatusBar QLabel#statusOperator, QStatusBar QLabel#statusCompany { border-left: 1px solid #d8b9cc;"
    " padding: 0 10px; }"
    "QStatusBar::item { border: none; }");

}  // namespace

// The context is kept by reference and must outlive the window. The login window is not owned;
// exitSystem() closes it and allows for null.
TmainForm::TmainForm(AppContext &ctx, TloginForm *login, QWidget *parent)
    : QMainWindow(parent), m_ctx(ctx), m_login(login)
{
    setObjectName(QStringLiteral("TmainForm"));
    setWindowTitle(mainsetup::kTitle);
    setWindowIcon(icons::appIcon());
    setMinimumSize(1024, 700);
    setStyleSheet(kStyle);

    // Commands come first because the menus and the tool bar look them up by caption. The centre
    // has to exist before the connections below, which use m_appointments.
    buildCommands();
    buildMenus();
    buildToolBar();
    buildCentre();
    buildStatusBar();

    // The dialogs are made once, owned by this window, and reused. Those with a prepare() get it
    // called before each showing.
    m_userInfo = new TuserinfoForm(m_ctx, this);
    m_relogin = new TreloginForm(m_ctx, this);
    m_changePassword = new TchangemmForm(m_ctx, this);
    m_grants = new TczyszForm(m_ctx, this);
    m_inputMethod = new TsrfForm(m_ctx.ini, inputmethod::installed(), this);
    m_copyright = new TbqxxForm(this);
    m_about = new TxtjsForm(this);
    m_reportHub = new TtjbbForm(m_ctx, this);
    // The hub must exist before the statistics modules can register their windows with it.
    goodsstats::registerWindows(m_reportHub, m_ctx);
    overallstats::registerWindow(m_reportHub, m_ctx);
    appointments::registerStatistics(m_reportHub, m_ctx);
    m_smsForm = new TfsdxForm(m_ctx, m_sms, this);
    // Tomorrow's booking reminders that waited for the gateway's login.
    connect(m_smsForm, &TfsdxForm::gatewayLoggedIn, m_appointments, &AppointmentsPage::sendDueReminders,
            Qt::QueuedConnection);
    // Saving a new company name updates the title and the status bar at once.
    connect(m_userInfo, &TuserinfoForm::saved, this, &TmainForm::showCompany);
    connect(m_relogin, &TreloginForm::shifted, this, [this](const QString &op) {
        // Only the operator changes: page, section and the open member stay.
        m_ctx.currentOperator = op;
        showOperator(op);
    });
    // The pages follow the change notifier themselves; the member lists
    // through the shared member roster, one member at a time.

    m_maintenance = new MaintenanceWindows(m_ctx, this);
    setOpener(Window::DataBackup, [this] { m_maintenance->openBackup(); });
    setOpener(Window::DataRestore, [this] { m_maintenance->openRestore(); });
    setOpener(Window::DataCompaction, [this] { m_maintenance->openCompaction(); });
    setOpener(Window::DataCleanup, [this] { m_maintenance->openCleanup(); });
    // A restored, compacted or cleaned file: every list reads it again.
    connect(&m_ctx.db.changes(), &Changes::everything, this, &TmainForm::reloadLists);

    // "综合查询" of the SMS window: the advanced member query, keeping its conditions.
    auto *smsQuery = new TgjcxForm(m_ctx, m_smsForm);
    // The callback ignores the parent it is offered and always asks the same dialog.
    m_smsForm->setQueryDialog([smsQuery](QWidget *) { return smsQuery->ask(); });
    setOpener(Window::ReportHub, [this] { m_reportHub->exec(); });
    statistics::install(m_ctx, m_reportHub);
    setOpener(Window::MemberStatistics, [this] {
        // The hub is asked at the time of opening. An empty opener counts as false, and then
        // nothing happens.
        if (const TtjbbForm::Opener open = m_reportHub->opener(QStringLiteral("会员情况统计")))
            open(this);
    });
    setOpener(Window::SmsWindow, [this] {
        m_smsForm->prepare();
        m_smsForm->exec();
    });

    // Comes last, as it uses the pages, the navigation panel and the SMS state.
    create();
}

// ---- building -------------------------------------------------------------

QAction *TmainForm::addCommand(const QString &caption, const std::function<void()> &run)
{
    // The caption serves as text, object name and lookup key at once, so it must be unique: a
    // second command with the same caption would take the first one's place in m_commands.
    auto *a = new QAction(caption, this);
    a->setObjectName(caption);
    // The inner lambda drops the checked flag that triggered() carries.
    connect(a, &QAction::triggered, this, [run] { run(); });
    m_commands.insert(caption, a);
    return a;
}

void TmainForm::buildCommands()
{
    // Colours the icon by its glyph, so the tool bar's palette stays in toolColour().
    auto withIcon = [](QAction *a, Glyph g) { a->setIcon(icons::icon(g, icons::toolColour(g))); };
    withIcon(addCommand(QStringLiteral("消费开单"), [this] { showSection(1); }), Glyph::Bill);
    withIcon(addCommand(QStringLiteral("会员管理"), [this] { showSection(2); }), Glyph::Members);
    withIcon(addCommand(QStringLiteral("事件提醒"), [this] { showSection(3); }), Glyph::Bell);
    addCommand(QStringLiteral("预约管理"), [this] { openAppointments(); });
    // The openers are not set yet when this runs. That is fine, since runOpener() looks them up
    // only on the click.
    withIcon(addCommand(QStringLiteral("统计报表"), [this] { runOpener(Window::ReportHub); }), Glyph::Chart);
    withIcon(addCommand(QStringLiteral("短信群发"), [this] { runOpener(Window::SmsWindow); }), Glyph::Message);
    withIcon(addCommand(QStringLiteral("系统设置"), [this] { openSettings(); }), Glyph::Gear);
    withIcon(addCommand(QStringLiteral("更改密码"),
                        [this] {
                            m_changePassword->prepare();
                            m_changePassword->exec();
                        }),
             Glyph::Key);
    withIcon(addCommand(QStringLiteral("用户信息"), [this] { openCompanyDialog(); }), Glyph::Card);
    withIcon(addCommand(QStringLiteral("换班登录"),
                        [this] {
                            m_relogin->prepare();
                            // The next shift needs the day's reminders most (when the window is switched on).
                            if (m_relogin->exec() == QDialog::Accepted)
                                runOpener(Window::DailyReminders);
                        }),
             Glyph::Shift);
    withIcon(addCommand(QStringLiteral("退出系统"), [this] { exitSystem(); }), Glyph::Power);

    addCommand(QStringLiteral("操作权限"), [this] {
        // The permission is checked before the dialog reads anything, and a refusal ends the
        // command here.
        if (!m_ctx.allowed(this, QStringLiteral("操作权限")))
            return;
        m_grants->prepare();
        m_grants->exec();
    });
    addCommand(QStringLiteral("数据备份"), [this] { guardedWindow(QStringLiteral("数据备份"), Window::DataBackup); });
    addCommand(QStringLiteral("数据恢复"), [this] { guardedWindow(QStringLiteral("数据恢复"), Window::DataRestore); });
    addCommand(QStringLiteral("数据压缩"), [this] { guardedWindow(QStringLiteral("数据压缩"), Window::DataCompaction); });
    addCommand(QStringLiteral("数据清理"), [this] { guardedWindow(QStringLiteral("数据清理"), Window::DataCleanup); });
    addCommand(QStringLiteral("修改数据库密码"), [this] { m_maintenance->openKeyChange(); });
    addCommand(QStringLiteral("版权信息"), [this] { m_copyright->exec(); });
    addCommand(QStringLiteral("系统介绍"), [this] { m_about->exec(); });
    addCommand(QStringLiteral("设置输入法"), [this] { m_inputMethod->exec(); });
    addCommand(QStringLiteral("操作手册"), [this] { openManual(); });
}

void TmainForm::buildMenus()
{
    // The menus hold the same QAction objects as the tool bar, so disabling or renaming one shows
    // in both places.
    QMenuBar *bar = menuBar();
    QMenu *daily = bar->addMenu(QStringLiteral("日常操作"));
    for (const QString &c : {QStringLiteral("消费开单"), QStringLiteral("会员管理"), QStringLiteral("预约管理"),
                             QStringLiteral("事件提醒"), QStringLiteral("系统设置")})
        daily->addAction(command(c));
    daily->addSeparator();
    daily->addAction(command(QStringLiteral("统计报表")));

    QMenu *maintenance = bar->addMenu(QStringLiteral("系统维护"));
    maintenance->addAction(command(QStringLiteral("操作权限")));
    maintenance->addSeparator();
    for (const QString &c : {QStringLiteral("数据备份"), QStringLiteral("数据恢复"), QStringLiteral("数据压缩"),
                             QStringLiteral("数据清理")})
        maintenance->addAction(command(c));
    maintenance->addSeparator();
    maintenance->addAction(command(QStringLiteral("修改数据库密码")));

    QMenu *info = bar->addMenu(QStringLiteral("关于系统"));
    info->addAction(command(QStringLiteral("版权信息")));
    info->addAction(command(QStringLiteral("系统介绍")));

    bar->addAction(command(QStringLiteral("设置输入法")));
    bar->addAction(command(QStringLiteral("操作手册")));
    // The menu bar shows an action's icon instead of its caption: exit gets a plain twin.
    QAction *exit = bar->addAction(QStringLiteral("退出系统"));
    // Differs from the object name of the exit command, which is its caption, so a search by name
    // can tell the two apart. This action is not in m_commands.
    exit->setObjectName(QStringLiteral("menuExit"));
    connect(exit, &QAction::triggered, this, [this] { exitSystem(); });
}

void TmainForm::buildToolBar()
{
    auto *tools = new QToolBar(QStringLiteral("工具栏"), this);
    tools->setObjectName(QStringLiteral("mainToolBar"));
    tools->setMovable(false);
    tools->setFloatable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->setIconSize(QSize(34, 34));
    // Qt's default context menu would let the user hide the tool bar.
    tools->setContextMenuPolicy(Qt::PreventContextMenu);
    const QStringList order{QStringLiteral("消费开单"), QStringLiteral("会员管理"), QStringLiteral("事件提醒"),
                            QStringLiteral("统计报表"), QStringLiteral("短信群发"), QStringLiteral("系统设置"),
                            QStringLiteral("更改密码"), QStringLiteral("用户信息"), QStringLiteral("换班登录"),
                            QStringLiteral("退出系统")};
    for (int i = 0; i < order.size(); ++i) {
        // Separators before positions 3, 6 and 9 split the ten commands into groups of three,
        // three, three and one. Inserting a command shifts these groups.
        if (i == 3 || i == 6 || i == 9)
            tools->addSeparator();
        tools->addAction(command(order[i]));
    }
    addToolBar(Qt::TopToolBarArea, tools);
}

void TmainForm::buildCentre()
{
    // The margins are zero so that the navigation panel touches the window's edge; the stack
    // brings its own. Its stretch of 1 gives the pages the extra width.
    auto *centre = new QWidget(this);
    auto *lay = new QHBoxLayout(centre);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_nav = new NavigationPanel(centre);
    lay->addWidget(m_nav);
    m_stack = new QStackedWidget(centre);
    m_stack->setObjectName(QStringLiteral("pages"));
    m_stack->setContentsMargins(8, 6, 8, 6);
    lay->addWidget(m_stack, 1);
    setCentralWidget(centre);
    connect(m_nav, &NavigationPanel::entryChosen, this, &TmainForm::chooseEntry);

    // Stack order = Page order.
    m_consumption = new ConsumptionPage(m_ctx, m_stack);
    // The pages receive the address of m_sms, which is still unfilled. create() later assigns into
    // the same object, so the pointers see the loaded state.
    m_consumption->setSmsState(&m_sms);
    m_memberList = new MemberListPage(m_ctx, m_stack);
    m_memberList->setSmsState(&m_sms);
    connect(m_memberList, &MemberListPage::smsRequested, this, [this] {
        // Triggers the command rather than the window, so a disabled action stays without effect
        // here too.
        if (QAction *a = command(QStringLiteral("短信群发")))
            a->trigger();
    });
    m_memberTree = new MemberTreePage(m_ctx, m_stack);
    m_eventReminders = new EventRemindersPage(m_ctx, m_stack);
    m_levels = new LevelsPage(m_ctx, m_stack);
    m_goods = new GoodsPage(m_ctx, m_stack);
    m_reminderSettings = new ReminderSettingsPage(m_ctx, m_stack);
    m_points = new PointsPage(m_ctx, m_stack);
    m_employees = new EmployeesPage(m_ctx, m_stack);
    m_appointments = new AppointmentsPage(m_ctx, m_stack);
    m_appointments->setSmsState(&m_sms);
    // Added before create() has the page load its settings.
    m_reminderSettings->addGroup(new AppointmentSettingsBox(m_ctx, m_reminderSettings));
    // showPage() and currentPage() convert directly between Page and the stack index. m_memberList
    // gets index 1, so Page::MemberList must have the value 1; a new page has to take the same
    // place in both.
    for (QWidget *p : std::initializer_list<QWidget *>{m_consumption, m_memberList, m_memberTree, m_eventReminders,
                                                        m_levels, m_goods, m_reminderSettings, m_points, m_employees,
                                                        m_appointments})
        m_stack->addWidget(p);
}

void TmainForm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    // The supplier panel has the stretch and takes the spare width, which pushes the operator and
    // company panels to the right.
    m_panels[0] = new QLabel(mainsetup::kSupplier, bar);
    m_panels[0]->setObjectName(QStringLiteral("statusSupplier"));
    m_panels[1] = new QLabel(mainsetup::kOperatorPrefix, bar);
    m_panels[1]->setObjectName(QStringLiteral("statusOperator"));
    m_panels[1]->setMinimumWidth(220);
    m_panels[2] = new QLabel(bar);
    m_panels[2]->setObjectName(QStringLiteral("statusCompany"));
    m_panels[2]->setMinimumWidth(260);
    bar->addWidget(m_panels[0], 1);
    bar->addWidget(m_panels[1]);
    bar->addWidget(m_panels[2]);
}

// Runs once, before anybody has logged in.
void TmainForm::create()
{
    // Fills the object whose address the pages already hold.
    ui::guarded(this, [&] { m_sms = sms::loadState(m_ctx.db, m_ctx.ini); });
    // Sets the section and its entries directly; the page itself follows at the end, once its
    // contents are ready.
    m_section = 1;
    m_nav->setSection(look(1).title, look(1).glyph, look(1).entries);
    // The levels, goods and employee pages open their lists when they are made.
    m_reminderSettings->loadSettings(QDate::currentDate());
    m_points->loadAll();
    // The member lists open on the member roster, read when first shown after login.
    m_eventReminders->rebuildToday();
    // The consumption page is brought to its starting state before it becomes the visible one.
    m_consumption->reset();
    m_points->showFirstSubPage();
    showPage(Page::Consumption);
}

// ---- login, status and caption ------------------------------------------

void TmainForm::loggedIn(const QString &op)
{
    // Declared outside the guarded call because the name is needed after it.
    company::Info info;
    ui::guarded(this, [&] { info = company::load(m_ctx.db); });
    showCompany(info.name);
    showOperator(op);
    // The geometry is set first, so the window fills the available screen even if the request to
    // maximise has no effect.
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());  // where no window manager maximises
    showMaximized();
    // Both timers below are started only after this returns, and they fire from the event loop.
    runOpener(Window::DailyReminders);
    // The member lists share one roster: read once the window is up, so that
    // the pages open at once.
    QTimer::singleShot(0, this, [this] { ui::guarded(this, [&] { MemberRoster::of(m_ctx.db).ensureLoaded(); }); });
    // Tomorrow's booking reminders that came due while nobody was logged in.
    QTimer::singleShot(0, m_appointments, &AppointmentsPage::sendDueReminders);
}

QLabel *TmainForm::statusPanel(int panel) const
{
    // Panels count from 1 for callers and from 0 in the array: panel 3 is m_panels[2], the
    // company. Any other number gives null.
    return panel >= 1 && panel <= 3 ? m_panels[panel - 1] : nullptr;
}

void TmainForm::showOperator(const QString &op) { m_panels[1]->setText(mainsetup::kOperatorPrefix + op); }

void TmainForm::showCompany(const QString &name)
{
    // Keeps the stored name, the window title and the third panel in step. Both the login and the
    // company dialog come through here.
    m_company = name;
    setWindowTitle(mainsetup::caption(name));
    m_panels[2]->setText(name);
}

QString TmainForm::currentCard() const { return m_consumption->currentCard(); }

// ---- sections, entries and pages -------------------------------------------

void TmainForm::showSection(int section)
{
    // Indexed by section - 1, so section 3 opens EventReminders. Section 4 is turned away below
    // because it needs a permission check, which openSettings() makes.
    static const Page first[] = {Page::Consumption, Page::MemberList, Page::EventReminders};
    if (section < 1 || section > 3)
        return;
    // Must agree with what the panel shows: chooseEntry() interprets an entry number by this
    // value.
    m_section = section;
    m_nav->setSection(look(section).title, look(section).glyph, look(section).entries);
    showPage(first[section - 1]);
}

// Used by the menu command and by the second entry of section 1. Returns false when permission is
// refused, leaving section and page as they were.
bool TmainForm::openAppointments()
{
    if (!m_ctx.allowed(this, QStringLiteral("预约管理")))
        return false;
    // Coming from another section, the panel has to be switched first, since entry 2 means this
    // page only in section 1.
    if (m_section != 1) {
        m_section = 1;
        m_nav->setSection(look(1).title, look(1).glyph, look(1).entries);
    }
    showPage(Page::Appointments);
    m_nav->highlight(2);
    return true;
}

// The only way into section 4. The check comes before any change, so a refused operator stays on
// the current page.
bool TmainForm::openSettings()
{
    if (!m_ctx.allowed(this, QStringLiteral("系统设置")))
        return false;
    m_section = 4;
    m_nav->setSection(look(4).title, look(4).glyph, look(4).entries);
    showPage(Page::Levels);
    return true;
}

void TmainForm::chooseEntry(int entry)
{
    // Entries count from 1. This check also bounds the array index in section 4 below.
    if (entry < 1 || entry > m_nav->entryCount())
        return;  // an entry this section does not have
    switch (m_section) {
    case 1:
        if (entry == 1) {
            showPage(Page::Consumption);
            m_nav->highlight(1);
        } else if (entry == 2) {
            openAppointments();
        } else if (m_ctx.allowed(this, QStringLiteral("会员情况统计"))) {
            // The statistics open in a window of their own while the page behind stays. The
            // highlight moves to entry 3 meanwhile and then returns: from entry 2 it goes 2, 3, 2.
            const int was = m_nav->highlighted();
            m_nav->highlight(3);
            runOpener(Window::MemberStatistics);
            m_nav->highlight(was);
        }
        break;
    case 2:
        // The tree is rebuilt before it is shown, each time it is chosen; the member list is shown
        // as it stands.
        if (entry == 2)
            m_memberTree->rebuildTree();
        showPage(entry == 1 ? Page::MemberList : Page::MemberTree);
        m_nav->highlight(entry);
        break;
    case 3:
        if (entry == 1) {
            showPage(Page::EventReminders);
            m_nav->highlight(1);
        } else {
            // The viewer is a window, not a page. The highlight returns to entry 1, the one entry
            // of this section that has a page.
            m_nav->highlight(2);
            runOpener(Window::DueReminderViewer);
            m_nav->highlight(1);
        }
        break;
    case 4: {
        // Same order as the entries of section 4 in look(): entry 5 gives pages[4], Employees. A
        // change to one list needs the same change in the other.
        static const Page pages[] = {Page::Levels, Page::Goods, Page::ReminderSettings, Page::Points, Page::Employees};
        showPage(pages[entry - 1]);
        m_nav->highlight(entry);
        break;
    }
    default:
        break;
    }
}

int TmainForm::highlightedEntry() const { return m_nav->highlighted(); }

TmainForm::Page TmainForm::currentPage() const { return Page(m_stack->currentIndex()); }

// Switches the page only. Callers look after section and highlight themselves.
void TmainForm::showPage(Page page) { m_stack->setCurrentIndex(int(page)); }

// Runs when the database reports that everything changed, as after a restore, when what the pages
// show may no longer exist.
void TmainForm::reloadLists()
{
    // The levels, goods, points and employee pages re-read on their own.
    m_memberList->reload();
    m_memberTree->reloadList();
    m_eventReminders->rebuildToday();
    m_consumption->clear();
}

// ---- windows of other subsystems ------------------------------------------

void TmainForm::setOpener(Window w, std::function<void()> open)
{
    // A second call for the same window replaces its earlier opener.
    m_openers.insert(w, std::move(open));
}

void TmainForm::runOpener(Window w)
{
    // A window with no opener, or with an empty one, is passed over without a message. constFind()
    // also avoids adding an empty entry, which operator[] would do.
    const auto it = m_openers.constFind(w);
    if (it != m_openers.constEnd() && it.value())
        it.value()();
}

// The function name is the permission asked for; the window opens only if it is granted.
void TmainForm::guardedWindow(const QString &function, Window w)
{
    if (m_ctx.allowed(this, function))
        runOpener(w);
}

// ---- commands --------------------------------------------------------------

void TmainForm::openCompanyDialog()
{
    // Refreshes the reused dialog before it is shown.
    m_userInfo->prepare();
    m_userInfo->exec();
}

void TmainForm::openManual()
{
    const QString path = settings::shareDir() + QStringLiteral("/readme.htm");
    // Checked on each call, so a missing manual gives a message instead of an empty window.
    if (!QFileInfo(path).isFile()) {
        ui::error(this, mainsetup::kManualMissing);
        return;
    }
    // Created on first use and then reused; this window owns it as parent.
    if (!m_manual)
        m_manual = new ManualWindow(this);
    m_manual->showManual(path);
}

// The single way out of the program. Returns true when the exit goes ahead or is already under
// way, and false when the user declines, in which case nothing has changed.
bool TmainForm::exitSystem()
{
    // Closing the login window ends the program and may close this window as well, which leads
    // back here through closeEvent(). The flag stops a second question and a second backup.
    if (m_exiting)
        return true;
    if (!ui::ask(this, mainsetup::kExitQuestion))
        return false;
    m_exiting = true;
    // The day's copy is of the data file; on a server the data is not in any
    // file here, and a copy of the unused local file would pass for a backup.
    const bool server = m_ctx.db.isServer();
    // Read before the database is closed, like the server flag. An empty path falls back to the
    // configured data file.
    const QString source = m_ctx.db.path().isEmpty() ? settings::dataFile() : m_ctx.db.path();
    // Closed before the copy, so that the backup is taken of a file this connection no longer
    // writes to.
    m_ctx.db.close();
    if (!server)
        maintenance::autoBackup(m_ctx.ini.backupFolder(), source, QDate::currentDate());
    hide();
    // Hiding the window is not enough to end the program, because application::prepare() turns off
    // quitting with the last window.
    if (m_login)
        m_login->close();  // the principal window: ends the program
    return true;
}

void TmainForm::closeEvent(QCloseEvent *e)
{
    // The title bar's close button asks the same question as the exit command. A refusal must
    // ignore the event, or Qt would close the window anyway.
    if (exitSystem())
        e->accept();
    else
        e->ignore();
}
