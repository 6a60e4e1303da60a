/*
 * Each connection gathers its bytes in a buffer of its own, and each arrival of data calls
 * tryAnswer, which waits until headers and body are complete. It then records the request and
 * answers with the next queued response, or with the fallback once the queue is empty. Replies can
 * be queued at any time before the request arrives. The server works through signals, so it
 * answers only while the event loop of its thread runs.
 */
#pragma once
// A small HTTP server on 127.0.0.1 that answers like the SMS gateway and
// keeps every request it received, byte for byte. Given a TLS
// configuration it speaks HTTPS instead.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringEncoder>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include <zlib.h>

class FakeGateway : public QObject {
public:
    struct Request {
        QByteArray requestLine;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/xml";
        bool gzip = false;
        bool silent = false;  // never answers
        QByteArray location;  // for a redirect
    };

    explicit FakeGateway(const QSslConfiguration *tls = nullptr)
    {
        if (tls) {
            auto *server = new QSslServer;
            server->setSslConfiguration(*tls);
            m_server.reset(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // This signal comes once a connection is in the pending queue, so nextPendingConnection()
        // can hand it out; the loop takes all that are waiting.
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *s = m_server->nextPendingConnection()) {
                // The buffer lives as long as its socket, because one request may arrive in
                // several readyRead signals.
                auto *buffer = new QByteArray;
                connect(s, &QObject::destroyed, [buffer] { delete buffer; });
                connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                    buffer->append(s->readAll());
                    tryAnswer(s, *buffer);
                });
            }
        });
        // Port 0 lets the system pick a free port; url() reads the chosen one back.
        m_server->listen(QHostAddress::LocalHost, 0);
        m_https = tls != nullptr;
    }

    QString url() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/smsgbk.aspx")
            .arg(m_https ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(m_server->serverPort());
    }

    // The reply every request gets unless queued ones are left.
    void setReply(const Response &r) { m_fallback = r; }
    void queue(const Response &r) { m_queue << r; }

    // The gateway's XML in GBK.
    static QByteArray xml(const QString &message, const QString &overage = {})
    {
        QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?><returnsms><returnstatus>x</returnstatus>"
                                   "<message>") + message + QStringLiteral("</message>");
        // A null overage leaves the element out, while an empty but non-null string writes an
        // empty element.
        if (!overage.isNull())
            x += QStringLiteral("<overage>") + overage + QStringLiteral("</overage>");
        x += QStringLiteral("</returnsms>");
        QStringEncoder e("GBK");
        return e.encode(x);
    }
    static Response ok(const QString &message, const QString &overage = {})
    {
        Response r;
        r.body = xml(message, overage);
        return r;
    }

    static QByteArray gzip(const QByteArray &data)
    {
        z_stream zs{};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own.
        deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives the largest possible output, so one deflate call with Z_FINISH is
        // enough; total_out then trims the array.
        QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, '\0');
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        zs.avail_in = uInt(data.size());
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, Z_FINISH);
        out.resize(int(zs.total_out));
        deflateEnd(&zs);
        return out;
    }

    QList<Request> requests;

private:
    void tryAnswer(QTcpSocket *s, const QByteArray &buffer)
    {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request req;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        req.requestLine = lines.value(0).trimmed();
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = req.headers.value("content-length").toInt();
        // With end at 100 and a length of 20, nothing happens before 124 bytes are there. A
        // missing Content-Length counts as 0.
        if (buffer.size() < end + 4 + length)
            return;
        req.body = buffer.mid(end + 4, length);
        // Recorded before the silent check, so tests can count unanswered requests too.
        requests << req;

        const Response r = m_queue.isEmpty() ? m_fallback : m_queue.takeFirst();
        if (r.silent)
            return;
        const QByteArray body = r.gzip ? gzip(r.body) : r.body;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
        out += "Content-Type: " + r.contentType + "\r\n";
        if (r.gzip)
            out += "Content-Encoding: gzip\r\n";
        if (!r.location.isEmpty())
            out += "Location: " + r.location + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        s->write(out);
        // Bytes still waiting are written before the socket closes.
        s->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_https = false;
    Response m_fallback = ok(QStringLiteral("操作成功"), QStringLiteral("100"));
    QList<Response> m_queue;
};
