#pragma once
// The SMS gateway protocol: form bodies in GBK, HTTP POST, XML replies.

#include <QByteArray>
#include <QString>
#include <memory>

namespace sms {

struct State;

inline const QString kSuccess = QStringLiteral("操作成功");

// What a request came back with.
struct Reply {
    bool valid = false;  // the gateway's XML reply with its message was read
    QString message;     // text of <message>
    QString overage;     // text of <overage> (balance request)
    QString error;       // why there is no valid reply: transport, time-out, not XML
    // The request may have reached the gateway and been carried out (no reply
    // in time, an HTTP error, a reply not understood); cause says which.
    bool resultUnknown = false;
    QString cause;

    bool succeeded() const { return valid && message == kSuccess; }
    static Reply failure(const QString &why)
    {
        Reply r;
        r.error = why;
        return r;
    }
    static Reply unknown(const QString &cause, const QString &why)
    {
        Reply r = failure(why);
        r.resultUnknown = true;
        r.cause = cause;
        return r;
    }
};

// The gateway as the commands use it; tests put a fake one in.
class Gateway {
public:
    virtual ~Gateway() = default;
    virtual Reply balance(const QString &account, const QString &password) = 0;
    virtual Reply send(const QString &account, const QString &password, const QString &mobile,
                       const QString &content) = 0;
};

// A form value as GBK bytes. The bytes that would cut the form ("&", "=",
// "%", "+", CR, LF) are percent-encoded; everything else travels raw.
// GBK trail bytes never fall on these, so no character is split.
QByteArray formValue(const QString &value);

// Request bodies: one line ending in CR LF.
QByteArray balanceBody(const QString &account, const QString &password);
QByteArray sendBody(const QString &account, const QString &password, const QString &mobile, const QString &content);

// Reads a reply body: gzip is inflated first; charset is the Content-Type's, if any.
Reply parseReply(const QByteArray &body, const QByteArray &charset = {});
// Inflates gzip data; empty on corrupt data.
QByteArray gunzip(const QByteArray &data);

// Refusal texts for requests that got no valid reply.
inline const QString kTransportFailed = QStringLiteral("连接短信平台失败，请检查网络和平台地址！");
inline const QString kTimedOut = QStringLiteral("连接短信平台超时，操作未完成！");
inline const QString kCertificateFailed =
    QStringLiteral("短信平台的证书未通过验证，连接已中止，操作未完成！请检查平台地址和系统时间。");
inline const QString kNotXml = QStringLiteral("短信平台的回复无法识别，操作未完成！");
// A send without a clear answer may still have gone out: the operator checks
// before sending again. The time-out's text, and the tail of every such case.
inline const QString kResultUnknown =
    QStringLiteral("，发送结果未知：短信可能已经发出，请先查看剩余条数或向接收人核实，不要直接重发！");
inline const QString kTimedOutCause = QStringLiteral("连接短信平台超时");
inline const QString kNotXmlCause = QStringLiteral("短信平台的回复无法识别");
inline const QString kConnectionLostCause = QStringLiteral("与短信平台的连接中断");
inline const QString kSendTimedOut = kTimedOutCause + kResultUnknown;
QString httpStatusCause(int status);
// Why a send got no valid reply, as the operator is told.
inline QString sendFailure(const Reply &r) { return r.resultUnknown ? r.cause + kResultUnknown : r.error; }
QString httpStatusFailed(int status);

// The characters of text that GBK cannot carry (each once, in order of
// appearance); the gateway would get "?" for them.
QString unencodable(const QString &text);
// The refusal naming them: nothing is sent.
QString unencodableRefusal(const QString &characters);

// POSTs to the gateway URL and waits for the reply in a local event loop, so
// windows keep painting; user input waits until the reply is in.
class HttpGateway : public Gateway {
public:
    explicit HttpGateway(const QString &url, int timeoutMs = 20000);
    Reply balance(const QString &account, const QString &password) override;
    Reply send(const QString &account, const QString &password, const QString &mobile,
               const QString &content) override;
    Reply post(const QByteArray &body);

private:
    QString m_url;
    int m_timeoutMs;
};

// The gateway of the SMS state (its URL and time-out).
std::unique_ptr<Gateway> gatewayFor(const State &state);

}  // namespace sms
