// What the operator waits for on a large salon's data (300 000 members and
// 1 000 000 bills, 30 000 of them on the walk-in card): start-up to the login
// window and the memory after login against the delivered file, the member
// lists opening and filtering as typed, the roster following a checkout, and
// the consumption page's walk-in lists. Every figure counts the painting.
//
//   salon-generate-large-data /tmp/large.wld --key KEY --members 300000 \
//       --bills 1000000 --lines 1000000 --walk-in 30000
//   SALON_BENCH_DB=/tmp/large.wld SALON_BENCH_KEY=KEY bench_scale
//
// The file is copied first (the checkout writes). Start-up and memory are
// measured in child processes, three runs per file, the median reported.

#include "app/MainForm.h"
#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/ConsumptionPage.h"
#include "consumption/Customer.h"
#include "consumption/MemberBrowser.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/LoginForm.h"
#include "core/MemberRoster.h"
#include "core/Schema.h"
#include "members/MemberImport.h"
#include "members/MemberListPage.h"
#include "members/MemberTreePage.h"
#include "sms/FsdxForm.h"
#include "tests/TestSupport.h"
#include "tests/consumption/ConsumptionFixture.h"
#include "tools/GenerateLargeData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTreeView>
#include <QtTest>
#include <xlsxwriter.h>

namespace {

// Resident memory of this process, in KiB.
qint64 rssKb()
{
    // The kernel's status file for the process, so the figure exists on Linux only. Where the file
    // cannot be opened or has no VmRSS line the result is -1, not 0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the text is read in one go and then split. A line
    // such as "VmRSS:   91234 kB" loses its six-character label, is trimmed, and its first word
    // gives 91234.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Paints the widget whole, exposed or not (the start-up's windows).
void paintWhole(QWidget *w)
{
    // Pending show, layout and queued events run first; grab() then renders into a picture, which
    // works even when the platform never exposes the window.
    QCoreApplication::processEvents();
    w->grab();
}

// What changed painted as the screen paints it (once, not again into a
// picture); a check fails when nothing of the widget was painted.
void paint(QWidget *w)
{
    // qFail() marks the running test as failed but does not leave it, so the caller goes on and
    // still reports its figure.
    if (!repaintNow(w))
        QTest::qFail("the window was not painted", __FILE__, __LINE__);
}

// Taken from nanoseconds to keep fractions of a millisecond. The clock runs on, so repeated calls
// give cumulative times until start() is called again.
double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// Child process: start-up to the login window, then login and the four member lists.
int child(const QString &file, const QString &key)
{
    // Declared before the context so that it is destroyed after it: the settings directory must
    // exist for as long as the context may use it.
    QTemporaryDir iniDir;
    QElapsedTimer t;
    // The clock starts here, before the context is built. Opening the file is counted, while
    // launching the process and building QApplication are not.
    t.start();
    AppContext ctx(iniDir.path() + "/x.INI");
    ctx.db.open(file, key);
    // A negative cache_size is a size in KiB, so this caps the page cache at about 2 MB. Only the
    // presence of the variable counts, not its value.
    if (qEnvironmentVariableIsSet("SALON_BENCH_SMALL_CACHE"))  // how much of the memory is the page cache
        ctx.db.exec(QStringLiteral("PRAGMA cache_size=-2000"));
    // This and the next readings are running totals from the same start, so the cost of one step
    // is the difference between two neighbours.
    const double opened = ms(t);
    TloginForm login(ctx, nullptr);
    const double loginMade = ms(t);
    TmainForm main(ctx, &login);
    const double mainMade = ms(t);
    // The two windows refer to each other. The main window takes the login window in its
    // constructor, so the way back can be set only now.
    login.setMainForm(&main);
    login.show();
    paintWhole(&login);
    const double startup = ms(t);
    std::fprintf(stderr, "open %.1f, login window made %.1f, main window made %.1f, login shown %.1f ms\n", opened,
                 loginMade, mainMade, startup);
    const qint64 rssLogin0 = rssKb();
    // The operator is set directly, without typing a password, and before loggedIn() runs with the
    // same name.
    ctx.currentOperator = schema::kSuperUser;
    login.hide();
    main.loggedIn(schema::kSuperUser);
    paintWhole(&main);  // the roster is read once the window is up
    const double loggedIn = ms(t);
    const qint64 rssLogin = rssKb();
    main.showSection(2);
    paintWhole(&main);
    main.chooseEntry(2);
    paintWhole(&main);
    // The browser is a stack object with the main window as parent. It is declared later and so
    // destroyed first, which takes it off the parent's list of children before that parent is
    // destroyed.
    MemberBrowser browser(ctx, &main);
    RosterModel *bm = browser.model();
    bm->open();
    TfsdxForm *sms = main.smsForm();
    sms->prepare();
    const qint64 rssLists = rssKb();
    // Progress goes to stderr because the parent process looks for its figures on stdout.
    std::fprintf(stderr, "login to the roster read: %.1f ms\n", loggedIn - startup);
    // The parent splits this line at single spaces and reads the fields by position, so their
    // order must match ChildFigures and runChild(). Times are in milliseconds, the other four
    // figures in KiB.
    std::printf("CHILD %.1f %lld %lld %lld %lld\n", startup, rssLogin0, rssLogin, rssLists,
                MemberRoster::of(ctx.db).bytes() / 1024);
    std::fflush(stdout);
    return 0;
}

// The fields stand in the order of the CHILD line, since runChild() fills them by position. A
// startupMs of 0 means that no run reported anything.
struct ChildFigures {
    double startupMs = 0;
    qint64 rssAtLogin = 0, rssAfterLogin = 0, rssWithLists = 0, rosterKb = 0;
};

// Starts this same program three times and returns the run with the median start-up time. The
// memory figures come from that one run; they are not medians of their own.
ChildFigures runChild(const QString &file, const QString &key)
{
    QList<ChildFigures> runs;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable is what turns the started copy into a child: main() tests it and calls
        // child() instead of running the tests.
        env.insert("SALON_BENCH_CHILD", file);
        env.insert("SALON_BENCH_CHILD_KEY", key);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        // Waits at most ten minutes. A run that ends without a CHILD line adds nothing to the
        // list, and the median is taken from the others.
        p.waitForFinished(600000);
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            if (line.startsWith("CHILD ")) {
                const QList<QByteArray> f = line.split(' ');
                // Field 0 is the word CHILD itself, so the figures begin at index 1.
                runs.append({f.value(1).toDouble(), f.value(2).toLongLong(), f.value(3).toLongLong(),
                             f.value(4).toLongLong(), f.value(5).toLongLong()});
            }
    }
    if (runs.isEmpty())
        return {};
    // With three runs index 1 is the middle one; with two it is the slower of them, with one the
    // only one.
    std::sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.startupMs < b.startupMs; });
    return runs[runs.size() / 2];
}

// Accepts every password, so that opening a bill for a generated member cannot stop at the
// password question.
class AnyPassword : public consumption::PasswordCheck {
public:
    bool verify(const QString &, const QString &) override { return true; }
};

}  // namespace


// The slots run in the order declared and share one context with its roster, so the order matters.
// memberPage() needs a roster nobody has read yet, and the import comes last because it adds
// members.
class BenchScale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startupAndMemory();
    void memberPage();
    void treePage();
    void browserAndSmsList();
    void rosterFollowsACheckout();
    void walkInLists();
    void importThousandMembers();
    void cleanupTestCase();

private:
    void report(const QString &what, double value, double limit, const QString &unit = QStringLiteral("ms"));
    // Members are destroyed in reverse order: the context goes first, then the server database,
    // and this directory with the files in it last.
    QTemporaryDir m_dir;
    QString m_path, m_key;
    std::unique_ptr<TestServerDatabase> m_server;  // with WOLAN_TEST_SERVER
    std::unique_ptr<AppContext> m_ctx;
    QStringList m_report;
};

// A figure over its limit is marked OVER but does not fail the test, so a busy machine spoils a
// line of the report and not the run.
void BenchScale::report(const QString &what, double value, double limit, const QString &unit)
{
    const QString line = QStringLiteral("%1: %2 %3 (limit %4 %3) %5  load %6")
                             .arg(what, -46)
                             .arg(value, 0, 'f', 1)
                             .arg(unit)
                             .arg(limit, 0, 'f', 1)
                             .arg(value <= limit ? "ok" : "OVER")
                             .arg(largedata::loadAverage());
    m_report << line;
    qInfo("%s", qPrintable(line));
}

void BenchScale::initTestCase()
{
    m_path = m_dir.path() + "/large.wld";
    // Other tests depend on these sizes: they ask for cards by position up to 250000 and expect
    // walk-in bills to be there.
    largedata::Sizes sizes;
    sizes.members = 300000;
    sizes.records = 1000000;
    sizes.lines = 1000000;
    sizes.walkInRecords = 30000;
    m_key = largedata::benchFile(m_path, TestDatabase::kKey, TestDatabase::kAdminPassword, sizes);
    QVERIFY2(!m_key.isEmpty(), "cannot copy the file SALON_BENCH_DB names");
    m_ctx = std::make_unique<AppContext>(m_dir.path() + "/x.INI");
    m_server = copyToSuiteServer(m_path, m_key);
    QString why;
    QVERIFY2(openBenchData(m_ctx->db, m_server.get(), m_path, m_key, &why), qPrintable(why));
    m_ctx->currentOperator = schema::kSuperUser;
    qInfo("members %lld, bills %lld, walk-in bills %lld",
          m_ctx->db.scalar("select count(*) from [会员信息]").toLongLong(),
          m_ctx->db.scalar("select count(*) from [会员消费]").toLongLong(),
          m_ctx->db.scalar("select count(*) from [会员消费] where [会员卡号]='0000'").toLongLong());
}

void BenchScale::startupAndMemory()
{
    const QString delivered = m_dir.path() + "/delivered.wld";
    schema::createFile(delivered, m_key, TestDatabase::kAdminPassword);
    const ChildFigures small = runChild(delivered, m_key);
    const ChildFigures large = runChild(m_path, m_key);
    // Besides catching a child that reported nothing, this keeps the ratio below from dividing by
    // zero.
    QVERIFY(small.startupMs > 0 && large.startupMs > 0);
    qInfo("start-up to the login window: delivered %.1f ms, large %.1f ms", small.startupMs, large.startupMs);
    // A ratio, not a time: 800 ms for the delivered file and 1000 ms for the large one give 1.25,
    // within the limit of 1.3.
    report("start-up to login, large / delivered", large.startupMs / small.startupMs, 1.3, "x");
    report("memory after login, growth over delivered", (large.rssAfterLogin - small.rssAfterLogin) / 1024.0, 100,
           "MB");
    report("memory with the four member lists open, growth", (large.rssWithLists - small.rssWithLists) / 1024.0,
           150, "MB");
    qInfo("roster held in memory: %.1f MB", large.rosterKb / 1024.0);
}

void BenchScale::memberPage()
{
    MemberRoster &roster = MemberRoster::of(m_ctx->db);
    QElapsedTimer t;
    // First open after login: the roster is read.
    auto page = std::make_unique<MemberListPage>(*m_ctx);
    page->resize(1200, 600);
    // Holds only while no earlier test has read the roster in this process; startupAndMemory()
    // measures in children for that reason among others. It also shows that building the page does
    // not read it.
    QVERIFY(!roster.isLoaded());
    t.start();
    roster.ensureLoaded();
    const double read = ms(t);
    report("roster read (after login, once)", read, 700);
    // Sets the time of the roster's own statement, run bare, beside the full read, so the share
    // spent outside the database can be seen.
    largedata::printTiming(QStringLiteral("roster read"), read,
                           largedata::bareStatementMs(m_path, m_key, MemberRoster::readStatement(), {}, 1));
    t.start();
    page->show();  // showing the page opens its list
    paint(page.get());
    report("member page, open", ms(t), 500);
    // Every member of the file (100 000 and more: the figures are compared across sizes).
    QCOMPARE(qint64(roster.count()), m_ctx->db.scalar("select count(*) from [会员信息]").toLongLong());
    QVERIFY(roster.count() >= 100000);
    QCOMPARE(page->model()->shownCount(), roster.count());
    t.start();
    // The page is already open here, so the figure covers the reading and the page's repaint after
    // it.
    roster.reload();
    paint(page.get());
    report("the whole roster read again (import, restore)", ms(t), 1500);

    // Filtering as typed: each keystroke narrows the list.
    const QStringList typed{"会", "会员", "会员1", "会员12", "会员123", "会员1234", "0012", "某市某路99"};
    double worst = 0;
    for (const QString &text : typed) {
        // Each text is timed on its own and the slowest counts, since an average would hide a
        // single keystroke that stalls.
        t.start();
        page->searchEdit()->setText(text);
        page->quickSearch();
        paint(page.get());
        worst = qMax(worst, ms(t));
    }
    report("member page, quick search per keystroke (worst)", worst, 100);

    // Advanced query: level and balance above 100.
    roster::Query q;
    q.level = QStringLiteral("金卡");
    // The balance is compared in cents, so 10000 stands for 100.00.
    q.balance = roster::NumberCondition{roster::Compare::Greater, 10000};
    t.start();
    // The query is captured by value, so the filter does not depend on the local variable staying
    // alive.
    page->model()->setFilter([q](const MemberRoster &r, int row) { return roster::matches(r, row, q); });
    paint(page.get());
    report("member page, advanced query (level, balance > 100)", ms(t), 100);
    QVERIFY(page->model()->shownCount() > 0);
}

void BenchScale::treePage()
{
    MemberTreePage page(*m_ctx);
    page.resize(1200, 600);
    page.show();
    QElapsedTimer t;
    t.start();
    page.rebuildTree();
    page.reloadList();
    paint(&page);
    report("member tree page, open (tree built, list shown)", ms(t), 500);
    const roster::Tree &tree = page.treeModel()->tree();
    // The count comes out equal because one is dropped and one added: a roster of 5 rows with 0000
    // among them gives 4 members and the root, again 5.
    QCOMPARE(tree.nodeCount(), MemberRoster::of(m_ctx->db).count());  // everybody but 0000, plus the root

    t.start();
    // A fixed position in the middle of the data: 7919 % 300000 + 1 is 7920.
    page.chooseNode(page.treeModel()->indexOfCard(largedata::cardOf(7919 % 300000 + 1)));
    paint(&page);
    report("member tree page, a member's introduced list", ms(t), 100);
    t.start();
    page.searchEdit()->setText(largedata::cardOf(250000));
    page.findCard();
    paint(&page);
    report("member tree page, find a card", ms(t), 100);
}

void BenchScale::browserAndSmsList()
{
    QWidget parent;
    MemberBrowser browser(*m_ctx, &parent);
    browser.resize(720, 460);
    browser.show();
    QElapsedTimer t;
    t.start();
    browser.model()->clearFilter();
    browser.model()->open();
    paint(&browser);
    report("浏览会员, open", ms(t), 500);
    double worst = 0;
    for (const QString &text : {QStringLiteral("1"), QStringLiteral("13"), QStringLiteral("1390"),
                                QStringLiteral("13900012"), QStringLiteral("某市")}) {
        t.start();
        browser.filterEdit()->setText(text);
        // No search call follows setText() as on the member page, so here the edit field alone has
        // to set off the filtering.
        paint(&browser);
        worst = qMax(worst, ms(t));
    }
    report("浏览会员, filter per keystroke (worst)", worst, 100);
    // Hidden so that the browser's painting does not enter the figures of the SMS form.
    browser.hide();

    sms::State state;
    TfsdxForm sms(*m_ctx, state, &parent);
    sms.show();
    t.start();
    sms.prepare();
    paint(&sms);
    report("SMS member list, open", ms(t), 500);
    t.start();
    sms.showWithMobile();
    paint(&sms);
    report("SMS member list, members with a mobile", ms(t), 100);
    // A filter that left nobody would be quick to paint and make the figure above meaningless.
    QVERIFY(sms.members()->shownCount() > 0);
}

void BenchScale::rosterFollowsACheckout()
{
    MemberRoster &roster = MemberRoster::of(m_ctx->db);
    MemberListPage page(*m_ctx);
    page.resize(1200, 600);
    page.show();
    page.reload();
    int resets = 0;
    // Counts full resets of the roster. A checkout touches one member, and the test ends by
    // requiring that the page followed without a single reset.
    connect(&roster, &MemberRoster::reset, this, [&] { ++resets; });
    AnyPassword pw;
    fixture::ScriptedDialogs dialogs;
    db::Database &db = m_ctx->db;
    QElapsedTimer t;
    double worst = 0;
    for (int i = 0; i < 5; ++i) {
        // Spreads the five members over the file: positions 2, 31339, 62676, 94013 and 125350.
        const QString card = largedata::cardOf(2 + i * 31337);
        const std::optional<consumption::Customer> found = consumption::readCustomer(db, card);
        QVERIFY2(found, qPrintable(card + ": no such member (a file not made by salon-generate-large-data?)"));
        const consumption::Customer &c = *found;
        consumption::BillOpening opened = consumption::openNewBill(db, schema::kSuperUser, c, pw);
        QVERIFY2(opened.bill, qPrintable(card + ": no bill opened: " + opened.outcome.notice.text));
        consumption::Bill &b = *opened.bill;
        QVERIFY2(b.addFromPanel(db, largedata::goodsNumberOf(5 + i), "1").outcome.ok,
                 qPrintable(largedata::goodsNumberOf(5 + i) + ": no such goods"));
        consumption::CheckoutInput in;
        in.channel = consumption::Channel::WeChat;
        in.billAmountText = b.amountTotal.twoDecimals();
        in.pointsBaseText = b.pointsBase;
        in.op = schema::kSuperUser;
        // Looking up the member, opening the bill and adding the line lie before this start; only
        // the checkout and the repaint are timed.
        t.start();
        QVERIFY(consumption::checkout(db, b, c, in, dialogs).written);  // announces the member
        paint(&page);
        worst = qMax(worst, ms(t));
    }
    report("checkout with the member page following it (worst)", worst, 100);
    QCOMPARE(resets, 0);
}

void BenchScale::walkInLists()
{
    ConsumptionPage page(*m_ctx);
    page.resize(1300, 680);
    page.show();
    paint(&page);
    QElapsedTimer t;
    double worst = 0, best = 1e9;
    for (int i = 0; i < 5; ++i) {
        t.start();
        page.walkIn();  // also clears the member's scratch reminders: the page's write on each lookup
        paint(&page);
        worst = qMax(worst, ms(t));
        best = qMin(best, ms(t));
    }
    // The first one may wait for the disk (a file not in the system's cache).
    report("consumption page, walk-in card's lists (worst)", worst, 30);
    report("consumption page, walk-in card's lists (fastest)", best, 30);
    QVERIFY(page.historyModel()->rowCount() > 0);
    t.start();
    // The first generated member, looked up by card number to compare with the walk-in card.
    page.lookupEdit()->setText(largedata::cardOf(1));
    page.lookup();
    paint(&page);
    report("consumption page, regular customer by card", ms(t), 60);
}

void BenchScale::importThousandMembers()
{
    const QByteArray path = QFile::encodeName(m_dir.path() + "/import.xlsx");
    lxw_workbook *wb = workbook_new(path.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "会员信息");
    const QStringList header = memberimport::columns();
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), header[c].toUtf8().constData(), nullptr);
    for (int r = 1; r <= 1000; ++r) {
        // Cards run from 9000001 to 9001000: the 9 is followed by the row number padded to six
        // digits. Columns not written here stay empty.
        worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("9%1").arg(r, 6, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, QStringLiteral("导入会员%1").arg(r).toUtf8().constData(), nullptr);
        // Balances cycle through 0 to 900 in steps of 100; row 10 has 0 again.
        worksheet_write_number(ws, lxw_row_t(r), 4, r % 10 * 100.0, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 7, QStringLiteral("1370000%1").arg(r, 4, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
    }
    // libxlsxwriter writes the file when the workbook is closed, so this must come before the
    // import.
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    MemberListPage page(*m_ctx);
    page.resize(1200, 600);
    page.show();
    page.reload();
    const int before = page.model()->shownCount();
    QElapsedTimer t;
    t.start();
    const Outcome o = memberimport::importFile(m_ctx->db, QFile::decodeName(path), schema::kSuperUser);
    paint(&page);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    report("import of 1 000 members from .xlsx, shown on the member page", ms(t), 5000);
    // Every row must have arrived as a new member: a card already taken or a row refused would
    // leave the list short.
    QCOMPARE(page.model()->shownCount(), before + 1000);
}

void BenchScale::cleanupTestCase()
{
    qInfo("---- summary ----");
    for (const QString &l : m_report)
        qInfo("%s", qPrintable(l));
}

int main(int argc, char **argv)
{
    // Built before the branch below because the child process creates windows as well.
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    const QString childFile = qEnvironmentVariable("SALON_BENCH_CHILD");
    if (!childFile.isEmpty())
        return child(childFile, qEnvironmentVariable("SALON_BENCH_CHILD_KEY"));
    BenchScale bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_scale.moc"
