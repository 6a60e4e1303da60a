// Timing of the daily-list step after login at 100 000 members, each with his
// birthday reminder, plus other event reminders and due reminders: the rule
// over every row, the scratch table, and the window's lists filled.
//
//   bench_daily            (the data is generated here, about half a minute)
//   SALON_BENCH_DB=FILE SALON_BENCH_KEY=KEY bench_daily
//                          (the step right after login on the large salon, its
//                           statements beside their time on the bare C API)

#include "tests/TestSupport.h"
#include "tools/GenerateLargeData.h"

#include "core/AppContext.h"
#include "core/ListModel.h"
#include "core/MemberRoster.h"
#include "core/Schema.h"
#include "reminders/ReminderForms.h"
#include "reminders/Reminders.h"

#include <QRandomGenerator>
#include <QtTest>

class BenchDaily : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dailyStepOff();
    void dailyStep();
    void dailyWindowPrepared();
    void eventPageToday();
    void ruleOnly();
    void largeSalon();

private:
    QTemporaryDir m_iniDir;
    TestDatabase m_t;
    std::unique_ptr<AppContext> m_ctx;
    static constexpr int kMembers = 100000;
};

void BenchDaily::initTestCase()
{
    if (qEnvironmentVariableIsSet("SALON_BENCH_DB"))
        return;  // only the large salon's step
    db::Database &db = m_t.db();
    QRandomGenerator rnd(20240305);
    const QDate first(1960, 1, 1);
    db::Transaction t(db);
    for (int i = 1; i <= kMembers; ++i) {
        const QString card = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        const QDate birth = first.addDays(rnd.bounded(365 * 45));
        const QString name = QStringLiteral("会员%1").arg(i);
        db.exec("insert into [会员信息] ([会员卡号],[会员姓名],[卡内余额],[联系电话],[出生日期],[当前状态]) "
                "values(:hykh,:hyxm,:knye,:lxdh,:csrq,'可用')",
                {{"hykh", card}, {"hyxm", name}, {"knye", double(rnd.bounded(2000))},
                 {"lxdh", QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))}, {"csrq", birth}});
        db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
                "values(:hykh,:hyxm,'1:未联系','5:生日提醒',:txgs,'生日前3天','生日提醒','')",
                {{"hykh", card}, {"hyxm", name}, {"txgs", birth.toString("MMdd")}});
        if (i % 5 == 0) {
            static const QStringList kinds{"2:每周", "3:每月", "4:每年", "1:一次性"};
            const QString kind = kinds[i % 4];
            const QString format = kind == "2:每周"   ? QStringLiteral("0100100")
                                   : kind == "3:每月" ? QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                   : kind == "4:每年" ? birth.toString("MMdd")
                                                      : QDate::currentDate().addDays(i % 60 - 30).toString("yyyy-MM-dd");
            db.exec("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
                    "values(:hykh,:hyxm,'1:未联系',:txfs,:txgs,'','回访','')",
                    {{"hykh", card}, {"hyxm", name}, {"txfs", kind}, {"txgs", format}});
        }
        if (i % 2 == 0)
            db.exec("insert into [到期提醒] ([会员卡号],[事件名称],[到期时间],[备注]) values(:hykh,'疗程到期',:dqsj,'')",
                    {{"hykh", card}, {"dqsj", QDate::currentDate().addDays((i / 2) % 90 - 45)}});
    }
    db.exec("update [提醒项目] set [生日提醒]=1,[生日提醒天数]=3,[余额提醒]=1,[余额提醒金额]=100,[每日提醒]=1");
    t.commit();
    db.exec("analyze");
    m_ctx = std::make_unique<AppContext>(m_iniDir.path() + "/x.INI");
    m_t.openIn(m_ctx->db);
    QCOMPARE(m_ctx->db.scalar("select count(*) from [事件提醒]").toInt(), kMembers + kMembers / 5);
}

// The login without the window: only the settings are read.
void BenchDaily::dailyStepOff()
{
    if (!m_ctx)
        QSKIP("on the generated data only");
    m_ctx->db.exec("update [提醒项目] set [每日提醒]=0");
    QBENCHMARK {
        QVERIFY(!reminders::buildDaily(m_ctx->db, QDate::currentDate()).show);
    }
    m_ctx->db.exec("update [提醒项目] set [每日提醒]=1");
}

void BenchDaily::dailyStep()
{
    if (!m_ctx)
        QSKIP("on the generated data only");
    QBENCHMARK {
        const reminders::Daily d = reminders::buildDaily(m_ctx->db, QDate::currentDate());
        QVERIFY(d.show);
    }
}

void BenchDaily::dailyWindowPrepared()
{
    if (!m_ctx)
        QSKIP("on the generated data only");
    TmrtxForm w(*m_ctx);
    QBENCHMARK {
        QVERIFY(w.prepare(QDate::currentDate()));
    }
    qInfo("daily list: %d rows, due today: %d", w.eventModel()->shownCount(), w.dueModel()->shownCount());
}

void BenchDaily::eventPageToday()
{
    if (!m_ctx)
        QSKIP("on the generated data only");
    QBENCHMARK {
        reminders::rebuildEventList(m_ctx->db, reminders::Selection::DueToday, QDate::currentDate());
    }
}

// The due-today rule alone over every row, read once.
void BenchDaily::ruleOnly()
{
    if (!m_ctx)
        QSKIP("on the generated data only");
    const db::Rows r = m_ctx->db.query("select [提醒方式],[提醒格式] from [事件提醒]");
    const reminders::BirthdayNotice b{true, 3};
    const QDate today = QDate::currentDate();
    int n = 0;
    QBENCHMARK {
        for (const QVariantList &v : r.rows)
            n += reminders::dueToday(v[0].toString(), v[1].toString(), today, b);
    }
    QVERIFY(n > 0);
}

// The step as the login runs it, on a fresh connection each time (the pages
// not yet in its cache): the member roster read first, as the lists read it
// right after login, then the daily list with its low balances taken from it.
// The scan of the members the step made before is timed beside it.
void BenchDaily::largeSalon()
{
    if (!qEnvironmentVariableIsSet("SALON_BENCH_DB"))
        QSKIP("SALON_BENCH_DB names no large salon");
    QTemporaryDir dir;
    const QString path = dir.path() + "/large.wld";
    const QString key = largedata::benchFile(path, TestDatabase::kKey, TestDatabase::kAdminPassword);
    QVERIFY2(!key.isEmpty(), "cannot copy the file SALON_BENCH_DB names");
    const QDate today = QDate::currentDate();
    reminders::Settings s;
    {
        db::Database db;
        db.open(path, key);
        s = reminders::loadSettings(db);
        qInfo("members %lld, 事件提醒 %lld; 每日提醒 %d, 余额提醒 %d at %s yuan",
              db.scalar("select count(*) from [会员信息]").toLongLong(),
              db.scalar("select count(*) from [事件提醒]").toLongLong(), s.daily, s.balance,
              qPrintable(s.balanceAmount.twoDecimals()));
    }
    QVERIFY(s.daily && s.balance);
    QList<double> roster, step, window;
    int listed = 0;
    for (int run = 0; run < 3; ++run) {
        AppContext ctx(dir.path() + "/x.INI");
        ctx.db.open(path, key);
        QElapsedTimer t;
        t.start();
        MemberRoster::of(ctx.db).ensureLoaded();
        roster << t.nsecsElapsed() / 1e6;
        t.start();
        const reminders::Daily d = reminders::buildDaily(ctx.db, today);
        step << t.nsecsElapsed() / 1e6;
        listed = d.events.count();
        // The window as the login shows it, the roster read inside.
        AppContext ctx2(dir.path() + "/y.INI");
        ctx2.db.open(path, key);
        TmrtxForm w(ctx2);
        t.start();
        QVERIFY(w.prepare(today));
        window << t.nsecsElapsed() / 1e6;
    }
    for (QList<double> *l : {&roster, &step, &window})
        std::sort(l->begin(), l->end());
    qInfo("daily list %d rows; load %s", listed, qPrintable(largedata::loadAverage()));
    qInfo("roster read %.1f ms (runs %.1f %.1f %.1f)", roster[1], roster[0], roster[1], roster[2]);
    qInfo("daily step after the roster %.1f ms (runs %.1f %.1f %.1f)", step[1], step[0], step[1], step[2]);
    qInfo("daily window prepared from login (roster included) %.1f ms (runs %.1f %.1f %.1f)", window[1], window[0],
          window[1], window[2]);
    const double scan = largedata::bareStatementMs(
        path, key,
        "select [会员卡号],[会员姓名],[联系电话] from [会员信息] where [会员卡号]<>:walkin "
        "and cast(round(coalesce([卡内余额],0)*100) as bigint)<=:bound order by [会员卡号]",
        {{"walkin", schema::kWalkInCard}, {"bound", s.balanceAmount.cents()}}, 1);
    qInfo("a separate scan of the members for the low balances: %.1f ms on the bare C API", scan);
}

QTEST_MAIN(BenchDaily)
#include "bench_daily.moc"
