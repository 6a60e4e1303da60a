#pragma once
// "兑换商品统计", "库存商品统计" and "商品消费统计", opened from the report hub.

#include "reports/StatisticsPage.h"

class TtjbbForm;

// "兑换商品统计"
class TdhsptjForm : public StatisticsForm {
    Q_OBJECT
public:
    explicit TdhsptjForm(AppContext &ctx, QWidget *parent = nullptr);
    StatisticsPage *page() const { return m_page; }
private:
    StatisticsPage *m_page;
};

// "库存商品统计": the stock and the stock movements.
class TkcsptjForm : public StatisticsForm {
    Q_OBJECT
public:
    explicit TkcsptjForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare() override;
    StatisticsPage *stockPage() const { return m_stock; }
    StatisticsPage *movementPage() const { return m_movements; }
private:
    StatisticsPage *m_stock;
    StatisticsPage *m_movements;
};

// "商品消费统计": sold goods summed per goods, and the bill lines.
class TspxftjForm : public StatisticsForm {
    Q_OBJECT
public:
    explicit TspxftjForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare() override;
    StatisticsPage *summaryPage() const { return m_summary; }
    StatisticsPage *detailPage() const { return m_detail; }
private:
    StatisticsPage *m_summary;
    StatisticsPage *m_detail;
};

namespace goodsstats {
// "商品消费明细表" over sold items (also the overall statistics' "消费记录").
report::ListReport detailReport(const QString &heading);
// The hub's buttons "兑换商品统计", "库存商品统计" and "商品消费统计"; each window
// is made once and kept for the run.
void registerWindows(TtjbbForm *hub, AppContext &ctx);
}  // namespace goodsstats
