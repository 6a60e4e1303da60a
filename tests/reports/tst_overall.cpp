// Overall statistics: the period of each choice, every figure of "综合数据"
// against a hand count of a small day of bills and recharges, and the window
// "综合统计" from the hub: its opening state, "统计", the three printed
// reports read back from PDF, and "导出".

#include "StatsFixture.h"

#include "core/Numbers.h"
#include "reports/DateInput.h"
#include "reports/Export.h"
#include "reports/OverallStatistics.h"
#include "reports/RechargeStatistics.h"
#include "reports/StatisticsPage.h"
#include "reports/TtjbbForm.h"
#include "reports/TzhtjForm.h"
#include "tests/app/BoxCatcher.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace statsfixture;

namespace {

// A fixed day keeps the expected figures independent of the clock. Passed as "today", it makes the
// month run from kFirst to the 20th.
const QDate kDay(2024, 5, 20);
const QDate kFirst(2024, 5, 1);

// Bills are written as brace lists, so the order of these fields is the order of the numbers in
// fill(). Swapping two payment fields would compile and silently move amounts between channels.
struct Bill {
    QDateTime when;
    double amount;
    QString state;
    double storedValue, cash, credit, wechat, alipay, voucher;
    int counts;
};

void addBill(db::Database &db, const Bill &b)
{
    // The counter runs on through the whole program and is not reset for a new database. Bill
    // numbers are thus unique within each database, but a test cannot know them in advance;
    // nameDesks() looks one up by its time.
    static int n = 0;
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                           "[所得积分],[操作员],[消费备注],[付款方式],[结帐状态],[储值卡],[现金],[信用卡],[消费次数],"
                           "[支付宝],[微信],[代金券]) values(:xfbh,'1001','会员1001','金卡',:xfrq,:xfje,0,:czy,'','',"
                           ":jzzt,:czk,:xj,:xyk,:xfcs,:zfb,:wx,:djq)"),
            {{"xfbh", QString::number(++n)}, {"xfrq", b.when}, {"xfje", b.amount}, {"czy", schema::kSuperUser},
             {"jzzt", b.state}, {"czk", b.storedValue}, {"xj", b.cash}, {"xyk", b.credit}, {"xfcs", b.counts},
             {"zfb", b.alipay}, {"wx", b.wechat}, {"djq", b.voucher}});
}

// One unit without discount, so the same :dj serves as price, total and discounted total. The bill
// number 'x' matches no bill, since addBill() hands out plain numbers; nameDesks() later ties one
// item to a real bill.
void addItem(db::Database &db, const QDateTime &when, const QString &goods, double amount)
{
    db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[会员姓名],[消费日期],[商品编号],[商品名称],"
                           "[所属类别],[单价],[数量],[合计金额],[折扣率],[折后金额],[操作员]) values('x','1001','会员1001',"
                           ":xfrq,:spbh,:spmc,'护肤品',:dj,1,:dj,1,:dj,:czy)"),
            {{"xfrq", when}, {"spbh", goods}, {"spmc", QStringLiteral("商品") + goods}, {"dj", amount},
             {"czy", schema::kSuperUser}});
}

QDateTime at(const QDate &d, int h, int m = 0, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

// A day (kDay) of bills through every channel, a hung bill and two count
// consumptions, with rows just outside the day and the month.
void fill(db::Database &db)
{
    const QString ok = QStringLiteral("已结帐"), hung = QStringLiteral("挂单");
    //                       amount  state  储值卡 现金   信用卡 微信  支付宝 代金券 次
    addBill(db, {at(kDay, 9), 100.10, ok, 0, 100.10, 0, 0, 0, 0, 0});
    addBill(db, {at(kDay, 10), 55.55, ok, 55.55, 0, 0, 0, 0, 0, 0});
    addBill(db, {at(kDay, 11), 20.01, ok, 0, 0, 20.01, 0, 0, 0, 0});
    addBill(db, {at(kDay, 12), 30.30, ok, 0, 0, 0, 30.30, 0, 0, 0});
    addBill(db, {at(kDay, 13), 40.40, ok, 0, 0, 0, 0, 40.40, 0, 0});
    // In binary floating point 1.15 x 100 comes out just below 115, so cutting off instead of
    // rounding to cents would lose a cent here.
    addBill(db, {at(kDay, 14), 1.15, ok, 0, 0, 0, 0, 0, 1.15, 0});
    // Paid through two channels: 50 goes to the stored value figure and 49.99 to cash, while the
    // settled total takes the 99.99 once.
    addBill(db, {at(kDay, 15), 99.99, ok, 50, 49.99, 0, 0, 0, 0, 0});  // joint
    // Not settled, so its 66.60 belongs to the hung total and not to the settled one.
    addBill(db, {at(kDay, 16), 66.60, hung, 0, 0, 0, 0, 0, 6.60, 0});
    addBill(db, {at(kDay, 17), 0, ok, 0, 0, 0, 0, 0, 0, 2});            // count consumption
    // The last second of the day must be counted: 2 + 3 gives the 5 count consumptions expected
    // for kDay.
    addBill(db, {at(kDay, 23, 59, 59), 0, ok, 0, 0, 0, 0, 0, 0, 3});
    // This bill and the next three lie on either side of a boundary: the first second after the
    // day, the last second before it, the first second of the month and the last second before the
    // month. The round amounts make it easy to see in a wrong total which one slipped in.
    addBill(db, {at(kDay.addDays(1), 0), 1000, ok, 0, 1000, 0, 0, 0, 0, 0});
    addBill(db, {at(kDay.addDays(-1), 23, 59, 59), 500, ok, 0, 500, 0, 0, 0, 0, 0});
    addBill(db, {at(kFirst, 0), 7, ok, 0, 7, 0, 0, 0, 0, 0});
    addBill(db, {at(kFirst.addDays(-1), 23, 59, 59), 9, ok, 0, 9, 0, 0, 0, 0, 0});

    // The last two numbers are the sum paid and the sum credited. Their difference counts as given
    // only for "储值充值": 20 here and 0.50 on the next line make 20.50, while the 60 each on 2003 and
    // 2004 are left out.
    addRecharge(db, "2001", at(kDay, 9), "现金", 100, 120, "储值充值");
    addRecharge(db, "2002", at(kDay, 10), "微信", 50, 50.50, "储值充值");
    addRecharge(db, "2003", at(kDay, 11), "支付宝", 300, 360, "计次充值");
    addRecharge(db, "2004", at(kDay, 12), "现金", 200, 260, "套餐充值");
    // 0.29 x 100 falls just below 29 in binary floating point, another amount that shows whether
    // cents are rounded.
    addRecharge(db, "2005", at(kDay, 23, 59, 59), "现金", 0.29, 0.29, "储值充值");
    addRecharge(db, "2006", at(kDay.addDays(1), 0), "现金", 1000, 2000, "储值充值");
    addRecharge(db, "2007", at(kDay.addDays(-1), 8), "现金", 10, 15, "储值充值");

    // The two items of the day add up to 120.10, the sum expected on the printed list. The third
    // falls on the next midnight.
    addItem(db, at(kDay, 9), "00001", 100.10);
    addItem(db, at(kDay, 23, 59, 59), "00002", 20);
    addItem(db, at(kDay.addDays(1), 0), "00003", 1000);
}

// The day's records by desk: 前台 the bills of 9 to 11 and two recharges,
// 二楼 the bills of 12 to 15 and two more; the hung bill, the count
// consumptions and the last recharge were made before desks were kept. The
// first sold item is a line of 二楼's 12 o'clock bill.
void nameDesks(db::Database &db)
{
    const auto day = [](int h) { return db::dateTimeText(QDateTime(kDay, QTime(h, 0))); };
    // Both ends are included, so this names the bills of 9, 10 and 11 o'clock. Rows that none of
    // these updates reach keep no desk.
    db.exec("update [会员消费] set [收银台]='前台' where [消费日期]>=:a and [消费日期]<=:b", {{"a", day(9)}, {"b", day(11)}});
    db.exec("update [会员消费] set [收银台]='二楼' where [消费日期]>=:a and [消费日期]<=:b", {{"a", day(12)}, {"b", day(15)}});
    db.exec("update [会员充值] set [收银台]='前台' where [会员卡号] in ('2001','2002')");
    db.exec("update [会员充值] set [收银台]='二楼' where [会员卡号] in ('2003','2004')");
    // A sold item has no desk of its own here and gets it through the number of its bill. The
    // item's own time is 9 o'clock, when 前台 was at work, yet it has to be listed under 二楼, whose
    // bill it now names. Just one bill exists at 12 o'clock, so the inner select gives a single
    // number.
    db.exec("update [消费商品] set [消费编号]=(select [消费编号] from [会员消费] where [消费日期]=:d) "
            "where [商品编号]='00001'",
            {{"d", day(12)}});
}

// The figures in the page's order (two fixed ones left out), then 挂账总金额.
QString valuesOf(const overall::Figures &f)
{
    using overall::centsText;
    // Joining all figures into one text makes a failed comparison show the whole set at once.
    // Counts are plain numbers; the others are cents written with two decimals.
    return QStringList{centsText(f.cashCents),       centsText(f.storedValueCents), centsText(f.creditCents),
                       centsText(f.wechatCents),     centsText(f.alipayCents),      centsText(f.voucherCents),
                       centsText(f.cashPaidCents),   centsText(f.wechatPaidCents),  centsText(f.alipayPaidCents),
                       centsText(f.givenCents),      QString::number(f.counts),     centsText(f.settledCents),
                       centsText(f.cashReceivedCents()), centsText(f.hungCents)}
        .join(' ');
}

// form is a pointer because it is built in the constructor body, after the database has been
// filled and opened in ctx. prepare() then brings it to its opening state without counting
// anything.
struct Window {
    TestDatabase tdb;
    AppContext ctx{tdb.dir() + "/t.INI"};
    std::unique_ptr<TzhtjForm> form;
    Window()
    {
        fill(tdb.db());
        tdb.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
        form = std::make_unique<TzhtjForm>(ctx);
        form->prepare();
    }
    // The body runs before the members are destroyed, so the connection is closed first; form, ctx
    // and tdb then go in that order.
    ~Window() { ctx.db.close(); }
    // Sets up the choice and both dates but counts nothing: the figures and lists stay as they
    // were until runStatistics() is called.
    void range(const QString &from, const QString &to)
    {
        form->setChoice(overall::Choice::Range);
        form->fromInput()->setText(from);
        form->toInput()->setText(to);
    }
    // Gives the text as shown, unit included, for example "150.09元". Before the first count it is
    // a bare "0.00".
    QString value(const QString &caption) const { return form->figureLabel(caption)->text(); }
};

}  // namespace

class TestOverall : public QObject {
    Q_OBJECT
private slots:
    void periodOfEachChoice_data();
    void periodOfEachChoice();
    void figuresAgreeWithAHandCount_data();
    void figuresAgreeWithAHandCount();
    void figuresOfOneDeskAndOfAll_data();
    void figuresOfOneDeskAndOfAll();
    void deskChoiceNarrowsEveryPage();
    void longRangesAsOneStatement_data();
    void longRangesAsOneStatement();
    void centsTextIsExact_data();
    void centsTextIsExact();
    void rangeFiguresUseTheDateIndexes_data();
    void rangeFiguresUseTheDateIndexes();
    void hubOpensTheWindowAfterItsCheck();
    void openingStateShowsNothing();
    void statisticsFillEveryPage();
    void listsFollowTheLastStatistics();
    void notADateIsRefused();
    void printsThePageShown();
    void printingBeforeStatisticsPrintsZeros();
    void exportsThePageShown();
};

void TestOverall::periodOfEachChoice_data()
{
    QTest::addColumn<int>("choice");
    // Today is handed in as a value, so the rows for the day and the month give the same result
    // whenever the test is run.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("time1");
    QTest::addColumn<QString>("time2");
    QTest::addColumn<QString>("printed");
    using C = overall::Choice;
    QTest::newRow("today") << int(C::Today) << kDay << "" << "" << "2024-05-20 00:00:00" << "2024-05-20 23:59:59"
                           << "2024-05-20";
    // The month ends with today and not with its last day, here the 20th at 23:59:59.
    QTest::newRow("month") << int(C::Month) << kDay << "" << "" << "2024-05-01 00:00:00" << "2024-05-20 23:59:59"
                           << "2024-05-01 至 2024-05-20";
    QTest::newRow("month on its first day") << int(C::Month) << kFirst << "" << "" << "2024-05-01 00:00:00"
                                            << "2024-05-01 23:59:59" << "2024-05-01 至 2024-05-01";
    QTest::newRow("month of a leap February") << int(C::Month) << QDate(2024, 2, 29) << "" << ""
                                              << "2024-02-01 00:00:00" << "2024-02-29 23:59:59"
                                              << "2024-02-01 至 2024-02-29";
    // The typed dates count only for "从".
    QTest::newRow("today ignores the dates") << int(C::Today) << kDay << "x" << "y" << "2024-05-20 00:00:00"
                                             << "2024-05-20 23:59:59" << "2024-05-20";
    // Spaces around a typed date are ignored, and a range may cross the turn of the year.
    QTest::newRow("from") << int(C::Range) << kDay << " 2023-12-31 " << "2024-01-02" << "2023-12-31 00:00:00"
                          << "2024-01-02 23:59:59" << "2023-12-31 至 2024-01-02";
    // Empty expected texts mark a refused range. A thirteenth month and a blank end date are both
    // turned down, and no open-ended range is made of the blank.
    QTest::newRow("from: not a date") << int(C::Range) << kDay << "2024-13-01" << "2024-01-02" << "" << "" << "";
    QTest::newRow("from: to blank") << int(C::Range) << kDay << "2024-01-01" << "" << "" << "" << "";
}

void TestOverall::periodOfEachChoice()
{
    QFETCH(int, choice);
    QFETCH(QDate, today);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, time1);
    QFETCH(QString, time2);
    QFETCH(QString, printed);
    // Starts as a success, so the refusal checked below must have been written by period() itself.
    Outcome refusal = Outcome::done();
    const auto c = overall::Choice(choice);
    const auto range = overall::period(c, today, from, to, &refusal);
    if (time1.isEmpty()) {
        QVERIFY(!range);
        QVERIFY(!refusal.ok);
        QVERIFY2(refusal.notice.text.contains("统计日期"), qPrintable(refusal.notice.text));
        return;
    }
    QVERIFY(range);
    QCOMPARE(db::dateTimeText(range->time1()), time1);
    QCOMPARE(db::dateTimeText(range->time2()), time2);
    QCOMPARE(overall::periodText(c, *range), printed);
    // periodLine() names both ends even for a single day, whereas periodText() shortens today to
    // one date. left(10) cuts the time from "2024-05-20 00:00:00".
    QCOMPARE(overall::periodLine(range), "统计时间：" + time1.left(10) + " 至 " + time2.left(10));
}

void TestOverall::figuresAgreeWithAHandCount_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // 现金 储值卡 信用卡 微信 支付宝 代金券 | 现金交费 微信交费 支付宝交费 赠送 | 计次 消费总金额 实收现金 | 挂账
    QTest::addColumn<QString>("expected");
    using C = overall::Choice;
    // The hung bill's 6.60 voucher counts in 代金券, its 66.60 only in 挂账;
    // 23:59:59 is in, the next day's 00:00:00 out; count and package
    // recharges give nothing on top.
    QTest::newRow("today") << int(C::Today) << kDay << "" << ""
                           << "150.09 105.55 20.01 30.30 40.40 7.75 300.29 50.00 300.00 20.50 5 347.50 450.38 66.60";
    // Adds two earlier bills to the day: 150.09 + 500 + 7 = 657.09 in cash. The recharge of the
    // 19th brings 10 more paid and 5 more given, and the 9 of 30 April stays out.
    QTest::newRow("month") << int(C::Month) << kDay << "" << ""
                           << "657.09 105.55 20.01 30.30 40.40 7.75 310.29 50.00 300.00 25.50 5 854.50 967.38 66.60";
    // Takes in the bills of 500 and 1000 but not the 7 from the first of the month: 150.09 + 1500
    // = 1650.09. The recharges of both neighbouring days give 15 - 10 and 2000 - 1000 on top, so
    // 20.50 becomes 1025.50.
    QTest::newRow("from the day before to the day after")
        << int(C::Range) << kDay << "2024-05-19" << "2024-05-21"
        << "1650.09 105.55 20.01 30.30 40.40 7.75 1310.29 50.00 300.00 1025.50 5 1847.50 2960.38 66.60";
    QTest::newRow("first of the month: today") << int(C::Today) << kFirst << "" << ""
                                               << "7.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0 7.00 7.00 0.00";
    QTest::newRow("first of the month: month") << int(C::Month) << kFirst << "" << ""
                                               << "7.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0 7.00 7.00 0.00";
    // A period without rows has to give zeros and not fail on the nulls that SQL returns for a sum
    // over nothing.
    QTest::newRow("a day without rows") << int(C::Range) << kDay << "2020-01-01" << "2020-01-01"
                                        << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0 0.00 0.00 0.00";
}

void TestOverall::figuresAgreeWithAHandCount()
{
    QFETCH(int, choice);
    QFETCH(QDate, today);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    TestDatabase tdb;
    fill(tdb.db());
    // The rows used here all have a valid period, so no refusal is asked for.
    const auto range = overall::period(overall::Choice(choice), today, from, to, nullptr);
    QVERIFY(range);
    const overall::Figures f = overall::figures(tdb.db(), *range);
    QCOMPARE(valuesOf(f), expected);
    QCOMPARE(f.cashReceivedCents(), f.cashCents + f.cashPaidCents);
}

// The first three rows divide the day without overlap. Cash, for instance, is 100.10 + 49.99 +
// 0.00 = 150.09, the figure of "全部".
void TestOverall::figuresOfOneDeskAndOfAll_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("expected");  // as figuresAgreeWithAHandCount
    QTest::newRow("前台") << false << "前台"
                        << "100.10 55.55 20.01 0.00 0.00 0.00 100.00 50.00 0.00 20.50 0 175.66 200.10 0.00";
    // The recharges 2003 and 2004 count as paid, 300 and 200, but give nothing on top, as neither
    // is a "储值充值".
    QTest::newRow("二楼") << false << "二楼"
                        << "49.99 50.00 0.00 30.30 40.40 1.15 200.00 0.00 300.00 0.00 0 171.84 249.99 0.00";
    QTest::newRow("records without a desk") << false << ""
                                            << "0.00 0.00 0.00 0.00 0.00 6.60 0.29 0.00 0.00 0.00 5 0.00 0.29 66.60";
    QTest::newRow("a desk without records") << false << "三楼"
                                            << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0 0.00 0.00 0.00";
    QTest::newRow("全部") << true << ""
                        << "150.09 105.55 20.01 30.30 40.40 7.75 300.29 50.00 300.00 20.50 5 347.50 450.38 66.60";
}

void TestOverall::figuresOfOneDeskAndOfAll()
{
    QFETCH(bool, all);
    QFETCH(QString, desk);
    QFETCH(QString, expected);
    TestDatabase tdb;
    fill(tdb.db());
    nameDesks(tdb.db());
    const stats::DayRange day{kDay, kDay};
    // A default Desk() sets no condition, while a Desk holding an empty text selects the records
    // without a desk. Mixing up the two would turn the remainder into the whole day.
    const overall::Figures f = overall::figures(tdb.db(), day, all ? overall::Desk() : overall::Desk(desk));
    QCOMPARE(valuesOf(f), expected);
    if (!all)
        return;
    // "全部" is the sum of the desks the period's records name, figure by figure.
    const QStringList desks = overall::desks(tdb.db(), day);
    // The empty name stands for records without a desk and has to be in the list, or the sum below
    // would miss the hung bill and the count consumptions.
    QCOMPARE(desks, (QStringList{"", "二楼", "前台"}));
    overall::Figures sum;
    for (const QString &d : desks) {
        const overall::Figures one = overall::figures(tdb.db(), day, d);
        // Goes through the stored figures by pointer to member. cashReceivedCents() is absent
        // because it is computed from cash and cash paid, and follows once both are added up. A
        // new stored figure has to be added to this list if valuesOf() is to show it.
        for (qint64 overall::Figures::*field :
             {&overall::Figures::cashCents, &overall::Figures::storedValueCents, &overall::Figures::creditCents,
              &overall::Figures::wechatCents, &overall::Figures::alipayCents, &overall::Figures::voucherCents,
              &overall::Figures::counts, &overall::Figures::settledCents, &overall::Figures::hungCents,
              &overall::Figures::cashPaidCents, &overall::Figures::wechatPaidCents,
              &overall::Figures::alipayPaidCents, &overall::Figures::givenCents})
            sum.*field += one.*field;
    }
    QCOMPARE(valuesOf(sum), valuesOf(f));
}

void TestOverall::longRangesAsOneStatement_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("desk");
    QTest::newRow("全部") << true << "";
    QTest::newRow("前台") << false << "前台";
    QTest::newRow("records without a desk") << false << "";
}

void TestOverall::longRangesAsOneStatement()
{
    // A month read in runs of days at once gives what one statement over it
    // gives (as inside a transaction): the figures, the desks, the sold items
    // and the recharges, the records at the runs' ends included.
    QFETCH(bool, all);
    QFETCH(QString, desk);
    const overall::Desk d = all ? overall::Desk() : overall::Desk(desk);
    TestDatabase tdb;
    db::Database &db = tdb.db();
    fill(db);
    nameDesks(db);
    // From 26 April to 25 May, thirty days, which takes in all the rows of fill().
    const stats::DayRange month{kFirst.addDays(-5), kDay.addDays(5)};
    // At the range's very ends, in its first and last runs.
    const QString ok = QStringLiteral("已结帐");
    // These four records carry no desk, so they test the ends of the range for "全部" and for the
    // records without a desk. For 前台 they must stay out.
    addBill(db, {at(month.from, 0), 3.33, ok, 0, 3.33, 0, 0, 0, 0, 0});
    addBill(db, {at(month.to, 23, 59, 59), 4.44, ok, 0, 0, 0, 4.44, 0, 0, 1});
    addRecharge(db, "2008", at(month.to, 23, 59, 59), "支付宝", 8, 9, "储值充值");
    addItem(db, at(month.from, 0), "00004", 3.33);
    stats::RechargeFilter filter;
    filter.desk = d;
    // Holds plain copies of all results, so that the two ways of reading can be compared after the
    // transaction has ended.
    struct Read {
        QString figures;
        QStringList desks;
        QList<QVariantList> sold, recharges;
        num::Money paid;
    };
    auto read = [&] {
        const stats::RechargeList r = stats::rechargeList(db, month, filter);
        return Read{valuesOf(overall::figures(db, month, d)), overall::desks(db, month),
                    overall::soldItems(db, month, d).toRows().rows, r.rows.toRows().rows, r.paid};
    };
    // Read outside a transaction, where the range may be split into parts.
    const Read inRuns = read();
    Read whole;
    {
        // The block ends the transaction without a commit, which loses nothing since it only
        // reads.
        db::Transaction tx(db);  // one statement each
        whole = read();
    }
    QCOMPARE(inRuns.figures, whole.figures);
    QCOMPARE(inRuns.desks, whole.desks);
    QCOMPARE(inRuns.sold, whole.sold);
    QCOMPARE(inRuns.recharges, whole.recharges);
    QCOMPARE(inRuns.paid, whole.paid);
    // Guards against two empty lists that would agree without proving anything.
    QVERIFY(!inRuns.recharges.isEmpty());
    // Confirms that the range really was split, unless the database is set to read in a single
    // part, in which case both reads went the same way.
    QVERIFY((month.partParams(db).size() > 1 || db.readParts() == 1));
    if (all) {
        QVERIFY(whole.figures != valuesOf(overall::figures(db, {kDay, kDay}, d)));  // more than the one day
        // The three items of fill() and the one added at the start of the range.
        QCOMPARE(inRuns.sold.size(), 4);
    }
}

void TestOverall::deskChoiceNarrowsEveryPage()
{
    Window w;
    nameDesks(w.tdb.db());
    QComboBox *desk = w.form->deskChoice();
    // Opening: "全部" and the desks of today (the fixture has no row today).
    QCOMPARE(desk->count(), 1);
    QCOMPARE(desk->currentText(), "全部");
    // The desk list is filled from the records of the period counted, so the desks of kDay appear
    // after this run and not before.
    w.range("2024-05-20", "2024-05-20");
    QVERIFY(w.form->runStatistics());
    QStringList entries;
    for (int i = 0; i < desk->count(); ++i)
        entries << desk->itemText(i);
    // "全部" stands first, then the desks in the order of overall::desks(), with the empty name
    // shown as "（未记录）".
    QCOMPARE(entries, (QStringList{"全部", "（未记录）", "二楼", "前台"}));
    QCOMPARE(w.form->deskLabel()->text(), QString());

    // Choosing a desk counts again, for the period shown.
    desk->setCurrentIndex(2);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex(), so the
    // test has to send it for the window to count again.
    emit desk->activated(2);
    QCOMPARE(w.value("现金消费："), "49.99元");
    QCOMPARE(w.value("实收现金数："), "249.99元");
    QCOMPARE(w.form->deskLabel()->text(), "收银台：二楼");
    // The item tied to the 12 o'clock bill. The other item of the day has no matching bill and so
    // no desk.
    QCOMPARE(w.form->soldModel()->rowCount(), 1);
    QCOMPARE(w.form->soldModel()->text(0, "商品编号"), "00001");
    QStringList cards;
    for (int i = 0; i < w.form->rechargeModel()->rowCount(); ++i)
        cards << w.form->rechargeModel()->text(i, "会员卡号") + "@" + w.form->rechargeModel()->text(i, "收银台");
    QCOMPARE(cards, (QStringList{"2003@二楼", "2004@二楼"}));
    // With SALON_SHOTS set the window is kept there to be looked at.
    if (const QString shots = qEnvironmentVariable("SALON_SHOTS"); !shots.isEmpty()) {
        w.form->show();
        // The page with the figures comes first and the recharges second; the number becomes part
        // of the picture's file name.
        for (int page : {2, 1}) {
            w.form->tabs()->setCurrentIndex(page);
            QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
            w.form->grab().save(shots + QString("/overall_desk_%1.png").arg(page));
        }
        w.form->hide();
    }
    // The desk heads every printed form.
    const QString figures = pdfText(w.form->figuresReport(), w.tdb.dir());
    // The desk stands between the operator and the first figure, which the unbroken text checks
    // along with the value.
    QVERIFY2(figures.contains(plain("操作员：" + schema::kSuperUser + "收银台：二楼现金消费：49.99元")), qPrintable(figures));
    const QString paid = pdfText(w.form->rechargeReport(), w.tdb.dir());
    QVERIFY2(paid.contains(plain("收银台：二楼")) && paid.contains(plain("记录数：2")), qPrintable(paid));
    QVERIFY2(pdfText(w.form->soldReport(), w.tdb.dir()).contains(plain("收银台：二楼")), "sold items");

    // Another period keeps the desk chosen, listed or not.
    w.range("2024-05-21", "2024-05-21");
    QVERIFY(w.form->runStatistics());
    QCOMPARE(desk->currentText(), "二楼");
    QCOMPARE(w.value("现金消费："), "0.00元");
    // "全部" again: the day's sum.
    w.range("2024-05-20", "2024-05-20");
    QVERIFY(w.form->runStatistics());
    desk->setCurrentIndex(0);
    emit desk->activated(0);
    QCOMPARE(w.value("现金消费："), "150.09元");
    QCOMPARE(w.form->deskLabel()->text(), QString());
    QCOMPARE(w.form->rechargeModel()->rowCount(), 5);
    // With all desks chosen the heading is left out altogether, not printed with an empty value.
    QVERIFY(!pdfText(w.form->figuresReport(), w.tdb.dir()).contains(plain("收银台")));
}

void TestOverall::centsTextIsExact_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00";
    QTest::newRow("one cent") << qint64(1) << "0.01";
    // The sign belongs to the whole amount. Dividing and taking the remainder separately would
    // give -1 and -5, which must not end up as "-1.-5".
    QTest::newRow("below zero") << qint64(-105) << "-1.05";
    // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold. Any detour
    // through floating point would change the last digit.
    QTest::newRow("beyond a double's cents") << qint64(9007199254740993) << "90071992547409.93";
}

void TestOverall::centsTextIsExact()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(overall::centsText(cents), text);
}

void TestOverall::rangeFiguresUseTheDateIndexes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::newRow("bills") << overall::byDesk(overall::kBillFiguresQuery) << "会员消费";
    QTest::newRow("recharges") << overall::byDesk(overall::kRechargeFiguresQuery) << "会员充值";
}

// Asks SQLite how it would run the query, without needing rows. A SEARCH with an index reads just
// the period's records, whereas a SCAN would go through the whole table. Wrapping the date column
// in a function within the query would lose the index and fail here.
void TestOverall::rangeFiguresUseTheDateIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    SKIP_ON_SERVER("the file engine's query plan");
    TestDatabase tdb;
    const stats::DayRange r{kDay, kDay};
    const db::Rows plan = tdb.db().query("explain query plan " + sql, r.params());
    QStringList details;
    for (int i = 0; i < plan.count(); ++i)
        details << plan.text(i, "detail");
    const QString text = details.join(" | ");
    // The word TABLE is optional because SQLite prints it in some versions and not in others.
    QVERIFY2(text.contains(QRegularExpression("SEARCH (TABLE )?" + table + " USING INDEX")), qPrintable(text));
    // Both limits must be used on the index. The pattern starts with 日期 so that it fits the date
    // column of either table.
    QVERIFY2(text.contains("日期>? AND"), qPrintable(text));
}

void TestOverall::hubOpensTheWindowAfterItsCheck()
{
    TestDatabase tdb;
    fill(tdb.db());
    // The window opens on "当日数据", so the bill has to be of the current date for the click on "统计"
    // to find it.
    addBill(tdb.db(), {QDateTime(QDate::currentDate(), QTime(8, 0)), 12.34, "已结帐", 0, 12.34, 0, 0, 0, 0, 0});
    tdb.db().exec("insert into [操作人员] ([操作人员],[操作密码]) values('小李','')");
    // A permission row holding 0 denies the function; further down the same row is set to 1.
    tdb.db().exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                  "values('小李','统计报表','综合统计',0)");
    AppContext ctx(tdb.dir() + "/t.INI");
    tdb.openIn(ctx.db);
    TtjbbForm hub(ctx);
    overallstats::registerWindow(&hub, ctx);
    QVERIFY(hub.hasOpener("综合统计"));

    QStringList seen;
    // Works the window from inside its modal loop and closes it through "退出", which lets the click
    // on the hub return. If no such window is up, it leaves seen empty, which is how the denied
    // attempt is recognised.
    auto look = [&] {
        auto *form = qobject_cast<TzhtjForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        // Read before "统计" is pressed: opening the window must not count by itself, so the figure
        // is still "0.00" without a unit.
        seen << form->windowTitle() << form->figureLabel("现金消费：")->text();
        QTest::mouseClick(form->button("统计"), Qt::LeftButton);
        seen << form->figureLabel("现金消费：")->text() << form->operatorLabel()->text();
        QTest::mouseClick(form->button("退出"), Qt::LeftButton);
    };

    ctx.currentOperator = "小李";
    {
        BoxCatcher box;
        QTimer::singleShot(0, look);
        QTest::mouseClick(hub.button("综合统计"), Qt::LeftButton);
        QCOMPARE(box.texts(), QStringList{permissions::denialMessage("综合统计")});
    }
    QVERIFY(seen.isEmpty());

    // The hub is not built again, so the changed permission has to be looked up at the time of the
    // click.
    tdb.db().exec("update [工作人员操作权限] set [操作权限]=1 where [操作人员]='小李'");
    QTimer::singleShot(0, look);
    QTest::mouseClick(hub.button("综合统计"), Qt::LeftButton);
    QCOMPARE(seen, (QStringList{"综合统计", "0.00", "12.34元", "操作员：小李"}));
    // Opened again: back to the opening state.
    seen.clear();
    QTimer::singleShot(0, [&] {
        if (auto *form = qobject_cast<TzhtjForm *>(QApplication::activeModalWidget())) {
            seen << form->figureLabel("现金消费：")->text() << QString::number(form->soldModel()->rowCount());
            form->close();
        }
    });
    QVERIFY(hub.open("综合统计"));
    QCOMPARE(seen, (QStringList{"0.00", "0"}));
}

void TestOverall::openingStateShowsNothing()
{
    Window w;
    // A state left from an earlier showing is reset, lists not yet read included.
    w.range("2024-05-19", "2024-05-21");
    // With the page of figures in front, runStatistics() leaves both lists still to be read.
    // prepare() must cancel that as well, or turning to those pages would bring up the rows of the
    // old period.
    w.form->tabs()->setCurrentIndex(2);
    QVERIFY(w.form->runStatistics());
    w.form->prepare();
    // Turning to each list page would set off a reading still waiting.
    for (int page : {1, 0})
        w.form->tabs()->setCurrentIndex(page);
    QCOMPARE(w.form->soldView()->model()->rowCount(), 0);
    QCOMPARE(w.form->rechargeView()->model()->rowCount(), 0);

    QVERIFY(w.form->choiceButton(overall::Choice::Today)->isChecked());
    const QString today = num::dateShown(QDate::currentDate());
    QCOMPARE(w.form->fromInput()->text(), today);
    QCOMPARE(w.form->toInput()->text(), today);
    QVERIFY(!w.form->fromInput()->isEnabled());
    QVERIFY(!w.form->toInput()->isEnabled());
    QCOMPARE(w.form->tabs()->currentIndex(), 0);
    QCOMPARE(w.form->tabs()->tabText(0), "消费记录");
    QCOMPARE(w.form->tabs()->tabText(1), "充值记录");
    QCOMPARE(w.form->tabs()->tabText(2), "综合数据");
    QCOMPARE(w.form->soldModel()->rowCount(), 0);
    QCOMPARE(w.form->soldModel()->rows().columns,
             (QStringList{"消费日期", "所属类别", "商品编号", "商品名称", "单价", "数量", "折扣率", "折后金额", "操作员"}));
    QCOMPARE(w.form->rechargeModel()->rowCount(), 0);
    QVERIFY(w.form->rechargeModel()->rows().columns.contains("充值类型"));
    // The recharge type stays in the model but is hidden in the view, so code can still read it
    // from a row.
    QVERIFY(w.form->rechargeView()->isColumnHidden(w.form->rechargeModel()->columnIndex("充值类型")));
    QVERIFY(!w.form->rechargeView()->isColumnHidden(w.form->rechargeModel()->columnIndex("实际到账")));
    // Without figures, figureTexts() still yields all the captions, so the loop covers each label
    // of the page.
    for (const overall::FigureText &t : overall::figureTexts(std::nullopt))
        QCOMPARE(w.value(t.caption), "0.00");
    QCOMPARE(w.form->periodLabel()->text(), "统计时间：");
    QCOMPARE(w.form->operatorLabel()->text(), "操作员：");

    // The dates are typed only for "从".
    w.form->show();
    QTest::mouseClick(w.form->choiceButton(overall::Choice::Range), Qt::LeftButton);
    QVERIFY(w.form->fromInput()->isEnabled() && w.form->toInput()->isEnabled());
    QTest::mouseClick(w.form->choiceButton(overall::Choice::Month), Qt::LeftButton);
    QVERIFY(!w.form->fromInput()->isEnabled() && !w.form->toInput()->isEnabled());
}

void TestOverall::statisticsFillEveryPage()
{
    Window w;
    w.range("2024-05-20", "2024-05-20");
    QVERIFY(w.form->runStatistics());
    QCOMPARE(w.form->soldModel()->rowCount(), 2);
    // Rows come in order of time: the item of 9:00 is row 0 and that of 23:59:59 is row 1.
    QCOMPARE(w.form->soldModel()->text(1, "商品编号"), "00002");
    QStringList cards;
    for (int i = 0; i < w.form->rechargeModel()->rowCount(); ++i)
        cards << w.form->rechargeModel()->text(i, "会员卡号");
    QCOMPARE(cards, (QStringList{"2001", "2002", "2003", "2004", "2005"}));
    QVERIFY(w.form->rechargeView()->isColumnHidden(w.form->rechargeModel()->columnIndex("充值类型")));

    // The card and voucher payments for recharges are the two fixed figures. On screen they keep a
    // bare "0.00" after counting, while the others gain their unit.
    const QList<QPair<QString, QString>> expected = {
        {"现金消费：", "150.09元"},   {"储值卡消费：", "105.55元"}, {"信用卡消费：", "20.01元"},
        {"微信消费：", "30.30元"},    {"支付宝消费：", "40.40元"},  {"代金券消费：", "7.75元"},
        {"现金交费：", "300.29元"},   {"信用卡交费：", "0.00"},     {"代金券交费：", "0.00"},
        {"微信交费：", "50.00元"},    {"支付宝交费：", "300.00元"}, {"交费时赠送：", "20.50元"},
        {"计次消费：", "5次"},        {"消费总金额：", "347.50元"}, {"实收现金数：", "450.38元"},
        {"挂账总金额：", "66.60元"}};
    for (const auto &[caption, value] : expected)
        QCOMPARE(w.value(caption), value);
    QCOMPARE(w.form->periodLabel()->text(), "统计时间：2024-05-20 至 2024-05-20");
    QCOMPARE(w.form->operatorLabel()->text(), "操作员：" + schema::kSuperUser);
}

// A list is read when its page is shown, for the period of the last "统计".
void TestOverall::listsFollowTheLastStatistics()
{
    Window w;
    // Staying on the page of figures keeps both lists unread through the two runs that follow.
    w.form->tabs()->setCurrentIndex(2);
    w.range("2024-05-19", "2024-05-21");
    QVERIFY(w.form->runStatistics());
    w.range("2024-05-20", "2024-05-20");
    QVERIFY(w.form->runStatistics());
    QCOMPARE(w.value("现金消费："), "150.09元");
    // Five recharges belong to the 20th. A reading still tied to the first run would give seven,
    // with 2006 and 2007 from the neighbouring days.
    w.form->tabs()->setCurrentIndex(1);
    QCOMPARE(w.form->rechargeView()->model()->rowCount(), 5);
    // The column has to stay hidden after the list has been read anew.
    QVERIFY(w.form->rechargeView()->isColumnHidden(w.form->rechargeModel()->columnIndex("充值类型")));
    w.form->tabs()->setCurrentIndex(0);
    QCOMPARE(w.form->soldView()->model()->rowCount(), 2);
    // "当日数据" of today (the fixture has no row today) empties the page shown and the other.
    w.form->setChoice(overall::Choice::Today);
    QVERIFY(w.form->runStatistics());
    QCOMPARE(w.form->soldView()->model()->rowCount(), 0);
    w.form->tabs()->setCurrentIndex(1);
    QCOMPARE(w.form->rechargeView()->model()->rowCount(), 0);
}

void TestOverall::notADateIsRefused()
{
    Window w;
    w.range("2024-05-20", "2024-05-20");
    QVERIFY(w.form->runStatistics());
    // The first date is valid and 2024 is a leap year, but 30 February still does not exist; one
    // bad end is enough to refuse the range.
    w.range("2024-05-20", "2024-02-30");
    BoxCatcher box;
    QVERIFY(!w.form->runStatistics());
    QCOMPARE(box.boxes.size(), 1);
    QVERIFY2(box.boxes[0].text.contains("统计日期"), qPrintable(box.boxes[0].text));
    QCOMPARE(box.boxes[0].icon, QMessageBox::Critical);
    // What was shown stays.
    QCOMPARE(w.value("现金消费："), "150.09元");
    // The lists keep the rows of the last successful run, in step with the figures beside them.
    QCOMPARE(w.form->soldModel()->rowCount(), 2);
}

void TestOverall::printsThePageShown()
{
    Window w;
    // The fixture's day is not today: "从" reaches it.
    w.range("2024-05-20", "2024-05-20");
    QVERIFY(w.form->runStatistics());
    PreviewCatcher preview;
    // One button serves all three pages, so the order of the pages decides the order of the caught
    // documents: sold items, recharges, figures.
    for (int page = 0; page < 3; ++page) {
        w.form->tabs()->setCurrentIndex(page);
        QTest::mouseClick(w.form->button("打印"), Qt::LeftButton);
    }
    QCOMPARE(preview.docs.size(), 3);

    const QString sold = pdfText(preview.docs[0], w.tdb.dir());
    QVERIFY2(sold.contains(plain("商品消费明细表")), qPrintable(sold));
    QVERIFY2(sold.contains(plain("统计时间：2024-05-20至2024-05-20")), qPrintable(sold));
    QVERIFY2(sold.contains(plain("记录数：2")), qPrintable(sold));
    QVERIFY2(sold.contains(plain("120.10")), qPrintable(sold));  // the sum of 折后金额
    QVERIFY(!sold.contains(plain("00003")));

    const QString paid = pdfText(preview.docs[1], w.tdb.dir());
    QVERIFY2(paid.contains(plain("会员充值统计表")), qPrintable(paid));
    QVERIFY2(paid.contains(plain("充值时间：2024-05-20至2024-05-20")), qPrintable(paid));
    QVERIFY2(paid.contains(plain("记录数：5")), qPrintable(paid));
    // 100 + 50 + 300 + 200 + 0.29 = 650.29 paid, and 120 + 50.50 + 360 + 260 + 0.29 = 790.79
    // credited.
    QVERIFY2(paid.contains(plain("650.29")) && paid.contains(plain("790.79")), qPrintable(paid));  // paid, credited
    QVERIFY(!paid.contains(plain("充值类型")) && !paid.contains(plain("2006")));

    const QString figures = pdfText(preview.docs[2], w.tdb.dir());
    // Three figures to a line, five lines, in this order.
    const QStringList block = {
        "现金消费：150.09元储值卡消费：105.55元信用卡消费：20.01元",
        "微信消费：30.30元支付宝消费：40.40元代金券消费：7.75元",
        "现金交费：300.29元信用卡交费：0.00元代金券交费：0.00元",
        "微信交费：50.00元支付宝交费：300.00元交费时赠送：20.50元",
        "计次消费：5次消费总金额：347.50元实收现金数：450.38元",
        "挂账总金额：66.60元",
    };
    // The search starts at the operator line, and each line found moves the start forward, so the
    // lines must appear in this order and not merely somewhere on the page.
    qsizetype from = figures.indexOf(plain("操作员：" + schema::kSuperUser));
    QVERIFY2(figures.startsWith(plain("综合统计数据统计时间：2024-05-20至2024-05-20")), qPrintable(figures));
    QVERIFY2(from > 0, qPrintable(figures));
    for (const QString &line : block) {
        const qsizetype at = figures.indexOf(plain(line), from);
        QVERIFY2(at > from, qPrintable(line + " in " + figures));
        from = at;
    }
    // Date and time run together here because the text is compared without spaces, as in
    // "2024-05-2010:30:00". The closing $ requires the print time to be the last thing in the
    // document.
    QVERIFY2(QRegularExpression(plain("打印时间：") + "\\d{4}-\\d\\d-\\d\\d\\d\\d:\\d\\d:\\d\\d$").match(figures).hasMatch(),
             qPrintable(figures));
    QCOMPARE(preview.docs[2].pageMm, QSizeF(210, 297));

    // "当月数据" heads the lists with the first of the month and today.
    w.form->setChoice(overall::Choice::Month);
    QVERIFY(w.form->runStatistics());
    const QDate today = QDate::currentDate();
    // The first day is built from today's year and month. On the first of a month both ends show
    // the same date, still joined by 至.
    const QString month = num::dateShown(QDate(today.year(), today.month(), 1)) + "至" + num::dateShown(today);
    QVERIFY(pdfText(w.form->rechargeReport(), w.tdb.dir()).contains(plain("充值时间：" + month)));
    // "当日数据": today's date alone.
    w.form->setChoice(overall::Choice::Today);
    QVERIFY(w.form->runStatistics());
    const QString soldToday = pdfText(w.form->soldReport(), w.tdb.dir());
    QVERIFY2(soldToday.contains(plain("统计时间：" + num::dateShown(today))), qPrintable(soldToday));
    // For a single day the heading must stop after the date, so the same text followed by 至 may
    // not occur.
    QVERIFY2(!soldToday.contains(plain("统计时间：" + num::dateShown(today)) + "至"), qPrintable(soldToday));
}

void TestOverall::printingBeforeStatisticsPrintsZeros()
{
    Window w;
    w.form->tabs()->setCurrentIndex(2);
    PreviewCatcher preview;
    w.form->print();
    QCOMPARE(preview.docs.size(), 1);
    const QString text = pdfText(preview.docs[0], w.tdb.dir());
    // With nothing counted, the period and operator headings end at their colons, and the figures
    // carry no unit, just as on the screen.
    QVERIFY2(text.contains(plain("统计时间：操作员：现金消费：0.00储值卡消费：0.00信用卡消费：0.00")), qPrintable(text));
    // The two fixed figures keep their unit even in this state, since their printed text does not
    // depend on a count.
    QVERIFY2(text.contains(plain("现金交费：0.00信用卡交费：0.00元代金券交费：0.00元")), qPrintable(text));
    QVERIFY2(text.contains(plain("计次消费：0.00消费总金额：0.00实收现金数：0.00挂账总金额：0.00")), qPrintable(text));
}

void TestOverall::exportsThePageShown()
{
    Window w;
    w.range("2024-05-20", "2024-05-20");
    QVERIFY(w.form->runStatistics());
    const QString sold = w.tdb.dir() + "/sold.csv", figures = w.tdb.dir() + "/figures.csv";
    // The hook hands these out in turn, so the sold items have to be exported first and the
    // figures second. There is one path for each export, and a further call would find the list
    // empty.
    QStringList paths = {sold, figures};
    exporting::setSaveFileHook([&](const QString &) { return paths.takeFirst(); });
    BoxCatcher box;
    w.form->tabs()->setCurrentIndex(0);
    QTest::mouseClick(w.form->button("导出"), Qt::LeftButton);
    w.form->tabs()->setCurrentIndex(2);
    QTest::mouseClick(w.form->button("导出"), Qt::LeftButton);
    // The hook refers to the local list of paths, so it must be gone before the function ends.
    exporting::setSaveFileHook({});
    // The first number counts the two items of the day. The second is larger than the sixteen
    // figures because heading lines such as 统计时间 are written as rows too.
    QCOMPARE(box.texts(), (QStringList{exporting::doneMessage(2, sold), exporting::doneMessage(18, figures)}));

    QFile s(sold);
    QVERIFY(s.open(QIODevice::ReadOnly));
    const QString soldText = QString::fromUtf8(s.readAll());
    QVERIFY2(soldText.contains("00001") && soldText.contains("00002") && !soldText.contains("00003"),
             qPrintable(soldText));
    QFile f(figures);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString figText = QString::fromUtf8(f.readAll());
    // Each caption loses its colon and becomes the first field, with the value and its unit as the
    // second. The fixed figures are written with 元, as on paper.
    for (const char *line : {"统计时间,2024-05-20 至 2024-05-20", "现金消费,150.09元", "信用卡交费,0.00元",
                                "计次消费,5次", "实收现金数,450.38元", "挂账总金额,66.60元"})
        QVERIFY2(figText.contains(QString::fromUtf8(line)), qPrintable(QString::fromUtf8(line) + " in " + figText));
}

QTEST_MAIN(TestOverall)
#include "tst_overall.moc"
