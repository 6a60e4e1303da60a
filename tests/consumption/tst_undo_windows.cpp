// Count consumption, a return and a deletion driven from the consumption
// page offscreen, as the receptionist does it: the dialogs, the commission
// of a service, the refund question, the receipts and the page's figures.

#include "UndoFixture.h"

#include "consumption/CommissionForms.h"
#include "consumption/ConsumptionPage.h"
#include "consumption/CountForms.h"
#include "consumption/ReturnForms.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/Schema.h"
#include "reports/ReportLayout.h"
#include "tests/TestSupport.h"
#include "tests/app/BoxCatcher.h"
#include "tests/goods/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

namespace {

// The state the tests start from: card 0008 just after one card-paid bill. Members are destroyed
// in reverse order, so ctx closes before the directory of its INI file and the test database go.
// iniDir has to stay declared before ctx, whose initialiser reads its path.
struct Fixture {
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + "/x.INI"};
    QList<report::Document> previewed;

    Fixture()
    {
        // Receipts land in previewed instead of a preview window, so the tests can count and read
        // them.
        report::setPreviewHook([this](const report::Document &d) { previewed << d; });
        t.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
        db::Database &db = ctx.db;
        // These figures already include the bill below: 20 is what 180 left of 200 on the card,
        // and the 180 cumulative and 18 points come from it alone. Deleting the bill must
        // therefore lead to 200, 0 and 0.
        fixture::addMember(db, {.card = "0008", .name = "会员甲", .balance = 20, .cumulative = 180, .points = 18});
        // The 4 counts are set twice, as the card's figure and as its holding of B01, and the two
        // have to agree because the tests check both after a booking.
        fixture::setCounts(db, "0008", 4);
        fixture::addHolding(db, "0008", "B01", "面部护理", 4);
        fixture::addGoods(db, {.number = "A01", .name = "补水面膜", .price = 50, .stock = 8});
        fixture::addGoods(db, {.number = "B01", .name = "面部护理", .price = 100, .category = schema::kServiceCategory,
                               .commission = 10});
        fixture::addEmployee(db, "小王");
        fixture::setPoints(db, true, 10, 0, 1, false);
        // A card bill of two masks at 40 and the facial: 180, 18 points.
        db.exec("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],[所得积分],"
                "[付款方式],[结帐状态],[储值卡],[现金],[消费次数],[消费备注]) values('20261220001','0008','会员甲',"
                "'普通会员','2026-12-20 15:00:00',180,18,'储值卡','已结帐',180,0,0,'')");
        // 2 masks at 50 make 100, at the rate 0.8 they make 80, so one mask given back is worth
        // 40.
        db.exec("insert into [消费商品] ([消费编号],[会员卡号],[商品编号],[商品名称],[单价],[折扣率],[数量],[合计金额],"
                "[折后金额],[所属类别],[标记编号]) values('20261220001','0008','A01','补水面膜',50,0.8,2,100,80,'护肤品',1)");
        db.exec("insert into [消费商品] ([消费编号],[会员卡号],[商品编号],[商品名称],[单价],[折扣率],[数量],[合计金额],"
                "[折后金额],[所属类别],[标记编号]) values('20261220001','0008','B01','面部护理',100,1,1,100,100,'服务类',2)");
        // The commission row carries the same 标记编号, 2, as the facial's line above, which ties it
        // to that line of the bill.
        db.exec("insert into [员工提成] ([员工姓名],[提成比例],[日期],[消费编号],[会员卡号],[数量],[消费金额],[提成类别],"
                "[标记编号]) values('小王',10,'2026-12-20 00:00:00','20261220001','0008',1,100,1,2)");
    }
    // The hook's lambda holds this object's address; left in place, the next receipt would be
    // written into a destroyed list.
    ~Fixture() { report::setPreviewHook({}); }
};

// With SALON_SHOTS set, windows are saved there as PNG to be looked at.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("SALON_SHOTS");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents();  // let the layout follow a panel shown or hidden
    w->grab().save(dir + "/" + name + ".png");
}

// Looks the card up the way a user does, by typing and pressing Return, so that the test continues
// with a current card and its history. A check that fails in here returns from this helper, not
// from the test that called it.
void showPage(ConsumptionPage &page)
{
    page.resize(1100, 640);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.lookupEdit()->setText("0008");
    QTest::keyClick(page.lookupEdit(), Qt::Key_Return);
    QCOMPARE(page.currentCard(), QString("0008"));
}

// Matches the whole text and gives nullptr when no entry has it. Most callers trigger the result
// directly, so the text they pass must be the menu's exactly.
QAction *menuItem(ConsumptionPage &page, const QString &text)
{
    for (QAction *a : page.historyMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Money receipts and count receipts word this line differently, hence two beginnings. Without such
// a line the result is empty and the caller's comparison fails.
QString paymentLine(const report::Document &d)
{
    for (const report::Line &l : d.title)
        if (l.text.startsWith("付款金额") || l.text.startsWith("本次消费"))
            return l.text;
    return {};
}

}  // namespace

class TestUndoWindows : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around each test, so the watchdog covers one test at a time,
    // and any text it returns from stop() fails that test.
    void init() { m_watchdog.start(); }
    void cleanup() { QCOMPARE(m_watchdog.stop(), QString()); }

    void commandsAreEnabled();
    void twoCountsWithCommission();
    void printChoiceIsKept();
    void halfOfABillBackToTheCard();
    void wrongBillDeleted();
    void jointBillRefundedToTheCard();

private:
    ModalWatchdog m_watchdog;
};

void TestUndoWindows::commandsAreEnabled()
{
    // No card is looked up here: the commands have to be enabled on a page that was only
    // constructed.
    Fixture f;
    ConsumptionPage page(f.ctx);
    QVERIFY(page.button("计次消费")->isEnabled());
    for (const QString &item : {"删除当前消费", "计次消费", "会员退货"}) {
        QAction *a = menuItem(page, item);
        // The pointer is tested first, so a missing entry fails with its name instead of being
        // dereferenced.
        QVERIFY2(a && a->isEnabled(), qPrintable(item));
    }
    // The undo is last, after a separator, away from where the menu opens.
    const QList<QAction *> items = page.historyMenu()->actions();
    // Guards the index size() - 2 below.
    QVERIFY(items.size() > 2);
    QCOMPARE(items.last()->text(), QString("删除当前消费"));
    QVERIFY(items[items.size() - 2]->isSeparator());
}

// Walks through four nested dialogs. Each handler is registered before the action that opens its
// dialog, because that call does not return until the dialog has closed.
void TestUndoWindows::twoCountsWithCommission()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    showPage(page);
    QCOMPARE(page.dataLabel("countsValue")->text(), QString("4次"));

    // The handlers leave their findings in flags that are checked once the click has returned. A
    // flag that is still false also shows a handler that never ran.
    bool chosen = false, booked = false, refused = false;
    whenModal<TxfcsForm>([&](TxfcsForm *form) {
        shot(form, "xfcs_open");
        QCOMPARE(form->rowsModel()->shownCount(), 1);
        // First five counts: refused, the one-service dialog stays; then two.
        whenModal<TxfcssForm>([&](TxfcssForm *one) {
            shot(one, "xfcss");
            QVERIFY(one->usedCheck()->isChecked());
            QCOMPARE(one->countEdit()->text(), QString("1"));
            BoxCatcher boxes;
            one->countEdit()->setText("5");
            one->confirm();
            // 5 is more than the 4 held. The refusal counts only if this message was the only one
            // and the dialog is still open for another try.
            refused = boxes.texts() == QStringList{"消费次数不能大于剩余次数！"} && one->isVisible();
            // Registered after the refused attempt, since only the accepted count goes on to the
            // commission dialog.
            whenModal<TygtcForm>([&](TygtcForm *c) {
                whenModal<TtcszForm>([](TtcszForm *s) {
                    s->shareEdit()->setText("10");
                    s->confirm();
                });
                c->addButton()->click();
                c->confirm();
                booked = true;
            });
            one->countEdit()->setText("2");
            one->confirm();
        });
        // Opens the one-service dialog and returns when it has closed, so the row can be read on
        // the next line. The names in 提成员工 end with a semicolon, even a single one.
        form->chooseRow(0);
        chosen = form->rowsModel()->text(0, "消费次数") == "2" && form->rowsModel()->text(0, "提成员工") == "小王;";
        form->remarkEdit()->setText("周末护理");
        shot(form, "xfcs_chosen");
        form->confirm();
    });
    page.button("计次消费")->click();
    QVERIFY(refused);
    QVERIFY(booked);
    QVERIFY(chosen);

    // 4 counts less 2 leave 2, on the page as well as in the holding read from the database
    // further down.
    QCOMPARE(page.dataLabel("countsValue")->text(), QString("2次"));
    QCOMPARE(page.historyModel()->text(0, "付款方式"), QString("计次消费"));
    QCOMPARE(page.historyModel()->text(0, "消费次数"), QString("2"));
    QCOMPARE(fixture::holding(f.ctx.db, "0008", "B01"), 2);
    // The new record is row 0. Searching by its number leaves out the commission row that the
    // fixture wrote for its own bill.
    QCOMPARE(f.ctx.db.scalar("select count(*) from [员工提成] where [消费编号]=:n",
                             {{"n", page.historyModel()->text(0, "消费编号")}})
                 .toLongLong(),
             1);
    QCOMPARE(f.previewed.size(), 1);
    QCOMPARE(f.previewed[0].name, QString("消费次数单"));
    QCOMPARE(paymentLine(f.previewed[0]), QString("本次消费：2次(剩余2次)"));
}

// Two things are changed in the first dialog, and only one may survive: the print choice is kept
// for the next opening, the remark is not.
void TestUndoWindows::printChoiceIsKept()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    showPage(page);
    whenModal<TxfcsForm>([](TxfcsForm *form) {
        QVERIFY(form->printCheck()->isChecked());  // ticked when the program starts
        form->printCheck()->setChecked(false);
        form->remarkEdit()->setText("试");
        form->confirm();
    });
    page.button("计次消费")->click();
    QCOMPARE(f.previewed.size(), 0);
    bool kept = false, remarkEmpty = false;
    whenModal<TxfcsForm>([&](TxfcsForm *form) {
        kept = !form->printCheck()->isChecked();
        remarkEmpty = form->remarkEdit()->text().isEmpty();
        form->reject();
    });
    // The second opening goes through the history menu, not the button, so the kept choice must
    // hold for both ways in.
    menuItem(page, "计次消费")->trigger();
    QVERIFY(kept);
    QVERIFY(remarkEmpty);
}

void TestUndoWindows::halfOfABillBackToTheCard()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    showPage(page);
    // The return works on the selected record, so the bill is made current before the menu entry
    // is triggered.
    page.historyList()->setCurrentIndex(page.historyModel()->index(0, 0));

    bool panelOffered = false, refundAsked = false;
    whenModal<ThythForm>([&](ThythForm *form) {
        panelOffered = form->goodsPanel()->isVisible() && form->panelList()->model()->rowCount() == 2;
        shot(form, "hyth_open");
        form->quantityEdit()->setText("1");
        // Takes the panel's current line with the quantity just typed: one of the two masks, so 80
        // / 2 = 40.00.
        form->panelChosen();
        QCOMPARE(form->amountEdit()->text(), QString("40.00"));
        QCOMPARE(form->amountTotalLabel()->text(), QString("40.00元"));
        shot(form, "hyth_line");
        whenModal<TxztkfsForm>([&](TxztkfsForm *refund) {
            // A card bill: the refund proposes the card.
            refundAsked = refund->cardChoice()->isChecked() && !refund->asPaidChoice()->isVisible();
            shot(refund, "xztkfs");
            refund->cardChoice()->setChecked(true);
            refund->accept();
        });
        form->confirm();
    });
    menuItem(page, "会员退货")->trigger();
    QVERIFY(panelOffered);
    QVERIFY(refundAsked);

    // The page follows at once: balance, points, cumulative and the new record.
    shot(&page, "page_after_return");
    // 20 + 40 = 60 on the card, 18 - 4 = 14 points and 180 - 40 = 140 cumulative.
    QCOMPARE(page.dataLabel("balanceValue")->text(), QString("60元"));
    QCOMPARE(page.dataLabel("pointsValue")->text(), QString("14分"));
    QCOMPARE(page.dataLabel("totalValue")->text(), QString("140元"));
    // The return is a record of its own with a negative amount, listed above the bill, and the one
    // mask takes the stock from 8 to 9.
    QCOMPARE(page.historyModel()->value(0, "消费金额").toDouble(), -40.0);
    QCOMPARE(fixture::stockOf(f.ctx.db, "A01"), 9.0);
    QCOMPARE(f.previewed.size(), 1);
    QCOMPARE(paymentLine(f.previewed[0]), QString("付款金额：￥-40.00(储值卡)"));
    QCOMPARE(f.previewed[0].rows.value(0), (QStringList{"补水面膜", "-1", "-40.00"}));
}

void TestUndoWindows::wrongBillDeleted()
{
    Fixture f;
    ConsumptionPage page(f.ctx);
    showPage(page);
    page.historyList()->setCurrentIndex(page.historyModel()->index(0, 0));
    bool opensOnCard = false;
    whenModal<TxztkfsForm>([&](TxztkfsForm *refund) {
        opensOnCard = refund->cardChoice()->isChecked() && refund->recordLabel()->text().contains("20261220001");
        shot(refund, "xztkfs_delete");
        refund->accept();
    });
    // Must exist before the command is triggered, as the question comes up while trigger() is
    // still running, after the refund dialog is accepted.
    BoxCatcher boxes;
    menuItem(page, "删除当前消费")->trigger();
    QVERIFY(opensOnCard);
    QCOMPARE(boxes.texts(), QStringList{"删除消费单20261220001（消费金额180.00元），退回储值卡180.00元。\n您确定删除本记录吗？"});
    QCOMPARE(boxes.boxes.value(0).title, QString("删除"));
    QCOMPARE(page.historyModel()->shownCount(), 0);
    // Everything the bill did is taken back: 20 + 180 = 200, 18 - 18 = 0, 180 - 180 = 0, and the 2
    // masks bring the stock from 8 to 10. The commission goes with the bill.
    QCOMPARE(page.dataLabel("balanceValue")->text(), QString("200元"));
    QCOMPARE(page.dataLabel("pointsValue")->text(), QString("0分"));
    QCOMPARE(page.dataLabel("totalValue")->text(), QString("0元"));
    QCOMPARE(fixture::stockOf(f.ctx.db, "A01"), 10.0);
    QCOMPARE(fixture::count(f.ctx.db, "员工提成"), 0);
}

// A joint bill proposes each part back its way; taken all onto the card,
// the parts that were not the card's show as 会员充值 rows.
void TestUndoWindows::jointBillRefundedToTheCard()
{
    Fixture f;
    // Without goods and commission only the money of the bill is left to follow.
    f.ctx.db.exec("delete from [员工提成]");
    f.ctx.db.exec("delete from [消费商品]");
    // The parts add up to the bill, 100 + 50 + 30 = 180. No condition is needed because the
    // fixture writes a single bill, and it is changed before the page reads it.
    f.ctx.db.exec("update [会员消费] set [付款方式]='联合',[储值卡]=100,[现金]=50,[微信]=30");
    ConsumptionPage page(f.ctx);
    showPage(page);
    page.historyList()->setCurrentIndex(page.historyModel()->index(0, 0));
    bool opensAsPaid = false;
    whenModal<TxztkfsForm>([&](TxztkfsForm *refund) {
        opensAsPaid = refund->asPaidChoice()->isVisible() && refund->asPaidChoice()->isChecked();
        shot(refund, "xztkfs_joint");
        refund->cardChoice()->setChecked(true);
        refund->accept();
    });
    BoxCatcher boxes;
    menuItem(page, "删除当前消费")->trigger();
    QVERIFY(opensAsPaid);
    QCOMPARE(boxes.texts(), QStringList{"删除消费单20261220001（消费金额180.00元），退回储值卡180.00元。\n您确定删除本记录吗？"});
    // The whole 180 goes onto the card, 20 + 180 = 200, although only 100 of it had been paid from
    // there.
    QCOMPARE(page.dataLabel("balanceValue")->text(), QString("200元"));
    const db::Rows rows = f.ctx.db.query("select [付款方式],[实际到账],[充值类型] from [会员充值] order by " + f.ctx.db.rowKey());
    // Two rows, cash before 微信, worth 50 + 30 = 80. The 100 that came from the card gets no row.
    QCOMPARE(rows.count(), 2);
    QCOMPARE(rows.text(0, "付款方式") + rows.text(1, "付款方式"), QString("现金微信"));
    QCOMPARE(rows.money(0, "实际到账") + rows.money(1, "实际到账"), num::Money::yuan(80));
    QCOMPARE(rows.text(0, "充值类型"), QString("消费退款"));
}

// The pages are widgets, so the test needs the full QApplication that this macro creates.
QTEST_MAIN(TestUndoWindows)
#include "tst_undo_windows.moc"
