#pragma once
// The frame of a statistics window: a page with its inputs (date range,
// drop-down lists, text inputs), the commands "查询" "打印" "导出" "退出" and
// the list; a window holds one or more pages.
//
//     auto *page = new StatisticsPage(ctx);
//     page->addText("会员卡号：", "hykh");
//     page->addRange("充值日期：", "time1", "time2");
//     auto *way = page->addChoice("付款方式：", "fkfs", {"所有方式", "现金", "微信", "支付宝"});
//     page->setQuery("select * from [会员充值] where [交费日期]>=:time1 and [交费日期]<=:time2 order by [交费日期]");
//     page->filterChoice(way, "付款方式");
//     page->filterContains(page->text("hykh"), "会员卡号");
//     page->setReport([page] { report::ListReport r; r.title = "会员充值统计表";
//                              r.headingLeft = page->rangeHeading("充值时间："); …; return r; });

#include "reports/ListReport.h"
#include "reports/Statistics.h"

#include <QDialog>
#include <QWidget>
#include <functional>

struct AppContext;
class DateInput;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class QVBoxLayout;

class StatisticsPage : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPage(AppContext &ctx, QWidget *parent = nullptr);

    // Inputs, left to right in the order added; newInputRow() starts a row.
    // The commands follow the last input.
    QComboBox *addChoice(const QString &label, const QString &objectName, const QStringList &entries);
    QLineEdit *addText(const QString &label, const QString &objectName);
    DateInput *addDate(const QString &label, const QString &objectName);
    // "消费日期：" [from] "至" [to]: the day range of the query.
    void addRange(const QString &label, const QString &fromName, const QString &toName);
    void newInputRow();
    // The name an input is called by in a refusal (its label by default).
    void setFieldName(QWidget *input, const QString &name) { m_labels[input] = name; }
    // Refills a drop-down list and selects its first entry.
    static void setEntries(QComboBox *box, const QStringList &entries);

    QComboBox *choice(const QString &objectName) const;
    QLineEdit *text(const QString &objectName) const;
    DateInput *dateInput(const QString &objectName) const;
    DateInput *rangeFrom() const { return m_from; }
    DateInput *rangeTo() const { return m_to; }

    // The statement "查询" runs: with :time1 and :time2 when the page has a
    // range; without a range it is run when the page is opened and "查询"
    // only filters the rows loaded.
    void setQuery(const QString &sql, const db::Params &fixed = {});
    // A statement that names the backend's row key, made when it is run.
    void setQuery(std::function<QString(const db::Database &)> sql) { m_sqlOf = std::move(sql); }
    // Rows made by a command instead of one statement (given the range's
    // :time1 and :time2 and the fixed parameters).
    void setRowsSource(std::function<db::Rows(const db::Params &)> source) { m_source = std::move(source); }
    // Rows held elsewhere (the member roster), shown without a copy.
    void setListSource(std::function<ListRows(const db::Params &)> source) { m_listSource = std::move(source); }
    // The statement "查询" runs (for the benchmarks' engine time).
    const QString &query() const { return m_sql; }
    // Reads the rows again with the filter shown, when the list is open
    // (the source's rows changed).
    void reload();
    // The statement lists the range's stored rows one by one in the order of
    // the range's date column: a long range is read in runs of days at once
    // (DayRange::split), the runs' rows one after the other.
    void setRowsByDay(bool on) { m_rowsByDay = on; }
    // A page without a range that reads its rows again at every "查询".
    void setRequery(bool on) { m_requery = on; }
    // Work "查询" runs before it reads the rows (a computation that fills the
    // table the query reads), with the range typed; a database error stops it.
    void setBeforeLoad(std::function<void(const std::optional<stats::DayRange> &)> work)
    {
        m_beforeLoad = std::move(work);
    }

    // Filter conditions, joined in the order given.
    void filterChoice(QComboBox *box, const QString &column);
    void filterContains(QLineEdit *edit, const QString &column);
    // The text may stand in any of the columns.
    void filterContainsAny(QLineEdit *edit, const QStringList &columns);
    void filterFrom(DateInput *input, const QString &column);
    void filterTo(DateInput *input, const QString &column);

    void setReport(std::function<report::ListReport()> build) { m_report = std::move(build); }
    // Heading texts for the report: the range of the rows shown, a list's entry.
    QString rangeHeading(const QString &label) const;
    static QString choiceHeading(const QString &label, const QComboBox *box);
    // Sheet name and proposed file name of "导出"; the window caption by default.
    void setExportName(const QString &name) { m_exportName = name; }

    RowsModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    // Room under the list (detail lists of a master list).
    QVBoxLayout *body() const { return m_body; }
    // The commands by their standard caption ("查询", "打印", "导出", "退出");
    // a window may retitle one (setText("统计")) or hide one it does not have.
    QPushButton *button(const QString &caption) const;
    // The range of the rows shown (after the last successful query).
    const std::optional<stats::DayRange> &shownRange() const { return m_range; }

    // Commands.
    bool runQuery();        // "查询": false when an input was refused (shown)
    void print();           // "打印": the report over the rows shown, in the preview
    void exportList();      // "导出"
    // Opening from the hub: both dates today, texts and bounds cleared, lists
    // on their first entry, then the query.
    void openToday();
    // "退出": filter off and rows dropped.
    void closeList();

    // Builds the filter from the inputs; false with the refusal when a bound is not a date.
    bool buildFilter(stats::Filter &out, Outcome &refusal) const;

signals:
    void queried();
    void exitRequested();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QHBoxLayout *currentRow();
    // An input with its label on the current row; Enter moves on from it.
    void place(const QString &label, QWidget *input);
    // The rows of the page's statement or source; none when it has neither.
    std::optional<ListRows> read();
    void load();

    AppContext &m_ctx;
    QVBoxLayout *m_inputs = nullptr;
    QHBoxLayout *m_row = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QVBoxLayout *m_body = nullptr;
    DateInput *m_from = nullptr;
    DateInput *m_to = nullptr;
    QString m_fromField, m_toField;
    RowsModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QString m_sql;
    std::function<QString(const db::Database &)> m_sqlOf;
    db::Params m_fixed;
    std::optional<stats::DayRange> m_range;
    std::function<report::ListReport()> m_report;
    std::function<db::Rows(const db::Params &)> m_source;
    std::function<ListRows(const db::Params &)> m_listSource;
    QString m_exportName;
    bool m_buttonsPlaced = false;
    bool m_requery = false;
    bool m_rowsByDay = false;
    std::function<void(const std::optional<stats::DayRange> &)> m_beforeLoad;

    struct Condition {
        enum Kind { Choice, Contains, ContainsAny, From, To } kind;
        QWidget *input;
        QString column;
        QString field;  // label text for refusals
        QStringList columns;  // ContainsAny
    };
    QList<Condition> m_conditions;
    QHash<QWidget *, QString> m_labels;
};

// A statistics window: one page, or several under tabs, and other pages
// (charts) beside them. Closing it by "退出" or its close box drops the lists.
class StatisticsForm : public QDialog {
    Q_OBJECT
public:
    StatisticsForm(AppContext &ctx, const QString &caption, QWidget *parent = nullptr);
    void addPage(const QString &title, QWidget *page);
    QList<StatisticsPage *> pages() const;
    QTabWidget *tabs() const { return m_tabs; }
    // Opening from the hub; by default every statistics page opens on today
    // and the first tab is shown. Windows with their own rules override it.
    virtual void prepare();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    AppContext &m_ctx;

private:
    void dropLists();
    QVBoxLayout *m_layout = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_single = nullptr;
};

namespace exporting {
// The save dialog, the file and the messages; the rows shown and the visible
// columns of the view.
void exportWithDialog(QWidget *parent, const RowsModel &model, const QTableView *view, const QString &name);
// Test hook: answers the save dialog with a path (empty: cancelled).
void setSaveFileHook(std::function<QString(const QString &proposed)> hook);
// The save dialog (or the hook): a path, or empty when cancelled.
QString askSavePath(QWidget *parent, const QString &proposed, const QString &filters, QString *chosenFilter = nullptr);
}  // namespace exporting
