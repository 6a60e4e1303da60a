// Returns of part of a bill in cash and to the card, what a return may not
// take back, deleting a bill, a count consumption and a return with every
// reversal, failures in the middle, and the return receipt read back.

#include "UndoFixture.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/Commission.h"
#include "consumption/CountConsumption.h"
#include "consumption/Customer.h"
#include "consumption/Receipts.h"
#include "consumption/Returns.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "reports/ReportLayout.h"
#include "tests/TestSupport.h"

#include <QProcess>
#include <QtTest>

using namespace consumption;
using namespace fixture;

namespace {

const QDateTime kSaleTime(QDate(2026, 12, 20), QTime(15, 0));
const QDateTime kReturnTime(QDate(2026, 12, 21), QTime(9, 5));

// Member 0001 (level 金卡: products at 0.8) with 200 on the card bought 2
// creams P1 at 50 (80) and the facial S1 at 100 with a 10 % commission for
// 甲, paid 180 from the card: balance 20, 18 points (10 yuan a point),
// cumulative 180, cream stock 10 − 2.
struct Sold {
    TestDatabase t;
    db::Database &db = t.db();
    QString bill;
    explicit Sold(const QString &method = QStringLiteral("不优惠"))
    {
        addLevel(db, "金卡", 1.0, 0.8);
        addMember(db, {.card = "0001", .name = "王五", .level = "金卡", .method = method, .balance = 200});
        addGoods(db, {.number = "P1", .name = "面霜", .price = 50, .stock = 10, .barcode = "690001"});
        addGoods(db, {.number = "S1", .name = "面部护理", .price = 100, .category = schema::kServiceCategory,
                      .commission = 10});
        addEmployee(db, "甲");
        setPoints(db, true, 10, 0, 1, false);
        bill = sell("0001", Channel::StoredValue, {{"P1", "2"}, {"S1", "1"}});
    }
    QString sell(const QString &card, Channel channel, const QList<QPair<QString, QString>> &lines)
    {
        FixedPassword pw;
        const Customer c = card == schema::kWalkInCard ? walkIn(db) : *readCustomer(db, card);
        Bill b = *openNewBill(db, schema::kSuperUser, c, pw, kSaleTime.date()).bill;
        for (const auto &[goods, quantity] : lines) {
            const LineAdded a = b.addFromPanel(db, goods, quantity);
            if (a.commission) {
                CommissionSession s(db, *a.commission);
                s.addShare("甲", "10");
                s.confirm();
            }
        }
        CheckoutInput in;
        in.channel = channel;
        in.billAmountText = b.amountTotal.twoDecimals();
        in.pointsBaseText = "10.00";
        in.op = schema::kSuperUser;
        in.now = kSaleTime;
        ScriptedDialogs d;
        d.cashAnswer = in.billAmountText;
        d.hangAnswer = HangAnswer{c.name, "", "", ""};
        const CheckoutResult r = checkout(db, b, c, in, d);
        return r.number;
    }
    Customer customer(const QString &card = "0001")
    {
        return card == schema::kWalkInCard ? walkIn(db) : *readCustomer(db, card);
    }
    ReturnSession open(const QString &number, const QString &card = "0001")
    {
        FixedPassword pw;
        const ReturnOpening o = openReturn(db, schema::kSuperUser, customer(card), number, pw);
        return o.session ? *o.session : ReturnSession{};
    }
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
    QTemporaryDir dir;
    // With SALON_SHOTS set the receipt is kept there to be looked at.
    const QString shots = qEnvironmentVariable("SALON_SHOTS");
    const QString file = shots.isEmpty() ? dir.filePath("r.pdf") : shots + "/return_receipt.pdf";
    if (!report::renderPdf(doc, file))
        return {};
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(20000);
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression("\\s"));
    return text;
}

}  // namespace

class TestReturns : public QObject {
    Q_OBJECT
private slots:
    void theSaleAsSold();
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
};

void TestReturns::theSaleAsSold()
{
    Sold f;
    QCOMPARE(f.bill, QString("20261220001"));
    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), 20.0);
    QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), 18);
    QCOMPARE(memberValue(f.db, "0001", "累计消费").toDouble(), 180.0);
    QCOMPARE(stockOf(f.db, "P1"), 8.0);
    QCOMPARE(count(f.db, "员工提成"), 1);
}

void TestReturns::returnPartOfBill_data()
{
    QTest::addColumn<int>("refund");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("method");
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
    QCOMPARE(s.paidLeft, 180.0);
    QVERIFY(s.add("P1", "1").ok);
    QCOMPARE(s.amountTotal, 40.0);
    ScriptedRefund answer{Refund(refund)};
    const ReturnResult r = confirmReturn(f.db, s, f.input("40"), answer);
    QVERIFY2(r.written, qPrintable(r.outcome.notice.text));
    QCOMPARE(answer.calls, 1);
    QCOMPARE(r.number, QString("20261221001"));  // numbered on the day it is confirmed
    QCOMPARE(r.pointsTaken, 4);

    const db::Rows rec = f.db.query("select * from [会员消费] where [消费编号]=:n", {{"n", r.number}});
    QCOMPARE(rec.number(0, "消费金额"), -40.0);
    QCOMPARE(rec.integer(0, "所得积分"), -4);
    QCOMPARE(rec.text(0, "付款方式"), method);
    QCOMPARE(rec.number(0, method), -40.0);
    QCOMPARE(rec.number(0, method == "现金" ? "储值卡" : "现金"), 0.0);
    QCOMPARE(rec.text(0, "结帐状态"), QString("已结帐"));
    QCOMPARE(rec.text(0, "消费备注"), returnTag(f.bill) + "尺码不合");
    QCOMPARE(rec.text(0, "消费日期"), QString("2026-12-21 09:05:00"));
    const db::Rows line = f.db.query("select * from [消费商品] where [消费编号]=:n", {{"n", r.number}});
    QCOMPARE(line.count(), 1);
    QCOMPARE(line.number(0, "数量"), -1.0);
    QCOMPARE(line.number(0, "合计金额"), -50.0);
    QCOMPARE(line.number(0, "折后金额"), -40.0);
    QCOMPARE(line.number(0, "折扣率"), 0.8);

    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), balance);
    QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), 14);
    QCOMPARE(memberValue(f.db, "0001", "累计消费").toDouble(), 140.0);
    QCOMPARE(r.balance, balance);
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
    QTest::newRow("more than sold") << "" << "3" << false << msg::returnOverQuantity(2);
    QTest::newRow("rest after a first return") << "1" << "1" << true << "";
    QTest::newRow("beyond the rest") << "1" << "2" << false << msg::returnOverQuantity(1);
    QTest::newRow("zero") << "" << "0" << false << msg::kReturnQuantityZero;
    QTest::newRow("negative") << "" << "-1" << false << msg::kReturnQuantityZero;
    QTest::newRow("not a number") << "" << "." << false << num::notANumber("退货数量");
}

void TestReturns::returnCannotPassTheSale()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    Sold f;
    if (!first.isEmpty()) {
        ReturnSession s = f.open(f.bill);
        QVERIFY(s.add("P1", first).ok);
        ScriptedRefund cash;
        QVERIFY(confirmReturn(f.db, s, f.input(num::twoDecimals(s.amountTotal)), cash).written);
    }
    ReturnSession s = f.open(f.bill);
    const Outcome o = s.add("P1", second);
    QCOMPARE(o.ok, ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(s.lines.size(), ok ? 1 : 0);
    // Added in two steps, the bound holds for the sum.
    if (ok)
        QVERIFY(!s.add("P1", "1").ok);
}

void TestReturns::secondReturnSeesTheFirst()
{
    Sold f;
    ReturnSession late = f.open(f.bill);  // opened before the first return is written
    QVERIFY(late.add("P1", "2").ok);

    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "1").ok);
    QVERIFY(s.add("S1", "1").ok);
    QCOMPARE(s.amountTotal, 140.0);
    ScriptedRefund card(Refund::StoredValue);
    QVERIFY(confirmReturn(f.db, s, f.input("140"), card).written);

    // The one left open meanwhile may not return the cream sold once.
    const QString before = picture(f.db);
    const ReturnResult r = confirmReturn(f.db, late, f.input("80"), card);
    QVERIFY(!r.written);
    QCOMPARE(r.outcome.notice.text, msg::returnOverQuantity(1));
    QCOMPARE(picture(f.db), before);

    // What is left: one cream, 40 of the paid 180, the points 18 − 14.
    ReturnSession rest = f.open(f.bill);
    QCOMPARE(rest.paidLeft, 40.0);
    QCOMPARE(rest.pointsLeft, 4);
    QCOMPARE(rest.panelRows().count(), 1);
    QVERIFY(rest.add("P1", "1").ok);
    QVERIFY(confirmReturn(f.db, rest, f.input("40"), card).written);
    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), 200.0);
    QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), 0);
    QCOMPARE(memberValue(f.db, "0001", "累计消费").toDouble(), 0.0);
    QCOMPARE(stockOf(f.db, "P1"), 10.0);

    FixedPassword pw;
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
    in.remark = "  改过  ";
    ScriptedDialogs d;
    QVERIFY(checkout(f.db, *view.bill, f.customer(), in, d).written);
    QCOMPARE(f.db.scalar("select [消费备注] from [会员消费] where [消费编号]=:n", {{"n", number}}).toString(),
             returnTag(f.bill) + "改过");
    // The creams stay returned.
    ReturnSession again = f.open(f.bill);
    QCOMPARE(again.panelRows().count(), 1);
    QCOMPARE(again.add("P1", "1").notice.text, msg::returnOverQuantity(0));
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
    f.db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','会员退货',0)");
    QString number = f.bill;
    if (record == "return") {
        ReturnSession s = f.open(f.bill);
        s.add("P1", "1");
        ScriptedRefund cash;
        number = confirmReturn(f.db, s, f.input("40"), cash).number;
    } else if (record == "count") {
        number = "20261221009";
        f.db.exec("insert into [会员消费] ([消费编号],[会员卡号],[消费金额],[付款方式],[结帐状态],[消费次数],[消费备注]) "
                  "values(:n,'0001',0,'计次消费','已结帐',1,'')", {{"n", number}});
        f.db.exec("insert into [消费商品] ([消费编号],[商品编号],[数量],[折后金额]) values(:n,'S1',1,0)", {{"n", number}});
    } else if (record == "hung") {
        number = f.sell("0001", Channel::Hang, {{"P1", "1"}});
    } else if (record == "none") {
        number.clear();
    }
    if (passwordOk == false)
        f.db.exec("update [会员信息] set [会员密码]='secret' where [会员卡号]='0001'");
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
    QTest::newRow("no lines") << "" << "0" << "10" << true << msg::kNoReturnLines << 0;
    QTest::newRow("points base zero") << "P1" << "40" << "0" << true << msg::kPointsBaseZero << 0;
    QTest::newRow("amount not a number") << "P1" << "4o" << "10" << true << num::notANumber("退货金额") << 0;
    QTest::newRow("amount below zero") << "P1" << "-1" << "10" << true << num::belowZero("退货金额") << 0;
    QTest::newRow("more than the goods returned") << "P1" << "40.01" << "10" << true << msg::returnOverAmount(40)
                                                   << 0;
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
    const QString bill = f.sell(schema::kWalkInCard, Channel::Cash, {{"P1", "1"}});
    const double cumulative = memberValue(f.db, "0000", "累计消费").toDouble();
    ReturnSession s = f.open(bill, schema::kWalkInCard);
    QVERIFY(s.add("P1", "1").ok);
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
    QTest::newRow("falls back below the step") << "S1" << 100.0 << 120.0;    // 180 → 80: 10 back
}

void TestReturns::cardRefundTakesBackTheCashCredit()
{
    QFETCH(QString, goods);
    QFETCH(double, amount);
    QFETCH(double, balance);
    Sold f("消费返现");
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

void TestReturns::deleteReverses_data()
{
    QTest::addColumn<QString>("what");  // "bill", "return" or "hung"
    QTest::addColumn<int>("refund");
    QTest::addColumn<int>("refundCalls");
    QTest::addColumn<double>("balance");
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
        number = f.sell("0001", Channel::Hang, {{"P1", "1"}});
        QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), 22);
        QCOMPARE(count(f.db, "挂帐单"), 1);
    }
    ScriptedAsker asker;
    ScriptedRefund answer{Refund(refund)};
    const DeleteResult r = deleteConsumption(f.db, schema::kSuperUser, f.customer(), number, asker, answer);
    QVERIFY2(r.written, qPrintable(r.outcome.notice.text));
    QCOMPARE(asker.asked, QStringList{msg::kConfirmDelete});
    QCOMPARE(asker.captions, QStringList{"删除"});
    QCOMPARE(answer.calls, refundCalls);
    QCOMPARE(memberValue(f.db, "0001", "卡内余额").toDouble(), balance);
    QCOMPARE(memberValue(f.db, "0001", "会员积分").toLongLong(), points);
    QCOMPARE(memberValue(f.db, "0001", "累计消费").toDouble(), cumulative);
    QCOMPARE(stockOf(f.db, "P1"), stock);
    QCOMPARE(count(f.db, "员工提成"), shares);
    QCOMPARE(count(f.db, "挂帐单"), 0);
    QCOMPARE(f.db.scalar("select count(*) from [会员消费] where [消费编号]=:n", {{"n", number}}).toLongLong(), 0);
    QCOMPARE(f.db.scalar("select count(*) from [消费商品] where [消费编号]=:n", {{"n", number}}).toLongLong(), 0);
    QCOMPARE(r.balance, balance);
}

void TestReturns::deleteCountRecords_data()
{
    QTest::addColumn<bool>("countRecord");
    QTest::addColumn<qint64>("holding");
    QTest::addColumn<qint64>("total");
    QTest::newRow("count consumption: counts come back") << true << qint64(3) << qint64(5);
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
    QTest::newRow("question cancelled") << schema::kSuperUser << "0001" << "" << false << true << "";
    QTest::newRow("refund abandoned") << schema::kSuperUser << "0001" << "" << true << false << "";
    // The member exchanged his points: the bill's 18 cannot be taken back.
    QTest::newRow("points spent") << schema::kSuperUser << "0001" << "update [会员信息] set [会员积分]=5" << true
                                  << true << msg::pointsShort(5, 18);
    // A return refunded 40 to the card and 50 of it was spent since.
    QTest::newRow("refund spent") << schema::kSuperUser << "0001" << "return" << true << true
                                  << msg::balanceShort(10, 40);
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
    if (setup == "return") {
        ReturnSession s = f.open(f.bill);
        s.add("P1", "1");
        ScriptedRefund card(Refund::StoredValue);
        number = confirmReturn(f.db, s, f.input("40"), card).number;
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
    QTest::newRow("return, member update")
        << "return" << "create trigger boom before update on [会员信息] begin select raise(abort,'injected'); end";
    QTest::newRow("return, stock")
        << "return" << "create trigger boom before update on [商品信息] begin select raise(abort,'injected'); end";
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
    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "1").ok);
    const QString before = picture(f.db);
    f.db.exec(trigger);
    bool failed = false;
    try {
        ScriptedRefund card(Refund::StoredValue);
        ScriptedAsker asker;
        if (command == "return")
            confirmReturn(f.db, s, f.input("40"), card);
        else
            deleteConsumption(f.db, schema::kSuperUser, f.customer(), f.bill, asker, card);
    } catch (const db::Error &e) {
        failed = e.text().contains("injected");
    }
    QVERIFY(failed);
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(picture(f.db), before);
}

void TestReturns::announcesWhatChanged_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("refused");
    QTest::newRow("count consumption") << "count" << false;
    QTest::newRow("return") << "return" << false;
    QTest::newRow("return refused") << "return" << true;
    QTest::newRow("deletion") << "delete" << false;
}

void TestReturns::announcesWhatChanged()
{
    QFETCH(QString, command);
    QFETCH(bool, refused);
    Sold f;
    setCounts(f.db, "0001", 2);
    addHolding(f.db, "0001", "P1", "面霜", 2);
    FixedPassword pw;
    QVERIFY(openCountConsumption(f.db, schema::kSuperUser, f.customer(), pw).ok);
    QVERIFY(chooseService(f.db, "P1", true, "1").outcome.ok);
    ReturnSession s = f.open(f.bill);
    QVERIFY(s.add("P1", "1").ok);

    QStringList heard;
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
    for (const QString &want : {QString("会员姓名:王五(0001)"), QString("销售时间:2026-12-2109:05"),
                                QString("付款金额:¥-80.00(储值卡)"), QString("面霜-2-80.00"),
                                QString("合计:-2-80.00")})
        QVERIFY2(text.contains(want), qPrintable(want + " in " + text));
}

QTEST_MAIN(TestReturns)
#include "tst_returns.moc"
