// Timing of the day view the desk waits for: reading a day of 30 employees
// with 300 bookings and painting what the page shows of it, on a file holding that day alone and on
// one holding 200 000 bookings. Run by hand, not by ctest.

#include "appointments/Appointments.h"
#include "appointments/BookGrid.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace appointments;

namespace {

const QDate kDay(2026, 6, 15);

void addBookings(db::Database &db, const QStringList &people, const QDate &first, int days, int perDay)
{
    db::Transaction tx(db);
    QList<db::Params> rows, items;
    int serial = 0;
    for (int d = 0; d < days; ++d) {
        const QDate date = first.addDays(d);
        const QString prefix = date.toString("yyyyMMdd");
        for (int i = 0; i < perDay; ++i) {
            const QString number = prefix + QString::number(++serial).rightJustified(6, '0');
            const int start = 9 * 60 + (i / people.size()) * 60;
            rows << db::Params{{"n", number}, {"e", people[i % people.size()]}, {"d", db::dateText(date)},
                               {"s", timeText(start)}, {"t", timeText(start + 60)}};
            items << db::Params{{"n", number}};
        }
    }
    db.execEach("insert into [预约记录] ([预约编号],[会员卡号],[会员姓名],[联系电话],[员工姓名],[预约日期],[开始时间],"
                "[结束时间],[预约状态],[备注],[消费编号],[登记时间],[操作员],[短信时间]) "
                "values(:n,'0000','客人','139',:e,:d,:s,:t,'已预约','','','','','')",
                rows);
    db.execEach("insert into [预约项目] ([预约编号],[商品编号],[商品名称],[服务时长]) values(:n,'S1','剪发',60)", items);
    tx.commit();
}

// Best of five: read the day and paint it at the page's size.
double dayView(db::Database &db, int *count)
{
    double best = 1e9, bestRead = 1e9, bestPaint = 1e9;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        const QList<Booking> bookings = day(db, kDay);
        bestRead = qMin(bestRead, double(t.nsecsElapsed()) / 1e6);
        QList<BookGrid::Column> cols;
        for (const QString &e : columns(db))
            cols << BookGrid::Column{e, e == kAnyone ? QString() : e, kDay};
        BookGrid grid;
        grid.resize(qMax(1100, grid.minimumSizeHint().width()), 760);
        grid.setBook(cols, readSettings(db), bookings, QDateTime(kDay, QTime(12, 0)));
        grid.resize(qMax(1100, grid.minimumSizeHint().width()), grid.sizeHint().height());
        // What the page shows of it: a screen's width and height.
        const QRect seen(0, 0, 1100, 620);
        QImage image(seen.size(), QImage::Format_ARGB32_Premultiplied);  // a format the window's own painting uses
        const qint64 beforePaint = t.nsecsElapsed();
        grid.render(&image, QPoint(), QRegion(seen));
        best = qMin(best, double(t.nsecsElapsed()) / 1e6);
        bestPaint = qMin(bestPaint, double(t.nsecsElapsed() - beforePaint) / 1e6);
        *count = int(bookings.size());
    }
    std::printf("  of which reading the day: %.1f ms, painting: %.1f ms\n", bestRead, bestPaint);
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDatabase t;
    db::Database &db = t.db();
    QStringList people;
    {
        db::Transaction tx(db);
        for (int i = 1; i <= 30; ++i) {
            people << QStringLiteral("员工%1").arg(i, 2, 10, QLatin1Char('0'));
            db.exec("insert into [员工信息] ([员工姓名]) values(:e)", {{"e", people.last()}});
        }
        tx.commit();
    }
    addBookings(db, people, kDay, 1, 300);
    int shown = 0;
    const double small = dayView(db, &shown);
    std::printf("day view, 300 bookings in the file: %.1f ms (%d shown)\n", small, shown);

    // 200 000 in all: about 285 a day on the days around it.
    addBookings(db, people, kDay.addDays(1), 700, 285);
    addBookings(db, people, kDay.addDays(-1), 1, 200000 - 300 - 700 * 285);
    // A server's planner knows of the rows once they are analysed, as its autovacuum does soon after.
    if (t.onServer())
        db.exec("analyze");
    const qint64 total = db.scalar("select count(*) from [预约记录]").toLongLong();
    const double large = dayView(db, &shown);
    std::printf("day view, %lld bookings in the file: %.1f ms (%d shown)\n", total, large, shown);
    // The file engine's query plan; a server plans in its own words.
    if (!t.onServer()) {
        const db::Rows plan = db.query("explain query plan select * from [预约记录] where [预约日期]=:d",
                                       {{"d", db::dateText(kDay)}});
        std::printf("plan: %s\n", qPrintable(plan.text(0, "detail")));
    }
    const bool ok = small < 100 && large < 100 && shown == 300;
    std::printf("%s\n", ok ? "ok: under 100 ms" : "SLOW or wrong count");
    return ok ? 0 : 1;
}
