#pragma once
// The members every member list shows (member page, member tree, "浏览会员",
// the SMS member list), held once in a compact form: read on first use after
// login, then kept current from the change notifier one row at a time.
// The filters of the lists (quick search, advanced query, referral tree) are
// C++ predicates over these rows.

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db { class Database; class RowView; }

namespace roster {

// The columns of 会员信息 the lists show or filter on.
enum class Field : quint8 {
    // texts
    Card, Name, Address, Other, Phone, DocNo, Job, Email, Introducer, Landline, Remark,
    // few distinct values, kept once
    Sex, Method, Level, DocType, State, BirthFormat,
    // dates, numbers and money
    Joined, Born, Points, Counts, Cumulative, Balance,
};
inline constexpr int kTextFields = 11;
inline constexpr int kPooledFields = 6;
inline constexpr int kFields = 23;

// The column's name in 会员信息 ("会员卡号", ...).
QString columnName(Field f);
std::optional<Field> fieldOf(const QString &column);

}  // namespace roster

class MemberRoster : public QObject {
    Q_OBJECT
public:
    // The one roster of a connection; made on first call, it lives as long as
    // the connection and listens to its change notifier.
    static MemberRoster &of(db::Database &db);

    explicit MemberRoster(db::Database &db, QObject *parent = nullptr);

    // Reads every member the first time; later calls do nothing.
    void ensureLoaded();
    bool isLoaded() const { return m_loaded; }
    // Reads every member again.
    void reload();
    // How many parts a whole read takes at once (Database::forEachPart);
    // 0, the default, picks by the number of members and processors.
    void setReadParts(int parts) { m_parts = parts; }
    // Re-reads one member: updates his row, adds it or removes it.
    void refresh(const QString &card);

    int count() const { return int(m_rows.size()); }
    // Row of a card (rows are in card order), -1 when absent.
    int find(QStringView card) const;

    QStringView text(int row, roster::Field f) const;  // text and pooled fields
    QString string(int row, roster::Field f) const { return text(row, f).toString(); }
    QDate date(int row, roster::Field f) const;         // Joined, Born; null when none
    qint64 number(int row, roster::Field f) const;      // Points, Counts; money in cents
    // The cell as the lists show it: dates "yyyy-mm-dd", money "0.00".
    QString display(int row, roster::Field f) const;
    // The value for a caller that wants a QVariant: money as yuan.
    QVariant value(int row, roster::Field f) const;

    // Bytes held (rows and texts), for the benchmark.
    qint64 bytes() const;
    // The statement a read steps through (for the benchmark's engine time).
    static QString readStatement();

signals:
    void reset();            // everything re-read
    void changed(int row);   // one row's values
    void inserted(int row);  // a row added at row
    void removed(int row);   // the row at row is gone

private:
    struct Row {
        quint32 texts = 0;                   // the text fields one after another, at this place in the store
        quint16 ends[roster::kTextFields];   // end of each text field after texts
        quint16 pooled[roster::kPooledFields];
        qint32 joined = 0, born = 0;         // Julian days, 0 = none
        qint32 counts = 0;
        qint64 points = 0;
        qint64 cumulative = 0, balance = 0;  // cents
    };
    // The texts of rows and the values of the few-valued fields, as rows are made.
    struct Store {
        // The members' texts, in blocks of a fixed size: no allocation a
        // member, and nothing of theirs left between the pages the engine
        // frees after the read (the heap gives those back whole).
        static constexpr int kBlockBits = 20;  // 1 M characters a block
        std::vector<std::unique_ptr<char16_t[]>> blocks;
        quint32 blockUsed = 0;
        QStringList pool;
        QHash<QByteArray, quint16> poolIndex;  // by the value's UTF-8 bytes
        Row makeRow(const db::RowView &values);
        quint16 pooled(QByteArrayView utf8);
        // Takes over another store, its rows' places moved to here.
        void append(Store &&other, std::vector<Row> &rowsOfOther);
    };
    static QStringView textsIn(const Store &s, const Row &r);
    static QStringView cardIn(const Store &s, const Row &r) { return textsIn(s, r).left(r.ends[0]); }
    QStringView texts(const Row &r) const { return textsIn(m_store, r); }
    QStringView card(const Row &r) const { return cardIn(m_store, r); }

    db::Database &m_db;
    bool m_loaded = false;
    int m_parts = 0;
    std::vector<Row> m_rows;
    Store m_store;
};

namespace roster {

// ---- filters

// Quick search: the card number or the name contains the trimmed text (any
// case); an empty text matches everybody. Made once for the text typed, then
// asked row by row (a list's filter).
class QuickSearch {
public:
    explicit QuickSearch(const QString &typed);
    bool operator()(const MemberRoster &r, int row) const;
private:
    QString m_text;
    Qt::CaseSensitivity m_case;
};

// How a "contains (any case)" condition searches: case-sensitively when no
// character of the text has another case (digits, Chinese), which finds the
// same rows faster.
Qt::CaseSensitivity caseFor(QStringView text);

enum class Compare { Equal, Greater, Less };
struct NumberCondition {
    Compare op = Compare::Equal;
    qint64 value = 0;  // points, or money in cents
};
struct DateRange {
    QDate from, to;
};

// The advanced query: only the conditions set apply, all of them together.
struct Query {
    // contains (any case)
    std::optional<QString> card, name, phone, address, other, docType, docNo, job, email;
    // equals
    std::optional<QString> sex, level, method, state;
    std::optional<NumberCondition> points, cumulative, balance;
    std::optional<DateRange> joined, born;
    bool isEmpty() const;
};
bool matches(const MemberRoster &r, int row, const Query &q);

// ---- referral tree

// Node 0 is the root "所有会员"; every other node is one member (the walk-in
// card left out). A member goes under the member who introduced him, whatever
// the order of their card numbers; under the root when he names nobody, a
// card that does not exist, or when he is part of a cycle of introducers.
// Nodes are numbered in tree order; children in card order.
struct Tree {
    std::vector<int> member;      // roster row of each node, -1 for the root
    std::vector<int> parent;      // parent node, -1 for the root
    std::vector<int> rowInParent;
    std::vector<int> childStart;  // children of node n: children[childStart[n] .. childStart[n+1])
    std::vector<int> children;
    std::vector<int> nodeOfRow;   // node of each roster row, -1 for the walk-in card
    int childCount(int node) const { return childStart[node + 1] - childStart[node]; }
    int child(int node, int i) const { return children[childStart[node] + i]; }
    int nodeCount() const { return int(member.size()); }
};
Tree buildTree(const MemberRoster &r);

}  // namespace roster

// A list over the roster: chosen columns, a filter, rows following the roster.
class RosterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        roster::Field field;
        QString title;  // empty: the column name
    };
    using Predicate = std::function<bool(const MemberRoster &r, int row)>;

    RosterModel(MemberRoster &roster, QList<Column> columns, QObject *parent = nullptr);

    MemberRoster &roster() const { return m_roster; }
    // Loads the roster when needed and shows it through the filter.
    void open();
    // Shows nothing until the next open (a closed window lets its rows go).
    void release();
    bool isOpen() const { return m_open; }
    // Leaves the walk-in card out (member pickers and the tree list).
    void setWithoutWalkIn(bool without);

    void setFilter(Predicate p);
    void clearFilter() { setFilter({}); }

    int shownCount() const { return int(m_shown.size()); }
    int sourceRow(int shownRow) const;
    int shownRowOf(const QString &card) const;
    // Cell of a shown row by column name or title.
    QString text(int shownRow, const QString &column) const;
    QVariant value(int shownRow, const QString &column) const;
    QString columnTitle(int c) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    bool shows(int row) const;
    std::optional<roster::Field> fieldNamed(const QString &column) const;
    void refilter();
    void onChanged(int row);
    void onInserted(int row);
    void onRemoved(int row);

    MemberRoster &m_roster;
    QList<Column> m_columns;
    Predicate m_filter;
    bool m_open = false;
    bool m_withoutWalkIn = false;
    std::vector<int> m_shown;  // roster rows, ascending
};

// The referral tree over the roster, for a tree view.
class ReferralTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ReferralTreeModel(MemberRoster &roster, QObject *parent = nullptr);

    // Builds the tree from the roster as it is now.
    void rebuild();
    const roster::Tree &tree() const { return m_tree; }
    // The index of a card's node; invalid when the card is not in the tree.
    QModelIndex indexOfCard(const QString &card) const;
    QModelIndex rootIndex() const;
    // Card of a node; empty for the root.
    QString cardOf(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QModelIndex indexOfNode(int node) const;
    MemberRoster &m_roster;
    roster::Tree m_tree;
    bool m_built = false;
};
