// The due-today rule of the event reminders listed by the main window.

#include "reminders/Reminders.h"

#include <QtTest>

using reminders::BirthdayNotice;

// Runs reminders::dueToday over a table of cases: rule_data fills the rows and Qt Test calls rule
// once for each. A new case needs only a new row. Today is a column too, so results don't depend
// on the clock.
class TestDueToday : public QObject {
    Q_OBJECT
private slots:
    void rule_data()
    {
        // The names and types must match the QFETCH lines in rule, and each row streams its values
        // in this column order.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("birthdayOn");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("due");

        const QDate sunday(2026, 12, 20), monday(2026, 12, 21);
        QTest::newRow("once today") << "1:一次性" << "2026-12-20" << sunday << false << 0 << true;
        QTest::newRow("once other day") << "1:一次性" << "2026-12-21" << sunday << false << 0 << false;
        // The seven places run from Monday to Sunday, so 1000001 is due on both days tried here,
        // and 0100000 is Tuesday alone.
        QTest::newRow("weekly mon+sun on sunday") << "2:每周" << "1000001" << sunday << false << 0 << true;
        QTest::newRow("weekly mon+sun on monday") << "2:每周" << "1000001" << monday << false << 0 << true;
        QTest::newRow("weekly tue only on monday") << "2:每周" << "0100000" << monday << false << 0 << false;
        // With three places there is none for Sunday, the seventh; the answer must be false, not a
        // read past the end.
        QTest::newRow("weekly short format") << "2:每周" << "100" << sunday << false << 0 << false;
        QTest::newRow("monthly 20th") << "3:每月" << "20" << sunday << false << 0 << true;
        QTest::newRow("monthly 01 not on 20th") << "3:每月" << "01" << sunday << false << 0 << false;
        QTest::newRow("yearly 0303 on 3 march") << "4:每年" << "0303" << QDate(2027, 3, 3) << false << 0 << true;
        // The format is month then day. 3 April shares the day with 0303, so this row fails if
        // only the day is compared.
        QTest::newRow("yearly 0303 on 3 april") << "4:每年" << "0303" << QDate(2027, 4, 3) << false << 0 << false;
        // The notice runs from the given number of days ahead up to the birthday itself: the 17th
        // is 3 days before the 20th and due, the 16th is 4 and not.
        QTest::newRow("birthday 3 ahead, day 17") << "5:生日提醒" << "1220" << QDate(2026, 12, 17) << true << 3 << true;
        QTest::newRow("birthday 3 ahead, day 20") << "5:生日提醒" << "1220" << sunday << true << 3 << true;
        QTest::newRow("birthday 3 ahead, day 16") << "5:生日提醒" << "1220" << QDate(2026, 12, 16) << true << 3 << false;
        // One day late is not due; the next birthday is 364 days off.
        QTest::newRow("birthday passed, day 21") << "5:生日提醒" << "1220" << monday << true << 3 << false;
        QTest::newRow("birthday 0 days, on the day") << "5:生日提醒" << "1220" << sunday << true << 0 << true;
        QTest::newRow("birthday 0 days, day before") << "5:生日提醒" << "1220" << QDate(2026, 12, 19) << true << 0 << false;
        // The switch wins even on the birthday itself.
        QTest::newRow("birthday off") << "5:生日提醒" << "1220" << sunday << false << 3 << false;
        QTest::newRow("birthday empty format") << "5:生日提醒" << "" << sunday << true << 3 << false;
        // The notice runs on over the new year: 30 Dec is three days before 2 Jan.
        QTest::newRow("january birthday in december") << "5:生日提醒" << "0102" << QDate(2026, 12, 30) << true << 5 << true;
        // From 29 December to 1 January is 3 days and from the 28th it is 4, so the birthday must
        // be looked for in the next year as well.
        QTest::newRow("1 jan, 3 ahead, on 29 dec") << "5:生日提醒" << "0101" << QDate(2026, 12, 29) << true << 3 << true;
        QTest::newRow("1 jan, 3 ahead, on 28 dec") << "5:生日提醒" << "0101" << QDate(2026, 12, 28) << true << 3 << false;
        // The birthday was yesterday, in the old year, and the next is 364 days away.
        QTest::newRow("31 dec, 3 ahead, on 1 jan") << "5:生日提醒" << "1231" << QDate(2027, 1, 1) << true << 3 << false;
        // Across a month end: 27 Feb to 2 Mar is 3 days in a common year, 4 in a leap year.
        QTest::newRow("2 mar, 3 ahead, 27 feb common") << "5:生日提醒" << "0302" << QDate(2027, 2, 27) << true << 3 << true;
        QTest::newRow("2 mar, 3 ahead, 27 feb leap") << "5:生日提醒" << "0302" << QDate(2028, 2, 27) << true << 3 << false;
        QTest::newRow("1 may, 1 ahead, 30 apr") << "5:生日提醒" << "0501" << QDate(2027, 4, 30) << true << 1 << true;
        // 29 February: on the day in a leap year, on the 28th in other years.
        QTest::newRow("29 feb on the 28th") << "5:生日提醒" << "0229" << QDate(2027, 2, 28) << true << 0 << true;
        // The days ahead count to the moved date: 27 to 28 February is 1.
        QTest::newRow("29 feb, 1 ahead, 27 feb common") << "5:生日提醒" << "0229" << QDate(2027, 2, 27) << true << 1 << true;
        // In a common year the birthday was kept on the 28th, so 1 March is already past it.
        QTest::newRow("29 feb passed on 1 mar common") << "5:生日提醒" << "0229" << QDate(2027, 3, 1) << true << 0 << false;
        QTest::newRow("29 feb on the day, leap") << "5:生日提醒" << "0229" << QDate(2028, 2, 29) << true << 0 << true;
        QTest::newRow("29 feb not on 28th, leap") << "5:生日提醒" << "0229" << QDate(2028, 2, 28) << true << 0 << false;
        // In a leap year the count runs to the 29th, so the 28th is 1 day ahead.
        QTest::newRow("29 feb, 1 ahead, 28th leap") << "5:生日提醒" << "0229" << QDate(2028, 2, 28) << true << 1 << true;
        // Month ends.
        QTest::newRow("monthly 31 on 31 jan") << "3:每月" << "31" << QDate(2027, 1, 31) << false << 0 << true;
        // A monthly day that a short month lacks is skipped, not moved to its last day; only 29
        // February moves.
        QTest::newRow("monthly 31 not on 30 apr") << "3:每月" << "31" << QDate(2027, 4, 30) << false << 0 << false;
        QTest::newRow("monthly 30 not on 28 feb") << "3:每月" << "30" << QDate(2027, 2, 28) << false << 0 << false;
        QTest::newRow("monthly 01 on 1 jan") << "3:每月" << "01" << QDate(2027, 1, 1) << false << 0 << true;
        QTest::newRow("yearly 1231 on 31 dec") << "4:每年" << "1231" << QDate(2026, 12, 31) << false << 0 << true;
        // Yearly reminders follow the same move of 29 February as birthdays do.
        QTest::newRow("yearly 0229 on 28 feb common") << "4:每年" << "0229" << QDate(2027, 2, 28) << false << 0 << true;
        QTest::newRow("yearly 0229 on 29 feb leap") << "4:每年" << "0229" << QDate(2028, 2, 29) << false << 0 << true;
        QTest::newRow("yearly 0229 not 28 feb leap") << "4:每年" << "0229" << QDate(2028, 2, 28) << false << 0 << false;
        QTest::newRow("once on 29 feb leap") << "1:一次性" << "2028-02-29" << QDate(2028, 2, 29) << false << 0 << true;
        QTest::newRow("weekly sunday only on sunday") << "2:每周" << "0000001" << sunday << false << 0 << true;
        QTest::newRow("weekly nothing ticked") << "2:每周" << "0000000" << sunday << false << 0 << false;
        // Date, switch and days would all make a birthday due here, so only the kind can turn it
        // down; the empty kind below is the same.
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
        // The one-off, weekly, monthly and yearly rows pass a notice that is off with 0 days, so
        // those kinds must fall due without it.
        QCOMPARE(reminders::dueToday(kind, format, today, BirthdayNotice{birthdayOn, days}), due);
    }
};

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDueToday)
#include "tst_duetoday.moc"
