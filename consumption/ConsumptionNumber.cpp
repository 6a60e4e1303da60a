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

}  // namespace consumption
