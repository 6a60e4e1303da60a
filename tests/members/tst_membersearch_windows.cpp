// The member page's searches, the dialog "高级查询", the member tree page and
// the SMS window's "综合查询", driven as the operator does.

#include "tests/goods/ModalDriver.h"
#include "core/AppContext.h"
#include "core/MemberRoster.h"
#include "members/MemberListPage.h"
#include "members/MemberTreePage.h"
#include "members/Members.h"
#include "members/TgjcxForm.h"
#include "sms/FsdxForm.h"
#include "sms/SmsState.h"
#include "tests/TestSupport.h"
#include "tests/app/BoxCatcher.h"
#include "tests/goods/ScriptedAsker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

using membersearch::Condition;

namespace {

// Each test builds its own Fixture, so rows added or deleted in one are not seen by the next.
// iniDir must stand before ctx, whose INI path is built from it. The tests expect a member 0000
// besides the four inserted here, hence totals of five.
struct Fixture {
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + "/x.INI"};
    sms::State sms;
    Fixture()
    {
        t.openIn(ctx.db);
        ctx.currentOperator = "超级用户";
        // The database has to be open by now; this insert and the ones below go through ctx.db.
        ctx.db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
                    "values('02','金卡',0.8,0.9,100,999)");
        // The rows are chosen to tell the searches apart: two names hold 王, three members are 金卡
        // with balances 300, 80 and 120.5, and 1002 is stored before 1003, its introducer.
        for (const auto &[card, name, level, balance, intro] :
             {std::tuple{"1001", "王芳", "金卡", 300.0, ""}, {"1002", "李娜", "普通会员", 50.0, "1003"},
              {"1003", "王强", "金卡", 80.0, ""}, {"1004", "赵敏", "金卡", 120.5, "1003"}})
            ctx.db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[当前状态],[卡内余额],"
                        "[介绍人],[加入日期],[会员积分],[累计消费]) values(:hykh,:hyxm,:hykdj,'不优惠','可用',:knye,:jsr,"
                        "'2025-06-01 00:00:00',:hyjf,88.5)",
                        {{"hykh", card}, {"hyxm", name}, {"hykdj", level}, {"knye", balance}, {"jsr", intro},
                         {"hyjf", 120}});
    }
};

// Takes whatever has shownCount() and text(), and reads the rows in shown order, so a comparison
// checks the sorting as well as the selection.
template <typename Model>
QStringList cards(const Model *m, const QString &column = QStringLiteral("会员卡号"))
{
    QStringList out;
    for (int r = 0; r < m->shownCount(); ++r)
        out << m->text(r, column);
    return out;
}

}  // namespace

class TestMemberSearchWindows : public QObject {
    Q_OBJECT
private slots:
    void quickSearchOnTheMemberPage();
    void advancedQueryDialog();
    void treePage();
    void smsWindowCombinedQuery();
    void importedMembersShowAtOnce();
};

void TestMemberSearchWindows::quickSearchOnTheMemberPage()
{
    Fixture f;
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reload();
    // "100" is part of all four inserted card numbers but not of 0000, so four rows are expected
    // and not five.
    QTest::keyClicks(page.searchEdit(), "100");
    QTest::keyClick(page.searchEdit(), Qt::Key_Return);  // Enter runs it
    QCOMPARE(cards(page.model()), (QStringList{"1001", "1002", "1003", "1004"}));
    // The same field finds names too: 王芳 is 1001 and 王强 is 1003.
    page.searchEdit()->setText(QStringLiteral("王"));
    page.button("查询")->click();
    QCOMPARE(cards(page.model()), (QStringList{"1001", "1003"}));
    // Blanks alone count as no search text, which brings back everybody, 0000 included.
    page.searchEdit()->setText("  ");
    page.button("查询")->click();
    QCOMPARE(page.model()->shownCount(), 5);
    // "导入会员" and the searches are live commands.
    for (const char *caption : {"查询", "高级查询", "导入会员"})
        QVERIFY2(page.button(caption) && page.button(caption)->isEnabled(), caption);
}

void TestMemberSearchWindows::advancedQueryDialog()
{
    // In this test each whenModal handler is set before the click that opens its dialog, because
    // the click comes back only when the dialog has closed.
    Fixture f;
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reload();
    // Level 金卡 and balance above 100.
    whenModal<TgjcxForm>([](TgjcxForm *d) {
        // A condition's input stays disabled until its box is ticked, so the tick has to come
        // before the value.
        QVERIFY(!d->input(Condition::Level)->isEnabled());
        QCOMPARE(qobject_cast<QLineEdit *>(d->input(Condition::Points))->text(), QStringLiteral("0"));
        QCOMPARE(d->from(Condition::Joined)->date(), QDate::currentDate());
        d->check(Condition::Level)->click();
        QVERIFY(d->input(Condition::Level)->isEnabled());
        auto *level = qobject_cast<QComboBox *>(d->input(Condition::Level));
        QCOMPARE(level->itemText(0), QStringLiteral("普通会员"));  // 无卡客户 left out
        level->setCurrentText(QStringLiteral("金卡"));
        d->check(Condition::Balance)->click();
        d->op(Condition::Balance)->setCurrentText(">");
        auto *amount = qobject_cast<QLineEdit *>(d->input(Condition::Balance));
        // Selecting first makes the typed digits replace what the field holds; otherwise they
        // would be added to it.
        amount->selectAll();
        QTest::keyClicks(amount, "100");
        d->findChild<QPushButton *>("queryButton")->click();
    });
    page.button("高级查询")->click();
    // Both conditions must hold: 300 and 120.5 pass, 1003 fails with 80, and 1002 has another
    // level.
    QCOMPARE(cards(page.model()), (QStringList{"1001", "1004"}));

    // Opened again everything is reset; "查询" with nothing ticked shows all.
    whenModal<TgjcxForm>([](TgjcxForm *d) {
        QVERIFY(!d->check(Condition::Level)->isChecked());
        QVERIFY(!d->input(Condition::Balance)->isEnabled());
        d->findChild<QPushButton *>("queryButton")->click();
    });
    page.button("高级查询")->click();
    QCOMPARE(page.model()->shownCount(), 5);

    // A typed amount that is no number is refused; the dialog stays open; 取消 changes nothing.
    page.searchEdit()->setText("1003");
    // The list is narrowed to one row first, so that a refused or cancelled query that touched it
    // would show up in the last comparison.
    page.button("查询")->click();
    QString refused;
    whenModal<TgjcxForm>([&](TgjcxForm *d) {
        d->check(Condition::Cumulative)->click();
        qobject_cast<QLineEdit *>(d->input(Condition::Cumulative))->setText("1.2.3");
        // This handler has to be waiting before queryButton is clicked below, since the message
        // box opens inside that click.
        whenModal<QMessageBox>([&](QMessageBox *box) {
            refused = box->text();
            box->accept();
            // The box is still on its way out here. The zero timer lets control return to the
            // dialog before its visibility is checked, and the click on cancelButton then ends the
            // outer modal call.
            QTimer::singleShot(0, d, [d] {
                QVERIFY(d->isVisible());
                d->findChild<QPushButton *>("cancelButton")->click();
            });
        });
        d->findChild<QPushButton *>("queryButton")->click();
    });
    page.button("高级查询")->click();
    QCOMPARE(refused, QStringLiteral("累计消费必须是数字！"));
    QCOMPARE(cards(page.model()), QStringList{"1003"});
}

void TestMemberSearchWindows::treePage()
{
    Fixture f;
    MemberTreePage page(f.ctx);
    page.reloadList();
    page.rebuildTree();
    QCOMPARE(page.listGroup()->title(), QStringLiteral("所有会员"));
    QCOMPARE(cards(page.model()), (QStringList{"0000", "1001", "1002", "1003", "1004"}));

    // A member added after the page was opened shows in "所有会员" at once.
    ScriptedAsker yes(true);
    members::MemberInput in;
    in.card = "1005";
    in.name = "新来的";
    in.level = "普通会员";
    in.method = "不优惠";
    in.points = "0";
    in.deposit = "0";
    in.introducer = "1003";
    // The member is added straight through members::add, with no call on the page, so the checks
    // below pass only if the page follows the database by itself.
    QVERIFY(members::add(f.ctx.db, "超级用户", f.sms, in, yes).outcome.ok);
    QCOMPARE(cards(page.model()), (QStringList{"0000", "1001", "1002", "1003", "1004", "1005"}));
    QCOMPARE(page.model()->text(5, "姓名"), QStringLiteral("新来的"));

    // The tree: 1002 and 1004 under 1003 though 1002 sorts first, and the new one.
    ReferralTreeModel *tree = page.treeModel();
    // Looked up after the add, because a plain QModelIndex must not be kept across changes to its
    // model.
    const QModelIndex n1003 = tree->indexOfCard("1003");
    QCOMPARE(tree->rowCount(n1003), 3);
    QCOMPARE(tree->index(0, 0, n1003).data().toString(), QStringLiteral("1002:李娜"));
    QVERIFY(page.tree()->isExpanded(tree->rootIndex()));

    // Enter in "会员卡号：" selects the node and moves to the tree; the panel stays.
    page.show();
    // The focus check below needs a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.searchEdit()->setText("1004");
    QTest::keyClick(page.searchEdit(), Qt::Key_Return);
    QCOMPARE(page.tree()->currentIndex(), tree->indexOfCard("1004"));
    QVERIFY(page.tree()->hasFocus());
    // Finding a node by its card number leaves the six panel fields empty; the mouse click further
    // down fills them.
    QCOMPARE(page.panel(), (QStringList{"", "", "", "", "", ""}));
    page.searchEdit()->setText("9999");
    QTest::keyClick(page.searchEdit(), Qt::Key_Return);
    // An unknown card leaves the earlier selection where it was.
    QCOMPARE(page.tree()->currentIndex(), tree->indexOfCard("1004"));

    // A click on a member: his panel, his members in the list.
    const QRect r = page.tree()->visualRect(n1003);
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the tree
    // widget.
    QTest::mouseClick(page.tree()->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(page.panel(), (QStringList{"1003", "王强", "2025-06-01", "金卡", "120分", "88.5元"}));
    QCOMPARE(page.listGroup()->title(), QStringLiteral("王强的下级会员"));
    QCOMPARE(cards(page.model()), (QStringList{"1002", "1004", "1005"}));
    // The root: everybody, panel empty.
    QTest::mouseClick(page.tree()->viewport(), Qt::LeftButton, {}, page.tree()->visualRect(tree->rootIndex()).center());
    QCOMPARE(page.listGroup()->title(), QStringLiteral("所有会员"));
    // Four from the fixture, 0000 and the new 1005 make six.
    QCOMPARE(page.model()->shownCount(), 6);
    QCOMPARE(page.panel(), (QStringList{"", "", "", "", "", ""}));
}

void TestMemberSearchWindows::smsWindowCombinedQuery()
{
    Fixture f;
    TfsdxForm form(f.ctx, f.sms);
    form.prepare();
    // One dialog object serves both queries, which lets its ticks last from one to the next. The
    // form is its parent and deletes it.
    auto *query = new TgjcxForm(f.ctx, &form);
    form.setQueryDialog([query](QWidget *) { return query->ask(); });
    whenModal<TgjcxForm>([](TgjcxForm *d) {
        d->check(Condition::Name)->click();
        qobject_cast<QLineEdit *>(d->input(Condition::Name))->setText(QStringLiteral("王"));
        d->findChild<QPushButton *>("queryButton")->click();
    });
    form.advancedQuery();
    QCOMPARE(cards(form.members()), (QStringList{"1001", "1003"}));
    // The SMS window keeps its conditions for the next query.
    whenModal<TgjcxForm>([](TgjcxForm *d) {
        QVERIFY(d->check(Condition::Name)->isChecked());
        d->findChild<QPushButton *>("cancelButton")->click();
    });
    form.advancedQuery();
    // Cancelling leaves the earlier result in place.
    QCOMPARE(cards(form.members()), (QStringList{"1001", "1003"}));
}

void TestMemberSearchWindows::importedMembersShowAtOnce()
{
    Fixture f;
    // The fixture's cards would clash with those in the import file, and one existing card is
    // enough to refuse a whole import.
    f.ctx.db.exec("delete from [会员信息] where [会员卡号]<>'0000'");
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reload();
    {
        // Each import has its own catcher, so the second comparison does not see the first
        // message.
        BoxCatcher boxes;
        page.importFrom(QStringLiteral(FIXTURES "/good_gbk.csv"));
        QCOMPARE(boxes.texts(), QStringList{"成功导入3名会员！"});
    }
    QCOMPARE(cards(page.model()), (QStringList{"0000", "1001", "1002", "1003"}));
    QCOMPARE(page.model()->text(1, "会员姓名"), QStringLiteral("王芳"));
    {
        BoxCatcher boxes;
        // This relies on the import above, which has already stored 1001.
        page.importFrom(QStringLiteral(FIXTURES "/good.xlsx"));
        QCOMPARE(boxes.texts(), QStringList{"第2行A列（会员卡号）的“1001”已存在，没有导入任何会员！"});
        QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
    }
}

QTEST_MAIN(TestMemberSearchWindows)
#include "tst_membersearch_windows.moc"
