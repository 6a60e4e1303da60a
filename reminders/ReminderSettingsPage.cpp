/*
 * Builds a settings page with two groups of controls, one for reminder options kept in 提醒项目 and
 * one for clearing member data. The page holds no copy of the values: the widgets are the state,
 * filled by loadSettings and read back when a button is clicked. Saving and clearing are handed to
 * reminders::saveSettings and exchange::clearData, so the SQL here is limited to the one read in
 * load. The constructor leaves the date inputs and check boxes without stored values, so
 * loadSettings has to run before the page reflects the database.
 */
#include "reminders/ReminderSettingsPage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "goods/Exchange.h"
#include "goods/ExchangeForms.h"
#include "reminders/Reminders.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace remindersettings {

Values load(const db::Database &db)
{
    // The settings are taken from row 0 alone; further rows would be ignored.
    const db::Rows r = db.query(QStringLiteral("select * from [提醒项目]"));
    if (r.isEmpty())
        return {};
    // The values are matched to the fields of Values by position, so this order must follow the
    // struct's declaration.
    return {r.flag(0, QStringLiteral("生日提醒")), int(r.integer(0, QStringLiteral("生日提醒天数"))),
            r.flag(0, QStringLiteral("余额提醒")), r.money(0, QStringLiteral("余额提醒金额")),
            r.flag(0, QStringLiteral("每日提醒"))};
}

}  // namespace remindersettings

namespace {
// The default colour serves the explanatory hints; the clearing group passes red for its
// permission notice.
QLabel *note(const QString &text, QWidget *parent, const QString &colour = QStringLiteral("#7a5230"))
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return l;
}

QDateEdit *dateInput(QWidget *parent, const QString &name) { return formutil::dateEdit(parent, name, 120); }
}  // namespace

ReminderSettingsPage::ReminderSettingsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ReminderSettingsPage"));
    auto *lay = new QVBoxLayout(this);

    auto *settings = new QGroupBox(QStringLiteral("提醒设置："), this);
    auto *grid = new QGridLayout(settings);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    m_birthday = new QCheckBox(QStringLiteral("启用生日提前提醒"), settings);
    m_birthday->setObjectName(QStringLiteral("birthdayCheck"));
    m_days = new QLineEdit(settings);
    m_days->setObjectName(QStringLiteral("birthdayDays"));
    formutil::digitsOnly(m_days, 3);
    m_days->setMaximumWidth(60);
    // Zero is a real setting, a reminder on the birthday itself. Turning the reminder off is the
    // check box's job, not that of an empty or zero day count.
    formutil::fallbackWhenEmpty(m_days, QStringLiteral("0"));
    auto *daysRow = new QHBoxLayout;
    daysRow->addWidget(new QLabel(QStringLiteral("生日提前"), settings));
    daysRow->addWidget(m_days);
    daysRow->addWidget(new QLabel(QStringLiteral("天提醒"), settings));
    daysRow->addWidget(note(QStringLiteral("（如果要在生日当天提醒就输入提前0天提醒）"), settings));
    daysRow->addStretch();
    grid->addWidget(m_birthday, 0, 0);
    grid->addLayout(daysRow, 0, 1);

    m_balance = new QCheckBox(QStringLiteral("会员卡余额不足提醒"), settings);
    m_balance->setObjectName(QStringLiteral("balanceCheck"));
    m_amount = new QLineEdit(settings);
    m_amount->setObjectName(QStringLiteral("balanceAmount"));
    formutil::moneyOnly(m_amount);
    m_amount->setMaximumWidth(100);
    m_amount->setAlignment(Qt::AlignRight);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("可用余额少于"), settings));
    amountRow->addWidget(m_amount);
    amountRow->addWidget(new QLabel(QStringLiteral("元提醒"), settings));
    amountRow->addStretch();
    grid->addWidget(m_balance, 1, 0);
    grid->addLayout(amountRow, 1, 1);

    m_daily = new QCheckBox(QStringLiteral("系统运行时显示每日提醒窗口"), settings);
    m_daily->setObjectName(QStringLiteral("dailyCheck"));
    grid->addWidget(m_daily, 2, 0, 1, 2);

    auto *save = new QPushButton(QStringLiteral("确定"), settings);
    save->setObjectName(QStringLiteral("saveReminderSettings"));
    save->setMinimumWidth(90);
    connect(save, &QPushButton::clicked, this, &ReminderSettingsPage::saveSettings);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(save);
    grid->addLayout(saveRow, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    lay->addWidget(settings);

    auto *clearing = new QGroupBox(QStringLiteral("清除数据："), this);
    auto *cg = new QGridLayout(clearing);
    cg->setHorizontalSpacing(8);
    cg->setVerticalSpacing(12);
    cg->addWidget(note(QStringLiteral("此功能只有超级用户才能权限使用"), clearing, QStringLiteral("#c0392b")), 0, 0, 1, 6);
    m_clearConsumption = new QCheckBox(QStringLiteral("清除会员消费记录"), clearing);
    m_clearConsumption->setObjectName(QStringLiteral("clearConsumption"));
    m_clearExchange = new QCheckBox(QStringLiteral("清除会员兑换商品记录"), clearing);
    m_clearExchange->setObjectName(QStringLiteral("clearExchange"));
    m_clearPoints = new QCheckBox(QStringLiteral("清除会员积分和累计消费金额"), clearing);
    m_clearPoints->setObjectName(QStringLiteral("clearPoints"));
    // The order matters: runClearing reads these by index, 0 and 1 as the consumption range, 2 and
    // 3 as the exchange range.
    m_dates = {dateInput(clearing, QStringLiteral("consumptionFrom")), dateInput(clearing, QStringLiteral("consumptionTo")),
               dateInput(clearing, QStringLiteral("exchangeFrom")), dateInput(clearing, QStringLiteral("exchangeTo"))};
    cg->addWidget(m_clearConsumption, 1, 0);
    cg->addWidget(new QLabel(QStringLiteral("从"), clearing), 1, 1);
    cg->addWidget(m_dates[0], 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("至"), clearing), 1, 3);
    cg->addWidget(m_dates[1], 1, 4);
    cg->addWidget(m_clearExchange, 2, 0);
    cg->addWidget(new QLabel(QStringLiteral("从"), clearing), 2, 1);
    cg->addWidget(m_dates[2], 2, 2);
    cg->addWidget(new QLabel(QStringLiteral("至"), clearing), 2, 3);
    cg->addWidget(m_dates[3], 2, 4);
    cg->addWidget(m_clearPoints, 3, 0);
    cg->addWidget(note(QStringLiteral("（包括折扣卡和储值卡积分累计金额，清除后积分和累计金额为0）"), clearing), 3, 1, 1, 5);
    auto *run = new QPushButton(QStringLiteral("确定"), clearing);
    run->setObjectName(QStringLiteral("runClearing"));
    connect(run, &QPushButton::clicked, this, &ReminderSettingsPage::runClearing);
    run->setMinimumWidth(90);
    auto *runRow = new QHBoxLayout;
    runRow->addStretch();
    runRow->addWidget(run);
    cg->addLayout(runRow, 4, 0, 1, 6);
    // Column 5 holds no widget of its own and takes the spare width, which keeps the date inputs
    // next to their labels. The notes span into it.
    cg->setColumnStretch(5, 1);
    lay->addWidget(clearing);
    // The stretch stays last so that the groups keep to the top when the page is taller than its
    // content.
    lay->addStretch();
}

void ReminderSettingsPage::loadSettings(const QDate &today)
{
    // Declared outside the guarded call so that the page is still filled, with the default values,
    // when the read fails.
    remindersettings::Values v;
    ui::guarded(this, [&] { v = remindersettings::load(m_ctx.db); });
    m_birthday->setChecked(v.birthday);
    m_days->setText(QString::number(v.birthdayDays));
    m_balance->setChecked(v.balance);
    m_amount->setText(v.balanceAmount.twoDecimals());
    m_daily->setChecked(v.daily);
    // Ticks left from an earlier visit are dropped on each load, so a clearing has to be chosen
    // afresh.
    for (QCheckBox *c : {m_clearConsumption, m_clearExchange, m_clearPoints})
        c->setChecked(false);
    // Both ends of each range become today, so an untouched range covers a single day.
    for (QDateEdit *d : m_dates)
        d->setDate(today);
}

void ReminderSettingsPage::saveSettings()
{
    // The zero is written into the field itself, so the page shows the same number that is passed
    // on. Spaces alone count as empty; the amount gets no such treatment and goes on as typed.
    if (m_days->text().trimmed().isEmpty())
        m_days->setText(QStringLiteral("0"));
    // Also filled by position: check box and value for the birthday, the same pair for the
    // balance, then the daily window.
    const reminders::SettingsInput in{m_birthday->isChecked(), m_days->text(), m_balance->isChecked(), m_amount->text(),
                                      m_daily->isChecked()};
    formutil::runCommand(this, [&] { return reminders::saveSettings(m_ctx.db, in); });
}

// Inserts at m_groups and then advances it, so groups added one after another appear in call
// order. Appending with addWidget would put them below the constructor's closing stretch. The cast
// relies on the constructor having installed a QVBoxLayout.
void ReminderSettingsPage::addGroup(QWidget *group)
{
    static_cast<QVBoxLayout *>(layout())->insertWidget(m_groups++, group);
}

void ReminderSettingsPage::runClearing()
{
    // The dates are copied whether or not their box is ticked; the three flags tell clearData
    // which parts were chosen. Clearing points has no date range.
    exchange::ClearChoice c;
    c.consumptionGoods = m_clearConsumption->isChecked();
    c.goodsFrom = m_dates[0]->date();
    c.goodsTo = m_dates[1]->date();
    c.exchanges = m_clearExchange->isChecked();
    c.exchangesFrom = m_dates[2]->date();
    c.exchangesTo = m_dates[3]->date();
    c.pointsAndCumulative = m_clearPoints->isChecked();
    // Gives clearData a way to put questions to the user in dialogs over this page while it runs.
    ui::DialogAsker asker(this);
    // Kept outside the lambda because it is presented afterwards, and only when the guarded call
    // succeeded; otherwise it would still be the default outcome.
    Outcome o;
    // The lists that show points or cumulative spending re-read from the notifier.
    if (ui::guarded(this, [&] { o = exchange::clearData(m_ctx.db, m_ctx.currentOperator, c, asker); }))
        ui::present(this, o);
}
