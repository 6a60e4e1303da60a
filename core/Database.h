#pragma once
// Thin layer over the data: one connection, statements with :name parameters
// and [bracketed] names, rows read into memory, and a transaction guard.
// Two backends behind it: the SQLCipher file (the default) and a PostgreSQL
// server through libpq, whose statements are translated once per text.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/Changes.h"
#include "core/Money.h"

class QSocketNotifier;
struct sqlite3_stmt;
struct pg_result;

namespace db {

// Every failure of the engine; text() is the engine's own message.
class Error : public std::runtime_error {
public:
    enum class Kind {
        Other,
        Retry,           // the server aborted the transaction (deadlock, serialisation): run it again
        Duplicate,       // a unique index refused the row
        ConnectionLost,  // the server went away; the next command reconnects
    };
    explicit Error(const QString &text, Kind kind = Kind::Other);
    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }
private:
    QString m_text;
    Kind m_kind;
};

// What a desk says when the server went away in the middle of a command.
inline const QString kConnectionLost = QStringLiteral("与数据库服务器的连接已断开，此次操作未完成");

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
    RowView(const pg_result *res, int row) : m_pg(res), m_row(row) {}
    // What the cell holds, as query() would give it: nothing, a whole number,
    // a number with a fraction, or text.
    enum class Type : quint8 { Null, Integer, Real, Text };
    Type type(int c) const;
    bool isNull(int c) const;
    QString text(int c) const;  // numbers as their text
    QByteArrayView utf8(int c) const;  // the text's bytes
    qint64 integer(int c) const;
    double number(int c) const;
    num::Money money(int c) const;
    num::Quantity quantity(int c) const;
    num::Rate rate(int c) const;
    void setRow(int row) { m_row = row; }
private:
    bool isExactNumber(int c) const;  // a server numeric column
    sqlite3_stmt *m_st = nullptr;
    const pg_result *m_pg = nullptr;
    int m_row = 0;
};

// The values of one row written by Database::execEach, given in the order
// the statement names its parameters (a name used twice counts once).
class RowBind {
public:
    explicit RowBind(sqlite3_stmt *st) : m_st(st) {}
    RowBind(Params *set, const QStringList *names) : m_set(set), m_names(names) {}
    void null();
    void text(QByteArrayView utf8);
    void integer(qint64 v);
    void number(double v);
    int count() const { return m_at; }  // values given so far
    // Throws unless the row gave one value for each parameter.
    void expect(int parameters) const;
private:
    QString nextName();
    void check(int rc) const;
    sqlite3_stmt *m_st = nullptr;
    Params *m_set = nullptr;
    const QStringList *m_names = nullptr;
    int m_at = 0;
};

// A statement as the server takes it: "[名]" as "名", ":name" as $n (a name
// used twice gets one number); string literals, quoted names, comments and
// "::" casts are left as they are.
struct ServerStatement {
    QString sql;
    QStringList params;  // the name of $1, $2, ...
};
ServerStatement translateForServer(const QString &sql);

// The server a connection string names, as a desk shows it: "host:port/database"
// (never its password).
QString serverDisplayName(const QString &conninfo);

// The generated key column of a server's tables that have none of their own.
inline const QString kServerRowKey = QStringLiteral("行键");

namespace detail { class Backend; }

class Database {
public:
    Database();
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
    // Connects to a database on a PostgreSQL server: a libpq connection
    // string or postgresql:// URI. Passwords and TLS come from libpq's own
    // places (~/.pgpass, PGPASSFILE, sslmode, sslrootcert). The scratch
    // tables are made for this connection alone (TEMP tables).
    void openServer(const QString &conninfo);
    void close();
    bool isOpen() const { return m_backend != nullptr; }
    bool isServer() const { return isOpen() && !m_server.isEmpty(); }
    // Re-encrypts the open file with a new key (no transaction may be open).
    void rekey(const QString &newKey);
    QString path() const { return m_path; }     // empty on a server
    QString server() const { return m_server; }  // the connection string; empty on a file
    // The desk this connection writes for (AppContext sets it from [desk]
    // name): every consumption, recharge and return record keeps it in its
    // [收银台] column. It outlives close and reopen; default the host name.
    QString desk() const { return m_desk; }
    void setDesk(const QString &name) { m_desk = name; }

    // Where the engines differ, the backend answers.
    // A table (or this connection's scratch table) of that name exists.
    bool hasTable(const QString &name) const;
    // The layout version: PRAGMA user_version in a file, a one-row table on a server.
    int schemaVersion() const;
    void setSchemaVersion(int version);
    // The key of a row of a table without a generated key of its own, in
    // the order the rows were written: rowid in a file, the generated
    // [行键] column on a server. Spliced into a statement as a column name.
    QString rowKey() const;

    Rows query(const QString &sql, const Params &params = {}) const;
    // Streams the rows of a statement to row, one at a time, for lists too
    // long to hold as Rows; the view is valid during the call only.
    void forEach(const QString &sql, const Params &params, const std::function<void(const RowView &row)> &row) const;
    // The same, with the statement's column names given first (also when no row follows).
    void forEach(const QString &sql, const Params &params, const std::function<void(const QStringList &columns)> &head,
                 const std::function<void(const RowView &row)> &row) const;
    // A long read of a whole table in parts read at the same time, each on a
    // read-only connection of its own in a thread of its own (the file's
    // pages are decrypted one by one; that is most of such a read). sql has
    // %1 where the condition on the part's rows goes (" where ..."); row is
    // called on the part's thread with the part's number, below the count
    // returned. Rows of a part come in the table's order, the parts in
    // order. One part, on this connection, on a server, inside a transaction
    // (the other connections would not see its rows) or when parts < 2.
    int forEachPart(const QString &table, const QString &sql, int parts,
                    const std::function<void(int part, const RowView &row)> &row) const;
    // One statement run with each parameter set at the same time, each on a
    // read-only connection of its own in a thread of its own; row is called
    // on the part's thread with the set's place. head (when given) has the
    // column names first. One after the other on this connection on a
    // server or inside a transaction.
    void forEachOf(const QString &sql, const QList<Params> &sets,
                   const std::function<void(const QStringList &columns)> &head,
                   const std::function<void(int part, const RowView &row)> &row) const;
    // How many parts a long read is worth splitting into here (1 where
    // forEachOf reads them one after the other).
    int readParts() const;
    // Runs one statement; returns the number of rows it changed.
    int exec(const QString &sql, const Params &params = {});
    // Runs one statement once per parameter set, prepared once.
    void execEach(const QString &sql, const QList<Params> &each);
    // The same for count rows, fill giving row i's values in the order of
    // the statement's parameters (no set made and freed a row).
    void execEach(const QString &sql, qsizetype count, const std::function<void(qsizetype i, RowBind &row)> &fill);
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

    // Takes the row a command is about to read and change (SELECT ... FOR
    // UPDATE on a server) until the transaction ends: another desk waits for
    // it, and what is read after this call is what the command writes over.
    // Nothing on the file, which has one writer. Only inside a transaction.
    void lockRow(const QString &table, const QString &keyColumn, const QVariant &key);

    // What a command changed. Inside a transaction it is announced after the
    // outermost commit (once per kind and card) and dropped on rollback;
    // outside one it is announced at once.
    void changed(Changes::Kind kind, const QString &card = {});
    // The notifier the windows listen to. On a server it also hears what
    // other desks committed (their own changes reach a desk once).
    Changes &changes() { return m_changes; }
    // Announces what other desks committed since the last look (the socket
    // notifier calls it; so may a caller without an event loop).
    void takeRemoteChanges();

private:
    friend class Transaction;
    detail::Backend &backend() const;
    void listen();
    void publish(const QList<std::pair<Changes::Kind, QString>> &changes);
    std::unique_ptr<QSocketNotifier> m_listener;
    int m_listenSocket = -1;
    quint64 m_listenSerial = 0;
    bool m_remoteQueued = false;
    std::unique_ptr<detail::Backend> m_backend;
    QString m_path;
    QString m_server;
    QString m_desk;
    int m_depth = 0;
    Changes m_changes;
    QList<std::pair<Changes::Kind, QString>> m_pending;
};

// Runs a whole command again, up to attempts times, when the server aborted
// its transaction (deadlock, serialisation failure); any other error, and the
// last one, goes to the caller. Only around a command's outermost transaction.
void retrying(const std::function<void()> &work, int attempts = 4);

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

// A value as the engines keep it: null, a whole number, a real or a text
// (dates in their stored form). Binding and the lists take values through it.
struct Stored {
    enum Kind { Null, Integer, Real, Text } kind = Null;
    qint64 integer = 0;
    double real = 0;
    QString text;
};
Stored stored(const QVariant &v);

}  // namespace db
