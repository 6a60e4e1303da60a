// The recharge windows as the staff use them: "会员续费" from a bill whose
// balance is short (the bill then pays from the card), the live bonus, the
// remembered print choice, the SMS reaching the gateway; "会员计次充值" from
// the member page with the count item dialog; a package defined, chosen and
// sold; and the three receipts rendered to PDF and read back.
// RECHARGE_SHOTS=<folder> saves a picture of every window on the way.

#include "consumption/BillForm.h"
#include "consumption/ConsumptionPage.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "members/MemberListPage.h"
#include "reports/ReportLayout.h"
#include "reports/TVarnPreview.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "stored_value/CountItemForm.h"
#include "stored_value/PackageForms.h"
#include "stored_value/RechargeForms.h"
#include "stored_value/RechargeReceipts.h"
#include "tests/TestSupport.h"
#include "tests/app/BoxCatcher.h"
#include "tests/consumption/ConsumptionFixture.h"
#include "tests/goods/ModalDriver.h"
#include "tests/sms/FakeGateway.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTableView>
#include <QtTest>

using consumption::Channel;

namespace {

// Does nothing unless RECHARGE_SHOTS is set, so a normal run writes no pictures. The result of
// save() is not checked: a folder that does not exist costs the picture, not the test.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("RECHARGE_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name + ".png");
}

// activateWindow() is only a request to the window system, so this waits until the window really
// is active. A failed QTRY_VERIFY returns from this helper alone; the calling handler goes on.
void activate(QWidget *w)
{
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
}

// Replaces the whole content of the field. ASCII text goes in as key presses, so validators and
// textEdited handlers run as they do for staff; other text goes through setText, which emits
// textChanged but not textEdited.
void type(QLineEdit *e, const QString &text)
{
    e->clear();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(e, text);
    else
        e->setText(text);  // the test keyboard types ASCII only
}

// Looks a button up by object name and gives null when there is none. Callers click the result
// directly, so renaming a button in a form means renaming it here too.
QPushButton *named(QWidget *w, const QString &name) { return w->findChild<QPushButton *>(name); }

// The world most tests start from: a test database opened in ctx.db, an INI file in a temporary
// folder, a fake SMS gateway and a list of the documents sent to preview. Member order matters:
// iniDir must come before ctx, whose initializer uses its path, and is destroyed after it.
struct Fixture {
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + "/x.INI"};
    FakeGateway gateway;
    sms::State sms;
    QList<report::Document> previewed;

    Fixture()
    {
        // Collects each document handed to the hook, so a test can check which receipts were
        // produced and in what order. The lambda holds this, which ties the hook to the fixture's
        // lifetime.
        report::setPreviewHook([this](const report::Document &d) { previewed << d; });
        t.openIn(ctx.db);
        ctx.currentOperator = "超级用户";
        auto &db = ctx.db;
        // The method credits 1.1 times the money paid: 1000 paid gives 1100 credited, a bonus of
        // 100. The amounts expected in the tests below follow from this factor.
        db.exec("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[优惠量],[累计消费],[转换现金],[优惠说明],[优惠编号]) "
                "values('02','充值九折','存款优惠',1.1,0,0,'实际款=所付存款*1.1',1)");
        // The balance of 20 is chosen to be short of the 88 charged for goods 0005, which is what
        // makes the recharge from the bill necessary.
        fixture::addMember(db, {.card = "0008", .name = "会员甲", .method = "充值九折", .balance = 20, .points = 5,
                                .phone = "13800000008"});
        // The package test picks these two by their row in the goods list, 0 for 0005 and 1 for
        // 0007, so adding goods or changing their numbers can shift its rows.
        fixture::addGoods(db, {.number = "0005", .name = "面部护理", .price = 88, .category = "服务类", .barcode = "6905"});
        fixture::addGoods(db, {.number = "0007", .name = "肩颈按摩", .price = 60, .category = "服务类"});
        sms.url = gateway.url();
        sms.signature = "沃岚软件";
        sms.account = "shop";
        sms.password = "pw";
        // The state of an account that is logged in with 10 messages left. The failure test
        // compares against this same "10", and the package test turns rechargeSms off again.
        sms.loginState = "已登录";
        sms.remaining = "10";
        sms.rechargeSms = true;
    }
    // The hook captured this, so it must be cleared before the fixture goes, or a later preview
    // would write into a destroyed list.
    ~Fixture() { report::setPreviewHook({}); }

    QString lastSms() const
    {
        // last() needs a non-empty list; with no request the result is an empty string and the
        // caller's comparison fails normally.
        if (gateway.requests.isEmpty())
            return {};
        // The request body is GBK bytes; read as UTF-8 the Chinese text would not match.
        QStringDecoder d("GBK");
        return d.decode(gateway.requests.last().body);
    }
};

// PDF sizes are in points, 72 to the inch, and an inch is 25.4 mm: a 58 mm wide receipt is about
// 164.4 points.
constexpr double kPtPerMm = 72.0 / 25.4;

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // False both when the program cannot be started and when it runs over 20 seconds. The empty
    // result then fails the caller's checks; the exit code and standard error are not looked at.
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF text layer gives full-width signs as their compatibility forms.
QString plain(QString s)
{
    // NFKC turns the full-width colon into ":" and "￥" into "¥", which is why the expected texts
    // are written with those forms.
    s = s.normalized(QString::NormalizationForm_KC);
    // NFKC leaves these radical code points alone, though they look like the ordinary characters,
    // and 0x6236 is a variant of 户. Expected and extracted text both pass through here, so both
    // sides end up with the same form.
    for (const auto &[from, to] : QList<QPair<char16_t, char16_t>>{{0x2EDA, u'页'}, {0x2ED4, u'门'}, {0x2EC5, u'见'},
                                                                   {0x2EC9, u'贝'}, {0x2ECB, u'车'}, {0x2EE2, u'马'},
                                                                   {0x6236, u'户'}})
        s.replace(QChar(from), QChar(to));
    // Column spacing from pdftotext is layout, not content, so all white space goes: "2026-03-07
    // 14:05" becomes "2026-03-0714:05", as the expected texts have it.
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Bands of pixel rows that are dotted rules across the page: many short dark
// runs spread from margin to margin, none long (a text row always has a long
// stroke, a solid rule is one run).
int dottedRules(const QImage &page)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < page.height(); ++y) {
        // Measured afresh for each pixel row: the number of dark runs, the current and the longest
        // run, and the first and last dark column. With no dark pixel first and last stay -1 and
        // runs stays 0, so the row cannot count as dotted.
        int runs = 0, run = 0, longest = 0, first = -1, last = -1;
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128) {
                run += 1;
                if (run == 1)
                    ++runs;
                longest = std::max(longest, run);
                first = first < 0 ? x : first;
                last = x;
            } else {
                run = 0;
            }
        }
        // At the 200 dpi used below, a 58 mm page is about 457 pixels wide, so the dots must span
        // more than about 365 pixels and no run may exceed 6 pixels, about 0.76 mm. Another
        // resolution needs other limits.
        const bool dotted = runs >= 30 && longest <= 6 && last - first > page.width() * 0.8;
        if (dotted && !inBand)
            ++bands;
        // Neighbouring dotted rows belong to one band, so a rule whose dots are three pixels tall
        // counts once, not three times.
        inBand = dotted;
    }
    return bands;
}

}  // namespace

// QtTest runs the private slots as tests, and the _data slot feeds its rows to the slot of the
// same name. The window tests each build their own Fixture, so no records or settings are meant to
// pass from one to the next.
class TestRechargeWindows : public QObject {
    Q_OBJECT
private slots:
    void billRechargeThenPaysFromTheCard();
    void printChoiceIsRemembered();
    void smsFailureKeepsTheRecharge();
    void countRechargeFromTheMemberPage();
    void packageDefinedChosenAndSold();
    void receiptsReadBack_data();
    void receiptsReadBack();
};

void TestRechargeWindows::billRechargeThenPaysFromTheCard()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reset();
    page.resize(1000, 640);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.lookupEdit()->setText("0008");
    QTest::keyClick(page.lookupEdit(), Qt::Key_Return);
    QCOMPARE(page.currentCard(), QString("0008"));

    BoxCatcher boxes;
    // The checks inside a handler count for nothing if its dialog never opens, so each handler
    // raises a flag that is checked after the click.
    bool billSeen = false, rechargeSeen = false;
    // The handler is armed before the click that opens the dialog, because the click does not
    // return until the modal dialog has closed. The same holds for each nested dialog here.
    whenModal<TzjhyxfForm>([&](TzjhyxfForm *bill) {
        billSeen = true;
        activate(bill);
        type(bill->entryEdit(), "6905");
        QTest::keyClick(bill->entryEdit(), Qt::Key_Return);
        QCOMPARE(bill->linesModel()->shownCount(), 1);
        QVERIFY(bill->channelButton(Channel::StoredValue)->isEnabled());  // 20 yuan, short of 88

        whenModal<ThyxfForm>([&](ThyxfForm *r) {
            rechargeSeen = true;
            activate(r);
            QCOMPARE(r->windowTitle(), QString("会员续费"));
            QCOMPARE(r->valueLabel("cardValue")->text(), QString("0008"));
            QCOMPARE(r->valueLabel("methodValue")->text(), QString("实际款=所付存款*1.1"));
            QCOMPARE(r->valueLabel("balanceValue")->text(), QString("20元"));
            QCOMPARE(r->paidEdit()->text(), QString("0.00"));
            QVERIFY(r->creditedEdit()->isReadOnly());
            QVERIFY(r->printCheck()->isChecked());  // ticked when the program starts
            // 1000 × 1.1 = 1100 credited, so the bonus is 100. Both fields must follow the typing
            // at once, before anything is confirmed.
            type(r->paidEdit(), "1000");
            QCOMPARE(r->bonusEdit()->text(), QString("100.00"));
            QCOMPARE(r->creditedEdit()->text(), QString("1100.00"));
            // A typed bonus replaces the computed one and the credited sum becomes paid plus
            // bonus: 1000 + 50 = 1050.
            type(r->bonusEdit(), "50");  // the operator's own bonus
            QCOMPARE(r->creditedEdit()->text(), QString("1050.00"));
            r->paymentBox()->setCurrentText("微信");
            shot(r, "hyxf");
            named(r, "confirmButton")->click();
        });
        bill->button("续费")->click();
        QVERIFY(rechargeSeen);
        // The old balance plus the credited sum, bonus included: 20 + 1050 = 1070. The open bill
        // must show it without being reopened.
        QCOMPARE(bill->memberLabel("balanceValue")->text(), QString("1070元"));
        QCOMPARE(page.dataLabel("balanceValue")->text(), QString("1070元"));  // the page follows the card
        QCOMPARE(bill->memberLabel("pointsValue")->text(), QString("5分"));  // points earned at consumption here
        QVERIFY(bill->channelButton(Channel::StoredValue)->isEnabled());
        bill->channelButton(Channel::StoredValue)->setChecked(true);
        shot(bill, "bill_after_recharge");
        bill->button("收费确定")->click();
    });
    page.button("增加消费")->click();
    QVERIFY(billSeen);
    // The result of sending arrives through the event loop, so the box may come after the bill has
    // closed; hence the polling check.
    QTRY_VERIFY(boxes.texts().contains("短信发送成功！"));

    auto &db = f.ctx.db;
    const db::Rows h = db.query("select [交费金额],[实际到账],[付款方式],[充值类型],[会员卡等级] from [会员充值]");
    QCOMPARE(h.count(), 1);
    // The history keeps the money paid and the money credited apart; neither includes the earlier
    // balance of 20.
    QCOMPARE(h.number(0, "交费金额"), 1000.0);
    QCOMPARE(h.number(0, "实际到账"), 1050.0);
    QCOMPARE(h.text(0, "付款方式"), QString("微信"));
    QCOMPARE(h.text(0, "充值类型"), QString("储值充值"));
    // The bill was paid from the recharged card.
    QCOMPARE(db.scalar("select [储值卡] from [会员消费] where [会员卡号]='0008'").toDouble(), 88.0);
    // 20 + 1050 - 88 = 982: recharge and payment both reached the stored balance.
    QCOMPARE(db.scalar("select [卡内余额] from [会员信息] where [会员卡号]='0008'").toDouble(), 982.0);

    // The recharge receipt went to the preview, then the SMS to the gateway.
    QVERIFY(!f.previewed.isEmpty());
    // Looks at the first document only, so one printed later by the bill itself does not disturb
    // the check.
    QCOMPARE(f.previewed.first().name, QString("会员交费单据"));
    bool rechargeText = false;
    QStringDecoder gbk("GBK");
    // Searches all requests instead of the last one, so another message sent around the bill
    // cannot hide the recharge text.
    for (const FakeGateway::Request &r : f.gateway.requests) {
        const QString body = gbk.decode(r.body);
        if (body.contains("充值￥1050.00元【沃岚软件】") && body.contains("会员：会员甲(0008)于")
            && body.contains("&mobile=13800000008&"))
            rechargeText = true;
    }
    QVERIFY(rechargeText);
}

void TestRechargeWindows::printChoiceIsRemembered()
{
    Fixture f;
    const recharge::Opening o = recharge::open(f.ctx.db, f.ctx.currentOperator, "0008", recharge::Mode::Member);
    QVERIFY(o.member);
    {
        // The form is destroyed at the end of this block without being confirmed, so the changed
        // tick alone has to be remembered, outside the form.
        ThyxfForm form(f.ctx, f.sms, nullptr);
        form.prepare(*o.member, recharge::Mode::Member);
        form.printCheck()->setChecked(false);
    }
    ThyxfForm again(f.ctx, f.sms, nullptr);
    again.prepare(*o.member, recharge::Mode::Member);
    QVERIFY(!again.printCheck()->isChecked());
    again.printCheck()->setChecked(true);
    // The third form shows that ticking is remembered as well as unticking; a choice stored only
    // once would fail here.
    ThyxfForm third(f.ctx, f.sms, nullptr);
    third.prepare(*o.member, recharge::Mode::Member);
    QVERIFY(third.printCheck()->isChecked());

    // A refusal keeps the dialog open and writes nothing.
    third.show();
    BoxCatcher boxes;
    // The paid amount is still zero, which is the reason for the refusal.
    third.confirm();
    QTRY_COMPARE(boxes.texts(), QStringList{"续费金额不能是零！"});
    QVERIFY(!third.done());
    QCOMPARE(f.ctx.db.scalar("select count(*) from [会员充值]").toLongLong(), 0);
}

void TestRechargeWindows::smsFailureKeepsTheRecharge()
{
    Fixture f;
    // The gateway answers, but with a refusal instead of success. The reply text comes back to the
    // operator in the box checked below.
    f.gateway.setReply(FakeGateway::ok("余额不足"));
    const recharge::Opening o = recharge::open(f.ctx.db, f.ctx.currentOperator, "0008", recharge::Mode::Member);
    QVERIFY(o.member);
    ThyxfForm form(f.ctx, f.sms, nullptr);
    form.prepare(*o.member, recharge::Mode::Member);
    form.printCheck()->setChecked(false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    type(form.paidEdit(), "200");
    BoxCatcher boxes;
    form.confirm();
    QTRY_COMPARE(boxes.texts(), QStringList{"余额不足！"});
    // The recharge stands on its own: a message that was not sent neither keeps the form open nor
    // takes back the money.
    QVERIFY(form.done());
    QVERIFY(f.previewed.isEmpty());  // not ticked: no receipt
    // 20 + 200 × 1.1 = 240.
    QCOMPARE(f.ctx.db.scalar("select [卡内余额] from [会员信息] where [会员卡号]='0008'").toDouble(), 240.0);
    QCOMPARE(f.ctx.db.scalar("select count(*) from [会员充值]").toLongLong(), 1);
    // A refused message is not taken off the remaining count.
    QCOMPARE(f.sms.remaining, QString("10"));
}

void TestRechargeWindows::countRechargeFromTheMemberPage()
{
    Fixture f;
    auto &db = f.ctx.db;
    // An item with 3 uses left, and below it the member's total set to the same 3; the two must
    // agree for the sums at the end to hold.
    db.exec("insert into [会员计次充值] ([会员卡号],[服务编号],[服务名称],[交费金额],[可用次数],[交费日期]) "
            "values('0008','0005','面部护理',50,3,'2026-01-01 09:00:00')");
    db.exec("update [会员信息] set [剩余次数]=3 where [会员卡号]='0008'");
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reload();
    page.resize(1200, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    for (const QString &caption : {"会员续费", "计次卡续费", "套餐续费"})
        QVERIFY2(page.button(caption) && page.button(caption)->isEnabled(), qPrintable(caption));
    // The row is found by card number, not assumed, and is used again at the end to read the
    // refreshed list.
    int row = -1;
    for (int r = 0; r < page.model()->shownCount(); ++r)
        if (page.model()->text(r, "会员卡号") == "0008")
            row = r;
    page.list()->selectRow(row);
    shot(&page, "memberpage");

    bool seen = false;
    BoxCatcher boxes;
    whenModal<ThyjcczForm>([&](ThyjcczForm *d) {
        seen = true;
        activate(d);
        QCOMPARE(d->windowTitle(), QString("会员计次充值"));
        QCOMPARE(d->valueLabel("methodValue")->text(), QString("充值九折"));
        QCOMPARE(d->itemsModel()->shownCount(), 1);
        QVERIFY(d->printCheck()->isChecked());
        // "续费" on the existing item: number fixed, no search.
        whenModal<TjcxfForm>([](TjcxfForm *item) {
            activate(item);
            QVERIFY(item->numberEdit()->isReadOnly());
            QCOMPARE(item->numberEdit()->text(), QString("0005"));
            QVERIFY(!item->searchButton()->isVisible());
            type(item->countsEdit(), "10");
            type(item->feeEdit(), "100");
            shot(item, "jcxf_topup");
            item->findChild<QPushButton *>("confirmButton")->click();
        });
        d->button("续费")->click();
        // "添加项目": an empty number and the search.
        whenModal<TjcxfForm>([](TjcxfForm *item) {
            activate(item);
            QVERIFY(!item->numberEdit()->isReadOnly());
            QVERIFY(item->searchButton()->isVisible());
            // This text is not ASCII, so it goes in through setText, and the search must find 肩颈按摩
            // by part of its name.
            type(item->numberEdit(), "按摩");
            item->searchButton()->click();
            QCOMPARE(item->serviceList()->model()->rowCount(), 1);
            // The test selects no row first, so the dialog must offer the single hit by itself.
            item->findChild<QPushButton *>("takeButton")->click();
            QCOMPARE(item->numberEdit()->text(), QString("0007"));
            type(item->countsEdit(), "2");
            type(item->feeEdit(), "30");
            item->findChild<QPushButton *>("confirmButton")->click();
        });
        d->button("添加项目")->click();
        QCOMPARE(d->itemsModel()->shownCount(), 2);
        // Only the fees of this visit count: 100 + 30 = 130. The 50 paid earlier for item 0005 is
        // not included.
        QCOMPARE(d->totalLabel()->text(), QString("130元"));
        // The existing item cannot be deleted.
        d->itemsList()->selectRow(0);
        // The refusal is the first box caught, index 0, which puts the cash question at index 1
        // further down.
        d->button("删除")->click();
        QTRY_COMPARE(boxes.texts().value(0), QString("该服务项目不是新添加的服务项目，不能删除！"));
        shot(d, "hyjccz");
        d->button("确定")->click();
    });
    page.button("计次卡续费")->click();
    QVERIFY(seen);
    QTRY_VERIFY(boxes.texts().contains("短信发送成功！"));
    QCOMPARE(boxes.texts().value(1), QString("现金收款：130元，是否确定？"));
    // 3 old uses + 10 topped up + 2 new = 15 for the member; item 0005 alone goes from 3 to 13.
    QCOMPARE(db.scalar("select [剩余次数] from [会员信息] where [会员卡号]='0008'").toLongLong(), 15);
    QCOMPARE(db.scalar("select [可用次数] from [会员计次充值] where [服务编号]='0005'").toLongLong(), 13);
    // One history record for each item charged, though the member pays once and gets one receipt.
    QCOMPARE(db.scalar("select count(*) from [会员充值] where [充值类型]='计次充值'").toLongLong(), 2);
    QCOMPARE(f.previewed.size(), 1);
    QCOMPARE(f.previewed.first().name, QString("会员计次充值单据"));
    QCOMPARE(f.previewed.first().pageMm, QSizeF(58, 76));
    QVERIFY(f.lastSms().contains("充值￥130.00元【沃岚软件】"));
    // The member list shows the new counts.
    QCOMPARE(page.model()->text(row, "剩余次数"), QString("15"));
}

void TestRechargeWindows::packageDefinedChosenAndSold()
{
    Fixture f;
    f.sms.rechargeSms = false;
    auto &db = f.ctx.db;
    db.exec("insert into [会员计次充值] ([会员卡号],[服务编号],[服务名称],[交费金额],[可用次数],[交费日期]) "
            "values('0008','0005','面部护理',50,3,'2026-01-01 09:00:00')");
    db.exec("update [会员信息] set [剩余次数]=3 where [会员卡号]='0008'");
    const countrecharge::Opening o =
        countrecharge::open(db, f.ctx.currentOperator, countrecharge::kPackageFunction, "0008");
    QVERIFY(o.member);
    ThytcczForm form(f.ctx, f.sms, nullptr);
    form.prepare(*o.member);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.itemsModel()->shownCount(), 1);
    // A package has one price for the whole, so this form hides the fee per item.
    QVERIFY(form.itemsList()->isColumnHidden(form.itemsModel()->columnIndex("本次交费")));

    BoxCatcher boxes;
    bool defined = false;
    whenModal<TtaocszForm>([&](TtaocszForm *list) {
        activate(list);
        whenModal<TtaocszsForm>([&](TtaocszsForm *ed) {
            activate(ed);
            type(ed->numberEdit(), "T01");
            type(ed->nameEdit(), "护理套餐");
            type(ed->priceEdit(), "300");
            // Pairs of goods row and uses: 5 of 面部护理 and 2 of 肩颈按摩. The handler is armed anew on
            // each pass, ahead of the click that opens its dialog.
            for (const auto &[goods, counts] : {std::pair{0, QString("5")}, std::pair{1, QString("2")}}) {
                ed->goodsList()->selectRow(goods);
                whenModal<TtcxmszForm>([counts](TtcxmszForm *item) {
                    activate(item);
                    QCOMPARE(item->countsEdit()->text(), QString("1"));
                    type(item->countsEdit(), counts);
                    shot(item, "tcxmsz");
                    item->findChild<QPushButton *>("confirmButton")->click();
                });
                ed->findChild<QPushButton *>("addToPackage")->click();
            }
            // The same goods twice is refused.
            ed->goodsList()->selectRow(0);
            // No handler is armed here, because the refusal must come before the count dialog
            // would open.
            ed->findChild<QPushButton *>("addToPackage")->click();
            QTRY_COMPARE(boxes.texts().value(0), QString("此服务项目已添加！"));
            QCOMPARE(ed->itemsModel()->shownCount(), 2);
            type(ed->searchEdit(), "按摩");
            QCOMPARE(ed->goodsModel()->shownCount(), 1);
            shot(ed, "taocszs");
            ed->findChild<QPushButton *>("saveButton")->click();
        });
        list->findChild<QPushButton *>("addButton")->click();
        QCOMPARE(list->model()->shownCount(), 1);
        // The names are joined in the order in which the items were added.
        QCOMPARE(list->model()->text(0, "服务项目"), QString("面部护理,肩颈按摩"));
        // Set after the checks and not at the start: a failed QCOMPARE returns from this lambda
        // early and leaves it false, so the check after the click fails as well.
        defined = true;
        shot(list, "taocsz");
        list->findChild<QPushButton *>("quitButton")->click();
    });
    form.button("套餐设置")->click();
    QVERIFY(defined);

    whenModal<TxztcForm>([](TxztcForm *p) {
        activate(p);
        QCOMPARE(p->model()->shownCount(), 1);
        // A search without a hit must empty the list, and the next one must bring the package
        // back.
        type(p->searchEdit(), "无此套餐");
        QCOMPARE(p->model()->shownCount(), 0);
        type(p->searchEdit(), "护理");
        QCOMPARE(p->model()->shownCount(), 1);
        shot(p, "xztc");
        p->findChild<QPushButton *>("confirmButton")->click();
    });
    form.button("选择套餐")->click();
    QCOMPARE(form.packageLabel()->text(), QString("本次套餐：护理套餐"));
    // One sale takes one package; once it is chosen the button is off.
    QVERIFY(!form.button("选择套餐")->isEnabled());
    // The existing item and the package's share of it merge into one row, 3 + 5 = 8 uses, so there
    // are two rows and not three.
    QCOMPARE(form.itemsModel()->shownCount(), 2);
    QCOMPARE(form.itemsModel()->text(0, "剩余次数"), QString("8"));
    shot(&form, "hytccz");
    form.button("确定")->click();
    QTRY_COMPARE(boxes.texts().value(1), QString("现金收款：300元，是否确定？"));
    QTRY_VERIFY(form.done().has_value());
    // 3 + 5 + 2 = 10 uses in total.
    QCOMPARE(db.scalar("select [剩余次数] from [会员信息] where [会员卡号]='0008'").toLongLong(), 10);
    QCOMPARE(db.scalar("select [交费金额] from [会员充值] where [充值类型]='套餐充值'").toDouble(), 300.0);
    QCOMPARE(f.previewed.size(), 1);
    QCOMPARE(f.previewed.first().name, QString("会员套餐单据"));
    QVERIFY(f.gateway.requests.isEmpty());  // the SMS setting is off
}

void TestRechargeWindows::receiptsReadBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("lengthMm");
    // Written without white space, as plain() leaves the extracted text. The item with 0 uses
    // stays in the list on purpose: such a row must still be printed.
    QTest::addColumn<QStringList>("texts");  // in the order printed
    QTest::newRow("会员交费单据") << "recharge" << 76.7
                            << QStringList{"沃岚美容院", "会员卡号:0008", "会员姓名:会员甲", "交费金额:¥1000.00",
                                           "实际到账:¥1100.00", "卡内余额:¥1120.00", "付款方式:微信",
                                           "续费时间:2026-03-0714:05", "收款人:收银员甲", "地址:花园路1号",
                                           "电话:0571-8888", "谢谢光临,欢迎再次惠顾!"};
    QTest::newRow("会员计次充值单据") << "counts" << 76.0
                              << QStringList{"沃岚美容院", "会员卡号:0008", "会员姓名:会员甲", "交费金额:¥130.00(现金)",
                                             "交费时间:2026-03-0714:05", "收款人:收银员甲", "服务名称", "次数", "金额",
                                             "面部护理", "10", "100.00", "肩颈按摩", "0", "0.00", "地址:花园路1号",
                                             "电话:0571-8888", "谢谢光临"};
    QTest::newRow("会员套餐单据") << "package" << 76.0
                            << QStringList{"沃岚美容院", "会员姓名:会员甲(护理套餐)", "交费金额:¥300.00(支付宝)",
                                           "服务名称", "服务次数", "面部护理", "10", "肩颈按摩", "0", "谢谢光临"};
}

void TestRechargeWindows::receiptsReadBack()
{
    QFETCH(QString, kind);
    QFETCH(double, lengthMm);
    QFETCH(QStringList, texts);
    const receipts::Shop shop{"沃岚美容院", "0571-8888", "花园路1号"};
    const QDateTime at(QDate(2026, 3, 7), QTime(14, 5));
    report::Document doc;
    if (kind == "recharge") {
        doc = rechargereceipts::rechargeReceipt({shop, "0008", "会员甲", num::Money::yuan(1000), num::Money::yuan(1100),
                                                 num::Money::yuan(1120), "微信", "收银员甲", at});
    } else {
        rechargereceipts::Counts c{shop,
                                   "0008",
                                   "会员甲",
                                   kind == "package" ? "护理套餐" : "",
                                   num::Money::yuan(kind == "package" ? 300 : 130),
                                   kind == "package" ? "支付宝" : "现金",
                                   "收银员甲",
                                   at,
                                   {{"面部护理", 10, num::Money::yuan(100)}, {"肩颈按摩", 0, {}}}};
        doc = kind == "package" ? rechargereceipts::packageReceipt(c) : rechargereceipts::countReceipt(c);
    }
    // 3 mm on all four sides, the same for each of the three receipts.
    QCOMPARE(doc.marginsMm, QMarginsF(3, 3, 3, 3));
    QTemporaryDir dir;
    const QString file = dir.path() + "/r.pdf";
    QVERIFY(report::renderPdf(doc, file));
    const QString text = plain(run("pdftotext", {"-layout", file, "-"}));
    // The search position moves past each hit, so the texts must appear in order and a short one
    // such as "0" cannot match something printed earlier.
    int at0 = 0;
    for (const QString &t : texts) {
        const int i = text.indexOf(plain(t), at0);
        QVERIFY2(i >= 0, qPrintable("missing or out of order: " + t + " in " + text));
        at0 = i + plain(t).size();
    }
    // The item fee of 100.00 is in the data given to the receipt but must not be printed. The
    // price, 300.00, does not contain that text.
    if (kind == "package")
        QVERIFY(!text.contains("100.00"));  // no amount column
    // The count and package receipts rule off the title and the end with dotted rules.
    run("pdftoppm", {"-r", "200", "-png", "-singlefile", file, dir.path() + "/r"});
    const QImage page(dir.path() + "/r.png");
    QVERIFY(!page.isNull());
    QCOMPARE(dottedRules(page), kind == "recharge" ? 0 : 2);
    const QString info = run("pdfinfo", {file});
    const auto pages = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(info);
    QVERIFY(pages.hasMatch() && size.hasMatch());
    QCOMPARE(pages.captured(1).toInt(), 1);
    QVERIFY(qAbs(size.captured(1).toDouble() - 58 * kPtPerMm) < 1);
    // One point is about 0.35 mm, tight enough to tell the 76.7 mm receipt (217.4 points) from the
    // 76 mm ones (215.4).
    QVERIFY(qAbs(size.captured(2).toDouble() - lengthMm * kPtPerMm) < 1);
    if (!qEnvironmentVariable("RECHARGE_SHOTS").isEmpty()) {
        // QFile::copy does not replace an existing file, so a PDF from an earlier run stays until
        // it is removed.
        QFile::copy(file, qEnvironmentVariable("RECHARGE_SHOTS") + "/" + kind + ".pdf");
        TVarnPreview preview(doc);
        preview.resize(900, 680);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QTest::qWait(200);
        shot(&preview, "preview_" + kind);
    }
}

// Supplies main() with an application object for widgets. The moc include below is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRechargeWindows)
#include "tst_recharge_windows.moc"
