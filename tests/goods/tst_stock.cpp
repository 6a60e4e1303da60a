// Stock in and out: records of 商品进退单 and the goods' quantity.

#include "core/Numbers.h"
#include "goods/Catalogue.h"
#include "goods/Stock.h"
#include "tests/TestSupport.h"

#include <QtTest>

using stock::Direction;

namespace {
const QString kOp = QStringLiteral("收银员甲");

// The values go in as bound parameters and the name is always 商品, so tests tell goods apart by
// number and category. The quantity is bound as a double: 10 here is read back as 10000
// thousandths.
void addGoods(db::Database &db, const QString &number, const QString &category, double quantity)
{
    db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[数量],[所属类别]) values(:spbh,'商品',:sl,:sslb)"),
            {{QStringLiteral("spbh"), number}, {QStringLiteral("sl"), quantity}, {QStringLiteral("sslb"), category}});
}
}  // namespace

// Each test function builds its own TestDatabase and adds the goods it needs, so no rows pass from
// one test to another and their order does not matter. The accepted movements are checked in both
// places they touch, the record table and the quantity of the goods; the refused ones must leave
// both as they were.
class TestStock : public QObject {
    Q_OBJECT
private slots:
    void movements();
    void quantitiesAddUpExactly();
    void refusals_data();
    void refusals();
    void servicesKeepNoStock();
};

// All steps run on the same goods row, so each expected stock builds on the one before: 10000 +
// 5000 = 15000, then -3000 gives 12000, -20000 gives -8000, 0 leaves it, and +500 ends at -7500.
// Inserting or reordering a step changes every stockMilli after it.
void TestStock::movements()
{
    TestDatabase t;
    addGoods(t.db(), QStringLiteral("0001"), QStringLiteral("护理品"), 10);
    const QDate day(2024, 6, 3);
    struct Step {
        Direction dir;
        const char *typed;
        // Signed thousandths as the record keeps them: a return of "3" is typed without a sign and
        // stored as -3000.
        qint64 recordMilli;
        // The stock after this step, not the change it makes.
        qint64 stockMilli;
    };
    const Step steps[] = {{Direction::In, "5", 5000, 15000},
                          {Direction::Out, "3", -3000, 12000},
                          {Direction::Out, "20", -20000, -8000},  // a return larger than the stock goes negative
                          {Direction::In, "", 0, -8000},          // empty is 0 and still recorded
                          {Direction::In, "0.5", 500, -7500}};
    int n = 0;
    for (const Step &s : steps) {
        // The remark is passed with spaces around it, and the check on 备注 below expects them
        // trimmed.
        const Outcome o = stock::move(t.db(), QStringLiteral("0001"), s.dir, QString::fromLatin1(s.typed),
                                      QStringLiteral("  供应商甲 "), kOp, day);
        QVERIFY2(o.ok, qPrintable(o.notice.text));
        ++n;
        // Ordered by the row key, the newest record is the last row, n - 1. A count equal to n
        // shows that each step, the empty one included, adds exactly one record.
        const db::Rows r = t.db().query("select * from [商品进退单] order by " + t.db().rowKey());
        QCOMPARE(r.count(), n);
        QCOMPARE(r.quantity(n - 1, QStringLiteral("数量")), num::Quantity::fromMilli(s.recordMilli));
        // The column holds a date with a time, so a movement given only a day is stored at
        // midnight.
        QCOMPARE(r.text(n - 1, QStringLiteral("日期")), QStringLiteral("2024-06-03 00:00:00"));
        QCOMPARE(r.text(n - 1, QStringLiteral("操作员")), kOp);
        QCOMPARE(r.text(n - 1, QStringLiteral("备注")), QStringLiteral("供应商甲"));
        QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0001"))->quantity, num::Quantity::fromMilli(s.stockMilli));
    }
}

void TestStock::quantitiesAddUpExactly()
{
    // 0.1 + 0.2 - 0.3 in binary floating point is 5.55e-17, not 0; the stock
    // is written as it adds up in thousandths, and so is a three-place typing.
    TestDatabase t;
    addGoods(t.db(), QStringLiteral("0001"), QStringLiteral("护理品"), 0);
    QVERIFY(stock::move(t.db(), QStringLiteral("0001"), Direction::In, QStringLiteral("0.1"), {}, kOp).ok);
    QVERIFY(stock::move(t.db(), QStringLiteral("0001"), Direction::In, QStringLiteral("0.2"), {}, kOp).ok);
    QVERIFY(stock::move(t.db(), QStringLiteral("0001"), Direction::Out, QStringLiteral("0.3"), {}, kOp).ok);
    // QCOMPARE on doubles uses a relative tolerance, which shrinks to nothing against 0.0, so even
    // a remainder of 5.55e-17 would fail here.
    QCOMPARE(t.db().scalar(QStringLiteral("select [数量] from [商品信息]")).toDouble(), 0.0);
    // The fourth decimal is a half and rounds up: 1.0005 becomes 1001 thousandths. The stock was
    // 0, so stock and record must both read 1.001.
    QVERIFY(stock::move(t.db(), QStringLiteral("0001"), Direction::In, QStringLiteral("1.0005"), {}, kOp).ok);
    QCOMPARE(t.db().scalar(QStringLiteral("select [数量] from [商品信息]")).toDouble(), 1.001);
    // Four records exist by now; descending order with a limit of one picks the last.
    QCOMPARE(t.db().scalar("select [数量] from [商品进退单] order by " + t.db().rowKey() + " desc limit 1").toDouble(), 1.001);
}

void TestStock::refusals_data()
{
    // The direction travels as an int and refusals() casts it back, so the enum itself never has
    // to be a test data type.
    QTest::addColumn<int>("dir");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("two points") << int(Direction::In) << "1.2.3" << "进货数量必须是数字！";
    // The message names the quantity by direction: 退货数量 for a return, 进货数量 for stock in.
    QTest::newRow("text on a return") << int(Direction::Out) << "三" << "退货数量必须是数字！";
    QTest::newRow("negative") << int(Direction::In) << "-2" << "进货数量不能小于零！";
    QTest::newRow("stock-in 1e308") << int(Direction::In) << "1e308" << num::outOfRange("进货数量");
    QTest::newRow("return past nine digits") << int(Direction::Out) << "1000000000" << num::outOfRange("退货数量");
    // The typed number has nine digits and is accepted by itself; the sum with the 10 in stock,
    // 1000000005, is what goes out of range. That is why the message names 库存数量 and not 进货数量, and
    // why this row depends on the starting quantity in refusals().
    QTest::newRow("stock would pass nine digits") << int(Direction::In) << "999999995" << num::outOfRange("库存数量");
}

void TestStock::refusals()
{
    QFETCH(int, dir);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TestDatabase t;
    addGoods(t.db(), QStringLiteral("0001"), QStringLiteral("护理品"), 10);
    const Outcome o = stock::move(t.db(), QStringLiteral("0001"), Direction(dir), typed, QString(), kOp);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.notice.icon, Icon::Error);
    QCOMPARE(o.focus, QStringLiteral("quantity"));
    // A refusal must leave neither half of a movement behind: no record here, and the stock still
    // at 10 below.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from [商品进退单]")).toInt(), 0);
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0001"))->quantity, num::Quantity::whole(10));
}

void TestStock::servicesKeepNoStock()
{
    TestDatabase t;
    addGoods(t.db(), QStringLiteral("0009"), QStringLiteral("服务类"), 0);
    // canMove takes the category alone, so it can answer before any quantity is typed. Its refusal
    // carries a warning icon, whereas a bad quantity gives an error icon.
    const Outcome open = stock::canMove(QStringLiteral("服务类"));
    QVERIFY(!open.ok);
    QCOMPARE(open.notice.text, QStringLiteral("服务类商品不能进退货！"));
    QCOMPARE(open.notice.icon, Icon::Warning);
    QVERIFY(stock::canMove(QStringLiteral("护理品")).ok);
    // The command itself refuses a service too.
    QVERIFY(!stock::move(t.db(), QStringLiteral("0009"), Direction::In, QStringLiteral("3"), QString(), kOp).ok);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from [商品进退单]")).toInt(), 0);
    // A default Quantity is zero, the amount the goods were added with.
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0009"))->quantity, num::Quantity());
}

QTEST_GUILESS_MAIN(TestStock)
#include "tst_stock.moc"
