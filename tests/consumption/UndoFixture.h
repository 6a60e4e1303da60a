#pragma once
// Rows for the count consumption, return and deletion tests: count holdings,
// saved bills, and a picture of the tables a command may touch.

#include "ConsumptionFixture.h"

#include "consumption/Returns.h"
#include "core/Schema.h"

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

// Every row of the tables a consumption command writes (and of the more
// given), as text: equal pictures mean the database is as it was.
inline QString picture(const db::Database &db, const QStringList &more = {})
{
    QStringList out;
    for (const QString &table : QStringList{"会员信息", "会员消费", "消费商品", "员工提成", "商品信息", "会员计次充值", "挂帐单"} + more) {
        const db::Rows r = db.query(QStringLiteral("select * from [%1] order by %2").arg(table, schema::rowOrderKey(db, table)));
        out << table;
        for (const QVariantList &row : r.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            out << cells.join(u'|');
        }
    }
    return out.join(u'\n');
}

// The refund dialog with a fixed answer; records how often it was asked and
// what it offered last. No answer given: the way it proposes.
class ScriptedRefund : public consumption::RefundDialog {
public:
    explicit ScriptedRefund(std::optional<consumption::Refund> answer = consumption::Refund::Cash) : m_answer(answer) {}
    static ScriptedRefund proposed()
    {
        ScriptedRefund r;
        r.m_takeProposed = true;
        return r;
    }
    std::optional<consumption::Refund> choose(const consumption::RefundOffer &offer) override
    {
        ++calls;
        last = offer;
        if (m_takeProposed)
            return offer.proposed;
        return m_answer;
    }
    int calls = 0;
    consumption::RefundOffer last;

private:
    std::optional<consumption::Refund> m_answer;
    bool m_takeProposed = false;
};

// A settled bill written as the checkout writes it, without going through
// it: lines of (goods, name, price, quantity), the amount charged, the
// channel columns and the points earned. Stock is lowered for products.
struct BillLineRow {
    QString goods;
    QString name;
    double price = 0;
    double quantity = 1;
    QString category = QStringLiteral("护肤品");
};
inline void insertBill(db::Database &db, const QString &number, const QString &card, const QList<BillLineRow> &lines,
                       double amount, const QList<QPair<QString, double>> &paid, qint64 points,
                       const QString &method = {})
{
    QString fkfs = method;
    if (fkfs.isEmpty())
        fkfs = paid.size() == 1 ? paid[0].first : QStringLiteral("联合");
    db.exec(QStringLiteral("insert into [会员消费] ([消费编号],[会员卡号],[会员姓名],[会员卡等级],[消费日期],[消费金额],"
                           "[所得积分],[付款方式],[结帐状态],[储值卡],[现金],[信用卡],[微信],[支付宝],[代金券],[消费次数],"
                           "[消费备注]) values(:n,:k,'',' ','2026-12-20 15:00:00',:x,:q,:f,'已结帐',0,0,0,0,0,0,0,'')"),
            {{"n", number}, {"k", card}, {"x", amount}, {"q", points}, {"f", fkfs}});
    for (const auto &[column, value] : paid)
        db.exec(QStringLiteral("update [会员消费] set [%1]=:v where [消费编号]=:n").arg(column), {{"v", value}, {"n", number}});
    int id = 1;
    for (const BillLineRow &l : lines) {
        db.exec(QStringLiteral("insert into [消费商品] ([消费编号],[会员卡号],[商品编号],[商品名称],[单价],[折扣率],[数量],"
                               "[合计金额],[折后金额],[所属类别],[标记编号],[所得积分]) "
                               "values(:n,:k,:g,:m,:p,1,:q,:a,:a,:c,:i,0)"),
                {{"n", number}, {"k", card}, {"g", l.goods}, {"m", l.name}, {"p", l.price}, {"q", l.quantity},
                 {"a", l.price * l.quantity}, {"c", l.category}, {"i", id++}});
        db.exec(QStringLiteral("update [商品信息] set [数量]=[数量]-:q where [商品编号]=:g and [所属类别]<>'服务类'"),
                {{"q", l.quantity}, {"g", l.goods}});
    }
}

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
