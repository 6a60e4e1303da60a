/*
 * Builds each statistics window once, as a child of the hub, and registers an opener that holds on
 * to it. The opener resets the window with prepare() and then runs it modally, so later openings
 * reuse the same object.
 */
#include "reports/StatisticsWindows.h"

#include "reports/ThycztjForm.h"
#include "reports/ThyqktjForm.h"
#include "reports/ThyxftjForm.h"
#include "reports/TtjbbForm.h"
#include "reports/TygtctjForm.h"

namespace statistics {

namespace {
template <class Form>
void add(AppContext &ctx, TtjbbForm *hub, const QString &function)
{
    auto *form = new Form(ctx, hub);
    hub->setOpener(function, [form](QWidget *) {
        form->prepare();
        form->exec();
    });
}
}  // namespace

void install(AppContext &ctx, TtjbbForm *hub)
{
    add<ThyqktjForm>(ctx, hub, QStringLiteral("会员情况统计"));
    add<ThyxftjForm>(ctx, hub, QStringLiteral("会员消费统计"));
    add<ThycztjForm>(ctx, hub, QStringLiteral("会员充值统计"));
    add<TygtctjForm>(ctx, hub, QStringLiteral("员工提成统计"));
}

}  // namespace statistics
