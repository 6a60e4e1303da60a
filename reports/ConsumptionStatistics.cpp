#include "reports/ConsumptionStatistics.h"

namespace stats {

const QStringList &paymentMethods()
{
    static const QStringList l = {QStringLiteral("所有方式"), QStringLiteral("现金"),     QStringLiteral("储值卡"),
                                  QStringLiteral("微信"),     QStringLiteral("支付宝"),   QStringLiteral("信用卡"),
                                  QStringLiteral("代金券"),   QStringLiteral("计次消费"), QStringLiteral("联合")};
    return l;
}

}  // namespace stats
