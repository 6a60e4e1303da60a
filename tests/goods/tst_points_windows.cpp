// The points page, the exchange-goods list of the goods page and a member's
// exchange dialogs, driven offscreen.

#include "core/AppContext.h"
#include "core/ListModel.h"
#include "goods/ExchangeForms.h"
#include "goods/GoodsPage.h"
#include "goods/PointsPage.h"
#include "tests/TestSupport.h"
#include "tests/goods/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Looks a widget up by object name and class, at whatever depth below w. A missing name, or one
// that belongs to another class, aborts the whole run through qFatal, so callers use the result
// without a null check.
template <class T = QWidget>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no child %s", qPrintable(name));
    return c;
}

// The button's handler runs inside this call. When it opens a modal box or dialog, the call does
// not return until that is closed, so answerBox or whenModal has to be set up beforehand.
void click(QWidget *w, const char *name) { QTest::mouseClick(child<QPushButton>(w, QString::fromLatin1(name)), Qt::LeftButton); }

// Replaces the field's content through key events, so validators and edit signals take part as
// they would for a user, which setText would not give. The old text is selected first and the
// first key overwrites it. Empty text would send no keys, so Backspace deletes the selection
// instead.
void type(QWidget *w, const QString &name, const QString &text)
{
    auto *e = child<QLineEdit>(w, name);
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, text);
}

// The centre of the row's last column. visualRect works in viewport coordinates, which is why the
// clicks built on it go to v->viewport() and not to the view itself.
QPoint cellOf(QTableView *v, int row) { return v->visualRect(v->model()->index(row, v->model()->columnCount() - 1)).center(); }
void clickRow(QTableView *v, int row) { QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cellOf(v, row)); }
// Sends a plain click before the double click, as a real mouse does, so the row has already been
// clicked when the double click arrives.
void doubleClickRow(QTableView *v, int row)
{
    clickRow(v, row);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cellOf(v, row));
}

// A fresh database and context for one test. The order of the members matters: ctx takes its path
// from file, so file must be constructed first, and it is also destroyed last, after ctx has gone.
struct Session {
    TestDatabase file;
    AppContext ctx{file.dir() + QStringLiteral("/test.INI")};
    explicit Session(const QString &op = QStringLiteral("收银员甲"))
    {
        // The database has to be opened before the inserts below. Both operators get an empty
        // password; the first is the default for op, the second is the one exchangeRefused takes a
        // right away from.
        file.openIn(ctx.db);
        for (const char *name : {"收银员甲", "收银员乙"})
            ctx.db.exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,'')"),
                        {{QStringLiteral("czry"), QString::fromUtf8(name)}});
        // Set directly, without a login; the exchange functions get the operator through ctx.
        ctx.currentOperator = op;
    }
    // toLongLong turns a value it cannot convert into 0, so a result of 0 is not by itself proof
    // that a zero was stored.
    qint64 integer(const QString &sql, const db::Params &p = {}) { return ctx.db.scalar(sql, p).toLongLong(); }
    qint64 pointsOf(const QString &card)
    {
        return integer(QStringLiteral("select [会员积分] from [会员信息] where [会员卡号]=:c"), {{"c", card}});
    }
    qint64 stockOf(const QString &number)
    {
        return integer(QStringLiteral("select [库存数量] from [兑换商品] where [商品编号]=:n"), {{"n", number}});
    }
    // Members share the name 李丽, which exchangeTakesPointsAndStock expects to find copied into the
    // exchange record. State 可用 lets a card exchange goods; 不可用 is refused.
    void addMember(const QString &card, qint64 points, const QString &state = QStringLiteral("可用"))
    {
        ctx.db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员积分],[当前状态]) values(:c,'李丽',:p,:s)"),
                    {{"c", card}, {"p", points}, {"s", state}});
    }
    // points is the price of one item, not of the stock: 2 items at 30 cost a member 60.
    void addCatalogue(const QString &number, const QString &name, qint64 stock, qint64 points)
    {
        ctx.db.exec(QStringLiteral("insert into [兑换商品] ([商品编号],[商品名称],[库存数量],[兑换积分]) values(:a,:b,:c,:d)"),
                    {{"a", number}, {"b", name}, {"c", stock}, {"d", points}});
    }
    // The category is given by its name, such as 护肤品, not by its number; the goods tree shows the
    // item under the category of that name.
    void addGoods(const QString &number, const QString &name, const QString &category, double price)
    {
        ctx.db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[预售单价],[所属类别]) values(:a,:b,:c,:d)"),
                    {{"a", number}, {"b", name}, {"c", price}, {"d", category}});
    }
};

// focusWidget() of a widget remembers which child last took the focus inside it, so this works
// even while the window is not active. Without such a child the name is empty.
QString focusName(QWidget *w) { return w->focusWidget() ? w->focusWidget()->objectName() : QString(); }

}  // namespace

// The tests share no data, since each builds its own Session; the watchdog is the one member they
// have in common. QtTest calls init and cleanup around each test function, and around each data
// row of saveSettings.
class TestPointsWindows : public QObject {
    Q_OBJECT
private slots:
    void init() { m_watchdog.start(); }
    void cleanup()
    {
        // A non-empty text from stop() fails the test that has just run and is printed as the
        // reason.
        const QString missed = m_watchdog.stop();
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
    }
    void saveSettings_data();
    void saveSettings();
    void specialGoodsFromListAndTree();
    void exchangeGoodsList();
    void exchangeTakesPointsAndStock();
    void exchangeRefused();
    void correctAndUndo();

private:
    ModalWatchdog m_watchdog;
};

// Each row is one run of saveSettings. The focus column also selects the branch of checks: empty
// means the save went through, a field name means it was refused and that field has the focus.
void TestPointsWindows::saveSettings_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("referral");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("focus");  // empty: saved

    // The referral points are left empty here on purpose, to show what an emptied field is stored
    // as.
    QTest::newRow("saved") << true << "12.5" << "" << "信息保存成功！" << int(QMessageBox::Information) << "";
    QTest::newRow("base zero while enabled") << true << "0" << "3" << "消费积分设置错误，请重新设置！"
                                             << int(QMessageBox::Warning) << "xfjf";
    // The points stay switched off in this row, so it also shows that the number check does not
    // depend on the check box, and that it reports with the Critical icon where a zero base gives
    // a Warning.
    QTest::newRow("base not a number") << false << "." << "3" << "消费积分必须是数字！" << int(QMessageBox::Critical)
                                       << "xfjf";
}

void TestPointsWindows::saveSettings()
{
    QFETCH(bool, enabled);
    QFETCH(QString, base);
    QFETCH(QString, referral);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, focus);

    Session s;
    // Known old values, different from what is typed later, so that a refused save can be told
    // from a partial one. They must be in place before loadAll reads them.
    s.ctx.db.exec(QStringLiteral("update [积分设置] set [启用积分]=0,[消费积分]=10,[推荐分数]=9,[积分规则]=0"));
    PointsPage page(s.ctx);
    page.loadAll();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Clicks near the left edge, on the indicator. A check box reacts on its indicator and label,
    // so the centre of a widget stretched wider than its text could miss.
    if (enabled)
        QTest::mouseClick(page.enabledCheck(), Qt::LeftButton, {}, QPoint(5, page.enabledCheck()->height() / 2));
    type(&page, QStringLiteral("xfjf"), base);
    type(&page, QStringLiteral("tjfs"), referral);
    type(&page, QStringLiteral("ljjf"), QStringLiteral("200"));
    // The list index is the stored value of the rule: 1 here replaces the 0 set above.
    page.ruleList()->setCurrentIndex(1);

    BoxSeen box;
    // box is filled while the click below is still running, so it has to outlive that call.
    answerBox(&box);
    click(&page, "savePointsButton");
    QCOMPARE(box.text, message);
    QCOMPARE(box.caption, QStringLiteral("提示信息"));
    QCOMPARE(int(box.icon), icon);

    const db::Rows r = s.ctx.db.query(QStringLiteral("select * from [积分设置]"));
    if (focus.isEmpty()) {
        QVERIFY(r.flag(0, QStringLiteral("启用积分")));
        QCOMPARE(r.number(0, QStringLiteral("消费积分")), 12.5);
        QCOMPARE(r.integer(0, QStringLiteral("推荐分数")), 0);  // the emptied field counts 0
        // The page itself shows the 0 too, not just the table.
        QCOMPARE(page.referralPointsEdit()->text(), QStringLiteral("0"));
        QCOMPARE(r.number(0, QStringLiteral("累计积分")), 200.0);
        QCOMPARE(r.integer(0, QStringLiteral("积分规则")), 1);
    } else {
        QCOMPARE(focusName(&page), focus);
        QVERIFY(!r.flag(0, QStringLiteral("启用积分")));
        QCOMPARE(r.number(0, QStringLiteral("消费积分")), 10.0);
        // 3 was typed, yet the old 9 is still there: a refusal over the base points keeps the
        // other fields from being written as well.
        QCOMPARE(r.integer(0, QStringLiteral("推荐分数")), 9);
        QCOMPARE(r.integer(0, QStringLiteral("积分规则")), 0);
    }
}

void TestPointsWindows::specialGoodsFromListAndTree()
{
    Session s;
    s.ctx.db.exec(QStringLiteral("insert into [商品类别] ([类别编号],[类别名称]) values('02','护肤品')"));
    s.ctx.db.exec(QStringLiteral("insert into [商品类别] ([类别编号],[类别名称]) values('03','空类别')"));
    s.addGoods(QStringLiteral("0001"), QStringLiteral("面部护理"), QStringLiteral("服务类"), 168);
    s.addGoods(QStringLiteral("0002"), QStringLiteral("补水面膜"), QStringLiteral("护肤品"), 88.5);
    PointsPage page(s.ctx);
    page.loadAll();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *list = child<QTableView>(&page, QStringLiteral("pointsGoodsList"));
    auto *special = child<QTableView>(&page, QStringLiteral("specialGoodsList"));
    // Queries the table again at each call, so the checks see what was really written and not what
    // the page shows. The order by [编号] lets them rely on the order in which rows were added.
    auto specialRows = [&] {
        return s.ctx.db.query(QStringLiteral("select [商品编号],[商品名称],[所得积分] from [积分商品] order by [编号]"));
    };

    // Nothing chosen yet.
    BoxSeen none;
    answerBox(&none);
    click(&page, "addSpecialButton");
    QCOMPARE(none.text, QStringLiteral("请选择积分商品！"));
    QCOMPARE(none.icon, QMessageBox::Warning);

    // A click on a list row chooses the goods; points "0" are refused.
    clickRow(list, 1);
    QCOMPARE(page.selectedNumber(), QStringLiteral("0002"));
    type(&page, QStringLiteral("sdjf"), QStringLiteral("0"));
    BoxSeen zero;
    answerBox(&zero);
    click(&page, "addSpecialButton");
    QCOMPARE(zero.text, QStringLiteral("积分数不能为空或零！"));
    QCOMPARE(zero.icon, QMessageBox::Critical);
    QCOMPARE(focusName(&page), QStringLiteral("sdjf"));
    QCOMPARE(specialRows().count(), 0);

    type(&page, QStringLiteral("sdjf"), QStringLiteral("5"));
    click(&page, "addSpecialButton");
    // Double click on a list row adds it at once.
    doubleClickRow(list, 0);
    QCOMPARE(specialRows().count(), 2);
    // 0002 comes first because it was added first, although it stands below 0001 in the goods
    // list.
    QCOMPARE(specialRows().text(0, QStringLiteral("商品编号")), QStringLiteral("0002"));
    QCOMPARE(specialRows().text(0, QStringLiteral("商品名称")), QStringLiteral("补水面膜"));
    QCOMPARE(specialRows().integer(0, QStringLiteral("所得积分")), 5);
    QCOMPARE(specialRows().text(1, QStringLiteral("商品编号")), QStringLiteral("0001"));
    QCOMPARE(special->model()->rowCount(), 2);

    // Tree: a double click on a leaf adds it; an empty category clears the choice.
    page.goodsTabs()->setCurrentIndex(1);
    QTreeWidget *tree = page.goodsTree();
    QTreeWidgetItem *root = tree->topLevelItem(0);
    // Child 1 is 护肤品 and child 2 the empty 空类别; position 0 is taken by a category this test does
    // not insert.
    QTreeWidgetItem *skin = root->child(1);
    // An item below a collapsed parent has no rectangle, so the category is opened before the
    // leaf's position is taken.
    skin->setExpanded(true);
    QTreeWidgetItem *leaf = skin->child(0);
    QCOMPARE(leaf->text(0), QStringLiteral("0002:补水面膜 ￥88.50"));
    type(&page, QStringLiteral("sdjf"), QStringLiteral("7"));
    const QPoint leafAt = tree->visualItemRect(leaf).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, leafAt);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, leafAt);
    QCOMPARE(specialRows().count(), 3);  // no duplicate check
    QCOMPARE(specialRows().integer(2, QStringLiteral("所得积分")), 7);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(skin).center());
    QCOMPARE(page.selectedNumber(), QStringLiteral("0002"));  // a category with goods leaves it
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root->child(2)).center());
    QVERIFY(page.selectedNumber().isEmpty());

    // Delete the selected row after the question; Cancel keeps it.
    page.goodsTabs()->setCurrentIndex(0);
    // The rows are now 0002, 0001, 0002, so row 1 is 0001.
    clickRow(special, 1);
    BoxSeen cancelled, confirmed;
    answerBox(&cancelled, false);
    click(&page, "deleteSpecialButton");
    QCOMPARE(cancelled.caption, QStringLiteral("删除"));
    QCOMPARE(cancelled.text, QStringLiteral("您确定删除本记录吗？"));
    QCOMPARE(specialRows().count(), 3);
    answerBox(&confirmed, true);
    click(&page, "deleteSpecialButton");
    QCOMPARE(specialRows().count(), 2);
    // With 0001 gone, the second 0002, added from the tree with 7 points, has moved up to row 1.
    QCOMPARE(specialRows().text(1, QStringLiteral("商品编号")), QStringLiteral("0002"));
    QCOMPARE(special->model()->rowCount(), 2);

    // Finding narrows the list; the tree stays as it was built.
    s.addGoods(QStringLiteral("0003"), QStringLiteral("洗发水"), QStringLiteral("护肤品"), 65);
    // The goods were inserted behind the page's back, so the list has to be told to read them.
    page.reloadLists();
    type(&page, QStringLiteral("pointsGoodsSearch"), QStringLiteral("0003"));
    click(&page, "findGoodsButton");
    QCOMPARE(list->model()->rowCount(), 1);
    // A search of blanks counts as no search and brings back the three goods.
    type(&page, QStringLiteral("pointsGoodsSearch"), QStringLiteral("  "));
    click(&page, "findGoodsButton");
    QCOMPARE(list->model()->rowCount(), 3);
    // The same root pointer and a single child, though 护肤品 now holds two goods: neither
    // reloadLists nor the search has touched the tree.
    QCOMPARE(tree->topLevelItem(0), root);
    QCOMPARE(skin->childCount(), 1);
}

// Follows one catalogue row, D01, through adding, a refused duplicate, modifying, a change from
// outside and deletion; later steps depend on what earlier ones left.
void TestPointsWindows::exchangeGoodsList()
{
    Session s;
    GoodsPage page(s.ctx);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *list = page.exchangeList();

    BoxSeen emptyNumber;
    // The lambda runs while the click below is held up by the dialog. QCOMPARE and QVERIFY return
    // just from the function they stand in, so inside it results are copied to outer variables and
    // checked after the dialog has closed.
    whenModal<TdhspForm>([&](TdhspForm *d) {
        answerBox(&emptyNumber);
        // The number is still empty: the box appears, the dialog stays open and the steps below go
        // on in it.
        click(d, "okButton");
        type(d, QStringLiteral("spbh"), QStringLiteral("D01"));
        QTest::keyClick(child<QLineEdit>(d, QStringLiteral("spbh")), Qt::Key_Return);  // on to the name
        // Typed into whichever widget has the focus, not into a named one. That towel ends up in
        // 商品名称 shows that Return moved on to the name field.
        QTest::keyClicks(d->focusWidget(), QStringLiteral("towel"));
        child<QLineEdit>(d, QStringLiteral("kcsl"))->setFocus();
        child<QLineEdit>(d, QStringLiteral("dhjf"))->setFocus();  // leaves the stock empty
        type(d, QStringLiteral("dhjf"), QStringLiteral("30"));
        click(d, "okButton");
    });
    click(&page, "addExchangeGoodsButton");
    QCOMPARE(emptyNumber.text, QStringLiteral("商品编号不能为空！"));
    QCOMPARE(emptyNumber.icon, QMessageBox::Critical);
    db::Rows r = s.ctx.db.query(QStringLiteral("select * from [兑换商品]"));
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, QStringLiteral("商品名称")), QStringLiteral("towel"));
    // The stock field was entered and left without input, which is stored as 0.
    QCOMPARE(r.integer(0, QStringLiteral("库存数量")), 0);
    QCOMPARE(r.integer(0, QStringLiteral("兑换积分")), 30);
    QCOMPARE(list->model()->rowCount(), 1);

    // The same number again is refused, the number focused.
    BoxSeen duplicate;
    QString focusAfter;
    whenModal<TdhspForm>([&](TdhspForm *d) {
        type(d, QStringLiteral("spbh"), QStringLiteral("D01"));
        type(d, QStringLiteral("spmc"), QStringLiteral("cup"));
        answerBox(&duplicate);
        click(d, "okButton");
        // Read before Cancel, while the dialog is still up. Cancel is then needed to end it, as a
        // refused OK leaves it open.
        focusAfter = focusName(d);
        click(d, "cancelButton");
    });
    click(&page, "addExchangeGoodsButton");
    QCOMPARE(duplicate.text, QStringLiteral("重复的商品编号！"));
    QCOMPARE(focusAfter, QStringLiteral("spbh"));

    // Double click modifies the row, its number locked.
    bool locked = false;
    QString stockShown;
    whenModal<TdhspForm>([&](TdhspForm *d) {
        locked = child<QLineEdit>(d, QStringLiteral("spbh"))->isReadOnly();
        // Taken before the new value is typed, to show that the dialog starts from the stored
        // stock.
        stockShown = child<QLineEdit>(d, QStringLiteral("kcsl"))->text();
        type(d, QStringLiteral("kcsl"), QStringLiteral("12"));
        click(d, "okButton");
    });
    doubleClickRow(list, 0);
    QVERIFY(locked);
    QCOMPARE(stockShown, QStringLiteral("0"));
    QCOMPARE(s.stockOf(QStringLiteral("D01")), 12);
    // Looked up by field name, so the checks do not depend on the order of the columns.
    const int stockColumn = page.exchangeModel()->columnIndex(QStringLiteral("库存数量"));
    QCOMPARE(list->model()->index(0, stockColumn).data().toString(), QStringLiteral("12"));

    // A member's exchange elsewhere re-reads the list.
    s.ctx.db.exec(QStringLiteral("update [兑换商品] set [库存数量]=4"));
    // The update above went straight to the table; this notice is what the page answers by reading
    // the list again.
    s.ctx.db.changed(Changes::Kind::Exchange);
    QCOMPARE(list->model()->index(0, stockColumn).data().toString(), QStringLiteral("4"));

    BoxSeen confirm;
    answerBox(&confirm, true);
    click(&page, "deleteExchangeGoodsButton");
    QCOMPARE(confirm.caption, QStringLiteral("删除"));
    QCOMPARE(confirm.text, QStringLiteral("您确定删除本记录吗？"));
    QCOMPARE(s.integer(QStringLiteral("select count(*) from [兑换商品]")), 0);
    QCOMPARE(list->model()->rowCount(), 0);
}

// One exchange of two goods. 100 points less 2 x 30 for D01 and 1 x 20 for D02 leave 20; the
// stocks go from 5 to 3 and from 1 to 0.
void TestPointsWindows::exchangeTakesPointsAndStock()
{
    Session s;
    s.addMember(QStringLiteral("A100"), 100);
    s.addCatalogue(QStringLiteral("D01"), QStringLiteral("毛巾"), 5, 30);
    s.addCatalogue(QStringLiteral("D02"), QStringLiteral("水杯"), 1, 20);
    QWidget parent;
    // Set up before the exchange, because a spy records just the signals sent after it was made.
    QSignalSpy points(&s.ctx.db.changes(), &Changes::member);

    QString quantityShown, refilled, twice, catalogueColumns;
    bool ok = false;
    // -1 is no possible count, so it would show that the steps in the dialog did not get this far.
    int chosenShown = -1;
    whenModal<TxzdhspForm>([&](TxzdhspForm *d) {
        auto *catalogue = child<QTableView>(d, QStringLiteral("catalogueList"));
        QStringList cols;
        // Hidden columns are left out, so the comparison covers the headings a user sees, not
        // those of the model.
        for (int c = 0; c < catalogue->model()->columnCount(); ++c)
            if (!catalogue->isColumnHidden(c))
                cols << catalogue->model()->headerData(c, Qt::Horizontal).toString();
        catalogueColumns = cols.join(QLatin1Char(','));
        quantityShown = child<QLineEdit>(d, QStringLiteral("dhsl"))->text();
        clickRow(catalogue, 0);
        type(d, QStringLiteral("dhsl"), QStringLiteral("2"));
        click(d, "addButton");
        // The emptied quantity is 1 again when left; a double click adds.
        auto *quantity = child<QLineEdit>(d, QStringLiteral("dhsl"));
        type(d, QStringLiteral("dhsl"), QString());
        // Leaving the field needs the dialog active; on a busy machine it may not be yet.
        QApplication::setActiveWindow(d);
        quantity->setFocus();
        // Moving the focus to another widget is what makes the quantity field fill itself again.
        child<QTableView>(d, QStringLiteral("chosenList"))->setFocus();
        refilled = quantity->text();
        doubleClickRow(catalogue, 1);
        BoxSeen again;
        answerBox(&again);
        // D01 is already chosen, so a box comes up within the double click; its answer has to be
        // ready before.
        doubleClickRow(catalogue, 0);
        twice = again.text;
        // Still 2 after the refused repeat: D01 and D02.
        chosenShown = d->chosenModel()->shownCount();
        BoxSeen ask;
        answerBox(&ask, true);
        click(d, "okButton");
        ok = ask.text == QStringLiteral("确定要兑换商品吗？");
    });
    QVERIFY(exchangeui::addExchange(s.ctx, QStringLiteral("A100"), &parent));
    QCOMPARE(catalogueColumns, QStringLiteral("商品名称,库存数量,兑换积分"));
    QCOMPARE(quantityShown, QStringLiteral("1"));
    QCOMPARE(refilled, QStringLiteral("1"));
    QCOMPARE(twice, QStringLiteral("该商品已存在已选商品列表中！"));
    QCOMPARE(chosenShown, 2);
    QVERIFY(ok);

    QCOMPARE(s.pointsOf(QStringLiteral("A100")), 20);
    QCOMPARE(s.stockOf(QStringLiteral("D01")), 3);
    QCOMPARE(s.stockOf(QStringLiteral("D02")), 0);
    // Ordered by the database's row key, so the records come in the order they were written.
    const db::Rows r = s.ctx.db.query("select * from [兑换商品记录] order by " + s.ctx.db.rowKey());
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.text(0, QStringLiteral("会员姓名")), QStringLiteral("李丽"));
    // The date is stored with a fixed midnight time, not the time of the exchange.
    QCOMPARE(r.text(0, QStringLiteral("兑换日期")), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    QCOMPARE(r.integer(0, QStringLiteral("兑换数量")), 2);
    QCOMPARE(r.integer(0, QStringLiteral("兑换分数")), 60);
    // The remaining points run on from record to record: 100 - 60 = 40 here, then 40 - 20 = 20 in
    // the next.
    QCOMPARE(r.integer(0, QStringLiteral("剩余积分")), 40);
    QCOMPARE(r.text(1, QStringLiteral("商品名称")), QStringLiteral("水杯"));
    QCOMPARE(r.integer(1, QStringLiteral("兑换数量")), 1);
    QCOMPARE(r.integer(1, QStringLiteral("剩余积分")), 20);
    // One notice for the whole exchange, not one for each item; its argument is the card number.
    QCOMPARE(points.count(), 1);
    QCOMPARE(points.at(0).at(0).toString(), QStringLiteral("A100"));
}

void TestPointsWindows::exchangeRefused()
{
    Session s;
    // 10 points against a price of 30, with enough in stock, so the points are the sole ground for
    // refusal.
    s.addMember(QStringLiteral("A100"), 10);
    // 500 points would be plenty, so a refusal of this card can come from its state alone.
    s.addMember(QStringLiteral("A200"), 500, QStringLiteral("不可用"));
    s.addCatalogue(QStringLiteral("D01"), QStringLiteral("毛巾"), 5, 30);
    // Takes the right to add exchanges from 收银员乙. 收银员甲 gets no such row here and still reaches the
    // dialog below.
    s.ctx.db.exec(QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) "
                                 "values('收银员乙','增加兑换商品',0)"));
    QWidget parent;

    // Points short: refused, the dialog stays open until cancelled; nothing written.
    BoxSeen shortBox;
    bool stillOpen = false;
    whenModal<TxzdhspForm>([&](TxzdhspForm *d) {
        click(d, "addButton");  // the first row when none is clicked
        answerBox(&shortBox);
        click(d, "okButton");
        stillOpen = d->isVisible();
        click(d, "cancelButton");
    });
    QVERIFY(!exchangeui::addExchange(s.ctx, QStringLiteral("A100"), &parent));
    QCOMPARE(shortBox.text, QStringLiteral("会员积分不够，无法兑换！"));
    QCOMPARE(shortBox.icon, QMessageBox::Warning);
    QVERIFY(stillOpen);
    QCOMPARE(s.pointsOf(QStringLiteral("A100")), 10);
    QCOMPARE(s.stockOf(QStringLiteral("D01")), 5);
    QCOMPARE(s.integer(QStringLiteral("select count(*) from [兑换商品记录]")), 0);

    // Refused before the dialog opens.
    struct Case {
        QString op, card, text;
        QMessageBox::Icon icon;
    };
    // Each case has a single ground for refusal: the operator's missing right with a usable card,
    // no card at all, and a card that is not usable.
    const QList<Case> cases{
        {QStringLiteral("收银员乙"), QStringLiteral("A100"), QStringLiteral("对不起，您无权进行增加兑换商品操作！"),
         QMessageBox::Critical},
        {QStringLiteral("收银员甲"), QString(), QStringLiteral("不能兑换商品，请首先选择会员！"), QMessageBox::Warning},
        {QStringLiteral("收银员甲"), QStringLiteral("A200"), QStringLiteral("该会员卡不可用，不能兑换商品！"),
         QMessageBox::Warning},
    };
    for (const Case &c : cases) {
        // Changing the operator within the same session is enough, as the right is looked up when
        // addExchange is called.
        s.ctx.currentOperator = c.op;
        BoxSeen seen;
        answerBox(&seen);
        // No whenModal is set up here, since the message has to come in place of the dialog.
        QVERIFY(!exchangeui::addExchange(s.ctx, c.card, &parent));
        QCOMPARE(seen.text, c.text);
        QCOMPARE(seen.icon, c.icon);
    }
}

void TestPointsWindows::correctAndUndo()
{
    Session s;
    s.addMember(QStringLiteral("A100"), 5);
    s.addCatalogue(QStringLiteral("D01"), QStringLiteral("毛巾"), 2, 10);
    // A past exchange of 3 items for 30 points, which is 10 points each. The member has 5 points
    // left and the stock is 2.
    s.ctx.db.exec(QStringLiteral("insert into [兑换商品记录] ([会员卡号],[会员姓名],[兑换日期],[商品编号],[商品名称],[兑换数量],"
                                 "[兑换分数],[剩余积分]) values('A100','李丽','2024-05-01 00:00:00','D01','毛巾',3,30,5)"));
    // The highest row key belongs to the record just inserted; correctExchange and undoExchange
    // take it to find the record.
    const qint64 record = s.integer("select max(" + s.ctx.db.rowKey() + ") from [兑换商品记录]");
    QWidget parent;

    // No record selected: nothing happens.
    QVERIFY(!exchangeui::correctExchange(s.ctx, QStringLiteral("A100"), 0, &parent));
    QVERIFY(!exchangeui::undoExchange(s.ctx, QStringLiteral("A100"), 0, &parent));

    // 3 items for 30 points down to 1: 20 points and 2 items back; "0" is refused first.
    QString shown, title;
    BoxSeen zero;
    whenModal<TdhslForm>([&](TdhslForm *d) {
        title = d->windowTitle();
        shown = child<QLineEdit>(d, QStringLiteral("dhsl"))->text();
        type(d, QStringLiteral("dhsl"), QStringLiteral("0"));
        answerBox(&zero);
        // 0 is refused with a box and the dialog stays open, so the same dialog can take the valid
        // 1 after it.
        click(d, "okButton");
        type(d, QStringLiteral("dhsl"), QStringLiteral("1"));
        click(d, "okButton");
    });
    QVERIFY(exchangeui::correctExchange(s.ctx, QStringLiteral("A100"), record, &parent));
    QCOMPARE(title, QStringLiteral("修改兑换商品"));
    QCOMPARE(shown, QStringLiteral("3"));
    QCOMPARE(zero.text, QStringLiteral("兑换商品数量不能为空或零！"));
    // The 2 items returned are worth 10 points each: 5 + 20 = 25 points, and 2 + 2 = 4 in stock.
    QCOMPARE(s.pointsOf(QStringLiteral("A100")), 25);
    QCOMPARE(s.stockOf(QStringLiteral("D01")), 4);
    db::Rows r = s.ctx.db.query(QStringLiteral("select * from [兑换商品记录]"));
    QCOMPARE(r.integer(0, QStringLiteral("兑换数量")), 1);
    QCOMPARE(r.integer(0, QStringLiteral("兑换分数")), 10);
    // The record's own balance is rewritten to the member's new points, from 5 to 25.
    QCOMPARE(r.integer(0, QStringLiteral("剩余积分")), 25);

    // More than the points allow is refused.
    BoxSeen tooMany;
    whenModal<TdhslForm>([&](TdhslForm *d) {
        // 5 items would cost 50. Even with the record's 10 points given back the member has 25 +
        // 10 = 35. The stock of 4 plus the 1 already taken would do, so the points decide.
        type(d, QStringLiteral("dhsl"), QStringLiteral("5"));
        answerBox(&tooMany);
        click(d, "okButton");
        click(d, "cancelButton");
    });
    QVERIFY(!exchangeui::correctExchange(s.ctx, QStringLiteral("A100"), record, &parent));
    QCOMPARE(tooMany.text, QStringLiteral("会员积分不够，无法兑换！"));
    QCOMPARE(s.pointsOf(QStringLiteral("A100")), 25);

    // Undo: Cancel keeps the record, OK gives stock and points back.
    BoxSeen cancelled, confirmed;
    answerBox(&cancelled, false);
    QVERIFY(!exchangeui::undoExchange(s.ctx, QStringLiteral("A100"), record, &parent));
    QCOMPARE(cancelled.caption, QStringLiteral("删除"));
    QCOMPARE(cancelled.text, QStringLiteral("确定删除该商品吗？"));
    answerBox(&confirmed, true);
    QVERIFY(exchangeui::undoExchange(s.ctx, QStringLiteral("A100"), record, &parent));
    // 25 + 10 = 35 points and 4 + 1 = 5 in stock, the same as undoing the first 3 items in one go:
    // 5 + 30 and 2 + 3.
    QCOMPARE(s.pointsOf(QStringLiteral("A100")), 35);
    QCOMPARE(s.stockOf(QStringLiteral("D01")), 5);
    QCOMPARE(s.integer(QStringLiteral("select count(*) from [兑换商品记录]")), 0);

    // A card that is no longer usable: both refused with their own message.
    s.ctx.db.exec(QStringLiteral("insert into [兑换商品记录] ([会员卡号],[商品编号],[兑换数量],[兑换分数]) "
                                 "values('A100','D01',1,10)"));
    // Needs no where clause, as A100 is the sole member in this test.
    s.ctx.db.exec(QStringLiteral("update [会员信息] set [当前状态]='不可用'"));
    const qint64 second = s.integer("select max(" + s.ctx.db.rowKey() + ") from [兑换商品记录]");
    BoxSeen c1, c2;
    answerBox(&c1);
    QVERIFY(!exchangeui::correctExchange(s.ctx, QStringLiteral("A100"), second, &parent));
    answerBox(&c2);
    QVERIFY(!exchangeui::undoExchange(s.ctx, QStringLiteral("A100"), second, &parent));
    QCOMPARE(c1.text, QStringLiteral("该会员卡不可用，不能修改商品！"));
    QCOMPARE(c2.text, QStringLiteral("该会员卡不可用，不能删除商品！"));
    // The second record's 10 points were not given back by either call.
    QCOMPARE(s.pointsOf(QStringLiteral("A100")), 35);
}

// Supplies main with a QApplication and runs the private slots. The class with Q_OBJECT is defined
// in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestPointsWindows)
#include "tst_points_windows.moc"
