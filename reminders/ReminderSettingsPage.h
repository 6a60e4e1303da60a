#pragma once
// Settings page: the reminder settings (提醒项目) and the selective clean-up block.

#include "core/Money.h"

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
struct AppContext;
namespace db { class Database; }

namespace remindersettings {

struct Values {
    bool birthday = false;     // 生日提醒
    int birthdayDays = 0;      // 生日提醒天数
    bool balance = false;      // 余额提醒
    num::Money balanceAmount;  // 余额提醒金额
    bool daily = false;        // 每日提醒
};
Values load(const db::Database &db);

}  // namespace remindersettings

class ReminderSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReminderSettingsPage(AppContext &ctx, QWidget *parent = nullptr);

    // Creation of the main window: the settings from 提醒项目, the clean-up
    // options unticked and its four dates set to today.
    void loadSettings(const QDate &today);

    QCheckBox *birthdayCheck() const { return m_birthday; }
    QLineEdit *birthdayDaysEdit() const { return m_days; }
    QCheckBox *balanceCheck() const { return m_balance; }
    QLineEdit *balanceAmountEdit() const { return m_amount; }
    QCheckBox *dailyCheck() const { return m_daily; }
    QCheckBox *clearConsumptionCheck() const { return m_clearConsumption; }
    QCheckBox *clearExchangeCheck() const { return m_clearExchange; }
    QCheckBox *clearPointsCheck() const { return m_clearPoints; }
    QList<QDateEdit *> dateEdits() const { return m_dates; }

    // "确定" of the reminder settings: 提醒项目 and the birthday rows' notice text.
    void saveSettings();
    // Another subsystem's settings group, below the reminder settings.
    void addGroup(QWidget *group);

private:
    // "确定" of the clean-up block: reserved to the super user.
    void runClearing();

    AppContext &m_ctx;
    int m_groups = 1;  // where the next group goes
    QCheckBox *m_birthday;
    QLineEdit *m_days;
    QCheckBox *m_balance;
    QLineEdit *m_amount;
    QCheckBox *m_daily;
    QCheckBox *m_clearConsumption;
    QCheckBox *m_clearExchange;
    QCheckBox *m_clearPoints;
    QList<QDateEdit *> m_dates;  // consumption from/to, exchange from/to
};
