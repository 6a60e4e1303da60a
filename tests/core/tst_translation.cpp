// Statements as the server takes them: names quoted, parameters numbered,
// everything inside literals, quoted names and comments left as it is.

#include "core/Database.h"

#include <QtTest>

// Feeds SQL with bracketed names and :name parameters through db::translateForServer and compares
// both results, the server text and the list of parameter names. The data function holds one row
// for each syntax case and the test function runs once per row, so a new case needs only a new
// row. No database is opened, so the runner needs no application object.
class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    void translate_data();
    void translate();
};

void TestTranslation::translate_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("params");
    // The full-width parentheses belong to the name; only the square brackets delimit it.
    QTest::newRow("bracketed names") << "select [会员卡号],[积分区间（上）] from [会员信息]"
                                     << "select \"会员卡号\",\"积分区间（上）\" from \"会员信息\"" << QStringList{};
    // Names are listed without their colon, and position decides the number: knye comes first and
    // is $1, hykh is $2.
    QTest::newRow("parameters numbered in order")
        << "update [会员信息] set [卡内余额]=:knye where [会员卡号]=:hykh"
        << "update \"会员信息\" set \"卡内余额\"=$1 where \"会员卡号\"=$2" << QStringList{"knye", "hykh"};
    // Three uses give two entries: the second :x goes back to $1, so the list must not repeat x.
    QTest::newRow("a name used twice gets one number")
        << "select 1 from [t] where [a]=:x or [b]=:y or [c]=:x"
        << "select 1 from \"t\" where \"a\"=$1 or \"b\"=$2 or \"c\"=$1" << QStringList{"x", "y"};
    QTest::newRow("parameters in a values list") << "insert into [t] ([a],[b]) values(:a,:b1)"
                                                 << "insert into \"t\" (\"a\",\"b\") values($1,$2)"
                                                 << QStringList{"a", "b1"};
    // Colons in a literal use up no number, so p is still $1.
    QTest::newRow("colon inside a string literal")
        << "select 1 from [t] where [d]>='2024-01-01 00:00:00' and [e]=':x' and [f]=:p"
        << "select 1 from \"t\" where \"d\">='2024-01-01 00:00:00' and \"e\"=':x' and \"f\"=$1" << QStringList{"p"};
    QTest::newRow("brackets inside a string literal") << "select '[名]' || [名] from [t]"
                                                      << "select '[名]' || \"名\" from \"t\"" << QStringList{};
    QTest::newRow("doubled quote does not end the literal")
        << "select 'it''s :x and [y]', :z" << "select 'it''s :x and [y]', $1" << QStringList{"z"};
    // The name in :v::numeric ends at v; the double colon must not begin a parameter called
    // numeric.
    QTest::newRow("casts left alone") << "select :v::numeric, [a]::text, cast(:w as bigint)"
                                      << "select $1::numeric, \"a\"::text, cast($2 as bigint)" << QStringList{"v", "w"};
    QTest::newRow("quoted name left alone") << "select \"a:b\", \"[c]\" from [t]" << "select \"a:b\", \"[c]\" from \"t\""
                                            << QStringList{};
    QTest::newRow("a double quote inside brackets is doubled") << "select [a\"b]" << "select \"a\"\"b\"" << QStringList{};
    // The line comment ends at the line break, so :z counts again and becomes $1.
    QTest::newRow("comments left alone") << "select 1 -- :x [y]\n, :z /* :w */"
                                         << "select 1 -- :x [y]\n, $1 /* :w */" << QStringList{"z"};
    QTest::newRow("a colon before a digit is no parameter") << "select '12':34" << "select '12':34" << QStringList{};
    QTest::newRow("no parameters, no names") << "select count(*) from pg_class"
                                             << "select count(*) from pg_class" << QStringList{};
}

void TestTranslation::translate()
{
    QFETCH(QString, sql);
    QFETCH(QString, server);
    QFETCH(QStringList, params);
    const db::ServerStatement t = db::translateForServer(sql);
    QCOMPARE(t.sql, server);
    QCOMPARE(t.params, params);
}

QTEST_APPLESS_MAIN(TestTranslation)
#include "tst_translation.moc"
