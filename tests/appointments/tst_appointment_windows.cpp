// The page "预约管理" and the dialog "预约登记", driven offscreen: the keys
// of the book, dragging a block, and the grant at the window's door.

#include "appointments/AppointmentForms.h"
#include "appointments/BookGrid.h"
#include "core/AppContext.h"
#include "reports/DateInput.h"
#include "appointments/BookStatistics.h"
#include "core/ListModel.h"
#include "reminders/ReminderForms.h"
#include "tests/TestSupport.h"
#include "tests/consumption/ConsumptionFixture.h"
#include "tests/goods/ModalDriver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace appointments;

namespace {

// The ground of every test: two employees, one member and one service. The employees give the book
// its columns 0 for 甲 and 1 for 乙, which the tests address by number.
struct Session {
    TestDatabase file;
    AppContext ctx{file.dir() + QStringLiteral("/test.INI")};
    Session()
    {
        file.openIn(ctx.db);
        // The tests act as this operator, whom the window lets make and move bookings; the test of
        // the grant puts another one in his place.
        ctx.currentOperator = QStringLiteral("超级用户");
        fixture::addEmployee(ctx.db, "甲");
        fixture::addEmployee(ctx.db, "乙");
        // The telephone matters: the key test finds the member by it and not by the card.
        fixture::addMember(ctx.db, {.card = "1001", .name = "张三", .phone = "13800000001"});
        fixture::addGoods(ctx.db, {.number = "S1", .name = "剪发", .price = 100, .category = "服务类"});
    }
};

// Taken once at the start, so the tests agree on the day even if midnight passes. A day ahead,
// 10:00 still lies in the future at whatever hour they start.
const QDate kTomorrow = QDate::currentDate().addDays(1);

// Reads the file and not the page, so a test can tell what was stored from what is shown.
QString stateOf(db::Database &db, const QString &number)
{
    return db.scalar("select [预约状态] from [预约记录] where [预约编号]=:n", {{"n", number}}).toString();
}

QPoint centre(const QRect &r) { return r.center(); }

}  // namespace

class TestAppointmentWindows : public QObject {
    Q_OBJECT
private slots:
    void init() { m_watchdog.start(); }
    // Qt Test runs init() and cleanup() around every test function, so a text from the watchdog
    // fails the very test that has just run.
    void cleanup() { QVERIFY2(m_watchdog.stop().isEmpty(), qPrintable(m_watchdog.stop())); }
    void keysMakeOpenAndCancel();
    void dragMovesABlock();
    void grantIsCheckedAtTheWindow();
    void dailyWindowListsTodaysBookings();
    void statisticsWindowCountsTheRange();

private:
    ModalWatchdog m_watchdog;
};

// Takes one booking through its life by keys: made, found in the book, opened and cancelled. The
// steps build on each other, above all on the cell the cursor stands on, so their order matters.
void TestAppointmentWindows::keysMakeOpenAndCancel()
{
    Session s;
    AppointmentsPage page(s.ctx);
    page.resize(1100, 700);
    page.show();
    page.showDay(kTomorrow);
    BookGrid *grid = page.grid();
    QCOMPARE(grid->bookColumns().size(), 3);  // 甲, 乙, 不指定
    QCOMPARE(grid->bookColumns().last().title, QString("不指定"));
    grid->setFocus();
    // The slots are half hours from 9:00: slot 2 is 9:00 + 2 × 30 minutes = 10:00, slot 6 is 12:00
    // and slot 10 is 14:00.
    grid->setCurrent(0, 2);  // 甲 at 10:00
    QCOMPARE(grid->slotStart(2), 10 * 60);

    // Enter on an empty slot: a new booking there.
    bool filled = false;
    // Set up before the key is sent, because the dialog is modal and the key call does not return
    // until it is closed. The checks inside run while it is open.
    whenModal<TyydjForm>([&](TyydjForm *f) {
        QCOMPARE(f->employeeBox()->currentText(), QString("甲"));
        QCOMPARE(f->startBox()->currentText(), QString("10:00"));
        QCOMPARE(f->dateEdit()->date(), kTomorrow);
        f->cardEdit()->setFocus();
        QTest::keyClicks(f->cardEdit(), "13800000001");
        // Enter in the card field looks the member up and replaces the typed telephone with his
        // card number.
        QTest::keyClick(f->cardEdit(), Qt::Key_Return);
        QCOMPARE(f->cardEdit()->text(), QString("1001"));  // found by telephone
        QCOMPARE(f->nameEdit()->text(), QString("张三"));
        // From the card on by keys: Space ticks the service, Enter goes on to the employee.
        QCOMPARE(f->focusWidget(), f->servicesList());
        f->servicesList()->setCurrentRow(0);
        QTest::keyClick(f->servicesList(), Qt::Key_Space);
        QCOMPARE(f->chosenServices(), QStringList{"S1"});
        QTest::keyClick(f->servicesList(), Qt::Key_Return);
        QCOMPARE(f->focusWidget(), f->employeeBox());
        // Enter in the list must move the focus on and not set off the dialog's default button.
        QVERIFY(f->isVisible());
        // The booking is 60 minutes long although the service was added without a length, so it
        // ends at 11:00.
        QCOMPARE(f->endLabel()->text(), QString("11:00（共60分钟）"));
        // A failed check leaves only this lambda, so the flag tells the outer test whether the
        // dialog opened and the checks were passed.
        filled = true;
        QTest::mouseClick(f->confirmButton(), Qt::LeftButton);
    });
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(filled);
    QCOMPARE(fixture::count(s.ctx.db, "预约记录"), 1);
    const QString number = s.ctx.db.scalar("select [预约编号] from [预约记录]").toString();

    // The book re-read from the notifier: the block covers 10:00 and 10:30.
    QVERIFY(grid->currentBooking());
    QCOMPARE(grid->currentBooking()->number, number);
    QVERIFY(!grid->blockRect(number).isEmpty());
    // Slot 3 is 10:30, still inside the booking from 10:00 to 11:00, so it is found from its
    // second half too.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentSlot(), 3);
    QVERIFY(grid->currentBooking());
    // The same time in the column of 乙, who has no booking.
    QTest::keyClick(grid, Qt::Key_Right);
    QVERIFY(!grid->currentBooking());
    QTest::keyClick(grid, Qt::Key_Left);
    // From slot 3 down to slot 4. The end does not belong to the booking, so another could start
    // at 11:00.
    QTest::keyClick(grid, Qt::Key_Down);
    QVERIFY(!grid->currentBooking());  // 11:00: it has ended
    // Back to 10:30, since the Enter and Delete keys below act on the booking under the cursor.
    QTest::keyClick(grid, Qt::Key_Up);

    // Enter on the booking opens it.
    QString opened;
    whenModal<TyydjForm>([&](TyydjForm *f) {
        // Copied out while the dialog is open and compared after it has closed.
        opened = f->findChild<QLabel *>("numberValue")->text();
        QCOMPARE(f->chosenServices(), QStringList{"S1"});
        f->reject();
    });
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(opened, number);

    // Delete asks first: Cancel keeps it, OK cancels it.
    BoxSeen seen;
    // The answer is lined up before the key, as the question box holds the key call until it is
    // closed.
    answerBox(&seen, false);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(seen.text, QString("是否要取消张三 %1 10:00-11:00的预约？").arg(kTomorrow.toString("yyyy-MM-dd")));
    QCOMPARE(stateOf(s.ctx.db, number), state::kBooked);
    // One answer serves one box, so the second question needs its own.
    answerBox(&seen, true);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(stateOf(s.ctx.db, number), state::kCancelled);
    // The cancelled booking keeps its row and only its state changes, which is why the page can
    // still count it.
    QVERIFY(page.summaryLabel()->text().contains("已取消1"));
}

// Drags the same block twice, first onto a taken time and then onto a free one, and checks the
// stored booking each time.
void TestAppointmentWindows::dragMovesABlock()
{
    Session s;
    const QDateTime now = QDateTime::currentDateTime();
    const QString a = make(s.ctx.db, s.ctx.currentOperator,
                           {"1001", {}, {}, {"S1"}, "甲", kTomorrow.toString(Qt::ISODate), "10:00", {}}, now)
                          .number;
    const QString b = make(s.ctx.db, s.ctx.currentOperator,
                           {"1001", {}, {}, {"S1"}, "乙", kTomorrow.toString(Qt::ISODate), "12:00", {}}, now)
                          .number;
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    AppointmentsPage page(s.ctx);
    page.resize(1100, 700);
    page.show();
    page.showDay(kTomorrow);
    BookGrid *grid = page.grid();
    // The rectangles and mouse positions below come from the laid-out grid, so the window must be
    // on show first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Onto 乙's booking: refused, naming it; nothing moves.
    const QPoint from = centre(grid->blockRect(a));
    const QPoint onto = centre(grid->cellRect(1, 6));  // 乙 at 12:00
    BoxSeen seen;
    answerBox(&seen);
    QTest::mousePress(grid, Qt::LeftButton, {}, from);
    // Built by hand so that it carries the left button as held down, which makes the move a drag.
    // The NoButton before it says that no button changed during the move.
    QMouseEvent move(QEvent::MouseMove, onto, grid->mapToGlobal(onto), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, onto);
    // Waits for the box, since it may appear only after the release has returned.
    QTRY_VERIFY(!seen.text.isEmpty());
    QVERIFY2(seen.text.contains(b), qPrintable(seen.text));
    QCOMPARE(read(s.ctx.db, a)->employee, QString("甲"));

    // Onto 乙 at 14:00: moved, the block follows.
    const QPoint free = centre(grid->cellRect(1, 10));
    // The block's place is asked for again and not taken from the first drag. The new time, 14:00
    // to 15:00, is clear of the other booking, which ends at 13:00.
    QTest::mousePress(grid, Qt::LeftButton, {}, centre(grid->blockRect(a)));
    QMouseEvent move2(QEvent::MouseMove, free, grid->mapToGlobal(free), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move2);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, free);
    const auto moved = read(s.ctx.db, a);
    QCOMPARE(moved->employee, QString("乙"));
    QCOMPARE(timeText(moved->start), QString("14:00"));
    // The block spans two slots and the cell one, so they are tested for overlap and not for
    // equality.
    QVERIFY(grid->blockRect(a).intersects(grid->cellRect(1, 10)));
}

// An operator without the grant can open the page and see the day, but Enter on a slot brings the
// refusal in place of the dialog.
void TestAppointmentWindows::grantIsCheckedAtTheWindow()
{
    Session s;
    s.ctx.db.exec("insert into [操作人员] ([操作人员],[操作密码]) values('小王','')");
    s.ctx.db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                  "values('小王','消费管理','预约管理',0)");
    // Set before the page is built, so the page knows no other operator.
    s.ctx.currentOperator = QStringLiteral("小王");
    AppointmentsPage page(s.ctx);
    page.show();
    page.showDay(kTomorrow);
    BoxSeen seen;
    answerBox(&seen);
    QTest::keyClick(page.grid(), Qt::Key_Return);
    QCOMPARE(seen.text, QString("对不起，您无权进行预约管理操作！"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The message alone does not prove the refusal; the empty table does.
    QCOMPARE(fixture::count(s.ctx.db, "预约记录"), 0);
}

void TestAppointmentWindows::dailyWindowListsTodaysBookings()
{
    Session s;
    // Nothing else to remind of: the bookings alone open the window.
    s.ctx.db.exec("update [提醒项目] set [生日提醒]=0,[余额提醒]=0,[每日提醒]=1");
    const QDate today = QDate::currentDate();
    TmrtxForm daily(s.ctx);
    // The form gets its bookings through this function. It holds the session by reference, which
    // is fine as the session is declared first and so outlives the form.
    daily.bookingsOfDay = [&](const QDate &d) { return dayRows(s.ctx.db, d); };
    // With no booking yet there is nothing to show, so prepare() answers false.
    QVERIFY(!daily.prepare(today));
    // Written straight into the table and not through make(), with its state already set.
    s.ctx.db.exec("insert into [预约记录] ([预约编号],[会员卡号],[会员姓名],[联系电话],[员工姓名],[预约日期],[开始时间],"
                  "[结束时间],[预约状态],[备注],[消费编号],[登记时间],[操作员],[短信时间]) "
                  "values('X1','1001','张三','138','甲',:d,'20:00','21:00','已预约','','','','','')",
                  {{"d", db::dateText(today)}});
    // The booking is the one thing that changed since the call above, so it alone makes the answer
    // true.
    QVERIFY(daily.prepare(today));
    QCOMPARE(daily.tabs()->tabText(daily.tabs()->currentIndex()), QString("今日预约"));
    QCOMPARE(daily.bookingsModel()->rowCount(), 1);
    // Switched off, the window stays shut.
    s.ctx.db.exec("update [提醒项目] set [每日提醒]=0");
    // The booking is still there, so this time the switch decides.
    QVERIFY(!daily.prepare(today));
}

void TestAppointmentWindows::statisticsWindowCountsTheRange()
{
    Session s;
    const QDateTime now = QDateTime::currentDateTime();
    // Two bookings for 甲 that do not overlap and one for 乙. The member holds 10:00 with both,
    // which is accepted, as the times clash per employee.
    for (const auto &[who, start] : QList<QPair<QString, QString>>{{"甲", "10:00"}, {"甲", "12:00"}, {"乙", "10:00"}})
        QVERIFY(make(s.ctx.db, s.ctx.currentOperator,
                     {"1001", {}, {}, {"S1"}, who, kTomorrow.toString(Qt::ISODate), start, {}}, now)
                    .outcome.ok);
    TyytjForm form(s.ctx);
    form.prepare();  // today: none of them
    StatisticsPage *page = form.page();
    // A range without bookings still gives a first row, with a count of 0.
    QCOMPARE(page->model()->value(0, "预约数").toLongLong(), 0);
    page->rangeFrom()->setDate(kTomorrow);  // the first day of a range counts too
    // Both ends are the same day, so the query finds the bookings only if the first and the last
    // day both count.
    page->rangeTo()->setDate(kTomorrow);
    QVERIFY(page->runQuery());
    QCOMPARE(page->model()->text(0, "员工姓名"), QString("甲"));
    QCOMPARE(page->model()->value(0, "预约数").toLongLong(), 2);
    // The second row is 乙 with his single booking, counted here by its state.
    QCOMPARE(page->model()->value(1, "已预约").toLongLong(), 1);
}

QTEST_MAIN(TestAppointmentWindows)
#include "tst_appointment_windows.moc"
