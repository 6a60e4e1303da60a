// Reports and receipts rendered to PDF and read back: texts, page sizes,
// page breaks with the header repeated, and the summary of a list report.

#include "reports/ListReport.h"
#include "reports/ReportLayout.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Renders receipts and list reports to PDF files and reads them back with the command line tools
// pdftotext and pdfinfo, so the checks apply to the finished page and not to the document in
// memory. The helpers at the top run those tools and reduce their output to text without
// whitespace or to page count and size; the builders after them supply one receipt, one model and
// one report shape. The sizes are given in millimetres while a PDF counts in points, 72 to the
// inch of 25.4 mm, and this factor converts between them.
constexpr double kPtPerMm = 72.0 / 25.4;

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Also false when the program cannot be started. The result is then empty, so a machine
    // without the tools fails the text checks instead of hanging.
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text layer as it is; only the layout's spaces and line breaks go.
QString plain(QString s)
{
    // Takes out line breaks and the form feeds between pages as well, so expected texts must go
    // through the same function or be written without blanks.
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

QString pdfText(const QString &file, int page = 0)
{
    QStringList args = {QStringLiteral("-layout")};
    // pdftotext counts pages from 1 and takes a first and a last one; naming the same page twice
    // limits the output to it. Page 0 leaves both out and reads the whole file.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash sends the text to standard output, which is where run() picks it up.
    args << file << QStringLiteral("-");
    return plain(run(QStringLiteral("pdftotext"), args));
}

struct PdfInfo {
    // Stays 0 when the output of pdfinfo does not match, so a file that could not be read fails
    // the page count check.
    int pages = 0;
    double width = 0, height = 0;  // points
};

PdfInfo pdfInfo(const QString &file)
{
    const QString out = run(QStringLiteral("pdfinfo"), {file});
    PdfInfo info;
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    // Matches a line such as "Page size: 164 x 238 pts"; decimals are accepted too.
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    if (size.hasMatch()) {
        info.width = size.captured(1).toDouble();
        info.height = size.captured(2).toDouble();
    }
    return info;
}

// The consumption receipt as the checkout fills it.
report::Document consumptionReceipt(int lines)
{
    report::Document r = report::receipt58(lines);
    r.name = QStringLiteral("顾客消费单");
    r.title = {report::Line::centred(QStringLiteral("沃岚美容院"), 11, true), report::Line::centred(QStringLiteral("销 售 单")),
               report::Line::rule(), report::Line::left(QStringLiteral("会员姓名：张三(1001)")),
               report::Line::left(QStringLiteral("销售时间：2024-05-01 14:32")),
               report::Line::left(QStringLiteral("付款金额：￥-36.00(现金)"))};
    r.columns = {{QStringLiteral("消费项目"), 0, Qt::AlignLeft}, {QStringLiteral("数量"), 9, Qt::AlignRight},
                 {QStringLiteral("金额"), 14, Qt::AlignRight}};
    // The texts are fixed and not calculated: every line reads -1 and -12.00, and the total reads
    // -36.00 whatever the number of lines, because only the layout is checked here. The total
    // quantity does follow the lines.
    for (int i = 0; i < lines; ++i)
        r.rows << QStringList{QStringLiteral("项目%1").arg(i + 1), QStringLiteral("-1"), QStringLiteral("-12.00")};
    r.summary = {report::Line::rule(), report::Line::row({QStringLiteral("合计："), QString::number(-lines), QStringLiteral("-36.00")}),
                 report::Line::centred(QStringLiteral("谢谢光临，欢迎再次惠顾！")),
                 report::Line::left(QStringLiteral("电话：0571-88886666")),
                 report::Line::left(QStringLiteral("地址：杭州市西湖区文三路188号"))};
    return r;
}

RowsModel *rechargeModel(int rows, QObject *parent)
{
    db::Rows r;
    r.columns = {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("会员卡等级"), QStringLiteral("交费日期"),
                 QStringLiteral("付款方式"), QStringLiteral("交费金额"), QStringLiteral("实际到账"), QStringLiteral("操作员")};
    for (int i = 0; i < rows; ++i)
        r.rows << QVariantList{QStringLiteral("8%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                               QStringLiteral("金卡"), QStringLiteral("2024-05-01 09:00:00"), QStringLiteral("现金"),
                               100.0 + i, 110.0 + i, QStringLiteral("超级用户")};
    // The model belongs to the parent passed in, so callers keep a QObject alive for as long as
    // they use it.
    auto *m = new RowsModel(parent);
    m->setFormat(QStringLiteral("交费金额"), RowsModel::Format::Money);
    m->setFormat(QStringLiteral("实际到账"), RowsModel::Format::Money);
    m->setFormat(QStringLiteral("交费日期"), RowsModel::Format::Date);
    m->setRows(r);
    return m;
}

report::ListReport rechargeReport()
{
    report::ListReport s;
    s.title = QStringLiteral("会员充值统计表");
    s.headingRight = QStringLiteral("充值时间：2024-05-01 至 2024-05-01");
    // An empty title means the column is headed by its own name.
    for (const char *c : {"会员卡号", "会员姓名", "会员卡等级", "交费日期", "付款方式", "交费金额", "实际到账", "操作员"})
        s.columns << report::ListColumn{QString::fromUtf8(c), {}};
    // Changes the printed heading alone; the values still come from the model's column 会员卡等级.
    s.columns[2].title = QStringLiteral("会员等级");
    // A sum without a label goes under its column in the row with the record count; one with a
    // label gets a line of its own.
    s.sums = {{QStringLiteral("交费金额"), {}}, {QStringLiteral("实际到账"), {}}};
    return s;
}

}  // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void receiptLengthGrowsWithItsLines_data();
    void receiptLengthGrowsWithItsLines();
    void rechargeReceiptIsOneFixedPage();
    void listReportBreaksPagesWithTheHeaderRepeated();
    void listReportSummaryOverTheRowsShown();

private:
    QTemporaryDir m_dir;
};

void TestReportLayout::receiptLengthGrowsWithItsLines_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("lengthMm");
    // Each line adds 6 mm to a base of 66 mm: 66 + 3 * 6 = 84 and 66 + 12 * 6 = 138.
    QTest::newRow("empty count consumption") << 0 << 66.0;
    QTest::newRow("three lines") << 3 << 84.0;
    QTest::newRow("twelve lines") << 12 << 138.0;
}

void TestReportLayout::receiptLengthGrowsWithItsLines()
{
    QFETCH(int, lines);
    QFETCH(double, lengthMm);
    const report::Document r = consumptionReceipt(lines);
    QCOMPARE(report::receiptLengthMm(lines), lengthMm);
    const QString file = m_dir.filePath(QStringLiteral("receipt%1.pdf").arg(lines));
    QVERIFY(report::renderPdf(r, file));
    const PdfInfo info = pdfInfo(file);
    QCOMPARE(info.pages, 1);
    // The PDF writer keeps whole points: 58 mm = 164.4 pt is written as 164.
    QVERIFY2(qAbs(info.width - 58 * kPtPerMm) < 1.0, qPrintable(QString::number(info.width)));
    // For three lines, 84 mm is 238.1 points; the tolerance of one point covers the rounding to
    // whole points.
    QVERIFY2(qAbs(info.height - lengthMm * kPtPerMm) < 1.0, qPrintable(QString::number(info.height)));

    const QString text = pdfText(file);
    // With no lines the total quantity is "0" and not "-0", since an int has no negative zero.
    for (const QString &s : {QStringLiteral("沃岚美容院"), QStringLiteral("销售单"), QStringLiteral("会员姓名：张三(1001)"),
                             QStringLiteral("销售时间：2024-05-0114:32"), QStringLiteral("付款金额：￥-36.00(现金)"),
                             QStringLiteral("消费项目数量金额"), QStringLiteral("合计：") + QString::number(-lines) + QStringLiteral("-36.00"),
                             QStringLiteral("谢谢光临，欢迎再次惠顾！"), QStringLiteral("电话：0571-88886666"),
                             QStringLiteral("地址：杭州市西湖区文三路188号")})
        QVERIFY2(text.contains(plain(s)), qPrintable(s + QStringLiteral(" in ") + text));
    for (int i = 0; i < lines; ++i)
        QVERIFY(text.contains(plain(QStringLiteral("项目%1 -1 -12.00").arg(i + 1))));
    // The lines come in order, between the header and the summary.
    QVERIFY(text.indexOf(plain(QStringLiteral("数量金额"))) < text.indexOf(plain(QStringLiteral("合计："))));
}

void TestReportLayout::rechargeReceiptIsOneFixedPage()
{
    // The height is given here and does not depend on the lines added below, unlike that of the
    // consumption receipt; 76.7 mm is 217.4 points.
    report::Document r = report::receiptFixed(76.7, 3);
    r.title << report::Line::centred(QStringLiteral("沃岚美容院"), 11, true);
    const QStringList lines = {"会员卡号：1001", "会员姓名：张三", "交费金额：￥1000.00", "实际到账：￥1100.00",
                               "卡内余额：￥1350.50", "付款方式：微信", "续费时间：2024-05-01 10:05", "收 款 人：超级用户",
                               "地址：杭州市西湖区文三路188号", "电话：0571-88886666", "谢谢光临，欢迎再次惠顾！"};
    for (const QString &l : lines)
        r.title << report::Line::left(l);
    const QString file = m_dir.filePath(QStringLiteral("recharge.pdf"));
    QVERIFY(report::renderPdf(r, file));
    const PdfInfo info = pdfInfo(file);
    QCOMPARE(info.pages, 1);
    QVERIFY(qAbs(info.height - 76.7 * kPtPerMm) < 1.0);
    const QString text = pdfText(file);
    for (const QString &l : lines)
        QVERIFY2(text.contains(plain(l)), qPrintable(l));
    // In reading order the text layer is the receipt's lines, character for character.
    QStringList got = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")})
                          .split(QLatin1Char('\n'));
    got.removeAll(QString());
    // pdftotext ends a page with a form feed, which remains as an entry of its own after the
    // split.
    got.removeAll(QStringLiteral("\f"));
    QCOMPARE(got, QStringList{QStringLiteral("沃岚美容院")} + lines);
}

void TestReportLayout::listReportBreaksPagesWithTheHeaderRepeated()
{
    QObject owner;
    // Enough rows to overflow one A4 page.
    RowsModel *m = rechargeModel(95, &owner);
    const report::Document d = report::listDocument(*m, rechargeReport());
    QCOMPARE(d.rows.at(7).at(0), QStringLiteral("80007"));
    const QString file = m_dir.filePath(QStringLiteral("list.pdf"));
    QVERIFY(report::renderPdf(d, file));
    const PdfInfo info = pdfInfo(file);
    QVERIFY2(info.pages >= 2, qPrintable(QString::number(info.pages)));
    QVERIFY(qAbs(info.width - 595) < 1.0 && qAbs(info.height - 842) < 1.0);  // A4 portrait for 8 columns

    int rowsSeen = 0;
    for (int p = 1; p <= info.pages; ++p) {
        const QString t = pdfText(file, p);
        QVERIFY2(t.contains(QStringLiteral("会员卡号会员姓名会员等级交费日期付款方式交费金额实际到账操作员")), qPrintable(t));
        // Page number and total are both expected, so the total has to be known before the first
        // page is finished.
        QVERIFY(t.contains(QStringLiteral("第%1页/共%2页").arg(p).arg(info.pages)));
        // Compares two booleans, which also fails if the title is repeated on a later page; the
        // record count is tied to the last page in the same way.
        QCOMPARE(t.contains(QStringLiteral("会员充值统计表")), p == 1);
        QVERIFY2(t.contains(plain(QStringLiteral("记录数：95"))) == (p == info.pages), qPrintable(t));
        // Each card number is an 8 with four more digits, and nothing else on the page has that
        // form, so the matches added up over the pages show that no row was lost or printed twice
        // at a break.
        rowsSeen += int(t.count(QRegularExpression(QStringLiteral("8\\d{4}"))));
    }
    QCOMPARE(rowsSeen, 95);
    const QString last = pdfText(file, info.pages);
    // sum of 100..194 and of 110..204
    QVERIFY(last.contains(QStringLiteral("13965.00")));
    QVERIFY(last.contains(QStringLiteral("14915.00")));
    QVERIFY(pdfText(file, 1).contains(plain(QStringLiteral("充值时间：2024-05-01 至 2024-05-01"))));

    // More than eight columns go on landscape paper.
    report::ListReport wide = rechargeReport();
    // Two more columns make ten. They repeat columns already in the report, each with a title of
    // its own.
    wide.columns << report::ListColumn{QStringLiteral("会员卡号"), QStringLiteral("卡号")}
                 << report::ListColumn{QStringLiteral("会员姓名"), QStringLiteral("姓名")};
    const QString wideFile = m_dir.filePath(QStringLiteral("wide.pdf"));
    QVERIFY(report::renderPdf(report::listDocument(*m, wide), wideFile));
    QVERIFY(qAbs(pdfInfo(wideFile).width - 842) < 1.0);
}

void TestReportLayout::listReportSummaryOverTheRowsShown()
{
    QObject owner;
    RowsModel *m = rechargeModel(5, &owner);
    // The paid amounts are 100 to 104, so the filter keeps the rows with 103 and 104. Their sums
    // are 207, and 227 for the credited 113 and 114.
    m->setFilter([](const RowsModel &model, int row) {
        return model.sourceValue(row, QStringLiteral("交费金额")).toDouble() >= 103;
    });
    report::ListReport shape = rechargeReport();
    shape.sums << report::ListSum{QStringLiteral("交费金额"), QStringLiteral("金额合计：")};
    report::Document d = report::listDocument(*m, shape);
    QCOMPARE(d.rows.size(), 2);
    // The model holds "2024-05-01 09:00:00"; the document takes the formatted text, without the
    // time.
    QCOMPARE(d.rows.at(0).at(3), QStringLiteral("2024-05-01"));
    QCOMPARE(d.rows.at(1).at(5), QStringLiteral("104.00"));
    QCOMPARE(d.summary.at(0).cells.value(0), QStringLiteral("记录数：2"));
    QCOMPARE(d.summary.at(0).cells.value(5), QStringLiteral("207.00"));
    QCOMPARE(d.summary.at(0).cells.value(6), QStringLiteral("227.00"));
    QCOMPARE(d.summary.at(1).text, QStringLiteral("金额合计：207.00"));

    // No row shown: a count of 0 and empty sums.
    m->setFilter([](const RowsModel &, int) { return false; });
    d = report::listDocument(*m, rechargeReport());
    QVERIFY(d.rows.isEmpty());
    // The row keeps one cell for each of the eight columns, so the sums stay under their columns
    // even when they are empty.
    QCOMPARE(d.summary.at(0).cells, (QStringList{QStringLiteral("记录数：0"), {}, {}, {}, {}, {}, {}, {}}));
    const QString file = m_dir.filePath(QStringLiteral("empty.pdf"));
    QVERIFY(report::renderPdf(d, file));
    QVERIFY(pdfText(file).contains(plain(QStringLiteral("记录数：0"))));
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
