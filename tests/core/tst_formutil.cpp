// The shared form pieces: Enter moving on in a dialog, the number inputs,
// the row a list command works on, and running a command.

#include "core/Database.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A dialog with one input of each kind, in tab order; a disabled and a
// hidden input are passed over. "确定" is the default button.
struct Form {
    // The inputs become children of this dialog once they are laid out, so they go with it. The
    // click handler holds a pointer to the Form, which therefore has to stay in place while the
    // dialog is used.
    QDialog dialog;
    int accepted = 0;
    Form()
    {
        auto *lay = new QVBoxLayout(&dialog);
        // The layout already belongs to the dialog, so adding a widget reparents it at once and
        // appends it to the focus chain. The order of these calls is therefore the tab order the
        // tests rely on.
        auto add = [&](QWidget *w, const char *name) {
            w->setObjectName(QString::fromLatin1(name));
            lay->addWidget(w);
        };
        add(new QLineEdit, "line");
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
        add(combo, "combo");
        auto *off = new QLineEdit;
        off->setEnabled(false);
        add(off, "disabled");
        add(new QCheckBox(QStringLiteral("勾选")), "check");
        auto *hidden = new QLineEdit;
        add(hidden, "hidden");
        // An explicit hide survives the later show() of the dialog, which reveals only children
        // that were not hidden on purpose.
        hidden->hide();
        add(new QRadioButton(QStringLiteral("选项")), "radio");
        add(new QDateEdit, "date");
        add(new QPlainTextEdit, "memo");
        auto *ok = new QPushButton(QStringLiteral("确定"));
        // QDialog presses its default button on an unhandled Enter, so a key press that slips
        // through an input shows up in the accepted counter.
        ok->setDefault(true);
        add(ok, "ok");
        QObject::connect(ok, &QPushButton::clicked, &dialog, [this] { ++accepted; });
        formutil::enterMovesFocus(&dialog);
    }
    // Gives null for an unknown name, and the tests use the result unchecked, so names in the data
    // rows must match those set in the constructor.
    QWidget *child(const QString &name) const { return dialog.findChild<QWidget *>(name); }
};

struct Box {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
// Answers the next message box with OK and keeps what it showed.
void answer(Box *box)
{
    // Has to be called before the code that opens the box, because that code blocks in the box's
    // own event loop. The timer keeps firing inside that loop and polls every 10 ms until a
    // message box is the active modal widget. The Box passed in must live until then.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, box] {
        if (auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            // Text and icon are read before the click, since the click closes the box and lets the
            // blocked caller go on.
            box->text = m->text();
            box->icon = m->icon();
            m->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(10);
}

}  // namespace

// QTest runs each private slot as a test and calls a slot with the same name plus _data first to
// get its rows. Every test builds its own widgets, so none depends on another having run.
class TestFormUtil : public QObject {
    Q_OBJECT
private slots:
    void enterMovesToTheNextInput_data();
    void enterMovesToTheNextInput();
    void enterOnButtonsAndMemosKeepsItsMeaning();
    void numberInputs_data();
    void numberInputs();
    void emptyInputGetsItsFallback();
    void currentRow();
    void fittedColumns();
    void cellWidthsAsTheStyleMeasures_data();
    void cellWidthsAsTheStyleMeasures();
    void runCommand();
};

void TestFormUtil::enterMovesToTheNextInput_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("line edit") << "line" << "combo";
    QTest::newRow("drop-down, past the disabled input") << "combo" << "check";
    QTest::newRow("check box, past the hidden input") << "check" << "radio";
    QTest::newRow("option button") << "radio" << "date";
    // Tab inside a date box normally steps through its year, month and day sections; reaching the
    // memo shows that Enter leaves the box as a whole.
    QTest::newRow("date box, not its next section") << "date" << "memo";
}

void TestFormUtil::enterMovesToTheNextInput()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    Form f;
    f.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    f.child(from)->setFocus();
    QTest::keyClick(f.child(from), Qt::Key_Return);
    // This is the focus remembered by the dialog itself, so it can be read even when the window is
    // not the active one.
    QVERIFY(f.dialog.focusWidget());
    QCOMPARE(f.dialog.focusWidget()->objectName(), to);
    // The keypad key has its own key code and modifier, so it is tried too, on the input just
    // reached. In the date row that input is the memo.
    QTest::keyClick(f.dialog.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.accepted, 0);  // the default button was not pressed
    QVERIFY(f.dialog.isVisible());
}

void TestFormUtil::enterOnButtonsAndMemosKeepsItsMeaning()
{
    Form f;
    f.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    auto *memo = static_cast<QPlainTextEdit *>(f.child(QStringLiteral("memo")));
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(memo->toPlainText(), QStringLiteral("a\n"));
    QCOMPARE(f.dialog.focusWidget(), memo);
    f.child(QStringLiteral("ok"))->setFocus();
    QTest::keyClick(f.child(QStringLiteral("ok")), Qt::Key_Return);
    // Exactly one: the focused button reacts to Enter, and the dialog must not press it a second
    // time as its default.
    QCOMPARE(f.accepted, 1);
}

void TestFormUtil::numberInputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The filter works by character and does not parse a number: a and x are dropped, both points
    // stay.
    QTest::newRow("decimals take digits and points") << "decimals" << "1a2.5.x" << "12.5.";
    // The point is dropped, 1, 2 and 3 fill the three places, and 4 and 5 are refused.
    QTest::newRow("digits stop at their count") << "digits3" << "12.345" << "123";
    // The third decimal is refused as it is typed, so the amount is cut and not rounded.
    QTest::newRow("money: two decimals") << "money" << "12.345" << "12.34";
    QTest::newRow("money: nine digits") << "money" << "12345678901" << "123456789";
    QTest::newRow("money: no sign") << "money" << "-5" << "5";
}

void TestFormUtil::numberInputs()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QLineEdit e;
    if (kind == QStringLiteral("decimals"))
        formutil::decimalsOnly(&e);
    else if (kind == QStringLiteral("digits3"))
        formutil::digitsOnly(&e, 3);
    else
        formutil::moneyOnly(&e);
    // Typed key by key because setText() bypasses a line edit's validator.
    QTest::keyClicks(&e, typed);
    QCOMPARE(e.text(), shown);
}

void TestFormUtil::emptyInputGetsItsFallback()
{
    QDialog d;
    auto *lay = new QVBoxLayout(&d);
    auto *e = new QLineEdit(QStringLiteral("5"));
    auto *next = new QLineEdit;
    lay->addWidget(e);
    lay->addWidget(next);
    formutil::fallbackWhenEmpty(e, QStringLiteral("0.00"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    e->setFocus();
    // Blanks alone count as empty. The fallback appears once the focus moves on to the next input.
    e->setText(QStringLiteral("  "));
    next->setFocus();
    QCOMPARE(e->text(), QStringLiteral("0.00"));
}

void TestFormUtil::currentRow()
{
    RowsModel model;
    QTableView view;
    ui::setupList(&view, &model);
    QCOMPARE(formutil::currentRow(&view), -1);  // empty list
    db::Rows rows;
    rows.columns = {QStringLiteral("名称")};
    rows.rows = {{QStringLiteral("甲")}, {QStringLiteral("乙")}, {QStringLiteral("丙")}};
    model.setRows(rows);
    QCOMPARE(formutil::currentRow(&view), 0);  // nothing chosen: the first
    view.selectRow(2);
    QCOMPARE(formutil::currentRow(&view), 2);
}

// Columns get air beyond their contents; a stretched last column is left
// to fill the rest, so a list that fits shows no scroll bar.
void TestFormUtil::fittedColumns()
{
    RowsModel model;
    // The hidden column stays in the model as column 0, which is why the name is column 1 below.
    model.setHidden({QStringLiteral("编号")});
    QTableView view;
    ui::setupList(&view, &model);
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(700, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    db::Rows rows;
    rows.columns = {QStringLiteral("编号"), QStringLiteral("员工姓名"), QStringLiteral("职务"), QStringLiteral("备注")};
    rows.rows = {{1, QStringLiteral("李师傅"), QStringLiteral("美容师"), QString()}};
    model.setRows(rows);
    view.resizeColumnsToContents();
    // The plain content width is the baseline: if it were 60 pixels, fitColumns would have to give
    // 74.
    const int name = view.columnWidth(1);
    formutil::fitColumns(&view);
    QCOMPARE(view.columnWidth(1), name + 14);
    QVERIFY(view.isColumnHidden(0));
    QVERIFY(view.horizontalHeader()->length() <= view.viewport()->width());
    QVERIFY(!view.horizontalScrollBar()->isVisible());
}

void TestFormUtil::cellWidthsAsTheStyleMeasures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("slack");  // pixels the list's width may exceed the style's by
    QTest::newRow("name") << QStringLiteral("王小明") << 0;
    QTest::newRow("time") << QStringLiteral("2024-03-05 12:30:00") << 0;
    QTest::newRow("money") << QStringLiteral("-1234.50") << 0;
    QTest::newRow("card and name") << QStringLiteral("会员卡号0001（金卡）") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("kerned latin") << QStringLiteral("AVA Tower, Type WAVE ffi") << 4;
    // Only the wider second line decides the width, not the sum of both.
    QTest::newRow("two lines") << QStringLiteral("第一行\n第二行更长一些") << 0;
    QTest::newRow("right to left") << QStringLiteral("שלום עליכם") << 0;
    // The accent is a code point of its own, drawn over the e without taking extra room.
    QTest::newRow("combining mark") << QStringLiteral("Cafe\u0301 noir") << 0;
    // The emoji takes two QChars but is one character, so it must be measured as a pair.
    QTest::newRow("emoji") << QStringLiteral("王😀小明") << 0;
}

// The list measures a cell's text by its characters; the width it gives
// leaves no text cut off against the style's own layout of the same cell.
void TestFormUtil::cellWidthsAsTheStyleMeasures()
{
    QFETCH(QString, text);
    QFETCH(int, slack);
    // QTableView makes this method protected; the using line opens it to the test.
    struct MeasuredView : QTableView {
        using QTableView::sizeHintForColumn;
    };
    RowsModel model;
    MeasuredView view;
    view.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    ui::setupList(&view, &model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    db::Rows rows;
    rows.columns = {QStringLiteral("备注")};
    // The column hint is the widest cell, so for the empty text the second row sets the width.
    rows.rows = {{text}, {QStringLiteral("甲")}};
    model.setRows(rows);
    const int ours = view.sizeHintForColumn(0);
    QAbstractItemDelegate *grid = view.itemDelegate();
    QStyledItemDelegate plain;
    // Same view, font and rows, with only the delegate swapped, so any difference comes from how
    // the text is measured. The view does not own its delegates; the first one is put back before
    // the local one goes out of scope.
    view.setItemDelegate(&plain);
    const int style = view.sizeHintForColumn(0);
    view.setItemDelegate(grid);
    // With a style width of 100 and a slack of 4, 100 to 104 pass. A slack of 0 demands equal
    // widths.
    QVERIFY2(ours >= style && ours <= style + slack, qPrintable(QStringLiteral("%1 against %2").arg(ours).arg(style)));
}

void TestFormUtil::runCommand()
{
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("name"));
    // An input ahead of the named one, so that focus on the named one has to come from the
    // refusal.
    lay->addWidget(new QLineEdit);
    lay->addWidget(name);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // No answer is armed here: a successful command has to finish without a message box, which
    // would block the test.
    QVERIFY(formutil::runCommand(&w, [] { return Outcome::done(); }));

    Box refused;
    answer(&refused);
    // A refusal shows its text, maps Icon::Error to the critical icon, focuses the input whose
    // object name is given and returns false.
    QVERIFY(!formutil::runCommand(
        &w, [] { return Outcome::refuse(QStringLiteral("名称不能为空！"), Icon::Error, QStringLiteral("name")); }));
    QCOMPARE(refused.text, QStringLiteral("名称不能为空！"));
    QCOMPARE(refused.icon, QMessageBox::Critical);
    QCOMPARE(w.focusWidget(), name);

    Box failed;
    answer(&failed);
    bool ran = false;
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception must not leave runCommand; it becomes a critical message and a false result.
    QVERIFY(!formutil::runCommand(&w, [&]() -> Outcome {
        ran = true;
        throw db::Error(QStringLiteral("database is locked"));
    }));
    QVERIFY(ran);
    QVERIFY(failed.text.contains(QStringLiteral("database is locked")));
    QCOMPARE(failed.icon, QMessageBox::Critical);
}

QTEST_MAIN(TestFormUtil)
#include "tst_formutil.moc"
