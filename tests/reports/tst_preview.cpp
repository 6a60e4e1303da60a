// The print preview's controls and the report hub's buttons.

#include "core/AppContext.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "reports/ReportLayout.h"
#include "reports/TVarnPreview.h"
#include "reports/TtjbbForm.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <QToolButton>

// Drives the print preview window and the report hub as a user would, through their actions,
// slider and buttons, and checks what they show afterwards. The preview tests build a report
// document, open it in a preview and compare zoom, page number, printer layout or window lifetime
// after each step. The hub tests check the button grid, then the path from a click through the
// permission check to the function registered for that report. Modal windows block the code that
// opens them, so a timer started beforehand has to answer them from inside their own event loop.
Q_DECLARE_METATYPE(report::Document)

namespace {

// Answers message boxes while a test is blocked by them. Every 20 ms it looks at the active modal
// widget, and if that is a QMessageBox it notes the text and presses Ok, so a box caught this way
// must have an Ok button. Other modal windows are left alone.
struct BoxCatcher {
    QStringList texts;
    QTimer timer;
    BoxCatcher()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // The text is read before the click, since the click ends the box and its owner
                // may then destroy it.
                texts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        // The timer runs for as long as the catcher lives, so one instance can collect several
        // boxes in order.
        timer.start();
    }
};

// A list that just runs onto a third A4 page.
report::Document threePages()
{
    report::Document d = report::a4List(QStringLiteral("测试报表"));
    d.title << report::Line::centred(QStringLiteral("测试报表"), 16, true);
    d.columns = {{QStringLiteral("序号")}, {QStringLiteral("名称")}};
    QPrinter printer(QPrinter::HighResolution);
    // The page count depends on paper and margins, so the printer gets the report's own setup
    // before anything is counted.
    report::setUpPrinter(printer, d);
    // Rows are added one at a time and the pages recounted, so no row count has to be fixed here
    // and a change of font or margins still ends at exactly three pages. The size is read before
    // the row goes in, so the first row is numbered 1.
    while (report::pageCount(d, printer) < 3)
        d.rows << QStringList{QString::number(d.rows.size() + 1), QStringLiteral("第%1行").arg(d.rows.size() + 1)};
    return d;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. The slot ending in _data is not a
// test of its own: it fills the table for the slot of the same name, which then runs once per row.
class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void zoomFollowsTheSlider();
    void firstFitToHeightFits();
    void fitsTheScreen();
    void printerSetupKeepsTheReportsPage_data();
    void printerSetupKeepsTheReportsPage();
    void pageButtons();
    void everyControlIsThere();
    void closeDestroysThePreview();
    void previewHookTakesTheDocument();
    void hubButtonsInOrder();
    void hubRunsThePermissionCheckFirst();
};

void TestPreview::zoomFollowsTheSlider()
{
    auto *p = new TVarnPreview(report::receipt58(2));
    p->show();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QCOMPARE(p->zoomSlider()->minimum(), 0);
    QCOMPARE(p->zoomSlider()->maximum(), 100);
    // Slider steps are worth two percent each, so 33 stands for 66 %, 50 for 100 % and 80 for 160
    // %.
    QCOMPARE(p->zoomSlider()->value(), 33);
    QCOMPARE(p->zoomPercent(), 66);
    p->zoomSlider()->setValue(50);
    QCOMPARE(p->zoomPercent(), 100);
    p->zoomSlider()->setValue(80);
    QCOMPARE(p->zoomPercent(), 160);

    // The slider was left at 80, so this also checks that a zoom set by an action moves the slider
    // back to 50.
    p->action(QStringLiteral("按实际大小显示"))->trigger();
    QCOMPARE(p->zoomPercent(), 100);
    QCOMPARE(p->zoomSlider()->value(), 50);
    p->action(QStringLiteral("按页面宽度显示"))->trigger();
    QCOMPARE(p->previewWidget()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    // Kept before the mode changes, because the next action overwrites the zoom it is compared
    // with.
    const int width = p->zoomPercent();
    p->action(QStringLiteral("按页面高度显示"))->trigger();
    QCOMPARE(p->previewWidget()->zoomMode(), QPrintPreviewWidget::FitInView);
    // A narrow receipt: fitting the whole page shows it smaller than fitting its width.
    QVERIFY2(p->zoomPercent() < width, qPrintable(QStringLiteral("%1 %2").arg(p->zoomPercent()).arg(width)));
    delete p;
}

// The first click on "按页面高度显示" fits the page at once, as it does
// after another zoom was chosen, also while the small receipt is wholly in view.
void TestPreview::firstFitToHeightFits()
{
    auto *p = new TVarnPreview(report::receipt58(2));
    p->show();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    // Pending show and layout events are handled first, so the starting zoom is read from a
    // settled window.
    QCoreApplication::processEvents();
    const int start = p->zoomPercent();
    p->action(QStringLiteral("按页面高度显示"))->trigger();
    QCoreApplication::processEvents();
    const int first = p->zoomPercent();
    // Going through 100 % makes the second fit start from a different zoom than the first, so
    // equal results show that the fit does not depend on what came before.
    p->action(QStringLiteral("按实际大小显示"))->trigger();
    p->action(QStringLiteral("按页面高度显示"))->trigger();
    QCoreApplication::processEvents();
    const int again = p->zoomPercent();
    QCOMPARE(p->previewWidget()->zoomMode(), QPrintPreviewWidget::FitInView);
    QVERIFY2(first > start, qPrintable(QStringLiteral("%1 %2").arg(first).arg(start)));
    QCOMPARE(first, again);
    // The slider ends at 100, which is 200 %, so larger zooms are clamped. A fit of 133 % gives
    // 66.5 and rounds to 67, while 250 % would give 125 and stays at 100.
    QCOMPARE(p->zoomSlider()->value(), std::min(100, int(std::lround(again / 2.0))));
    delete p;
}

// On a 1366 x 768 screen the preview, not maximised, keeps to the usable room.
void TestPreview::fitsTheScreen()
{
    TVarnPreview p(report::receipt58(2));
    // The preview lives on the stack here, so closing it must not delete it as well.
    p.setAttribute(Qt::WA_DeleteOnClose, false);
    p.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    p.setWindowState(Qt::WindowNoState);
    QVERIFY2(p.height() <= 700, qPrintable(QString::number(p.height())));
    QVERIFY(p.width() <= 1366);
}

void TestPreview::printerSetupKeepsTheReportsPage_data()
{
    // A report::Document can be a column type only because it is declared as a metatype above.
    QTest::addColumn<report::Document>("doc");
    QTest::newRow("58 mm receipt") << report::receipt58(2);
    report::Document wide = report::a4List(QStringLiteral("横向报表"));
    // Landscape is expressed by the page size itself, with the width larger than the height.
    wide.pageMm = QSizeF(297, 210);
    QTest::newRow("A4 landscape list") << wide;
}

// "打印机和页面设置" confirmed as it is offers the printer's own paper; the
// report keeps its paper, orientation and margins, the choices made in the
// dialog (here three copies to a file) stay, and the print comes out on the
// report's paper.
void TestPreview::printerSetupKeepsTheReportsPage()
{
    QFETCH(report::Document, doc);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/out.pdf");
    auto *p = new TVarnPreview(doc);
    // With a file name set, the print goes to a PDF that can be measured afterwards, and no real
    // printer is needed.
    p->printer()->setOutputFileName(file);
    // A second printer set up straight from the document serves as the reference for the layout
    // that must survive the dialog.
    QPrinter own(QPrinter::HighResolution);
    report::setUpPrinter(own, doc);

    bool seen = false;
    QTimer driver;
    // printerSetup() returns only when its dialog is closed, so the timer is started before the
    // call and acts from within the dialog's event loop. Until the dialog is up, each tick simply
    // returns.
    connect(&driver, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before accepting, so that no later tick can touch the dialog again while it
        // closes.
        driver.stop();
        seen = true;
        if (auto *copies = dlg->findChild<QSpinBox *>(QStringLiteral("copies")))
            copies->setValue(3);
        dlg->accept();
    });
    driver.start(20);
    p->printerSetup();
    // Without this check the test could pass its layout comparisons although no dialog had ever
    // appeared.
    QVERIFY(seen);
    const QPageLayout got = p->printer()->pageLayout();
    const QPageLayout want = own.pageLayout();
    QCOMPARE(got.pageSize().size(QPageSize::Millimeter), want.pageSize().size(QPageSize::Millimeter));
    QCOMPARE(got.orientation(), want.orientation());
    QCOMPARE(got.margins(QPageLayout::Millimeter), want.margins(QPageLayout::Millimeter));
    QCOMPARE(p->printer()->outputFileName(), file);
    QCOMPARE(p->printer()->copyCount(), 3);

    p->printReport();
    QProcess info;
    // The size is read from the written file by the external program pdfinfo, which must be on the
    // path; if it cannot be started, the wait fails.
    info.start(QStringLiteral("pdfinfo"), {file});
    QVERIFY(info.waitForFinished(10000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(out);
    QVERIFY2(m.hasMatch(), qPrintable(out));
    const QSizeF mm = doc.pageMm;  // as the report lays it out, width x height
    // PDF sizes are in points, 72 to the inch, and an inch is 25.4 mm. A width of 841.89 points
    // gives 841.89 / 72 * 25.4 = 297.0 mm. Half a millimetre is allowed for rounding.
    QVERIFY2(qAbs(m.captured(1).toDouble() / 72 * 25.4 - mm.width()) < 0.5, qPrintable(m.captured(0)));
    QVERIFY2(qAbs(m.captured(2).toDouble() / 72 * 25.4 - mm.height()) < 0.5, qPrintable(m.captured(0)));
    delete p;
}

void TestPreview::pageButtons()
{
    auto *p = new TVarnPreview(threePages());
    p->show();
    QCOMPARE(p->pageCount(), 3);
    QCOMPARE(p->currentPage(), 1);
    struct Step {
        const char *hint;
        int page;
    };
    // Each step starts from the page the previous one left, so the order matters. The first step
    // goes back from page 1 and stays there, and the third "后一页" stays on page 3, which covers
    // both ends.
    const Step steps[] = {{"前一页", 1}, {"后一页", 2}, {"后一页", 3}, {"后一页", 3},
                          {"前一页", 2}, {"第一页", 1}, {"最后一页", 3}, {"第一页", 1}};
    for (const Step &s : steps) {
        p->action(QString::fromUtf8(s.hint))->trigger();
        QCOMPARE(p->currentPage(), s.page);
    }
    delete p;
}

void TestPreview::everyControlIsThere()
{
    TVarnPreview p(report::receipt58(0));
    QCOMPARE(p.windowTitle(), QStringLiteral("打印预览"));
    // The window is already marked maximised by its constructor, as it is never shown in this
    // test.
    QVERIFY(p.windowState() & Qt::WindowMaximized);
    for (const char *hint : {"按页面高度显示", "按页面宽度显示", "按实际大小显示", "第一页", "前一页", "后一页",
                             "最后一页", "打印机和页面设置", "打印", "关闭"}) {
        QAction *a = p.action(QString::fromUtf8(hint));
        QVERIFY2(a && !a->icon().isNull(), hint);
    }
    QCOMPARE(p.zoomSlider()->toolTip(), QStringLiteral("任意比例调节"));
}

void TestPreview::closeDestroysThePreview()
{
    QPointer<TVarnPreview> p = new TVarnPreview(report::receipt58(1));
    p->show();
    p->action(QStringLiteral("关闭"))->trigger();
    // A QPointer turns null when its object is destroyed. Deletion on close is deferred to the
    // event loop, so the check keeps running events until it happens or times out.
    QTRY_VERIFY(p.isNull());

    // report::preview() runs it modally; "关闭" ends it and nothing is left.
    QTimer::singleShot(50, [] {
        auto *w = qobject_cast<TVarnPreview *>(QApplication::activeModalWidget());
        QVERIFY(w);
        w->action(QStringLiteral("关闭"))->trigger();
    });
    report::preview(report::receipt58(1));
    // Deferred deletions normally wait for the event loop, so they are carried out here before the
    // remaining windows are looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList tops = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(tops.begin(), tops.end(), [](QWidget *w) { return qobject_cast<TVarnPreview *>(w); }));
}

void TestPreview::previewHookTakesTheDocument()
{
    QString seen;
    report::setPreviewHook([&](const report::Document &d) { seen = d.name; });
    report::Document d = report::receipt58(0);
    d.name = QStringLiteral("顾客消费单");
    report::preview(d);
    // The hook holds a reference to the local string, and a failing comparison leaves the function
    // at once, so the hook is removed before the result is checked.
    report::setPreviewHook({});
    QCOMPARE(seen, QStringLiteral("顾客消费单"));
}

void TestPreview::hubButtonsInOrder()
{
    TestDatabase tdb;
    AppContext ctx(tdb.dir() + QStringLiteral("/t.INI"));
    TtjbbForm hub(ctx);
    QCOMPARE(hub.windowTitle(), QStringLiteral("统计报表"));
    const QStringList expected = {"会员情况统计", "会员消费统计", "会员充值统计", "兑换商品统计",
                                  "库存商品统计", "商品消费统计", "综合统计",     "员工提成统计", "预约统计"};
    QCOMPARE(TtjbbForm::functions(), expected);
    auto *grid = qobject_cast<QGridLayout *>(hub.layout());
    QVERIFY(grid);
    for (int i = 0; i < expected.size(); ++i) {
        // The grid is filled row by row with four buttons to a row: index 5 is row 1, column 1,
        // and the ninth button, index 8, starts row 2.
        auto *b = qobject_cast<QToolButton *>(grid->itemAtPosition(i / 4, i % 4)->widget());
        QVERIFY(b);
        QCOMPARE(b->text(), expected[i]);
        QVERIFY(!b->icon().isNull());
        QCOMPARE(b, hub.button(expected[i]));
    }
}

void TestPreview::hubRunsThePermissionCheckFirst()
{
    TestDatabase tdb;
    // The operator gets two rows of rights, 0 refusing one report and 1 granting the other, so
    // both outcomes are tested with the same user.
    tdb.db().exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values('小李','')"));
    tdb.db().exec(QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                                 "values('小李','统计报表','会员充值统计',0)"));
    tdb.db().exec(QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                                 "values('小李','统计报表','综合统计',1)"));
    AppContext ctx(tdb.dir() + QStringLiteral("/t.INI"));
    tdb.openIn(ctx.db);
    ctx.currentOperator = QStringLiteral("小李");
    TtjbbForm hub(ctx);
    QStringList opened;
    for (const QString &fn : {QStringLiteral("会员充值统计"), QStringLiteral("综合统计")})
        hub.setOpener(fn, [&opened, fn, &hub](QWidget *parent) {
            // The name is captured by copy because the loop variable is gone when the button is
            // clicked; the opener also receives the hub as parent for its window.
            QCOMPARE(parent, &hub);
            opened << fn;
        });

    // Must exist before the click, since the refusal box is dismissed from its timer while the
    // click is still being handled.
    BoxCatcher box;
    QTest::mouseClick(hub.button(QStringLiteral("会员充值统计")), Qt::LeftButton);
    QCOMPARE(box.texts, QStringList{permissions::denialMessage(QStringLiteral("会员充值统计"))});
    QVERIFY(opened.isEmpty());

    QTest::mouseClick(hub.button(QStringLiteral("综合统计")), Qt::LeftButton);
    QCOMPARE(opened, QStringList{QStringLiteral("综合统计")});

    // No window registered yet: the check runs, nothing opens, nothing is shown.
    QVERIFY(hub.open(QStringLiteral("库存商品统计")));
    QCOMPARE(box.texts.size(), 1);

    // The super user passes a refused grant.
    ctx.currentOperator = schema::kSuperUser;
    QVERIFY(hub.open(QStringLiteral("会员充值统计")));
    QCOMPARE(opened.last(), QStringLiteral("会员充值统计"));
    ctx.db.close();
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
