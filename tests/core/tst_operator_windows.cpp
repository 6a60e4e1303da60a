// The login, shift-change, change-password and permission windows, driven
// offscreen with keys and clicks.

#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/LoginForm.h"
#include "core/OperatorForms.h"
#include "core/Operators.h"
#include "core/Permissions.h"
#include "tests/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {
// Answers every message box that shows up, recording caption and text.
class Boxes : public QObject {
public:
    // Polling starts at once, every 20 ms. A modal box runs its own event loop inside the call
    // that opened it, and the timer still fires there, so the box gets closed and the test's key
    // or click returns.
    explicit Boxes(bool ok = true) : m_ok(ok)
    {
        connect(&m_timer, &QTimer::timeout, this, &Boxes::poll);
        m_timer.start(20);
    }
    // Both lists grow by one entry for each box answered, in the order the boxes appeared.
    QStringList texts, captions;
    // Takes effect from the next box on, so one instance can cancel first and confirm later.
    void setAnswer(bool ok) { m_ok = ok; }

private:
    // Answers at most one box per tick. Modal dialogs that are not message boxes fail the cast and
    // are left alone, so a dialog under test stays open while this runs.
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Text and caption are read before the click, because the click closes the box and its
        // owner may then destroy it.
        texts << box->text();
        captions << box->windowTitle();
        QAbstractButton *b = box->button(m_ok ? QMessageBox::Ok : QMessageBox::Cancel);
        // A plain notice has no Cancel button. Falling back to OK closes it even when the answer
        // is set to cancel; otherwise its event loop would keep the test waiting.
        if (!b)
            b = box->button(QMessageBox::Ok);
        b->click();
    }
    QTimer m_timer;
    bool m_ok;
};

// Stands in for the main window: it keeps the names passed on by a successful login, so an empty
// list means that no login went through.
struct Target : LoginTarget {
    QStringList calls;
    void loggedIn(const QString &op) override { calls << op; }
};

// A fresh database and settings folder for one test. The member order matters: ctx is built from
// iniDir's path and opened on t, and since members are destroyed in reverse, ctx goes before both.
struct Fixture {
    TestDatabase t;
    QTemporaryDir iniDir;
    AppContext ctx{iniDir.path() + QStringLiteral("/wolan.INI")};
    Fixture() { t.openIn(ctx.db); }
    void add(const QString &name, const QString &pass)
    {
        // A failed QVERIFY returns from this helper alone; the failure is recorded but the calling
        // test runs on.
        QVERIFY(operators::addOperator(ctx.db, name, pass, pass).ok);
    }
    // Reads the grant from the table instead of the dialog's model, so a test can tell an edit
    // that is merely shown from one that has been written.
    bool granted(const QString &op, const QString &function)
    {
        return ctx.db
                   .scalar(QStringLiteral("select [操作权限] from [工作人员操作权限] where [操作人员]=:czry and [系统功能名称]=:gnmc"),
                           {{QStringLiteral("czry"), op}, {QStringLiteral("gnmc"), function}})
                   .toLongLong() != 0;
    }
};

// Finds the field by its object name; an unknown name gives null, so the names used here must
// match those set in the forms.
QLineEdit *edit(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QString::fromLatin1(name)); }
QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(QString::fromLatin1(name)); }

// Gives the first shown row whose text equals the value, or -1. The result is good until the model
// is reloaded, so tests look it up again after changing the operator.
int rowOf(const RowsModel *m, const QString &column, const QString &value)
{
    for (int r = 0; r < m->shownCount(); ++r)
        if (m->text(r, column) == value)
            return r;
    return -1;
}

// Sends a real mouse click to the middle of a cell. It goes to the viewport, because item views
// take mouse input there and visualRect uses its coordinates.
void clickCell(QTableView *view, int row, int column)
{
    const QRect rect = view->visualRect(view->model()->index(row, column));
    // A row or column that does not exist, or a hidden column, gives an empty rectangle and stops
    // the helper here.
    QVERIFY(rect.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// Flips the grant of one function in the permission dialog's right list.
void clickGrant(TczyszForm &form, const QString &function)
{
    const int row = rowOf(form.grantModel(), QStringLiteral("系统功能名称"), function);
    QVERIFY(row >= 0);
    clickCell(form.grantList(), row, form.grantModel()->columnIndex(QStringLiteral("操作权限")));
}

// Chooses an operator by clicking the left list, as a user would, so that whatever the dialog does
// on a change of operator, such as writing pending grants, happens too.
void selectOperator(TczyszForm &form, const QString &op)
{
    const int row = rowOf(form.operatorModel(), QStringLiteral("操作人员"), op);
    QVERIFY(row >= 0);
    clickCell(form.operatorList(), row, 0);
}
}  // namespace

// Drives real windows against a new database in each test and checks three things after a step:
// what the window shows, where the focus is and what was stored. Boxes must exist before a step
// that opens a message box. Every slot builds its own Fixture, so no operator or grant carries
// over from one to the next.
class TestOperatorWindows : public QObject {
    Q_OBJECT
private slots:
    void loginWindow();
    void loginUnknownOperatorSelectsFirst();
    void shiftChange();
    void changePassword();
    void permissionListsAndClicks();
    void grantEditsSavedOnSelect();
    void grantEditsSavedOnClose();
    void deleteAsksAndEmptiesTheList();
    void addFromPermissionDialog();
    void anotherDeskFollowsOperatorsAndGrants();
};

void TestOperatorWindows::loginWindow()
{
    Fixture f;
    // The blanks around the password are dropped when the operator is added, but the login window
    // compares what was typed as it stands. That is why \" ab \" is refused further down and
    // \"ab\" is accepted.
    f.add(QStringLiteral("小李"), QStringLiteral(" ab "));
    Target target;
    TloginForm form(f.ctx, nullptr);
    form.setMainForm(&target);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The super user is already in a new database, so one added operator makes two.
    QCOMPARE(form.operators()->count(), 2);
    QCOMPARE(form.operators()->currentIndex(), 0);
    // The super user stays first, though 小李 sorts before him.
    QCOMPARE(form.operators()->currentText(), QStringLiteral("超级用户"));
    QCOMPARE(form.focusWidget(), form.passwordEdit());
    QCOMPARE(form.passwordEdit()->echoMode(), QLineEdit::Password);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QVERIFY(form.minimumSize() == form.maximumSize());

    // Choosing a name moves to the password.
    form.operators()->setFocus();
    QTest::keyClick(form.operators(), Qt::Key_Down);
    QCOMPARE(form.operators()->currentIndex(), 1);
    QCOMPARE(form.focusWidget(), form.passwordEdit());
    // Picks the operator by name, so the steps below do not depend on where the arrow key landed.
    form.operators()->setCurrentIndex(form.operators()->findText(QStringLiteral("小李")));

    Boxes boxes;
    QTest::keyClicks(form.passwordEdit(), QStringLiteral(" ab "));
    QTest::keyClick(form.passwordEdit(), Qt::Key_Return);
    // Retries for a while, so it holds whether the box was answered inside the key click or
    // shortly after it.
    QTRY_COMPARE(boxes.texts, QStringList{"您输入的密码不对，不能登录！"});
    QCOMPARE(boxes.captions, QStringList{"提示信息"});
    QVERIFY(form.passwordEdit()->text().isEmpty());
    QCOMPARE(form.focusWidget(), form.passwordEdit());
    QVERIFY(target.calls.isEmpty());
    QVERIFY(f.ctx.currentOperator.isEmpty());

    // Enter on a focused 关闭系统 presses 用户登录 as well: the program stays.
    button(&form, "closeButton")->setFocus();
    QTest::keyClick(button(&form, "closeButton"), Qt::Key_Return);
    QTRY_COMPARE(boxes.texts.size(), 2);
    QCOMPARE(boxes.texts.last(), QStringLiteral("您输入的密码不对，不能登录！"));
    QVERIFY(form.isVisible());
    // The second refusal is taken off the list again, so the final count of 1 shows that the
    // successful login raised no box.
    boxes.texts.removeLast();

    // Enter presses 用户登录 from the operator list too.
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("ab"));
    form.operators()->setFocus();
    QTest::keyClick(form.operators(), Qt::Key_Return);
    // A good login reports the name to the target, sets the current operator, hides the window and
    // clears the password, in contrast to the refusals above, which left target and context
    // untouched.
    QCOMPARE(target.calls, QStringList{"小李"});
    QCOMPARE(f.ctx.currentOperator, QStringLiteral("小李"));
    QVERIFY(form.isHidden());
    QVERIFY(form.passwordEdit()->text().isEmpty());
    QCOMPARE(boxes.texts.size(), 1);
}

void TestOperatorWindows::loginUnknownOperatorSelectsFirst()
{
    Fixture f;
    f.add(QStringLiteral("郑"), QStringLiteral("p"));  // listed after 超级用户
    Target target;
    TloginForm form(f.ctx, nullptr);
    form.setMainForm(&target);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.operators()->setCurrentIndex(form.operators()->findText(QStringLiteral("郑")));
    QCOMPARE(form.operators()->currentIndex(), 1);
    // Deletes the operator behind the window's back, so the name is still listed but no longer
    // stored when the button is pressed.
    f.ctx.db.exec(QStringLiteral("delete from [操作人员] where [操作人员]='郑'"));
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("p"));

    Boxes boxes;
    QTest::mouseClick(button(&form, "loginButton"), Qt::LeftButton);
    QTRY_COMPARE(boxes.texts, QStringList{"查无此人！"});
    // An unknown name puts the choice back to the first entry and the focus on the list, whereas a
    // wrong password sends the focus to the password field.
    QCOMPARE(form.operators()->currentIndex(), 0);
    QCOMPARE(form.focusWidget(), form.operators());
    QVERIFY(target.calls.isEmpty());
}

void TestOperatorWindows::shiftChange()
{
    Fixture f;
    f.add(QStringLiteral("小李"), QStringLiteral("ab"));
    f.ctx.currentOperator = QStringLiteral("超级用户");
    TreloginForm form(f.ctx);
    // A stray name and a leftover password are planted so that prepare() has something to remove:
    // the list must be rebuilt from the database and the field emptied.
    form.operators()->addItem(QStringLiteral("旧的"));
    form.passwordEdit()->setText(QStringLiteral("left over"));
    form.prepare();
    QCOMPARE(form.operators()->count(), 2);
    QCOMPARE(form.operators()->itemText(0), QStringLiteral("超级用户"));
    QCOMPARE(form.operators()->itemText(1), QStringLiteral("小李"));
    QCOMPARE(form.operators()->currentIndex(), 0);
    QVERIFY(form.passwordEdit()->text().isEmpty());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The spy is connected before any attempt, so a signal sent by the refused login would be
    // counted as well.
    QSignalSpy shifted(&form, &TreloginForm::shifted);

    // Enter in the list moves to the password, then to 登录.
    form.operators()->setCurrentIndex(form.operators()->findText(QStringLiteral("小李")));
    form.operators()->setFocus();
    QTest::keyClick(form.operators(), Qt::Key_Return);
    QCOMPARE(form.focusWidget(), form.passwordEdit());
    Boxes boxes;
    QTest::keyClicks(form.passwordEdit(), QStringLiteral("admin"));
    // Enter in the password field moves on to the button and does not log in, unlike in the login
    // window; the empty box list two lines below confirms that nothing was submitted.
    QTest::keyClick(form.passwordEdit(), Qt::Key_Return);
    QCOMPARE(form.focusWidget(), button(&form, "loginButton"));
    QVERIFY(boxes.texts.isEmpty());
    QTest::keyClick(button(&form, "loginButton"), Qt::Key_Return);
    QTRY_COMPARE(boxes.texts, QStringList{"输入密码不正确，不能换班登录！"});
    QVERIFY(form.passwordEdit()->text().isEmpty());
    QCOMPARE(form.focusWidget(), form.passwordEdit());
    QCOMPARE(shifted.count(), 0);
    // A refused shift change leaves the previous operator in charge.
    QCOMPARE(f.ctx.currentOperator, QStringLiteral("超级用户"));

    QTest::keyClicks(form.passwordEdit(), QStringLiteral("ab"));
    QTest::mouseClick(button(&form, "loginButton"), Qt::LeftButton);
    QCOMPARE(shifted.count(), 1);
    // The signal carries the new operator's name as its first argument.
    QCOMPARE(shifted.at(0).at(0).toString(), QStringLiteral("小李"));
    QCOMPARE(f.ctx.currentOperator, QStringLiteral("小李"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(form.isHidden());
}

void TestOperatorWindows::changePassword()
{
    Fixture f;
    f.add(QStringLiteral("小李"), QStringLiteral("ab"));
    f.ctx.currentOperator = QStringLiteral("小李");
    TchangemmForm form(f.ctx);
    // Text left from an earlier use; prepare() must clear it before the dialog is shown.
    edit(&form, "oldPassword")->setText(QStringLiteral("stale"));
    form.prepare();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char *name : {"oldPassword", "newPassword", "confirmPassword"}) {
        QVERIFY(edit(&form, name)->text().isEmpty());
        QCOMPARE(edit(&form, name)->echoMode(), QLineEdit::Password);
    }
    Boxes boxes;

    // Wrong old password: cleared and focused.
    QTest::keyClicks(edit(&form, "oldPassword"), QStringLiteral("zz"));
    // Enter steps from the old password to the new one, to the confirmation and then to the
    // button. Nothing is checked against the database until the button is clicked.
    QTest::keyClick(edit(&form, "oldPassword"), Qt::Key_Return);
    QCOMPARE(form.focusWidget(), edit(&form, "newPassword"));
    QTest::keyClicks(edit(&form, "newPassword"), QStringLiteral("n1"));
    QTest::keyClick(edit(&form, "newPassword"), Qt::Key_Return);
    QTest::keyClicks(edit(&form, "confirmPassword"), QStringLiteral("n1"));
    QTest::keyClick(edit(&form, "confirmPassword"), Qt::Key_Return);
    QCOMPARE(form.focusWidget(), button(&form, "okButton"));
    QVERIFY(boxes.texts.isEmpty());
    QTest::mouseClick(button(&form, "okButton"), Qt::LeftButton);
    QTRY_COMPARE(boxes.texts, QStringList{"原密码不正确，不能更改密码！"});
    QVERIFY(edit(&form, "oldPassword")->text().isEmpty());
    QCOMPARE(form.focusWidget(), edit(&form, "oldPassword"));
    QVERIFY(form.isVisible());

    // The old password alone is typed again. That this attempt succeeds shows the refusal kept the
    // new password and its confirmation in their fields.
    QTest::keyClicks(edit(&form, "oldPassword"), QStringLiteral("ab"));
    QTest::mouseClick(button(&form, "okButton"), Qt::LeftButton);
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // Checked through the login itself: the new password works and the old one has stopped
    // working.
    QVERIFY(operators::login(f.ctx.db, QStringLiteral("小李"), QStringLiteral("n1")).ok);
    QVERIFY(!operators::login(f.ctx.db, QStringLiteral("小李"), QStringLiteral("ab")).ok);
}

void TestOperatorWindows::permissionListsAndClicks()
{
    Fixture f;
    f.add(QStringLiteral("甲"), QStringLiteral("p"));
    f.add(QStringLiteral("乙"), QStringLiteral("p"));
    TczyszForm form(f.ctx);
    form.prepare();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.operatorModel()->shownCount(), 2);
    // The super user exists in the database but is left out of this list, so his grants cannot be
    // edited here.
    QCOMPARE(rowOf(form.operatorModel(), QStringLiteral("操作人员"), QStringLiteral("超级用户")), -1);
    QCOMPARE(form.operatorList()->currentIndex().row(), 0);
    QCOMPARE(form.shownOperator(), form.operatorModel()->text(0, QStringLiteral("操作人员")));
    // A newly added operator already has a row for each of the 35 functions, granted or not.
    QCOMPARE(form.grantModel()->shownCount(), 35);
    QVERIFY(form.grantList()->isColumnHidden(form.grantModel()->columnIndex(QStringLiteral("操作人员"))));

    // One click flips once; a second click flips back. Nothing is written yet.
    const int row = rowOf(form.grantModel(), QStringLiteral("系统功能名称"), QStringLiteral("数据备份"));
    clickGrant(form, QStringLiteral("数据备份"));
    // The model shows the flipped value while the table still holds the old one; the two differ
    // until the edits are saved.
    QCOMPARE(form.grantModel()->value(row, QStringLiteral("操作权限")).toLongLong(), 1);
    QVERIFY(!f.granted(form.shownOperator(), QStringLiteral("数据备份")));
    clickGrant(form, QStringLiteral("数据备份"));
    QCOMPARE(form.grantModel()->value(row, QStringLiteral("操作权限")).toLongLong(), 0);
    // Other columns are not edited.
    clickCell(form.grantList(), row, form.grantModel()->columnIndex(QStringLiteral("系统功能名称")));
    QCOMPARE(form.grantModel()->text(row, QStringLiteral("系统功能名称")), QStringLiteral("数据备份"));
    // No line edit was opened inside the list, so the click on the name column did not start an
    // editor.
    QCOMPARE(form.grantList()->findChildren<QLineEdit *>().size(), 0);
}

void TestOperatorWindows::grantEditsSavedOnSelect()
{
    Fixture f;
    f.add(QStringLiteral("甲"), QStringLiteral("p"));
    f.add(QStringLiteral("乙"), QStringLiteral("p"));
    TczyszForm form(f.ctx);
    form.prepare();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Selected by name, because the test does not rely on which operator the dialog shows first.
    selectOperator(form, QStringLiteral("甲"));
    QCOMPARE(form.shownOperator(), QStringLiteral("甲"));

    clickGrant(form, QStringLiteral("数据备份"));
    clickGrant(form, QStringLiteral("会员续费"));
    // Changing the operator is what writes the two pending grants. They must be stored under 甲,
    // who was shown when they were clicked, not under 乙, who is shown afterwards.
    selectOperator(form, QStringLiteral("乙"));
    QCOMPARE(form.shownOperator(), QStringLiteral("乙"));
    QVERIFY(f.granted(QStringLiteral("甲"), QStringLiteral("数据备份")));
    QVERIFY(f.granted(QStringLiteral("甲"), QStringLiteral("会员续费")));
    QVERIFY(!f.granted(QStringLiteral("甲"), QStringLiteral("数据恢复")));
    QVERIFY(!f.granted(QStringLiteral("乙"), QStringLiteral("数据备份")));
    // The grant applies to 甲's very next check.
    QCOMPARE(permissions::check(f.ctx.db, QStringLiteral("甲"), QStringLiteral("数据备份")), std::nullopt);

    // 乙's list shows 乙's stored grants; an edit there stays with 乙.
    clickGrant(form, QStringLiteral("数据恢复"));
    selectOperator(form, QStringLiteral("甲"));
    QVERIFY(f.granted(QStringLiteral("乙"), QStringLiteral("数据恢复")));
    QVERIFY(!f.granted(QStringLiteral("甲"), QStringLiteral("数据恢复")));
    // Looked up anew, since the grant list was filled again when the operator changed.
    const int row = rowOf(form.grantModel(), QStringLiteral("系统功能名称"), QStringLiteral("数据备份"));
    QCOMPARE(form.grantModel()->value(row, QStringLiteral("操作权限")).toLongLong(), 1);
}

void TestOperatorWindows::grantEditsSavedOnClose()
{
    Fixture f;
    f.add(QStringLiteral("甲"), QStringLiteral("p"));
    TczyszForm form(f.ctx);
    form.prepare();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // 操作权限 is here the name of a function in the list and happens to be the name of the grant
    // column as well. 甲 is the one operator listed, so he is already selected.
    clickGrant(form, QStringLiteral("操作权限"));
    QVERIFY(!f.granted(QStringLiteral("甲"), QStringLiteral("操作权限")));
    form.close();
    QVERIFY(f.granted(QStringLiteral("甲"), QStringLiteral("操作权限")));

    // Reopened, the dialog shows what was stored; Escape closes and saves too.
    form.prepare();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int row = rowOf(form.grantModel(), QStringLiteral("系统功能名称"), QStringLiteral("操作权限"));
    QCOMPARE(form.grantModel()->value(row, QStringLiteral("操作权限")).toLongLong(), 1);
    // The function is granted by now, so this click takes the grant away; saving has to write
    // removals as well as additions.
    clickGrant(form, QStringLiteral("操作权限"));
    // The key goes to the list, which has to let it through to the dialog.
    QTest::keyClick(form.grantList(), Qt::Key_Escape);
    QVERIFY(form.isHidden());
    QVERIFY(!f.granted(QStringLiteral("甲"), QStringLiteral("操作权限")));
}

void TestOperatorWindows::deleteAsksAndEmptiesTheList()
{
    Fixture f;
    f.add(QStringLiteral("甲"), QStringLiteral("p"));
    f.add(QStringLiteral("乙"), QStringLiteral("p"));
    TczyszForm form(f.ctx);
    form.prepare();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString grantsOf = QStringLiteral("select count(*) from [工作人员操作权限] where [操作人员]=:czry");

    // The first question is answered with Cancel, after which both operators must still be listed.
    Boxes boxes(false);
    QTest::mouseClick(button(&form, "deleteButton"), Qt::LeftButton);
    QTRY_COMPARE(boxes.texts, QStringList{"确定删除该人员吗？"});
    QCOMPARE(boxes.captions, QStringList{"删除"});
    QCOMPARE(form.operatorModel()->shownCount(), 2);

    // A pending edit of 乙 is written before 乙 is deleted and does not survive it.
    boxes.setAnswer(true);
    selectOperator(form, QStringLiteral("乙"));
    clickGrant(form, QStringLiteral("数据备份"));
    QTest::mouseClick(button(&form, "deleteButton"), Qt::LeftButton);
    QTRY_COMPARE(boxes.texts.size(), 2);
    // Counting the rows, not just the granted ones, shows that 乙's grants were removed together
    // with the operator.
    QCOMPARE(f.ctx.db.scalar(grantsOf, {{QStringLiteral("czry"), QStringLiteral("乙")}}).toLongLong(), 0);
    QCOMPARE(form.operatorModel()->shownCount(), 1);
    // With 乙 gone the dialog moves on to the remaining operator and loads his 35 grants.
    QCOMPARE(form.shownOperator(), QStringLiteral("甲"));
    QCOMPARE(form.grantModel()->shownCount(), 35);

    QTest::mouseClick(button(&form, "deleteButton"), Qt::LeftButton);
    QTRY_COMPARE(boxes.texts.size(), 3);
    QCOMPARE(form.operatorModel()->shownCount(), 0);
    QCOMPARE(form.grantModel()->shownCount(), 0);
    // The emptied grant list keeps its four columns; it loses its rows, not its layout.
    QCOMPARE(form.grantModel()->columnCount(), 4);
    QCOMPARE(f.ctx.db.scalar(QStringLiteral("select count(*) from [工作人员操作权限]")).toLongLong(), 0);
    // The one operator left is the super user, whom this dialog does not list and so cannot
    // delete.
    QCOMPARE(f.ctx.db.scalar(QStringLiteral("select count(*) from [操作人员]")).toLongLong(), 1);

    // Nothing happens on an empty list.
    QTest::mouseClick(button(&form, "deleteButton"), Qt::LeftButton);
    // Long enough for several 20 ms polls, so a question that did appear would have been answered
    // and counted.
    QTest::qWait(100);
    QCOMPARE(boxes.texts.size(), 3);
}

void TestOperatorWindows::addFromPermissionDialog()
{
    Fixture f;
    f.add(QStringLiteral("甲"), QStringLiteral("p"));
    TczyszForm form(f.ctx);
    form.prepare();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TgzrysingleForm *dialog = form.operatorDialog();
    // The dialog object exists before it is opened and is used again each time, so this text has
    // to be gone once the add button opens it.
    edit(dialog, "name")->setText(QStringLiteral("上次的"));
    clickGrant(form, QStringLiteral("综合统计"));  // pending for 甲

    Boxes boxes;
    bool wasCleared = false;
    // The click on the add button below does not return until the dialog closes, so the typing is
    // scheduled beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(100, dialog, [&] {
        wasCleared = edit(dialog, "name")->text().isEmpty() && edit(dialog, "password")->text().isEmpty();
        // A refusal first: the dialog stays open with the passwords cleared.
        edit(dialog, "name")->insert(QStringLiteral(" 小新 "));
        QTest::keyClick(edit(dialog, "name"), Qt::Key_Return);
        QTest::keyClicks(edit(dialog, "password"), QStringLiteral("p1"));
        QTest::keyClick(edit(dialog, "password"), Qt::Key_Return);
        QTest::keyClicks(edit(dialog, "confirmPassword"), QStringLiteral("p2"));
        QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
        // Scheduled after the refusal box has been answered. Just the passwords are typed again:
        // the name must have been kept, and had the passwords not been cleared, p1p1 and p2p1
        // would differ and raise a second refusal.
        QTimer::singleShot(100, dialog, [&] {
            QTest::keyClicks(edit(dialog, "password"), QStringLiteral("p1"));
            QTest::keyClicks(edit(dialog, "confirmPassword"), QStringLiteral("p1"));
            QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
        });
    });
    QTest::mouseClick(button(&form, "addButton"), Qt::LeftButton);
    QVERIFY(wasCleared);
    QCOMPARE(boxes.texts, QStringList{"两次密码不同,请重新输入！"});
    QVERIFY(dialog->isHidden());
    QCOMPARE(form.operatorModel()->shownCount(), 2);
    QVERIFY(rowOf(form.operatorModel(), QStringLiteral("操作人员"), QStringLiteral("小新")) >= 0);
    // After an addition the list is loaded again with its first row selected, wherever the new
    // name was sorted in.
    QCOMPARE(form.operatorList()->currentIndex().row(), 0);
    QCOMPARE(form.shownOperator(), form.operatorModel()->text(0, QStringLiteral("操作人员")));
    // The grant clicked for 甲 before the dialog opened was written on the way and not lost when
    // the lists were loaded again.
    QVERIFY(f.granted(QStringLiteral("甲"), QStringLiteral("综合统计")));
    QVERIFY(operators::login(f.ctx.db, QStringLiteral("小新"), QStringLiteral("p1")).ok);
}

// Two desks on one server: one operator logged in at both, and what desk A
// changes in the operators and grants reaching desk B's checks, its login
// list and its open permission dialog; a change rolled back reaches nobody.
void TestOperatorWindows::anotherDeskFollowsOperatorsAndGrants()
{
    // The check comes before the Fixture is built, so a run without a server is skipped without
    // opening a database.
    if (!suiteOnServer())
        QSKIP("server pass only: desks meet on a server");
    Fixture a;
    a.add(QStringLiteral("小李"), QStringLiteral("p"));
    // The second desk has its own settings file but is opened on the first desk's test database.
    AppContext b{a.iniDir.path() + QStringLiteral("/b.INI")};
    a.t.openIn(b.db);
    QSignalSpy heardAtB(&b.db.changes(), &Changes::operators);

    // Logged in at both desks: neither refuses, nothing is written.
    const db::Rows before = a.ctx.db.query(QStringLiteral("select * from [操作人员] order by [操作人员]"));
    QVERIFY(operators::login(a.ctx.db, QStringLiteral("小李"), QStringLiteral("p")).ok);
    QVERIFY(operators::login(b.db, QStringLiteral("小李"), QStringLiteral("p")).ok);
    QCOMPARE(a.ctx.db.query(QStringLiteral("select * from [操作人员] order by [操作人员]")).rows, before.rows);
    b.currentOperator = QStringLiteral("小李");
    const QString denied = QStringLiteral("对不起，您无权进行数据备份操作！");
    QCOMPARE(permissions::check(b.db, b.currentOperator, QStringLiteral("数据备份")), std::optional<QString>(denied));

    // Desk B: the login window shown (another clerk's) and the permission dialog open on 小李.
    TloginForm login(b, nullptr);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    login.operators()->setCurrentIndex(login.operators()->findText(QStringLiteral("小李")));
    QTest::keyClicks(login.passwordEdit(), QStringLiteral("p"));
    TczyszForm grants(b);
    grants.prepare();
    grants.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grants));
    QCOMPARE(grants.shownOperator(), QStringLiteral("小李"));
    // Gives the shown grant as 0 or 1, or -1 while the row is absent, so a list without the row is
    // not mistaken for a refused grant.
    const auto shownGrant = [&] {
        const int row = rowOf(grants.grantModel(), QStringLiteral("系统功能名称"), QStringLiteral("数据备份"));
        return row < 0 ? -1 : grants.grantModel()->value(row, QStringLiteral("操作权限")).toLongLong();
    };
    QCOMPARE(shownGrant(), 0);

    {
        // The transaction leaves its scope without a commit, so the saved grant is undone and no
        // change may be announced.
        db::Transaction t(a.ctx.db);
        operators::saveGrants(a.ctx.db, {{QStringLiteral("小李"), QStringLiteral("数据备份"), true}});
    }  // rolled back
    // A fixed wait, because the point is that nothing arrives; there is no condition to wait for.
    QTest::qWait(300);
    QCOMPARE(heardAtB.count(), 0);
    QCOMPARE(shownGrant(), 0);
    QVERIFY(permissions::check(b.db, b.currentOperator, QStringLiteral("数据备份")));

    operators::saveGrants(a.ctx.db, {{QStringLiteral("小李"), QStringLiteral("数据备份"), true}});
    // The count at desk B is followed through the test: 1 for this grant, 2 for the operator added
    // next and 3 for the last grants saved at A.
    QTRY_COMPARE_WITH_TIMEOUT(heardAtB.count(), 1, 1000);
    QCOMPARE(permissions::check(b.db, b.currentOperator, QStringLiteral("数据备份")), std::nullopt);
    QVERIFY(b.allowed(nullptr, QStringLiteral("数据备份")));
    QTRY_COMPARE_WITH_TIMEOUT(shownGrant(), 1, 1000);

    // An operator added at A joins B's lists; B's choices and typing stay.
    a.add(QStringLiteral("小周"), QStringLiteral("q"));
    QTRY_COMPARE_WITH_TIMEOUT(login.operators()->findText(QStringLiteral("小周")) >= 0, true, 1000);
    // The login list was filled again with the new name, yet the chosen operator and the
    // half-typed password must survive it.
    QCOMPARE(login.operators()->currentText(), QStringLiteral("小李"));
    QCOMPARE(login.passwordEdit()->text(), QStringLiteral("p"));
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(grants.operatorModel(), QStringLiteral("操作人员"), QStringLiteral("小周")) >= 0, 1000);
    QCOMPARE(grants.shownOperator(), QStringLiteral("小李"));
    // B's own tick not yet written is kept while A changes the grants again.
    clickGrant(grants, QStringLiteral("数据恢复"));
    operators::saveGrants(a.ctx.db, {{QStringLiteral("小李"), QStringLiteral("数据清理"), true}});
    QTRY_COMPARE_WITH_TIMEOUT(heardAtB.count(), 3, 1000);
    // Gives the refresh that follows the notice time to run, since that is the moment at which B's
    // unsaved tick could be lost.
    QTest::qWait(50);
    QVERIFY(grants.grantModel()->hasEdits());
    grants.close();  // writes B's tick
    // Both changes must stand: B's tick is written on closing, and that must not overwrite the
    // grant A saved in the meantime with the older state B had loaded.
    QCOMPARE(permissions::check(a.ctx.db, QStringLiteral("小李"), QStringLiteral("数据恢复")), std::nullopt);
    QCOMPARE(permissions::check(a.ctx.db, QStringLiteral("小李"), QStringLiteral("数据清理")), std::nullopt);
    // Desk B's connection is closed while a, which holds the test database, is still alive.
    b.db.close();
}

// Creates a full QApplication, which the widgets, the focus checks and the timers need.
QTEST_MAIN(TestOperatorWindows)
#include "tst_operator_windows.moc"
