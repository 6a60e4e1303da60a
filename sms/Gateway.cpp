/*
 * Turns a balance or send request into a GBK form body, posts it to the gateway over HTTP and
 * turns what comes back into a Reply. Both requests meet in HttpGateway::post, which waits in a
 * nested event loop and hands a 2xx body to parseReply for inflating, decoding and XML reading.
 * The outcome is a valid reply, a plain failure where the gateway was not reached, or an unknown
 * result where the message may have gone out. Callers run text through unencodable first, because
 * the body builders do not report characters lost in the conversion.
 */
#include "sms/Gateway.h"

#include "core/Settings.h"
#include "sms/SmsState.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <zlib.h>

namespace sms {

namespace {

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// Errors that end a request before anything reached the gateway.
bool neverSent(QNetworkReply::NetworkError e)
{
    // The default is the cautious answer: an error not listed here makes post report an unknown
    // result, so a send is not repeated on the belief that nothing went out.
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::SslHandshakeFailedError:
        return true;
    default:
        return false;
    }
}

}  // namespace

QByteArray formValue(const QString &value)
{
    const QByteArray raw = gbk(value);
    QByteArray out;
    out.reserve(raw.size());
    // Works on bytes, not characters. GBK trail bytes start at 0x40, while the escaped bytes all
    // lie below it ("=" is the highest, 0x3D). "a&b" becomes "a%26b"; a line feed gives the hex
    // text "a", which is upper-cased and padded to "%0A".
    for (char c : raw) {
        switch (c) {
        case '&':
        case '=':
        case '%':
        case '+':
        case '\r':
        case '\n':
            out += '%';
            out += QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray balanceBody(const QString &account, const QString &password)
{
    return "action=overage&userid=\"\"&account=" + formValue(account) + "&password=" + formValue(password) +
           "&\r\n";
}

QByteArray sendBody(const QString &account, const QString &password, const QString &mobile, const QString &content)
{
    // Only the values go through formValue; the separators are written as they are. A line break
    // inside content therefore travels as %0D%0A, and the one raw CR LF is the end of the body.
    return "action=send&userid=\"\"&account=" + formValue(account) + "&password=" + formValue(password) +
           "&mobile=" + formValue(mobile) + "&content=" + formValue(content) + "&\r\n";
}

QByteArray gunzip(const QByteArray &data)
{
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // zlib format.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    // Each round fills at most one chunk: 40000 bytes of output arrive as 16384, 16384 and 7232. A
    // full chunk means more output may be pending even when the input is used up, so the loop goes
    // on while avail_out is 0.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(chunk, int(sizeof chunk - zs.avail_out));
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            break;  // input ended before the stream did
    }
    inflateEnd(&zs);
    // Output counts only if the end of the stream was reached; a truncated or corrupt reply gives
    // nothing rather than its readable first part.
    return rc == Z_STREAM_END ? out : QByteArray();
}

Reply parseReply(const QByteArray &received, const QByteArray &charset)
{
    QByteArray body = received;
    // Compression is recognised by the two gzip magic bytes, so the result does not depend on a
    // Content-Encoding header.
    if (body.startsWith("\x1f\x8b")) {
        body = gunzip(body);
        if (body.isEmpty())
            return Reply::unknown(kNotXmlCause, kNotXml);
    }

    // An XML declaration names its own encoding; otherwise take the header's
    // charset, else UTF-8 when the bytes are UTF-8, else the gateway's GBK.
    QXmlStreamReader xml;
    // Latin-1 maps each byte to one character, so the start of the body can be searched before its
    // encoding is known. "[^>]*" keeps the match inside the XML declaration.
    static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*="));
    if (declared.match(QString::fromLatin1(body.left(200))).hasMatch()) {
        xml.addData(body);
    } else {
        QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.constData());
        QString text = decoder.isValid() ? decoder.decode(body) : QString();
        // A decoding error shows only after the bytes have been converted, so hasError is asked
        // once text is filled. An unknown charset name and bytes that do not fit the charset both
        // end in GBK.
        if (!decoder.isValid() || decoder.hasError())
            text = QStringDecoder("GBK").decode(body);
        xml.addData(text);
    }

    Reply r;
    bool haveMessage = false;
    // The first call enters the root element, whatever its name; the loop then visits its direct
    // children. Other children are skipped whole, so a message nested inside one of them is not
    // taken. If message occurs twice, the last one wins.
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("message")) {
                r.message = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                haveMessage = true;
            } else if (xml.name() == QLatin1String("overage")) {
                r.overage = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // A body that breaks off inside the root is rejected even if its message was already read. An
    // empty message element still makes a valid reply, just not a successful one.
    if (xml.hasError() || !haveMessage)
        return Reply::unknown(kNotXmlCause, kNotXml);
    r.valid = true;
    return r;
}

// A clause without closing punctuation, because sendFailure appends kResultUnknown to it;
// httpStatusFailed is the complete sentence for requests other than a send.
QString httpStatusCause(int status) { return QStringLiteral("短信平台返回错误（HTTP %1）").arg(status); }

QString unencodable(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            n = 2;
        const QString c = text.mid(i, n);
        // Steps over the second half of a surrogate pair before the duplicate test can continue
        // the loop: for a pair at index 1, i becomes 2 here and 3 by the loop's increment.
        i += n - 1;
        if (out.contains(c))
            continue;
        // A character GBK has comes back as itself; any other comes back as a
        // stand-in. Fresh converters each time: an error stays with one.
        QStringEncoder encoder("GBK");
        QStringDecoder decoder("GBK");
        const QByteArray bytes = encoder.encode(c);
        const QString back = decoder.decode(bytes);
        if (encoder.hasError() || decoder.hasError() || back != c)
            out += c;
    }
    return out;
}

QString unencodableRefusal(const QString &characters)
{
    QStringList named;
    // Takes the result of unencodable apart again, keeping surrogate pairs together. Two
    // characters A and B are named as “A”“B”, with no separator.
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const qsizetype n = characters[i].isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
        named << QStringLiteral("“") + characters.mid(i, n) + QStringLiteral("”");
        i += n - 1;
    }
    return QStringLiteral("短信中有短信平台不能发送的字符：") + named.join(QString()) +
           QStringLiteral("，短信没有发送。请删除这些字符或换成其它字后再发送！");
}

QString httpStatusFailed(int status)
{
    return QStringLiteral("短信平台返回错误（HTTP %1），操作未完成！").arg(status);
}

HttpGateway::HttpGateway(const QString &url, int timeoutMs) : m_url(url), m_timeoutMs(timeoutMs) {}

Reply HttpGateway::balance(const QString &account, const QString &password)
{
    return post(balanceBody(account, password));
}

Reply HttpGateway::send(const QString &account, const QString &password, const QString &mobile,
                        const QString &content)
{
    return post(sendBody(account, password, mobile, content));
}

Reply HttpGateway::post(const QByteArray &body)
{
    const QUrl url(m_url);
    // An address without a scheme can still be a valid relative QUrl, so the scheme is tested
    // separately. Nothing has been sent yet, hence a plain failure.
    if (!url.isValid() || url.scheme().isEmpty())
        return Reply::failure(kTransportFailed);

    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    // Qt speaks HTTP/1.1 at least; HTTP/2 is switched off so the request stays plain.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect is not followed: a 302 comes back as a status outside 2xx and is reported below
    // as an unknown result, and the account data is not posted to another address.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    req.setRawHeader("User-Agent",
                     "Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.0.1) Gecko/2008070208 Firefox/3.0.1");
    req.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    // Set by us, so Qt leaves a compressed reply as it is; parseReply inflates it.
    req.setRawHeader("Accept-Encoding", "gzip");
    req.setRawHeader("Accept-Charset", "gb2312,utf-8;q=0.7,*;q=0.7");
    req.setRawHeader("Connection", "Connection=keep-alive");
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

    QNetworkReply *reply = nam.post(req, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    // A quit before exec is lost, so an already finished reply must skip the loop or it would wait
    // out the whole time-out. Timers and other network events still run during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    Reply out;
    if (!reply->isFinished()) {
        // abort makes the reply emit finished, so the loop is disconnected first and gets no late
        // quit.
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        reply->abort();
        out = Reply::unknown(kTimedOutCause, kTimedOut);
    } else {
        // An https address is checked against the system's certificate store;
        // a certificate that does not pass ends the request unsent.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The order of these branches matters. A failed handshake also has no HTTP status, so it
        // is picked out first to get its own text. Qt reports statuses such as 404 or 500 as
        // errors too, so the status is tested before the general error, which then means a 2xx
        // reply cut off on its way.
        if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
            out = Reply::failure(kCertificateFailed);
        } else if (!status.isValid()) {
            out = neverSent(reply->error()) ? Reply::failure(kTransportFailed)
                                            : Reply::unknown(kConnectionLostCause, kTransportFailed);
        } else if (status.toInt() < 200 || status.toInt() > 299) {
            // The gateway had the request: it may have sent the message before it failed.
            out = Reply::unknown(httpStatusCause(status.toInt()), httpStatusFailed(status.toInt()));
        } else if (reply->error() != QNetworkReply::NoError) {
            out = Reply::unknown(kConnectionLostCause, kTransportFailed);
        } else {
            QByteArray charset;
            const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            static const QRegularExpression cs(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_\\-]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
            // "text/html; charset=gb2312" yields "gb2312". Without a match charset stays empty and
            // parseReply works out the encoding itself.
            if (const auto m = cs.match(type); m.hasMatch())
                charset = m.captured(1).toLatin1();
            out = parseReply(reply->readAll(), charset);
        }
    }
    delete reply;
    return out;
}

std::unique_ptr<Gateway> gatewayFor(const State &state)
{
    // Built anew for each call, so a changed URL or time-out in the state applies from the next
    // request.
    const QString url = state.url.isEmpty() ? settings::kDefaultUrl : state.url;
    return std::make_unique<HttpGateway>(url, state.timeoutMs);
}

}  // namespace sms
