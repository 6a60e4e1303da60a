// "操作手册" in the program's own window: the installed manual with its
// contents links, on a 1366 x 768 screen.
#include "app/ManualWindow.h"

#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QtTest>

class TestManual : public QObject {
    Q_OBJECT
private slots:
    void showsTheInstalledManual();
};

void TestManual::showsTheInstalledManual()
{
    // The build puts the manual beside the executable; the window reads that copy.
    const QString path = QStringLiteral(SALON_BUILD_DIR "/readme.htm");
    QVERIFY(QFileInfo::exists(path));
    ManualWindow w;
    w.showManual(path);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("操作手册"));
    QTextBrowser *b = w.browser();
    QCOMPARE(b->source(), QUrl::fromLocalFile(path));
    QCOMPARE(b->documentTitle(), QStringLiteral("沃岚美容院管理系统 6.6版 操作手册"));
    QVERIFY(b->toPlainText().contains(QStringLiteral("开始使用：启动与登录")));
    QVERIFY(w.frameGeometry().width() <= 1366 && w.frameGeometry().height() <= 700);

    // A contents link moves within the manual; 后退 comes back, 目录 goes home.
    auto *back = w.findChild<QPushButton *>(QStringLiteral("backButton"));
    QVERIFY(!back->isEnabled());
    b->setSource(QUrl::fromLocalFile(path).resolved(QUrl(QStringLiteral("#main"))));
    QCOMPARE(b->source().fragment(), QStringLiteral("main"));
    QVERIFY(back->isEnabled());
    back->click();
    QVERIFY(b->source().fragment().isEmpty());
}

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
