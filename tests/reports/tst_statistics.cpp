// The shared rules of the statistics windows: the day range, the filters,
// and "导出" to .xlsx and .csv.

#include "core/AppContext.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "reports/DateInput.h"
#include "reports/Export.h"
#include "reports/Statistics.h"
#include "reports/StatisticsPage.h"
#include "tests/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Answers every message box and keeps the last text.
struct BoxCatcher {
    // Stays empty until a box has appeared, so a comparison with an expected message also proves
    // that a box was shown.
    QString text;
    QTimer timer;
    BoxCatcher()
    {
        // A message box blocks its caller in an event loop of its own, but timers keep firing
        // there. Polling every 20 ms therefore reaches the box from inside, provided the catcher
        // was created before the call that opens it.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                // Relies on the box having an OK button; button() returns null for one it does not
                // have.
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer.start();
    }
};

db::Rows sampleRows()
{
    db::Rows r;
    r.columns = {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("付款方式"),
                 QStringLiteral("加入日期"), QStringLiteral("消费金额")};
    auto row = [&](const char *card, const char *name, const char *way, QVariant date, double amount) {
        r.rows << QVariantList{QString::fromUtf8(card), QString::fromUtf8(name), QString::fromUtf8(way), date, amount};
    };
    row("1001", "王小丫", "现金", QStringLiteral("2024-03-01 00:00:00"), 100.5);
    row("1002", "O'Brien", "微信", QStringLiteral("2024-03-15 00:00:00"), 20);
    row("2001", "李*华", "现金", QStringLiteral("2024-04-01 00:00:00"), 35.25);
    // The row without a date: it passes while no date condition is active and drops out as soon as
    // one is.
    row("0000", "散客", "联合", QVariant(), 8);
    return r;
}

// The credited amount is always 1.1 times the paid one, so 12.5 gives 13.75 and 30 gives 33 in the
// exported lines below. The desk is not written.
void addRecharge(db::Database &db, const QString &card, const QDateTime &when, const QString &way, double paid,
                 const QString &kind = QStringLiteral("储值充值"))
{
    db.exec(QStringLiteral("insert into [会员充值] ([会员卡号],[会员姓名],[会员卡等级],[交费日期],[付款方式],[交费金额],"
                           "[实际到账],[操作员],[备注],[充值类型]) values(:hykh,:hyxm,:hyjb,:jfrq,:fkfs,:jfje,:sjdz,:czy,:bz,:czlx)"),
            {{QStringLiteral("hykh"), card}, {QStringLiteral("hyxm"), QStringLiteral("会员") + card},
             {QStringLiteral("hyjb"), QStringLiteral("金卡")}, {QStringLiteral("jfrq"), when},
             {QStringLiteral("fkfs"), way}, {QStringLiteral("jfje"), paid}, {QStringLiteral("sjdz"), paid * 1.1},
             {QStringLiteral("czy"), schema::kSuperUser}, {QStringLiteral("bz"), QString()},
             {QStringLiteral("czlx"), kind}});
}

// A recharge list page as a statistics window builds it.
struct RechargePage {
    // The context comes first because the form is built on it, and it is destroyed after the form
    // for the same reason.
    AppContext ctx;
    StatisticsForm form;
    StatisticsPage *page;
    QComboBox *way;
    QComboBox *kind;
    explicit RechargePage(TestDatabase &tdb)
        : ctx(tdb.dir() + QStringLiteral("/test.INI")), form(ctx, QStringLiteral("会员充值统计"))
    {
        tdb.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
        page = new StatisticsPage(ctx);
        page->addText(QStringLiteral("会员卡号："), QStringLiteral("hykh"));
        // The names time1 and time2 tie the two date fields to the parameters of the query set
        // below.
        page->addRange(QStringLiteral("充值日期："), QStringLiteral("time1"), QStringLiteral("time2"));
        // The first entry stands for no restriction, so the tests count positions from 1 for the
        // actual values.
        way = page->addChoice(QStringLiteral("付款方式："), QStringLiteral("fkfs"),
                              {QStringLiteral("所有方式"), QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝")});
        kind = page->addChoice(QStringLiteral("交费类型："), QStringLiteral("jflx"),
                               {QStringLiteral("所有类型"), QStringLiteral("储值充值"), QStringLiteral("计次充值")});
        // The query limits the days and nothing else. Payment way, kind and card are conditions on
        // the rows it has loaded, registered with the three calls that follow.
        page->setQuery(QStringLiteral("select * from [会员充值] where [交费日期]>=:time1 and [交费日期]<=:time2 order by [交费日期]"));
        page->filterChoice(way, QStringLiteral("付款方式"));
        page->filterChoice(kind, QStringLiteral("充值类型"));
        page->filterContains(page->text(QStringLiteral("hykh")), QStringLiteral("会员卡号"));
        // Hidden and not left out of the query, because the filter on the kind reads this column.
        page->model()->setHidden({QStringLiteral("充值类型")});
        page->model()->setFormat(QStringLiteral("交费金额"), RowsModel::Format::Money);
        form.addPage(QStringLiteral("会员充值统计"), page);
    }
    // Closes the connection before the form and the context are destroyed.
    ~RechargePage() { ctx.db.close(); }
    QStringList cards() const
    {
        QStringList out;
        for (int i = 0; i < page->model()->shownCount(); ++i)
            out << page->model()->text(i, QStringLiteral("会员卡号"));
        return out;
    }
};

// Prints one member of the archive to standard output and returns it as text. A missing member or
// a missing unzip gives an empty string, so a "does not contain" check is worth something only
// next to a "contains" check on the same member.
QString unzip(const QString &file, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void parseRange_data();
    void parseRange();
    void rangeQueryCountsBothDaysInFull();
    void rangeSplitIntoRuns_data();
    void rangeSplitIntoRuns();
    void badDateRefusesAndKeepsTheList();
    void filter_data();
    void filter();
    void pageFiltersInTheirOrder();
    void sumsOfALongList();
    void exportWritesShownRowsAndVisibleColumns();
    void exportOfAnEmptyListIsRefused();
    void exportKeepsTextAsTextAndDatesAsDates();
};

void TestStatistics::parseRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("time1");
    QTest::addColumn<QString>("time2");
    // Empty for a range that is accepted, otherwise the field that must get the focus after the
    // refusal.
    QTest::addColumn<QString>("focus");
    QTest::newRow("same day") << "2024-05-01" << "2024-05-01" << "2024-05-01 00:00:00" << "2024-05-01 23:59:59" << "";
    // Blanks around a typed date are ignored, and 29 February is valid because 2024 is a leap
    // year; the last row tries the same day in 2023 and is refused.
    QTest::newRow("typed with blanks") << " 2024-02-28 " << "2024-02-29" << "2024-02-28 00:00:00"
                                       << "2024-02-29 23:59:59" << "";
    QTest::newRow("month 13") << "2024-13-01" << "2024-05-01" << "" << "" << "time1";
    QTest::newRow("not a date") << "2024-05-01" << "abc" << "" << "" << "time2";
    QTest::newRow("blank") << "" << "2024-05-01" << "" << "" << "time1";
    QTest::newRow("no leap day") << "2023-02-29" << "2023-03-01" << "" << "" << "time1";
}

void TestStatistics::parseRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, time1);
    QFETCH(QString, time2);
    QFETCH(QString, focus);
    Outcome refusal;
    // Each end carries its text, the label used in the message and the name of its field, so a
    // refusal can say which end is wrong.
    const auto r = stats::parseRange({from, QStringLiteral("开始日期"), QStringLiteral("time1")},
                                     {to, QStringLiteral("结束日期"), QStringLiteral("time2")}, &refusal);
    if (focus.isEmpty()) {
        QVERIFY(r);
        QCOMPARE(db::dateTimeText(r->time1()), time1);
        QCOMPARE(db::dateTimeText(r->time2()), time2);
        // The parameter holds a date and time value and not its text, which is also what
        // DayRange::of() relies on further down.
        QCOMPARE(r->params().value(QStringLiteral("time1")).toDateTime(), r->time1());
    } else {
        QVERIFY(!r);
        QVERIFY(!refusal.ok);
        QCOMPARE(refusal.notice.icon, Icon::Error);
        QCOMPARE(refusal.focus, focus);
        QCOMPARE(refusal.notice.text, num::notADate(focus == QStringLiteral("time1") ? QStringLiteral("开始日期")
                                                                                      : QStringLiteral("结束日期")));
    }
}

void TestStatistics::rangeQueryCountsBothDaysInFull()
{
    TestDatabase tdb;
    const QDate day(2024, 5, 1);
    // A and D lie one second outside the day, B and C on its first and last second.
    addRecharge(tdb.db(), QStringLiteral("A"), QDateTime(day.addDays(-1), QTime(23, 59, 59)), QStringLiteral("现金"), 1);
    addRecharge(tdb.db(), QStringLiteral("B"), QDateTime(day, QTime(0, 0, 0)), QStringLiteral("现金"), 2);
    addRecharge(tdb.db(), QStringLiteral("C"), QDateTime(day, QTime(23, 59, 59)), QStringLiteral("现金"), 3);
    addRecharge(tdb.db(), QStringLiteral("D"), QDateTime(day.addDays(1), QTime(0, 0, 0)), QStringLiteral("现金"), 4);
    RechargePage w(tdb);
    w.page->rangeFrom()->setText(QStringLiteral("2024-05-01"));
    w.page->rangeTo()->setText(QStringLiteral("2024-05-01"));
    QTest::mouseClick(w.page->button(QStringLiteral("查询")), Qt::LeftButton);
    QCOMPARE(w.cards(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(w.page->rangeHeading(QStringLiteral("充值时间：")), QStringLiteral("充值时间：2024-05-01 至 2024-05-01"));

    // Moving the end one day on brings in D, which lies on the first second of 2 May; A stays out.
    w.page->rangeTo()->setText(QStringLiteral("2024-05-02"));
    QVERIFY(w.page->runQuery());
    QCOMPARE(w.cards(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
}

void TestStatistics::rangeSplitIntoRuns_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("runs");
    QTest::newRow("one day stays whole") << QDate(2024, 5, 1) << QDate(2024, 5, 1) << 8
                                         << QStringList{"2024-05-01/2024-05-01"};
    // Three days cannot fill eight runs, so the result has three entries and no empty ones.
    QTest::newRow("fewer days than runs: a day each")
        << QDate(2024, 2, 28) << QDate(2024, 3, 1) << 8
        << QStringList{"2024-02-28/2024-02-28", "2024-02-29/2024-02-29", "2024-03-01/2024-03-01"};
    // Ten days in three runs give 3, 3 and 4 days; the odd day falls to the last run.
    QTest::newRow("uneven") << QDate(2024, 5, 1) << QDate(2024, 5, 10) << 3
                            << QStringList{"2024-05-01/2024-05-03", "2024-05-04/2024-05-06", "2024-05-07/2024-05-10"};
    QTest::newRow("one run") << QDate(2024, 5, 1) << QDate(2024, 12, 31) << 1
                             << QStringList{"2024-05-01/2024-12-31"};
}

void TestStatistics::rangeSplitIntoRuns()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, n);
    QFETCH(QStringList, runs);
    QStringList got;
    for (const stats::DayRange &r : stats::DayRange{from, to}.split(n))
        got << r.from.toString(Qt::ISODate) + "/" + r.to.toString(Qt::ISODate);
    QCOMPARE(got, runs);
    // A year into eight: every day in exactly one run, in order.
    const QList<stats::DayRange> year = stats::DayRange{QDate(2024, 1, 1), QDate(2024, 12, 31)}.split(8);
    QCOMPARE(year.size(), 8);
    QCOMPARE(year.first().from, QDate(2024, 1, 1));
    QCOMPARE(year.last().to, QDate(2024, 12, 31));
    // Every run starts the day after the one before it ends. With the first and last day fixed
    // above, this rules out gaps and overlaps.
    for (int i = 1; i < year.size(); ++i)
        QCOMPARE(year[i].from, year[i - 1].to.addDays(1));
    // Made from its own parameters, a range is known again; other values are not a range.
    const stats::DayRange r{from, to};
    QCOMPARE(stats::DayRange::of(r.params())->from, from);
    QCOMPARE(stats::DayRange::of(r.params())->to, to);
    // The text "2024-05-01" is not taken for a range start, although time2 beside it is a proper
    // value.
    QVERIFY(!stats::DayRange::of({{"time1", "2024-05-01"}, {"time2", r.time2()}}));
}

void TestStatistics::badDateRefusesAndKeepsTheList()
{
    TestDatabase tdb;
    addRecharge(tdb.db(), QStringLiteral("A"), QDateTime(QDate::currentDate(), QTime(10, 0)), QStringLiteral("现金"), 1);
    RechargePage w(tdb);
    // Sets both fields to the current date and loads the list, so there is a row on screen that
    // the refused query could wrongly remove.
    w.form.prepare();  // opening from the hub: today
    QCOMPARE(w.page->rangeFrom()->text(), num::dateShown(QDate::currentDate()));
    QCOMPARE(w.cards(), QStringList{QStringLiteral("A")});

    w.page->rangeTo()->setText(QStringLiteral("2024-02-30"));
    // Created before the query, since runQuery() does not return until the message has been
    // answered.
    BoxCatcher box;
    QVERIFY(!w.page->runQuery());
    // The label is that of the range with a mark for its end, so the message names the field that
    // was wrong.
    QCOMPARE(box.text, num::notADate(QStringLiteral("充值日期（止）")));
    // The date is checked before anything is loaded, and the earlier rows remain.
    QCOMPARE(w.cards(), QStringList{QStringLiteral("A")});
}

void TestStatistics::filter_data()
{
    QTest::addColumn<QString>("way");       // empty: the "all" entry
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("cards");
    // A name of blanks alone counts as no condition, and empty dates set no bound: even 0000,
    // which has no date, is kept.
    QTest::newRow("nothing active") << "" << "  " << "" << "" << QStringList{"1001", "1002", "2001", "0000"};
    QTest::newRow("choice") << "现金" << "" << "" << "" << QStringList{"1001", "2001"};
    QTest::newRow("choice trimmed") << " 联合 " << "" << "" << "" << QStringList{"0000"};
    // Quote and star are ordinary characters in the search text. The star finds the one name that
    // contains it and does not act as a wildcard.
    QTest::newRow("quote is literal") << "" << "O'B" << "" << "" << QStringList{"1002"};
    QTest::newRow("case of letters") << "" << "o'brien" << "" << "" << QStringList{"1002"};
    QTest::newRow("star is literal") << "" << "*" << "" << "" << QStringList{"2001"};
    QTest::newRow("choice and text") << "现金" << "小" << "" << "" << QStringList{"1001"};
    // 1002 joined on 15 March itself and stays in; 0000 has no date and is left out, where an
    // empty value sorted before all dates would have let it through.
    QTest::newRow("to bound keeps the whole day, not the empty date") << "" << "" << "" << "2024-03-15"
                                                                      << QStringList{"1001", "1002"};
    QTest::newRow("from bound") << "" << "" << "2024-03-02" << "" << QStringList{"1002", "2001"};
    QTest::newRow("no row") << "微信" << "王" << "" << "" << QStringList{};
}

void TestStatistics::filter()
{
    QFETCH(QString, way);
    QFETCH(QString, name);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, cards);
    RowsModel model;
    model.setRows(sampleRows());
    stats::Filter f;
    // The last argument switches the condition off. The page does the same for the first entry of
    // a choice, whose text is not a value found in the data.
    f.choice(QStringLiteral("付款方式"), way, way.isEmpty());
    f.contains(QStringLiteral("会员姓名"), name);
    // Both bounds work on the same column; the conditions are joined, so a row has to meet every
    // active one.
    f.onOrAfter(QStringLiteral("加入日期"), num::parseDate(from));
    f.onOrBefore(QStringLiteral("加入日期"), num::parseDate(to));
    model.setFilter(f.predicate());
    QStringList shown;
    for (int i = 0; i < model.shownCount(); ++i)
        shown << model.text(i, QStringLiteral("会员卡号"));
    QCOMPARE(shown, cards);
}

void TestStatistics::sumsOfALongList()
{
    // A long list is added up in runs at once: every shown row once, the
    // filtered ones never, to the cent and the thousandth.
    ListRows rows(QStringList{QStringLiteral("金额"), QStringLiteral("数量")});
    const int n = 250007;
    // The expected sums are kept as whole cents and thousandths, so no rounding error of their own
    // can build up over a quarter of a million rows.
    qint64 cents = 0, milli = 0;
    for (int i = 0; i < n; ++i) {
        // Amounts run from -30.00 to 978.99 and quantities from 0 to 7.5. Row 5, for example, has
        // 5 * 101 - 3000 = -2495 cents, stored as -24.95, and a quantity of 6.25.
        const qint64 c = (i % 1000) * 101 - 3000, m = i % 7 * 1250;
        // Every fifth amount is stored as text and the others as numbers, so both forms have to be
        // summed alike within one column.
        if (i % 5 == 0)
            rows.addText(QByteArray::number(double(c) / 100, 'f', 2));
        else
            rows.addNumber(double(c) / 100);
        rows.addNumber(double(m) / 1000);
        rows.endRow();
        // The same condition as the filter given to the model below; the two have to be changed
        // together.
        if (i % 3 != 0) {
            cents += c;
            milli += m;
        }
    }
    RowsModel model;
    // The list is handed over and not copied. It is not used after this, which is why the sums
    // were collected while it was being built.
    model.setList(std::move(rows), [](const RowsModel &, int row) { return row % 3 != 0; });
    QCOMPARE(stats::sumMoney(model, QStringLiteral("金额")), num::Money::fromCents(cents));
    QCOMPARE(stats::sumQuantity(model, QStringLiteral("数量")), num::Quantity::fromMilli(milli));
}

void TestStatistics::pageFiltersInTheirOrder()
{
    TestDatabase tdb;
    const QDateTime t(QDate(2024, 6, 1), QTime(9, 0));
    // The three rows differ so that each step needs its filters: 8801 and 9901 share the payment
    // way, 8801 and 8802 the kind.
    addRecharge(tdb.db(), QStringLiteral("8801"), t, QStringLiteral("现金"), 1);
    addRecharge(tdb.db(), QStringLiteral("8802"), t.addSecs(60), QStringLiteral("微信"), 2);
    addRecharge(tdb.db(), QStringLiteral("9901"), t.addSecs(120), QStringLiteral("现金"), 3, QStringLiteral("计次充值"));
    RechargePage w(tdb);
    w.page->rangeFrom()->setText(QStringLiteral("2024-06-01"));
    w.page->rangeTo()->setText(QStringLiteral("2024-06-01"));
    w.way->setCurrentIndex(1);   // 现金
    w.kind->setCurrentIndex(1);  // 储值充值
    QVERIFY(w.page->runQuery());
    QCOMPARE(w.cards(), QStringList{QStringLiteral("8801")});
    // Position 0 lifts the condition on the kind, while 现金 stays selected; the card text then
    // picks 9901 out of the two cash rows.
    w.kind->setCurrentIndex(0);
    QTest::keyClicks(w.page->text(QStringLiteral("hykh")), QStringLiteral("99"));
    QVERIFY(w.page->runQuery());
    QCOMPARE(w.cards(), QStringList{QStringLiteral("9901")});

    // "退出" switches the filter off and drops the rows.
    QTest::mouseClick(w.page->button(QStringLiteral("退出")), Qt::LeftButton);
    // Counts the rows of the model itself, so rows that were merely hidden would still fail this.
    QCOMPARE(w.page->model()->rowCount(), 0);
}

void TestStatistics::exportWritesShownRowsAndVisibleColumns()
{
    TestDatabase tdb;
    const QDateTime t(QDate(2024, 6, 1), QTime(9, 0));
    addRecharge(tdb.db(), QStringLiteral("00123"), t, QStringLiteral("现金"), 12.5);
    addRecharge(tdb.db(), QStringLiteral("00456"), t.addSecs(60), QStringLiteral("微信"), 7);
    addRecharge(tdb.db(), QStringLiteral("00789"), t.addSecs(120), QStringLiteral("现金"), 30);
    RechargePage w(tdb);
    w.page->rangeFrom()->setText(QStringLiteral("2024-06-01"));
    w.page->rangeTo()->setText(QStringLiteral("2024-06-01"));
    w.way->setCurrentIndex(1);  // 现金: 00123 and 00789
    QVERIFY(w.page->runQuery());
    // Hidden in the view, as a user could do it, while 充值类型 is hidden by the page; the export has
    // to leave out both.
    w.page->view()->setColumnHidden(w.page->model()->columnIndex(QStringLiteral("备注")), true);

    for (const QString &ext : {QStringLiteral("xlsx"), QStringLiteral("csv")}) {
        const QString path = tdb.dir() + QStringLiteral("/out.") + ext;
        exporting::setSaveFileHook([&](const QString &proposed) {
            // The proposal carries the window's name.
            return proposed.contains(QStringLiteral("会员充值统计")) ? path : QString();
        });
        BoxCatcher box;
        QTest::mouseClick(w.page->button(QStringLiteral("导出")), Qt::LeftButton);
        // Reset inside the loop, because the lambda refers to the path of this round, which ends
        // with it.
        exporting::setSaveFileHook({});
        // Two of the three rows pass the filter; the message counts the rows written, not those
        // loaded.
        QCOMPARE(box.text, exporting::doneMessage(2, path));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (ext == QStringLiteral("csv")) {
            // The fixture's rows were written without a desk.
            const QString header = QStringLiteral("会员卡号,会员姓名,会员卡等级,交费日期,付款方式,交费金额,实际到账,操作员,收银台");
            // 交费金额 has the money format and shows two decimals, 30.00, while 实际到账 has none on this
            // page and shows 33. The comma at the end of each line is the empty desk column.
            const QString expected = header + QStringLiteral("\r\n")
                                     + QStringLiteral("00123,会员00123,金卡,2024-06-01 09:00:00,现金,12.50,13.75,超级用户,\r\n")
                                     + QStringLiteral("00789,会员00789,金卡,2024-06-01 09:02:00,现金,30.00,33,超级用户,\r\n");
            // The byte order mark tells a spreadsheet program that the text is UTF-8, so the
            // Chinese headers are read correctly. It takes three bytes, which are skipped in the
            // comparison.
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            QCOMPARE(QString::fromUtf8(bytes.mid(3)), expected);
        } else {
            // A workbook is a zip archive, and these four bytes open its first entry.
            QVERIFY(bytes.startsWith("PK\x03\x04"));
            const QString strings = unzip(path, QStringLiteral("xl/sharedStrings.xml"));
            for (const char *s : {"会员卡号", "会员卡等级", "实际到账", "00123", "00789", "超级用户"})
                QVERIFY2(strings.contains(QString::fromUtf8(s)), s);
            // 00456 and 微信 belong to the row filtered out, the other two are the headers of the
            // hidden columns.
            for (const char *s : {"00456", "充值类型", "备注", "微信"})
                QVERIFY2(!strings.contains(QString::fromUtf8(s)), s);
            const QString sheet = unzip(path, QStringLiteral("xl/worksheets/sheet1.xml"));
            QVERIFY(sheet.contains(QStringLiteral("<v>12.5</v>")));  // money stays a number
            QVERIFY(unzip(path, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("会员充值统计")));
        }
        // No partly written file may be left beside the finished one.
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    }
}

void TestStatistics::exportOfAnEmptyListIsRefused()
{
    TestDatabase tdb;
    RechargePage w(tdb);
    // Loads today's list, which is empty because no recharge was stored.
    w.form.prepare();
    bool asked = false;
    exporting::setSaveFileHook([&](const QString &) {
        // Records whether a file name was asked for at all; an empty list has to be refused before
        // that.
        asked = true;
        return QString();
    });
    BoxCatcher box;
    w.page->exportList();
    exporting::setSaveFileHook({});
    QCOMPARE(box.text, exporting::kNothingToExport);
    QVERIFY(!asked);

    // A folder that does not exist: the failure is reported, nothing is claimed written.
    RowsModel model;
    model.setRows(sampleRows());
    // The writers return the error, so a result that tests true means failure and an empty one
    // success. The conditions on success further down are negated for this reason.
    const auto err = exporting::writeXlsx(exporting::tableOf(model), tdb.dir() + QStringLiteral("/no/such/x.xlsx"),
                                          QStringLiteral("x"));
    QVERIFY(err);
    QVERIFY(exporting::writeCsv(exporting::tableOf(model), tdb.dir() + QStringLiteral("/no/such/x.csv")));
}

// A spreadsheet opening the export shows every remark and code as it was:
// CSV text that would be a formula gets the apostrophe guard, numbers stay
// numbers; the workbook keeps codes as text and writes dates as date cells.
void TestStatistics::exportKeepsTextAsTextAndDatesAsDates()
{
    TestDatabase tdb;
    db::Rows r;
    r.columns = {QStringLiteral("编号"), QStringLiteral("备注"), QStringLiteral("金额"), QStringLiteral("消费日期")};
    auto row = [&](const QString &code, const QString &remark, double amount, const QString &date) {
        r.rows << QVariantList{code, remark, amount, date};
    };
    // The remarks start with the characters that a spreadsheet reads as the start of a formula: =,
    // +, -, @ and a tab. The date column mixes a full time, a plain day, an empty value, a month
    // 13 and ordinary text.
    row(QStringLiteral("0001"), QStringLiteral("=1+2"), -5, QStringLiteral("2024-06-01 09:00:00"));
    row(QStringLiteral("0000"), QStringLiteral("+86"), 12.5, QStringLiteral("2024-06-02"));
    row(QStringLiteral("0002"), QStringLiteral("-5"), 0, QString());
    row(QStringLiteral("0003"), QStringLiteral("@sum"), 1, QStringLiteral("2024-13-01"));
    row(QStringLiteral("0004"), QStringLiteral("\t制表,开头"), 2, QStringLiteral("备注 2024"));
    RowsModel model;
    model.setRows(r);
    model.setFormat(QStringLiteral("金额"), RowsModel::Format::Money);
    const exporting::Table t = exporting::tableOf(model);

    const QString csv = tdb.dir() + QStringLiteral("/out.csv");
    QVERIFY(!exporting::writeCsv(t, csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // "-5" as a remark gets the apostrophe, while the amount -5 is written as -5.00 without it, so
    // the guard depends on the type and not on the first character alone. In the last line the
    // comma forces quotes, and the apostrophe goes inside them.
    QCOMPARE(QString::fromUtf8(f.readAll().mid(3)),
             QStringLiteral("编号,备注,金额,消费日期\r\n"
                            "0001,'=1+2,-5.00,2024-06-01 09:00:00\r\n"
                            "0000,'+86,12.50,2024-06-02\r\n"
                            "0002,'-5,0.00,\r\n"
                            "0003,'@sum,1.00,2024-13-01\r\n"
                            "0004,\"'\t制表,开头\",2.00,备注 2024\r\n"));

    const QString xlsx = tdb.dir() + QStringLiteral("/out.xlsx");
    QVERIFY(!exporting::writeXlsx(t, xlsx, QStringLiteral("导出")));
    const QString strings = unzip(xlsx, QStringLiteral("xl/sharedStrings.xml"));
    // The workbook takes the remarks without the apostrophe, since a text cell is not evaluated.
    // "2024-13-01" is no valid date and therefore stays text.
    for (const char *s : {"0001", "0000", "=1+2", "+86", "-5", "2024-13-01"})
        QVERIFY2(strings.contains(QString::fromUtf8(s)), s);
    // Real dates are missing from the shared strings because they are written as numbers.
    QVERIFY(!strings.contains(QStringLiteral("2024-06-01")));
    const QString sheet = unzip(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    // 2024-06-01 09:00 is day 45444 and 9/24 of the next in a workbook's reckoning.
    const QRegularExpression timed(QStringLiteral("<c r=\"D2\" s=\"(\\d+)\"><v>45444.375</v>"));
    // A date without a time is a whole number, one day after the 45444 above.
    const QRegularExpression day(QStringLiteral("<c r=\"D3\" s=\"(\\d+)\"><v>45445</v>"));
    QVERIFY2(timed.match(sheet).hasMatch(), qPrintable(sheet));
    QVERIFY2(day.match(sheet).hasMatch(), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<v>-5</v>")));  // the amount stays a number
    const QString styles = unzip(xlsx, QStringLiteral("xl/styles.xml"));
    // Two formats are needed: one with the time for the first record and one without it for the
    // second, which would otherwise show a midnight nobody entered.
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd hh:mm:ss\"")));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));

    // The file dialog offers the workbook first.
    QVERIFY(exporting::fileFilters().startsWith(QStringLiteral("Excel 工作簿 (*.xlsx)")));
}

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
