// Member consumption statistics "会员消费统计": the bills with their items, the
// items sold, the ranking and the hang bills of a day range, each page's
// filters, and the four printed reports.

#include "StatsFixture.h"

#include "core/Numbers.h"
#include "reports/ConsumptionStatistics.h"
#include "reports/DateInput.h"
#include "reports/StatisticsWindows.h"
#include "reports/ThyxftjForm.h"
#include "reports/TtjbbForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QHeaderView>
#include <QtTest>

using namespace statsfixture;

namespace {

// The day the fixed data is built around; the bill numbers and the expected report texts spell it
// out, so changing it means changing them too.
const QDate kDay(2024, 5, 31);

// Writes a settled bill. Points are a tenth of the amount with the fraction cut off, so 50 gives 5
// and 0.1 gives 0. The payment parts are stored as given and not checked against the amount, and
// the times-used column is a fixed 0, which is the 0 seen in the printed bill rows.
void addBill(db::Database &db, const QString &number, const QString &card, const QString &level,
             const QDateTime &when, double amount, const QString &way, const QString &op, double stored = 0,
             double wechat = 0, double cash = 0)
{
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                           "[所得积分],[操作员],[消费备注],[付款方式],[结帐状态],[储值卡],[现金],[信用卡],[微信],[支付宝],"
                           "[代金券],[消费次数]) values(:xfbh,:hykh,:hyxm,:hykdj,:xfrq,:xfje,:sdjf,:czy,'',:fkfs,'已结帐',"
                           ":czk,:xj,0,:wx,0,0,0)"),
            {{"xfbh", number}, {"hykh", card}, {"hyxm", QStringLiteral("会员") + card}, {"hykdj", level},
             {"xfrq", when}, {"xfje", amount}, {"sdjf", qint64(amount / 10)}, {"czy", op}, {"fkfs", way},
             {"czk", stored}, {"xj", cash}, {"wx", wechat}});
}

// Writes an item sold without discount: the rate is 1, and price * qty is bound once and used for
// both the full and the discounted amount. Items are tied to a bill only by its number, which need
// not exist among the bills.
void addItem(db::Database &db, const QString &number, const QString &card, const QString &level,
             const QDateTime &when, const QString &goodsNo, const QString &goods, double price, double qty,
             const QString &op)
{
    db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[会员姓名],[优惠方式],[会员卡等级],[消费日期],"
                           "[商品编号],[商品名称],[单价],[数量],[合计金额],[折扣率],[折后金额],[操作员],[标记编号]) "
                           "values(:xfbh,:hykh,:hyxm,'不优惠',:hykdj,:xfrq,:spbh,:spmc,:dj,:sl,:hjje,1,:hjje,:czy,1)"),
            {{"xfbh", number}, {"hykh", card}, {"hyxm", QStringLiteral("会员") + card}, {"hykdj", level},
             {"xfrq", when}, {"spbh", goodsNo}, {"spmc", goods}, {"dj", price}, {"sl", qty}, {"hjje", price * qty},
             {"czy", op}});
}

// Writes a hang bill, kept in a table of its own; its items go through addItem under the same
// number.
void addHang(db::Database &db, const QString &number, const QDateTime &when, double amount, const QString &card)
{
    db.exec(QStringLiteral("insert into [挂帐单] ([挂帐单号],[挂帐时间],[挂帐金额],[会员卡号],[会员姓名],[联系电话],"
                           "[联系地址],[备注信息]) values(:gzdh,:gzsj,:gzje,:hykh,:hyxm,'13900000000','东街1号','')"),
            {{"gzdh", number}, {"gzsj", when}, {"gzje", amount}, {"hykh", card}, {"hyxm", QStringLiteral("会员") + card}});
}

const QString kSuper = QStringLiteral("超级用户");
const QString kLi = QStringLiteral("小李");

// One day's bills from its first to its last second, one just before and
// one just after; a bill of a card without a member row.
void fill(db::Database &db)
{
    // The level and the operator must exist before the form is prepared, because choose() fails on
    // an entry its box does not offer.
    db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣]) values('02','金卡',0.9,0.9)");
    db.exec("insert into [操作人员] ([操作人员],[操作密码]) values('小李','')");
    addMember(db, "1001", "会员1001", "普通会员", "不优惠", "2023-01-05 00:00:00");
    addMember(db, "1002", "会员1002", "金卡", "不优惠", "2023-02-06 00:00:00");
    // The first and last second of the day, so that a range which drops either end loses a bill.
    const QDateTime first(kDay, QTime(0, 0, 0)), noon(kDay, QTime(12, 0)), last(kDay, QTime(23, 59, 59));
    // One second too early. Its 999, like the 777 one second too late, is large enough to upset
    // any total it slips into.
    addBill(db, "20240530001", "1001", "普通会员", first.addSecs(-1), 999, "现金", kSuper, 0, 0, 999);
    addBill(db, "20240531001", "1001", "普通会员", first, 100, "现金", kSuper, 0, 0, 100);
    addBill(db, "20240531002", "1001", "普通会员", noon, 50, "微信", kLi, 0, 50);
    // Card 9999 has no member row: its 20 counts in the bill list and its sums but must not appear
    // in the ranking. The bill also has no items.
    addBill(db, "20240531003", "9999", "普通会员", noon.addSecs(60), 20, "现金", kSuper, 0, 0, 20);
    // A combined payment, 200 from the stored-value card and 100 by WeChat, making up the 300.
    addBill(db, "20240531004", "1002", "金卡", last, 300, "联合", kLi, 200, 100);
    addBill(db, "20240601001", "1002", "金卡", last.addSecs(1), 777, "现金", kSuper, 0, 0, 777);
    // Goods 002 goes in before 001 on purpose: the items below a bill must come sorted by goods
    // number, while the page of items sold is expected to show these two as they were entered.
    addItem(db, "20240531001", "1001", "普通会员", first, "002", "面膜", 30, 1, kSuper);
    addItem(db, "20240531001", "1001", "普通会员", first, "001", "洗发", 35, 2, kSuper);
    addItem(db, "20240531002", "1001", "普通会员", noon, "003", "精油按摩", 50, 1, kLi);
    addItem(db, "20240531004", "1002", "金卡", last, "003", "精油按摩", 150, 2, kLi);
    addItem(db, "20240601001", "1002", "金卡", last.addSecs(1), "001", "洗发", 777, 1, kSuper);
    addItem(db, "20240531009", "1002", "金卡", noon, "004", "染发", 260, 1, kSuper);  // the hang bill's items
    addHang(db, "20240531009", QDateTime(kDay, QTime(15, 0)), 260, "1002");
    addHang(db, "20240601009", last.addSecs(1), 500, "1001");
}

// Reads one column in the order the rows are shown, so comparing the result checks sorting and
// filtering along with the content.
QStringList column(const RowsModel *m, const QString &name)
{
    QStringList out;
    for (int i = 0; i < m->shownCount(); ++i)
        out << m->text(i, name);
    return out;
}

// A filled database with a prepared form on it. The order of the members matters: ctx takes its
// path from tdb and form refers to ctx, so they are built in that order and destroyed in reverse.
struct Window {
    TestDatabase tdb;
    AppContext ctx{tdb.dir() + "/t.INI"};
    ThyxftjForm form{ctx};
    Window()
    {
        // The data goes in before the context's connection is opened and the form prepared, so the
        // form's lists can already offer the added level and operator.
        fill(tdb.db());
        tdb.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
        form.prepare();
    }
    StatisticsPage *page(ThyxftjForm::PageIndex p) const { return form.page(p); }
    // Sets both dates and presses the page's own query button, so the test takes the user's path;
    // filters have to be set before this call.
    void query(ThyxftjForm::PageIndex p, const QDate &from = kDay, const QDate &to = kDay)
    {
        page(p)->rangeFrom()->setDate(from);
        page(p)->rangeTo()->setDate(to);
        QTest::mouseClick(page(p)->button("查询"), Qt::LeftButton);
    }
    // Picks a filter entry by its text. An empty entry stands for index 0, the one that filters
    // nothing, which lets the data rows leave a filter blank.
    void choose(ThyxftjForm::PageIndex p, const QString &box, const QString &entry)
    {
        QComboBox *b = page(p)->choice(box);
        QVERIFY2(b, qPrintable(box));
        const int i = entry.isEmpty() ? 0 : b->findText(entry);
        QVERIFY2(i >= 0, qPrintable(entry));
        b->setCurrentIndex(i);
    }
};

}  // namespace

// Qt Test runs the private slots in order and feeds each test from the _data slot of the same
// name. The tests build their own databases, so what one changes can't reach another.
class TestMemberConsumption : public QObject {
    Q_OBJECT
private slots:
    void billFilters_data();
    void billFilters();
    void billItemsFollowTheChosenBill();
    void billListShowsTheDesk();
    void itemFilters_data();
    void itemFilters();
    void ranking_data();
    void ranking();
    void rankingTotalsAreCents();
    void rankingOverManyDaysIsTheStatements();
    void listsOverManyDaysAreTheStatements_data();
    void listsOverManyDaysAreTheStatements();
    void hangBills();
    void emptyDay();
    void reports_data();
    void reports();
    void hubOpensOnTodayWithListsRefilled();
};

void TestMemberConsumption::billFilters_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("bills");
    const QStringList all{"20240531001", "20240531002", "20240531003", "20240531004"};
    QTest::newRow("nothing chosen: the whole day, both ends") << "" << "" << "" << "" << all;
    QTest::newRow("level") << "金卡" << "" << "" << "" << QStringList{"20240531004"};
    QTest::newRow("operator") << "" << "小李" << "" << "" << QStringList{"20240531002", "20240531004"};
    QTest::newRow("现金") << "" << "" << "现金" << "" << QStringList{"20240531001", "20240531003"};
    // The bill paid partly by WeChat is listed as combined; the filter goes by the stored way of
    // payment, not by which amounts are filled.
    QTest::newRow("联合 only combined payments") << "" << "" << "联合" << "" << QStringList{"20240531004"};
    // "99" is found inside 9999 but not in 1001 or 1002, so the card filter must match parts of a
    // number.
    QTest::newRow("card contains") << "" << "" << "" << "99" << QStringList{"20240531003"};
    QTest::newRow("level, operator and way") << "普通会员" << "小李" << "微信" << "" << QStringList{"20240531002"};
    // The only gold-level bill of the super user is the one just after midnight of the next day,
    // so a match here would mean that the date limit was lost once filters were added.
    QTest::newRow("no match") << "金卡" << "超级用户" << "" << "" << QStringList{};
}

// Sets all four filters, queries, and compares the bill numbers in shown order.
void TestMemberConsumption::billFilters()
{
    QFETCH(QString, level);
    QFETCH(QString, op);
    QFETCH(QString, way);
    QFETCH(QString, card);
    QFETCH(QStringList, bills);
    Window w;
    w.choose(ThyxftjForm::Bills, "hylx", level);
    w.choose(ThyxftjForm::Bills, "czy", op);
    w.choose(ThyxftjForm::Bills, "skfs", way);
    w.page(ThyxftjForm::Bills)->text("hykh")->setText(card);
    w.query(ThyxftjForm::Bills);
    QCOMPARE(column(w.page(ThyxftjForm::Bills)->model(), "消费编号"), bills);
    // The items below belong to the first bill shown.
    const QStringList items = column(w.form.itemsOf(ThyxftjForm::Bills), "商品名称");
    // Three cases: no bill leaves no items; the first bill has its two in goods order; another
    // first bill must have some, except 20240531003, which was given none.
    if (bills.isEmpty())
        QVERIFY(items.isEmpty());
    else if (bills.first() == "20240531001")
        QCOMPARE(items, (QStringList{"洗发", "面膜"}));  // by goods number
    else
        QVERIFY(!items.isEmpty() || bills.first() == "20240531003");
}

// After a query, clicking another bill must load that bill's items, and closing the window must
// empty both lists.
void TestMemberConsumption::billItemsFollowTheChosenBill()
{
    Window w;
    w.query(ThyxftjForm::Bills);
    StatisticsPage *p = w.page(ThyxftjForm::Bills);
    // The bill number is hidden from view but stays in the model, where the tests can still read
    // it.
    const int hidden = p->model()->columnIndex("消费编号");
    QVERIFY(p->view()->isColumnHidden(hidden));
    // The window has to be on screen and laid out before visualRect gives a place that can be
    // clicked.
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // Row 3 is the fourth bill, 20240531004. Its one item is 2 at 150, hence the 300 checked
    // below.
    const QRect cell = p->view()->visualRect(p->model()->index(3, 1));
    QTest::mouseClick(p->view()->viewport(), Qt::LeftButton, {}, cell.center());
    const RowsModel *items = w.form.itemsOf(ThyxftjForm::Bills);
    QCOMPARE(column(items, "商品名称"), QStringList{"精油按摩"});
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    QCOMPARE(items->rows().columns, (QStringList{"商品编号", "商品名称", "单价", "数量", "折扣率", "折后金额"}));
    QCOMPARE(items->text(0, "折后金额"), QStringLiteral("300"));
    w.form.close();
    QCOMPARE(p->model()->rowCount(), 0);
    QCOMPARE(items->rowCount(), 0);
}

void TestMemberConsumption::billListShowsTheDesk()
{
    Window w;
    // Desks are set after the form was prepared but before the query, and 20240531003 is left
    // without one to give the blank entry.
    w.tdb.db().exec("update [会员消费] set [收银台]='前台' where [消费编号] in ('20240531001','20240531004')");
    w.tdb.db().exec("update [会员消费] set [收银台]='二楼' where [消费编号]='20240531002'");
    w.query(ThyxftjForm::Bills);
    StatisticsPage *p = w.page(ThyxftjForm::Bills);
    const int desk = p->model()->columnIndex("收银台");
    QVERIFY(desk >= 0);
    QVERIFY(!p->view()->isColumnHidden(desk));
    // Shown beside the operator.
    QHeaderView *h = p->view()->horizontalHeader();
    // Compares places on screen, not column numbers, since a header may show its sections in
    // another order than the model's.
    QCOMPARE(h->visualIndex(desk), h->visualIndex(p->model()->columnIndex("操作员")) + 1);
    QCOMPARE(p->view()->model()->headerData(desk, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("收银台"));
    // The bill made before desks were kept shows none.
    QCOMPARE(column(p->model(), "收银台"), (QStringList{"前台", "二楼", "", "前台"}));
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // With SALON_SHOTS set the window is kept there to be looked at.
    if (const QString shots = qEnvironmentVariable("SALON_SHOTS"); !shots.isEmpty())
        w.form.grab().save(shots + "/bills_desk.png");
    w.form.close();
}

void TestMemberConsumption::itemFilters_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QStringList>("items");
    // Goes by time: two items at 00:00:00, two at noon and one at 23:59:59. The dye at noon
    // belongs to the hang bill, so items are listed even when their number has no bill.
    QTest::newRow("all of the day") << "" << "" << "" << "" << QStringList{"面膜", "洗发", "精油按摩", "染发", "精油按摩"};
    QTest::newRow("level") << "金卡" << "" << "" << "" << QStringList{"染发", "精油按摩"};
    QTest::newRow("operator") << "" << "小李" << "" << "" << QStringList{"精油按摩", "精油按摩"};
    QTest::newRow("card") << "" << "" << "1001" << "" << QStringList{"面膜", "洗发", "精油按摩"};
    QTest::newRow("goods name") << "" << "" << "" << "精油" << QStringList{"精油按摩", "精油按摩"};
    // The goods filter takes any part of the name; the gold-level sale of the same goods is held
    // back by the level.
    QTest::newRow("level and goods") << "普通会员" << "" << "" << "按摩" << QStringList{"精油按摩"};
}

void TestMemberConsumption::itemFilters()
{
    QFETCH(QString, level);
    QFETCH(QString, op);
    QFETCH(QString, card);
    QFETCH(QString, goods);
    QFETCH(QStringList, items);
    Window w;
    w.choose(ThyxftjForm::Items, "hylx", level);
    w.choose(ThyxftjForm::Items, "czy", op);
    w.page(ThyxftjForm::Items)->text("hykh")->setText(card);
    w.page(ThyxftjForm::Items)->text("spmc")->setText(goods);
    w.query(ThyxftjForm::Items);
    const RowsModel *m = w.page(ThyxftjForm::Items)->model();
    QCOMPARE(column(m, "商品名称"), items);
    QCOMPARE(m->rows().columns.size(), 12);
}

void TestMemberConsumption::ranking_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("rows");  // card/bills/total
    // 1001 has two bills, 100 + 50 = 150, and 1002 has one of 300. The 20 of card 9999 is missing
    // because no member stands behind it.
    QTest::newRow("highest first, a card without member left out")
        << "" << "" << QStringList{"1002/1/300", "1001/2/150"};
    QTest::newRow("level") << "普通会员" << "" << QStringList{"1001/2/150"};
    QTest::newRow("card") << "" << "02" << QStringList{"1002/1/300"};
}

void TestMemberConsumption::ranking()
{
    QFETCH(QString, level);
    QFETCH(QString, card);
    QFETCH(QStringList, rows);
    Window w;
    w.choose(ThyxftjForm::Ranking, "hylx", level);
    w.page(ThyxftjForm::Ranking)->text("hykh")->setText(card);
    w.query(ThyxftjForm::Ranking);
    const RowsModel *m = w.page(ThyxftjForm::Ranking)->model();
    QStringList got;
    // The total is taken as a number and written in its shortest form, so 300 is compared as "300"
    // whatever format the list shows.
    for (int i = 0; i < m->shownCount(); ++i)
        got << m->text(i, "会员卡号") + "/" + m->text(i, "消费次数") + "/" + num::shortest(m->value(i, "消费总额").toDouble());
    QCOMPARE(got, rows);
    QCOMPARE(m->rows().columns, (QStringList{"会员卡号", "会员姓名", "加入日期", "优惠方式", "会员卡等级", "会员积分",
                                             "消费次数", "消费总额"}));
}

void TestMemberConsumption::rankingTotalsAreCents()
{
    // 0.1 + 0.2 summed by the engine is 0.30000000000000004, a hair above the
    // 0.30 of another member: the totals are cents, so the two tie.
    TestDatabase tdb;
    addMember(tdb.db(), "1001", "会员1001", "普通会员", "不优惠", "2023-01-05 00:00:00");
    addMember(tdb.db(), "1002", "会员1002", "普通会员", "不优惠", "2023-01-05 00:00:00");
    const QDateTime noon(kDay, QTime(12, 0));
    addBill(tdb.db(), "20240531001", "1001", "普通会员", noon, 0.1, "现金", kSuper);
    addBill(tdb.db(), "20240531002", "1001", "普通会员", noon, 0.2, "现金", kSuper);
    addBill(tdb.db(), "20240531003", "1002", "普通会员", noon, 0.3, "现金", kSuper);
    // Runs the ranking statement itself, without window or filters, over a range of one day.
    const db::Rows r = tdb.db().query(stats::kRankingQuery, stats::DayRange{kDay, kDay}.params());
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.number(0, "消费总额"), 0.3);
    QCOMPARE(r.number(1, "消费总额"), 0.3);
}

// A month of bills of six members, at both ends of their days; 1003 renamed
// and 1004's level raised halfway (two groups each); a card with no member.
void addMonth(db::Database &db, const QDate &first)
{
    // One transaction around all the inserts and updates, so they are committed together at the
    // end.
    db::Transaction tx(db);
    for (int m = 1; m <= 6; ++m)
        addMember(db, QString::number(1000 + m), QStringLiteral("会员%1").arg(1000 + m),
                  m % 2 ? QStringLiteral("普通会员") : QStringLiteral("金卡"), QStringLiteral("不优惠"),
                  "2023-01-05 00:00:00");
    int n = 0;
    for (int d = 0; d < 30; ++d)
        for (int m = 1; m <= 6; ++m) {
            // Leaves out every third day, shifted by member: 10 of the 30 days each, so every
            // member has 20 bills and the days differ in who came.
            if ((d + m) % 3 == 0)
                continue;
            const QString card = QString::number(1000 + m);
            // The counter is padded to seven digits, giving 20240000001 first, so numbers sort as
            // text in the order they were made.
            const QString number = QStringLiteral("2024%1").arg(++n, 7, 10, QLatin1Char('0'));
            // Odd days get the first second and even days the last, so wherever the range is cut
            // into runs there are bills right at the edges.
            const QDateTime when(first.addDays(d), d % 2 ? QTime(0, 0, 0) : QTime(23, 59, 59));
            // The base is 20, 30 or 10 by m % 3, so 1002 and 1005 have the same days and amounts:
            // 20 * 30 + 10 * 0.1 + 10 * 0.2 = 603 each. That is the tie the ranking test needs.
            addBill(db, number, card, "普通会员", when, 10.0 * (m % 3 + 1) + (d % 2 ? 0.1 : 0.2), "现金", kSuper);
            addItem(db, number, card, "普通会员", when, "01", "洗发", 10.0 * (m % 3 + 1), 1, kSuper);
        }
    // These dates are fixed, so both updates split a member's bills only when first is 1 May 2024,
    // as both callers pass.
    db.exec("update [会员消费] set [会员姓名]='改名' where [会员卡号]='1003' and [消费日期]>='2024-05-21'");
    db.exec("update [会员消费] set [会员卡等级]='金卡' where [会员卡号]='1004' and [消费日期]>='2024-05-11'");
    addBill(db, "20249999991", "9999", "普通会员", QDateTime(first.addDays(3), QTime(12, 0)), 500, "现金", kSuper);
    tx.commit();
}

// Checks columns and row count before the cells, then compares cell by cell at the same position,
// so a difference in order fails as well as one in value.
void compareRows(const ListRows &got, const db::Rows &want)
{
    QCOMPARE(got.columns, want.columns);
    QCOMPARE(got.count(), want.count());
    for (int r = 0; r < want.count(); ++r)
        for (int c = 0; c < want.columns.size(); ++c)
            QVERIFY2(got.value(r, c) == want.rows[r][c],
                     qPrintable(QStringLiteral("row %1 %2: %3, the statement %4")
                                    .arg(r)
                                    .arg(want.columns[c], got.value(r, c).toString(), want.rows[r][c].toString())));
}

void TestMemberConsumption::rankingOverManyDaysIsTheStatements()
{
    // Summed in runs of days and added up by member, the ranking is the one
    // statement's: the same groups, totals and members, equal totals in its
    // order, the card without a member left out.
    TestDatabase tdb;
    db::Database &db = tdb.db();
    // With fewer than two parts there is no division to compare with the single statement.
    if (db.readParts() < 2)
        QSKIP("one statement reads the whole range here");
    const QDate first(2024, 5, 1);
    addMonth(db, first);
    const db::Params range = stats::DayRange{first, first.addDays(29)}.params();
    // Makes sure this range really is divided; otherwise both sides of the comparison could come
    // from one read.
    QVERIFY((stats::DayRange{first, first.addDays(29)}.partParams(db).size() > 1));
    const db::Rows want = db.query(stats::kRankingQuery, range);
    QCOMPARE(want.count(), 8);  // six members, two of them in two groups
    // Counts neighbours with equal totals in the statement's result, which is ordered by total.
    int ties = 0;
    for (int r = 1; r < want.count(); ++r)
        ties += want.number(r, "消费总额") == want.number(r - 1, "消费总额");
    QVERIFY(ties > 0);  // the order of equal totals is compared too
    compareRows(stats::ranking(db, range), want);
}

void TestMemberConsumption::listsOverManyDaysAreTheStatements_data()
{
    QTest::addColumn<bool>("lines");
    QTest::newRow("bills") << false;
    QTest::newRow("bill lines") << true;
}

void TestMemberConsumption::listsOverManyDaysAreTheStatements()
{
    // A long range read in runs of days at once gives the statement's rows in
    // its order, the rows at 00:00:00 and 23:59:59 of each run's ends included.
    QFETCH(bool, lines);
    TestDatabase tdb;
    db::Database &db = tdb.db();
    // The item statement is built for the given database, while the bill statement is a constant;
    // both take the same day range.
    const QString sql = lines ? stats::itemDetailsQuery(db) : stats::kBillsQuery;
    const QDate first(2024, 5, 1);
    addMonth(db, first);
    const stats::DayRange range{first, first.addDays(29)};
    const QList<db::Params> parts = range.partParams(db);
    // The range must be divided exactly when the database reads in more than one part. With one
    // part the test still goes on and compares the single read.
    QCOMPARE(parts.size() > 1, db.readParts() > 1);
    compareRows(ListRows::read(db, sql, parts), db.query(sql, range.params()));
}

// The hang bill of 31 May is listed with its items; the one a second after the day's end comes in
// only with the longer range.
void TestMemberConsumption::hangBills()
{
    Window w;
    w.query(ThyxftjForm::HangBills);
    StatisticsPage *p = w.page(ThyxftjForm::HangBills);
    QCOMPARE(column(p->model(), "挂帐单号"), QStringList{"20240531009"});
    QVERIFY(p->view()->isColumnHidden(0));
    // The hang bill's number is the bill number of its items.
    QCOMPARE(column(w.form.itemsOf(ThyxftjForm::HangBills), "商品名称"), QStringList{"染发"});

    // Over two days both hang bills are in range, so it is the card that leaves only 1001's.
    p->text("hykh")->setText("1001");
    w.query(ThyxftjForm::HangBills, kDay, kDay.addDays(1));
    QCOMPARE(column(p->model(), "挂帐单号"), QStringList{"20240601009"});
    // This hang bill has no items, so the dye shown for the earlier one must be gone and not left
    // standing.
    QCOMPARE(w.form.itemsOf(ThyxftjForm::HangBills)->rowCount(), 0);
}

// No data lies on 1 January 2024, so each page must come back empty, together with both item
// lists.
void TestMemberConsumption::emptyDay()
{
    Window w;
    for (auto p : {ThyxftjForm::Bills, ThyxftjForm::Items, ThyxftjForm::Ranking, ThyxftjForm::HangBills}) {
        w.query(p, QDate(2024, 1, 1), QDate(2024, 1, 1));
        QCOMPARE(w.page(p)->model()->rowCount(), 0);
    }
    QCOMPARE(w.form.itemsOf(ThyxftjForm::Bills)->rowCount(), 0);
    QCOMPARE(w.form.itemsOf(ThyxftjForm::HangBills)->rowCount(), 0);
    // The empty lists still carry their columns.
    QVERIFY(w.form.itemsOf(ThyxftjForm::Bills)->columnCount() == 6);
}

void TestMemberConsumption::reports_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("texts");
    // The sums follow from the four bills: 100 + 50 + 20 + 300 = 470 in all, points 10 + 5 + 2 +
    // 30 = 47, cash 100 + 20 = 120 and WeChat 50 + 100 = 150.
    QTest::newRow("会员消费汇总表")
        << int(ThyxftjForm::Bills)
        << QStringList{"会员消费汇总表", "会员类型：所有类型", "消费日期：2024-05-31 至 2024-05-31",
                       "会员卡号 会员姓名 会员等级 消费时间 消费金额 消费次数 所得积分 现金 储值卡 微信 支付宝",
                       "1002 会员1002 金卡 2024-05-31 23:59:59 300.00 0 30 0.00 200.00 100.00 0.00",
                       "记录数：4 470.00 0 47 120.00 200.00 150.00 0.00"};
    // Five items with 1 + 2 + 1 + 2 + 1 = 7 pieces, worth 30 + 70 + 50 + 300 + 260 = 710; the hang
    // bill's item is part of both sums.
    QTest::newRow("会员消费明细表")
        << int(ThyxftjForm::Items)
        << QStringList{"会员消费明细表", "会员卡号 会员姓名 消费日期 商品编号 商品名称 单价 数量 折扣率 折后金额",
                       "1001 会员1001 2024-05-31 00:00:00 001 洗发 35.00 2 1 70.00", "记录数：5 7 710.00"};
    // Two members, with 1 + 2 = 3 bills and 300 + 150 = 450. The report's total is therefore 20
    // below the bill report's 470, the bill of the card without a member.
    QTest::newRow("会员消费排行表")
        << int(ThyxftjForm::Ranking)
        << QStringList{"会员消费排行表", "会员卡号 会员姓名 加入日期 优惠方式 会员卡等级 会员积分 消费次数 消费总额",
                       "1002 会员1002 2023-02-06 不优惠 金卡 100 1 300.00", "记录数：2 3 450.00"};
    QTest::newRow("会员挂帐统计表")
        << int(ThyxftjForm::HangBills)
        << QStringList{"会员挂帐统计表", "消费日期：2024-05-31 至 2024-05-31",
                       "挂帐单号 挂帐时间 挂帐金额 会员卡号 会员姓名 联系电话 联系地址",
                       "20240531009 2024-05-31 15:00:00 260.00 1002 会员1002 13900000000 东街1号",
                       "记录数：1 金额合计：260.00"};
}

// Queries a page, prints it with its own button and looks for the expected lines in the text of
// the captured PDF.
void TestMemberConsumption::reports()
{
    QFETCH(int, page);
    QFETCH(QStringList, texts);
    Window w;
    const auto p = ThyxftjForm::PageIndex(page);
    w.query(p);
    // Set up before the click, so that it is in place when printing produces its preview.
    PreviewCatcher preview;
    QTest::mouseClick(w.page(p)->button("打印"), Qt::LeftButton);
    QCOMPARE(preview.docs.size(), 1);
    const QString text = pdfText(preview.docs.first(), w.tdb.dir());
    // The expected lines go through the fixture's plain() before the search, and a failure shows
    // the whole text of the report.
    for (const QString &t : texts)
        QVERIFY2(text.contains(plain(t)), qPrintable(t + "\n in: " + text));
    // The bill list's credit-card and voucher columns are not printed.
    QVERIFY(!text.contains(plain("信用卡")));
}

void TestMemberConsumption::hubOpensOnTodayWithListsRefilled()
{
    Window w;
    // Added after w's form was prepared, so the new operator can show up only if the lists are
    // read again for the window the hub opens.
    w.tdb.db().exec("insert into [操作人员] ([操作人员],[操作密码]) values('小王','')");
    // Dated today, unlike the fixed data, so the bill page of the opened window must show exactly
    // this one row without a click on query.
    addBill(w.tdb.db(), "T1", "1001", "普通会员", QDateTime(QDate::currentDate(), QTime(9, 0)), 10, "现金", kSuper);
    TtjbbForm hub(w.ctx);
    statistics::install(w.ctx, &hub);
    QStringList seen;
    // Queued before the hub opens its window: open() blocks while the modal window is up, and this
    // runs inside that window's event loop, notes what it sees and closes it.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<ThyxftjForm *>(QApplication::activeModalWidget());
        // Without the expected window nothing is noted, and the comparison at the end fails on the
        // empty list.
        if (!form)
            return;
        seen << form->windowTitle() << QString::number(form->tabs()->currentIndex());
        const QString today = num::dateShown(QDate::currentDate());
        for (auto p : {ThyxftjForm::Bills, ThyxftjForm::Items, ThyxftjForm::Ranking, ThyxftjForm::HangBills})
            seen << QString::number(form->page(p)->rangeFrom()->text() == today && form->page(p)->rangeTo()->text() == today);
        QComboBox *ops = form->page(ThyxftjForm::Items)->choice("czy");
        // Index 0 is the entry for all operators, so an index above 0 means that the new name is
        // there as an entry of its own; a missing one would give -1.
        seen << ops->itemText(0) << QString::number(ops->findText("小王") > 0) << ops->currentText();
        QComboBox *levels = form->page(ThyxftjForm::Ranking)->choice("hylx");
        seen << levels->currentText() << QString::number(levels->findText("金卡") > 0);
        seen << QString::number(form->page(ThyxftjForm::Bills)->model()->shownCount());
        form->close();
    });
    // Moves this window's tab away from the first, so the "0" noted above can't have come from
    // here.
    w.form.tabs()->setCurrentIndex(2);
    // The window the hub opens is its own; this one only proves the lists.
    QVERIFY(hub.open("会员消费统计"));
    // The entries stand in the order they were noted: title and tab, four date checks, three for
    // the operators, two for the levels, and the number of today's bills.
    QCOMPARE(seen, (QStringList{"会员消费统计", "0", "1", "1", "1", "1", "所有操作员", "1", "所有操作员", "所有类型", "1", "1"}));
}

// Provides main() with the QApplication that the forms, clicks and modal window depend on.
QTEST_MAIN(TestMemberConsumption)
#include "tst_memberconsumption.moc"
