#pragma once
// Count consumption: a member pays a service with the counts he bought
// instead of money. The dialog "消费次数" lists his services (scratch table
// 临时消费次数); "计次消费" takes the counts of one service and, for a goods
// with commission, its employees' shares; confirming writes the record
// (付款方式 "计次消费"), its lines, the counts and the stock in one transaction.

#include "consumption/Bill.h"
#include "consumption/Commission.h"
#include "consumption/Customer.h"
#include "core/Database.h"
#include "core/Outcome.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace consumption {

// "计次消费" on the page: permission, customer, card state, password and
// counts left, in this order; then the member's services in 临时消费次数.
Outcome openCountConsumption(db::Database &db, const QString &op, const Customer &customer, PasswordCheck &password);

// The rows of 临时消费次数 in list order.
db::Rows countRows(const db::Database &db);

// "确定" of "计次消费" for one service.
struct ServiceChoice {
    Outcome outcome;  // refused: the one-service dialog stays open
    // The commission dialog to open for the new line (goods with commission).
    std::optional<CommissionRequest> commission;
};
ServiceChoice chooseService(db::Database &db, const QString &service, bool used, const QString &countText);
// The employees the commission dialog handed back ("甲;乙;").
void setServiceEmployees(db::Database &db, const QString &service, const QString &names);

struct CountInput {
    QString card;
    QString customerName;
    QString discountMethod;
    QString level;
    QString remark;  // "备注："
    bool print = false;  // "打印消费小票"
    QString op;
    QDateTime now = QDateTime::currentDateTime();
};

struct CountResult {
    Outcome outcome;
    bool written = false;
    QString number;
    qint64 counts = 0;     // N
    qint64 remaining = 0;  // r − N, the member's 剩余次数 now
};

// "确定" of "消费次数".
CountResult confirmCountConsumption(db::Database &db, const CountInput &in);

namespace field {
inline const QString counts = QStringLiteral("xfcs");  // 消费次数：
}  // namespace field

namespace msg {
inline const QString kCountsUsedUp = QStringLiteral("次数已用完，不能增加消费！");
inline const QString kCountsOver = QStringLiteral("消费次数不能大于剩余次数！");
inline const QString kCountMethod = QStringLiteral("计次消费");
}  // namespace msg

}  // namespace consumption
