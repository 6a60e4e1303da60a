// The consumption page and its bill dialog, driven offscreen as the cashier
// drives them: lookup, refusals of "增加消费", a bill by barcode with its
// commission, a refused and then a cash checkout with receipt and SMS
// notice, and a hung bill taken up again.

#include "ConsumptionFixture.h"

#include "consumption/BillForm.h"
#include "consumption/CommissionForms.h"
#include "consumption/ConsumptionPage.h"
#include "consumption/GoodsChooser.h"
#include "consumption/PeerWindows.h"
#include "consumption/PriceForms.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "members/MemberPasswordForm.h"
#include "reports/ReportLayout.h"
#include "sms/SmsState.h"
#include "tests/TestSupport.h"
#include "tests/app/BoxCatcher.h"
#include "tests/goods/ModalDriver.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using consumption::Channel;

// ---- scripted neighbours: the payment dialogs and the exchange windows ----

namespace {
// Set by the constructor of Fixture and cleared by its destructor. The forwarding calls use it
// unchecked, so a Fixture must be alive for as long as a page or bill can ask for payment, and two
// must not exist at once.
fixture::ScriptedDialogs *g_payments = nullptr;

// Holds no state of its own: however many of these get created, their calls end in the one
// scripted object, where the test sets the answers and reads the call counts.
class ForwardingPayments : public consumption::PaymentDialogs {
public:
    std::optional<QString> cash(num::Money due) override { return g_payments->cash(due); }
    std::optional<consumption::JointInput> joint(num::Money x, num::Money d, bool s) override
    {
        return g_payments->joint(x, d, s);
    }
    std::optional<consumption::HangAnswer> hang(const consumption::HangRequest &r) override { return g_payments->hang(r); }
};
}  // namespace

namespace peerwindows {
// Defines the factory declared for the pages, so a checkout gets scripted answers and no real
// payment dialog opens. A program can hold one definition of this function, so nothing else linked
// into this test may define it too.
std::unique_ptr<consumption::PaymentDialogs> paymentDialogs(AppContext &, QWidget *)
{
    return std::make_unique<ForwardingPayments>();
}
// Opens no window and answers false to every request.
bool exchange(Exchange, AppContext &, const QString &, qint64, QWidget *) { return false; }
}  // namespace peerwindows

namespace {

// A seeded database, context and recorders for one test. Declare it before the page, so that the
// page, which works on ctx, is destroyed first. The preview hook captures this object's address,
// so it must stay where it was built.
struct Fixture {
    TestDatabase t;
    QTemporaryDir iniDir;
    // Built from the path of iniDir, so iniDir has to be declared above it: members are
    // initialised in declaration order.
    AppContext ctx{iniDir.path() + "/x.INI"};
    sms::State sms;
    fixture::ScriptedDialogs payments;
    QList<report::Document> previewed;

    Fixture()
    {
        g_payments = &payments;
        // Keeps each document passed to the preview, so tests can count the receipts and read
        // their copies, title lines and rows.
        report::setPreviewHook([this](const report::Document &d) { previewed << d; });
        // Must come before the seeding below, which writes through this connection.
        t.openIn(ctx.db);
        ctx.currentOperator = "超级用户";
        db::Database &db = ctx.db;
        fixture::addMember(db, {.card = "0008", .name = "会员甲", .balance = 35.5, .cumulative = 900, .points = 120,
                                .phone = "13800000008"});
        // The remaining count and the address are written directly; the lookup test expects them
        // back as "3次" and "花园路1号".
        db.exec("update [会员信息] set [剩余次数]=3,[联系地址]='花园路1号' where [会员卡号]='0008'");
        fixture::addMember(db, {.card = "0009", .name = "会员乙", .phone = "0008"});
        fixture::addMember(db, {.card = "0010", .name = "挂失者", .state = "不可用"});
        fixture::addMember(db, {.card = "0011", .name = "有密码", .balance = 10, .password = "123"});
        // Both bills carry the same date and time, so the newest-first order expected by the
        // lookup test cannot come from the date.
        for (const char *n : {"20240305001", "20240305002"})
            db.exec("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[消费日期],[消费金额],[付款方式],[结帐状态]) "
                    "values(:x,'0008','会员甲','2024-03-05 10:00:00',20,'现金','已结帐')",
                    {{"x", QString::fromLatin1(n)}});
        // Each old bill gets a single line with a goods name of its own, so the name in the goods
        // list tells which bill is selected. Both come to 20: 20 x 1 here, 10 x 2 below.
        db.exec("insert into [消费商品] ([消费编号],[会员卡号],[商品名称],[单价],[折扣率],[数量],[折后金额]) "
                "values('20240305001','0008','旧的面膜',20,1,1,20)");
        db.exec("insert into [消费商品] ([消费编号],[会员卡号],[商品名称],[单价],[折扣率],[数量],[折后金额]) "
                "values('20240305002','0008','新的精华',10,1,2,20)");
        // This number has no row in 会员消费, so the history shows two bills, not three. Being older
        // than any number given out today, it is expected ahead of a newly hung bill in the list.
        db.exec("insert into [挂帐单] ([挂帐单号],[挂帐时间],[挂帐金额],[会员卡号],[会员姓名]) "
                "values('20240301001','2024-03-01 09:00:00',15,'0008','会员甲')");
        // One product with stock and one service without, told apart at the desk by barcode. Only
        // the service carries a commission, so only its line is expected to open the commission
        // dialog.
        fixture::addGoods(db, {.number = "A01", .name = "补水面膜", .price = 30, .stock = 10, .barcode = "6901"});
        fixture::addGoods(db, {.number = "B01", .name = "面部护理", .price = 58, .category = "服务类", .stock = 0,
                               .commissionKind = 1, .commission = 10, .barcode = "6902"});
        fixture::addEmployee(db, "小王");
        fixture::addEmployee(db, "小李");
    }
    // The hook and the pointer both lead into this object, so they are dropped before its members
    // go away.
    ~Fixture()
    {
        report::setPreviewHook({});
        g_payments = nullptr;
    }
};

void showPage(ConsumptionPage &page)
{
    page.resize(1000, 640);
    page.show();
    // A failing QVERIFY returns from the function it stands in. Here that is the helper, so the
    // failure is recorded but the calling test goes on.
    QVERIFY(QTest::qWaitForWindowActive(&page));
}

// The offscreen platform does not hand the activation back when a box closes.
void activate(QWidget *w)
{
    w->activateWindow();
    // Activation arrives through the event loop, so the check is repeated while events are
    // processed; one immediate check could come too early.
    QTRY_VERIFY(w->isActiveWindow());
}

void enter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }

// Replaces what the field holds, since some come prefilled. The text goes in as key events, so
// handlers for user edits run as well, which setText() would not cause. Key clicks only suit Latin
// characters; Chinese text has to be set directly.
void type(QLineEdit *e, const QString &text)
{
    e->clear();
    QTest::keyClicks(e, text);
}

void lookUp(ConsumptionPage &page, const QString &text)
{
    type(page.lookupEdit(), text);
    enter(page.lookupEdit());
}

QString label(ConsumptionPage &page, const QString &name) { return page.dataLabel(name)->text(); }

// Reads one column of the rows on show, top to bottom, so a comparison with a list checks their
// order and number as well as their content.
QStringList column(RowsModel *m, const QString &name)
{
    QStringList out;
    for (int r = 0; r < m->shownCount(); ++r)
        out << m->text(r, name);
    return out;
}

// Books the commission of the next line: the first employee gets share.
void answerCommission(const QString &share, bool *done)
{
    // Arms a handler and returns; the dialog opens later, when the caller enters the goods. That
    // is why share is captured by value, while the flag behind done must outlive the dialog.
    whenModal<TygtcForm>([share, done](TygtcForm *f) {
        // Armed before the add button is clicked, because that click opens the share dialog and
        // there would be no later chance to answer it.
        whenModal<TtcszForm>([share](TtcszForm *s) {
            s->shareEdit()->setText(share);
            s->findChild<QPushButton *>("confirmButton")->click();
        });
        f->addButton()->click();
        f->findChild<QPushButton *>("confirmButton")->click();
        *done = true;
    });
}

}  // namespace

// Each test builds its own Fixture and page, so no rows or answers carry over. The only thing they
// share is the watchdog, which is started before and stopped after every test.
class TestConsumptionWindows : public QObject {
    Q_OBJECT
private slots:
    void init() { m_watchdog.start(); }
    // The watchdog's report has to be empty. Any text in it fails the test here, even if every
    // check in the body passed.
    void cleanup() { QCOMPARE(m_watchdog.stop(), QString()); }

    void lookupFillsLabelsAndLists_data();
    void lookupFillsLabelsAndLists();
    void unknownNumberKeepsTheMember();
    void newBillRefusals_data();
    void newBillRefusals();
    void walkInOpensWithoutPassword();
    void billFollowsTheCardAtAnotherDesk();
    void barcodeBillPaidInCash();
    void hungBillTakenUpAndSettled();
    void chooserPriceChangeAndRemovalFollowTheTotal();
    void reprintFromTheMenuKey();
    void billDialogFitsWithTheGoodsPanel();

private:
    ModalWatchdog m_watchdog;
};

void TestConsumptionWindows::lookupFillsLabelsAndLists_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("card");
    // Member 0009's telephone is 0008: the card number wins.
    QTest::newRow("card number") << "0008" << "0008";
    // The blanks around the number are deliberate: the lookup has to ignore them and still find
    // the member.
    QTest::newRow("telephone") << " 13800000008 " << "0008";
}

void TestConsumptionWindows::lookupFillsLabelsAndLists()
{
    QFETCH(QString, typed);
    QFETCH(QString, card);
    Fixture f;
    ConsumptionPage page(f.ctx);
    page.reset();
    showPage(page);
    lookUp(page, typed);

    QCOMPARE(page.currentCard(), card);
    QCOMPARE(label(page, "nameValue"), QString("会员甲"));
    QCOMPARE(label(page, "pointsValue"), QString("120分"));
    // The labels show the amount without padding it to two decimals, unlike the amount field of
    // the bill, which shows 88 as "88.00".
    QCOMPARE(label(page, "balanceValue"), QString("35.5元"));
    QCOMPARE(label(page, "countsValue"), QString("3次"));
    QCOMPARE(label(page, "totalValue"), QString("900元"));
    QCOMPARE(label(page, "addressValue"), QString("花园路1号"));
    QCOMPARE(label(page, "stateValue"), QString("可用"));
    QVERIFY(page.dataLabel("stateValue")->styleSheet().contains("#0000ff"));
    // A successful lookup leaves the field empty, ready for the next card.
    QVERIFY(page.lookupEdit()->text().isEmpty());

    // Newest bill first, its goods beside it; moving down shows the other's.
    QCOMPARE(column(page.historyModel(), "消费编号"), (QStringList{"20240305002", "20240305001"}));
    QCOMPARE(column(page.goodsModel(), "商品名称"), QStringList{"新的精华"});
    // The list starts on its first row after a lookup, so a single Down reaches the older bill.
    QTest::keyClick(page.historyList(), Qt::Key_Down);
    QCOMPARE(column(page.goodsModel(), "商品名称"), QStringList{"旧的面膜"});
    QCOMPARE(column(page.hangBillsModel(), "挂帐单号"), QStringList{"20240301001"});

    // An unusable card is shown, in red.
    lookUp(page, "0010");
    QCOMPARE(label(page, "stateValue"), QString("不可用"));
    QVERIFY(page.dataLabel("stateValue")->styleSheet().contains("#ff0000"));
    // Member 0010 has no bills of any kind, so both lists must be emptied here; rows left over
    // from 0008 would show up as a count above zero.
    QCOMPARE(page.historyModel()->shownCount(), 0);
    QCOMPARE(page.hangBillsModel()->shownCount(), 0);
}

void TestConsumptionWindows::unknownNumberKeepsTheMember()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    page.reset();
    showPage(page);
    lookUp(page, "0008");
    // Created after the successful lookup, so it holds only what the unknown number causes.
    BoxCatcher boxes;
    lookUp(page, "13999999999");
    QCOMPARE(boxes.texts(), QStringList{"该会员卡号或联系电话不存在！"});
    // value(0) yields a default entry when no box was caught, so a missing box shows as a failed
    // comparison and not as an access past the end.
    QCOMPARE(boxes.boxes.value(0).icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes.value(0).title, QString("提示信息"));
    QCOMPARE(page.currentCard(), QString("0008"));
    QCOMPARE(page.historyModel()->shownCount(), 2);

    // "清除信息" empties everything again.
    page.findChild<QPushButton *>("clearMember")->click();
    QVERIFY(page.currentCard().isEmpty());
    QVERIFY(label(page, "nameValue").isEmpty());
    QCOMPARE(page.historyModel()->shownCount(), 0);
}

void TestConsumptionWindows::newBillRefusals_data()
{
    QTest::addColumn<QString>("who");  // typed in the lookup; "散客" for the walk-in button
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("asksPassword");
    QTest::addColumn<QString>("message");
    QTest::newRow("nobody open") << "" << "超级用户" << false << "不能增加消费，请选择会员！";
    QTest::newRow("card not usable") << "0010" << "超级用户" << false << "该会员卡不可用，不能消费！";
    // The handler in the test cancels the password dialog; cancelling is answered with the same
    // message as a wrong password.
    QTest::newRow("password not given") << "0011" << "超级用户" << true << "密码错误，请重新输入！";
    // The walk-in row has no password by default, as walkInOpensWithoutPassword relies on; the
    // test body sets one.
    QTest::newRow("walk-in row with a password") << "散客" << "超级用户" << true << "密码错误，请重新输入！";
    QTest::newRow("no permission") << "0008" << "收银员" << false << "对不起，您无权进行增加消费操作！";
}

void TestConsumptionWindows::newBillRefusals()
{
    QFETCH(QString, who);
    QFETCH(QString, op);
    QFETCH(bool, asksPassword);
    QFETCH(QString, message);
    Fixture f;
    f.ctx.currentOperator = op;
    // This and the password below are written for every data row, but each matters to one only:
    // the zero permission to the operator 收银员, the password to card 0000.
    f.ctx.db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','增加消费',0)");
    f.ctx.db.exec("update [会员信息] set [会员密码]='9' where [会员卡号]='0000'");
    ConsumptionPage page(f.ctx);
    page.reset();
    if (who == "散客")
        page.button("散客消费")->click();
    else if (!who.isEmpty())
        lookUp(page, who);

    // An unexpected password dialog is closed by the watchdog and fails the test.
    QString title;
    // Armed only for the rows that expect a password.
    if (asksPassword)
        whenModal<ThymmForm>([&title](ThymmForm *p) {
            title = p->windowTitle();
            p->reject();
        });
    BoxCatcher boxes;
    page.button("增加消费")->click();
    QCOMPARE(boxes.texts(), QStringList{message});
    // The title is filled in only by the handler, so this also proves that the dialog appeared
    // when it was due.
    QCOMPARE(title, asksPassword ? QString("验证密码") : QString());
    QVERIFY(!page.billForm()->isVisible());
}

void TestConsumptionWindows::walkInOpensWithoutPassword()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    page.reset();
    showPage(page);
    // F4 in the lookup field does the same as the "散客消费" button: it opens card 0000.
    QTest::keyClick(page.lookupEdit(), Qt::Key_F4);
    QCOMPARE(page.currentCard(), QString("0000"));
    QCOMPARE(label(page, "nameValue"), QString("无卡客户"));
    QCOMPARE(label(page, "otherValue"), QString("所有的散客都用该卡号消费"));

    bool shown = false;
    // A failing check in here leaves only the handler, not the test, and skips the closing click
    // at its end.
    whenModal<TzjhyxfForm>([&shown](TzjhyxfForm *bill) {
        shown = true;
        QCOMPARE(bill->windowTitle(), QString("会员消费"));
        QCOMPARE(bill->memberLabel("cardValue")->text(), QString("0000"));
        QCOMPARE(bill->memberLabel("levelValue")->text(), QString("无卡客户(1折)"));
        QVERIFY(bill->channelButton(Channel::Cash)->isChecked());
        // A walk-in customer cannot pay from a card balance, so that channel is disabled and cash
        // is preselected.
        QVERIFY(!bill->channelButton(Channel::StoredValue)->isEnabled());
        QCOMPARE(bill->amountTotalLabel()->text(), QString("0.00元"));
        // The focus settles only once events are processed, hence the repeated check.
        QTRY_COMPARE(QApplication::focusWidget(), bill->entryEdit());
        // Nothing to charge yet.
        BoxCatcher boxes;
        bill->button("收费确定")->click();
        QCOMPARE(boxes.texts(), QStringList{"请选择消费商品！"});
        QVERIFY(bill->isVisible());
        bill->button("关闭返回")->click();
    });
    QTest::keyClick(page.lookupEdit(), Qt::Key_F2);
    // Without this flag the test would pass even if F2 opened nothing, since the checks above live
    // in the handler.
    QVERIFY(shown);
    // Closing a bill without charging must leave no sales record behind.
    QVERIFY(!f.ctx.db.exists("select 1 from [会员消费] where [会员卡号]='0000'"));
}

void TestConsumptionWindows::billFollowsTheCardAtAnotherDesk()
{
    Fixture f;
    if (!f.t.onServer())
        QSKIP("another desk's commits reach this one through a server");
    // A second connection to the same database plays the other desk.
    db::Database other;
    f.t.openIn(other);
    ConsumptionPage page(f.ctx);
    page.reset();
    showPage(page);
    lookUp(page, "0008");
    bool shown = false;
    whenModal<TzjhyxfForm>([&](TzjhyxfForm *bill) {
        shown = true;
        QCOMPARE(bill->memberLabel("balanceValue")->text(), QString("35.5元"));
        {
            // The new figures and the notice about them go into one transaction, so the reader
            // cannot be told of a change before it can see it. The notice names the card, which
            // lets the bill tell its own member from others.
            db::Transaction t(other);
            other.exec("update [会员信息] set [卡内余额]=135.5,[会员积分]=130 where [会员卡号]='0008'");
            other.changed(Changes::Kind::Member, "0008");
            t.commit();
        }
        // Polls for up to a second while events run; the notice cannot be handled unless the event
        // loop gets its turn.
        QTRY_COMPARE_WITH_TIMEOUT(bill->memberLabel("balanceValue")->text(), QString("135.5元"), 1000);
        QCOMPARE(bill->memberLabel("pointsValue")->text(), QString("130分"));
        // Another card's change leaves the figures as they are.
        {
            db::Transaction t(other);
            other.exec("update [会员信息] set [卡内余额]=1 where [会员卡号]='0009'");
            other.changed(Changes::Kind::Member, "0009");
            t.commit();
        }
        // That nothing changes cannot be polled for, so this waits a fixed time for the notice to
        // arrive before looking. A bill that took over the other card's figures would show 1 here.
        QTest::qWait(300);
        QCOMPARE(bill->memberLabel("balanceValue")->text(), QString("135.5元"));
        bill->button("关闭返回")->click();
    });
    QTest::keyClick(page.lookupEdit(), Qt::Key_F2);
    QVERIFY(shown);
}

void TestConsumptionWindows::barcodeBillPaidInCash()
{
    Fixture f;
    f.sms.consumptionSms = true;  // and not logged in
    // More than the 88 due, so the cash dialog's answer covers the bill. The record must still
    // hold 88 as cash, not the 100 handed over.
    f.payments.cashAnswer = "100";
    ConsumptionPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reset();
    showPage(page);
    lookUp(page, "0008");

    // Results seen inside the dialog are stored and compared after it has closed. A failing
    // comparison in the handler would skip the steps that finish the bill.
    QString refusedWhileOpen;
    int linesAfterRefusal = -1;
    bool commissionBooked = false;
    BoxCatcher boxes;
    whenModal<TzjhyxfForm>([&](TzjhyxfForm *bill) {
        activate(bill);
        type(bill->entryEdit(), "6901");
        enter(bill->entryEdit());
        // Armed before the second barcode is entered, because Enter on a goods with commission
        // opens the dialog at once. The first barcode needs no answer.
        answerCommission("6", &commissionBooked);
        type(bill->entryEdit(), "6902");
        enter(bill->entryEdit());
        QCOMPARE(bill->linesModel()->shownCount(), 2);
        // 30 for the product and 58 for the service make 88.
        QCOMPARE(bill->amountTotalLabel()->text(), QString("88元"));
        QCOMPARE(bill->billAmountEdit()->text(), QString("88.00"));
        QVERIFY(bill->entryEdit()->text().isEmpty());
        // The card is chosen (balance 35.5) but does not cover the bill.
        QVERIFY(bill->channelButton(Channel::StoredValue)->isChecked());
        bill->button("收费确定")->click();
        // Stays empty if the bill closed instead of staying open, so the later comparison fails in
        // that case too.
        refusedWhileOpen = bill->isVisible() ? boxes.texts().value(0) : QString();
        linesAfterRefusal = bill->linesModel()->shownCount();
        bill->channelButton(Channel::Cash)->click();
        type(bill->copiesEdit(), "2");
        activate(bill);
        // F9 charges the bill, as the "收费确定" button does.
        QTest::keyClick(bill, Qt::Key_F9);
    });
    page.button("增加消费")->click();

    QCOMPARE(refusedWhileOpen, QString("会员卡内余额不足，请选择其它消费方式！"));
    QCOMPARE(linesAfterRefusal, 2);
    QVERIFY(commissionBooked);
    QCOMPARE(f.payments.cashCalls, 1);
    // Exactly these two boxes in this order: the refused card payment, then the notice that no
    // message could be sent. The second does not stop the checkout, whose record is checked below.
    QCOMPARE(boxes.texts(), (QStringList{"会员卡内余额不足，请选择其它消费方式！", "请先登录再发短信！"}));

    // The record, its lines, the stock of the product and the commission share.
    const db::Rows rec = f.ctx.db.query("select * from [会员消费] where [会员卡号]='0008' order by [消费编号] desc");
    // Two seeded bills and the new one. Numbers begin with the date, so descending order puts
    // today's first.
    QCOMPARE(rec.count(), 3);
    const QString number = rec.text(0, "消费编号");
    QCOMPARE(number.left(8), QDate::currentDate().toString("yyyyMMdd"));
    QCOMPARE(rec.number(0, "消费金额"), 88.0);
    QCOMPARE(rec.text(0, "付款方式"), QString("现金"));
    QCOMPARE(rec.number(0, "现金"), 88.0);
    QCOMPARE(rec.text(0, "结帐状态"), QString("已结帐"));
    // Sorted by the row key to get the lines in the order they were entered.
    const db::Rows lines =
        f.ctx.db.query("select [商品编号],[数量],[折后金额] from [消费商品] where [消费编号]=:x order by " + f.ctx.db.rowKey(), {{"x", number}});
    QCOMPARE(lines.count(), 2);
    QCOMPARE(lines.text(0, "商品编号"), QString("A01"));
    QCOMPARE(lines.text(1, "商品编号"), QString("B01"));
    // One sold from a stock of 10 leaves 9. The service starts at 0 and must stay there, not drop
    // to -1.
    QCOMPARE(fixture::stockOf(f.ctx.db, "A01"), 9.0);
    QCOMPARE(fixture::stockOf(f.ctx.db, "B01"), 0.0);
    const db::Rows shares = f.ctx.db.query("select * from [员工提成] where [消费编号]=:x", {{"x", number}});
    QCOMPARE(shares.count(), 1);
    QCOMPARE(shares.text(0, "员工姓名"), QString("小王"));
    // The share typed in the dialog is what gets stored, not the 10 set on the goods.
    QCOMPARE(shares.number(0, "提成比例"), 6.0);

    // The page shows the new bill first and the member's new figures.
    QCOMPARE(page.historyModel()->text(0, "消费编号"), number);
    QCOMPARE(column(page.goodsModel(), "商品名称"), (QStringList{"补水面膜", "面部护理"}));
    // The cumulative total grows by the bill, 900 + 88 = 988, while a cash payment leaves the card
    // balance as it was.
    QCOMPARE(label(page, "totalValue"), QString("988元"));
    QCOMPARE(label(page, "balanceValue"), QString("35.5元"));

    // The receipt went to the preview with the copies typed.
    QCOMPARE(f.previewed.size(), 1);
    QCOMPARE(f.previewed[0].copies, 2);
    QCOMPARE(f.previewed[0].rows.size(), 2);
    // The title lines are searched for the text, so the test does not depend on where in the title
    // it stands.
    bool memberLine = false;
    for (const report::Line &l : f.previewed[0].title)
        memberLine = memberLine || l.text == "会员姓名：会员甲(0008)";
    QVERIFY(memberLine);
}

void TestConsumptionWindows::hungBillTakenUpAndSettled()
{
    Fixture f;
    // The seeded 35.5 would cover this bill of 30; with 0 the card cannot pay it.
    f.ctx.db.exec("update [会员信息] set [卡内余额]=0 where [会员卡号]='0008'");
    // The name and the last entry come back later: the name on both receipts, the last as the
    // remark of the bill when it is taken up.
    f.payments.hangAnswer = consumption::HangAnswer{"李四", "13900000000", "河边", "下周付"};
    f.payments.cashAnswer = "30";
    ConsumptionPage page(f.ctx);
    page.reset();
    showPage(page);
    lookUp(page, "0008");

    whenModal<TzjhyxfForm>([](TzjhyxfForm *bill) {
        type(bill->entryEdit(), "6901");
        enter(bill->entryEdit());
        bill->channelButton(Channel::Hang)->click();
        bill->button("收费确定")->click();
    });
    page.button("增加消费")->click();
    QCOMPARE(f.payments.hangCalls, 1);
    const QString number = page.historyModel()->text(0, "消费编号");
    QCOMPARE(f.ctx.db.scalar("select [结帐状态] from [会员消费] where [消费编号]=:x", {{"x", number}}).toString(),
             QString("挂单"));
    QCOMPARE(column(page.hangBillsModel(), "挂帐单号"), (QStringList{"20240301001", number}));
    // The receipt names the customer typed in the hang dialog.
    QCOMPARE(f.previewed.size(), 1);
    bool hangName = false;
    for (const report::Line &l : f.previewed[0].title)
        hangName = hangName || l.text == "会员姓名：李四(0008)";
    QVERIFY(hangName);

    // "取单" on the new hang bill: settle mode, lines fixed, paid in cash.
    page.subPages()->setCurrentIndex(3);
    // Row 0 is the seeded hang bill and row 1 the one just made; Enter below acts on the current
    // row.
    page.hangBillsList()->setCurrentIndex(page.hangBillsModel()->index(1, 0));
    bool settleMode = false;
    whenModal<TzjhyxfForm>([&settleMode](TzjhyxfForm *bill) {
        activate(bill);
        // All conditions are folded into one flag so that F9 is reached whatever they give and the
        // bill can finish. The flag is checked once the dialog has closed.
        settleMode = !bill->entryEdit()->isEnabled() && !bill->button("浏览")->isEnabled() &&
                     !bill->billAmountEdit()->isEnabled() && !bill->channelButton(Channel::Hang)->isEnabled() &&
                     bill->channelButton(Channel::Cash)->isChecked() && bill->linesModel()->shownCount() == 1 &&
                     bill->billAmountEdit()->text() == "30.00" && bill->remarkEdit()->text() == "下周付";
        QTest::keyClick(bill, Qt::Key_F9);
    });
    QTest::keyClick(page.hangBillsList(), Qt::Key_Return);
    QVERIFY(settleMode);
    QCOMPARE(f.payments.cashCalls, 1);
    QCOMPARE(f.ctx.db.scalar("select [结帐状态] from [会员消费] where [消费编号]=:x", {{"x", number}}).toString(),
             QString("已结帐"));
    QCOMPARE(f.ctx.db.scalar("select [现金] from [会员消费] where [消费编号]=:x", {{"x", number}}).toDouble(), 30.0);
    // Settling takes the bill off the list, leaving only the seeded one, which is now at row 0 for
    // the deletion below.
    QCOMPARE(column(page.hangBillsModel(), "挂帐单号"), QStringList{"20240301001"});
    // Settling prints the sales receipt of the paid bill, as a checkout does.
    QCOMPARE(f.previewed.size(), 2);
    QStringList settled;
    for (const report::Line &l : f.previewed[1].title)
        settled << l.text;
    // On failure all title lines are printed, since the condition alone would not tell which one
    // is missing.
    QVERIFY2(settled.contains("付款金额：￥30.00(现金)") && settled.contains("会员姓名：李四(0008)") &&
                 settled.contains("销 售 单"),
             qPrintable(settled.join('|')));

    // Delete on the list removes the other hang bill after the question.
    page.hangBillsList()->setCurrentIndex(page.hangBillsModel()->index(0, 0));
    BoxCatcher boxes;
    QTest::keyClick(page.hangBillsList(), Qt::Key_Delete);
    QCOMPARE(boxes.texts(), QStringList{"删除该单据将无法恢复，确定删除吗？"});
    QCOMPARE(page.hangBillsModel()->shownCount(), 0);
    // An empty table shows that settling had removed its row from 挂帐单 too, not just from the list.
    QCOMPARE(fixture::count(f.ctx.db, "挂帐单"), 0);
}

void TestConsumptionWindows::chooserPriceChangeAndRemovalFollowTheTotal()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    page.reset();
    showPage(page);
    lookUp(page, "0008");

    // Readings are gathered in the order of the steps and compared in one go at the end, so a
    // wrong value does not stop the dialogs halfway. A new step needs its entry at the same place
    // in the expected list.
    QStringList seen;
    whenModal<TzjhyxfForm>([&](TzjhyxfForm *bill) {
        activate(bill);
        // "浏览": narrowed to one goods, Enter to the list, Enter adds it.
        whenModal<TxzxfspForm>([&](TxzxfspForm *chooser) {
            chooser->filterEdit()->setText("面膜");  // typed through the input method
            // Of the two goods only 补水面膜 contains the text; 面部护理 does not.
            seen << QString::number(chooser->goodsModel()->shownCount());
            enter(chooser->filterEdit());
            enter(chooser->goodsList());
            seen << chooser->amountTotalEdit()->text();
            chooser->findChild<QPushButton *>("backButton")->click();
        });
        QTest::keyClick(bill, Qt::Key_F5);
        seen << bill->amountTotalLabel()->text() << bill->billAmountEdit()->text();

        // "修改单价及折扣": leaving the rate sets the price.
        whenModal<TxgdjForm>([&](TxgdjForm *change) {
            type(change->rateEdit(), "0.5");
            // Moving the focus away from the rate is what triggers the calculation: 30 x 0.5 =
            // 15.00. The price must be read after this step.
            change->priceEdit()->setFocus();
            seen << change->priceEdit()->text();
            change->findChild<QPushButton *>("confirmButton")->click();
        });
        bill->changeLine();
        seen << bill->billAmountEdit()->text();

        // Delete on the lines asks first.
        BoxCatcher boxes;
        QTest::keyClick(bill->linesList(), Qt::Key_Delete);
        seen << boxes.boxes.value(0).title + ":" + boxes.boxes.value(0).text;
        seen << QString::number(bill->linesModel()->shownCount()) << bill->billAmountEdit()->text();
        bill->button("关闭返回")->click();
    });
    page.button("增加消费")->click();
    QCOMPARE(seen, (QStringList{"1", "30.00", "30.00元", "30.00", "15.00", "15.00", "删除:是否要删除该商品？", "0",
                                "0.00"}));
    // Cancelling must leave nothing in the working table of bill lines, and the count below is
    // still the two seeded bills.
    QVERIFY(!f.ctx.db.exists("select 1 from [临时消费商品]"));
    QCOMPARE(fixture::count(f.ctx.db, "会员消费"), 2);
}

void TestConsumptionWindows::reprintFromTheMenuKey()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    page.reset();
    showPage(page);
    lookUp(page, "0008");
    page.historyList()->setFocus();
    QTest::keyClick(page.historyList(), Qt::Key_Down);  // the older bill

    // Scheduled before the event is sent, because the open menu holds up sendEvent() until it is
    // closed. The callback then runs inside the menu's own event loop. If no menu came up it does
    // nothing, and the receipt count below fails.
    QTimer::singleShot(50, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == "打印小票")
                menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // A menu opened by key has no useful mouse position. The point (0, 0) lies away from the
    // second row, so the menu has to go by the current row, and the receipt must be that of the
    // older bill.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0));
    QApplication::sendEvent(page.historyList(), &menuKey);

    QCOMPARE(page.historyList()->currentIndex().row(), 1);
    QCOMPARE(f.previewed.size(), 1);
    QCOMPARE(f.previewed[0].copies, 1);
    QCOMPARE(f.previewed[0].rows.value(0).value(0), QString("旧的面膜"));
}

// On a 1366 x 768 screen (about 700 usable) the bill dialog keeps its size
// while the goods panel is open and is as it was once the panel closes.
void TestConsumptionWindows::billDialogFitsWithTheGoodsPanel()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    page.reset();
    showPage(page);
    lookUp(page, "0008");
    QSize before, withPanel, after;
    int frameHeight = 0;
    whenModal<TzjhyxfForm>([&](TzjhyxfForm *bill) {
        activate(bill);
        before = bill->size();
        // Taken with the window frame, as the title bar uses up screen height too.
        frameHeight = bill->frameGeometry().height();
        bill->button("查询")->click();
        QVERIFY(bill->findChild<QTableView *>("panelList")->isVisible());
        // Layout changes are applied through posted events, so these must be processed before the
        // size is read; the same holds after the panel closes.
        QCoreApplication::processEvents();
        withPanel = bill->size();
        // Escape on the panel list must close the panel only. The bill stays open and is closed by
        // reject() further down.
        QTest::keyClick(bill->findChild<QTableView *>("panelList"), Qt::Key_Escape);
        QVERIFY(!bill->findChild<QTableView *>("panelList")->isVisible());
        QCoreApplication::processEvents();
        after = bill->size();
        bill->reject();
    });
    page.button("增加消费")->click();
    QVERIFY(frameHeight <= 700);
    // A few pixels of growth are allowed while the panel is open, but once it closes the size must
    // match exactly.
    QVERIFY2(withPanel.height() <= before.height() + 8, qPrintable(QString::number(withPanel.height())));
    QCOMPARE(after, before);
}

// Provides main() with an application object for widgets and runs the slots of the class. The moc
// include below is needed because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestConsumptionWindows)
#include "tst_consumption_windows.moc"
