#pragma once
// Employee commission of one bill line: the dialog "员工提成" with its share
// dialog "多员工提成设置", and the pending shares in 临时员工提成.

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QString>
#include <optional>

namespace consumption {

// What the commission dialog is opened with.
struct CommissionRequest {
    qint64 lineId = 0;       // 临时消费商品.编号, becomes 标记编号
    int kind = 1;            // 提成类别: 1 by ratio, 2 by amount
    num::Rate ratio;         // 提成比例/金额 of the goods
    num::Money unitPrice;    // undiscounted unit price, written as 消费金额
    QString quantityText{};  // the line's quantity as handed in
    QString goodsNumber{};
    QString goodsName{};
    bool countConsumption = false;  // the caller wants the chosen names back
};

// The request for a new line of goods with this commission; none when the
// goods carry no commission (ratio 0).
std::optional<CommissionRequest> commissionFor(qint64 lineId, int kind, num::Rate ratio, num::Money unitPrice,
                                               const QString &quantityText, const QString &goodsNumber,
                                               const QString &goodsName);

class CommissionSession {
public:
    // Opens the dialog: every employee offered, nobody chosen.
    CommissionSession(db::Database &db, const CommissionRequest &request);

    const CommissionRequest &request() const { return m_request; }
    num::Rate remaining() const { return m_remaining; }
    // "添加" is enabled while a share remains.
    bool canAdd() const { return m_remaining.micro() > 0; }
    int chosenCount() const;

    db::Rows available() const;  // 所有员工, in order
    db::Rows chosen() const;     // 临时提成 with the title of its kind

    // The share dialog for the next employee.
    QString shareText() const;   // "该商品已有…"
    QString shareLabel() const;  // "本员工提成比例：" or "本员工提成金额："
    QString shareUnit() const;   // "%" or "元"
    QString shareField() const;  // the remaining share "0.00"

    // "确定" of "多员工提成设置". An empty share is 0.
    Outcome addShare(const QString &employee, const QString &shareText);
    // "删除": the employee goes back to the end of the offered list.
    void removeShare(const QString &employee);

    // "确定" of "员工提成": books the chosen shares for the line. names holds
    // the chosen employees, each followed by ";".
    struct Confirmed {
        Outcome outcome;
        QString names;
    };
    Confirmed confirm();

private:
    bool byRatio() const { return m_request.kind == 1; }
    db::Database &m_db;
    CommissionRequest m_request;
    num::Rate m_remaining;
};

// A line leaves the bill: its pending shares go with it.
void removeLineShares(db::Database &db, qint64 lineId);

namespace field {
inline const QString share = QStringLiteral("tcbl");
}  // namespace field

namespace msg {
inline const QString kShareOverRemaining = QStringLiteral("员工的提成金额或比例不能超过该商品的剩余提成！");
}  // namespace msg

}  // namespace consumption
