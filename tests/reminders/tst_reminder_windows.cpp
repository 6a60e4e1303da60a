// The reminder windows as the staff use them: the event page with the content
// dialog and its member pick list, the consumption page's reminder tab, the
// member dialog's due reminders, the due-reminder view with its printed report,
// the daily window after login and the settings page's save.

#include "tests/TestSupport.h"
#include "tests/app/BoxCatcher.h"
#include "tests/goods/ModalDriver.h"

#include "app/MainForm.h"
#include "app/NavigationPanel.h"
#include "app/ReminderWindows.h"
#include "consumption/ConsumptionPage.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/LoginForm.h"
#include "core/Password.h"
#include "core/Schema.h"
#include "members/MemberForm.h"
#include "reminders/EventRemindersPage.h"
#include "reminders/ReminderForms.h"
#include "reminders/ReminderSettingsPage.h"
#include "reports/DateInput.h"
#include "reports/StatisticsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kClerk = QStringLiteral("张三");

// A fresh data file for each test, with the super user as operator. Card 1001 holds 300 and 1002
// holds 20; with the limit of 50 set below, only 1002 counts as low on balance. iniDir stands
// before ctx because ctx takes its path from it.
struct Fixture {
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + "/x.INI"};
    QList<report::Document> previewed;

    Fixture()
    {
        // The hook captures this, so the destructor has to take it off again; left in place, a
        // later preview would append to a list that no longer exists. It collects the documents
        // for viewerAndReport to examine.
        report::setPreviewHook([this](const report::Document &d) { previewed << d; });
        t.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
        member("1001", "王丽", 300, "13800000001");
        member("1002", "李娜", 20, "13800000002");
        ctx.db.exec("update [提醒项目] set [生日提醒]=1,[生日提醒天数]=3,[余额提醒]=1,[余额提醒金额]=50,[每日提醒]=1");
    }
    ~Fixture() { report::setPreviewHook({}); }
    void member(const QString &card, const QString &name, double balance, const QString &phone)
    {
        ctx.db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[卡内余额],[联系电话],[当前状态],"
                    "[联系地址],[会员密码]) values(:hykh,:hyxm,'普通会员','不优惠',:knye,:lxdh,'可用','花园路1号','')",
                    {{"hykh", card}, {"hyxm", name}, {"knye", balance}, {"lxdh", phone}});
    }
    // Builds the operator in three steps: the account with a hashed password, a row with right 0
    // for each function in 操作权限集合表, then 1 for the granted names. The update changes existing rows
    // only, so it must follow the insert, and a name absent from that table grants nothing without
    // an error.
    void clerk(const QStringList &granted = {})
    {
        ctx.db.exec("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,:czmm)",
                    {{"czry", kClerk}, {"czmm", password::hash("1")}});
        ctx.db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                    "select :czry,[系统功能类别],[系统功能名称],0 from [操作权限集合表]",
                    {{"czry", kClerk}});
        for (const QString &g : granted)
            ctx.db.exec("update [工作人员操作权限] set [操作权限]=1 where [操作人员]=:czry and [系统功能名称]=:g",
                        {{"czry", kClerk}, {"g", g}});
        ctx.currentOperator = kClerk;
    }
    qint64 count(const QString &table) const
    {
        return ctx.db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toLongLong();
    }
};

// Finds a descendant by object name, which may be Chinese, hence fromUtf8. A missing name gives a
// warning and null: click and setText then do nothing, but tests that use the result directly need
// the name to exist.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromUtf8(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// When the button opens a modal dialog, the call returns only after that dialog is closed, so the
// handler that works it must be set up before the click.
void click(QWidget *w, const char *name)
{
    if (auto *b = child<QPushButton>(w, name))
        QTest::mouseClick(b, Qt::LeftButton);
}

// Selecting all and inserting replaces the old text and runs the field's validator, as typing
// would.
void setText(QWidget *w, const char *name, const QString &text)
{
    if (auto *e = child<QLineEdit>(w, name)) {
        e->setFocus();
        e->selectAll();
        e->insert(text);
    }
}

QStringList column(const RowsModel *m, const QString &name)
{
    QStringList out;
    for (int r = 0; r < m->shownCount(); ++r)
        out << m->text(r, name);
    return out;
}

// Gives what the program wrote to standard output. If it cannot start or takes more than 20
// seconds the result is empty, which makes the caller's text checks fail; the exit code is not
// looked at.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString today() { return QDate::currentDate().toString("yyyy-MM-dd"); }

}  // namespace

class TestReminderWindows : public QObject {
    Q_OBJECT
private slots:
    void eventPageAddsThroughThePickList();
    void eventPageCommands();
    void consumptionPageReminders();
    void consumptionPageRefusals_data();
    void consumptionPageRefusals();
    void memberDialogDueReminders();
    void viewerAndReport();
    void dailyWindowAfterLogin();
    void dailyWindowCommands();
    void settingsPageSaves();
};

void TestReminderWindows::eventPageAddsThroughThePickList()
{
    Fixture f;
    EventRemindersPage page(f.ctx);
    page.rebuildToday();
    page.show();
    const int weekday = QDate::currentDate().dayOfWeek();  // 1 Monday .. 7 Sunday
    bool timedOut = false;
    // Starts at -1 so that a pick list that never opened is told apart from one that opened empty.
    int pickShown = -1;
    BoxSeen birthday;
    // Handlers are nested in the order the windows open: this one runs when the page's button
    // below opens the content dialog, and it arranges the pick list's handler before memberFind
    // opens that. Checks inside a handler that never ran would go unnoticed, so timedOut is
    // verified after the click.
    whenModal<TtxnrForm>(
        [&](TtxnrForm *d) {
            setText(d, "memberSearch", "李");
            whenModal<MemberPickList>([&](MemberPickList *p) {
                pickShown = p->model()->shownCount();
                click(p, "pickOk");
            });
            click(d, "memberFind");
            QCOMPARE(child<QLabel>(d, "cardValue")->text(), QStringLiteral("1002"));
            QCOMPARE(child<QLabel>(d, "nameValue")->text(), QStringLiteral("李娜"));
            // A birthday is the member record's business: the kind falls back to yearly.
            answerBox(&birthday);
            d->kindChoice()->setCurrentIndex(4);
            QCOMPARE(d->kindChoice()->currentText(), QStringLiteral("4:每年"));
            QCOMPARE(d->scheduleGroup()->title(), QStringLiteral("每年提醒"));
            d->kindChoice()->setCurrentIndex(1);
            QCOMPARE(d->scheduleGroup()->title(), QStringLiteral("每周提醒"));
            // Ticks today's weekday, so that the new reminder is due at once and the page's list
            // for today can show it. The temporary byte array lives until the end of the
            // statement, long enough for child to read the name.
            child<QCheckBox>(d, QString("weekday%1").arg(weekday).toLatin1().constData())->setChecked(true);
            setText(d, "contentEdit", "提醒做护理");
            click(d, "confirmButton");
        },
        &timedOut);
    click(&page, "添加提醒内容");
    QVERIFY(!timedOut);
    QCOMPARE(pickShown, 1);  // only 李娜: the search text, and never the walk-in card
    QCOMPARE(birthday.text, QStringLiteral("生日提醒由系统通过会员信息自动生成，无需用户建立！"));
    QCOMPARE(birthday.icon, QMessageBox::Warning);

    const db::Rows r = f.ctx.db.query("select * from [事件提醒]");
    QCOMPARE(r.count(), 1);
    QString format(7, QLatin1Char('0'));
    // The format has one digit for each weekday, Monday first. On a Wednesday weekday is 3, so
    // index 2 is set, giving 0010000, and the text is 三; on a Sunday it is 0000001 and 七.
    format[weekday - 1] = QLatin1Char('1');
    QCOMPARE(r.text(0, "提醒格式"), format);
    QCOMPARE(r.text(0, "提醒时间"), QString(QStringLiteral("一二三四五六七").at(weekday - 1)));
    QCOMPARE(r.text(0, "提醒内容"), QStringLiteral("提醒做护理"));
    // Due today, so the page shows it at once.
    QCOMPARE(column(page.model(), "会员姓名"), QStringList{"李娜"});
}

void TestReminderWindows::eventPageCommands()
{
    Fixture f;
    db::Database &db = f.ctx.db;
    // One reminder for today and one yearly for tomorrow: the pair tells the two modes apart,
    // since only the first belongs in the list for today.
    db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
            "values('1001','王丽','1:未联系','1:一次性',:d,:d,'今天','')",
            {{"d", today()}});
    db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
            "values('1002','李娜','1:未联系','4:每年',:md,'','新年','')",
            {{"md", QDate::currentDate().addDays(1).toString("MMdd")}});
    EventRemindersPage page(f.ctx);
    page.rebuildToday();
    page.show();
    QCOMPARE(column(page.model(), "提醒内容"), QStringList{"今天"});
    click(&page, "全部");
    QCOMPARE(page.mode(), EventRemindersPage::Mode::All);
    // The row inserted second stands first here. The delete step further down relies on this order
    // when it picks row 1 to remove 今天.
    QCOMPARE(column(page.model(), "提醒内容"), (QStringList{"新年", "今天"}));
    setText(&page, "reminderSearch", "王");
    click(&page, "查询");
    // A search goes back to the list for today. That is why 李 finds nothing next: the reminder of
    // card 1002 is for tomorrow.
    QCOMPARE(page.mode(), EventRemindersPage::Mode::DueToday);
    QCOMPARE(column(page.model(), "提醒内容"), QStringList{"今天"});
    setText(&page, "reminderSearch", "李");
    click(&page, "查询");
    QCOMPARE(page.model()->shownCount(), 0);

    // The filter: start after end is refused in the dialog, which stays open.
    click(&page, "全部");
    bool timedOut = false;
    BoxSeen refused;
    // The first confirm runs into the refusal and leaves the dialog open, so the same handler can
    // correct the dates and confirm again; only the second one lets the click on the page return.
    whenModal<TtxnrglForm>(
        [&](TtxnrglForm *d) {
            QCOMPARE(d->fromInput()->text(), today());
            d->toInput()->setDate(QDate::currentDate().addDays(-1));
            answerBox(&refused);
            click(d, "confirmButton");
            QVERIFY(d->isVisible());
            d->fromInput()->setDate(QDate::currentDate().addDays(-1));
            d->toInput()->setDate(QDate::currentDate().addDays(1));
            // From yesterday to tomorrow takes in the days of both reminders, so the kind is what
            // leaves the yearly one out of the list.
            d->kindChoice()->setCurrentIndex(1);
            click(d, "confirmButton");
        },
        &timedOut);
    click(&page, "提醒内容过滤");
    QVERIFY(!timedOut);
    QCOMPARE(refused.text, QStringLiteral("起始日期不能大于截止日期！"));
    QCOMPARE(column(page.model(), "提醒内容"), QStringList{"今天"});
    QCOMPARE(page.mode(), EventRemindersPage::Mode::All);  // the mode stays

    // Modify by double click: the dialog opens on the row; a changed status is stored.
    page.list()->setCurrentIndex(page.model()->index(0, 0));
    whenModal<TtxnrForm>([&](TtxnrForm *d) {
        QCOMPARE(d->kindChoice()->currentText(), QStringLiteral("1:一次性"));
        QCOMPARE(child<QLineEdit>(d, "onceDate")->text(), today());
        d->statusChoice()->setCurrentIndex(1);
        setText(d, "resultEdit", "已电话");
        click(d, "confirmButton");
    });
    click(&page, "修改提醒内容");
    QCOMPARE(db.scalar("select [提醒状态] from [事件提醒] where [会员卡号]='1001'").toString(), QStringLiteral("2:已联系"));
    QCOMPARE(db.scalar("select [联系结果] from [事件提醒] where [会员卡号]='1001'").toString(), QStringLiteral("已电话"));
    // Saved in all mode: the page rebuilds all.
    QCOMPARE(page.model()->shownCount(), 2);

    // Delete asks first; Cancel keeps the row.
    page.list()->setCurrentIndex(page.model()->index(1, 0));
    {
        // Cancel is the answer given here. The selection outlives it, so the next block presses
        // the button again without choosing the row anew, and the box then accepts the deletion.
        BoxCatcher boxes({QMessageBox::Cancel});
        click(&page, "删除提醒内容");
        QCOMPARE(f.count("事件提醒"), 2);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("删除"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("您确定删除本记录吗？"));
    }
    {
        BoxCatcher boxes;
        click(&page, "删除提醒内容");
        QCOMPARE(boxes.boxes.size(), 1);
    }
    QCOMPARE(f.count("事件提醒"), 1);
    QCOMPARE(column(page.model(), "提醒内容"), QStringList{"新年"});
}

void TestReminderWindows::consumptionPageReminders()
{
    Fixture f;
    db::Database &db = f.ctx.db;
    db.exec("insert into [事件名称] ([事件名称]) values('疗程到期')");
    ConsumptionPage page(f.ctx);
    page.reset();
    page.resize(1000, 640);
    page.show();
    page.lookupEdit()->setText("1001");
    page.lookup();
    page.subPages()->setCurrentIndex(1);

    // An event reminder for the member shown, who is fixed in the dialog.
    QTest::mouseClick(page.eventChoice(), Qt::LeftButton);
    QCOMPARE(page.reminderKind(), ConsumptionPage::ReminderKind::Event);
    bool timedOut = false;
    whenModal<TtxnrForm>(
        [&](TtxnrForm *d) {
            QVERIFY(!child<QLineEdit>(d, "memberSearch")->isEnabled());
            QCOMPARE(child<QLabel>(d, "cardValue")->text(), QStringLiteral("1001"));
            QCOMPARE(child<QLineEdit>(d, "onceDate")->text(), today());
            setText(d, "contentEdit", "回访");
            click(d, "confirmButton");
        },
        &timedOut);
    // This button opens a different dialog for each kind chosen: TtxnrForm for an event reminder,
    // TdqtxszForm for a due one. Each handler waits for one class only, so a wrong kind shows as a
    // timeout.
    click(&page, "增加提醒");
    QVERIFY(!timedOut);
    QCOMPARE(column(page.remindersModel(), "提醒内容"), QStringList{"回访"});
    QCOMPARE(column(page.remindersModel(), "会员姓名"), QStringList{"王丽"});

    // A due reminder, its name typed into the side panel and offered at once.
    QTest::mouseClick(page.dueChoice(), Qt::LeftButton);
    whenModal<TdqtxszForm>(
        [&](TdqtxszForm *d) {
            QCOMPARE(d->nameChoice()->count(), 1);
            QCOMPARE(d->nameChoice()->currentIndex(), -1);  // none chosen
            click(d, "namesButton");
            QVERIFY(d->panel()->isVisible());
            click(d, "nameAdd");
            // The list's own editor, whether or not the window has the focus yet.
            QLineEdit *editor = nullptr;
            // An item view places its editor inside the viewport, so the view is the editor's
            // grandparent. That tells it from other line edits in the panel.
            for (QLineEdit *e : d->panel()->findChildren<QLineEdit *>())
                if (e->isVisible() && qobject_cast<QAbstractItemView *>(e->parentWidget()->parentWidget()))
                    editor = e;
            QVERIFY(editor);
            editor->insert("年卡到期");
            // Taking the name closes the panel and selects the name in the dialog. The choice
            // grows from 1 entry to 2, and the later count of 2 in 事件名称 shows that the name
            // reached the table too.
            click(d, "nameTake");
            QVERIFY(!d->panel()->isVisible());
            QCOMPARE(d->nameChoice()->currentText(), QStringLiteral("年卡到期"));
            QCOMPARE(d->nameChoice()->count(), 2);
            QCOMPARE(d->dateInput()->text(), today());
            d->remarkEdit()->setPlainText("提前打电话");
            click(d, "confirmButton");
        },
        &timedOut);
    click(&page, "增加提醒");
    QVERIFY(!timedOut);
    QCOMPARE(column(page.remindersModel(), "提醒名称"), QStringList{"年卡到期"});
    QCOMPARE(column(page.remindersModel(), "提醒备注"), QStringList{"提前打电话"});
    QCOMPARE(db.scalar("select count(*) from [事件名称]").toInt(), 2);

    // Modify by double click on the list; then delete after the question.
    whenModal<TdqtxszForm>([&](TdqtxszForm *d) {
        QCOMPARE(d->nameChoice()->currentText(), QStringLiteral("年卡到期"));
        QCOMPARE(d->remarkEdit()->toPlainText(), QStringLiteral("提前打电话"));
        d->nameChoice()->setCurrentText("疗程到期");
        click(d, "confirmButton");
    });
    page.remindersList()->setCurrentIndex(page.remindersModel()->index(0, 0));
    click(&page, "修改提醒");
    QCOMPARE(column(page.remindersModel(), "提醒名称"), QStringList{"疗程到期"});
    {
        BoxCatcher boxes;
        click(&page, "删除提醒");
        QCOMPARE(boxes.texts(), QStringList{"确定删除该提醒吗？"});
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("删除"));
    }
    QCOMPARE(page.remindersModel()->shownCount(), 0);
    QCOMPARE(f.count("到期提醒"), 0);
}

// The rows fix the order of the checks as well: a clerk without the right and without a member
// gets the message about the right, so that check comes before the one for a member. A lacking
// right shows the critical icon, a missing member the warning one.
void TestReminderWindows::consumptionPageRefusals_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<bool>("withMember");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    const QString su = schema::kSuperUser;
    QTest::newRow("add, no member") << su << QStringList{} << false << "增加提醒" << "不能增加提醒，请首先选择会员！"
                                    << int(QMessageBox::Warning);
    QTest::newRow("add, no grant before no member") << kClerk << QStringList{} << false << "增加提醒"
                                                    << "对不起，您无权进行添加提醒操作！" << int(QMessageBox::Critical);
    QTest::newRow("modify, no member") << su << QStringList{} << false << "修改提醒" << "请首先选择会员！"
                                       << int(QMessageBox::Warning);
    QTest::newRow("modify, no grant") << kClerk << QStringList{"添加提醒"} << true << "修改提醒"
                                      << "对不起，您无权进行修改提醒操作！" << int(QMessageBox::Critical);
    QTest::newRow("delete, no grant") << kClerk << QStringList{"添加提醒", "修改提醒"} << true << "删除提醒"
                                      << "对不起，您无权进行删除提醒操作！" << int(QMessageBox::Critical);
}

void TestReminderWindows::consumptionPageRefusals()
{
    QFETCH(QString, op);
    QFETCH(QStringList, granted);
    QFETCH(bool, withMember);
    QFETCH(QString, button);
    QFETCH(QString, message);
    QFETCH(int, icon);
    Fixture f;
    // A reminder exists beforehand, so the closing count of 1 catches both a row added and a row
    // deleted in spite of the refusal.
    f.ctx.db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values('1001','护理',:d,'')",
                  {{"d", QDate::currentDate()}});
    if (op == kClerk)
        f.clerk(granted);
    ConsumptionPage page(f.ctx);
    page.reset();
    page.show();
    if (withMember) {
        page.lookupEdit()->setText("1001");
        page.lookup();
    }
    BoxCatcher boxes;
    click(&page, button.toUtf8().constData());
    QCOMPARE(boxes.texts(), QStringList{message});
    QCOMPARE(int(boxes.boxes[0].icon), icon);
    QCOMPARE(f.count("到期提醒"), 1);
}

void TestReminderWindows::memberDialogDueReminders()
{
    Fixture f;
    f.ctx.db.exec("insert into [事件名称] ([事件名称]) values('护理卡到期')");
    sms::State sms;
    ThyxxForm form(f.ctx);

    // Adding a member: no card typed, then a card not saved yet.
    QVERIFY(form.prepareAdd(sms));
    {
        BoxCatcher boxes;
        click(&form, "addReminderButton");
        QCOMPARE(boxes.texts(), QStringList{"会员卡号不能为空！"});
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    }
    {
        // The card is typed but no such member is stored, so a reminder for 2001 would belong to
        // nobody; the form asks for the save first and the table stays empty.
        BoxCatcher boxes;
        setText(&form, "cardEdit", "2001");
        click(&form, "addReminderButton");
        QCOMPARE(boxes.texts(), QStringList{"请先保存会员信息，再设置到期提醒！"});
    }
    QCOMPARE(f.count("到期提醒"), 0);

    QVERIFY(form.prepareModify(sms, "1001"));
    const QDate due = QDate::currentDate().addDays(3);
    bool timedOut = false;
    // The empty name is refused with the dialog still open, so the handler goes on to choose the
    // name at index 0, the only one in the table, sets the date and confirms again.
    whenModal<TdqtxszForm>(
        [&](TdqtxszForm *d) {
            // The name is required.
            BoxSeen empty;
            answerBox(&empty);
            click(d, "confirmButton");
            QCOMPARE(empty.text, QStringLiteral("事件名称不能为空！"));
            QCOMPARE(empty.icon, QMessageBox::Critical);
            d->nameChoice()->setCurrentIndex(0);
            d->dateInput()->setDate(due);
            click(d, "confirmButton");
        },
        &timedOut);
    click(&form, "addReminderButton");
    QVERIFY(!timedOut);
    auto *list = child<QTableView>(&form, "reminderList");
    auto *model = qobject_cast<RowsModel *>(list->model());
    QCOMPARE(column(model, "事件名称"), QStringList{"护理卡到期"});
    // The date is stored as text with a time of midnight, so 13 March 2024 reads 2024-03-13
    // 00:00:00. The last check of this test cuts the value to its first 10 characters for the same
    // reason.
    QCOMPARE(f.ctx.db.scalar("select [到期时间] from [到期提醒] where [会员卡号]='1001'").toString(),
             due.toString("yyyy-MM-dd") + " 00:00:00");

    // Double click modifies the row.
    whenModal<TdqtxszForm>([&](TdqtxszForm *d) {
        QCOMPARE(d->dateInput()->text(), due.toString("yyyy-MM-dd"));
        d->dateInput()->setDate(due.addDays(1));
        click(d, "confirmButton");
    });
    list->setCurrentIndex(model->index(0, 1));
    click(&form, "modifyReminderButton");
    QCOMPARE(f.count("到期提醒"), 1);
    QCOMPARE(model->value(0, "到期时间").toString().left(10), due.addDays(1).toString("yyyy-MM-dd"));
}

void TestReminderWindows::viewerAndReport()
{
    Fixture f;
    db::Database &db = f.ctx.db;
    const QDate d0 = QDate::currentDate();
    // Due in 0, 5 and 9 days: today's view takes the first, a span of 7 days the first two, and 30
    // days all three.
    for (const auto &[card, name, days] : {std::tuple{"1001", "护理卡到期", 0}, std::tuple{"1002", "年卡到期", 5},
                                           std::tuple{"1001", "疗程到期", 9}})
        db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values(:hykh,:sjmc,:d,'请致电')",
                {{"hykh", card}, {"sjmc", name}, {"d", d0.addDays(days)}});
    TdqtxForm viewer(f.ctx);
    viewer.prepare();
    QVERIFY(viewer.todayChoice()->isChecked());
    QCOMPARE(viewer.daysEdit()->text(), QStringLiteral("0"));
    QVERIFY(viewer.daysEdit()->isReadOnly());
    QCOMPARE(column(viewer.model(), "提醒名称"), QStringList{"护理卡到期"});

    viewer.queryChoice()->setChecked(true);
    QVERIFY(!viewer.daysEdit()->isReadOnly());
    viewer.daysEdit()->setText("7");
    click(&viewer, "viewButton");
    QCOMPARE(column(viewer.model(), "提醒名称"), (QStringList{"护理卡到期", "年卡到期"}));
    // Cleared days count as 0, written back into the field. With 王 only the reminder due today is
    // left; card 1001 also has the one at 9 days, which would show as a second 1001 if the span
    // reached that far.
    viewer.daysEdit()->clear();
    setText(&viewer, "viewerText", "王");
    click(&viewer, "viewButton");
    QCOMPARE(viewer.daysEdit()->text(), QStringLiteral("0"));
    QCOMPARE(column(viewer.model(), "会员卡号"), QStringList{"1001"});

    viewer.daysEdit()->setText("30");
    viewer.textEdit()->clear();
    click(&viewer, "viewButton");
    click(&viewer, "printButton");
    QCOMPARE(f.previewed.size(), 1);
    // A reference into the hook's list: another preview appended to it could move the documents
    // and leave this one dangling.
    const report::Document &doc = f.previewed.first();
    QCOMPARE(doc.rows.size(), 3);
    QCOMPARE(doc.pageMm, QSizeF(210, 297));

    QTemporaryDir dir;
    const QString file = dir.filePath("due.pdf");
    QVERIFY(report::renderPdf(doc, file));
    QString text = run("pdftotext", {"-layout", file, "-"});
    // The layout option pads the columns with blanks, so all white space goes before the search;
    // the strings looked for must contain none themselves.
    text.remove(QRegularExpression("\\s"));
    for (const QString &s : {"到期提醒统计", "打印时间：", "会员卡号", "会员姓名", "提醒名称", "提醒时间", "联系电话",
                             "联系地址", "提醒备注", "护理卡到期", "年卡到期", "疗程到期", "13800000002", "记录数：3"})
        QVERIFY2(text.contains(s), qPrintable(s));
    QVERIFY(text.contains(d0.addDays(5).toString("yyyy-MM-dd")));
    const QString info = run("pdfinfo", {file});
    // A4 in points: 210 mm / 25.4 * 72 is 595.28 and 297 mm gives 841.89. The pattern takes these
    // and the rounded 595 x 842.
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595\\.\\d* x 841\\.\\d*|Page size:\\s+595 x 842")),
             qPrintable(info));
}

void TestReminderWindows::dailyWindowAfterLogin()
{
    Fixture f;
    db::Database &db = f.ctx.db;
    const QDate d0 = QDate::currentDate();
    // A birthday three days ahead, a weekly reminder for today and 李娜's low balance.
    db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
            "values('1001','王丽','1:未联系','5:生日提醒',:bd,'生日前3天','生日提醒','')",
            {{"bd", d0.addDays(3).toString("MMdd")}});
    QString week(7, QLatin1Char('0'));
    week[d0.dayOfWeek() - 1] = QLatin1Char('1');
    db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
            "values('1001','王丽','1:未联系','2:每周',:w,'','每周护理','')",
            {{"w", week}});

    // The two forms refer to each other, so main gets login's address and login gets main
    // afterwards. The reminder windows are given to main before loggedIn, during which the daily
    // window opens.
    TloginForm login(f.ctx, nullptr);
    TmainForm main(f.ctx, &login);
    login.setMainForm(&main);
    giveReminderWindows(main, f.ctx);

    bool timedOut = false;
    QStringList shown;
    int tab = -1;
    whenModal<TmrtxForm>(
        [&](TmrtxForm *w) {
            tab = w->tabs()->currentIndex();
            QVERIFY(w->keepCheck()->isChecked());
            QVERIFY(w->blinker()->isActive());
            for (int r = 0; r < w->eventModel()->shownCount(); ++r)
                shown << w->eventModel()->text(r, "会员姓名") + "|" + w->eventModel()->text(r, "提醒内容");
            w->reject();  // closed by its frame: the setting stays
        },
        &timedOut);
    main.loggedIn(schema::kSuperUser);
    QVERIFY(!timedOut);
    QCOMPARE(tab, 1);  // no due reminder today: "事件提醒"
    // Two stored reminders and one made from the balance: 20 is under the limit of 50, while card
    // 1001 with 300 adds no such row. The birthday 3 days off counts as due because 生日提醒天数 is 3.
    QCOMPARE(shown, (QStringList{"王丽|生日提醒", "王丽|每周护理", "李娜|余额不足，请续费！"}));
    QCOMPARE(reminders::loadSettings(db).daily, true);

    // Section 3, entry 2: the view of today's due reminders.
    db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values('1002','年卡到期',:d,'')", {{"d", d0}});
    int viewed = -1;
    main.showSection(3);
    // Entry 2 is highlighted while its window is open, and after reject the highlight is back on
    // entry 1, so the first check has to sit in the handler.
    whenModal<TdqtxForm>(
        [&](TdqtxForm *v) {
            viewed = v->model()->shownCount();
            QCOMPARE(main.highlightedEntry(), 2);
            v->reject();
        },
        &timedOut);
    main.chooseEntry(2);
    QVERIFY(!timedOut);
    QCOMPARE(viewed, 1);
    QCOMPARE(main.highlightedEntry(), 1);
}

void TestReminderWindows::dailyWindowCommands()
{
    Fixture f;
    db::Database &db = f.ctx.db;
    const QDate d0 = QDate::currentDate();
    // A member without a phone number, to show that the message list skips the empty one, and with
    // a balance of 500, which keeps the card out of the low balances.
    f.member("1003", "王芳", 500, "");
    db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values('1001','年卡到期',:d,'')", {{"d", d0}});
    db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values('1003','护理',:d,'')", {{"d", d0}});
    db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values('1002','护理',:d,'')", {{"d", d0}});
    TmrtxForm w(f.ctx);
    QVERIFY(w.prepare(d0));
    QCOMPARE(w.tabs()->currentIndex(), 0);  // due reminders today: "到期提醒"
    QCOMPARE(column(w.dueModel(), "提醒事件"), (QStringList{"年卡到期", "护理", "护理"}));
    QCOMPARE(column(w.eventModel(), "会员卡号"), QStringList{"1002"});

    // "短信": the shown tab's numbers, one a line, empty ones left out.
    QStringList sent;
    // Takes the place of what the button opens. The three due rows hold cards 1001, 1003 and 1002,
    // of which 1003 has no number, so two numbers are joined; the event tab has 1002 alone.
    w.smsOpener = [&](const QString &numbers) { sent << numbers; };
    click(&w, "smsButton");
    w.tabs()->setCurrentIndex(1);
    click(&w, "smsButton");
    QCOMPARE(sent, (QStringList{"13800000001\n13800000002", "13800000002"}));

    // "导出": the rows of the tab shown, with its columns.
    QTemporaryDir dir;
    const QString file = dir.filePath("daily.csv");
    // Returns a path instead of asking for one. It refers to the local file, so it is removed once
    // the export is done and before the test ends.
    exporting::setSaveFileHook([&](const QString &) { return file; });
    {
        BoxCatcher boxes;
        w.tabs()->setCurrentIndex(0);
        click(&w, "exportButton");
        QCOMPARE(boxes.boxes.size(), 1);
    }
    exporting::setSaveFileHook({});
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // A byte order mark would stick to the first heading, and the line end after the last row
    // would give an empty fifth piece; a heading and three rows make 4.
    const QStringList lines = QString::fromUtf8(csv.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("会员卡号,会员姓名,联系电话,提醒事件,提醒时间"));
    QVERIFY(lines[1].startsWith("1001,王丽,13800000001,年卡到期," + d0.toString("yyyy-MM-dd")));

    // "关闭" with the box unticked: no window at the next login.
    w.keepCheck()->setChecked(false);
    // The button stores the state of the box, unlike reject in dailyWindowAfterLogin, which leaves
    // the setting alone.
    click(&w, "closeButton");
    QCOMPARE(reminders::loadSettings(db).daily, false);
    QVERIFY(!w.prepare(d0));
}

void TestReminderWindows::settingsPageSaves()
{
    Fixture f;
    db::Database &db = f.ctx.db;
    // A birthday reminder still worded for 3 days: saving 5 has to rewrite the text of stored rows
    // too, which the check for 生日前5天 confirms.
    db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
            "values('1001','王丽','1:未联系','5:生日提醒','0101','生日前3天','生日提醒','')");
    ReminderSettingsPage page(f.ctx);
    page.loadSettings(QDate::currentDate());
    page.show();
    page.birthdayDaysEdit()->setText("5");
    page.balanceAmountEdit()->setText("80.5");
    page.dailyCheck()->setChecked(false);
    {
        BoxCatcher boxes;
        click(&page, "saveReminderSettings");
        QCOMPARE(boxes.texts(), QStringList{"信息保存成功！"});
    }
    const reminders::Settings s = reminders::loadSettings(db);
    QCOMPARE(s.birthdayDays, 5);
    QCOMPARE(s.balanceAmount, num::Money::fromCents(8050));
    QCOMPARE(s.daily, false);
    QCOMPARE(db.scalar("select [提醒时间] from [事件提醒]").toString(), QStringLiteral("生日前5天"));
    // An empty number of days is saved as 0 and shown as 0, so the field and the stored setting
    // agree after the save.
    page.birthdayDaysEdit()->clear();
    {
        BoxCatcher boxes;
        click(&page, "saveReminderSettings");
    }
    QCOMPARE(page.birthdayDaysEdit()->text(), QStringLiteral("0"));
    QCOMPARE(reminders::loadSettings(db).birthdayDays, 0);
}

QTEST_MAIN(TestReminderWindows)
#include "tst_reminder_windows.moc"
