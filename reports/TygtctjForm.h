#pragma once
// "员工提成统计": the commission of each employee over a day range, and the
// single commission lines of the employee chosen in the summary.

#include "reports/StatisticsPage.h"

class TygtctjForm : public StatisticsForm {
    Q_OBJECT
public:
    explicit TygtctjForm(AppContext &ctx, QWidget *parent = nullptr);
    StatisticsPage *page() const { return m_page; }
    RowsModel *detail() const { return m_detail; }
    QTableView *detailView() const { return m_detailView; }
    // Opening from the hub: today, no name, both scratch tables emptied, both lists empty.
    void prepare() override;
    // The detail of one summary row shown.
    void showDetail(int shownRow);
    report::ListReport reportShape() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    StatisticsPage *m_page = nullptr;
    RowsModel *m_detail = nullptr;
    QTableView *m_detailView = nullptr;
};
