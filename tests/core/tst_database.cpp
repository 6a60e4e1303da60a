// The data file: schema, fixed rows, the key, parameters and transactions.

#include "core/Database.h"
#include "core/PageCrypto.h"
#include "core/Password.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QtTest>

// Each test builds its own TestDatabase, so the order of the tests does not matter and each starts
// from the fixed rows alone. The tests can also run against a server: those about the bytes or key
// of a file are skipped there, and a few others branch on isServer().
class TestDatabaseFile : public QObject {
    Q_OBJECT
private slots:
    void tablesHaveExactlyTheirColumns_data();
    void tablesHaveExactlyTheirColumns();
    void everyTableIsCreated();
    void fixedRows();
    void otherTablesStartEmpty();
    void wrongKeyIsRefused();
    void missingFileIsNotCreated();
    void fileIsEncrypted();
    void keysAreUnique_data();
    void keysAreUnique();
    void parametersAreBoundNeverSpliced();
    void missingParameterIsAnError();
    void rowsBoundInPlace();
    void rowBoundWithTheWrongCount_data();
    void rowBoundWithTheWrongCount();
    void transactionRollsBackEverything();
    void nestedGuardJoinsOuter();
    void changesAnnouncedAfterCommitOnly();
    void passwordHashAndPlainComparison();
    void readInParts();
    void readOfSeveralSetsAtOnce();
    void pagesAsTheClientWritesAndReadsThem();
    void scratchRowsStayWithTheirConnection();
};

// Each row pairs a table with its columns, compared later as ordered lists, so a column that is
// moved fails just as a missing one does.
void TestDatabaseFile::tablesHaveExactlyTheirColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("会员充值 in its listed order")
        << "会员充值"
        << QStringList{"会员卡号", "会员姓名", "会员卡等级", "交费日期", "付款方式", "交费金额", "实际到账", "操作员", "备注", "充值类型",
                       "收银台"};
    QTest::newRow("会员消费 ends with its desk")
        << "会员消费"
        << QStringList{"消费编号", "会员卡号", "会员姓名", "会员卡等级", "消费日期", "消费金额", "所得积分", "操作员",
                       "消费备注", "付款方式", "结帐状态", "储值卡", "现金", "信用卡", "微信", "支付宝", "代金券",
                       "消费次数", "收银台"};
    // The brackets are part of the column names, so statements must quote these names in square
    // brackets.
    QTest::newRow("levels with full-width brackets")
        << "储值卡等级"
        << QStringList{"编号", "会员卡编号", "会员卡等级", "服务折扣", "产品折扣", "积分区间（上）", "积分区间（下）"};
    QTest::newRow("挂帐单 leads with a generated column")
        << "挂帐单"
        << QStringList{"编号", "挂帐单号", "挂帐时间", "挂帐金额", "会员卡号", "会员姓名", "联系电话", "联系地址", "备注信息"};
    QTest::newRow("临时消费商品") << "临时消费商品"
                                  << QStringList{"编号", "商品编号", "商品名称", "单价", "打折率", "数量", "折后单价", "合计金额"};
    QTest::newRow("临时消费次数") << "临时消费次数"
                                  << QStringList{"选中", "服务编号", "服务项目", "剩余次数", "消费次数", "提成员工", "标记编号"};
    QTest::newRow("临时个人提醒")
        << "临时个人提醒"
        << QStringList{"编号", "提醒时间", "会员姓名", "提醒状态", "提醒方式", "提醒格式", "提醒内容", "联系结果"};
    QTest::newRow("员工提成明细")
        << "员工提成明细"
        << QStringList{"日期", "会员卡号", "会员姓名", "消费项目", "提成类型", "消费总额", "提成比例", "提成金额"};
    // One name holds a slash, 提成比例/金额, and works in a statement only when it is quoted.
    QTest::newRow("商品信息")
        << "商品信息"
        << QStringList{"编号", "商品编号", "商品名称", "商品条码", "规格型号", "预售单价", "进货单价", "单位", "数量",
                       "最低折扣", "提成比例/金额", "所属类别", "提成类别", "服务时长"};
    // 备注 and 备注信息 are two separate columns of this table; statements must not mix them up.
    QTest::newRow("会员信息 has 31 columns")
        << "会员信息"
        << QStringList{"会员卡号", "会员姓名", "会员卡等级", "会员密码", "优惠方式", "会员积分", "当前状态", "卡内余额",
                       "累计消费", "剩余次数", "是否永久", "有效日期", "自动升级", "备注", "性别", "出生日期", "生日格式",
                       "单位职业", "联系电话", "固定电话", "电子邮件", "证件类型", "证件号码", "联系地址", "其它信息",
                       "加入日期", "介绍人", "会员照片", "备注信息", "会员折扣", "积分余额"};
}

void TestDatabaseFile::tablesHaveExactlyTheirColumns()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    TestDatabase t;
    // What the file holds, not what the creation code meant to write.
    const db::Rows info = t.db().query(QStringLiteral("select * from [%1] where 1=0").arg(table));
    QCOMPARE(info.columns, columns);
    // The list in the schema code must agree as well, or code that relies on columnNames() would
    // differ from the table.
    QCOMPARE(schema::columnNames(table), columns);
}

void TestDatabaseFile::everyTableIsCreated()
{
    TestDatabase t;
    const QStringList expected = schema::tableNames();
    for (const QString &table : expected)
        QVERIFY2(t.db().hasTable(table), qPrintable(table));
    // 会员 is only the beginning of real table names, so this catches a check that matches part of a
    // name.
    QVERIFY(!t.db().hasTable(QStringLiteral("会员")));
    QVERIFY(schema::missingTables(t.db()).isEmpty());
    // The loop above would still pass if a table vanished from the list; the fixed number notices
    // it. Adding a table means raising it.
    QCOMPARE(expected.size(), 46);
}

// Checks the rows a new database is delivered with. Other tests in this class build on them, above
// all on the single member 0000.
void TestDatabaseFile::fixedRows()
{
    TestDatabase t;
    auto &d = t.db();
    QCOMPARE(d.scalar("select count(*) from [操作人员]").toInt(), 1);
    const QString stored = d.scalar("select [操作密码] from [操作人员] where [操作人员]='超级用户'").toString();
    // The password is stored as a hash in Argon2's text form, so it can only be tested through
    // matches(), not by comparing texts.
    QVERIFY(stored.startsWith("$argon2id$"));
    QVERIFY(password::matches(TestDatabase::kAdminPassword, stored));

    QCOMPARE(d.scalar("select count(*) from [操作权限集合表]").toInt(), 35);
    // The count alone would not show a function under a wrong name. Each guarded function needs a
    // row here, with a category that is not empty.
    for (const auto &f : permissions::guardedFunctions())
        QVERIFY2(d.exists("select 1 from [操作权限集合表] where [系统功能名称]=:n and [系统功能类别]<>''", {{"n", f.name}}),
                 qPrintable(f.name));

    // These tables hold one row of settings each; a second row would make it unclear which one
    // applies.
    for (const char *single : {"用户信息", "提醒项目", "积分设置", "短信设置", "预约设置"})
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from [%1]").arg(QString::fromUtf8(single))).toInt(), 1);

    // The order by 编号 matters: the level for customers without a card has to come first.
    const db::Rows levels = d.query("select [会员卡等级] from [储值卡等级] order by [编号]");
    QCOMPARE(levels.count(), 2);
    QCOMPARE(levels.text(0, "会员卡等级"), QString("无卡客户"));
    QCOMPARE(levels.text(1, "会员卡等级"), QString("普通会员"));

    const db::Rows method = d.query("select * from [优惠方式]");
    QCOMPARE(method.count(), 1);
    QCOMPARE(method.text(0, "优惠名称"), QString("不优惠"));
    QCOMPARE(method.number(0, "优惠量"), 1.0);

    QCOMPARE(d.scalar("select [类别名称] from [商品类别]").toString(), QString("服务类"));

    const db::Rows walkIn = d.query("select * from [会员信息]");
    QCOMPARE(walkIn.count(), 1);
    QCOMPARE(walkIn.text(0, "会员卡号"), QString("0000"));
    // The level and the discount method of this member are names, and both must be among the rows
    // checked above.
    QCOMPARE(walkIn.text(0, "会员卡等级"), QString("无卡客户"));
    QCOMPARE(walkIn.text(0, "优惠方式"), QString("不优惠"));
    QCOMPARE(walkIn.text(0, "当前状态"), QString("可用"));
    QCOMPARE(walkIn.number(0, "卡内余额"), 0.0);
}

void TestDatabaseFile::otherTablesStartEmpty()
{
    TestDatabase t;
    // Tables that get rows on creation. One that is newly given fixed rows has to be added here
    // and deserves a check in fixedRows().
    const QStringList withRows = {"操作人员", "操作权限集合表", "用户信息", "提醒项目", "积分设置",
                                  "短信设置", "储值卡等级", "优惠方式", "商品类别", "会员信息", "预约设置"};
    for (const QString &table : schema::tableNames()) {
        if (withRows.contains(table))
            continue;
        QVERIFY2(!t.db().exists(QStringLiteral("select 1 from [%1]").arg(table)), qPrintable(table));
    }
}

// A failed open must leave the object closed but usable: the same object is then opened with the
// right key.
void TestDatabaseFile::wrongKeyIsRefused()
{
    SKIP_ON_SERVER("a server has no data file key");
    TestDatabase t;
    // Closed first, so the wrong key is tried on a file that this connection no longer holds.
    t.db().close();
    db::Database other;
    try {
        other.open(t.path(), QStringLiteral("not-the-key"));
        QFAIL("opened with a wrong key");
    } catch (const db::Error &e) {
        QVERIFY(!e.text().isEmpty());
    }
    QVERIFY(!other.isOpen());
    t.openIn(other);
    QVERIFY(other.isOpen());
}

void TestDatabaseFile::missingFileIsNotCreated()
{
    QTemporaryDir dir;
    // Neither the file nor its folder exists. The open has to throw, and afterwards there must
    // still be nothing at that path, so a wrong path cannot pass for a new, empty data file.
    const QString path = dir.path() + "/data/rir.wld";
    db::Database d;
    QVERIFY_THROWS_EXCEPTION(db::Error, d.open(path, TestDatabase::kKey));
    QVERIFY(!QFile::exists(path));
}

void TestDatabaseFile::fileIsEncrypted()
{
    SKIP_ON_SERVER("the bytes of the encrypted file");
    TestDatabase t;
    // Closed before reading, so that the bytes examined are those of the finished file.
    t.db().close();
    QFile f(t.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // An unencrypted SQLite file begins with this text, and its table names stand in it as
    // readable UTF-8.
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains(QStringLiteral("会员信息").toUtf8()));
}

// The first three statements repeat a value of a fixed row, so a single insert already collides.
void TestDatabaseFile::keysAreUnique_data()
{
    QTest::addColumn<QString>("insert");
    QTest::newRow("card number") << "insert into [会员信息] ([会员卡号]) values('0000')";
    QTest::newRow("operator") << "insert into [操作人员] ([操作人员]) values('超级用户')";
    QTest::newRow("method name") << "insert into [优惠方式] ([编号],[优惠名称]) values('99','不优惠')";
    // No fixed row exists for this table, so the statement brings its own duplicate: the same
    // operator and function twice.
    QTest::newRow("grant per operator and function")
        << "insert into [工作人员操作权限] ([操作人员],[系统功能名称]) values('a','x'),('a','x')";
}

void TestDatabaseFile::keysAreUnique()
{
    QFETCH(QString, insert);
    TestDatabase t;
    QVERIFY_THROWS_EXCEPTION(db::Error, t.db().exec(insert));
}

void TestDatabaseFile::parametersAreBoundNeverSpliced()
{
    TestDatabase t;
    // Pasted into the statement, this text would close the quote after x and go on to delete the
    // members. Bound as a value, it comes back unchanged and the one member is still there.
    const QString hostile = QStringLiteral("x'); delete from [会员信息]; --");
    t.db().exec("insert into [员工信息] ([员工姓名]) values(:ygxm)", {{"ygxm", hostile}});
    QCOMPARE(t.db().scalar("select [员工姓名] from [员工信息]").toString(), hostile);
    QCOMPARE(t.db().scalar("select count(*) from [会员信息]").toInt(), 1);
    // dates go in as the one text form
    t.db().exec("insert into [商品进退单] ([日期],[商品编号],[数量]) values(:rq,'1',2)", {{"rq", QDate(2026, 3, 5)}});
    // A date without a time is stored with midnight added, so 5 March 2026 reads 2026-03-05
    // 00:00:00.
    QCOMPARE(t.db().scalar("select [日期] from [商品进退单]").toString(), QString("2026-03-05 00:00:00"));
}

void TestDatabaseFile::missingParameterIsAnError()
{
    TestDatabase t;
    try {
        t.db().exec("update [用户信息] set [用户名称]=:yhmc");
        QFAIL("ran without its parameter");
    } catch (const db::Error &e) {
        // The message has to name the parameter, so that the statement at fault can be found from
        // the error.
        QVERIFY(e.text().contains("yhmc"));
    }
}

// Values given in the order of the statement's parameters, a name used twice
// counting once; an empty text stays text, not nothing.
void TestDatabaseFile::rowsBoundInPlace()
{
    TestDatabase t;
    auto &d = t.db();
    db::Transaction tx(d);
    // Six columns take five values, because :n fills both the name and the remark. The calls on
    // row must follow the order in which the parameters first appear: k, n, p, b, a.
    d.execEach("insert into [会员信息] ([会员卡号],[会员姓名],[备注],[会员积分],[卡内余额],[联系地址]) "
               "values(:k,:n,:n,:p,:b,:a)",
               3, [](qsizetype i, db::RowBind &row) {
                   row.text(QByteArray("R") + QByteArray::number(i));
                   // Row 1 passes a default-constructed QByteArray, which Qt regards as null. It
                   // must still arrive as an empty text; only row.null() writes nothing.
                   row.text(i == 1 ? QByteArray() : QStringLiteral("王%1").arg(i).toUtf8());
                   row.integer(100 * i);
                   row.number(12.5 + double(i));
                   if (i == 2)
                       row.null();
                   else
                       row.text("路");
               });
    tx.commit();
    // The letter R keeps the fixed member 0000 out of the result.
    const db::Rows r = d.query("select [会员卡号],[会员姓名],[备注],[会员积分],[卡内余额],[联系地址] from [会员信息] "
                               "where [会员卡号] like 'R%' order by [会员卡号]");
    QCOMPARE(r.count(), 3);
    QCOMPARE(r.value(0, "会员姓名").toString(), QStringLiteral("王0"));
    QCOMPARE(r.value(0, "备注").toString(), QStringLiteral("王0"));
    // An empty text and a missing value both read as an empty string, so isNull() is what tells
    // them apart.
    QVERIFY(!r.value(1, "会员姓名").isNull());
    QCOMPARE(r.value(1, "会员姓名").toString(), QString());
    QCOMPARE(r.value(2, "会员积分").toLongLong(), 200);
    // Row 2 was given 12.5 + 2 = 14.5 here and 100 * 2 = 200 points.
    QCOMPARE(r.value(2, "卡内余额").toDouble(), 14.5);
    QCOMPARE(r.value(1, "联系地址").toString(), QStringLiteral("路"));
    QVERIFY(r.value(2, "联系地址").isNull());
}

// The statement takes two parameters, so 1 and 3 are the nearest wrong counts on either side.
void TestDatabaseFile::rowBoundWithTheWrongCount_data()
{
    QTest::addColumn<int>("values");
    QTest::newRow("one short") << 1;
    QTest::newRow("one over") << 3;
}

// A row given too few or too many values is refused, and the transaction
// writes none of the rows.
void TestDatabaseFile::rowBoundWithTheWrongCount()
{
    QFETCH(int, values);
    TestDatabase t;
    auto &d = t.db();
    try {
        // The transaction is declared inside the try block, so it has been unwound by the time the
        // checks after the catch run.
        db::Transaction tx(d);
        d.execEach("insert into [会员信息] ([会员卡号],[会员姓名]) values(:k,:n)", 2, [&](qsizetype i, db::RowBind &row) {
            row.text(QByteArray("W") + QByteArray::number(i));
            // The card number is the first value and the loop adds the rest. Row 0 gets one more
            // and is complete; row 1 ends up with 1 or with 3 values. A good row thus comes before
            // the bad one and must vanish with it.
            for (int v = 1; v < (i == 1 ? values : 2); ++v)
                row.text("x");
        });
        tx.commit();
        QFAIL("a row of the wrong count was written");
    } catch (const db::Error &) {
    }
    QVERIFY(!d.inTransaction());
    QCOMPARE(d.scalar("select count(*) from [会员信息] where [会员卡号] like 'W%'").toLongLong(), 0);
}

void TestDatabaseFile::transactionRollsBackEverything()
{
    TestDatabase t;
    auto &d = t.db();
    try {
        db::Transaction tx(d);
        // This update is valid and runs first, so the balance read at the end shows whether it was
        // undone: 0, not 100.
        d.exec("update [会员信息] set [卡内余额]=100 where [会员卡号]='0000'");
        d.exec("insert into [会员信息] ([会员卡号]) values('0000')");  // violates the key
        tx.commit();
        QFAIL("duplicate key accepted");
    } catch (const db::Error &e) {
        // Makes sure it was the duplicate key that failed and not some other error.
        QVERIFY(e.text().contains("UNIQUE", Qt::CaseInsensitive));
    }
    QVERIFY(!d.inTransaction());
    QCOMPARE(d.scalar("select [卡内余额] from [会员信息]").toDouble(), 0.0);
}

// Covers both ways an inner transaction can end: committed within an outer one that is abandoned,
// and failed within an outer one that then tries to commit.
void TestDatabaseFile::nestedGuardJoinsOuter()
{
    TestDatabase t;
    auto &d = t.db();
    {
        db::Transaction outer(d);
        {
            db::Transaction inner(d);
            d.exec("insert into [事件名称] ([事件名称]) values('a')");
            inner.commit();
        }
        // The inner commit wrote nothing for good: the transaction stays open until the outer
        // guard ends it.
        QVERIFY(d.inTransaction());
        // outer left without commit: the inner write goes too
    }
    QCOMPARE(d.scalar("select count(*) from [事件名称]").toInt(), 0);
    {
        db::Transaction outer(d);
        try {
            db::Transaction inner(d);
            d.exec("insert into [事件名称] ([事件名称]) values('b')");
            // The throw destroys the inner guard without a commit, and the catch lets the outer
            // block go on as if nothing had happened.
            throw db::Error("failed inside");
        } catch (const db::Error &) {
        }
        // the inner failure rolled everything back; the outer cannot commit half a command
        QVERIFY_THROWS_EXCEPTION(db::Error, outer.commit());
    }
    QCOMPARE(d.scalar("select count(*) from [事件名称]").toInt(), 0);
}

void TestDatabaseFile::changesAnnouncedAfterCommitOnly()
{
    TestDatabase t;
    auto &d = t.db();
    QList<std::pair<Changes::Kind, QString>> seen;
    QObject::connect(&d.changes(), &Changes::changed, [&](Changes::Kind k, const QString &card) {
        // A receiver may read the database straight away, so the signal must not come while the
        // transaction is still open.
        QVERIFY(!d.inTransaction());
        seen.append({k, card});
    });
    QSignalSpy member(&d.changes(), &Changes::member);
    // settled() closes each announced batch: after its last signal, once.
    int settledAfter = -1, settledCount = 0;
    QObject::connect(&d.changes(), &Changes::settled, [&] {
        settledAfter = int(seen.size());
        ++settledCount;
    });
    {
        db::Transaction outer(d);
        d.changed(Changes::Kind::Member, "0008");
        {
            db::Transaction inner(d);
            // The same kind and card as in the outer transaction. The two become one announcement,
            // while Goods stays separate, which makes 2 in all.
            d.changed(Changes::Kind::Member, "0008");
            d.changed(Changes::Kind::Goods);
            inner.commit();
        }
        // The inner commit must not announce anything, since the outer transaction could still be
        // rolled back.
        QVERIFY(seen.isEmpty());
        outer.commit();
    }
    QCOMPARE(seen.size(), 2);  // once per kind and card
    QCOMPARE(seen[0].first, Changes::Kind::Member);
    QCOMPARE(seen[0].second, QString("0008"));
    QCOMPARE(seen[1].first, Changes::Kind::Goods);
    // A change of kind Member also raises the signal of its own that carries the card.
    QCOMPARE(member.size(), 1);
    QCOMPARE(member[0][0].toString(), QString("0008"));
    QCOMPARE(settledCount, 1);
    // settled() came when both signals had been received, so a receiver can wait for it and
    // refresh once for the batch.
    QCOMPARE(settledAfter, 2);

    seen.clear();
    {
        db::Transaction tx(d);
        d.changed(Changes::Kind::Members);
    }  // rolled back: nothing to announce
    {
        db::Transaction tx(d);
        tx.commit();
    }
    QVERIFY(seen.isEmpty());
    QCOMPARE(settledCount, 1);  // neither the rollback nor an empty commit
    d.changed(Changes::Kind::Employees);  // outside a transaction: at once
    QCOMPARE(seen.size(), 1);
    // A single change outside a transaction is a batch of its own and is closed by settled() too.
    QCOMPARE(settledCount, 2);
}

// A whole table read in parts at once: every row once, the parts in the
// table's order; one part inside a transaction, where only this connection
// sees the rows written; an error of a part reaches the caller.
void TestDatabaseFile::readInParts()
{
    TestDatabase t;
    db::Database &db = t.db();
    {
        db::Transaction tx(db);
        for (int i = 1; i <= 900; ++i)
            db.exec("insert into [会员信息] ([会员卡号]) values(:hykh)", {{"hykh", QString::number(100000 + i)}});
        tx.commit();
    }
    // Takes out 100201 to 100500, 300 rows. With the fixed member, 900 + 1 - 300 = 601 remain.
    db.exec("delete from [会员信息] where [会员卡号]>'100200' and [会员卡号]<='100500'");  // a gap in the row keys
    // The %1 is left in the text for forEachPart(), which needs a place to limit the statement to
    // one part.
    const QString sql = QStringLiteral("select [会员卡号] from [会员信息]%1");
    const QStringList whole = [&] {
        QStringList out;
        db.forEach(QStringLiteral("select [会员卡号] from [会员信息] order by %1").arg(db.rowKey()), {},
                   [&](const db::RowView &v) { out << v.text(0); });
        return out;
    }();
    QCOMPARE(whole.size(), 601);

    // One list for each part, made before the read starts: the parts run at the same time, and
    // each callback adds only to the list of its own number.
    std::vector<QStringList> parts(3);
    const int used = db.forEachPart("会员信息", sql, 3, [&](int p, const db::RowView &v) { parts[p] << v.text(0); });
    QCOMPARE(used, db.isServer() ? 1 : 3);  // a server reads it here, as one
    QStringList joined;
    for (int p = 0; p < used; ++p) {
        // No part may come out empty, although a third of the inserted rows is missing from the
        // middle.
        QVERIFY(!parts[p].isEmpty());
        joined += parts[p];
    }
    if (db.isServer()) {
        // No order is promised for the server's rows, so both lists are sorted before they are
        // compared.
        joined.sort();
        QStringList sorted = whole;
        sorted.sort();
        QCOMPARE(joined, sorted);
    } else {
        QCOMPARE(joined, whole);
    }

    {
        db::Transaction tx(db);
        // Not committed yet, so another connection could not see this row. The read must therefore
        // stay on this connection as one part, numbered 0, and find 601 + 1 = 602 rows.
        db.exec("insert into [会员信息] ([会员卡号]) values('200001')");
        QStringList seen;
        QCOMPARE(db.forEachPart("会员信息", sql, 3, [&](int p, const db::RowView &v) {
            QCOMPARE(p, 0);
            seen << v.text(0);
        }),
                 1);
        QCOMPARE(seen.size(), 602);
        QVERIFY(seen.contains("200001"));
    }

    QVERIFY_THROWS_EXCEPTION(db::Error,
                             db.forEachPart("会员信息", "select [无此列] from [会员信息]%1", 3, [](int, const db::RowView &) {}));
    // The transaction above ended without a commit, so its row is gone again.
    QCOMPARE(db.scalar("select count(*) from [会员信息]").toInt(), 601);
}

// One statement with several parameter sets at once: each set's rows under
// its place, the names once; inside a transaction this connection's rows;
// after a key change the parts open the file with the new key; an error of
// a part reaches the caller.
void TestDatabaseFile::readOfSeveralSetsAtOnce()
{
    TestDatabase t;
    db::Database &db = t.db();
    {
        db::Transaction tx(db);
        // The points run from 1 to 300 without a gap, so each range below has a known number of
        // rows.
        for (int i = 1; i <= 300; ++i)
            db.exec("insert into [会员信息] ([会员卡号],[会员积分]) values(:hykh,:jf)",
                    {{"hykh", QString::number(100000 + i)}, {"jf", i}});
        tx.commit();
    }
    const QString sql = QStringLiteral("select [会员卡号],[会员积分] from [会员信息] where [会员积分]>=:lo and "
                                       "[会员积分]<:hi order by [会员卡号]");
    // The lower limit is included and the upper one is not, so 101 and 201 each fall into one set
    // only. The last set reaches beyond 300 to leave room for the row with 399 points added
    // further down.
    const QList<db::Params> sets{{{"lo", 1}, {"hi", 101}}, {{"lo", 101}, {"hi", 201}}, {{"lo", 201}, {"hi", 400}}};
    QList<QStringList> heads;
    // Runs the whole read again at each call and adds to heads each time, which is why heads is
    // compared right after the first call.
    auto read = [&] {
        std::vector<QStringList> parts(sets.size());
        db.forEachOf(sql, sets, [&](const QStringList &names) { heads << names; },
                     [&](int p, const db::RowView &v) { parts[size_t(p)] << v.text(0); });
        return parts;
    };
    std::vector<QStringList> parts = read();
    // One entry for three sets: the column names are announced for the statement, not for each
    // set.
    QCOMPARE(heads, (QList<QStringList>{{"会员卡号", "会员积分"}}));
    for (int p = 0; p < 3; ++p) {
        QStringList want;
        // An ordinary read of the same set is the yardstick, for the rows as well as for their
        // order.
        db.forEach(sql, sets[p], [&](const db::RowView &v) { want << v.text(0); });
        QCOMPARE(parts[size_t(p)], want);
    }
    QCOMPARE(parts[0].size() + parts[1].size() + parts[2].size(), 300);

    {
        db::Transaction tx(db);
        db.exec("insert into [会员信息] ([会员卡号],[会员积分]) values('200001',399)");
        QVERIFY(read()[2].contains("200001"));
    }
    QVERIFY(!read()[2].contains("200001"));

    if (!db.isServer()) {
        db.rekey(QStringLiteral("another key"));
        // The second set covers 101 to 200, which is 100 rows. Parts that still used the old key
        // could not open the file.
        QCOMPARE(read()[1].size(), 100);
    }
    QVERIFY_THROWS_EXCEPTION(db::Error, db.forEachOf("select [无此列] from [会员信息] where [会员积分]>=:lo and [会员积分]<:hi",
                                                      sets, {}, [](int, const db::RowView &) {}));
    // An empty list of sets is refused with an error instead of giving an empty result.
    QVERIFY_THROWS_EXCEPTION(db::Error, db.forEachOf(sql, {}, {}, [](int, const db::RowView &) {}));
}

// A stored value may be a hash or plain text, and matches() has to deal with both. Spaces at the
// end count in either form.
void TestDatabaseFile::passwordHashAndPlainComparison()
{
    const QString h = password::hash("secret");
    QVERIFY(h.startsWith("$argon2id$"));
    // Each hash gets its own salt, so hashing the same password again and comparing the texts
    // cannot work.
    QVERIFY(h != password::hash("secret"));  // salted
    QVERIFY(password::matches("secret", h));
    QVERIFY(!password::matches("secret ", h));
    QVERIFY(!password::matches("", h));
    // a delivered plain value is compared as typed
    QVERIFY(password::matches("1234", "1234"));
    QVERIFY(!password::matches("1234 ", "1234"));
    QVERIFY(password::matches("", ""));
}

// The program's page cipher against the engine's as shipped (the client):
// the client reads every page the program wrote, after a key change too, and
// the program reads and changes the pages the client wrote.
void TestDatabaseFile::pagesAsTheClientWritesAndReadsThem()
{
    SKIP_ON_SERVER("the pages of the data file");
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    // A missing client fails the test instead of skipping it, as without it nothing would be
    // compared.
    QVERIFY2(!cli.isEmpty(), "the sqlcipher client comes with the program's packages");
    TestDatabase t;
    QVERIFY2(db::detail::installPageCrypto(), "the program's page cipher is in place");
    const QString path = t.path();
    // Runs the client on the file, with the key as the first statement, and returns what it
    // printed. Errors are joined to the output, so they turn up in the comparison that fails.
    auto client = [&](const QString &key, const QString &sql) {
        QProcess p;
        p.start(cli, {path});
        // A raw key x'…' goes in double quotes.
        const QString quoted = key.startsWith(QStringLiteral("x'")) ? '"' + key + '"' : '\'' + key + '\'';
        p.write(QStringLiteral("PRAGMA key=%1;\n%2\n").arg(quoted, sql).toUtf8());
        // The client reads statements until its input ends; without this it would wait for more
        // and run into the time limit.
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return QStringLiteral("client did not finish");
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };
    // A short fingerprint of the contents: the number of rows, the total length of the remarks and
    // the sum of their third characters. A page decrypted wrongly would hardly give the same three
    // figures.
    const QString sums = QStringLiteral("select count(*),sum(length([备注])),sum(unicode(substr([备注],3,1))) "
                                        "from [会员信息] where [会员卡号] like '5%';");
    {
        db::Database &db = t.db();
        db::Transaction tx(db);
        for (int i = 0; i < 2000; ++i)
            db.exec("insert into [会员信息] ([会员卡号],[备注]) values(:hykh,:bz)",
                    {{"hykh", QString::number(500000 + i)},
                     {"bz", QString::number(i) + QString(100 + i % 300, QChar(0x4e00 + i % 500))}});
        tx.commit();
        db.rekey(QStringLiteral("another key"));  // every page written again
        // Closed so that the client finds a complete file that no other connection holds.
        db.close();
    }
    // The key the readers of a long read are given: the client opens the
    // file with it as a raw key.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // In a SQLCipher file the first 16 bytes are the salt, which is needed to derive the raw key
    // from the password.
    const QByteArray raw = db::detail::rawKeyOf("another key", f.read(16), 64000);
    // 67 characters are x, a quote, 64 hex digits for a key of 32 bytes, and the closing quote.
    QVERIFY(raw.startsWith("x'") && raw.size() == 67);
    QCOMPARE(client(QString::fromLatin1(raw),
                    QStringLiteral("select count(*) from [会员信息] where [会员卡号] like '5%';")),
             QStringLiteral("2000"));
    const QString expected = client(QStringLiteral("another key"), sums);
    // The client's answer serves as the yardstick below, so it is first checked to be a result and
    // not an error text.
    QVERIFY2(expected.startsWith(QStringLiteral("2000|")), qPrintable(expected));
    QCOMPARE(client(QStringLiteral("another key"), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));

    db::Database db;
    db.open(path, QStringLiteral("another key"));
    const QString mine = QStringLiteral(" from [会员信息] where [会员卡号] like '5%'");
    // The same three figures read by the program, joined with the bar that the client prints
    // between columns.
    const QStringList ours = {db.scalar("select count(*)" + mine).toString(),
                              db.scalar("select sum(length([备注]))" + mine).toString(),
                              db.scalar("select sum(unicode(substr([备注],3,1)))" + mine).toString()};
    QCOMPARE(ours.join(QLatin1Char('|')), expected);
    db.close();

    // The client doubles the rows; the program reads them, changes them and
    // the client finds the file whole.
    QCOMPARE(client(QStringLiteral("another key"),
                    QStringLiteral("insert into [会员信息] ([会员卡号],[备注]) select '9'||[会员卡号],[备注]||'x' "
                                   "from [会员信息] where [会员卡号] like '5%';")),
             QString());
    db.open(path, QStringLiteral("another key"));
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QCOMPARE(db.scalar("select count(*) from [会员信息] where [备注] like '%x'").toInt(), 2000);
    // Removes the program's own rows, so the client must then find a sound file with just its 2000
    // copies.
    db.exec("delete from [会员信息] where [会员卡号] like '5%'");
    db.close();
    QCOMPARE(client(QStringLiteral("another key"), QStringLiteral("PRAGMA integrity_check; select count(*) from "
                                                                  "[会员信息] where [会员卡号] like '9%';")),
             QStringLiteral("ok\n2000"));
}

// A desk's scratch rows are its connection's own: undone with its
// transaction, never seen by another connection, nor (on a file) written
// to the file; rows an older version left in the file's table are not seen.
void TestDatabaseFile::scratchRowsStayWithTheirConnection()
{
    TestDatabase t;
    db::Database &db = t.db();
    const QString insert = QStringLiteral("insert into [临时消费商品] ([商品编号],[商品名称],[数量]) values(:n,'精华护理',1)");
    const QString count = QStringLiteral("select count(*) from [临时消费商品]");
    {
        db::Transaction tx(db);
        db.exec(insert, {{"n", "A1"}});
        QCOMPARE(db.scalar(count).toInt(), 1);
    }  // rolled back
    QCOMPARE(db.scalar(count).toInt(), 0);
    db.exec(insert, {{"n", "A2"}});
    // A second connection to the same data, open at the same time as the first. Each has a row of
    // its own, and neither may count the other's.
    db::Database other;
    t.openIn(other);
    QCOMPARE(other.scalar(count).toInt(), 0);
    other.exec(insert, {{"n", "B1"}});
    QCOMPARE(db.scalar(count).toInt(), 1);
    QCOMPARE(db.scalar("select [商品编号] from [临时消费商品]").toString(), QStringLiteral("A2"));
    // What follows looks into the file's own table, which a server does not have.
    if (db.isServer())
        return;
    // The plain name finds the connection's scratch table; with [main] in front it is the table of
    // the same name in the file, and that has stayed empty.
    QCOMPARE(db.scalar("select count(*) from [main].[临时消费商品]").toInt(), 0);
    // Stands for a row left behind by an older version, written straight into the file's table.
    other.exec("insert into [main].[临时消费商品] ([商品编号]) values('old')");
    other.close();
    db.close();
    // Opened afresh, so A2 is gone with its old connection. The planted row is not seen under the
    // plain name but is still in the file: it is hidden, not deleted.
    t.openIn(db);
    QCOMPARE(db.scalar(count).toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from [main].[临时消费商品]").toInt(), 1);
}

// Nothing here uses windows, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestDatabaseFile)
#include "tst_database.moc"
