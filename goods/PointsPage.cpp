/*
 * Builds the points settings page, loads it from the database and passes the operator's input to
 * the functions in the points namespace. The left group edits the settings; the right group picks
 * goods from a list or a tree and keeps the special goods. Clicks in either picker end in one
 * shared choice, which the add button uses. Input is handed over as typed, and the rules return an
 * Outcome that the page presents. Lists are refreshed by change notifications rather than by the
 * handlers that write, and loadAll has to run after construction to fill the settings fields.
 */
#include "goods/PointsPage.h"

#include "core/AppContext.h"
#include "core/ChangeWatch.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "goods/PointsRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pointspage {

db::Rows goodsPicker(const db::Database &db)
{
    // The price is renamed to 单价 because the list model's money format is registered under that
    // heading.
    return db.query(QStringLiteral("select [商品编号],[商品名称],[预售单价] as [单价] from [商品信息]"));
}

db::Rows specialGoods(const db::Database &db) { return db.query(QStringLiteral("select * from [积分商品]")); }

// Runs one goods query per category, matching on the category name. Goods whose 所属类别 equals no
// category name are therefore missing from the tree, although goodsPicker still lists them. Goods
// A01 named Tea at 12.5 gets the text "A01:Tea ￥12.50".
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
                                goods.money(g, QStringLiteral("预售单价")).twoDecimals()});
        }
        out.append(c);
    }
    return out;
}

}  // namespace pointspage

namespace {
// Point counts as the settings hold them.
void digits(QLineEdit *e) { formutil::digitsOnly(e, 9); }

// The restriction is passed in as a function, so money fields and whole-number fields share one
// builder. The object name comes from points::field, the same constants the rules put into a
// refusal to say which input it concerns, so the two must stay in step.
QLineEdit *numberInput(QWidget *parent, const QString &name, void (*restrict)(QLineEdit *))
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    restrict(e);
    e->setFixedWidth(90);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Digits only; left empty, the field holds "0".
QLineEdit *pointsInput(QWidget *parent, const QString &name)
{
    auto *e = numberInput(parent, name, &digits);
    e->setFixedWidth(60);
    formutil::fallbackWhenEmpty(e, QStringLiteral("0"));
    return e;
}

QLabel *label(const QString &text, QWidget *parent) { return new QLabel(text, parent); }
}  // namespace

// Creates the widgets and connects them, but reads nothing from the database. The rule list stays
// empty until loadAll fills it.
PointsPage::PointsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("PointsPage"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(10);

    // ---- 普通商品积分
    auto *normal = new QGroupBox(QStringLiteral("普通商品积分"), this);
    auto *nl = new QVBoxLayout(normal);
    nl->setSpacing(16);
    nl->setContentsMargins(14, 18, 14, 14);
    // Appends one row to the left group, so the order of the calls below is the order on screen.
    // The trailing stretch keeps the widgets to the left at their own widths.
    auto line = [&](std::initializer_list<QWidget *> widgets) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        for (QWidget *w : widgets)
            row->addWidget(w);
        row->addStretch();
        nl->addLayout(row);
    };

    m_enabled = new QCheckBox(QStringLiteral("启用消费商品积分"), normal);
    m_enabled->setObjectName(QStringLiteral("pointsEnabled"));
    line({m_enabled});

    m_base = numberInput(normal, points::field::base, &formutil::moneyOnly);
    auto *indent = [&] {
        auto *w = new QWidget(normal);
        w->setFixedWidth(20);
        return w;
    }();
    line({indent, label(QStringLiteral("每消费"), normal), m_base, label(QStringLiteral("元积一分"), normal)});

    m_referral = new QCheckBox(QStringLiteral("每推荐一名会员一次性奖励"), normal);
    m_referral->setObjectName(QStringLiteral("referralCheck"));
    m_referralPoints = pointsInput(normal, points::field::referralPoints);
    line({m_referral, m_referralPoints, label(QStringLiteral("分"), normal)});

    m_threshold = numberInput(normal, points::field::threshold, &formutil::moneyOnly);
    line({label(QStringLiteral("会员消费商品累计"), normal), m_threshold, label(QStringLiteral("元开始积分"), normal)});

    m_rule = new QComboBox(normal);
    m_rule->setObjectName(QStringLiteral("pointsRule"));
    m_rule->setMinimumWidth(130);
    line({label(QStringLiteral("储值卡积分规则："), normal), m_rule});

    m_carry = new QCheckBox(QStringLiteral("积分剩余金额累计到下次积分"), normal);
    m_carry->setObjectName(QStringLiteral("carryCheck"));
    line({m_carry});

    auto *save = formutil::pushButton(normal, QStringLiteral("保存"), "savePointsButton", 80);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(save);
    nl->addLayout(saveRow);
    nl->addStretch();
    // Measured after the rows are in place, since the size hint depends on them. A hint of 350
    // gives 380 and a hint of 420 stays 420; the special goods group takes the remaining width
    // through its stretch factor.
    normal->setFixedWidth(qMax(normal->sizeHint().width(), 380));

    // ---- special points goods
    auto *special = new QGroupBox(QStringLiteral("特殊积分商品"), this);
    auto *sl = new QVBoxLayout(special);
    sl->setContentsMargins(10, 14, 10, 10);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(label(QStringLiteral("商品名称或编号："), special));
    m_search = new QLineEdit(special);
    m_search->setObjectName(QStringLiteral("pointsGoodsSearch"));
    inputmethod::markFreeText(m_search);
    findRow->addWidget(m_search, 1);
    auto *findButton = formutil::pushButton(special, QStringLiteral("查找"), "findGoodsButton", 80);
    findRow->addWidget(findButton);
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
    addRow->addWidget(label(QStringLiteral("消费一件积"), special));
    m_perItem = pointsInput(special, points::field::itemPoints);
    addRow->addWidget(m_perItem);
    addRow->addWidget(label(QStringLiteral("分"), special));
    addRow->addStretch();
    auto *addButton = formutil::pushButton(special, QStringLiteral("增加"), "addSpecialButton", 80);
    auto *deleteButton = formutil::pushButton(special, QStringLiteral("删除"), "deleteSpecialButton", 80);
    addRow->addWidget(addButton);
    addRow->addWidget(deleteButton);
    sl->addLayout(addRow);

    auto *chosenBox = new QGroupBox(QStringLiteral("已选商品"), special);
    auto *cl = new QVBoxLayout(chosenBox);
    m_specialModel = new RowsModel(this);
    // The row id is hidden from the operator but stays in the model, where deleteSpecial reads it
    // by its column name.
    m_specialModel->setHidden({QStringLiteral("编号")});
    m_specialList = new QTableView(chosenBox);
    m_specialList->setObjectName(QStringLiteral("specialGoodsList"));
    ui::setupList(m_specialList, m_specialModel);
    m_specialList->horizontalHeader()->setStretchLastSection(true);
    cl->addWidget(m_specialList);
    sl->addWidget(chosenBox, 2);
    lay->addWidget(normal);
    lay->addWidget(special, 1);

    connect(save, &QPushButton::clicked, this, &PointsPage::save);
    connect(findButton, &QPushButton::clicked, this, &PointsPage::find);
    connect(m_search, &QLineEdit::returnPressed, this, &PointsPage::find);
    // Needed beside the current-row signal below: clicking the row that is already current changes
    // no row, yet it must take the choice back after a click in the tree.
    connect(m_goodsList, &QTableView::clicked, this, [this](const QModelIndex &i) { selectListRow(i.row()); });
    // Follows the keyboard as well as the mouse. A view's selection model is replaced when a model
    // is set on it, so this connection has to come after setupList. An invalid index, as when no
    // row is current, leaves the earlier choice standing.
    connect(m_goodsList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) {
                if (i.isValid())
                    selectListRow(i.row());
            });
    connect(m_goodsList, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        selectListRow(i.row());
        addSpecial();
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // The root and the categories carry no data under UserRole, so a double click on them
        // merely opens or closes the branch.
        if (item->data(0, Qt::UserRole).isNull())
            return;  // only a goods leaf adds
        treeClicked(item);
        addSpecial();
    });
    connect(addButton, &QPushButton::clicked, this, &PointsPage::addSpecial);
    connect(deleteButton, &QPushButton::clicked, this, &PointsPage::deleteSpecial);

    // The picker and the tree follow the catalogue; the special goods follow
    // the points settings.
    using K = Changes::Kind;
    changes::watch(ctx.db.changes(), this, changes::kinds({K::Goods, K::Categories}), [this] {
        reloadGoodsPicker();
        reloadTree();
    });
    // This is how the list shows an added or deleted entry, since both operations announce a
    // Settings change. Saving the settings announces the same kind and re-reads the list too; the
    // settings fields themselves are not reloaded here.
    changes::watch(ctx.db.changes(), this, changes::kinds({K::Settings}), [this] { reloadSpecial(); });
}

void PointsPage::loadAll()
{
    // Cleared first so that a second call does not double the entries. Their order is the stored
    // code: saveSettings writes 0 for the first index and 1 for the second, and read turns 1 back
    // into AtConsumption.
    m_rule->clear();
    m_rule->addItems({QStringLiteral("储值时积分"), QStringLiteral("消费时积分")});
    points::Settings s;
    QList<pointspage::TreeCategory> tree;
    // Both reads fill locals inside one guarded call, and the widgets are set afterwards. The tree
    // is read here and handed to buildTree, so reloadLists below covers just the two tables.
    ui::guarded(this, [&] {
        s = points::read(m_ctx.db);
        tree = pointspage::goodsTree(m_ctx.db);
    });
    m_enabled->setChecked(s.enabled);
    m_referral->setChecked(s.referral);
    m_carry->setChecked(s.carry);
    m_referralPoints->setText(QString::number(s.referralPoints));
    m_base->setText(s.base.twoDecimals());
    m_threshold->setText(s.threshold.twoDecimals());
    m_rule->setCurrentIndex(int(s.rule));
    m_search->clear();
    m_perItem->setText(QStringLiteral("1"));
    // The search field was just emptied, so the filter has to go as well; otherwise rows would
    // stay hidden with no visible reason.
    m_goodsModel->clearFilter();
    reloadLists();
    buildTree(tree);
}

void PointsPage::reloadLists()
{
    reloadGoodsPicker();
    reloadSpecial();
}

void PointsPage::reloadGoodsPicker()
{
    ui::guarded(this, [&] { m_goodsModel->setRows(pointspage::goodsPicker(m_ctx.db)); });
}

void PointsPage::reloadTree()
{
    QList<pointspage::TreeCategory> tree;
    // The tree is rebuilt after a successful read alone; on failure the old tree stays instead of
    // being replaced by an empty one.
    if (ui::guarded(this, [&] { tree = pointspage::goodsTree(m_ctx.db); }))
        buildTree(tree);
}

void PointsPage::reloadSpecial()
{
    ui::guarded(this, [&] { m_specialModel->setRows(pointspage::specialGoods(m_ctx.db)); });
}

void PointsPage::buildTree(const QList<pointspage::TreeCategory> &categories)
{
    // A rebuilt tree keeps the categories the operator had opened.
    QSet<QString> open;
    // The names must be collected before clear() destroys the items. On the first build there is
    // no root and the set stays empty. Categories are remembered by name, so one that was renamed
    // comes back closed.
    if (QTreeWidgetItem *old = m_tree->topLevelItem(0))
        for (int i = 0; i < old->childCount(); ++i)
            if (old->child(i)->isExpanded())
                open.insert(old->child(i)->text(0));
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("全部商品")});
    for (const pointspage::TreeCategory &c : categories) {
        auto *cat = new QTreeWidgetItem(root, {c.name});
        cat->setExpanded(open.contains(c.name));
        for (const pointspage::TreeGoods &goods : c.goods) {
            auto *leaf = new QTreeWidgetItem(cat, {goods.text});
            // The number under UserRole marks an item as goods and is what the click handlers
            // test. Number and name are stored apart so that nobody has to split the display text,
            // where a name may itself contain a colon.
            leaf->setData(0, Qt::UserRole, goods.number);
            leaf->setData(0, Qt::UserRole + 1, goods.name);
        }
    }
    root->setExpanded(true);
}

void PointsPage::showFirstSubPage() { m_tabs->setCurrentIndex(0); }

// Collects the fields unparsed; saveSettings checks them and names the field at fault. When the
// guarded call reports failure there is no outcome to present, so the method stops there.
void PointsPage::save()
{
    points::SettingsInput in;
    in.enabled = m_enabled->isChecked();
    in.base = m_base->text();
    in.referral = m_referral->isChecked();
    in.referralPoints = m_referralPoints->text();
    in.threshold = m_threshold->text();
    in.rule = m_rule->currentIndex();
    in.carry = m_carry->isChecked();
    Outcome o;
    if (!ui::guarded(this, [&] { o = points::saveSettings(m_ctx.db, in); }))
        return;
    // saveSettings stores an empty point count as 0, so the field is brought in line with what was
    // stored.
    if (o.ok && m_referralPoints->text().trimmed().isEmpty())
        m_referralPoints->setText(QStringLiteral("0"));
    ui::present(this, o);
}

void PointsPage::find()
{
    const QString typed = m_search->text();
    if (typed.trimmed().isEmpty()) {
        m_goodsModel->clearFilter();
        return;
    }
    // The text is captured by value because the filter can outlive this call. Row r counts
    // unfiltered rows, hence sourceValue rather than value. Typing " 12 " finds number A123, as
    // goodsMatches trims the text and looks for it anywhere in the number or name.
    m_goodsModel->setFilter([typed](const RowsModel &m, int r) {
        return points::goodsMatches(m.sourceValue(r, QStringLiteral("商品编号")).toString(),
                                    m.sourceValue(r, QStringLiteral("商品名称")).toString(), typed);
    });
}

// The choice is kept as number and name, not as a row or tree item, so it does not depend on
// positions or on items that a reload destroys.
void PointsPage::select(const QString &number, const QString &name)
{
    m_selNumber = number;
    m_selName = name;
}

void PointsPage::selectListRow(int row)
{
    // The row comes from the view and so counts the rows left by the filter, which is why it is
    // checked against shownCount.
    if (row < 0 || row >= m_goodsModel->shownCount())
        return;
    select(m_goodsModel->text(row, QStringLiteral("商品编号")), m_goodsModel->text(row, QStringLiteral("商品名称")));
}

void PointsPage::treeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (!item->data(0, Qt::UserRole).isNull()) {
        // Overwrites a choice made in the list, and a later list click overwrites this one: the
        // last click decides what is added.
        select(item->data(0, Qt::UserRole).toString(), item->data(0, Qt::UserRole + 1).toString());
        return;
    }
    // A category without goods clears the choice; the root and full categories leave it.
    if (item->parent() && item->childCount() == 0)
        select({}, {});
}

void PointsPage::addSpecial()
{
    Outcome o;
    // With nothing chosen the number is empty and addSpecialGoods refuses. The choice is not
    // cleared after an add.
    if (!ui::guarded(this, [&] { o = points::addSpecialGoods(m_ctx.db, m_selNumber, m_selName, m_perItem->text()); }))
        return;
    if (ui::present(this, o))
        m_specialList->scrollToBottom();  // the list re-read on the commit
}

void PointsPage::deleteSpecial()
{
    // With no rows there is no id to read, and the fallback to row 0 below needs at least one row.
    if (m_specialModel->shownCount() == 0)
        return;
    const QModelIndex i = m_specialList->currentIndex();
    // Without a current row the first one is taken: with three entries and none current, the
    // question and the deletion concern row 0.
    const int r = i.isValid() ? i.row() : 0;
    // The question is asked inside deleteSpecialGoods through this asker, so the page does not
    // confirm a second time.
    ui::DialogAsker asker(this);
    Outcome o;
    if (!ui::guarded(this, [&] {
            o = points::deleteSpecialGoods(m_ctx.db, m_specialModel->value(r, QStringLiteral("编号")).toLongLong(), asker);
        }))
        return;
    ui::present(this, o);
}
