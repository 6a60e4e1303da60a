// The dated backup on exit and the pruning of old copies.

#include "maintenance/AutoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace maintenance;

namespace {
// A file that cannot be opened reads as empty, so a missing file and an empty one look alike. The
// tests therefore compare with contents that are not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so a second call replaces the old contents. A failed QVERIFY returns from
// this helper only: the test is marked failed but its caller runs on. The file is flushed and
// closed when f goes out of scope, before the caller's next step reads it.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Birth times cannot be set, so the tests date files by their modification time.
QDate byModification(const QFileInfo &f) { return f.lastModified().date(); }

// Noon keeps the time well away from midnight, so byModification gets back the same day. The file
// must exist already with its contents; ReadWrite opens it without truncating.
void dateFile(const QString &path, const QDate &day)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
}
}  // namespace

// Each test works in its own temporary folder. Apart from the default-age test, they pass a fixed
// day and, to autoBackup, the byModification function, so file names and ages can be written out
// as constants instead of following the clock.
class TestAutoBackup : public QObject {
    Q_OBJECT
private slots:
    void name_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("name");
        QTest::newRow("december") << QDate(2026, 12, 15) << "rir261215.wlb";
        // Year, month and day take two digits each, so 5 January 2009 gives 090105 with its zeros
        // kept.
        QTest::newRow("padded") << QDate(2009, 1, 5) << "rir090105.wlb";
    }
    void name()
    {
        QFETCH(QDate, day);
        QFETCH(QString, name);
        QCOMPARE(autoBackupName(day), name);
    }

    void copiesAndReplacesTheDaysCopy()
    {
        QTemporaryDir tmp;
        const QString source = tmp.filePath(QStringLiteral("rir.wld"));
        // The odd 17 bytes past 3 MiB make the size no multiple of a power-of-two block, so a copy
        // made in blocks would have to get a short last piece right.
        QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
        // The step of 31 is odd, so the pattern runs through all 256 byte values before repeating;
        // lost or shifted bytes show up in the comparison.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + 7);
        write(source, bytes);
        const QString folder = tmp.filePath(QStringLiteral("wlbak/deeper"));  // created when missing
        const QDate today(2026, 12, 15);

        QVERIFY(autoBackup(folder, source, today, byModification));
        const QString copy = folder + QStringLiteral("/rir261215.wlb");
        QCOMPARE(readAll(copy), bytes);
        // On Unix, Qt reports the current user's rights in the User flags as well as the Owner
        // ones. They are masked out so that the comparison sees only owner, group and others.
        const auto modeBits = QFileInfo(copy).permissions() &
                              ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(modeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // readable by its owner only

        // A second exit on the same day leaves one file, the later copy, and no work file.
        write(source, QByteArrayLiteral("second"));
        QVERIFY(autoBackup(folder, source, today, byModification));
        QCOMPARE(readAll(copy), QByteArrayLiteral("second"));
        // Hidden files are listed too, so that a leftover work file with a leading dot would also
        // fail the test.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("rir261215.wlb")});
    }

    void prunesByAge()
    {
        QTemporaryDir tmp;
        const QString source = tmp.filePath(QStringLiteral("rir.wld"));
        write(source, QByteArrayLiteral("data"));
        const QString folder = tmp.filePath(QStringLiteral("wlbak"));
        QVERIFY(QDir().mkpath(folder));
        const QDate today(2026, 12, 15);
        // Ages in days around the limit: 30 days (15 November) is still kept, 31 days (14
        // November) is pruned. The number serves both as part of the file name and as the age.
        const QStringList days{QStringLiteral("29"), QStringLiteral("30"), QStringLiteral("31"), QStringLiteral("400")};
        for (const QString &d : days) {
            write(folder + QStringLiteral("/old") + d + QStringLiteral(".wlb"), "x");
            dateFile(folder + QStringLiteral("/old") + d + QStringLiteral(".wlb"), today.addDays(-d.toInt()));
        }
        // At 90 days this is well past the limit, yet it stays: pruning goes by the .wlb extension
        // as well as by age.
        write(folder + QStringLiteral("/notes.txt"), "keep");
        dateFile(folder + QStringLiteral("/notes.txt"), today.addDays(-90));
        // The expected list lacks this file, so the extension has to match in capitals too.
        write(folder + QStringLiteral("/UPPER.WLB"), "x");
        dateFile(folder + QStringLiteral("/UPPER.WLB"), today.addDays(-45));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/folder.wlb")));

        QVERIFY(autoBackup(folder, source, today, byModification));

        // Directories are listed along with files, since folder.wlb must survive although its name
        // ends like a backup.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // Sorting here makes the comparison independent of the order in which QDir lists entries.
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("folder.wlb"), QStringLiteral("notes.txt"),
                                    QStringLiteral("old29.wlb"), QStringLiteral("old30.wlb"),
                                    QStringLiteral("rir261215.wlb")}));
    }

    void defaultAgeKeepsTodaysCopy()
    {
        // Whatever the file system offers, the copy just written dates from today.
        QTemporaryDir tmp;
        const QString source = tmp.filePath(QStringLiteral("rir.wld"));
        write(source, QByteArrayLiteral("data"));
        // No age function is passed, so the default one is used, and the real current date has to
        // stand in for the fixed day.
        QVERIFY(autoBackup(tmp.filePath(QStringLiteral("bak")), source, QDate::currentDate()));
        const QFileInfo copy(tmp.filePath(QStringLiteral("bak/")) + autoBackupName(QDate::currentDate()));
        QVERIFY(copy.exists());
        QCOMPARE(creationDate(copy), QDate::currentDate());
    }

    void failuresAreSilent()
    {
        QTemporaryDir tmp;
        const QDate today(2026, 12, 15);
        // No source file: nothing is written.
        const QString folder = tmp.filePath(QStringLiteral("bak"));
        // Failure is reported only through the false result, which the caller has to check if it
        // wants to know.
        QVERIFY(!autoBackup(folder, tmp.filePath(QStringLiteral("missing.wld")), today, byModification));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/rir261215.wlb")));
        // The folder cannot be made (a file stands in its way).
        const QString source = tmp.filePath(QStringLiteral("rir.wld"));
        write(source, QByteArrayLiteral("data"));
        write(tmp.filePath(QStringLiteral("blocked")), "file");
        // A plain file named blocked stands where a parent folder is needed, so blocked/sub cannot
        // be created. The check after it shows that the file was not replaced to make room.
        QVERIFY(!autoBackup(tmp.filePath(QStringLiteral("blocked/sub")), source, today, byModification));
        QCOMPARE(readAll(tmp.filePath(QStringLiteral("blocked"))), QByteArrayLiteral("file"));
    }
};

QTEST_GUILESS_MAIN(TestAutoBackup)
#include "tst_autobackup.moc"
