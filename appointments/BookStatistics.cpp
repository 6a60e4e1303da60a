/*
 * Builds the window of booking statistics and hangs it on the report hub. The page hands its date
 * range to the rows source, which queries the bookings, and the report is put together from the
 * rows then shown. Both callbacks keep a reference to the context, or the form itself, so these
 * have to outlive the page's use of them.
 */
#include "appointments/BookStatistics.h"

#include "appointments/Appointments.h"
#include "core/AppContext.h"
#include "core/ListModel.h"
#include "reports/TtjbbForm.h"

TyytjForm::TyytjForm(AppContext &ctx, QWidget *parent) : StatisticsForm(ctx, QStringLiteral("预约统计"), parent)
{
    setObjectName(QStringLiteral("TyytjForm"));
    m_page = new StatisticsPage(ctx, this);
    m_page->addRange(QStringLiteral("预约日期："), QStringLiteral("time1"), QStringLiteral("time2"));
    m_page->setRowsSource([&ctx](const db::Params &p) {
        // The range's bounds in the stored text form, whatever type the page hands them in.
        auto stored = [&p](const QString &name) {
            const QVariant v = p.value(name);
            return v.typeId() == QMetaType::QDateTime ? db::dateTimeText(v.toDateTime()) : v.toString();
        };
        return appointments::statisticsRows(ctx.db, stored(QStringLiteral("time1")), stored(QStringLiteral("time2")));
    });
    m_page->setReport([this] {
        report::ListReport r;
        r.title = QStringLiteral("预约统计表");
        // The no-show rate of the whole period, from the rows shown.
        const RowsModel *m = m_page->model();
        // The counts are summed before dividing, since averaging the rows' rates would weigh every
        // employee alike: 1 of 10 and 1 of 2 make 2 of 12, or 16.7%, not 30%. Cancelled bookings
        // are left out of the base.
        qint64 noShow = 0, held = 0;
        for (int i = 0; i < m->shownCount(); ++i) {
            noShow += m->value(i, appointments::state::kNoShow).toLongLong();
            held += m->value(i, QStringLiteral("预约数")).toLongLong() -
                    m->value(i, appointments::state::kCancelled).toLongLong();
        }
        r.headingLeft = QStringLiteral("未到率：") + appointments::rateText(noShow, held);
        r.headingRight = m_page->rangeHeading(QStringLiteral("预约日期："));
        for (const QString &c : m->rows().columns)
            r.columns << report::ListColumn{c, {}};
        for (const QString &c : QStringList{QStringLiteral("预约数")} + appointments::states())
            r.sums << report::ListSum{c, {}};
        r.countLabel = QStringLiteral("员工数：");
        return r;
    });
    addPage(QStringLiteral("预约统计"), m_page);
    resize(900, 560);
}

namespace appointments {

void registerStatistics(TtjbbForm *hub, AppContext &ctx)
{
    // The form is created at the first opening and kept in the lambda's own state, hence mutable;
    // the hub is its parent and deletes it. prepare runs before each showing.
    hub->setOpener(QStringLiteral("预约统计"), [hub, &ctx, form = static_cast<TyytjForm *>(nullptr)](QWidget *) mutable {
        if (!form)
            form = new TyytjForm(ctx, hub);
        form->prepare();
        form->exec();
    });
}

}  // namespace appointments
