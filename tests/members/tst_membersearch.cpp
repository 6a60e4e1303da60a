// Member search over the roster: the quick search, each advanced condition,
// the referral tree, and the roster following the commands that change members.

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/Customer.h"
#include "core/MemberRoster.h"
#include "core/Schema.h"
#include "members/MemberSearch.h"
#include "members/Members.h"
#include "sms/SmsState.h"
#include "tests/TestSupport.h"
#include "tests/consumption/ConsumptionFixture.h"
#include "tests/goods/ScriptedAsker.h"

#include <QtTest>

using membersearch::Condition;
using F = roster::Field;

namespace {

// Filled by position in the cases below, so the order of the fields must not change. A born left
// out stays a null QVariant and is stored as no date.
struct M {
    QString card, name, introducer;
    qint64 points = 0;
    double balance = 0, cumulative = 0;
    QString state = QStringLiteral("可用");
    QString sex = QStringLiteral("女");
    QString joined = QStringLiteral("2024-01-10 00:00:00");
    QVariant born;
};

// Derives the other columns from card, name and points so that the cases can predict them: more
// than 100 points gives 金卡, 打折 and 学生证, and card 2001 gets the phone 1392001. The row goes in by
// SQL without a change notice, so a roster must be loaded afterwards to show it.
void add(db::Database &db, const M &m)
{
    db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[会员积分],[卡内余额],"
                           "[累计消费],[当前状态],[性别],[加入日期],[出生日期],[介绍人],[联系电话],[联系地址],[其它信息],"
                           "[证件类型],[证件号码],[单位职业],[电子邮件]) values(:hykh,:hyxm,:hykdj,:yhfs,:hyjf,:knye,:ljxf,"
                           ":dqzt,:xb,:jrrq,:csrq,:jsr,:lxdh,:lxdz,:qtxx,:zjlx,:zjhm,:dwzy,:dzyj)"),
            {{"hykh", m.card}, {"hyxm", m.name}, {"hykdj", m.points > 100 ? "金卡" : "普通会员"},
             {"yhfs", m.points > 100 ? "打折" : "不优惠"}, {"hyjf", m.points}, {"knye", m.balance},
             {"ljxf", m.cumulative}, {"dqzt", m.state}, {"xb", m.sex}, {"jrrq", m.joined}, {"csrq", m.born},
             {"jsr", m.introducer}, {"lxdh", "139" + m.card}, {"lxdz", "路" + m.card}, {"qtxx", "其它" + m.name},
             {"zjlx", m.points > 100 ? "学生证" : "身份证"}, {"zjhm", "ID" + m.card}, {"dwzy", "职业" + m.name},
             {"dzyj", m.card + "@mail.cn"}});
}

// Members of the search cases (the walk-in card 0000 is in every file).
void searchFixture(db::Database &db)
{
    // The values sit on the edges the searches test: points of 100 and 101, balances of 100 and
    // 100.01, a total of 99.99. "13" occurs once in a card and once in a name, and 2001 has no
    // birth date.
    add(db, {"1013", "王芳", {}, 150, 200, 1500, "可用", "女", "2024-01-10 00:00:00", "1990-03-07 00:00:00"});
    add(db, {"2001", "李13", {}, 100, 100, 99.99, "可用", "男", "2024-02-01 00:00:00", {}});
    add(db, {"2002", "O'Neil", {}, 101, 100.01, 12.5, "不可用", "男", "2024-03-01 00:00:00", "1985-12-31 00:00:00"});
    add(db, {"3abc", "张伟", {}, 20, 0, 0, "可用", "女", "2023-12-31 00:00:00", "2000-01-01 00:00:00"});
}

// Goes through the rows in roster order, which is card order, so the expected lists must be
// written in that order too.
QStringList cards(const MemberRoster &r, const std::function<bool(int)> &pred)
{
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        if (pred(i))
            out << r.string(i, F::Card);
    return out;
}

// The tree as "card<parent" pairs in tree order ("1<" for under the root).
QStringList shape(const MemberRoster &r, const roster::Tree &t)
{
    QStringList out;
    // Node 0 is the root and has no member, so the walk starts at 1. For a node directly below it
    // the parent's member is negative, which leaves the text after "<" empty.
    for (int n = 1; n < t.nodeCount(); ++n) {
        const int p = t.member[t.parent[n]];
        out << r.string(t.member[n], F::Card) + "<" + (p < 0 ? QString() : r.string(p, F::Card));
    }
    return out;
}

// Accepts whatever password is given, so that the checkout test can pay by stored value without a
// dialog.
class AnyPassword : public consumption::PasswordCheck {
public:
    bool verify(const QString &, const QString &) override { return true; }
};

}  // namespace

// A test with a database makes its own, so the members added in one never appear in another.
// Renaming a slot means renaming its _data slot as well.
class TestMemberSearch : public QObject {
    Q_OBJECT
private slots:
    void quickSearch_data();
    void quickSearchCase_data();
    void quickSearchCase();
    void quickSearch();
    void advancedQuery_data();
    void advancedQuery();
    void typedNumbersAreChecked_data();
    void typedNumbersAreChecked();
    void referralTree_data();
    void referralTree();
    void rosterFollowsTheCommands();
    void rosterReadInParts();
    void rosterPartsMergedInCardOrder();
    void largeRosterFilteredInRuns();
    void panelShowsTheMemberReadAgain();
};

void TestMemberSearch::quickSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // 1013 is found by its card and 2001 by its name 李13.
    QTest::newRow("in card or name") << "13" << QStringList{"1013", "2001"};
    QTest::newRow("trimmed, part of a name") << "  王 " << QStringList{"1013"};
    QTest::newRow("a quote matched literally") << "O'N" << QStringList{"2002"};
    QTest::newRow("letters in any case") << "ABC" << QStringList{"3abc"};
    QTest::newRow("letters beside digits, any case") << "3AB" << QStringList{"3abc"};
    QTest::newRow("lower case finds upper") << "o'n" << QStringList{"2002"};
    // Blanks are trimmed to an empty text, which matches every row; the walk-in card 0000 is then
    // shown as well.
    QTest::newRow("empty shows all") << "   " << QStringList{"0000", "1013", "2001", "2002", "3abc"};
    QTest::newRow("nobody") << "无此人" << QStringList{};
}

void TestMemberSearch::quickSearch()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TestDatabase t;
    searchFixture(t.db());
    // The roster is loaded after the members are written, since the plain inserts announce nothing
    // to it.
    MemberRoster &r = MemberRoster::of(t.db());
    r.ensureLoaded();
    // Built once from the typed text and then asked row by row, so preparing the text is not
    // repeated for each member.
    const roster::QuickSearch search(typed);
    QCOMPARE(cards(r, [&](int i) { return search(r, i); }), expected);
}

// A text in which no character has a capital or small form can be searched case-sensitively with
// the same result. These rows fix which texts qualify.
void TestMemberSearch::quickSearchCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exact");  // searched case-sensitively
    QTest::newRow("digits") << "0012 " << true;
    QTest::newRow("Chinese and punctuation") << "会员，某路-9" << true;
    // One letter is enough to make the whole text be searched in any case, whatever stands around
    // it.
    QTest::newRow("an ASCII letter") << "会员a" << false;
    QTest::newRow("a full-width letter") << QString::fromUtf16(u"\uff21") << false;
    QTest::newRow("full-width digits") << QString::fromUtf16(u"\uff10\uff19") << true;
    QTest::newRow("sharp s (its capital folds to it)") << QString::fromUtf16(u"\u00df") << false;
    QTest::newRow("Greek") << QString::fromUtf16(u"\u03c3") << false;
}

void TestMemberSearch::quickSearchCase()
{
    QFETCH(QString, typed);
    QFETCH(bool, exact);
    QCOMPARE(roster::caseFor(typed), exact ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // Either way the rows found are those of the search in any case.
    TestDatabase t;
    // Stores the text once in capitals and once in small letters, so a search that wrongly
    // respected case would lose one of the two.
    for (const auto &[card, name] : {std::pair{"7001", "会员A" + typed.toUpper()}, std::pair{"7002", "会员a" + typed.toLower()}}) {
        M m;
        m.card = card;
        m.name = name;
        add(t.db(), m);
    }
    MemberRoster &r = MemberRoster::of(t.db());
    r.ensureLoaded();
    const roster::QuickSearch search(typed);
    // The reference is a plain search in any case and not a fixed list, because capitals can
    // change a text: "ß" becomes "SS", in which "ß" is no longer found.
    QCOMPARE(cards(r, [&](int i) { return search(r, i); }),
             cards(r, [&](int i) { return r.text(i, F::Name).contains(typed.trimmed(), Qt::CaseInsensitive); }));
}

void TestMemberSearch::advancedQuery_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("texts");  // per ticked condition: text, or "op value", or "from..to"
    QTest::addColumn<QStringList>("expected");
    using C = Condition;
    QTest::newRow("nothing ticked shows all") << QList<int>{} << QStringList{}
                                              << QStringList{"0000", "1013", "2001", "2002", "3abc"};
    QTest::newRow("会员卡号 contains") << QList<int>{C::Card} << QStringList{"00"} << QStringList{"0000", "2001", "2002"};
    QTest::newRow("会员姓名 with a quote") << QList<int>{C::Name} << QStringList{"'"} << QStringList{"2002"};
    // The walk-in card 0000 counts as 男, so it appears beside the two men of the fixture.
    QTest::newRow("性别 equals") << QList<int>{C::Sex} << QStringList{"男"} << QStringList{"0000", "2001", "2002"};
    // 1013 has 150 points and 2002 has 101; both are above 100 and so were stored as 金卡. 2001 with
    // exactly 100 was not.
    QTest::newRow("会员等级 equals") << QList<int>{C::Level} << QStringList{"金卡"} << QStringList{"1013", "2002"};
    QTest::newRow("优惠方式 equals") << QList<int>{C::Method} << QStringList{"不优惠"}
                                   << QStringList{"0000", "2001", "3abc"};
    // Numbers compare as numbers: 150 > 100 although "150" < "20" as text.
    QTest::newRow("会员积分 > 100 and 可用") << QList<int>{C::Points, C::State} << QStringList{"> 100", "可用"}
                                          << QStringList{"1013"};
    // The exact limit belongs to "=": 2001 has 100 points, while 2002 with 101 stays out.
    QTest::newRow("会员积分 = 100") << QList<int>{C::Points} << QStringList{"= 100"} << QStringList{"2001"};
    // A comparison without a number is taken as one with 0. Nobody has fewer than 0 points, so the
    // result is empty and not the full list.
    QTest::newRow("会员积分 empty counts as 0") << QList<int>{C::Points} << QStringList{"< "} << QStringList{};
    // 99.99 lies one cent below the limit and must be found. Rounding to whole yuan would make it
    // 100 and lose 2001.
    QTest::newRow("累计消费 < 100 in cents") << QList<int>{C::Cumulative} << QStringList{"< 100"}
                                          << QStringList{"0000", "2001", "2002", "3abc"};
    // The typed 12.50 and the stored 12.5 are the same amount, which a comparison as text would
    // miss.
    QTest::newRow("累计消费 = 12.5") << QList<int>{C::Cumulative} << QStringList{"= 12.50"} << QStringList{"2002"};
    // 2002 has one cent more than the limit and is found; 2001 with exactly 100 is not.
    QTest::newRow("卡内余额 > 100") << QList<int>{C::Balance} << QStringList{"> 100"} << QStringList{"1013", "2002"};
    // 1013 joined on the first day of the range and 2001 on the last, so both ends must count.
    QTest::newRow("加入日期 inclusive range") << QList<int>{C::Joined} << QStringList{"2024-01-10..2024-02-01"}
                                          << QStringList{"1013", "2001"};
    // 2001 has no birth date and must not pass as an early one. 3abc was born on 2000-01-01, one
    // day after the range ends.
    QTest::newRow("出生日期 range leaves out no date") << QList<int>{C::Born} << QStringList{"1980-01-01..1999-12-31"}
                                                   << QStringList{"1013", "2002"};
    // Phones are 139 followed by the card, so "1392" finds the cards that begin with 2.
    QTest::newRow("联系电话 contains") << QList<int>{C::Phone} << QStringList{"1392"} << QStringList{"2001", "2002"};
    QTest::newRow("会员状态 不可用") << QList<int>{C::State} << QStringList{"不可用"} << QStringList{"2002"};
    QTest::newRow("联系地址 contains") << QList<int>{C::Address} << QStringList{"路3"} << QStringList{"3abc"};
    QTest::newRow("其它信息 contains") << QList<int>{C::Other} << QStringList{"王"} << QStringList{"1013"};
    QTest::newRow("证件类型 contains") << QList<int>{C::DocType} << QStringList{"学生"} << QStringList{"1013", "2002"};
    QTest::newRow("证件号码 contains") << QList<int>{C::DocNo} << QStringList{"ID2"} << QStringList{"2001", "2002"};
    QTest::newRow("单位职业 contains") << QList<int>{C::Job} << QStringList{"张"} << QStringList{"3abc"};
    QTest::newRow("电子邮件 contains") << QList<int>{C::Email} << QStringList{"1013@"} << QStringList{"1013"};
    // Sex leaves 0000, 2001 and 2002, and of these the name 李 leaves just 2001, whose balance of
    // 100 is above 50.
    QTest::newRow("all joined by and") << QList<int>{C::Sex, C::Balance, C::Name} << QStringList{"男", "> 50", "李"}
                                       << QStringList{"2001"};
}

void TestMemberSearch::advancedQuery()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    TestDatabase t;
    searchFixture(t.db());
    membersearch::QueryInput in;
    for (int i = 0; i < ticked.size(); ++i) {
        const int c = ticked[i];
        in.ticked[c] = true;
        const QString v = texts[i];
        // Splits "> 100" at the blank into the operator and the number. "< " gives the operator
        // and an empty text, which is the case of an input left blank.
        if (c == Condition::Points || c == Condition::Cumulative || c == Condition::Balance) {
            in.op[c] = v.section(' ', 0, 0);
            in.text[c] = v.section(' ', 1);
        } else if (c == Condition::Joined || c == Condition::Born) {
            // "2024-01-10..2024-02-01" is cut at the two dots; the dashes inside the dates are
            // untouched by this.
            in.from[c] = QDate::fromString(v.section("..", 0, 0), "yyyy-MM-dd");
            in.to[c] = QDate::fromString(v.section("..", 1), "yyyy-MM-dd");
        } else {
            in.text[c] = v;
        }
    }
    const membersearch::Built b = membersearch::build(in);
    QVERIFY(b.outcome.ok);
    // The query is empty exactly when nothing is ticked, and an empty query then has to match
    // every row.
    QCOMPARE(b.query.isEmpty(), ticked.isEmpty());
    MemberRoster &r = MemberRoster::of(t.db());
    r.ensureLoaded();
    QCOMPARE(cards(r, [&](int i) { return roster::matches(r, i, b.query); }), expected);
}

void TestMemberSearch::typedNumbersAreChecked_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // The middle character is the letter O and not a zero, so the text must be refused instead of
    // being read as 1 or 100.
    QTest::newRow("points not a number") << int(Condition::Points) << "1O0" << "会员积分必须是数字！";
    // A comma does not serve as the decimal sign; 1,5 is refused and not taken for 1.5 or 15.
    QTest::newRow("amount not a number") << int(Condition::Balance) << "1,5" << "卡内余额必须是数字！";
    // Eleven digits, two more than the nine allowed before the decimal point. The text is a
    // number, so it gets the message about the range.
    QTest::newRow("amount past nine digits") << int(Condition::Cumulative) << "10000000000"
                                             << "累计消费超出允许的范围（最多九位整数、两位小数）！";
}

void TestMemberSearch::typedNumbersAreChecked()
{
    QFETCH(int, condition);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    membersearch::QueryInput in;
    in.ticked[condition] = true;
    in.op[condition] = ">";
    in.text[condition] = typed;
    const membersearch::Built b = membersearch::build(in);
    QVERIFY(!b.outcome.ok);
    QCOMPARE(b.outcome.notice.text, message);
    // The input to focus is named after the number of its condition, so renumbering Condition
    // changes these names too.
    QCOMPARE(b.outcome.focus, QStringLiteral("input%1").arg(condition));
}

void TestMemberSearch::referralTree_data()
{
    QTest::addColumn<QStringList>("members");  // card:introducer
    QTest::addColumn<QStringList>("expected");
    // Going through the cards in order meets 0005 before its introducer 0009, so a parent cannot
    // be assumed to have been placed already.
    QTest::newRow("introducer sorts after the member")
        << QStringList{"0005:0009", "0007:0005", "0009:"} << QStringList{"0009<", "0005<0009", "0007<0005"};
    // 9999 is nobody's card. 0002 moves up to the root but keeps 0003 below it.
    QTest::newRow("missing introducer under the root")
        << QStringList{"0001:", "0002:9999", "0003:0002"} << QStringList{"0001<", "0002<", "0003<0002"};
    // 0001, 0003 and 0002 introduce one another in a ring, so none of them can be reached from the
    // root. The ring is opened at its first card 0001 and placed after the members reached
    // normally, here 0004.
    QTest::newRow("cycle under the root from its first card")
        << QStringList{"0001:0003", "0002:0001", "0003:0002", "0004:"}
        << QStringList{"0004<", "0001<", "0002<0001", "0003<0002"};
    // Neither introducer can serve as a parent: the member himself would form a ring of one, and
    // the walk-in card has no node.
    QTest::newRow("introduced by himself or the walk-in card")
        << QStringList{"0001:0001", "0002:0000"} << QStringList{"0001<", "0002<"};
    // 0004 comes straight after its parent 0002 and before 0003, although 0003 is the smaller
    // card.
    QTest::newRow("children in card order, depth first")
        << QStringList{"0001:", "0002:0001", "0003:0001", "0004:0002", "0005:"}
        << QStringList{"0001<", "0002<0001", "0004<0002", "0003<0001", "0005<"};
    // Cards alike in their first nine characters, or from their first
    // character outside ASCII on, are told apart by the whole card.
    QTest::newRow("long and Chinese cards")
        << QStringList{"1234567890:", "1234567891:", "123456789:1234567891", "12345678901:1234567890",
                       "卡甲:123456789", "卡乙:卡甲", "A卡:卡乙", "A:A卡", "A卡2:9卡"}
        << QStringList{"1234567890<",   "12345678901<1234567890", "1234567891<", "123456789<1234567891",
                       "卡甲<123456789", "卡乙<卡甲",                "A卡<卡乙",     "A<A卡", "A卡2<"};
}

void TestMemberSearch::referralTree()
{
    QFETCH(QStringList, members);
    QFETCH(QStringList, expected);
    TestDatabase t;
    // The text before the colon is the card and the text after it the introducer; "0001:"
    // therefore stores an empty introducer.
    for (const QString &m : members)
        add(t.db(), {m.section(':', 0, 0), "会员" + m.section(':', 0, 0), m.section(':', 1)});
    MemberRoster &r = MemberRoster::of(t.db());
    r.ensureLoaded();
    const roster::Tree tree = roster::buildTree(r);
    // The walk-in card is never in the tree; every other member is, once.
    QCOMPARE(shape(r, tree), expected);
    // nodeOfRow goes from a roster row to its tree node, and -1 marks a row that has none.
    QCOMPARE(tree.nodeOfRow[r.find(schema::kWalkInCard)], -1);

    // The tree model names the nodes "card:name" under the root "所有会员".
    ReferralTreeModel model(r);
    const QModelIndex root = model.index(0, 0);
    QCOMPARE(root.data().toString(), QStringLiteral("所有会员"));
    const QString first = expected.first().section('<', 0, 0);
    QCOMPARE(model.index(0, 0, root).data().toString(), first + ":会员" + first);
    // Looks the last expected card up by its text and reads it back from the index, which checks
    // both directions at once.
    const QModelIndex last = model.indexOfCard(expected.last().section('<', 0, 0));
    QCOMPARE(model.cardOf(last), expected.last().section('<', 0, 0));
    // For an entry such as "0005<" the parent is the root, and cardOf must then give an empty
    // text, equal to what follows the "<".
    QCOMPARE(model.cardOf(last.parent()), expected.last().section('<', 1));
}

void TestMemberSearch::rosterFollowsTheCommands()
{
    TestDatabase t;
    db::Database &db = t.db();
    add(db, {"0100", "老会员", {}, 10, 500});
    MemberRoster &r = MemberRoster::of(db);
    r.ensureLoaded();
    RosterModel list(r, {{F::Card, {}}, {F::Name, {}}, {F::Balance, {}}, {F::Points, {}}});
    list.open();
    int resets = 0;
    // Counted from here on, after the first load, so each count stands for a full reload caused by
    // one of the commands.
    connect(&r, &MemberRoster::reset, this, [&] { ++resets; });
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    // Add: the new row in card order, no reload; his introducer's row follows too.
    db.exec("update [积分设置] set [推荐奖励]=1,[推荐分数]=5");
    ScriptedAsker yes(true);
    sms::State noSms;
    members::MemberInput in;
    in.card = "0050";
    in.name = "新会员";
    in.level = "普通会员";
    in.method = "不优惠";
    in.points = "0";
    in.deposit = "0";
    // The introducer is rewarded with the 5 points set above, so adding one member changes two
    // rows.
    in.introducer = "0100";
    QVERIFY(members::add(db, "超级用户", noSms, in, yes).outcome.ok);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(list.text(1, "会员卡号"), QStringLiteral("0050"));
    // Rows are in card order: 0000, 0050, 0100. The introducer is now at row 2 with 10 + 5 = 15
    // points.
    QCOMPARE(list.text(2, "会员积分"), QStringLiteral("15"));

    // Modify: the one row changes.
    in.name = "改名";
    in.confirm = in.password;
    QVERIFY(members::modify(db, schema::kSuperUser, in).ok);
    QCOMPARE(list.text(1, "会员姓名"), QStringLiteral("改名"));

    // Checkout by stored value: the balance of the row.
    changed.clear();
    AnyPassword pw;
    fixture::addGoods(db, {"G1", "面膜", 120});
    consumption::Customer c = *consumption::readCustomer(db, "0100");
    // readCustomer and openNewBill are dereferenced without a check, so the member added above and
    // a bill that opens are preconditions of this part.
    consumption::Bill bill = *consumption::openNewBill(db, "超级用户", c, pw).bill;
    QVERIFY(bill.addFromPanel(db, "G1", "1").outcome.ok);
    consumption::CheckoutInput co;
    co.channel = consumption::Channel::StoredValue;
    co.billAmountText = "120";
    co.pointsBaseText = bill.pointsBase;
    co.op = "超级用户";
    fixture::ScriptedDialogs dialogs;
    QVERIFY(consumption::checkout(db, bill, c, co, dialogs).written);
    QVERIFY(!changed.isEmpty());
    // One G1 at 120 is paid from the stored 500, which leaves 380.00.
    QCOMPARE(list.text(2, "卡内余额"), QStringLiteral("380.00"));

    // Delete: the row goes.
    ScriptedAsker ok(true);
    QVERIFY(members::remove(db, schema::kSuperUser, "0050", ok).ok);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(list.shownCount(), 2);
    // With 0050 gone, 0100 moves up from row 2 to row 1.
    QCOMPARE(list.text(1, "会员卡号"), QStringLiteral("0100"));
    QCOMPARE(resets, 0);  // never all members again

    // A change made without a notice is not seen; a rolled back one is never announced.
    {
        // The transaction leaves its block without a commit and is rolled back, and the notice
        // given inside it has to vanish with the update.
        db::Transaction tx(db);
        db.exec("update [会员信息] set [会员姓名]='回滚' where [会员卡号]='0100'");
        db.changed(Changes::Kind::Member, "0100");
    }
    QCOMPARE(list.text(1, "会员姓名"), QStringLiteral("老会员"));
}

void TestMemberSearch::panelShowsTheMemberReadAgain()
{
    TestDatabase t;
    add(t.db(), {"0100", "老会员", {}, 10, 500, 1234.5, "可用", "女", "2024-05-06 00:00:00"});
    const auto p = membersearch::readPanel(t.db(), "0100");
    QVERIFY(p);
    // The panel shows text ready to read: the date without its time, the points with 分, and the
    // amount with 元 and no padding zeros.
    QCOMPARE((QStringList{p->card, p->name, p->joined, p->level, p->points, p->cumulative}),
             (QStringList{"0100", "老会员", "2024-05-06", "普通会员", "10分", "1234.5元"}));
    // An unknown card gives an empty result and not a panel with blank fields.
    QVERIFY(!membersearch::readPanel(t.db(), "9999"));
}


// A roster read in parts is the roster read whole: every field of every
// member, the few-valued fields each part met first included; and it takes
// a member's change afterwards like any other.
void TestMemberSearch::rosterReadInParts()
{
    TestDatabase t;
    db::Database &db = t.db();
    {
        db::Transaction tx(db);
        for (int i = 0; i < 300; ++i) {  // written against card order: the parts need sorting
            // Card 9000 - i is introduced by the next higher card; the first one names 9001, which
            // no member has.
            M m{QStringLiteral("%1").arg(9000 - i), QStringLiteral("会员%1").arg(i), QString::number(9000 - i + 1)};
            m.points = i;
            m.balance = i * 1.25;
            m.cumulative = i * 2.5;
            m.state = i % 7 == 0 ? "挂失" : "可用";
            // The sex changes once, halfway through the rows, and the state changes at every
            // seventh. Parts can thus meet the values in different orders and still have to agree
            // on them.
            m.sex = i < 150 ? "女" : "男";
            m.joined = QStringLiteral("2024-%1-01 00:00:00").arg(1 + i / 30, 2, 10, QLatin1Char('0'));
            // Every third member keeps an empty birth date, so missing dates are compared as well.
            if (i % 3)
                m.born = QStringLiteral("1990-01-%1 00:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            add(db, m);
        }
        // a level only the last part meets
        db.exec("update [会员信息] set [会员卡等级]='钻石卡' where [会员卡号]<'8720'");
        tx.commit();
    }
    // Two rosters made directly on one database, not the shared one from MemberRoster::of, so each
    // can have its own number of parts. The number is set before reload, which does the reading.
    MemberRoster whole(db), parts(db);
    whole.setReadParts(1);
    parts.setReadParts(3);
    whole.reload();
    parts.reload();
    // The 300 members written here and the walk-in card.
    QCOMPARE(parts.count(), 301);
    QCOMPARE(parts.count(), whole.count());
    for (int row = 0; row < whole.count(); ++row)
        for (int f = 0; f < roster::kFields; ++f)
            QCOMPARE(parts.display(row, F(f)), whole.display(row, F(f)));
    QCOMPARE(parts.string(0, F::Card), QStringLiteral("0000"));
    QCOMPARE(parts.string(parts.find(QStringLiteral("8701")), F::Level), QStringLiteral("钻石卡"));

    db::Transaction tx(db);
    // 白金卡 is a level that no part met while reading, so the update must add a new value to a field
    // that holds few.
    db.exec("update [会员信息] set [会员卡等级]='白金卡',[会员姓名]='改名' where [会员卡号]='8999'");
    db.changed(Changes::Kind::Member, QStringLiteral("8999"));
    tx.commit();
    // The row is looked up again after the commit, since the notice takes effect there and not at
    // the call of changed.
    const int row = parts.find(QStringLiteral("8999"));
    QCOMPARE(parts.string(row, F::Level), QStringLiteral("白金卡"));
    QCOMPARE(parts.string(row, F::Name), QStringLiteral("改名"));
    // The row after 8999 is card 9000, written with i = 0. Its name shows that the update stayed
    // within its own row.
    QCOMPARE(parts.string(row + 1, F::Name), QStringLiteral("会员0"));
}

// Cards spread over the parts (each part holds cards from the whole range):
// the parts, each in card order, merge into the one card order.
void TestMemberSearch::rosterPartsMergedInCardOrder()
{
    TestDatabase t;
    db::Database &db = t.db();
    {
        db::Transaction tx(db);
        for (int i = 0; i < 400; ++i) {
            // 7919 and 400 share no factor, so i * 7919 % 400 takes each value from 0 to 399 once;
            // it starts 0, 319, 238.
            const int k = (i * 7919) % 400;  // every number once, out of order
            // Multiples of 3 get a card such as 卡3, the others a number such as 100001, so the
            // merge must order digits and Chinese characters alike.
            add(db, M{k % 3 ? QString::number(100000 + k) : QStringLiteral("卡%1").arg(k), QStringLiteral("会员%1").arg(k),
                      {}});
        }
        tx.commit();
    }
    MemberRoster whole(db), parts(db);
    whole.setReadParts(1);
    parts.setReadParts(4);
    whole.reload();
    parts.reload();
    QCOMPARE(parts.count(), 401);
    // Hides the helper function cards inside this test.
    QStringList cards;
    for (int row = 0; row < parts.count(); ++row) {
        QCOMPARE(parts.string(row, F::Card), whole.string(row, F::Card));
        QCOMPARE(parts.string(row, F::Name), whole.string(row, F::Name));
        cards << parts.string(row, F::Card);
    }
    QStringList sorted = cards;
    // An independent sort by QString's own order. Comparing the two rosters alone would not notice
    // if both were wrong in the same way.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(cards, sorted);
    // find depends on the merged order, so this checks that a card can still be looked up
    // afterwards.
    QCOMPARE(parts.string(parts.find(QStringLiteral("卡3")), F::Name), QStringLiteral("会员3"));
}

// A roster large enough to be matched in runs at once shows the rows one
// pass over it would, in its order, the walk-in card left out when asked.
void TestMemberSearch::largeRosterFilteredInRuns()
{
    TestDatabase t;
    db::Database &db = t.db();
    {
        db::Transaction tx(db);
        // The values are bound in the order of the placeholders, card first and name second, once
        // for each i.
        db.execEach(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名]) values(:hykh,:hyxm)"), 60000,
                    [](qsizetype i, db::RowBind &row) {
                        // 7919 and 60000 share no factor, so the cards run from 100000 to 159999
                        // without a repeat and are written out of order.
                        row.text(QByteArray::number(100000 + (i * 7919) % 60000));
                        // The name carries i and not the card's number, so the names with a 7 are
                        // scattered over the card order.
                        row.text(QStringLiteral("会员%1").arg(i).toUtf8());
                    });
        tx.commit();
    }
    MemberRoster roster(db);
    roster.reload();
    RosterModel model(roster, {{F::Card, {}}, {F::Name, {}}});
    model.setWithoutWalkIn(true);
    model.open();
    // Captures nothing and only reads the row it is given, so calls for different rows do not
    // depend on one another or on their order. The same function serves as the reference below.
    auto named7 = [](const MemberRoster &r, int row) { return r.text(row, F::Name).contains(QLatin1Char('7')); };
    model.setFilter(named7);
    std::vector<int> expected;
    for (int row = 0; row < roster.count(); ++row)
        if (named7(roster, row) && roster.string(row, F::Card) != schema::kWalkInCard)
            expected.push_back(row);
    // Guards against a comparison of nearly empty lists. Of the numbers 0 to 59999, 6 * 9 * 9 * 9
    // * 9 = 39366 have no 7, which leaves 20634 that do.
    QVERIFY(expected.size() > 20000);
    QCOMPARE(model.shownCount(), int(expected.size()));
    // Compares row by row, since an equal count does not prove an equal order; a failure names the
    // shown row and both roster rows.
    for (int i = 0; i < model.shownCount(); ++i)
        if (model.sourceRow(i) != expected[size_t(i)])
            QFAIL(qPrintable(QStringLiteral("shown row %1 is roster row %2, not %3").arg(i).arg(model.sourceRow(i)).arg(expected[size_t(i)])));
    // A new filter must start again from the whole roster and not narrow the rows shown before.
    // All 60001 members pass it, and leaving out the walk-in card gives 60000.
    model.setFilter([](const MemberRoster &, int) { return true; });
    QCOMPARE(model.shownCount(), 60000);
}

QTEST_MAIN(TestMemberSearch)
#include "tst_membersearch.moc"
