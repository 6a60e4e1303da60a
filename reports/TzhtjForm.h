#pragma once
// "综合统计": the takings of today, this month or a chosen period, with the
// sold items and the recharges of the period. Reads only.

#include "reports/ListReport.h"
#include "reports/OverallStatistics.h"

#include <QDialog>
#include <QHash>

struct AppContext;
class DateInput;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class RowsModel;
class TtjbbForm;

class TzhtjForm : public QDialog {
    Q_OBJECT
public:
    explicit TzhtjForm(AppContext &ctx, QWidget *parent = nullptr);

    // Opening from the hub: "当日数据", both dates today and disabled, both
    // lists empty with their columns, every figure "0.00", the first page.
    void prepare();

    // Commands.
    bool runStatistics();  // "统计": false when a date was refused (shown)
    void print();          // "打印" of the page shown
    void exportShown();    // "导出" of the page shown
    void closeLists();     // "退出", the close box

    overall::Choice choice() const;
    void setChoice(overall::Choice c);
    // "收银台": "全部" and the desks of the period's records (after "统计",
    // those of the period shown; the chosen one stays). Choosing one after a
    // "统计" counts again, that desk's records only.
    QComboBox *deskChoice() const { return m_desk; }
    overall::Desk chosenDesk() const;
    void chooseDesk(const overall::Desk &desk);

    QRadioButton *choiceButton(overall::Choice c) const;
    DateInput *fromInput() const { return m_from; }
    DateInput *toInput() const { return m_to; }
    QTabWidget *tabs() const { return m_tabs; }
    // The lists of the last "统计" (read first if their page was not shown yet).
    RowsModel *soldModel();
    RowsModel *rechargeModel();
    QTableView *soldView() const { return m_soldView; }
    QTableView *rechargeView() const { return m_rechargeView; }
    QPushButton *button(const QString &caption) const;
    // The value label of a figure by its caption ("现金消费：").
    QLabel *figureLabel(const QString &caption) const;
    QLabel *periodLabel() const { return m_periodLine; }
    QLabel *operatorLabel() const { return m_operatorLine; }
    QLabel *deskLabel() const { return m_deskLine; }
    const std::optional<overall::Figures> &shownFigures() const { return m_figures; }

    // The three printed forms, over what is shown.
    report::Document soldReport();
    report::Document rechargeReport();
    report::Document figuresReport() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void showFigures();
    // Fills "收银台" with these desks, keeping the chosen one.
    void fillDesks(const QStringList &names);
    // Reads the list of a page when "统计" left it to be read.
    void loadPage(int index);
    report::ListReport soldShape() const;
    report::ListReport rechargeShape() const;
    void printList(const RowsModel &model, const report::ListReport &shape);
    // The period text of the printed lists (empty before "统计").
    QString printedPeriod() const;

    AppContext &m_ctx;
    QRadioButton *m_today = nullptr;
    QRadioButton *m_month = nullptr;
    QRadioButton *m_range = nullptr;
    DateInput *m_from = nullptr;
    DateInput *m_to = nullptr;
    QTabWidget *m_tabs = nullptr;
    RowsModel *m_sold = nullptr;
    RowsModel *m_recharges = nullptr;
    QTableView *m_soldView = nullptr;
    QTableView *m_rechargeView = nullptr;
    QLabel *m_periodLine = nullptr;
    QLabel *m_operatorLine = nullptr;
    QLabel *m_deskLine = nullptr;
    QComboBox *m_desk = nullptr;
    QHash<QString, QLabel *> m_figureLabels;

    // What the last "统计" showed.
    std::optional<stats::DayRange> m_period;
    std::optional<stats::DayRange> m_soldPending;
    std::optional<stats::DayRange> m_rechargePending;
    overall::Choice m_periodChoice = overall::Choice::Today;
    std::optional<overall::Figures> m_figures;
    std::optional<QString> m_operator;
    overall::Desk m_periodDesk;
};

namespace overallstats {
// The hub's button "综合统计"; the window is made once and kept for the run.
void registerWindow(TtjbbForm *hub, AppContext &ctx);
}  // namespace overallstats
