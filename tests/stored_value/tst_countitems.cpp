// The count item dialog "计次续费" in its add-member mode and the scratch
// table 临时计次充值 it fills.

#include "core/Numbers.h"
#include "stored_value/CountItem.h"
#include "stored_value/CountItemForm.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// The rules are tested on two levels: addItem, removeItem and their helpers are called directly on
// a database, and TjcxfForm is driven by clicks and keys to the same scratch rows. Tests build a
// TestDatabase of their own, so rows never carry over. Goods must be inserted before an item can
// be added, because a number missing from them is refused. Questions are answered by
// ScriptedAsker, which also records what was asked, and message boxes by answerNextBox.
class ScriptedAsker : public Asker {
public:
    explicit ScriptedAsker(bool answer) : answer(answer) {}
    bool confirm(const QString &text, const QString &) override
    {
        asked << text;
        return answer;
    }
    bool answer;
    QStringList asked;
};

// The number is bound as text, which keeps leading zeros: 0005 and 5 would be different goods. The
// category is fixed to services.
void addGoods(db::Database &db, const QString &number, const QString &name, double price)
{
    db.exec("insert into [商品信息] ([商品编号],[商品名称],[预售单价],[所属类别]) values(:no,:name,:price,'服务类')",
            {{"no", number}, {"name", name}, {"price", price}});
}

// Clicks OK on the next message box and keeps its text.
void answerNextBox(QString *text)
{
    // A message box blocks the click that opens it, so the answer has to be scheduled before that
    // click. The timer fires once the box runs its own event loop, and QTRY_VERIFY waits until the
    // box is the active modal window. The string behind the pointer must live until then.
    QTimer::singleShot(0, [text] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

// The services the tests buy counts of.
void addServices(db::Database &db)
{
    addGoods(db, "0005", "面部护理", 120);
    addGoods(db, "0007", "肩颈按摩", 80);
}

// For literals known to be valid amounts; there is no handling for text that does not parse.
num::Money money(const QString &text) { return num::Money::parse(text).value(); }

}  // namespace

class TestCountItems : public QObject {
    Q_OBJECT
private slots:
    void itemsMergeByNumber();
    void inputs_data();
    void inputs();
    void removeAsksFirst();
    void dialogSearchTakesNumberAndName();
    void dialogRefusesEmptyNumber();
};

// Items with the same trimmed number share one row: " 0005 " with 10 counts and 0005 with 3 make
// 13. The fee handed back is that of the single call, so the third call gives 0.2 and not the sum
// of 0.3.
void TestCountItems::itemsMergeByNumber()
{
    TestDatabase t;
    addServices(t.db());
    num::Money fee;
    const QDateTime first(QDate(2026, 3, 7), QTime(10, 0));
    // Only this call passes a time. The later top-up of 0005 uses the default, so the date checked
    // below shows that merging keeps the first one.
    QVERIFY(countitems::addItem(t.db(), {" 0005 ", "面部护理", "10", "0.1"}, &fee, first).ok);
    QCOMPARE(fee, money("0.1"));
    QVERIFY(countitems::addItem(t.db(), {"0007", "", "2", "30.5"}, &fee).ok);
    QVERIFY(countitems::addItem(t.db(), {"0005", "面部护理", "3", "0.2"}, &fee).ok);
    QCOMPARE(fee, money("0.2"));

    const db::Rows r = countitems::scratchRows(t.db());
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.columns, (QStringList{"服务编号", "服务名称", "剩余次数", "本次交费", "本次次数", "交费日期"}));
    QCOMPARE(r.text(0, "服务编号"), QStringLiteral("0005"));
    QCOMPARE(r.integer(0, "剩余次数"), 13);
    QCOMPARE(r.integer(0, "本次次数"), 13);
    // 0.1 + 0.2 summed in cents, not by the engine's REAL addition.
    QVERIFY(r.value(0, "本次交费").toDouble() == 0.3);
    QCOMPARE(r.text(0, "交费日期"), QStringLiteral("2026-03-07 10:00:00"));  // the time it was first put in
    QCOMPARE(r.text(1, "服务名称"), QStringLiteral("肩颈按摩"));  // typed without the search: the goods' name
    QCOMPARE(r.money(1, "本次交费"), money("30.5"));
    // 0.30 for the merged item plus 30.50 for the other.
    QCOMPARE(countitems::feeTotal(t.db()), money("30.8"));

    // A top-up that would carry the item past nine digits is refused and changes nothing.
    const Outcome over = countitems::addItem(t.db(), {"0005", "面部护理", "1", "999999999.99"});
    // The new fee alone still has nine digits before the point. Only the sum, 0.30 + 999999999.99
    // = 1000000000.29, goes past them, so the merged amount must be checked as well as the input.
    QCOMPARE(over.notice.text, num::outOfRange("此次交费"));
    QCOMPARE(countitems::scratchRows(t.db()).money(0, "本次交费"), money("0.3"));

    countitems::clearScratch(t.db());
    QVERIFY(countitems::scratchRows(t.db()).isEmpty());
}

// An empty message marks input that is accepted. focus is the object name of the field to return
// to, and the stored columns are compared for accepted rows only.
void TestCountItems::inputs_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<qint64>("storedCounts");
    QTest::addColumn<double>("storedFee");
    QTest::newRow("empty number") << "  " << "5" << "10" << "服务项目不能为空！" << "serviceNumberEdit" << qint64(0) << 0.0;
    QTest::newRow("a number not in the goods") << "0404" << "5" << "10" << countitems::kUnknownService
                                               << "serviceNumberEdit" << qint64(0) << 0.0;
    // Empty counts are read as 0 and accepted as long as the fee is 0 too; the next row adds a fee
    // of 20 and is refused.
    QTest::newRow("empty counts become 0") << "0005" << "" << "0" << "" << "" << qint64(0) << 0.0;
    QTest::newRow("a fee for no counts") << "0005" << "" << "20" << "可用次数为零时不能收取此次交费！" << "countsEdit"
                                         << qint64(0) << 0.0;
    QTest::newRow("fee not a number") << "0005" << "1" << "." << "此次交费必须是数字！" << "feeEdit" << qint64(0) << 0.0;
    QTest::newRow("counts not a number") << "0005" << "x" << "1" << "可用次数必须是数字！" << "countsEdit" << qint64(0)
                                         << 0.0;
    QTest::newRow("plain") << "0005" << "7" << "" << "" << "" << qint64(7) << 0.0;
    // 1e308 is a readable number, so the answer is out of range and not "must be a number".
    QTest::newRow("fee 1e308") << "0005" << "1" << "1e308" << num::outOfRange("此次交费") << "feeEdit" << qint64(0)
                               << 0.0;
    QTest::newRow("fee below zero") << "0005" << "1" << "-1" << num::belowZero("此次交费") << "feeEdit" << qint64(0)
                                    << 0.0;
    QTest::newRow("counts below zero") << "0005" << "-1" << "10" << num::belowZero("可用次数") << "countsEdit"
                                       << qint64(0) << 0.0;
    // 1000000000 is the smallest whole number with ten digits.
    QTest::newRow("counts past nine digits") << "0005" << "1000000000" << "10" << num::outOfRange("可用次数")
                                             << "countsEdit" << qint64(0) << 0.0;
    QTest::newRow("fee rounded to the cent") << "0005" << "1" << "100.123456" << "" << "" << qint64(1) << 100.12;
}

void TestCountItems::inputs()
{
    QFETCH(QString, number);
    QFETCH(QString, counts);
    QFETCH(QString, fee);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(qint64, storedCounts);
    QFETCH(double, storedFee);
    TestDatabase t;
    addServices(t.db());
    // Starts at a value no accepted row can produce, since fees below zero are refused. If addItem
    // left it untouched, the comparison at the end would fail even for a fee of 0.
    num::Money feeAdded = num::Money::fromCents(-1);
    const Outcome o = countitems::addItem(t.db(), {number, "", counts, fee}, &feeAdded);
    QCOMPARE(o.ok, message.isEmpty());
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.focus, focus);
    const db::Rows r = countitems::scratchRows(t.db());
    // Refused input must leave the scratch table empty, not just report an error.
    QCOMPARE(r.count(), message.isEmpty() ? 1 : 0);
    if (!r.isEmpty()) {
        QCOMPARE(r.integer(0, "本次次数"), storedCounts);
        QCOMPARE(r.money(0, "本次交费"), num::Money::fromStored(storedFee));
        QCOMPARE(feeAdded, num::Money::fromStored(storedFee));  // what the dialog's fee total rises by
    }
}

// With the answer no, both rows stay and the result is not ok. With yes, only 0005 goes, and its
// fee of 100 is handed back so that a running total can be lowered by it.
void TestCountItems::removeAsksFirst()
{
    TestDatabase t;
    addServices(t.db());
    QVERIFY(countitems::addItem(t.db(), {"0005", "面部护理", "10", "100"}).ok);
    QVERIFY(countitems::addItem(t.db(), {"0007", "肩颈按摩", "2", "30"}).ok);
    ScriptedAsker no(false);
    QVERIFY(!countitems::removeItem(t.db(), "0005", no).ok);
    QCOMPARE(no.asked, QStringList{QStringLiteral("您确定删除本记录吗？")});
    QCOMPARE(countitems::scratchRows(t.db()).count(), 2);
    ScriptedAsker yes(true);
    num::Money fee;
    QVERIFY(countitems::removeItem(t.db(), "0005", yes, &fee).ok);
    QCOMPARE(fee, money("100"));
    const db::Rows r = countitems::scratchRows(t.db());
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "服务编号"), QStringLiteral("0007"));
}

// Follows one purchase through the window: search, take a hit, enter counts and fee, confirm. It
// then prepares the same form again to see that nothing is left over.
void TestCountItems::dialogSearchTakesNumberAndName()
{
    TestDatabase t;
    addGoods(t.db(), "0005", "面部护理", 120);
    addGoods(t.db(), "0007", "肩颈按摩", 80);
    addGoods(t.db(), "0105", "精油", 60);
    TjcxfForm form(t.db());
    form.prepareAddMember();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.searchPanel()->isHidden());

    QTest::keyClicks(form.numberEdit(), "05");
    QTest::mouseClick(form.searchButton(), Qt::LeftButton);
    QVERIFY(form.searchPanel()->isVisible());
    QCOMPARE(form.serviceList()->model()->rowCount(), 2);  // 0005 and 0105 contain "05"
    // Row 1 is the second hit, 0105. Taking the second one shows that the selected row is used and
    // not simply the first.
    form.serviceList()->setCurrentIndex(form.serviceList()->model()->index(1, 0));
    QTest::mouseClick(form.searchPanel()->findChild<QPushButton *>("takeButton"), Qt::LeftButton);
    QCOMPARE(form.numberEdit()->text(), QStringLiteral("0105"));
    QCOMPARE(form.nameLabel()->text(), QStringLiteral("精油"));
    // Once taken from the list the number is locked, so it cannot drift away from the name shown
    // beside it.
    QVERIFY(form.numberEdit()->isReadOnly());
    QVERIFY(form.searchPanel()->isHidden());

    // The field is cleared first because keyClicks types into whatever text is already there.
    form.countsEdit()->clear();
    QTest::keyClicks(form.countsEdit(), "6");
    form.feeEdit()->clear();
    QTest::keyClicks(form.feeEdit(), "300");
    QTest::mouseClick(form.findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.addedFee(), money("300"));
    const db::Rows r = countitems::scratchRows(t.db());
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "服务编号"), QStringLiteral("0105"));
    QCOMPARE(r.text(0, "服务名称"), QStringLiteral("精油"));
    QCOMPARE(r.integer(0, "本次次数"), 6);

    // the next opening starts empty and editable again
    form.prepareAddMember();
    QVERIFY(form.numberEdit()->text().isEmpty());
    QVERIFY(!form.numberEdit()->isReadOnly());
    QVERIFY(form.nameLabel()->text().isEmpty());
}

// The refusal has to reach the user as a message box and leave the dialog open with nothing
// stored. No goods are needed, as an empty number is refused before any could matter.
void TestCountItems::dialogRefusesEmptyNumber()
{
    TestDatabase t;
    TjcxfForm form(t.db());
    form.prepareAddMember();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString shown;
    // Must come before the click, which returns only after the box has been closed.
    answerNextBox(&shown);
    QTest::mouseClick(form.findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("服务项目不能为空！"));
    QVERIFY(form.isVisible());
    QVERIFY(countitems::scratchRows(t.db()).isEmpty());
}

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TestCountItems)
#include "tst_countitems.moc"
