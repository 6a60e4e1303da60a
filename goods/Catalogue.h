#pragma once
// The goods and services catalogue and its categories: lookups for the other
// subsystems, the goods number proposal, and the commands of the goods page.

#include "core/Database.h"
#include "core/Money.h"
#include "core/Outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace goods {

inline const QString kAllCategories = QStringLiteral("所有类别");
// The reserved category: its goods are services and keep no stock.
bool isServiceCategory(const QString &category);

// One row of 商品信息.
struct Goods {
    qint64 id = 0;  // 编号
    QString number;
    QString name;
    QString barcode;
    QString modelNo;
    QString unit;
    num::Money salePrice;
    num::Money purchasePrice;
    num::Quantity quantity;
    num::Rate minDiscount;
    // 提成比例/金额 as stored: percent (kind 1) or yuan per item (kind 2),
    // kept to six places either way.
    num::Rate commission;
    int commissionKind = 1;  // 1 by ratio, 2 by amount
    QString category;
    int duration = 60;  // 服务时长, minutes: what a booking of it lasts
    bool isService() const { return isServiceCategory(category); }
};

std::optional<Goods> findByNumber(const db::Database &db, const QString &number);
// The first goods (in row order) that carries the barcode; barcodes are not unique.
std::optional<Goods> findByBarcode(const db::Database &db, const QString &barcode);
// Every 类别名称 in table order.
QStringList categoryNames(const db::Database &db);

// The rows of the goods page's lists.
db::Rows goodsRows(const db::Database &db);     // 商品信息 by 商品编号
db::Rows categoryRows(const db::Database &db);  // 商品类别 in table order
db::Rows exchangeRows(const db::Database &db);  // 兑换商品 in table order

// The number proposed for a new goods: follows the most recently added row.
// Empty when no proposal can be made.
QString proposeNumber(const db::Database &db);
// The number after last: all digits, plus one, zero-padded to the larger of 4
// and last's length. Empty for any other text or a value past 32 bits.
QString nextNumberAfter(const QString &last);

// The goods dialog's fields as typed. Focus names are the object names of
// the dialog's inputs: category, number, name, salePrice, purchasePrice,
// quantity, minDiscount, commission.
struct GoodsInput {
    QString category;
    QString number;
    QString name;
    QString barcode;
    QString modelNo;
    QString unit;
    QString salePrice;
    QString purchasePrice;
    QString quantity;  // add mode only; a modify never changes the stock
    QString minDiscount;
    QString commission;
    bool byRatio = true;
    QString duration;  // 服务时长 in minutes; empty: 60
};

enum class Mode { Add, Modify };

// "确定" of the goods dialog. In modify mode number is the remembered goods
// number. Adding a stocked goods with a quantity writes its first stock record.
Outcome saveGoods(db::Database &db, Mode mode, const GoodsInput &in, const QString &op,
                  const QDate &today = QDate::currentDate());
// "删除商品": asks, then removes the goods and its stock records.
Outcome deleteGoods(db::Database &db, const QString &number, Asker &asker);

// "确定" of the category dialog; rowId is the remembered row in modify mode.
// Focus name: categoryName.
Outcome saveCategory(db::Database &db, std::optional<qint64> rowId, const QString &code, const QString &name);
// Refusal for modifying the reserved category, checked before the dialog opens.
Outcome checkModifyCategory(const QString &name);
// "删除类别": refuses the reserved category, asks, deletes the row. Goods keep
// the category text they hold.
Outcome deleteCategory(db::Database &db, qint64 rowId, const QString &name, Asker &asker);

// The goods list filter: the chosen category (empty or 所有类别 for all) and
// the typed name, each a substring of the row's value.
bool filterMatches(const QString &rowCategory, const QString &rowName, const QString &chosenCategory,
                   const QString &typedName);

// The messages of this module.
namespace msg {
inline const QString kCategoryEmpty = QStringLiteral("所属类别不能为空！");
inline const QString kNumberEmpty = QStringLiteral("商品编号不能为空！");
inline const QString kNameEmpty = QStringLiteral("商品名称不能为空！");
inline const QString kNumberExists = QStringLiteral("该商品编号已存在！");
inline const QString kMinDiscountRange = QStringLiteral("最低折扣必须在0到1之间！");
inline const QString kDurationRange = QStringLiteral("服务时长必须是1到720之间的整数（分钟）！");
inline const QString kCommissionRatioRange = QStringLiteral("提成比例必须在0到100之间！");
inline const QString kCategoryNameEmpty = QStringLiteral("类别名称不能为空！");
inline const QString kReservedModify = QStringLiteral("[服务类]是系统保留类别，不能被修改！");
inline const QString kReservedDelete = QStringLiteral("[服务类]是系统保留类别，不能被删除！");
inline const QString kConfirmDelete = QStringLiteral("您确定删除本记录吗？");
inline const QString kDeleteCaption = QStringLiteral("删除");
}  // namespace msg

}  // namespace goods
