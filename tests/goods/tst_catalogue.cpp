// The goods catalogue: number proposal, the goods dialog's checks and writes,
// deleting goods and categories, and the list filter.

#include "core/Numbers.h"
#include "goods/Catalogue.h"
#include "goods/GoodsImport.h"
#include "tests/TestSupport.h"
#include "tests/goods/ScriptedAsker.h"

#include <QtTest>

using goods::GoodsInput;
using goods::Mode;

namespace {

// Builds input that saveGoods accepts, so a test can change one field and know that this field
// alone decides the result. The quantity of 1.00 outside 服务类 means that adding it also writes one
// stock record, which the row counts below depend on. The category need not exist in [商品类别]: most
// tests save 护理品 without adding it there. Neither do names have to be unique.
GoodsInput typical(const QString &number, const QString &category = QStringLiteral("护理品"))
{
    GoodsInput in;
    in.category = category;
    in.number = number;
    in.name = QStringLiteral("玫瑰精油");
    in.salePrice = QStringLiteral("88.50");
    in.purchasePrice = QStringLiteral("40.00");
    in.quantity = QStringLiteral("1.00");
    in.minDiscount = QStringLiteral("0.00");
    in.commission = QStringLiteral("0.00");
    return in;
}

// Reads the first cell of the result as a whole number. It also serves for a sum([数量]), but only
// where the expected sum is whole, since the conversion drops fractions.
qint64 count(db::Database &db, const QString &sql, const db::Params &p = {})
{
    return db.scalar(sql, p).toLongLong();
}

// Passed to each save and import here; addWritesTheFirstStockRecord expects to find it unchanged
// in the 操作员 column.
const QString kOp = QStringLiteral("收银员甲");

}  // namespace

// Slots that need tables open their own TestDatabase, so they can run alone or in any order;
// nextNumberAfter and filter need none. Qt Test pairs a slot with the one of the same name ending
// in _data and runs it once per row, so those tests get a fresh database for each row as well.
class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void nextNumberAfter_data();
    void nextNumberAfter();
    void proposalFollowsTheLastAddedRow();
    void dialogChecks_data();
    void dialogChecks();
    void addWritesTheFirstStockRecord_data();
    void addWritesTheFirstStockRecord();
    void emptyFieldsTakeTheirDefaults();
    void typedValuesAreStoredExactly_data();
    void typedValuesAreStoredExactly();
    void modifyKeepsNumberAndStock();
    void deletingGoodsRemovesItsStockRecords();
    void reservedCategoryIsKept();
    void otherCategoriesGoEvenWhileNamed();
    void categoryDialog();
    void filter_data();
    void filter();
    void lookups();
};

// The width of the result is that of the last number, but at least four: 12 gives 13, padded to
// 0013, while 00999 keeps its five places and gives 01000. A carry may use up the leading zeros
// (0099 to 0100) or lengthen the number once there are none left (9999 to 10000).
void TestCatalogue::nextNumberAfter_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("next");
    QTest::newRow("0001") << "0001" << "0002";
    QTest::newRow("carry widens nothing") << "0099" << "0100";
    QTest::newRow("past four digits") << "9999" << "10000";
    QTest::newRow("keeps a longer width") << "00999" << "01000";
    QTest::newRow("short number padded to 4") << "12" << "0013";
    QTest::newRow("letters: no proposal") << "A12" << "";
    // QString::toInt would accept the sign and read 5, so this row holds only while the text is
    // checked to be digits alone.
    QTest::newRow("sign: no proposal") << "+5" << "";
    QTest::newRow("blank inside: no proposal") << "12 3" << "";
    QTest::newRow("empty: no proposal") << "" << "";
    // This still parses as a 32-bit int, but adding one would overflow, so the limit has to be
    // tested before the addition.
    QTest::newRow("largest 32-bit: no proposal") << "2147483647" << "";
    QTest::newRow("beyond 32 bits: no proposal") << "99999999999" << "";
}

void TestCatalogue::nextNumberAfter()
{
    QFETCH(QString, last);
    QFETCH(QString, next);
    QCOMPARE(goods::nextNumberAfter(last), next);
}

// Walks one database through import, add and delete, checking the proposal after each step. The
// steps build on one another: the last check needs A12 to be the row just before 00999.
void TestCatalogue::proposalFollowsTheLastAddedRow()
{
    TestDatabase t;
    // With no goods at all there is no last number to follow, and the numbering starts at 0001.
    QCOMPARE(goods::proposeNumber(t.db()), QStringLiteral("0001"));

    // Imported out of order: the proposal follows the row added last, not the largest number.
    goodsimport::Workbook book;
    book.sheetNames = {QStringLiteral("Sheet1")};
    // The goods begin in the second row; the first one holds no cells, and the import still has to
    // succeed.
    book.rows << QList<goodsimport::Cell>{};
    for (const char *n : {"0200", "0007"})
        book.rows << QList<goodsimport::Cell>{goodsimport::Cell::ofText(QString::fromLatin1(n)),
                                              goodsimport::Cell::ofText(QStringLiteral("商品"))};
    QVERIFY(goodsimport::importWorkbook(t.db(), book, kOp).ok);
    // 0007 was added last, so 7 + 1 is padded to 0008. Following the largest number would give
    // 0201.
    QCOMPARE(goods::proposeNumber(t.db()), QStringLiteral("0008"));

    QVERIFY(goods::saveGoods(t.db(), Mode::Add, typical(QStringLiteral("A12")), kOp).ok);
    // A12 is a valid goods number but cannot be counted on from. The proposal is then empty and
    // does not fall back to the earlier 0007.
    QCOMPARE(goods::proposeNumber(t.db()), QString());

    QVERIFY(goods::saveGoods(t.db(), Mode::Add, typical(QStringLiteral("00999")), kOp).ok);
    QCOMPARE(goods::proposeNumber(t.db()), QStringLiteral("01000"));

    // Deleting the last row makes the one before it the last added.
    ScriptedAsker yes(true);
    QVERIFY(goods::deleteGoods(t.db(), QStringLiteral("00999"), yes).ok);
    QCOMPARE(goods::proposeNumber(t.db()), QString());
}

// Each row spoils one field of an otherwise valid input and names the expected message, the field
// that gets the focus and the icon. The field and focus names are plain strings that dialogChecks
// compares, so they must match its spelling exactly.
void TestCatalogue::dialogChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("icon");
    const int error = int(Icon::Error);
    QTest::newRow("no category") << "category" << "" << "所属类别不能为空！" << "category" << error;
    QTest::newRow("blank number") << "number" << "   " << "商品编号不能为空！" << "number" << error;
    QTest::newRow("blank name") << "name" << " " << "商品名称不能为空！" << "name" << error;
    // dialogChecks saves 0001 beforehand. The blanks around the number must be removed before the
    // lookup, otherwise " 0001 " would pass as a new number.
    QTest::newRow("number taken (after trimming)") << "number" << " 0001 " << "该商品编号已存在！" << "number" << error;
    QTest::newRow("sale price not a number") << "salePrice" << "1.2.3" << "预售单价必须是数字！" << "salePrice" << error;
    QTest::newRow("purchase price not a number") << "purchasePrice" << "12元" << "进货单价必须是数字！" << "purchasePrice" << error;
    QTest::newRow("quantity not a number") << "quantity" << "3..5" << "商品数量必须是数字！" << "quantity" << error;
    QTest::newRow("minimum discount not a number") << "minDiscount" << "." << "最低折扣必须是数字！" << "minDiscount" << error;
    // 8 is a proper number, so it passes the number check and is stopped by the range. The
    // discount is a fraction: 0.85 is accepted in modifyKeepsNumberAndStock.
    QTest::newRow("minimum discount above 1") << "minDiscount" << "8" << "最低折扣必须在0到1之间！" << "minDiscount" << error;
    QTest::newRow("commission not a number") << "commission" << "5.5." << "提成比例必须是数字！" << "commission" << error;
    // commissionAmount is no field of GoodsInput. dialogChecks puts the value into commission and
    // clears byRatio, which changes the wording from 提成比例 to 提成金额 while the focus stays on the
    // same field.
    QTest::newRow("amount commission not a number") << "commissionAmount" << "5.5." << "提成金额必须是数字！" << "commission" << error;
    // The money rule and the signs.
    QTest::newRow("sale price below zero") << "salePrice" << "-5" << num::belowZero("预售单价") << "salePrice" << error;
    // 1e308 fits in a double, so the expected message is the range one and not "must be a number".
    QTest::newRow("sale price 1e308") << "salePrice" << "1e308" << num::outOfRange("预售单价") << "salePrice" << error;
    // The smallest whole number with ten digits, just past the limit.
    QTest::newRow("purchase price past nine digits") << "purchasePrice" << "1000000000" << num::outOfRange("进货单价")
                                                     << "purchasePrice" << error;
    QTest::newRow("opening stock below zero") << "quantity" << "-1" << num::belowZero("商品数量") << "quantity" << error;
    QTest::newRow("opening stock 1e308") << "quantity" << "1e308" << num::outOfRange("商品数量") << "quantity" << error;
    // A ratio is typed as a percentage, so 12.5 means 12.5 %. Both ends of its range share one
    // message, whereas an amount below zero has a message of its own.
    QTest::newRow("commission ratio 150 %") << "commission" << "150" << goods::msg::kCommissionRatioRange
                                            << "commission" << error;
    QTest::newRow("commission ratio -10 %") << "commission" << "-10" << goods::msg::kCommissionRatioRange
                                            << "commission" << error;
    QTest::newRow("commission amount below zero") << "commissionAmount" << "-1" << num::belowZero("提成金额")
                                                  << "commission" << error;
    QTest::newRow("commission amount 1e308") << "commissionAmount" << "1e308" << num::outOfRange("提成金额")
                                             << "commission" << error;
    // Zero, 721 and the fraction 1.5 all give the same message, so there is no separate "not a
    // number" text for the duration.
    QTest::newRow("service duration 0") << "duration" << "0" << goods::msg::kDurationRange << "duration" << error;
    QTest::newRow("service duration past a day") << "duration" << "721" << goods::msg::kDurationRange << "duration"
                                                 << error;
    QTest::newRow("service duration not a number") << "duration" << "1.5" << goods::msg::kDurationRange << "duration"
                                                   << error;
}

void TestCatalogue::dialogChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(int, icon);
    TestDatabase t;
    // Occupies number 0001 for the "number taken" row. It also leaves one goods row and one stock
    // record, so the counts below start from 1 and would show a deletion as well as an insertion.
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, typical(QStringLiteral("0001")), kOp).ok);
    const qint64 goodsBefore = count(t.db(), QStringLiteral("select count(*) from [商品信息]"));
    const qint64 stockBefore = count(t.db(), QStringLiteral("select count(*) from [商品进退单]"));

    // 0002 is free, so without the spoiled field this input would be saved. A field name in the
    // data that matches none of the comparisons below therefore shows up as a failure at the check
    // that the save was refused.
    GoodsInput in = typical(QStringLiteral("0002"));
    if (field == QLatin1String("category")) in.category = value;
    if (field == QLatin1String("number")) in.number = value;
    if (field == QLatin1String("name")) in.name = value;
    if (field == QLatin1String("salePrice")) in.salePrice = value;
    if (field == QLatin1String("purchasePrice")) in.purchasePrice = value;
    if (field == QLatin1String("quantity")) in.quantity = value;
    if (field == QLatin1String("minDiscount")) in.minDiscount = value;
    if (field == QLatin1String("commission")) in.commission = value;
    if (field == QLatin1String("duration")) in.duration = value;
    if (field == QLatin1String("commissionAmount")) {
        in.commission = value;
        in.byRatio = false;
    }
    const Outcome o = goods::saveGoods(t.db(), Mode::Add, in, kOp);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.notice.caption, QStringLiteral("提示信息"));
    QCOMPARE(int(o.notice.icon), icon);
    QCOMPARE(o.focus, focus);
    // A refused save must leave both tables alone: neither the goods row nor its opening stock
    // record may be written before all the checks have passed.
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品信息]")), goodsBefore);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品进退单]")), stockBefore);
}

// An opening record is expected only for goods outside 服务类 with a quantity other than zero. A
// service with quantity 5 still keeps the 5 in its goods row, but gets no record.
void TestCatalogue::addWritesTheFirstStockRecord_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("record");
    QTest::newRow("stocked goods, 3") << "护理品" << "3" << true;
    QTest::newRow("stocked goods, 0") << "护理品" << "0" << false;
    QTest::newRow("service, 5") << "服务类" << "5" << false;
    QTest::newRow("stocked goods, 2.5") << "护理品" << "2.50" << true;
}

void TestCatalogue::addWritesTheFirstStockRecord()
{
    QFETCH(QString, category);
    QFETCH(QString, quantity);
    QFETCH(bool, record);
    TestDatabase t;
    // The blanks around number, name and unit must be gone after saving. findByNumber matches
    // exactly, so the lookup of 0005 below finds nothing if the number is stored untrimmed.
    GoodsInput in = typical(QStringLiteral(" 0005 "), category);
    in.quantity = quantity;
    in.name = QStringLiteral("  玫瑰精油 ");
    in.unit = QStringLiteral(" 瓶 ");
    // A fixed day lets the stored date be compared as text. The column holds it with a time part,
    // which is midnight here.
    const QDate day(2024, 3, 8);
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, in, kOp, day).ok);

    const auto g = goods::findByNumber(t.db(), QStringLiteral("0005"));
    QVERIFY(g);
    QCOMPARE(g->name, QStringLiteral("玫瑰精油"));
    QCOMPARE(g->unit, QStringLiteral("瓶"));
    QCOMPARE(g->quantity, num::Quantity::parse(quantity).value());
    QCOMPARE(g->category, category);
    // No where clause is needed, as the database holds no goods but this one. The count also
    // proves that no second record was written.
    const db::Rows r = t.db().query(QStringLiteral("select * from [商品进退单]"));
    QCOMPARE(r.count(), record ? 1 : 0);
    if (record) {
        QCOMPARE(r.text(0, QStringLiteral("日期")), QStringLiteral("2024-03-08 00:00:00"));
        QCOMPARE(r.text(0, QStringLiteral("商品编号")), QStringLiteral("0005"));
        QCOMPARE(r.quantity(0, QStringLiteral("数量")), g->quantity);
        QCOMPARE(r.text(0, QStringLiteral("操作员")), kOp);
        QCOMPARE(r.text(0, QStringLiteral("备注")), QString());
    }
}

// Numeric fields left empty are not errors. Prices, discount and commission become zero, but the
// quantity becomes 1.
void TestCatalogue::emptyFieldsTakeTheirDefaults()
{
    TestDatabase t;
    GoodsInput in = typical(QStringLiteral("0001"));
    in.salePrice.clear();
    in.purchasePrice.clear();
    in.quantity.clear();
    in.minDiscount.clear();
    in.commission.clear();
    in.byRatio = false;
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, in, kOp).ok);
    const auto g = goods::findByNumber(t.db(), QStringLiteral("0001"));
    QVERIFY(g);
    QCOMPARE(g->salePrice, num::Money());
    QCOMPARE(g->quantity, num::Quantity::whole(1));
    QCOMPARE(g->minDiscount, num::Rate());
    QCOMPARE(g->commission, num::Rate());
    // byRatio = false is stored as kind 2, a commission given as an amount.
    QCOMPARE(g->commissionKind, 2);
    // The opening record must carry the default quantity too, not the blank that was typed;
    // otherwise the goods row and its stock history would disagree from the start.
    QCOMPARE(count(t.db(), QStringLiteral("select sum([数量]) from [商品进退单]")), 1);
}

void TestCatalogue::typedValuesAreStoredExactly_data()
{
    // field, typed, the column, the number stored. Typed digits are rounded
    // as written: 12.345 is 12.3449999... as a double and used to lose its cent.
    QTest::addColumn<QString>("field");
    // Halves are rounded up at the last place a field keeps: two places for prices, three for
    // quantities (2.0005 to 2.001), six for the discount (0.1234565 to 0.123457).
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("stored");
    QTest::newRow("price on a half cent") << "salePrice" << "12.345" << "预售单价" << 12.35;
    QTest::newRow("purchase price 0.285") << "purchasePrice" << "0.285" << "进货单价" << 0.29;
    QTest::newRow("half a cent") << "salePrice" << "0.005" << "预售单价" << 0.01;
    QTest::newRow("quantity to three places") << "quantity" << "2.0005" << "数量" << 2.001;
    QTest::newRow("minimum discount to six places") << "minDiscount" << "0.1234565" << "最低折扣" << 0.123457;
    QTest::newRow("commission ratio") << "commission" << "12.5" << "提成比例/金额" << 12.5;
    // An amount is rounded to the cent, 2.675 to 2.68, although it shares its column with the
    // ratio and num::Rate could hold more places. The rounding thus depends on byRatio.
    QTest::newRow("commission amount to the cent") << "commissionAmount" << "2.675" << "提成比例/金额" << 2.68;
}

void TestCatalogue::typedValuesAreStoredExactly()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(double, stored);
    TestDatabase t;
    GoodsInput in = typical(QStringLiteral("0001"));
    if (field == QLatin1String("salePrice")) in.salePrice = typed;
    if (field == QLatin1String("purchasePrice")) in.purchasePrice = typed;
    if (field == QLatin1String("quantity")) in.quantity = typed;
    if (field == QLatin1String("minDiscount")) in.minDiscount = typed;
    // The prefix matches both "commission" and "commissionAmount", since both are typed into the
    // same field; the next line tells them apart.
    if (field.startsWith(QLatin1String("commission"))) in.commission = typed;
    in.byRatio = field != QLatin1String("commissionAmount");
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, in, kOp).ok);
    // A column name cannot be bound as a parameter, so it is put into the text; the brackets are
    // needed for the slash in 提成比例/金额. QCOMPARE compares doubles with a small relative tolerance,
    // far finer than a lost cent.
    QCOMPARE(t.db().scalar(QStringLiteral("select [%1] from [商品信息]").arg(column)).toDouble(), stored);
    // The quantity is written twice, to the goods row and to the opening record, and both must
    // hold the same rounded value.
    if (field == QLatin1String("quantity"))
        QCOMPARE(t.db().scalar(QStringLiteral("select [数量] from [商品进退单]")).toDouble(), stored);
}

void TestCatalogue::modifyKeepsNumberAndStock()
{
    TestDatabase t;
    GoodsInput in = typical(QStringLiteral("0001"));
    in.quantity = QStringLiteral("10");
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, in, kOp).ok);
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, typical(QStringLiteral("0002")), kOp).ok);
    // Checkout has sold some since: the stock must not be put back.
    t.db().exec(QStringLiteral("update [商品信息] set [数量]=7.5 where [商品编号]='0001'"));

    GoodsInput m = typical(QStringLiteral("0001"), QStringLiteral("服务类"));
    m.name = QStringLiteral("玫瑰精油（大）");
    m.barcode = QStringLiteral("690123");
    m.salePrice = QStringLiteral("99.999");
    // Must be ignored: the stock stays at the 7.5 set above, neither this 99 nor the 10 it was
    // added with.
    m.quantity = QStringLiteral("99");
    m.minDiscount = QStringLiteral("0.85");
    m.commission = QStringLiteral("3");
    m.byRatio = false;
    m.duration = QStringLiteral("90");
    QVERIFY(goods::saveGoods(t.db(), Mode::Modify, m, kOp).ok);  // no "number exists" in modify mode

    const auto g = goods::findByNumber(t.db(), QStringLiteral("0001"));
    QCOMPARE(g->name, QStringLiteral("玫瑰精油（大）"));
    QCOMPARE(g->barcode, QStringLiteral("690123"));
    QCOMPARE(g->salePrice, num::Money::yuan(100));  // a money field holds two decimals
    QCOMPARE(g->quantity, num::Quantity::fromMilli(7500));
    QCOMPARE(g->minDiscount, num::Rate::fromMicro(850000));
    QCOMPARE(g->commission, num::Rate::fromMicro(3000000));
    QCOMPARE(g->commissionKind, 2);
    QCOMPARE(g->category, QStringLiteral("服务类"));
    QCOMPARE(g->duration, 90);
    // The second goods row shows that the update is limited to the given number.
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0002"))->name, QStringLiteral("玫瑰精油"));
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0002"))->duration, 60);  // left empty: an hour
    // One opening record from each of the two adds. Modify writes none, even though the typed
    // quantity differs from the stock.
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品进退单]")), 2);
}

void TestCatalogue::deletingGoodsRemovesItsStockRecords()
{
    TestDatabase t;
    for (const char *n : {"0001", "0002"}) {
        GoodsInput in = typical(QString::fromLatin1(n));
        in.quantity = QStringLiteral("4");
        QVERIFY(goods::saveGoods(t.db(), Mode::Add, in, kOp).ok);
    }
    // A row in another table that refers to 0001. It is checked at the end, because deleting the
    // goods leaves it in place.
    t.db().exec(QStringLiteral("insert into [积分商品] ([商品编号],[商品名称],[所得积分]) values('0001','玫瑰精油',5)"));

    ScriptedAsker no(false);
    const Outcome kept = goods::deleteGoods(t.db(), QStringLiteral("0001"), no);
    QVERIFY(!kept.ok);
    // Answering no is not ok, yet carries no message, so a caller has to test hasMessage() before
    // showing a notice.
    QVERIFY(!kept.hasMessage());
    // ScriptedAsker joins caption and text with a bar, so this checks both, and that the question
    // came exactly once.
    QCOMPARE(no.asked, QStringList{QStringLiteral("删除|您确定删除本记录吗？")});
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品信息]")), 2);

    ScriptedAsker yes(true);
    QVERIFY(goods::deleteGoods(t.db(), QStringLiteral("0001"), yes).ok);
    QVERIFY(!goods::findByNumber(t.db(), QStringLiteral("0001")));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品进退单] where [商品编号]='0001'")), 0);
    // The stock records of the other goods must survive; each of the two got one because its
    // quantity was 4.
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品进退单] where [商品编号]='0002'")), 1);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [积分商品]")), 1);
}

void TestCatalogue::reservedCategoryIsKept()
{
    TestDatabase t;
    // A new TestDatabase already contains 服务类, so its row number can be read without adding it
    // first.
    const qint64 id = t.db().scalar(QStringLiteral("select [编号] from [商品类别] where [类别名称]='服务类'")).toLongLong();
    const Outcome modify = goods::checkModifyCategory(QStringLiteral("服务类"));
    QVERIFY(!modify.ok);
    QCOMPARE(modify.notice.text, QStringLiteral("[服务类]是系统保留类别，不能被修改！"));
    QCOMPARE(modify.notice.icon, Icon::Warning);
    QVERIFY(goods::checkModifyCategory(QStringLiteral("护理品")).ok);
    // Saving over the reserved row is refused as well.
    QVERIFY(!goods::saveCategory(t.db(), id, QStringLiteral("01"), QStringLiteral("服务")).ok);

    // The script would agree to the deletion, so a refusal can come only from the check for the
    // reserved name. That check must run before the question, hence asked stays empty.
    ScriptedAsker yes(true);
    const Outcome del = goods::deleteCategory(t.db(), id, QStringLiteral("服务类"), yes);
    QVERIFY(!del.ok);
    QCOMPARE(del.notice.text, QStringLiteral("[服务类]是系统保留类别，不能被删除！"));
    QCOMPARE(del.notice.icon, Icon::Warning);
    QVERIFY(yes.asked.isEmpty());
    QCOMPARE(goods::categoryNames(t.db()), QStringList{QStringLiteral("服务类")});
}

void TestCatalogue::otherCategoriesGoEvenWhileNamed()
{
    TestDatabase t;
    // std::nullopt adds a category, while a row number changes an existing one. Code and name are
    // typed with blanks around them, and the name must come back trimmed.
    QVERIFY(goods::saveCategory(t.db(), std::nullopt, QStringLiteral(" 02 "), QStringLiteral(" 护理品 ")).ok);
    // The outer parentheses keep the preprocessor from splitting the macro's argument at the comma
    // inside the braces.
    QCOMPARE(goods::categoryNames(t.db()), (QStringList{QStringLiteral("服务类"), QStringLiteral("护理品")}));
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, typical(QStringLiteral("0001")), kOp).ok);
    const qint64 id = t.db().scalar(QStringLiteral("select [编号] from [商品类别] where [类别名称]='护理品'")).toLongLong();

    ScriptedAsker no(false);
    QVERIFY(!goods::deleteCategory(t.db(), id, QStringLiteral("护理品"), no).ok);
    QCOMPARE(goods::categoryNames(t.db()).size(), 2);

    ScriptedAsker yes(true);
    QVERIFY(goods::deleteCategory(t.db(), id, QStringLiteral("护理品"), yes).ok);
    QCOMPARE(yes.asked, QStringList{QStringLiteral("删除|您确定删除本记录吗？")});
    QCOMPARE(goods::categoryNames(t.db()), QStringList{QStringLiteral("服务类")});
    // Goods hold their category as a name of their own, so deleting the category neither fails nor
    // alters the goods that still use it.
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0001"))->category, QStringLiteral("护理品"));
}

void TestCatalogue::categoryDialog()
{
    TestDatabase t;
    const Outcome empty = goods::saveCategory(t.db(), std::nullopt, QStringLiteral("02"), QStringLiteral("  "));
    QVERIFY(!empty.ok);
    QCOMPARE(empty.notice.text, QStringLiteral("类别名称不能为空！"));
    QCOMPARE(empty.notice.icon, Icon::Error);
    QCOMPARE(empty.focus, QStringLiteral("categoryName"));
    QCOMPARE(goods::categoryNames(t.db()).size(), 1);

    // Neither field is checked for uniqueness; the code may be empty.
    QVERIFY(goods::saveCategory(t.db(), std::nullopt, QString(), QStringLiteral("护理品")).ok);
    QVERIFY(goods::saveCategory(t.db(), std::nullopt, QString(), QStringLiteral("护理品")).ok);
    const db::Rows r = t.db().query(QStringLiteral("select * from [商品类别] order by [编号]"));
    // The reserved category plus two with the same name.
    QCOMPARE(r.count(), 3);
    // Index 2 is the later of the two 护理品 rows. Only that one may change, so the update has to go
    // by row number; going by name would rename both.
    QVERIFY(goods::saveCategory(t.db(), r.integer(2, QStringLiteral("编号")), QStringLiteral("03"), QStringLiteral("仪器")).ok);
    QCOMPARE(goods::categoryNames(t.db()),
             (QStringList{QStringLiteral("服务类"), QStringLiteral("护理品"), QStringLiteral("仪器")}));
    QCOMPARE(t.db().scalar(QStringLiteral("select [类别编号] from [商品类别] where [类别名称]='仪器'")).toString(),
             QStringLiteral("03"));
}

// A goods row is shown when its category contains the chosen one and its name contains the typed
// text. 高级护理品 therefore appears under 护理品. Blanks around the typed text do not count.
void TestCatalogue::filter_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shown");
    QTest::newRow("all categories") << "护理品" << "精油" << "所有类别" << "" << true;
    QTest::newRow("nothing chosen") << "护理品" << "精油" << "" << "" << true;
    QTest::newRow("same category") << "护理品" << "精油" << "护理品" << "" << true;
    QTest::newRow("other category") << "服务类" << "精油" << "护理品" << "" << false;
    QTest::newRow("shorter name matches longer") << "高级护理品" << "精油" << "护理品" << "" << true;
    QTest::newRow("name part") << "护理品" << "玫瑰精油" << "所有类别" << " 精油 " << true;
    QTest::newRow("name not there") << "护理品" << "玫瑰精油" << "所有类别" << "面膜" << false;
    QTest::newRow("both must hold") << "服务类" << "玫瑰精油" << "护理品" << "精油" << false;
    QTest::newRow("quote typed is plain text") << "护理品" << "O'Neil霜" << "所有类别" << "'" << true;
    // As an SQL LIKE pattern, % would match any name. Here it has to occur in the name itself,
    // just as the quote in the row above does.
    QTest::newRow("percent typed is plain text") << "护理品" << "精油" << "所有类别" << "%" << false;
}

void TestCatalogue::filter()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(QString, chosen);
    QFETCH(QString, typed);
    QFETCH(bool, shown);
    // The goods row's own values come first, then what the user chose and typed. All four are
    // strings, so swapped arguments would still compile.
    QCOMPARE(goods::filterMatches(category, name, chosen, typed), shown);
}

void TestCatalogue::lookups()
{
    TestDatabase t;
    GoodsInput a = typical(QStringLiteral("0001"));
    a.barcode = QStringLiteral("690");
    GoodsInput b = typical(QStringLiteral("0002"));
    b.barcode = QStringLiteral("690");
    b.name = QStringLiteral("第二件");
    // 0002 is saved before 0001 on purpose for the checks below: row order and number order then
    // differ, so the barcode lookup and the sorted list must start with different goods.
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, b, kOp).ok);
    QVERIFY(goods::saveGoods(t.db(), Mode::Add, a, kOp).ok);
    // The first row that carries the barcode, in row order.
    QCOMPARE(goods::findByBarcode(t.db(), QStringLiteral("690"))->number, QStringLiteral("0002"));
    QVERIFY(!goods::findByBarcode(t.db(), QStringLiteral("691")));
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0001"))->salePrice, num::Money::fromCents(8850));
    // Lookups do not trim, unlike saveGoods, so a caller has to pass the number exactly as stored.
    QVERIFY(!goods::findByNumber(t.db(), QStringLiteral("0001 ")));
    // The goods list is ordered by goods number.
    const db::Rows rows = goods::goodsRows(t.db());
    QCOMPARE(rows.text(0, QStringLiteral("商品编号")), QStringLiteral("0001"));
}

// Runs on a QCoreApplication, without a window system: the dialog's rules are tested through the
// goods functions, and no widget may be created here. The .moc include that follows is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
