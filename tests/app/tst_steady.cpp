// Windows keep what the operator looks at: the daily window's lists stay put
// while its bell blinks, and the member list keeps its member when it is read
// again after a recharge or a card operation.
#include "core/AppContext.h"
#include "core/MemberRoster.h"
#include "core/Schema.h"
#include "members/MemberListPage.h"
#include "reminders/ReminderForms.h"
#include "tests/TestSupport.h"

#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <list>

class TestSteady : public QObject {
    Q_OBJECT
private slots:
    void dailyListsStayWhileTheBellBlinks();
    void memberListKeepsItsMember();

private:
    QTemporaryDir m_dir;
    std::list<TestDatabase> m_data;
    std::unique_ptr<AppContext> open()
    {
        auto ctx = std::make_unique<AppContext>(m_dir.filePath(QStringLiteral("salon.INI")));
        m_data.emplace_back().openIn(ctx->db);
        return ctx;
    }
};

void TestSteady::dailyListsStayWhileTheBellBlinks()
{
    auto ctx = open();
    TmrtxForm daily(*ctx);
    daily.show();
    QVERIFY(QTest::qWaitForWindowExposed(&daily));
    auto *tabs = daily.findChild<QTabWidget *>(QStringLiteral("dailyTabs"));
    const QRect shown = tabs->geometry();
    daily.picture()->setVisible(false);  // one blink
    QApplication::processEvents();
    QTest::qWait(20);
    QCOMPARE(tabs->geometry(), shown);
    daily.picture()->setVisible(true);
    QApplication::processEvents();
    QCOMPARE(tabs->geometry(), shown);
}

void TestSteady::memberListKeepsItsMember()
{
    auto ctx = open();
    for (const char *card : {"1001", "1002", "1003", "1004"})
        ctx->db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[当前状态],[卡内余额]) values(:hykh,'某人','可用',0)"),
                     {{QStringLiteral("hykh"), QString::fromLatin1(card)}});
    MemberListPage page(*ctx);
    page.reload();
    const int row = page.model()->shownRowOf(QStringLiteral("1003"));
    QVERIFY(row >= 0);
    page.list()->selectRow(row);
    QCOMPARE(page.currentCard(), QStringLiteral("1003"));
    // A recharge reads the list again; a new member pushes rows down.
    ctx->db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[当前状态],[卡内余额]) values('1000','新人','可用',0)"));
    MemberRoster::of(ctx->db).reload();
    page.reload();
    QCOMPARE(page.currentCard(), QStringLiteral("1003"));
    QVERIFY(page.list()->selectionModel()->isRowSelected(page.list()->currentIndex().row(), {}));
}

QTEST_MAIN(TestSteady)
#include "tst_steady.moc"
