// The member page's commands reach the member functions and reopen the list.

#include "core/AppContext.h"
#include "core/ListModel.h"
#include "members/CardForms.h"
#include "members/CardOperations.h"
#include "members/MemberActions.h"
#include "members/MemberForm.h"
#include "members/MemberListPage.h"
#include "sms/SmsState.h"
#include "tests/TestSupport.h"
#include "tests/app/BoxCatcher.h"
#include "tests/sms/FakeGateway.h"

#include <QStringDecoder>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Each test makes a Fixture, builds a MemberListPage on its context, presses a page button or
// calls a form's callback, and then checks the boxes shown and the database.
class TestMemberPage : public QObject {
    Q_OBJECT
private slots:
    void walkInCannotBeModifiedOrDeleted_data();
    void walkInCannotBeModifiedOrDeleted();
    void deleteAsksThenRemovesAndReloads();
    void withoutAClickTheFirstRowIsTaken_data();
    void withoutAClickTheFirstRowIsTaken();
    void permissionComesBeforeTheEmptyList_data();
    void permissionComesBeforeTheEmptyList();
    void depositNoticeReachesTheGateway();
    void cardChangeMovesTheSelectionToTheNewNumber();
};

namespace {
// Member order matters: ctx takes its path from iniDir and opens its database through t, so both
// are built before it and destroyed after it.
struct Fixture {
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + "/x.INI"};
    sms::State sms;
    Fixture()
    {
        // Must run before the inserts. With the walk-in card 0000 the list then has two rows, and
        // 0008 owns one 会员消费 record that the delete test expects to vanish with it.
        t.openIn(ctx.db);
        ctx.currentOperator = "超级用户";
        ctx.db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[当前状态]) "
                    "values('0008','会员甲','普通会员','不优惠','可用')");
        ctx.db.exec("insert into [会员消费] ([消费编号],[会员卡号]) values('20260305001','0008')");
    }
};

// Makes the row of this card current without a click. A card that is not listed leaves the
// selection as it was.
void selectCard(MemberListPage &page, const QString &card)
{
    for (int r = 0; r < page.model()->shownCount(); ++r)
        if (page.model()->text(r, "会员卡号") == card)
            page.list()->setCurrentIndex(page.model()->index(r, 0));
}
}  // namespace

void TestMemberPage::walkInCannotBeModifiedOrDeleted_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("modify") << "修改信息" << "0000会员为默认会员，不能修改！";
    QTest::newRow("delete") << "删除会员" << "0000会员为默认会员，不能删除！";
}

void TestMemberPage::walkInCannotBeModifiedOrDeleted()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    Fixture f;
    // Declared after the fixture, so the page is destroyed while the context it was built on still
    // exists.
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reload();
    selectCard(page, "0000");
    // Must exist before the click, which blocks in the message box until the catcher answers it.
    BoxCatcher boxes;
    page.button(button)->click();
    QCOMPARE(boxes.texts(), QStringList{message});
    QCOMPARE(f.ctx.db.scalar("select count(*) from [会员信息]").toInt(), 2);
}

void TestMemberPage::deleteAsksThenRemovesAndReloads()
{
    Fixture f;
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reload();
    QCOMPARE(page.model()->shownCount(), 2);
    selectCard(page, "0008");
    {
        // The block ends this catcher before the next one is made, so the two never compete for
        // one box.
        BoxCatcher cancel({QMessageBox::Cancel});
        page.button("删除会员")->click();
        QCOMPARE(cancel.boxes.size(), 1);
    }
    QCOMPARE(page.model()->shownCount(), 2);
    // With no buttons listed the catcher confirms, as the deleted row below shows.
    BoxCatcher ok;
    page.button("删除会员")->click();
    QCOMPARE(ok.texts(), QStringList{"该会员的充值记录、消费记录等所有信息会被删除，是否要删除当前会员？"});
    QCOMPARE(page.model()->shownCount(), 1);
    QVERIFY(!f.ctx.db.exists("select 1 from [会员消费] where [会员卡号]='0008'"));
}

// The same buttons and messages apply, because the row taken without a click is the same walk-in
// card.
void TestMemberPage::withoutAClickTheFirstRowIsTaken_data() { walkInCannotBeModifiedOrDeleted_data(); }

// The list is ordered by card, so its first row is the walk-in card.
void TestMemberPage::withoutAClickTheFirstRowIsTaken()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    Fixture f;
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reload();
    // Guards the premise: if reload() began to select a row, this test would no longer cover the
    // case without a click.
    QVERIFY(!page.list()->currentIndex().isValid());
    BoxCatcher boxes;
    page.button(button)->click();
    QCOMPARE(boxes.texts(), QStringList{message});
}

void TestMemberPage::permissionComesBeforeTheEmptyList_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("function");
    // The button caption and the name in the rights table can differ: 修改信息 is governed by 修改会员.
    QTest::newRow("modify") << "修改信息" << "修改会员";
    QTest::newRow("delete") << "删除会员" << "删除会员";
}

void TestMemberPage::permissionComesBeforeTheEmptyList()
{
    QFETCH(QString, button);
    QFETCH(QString, function);
    Fixture f;
    // Removes the walk-in card as well, since the list must be truly empty.
    f.ctx.db.exec("delete from [会员信息]");
    f.ctx.db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('前台',:gnmc,0)",
                  {{"gnmc", function}});
    f.ctx.currentOperator = "前台";
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.reload();
    QCOMPARE(page.model()->shownCount(), 0);
    {
        BoxCatcher boxes;
        page.button(button)->click();
        // The refusal has to appear even with no row to work on, so the right is checked before
        // the row is looked up.
        QCOMPARE(boxes.texts(), QStringList{"对不起，您无权进行" + function + "操作！"});
    }
    // Allowed, an empty list does nothing.
    f.ctx.currentOperator = "超级用户";
    BoxCatcher none;
    page.button(button)->click();
    QCOMPARE(none.texts(), QStringList{});
}

void TestMemberPage::depositNoticeReachesTheGateway()
{
    Fixture f;
    FakeGateway gateway;
    gateway.setReply({200, FakeGateway::xml("操作成功")});
    f.sms.loginState = "已登录";
    f.sms.account = "shop";
    f.sms.password = "pw";
    f.sms.remaining = "10";
    f.sms.url = gateway.url();
    f.sms.signature = "沃岚软件";
    f.sms.rechargeSms = true;
    f.sms.timeoutMs = 3000;
    QWidget main;
    // The page is made under the same main window before the form is fetched; the test then
    // expects the form to carry a rechargeNotice callback.
    MemberListPage page(f.ctx, &main);
    page.setSmsState(&f.sms);
    ThyxxForm *form = members::memberForm(f.ctx, &main);
    QVERIFY(form->rechargeNotice);
    BoxCatcher boxes;
    // Card 0009 is not in the fixture, so name, number and phone in the message must come from
    // these arguments.
    form->rechargeNotice(&main, "会员甲", "0009", "13800000000", num::Money::yuan(180));
    QCOMPARE(boxes.texts(), QStringList{"短信发送成功！"});
    QCOMPARE(gateway.requests.size(), 1);
    // The request body is GBK, so it is decoded before the Chinese parts are looked for. The text
    // between 于 and 充值 is left unchecked, and the amount 180 must read ￥180.00元.
    const QString body = QStringDecoder("GBK").decode(gateway.requests[0].body);
    QVERIFY2(body.contains("mobile=13800000000&"), qPrintable(body));
    QVERIFY2(body.contains("会员：会员甲(0009)于"), qPrintable(body));
    QVERIFY2(body.contains("充值￥180.00元【沃岚软件】"), qPrintable(body));
    // One message sent takes one from the balance: 10 becomes 9.
    QCOMPARE(f.sms.remaining, QString("9"));
}

void TestMemberPage::cardChangeMovesTheSelectionToTheNewNumber()
{
    Fixture f;
    // Neighbours on both sides of 0008 make the move visible. The order 0000, 0007, 0008, 0009
    // becomes 0000, 0007, 0009, 1234, so the member goes from row 2 to row 3. A selection kept by
    // row number would end on 0009.
    for (const char *card : {"0007", "0009"})
        f.ctx.db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[当前状态]) "
                      "values(:hykh,'会员乙','普通会员','不优惠','可用')",
                      {{"hykh", QString::fromLatin1(card)}});
    MemberListPage page(f.ctx);
    page.setSmsState(&f.sms);
    page.show();
    page.reload();
    selectCard(page, "0008");
    BoxCatcher boxes;
    bool changed = false;
    // The button click blocks in the popup menu, so the steps that follow are queued beforehand.
    QTimer::singleShot(50, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Queued before the action is triggered, because the trigger in turn blocks in the modal
        // form.
        QTimer::singleShot(50, [&] {
            auto *form = qobject_cast<ThyhkForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            form->edit(cards::field::newCard)->setText("1234");
            form->confirm();
            changed = form->result() == QDialog::Accepted;
            // A form that refused the change would stay open and hang the test; rejecting it lets
            // the click return and the check on changed fail.
            if (!changed)
                form->reject();
        });
        // Picked by position, so a new or moved menu entry before it makes this test open
        // something else.
        menu->actions().at(2)->trigger();  // 会员换卡
        menu->close();
    });
    page.button("其它操作")->click();
    QVERIFY(changed);
    QCOMPARE(f.ctx.db.scalar("select count(*) from [会员信息] where [会员卡号]='1234'").toInt(), 1);
    // Retries, as the list may be reopened and the row selected only after the click has returned.
    QTRY_COMPARE(page.currentCard(), QStringLiteral("1234"));
    const QModelIndex at = page.list()->currentIndex();
    QVERIFY(at.isValid());
    QCOMPARE(page.model()->text(at.row(), "会员卡号"), QStringLiteral("1234"));
}

QTEST_MAIN(TestMemberPage)
#include "tst_memberpage.moc"
