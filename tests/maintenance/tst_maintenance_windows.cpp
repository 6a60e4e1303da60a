// The data maintenance windows opened from the main window's "系统维护"
// menu: what they show, the messages, the progress window while the work
// runs, and the main window's lists reading the replaced or cleaned file.

#include "tests/app/BoxCatcher.h"
#include "tests/goods/ModalDriver.h"

#include "app/MainForm.h"
#include "consumption/ConsumptionPage.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/LoginForm.h"
#include "core/Password.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "maintenance/DataFile.h"
#include "maintenance/MaintenanceForms.h"
#include "members/MemberListPage.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// The key each fixture file is created and opened with. Tests that change the key still use this
// one to read backups made before the change.
const QString kKey = QStringLiteral("testkey123");
const QString kClerk = QStringLiteral("张三");

// A complete program over a temporary folder. Members are destroyed in reverse order, so the
// windows go before the context they were built on, and the folder goes last, when nothing
// declared here uses its files any more.
struct Fixture {
    QTemporaryDir dir;
    QString dataFile;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TloginForm> login;
    std::unique_ptr<TmainForm> main;

    Fixture()
    {
        // Removes the variable for the whole test process, so a value set on the machine running
        // the tests cannot reach the code under test.
        qunsetenv("WOLAN_DB_KEY");
        QDir().mkpath(dir.filePath("data"));
        dataFile = dir.filePath("data/rir.wld");
        schema::createFile(dataFile, kKey, QStringLiteral("admin"));
        ctx = std::make_unique<AppContext>(dir.filePath("wolan-salon.INI"));
        // The ini gets the same key the file was created with. The key tests later change both
        // together through this ini.
        ctx->ini.setDatabaseKey(kKey);
        // The exit backups of this fixture, not of the machine's user.
        QSettings(ctx->ini.path(), QSettings::IniFormat).setValue("backup/folder", dir.filePath("wlbak"));
        ctx->db.open(dataFile, kKey);
        // The two windows refer to each other: the main window takes the login form in its
        // constructor, so the login form comes first and is handed the main window afterwards.
        login = std::make_unique<TloginForm>(*ctx, nullptr);
        main = std::make_unique<TmainForm>(*ctx, login.get());
        login->setMainForm(main.get());
        // Sets the operator directly instead of going through the login form. The key change is
        // refused for anyone else, so the clerk test overrides this.
        ctx->currentOperator = schema::kSuperUser;
    }
    MaintenanceWindows *windows() const { return main->maintenanceWindows(); }
    // Counts what the list model shows, not the rows in the table, so a list that was not reloaded
    // shows up as a wrong number.
    int members() const { return main->memberListPage()->model()->shownCount(); }
    // Inserts an active member with a balance of 100, then announces the change and reloads the
    // list, so members() counts the new card straight away. Card numbers must differ between calls
    // if the counts are to mean anything.
    void addMember(const QString &card)
    {
        ctx->db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[当前状态],[卡内余额]) "
                     "values(:hykh,'顾客','普通会员','不优惠','可用',100)",
                     {{"hykh", card}});
        ctx->db.changed(Changes::Kind::Members);
        main->memberListPage()->reload();
    }
    // Runs a menu command whose dialog is answered by act.
    template <class Form>
    void run(const QString &caption, std::function<void(Form *)> act)
    {
        bool timedOut = false;
        // The handler has to be set up before the trigger, because the command does not come back
        // until its modal dialog is closed. The same order holds wherever a dialog opens another
        // one.
        whenModal<Form>(act, &timedOut);
        main->command(caption)->trigger();
        // A failing check in a helper returns from the helper alone: the test is marked as failed,
        // but its remaining lines still run.
        QVERIFY2(!timedOut, qPrintable(caption));
    }
};

void click(QWidget *w, const QString &name)
{
    // Looks the button up by object name, not by caption, through all levels of child widgets. The
    // dialogs must therefore keep names such as "确定" on their buttons.
    auto *b = w->findChild<QPushButton *>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Records what the progress window shows while it is on screen.
struct ProgressWatch {
    // The timer fires in the main event loop, so the watch sees something only if the work leaves
    // that loop running. As a member, the timer stops with the watch, and no callback can reach a
    // destroyed object.
    QTimer timer;
    // Distinct "title|text" pairs in the order they appeared. Repeated ticks add nothing, so a run
    // with one unchanging caption leaves exactly one entry.
    QStringList seen;
    // The form must outlive the watch. The tests ensure this by declaring the fixture first, so
    // that it is destroyed after the watch.
    explicit ProgressWatch(TysgcForm *p)
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this, p] {
            const QString now = p->windowTitle() + "|" + p->text();
            if (p->isVisible() && !seen.contains(now))
                seen << now;
        });
        timer.start();
    }
};

}  // namespace

// Qt Test runs the private slots in the order declared here. Except for
// progressStopsOnlyWhereItMay, which needs just the progress window, each builds its own Fixture,
// so records and keys do not carry over from one test to the next.
class TestMaintenanceWindows : public QObject {
    Q_OBJECT
private slots:
    void menuHoldsTheCommands();
    void backupToAChosenFolder();
    void backupFailureShowsNoSuccess();
    void restoreReloadsTheLists();
    void defaultBackupFolderIsMadeOnFirstUse();
    void restoreAsksForABackupsKey();
    void compactionShowsProgress();
    void progressStopsOnlyWhereItMay();
    void cleanupShowsProgressAndClearsTheTill();
    void keyChangeForTheSuperUserOnly();
};

void TestMaintenanceWindows::menuHoldsTheCommands()
{
    Fixture f;
    QMenu *menu = nullptr;
    for (QAction *a : f.main->menuBar()->actions())
        if (a->text() == QStringLiteral("系统维护"))
            menu = a->menu();
    QVERIFY(menu);
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text();
    // Comparing whole lists checks the order too and catches an extra command as well as a missing
    // one. Separators were left out above.
    QCOMPARE(items, (QStringList{"操作权限", "数据备份", "数据恢复", "数据压缩", "数据清理", "修改数据库密码"}));
}

void TestMaintenanceWindows::backupToAChosenFolder()
{
    Fixture f;
    const QString chosen = f.dir.filePath("usb");
    QVERIFY(QDir().mkpath(chosen));
    QString shownPath, chooserTitle;
    BoxCatcher boxes;
    f.run<TdatabackupForm>("数据备份", [&](TdatabackupForm *d) {
        // Read before the chooser changes it, so this is the folder the dialog proposes by itself.
        shownPath = d->pathEdit()->text();
        // Answers the folder chooser, which opens on top of the backup dialog. It must be waiting
        // before "选择路径" is clicked, since that click lasts as long as the chooser is open.
        whenModal<TselectdirecoryForm>([&](TselectdirecoryForm *c) {
            chooserTitle = c->windowTitle();
            c->prepare(chosen);
            click(c, "确定");
        });
        click(d, "选择路径");
        click(d, "备份");
    });
    QCOMPARE(shownPath, QDir::toNativeSeparators(settings::exeDir() + "/backup"));
    QCOMPARE(chooserTitle, QStringLiteral("硬盘备份路径选择"));
    QCOMPARE(f.windows()->backupForm()->pathEdit()->text(), chosen);
    QCOMPARE(boxes.texts(), QStringList{"恭喜，您已经备份数据成功！"});
    QCOMPARE(boxes.boxes.value(0).title, QStringLiteral("提示信息"));
    QVERIFY(!f.windows()->backupForm()->isVisible());
    // Opening the backup with the key shows that it is a usable data file and not merely that a
    // file was written.
    QVERIFY(maintenance::inspect(chosen + "/rir.wlb", kKey).ok());
}

void TestMaintenanceWindows::backupFailureShowsNoSuccess()
{
    Fixture f;
    BoxCatcher boxes;
    bool stillOpen = false;
    f.run<TdatabackupForm>("数据备份", [&](TdatabackupForm *d) {
        // Neither "not" nor "there" exists. The backup has to fail without creating even the upper
        // folder, which the last check confirms.
        d->pathEdit()->setText(f.dir.filePath("not/there"));
        click(d, "备份");
        // Must be read inside the handler: "取消" closes the dialog next, so afterwards it would be
        // hidden in any case.
        stillOpen = d->isVisible();
        click(d, "取消");
    });
    QVERIFY(stillOpen);
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("备份失败")));
    QCOMPARE(boxes.boxes.value(0).icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo::exists(f.dir.filePath("not")));
}

void TestMaintenanceWindows::restoreReloadsTheLists()
{
    Fixture f;
    f.addMember("100001");
    const QString folder = f.dir.filePath("usb");
    QVERIFY(QDir().mkpath(folder));
    // An older exit backup elsewhere: the restore proposes the newest backup.
    QVERIFY(QDir().mkpath(f.dir.filePath("wlbak")));
    QVERIFY(QFile::copy(f.dataFile, f.dir.filePath("wlbak/rir261201.wlb")));
    {
        // The file is opened because Qt can set a file time only on an open file.
        QFile old(f.dir.filePath("wlbak/rir261201.wlb"));
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(20, 0)), QFileDevice::FileModificationTime));
    }
    {
        BoxCatcher boxes;
        f.run<TdatabackupForm>("数据备份", [&](TdatabackupForm *d) {
            d->pathEdit()->setText(QDir::toNativeSeparators(folder));
            click(d, "备份");
        });
        QCOMPARE(boxes.texts(), QStringList{"恭喜，您已经备份数据成功！"});
    }
    // Formatted to the minute, as the dialog shows it, so the expected label and question below
    // can be built from the real file time.
    const QString made = QFileInfo(folder + "/rir.wlb").lastModified().toString("yyyy-MM-dd HH:mm");
    // Added after the backup, so 100002 exists in the current data but not in the file to be
    // restored. A successful restore must therefore lower the count by exactly one.
    f.addMember("100002");
    const int withBoth = f.members();
    // Makes the card that the restore will remove the current one. The main window must drop it
    // afterwards instead of keeping a member the file no longer has.
    f.main->consumptionPage()->lookupEdit()->setText("100002");
    f.main->consumptionPage()->lookup();
    QCOMPARE(f.main->currentCard(), QStringLiteral("100002"));

    // Asked first; "取消" keeps everything.
    QString shownFile, shownLabel;
    {
        // Answers the question with "取消". That must lead back to the open restore dialog and leave
        // the data alone, so the dialog is then closed by its own "取消".
        BoxCatcher boxes({QMessageBox::Cancel});
        bool stillOpen = false;
        f.run<TdatarestoreForm>("数据恢复", [&](TdatarestoreForm *d) {
            shownFile = d->fileEdit()->text();
            shownLabel = d->foundLabel()->text();
            click(d, "恢复");
            stillOpen = d->isVisible();
            click(d, "取消");
        });
        QVERIFY(stillOpen);
        const QString question = QStringLiteral("将用 ") + QDir::toNativeSeparators(folder + "/rir.wlb") + " (" + made +
                                 QStringLiteral(") 替换当前数据，替换前的数据另存为 rir.wld.before-restore。是否继续？");
        QCOMPARE(boxes.texts(), QStringList{question});
        QCOMPARE(boxes.boxes.value(0).icon, QMessageBox::Question);
        QCOMPARE(f.members(), withBoth);
    }
    QCOMPARE(shownFile, QDir::toNativeSeparators(folder + "/rir.wlb"));
    QCOMPARE(shownLabel, QStringLiteral("最新的备份：rir.wlb (") + made + ")");

    // A fresh catcher without a prepared answer lets the question pass, so two boxes follow: the
    // question, then the success message.
    BoxCatcher boxes;
    f.run<TdatarestoreForm>("数据恢复", [&](TdatarestoreForm *d) { click(d, "恢复"); });
    QCOMPARE(boxes.boxes.size(), 2);
    QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("将用 ")));
    QVERIFY(boxes.texts().value(1).startsWith(QStringLiteral("恭喜，您已经恢复数据成功！")));
    // The lists read the restored file without being told by hand.
    QCOMPARE(f.members(), withBoth - 1);
    QVERIFY(f.main->currentCard().isEmpty());
}

void TestMaintenanceWindows::defaultBackupFolderIsMadeOnFirstUse()
{
    Fixture f;
    const QString folder = MaintenanceWindows::defaultFolder();
    // The default folder does not depend on the fixture, so the temporary directory does not clean
    // it up. It is removed here, which also clears leftovers of an interrupted run, and again at
    // the end.
    QDir(folder).removeRecursively();  // a copied program has none
    QString proposed;
    BoxCatcher boxes;
    f.run<TdatarestoreForm>("数据恢复", [&](TdatarestoreForm *d) {
        proposed = d->foundLabel()->text();
        click(d, "取消");
    });
    QVERIFY(proposed.startsWith(QStringLiteral("没有找到备份文件")));
    f.run<TdatabackupForm>("数据备份", [&](TdatabackupForm *d) { click(d, "备份"); });
    QCOMPARE(boxes.texts(), QStringList{"恭喜，您已经备份数据成功！"});
    QVERIFY(maintenance::inspect(folder + "/rir.wlb", kKey).ok());
    // The folder used is remembered in the ini even though it was the proposed one and nobody
    // typed it.
    QCOMPARE(f.ctx->ini.lastBackupFolder(), folder);
    QDir(folder).removeRecursively();
}

void TestMaintenanceWindows::restoreAsksForABackupsKey()
{
    Fixture f;
    f.addMember("100001");
    const QString folder = f.dir.filePath("backup");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(maintenance::backup(f.ctx->db, schema::kSuperUser, kKey, folder).ok);
    // From here on the data file uses the new key while the backup still needs kKey, so the
    // current key cannot open it and the dialog has to ask.
    QVERIFY(maintenance::changeKey(f.ctx->db, f.ctx->ini, schema::kSuperUser, "another-key-9", "another-key-9").ok);

    BoxCatcher boxes;
    QString prompt;
    f.run<TdatarestoreForm>("数据恢复", [&](TdatarestoreForm *d) {
        whenModal<QInputDialog>([&](QInputDialog *ask) {
            prompt = ask->labelText();
            ask->setTextValue(kKey);
            ask->accept();
        });
        d->fileEdit()->setText(folder + "/rir.wlb");
        click(d, "恢复");
    });
    QVERIFY(prompt.contains(QStringLiteral("请输入做这个备份时的数据库密码")));
    QCOMPARE(boxes.boxes.size(), 2);
    QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("将用 ")));
    QVERIFY(boxes.texts().value(1).startsWith(QStringLiteral("恭喜，您已经恢复数据成功！")));
    // Closed first, so that the file is inspected on its own and not through the open connection.
    // It must open with the current key, not the backup's: a restore keeps the key the program is
    // using.
    f.ctx->db.close();
    QVERIFY(maintenance::inspect(f.dataFile, "another-key-9").ok());
}

void TestMaintenanceWindows::compactionShowsProgress()
{
    Fixture f;
    // Pads the number to five digits, so i = 7 gives 200007 and i = 199 gives 200199. With equal
    // lengths, comparing the cards as text gives the same order as comparing numbers.
    for (int i = 0; i < 200; ++i)
        f.addMember(QStringLiteral("2%1").arg(i, 5, 10, QLatin1Char('0')));
    // Removes 200101 to 200199, which is 99 of the 200 members, and so gives the compaction
    // deleted records to work on. The 101 cards up to 200100 stay.
    f.ctx->db.exec("delete from [会员信息] where [会员卡号] > '200100'");
    f.ctx->db.changed(Changes::Kind::Members);  // the member lists follow the notice
    f.main->memberListPage()->reload();
    const int members = f.members();
    ProgressWatch watch(f.windows()->progressForm());
    BoxCatcher boxes;
    f.run<TsjysForm>("数据压缩", [&](TsjysForm *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("数据压缩"));
        click(d, "开始压缩");
    });
    // One entry for the whole run: title and main text stay the same while the detail line and the
    // bar move on.
    QCOMPARE(watch.seen, QStringList{"压缩数据|正在压缩，请稍候......"});
    TysgcForm *progress = f.windows()->progressForm();
    QVERIFY(!progress->isVisible());
    // The bar reached its end; the last step was the check, which cannot be stopped.
    QVERIFY(progress->bar()->maximum() > 0);
    QCOMPARE(progress->bar()->value(), progress->bar()->maximum());
    QCOMPARE(progress->detail(), QStringLiteral("正在检查压缩后的数据文件……"));
    QVERIFY(!progress->cancelButton()->isEnabled());
    QCOMPARE(boxes.texts(), QStringList{"恭喜，您已经压缩数据成功！"});
    QCOMPARE(f.members(), members);
    QVERIFY(!QFileInfo::exists(f.dir.filePath("data/rir1.wld")));
}

void TestMaintenanceWindows::progressStopsOnlyWhereItMay()
{
    TysgcForm progress;
    progress.setMode(TysgcForm::Mode::Compaction);
    // Atomic because the job sets them while the timer callback reads them from the main event
    // loop.
    std::atomic<bool> started{false}, finished{false};
    bool hiddenEarly = false;
    int pressed = 0;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // Presses count only while a step is under way. Each job sets started after reached(), so
        // the window already knows whether the step may be stopped.
        if (!started || finished)
            return;
        if (!progress.isVisible())
            hiddenEarly = true;
        QTest::mouseClick(progress.cancelButton(), Qt::LeftButton);
        QTest::keyClick(&progress, Qt::Key_Escape);
        ++pressed;
    });
    press.start(30);

    // A step that may be stopped: "取消" stops it.
    bool stopped = false;
    // The runner returns when the job is done, so the results can be checked on the next line. The
    // last argument of reached() says whether this step may be stopped.
    progress.runner()([&] {
        progress.reached(1, 4, "一", true);
        started = true;
        // Ends after 1000 waits of 2 ms, about two seconds, if no cancel arrives. The test then
        // fails instead of hanging.
        for (int i = 0; i < 1000 && !progress.cancelled(); ++i)
            QThread::msleep(2);
        stopped = progress.cancelled();
        finished = true;
    });
    QVERIFY(stopped);
    QVERIFY(!hiddenEarly);

    // Steps that must run to their end: neither "取消" nor Esc stops them or closes the window.
    started = finished = false;
    // Counts the presses of the second run alone. Without the later check that there were some,
    // the test would pass even if nobody had tried to stop it.
    pressed = 0;
    progress.runner()([&] {
        progress.reached(3, 4, "二", false);
        started = true;
        // At least 300 ms, long enough for about ten ticks of the 30 ms timer.
        for (int i = 0; i < 100; ++i)
            QThread::msleep(3);
        // Also shows that the cancel of the first run does not carry over into the next one on the
        // same window.
        stopped = progress.cancelled();
        progress.reached(4, 4, "三", false);
        finished = true;
    });
    QVERIFY(pressed > 0);
    QVERIFY(!stopped);
    QVERIFY(!hiddenEarly);
    QCOMPARE(progress.bar()->value(), 4);
    QCOMPARE(progress.detail(), QStringLiteral("三"));
    QVERIFY(!progress.isVisible());
}

void TestMaintenanceWindows::cleanupShowsProgressAndClearsTheTill()
{
    Fixture f;
    f.addMember("100001");
    // A settled sale. The cleanup must remove it although the test ticks nothing but the bookings
    // box.
    f.ctx->db.exec("insert into [会员消费] ([消费编号],[会员卡号],[结帐状态],[消费金额]) values('20261201001','100001','已结帐',50)");
    f.main->consumptionPage()->lookupEdit()->setText("100001");
    f.main->consumptionPage()->lookup();
    QCOMPARE(f.main->currentCard(), QStringLiteral("100001"));
    const int members = f.members();
    ProgressWatch watch(f.windows()->progressForm());
    BoxCatcher boxes;
    // Bookings of yesterday and of today; the dialog clears yesterday's.
    const QDate today = QDate::currentDate();
    // Gives B-1 dated yesterday and B0 dated today.
    for (int day : {-1, 0})
        f.ctx->db.exec("insert into [预约记录] ([预约编号],[会员卡号],[预约日期]) values(:n,'100001',:d)",
                       {{"n", QStringLiteral("B%1").arg(day)}, {"d", db::dateText(today.addDays(day))}});
    f.run<TsjqlForm>("数据清理", [&](TsjqlForm *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("数据清理"));
        QVERIFY(!d->bookingsCheck()->isChecked());
        QCOMPARE(d->bookingsTo()->date(), today.addDays(-1));
        d->bookingsCheck()->setChecked(true);
        click(d, "开始清理");
    });
    QCOMPARE(watch.seen, QStringList{"清理数据|正在清理，请稍候......"});
    QCOMPARE(boxes.texts(), QStringList{"数据清理完毕！"});
    // The current card is cleared although its member is still in the list, as the unchanged count
    // shows.
    QVERIFY(f.main->currentCard().isEmpty());
    QCOMPARE(f.members(), members);
    QCOMPARE(f.ctx->db.scalar("select count(*) from [会员消费]").toInt(), 0);
    // B-1 lies exactly on the proposed last day and is gone, so that day is included in the
    // cleanup. B0, one day later, stays.
    QCOMPARE(f.ctx->db.scalar("select [预约编号] from [预约记录]").toString(), QStringLiteral("B0"));
}

void TestMaintenanceWindows::keyChangeForTheSuperUserOnly()
{
    Fixture f;
    f.ctx->db.exec("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,:czmm)",
                   {{"czry", kClerk}, {"czmm", password::hash("1")}});
    f.ctx->currentOperator = kClerk;
    {
        BoxCatcher boxes;
        // Triggered directly and not through run(), which would wait for a dialog that must not
        // open here.
        f.main->command("修改数据库密码")->trigger();
        QCOMPARE(boxes.texts(), QStringList{"只有超级用户可执行此功能！"});
        QVERIFY(!f.windows()->keyForm()->isVisible());
    }
    f.ctx->currentOperator = schema::kSuperUser;
    BoxCatcher boxes;
    f.run<TxgsjkmmForm>("修改数据库密码", [&](TxgsjkmmForm *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("修改数据库密码"));
        d->keyEdit()->setText("new-key-2027");
        d->againEdit()->setText("new-key-2027");
        click(d, "确定");
    });
    QCOMPARE(boxes.texts(), QStringList{maintenance::msg::kKeyDone});
    // A new Ini object reads the key back from the file, which shows that it was saved and not
    // just changed in memory.
    QCOMPARE(settings::Ini(f.ctx->ini.path()).databaseKey(), QStringLiteral("new-key-2027"));
    f.ctx->db.close();
    QVERIFY(maintenance::inspect(f.dataFile, "new-key-2027").ok());
}

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMaintenanceWindows)
#include "tst_maintenance_windows.moc"
