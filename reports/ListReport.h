#pragma once
// The printed form of a statistics list: title, heading texts, the chosen
// columns of the rows shown, and a summary with the record count and sums.

#include "core/ListModel.h"
#include "reports/ReportLayout.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace report {

struct ListColumn {
    QString field;   // column of the list
    QString title;   // printed title; empty: the field name
};

struct ListSum {
    QString field;   // summed over the rows shown, printed under its column
    QString label;   // text before the sum, e.g. "金额合计："; usually empty
};

struct ListReport {
    QString title;                      // "会员充值统计表"
    QString headingLeft;                // "会员类型：所有类型"
    QString headingRight;               // "消费日期：2024-05-01 至 2024-05-31"
    QList<ListColumn> columns;
    QList<ListSum> sums;
    QString countLabel = QStringLiteral("记录数：");
    std::optional<bool> landscape;      // default: landscape for more than 8 columns
};

// progress: rows done of the rows shown; false cancels (an empty document
// and *cancelled set).
Document listDocument(const RowsModel &model, const ListReport &shape,
                      const std::function<bool(qint64, qint64)> &progress = {}, bool *cancelled = nullptr);

}  // namespace report
