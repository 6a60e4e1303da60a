// Count consumption: the opening checks in order, choosing a service's counts
// and its commission, the rows of a confirm, refusals of counts that are not
// there, a failure in the middle, and the count receipt read back from PDF.

#include "UndoFixture.h"

#include "consumption/Commission.h"
#include "consumption/CountConsumption.h"
#include "consumption/Customer.h"
#include "consumption/Receipts.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "reports/ReportLayout.h"
#include "tests/TestSupport.h"

#include <QProcess>
#include <QtTest>

using namespace consumption;
using namespace fixture;

namespace {

// Member 0001 with 5 counts: 3 of the facial S1 (a service with a 10 %
// commission on 100) and 2 of the mask P1 (a stocked product, 5 yuan per unit).
struct Counted {
    // Members are initialised in the order they are declared, so t has to stand before db, which
    // refers to the database t holds.
    TestDatabase t;
    db::Database &db = t.db();
    Counted()
    {
        addMember(db, {.card = "0001", .name = "李四"});
        // The member's total is kept apart from the holdings, and a confirm checks both. It has to
        // be 3 + 2 = 5 here, or the tests would start from counts that disagree.
        setCounts(db, "0001", 5);
        addGoods(db, {.number = "S1", .name = "面部护理", .price = 100, .category = schema::kServiceCategory,
                      .commission = 10});
        // The stock of 8 lets a test see one unit leave it: 8 - 1 = 7.
        addGoods(db, {.number = "P1", .name = "面膜", .price = 30, .stock = 8, .commissionKind = 2, .commission = 5});
        addHolding(db, "0001", "S1", "面部护理", 3);
        addHolding(db, "0001", "P1", "面膜", 2);
        addEmployee(db, "甲");
        addEmployee(db, "乙");
    }
    // Read afresh on each call, so an input built after a change carries the member as now stored.
    // The member must exist, since the result is dereferenced unchecked.
    Customer customer() { return *readCustomer(db, "0001"); }
    // A failed QVERIFY in here marks the test as failed but returns only from this helper; the
    // calling test runs on. The same holds for choose().
    void open()
    {
        FixedPassword pw;
        QVERIFY(openCountConsumption(db, schema::kSuperUser, customer(), pw).ok);
    }
    // Chooses counts of a service and books the shares (employee, share) for it.
    void choose(const QString &service, const QString &counts, const QList<QPair<QString, QString>> &shares = {})
    {
        const ServiceChoice c = chooseService(db, service, true, counts);
        QVERIFY(c.outcome.ok);
        // Without a commission there is no session to run, and the row's employees stay as
        // chooseService left them.
        if (!c.commission)
            return;
        CommissionSession s(db, *c.commission);
        for (const auto &[employee, share] : shares)
            QVERIFY(s.addShare(employee, share).ok);
        // The session's confirm() hands back the employees' names as one text, such as "甲;乙;",
        // which is then written to the service's row in the list.
        setServiceEmployees(db, service, s.confirm().names);
    }
    // The fixed date makes the consumption number and the stored time predictable. The blanks
    // around the remark are there on purpose: the record must hold it trimmed.
    CountInput input()
    {
        const Customer c = customer();
        return {c.card, c.name, c.discountMethod, c.level, QStringLiteral(" 周末 "), true, schema::kSuperUser,
                QDateTime(QDate(2026, 12, 21), QTime(10, 30))};
    }
};

}  // namespace

// A slot ending in _data fills the rows for the slot of the same name, which then runs once per
// row. Each test builds its own database, so none depends on what another left.
class TestCountConsumption : public QObject {
    Q_OBJECT
private slots:
    void openingRefusals_data();
    void openingRefusals();
    void openingListsTheServices();
    void choosingCounts_data();
    void choosingCounts();
    void twoServicesWithCommission();
    void choosingAgainReplacesShares();
    void countsGoneMeanwhileAreRefused_data();
    void countsGoneMeanwhileAreRefused();
    void failureLeavesNothing();
    void receiptReadsBack();
};

void TestCountConsumption::openingRefusals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("passwordOk");
    QTest::addColumn<QString>("message");
    QTest::newRow("permission") << "0001" << "收银员" << true << "对不起，您无权进行计次消费操作！";
    QTest::newRow("no customer") << "" << schema::kSuperUser << true << msg::kNoCustomer;
    QTest::newRow("card not usable") << "0009" << schema::kSuperUser << true << msg::kCardUnusable;
    // Card 0008 also has 0 counts, so getting this message shows that the password is asked before
    // the counts are looked at.
    QTest::newRow("wrong password") << "0008" << schema::kSuperUser << false << msg::kWrongPassword;
    // A holding row still shows counts, but the total says they are used up.
    QTest::newRow("no counts left") << "0002" << schema::kSuperUser << true << msg::kCountsUsedUp;
}

void TestCountConsumption::openingRefusals()
{
    QFETCH(QString, card);
    QFETCH(QString, op);
    QFETCH(bool, passwordOk);
    QFETCH(QString, message);
    TestDatabase t;
    db::Database &db = t.db();
    addMember(db, {.card = "0001"});
    addMember(db, {.card = "0002"});
    addMember(db, {.card = "0008", .password = "secret"});
    addMember(db, {.card = "0009", .state = "不可用"});
    for (const char *c : {"0001", "0008", "0009"})
        setCounts(db, c, 0);  // the checks before the counts come first
    // With counts in hand, 0001 can be refused only for the operator's missing right.
    setCounts(db, "0001", 4);
    addHolding(db, "0002", "S1", "面部护理", 3);
    // A right stored as 0 denies the cashier this function; the rows with the super user get past
    // this check.
    db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('收银员','计次消费',0)");
    // A leftover from an earlier choice. Opening empties this table only once all checks have
    // passed, so after a refusal the row must still be there.
    db.exec("insert into [临时消费次数] ([服务编号]) values('old')");
    // For the row with an empty card the customer stays default-constructed, which stands for
    // nobody having been read in.
    Customer c;
    if (!card.isEmpty())
        c = *readCustomer(db, card);
    FixedPassword pw(passwordOk);
    const Outcome o = openCountConsumption(db, op, c, pw);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(count(db, "临时消费次数"), 1);  // nothing emptied
}

void TestCountConsumption::openingListsTheServices()
{
    Counted f;
    // Leftovers of an earlier consumption in the shares and goods working tables, which a
    // successful opening has to clear.
    f.db.exec("insert into [临时员工提成] ([员工姓名],[标记编号]) values('甲',7)");
    f.db.exec("insert into [临时消费商品1] ([商品编号]) values('old')");
    f.open();
    const db::Rows rows = countRows(f.db);
    QCOMPARE(rows.count(), 2);
    // This order holds for all tests that use countRows: row 0 is P1 and row 1 is S1.
    QCOMPARE(rows.text(0, "服务编号"), QString("P1"));  // by service number
    QCOMPARE(rows.text(1, "服务项目"), QString("面部护理"));
    QCOMPARE(rows.integer(1, "剩余次数"), 3);
    QCOMPARE(rows.integer(1, "消费次数"), 0);
    QVERIFY(!rows.flag(1, "选中"));
    QCOMPARE(count(f.db, "临时员工提成"), 0);
    QCOMPARE(count(f.db, "临时消费商品1"), 0);
}

void TestCountConsumption::choosingCounts_data()
{
    QTest::addColumn<bool>("used");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("counts");
    QTest::newRow("all that is left") << true << "3" << true << "" << qint64(3);
    QTest::newRow("more than left") << true << "4" << false << msg::kCountsOver << qint64(0);
    // A ticked service with an empty count is accepted: it stays ticked with 0 counts and still
    // offers its commission.
    QTest::newRow("empty is 0") << true << "" << true << "" << qint64(0);
    QTest::newRow("not a number") << true << "2x" << false << num::notANumber("消费次数") << qint64(0);
    // The typed 3 is ignored because the tick decides.
    QTest::newRow("unticked is 0") << false << "3" << true << "" << qint64(0);
}

void TestCountConsumption::choosingCounts()
{
    QFETCH(bool, used);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(qint64, counts);
    Counted f;
    f.open();
    const ServiceChoice c = chooseService(f.db, "S1", used, typed);
    QCOMPARE(c.outcome.ok, ok);
    QCOMPARE(c.outcome.notice.text, message);
    // A refusal also names the field the operator has to correct.
    if (!ok)
        QCOMPARE(c.outcome.focus, field::counts);
    // Read back from the table, because a refused choice must not reach it: typing 4 with 3 left
    // leaves the row unticked with 0 counts.
    const db::Rows rows = db::Rows(f.db.query("select * from [临时消费次数] where [服务编号]='S1'"));
    QCOMPARE(rows.integer(0, "消费次数"), counts);
    QCOMPARE(rows.flag(0, "选中"), ok && used);
    // Only a chosen service with commission opens the commission dialog.
    QCOMPARE(c.commission.has_value(), ok && used);
}

void TestCountConsumption::twoServicesWithCommission()
{
    Counted f;
    f.open();
    // The shares 6 + 4 make up the service's commission of 10.
    f.choose("S1", "2", {{"甲", "6"}, {"乙", "4"}});
    f.choose("P1", "1", {{"乙", "5"}});
    const db::Rows rows = countRows(f.db);
    QCOMPARE(rows.text(1, "提成员工"), QString("甲;乙;"));
    QCOMPARE(rows.text(0, "提成员工"), QString("乙;"));

    const CountResult r = confirmCountConsumption(f.db, f.input());
    QVERIFY(r.written);
    // The day 2026-12-21 followed by 001, the first number of that day.
    QCOMPARE(r.number, QString("20261221001"));
    QCOMPARE(r.counts, 3);
    // Of the 5 counts, 2 + 1 = 3 are used, so 2 remain.
    QCOMPARE(r.remaining, 2);

    const db::Rows rec = f.db.query("select * from [会员消费]");
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.text(0, "付款方式"), QString("计次消费"));
    QCOMPARE(rec.text(0, "结帐状态"), QString("已结帐"));
    QCOMPARE(rec.integer(0, "消费次数"), 3);
    // Using counts moves no money: the record's amount is 0, with nothing from the stored-value
    // card or in cash.
    QCOMPARE(rec.number(0, "消费金额"), 0.0);
    QCOMPARE(rec.number(0, "储值卡") + rec.number(0, "现金"), 0.0);
    QCOMPARE(rec.text(0, "消费备注"), QString("周末"));
    QCOMPARE(rec.text(0, "消费日期"), QString("2026-12-21 10:30:00"));

    // Lines in list order (P1 before S1), amounts 0, each with its shares' line id.
    const db::Rows lines = f.db.query("select * from [消费商品] order by " + f.db.rowKey());
    QCOMPARE(lines.count(), 2);
    QCOMPARE(lines.text(0, "商品编号"), QString("P1"));
    QCOMPARE(lines.number(0, "数量"), 1.0);
    QCOMPARE(lines.text(1, "商品编号"), QString("S1"));
    QCOMPARE(lines.number(1, "数量"), 2.0);
    QCOMPARE(lines.text(1, "所属类别"), schema::kServiceCategory);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(lines.number(i, "合计金额") + lines.number(i, "折后金额") + lines.number(i, "单价"), 0.0);
        QCOMPARE(lines.number(i, "折扣率"), 1.0);
    }
    const db::Rows shares =
        f.db.query("select * from [员工提成] where [消费编号]='20261221001' order by [标记编号],[员工姓名]");
    QCOMPARE(shares.count(), 3);
    const qint64 p1 = lines.integer(0, "标记编号"), s1 = lines.integer(1, "标记编号");
    // The shares find their line by this id, so it has to be set and differ between the two lines.
    QVERIFY(p1 != 0 && s1 != 0 && p1 != s1);
    QList<QStringList> got;
    for (int i = 0; i < shares.count(); ++i)
        got << QStringList{shares.text(i, "员工姓名"), shares.text(i, "提成比例"), shares.text(i, "数量"),
                           shares.text(i, "消费金额"), shares.integer(i, "标记编号") == s1 ? "S1" : "P1"};
    // Each entry is employee, share, quantity, amount and service. The amount is the price of one
    // unit, 100 for S1 even with 2 used, although the consumption lines themselves carry 0.
    const QList<QStringList> want{{"甲", "6", "2", "100", "S1"}, {"乙", "4", "2", "100", "S1"},
                                  {"乙", "5", "1", "30", "P1"}};
    // Compared as sets because the order of the ids is not fixed. A set would hide a duplicate,
    // which is why the number of shares is checked first.
    QCOMPARE(QSet<QStringList>(got.begin(), got.end()), QSet<QStringList>(want.begin(), want.end()));

    // Each holding drops by its own counts: S1 from 3 to 1, P1 from 2 to 1.
    QCOMPARE(holding(f.db, "0001", "S1"), 1);
    QCOMPARE(holding(f.db, "0001", "P1"), 1);
    QCOMPARE(memberValue(f.db, "0001", "剩余次数").toLongLong(), 2);
    QCOMPARE(stockOf(f.db, "P1"), 7.0);   // the product leaves the stock
    QCOMPARE(stockOf(f.db, "S1"), 0.0);   // a service keeps none
    // The confirm leaves its two goods rows in the working table; the next opening clears them.
    QCOMPARE(count(f.db, "临时消费商品1"), 2);
}

void TestCountConsumption::choosingAgainReplacesShares()
{
    Counted f;
    f.open();
    f.choose("S1", "2", {{"甲", "10"}});
    f.choose("S1", "1", {{"乙", "3"}});
    // The second choice drops 甲's share before 乙's is booked; otherwise there would be two rows
    // here.
    QCOMPARE(count(f.db, "临时员工提成"), 1);
    QCOMPARE(countRows(f.db).text(1, "提成员工"), QString("乙;"));
    // Unticking forgets the service and its shares.
    QVERIFY(chooseService(f.db, "S1", false, "0").outcome.ok);
    QCOMPARE(count(f.db, "临时员工提成"), 0);
    const db::Rows rows = countRows(f.db);
    QVERIFY(!rows.flag(1, "选中"));
    QCOMPARE(rows.text(1, "提成员工"), QString());
    // The id that ties the row to its shares goes back to 0 along with them.
    QCOMPARE(rows.integer(1, "标记编号"), 0);

    // Nothing ticked: a record of 0 counts without lines, counts unchanged.
    const CountResult r = confirmCountConsumption(f.db, f.input());
    QVERIFY(r.written);
    QCOMPARE(count(f.db, "消费商品"), 0);
    QCOMPARE(count(f.db, "员工提成"), 0);
    QCOMPARE(f.db.scalar("select [消费次数] from [会员消费]").toLongLong(), 0);
    QCOMPARE(memberValue(f.db, "0001", "剩余次数").toLongLong(), 5);
}

void TestCountConsumption::countsGoneMeanwhileAreRefused_data()
{
    QTest::addColumn<QString>("meanwhile");
    // The holding of S1 falls from 3 to 1 while the total stays 5, so only the check per service
    // can refuse the 3 chosen.
    QTest::newRow("service counts used elsewhere") << "update [会员计次充值] set [可用次数]=1 where [服务编号]='S1'";
    // Here the holding still covers the 3 chosen, but the total of 2 does not, so only the check
    // of the total can refuse.
    QTest::newRow("total below the chosen counts") << "update [会员信息] set [剩余次数]=2";
}

void TestCountConsumption::countsGoneMeanwhileAreRefused()
{
    QFETCH(QString, meanwhile);
    Counted f;
    f.open();
    f.choose("S1", "3", {{"甲", "10"}});
    f.db.exec(meanwhile);
    // Taken after the change from elsewhere, so any difference later comes from the confirm alone.
    const QString before = picture(f.db);
    const CountResult r = confirmCountConsumption(f.db, f.input());
    QVERIFY(!r.written);
    QCOMPARE(r.outcome.notice.text, msg::kCountsOver);
    QCOMPARE(picture(f.db), before);
}

void TestCountConsumption::failureLeavesNothing()
{
    Counted f;
    f.open();
    f.choose("S1", "2", {{"甲", "10"}});
    f.choose("P1", "1");
    const QString before = picture(f.db);
    // The trigger aborts the update of the member's row, so the confirm breaks off part way, and
    // whatever it wrote earlier has to be rolled back.
    createFailingTrigger(f.db, "create trigger boom before update on [会员信息] begin select raise(abort,'injected'); end");
    bool failed = false;
    try {
        confirmCountConsumption(f.db, f.input());
    } catch (const db::Error &e) {
        // Checking the text makes sure it was the injected failure that was caught and no other
        // database error.
        failed = e.text().contains("injected");
    }
    QVERIFY(failed);
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(picture(f.db), before);
    dropFailingTrigger(f.db, "boom");
    QVERIFY(confirmCountConsumption(f.db, f.input()).written);  // the open choice is still there
    // 5 - 3 = 2: the counts are taken once, and the failed attempt took none.
    QCOMPARE(memberValue(f.db, "0001", "剩余次数").toLongLong(), 2);
}

void TestCountConsumption::receiptReadsBack()
{
    Counted f;
    // The receipt prints the shop's name, telephone and address from this table.
    f.db.exec("update [用户信息] set [用户名称]='沃岚美容院',[联系电话]='8888',[联系地址]='花园路1号'");
    f.open();
    f.choose("S1", "2", {{"甲", "10"}});
    f.choose("P1", "1");
    const CountResult r = confirmCountConsumption(f.db, f.input());
    const auto doc = receipts::countReceipt(f.db, r.number);
    QVERIFY(doc);
    QTemporaryDir dir;
    // With SALON_SHOTS set the receipt is kept there to be looked at.
    const QString shots = qEnvironmentVariable("SALON_SHOTS");
    // The temporary folder is deleted with dir at the end of the test, while a file under
    // SALON_SHOTS stays.
    const QString file = shots.isEmpty() ? dir.filePath("count.pdf") : shots + "/count_receipt.pdf";
    QVERIFY(report::renderPdf(*doc, file));
    QProcess p;
    // Needs pdftotext on the path; the final "-" sends the text to standard output, where it is
    // read below.
    p.start("pdftotext", {"-layout", file, "-"});
    QVERIFY(p.waitForFinished(20000));
    // NFKC turns compatibility forms such as the full-width colon into plain ones, so the expected
    // texts can be written with ":".
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // The layout mode pads columns with blanks. With all whitespace gone, a name and its quantity
    // adjoin ("面膜1"), as do date and time ("2026-12-2110:30").
    text.remove(QRegularExpression("\\s"));
    for (const QString &want : {QString("沃岚美容院"), QString("销售单"),
                                QString("会员姓名:李四(0001)"), QString("销售时间:2026-12-2110:30"),
                                QString("本次消费:3次(剩余2次)"), QString("面膜1"), QString("面部护理2"),
                                QString("合计:3"), QString("电话:8888"), QString("地址:花园路1号")})
        QVERIFY2(text.contains(want), qPrintable(want + " in " + text));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestCountConsumption)
#include "tst_count_consumption.moc"
