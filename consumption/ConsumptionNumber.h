#pragma once
// The consumption number (消费编号): the day as "yyyymmdd" and a sequence of
// that day, "001" for the first record.
//
// Numbers must stay unique and sort as text in the order they were given,
// since the next one is found from the text maximum of the day. Up to 999
// the sequence has three digits. Past that, the all-nines group is kept and
// a group one digit wider follows: 999 -> "999", 1000 -> "9991000",
// 9999 -> "9999999", 10000 -> "999999910000". Each wider number extends the
// day's largest earlier number, so it sorts after it as text.

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace db { class Database; }

namespace consumption {

// The sequence part for n >= 1.
QString encodeSequence(qint64 n);
// The sequence of a number's part after the day; 0 when it is not one.
qint64 decodeSequence(const QString &suffix);

// The number for the day and sequence.
QString consumptionNumber(const QDate &day, qint64 sequence);

// The next free number of the day: one past the largest number of that day.
// Reads the unique index on 消费编号 (a range on the day's prefix).
QString nextConsumptionNumber(const db::Database &db, const QDate &day);

// Inside a command's transaction: the next free number of the day, held by
// this transaction until it ends. Another desk that took the same number
// first makes this one take the next (a bounded number of times, then
// kNoFreeNumber). preferred, when given and still free, is taken first.
QString claimConsumptionNumber(db::Database &db, const QDate &day, const QString &preferred = {});
inline const QString kNoFreeNumber = QStringLiteral("其它收银台同时在取消费编号，未能取得新的消费编号，请重试！");

}  // namespace consumption
