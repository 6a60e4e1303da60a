#pragma once

#include <QWidget>

struct AppContext;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QTableView;
class RowsModel;
class TdrspxxForm;
class TsplbForm;
class TspjthForm;
class TspszForm;

// Settings page: categories, exchange goods and goods, with stock movements and import.
class GoodsPage : public QWidget {
    Q_OBJECT
public:
    explicit GoodsPage(AppContext &ctx, QWidget *parent = nullptr);
    // Reopens the page's lists (after a restore or a compaction).
    void reload();

    // The exchange-goods list "兑换商品设置"; its commands are added by the
    // points subsystem into exchangeCommands().
    QTableView *exchangeList() const { return m_exchangeView; }
    RowsModel *exchangeModel() const { return m_exchange; }
    QBoxLayout *exchangeCommands() const { return m_exchangeButtons; }
    void reloadExchange();

private:
    void reloadCategories();
    void reloadGoods();
    void fillCategoryFilter();
    void applyFilter();

    void addCategory();
    void modifyCategory();
    void deleteCategory();
    void addGoods();
    void modifyGoods();
    void deleteGoods();
    void moveStock();
    void importGoods();

    AppContext &m_ctx;
    RowsModel *m_categories;
    RowsModel *m_exchange;
    RowsModel *m_goods;
    QTableView *m_categoryView;
    QTableView *m_exchangeView;
    QTableView *m_goodsView;
    QBoxLayout *m_exchangeButtons;
    QComboBox *m_categoryFilter;
    QLineEdit *m_nameFilter;
    TspszForm *m_goodsForm;
    TsplbForm *m_categoryForm;
    TspjthForm *m_stockForm;
    TdrspxxForm *m_importForm;
};
