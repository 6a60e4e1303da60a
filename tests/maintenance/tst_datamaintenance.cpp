// Backup, restore, compaction, clean-up and the data file's key, through the
// commands: what reaches the disk, what the file holds afterwards, and that
// a failure leaves the data file as it was.

#include "consumption/HangBills.h"
#include "core/Database.h"
#include "core/Schema.h"
#include "core/Upgrade.h"
#include "core/Settings.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/DataFile.h"
#include "maintenance/Maintenance.h"
#include "tests/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace maintenance;

namespace {

// The key the TestDatabase files open with, handed to the commands wherever they want the current
// key. The key-change tests also use it afterwards to show that it no longer opens the file.
const QString kKey = TestDatabase::kKey;
const QString kSuper = schema::kSuperUser;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Reads the file through the hash piece by piece, so size does not matter. A file that cannot be
// opened gives an empty array, while an empty file still gives the 32-byte hash of nothing. Two
// missing files would therefore compare equal; take the first digest while the file is known to
// exist.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// A failed check in here marks the test as failed but returns from this helper only; the calling
// test runs on. The function must return void, because QVERIFY and QCOMPARE leave with a bare
// return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened and an empty one both come back as an empty array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The permission bits as ls shows them (the "user" bits Qt adds are left out).
QFileDevice::Permissions modeOf(const QString &path)
{
    // The mask makes an exact comparison with kOwnerOnly possible: a file of mode 0600 owned by
    // the user running the tests would otherwise carry ReadUser and WriteUser too and differ from
    // it.
    return QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// Root is not held back by missing write permission on a folder, so the read-only rows could not
// provoke their failure and are skipped.
bool runningAsRoot() { return ::geteuid() == 0; }

// Two inserts, without a transaction of their own; callers adding thousands of members open one
// around the loop. The second row matters to the clean-up test, which expects one birthday
// reminder to survive for each member added here.
void addMember(db::Database &db, const QString &card, double balance, qint64 points, double cumulative)
{
    db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[会员积分],[当前状态],"
                           "[卡内余额],[累计消费],[出生日期]) values(:hykh,:hyxm,'普通会员','不优惠',:hyjf,'可用',:knye,:ljxf,"
                           "'1990-05-06 00:00:00')"),
            {{"hykh", card}, {"hyxm", QStringLiteral("会员") + card}, {"hyjf", points}, {"knye", balance},
             {"ljxf", cumulative}});
    // Every member gets his birthday row when he is created.
    db.exec(QStringLiteral("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],"
                           "[提醒内容],[联系结果]) values(:hykh,'某人','1:未联系','5:生日提醒','0506','生日前3天','生日提醒','')"),
            {{"hykh", card}});
}

// A bill with two lines and a commission share; hung bills also get their 挂帐单 row.
void addBill(db::Database &db, const QString &number, const QString &card, bool hung, double amount = 88)
{
    // The amount is recorded as cash only for a paid bill; a hung one has 0 there because nothing
    // has been received yet. Date and points are fixed, so bills differ just in number, card,
    // state and amount.
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[消费日期],[消费金额],[所得积分],"
                           "[付款方式],[结帐状态],[现金]) values(:xfbh,:hykh,'某人','2026-12-01 10:00:00',:xfje,8,'现金',"
                           ":jzzt,:xj)"),
            {{"xfbh", number}, {"hykh", card}, {"xfje", amount}, {"jzzt", hung ? QStringLiteral("挂单") : QStringLiteral("已结帐")},
             {"xj", hung ? 0.0 : amount}});
    // The lines add up to the bill: with the default of 88 each has quantity 1 and 44, under the
    // goods numbers 00001 and 00002. For a hung bill of 66 they are 33 each, the total checked
    // when it is taken up again.
    for (int line = 1; line <= 2; ++line)
        db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[消费日期],[商品编号],[商品名称],[所属类别],"
                               "[单价],[数量],[合计金额],[折后金额]) values(:xfbh,:hykh,'2026-12-01 10:00:00',:spbh,'洗发',"
                               "'服务类',:dj,1,:dj,:dj)"),
                {{"xfbh", number}, {"hykh", card}, {"spbh", QStringLiteral("0000%1").arg(line)}, {"dj", amount / 2}});
    db.exec(QStringLiteral("insert into [员工提成] ([员工姓名],[提成比例],[日期],[消费编号],[会员卡号],[数量],[消费金额]) "
                           "values('小王',0.1,'2026-12-01 00:00:00',:xfbh,:hykh,1,:xfje)"),
            {{"xfbh", number}, {"hykh", card}, {"xfje", amount}});
    // The hang row carries the bill's own number, which is what joins it to the bill and its lines
    // when takeUpHang is given the row.
    if (hung)
        db.exec(QStringLiteral("insert into [挂帐单] ([挂帐单号],[挂帐时间],[挂帐金额],[会员卡号],[会员姓名]) "
                               "values(:gzdh,'2026-12-01 10:00:00',:gzje,:hykh,'某人')"),
                {{"gzdh", number}, {"gzje", amount}, {"hykh", card}});
}

// The condition is pasted in as it stands, without the word where and with its values already
// quoted. Table and condition go in through one arg call, so a percent sign inside the condition
// is not taken for a placeholder.
qint64 count(const db::Database &db, const QString &table, const QString &where = {})
{
    return db.scalar(QStringLiteral("select count(*) from [%1]%2").arg(table, where.isEmpty() ? QString() : " where " + where))
        .toLongLong();
}

// Every table's row count and the sum of every numeric column: what a copy must keep.
QMap<QString, QString> contents(const db::Database &db)
{
    // One string per table, the row count first and then one sum per column. Two maps can be
    // compared as a whole, and a difference names its table.
    QMap<QString, QString> out;
    for (const QString &t : schema::tableNames()) {
        QStringList parts{QString::number(count(db, t))};
        for (const QString &c : schema::columnNames(t)) {
            // The typeof filter keeps text that merely looks like a number out of the sum. total()
            // gives 0.0 where sum() would give null, so an empty table or a pure text column adds
            // 0.00. Two decimals absorb the rounding differences of adding the same values in
            // another row order.
            const QVariant s = db.scalar(QStringLiteral("select total(case when typeof([%1]) in ('integer','real') "
                                                        "then [%1] end) from [%2]").arg(c, t));
            parts << QString::number(s.toDouble(), 'f', 2);
        }
        out.insert(t, parts.join(QLatin1Char(',')));
    }
    // The engine's counters for generated keys, reduced to their sum. No rows gives an empty
    // string and not 0, so a copy that lost the counters differs from one whose counters stand at
    // zero.
    out.insert("sqlite_sequence", db.query("select [name],[seq] from [main].[sqlite_sequence] order by [name]").rows.isEmpty()
                                      ? QString()
                                      : QString::number(db.scalar("select total([seq]) from [main].[sqlite_sequence]").toDouble()));
    return out;
}

// The names in a folder, hidden ones included.
QStringList entries(const QString &folder)
{
    // Hidden names are needed because the commands' work files begin with a dot. Sorting lets two
    // listings, or a listing and a literal list, be compared directly.
    QStringList e = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    e.sort();
    return e;
}

// An operator whose grant for function is taken away.
void addClerkWithout(db::Database &db, const QString &clerk, const QString &function)
{
    // Only the one function gets a row, with the grant set to 0. A function without a row counts
    // as granted, which eachCommandChecksItsGrant relies on when its second clerk is let through.
    db.exec("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,'x')", {{"czry", clerk}});
    db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
            "values(:czry,'系统维护',:gnmc,0)",
            {{"czry", clerk}, {"gnmc", function}});
}

// Files larger than limit cannot be written while it lives: the disk is full
// as far as this process can tell.
class FullDisk {
public:
    // The limit holds for the whole process and each file it writes, the data file included, so an
    // instance should live no longer than the one command under test.
    explicit FullDisk(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_was);
        // Set before the limit is lowered, so no write can meet the limit while the signal still
        // has its default action of ending the process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending us
        rlimit now = m_was;
        // Only the soft limit is lowered. The hard one stays, since a process without privileges
        // may raise its soft limit back up to the hard one but could not raise the hard one again.
        now.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_was);
        // The handler comes back after the limit is lifted, the reverse of the constructor, so
        // again no write can run into the limit with the default action in force.
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_was{};
    void (*m_handler)(int) = nullptr;
};

// Enough members that the file is well above a FullDisk limit of 64 KiB.
void fillUp(db::Database &db)
{
    // One transaction for 6000 inserts; without it each insert would be committed to disk
    // separately. The cards run from 200000 to 202999 and so stay clear of the 100001 and 100002
    // that the tests add by hand.
    db::Transaction tx(db);
    for (int i = 0; i < 3000; ++i)
        addMember(db, QStringLiteral("%1").arg(200000 + i), i, i, i);
    tx.commit();
}

// Stands in for the user during a restore: it gives prepared answers and records what was asked,
// so a test can check both the outcome and whether, how often and in what words the user was
// bothered.
class ScriptedKeys : public KeyAsker {
public:
    // By default the user gives up at the first key prompt but agrees to the replacement, which
    // suits restores that should need no key at all.
    explicit ScriptedKeys(QStringList answers = {}, bool replace = true) : m_answers(std::move(answers)), m_replace(replace) {}
    std::optional<QString> backupKey(const QString &, bool again) override
    {
        // Noted before the answer is looked up, so a prompt that is given up counts as well: with
        // no answers prepared, one prompt still leaves one entry.
        asked << again;
        // No answer left means giving up, which is different from typing an empty key.
        if (m_answers.isEmpty())
            return std::nullopt;
        return m_answers.takeFirst();
    }
    bool confirm(const QString &text, const QString &) override
    {
        questions << text;
        return m_replace;
    }
    // The again flag of each prompt in order: false for the first, true once a previous answer was
    // wrong. One wrong and one right answer leave false, true.
    QList<bool> asked;
    QStringList questions;

private:
    QStringList m_answers;
    bool m_replace;
};

}  // namespace

// What a compaction told its window, in order; stops it at the table named stopAt.
struct ProgressLog : Progress {
    struct Step {
        int step, steps;
        QString what;
        bool cancellable;
    };
    QList<Step> steps;
    // Empty means the compaction is never stopped, so a plain ProgressLog just records.
    QString stopAt;
    void reached(int step, int of, const QString &what, bool cancellable) override
    {
        steps << Step{step, of, what, cancellable};
    }
    bool cancelled() const override
    {
        // Judges by the latest report, whose text ends in the name of the table being copied. The
        // stop therefore comes only after that table has been announced, and the check for an
        // empty list protects last() when nothing has been reported yet.
        return !stopAt.isEmpty() && !steps.isEmpty() && steps.last().what.endsWith(stopAt);
    }
};

// Qt Test runs the private slots in the order declared. A slot ending in _data supplies the rows
// for the test of the same name, which then runs once per row. The tests build their own folders
// and databases, so none depends on what an earlier one left.
class TestDataMaintenance : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. A key in the environment makes changeKey refuse, so
    // one set in the shell that starts the tests would upset the key tests.
    void init() { qunsetenv("WOLAN_DB_KEY"); }

    void backupWritesAPrivateExactCopy();
    void backupFailureLeavesNoFile_data();
    void backupFailureLeavesNoFile();
    void backupMakesTheDefaultFolderOnly();
    void eachCommandChecksItsGrant_data();
    void eachCommandChecksItsGrant();
    void leftoversOfOurOwnNamesOnly_data();
    void leftoversOfOurOwnNamesOnly();

    void restoreReplacesTheData();
    void restoreUpgradesABackupOfAnEarlierVersion();
    void restoreRefusesFilesNotOurs_data();
    void restoreRefusesFilesNotOurs();
    void restoreOfABackupMadeBeforeAKeyChange();
    void restoreAsksBeforeReplacing();
    void restoreOntoAFullDiskSaysSo();
    void newestBackupOfTheFolders();

    void compactionShrinksAndKeepsEveryRow();
    void compactionFailureLeavesTheFile_data();
    void compactionFailureLeavesTheFile();
    void compactionStoppedLeavesTheFile_data();
    void compactionStoppedLeavesTheFile();

    void cleanUpKeepsMembersBalancesAndHangBills();
    void cleanUpIsOneTransaction();
    void cleanUpBookingsOfTheChosenDays_data();
    void cleanUpBookingsOfTheChosenDays();
    void cleanUpBookingsIsOneTransaction();

    void keyChangeRefusals_data();
    void keyChangeRefusals();
    void keyChangeThenRestart();
    void keyChangeThatFailsLeavesTheOldKey_data();
    void keyChangeThatFailsLeavesTheOldKey();
    void keyChangeKilledAtEachStepStillStarts_data();
    void keyChangeKilledAtEachStepStillStarts();
};

// ---- backup ------------------------------------------------------------------

void TestDataMaintenance::backupWritesAPrivateExactCopy()
{
    SKIP_ON_SERVER("the backup copies the data file");
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    const QString folder = t.dir() + "/backup";
    // The folder has to be there beforehand: backup refuses a missing folder unless it is the
    // default one.
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + "/rir.wlb", "an older backup");  // replaced

    // The blanks around the path check that it is trimmed; untrimmed it would name a folder that
    // does not exist.
    const Outcome o = backup(t.db(), kSuper, kKey, "  " + folder + "  ");
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(o.notice.text, QStringLiteral("恭喜，您已经备份数据成功！"));
    const QString copy = folder + "/rir.wlb";
    // Byte for byte the same, so the copy is encrypted exactly like the data file and opens with
    // the same key, as the inspect call below confirms.
    QCOMPARE(digest(copy), digest(t.path()));
    // The older rir.wlb was written with the process's ordinary permissions, so this also shows
    // that the new file does not take over the mode of the one it replaces.
    QCOMPARE(modeOf(copy), kOwnerOnly);
    QCOMPARE(entries(folder), QStringList{"rir.wlb"});  // no work file left
    QVERIFY(inspect(copy, kKey).ok());
    // The connection is usable and no transaction is left open.
    QVERIFY(!t.db().inTransaction());
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号]='100001'"), 1);
}

void TestDataMaintenance::backupFailureLeavesNoFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("empty path") << "empty";
    QTest::newRow("folder missing") << "missing";
    QTest::newRow("path under a regular file") << "under-file";
    QTest::newRow("rir.wlb is a folder") << "target-folder";
    QTest::newRow("folder not writable") << "read-only";
    // Here the folder is fine and the reason to refuse lies in the connection: a copy taken now
    // would either miss the pending write or hold half of it.
    QTest::newRow("a write not yet committed") << "open-transaction";
}

void TestDataMaintenance::backupFailureLeavesNoFile()
{
    SKIP_ON_SERVER("the backup copies the data file");
    QFETCH(QString, setup);
    if (setup == "read-only" && runningAsRoot())
        QSKIP("root writes into a folder without write permission; the other rows fail the write another way");
    TestDatabase t;
    const QByteArray before = digest(t.path());
    QString folder = t.dir() + "/target";
    QString watched = t.dir();  // where no half file may appear
    if (setup == "empty") {
        folder = "   ";
    } else if (setup == "missing") {
        folder = t.dir() + "/no/such/folder";
    } else if (setup == "under-file") {
        // A path leading through a regular file cannot be opened or created by anyone, root
        // included.
        writeFile(t.dir() + "/plain.txt", "x");
        folder = t.dir() + "/plain.txt/backup";
    } else if (setup == "target-folder") {
        // A file cannot be renamed onto a folder, and the entry inside keeps the folder from being
        // removed as an empty one.
        QVERIFY(QDir().mkpath(folder + "/rir.wlb/inside"));
        watched = folder;
    } else if (setup == "read-only") {
        QVERIFY(QDir().mkpath(folder));
        // Read and execute stay, so that entries() can still list the folder; only creating files
        // in it is prevented.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        watched = folder;
    }
    // Optional, so that the transaction exists in one row only and can be ended at a chosen point,
    // between the command and the checks on the data file.
    std::optional<db::Transaction> pending;
    if (setup == "open-transaction") {
        QVERIFY(QDir().mkpath(folder));
        watched = folder;
        pending.emplace(t.db());
        addMember(t.db(), "100009", 1, 1, 1);
    }
    // Taken after the setup, so whatever the setup itself created is in both listings and does not
    // count as a leftover of the command.
    const QStringList was = entries(watched);

    const Outcome o = backup(t.db(), kSuper, kKey, folder);
    if (pending) {
        QVERIFY(t.db().inTransaction());  // the command leaves the caller's transaction alone
        // Dropping the transaction without a commit rolls member 100009 back. It has to happen
        // before the checks below, which expect no open transaction and no such member.
        pending.reset();
    }
    QVERIFY(!o.ok);
    QVERIFY(!o.notice.text.isEmpty());
    QVERIFY(!o.notice.text.contains("成功"));
    QCOMPARE(entries(watched), was);
    // isFile and not exists, because in the target-folder row rir.wlb is there as a folder and
    // must stay.
    QVERIFY(!QFileInfo(folder.trimmed() + "/rir.wlb").isFile());
    QCOMPARE(digest(t.path()), before);
    QVERIFY(!t.db().inTransaction());
    // A new test database has one operator; reading it back shows that the connection still
    // answers after the failure.
    QCOMPARE(count(t.db(), "操作人员"), 1);
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号]='100009'"), 0);
    // The folder needs its write permission back before the temporary folder around it can be
    // cleared away.
    if (setup == "read-only")
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ---- restore -----------------------------------------------------------------

void TestDataMaintenance::restoreReplacesTheData()
{
    SKIP_ON_SERVER("the restore replaces the data file");
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(backup(t.db(), kSuper, kKey, folder).ok);
    // Bills added after the backup are gone once it is restored.
    addBill(t.db(), "20261201001", "100001", false);
    t.db().exec("update [会员信息] set [卡内余额]=10 where [会员卡号]='100001'");
    // The state just before the restore, with the extra bill and the balance of 10. The file kept
    // as before-restore must match this and not the backup.
    const QByteArray later = digest(t.path());

    // The signal counted here tells listeners that all data may have changed. The tests expect it
    // once for a command that succeeded and not at all for one that failed.
    QSignalSpy everything(&t.db().changes(), &Changes::everything);
    ScriptedKeys keys;
    const Outcome o = restore(t.db(), kSuper, kKey, folder + "/rir.wlb", keys);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QVERIFY(o.notice.text.startsWith(QStringLiteral("恭喜，您已经恢复数据成功！")));
    QVERIFY(o.notice.text.contains("rir.wld.before-restore"));
    // The backup has the current key, so the restore opens it without troubling the user.
    QVERIFY(keys.asked.isEmpty());
    QCOMPARE(everything.count(), 1);

    QVERIFY(t.db().isOpen());
    QCOMPARE(count(t.db(), "会员消费"), 0);
    QCOMPARE(count(t.db(), "消费商品"), 0);
    // 250 is the balance at the time of the backup; the later 10 must be gone with the file that
    // held it.
    QCOMPARE(t.db().scalar("select [卡内余额] from [会员信息] where [会员卡号]='100001'").toDouble(), 250.0);
    QCOMPARE(modeOf(t.path()), kOwnerOnly);
    // The replaced file is kept beside it, as it was.
    QCOMPARE(digest(beforeRestoreFile(t.path())), later);
    QVERIFY(!QFileInfo::exists(t.path() + ".restoring"));
    // The connection writes to the restored file.
    addBill(t.db(), "20261202001", "100001", false);
    // A second connection opens the path afresh. If the first one were still writing to the file
    // that was moved aside, the new bill would not be found here.
    db::Database again;
    again.open(t.path(), kKey);
    QCOMPARE(count(again, "会员消费"), 1);
}

void TestDataMaintenance::restoreUpgradesABackupOfAnEarlierVersion()
{
    SKIP_ON_SERVER("the restore replaces the data file");
    TestDatabase t;
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/rir.wlb";
    // A backup made before the file layout had versions.
    QVERIFY(QFile::copy(QStringLiteral(CORE_FIXTURES "/version0.wld"), file));
    // QFile::copy takes the permissions along, so a fixture from a read-only source tree would
    // otherwise arrive as a read-only backup.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray backupBefore = digest(file);
    ScriptedKeys keys;
    const Outcome o = restore(t.db(), kSuper, kKey, file, keys);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QVERIFY(!o.notice.text.contains(QStringLiteral("未能升级")));
    // The upgrade is part of the restore: the version and the index prove that the layout was
    // brought up to date, the two counts below that the old rows came through it.
    QCOMPARE(schema::fileVersion(t.db()), schema::currentVersion());
    QVERIFY(t.db().exists("select 1 from sqlite_master where type='index' and name='ix挂帐单_挂帐时间'"));
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号]='8001'"), 1);
    QCOMPARE(count(t.db(), "挂帐单"), 1);
    QCOMPARE(digest(file), backupBefore);  // the backup itself is left as it was
}

void TestDataMaintenance::restoreRefusesFilesNotOurs_data()
{
    QTest::addColumn<QString>("kind");
    // True only where the bytes give no hint: a file without a readable header could just as well
    // be a backup under another key, so the user is asked. The other rows are recognised as
    // unusable without a key from him.
    QTest::addColumn<bool>("asksForKey");
    QTest::newRow("empty input") << "blank" << false;
    QTest::newRow("the default folder only") << "folder" << false;
    QTest::newRow("missing file") << "missing" << false;
    QTest::newRow("empty file") << "empty" << false;
    QTest::newRow("another program's database") << "plain" << false;
    QTest::newRow("our key, other tables") << "foreign" << false;
    QTest::newRow("truncated on a page boundary") << "cut-page" << false;
    QTest::newRow("truncated mid-page") << "cut-odd" << false;
    QTest::newRow("not a database at all") << "text" << true;
}

void TestDataMaintenance::restoreRefusesFilesNotOurs()
{
    SKIP_ON_SERVER("the restore replaces the data file");
    QFETCH(QString, kind);
    QFETCH(bool, asksForKey);
    TestDatabase t;
    {
        db::Transaction tx(t.db());
        // Enough members that the backup spans many pages; cutting it in half then leaves a file
        // that still starts like a good one.
        for (int i = 0; i < 3000; ++i)
            addMember(t.db(), QStringLiteral("%1").arg(200000 + i), i, i, i);
        tx.commit();
    }
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(backup(t.db(), kSuper, kKey, folder).ok);
    const QByteArray good = readFile(folder + "/rir.wlb");
    QString file = t.dir() + "/chosen.wlb";
    if (kind == "blank") {
        file = "  ";
    } else if (kind == "folder") {
        file = folder;
    } else if (kind == "missing") {
        file = t.dir() + "/nothing.wlb";
    } else if (kind == "empty") {
        writeFile(file, {});
    } else if (kind == "plain") {
        // An empty key makes an ordinary, unencrypted database file.
        writeFile(file, {});
        t.db().exec("attach database :path as [plain] key ''", {{"path", file}});
        t.db().exec("create table [plain].[accounts] ([id] integer, [name] text)");
        t.db().exec("insert into [plain].[accounts] values (1, 'x')");
        // Detached before the file is read and offered for restore, so that this connection no
        // longer holds it.
        t.db().exec("detach database [plain]");
        // Makes sure the row tests what it claims: the readable header shows that the file really
        // is unencrypted.
        QVERIFY(readFile(file).startsWith("SQLite format 3"));
    } else if (kind == "foreign") {
        db::Database other;
        // The file opens with our key and even has a table of a familiar name, but with a single
        // column and none of the others beside it. A refusal can only come from looking at the
        // layout.
        other.create(file, kKey);
        other.exec("create table [会员信息] ([会员卡号] text)");
        other.close();
    } else if (kind == "cut-page") {
        // Integer division rounds the half down to whole pages of 4096 bytes: a backup of 251
        // pages has 1028096 bytes, half is 514048, and 125 pages or 512000 bytes remain. The cut
        // leaves no partial page to give it away.
        writeFile(file, good.left(good.size() / 2 / 4096 * 4096));
    } else if (kind == "cut-odd") {
        // Half of a whole number of pages is a multiple of 2048, so adding 77 always ends inside a
        // page. With 251 pages the file is cut at 514125 bytes.
        writeFile(file, good.left(good.size() / 2 + 77));
    } else if (kind == "text") {
        writeFile(file, QByteArray(4096, 'z'));
    }
    const QByteArray before = digest(t.path());

    QSignalSpy everything(&t.db().changes(), &Changes::everything);
    ScriptedKeys keys;  // gives up when asked
    const Outcome o = restore(t.db(), kSuper, kKey, file, keys);
    QVERIFY(!o.ok);
    QVERIFY(!o.notice.text.contains("成功"));
    if (kind == "blank") {
        QCOMPARE(o.notice.text, QStringLiteral("恢复文件名称不能为空！"));
        QCOMPARE(o.focus, QStringLiteral("恢复文件"));
    }
    if (kind == "folder") {
        QVERIFY2(o.notice.text.contains(QStringLiteral("所选的是一个文件夹，不是备份文件")), qPrintable(o.notice.text));
        QVERIFY(!o.notice.text.contains(QStringLiteral("不存在")));
    }
    QVERIFY(keys.questions.isEmpty());  // nothing to replace with
    // Both sides are negated alike: for the text row the list has an entry, so isEmpty is false
    // and so is the expected value; in the other rows both are true.
    QCOMPARE(keys.asked.isEmpty(), !asksForKey);
    QCOMPARE(everything.count(), 0);
    QCOMPARE(digest(t.path()), before);
    QVERIFY(!QFileInfo::exists(beforeRestoreFile(t.path())));
    QVERIFY(!QFileInfo::exists(t.path() + ".restoring"));
    QVERIFY(t.db().isOpen());
    // The 3000 members added above and the one that a new test database already holds.
    QCOMPARE(count(t.db(), "会员信息"), 3001);
}

void TestDataMaintenance::restoreOfABackupMadeBeforeAKeyChange()
{
    SKIP_ON_SERVER("the data file key");
    TestDatabase t;
    // The settings file lives in a folder of its own, so the test touches neither the user's
    // settings nor the listing of the data folder.
    QTemporaryDir iniDir;
    settings::Ini ini(iniDir.filePath("wolan-salon.INI"));
    QVERIFY(ini.setDatabaseKey(kKey));
    addMember(t.db(), "100001", 250, 12, 300);
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(backup(t.db(), kSuper, kKey, folder).ok);
    const QString newKey = "brand-new-key-2027";
    QVERIFY(changeKey(t.db(), ini, kSuper, newKey, newKey).ok);
    // Added after the backup, so this member must vanish while 100001 returns. That is why the
    // count of the two cards below is 1.
    addMember(t.db(), "100002", 1, 1, 1);

    // A wrong answer is asked again; the right one restores.
    ScriptedKeys keys({"not-the-key", kKey});
    // The current key comes from the settings, which hold the new one by now. It does not open the
    // old backup, and only then is the user asked.
    const Outcome o = restore(t.db(), kSuper, ini.databaseKey(), folder + "/rir.wlb", keys);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(keys.asked, (QList<bool>{false, true}));
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号] in ('100001','100002')"), 1);
    // The restored file has the current key: it opens after a restart.
    t.db().close();
    // The restore has to put the restored file under the current key. Left under the old key, the
    // file would be locked at the next start, which uses the key from the settings.
    QVERIFY(inspect(t.path(), newKey).ok());
    QCOMPARE(inspect(t.path(), kKey).state, FileState::Locked);
    // The backup itself keeps the key it was made with.
    QVERIFY(inspect(folder + "/rir.wlb", kKey).ok());

    // Giving up leaves the data file alone.
    db::Database &d = t.db();
    // The connection was closed for the inspections above and needs the new key now.
    d.open(t.path(), newKey);
    const QByteArray before = digest(t.path());
    ScriptedKeys none;
    QVERIFY(!restore(d, kSuper, newKey, folder + "/rir.wlb", none).ok);
    // One prompt and no more: giving up ends the restore, it is not treated as a wrong answer to
    // be asked again.
    QCOMPARE(none.asked.size(), 1);
    QCOMPARE(digest(t.path()), before);
}

// ---- compaction --------------------------------------------------------------

void TestDataMaintenance::compactionShrinksAndKeepsEveryRow()
{
    SKIP_ON_SERVER("the compaction rewrites the data file");
    TestDatabase t;
    {
        db::Transaction tx(t.db());
        // 4000 members with a bill each, so 8000 bill lines. Every 50th bill is hung, from i = 0
        // to 3950, which makes 80 rows in 挂帐单.
        for (int i = 0; i < 4000; ++i) {
            addMember(t.db(), QStringLiteral("%1").arg(300000 + i), i * 1.25, i, i * 2.5);
            // The number is padded to a fixed width, i = 7 giving 202612000007, so that text order
            // equals number order; the deletion below depends on it.
            addBill(t.db(), QStringLiteral("2026120%1").arg(i, 5, 10, QLatin1Char('0')),
                    QStringLiteral("%1").arg(300000 + i), i % 50 == 0, 10 + i);
        }
        tx.commit();
    }
    // Compared as text, 202612000299 sorts before 2026120003 and 202612000300 after it, being the
    // same characters with more behind. So the lines of bills 0 to 299 stay, 600 of 8000, and the
    // rest leaves the empty space that the compaction should give back.
    t.db().exec("delete from [消费商品] where [消费编号] > '2026120003'");
    // Of the members added here, cards 300000 to 300100 stay, 101 of them.
    t.db().exec("delete from [会员信息] where [会员卡号] > '300100'");
    t.db().exec("analyze");  // the planner's statistics go along, in the engine's own table
    // Flattens the statistics into one ordered string. The index name is null for a table without
    // one, and joining a null would make the whole entry null and drop it from group_concat, hence
    // the coalesce.
    const QString stats = "select group_concat([tbl]||'/'||coalesce([idx],'')||'/'||[stat], ';') from "
                          "(select * from [sqlite_stat1] order by [tbl],[idx])";
    const QString statsBefore = t.db().scalar(stats).toString();
    QVERIFY(!statsBefore.isEmpty());
    const qint64 sizeBefore = QFileInfo(t.path()).size();
    const QMap<QString, QString> before = contents(t.db());

    QSignalSpy everything(&t.db().changes(), &Changes::everything);
    int ran = 0;
    ProgressLog progress;
    // The compaction hands its long work to this runner. Here the work is done on the spot and
    // counted; a runner that returned without calling it would leave nothing copied.
    const Outcome o = compact(t.db(), kSuper, kKey, [&ran](const std::function<void()> &work) {
        ++ran;
        work();
    }, &progress);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(o.notice.text, QStringLiteral("恭喜，您已经压缩数据成功！"));
    QCOMPARE(ran, 1);
    // One step per table, forward only and stoppable, then the check to the end, not stoppable.
    QStringList copied;
    // The prefix is 8 characters long, colon included, so mid(8) leaves the bare table name.
    // Reports about anything but the copying of a table are passed over.
    for (const ProgressLog::Step &s : progress.steps)
        if (s.what.startsWith(QStringLiteral("正在复制数据表：")))
            copied << s.what.mid(8);
    // Both lists are sorted because the order of copying is not the point. Comparing whole lists
    // catches a table that was left out as well as one reported twice.
    QStringList tables = schema::tableNames();
    tables.sort();
    copied.sort();
    QCOMPARE(copied, tables);
    // Equal step numbers in a row are allowed, as one step may be reported more than once; going
    // back is not.
    for (int i = 1; i < progress.steps.size(); ++i)
        QVERIFY(progress.steps[i].step >= progress.steps[i - 1].step);
    QVERIFY(progress.steps.first().cancellable);
    QCOMPARE(progress.steps.last().step, progress.steps.last().steps);
    QVERIFY(!progress.steps.last().cancellable);
    QCOMPARE(everything.count(), 1);
    QVERIFY(t.db().isOpen());
    const qint64 sizeAfter = QFileInfo(t.path()).size();
    QVERIFY2(sizeAfter < sizeBefore / 2, qPrintable(QStringLiteral("%1 -> %2").arg(sizeBefore).arg(sizeAfter)));
    const QMap<QString, QString> after = contents(t.db());
    // A table missing from the copy yields an empty string from value(), which matches none of the
    // strings built from a row count.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(after.value(it.key()), it.value());
    QVERIFY(!QFileInfo::exists(compactionFile(t.path())));
    QCOMPARE(t.db().scalar(stats).toString(), statsBefore);
    QCOMPARE(t.db().schemaVersion(), schema::currentVersion());
    QCOMPARE(modeOf(t.path()), kOwnerOnly);
    QVERIFY(inspect(t.path(), kKey).ok());
    // Generated keys go on where they were.
    const qint64 lastHang = t.db().scalar("select max([编号]) from [挂帐单]").toLongLong();
    t.db().exec("delete from [挂帐单] where [编号]=:bh", {{"bh", lastHang}});
    t.db().exec("insert into [挂帐单] ([挂帐单号]) values('x')");
    QCOMPARE(t.db().lastInsertId(), lastHang + 1);
}

void TestDataMaintenance::compactionFailureLeavesTheFile_data()
{
    QTest::addColumn<QString>("block");
    QTest::newRow("rir1.wld is a folder") << "folder";
    QTest::newRow("data folder not writable") << "read-only";
}

void TestDataMaintenance::compactionFailureLeavesTheFile()
{
    SKIP_ON_SERVER("the compaction rewrites the data file");
    QFETCH(QString, block);
    if (block == "read-only" && runningAsRoot())
        QSKIP("root writes into a folder without write permission; the folder row fails the write another way");
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    const QString work = compactionFile(t.path());
    // The work file's name is taken by a folder. The entry inside it means it cannot be swept away
    // as an empty leftover either, so the compaction has to give up.
    if (block == "folder")
        QVERIFY(QDir().mkpath(work + "/inside"));
    else
        QVERIFY(QFile::setPermissions(t.dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray before = digest(t.path());

    QSignalSpy everything(&t.db().changes(), &Changes::everything);
    const Outcome o = compact(t.db(), kSuper, kKey);
    // Put back before the first check, because a failing check returns at once and the temporary
    // folder could then not be removed.
    QFile::setPermissions(t.dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!o.ok);
    // Only the start is compared, leaving room for the reason of the particular failure after it.
    QVERIFY(o.notice.text.startsWith(QStringLiteral("压缩失败,可能是其它程序也打开了此数据库，请退出其它程序后再试。")));
    QCOMPARE(o.notice.icon, Icon::Warning);
    QCOMPARE(everything.count(), 0);
    QCOMPARE(digest(t.path()), before);
    QVERIFY(t.db().isOpen());
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号]='100001'"), 1);
    // A folder that happens to bear the work file's name belongs to someone else and must outlive
    // the failed attempt.
    if (block == "folder")
        QVERIFY(QFileInfo(work).isDir());
}

void TestDataMaintenance::compactionStoppedLeavesTheFile_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("at the first table") << schema::tableNames().first();
    // The latest moment to stop: the copy is nearly complete, yet it must be dropped and the data
    // file left in place.
    QTest::newRow("at the last table") << schema::tableNames().last();
}

void TestDataMaintenance::compactionStoppedLeavesTheFile()
{
    SKIP_ON_SERVER("the compaction rewrites the data file");
    QFETCH(QString, table);
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    addBill(t.db(), "20261201001", "100001", true);
    const QByteArray before = digest(t.path());
    QSignalSpy everything(&t.db().changes(), &Changes::everything);
    ProgressLog progress;
    progress.stopAt = table;
    const Outcome o = compact(t.db(), kSuper, kKey, {}, &progress);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, msg::kCompactStopped);
    // Stopping was the user's own choice, so it is reported as information and not with the
    // warning icon of a failure.
    QCOMPARE(o.notice.icon, Icon::Information);
    QCOMPARE(everything.count(), 0);
    QVERIFY(progress.steps.last().cancellable);  // never told of a step it could not stop
    QCOMPARE(digest(t.path()), before);
    QVERIFY(!QFileInfo::exists(compactionFile(t.path())));
    QVERIFY(t.db().isOpen());
    QCOMPARE(count(t.db(), "挂帐单"), 1);
}

// ---- clean-up ------------------------------------------------------------------

void TestDataMaintenance::cleanUpKeepsMembersBalancesAndHangBills()
{
    SKIP_ON_SERVER("the clean-up runs on its own connection to the data file");
    TestDatabase t;
    db::Database &d = t.db();
    addMember(d, "100001", 250, 12, 300);
    addMember(d, "100002", 80.5, 3, 40);
    d.exec("insert into [会员充值] ([会员卡号],[交费日期],[交费金额],[实际到账]) values('100001','2026-11-01 00:00:00',200,200)");
    addBill(d, "20261201001", "100001", false);
    // The bill that has to survive. It belongs to the other member, so its rows are easy to tell
    // from those of the paid bill that goes.
    addBill(d, "20261201002", "100002", true, 66);
    d.exec("insert into [兑换商品记录] ([会员卡号],[兑换日期],[商品编号],[兑换数量]) values('100001','2026-12-01 00:00:00','00001',1)");
    d.exec("insert into [商品进退单] ([日期],[商品编号],[数量]) values('2026-12-01 00:00:00','00001',5)");
    d.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间]) values('100001','年卡','2027-01-01 00:00:00')");
    // A one-time reminder in the same table as the birthday rows: the clean-up must choose by the
    // kind of reminder and not empty the table.
    d.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式]) "
           "values('100001','某人','1:未联系','1:一次性','2026-12-24')");
    // Bookings of yesterday, today and tomorrow, each with a service.
    for (int day = -1; day <= 1; ++day) {
        // The number is the day plus one, so yesterday is B0, today B1 and tomorrow B2.
        const QString n = QStringLiteral("B%1").arg(day + 1);
        d.exec("insert into [预约记录] ([预约编号],[会员卡号],[预约日期]) values(:n,'100001',:d)",
               {{"n", n}, {"d", db::dateText(QDate::currentDate().addDays(day))}});
        d.exec("insert into [预约项目] ([预约编号],[商品编号]) values(:n,'S1')", {{"n", n}});
    }
    // Turns the figures the clean-up must not touch into one ordered string, such as
    // 100002:80.5:3:40 for the second member, so that one comparison covers all members.
    const auto balances = [&d] {
        QStringList out;
        const db::Rows r = d.query("select [会员卡号],[卡内余额],[会员积分],[累计消费] from [会员信息] order by [会员卡号]");
        for (const QVariantList &row : r.rows)
            out << row.at(0).toString() + ':' + row.at(1).toString() + ':' + row.at(2).toString() + ':' + row.at(3).toString();
        return out.join(',');
    };
    const QString membersBefore = balances();

    QSignalSpy everything(&d.changes(), &Changes::everything);
    const Outcome o = cleanUp(d, kSuper, kKey);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(o.notice.text, QStringLiteral("数据清理完毕！"));
    QCOMPARE(everything.count(), 1);

    QCOMPARE(count(d, "到期提醒"), 0);
    QCOMPARE(count(d, "兑换商品记录"), 0);
    QCOMPARE(count(d, "商品进退单"), 0);
    // Kept: the birthday rows, the hung record with its lines and its share.
    QCOMPARE(count(d, "事件提醒"), 2);
    QCOMPARE(count(d, "事件提醒", "[提醒方式]<>'5:生日提醒'"), 0);
    // Of the two bills the paid one goes, with its two lines and its commission share. What stays
    // is one bill, two lines and one share, and the second check of each pair shows that they
    // belong to the hung bill.
    QCOMPARE(count(d, "会员消费"), 1);
    QCOMPARE(count(d, "会员消费", "[消费编号]='20261201002'"), 1);
    QCOMPARE(count(d, "消费商品"), 2);
    QCOMPARE(count(d, "消费商品", "[消费编号]='20261201002'"), 2);
    QCOMPARE(count(d, "员工提成"), 1);
    QCOMPARE(count(d, "员工提成", "[消费编号]='20261201002'"), 1);
    QCOMPARE(count(d, "挂帐单"), 1);
    QCOMPARE(count(d, "会员充值"), 1);
    QCOMPARE(balances(), membersBefore);
    // No days chosen: the appointment book keeps every booking with its services.
    QCOMPARE(count(d, "预约记录"), 3);
    QCOMPARE(count(d, "预约项目"), 3);

    // The hang bill is taken up with its lines.
    const auto customer = consumption::readCustomer(d, "100002");
    QVERIFY(customer);
    // The clean-up left a single row in 挂帐单, so no condition is needed to find it.
    const qint64 hangRow = d.scalar("select [编号] from [挂帐单]").toLongLong();
    const consumption::BillOpening opened = consumption::takeUpHang(d, kSuper, *customer, hangRow);
    QVERIFY2(opened.outcome.ok, qPrintable(opened.outcome.notice.text));
    QVERIFY(opened.bill);
    QCOMPARE(opened.bill->number, QStringLiteral("20261201002"));
    // Two lines of 33. A clean-up that had taken a line of the hung bill would show up in this
    // total.
    QCOMPARE(opened.bill->amountTotal, num::Money::yuan(66));
    // Taking the bill up puts its lines into the table of the bill being worked on.
    QCOMPARE(count(d, "临时消费商品"), 2);
}

void TestDataMaintenance::cleanUpIsOneTransaction()
{
    SKIP_ON_SERVER("the clean-up runs on its own connection to the data file");
    TestDatabase t;
    db::Database &d = t.db();
    addMember(d, "100001", 250, 12, 300);
    // The paid bill supplies the row in 员工提成. A trigger in SQLite fires per row, so with nothing
    // to delete there the refusal would never happen.
    addBill(d, "20261201001", "100001", false);
    d.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间]) values('100001','年卡','2027-01-01 00:00:00')");
    // The last table refuses its deletion, as a full disk or a damaged page would.
    createFailingTrigger(d, "create trigger [refuse] before delete on [员工提成] begin select raise(abort, 'disk I/O error'); end");
    const QMap<QString, QString> before = contents(d);

    QSignalSpy everything(&d.changes(), &Changes::everything);
    const Outcome o = cleanUp(d, kSuper, kKey);
    QVERIFY(!o.ok);
    QVERIFY(o.notice.text.contains("disk I/O error"));
    QCOMPARE(everything.count(), 0);
    // Compares all tables, including those emptied before the refusal: they must be full again,
    // which only a rollback of the whole clean-up achieves.
    QCOMPARE(contents(d), before);
}

namespace {

// Bookings B-3 .. B1 on the days today-3 .. today+1, two services each; one
// dated with its time of day as an older copy may hold it.
void addBookings(db::Database &d)
{
    const QDate today = QDate::currentDate();
    for (int day = -3; day <= 1; ++day) {
        const QString n = QStringLiteral("B%1").arg(day);
        // Two days ago is stored as 15:30 on that day, the other days as plain dates. A range that
        // ended at the first moment of its last day would miss this booking.
        const QString date = day == -2 ? db::dateTimeText(QDateTime(today.addDays(day), QTime(15, 30)))
                                       : db::dateText(today.addDays(day));
        d.exec("insert into [预约记录] ([预约编号],[会员卡号],[预约日期],[预约状态]) values(:n,'100001',:d,'已预约')",
               {{"n", n}, {"d", date}});
        d.exec("insert into [预约项目] ([预约编号],[商品编号]) values(:n,'S1')", {{"n", n}});
        d.exec("insert into [预约项目] ([预约编号],[商品编号]) values(:n,'S2')", {{"n", n}});
    }
}

QStringList bookingsLeft(const db::Database &d)
{
    QStringList out;
    // Oldest first, the order in which the data rows list the bookings they expect.
    const db::Rows r = d.query("select [预约编号] from [预约记录] order by [预约日期]");
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, "预约编号");
    return out;
}

}  // namespace

void TestDataMaintenance::cleanUpBookingsOfTheChosenDays_data()
{
    QTest::addColumn<int>("from");  // days from today
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("refusal");
    const QStringList all{"B-3", "B-2", "B-1", "B0", "B1"};
    QTest::newRow("days gone by") << -3 << -1 << QStringList{"B0", "B1"} << QString();
    // Both ends are the same day, and the booking on it has a time of 15:30, so the whole day has
    // to count and not just its start.
    QTest::newRow("one day, booked at a time of day") << -2 << -2 << QStringList{"B-3", "B-1", "B0", "B1"}
                                                      << QString();
    QTest::newRow("the ends count whole") << -1 << 0 << QStringList{"B-3", "B-2", "B1"} << QString();
    QTest::newRow("a range of no booking") << -30 << -10 << all << QString();
    // With the ends swapped the command refuses instead of reading the range the other way round,
    // and the other clean-up does not run either.
    QTest::newRow("reversed") << -1 << -3 << all << msg::kBookingDaysReversed;
}

void TestDataMaintenance::cleanUpBookingsOfTheChosenDays()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, left);
    QFETCH(QString, refusal);
    TestDatabase t;
    db::Database &d = t.db();
    addMember(d, "100001", 250, 12, 300);
    addBookings(d);
    d.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间]) values('100001','年卡','2027-01-01 00:00:00')");
    const QDate today = QDate::currentDate();
    // The empty braces stand for the runner; without one the command does the work itself. The
    // last argument adds the bookings of the chosen days to the usual clean-up.
    const Outcome o = cleanUp(d, kSuper, kKey, {}, BookingDays{today.addDays(from), today.addDays(to)});
    if (!refusal.isEmpty()) {
        QVERIFY(!o.ok);
        QCOMPARE(o.notice.text, refusal);
        QCOMPARE(count(d, "到期提醒"), 1);  // refused before anything went
    } else {
        QVERIFY2(o.ok, qPrintable(o.notice.text));
        QCOMPARE(count(d, "到期提醒"), 0);
    }
    QCOMPARE(bookingsLeft(d), left);
    // Each booking left keeps its two services; nothing is left of the others.
    QCOMPARE(count(d, "预约项目"), 2 * left.size());
    // The number of services alone could be right with the wrong ones deleted; this makes sure
    // that none is left without its booking.
    QCOMPARE(count(d, "预约项目", "[预约编号] not in (select [预约编号] from [预约记录])"), 0);
}

void TestDataMaintenance::cleanUpBookingsIsOneTransaction()
{
    TestDatabase t;
    db::Database &d = t.db();
    addMember(d, "100001", 250, 12, 300);
    addBill(d, "20261201001", "100001", false);
    addBookings(d);
    // The services go first; the bookings themselves then refuse to go.
    createFailingTrigger(d, "create trigger [refuse] before delete on [预约记录] begin select raise(abort, 'disk I/O error'); end");
    const QDate today = QDate::currentDate();
    const Outcome o = cleanUp(d, kSuper, kKey, {}, BookingDays{today.addDays(-3), today});
    QVERIFY(!o.ok);
    QVERIFY2(o.notice.text.contains("disk I/O error"), qPrintable(o.notice.text));
    // The paid bill, its lines and its share are part of the ordinary clean-up. They have to be
    // back as well, because the bookings go in the same transaction.
    QCOMPARE(count(d, "会员消费"), 1);
    QCOMPARE(count(d, "消费商品"), 2);
    QCOMPARE(count(d, "员工提成"), 1);
    QCOMPARE(count(d, "预约记录"), 5);
    // Five bookings with two services each: the services had already been deleted when the trigger
    // refused, so 10 proves the rollback.
    QCOMPARE(count(d, "预约项目"), 10);
}

// ---- the key -------------------------------------------------------------------

void TestDataMaintenance::keyChangeRefusals_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("again");
    QTest::addColumn<bool>("environment");
    QTest::addColumn<QString>("message");
    // The key is acceptable here, so only the operator can be the reason. The other rows likewise
    // aim at one rule each.
    QTest::newRow("not the super user") << "张三" << "goodkey-2027" << "goodkey-2027" << false
                                        << "只有超级用户可执行此功能！";
    QTest::newRow("empty") << kSuper << "" << "" << false << "新密码不能为空！";
    // Seven characters, one short of the minimum of 8.
    QTest::newRow("too short") << kSuper << "abc1234" << "abc1234" << false << "数据库密码至少要 8 个字符！";
    // Both entries are long enough by themselves and differ in the last digit only.
    QTest::newRow("typed differently") << kSuper << "goodkey-2027" << "goodkey-2028" << false
                                       << "两次输入的新密码不一致！";
    QTest::newRow("key from the environment") << kSuper << "goodkey-2027" << "goodkey-2027" << true
                                              << msg::kKeyFromEnvironment;
}

void TestDataMaintenance::keyChangeRefusals()
{
    SKIP_ON_SERVER("the data file key");
    QFETCH(QString, op);
    QFETCH(QString, key);
    QFETCH(QString, again);
    QFETCH(bool, environment);
    QFETCH(QString, message);
    TestDatabase t;
    QTemporaryDir iniDir;
    settings::Ini ini(iniDir.filePath("wolan-salon.INI"));
    if (environment)
        qputenv("WOLAN_DB_KEY", kKey.toUtf8());
    const Outcome o = changeKey(t.db(), ini, op, key, again);
    // Cleared straight after the call and before any check, since a failing check would return and
    // leave the variable set.
    qunsetenv("WOLAN_DB_KEY");
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    // A refusal comes before anything is written: not even a pending key may have reached the
    // settings file, which does not exist yet at this point.
    QVERIFY(!QFileInfo::exists(ini.path()));
    t.db().close();
    QVERIFY(inspect(t.path(), kKey).ok());
}

void TestDataMaintenance::keyChangeThenRestart()
{
    SKIP_ON_SERVER("the data file key");
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    QTemporaryDir iniDir;
    const QString iniPath = iniDir.filePath("wolan-salon.INI");
    settings::Ini ini(iniPath);
    const QString newKey = "salon-key-2027";
    // No key was stored in the settings beforehand, so the change has to create the file with the
    // new key in it.
    const Outcome o = changeKey(t.db(), ini, kSuper, newKey, newKey);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(o.notice.text, msg::kKeyDone);
    // The connection goes on working, and the settings file holds the key, privately.
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号]='100001'"), 1);
    QCOMPARE(modeOf(iniPath), kOwnerOnly);
    t.db().close();

    // A restart reads the key from the settings file.
    settings::Ini restarted(iniPath);
    QCOMPARE(restarted.databaseKey(), newKey);
    db::Database d;
    // This form of inspect leaves the file open in the connection passed to it, and the count
    // below uses that connection.
    QVERIFY(inspect(d, t.path(), restarted.databaseKey()).ok());
    QCOMPARE(count(d, "会员信息", "[会员卡号]='100001'"), 1);
    d.close();
    QCOMPARE(inspect(t.path(), kKey).state, FileState::Locked);
}


// ---- new behaviour ------------------------------------------------------------

void TestDataMaintenance::backupMakesTheDefaultFolderOnly()
{
    SKIP_ON_SERVER("the backup copies the data file");
    TestDatabase t;
    // Neither program nor backup exists yet, so the whole path has to be made.
    const QString byDefault = t.dir() + "/program/backup";
    Outcome o = backup(t.db(), kSuper, kKey, QDir::toNativeSeparators(byDefault), byDefault);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QVERIFY(inspect(byDefault + "/rir.wlb", kKey).ok());
    // A typed folder that is missing is a slip, not a folder to make.
    const QString typed = t.dir() + "/program/bakcup";
    o = backup(t.db(), kSuper, kKey, typed, byDefault);
    QVERIFY(!o.ok);
    QVERIFY(o.notice.text.contains(QStringLiteral("备份路径不存在")));
    QVERIFY(!QFileInfo::exists(typed));
}

void TestDataMaintenance::eachCommandChecksItsGrant_data()
{
    QTest::addColumn<QString>("function");
    // The function names are those stored with the grants, and the refusal text repeats them, so a
    // row needs no message of its own.
    QTest::newRow("backup") << "数据备份";
    QTest::newRow("restore") << "数据恢复";
    QTest::newRow("compaction") << "数据压缩";
    QTest::newRow("clean-up") << "数据清理";
}

void TestDataMaintenance::eachCommandChecksItsGrant()
{
    SKIP_ON_SERVER("the backup, restore and compaction of the data file");
    QFETCH(QString, function);
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    addBill(t.db(), "20261201001", "100001", false);
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(backup(t.db(), kSuper, kKey, folder).ok);
    // Makes the data differ from the backup. If a refused command ran all the same, a restore
    // would lose this bill, a backup would change the saved copy and a clean-up would remove both
    // bills.
    addBill(t.db(), "20261201002", "100001", false);
    addClerkWithout(t.db(), "张三", function);
    const QByteArray saved = digest(folder + "/rir.wlb");

    // Another grant taken away does not stop this command.
    addClerkWithout(t.db(), "李四", function == "数据备份" ? "数据恢复" : "数据备份");
    ScriptedKeys keys;
    auto run = [&](const QString &op) {
        if (function == "数据备份")
            return backup(t.db(), op, kKey, folder);
        if (function == "数据恢复")
            return restore(t.db(), op, kKey, folder + "/rir.wlb", keys);
        if (function == "数据压缩")
            return compact(t.db(), op, kKey);
        return cleanUp(t.db(), op, kKey);
    };
    // Taken after both clerks are in, since adding them changes the file too.
    const QByteArray withClerks = digest(t.path());
    const Outcome refused = run("张三");
    QVERIFY(!refused.ok);
    QCOMPARE(refused.notice.text, QStringLiteral("对不起，您无权进行") + function + QStringLiteral("操作！"));
    QCOMPARE(refused.notice.icon, Icon::Error);
    QCOMPARE(digest(t.path()), withClerks);
    QCOMPARE(digest(folder + "/rir.wlb"), saved);
    QVERIFY(keys.questions.isEmpty());
    QCOMPARE(count(t.db(), "会员消费"), 2);

    // Comes last, because this run really does change the files compared above.
    const Outcome allowed = run("李四");
    QVERIFY2(allowed.ok, qPrintable(allowed.notice.text));
}

void TestDataMaintenance::leftoversOfOurOwnNamesOnly_data()
{
    QTest::addColumn<QString>("at");
    QTest::newRow("next backup") << "backup";
    QTest::newRow("next exit backup") << "exit";
    QTest::newRow("next restore") << "restore";
    QTest::newRow("next compaction") << "compaction";
    QTest::newRow("start-up") << "start-up";
}

void TestDataMaintenance::leftoversOfOurOwnNamesOnly()
{
    SKIP_ON_SERVER("the temporary names next to the data file");
    QFETCH(QString, at);
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(backup(t.db(), kSuper, kKey, folder).ok);
    const QString data = t.dir();  // the data file's folder
    // What killed runs leave, and neighbours that only look alike.
    const QStringList backupLeftovers{".rir.wlb.Ab3xYz", ".rir261221.wlb.q9W2e1", ".rir.dump.Qw3rTy"};
    const QStringList dataLeftovers{"rir.wld.restoring", "rir.wld.restoring-journal", ".rir.wld.restoring.Zx81Qa",
                                    ".rir.wld.before-restore.k2L9mN", "rir1.wld", "rir1.wld-journal"};
    // Each name misses the form in one respect, for example eight or three characters at the end,
    // no leading dot, a date of five digits or a base name that is not ours. rir261221.wlb is a
    // finished exit backup and must stay for that reason.
    const QStringList foreign{"notes.txt", ".rir.wlb.toolong1", ".rir.wlb.abc", "rir.wlb.Ab3xYz", ".rir26122.wlb.q9W2e1",
                              ".other.wlb.Ab3xYz", "rir.wlb.bak", "rir261221.wlb", "rir.dump", ".rir261221.dump.Qw3rTy"};
    // The data folder has near misses too. The file kept by an earlier restore is among them: it
    // is the user's way back and not rubbish.
    const QStringList foreignData{"notes.txt", "rir.wld.before-restore", "rir2.wld", "rir.wld.restoring.bak",
                                  "xrir1.wld", ".rir.wld.Ab3xYz"};
    // Planted after the first backup, which would otherwise have swept some of them before the
    // command under test ran.
    for (const QString &n : backupLeftovers + foreign)
        writeFile(folder + "/" + n, QByteArray(8192, 'x'));
    for (const QString &n : dataLeftovers + foreignData)
        writeFile(data + "/" + n, QByteArray(8192, 'x'));
    const QByteArray neighbour = digest(data + "/rir.wld.before-restore");

    // Each command clears just the folder it works in. The flags say which one that is, and the
    // checks below want the leftovers in the other folder to be still there.
    bool backupFolderSwept = false, dataFolderSwept = false;
    if (at == "backup") {
        QVERIFY(backup(t.db(), kSuper, kKey, folder).ok);
        backupFolderSwept = true;
    } else if (at == "exit") {
        // The exit backup works on the path of the data file and not on a connection, so the file
        // is closed first, as it would be when the program ends.
        t.db().close();
        QVERIFY(autoBackup(folder, t.path(), QDate(2026, 12, 21)));
        backupFolderSwept = true;
    } else if (at == "restore") {
        ScriptedKeys keys;
        const Outcome o = restore(t.db(), kSuper, kKey, folder + "/rir.wlb", keys);
        QVERIFY2(o.ok, qPrintable(o.notice.text));
        dataFolderSwept = true;
    } else if (at == "compaction") {
        const Outcome o = compact(t.db(), kSuper, kKey);
        QVERIFY2(o.ok, qPrintable(o.notice.text));
        dataFolderSwept = true;
    } else {
        t.db().close();
        QTemporaryDir iniDir;
        settings::Ini ini(iniDir.filePath("wolan-salon.INI"));
        // Opening the data file at start-up takes the key from the settings, so it has to be
        // stored there first.
        QVERIFY(ini.setDatabaseKey(kKey));
        db::Database d;
        QVERIFY(openDataFile(d, ini, t.path()).ok());
        QCOMPARE(count(d, "会员信息", "[会员卡号]='100001'"), 1);
        dataFolderSwept = true;
    }
    const QStringList inBackup = entries(folder), inData = entries(data);
    for (const QString &n : backupLeftovers)
        QCOMPARE(inBackup.contains(n), !backupFolderSwept);
    for (const QString &n : dataLeftovers)
        QVERIFY2(inData.contains(n) != dataFolderSwept, qPrintable(n));
    for (const QString &n : foreign)
        QVERIFY2(inBackup.contains(n), qPrintable(n));
    for (const QString &n : foreignData) {
        if (n == "rir.wld.before-restore" && at == "restore")
            continue;  // the restore keeps the replaced file under this name
        QVERIFY2(inData.contains(n), qPrintable(n));
    }
    if (at != "restore")
        QCOMPARE(digest(data + "/rir.wld.before-restore"), neighbour);
}

void TestDataMaintenance::restoreAsksBeforeReplacing()
{
    SKIP_ON_SERVER("the restore replaces the data file");
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(backup(t.db(), kSuper, kKey, folder).ok);
    const QString file = folder + "/rir.wlb";
    // A fixed modification time, so that the question can be compared word for word. The seconds
    // are there to show that the text leaves them out: 18:30:05 appears as 18:30.
    const QDateTime made(QDate(2026, 12, 20), QTime(18, 30, 5));
    {
        // The block closes the file again before the restore reads it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(made, QFileDevice::FileModificationTime));
    }
    addMember(t.db(), "100002", 1, 1, 1);
    const QByteArray before = digest(t.path());

    // No key is prepared and the replacement is declined. The key is not needed anyway, as the
    // backup was made with the current one.
    ScriptedKeys no({}, false);
    const Outcome o = restore(t.db(), kSuper, kKey, file, no);
    QVERIFY(!o.ok);
    QVERIFY(!o.hasMessage());  // the user said no: nothing more to say
    QCOMPARE(no.questions, QStringList{QStringLiteral("将用 ") + QDir::toNativeSeparators(file) +
                                       QStringLiteral(" (2026-12-20 18:30) 替换当前数据，替换前的数据另存为 "
                                                      "rir.wld.before-restore。是否继续？")});
    QCOMPARE(digest(t.path()), before);
    QVERIFY(!QFileInfo::exists(t.path() + ".restoring"));
    QVERIFY(!QFileInfo::exists(beforeRestoreFile(t.path())));
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号]='100002'"), 1);

    ScriptedKeys yes;
    QVERIFY(restore(t.db(), kSuper, kKey, file, yes).ok);
    QCOMPARE(yes.questions.size(), 1);
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号]='100002'"), 0);
}

void TestDataMaintenance::restoreOntoAFullDiskSaysSo()
{
    SKIP_ON_SERVER("the restore replaces the data file");
    QVERIFY(fileErrorText(ENOSPC).contains(QStringLiteral("磁盘空间已满")));
    // An exhausted quota is a different error to the system but the same thing to the user, so
    // both give the same words.
    QVERIFY(fileErrorText(EDQUOT).contains(QStringLiteral("磁盘空间已满")));
    TestDatabase t;
    fillUp(t.db());
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(backup(t.db(), kSuper, kKey, folder).ok);
    // Guards the test itself: a backup that fitted under the limit of 64 KiB would be copied
    // without trouble and nothing would fail.
    QVERIFY(QFileInfo(folder + "/rir.wlb").size() > 256 * 1024);
    addMember(t.db(), "100002", 1, 1, 1);
    const QByteArray before = digest(t.path());

    Outcome o;
    ScriptedKeys keys;
    {
        // The block lifts the limit before the checks, and above all before the second restore
        // below, which needs the room.
        FullDisk full(64 * 1024);
        o = restore(t.db(), kSuper, kKey, folder + "/rir.wlb", keys);
    }
    QVERIFY(!o.ok);
    // A write past the process's file size limit fails with EFBIG, so that error has to lead to
    // the same message as a full disk.
    QVERIFY2(o.notice.text.contains(QStringLiteral("磁盘空间已满")), qPrintable(o.notice.text));
    // The backup was readable; the trouble was in writing. Blaming the reading would make the user
    // distrust a good backup.
    QVERIFY(!o.notice.text.contains(QStringLiteral("不能读取")));
    QVERIFY(!o.notice.text.contains(QStringLiteral("Unknown error")));
    QCOMPARE(digest(t.path()), before);
    // Just the backup folder and the data file: neither the half-written copy nor a before-restore
    // file may remain.
    QCOMPARE(entries(t.dir()), (QStringList{"backup", "rir.wld"}));
    QVERIFY(t.db().isOpen());
    QCOMPARE(count(t.db(), "会员信息", "[会员卡号]='100002'"), 1);
    // With room again the same backup restores.
    QVERIFY(restore(t.db(), kSuper, kKey, folder + "/rir.wlb", keys).ok);
}

void TestDataMaintenance::newestBackupOfTheFolders()
{
    QTemporaryDir dir;
    const QString manual = dir.filePath("usb"), onExit = dir.filePath("wlbak"), empty = dir.filePath("none");
    QVERIFY(QDir().mkpath(manual) && QDir().mkpath(onExit) && QDir().mkpath(empty));
    // Age is judged by the modification time, so each file gets a set one. The file has to be open
    // for setFileTime to work.
    auto make = [](const QString &path, const QDateTime &when) {
        writeFile(path, "x");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const QDate day(2026, 12, 21);
    make(manual + "/rir.wlb", QDateTime(day, QTime(9, 0)));
    make(onExit + "/rir261220.wlb", QDateTime(day.addDays(-1), QTime(20, 0)));
    make(onExit + "/rir261221.wlb", QDateTime(day, QTime(19, 45)));
    make(onExit + "/.rir261221.wlb.Ab3xYz", QDateTime(day, QTime(22, 0)));  // a work file, not a backup
    // Newer than all the backups, but not named like one, so it must not win.
    make(onExit + "/notes.txt", QDateTime(day, QTime(23, 0)));

    // The blank path and the empty folder are passed over. Of the rest, 19:45 on the 21st beats
    // 9:00 on the same day and 20:00 on the day before, whichever folder comes first.
    std::optional<BackupFile> found = newestBackup({QString(), empty, manual, onExit});
    QVERIFY(found);
    QCOMPARE(found->path, onExit + "/rir261221.wlb");
    QCOMPARE(backupLabel(*found), QStringLiteral("rir261221.wlb (2026-12-21 19:45)"));
    found = newestBackup({manual});
    QVERIFY(found);
    QCOMPARE(backupLabel(*found), QStringLiteral("rir.wlb (2026-12-21 09:00)"));
    // Neither an empty folder nor a missing one is an error; there is simply no backup to offer.
    QVERIFY(!newestBackup({empty, dir.filePath("missing")}));
}

void TestDataMaintenance::keyChangeThatFailsLeavesTheOldKey_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("the engine gives up without a word") << "silent";
    QTest::newRow("the engine reports an error") << "error";
    QTest::newRow("a full disk") << "full";
}

void TestDataMaintenance::keyChangeThatFailsLeavesTheOldKey()
{
    SKIP_ON_SERVER("the data file key");
    QFETCH(QString, failure);
    TestDatabase t;
    fillUp(t.db());
    QTemporaryDir iniDir;
    const QString iniPath = iniDir.filePath("wolan-salon.INI");
    settings::Ini ini(iniPath);
    QVERIFY(ini.setDatabaseKey(kKey));
    const QString newKey = "salon-key-2027";

    KeyChangeHooks hooks;
    // The hook replaces the engine's rekey. Here it returns normally without having changed
    // anything, so changeKey must not take the lack of an error for success but has to try the new
    // key on the file.
    if (failure == "silent")
        hooks.rekey = [](db::Database &, const QString &) {};
    else if (failure == "error")
        hooks.rekey = [](db::Database &, const QString &) { throw db::Error("database or disk is full"); };
    Outcome o;
    {
        // Optional, so that just one row lowers the limit, and inside the block, so that it is
        // lifted before the checks read and write files again.
        std::optional<FullDisk> full;
        if (failure == "full")
            full.emplace(64 * 1024);  // the settings file fits, the rekey's journal does not
        o = changeKey(t.db(), ini, kSuper, newKey, newKey, hooks);
    }
    QVERIFY(!o.ok);
    QVERIFY2(o.notice.text.startsWith(msg::kKeyNotChanged), qPrintable(o.notice.text));
    QVERIFY(!o.notice.text.contains(QStringLiteral("成功")));
    // The program goes on, on the old key, and the settings say so.
    QVERIFY(t.db().isOpen());
    // The 3000 members of fillUp and the one of a new test database.
    QCOMPARE(count(t.db(), "会员信息"), 3001);
    settings::Ini restarted(iniPath);
    QCOMPARE(restarted.databaseKey(), kKey);
    // A pending key left behind would make the settings speak of a change that did not happen.
    QVERIFY(restarted.pendingDatabaseKey().isEmpty());
    t.db().close();
    db::Database d;
    QVERIFY(openDataFile(d, restarted, t.path()).ok());
    QCOMPARE(inspect(t.path(), newKey).state, FileState::Locked);
}

void TestDataMaintenance::keyChangeKilledAtEachStepStillStarts_data()
{
    QTest::addColumn<int>("step");  // the step after which the process is killed; -1: none
    // Says which key the file has when the process dies. Up to the rekey it is the old one; from
    // then on it is the new one, even while the settings still name the old key and hold the new
    // one as pending.
    QTest::addColumn<bool>("onNewKey");
    QTest::newRow("killed with the pending key written") << int(KeyStep::PendingWritten) << false;
    QTest::newRow("killed after the rekey") << int(KeyStep::Rekeyed) << true;
    QTest::newRow("killed after the proof") << int(KeyStep::Proven) << true;
    QTest::newRow("killed after the settings were confirmed") << int(KeyStep::Confirmed) << true;
    // No step has the number -1, so the hook never strikes and the child has to finish the change
    // by itself.
    QTest::newRow("not killed") << -1 << true;
}

void TestDataMaintenance::keyChangeKilledAtEachStepStillStarts()
{
    SKIP_ON_SERVER("the data file key");
    QFETCH(int, step);
    QFETCH(bool, onNewKey);
    TestDatabase t;
    addMember(t.db(), "100001", 250, 12, 300);
    QTemporaryDir iniDir;
    const QString iniPath = iniDir.filePath("wolan-salon.INI");
    QVERIFY(settings::Ini(iniPath).setDatabaseKey(kKey));
    const QString newKey = "salon-key-2027";
    // Closed before the fork: an SQLite connection must not be carried into a child process. The
    // child opens its own.
    t.db().close();

    // The key change runs in a child process that is killed at the step.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        db::Database d;
        d.open(t.path(), kKey);
        settings::Ini ini(iniPath);
        KeyChangeHooks hooks;
        // SIGKILL cannot be caught and runs no destructors, so whatever had not reached the files
        // by this step is lost, as when the program is ended from outside.
        hooks.reached = [step](KeyStep s) {
            if (int(s) == step)
                ::kill(::getpid(), SIGKILL);
        };
        // The child leaves through _exit, skipping destructors: its copies of the temporary folder
        // objects would otherwise delete the folders the parent still needs. Exit code 3 tells a
        // refused change from a completed one.
        const Outcome o = changeKey(d, ini, kSuper, newKey, newKey, hooks);
        ::_exit(o.ok ? 0 : 3);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    if (step < 0) {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    } else {
        // Confirms that the hook really struck at this step. A child that ended normally would
        // mean that the step was never reached and the row proved nothing.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);
    }

    // The next start opens the file and puts the settings right.
    {
        // The settings are passed along because this start may have to correct them: a pending key
        // that opens the file becomes the key, and one that was never applied is dropped. The
        // block ends both objects before the settings are read afresh.
        settings::Ini ini(iniPath);
        db::Database d;
        const Inspection opened = openDataFile(d, ini, t.path());
        QVERIFY2(opened.ok(), qPrintable(describe(opened, t.path())));
        QCOMPARE(count(d, "会员信息", "[会员卡号]='100001'"), 1);
    }
    settings::Ini after(iniPath);
    // After a death at PendingWritten the old key must still stand; after any later step the new
    // one must, although only from Confirmed on had the child itself settled it.
    QCOMPARE(after.databaseKey(), onNewKey ? newKey : kKey);
    QVERIFY(after.pendingDatabaseKey().isEmpty());
    QVERIFY(inspect(t.path(), after.databaseKey()).ok());
}

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDataMaintenance)
#include "tst_datamaintenance.moc"
