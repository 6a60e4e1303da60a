// The payment dialogs opened for real: the cash dialog with its change, the
// joint-checkout split with its question, the hang dialog, and a checkout
// that goes through them and writes its rows.

#include "ConsumptionFixture.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/Customer.h"
#include "consumption/PaymentForms.h"
#include "core/AppContext.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace consumption;
using namespace fixture;

namespace {

// Runs act on the next modal window of type T as soon as it is up.
template <class T>
void whenModal(std::function<void(T *)> act)
{
    // Call this before the line that opens the dialog: a modal dialog blocks its caller, and the
    // timer fires inside the dialog's own event loop. The name lets cleanup() find scripts that
    // are still waiting.
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("script"));
    // Shared through a pointer so that the count outlives this function.
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before act runs. The script may open a message box, whose event loop would
            // otherwise fire this timer again and start the script a second time.
            timer->stop();
            // Deleted later because the timer is still in the middle of its own signal here.
            timer->deleteLater();
            act(w);
            // A dialog the script failed to close is closed, so the test fails instead of hanging.
            QTimer::singleShot(20000, w, [w] {
                // The dialog is also the context of this delayed call, so the call is dropped if
                // the dialog is destroyed first; one that has closed but still exists is left
                // alone.
                if (w->isVisible())
                    w->reject();
            });
        } else if (++*ticks > 1000) {
            // Gives up after about ten seconds (1000 ticks of 10 ms) if no window of the type
            // appears.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Answers the next message box and keeps its text and caption.
void answerBox(QMessageBox::StandardButton answer, QStringList *texts)
{
    // Has to be queued before the click or key that raises the box, since that call does not
    // return until the box is answered. The list must outlive the script.
    whenModal<QMessageBox>([answer, texts](QMessageBox *box) {
        *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        // The box must offer this button; for one it does not have, button() returns null.
        box->button(answer)->click();
    });
}

// Builds the same "caption|text" form that answerBox records, so a comparison covers both parts.
QString boxed(const QString &text) { return kCaption + QLatin1Char('|') + text; }

// Replaces an input's text the way a cashier does: select all, type.
// Chinese text arrives as an input method's commit.
void retype(QLineEdit *e, const QString &text)
{
    // Focus and selection come first so that the new text replaces the old. An empty text sends no
    // key at all and leaves the field as it was.
    e->setFocus();
    e->selectAll();
    bool ascii = true;
    for (QChar ch : text)
        ascii = ascii && ch.unicode() < 0x80;
    // Key clicks stand for single key presses, which suits ASCII only. One character outside it
    // sends the whole text as a commit, so "  李四 " arrives in one piece with its spaces.
    if (ascii) {
        QTest::keyClicks(e, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(e, &commit);
    }
}

// The directory is declared first because the settings path is built from it; it is also destroyed
// last, after the context that uses it.
struct Context {
    QTemporaryDir dir;
    AppContext ctx{dir.path() + "/salon.INI"};
};

}  // namespace

// Each test queues a script, makes the blocking call and compares afterwards. The scripts only
// collect values, because a failing QCOMPARE inside a lambda would leave just the lambda, with the
// dialog still open and the test running on.
class TestPaymentForms : public QObject {
    Q_OBJECT
private slots:
    // A script left waiting by a failed test must not act in the next one.
    void cleanup() { qDeleteAll(qApp->findChildren<QTimer *>(QStringLiteral("script"))); }
    void cashChangeAndRefusals();
    void cashCancelAndReuse();
    void joint_data();
    void joint();
    void jointTicking();
    void hang();
    void checkoutThroughDialogs_data();
    void checkoutThroughDialogs();
};

// One dialog goes through two refusals and then an accepted amount, which shows that a refusal
// neither closes it nor spoils the next try.
void TestPaymentForms::cashChangeAndRefusals()
{
    Context c;
    DialogPayments d(c.ctx, nullptr);
    QStringList shown;
    QString startDue, startTendered, startChange, shortChange, refusedFocus, changeShown;
    whenModal<TxjjzForm>([&](TxjjzForm *f) {
        // The opening state: the tendered amount is filled in with the amount due, so the change
        // starts at 0.00.
        startDue = f->dueEdit()->text();
        startTendered = f->tenderedEdit()->text();
        startChange = f->changeEdit()->text();
        // The change follows the typing and may go negative: 80 - 99.50 = -19.50.
        retype(f->tenderedEdit(), "80");
        shortChange = f->changeEdit()->text();
        // Queued anew before each refusal, since one call answers one box.
        answerBox(QMessageBox::Ok, &shown);
        QTest::keyClick(f->tenderedEdit(), Qt::Key_Return);  // refused, stays open
        refusedFocus = f->focusWidget() ? f->focusWidget()->objectName() : QString();
        retype(f->tenderedEdit(), "12a");
        answerBox(QMessageBox::Ok, &shown);
        f->okButton()->click();
        // 150.50 - 99.50 leaves 51.00 in change.
        retype(f->tenderedEdit(), "150.5");
        changeShown = f->changeEdit()->text();
        QTest::keyClick(f->tenderedEdit(), Qt::Key_Return);  // accepted
    });
    // Blocks until the script has closed the dialog, so the captured values are complete from here
    // on.
    const auto tendered = d.cash(num::Money::fromCents(9950));

    QCOMPARE(startDue, QStringLiteral("99.50"));
    QCOMPARE(startTendered, QStringLiteral("99.50"));
    QCOMPARE(startChange, QStringLiteral("0.00"));
    QCOMPARE(shortChange, QStringLiteral("-19.50"));
    QCOMPARE(shown, QStringList({boxed(msg::kTenderedShort), boxed(num::notANumber("付款金额"))}));
    // After the refusal the cursor is back in the amount field, ready for a new entry.
    QCOMPARE(refusedFocus, field::tendered);
    QCOMPARE(changeShown, QStringLiteral("51.00"));
    QVERIFY(tendered);
    QCOMPARE(*tendered, QStringLiteral("150.50"));  // held with two decimals
}

// Uses one DialogPayments for two bills, so anything left over from the first would show up in the
// second.
void TestPaymentForms::cashCancelAndReuse()
{
    Context c;
    DialogPayments d(c.ctx, nullptr);
    whenModal<TxjjzForm>([](TxjjzForm *f) {
        // A valid amount is typed before cancelling, so the result below shows that Cancel
        // discards it and that 500 does not reach the next bill.
        retype(f->tenderedEdit(), "500");
        f->cancelButton()->click();
    });
    QVERIFY(!d.cash(num::Money::yuan(100)));

    // The same dialog opens fresh for the next bill; Escape abandons.
    QString tendered, change, focus;
    whenModal<TxjjzForm>([&](TxjjzForm *f) {
        focus = f->focusWidget() ? f->focusWidget()->objectName() : QString();
        tendered = f->tenderedEdit()->text();
        change = f->changeEdit()->text();
        QTest::keyClick(f, Qt::Key_Escape);
    });
    // Both ways out, the button and Escape, give an empty result rather than an amount.
    QVERIFY(!d.cash(num::Money::yuan(30)));
    QCOMPARE(tendered, QStringLiteral("30.00"));
    QCOMPARE(change, QStringLiteral("0.00"));
    QCOMPARE(focus, field::tendered);  // ready for the amount given
}

// Steps: "+xj" ticks a box, "-xj" unticks it, "xj=60" retypes its amount
// and presses Enter. Boxes: czk 储值卡, xj 现金, xyk 信用卡, djq 代金券.
void TestPaymentForms::joint_data()
{
    // Each row is one split of a bill of 100, which joint() sets. A row with a refusal leaves the
    // method and amounts empty, since they are not compared.
    QTest::addColumn<double>("balance");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("refusal");  // empty: accepted after the question
    QTest::addColumn<QString>("method");
    QTest::addColumn<QList<double>>("paid");  // 储值卡 现金 信用卡 代金券

    using L = QList<double>;
    // Ticking a box proposes what the others leave open, which is the whole 100 when it is the
    // only one.
    QTest::newRow("cash alone takes the whole bill") << 0.0 << QStringList{"+xj"} << "" << "现金" << L{0, 100, 0, 0};
    // Cash is cut to 60 first, so ticking the card proposes 100 - 60 = 40.
    QTest::newRow("card and cash, the card proposes the rest")
        << 100.0 << QStringList{"+xj", "xj=60", "+czk"} << "" << "联合" << L{40, 60, 0, 0};
    // 50.5 by credit card and 20 by voucher leave 100 - 70.5 = 29.5 for cash.
    QTest::newRow("three ways") << 0.0 << QStringList{"+xyk", "xyk=50.5", "+djq", "djq=20", "+xj"} << "" << "联合"
                                << L{0, 29.5, 50.5, 20};
    QTest::newRow("card alone within the balance") << 100.0 << QStringList{"+czk"} << "" << "储值卡" << L{100, 0, 0, 0};
    // Unticking cash takes its 30 out of the split, so the voucher must then cover the full 100.
    QTest::newRow("ticked and unticked again") << 0.0 << QStringList{"+xj", "xj=30", "+djq", "-xj", "djq=100"} << ""
                                               << "代金券" << L{0, 0, 0, 100};
    QTest::newRow("does not add up") << 0.0 << QStringList{"+xj", "xj=60"} << msg::kSplitMismatch << "" << L{};
    // Cash already takes 100, so the extra 0.01 makes 100.01. The sum has to match to the cent,
    // and too much is refused like too little.
    QTest::newRow("a cent over") << 0.0 << QStringList{"+xj", "+djq", "djq=0.01"} << msg::kSplitMismatch << "" << L{};
    QTest::newRow("nothing ticked") << 0.0 << QStringList{} << msg::kSplitMismatch << "" << L{};
    // The card is proposed for 100 but holds only 80, which has a message of its own, distinct
    // from a split that does not add up.
    QTest::newRow("card over the balance") << 80.0 << QStringList{"+czk"} << msg::kSplitOverBalance << "" << L{};
    // The amount is typed with two letters O, and the message names the field it was typed in.
    QTest::newRow("amount not a number") << 0.0 << QStringList{"+xj", "xj=1OO"} << num::notANumber("用现金支付") << ""
                                         << L{};
}

// Replays the steps of a row on the real dialog, then checks either the refusal or the amounts
// that the answer comes to.
void TestPaymentForms::joint()
{
    QFETCH(double, balance);
    QFETCH(QStringList, steps);
    QFETCH(QString, refusal);
    QFETCH(QString, method);
    QFETCH(QList<double>, paid);

    // The short names used in the steps, mapped to the dialog's parts. Add a new name here before
    // using it in a row.
    const QMap<QString, TlhjzForm::Part> parts{{"czk", TlhjzForm::StoredValue},
                                               {"xj", TlhjzForm::Cash},
                                               {"xyk", TlhjzForm::Credit},
                                               {"djq", TlhjzForm::Voucher}};
    Context c;
    DialogPayments d(c.ctx, nullptr);
    QStringList shown;
    bool stillOpen = false;
    whenModal<TlhjzForm>([&](TlhjzForm *f) {
        for (const QString &s : steps) {
            if (s.startsWith('+') || s.startsWith('-')) {
                QCheckBox *b = f->box(parts[s.mid(1)]);
                // Clicks only when the state has to change, so a "+" on a ticked box does not
                // untick it. The click goes near the left edge, where the check mark is, because
                // the widget can be wider than its label.
                if (b->isChecked() != s.startsWith('+'))
                    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
            } else {
                const QStringList kv = s.split('=');
                QLineEdit *e = f->amount(parts[kv[0]]);
                retype(e, kv[1]);
                QTest::keyClick(e, Qt::Key_Return);
            }
        }
        // One script covers both outcomes, because a refusal and the final question are each a
        // single box closed with OK.
        answerBox(QMessageBox::Ok, &shown);  // the refusal, or OK to the question
        f->okButton()->click();
        stillOpen = f->isVisible();
        // A refused split leaves the dialog up, and it must be closed here or d.joint below would
        // not return.
        if (stillOpen)
            f->cancelButton()->click();
    });
    const auto in = d.joint(num::Money::yuan(100), num::Money::fromStored(balance), true);

    if (!refusal.isEmpty()) {
        QCOMPARE(shown, QStringList{boxed(refusal)});
        QVERIFY(stillOpen);
        QVERIFY(!in);
        return;
    }
    QCOMPARE(shown, QStringList{boxed(msg::kConfirmCheckout)});
    QVERIFY(in);
    // The dialog returns texts and ticks, so they go through checkJoint to get the amounts and the
    // method name.
    const JointCheck check = checkJoint(num::Money::yuan(100), num::Money::fromStored(balance), *in, nullptr);
    QVERIFY(check.outcome.ok);
    QCOMPARE(check.paid.method, method);
    // The outer parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE((QList<double>{check.paid.storedValue.toStoredDouble(), check.paid.cash.toStoredDouble(),
                            check.paid.credit.toStoredDouble(), check.paid.voucher.toStoredDouble()}),
             paid);
}

// What a tick does to its amount, the card box when the card cannot pay, a
// cancelled question, and Enter moving on.
void TestPaymentForms::jointTicking()
{
    Context c;
    DialogPayments d(c.ctx, nullptr);
    QStringList shown;
    bool cardEnabled = true, startDisabled = false, openAfterCancel = false;
    QString start, ticked, unticked, afterEnter, firstFocus;
    whenModal<TlhjzForm>([&](TlhjzForm *f) {
        firstFocus = f->focusWidget() ? f->focusWidget()->objectName() : QString();
        // The card box must be disabled although the balance passed below is 1000 and the bill
        // only 88.80: the last argument of d.joint, false here, decides it.
        cardEnabled = f->box(TlhjzForm::StoredValue)->isEnabled();
        start = f->billEdit()->text() + "/" + f->amount(TlhjzForm::Cash)->text();
        // An amount cannot be edited until its box is ticked.
        startDisabled = !f->amount(TlhjzForm::Cash)->isEnabled() && !f->amount(TlhjzForm::Voucher)->isEnabled();
        f->box(TlhjzForm::Cash)->click();
        // The sign after the amount records whether the field is enabled: "88.80+" is filled in
        // and editable, "0.00-" is reset and locked.
        ticked = f->amount(TlhjzForm::Cash)->text() + (f->amount(TlhjzForm::Cash)->isEnabled() ? "+" : "-");
        QTest::keyClick(f->amount(TlhjzForm::Cash), Qt::Key_Return);
        afterEnter = f->focusWidget() ? f->focusWidget()->objectName() : QString();
        f->box(TlhjzForm::Cash)->click();
        unticked = f->amount(TlhjzForm::Cash)->text() + (f->amount(TlhjzForm::Cash)->isEnabled() ? "+" : "-");
        // With cash unticked again the full 88.80 is open, so the voucher takes all of it.
        f->box(TlhjzForm::Voucher)->click();
        // Answering Cancel to the question leaves the dialog open with its entries, so the second
        // OK needs no retyping and raises the same question again.
        answerBox(QMessageBox::Cancel, &shown);
        f->okButton()->click();
        openAfterCancel = f->isVisible();
        answerBox(QMessageBox::Ok, &shown);
        f->okButton()->click();
    });
    const auto in = d.joint(num::Money::fromCents(8880), num::Money::yuan(1000), false);

    QVERIFY(!cardEnabled);
    QCOMPARE(firstFocus, QStringLiteral("xjzf"));
    QCOMPARE(start, QStringLiteral("88.80/0.00"));
    QVERIFY(startDisabled);
    QCOMPARE(ticked, QStringLiteral("88.80+"));
    QCOMPARE(afterEnter, QStringLiteral("xykzf"));  // on to the next box
    QCOMPARE(unticked, QStringLiteral("0.00-"));
    QVERIFY(openAfterCancel);
    QCOMPARE(shown, QStringList({boxed(msg::kConfirmCheckout), boxed(msg::kConfirmCheckout)}));
    QVERIFY(in);
    // Cash was ticked and unticked on the way, so this also shows that an unticked box does not
    // end up in the answer.
    QVERIFY(in->voucher && !in->cash && !in->storedValue && !in->credit);
    QCOMPARE(in->voucherText, QStringLiteral("88.80"));

    // Reopened for another bill: nothing ticked, the card may pay now.
    bool fresh = false;
    // The second bill uses the same DialogPayments with the card allowed, so a tick, an amount or
    // a disabled box left from the first would make fresh false.
    whenModal<TlhjzForm>([&](TlhjzForm *f) {
        fresh = f->box(TlhjzForm::StoredValue)->isEnabled() && !f->box(TlhjzForm::Voucher)->isChecked() &&
                f->amount(TlhjzForm::Voucher)->text() == "0.00" && f->billEdit()->text() == "20.00";
        f->reject();
    });
    QVERIFY(!d.joint(num::Money::yuan(20), num::Money::yuan(50), true));
    QVERIFY(fresh);
}

void TestPaymentForms::hang()
{
    Context c;
    DialogPayments d(c.ctx, nullptr);
    // In order: bill number, amount, remark, card, name, telephone and address, as the comparison
    // with start below bears out.
    const HangRequest request{"20240501001", num::Money::fromCents(8850), "老顾客", "0001", "张三", "13800000000", "东街1号"};
    QStringList shown, start;
    bool cardLocked = false, openAfterCancel = false;
    QString afterEnter, firstFocus;
    whenModal<TgzdForm>([&](TgzdForm *f) {
        firstFocus = f->focusWidget() ? f->focusWidget()->objectName() : QString();
        start = QStringList{f->cardEdit()->text(), f->nameEdit()->text(), f->telephoneEdit()->text(),
                            f->addressEdit()->text(), f->remarkEdit()->text()};
        cardLocked = f->cardEdit()->isReadOnly();
        // The extra spaces here and after the telephone number are typed on purpose; the answer
        // must come back without them.
        retype(f->nameEdit(), "  李四 ");
        QTest::keyClick(f->nameEdit(), Qt::Key_Return);
        // Enter in the name field moves on to the telephone instead of confirming the dialog.
        afterEnter = f->focusWidget() ? f->focusWidget()->objectName() : QString();
        retype(f->telephoneEdit(), "13900000000 ");
        retype(f->remarkEdit(), "下周付");
        // As in the joint dialog, Cancel only withdraws the question, and the edited fields are
        // still there for the second OK.
        answerBox(QMessageBox::Cancel, &shown);
        f->okButton()->click();
        openAfterCancel = f->isVisible();
        answerBox(QMessageBox::Ok, &shown);
        f->okButton()->click();
    });
    const auto answer = d.hang(request);

    QCOMPARE(start, QStringList({"0001", "张三", "13800000000", "东街1号", "老顾客"}));
    QVERIFY(cardLocked);
    QCOMPARE(firstFocus, QStringLiteral("hyxm"));
    QCOMPARE(afterEnter, QStringLiteral("lxdh"));
    QVERIFY(openAfterCancel);
    // The amount is shown in its short form, 88.5, although it was passed as 8850 cents.
    const QString question = boxed(QStringLiteral("此单的挂账金额为88.5元，是否确定？"));
    QCOMPARE(shown, QStringList({question, question}));
    QVERIFY(answer);
    QCOMPARE(answer->name, QStringLiteral("李四"));
    QCOMPARE(answer->telephone, QStringLiteral("13900000000"));
    // The address was not touched, so it comes back as the request gave it.
    QCOMPARE(answer->address, QStringLiteral("东街1号"));
    QCOMPARE(answer->remark, QStringLiteral("下周付"));

    // Cancelling the dialog itself gives no answer, so the caller can tell it from a hang with
    // unchanged details.
    whenModal<TgzdForm>([](TgzdForm *f) { f->cancelButton()->click(); });
    QVERIFY(!d.hang(request));
}

// A real checkout answered through the real dialogs.
void TestPaymentForms::checkoutThroughDialogs_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QList<double>>("paid");  // 储值卡 现金 信用卡 代金券
    QTest::addColumn<QString>("state");
    QTest::addColumn<double>("balanceAfter");

    using L = QList<double>;
    // The member starts with 150 on the card, and only the joint row pays from it: 150 - 70 = 80.
    QTest::newRow("cash") << int(Channel::Cash) << "现金" << L{0, 100, 0, 0} << "已结帐" << 150.0;
    QTest::newRow("joint") << int(Channel::Joint) << "联合" << L{70, 0, 0, 30} << "已结帐" << 80.0;
    // A hung bill is recorded with the method 现金 but with nothing in the four payment columns; its
    // state, 挂单, is what marks it as unpaid.
    QTest::newRow("hang") << int(Channel::Hang) << "现金" << L{0, 0, 0, 0} << "挂单" << 150.0;
}

// Runs checkout() with the real dialogs in place of scripted answers, then reads back the rows it
// wrote.
void TestPaymentForms::checkoutThroughDialogs()
{
    QFETCH(int, channel);
    QFETCH(QString, method);
    QFETCH(QList<double>, paid);
    QFETCH(QString, state);
    QFETCH(double, balanceAfter);

    TestDatabase t;
    Context c;
    addMember(t.db(), {.card = "0001", .balance = 150, .phone = "13800000000"});
    addGoods(t.db(), {.number = "1001", .name = "精华", .price = 100, .stock = 10});
    const Customer customer = *readCustomer(t.db(), "0001");
    NoPassword pw;
    // One unit of a product at 100, so the bill total equals the amount text given below.
    Bill bill = *openNewBill(t.db(), schema::kSuperUser, customer, pw).bill;
    QVERIFY(bill.addFromPanel(t.db(), "1001", "1").outcome.ok);

    CheckoutInput in;
    in.channel = Channel(channel);
    in.billAmountText = QStringLiteral("100.00");
    in.pointsBaseText = QStringLiteral("10.00");
    in.op = schema::kSuperUser;

    DialogPayments d(c.ctx, nullptr);
    QStringList shown;
    // The script has to be queued before checkout(), which opens the dialog and waits for it.
    switch (in.channel) {
    case Channel::Cash:
        whenModal<TxjjzForm>([](TxjjzForm *f) {
            retype(f->tenderedEdit(), "150");
            QTest::keyClick(f->tenderedEdit(), Qt::Key_Return);
        });
        break;
    case Channel::Joint:
        whenModal<TlhjzForm>([&](TlhjzForm *f) {
            // Ticking the voucher first proposes the full 100; retyping it to 30 leaves 70 open,
            // which the card then proposes.
            f->box(TlhjzForm::Voucher)->click();
            retype(f->amount(TlhjzForm::Voucher), "30");
            f->box(TlhjzForm::StoredValue)->click();  // proposes 70
            answerBox(QMessageBox::Ok, &shown);
            f->okButton()->click();
        });
        break;
    // Of the channels in the data only Hang gets here; a new row with another channel needs a case
    // of its own.
    default:
        whenModal<TgzdForm>([&](TgzdForm *f) {
            retype(f->nameEdit(), "王五");
            answerBox(QMessageBox::Ok, &shown);
            f->okButton()->click();
        });
        break;
    }
    const CheckoutResult res = checkout(t.db(), bill, customer, in, d);

    // Prints the notice on failure, so a refused checkout tells its reason.
    QVERIFY2(res.written, qPrintable(res.outcome.notice.text));
    const db::Rows rec =
        t.db().query(QStringLiteral("select * from [会员消费] where [消费编号]=:xfbh"), {{"xfbh", res.number}});
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.text(0, "付款方式"), method);
    QCOMPARE(rec.text(0, "结帐状态"), state);
    // Same order of columns as the paid lists in the data.
    QCOMPARE((QList<double>{rec.number(0, "储值卡"), rec.number(0, "现金"), rec.number(0, "信用卡"),
                            rec.number(0, "代金券")}),
             paid);
    // The full amount is recorded for all three channels, also for the hung bill that has paid
    // nothing so far.
    QCOMPARE(rec.number(0, "消费金额"), 100.0);
    QCOMPARE(count(t.db(), "消费商品"), 1);
    // One of ten has left the stock, for the hung bill as well.
    QCOMPARE(stockOf(t.db(), "1001"), 9.0);
    QCOMPARE(memberValue(t.db(), "0001", "卡内余额").toDouble(), balanceAfter);
    // 150 tendered on a bill of 100.
    if (in.channel == Channel::Cash)
        QCOMPARE(res.change, num::Money::yuan(50));
    // The name typed in the dialog, not the one on the member's card, must reach both the bill and
    // its 挂帐单 row, which carries the same number as the bill.
    if (in.channel == Channel::Hang) {
        QCOMPARE(rec.text(0, "会员姓名"), QStringLiteral("王五"));
        QCOMPARE(t.db().scalar(QStringLiteral("select [会员姓名] from [挂帐单] where [挂帐单号]=:gzdh"),
                               {{"gzdh", res.number}})
                     .toString(),
                 QStringLiteral("王五"));
    } else {
        // A bill that is paid at once leaves no row in 挂帐单.
        QCOMPARE(count(t.db(), "挂帐单"), 0);
    }
}

QTEST_MAIN(TestPaymentForms)
#include "tst_paymentforms.moc"
