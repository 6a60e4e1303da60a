#pragma once
// Thin layer over SQLCipher: one connection, statements with :name parameters,
// rows read into memory, and a transaction guard.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QList>
#include <functional>
#include <stdexcept>
#include <utility>

#include "core/Changes.h"
#include "core/Money.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// Every failure of the engine; text() is the engine's own message.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &text);
    QString text() const { return m_text; }
private:
    QString m_text;
};

using Params = QVariantMap;  // parameter name without the colon -> value

// Rows of one statement, held in memory.
class Rows {
public:
    QStringList columns;
    QList<QVariantList> rows;

    int count() const { return rows.size(); }
    bool isEmpty() const { return rows.isEmpty(); }
    int column(const QString &name) const { return columns.indexOf(name); }
    // Value of a column by name; an unknown column is a programming error and throws.
    QVariant value(int row, const QString &name) const;
    QString text(int row, const QString &name) const { return value(row, name).toString(); }
    double number(int row, const QString &name) const { return value(row, name).toDouble(); }
    qint64 integer(int row, const QString &name) const { return value(row, name).toLongLong(); }
    bool flag(int row, const QString &name) const { return value(row, name).toLongLong() != 0; }
    // Exact values of money, quantity and rate columns.
    num::Money money(int row, const QString &name) const { return num::Money::fromStored(value(row, name)); }
    num::Quantity quantity(int row, const QString &name) const { return num::Quantity::fromStored(value(row, name)); }
    num::Rate rate(int row, const QString &name) const { return num::Rate::fromStored(value(row, name)); }
};

// The current row of a statement being stepped through.
class RowView {
public:
    explicit RowView(sqlite3_stmt *st) : m_st(st) {}
    bool isNull(int c) const;
    QString text(int c) const;  // numbers as their text
    QByteArrayView utf8(int c) const;  // the text's bytes
    qint64 integer(int c) const;
    double number(int c) const;
    num::Money money(int c) const { return num::Money::fromStored(number(c)); }
    num::Quantity quantity(int c) const { return num::Quantity::fromStored(number(c)); }
    num::Rate rate(int c) const { return num::Rate::fromStored(number(c)); }
private:
    sqlite3_stmt *m_st;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing file with its key. Throws Error when the file is
    // missing or the key is wrong; never creates a file. The program's own
    // data file is then upgraded (schema::upgrade, core/Upgrade.h).
    void open(const QString &path, const QString &key);
    // Creates the file when absent, readable by its owner only (the creation
    // tool and tests only).
    void create(const QString &path, const QString &key);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // Re-encrypts the open file with a new key (no transaction may be open).
    void rekey(const QString &newKey);
    QString path() const { return m_path; }

    Rows query(const QString &sql, const Params &params = {}) const;
    // Streams the rows of a statement to row, one at a time, for lists too
    // long to hold as Rows; the view is valid during the call only.
    void forEach(const QString &sql, const Params &params, const std::function<void(const RowView &row)> &row) const;
    // Runs one statement; returns the number of rows it changed.
    int exec(const QString &sql, const Params &params = {});
    // Runs one statement once per parameter set, prepared once.
    void execEach(const QString &sql, const QList<Params> &each);
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const Params &params = {}) const;
    bool exists(const QString &sql, const Params &params = {}) const;
    qint64 lastInsertId() const;
    // Gives back the page cache's memory (after a one-off read of a whole table).
    void releaseCache();

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // What a command changed. Inside a transaction it is announced after the
    // outermost commit (once per kind and card) and dropped on rollback;
    // outside one it is announced at once.
    void changed(Changes::Kind kind, const QString &card = {});
    // The notifier the windows listen to.
    Changes &changes() { return m_changes; }

private:
    friend class Transaction;
    void openWith(const QString &path, const QString &key, int flags);
    [[noreturn]] void fail() const;
    sqlite3 *m_db = nullptr;
    QString m_path;
    int m_depth = 0;
    Changes m_changes;
    QList<std::pair<Changes::Kind, QString>> m_pending;
};

// Scope guard: commits on commit(), rolls back when left without it.
// A guard inside another joins the outer transaction.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();
private:
    Database &m_db;
    bool m_done = false;
};

// The one date-time text form stored in every date column.
QString dateTimeText(const QDateTime &dt);
QString dateText(const QDate &d);  // the day at 00:00:00

}  // namespace db
