// Timing of the consumption page on a large salon's data: a lookup with the
// five lists it reloads, adding a bill line, and a whole bill.
//
//   SALON_BENCH_DB=/path/large.wld SALON_BENCH_KEY=key bench_lookup
// uses a file made by salon-generate-large-data (copied first, since the bill
// benchmark writes); without them the data is generated here (about two minutes).

#include "ConsumptionFixture.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/ConsumptionNumber.h"
#include "consumption/Customer.h"
#include "core/Schema.h"
#include "tests/TestSupport.h"
#include "tools/GenerateLargeData.h"

#include <QFile>
#include <QtTest>

using namespace consumption;

namespace {

using fixture::NoPassword;

// Said with a failed check: the benchmark names the generator's cards and goods.
const QString kForeignFile = QStringLiteral("a file not made by salon-generate-large-data?");

}  // namespace

class BenchLookup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lookupByCard();
    void lookupByTelephone();
    void lookupRegularCustomer();
    void addLine();
    void addLineByBarcode();
    void nextNumber();
    void wholeBill();

private:
    void lookupWithLists(const QString &entry);
    // The new bill of a member, or a failed check (opened stays empty).
    void openBill(const QString &card, std::optional<Bill> &opened);
    QTemporaryDir m_dir;
    std::unique_ptr<TestServerDatabase> m_server;  // with WOLAN_TEST_SERVER
    db::Database m_db;
    largedata::Sizes m_sizes;
};

void BenchLookup::initTestCase()
{
    const QString path = m_dir.path() + "/large.wld";
    const QString key = largedata::benchFile(path, TestDatabase::kKey, TestDatabase::kAdminPassword, m_sizes);
    QVERIFY2(!key.isEmpty(), "cannot copy the file SALON_BENCH_DB names");
    m_server = copyToSuiteServer(path, key);
    QString why;
    QVERIFY2(openBenchData(m_db, m_server.get(), path, key, &why), qPrintable(why));
    QVERIFY(m_db.scalar("select count(*) from [消费商品]").toLongLong() >= 1000000);
    QVERIFY(m_db.scalar("select count(*) from [会员信息]").toLongLong() >= 100000);
    // The lookups spread over every generated member of the file, whatever
    // its size: the last card of the generator's numbering that is there.
    int lo = 1, hi = int(m_db.scalar("select count(*) from [会员信息]").toLongLong());
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (m_db.exists("select 1 from [会员信息] where [会员卡号]=:hykh", {{"hykh", largedata::cardOf(mid)}}))
            lo = mid;
        else
            hi = mid - 1;
    }
    m_sizes.members = lo;
    qInfo("members %d, bills %lld, bill lines %lld", m_sizes.members,
          m_db.scalar("select count(*) from [会员消费]").toLongLong(),
          m_db.scalar("select count(*) from [消费商品]").toLongLong());
}

// A check that fails here stops the benchmark that called it: see stopped().
void BenchLookup::lookupWithLists(const QString &entry)
{
    const Lookup l = lookup(m_db, entry);
    QVERIFY2(l.customer, qPrintable(entry + ": nobody has this card or telephone (" + kForeignFile + ")"));
    const MemberLists lists = memberLists(m_db, l.customer->card);
    QVERIFY(lists.history.count() >= 0);
}

void BenchLookup::openBill(const QString &card, std::optional<Bill> &opened)
{
    const std::optional<Customer> c = readCustomer(m_db, card);
    QVERIFY2(c, qPrintable(card + ": no such member (" + kForeignFile + ")"));
    NoPassword pw;
    BillOpening o = openNewBill(m_db, schema::kSuperUser, *c, pw);
    QVERIFY2(o.bill, qPrintable(card + ": no bill opened: " + o.outcome.notice.text));
    opened = std::move(o.bill);
}

void BenchLookup::lookupByCard()
{
    int i = 0;
    QBENCHMARK {
        lookupWithLists(largedata::cardOf(2 + (i++ * 7919) % (m_sizes.members - 1)));
        if (QTest::currentTestFailed())
            return;
    }
}

void BenchLookup::lookupByTelephone()
{
    int i = 0;
    QBENCHMARK {
        lookupWithLists(largedata::phoneOf(2 + (i++ * 7919) % (m_sizes.members - 1)));
        if (QTest::currentTestFailed())
            return;
    }
}

void BenchLookup::lookupRegularCustomer()
{
    // The generator's regular customer; random bills may fall on him too.
    QVERIFY(historyRows(m_db, largedata::cardOf(1)).count() >= m_sizes.heavyRecords);
    QBENCHMARK {
        lookupWithLists(largedata::cardOf(1));
        if (QTest::currentTestFailed())
            return;
    }
}

void BenchLookup::addLine()
{
    std::optional<Bill> opened;
    openBill(largedata::cardOf(2), opened);
    if (!opened)
        return;
    Bill &b = *opened;
    int i = 0;
    QBENCHMARK {
        const LineAdded a = b.addFromPanel(m_db, largedata::goodsNumberOf(1 + (i++ * 37) % m_sizes.goods), "1");
        QVERIFY2(a.outcome.ok, qPrintable(a.outcome.notice.text));
    }
}

void BenchLookup::addLineByBarcode()
{
    std::optional<Bill> opened;
    openBill(largedata::cardOf(3), opened);
    if (!opened)
        return;
    Bill &b = *opened;
    int i = 0;
    QBENCHMARK {
        const int g = 1 + (i++ * 37) % m_sizes.goods;
        const EntryResult r = b.addByEntry(m_db, QStringLiteral("69%1").arg(g, 11, 10, QLatin1Char('0')));
        QVERIFY(!r.openPanel);
    }
}

void BenchLookup::nextNumber()
{
    QBENCHMARK {
        QVERIFY(!nextConsumptionNumber(m_db, QDate(2024, 6, 1)).isEmpty());
    }
}

void BenchLookup::wholeBill()
{
    fixture::ScriptedDialogs dialogs;
    int i = 0;
    QBENCHMARK {
        const QString card = largedata::cardOf(2 + (i++ * 7919) % (m_sizes.members - 1));
        const std::optional<Customer> c = readCustomer(m_db, card);
        QVERIFY2(c, qPrintable(card + ": no such member (" + kForeignFile + ")"));
        std::optional<Bill> opened;
        openBill(card, opened);
        if (!opened)
            return;
        Bill &b = *opened;
        for (int g = 1; g <= 3; ++g)
            QVERIFY2(b.addFromPanel(m_db, largedata::goodsNumberOf(g * 5 + i % 100), "1").outcome.ok,
                     qPrintable(largedata::goodsNumberOf(g * 5 + i % 100) + ": no such goods (" + kForeignFile + ")"));
        CheckoutInput in;
        in.channel = Channel::WeChat;
        in.billAmountText = b.amountTotal.twoDecimals();
        in.pointsBaseText = b.pointsBase;
        in.op = schema::kSuperUser;
        QVERIFY(checkout(m_db, b, *c, in, dialogs).written);
    }
}

QTEST_GUILESS_MAIN(BenchLookup)
#include "bench_lookup.moc"
