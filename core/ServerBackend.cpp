// The PostgreSQL backend: libpq, text parameters, statements prepared once per
// text and kept with their translation.

#include "core/DatabaseBackend.h"
#include "core/Schema.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <libpq-fe.h>
#include <vector>

namespace db {

ServerStatement translateForServer(const QString &sql)
{
    ServerStatement out;
    QString &o = out.sql;
    o.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    // Copies a quoted run (' or ") with its doubled quotes as it stands.
    auto quoted = [&](qsizetype i, QChar q) {
        qsizetype j = i + 1;
        while (j < n) {
            if (sql[j] == q) {
                if (j + 1 < n && sql[j + 1] == q) {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            ++j;
        }
        o += QStringView(sql).mid(i, j - i);
        return j;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = sql[i];
        if (ch == u'\'' || ch == u'"') {
            i = quoted(i, ch);
            continue;
        }
        if (ch == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            o += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (ch == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            o += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (ch == u'[') {
            const qsizetype j = sql.indexOf(u']', i + 1);
            if (j < 0) {
                o += QStringView(sql).mid(i);
                break;
            }
            QString name = sql.mid(i + 1, j - i - 1);
            name.replace(u'"', QStringLiteral("\"\""));
            o += u'"' + name + u'"';
            i = j + 1;
            continue;
        }
        if (ch == u':') {
            if (i + 1 < n && sql[i + 1] == u':') {  // a cast
                o += QStringLiteral("::");
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            if (j > i + 1 && !sql[i + 1].isDigit()) {
                const QString name = sql.mid(i + 1, j - i - 1);
                qsizetype k = out.params.indexOf(name);
                if (k < 0) {
                    out.params << name;
                    k = out.params.size() - 1;
                }
                o += u'$' + QString::number(k + 1);
                i = j;
                continue;
            }
        }
        o += ch;
        ++i;
    }
    return out;
}

QString serverDisplayName(const QString &conninfo)
{
    char *why = nullptr;
    PQconninfoOption *opts = PQconninfoParse(conninfo.toUtf8().constData(), &why);
    if (!opts) {
        PQfreemem(why);
        return conninfo.section(u' ', 0, 0);  // not one libpq reads: its first word
    }
    QString host, port, dbname;
    for (PQconninfoOption *o = opts; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        const QString v = QString::fromUtf8(o->val);
        if (std::strcmp(o->keyword, "host") == 0 || (std::strcmp(o->keyword, "hostaddr") == 0 && host.isEmpty()))
            host = v;
        else if (std::strcmp(o->keyword, "port") == 0)
            port = v;
        else if (std::strcmp(o->keyword, "dbname") == 0)
            dbname = v;
    }
    PQconninfoFree(opts);
    if (host.isEmpty())
        host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    if (port.isEmpty())
        port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    QString out = host + u':' + port;
    if (!dbname.isEmpty())
        out += u'/' + dbname;
    return out;
}

namespace detail {

namespace {

// Type numbers of the server's built-in types (pg_type.oid).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

const PGresult *cres(const pg_result *r) { return reinterpret_cast<const PGresult *>(r); }

// The server's decimal text, read without the C library's locale (Qt sets
// the user's at start-up, and a decimal comma would cut "12.5" to 12).
double toNumber(const char *p) { return QByteArray::fromRawData(p, qsizetype(std::strlen(p))).toDouble(); }

bool isWholeText(const char *p)
{
    return std::strpbrk(p, ".eEnN") == nullptr;  // no point, exponent, NaN or Infinity
}

QVariant cellValue(const PGresult *res, int row, int c)
{
    if (PQgetisnull(res, row, c))
        return QVariant();
    const char *p = PQgetvalue(res, row, c);
    switch (PQftype(res, c)) {
    case kInt8:
    case kInt4:
    case kInt2:
    case kOid:
        return QVariant(qlonglong(std::strtoll(p, nullptr, 10)));
    case kFloat4:
    case kFloat8:
        return QVariant(toNumber(p));
    case kNumeric:
        // A whole sum stays a whole number, as the file gives it.
        if (isWholeText(p) && std::strlen(p) < 19)
            return QVariant(qlonglong(std::strtoll(p, nullptr, 10)));
        return QVariant(toNumber(p));
    case kBool:
        return QVariant(qlonglong(*p == 't' ? 1 : 0));
    default:
        return QVariant(QString::fromUtf8(p, PQgetlength(res, row, c)));
    }
}

// "12.5000" → "12.5", "30.0000" → "30".
QString trimmedDecimal(const char *p, int len)
{
    QString s = QString::fromLatin1(p, len);
    if (s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

QString primaryMessage(const PGresult *res, PGconn *conn)
{
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (primary && *primary)
        return QString::fromUtf8(primary);
    const char *all = res ? PQresultErrorMessage(res) : nullptr;
    if (all && *all)
        return QString::fromUtf8(all).trimmed();
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QByteArray paramText(const QVariant &v)
{
    const Stored x = stored(v);
    switch (x.kind) {
    case Stored::Integer:
        return QByteArray::number(x.integer);
    case Stored::Real:
        return QByteArray::number(x.real, 'g', QLocale::FloatingPointShortest);
    default:
        return x.text.toUtf8();
    }
}

// Statements prepared once and kept: the commands' own, which read and write rows.
bool isPreparable(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const char *w : {"select", "insert", "update", "delete", "with", "values"})
        if (s.startsWith(QLatin1StringView(w), Qt::CaseInsensitive))
            return true;
    return false;
}

// The channel every desk of one database listens on.
constexpr const char *kChannel = "wolan_changes";

bool startsWith(const char *s, const char *prefix) { return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

class ServerBackend final : public Backend {
public:
    explicit ServerBackend(PGconn *conn) : m_conn(conn) {}
    ~ServerBackend() override { PQfinish(m_conn); }

    void setUp()
    {
        // Other desks' changes arrive as notices on this connection.
        simple(QStringLiteral("listen ") + QString::fromLatin1(kChannel));
        // "already exists, skipping" and the like are not for the desk.
        PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
        simple(QStringLiteral("set client_min_messages = warning"));
        // This connection's own scratch tables, under their usual names.
        for (const QString &sql : schema::scratchStatements(true))
            simple(translateForServer(sql).sql);
        // lastval() is defined from the start, so that asking never fails.
        simple(QStringLiteral("create temp sequence wolan_no_insert_yet; select nextval('wolan_no_insert_yet')"));
    }

    Rows query(const QString &sql, const Params &params) override
    {
        Result r = run(sql, params);
        Rows out;
        // The row key is the file's rowid: a "select *" does not show it.
        const bool named = sql.contains(kServerRowKey);
        std::vector<int> shown;
        for (int c = 0; c < PQnfields(r.get()); ++c) {
            const QString name = QString::fromUtf8(PQfname(r.get(), c));
            if (!named && name == kServerRowKey)
                continue;
            out.columns << name;
            shown.push_back(c);
        }
        const int rows = PQntuples(r.get());
        out.rows.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            QVariantList row;
            row.reserve(int(shown.size()));
            for (const int c : shown)
                row << cellValue(r.get(), i, c);
            out.rows << row;
        }
        return out;
    }

    void forEach(const QString &sql, const Params &params, const std::function<void(const RowView &)> &row,
                 const std::function<void(const QStringList &)> *head) override
    {
        Result r = run(sql, params);
        if (head) {
            QStringList columns;
            for (int c = 0, n = PQnfields(r.get()); c < n; ++c)
                columns << QString::fromUtf8(PQfname(r.get(), c));
            // As in query: a "select *" does not show the row key. It is the
            // table's last column, so the cells before it keep their places.
            if (!columns.isEmpty() && columns.last() == kServerRowKey && !sql.contains(kServerRowKey))
                columns.removeLast();
            (*head)(columns);
        }
        RowView view(reinterpret_cast<const pg_result *>(r.get()), 0);
        const int rows = PQntuples(r.get());
        for (int i = 0; i < rows; ++i) {
            view.setRow(i);
            row(view);
        }
    }

    int exec(const QString &sql, const Params &params) override
    {
        Result r = run(sql, params);
        return std::atoi(PQcmdTuples(r.get()));
    }

    void execEach(const QString &sql, qsizetype count, const std::function<const Params &(qsizetype)> &at) override
    {
        // Inside a transaction the rows go in runs sent without waiting for
        // each answer (a round trip a row took most of the time); the run's
        // answers are read after it. Outside one, each row stays its own.
        reconnectIfLost();
        if (!m_inTransaction || count < 2 || !isPreparable(sql)) {
            for (qsizetype i = 0; i < count; ++i)
                run(sql, at(i));
            return;
        }
        const Prepared p = prepare(sql);
        constexpr qsizetype kRun = 500;  // the answers of a run fit the socket's buffers
        for (qsizetype from = 0; from < count; from += kRun) {
            const qsizetype to = qMin(count, from + kRun);
            if (PQenterPipelineMode(m_conn) != 1)
                check(nullptr);
            bool sent = true;
            std::exception_ptr refused;  // a row's values refused before it was sent
            try {
                for (qsizetype i = from; i < to && sent; ++i) {
                    Values v(p, at(i));
                    sent = PQsendQueryPrepared(m_conn, p.name.constData(), int(v.values.size()), v.values.data(),
                                               nullptr, nullptr, 0) == 1;
                }
            } catch (...) {
                refused = std::current_exception();
            }
            // The first failure is the run's answer; the rows after it were not run.
            Result failed;
            if (PQpipelineSync(m_conn) != 1) {
                sent = false;
            } else {
                for (qsizetype gaps = 0; gaps <= to - from;) {
                    Result r(PQgetResult(m_conn));
                    if (!r) {  // between the answers of two rows
                        if (PQstatus(m_conn) != CONNECTION_OK)
                            break;
                        ++gaps;
                        continue;
                    }
                    const ExecStatusType st = PQresultStatus(r.get());
                    if (st == PGRES_PIPELINE_SYNC)
                        break;
                    if (!failed && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_PIPELINE_ABORTED)
                        failed = std::move(r);
                }
            }
            if (PQexitPipelineMode(m_conn) != 1) {
                // Answers left unread: the session cannot go on.
                m_lost = true;
                throw Error(kConnectionLost, Error::Kind::ConnectionLost);
            }
            if (refused)
                std::rethrow_exception(refused);
            if (failed || !sent || PQstatus(m_conn) != CONNECTION_OK)
                check(failed.get());
        }
        if (!m_inserted && QStringView(sql).trimmed().startsWith(u"insert", Qt::CaseInsensitive))
            m_inserted = true;
    }

    QVariant scalar(const QString &sql, const Params &params) override
    {
        Result r = run(sql, params);
        if (PQntuples(r.get()) > 0 && PQnfields(r.get()) > 0)
            return cellValue(r.get(), 0, 0);
        return QVariant();
    }

    bool exists(const QString &sql, const Params &params) override { return PQntuples(run(sql, params).get()) > 0; }

    qint64 lastInsertId() override
    {
        if (!m_inserted)
            return 0;
        return scalar(QStringLiteral("select lastval()"), {}).toLongLong();
    }

    void begin() override
    {
        reconnectIfLost();
        simple(QStringLiteral("begin"));
        m_inTransaction = true;
    }

    void commit() override
    {
        // The server turns the commit of a failed transaction into a rollback
        // without an error: it must not pass for a commit.
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
            throw Error(QStringLiteral("current transaction is aborted, commands ignored until end of transaction block"));
        Result r(PQexec(m_conn, "commit"));
        check(r.get());
        m_inTransaction = false;
        if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw Error(QStringLiteral("the transaction was rolled back by the server"));
        takeArrived();
    }

    void rollback() noexcept override
    {
        m_inTransaction = false;
        if (PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, "rollback"));
    }

    void lockRow(const QString &table, const QString &keyColumn, const QVariant &key) override
    {
        // The names are the program's own; the key is bound.
        run(QStringLiteral("select 1 from [%1] where [%2]=:key for update").arg(table, keyColumn),
            {{QStringLiteral("key"), key}});
    }

    void notify(const QByteArray &payload) override
    {
        run(QStringLiteral("select pg_notify(:channel, :payload)"),
            {{QStringLiteral("channel"), QString::fromLatin1(kChannel)},
             {QStringLiteral("payload"), QString::fromUtf8(payload)}});
    }

    int listenSocket() override { return !m_lost && PQstatus(m_conn) == CONNECTION_OK ? PQsocket(m_conn) : -1; }
    quint64 connectionSerial() override { return m_connections; }

    QList<QByteArray> takeNotices() override
    {
        // Between statements (the desk waits on no result): whatever arrived is read,
        // so that the socket is quiet again.
        if (listenSocket() >= 0 && PQconsumeInput(m_conn) == 1)
            takeArrived();
        return std::exchange(m_notices, {});
    }

    void setNoticeHandler(std::function<void()> handler) override { m_noticeHandler = std::move(handler); }

    bool hasTable(const QString &name) override
    {
        return exists(QStringLiteral("select 1 from pg_catalog.pg_class c where c.relname = :name "
                                     "and c.relkind in ('r','p') and pg_catalog.pg_table_is_visible(c.oid)"),
                      {{QStringLiteral("name"), name}});
    }

    int version() override
    {
        if (!hasTable(kVersionTable))
            return 0;
        return int(scalar(QStringLiteral("select max([版本]) from [%1]").arg(kVersionTable), {}).toLongLong());
    }

    void setVersion(int version) override
    {
        exec(QStringLiteral("create table if not exists [%1] ([版本] bigint not null)").arg(kVersionTable), {});
        exec(QStringLiteral("delete from [%1]").arg(kVersionTable), {});
        exec(QStringLiteral("insert into [%1] ([版本]) values(:v)").arg(kVersionTable), {{QStringLiteral("v"), version}});
    }

    void rekey(const QString &) override
    {
        throw Error(QStringLiteral("服务器上的数据库使用服务器自己的帐户，没有数据文件密码"));
    }

private:
    static inline const QString kVersionTable = QStringLiteral("数据库版本");

    struct Prepared {
        QByteArray name;
        QStringList params;
    };

    // A prepared statement's parameters as the server takes them: text, or
    // no pointer for NULL.
    struct Values {
        Values(const Prepared &p, const Params &params)
        {
            texts.reserve(size_t(p.params.size()));
            values.reserve(size_t(p.params.size()));
            for (const QString &name : p.params) {
                auto v = params.constFind(name);
                if (v == params.constEnd())
                    throw Error(QStringLiteral("missing parameter :%1").arg(name));
                if (!v->isValid() || v->isNull()) {
                    values.push_back(nullptr);
                    continue;
                }
                texts.push_back(paramText(*v));
                values.push_back(texts.back().constData());
            }
        }
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
    };

    void check(const PGresult *r)
    {
        const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
            return;
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        // Class 08 and the administrator's shutdowns (57P01..57P03): the connection is gone.
        if (PQstatus(m_conn) != CONNECTION_OK || startsWith(state, "08") || startsWith(state, "57P0")) {
            m_lost = true;
            if (m_noticeHandler)
                m_noticeHandler();  // the desk stops listening on the dead socket
            throw Error(kConnectionLost, Error::Kind::ConnectionLost);
        }
        const QString text = primaryMessage(r, m_conn);
        if (startsWith(state, "40001") || startsWith(state, "40P01"))
            throw Error(text, Error::Kind::Retry);
        if (startsWith(state, "23505"))
            throw Error(text, Error::Kind::Duplicate);
        throw Error(text);
    }

    // A command that starts after the connection was lost connects again
    // first; one that was under way when it went has failed already.
    void reconnectIfLost()
    {
        if (!m_lost && PQstatus(m_conn) == CONNECTION_OK)
            return;
        if (m_inTransaction)
            throw Error(kConnectionLost, Error::Kind::ConnectionLost);
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw Error(kConnectionLost + QStringLiteral("\n") + QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(),
                        Error::Kind::ConnectionLost);
        // A new session: nothing prepared, new scratch tables, listening again.
        m_lost = false;
        m_cache.clear();
        m_inserted = false;
        ++m_connections;
        setUp();
        if (m_noticeHandler)
            m_noticeHandler();
    }

    // Notices read along with results: other desks' are kept for the desk.
    void takeArrived()
    {
        const int self = PQbackendPID(m_conn);
        bool any = false;
        while (PGnotify *n = PQnotifies(m_conn)) {
            if (n->be_pid != self && std::strcmp(n->relname, kChannel) == 0) {
                m_notices << QByteArray(n->extra);
                any = true;
            }
            PQfreemem(n);
        }
        if (any && m_noticeHandler)
            m_noticeHandler();
    }

    // A statement of our own without parameters (set-up, transactions, DDL).
    void simple(const QString &translated)
    {
        Result r(PQexec(m_conn, translated.toUtf8().constData()));
        check(r.get());
    }

    const Prepared &prepare(const QString &sql)
    {
        auto it = m_cache.constFind(sql);
        if (it != m_cache.constEnd())
            return *it;
        if (m_cache.size() >= kCacheLimit) {
            // Texts made on the fly (a table name spliced in by a tool) must
            // not grow the server's list without end.
            PQclear(PQexec(m_conn, "deallocate all"));
            m_cache.clear();
        }
        ServerStatement t = translateForServer(sql);
        Prepared p{QByteArray("w") + QByteArray::number(++m_serial), t.params};
        Result r(PQprepare(m_conn, p.name.constData(), t.sql.toUtf8().constData(), int(t.params.size()), nullptr));
        check(r.get());
        return *m_cache.insert(sql, p);
    }

    Result run(const QString &sql, const Params &params)
    {
        reconnectIfLost();
        if (!isPreparable(sql)) {
            const ServerStatement t = translateForServer(sql);
            if (t.params.isEmpty()) {
                Result r(PQexec(m_conn, t.sql.toUtf8().constData()));
                check(r.get());
                // A table of another shape: a statement prepared on its old
                // one would fail ("cached plan must not change result type").
                if (QStringView(sql).trimmed().startsWith(u"alter", Qt::CaseInsensitive) && !m_cache.isEmpty()) {
                    PQclear(PQexec(m_conn, "deallocate all"));
                    m_cache.clear();
                }
                return r;
            }
        }
        const Prepared &p = prepare(sql);
        Values v(p, params);
        Result r(PQexecPrepared(m_conn, p.name.constData(), int(v.values.size()), v.values.data(), nullptr, nullptr, 0));
        check(r.get());
        if (!m_inserted && std::strncmp(PQcmdStatus(r.get()), "INSERT", 6) == 0)
            m_inserted = true;
        if (!m_inTransaction)
            takeArrived();
        return r;
    }

    static constexpr int kCacheLimit = 2000;
    PGconn *m_conn;
    QHash<QString, Prepared> m_cache;
    qint64 m_serial = 0;
    bool m_inserted = false;
    bool m_inTransaction = false;
    bool m_lost = false;  // seen gone; connected again by the next command
    quint64 m_connections = 0;
    QList<QByteArray> m_notices;
    std::function<void()> m_noticeHandler;
};

}  // namespace

bool pgIsNull(const pg_result *res, int row, int c) { return PQgetisnull(cres(res), row, c); }

QString pgText(const pg_result *res, int row, int c)
{
    const PGresult *r = cres(res);
    if (PQgetisnull(r, row, c))
        return QString();
    const char *p = PQgetvalue(r, row, c);
    switch (PQftype(r, c)) {
    case kNumeric:
        return trimmedDecimal(p, PQgetlength(r, row, c));
    case kBool:
        return *p == 't' ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QString::fromUtf8(p, PQgetlength(r, row, c));
    }
}

QByteArrayView pgBytes(const pg_result *res, int row, int c)
{
    const PGresult *r = cres(res);
    if (PQgetisnull(r, row, c))
        return QByteArrayView();
    return QByteArrayView(PQgetvalue(r, row, c), PQgetlength(r, row, c));
}

qint64 pgInteger(const pg_result *res, int row, int c)
{
    const PGresult *r = cres(res);
    if (PQgetisnull(r, row, c))
        return 0;
    const char *p = PQgetvalue(r, row, c);
    if (PQftype(r, c) == kBool)
        return *p == 't' ? 1 : 0;
    if (!isWholeText(p))
        return qint64(toNumber(p));  // toward zero, as the file does
    return std::strtoll(p, nullptr, 10);
}

double pgNumber(const pg_result *res, int row, int c)
{
    const PGresult *r = cres(res);
    if (PQgetisnull(r, row, c))
        return 0.0;
    const char *p = PQgetvalue(r, row, c);
    if (PQftype(r, c) == kBool)
        return *p == 't' ? 1.0 : 0.0;
    return toNumber(p);
}

bool pgIsNumeric(const pg_result *res, int c) { return PQftype(cres(res), c) == kNumeric; }

// The type cellValue gives the cell.
RowView::Type pgType(const pg_result *res, int row, int c)
{
    const PGresult *r = cres(res);
    if (PQgetisnull(r, row, c))
        return RowView::Type::Null;
    switch (PQftype(r, c)) {
    case kInt8:
    case kInt4:
    case kInt2:
    case kOid:
    case kBool:
        return RowView::Type::Integer;
    case kFloat4:
    case kFloat8:
        return RowView::Type::Real;
    case kNumeric: {
        const char *p = PQgetvalue(r, row, c);
        return isWholeText(p) && std::strlen(p) < 19 ? RowView::Type::Integer : RowView::Type::Real;
    }
    default:
        return RowView::Type::Text;
    }
}

std::unique_ptr<Backend> openServer(const QString &conninfo)
{
    const QByteArray info = conninfo.toUtf8();
    const char *keys[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char *values[] = {info.constData(), "UTF8", "wolan-salon", nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 1);
    if (!conn)
        throw Error(QStringLiteral("out of memory"));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw Error(text);
    }
    auto backend = std::make_unique<ServerBackend>(conn);
    backend->setUp();
    return backend;
}

}  // namespace detail

}  // namespace db
