// Every list follows what the commands commit: each command runs as the
// operator's dialog would run it, and the open pages must show the new
// figures without anybody reloading them by hand. A rolled-back command
// leaves them as they were.
#include "BoxCatcher.h"
#include "tests/TestSupport.h"
#include "tests/consumption/ConsumptionFixture.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/ConsumptionPage.h"
#include "consumption/HangBills.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/Schema.h"
#include "goods/Catalogue.h"
#include "goods/Employees.h"
#include "goods/EmployeesPage.h"
#include "goods/Exchange.h"
#include "goods/GoodsPage.h"
#include "goods/PointsPage.h"
#include "goods/PointsRules.h"
#include "goods/Stock.h"
#include "members/LevelRules.h"
#include "members/LevelsPage.h"
#include "members/Members.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace consumption;

namespace {

using fixture::NoPassword;

// One salon with every page that shows members' figures, goods, stock,
// employees, levels or exchange goods open on it.
struct Views {
    // The database, the settings directory and the context stand before the pages because members
    // are destroyed in reverse order: the pages go first, while the context they were built on
    // still exists.
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + QStringLiteral("/x.INI")};
    std::unique_ptr<ConsumptionPage> consumption;
    std::unique_ptr<GoodsPage> goods;
    std::unique_ptr<PointsPage> points;
    std::unique_ptr<EmployeesPage> employees;
    std::unique_ptr<LevelsPage> levels;

    // The rows are written before any page is built, so the figures a test sees first come from
    // the pages' opening load, and a later difference can be put down to the command under test.
    Views()
    {
        t.openIn(ctx.db);
        ctx.currentOperator = schema::kSuperUser;
        db::Database &db = ctx.db;
        fixture::addMember(db, {.card = "0008", .name = "会员甲", .balance = 100, .cumulative = 200, .points = 50});
        fixture::addMember(db, {.card = "0009", .name = "会员乙", .points = 7});
        fixture::addGoods(db, {.number = "A01", .name = "补水面膜", .price = 30, .stock = 10});
        // The category that the row "goods added" files its article under. With it the category
        // list starts at two entries, which the row "category added" relies on.
        db.exec(QStringLiteral("insert into [商品类别] ([类别编号],[类别名称]) values('02','护肤品')"));
        // One point for every 10 yuan spent, at consumption. Two masks at 30 make 60 yuan, so 6
        // points, and 0008 goes from 50 to 56.
        fixture::setPoints(db, true, 10, 0, int(points::Rule::AtConsumption), false);
        // D01 costs 10 points and five are in stock. Exchanging two takes 20 points and leaves
        // three.
        db.exec(QStringLiteral("insert into [兑换商品] ([商品编号],[商品名称],[库存数量],[兑换积分]) "
                               "values('D01','毛巾',5,10)"));
        consumption = std::make_unique<ConsumptionPage>(ctx);
        goods = std::make_unique<GoodsPage>(ctx);
        points = std::make_unique<PointsPage>(ctx);
        // The points page is loaded here by hand, so its tree and picker already hold A01 when the
        // first look is taken.
        points->loadAll();
        employees = std::make_unique<EmployeesPage>(ctx);
        levels = std::make_unique<LevelsPage>(ctx);
        // The member's labels and lists are read for the card looked up, so 0008 must be on the
        // page before a step runs.
        consumption->lookupEdit()->setText(QStringLiteral("0008"));
        consumption->lookup();
    }

    // The card must exist, as the result is dereferenced untested. It is read afresh on each call,
    // so points and balance are those of the moment.
    Customer customer(const QString &card) { return *readCustomer(ctx.db, card); }

    // A bill of n 补水面膜 for 0008, paid by WeChat or hung.
    CheckoutResult sell(int n, Channel channel = Channel::WeChat)
    {
        NoPassword pw;
        // Opening must succeed for 0008, since the bill is taken out of the result without a test.
        Bill bill = *openNewBill(ctx.db, schema::kSuperUser, customer(QStringLiteral("0008")), pw).bill;
        bill.addFromPanel(ctx.db, QStringLiteral("A01"), QString::number(n));
        CheckoutInput in;
        in.channel = channel;
        // The amount is worked out here and not taken from the bill, so 30 must stay equal to
        // A01's price in the constructor: n = 2 gives "60".
        in.billAmountText = QString::number(30 * n);
        // The same 10 yuan a point as in the constructor's points setting.
        in.pointsBaseText = QStringLiteral("10.00");
        in.op = schema::kSuperUser;
        fixture::ScriptedDialogs d;
        // Prepared whatever the channel, so one body serves both the paid and the hung sale.
        d.hangAnswer = HangAnswer{QStringLiteral("会员甲"), {}, {}, {}};
        return checkout(ctx.db, bill, customer(QStringLiteral("0008")), in, d);
    }

    // The hung bill with the highest number, so right after sell(n, Channel::Hang) it is the one
    // just made.
    qint64 hangRow()
    {
        return ctx.db.scalar(QStringLiteral("select [编号] from [挂帐单] order by [编号] desc limit 1")).toLongLong();
    }
};

// Finds a list by its object name. The result is null when the page has no such table or its model
// is of another class. cell() copes with null, but seen() counts the categories without a test, so
// that name must exist.
RowsModel *modelOf(QWidget *page, const char *listName)
{
    auto *view = page->findChild<QTableView *>(QString::fromLatin1(listName));
    return view ? qobject_cast<RowsModel *>(view->model()) : nullptr;
}

// The text of column in the shown row whose key column holds key; "-" when
// no row holds it.
QString cell(RowsModel *m, const QString &keyColumn, const QString &key, const QString &column)
{
    // Looks through the shown rows only, so a row that a filter hides counts as absent. The first
    // match wins, and a null model ends the loop at once.
    for (int r = 0; m && r < m->shownCount(); ++r)
        if (m->text(r, keyColumn) == key)
            return m->text(r, column);
    // A wrong list name gives "-" as well. The rows that expect "-" before their command still
    // notice it, because they expect a real value afterwards.
    return QStringLiteral("-");
}

// Collects the texts two levels below the first top-level item, in tree order. Items directly
// under the root are passed over, and an empty tree gives an empty list.
QStringList treeLeaves(QTreeWidget *tree)
{
    QStringList out;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    for (int c = 0; root && c < root->childCount(); ++c)
        for (int g = 0; g < root->child(c)->childCount(); ++g)
            out << root->child(c)->child(g)->text(0);
    return out;
}

// What the operator sees, in one line per page, so a table row can name it.
QString seen(Views &v, const QString &what)
{
    ConsumptionPage &p = *v.consumption;
    // Card, points, balance and total spending in this order, for example 0008|50分|100元|200元. With
    // no member on the page the four empty labels leave just the three bars.
    if (what == QStringLiteral("member"))
        return QStringList{p.dataLabel(QStringLiteral("cardValue"))->text(),
                           p.dataLabel(QStringLiteral("pointsValue"))->text(),
                           p.dataLabel(QStringLiteral("balanceValue"))->text(),
                           p.dataLabel(QStringLiteral("totalValue"))->text()}
            .join(QLatin1Char('|'));
    // Counts are enough here: the member starts without bills or exchanges, so each entry shows as
    // a step of one.
    if (what == QStringLiteral("member lists"))
        return QStringLiteral("bills %1 hang %2 exchanges %3")
            .arg(p.historyModel()->shownCount())
            .arg(p.hangBillsModel()->shownCount())
            .arg(p.exchangesModel()->shownCount());
    if (what == QStringLiteral("stock"))
        return cell(modelOf(v.goods.get(), "goodsList"), QStringLiteral("商品编号"), QStringLiteral("A01"),
                    QStringLiteral("数量"));
    if (what == QStringLiteral("exchange goods"))
        return cell(v.goods->exchangeModel(), QStringLiteral("商品编号"), QStringLiteral("D01"),
                    QStringLiteral("库存数量"));
    if (what == QStringLiteral("points tree"))
        return treeLeaves(v.points->goodsTree()).join(QLatin1Char('|'));
    if (what == QStringLiteral("points picker"))
        return QString::number(v.points->goodsModel()->shownCount());
    if (what == QStringLiteral("special goods"))
        return QString::number(v.points->specialModel()->shownCount());
    if (what == QStringLiteral("employees"))
        return cell(modelOf(v.employees.get(), "employeeList"), QStringLiteral("员工姓名"), QStringLiteral("李师傅"),
                    QStringLiteral("联系电话"));
    if (what == QStringLiteral("levels"))
        return cell(modelOf(v.levels.get(), "levelList"), QStringLiteral("会员卡等级"), QStringLiteral("金卡"),
                    QStringLiteral("服务折扣"));
    if (what == QStringLiteral("categories"))
        return QString::number(modelOf(v.goods.get(), "categoryList")->shownCount());
    // No row expects this text, so a misspelt view name fails its row and shows the name in the
    // message.
    return QStringLiteral("unknown view ") + what;
}

using Step = std::function<void(Views &)>;

}  // namespace

// Lets Qt Test keep a Step in a table column and QFETCH take it out again. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestViews : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this first and then calls the function of the same name without _data once for
    // each row.
    void pagesFollowCommands_data();
    void pagesFollowCommands();
    void rolledBackCommandLeavesPages();
    void deletedMemberLeavesTheConsumptionPage();
};

// A row names a preparation, a command, one view, and that view's text before and after the
// command. Every row starts from the figures the Views constructor writes, so changing a number
// there changes the expected texts here.
void TestViews::pagesFollowCommands_data()
{
    QTest::addColumn<Step>("prepare");  // run before the pages are looked at
    QTest::addColumn<Step>("command");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // A step that does nothing, not an empty Step: calling an empty std::function throws.
    const Step none = [](Views &) {};
    // Declared as Step and not auto, because the column takes exactly that type; the lambdas
    // written inside the rows are wrapped in Step() for the same reason. A failing QVERIFY leaves
    // only the lambda: the row is marked as failed, but pagesFollowCommands() still goes on to its
    // next look.
    const Step sellTwo = [](Views &v) { QVERIFY(v.sell(2).written); };
    const Step hangTwo = [](Views &v) { QVERIFY(v.sell(2, Channel::Hang).written); };
    // Inside this lambda the bare name deleteHang means the variable being defined, so the command
    // has to be called with its namespace.
    const Step deleteHang = [](Views &v) {
        fixture::ScriptedAsker yes;
        QVERIFY(consumption::deleteHang(v.ctx.db, schema::kSuperUser, v.hangRow(), yes).ok);
    };
    // One exchange of two pieces: 2 × 10 = 20 points off 50 leaves 30, and the stock falls from 5
    // to 3.
    const Step exchangeOne = [](Views &v) {
        exchange::ExchangeSession s(v.ctx.db, QStringLiteral("0008"), QStringLiteral("会员甲"));
        QVERIFY(s.add(QStringLiteral("D01"), QStringLiteral("2")).ok);
        fixture::ScriptedAsker yes;
        QVERIFY(s.confirm(yes).outcome.ok);
    };

    // A checkout: the member's figures, his bills and the stock.
    QTest::newRow("checkout: member") << none << sellTwo << "member" << "0008|50分|100元|200元"
                                      << "0008|56分|100元|260元";
    // A paid sale adds to the bills but not to the hung ones.
    QTest::newRow("checkout: his bills") << none << sellTwo << "member lists" << "bills 0 hang 0 exchanges 0"
                                         << "bills 1 hang 0 exchanges 0";
    QTest::newRow("checkout: stock") << none << sellTwo << "stock" << "10" << "8";
    // A hung bill thrown away gives back points, spending and stock.
    QTest::newRow("hang deleted: member") << hangTwo << deleteHang << "member" << "0008|56分|100元|260元"
                                          << "0008|50分|100元|200元";
    // The hung sale stands in both lists, and throwing it away must empty both.
    QTest::newRow("hang deleted: lists") << hangTwo << deleteHang << "member lists" << "bills 1 hang 1 exchanges 0"
                                         << "bills 0 hang 0 exchanges 0";
    // The preparation has already taken two of the ten, so the 8 comes before the command.
    QTest::newRow("hang deleted: stock") << hangTwo << deleteHang << "stock" << "8" << "10";
    // A points exchange: the member's points, his exchanges, the catalogue's stock.
    QTest::newRow("exchange: member") << none << exchangeOne << "member" << "0008|50分|100元|200元"
                                      << "0008|30分|100元|200元";
    QTest::newRow("exchange: lists") << none << exchangeOne << "member lists" << "bills 0 hang 0 exchanges 0"
                                     << "bills 0 hang 0 exchanges 1";
    // The balance and the spending stay as they were in an exchange; the goods page shows the
    // stock side of it.
    QTest::newRow("exchange: catalogue") << none << exchangeOne << "exchange goods" << "5" << "3";
    QTest::newRow("exchange goods saved")
        << none << Step([](Views &v) {
               // The constructor puts a single row into this table, so the scalar is D01's number
               // and the save changes that row.
               const qint64 id = v.ctx.db.scalar(QStringLiteral("select [编号] from [兑换商品]")).toLongLong();
               QVERIFY(exchange::saveGoods(v.ctx.db, id, {QStringLiteral("D01"), QStringLiteral("毛巾"),
                                                          QStringLiteral("40"), QStringLiteral("10")})
                           .ok);
           })
        << "exchange goods" << "5" << "40";
    // Stock movements and the catalogue.
    QTest::newRow("stock in") << none << Step([](Views &v) {
        // The quantity is a movement and is added: 10 + 5 = 15. Saving exchange goods above sets
        // the stock outright instead, from 5 to 40.
        QVERIFY(stock::move(v.ctx.db, QStringLiteral("A01"), stock::Direction::In, QStringLiteral("5"), {},
                            schema::kSuperUser)
                    .ok);
    }) << "stock" << "10" << "15";
    const Step addGoods = [](Views &v) {
        goods::GoodsInput in;
        in.category = QStringLiteral("护肤品");
        in.number = QStringLiteral("A02");
        in.name = QStringLiteral("精华");
        in.salePrice = QStringLiteral("99");
        QVERIFY(goods::saveGoods(v.ctx.db, goods::Mode::Add, in, schema::kSuperUser).ok);
    };
    // The price goes in as "99" and the tree shows it with two decimals. The new article must come
    // after A01, as the texts are compared in tree order.
    QTest::newRow("goods added: points tree") << none << addGoods << "points tree" << "A01:补水面膜 ￥30.00"
                                              << "A01:补水面膜 ￥30.00|A02:精华 ￥99.00";
    QTest::newRow("goods added: points picker") << none << addGoods << "points picker" << "1" << "2";
    // No number of an existing category is passed, so a third one is added beside the two.
    QTest::newRow("category added") << none << Step([](Views &v) {
        QVERIFY(goods::saveCategory(v.ctx.db, std::nullopt, QStringLiteral("09"), QStringLiteral("饰品")).ok);
    }) << "categories" << "2" << "3";
    QTest::newRow("special goods added") << none << Step([](Views &v) {
        QVERIFY(points::addSpecialGoods(v.ctx.db, QStringLiteral("A01"), QStringLiteral("补水面膜"),
                                        QStringLiteral("5"))
                    .ok);
    }) << "special goods" << "0" << "1";
    // The employees and the levels.
    QTest::newRow("employee saved") << none << Step([](Views &v) {
        // The employee does not exist before, hence "-". The third field is the telephone, which
        // the view reads.
        QVERIFY(employees::save(v.ctx.db, std::nullopt, {QStringLiteral("李师傅"), {}, QStringLiteral("139"), {}, {}})
                    .ok);
    }) << "employees" << "-" << "139";
    // The two discounts differ on purpose of the check: 0.8 must turn up in the service column,
    // and 0.9 there would mean that the fields were swapped.
    QTest::newRow("level saved") << none << Step([](Views &v) {
        QVERIFY(levels::saveLevel(v.ctx.db,
                                  {QStringLiteral("05"), QStringLiteral("金卡"), QStringLiteral("0.8"),
                                   QStringLiteral("0.9"), QStringLiteral("1000"), QStringLiteral("2000")},
                                  std::nullopt)
                    .ok);
    }) << "levels" << "-" << "0.8";
}

// Each row gets a Views of its own, so no command builds on another row's data. No events are
// processed between the command and the second look: the pages must have refreshed by the time the
// command returns.
void TestViews::pagesFollowCommands()
{
    QFETCH(Step, prepare);
    QFETCH(Step, command);
    QFETCH(QString, what);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Views v;
    prepare(v);
    // Without this look a row could pass although its command changed nothing.
    QCOMPARE(seen(v, what), before);
    command(v);
    QCOMPARE(seen(v, what), after);
}

// Announcements made inside a transaction must wait for its end and be dropped with a rollback.
// Had the pages read again at once, they would have shown 1, because a connection sees its own
// uncommitted rows.
void TestViews::rolledBackCommandLeavesPages()
{
    Views v;
    v.ctx.db.begin();
    v.ctx.db.exec(QStringLiteral("update [商品信息] set [数量]=1"));
    v.ctx.db.exec(QStringLiteral("update [会员信息] set [会员积分]=1"));
    // Plain SQL tells the pages nothing, so the test announces the changes itself, still inside
    // the transaction.
    v.ctx.db.changed(Changes::Kind::Goods);
    v.ctx.db.changed(Changes::Kind::Member, QStringLiteral("0008"));
    v.ctx.db.rollback();
    QCOMPARE(seen(v, QStringLiteral("stock")), QStringLiteral("10"));
    QCOMPARE(seen(v, QStringLiteral("member")), QStringLiteral("0008|50分|100元|200元"));

    // A change of another member's card leaves the page's member alone.
    QSignalSpy member(&v.ctx.db.changes(), &Changes::member);
    // Every member gets 99 points, 0008 too, but only 0009 is announced. The page must still show
    // 50; a 99 would mean that it reacted to another member's card.
    v.ctx.db.exec(QStringLiteral("update [会员信息] set [会员积分]=99"));
    v.ctx.db.changed(Changes::Kind::Member, QStringLiteral("0009"));
    // Proves that the announcement did go out, so the unchanged figures below mean that the page
    // passed it over and not that nothing was sent.
    QCOMPARE(member.count(), 1);
    QCOMPARE(seen(v, QStringLiteral("member")), QStringLiteral("0008|50分|100元|200元"));
}

// Once its member is deleted, the page must drop the card, the figures and the lists together.
void TestViews::deletedMemberLeavesTheConsumptionPage()
{
    Views v;
    // Gives the member a bill first, so the empty lists at the end are a change and not the
    // starting state.
    QVERIFY(v.sell(1).written);
    fixture::ScriptedAsker yes;
    QVERIFY(members::remove(v.ctx.db, schema::kSuperUser, QStringLiteral("0008"), yes).ok);
    QCOMPARE(v.consumption->currentCard(), QString());
    QCOMPARE(seen(v, QStringLiteral("member")), QStringLiteral("|||"));
    QCOMPARE(seen(v, QStringLiteral("member lists")), QStringLiteral("bills 0 hang 0 exchanges 0"));
}

// The pages are widgets, so the main function made here has to set up a QApplication, which it
// does when Qt Widgets is in use.
QTEST_MAIN(TestViews)
#include "tst_views.moc"
