// The SMS the day before a booking, through the gateway test double: due
// from the setting's hour, the template filled, sent once, failures listed
// and tried again.

#include "appointments/BookingSms.h"
#include "sms/Gateway.h"
#include "sms/SmsState.h"
#include "tests/TestSupport.h"
#include "tests/consumption/ConsumptionFixture.h"
#include "tests/sms/FakeGateway.h"

#include <QStringDecoder>
#include <QtTest>

using namespace appointments;

namespace {

const QString kOp = QStringLiteral("超级用户");
// The day the reminders go out. Bookings for the 3rd are due on it, later ones are not.
const QDate kToday(2026, 3, 2);

// Turns a request body back into readable text. The percent escapes have to go first, since they
// stand for single bytes and a Chinese character in GBK takes two.
QString bodyText(const QByteArray &body)
{
    QStringDecoder gbk("GBK");
    return gbk.decode(QByteArray::fromPercentEncoding(body));
}

}  // namespace

// Each test books through make(), runs sendReminders() at a chosen time, and looks at both the
// requests the test gateway received and what was stored in the booking.
class TestBookingSms : public QObject {
    Q_OBJECT
private slots:
    void init();
    void templateIsFilled();
    void sentOnceFromTheHourOn();
    void failuresAreListedAndTriedAgain();

private:
    QString book(const QString &card, const QString &name, const QString &phone, const QString &start,
                 const QDate &date);
    std::unique_ptr<TestDatabase> m_t;
    // The gateway login handed to sendReminders(), which also lowers the remaining count in it.
    // init() sets it back for each test.
    sms::State m_state;
};

void TestBookingSms::init()
{
    m_t = std::make_unique<TestDatabase>();
    db::Database &d = m_t->db();
    fixture::addEmployee(d, "甲");
    fixture::addMember(d, {.card = "1001", .name = "张三", .phone = "13800000001"});
    fixture::addMember(d, {.card = "1002", .name = "李四"});  // no telephone
    fixture::addGoods(d, {.number = "S1", .name = "剪发", .price = 100, .category = "服务类"});
    fixture::addGoods(d, {.number = "S3", .name = "洗发", .price = 30, .category = "服务类"});
    // Switches the reminders on, due from 18:00.
    d.exec("update [预约设置] set [预约短信提醒]=1,[提醒时点]=18");
    m_state = {};
    // sendReminders() holds the messages back unless the state is logged in.
    m_state.loginState = QStringLiteral("已登录");
    m_state.account = QStringLiteral("acc");
    m_state.password = QStringLiteral("pw");
    m_state.signature = QStringLiteral("沃岚");
}

// Takes either a card, or a name and telephone for a walk-in. The bookings are for 不指定, so they
// cannot conflict, and they are made at 08:00, before reminders are due.
QString TestBookingSms::book(const QString &card, const QString &name, const QString &phone, const QString &start,
                             const QDate &date)
{
    BookingInput in{card, name, phone, {"S1", "S3"}, "不指定", date.toString(Qt::ISODate), start, {}};
    const Saved s = make(m_t->db(), kOp, in, QDateTime(kToday, QTime(8, 0)));
    if (!s.outcome.ok)
        qWarning() << s.outcome.notice.text;
    return s.number;
}

void TestBookingSms::templateIsFilled()
{
    const QString n = book("1001", {}, {}, "10:30", kToday.addDays(1));
    const auto b = read(m_t->db(), n);
    // Month and day are written without leading zeros, and the services are joined with 、.
    QCOMPARE(reminderText(kTemplate, *b), QString("尊敬的张三，您预约了3月3日 10:30的剪发、洗发，欢迎光临！"));
}

void TestBookingSms::sentOnceFromTheHourOn()
{
    const QDate tomorrow = kToday.addDays(1);
    const QString member = book("1001", {}, {}, "10:00", tomorrow);
    const QString walkIn = book({}, "王五", "13900000009", "12:00", tomorrow);
    // This booking, the next and the cancelled one must get no message, each for a different
    // reason.
    book("1002", {}, {}, "14:00", tomorrow);          // no telephone
    book("1001", {}, {}, "10:00", tomorrow.addDays(1));  // the day after
    const QString cancelled = book({}, "赵六", "13900000008", "15:00", tomorrow);
    fixture::ScriptedAsker yes;
    QVERIFY(cancel(m_t->db(), kOp, cancelled, yes, QDateTime(kToday, QTime(8, 0))).ok);

    FakeGateway server;
    server.setReply(FakeGateway::ok("操作成功"));
    sms::HttpGateway gateway(server.url());

    // Before the hour: nothing.
    QCOMPARE(sendReminders(m_t->db(), m_state, gateway, QDateTime(kToday, QTime(17, 59))).sent, 0);
    QCOMPARE(server.requests.size(), 0);
    // Not logged in to the gateway: they wait.
    sms::State out = m_state;
    // A copy is logged out, so m_state stays usable for the real run. At 18:00 the hour has come,
    // and the login is all that holds the messages back.
    out.loginState = QStringLiteral("未登录");
    QVERIFY(sendReminders(m_t->db(), out, gateway, QDateTime(kToday, QTime(18, 0))).loginFirst);
    QCOMPARE(server.requests.size(), 0);

    m_state.remaining = QStringLiteral("30");
    const SmsRun run = sendReminders(m_t->db(), m_state, gateway, QDateTime(kToday, QTime(18, 0)));
    // Of five bookings, the member's at 10:00 and the walk-in's at 12:00 remain.
    QCOMPARE(run.sent, 2);
    // Two messages sent, so 30 becomes 28.
    QCOMPARE(m_state.remaining, QStringLiteral("28"));  // as the status bar tells it
    QVERIFY(run.failures.isEmpty());
    QCOMPARE(server.requests.size(), 2);
    const QString first = bodyText(server.requests[0].body);
    QVERIFY2(first.contains("13800000001"), qPrintable(first));
    // The signature from the state follows the text in 【】 brackets.
    QVERIFY2(first.contains("尊敬的张三，您预约了3月3日 10:00的剪发、洗发，欢迎光临！【沃岚】"), qPrintable(first));
    QVERIFY(bodyText(server.requests[1].body).contains("尊敬的王五"));
    // The time of the run is stored in the booking, which is what keeps a later run from sending
    // it again.
    QCOMPARE(read(m_t->db(), member)->smsSent, QString("2026-03-02 18:00:00"));
    QVERIFY(!read(m_t->db(), walkIn)->smsSent.isEmpty());

    // The next run, or the next login: none twice.
    QCOMPARE(sendReminders(m_t->db(), m_state, gateway, QDateTime(kToday, QTime(21, 0))).sent, 0);
    QCOMPARE(server.requests.size(), 2);
}

void TestBookingSms::failuresAreListedAndTriedAgain()
{
    const QString n = book("1001", {}, {}, "10:00", kToday.addDays(1));
    FakeGateway server;
    // The queued reply answers the first request, and the set reply those after it. Both are built
    // with ok(), so success or failure is told by the text alone.
    server.queue(FakeGateway::ok("余额不足"));
    server.setReply(FakeGateway::ok("操作成功"));
    sms::HttpGateway gateway(server.url());
    const SmsRun failed = sendReminders(m_t->db(), m_state, gateway, QDateTime(kToday, QTime(19, 0)));
    QCOMPARE(failed.sent, 0);
    // A failure line holds the booking number, name, telephone and the gateway's own reason,
    // enough to call the customer instead.
    QCOMPARE(failed.failures, QStringList{n + " 张三 13800000001：余额不足"});
    QVERIFY(failuresText(failed).contains(n));
    // A failed message leaves the sent time empty, so the booking stays due for the next run.
    QVERIFY(read(m_t->db(), n)->smsSent.isEmpty());
    // Tried again by the next run, and sent.
    QCOMPARE(sendReminders(m_t->db(), m_state, gateway, QDateTime(kToday, QTime(19, 10))).sent, 1);
    // One request for the failed attempt and one for the repeat.
    QCOMPARE(server.requests.size(), 2);
}

QTEST_GUILESS_MAIN(TestBookingSms)
#include "tst_booking_sms.moc"
