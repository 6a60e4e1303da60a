/*
 * Sets up the recharge statistics window: one page whose day range goes into the query, while
 * card, channel and kind narrow the rows by column. The page calls back for its report when it
 * needs one, and the layout itself is built by a static method that takes only the heading.
 */
#include "reports/ThycztjForm.h"

#include "reports/RechargeStatistics.h"

#include <QComboBox>
#include <QLineEdit>

ThycztjForm::ThycztjForm(AppContext &ctx, QWidget *parent)
    : StatisticsForm(ctx, QStringLiteral("会员充值统计"), parent)
{
    setObjectName(QStringLiteral("ThycztjForm"));
    m_page = new StatisticsPage(ctx);
    QLineEdit *card = m_page->addText(QStringLiteral("会员卡号："), QStringLiteral("hykh"));
    m_page->addRange(QStringLiteral("充值日期："), QStringLiteral("time1"), QStringLiteral("time2"));
    QComboBox *way = m_page->addChoice(QStringLiteral("付款方式："), QStringLiteral("fkfs"), stats::rechargeChannels());
    QComboBox *kind = m_page->addChoice(QStringLiteral("交费类型："), QStringLiteral("jflx"), stats::rechargeKinds());
    m_page->setQuery(stats::kRechargeQuery);
    // Fits only while the query stays a plain list ordered by the date; a grouped or totalled
    // statement would yield separate results for each run of days.
    m_page->setRowsByDay(true);
    m_page->filterChoice(way, QStringLiteral("付款方式"));
    m_page->filterChoice(kind, QStringLiteral("充值类型"));
    m_page->filterContains(card, QStringLiteral("会员卡号"));
    RowsModel *m = m_page->model();
    // Hidden in the list but still needed in the query's result, because the kind filter above
    // compares this column.
    m->setHidden({QStringLiteral("充值类型")});
    m->setFormat(QStringLiteral("交费日期"), RowsModel::Format::DateTime);
    m->setFormat(QStringLiteral("交费金额"), RowsModel::Format::Money);
    m->setFormat(QStringLiteral("实际到账"), RowsModel::Format::Money);
    m_page->setReport([this] { return reportShape(); });
    addPage(QStringLiteral("会员充值统计"), m_page);
}

report::ListReport ThycztjForm::reportShape() const
{
    // The heading follows the rows shown, not dates typed since the last query.
    return reportFor(m_page->rangeHeading(QStringLiteral("充值时间：")));
}

report::ListReport ThycztjForm::reportFor(const QString &heading)
{
    report::ListReport r;
    r.title = QStringLiteral("会员充值统计表");
    r.headingRight = heading;
    r.columns = {{QStringLiteral("会员卡号"), {}},     {QStringLiteral("会员姓名"), {}},
                 {QStringLiteral("会员卡等级"), QStringLiteral("会员等级")},
                 {QStringLiteral("交费日期"), {}},     {QStringLiteral("付款方式"), {}},
                 {QStringLiteral("交费金额"), {}},     {QStringLiteral("实际到账"), {}},
                 {QStringLiteral("操作员"), {}}};
    r.sums = {{QStringLiteral("交费金额"), {}}, {QStringLiteral("实际到账"), {}}};
    r.landscape = false;
    return r;
}
