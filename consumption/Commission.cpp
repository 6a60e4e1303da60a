/*
 * Splits the commission of one bill line among employees, with two working tables and a running
 * remainder. A session starts with everyone in 所有员工 and nobody in 临时提成; adding a share moves a
 * name from the first to the second and lowers m_remaining, and removing it does the reverse. The
 * tables and m_remaining must therefore change together. Confirming copies the chosen rows into
 * 临时员工提成 under the line's id, the key by which they are dropped again.
 */
#include "consumption/Commission.h"

#include "core/Money.h"
#include "core/Numbers.h"
#include "goods/Catalogue.h"

namespace consumption {

namespace {

// The tolerance of a share against what remains: 0.0001.
constexpr qint64 kToleranceMicro = 100;

num::Rate minus(num::Rate a, num::Rate b) { return num::Rate::fromMicro(a.micro() - b.micro()); }
num::Rate plus(num::Rate a, num::Rate b) { return num::Rate::fromMicro(a.micro() + b.micro()); }

}  // namespace

std::optional<CommissionRequest> commissionFor(qint64 lineId, int kind, num::Rate ratio, num::Money unitPrice,
                                               const QString &quantityText, const QString &goodsNumber,
                                               const QString &goodsName)
{
    if (ratio.isZero())
        return std::nullopt;
    // countConsumption keeps its default of false; a caller that wants the names back sets it on
    // the returned request.
    CommissionRequest r;
    r.lineId = lineId;
    r.kind = kind;
    r.ratio = ratio;
    r.unitPrice = unitPrice;
    r.quantityText = quantityText;
    r.goodsNumber = goodsNumber;
    r.goodsName = goodsName;
    return r;
}

CommissionSession::CommissionSession(db::Database &db, const CommissionRequest &request)
    : m_db(db), m_request(request), m_remaining(request.ratio)
{
    // Both tables are reset as one unit. Rows left in 临时提成 by an earlier session would be counted
    // and booked for this line, although m_remaining starts at the full ratio.
    db::Transaction t(m_db);
    m_db.exec(QStringLiteral("delete from [所有员工]"));
    m_db.exec(QStringLiteral("insert into [所有员工] ([员工姓名]) select [员工姓名] from [员工信息] order by [编号]"));
    m_db.exec(QStringLiteral("delete from [临时提成]"));
    t.commit();
}

int CommissionSession::chosenCount() const
{
    return int(m_db.scalar(QStringLiteral("select count(*) from [临时提成]")).toLongLong());
}

db::Rows CommissionSession::available() const
{
    return m_db.query(QStringLiteral("select [员工姓名] from [所有员工] order by %1").arg(m_db.rowKey()));
}

db::Rows CommissionSession::chosen() const
{
    // 提成金额 holds a percentage for kind 1 and an amount otherwise; the alias changes only the
    // column title.
    if (byRatio())
        return m_db.query(QStringLiteral("select [员工姓名],[提成金额] as [提成比例(%)] from [临时提成] order by %1").arg(m_db.rowKey()));
    return m_db.query(QStringLiteral("select [员工姓名],[提成金额] from [临时提成] order by %1").arg(m_db.rowKey()));
}

QString CommissionSession::shareText() const
{
    const QString n = QString::number(chosenCount());
    if (byRatio())
        return QStringLiteral("该商品已有") + n + QStringLiteral("个员工参与提成，提成比例还剩") +
               m_remaining.twoDecimals() + QStringLiteral("%。");
    return QStringLiteral("该商品已有") + n + QStringLiteral("个员工参与提成，提成金额还剩") +
           m_remaining.twoDecimals() + QStringLiteral("元。");
}

QString CommissionSession::shareLabel() const
{
    return byRatio() ? QStringLiteral("本员工提成比例：") : QStringLiteral("本员工提成金额：");
}

QString CommissionSession::shareUnit() const { return byRatio() ? QStringLiteral("%") : QStringLiteral("元"); }

QString CommissionSession::shareField() const { return m_remaining.twoDecimals(); }

Outcome CommissionSession::addShare(const QString &employee, const QString &shareText)
{
    // Since a chosen name leaves 所有员工, this lookup also keeps an employee from getting a second
    // share.
    if (employee.isEmpty() ||
        !m_db.exists(QStringLiteral("select 1 from [所有员工] where [员工姓名]=:ygxm"), {{"ygxm", employee}}))
        return Outcome::refuse(QString());
    const QString t = shareText.trimmed().isEmpty() ? QStringLiteral("0") : shareText.trimmed();
    // Drops the closing colon, so that "本员工提成比例：" reads as a plain field name inside a refusal.
    const QString label = shareLabel().chopped(1);
    const auto share = num::Rate::parse(t);
    if (!share) {
        // The same text rule as money: which refusal it is.
        num::ParseError why{};
        num::Money::parse(t, &why);
        return Outcome::refuse(why == num::ParseError::OutOfRange ? num::outOfRange(label) : num::notANumber(label),
                               Icon::Error, field::share);
    }
    // A share below zero would raise what remains for the others.
    if (share->micro() < 0)
        return Outcome::refuse(num::belowZero(label), Icon::Error, field::share);
    if (byRatio() && share->micro() > 100 * num::Rate::kScale + kToleranceMicro)
        return Outcome::refuse(goods::msg::kCommissionRatioRange, Icon::Warning, field::share);
    // With 30 remaining, 30.0001 still passes and 30.0002 is refused. The accepted excess leaves a
    // remainder just below zero, which canAdd treats as nothing left.
    if (share->micro() > m_remaining.micro() + kToleranceMicro)
        return Outcome::refuse(msg::kShareOverRemaining, Icon::Warning, field::share);
    db::Transaction tx(m_db);
    m_db.exec(QStringLiteral("insert into [临时提成] ([员工姓名],[提成金额]) values(:ygxm,:tcje)"),
              {{"ygxm", employee}, {"tcje", share->toStored()}});
    m_db.exec(QStringLiteral("delete from [所有员工] where [员工姓名]=:ygxm"), {{"ygxm", employee}});
    tx.commit();
    // Lowered only after the commit, so a write that throws leaves the remainder matching the
    // tables.
    m_remaining = minus(m_remaining, *share);
    return Outcome::done();
}

void CommissionSession::removeShare(const QString &employee)
{
    const db::Rows r = m_db.query(QStringLiteral("select [提成金额] from [临时提成] where [员工姓名]=:ygxm"),
                                  {{"ygxm", employee}});
    // A name that was not chosen changes nothing; going on would offer it a second time.
    if (r.isEmpty())
        return;
    db::Transaction tx(m_db);
    m_db.exec(QStringLiteral("insert into [所有员工] ([员工姓名]) values(:ygxm)"), {{"ygxm", employee}});
    m_db.exec(QStringLiteral("delete from [临时提成] where [员工姓名]=:ygxm"), {{"ygxm", employee}});
    tx.commit();
    // The share was read before its row was deleted. With 10 split into 4 and 6, removing the 4
    // raises the remainder from 0 to 4.
    m_remaining = plus(m_remaining, r.rate(0, "提成金额"));
}

CommissionSession::Confirmed CommissionSession::confirm()
{
    const db::Rows r = m_db.query(QStringLiteral("select [员工姓名],[提成金额] from [临时提成] order by %1").arg(m_db.rowKey()));
    Confirmed out;
    if (r.isEmpty())
        return out;
    const auto quantity = num::Quantity::parse(m_request.quantityText);
    // The quantity text is first parsed here, ahead of the transaction, so unreadable text books
    // no share at all.
    if (!quantity) {
        out.outcome = Outcome::refuse(num::notANumber(QStringLiteral("消费数量")), Icon::Error);
        return out;
    }
    db::Transaction tx(m_db);
    for (int i = 0; i < r.count(); ++i) {
        // The share goes into 提成比例 for either kind, so a reader needs 提成类别 to tell a percentage
        // from an amount.
        m_db.exec(QStringLiteral("insert into [临时员工提成] ([员工姓名],[提成比例],[数量],[消费金额],[提成类别],[标记编号]) "
                                 "values(:ygxm,:tcbl,:sl,:xfje,:tclb,:bjbh)"),
                  {{"ygxm", r.text(i, "员工姓名")}, {"tcbl", r.rate(i, "提成金额").toStored()},
                   {"sl", quantity->toStored()}, {"xfje", m_request.unitPrice.toStored()}, {"tclb", m_request.kind},
                   {"bjbh", m_request.lineId}});
        out.names += r.text(i, "员工姓名") + QStringLiteral(";");
    }
    tx.commit();
    return out;
}

void removeLineShares(db::Database &db, qint64 lineId)
{
    db::Transaction t(db);
    // 标记编号 is the line id that confirm wrote, so the shares of other lines stay.
    db.exec(QStringLiteral("delete from [临时员工提成] where [标记编号]=:bjbh"), {{"bjbh", lineId}});
    t.commit();
}

}  // namespace consumption
