/*
 * Builds a statistics page of inputs, four commands and a list, the dialog that holds one or more
 * such pages, and the export of a list to a file. A window first adds its inputs, its query and
 * the filters tied to the inputs; the first show then puts the buttons after the last input.
 * runQuery() checks the inputs, read() fetches the rows from the configured source, and the filter
 * goes into the model. Printing and exporting work from that model, so they follow the filter.
 * m_range keeps the days last queried until closeList().
 */
#include "reports/StatisticsPage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/MessageBox.h"
#include "reports/DateInput.h"
#include "reports/Export.h"
#include "reports/Progress.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Gives the name used in refusals: "日期：" becomes "日期". Full-width and ASCII colons are both taken
// off, however many there are.
QString withoutColon(QString label)
{
    label = label.trimmed();
    while (label.endsWith(QStringLiteral("：")) || label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label;
}

}  // namespace

StatisticsPage::StatisticsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);

    auto *inputsBox = new QWidget(this);
    inputsBox->setObjectName(QStringLiteral("statisticsInputs"));
    m_inputs = new QVBoxLayout(inputsBox);
    m_inputs->setContentsMargins(0, 0, 0, 0);
    m_inputs->setSpacing(6);
    top->addWidget(inputsBox);

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(6);
    const QStringList captions = {QStringLiteral("查询"), QStringLiteral("打印"), QStringLiteral("导出"),
                                  QStringLiteral("退出")};
    for (const QString &c : captions) {
        auto *b = new QPushButton(c, this);
        // The caption doubles as the object name, which is how button() finds the command below
        // and later. Changing a caption changes its lookup key.
        b->setObjectName(c);
        // In a dialog push buttons are auto-default, and Enter in an input would press one instead
        // of moving on.
        b->setAutoDefault(false);
        b->setMinimumWidth(72);
        m_buttons->addWidget(b);
    }
    connect(button(captions[0]), &QPushButton::clicked, this, [this] { runQuery(); });
    connect(button(captions[1]), &QPushButton::clicked, this, &StatisticsPage::print);
    connect(button(captions[2]), &QPushButton::clicked, this, &StatisticsPage::exportList);
    // The list is dropped before the signal, so the page is already empty when the form closes in
    // answer to it.
    connect(button(captions[3]), &QPushButton::clicked, this, [this] {
        closeList();
        emit exitRequested();
    });

    m_model = new RowsModel(this);
    m_view = new QTableView(this);
    ui::setupList(m_view, m_model);
    m_view->horizontalHeader()->setStretchLastSection(false);
    // Column widths from the rows on screen and a few more: measuring a
    // thousand rows' texts took longer than reading them.
    m_view->horizontalHeader()->setResizeContentsPrecision(60);
    // Widths are fitted again at each model reset, since new rows may need other widths.
    connect(m_model, &QAbstractItemModel::modelReset, m_view, [this] { formutil::fitColumns(m_view); });
    top->addWidget(m_view, 1);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    top->addLayout(m_body);
}

// A row is made only when something is to go into it, so calling newInputRow() twice leaves no
// empty row.
QHBoxLayout *StatisticsPage::currentRow()
{
    if (!m_row) {
        m_row = new QHBoxLayout;
        m_row->setSpacing(4);
        m_inputs->addLayout(m_row);
    }
    return m_row;
}

void StatisticsPage::newInputRow()
{
    if (m_row) {
        // The stretch keeps the finished row's inputs to the left. The layout stays with m_inputs;
        // only the pointer is let go, and the next input opens a new row.
        m_row->addStretch(1);
        m_row = nullptr;
    }
}

void StatisticsPage::showEvent(QShowEvent *e)
{
    // The commands follow the last input.
    if (!m_buttonsPlaced) {
        // The event comes again whenever the window is reopened, and the buttons must be added
        // only once. If newInputRow() was called last, they get a row of their own.
        m_buttonsPlaced = true;
        QHBoxLayout *row = currentRow();
        row->addSpacing(8);
        row->addLayout(m_buttons);
        row->addStretch(1);
    }
    QWidget::showEvent(e);
}

namespace {
QLabel *labelFor(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}
}  // namespace

void StatisticsPage::place(const QString &label, QWidget *input)
{
    formutil::enterMovesOn(input);
    QHBoxLayout *row = currentRow();
    row->addWidget(labelFor(this, label, input));
    row->addWidget(input);
    row->addSpacing(8);
    // buildFilter() looks the name up by widget when it has to refuse a date.
    m_labels[input] = withoutColon(label);
}

// The first entry has to be the one for "all": buildFilter() treats index 0 as no condition.
QComboBox *StatisticsPage::addChoice(const QString &label, const QString &objectName, const QStringList &entries)
{
    auto *box = new QComboBox(this);
    box->setObjectName(objectName);
    box->setMinimumWidth(110);
    box->setMaxVisibleItems(20);
    setEntries(box, entries);
    place(label, box);
    return box;
}

QLineEdit *StatisticsPage::addText(const QString &label, const QString &objectName)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setMinimumWidth(110);
    inputmethod::markFreeText(edit);
    place(label, edit);
    return edit;
}

DateInput *StatisticsPage::addDate(const QString &label, const QString &objectName)
{
    auto *d = new DateInput(this);
    d->setObjectName(objectName);
    place(label, d);
    return d;
}

void StatisticsPage::addRange(const QString &label, const QString &fromName, const QString &toName)
{
    m_from = addDate(label, fromName);
    m_to = addDate(QStringLiteral("至"), toName);
    m_fromField = withoutColon(label) + QStringLiteral("（起）");
    m_toField = withoutColon(label) + QStringLiteral("（止）");
    // Overwrites the names place() has just stored, as the second input would be called only "至".
    // A label "消费日期：" gives "消费日期（起）" and "消费日期（止）", so a refusal tells the two apart.
    m_labels[m_from] = m_fromField;
    m_labels[m_to] = m_toField;
}

void StatisticsPage::setEntries(QComboBox *box, const QStringList &entries)
{
    // Clearing and refilling would otherwise signal index changes to whatever listens to the box.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

QComboBox *StatisticsPage::choice(const QString &objectName) const { return findChild<QComboBox *>(objectName); }
QLineEdit *StatisticsPage::text(const QString &objectName) const
{
    auto *e = findChild<QLineEdit *>(objectName);
    // A date input found under this name is not handed out as plain text; dateInput() is the way
    // to it.
    return qobject_cast<DateInput *>(e) ? nullptr : e;
}
DateInput *StatisticsPage::dateInput(const QString &objectName) const { return findChild<DateInput *>(objectName); }

QPushButton *StatisticsPage::button(const QString &caption) const { return findChild<QPushButton *>(caption); }

void StatisticsPage::setQuery(const QString &sql, const db::Params &fixed)
{
    m_sql = sql;
    m_fixed = fixed;
}

// The filter methods only note which input belongs to which column. The input is read in
// buildFilter(), at each query, so it must live as long as the page uses it.
void StatisticsPage::filterChoice(QComboBox *box, const QString &column) { m_conditions.append({Condition::Choice, box, column, {}}); }
void StatisticsPage::filterContains(QLineEdit *edit, const QString &column)
{
    m_conditions.append({Condition::Contains, edit, column, {}});
}
void StatisticsPage::filterContainsAny(QLineEdit *edit, const QStringList &columns)
{
    m_conditions.append({Condition::ContainsAny, edit, {}, {}, columns});
}
void StatisticsPage::filterFrom(DateInput *input, const QString &column)
{
    m_conditions.append({Condition::From, input, column, {}});
}
void StatisticsPage::filterTo(DateInput *input, const QString &column) { m_conditions.append({Condition::To, input, column, {}}); }

// Leaves out untouched unless every condition could be read; the first text that is not a date
// ends the build with a refusal. The casts rely on the filter methods above, each of which stores
// the widget type that belongs to its kind.
bool StatisticsPage::buildFilter(stats::Filter &out, Outcome &refusal) const
{
    stats::Filter f;
    for (const Condition &c : m_conditions) {
        switch (c.kind) {
        case Condition::Choice: {
            auto *box = static_cast<QComboBox *>(c.input);
            // Index -1, a box without entries, also counts as "all".
            f.choice(c.column, box->currentText(), box->currentIndex() <= 0);
            break;
        }
        case Condition::Contains:
            f.contains(c.column, static_cast<QLineEdit *>(c.input)->text());
            break;
        case Condition::ContainsAny:
            f.containsAny(c.columns, static_cast<QLineEdit *>(c.input)->text());
            break;
        case Condition::From:
        case Condition::To: {
            auto *d = static_cast<DateInput *>(c.input);
            const auto parsed = stats::parseOptionalDate({d->text(), m_labels.value(d), d->objectName()}, &refusal);
            // A blank date is ok but carries no date, and the bound below then adds no condition.
            if (!parsed.ok)
                return false;
            if (c.kind == Condition::From)
                f.onOrAfter(c.column, parsed.date);
            else
                f.onOrBefore(c.column, parsed.date);
            break;
        }
        }
    }
    out = f;
    return true;
}

// Takes the first source that is set: m_listSource, then m_source, then the statement. No source
// at all gives nullopt, which callers take as "leave the rows alone", unlike an empty list.
std::optional<ListRows> StatisticsPage::read()
{
    // Asked again at each read, so the statement may change between queries; it replaces the one
    // given to setQuery().
    if (m_sqlOf)
        m_sql = m_sqlOf(m_ctx.db);
    if (m_sql.isEmpty() && !m_source && !m_listSource)
        return std::nullopt;
    db::Params p = m_fixed;
    if (m_range) {
        const db::Params r = m_range->params();
        // The range's time1 and time2 win over fixed parameters of the same names.
        for (auto it = r.begin(); it != r.end(); ++it)
            p.insert(it.key(), it.value());
    }
    if (m_listSource)
        return m_listSource(p);
    if (m_source)
        return ListRows::of(m_source(p));
    // Here p is not used: partParams() joins the fixed parameters with the days of each run, and
    // the statement is read with several parameter sets instead of one.
    if (m_range && m_rowsByDay)
        return ListRows::read(m_ctx.db, m_sql, m_range->partParams(m_ctx.db, m_fixed));
    return ListRows::read(m_ctx.db, m_sql, p);
}

void StatisticsPage::load()
{
    if (std::optional<ListRows> rows = read())
        m_model->setList(std::move(*rows));
}

void StatisticsPage::reload()
{
    // Does nothing before the first load. Otherwise it reads with m_range, the days last queried,
    // and not with dates typed since.
    if (!m_model->rows().columns.isEmpty())
        ui::guarded(this, [&] { load(); });
}

// Checks all inputs before it reads anything, so a refused date leaves the list as it was. The
// result is true only when the guarded part went through, and queried() is emitted only then.
bool StatisticsPage::runQuery()
{
    Outcome refusal;
    std::optional<stats::DayRange> range;
    if (m_from && m_to) {
        range = stats::parseRange({m_from->text(), m_fromField, m_from->objectName()},
                                  {m_to->text(), m_toField, m_to->objectName()}, &refusal);
        if (!range) {
            ui::present(window(), refusal);
            return false;
        }
    }
    stats::Filter filter;
    if (!buildFilter(filter, refusal)) {
        ui::present(window(), refusal);
        return false;
    }
    const bool ok = ui::guarded(this, [&] {
        // Runs inside the guard and before read(), so it can prepare what the read needs. The
        // range is empty on a page without both range inputs.
        if (m_beforeLoad)
            m_beforeLoad(range);
        if (range) {
            // Must be set before read(), which takes its parameters from m_range.
            m_range = range;
            // The new filter goes with the new rows: the old ones are not
            // filtered again first.
            if (std::optional<ListRows> rows = read())
                m_model->setList(std::move(*rows), filter.predicate());
            else
                m_model->setFilter(filter.predicate());
        } else {
            // Without a range the rows are loaded once and later queries only change the filter,
            // unless m_requery asks for a fresh read each time.
            if (m_requery || m_model->rows().columns.isEmpty())
                load();
            m_model->setFilter(filter.predicate());
        }
    });
    if (ok)
        emit queried();
    return ok;
}

// Puts the inputs back to their opening state and queries. Only the range inputs get today's date;
// other date inputs stay blank and so set no bound.
void StatisticsPage::openToday()
{
    const QDate today = QDate::currentDate();
    for (DateInput *d : findChildren<DateInput *>())
        d->clear();
    if (m_from)
        m_from->setDate(today);
    if (m_to)
        m_to->setDate(today);
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (!qobject_cast<DateInput *>(e) && !qobject_cast<QComboBox *>(e->parentWidget()))
            e->clear();
    for (QComboBox *b : findChildren<QComboBox *>())
        if (b->count() > 0)
            b->setCurrentIndex(0);
    m_model->clearFilter();
    // On such a page runQuery() would keep rows that are already loaded and only filter them. A
    // page with a range, or with m_requery, reads in runQuery() anyway, and loading here as well
    // would read twice.
    if (!m_from && !m_requery)
        ui::guarded(this, [&] { load(); });  // the source list opens afresh
    runQuery();
}

void StatisticsPage::closeList()
{
    m_model->clearFilter();
    m_model->setRows({});
    // Without a range, rangeHeading() goes back to the typed dates.
    m_range.reset();
}

QString StatisticsPage::rangeHeading(const QString &label) const
{
    // The heading names the days that were queried, even if the inputs have been edited since.
    // Only before a query does it show the typed text.
    if (m_range)
        return label + m_range->text();
    return stats::rangeHeading(label, m_from ? m_from->text().trimmed() : QString(),
                               m_to ? m_to->text().trimmed() : QString());
}

QString StatisticsPage::choiceHeading(const QString &label, const QComboBox *box)
{
    return label + (box ? box->currentText().trimmed() : QString());
}

void StatisticsPage::print()
{
    // A page without a report shape has nothing to print.
    if (!m_report)
        return;
    report::ListReport shape = m_report();
    progressui::Dialog progress(window(), QStringLiteral("正在准备打印…"), m_model->shownCount());
    bool cancelled = false;
    report::Document doc = report::listDocument(*m_model, shape, progress.callback(), &cancelled);
    // A cancelled build may have left the document incomplete, so no preview opens.
    if (cancelled)
        return;
    doc.progress = progressui::pagesCallback(window());
    report::preview(doc, window());
}

void StatisticsPage::exportList()
{
    const QString name = m_exportName.isEmpty() ? window()->windowTitle() : m_exportName;
    exporting::exportWithDialog(window(), *m_model, m_view, name);
}

// ---------------------------------------------------------------------------

StatisticsForm::StatisticsForm(AppContext &ctx, const QString &caption, QWidget *parent)
    : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(caption);
    // Adds to the dialog's own flags, since setting the hint alone would drop them.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(1000, 640);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
}

void StatisticsForm::addPage(const QString &title, QWidget *page)
{
    // Other widgets may be pages too, but they have no exit signal to connect.
    if (auto *sp = qobject_cast<StatisticsPage *>(page))
        connect(sp, &StatisticsPage::exitRequested, this, &QDialog::close);
    if (!m_single && !m_tabs) {
        m_single = page;
        page->setParent(this);
        // A lone page shows no title; it is kept here for the tab the page gets if a second one
        // follows.
        page->setProperty("pageTitle", title);
        m_layout->addWidget(page);
        return;
    }
    if (!m_tabs) {
        // A second page: both go under tabs.
        m_tabs = new QTabWidget(this);
        // The first page moves out of the layout into tab 0 before the tabs take its place. From
        // the third page on, m_tabs exists and only the addTab() at the end runs.
        m_layout->removeWidget(m_single);
        m_tabs->addTab(m_single, m_single->property("pageTitle").toString());
        m_layout->addWidget(m_tabs);
        m_single = nullptr;
    }
    m_tabs->addTab(page, title);
}

// Searches at any depth, so pages under the tabs are found as well as a lone one.
QList<StatisticsPage *> StatisticsForm::pages() const { return findChildren<StatisticsPage *>(); }

void StatisticsForm::prepare()
{
    // Pages on tabs not in view are queried too, so each has its list when its tab is opened.
    for (StatisticsPage *p : pages())
        p->openToday();
    if (m_tabs)
        m_tabs->setCurrentIndex(0);
}

void StatisticsForm::dropLists()
{
    for (StatisticsPage *p : pages())
        p->closeList();
}

void StatisticsForm::closeEvent(QCloseEvent *e)
{
    dropLists();
    QDialog::closeEvent(e);
}

// Escape comes straight here without a close event, so the lists are dropped here as well. Closing
// the window may pass through both, and dropping an empty list again does no harm.
void StatisticsForm::reject()
{
    dropLists();
    QDialog::reject();
}

// ---------------------------------------------------------------------------

namespace exporting {

namespace {
std::function<QString(const QString &)> &saveHook()
{
    // One hook for the whole program, made at first use. While it holds a function, askSavePath()
    // opens no dialog; setting an empty function brings the dialog back.
    static std::function<QString(const QString &)> hook;
    return hook;
}
}  // namespace

void setSaveFileHook(std::function<QString(const QString &)> hook) { saveHook() = std::move(hook); }

QString askSavePath(QWidget *parent, const QString &proposed, const QString &filters, QString *chosenFilter)
{
    // The hook sees only the proposed path and chosenFilter stays as it was, so exportWithDialog()
    // goes on with an empty filter.
    if (saveHook())
        return saveHook()(proposed);
    return formutil::saveFileName(parent, QStringLiteral("导出"), QStringLiteral("export"), proposed, filters, chosenFilter);
}

void exportWithDialog(QWidget *parent, const RowsModel &model, const QTableView *view, const QString &name)
{
    if (model.shownCount() == 0) {
        ui::warning(parent, kNothingToExport);
        return;
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder can be unknown on a system, and the path would then start at the root.
    if (dir.isEmpty())
        dir = QDir::homePath();
    // A name "消费" exported on 2024-05-31 is proposed as "消费20240531.xlsx".
    const QString proposed = dir + QLatin1Char('/') + name + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                             + QStringLiteral(".xlsx");
    QString chosenFilter;
    QString path = askSavePath(parent, proposed, fileFilters(), &chosenFilter);
    if (path.isEmpty())
        return;
    // Done before writing, so the final message names the path that was really written.
    path = withExtension(path, chosenFilter);

    QList<int> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        if (!model.isHidden(model.columnName(c)) && !(view && view->isColumnHidden(c)))
            columns << c;
    if (columns.isEmpty())
        return;
    // Reading the rows is half the work, writing them the other half.
    const qint64 n = model.shownCount();
    // With 500 rows the bar runs to 1000: tableOf() counts the first 500, and the callback for
    // write() starts at 500.
    progressui::Dialog progress(parent, QStringLiteral("正在导出…"), 2 * n);
    bool cancelled = false;
    const Table t = tableOf(model, columns, progress.callback(), &cancelled);
    // After a cancelled read nothing is written. That case takes the same text that write()
    // reports when it is stopped, so both end in one message.
    std::optional<QString> err = cancelled ? std::optional<QString>(kCancelled)
                                           : write(t, path, name, progress.callback(n));
    // Tested before the general error, because cancelling also arrives as an error text but is
    // shown as plain information.
    if (err && *err == kCancelled)
        ui::information(parent, kCancelled);
    else if (err)
        ui::error(parent, failedMessage(*err));
    else
        ui::information(parent, doneMessage(int(t.rows.size()), path));
}

}  // namespace exporting
