#pragma once

#include <QWidget>

struct AppContext;
class QTableView;
class RowsModel;
class TczkdjForm;
class TyhfsForm;

// Settings page: card levels and discount methods.
class LevelsPage : public QWidget {
    Q_OBJECT
public:
    explicit LevelsPage(AppContext &ctx, QWidget *parent = nullptr);
    // Reopens the page's lists (after a restore or a compaction).
    void reload();

    // The commands of the two lists ("修改" also runs on a double click).
    void addLevel();
    void modifyLevel();
    void deleteLevel();
    void addDiscount();
    void modifyDiscount();
    void deleteDiscount();

    QTableView *levelList() const { return m_levelView; }
    QTableView *discountList() const { return m_discountView; }
    RowsModel *levelModel() const { return m_levels; }
    RowsModel *discountModel() const { return m_discounts; }
    TczkdjForm *levelDialog() const { return m_levelForm; }
    TyhfsForm *discountDialog() const { return m_discountForm; }

private:
    void reloadLevels();
    void reloadDiscounts();
    AppContext &m_ctx;
    RowsModel *m_levels;
    RowsModel *m_discounts;
    QTableView *m_levelView;
    QTableView *m_discountView;
    TczkdjForm *m_levelForm;
    TyhfsForm *m_discountForm;
};
