// The levels/discounts page and its two dialogs, driven as the operator does.

#include "core/AppContext.h"
#include "core/ListModel.h"
#include "members/DiscountForm.h"
#include "members/LevelsForm.h"
#include "members/LevelsPage.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Pending waits; dropped after each test so none outlives its test's variables.
QObject *g_pending = nullptr;

// Runs action once a modal widget of type W is active; gives up after 5 s.
template <typename W>
void onModal(std::function<void(W *)> action)
{
    // Arm the wait before the click that opens the dialog. That click does not return until the
    // modal dialog closes, and the timer keeps firing in the dialog's own event loop.
    auto *timer = new QTimer(g_pending);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // The lambda outlives this call, so it holds action by value and the clock by shared pointer.
    // A modal widget of another type is ignored, which lets a form wait and a message box wait be
    // pending together.
    QObject::connect(timer, &QTimer::timeout, [timer, action, started] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            // Stopped before action runs: action may open a further modal loop, where a live timer
            // would fire again and enter action twice.
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (started->elapsed() > 30000) {
            // Past 30000 ms the wait ends without running action, so the caller's variables keep
            // their starting values and its later checks fail.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Answers the next message box and keeps its text and icon.
struct Box {
    // Empty text and NoIcon mean that no box has been answered yet.
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
};
// Returns at once, so box must stay alive until the message box has been answered. The button must
// be one the box really offers, because QMessageBox::button() gives null for the others.
void answer(Box *box, QMessageBox::StandardButton button = QMessageBox::Ok)
{
    onModal<QMessageBox>([box, button](QMessageBox *m) {
        // Read before the click, which closes the box.
        box->text = m->text();
        box->icon = m->icon();
        box->caption = m->windowTitle();
        m->button(button)->click();
    });
}

// First shown row whose column holds exactly this text, or -1. The number counts shown rows, so it
// fits selectRow() directly but must be looked up again after a reload.
int rowOf(RowsModel *m, const QString &column, const QString &value)
{
    for (int r = 0; r < m->shownCount(); ++r)
        if (m->text(r, column) == value)
            return r;
    return -1;
}

// Types into an input (the validator applies); Chinese text is inserted whole.
void setText(QLineEdit *e, const QString &t)
{
    e->setFocus();
    // With the old content selected, both branches below replace it. An empty t types nothing and
    // so leaves the old text in place.
    e->selectAll();
    // QTest::keyClicks sends single Latin key presses: "05" goes that way, while "金卡" has
    // characters above 127 and takes insert().
    bool ascii = true;
    for (QChar c : t)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(e, t);
    else
        e->insert(t);
}

}  // namespace

class TestLevelsPage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<AppContext> m_ctx;
    // Built from *m_ctx, whose database was opened through m_file, so cleanup() releases the three
    // in the reverse order of init().
    std::unique_ptr<LevelsPage> m_page;
private slots:
    void init()
    {
        // Has to exist before a test calls onModal(), which makes it the parent of its timers.
        g_pending = new QObject;
        m_file = std::make_unique<TestDatabase>();
        m_ctx = std::make_unique<AppContext>(m_file->dir() + "/salon.INI");
        m_file->openIn(m_ctx->db);
        m_page = std::make_unique<LevelsPage>(*m_ctx);
        m_page->resize(900, 400);
        m_page->show();
        // The tests use real clicks, focus and cell rectangles, which need a window that is on
        // screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }
    void cleanup()
    {
        // Goes first, so that no leftover timer can fire while the page is being torn down.
        delete g_pending;
        g_pending = nullptr;
        m_page.reset();
        m_ctx.reset();
        m_file.reset();
    }
    void listsShowTheirColumns();
    void walkInLevelCannotBeModified();
    void addLevelThroughTheDialog();
    void deleteAsksAndRemovesTheRow();
    void discountKindShowsItsFields();
};

void TestLevelsPage::listsShowTheirColumns()
{
    QTableView *levels = m_page->levelList();
    RowsModel *lm = m_page->levelModel();
    // A fresh database starts with two levels. The delete test builds on the same number: 2 plus
    // its own row makes 3.
    QCOMPARE(lm->shownCount(), 2);
    QVERIFY(levels->isColumnHidden(lm->columnIndex("编号")));
    QVERIFY(!levels->isColumnHidden(lm->columnIndex("积分区间（下）")));
    QCOMPARE(m_page->discountModel()->rows().columns, (QStringList{"编号", "优惠名称", "优惠种类", "优惠说明"}));
}

void TestLevelsPage::walkInLevelCannotBeModified()
{
    RowsModel *lm = m_page->levelModel();
    const int r = rowOf(lm, "会员卡等级", "无卡客户");
    QVERIFY(r >= 0);
    m_page->levelList()->selectRow(r);
    Box box;
    answer(&box);
    // a double click runs "修改"
    const QModelIndex cell = lm->index(r, 1);
    QSignalSpy dbl(m_page->levelList(), &QAbstractItemView::doubleClicked);
    // The position must come from a visible column, since a hidden one such as 编号 has no area to
    // click.
    const QPoint at = m_page->levelList()->visualRect(cell).center();
    QTest::mouseClick(m_page->levelList()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(m_page->levelList()->viewport(), Qt::LeftButton, {}, at);
    // Proves that the click landed on a cell; if the box is then missing, the page is at fault and
    // not the mouse position.
    QCOMPARE(dbl.count(), 1);
    // Retries while events run, so the box may open and be answered after the double click has
    // returned.
    QTRY_COMPARE(box.text, QStringLiteral("该级别是系统默认方式，不能修改！"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.caption, QStringLiteral("提示信息"));
    QVERIFY(!m_page->levelDialog()->isVisible());
}

void TestLevelsPage::addLevelThroughTheDialog()
{
    Box dot, done;
    bool enterMoved = false, rateCapped = false;
    // Capturing locals by reference works because the levelAdd click further down does not return
    // until this dialog has closed.
    onModal<TczkdjForm>([&](TczkdjForm *d) {
        setText(d->codeEdit(), "05");
        QTest::keyClick(d->codeEdit(), Qt::Key_Return);
        enterMoved = d->nameEdit()->hasFocus();
        setText(d->nameEdit(), "金卡");
        setText(d->serviceEdit(), "1.5");
        QTest::keyClick(d->serviceEdit(), Qt::Key_Return);  // leaving caps the rate
        rateCapped = d->serviceEdit()->text() == "1";
        setText(d->productEdit(), "x.");  // the filter lets only "." through
        // Armed from inside the dialog's own action: the ok click blocks in the error box, and the
        // timer made here answers it there.
        answer(&dot);
        d->findChild<QPushButton *>("ok")->click();
        // refused: the dialog stays open; now a real rate
        setText(d->productEdit(), "0.85");
        setText(d->upperEdit(), "500");
        d->findChild<QPushButton *>("ok")->click();
        done.text = d->isVisible() ? "still open" : "closed";
    });
    m_page->findChild<QPushButton *>("levelAdd")->click();
    // Also fails if the dialog never came up, as the text would then still be empty.
    QCOMPARE(done.text, QStringLiteral("closed"));
    QVERIFY(enterMoved);
    QVERIFY(rateCapped);
    QCOMPARE(dot.text, QStringLiteral("产品类折扣必须是数字！"));
    QCOMPARE(dot.icon, QMessageBox::Critical);

    const db::Rows r = m_ctx->db.query("select * from [储值卡等级] where [会员卡等级]='金卡'");
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.number(0, "服务折扣"), 1.0);
    QCOMPARE(r.number(0, "产品折扣"), 0.85);
    // The 500 typed into upperEdit() is stored in the column marked （下）, while the column marked
    // （上） gets 0 without any input from the test. Keep this pairing in mind when touching either
    // side.
    QCOMPARE(r.integer(0, "积分区间（上）"), qint64(0));
    QCOMPARE(r.integer(0, "积分区间（下）"), qint64(500));
    QVERIFY(rowOf(m_page->levelModel(), "会员卡等级", "金卡") >= 0);  // the list was reopened
}

void TestLevelsPage::deleteAsksAndRemovesTheRow()
{
    m_ctx->db.exec("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],"
                   "[积分区间（下）]) values('09','银卡',0.9,0.9,0,10)");
    // The row was written straight to the database, so the page does not list it until it reloads.
    m_page->reload();
    const int r = rowOf(m_page->levelModel(), "会员卡等级", "银卡");
    m_page->levelList()->selectRow(r);
    Box cancel;
    answer(&cancel, QMessageBox::Cancel);
    m_page->findChild<QPushButton *>("levelDelete")->click();
    QCOMPARE(cancel.text, QStringLiteral("您确定删除本记录吗？"));
    QCOMPARE(cancel.icon, QMessageBox::Question);
    QCOMPARE(m_page->levelModel()->shownCount(), 3);
    // The row is not selected again: after Cancel the selection still stands, and the second click
    // deletes that same row.
    Box ok;
    answer(&ok);
    m_page->findChild<QPushButton *>("levelDelete")->click();
    QCOMPARE(ok.text, QStringLiteral("您确定删除本记录吗？"));
    QCOMPARE(m_page->levelModel()->shownCount(), 2);
    QCOMPARE(rowOf(m_page->levelModel(), "会员卡等级", "银卡"), -1);
    QVERIFY(!m_ctx->db.exists("select 1 from [储值卡等级] where [会员卡等级]='银卡'"));
}

void TestLevelsPage::discountKindShowsItsFields()
{
    bool depositFirst = false, cashAfter = false;
    onModal<TyhfsForm>([&](TyhfsForm *d) {
        // A new discount opens with the deposit group shown and a multiplier of 1; index 1 of the
        // kind box swaps in the cash group.
        depositFirst = d->depositFields()->isVisible() && !d->cashFields()->isVisible() &&
                       d->multiplierEdit()->text() == "1";
        setText(d->numberEdit(), "02");
        setText(d->nameEdit(), "满百返十");
        d->kindBox()->setCurrentIndex(1);
        cashAfter = d->cashFields()->isVisible() && !d->depositFields()->isVisible();
        setText(d->stepEdit(), "100");
        setText(d->cashEdit(), "10");
        d->findChild<QPushButton *>("ok")->click();
    });
    m_page->findChild<QPushButton *>("discountAdd")->click();
    QVERIFY(depositFirst);
    QVERIFY(cashAfter);
    RowsModel *dm = m_page->discountModel();
    const int r = rowOf(dm, "编号", "02");
    QVERIFY(r >= 0);
    // The description is put together from the inputs: step 100 and cash 10 give 累计消费100元，转换现金10元.
    QCOMPARE(dm->text(r, "优惠说明"), QStringLiteral("累计消费100元，转换现金10元"));
    QCOMPARE(dm->text(r, "优惠种类"), QStringLiteral("消费金额转现金"));

    // modify: number and name read-only, the kind as stored
    m_page->discountList()->selectRow(r);
    bool readOnly = false, kindShown = false;
    onModal<TyhfsForm>([&](TyhfsForm *d) {
        readOnly = d->numberEdit()->isReadOnly() && d->nameEdit()->isReadOnly();
        // The step typed as 100 comes back from storage with two decimals.
        kindShown = d->kindBox()->currentIndex() == 1 && d->stepEdit()->text() == "100.00";
        // Closes the dialog, without which the discountModify click would not return.
        d->findChild<QPushButton *>("cancel")->click();
    });
    m_page->findChild<QPushButton *>("discountModify")->click();
    QVERIFY(readOnly);
    QVERIFY(kindShown);
}

QTEST_MAIN(TestLevelsPage)
#include "tst_levelspage.moc"
