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
class RowsModel;
struct AppContext;

namespace pointspage {

struct Settings {
    bool enabled = false;      // 启用积分
    double base = 0;           // 消费积分
    bool referral = false;     // 推荐奖励
    qint64 referralPoints = 0; // 推荐分数
    double threshold = 0;      // 累计积分
    int rule = 0;              // 积分规则: 0 储值时积分, 1 消费时积分
    bool carry = false;        // 余额累计
};
Settings load(const db::Database &db);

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
    // goods tree. The tree is built only here.
    void loadAll();
    // After a restore or a compaction: the goods picker and the special goods.
    void reloadLists();
    // After a change to the catalogue: the goods picker (the tree stays as built).
    void reloadGoodsPicker();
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

private:
    void buildTree(const QList<pointspage::TreeCategory> &categories);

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
};
