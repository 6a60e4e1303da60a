/*
 * Shows the referral tree beside a member panel and a member list. The tree and the list draw on
 * the same MemberRoster, while the panel is read from the database on each click. A click goes to
 * chooseNode(), which fills the panel and filters the list by introducer, or shows everybody for
 * the root. rebuildTree() loads the roster, builds the tree and opens the list if that has not
 * happened yet.
 */
#include "members/MemberTreePage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Schema.h"
#include "members/MemberSearch.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

MemberTreePage::MemberTreePage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("MemberTreePage"));
    auto *lay = new QHBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);

    auto *left = new QGroupBox(QStringLiteral("会员分级列表"), split);
    left->setMinimumWidth(300);  // "card:name" three levels deep
    auto *ll = new QVBoxLayout(left);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("会员卡号："), left));
    m_search = new QLineEdit(left);
    m_search->setObjectName(QStringLiteral("treeSearch"));
    connect(m_search, &QLineEdit::returnPressed, this, &MemberTreePage::findCard);
    searchRow->addWidget(m_search);
    ll->addLayout(searchRow);
    MemberRoster &roster = MemberRoster::of(ctx.db);
    m_tree = new QTreeView(left);
    m_tree->setObjectName(QStringLiteral("memberTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_treeModel = new ReferralTreeModel(roster, this);
    m_tree->setModel(m_treeModel);
    connect(m_tree, &QTreeView::clicked, this, &MemberTreePage::chooseNode);
    // The root opens one level, also after the tree was built again.
    connect(m_treeModel, &QAbstractItemModel::modelReset, this, [this] { m_tree->expand(m_treeModel->rootIndex()); });
    ll->addWidget(m_tree);

    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QGroupBox(QStringLiteral("当前会员信息"), right);
    auto *pf = new QGridLayout(panel);
    // This order is also the order of the values in chooseNode() and in panel(); all of them have
    // to change together.
    const QStringList captions{QStringLiteral("会员卡号："), QStringLiteral("会员姓名："), QStringLiteral("加入日期："),
                               QStringLiteral("会员级别："), QStringLiteral("会员积分："), QStringLiteral("累计消费：")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *value = new QLabel(panel);
        value->setMinimumWidth(140);
        value->setStyleSheet(QStringLiteral("color: #1f4e96;"));
        // Three caption and value pairs fill a grid row. For i = 4 the caption lands in row 1,
        // column 2, and its value in column 3.
        pf->addWidget(new QLabel(captions[i], panel), i / 3, (i % 3) * 2);
        pf->addWidget(value, i / 3, (i % 3) * 2 + 1);
        m_panel << value;
    }
    rl->addWidget(panel);
    m_listGroup = new QGroupBox(QStringLiteral("所有会员"), right);
    auto *gl = new QVBoxLayout(m_listGroup);
    using F = roster::Field;
    // 介绍人 is filtered on, not shown.
    m_model = new RosterModel(roster,
                              {{F::Card, {}}, {F::Joined, {}}, {F::Name, QStringLiteral("姓名")}, {F::Sex, {}},
                               {F::Method, {}}, {F::Level, {}}, {F::Points, {}}, {F::Balance, {}},
                               {F::Cumulative, {}}, {F::Counts, {}}, {F::Address, {}}, {F::Phone, {}},
                               {F::Job, {}}, {F::Email, {}}},
                              this);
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
    // The filter goes first, so the list opens with every member and agrees with the title set
    // below.
    m_model->clearFilter();
    ui::guarded(this, [&] { m_model->open(); });
    m_listGroup->setTitle(QStringLiteral("所有会员"));
    formutil::fitColumns(m_list);
}

void MemberTreePage::rebuildTree()
{
    m_search->clear();
    ui::guarded(this, [&] {
        // The tree is built from the roster, which must be loaded by then. Both steps share one
        // guard, so a failed load also skips the rebuild.
        m_model->roster().ensureLoaded();
        m_treeModel->rebuild();
    });
    // A list already open keeps its filter and title; only the tree is renewed.
    if (!m_model->isOpen())
        reloadList();
}

QStringList MemberTreePage::panel() const
{
    QStringList out;
    for (const QLabel *l : m_panel)
        out << l->text();
    return out;
}

void MemberTreePage::chooseNode(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString card = m_treeModel->cardOf(index);
    // The root carries no card number. Choosing it empties the panel and brings back the full
    // list.
    if (card.isEmpty()) {
        for (QLabel *l : m_panel)
            l->clear();
        reloadList();
        return;
    }
    // p stays empty when the card is gone and also when the reading fails, and both cases leave
    // the panel, title and filter untouched.
    std::optional<membersearch::Panel> p;
    ui::guarded(this, [&] { p = membersearch::readPanel(m_ctx.db, card); });
    if (!p)
        return;  // gone: the panel keeps what it showed
    const QStringList values{p->card, p->name, p->joined, p->level, p->points, p->cumulative};
    for (int i = 0; i < m_panel.size(); ++i)
        m_panel[i]->setText(values.value(i));
    m_listGroup->setTitle(p->name + QStringLiteral("的下级会员"));
    // The filter keeps its own copy of the card and matches direct introductions only. If A
    // introduced B and B introduced C, choosing A lists B but not C.
    m_model->setFilter([card](const MemberRoster &r, int row) { return r.text(row, roster::Field::Introducer) == card; });
}

void MemberTreePage::findCard()
{
    const QString typed = m_search->text().trimmed();
    if (typed.isEmpty())
        return;
    // An unknown card leaves the selection and the typed text as they are, so the number can be
    // corrected.
    const QModelIndex i = m_treeModel->indexOfCard(typed);
    if (!i.isValid())
        return;
    // Making the node current is not a click, so chooseNode() does not run and the panel and list
    // keep their member. scrollTo() also opens collapsed parents, which makes a deep node visible.
    m_tree->setCurrentIndex(i);
    m_tree->scrollTo(i);
    m_tree->setFocus();
}
