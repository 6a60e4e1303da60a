// The files the program replaces (a backup, the exit backup, the data file
// by a restore or a compaction, the settings), cut off by a power failure
// between any two of their steps. Each operation runs once for real while
// its steps are recorded (core/DurableFile.h); the steps are then replayed on
// a model of the disk with the power going after step k: writes not yet
// synced leave a file half written, and of the folder's changes not yet
// synced only an early part (none, some, all) reaches the disk. Under its
// name there must be the old file or the finished new one, never a missing
// or half-written one; and once the operation has said it is done, the new one.

#include "tests/TestSupport.h"

#include "core/DurableFile.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/Maintenance.h"

#include <QDir>
#include <QtTest>

using durable::Event;
using durable::Step;
Q_DECLARE_METATYPE(QList<durable::Event>)

namespace {

const QString kKey = TestDatabase::kKey;
const QString kSuper = schema::kSuperUser;

// The disk as names of files, each file clean (all on the disk) or not.
class DiskModel {
public:
    // The files that are there when the operation starts count as on the disk.
    void start(const QStringList &paths)
    {
        for (const QString &p : paths) {
            const int f = newFile(false);
            m_live[p] = f;
            m_durable[p] = f;
        }
    }
    void apply(const Event &e)
    {
        switch (e.step) {
        case Step::Create:
            m_live[e.path] = newFile(true);
            pend(e);
            break;
        case Step::Write:
            if (m_live.contains(e.path))
                m_dirty[m_live[e.path]] = true;
            break;
        case Step::Sync:
            if (m_live.contains(e.path))
                m_dirty[m_live[e.path]] = false;
            break;
        case Step::Rename:
            m_live[e.to] = m_live.take(e.path);
            pend(e);
            break;
        case Step::Link:
            m_live[e.to] = m_live.value(e.path, -1);
            pend(e);
            break;
        case Step::Remove:
            m_live.remove(e.path);
            pend(e);
            break;
        case Step::SyncFolder:
            for (const Pending &p : m_pending.take(e.path))
                applyName(m_durable, p.event, p.file);
            break;
        }
    }
    // The file under path after the restart when the first `kept` of each
    // folder's unsynced changes reached the disk (-1: all); -1 when none.
    int durableFile(const QString &path, int kept) const
    {
        QHash<QString, int> names = m_durable;
        for (const QList<Pending> &list : m_pending)
            for (int i = 0; i < list.size() && (kept < 0 || i < kept); ++i)
                applyName(names, list[i].event, list[i].file);
        return names.value(path, -1);
    }
    int liveFile(const QString &path) const { return m_live.value(path, -1); }
    bool dirty(int file) const { return m_dirty.value(file); }
    int longestPending() const
    {
        int n = 0;
        for (const QList<Pending> &l : m_pending)
            n = std::max(n, int(l.size()));
        return n;
    }

private:
    struct Pending {
        Event event;
        int file;  // the file the name comes to mean
    };
    int newFile(bool dirty)
    {
        m_dirty.append(dirty);  // a new file holds nothing on the disk until it is synced
        return int(m_dirty.size() - 1);
    }
    void pend(const Event &e)
    {
        const QString folder = QFileInfo(e.step == Step::Rename || e.step == Step::Link ? e.to : e.path).absolutePath();
        const int file = e.step == Step::Remove ? -1 : m_live.value(e.step == Step::Create ? e.path : e.to, -1);
        m_pending[folder].append(Pending{e, file});
    }
    static void applyName(QHash<QString, int> &names, const Event &e, int file)
    {
        switch (e.step) {
        case Step::Create: names[e.path] = file; break;
        case Step::Rename: names.remove(e.path); names[e.to] = file; break;
        case Step::Link: names[e.to] = file; break;
        case Step::Remove: names.remove(e.path); break;
        default: break;
        }
    }
    QHash<QString, int> m_live, m_durable;
    QHash<QString, QList<Pending>> m_pending;
    QList<bool> m_dirty;
};

struct Verdict {
    int cuts = 0;
    QStringList faults;
};

// Replays steps with the power going after each, for every part of the
// unsynced folder changes; guarded: the name that must stay whole.
Verdict judge(const QStringList &before, const QList<Event> &steps, const QString &guarded)
{
    Verdict v;
    const bool existed = before.contains(guarded);
    // The files the name meant on the way: the old one, each finished
    // replacement (a key change writes the settings twice), the last one.
    DiskModel whole;
    whole.start(before);
    QSet<int> meant{whole.liveFile(guarded)};
    for (const Event &e : steps) {
        whole.apply(e);
        meant << whole.liveFile(guarded);
    }
    meant.remove(-1);
    DiskModel m;
    m.start(before);
    const int newFile = whole.liveFile(guarded);
    for (int k = 0; k <= steps.size(); ++k) {
        if (k > 0)
            m.apply(steps[k - 1]);
        for (int kept = 0; kept <= m.longestPending(); ++kept) {
            ++v.cuts;
            const int f = m.durableFile(guarded, kept == m.longestPending() ? -1 : kept);
            const QString where = QStringLiteral("cut after step %1 of %2, %3 folder changes kept: ").arg(k).arg(steps.size()).arg(kept);
            if (f < 0 && existed)
                v.faults << where + guarded + QStringLiteral(" is missing");
            else if (f >= 0 && !meant.contains(f))
                v.faults << where + guarded + QStringLiteral(" is a file that it never meant");
            else if (f >= 0 && m.dirty(f))
                v.faults << where + guarded + QStringLiteral(" is half written");
            else if (k == steps.size() && kept == 0 && f != newFile)
                v.faults << where + QStringLiteral("said done, but the old ") + guarded + QStringLiteral(" is back");
        }
    }
    return v;
}

QStringList filesIn(const QStringList &folders)
{
    QStringList out;
    for (const QString &folder : folders)
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            out << f.absoluteFilePath();
    return out;
}

class Recorder {
public:
    Recorder()
    {
        durable::setWatcher([this](const Event &e) {
            steps << Event{e.step, QFileInfo(e.path).absoluteFilePath(),
                           e.to.isEmpty() ? QString() : QFileInfo(e.to).absoluteFilePath()};
        });
    }
    ~Recorder() { durable::setWatcher({}); }
    QList<Event> steps;
};

class YesKeys : public maintenance::KeyAsker {
public:
    explicit YesKeys(std::optional<QString> key = std::nullopt) : m_key(std::move(key)) {}
    std::optional<QString> backupKey(const QString &, bool again) override { return again ? std::nullopt : m_key; }
    bool confirm(const QString &, const QString &) override { return true; }

private:
    std::optional<QString> m_key;
};

void addMember(db::Database &db, const QString &card)
{
    db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[卡内余额]) values(:k,'张三',100)"), {{"k", card}});
}

}  // namespace

class TestReplace : public QObject {
    Q_OBJECT
private slots:
    void replacedFilesSurvive_data();
    void replacedFilesSurvive();
    void wrongOrdersAreCaught_data();
    void wrongOrdersAreCaught();
    void settingsLeftoversSwept();
};

void TestReplace::replacedFilesSurvive_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("again");  // over an earlier file of the same name
    QTest::newRow("backup") << "backup" << false;
    QTest::newRow("backup over the last one") << "backup" << true;
    QTest::newRow("exit backup") << "exit backup" << false;
    QTest::newRow("restore") << "restore" << false;
    QTest::newRow("restore after a restore") << "restore" << true;
    QTest::newRow("restore of a backup with the key before") << "restore rekeyed" << false;
    QTest::newRow("compaction") << "compaction" << false;
    QTest::newRow("settings") << "settings" << true;
    QTest::newRow("first settings") << "settings" << false;
    QTest::newRow("key change's settings") << "key change" << true;
}

void TestReplace::replacedFilesSurvive()
{
    QFETCH(QString, operation);
    QFETCH(bool, again);
    SKIP_ON_SERVER("the files replaced are the data file's");
    TestDatabase t;
    addMember(t.db(), "0101");
    const QString folder = t.dir() + "/backup";
    QVERIFY(QDir().mkpath(folder));
    const QString ini = t.dir() + "/conf/wolan-salon.INI";
    QVERIFY(QDir().mkpath(t.dir() + "/conf"));
    if (operation == "settings" || operation == "key change") {
        if (again)
            QVERIFY(settings::Ini(ini).setDatabaseKey(kKey));
    } else if (again || operation.startsWith("restore")) {
        QVERIFY(maintenance::backup(t.db(), kSuper, kKey, folder).ok);
        if (again && operation == "restore") {
            YesKeys yes;
            QVERIFY(maintenance::restore(t.db(), kSuper, kKey, folder + "/rir.wlb", yes).ok);
        }
    }
    addMember(t.db(), "0102");  // the data file now differs from the backup
    QString key = kKey;
    if (operation == "restore rekeyed") {
        key = QStringLiteral("salon-key-2027");
        t.db().rekey(key);
    }

    QString guarded;
    const QStringList before = filesIn({t.dir(), folder, t.dir() + "/conf"});
    Recorder rec;
    if (operation == "backup") {
        guarded = folder + "/rir.wlb";
        const Outcome o = maintenance::backup(t.db(), kSuper, kKey, folder);
        QVERIFY2(o.ok, qPrintable(o.notice.text));
        QVERIFY(maintenance::inspect(guarded, kKey).ok());
    } else if (operation == "exit backup") {
        guarded = folder + "/" + maintenance::autoBackupName(QDate(2026, 12, 21));
        t.db().close();
        QVERIFY(maintenance::autoBackup(folder, t.path(), QDate(2026, 12, 21)));
        QVERIFY(maintenance::inspect(guarded, kKey).ok());
    } else if (operation.startsWith("restore") || operation == "compaction") {
        guarded = t.path();
        YesKeys yes(kKey);  // a backup that does not open with the key in use opens with the one before
        const Outcome o = operation.startsWith("restore") ? maintenance::restore(t.db(), kSuper, key, folder + "/rir.wlb", yes)
                                                          : maintenance::compact(t.db(), kSuper, key);
        QVERIFY2(o.ok, qPrintable(o.notice.text));
        QVERIFY(t.db().isOpen());
        const qint64 members = t.db().scalar("select count(*) from [会员信息] where [会员卡号] like '010%'").toLongLong();
        QCOMPARE(members, operation.startsWith("restore") ? 1 : 2);
        QVERIFY(maintenance::inspect(t.path(), key).ok());
    } else {
        guarded = ini;
        settings::Ini s(ini);
        if (operation == "settings") {
            s.setLastBackupFolder(folder);
            QCOMPARE(settings::Ini(ini).lastBackupFolder(), folder);
        } else {
            QVERIFY(s.setPendingDatabaseKey("salon-key-2027"));
            QVERIFY(s.confirmDatabaseKey("salon-key-2027"));
            QCOMPARE(settings::Ini(ini).databaseKey(), QStringLiteral("salon-key-2027"));
        }
    }
    QVERIFY(!rec.steps.isEmpty());
    const Verdict v = judge(before, rec.steps, QFileInfo(guarded).absoluteFilePath());
    qInfo("%s: %d steps, %d cuts tried, %d violations", qPrintable(operation), int(rec.steps.size()), v.cuts,
          int(v.faults.size()));
    QVERIFY2(v.faults.isEmpty(), qPrintable(v.faults.join("\n")));
}

void TestReplace::wrongOrdersAreCaught_data()
{
    // The judge itself: orders that lose a file at some cut.
    QTest::addColumn<QList<Event>>("steps");
    const QString t = "/d/rir.wlb", w = "/d/.rir.wlb.Ab3xYz";
    QTest::newRow("renamed before it was synced")
        << QList<Event>{{Step::Create, w, {}}, {Step::Write, w, {}}, {Step::Rename, w, t}, {Step::SyncFolder, "/d", {}},
                        {Step::Sync, t, {}}};
    QTest::newRow("never synced") << QList<Event>{{Step::Create, w, {}}, {Step::Write, w, {}}, {Step::Rename, w, t},
                                                  {Step::SyncFolder, "/d", {}}};
    QTest::newRow("folder not synced after the rename")
        << QList<Event>{{Step::Create, w, {}}, {Step::Write, w, {}}, {Step::Sync, w, {}}, {Step::Rename, w, t}};
    QTest::newRow("old one removed first")
        << QList<Event>{{Step::Remove, t, {}}, {Step::SyncFolder, "/d", {}}, {Step::Create, w, {}}, {Step::Write, w, {}},
                        {Step::Sync, w, {}}, {Step::Rename, w, t}, {Step::SyncFolder, "/d", {}}};
}

void TestReplace::wrongOrdersAreCaught()
{
    QFETCH(QList<Event>, steps);
    QVERIFY(!judge({"/d/rir.wlb"}, steps, "/d/rir.wlb").faults.isEmpty());
    // And the right order passes.
    const QString t = "/d/rir.wlb", w = "/d/.rir.wlb.Ab3xYz";
    const QList<Event> right{{Step::Create, w, {}}, {Step::Write, w, {}},      {Step::Sync, w, {}},
                             {Step::Rename, w, t},  {Step::SyncFolder, "/d", {}}};
    QVERIFY(judge({t}, right, t).faults.isEmpty());
}

void TestReplace::settingsLeftoversSwept()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("wolan-salon.INI");
    auto plant = [&](const QString &name, int ageSeconds) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[database]\nkey=half\n");
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    plant(".wolan-salon.INI.Ab3xYz", 3600);  // cut off an hour ago
    plant(".wolan-salon.INI.Qw12Er", 0);     // another program writing now
    plant(".wolan-salon.INI.bak", 3600);
    plant(".other.INI.Ab3xYz", 3600);
    settings::Ini s(ini);
    QVERIFY(s.setDatabaseKey(kKey));
    QCOMPARE(settings::Ini(ini).databaseKey(), kKey);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{".other.INI.Ab3xYz", ".wolan-salon.INI.Qw12Er", ".wolan-salon.INI.bak", "wolan-salon.INI"}));
    QCOMPARE(QFileInfo(ini).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(TestReplace)
#include "tst_replace.moc"
