// Card levels and discount methods: the dialog checks in their order, the
// fixed rows, the descriptions and the level-by-points rule.

#include "members/LevelRules.h"
#include "tests/TestSupport.h"

#include "core/Numbers.h"
#include <QtTest>

using namespace levels;

namespace {

// Exercises the level and discount rules against a real test database, so refusals, stored columns
// and texts loaded back for editing are checked together. Check tables feed one bad input per row
// to saveLevel or saveDiscount, then compare message, icon and focused field and confirm that no
// row was added. These tables and the level-by-points cases share one database, which works
// because refused saves write nothing and the points cases roll back their rows; tests that keep
// changes build their own TestDatabase. ScriptedAsker stands in for the confirmation dialog,
// giving a fixed answer and recording the questions put to it.
class ScriptedAsker : public Asker {
public:
    explicit ScriptedAsker(bool answer) : m_answer(answer) {}
    bool confirm(const QString &text, const QString &) override
    {
        // Recorded before answering, so a test can tell a refusal made without a question from one
        // that followed a "no".
        asked << text;
        return m_answer;
    }
    QStringList asked;
private:
    bool m_answer;
};

// The table name is spliced into the text because SQL placeholders can stand for values but not
// for identifiers.
qint64 count(db::Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toLongLong();
}

// Inserts directly, bypassing the checks in saveLevel, with both rates at 1. The column marked 上
// takes the lower bound and the one marked 下 the upper bound; swapping them would turn 1 to 999
// into a range that holds nothing.
qint64 addLevelRow(db::Database &db, const QString &name, qint64 lower, qint64 upper)
{
    db.exec(QStringLiteral("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],"
                           "[积分区间（下）]) values('x',:n,1,1,:l,:u)"),
            {{"n", name}, {"l", lower}, {"u", upper}});
    return db.lastInsertId();
}

}  // namespace

// QTest data columns and QFETCH carry values through the meta-type system, so Icon must be
// declared before addColumn<Icon> is used. The macro has to stay at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(Icon)

class TestLevels : public QObject {
    Q_OBJECT
    // The check tables write nothing; they share one file.
    std::unique_ptr<TestDatabase> m_shared;
private slots:
    // Runs before the other test slots, so m_shared is valid in the tests that dereference it
    // without a check.
    void initTestCase() { m_shared = std::make_unique<TestDatabase>(); }
    // Qt Test calls the private slots in declaration order and runs a function once per row of the
    // slot with the same name plus _data. Renaming one of such a pair breaks the link.
    void levelChecks_data();
    void levelChecks();
    void levelSavedValues_data();
    void levelSavedValues();
    void levelModifyRewritesRow();
    void fieldRules();
    void fixedRowsAreProtected();
    void deleteAsksFirst();
    void discountChecks_data();
    void discountChecks();
    void discountRowsAndDescriptions_data();
    void discountRowsAndDescriptions();
    void discountModifyKeepsNumberAndSkipsDuplicateCheck();
    void discountForEditLoadsItsKind();
    void levelByPoints_data();
    void levelByPoints();
    void applyWritesTheMemberOnly();
};

// Most rows hold more than one bad or empty field, so the expected focus also pins down which
// check comes first. A change in the order of checks in saveLevel shows up here as a different
// message.
void TestLevels::levelChecks_data()
{
    QTest::addColumn<QStringList>("fields");  // code, name, service, product, lower, upper
    QTest::addColumn<QString>("message");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("focus");
    const QString rate = QStringLiteral("折扣率不能为空或零！");
    QTest::newRow("code empty (blank)") << QStringList{" ", "", "", "", "", ""}
                                        << "会员卡编号不能为空！" << Icon::Error << field::code;
    QTest::newRow("name empty before the rates") << QStringList{"01", " ", "", "", "", ""}
                                                 << "会员卡等级不能为空！" << Icon::Error << field::name;
    // The product rate is a bare 0 as well, so this also shows that the service rate is examined
    // first.
    QTest::newRow("service empty") << QStringList{"01", "金卡", "", "0", "", ""} << rate << Icon::Error
                                   << field::serviceRate;
    QTest::newRow("service bare 0") << QStringList{"01", "金卡", "0", "0.8", "", ""} << rate << Icon::Error
                                    << field::serviceRate;
    QTest::newRow("product bare 0") << QStringList{"01", "金卡", "0.8", "0", "", ""} << rate << Icon::Error
                                    << field::productRate;
    QTest::newRow("upper below lower") << QStringList{"01", "金卡", "0.8", "0.9", "100", "99"}
                                       << "积分下区间值不能小于上区间值！" << Icon::Warning << field::upper;
    QTest::newRow("empty upper is 0, below lower") << QStringList{"01", "金卡", "0.8", "0.9", "5", ""}
                                                   << "积分下区间值不能小于上区间值！" << Icon::Warning
                                                   << field::upper;
    // The service rate "." would fail conversion, but the bounds 5 and 1 are reported first. The
    // next row leaves the bounds empty, and the same "." then reaches the number check.
    QTest::newRow("bounds checked before rate conversion") << QStringList{"01", "金卡", ".", "0.9", "5", "1"}
                                                           << "积分下区间值不能小于上区间值！" << Icon::Warning
                                                           << field::upper;
    QTest::newRow("lone dot service rate") << QStringList{"01", "金卡", ".", "0.9", "", ""}
                                           << "服务类折扣必须是数字！" << Icon::Error << field::serviceRate;
    QTest::newRow("two dots product rate") << QStringList{"01", "金卡", "0.9", "0.8.1", "", ""}
                                           << "产品类折扣必须是数字！" << Icon::Error << field::productRate;
    // Twenty digits do not fit in a 64-bit integer, so this gets the "must be an integer" text.
    // The next row's 1000000000 does convert and is refused by the range limit instead.
    QTest::newRow("bound too large") << QStringList{"01", "金卡", "0.9", "0.8", "1", "99999999999999999999"}
                                     << "积分区间必须是整数！" << Icon::Error << field::upper;
    QTest::newRow("bound past nine digits") << QStringList{"01", "金卡", "0.9", "0.8", "1", "1000000000"}
                                            << num::outOfRange("积分区间") << Icon::Error << field::upper;
    // The pair -5 and 10 is in ascending order, so the order check lets it through and the sign
    // check has to catch it, with focus on the lower field.
    QTest::newRow("bound below zero") << QStringList{"01", "金卡", "0.9", "0.8", "-5", "10"}
                                      << num::belowZero("积分区间") << Icon::Error << field::lower;
    QTest::newRow("service rate below zero") << QStringList{"01", "金卡", "-0.5", "0.8", "", ""}
                                             << num::belowZero("服务类折扣") << Icon::Error << field::serviceRate;
    QTest::newRow("product rate below zero") << QStringList{"01", "金卡", "0.9", "-1", "", ""}
                                             << num::belowZero("产品类折扣") << Icon::Error << field::productRate;
}

void TestLevels::levelChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(Icon, icon);
    QFETCH(QString, focus);
    TestDatabase &t = *m_shared;
    // Taken before the call and compared afterwards, so the test depends on the save adding
    // nothing and not on how many levels the shared file holds.
    const qint64 before = count(t.db(), "储值卡等级");
    const LevelInput in{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    // std::nullopt as the last argument means a new level; an id there rewrites that row, as
    // levelModifyRewritesRow does.
    const Outcome o = saveLevel(t.db(), in, std::nullopt);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.notice.icon, icon);
    QCOMPARE(o.notice.caption, QStringLiteral("提示信息"));
    QCOMPARE(o.focus, focus);
    QCOMPARE(count(t.db(), "储值卡等级"), before);
}

void TestLevels::levelSavedValues_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<double>("service");
    QTest::addColumn<double>("product");
    QTest::addColumn<qint64>("lower");
    QTest::addColumn<qint64>("upper");
    // Code and name are typed with blanks around them, and the test later expects "05" and "金卡",
    // so the save has to trim both. The qint64 casts are needed because a QTest column accepts
    // only its declared type.
    QTest::newRow("both bounds empty give 0 to 0") << QStringList{" 05 ", " 金卡 ", "0.8", "0.85", "", ""} << 0.8
                                                   << 0.85 << qint64(0) << qint64(0);
    // The zero check looks at the typed text, so "0.00" is stored as 0.0 while "0" is refused.
    // Bounds 10 to 10 show that equal values are a valid range.
    QTest::newRow("0.00 passes, only bare 0 is refused") << QStringList{"05", "金卡", "0.00", "1", "10", "10"}
                                                         << 0.0 << 1.0 << qint64(10) << qint64(10);
    // Rates above 1 are cut to 1 and saved without an error: 1.5 and 2 both end up as 1.0.
    QTest::newRow("rate above 1 is 1") << QStringList{"05", "金卡", "1.5", "2", "0", "500"} << 1.0 << 1.0
                                       << qint64(0) << qint64(500);
}

void TestLevels::levelSavedValues()
{
    QFETCH(QStringList, fields);
    TestDatabase t;
    const Outcome o = saveLevel(t.db(), {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]},
                                std::nullopt);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    // The row is found through lastInsertId, so no other insert may come between the save and this
    // query.
    const db::Rows r =
        t.db().query(QStringLiteral("select * from [储值卡等级] where [编号]=:bh"), {{"bh", t.db().lastInsertId()}});
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "会员卡编号"), QStringLiteral("05"));
    QCOMPARE(r.text(0, "会员卡等级"), QStringLiteral("金卡"));
    // QTEST compares with the named data column of the current row, which is why these columns
    // have no QFETCH.
    QTEST(r.number(0, "服务折扣"), "service");
    QTEST(r.number(0, "产品折扣"), "product");
    QTEST(r.integer(0, "积分区间（上）"), "lower");
    QTEST(r.integer(0, "积分区间（下）"), "upper");
}

void TestLevels::levelModifyRewritesRow()
{
    TestDatabase t;
    const qint64 id = addLevelRow(t.db(), "银卡", 0, 100);
    const qint64 other = addLevelRow(t.db(), "金卡", 101, 200);
    const LevelInput shown = levelForEdit(t.db(), id);
    // The edit form shows rates with two decimals and bounds as plain integers, so the stored 1
    // comes back as "1.00" and 100 as "100".
    QCOMPARE(shown.serviceRate, QStringLiteral("1.00"));
    QCOMPARE(shown.upper, QStringLiteral("100"));
    QVERIFY(saveLevel(t.db(), {"07", "白银卡", "0.9", "0.95", "0", "150"}, id).ok);
    const LevelInput after = levelForEdit(t.db(), id);
    QCOMPARE(after.name, QStringLiteral("白银卡"));
    QCOMPARE(after.serviceRate, QStringLiteral("0.90"));
    QCOMPARE(after.productRate, QStringLiteral("0.95"));
    QCOMPARE(after.upper, QStringLiteral("150"));
    QCOMPARE(levelForEdit(t.db(), other).name, QStringLiteral("金卡"));  // only its own row
}

void TestLevels::fieldRules()
{
    // These helpers give the text a field holds once the user leaves it. An empty rate or
    // multiplier becomes 1 and an empty bound 0, a rate above 1 is cut to 1, and other text stays
    // as typed, so "0.85" is not reformatted.
    QCOMPARE(rateLeft(""), QStringLiteral("1"));
    QCOMPARE(rateLeft("1.5"), QStringLiteral("1"));
    QCOMPARE(rateLeft("1"), QStringLiteral("1"));
    QCOMPARE(rateLeft("0.85"), QStringLiteral("0.85"));
    QCOMPARE(rateLeft("."), QStringLiteral("."));  // left for the save to refuse
    QCOMPARE(boundLeft(""), QStringLiteral("0"));
    QCOMPARE(boundLeft("12"), QStringLiteral("12"));
    QCOMPARE(multiplierLeft(""), QStringLiteral("1"));
}

void TestLevels::fixedRowsAreProtected()
{
    TestDatabase t;
    // The asker would agree to a deletion, so only the protection itself can keep the rows. Its
    // empty question list shows that the refusal comes before the user is asked.
    ScriptedAsker yes(true);
    const db::Rows rows = t.db().query(QStringLiteral("select [编号],[会员卡等级] from [储值卡等级]"));
    for (int i = 0; i < rows.count(); ++i) {
        const Outcome o = deleteLevel(t.db(), rows.integer(i, "编号"), rows.text(i, "会员卡等级"), yes);
        QVERIFY(!o.ok);
        QCOMPARE(o.notice.text, QStringLiteral("该级别是系统默认方式，不能删除！"));
        QCOMPARE(o.notice.icon, Icon::Warning);
    }
    QVERIFY(yes.asked.isEmpty());
    // Also guards the loop above: with an empty table it would run zero times and prove nothing.
    QCOMPARE(count(t.db(), "储值卡等级"), qint64(2));

    Outcome m = canModifyLevel(kWalkInLevel);
    QVERIFY(!m.ok);
    QCOMPARE(m.notice.text, QStringLiteral("该级别是系统默认方式，不能修改！"));
    QCOMPARE(m.notice.icon, Icon::Warning);
    // The ordinary level may be edited although the loop has shown that it cannot be deleted; the
    // walk-in level allows neither.
    QVERIFY(canModifyLevel(kOrdinaryLevel).ok);

    m = canModifyDiscount(kNoDiscount);
    QVERIFY(!m.ok);
    QCOMPARE(m.notice.text, QStringLiteral("“不优惠”为系统默认，不能修改！"));
    QCOMPARE(m.notice.icon, Icon::Warning);
    // No where clause is needed, because a fresh database holds a single discount method, as the
    // count at the end confirms.
    const QString number = t.db().scalar(QStringLiteral("select [编号] from [优惠方式]")).toString();
    const Outcome d = deleteDiscount(t.db(), number, kNoDiscount, yes);
    QVERIFY(!d.ok);
    QCOMPARE(d.notice.text, QStringLiteral("“不优惠”为系统默认，不能删除！"));
    QVERIFY(yes.asked.isEmpty());
    QCOMPARE(count(t.db(), "优惠方式"), qint64(1));
}

void TestLevels::deleteAsksFirst()
{
    TestDatabase t;
    const qint64 id = addLevelRow(t.db(), "银卡", 0, 10);
    QVERIFY(saveDiscount(t.db(), {"02", "九折", Kind::Deposit, "1.1", "", ""}, true).ok);

    ScriptedAsker no(false);
    QVERIFY(!deleteLevel(t.db(), id, "银卡", no).ok);
    QVERIFY(!deleteDiscount(t.db(), "02", "九折", no).ok);
    // One question per refused deletion, in call order. The extra parentheses keep the
    // preprocessor from splitting the braced list at its comma.
    QCOMPARE(no.asked, (QStringList{kDeleteQuestion, kDeleteQuestion}));
    // Two fixed levels plus the one added here; the discount table likewise has its one fixed row
    // plus "02".
    QCOMPARE(count(t.db(), "储值卡等级"), qint64(3));
    QCOMPARE(count(t.db(), "优惠方式"), qint64(2));

    ScriptedAsker yes(true);
    QVERIFY(deleteLevel(t.db(), id, "银卡", yes).ok);
    QVERIFY(deleteDiscount(t.db(), "02", "九折", yes).ok);
    QVERIFY(!t.db().exists(QStringLiteral("select 1 from [储值卡等级] where [编号]=:bh"), {{"bh", id}}));
    QCOMPARE(count(t.db(), "储值卡等级"), qint64(2));
    QCOMPARE(count(t.db(), "优惠方式"), qint64(1));
}

void TestLevels::discountChecks_data()
{
    QTest::addColumn<QStringList>("fields");  // number, name, kind, multiplier, step, cash
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("number blank") << QStringList{" ", "", "1", "1", "0", "0"} << "优惠编号不能为空！" << field::number;
    QTest::newRow("name blank") << QStringList{"02", " ", "1", "1", "0", "0"} << "优惠名称不能为空！"
                                << field::discountName;
    // The duplicate checks run against the fixed row, which has number "01". The next row adds
    // blanks around the name 不优惠 and is still refused, so names are trimmed before they are
    // compared.
    QTest::newRow("number of 不优惠 taken") << QStringList{"01", "新方式", "1", "1", "0", "0"} << "重复的优惠编号！"
                                            << field::number;
    QTest::newRow("name taken") << QStringList{"09", " 不优惠 ", "1", "1", "0", "0"} << "重复的优惠名称！"
                                << field::discountName;
    // Zero is judged by value here, so "0.00" is refused, unlike a level rate, where just the bare
    // "0" is. An empty amount counts as zero too.
    QTest::newRow("kind 2 step 0") << QStringList{"02", "返现", "2", "1", "0.00", "5"} << "数据不能为零！"
                                   << field::step;
    QTest::newRow("kind 2 step empty") << QStringList{"02", "返现", "2", "1", "", "5"} << "数据不能为零！"
                                       << field::step;
    QTest::newRow("kind 2 cash 0") << QStringList{"02", "返现", "2", "1", "100", "0"} << "数据不能为零！"
                                   << field::cash;
    // A lone dot is neither empty nor zero, so it passes the zero check and gets the "must be a
    // number" message.
    QTest::newRow("kind 2 step a lone dot") << QStringList{"02", "返现", "2", "1", ".", "5"}
                                            << "累计消费必须是数字！" << field::step;
    QTest::newRow("multiplier a lone dot") << QStringList{"02", "多存", "1", ".", "0", "0"}
                                           << "优惠量必须是数字！" << field::multiplier;
    QTest::newRow("multiplier below zero") << QStringList{"02", "多存", "1", "-1.1", "0", "0"}
                                           << num::belowZero("优惠量") << field::multiplier;
    // 1e308 is still a finite double and converts without error, so the range limit has to refuse
    // it.
    QTest::newRow("multiplier 1e308") << QStringList{"02", "多存", "1", "1e308", "0", "0"}
                                      << num::outOfRange("优惠量") << field::multiplier;
    QTest::newRow("kind 2 step 1e308") << QStringList{"02", "返现", "2", "1", "1e308", "5"}
                                       << num::outOfRange("累计消费") << field::step;
    QTest::newRow("kind 2 cash below zero") << QStringList{"02", "返现", "2", "1", "100", "-5"}
                                            << num::belowZero("转换现金") << field::cash;
}

void TestLevels::discountChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase &t = *m_shared;
    // Kind "2" maps to Cash and other text to Deposit, so a mistyped kind in the table would
    // silently test a deposit method.
    const DiscountInput in{fields[0], fields[1], fields[2] == "2" ? Kind::Cash : Kind::Deposit,
                           fields[3], fields[4], fields[5]};
    const Outcome o = saveDiscount(t.db(), in, true);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(o.notice.icon, Icon::Error);
    QCOMPARE(o.focus, focus);
    // Counts on the shared file still holding just its fixed discount, so tests that save one must
    // use their own database.
    QCOMPARE(count(t.db(), "优惠方式"), qint64(1));
}

void TestLevels::discountRowsAndDescriptions_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("cash");
    QTest::addColumn<QString>("description");
    QTest::addColumn<qint64>("kindNumber");
    // A deposit method drops the typed step 50 and cash 5 and stores 0 for both. The description
    // quotes the multiplier as typed, "1.10", while the column holds 1.1.
    QTest::newRow("multiplier as typed") << QStringList{"02", "多存", "1", "1.10", "50", "5"} << "存款优惠" << 1.1
                                         << 0.0 << 0.0 << "实际款=所付存款*1.10" << qint64(1);
    QTest::newRow("empty multiplier is 1") << QStringList{"02", "多存", "1", "", "0", "0"} << "存款优惠" << 1.0
                                           << 0.0 << 0.0 << "实际款=所付存款*1" << qint64(1);
    // The reverse case: the typed multiplier 1.5 is stored as 0. Amounts lose their trailing zeros
    // in the description, so "100.00" reads 100 and "12.50" reads 12.5.
    QTest::newRow("kind 2, shortest amounts") << QStringList{"03", "返现", "2", "1.5", "100.00", "12.50"}
                                              << "消费金额转现金" << 0.0 << 100.0 << 12.5
                                              << "累计消费100元，转换现金12.5元" << qint64(2);
}

void TestLevels::discountRowsAndDescriptions()
{
    QFETCH(QStringList, fields);
    TestDatabase t;
    const DiscountInput in{fields[0], fields[1], fields[2] == "2" ? Kind::Cash : Kind::Deposit,
                           fields[3], fields[4], fields[5]};
    QVERIFY(saveDiscount(t.db(), in, true).ok);
    const db::Rows r = t.db().query(QStringLiteral("select * from [优惠方式] where [编号]=:bh"), {{"bh", fields[0]}});
    QCOMPARE(r.count(), 1);
    QCOMPARE(r.text(0, "优惠名称"), fields[1]);
    QTEST(r.text(0, "优惠种类"), "kindText");
    QTEST(r.number(0, "优惠量"), "multiplier");
    QTEST(r.number(0, "累计消费"), "step");
    QTEST(r.number(0, "转换现金"), "cash");
    QTEST(r.text(0, "优惠说明"), "description");
    // 优惠编号 holds the kind, 1 for deposit and 2 for cash, whereas the number the user typed is in
    // 编号, the column the query selects by.
    QTEST(r.integer(0, "优惠编号"), "kindNumber");
}

void TestLevels::discountModifyKeepsNumberAndSkipsDuplicateCheck()
{
    TestDatabase t;
    // The same number and name saved again with true would be refused as duplicates; false marks a
    // change to the existing method and skips that check.
    QVERIFY(saveDiscount(t.db(), {"02", "多存", Kind::Deposit, "1.1", "0", "0"}, true).ok);
    // Modify: same number and name must pass; the kind may change.
    const Outcome o = saveDiscount(t.db(), {"02", "多存", Kind::Cash, "1.1", "200", "20"}, false);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    const db::Rows r = t.db().query(QStringLiteral("select * from [优惠方式] where [编号]='02'"));
    QCOMPARE(r.text(0, "优惠种类"), QStringLiteral("消费金额转现金"));
    // Switching from deposit to cash clears the old multiplier, although 1.1 was passed in again.
    QCOMPARE(r.number(0, "优惠量"), 0.0);
    QCOMPARE(r.text(0, "优惠说明"), QStringLiteral("累计消费200元，转换现金20元"));
    // The fixed method keeps its multiplier of 1, so the update touched just the row with the
    // given number.
    QCOMPARE(t.db().scalar(QStringLiteral("select [优惠量] from [优惠方式] where [编号]='01'")).toDouble(), 1.0);
}

void TestLevels::discountForEditLoadsItsKind()
{
    TestDatabase t;
    QVERIFY(saveDiscount(t.db(), {"02", "多存", Kind::Deposit, "1.1", "0", "0"}, true).ok);
    QVERIFY(saveDiscount(t.db(), {"03", "返现", Kind::Cash, "", "100", "12.5"}, true).ok);
    auto a = discountForEdit(t.db(), "02");
    QVERIFY(a);
    QCOMPARE(a->kind, Kind::Deposit);
    QCOMPARE(a->multiplier, QStringLiteral("1.10"));
    QCOMPARE(a->step, QStringLiteral("0.00"));
    auto b = discountForEdit(t.db(), "03");
    QVERIFY(b);
    QCOMPARE(b->kind, Kind::Cash);
    // A cash method stores 0 as its multiplier, but the form gets "1", the same default that an
    // empty field takes, so switching the kind to deposit starts from a neutral value.
    QCOMPARE(b->multiplier, QStringLiteral("1"));
    QCOMPARE(b->step, QStringLiteral("100.00"));
    QCOMPARE(b->cash, QStringLiteral("12.50"));
    // An unknown number gives an empty result, so callers have to test it before dereferencing.
    QVERIFY(!discountForEdit(t.db(), "99"));
}

// The rule walks the levels in table order, passes over the member's current one and takes the
// first whose range holds the points. The overlapping set is there because order decides between
// several matches.
void TestLevels::levelByPoints_data()
{
    // Levels added after the two fixed ones, in this table order: name:lower-upper.
    QTest::addColumn<QStringList>("ranges");
    QTest::addColumn<qint64>("points");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");  // empty: no row wins
    const QStringList apart{"银卡:1-999", "金卡:1000-4999", "钻石卡:5000-99999"};
    QTest::newRow("apart: up") << apart << qint64(1200) << "银卡" << "金卡";
    // 5000 is the lower bound of 钻石卡, and 4999 two rows down is the upper bound of 金卡; both ends
    // belong to their range.
    QTest::newRow("apart: bounds are inclusive") << apart << qint64(5000) << "金卡" << "钻石卡";
    QTest::newRow("apart: down") << apart << qint64(300) << "金卡" << "银卡";
    QTest::newRow("apart: own range keeps the level") << apart << qint64(4999) << "金卡" << "";
    QTest::newRow("apart: no range holds the points") << apart << qint64(100000) << "金卡" << "";
    QTest::newRow("ordinary member at 0 points is not made a walk-in") << apart << qint64(0) << "普通会员" << "";
    // The member's level name matches no row, so nothing is passed over and 1500 points lead to
    // 金卡.
    QTest::newRow("renamed level is different from every row") << apart << qint64(1500) << "旧名称" << "金卡";
    const QStringList overlap{"银卡:0-2000", "金卡:1000-3000", "白金卡:1500-4000"};
    QTest::newRow("overlap: first holding row wins") << overlap << qint64(1200) << "普通会员" << "银卡";
    // At 1200 points both 银卡 (0-2000) and 金卡 (1000-3000) match. The member already has 银卡, so 金卡
    // wins, although the current range still holds the points.
    QTest::newRow("overlap: own row passed over, the next wins") << overlap << qint64(1200) << "银卡" << "金卡";
    // All three ranges hold 1800. 金卡 is the current level and is passed over, and 银卡 comes first
    // in the table, so the member moves to it.
    QTest::newRow("overlap: a later overlapping level wins") << overlap << qint64(1800) << "金卡" << "银卡";
    QTest::newRow("overlap: moves down to the first") << overlap << qint64(1600) << "白金卡" << "银卡";
    // 3500 lies beyond 银卡 and 金卡, and the member's own 白金卡 row does not count as a match, so the
    // result is empty and the level stays.
    QTest::newRow("overlap: only own range holds it") << overlap << qint64(3500) << "白金卡" << "";
}

void TestLevels::levelByPoints()
{
    QFETCH(QStringList, ranges);
    QFETCH(qint64, points);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    TestDatabase &t = *m_shared;
    // Without the rollback, levels from earlier cases would stay ahead in table order and win the
    // later ones.
    db::Transaction scratch(t.db());  // rolled back after the case
    for (const QString &r : ranges) {
        // "银卡:1-999" splits into the name and "1-999", then into 1 and 999. The dash is the
        // separator, so a negative bound cannot be written in this form.
        const QStringList nameRange = r.split(':');
        const QStringList b = nameRange[1].split('-');
        addLevelRow(t.db(), nameRange[0], b[0].toLongLong(), b[1].toLongLong());
    }
    // The qualification is required: inside this class the plain name finds the test slot, not the
    // function under test. An empty optional becomes an empty string, matching the "no row wins"
    // rows.
    const auto level = levels::levelByPoints(t.db(), points, current);
    QCOMPARE(level.value_or(QString()), expected);
}

void TestLevels::applyWritesTheMemberOnly()
{
    TestDatabase t;
    addLevelRow(t.db(), "银卡", 1, 999);
    addLevelRow(t.db(), "金卡", 1000, 4999);
    // Two members with the same level, so an update that missed its card condition would show up
    // on "0009". Their stored points are 0; the calls below pass 1500 as an argument, and that
    // value decides.
    for (const char *card : {"0008", "0009"})
        t.db().exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[会员积分],[自动升级]) "
                                   "values(:k,'甲','银卡',0,1)"),
                    {{"k", QString::fromLatin1(card)}});
    {
        // Inside the caller's transaction: rolled back with it.
        db::Transaction outer(t.db());
        // The result already names the new level, but the transaction ends without a commit, so
        // the member must read 银卡 again afterwards.
        QCOMPARE(applyLevelByPoints(t.db(), "0008", 1500, "银卡").value_or(QString()), QStringLiteral("金卡"));
    }
    auto levelOf = [&](const char *card) {
        return t.db().scalar(QStringLiteral("select [会员卡等级] from [会员信息] where [会员卡号]=:k"),
                             {{"k", QString::fromLatin1(card)}}).toString();
    };
    QCOMPARE(levelOf("0008"), QStringLiteral("银卡"));
    {
        db::Transaction outer(t.db());
        QVERIFY(applyLevelByPoints(t.db(), "0008", 1500, "银卡"));
        outer.commit();
    }
    QCOMPARE(levelOf("0008"), QStringLiteral("金卡"));
    QCOMPARE(levelOf("0009"), QStringLiteral("银卡"));
    QVERIFY(!applyLevelByPoints(t.db(), "0008", 4000, "金卡"));  // own range: stays
    QCOMPARE(levelOf("0008"), QStringLiteral("金卡"));
    // 1500 lies within 金卡, yet the walk-in customer "0000" gets no new level and its row stays
    // unchanged.
    QVERIFY(!applyLevelByPoints(t.db(), "0000", 1500, "无卡客户"));
    QCOMPARE(levelOf("0000"), QStringLiteral("无卡客户"));
}

// Runs under QCoreApplication, so no display is needed; confirmations go to ScriptedAsker and
// notices come back as values in Outcome.
QTEST_GUILESS_MAIN(TestLevels)
#include "tst_levels.moc"
