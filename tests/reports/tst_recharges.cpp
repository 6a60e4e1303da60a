// Recharge statistics: the recharge list of a day range with its filters and
// sums (the command the overall statistics share), and the window "会员充值统计"
// from the hub, printed and exported.

#include "StatsFixture.h"

#include "reports/DateInput.h"
#include "reports/Export.h"
#include "reports/RechargeStatistics.h"
#include "reports/ThycztjForm.h"
#include "reports/TtjbbForm.h"
#include "reports/StatisticsWindows.h"
#include "tests/app/BoxCatcher.h"

#include "core/Numbers.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace statsfixture;

namespace {

// Checks the recharge figures at three levels: the list function called directly, the window
// driven through its fields and buttons, and what that window prints and exports. fill() stores
// six rows around one fixed day, of which the middle four belong to it, and the expected cards and
// sums are worked out from those. Window puts the form on a temporary database of its own, so no
// case sees another's rows. The last case enters through the hub and stores its own two rows,
// because a window opened there starts on the current date.
const QDate kDay(2024, 5, 31);

// Rows around one day: its first and last second count, the seconds before
// and after do not.
void fill(db::Database &db)
{
    // The two amounts are paid and credited. This row and the last one also carry amounts, so a
    // slip at either end of the day shows in the sums as well as in the cards.
    addRecharge(db, "1001", QDateTime(kDay.addDays(-1), QTime(23, 59, 59)), "现金", 1, 1, "储值充值");
    addRecharge(db, "1002", QDateTime(kDay, QTime(0, 0, 0)), "现金", 100.10, 110.10, "储值充值");
    addRecharge(db, "1003", QDateTime(kDay, QTime(12, 0, 0)), "微信", 0.20, 0.20, "计次充值");
    addRecharge(db, "2004", QDateTime(kDay, QTime(15, 30, 0)), "支付宝", 388, 388, "套餐充值");
    addRecharge(db, "2005", QDateTime(kDay, QTime(23, 59, 59)), "现金", 200.70, 250.70, "计次充值");
    addRecharge(db, "2006", QDateTime(kDay.addDays(1), QTime(0, 0, 0)), "现金", 1000, 1000, "储值充值");
}

// Keeps the order of the list, so a comparison with literal cards checks the sorting as well as
// the selection.
QStringList cardsOf(const ListRows &r)
{
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "会员卡号");
    return out;
}

// The order of the members matters: ctx needs the directory of tdb, and form needs ctx. They are
// destroyed in reverse, so the form goes before the context and the database it works on. The form
// is built before the constructor body fills and opens the database, so a case sets its range and
// runs the query itself before it looks at rows.
struct Window {
    TestDatabase tdb;
    AppContext ctx{tdb.dir() + "/t.INI"};
    ThycztjForm form{ctx};
    Window()
    {
        fill(tdb.db());
        tdb.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
    }
    StatisticsPage *page() const { return form.page(); }
    // Counts over the shown rows, so a row that was loaded but filtered out does not appear here.
    QStringList cards() const
    {
        QStringList out;
        for (int i = 0; i < page()->model()->shownCount(); ++i)
            out << page()->model()->text(i, "会员卡号");
        return out;
    }
    // Fills in the two date fields; the callers follow it with runQuery() or a click on 查询.
    void range(const QString &from, const QString &to)
    {
        page()->rangeFrom()->setText(from);
        page()->rangeTo()->setText(to);
    }
};

}  // namespace

class TestRecharges : public QObject {
    Q_OBJECT
private slots:
    void listCutsTheDayAtItsEnds();
    void listFilters_data();
    void listFilters();
    void emptyRange();
    void windowFilters_data();
    void windowFilters();
    void printedReport();
    void printedEmptyRange();
    void exportKeepsNumbers();
    void hubOpensTheWindowOnToday();
};

void TestRecharges::listCutsTheDayAtItsEnds()
{
    TestDatabase tdb;
    fill(tdb.db());
    const stats::RechargeList l = stats::rechargeList(tdb.db(), {kDay, kDay});
    QCOMPARE(cardsOf(l.rows), (QStringList{"1002", "1003", "2004", "2005"}));
    QCOMPARE(l.count(), 4);
    // Exact to the cent: 100.10 + 0.20 + 388 + 200.70
    QCOMPARE(l.paid, num::Money::fromCents(68900));
    // 110.10 + 0.20 + 388 + 250.70 = 749.00. The 60 yuan above the paid sum are the 10 extra of
    // card 1002 and the 50 extra of card 2005.
    QCOMPARE(l.credited, num::Money::fromCents(74900));
    QCOMPARE(l.credited - l.paid, num::Money::yuan(60));
    QCOMPARE(l.rows.columns, schema::columnNames("会员充值"));
}

void TestRecharges::listFilters_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("cards");
    // Expected sums are in cents. The rows below wrap them in qint64() because a test table
    // accepts only the exact type of its column, and a bare literal would be an int.
    QTest::addColumn<qint64>("paid");
    QTest::newRow("all") << "" << "" << "" << QStringList{"1002", "1003", "2004", "2005"} << qint64(68900);
    // 100.10 + 200.70 = 300.80, the two cash rows inside the day.
    QTest::newRow("cash") << "现金" << "" << "" << QStringList{"1002", "2005"} << qint64(30080);
    QTest::newRow("counts only") << "" << "计次充值" << "" << QStringList{"1003", "2005"} << qint64(20090);
    QTest::newRow("cash stored value") << "现金" << "储值充值" << "" << QStringList{"1002"} << qint64(10010);
    // The blanks around the text must be trimmed before matching; "00" is then found in all four
    // card numbers.
    QTest::newRow("card text") << "" << "" << " 00 " << QStringList{"1002", "1003", "2004", "2005"} << qint64(68900);
    QTest::newRow("card and kind") << "" << "套餐充值" << "20" << QStringList{"2004"} << qint64(38800);
    // The one 微信 row of the day is a 计次充值, so each filter matches something but the two together
    // match nothing.
    QTest::newRow("nothing matches") << "微信" << "储值充值" << "" << QStringList{} << qint64(0);
}

void TestRecharges::listFilters()
{
    QFETCH(QString, channel);
    QFETCH(QString, kind);
    QFETCH(QString, card);
    QFETCH(QStringList, cards);
    QFETCH(qint64, paid);
    TestDatabase tdb;
    fill(tdb.db());
    // The filter takes channel, kind and card in this order, and an empty string leaves its
    // condition out, as the "all" row shows.
    const stats::RechargeList l = stats::rechargeList(tdb.db(), {kDay, kDay}, {channel, kind, card});
    QCOMPARE(cardsOf(l.rows), cards);
    QCOMPARE(l.paid.cents(), paid);
}

void TestRecharges::emptyRange()
{
    TestDatabase tdb;
    fill(tdb.db());
    const stats::RechargeList l = stats::rechargeList(tdb.db(), {QDate(2023, 1, 1), QDate(2023, 12, 31)});
    QCOMPARE(l.count(), 0);
    QCOMPARE(l.paid, num::Money());
    QCOMPARE(l.credited, num::Money());
    // The columns are expected even without rows, so a caller can still build its header from an
    // empty list.
    QCOMPARE(l.rows.columns, schema::columnNames("会员充值"));
}

void TestRecharges::windowFilters_data()
{
    // Channel and kind are positions in the two combo boxes, where 0 is the entry that filters
    // nothing.
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("cards");
    QTest::newRow("all entries") << 0 << 0 << "" << QStringList{"1002", "1003", "2004", "2005"};
    QTest::newRow("现金") << 1 << 0 << "" << QStringList{"1002", "2005"};
    QTest::newRow("微信") << 2 << 0 << "" << QStringList{"1003"};
    QTest::newRow("支付宝") << 3 << 0 << "" << QStringList{"2004"};
    QTest::newRow("储值充值") << 0 << 1 << "" << QStringList{"1002"};
    QTest::newRow("计次充值") << 0 << 2 << "" << QStringList{"1003", "2005"};
    QTest::newRow("套餐充值") << 0 << 3 << "" << QStringList{"2004"};
    QTest::newRow("现金 and 储值充值") << 1 << 1 << "" << QStringList{"1002"};
    QTest::newRow("card contains") << 0 << 0 << "00" << QStringList{"1002", "1003", "2004", "2005"};
    // 现金 leaves 1002 and 2005; "1002" does not contain "20", so 2005 remains.
    QTest::newRow("card and channel") << 1 << 0 << "20" << QStringList{"2005"};
}

void TestRecharges::windowFilters()
{
    QFETCH(int, channel);
    QFETCH(int, kind);
    QFETCH(QString, card);
    QFETCH(QStringList, cards);
    Window w;
    // Three values and the entry for all; a changed list would shift the positions used in the
    // data rows.
    QCOMPARE(w.page()->choice("fkfs")->count(), 4);
    QCOMPARE(w.page()->choice("jflx")->count(), 4);
    w.range("2024-05-31", "2024-05-31");
    w.page()->choice("fkfs")->setCurrentIndex(channel);
    w.page()->choice("jflx")->setCurrentIndex(kind);
    QTest::keyClicks(w.page()->text("hykh"), card);
    QTest::mouseClick(w.page()->button("查询"), Qt::LeftButton);
    QCOMPARE(w.cards(), cards);
    // 充值类型 is loaded for the filter but not shown.
    const int kindColumn = w.page()->model()->columnIndex("充值类型");
    // The column has to be found in the model first, which proves it was loaded; the view then has
    // to hide that same column.
    QVERIFY(kindColumn >= 0);
    QVERIFY(w.page()->view()->isColumnHidden(kindColumn));
}

void TestRecharges::printedReport()
{
    Window w;
    w.range("2024-05-31", "2024-05-31");
    w.page()->choice("fkfs")->setCurrentIndex(1);  // 现金: 1002 and 2005
    QVERIFY(w.page()->runQuery());
    // Has to exist before the click, since it collects the documents that printing would otherwise
    // show in a preview.
    PreviewCatcher preview;
    QTest::mouseClick(w.page()->button("打印"), Qt::LeftButton);
    QCOMPARE(preview.docs.size(), 1);
    const report::Document &d = preview.docs.first();
    QStringList titles;
    for (const report::Column &c : d.columns)
        titles << c.title;
    QCOMPARE(titles, (QStringList{"会员卡号", "会员姓名", "会员等级", "交费日期", "付款方式", "交费金额", "实际到账", "操作员"}));
    QCOMPARE(d.rows.size(), 2);
    const QString text = pdfText(d, w.tdb.dir());
    QVERIFY2(text.contains(plain("会员充值统计表")), qPrintable(text));
    QVERIFY2(text.contains(plain("充值时间：2024-05-31 至 2024-05-31")), qPrintable(text));
    // The text is compared without layout spaces, so the cells of a row run together: date and
    // time touch, and 100.10 is followed directly by 110.10.
    QVERIFY2(text.contains("1002会员1002金卡2024-05-3100:00:00现金100.10110.10超级用户"), qPrintable(text));
    QVERIFY2(text.contains("2005会员2005金卡2024-05-3123:59:59现金200.70250.70超级用户"), qPrintable(text));
    // Sums over the two printed rows: 100.10 + 200.70 paid and 110.10 + 250.70 credited.
    QVERIFY2(text.contains(plain("记录数：2 300.80 360.80")), qPrintable(text));
    QVERIFY(!text.contains("1003"));
}

void TestRecharges::printedEmptyRange()
{
    Window w;
    // The fixture's rows lie in May and June 2024, so this range loads none of them.
    w.range("2023-01-01", "2023-01-31");
    QVERIFY(w.page()->runQuery());
    PreviewCatcher preview;
    w.page()->print();
    QCOMPARE(preview.docs.size(), 1);
    const QString text = pdfText(preview.docs.first(), w.tdb.dir());
    QVERIFY2(text.contains(plain("记录数：0")), qPrintable(text));
    QVERIFY2(!text.contains("0.00"), qPrintable(text));  // empty sums, not zeros
}

void TestRecharges::exportKeepsNumbers()
{
    Window w;
    w.range("2024-05-31", "2024-05-31");
    QVERIFY(w.page()->runQuery());
    const QString path = w.tdb.dir() + "/recharges.xlsx";
    // Stands in for the save dialog and answers with a fixed path. The hook is reset after the
    // export because the lambda refers to the local path.
    exporting::setSaveFileHook([&](const QString &) { return path; });
    BoxCatcher box;
    w.page()->exportList();
    exporting::setSaveFileHook({});
    QCOMPARE(box.texts(), QStringList{exporting::doneMessage(4, path)});
    const QString sheet = unzip(path, "xl/worksheets/sheet1.xml");
    // 交费金额 of 1002 and 实际到账 of 2005 are numbers, not text.
    QVERIFY2(sheet.contains("<v>100.1</v>"), qPrintable(sheet.left(2000)));
    QVERIFY2(sheet.contains("<v>250.7</v>"), qPrintable(sheet.left(2000)));
    const QString strings = unzip(path, "xl/sharedStrings.xml");
    QVERIFY(strings.contains("2004"));
    // 2006 was recharged at midnight of the next day, so its name must not reach the workbook; nor
    // may the header of the hidden column.
    QVERIFY2(!strings.contains("会员2006"), qPrintable(strings));
    QVERIFY(!strings.contains("充值类型"));
}

void TestRecharges::hubOpensTheWindowOnToday()
{
    TestDatabase tdb;
    // One row today and one yesterday, so the single card expected at the end shows that the hub
    // opens the window on today alone.
    addRecharge(tdb.db(), "3001", QDateTime(QDate::currentDate(), QTime(8, 0)), "微信", 50, 50, "储值充值");
    addRecharge(tdb.db(), "3002", QDateTime(QDate::currentDate().addDays(-1), QTime(8, 0)), "微信", 50, 50, "储值充值");
    AppContext ctx(tdb.dir() + "/t.INI");
    tdb.openIn(ctx.db);
    ctx.currentOperator = schema::kSuperUser;
    TtjbbForm hub(ctx);
    QVERIFY(!hub.button("会员充值统计")->isEnabled());  // no window yet
    statistics::install(ctx, &hub);
    QVERIFY(hub.hasOpener("会员充值统计"));
    for (const char *fn : {"会员情况统计", "会员消费统计", "会员充值统计", "员工提成统计"})
        QVERIFY2(hub.button(fn)->isEnabled(), fn);

    QStringList seen;
    // Queued before hub.open(), which blocks while the window is up; the lambda runs inside the
    // window's own event loop, reads it and closes it with 退出.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<ThycztjForm *>(QApplication::activeModalWidget());
        // Without the expected window nothing is recorded, and the comparison of seen below fails.
        if (!form)
            return;
        seen << form->windowTitle() << form->page()->rangeFrom()->text() << form->page()->rangeTo()->text();
        for (int i = 0; i < form->page()->model()->shownCount(); ++i)
            seen << form->page()->model()->text(i, "会员卡号");
        QTest::mouseClick(form->page()->button("退出"), Qt::LeftButton);
    });
    QVERIFY(hub.open("会员充值统计"));
    const QString today = num::dateShown(QDate::currentDate());
    QCOMPARE(seen, (QStringList{"会员充值统计", today, today, "3001"}));
    ctx.db.close();
}

QTEST_MAIN(TestRecharges)
#include "tst_recharges.moc"
