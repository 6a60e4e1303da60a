// Data of a large salon for timing the consumption page.
//   salon-generate-large-data FILE --key KEY [--members N] [--bills N] [--lines N] [--walk-in N]
//                             [--recharges N] [--hang-bills N] [--exchanges N]
// Creates FILE with the creation code, then fills it (see GenerateLargeData.h).

#include "tools/GenerateLargeData.h"

#include "core/Database.h"
#include "core/Money.h"
#include "core/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>
#include <sqlite3.h>

namespace largedata {

// Pads to six digits, so card 1 is "000001". A longer number is not cut, it just gets wider. The
// four-digit walk-in card "0000" can't equal a result of this.
QString cardOf(int i) { return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }
// Eight padded digits after 139 make eleven: member 7 gets "13900000007".
QString phoneOf(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }
QString goodsNumberOf(int i) { return QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')); }

namespace {

// Indexed by member number % 3, for the member row and again for bills and recharges, so that the
// level copied there agrees with the member: member 1 is 银卡, member 3 普通会员.
const QStringList kLevels{QStringLiteral("普通会员"), QStringLiteral("银卡"), QStringLiteral("金卡")};
// The null string at the end leaves members with m % 6 == 5 without an occupation.
const QStringList kWork{QStringLiteral("教师"), QStringLiteral("医生"), QStringLiteral("公司职员"),
                        QStringLiteral("个体经营"), QStringLiteral("学生"), QString()};
// The order matters: the bill insert compares with these by position to choose the column that
// takes the amount, and recharges treat index 1, the stored-value card, specially.
const QStringList kMethods{QStringLiteral("现金"), QStringLiteral("储值卡"), QStringLiteral("微信"),
                           QStringLiteral("支付宝")};

// What the bill lines copy from a product, kept in memory so that no line has to query the goods
// table.
struct Goods {
    QString number, name, category;
    num::Money price;
};

}  // namespace

// Tables are filled in dependency order from one random generator, so the same seed repeats the
// same draws. An added or moved rnd call shifts the values of the rows after it. Needs at least
// one product, two members and one bill, and no fewer lines than bills.
void generate(db::Database &db, const Sizes &sizes, quint32 seed)
{
    QRandomGenerator rnd(seed);
    // One transaction around the inserts: SQLite would otherwise commit each row by itself, which
    // is very slow with millions of rows.
    db::Transaction t(db);

    // The （上） column takes the smaller end of the points range and （下） the larger: 1000 to 4999
    // here.
    db.exec(QStringLiteral("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],"
                           "[积分区间（下）]) values('02','银卡',0.9,0.95,1000,4999)"));
    db.exec(QStringLiteral("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],"
                           "[积分区间（下）]) values('03','金卡',0.8,0.9,5000,999999)"));
    // Goods refer to a category by name, so these names have to match those in cats below.
    db.exec(QStringLiteral("insert into [商品类别] ([类别编号],[类别名称]) values('02','护肤品'),('03','彩妆'),('04','美发用品')"));
    // The commission rows pick 员工1 to 员工20 by number % 20; change both counts together.
    for (int e = 1; e <= 20; ++e)
        db.exec(QStringLiteral("insert into [员工信息] ([员工姓名],[职务]) values(:ygxm,'美容师')"),
                {{"ygxm", QStringLiteral("员工%1").arg(e)}});

    QList<Goods> goods;
    // Position 0 is the service category, whose goods get a stock of 0 instead of 500. Product 4
    // falls on it (4 % 4 = 0), product 1 on 护肤品.
    const QStringList cats{QStringLiteral("服务类"), QStringLiteral("护肤品"), QStringLiteral("彩妆"),
                           QStringLiteral("美发用品")};
    for (int g = 1; g <= sizes.goods; ++g) {
        // bounded excludes its upper end, so prices are whole yuan from 10 to 1999.
        Goods x{goodsNumberOf(g), QStringLiteral("商品%1").arg(g), cats[g % cats.size()],
                num::Money::yuan(rnd.bounded(10, 2000))};
        goods.append(x);
        // Every fifth product has a lowest discount of 0.9 (900000 millionths), the others 0;
        // every third has a commission of 10.
        db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[商品条码],[预售单价],[数量],[最低折扣],"
                               "[提成比例/金额],[所属类别],[提成类别]) values(:spbh,:spmc,:sptm,:ysdj,:sl,:zdzk,:tcbl,"
                               ":sslb,:tclb)"),
                {{"spbh", x.number}, {"spmc", x.name}, {"sptm", QStringLiteral("69%1").arg(g, 11, 10, QLatin1Char('0'))},
                 {"ysdj", x.price.toStored()}, {"sl", x.category == cats[0] ? 0 : 500}, {"zdzk", num::Rate::fromMicro(g % 5 == 0 ? 900000 : 0).toStored()},
                 {"tcbl", g % 3 == 0 ? 10 : 0}, {"sslb", x.category}, {"tclb", 1}});
    }

    const QDate joined(2021, 1, 1);
    // Most fields follow from m, so a row can be predicted without the generator; points, balance
    // and total spending are drawn. The birth day stays within 1 to 28 to be valid in February
    // too: member 10 is born on 1970-11-11, member 9 has no birth date. With 100000 members,
    // member 4 names introducer 1 + 31676, card "031677".
    for (int m = 1; m <= sizes.members; ++m)
        db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[会员密码],[优惠方式],[会员积分],"
                               "[当前状态],[卡内余额],[累计消费],[剩余次数],[自动升级],[性别],[生日格式],[联系电话],"
                               "[联系地址],[加入日期],[备注信息],[积分余额],[出生日期],[单位职业],[介绍人]) values(:hykh,:hyxm,"
                               ":hykdj,'','不优惠',:hyjf,'可用',:knye,:ljxf,0,1,'女','01-01',:lxdh,:lxdz,:jrrq,'',0,"
                               ":csrq,:dwzy,:jsr)"),
                {{"hykh", cardOf(m)}, {"hyxm", QStringLiteral("会员%1").arg(m)}, {"hykdj", kLevels[m % 3]},
                 {"hyjf", rnd.bounded(0, 8000)}, {"knye", num::Money::yuan(rnd.bounded(0, 5000)).toStored()},
                 {"ljxf", num::Money::yuan(rnd.bounded(0, 50000)).toStored()}, {"lxdh", phoneOf(m)},
                 {"lxdz", QStringLiteral("某市某路%1号").arg(m)}, {"jrrq", joined.addDays(m % 1000)},
                 {"csrq", m % 9 == 0 ? QVariant() : QVariant(QDate(1960 + m % 45, 1 + m % 12, 1 + m % 28))},
                 {"dwzy", kWork[m % kWork.size()]},
                 // Introducers before and after the member's own number, so that the tree's order is tried.
                 {"jsr", sizes.introduced > 0 && m % sizes.introduced == 0
                             ? cardOf(1 + (m * 7919) % sizes.members) : QString()}});

    // Bills spread over three years, numbered by day in order; the regular
    // customer 000001 has heavyRecords of them.
    const QDate first(2022, 1, 1);
    // The + 1 counts the last day as well: 365 + 365 + 366 = 1096.
    const int days = int(first.daysTo(QDate(2024, 12, 31))) + 1;
    // Rounded up, so that the days can hold all the bills: 300000 bills give 274 a day, room for
    // 300304. The loops stop at the wanted count, so the final days may stay short or empty.
    const int perDay = (sizes.records + days - 1) / days;
    // Whole lines per bill; the remainder goes one each to the first bills. With the defaults, 3
    // lines each and 100000 left over, so bills 0 to 99999 have 4.
    const int linesPerRecord = sizes.lines / sizes.records;
    const int extraLines = sizes.lines - linesPerRecord * sizes.records;
    int written = 0, linesWritten = 0, shareLine = 0;
    for (int d = 0; d < days && written < sizes.records; ++d) {
        const QDate day = first.addDays(d);
        for (int s = 1; s <= perDay && written < sizes.records; ++s, ++written) {
            // Day and serial within the day, so the first bill is "20220101001" and, up to 999
            // bills a day, text order is also booking order.
            const QString number = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(s, 3, 10, QLatin1Char('0'));
            // Spreads walk-in bills evenly: 30000 among 300000 gives a step of 10, so bills 1, 11,
            // 21 and so on. Remainder 1 keeps bill 0, a bill of the regular customer, out of it.
            const bool walkIn = sizes.walkInRecords > 0 && written % (sizes.records / sizes.walkInRecords) == 1;
            // With the defaults every 200th bill goes to member 1, which makes 1500. The others
            // draw from 2 to members, so that member 1 gets no bills beyond these. The draw
            // doesn't depend on walkIn, so walk-in bills leave the random sequence as it was.
            const int member = written % (sizes.records / qMax(1, sizes.heavyRecords)) == 0
                                   ? 1
                                   : 2 + int(rnd.bounded(quint32(sizes.members - 1)));
            // Walk-in bills change only the card; name and level below still come from member.
            const QString card = walkIn ? QStringLiteral("0000") : cardOf(member);
            // The hour rises with the serial, from 9 to 21: with 274 bills a day, serial 137 is at
            // 15 and 274 at 21. Minutes and seconds are random, so within an hour times needn't
            // follow the numbers.
            const QDateTime when(day, QTime(9 + s * 12 / perDay, int(rnd.bounded(60)), int(rnd.bounded(60))));
            const int n = linesPerRecord + (written < extraLines ? 1 : 0);
            num::Money total;
            for (int l = 0; l < n; ++l, ++linesWritten) {
                const Goods &g = goods[int(rnd.bounded(quint32(goods.size())))];
                // One to three pieces.
                const num::Quantity qty = num::Quantity::whole(1 + rnd.bounded(3));
                const num::Rate rate = num::Rate::fromMicro(900000);
                // Line amounts to the cent, ties to even, as checkout books them.
                const num::Money amount = g.price.times(qty, rate, num::Round::HalfEven);
                // Sums the rounded line amounts, so that the bill's amount equals the total of its
                // lines exactly.
                total += amount;
                // Stores the amount before discount (合计金额) beside the one after it (折后金额).
                // shareLine goes up here and numbers lines across all bills, not within one.
                db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[会员姓名],[优惠方式],[会员卡等级],"
                                       "[消费日期],[商品编号],[商品名称],[单价],[数量],[合计金额],[折扣率],[折后金额],"
                                       "[所得积分],[操作员],[标记编号],[所属类别]) values(:xfbh,:hykh,:hyxm,'不优惠',"
                                       ":hykdj,:xfrq,:spbh,:spmc,:dj,:sl,:hjje,:zkl,:zhje,0,'超级用户',:bjbh,:sslb)"),
                        {{"xfbh", number}, {"hykh", card}, {"hyxm", QStringLiteral("会员%1").arg(member)},
                         {"hykdj", kLevels[member % 3]}, {"xfrq", when}, {"spbh", g.number}, {"spmc", g.name},
                         {"dj", g.price.toStored()}, {"sl", qty.toStored()},
                         {"hjje", g.price.times(qty, num::Round::HalfEven).toStored()}, {"zkl", rate.toStored()},
                         {"zhje", amount.toStored()},
                         {"bjbh", ++shareLine}, {"sslb", g.category}});
                db.exec(QStringLiteral("insert into [员工提成] ([员工姓名],[提成比例],[日期],[消费编号],[会员卡号],"
                                       "[会员姓名],[数量],[消费金额],[提成类别],[标记编号]) values(:ygxm,10,:rq,:xfbh,"
                                       ":hykh,:hyxm,:sl,:xfje,1,:bjbh)"),
                        {{"ygxm", QStringLiteral("员工%1").arg(1 + shareLine % 20)}, {"rq", day}, {"xfbh", number},
                         {"hykh", card}, {"hyxm", QStringLiteral("会员%1").arg(member)}, {"sl", qty.toStored()},
                         {"xfje", g.price.toStored()}, {"bjbh", shareLine}});
            }
            const QString method = kMethods[written % kMethods.size()];
            // Written after the lines because total is known only now. The method matches one of
            // the four payment columns, which takes the whole total while the other three get
            // zero, so the columns add up to 消费金额.
            db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                                   "[所得积分],[操作员],[消费备注],[付款方式],[结帐状态],[储值卡],[现金],[信用卡],[消费次数],"
                                   "[支付宝],[微信],[代金券]) values(:xfbh,:hykh,:hyxm,:hykdj,:xfrq,:xfje,:sdjf,'超级用户',"
                                   "'',:fkfs,'已结帐',:czk,:xj,0,0,:zfb,:wx,0)"),
                    {{"xfbh", number}, {"hykh", card}, {"hyxm", QStringLiteral("会员%1").arg(member)},
                     {"hykdj", kLevels[member % 3]}, {"xfrq", when}, {"xfje", total.toStored()},
                     {"sdjf", total.wholeUnitsOf(num::Money::yuan(10))}, {"fkfs", method},
                     {"czk", (method == kMethods[1] ? total : num::Money()).toStored()},
                     {"xj", (method == kMethods[0] ? total : num::Money()).toStored()},
                     {"wx", (method == kMethods[2] ? total : num::Money()).toStored()},
                     {"zfb", (method == kMethods[3] ? total : num::Money()).toStored()}});
        }
    }

    const QStringList kinds{QStringLiteral("储值充值"), QStringLiteral("计次充值"), QStringLiteral("套餐充值")};
    for (int r = 0; r < sizes.recharges; ++r) {
        // Unlike the bills, this draws from all members, number 1 included.
        const int member = 1 + int(rnd.bounded(quint32(sizes.members)));
        // Whole hundreds from 100 to 2000 yuan.
        const num::Money paid = num::Money::yuan(100 * (1 + rnd.bounded(20)));
        // Every fifth one is credited with a tenth on top.
        const num::Money credited = r % 5 == 0 ? paid.times(num::Rate::fromMicro(1100000), num::Round::HalfEven) : paid;
        // The date moves on one day per row and starts again after 1096 rows; the method changes
        // with each such pass. The second pass would be the stored-value card, with which a card
        // isn't topped up here, so it becomes cash: 现金, 现金, 微信, 支付宝, then over again.
        db.exec(QStringLiteral("insert into [会员充值] ([会员卡号],[会员姓名],[会员卡等级],[交费日期],[付款方式],[交费金额],"
                               "[实际到账],[操作员],[备注],[充值类型]) values(:hykh,:hyxm,:hykdj,:jfrq,:fkfs,:jfje,:sjdz,"
                               "'超级用户','',:czlx)"),
                {{"hykh", cardOf(member)}, {"hyxm", QStringLiteral("会员%1").arg(member)}, {"hykdj", kLevels[member % 3]},
                 {"jfrq", QDateTime(first.addDays(r % days), QTime(10 + r % 9, r % 60))},
                 {"fkfs", kMethods[(r / days) % 4 == 1 ? 0 : (r / days) % 4]}, {"jfje", paid.toStored()}, {"sjdz", credited.toStored()},
                 {"czlx", kinds[r % 3]}});
    }
    // Each row exchanges the same article, D01, which is entered in 兑换商品 further down.
    for (int e = 0; e < sizes.exchanges; ++e) {
        const int member = 1 + int(rnd.bounded(quint32(sizes.members)));
        db.exec(QStringLiteral("insert into [兑换商品记录] ([会员卡号],[会员姓名],[兑换日期],[商品编号],[商品名称],[兑换数量],"
                               "[兑换分数],[剩余积分]) values(:hykh,:hyxm,:dhrq,'D01','毛巾',1,100,500)"),
                {{"hykh", cardOf(member)}, {"hyxm", QStringLiteral("会员%1").arg(member)},
                 {"dhrq", first.addDays(e % days)}});
    }
    for (int h = 0; h < sizes.hangBills; ++h) {
        const int member = 1 + int(rnd.bounded(quint32(sizes.members)));
        // The number has a fixed date part and counts with h, so it stays unique; it is unrelated
        // to the day in 挂帐时间.
        db.exec(QStringLiteral("insert into [挂帐单] ([挂帐单号],[挂帐时间],[挂帐金额],[会员卡号],[会员姓名],[联系电话],"
                               "[联系地址],[备注信息]) values(:gzdh,:gzsj,300,:hykh,:hyxm,:lxdh,'','')"),
                {{"gzdh", QStringLiteral("20250101%1").arg(h, 3, 10, QLatin1Char('0'))},
                 {"gzsj", QDateTime(first.addDays(h % days), QTime(12, 0))}, {"hykh", cardOf(member)},
                 {"hyxm", QStringLiteral("会员%1").arg(member)}, {"lxdh", phoneOf(member)}});
    }
    // Reminders are placed around the day of the run, from 30 days before it to 29 after, so that
    // there are both overdue and coming ones. This part of the data therefore changes with the
    // date, not only with the seed.
    const QDate today = QDate::currentDate();
    for (int r = 0; r < sizes.reminders; ++r) {
        const int member = 1 + int(rnd.bounded(quint32(sizes.members)));
        db.exec(QStringLiteral("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values(:hykh,'疗程到期',:dqsj,'')"),
                {{"hykh", cardOf(member)}, {"dqsj", today.addDays(r % 60 - 30)}});
    }
    db.exec(QStringLiteral("insert into [兑换商品] ([商品编号],[商品名称],[库存数量],[兑换积分]) values('D01','毛巾',100,100)"));
    t.commit();
    // Collects the statistics SQLite's query planner uses to choose indexes. It runs last so that
    // they describe the full tables.
    db.exec(QStringLiteral("analyze"));
}

// path must not exist yet, since QFile's copy and link don't overwrite. With SALON_BENCH_DB set,
// sizes and adminPassword play no part.
QString benchFile(const QString &path, const QString &key, const QString &adminPassword, const Sizes &sizes)
{
    const QString source = qEnvironmentVariable("SALON_BENCH_DB");
    // SALON_BENCH_IN_PLACE: the file itself, through a link, where a copy
    // would not fit on the disk (the benchmarks' writes stay in it).
    const bool inPlace = qEnvironmentVariableIsSet("SALON_BENCH_IN_PLACE");
    // The link needs the absolute path, because a relative target would be looked up from the
    // link's own directory.
    if (!source.isEmpty())
        return (inPlace ? QFile::link(QFileInfo(source).absoluteFilePath(), path) : QFile::copy(source, path))
                   ? qEnvironmentVariable("SALON_BENCH_KEY", key)
                   : QString();
    std::printf("generating %d members, %d bills and %d bill lines\n", sizes.members, sizes.records, sizes.lines);
    // Output to a pipe is buffered; without the flush the message could appear only after the long
    // generation.
    std::fflush(stdout);
    schema::createFile(path, key, adminPassword);
    db::Database gen;
    gen.open(path, key);
    generate(gen, sizes);
    return key;
}

bool openBenchFile(db::Database &db, const QString &path, const QString &key, QString *why)
{
    try {
        db.open(path, key);
        // SQLite reads a file only when a statement needs it, so a wrong key may go unnoticed
        // until a table is read. This also proves that the member table exists.
        db.scalar(QStringLiteral("select count(*) from [会员信息]"));
        return true;
    } catch (const db::Error &e) {
        // why may be null when the caller doesn't want the text.
        if (why)
            *why = path + QStringLiteral(": ") + e.text();
        return false;
    }
}

namespace {
// Binds by name: ":hykh" takes params["hykh"]. A name absent from params gives an invalid variant
// and is bound as NULL. False for a nameless parameter such as a plain "?".
bool bindAll(sqlite3_stmt *st, const QVariantMap &params)
{
    // SQLite numbers parameters from 1.
    for (int i = 1, n = sqlite3_bind_parameter_count(st); i <= n; ++i) {
        const char *name = sqlite3_bind_parameter_name(st, i);
        if (!name)
            return false;
        // Skips the prefix character, which SQLite counts as part of the name.
        const QVariant v = params.value(QString::fromUtf8(name + 1));
        QByteArray text;
        // Inside the switch, continue moves on to the next parameter, while break leads to the
        // text binding after it.
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(st, i, v.toLongLong());
            continue;
        case QMetaType::Double:
            sqlite3_bind_double(st, i, v.toDouble());
            continue;
        case QMetaType::QDate:
            text = db::dateText(v.toDate()).toUtf8();
            break;
        case QMetaType::QDateTime:
            text = db::dateTimeText(v.toDateTime()).toUtf8();
            break;
        default:
            if (!v.isValid()) {
                sqlite3_bind_null(st, i);
                continue;
            }
            // Other types go as text, a null QString too, since a variant holding one is still
            // valid.
            text = v.toString().toUtf8();
        }
        // SQLITE_TRANSIENT makes SQLite take a copy; text is gone at the end of this pass, before
        // the statement is stepped.
        sqlite3_bind_text(st, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    return true;
}
}  // namespace

// The runs share one connection, so later ones find pages the first has cached; the fastest then
// shows the engine with little disk reading. Preparing and binding are timed as well, opening the
// file is not.
double bareStatementMs(const QString &path, const QString &key, const QString &sql, const QVariantMap &params, int runs,
                       qint64 *rows)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and it has to be closed; closing
        // null does nothing.
        sqlite3_close(h);
        return -1;
    }
    const QByteArray k = key.toUtf8();
    // The key has to be set before anything reads the file.
    sqlite3_key(h, k.constData(), int(k.size()));
    // A negative size counts KiB, so this is 64 MiB.
    sqlite3_exec(h, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    const QByteArray text = sql.toUtf8();
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        // If preparing fails st stays null, which finalize accepts. An earlier run's time is
        // dropped too, so failure is reported as -1.
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK || !bindAll(st, params)) {
            sqlite3_finalize(st);
            best = -1;
            break;
        }
        qint64 n = 0, sink = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++n;
            // Fetching the values makes SQLite decode them; stepping alone could leave that work
            // out of the time.
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: sink += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: break;
                default: sink += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
                }
            }
        }
        sqlite3_finalize(st);
        // Makes the result depend on sink, so that the sums above can't be dropped as unused. The
        // 1e-9 ms it may add is far below the timer's resolution.
        const double ms = t.nsecsElapsed() / 1e6 + (sink == 42 ? 1e-9 : 0.0);
        if (best < 0 || ms < best)
            best = ms;
        // Set on each run, so it ends as the last run's count; untouched when the first run fails.
        if (rows)
            *rows = n;
    }
    // The statements are finalized by now; sqlite3_close refuses a connection that still has open
    // ones.
    sqlite3_close(h);
    return best;
}

// The minimum is least disturbed by other load on the machine. Gives -1 when runs is below 1; an
// exception from work passes through.
double fastestMs(const std::function<void()> &work, int runs)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        const double ms = t.nsecsElapsed() / 1e6;
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Keeps the first three fields: "0.52 0.58 0.59 1/389 12345" becomes "0.52 0.58 0.59".
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

void printTiming(const QString &what, double paintedMs, double bareMs)
{
    // 120 ms painted against 80 ms bare prints a ratio of 1.50. A bare time of -1 or 0 prints 0.00
    // instead of dividing by it.
    std::printf("TIMING %-28s painted %8.1f ms  bare C API %8.1f ms  ratio %5.2f  load %s\n", qPrintable(what), paintedMs,
                bareMs, bareMs > 0 ? paintedMs / bareMs : 0.0, qPrintable(loadAverage()));
    std::fflush(stdout);
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Reads the file in one go because files under /proc report size 0, which makes a loop on
    // atEnd stop at once. The value is in KiB: "VmRSS: 12345 kB" gives 12641280. 0 when the line
    // isn't there.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

}  // namespace largedata

#ifndef SALON_LARGE_DATA_NO_MAIN
// Exit codes: 0 when filled, 1 when the file exists or the database reports an error, 2 for wrong
// arguments.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString file, key;
    // Goods, reminders, regular customer's bills and introducers have no option and keep their
    // defaults.
    largedata::Sizes sizes;
    for (int i = 0; i < args.size(); ++i) {
        // An option counts only with a value after it; anything else is taken as FILE, the last
        // one winning.
        const bool value = i + 1 < args.size();
        if (args[i] == QStringLiteral("--key") && value)
            key = args[++i];
        else if (args[i] == QStringLiteral("--members") && value)
            sizes.members = args[++i].toInt();
        else if (args[i] == QStringLiteral("--bills") && value)
            sizes.records = args[++i].toInt();
        else if (args[i] == QStringLiteral("--lines") && value)
            sizes.lines = args[++i].toInt();
        else if (args[i] == QStringLiteral("--walk-in") && value)
            sizes.walkInRecords = args[++i].toInt();
        else if (args[i] == QStringLiteral("--recharges") && value)
            sizes.recharges = args[++i].toInt();
        else if (args[i] == QStringLiteral("--hang-bills") && value)
            sizes.hangBills = args[++i].toInt();
        else if (args[i] == QStringLiteral("--exchanges") && value)
            sizes.exchanges = args[++i].toInt();
        else
            file = args[i];
    }
    // generate draws other customers from members - 1, divides by the number of bills, and gives
    // each bill at least one line. Text that isn't a number reads as 0 and so fails here for these
    // three counts.
    if (file.isEmpty() || key.isEmpty() || sizes.members < 2 || sizes.records < 1 || sizes.lines < sizes.records) {
        std::fprintf(stderr, "usage: salon-generate-large-data FILE --key KEY [--members N] [--bills N] [--lines N]"
                             " [--walk-in N]\n"
                             "       [--recharges N] [--hang-bills N] [--exchanges N]\n");
        return 2;
    }
    if (QFileInfo::exists(file)) {
        std::fprintf(stderr, "%s exists; choose a new file\n", qPrintable(file));
        return 1;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        schema::createFile(file, key, QStringLiteral("admin"));
        db::Database db;
        db.open(file, key);
        largedata::generate(db, sizes);
        std::printf("filled %s in %.1f s\n", qPrintable(file), timer.elapsed() / 1000.0);
    } catch (const db::Error &e) {
        // The file isn't deleted here, so if it was already created, a second try under the same
        // name stops at the check above.
        std::fprintf(stderr, "cannot fill %s: %s\n", qPrintable(file), qPrintable(e.text()));
        return 1;
    }
    return 0;
}
#endif
