#pragma once
// Settings page: the points settings (积分设置) and the special points goods,
// chosen from a goods list or a goods tree.

#include "core/Database.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class RowsModel;
struct AppContext;

namespace pointspage {

// The goods picker: number, name and sale price headed 单价.
db::Rows goodsPicker(const db::Database &db);
// The chosen special points goods (积分商品).
db::Rows specialGoods(const db::Database &db);

struct TreeGoods {
    QString number;
    QString name;
    QString text;  // number + ":" + name + " ￥" + price "0.00"
};
struct TreeCategory {
    QString name;
    QList<TreeGoods> goods;
};
// Categories in table order, each with its goods.
QList<TreeCategory> goodsTree(const db::Database &db);

}  // namespace pointspage

class PointsPage : public QWidget {
    Q_OBJECT
public:
    explicit PointsPage(AppContext &ctx, QWidget *parent = nullptr);

    // Creation of the main window: the settings, the two goods lists and the
    // goods tree. The lists and the tree then follow the change notifier.
    void loadAll();
    // The goods picker and the special goods.
    void reloadLists();
    void reloadGoodsPicker();
    void reloadTree();
    void showFirstSubPage();

    QCheckBox *enabledCheck() const { return m_enabled; }
    QLineEdit *baseEdit() const { return m_base; }
    QCheckBox *referralCheck() const { return m_referral; }
    QLineEdit *referralPointsEdit() const { return m_referralPoints; }
    QLineEdit *thresholdEdit() const { return m_threshold; }
    QComboBox *ruleList() const { return m_rule; }
    QCheckBox *carryCheck() const { return m_carry; }
    QLineEdit *searchEdit() const { return m_search; }
    QLineEdit *perItemEdit() const { return m_perItem; }
    RowsModel *goodsModel() const { return m_goodsModel; }
    RowsModel *specialModel() const { return m_specialModel; }
    QTreeWidget *goodsTree() const { return m_tree; }
    QTabWidget *goodsTabs() const { return m_tabs; }

    // The goods "增加" takes: the last one clicked in the list or the tree.
    QString selectedNumber() const { return m_selNumber; }
    QString selectedName() const { return m_selName; }

private:
    void buildTree(const QList<pointspage::TreeCategory> &categories);
    void reloadSpecial();
    void save();
    void find();
    void select(const QString &number, const QString &name);
    void selectListRow(int row);
    void treeClicked(QTreeWidgetItem *item);
    void addSpecial();
    void deleteSpecial();

    AppContext &m_ctx;
    QCheckBox *m_enabled;
    QLineEdit *m_base;
    QCheckBox *m_referral;
    QLineEdit *m_referralPoints;
    QLineEdit *m_threshold;
    QComboBox *m_rule;
    QCheckBox *m_carry;
    QLineEdit *m_search;
    QLineEdit *m_perItem;
    QTabWidget *m_tabs;
    QTableView *m_goodsList;
    RowsModel *m_goodsModel;
    QTreeWidget *m_tree;
    QTableView *m_specialList;
    RowsModel *m_specialModel;
    QString m_selNumber, m_selName;
};
