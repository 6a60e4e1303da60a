// Long exports and prints: progress reported and cancellable; a cancelled
// export leaves no file, and a file it would have replaced stays as it was.

#include "StatsFixture.h"

#include "reports/Export.h"
#include "reports/ListReport.h"
#include "reports/Progress.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProgressDialog>
#include <QtTest>

using namespace statsfixture;

namespace {

// Row r pairs the card number 100000 + r as text with the amount r * 0.5, held both as two-decimal
// text and as a number. With 5000 rows the last is r = 4999, so "104999" with "2499.50" and
// 2499.5, the values exportReportsItsProgress looks for.
exporting::Table bigTable(int rows)
{
    exporting::Table t;
    t.titles = {"会员卡号", "交费金额"};
    for (int r = 0; r < rows; ++r)
        t.rows.append({exporting::Cell{QString::number(100000 + r), {}, false},
                       exporting::Cell{QString::number(r * 0.5, 'f', 2), r * 0.5, true}});
    return t;
}

// The same two columns as bigTable, but as database rows for a RowsModel: the amount stays a plain
// double, and formatting is left to the code under test.
db::Rows bigRows(int n)
{
    db::Rows r;
    r.columns = {"会员卡号", "交费金额"};
    for (int i = 0; i < n; ++i)
        r.rows << QVariantList{QString::number(100000 + i), i * 0.5};
    return r;
}

}  // namespace

class TestLongLists : public QObject {
    Q_OBJECT
private slots:
    void cancelledExportLeavesNoFile_data();
    void cancelledExportLeavesNoFile();
    void exportReportsItsProgress_data();
    void exportReportsItsProgress();
    void tableAndReportRowsCancel();
    void paintingStopsWhenCancelled();
    void dialogOnlyForLongWork();
};

void TestLongLists::cancelledExportLeavesNoFile_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("existing");
    QTest::newRow("xlsx, new file") << "xlsx" << false;
    QTest::newRow("xlsx over an old file") << "xlsx" << true;
    QTest::newRow("csv, new file") << "csv" << false;
    QTest::newRow("csv over an old file") << "csv" << true;
}

// Each format is cancelled once with a free path and once over an old file, since success means
// something different in the two cases: an empty directory, or the old bytes untouched.
void TestLongLists::cancelledExportLeavesNoFile()
{
    QFETCH(QString, ext);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    const QString path = dir.path() + "/list." + ext;
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    // Starting at -1 keeps a callback that never ran apart from one that reported 0 rows.
    qint64 last = -1, total = 0;
    const auto err = exporting::write(bigTable(5000), path, "会员充值统计", [&](qint64 done, qint64 all) -> bool {
        last = done;
        total = all;
        // Reports below 2000 let the export go on and the one at 2000 refuses. As last must be
        // exactly 2000, a report has to fall on that count and none may follow the refusal.
        return done < 2000;
    });
    QCOMPARE(total, qint64(5000));
    QCOMPARE(err, std::optional<QString>(exporting::kCancelled));
    QCOMPARE(last, qint64(2000));
    QVERIFY(!QFile::exists(path + ".part"));
    // Counting the directory's files also catches a leftover under a name other than ".part"; the
    // 1 is the old file itself.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), existing ? 1 : 0);
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old contents"));
    }
}

void TestLongLists::exportReportsItsProgress_data()
{
    QTest::addColumn<QString>("ext");
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("csv") << "csv";
}

// Reports are expected before the first row and then during the work, not at its end: for 5000
// rows the first is 0 and the last 4500. Ten evenly spaced reports, 500 rows apart, just meet the
// lower bound of ten.
void TestLongLists::exportReportsItsProgress()
{
    QFETCH(QString, ext);
    QTemporaryDir dir;
    const QString path = dir.path() + "/list." + ext;
    QList<qint64> seen;
    const auto err = exporting::write(bigTable(5000), path, "会员充值统计", [&](qint64 done, qint64) {
        seen << done;
        return true;
    });
    QVERIFY2(!err, qPrintable(err.value_or("")));
    QCOMPARE(seen.first(), qint64(0));
    QCOMPARE(seen.last(), qint64(4500));
    QVERIFY(seen.size() >= 10);
    // An xlsx file is a zip archive, so the sheet's XML is unpacked first. The sheet must hold the
    // number 2499.5, while the csv holds the cell's text, 2499.50, and ends its last line with CR
    // LF.
    if (ext == "xlsx") {
        const QString sheet = unzip(path, "xl/worksheets/sheet1.xml");
        QVERIFY(sheet.contains("<v>2499.5</v>"));  // the last row's amount, a number
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().endsWith("104999,2499.50\r\n"));
    }
}

void TestLongLists::tableAndReportRowsCancel()
{
    RowsModel m;
    m.setRows(bigRows(4000));
    bool cancelled = false;
    // Refused at 1000 of 4000 rows, the table comes back with no rows at all, so a caller can't
    // take a partial list for a whole one; the flag tells this from a model that was empty.
    const exporting::Table t = exporting::tableOf(m, {}, [](qint64 done, qint64) { return done < 1000; }, &cancelled);
    QVERIFY(cancelled);
    QVERIFY(t.rows.isEmpty());
    // The flag is still true from the cancelled call, so the check below proves that a completed
    // call sets it back to false.
    const exporting::Table whole = exporting::tableOf(m, {}, [](qint64, qint64) { return true; }, &cancelled);
    QVERIFY(!cancelled);
    QCOMPARE(whole.rows.size(), 4000);

    report::ListReport shape;
    shape.title = "会员充值统计表";
    shape.columns = {{"会员卡号", {}}, {"交费金额", {}}};
    const report::Document d = report::listDocument(m, shape, [](qint64 done, qint64) { return done < 500; }, &cancelled);
    QVERIFY(cancelled);
    QVERIFY(d.rows.isEmpty());
    // An empty callback means nobody is asked and the list is built whole; here too the flag
    // enters as true and must come back false.
    QCOMPARE(report::listDocument(m, shape, {}, &cancelled).rows.size(), 4000);
    QVERIFY(!cancelled);
}

void TestLongLists::paintingStopsWhenCancelled()
{
    RowsModel m;
    m.setRows(bigRows(400));
    report::ListReport shape;
    shape.title = "会员充值统计表";
    shape.columns = {{"会员卡号", {}}, {"交费金额", {}}};
    report::Document d = report::listDocument(m, shape);
    QList<int> pages;
    int total = 0;
    // The painter calls this with a page index from 0 and the page count. 0 and 1 are accepted and
    // 2 is refused, so the PDF ends with two pages though three calls were made.
    d.progress = [&](int page, int n) {
        pages << page;
        total = n;
        return page < 2;
    };
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + "/cut.pdf");
    report::setUpPrinter(printer, d);
    report::paint(d, printer);
    // The full list needs more than three pages, so a two-page file can only come from the cancel
    // and not from the list running out.
    QVERIFY(total > 3);
    QCOMPARE(pages, (QList<int>{0, 1, 2}));
    const QString info = run("pdfinfo", {dir.path() + "/cut.pdf"});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\b")), qPrintable(info));
}

void TestLongLists::dialogOnlyForLongWork()
{
    QWidget parent;
    {
        // Exactly kRows rows is still short work: no dialog is made, and step() goes on answering
        // true. The block ends this object before the larger one is tried on the same parent.
        progressui::Dialog small(&parent, "正在导出…", progressui::kRows);
        QVERIFY(!parent.findChild<QProgressDialog *>());
        QVERIFY(small.step(10));
    }
    // One row above the limit is the smallest job that gets a dialog, found here as a child of the
    // parent widget.
    progressui::Dialog big(&parent, "正在导出…", progressui::kRows + 1);
    auto *dlg = parent.findChild<QProgressDialog *>();
    QVERIFY(dlg);
    QCOMPARE(dlg->labelText(), QStringLiteral("正在导出…"));
    QVERIFY(big.step(100));
    // Stands in for the user's click on cancel. From then on step(), cancelled() and the callback
    // handed to long work must all report it.
    dlg->cancel();
    QVERIFY(!big.step(200));
    QVERIFY(big.cancelled());
    QVERIFY(!big.callback()(300, 0));
}

// Supplies main() with a QApplication, which the widgets and the dialog need. The moc include
// below it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLongLists)
#include "tst_longlists.moc"
