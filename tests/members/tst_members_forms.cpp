// The member dialog, the member password dialog and the entry commands of the
// member page, driven offscreen as the operator would.

#include "core/AppContext.h"
#include "core/Password.h"
#include "members/MemberActions.h"
#include "members/MemberForm.h"
#include "members/MemberPasswordForm.h"
#include "members/Members.h"
#include "members/PhotoWindow.h"
#include "stored_value/CountItemForm.h"
#include "sms/SmsState.h"
#include "tests/TestSupport.h"
#include "tests/app/BoxCatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <functional>

namespace {

// Runs act on the next modal window of type T as soon as it is up.
template <class T>
void whenModal(std::function<void(T *)> act)
{
    // The call that opens a modal window blocks in the window's own event loop until it closes, so
    // the work has to come from a timer started beforehand. The timer has no parent and outlives
    // this function; each way out of the lambda stops it and hands it to deleteLater.
    auto *timer = new QTimer;
    // Kept behind a shared pointer because the lambda is not mutable: an int captured by value
    // could not be incremented there.
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before act runs, since act may click a button that opens another window; the
            // timer would otherwise fire again in that window's event loop and run act a second
            // time. deleteLater is used instead of delete because the running lambda belongs to
            // the timer's connection.
            timer->stop();
            timer->deleteLater();
            act(w);
        } else if (++*ticks > 1000) {
            // A tick that finds no modal window, or one of another type, is counted; the 1001st
            // ends the wait after about ten seconds. Nothing is reported here, so the caller has
            // to compare what act was to record.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Answers the next message box and keeps its text.
void answerBox(QMessageBox::StandardButton answer, QStringList *texts)
{
    // The text is taken before the click because the click closes the box. The box must offer the
    // button asked for, as button() returns null for one it lacks, and texts must still exist when
    // the box appears.
    whenModal<QMessageBox>([answer, texts](QMessageBox *box) {
        *texts << box->text();
        box->button(answer)->click();
    });
}

// Members are built in the order declared: dir must stand before ctx, whose INI path lies in it.
// Destruction runs the other way, so ctx is gone before the directory and the database helper are.
struct Fixture {
    TestDatabase file;
    QTemporaryDir dir;
    AppContext ctx{dir.path() + "/salon.INI"};
    Fixture()
    {
        file.openIn(ctx.db);
        // The commands let this operator past their permission checks; entryCommandsCheckFirst has
        // to switch to 小李 to be refused.
        ctx.currentOperator = QStringLiteral("超级用户");
    }
};

// The search goes through all descendants, so inputs on any tab page are found from the form
// itself. A child of the right name but another type counts as missing too. qFatal ends the whole
// run, so callers use the result without a null check.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Replaces the content of an input as an operator would, through events and not setText, so the
// form sees key presses or an input method commit.
void type(QWidget *form, const char *name, const QString &text)
{
    QWidget *w = child<QWidget>(form, name);
    auto *e = qobject_cast<QLineEdit *>(w);
    if (!e)  // a date field: its text input
        e = w->findChild<QLineEdit *>();
    // Emptied first because inputs may start filled: depositEdit shows "0.00" in a new dialog, and
    // typing 150 must replace that instead of being added to it.
    e->clear();
    bool ascii = true;
    // One character beyond ASCII sends the whole text by the input method. An empty text stays
    // ascii, types nothing and so just leaves the input cleared.
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(e, text);
    } else {  // Chinese arrives as the input method's commit
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(e, &commit);
    }
}

// Returns after the button's handler has ended, including a dialog run inside it. A whenModal or
// answerBox for that dialog must therefore be set up before the click.
void click(QWidget *form, const char *name) { QTest::mouseClick(child<QPushButton>(form, name), Qt::LeftButton); }

}  // namespace

// QtTest feeds the rows of a slot ending in _data to the slot with the same name before the
// suffix, so such a pair must be renamed together. Tests that need a database build their own
// Fixture, which keeps them independent of the order they run in.
class TestMemberForms : public QObject {
    Q_OBJECT
private slots:
    void addThroughTheDialog();
    void levelChoiceSetsDiscountAndPoints();
    void enterMovesToTheNextInput();
    void modifyShowsTheRecordAndKeepsThePassword();
    void memberWithAGoneMethodOrLevelIsModified_data();
    void memberWithAGoneMethodOrLevelIsModified();
    void refusalFocusesTheInputOnItsPage();
    void entryCommandsCheckFirst();
    void countItemsPage();
    void photo();
    void photoPlacement_data();
    void photoPlacement();
    void passwordDialog();
    void verifyPasswordRefusesWhenNotPassed();
};

// Presses the confirm button twice: the cancelled payment question must leave the dialog open and
// the database untouched, the accepted one must write member, recharge and notice from the same
// inputs.
void TestMemberForms::addThroughTheDialog()
{
    Fixture f;
    sms::State sms;
    sms.loginState = QStringLiteral("已登录");
    sms.rechargeSms = true;
    ThyxxForm form(f.ctx);
    QStringList notices;
    // Joins the notice's fields into one string, so a single comparison at the end covers the
    // values and how often the hook was called.
    form.rechargeNotice = [&](QWidget *, const QString &name, const QString &card, const QString &mobile, num::Money amount) {
        notices << QStringLiteral("%1|%2|%3|%4").arg(name, card, mobile, amount.shortest());
    };
    QVERIFY(form.prepareAdd(sms));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The starting values that prepareAdd puts in. They are checked before anything is typed,
    // because the inputs not touched later go into the new record as they stand.
    QCOMPARE(child<QLineEdit>(&form, "depositEdit")->text(), QStringLiteral("0.00"));
    QCOMPARE(child<QComboBox>(&form, "methodBox")->currentText(), QStringLiteral("不优惠"));
    QCOMPARE(child<QComboBox>(&form, "paymentBox")->currentText(), QStringLiteral("现金"));
    QVERIFY(child<QCheckBox>(&form, "autoUpgradeCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(&form, "validUntilCheck")->isChecked());

    type(&form, "cardEdit", "2001");
    type(&form, "nameEdit", "李娜");
    type(&form, "passwordEdit", "6688");
    type(&form, "confirmEdit", "6688");
    type(&form, "depositEdit", "150");
    // Changed away from the preset 现金 so that the choice can be recognised in the question below
    // and in the stored recharge row.
    child<QComboBox>(&form, "paymentBox")->setCurrentText(QStringLiteral("支付宝"));
    type(&form, "mobileEdit", "13900000000");
    type(&form, "birthDateEdit", "1992-05-20");

    QStringList asked;
    answerBox(QMessageBox::Cancel, &asked);
    click(&form, "confirmButton");
    QCOMPARE(asked, QStringList{QStringLiteral("支付宝收款：150元，是否确定？")});
    QVERIFY(form.isVisible());
    // No row yet: the question is asked before anything is written, so cancelling has nothing to
    // undo.
    QCOMPARE(members::read(f.ctx.db, "2001").count(), 0);

    answerBox(QMessageBox::Ok, &asked);
    click(&form, "confirmButton");
    // asked keeps the text from the first press, so two entries mean one question for each press.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const db::Rows m = members::read(f.ctx.db, "2001");
    QCOMPARE(m.count(), 1);
    QCOMPARE(m.text(0, "会员姓名"), QStringLiteral("李娜"));
    // The birthday is stored a second time without its year: 1992-05-20 gives 05-20.
    QCOMPARE(m.text(0, "生日格式"), QStringLiteral("05-20"));
    QCOMPARE(m.number(0, "卡内余额"), 150.0);
    // Compared through password::matches because the column need not hold the typed text itself.
    QVERIFY(password::matches("6688", m.text(0, "会员密码")));
    QCOMPARE(f.ctx.db.scalar("select [付款方式] from [会员充值] where [会员卡号]='2001'").toString(), QStringLiteral("支付宝"));
    // One entry although confirm was pressed twice: the cancelled attempt sends no notice. The
    // amount appears in its shortest form, 150 and not 150.00.
    QCOMPARE(notices, QStringList{QStringLiteral("李娜|2001|13900000000|150")});
}

void TestMemberForms::levelChoiceSetsDiscountAndPoints()
{
    Fixture f;
    // A second level with two different discounts, 0.85 for services and 0.9 for products, so the
    // test can tell which of them the dialog takes.
    f.ctx.db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
                  "values('02','银卡',0.85,0.9,100,199)");
    sms::State sms;
    ThyxxForm form(f.ctx);
    QVERIFY(form.prepareAdd(sms));
    auto *level = child<QComboBox>(&form, "levelBox");
    QCOMPARE(level->count(), 2);  // 无卡客户 is not offered
    QCOMPARE(level->currentText(), QStringLiteral("普通会员"));
    QCOMPARE(child<QLineEdit>(&form, "discountEdit")->text(), QStringLiteral("1"));
    // Choosing the level must bring the service discount 0.85 into discountEdit and the start of
    // the level's range, 100 out of 100 to 199, into pointsEdit.
    level->setCurrentText(QStringLiteral("银卡"));
    QCOMPARE(child<QLineEdit>(&form, "discountEdit")->text(), QStringLiteral("0.85"));
    QCOMPARE(child<QLineEdit>(&form, "pointsEdit")->text(), QStringLiteral("100"));
}

void TestMemberForms::enterMovesToTheNextInput()
{
    Fixture f;
    sms::State sms;
    ThyxxForm form(f.ctx);
    QVERIFY(form.prepareAdd(sms));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Keyboard focus needs an active window, and activation may arrive late; hence the waiting
    // check on the focus below before Return is sent.
    QApplication::setActiveWindow(&form);
    auto *card = child<QLineEdit>(&form, "cardEdit");
    card->setFocus();
    QTRY_VERIFY(card->hasFocus());
    QTest::keyClick(card, Qt::Key_Return);
    QVERIFY(child<QLineEdit>(&form, "nameEdit")->hasFocus());
    // Return in a dialog can also press its default button. The form still being open shows that
    // the key moved the focus and did not end the dialog.
    QVERIFY(form.isVisible());
}

void TestMemberForms::modifyShowsTheRecordAndKeepsThePassword()
{
    Fixture f;
    sms::State sms;
    // Added through members::add and not by SQL, so the record holds the password in the form the
    // program itself stores.
    members::MemberInput in;
    in.card = "3001";
    in.name = "赵敏";
    in.level = "普通会员";
    in.method = "不优惠";
    in.password = in.confirm = "1357";
    in.deposit = "20";
    in.birthDate = "1988-12-01";
    in.sex = "女";
    in.docType = "学生证";
    class Yes : public Asker {
        bool confirm(const QString &, const QString &) override { return true; }
    } yes;
    QVERIFY(members::add(f.ctx.db, "超级用户", sms, in, yes).outcome.ok);
    // Kept to be compared after the change, when the stored text must be exactly the same.
    const QString hash = members::read(f.ctx.db, "3001").text(0, "会员密码");

    ThyxxForm form(f.ctx);
    QVERIFY(form.prepareModify(sms, "3001"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(child<QLineEdit>(&form, "cardEdit")->isReadOnly());
    // The real password 1357 has four characters and the input shows eight, so the length on
    // screen tells nothing about it.
    QCOMPARE(child<QLineEdit>(&form, "passwordEdit")->text().size(), 8);
    QVERIFY(!child<QComboBox>(&form, "methodBox")->isEnabled());
    QVERIFY(!child<QComboBox>(&form, "paymentBox")->isVisible());
    QVERIFY(child<QLineEdit>(&form, "depositEdit")->isReadOnly());
    QCOMPARE(child<QLineEdit>(&form, "depositEdit")->text(), QStringLiteral("20.00"));
    QCOMPARE(child<QLineEdit>(&form, "occupationEdit")->text(), QString());  // "未填" is shown empty
    QCOMPARE(child<QComboBox>(&form, "docTypeBox")->currentText(), QStringLiteral("学生证"));
    auto *tabs = child<QTabWidget>(&form, "pages");
    // The page at index 2 belongs to adding a member: hidden while modifying, and back again after
    // prepareAdd at the end.
    QVERIFY(!tabs->isTabVisible(2));
    QCOMPARE(child<QWidget>(&form, "birthDateEdit")->findChild<QLineEdit *>()->text(), QStringLiteral("1988-12-01"));

    type(&form, "nameEdit", "赵敏敏");
    click(&form, "confirmButton");
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const db::Rows m = members::read(f.ctx.db, "3001");
    QCOMPARE(m.text(0, "会员姓名"), QStringLiteral("赵敏敏"));
    // The password inputs were left alone, so the old text must survive. Storing the eight
    // characters shown would change the member's password without notice.
    QCOMPARE(m.text(0, "会员密码"), hash);

    // a second opening of the same dialog for a new member starts clean
    QVERIFY(form.prepareAdd(sms));
    // prepareAdd has to undo what prepareModify left in the same form: the filled password, the
    // locked method, the hidden page and the old name.
    QVERIFY(child<QLineEdit>(&form, "passwordEdit")->text().isEmpty());
    QVERIFY(child<QComboBox>(&form, "methodBox")->isEnabled());
    QVERIFY(tabs->isTabVisible(2));
    QVERIFY(child<QLineEdit>(&form, "nameEdit")->text().isEmpty());
}

void TestMemberForms::memberWithAGoneMethodOrLevelIsModified_data()
{
    QTest::addColumn<QString>("gone");  // what happened since the member was added
    QTest::newRow("discount method deleted") << "method";
    QTest::newRow("level renamed") << "level";
    QTest::newRow("both") << "both";
}

void TestMemberForms::memberWithAGoneMethodOrLevelIsModified()
{
    QFETCH(QString, gone);
    Fixture f;
    db::Database &db = f.ctx.db;
    db.exec("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[优惠量],[累计消费],[转换现金],[优惠说明],[优惠编号]) "
            "values('08','充一千送一百','存款优惠',1.1,0,0,'实际款=所付存款*1.1',1)");
    db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
            "values('02','金卡',0.8,0.9,100,199)");
    // Written by SQL with both the level and the method still present. The 150 points lie inside
    // the level's range of 100 to 199 but differ from its start, which matters for the check on
    // pointsEdit.
    db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[会员积分],[当前状态],[卡内余额],"
            "[会员折扣],[自动升级]) values('3002','钱芳','金卡','充一千送一百',150,'可用',300,0.8,0)");
    // The two conditions are written as "not the other one", so the row "both" passes each of them
    // and loses the method as well as the level name.
    if (gone != "level")
        db.exec("delete from [优惠方式] where [优惠名称]='充一千送一百'");
    if (gone != "method")
        db.exec("update [储值卡等级] set [会员卡等级]='钻石卡' where [会员卡等级]='金卡'");

    sms::State sms;
    ThyxxForm form(f.ctx);
    QVERIFY(form.prepareModify(sms, "3002"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The lists no longer offer a value that is gone, yet the form must show the member's own;
    // falling back to another entry would be saved as a change nobody made.
    QCOMPARE(child<QComboBox>(&form, "methodBox")->currentText(), QStringLiteral("充一千送一百"));
    QVERIFY(!child<QComboBox>(&form, "methodBox")->isEnabled());
    QCOMPARE(child<QComboBox>(&form, "levelBox")->currentText(), QStringLiteral("金卡"));
    // Still the member's 150. Showing the level must not act like choosing it, which would put in
    // the range's start of 100.
    QCOMPARE(child<QLineEdit>(&form, "pointsEdit")->text(), QStringLiteral("150"));

    type(&form, "mobileEdit", "13900001111");
    child<QCheckBox>(&form, "usableCheck")->setChecked(false);
    {
        BoxCatcher boxes;  // answers a refusal, should one come
        click(&form, "confirmButton");
        // An empty list means that no refusal came up, and no payment question either.
        QCOMPARE(boxes.texts(), QStringList{});
    }
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const db::Rows m = members::read(db, "3002");
    QCOMPARE(m.text(0, "联系电话"), QStringLiteral("13900001111"));
    QCOMPARE(m.text(0, "当前状态"), QStringLiteral("不可用"));
    // The inputs not touched go back as they were read, even where the method or level they name
    // has gone from its table.
    QCOMPARE(m.text(0, "优惠方式"), QStringLiteral("充一千送一百"));
    QCOMPARE(m.text(0, "会员卡等级"), QStringLiteral("金卡"));
    QCOMPARE(m.integer(0, "会员积分"), 150);
    QCOMPARE(m.number(0, "会员折扣"), 0.8);

    // The next member's dialog offers only the levels and methods that exist.
    QVERIFY(form.prepareAdd(sms));
    // Index 1 is the place after 不优惠, expected when just the level was renamed and the method
    // still exists; otherwise -1. The level list is checked the other way round, and for "both"
    // neither name is found.
    QCOMPARE(child<QComboBox>(&form, "methodBox")->findText(QStringLiteral("充一千送一百")), gone == "level" ? 1 : -1);
    QCOMPARE(child<QComboBox>(&form, "levelBox")->findText(QStringLiteral("金卡")), gone == "method" ? 1 : -1);
}

void TestMemberForms::refusalFocusesTheInputOnItsPage()
{
    Fixture f;
    sms::State sms;
    ThyxxForm form(f.ctx);
    QVERIFY(form.prepareAdd(sms));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    type(&form, "cardEdit", "2002");
    type(&form, "nameEdit", "钱多");
    // Well formed but not in the calendar: February 1990 ends on the 28th.
    type(&form, "birthDateEdit", "1990-02-30");
    auto *tabs = child<QTabWidget>(&form, "pages");
    // Leaves the page that holds the birth date, so the refusal has to bring page 0 back itself
    // for the faulty input to be seen.
    tabs->setCurrentIndex(1);
    QStringList shown;
    answerBox(QMessageBox::Ok, &shown);
    click(&form, "confirmButton");
    QCOMPARE(shown, QStringList{QStringLiteral("出生日期不是有效的日期（格式：yyyy-mm-dd）！")});
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(form.isVisible());
    QCOMPARE(members::read(f.ctx.db, "2002").count(), 0);
}

void TestMemberForms::entryCommandsCheckFirst()
{
    Fixture f;
    db::Database &db = f.ctx.db;
    db.exec("insert into [操作人员] ([操作人员],[操作密码]) values('小李','')");
    // Gives 小李 a row with permission 0 for each of the three commands.
    for (const char *fn : {"添加会员", "修改会员", "删除会员"})
        db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) values('小李','会员管理',:gnmc,0)",
                {{"gnmc", QString::fromUtf8(fn)}});
    QWidget main;
    sms::State sms;

    f.ctx.currentOperator = QStringLiteral("小李");
    QStringList shown;
    answerBox(QMessageBox::Ok, &shown);
    QVERIFY(!members::addMember(f.ctx, sms, &main));
    answerBox(QMessageBox::Ok, &shown);
    // Card 0000 would be refused on its own account as well. Getting the permission text shows
    // that the permission is checked first.
    QVERIFY(!members::modifyMember(f.ctx, sms, "0000", &main));
    answerBox(QMessageBox::Ok, &shown);
    QVERIFY(!members::deleteMember(f.ctx, "0000", &main));
    QCOMPARE(shown, (QStringList{"对不起，您无权进行添加会员操作！", "对不起，您无权进行修改会员操作！",
                                 "对不起，您无权进行删除会员操作！"}));

    f.ctx.currentOperator = QStringLiteral("超级用户");
    shown.clear();
    // No answer is set up here, because no box may appear; one that did would wait with nobody to
    // close it.
    QVERIFY(!members::modifyMember(f.ctx, sms, "", &main));  // an empty list: nothing at all
    answerBox(QMessageBox::Ok, &shown);
    QVERIFY(!members::modifyMember(f.ctx, sms, "0000", &main));
    answerBox(QMessageBox::Ok, &shown);
    QVERIFY(!members::deleteMember(f.ctx, "0000", &main));
    QCOMPARE(shown, (QStringList{"0000会员为默认会员，不能修改！", "0000会员为默认会员，不能删除！"}));

    class Yes : public Asker {
        bool confirm(const QString &, const QString &) override { return true; }
    } yes;
    members::MemberInput in;
    in.card = "4001";
    in.name = "孙悦";
    in.level = "普通会员";
    in.method = "不优惠";
    QVERIFY(members::add(db, "超级用户", sms, in, yes).outcome.ok);
    shown.clear();
    answerBox(QMessageBox::Ok, &shown);
    // The Yes object above answers members::add alone; this command asks in a real message box, so
    // answerBox supplies the Ok.
    QVERIFY(members::deleteMember(f.ctx, "4001", &main));
    QCOMPARE(shown, QStringList{"该会员的充值记录、消费记录等所有信息会被删除，是否要删除当前会员？"});
    QCOMPARE(members::read(db, "4001").count(), 0);

    // one dialog per main window, made once
    QCOMPARE(members::memberForm(f.ctx, &main), members::memberForm(f.ctx, &main));
    QCOMPARE(members::passwordForm(f.ctx, &main), members::passwordForm(f.ctx, &main));
}

void TestMemberForms::countItemsPage()
{
    Fixture f;
    f.ctx.db.exec("insert into [商品信息] ([商品编号],[商品名称],[预售单价]) values('0005','面部护理',120)");
    f.ctx.db.exec("insert into [商品信息] ([商品编号],[商品名称],[预售单价]) values('0009','修眉',40)");
    // A row left in the working table must be cleared for the new dialog, or the list would start
    // with one item and the member would be charged for it.
    f.ctx.db.exec("insert into [临时计次充值] ([服务编号],[本次交费],[本次次数]) values('left','9','9')");  // from an earlier dialog
    sms::State sms;
    ThyxxForm form(f.ctx);
    QVERIFY(form.prepareAdd(sms));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *list = child<QTableView>(&form, "countList");
    QCOMPARE(list->model()->rowCount(), 0);

    for (const char *no : {"0005", "0009"}) {
        // Takes no by value, since the lambda runs later from the timer. The inputs for counts and
        // fee are cleared first so that the typed digits replace whatever they hold.
        whenModal<TjcxfForm>([no](TjcxfForm *d) {
            QTest::keyClicks(d->numberEdit(), no);
            d->countsEdit()->clear();
            QTest::keyClicks(d->countsEdit(), "10");
            d->feeEdit()->clear();
            QTest::keyClicks(d->feeEdit(), "400");
            QTest::mouseClick(d->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        });
        click(&form, "addCountButton");
    }
    QCOMPARE(list->model()->rowCount(), 2);
    // Selects the second row, the item 0009; the stored counts at the end confirm that 0005 is the
    // one kept.
    list->setCurrentIndex(list->model()->index(1, 0));
    QStringList shown;
    answerBox(QMessageBox::Ok, &shown);
    click(&form, "deleteCountButton");
    QCOMPARE(shown, QStringList{QStringLiteral("您确定删除本记录吗？")});
    QCOMPARE(list->model()->rowCount(), 1);

    type(&form, "cardEdit", "6001");
    type(&form, "nameEdit", "郑好");
    answerBox(QMessageBox::Ok, &shown);
    click(&form, "confirmButton");
    // last() is used because shown already holds the delete question. The amount is 400 and not
    // 800: the fee of the deleted item no longer counts.
    QCOMPARE(shown.last(), QStringLiteral("现金收款：400元，是否确定？"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(f.ctx.db.scalar("select [可用次数] from [会员计次充值] where [会员卡号]='6001' and [服务编号]='0005'").toInt(), 10);
    QCOMPARE(members::read(f.ctx.db, "6001").integer(0, "剩余次数"), 10);
}

void TestMemberForms::photo()
{
    Fixture f;
    sms::State sms;
    ThyxxForm form(f.ctx);
    QVERIFY(form.prepareAdd(sms));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    PhotoBox *box = form.photoBox();
    QStringList shown;
    // Setting a path to a file that does not exist must stay silent; the message is due when the
    // picture is enlarged, so the answer is set up just before that.
    box->setPath(f.dir.path() + "/gone.jpg");
    answerBox(QMessageBox::Ok, &shown);
    box->enlarge();
    QCOMPARE(shown, QStringList{QStringLiteral("会员照片不存在！")});

    QPixmap picture(60, 80);
    picture.fill(Qt::red);
    const QString file = f.dir.path() + "/face.png";
    QVERIFY(picture.save(file));
    box->setPath(file);
    QVERIFY(!box->pixmap().isNull());
    // The form reads the photo path from the box, so setting and forgetting a photo there is
    // enough to change what would be saved.
    QCOMPARE(form.input().photo, file);
    box->forget();
    QVERIFY(box->pixmap().isNull());
    QCOMPARE(form.input().photo, QString());
}

void TestMemberForms::photoPlacement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("corner");
    // Half of the spare room goes on each side: 100 + (800 - 200) / 2 = 400 and 50 + (600 - 300) /
    // 2 = 200.
    QTest::newRow("centred") << QRect(100, 50, 800, 600) << QSize(200, 300) << QPoint(400, 200);
    // Centring would put the left edge at 100 + (800 - 1000) / 2 = 0, outside the anchor, so it is
    // held at the anchor's left edge of 100. The height still fits and stays centred.
    QTest::newRow("wider: left edge") << QRect(100, 50, 800, 600) << QSize(1000, 300) << QPoint(100, 200);
    // The same limit for the height: 50 + (600 - 900) / 2 = -100 is held at the top edge of 50.
    QTest::newRow("taller: top edge") << QRect(100, 50, 800, 600) << QSize(200, 900) << QPoint(400, 50);
}

void TestMemberForms::photoPlacement()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, corner);
    QCOMPARE(PhotoWindow::placement(anchor, size), corner);
}

void TestMemberForms::passwordDialog()
{
    Fixture f;
    f.ctx.db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员密码]) values('5001','周芳',:mm)",
                  {{"mm", password::hash("2468")}});
    ThymmForm form(f.ctx.db);
    form.prepare("5001", "周芳", QStringLiteral("验证密码"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("验证密码"));
    QCOMPARE(child<QLineEdit>(&form, "nameEdit")->text(), QStringLiteral("周芳"));

    QStringList shown;
    // One digit off the stored 2468. A wrong password must leave the dialog open for another try.
    QTest::keyClicks(form.passwordEdit(), "2467");
    answerBox(QMessageBox::Ok, &shown);
    click(&form, "confirmButton");
    QCOMPARE(shown, QStringList{QStringLiteral("会员密码不正确！")});
    QVERIFY(form.isVisible());
    QVERIFY(!form.passed());

    int purposeRuns = 0;
    // Prepares the dialog while it is still open from the failed try. Had 2467 stayed in the
    // input, the next entry would be wrong; the purpose runs once the password is right, and its
    // true lets the dialog close as accepted.
    form.prepare("5001", "周芳", QStringLiteral("会员卡挂失"), [&](QWidget *) {
        ++purposeRuns;
        return true;
    });
    // Blanks around the password are ignored.
    QTest::keyClicks(form.passwordEdit(), " 2468 ");
    click(&form, "confirmButton");
    QVERIFY(form.passed());
    QCOMPARE(purposeRuns, 1);
    QCOMPARE(form.result(), int(QDialog::Accepted));

    form.prepare("5001", "周芳", QStringLiteral("验证密码"));
    form.show();
    QTest::keyClicks(form.passwordEdit(), "2468");
    // The right password is in the input, but cancelling must not check it, and the pass from the
    // run before must not linger in passed().
    click(&form, "cancelButton");
    QVERIFY(!form.passed());
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

void TestMemberForms::verifyPasswordRefusesWhenNotPassed()
{
    Fixture f;
    // This password is stored as plain text, unlike the hashed one in passwordDialog; it must be
    // accepted too.
    f.ctx.db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员密码]) values('5001','周芳','plain9')");
    f.ctx.db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[会员密码]) values('5002','吴越','')");
    QWidget main;
    QVERIFY(members::verifyPassword(f.ctx, "5002", &main));  // no password: no question

    QStringList shown;
    whenModal<ThymmForm>([&](ThymmForm *d) {
        QTest::keyClicks(d->passwordEdit(), "plain9");
        QTest::mouseClick(d->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    });
    QVERIFY(members::verifyPassword(f.ctx, "5001", &main));

    whenModal<ThymmForm>([&](ThymmForm *d) {
        QCOMPARE(d->passwordEdit()->text(), QString());  // emptied at each opening
        // Set up inside the action, before its click, because cancelling the password dialog leads
        // to a message box that needs an answer of its own.
        answerBox(QMessageBox::Ok, &shown);
        QTest::mouseClick(d->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    });
    QVERIFY(!members::verifyPassword(f.ctx, "5001", &main));
    QCOMPARE(shown, QStringList{QStringLiteral("密码错误，请重新输入！")});
}

// Supplies main() with the QApplication that widgets need. The moc file has to be included after
// the class since Q_OBJECT stands in a .cpp file.
QTEST_MAIN(TestMemberForms)
#include "tst_members_forms.moc"
