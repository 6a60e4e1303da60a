// The selective clean-up block of the reminder settings page, driven offscreen.

#include "core/AppContext.h"
#include "core/Schema.h"
#include "reminders/ReminderSettingsPage.h"
#include "tests/TestSupport.h"
#include "tests/goods/ModalDriver.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QtTest>

namespace {

// Declaration order matters: ctx is built from file.dir(), so file comes first, and on destruction
// ctx goes before the data file it works on.
struct Session {
    TestDatabase file;
    AppContext ctx{file.dir() + QStringLiteral("/test.INI")};
    Session()
    {
        file.openIn(ctx.db);
        ctx.db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员积分],[累计消费]) values('A100','李丽',80,900)"));
        // The same four moments go into both tables, set around the end day 10 March: the first
        // day at midnight, the end day at midnight and at 15:00, and 11 March 00:00, the first
        // moment past it. A comparison that stopped at 10 March 00:00 would miss the 15:00 row.
        for (const char *day : {"2024-03-01 00:00:00", "2024-03-10 00:00:00", "2024-03-10 15:00:00", "2024-03-11 00:00:00"}) {
            ctx.db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[消费日期]) values('x','A100',:d)"),
                        {{"d", QString::fromLatin1(day)}});
            ctx.db.exec(QStringLiteral("insert into [兑换商品记录] ([会员卡号],[兑换日期]) values('A100',:d)"),
                        {{"d", QString::fromLatin1(day)}});
        }
    }
    qint64 count(const QString &table)
    {
        return ctx.db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toLongLong();
    }
    qint64 points() { return ctx.db.scalar(QStringLiteral("select [会员积分] from [会员信息] where [会员卡号]='A100'")).toLongLong(); }
};

// A check box reacts on its indicator and label only, so the click goes 5 pixels from the left
// edge at half height; the centre of a widget stretched by its layout could miss.
void tick(QCheckBox *c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, c->height() / 2)); }

}  // namespace

class TestClearingWindow : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around each test function, so a text the watchdog returns from
    // stop fails the test it was started for.
    void init() { m_watchdog.start(); }
    void cleanup()
    {
        const QString missed = m_watchdog.stop();
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
    }
    void onlyTheSuperUser();

private:
    ModalWatchdog m_watchdog;
};

void TestClearingWindow::onlyTheSuperUser()
{
    Session s;
    ReminderSettingsPage page(s.ctx);
    page.loadSettings(QDate(2024, 3, 10));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    tick(page.clearConsumptionCheck());
    tick(page.clearPointsCheck());
    page.dateEdits()[0]->setDate(QDate(2024, 3, 1));
    auto *run = page.findChild<QPushButton *>(QStringLiteral("runClearing"));
    QVERIFY(run && run->isEnabled());

    // Another operator: refused, nothing asked, nothing cleared.
    s.ctx.currentOperator = QStringLiteral("收银员甲");
    BoxSeen refused;
    // The answer has to wait before the click, because a modal box keeps mouseClick from returning
    // until it is closed.
    answerBox(&refused);
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(refused.text, QStringLiteral("只有超级用户可执行此功能！"));
    QCOMPARE(refused.icon, QMessageBox::Warning);
    QCOMPARE(s.count(QStringLiteral("消费商品")), 4);
    QCOMPARE(s.points(), 80);

    // The super user is asked first; Cancel clears nothing.
    s.ctx.currentOperator = schema::kSuperUser;
    BoxSeen cancelled;
    answerBox(&cancelled, false);
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(cancelled.caption, QStringLiteral("清除数据"));
    QCOMPARE(cancelled.text, QStringLiteral("清除后数据将不能恢复，是否确定要清除？"));
    QCOMPARE(s.count(QStringLiteral("消费商品")), 4);

    // OK: the ticked parts only; the end day counts whole.
    BoxSeen asked, done;
    // Two boxes follow from one click. The second opens after the question is answered, still
    // inside mouseClick, so its answer is arranged before OK is pressed.
    whenModal<QMessageBox>([&](QMessageBox *box) {
        asked.text = box->text();
        answerBox(&done);
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(asked.text, QStringLiteral("清除后数据将不能恢复，是否确定要清除？"));
    QCOMPARE(done.text, QStringLiteral("清除数据完成！"));
    QCOMPARE(s.count(QStringLiteral("消费商品")), 1);
    QCOMPARE(s.ctx.db.scalar(QStringLiteral("select min([消费日期]) from [消费商品]")).toString(),
             QStringLiteral("2024-03-11 00:00:00"));
    QCOMPARE(s.count(QStringLiteral("兑换商品记录")), 4);  // not ticked
    QCOMPARE(s.points(), 0);
    QCOMPARE(s.ctx.db.scalar(QStringLiteral("select [累计消费] from [会员信息] where [会员卡号]='A100'")).toDouble(), 0.0);
}

QTEST_MAIN(TestClearingWindow)
#include "tst_clearing_window.moc"
