#pragma once
// The member statistics: the member list with its balances and contact data,
// and the groups its bar charts show (by level, birth year, discount method
// and occupation). The birth-year groups are rebuilt in the scratch table
// 出生日期统计 every time they are drawn.

#include "core/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace stats {

inline const QString kMemberListQuery = QStringLiteral(
    "select [会员卡号],[加入日期],[会员姓名],[性别],[优惠方式],[会员卡等级],[联系地址],[其它信息],[会员积分],"
    "[累计消费],[卡内余额],[剩余次数],[联系电话],[固定电话],[证件号码],[出生日期],[单位职业],[电子邮件],[备注] "
    "from [会员信息]  order by [会员卡号]");
// The columns of that list, as the window shows them from the member roster.
const QStringList &memberListColumns();
inline const QString kDiscountNamesQuery = QStringLiteral("select [优惠名称] from [优惠方式]");

// A group without a value (no birth date, no occupation …).
inline const QString kNotFilled = QStringLiteral("未填");

enum class MemberChart { ByLevel, ByBirthYear, ByDiscount, ByOccupation };
// "按会员卡等级", "按出生日期", "按优惠方式", "按职业单位", in MemberChart order.
const QStringList &memberChartChoices();

struct Bar {
    QString label;
    qint64 count = 0;
};

// The bars of one chart. By birth year it first empties and refills
// 出生日期统计 (one transaction), then reads it in the text order of its key,
// so "未填" comes after the years.
QList<Bar> memberChart(db::Database &db, MemberChart chart);

// The birth-year key of a stored birth date: its four-digit year, or "未填".
QString birthYearKey(const QVariant &birthDate);

}  // namespace stats
