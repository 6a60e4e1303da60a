/*
 * Shows the members in two tabs: a filterable table fed from the shared member roster, and a bar
 * chart of member counts by a chosen grouping. The table page reloads whenever the roster signals
 * a change; the chart is read from the database only when its command is pressed. m_bars holds the
 * groups of the chart on screen, and printing and saving depend on it, so it is filled and emptied
 * together with the chart. Closing the window or opening it again clears the chart.
 */
#include "reports/ThyqktjForm.h"

#include "core/AppContext.h"
#include "core/MemberRoster.h"
#include "core/MessageBox.h"
#include "reports/DateInput.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// These two texts are the only entries of their lists until prepare() reads the names from the
// database, and they stay the first entries after that.
const QString kAllLevels = QStringLiteral("所有名称");
const QString kAllMethods = QStringLiteral("所有类型");

// Puts the catch-all entry before the first column of each row; setEntries then selects it as the
// first one. An empty result leaves that entry alone, and a null name becomes an empty text. A
// query error passes through to the caller.
QStringList withAll(const db::Database &db, const QString &sql, const QString &all)
{
    QStringList out{all};
    for (const QVariantList &row : db.query(sql).rows)
        out << row.value(0).toString();
    return out;
}

// Distinct, calm colours, one per bar, repeating after the last.
QColor barColour(int i)
{
    static const QList<QColor> colours = {QColor(0x4e79a7), QColor(0xf28e2b), QColor(0xe15759), QColor(0x76b7b2),
                                          QColor(0x59a14f), QColor(0xedc948), QColor(0xb07aa1), QColor(0xff9da7),
                                          QColor(0x9c755f), QColor(0xbab0ac), QColor(0x2f6f8f), QColor(0x8cd17d)};
    return colours.at(i % colours.size());
}

}  // namespace

ThyqktjForm::ThyqktjForm(AppContext &ctx, QWidget *parent) : StatisticsForm(ctx, QStringLiteral("会员情况统计"), parent)
{
    setObjectName(QStringLiteral("ThyqktjForm"));
    resize(1100, 660);

    m_table = new StatisticsPage(ctx);
    QComboBox *level = m_table->addChoice(QStringLiteral("会员等级："), QStringLiteral("hydj"), {kAllLevels});
    DateInput *from = m_table->addDate(QStringLiteral("加入时间："), QStringLiteral("jrsj1"));
    DateInput *to = m_table->addDate(QStringLiteral("至"), QStringLiteral("jrsj2"));
    // The labels would make poor names in a refusal, the second being only “至”, so each bound gets
    // a name that tells start from end.
    m_table->setFieldName(from, QStringLiteral("加入时间（起）"));
    m_table->setFieldName(to, QStringLiteral("加入时间（止）"));
    QLineEdit *card = m_table->addText(QStringLiteral("会员卡号："), QStringLiteral("hykh"));
    m_table->newInputRow();
    QComboBox *method = m_table->addChoice(QStringLiteral("优惠方式："), QStringLiteral("yhfs"), {kAllMethods});
    QLineEdit *name = m_table->addText(QStringLiteral("会员姓名："), QStringLiteral("hyxm"));
    m_table->setQuery(stats::kMemberListQuery);
    // The members come from the shared roster, read once after login: the
    // list opens and filters without reading the table again.
    m_table->setListSource([this](const db::Params &) {
        MemberRoster &r = MemberRoster::of(m_ctx.db);
        r.ensureLoaded();
        return ListRows::ofRoster(r, stats::memberListColumns());
    });
    // All four roster signals lead to the same full reload, whatever row changed. With m_table as
    // the context object, the connections end when the page is destroyed, so the lambda does not
    // outlive it.
    MemberRoster &r = MemberRoster::of(ctx.db);
    const auto again = [this] { m_table->reload(); };
    connect(&r, &MemberRoster::reset, m_table, again);
    connect(&r, &MemberRoster::changed, m_table, again);
    connect(&r, &MemberRoster::inserted, m_table, again);
    connect(&r, &MemberRoster::removed, m_table, again);
    m_table->filterFrom(from, QStringLiteral("加入日期"));
    m_table->filterTo(to, QStringLiteral("加入日期"));
    m_table->filterChoice(level, QStringLiteral("会员卡等级"));
    m_table->filterChoice(method, QStringLiteral("优惠方式"));
    m_table->filterContains(card, QStringLiteral("会员卡号"));
    m_table->filterContains(name, QStringLiteral("会员姓名"));
    RowsModel *m = m_table->model();
    m->setFormat(QStringLiteral("加入日期"), RowsModel::Format::Date);
    m->setFormat(QStringLiteral("出生日期"), RowsModel::Format::Date);
    m->setFormat(QStringLiteral("累计消费"), RowsModel::Format::Money);
    m->setFormat(QStringLiteral("卡内余额"), RowsModel::Format::Money);
    m_table->setReport([this] { return tableShape(); });
    addPage(QStringLiteral("表格显示"), m_table);

    buildChartPage();
    addPage(QStringLiteral("图表显示"), m_chartPage);
}

void ThyqktjForm::buildChartPage()
{
    m_chartPage = new QWidget(this);
    m_chartPage->setObjectName(QStringLiteral("chartPage"));
    auto *top = new QVBoxLayout(m_chartPage);
    top->setContentsMargins(8, 8, 8, 8);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("按图表显示会员情况    显示内容："), m_chartPage));
    m_choice = new QComboBox(m_chartPage);
    m_choice->setObjectName(QStringLiteral("xsnr"));
    m_choice->addItems(stats::memberChartChoices());
    m_choice->setMinimumWidth(130);
    row->addWidget(m_choice);
    row->addSpacing(8);
    // Holds the chart page's commands in display order; the loop copies each function into its
    // button's connection, so this local list may go out of scope.
    const QList<std::pair<QString, std::function<void()>>> commands = {
        {QStringLiteral("统计"), [this] { drawChart(); }},
        {QStringLiteral("打印"), [this] { printChart(); }},
        {QStringLiteral("保存图片"), [this] { saveChart(); }},
        {QStringLiteral("退出"), [this] { close(); }},
    };
    for (const auto &[caption, run] : commands) {
        auto *b = new QPushButton(caption, m_chartPage);
        // The caption doubles as the object name, by which clearChart and drawChart find the print
        // and save buttons. Changing a caption here means changing it there too, or the button is
        // no longer switched on and off.
        b->setObjectName(caption);
        // Push buttons in a dialog are auto-default, so Enter could otherwise trigger one of these
        // commands.
        b->setAutoDefault(false);
        b->setMinimumWidth(72);
        connect(b, &QPushButton::clicked, this, run);
        row->addWidget(b);
    }
    row->addStretch(1);
    top->addLayout(row);

    m_chart = new QChart;
    m_chart->legend()->hide();
    // The chart may be rendered to an image right after it is drawn; with animation the bars could
    // be caught half grown.
    m_chart->setAnimationOptions(QChart::NoAnimation);
    QFont titleFont(report::kFontFamily, 13);
    titleFont.setBold(true);
    m_chart->setTitleFont(titleFont);
    m_axisX = new QBarCategoryAxis;
    m_axisY = new QValueAxis;
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    // The view takes ownership of the chart, and the chart owns the axes added to it, so none of
    // them needs deleting here.
    m_view = new QChartView(m_chart, m_chartPage);
    m_view->setObjectName(QStringLiteral("chart"));
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *scroll = new QScrollArea(m_chartPage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_view);
    top->addWidget(scroll, 1);
    // Needs the chart, both axes and the buttons to exist, hence the last step.
    clearChart();
}

// Returns the chart page to its empty state: no bars, series, categories or title, and print and
// save disabled. Running it again on an empty chart changes nothing, so the closing paths may each
// call it.
void ThyqktjForm::clearChart()
{
    m_bars.clear();
    m_chart->removeAllSeries();
    // The axes stay for the chart's life: removed axes linger on screen
    // until the event loop runs, and a print straight after would show them.
    m_axisX->clear();
    m_axisX->hide();
    m_axisY->hide();
    m_chart->setTitle(QString());
    for (const QString &c : {QStringLiteral("打印"), QStringLiteral("保存图片")})
        if (auto *b = m_chartPage->findChild<QPushButton *>(c))
            b->setEnabled(false);
}

void ThyqktjForm::drawChart()
{
    // The list position is cast straight to stats::MemberChart, so memberChartChoices() must keep
    // the order of that enumeration.
    const int index = m_choice->currentIndex();
    if (index < 0)
        return;
    QList<stats::Bar> bars;
    // Reads into a local list first: if the query fails, the chart on screen and m_bars stay as
    // they were and still match.
    if (!ui::guarded(this, [&] { bars = stats::memberChart(m_ctx.db, stats::MemberChart(index)); }))
        return;
    clearChart();
    m_bars = bars;
    m_chart->setTitle(m_choice->currentText());

    // One set per bar, stacked on its own category: every bar gets its colour.
    auto *series = new QStackedBarSeries;
    QStringList labels;
    qint64 highest = 0;
    // Set i holds its count in category i and zero elsewhere: counts 5, 2, 7 become (5,0,0),
    // (0,2,0), (0,0,7). Stacking adds only zeros to each bar, which keeps it centred over its
    // label; grouped sets would stand side by side.
    for (int i = 0; i < bars.size(); ++i) {
        auto *set = new QBarSet(bars[i].label);
        for (int j = 0; j < bars.size(); ++j)
            *set << (j == i ? double(bars[i].count) : 0.0);
        set->setColor(barColour(i));
        set->setBorderColor(barColour(i).darker(125));
        set->setLabelColor(Qt::black);
        series->append(set);
        labels << bars[i].label;
        highest = std::max(highest, bars[i].count);
    }
    series->setBarWidth(0.6);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    if (bars.size() > 24) {
        QFont small(report::kFontFamily, 7);
        for (QBarSet *set : series->barSets())
            set->setLabelFont(small);
    }
    m_chart->addSeries(series);

    QBarCategoryAxis *x = m_axisX;
    x->append(labels);
    x->show();
    m_axisY->show();
    // Many groups (birth years): a wider chart that scrolls, so that every
    // bar keeps its label.
    m_view->setMinimumWidth(bars.size() > 24 ? 120 + 34 * int(bars.size()) : 0);
    x->setLabelsFont(QFont(report::kFontFamily, bars.size() > 24 ? 7 : 9));
    QValueAxis *y = m_axisY;
    // Counts: every tick a whole number (a step of 1, 2 or 5 times a power of
    // ten, at most ten steps), so no label repeats.
    const qint64 wanted = std::max<qint64>(1, highest + highest / 8 + 1);
    // Tries 1, 2, 5, 10, 20, 50 and so on until ten steps cover the wanted height. A highest count
    // of 37 gives wanted = 37 + 4 + 1 = 42, which passes over 1 and 2 and stops at 5. The top is
    // then rounded up to 45, with 45 / 5 + 1 = 10 ticks. Without bars, wanted is 1 and the axis
    // runs from 0 to 1.
    qint64 step = 1;
    for (qint64 scale = 1; wanted > 10 * step; scale *= 10)
        for (const qint64 f : {1, 2, 5})
            if (wanted > 10 * step)
                step = f * scale;
    const qint64 top = (wanted + step - 1) / step * step;
    y->setLabelFormat(QStringLiteral("%d"));
    y->setRange(0, double(top));
    y->setTickCount(int(top / step) + 1);
    y->setMinorTickCount(0);
    // Attaching works only after series and axes belong to the same chart, so this must follow
    // addSeries. Without it the bars would not be scaled to the range set above.
    series->attachAxis(x);
    series->attachAxis(y);
    for (const QString &c : {QStringLiteral("打印"), QStringLiteral("保存图片")})
        if (auto *b = m_chartPage->findChild<QPushButton *>(c))
            b->setEnabled(!bars.isEmpty());
}

// Renders the live chart at its own size: 1200 pixels wide up to 31 bars, then growing, for
// example 120 + 34 × 40 = 1480 for 40 bars. The method is const, yet it resizes the chart on
// screen for the moment and must put the old size back before returning.
QImage ThyqktjForm::chartImage() const
{
    // Drawn at a print size of its own, whatever the window's size.
    const QSize size(std::max(1200, 120 + 34 * int(m_bars.size())), 720);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    const QSizeF shown = m_chart->size();
    m_chart->resize(size);
    {
        // The inner block ends the painter before the chart is resized again and the image is
        // returned.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        m_chart->scene()->render(&p, QRectF(QPointF(0, 0), size), m_chart->sceneBoundingRect());
    }
    m_chart->resize(shown);
    return img;
}

// Takes the subtitle from the chart's title, not from the drop-down list, whose entry may have
// changed since the chart was drawn. The member total is the sum of the bars, so it covers exactly
// the groups shown.
report::Document ThyqktjForm::chartDocument() const
{
    report::Document d = report::a4List(QStringLiteral("会员情况统计图"), true);
    d.title << report::Line::centred(QStringLiteral("会员情况统计图"), 16, true) << report::Line::space(2)
            << report::Line::leftRight(m_chart->title(), QStringLiteral("会员总数：%1").arg([this] {
                                           qint64 n = 0;
                                           for (const stats::Bar &b : m_bars)
                                               n += b.count;
                                           return n;
                                       }()))
            << report::Line::space(2) << report::Line::picture(chartImage());
    d.pageNumbers = false;
    return d;
}

void ThyqktjForm::printChart()
{
    // Checked here as well as through the disabled button, so a direct call cannot print an empty
    // chart.
    if (m_bars.isEmpty())
        return;
    report::preview(chartDocument(), this);
}

void ThyqktjForm::saveChart()
{
    if (m_bars.isEmpty())
        return;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    const QString proposed = dir + QStringLiteral("/会员情况统计图") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                             + QStringLiteral(".png");
    QString path = exporting::askSavePath(this, proposed, QStringLiteral("PNG 图片 (*.png)"));
    if (path.isEmpty())
        return;
    // Appends the ending rather than replacing another one: “a.jpg” becomes “a.jpg.png”, which
    // matches the format written.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    // QSaveFile writes to a temporary file and replaces the target only in commit(). The chain
    // below stops at the first failing step, and an existing picture of that name is then left as
    // it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !chartImage().save(&f, "PNG") || !f.commit()) {
        ui::error(this, QStringLiteral("保存图片失败！无法写入文件“%1”。").arg(QDir::toNativeSeparators(path)));
        return;
    }
    ui::information(this, QStringLiteral("图片已保存到：\n%1").arg(QDir::toNativeSeparators(path)));
}

// Refills both lists before the base class opens the page, so that its query starts from the
// current names. Each query runs before its setEntries call, so a failed one leaves that list
// untouched. The result of guarded() is not examined: the chart is cleared and the window prepared
// even if the names could not be read.
void ThyqktjForm::prepare()
{
    ui::guarded(this, [this] {
        StatisticsPage::setEntries(m_table->choice(QStringLiteral("hydj")),
                                   withAll(m_ctx.db, QStringLiteral("select [会员卡等级] from [储值卡等级]"), kAllLevels));
        StatisticsPage::setEntries(m_table->choice(QStringLiteral("yhfs")),
                                   withAll(m_ctx.db, stats::kDiscountNamesQuery, kAllMethods));
    });
    // No signal of this list is connected, so selecting the first entry draws nothing until the
    // command is pressed.
    m_choice->setCurrentIndex(0);
    clearChart();
    StatisticsForm::prepare();
}

// The window object lives on between openings, so the chart is dropped here and its old figures do
// not reappear.
void ThyqktjForm::closeEvent(QCloseEvent *e)
{
    clearChart();
    StatisticsForm::closeEvent(e);
}

// Esc reaches a dialog through reject(), which need not involve a close event, so the chart is
// cleared on this path too.
void ThyqktjForm::reject()
{
    clearChart();
    StatisticsForm::reject();
}

// Sets only title and columns; heading, sums and orientation keep the defaults of ListReport.
report::ListReport ThyqktjForm::tableShape() const
{
    report::ListReport r;
    r.title = QStringLiteral("会员情况统计表");
    r.columns = {{QStringLiteral("会员卡号"), {}}, {QStringLiteral("加入日期"), {}}, {QStringLiteral("会员姓名"), {}},
                 {QStringLiteral("性别"), {}},     {QStringLiteral("会员卡等级"), QStringLiteral("会员等级")},
                 {QStringLiteral("卡内余额"), {}}, {QStringLiteral("累计消费"), {}}, {QStringLiteral("会员积分"), {}},
                 {QStringLiteral("剩余次数"), {}}, {QStringLiteral("联系电话"), {}}};
    return r;
}
