#pragma once
// "会员消费统计": four pages over a day range: the bills with the items of the
// chosen bill, the items sold, the members' spending ranking, and the hang
// bills with the items of the chosen one.

#include "reports/StatisticsPage.h"

class QLabel;

class ThyxftjForm : public StatisticsForm {
    Q_OBJECT
public:
    enum PageIndex { Bills, Items, Ranking, HangBills };
    explicit ThyxftjForm(AppContext &ctx, QWidget *parent = nullptr);

    StatisticsPage *page(PageIndex p) const { return m_pages[p]; }
    // The items of the chosen bill (Bills) or hang bill (HangBills).
    RowsModel *itemsOf(PageIndex p) const { return p == HangBills ? m_hangItems : m_billItems; }
    QTableView *itemsView(PageIndex p) const { return p == HangBills ? m_hangItemsView : m_billItemsView; }

    // Opening from the hub: lists refilled on their first entry, all dates
    // today, texts cleared, the four queries for today, the first page.
    void prepare() override;
    // Items of a shown row of the bill or hang-bill list; an empty list
    // shows no items.
    void showItems(PageIndex p, int shownRow);

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    StatisticsPage *addStatisticsPage(PageIndex p, const QString &title);
    QTableView *addItemsList(StatisticsPage *page, const QString &heading, RowsModel *model);
    void refillLists();
    report::ListReport shape(PageIndex p) const;

    StatisticsPage *m_pages[4] = {};
    RowsModel *m_billItems = nullptr;
    RowsModel *m_hangItems = nullptr;
    QTableView *m_billItemsView = nullptr;
    QTableView *m_hangItemsView = nullptr;
};
