// Till receipts of saved consumption records, rendered to PDF and read back:
// the texts of every band in order, one page of 58 × (66 + 6 per line) mm.

#include "consumption/Receipts.h"
#include "core/Database.h"
#include "tests/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

// Returns what the tool wrote to standard output, read as UTF-8. A tool that cannot be started or
// runs longer than 20 seconds gives an empty string, and the exit code is not looked at, so a
// failure shows as missing text in the caller's checks.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text layer as it is; only the layout's spaces and line breaks go.
QString plain(QString s)
{
    // Also takes out the form feed pdftotext puts at the end of a page. Without the Unicode option
    // \s matches ASCII white space, so a full-width space would stay.
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The defaults stand for failure: a document that could not be rendered has 0 pages and no text,
// so a comparison of the page count with 1 fails first.
struct Pdf {
    QString text;
    int pages = 0;
    double width = 0, height = 0;  // points
};

Pdf rendered(const report::Document &doc, const QString &file)
{
    Pdf pdf;
    if (!report::renderPdf(doc, file))
        return pdf;
    // With -layout the cells of a row stay side by side in one line, which keeps name, quantity
    // and amount in order; the last argument sends the text to standard output instead of a file.
    pdf.text = plain(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}));
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Reads a line such as "Page size: 164.41 x 238.11 pts". Without a match width and height stay
    // 0 and the size checks fail.
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    pdf.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
    if (size.hasMatch()) {
        pdf.width = size.captured(1).toDouble();
        pdf.height = size.captured(2).toDouble();
    }
    return pdf;
}

// rate is the factor the price is charged at, and amount the sum after it, 88 × 0.9 × 1 = 79.2.
// amount is written as given, not worked out, so the caller must keep it consistent.
struct Item {
    const char *name;
    double price, rate, quantity, amount;
};

// remaining goes to 剩余次数, the figure a count receipt prints behind 剩余.
void addMember(db::Database &db, const QString &card, const QString &name, int remaining)
{
    db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[当前状态],[剩余次数]) "
                           "values(:hykh,:hyxm,'普通会员','不优惠','可用',:sycs)"),
            {{"hykh", card}, {"hyxm", name}, {"sycs", remaining}});
}

// A record and its lines as the checkout and the count consumption write them.
void addRecord(db::Database &db, const QString &xfbh, const QString &card, const QString &name, const QString &when,
               double amount, const QString &method, int counts, const QList<Item> &items)
{
    // The columns for the parts per payment channel are not written here; a joint bill gets them
    // from an update afterwards.
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                           "[所得积分],[操作员],[消费备注],[付款方式],[结帐状态],[消费次数]) "
                           "values(:xfbh,:hykh,:hyxm,'普通会员',:xfrq,:xfje,0,'超级用户','',:fkfs,'已结帐',:xfcs)"),
            {{"xfbh", xfbh}, {"hykh", card}, {"hyxm", name}, {"xfrq", when}, {"xfje", amount}, {"fkfs", method},
             {"xfcs", counts}});
    // mark numbers the lines from 1 and also makes the goods number, so the first line gets 001
    // and 1. Braced initialisers are evaluated from left to right, so spbh reads mark before bjbh
    // raises it.
    int mark = 1;
    for (const Item &it : items)
        db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[会员姓名],[消费日期],[商品编号],[商品名称],"
                               "[单价],[数量],[合计金额],[折扣率],[折后金额],[标记编号]) "
                               "values(:xfbh,:hykh,:hyxm,:xfrq,:spbh,:spmc,:dj,:sl,:hjje,:zkl,:zhje,:bjbh)"),
                {{"xfbh", xfbh}, {"hykh", card}, {"hyxm", name}, {"xfrq", when},
                 {"spbh", QStringLiteral("%1").arg(mark, 3, 10, QLatin1Char('0'))}, {"spmc", QString::fromUtf8(it.name)},
                 {"dj", it.price}, {"sl", it.quantity}, {"hjje", it.price * it.quantity}, {"zkl", it.rate},
                 {"zhje", it.amount}, {"bjbh", mark++}});
}

// Each fragment must come after the one before it.
QString missingInOrder(const QString &text, const QStringList &fragments)
{
    // at stands behind the last fragment found, so two fragments cannot share characters. The
    // result is the first fragment that is absent or comes too early; an empty result means that
    // all were found in order.
    qsizetype at = 0;
    for (const QString &f : fragments) {
        // The text has lost its spaces, so the fragment must lose them too: "面部护理 1 79.20" is
        // looked for as 面部护理179.20.
        const qsizetype i = text.indexOf(plain(f), at);
        if (i < 0)
            return f;
        at = i + plain(f).size();
    }
    return {};
}

}  // namespace

// Qt Test runs init() before each test function and again before each row of its _data() table, so
// a case can change the shop, the member or the records without disturbing the next one.
class TestReceipts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void bandsAndPageOfASavedRecord_data();
    void bandsAndPageOfASavedRecord();
    void savedReceiptTextIsItsLines_data();
    void savedReceiptTextIsItsLines();
    void reprintNamesTheMemberShownAndTodaysCounts();
    void headingOfASaleAndAReturn();
    void jointReceiptListsItsParts_data();
    void jointReceiptListsItsParts();
    void afterCheckoutTheCheckoutsClockIsPrinted();
    void longShopTextsStayOnOnePage();
    void printHandsTheCopiesToThePreview();
    void copiesField_data();
    void copiesField();

private:
    // Database of the current case. Since init() replaces it, both rows of the joint receipt test
    // can add the same number 20240308001.
    std::unique_ptr<TestDatabase> m_db;
    // One directory for the whole run, deleted with the test object. The cases share it, so the
    // file names carry the record number or the data tag.
    QTemporaryDir m_dir;
};

void TestReceipts::init()
{
    m_db = std::make_unique<TestDatabase>();
    db::Database &db = m_db->db();
    // There is no where clause: the texts go into the rows the table already has, so the new
    // database must bring one.
    db.exec(QStringLiteral("update [用户信息] set [用户名称]='沃岚美容院',[联系电话]='0571-88886666',"
                           "[联系地址]='杭州市西湖区文三路188号'"));
    // The 9 counts come back as 剩余9次 on the count receipts.
    addMember(db, QStringLiteral("1001"), QStringLiteral("张三"), 9);
    // The bill amount was taken down from 137.20 by hand before confirming.
    addRecord(db, QStringLiteral("20240305001"), QStringLiteral("1001"), QStringLiteral("张三"),
              QStringLiteral("2024-03-05 14:07:33"), 130, QStringLiteral("储值卡"), 0,
              {{"面部护理", 88, 0.9, 1, 79.2}, {"精华液", 30, 0.8, 2, 48}, {"修眉", 20, 1, 0.5, 10}});
    addRecord(db, QStringLiteral("20240305002"), QStringLiteral("0000"), QStringLiteral("无卡客户"),
              QStringLiteral("2024-03-05 15:20:00"), 25, QStringLiteral("现金"), 0, {{"洗发", 25, 1, 1, 25}});
    // A return is saved with quantity and amount below zero: 30 × 0.8 × -2 = -48.
    addRecord(db, QStringLiteral("20240305003"), QStringLiteral("1001"), QStringLiteral("张三"),
              QStringLiteral("2024-03-05 16:45:10"), -48, QStringLiteral("现金"), 0, {{"精华液", 30, 0.8, -2, -48}});
    // The 3 counts are the record's own figure and equal the quantities of its lines, 2 + 1; no
    // money is involved.
    addRecord(db, QStringLiteral("20240306001"), QStringLiteral("1001"), QStringLiteral("张三"),
              QStringLiteral("2024-03-06 09:05:00"), 0, QStringLiteral("计次消费"), 3,
              {{"面部护理", 0, 1, 2, 0}, {"肩颈按摩", 0, 1, 1, 0}});
    // Without lines the page has its smallest height, 66 mm.
    addRecord(db, QStringLiteral("20240306002"), QStringLiteral("1001"), QStringLiteral("张三"),
              QStringLiteral("2024-03-06 09:30:00"), 0, QStringLiteral("计次消费"), 0, {});
}

void TestReceipts::bandsAndPageOfASavedRecord_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("docName");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("texts");
    const QStringList shop = {"沃岚美容院", "销 售 单"};
    const QStringList foot = {"谢谢光临，欢迎再次惠顾！", "电话：0571-88886666", "地址：杭州市西湖区文三路188号"};

    // The payment line shows the record's 130.00, while 合计 adds up the lines: 79.20 + 48.00 +
    // 10.00 = 137.20 for 1 + 2 + 0.5 = 3.5 pieces. The two must not be mixed up.
    QTest::newRow("member bill of three lines")
        << "20240305001" << "顾客消费单" << 3
        << shop + QStringList{"会员姓名：张三(1001)", "销售时间：2024-03-05 14:07", "付款金额：￥130.00(储值卡)",
                              "消费项目 数量 金额", "面部护理 1 79.20", "精华液 2 48.00", "修眉 0.5 10.00",
                              "合计： 3.5 137.20"} + foot;
    QTest::newRow("walk-in bill")
        << "20240305002" << "顾客消费单" << 1
        << shop + QStringList{"会员姓名：无卡客户(0000)", "销售时间：2024-03-05 15:20", "付款金额：￥25.00(现金)",
                              "消费项目 数量 金额", "洗发 1 25.00", "合计： 1 25.00"} + foot;
    // The expected texts may leave lines out as long as the order holds; the sale time and the
    // column titles are skipped here.
    QTest::newRow("return")
        << "20240305003" << "顾客消费单" << 1
        << QStringList{"沃岚美容院", "退 货 单"} + QStringList{"会员姓名：张三(1001)", "付款金额：￥-48.00(现金)", "精华液 -2 -48.00",
                              "合计： -2 -48.00"} + foot;
    QTest::newRow("count consumption")
        << "20240306001" << "消费次数单" << 2
        << shop + QStringList{"会员姓名：张三(1001)", "销售时间：2024-03-06 09:05", "本次消费：3次(剩余9次)",
                              "消费项目 次数", "面部护理 2", "肩颈按摩 1", "合计： 3"} + foot;
    QTest::newRow("empty count consumption")
        << "20240306002" << "消费次数单" << 0
        << shop + QStringList{"本次消费：0次(剩余9次)", "消费项目 次数", "合计： 0"} + foot;
}

void TestReceipts::bandsAndPageOfASavedRecord()
{
    QFETCH(QString, number);
    QFETCH(QString, docName);
    QFETCH(int, lines);
    QFETCH(QStringList, texts);

    // A number without a record gives no document, so doc has to be checked before it is
    // dereferenced.
    const std::optional<report::Document> doc = receipts::reprint(m_db->db(), number);
    QVERIFY(doc);
    QCOMPARE(doc->name, docName);
    QCOMPARE(doc->rows.size(), lines);

    const Pdf pdf = rendered(*doc, m_dir.filePath(number + QStringLiteral(".pdf")));
    QCOMPARE(pdf.pages, 1);
    QVERIFY2(qAbs(pdf.width - 58 * kPtPerMm) <= 1, qPrintable(QString::number(pdf.width)));
    // Three lines give 84 mm, about 238.11 points. A tolerance of one point allows for rounding,
    // while a line too many or too few, 6 mm or about 17 points, still fails.
    QVERIFY2(qAbs(pdf.height - (66 + 6 * lines) * kPtPerMm) <= 1, qPrintable(QString::number(pdf.height)));
    const QString missing = missingInOrder(pdf.text, texts);
    QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" not in order in: ") + pdf.text));
    if (docName == receipts::kCountTitle)
        QVERIFY(!pdf.text.contains(QStringLiteral("金额")));
}

void TestReceipts::savedReceiptTextIsItsLines_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("member bill") << "20240305001";  // 面部护理, 金额 …
    QTest::newRow("walk-in bill") << "20240305002";  // 无卡客户
    QTest::newRow("count consumption") << "20240306001";
}

// A saved receipt can be searched for its words: the PDF's text, line by
// line in reading order, is the receipt's lines character for character.
void TestReceipts::savedReceiptTextIsItsLines()
{
    QFETCH(QString, number);
    const std::optional<report::Document> doc = receipts::reprint(m_db->db(), number);
    QVERIFY(doc);
    QStringList expected;
    // Builds the text expected of a band: a Text line with a right part becomes left, one space,
    // right, and Cells are joined by single spaces. Lines of other kinds add nothing.
    auto add = [&](const QList<report::Line> &band) {
        for (const report::Line &l : band) {
            if (l.kind == report::Line::Kind::Text)
                expected << (l.right.isEmpty() ? l.text : l.text + QLatin1Char(' ') + l.right);
            else if (l.kind == report::Line::Kind::Cells)
                expected << l.cells.join(QLatin1Char(' '));
        }
    };
    // Title, column titles, rows and summary are added in the order they are read on paper,
    // because the two lists are compared position by position.
    add(doc->title);
    QStringList titles;
    for (const report::Column &c : doc->columns)
        titles << c.title;
    expected << titles.join(QLatin1Char(' '));
    for (const QStringList &r : doc->rows)
        expected << r.join(QLatin1Char(' '));
    add(doc->summary);

    const QString file = m_dir.filePath(number + QStringLiteral("-text.pdf"));
    QVERIFY(report::renderPdf(*doc, file));
    // With -raw the text comes in the order it was written to the page, not arranged by position,
    // so the order of drawing is tested as well.
    QStringList got = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")})
                          .split(QLatin1Char('\n'));
    // Splitting at the line ends leaves empty pieces, and the end of the page leaves a lone form
    // feed; neither is a receipt line.
    got.removeAll(QString());
    got.removeAll(QStringLiteral("\f"));
    QCOMPARE(got, expected);
    QVERIFY(got.join(QLatin1Char('\n')).contains(QStringLiteral("金额")) || number == QStringLiteral("20240306001"));
}

void TestReceipts::headingOfASaleAndAReturn()
{
    db::Database &db = m_db->db();
    const auto heading = [&](const QString &number, const receipts::Options &o) {
        // The second title line is the heading. A missing document gives an empty string, which
        // fails the comparison instead of dereferencing nothing.
        const auto doc = receipts::consumptionReceipt(db, number, o);
        return doc ? doc->title.at(1).text : QString();
    };
    QCOMPARE(heading("20240305002", {}), receipts::kSaleHeading);
    QCOMPARE(heading("20240305003", {}), receipts::kReturnHeading);  // a record below zero
    // The return dialog names it, also for a return worth nothing.
    QCOMPARE(heading("20240305002", {.heading = receipts::kReturnHeading}), QStringLiteral("退 货 单"));
    // A count consumption is worth 0, which is not below zero, so it keeps the sale heading.
    QCOMPARE(heading("20240306001", {}), QStringLiteral("销 售 单"));
}

void TestReceipts::jointReceiptListsItsParts_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QList<double>>("parts");  // 储值卡 现金 微信 支付宝 信用卡 代金券
    QTest::addColumn<QStringList>("under");    // the lines under the payment line, in order
    QTest::addColumn<QStringList>("absent");
    using L = QList<double>;
    // The parts add up to the bill, 300 + 198.60 = 498.60, and a part of 0 gets no line.
    QTest::newRow("card and cash, then the balance")
        << "1001" << L{300, 198.6, 0, 0, 0, 0}
        << QStringList{"付款金额：￥498.60(联合)", "储值卡：￥300.00", "现金：￥198.60", "卡内余额：￥12.50",
                       "消费项目"}
        << QStringList{"微信：", "支付宝：", "信用卡：", "代金券："};
    // The test passes a balance here too, but with nothing paid from the card it must not be
    // printed.
    QTest::newRow("no card part, no balance")
        << "1001" << L{0, 100, 0, 0, 98.6, 300}
        << QStringList{"付款金额：￥498.60(联合)", "现金：￥100.00", "信用卡：￥98.60", "代金券：￥300.00", "消费项目"}
        << QStringList{"储值卡：", "卡内余额："};
}

// Under "¥…(联合)" each channel's part, and the card's balance after the bill.
void TestReceipts::jointReceiptListsItsParts()
{
    QFETCH(QString, card);
    QFETCH(QList<double>, parts);
    QFETCH(QStringList, under);
    QFETCH(QStringList, absent);
    db::Database &db = m_db->db();
    addRecord(db, QStringLiteral("20240308001"), card, QStringLiteral("张三"), QStringLiteral("2024-03-08 11:00:00"),
              498.6, QStringLiteral("联合"), 0, {{"面部护理", 498.6, 1, 1, 498.6}});
    db.exec(QStringLiteral("update [会员消费] set [储值卡]=:a,[现金]=:b,[微信]=:c,[支付宝]=:d,[信用卡]=:e,[代金券]=:f "
                           "where [消费编号]='20240308001'"),
            {{"a", parts[0]}, {"b", parts[1]}, {"c", parts[2]}, {"d", parts[3]}, {"e", parts[4]}, {"f", parts[5]}});
    const auto doc = receipts::consumptionReceipt(db, QStringLiteral("20240308001"),
                                                  {.balanceAfter = num::Money::fromCents(1250)});
    QVERIFY(doc);
    const QString file = m_dir.filePath(QStringLiteral("joint-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
    const Pdf pdf = rendered(*doc, file);
    QCOMPARE(pdf.pages, 1);
    // Each line under the payment line takes the room of a detail line.
    const int extra = int(under.size()) - 2;
    QVERIFY2(qAbs(pdf.height - (66 + 6 * (1 + extra)) * kPtPerMm) <= 1, qPrintable(QString::number(pdf.height)));
    const QString missing = missingInOrder(pdf.text, under);
    QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" not in order in: ") + pdf.text));
    for (const QString &a : absent)
        QVERIFY2(!pdf.text.contains(a), qPrintable(a));
    // A reprint cannot know the balance of that day: the parts only.
    const auto again = receipts::reprint(db, QStringLiteral("20240308001"));
    QVERIFY(again);
    // The first print had a balance line if the card paid a part, so the reprint is one line
    // shorter in that case and equally long otherwise.
    QCOMPARE(again->title.size(), doc->title.size() - (parts[0] > 0 ? 1 : 0));
}

void TestReceipts::reprintNamesTheMemberShownAndTodaysCounts()
{
    db::Database &db = m_db->db();
    // A bill hung under the name typed in the hang dialog.
    addRecord(db, QStringLiteral("20240307001"), QStringLiteral("1001"), QStringLiteral("王五"),
              QStringLiteral("2024-03-07 10:00:00"), 40, QStringLiteral("现金"), 0, {{"洗发", 40, 1, 1, 40}});
    db.exec(QStringLiteral("update [会员信息] set [剩余次数]=12 where [会员卡号]='1001'"));

    // The title band is read by position below: index 3 is the member's name, 4 the time, 5 the
    // payment or the counts.
    auto bill = receipts::reprint(db, QStringLiteral("20240307001"));
    QVERIFY(bill);
    QCOMPARE(bill->title.at(3).text, QStringLiteral("会员姓名：王五(1001)"));  // as saved
    bill = receipts::reprint(db, QStringLiteral("20240307001"), {.customerName = QStringLiteral("张三")});
    QCOMPARE(bill->title.at(3).text, QStringLiteral("会员姓名：张三(1001)"));

    // The counts left now, from the member's row or as the page shows them.
    auto count = receipts::reprint(db, QStringLiteral("20240306001"), {.customerName = QStringLiteral("张三")});
    QVERIFY(count);
    QCOMPARE(count->name, receipts::kCountTitle);
    QCOMPARE(count->title.at(5).text, QStringLiteral("本次消费：3次(剩余12次)"));
    // A count handed over in the options wins over the 12 in the member's row.
    count = receipts::reprint(db, QStringLiteral("20240306001"), {.remainingCounts = 11});
    QCOMPARE(count->title.at(5).text, QStringLiteral("本次消费：3次(剩余11次)"));

    // A deleted record prints nothing.
    QVERIFY(!receipts::reprint(db, QStringLiteral("20240399009")));
    QVERIFY(!receipts::consumptionReceipt(db, QStringLiteral("20240399009")));
}

void TestReceipts::afterCheckoutTheCheckoutsClockIsPrinted()
{
    // The record was saved at 14:07:33. The time handed over replaces it and is cut to the minute,
    // not rounded: 14:09:59 prints as 14:09.
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 9, 59));
    const auto doc = receipts::consumptionReceipt(m_db->db(), QStringLiteral("20240305001"), {.time = now});
    QVERIFY(doc);
    QCOMPARE(doc->title.at(4).text, QStringLiteral("销售时间：2024-03-05 14:09"));
    QCOMPARE(doc->title.at(5).text, QStringLiteral("付款金额：￥130.00(储值卡)"));
}

void TestReceipts::longShopTextsStayOnOnePage()
{
    db::Database &db = m_db->db();
    const QString name = QStringLiteral("沃岚国际美容美体养生会所旗舰店");
    const QString address = QStringLiteral("浙江省杭州市西湖区文三路188号华星时代广场三楼");
    db.exec(QStringLiteral("update [用户信息] set [用户名称]=:yhmc,[联系地址]=:lxdz"), {{"yhmc", name}, {"lxdz", address}});

    const auto doc = receipts::reprint(db, QStringLiteral("20240305001"));
    QVERIFY(doc);
    const Pdf pdf = rendered(*doc, m_dir.filePath(QStringLiteral("long.pdf")));
    QCOMPARE(pdf.pages, 1);
    // 84 mm is 66 + 6 × 3, the height of this bill with short texts too, so the long name and
    // address must fit without making the page grow.
    QVERIFY2(qAbs(pdf.height - 84 * kPtPerMm) <= 1, qPrintable(QString::number(pdf.height)));
    // Wrapped texts are still found, since plain() drops line breaks, but a text that was cut off
    // is not.
    const QString missing = missingInOrder(pdf.text, {name, QStringLiteral("合计："), QStringLiteral("地址：") + address});
    QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" not in: ") + pdf.text));
}

void TestReceipts::printHandsTheCopiesToThePreview()
{
    QList<report::Document> shown;
    // The hook refers to the local list, so it is taken out again before the list goes out of
    // scope.
    report::setPreviewHook([&](const report::Document &d) { shown << d; });
    const auto doc = receipts::consumptionReceipt(m_db->db(), QStringLiteral("20240305002"));
    QVERIFY(doc);
    receipts::print(*doc, 3);
    receipts::print(*doc, 0);
    report::setPreviewHook({});
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).copies, 3);
    QCOMPARE(shown.at(1).copies, 1);
    QCOMPARE(shown.at(0).pageMm, QSizeF(58, 72));
}

void TestReceipts::copiesField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("copies");
    QTest::newRow("left empty") << "" << 1;
    QTest::newRow("two") << "2" << 2;
    QTest::newRow("leading zero") << "03" << 3;
    QTest::newRow("zero") << "0" << 1;
    // The number is beyond a signed 64-bit integer, about 9.22 × 10^18, so the upper limit has to
    // hold for text that does not convert to an integer too.
    QTest::newRow("far too many") << "12345678901234567890" << receipts::kMaxCopies;
}

void TestReceipts::copiesField()
{
    QFETCH(QString, text);
    QFETCH(int, copies);
    QCOMPARE(receipts::copiesFromText(text), copies);
}

QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
