#pragma once
// The member tree page: who introduced whom, the chosen member's panel and
// the member list "所有会员" (or the members he introduced).

#include "core/MemberRoster.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeView;
struct AppContext;

class MemberTreePage : public QWidget {
    Q_OBJECT
public:
    explicit MemberTreePage(AppContext &ctx, QWidget *parent = nullptr);

    // Opens the list, unfiltered, titled "所有会员"; it follows the roster.
    void reloadList();
    // Choosing the page: the search is cleared and the tree rebuilt.
    void rebuildTree();
    // A click on a node: the member in the panel and his members in the list;
    // the root shows everybody.
    void chooseNode(const QModelIndex &index);
    // Enter in "会员卡号：": selects that card's node and moves to the tree.
    void findCard();

    QTreeView *tree() const { return m_tree; }
    ReferralTreeModel *treeModel() const { return m_treeModel; }
    RosterModel *model() const { return m_model; }
    QGroupBox *listGroup() const { return m_listGroup; }
    QLineEdit *searchEdit() const { return m_search; }
    QTableView *list() const { return m_list; }
    // Panel values: card, name, join date, level, points, cumulative.
    QStringList panel() const;

private:
    AppContext &m_ctx;
    QLineEdit *m_search;
    QTreeView *m_tree;
    ReferralTreeModel *m_treeModel;
    QGroupBox *m_listGroup;
    QTableView *m_list;
    RosterModel *m_model;
    QList<QLabel *> m_panel;
};
