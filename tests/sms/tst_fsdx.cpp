// The "发送短信" window against the test gateway: account page, member list
// and its filters, the numbers page, the settings and closing.

#include "core/AppContext.h"
#include "core/ListModel.h"
#include "sms/FsdxForm.h"
#include "sms/Gateway.h"
#include "sms/SmsCommands.h"
#include "sms/SmsState.h"
#include "tests/TestSupport.h"
#include "tests/sms/FakeGateway.h"

#include <QApplication>
#include <QSignalSpy>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Answers the next message box with OK and keeps its text.
void answer(QObject *owner, QString *text)
{
    // Call this before the click that opens the box: a modal box blocks the caller, and only the
    // timer still runs inside its event loop. The text pointer must stay valid until then, and the
    // box needs an OK button. Destroying the owner ends the polling, even if no box ever came.
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        if (auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            *text = m->text();
            m->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(20);
}

}  // namespace

// QtTest runs each private slot as a test on one shared object, with init() before and cleanup()
// after it. Every test therefore gets a new database, server, state and form, and must not rely on
// what another one left.
class TestFsdx : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<FakeGateway> m_server;
    // Owns the timers made by answer(), so cleanup() also removes one whose box never appeared.
    std::unique_ptr<QObject> m_waits;
    sms::State m_state;
    std::unique_ptr<TfsdxForm> m_form;

    // Finds a widget by object name and type. No match gives null, which the callers use
    // unchecked, so names here must follow those in the form.
    template <typename T> T *child(const char *name) { return m_form->findChild<T *>(QString::fromLatin1(name)); }
    void click(const char *name) { child<QPushButton>(name)->click(); }
    QString status(const char *name) { return child<QLabel>(name)->text(); }

private slots:
    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        m_ctx = std::make_unique<AppContext>(m_file->dir() + "/salon.INI");
        m_file->openIn(m_ctx->db);
        const QString today = QDate::currentDate().toString("MM-dd");
        // 0013 has no phone number, and 0020 has both a number and today's birthday, so the
        // filters and the copying of numbers give different results.
        const QList<QStringList> members{{"0008", "会员甲", "13800138000", "01-01"},
                                         {"0013", "张三", "", today},
                                         {"0020", "李四", "13900139000", today}};
        for (const QStringList &m : members)
            m_ctx->db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[联系电话],[生日格式]) values(:k,:n,:t,:b)",
                           {{"k", m[0]}, {"n", m[1]}, {"t", m[2]}, {"b", m[3]}});
        m_server = std::make_unique<FakeGateway>();
        m_waits = std::make_unique<QObject>();
        // The object outlives a single test, so login and settings from the previous one are wiped
        // here.
        m_state = sms::State();
        m_state.url = m_server->url();
        m_state.signature = QStringLiteral("沃岚软件");
        // The form shares m_state with the test: tests change timeoutMs after this point and read
        // the login and settings back from it.
        m_form = std::make_unique<TfsdxForm>(*m_ctx, m_state);
        m_form->prepare();
        m_form->show();
    }
    void cleanup()
    {
        // The form goes first because it was built on m_ctx and m_state, and the context goes
        // before the file its database was opened from.
        m_form.reset();
        m_waits.reset();
        m_server.reset();
        m_ctx.reset();
        m_file.reset();
    }
    void loginAndLogout();
    void membersFiltersAndCopy();
    void numbersPage();
    void settingsAndClosing();
};

// Five login clicks lead to only three requests: success, wrong password and no answer. An empty
// account or password is refused before anything is sent, and logging out sends nothing either.
void TestFsdx::loginAndLogout()
{
    QCOMPARE(m_form->pages()->currentIndex(), int(TfsdxForm::AccountPage));
    QCOMPARE(status("loginState"), QStringLiteral("  登录状态：未登录"));
    QCOMPARE(child<QPlainTextEdit>("content")->toPlainText(), QStringLiteral("【沃岚软件】"));
    QCOMPARE(m_form->members()->shownCount(), 4);  // the walk-in row too

    // The spy must exist before the first click, or an early signal would go uncounted.
    QSignalSpy loggedIn(m_form.get(), &TfsdxForm::gatewayLoggedIn);
    QString box;
    answer(m_waits.get(), &box);
    click("login");
    QCOMPARE(box, QStringLiteral("用户账号不能为空！"));
    QVERIFY(m_server->requests.isEmpty());

    child<QLineEdit>("account")->setText("shop1");
    child<QLineEdit>("password")->setText("pw");
    m_server->queue(FakeGateway::ok("操作成功", "321"));
    click("login");
    QCOMPARE(child<QLabel>("loginResult")->text(), QStringLiteral("用户登录成功"));
    QCOMPARE(status("loginState"), QStringLiteral("  登录状态：已登录"));
    QCOMPARE(status("accountState"), QStringLiteral("  用户帐号：shop1"));
    QCOMPARE(status("remainingState"), QStringLiteral("  剩余条数：321条"));
    QVERIFY(m_state.loggedIn());
    QCOMPARE(loggedIn.count(), 1);

    // A later attempt that fails or times out replaces the success shown.
    m_server->queue(FakeGateway::ok("密码错误"));
    click("login");
    QCOMPARE(child<QLabel>("loginResult")->text(), QStringLiteral("密码错误！"));
    FakeGateway::Response silent;
    silent.silent = true;
    m_server->queue(silent);
    // Shortens the wait for the silent reply, so the timeout is reached after 300 ms.
    m_state.timeoutMs = 300;
    answer(m_waits.get(), &box);
    click("login");
    QCOMPARE(box, sms::kTimedOut);
    QCOMPARE(child<QLabel>("loginResult")->text(), sms::kTimedOut);
    child<QLineEdit>("password")->clear();
    answer(m_waits.get(), &box);
    click("login");
    QCOMPARE(box, QStringLiteral("用户密码不能为空！"));
    // The timeout text of the attempt before must be gone, even though this one stopped at the
    // input check.
    QVERIFY(child<QLabel>("loginResult")->text().isEmpty());
    QCOMPARE(m_server->requests.size(), 3);
    QCOMPARE(loggedIn.count(), 1);  // only a success tells of it

    click("logout");
    QCOMPARE(child<QLabel>("loginResult")->text(), QStringLiteral("用户已注销"));
    QVERIFY(child<QLineEdit>("account")->text().isEmpty());
    QVERIFY(child<QLineEdit>("password")->text().isEmpty());
    QCOMPARE(status("remainingState"), QStringLiteral("  剩余条数：0条"));
    QCOMPARE(m_server->requests.size(), 3);
}

void TestFsdx::membersFiltersAndCopy()
{
    auto *list = m_form->members();
    auto cards = [list] {
        QStringList out;
        for (int r = 0; r < list->shownCount(); ++r)
            out << list->text(r, "会员卡号");
        return out;
    };
    child<QLineEdit>("search")->setText("张");
    click("query");
    QCOMPARE(cards(), QStringList{"0013"});
    // Spaces around the text are ignored. The phone numbers of 0008 and 0020 contain 13 as well,
    // yet only card 0013 is found, so phones are not searched.
    child<QLineEdit>("search")->setText(" 13 ");  // card or name contains it
    click("query");
    QCOMPARE(cards(), QStringList{"0013"});

    QMenu *menu = child<QMenu>("advancedMenu");
    // The search field still holds 13, but 0008 appears: a menu filter replaces the search instead
    // of narrowing it.
    menu->actions()[0]->trigger();  // 显示所有有手机号的会员
    QCOMPARE(cards(), (QStringList{"0008", "0020"}));
    // 0013 is back although it has no number, so this filter does not build on the one before.
    menu->actions()[1]->trigger();  // 显示当天生日的会员
    QCOMPARE(cards(), (QStringList{"0013", "0020"}));

    child<QPlainTextEdit>("recipients")->setPlainText("13700137000");
    // The list shows 0013 and 0020 at this point. Only 0020 has a number, which goes on a new line
    // below the one already typed.
    click("memberSend");
    QCOMPARE(child<QPlainTextEdit>("recipients")->toPlainText(), QStringLiteral("13700137000\n13900139000"));
    QCOMPARE(m_form->pages()->currentIndex(), int(TfsdxForm::NumbersPage));
}

void TestFsdx::numbersPage()
{
    // The middle number has 10 digits instead of 11, so it is the one the check must report and
    // select.
    m_form->prepareNumbers("13800138000\n1390013900\n13700137000");
    QCOMPARE(m_form->pages()->currentIndex(), int(TfsdxForm::NumbersPage));
    auto *recipients = child<QPlainTextEdit>("recipients");
    QString box;
    answer(m_waits.get(), &box);
    click("checkNumbers");
    QCOMPARE(box, QStringLiteral("有不正确的手机号[1390013900]，请修改后再发送短信！"));
    QCOMPARE(recipients->textCursor().selectedText(), QStringLiteral("1390013900"));

    answer(m_waits.get(), &box);
    // The wrong number is still in the list, but the missing login is reported first and the form
    // turns to the account page.
    click("numbersSend");
    QCOMPARE(box, QStringLiteral("请先登录，然后再发送短信！"));
    QCOMPARE(m_form->pages()->currentIndex(), int(TfsdxForm::AccountPage));
    QVERIFY(m_server->requests.isEmpty());

    // Setting the state directly avoids a login request, so the counts below cover sending only.
    m_state.loginState = QStringLiteral("已登录");
    m_state.account = "shop1";
    m_state.password = "pw";
    recipients->setPlainText("13800138000\n13900139000");
    // Order matters: the first reply answers the send, the second the balance request that follows
    // it. Only the second carries an overage, the 98 shown afterwards.
    m_server->queue(FakeGateway::ok("操作成功"));
    m_server->queue(FakeGateway::ok("操作成功", "98"));
    answer(m_waits.get(), &box);
    click("numbersSend");
    QCOMPARE(box, QStringLiteral("短信发送成功！"));
    QCOMPARE(m_server->requests.size(), 2);
    // The line break between two numbers goes out as an encoded CR LF, %0D%0A.
    QVERIFY(m_server->requests[0].body.contains("&mobile=13800138000%0D%0A13900139000&content="));
    QVERIFY(m_server->requests[1].body.startsWith("action=overage&"));
    QCOMPARE(status("remainingState"), QStringLiteral("  剩余条数：98条"));

    // A send without reply may have gone out: the operator is told the result is unknown.
    FakeGateway::Response silent;
    silent.silent = true;
    m_server->queue(silent);
    m_state.timeoutMs = 300;
    answer(m_waits.get(), &box);
    click("numbersSend");
    QCOMPARE(box, sms::kSendTimedOut);
    QVERIFY(box.contains(QStringLiteral("发送结果未知")));
    QCOMPARE(m_server->requests.size(), 3);  // no balance request after it
}

// Two ways of saving are checked: the button writes the check boxes to the database, and closing
// writes the signature to the INI file. Loading a new state at the end proves that both can be
// read back.
void TestFsdx::settingsAndClosing()
{
    child<QCheckBox>("consumptionSms")->setChecked(true);
    QString box;
    answer(m_waits.get(), &box);
    click("saveSettings");
    QCOMPARE(box, QStringLiteral("短信设置保存成功！"));
    // Reads the table itself, so the test does not depend on the form's own view. The box left
    // unticked must be stored as off.
    const db::Rows r = m_ctx->db.query("select * from [短信设置]");
    QVERIFY(r.flag(0, "消费短信"));
    QVERIFY(!r.flag(0, "充值短信"));
    QVERIFY(m_state.consumptionSms);
    QVERIFY(!m_state.rechargeSms);

    child<QLineEdit>("signature")->setText(" 美丽店 ");
    // Closing alone must store the signature, trimmed of its spaces; saveSettings is not clicked
    // again.
    m_form->reject();
    QCOMPARE(m_state.signature, QStringLiteral("美丽店"));
    QCOMPARE(m_ctx->ini.sign(), QStringLiteral("美丽店"));
    QCOMPARE(m_form->members()->shownCount(), 0);  // released

    // what the next start reads
    const sms::State next = sms::loadState(m_ctx->db, m_ctx->ini);
    QCOMPARE(next.signature, QStringLiteral("美丽店"));
    // The test server's address was set only in memory, and closing must not save it, so the
    // default comes back.
    QCOMPARE(next.url, settings::kDefaultUrl);
    QVERIFY(next.consumptionSms);
    QVERIFY(!next.rechargeSms);
    QVERIFY(!next.loggedIn());
}

// Creates the QApplication that widgets need and runs the slots. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFsdx)
#include "tst_fsdx.moc"
