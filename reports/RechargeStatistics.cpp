/*
 * Reads the recharge rows of a day range, narrows them with a filter and sums the paid and
 * credited amounts over the rows that remain. The result carries those same rows, so its list and
 * its sums agree.
 */
#include "reports/RechargeStatistics.h"

#include <vector>

namespace stats {

const QStringList &rechargeChannels()
{
    static const QStringList l = {QStringLiteral("所有方式"), QStringLiteral("现金"), QStringLiteral("微信"),
                                  QStringLiteral("支付宝")};
    return l;
}

const QStringList &rechargeKinds()
{
    static const QStringList l = {QStringLiteral("所有类型"), QStringLiteral("储值充值"), QStringLiteral("计次充值"),
                                  QStringLiteral("套餐充值")};
    return l;
}

Filter RechargeFilter::filter() const
{
    Filter f;
    // A blank channel or kind means all, whereas an empty desk text is a choice of its own; only
    // an absent desk adds no condition.
    f.choice(QStringLiteral("付款方式"), channel, channel.trimmed().isEmpty());
    f.choice(QStringLiteral("充值类型"), kind, kind.trimmed().isEmpty());
    f.contains(QStringLiteral("会员卡号"), card);
    if (desk)
        f.choice(QStringLiteral("收银台"), *desk, false);
    return f;
}

RechargeList rechargeList(const db::Database &db, const DayRange &range, const RechargeFilter &filter)
{
    RowsModel model;
    model.setList(ListRows::read(db, kRechargeQuery, range.partParams(db)), filter.filter().predicate());
    const ListRows &rows = model.rows();
    RechargeList out;
    const int paid = model.columnIndex(QStringLiteral("交费金额"));
    const int credited = model.columnIndex(QStringLiteral("实际到账"));
    std::vector<int> shown;
    shown.reserve(size_t(model.shownCount()));
    for (int i = 0; i < model.shownCount(); ++i) {
        const int r = model.sourceRow(i);
        out.paid += rows.money(r, paid);
        out.credited += rows.money(r, credited);
        shown.push_back(r);
    }
    // If the filter dropped nothing, the full list is returned; otherwise picked gets the
    // collected row numbers.
    out.rows = int(shown.size()) == rows.count() ? rows : rows.picked(shown);
    return out;
}

}  // namespace stats
