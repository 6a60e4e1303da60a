#pragma once
// The member tree page: who introduced whom, and the member list "所有会员".

#include "core/Database.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeWidget;
class RowsModel;
struct AppContext;

namespace membertree {

// The page's member list (介绍人 loaded, not shown).
db::Rows members(const db::Database &db);

struct Node {
    QString card;   // empty for the root
    QString name;
    int parent;     // index into the node list, -1 for the root
};
// The referral tree in insertion order: the root "所有会员" first, then every
// member (walk-in card left out) by card number under the first node holding
// his introducer's card; a member whose introducer is not in the tree yet is
// left out.
QList<Node> build(const db::Database &db);

}  // namespace membertree

class MemberTreePage : public QWidget {
    Q_OBJECT
public:
    explicit MemberTreePage(AppContext &ctx, QWidget *parent = nullptr);

    // Reopens the list, unfiltered, titled "所有会员".
    void reloadList();
    // Choosing the page: the search is cleared and the tree rebuilt.
    void rebuildTree();

    QTreeWidget *tree() const { return m_tree; }
    RowsModel *model() const { return m_model; }
    QGroupBox *listGroup() const { return m_listGroup; }
    QLineEdit *searchEdit() const { return m_search; }

private:
    AppContext &m_ctx;
    QLineEdit *m_search;
    QTreeWidget *m_tree;
    QGroupBox *m_listGroup;
    QTableView *m_list;
    RowsModel *m_model;
    QList<QLabel *> m_panel;
};
