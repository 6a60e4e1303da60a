// Each writing command, cut off by a power failure at its writes and syncs.
// A command runs once whole to learn its writes, syncs and removals (its
// events) and what it leaves; then again on a fresh copy of the same file
// with the power going at event k, for the chosen k and each fate of what was
// not synced. The file is then opened as the program opens it and must open
// with its key (after a second cut while its journal is rolled back, where
// there is one), pass the engine's integrity check, and hold exactly what it
// held before the command or what the whole command leaves (that, when the
// command said it was done). What the whole command leaves keeps the
// invariants of every command (tests/Invariants.h); a cut that leaves
// anything else is told with the invariants it breaks.
//
// The suite tries a few cut points per command; SALON_POWERCUT_ALL=1 tries
// every point with every fate (a sample of 60 points for a long command).

#include "tests/Invariants.h"
#include "tests/TestSupport.h"
#include "tests/consumption/UndoFixture.h"
#include "tests/powercut/PowerCut.h"

#include "consumption/Bill.h"
#include "consumption/Checkout.h"
#include "consumption/CountConsumption.h"
#include "consumption/Customer.h"
#include "consumption/HangBills.h"
#include "consumption/Returns.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/Upgrade.h"
#include "goods/Exchange.h"
#include "goods/Stock.h"
#include "maintenance/Maintenance.h"
#include "members/CardOperations.h"
#include "members/MemberImport.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "stored_value/CountRecharge.h"
#include "stored_value/Recharge.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtTest>

using namespace consumption;
using powercut::Fate;
using powercut::Layer;

namespace {

const QString kKey = TestDatabase::kKey;
const QString kOp = schema::kSuperUser;
const QString kNewKey = QStringLiteral("salon-key-2027");
const QDateTime kNow(QDate(2026, 12, 21), QTime(15, 30));
constexpr Fate kFates[] = {Fate::Drop, Fate::Torn, Fate::Mixed, Fate::Keep};
const QString kLost = QStringLiteral("the command said it was done, but it is lost");

using Start = std::function<void()>;
// Prepares what the command needs (its dialog's scratch rows), calls start()
// right before the command itself, and says whether the command was done.
using Run = std::function<bool(db::Database &db, const Start &start)>;

struct Command {
    QString name;
    Run run;
    QString seed{};  // the file it starts from; empty: the small salon
    bool keepsCards = true;
};

// The salon's file as a digest per table, with the key that opened it.
using Digest = QMap<QString, QByteArray>;

Digest digestOf(const db::Database &db, const QString &key)
{
    Digest out;
    out.insert(QStringLiteral("(key)"), key.toUtf8());
    out.insert(QStringLiteral("(version)"), db.scalar(QStringLiteral("pragma user_version")).toByteArray());
    const db::Rows tables = db.query(QStringLiteral("select [name],[sql] from [sqlite_master] order by [name]"));
    QByteArray layout;
    for (int i = 0; i < tables.count(); ++i)
        layout += tables.text(i, "name").toUtf8() + '\x1f' + tables.text(i, "sql").toUtf8() + '\n';
    out.insert(QStringLiteral("(layout)"), QCryptographicHash::hash(layout, QCryptographicHash::Sha1).toHex());
    const db::Rows names = db.query(QStringLiteral("select [name] from [sqlite_master] where [type]='table'"));
    for (int n = 0; n < names.count(); ++n) {
        const QString t = names.text(n, "name");
        if (schema::isScratchTable(t))
            continue;  // one desk's working rows, not the salon's records
        QStringList rows;
        for (const QVariantList &row : db.query(QStringLiteral("select * from [main].[%1]").arg(t)).rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("<null>")
                                     : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                      : v.toString());
            rows << cells.join(QChar(0x1f));
        }
        rows.sort();
        out.insert(t, QCryptographicHash::hash(rows.join('\n').toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return out;
}

QStringList differing(const Digest &a, const Digest &b)
{
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != *it)
            out << it.key();
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            out << it.key();
    return out;
}

Customer customerOf(db::Database &db, const QString &card)
{
    return card == schema::kWalkInCard ? walkIn(db) : *readCustomer(db, card);
}

Bill newBill(db::Database &db, const QString &card)
{
    fixture::FixedPassword pw;
    Bill b = *openNewBill(db, kOp, customerOf(db, card), pw, kNow.date()).bill;
    b.addFromPanel(db, QStringLiteral("P1"), QStringLiteral("2"));
    b.addFromPanel(db, QStringLiteral("S1"), QStringLiteral("1"));
    return b;
}

CheckoutInput checkoutInput(Channel ch, const num::Money &amount, const QDateTime &now = kNow)
{
    CheckoutInput in;
    in.channel = ch;
    in.billAmountText = amount.twoDecimals();
    in.pointsBaseText = QStringLiteral("10.00");
    in.op = kOp;
    in.now = now;
    return in;
}

fixture::ScriptedDialogs dialogsFor(const Customer &c, const num::Money &amount)
{
    fixture::ScriptedDialogs d;
    d.cashAnswer = amount.twoDecimals();
    d.hangAnswer = HangAnswer{c.name, QString(), QString(), QString()};
    JointInput j;
    j.storedValue = true;
    j.storedValueText = QStringLiteral("50.00");
    j.cash = true;
    j.cashText = (amount - num::Money::fromCents(5000)).twoDecimals();
    d.jointAnswer = j;
    return d;
}

bool pay(db::Database &db, const QString &card, Channel ch, const Start &start, const QDateTime &now = kNow)
{
    const Customer c = customerOf(db, card);
    const Bill b = newBill(db, card);
    fixture::ScriptedDialogs d = dialogsFor(c, b.amountTotal);
    start();
    return checkout(db, b, c, checkoutInput(ch, b.amountTotal, now), d).written;
}

bool recharge(db::Database &db, const QString &card, const QString &paid, const QString &bonus, const Start &start)
{
    const recharge::Opening o = recharge::open(db, kOp, card, recharge::Mode::Member);
    if (!o.member)
        return false;
    start();
    return recharge::confirm(db, kOp, sms::State{}, *o.member, {paid, bonus, QStringLiteral("现金"), QString()}, kNow)
        .done.has_value();
}

const Start kNoStart = [] {};

// A small salon that has had a day: members with balances, counts and
// points, goods, a package, exchange goods, paid bills and a hung one.
void smallSalon(db::Database &db)
{
    using namespace fixture;
    addLevel(db, "金卡", 0.85, 0.88);
    addMember(db, {.card = "0101", .name = "甲"});
    addMember(db, {.card = "0102", .name = "乙", .level = "金卡"});
    addMember(db, {.card = "0103", .name = "丙"});
    addGoods(db, {.number = "P1", .name = "洁面乳", .price = 19.9, .stock = 100});
    addGoods(db, {.number = "P2", .name = "爽肤水", .price = 9.9, .stock = 100});
    addGoods(db, {.number = "S1", .name = "面部护理", .price = 128, .category = schema::kServiceCategory});
    addGoods(db, {.number = "S2", .name = "洗发", .price = 30, .category = schema::kServiceCategory});
    addEmployee(db, "小李");
    setPoints(db, true, 10, 0, 1, true);
    db.exec(QStringLiteral("insert into [兑换商品] ([商品编号],[商品名称],[库存数量],[兑换积分]) values('D01','毛巾',100,10)"));
    for (const char *card : {"0101", "0102", "0103"}) {
        QVERIFY(recharge(db, card, "800.00", "50.00", kNoStart));
        setCounts(db, card, 10);
        addHolding(db, card, "S1", "面部护理", 10);
    }
    countrecharge::clearPackageItems(db);
    QVERIFY(countrecharge::putPackageItem(db, "S1", "面部护理", "5", true).ok);
    QVERIFY(countrecharge::putPackageItem(db, "S2", "洗发", "3", true).ok);
    QVERIFY(countrecharge::savePackage(db, {"T01", "护理套餐", "300"}, true).ok);
    QVERIFY(pay(db, "0101", Channel::StoredValue, kNoStart, kNow.addDays(-1)));
    QVERIFY(pay(db, "0102", Channel::Cash, kNoStart, kNow.addDays(-1)));
    QVERIFY(pay(db, "0103", Channel::Hang, kNoStart, kNow.addDays(-1)));
    db.exec(QStringLiteral("update [会员信息] set [会员积分]=[会员积分]+500 where [会员卡号]='0101'"));
}

QString lastBillOf(db::Database &db, const QString &card)
{
    return db.scalar(QStringLiteral("select max([消费编号]) from [会员消费] where [会员卡号]=:k and [结帐状态]='已结帐'"),
                     {{"k", card}})
        .toString();
}

// A member list of n rows in the import's own columns.
QString memberList(const QString &folder, int n)
{
    const QString path = folder + QStringLiteral("/members.csv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray text = "会员卡号,会员姓名,会员等级,会员积分,储值金额,移动电话\n";
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("%1,会员%2,普通会员,%3,%4,1380000%5\n")
                    .arg(5000 + i)
                    .arg(i)
                    .arg(i % 50)
                    .arg(i % 7 * 100)
                    .arg(i, 4, 10, QChar('0'))
                    .toUtf8();
    f.write(text);
    return path;
}

QList<Command> commands(const QString &scratch)
{
    QList<Command> out;
    for (Channel ch : {Channel::StoredValue, Channel::Cash, Channel::WeChat, Channel::Alipay, Channel::CreditCard,
                       Channel::Voucher, Channel::Joint, Channel::Hang})
        out << Command{QStringLiteral("checkout ") + channelName(ch),
                       [ch](db::Database &db, const Start &start) { return pay(db, "0101", ch, start); }};
    out << Command{QStringLiteral("walk-in checkout"), [](db::Database &db, const Start &start) {
                       return pay(db, schema::kWalkInCard, Channel::Cash, start);
                   }};
    out << Command{QStringLiteral("hang bill settled"), [](db::Database &db, const Start &start) {
                       const qint64 hang = db.scalar(QStringLiteral("select min([编号]) from [挂帐单]")).toLongLong();
                       const Customer c = customerOf(db, "0103");
                       BillOpening o = takeUpHang(db, kOp, c, hang);
                       if (!o.bill)
                           return false;
                       fixture::ScriptedDialogs d = dialogsFor(c, o.bill->billAmount);
                       start();
                       return checkout(db, *o.bill, c, checkoutInput(Channel::StoredValue, o.bill->billAmount), d).written;
                   }};
    out << Command{QStringLiteral("count consumption"), [](db::Database &db, const Start &start) {
                       fixture::FixedPassword pw;
                       const Customer c = customerOf(db, "0102");
                       if (!openCountConsumption(db, kOp, c, pw).ok)
                           return false;
                       chooseService(db, QStringLiteral("S1"), true, QStringLiteral("2"));
                       start();
                       return confirmCountConsumption(db, {c.card, c.name, c.discountMethod, c.level, {}, false, kOp, kNow})
                           .written;
                   }};
    out << Command{QStringLiteral("recharge"), [](db::Database &db, const Start &start) {
                       return recharge(db, "0102", "300.00", "30.00", start);
                   }};
    out << Command{QStringLiteral("count recharge"), [](db::Database &db, const Start &start) {
                       const countrecharge::Opening o =
                           countrecharge::open(db, kOp, countrecharge::kCountFunction, "0103", kNow);
                       if (!o.member || !countitems::addItem(db, {"S2", "洗发", "6", "150"}, nullptr, kNow).ok)
                           return false;
                       fixture::ScriptedAsker yes;
                       start();
                       return bool(countrecharge::confirmCounts(db, kOp, {}, *o.member, "现金", yes, kNow).done);
                   }};
    out << Command{QStringLiteral("package sale"), [](db::Database &db, const Start &start) {
                       const countrecharge::Opening o =
                           countrecharge::open(db, kOp, countrecharge::kPackageFunction, "0101", kNow);
                       if (!o.member)
                           return false;
                       const auto chosen = countrecharge::choosePackage(db, "T01", kNow).package;
                       fixture::ScriptedAsker yes;
                       start();
                       return bool(countrecharge::confirmPackage(db, kOp, {}, *o.member, chosen, "现金", yes, kNow).done);
                   }};
    out << Command{QStringLiteral("return"), [](db::Database &db, const Start &start) {
                       fixture::FixedPassword pw;
                       const ReturnOpening o = openReturn(db, kOp, customerOf(db, "0101"), lastBillOf(db, "0101"), pw);
                       if (!o.session)
                           return false;
                       ReturnSession s = *o.session;
                       if (!s.add(QStringLiteral("P1"), QStringLiteral("1")).ok)
                           return false;
                       ReturnInput in;
                       in.amountText = s.proposedAmount().twoDecimals();
                       in.pointsBaseText = QStringLiteral("10.00");
                       in.op = kOp;
                       in.now = kNow;
                       fixture::ScriptedRefund answer(Refund::StoredValue);
                       start();
                       return confirmReturn(db, s, in, answer).written;
                   }};
    out << Command{QStringLiteral("deletion"), [](db::Database &db, const Start &start) {
                       fixture::ScriptedAsker yes;
                       fixture::ScriptedRefund answer = fixture::ScriptedRefund::proposed();
                       const QString number = lastBillOf(db, "0102");
                       const Customer c = customerOf(db, "0102");
                       start();
                       return deleteConsumption(db, kOp, c, number, yes, answer, kNow).written;
                   }};
    out << Command{QStringLiteral("card change"), [](db::Database &db, const Start &start) {
                       start();
                       return cards::changeCard(db, kOp, {"0101", "0909", "", "", ""}).ok;
                   }, QString(), false};
    out << Command{QStringLiteral("transfer"), [](db::Database &db, const Start &start) {
                       const cards::TransferView v = cards::transferView(db, "0101");
                       cards::TransferInput in{"0101", v.balance, false, QStringLiteral("100.00"), "0102"};
                       start();
                       return cards::transfer(db, kOp, in, [](const QString &, const QString &, const QString &) { return true; }).ok;
                   }, QString(), false};
    const QString list = memberList(scratch, 300);
    out << Command{QStringLiteral("member import"), [list](db::Database &db, const Start &start) {
                       start();
                       return memberimport::importFile(db, list, kOp, {}, kNow).ok;
                   }, QString(), false};
    for (const stock::Direction dir : {stock::Direction::In, stock::Direction::Out})
        out << Command{dir == stock::Direction::In ? QStringLiteral("stock in") : QStringLiteral("stock out"),
                       [dir](db::Database &db, const Start &start) {
                           start();
                           return stock::move(db, "P1", dir, QStringLiteral("3"), QString(), kOp, kNow.date()).ok;
                       }};
    out << Command{QStringLiteral("exchange"), [](db::Database &db, const Start &start) {
                       exchange::ExchangeSession s(db, "0101", QStringLiteral("甲"));
                       if (!s.add(QStringLiteral("D01"), QStringLiteral("2")).ok)
                           return false;
                       fixture::ScriptedAsker yes;
                       start();
                       return s.confirm(yes, kNow.date()).outcome.ok;
                   }};
    out << Command{QStringLiteral("clean-up"), [](db::Database &db, const Start &start) {
                       start();
                       return maintenance::cleanUp(db, kOp, kKey).ok;
                   }, QString(), false};
    out << Command{QStringLiteral("key change"), [](db::Database &db, const Start &start) {
                       // The settings are not on the cut disk: the file's key is what is tried.
                       QTemporaryDir conf;
                       settings::Ini ini(conf.filePath("wolan-salon.INI"));
                       if (!ini.setDatabaseKey(kKey))
                           return false;
                       start();
                       return maintenance::changeKey(db, ini, kOp, kNewKey, kNewKey).ok;
                   }};
    out << Command{QStringLiteral("upgrade at start-up"),
                   [](db::Database &db, const Start &start) {
                       start();
                       schema::upgrade(db);
                       return true;
                   },
                   QStringLiteral(CORE_FIXTURES "/version0.wld")};
    return out;
}

// SALON_POWERCUT_PART=i/n: the i-th of n shares of the trials, so that the suite runs them side by side.
std::pair<int, int> myShare()
{
    const QStringList part = qEnvironmentVariable("SALON_POWERCUT_PART").split('/');
    if (part.size() != 2)
        return {0, 1};
    return {part[0].toInt(), std::max(1, part[1].toInt())};
}

bool copyTo(const QString &from, const QString &to)
{
    // A journal a cut left beside the last copy would be rolled into this one.
    QFile::remove(to + QStringLiteral("-journal"));
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Runs the command on a fresh copy of seed under the layer; the power goes at
// event cutAt (never: -1). Returns whether the command said it was done.
bool runOnce(const Command &c, const QString &seed, const QString &file, qint64 cutAt, Digest *before, qint64 *events)
{
    if (!copyTo(seed, file))
        qFatal("cannot copy %s", qPrintable(seed));
    Layer &layer = Layer::instance();
    layer.reset();
    layer.install();
    bool done = false;
    {
        db::Database db;
        db.open(file, kKey);
        try {
            done = c.run(db, [&] {
                if (before)
                    *before = digestOf(db, kKey);
                layer.reset();
                layer.cutAt(cutAt);
            });
        } catch (const db::Error &) {
            done = false;
        }
        if (events)
            *events = layer.events();
        layer.cutNow();  // the power goes now, if it has not yet
    }
    layer.uninstall();
    return done;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Opens the file under the layer, so that a journal left by the cut is
// rolled back through it; the power goes at event cutAt. Returns the events
// the opening had.
qint64 openUnderLayer(const QString &file, qint64 cutAt)
{
    Layer &layer = Layer::instance();
    layer.reset();
    layer.cutAt(cutAt);
    layer.install();
    for (const QString &key : {kKey, kNewKey}) {
        try {
            db::Database db;
            db.open(file, key);
            break;
        } catch (const db::Error &) {
            if (layer.dead())
                break;
        }
    }
    const qint64 events = layer.events();
    layer.cutNow();
    layer.uninstall();
    return events;
}

// The file as the program finds it after the restart; empty when it opens.
QString reopenProblem(const QString &file, Digest *found)
{
    for (const QString &key : {kKey, kNewKey}) {
        try {
            db::Database db;
            db.open(file, key);
            const QString check = db.scalar(QStringLiteral("pragma integrity_check")).toString();
            if (check != QStringLiteral("ok"))
                return QStringLiteral("integrity check: ") + check;
            *found = digestOf(db, key);
            return {};
        } catch (const db::Error &e) {
            if (key == kNewKey)
                return QStringLiteral("does not open: ") + e.text();
        }
    }
    return {};
}

}  // namespace

class TestPowerCut : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void commandsSurvive_data();
    void commandsSurvive();
    void weakSettingsAreCaught_data();
    void weakSettingsAreCaught();
    void cleanupTestCase();

private:
    struct Reference {
        Digest before, after;
        qint64 events = 0;
        QStringList driftBefore, driftAfter, structureBefore;
    };
    struct Cut {
        qint64 event;
        Fate fate;
    };
    struct Tally {
        int cuts = 0;
        int recoveryCuts = 0;  // of those, cut again while the journal was rolled back
        QStringList faults;
    };
    // Runs the command whole and checks what it leaves.
    void reference(const Command &c, Reference *r);
    // Runs it once per cut and judges each restart.
    Tally cut(const Command &c, const Reference &r, const QList<Cut> &cuts, quint64 salt);

    QTemporaryDir m_dir;
    QString m_salon;
    QList<Command> m_commands;
    QStringList m_summary;
};

void TestPowerCut::initTestCase()
{
    SKIP_ON_SERVER("power cuts are trials of the data file under the engine");
    Layer::instance();  // registered before any connection
    TestDatabase t;
    smallSalon(t.db());
    const QStringList start = invariants::structure(t.db()) + invariants::wholeCents(t.db());
    QVERIFY2(start.isEmpty(), qPrintable(start.join("; ")));
    t.db().close();
    m_salon = m_dir.filePath("salon.wld");
    QVERIFY(copyTo(t.path(), m_salon));
    m_commands = commands(m_dir.path());
}

void TestPowerCut::commandsSurvive_data()
{
    QTest::addColumn<int>("index");
    const auto [share, shares] = myShare();
    for (int i = 0; i < m_commands.size(); ++i)
        if (i % shares == share)
            QTest::newRow(qPrintable(m_commands[i].name)) << i;
}

void TestPowerCut::reference(const Command &c, Reference *r)
{
    const QString seed = c.seed.isEmpty() ? m_salon : c.seed;
    const QString file = m_dir.filePath("rir.wld");
    QVERIFY2(runOnce(c, seed, file, -1, &r->before, &r->events), "the command was refused without a cut");
    QVERIFY2(reopenProblem(file, &r->after).isEmpty(), "the whole command left a file that does not open");
    QVERIFY2(r->after != r->before, "the command changed nothing");
    QVERIFY(r->events > 0);
    {
        db::Database s;
        s.open(seed, kKey);
        r->driftBefore = invariants::cardDrift(s);
        r->structureBefore = invariants::structure(s) + invariants::wholeCents(s);  // an old file may have its own
    }
    QStringList structure;
    {
        db::Database d;
        d.open(file, r->after.value("(key)") == kNewKey.toUtf8() ? kNewKey : kKey);
        r->driftAfter = invariants::cardDrift(d);
        structure = invariants::structure(d) + invariants::wholeCents(d);
        for (const QString &f : r->structureBefore)
            structure.removeAll(f);
    }
    QVERIFY2(structure.isEmpty(), qPrintable(structure.join("; ")));
    // Every card still adds up to its rows, as before the command; a
    // transfer (no row), a card change, an import and the clean-up move them
    // on purpose.
    if (c.keepsCards)
        QCOMPARE(r->driftAfter, r->driftBefore);
}

TestPowerCut::Tally TestPowerCut::cut(const Command &c, const Reference &r, const QList<Cut> &cuts, quint64 salt)
{
    const QString seed = c.seed.isEmpty() ? m_salon : c.seed;
    const QString file = m_dir.filePath("rir.wld");
    Tally tally;
    for (const Cut &at : cuts) {
        ++tally.cuts;
        const bool done = runOnce(c, seed, file, at.event, nullptr, nullptr);
        Layer::instance().applyCut(at.fate, salt << 32 | quint64(at.event));
        QString where = QStringLiteral("cut at event %1 of %2, unsynced writes %3: ")
                            .arg(at.event)
                            .arg(r.events)
                            .arg(fateName(at.fate));
        // A journal the cut left is rolled back at the next start; the power
        // may go again while it is.
        const QString journal = file + QStringLiteral("-journal");
        if (QFileInfo::exists(journal)) {
            const QByteArray data = bytesOf(file), undo = bytesOf(journal);
            const qint64 recovery = openUnderLayer(file, -1);
            if (recovery > 0) {
                writeBytes(file, data);
                writeBytes(journal, undo);
                const qint64 again = qint64(QRandomGenerator(quint32(salt * 31 + at.event)).bounded(quint64(recovery)));
                openUnderLayer(file, again);
                const Fate second = kFates[(at.event + again) % std::size(kFates)];
                Layer::instance().applyCut(second, salt << 32 | quint64(at.event) << 16 | quint64(again));
                ++tally.recoveryCuts;
                where += QStringLiteral("and again at event %1 of %2 of the rollback, unsynced writes %3: ")
                             .arg(again)
                             .arg(recovery)
                             .arg(fateName(second));
            }
        }
        Digest found;
        const QString problem = reopenProblem(file, &found);
        if (!problem.isEmpty()) {
            tally.faults << where + problem;
            continue;
        }
        if (found != r.before && found != r.after) {
            QString why = QStringLiteral("half the command: tables %1 differ from before, %2 from after")
                              .arg(differing(found, r.before).join(","), differing(found, r.after).join(","));
            db::Database d;
            d.open(file, found.value("(key)") == kNewKey.toUtf8() ? kNewKey : kKey);
            QStringList broken = invariants::structure(d) + invariants::wholeCents(d);
            for (const QString &f : r.structureBefore)
                broken.removeAll(f);
            if (!broken.isEmpty())
                why += QStringLiteral("; ") + broken.join("; ");
            if (invariants::cardDrift(d) != r.driftBefore && invariants::cardDrift(d) != r.driftAfter)
                why += QStringLiteral("; cards do not add up to their rows");
            tally.faults << where + why;
            continue;
        }
        if (done && found != r.after)
            tally.faults << where + kLost;
    }
    return tally;
}

void TestPowerCut::commandsSurvive()
{
    QFETCH(int, index);
    const Command &c = m_commands[index];
    const bool all = qEnvironmentVariableIntValue("SALON_POWERCUT_ALL") != 0;
    Reference r;
    reference(c, &r);
    if (QTest::currentTestFailed())
        return;

    // The cut points: event k is the first that does not happen; k == events
    // is a cut right after the command said it was done. Every fate at every
    // point by hand; in the suite a few points, a fate each.
    QList<qint64> points;
    if (all && r.events + 1 <= 200) {
        for (qint64 k = 0; k <= r.events; ++k)
            points << k;
    } else {
        QRandomGenerator rng(quint32(index * 7919 + 17));
        points << 0 << r.events - 1 << r.events;
        while (points.size() < std::min<qint64>(all ? 60 : 6, r.events + 1)) {
            const qint64 k = qint64(rng.bounded(quint64(r.events + 1)));
            if (!points.contains(k))
                points << k;
        }
    }
    QList<Cut> cuts;
    for (int p = 0; p < points.size(); ++p) {
        if (all) {
            for (const Fate f : kFates)
                cuts << Cut{points[p], f};
        } else {
            cuts << Cut{points[p], kFates[(p + index) % std::size(kFates)]};
        }
    }
    const Tally tally = cut(c, r, cuts, quint64(index));
    const QString line = QStringLiteral("%1: %2 events, %3 cuts tried (%4 cut again in the rollback), %5 violations")
                             .arg(c.name)
                             .arg(r.events)
                             .arg(tally.cuts)
                             .arg(tally.recoveryCuts)
                             .arg(tally.faults.size());
    qInfo("%s", qPrintable(line));
    m_summary << line;
    for (const QString &f : tally.faults.mid(0, 5))
        qWarning("  %s", qPrintable(f));
    QVERIFY2(tally.faults.isEmpty(), qPrintable(tally.faults.value(0)));
}

void TestPowerCut::weakSettingsAreCaught_data()
{
    // The layer itself: a connection that syncs less than ours loses commands.
    QTest::addColumn<QString>("pragma");
    QTest::addColumn<bool>("onlyLost");  // the file is whole, only a finished command is gone
    QTest::newRow("no syncs") << "pragma synchronous=off" << false;
    QTest::newRow("the folder not synced after the commit") << "pragma synchronous=full" << true;
}

void TestPowerCut::weakSettingsAreCaught()
{
    QFETCH(QString, pragma);
    QFETCH(bool, onlyLost);
    if (myShare().first != 0)
        QSKIP("the first share tries these");
    const Command weak{QStringLiteral("stock in, ") + pragma, [pragma](db::Database &db, const Start &start) {
                           db.exec(pragma);
                           start();
                           return stock::move(db, "P1", stock::Direction::In, QStringLiteral("3"), QString(), kOp,
                                              kNow.date())
                               .ok;
                       }};
    Reference r;
    reference(weak, &r);
    if (QTest::currentTestFailed())
        return;
    QList<Cut> cuts;
    if (onlyLost) {
        cuts << Cut{r.events, Fate::Drop};  // right after the commit
    } else {
        for (qint64 k = 0; k <= r.events; k += 3)
            cuts << Cut{k, Fate::Mixed};
    }
    const Tally t = cut(weak, r, cuts, 99);
    QVERIFY2(!t.faults.isEmpty(), "no cut found the weaker settings out");
    const bool allLost = std::all_of(t.faults.cbegin(), t.faults.cend(), [](const QString &f) { return f.endsWith(kLost); });
    QVERIFY2(allLost == onlyLost, qPrintable(t.faults.join("\n")));
}

void TestPowerCut::cleanupTestCase()
{
    for (const QString &line : m_summary)
        qInfo("%s", qPrintable(line));
}

int main(int argc, char **argv)
{
    // Every cut of a long command takes longer than a test function may by default.
    if (qEnvironmentVariableIntValue("SALON_POWERCUT_ALL") != 0 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    QCoreApplication app(argc, argv);
    TestPowerCut test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_powercut.moc"
