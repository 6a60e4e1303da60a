// The gateway client against a real HTTP server on 127.0.0.1: request bytes
// and headers, replies (XML, gzip, not XML, errors, time-out), and the
// commands and notice built on it.

#include "sms/Gateway.h"
#include "sms/Notice.h"
#include "sms/SmsCommands.h"
#include "sms/SmsState.h"
#include "tests/sms/FakeGateway.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QtTest>

using namespace sms;

namespace {
// The network tests start a FakeGateway of their own, point an HttpGateway at its url, either
// directly or through a State and gatewayFor, and then compare both ends: what the server recorded
// in requests and what came back as Reply, Notice or changed State. The other tests compare plain
// text and body functions and need no server. Replies come from setReply or, for one request, from
// queue. Where a command must refuse before sending, an empty or unchanged request list is the
// proof. This constant is the signature's byte form, which the request bodies are compared with.
const QByteArray kBrand = QByteArray::fromHex("ced6e1b0c8edbcfe");  // 沃岚软件 in GBK

// Builds a State that counts as logged in without asking a server. The password holds & and = on
// purpose, so a body built from it shows whether values are encoded (p%26ss%3D1), and the credit
// of 120 makes one sent message visible as 119.
State loggedIn(const QString &url)
{
    State s;
    s.url = url;
    s.signature = QStringLiteral("沃岚软件");
    s.loginState = QStringLiteral("已登录");
    s.account = QStringLiteral("shop1");
    s.password = QStringLiteral("p&ss=1");
    s.remaining = QStringLiteral("120");
    return s;
}
}  // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once per row of the
// slot with the same name plus _data, so such a pair must keep matching names.
class TestGateway : public QObject {
    Q_OBJECT
private slots:
    void bodies_data();
    void bodies();
    void requestOnTheWire();
    void replies_data();
    void replies();
    void redirectIsNotFollowed();
    void timeOutLeavesStateAlone();
    void noServer();
    void httpsChecksTheCertificate();
    void loginAndLogout();
    void noticeText();
    void notice_data();
    void notice();
    void unencodable_data();
    void unencodable();
    void checkNumbers_data();
    void checkNumbers();
    void sendToNumbers();
};

// The rows call the body functions themselves, so the test slot has only to compare. In the
// expected bytes each value is followed by &, the last one too, and CR LF closes the body; userid
// is sent as two literal quote characters.
void TestGateway::bodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("balance") << balanceBody("shop1", "abc")
                             << QByteArray("action=overage&userid=\"\"&account=shop1&password=abc&\r\n");
    // GBK bytes above 0x7F are not percent-encoded: the opening bracket goes out as the two bytes
    // A1 BE and the closing one as A1 BF, around the brand bytes.
    QTest::newRow("send: GBK text travels raw")
        << sendBody("shop1", "abc", "13800138000", QStringLiteral("【沃岚软件】"))
        << "action=send&userid=\"\"&account=shop1&password=abc&mobile=13800138000&content=\xa1\xbe" + kBrand +
               "\xa1\xbf&\r\n";
    // Only characters that would break the form are escaped: a&b becomes a%26b, p=%+ becomes
    // p%3D%25%2B, and a line break becomes %0D%0A, while the blanks around %26 stay blanks. The
    // expected literal is split after \xfa and \xcd because a C++ hex escape takes in all hex
    // digits that follow it, so the digits of 100 and 20 would otherwise become part of the
    // escape.
    QTest::newRow("send: separators in values are encoded")
        << sendBody("a&b", "p=%+", "13800138000\r\n13900139000", QStringLiteral("满100+送20 & 8折=好\r\n谢谢"))
        << QByteArray("action=send&userid=\"\"&account=a%26b&password=p%3D%25%2B&mobile=13800138000%0D%0A13900139000"
                      "&content=\xc2\xfa" "100%2B\xcb\xcd" "20 %26 8\xd5\xdb%3D\xba\xc3%0D%0A\xd0\xbb\xd0\xbb&\r\n");
}

void TestGateway::bodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QCOMPARE(body, expected);
}

// No reply is set here, so the fake server's default answer has to count as a success. The headers
// are looked up by lower-case names.
void TestGateway::requestOnTheWire()
{
    FakeGateway server;
    HttpGateway gateway(server.url());
    const Reply r = gateway.send("shop1", "secret", "13800138000", QStringLiteral("沃岚软件"));
    QVERIFY(r.succeeded());
    // A failing QCOMPARE returns from the slot, so this check also keeps requests[0] from being
    // read on an empty list.
    QCOMPARE(server.requests.size(), 1);
    const FakeGateway::Request &req = server.requests[0];
    QVERIFY2(req.requestLine.startsWith("POST /smsgbk.aspx HTTP/1."), req.requestLine.constData());
    // The password belongs in the body, as the expected text below shows, and must not turn up in
    // the request line as part of the address.
    QVERIFY(!req.requestLine.contains("secret"));
    const QByteArray expected =
        "action=send&userid=\"\"&account=shop1&password=secret&mobile=13800138000&content=" + kBrand + "&\r\n";
    QCOMPARE(req.body, expected);
    // The length counts encoded bytes, not characters: the four characters of the brand add eight.
    // Taking it from the expected body keeps both checks in step.
    QCOMPARE(req.headers.value("content-length"), QByteArray::number(expected.size()));
    QCOMPARE(req.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(req.headers.value("user-agent"),
             QByteArray("Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.0.1) Gecko/2008070208 Firefox/3.0.1"));
    QCOMPARE(req.headers.value("accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    // Since the client offers gzip, it must also be able to unpack it; the "gzip reply" row of
    // replies covers that half.
    QCOMPARE(req.headers.value("accept-encoding"), QByteArray("gzip"));
    QCOMPARE(req.headers.value("accept-charset"), QByteArray("gb2312,utf-8;q=0.7,*;q=0.7"));
    QCOMPARE(req.headers.value("connection"), QByteArray("Connection=keep-alive"));
}

// valid means that the reply was understood, not that the gateway agreed: the refusal row is valid
// and carries the gateway's own message. In the rows that are not valid, unknown is true, because
// the server had the request before the reply went wrong.
void TestGateway::replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("message");  // or the error text when not valid
    QTest::addColumn<QString>("overage");
    QTest::addColumn<bool>("unknown");  // the request may have been carried out
    QTest::newRow("success with overage") << 200 << FakeGateway::xml("操作成功", "87") << false << true << "操作成功"
                                          << "87" << false;
    QTest::newRow("gateway refusal") << 200 << FakeGateway::xml("密码错误") << false << true << "密码错误" << "" << false;
    QTest::newRow("gzip reply") << 200 << FakeGateway::xml("操作成功", "5") << true << true << "操作成功" << "5" << false;
    // XML without an encoding declaration is UTF-8 by the standard, so the client may not assume
    // GBK for replies just because it sends GBK.
    QTest::newRow("UTF-8 without declaration") << 200 << QByteArray("<r><message>操作成功</message><overage>3</overage></r>")
                                               << false << true << "操作成功" << "3" << false;
    QTest::newRow("not XML") << 200 << QByteArray("error") << false << false << kNotXml << "" << true;
    // Well-formed XML is not enough. Without a message element the reply counts as not understood
    // and gives the same error as plain text, even though an overage is present.
    QTest::newRow("XML without message") << 200 << QByteArray("<r><overage>3</overage></r>") << false << false
                                         << kNotXml << "" << true;
    // The status outweighs the body: the XML reports success, yet the reply is not valid and the
    // error names the status 500.
    QTest::newRow("server error") << 500 << FakeGateway::xml("操作成功", "1") << false << false
                                  << httpStatusFailed(500) << "" << true;
}

// Starts a new server for each row and sends one balance request to it. The message column is
// compared with r.message or r.error, depending on r.valid.
void TestGateway::replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, gzip);
    FakeGateway server;
    FakeGateway::Response resp;
    resp.status = status;
    resp.body = body;
    resp.gzip = gzip;
    server.setReply(resp);
    const Reply r = HttpGateway(server.url()).balance("a", "b");
    QTEST(r.valid, "valid");
    // Checked ahead of the branch, so that understood replies also have to say that their result
    // is known.
    QTEST(r.resultUnknown, "unknown");
    if (r.valid) {
        QTEST(r.message, "message");
        QTEST(r.overage, "overage");
    } else {
        QTEST(r.error, "message");
    }
}

// A followed redirect would send account and password on to whatever address the reply names. The
// target here is the same server, so a second request would be recorded and raise the count above
// 1.
void TestGateway::redirectIsNotFollowed()
{
    FakeGateway server;
    FakeGateway::Response moved;
    moved.status = 302;
    moved.location = server.url().toLatin1() + "?again";
    // queue serves this reply for one request only. A client that went on to the new address would
    // not get the 302 again, and the error check would fail as well.
    server.queue(moved);
    const Reply r = HttpGateway(server.url()).balance("a", "b");
    QVERIFY(!r.valid);
    QCOMPARE(r.error, httpStatusFailed(302));
    QCOMPARE(server.requests.size(), 1);
}

// A server that never answers must cost the user only the time-out. The login has to come back
// with an error while the State still looks as it did before.
void TestGateway::timeOutLeavesStateAlone()
{
    FakeGateway server;
    FakeGateway::Response silent;
    silent.silent = true;
    server.setReply(silent);
    State s;
    s.url = server.url();
    // With 300 ms to wait and a tick every 20 ms there is room for about 15 ticks. Asking for 3
    // proves that the event loop ran and leaves slack for a slow machine, as does the limit of
    // 5000 ms.
    s.timeoutMs = 300;
    int ticks = 0;  // the event loop keeps running while the request waits
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    auto gateway = gatewayFor(s);
    const LoginResult r = login(s, *gateway, "shop1", "pw");
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(ticks >= 3);
    QVERIFY(!r.outcome.ok);
    QCOMPARE(r.outcome.notice.text, kTimedOut);
    QCOMPARE(r.outcome.notice.icon, Icon::Error);
    // The failed login may not leave half a login behind: the account typed in is not stored and
    // the credit is still 0.
    QVERIFY(!s.loggedIn());
    QVERIFY(s.account.isEmpty());
    QCOMPARE(s.remaining, QStringLiteral("0"));

    // A notice without reply may have gone out: its result is unknown, the credit unchanged.
    s.loginState = QStringLiteral("已登录");
    s.account = QStringLiteral("shop1");
    s.remaining = QStringLiteral("7");
    const Notice n = sendNotice(s, *gateway, {kConsumptionWord, "会员甲", "0008", "13800138000", num::Money::fromCents(3550), {}});
    // The login above ended in kTimedOut, but a send gives kSendTimedOut behind the line saying
    // that the bill is saved. The next check spells out the ending, so the warning against sending
    // again cannot drop out of the constant unnoticed.
    QCOMPARE(n.text, QStringLiteral("本次消费已保存。\n") + kSendTimedOut);
    QVERIFY(n.text.endsWith(QStringLiteral("发送结果未知：短信可能已经发出，请先查看剩余条数或向接收人核实，不要直接重发！")));
    QCOMPARE(s.remaining, QStringLiteral("7"));
}

void TestGateway::noServer()
{
    quint16 port;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of the
        // block, so afterwards nobody should be listening there and the connection is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const Reply r = HttpGateway(QStringLiteral("http://127.0.0.1:%1/smsgbk.aspx").arg(port)).balance("a", "b");
    QVERIFY(!r.valid);
    QCOMPARE(r.error, kTransportFailed);
}

// The gateway at an https address: refused while its certificate is not
// trusted, answered once it is; the address itself is used as it is.
void TestGateway::httpsChecksTheCertificate()
{
    // SMS_FIXTURES is a string literal set by the build; the compiler joins it with the file name.
    QFile certFile(QStringLiteral(SMS_FIXTURES "/gateway.crt"));
    QFile keyFile(QStringLiteral(SMS_FIXTURES "/gateway.key"));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate cert(&certFile, QSsl::Pem);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The same certificate plays two parts: here it identifies the server, further down it is
    // added to the client's trusted authorities.
    tls.setLocalCertificate(cert);
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks the client for nothing
    // tls is declared before the server and therefore outlives it, which matters as the server
    // receives only a pointer.
    FakeGateway server(&tls);
    QVERIFY(server.url().startsWith(QStringLiteral("https://127.0.0.1:")));

    Reply r = HttpGateway(server.url(), 5000).balance("shop1", "pw");
    QVERIFY(!r.valid);
    QCOMPARE(r.error, kCertificateFailed);
    QVERIFY(server.requests.isEmpty());  // nothing left the client unchecked

    // The default TLS configuration is shared by the whole process. The old one is kept and put
    // back right after the login, before any check, because a failing check returns early and
    // would leave the certificate trusted for the tests that follow.
    const QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = plain;
    trusting.addCaCertificate(cert);
    QSslConfiguration::setDefaultConfiguration(trusting);
    State s;
    s.url = server.url();
    auto gateway = gatewayFor(s);
    // The local variable hides the function of the same name within its own initializer, hence the
    // sms:: prefix.
    const LoginResult login = sms::login(s, *gateway, "shop1", "pw");
    QSslConfiguration::setDefaultConfiguration(plain);
    QCOMPARE(login.label, QStringLiteral("用户登录成功"));
    QVERIFY(s.loggedIn());
    // Counts both attempts: the refused one left no request, so the login is the first and only
    // entry.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests[0].body, "action=overage&userid=\"\"&account=shop1&password=pw&\r\n");
}

// Walks one State through refused input, a refusal by the gateway, a login and a logout. The order
// matters, since later checks build on the State left by earlier steps.
void TestGateway::loginAndLogout()
{
    FakeGateway server;
    State s;
    s.url = server.url();
    auto gateway = gatewayFor(s);

    // Input of blanks only counts as empty. Both refusals name the field to return to, and the
    // request list checked after them shows that neither reached the server.
    LoginResult r = login(s, *gateway, " ", "pw");
    QCOMPARE(r.outcome.notice.text, QStringLiteral("用户账号不能为空！"));
    QCOMPARE(r.outcome.focus, field::account);
    r = login(s, *gateway, "shop1", "  ");
    QCOMPARE(r.outcome.notice.text, QStringLiteral("用户密码不能为空！"));
    QCOMPARE(r.outcome.focus, field::password);
    QVERIFY(server.requests.isEmpty());

    server.queue(FakeGateway::ok("帐号或密码错误"));
    r = login(s, *gateway, "shop1", "bad");
    // The gateway's message appears in the label with an exclamation mark added, and there is no
    // message for a box; a wrong password is not treated like a failed connection.
    QCOMPARE(r.label, QStringLiteral("帐号或密码错误！"));
    QVERIFY(!r.outcome.hasMessage());
    QVERIFY(!s.loggedIn());

    server.queue(FakeGateway::ok("操作成功", "250"));
    // Blanks around account and password are cut off before they are sent, and the State keeps the
    // trimmed values, so later commands use what the gateway accepted.
    r = login(s, *gateway, " shop1 ", " good ");
    QVERIFY(r.outcome.ok);
    QCOMPARE(r.label, QStringLiteral("用户登录成功"));
    QCOMPARE(server.requests.last().body, QByteArray("action=overage&userid=\"\"&account=shop1&password=good&\r\n"));
    QVERIFY(s.loggedIn());
    QCOMPARE(s.account, QStringLiteral("shop1"));
    QCOMPARE(s.password, QStringLiteral("good"));
    // The 250 comes from the overage of the login reply; no separate balance request is needed.
    QCOMPARE(remainingText(s), QStringLiteral("  剩余条数：250条"));
    QCOMPARE(loginStateText(s), QStringLiteral("  登录状态：已登录"));

    // Logging out is purely local: the request count stays the same, while account and password
    // are emptied and the credit falls back to 0.
    const int sent = server.requests.size();
    QCOMPARE(logout(s), QStringLiteral("用户已注销"));
    QCOMPARE(server.requests.size(), sent);
    QCOMPARE(loginStateText(s), QStringLiteral("  登录状态：未登录"));
    QCOMPARE(accountText(s), QStringLiteral("  用户帐号："));
    QCOMPARE(remainingText(s), QStringLiteral("  剩余条数：0条"));
    QVERIFY(s.password.isEmpty());
}

// Month and day are written without a leading zero, hour and minute with one, and seconds are
// dropped: 09:07:41 on 5 March becomes 3月5日 09:07. Amounts show two decimals and no thousands
// separator, so 3550 cents read 35.50 and 1000 yuan read 1000.00.
void TestGateway::noticeText()
{
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 7, 41));
    // Inside the class the plain name would find the test slot, so the free function needs its
    // namespace.
    QCOMPARE(sms::noticeText(kConsumptionWord, "会员甲", "0008", num::Money::fromCents(3550), "沃岚软件", at),
             QStringLiteral("会员：会员甲(0008)于3月5日 09:07消费￥35.50元【沃岚软件】"));
    QCOMPARE(sms::noticeText(kRechargeWord, "乙", "0012", num::Money::yuan(1000), "美丽店", QDateTime(QDate(2024, 12, 25), QTime(18, 30))),
             QStringLiteral("会员：乙(0012)于12月25日 18:30充值￥1000.00元【美丽店】"));
    QCOMPARE(sms::noticeText(kReturnWord, "丙", "0003", num::Money::yuan(88), "x", at), QStringLiteral("会员：丙(0003)于3月5日 09:07退货￥88.00元【x】"));
}

// Rows start from a credit of 120, so remaining tells at once whether a message was charged. The
// requests column separates refusals made locally (0) from answers by the gateway (1).
void TestGateway::notice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<int>("requests");
    const QString unknown = kResultUnknown;
    // The reply's overage of 999 is ignored: the credit is counted down locally from 120 to 119,
    // and the single request shows that no balance query followed.
    QTest::newRow("sent: one less, without asking the gateway")
        << kConsumptionWord << "会员甲" << true << "13800138000" << 200 << FakeGateway::xml("操作成功", "999")
        << "短信发送成功！" << int(Icon::Warning) << "119" << 1;
    // A clear refusal means that nothing was sent, so the credit stays at 120 and the text has
    // neither the line about the saved bill nor the warning of an unknown result.
    QTest::newRow("gateway refusal after a bill") << kConsumptionWord << "会员甲" << true << "13800138000" << 200
                                                  << FakeGateway::xml("余额不足") << "余额不足！"
                                                  << int(Icon::Warning) << "120" << 1;
    // The gateway may have sent it: the recharge is saved, and nobody sends again.
    QTest::newRow("garbage after a recharge")
        << kRechargeWord << "会员甲" << true << "13800138000" << 200 << QByteArray("error")
        << "本次充值已保存。\n短信平台的回复无法识别" + unknown << int(Icon::Error) << "120" << 1;
    QTest::newRow("HTTP 500 after a recharge")
        << kRechargeWord << "会员甲" << true << "13800138000" << 500 << FakeGateway::xml("操作成功", "1")
        << "本次充值已保存。\n短信平台返回错误（HTTP 500）" + unknown << int(Icon::Error) << "120" << 1;
    // The first line follows the kind of business: the same HTTP error says 退货 here and 充值 in the
    // row above.
    QTest::newRow("HTTP 500 after a return")
        << kReturnWord << "会员甲" << true << "13800138000" << 500 << QByteArray("oops")
        << "本次退货已保存。\n短信平台返回错误（HTTP 500）" + unknown << int(Icon::Error) << "120" << 1;
    // The refusal names 㐀 once although it occurs twice, and leaves out 明, which GBK has. As
    // nothing went out, the icon is a warning and not an error.
    QTest::newRow("name GBK cannot carry: nothing goes out")
        << kRechargeWord << "㐀明ñ㐀" << true << "13800138000" << 200 << FakeGateway::xml("操作成功", "1")
        << "本次充值已保存。\n" + unencodableRefusal("㐀ñ") << int(Icon::Warning) << "120" << 0;
    QTest::newRow("not logged in") << kConsumptionWord << "会员甲" << false << "13800138000" << 200 << QByteArray()
                                   << "请先登录再发短信！" << int(Icon::Warning) << "120" << 0;
    // The missing number is looked at before the login: this State is not logged in either, yet no
    // request to log in appears. Members without a mobile number cause no message at all.
    QTest::newRow("no mobile: nothing at all") << kConsumptionWord << "会员甲" << false << " " << 200 << QByteArray()
                                               << "" << int(Icon::Warning) << "120" << 0;
}

void TestGateway::notice()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, loggedIn);
    QFETCH(QString, mobile);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    FakeGateway server;
    FakeGateway::Response r;
    r.status = status;
    r.body = reply;
    server.setReply(r);
    // The fetched bool hides the helper function, so :: is needed to reach it.
    State s = ::loggedIn(server.url());
    if (!loggedIn)
        s.loginState = QStringLiteral("未登录");
    NoticeRequest req{kind, name, "0008", mobile, num::Money::fromCents(3550), QDateTime(QDate(2024, 3, 5), QTime(9, 7))};
    // This form of sendNotice takes no gateway and works from the State alone; the time-out test
    // passes in a gateway it already has.
    const Notice n = sendNotice(s, req);
    QTEST(n.text, "text");
    QTEST(int(n.icon), "icon");
    QCOMPARE(n.caption, QStringLiteral("提示信息"));
    QTEST(s.remaining, "remaining");
    QTEST(int(server.requests.size()), "requests");
    // The bytes below spell a consumption notice, so rows of another kind are left out, as are
    // rows that sent nothing.
    if (!server.requests.isEmpty() && kind == kConsumptionWord) {
        // 会员：会员甲(0008)于3月5日 09:07消费￥35.50元【沃岚软件】
        const QByteArray content = QByteArray::fromHex("bbe1d4b1a3babbe1d4b1bcd7") + "(0008)" +
                                   QByteArray::fromHex("d3da") + "3" + QByteArray::fromHex("d4c2") + "5" +
                                   QByteArray::fromHex("c8d5") + " 09:07" + QByteArray::fromHex("cffbb7d1a3a4") +
                                   "35.50" + QByteArray::fromHex("d4aaa1be") + kBrand + QByteArray::fromHex("a1bf");
        QCOMPARE(server.requests[0].body, "action=send&userid=\"\"&account=shop1&password=p%26ss%3D1&mobile=13800138000"
                                          "&content=" + content + "&\r\n");
    }
}

// The result lists the characters GBK lacks in order of first appearance, each once: 王㐀先生 ₩100
// señor gives 㐀₩ñ. An empty result means that the text can be sent.
void TestGateway::unencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bad");
    QTest::newRow("plain Chinese, pinyin and signs") << "会员：张三(0008)于3月5日 消费￥35.50元【沃岚软件】ǎü" << "";
    QTest::newRow("extension A, won, n tilde") << "王㐀先生 ₩100 señor" << "㐀₩ñ";
    QTest::newRow("each named once") << "㐀㐀a㐀" << "㐀";
    // QString stores this character as a surrogate pair. It has to be reported whole, not as two
    // halves that nobody could read.
    QTest::newRow("beyond the basic plane") << "会员𠀀" << "𠀀";
    QTest::newRow("emoji") << "生日快乐🎂" << "🎂";
}

void TestGateway::unencodable()
{
    QFETCH(QString, text);
    QTEST(sms::unencodable(text), "bad");
}

// wrongLine counts from 0, so 1 is the second line, and -1 means that there is no line to point
// at, either because all is well or because the box is empty.
void TestGateway::checkNumbers_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("wrongLine");
    QTest::newRow("empty") << " \n " << "手机号码不能为空！" << -1;
    QTest::newRow("second line has 10 digits") << "13800138000\n1390013900\n13700137000"
                                               << "有不正确的手机号[1390013900]，请修改后再发送短信！" << 1;
    // Lines are not trimmed before the check. The brackets in the message make the stray blank
    // visible.
    QTest::newRow("blank behind the number") << "13800138000 " << "有不正确的手机号[13800138000 ]，请修改后再发送短信！"
                                             << 0;
    QTest::newRow("letter") << "13800138000\r\n1380013800a" << "有不正确的手机号[1380013800a]，请修改后再发送短信！"
                            << 1;
    // An empty line between numbers is an error, while the next row shows that a break after the
    // last number does not open another line.
    QTest::newRow("empty line between") << "13800138000\n\n13900139000" << "有不正确的手机号[]，请修改后再发送短信！"
                                        << 1;
    QTest::newRow("all correct, final line break") << "13800138000\n13900139000\n" << "检查完成，手机号码全部正确！"
                                                   << -1;
}

void TestGateway::checkNumbers()
{
    QFETCH(QString, box);
    const NumberCheck c = sms::checkNumbers(box);
    QTEST(c.outcome.notice.text, "message");
    QTEST(c.wrongLine, "wrongLine");
}

// Goes through the refusals first: login, numbers, content, then characters GBK lacks. None of
// them may reach the server. After that come the replies, from unclear to refused to sent.
void TestGateway::sendToNumbers()
{
    FakeGateway server;
    State s;
    s.url = server.url();
    auto gateway = gatewayFor(s);
    SendResult r = sms::sendToNumbers(s, *gateway, "13800138000", "hi");
    QVERIFY(r.loginFirst);
    QCOMPARE(r.outcome.notice.text, QStringLiteral("请先登录，然后再发送短信！"));
    QVERIFY(server.requests.isEmpty());

    // The State is replaced, but the gateway made earlier stays in use; both have the same server
    // address.
    s = loggedIn(server.url());
    r = sms::sendToNumbers(s, *gateway, " ", "hi");
    QCOMPARE(r.outcome.notice.text, QStringLiteral("手机号码不能为空！"));
    r = sms::sendToNumbers(s, *gateway, "13800138000", "\n ");
    QCOMPARE(r.outcome.notice.text, QStringLiteral("短信内容不能为空！"));
    QVERIFY(server.requests.isEmpty());

    // Characters GBK cannot carry stop the send before anything goes out.
    r = sms::sendToNumbers(s, *gateway, "13800138000", QStringLiteral("₩100 优惠 señor【沃岚软件】"));
    QVERIFY(!r.sent);
    QCOMPARE(r.outcome.notice.text, unencodableRefusal("₩ñ"));
    // Pins the wording itself: each character stands in its own quotes, so it can be found in the
    // text.
    QVERIFY(r.outcome.notice.text.contains("“₩”“ñ”"));
    QCOMPARE(r.outcome.focus, field::content);
    QVERIFY(server.requests.isEmpty());

    // A reply not understood or an HTTP error: the message may be out.
    FakeGateway::Response busy;
    busy.body = "<html>busy";
    busy.contentType = "text/html";
    server.queue(busy);
    r = sms::sendToNumbers(s, *gateway, "13800138000", "hi");
    QVERIFY(!r.sent);
    // Unlike a notice after a bill, nothing has been saved here, so the text starts with the cause
    // and goes straight on to the unknown result.
    QCOMPARE(r.outcome.notice.text, kNotXmlCause + kResultUnknown);
    FakeGateway::Response failed;
    failed.status = 500;
    failed.body = FakeGateway::xml("操作成功");
    server.queue(failed);
    r = sms::sendToNumbers(s, *gateway, "13800138000", "hi");
    QCOMPARE(r.outcome.notice.text, httpStatusCause(500) + kResultUnknown);
    QVERIFY(r.outcome.notice.text.contains(QStringLiteral("发送结果未知")));

    // An understood refusal is a definite no. The gateway's text is shown alone, without the
    // warning that the message may be out.
    server.queue(FakeGateway::ok("号码有误"));
    r = sms::sendToNumbers(s, *gateway, "13800138000", "hi");
    QCOMPARE(r.outcome.notice.text, QStringLiteral("号码有误！"));
    QVERIFY(!r.sent);

    // The boxes' text is sent whole, line breaks as CR LF (encoded).
    server.queue(FakeGateway::ok("操作成功"));
    r = sms::sendToNumbers(s, *gateway, "13800138000\n13900139000\n", " a\nb");
    QVERIFY(r.sent);
    QCOMPARE(r.outcome.notice.text, QStringLiteral("短信发送成功！"));
    // The blank test ignores surrounding white space, but sending does not strip it: the break
    // after the last number goes out as %0D%0A and the content keeps its leading blank.
    QVERIFY(server.requests.last().body.contains("&mobile=13800138000%0D%0A13900139000%0D%0A&content= a%0D%0Ab&"));
    // Here the credit is replaced by the gateway's figure, not counted down.
    server.queue(FakeGateway::ok("操作成功", "77"));
    QVERIFY(refreshRemaining(s, *gateway).ok);
    QCOMPARE(s.remaining, QStringLiteral("77"));
    QVERIFY(server.requests.last().body.startsWith("action=overage&"));
}

// This main creates a core application without a GUI, so no display is needed, but sockets and
// timers still have their event loop. The moc include is required because the Q_OBJECT class lives
// in this source file.
QTEST_GUILESS_MAIN(TestGateway)
#include "tst_gateway.moc"
