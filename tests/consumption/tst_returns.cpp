// Returns of part of a bill in cash and to the card, what a return may not
// take back, deleting a bill, a count consumption and a return with every
// reversal, failures in the middle, and the return receipt read back.

#include "UndoFixture.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/Commission.h"
#include "consumption/CountConsumption.h"
#include "consumption/HangBills.h"
#include "consumption/Customer.h"
#include "consumption/Receipts.h"
#include "consumption/Returns.h"
#include "core/AppContext.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "reports/ReportLayout.h"
#include "sms/SmsState.h"
#include "stored_value/Recharge.h"
#include "tests/TestSupport.h"

#include <QProcess>
#include <QtTest>

using namespace consumption;
using namespace fixture;

namespace {

// Sale and return lie on different days, which shows in their numbers: 20261220001 for the sale,
// 20261221001 for the first return.
const QDateTime kSaleTime(QDate(2026, 12, 20), QTime(15, 0));
const QDateTime kReturnTime(QDate(2026, 12, 21), QTime(9, 5));

// Member 0001 (level 金卡: products at 0.8) with 200 on the card bought 2
// creams P1 at 50 (80) and the facial S1 at 100 with a 10 % commission for
// 甲, paid 180 from the card: balance 20, 18 points (10 yuan a point),
// cumulative 180, cream stock 10 − 2.
struct Sold {
    // Members are initialised in the order they are declared, so the database must stand before
    // the reference db that is bound to it.
    TestDatabase t;
    db::Database &db = t.db();
    QString bill;
    explicit Sold(const QString &method = QStringLiteral("不优惠"))
    {
        // The service is charged at 1.0 and goods at 0.8, so the first sale comes to 100 + 2 × 50
        // × 0.8 = 180.
        addLevel(db, "金卡", 1.0, 0.8);
        addMember(db, {.card = "0001", .name = "王五", .level = "金卡", .method = method, .balance = 200});
        addGoods(db, {.number = "P1", .name = "面霜", .price = 50, .stock = 10, .barcode = "690001"});
        addGoods(db, {.number = "S1", .name = "面部护理", .price = 100, .category = schema::kServiceCategory,
                      .commission = 10});
        addEmployee(db, "甲");
        setPoints(db, true, 10, 0, 1, false);
        // Comes last because the sale needs the level, the member, the goods, the employee and the
        // points rule in place.
        bill = sell("0001", Channel::StoredValue, {{"P1", "2"}, {"S1", "1"}});
    }
    // Goes through the steps of a real sale: open a bill, add the lines, share the commission,
    // check out. It returns the number of the record. The optionals are dereferenced unchecked, so
    // the card must exist and the opening must succeed.
    QString sell(const QString &card, Channel channel, const QList<QPair<QString, QString>> &lines)
    {
        FixedPassword pw;
        const Customer c = card == schema::kWalkInCard ? walkIn(db) : *readCustomer(db, card);
        Bill b = *openNewBill(db, schema::kSuperUser, c, pw, kSaleTime.date()).bill;
        for (const auto &[goods, quantity] : lines) {
            const LineAdded a = b.addFromPanel(db, goods, quantity);
            // Set for goods that carry a commission, as S1 does. It is shared and confirmed before
            // checkout, which leaves the one 员工提成 row the tests count.
            if (a.commission) {
                CommissionSession s(db, *a.commission);
                s.addShare("甲", "10");
                s.confirm();
            }
        }
        CheckoutInput in;
        in.channel = channel;
        // Checkout takes its figures as the text of the input fields, so the total is turned into
        // text first.
        in.billAmountText = b.amountTotal.twoDecimals();
        in.pointsBaseText = "10.00";
        in.op = schema::kSuperUser;
        in.now = kSaleTime;
        ScriptedDialogs d;
        // The cash answer and the hang answer are both prepared, so one script serves each
        // channel; the cash handed over is exactly the bill.
        d.cashAnswer = in.billAmountText;
        d.hangAnswer = HangAnswer{c.name, "", "", ""};
        const CheckoutResult r = checkout(db, b, c, in, d);
        return r.number;
    }
    // Reads the row anew on each call, so the balance, points and password a test has changed
    // meanwhile are seen.
    Customer customer(const QString &card = "0001")
    {
        return card == schema::kWalkInCard ? walkIn(db) : *readCustomer(db, card);
    }
    // A refused opening gives an empty session here and the reason is lost; tests of the refusals
    // call openReturn() themselves.
    ReturnSession open(const QString &number, const QString &card = "0001")
    {
        FixedPassword pw;
        const ReturnOpening o = openReturn(db, schema::kSuperUser, customer(card), number, pw);
        return o.session ? *o.session : ReturnSession{};
    }
    // Input as typed in the return dialog. The blanks around the remark are there to be trimmed:
    // the saved remark ends in 尺码不合 without them.
    ReturnInput input(const QString &amount)
    {
        ReturnInput in;
        in.amountText = amount;
        in.pointsBaseText = "10.00";
        in.remark = "  尺码不合  ";
        in.op = schema::kSuperUser;
        in.now = kReturnTime;
        return in;
    }
};

QString pdfText(const report::Document &doc)
{
    // The directory is deleted when the function ends, so the text has to be read out of the file
    // before that.
    QTemporaryDir dir;
    // With SALON_SHOTS set the receipt is kept there to be looked at.
    const QString shots = qEnvironmentVariable("SALON_SHOTS");
    const QString file = shots.isEmpty() ? dir.filePath("r.pdf") : shots + "/return_receipt.pdf";
    if (!report::renderPdf(doc, file))
        return {};
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(20000);
    // NFKC turns full-width forms into their plain ones, ： into : and ￥ into ¥. Texts looked for
    // in the result must therefore be written with the plain forms and without spaces.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression("\\s"));
    return text;
}

}  // namespace

// There is no init(): each test builds its own Sold or Plain, and with it a new database, so
// nothing carries over between tests or data rows.
class TestReturns : public QObject {
    Q_OBJECT
private slots:
    void theSaleAsSold();
    void everyRecordKeepsItsDesk();
    void returnPartOfBill_data();
    void returnPartOfBill();
    void returnCannotPassTheSale_data();
    void returnCannotPassTheSale();
    void secondReturnSeesTheFirst();
    void editedRemarkKeepsTheLink();
    void returnOpeningRefusals_data();
    void returnOpeningRefusals();
    void confirmRefusals_data();
    void confirmRefusals();
    void walkInReturnsInCash();
    void cardRefundTakesBackTheCashCredit_data();
    void cardRefundTakesBackTheCashCredit();
    void cashCreditGoesBackWithItsRecord_data();
    void cashCreditGoesBackWithItsRecord();
    void deleteReverses_data();
    void deleteReverses();
    void deleteCountRecords_data();
    void deleteCountRecords();
    void deleteRefusals_data();
    void deleteRefusals();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void announcesWhatChanged_data();
    void announcesWhatChanged();
    void returnReceiptReadsBack();
    void deleteAfterReturns_data();
    void deleteAfterReturns();
    void deletionRefundRecords_data();
    void deletionRefundRecords();
    void partialReturnSharesWhatWasPaid_data();
    void partialReturnSharesWhatWasPaid();
    void returnSumsAreExact();
};

void TestReturns::theSaleAsSold()
{
    // Pins the starting point the other tests count from: 200 − 180 = 20 on the card, 180 / 10 =
    // 18 points, 10 − 2 = 8 creams in stock and one commission row.
    Sold f;
    QCOMPARE(f.bill, QString("20261220001"));
    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), 20.0);
    QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), 18);
    QCOMPARE(memberValue(f.db, "0001", "累计消费").toDouble(), 180.0);
    QCOMPARE(stockOf(f.db, "P1"), 8.0);
    QCOMPARE(count(f.db, "员工提成"), 1);
}

void TestReturns::everyRecordKeepsItsDesk()
{
    // The fixture's sale was made on a connection of this machine's desk;
    // what follows at the desk the settings name.
    Sold f;
    const QString byNumber = "select [收银台] from [会员消费] where [消费编号]=:n";
    // Without a desk name from the settings the record carries the name of the machine.
    QCOMPARE(f.db.scalar(byNumber, {{"n", f.bill}}).toString(), QSysInfo::machineHostName());
    {
        // The inner block closes the file and so writes it out before AppContext reads it below.
        QFile ini(f.t.dir() + "/desk.INI");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[desk]\nname=二楼收银台\n");
    }
    AppContext ctx(f.t.dir() + "/desk.INI");
    // Opens a second connection on the same test database. The fixture's bill is visible through
    // both, and they differ in the desk they write.
    f.t.openIn(ctx.db);
    db::Database &d = ctx.db;

    // The session is opened over the first connection and confirmed over the second, so the desk
    // on the return has to come from the connection that writes.
    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "1").ok);
    ScriptedRefund card(Refund::StoredValue);
    const ReturnResult back = confirmReturn(d, s, f.input("40"), card);
    QVERIFY(back.written);
    // Five counts in total, three of them for the service S1, so one use can be booked; the count
    // consumption is then opened, chosen and confirmed in that order.
    setCounts(d, "0001", 5);
    addHolding(d, "0001", "S1", "面部护理", 3);
    FixedPassword pw;
    QVERIFY(openCountConsumption(d, schema::kSuperUser, f.customer(), pw).ok);
    QVERIFY(chooseService(d, "S1", true, "1").outcome.ok);
    const CountResult used =
        confirmCountConsumption(d, {"0001", "王五", "不优惠", "金卡", {}, false, schema::kSuperUser, kReturnTime});
    QVERIFY(used.written);
    // A recharge is the third kind of record with a desk; it goes to 会员充值 rather than 会员消费.
    const recharge::Opening open = recharge::open(d, schema::kSuperUser, "0001", recharge::Mode::Member);
    QVERIFY(open.member);
    QVERIFY(recharge::confirm(d, schema::kSuperUser, sms::State{}, *open.member, {"100", "0", "现金", {}},
                              kReturnTime)
                .outcome.ok);

    QCOMPARE(d.scalar(byNumber, {{"n", back.number}}).toString(), QString("二楼收银台"));
    QCOMPARE(d.scalar(byNumber, {{"n", used.number}}).toString(), QString("二楼收银台"));
    // Returning part of the bill must not stamp the new desk on the old record.
    QCOMPARE(d.scalar(byNumber, {{"n", f.bill}}).toString(), QSysInfo::machineHostName());
    const db::Rows paid = d.query("select [充值类型],[收银台] from [会员充值]");
    QCOMPARE(paid.count(), 1);
    QCOMPARE(paid.text(0, "收银台"), QString("二楼收银台"));
    // The second connection is closed while the test database still exists.
    ctx.db.close();
}

void TestReturns::returnPartOfBill_data()
{
    QTest::addColumn<int>("refund");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("method");
    // One cream was sold for 40. Back to the card that makes 20 + 40 = 60, while cash leaves the
    // balance at 20.
    QTest::newRow("to the card") << int(Refund::StoredValue) << 60.0 << "储值卡";
    QTest::newRow("in cash") << int(Refund::Cash) << 20.0 << "现金";
}

void TestReturns::returnPartOfBill()
{
    QFETCH(int, refund);
    QFETCH(double, balance);
    QFETCH(QString, method);
    Sold f;
    ReturnSession s = f.open(f.bill);
    QCOMPARE(s.goods.size(), 2);
    // paidLeft is what can still be given back of the payment; nothing was returned yet, so it is
    // the full 180.
    QCOMPARE(s.paidLeft, num::Money::yuan(180));
    QVERIFY(s.add("P1", "1").ok);
    // The returned cream counts at the discounted 50 × 0.8 = 40, not at its list price.
    QCOMPARE(s.amountTotal, num::Money::yuan(40));
    ScriptedRefund answer{Refund(refund)};
    const ReturnResult r = confirmReturn(f.db, s, f.input("40"), answer);
    QVERIFY2(r.written, qPrintable(r.outcome.notice.text));
    QCOMPARE(answer.calls, 1);
    QCOMPARE(r.number, QString("20261221001"));  // numbered on the day it is confirmed
    QCOMPARE(r.pointsTaken, 4);

    const db::Rows rec = f.db.query("select * from [会员消费] where [消费编号]=:n", {{"n", r.number}});
    // A return is a consumption record with the signs turned: the amount is -40 and the points are
    // -4, at 10 yuan a point.
    QCOMPARE(rec.number(0, "消费金额"), -40.0);
    QCOMPARE(rec.integer(0, "所得积分"), -4);
    QCOMPARE(rec.text(0, "付款方式"), method);
    // Each payment method has a column of its own name holding its part, so the method's text also
    // picks the column. The other column must stay at 0.
    QCOMPARE(rec.number(0, method), -40.0);
    QCOMPARE(rec.number(0, method == "现金" ? "储值卡" : "现金"), 0.0);
    QCOMPARE(rec.text(0, "结帐状态"), QString("已结帐"));
    QCOMPARE(rec.text(0, "消费备注"), returnTag(f.bill) + "尺码不合");
    QCOMPARE(rec.text(0, "消费日期"), QString("2026-12-21 09:05:00"));
    const db::Rows line = f.db.query("select * from [消费商品] where [消费编号]=:n", {{"n", r.number}});
    QCOMPARE(line.count(), 1);
    QCOMPARE(line.number(0, "数量"), -1.0);
    // One cream back is -1 × 50 = -50 before and -40 after the discount; the rate itself keeps its
    // sign.
    QCOMPARE(line.number(0, "合计金额"), -50.0);
    QCOMPARE(line.number(0, "折后金额"), -40.0);
    QCOMPARE(line.number(0, "折扣率"), 0.8);

    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), balance);
    QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), 14);
    // The cumulative consumption falls by the returned amount whichever way the money goes: 180 −
    // 40 = 140.
    QCOMPARE(memberValue(f.db, "0001", "累计消费").toDouble(), 140.0);
    QCOMPARE(r.balance.toStoredDouble(), balance);
    QCOMPARE(stockOf(f.db, "P1"), 9.0);
    QCOMPARE(count(f.db, "员工提成"), 1);  // a return leaves commission alone
}

void TestReturns::returnCannotPassTheSale_data()
{
    QTest::addColumn<QString>("first");   // quantity of P1 returned before
    QTest::addColumn<QString>("second");  // quantity now
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("all that was sold") << "" << "2" << true << "";
    // The message names what can still be returned, not what was asked for: 2 here, and 1 in the
    // row where one cream went back before.
    QTest::newRow("more than sold") << "" << "3" << false << msg::returnOverQuantity(num::Quantity::whole(2));
    QTest::newRow("rest after a first return") << "1" << "1" << true << "";
    QTest::newRow("beyond the rest") << "1" << "2" << false << msg::returnOverQuantity(num::Quantity::whole(1));
    QTest::newRow("zero") << "" << "0" << false << msg::kReturnQuantityZero;
    QTest::newRow("negative") << "" << "-1" << false << msg::kReturnQuantityZero;
    // A lone point gets its own message, apart from zero and negative quantities, which share one.
    QTest::newRow("not a number") << "" << "." << false << num::notANumber("退货数量");
}

void TestReturns::returnCannotPassTheSale()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    Sold f;
    // The first return is written completely, so that the session opened below has to find it
    // among the saved records.
    if (!first.isEmpty()) {
        ReturnSession s = f.open(f.bill);
        QVERIFY(s.add("P1", first).ok);
        ScriptedRefund cash;
        QVERIFY(confirmReturn(f.db, s, f.input(s.amountTotal.twoDecimals()), cash).written);
    }
    ReturnSession s = f.open(f.bill);
    const Outcome o = s.add("P1", second);
    QCOMPARE(o.ok, ok);
    QCOMPARE(o.notice.text, message);
    // A refused quantity must not leave a line behind in the session.
    QCOMPARE(s.lines.size(), ok ? 1 : 0);
    // Added in two steps, the bound holds for the sum.
    if (ok)
        QVERIFY(!s.add("P1", "1").ok);
}

void TestReturns::secondReturnSeesTheFirst()
{
    Sold f;
    // Holds the state of the bill with both creams still to be returned; the other session
    // overtakes it.
    ReturnSession late = f.open(f.bill);  // opened before the first return is written
    QVERIFY(late.add("P1", "2").ok);

    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "1").ok);
    QVERIFY(s.add("S1", "1").ok);
    // One cream and the facial, 40 + 100, leave 40 of the 180.
    QCOMPARE(s.amountTotal, num::Money::yuan(140));
    ScriptedRefund card(Refund::StoredValue);
    QVERIFY(confirmReturn(f.db, s, f.input("140"), card).written);

    // The one left open meanwhile may not return the cream sold once.
    const QString before = picture(f.db);
    // The quantities are checked again on confirming, against the records as they are now: late
    // asks for two creams, but one has gone back meanwhile.
    const ReturnResult r = confirmReturn(f.db, late, f.input("80"), card);
    QVERIFY(!r.written);
    QCOMPARE(r.outcome.notice.text, msg::returnOverQuantity(num::Quantity::whole(1)));
    QCOMPARE(picture(f.db), before);

    // What is left: one cream, 40 of the paid 180, the points 18 − 14.
    ReturnSession rest = f.open(f.bill);
    QCOMPARE(rest.paidLeft, num::Money::yuan(40));
    QCOMPARE(rest.pointsLeft, 4);
    // The facial is fully returned and drops out of the panel, leaving the row of the cream.
    QCOMPARE(rest.panelRows().count(), 1);
    QVERIFY(rest.add("P1", "1").ok);
    QVERIFY(confirmReturn(f.db, rest, f.input("40"), card).written);
    // Both refunds went to the card: 20 + 140 + 40 = 200, the balance before the sale.
    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), 200.0);
    QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), 0);
    QCOMPARE(memberValue(f.db, "0001", "累计消费").toDouble(), 0.0);
    QCOMPARE(stockOf(f.db, "P1"), 10.0);

    FixedPassword pw;
    // With nothing left to return the opening itself is refused, before any line can be chosen.
    const ReturnOpening none = openReturn(f.db, schema::kSuperUser, f.customer(), f.bill, pw);
    QCOMPARE(none.outcome.notice.text, msg::kAllReturned);
}

void TestReturns::editedRemarkKeepsTheLink()
{
    Sold f;
    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "2").ok);
    ScriptedRefund cash;
    const QString number = confirmReturn(f.db, s, f.input("80"), cash).number;
    // The remark of the return is cleared in the view of the record.
    const BillOpening view = openViewBill(f.db, f.customer(), number);
    CheckoutInput in;
    // The text typed has no tag. Since the tag is what ties the return to its bill, saving has to
    // put it in front of the new remark, trimmed of its blanks.
    in.remark = "  改过  ";
    ScriptedDialogs d;
    QVERIFY(checkout(f.db, *view.bill, f.customer(), in, d).written);
    QCOMPARE(f.db.scalar("select [消费备注] from [会员消费] where [消费编号]=:n", {{"n", number}}).toString(),
             returnTag(f.bill) + "改过");
    // The creams stay returned.
    ReturnSession again = f.open(f.bill);
    // One row is left, the facial. Had the link been lost, the two creams could be returned a
    // second time.
    QCOMPARE(again.panelRows().count(), 1);
    QCOMPARE(again.add("P1", "1").notice.text, msg::returnOverQuantity(num::Quantity::whole(0)));
}

void TestReturns::returnOpeningRefusals_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("record");  // "bill", "return", "count", "hung" or "none"
    QTest::addColumn<bool>("passwordOk");
    QTest::addColumn<QString>("message");
    QTest::newRow("permission") << "收银员" << "0001" << "bill" << true << "对不起，您无权进行会员退货操作！";
    QTest::newRow("no customer") << schema::kSuperUser << "" << "bill" << true << msg::kReturnNoCustomer;
    QTest::newRow("card not usable") << schema::kSuperUser << "0009" << "bill" << true << msg::kReturnUnusable;
    // With no record chosen the opening is refused without a message, so the test looks at ok and
    // not just at the text.
    QTest::newRow("no record chosen") << schema::kSuperUser << "0001" << "none" << true << "";
    QTest::newRow("a return") << schema::kSuperUser << "0001" << "return" << true << msg::kReturnOfReturn;
    QTest::newRow("a count consumption") << schema::kSuperUser << "0001" << "count" << true << msg::kReturnCount;
    QTest::newRow("a hung bill") << schema::kSuperUser << "0001" << "hung" << true << msg::kReturnHung;
    QTest::newRow("wrong password") << schema::kSuperUser << "0001" << "bill" << false << msg::kWrongPassword;
}

void TestReturns::returnOpeningRefusals()
{
    QFETCH(QString, op);
    QFETCH(QString, card);
    QFETCH(QString, record);
    QFETCH(bool, passwordOk);
    QFETCH(QString, message);
    Sold f;
    addMember(f.db, {.card = "0009", .state = "不可用"});
    // A 0 in 操作权限 denies 会员退货 to this operator; the other rows of the table use the super user.
    f.db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','会员退货',0)");
    QString number = f.bill;
    if (record == "return") {
        ReturnSession s = f.open(f.bill);
        s.add("P1", "1");
        ScriptedRefund cash;
        number = confirmReturn(f.db, s, f.input("40"), cash).number;
    } else if (record == "count") {
        // The count record and its line are written directly, with the columns this test needs,
        // instead of going through a count consumption.
        number = "20261221009";
        f.db.exec("insert into [会员消费] ([消费编号],[会员卡号],[消费金额],[付款方式],[结帐状态],[消费次数],[消费备注]) "
                  "values(:n,'0001',0,'计次消费','已结帐',1,'')", {{"n", number}});
        f.db.exec("insert into [消费商品] ([消费编号],[商品编号],[数量],[折后金额]) values(:n,'S1',1,0)", {{"n", number}});
    } else if (record == "hung") {
        // Puts the bill on the hang list instead of taking payment, which is the state the refusal
        // is about.
        number = f.sell("0001", Channel::Hang, {{"P1", "1"}});
    } else if (record == "none") {
        number.clear();
    }
    // The member gets a password first, so that there is one to answer wrongly; the FixedPassword
    // below then gives the wrong answer.
    if (passwordOk == false)
        f.db.exec("update [会员信息] set [会员密码]='secret' where [会员卡号]='0001'");
    // Stays as constructed when no card is given, which plays the page with no customer selected.
    Customer c;
    if (!card.isEmpty())
        c = f.customer(card);
    FixedPassword pw(passwordOk);
    const ReturnOpening o = openReturn(f.db, op, c, number, pw);
    QVERIFY(!o.outcome.ok);
    QVERIFY(!o.session);
    QCOMPARE(o.outcome.notice.text, message);
}

void TestReturns::confirmRefusals_data()
{
    QTest::addColumn<QString>("goods");  // returned now, one unit
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("refundAnswered");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("refundCalls");
    // refundCalls shows the order of the checks: faulty input is refused with 0 calls, before
    // anyone is asked how to refund.
    QTest::newRow("no lines") << "" << "0" << "10" << true << msg::kNoReturnLines << 0;
    QTest::newRow("points base zero") << "P1" << "40" << "0" << true << msg::kPointsBaseZero << 0;
    QTest::newRow("amount not a number") << "P1" << "4o" << "10" << true << num::notANumber("退货金额") << 0;
    QTest::newRow("amount below zero") << "P1" << "-1" << "10" << true << num::belowZero("退货金额") << 0;
    QTest::newRow("amount zero") << "P1" << "0.00" << "10" << true << msg::kReturnAmountZero << 0;
    // 0.004 is 0.00 once rounded to cents, so it counts as zero although the text is not.
    QTest::newRow("amount below a cent") << "P1" << "0.004" << "10" << true << msg::kReturnAmountZero << 0;
    // One cream is worth 40 here, and a single cent more is already too much.
    QTest::newRow("more than the goods returned") << "P1" << "40.01" << "10" << true << msg::returnOverAmount(num::Money::yuan(40))
                                                   << 0;
    // Closing the refund question ends the return without a message, after exactly one call.
    QTest::newRow("refund abandoned") << "P1" << "40" << "10" << false << "" << 1;
}

void TestReturns::confirmRefusals()
{
    QFETCH(QString, goods);
    QFETCH(QString, amount);
    QFETCH(QString, base);
    QFETCH(bool, refundAnswered);
    QFETCH(QString, message);
    QFETCH(int, refundCalls);
    Sold f;
    ReturnSession s = f.open(f.bill);
    if (!goods.isEmpty())
        QVERIFY(s.add(goods, "1").ok);
    ReturnInput in = f.input(amount);
    in.pointsBaseText = base;
    // An empty optional plays the question closed without an answer.
    ScriptedRefund answer(refundAnswered ? std::optional<Refund>(Refund::StoredValue) : std::nullopt);
    const QString before = picture(f.db);
    const ReturnResult r = confirmReturn(f.db, s, in, answer);
    QVERIFY(!r.written);
    QCOMPARE(r.outcome.notice.text, message);
    QCOMPARE(answer.calls, refundCalls);
    QCOMPARE(picture(f.db), before);
}

void TestReturns::walkInReturnsInCash()
{
    Sold f;
    // The walk-in card has no level discount, so the cream costs the full 50.
    const QString bill = f.sell(schema::kWalkInCard, Channel::Cash, {{"P1", "1"}});
    // Read after the sale, so that the check below sees just what the return takes off.
    const double cumulative = memberValue(f.db, "0000", "累计消费").toDouble();
    ReturnSession s = f.open(bill, schema::kWalkInCard);
    QVERIFY(s.add("P1", "1").ok);
    // The script would answer with the card, so a refund in cash proves that the answer was never
    // asked for.
    ScriptedRefund answer(Refund::StoredValue);
    const ReturnResult r = confirmReturn(f.db, s, f.input("50"), answer);
    QVERIFY(r.written);
    QCOMPARE(answer.calls, 0);  // the walk-in card gets cash, without a question
    QCOMPARE(r.refund, Refund::Cash);
    QCOMPARE(r.pointsTaken, 0);
    QCOMPARE(f.db.scalar("select [现金] from [会员消费] where [消费编号]=:n", {{"n", r.number}}).toDouble(), -50.0);
    QCOMPARE(memberValue(f.db, "0000", "累计消费").toDouble(), cumulative - 50);
    QCOMPARE(memberValue(f.db, "0000", "会员积分").toLongLong(), 0);
}

void TestReturns::cardRefundTakesBackTheCashCredit_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("balance");
    // Step 100 credits 10: the sale (0 → 180) credited 10, balance 200 − 180 + 10.
    QTest::newRow("stays above the step") << "P1" << 40.0 << 70.0;           // 180 → 140: nothing back
    // The refund brings 100 on, but falling below the step takes 10 off: 30 + 100 − 10 = 120.
    QTest::newRow("falls back below the step") << "S1" << 100.0 << 120.0;    // 180 → 80: 10 back
}

void TestReturns::cardRefundTakesBackTheCashCredit()
{
    QFETCH(QString, goods);
    QFETCH(double, amount);
    QFETCH(double, balance);
    Sold f("消费返现");
    // The rule names the member's method 消费返现 and credits 10 for each 100 of cumulative
    // consumption. Without this row the sale in the fixture had nothing to credit.
    f.db.exec("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[累计消费],[转换现金],[优惠编号]) "
              "values('02','消费返现','消费金额转现金',100,10,2)");
    // The sale was made before the method row existed: book its credit by hand.
    f.db.exec("update [会员信息] set [卡内余额]=30 where [会员卡号]='0001'");
    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add(goods, "1").ok);
    ScriptedRefund card(Refund::StoredValue);
    QVERIFY(confirmReturn(f.db, s, f.input(num::twoDecimals(amount)), card).written);
    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), balance);
}

void TestReturns::cashCreditGoesBackWithItsRecord_data()
{
    QTest::addColumn<QString>("undo");  // "bill", "hung" or "return"
    QTest::newRow("bill deleted") << "bill";
    QTest::newRow("hung bill deleted") << "hung";
    QTest::newRow("return deleted") << "return";
}

// The cash a kind-2 method credits leaves a 会员充值 row; undoing the record
// that moved it gives back exactly that, so passing the step again cannot
// credit it twice.
void TestReturns::cashCreditGoesBackWithItsRecord()
{
    QFETCH(QString, undo);
    Sold f("消费返现");
    f.db.exec("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[累计消费],[转换现金],[优惠编号]) "
              "values('02','消费返现','消费金额转现金',100,10,2)");
    // Adds up what the credit rows brought to the card. A credit taken back by a row below zero
    // cancels out: 10 − 10 = 0.
    auto credited = [&] {
        return num::Money::fromStored(f.db.scalar("select coalesce(sum([实际到账]),0) from [会员充值] where [充值类型]=:t",
                                                  {{"t", kCashCreditType}}));
    };
    auto balance = [&] { return num::Money::fromStored(memberValue(f.db, "0001", "卡内余额")); };
    const num::Money before = balance();  // 200 − 180 of the first sale
    // 180 → 260 passes 200: 10 is credited with a row that shows it.
    const QString bill = f.sell("0001", undo == "hung" ? Channel::Hang : Channel::Cash, {{"S1", "1"}});
    QCOMPARE(credited(), num::Money::yuan(10));
    // The customer paid nothing for the credit: 交费金额 is 0 while 实际到账 is 10.
    QCOMPARE(f.db.scalar("select [交费金额] from [会员充值] where [充值类型]=:t", {{"t", kCashCreditType}}).toDouble(), 0.0);
    const num::Money afterSale = balance();
    QCOMPARE(afterSale, before + num::Money::yuan(10));

    ScriptedAsker asker;
    if (undo == "hung") {
        // deleteHang() wants the row id of the hang bill, not the number it shares with the
        // consumption record.
        const qint64 id = f.db.scalar("select [编号] from [挂帐单] where [挂帐单号]=:n", {{"n", bill}}).toLongLong();
        const Outcome o = deleteHang(f.db, schema::kSuperUser, id, asker);
        QVERIFY2(o.ok, qPrintable(o.notice.text));
        QCOMPARE(balance(), before);
    } else if (undo == "bill") {
        // As paid means cash for this bill, so the card loses the 10 of the credit and nothing
        // else.
        ScriptedRefund asPaid(Refund::AsPaid);
        const DeleteResult r = deleteConsumption(f.db, schema::kSuperUser, f.customer(), bill, asker, asPaid);
        QVERIFY2(r.written, qPrintable(r.outcome.notice.text));
        QCOMPARE(balance(), before);
    } else {
        // The whole bill refunded to the card falls back below 200 and takes
        // the 10 back with its own row; deleting the return puts it on again.
        const num::Money paid = num::Money::fromStored(
            f.db.scalar("select [消费金额] from [会员消费] where [消费编号]=:n", {{"n", bill}}));
        ReturnSession s = f.open(bill);
        QVERIFY(s.add("S1", "1").ok);
        ScriptedRefund card(Refund::StoredValue);
        const ReturnResult back = confirmReturn(f.db, s, f.input(paid.twoDecimals()), card);
        QVERIFY(back.written);
        // The refund puts the paid sum on the card and the credit of 10 goes off again, so before
        // + paid is left.
        QCOMPARE(balance(), before + paid);
        QCOMPARE(credited(), num::Money());
        ScriptedRefund asPaid(Refund::AsPaid);
        const DeleteResult r = deleteConsumption(f.db, schema::kSuperUser, f.customer(), back.number, asker, asPaid);
        QVERIFY2(r.written, qPrintable(r.outcome.notice.text));
        QCOMPARE(balance(), afterSale);
        QCOMPARE(credited(), num::Money::yuan(10));
        // Here the bill itself still stands and so does its credit, so the checks below, which
        // expect no credit rows, do not apply.
        return;
    }
    QCOMPARE(credited(), num::Money());
    // A sum of 0 could also come from a credit and its reversal. Deleting the record has to remove
    // the row itself.
    QCOMPARE(f.db.scalar("select count(*) from [会员充值] where [充值类型]=:t", {{"t", kCashCreditType}}).toLongLong(), 0);
}

void TestReturns::deleteReverses_data()
{
    QTest::addColumn<QString>("what");  // "bill", "return" or "hung"
    QTest::addColumn<int>("refund");
    QTest::addColumn<int>("refundCalls");
    QTest::addColumn<double>("balance");
    // The values in a row and the type in QFETCH must match the type of the column, hence
    // qint64(0) instead of a plain 0.
    QTest::addColumn<qint64>("points");
    QTest::addColumn<double>("cumulative");
    QTest::addColumn<double>("stock");
    QTest::addColumn<qint64>("shares");
    // The bill: as before it was sold (balance only when refunded to the card).
    QTest::newRow("bill, to the card") << "bill" << int(Refund::StoredValue) << 1 << 200.0 << qint64(0) << 0.0
                                       << 10.0 << qint64(0);
    QTest::newRow("bill, in cash") << "bill" << int(Refund::Cash) << 1 << 20.0 << qint64(0) << 0.0 << 10.0
                                   << qint64(0);
    // A return of one cream refunded to the card (balance 60): deleting it
    // takes the refund back and the cream leaves the stock again.
    QTest::newRow("return, card taken back") << "return" << int(Refund::StoredValue) << 1 << 20.0 << qint64(18)
                                             << 180.0 << 8.0 << qint64(1);
    // A hung bill of one cream (40, 4 points) was never paid: no refund,
    // and its hang bill goes with it.
    QTest::newRow("hung bill, nothing to refund") << "hung" << int(Refund::StoredValue) << 0 << 20.0 << qint64(18)
                                                  << 180.0 << 8.0 << qint64(1);
}

void TestReturns::deleteReverses()
{
    QFETCH(QString, what);
    QFETCH(int, refund);
    QFETCH(int, refundCalls);
    QFETCH(double, balance);
    QFETCH(qint64, points);
    QFETCH(double, cumulative);
    QFETCH(double, stock);
    QFETCH(qint64, shares);
    Sold f;
    QString number = f.bill;
    if (what == "return") {
        ReturnSession s = f.open(f.bill);
        s.add("P1", "1");
        ScriptedRefund card(Refund::StoredValue);
        number = confirmReturn(f.db, s, f.input("40"), card).number;
        QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), 60.0);
    } else if (what == "hung") {
        // Hanging gives the points at once, 40 / 10 = 4 on top of 18, though no money has come in.
        number = f.sell("0001", Channel::Hang, {{"P1", "1"}});
        QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), 22);
        QCOMPARE(count(f.db, "挂帐单"), 1);
    }
    ScriptedAsker asker;
    ScriptedRefund answer{Refund(refund)};
    const DeleteResult r = deleteConsumption(f.db, schema::kSuperUser, f.customer(), number, asker, answer);
    QVERIFY2(r.written, qPrintable(r.outcome.notice.text));
    // One confirmation is asked. It opens with the record's number and closes with the standard
    // question, and the rest between them is not pinned here.
    QCOMPARE(asker.asked.size(), 1);
    QVERIFY(asker.asked[0].startsWith("删除消费单" + number));
    QVERIFY(asker.asked[0].endsWith(msg::kConfirmDelete));
    QCOMPARE(asker.captions, QStringList{"删除"});
    // The hung bill expects 0 calls: nothing was paid, so there is nothing to choose.
    QCOMPARE(answer.calls, refundCalls);
    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), balance);
    QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), points);
    QCOMPARE(memberValue(f.db, "0001", "累计消费").toDouble(), cumulative);
    QCOMPARE(stockOf(f.db, "P1"), stock);
    // The commission belongs to the facial on the bill. It goes when the bill is deleted and stays
    // when the return or the hung bill, both of P1, is.
    QCOMPARE(count(f.db, "员工提成"), shares);
    QCOMPARE(count(f.db, "挂帐单"), 0);
    // Neither the record nor its lines may be left; lines without a record would still turn up in
    // sums over 消费商品.
    QCOMPARE(f.db.scalar("select count(*) from [会员消费] where [消费编号]=:n", {{"n", number}}).toLongLong(), 0);
    QCOMPARE(f.db.scalar("select count(*) from [消费商品] where [消费编号]=:n", {{"n", number}}).toLongLong(), 0);
    // The result reports the balance after the deletion, the same as in the member's row.
    QCOMPARE(r.balance.toStoredDouble(), balance);
}

void TestReturns::deleteCountRecords_data()
{
    QTest::addColumn<bool>("countRecord");
    QTest::addColumn<qint64>("holding");
    QTest::addColumn<qint64>("total");
    // Two uses took the holding from 3 to 1 and the total from 5 to 3; deleting the record brings
    // back 3 and 5.
    QTest::newRow("count consumption: counts come back") << true << qint64(3) << qint64(5);
    // The fixture's bill has the same service on it, but it was paid with money, so the reduced 1
    // and 3 must stay.
    QTest::newRow("money bill with the service: no counts") << false << qint64(1) << qint64(3);
}

void TestReturns::deleteCountRecords()
{
    QFETCH(bool, countRecord);
    QFETCH(qint64, holding);
    QFETCH(qint64, total);
    Sold f;
    setCounts(f.db, "0001", 5);
    addHolding(f.db, "0001", "S1", "面部护理", 3);
    FixedPassword pw;
    QVERIFY(openCountConsumption(f.db, schema::kSuperUser, f.customer(), pw).ok);
    QVERIFY(chooseService(f.db, "S1", true, "2").outcome.ok);
    const CountResult used = confirmCountConsumption(
        f.db, {"0001", "王五", "不优惠", "金卡", {}, false, schema::kSuperUser, kReturnTime});
    QVERIFY(used.written);
    // The fetched variable holding hides the fixture's function of that name, so the function is
    // called by its full name.
    QCOMPARE(::fixture::holding(f.db, "0001", "S1"), 1);
    // The money bill of the fixture holds S1 too.
    const QString number = countRecord ? used.number : f.bill;
    ScriptedAsker asker;
    ScriptedRefund answer(Refund::StoredValue);
    QVERIFY(deleteConsumption(f.db, schema::kSuperUser, f.customer(), number, asker, answer).written);
    QCOMPARE(answer.calls, countRecord ? 0 : 1);  // nothing to refund for 0 yuan
    QCOMPARE(::fixture::holding(f.db, "0001", "S1"), holding);
    QCOMPARE(memberValue(f.db, "0001", "剩余次数").toLongLong(), total);
}

void TestReturns::deleteRefusals_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("sure");
    QTest::addColumn<bool>("refundAnswered");
    QTest::addColumn<QString>("message");
    QTest::newRow("permission") << "收银员" << "0001" << "" << true << true << "对不起，您无权进行删除消费操作！";
    QTest::newRow("card not usable") << schema::kSuperUser << "0009" << "" << true << true << msg::kDeleteUnusable;
    // Saying no and closing the refund question both end without a message; they are told from
    // success by written.
    QTest::newRow("question cancelled") << schema::kSuperUser << "0001" << "" << false << true << "";
    QTest::newRow("refund abandoned") << schema::kSuperUser << "0001" << "" << true << false << "";
    // The member exchanged his points: the bill's 18 cannot be taken back.
    QTest::newRow("points spent") << schema::kSuperUser << "0001" << "update [会员信息] set [会员积分]=5" << true
                                  << true << msg::pointsShort(5, 18);
    // A return refunded 40 to the card and 50 of it was spent since.
    QTest::newRow("refund spent") << schema::kSuperUser << "0001" << "return" << true << true
                                  << msg::balanceShort(num::Money::yuan(10), num::Money::yuan(40));
}

void TestReturns::deleteRefusals()
{
    QFETCH(QString, op);
    QFETCH(QString, card);
    QFETCH(QString, setup);
    QFETCH(bool, sure);
    QFETCH(bool, refundAnswered);
    QFETCH(QString, message);
    Sold f;
    addMember(f.db, {.card = "0009", .state = "不可用"});
    f.db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','删除消费',0)");
    QString number = f.bill;
    // setup is either the word return, which makes a return and then empties the card, or an SQL
    // statement to be run as it is.
    if (setup == "return") {
        ReturnSession s = f.open(f.bill);
        s.add("P1", "1");
        ScriptedRefund card(Refund::StoredValue);
        number = confirmReturn(f.db, s, f.input("40"), card).number;
        // The refund had raised the balance to 60. With 10 left the 40 cannot be taken back, and
        // the number now points to the return to be deleted.
        f.db.exec("update [会员信息] set [卡内余额]=10 where [会员卡号]='0001'");
    } else if (!setup.isEmpty()) {
        f.db.exec(setup);
    }
    const QString before = picture(f.db);
    ScriptedAsker asker({sure});
    ScriptedRefund answer(refundAnswered ? std::optional<Refund>(Refund::StoredValue) : std::nullopt);
    const DeleteResult r = deleteConsumption(f.db, op, f.customer(card), number, asker, answer);
    QVERIFY(!r.written);
    QCOMPARE(r.outcome.notice.text, message);
    QCOMPARE(picture(f.db), before);
}

void TestReturns::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("trigger");
    // raise(abort) undoes just the statement that hit the trigger and leaves the transaction open,
    // so earlier changes disappear only if the code under test rolls back.
    QTest::newRow("return, member update")
        << "return" << "create trigger boom before update on [会员信息] begin select raise(abort,'injected'); end";
    QTest::newRow("return, stock")
        << "return" << "create trigger boom before update on [商品信息] begin select raise(abort,'injected'); end";
    // Reached after the other changes of the deletion, so this row has the most to undo.
    QTest::newRow("delete, last statement")
        << "delete" << "create trigger boom before delete on [挂帐单] begin select raise(abort,'injected'); end";
    QTest::newRow("delete, commission")
        << "delete" << "create trigger boom before delete on [员工提成] begin select raise(abort,'injected'); end";
}

void TestReturns::failureLeavesNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, trigger);
    Sold f;
    // A hang bill row under the bill's number, so deleting it reaches that statement.
    f.db.exec("insert into [挂帐单] ([挂帐单号],[会员卡号]) values(:n,'0001')", {{"n", f.bill}});
    // The return is prepared, and the database pictured, before the trigger exists, so the failure
    // can come from the confirmation or the deletion alone.
    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "1").ok);
    const QString before = picture(f.db);
    createFailingTrigger(f.db, trigger);
    bool failed = false;
    try {
        ScriptedRefund card(Refund::StoredValue);
        ScriptedAsker asker;
        if (command == "return")
            confirmReturn(f.db, s, f.input("40"), card);
        else
            deleteConsumption(f.db, schema::kSuperUser, f.customer(), f.bill, asker, card);
    } catch (const db::Error &e) {
        // Looks for the trigger's own text, so that another database error, such as a wrong column
        // name, does not pass for the injected one.
        failed = e.text().contains("injected");
    }
    QVERIFY(failed);
    // A transaction left open would hold on to the half-done changes and get in the way of the
    // next command.
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(picture(f.db), before);
}

void TestReturns::announcesWhatChanged_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("refused");
    QTest::newRow("count consumption") << "count" << false;
    QTest::newRow("return") << "return" << false;
    // Asks for 41 where the cream is worth 40, so nothing is written and nothing may be announced.
    QTest::newRow("return refused") << "return" << true;
    QTest::newRow("deletion") << "delete" << false;
}

void TestReturns::announcesWhatChanged()
{
    QFETCH(QString, command);
    QFETCH(bool, refused);
    Sold f;
    setCounts(f.db, "0001", 2);
    // The counts are held for P1, which is kept in stock, and not for a service. Using one
    // therefore changes the goods as well, and one expected list serves all three commands.
    addHolding(f.db, "0001", "P1", "面霜", 2);
    FixedPassword pw;
    QVERIFY(openCountConsumption(f.db, schema::kSuperUser, f.customer(), pw).ok);
    QVERIFY(chooseService(f.db, "P1", true, "1").outcome.ok);
    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "1").ok);

    QStringList heard;
    // Connected after the preparations, so heard collects what the command itself announces.
    QObject::connect(&f.db.changes(), &Changes::changed, [&heard](Changes::Kind kind, const QString &card) {
        heard << QString::number(int(kind)) + ":" + card;
    });
    ScriptedRefund card(Refund::StoredValue);
    ScriptedAsker asker;
    bool written = false;
    if (command == "count")
        written = confirmCountConsumption(f.db, {"0001", "王五", "不优惠", "金卡", {}, false, schema::kSuperUser,
                                                 kReturnTime})
                      .written;
    else if (command == "return")
        written = confirmReturn(f.db, s, f.input(refused ? "41" : "40"), card).written;
    else
        written = deleteConsumption(f.db, schema::kSuperUser, f.customer(), f.bill, asker, card).written;
    QCOMPARE(written, !refused);
    const QStringList want =
        refused ? QStringList{}
                : QStringList{QString::number(int(Changes::Kind::Member)) + ":0001",
                              QString::number(int(Changes::Kind::Consumption)) + ":0001",
                              QString::number(int(Changes::Kind::Goods)) + ":"};
    // Compared as sets: neither the order of the signals nor repeated ones matter. The goods
    // signal comes with an empty card number because it concerns no member.
    QCOMPARE(QSet<QString>(heard.begin(), heard.end()), QSet<QString>(want.begin(), want.end()));
}

void TestReturns::returnReceiptReadsBack()
{
    Sold f;
    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "2").ok);
    ScriptedRefund card(Refund::StoredValue);
    const ReturnResult r = confirmReturn(f.db, s, f.input("80"), card);
    const auto doc = receipts::consumptionReceipt(f.db, r.number);
    QVERIFY(doc);
    const QString text = pdfText(*doc);
    // Written as pdfText() gives them: narrow colons and ¥, and date and time run together. Two
    // creams at 40 make -2 and -80.00.
    for (const QString &want : {QString("会员姓名:王五(0001)"), QString("销售时间:2026-12-2109:05"),
                                QString("付款金额:¥-80.00(储值卡)"), QString("面霜-2-80.00"),
                                QString("合计:-2-80.00")})
        QVERIFY2(text.contains(want), qPrintable(want + " in " + text));
}

namespace {

// Member 0002 (no discount) and the goods of the tests below: 面膜 P3 at 40
// (stock 10), 精华 P4 at 30 (stock 10), the service S3 at 60.
struct Plain {
    TestDatabase t;
    db::Database &db = t.db();
    // The member's figures are passed as they stand after the bill, because insertBill() writes
    // the bill and takes the goods from stock but leaves balance, cumulative consumption and
    // points alone.
    explicit Plain(double balance = 0, double cumulative = 0, qint64 points = 0)
    {
        addMember(db, {.card = "0002", .name = "赵六", .balance = balance, .cumulative = cumulative, .points = points});
        addGoods(db, {.number = "P3", .name = "面膜", .price = 40, .stock = 10});
        addGoods(db, {.number = "P4", .name = "精华", .price = 30, .stock = 10});
        addGoods(db, {.number = "S3", .name = "肩颈护理", .price = 60, .category = schema::kServiceCategory});
        setPoints(db, true, 10, 0, 1, false);
    }
    ReturnSession open(const QString &number)
    {
        FixedPassword pw;
        const ReturnOpening o = openReturn(db, schema::kSuperUser, *readCustomer(db, "0002"), number, pw);
        return o.session ? *o.session : ReturnSession{};
    }
    // A whole return in one call, at the amount the session proposes. An empty way accepts the
    // proposed refund. If the quantity is refused an empty result comes back, which the callers
    // catch by checking written.
    ReturnResult give(const QString &bill, const QString &goods, const QString &quantity, std::optional<Refund> way)
    {
        ReturnSession s = open(bill);
        if (!s.add(goods, quantity).ok)
            return {};
        ReturnInput in;
        // The proposed amount follows what was really paid and can be less than the value of the
        // goods: 30 instead of 40 when 90 was charged for 120.
        in.amountText = s.proposedAmount().twoDecimals();
        in.pointsBaseText = "10";
        in.op = schema::kSuperUser;
        in.now = kReturnTime;
        ScriptedRefund r = way ? ScriptedRefund(*way) : ScriptedRefund::proposed();
        return confirmReturn(db, s, in, r);
    }
    // Deletes a bill or a return on the day of the returns, answering yes unless another asker is
    // given. An empty way takes the proposed refund.
    DeleteResult remove(const QString &number, std::optional<Refund> way, ScriptedAsker *asker = nullptr)
    {
        ScriptedAsker yes;
        ScriptedRefund r = way ? ScriptedRefund(*way) : ScriptedRefund::proposed();
        return deleteConsumption(db, schema::kSuperUser, *readCustomer(db, "0002"), number, asker ? *asker : yes, r,
                                 kReturnTime);
    }
    num::Money money(const QString &column) { return num::Money::fromStored(memberValue(db, "0002", column)); }
    // The card's balance, cumulative consumption and points as its rows add them up.
    void agreesWithRecords(num::Money opening)
    {
        auto sum = [this](const QString &sql) {
            return num::Money::fromStored(db.scalar(sql, {{"k", "0002"}}));
        };
        // Recharges add to the card and the 储值卡 parts take off; a refund to the card has a part
        // below zero and so adds. With 120 at first, a card bill of 120 and 40 returned, that is
        // 120 − (120 − 40) = 40. A failed QCOMPARE leaves this helper but not the test that called
        // it.
        QCOMPARE(money("卡内余额"),
                 opening + sum("select coalesce(sum([实际到账]),0) from [会员充值] where [会员卡号]=:k") -
                     sum("select coalesce(sum([储值卡]),0) from [会员消费] where [会员卡号]=:k"));
        QCOMPARE(money("累计消费"), sum("select coalesce(sum([消费金额]),0) from [会员消费] where [会员卡号]=:k"));
        // Points follow from the records in the same way: 12 of a bill and -4 of a return leave 8.
        QCOMPARE(memberValue(db, "0002", "会员积分").toLongLong(),
                 db.scalar("select coalesce(sum([所得积分]),0) from [会员消费] where [会员卡号]=:k", {{"k", "0002"}})
                     .toLongLong());
    }
};

// Splits an amount into channel parts. Names other than card, cash and wechat give the joint
// split, which needs an amount of at least 130 to keep the cash part from going below zero: 180
// gives 100, 50 and 30.
QList<QPair<QString, double>> paidBy(const QString &channel, double amount)
{
    if (channel == "card")
        return {{"储值卡", amount}};
    if (channel == "cash")
        return {{"现金", amount}};
    if (channel == "wechat")
        return {{"微信", amount}};
    // joint: a third from the card at most 100, the rest in cash and on a credit card
    return {{"储值卡", 100}, {"现金", amount - 130}, {"信用卡", 30}};
}

}  // namespace

void TestReturns::deleteAfterReturns_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("secondWay");  // the way of the second return, not the bill's
    QTest::newRow("card bill") << "card" << int(Refund::Cash);
    QTest::newRow("cash bill") << "cash" << int(Refund::StoredValue);
    QTest::newRow("joint bill") << "joint" << int(Refund::Cash);
}

// 3 × 40 = 120, one unit returned the bill's way and two the other way: the
// bill is not undone under its returns; the returns undo themselves, and
// then the bill, so that the card ends where it began and no more than the
// 120 paid ever came back.
void TestReturns::deleteAfterReturns()
{
    QFETCH(QString, channel);
    QFETCH(int, secondWay);
    // The joint bill of 120 gets its own split, because paidBy() would leave 120 − 130 = -10 for
    // cash.
    const QList<QPair<QString, double>> paid =
        channel == "joint" ? QList<QPair<QString, double>>{{"储值卡", 70}, {"现金", 50}} : paidBy(channel, 120);
    // The fixture's card is empty after the bill, so the balance before it was just what the card
    // paid: 120, 70 or 0. All later sums start from that.
    const double fromCard = channel == "card" ? 120 : channel == "joint" ? 70 : 0;
    const num::Money opening = num::Money::fromStored(fromCard);
    Plain f(0, 120, 12);
    insertBill(f.db, "20261220101", "0002", {{"P3", "面膜", 40, 3}}, 120, paid, 12);
    // Checked before anything is returned, so a mistake in the hand-made figures is not blamed on
    // the returns.
    f.agreesWithRecords(opening);

    // The empty way takes the proposal: cash for the cash bill, the card for the other two.
    const ReturnResult one = f.give("20261220101", "P3", "1", std::nullopt);
    QVERIFY2(one.written, qPrintable(one.outcome.notice.text));
    QCOMPARE(one.refund, channel == "cash" ? Refund::Cash : Refund::StoredValue);  // the bill's way
    // Two units are 80 and go the other way, so the returns of one bill are spread over two
    // channels.
    const ReturnResult two = f.give("20261220101", "P3", "2", Refund(secondWay));
    QVERIFY2(two.written, qPrintable(two.outcome.notice.text));
    QCOMPARE(two.amount, num::Money::yuan(80));
    f.agreesWithRecords(opening);
    // The bill had taken 3 of 10 from stock, and all 3 are back.
    QCOMPARE(stockOf(f.db, "P3"), 10.0);
    QCOMPARE(f.money("累计消费"), num::Money());
    QCOMPARE(memberValue(f.db, "0002", "会员积分").toLongLong(), 0);

    const QString before = picture(f.db);
    // Undoing the bill now would give its money back on top of the 120 already refunded, so it is
    // refused and nothing changes.
    const DeleteResult refused = f.remove("20261220101", Refund::StoredValue);
    QVERIFY(!refused.written);
    QCOMPARE(refused.outcome.notice.text, msg::kDeleteReturnsFirst);
    QCOMPARE(picture(f.db), before);

    // Each return undone: its refund comes back, the goods leave the stock.
    QVERIFY(f.remove(two.number, std::nullopt).written);
    f.agreesWithRecords(opening);
    QCOMPARE(stockOf(f.db, "P3"), 8.0);
    QVERIFY(f.remove(one.number, std::nullopt).written);
    f.agreesWithRecords(opening);
    QCOMPARE(stockOf(f.db, "P3"), 7.0);
    QCOMPARE(f.money("累计消费"), num::Money::yuan(120));
    QCOMPARE(memberValue(f.db, "0002", "会员积分").toLongLong(), 12);

    // Without returns the bill can go. Its goods come back to stock and the card is at its opening
    // balance again.
    QVERIFY(f.remove("20261220101", std::nullopt).written);
    QCOMPARE(f.money("卡内余额"), opening);
    QCOMPARE(f.money("累计消费"), num::Money());
    QCOMPARE(memberValue(f.db, "0002", "会员积分").toLongLong(), 0);
    QCOMPARE(stockOf(f.db, "P3"), 10.0);
    QCOMPARE(count(f.db, "会员消费"), 0);
    // No balancing rows were needed, since each record was undone by the channel it was booked on.
    QCOMPARE(count(f.db, "会员充值"), 0);  // every way was the way it was paid
}

void TestReturns::deletionRefundRecords_data()
{
    QTest::addColumn<QString>("record");   // "bill" or "return" (one 面膜 refunded to the card)
    QTest::addColumn<QString>("channel");  // how the bill of 180 was paid
    // -1 is outside the Refund values and means accepting whatever is proposed.
    QTest::addColumn<int>("answer");       // -1: the proposed way
    QTest::addColumn<int>("proposed");
    QTest::addColumn<bool>("asPaidOffered");
    QTest::addColumn<double>("balance");   // after; 200 before the bill
    // These rows make up for a difference between the way the record was paid and the way the
    // money goes back. When both are the same the list is empty.
    QTest::addColumn<QStringList>("rows");  // 会员充值: 付款方式|交费金额|实际到账
    QTest::addColumn<QString>("giveBack");
    const int card = int(Refund::StoredValue), cash = int(Refund::Cash), asPaid = int(Refund::AsPaid);
    QTest::newRow("card bill, as paid") << "bill" << "card" << -1 << card << false << 200.0 << QStringList{}
                                        << "退回储值卡180.00元";
    // Deleting the bill also removes its 180 from the card's history, yet the card gets nothing.
    // The row of -180 keeps the sum right: 200 − 180 = 20.
    QTest::newRow("card bill, in cash") << "bill" << "card" << cash << card << false << 20.0
                                        << QStringList{"现金|-180|-180"} << "退还现金180.00元";
    QTest::newRow("cash bill, as paid") << "bill" << "cash" << -1 << cash << false << 200.0 << QStringList{}
                                        << "退还现金180.00元";
    // The opposite case: the bill never touched the card, so the 180 put on it need a row of their
    // own, 200 + 180 = 380.
    QTest::newRow("cash bill, to the card") << "bill" << "cash" << card << cash << false << 380.0
                                            << QStringList{"现金|180|180"} << "退回储值卡180.00元";
    QTest::newRow("wechat bill, as paid") << "bill" << "wechat" << -1 << asPaid << true << 200.0 << QStringList{}
                                          << "退还微信180.00元";
    QTest::newRow("joint bill, as paid") << "bill" << "joint" << -1 << asPaid << true << 200.0 << QStringList{}
                                         << "退回储值卡100.00元，退还现金50.00元，退还信用卡30.00元";
    // Before the deletion the card holds 200 − 100 = 100. It gets all 180, but its own 100 are
    // covered by removing the bill, so rows are needed for the 50 in cash and the 30 by credit
    // card.
    QTest::newRow("joint bill, to the card") << "bill" << "joint" << card << asPaid << true << 280.0
                                             << QStringList{"现金|50|50", "信用卡|30|30"} << "退回储值卡180.00元";
    // The card's part of 100 is paid out in cash and gets a row of -100; the other parts never
    // were on the card and need none.
    QTest::newRow("joint bill, in cash") << "bill" << "joint" << cash << asPaid << true << 100.0
                                         << QStringList{"现金|-100|-100"} << "退还现金180.00元";
    // The return gave 40 back to the card (card bill: 20 + 40).
    QTest::newRow("card return, as refunded") << "return" << "card" << -1 << card << false << 20.0 << QStringList{}
                                              << "从储值卡扣回40.00元";
    // The customer keeps the 40 on the card and hands over cash, which is booked like a recharge:
    // 20 + 40 = 60 stays.
    QTest::newRow("card return, cash handed back") << "return" << "card" << cash << card << false << 60.0
                                                   << QStringList{"现金|40|40"} << "收回现金40.00元";
}

void TestReturns::deletionRefundRecords()
{
    QFETCH(QString, record);
    QFETCH(QString, channel);
    QFETCH(int, answer);
    QFETCH(int, proposed);
    QFETCH(bool, asPaidOffered);
    QFETCH(double, balance);
    QFETCH(QStringList, rows);
    QFETCH(QString, giveBack);
    const QList<QPair<QString, double>> paid = paidBy(channel, 180);
    double fromCard = 0;
    // Picks the card's part out of the split: 180, 0, 0 or 100 for the four channels.
    for (const auto &[c, v] : paid)
        fromCard += c == "储值卡" ? v : 0;
    Plain f(200 - fromCard, 180, 18);
    const QString bill = "20261220101";
    // The lines are 3 × 40 and 1 × 60, exactly the 180 charged, so no share has to be rounded.
    insertBill(f.db, bill, "0002", {{"P3", "面膜", 40, 3}, {"S3", "肩颈护理", 60, 1, schema::kServiceCategory}}, 180,
               paid, 18);
    QString number = bill;
    num::Money amount = num::Money::yuan(180);
    if (record == "return") {
        const ReturnResult r = f.give(bill, "P3", "1", Refund::StoredValue);
        QVERIFY(r.written);
        number = r.number;
        // The record to be deleted is now the return, and its amount is below zero.
        amount = num::Money::yuan(-40);
    }

    ScriptedAsker asker;
    ScriptedRefund refund = answer < 0 ? ScriptedRefund::proposed() : ScriptedRefund(Refund(answer));
    const DeleteResult r = deleteConsumption(f.db, schema::kSuperUser, *readCustomer(f.db, "0002"), number, asker,
                                             refund, kReturnTime);
    QVERIFY2(r.written, qPrintable(r.outcome.notice.text));
    QCOMPARE(refund.calls, 1);
    // The script keeps the last question put to it, so what was proposed and offered can be
    // checked apart from the answer given.
    QCOMPARE(int(refund.last.proposed), proposed);
    QCOMPARE(refund.last.asPaidOffered, asPaidOffered);
    QCOMPARE(refund.last.amount, amount);
    QVERIFY(refund.last.what.contains(number));
    // The question names the record, its amount and what goes back.
    QCOMPARE(asker.asked, QStringList{msg::confirmDelete(number, amount, giveBack)});
    QCOMPARE(f.money("卡内余额"), num::Money::fromStored(balance));

    // Sorted by the row key, because the joint bill books two rows and they are compared in order.
    const db::Rows booked =
        f.db.query("select [付款方式],[交费金额],[实际到账],[充值类型],[备注],[会员卡号] from [会员充值] order by " + f.db.rowKey());
    QStringList got;
    for (int i = 0; i < booked.count(); ++i) {
        got << booked.text(i, "付款方式") + "|" + booked.money(i, "交费金额").shortest() + "|" +
                   booked.money(i, "实际到账").shortest();
        QCOMPARE(booked.text(i, "充值类型"), msg::kRefundType);
        QCOMPARE(booked.text(i, "备注"), msg::refundRemark(number));
        QCOMPARE(booked.text(i, "会员卡号"), QString("0002"));
    }
    QCOMPARE(got, rows);
    // The balance is what the rows left add up to.
    f.agreesWithRecords(num::Money::yuan(200));
}

void TestReturns::partialReturnSharesWhatWasPaid_data()
{
    QTest::addColumn<double>("charged");
    QTest::addColumn<QString>("before");  // quantity of 面膜 returned before
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<double>("proposed");
    // Lines 3 × 40 (+ 1 × 30 for 精华 where it is returned).
    QTest::newRow("one of three, 90 paid for 120") << 90.0 << "" << "P3" << "1" << 30.0;
    QTest::newRow("all three, 90 paid") << 90.0 << "" << "P3" << "3" << 90.0;
    // 100 / 120 × 40 = 33.333…, rounded to cents.
    QTest::newRow("one of three, 100 paid") << 100.0 << "" << "P3" << "1" << 33.33;
    // The rest is 100 − 33.33 = 66.67, so the two returns together give back exactly the 100 paid
    // and no cent is lost or added.
    QTest::newRow("the rest after one, 100 paid") << 100.0 << "1" << "P3" << "2" << 66.67;
    // With the P4 line the goods are worth 3 × 40 + 30 = 150, and P4 gets 30 / 150 × 100 = 20.
    QTest::newRow("the other goods of 150 paid 100") << 100.0 << "" << "P4" << "1" << 20.0;
}

void TestReturns::partialReturnSharesWhatWasPaid()
{
    QFETCH(double, charged);
    QFETCH(QString, before);
    QFETCH(QString, goods);
    QFETCH(QString, quantity);
    QFETCH(double, proposed);
    Plain f;
    // The second kind of goods is added just for the row that returns it, because it changes the
    // value the payment is shared over.
    QList<BillLineRow> lines{{"P3", "面膜", 40, 3}};
    if (goods == "P4")
        lines.append({"P4", "精华", 30, 1});
    insertBill(f.db, "20261220101", "0002", lines, charged, {{"现金", charged}}, 0);
    // The earlier return takes its own proposed amount and is saved, so the session opened next
    // starts from what is left.
    if (!before.isEmpty())
        QVERIFY(f.give("20261220101", "P3", before, Refund::Cash).written);
    ReturnSession s = f.open("20261220101");
    QVERIFY(s.add(goods, quantity).ok);
    QCOMPARE(s.proposedAmount(), num::Money::fromStored(proposed));
    // Column 6 of the session's line rows has to show the shared amount as well, not the 40 or 30
    // of the price.
    QCOMPARE(s.lineRows().rows.value(0).value(6).toDouble(), proposed);
}

// Lines of 19.90, 9.90 and 0.20 make 30.00 and 3 points at 10 a point; the
// cumulative 129.26 less 30 is stored as 99.26, not a hair below it.
void TestReturns::returnSumsAreExact()
{
    // The 129.26 contain 99.26 from before this bill, for which there are no records, so
    // agreesWithRecords() would not hold here.
    Plain f(0, 129.26, 3);
    addGoods(f.db, {.number = "A", .name = "甲", .price = 19.9, .stock = 5});
    addGoods(f.db, {.number = "B", .name = "乙", .price = 9.9, .stock = 5});
    addGoods(f.db, {.number = "C", .name = "丙", .price = 0.2, .stock = 5});
    insertBill(f.db, "20261220101", "0002", {{"A", "甲", 19.9, 1}, {"B", "乙", 9.9, 1}, {"C", "丙", 0.2, 1}}, 30,
               {{"现金", 30}}, 3);
    ReturnSession s = f.open("20261220101");
    for (const QString &g : {"A", "B", "C"})
        QVERIFY(s.add(g, "1").ok);
    // Decimal fractions such as 19.9 and 0.2 have no exact binary form, so the sum is compared as
    // Money and must be 30 to the cent.
    QCOMPARE(s.amountTotal, num::Money::yuan(30));
    ReturnInput in;
    in.amountText = s.proposedAmount().twoDecimals();
    in.pointsBaseText = "10";
    in.op = schema::kSuperUser;
    in.now = kReturnTime;
    ScriptedRefund cash(Refund::Cash);
    const ReturnResult r = confirmReturn(f.db, s, in, cash);
    QVERIFY(r.written);
    // 30.00 gives 3 points. A sum a fraction below 30 would give 2 if it were rounded down.
    QCOMPARE(r.pointsTaken, 3);
    QCOMPARE(memberValue(f.db, "0002", "会员积分").toLongLong(), 0);
    QCOMPARE(memberValue(f.db, "0002", "累计消费").toDouble(), 99.26);
    // The saved lines must add up to the record's amount too: -19.90 − 9.90 − 0.20 = -30.
    QCOMPARE(f.db.scalar("select sum([折后金额]) from [消费商品] where [消费编号]=:n", {{"n", r.number}}).toDouble(),
             -30.0);
}

// Makes the main() of this test program; the moc output is included after it because TestReturns
// is declared in this source file.
QTEST_MAIN(TestReturns)
#include "tst_returns.moc"
