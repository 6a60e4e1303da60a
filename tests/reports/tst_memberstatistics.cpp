// Member statistics "会员情况统计": the member list and its filters, the
// printed list, and the bar charts by level, birth year (with "未填"),
// discount method and occupation, printed and saved as PNG.

#include "StatsFixture.h"

#include "core/Numbers.h"
#include "reports/DateInput.h"
#include "reports/MemberStatistics.h"
#include "reports/StatisticsWindows.h"
#include "reports/ThyqktjForm.h"
#include "reports/TtjbbForm.h"
#include "tests/app/BoxCatcher.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QtTest>

using namespace statsfixture;

namespace {

// The walk-in card 0000 is there from the creation code: joined today, no
// birth date, no occupation.
void fill(db::Database &db)
{
    // The level and the discount method go in before the members that name them. filters() later
    // finds both names by their text in the window's filter boxes.
    db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣]) values('02','金卡',0.9,0.9)");
    db.exec("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[优惠量]) values('02','九折','存款优惠',0.9)");
    // 1001 and 1002 were born in the same year on different days, so counting by year has to give
    // one bar 1985=2 and not two bars of 1.
    addMember(db, "1001", "王芳", "普通会员", "不优惠", "2023-01-05 00:00:00", "1985-03-02 00:00:00", "教师");
    addMember(db, "1002", "李娜", "金卡", "不优惠", "2023-06-30 00:00:00", "1985-11-20 00:00:00", "医生");
    // The null texts leave this member without a birth date and an occupation, which puts it in
    // "未填" beside the walk-in card. The quote in the name would end the SQL text early if it were
    // pasted into a statement. Joined one day after 1002, so a bound set between the two must part
    // them.
    addMember(db, "1003", "O'Neil", "金卡", "九折", "2023-07-01 00:00:00", QString(), QString());
    addMember(db, "2004", "王小芳", "普通会员", "九折", "2024-01-01 00:00:00", "1990-01-01 00:00:00", "教师");
}

// Keeps the order in which the model shows the rows, so comparing the result checks the sorting as
// well as the selection.
QStringList cards(const RowsModel *m)
{
    QStringList out;
    for (int i = 0; i < m->shownCount(); ++i)
        out << m->text(i, "会员卡号");
    return out;
}

// Turns each bar into "label=count", for example "1985=2", in the order given. A failed comparison
// then shows the whole chart as text.
QStringList barsText(const QList<stats::Bar> &bars)
{
    QStringList out;
    for (const stats::Bar &b : bars)
        out << b.label + "=" + QString::number(b.count);
    return out;
}

// The order of the members matters: ctx takes its file path from tdb, and form takes ctx, so each
// must exist before the next. The constructor body fills the database before opening it in ctx and
// calls prepare() last, so the form reads its opening list from complete data.
struct Window {
    TestDatabase tdb;
    AppContext ctx{tdb.dir() + "/t.INI"};
    ThyqktjForm form{ctx};
    Window()
    {
        fill(tdb.db());
        tdb.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
        form.prepare();
    }
    StatisticsPage *table() const { return form.table(); }
    // Setting the choice and then pressing "统计" goes the way of a user. The button is found by its
    // object name within the chart page, so a button of the same name on another page is not hit.
    void chooseChart(int i)
    {
        form.chartChoice()->setCurrentIndex(i);
        QTest::mouseClick(form.chartPage()->findChild<QPushButton *>("统计"), Qt::LeftButton);
    }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared and feeds each test from the slot
// of the same name ending in _data. Tests that need data build their own database, so none relies
// on what another left behind.
class TestMemberStatistics : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void joinDateBoundsAtTheirEnds_data();
    void joinDateBoundsAtTheirEnds();
    void badBoundIsRefused();
    void printedList();
    void birthYearKey_data();
    void birthYearKey();
    void charts_data();
    void charts();
    void birthYearsTwiceGiveTheSameCounts();
    void chartDrawsOneColouredBarPerGroup();
    void chartPrintedAndSaved();
    void openedFromTheHubAfresh();
};

// The values of each row must follow the order in which the columns are added. An empty text
// leaves that filter unset.
void TestMemberStatistics::filters_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("cards");
    QTest::newRow("nothing active: every member, the walk-in card too")
        << "" << "" << "" << "" << "" << "" << QStringList{"0000", "1001", "1002", "1003", "2004"};
    // 1002 joined on the bound itself and stays; 1003, one day later, goes. The walk-in card goes
    // too, since it joined today.
    QTest::newRow("only the to date: joined on or before that day")
        << "" << "" << "2023-06-30" << "" << "" << "" << QStringList{"1001", "1002"};
    QTest::newRow("only the from date") << "" << "2023-07-01" << "" << "" << "" << ""
                                        << QStringList{"0000", "1003", "2004"};
    // Both ends are included: 1001 joined on the first day of the range and 1003 on the last.
    QTest::newRow("join range") << "" << "2023-01-05" << "2023-07-01" << "" << "" << ""
                                << QStringList{"1001", "1002", "1003"};
    QTest::newRow("level") << "金卡" << "" << "" << "" << "" << "" << QStringList{"1002", "1003"};
    QTest::newRow("discount method") << "" << "" << "" << "" << "九折" << "" << QStringList{"1003", "2004"};
    QTest::newRow("card contains") << "" << "" << "" << "00" << "" << "" << QStringList{"0000", "1001", "1002", "1003", "2004"};
    QTest::newRow("card part") << "" << "" << "" << "20" << "" << "" << QStringList{"2004"};
    QTest::newRow("name contains") << "" << "" << "" << "" << "" << "芳" << QStringList{"1001", "2004"};
    QTest::newRow("quote in the name") << "" << "" << "" << "" << "" << "O'N" << QStringList{"1003"};
    // The filters are joined with "and". The level leaves 1001 and 2004, and the discount method
    // then drops 1001. The card part "2" alone would also match 1002, which the level has already
    // excluded.
    QTest::newRow("all together") << "普通会员" << "2023-01-01" << "2024-12-31" << "2" << "九折" << "王"
                                   << QStringList{"2004"};
    QTest::newRow("none left") << "金卡" << "" << "" << "" << "" << "王" << QStringList{};
}

void TestMemberStatistics::filters()
{
    QFETCH(QString, level);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, card);
    QFETCH(QString, method);
    QFETCH(QString, name);
    QFETCH(QStringList, cards);
    Window w;
    StatisticsPage *t = w.table();
    // The boxes are moved only when the row names an entry. Otherwise they stay on their opening
    // entry, which stands for no filter.
    if (!level.isEmpty())
        t->choice("hydj")->setCurrentIndex(t->choice("hydj")->findText(level));
    if (!method.isEmpty())
        t->choice("yhfs")->setCurrentIndex(t->choice("yhfs")->findText(method));
    t->dateInput("jrsj1")->setText(from);
    t->dateInput("jrsj2")->setText(to);
    t->text("hykh")->setText(card);
    t->text("hyxm")->setText(name);
    QTest::mouseClick(t->button("查询"), Qt::LeftButton);
    // The leading :: is needed because the fetched variable cards hides the function of the same
    // name.
    QCOMPARE(::cards(t->model()), cards);
    // The model keeps 19 columns whatever the filters are, even when no row is left; the printed
    // list shows ten of them.
    QCOMPARE(t->model()->rows().columns.size(), 19);
}

void TestMemberStatistics::joinDateBoundsAtTheirEnds_data()
{
    // Bounds 2023-03-10 and 2023-03-20: kept by "加入时间：" alone, by "至" alone.
    QTest::addColumn<QString>("joined");
    QTest::addColumn<bool>("byFrom");
    QTest::addColumn<bool>("byTo");
    QTest::newRow("first second of the from day") << "2023-03-10 00:00:00" << true << true;
    QTest::newRow("last second of the from day") << "2023-03-10 23:59:59" << true << true;
    QTest::newRow("one second before the from day") << "2023-03-09 23:59:59" << false << true;
    QTest::newRow("first second of the to day") << "2023-03-20 00:00:00" << true << true;
    QTest::newRow("last second of the to day") << "2023-03-20 23:59:59" << true << true;
    QTest::newRow("one second after the to day") << "2023-03-21 00:00:00" << true << false;
    // A bare day is a prefix of "2023-03-10 00:00:00" and so sorts before it as text. It must
    // still count as belonging to the from day.
    QTest::newRow("bare from day") << "2023-03-10" << true << true;
    QTest::newRow("bare day after the to day") << "2023-03-21" << true << false;
    // An empty text sorts below every date, so a plain text comparison with the to bound would
    // keep this member. Without a date it has to fail either bound.
    QTest::newRow("no join date") << "" << false << false;
    // The day itself lies between the bounds, but as text "2023-3" sorts after "2023-03", so a
    // plain comparison would pass the from bound. A date not padded with zeros is left out by
    // both.
    QTest::newRow("not in the stored form") << "2023-3-15" << false << false;
}

void TestMemberStatistics::joinDateBoundsAtTheirEnds()
{
    QFETCH(QString, joined);
    QFETCH(bool, byFrom);
    QFETCH(bool, byTo);
    Window w;
    addMember(w.ctx.db, "3001", "边界", "普通会员", "不优惠", joined);
    w.ctx.db.changed(Changes::Kind::Member, "3001");  // as a command announces it: the roster takes the row
    StatisticsPage *t = w.table();
    const QString from = "2023-03-10", to = "2023-03-20";
    // The query with both bounds comes last because the size check after the loop reads the list
    // it leaves in the model.
    const QList<std::tuple<QString, QString, bool>> queries = {
        {from, "", byFrom}, {"", to, byTo}, {from, to, byFrom && byTo}};
    for (const auto &[f, tt, kept] : queries) {
        // Resets the filters, so a bound from the previous query cannot affect this one.
        w.form.prepare();
        t->dateInput("jrsj1")->setText(f);
        t->dateInput("jrsj2")->setText(tt);
        QVERIFY(t->runQuery());
        const QStringList shown = ::cards(t->model());
        QVERIFY2(shown.contains("3001") == kept, qPrintable(f + " 至 " + tt + ": " + shown.join(',')));
    }
    // Nobody else joined within both bounds.
    QVERIFY(::cards(t->model()).size() <= 1);
}

void TestMemberStatistics::badBoundIsRefused()
{
    Window w;
    // Well formed, but February has no 30th: the check has to consult the calendar and not just
    // the pattern.
    w.table()->dateInput("jrsj2")->setText("2023-02-30");
    BoxCatcher box;
    QVERIFY(!w.table()->runQuery());
    QCOMPARE(box.texts(), QStringList{num::notADate("加入时间（止）")});
    // The refused query leaves the opening list of five members in place.
    QCOMPARE(w.table()->model()->shownCount(), 5);
}

void TestMemberStatistics::printedList()
{
    Window w;
    // "金卡" leaves 1002 and 1003. With 1002's balance at 50.00, a total over two such balances
    // would read 100.00, the text that must not turn up at the end of this test.
    w.table()->choice("hydj")->setCurrentIndex(w.table()->choice("hydj")->findText("金卡"));
    QVERIFY(w.table()->runQuery());
    PreviewCatcher preview;
    QTest::mouseClick(w.table()->button("打印"), Qt::LeftButton);
    QCOMPARE(preview.docs.size(), 1);
    const QString text = pdfText(preview.docs.first(), w.tdb.dir());
    for (const QString &t : {QStringLiteral("会员情况统计表"),
                             QStringLiteral("会员卡号 加入日期 会员姓名 性别 会员等级 卡内余额 累计消费 会员积分 剩余次数 联系电话"),
                             QStringLiteral("1002 2023-06-30 李娜 女 金卡 50.00 500.00 100 2 1391002"),
                             QStringLiteral("记录数：2")})
        QVERIFY2(text.contains(plain(t)), qPrintable(t + "\n in: " + text));
    // The count only: no sums under the money columns.
    QVERIFY2(!text.contains("100.00"), qPrintable(text));
}

// The key is the four-digit year of a stored birth date, or "未填" when no usable date can be read.
// Null, blank, unreadable and impossible dates therefore all fall into one group.
void TestMemberStatistics::birthYearKey_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("key");
    QTest::newRow("date and time") << QVariant("1985-03-02 00:00:00") << "1985";
    QTest::newRow("bare date") << QVariant("2001-12-31") << "2001";
    QTest::newRow("empty") << QVariant("") << "未填";
    QTest::newRow("null") << QVariant() << "未填";
    QTest::newRow("not a date") << QVariant("unknown") << "未填";
    QTest::newRow("no such day") << QVariant("1985-02-30 00:00:00") << "未填";
    // A valid calendar date, yet its year is below the lowest one accepted as a key.
    QTest::newRow("year below 1000") << QVariant("0999-05-01 00:00:00") << "未填";
    QTest::newRow("spaces around") << QVariant(" 1979-07-08 00:00:00 ") << "1979";
    // The value may arrive as a QDate instead of text, and both must give the same kind of key.
    QTest::newRow("stored as a date") << QVariant(QDate(1992, 4, 3)) << "1992";
}

void TestMemberStatistics::birthYearKey()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, key);
    QCOMPARE(stats::birthYearKey(stored), key);
}

void TestMemberStatistics::charts_data()
{
    QTest::addColumn<int>("chart");
    QTest::addColumn<QStringList>("bars");
    // Groups come in the text order of their key; "未填" after every year.
    QTest::newRow("按会员卡等级") << 0 << QStringList{"无卡客户=1", "普通会员=2", "金卡=2"};
    // 1985 counts 1001 and 1002, 1990 counts 2004, and "未填" counts the walk-in card and 1003.
    QTest::newRow("按出生日期: same year, one bar") << 1 << QStringList{"1985=2", "1990=1", "未填=2"};
    QTest::newRow("按优惠方式") << 2 << QStringList{"不优惠=3", "九折=2"};
    QTest::newRow("按职业单位: blank and missing are one group") << 3 << QStringList{"未填=2", "医生=1", "教师=2"};
}

void TestMemberStatistics::charts()
{
    QFETCH(int, chart);
    QFETCH(QStringList, bars);
    TestDatabase tdb;
    fill(tdb.db());
    // Makes the walk-in card's occupation a real NULL, so that NULL and the value stored for 1003
    // must meet in one "未填" group.
    tdb.db().exec("update [会员信息] set [单位职业]=NULL where [会员卡号]='0000'");
    QStringList got = barsText(stats::memberChart(tdb.db(), stats::MemberChart(chart)));
    if (chart != 1) {  // group-by order is the engine's; compare as sets
        std::sort(got.begin(), got.end());
        std::sort(bars.begin(), bars.end());
    }
    QCOMPARE(got, bars);
}

// memberChart leaves its birth year counts in the table [出生日期统计]. This checks that a run replaces
// what the table held and does not add to it, both for an old row and for the run just before.
void TestMemberStatistics::birthYearsTwiceGiveTheSameCounts()
{
    TestDatabase tdb;
    fill(tdb.db());
    // Were this row kept, 1985 would show 40 or 42, or appear twice, instead of 2.
    tdb.db().exec("insert into [出生日期统计] ([出生日期],[人数]) values('1985',40)");  // left from before
    const QStringList once = barsText(stats::memberChart(tdb.db(), stats::MemberChart::ByBirthYear));
    const QStringList twice = barsText(stats::memberChart(tdb.db(), stats::MemberChart::ByBirthYear));
    QCOMPARE(once, (QStringList{"1985=2", "1990=1", "未填=2"}));
    QCOMPARE(twice, once);
    // After two runs the table still has three rows. Row 2, counted from zero, is "未填", because it
    // sorts after the digits of the years.
    const db::Rows r = tdb.db().query("select [出生日期],[人数] from [出生日期统计] order by [出生日期]");
    QCOMPARE(r.count(), 3);
    QCOMPARE(r.text(2, "出生日期"), QStringLiteral("未填"));
    QCOMPARE(r.integer(2, "人数"), qint64(2));
}

void TestMemberStatistics::chartDrawsOneColouredBarPerGroup()
{
    Window w;
    QCOMPARE(w.form.chartChoice()->count(), 4);
    w.chooseChart(1);
    QCOMPARE(w.form.chart()->title(), QStringLiteral("按出生日期"));
    QCOMPARE(barsText(w.form.bars()), (QStringList{"1985=2", "1990=1", "未填=2"}));
    const QList<QAbstractSeries *> series = w.form.chart()->series();
    QCOMPARE(series.size(), 1);
    auto *bars = qobject_cast<QStackedBarSeries *>(series.first());
    QVERIFY(bars);
    QVERIFY(bars->isLabelsVisible());
    QCOMPARE(bars->count(), 3);
    QSet<QRgb> colours;
    for (int i = 0; i < bars->count(); ++i) {
        // There is one set per group and one value per category, zero except at the group's own
        // place: 2,0,0 then 0,1,0 then 0,0,2. Stacking the zeros lets each bar stand alone over
        // its label in its own colour.
        QBarSet *set = bars->barSets().at(i);
        colours << set->color().rgb();
        // Each set carries its own group's bar only.
        for (int j = 0; j < set->count(); ++j)
            QCOMPARE(set->at(j), j == i ? double(w.form.bars().at(i).count) : 0.0);
    }
    QCOMPARE(colours.size(), 3);
    auto *axis = qobject_cast<QBarCategoryAxis *>(w.form.chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    QCOMPARE(axis->categories(), (QStringList{"1985", "1990", "未填"}));

    // Another choice discards the previous bars.
    w.chooseChart(0);
    QCOMPARE(w.form.chart()->title(), QStringLiteral("按会员卡等级"));
    QCOMPARE(w.form.chart()->series().size(), 1);
    QCOMPARE(qobject_cast<QStackedBarSeries *>(w.form.chart()->series().first())->count(), 3);
}

void TestMemberStatistics::chartPrintedAndSaved()
{
    Window w;
    // The window's size differs from the 1200 x 720 checked below, so the saved picture cannot
    // simply be a copy of the chart as shown on screen.
    w.form.resize(1000, 620);
    w.chooseChart(3);
    PreviewCatcher preview;
    QTest::mouseClick(w.form.chartPage()->findChild<QPushButton *>("打印"), Qt::LeftButton);
    QCOMPARE(preview.docs.size(), 1);
    const report::Document &d = preview.docs.first();
    bool picture = false;
    // The chart travels as an image line within the title of the printed document, and a null
    // image does not count.
    for (const report::Line &l : d.title)
        picture = picture || (l.kind == report::Line::Kind::Image && !l.image.isNull());
    QVERIFY(picture);
    const QString text = pdfText(d, w.tdb.dir());
    QVERIFY2(text.contains(plain("会员情况统计图")), qPrintable(text));
    QVERIFY2(text.contains(plain("按职业单位")), qPrintable(text));
    QVERIFY2(text.contains(plain("会员总数：5")), qPrintable(text));

    const QString png = w.tdb.dir() + "/chart.png";
    // Answers for the save dialog. It yields a path only if the proposed name ends in .png;
    // otherwise the empty result leaves no file for the load below.
    exporting::setSaveFileHook([&](const QString &proposed) {
        return proposed.endsWith(".png") ? png : QString();
    });
    BoxCatcher box;
    QTest::mouseClick(w.form.chartPage()->findChild<QPushButton *>("保存图片"), Qt::LeftButton);
    // The hook refers to the local variable png, so it has to be removed before this function
    // returns.
    exporting::setSaveFileHook({});
    QCOMPARE(box.boxes.size(), 1);
    QCOMPARE(box.boxes.first().icon, QMessageBox::Information);
    QImage img;
    QVERIFY(img.load(png, "PNG"));
    QCOMPARE(img.size(), QSize(1200, 720));
    // Not a blank page: the bars' colours are in it.
    int coloured = 0;
    // Looks at every tenth pixel both ways, 120 x 72 = 8640 in all. White, grey and black have
    // equal red and blue, so a difference above 60 marks a coloured point.
    for (int y = 0; y < img.height(); y += 10)
        for (int x = 0; x < img.width(); x += 10)
            coloured += qAbs(qRed(img.pixel(x, y)) - qBlue(img.pixel(x, y))) > 60;
    QVERIFY2(coloured > 100, qPrintable(QString::number(coloured)));
}

void TestMemberStatistics::openedFromTheHubAfresh()
{
    Window w;
    TtjbbForm hub(w.ctx);
    statistics::install(w.ctx, &hub);
    QStringList seen;
    int round = 0;
    // Runs from a zero timer inside the modal loop of the opened window. The timer must be started
    // before hub.open(), which does not return until the window is closed.
    auto look = [&] {
        auto *form = qobject_cast<ThyqktjForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        StatisticsPage *t = form->table();
        seen << QString::number(form->tabs()->currentIndex()) << t->choice("hydj")->currentText()
             << QString::number(t->choice("hydj")->count()) << t->choice("yhfs")->currentText()
             << t->dateInput("jrsj1")->text() << t->text("hyxm")->text() << form->chartChoice()->currentText()
             << QString::number(t->model()->shownCount()) << QString::number(form->chart()->series().size());
        // Only the first showing is disturbed. The second must then report the same opening state,
        // which proves that nothing of the filters, the chart or the chosen page is carried over.
        if (round++ == 0) {
            // Narrow the list, draw a chart and leave on the chart page.
            t->dateInput("jrsj1")->setText("2024-01-01");
            t->text("hyxm")->setText("王");
            t->runQuery();
            form->chartChoice()->setCurrentIndex(2);
            form->drawChart();
            form->tabs()->setCurrentIndex(1);
        }
        form->close();
    };
    QTimer::singleShot(0, look);
    QVERIFY(hub.open("会员情况统计"));
    QTimer::singleShot(0, look);
    QVERIFY(hub.open("会员情况统计"));
    // In the order in which look() collects them: page, level and number of levels, discount
    // method, from date, name, chart choice, members shown, chart series.
    const QStringList fresh{"0", "所有名称", "4", "所有类型", "", "", "按会员卡等级", "5", "0"};
    QCOMPARE(seen, fresh + fresh);
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included at its
// end.
QTEST_MAIN(TestMemberStatistics)
#include "tst_memberstatistics.moc"
