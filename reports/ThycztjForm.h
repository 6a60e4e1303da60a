#pragma once
// "会员充值统计": the recharges of a day range, narrowed by channel, kind and
// card, printed with the sums paid and credited.

#include "reports/StatisticsPage.h"

class ThycztjForm : public StatisticsForm {
    Q_OBJECT
public:
    explicit ThycztjForm(AppContext &ctx, QWidget *parent = nullptr);
    StatisticsPage *page() const { return m_page; }
    // The report over the rows shown.
    report::ListReport reportShape() const;

private:
    StatisticsPage *m_page = nullptr;
};
