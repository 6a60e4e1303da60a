#pragma once
// Rows for the count consumption, return and deletion tests: count holdings,
// saved bills, and a picture of the tables a command may touch.

#include "ConsumptionFixture.h"

#include "consumption/Returns.h"

#include <QStringList>

namespace fixture {

inline void setCounts(db::Database &db, const QString &card, qint64 total)
{
    db.exec(QStringLiteral("update [会员信息] set [剩余次数]=:sycs where [会员卡号]=:hykh"), {{"sycs", total}, {"hykh", card}});
}

inline void addHolding(db::Database &db, const QString &card, const QString &service, const QString &name,
                       qint64 counts)
{
    db.exec(QStringLiteral("insert into [会员计次充值] ([会员卡号],[服务编号],[服务名称],[交费金额],[可用次数],[交费日期]) "
                           "values(:hykh,:fwbh,:fwmc,0,:kycs,'2026-01-01 00:00:00')"),
            {{"hykh", card}, {"fwbh", service}, {"fwmc", name}, {"kycs", counts}});
}

inline qint64 holding(const db::Database &db, const QString &card, const QString &service)
{
    return db.scalar(QStringLiteral("select [可用次数] from [会员计次充值] where [会员卡号]=:hykh and [服务编号]=:fwbh"),
                     {{"hykh", card}, {"fwbh", service}})
        .toLongLong();
}

// Every row of the tables a consumption command writes, as text: equal
// pictures mean the database is as it was.
inline QString picture(const db::Database &db)
{
    QStringList out;
    for (const char *table : {"会员信息", "会员消费", "消费商品", "员工提成", "商品信息", "会员计次充值", "挂帐单"}) {
        const db::Rows r = db.query(QStringLiteral("select * from [%1] order by rowid").arg(QString::fromUtf8(table)));
        out << QString::fromUtf8(table);
        for (const QVariantList &row : r.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            out << cells.join(u'|');
        }
    }
    return out.join(u'\n');
}

// The refund dialog with a fixed answer; records how often it was asked.
class ScriptedRefund : public consumption::RefundDialog {
public:
    explicit ScriptedRefund(std::optional<consumption::Refund> answer = consumption::Refund::Cash) : m_answer(answer) {}
    std::optional<consumption::Refund> choose() override
    {
        ++calls;
        return m_answer;
    }
    int calls = 0;

private:
    std::optional<consumption::Refund> m_answer;
};

class FixedPassword : public consumption::PasswordCheck {
public:
    explicit FixedPassword(bool ok = true) : m_ok(ok) {}
    bool verify(const QString &, const QString &) override
    {
        ++calls;
        return m_ok;
    }
    int calls = 0;

private:
    bool m_ok;
};

}  // namespace fixture
