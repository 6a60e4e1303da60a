// Data maintenance on a PostgreSQL server: backup and restore through
// pg_dump and pg_restore, the refusal of dumps that are not ours, VACUUM,
// the clean-up in one transaction and the key change that has nothing to
// change. Skips when no test server runs (tests/pgcluster.sh).

#include "tests/app/BoxCatcher.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Schema.h"
#include "core/ServerSetting.h"
#include "core/Settings.h"
#include "maintenance/Maintenance.h"
#include "maintenance/MaintenanceForms.h"
#include "maintenance/ServerDump.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace maintenance;

namespace {

const QString kSuper = schema::kSuperUser;

// QSKIP returns from the function it is written in, so this has to be a macro used straight in a
// test's body; inside a helper it would leave only the helper. It must come before the first
// Salon, whose constructor already needs the server. The do/while(0) makes it one statement that
// takes a semicolon.
#define NEED_SERVER()                                                          \
    do {                                                                       \
        if (testServer().isEmpty())                                            \
            QSKIP("no PostgreSQL test server (tests/pgcluster.sh)");           \
    } while (0)

// Stands in for the person at the dialog: gives the same answer to every question and keeps the
// question texts, so a test can check how often it was asked and about what.
class Answer : public Asker {
public:
    explicit Answer(bool yes) : m_yes(yes) {}
    bool confirm(const QString &text, const QString &) override
    {
        questions << text;
        return m_yes;
    }
    QStringList questions;

private:
    bool m_yes;
};

// The name is awkward on purpose: a quote, a tab, a colon right before the card number and a line
// break. It reaches the table as a bound value, and a dump and restore must bring it back
// unchanged.
void addMember(db::Database &db, const QString &card, const QString &balance)
{
    db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[当前状态],[卡内余额]) "
                           "values(:hykh,:hyxm,'普通会员','不优惠','可用',:knye)"),
            {{"hykh", card}, {"hyxm", QStringLiteral("顾客'\t:%1\n第二行").arg(card)}, {"knye", balance}});
}

// A bill is spread over several tables that share its number: the bill, one line of 2 x 44 = 88
// and one employee's share. A hung bill also gets a row in 挂帐单 under the same number, which the
// clean-up test relies on.
void addBill(db::Database &db, const QString &number, const QString &card, bool hung)
{
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[消费日期],[消费金额],[结帐状态]) "
                           "values(:xfbh,:hykh,'2026-12-01 10:00:00',88,:jzzt)"),
            {{"xfbh", number}, {"hykh", card}, {"jzzt", hung ? QStringLiteral("挂单") : QStringLiteral("已结帐")}});
    db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[商品编号],[商品名称],[单价],[数量],[合计金额]) "
                           "values(:xfbh,:hykh,'00001','洗发',44,2,88)"),
            {{"xfbh", number}, {"hykh", card}});
    db.exec(QStringLiteral("insert into [员工提成] ([员工姓名],[消费编号],[会员卡号],[消费金额]) values('小王',:xfbh,:hykh,88)"),
            {{"xfbh", number}, {"hykh", card}});
    if (hung)
        db.exec(QStringLiteral("insert into [挂帐单] ([挂帐单号],[挂帐金额],[会员卡号]) values(:gzdh,88,:hykh)"),
                {{"gzdh", number}, {"hykh", card}});
}

// The condition goes into the SQL text as it is, so pass literals written in the tests. An empty
// one counts the whole table. Both values go into a single arg() call, so a percent sign in the
// condition is not taken for a placeholder.
qint64 count(const db::Database &db, const QString &table, const QString &where = {})
{
    return db.scalar(QStringLiteral("select count(*) from [%1]%2").arg(table, where.isEmpty() ? QString() : " where " + where))
        .toLongLong();
}

// Every record table's rows as text, in a fixed order: what a restore must give back.
QMap<QString, QString> contents(const db::Database &db)
{
    QMap<QString, QString> out;
    // The server turns whole rows into text and sorts by that text, because a table has no order
    // of its own and a restore may store rows differently. string_agg gives null over no rows;
    // coalesce makes an empty table compare as empty text.
    for (const QString &t : schema::recordTableNames())
        out.insert(t, db.scalar(QStringLiteral("select coalesce(string_agg(x::text, E'\\n' order by x::text), '') "
                                               "from [%1] x").arg(t))
                          .toString());
    return out;
}

// Asks the server where the session really is, instead of reading it out of the connection string.
QString databaseName(const db::Database &db) { return db.scalar("select current_database()").toString(); }

// The databases a restore made from name, left on the server.
QStringList restoredFrom(const db::Database &db, const QString &name)
{
    QStringList out;
    // An underscore in LIKE matches any one character, so the one after the name is escaped: for
    // "salon" this finds "salon_20261221093000" but not "salons".
    const db::Rows r = db.query("select datname from pg_database where datname like :p order by datname",
                                {{"p", name + "\\_%"}});
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "datname");
    return out;
}

void dropDatabases(db::Database &db, const QStringList &names)
{
    for (const QString &n : names)
        db.exec(db.scalar("select format('drop database if exists %I with (force)', :n::text)", {{"n", n}}).toString());
}

// A server database of ours with a few members and bills, and its settings file.
struct Salon {
    TestServerDatabase server;
    QTemporaryDir dir;
    // Its path comes from dir, and members are initialised in the order they are declared, so dir
    // has to stay above it.
    settings::Ini ini{dir.filePath("wolan-salon.INI")};
    Salon()
    {
        db::Database &d = server.db();
        db::Transaction tx(d);
        // Cards 100000 to 100299. The balance repeats the index in its cents, padded to two
        // digits: index 7 gives 7.07 and index 205 gives 205.05, so members differ in amount as
        // well.
        for (int i = 0; i < 300; ++i)
            addMember(d, QStringLiteral("%1").arg(100000 + i), QStringLiteral("%1.%2").arg(i).arg(i % 100, 2, 10, QLatin1Char('0')));
        // Numbers 20261200000 to 20261200199, one bill for each of the first 200 cards. Every
        // twentieth index (0, 20, ... 180) is hung, which makes the ten hung bills that
        // cleanUpIsOneTransaction counts.
        for (int i = 0; i < 200; ++i)
            addBill(d, QStringLiteral("202612%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("%1").arg(100000 + i), i % 20 == 0);
        tx.commit();
        // The settings start out on this database, so a restore has an entry to move and a refused
        // one has an entry to leave alone.
        ini.setDatabaseServer(server.conninfo());
    }
    db::Database &db() { return server.db(); }
    // Only a path: the folder does not exist until a test creates it.
    QString folder() const { return dir.filePath("backup"); }
    QString dump() const { return dir.filePath("backup/rir.dump"); }
};

}  // namespace

class TestServerMaintenance : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. The "environment" row sets
    // the variable and does not clear it, so without this the setting would reach the rows and
    // tests that follow.
    void init() { qunsetenv("WOLAN_DB_SERVER"); }
    void backupAndRestoreRoundTrip();
    void restoreRefusalsKeepTheDatabase_data();
    void restoreRefusalsKeepTheDatabase();
    void compactionRunsVacuum();
    void cleanUpIsOneTransaction();
    void keyChangeHasNothingToChange();
    void windowsBackUpAndRestoreOnTheServer();
    void restoredNameFollowsTheCurrentOne();
};

void TestServerMaintenance::backupAndRestoreRoundTrip()
{
    NEED_SERVER();
    Salon s;
    QVERIFY(QDir().mkpath(s.folder()));
    // A work file of a killed backup goes; nothing else in the folder is touched.
    QFile(s.folder() + "/.rir.dump.Ab12Cd").open(QIODevice::WriteOnly);
    QFile(s.folder() + "/notes.txt").open(QIODevice::WriteOnly);
    // Taken before the backup, because the database is changed afterwards and the restored rows
    // are compared with this state.
    const QMap<QString, QString> atBackup = contents(s.db());
    const Outcome b = backup(s.db(), kSuper, QString(), s.folder());
    QVERIFY2(b.ok, qPrintable(b.notice.text));
    QCOMPARE(b.notice.text, msg::kBackupDone);
    // Names beginning with a dot count as hidden on Unix. Without QDir::Hidden a work file left
    // behind would not be listed and the check would pass all the same.
    QCOMPARE(QDir(s.folder()).entryList(QDir::Files | QDir::Hidden), (QStringList{"notes.txt", "rir.dump"}));
    // Qt gives each class of user its own hex digit in the permissions; 0x0077 picks the group's
    // and the others' digits.
    QCOMPARE(QFileInfo(s.dump()).permissions() & 0x0077, QFileDevice::Permissions());  // the owner's only
    QVERIFY(QFile(s.dump()).open(QIODevice::ReadOnly));
    QCOMPARE(QFile(s.dump()).size() > 0, true);

    // After the backup: a member more, a bill fewer; the restore brings back the backup's rows.
    const QString oldName = databaseName(s.db());
    // Kept now because the restore moves s.db() to another database; the second connection below
    // needs the way back to the old one.
    const QString oldConninfo = s.server.conninfo();
    addMember(s.db(), "999999", "1.00");
    s.db().exec("delete from [会员消费] where [消费编号]='20261200001'");
    const QMap<QString, QString> later = contents(s.db());
    // If the two states were equal, the comparison after the restore would pass even when nothing
    // had been restored.
    QVERIFY(later != atBackup);

    QSignalSpy everything(&s.db().changes(), &Changes::everything);
    Answer yes(true);
    const Outcome r = restoreServer(s.db(), s.ini, kSuper, s.dump(), yes);
    // A second session on the old database. It finds the new database, shows at the end that the
    // old rows are untouched, and can drop the new one, which a session connected to it could not
    // do.
    db::Database admin;
    admin.openServer(oldConninfo);
    const QStringList made = restoredFrom(admin, oldName);
    // Set up before the first check, because a failing QVERIFY or QCOMPARE returns from the
    // function at once and would leave the new database on the server. s.db() is closed first, as
    // it is connected to the database being dropped.
    auto cleanup = qScopeGuard([&] {
        s.db().close();
        dropDatabases(admin, made);
    });
    QVERIFY2(r.ok, qPrintable(r.notice.text));
    QVERIFY(r.notice.text.startsWith(msg::kRestoreDone));
    // The checks below read made[0], so this one has to come before them.
    QCOMPARE(made.size(), 1);
    QVERIFY(r.notice.text.contains(made[0]));
    QCOMPARE(yes.questions.size(), 1);
    QVERIFY(yes.questions[0].contains(made[0]) && yes.questions[0].contains(oldName));
    // One signal for the whole restore, so open views reload once.
    QCOMPARE(everything.count(), 1);
    // The connection and the settings are on the new database, which holds the backup's rows.
    QVERIFY(s.db().isServer());
    QCOMPARE(databaseName(s.db()), made[0]);
    QCOMPARE(contents(s.db()), atBackup);
    // The settings must hold the very string the connection uses, or the next start would open a
    // different database.
    QCOMPARE(settings::databaseServer(s.ini.path()), s.db().server());
    db::Database again;
    QVERIFY(!schema::openServer(again, settings::databaseServer(s.ini.path())));
    QCOMPARE(databaseName(again), made[0]);
    // Generated keys go on after the restored ones.
    const qint64 last = s.db().scalar("select max([编号]) from [挂帐单]").toLongLong();
    // No key is given, so the server generates one. This fails if the restore brings back the rows
    // but not the counter behind them.
    s.db().exec("insert into [挂帐单] ([挂帐单号]) values('x')");
    QCOMPARE(s.db().lastInsertId(), last + 1);
    // The old database is as it was before the restore.
    QCOMPARE(contents(admin), later);
}

void TestServerMaintenance::restoreRefusalsKeepTheDatabase_data()
{
    // "file" picks how the given file is prepared, "answer" is the reply to the question, and
    // "says" is how the refusal's text goes on after its first line.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("says");
    QTest::newRow("another database's dump") << "foreign" << true << msg::kForeignDump;
    QTest::newRow("cut short in its list") << "cut in list" << true << msg::kTruncatedDump;
    QTest::newRow("cut short in its data") << "cut in data" << true << msg::kTruncatedDump;
    QTest::newRow("not a dump") << "text" << true << msg::kNotADump;
    QTest::newRow("a data file's backup") << "datafile" << true << msg::kNotADump;
    // The one row that answers no. The user knows why nothing happened, so the expected text is
    // empty.
    QTest::newRow("the user says no") << "ours" << false << QString();
    QTest::newRow("missing") << "missing" << true << QStringLiteral("恢复文件不存在");
    QTest::newRow("folder") << "folder" << true << msg::kRestoreIsFolder;
    // The settings could not move this desk to the new database.
    QTest::newRow("server named by the environment") << "environment" << true << msg::kServerFromEnvironment;
}

void TestServerMaintenance::restoreRefusalsKeepTheDatabase()
{
    QFETCH(QString, file);
    QFETCH(bool, answer);
    QFETCH(QString, says);
    NEED_SERVER();
    Salon s;
    const QString path = s.dir.filePath("given.dump");
    if (file == "foreign") {
        // A bare database with one table that has the name of ours but other columns. It is dumped
        // with the same function as our backups, so the file is a sound dump and only its content
        // can give it away.
        TestServerDatabase other(TestServerDatabase::Bare);
        other.db().exec("create table [会员信息] ([会员卡号] text, [余额] numeric(19,4))");
        other.db().exec("insert into [会员信息] values('1', 2)");
        QString why;
        QVERIFY2(server::dump(other.conninfo(), path, &why), qPrintable(why));
    } else if (file.startsWith("cut") || file == "ours" || file == "environment") {
        // These cases start from a real backup. "ours" and "environment" use it whole, so their
        // refusal cannot come from the file.
        QVERIFY(backup(s.db(), kSuper, QString(), s.dir.path()).ok);
        QVERIFY(QFile::rename(s.dir.filePath("rir.dump"), path));
        // The list of a dump comes first, the tables' data after it.
        const qint64 size = QFileInfo(path).size();
        // A quarter of the file ends inside the list of contents. Taking 64 bytes off the end
        // leaves the list whole and breaks the data, so a check that reads just the list would
        // miss it.
        if (file == "cut in list")
            QVERIFY(QFile::resize(path, size / 4));
        else if (file == "cut in data")
            QVERIFY(QFile::resize(path, size - 64));
    } else if (file == "text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("create table x (y int);\n");
    } else if (file == "datafile") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));  // encrypted pages look like noise
    } else if (file == "folder") {
        QVERIFY(QDir().mkpath(path));
    }
    const QString name = databaseName(s.db());
    const QString conninfo = s.db().server();
    const QMap<QString, QString> before = contents(s.db());
    // Set only now, when the database and the file are ready, so that it affects nothing but the
    // restore.
    if (file == "environment")
        qputenv("WOLAN_DB_SERVER", conninfo.toUtf8());

    QSignalSpy everything(&s.db().changes(), &Changes::everything);
    Answer asker(answer);
    const Outcome r = restoreServer(s.db(), s.ini, kSuper, path, asker);
    QVERIFY(!r.ok);
    // With no reason expected, the text has to be empty, not merely different. Otherwise only the
    // beginning is compared, so details may follow the reason.
    if (says.isEmpty())
        QVERIFY2(r.notice.text.isEmpty(), qPrintable(r.notice.text));
    else
        QVERIFY2(r.notice.text.startsWith(msg::kServerRestoreFailed + "\n" + says), qPrintable(r.notice.text));
    QCOMPARE(everything.count(), 0);
    // Still on the old database, which is as it was; nothing left on the server.
    QCOMPARE(s.db().server(), conninfo);
    QCOMPARE(databaseName(s.db()), name);
    QCOMPARE(contents(s.db()), before);
    QCOMPARE(settings::databaseServer(s.ini.path()), conninfo);
    // Covers refusals that come after a database was already created for the restore: it has to be
    // removed again.
    QCOMPARE(restoredFrom(s.db(), name), QStringList());
}

void TestServerMaintenance::compactionRunsVacuum()
{
    NEED_SERVER();
    Salon s;
    // Leaves cards 100000 to 100100, that is 101 members, and 199 deleted rows for VACUUM to clear
    // away. The numbers are text of equal length, so comparing them as text gives their numeric
    // order.
    s.db().exec("delete from [会员信息] where [会员卡号] > '100100'");
    const qint64 members = count(s.db(), "会员信息");

    struct Seen : Progress {
        QStringList what;
        // A plus sign marks a step that can be cancelled. The exact comparison below therefore
        // also shows that the VACUUM step was announced as one that cannot.
        void reached(int, int, const QString &w, bool cancellable) override { what << w + (cancellable ? "+" : ""); }
        bool cancelled() const override { return true; }  // never asked: VACUUM is not stopped
    } seen;
    int ran = 0;
    // compact hands its long work to this function to run. Here it runs at once in the same
    // thread, and the counter shows that the work was handed over exactly once.
    const Outcome o = compact(s.db(), kSuper, QString(), [&ran](const std::function<void()> &work) {
        ++ran;
        work();
    }, &seen);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(o.notice.text, msg::kCompactDone);
    QCOMPARE(ran, 1);
    // value(0) gives an empty text when nothing was reported, so the test fails here instead of
    // reading past the end.
    QCOMPARE(seen.what.value(0), QStringLiteral("正在整理服务器上的数据库（VACUUM）……"));
    QCOMPARE(count(s.db(), "会员信息"), members);
    // The server's own record of the run, for the member table.
    const db::Rows stats = s.db().query("select last_vacuum is not null as v, last_analyze is not null as a "
                                        "from pg_stat_user_tables where relname = '会员信息'");
    QCOMPARE(stats.count(), 1);
    // The server notes its automatic runs in separate columns, last_autovacuum and
    // last_autoanalyze, so these two can only come from a command that was given.
    QVERIFY(stats.flag(0, "v"));
    QVERIFY(stats.flag(0, "a"));
}

void TestServerMaintenance::cleanUpIsOneTransaction()
{
    NEED_SERVER();
    Salon s;
    db::Database &d = s.db();
    // The sample data has no reminders; without this row the check that they are cleared would
    // prove nothing.
    d.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间]) values('100001','年卡','2027-01-01 00:00:00')");
    // The last table refuses its deletion, as a full disk would.
    d.exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'disk full'; end $$");
    // A statement trigger fires even when the DELETE matches no row. The deletions made before
    // this table have already run by then and must be rolled back.
    d.exec("create trigger refuse before delete on \"员工提成\" for each statement execute function refuse()");
    const QMap<QString, QString> before = contents(d);
    const qint64 members = count(d, "会员信息");
    const Outcome failed = cleanUp(d, kSuper, QString());
    QVERIFY(!failed.ok);
    QVERIFY2(failed.notice.text.contains("disk full"), qPrintable(failed.notice.text));
    QCOMPARE(contents(d), before);

    // Only the trigger goes; the function stays but nothing calls it any more. The same clean-up
    // now runs through.
    d.exec("drop trigger refuse on \"员工提成\"");
    const Outcome o = cleanUp(d, kSuper, QString());
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(count(d, "到期提醒"), 0);
    // The hung bills stay with their lines and shares.
    QCOMPARE(count(d, "会员消费"), 10);
    // The count alone would also be right if ten settled bills had been kept; this shows that the
    // ten are the hung ones.
    QCOMPARE(count(d, "会员消费", "[结帐状态]<>'挂单'"), 0);
    QCOMPARE(count(d, "消费商品"), 10);
    QCOMPARE(count(d, "员工提成"), 10);
    QCOMPARE(count(d, "会员信息"), members);
}

void TestServerMaintenance::keyChangeHasNothingToChange()
{
    NEED_SERVER();
    Salon s;
    // Both entries of the new key agree, so the refusal cannot come from a mistyped repetition.
    const Outcome o = changeKey(s.db(), s.ini, kSuper, "new-key-2027", "new-key-2027");
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, msg::kKeyOnServer);
    QCOMPARE(o.notice.icon, Icon::Information);
    // The window says the same and opens nothing.
    AppContext ctx(s.ini.path());
    // The windows work on the context's own connection, a second one to the same database as the
    // sample data.
    ctx.db.openServer(s.server.conninfo());
    ctx.currentOperator = kSuper;
    QWidget main;
    MaintenanceWindows windows(ctx, &main);
    BoxCatcher boxes;
    windows.openKeyChange();
    QCOMPARE(boxes.texts(), QStringList{msg::kKeyOnServer});
    QCOMPARE(boxes.boxes.value(0).icon, QMessageBox::Information);
    QVERIFY(!windows.keyForm()->isVisible());
    const QSettings ini(s.ini.path(), QSettings::IniFormat);
    // Neither a key nor a change waiting to be finished may be written to the settings on the way
    // to the refusal.
    QVERIFY(!ini.contains("database/key"));
    QVERIFY(!ini.contains("database/pending"));
}

void TestServerMaintenance::windowsBackUpAndRestoreOnTheServer()
{
    NEED_SERVER();
    Salon s;
    AppContext ctx(s.ini.path());
    ctx.db.openServer(s.server.conninfo());
    ctx.currentOperator = kSuper;
    QWidget main;
    MaintenanceWindows windows(ctx, &main);
    const QString oldName = databaseName(ctx.db);
    // The restore moves ctx.db away while s.db() stays on the old database, so s.db() can drop
    // what was made. The list is read when the guard runs, so it also finds a database made just
    // before a failed check.
    auto cleanup = qScopeGuard([&] {
        ctx.db.close();
        dropDatabases(s.db(), restoredFrom(s.db(), oldName));
    });
    const QMap<QString, QString> atBackup = contents(ctx.db);
    QVERIFY(QDir().mkpath(s.folder()));
    TdatabackupForm *b = windows.backupForm();
    b->prepare(s.folder());
    QVERIFY(b->hint()->text().contains("rir.dump"));
    {
        // Has its own block so that the boxes of the backup are not counted with those of the
        // restore below.
        BoxCatcher boxes;
        b->makeBackup();
        QCOMPARE(boxes.texts(), QStringList{msg::kBackupDone});
    }
    QVERIFY(QFileInfo::exists(s.dump()));
    addMember(ctx.db, "999999", "1.00");

    // The restore proposes the server's backup just made, asks, and moves to the new database.
    TdatarestoreForm *r = windows.restoreForm();
    r->prepare(windows.backupFolders());
    // The field shows the path with the platform's separators, so the expected path is converted
    // as well.
    QCOMPARE(r->fileEdit()->text(), QDir::toNativeSeparators(s.dump()));
    QVERIFY(r->foundLabel()->text().contains("rir.dump"));
    BoxCatcher boxes;
    r->restoreFile();
    // First the question, then the message that the restore is done. The size is checked before
    // the boxes are read by index.
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Question);
    QVERIFY2(boxes.texts()[1].startsWith(msg::kRestoreDone), qPrintable(boxes.texts()[1]));
    QVERIFY(databaseName(ctx.db) != oldName);
    QCOMPARE(contents(ctx.db), atBackup);
    QCOMPARE(count(s.db(), "会员信息", "[会员卡号]='999999'"), 1);  // the old database as it was
}

void TestServerMaintenance::restoredNameFollowsTheCurrentOne()
{
    // Needs no server: this test works on strings alone and so has no NEED_SERVER.
    QCOMPARE(server::restoredName("salon", "20261221093000"), QStringLiteral("salon_20261221093000"));
    // A restore of a restored database does not stack the stamps.
    QCOMPARE(server::restoredName("salon_20261221093000", "20261222080000"), QStringLiteral("salon_20261222080000"));
    // PostgreSQL allows 63 bytes for a name, and this character takes three in UTF-8, so 60 of
    // them are 180 bytes. The underscore and stamp take 15, which leaves 48 bytes or 16 characters
    // for the name; the stamp must survive whole.
    const QString longName = QString(60, u'店');
    const QString made = server::restoredName(longName, "20261221093000");
    QVERIFY(made.toUtf8().size() <= 63);
    QVERIFY(made.endsWith("_20261221093000"));
    // Either form of the connection string keeps its options; only the database changes.
    for (const QString &given : {QStringLiteral("postgresql://salon@127.0.0.1:5432/old?sslmode=verify-full"),
                                 QStringLiteral("host=127.0.0.1 port=5432 user=salon dbname=old sslmode=verify-full")}) {
        // The parts are sorted because their order does not matter. Both forms must come out as
        // the same five key='value' pairs, with the quote in the database name escaped by a
        // backslash. Splitting at spaces works because no value here contains one.
        QStringList parts = server::withDatabase(given, "新's").split(' ');
        parts.sort();
        QCOMPARE(parts, (QStringList{"dbname='新\\'s'", "host='127.0.0.1'", "port='5432'", "sslmode='verify-full'",
                                     "user='salon'"}));
    }
}

// The windows above need a QApplication, which this macro creates. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestServerMaintenance)
#include "tst_servermaintenance.moc"
