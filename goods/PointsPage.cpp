#include "goods/PointsPage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pointspage {

Settings load(const db::Database &db)
{
    const db::Rows r = db.query(QStringLiteral("select * from [积分设置]"));
    if (r.isEmpty())
        return {};
    return {r.flag(0, QStringLiteral("启用积分")),     r.number(0, QStringLiteral("消费积分")),
            r.flag(0, QStringLiteral("推荐奖励")),     r.integer(0, QStringLiteral("推荐分数")),
            r.number(0, QStringLiteral("累计积分")),   int(r.integer(0, QStringLiteral("积分规则"))),
            r.flag(0, QStringLiteral("余额累计"))};
}

db::Rows goodsPicker(const db::Database &db)
{
    return db.query(QStringLiteral("select [商品编号],[商品名称],[预售单价] as [单价] from [商品信息]"));
}

db::Rows specialGoods(const db::Database &db) { return db.query(QStringLiteral("select * from [积分商品]")); }

QList<TreeCategory> goodsTree(const db::Database &db)
{
    QList<TreeCategory> out;
    const db::Rows cats = db.query(QStringLiteral("select * from [商品类别]"));
    for (int i = 0; i < cats.count(); ++i) {
        TreeCategory c{cats.text(i, QStringLiteral("类别名称")), {}};
        const db::Rows goods =
            db.query(QStringLiteral("select [商品编号],[商品名称],[预售单价] from [商品信息] where [所属类别]=:sslb"),
                     {{QStringLiteral("sslb"), c.name}});
        for (int g = 0; g < goods.count(); ++g) {
            const QString number = goods.text(g, QStringLiteral("商品编号"));
            const QString name = goods.text(g, QStringLiteral("商品名称"));
            c.goods.append({number, name,
                            number + QStringLiteral(":") + name + QStringLiteral(" ￥") +
                                num::twoDecimals(goods.number(g, QStringLiteral("预售单价")))});
        }
        out.append(c);
    }
    return out;
}

}  // namespace pointspage

namespace {
QLineEdit *numberInput(QWidget *parent, const QString &name, void (*restrict)(QLineEdit *))
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    restrict(e);
    e->setMaximumWidth(90);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton *laterButton(const QString &caption, QWidget *parent)
{
    // The points commands come with the points functions.
    auto *b = new QPushButton(caption, parent);
    b->setEnabled(false);
    b->setMinimumWidth(80);
    return b;
}

// Amounts and point counts as the settings hold them.
void digits(QLineEdit *e) { formutil::digitsOnly(e, 9); }
}  // namespace

PointsPage::PointsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("PointsPage"));
    auto *lay = new QHBoxLayout(this);

    auto *normal = new QGroupBox(QStringLiteral("普通商品积分"), this);
    auto *g = new QGridLayout(normal);
    g->setVerticalSpacing(14);
    m_enabled = new QCheckBox(QStringLiteral("启用消费商品积分"), normal);
    m_enabled->setObjectName(QStringLiteral("pointsEnabled"));
    g->addWidget(m_enabled, 0, 0, 1, 4);

    m_base = numberInput(normal, QStringLiteral("pointsBase"), &formutil::moneyOnly);
    g->addWidget(new QLabel(QStringLiteral("每消费"), normal), 1, 0);
    g->addWidget(m_base, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("元积一分"), normal), 1, 2);

    m_referral = new QCheckBox(QStringLiteral("每推荐一名会员一次性奖励"), normal);
    m_referral->setObjectName(QStringLiteral("referralCheck"));
    m_referralPoints = numberInput(normal, QStringLiteral("referralPoints"), &digits);
    formutil::fallbackWhenEmpty(m_referralPoints, QStringLiteral("0"));
    auto *refRow = new QHBoxLayout;
    refRow->addWidget(m_referral);
    refRow->addWidget(m_referralPoints);
    refRow->addWidget(new QLabel(QStringLiteral("分"), normal));
    refRow->addStretch();
    g->addLayout(refRow, 2, 0, 1, 4);

    m_threshold = numberInput(normal, QStringLiteral("pointsThreshold"), &formutil::moneyOnly);
    g->addWidget(new QLabel(QStringLiteral("会员消费商品累计"), normal), 3, 0);
    g->addWidget(m_threshold, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("元开始积分"), normal), 3, 2);

    m_rule = new QComboBox(normal);
    m_rule->setObjectName(QStringLiteral("pointsRule"));
    g->addWidget(new QLabel(QStringLiteral("储值卡积分规则："), normal), 4, 0);
    g->addWidget(m_rule, 4, 1, 1, 2);

    m_carry = new QCheckBox(QStringLiteral("积分剩余金额累计到下次积分"), normal);
    m_carry->setObjectName(QStringLiteral("carryCheck"));
    g->addWidget(m_carry, 5, 0, 1, 4);

    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(laterButton(QStringLiteral("保存"), normal));
    g->addLayout(saveRow, 6, 0, 1, 4);
    g->setColumnStretch(3, 1);
    normal->setMinimumWidth(360);
    normal->setMaximumWidth(440);
    lay->addWidget(normal, 0, Qt::AlignTop);

    auto *special = new QGroupBox(QStringLiteral("特殊积分商品"), this);
    auto *sl = new QVBoxLayout(special);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("商品名称或编号："), special));
    m_search = new QLineEdit(special);
    m_search->setObjectName(QStringLiteral("pointsGoodsSearch"));
    inputmethod::markFreeText(m_search);
    findRow->addWidget(m_search, 1);
    findRow->addWidget(laterButton(QStringLiteral("查找"), special));
    sl->addLayout(findRow);

    m_tabs = new QTabWidget(special);
    m_tabs->setObjectName(QStringLiteral("pointsGoodsTabs"));
    m_goodsModel = new RowsModel(this);
    m_goodsModel->setFormat(QStringLiteral("单价"), RowsModel::Format::Money);
    m_goodsList = new QTableView(m_tabs);
    m_goodsList->setObjectName(QStringLiteral("pointsGoodsList"));
    ui::setupList(m_goodsList, m_goodsModel);
    m_goodsList->horizontalHeader()->setStretchLastSection(true);
    m_tabs->addTab(m_goodsList, QStringLiteral("商品项目（清单）"));
    m_tree = new QTreeWidget(m_tabs);
    m_tree->setObjectName(QStringLiteral("pointsGoodsTree"));
    m_tree->setHeaderHidden(true);
    m_tabs->addTab(m_tree, QStringLiteral("商品项目（列表）"));
    sl->addWidget(m_tabs, 3);

    auto *addRow = new QHBoxLayout;
    addRow->addWidget(new QLabel(QStringLiteral("消费一件积"), special));
    m_perItem = numberInput(special, QStringLiteral("pointsPerItem"), &digits);
    m_perItem->setMaximumWidth(60);
    addRow->addWidget(m_perItem);
    addRow->addWidget(new QLabel(QStringLiteral("分"), special));
    addRow->addStretch();
    addRow->addWidget(laterButton(QStringLiteral("增加"), special));
    addRow->addWidget(laterButton(QStringLiteral("删除"), special));
    sl->addLayout(addRow);

    sl->addWidget(new QLabel(QStringLiteral("已选商品"), special));
    m_specialModel = new RowsModel(this);
    m_specialModel->setHidden({QStringLiteral("编号")});
    m_specialList = new QTableView(special);
    m_specialList->setObjectName(QStringLiteral("specialGoodsList"));
    ui::setupList(m_specialList, m_specialModel);
    m_specialList->horizontalHeader()->setStretchLastSection(true);
    sl->addWidget(m_specialList, 2);
    lay->addWidget(special, 1);
}

void PointsPage::loadAll()
{
    m_rule->clear();
    m_rule->addItems({QStringLiteral("储值时积分"), QStringLiteral("消费时积分")});
    pointspage::Settings s;
    QList<pointspage::TreeCategory> tree;
    ui::guarded(this, [&] {
        s = pointspage::load(m_ctx.db);
        tree = pointspage::goodsTree(m_ctx.db);
    });
    m_enabled->setChecked(s.enabled);
    m_referral->setChecked(s.referral);
    m_carry->setChecked(s.carry);
    m_referralPoints->setText(QString::number(s.referralPoints));
    m_base->setText(num::twoDecimals(s.base));
    m_threshold->setText(num::twoDecimals(s.threshold));
    m_rule->setCurrentIndex(s.rule == 0 || s.rule == 1 ? s.rule : -1);
    m_search->clear();
    m_perItem->setText(QStringLiteral("1"));
    reloadLists();
    buildTree(tree);
}

void PointsPage::reloadLists()
{
    reloadGoodsPicker();
    ui::guarded(this, [&] { m_specialModel->setRows(pointspage::specialGoods(m_ctx.db)); });
}

void PointsPage::reloadGoodsPicker()
{
    ui::guarded(this, [&] { m_goodsModel->setRows(pointspage::goodsPicker(m_ctx.db)); });
}

void PointsPage::buildTree(const QList<pointspage::TreeCategory> &categories)
{
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("全部商品")});
    for (const pointspage::TreeCategory &c : categories) {
        auto *cat = new QTreeWidgetItem(root, {c.name});
        for (const pointspage::TreeGoods &goods : c.goods) {
            auto *leaf = new QTreeWidgetItem(cat, {goods.text});
            leaf->setData(0, Qt::UserRole, goods.number);
            leaf->setData(0, Qt::UserRole + 1, goods.name);
        }
    }
    root->setExpanded(true);
}

void PointsPage::showFirstSubPage() { m_tabs->setCurrentIndex(0); }
