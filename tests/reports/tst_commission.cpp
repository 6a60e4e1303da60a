// Commission statistics: the summary per employee (service total, commission
// kept in cents after every addition), the detail of one employee, the name
// filter, the window "员工提成统计" and its printed report.

#include "StatsFixture.h"

#include "core/Money.h"
#include "core/Numbers.h"
#include "reports/CommissionStatistics.h"
#include "reports/DateInput.h"
#include "reports/StatisticsWindows.h"
#include "reports/TtjbbForm.h"
#include "reports/TygtctjForm.h"
#include "tests/app/BoxCatcher.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace statsfixture;

namespace {

// Both ends belong to the range: fill() puts one share on each of these two days, which count, and
// one just outside on either side, which don't.
const QDate kFrom(2024, 6, 1);
const QDate kTo(2024, 6, 30);

// The kind decides how the ratio is read: with 1 it is a percentage of quantity × amount, with 0
// and 2 it is yuan per item. The line number ties the share to a bill line written by addLine();
// the 99 in fill() matches none.
void addShare(db::Database &db, const QString &employee, const QDate &day, double ratio, double quantity,
              double amount, int kind, qint64 line)
{
    db.exec(QStringLiteral("insert into [员工提成] ([员工姓名],[提成比例],[日期],[消费编号],[会员卡号],[会员姓名],[数量],"
                           "[消费金额],[提成类别],[标记编号]) values(:ygxm,:tcbl,:rq,'20240601001','1001','王芳',:sl,"
                           ":xfje,:tclb,:bjbh)"),
            {{"ygxm", employee}, {"tcbl", ratio}, {"rq", day}, {"sl", quantity}, {"xfje", amount}, {"tclb", kind},
             {"bjbh", line}});
}

// The detail finds its item name through this number, not through the goods number, which is the
// same '001' for both lines that fill() writes.
void addLine(db::Database &db, qint64 line, const QString &goods)
{
    db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[商品编号],[商品名称],[标记编号],[消费日期]) "
                           "values('20240601001','1001','001',:spmc,:bjbh,'2024-06-01 10:00:00')"),
            {{"spmc", goods}, {"bjbh", line}});
}

// 张敏: two ratio shares (10% of 2 × 50 and of 1 × 33.33); 李娜: 5 yuan per
// item for 3 items, on a line that no longer exists; shares outside the range
// on both sides.
void fill(db::Database &db)
{
    addLine(db, 11, "面部护理");
    addLine(db, 12, "精油");
    // Counted by mistake, this share would add 100 yuan of commission (10% of 1000), so a wrong
    // lower bound can't go unnoticed.
    addShare(db, "张敏", kFrom.addDays(-1), 10, 1, 1000, 1, 11);
    addShare(db, "张敏", kFrom, 10, 2, 50, 1, 11);
    // 3 × 5 gives 15 yuan of commission, while the service total still takes the price: 3 × 80 =
    // 240.
    addShare(db, "李娜", QDate(2024, 6, 15), 5, 3, 80, 2, 99);
    addShare(db, "张敏", kTo, 10, 1, 33.33, 1, 12);
    addShare(db, "李娜", kTo.addDays(1), 5, 100, 80, 2, 99);
}

struct Summary {
    QString employee;
    double commission, service;
};

// Reads what the last buildCommissionSummary() left in the database, so the build has to come
// first. The query's order is kept, since several tests check which employee comes first.
QList<Summary> summaryOf(const db::Database &db)
{
    const db::Rows r = db.query(stats::commissionSummaryQuery(db));
    QList<Summary> out;
    for (int i = 0; i < r.count(); ++i)
        out.append({r.text(i, "员工姓名"), r.number(i, "提成金额"), r.number(i, "服务总额")});
    return out;
}

// The order of the members matters: ctx takes its INI path from tdb and form is built on ctx. They
// are destroyed in reverse, the form before the context and the database it works on.
struct Window {
    TestDatabase tdb;
    AppContext ctx{tdb.dir() + "/t.INI"};
    TygtctjForm form{ctx};
    // The shares are written through tdb.db() before ctx.db is opened on the same database, so the
    // window's first query already finds them.
    Window()
    {
        fill(tdb.db());
        tdb.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
    }
    StatisticsPage *page() const { return form.page(); }
    // Goes through the button as a user would, so the fields, the click and the refill are covered
    // together. Both lists are ready when the call returns; the tests read them straight away.
    void query(const QString &name, const QDate &from = kFrom, const QDate &to = kTo)
    {
        page()->rangeFrom()->setDate(from);
        page()->rangeTo()->setDate(to);
        page()->text("ygxm")->setText(name);
        QTest::mouseClick(page()->button("查询"), Qt::LeftButton);
    }
    QStringList employees() const
    {
        QStringList out;
        for (int i = 0; i < page()->model()->shownCount(); ++i)
            out << page()->model()->text(i, "员工姓名");
        return out;
    }
    // Joins item and type with a slash, so a share whose bill line is gone reads as "/按金额提成", with
    // nothing before the slash.
    QStringList detailItems() const
    {
        QStringList out;
        for (int i = 0; i < form.detail()->shownCount(); ++i)
            out << form.detail()->text(i, "消费项目") + "/" + form.detail()->text(i, "提成类型");
        return out;
    }
};

}  // namespace

// Some tests call the stats functions on a bare database, where a build fills a scratch table and
// the matching query reads it back; others drive the real window through Window. Each test that
// needs data makes its own temporary database, so none depends on what an earlier one wrote.
class TestCommission : public QObject {
    Q_OBJECT
private slots:
    void commissionOfOneRow_data();
    void commissionOfOneRow();
    void summaryOverTwoEmployees();
    void runningCommissionStaysInCents();
    void sumsAreExactCents();
    void summaryAddsInTableOrderOverManyDays();
    void detailOfOneEmployee();
    void nameFilter_data();
    void nameFilter();
    void clickingARowShowsItsDetail();
    void emptyRangeAndPrint();
    void printedSummary();
    void hubOpensItEmpty();
};

// The detail as the window shows it is the scratch table as its query
// lists it: the same columns, cells and order.
bool sameAsTheTable(const db::Database &db, const ListRows &shown)
{
    const ListRows table = ListRows::read(db, stats::commissionDetailQuery(db));
    // The counts are compared before the loop below uses the table's row numbers on the shown
    // rows; a shorter list would otherwise be read past its end.
    if (shown.columns != table.columns || shown.count() != table.count()) {
        qWarning() << shown.columns << shown.count() << table.columns << table.count();
        return false;
    }
    for (int r = 0; r < table.count(); ++r)
        if (shown.row(r) != table.row(r)) {
            qWarning() << "row" << r << shown.row(r) << table.row(r);
            return false;
        }
    return true;
}

void TestCommission::commissionOfOneRow_data()
{
    // Ratio, quantity and amount are kept as text and parsed in the test, so the decimals reach
    // the calculation without passing through a double.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("10% of 2 x 50") << 1 << "10" << "2" << "50" << qint64(1000);
    QTest::newRow("by amount, price does not count") << 2 << "5" << "3" << "999" << qint64(1500);
    QTest::newRow("kind 0 is by amount too") << 0 << "5" << "3" << "80" << qint64(1500);
    QTest::newRow("nothing sold") << 1 << "10" << "0" << "50" << qint64(0);
    // 0.015 is 0.01499999... as a double; exactly it is a tie, and goes to the even cent.
    QTest::newRow("a tie, exactly") << 1 << "10" << "1" << "0.15" << qint64(2);
    // 10% of 0.25 is 2.5 cents, halfway between 2 and 3; rounding halves up would give 3.
    QTest::newRow("a tie to the even cent below") << 1 << "10" << "1" << "0.25" << qint64(2);
    QTest::newRow("three places of quantity") << 1 << "12.5" << "0.333" << "33.33" << qint64(139);  // 1.38736...
    // 2.5 yuan × 0.5 item = 1.25 yuan: part of an item earns the same part of the amount.
    QTest::newRow("by amount, a part item") << 2 << "2.5" << "0.5" << "80" << qint64(125);
}

void TestCommission::commissionOfOneRow()
{
    QFETCH(int, kind);
    QFETCH(QString, ratio);
    QFETCH(QString, quantity);
    QFETCH(QString, amount);
    QFETCH(qint64, cents);
    QCOMPARE(stats::commissionOf(kind, *num::Rate::parse(ratio), *num::Quantity::parse(quantity),
                                 *num::Money::parse(amount)),
             num::Money::fromCents(cents));
}

void TestCommission::summaryOverTwoEmployees()
{
    TestDatabase tdb;
    fill(tdb.db());
    stats::buildCommissionSummary(tdb.db(), {kFrom, kTo});
    const QList<Summary> s = summaryOf(tdb.db());
    QCOMPARE(s.size(), 2);
    // In the order the employees first occur in the range.
    QCOMPARE(s[0].employee, QStringLiteral("张敏"));
    QCOMPARE(num::Money::fromStored(s[0].service).cents(), qint64(13333));
    QCOMPARE(num::Money::fromStored(s[0].commission).cents(), qint64(1333));  // 10 + 3.333 -> 13.33
    QCOMPARE(s[1].employee, QStringLiteral("李娜"));
    QCOMPARE(num::Money::fromStored(s[1].service).cents(), qint64(24000));
    QCOMPARE(num::Money::fromStored(s[1].commission).cents(), qint64(1500));

    // A second computation replaces the first.
    stats::buildCommissionSummary(tdb.db(), {kTo, kTo});
    // On the 30th alone there is just 张敏's share of 33.33, and 10% of it, 3.333, is stored as
    // 3.33. Rows left from the first build would show up as a second employee.
    const QList<Summary> again = summaryOf(tdb.db());
    QCOMPARE(again.size(), 1);
    QCOMPARE(num::Money::fromStored(again[0].commission).cents(), qint64(333));

    // Written last with the range's first day: read first on the date
    // index, yet last in the order the rows were written.
    addShare(tdb.db(), "王伟", kFrom, 10, 1, 10, 1, 11);
    stats::buildCommissionSummary(tdb.db(), {kFrom, kTo});
    QStringList order;
    for (const Summary &e : summaryOf(tdb.db()))
        order << e.employee;
    QCOMPARE(order, (QStringList{"张敏", "李娜", "王伟"}));
}

void TestCommission::runningCommissionStaysInCents()
{
    // Three shares of 0.4 cents each: each addition rounds back to 0.00,
    // where rounding the total once would give 0.01.
    TestDatabase tdb;
    for (int i = 0; i < 3; ++i)
        addShare(tdb.db(), "王伟", kFrom, 1, 1, 0.4, 1, 0);
    addShare(tdb.db(), "赵丽", kFrom, 1, 1, 0.6, 1, 0);  // 0.6 cents rounds up
    stats::buildCommissionSummary(tdb.db(), {kFrom, kFrom});
    const QList<Summary> s = summaryOf(tdb.db());
    QCOMPARE(s.size(), 2);
    QCOMPARE(num::Money::fromStored(s[0].commission).cents(), qint64(0));
    QCOMPARE(num::Money::fromStored(s[0].service * 10).cents(), qint64(1200));  // service total unrounded: 1.2
    QCOMPARE(num::Money::fromStored(s[1].commission).cents(), qint64(1));
}

void TestCommission::summaryAddsInTableOrderOverManyDays()
{
    // Written out of date order: 0.6 cents on the 20th first, then 0.5 on
    // the 2nd. In table order 0.6 rounds to 1 cent and 1.5 to 2; in date
    // order 0.5 would round to 0 and 0.6 to 1. The month is read in runs of
    // days; the sums still go in table order, and so do the employees.
    TestDatabase tdb;
    addShare(tdb.db(), "王伟", QDate(2024, 6, 20), 1, 1, 0.6, 1, 0);
    addShare(tdb.db(), "赵丽", QDate(2024, 6, 25), 1, 1, 1, 1, 0);
    addShare(tdb.db(), "王伟", QDate(2024, 6, 2), 1, 1, 0.5, 1, 0);
    addShare(tdb.db(), "李娜", QDate(2024, 6, 1), 1, 1, 1, 1, 0);
    stats::buildCommissionSummary(tdb.db(), {kFrom, kTo});
    const QList<Summary> s = summaryOf(tdb.db());
    QCOMPARE(s.size(), 3);
    QCOMPARE(s[0].employee, QString("王伟"));
    QCOMPARE(s[1].employee, QString("赵丽"));
    QCOMPARE(s[2].employee, QString("李娜"));
    QCOMPARE(num::Money::fromStored(s[0].commission).cents(), qint64(2));
    QCOMPARE(num::Money::fromStored(s[0].service * 10).cents(), qint64(1100));

    // Unlike the summary, the detail goes by date: the share of the 2nd was written after the one
    // of the 20th and still comes first.
    const ListRows shown = stats::buildCommissionDetail(tdb.db(), "王伟", {kFrom, kTo});
    QCOMPARE(tdb.db().scalar("select count(*) from [员工提成明细]").toInt(), 2);
    QCOMPARE(tdb.db().scalar("select min([日期]) from [员工提成明细]").toString(), QString("2024-06-02 00:00:00"));
    QCOMPARE(shown.text(0, "日期"), QString("2024-06-02 00:00:00"));
    QVERIFY(sameAsTheTable(tdb.db(), shown));
}

void TestCommission::sumsAreExactCents()
{
    // 10% of 0.15 is a tie of 1.5 cents each time: the running commission
    // goes 0.02, 0.04 (3.5), 0.06 (5.5). The service total 0.15 x 3 is
    // stored as exactly 0.45, where adding doubles gives 0.44999999999999996.
    TestDatabase tdb;
    for (int i = 0; i < 3; ++i)
        addShare(tdb.db(), "王伟", kFrom, 10, 1, 0.15, 1, 0);
    // Three places of quantity: 33.33 x 0.333 = 11.09889, brought to the cent once.
    addShare(tdb.db(), "赵丽", kFrom, 10, 0.333, 33.33, 1, 0);
    stats::buildCommissionSummary(tdb.db(), {kFrom, kFrom});
    const QList<Summary> s = summaryOf(tdb.db());
    QCOMPARE(s.size(), 2);
    QCOMPARE(s[0].commission, 0.06);
    QCOMPARE(s[0].service, 0.45);
    // 10% of 11.09889 is 1.109889, stored as 1.11; the service total itself becomes 11.10.
    QCOMPARE(s[1].commission, 1.11);
    QCOMPARE(s[1].service, 11.1);
    stats::buildCommissionDetail(tdb.db(), "赵丽", {kFrom, kFrom});
    const db::Rows r = tdb.db().query(stats::commissionDetailQuery(tdb.db()));
    QCOMPARE(r.number(0, "消费总额"), 11.1);
    QCOMPARE(r.number(0, "提成金额"), 1.11);
}

void TestCommission::detailOfOneEmployee()
{
    TestDatabase tdb;
    fill(tdb.db());
    // The build returns the rows and also writes them to the scratch table. Both must agree, since
    // the checks below read the table alone.
    QVERIFY(sameAsTheTable(tdb.db(), stats::buildCommissionDetail(tdb.db(), "张敏", {kFrom, kTo})));
    db::Rows r = tdb.db().query(stats::commissionDetailQuery(tdb.db()));
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.text(0, "日期"), QStringLiteral("2024-06-01 00:00:00"));
    QCOMPARE(r.text(0, "消费项目"), QStringLiteral("面部护理"));
    QCOMPARE(r.text(0, "提成类型"), stats::kByRatio);
    QCOMPARE(r.number(0, "消费总额"), 100.0);
    QCOMPARE(r.number(0, "提成比例"), 10.0);
    QCOMPARE(r.number(0, "提成金额"), 10.0);
    QCOMPARE(r.text(1, "消费项目"), QStringLiteral("精油"));
    QCOMPARE(r.number(1, "消费总额"), 33.33);
    QCOMPARE(r.number(1, "提成金额"), 3.33);
    QCOMPARE(r.text(1, "会员卡号"), QStringLiteral("1001"));
    QCOMPARE(r.text(1, "会员姓名"), QStringLiteral("王芳"));

    QVERIFY(sameAsTheTable(tdb.db(), stats::buildCommissionDetail(tdb.db(), "李娜", {kFrom, kTo})));
    // Building for 李娜 replaces 张敏's two rows, so the count is 1 and not 3.
    r = tdb.db().query(stats::commissionDetailQuery(tdb.db()));
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "消费项目"), QString());  // its bill line is gone
    QCOMPARE(r.text(0, "提成类型"), stats::kByAmount);
    // Her 5 is yuan per item and no percentage, so the ratio column shows 0 while the commission
    // is still 3 × 5 = 15.
    QCOMPARE(r.number(0, "提成比例"), 0.0);
    QCOMPARE(r.number(0, "提成金额"), 15.0);
    QCOMPARE(r.number(0, "消费总额"), 240.0);
}

void TestCommission::nameFilter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("employees");
    QTest::addColumn<QStringList>("detail");
    // The detail belongs to one employee at a time. After a query that is the first one listed,
    // here 张敏, so 李娜's share is missing from the expected detail.
    QTest::newRow("no name") << "" << QStringList{"张敏", "李娜"} << QStringList{"面部护理/按比例提成", "精油/按比例提成"};
    QTest::newRow("blank name") << "  " << QStringList{"张敏", "李娜"} << QStringList{"面部护理/按比例提成", "精油/按比例提成"};
    // The filter matches inside a name, and the detail follows the filtered list, where 李娜 is now
    // the first row.
    QTest::newRow("part of a name") << "娜" << QStringList{"李娜"} << QStringList{"/按金额提成"};
    QTest::newRow("nobody") << "钱" << QStringList{} << QStringList{};
}

void TestCommission::nameFilter()
{
    QFETCH(QString, name);
    QFETCH(QStringList, employees);
    QFETCH(QStringList, detail);
    Window w;
    w.query(name);
    QCOMPARE(w.employees(), employees);
    QCOMPARE(w.detailItems(), detail);
}

void TestCommission::clickingARowShowsItsDetail()
{
    Window w;
    w.query("");
    QCOMPARE(w.detailItems().size(), 2);
    QTableView *v = w.page()->view();
    w.form.show();
    // The view has to be laid out on screen before visualRect() gives a usable position for the
    // click.
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    const QRect cell = v->visualRect(w.page()->model()->index(1, 0));
    // Item views take mouse events on their viewport, and visualRect() is in its coordinates. Row
    // 1 is 李娜, so the detail changes from 张敏's two rows to her one.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w.detailItems(), QStringList{"/按金额提成"});
    w.form.close();
    // Closing empties both lists, so the rows of the last query don't stay in the form.
    QCOMPARE(w.page()->model()->rowCount(), 0);
    QCOMPARE(w.form.detail()->rowCount(), 0);
}

void TestCommission::emptyRangeAndPrint()
{
    Window w;
    // No share falls in January 2023. The report must still come out, with its range and a count
    // of 0.
    w.query("", QDate(2023, 1, 1), QDate(2023, 1, 31));
    QCOMPARE(w.employees(), QStringList{});
    QCOMPARE(w.form.detail()->rowCount(), 0);
    PreviewCatcher preview;
    w.page()->print();
    QCOMPARE(preview.docs.size(), 1);
    const QString text = pdfText(preview.docs.first(), w.tdb.dir());
    QVERIFY2(text.contains(plain("记录数：0")), qPrintable(text));
    QVERIFY2(text.contains(plain("统计时间：2023-01-01 至 2023-01-31")), qPrintable(text));
}

void TestCommission::printedSummary()
{
    Window w;
    w.query("");
    PreviewCatcher preview;
    QTest::mouseClick(w.page()->button("打印"), Qt::LeftButton);
    QCOMPARE(preview.docs.size(), 1);
    const report::Document &d = preview.docs.first();
    QVERIFY(d.pageMm.height() > d.pageMm.width());  // A4 portrait
    const QString text = pdfText(d, w.tdb.dir());
    QVERIFY2(text.contains(plain("员工提成统计表")), qPrintable(text));
    QVERIFY2(text.contains(plain("统计时间：2024-06-01 至 2024-06-30")), qPrintable(text));
    QVERIFY2(text.contains(plain("员工姓名 提成金额 服务总额")), qPrintable(text));
    QVERIFY2(text.contains(plain("张敏 13.33 133.33 李娜 15.00 240.00")), qPrintable(text));
    // Totals of the two rows: 13.33 + 15.00 = 28.33 and 133.33 + 240.00 = 373.33.
    QVERIFY2(text.contains(plain("记录数：2 28.33 373.33")), qPrintable(text));
}

void TestCommission::hubOpensItEmpty()
{
    Window w;
    // Old rows in both scratch tables, as an earlier use could leave them; the window must not
    // show them when it opens.
    w.ctx.db.exec("insert into [员工提成汇总] ([员工姓名],[服务总额],[提成金额]) values('旧行',1,1)");
    w.ctx.db.exec("insert into [员工提成明细] ([会员卡号]) values('旧行')");
    TtjbbForm hub(w.ctx);
    statistics::install(w.ctx, &hub);
    QStringList seen;
    // open() runs the window modally and returns when it closes, so the checks are queued first
    // and run inside its event loop. If no such window is up, seen stays empty and the comparison
    // after open() fails.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TygtctjForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        const QString today = num::dateShown(QDate::currentDate());
        seen << form->windowTitle() << QString::number(form->page()->rangeFrom()->text() == today)
             << QString::number(form->page()->rangeTo()->text() == today)
             << QString::number(form->page()->model()->rowCount()) << QString::number(form->detail()->rowCount());
        form->close();
    });
    QVERIFY(hub.open("员工提成统计"));
    QCOMPARE(seen, (QStringList{"员工提成统计", "1", "1", "0", "0"}));
    // Not showing the old rows isn't enough: both tables must be empty afterwards.
    QCOMPARE(w.ctx.db.scalar("select count(*) from [员工提成汇总]").toLongLong(), 0);
    QCOMPARE(w.ctx.db.scalar("select count(*) from [员工提成明细]").toLongLong(), 0);
}

// The Q_OBJECT class is declared in this source file and not in a header, so its moc output has to
// be included after it.
QTEST_MAIN(TestCommission)
#include "tst_commission.moc"
