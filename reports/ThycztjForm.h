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
    // "会员充值统计表" under a heading ("充值时间：…"); the overall statistics print it too.
    static report::ListReport reportFor(const QString &heading);

private:
    StatisticsPage *m_page = nullptr;
};
