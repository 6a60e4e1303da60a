// The INI file beside the executable.

#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void defaultsWhenMissingAndReadingCreatesNothing();
    void writesGoToSectionZorur();
    void keyFromEnvironmentOverridesIni();
    void pendingKeyIsConfirmedOrDropped();
    void deskNameFromItsSection_data();
    void deskNameFromItsSection();
};

void TestSettings::defaultsWhenMissingAndReadingCreatesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/wolan-salon.INI";
    settings::Ini ini(path);
    QCOMPARE(ini.input(), QString());
    QCOMPARE(ini.sign(), QString("沃岚软件"));
    QVERIFY(ini.url().endsWith("/smsgbk.aspx"));
    QVERIFY(QUrl(ini.url()).isValid());
    // Without a setting the key is the one the delivered file was made with.
    qunsetenv("WOLAN_DB_KEY");
    QVERIFY(!settings::builtInDatabaseKey().isEmpty());
    QCOMPARE(ini.databaseKey(), settings::builtInDatabaseKey());
    QVERIFY(!ini.hasDatabaseKey());
    QVERIFY(!ini.backupFolder().isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestSettings::writesGoToSectionZorur()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/wolan-salon.INI";
    settings::Ini ini(path);
    ini.setInput("  pinyin ");
    ini.setSign("美丽坊");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains("[zorur]"));
    QVERIFY(text.contains("Input"));
    // It may hold the data file's key: readable by its owner only.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                     QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                     QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(path).permissions() & all, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    settings::Ini again(path);
    QCOMPARE(again.input(), QString("  pinyin "));
    QCOMPARE(again.sign(), QString("美丽坊"));
}

void TestSettings::keyFromEnvironmentOverridesIni()
{
    QTemporaryDir dir;
    settings::Ini ini(dir.path() + "/a.INI");
    ini.setDatabaseKey("fromini");
    QVERIFY(ini.hasDatabaseKey());
    qunsetenv("WOLAN_DB_KEY");
    QCOMPARE(ini.databaseKey(), QString("fromini"));
    qputenv("WOLAN_DB_KEY", "fromenv");
    QCOMPARE(ini.databaseKey(), QString("fromenv"));
    qunsetenv("WOLAN_DB_KEY");
}

// The two keys of a key change in progress, each step one replacement of the file.
void TestSettings::pendingKeyIsConfirmedOrDropped()
{
    qunsetenv("WOLAN_DB_KEY");
    QTemporaryDir dir;
    const QString path = dir.path() + "/wolan-salon.INI";
    settings::Ini ini(path);
    ini.setSign("美丽坊");
    QVERIFY(ini.setDatabaseKey("old-key-1"));
    QVERIFY(ini.setPendingDatabaseKey("new-key-2"));
    settings::Ini reread(path);
    QCOMPARE(reread.databaseKey(), QString("old-key-1"));  // the pending key is not yet the key
    QCOMPARE(reread.pendingDatabaseKey(), QString("new-key-2"));

    QVERIFY(ini.confirmDatabaseKey("new-key-2"));
    settings::Ini confirmed(path);
    QCOMPARE(confirmed.databaseKey(), QString("new-key-2"));
    QVERIFY(confirmed.pendingDatabaseKey().isEmpty());
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("pending"));
    }
    QCOMPARE(confirmed.sign(), QString("美丽坊"));  // the other settings stay

    QVERIFY(ini.setPendingDatabaseKey("third-key-3"));
    QVERIFY(ini.dropPendingDatabaseKey());
    QCOMPARE(settings::Ini(path).databaseKey(), QString("new-key-2"));
    QVERIFY(settings::Ini(path).pendingDatabaseKey().isEmpty());
    // No work or lock file of the writes is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wolan-salon.INI"});

    // A settings file that cannot be written: the confirmed key still holds for this run.
    QTemporaryDir other;
    const QString blocked = other.path() + "/blocked.INI";
    QVERIFY(QDir().mkpath(blocked));  // a folder where the file should be
    settings::Ini cannot(blocked);
    QVERIFY(!cannot.confirmDatabaseKey("new-key-2"));
    QCOMPARE(cannot.databaseKey(), QString("new-key-2"));
}

void TestSettings::deskNameFromItsSection_data()
{
    QTest::addColumn<QByteArray>("file");  // empty: no settings file
    QTest::addColumn<QString>("desk");
    const QString host = QSysInfo::machineHostName();
    QVERIFY(!host.isEmpty());
    QTest::newRow("no file: the host name") << QByteArray() << host;
    QTest::newRow("named") << QByteArray("[zorur]\nsign=美丽坊\n[desk]\nname=二楼收银台\n") << QString("二楼收银台");
    QTest::newRow("trimmed") << QByteArray("[desk]\nname=  前台 \n") << QString("前台");
    QTest::newRow("blank: the host name") << QByteArray("[desk]\nname=\n") << host;
    QTest::newRow("another section's name") << QByteArray("[zorur]\nname=前台\n") << host;
}

void TestSettings::deskNameFromItsSection()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, desk);
    QTemporaryDir dir;
    const QString path = dir.path() + "/wolan-salon.INI";
    if (!file.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QCOMPARE(settings::Ini(path).deskName(), desk);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
