#pragma once
// "会员情况统计": the member list narrowed by level, join date, card, discount
// method and name ("表格显示"), and bar charts of the members by level, birth
// year, discount method and occupation ("图表显示"), printed or saved as PNG.

#include "reports/MemberStatistics.h"
#include "reports/StatisticsPage.h"

class QBarCategoryAxis;
class QValueAxis;
class QChart;
class QChartView;

class ThyqktjForm : public StatisticsForm {
    Q_OBJECT
public:
    explicit ThyqktjForm(AppContext &ctx, QWidget *parent = nullptr);
    StatisticsPage *table() const { return m_table; }
    QWidget *chartPage() const { return m_chartPage; }
    QComboBox *chartChoice() const { return m_choice; }
    QChart *chart() const { return m_chart; }
    QChartView *chartView() const { return m_view; }
    // The bars drawn, in order.
    const QList<stats::Bar> &bars() const { return m_bars; }

    // Opening (hub or navigation): lists refilled on their first entry,
    // first chart choice, dates and texts cleared, the whole list, table page.
    void prepare() override;
    // "统计" on the chart page.
    void drawChart();
    // The chart printed: through the preview; saved: a PNG file.
    report::Document chartDocument() const;
    void printChart();
    void saveChart();
    QImage chartImage() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void buildChartPage();
    void clearChart();
    report::ListReport tableShape() const;

    StatisticsPage *m_table = nullptr;
    QWidget *m_chartPage = nullptr;
    QComboBox *m_choice = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QBarCategoryAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    QList<stats::Bar> m_bars;
};
