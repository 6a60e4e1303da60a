// The main window: creation before login, navigation, the company dialog,
// shift change, the manual and the exit with its automatic backup.

#include "BoxCatcher.h"
#include "tests/goods/ModalDriver.h"

#include "app/MainForm.h"
#include "app/NavigationPanel.h"
#include "consumption/ConsumptionPage.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/LoginForm.h"
#include "core/OperatorForms.h"
#include "core/Password.h"
#include "core/Schema.h"
#include "core/UserInfoForm.h"
#include "goods/EmployeeForms.h"
#include "goods/Catalogue.h"
#include "goods/EmployeesPage.h"
#include "goods/GoodsForms.h"
#include "goods/GoodsPage.h"
#include "members/LevelsForm.h"
#include "members/LevelsPage.h"
#include "reports/ThycztjForm.h"
#include "reports/ThyqktjForm.h"
#include "reports/ThyxftjForm.h"
#include "reports/TtjbbForm.h"
#include "reports/TygtctjForm.h"
#include "reports/TzhtjForm.h"
#include "sms/FsdxForm.h"
#include "goods/PointsPage.h"
#include "maintenance/AutoBackup.h"
#include "members/MemberListPage.h"
#include "members/MemberTreePage.h"
#include "core/MemberRoster.h"
#include "reminders/EventRemindersPage.h"
#include "reminders/ReminderSettingsPage.h"
#include "tests/TestSupport.h"
#include "tests/sms/FakeGateway.h"
#include "core/Settings.h"
#include <QDir>
#include <QScopeGuard>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using Page = TmainForm::Page;
// Needed at global scope so that the navigation table can hold a Page in a column and QFETCH can
// read it back.
Q_DECLARE_METATYPE(TmainForm::Page)

namespace {

// Creates the data file and opens it again, so both calls in Fixture must use this same value.
const QString kKey = QStringLiteral("testkey123");
const QString kClerk = QStringLiteral("张三");

// A fresh data file, an INI file and the two principal windows, as start-up makes them.
struct Fixture {
    // Declared first and so destroyed last: the windows and the context with its open database go
    // before the folder that holds their files.
    QTemporaryDir dir;
    QString dataFile;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TloginForm> login;
    std::unique_ptr<TmainForm> main;

    // The seed runs after the file is opened and before any window is made. A test can therefore
    // check what the windows read while they are being created.
    explicit Fixture(const std::function<void(db::Database &)> &seed = {})
    {
        dataFile = dir.filePath(QStringLiteral("rir.wld"));
        schema::createFile(dataFile, kKey, QStringLiteral("admin"));
        {
            // The block makes QSettings write the file before AppContext is given the same path.
            QSettings ini(iniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("backup/folder"), backupFolder());
        }
        ctx = std::make_unique<AppContext>(iniPath());
        ctx->db.open(dataFile, kKey);
        if (seed)
            seed(ctx->db);
        login = std::make_unique<TloginForm>(*ctx, nullptr);
        main = std::make_unique<TmainForm>(*ctx, login.get());
        login->setMainForm(main.get());
    }
    QString iniPath() const { return dir.filePath(QStringLiteral("wolan-salon.INI")); }
    QString backupFolder() const { return dir.filePath(QStringLiteral("wlbak")); }
    QString todaysBackup() const
    {
        return backupFolder() + QLatin1Char('/') + maintenance::autoBackupName(QDate::currentDate());
    }
    // Logs in as op the way the login window hands over.
    void logIn(const QString &op)
    {
        // The operator is stored in the context before the window is told, so whatever loggedIn
        // triggers already finds the new name there.
        ctx->currentOperator = op;
        main->loggedIn(op);
    }
};

// An operator with every grant denied.
void addClerk(db::Database &db)
{
    // The password is stored as its hash, in the form password::hash produces.
    db.exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,:czmm)"),
            {{QStringLiteral("czry"), kClerk}, {QStringLiteral("czmm"), password::hash(QStringLiteral("1"))}});
    // Copies each function from the table of all grants into a row for the clerk with the grant at
    // 0. As the rows exist, a test can grant a function later with a plain update.
    db.exec(QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                           "select :czry,[系统功能类别],[系统功能名称],0 from [操作权限集合表]"),
            {{QStringLiteral("czry"), kClerk}});
}

// The format's layout depends on the kind: a full date for a one-off reminder, month and day for a
// birthday, and the day alone for a monthly one.
void addReminder(db::Database &db, const QString &card, const QString &kind, const QString &format)
{
    db.exec(QStringLiteral("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],"
                           "[提醒内容],[联系结果]) values(:hykh,'某人','1:未联系',:txfs,:txgs,'','','')"),
            {{QStringLiteral("hykh"), card}, {QStringLiteral("txfs"), kind}, {QStringLiteral("txgs"), format}});
}

void addGoods(db::Database &db, const QString &number, const QString &name, const QString &category, double price)
{
    db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[预售单价],[所属类别]) values(:spbh,:spmc,:ysdj,:sslb)"),
            {{QStringLiteral("spbh"), number}, {QStringLiteral("spmc"), name},
             {QStringLiteral("ysdj"), price}, {QStringLiteral("sslb"), category}});
}

QStringList shownColumns(QTableView *view)
{
    // Headers come in the model's order, whatever order the columns have on screen, and hidden
    // ones are left out.
    QStringList out;
    QAbstractItemModel *m = view->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Types into an input as the operator does: Latin text as key strokes, Chinese inserted whole.
void type(QWidget *w, const char *name, const QString &text)
{
    // A failed check returns from this helper alone, and the calling test runs on.
    auto *e = w->findChild<QLineEdit *>(QString::fromLatin1(name));
    QVERIFY2(e, name);
    e->setFocus();
    // Selecting the old text makes the input replace it. For an empty text the loop leaves latin
    // true and no key is sent, so the old content would stay.
    e->selectAll();
    bool latin = true;
    for (QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin)
        QTest::keyClicks(e, text);
    else
        e->insert(text);
}

void click(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    // Does not return while a dialog opened by the button is modal, so the handler for that dialog
    // has to be set up before the call.
    QTest::mouseClick(b, Qt::LeftButton);
}

template <typename Model>
QStringList column(const Model *m, const QString &name)
{
    QStringList out;
    for (int r = 0; r < m->shownCount(); ++r)
        out << m->text(r, name);
    return out;
}

}  // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void creationBeforeLogin();
    void goodsTreeFollowsCatalogue();
    void windowsFitTheScreen();
    void navigation_data();
    void navigation();
    void guardedEntries();
    void settingsPagesInTheStack();
    void reportHubAndSmsWindow();
    void bookingRemindersGoOnceTheGatewayTakesTheAccount();
    void statisticsWindowsFromHubAndNavigation();
    void loginAndCompanyDialog();
    void shiftChange();
    void missingManual();
    void exitCancelled();
    void exitConfirmed();
    void exitOnAServerCopiesNoFile();
};

void TestMainForm::creationBeforeLogin()
{
    // Taken once, so that the seeded reminders and the expected dates use the same day.
    const QDate today = QDate::currentDate();
    Fixture f([&](db::Database &db) {
        // One switch is on and the other off, so a mix-up of the two columns would show in the SMS
        // state below.
        db.exec(QStringLiteral("update [短信设置] set [消费短信]=1,[充值短信]=0"));
        db.exec(QStringLiteral("update [提醒项目] set [生日提醒]=1,[生日提醒天数]=2,[余额提醒]=0,[余额提醒金额]=50.5,[每日提醒]=1"));
        // Each value differs from its neighbours where it can, so that a field filled from the
        // wrong column is noticed by the points page checks.
        db.exec(QStringLiteral("update [积分设置] set [启用积分]=0,[消费积分]=12.5,[推荐奖励]=1,[推荐分数]=7,"
                               "[累计积分]=300,[积分规则]=0,[余额累计]=0"));
        addReminder(db, QStringLiteral("A1"), QStringLiteral("1:一次性"), today.toString(QStringLiteral("yyyy-MM-dd")));
        // Due tomorrow, so A2 must be missing from the list of today's reminders.
        addReminder(db, QStringLiteral("A2"), QStringLiteral("1:一次性"), today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
        // The birthday lies two days ahead and the seeded lead time is two days, so A3 sits on the
        // edge of the range and still has to appear.
        addReminder(db, QStringLiteral("A3"), QStringLiteral("5:生日提醒"), today.addDays(2).toString(QStringLiteral("MMdd")));
        addReminder(db, QStringLiteral("A4"), QStringLiteral("3:每月"), today.toString(QStringLiteral("dd")));
        // A leftover from an earlier run. Creating the windows has to clear this scratch table
        // before filling it.
        db.exec(QStringLiteral("insert into [临时事件提醒] ([编号],[会员卡号]) values(999,'stale')"));
    });
    TmainForm &m = *f.main;

    // Hidden, captioned as before login, on the consumption page of section 1.
    QVERIFY(!m.isVisible());
    QCOMPARE(m.windowTitle(), QStringLiteral("沃岚美容院管理系统"));
    QCOMPARE(m.section(), 1);
    QCOMPARE(m.currentPage(), Page::Consumption);
    QCOMPARE(m.highlightedEntry(), 1);
    QCOMPARE(m.statusPanel(3)->text(), QString());

    // SMS state: INI defaults and the two switches.
    QCOMPARE(m.smsState().signature, QStringLiteral("沃岚软件"));
    QCOMPARE(m.smsState().url, settings::kDefaultUrl);
    QCOMPARE(m.smsState().loginState, QStringLiteral("未登录"));
    QCOMPARE(m.smsState().remaining, QStringLiteral("0"));
    QVERIFY(m.smsState().consumptionSms);
    QVERIFY(!m.smsState().rechargeSms);

    // Today's event reminders, newest first; the stale scratch row is gone.
    QCOMPARE(column(m.eventRemindersPage()->model(), QStringLiteral("会员卡号")),
             (QStringList{QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A1")}));
    // The format column is present in the model but hidden from the operator.
    QVERIFY(!shownColumns(m.eventRemindersPage()->list()).contains(QStringLiteral("提醒格式")));

    // Members are not read before login; the lists open on the roster when shown,
    // with their hidden columns; the tree list unfiltered under "所有会员".
    QVERIFY(!MemberRoster::of(f.ctx->db).isLoaded());
    // The reload stands in for showing the page, which is when the members are read.
    m.memberListPage()->reload();
    m.memberTreePage()->reloadList();
    auto *memberList = m.memberListPage()->list();
    // No member was seeded, so the one row is the walk-in card that a new data file already
    // contains.
    QCOMPARE(column(m.memberListPage()->model(), QStringLiteral("会员卡号")), QStringList{schema::kWalkInCard});
    for (const QString &hidden : {QStringLiteral("优惠方式"), QStringLiteral("证件类型"), QStringLiteral("当前状态")})
        QVERIFY2(!shownColumns(memberList).contains(hidden), qPrintable(hidden));
    QCOMPARE(shownColumns(memberList).size(), 16);
    QVERIFY(!shownColumns(m.memberTreePage()->findChild<QTableView *>(QStringLiteral("treeMemberList")))
                 .contains(QStringLiteral("介绍人")));
    QCOMPARE(m.memberTreePage()->listGroup()->title(), QStringLiteral("所有会员"));

    // Consumption page cleared, its lists open with their columns but empty.
    ConsumptionPage *c = m.consumptionPage();
    QVERIFY(m.currentCard().isEmpty());
    QCOMPARE(c->reminderKind(), ConsumptionPage::ReminderKind::Due);
    QCOMPARE(c->subPages()->currentIndex(), 0);
    QCOMPARE(c->historyModel()->columnCount(), 13);
    for (RowsModel *list : {c->historyModel(), c->goodsModel(), c->remindersModel(), c->exchangesModel(), c->hangBillsModel()}) {
        // A column count above zero with no rows means that the list was opened on its query but
        // found or was given nothing, which differs from a model never opened.
        QVERIFY(list->columnCount() > 0);
        QCOMPARE(list->rowCount(), 0);
    }

    // Reminder settings from 提醒项目; clean-up unticked, dates today.
    ReminderSettingsPage *r = m.reminderSettingsPage();
    QVERIFY(r->birthdayCheck()->isChecked());
    QCOMPARE(r->birthdayDaysEdit()->text(), QStringLiteral("2"));
    QVERIFY(!r->balanceCheck()->isChecked());
    // The stored 50.5 is shown with two decimals, as are 12.5 and 300 on the points page.
    QCOMPARE(r->balanceAmountEdit()->text(), QStringLiteral("50.50"));
    QVERIFY(r->dailyCheck()->isChecked());
    QVERIFY(!r->clearConsumptionCheck()->isChecked() && !r->clearExchangeCheck()->isChecked() &&
            !r->clearPointsCheck()->isChecked());
    QCOMPARE(r->dateEdits().size(), 4);
    for (QDateEdit *d : r->dateEdits())
        QCOMPARE(d->text(), today.toString(QStringLiteral("yyyy-MM-dd")));

    // Points settings from 积分设置.
    PointsPage *p = m.pointsPage();
    QVERIFY(!p->enabledCheck()->isChecked());
    QCOMPARE(p->baseEdit()->text(), QStringLiteral("12.50"));
    QVERIFY(p->referralCheck()->isChecked());
    QCOMPARE(p->referralPointsEdit()->text(), QStringLiteral("7"));
    QCOMPARE(p->thresholdEdit()->text(), QStringLiteral("300.00"));
    QCOMPARE(p->ruleList()->count(), 2);
    // The stored rule 0 selects the first entry of the list.
    QCOMPARE(p->ruleList()->currentText(), QStringLiteral("储值时积分"));
    QCOMPARE(p->ruleList()->itemText(1), QStringLiteral("消费时积分"));
    QVERIFY(!p->carryCheck()->isChecked());
    QCOMPARE(p->perItemEdit()->text(), QStringLiteral("1"));
    QCOMPARE(p->goodsTabs()->currentIndex(), 0);
}

void TestMainForm::goodsTreeFollowsCatalogue()
{
    Fixture f([](db::Database &db) {
        // One category is added, yet the tree below has two branches, because the service category
        // comes with the new data file.
        db.exec(QStringLiteral("insert into [商品类别] ([类别编号],[类别名称]) values('02','护肤品')"));
        addGoods(db, QStringLiteral("0001"), QStringLiteral("面部护理"), schema::kServiceCategory, 168);
        addGoods(db, QStringLiteral("0002"), QStringLiteral("补水面膜"), QStringLiteral("护肤品"), 88.5);
    });
    QTreeWidget *tree = f.main->pointsPage()->goodsTree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("全部商品"));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), schema::kServiceCategory);
    // A leaf is built from number, colon, name and price with two decimals: 168 becomes ￥168.00.
    QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("0001:面部护理 ￥168.00"));
    QCOMPARE(root->child(1)->child(0)->text(0), QStringLiteral("0002:补水面膜 ￥88.50"));

    // Goods and categories added later by their commands reach the list and
    // the tree at once; an opened category stays open.
    root->child(1)->setExpanded(true);
    goods::GoodsInput in;
    in.category = QStringLiteral("护肤品");
    in.number = QStringLiteral("0003");
    in.name = QStringLiteral("洗发水");
    in.salePrice = QStringLiteral("65");
    QVERIFY(goods::saveGoods(f.ctx->db, goods::Mode::Add, in, schema::kSuperUser).ok);
    // The nullopt stands where an existing category would be named, so this call adds a new one.
    QVERIFY(goods::saveCategory(f.ctx->db, std::nullopt, QStringLiteral("03"), QStringLiteral("饰品")).ok);
    QCOMPARE(f.main->pointsPage()->goodsModel()->rowCount(), 3);
    // The root is fetched again, because an update may rebuild the tree and delete the items that
    // the old pointer refers to.
    root = tree->topLevelItem(0);
    QCOMPARE(root->childCount(), 3);
    QCOMPARE(root->child(1)->childCount(), 2);
    QCOMPARE(root->child(1)->child(1)->text(0), QStringLiteral("0003:洗发水 ￥65.00"));
    QVERIFY(root->child(1)->isExpanded());
    QVERIFY(!root->child(0)->isExpanded());
    QCOMPARE(root->child(2)->text(0), QStringLiteral("饰品"));

    // A rolled-back command leaves the tree as it was.
    f.ctx->db.begin();
    f.ctx->db.exec(QStringLiteral("delete from [商品信息]"));
    // The change is announced while the goods are deleted but not yet rolled back. If the tree
    // were refreshed at this moment it would lose its leaves, so the two that remain show that
    // nothing was taken over from the cancelled transaction.
    f.ctx->db.changed(Changes::Kind::Goods);
    f.ctx->db.rollback();
    QCOMPARE(tree->topLevelItem(0)->child(1)->childCount(), 2);
}

// Every window made at start-up, and the bill dialog, fits a 1366 x 768
// screen with its title bar and the task bar (about 1366 x 700 usable).
void TestMainForm::windowsFitTheScreen()
{
    Fixture f;
    f.logIn(schema::kSuperUser);
    // The main window is maximised; it must be able to shrink to the room.
    const QSize least = f.main->minimumSizeHint().expandedTo(f.main->minimumSize());
    QVERIFY2(least.width() <= 1366 && least.height() <= 700,
             qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
    // The bill dialog is created on first request. Asking for it here puts it among the dialogs
    // that the loop finds.
    f.main->consumptionPage()->billForm();
    QStringList tooLarge;
    for (QDialog *d : f.main->findChildren<QDialog *>()) {
        // The dialogs are shown one after another without being answered, so none of them should
        // block the others as a modal window.
        d->setModal(false);
        d->show();
        // Lets the pending layout and resize events run, so that the measured size is the one the
        // operator gets.
        QCoreApplication::processEvents();
        // Content at most 1366 x 670: a title bar of about 30 px comes on top.
        if (d->width() > 1366 || d->height() > 670)
            tooLarge << QStringLiteral("%1 %2x%3").arg(d->objectName()).arg(d->width()).arg(d->height());
        d->hide();
    }
    QVERIFY2(tooLarge.isEmpty(), qPrintable(tooLarge.join(QStringLiteral(", "))));
}

void TestMainForm::navigation_data()
{
    QTest::addColumn<int>("section");  // 4 = through "系统设置"
    QTest::addColumn<int>("entry");
    QTest::addColumn<Page>("page");
    QTest::addColumn<int>("highlighted");
    QTest::addColumn<QString>("opened");  // window handed to the main window that the entry opened

    QTest::newRow("1/1 consumption") << 1 << 1 << Page::Consumption << 1 << "";
    QTest::newRow("1/2 appointments") << 1 << 2 << Page::Appointments << 2 << "";
    // An entry that opens a window does not change the page. The highlight returns to entry 1 once
    // the window is closed, which also holds for the reminder viewer in section 3.
    QTest::newRow("1/3 statistics, back to 1") << 1 << 3 << Page::Consumption << 1 << "statistics";
    QTest::newRow("1/4 nothing") << 1 << 4 << Page::Consumption << 1 << "";
    QTest::newRow("1/5 nothing") << 1 << 5 << Page::Consumption << 1 << "";
    QTest::newRow("2/1 member list") << 2 << 1 << Page::MemberList << 1 << "";
    QTest::newRow("2/2 member tree") << 2 << 2 << Page::MemberTree << 2 << "";
    // The section has two entries, so the third is hidden and choosing it leaves the page and the
    // highlight as they were.
    QTest::newRow("2/3 nothing") << 2 << 3 << Page::MemberList << 1 << "";
    QTest::newRow("3/1 event reminders") << 3 << 1 << Page::EventReminders << 1 << "";
    QTest::newRow("3/2 viewer, back to 1") << 3 << 2 << Page::EventReminders << 1 << "viewer";
    QTest::newRow("3/4 nothing") << 3 << 4 << Page::EventReminders << 1 << "";
    QTest::newRow("4/1 levels") << 4 << 1 << Page::Levels << 1 << "";
    QTest::newRow("4/2 goods") << 4 << 2 << Page::Goods << 2 << "";
    QTest::newRow("4/3 reminder settings") << 4 << 3 << Page::ReminderSettings << 3 << "";
    QTest::newRow("4/4 points") << 4 << 4 << Page::Points << 4 << "";
    QTest::newRow("4/5 employees") << 4 << 5 << Page::Employees << 5 << "";
}

void TestMainForm::navigation()
{
    QFETCH(int, section);
    QFETCH(int, entry);
    QFETCH(Page, page);
    QFETCH(int, highlighted);
    QFETCH(QString, opened);
    Fixture f([](db::Database &db) {
        db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[介绍人]) values('1001','王丽','')"));
        // 李娜 is introduced by 王丽, which gives the referral tree its second level.
        db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[介绍人]) values('1002','李娜','1001')"));
    });
    f.logIn(schema::kSuperUser);
    TmainForm &m = *f.main;
    QStringList windows;
    // The openers are replaced by recorders, so no real modal window comes up and the test can
    // compare which one was asked for.
    m.setOpener(TmainForm::Window::MemberStatistics, [&] { windows << QStringLiteral("statistics"); });
    m.setOpener(TmainForm::Window::DueReminderViewer, [&] { windows << QStringLiteral("viewer"); });
    // Indexed by section number. Sections start at 1, so the first place is left blank.
    const QStringList tools{QString(), QStringLiteral("消费开单"), QStringLiteral("会员管理"), QStringLiteral("事件提醒"),
                            QStringLiteral("系统设置")};
    BoxCatcher boxes;
    m.command(tools[section])->trigger();
    QCOMPARE(m.section(), section);
    QCOMPARE(m.navigation()->highlighted(), 1);
    // Entries a section does not have are hidden; choosing them does nothing.
    if (m.navigation()->entryButton(entry)->isVisibleTo(&m))
        QTest::mouseClick(m.navigation()->entryButton(entry), Qt::LeftButton);
    else
        m.chooseEntry(entry);
    // With nothing opened the join gives an empty string, which is what the rows without a window
    // expect.
    QCOMPARE(windows.join(QLatin1Char(',')), opened);
    QCOMPARE(m.currentPage(), page);
    QCOMPARE(m.highlightedEntry(), highlighted);
    QCOMPARE(m.section(), section);
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    if (page == Page::MemberTree) {
        // The tree is built on the choice: root, 1001 under it, 1002 under 1001.
        ReferralTreeModel *tree = m.memberTreePage()->treeModel();
        const QModelIndex root = tree->index(0, 0);
        QCOMPARE(root.data().toString(), QStringLiteral("所有会员"));
        // The walk-in card is a member too but does not appear here, so 1001 is the root's single
        // child.
        QCOMPARE(tree->rowCount(root), 1);
        QCOMPARE(tree->index(0, 0, tree->index(0, 0, root)).data().toString(), QStringLiteral("1002:李娜"));
    }
}

void TestMainForm::guardedEntries()
{
    Fixture f(addClerk);
    TmainForm &m = *f.main;
    int statisticsOpened = 0;
    m.setOpener(TmainForm::Window::MemberStatistics, [&] {
        // Checked inside the opener, as the highlight is on entry 3 only while the window is open
        // and has returned to 1 when chooseEntry is done.
        QCOMPARE(m.highlightedEntry(), 3);  // highlighted while it is open
        ++statisticsOpened;
    });

    // The clerk: "系统设置" refused with its message, nothing changes; entries
    // beyond section 1's own do nothing.
    f.logIn(kClerk);
    // Starts from section 2 and not from the initial section 1, so that a refused command which
    // wrongly reset the section would be seen.
    m.showSection(2);
    {
        BoxCatcher boxes;
        m.command(QStringLiteral("系统设置"))->trigger();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，您无权进行系统设置操作！")});
        QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("提示信息"));
    }
    QCOMPARE(m.section(), 2);
    QCOMPARE(m.currentPage(), Page::MemberList);
    m.showSection(1);
    for (int entry = 4; entry <= 5; ++entry)
        m.chooseEntry(entry);
    QCOMPARE(m.currentPage(), Page::Consumption);
    {
        BoxCatcher boxes;
        // Three refused commands in a row. The messages are compared in call order, so each
        // command must raise its own box exactly once.
        m.chooseEntry(2);
        m.command(QStringLiteral("数据备份"))->trigger();
        m.chooseEntry(3);
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("对不起，您无权进行预约管理操作！"),
                                             QStringLiteral("对不起，您无权进行数据备份操作！"),
                                             QStringLiteral("对不起，您无权进行会员情况统计操作！")}));
    }
    QCOMPARE(m.currentPage(), Page::Consumption);
    QCOMPARE(statisticsOpened, 0);
    QCOMPARE(m.highlightedEntry(), 1);

    // Granted once the grant is ticked: the next command sees it.
    f.ctx->db.exec(QStringLiteral("update [工作人员操作权限] set [操作权限]=1 where [操作人员]=:czry and "
                                  "[系统功能名称] in ('系统设置','会员情况统计')"),
                   {{QStringLiteral("czry"), kClerk}});
    {
        BoxCatcher boxes;
        m.chooseEntry(3);
        QCOMPARE(statisticsOpened, 1);
        QCOMPARE(m.highlightedEntry(), 1);
        QVERIFY(m.openSettings());
        QVERIFY(boxes.boxes.isEmpty());
    }
    QCOMPARE(m.section(), 4);
    QCOMPARE(m.currentPage(), Page::Levels);
}

// The settings pages as the operator reaches them: "系统设置", then the
// navigation entries; each page's dialogs write and its lists follow.
void TestMainForm::settingsPagesInTheStack()
{
    // Records modal windows that nobody answers, so a dialog left open ends as a failure and does
    // not hang the run.
    ModalWatchdog watchdog;
    watchdog.start();
    Fixture f;
    TmainForm &m = *f.main;
    db::Database &db = f.ctx->db;
    f.logIn(schema::kSuperUser);
    m.command(QStringLiteral("系统设置"))->trigger();
    // Key strokes and mouse clicks need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    BoxCatcher boxes;  // every question answered with OK

    // Entry 1: a level added through its dialog.
    QTest::mouseClick(m.navigation()->entryButton(1), Qt::LeftButton);
    QCOMPARE(m.currentPage(), Page::Levels);
    // Shared by the handlers below, which set it if their dialog does not appear in time.
    bool timedOut = false;
    // The handler is set up before the click. The click blocks while the dialog is open, so the
    // typing has to happen from inside the dialog's own event loop.
    whenModal<TczkdjForm>(
        [](TczkdjForm *d) {
            type(d, "hykbh", QStringLiteral("05"));
            type(d, "hykjb", QStringLiteral("金卡"));
            type(d, "fwzk", QStringLiteral("0.9"));
            type(d, "cpzk", QStringLiteral("0.8"));
            type(d, "jfqjx", QStringLiteral("500"));
            click(d, "ok");
        },
        &timedOut);
    click(m.levelsPage(), "levelAdd");
    QVERIFY(!timedOut);
    QVERIFY(db.exists(QStringLiteral("select 1 from [储值卡等级] where [会员卡等级]='金卡' and [服务折扣]=0.9")));
    QVERIFY(column(m.levelsPage()->levelModel(), QStringLiteral("会员卡等级")).contains(QStringLiteral("金卡")));

    // Entry 2: goods added and deleted; the points page's goods picker and
    // its tree "商品项目（列表）" follow.
    QTest::mouseClick(m.navigation()->entryButton(2), Qt::LeftButton);
    QCOMPARE(m.currentPage(), Page::Goods);
    PointsPage *points = m.pointsPage();
    QCOMPARE(points->goodsModel()->rowCount(), 0);
    whenModal<TspszForm>(
        [](TspszForm *d) {
            type(d, "name", QStringLiteral("玫瑰精油"));
            type(d, "salePrice", QStringLiteral("88.5"));
            click(d, "okButton");
        },
        &timedOut);
    click(m.goodsPage(), "addGoodsButton");
    QVERIFY(!timedOut);
    // No number was typed, so 0001 was supplied for the first item in an empty table.
    QCOMPARE(db.scalar(QStringLiteral("select [商品名称] from [商品信息] where [商品编号]='0001'")).toString(),
             QStringLiteral("玫瑰精油"));
    QCOMPARE(column(points->goodsModel(), QStringLiteral("商品名称")), QStringList{QStringLiteral("玫瑰精油")});
    QCOMPARE(points->goodsModel()->value(0, QStringLiteral("单价")).toDouble(), 88.5);
    // The category was not chosen in the dialog either. The new item is filed under the first
    // branch of the tree.
    QTreeWidgetItem *firstCategory = points->goodsTree()->topLevelItem(0)->child(0);
    QCOMPARE(firstCategory->childCount(), 1);
    QCOMPARE(firstCategory->child(0)->text(0), QStringLiteral("0001:玫瑰精油 ￥88.50"));
    // The confirmation question is answered with OK by the box catcher, and the deletion then has
    // to reach the table, the picker list and the tree.
    click(m.goodsPage(), "deleteGoodsButton");
    QVERIFY(boxes.texts().contains(QStringLiteral("您确定删除本记录吗？")));
    QVERIFY(!db.exists(QStringLiteral("select 1 from [商品信息]")));
    QCOMPARE(points->goodsModel()->rowCount(), 0);
    QCOMPARE(points->goodsTree()->topLevelItem(0)->child(0)->childCount(), 0);

    // Entry 5: an employee added, modified and deleted.
    QTest::mouseClick(m.navigation()->entryButton(5), Qt::LeftButton);
    QCOMPARE(m.currentPage(), Page::Employees);
    // Starts counting before the first employee is added, so adding, modifying and deleting must
    // give three signals in all.
    QSignalSpy changed(&db.changes(), &Changes::employees);
    whenModal<TygszForm>(
        [](TygszForm *d) {
            type(d, "name", QStringLiteral("李师傅"));
            type(d, "position", QStringLiteral("美容师"));
            click(d, "okButton");
        },
        &timedOut);
    click(m.employeesPage(), "addButton");
    QVERIFY(!timedOut);
    whenModal<TygszForm>(
        [](TygszForm *d) {
            // Only the phone is typed here. The later checks on name and position show that
            // modifying keeps the fields that were not touched.
            type(d, "phone", QStringLiteral("13800000000"));
            click(d, "okButton");
        },
        &timedOut);
    click(m.employeesPage(), "modifyButton");
    QVERIFY(!timedOut);
    const db::Rows e = db.query(QStringLiteral("select * from [员工信息]"));
    QCOMPARE(e.count(), 1);
    QCOMPARE(e.text(0, QStringLiteral("员工姓名")), QStringLiteral("李师傅"));
    QCOMPARE(e.text(0, QStringLiteral("职务")), QStringLiteral("美容师"));
    QCOMPARE(e.text(0, QStringLiteral("联系电话")), QStringLiteral("13800000000"));
    click(m.employeesPage(), "deleteButton");
    QVERIFY(!db.exists(QStringLiteral("select 1 from [员工信息]")));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(m.section(), 4);
    QVERIFY2(watchdog.stop().isEmpty(), qPrintable(watchdog.stop()));
}

// "统计报表" opens the hub, "短信群发" the one SMS window on its account page,
// working on the main window's SMS state.
void TestMainForm::statisticsWindowsFromHubAndNavigation()
{
    ModalWatchdog watchdog;
    watchdog.start();
    Fixture f;
    TmainForm &m = *f.main;
    f.logIn(schema::kSuperUser);
    bool timedOut = false;
    QStringList seen;

    // The consumption section's third entry: the member statistics window itself.
    m.showSection(1);
    whenModal<ThyqktjForm>(
        [&](ThyqktjForm *d) {
            seen << d->windowTitle();
            d->close();
        },
        &timedOut);
    // No opener is replaced in this test, so the entry brings up the real statistics window and
    // the handler above closes it.
    m.chooseEntry(3);
    QVERIFY(!timedOut);
    QCOMPARE(m.highlightedEntry(), 1);

    // Each hub button of these windows opens its own window.
    auto opens = [&]<class Form>(Form *, const QString &function) {
        // The pointer argument is never used. It is passed as null and serves only to let the
        // compiler deduce which form type to wait for.
        whenModal<Form>(
            [&](Form *d) {
                seen << d->windowTitle();
                d->close();
            },
            &timedOut);
        QVERIFY(m.reportHub()->open(function));
        QVERIFY(!timedOut);
    };
    opens(static_cast<ThyqktjForm *>(nullptr), QStringLiteral("会员情况统计"));
    opens(static_cast<ThyxftjForm *>(nullptr), QStringLiteral("会员消费统计"));
    opens(static_cast<ThycztjForm *>(nullptr), QStringLiteral("会员充值统计"));
    opens(static_cast<TygtctjForm *>(nullptr), QStringLiteral("员工提成统计"));
    opens(static_cast<TzhtjForm *>(nullptr), QStringLiteral("综合统计"));
    // The first title appears twice, once from the navigation entry and once from the hub button.
    // The others follow in the order of the calls.
    QCOMPARE(seen, (QStringList{QStringLiteral("会员情况统计"), QStringLiteral("会员情况统计"), QStringLiteral("会员消费统计"),
                                QStringLiteral("会员充值统计"), QStringLiteral("员工提成统计"), QStringLiteral("综合统计")}));
}

void TestMainForm::reportHubAndSmsWindow()
{
    ModalWatchdog watchdog;
    watchdog.start();
    Fixture f;
    TmainForm &m = *f.main;
    f.logIn(schema::kSuperUser);

    QStringList hub;
    bool timedOut = false;
    whenModal<TtjbbForm>(
        [&](TtjbbForm *d) {
            hub << d->windowTitle();
            // The form is asked for a button for each function it names, so a function without one
            // is missing from the list and the comparison fails.
            for (const QString &fn : TtjbbForm::functions())
                if (d->button(fn))
                    hub << fn;
            d->reject();
        },
        &timedOut);
    QVERIFY(m.command(QStringLiteral("统计报表"))->isEnabled());
    m.command(QStringLiteral("统计报表"))->trigger();
    QVERIFY(!timedOut);
    QCOMPARE(hub, QStringList{QStringLiteral("统计报表")} + TtjbbForm::functions());

    // Changed in the main window's state after start-up, so the SMS window can show it only if it
    // works on that same state.
    m.smsState().signature = QStringLiteral("丽人坊");
    QList<TfsdxForm *> opened;
    QStringList shown;
    auto look = [&](TfsdxForm *d) {
        opened << d;
        shown << QString::number(d->pages()->currentIndex())
              << d->findChild<QLabel *>(QStringLiteral("loginState"))->text()
              << d->findChild<QLineEdit *>(QStringLiteral("signature"))->text();
        // Leaves the window on another page before closing it. The second opening must show the
        // account page again, which proves that opening resets the page.
        d->pages()->setCurrentIndex(TfsdxForm::NumbersPage);
        d->reject();
    };
    for (int i = 0; i < 2; ++i) {
        whenModal<TfsdxForm>(look, &timedOut);
        m.command(QStringLiteral("短信群发"))->trigger();
        QVERIFY(!timedOut);
    }
    QCOMPARE(opened.size(), 2);
    // Both openings have to give the same object, which is also the one the main window hands out.
    QCOMPARE(opened[0], opened[1]);
    QCOMPARE(opened[0], m.smsForm());
    const QStringList once{QString::number(TfsdxForm::AccountPage), QStringLiteral("  登录状态：未登录"),
                           QStringLiteral("丽人坊")};
    QCOMPARE(shown, once + once);
    QVERIFY2(watchdog.stop().isEmpty(), qPrintable(watchdog.stop()));
}

void TestMainForm::bookingRemindersGoOnceTheGatewayTakesTheAccount()
{
    FakeGateway gateway;
    gateway.setReply(FakeGateway::ok(QStringLiteral("操作成功"), QStringLiteral("50")));
    Fixture f([](db::Database &db) {
        // The time of day is set to 0, so tomorrow's booking is due for its reminder at whatever
        // hour the test runs.
        db.exec(QStringLiteral("update [预约设置] set [预约短信提醒]=1,[提醒时点]=0"));
        db.exec(QStringLiteral("insert into [预约记录] ([预约编号],[会员卡号],[会员姓名],[联系电话],[员工姓名],[预约日期],"
                               "[开始时间],[结束时间],[预约状态],[备注],[消费编号],[登记时间],[操作员],[短信时间]) "
                               "values('B1','0000','刘女士','13900000009','',:yyrq,'10:30','11:30','已预约','','','','','')"),
                {{QStringLiteral("yyrq"), db::dateText(QDate::currentDate().addDays(1))}});
        db.exec(QStringLiteral("insert into [预约项目] ([预约编号],[商品编号],[商品名称],[服务时长]) values('B1','S1','剪发',60)"));
    });
    TmainForm &m = *f.main;
    // Set before the login, so that no request can go to the default address once the booking
    // timer or the login starts sending.
    m.smsState().url = gateway.url();
    f.logIn(schema::kSuperUser);
    // A short wait gives a request that should not be sent the chance to arrive and be noticed.
    QTest::qWait(50);
    QVERIFY(gateway.requests.isEmpty());  // no account yet: it waits

    bool timedOut = false;
    whenModal<TfsdxForm>(
        [&](TfsdxForm *d) {
            d->findChild<QLineEdit *>(QStringLiteral("account"))->setText(QStringLiteral("shop1"));
            d->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("pw"));
            d->findChild<QPushButton *>(QStringLiteral("login"))->click();
            // The reminder goes while the window is still open, not minutes later.
            QTRY_COMPARE(gateway.requests.size(), 2);
            d->reject();
        },
        &timedOut);
    m.command(QStringLiteral("短信群发"))->trigger();
    QVERIFY(!timedOut);
    // Repeated because a failed check inside the handler leaves only the handler and not the test.
    QCOMPARE(gateway.requests.size(), 2);
    // The request body is encoded in GBK, so it is decoded before the Chinese text can be
    // searched.
    QStringDecoder gbk("GBK");
    const QString body = gbk.decode(gateway.requests[1].body);
    QVERIFY2(body.contains(QStringLiteral("mobile=13900000009&content=尊敬的刘女士，您预约了")), qPrintable(body));
    // The send time was seeded blank. A filled one marks the booking as reminded.
    QVERIFY(!f.ctx->db.scalar(QStringLiteral("select [短信时间] from [预约记录]")).toString().isEmpty());
}

void TestMainForm::loginAndCompanyDialog()
{
    Fixture f([](db::Database &db) {
        db.exec(QStringLiteral("update [用户信息] set [用户名称]='丽人坊',[联系电话]='0571-1234'"));
    });
    TmainForm &m = *f.main;
    f.logIn(schema::kSuperUser);
    QVERIFY(m.isVisible());
    QCOMPARE(m.windowTitle(), QStringLiteral("沃岚美容院管理系统6.6版     用户名称：丽人坊"));
    QCOMPARE(m.statusPanel(2)->text(), QStringLiteral(" 操作人员：超级用户"));
    QCOMPARE(m.statusPanel(3)->text(), QStringLiteral("丽人坊"));
    QCOMPARE(m.companyName(), QStringLiteral("丽人坊"));

    TuserinfoForm *dlg = m.userInfoForm();
    dlg->prepare();
    QCOMPARE(dlg->nameEdit()->text(), QStringLiteral("丽人坊"));
    QCOMPARE(dlg->phoneEdit()->text(), QStringLiteral("0571-1234"));

    // A blank name is refused with its warning and the focus on the name; nothing is written.
    dlg->show();
    dlg->nameEdit()->setText(QStringLiteral("   "));
    // Gives the refused attempt something to write, so the empty address read back below really
    // shows that nothing was stored.
    dlg->addressEdit()->setText(QStringLiteral("新地址"));
    {
        BoxCatcher boxes;
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("公司名称不能为空！")});
        QCOMPARE(boxes.boxes.first().icon, QMessageBox::Warning);
    }
    QVERIFY(dlg->isVisible());
    // Asks the dialog for its own focus widget, which does not depend on the dialog being the
    // active window.
    QCOMPARE(dlg->focusWidget(), dlg->nameEdit());
    QCOMPARE(f.ctx->db.scalar(QStringLiteral("select [联系地址] from [用户信息]")).toString(), QString());
    QCOMPARE(m.windowTitle(), QStringLiteral("沃岚美容院管理系统6.6版     用户名称：丽人坊"));

    // Enter in an input moves on; Enter on the focused 确定 confirms. The
    // trimmed inputs rewrite the single row; caption and panel follow at once.
    dlg->nameEdit()->setText(QStringLiteral("  沃岚美容院（西湖店） "));
    dlg->emailEdit()->setText(QStringLiteral(" shop@example.com "));
    dlg->activateWindow();
    dlg->emailEdit()->setFocus();
    // Enter in the mail field must only move to the next input. The dialog staying visible shows
    // that it did not confirm.
    QTest::keyClick(dlg->emailEdit(), Qt::Key_Return);
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->focusWidget(), dlg->findChild<QLineEdit *>(QStringLiteral("companyWeb")));
    auto *ok = dlg->findChild<QPushButton *>(QStringLiteral("okButton"));
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(!dlg->isVisible());
    const db::Rows row = f.ctx->db.query(QStringLiteral("select * from [用户信息]"));
    // One row means that the record was rewritten and no second one was inserted.
    QCOMPARE(row.count(), 1);
    QCOMPARE(row.text(0, QStringLiteral("用户名称")), QStringLiteral("沃岚美容院（西湖店）"));
    QCOMPARE(row.text(0, QStringLiteral("电子邮箱")), QStringLiteral("shop@example.com"));
    // The address typed before the refusal was kept in the dialog and is stored now, while the
    // phone keeps its loaded value.
    QCOMPARE(row.text(0, QStringLiteral("联系地址")), QStringLiteral("新地址"));
    QCOMPARE(row.text(0, QStringLiteral("联系电话")), QStringLiteral("0571-1234"));
    QCOMPARE(m.windowTitle(), QStringLiteral("沃岚美容院管理系统6.6版     用户名称：沃岚美容院（西湖店）"));
    QCOMPARE(m.statusPanel(3)->text(), QStringLiteral("沃岚美容院（西湖店）"));
}

void TestMainForm::shiftChange()
{
    Fixture f(addClerk);
    TmainForm &m = *f.main;
    f.logIn(schema::kSuperUser);
    m.showSection(2);
    // Sends the signal of a successful shift change directly, so no password has to be typed into
    // the dialog.
    emit m.reloginForm()->shifted(kClerk);
    QCOMPARE(f.ctx->currentOperator, kClerk);
    QCOMPARE(m.statusPanel(2)->text(), QStringLiteral(" 操作人员：") + kClerk);
    // A shift change keeps the section and page the previous operator was on.
    QCOMPARE(m.section(), 2);
    QCOMPARE(m.currentPage(), Page::MemberList);
    // The next guarded command tests the new operator.
    BoxCatcher boxes;
    QVERIFY(!m.openSettings());
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，您无权进行系统设置操作！")});
}

void TestMainForm::missingManual()
{
    // The test means something only if the manual is absent beside the executable, so this is
    // checked first.
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/readme.htm")));
    Fixture f;
    f.logIn(schema::kSuperUser);
    BoxCatcher boxes;
    f.main->command(QStringLiteral("操作手册"))->trigger();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("操作手册不存在！")});
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(f.main->manualWindow(), nullptr);  // no empty window either
}

void TestMainForm::exitCancelled()
{
    Fixture f;
    TmainForm &m = *f.main;
    f.logIn(schema::kSuperUser);
    m.showSection(3);
    // Two answers for two questions: the first for the exit command and the second for closing the
    // window.
    BoxCatcher boxes({QMessageBox::Cancel, QMessageBox::Cancel});
    m.command(QStringLiteral("退出系统"))->trigger();
    m.close();  // the close box asks the same question
    QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("您确定退出本系统吗？"), QStringLiteral("您确定退出本系统吗？")}));
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Question);
    QVERIFY(m.isVisible());
    QVERIFY(f.ctx->db.isOpen());
    QCOMPARE(m.currentPage(), Page::EventReminders);
    // The backup belongs to a confirmed exit, so after two refusals not even its folder may exist.
    QVERIFY(!QFileInfo::exists(f.backupFolder()));
}

void TestMainForm::exitConfirmed()
{
    Fixture f;
    TmainForm &m = *f.main;
    f.logIn(schema::kSuperUser);
    // Written just before the exit, so the copy must be made from a file that already holds this
    // last change.
    f.ctx->db.exec(QStringLiteral("update [用户信息] set [联系地址]='写入后退出'"));
    f.login->show();  // stands in for the hidden principal window
    BoxCatcher boxes({QMessageBox::Ok});
    m.close();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您确定退出本系统吗？")});
    QVERIFY(!m.isVisible());
    QVERIFY(!f.ctx->db.isOpen());
    QVERIFY(!f.login->isVisible());

    // The day's copy is the data file, byte for byte.
    QFile copy(f.todaysBackup()), data(f.dataFile);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(data.open(QIODevice::ReadOnly));
    // Two empty files would also compare equal, so the size is checked first.
    QVERIFY(copy.size() > 0);
    QCOMPARE(copy.readAll(), data.readAll());
}

// On a server the local data file is not the salon's data: no dated copy of it.
void TestMainForm::exitOnAServerCopiesNoFile()
{
    if (!suiteOnServer())
        QSKIP("the suite's server pass tries it");
    Fixture f;
    // A local data file where an installed desk keeps one.
    const QString local = settings::dataFile();
    // True only if no file was there. An existing one is used as it stands and is not removed
    // afterwards.
    const bool made = !QFile::exists(local);
    if (made) {
        QVERIFY(QDir().mkpath(QFileInfo(local).absolutePath()));
        QVERIFY(QFile::copy(f.dataFile, local));
    }
    // Runs on every way out of the function, including a failed check that returns early, and
    // deletes the file only if this test made it.
    const auto removeLocal = qScopeGuard([&] { if (made) QFile::remove(local); });
    TestDatabase server;
    // The fixture opened a local file, so that connection is closed before the same database
    // object is opened on the server.
    f.ctx->db.close();
    server.openIn(f.ctx->db);
    QVERIFY(f.ctx->db.isServer());
    f.logIn(schema::kSuperUser);
    f.login->show();
    BoxCatcher boxes({QMessageBox::Ok});
    f.main->close();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您确定退出本系统吗？")});
    QVERIFY(!f.ctx->db.isOpen());
    QVERIFY(!QFile::exists(f.todaysBackup()));
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
