#pragma once
// Picking goods for the bill: the goods panel inside the bill dialog, and the
// dialog "选择消费商品" with its goods list and goods tree.

#include "consumption/Bill.h"

#include <QDialog>
#include <QFrame>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class RowsModel;
class TzdydjForm;
struct AppContext;

// The goods panel: every goods, narrowed by the goods entry, and a quantity.
class GoodsPanel : public QFrame {
    Q_OBJECT
public:
    explicit GoodsPanel(QWidget *parent = nullptr);

    // Shows the rows narrowed by filter, the quantity "1", the focus on the list.
    void open(const db::Rows &rows, const QString &filter);
    // Hides the panel and clears its filter.
    void close();
    // The highlighted goods number; empty when the list is empty.
    QString currentNumber() const;

    QTableView *list() const { return m_list; }
    QLineEdit *quantityEdit() const { return m_quantity; }
    RowsModel *model() const { return m_model; }

signals:
    // "确定" (or a double click, or Enter on the list).
    void chosen(const QString &number, const QString &quantityText);
    void cancelled();

private:
    void choose();
    RowsModel *m_model;
    QTableView *m_list;
    QLineEdit *m_quantity;
};

// "选择消费商品".
class TxzxfspForm : public QDialog {
    Q_OBJECT
public:
    using Added = std::function<void(const consumption::LineAdded &)>;

    TxzxfspForm(AppContext &ctx, QWidget *parent = nullptr);

    // Modal, for the open bill. added runs after every added line (its commission).
    void run(consumption::Bill &bill, const Added &added);

    // Commands.
    void select(const QString &number, const QString &name, num::Money price);
    void add();
    void customPrice();
    void removeLine();

    const std::optional<consumption::Selection> &selection() const { return m_selected; }
    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *filterEdit() const { return m_filter; }
    QTableView *goodsList() const { return m_goodsList; }
    RowsModel *goodsModel() const { return m_goods; }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *quantityEdit() const { return m_quantity; }
    QTableView *linesList() const { return m_linesList; }
    RowsModel *linesModel() const { return m_lines; }
    QLineEdit *quantityTotalEdit() const { return m_quantityTotal; }
    QLineEdit *amountTotalEdit() const { return m_amountTotal; }
    TzdydjForm *customForm() const { return m_custom; }

signals:
    // "金额合计：" changed; the bill's totals hold the new values.
    void totalsChanged(const QString &amountText);

private:
    void reloadLines();
    // announce: a change of "金额合计：" reaches the bill dialog (not on opening).
    void showTotals(bool announce = true);
    void selectListRow(int row);
    void selectLeaf(QTreeWidgetItem *item);
    void buildTree();

    AppContext &m_ctx;
    consumption::Bill *m_bill = nullptr;
    Added m_added;
    std::optional<consumption::Selection> m_selected;
    QTabWidget *m_tabs;
    QLineEdit *m_filter;
    RowsModel *m_goods;
    QTableView *m_goodsList;
    QTreeWidget *m_tree;
    QLabel *m_selectedLabel;
    QLineEdit *m_quantity;
    RowsModel *m_lines;
    QTableView *m_linesList;
    QLineEdit *m_quantityTotal;
    QLineEdit *m_amountTotal;
    TzdydjForm *m_custom;
};
