#pragma once
// "预约统计" of the report hub: the bookings of a period per employee and
// per state, with the no-show rate, printed and exported as the hub's lists are.

#include "reports/StatisticsPage.h"

class TtjbbForm;
struct AppContext;

class TyytjForm : public StatisticsForm {
    Q_OBJECT
public:
    TyytjForm(AppContext &ctx, QWidget *parent = nullptr);
    StatisticsPage *page() const { return m_page; }

private:
    StatisticsPage *m_page;
};

namespace appointments {
// Gives the hub its button's window.
void registerStatistics(TtjbbForm *hub, AppContext &ctx);
}  // namespace appointments
