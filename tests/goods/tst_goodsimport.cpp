// Importing goods from real .xls workbooks (made by tests/fixtures/make_goods_xls.pl).

#include "goods/Catalogue.h"
#include "goods/GoodsImport.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QtTest>

namespace {

// GOODS_FIXTURES is a macro that must expand to a string literal, because the compiler joins it to
// the slash. The name goes through Latin-1, so fixture file names have to stay within that set.
QString fixture(const char *name) { return QStringLiteral(GOODS_FIXTURES "/") + QString::fromLatin1(name); }

qint64 count(db::Database &db, const QString &sql) { return db.scalar(sql).toLongLong(); }

const QString kOp = QStringLiteral("收银员甲");

}  // namespace

// Lets a Cell travel inside a QVariant, which QtTest needs for the Cell column of the number table
// and for fetching it again.
Q_DECLARE_METATYPE(goodsimport::Cell)

class TestGoodsImport : public QObject {
    Q_OBJECT
private slots:
    void goodFile();
    void refusedFilesLeaveTheCatalogueAsItWas_data();
    void refusedFilesLeaveTheCatalogueAsItWas();
    void headerOnly();
    void dataComesFromTheFirstWorksheet();
    void numbersFollowTheMoneyRule_data();
    void numbersFollowTheMoneyRule();
    void shippedTemplate();
};

void TestGoodsImport::goodFile()
{
    TestDatabase t;
    QList<int> progress;
    const QDate day(2024, 5, 1);
    // The callback packs both of its arguments into one number, done times ten plus total. For
    // four data rows the calls 1 of 4 to 4 of 4 give 14, 24, 34 and 44, so order and total are
    // checked together. The packing is unambiguous while the total stays below ten.
    const Outcome o = goodsimport::importFile(
        t.db(), fixture("good.xls"), kOp, [&](int done, int total) { progress << done * 10 + total; }, day);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(o.notice.text, QStringLiteral("数据导入成功！"));
    // The notice from the import carries the Warning icon even on success, while the import dialog
    // shows the same text with the Information icon. The two are checked separately, here and in
    // the window test.
    QCOMPARE(o.notice.icon, Icon::Warning);
    QCOMPARE(progress, (QList<int>{14, 24, 34, 44}));

    const auto rose = goods::findByNumber(t.db(), QStringLiteral("0101"));
    QVERIFY(rose);
    QCOMPARE(rose->name, QStringLiteral("玫瑰精油"));
    QCOMPARE(rose->barcode, QStringLiteral("6901234567890"));
    QCOMPARE(rose->modelNo, QStringLiteral("10ml"));
    QCOMPARE(rose->unit, QStringLiteral("瓶"));
    QCOMPARE(rose->salePrice, num::Money::fromCents(8850));
    QCOMPARE(rose->purchasePrice, num::Money::yuan(40));
    QCOMPARE(rose->quantity, num::Quantity::whole(10));
    QCOMPARE(rose->category, QStringLiteral("护理品"));  // not in 商品类别, stored as it is
    // The sheet has no columns for the minimum discount or the commission, so an imported item
    // gets the default rates and commission kind 1.
    QCOMPARE(rose->minDiscount, num::Rate());
    QCOMPARE(rose->commission, num::Rate());
    QCOMPARE(rose->commissionKind, 1);

    // 0012 held as the number 12 comes in as the text 12; so does a numeric barcode.
    QVERIFY(!goods::findByNumber(t.db(), QStringLiteral("0012")));
    const auto mask = goods::findByNumber(t.db(), QStringLiteral("12"));
    QVERIFY(mask);
    QCOMPARE(mask->barcode, QStringLiteral("6901234567891"));
    // A null and an empty QString compare equal, so this holds whichever of the two the lookup
    // gives for a blank model.
    QCOMPARE(mask->modelNo, QString());
    QCOMPARE(mask->purchasePrice, num::Money::fromCents(625));

    // Prices typed as text that reads as a number are taken.
    const auto cream = goods::findByNumber(t.db(), QStringLiteral("0104"));
    QCOMPARE(cream->salePrice, num::Money::fromCents(2580));
    QCOMPARE(cream->purchasePrice, num::Money::yuan(12));
    // Quantities are counted in thousandths here: 3500 is 3.5, the same figure the stock record
    // below must show.
    QCOMPARE(cream->quantity, num::Quantity::fromMilli(3500));

    // Stock records: non-zero quantities of stocked goods only; the service gets none.
    const db::Rows r = t.db().query(QStringLiteral("select * from [商品进退单] order by [商品编号]"));
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.text(0, QStringLiteral("商品编号")), QStringLiteral("0101"));
    QCOMPARE(r.number(0, QStringLiteral("数量")), 10.0);
    QCOMPARE(r.text(0, QStringLiteral("日期")), QStringLiteral("2024-05-01 00:00:00"));
    QCOMPARE(r.text(0, QStringLiteral("操作员")), kOp);
    QCOMPARE(r.text(1, QStringLiteral("商品编号")), QStringLiteral("0104"));
    QCOMPARE(r.number(1, QStringLiteral("数量")), 3.5);
    // 0103 is the service: its quantity 5 is kept in the catalogue although the query above found
    // no stock record for it.
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0103"))->quantity, num::Quantity::whole(5));

    // The same file again: its numbers exist now, so nothing more comes in.
    const Outcome again = goodsimport::importFile(t.db(), fixture("good.xls"), kOp);
    QVERIFY(!again.ok);
    QCOMPARE(again.notice.text, QStringLiteral("第2行A列（商品编号）的“0101”已存在，没有导入任何商品！"));
    // Still the four items 0101, 12, 0103 and 0104. The refusal names sheet row 2 because row 1
    // holds the headings.
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品信息]")), 4);
}

void TestGoodsImport::numbersFollowTheMoneyRule_data()
{
    using goodsimport::Cell;
    // The column is a zero-based index into the row of cells, so 5 is the sixth cell and appears
    // as F in the messages.
    QTest::addColumn<int>("column");  // 5 F 预售单价, 6 G 进货单价, 7 H 数量
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("message");  // empty: imported
    QTest::addColumn<qint64>("storedCents");
    QTest::newRow("price below zero") << 5 << Cell::ofNumber(-5) << "第2行F列（预售单价）不能小于零，没有导入任何商品！" << qint64(0);
    QTest::newRow("price 1e308 as text") << 5 << Cell::ofText("1e308")
                                         << "第2行F列（预售单价）的数值超出允许的范围（最多九位整数），没有导入任何商品！"
                                         << qint64(0);
    // 1e9 has ten digits and is the smallest whole number beyond the allowed nine.
    QTest::newRow("purchase price past nine digits") << 6 << Cell::ofNumber(1e9)
                                                     << "第2行G列（进货单价）的数值超出允许的范围（最多九位整数），没有导入任何商品！"
                                                     << qint64(0);
    QTest::newRow("stock below zero") << 7 << Cell::ofNumber(-1) << "第2行H列（数量）不能小于零，没有导入任何商品！" << qint64(0);
    // 100.123456 yuan is 10012.3456 cents and is stored as 10012.
    QTest::newRow("price rounded to the cent") << 5 << Cell::ofNumber(100.123456) << "" << qint64(10012);
    // The double nearest 0.285 lies just below it; the sheet shows 0.285.
    QTest::newRow("price on a half cent, as a number") << 5 << Cell::ofNumber(0.285) << "" << qint64(29);
    // The blanks around the text are ignored, and half a cent is rounded up to a whole one.
    QTest::newRow("price on a half cent, as text") << 5 << Cell::ofText(" 0.005 ") << "" << qint64(1);
}

void TestGoodsImport::numbersFollowTheMoneyRule()
{
    QFETCH(int, column);
    QFETCH(goodsimport::Cell, cell);
    QFETCH(QString, message);
    QFETCH(qint64, storedCents);
    using goodsimport::Cell;
    // The workbook is built in memory, so this test covers the import rules without reading a
    // file. It still needs a sheet called sheet1 and a heading row, since data starts in the
    // second row.
    goodsimport::Workbook book;
    book.sheetNames << QStringLiteral("sheet1");
    book.rows << QList<Cell>{Cell::ofText("商品编号")};
    // A valid row in the order of the template's nine columns, with barcode, model and unit left
    // blank. Because the other cells are acceptable, a refusal can only come from the one cell
    // that is replaced next.
    QList<Cell> row{Cell::ofText("0201"), Cell::ofText("玫瑰精油"), {}, {}, {}, Cell::ofNumber(10), Cell::ofNumber(5),
                    Cell::ofNumber(2), Cell::ofText("护理品")};
    row[column] = cell;
    book.rows << row;
    TestDatabase t;
    const Outcome o = goodsimport::importWorkbook(t.db(), book, kOp);
    if (!message.isEmpty()) {
        QVERIFY(!o.ok);
        QCOMPARE(o.notice.text, message);
        QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品信息]")), 0);
        QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品进退单]")), 0);
        return;
    }
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    // The stored cents are compared with the sale price, so a table row that expects success has
    // to put its cell in column 5. The rows for columns 6 and 7 are refusals and return above.
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0201"))->salePrice, num::Money::fromCents(storedCents));
    // The database column holds yuan, so 29 cents must read back as 0.29. This looks at the stored
    // value itself, past the conversion done by findByNumber.
    QCOMPARE(t.db().scalar(QStringLiteral("select [预售单价] from [商品信息]")).toDouble(), double(storedCents) / 100);
}

void TestGoodsImport::refusedFilesLeaveTheCatalogueAsItWas_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no file chosen") << "  " << "请选择导入商品的Execl文件！" << "fileName";
    QTest::newRow("no sheet1") << fixture("no_sheet1.xls")
                               << "导入文件中没有名为sheet1的工作表，没有导入任何商品！" << "";
    QTest::newRow("price that is not a number")
        << fixture("bad_price.xls") << "第3行F列（预售单价）的“四十”不是数字，没有导入任何商品！" << "";
    // A number repeated inside the file gets the same message as one already in the catalogue. The
    // second occurrence is the one reported, here in row 3.
    QTest::newRow("number twice in the file")
        << fixture("duplicate_number.xls") << "第3行A列（商品编号）的“0501”已存在，没有导入任何商品！" << "";
    // Trouble with the chosen path sends the focus back to the file name field. Trouble with the
    // contents of a workbook leaves the focus empty, as in the three rows above.
    QTest::newRow("missing file") << fixture("absent.xls")
                                  << QStringLiteral("找不到文件“%1”！").arg(fixture("absent.xls")) << "fileName";
    // This test's own source, by an absolute path (__FILE__ is relative under ccache).
    const QString notABook = QStringLiteral(GOODS_FIXTURES "/../../goods/tst_goodsimport.cpp");
    QTest::newRow("not a workbook") << notABook
                                    << QStringLiteral("无法读取文件“%1”，它不是有效的Excel（.xls）工作簿！").arg(notABook)
                                    << "fileName";
}

void TestGoodsImport::refusedFilesLeaveTheCatalogueAsItWas()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase t;
    // One item is there beforehand, so the counts below show both that nothing was added and that
    // nothing was lost.
    t.db().exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[数量]) values('0001','原有商品',2)"));
    const Outcome o = goodsimport::importFile(t.db(), path, kOp);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.notice.icon, path.trimmed().isEmpty() ? Icon::Warning : Icon::Error);
    QCOMPARE(o.focus, focus);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品信息]")), 1);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品进退单]")), 0);
    // A refusal must also close any transaction it began, or later work on this connection would
    // run inside it.
    QVERIFY(!t.db().inTransaction());
}

void TestGoodsImport::headerOnly()
{
    TestDatabase t;
    const Outcome o = goodsimport::importFile(t.db(), fixture("header_only.xls"), kOp);
    // A workbook with headings and no data counts as a successful import of nothing, not as an
    // error.
    QVERIFY(o.ok);
    QCOMPARE(o.notice.text, QStringLiteral("数据导入成功！"));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from [商品信息]")), 0);
}

void TestGoodsImport::dataComesFromTheFirstWorksheet()
{
    // "Sheet1" is the second worksheet: the rule holds (names compare as Excel does),
    // and the rows are those of the first worksheet.
    TestDatabase t;
    QVERIFY(goodsimport::importFile(t.db(), fixture("sheet1_second.xls"), kOp).ok);
    QCOMPARE(goods::findByNumber(t.db(), QStringLiteral("0401"))->name, QStringLiteral("精华液"));
}

void TestGoodsImport::shippedTemplate()
{
    const QString path = QStringLiteral(GOODS_TEMPLATE);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QString error;
    const auto book = goodsimport::readXls(path, &error);
    QVERIFY2(book, qPrintable(error));
    // The list is searched with exact case, so the template has to spell the sheet name in lower
    // case, although the import itself also accepts Sheet1.
    QVERIFY(book->sheetNames.contains(QStringLiteral("sheet1")));
    QCOMPARE(book->rows.size(), 1);
    QStringList header;
    for (const goodsimport::Cell &c : book->rows.first())
        header << c.text;
    // The import takes cells by position, so this order is part of the contract: 预售单价 at index 5,
    // 进货单价 at 6 and 数量 at 7, as in the number tests.
    QCOMPARE(header, (QStringList{"商品编号", "商品名称", "商品条码", "规格型号", "单位", "预售单价", "进货单价", "数量", "所属类别"}));
}

QTEST_GUILESS_MAIN(TestGoodsImport)
#include "tst_goodsimport.moc"
