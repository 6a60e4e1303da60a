// The INI file beside the executable.

#include "core/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void defaultsWhenMissingAndReadingCreatesNothing();
    void writesGoToSectionZorur();
    void keyFromEnvironmentOverridesIni();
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

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
