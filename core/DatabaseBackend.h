#pragma once
// The engines behind db::Database (not for use outside core/Database*.cpp).

#include "core/Database.h"

namespace db::detail {

class Backend {
public:
    virtual ~Backend() = default;
    virtual Rows query(const QString &sql, const Params &params) = 0;
    // head, when given, is called with the column names before the first row.
    virtual void forEach(const QString &sql, const Params &params, const std::function<void(const RowView &)> &row,
                         const std::function<void(const QStringList &)> *head = nullptr) = 0;
    virtual int exec(const QString &sql, const Params &params) = 0;
    // Runs sql once with each of the count sets at(i) gives, prepared once.
    virtual void execEach(const QString &sql, qsizetype count, const std::function<const Params &(qsizetype)> &at) = 0;
    // The same, fill giving each row's values in place; false when the
    // engine binds no values in place (the caller gives sets to execEach).
    virtual bool execRows(const QString & /*sql*/, qsizetype /*count*/,
                          const std::function<void(qsizetype, RowBind &)> & /*fill*/)
    {
        return false;
    }
    virtual QVariant scalar(const QString &sql, const Params &params) = 0;
    virtual bool exists(const QString &sql, const Params &params) = 0;
    virtual qint64 lastInsertId() = 0;
    // The engine's own transaction, outermost level only.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual bool hasTable(const QString &name) = 0;
    virtual int version() = 0;
    virtual void setVersion(int version) = 0;
    virtual void rekey(const QString &newKey) = 0;
    virtual void releaseCache() {}
    // Database::forEachPart on connections of its own; 0 when the engine
    // reads no parts (the caller reads the whole on this connection).
    virtual int forEachPart(const QString & /*table*/, const QString & /*sql*/, int /*parts*/,
                            const std::function<void(int, const RowView &)> & /*row*/)
    {
        return 0;
    }
    // Database::forEachOf on connections of its own; false when the engine
    // reads no parts at once (the caller reads them on this connection).
    virtual bool forEachOf(const QString & /*sql*/, const QList<Params> & /*sets*/,
                           const std::function<void(const QStringList &)> * /*head*/,
                           const std::function<void(int, const RowView &)> & /*row*/)
    {
        return false;
    }
    // The server's share of several desks; nothing on a file.
    virtual void lockRow(const QString & /*table*/, const QString & /*keyColumn*/, const QVariant & /*key*/) {}
    // Sends what a transaction changed to the other desks, delivered at its commit.
    virtual void notify(const QByteArray & /*payload*/) {}
    // The socket the other desks' notices arrive on (-1: none, or the
    // connection is down), and the notices that arrived, other desks' only.
    virtual int listenSocket() { return -1; }
    virtual quint64 connectionSerial() { return 0; }  // counts the connections made again
    virtual QList<QByteArray> takeNotices() { return {}; }
    // Called when notices were read along with a result (or the connection
    // was made again): the socket will not signal them.
    virtual void setNoticeHandler(std::function<void()> /*handler*/) {}
};

// A server row's cells (RowView on a server).
bool pgIsNull(const pg_result *res, int row, int c);
QString pgText(const pg_result *res, int row, int c);
QByteArrayView pgBytes(const pg_result *res, int row, int c);
qint64 pgInteger(const pg_result *res, int row, int c);
double pgNumber(const pg_result *res, int row, int c);
bool pgIsNumeric(const pg_result *res, int c);
RowView::Type pgType(const pg_result *res, int row, int c);

std::unique_ptr<Backend> openFile(const QString &path, const QString &key, int flags);
std::unique_ptr<Backend> openServer(const QString &conninfo);

}  // namespace db::detail
