/*
 * Puts one SQL interface over two kinds of store: an encrypted SQLite file and a server behind the
 * same backend interface. Database passes its calls to the open backend; the file backend prepares
 * a statement, binds the values and hands rows back as variants or through a view of the current
 * row. Nested begin and commit calls share one real transaction by a depth count, and changes
 * named inside it wait in m_pending until the outermost commit. Long reads of a file can run on
 * several read-only connections at once. One of open(), create() or openServer() has to come
 * before the SQL calls.
 */
#include "core/Database.h"
#include "core/DatabaseBackend.h"
#include "core/PageCrypto.h"
#include "core/Parallel.h"
#include "core/Schema.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <sqlite3.h>
#include <vector>

namespace db {

// The text is kept twice: as UTF-8 for what(), so that a handler for std::exception can report it,
// and as the QString it came as.
Error::Error(const QString &text, Kind kind) : std::runtime_error(text.toStdString()), m_text(text), m_kind(kind) {}

// Runs work again from its start after a Retry error. So work has to contain its whole
// transaction, which the exception rolls back, and has to drop what a failed run gathered. Another
// kind of error goes straight to the caller.
void retrying(const std::function<void()> &work, int attempts)
{
    // The count is tested after a run, so work runs at least once. The pause grows with i: 20 to
    // 59 ms after the first failure, 60 to 177 ms after the third, and the calling thread sleeps
    // through it.
    for (int i = 1;; ++i) {
        try {
            work();
            return;
        } catch (const Error &e) {
            if (e.kind() != Error::Kind::Retry || i >= attempts)
                throw;
            // Each desk waits a different while, so that the two that met do not meet again at once.
            QThread::msleep(QRandomGenerator::global()->bounded(20, 60) * i);
        }
    }
}

// Searches the column names on each call, with exact case; code that walks many rows is better off
// finding the index once.
QVariant Rows::value(int row, const QString &name) const
{
    const int c = columns.indexOf(name);
    if (c < 0)
        throw Error(QStringLiteral("no such column: %1").arg(name));
    return rows.at(row).at(c);
}

QString dateTimeText(const QDateTime &dt)
{
    // Fixed width with the largest unit first, so comparing two such texts in SQL also compares
    // the times. Milliseconds are dropped.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dateText(const QDate &d)
{
    // A date is stored as its midnight, in the same form as a date with a time, so that the two
    // compare correctly as text.
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

Stored stored(const QVariant &v)
{
    // In Qt 6 a variant that holds a null QString is not null itself; it goes on to the default
    // branch and is stored as empty text.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return {Stored::Integer, v.toLongLong(), 0, {}};
    case QMetaType::Double:
    case QMetaType::Float:
        return {Stored::Real, 0, v.toDouble(), {}};
    case QMetaType::QDate:
        return {Stored::Text, 0, 0, dateText(v.toDate())};
    case QMetaType::QDateTime:
        return {Stored::Text, 0, 0, dateTimeText(v.toDateTime())};
    default:
        // Types not listed are stored as their text. A number in a type of its own therefore has
        // to be turned into an integer or a double first, or the column gets text.
        return {Stored::Text, 0, 0, v.toString()};
    }
}

namespace {

// Holds one prepared statement for the length of a scope, so it is finalized on a return and on an
// exception alike. The SQL has to be a single statement: what follows the first one is not
// prepared.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
        // SQLite reports success but gives no statement for text that is blank or only a comment.
        if (!m_stmt)
            throw Error(QStringLiteral("empty statement"));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }

    // Goes by the names in the statement: a name missing from params throws before the statement
    // runs, while extra entries in params are ignored. A name used twice in the SQL is one
    // parameter and is bound once.
    void bind(const Params &params)
    {
        // The names once per statement: execEach binds it once a row.
        if (m_names.isEmpty()) {
            const int n = sqlite3_bind_parameter_count(m_stmt);
            for (int i = 1; i <= n; ++i) {
                const char *raw = sqlite3_bind_parameter_name(m_stmt, i);
                if (!raw)
                    throw Error(QStringLiteral("unnamed parameter in statement"));
                // SQLite gives the name with its leading sign; ":card" becomes "card", which is
                // the form of the keys in Params.
                m_names << QString::fromUtf8(raw + 1);
            }
        }
        for (int i = 0; i < m_names.size(); ++i) {
            auto it = params.constFind(m_names[i]);
            if (it == params.constEnd())
                throw Error(QStringLiteral("missing parameter :%1").arg(m_names[i]));
            // SQLite counts parameters from 1, the list of names from 0.
            bindOne(i + 1, *it);
        }
    }

    // True means a row is ready to be read, false that the statement has run to its end. Failures
    // leave by exception, so a loop on step() needs no check afterwards.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // The plain result code says no more than "constraint"; the extended one tells a doubled
        // key, which callers can recognise as Duplicate, from a failed not-null or foreign key
        // rule.
        const int ext = sqlite3_extended_errcode(m_db);
        throw Error(QString::fromUtf8(sqlite3_errmsg(m_db)),
                    ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY ? Error::Kind::Duplicate
                                                                                            : Error::Kind::Other);
    }

    sqlite3_stmt *handle() const { return m_stmt; }
    void reset()
    {
        // A reset keeps the old bindings, so they are cleared as well: a value left out for the
        // next row would otherwise repeat the last row's. The result is not looked at, because it
        // would only repeat an error that step() has thrown.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw Error(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    void bindOne(int i, const QVariant &v)
    {
        const Stored x = stored(v);
        switch (x.kind) {
        case Stored::Null:
            check(sqlite3_bind_null(m_stmt, i));
            return;
        case Stored::Integer:
            check(sqlite3_bind_int64(m_stmt, i, x.integer));
            return;
        case Stored::Real:
            check(sqlite3_bind_double(m_stmt, i, x.real));
            return;
        case Stored::Text:
            bindText(i, x.text);
        }
    }

    void bindText(int i, const QString &s)
    {
        const QByteArray b = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take a copy, which it needs because b is gone when this
        // method returns. The length is in bytes, not in characters.
        check(sqlite3_bind_text(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QStringList m_names;
};

QVariant columnValue(sqlite3_stmt *st, int c)
{
    // Goes by the type of this one value, not by the declared type of the column, so rows of one
    // column can give variants of different types.
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_NULL:
        return QVariant();
    default: {
        // The text has to be fetched before its length: the call may convert the value, and the
        // byte count then belongs to the converted UTF-8.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c)));
    }
    }
}


// The encrypted file.
class FileBackend final : public detail::Backend {
public:
    // Takes over a handle that is open and keyed, and closes it in the destructor. The key is the
    // passphrase in UTF-8, kept for opening the readers later.
    FileBackend(sqlite3 *db, const QString &path, const QByteArray &key) : m_db(db), m_path(path), m_key(key) {}
    ~FileBackend() override
    {
        closeReaders();
        // Autocommit is 0 while a transaction is open; what it wrote is taken back before the
        // handle closes.
        if (sqlite3_get_autocommit(m_db) == 0)
            sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }

    [[noreturn]] void fail() const { throw Error(QString::fromUtf8(sqlite3_errmsg(m_db))); }

    // Copies the whole result into memory. The column names are filled in even when there are no
    // rows.
    Rows query(const QString &sql, const Params &params) override
    {
        Statement st(m_db, sql);
        st.bind(params);
        Rows out;
        const int n = sqlite3_column_count(st.handle());
        for (int c = 0; c < n; ++c)
            out.columns << QString::fromUtf8(sqlite3_column_name(st.handle(), c));
        while (st.step()) {
            QVariantList row;
            row.reserve(n);
            for (int c = 0; c < n; ++c)
                row << columnValue(st.handle(), c);
            out.rows << row;
        }
        return out;
    }

    // Passes the rows on one at a time without collecting them. The head, if given, is called once
    // before the first row, also when no row follows.
    void forEach(const QString &sql, const Params &params, const std::function<void(const RowView &)> &row,
                 const std::function<void(const QStringList &)> *head) override
    {
        Statement st(m_db, sql);
        st.bind(params);
        if (head) {
            QStringList columns;
            for (int c = 0, n = sqlite3_column_count(st.handle()); c < n; ++c)
                columns << QString::fromUtf8(sqlite3_column_name(st.handle(), c));
            (*head)(columns);
        }
        // One view serves the whole loop, since it only points at the statement; what it shows
        // changes with each step, so a callback has to copy what it wants to keep.
        const RowView view(st.handle());
        while (st.step())
            row(view);
    }

    int exec(const QString &sql, const Params &params) override
    {
        Statement st(m_db, sql);
        st.bind(params);
        // Stepped to the end, since a statement that returns rows would otherwise stop at its
        // first one.
        while (st.step()) {
        }
        // SQLite counts the rows of the latest insert, update or delete, so the number has a
        // meaning only after one of these.
        return sqlite3_changes(m_db);
    }

    // Prepares once for the whole list. It opens no transaction: outside one, each row is
    // committed by itself, and a failure halfway leaves the earlier rows written.
    void execEach(const QString &sql, qsizetype count, const std::function<const Params &(qsizetype)> &at) override
    {
        Statement st(m_db, sql);
        for (qsizetype i = 0; i < count; ++i) {
            st.reset();
            st.bind(at(i));
            while (st.step()) {
            }
        }
    }

    // Like execEach(), but fill gives the values in the order of the parameters, which saves
    // building a named set for each row. True tells the caller that the rows are done.
    bool execRows(const QString &sql, qsizetype count, const std::function<void(qsizetype, RowBind &)> &fill) override
    {
        Statement st(m_db, sql);
        const int n = sqlite3_bind_parameter_count(st.handle());
        for (qsizetype i = 0; i < count; ++i) {
            st.reset();
            RowBind row(st.handle());
            fill(i, row);
            // Catches a fill that gave too few values before the row is run; one too many already
            // fails in the bind.
            row.expect(n);
            while (st.step()) {
            }
        }
        return true;
    }

    // A missing row and a null value both come back as a null variant; exists() tells the two
    // apart.
    QVariant scalar(const QString &sql, const Params &params) override
    {
        Statement st(m_db, sql);
        st.bind(params);
        if (st.step() && sqlite3_column_count(st.handle()) > 0)
            return columnValue(st.handle(), 0);
        return QVariant();
    }

    bool exists(const QString &sql, const Params &params) override
    {
        Statement st(m_db, sql);
        st.bind(params);
        // The first step settles it: a row counts whatever it holds, even nulls.
        return st.step();
    }

    qint64 lastInsertId() override { return sqlite3_last_insert_rowid(m_db); }
    // "immediate" takes the write lock at once. A desk that cannot get it fails here, before it
    // has read anything, and not at its first write in the middle of a command.
    void begin() override { exec(QStringLiteral("begin immediate"), {}); }
    void commit() override { exec(QStringLiteral("commit"), {}); }
    // An error is ignored on purpose: after some failures SQLite has already rolled back by
    // itself, and the statement then finds no transaction.
    void rollback() noexcept override { sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr); }

    bool hasTable(const QString &name) override
    {
        // sqlite_master lists the tables of the file; the connection's scratch tables are not in
        // it and give false.
        return exists(QStringLiteral("select 1 from [sqlite_master] where [type]='table' and [name]=:name"),
                      {{QStringLiteral("name"), name}});
    }

    int version() override { return int(scalar(QStringLiteral("pragma user_version"), {}).toLongLong()); }
    void setVersion(int version) override
    {
        // user_version takes no bound parameter; the number is ours.
        exec(QStringLiteral("pragma user_version = %1").arg(version), {});
    }

    void rekey(const QString &newKey) override
    {
        const QByteArray k = newKey.toUtf8();
        if (k.isEmpty())
            throw Error(QStringLiteral("empty key"));
        // The readers were opened with the old key. They are closed before the change, and the
        // next read in parts opens them again.
        closeReaders();
        if (sqlite3_rekey(m_db, k.constData(), int(k.size())) != SQLITE_OK)
            fail();
        // Taken over after the engine has accepted the new key, so a failed change leaves the old
        // one in use. The derived key is emptied and made again when it is next needed.
        m_key = k;
        m_readerKey.clear();
    }

    // The SQL must have a %1 where a where clause can stand. Rows come from several threads at the
    // same time, so row has to keep its results apart by part number. An empty table gives 0.
    int forEachPart(const QString &table, const QString &sql, int parts,
                    const std::function<void(int, const RowView &)> &row) override
    {
        // The row keys split evenly; gaps left by deleted rows only make a part shorter.
        qint64 first = 0, last = 0;
        {
            Statement ends(m_db, QStringLiteral("select min(rowid),max(rowid) from [%1]").arg(table));
            if (!ends.step() || sqlite3_column_type(ends.handle(), 0) == SQLITE_NULL)
                return 0;
            first = sqlite3_column_int64(ends.handle(), 0);
            last = sqlite3_column_int64(ends.handle(), 1);
        }
        // Keys 1 to 10 in 3 parts: 9 / 3 + 1 = 4, so the parts take 1-4, 5-8 and 9-12. Without the
        // + 1 the step would be 3 and key 10 would fall outside the last part.
        const qint64 step = (last - first) / parts + 1;
        QList<Params> sets;
        for (int p = 0; p < parts; ++p)
            sets.append({{QStringLiteral("lo"), first + p * step}, {QStringLiteral("hi"), first + (p + 1) * step}});
        forEachOf(sql.arg(QStringLiteral(" where rowid>=:lo and rowid<:hi")), sets, nullptr, row);
        return parts;
    }

    bool forEachOf(const QString &sql, const QList<Params> &sets, const std::function<void(const QStringList &)> *head,
                   const std::function<void(int, const RowView &)> &row) override
    {
        if (head) {
            // Prepared on the main connection for its column names alone; it is not stepped here,
            // so it reads no rows.
            Statement st(m_db, sql);
            QStringList columns;
            for (int c = 0, n = sqlite3_column_count(st.handle()); c < n; ++c)
                columns << QString::fromUtf8(sqlite3_column_name(st.handle(), c));
            (*head)(columns);
        }
        const int parts = int(sets.size());
        // Made before the threads start, because readerKey() asks the main connection, which does
        // no locking. The threads then only read it.
        if (m_readerKey.isEmpty())
            m_readerKey = readerKey();
        // Grown in advance for the same reason: a resize while threads run would move the slots
        // under them. Each thread touches its own slot only.
        if (m_readers.size() < size_t(parts))
            m_readers.resize(size_t(parts), nullptr);
        // An exception must not leave its thread, so each part puts its text in a slot of its own.
        // After the parts have ended, the first error in part order is thrown. Rows already passed
        // on stay with the caller, who has to discard them.
        std::vector<QString> errors(static_cast<size_t>(parts));
        parallel::atOnce(parts, [&](int p) {
            try {
                Statement st(reader(size_t(p)), sql);
                st.bind(sets[p]);
                const RowView view(st.handle());
                while (st.step())
                    row(p, view);
            } catch (const Error &e) {
                errors[size_t(p)] = e.text();
            } catch (const std::exception &e) {
                errors[size_t(p)] = QString::fromUtf8(e.what());
            }
            // The pages were read once; the next read takes other ones.
            if (m_readers[size_t(p)])
                sqlite3_db_release_memory(m_readers[size_t(p)]);
        });
        for (const QString &e : errors)
            if (!e.isNull())
                throw Error(e);
        return true;
    }

    // Covers the main connection; the readers give up their pages at the end of each part.
    void releaseCache() override { sqlite3_db_release_memory(m_db); }

private:
    // The read-only connection of part p, opened at its first read and kept.
    // Each part's thread opens and uses only its own. It sees the file's
    // tables, never the main connection's scratch tables.
    sqlite3 *reader(size_t p)
    {
        // Later reads reuse the connection and save the cost of opening and keying it.
        if (m_readers[p])
            return m_readers[p];
        // The derived key first (no derivation of its own); should the file
        // refuse it, the passphrase.
        QString text;
        // Opening includes a first read, because a wrong key shows only there. A handle that fails
        // at one of the steps is closed again, and text keeps the reason.
        auto open = [&](const QByteArray &k) -> sqlite3 * {
            sqlite3 *c = nullptr;
            if (sqlite3_open_v2(m_path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
                    == SQLITE_OK
                && sqlite3_key(c, k.constData(), int(k.size())) == SQLITE_OK
                && sqlite3_busy_timeout(c, 2000) == SQLITE_OK  // waits for another program's write, as the main one does
                && sqlite3_exec(c, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
                return c;
            // SQLite usually leaves a handle even when opening fails; it holds the message, so the
            // message is read before the close.
            text = c ? QString::fromUtf8(sqlite3_errmsg(c)) : QStringLiteral("out of memory");
            sqlite3_close_v2(c);
            return nullptr;
        };
        sqlite3 *h = m_readerKey.isEmpty() ? nullptr : open(m_readerKey);
        // When no key could be derived, m_readerKey is the passphrase itself; it has then been
        // tried already and a second attempt would gain nothing.
        if (!h && m_readerKey != m_key)
            h = open(m_key);
        if (!h)
            throw Error(text);
        // A part's sorts (a group by) stay in memory, as its rows do.
        sqlite3_exec(h, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
        // Stored only after success, so a failed opening is tried again by the next read.
        m_readers[p] = h;
        return h;
    }
    // The main connection's key as derived from the passphrase, for the
    // readers; the passphrase itself when it cannot be made.
    QByteArray readerKey()
    {
        QFile f(m_path);
        // Asked of the engine, so that the derivation uses the same number of rounds as the main
        // connection.
        const int iterations = scalar(QStringLiteral("PRAGMA kdf_iter"), {}).toInt();
        if (!f.open(QIODevice::ReadOnly))
            return m_key;
        // SQLCipher keeps its salt in the first 16 bytes of the file; passphrase, salt and rounds
        // together give the derived key.
        const QByteArray raw = detail::rawKeyOf(m_key, f.read(16), iterations);
        return raw.isEmpty() ? m_key : raw;
    }
    void closeReaders()
    {
        // The slots stay but become null, which makes reader() open them afresh. No read in parts
        // may be running at this point.
        for (sqlite3 *&h : m_readers) {
            sqlite3_close_v2(h);
            h = nullptr;
        }
    }

    sqlite3 *m_db;
    QString m_path;
    QByteArray m_key;  // for the connections of a read in parts
    QByteArray m_readerKey;  // the same, derived (rawKeyOf)
    std::vector<sqlite3 *> m_readers;
};

}  // namespace

namespace detail {

// Opens the file, applies and checks the key, and sets the connection up. On each failure the
// message is copied before the handle is closed, since it belongs to the handle. After success the
// FileBackend owns the handle.
std::unique_ptr<Backend> openFile(const QString &path, const QString &key, int flags)
{
    // The engine counts every allocation under one lock by default; the
    // parts of a long read (each on a thread of its own) then wait on each
    // other. Nothing here reads those counts. Set before the engine starts;
    // then the page cipher that keeps its contexts (PageCrypto.h).
    static const bool configured = [] {
        // SQLite refuses this setting once it is initialized. As the initializer of a static, it
        // runs once per process, even if two threads arrive here together.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        installPageCrypto();
        return true;
    }();
    (void)configured;
    sqlite3 *handle = nullptr;
    // One connection used from the one thread: no per-call locking (it costs
    // a lock and an unlock on every column read of a long list).
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // Without a handle, as when memory runs out, only the general text for the result code is
        // left.
        const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                    : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        throw Error(text);
    }
    const QByteArray k = key.toUtf8();
    if (sqlite3_key(handle, k.constData(), int(k.size())) != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close(handle);
        throw Error(text);
    }
    // The key is checked by the first read of the file.
    if (sqlite3_exec(handle, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close(handle);
        throw Error(text);
    }
    // A call that meets another program's lock keeps trying for up to 2000 ms before it fails as
    // busy.
    sqlite3_busy_timeout(handle, 2000);
    // Power cuts. The rollback journal: the file alone is the whole data, so
    // a backup copies just it. A command is committed when its journal is
    // removed, and that removal is only on the disk once the folder is
    // synced: EXTRA does that (FULL syncs the journal and the file but not
    // the folder, and a cut right after a commit brought the journal back
    // and rolled a command already reported done back out of the file).
    if (sqlite3_exec(handle, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(handle, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close(handle);
        throw Error(text);
    }
    // Decrypted pages stay in memory: whole-table passes (the daily reminders,
    // statistics) read the file once, not once per pass.
    sqlite3_exec(handle, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    // This connection's scratch tables, in memory under their usual names (as
    // on a server): a bill's or a statistics window's working rows are not
    // written to the file and synced with every command. Memory, since the
    // engine's temporary files are not encrypted.
    bool scratch = sqlite3_exec(handle, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The tables come after temp_store, as changing that setting drops existing temporary tables.
    // After a failure the remaining statements are skipped, so the message is still that of the
    // first one.
    for (const QString &sql : schema::scratchStatements(false))
        scratch = scratch && sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!scratch) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close(handle);
        throw Error(text);
    }
    return std::make_unique<FileBackend>(handle, path, k);
}

}  // namespace detail

void RowBind::check(int rc) const
{
    // A RowBind knows only its statement, so the connection with the error text is asked from
    // that.
    if (rc != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_st))));
}

void RowBind::expect(int parameters) const
{
    // m_at is the number of values given so far, whether they went into a statement or a named
    // set. With 3 values for 4 parameters the row is stopped before it is written.
    if (m_at != parameters)
        throw Error(QStringLiteral("%1 values for %2 parameters").arg(m_at).arg(parameters));
}

// Used when the values go into a named set: the place of a value is turned into the name of its
// parameter. Afterwards m_at has moved on by one, as in the other mode.
QString RowBind::nextName()
{
    if (m_at >= m_names->size())
        throw Error(QStringLiteral("more values than the statement's %1 parameters").arg(m_names->size()));
    return m_names->at(m_at++);
}

void RowBind::null()
{
    // With a statement, m_at is raised first because SQLite counts from 1; it is then both the
    // last place filled and the number of values. Without one, insert() replaces the value of the
    // row before under the same name.
    if (m_st)
        check(sqlite3_bind_null(m_st, ++m_at));
    else
        m_set->insert(nextName(), QVariant());
}

void RowBind::text(QByteArrayView utf8)
{
    // A null pointer would be bound as SQL null, so an empty view without data is given as "".
    // Null has to be asked for with null().
    if (m_st)
        check(sqlite3_bind_text(m_st, ++m_at, utf8.data() ? utf8.data() : "", int(utf8.size()), SQLITE_TRANSIENT));
    else
        m_set->insert(nextName(), QString::fromUtf8(utf8));
}

void RowBind::integer(qint64 v)
{
    if (m_st)
        check(sqlite3_bind_int64(m_st, ++m_at, v));
    else
        m_set->insert(nextName(), QVariant(qlonglong(v)));
}

void RowBind::number(double v)
{
    if (m_st)
        check(sqlite3_bind_double(m_st, ++m_at, v));
    else
        m_set->insert(nextName(), QVariant(v));
}

RowView::Type RowView::type(int c) const
{
    // With m_pg set, the view stands on row m_row of a server's result; otherwise it stands on the
    // current row of an SQLite statement. The other readers choose in the same way.
    if (m_pg)
        return detail::pgType(m_pg, m_row, c);
    // Ask for the type before reading the value: a read as text can convert it, and SQLite does
    // not define the type after that.
    switch (sqlite3_column_type(m_st, c)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_NULL: return Type::Null;
    default: return Type::Text;
    }
}

bool RowView::isNull(int c) const
{
    if (m_pg)
        return detail::pgIsNull(m_pg, m_row, c);
    return sqlite3_column_type(m_st, c) == SQLITE_NULL;
}

QString RowView::text(int c) const
{
    if (m_pg)
        return detail::pgText(m_pg, m_row, c);
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
    // A null value gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, c)) : QString();
}

QByteArrayView RowView::utf8(int c) const
{
    if (m_pg)
        return detail::pgBytes(m_pg, m_row, c);
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
    // Points into SQLite's own memory without a copy. It is good until the next step or a
    // conversion of the same column, so copy what has to last longer.
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_st, c)) : QByteArrayView();
}

qint64 RowView::integer(int c) const
{
    if (m_pg)
        return detail::pgInteger(m_pg, m_row, c);
    // SQLite reads a null as 0, so use isNull() where the difference matters; number() behaves the
    // same.
    return sqlite3_column_int64(m_st, c);
}

double RowView::number(int c) const
{
    if (m_pg)
        return detail::pgNumber(m_pg, m_row, c);
    return sqlite3_column_double(m_st, c);
}

// False for a row from a file, whose amounts go through the stored number.
bool RowView::isExactNumber(int c) const { return m_pg && detail::pgIsNumeric(m_pg, c); }

// A server's numeric column is read from its decimal text, without a double between.
num::Money RowView::money(int c) const
{
    // A server's 0.10 is parsed from the text "0.10" and not from the nearest double. A null, or
    // text that does not parse, goes through number(). Quantities and rates follow the same path.
    if (isExactNumber(c) && !isNull(c))
        if (const auto m = num::Money::parse(text(c)))
            return *m;
    return num::Money::fromStored(number(c));
}

num::Quantity RowView::quantity(int c) const
{
    if (isExactNumber(c) && !isNull(c))
        if (const auto q = num::Quantity::parse(text(c)))
            return *q;
    return num::Quantity::fromStored(number(c));
}

num::Rate RowView::rate(int c) const
{
    if (isExactNumber(c) && !isNull(c))
        if (const auto r = num::Rate::parse(text(c)))
            return *r;
    return num::Rate::fromStored(number(c));
}

// The machine's name serves as the desk until another one is set.
Database::Database() : m_desk(QSysInfo::machineHostName()) {}

Database::~Database() { close(); }

// The calls that need a database come through here, so using one that is not open gives an Error
// and not a null pointer.
detail::Backend &Database::backend() const
{
    if (!m_backend)
        throw Error(QStringLiteral("database not open"));
    return *m_backend;
}

void Database::open(const QString &path, const QString &key)
{
    // The old database is closed first, so if opening fails nothing is open and the path is empty.
    close();
    // Without the create flag a missing file is an error and not a new, empty database.
    m_backend = detail::openFile(path, key, SQLITE_OPEN_READWRITE);
    m_path = path;
}

void Database::create(const QString &path, const QString &key)
{
    // The engine would make the file with the usual permissions; the data
    // must not be readable by other users, so it starts as an empty file of ours.
    if (!QFile::exists(path)) {
        QFile f(path);
        // NewOnly fails if the file has appeared since the test. SQLite takes an empty file as a
        // new database and leaves its permissions alone. A file that was there already is opened
        // as it is, not emptied.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw Error(f.errorString());
    }
    close();
    m_backend = detail::openFile(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    m_path = path;
}

void Database::openServer(const QString &conninfo)
{
    close();
    m_backend = detail::openServer(conninfo);
    m_server = conninfo;
    // m_remoteQueued makes several notices during one call end in one queued read. The read is
    // queued on m_changes and so runs in that object's thread.
    m_backend->setNoticeHandler([this] {
        // Read after the current call has returned, from the event loop.
        if (!std::exchange(m_remoteQueued, true))
            QMetaObject::invokeMethod(&m_changes, [this] { takeRemoteChanges(); }, Qt::QueuedConnection);
    });
    listen();
}

void Database::listen()
{
    // Runs again after a reconnection, so the notifier on the old socket goes first. The serial is
    // kept beside the socket, because a new connection can be given the same socket number.
    m_listener.reset();
    m_listenSocket = m_backend ? m_backend->listenSocket() : -1;
    m_listenSerial = m_backend ? m_backend->connectionSerial() : 0;
    // Only a thread with an event loop can hear the socket; a desk on a
    // thread of its own calls takeRemoteChanges() itself.
    if (m_listenSocket < 0 || !QAbstractEventDispatcher::instance())
        return;
    m_listener = std::make_unique<QSocketNotifier>(qintptr(m_listenSocket), QSocketNotifier::Read);
    QObject::connect(m_listener.get(), &QSocketNotifier::activated, &m_changes, [this] { takeRemoteChanges(); });
}

// One line a change: the kind's number, a tab, the card percent-encoded.
void Database::publish(const QList<std::pair<Changes::Kind, QString>> &changes)
{
    QByteArray payload;
    for (const auto &[kind, card] : changes) {
        // Kind::Member for card 12 gives "1", a tab and "12". The encoding removes tabs and line
        // breaks from a card, so both can serve as separators. The number is the position in the
        // enum, so desks that talk to each other need the same order.
        const QByteArray line = QByteArray::number(int(kind)) + '\t' + QUrl::toPercentEncoding(card);
        if (payload.size() + line.size() > 7000) {  // the server's limit is 8000 bytes a notice
            backend().notify(payload);
            payload.clear();
        }
        payload += (payload.isEmpty() ? QByteArray() : QByteArray("\n")) + line;
    }
    if (!payload.isEmpty())
        backend().notify(payload);
}

void Database::takeRemoteChanges()
{
    // Cleared before the notices are fetched, so that one arriving later queues a new read.
    m_remoteQueued = false;
    // A queued read can still arrive after close().
    if (!m_backend)
        return;
    // Fetching can reveal a new or lost connection, so socket and serial are compared afterwards.
    const QList<QByteArray> notices = m_backend->takeNotices();
    if (m_backend->listenSocket() != m_listenSocket || m_backend->connectionSerial() != m_listenSerial)
        listen();  // connected again, or the connection is gone
    bool any = false;
    for (const QByteArray &notice : notices)
        for (const QByteArray &line : notice.split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            bool ok = false;
            const int kind = line.left(tab).toInt(&ok);
            // Everything is the last kind and so the upper limit; a kind added after it would be
            // dropped here.
            if (tab < 0 || !ok || kind < 0 || kind > int(Changes::Kind::Everything))
                continue;  // not ours
            // Goes straight to the notifier and not through changed(), which would publish it
            // again and send it round the desks without end.
            m_changes.announce(Changes::Kind(kind), QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(tab + 1))));
            any = true;
        }
    if (any)
        m_changes.finish();
}

void Database::lockRow(const QString &table, const QString &keyColumn, const QVariant &key)
{
    // A row lock ends with its transaction; outside one it would be gone before the caller could
    // use it.
    if (m_depth == 0)
        throw Error(QStringLiteral("a row is locked only inside a transaction"));
    backend().lockRow(table, keyColumn, key);
}

void Database::rekey(const QString &newKey)
{
    if (m_depth > 0)
        throw Error(QStringLiteral("cannot change the key inside a transaction"));
    backend().rekey(newKey);
}

void Database::close()
{
    // The notifier watches the backend's socket, so it goes before the backend. Waiting changes
    // are dropped without a signal, since their transaction is rolled back.
    m_listener.reset();
    m_listenSocket = -1;
    m_backend.reset();  // an open transaction is rolled back by the backend
    m_path.clear();
    m_server.clear();
    m_depth = 0;
    m_pending.clear();
}

Rows Database::query(const QString &sql, const Params &params) const { return backend().query(sql, params); }

void Database::forEach(const QString &sql, const Params &params, const std::function<void(const RowView &row)> &row) const
{
    backend().forEach(sql, params, row);
}

int Database::forEachPart(const QString &table, const QString &sql, int parts,
                          const std::function<void(int, const RowView &)> &row) const
{
    // Not split inside a transaction: the readers are connections of their own and would not see
    // its uncommitted rows. A result of 0 means nothing was split, and the plain read below does
    // the work as part 0.
    if (parts > 1 && !inTransaction())
        if (const int used = backend().forEachPart(table, sql, parts, row))
            return used;
    backend().forEach(sql.arg(QString()), {}, [&](const RowView &v) { row(0, v); });
    return 1;
}

int Database::readParts() const
{
    // Gives 1 where a read has to stay on the main connection, so callers can plan their parts by
    // it.
    if (!m_backend || isServer() || inTransaction())
        return 1;
    return parallel::threads();
}

void Database::forEachOf(const QString &sql, const QList<Params> &sets,
                         const std::function<void(const QStringList &columns)> &head,
                         const std::function<void(int part, const RowView &row)> &row) const
{
    if (sets.isEmpty())
        throw Error(QStringLiteral("a read in parts without its parameters"));
    // In parts, rows of different sets arrive mixed and on different threads; a callback may not
    // count on their order.
    if (sets.size() > 1 && readParts() > 1 && backend().forEachOf(sql, sets, head ? &head : nullptr, row))
        return;
    // The fallback reads the sets one after another on the calling thread, with the same part
    // numbers. The head goes with the first set, so it is called once here too.
    for (int p = 0; p < sets.size(); ++p)
        backend().forEach(sql, sets[p], [&](const RowView &v) { row(p, v); }, p == 0 && head ? &head : nullptr);
}

void Database::forEach(const QString &sql, const Params &params, const std::function<void(const QStringList &)> &head,
                       const std::function<void(const RowView &row)> &row) const
{
    backend().forEach(sql, params, row, &head);
}

int Database::exec(const QString &sql, const Params &params) { return backend().exec(sql, params); }

void Database::execEach(const QString &sql, const QList<Params> &each)
{
    detail::Backend &b = backend();
    if (!each.isEmpty())
        b.execEach(sql, each.size(), [&](qsizetype i) -> const Params & { return each[i]; });
}

void Database::execEach(const QString &sql, qsizetype count, const std::function<void(qsizetype, RowBind &)> &fill)
{
    detail::Backend &b = backend();
    // False from execRows() means that the backend does not bind by place, and the rows go out as
    // named sets instead.
    if (count <= 0 || b.execRows(sql, count, fill))
        return;
    // One set under the statement's names, filled again for every row.
    const QStringList names = translateForServer(sql).params;
    Params p;
    // Each call returns the same p with new values, so the backend must be done with one row
    // before it asks for the next.
    b.execEach(sql, count, [&](qsizetype i) -> const Params & {
        RowBind row(&p, &names);
        fill(i, row);
        row.expect(int(names.size()));
        return p;
    });
}

QVariant Database::scalar(const QString &sql, const Params &params) const { return backend().scalar(sql, params); }

bool Database::exists(const QString &sql, const Params &params) const { return backend().exists(sql, params); }

void Database::releaseCache()
{
    if (m_backend)
        m_backend->releaseCache();
}

// Gives 0 when nothing is open, where the SQL calls would throw.
qint64 Database::lastInsertId() const { return m_backend ? m_backend->lastInsertId() : 0; }

bool Database::hasTable(const QString &name) const { return backend().hasTable(name); }

int Database::schemaVersion() const { return backend().version(); }

void Database::setSchemaVersion(int version) { backend().setVersion(version); }

QString Database::rowKey() const
{
    // The server's name comes with its brackets, ready to be put into SQL; do not quote it again.
    static const QString onServer = u'[' + kServerRowKey + u']';
    static const QString inFile = QStringLiteral("rowid");
    return isServer() ? onServer : inFile;
}

void Database::begin()
{
    // Only the step from 0 to 1 starts a real transaction; deeper calls just count. If the start
    // fails the depth returns to 0, so the next begin() tries again.
    if (m_depth++ == 0) {
        try {
            backend().begin();
        } catch (...) {
            m_depth = 0;
            throw;
        }
    }
}

void Database::commit()
{
    if (m_depth == 0)
        throw Error(QStringLiteral("no open transaction"));
    // An inner commit only lowers the depth; its rows are not final until the outermost one
    // succeeds.
    if (m_depth == 1) {
        // Delivered to the other desks by the commit itself, never on a rollback.
        if (isServer() && !m_pending.isEmpty())
            publish(m_pending);
        backend().commit();  // a failed commit leaves the transaction open for rollback
    }
    // Lowered before the signals go out, so a listener finds no transaction open and may begin one
    // of its own.
    --m_depth;
    if (m_depth == 0) {
        // Moved out first: a listener that writes fills a fresh m_pending and does not disturb the
        // list being walked.
        const auto pending = std::exchange(m_pending, {});
        for (const auto &[kind, card] : pending)
            m_changes.announce(kind, card);
        if (!pending.isEmpty())
            m_changes.finish();
    }
}

void Database::changed(Changes::Kind kind, const QString &card)
{
    // Outside a transaction the row is already written, so the change is told at once and counts
    // as a whole commit.
    if (m_depth == 0) {
        if (isServer())
            publish({{kind, card}});
        m_changes.announce(kind, card);
        m_changes.finish();
        return;
    }
    const std::pair<Changes::Kind, QString> change{kind, card};
    // Five bill lines that each name Goods with the same card give one signal. The order is that
    // of the first naming.
    if (!m_pending.contains(change))
        m_pending.append(change);
}

void Database::rollback()
{
    if (m_depth == 0)
        return;
    // Ends the whole transaction at whatever depth it is called, since SQL has just the one. An
    // outer commit() that follows throws "no open transaction", so half a command cannot be taken
    // for a finished one.
    m_depth = 0;
    m_pending.clear();
    if (m_backend)
        m_backend->rollback();
}

// If begin() throws there is no object and no destructor runs, so a surrounding transaction is not
// touched from here.
Transaction::Transaction(Database &db) : m_db(db) { m_db.begin(); }

Transaction::~Transaction()
{
    // Leaving the scope without commit(), by a return or an exception, takes everything back.
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    // Set after the commit has returned; if it throws, m_done stays false and the destructor rolls
    // back.
    m_done = true;
}

}  // namespace db
