#include "members/MemberTreePage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Schema.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace membertree {

db::Rows members(const db::Database &db)
{
    return db.query(QStringLiteral(
        "select [会员卡号],[加入日期],[会员姓名] as [姓名],[性别],[优惠方式],[会员卡等级],[会员积分],[卡内余额],"
        "[累计消费],[剩余次数],[联系地址],[联系电话],[单位职业],[电子邮件],[介绍人] from [会员信息] "
        "order by [会员卡号]"));
}

QList<Node> build(const db::Database &db)
{
    QList<Node> nodes{{QString(), QStringLiteral("所有会员"), -1}};
    QHash<QString, int> byCard{{QString(), 0}};  // first node of each card number
    const db::Rows r = db.query(
        QStringLiteral("select [会员卡号],[会员姓名],[介绍人] from [会员信息] where [会员卡号]<>:walkin "
                       "order by [会员卡号]"),
        {{QStringLiteral("walkin"), schema::kWalkInCard}});
    for (int i = 0; i < r.count(); ++i) {
        const auto parent = byCard.constFind(r.text(i, QStringLiteral("介绍人")));
        if (parent == byCard.constEnd())
            continue;
        const QString card = r.text(i, QStringLiteral("会员卡号"));
        nodes.append({card, r.text(i, QStringLiteral("会员姓名")), parent.value()});
        if (!byCard.contains(card))
            byCard.insert(card, int(nodes.size()) - 1);
    }
    return nodes;
}

}  // namespace membertree

MemberTreePage::MemberTreePage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("MemberTreePage"));
    auto *lay = new QHBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);

    auto *left = new QGroupBox(QStringLiteral("会员分级列表"), split);
    auto *ll = new QVBoxLayout(left);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("会员卡号："), left));
    m_search = new QLineEdit(left);
    m_search->setObjectName(QStringLiteral("treeSearch"));
    // Searching the tree comes with the member search functions.
    m_search->setEnabled(false);
    searchRow->addWidget(m_search);
    ll->addLayout(searchRow);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("memberTree"));
    m_tree->setHeaderHidden(true);
    ll->addWidget(m_tree);

    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QGroupBox(QStringLiteral("当前会员信息"), right);
    auto *pf = new QGridLayout(panel);
    const QStringList captions{QStringLiteral("会员卡号："), QStringLiteral("会员姓名："), QStringLiteral("加入日期："),
                               QStringLiteral("会员级别："), QStringLiteral("会员积分："), QStringLiteral("累计消费：")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *value = new QLabel(panel);
        value->setMinimumWidth(140);
        value->setStyleSheet(QStringLiteral("color: #1f4e96;"));
        pf->addWidget(new QLabel(captions[i], panel), i / 3, (i % 3) * 2);
        pf->addWidget(value, i / 3, (i % 3) * 2 + 1);
        m_panel << value;
    }
    rl->addWidget(panel);
    m_listGroup = new QGroupBox(QStringLiteral("所有会员"), right);
    auto *gl = new QVBoxLayout(m_listGroup);
    m_model = new RowsModel(this);
    m_model->setHidden({QStringLiteral("介绍人")});
    m_model->setFormat(QStringLiteral("加入日期"), RowsModel::Format::Date);
    m_model->setFormat(QStringLiteral("卡内余额"), RowsModel::Format::Money);
    m_model->setFormat(QStringLiteral("累计消费"), RowsModel::Format::Money);
    m_list = new QTableView(m_listGroup);
    m_list->setObjectName(QStringLiteral("treeMemberList"));
    ui::setupList(m_list, m_model);
    gl->addWidget(m_list);
    rl->addWidget(m_listGroup, 1);

    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    lay->addWidget(split);
}

void MemberTreePage::reloadList()
{
    m_model->clearFilter();
    ui::guarded(this, [&] { m_model->setRows(membertree::members(m_ctx.db)); });
    m_listGroup->setTitle(QStringLiteral("所有会员"));
    formutil::fitColumns(m_list);
}

void MemberTreePage::rebuildTree()
{
    m_search->clear();
    m_tree->clear();
    QList<membertree::Node> nodes;
    ui::guarded(this, [&] { nodes = membertree::build(m_ctx.db); });
    if (nodes.isEmpty())
        nodes.append({QString(), QStringLiteral("所有会员"), -1});
    QList<QTreeWidgetItem *> items;
    for (const membertree::Node &n : nodes) {
        QTreeWidgetItem *item = n.parent < 0
            ? new QTreeWidgetItem(m_tree, {n.name})
            : new QTreeWidgetItem(items.at(n.parent), {n.card + QStringLiteral(":") + n.name});
        item->setData(0, Qt::UserRole, n.card);
        items << item;
    }
    items.first()->setExpanded(true);
}
