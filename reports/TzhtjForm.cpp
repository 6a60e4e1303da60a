/*
 * Computes the overall figures of a period and cash desk and shows them beside the lists of sold
 * items and recharges behind them. runStatistics reads the period once, stores the figures
 * together with the period, desk and operator they belong to, and only marks the two lists as
 * pending. loadPage reads a pending list when its tab is shown, or when printing or export asks
 * for it through soldModel or rechargeModel. Headings and lists use the stored period and desk,
 * not the inputs, so they stay in step with the figures. prepare must run before each opening to
 * reset this state.
 */
#include "reports/TzhtjForm.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "reports/DateInput.h"
#include "reports/Export.h"
#include "reports/GoodsStatistics.h"
#include "reports/GoodsStatisticsForms.h"
#include "reports/Progress.h"
#include "reports/RechargeStatistics.h"
#include "reports/StatisticsPage.h"
#include "reports/ThycztjForm.h"
#include "reports/TtjbbForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// These tab titles also decide which page loadPage, print and exportShown act on, so a title must
// be changed here and nowhere else.
const QString kSoldPage = QStringLiteral("消费记录");
const QString kRechargePage = QStringLiteral("充值记录");
const QString kFiguresPage = QStringLiteral("综合数据");
const QString kNote = QStringLiteral("说明：消费金额包括所有消费的总和；实收现金是现金消费和现金交费的总和。");

// The lists open on a period that holds no instant, so they show their
// columns and no row.
db::Params emptyPeriod()
{
    // time1 is midnight at the start of the day and time2 one second earlier, 23:59:59 of the day
    // before, so no time can be both at or after the first and at or before the second.
    const QDateTime start(QDate(2010, 1, 1), QTime(0, 0));
    return {{QStringLiteral("time1"), start}, {QStringLiteral("time2"), start.addSecs(-1)}};
}

QTableView *listView(QWidget *parent, RowsModel *model)
{
    auto *v = new QTableView(parent);
    ui::setupList(v, model);
    // Without this the last column would stretch to the window edge and ignore the width that
    // fitColumns gives it.
    v->horizontalHeader()->setStretchLastSection(false);
    QObject::connect(model, &QAbstractItemModel::modelReset, v, [v] { formutil::fitColumns(v); });
    return v;
}

}  // namespace

TzhtjForm::TzhtjForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TzhtjForm"));
    setWindowTitle(QStringLiteral("综合统计"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(1000, 640);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_today = new QRadioButton(QStringLiteral("当日数据"), this);
    m_today->setObjectName(QStringLiteral("drsj"));
    m_month = new QRadioButton(QStringLiteral("当月数据"), this);
    m_month->setObjectName(QStringLiteral("dysj"));
    m_range = new QRadioButton(QStringLiteral("从"), this);
    m_range->setObjectName(QStringLiteral("cong"));
    auto *group = new QButtonGroup(this);
    for (QRadioButton *b : {m_today, m_month, m_range})
        group->addButton(b);
    m_from = new DateInput(this);
    m_from->setObjectName(QStringLiteral("time1"));
    m_to = new DateInput(this);
    m_to->setObjectName(QStringLiteral("time2"));
    auto *till = new QLabel(QStringLiteral("至"), this);
    till->setBuddy(m_to);
    formutil::enterMovesOn(m_from);
    formutil::enterMovesOn(m_to);
    row->addWidget(m_today);
    row->addSpacing(6);
    row->addWidget(m_month);
    row->addSpacing(6);
    row->addWidget(m_range);
    row->addWidget(m_from);
    row->addWidget(till);
    row->addWidget(m_to);
    row->addSpacing(12);
    auto *deskLabel = new QLabel(QStringLiteral("收银台："), this);
    m_desk = new QComboBox(this);
    m_desk->setObjectName(QStringLiteral("syt"));
    m_desk->setMinimumWidth(120);
    m_desk->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    deskLabel->setBuddy(m_desk);
    row->addWidget(deskLabel);
    row->addWidget(m_desk);
    row->addSpacing(12);
    for (const QString &c : {QStringLiteral("统计"), QStringLiteral("打印"), QStringLiteral("导出"),
                             QStringLiteral("退出")}) {
        auto *b = new QPushButton(c, this);
        // The caption is also the object name, because button() finds the buttons by it, as the
        // connections further down already do.
        b->setObjectName(c);
        // In a dialog, Enter in an input would otherwise press one of these buttons instead of
        // moving on to the next field.
        b->setAutoDefault(false);
        b->setMinimumWidth(72);
        row->addWidget(b);
    }
    row->addStretch(1);
    top->addLayout(row);
    // The dates are typed only for "从".
    connect(m_range, &QRadioButton::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
    });
    connect(button(QStringLiteral("统计")), &QPushButton::clicked, this, [this] { runStatistics(); });
    connect(button(QStringLiteral("打印")), &QPushButton::clicked, this, &TzhtjForm::print);
    connect(button(QStringLiteral("导出")), &QPushButton::clicked, this, &TzhtjForm::exportShown);
    connect(button(QStringLiteral("退出")), &QPushButton::clicked, this, &QDialog::close);
    // activated comes only from the user's choice, so refilling the box in code does not start
    // another run. Before the first statistic there is nothing to compute again, and the choice
    // just waits.
    connect(m_desk, &QComboBox::activated, this, [this] {
        if (m_period)
            runStatistics();
    });

    m_tabs = new QTabWidget(this);
    top->addWidget(m_tabs, 1);
    // Adding the first tab already raises this signal, while the lists are not fully set up.
    // loadPage then finds nothing pending and does nothing.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TzhtjForm::loadPage);

    m_sold = new RowsModel(this);
    m_sold->setFormat(QStringLiteral("消费日期"), RowsModel::Format::DateTime);
    m_sold->setFormat(QStringLiteral("单价"), RowsModel::Format::Money);
    m_sold->setFormat(QStringLiteral("折后金额"), RowsModel::Format::Money);
    m_soldView = listView(this, m_sold);
    m_tabs->addTab(m_soldView, kSoldPage);

    m_recharges = new RowsModel(this);
    m_recharges->setHidden({QStringLiteral("充值类型")});
    m_recharges->setFormat(QStringLiteral("交费日期"), RowsModel::Format::DateTime);
    m_recharges->setFormat(QStringLiteral("交费金额"), RowsModel::Format::Money);
    m_recharges->setFormat(QStringLiteral("实际到账"), RowsModel::Format::Money);
    m_rechargeView = listView(this, m_recharges);
    m_tabs->addTab(m_rechargeView, kRechargePage);

    auto *figures = new QWidget(this);
    figures->setObjectName(QStringLiteral("zhsj"));
    auto *fl = new QVBoxLayout(figures);
    fl->setContentsMargins(40, 24, 40, 24);
    fl->setSpacing(12);
    auto *heading = new QLabel(QStringLiteral("综合统计数据"), figures);
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.6);
    hf.setBold(true);
    heading->setFont(hf);
    heading->setAlignment(Qt::AlignCenter);
    fl->addWidget(heading);
    auto *lines = new QHBoxLayout;
    m_periodLine = new QLabel(figures);
    m_periodLine->setObjectName(QStringLiteral("tjsj"));
    m_operatorLine = new QLabel(figures);
    m_operatorLine->setObjectName(QStringLiteral("czy"));
    m_deskLine = new QLabel(figures);
    m_deskLine->setObjectName(QStringLiteral("sytLine"));
    lines->addWidget(m_periodLine);
    lines->addSpacing(24);
    lines->addWidget(m_deskLine);
    lines->addStretch(1);
    lines->addWidget(m_operatorLine);
    fl->addLayout(lines);
    auto *rule = new QFrame(figures);
    rule->setFrameShape(QFrame::HLine);
    fl->addWidget(rule);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(14);
    // Called without figures just for the captions and their order. The captions become the keys
    // of m_figureLabels, so they must be the same with and without figures, or showFigures will
    // not find the label.
    const QList<overall::FigureText> texts = overall::figureTexts(std::nullopt);
    QFont vf = font();
    vf.setPointSizeF(vf.pointSizeF() * 1.15);
    for (int i = 0; i < texts.size(); ++i) {
        // Figures run left to right, then down, and each takes two grid columns: the second one in
        // a row has its caption in column 2 and its value in column 3.
        const int r = i / overall::kBlockColumns, c = i % overall::kBlockColumns;
        auto *caption = new QLabel(texts.at(i).caption, figures);
        caption->setFont(vf);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *value = new QLabel(figures);
        value->setFont(vf);
        value->setMinimumWidth(140);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The on-account total stands apart under the block.
        const int gridRow = r < overall::kBlockRows ? r : r + 1;
        grid->addWidget(caption, gridRow, c * 2);
        grid->addWidget(value, gridRow, c * 2 + 1);
        m_figureLabels.insert(texts.at(i).caption, value);
    }
    // This is the grid row that the figures below the block skip; its height makes the gap.
    grid->setRowMinimumHeight(overall::kBlockRows, 8);
    grid->setColumnStretch(6, 1);
    fl->addLayout(grid);
    auto *note = new QLabel(kNote, figures);
    note->setObjectName(QStringLiteral("sm"));
    note->setWordWrap(true);
    fl->addSpacing(8);
    fl->addWidget(note);
    fl->addStretch(1);
    m_tabs->addTab(figures, kFiguresPage);

    setChoice(overall::Choice::Today);
    // m_range was never checked, so its toggled signal has not fired and the dates must be
    // disabled by hand.
    m_from->setEnabled(false);
    m_to->setEnabled(false);
    showFigures();
}

QPushButton *TzhtjForm::button(const QString &caption) const { return findChild<QPushButton *>(caption); }
QLabel *TzhtjForm::figureLabel(const QString &caption) const { return m_figureLabels.value(caption); }

// The null return is reached only by a value outside the enum; setChoice uses the result unchecked
// and so relies on a valid choice.
QRadioButton *TzhtjForm::choiceButton(overall::Choice c) const
{
    switch (c) {
    case overall::Choice::Today: return m_today;
    case overall::Choice::Month: return m_month;
    case overall::Choice::Range: return m_range;
    }
    return nullptr;
}

// Today is also the answer when no button is checked.
overall::Choice TzhtjForm::choice() const
{
    if (m_range->isChecked())
        return overall::Choice::Range;
    if (m_month->isChecked())
        return overall::Choice::Month;
    return overall::Choice::Today;
}

void TzhtjForm::setChoice(overall::Choice c) { choiceButton(c)->setChecked(true); }

// The entry for all desks carries no data, which gives an empty Desk. A desk stored with an empty
// name still has valid data, so the two stay apart. An empty box also counts as all desks.
overall::Desk TzhtjForm::chosenDesk() const
{
    const QVariant v = m_desk->currentData();
    return v.isValid() ? overall::Desk(v.toString()) : std::nullopt;
}

// Index 0 stands for all desks, so that entry must stay first. A desk that is not in the list is
// added at the end rather than dropped, which keeps the user's choice when the new period has no
// records of it.
void TzhtjForm::chooseDesk(const overall::Desk &desk)
{
    const int at = desk ? m_desk->findData(*desk) : 0;
    if (at >= 0) {
        m_desk->setCurrentIndex(at);
        return;
    }
    m_desk->addItem(overall::deskText(desk), *desk);
    m_desk->setCurrentIndex(m_desk->count() - 1);
}

void TzhtjForm::fillDesks(const QStringList &names)
{
    // Read before the box is cleared, or the choice would be lost. With B chosen and the new names
    // A and C, the box ends up as all desks, A, C, B, with B still chosen.
    const overall::Desk chosen = chosenDesk();
    m_desk->clear();
    m_desk->addItem(overall::kAllDesks);
    for (const QString &n : names)
        m_desk->addItem(overall::deskText(n), n);
    chooseDesk(chosen);
}

// Resets the window, which is kept between openings, to today, all desks and no figures. The desk
// names and the empty lists are read in separate guarded steps, so a failure in one does not stop
// the other.
void TzhtjForm::prepare()
{
    setChoice(overall::Choice::Today);
    const QDate today = QDate::currentDate();
    m_from->setDate(today);
    m_to->setDate(today);
    m_period.reset();
    m_soldPending.reset();
    m_rechargePending.reset();
    m_figures.reset();
    m_operator.reset();
    m_periodDesk.reset();
    // fillDesks keeps the current choice; clearing the box first makes it fall back to all desks.
    m_desk->clear();
    QStringList names;
    ui::guarded(this, [&] { names = overall::desks(m_ctx.db, {today, today}); });
    fillDesks(names);
    ui::guarded(this, [&] {
        m_sold->load(m_ctx.db, goodsstats::soldDetail(), emptyPeriod());
        m_recharges->load(m_ctx.db, stats::kRechargeQuery, emptyPeriod());
    });
    // Comes after the load, since a column can be hidden in the view only once it exists.
    ui::applyHidden(m_rechargeView);
    showFigures();
    // If this changes the tab, loadPage runs; the pending ranges were reset above, so nothing is
    // read.
    m_tabs->setCurrentIndex(0);
}

// Returns false when the period is refused or the reading fails. A refused period leaves the
// figures, lists and stored state untouched.
bool TzhtjForm::runStatistics()
{
    Outcome refusal;
    const overall::Choice c = choice();
    const std::optional<stats::DayRange> range =
        overall::period(c, QDate::currentDate(), m_from->text(), m_to->text(), &refusal);
    if (!range) {
        ui::present(this, refusal);
        return false;
    }
    const overall::Desk desk = chosenDesk();
    overall::Period read;
    const bool ok = ui::guarded(this, [&] {
        // Reading comes before any member is assigned, so an error thrown here keeps the previous
        // figures along with the period and desk they belong to.
        read = overall::readPeriod(m_ctx.db, *range);
        m_figures = read.figures(desk);
        m_period = range;
        m_periodChoice = c;
        m_operator = m_ctx.currentOperator;
        m_periodDesk = desk;
        // A year holds hundreds of thousands of sold items: a list is read
        // when its page is shown, not while the figures are looked at.
        m_soldPending = range;
        // Both lists are marked even though one of them may be on screen; the loadPage call below
        // reads that one at once.
        m_rechargePending = range;
    });
    showFigures();
    if (ok) {
        // The desks offered are those of the period just read; fillDesks keeps the chosen one even
        // if it is not among them.
        fillDesks(read.desks);
        // Staying on the same tab raises no currentChanged, so the visible list has to be loaded
        // here.
        loadPage(m_tabs->currentIndex());
    }
    return ok;
}

// Reads a list at most once per statistic: without a pending range, returning to a tab costs
// nothing. The figures page matches neither title and needs no reading.
void TzhtjForm::loadPage(int index)
{
    const QString page = m_tabs->tabText(index);
    if (page == kSoldPage && m_soldPending) {
        const stats::DayRange range = *m_soldPending;
        // The range is copied and the mark removed before the reading, so a failed read is not
        // repeated at every visit to the tab; the list then stays empty until the next run.
        m_soldPending.reset();
        const overall::Desk desk = m_periodDesk;
        if (!ui::guarded(this, [&] {
                m_sold->setList(overall::soldItems(m_ctx.db, range, desk));
            }))
            m_sold->setList(ListRows(m_sold->rows().columns));  // no rows of another period
    } else if (page == kRechargePage && m_rechargePending) {
        const stats::DayRange range = *m_rechargePending;
        m_rechargePending.reset();
        stats::RechargeFilter filter;
        // The desk of the figures, not the one now in the box, so that the list adds up to the
        // figures shown.
        filter.desk = m_periodDesk;
        if (!ui::guarded(this, [&] { m_recharges->setList(stats::rechargeList(m_ctx.db, range, filter).rows); }))
            m_recharges->setList(ListRows(m_recharges->rows().columns));
        // Applied again because the list has just been replaced, in the failure case too.
        ui::applyHidden(m_rechargeView);
    }
}

// Use this rather than m_sold wherever the rows matter: it loads a pending list first, even if its
// tab has not been opened since the last run.
RowsModel *TzhtjForm::soldModel()
{
    loadPage(m_tabs->indexOf(m_soldView));
    return m_sold;
}

RowsModel *TzhtjForm::rechargeModel()
{
    loadPage(m_tabs->indexOf(m_rechargeView));
    return m_recharges;
}

// Writes the stored state into the labels; without figures or a period the overall functions
// supply the texts for that case. A caption without a label is skipped.
void TzhtjForm::showFigures()
{
    for (const overall::FigureText &t : overall::figureTexts(m_figures))
        if (QLabel *l = m_figureLabels.value(t.caption))
            l->setText(t.value);
    m_periodLine->setText(overall::periodLine(m_period));
    m_operatorLine->setText(overall::operatorLine(m_operator));
    m_deskLine->setText(overall::deskLine(m_periodDesk));
}

// Uses the choice stored with the period, so pressing another radio button afterwards does not
// change the printed text. Empty before the first run.
QString TzhtjForm::printedPeriod() const
{
    return m_period ? overall::periodText(m_periodChoice, *m_period) : QString();
}

// Takes the report of the goods statistics and replaces its left heading with the desk.
report::ListReport TzhtjForm::soldShape() const
{
    report::ListReport r = goodsstats::detailReport(QStringLiteral("统计时间：") + printedPeriod());
    r.headingLeft = overall::deskLine(m_periodDesk);
    return r;
}

report::ListReport TzhtjForm::rechargeShape() const
{
    report::ListReport r = ThycztjForm::reportFor(QStringLiteral("充值时间：") + printedPeriod());
    r.headingLeft = overall::deskLine(m_periodDesk);
    return r;
}

// The order in which the two arguments are evaluated does not matter: the shape depends on the
// stored period and desk, not on the loaded rows.
report::Document TzhtjForm::soldReport() { return report::listDocument(*soldModel(), soldShape()); }
report::Document TzhtjForm::rechargeReport() { return report::listDocument(*rechargeModel(), rechargeShape()); }

void TzhtjForm::printList(const RowsModel &model, const report::ListReport &shape)
{
    // A year's list is long: its rows and pages go under a dialog with "取消".
    progressui::Dialog progress(this, QStringLiteral("正在准备打印…"), model.shownCount());
    bool cancelled = false;
    report::Document doc = report::listDocument(model, shape, progress.callback(), &cancelled);
    // A cancelled document may lack rows, so it must not reach the preview.
    if (cancelled)
        return;
    // The dialog above follows the building of the rows; the pages made later report through a
    // callback of their own.
    doc.progress = progressui::pagesCallback(this);
    report::preview(doc, this);
}

// The period, operator and desk lines are taken from the labels, so the print agrees with the
// screen; only the time is that of the printing.
report::Document TzhtjForm::figuresReport() const
{
    return overall::figuresReport(m_periodLine->text(), m_operatorLine->text(), overall::figureTexts(m_figures),
                                  QDateTime::currentDateTime(), m_deskLine->text());
}

void TzhtjForm::print()
{
    const QString page = m_tabs->tabText(m_tabs->currentIndex());
    if (page == kSoldPage)
        printList(*soldModel(), soldShape());
    else if (page == kRechargePage)
        printList(*rechargeModel(), rechargeShape());
    else
        report::preview(figuresReport(), this);
}

// The two lists go through the shared export dialog. The figures are not a list model, so they are
// first turned into a table of two text columns and saved here.
void TzhtjForm::exportShown()
{
    const QString page = m_tabs->tabText(m_tabs->currentIndex());
    if (page == kSoldPage) {
        exporting::exportWithDialog(this, *soldModel(), m_soldView, QStringLiteral("综合统计消费记录"));
        return;
    }
    if (page == kRechargePage) {
        exporting::exportWithDialog(this, *rechargeModel(), m_rechargeView, QStringLiteral("综合统计充值记录"));
        return;
    }
    // The figures as two columns, with the period and the operator above them.
    const QString name = QStringLiteral("综合统计数据");
    exporting::Table t;
    t.titles = {QStringLiteral("项目"), QStringLiteral("数值")};
    auto add = [&t](const QString &caption, const QString &value) {
        QString c = caption;
        // The caption loses its closing colon: 操作员： becomes 操作员 in the first column.
        if (c.endsWith(QStringLiteral("：")))
            c.chop(1);
        t.rows.append({exporting::Cell{c, std::nullopt, false}, exporting::Cell{value, std::nullopt, false}});
    };
    const QString period = m_periodLine->text(), op = m_operatorLine->text();
    // Keeps what follows the first full-width colon. If there were none, indexOf would give -1 and
    // the whole line would be kept.
    add(QStringLiteral("统计时间："), period.mid(period.indexOf(QStringLiteral("：")) + 1));
    add(QStringLiteral("操作员："), op.mid(op.indexOf(QStringLiteral("：")) + 1));
    // A row for the desk appears only if the figures are limited to one.
    if (m_periodDesk)
        add(QStringLiteral("收银台："), overall::deskText(m_periodDesk));
    const std::optional<overall::Figures> &f = m_figures;
    for (const overall::FigureText &x : overall::figureTexts(f)) {
        // Relies on the printed text starting with its caption: cutting 3 characters from a
        // caption such as 现金： leaves just the value.
        QString v = x.printed.mid(x.caption.size());
        add(x.caption, v);
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    const QString proposed =
        dir + QLatin1Char('/') + name + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xlsx");
    QString chosen;
    QString path = exporting::askSavePath(this, proposed, exporting::fileFilters(), &chosen);
    // An empty path means that no file was chosen, so nothing is written or reported.
    if (path.isEmpty())
        return;
    path = exporting::withExtension(path, chosen);
    // write returns a value only on failure. The number reported on success counts all rows of the
    // table, including those for the period, operator and desk.
    if (auto err = exporting::write(t, path, name))
        ui::error(this, exporting::failedMessage(*err));
    else
        ui::information(this, exporting::doneMessage(int(t.rows.size()), path));
}

// The pending marks go first, so no later tab change can fill the lists again. The figures and the
// period stay until the next prepare.
void TzhtjForm::closeLists()
{
    m_soldPending.reset();
    m_rechargePending.reset();
    m_sold->clearFilter();
    m_sold->setRows({});
    m_recharges->clearFilter();
    m_recharges->setRows({});
}

// QDialog::closeEvent calls reject on a visible dialog, so closeLists may run twice; the second
// time it finds the lists already empty.
void TzhtjForm::closeEvent(QCloseEvent *e)
{
    closeLists();
    QDialog::closeEvent(e);
}

// Esc comes here directly, without a close event, so the lists must be emptied here as well.
void TzhtjForm::reject()
{
    closeLists();
    QDialog::reject();
}

namespace overallstats {

void registerWindow(TtjbbForm *hub, AppContext &ctx)
{
    // The window is made at the first opening and its pointer kept inside the stored function,
    // hence the mutable lambda; later openings use the same window. The hub owns it as its parent,
    // and ctx is held by reference, so it must outlive the hub.
    hub->setOpener(QStringLiteral("综合统计"), [hub, &ctx, form = static_cast<TzhtjForm *>(nullptr)](QWidget *) mutable {
        if (!form)
            form = new TzhtjForm(ctx, hub);
        // Must come before exec, which returns only after the window is closed.
        form->prepare();
        form->exec();
    });
}

}  // namespace overallstats
