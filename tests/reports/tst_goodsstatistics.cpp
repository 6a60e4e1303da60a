// Exchange, stock and goods consumption statistics: the statements over a
// range, the filters of each window, and the printed lists.

#include "core/AppContext.h"
#include "reports/DateInput.h"
#include "reports/GoodsStatistics.h"
#include "reports/GoodsStatisticsForms.h"
#include "reports/ReportLayout.h"
#include "reports/Statistics.h"
#include "reports/TtjbbForm.h"
#include "tests/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The last day of March, so the day after it falls in the next month.
const QDate kDay(2026, 3, 31);

void addGoods(db::Database &db, const QString &number, const QString &name, const QString &category, double buy,
              double sell, double stock)
{
    db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[所属类别],[进货单价],[预售单价],[数量],[单位],"
                           "[最低折扣]) values(:n,:m,:c,:b,:s,:q,'瓶',0.8)"),
            {{"n", number}, {"m", name}, {"c", category}, {"b", buy}, {"s", sell}, {"q", stock}});
}

// A movement carries no price. The amounts in the tests come from the goods' buying price, and a
// negative quantity is a return.
void addMovement(db::Database &db, const QString &number, const QDate &day, double quantity)
{
    db.exec(QStringLiteral("insert into [商品进退单] ([日期],[商品编号],[数量],[操作员],[备注]) values(:d,:n,:q,'小王','')"),
            {{"d", db::dateText(day)}, {"n", number}, {"q", quantity}});
}

// The time is passed as text because the range tests go down to the second. The unit price is
// fixed at 10 and has no bearing on the expected sums, which go by 折后金额.
void addLine(db::Database &db, const QString &when, const QString &number, const QString &name,
             const QString &category, double quantity, double amount)
{
    db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[消费日期],[商品编号],[商品名称],[所属类别],[单价],"
                           "[数量],[折扣率],[折后金额],[操作员]) values('x','0000',:d,:n,:m,:c,10,:q,1,:a,'小王')"),
            {{"d", when}, {"n", number}, {"m", name}, {"c", category}, {"q", quantity}, {"a", amount}});
}

void addExchange(db::Database &db, const QString &card, const QString &name, const QDate &day, int quantity)
{
    db.exec(QStringLiteral("insert into [兑换商品记录] ([会员卡号],[会员姓名],[兑换日期],[商品编号],[商品名称],[兑换数量],"
                           "[兑换分数]) values(:k,:m,:d,'D1','毛巾',:q,:f)"),
            {{"k", card}, {"m", name}, {"d", db::dateText(day)}, {"q", quantity}, {"f", quantity * 50}});
}

db::Rows run(db::Database &db, const QString &sql, const QDate &from, const QDate &to)
{
    return db.query(sql, stats::DayRange{from, to}.params());
}

// Sets the two date fields and nothing more; the tests call runQuery() afterwards to refill the
// list.
void setRange(StatisticsPage *p, const QDate &from, const QDate &to)
{
    p->rangeFrom()->setDate(from);
    p->rangeTo()->setDate(to);
}

// Flattens printed lines for text search. Cells are joined with '|', which lets a test tie a
// number to its place in the totals line, as in "|0.7|0.10|".
QStringList texts(const QList<report::Line> &lines)
{
    QStringList out;
    for (const report::Line &l : lines)
        out << (l.kind == report::Line::Kind::Cells ? l.cells.join('|') : l.text + l.right);
    return out;
}

}  // namespace

// The tests look at three stages: the statements of goodsstats on a temporary database, the pages
// that show and filter their rows, and the documents that print() hands to the preview hook. The
// list of printed documents is the one thing the tests share; it is filled through the hook and
// emptied after each test and data row, so their order doesn't matter.
class TestGoodsStatistics : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. A print then lands in the list, where it can be
    // examined.
    void init() { report::setPreviewHook([this](const report::Document &d) { printed << d; }); }
    void cleanup()
    {
        // The hook captures this, so it is taken away before the object can go. Clearing the list
        // lets the tests expect exactly one document after one print().
        report::setPreviewHook({});
        printed.clear();
    }
    void movementsOfARange();
    void stockValueAndFilters_data();
    void stockValueAndFilters();
    void soldGoodsOfARange();
    void soldQuantitiesAddUpExactly();
    void stockValueIsRoundedOnce_data();
    void stockValueIsRoundedOnce();
    void soldFilters_data();
    void soldFilters();
    void exchangesByCardOrName();
    void longRangesListAsTheStatement_data();
    void longRangesListAsTheStatement();
    void hubOpensTheWindows();

private:
    QList<report::Document> printed;
};

void TestGoodsStatistics::movementsOfARange()
{
    TestDatabase t;
    auto &d = t.db();
    addGoods(d, "G1", "洗发水", "洗护类", 12.5, 30, 4);
    addGoods(d, "G2", "护发素", "洗护类", 8, 20, 0);
    addMovement(d, "G1", kDay, 10);
    addMovement(d, "G1", kDay, -3);  // a return to the supplier
    addMovement(d, "G2", kDay.addDays(1), 5);
    addMovement(d, "GONE", kDay, 7);  // goods deleted since
    const db::Rows r = run(d, goodsstats::movements(d), kDay, kDay);
    // Of the four movements one is a day late and one has no goods row to take prices from, which
    // leaves two.
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.number(1, "进货数量"), -3.0);
    QCOMPARE(r.number(1, "进货总价"), -37.5);
    QCOMPARE(r.number(0, "进价"), 12.5);
    QCOMPARE(r.number(0, "售价"), 30.0);
    QCOMPARE(r.text(0, "所属类别"), QString("洗护类"));

    AppContext ctx;
    t.openIn(ctx.db);
    TkcsptjForm form(ctx);
    form.prepare();
    StatisticsPage *p = form.movementPage();
    setRange(p, kDay, kDay);
    QVERIFY(p->runQuery());
    QCOMPARE(p->model()->shownCount(), 2);
    p->print();
    QCOMPARE(printed.size(), 1);
    const QStringList lines = texts(printed[0].title) + texts(printed[0].summary);
    QVERIFY2(lines.contains("商品进退货情况表"), qPrintable(lines.join('\n')));
    QVERIFY(lines.join('\n').contains("统计时间：2026-03-31 至 2026-03-31"));
    QVERIFY(lines.join('\n').contains("记录数：2"));
    // Totals with the return taken off: 10 - 3 = 7 items and 125.00 - 37.50 = 87.50.
    QVERIFY2(lines.join('\n').contains("7") && lines.join('\n').contains("87.50"), qPrintable(lines.join('\n')));
    QCOMPARE(printed[0].columns.size(), 8);
    QVERIFY(printed[0].pageMm.width() < printed[0].pageMm.height());  // A4 portrait
}

void TestGoodsStatistics::stockValueAndFilters_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("shown");
    // G3 is added after the window has opened, and the test appends it to this row's expectation
    // itself.
    QTest::newRow("everything") << "所有类别" << "" << QStringList{"G1", "G2", "S1"};
    // 洗护 is the start of 洗护类, so a match by part of the text would bring in G1 and G2 too.
    QTest::newRow("category is exact") << "洗护" << "" << QStringList{"G3"};
    QTest::newRow("category") << "洗护类" << "" << QStringList{"G1", "G2"};
    QTest::newRow("name contains") << "所有类别" << "发" << QStringList{"G1", "G2", "G3"};
    QTest::newRow("both") << "洗护类" << "素" << QStringList{"G2"};
}

void TestGoodsStatistics::stockValueAndFilters()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(QStringList, shown);
    TestDatabase t;
    AppContext ctx;
    t.openIn(ctx.db);
    auto &d = ctx.db;
    d.exec("insert into [商品类别] ([类别编号],[类别名称]) values('02','洗护类'),('03','洗护')");
    addGoods(d, "G1", "洗发水", "洗护类", 12.5, 30, 4);
    addGoods(d, "G2", "护发素", "洗护类", 8, 20, 2);
    addGoods(d, "S1", "面部护理", "服务类", 0, 100, 3);  // a service keeps whatever it carries
    TkcsptjForm form(ctx);
    form.prepare();  // opens with every goods
    QCOMPARE(form.stockPage()->model()->shownCount(), 3);
    addGoods(d, "G3", "发蜡", "洗护", 5, 15, 1);  // added while the window is open: the next query sees it
    StatisticsPage *p = form.stockPage();
    QCOMPARE(p->choice("splb")->itemText(0), QString("所有类别"));
    p->choice("splb")->setCurrentText(category);
    p->text("spmc")->setText(name);
    QVERIFY(p->runQuery());
    QStringList got;
    for (int i = 0; i < p->model()->shownCount(); ++i)
        got << p->model()->text(i, "商品编号");
    if (category == "所有类别" && name.isEmpty())
        shown << "G3";
    QCOMPARE(got, shown);
    // 12.5 × 4 = 50.00. The row is looked up by its number because some of the filters leave G1
    // out.
    if (got.contains("G1"))
        QCOMPARE(p->model()->value(got.indexOf("G1"), "库存总价").toDouble(), 50.0);
    p->print();
    QCOMPARE(printed.size(), 1);
    QVERIFY(texts(printed[0].summary).join('\n').contains(QStringLiteral("记录数：%1").arg(got.size())));
}

void TestGoodsStatistics::soldGoodsOfARange()
{
    TestDatabase t;
    auto &d = t.db();
    addLine(d, "2026-03-30 23:59:59", "G1", "洗发水", "洗护类", 1, 30);      // the day before
    addLine(d, "2026-03-31 00:00:00", "G1", "洗发水", "洗护类", 2, 60);
    addLine(d, "2026-03-31 23:30:00", "G1", "洗发水", "洗护类", 1, 27);
    addLine(d, "2026-03-31 12:00:00", "G1", "洗发水（大）", "洗护类", 1, 45);  // another name: its own group
    addLine(d, "2026-03-31 13:00:00", "G1", "洗发水", "洗护类", -1, -30);   // a return counts like any line
    addLine(d, "2026-04-01 00:00:00", "G1", "洗发水", "洗护类", 5, 150);     // the day after
    const db::Rows s = goodsstats::soldSummary(d, stats::DayRange{kDay, kDay}.params());
    QCOMPARE(s.count(), 2);
    QCOMPARE(s.text(0, "商品名称"), QString("洗发水"));
    // Sold 2 + 1, returned 1; the lines of the 30th and the 1st would have made it 8.
    QCOMPARE(s.number(0, "消费数量"), 2.0);
    // 60 + 27 - 30 = 57. The amounts come from the lines, so the cheaper sale at 23:30 counts with
    // its own 27.
    QCOMPARE(s.number(0, "合计金额"), 57.0);
    QCOMPARE(s.number(1, "合计金额"), 45.0);
    QCOMPARE(s.columns, (QStringList{"商品编号", "商品名称", "消费数量", "合计金额", "所属类别"}));
    // Cents are added exactly: 0.1 + 0.2 is 0.30, not 0.30000000000000004.
    addLine(d, "2026-03-31 14:00:00", "G9", "小样", "洗护类", 1, 0.1);
    addLine(d, "2026-03-31 15:00:00", "G9", "小样", "洗护类", 1, 0.2);
    const db::Rows again = goodsstats::soldSummary(d, stats::DayRange{kDay, kDay}.params());
    QCOMPARE(again.count(), 3);
    QCOMPARE(again.text(2, "商品编号"), QString("G9"));
    QCOMPARE(again.number(2, "合计金额"), 0.3);
    const db::Rows detail = run(d, goodsstats::soldDetail(), kDay, kDay);
    // The detail has one row per line, so the six lines of this day appear where the summary has
    // three groups.
    QCOMPARE(detail.count(), 6);
    QCOMPARE(detail.text(0, "消费日期"), QString("2026-03-31 00:00:00"));
    // Written second, but the latest of the day: the detail is in time order.
    QCOMPARE(detail.text(5, "消费日期"), QString("2026-03-31 23:30:00"));
    // A reversed range is allowed and gives no rows.
    QVERIFY(run(d, goodsstats::soldDetail(), kDay, kDay.addDays(-1)).isEmpty());  // to before from
    // The same number and name in another category is a group of its own,
    // after the first by category; a later line still finds each group.
    addLine(d, "2026-03-31 16:00:00", "G1", "洗发水", "赠品类", 1, 0);
    addLine(d, "2026-03-31 17:00:00", "G1", "洗发水（大）", "洗护类", 2, 90);
    addLine(d, "2026-03-31 18:00:00", "G1", "洗发水", "赠品类", 2, 0);
    const db::Rows third = goodsstats::soldSummary(d, stats::DayRange{kDay, kDay}.params());
    QCOMPARE(third.count(), 4);
    QStringList groups;
    for (int i = 0; i < third.count(); ++i)
        groups << third.text(i, "商品名称") + "/" + third.text(i, "所属类别") + "/" + third.text(i, "消费数量");
    // 赠品类 and 洗发水（大） each add 1 + 2, although the lines of the two alternate: a group's lines need
    // not be written together.
    QCOMPARE(groups, (QStringList{"洗发水/洗护类/2", "洗发水/赠品类/3", "洗发水（大）/洗护类/3", "小样/洗护类/2"}));
    QCOMPARE(third.number(2, "合计金额"), 135.0);
}

void TestGoodsStatistics::soldQuantitiesAddUpExactly()
{
    // Three lines of one goods, 0.1 + 0.2 - 0.3: a double sum shows
    // 5.55111512312578e-17 where the list and the report must show 0.
    TestDatabase t;
    AppContext ctx;
    t.openIn(ctx.db);
    // prepare() queries the current day, so lines dated today are listed without setting a range.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    addLine(ctx.db, today + " 09:00:00", "G1", "精油", "护理品", 0.1, 1.1);
    addLine(ctx.db, today + " 10:00:00", "G1", "精油", "护理品", 0.2, 2.2);
    addLine(ctx.db, today + " 11:00:00", "G1", "精油", "护理品", -0.3, -3.3);
    addLine(ctx.db, today + " 12:00:00", "G2", "面膜", "护理品", 0.7, 0.1);
    TspxftjForm form(ctx);
    form.prepare();
    StatisticsPage *p = form.summaryPage();
    // A goods whose lines cancel out keeps its row.
    QCOMPARE(p->model()->shownCount(), 2);
    // QCOMPARE allows doubles a relative difference, which leaves no room around 0, so a leftover
    // of 5.55e-17 would fail here.
    QCOMPARE(p->model()->value(0, "消费数量").toDouble(), 0.0);
    const int quantity = p->model()->columnIndex("消费数量");
    const int amount = p->model()->columnIndex("合计金额");
    // displayText() takes the row of the unfiltered model, hence the step through sourceRow(). A
    // quantity shows no needless decimals, an amount shows two.
    QCOMPARE(p->model()->displayText(p->model()->sourceRow(0), quantity), QString("0"));
    QCOMPARE(p->model()->displayText(p->model()->sourceRow(0), amount), QString("0.00"));
    // A quantity is counted in thousandths: 0 + 0.7 is 700. The amounts come to 0.00 + 0.10, which
    // is 10 cents.
    QCOMPARE(stats::sumQuantity(*p->model(), "消费数量"), num::Quantity::fromMilli(700));
    QCOMPARE(stats::sumMoney(*p->model(), "合计金额"), num::Money::fromCents(10));
    p->print();
    QCOMPARE(printed.size(), 1);
    QCOMPARE(printed[0].rows.value(0).value(2), QString("0"));
    // The sums printed under 消费数量 and 合计金额.
    const QString foot = texts(printed[0].summary).join('\n');
    QVERIFY2(foot.contains("|0.7|0.10|"), qPrintable(foot));
}

void TestGoodsStatistics::stockValueIsRoundedOnce_data()
{
    // Price and quantity enter as doubles, yet the expected cents are those of the decimal
    // product, with halves going to the even cent. Multiplying the doubles and rounding the result
    // would miss some of these rows.
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("whole") << 12.5 << 4.0 << qint64(5000);
    // 0.25 × 0.5 = 0.125 yuan, or 12.5 cents; 12 is the even neighbour.
    QTest::newRow("a tie goes to the even cent") << 0.25 << 0.5 << qint64(12);
    QTest::newRow("a tie the double misses") << 0.35 << 0.5 << qint64(18);  // 0.175 is 0.17499999... in binary
    // 0.00999 yuan is 0.999 cents, so a value below one cent can still round up to it.
    QTest::newRow("past a half") << 0.01 << 0.999 << qint64(1);
    // -0.035 yuan is -3.5 cents, between -4 and -3; the even one is -4.
    QTest::newRow("a return, tie to even") << 0.07 << -0.5 << qint64(-4);
    QTest::newRow("a return") << 19.99 << -3.0 << qint64(-5997);
    // 999999.99999 yuan goes up to 1000000.00, a carry through all its digits.
    QTest::newRow("nine digits of price") << 999999999.99 << 0.001 << qint64(100000000);
}

void TestGoodsStatistics::stockValueIsRoundedOnce()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(qint64, cents);
    TestDatabase t;
    auto &d = t.db();
    addGoods(d, "G1", "洗发水", "洗护类", price, 30, quantity);
    // The same price and quantity serve as stock and as a movement, so both statements must arrive
    // at the same cents.
    addMovement(d, "G1", kDay, quantity);
    const db::Rows stock = d.query(goodsstats::stock());
    QCOMPARE(stock.money(0, "库存总价"), num::Money::fromCents(cents));
    QCOMPARE(stock.number(0, "库存总价"), double(cents) / 100);  // exactly what its cents are
    const db::Rows moves = run(d, goodsstats::movements(d), kDay, kDay);
    QCOMPARE(moves.money(0, "进货总价"), num::Money::fromCents(cents));
    QCOMPARE(moves.number(0, "进货总价"), double(cents) / 100);
}

void TestGoodsStatistics::soldFilters_data()
{
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("sum");
    QTest::newRow("summary, all") << true << "所有类别" << "" << 3 << "135.00";
    QTest::newRow("summary, category") << true << "服务类" << "" << 1 << "100.00";
    QTest::newRow("summary, name") << true << "所有类别" << "洗发" << 1 << "30.00";
    // 洗护 gives 发蜡 at 5.00 alone; with 洗护类 let in as well it would be two rows and 35.00.
    QTest::newRow("detail, category exact") << false << "洗护" << "" << 1 << "5.00";
    QTest::newRow("detail, category and name") << false << "洗护类" << "水" << 1 << "30.00";
}

void TestGoodsStatistics::soldFilters()
{
    QFETCH(bool, summary);
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(QString, sum);
    TestDatabase t;
    AppContext ctx;
    t.openIn(ctx.db);
    auto &d = ctx.db;
    d.exec("insert into [商品类别] ([类别编号],[类别名称]) values('02','洗护类'),('03','洗护')");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    addLine(d, today + " 09:00:00", "G1", "洗发水", "洗护类", 1, 30);
    addLine(d, today + " 10:00:00", "S1", "面部护理", "服务类", 1, 100);
    addLine(d, today + " 11:00:00", "G3", "发蜡", "洗护", 1, 5);
    TspxftjForm form(ctx);
    form.prepare();  // today, the summary first
    QCOMPARE(form.tabs()->currentIndex(), 0);
    // prepare() fills both pages, including the one behind the tab that isn't shown yet.
    QCOMPARE(form.summaryPage()->model()->shownCount(), 3);
    QCOMPARE(form.detailPage()->model()->shownCount(), 3);
    StatisticsPage *p = summary ? form.summaryPage() : form.detailPage();
    p->choice("sslb")->setCurrentText(category);
    p->text("spmc")->setText(name);
    QVERIFY(p->runQuery());
    QCOMPARE(p->model()->shownCount(), rows);
    p->print();
    QCOMPARE(printed.size(), 1);
    const report::Document &doc = printed[0];
    QCOMPARE(texts(doc.title).first(), summary ? QString("商品消费汇总表") : QString("商品消费明细表"));
    QCOMPARE(doc.columns.size(), summary ? 5 : 8);
    const QString foot = texts(doc.summary).join('\n');
    QVERIFY2(foot.contains(sum) && foot.contains(QStringLiteral("记录数：%1").arg(rows)), qPrintable(foot));
}

void TestGoodsStatistics::exchangesByCardOrName()
{
    TestDatabase t;
    AppContext ctx;
    t.openIn(ctx.db);
    const QDate today = QDate::currentDate();
    addExchange(ctx.db, "1001", "王丽", today, 2);
    addExchange(ctx.db, "2002", "李1001", today, 1);  // name holds the other card's digits
    addExchange(ctx.db, "3003", "张三", today.addDays(-1), 4);
    TdhsptjForm form(ctx);
    form.prepare();
    StatisticsPage *p = form.page();
    QCOMPARE(p->model()->shownCount(), 2);  // today's only
    p->text("hykh")->setText("王");          // a name, not a card number
    QVERIFY(p->runQuery());
    QCOMPARE(p->model()->shownCount(), 1);
    QCOMPARE(p->model()->text(0, "会员卡号"), QString("1001"));
    p->text("hykh")->setText("1001");
    QVERIFY(p->runQuery());
    // The text is looked for in card numbers and names alike, so 1001 finds 王丽's card and the
    // member called 李1001.
    QCOMPARE(p->model()->shownCount(), 2);
    p->print();
    // The list gathers both reports of this test, so the last one is the one just printed. Its
    // quantities, 2 + 1, make the 3 looked for next.
    QVERIFY(texts(printed.last().summary).join('\n').contains("数量合计："));
    QVERIFY(texts(printed.last().summary).join('\n').contains("3"));

    // An empty range lists nothing; the report then counts 0.
    p->text("hykh")->clear();
    setRange(p, today, today.addDays(-1));
    QVERIFY(p->runQuery());
    QCOMPARE(p->model()->shownCount(), 0);
    p->print();
    QVERIFY(texts(printed.last().summary).join('\n').contains("记录数：0"));
    QVERIFY(texts(printed.last().title).join('\n').contains("兑换时间："));
}

void TestGoodsStatistics::longRangesListAsTheStatement_data()
{
    QTest::addColumn<bool>("movements");
    QTest::newRow("兑换商品统计") << false;
    QTest::newRow("商品进退货情况") << true;
}

void TestGoodsStatistics::longRangesListAsTheStatement()
{
    // Forty days read in runs of days at once list the statement's rows in
    // its order, the days at the runs' ends and the range's included.
    QFETCH(bool, movements);
    TestDatabase t;
    AppContext ctx;
    t.openIn(ctx.db);
    db::Database &d = ctx.db;
    addGoods(d, "G1", "洗发水", "洗护类", 12.5, 30, 4);
    addGoods(d, "G2", "护发素", "洗护类", 8, 20, 0);
    // 40 days, from 1 February to 12 March, so the range crosses the end of a month as well.
    const QDate first(2026, 2, 1), last = first.addDays(39);
    // One day more on each side: 42 days of 3 rows are written, and 120 rows must come back.
    for (QDate day = first.addDays(-1); day <= last.addDays(1); day = day.addDays(1))
        for (int i = 0; i < 3; ++i) {
            // The quantity grows with the day and i, so no two movements have the same one and a
            // row out of order shows up in the comparison.
            if (movements)
                addMovement(d, i % 2 ? "G2" : "G1", day, first.daysTo(day) * 3 + i);
            else
                addExchange(d, QString::number(1000 + i), QStringLiteral("会员%1").arg(i), day, int(first.daysTo(day)) + i);
        }
    // Makes sure the range is really split into runs; a database that reads with one part is the
    // exception, as there is nothing to split.
    QVERIFY((stats::DayRange{first, last}.partParams(d).size() > 1 || d.readParts() == 1));
    const db::Rows want = run(d, movements ? goodsstats::movements(d) : goodsstats::exchanges(), first, last);
    QCOMPARE(want.count(), 120);
    TkcsptjForm stock(ctx);
    TdhsptjForm exchanges(ctx);
    StatisticsPage *p = movements ? stock.movementPage() : exchanges.page();
    setRange(p, first, last);
    QVERIFY(p->runQuery());
    // Compares the rows in full and in sequence, so a run that is lost, added twice or joined in
    // the wrong place fails.
    QCOMPARE(p->model()->rows().toRows().rows, want.rows);
}

void TestGoodsStatistics::hubOpensTheWindows()
{
    TestDatabase t;
    AppContext ctx;
    t.openIn(ctx.db);
    ctx.currentOperator = "超级用户";
    TtjbbForm hub(ctx);
    goodsstats::registerWindows(&hub, ctx);
    for (const QString &f : {QStringLiteral("兑换商品统计"), QStringLiteral("库存商品统计"), QStringLiteral("商品消费统计")}) {
        QString caption;
        // open() blocks while the modal window is up, so this runs inside its event loop, notes
        // the title and closes the window. Without the reject() open() would not return.
        QTimer::singleShot(0, [&] {
            if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                caption = w->windowTitle();
                QVERIFY(w->height() <= 700 && w->width() <= 1366);
                w->reject();
            }
        });
        QVERIFY(hub.open(f));
        // Each window bears the name it was opened by. An empty caption means the timer found no
        // dialog.
        QCOMPARE(caption, f);
    }
}

QTEST_MAIN(TestGoodsStatistics)
#include "tst_goodsstatistics.moc"
