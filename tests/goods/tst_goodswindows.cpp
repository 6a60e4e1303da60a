// The goods page, its dialogs and the employees page, driven offscreen.

#include "core/AppContext.h"
#include "core/ListModel.h"
#include "goods/Catalogue.h"
#include "goods/EmployeeForms.h"
#include "goods/EmployeesPage.h"
#include "goods/GoodsForms.h"
#include "goods/GoodsPage.h"
#include "tests/TestSupport.h"
#include "tests/goods/ModalDriver.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// Looks through the descendants of the widget for one with both this type and this object name. A
// missing one ends the whole run through qFatal, so callers can use the result without a null
// check, and renaming a widget in a form shows up here by name.
template <class T = QWidget>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// When the button opens a modal dialog, the click does not return until that dialog is closed. The
// answers for dialogs and boxes therefore have to be arranged before the click, as the tests below
// do.
void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }

// Selecting the old text first makes the new text replace it. With an empty text no event is sent
// at all, so this helper cannot be used to clear a field.
void type(QWidget *w, const char *name, const QString &text)
{
    auto *e = child<QLineEdit>(w, name);
    e->setFocus();
    e->selectAll();
    // Latin text as key strokes; Chinese as an input method commits it.
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(e, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(e, &commit);
        }
    }
}

// A test data file opened through the program's own context.
struct Session {
    // Members are built in the order they are declared, and ctx takes its path from file, so file
    // must stay first. Destruction runs the other way, so the context is gone before the test
    // database it has opened.
    TestDatabase file;
    AppContext ctx{file.dir() + QStringLiteral("/test.INI")};
    Session()
    {
        file.openIn(ctx.db);
        ctx.currentOperator = QStringLiteral("收银员甲");
    }
};

// Counts the rows of the list's model, which is what the page has loaded under its current
// filters, whether or not they are scrolled into view.
int shown(QWidget *page, const char *list) { return child<QTableView>(page, list)->model()->rowCount(); }

}  // namespace

class TestGoodsWindows : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before and cleanup after each test function, so a complaint from the
    // watchdog fails the very test in which it arose.
    void init() { m_watchdog.start(); }
    void cleanup() { QVERIFY2(m_watchdog.stop().isEmpty(), qPrintable(m_watchdog.stop())); }
    void addGoodsThroughTheDialog();
    void modifyAndMoveStock();
    void reservedCategoryAndFilter();
    void importThroughTheDialog();
    void employeeNameIsUnique();

private:
    ModalWatchdog m_watchdog;
};

void TestGoodsWindows::addGoodsThroughTheDialog()
{
    Session s;
    GoodsPage page(s.ctx);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The spy is attached before anything is saved, so the count at the end covers the refused
    // attempt as well as the good one.
    QSignalSpy changed(&s.ctx.db.changes(), &Changes::goods);

    BoxSeen empty;
    QString proposed, focusFromCategory, focusAfterEnter, focusAfterRefusal;
    bool timedOut = false;
    // The function given here runs while the dialog is open. It only collects values, and the
    // checks follow after the click: a failing QVERIFY or QCOMPARE merely returns from the
    // function it stands in, which here would be the lambda and would leave the dialog open.
    whenModal<TspszForm>(
        [&](TspszForm *d) {
            proposed = child<QLineEdit>(d, "number")->text();
            // Enter walks on to the next field, from the drop-down too.
            QTest::keyClick(child<QComboBox>(d, "category"), Qt::Key_Return);
            focusFromCategory = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            child<QLineEdit>(d, "name")->setFocus();
            QTest::keyClick(child<QLineEdit>(d, "name"), Qt::Key_Return);
            focusAfterEnter = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            // The answer has to be prepared first, because the click on OK does not come back
            // until the message box has been closed.
            answerBox(&empty);
            click(d, "okButton");
            focusAfterRefusal = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            type(d, "name", QStringLiteral("玫瑰精油"));
            type(d, "salePrice", QStringLiteral("88.5"));
            type(d, "quantity", QStringLiteral("3"));
            QTest::mouseClick(child<QRadioButton>(d, "byAmount"), Qt::LeftButton);
            click(d, "okButton");
        },
        &timedOut);
    click(&page, "addGoodsButton");
    QVERIFY(!timedOut);

    QCOMPARE(proposed, QStringLiteral("0001"));
    QCOMPARE(focusFromCategory, QStringLiteral("number"));
    QCOMPARE(focusAfterEnter, QStringLiteral("barcode"));
    QCOMPARE(empty.text, QStringLiteral("商品名称不能为空！"));
    QCOMPARE(empty.caption, QStringLiteral("提示信息"));
    QCOMPARE(empty.icon, QMessageBox::Critical);
    QCOMPARE(focusAfterRefusal, QStringLiteral("name"));

    const auto g = goods::findByNumber(s.ctx.db, QStringLiteral("0001"));
    QVERIFY(g);
    QCOMPARE(g->name, QStringLiteral("玫瑰精油"));
    QCOMPARE(g->category, QStringLiteral("服务类"));  // the first category
    QCOMPARE(g->salePrice, num::Money::fromCents(8850));
    // Choosing byAmount is stored as commission kind 2; imported goods, by comparison, get kind 1.
    QCOMPARE(g->commissionKind, 2);
    QCOMPARE(s.ctx.db.scalar(QStringLiteral("select count(*) from [商品进退单]")).toInt(), 0);  // a service
    QCOMPARE(shown(&page, "goodsList"), 1);
    // One signal for one saved item: the attempt with the empty name must not announce a change.
    QCOMPARE(changed.count(), 1);
}

void TestGoodsWindows::modifyAndMoveStock()
{
    Session s;
    s.ctx.db.exec(QStringLiteral("insert into [商品类别] ([类别编号],[类别名称]) values('02','护理品')"));
    s.ctx.db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[预售单价],[进货单价],[数量],[所属类别],[提成类别]) "
                                 "values('0001','补水面膜',15,6.5,10,'护理品',1)"));
    // The rows are inserted before the page is built, so its first load already shows them and no
    // change signal is needed.
    GoodsPage page(s.ctx);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *list = child<QTableView>(&page, "goodsList");
    list->selectRow(0);

    // Modify: the number and the stock are not editable.
    bool numberReadOnly = false, quantityReadOnly = false;
    QString quantityShown;
    whenModal<TspszForm>([&](TspszForm *d) {
        numberReadOnly = child<QLineEdit>(d, "number")->isReadOnly();
        quantityReadOnly = child<QLineEdit>(d, "quantity")->isReadOnly();
        quantityShown = child<QLineEdit>(d, "quantity")->text();
        type(d, "name", QStringLiteral("补水面膜（盒）"));
        click(d, "okButton");
    });
    const QPoint cell = list->visualRect(list->model()->index(0, 1)).center();
    // An item view takes a double click as such only on the cell that was pressed last, so a plain
    // click on the same cell comes first. Mouse positions are relative to the viewport, not to the
    // table.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(numberReadOnly && quantityReadOnly);
    // The goods dialog shows the stock with two decimals, while the stock dialog below shows the
    // same amount as a plain 10.
    QCOMPARE(quantityShown, QStringLiteral("10.00"));
    QCOMPARE(goods::findByNumber(s.ctx.db, QStringLiteral("0001"))->name, QStringLiteral("补水面膜（盒）"));

    // Return 4 of 10.
    QString stockShown, priceShown, labelOnReturn;
    whenModal<TspjthForm>([&](TspjthForm *d) {
        stockShown = child<QLabel>(d, "stockLabel")->text();
        priceShown = child<QLabel>(d, "purchaseLabel")->text();
        // Switching to a return also changes the caption of the quantity field, which is why the
        // label is read after this click.
        QTest::mouseClick(child<QRadioButton>(d, "stockOut"), Qt::LeftButton);
        labelOnReturn = child<QLabel>(d, "quantityLabel")->text();
        type(d, "quantity", QStringLiteral("4"));
        type(d, "note", QStringLiteral("退给供应商"));
        click(d, "okButton");
    });
    click(&page, "stockButton");
    QCOMPARE(stockShown, QStringLiteral("10"));
    QCOMPARE(priceShown, QStringLiteral("6.5元"));
    QCOMPARE(labelOnReturn, QStringLiteral("退货数量："));
    QCOMPARE(goods::findByNumber(s.ctx.db, QStringLiteral("0001"))->quantity, num::Quantity::whole(6));
    const db::Rows r = s.ctx.db.query(QStringLiteral("select * from [商品进退单]"));
    QCOMPARE(r.count(), 1);
    // A return is recorded as a negative quantity: the stock goes from 10 to 6 and the record
    // holds -4, with the typed 4 turned round.
    QCOMPARE(r.number(0, QStringLiteral("数量")), -4.0);
    QCOMPARE(r.text(0, QStringLiteral("备注")), QStringLiteral("退给供应商"));
    // The column is found by its database name, so moving columns does not break the test. The
    // cast relies on the list using a RowsModel directly; a proxy model in between would make it
    // invalid.
    const int qty = static_cast<RowsModel *>(list->model())->columnIndex(QStringLiteral("数量"));
    QCOMPARE(list->model()->index(0, qty).data().toString(), QStringLiteral("6"));

    // Delete, answering Cancel first, then OK.
    BoxSeen cancelled, confirmed;
    answerBox(&cancelled, false);
    click(&page, "deleteGoodsButton");
    QCOMPARE(cancelled.caption, QStringLiteral("删除"));
    QCOMPARE(cancelled.text, QStringLiteral("您确定删除本记录吗？"));
    QCOMPARE(shown(&page, "goodsList"), 1);
    answerBox(&confirmed, true);
    click(&page, "deleteGoodsButton");
    QCOMPARE(shown(&page, "goodsList"), 0);
    // The record of the return was there before and is gone now, so deleting an item takes its
    // stock records with it.
    QCOMPARE(s.ctx.db.scalar(QStringLiteral("select count(*) from [商品进退单]")).toInt(), 0);

    // With the list empty the commands do nothing (no box, no dialog).
    click(&page, "stockButton");
    click(&page, "modifyGoodsButton");
    click(&page, "deleteGoodsButton");
}

void TestGoodsWindows::reservedCategoryAndFilter()
{
    Session s;
    s.ctx.db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[所属类别]) values"
                                 "('0001','面部护理','服务类'),('0002','玫瑰精油','护理品'),('0003','精油套装','高级护理品')"));
    GoodsPage page(s.ctx);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    BoxSeen reserved;
    answerBox(&reserved);
    click(&page, "deleteCategoryButton");  // the only row: 服务类
    QCOMPARE(reserved.text, QStringLiteral("[服务类]是系统保留类别，不能被删除！"));
    QCOMPARE(reserved.icon, QMessageBox::Warning);
    QCOMPARE(shown(&page, "categoryList"), 1);

    // A new category shows in the list and in the filter.
    whenModal<TsplbForm>([&](TsplbForm *d) {
        type(d, "categoryCode", QStringLiteral("02"));
        type(d, "categoryName", QStringLiteral("护理品"));
        click(d, "okButton");
    });
    click(&page, "addCategoryButton");
    QCOMPARE(shown(&page, "categoryList"), 2);
    auto *filter = child<QComboBox>(&page, "categoryFilter");
    // The three entries are the one for all categories, the built-in 服务类 and the new 护理品. The page
    // has to refill the drop-down after the dialog closes.
    QCOMPARE(filter->count(), 3);
    QCOMPARE(filter->itemText(0), QStringLiteral("所有类别"));

    QCOMPARE(shown(&page, "goodsList"), 3);
    filter->setCurrentText(QStringLiteral("护理品"));
    QCOMPARE(shown(&page, "goodsList"), 2);  // 高级护理品 contains 护理品
    type(&page, "nameFilter", QStringLiteral("套装"));
    // The two filters work together: of the two goods left by the category, only 精油套装 also
    // contains 套装.
    QCOMPARE(shown(&page, "goodsList"), 1);
    // The first entry lifts the category filter again, so 精油 is sought in all three names and
    // found in 玫瑰精油 and 精油套装.
    filter->setCurrentIndex(0);
    child<QLineEdit>(&page, "nameFilter")->setText(QStringLiteral("精油"));
    QCOMPARE(shown(&page, "goodsList"), 2);
}

void TestGoodsWindows::importThroughTheDialog()
{
    Session s;
    GoodsPage page(s.ctx);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy changed(&s.ctx.db.changes(), &Changes::goods);

    BoxSeen noFile, refused, done;
    // All three attempts run in the same open dialog, so a refusal must leave it usable. Each box
    // gets its own record, prepared just before the click that raises it.
    whenModal<TdrspxxForm>([&](TdrspxxForm *d) {
        answerBox(&noFile);
        click(d, "startButton");
        child<QLineEdit>(d, "fileName")->setText(QStringLiteral(GOODS_FIXTURES "/bad_price.xls"));
        answerBox(&refused);
        click(d, "startButton");
        child<QLineEdit>(d, "fileName")->setText(QStringLiteral(GOODS_FIXTURES "/good.xls"));
        answerBox(&done);
        click(d, "startButton");
    });
    click(&page, "importButton");
    QCOMPARE(noFile.text, QStringLiteral("请选择导入商品的Execl文件！"));
    QCOMPARE(noFile.icon, QMessageBox::Warning);
    QVERIFY(refused.text.startsWith(QStringLiteral("第3行F列")));
    QCOMPARE(done.text, QStringLiteral("数据导入成功！"));
    QCOMPARE(done.icon, QMessageBox::Information);  // a success
    QCOMPARE(shown(&page, "goodsList"), 4);
    // Four goods came in with a single signal, and the two refused attempts sent none.
    QCOMPARE(changed.count(), 1);
}

void TestGoodsWindows::employeeNameIsUnique()
{
    Session s;
    EmployeesPage page(s.ctx);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    whenModal<TygszForm>([&](TygszForm *d) {
        type(d, "name", QStringLiteral("王美丽"));
        type(d, "position", QStringLiteral("美容师"));
        click(d, "okButton");
    });
    click(&page, "addButton");
    QCOMPARE(shown(&page, "employeeList"), 1);

    BoxSeen twice;
    whenModal<TygszForm>([&](TygszForm *d) {
        type(d, "name", QStringLiteral(" 王美丽 "));
        answerBox(&twice);
        click(d, "okButton");
        // The refusal leaves the dialog open with the name still in it. Without Cancel the click
        // on the add button would never return.
        click(d, "cancelButton");
    });
    click(&page, "addButton");
    QCOMPARE(twice.text, QStringLiteral("该员工姓名已存在！"));
    QCOMPARE(twice.icon, QMessageBox::Critical);
    QCOMPARE(shown(&page, "employeeList"), 1);

    // Modify: the name is read-only, the other fields change.
    bool nameReadOnly = false;
    whenModal<TygszForm>([&](TygszForm *d) {
        nameReadOnly = child<QLineEdit>(d, "name")->isReadOnly();
        type(d, "phone", QStringLiteral("13800000000"));
        click(d, "okButton");
    });
    // The test selects no row, so this also relies on the page having its one employee as the
    // current row after the refused attempt.
    click(&page, "modifyButton");
    QVERIFY(nameReadOnly);
    QCOMPARE(s.ctx.db.scalar(QStringLiteral("select [联系电话] from [员工信息] where [员工姓名]='王美丽'")).toString(),
             QStringLiteral("13800000000"));
}

// Real widgets need a QApplication, which this macro creates; the other goods tests show no
// windows and use the guiless form.
QTEST_MAIN(TestGoodsWindows)
#include "tst_goodswindows.moc"
