// The due-today rule of the event reminders listed by the main window.

#include "reminders/EventRemindersPage.h"

#include <QtTest>

using reminders::BirthdayNotice;

class TestDueToday : public QObject {
    Q_OBJECT
private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("birthdayOn");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("due");

        const QDate sunday(2026, 12, 20), monday(2026, 12, 21);
        QTest::newRow("once today") << "1:一次性" << "2026-12-20" << sunday << false << 0 << true;
        QTest::newRow("once other day") << "1:一次性" << "2026-12-21" << sunday << false << 0 << false;
        QTest::newRow("weekly mon+sun on sunday") << "2:每周" << "1000001" << sunday << false << 0 << true;
        QTest::newRow("weekly mon+sun on monday") << "2:每周" << "1000001" << monday << false << 0 << true;
        QTest::newRow("weekly tue only on monday") << "2:每周" << "0100000" << monday << false << 0 << false;
        QTest::newRow("weekly short format") << "2:每周" << "100" << sunday << false << 0 << false;
        QTest::newRow("monthly 20th") << "3:每月" << "20" << sunday << false << 0 << true;
        QTest::newRow("monthly 01 not on 20th") << "3:每月" << "01" << sunday << false << 0 << false;
        QTest::newRow("yearly 0303 on 3 march") << "4:每年" << "0303" << QDate(2027, 3, 3) << false << 0 << true;
        QTest::newRow("yearly 0303 on 3 april") << "4:每年" << "0303" << QDate(2027, 4, 3) << false << 0 << false;
        QTest::newRow("birthday 3 ahead, day 17") << "5:生日提醒" << "1220" << QDate(2026, 12, 17) << true << 3 << true;
        QTest::newRow("birthday 3 ahead, day 20") << "5:生日提醒" << "1220" << sunday << true << 3 << true;
        QTest::newRow("birthday 3 ahead, day 16") << "5:生日提醒" << "1220" << QDate(2026, 12, 16) << true << 3 << false;
        QTest::newRow("birthday passed, day 21") << "5:生日提醒" << "1220" << monday << true << 3 << false;
        QTest::newRow("birthday 0 days, on the day") << "5:生日提醒" << "1220" << sunday << true << 0 << true;
        QTest::newRow("birthday 0 days, day before") << "5:生日提醒" << "1220" << QDate(2026, 12, 19) << true << 0 << false;
        QTest::newRow("birthday off") << "5:生日提醒" << "1220" << sunday << false << 3 << false;
        QTest::newRow("birthday empty format") << "5:生日提醒" << "" << sunday << true << 3 << false;
        QTest::newRow("january birthday not in december") << "5:生日提醒" << "0102" << QDate(2026, 12, 30) << true << 5 << false;
        QTest::newRow("29 feb on the 28th") << "5:生日提醒" << "0229" << QDate(2027, 2, 28) << true << 0 << true;
        QTest::newRow("unknown kind") << "6:余额提醒" << "1220" << sunday << true << 3 << false;
        QTest::newRow("empty kind") << "" << "1220" << sunday << true << 3 << false;
    }
    void rule()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(QDate, today);
        QFETCH(bool, birthdayOn);
        QFETCH(int, days);
        QFETCH(bool, due);
        QCOMPARE(reminders::dueToday(kind, format, today, BirthdayNotice{birthdayOn, days}), due);
    }
};

QTEST_GUILESS_MAIN(TestDueToday)
#include "tst_duetoday.moc"
