// Opening the data file at start-up: the built-in key when no setting gives
// one, and one refusal for every file that is not this system's.

#include "app/Startup.h"
#include "app/UpgradeForm.h"
#include "core/AppContext.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/Upgrade.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

QFileDevice::Permissions modeOf(const QString &path)
{
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                     QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                     QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo(path).permissions() & all;
}

// What the upgrade window showed at one moment of the start-up.
struct Sight {
    bool visible;
    QString text;
    int value;
    int maximum;
};

TupgradeForm *upgradeWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TupgradeForm *>(w))
            return f;
    return nullptr;
}

// Runs work and looks at the upgrade window each time the event loop turns
// meanwhile (the upgrade repaints its window between its statements).
QList<Sight> watchUpgradeWindow(const std::function<void()> &work)
{
    QList<Sight> seen;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (TupgradeForm *f = upgradeWindow())
            seen << Sight{f->isVisible(), f->text(), f->value(), f->maximum()};
    });
    look.start();
    work();
    look.stop();
    return seen;
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { qunsetenv("WOLAN_DB_KEY"); }

    void startsWithoutSettingsFile()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("rir.wld");
        const QString ini = dir.filePath("wolan-salon.INI");
        schema::createFile(data, settings::builtInDatabaseKey(), "admin");
        QCOMPARE(modeOf(data), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        AppContext ctx(ini);
        const auto refused = startup::openDataFile(ctx, data);
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        QVERIFY(ctx.db.isOpen());
        QCOMPARE(ctx.db.scalar("select [操作人员] from [操作人员]").toString(), schema::kSuperUser);
        // Reading the settings made no file; the first write will.
        QVERIFY(!QFileInfo::exists(ini));
    }

    void refusesFilesNotOurs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty (0 bytes)") << "empty";
        QTest::newRow("other tables") << "foreign";
        QTest::newRow("another key") << "key";
    }
    void refusesFilesNotOurs()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString data = dir.filePath("rir.wld");
        if (kind == "empty") {
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == "foreign") {
            db::Database d;
            d.create(data, settings::builtInDatabaseKey());
            d.exec("create table [操作人员] ([操作人员] text)");
        } else if (kind == "key") {
            schema::createFile(data, "some-other-key", "admin");
        }
        AppContext ctx(dir.filePath("wolan-salon.INI"));
        const auto refused = startup::openDataFile(ctx, data);
        QVERIFY(refused);
        QVERIFY(refused->startsWith(QStringLiteral("数据库不能打开，程序将退出。")));
        QVERIFY(refused->contains(data));
        QVERIFY(!ctx.db.isOpen());
        // Nothing was written to the refused file.
        if (kind == "empty")
            QCOMPARE(QFileInfo(data).size(), qint64(0));
        if (kind == "missing")
            QVERIFY(!QFileInfo::exists(data));
    }

    void keyFromSettingsOrEnvironment()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("rir.wld");
        schema::createFile(data, "installed-key-1", "admin");
        AppContext ctx(dir.filePath("wolan-salon.INI"));
        QVERIFY(startup::openDataFile(ctx, data));  // the built-in key does not open it
        QVERIFY(ctx.ini.setDatabaseKey("installed-key-1"));
        QVERIFY(!startup::openDataFile(ctx, data));
        qputenv("WOLAN_DB_KEY", "wrong-from-env");
        QVERIFY(startup::openDataFile(ctx, data));
        qunsetenv("WOLAN_DB_KEY");
    }

    // A file made by the previous version's creation tool is brought up to
    // this version as the program opens it, its rows kept, with the upgrade
    // window on the screen while it runs; a current file opens without it.
    void upgradesAFileOfTheEarlierVersion()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("rir.wld");
        QVERIFY(QFile::copy(QStringLiteral(CORE_FIXTURES "/version0.wld"), data));
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner);
        AppContext ctx(dir.filePath("wolan-salon.INI"));
        QVERIFY(ctx.ini.setDatabaseKey("testkey123"));
        const QList<Sight> seen = watchUpgradeWindow([&] {
            const auto refused = startup::openDataFile(ctx, data);
            QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        });
        QVERIFY(!seen.isEmpty());
        for (const Sight &s : seen) {
            QVERIFY(s.visible);
            QCOMPARE(s.text, QStringLiteral("正在升级数据文件，请稍候……"));
        }
        // The bar moves forward over the statements and ends full.
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i].value >= seen[i - 1].value);
        QVERIFY(seen.first().value < seen.first().maximum);
        QCOMPARE(seen.last().value, seen.last().maximum);
        QVERIFY(seen.last().maximum > 1);
        QVERIFY(!upgradeWindow());  // gone before the login window
        QCOMPARE(schema::fileVersion(ctx.db), schema::currentVersion());
        QVERIFY(ctx.db.exists("select 1 from sqlite_master where type='index' and name='ix挂帐单_挂帐时间'"));
        QVERIFY(ctx.db.hasTable("预约记录"));  // the appointment book came with the upgrade
        QCOMPARE(ctx.db.scalar("select [交费金额] from [会员充值] where [会员卡号]='8001'").toDouble(), 500.0);
        QCOMPARE(ctx.db.scalar("select count(*) from [会员消费]").toLongLong(), 1);

        ctx.db.close();
        const QList<Sight> again = watchUpgradeWindow([&] { QVERIFY(!startup::openDataFile(ctx, data)); });
        QVERIFY(again.isEmpty());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
