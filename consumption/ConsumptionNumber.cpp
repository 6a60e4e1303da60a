#include "consumption/ConsumptionNumber.h"

#include "core/Database.h"

namespace consumption {

namespace {

qint64 allNines(int width)
{
    qint64 v = 0;
    for (int i = 0; i < width; ++i)
        v = v * 10 + 9;
    return v;
}

bool isAllNines(const QString &s)
{
    for (QChar c : s)
        if (c != QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

QString dayPrefix(const QDate &day) { return day.toString(QStringLiteral("yyyyMMdd")); }

}  // namespace

QString encodeSequence(qint64 n)
{
    QString out;
    int width = 3;
    while (n > allNines(width) && width < 18) {
        out += QString(width, QLatin1Char('9'));
        ++width;
    }
    return out + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

qint64 decodeSequence(const QString &suffix)
{
    QString s = suffix;
    int width = 3;
    while (s.size() > width && isAllNines(s.left(width))) {
        s = s.mid(width);
        ++width;
    }
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok && v > 0 ? v : 0;
}

QString consumptionNumber(const QDate &day, qint64 sequence)
{
    return dayPrefix(day) + encodeSequence(sequence);
}

QString nextConsumptionNumber(const db::Database &db, const QDate &day)
{
    const QString prefix = dayPrefix(day);
    // Every number of the day lies between the bare prefix and the prefix
    // followed by ':', the character after '9'.
    const QVariant last = db.scalar(QStringLiteral("select [消费编号] from [会员消费] where [消费编号]>:lo and "
                                                   "[消费编号]<:hi order by [消费编号] desc limit 1"),
                                    {{"lo", prefix}, {"hi", prefix + QLatin1Char(':')}});
    qint64 seq = last.isValid() ? decodeSequence(last.toString().mid(prefix.size())) : 0;
    // A number written in another form by older data is never taken again.
    QString number;
    do {
        number = consumptionNumber(day, ++seq);
    } while (db.exists(QStringLiteral("select 1 from [会员消费] where [消费编号]=:xfbh"), {{"xfbh", number}}));
    return number;
}

QString claimConsumptionNumber(db::Database &db, const QDate &day, const QString &preferred)
{
    if (!db.inTransaction())
        throw db::Error(QStringLiteral("a number is claimed only inside a transaction"));
    const db::Params none;
    QString number = preferred.isEmpty() ? nextConsumptionNumber(db, day) : preferred;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The number is held by a row of this transaction (the unique index
        // makes another desk's insert of it wait for the commit, then fail),
        // and the row goes again at once: the command writes its own record.
        db.exec(QStringLiteral("savepoint wolan_number"), none);
        try {
            db.exec(QStringLiteral("insert into [会员消费] ([消费编号]) values(:xfbh)"), {{"xfbh", number}});
            db.exec(QStringLiteral("delete from [会员消费] where [消费编号]=:xfbh"), {{"xfbh", number}});
            db.exec(QStringLiteral("release savepoint wolan_number"), none);
            return number;
        } catch (const db::Error &e) {
            if (e.kind() != db::Error::Kind::Duplicate)
                throw;
            db.exec(QStringLiteral("rollback to savepoint wolan_number"), none);
            db.exec(QStringLiteral("release savepoint wolan_number"), none);
        }
        number = nextConsumptionNumber(db, day);
    }
    throw db::Error(kNoFreeNumber);
}

}  // namespace consumption
