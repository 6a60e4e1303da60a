#pragma once
// Fills a fresh data file with the data of a large salon, for timing the
// consumption page and the statistics: members, goods, bills with their
// lines, a commission row per line, recharges, exchanges, hang bills and due
// reminders.

#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <functional>

namespace db { class Database; }

namespace largedata {

struct Sizes {
    int members = 100000;
    int goods = 2000;
    int records = 300000;     // 会员消费
    int lines = 1000000;      // 消费商品
    int exchanges = 50000;
    int hangBills = 5000;
    int reminders = 50000;
    int heavyRecords = 1500;  // bills of the one regular customer, card 000001
    int walkInRecords = 0;    // bills of walk-in customers, card 0000
    int introduced = 4;       // every n-th member names an introducer (0: none)
    int recharges = 100000;   // 会员充值, over the bills' three years
};

// The card and telephone of member i (1-based).
QString cardOf(int i);
QString phoneOf(int i);
QString goodsNumberOf(int i);

// Writes everything into an open database made by the creation code.
void generate(db::Database &db, const Sizes &sizes, quint32 seed = 20240305);

// The large salon a benchmark times, at path: a copy of the file that
// SALON_BENCH_DB names (its key in SALON_BENCH_KEY, else key; a link to it
// instead when SALON_BENCH_IN_PLACE is set), or a file made here with sizes
// and key. Returns the file's key; empty when the copy failed.
QString benchFile(const QString &path, const QString &key, const QString &adminPassword, const Sizes &sizes = {});

// Opens the file benchFile gave; false with the engine's text (a wrong key,
// not a data file) instead of an exception that would end the benchmark.
bool openBenchFile(db::Database &db, const QString &path, const QString &key, QString *why);

// The engine alone: the statement prepared, bound and stepped to its end on
// the bare C API, on a connection of its own to the file (with the program's
// page cache size), every column of every row read as text or number. The
// fastest of runs, in milliseconds; -1 when the file or statement fails.
double bareStatementMs(const QString &path, const QString &key, const QString &sql, const QVariantMap &params = {},
                       int runs = 3, qint64 *rows = nullptr);

// The fastest of runs of work, in milliseconds.
double fastestMs(const std::function<void()> &work, int runs = 3);

// "1.23 0.98 0.75": the load average over 1, 5 and 15 minutes.
QString loadAverage();

// One line of a benchmark: painted time, the statements' bare time, their
// ratio and the load average.
void printTiming(const QString &what, double paintedMs, double bareMs);

// Resident memory of this process (VmRSS), in bytes.
qint64 residentBytes();

}  // namespace largedata
