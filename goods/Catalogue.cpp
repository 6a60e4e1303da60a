/*
 * Finds, numbers, saves and deletes the shop's goods and their categories, and decides which rows
 * a list filter shows. Lookups run one shared select and turn its first row into a Goods. Saving
 * takes the typed texts, checks them one after another and returns at the first bad one with a
 * message and the input to focus; the goods and category rows are written in a transaction, with
 * the change noted before the commit. The service category is reserved: it can't be renamed or
 * deleted, and its goods get no opening stock record.
 */
#include "goods/Catalogue.h"

#include "core/Database.h"
#include "core/Money.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "goods/Stock.h"

#include <climits>

namespace goods {

namespace {

// Ends in a space because the callers append their where clause directly. Every column that
// fromRow reads must be listed here.
const QString kSelectGoods = QStringLiteral(
    "select [编号],[商品编号],[商品名称],[商品条码],[规格型号],[预售单价],[进货单价],[单位],[数量],"
    "[最低折扣],[提成比例/金额],[所属类别],[提成类别],[服务时长] from [商品信息] ");

// Columns are read by name, so their order in the select doesn't matter. The row i must exist;
// first checks that for its callers.
Goods fromRow(const db::Rows &r, int i)
{
    Goods g;
    g.id = r.integer(i, QStringLiteral("编号"));
    g.number = r.text(i, QStringLiteral("商品编号"));
    g.name = r.text(i, QStringLiteral("商品名称"));
    g.barcode = r.text(i, QStringLiteral("商品条码"));
    g.modelNo = r.text(i, QStringLiteral("规格型号"));
    g.unit = r.text(i, QStringLiteral("单位"));
    g.salePrice = r.money(i, QStringLiteral("预售单价"));
    g.purchasePrice = r.money(i, QStringLiteral("进货单价"));
    g.quantity = r.quantity(i, QStringLiteral("数量"));
    g.minDiscount = r.rate(i, QStringLiteral("最低折扣"));
    // One column holds either a percent or an amount in yuan. commissionKind tells which:
    // saveGoods writes 1 for a ratio and 2 for an amount.
    g.commission = r.rate(i, QStringLiteral("提成比例/金额"));
    g.commissionKind = int(r.integer(i, QStringLiteral("提成类别")));
    g.category = r.text(i, QStringLiteral("所属类别"));
    g.duration = int(r.integer(i, QStringLiteral("服务时长")));
    return g;
}

std::optional<Goods> first(const db::Rows &r)
{
    if (r.isEmpty())
        return std::nullopt;
    return fromRow(r, 0);
}

// The refusal of a typed amount or quantity the parse turned down.
Outcome refused(num::ParseError why, const QString &label, const QString &focus)
{
    return Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label) : num::outOfRange(label),
                           Icon::Error, focus);
}

// A money field: empty is 0; the money rule and no sign.
std::optional<num::Money> amountField(const QString &text, const QString &label, const QString &focus,
                                      Outcome &refusal)
{
    // refusal is filled only when nothing is returned, so callers test the result before they use
    // it. Blank input gives zero and counts as a success.
    if (text.trimmed().isEmpty())
        return num::Money();
    num::ParseError why{};
    const auto m = num::Money::parse(text, &why);
    if (!m)
        refusal = refused(why, label, focus);
    else if (m->isNegative())
        refusal = Outcome::refuse(num::belowZero(label), Icon::Error, focus);
    else
        return m;
    return std::nullopt;
}

// A rate field (minimum discount, commission ratio): empty is 0; a number
// that is no rate of six places is past the field's range.
std::optional<num::Rate> rateField(const QString &text, const QString &label, const QString &focus,
                                   const QString &rangeRefusal, Outcome &refusal)
{
    // Only the form of the number is checked here. Negative and too large rates can pass, and the
    // callers apply their own limits.
    if (text.trimmed().isEmpty())
        return num::Rate();
    if (const auto r = num::Rate::parse(text))
        return r;
    // The same number rule tells text that is no number from a number too large.
    num::ParseError why = num::ParseError::OutOfRange;
    // Run only for its reason; the parsed amount is thrown away. why starts as OutOfRange, so text
    // that is a number but no rate gets rangeRefusal, and only text that is no number gets the
    // other message.
    num::Money::parse(text, &why);
    refusal = Outcome::refuse(why == num::ParseError::NotANumber ? num::notANumber(label) : rangeRefusal, Icon::Error,
                              focus);
    return std::nullopt;
}

// The operator said no: not done, but with no message, unlike a refusal.
Outcome cancelled() { return {false, {}, {}}; }

}  // namespace

// Surrounding blanks are ignored, so a padded name can't slip past the reservation.
bool isServiceCategory(const QString &category) { return category.trimmed() == schema::kServiceCategory; }

// The number is compared as given, while saveGoods stores it trimmed, so callers should pass it
// trimmed.
std::optional<Goods> findByNumber(const db::Database &db, const QString &number)
{
    return first(db.query(kSelectGoods + QStringLiteral("where [商品编号]=:spbh"), {{QStringLiteral("spbh"), number}}));
}

std::optional<Goods> findByBarcode(const db::Database &db, const QString &barcode)
{
    // Several goods may share a barcode, as saveGoods doesn't check for that. The one with the
    // lowest row id is taken, which keeps the answer the same on every scan.
    return first(db.query(kSelectGoods + QStringLiteral("where [商品条码]=:sptm order by [编号] limit 1"),
                          {{QStringLiteral("sptm"), barcode}}));
}

QStringList categoryNames(const db::Database &db)
{
    const db::Rows r = db.query(QStringLiteral("select [类别名称] from [商品类别] order by [编号]"));
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.text(i, QStringLiteral("类别名称"));
    return out;
}

db::Rows goodsRows(const db::Database &db)
{
    return db.query(QStringLiteral("select * from [商品信息] order by [商品编号]"));
}

db::Rows categoryRows(const db::Database &db) { return db.query(QStringLiteral("select * from [商品类别] order by [编号]")); }

db::Rows exchangeRows(const db::Database &db) { return db.query(QStringLiteral("select * from [兑换商品] order by [编号]")); }

// Adds one and keeps the width, with at least four digits: "0009" gives "0010", "000123" gives
// "000124" and "9999" gives "10000". An empty result means there is no proposal.
QString nextNumberAfter(const QString &last)
{
    if (last.isEmpty())
        return {};
    // Checked by hand because toInt would also accept a sign, as in "+12". A number such as "A12"
    // gets no successor.
    for (QChar c : last)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    bool ok = false;
    const int v = last.toInt(&ok);
    // Digits beyond the int range fail the conversion, and INT_MAX is excluded because adding one
    // would overflow.
    if (!ok || v == INT_MAX)
        return {};
    return QString::number(v + 1).rightJustified(qMax(4, int(last.size())), QLatin1Char('0'));
}

// Continues from the goods added last, by row id, not from the highest number. The result may be
// empty or already in use, so saveGoods still tests the number when adding. An empty table starts
// at "0001".
QString proposeNumber(const db::Database &db)
{
    const QVariant top = db.scalar(QStringLiteral("select max([编号]) from [商品信息]"));
    if (!top.isValid() || top.isNull() || top.toLongLong() == 0)
        return QStringLiteral("0001");
    const QVariant last = db.scalar(QStringLiteral("select [商品编号] from [商品信息] where [编号]=:bh"),
                                    {{QStringLiteral("bh"), top}});
    return nextNumberAfter(last.toString());
}

// When editing, the trimmed number selects the row to update, and in.quantity is neither checked
// nor written. The order of the checks decides which message the operator sees first.
Outcome saveGoods(db::Database &db, Mode mode, const GoodsInput &in, const QString &op, const QDate &today)
{
    const bool adding = mode == Mode::Add;
    const QString number = in.number.trimmed();
    if (in.category.trimmed().isEmpty())
        return Outcome::refuse(msg::kCategoryEmpty, Icon::Error, QStringLiteral("category"));
    if (number.isEmpty())
        return Outcome::refuse(msg::kNumberEmpty, Icon::Error, QStringLiteral("number"));
    if (in.name.trimmed().isEmpty())
        return Outcome::refuse(msg::kNameEmpty, Icon::Error, QStringLiteral("name"));
    // Only for new goods: when editing, the number is expected to be there already.
    if (adding && db.exists(QStringLiteral("select 1 from [商品信息] where [商品编号]=:spbh"),
                            {{QStringLiteral("spbh"), number}}))
        return Outcome::refuse(msg::kNumberExists, Icon::Error, QStringLiteral("number"));

    // Shared by the field helpers below, and meaningful only right after one of them returned
    // nothing.
    Outcome refusal;
    const auto sale = amountField(in.salePrice, QStringLiteral("预售单价"), QStringLiteral("salePrice"), refusal);
    if (!sale)
        return refusal;
    const auto purchase = amountField(in.purchasePrice, QStringLiteral("进货单价"), QStringLiteral("purchasePrice"), refusal);
    if (!purchase)
        return refusal;
    num::Quantity quantity;
    if (adding) {
        const QString label = QStringLiteral("商品数量");
        // A blank quantity means one piece, whereas a blank price means zero.
        if (in.quantity.trimmed().isEmpty()) {
            quantity = num::Quantity::whole(1);
        } else {
            num::ParseError why{};
            const auto q = num::Quantity::parse(in.quantity, &why);
            if (!q)
                return refused(why, label, QStringLiteral("quantity"));
            quantity = *q;
        }
        // Goods sent back to a supplier go through stock in/out, never an opening stock.
        if (quantity.isNegative())
            return Outcome::refuse(num::belowZero(label), Icon::Error, QStringLiteral("quantity"));
    }
    const auto minDiscount = rateField(in.minDiscount, QStringLiteral("最低折扣"), QStringLiteral("minDiscount"),
                                       msg::kMinDiscountRange, refusal);
    if (!minDiscount)
        return refusal;
    // A rate above 1 would charge more than the price.
    if (*minDiscount < num::Rate() || *minDiscount > num::Rate::one())
        return Outcome::refuse(msg::kMinDiscountRange, Icon::Error, QStringLiteral("minDiscount"));
    const QString commissionLabel = in.byRatio ? QStringLiteral("提成比例") : QStringLiteral("提成金额");
    // Kept as the column holds it: a percent, or yuan per item in whole cents.
    num::Rate commission;
    if (in.byRatio) {
        const auto ratio = rateField(in.commission, commissionLabel, QStringLiteral("commission"),
                                     msg::kCommissionRatioRange, refusal);
        if (!ratio)
            return refusal;
        // The ratio is in percent, so 15 means 15 percent and the limits are 0 and 100, both
        // allowed.
        if (*ratio < num::Rate() || *ratio > num::Rate::fromMicro(100 * num::Rate::kScale))
            return Outcome::refuse(msg::kCommissionRatioRange, Icon::Error, QStringLiteral("commission"));
        commission = *ratio;
    } else {
        const auto amount = amountField(in.commission, commissionLabel, QStringLiteral("commission"), refusal);
        if (!amount)
            return refusal;
        // Brings cents to the scale of a rate: 2.50 yuan is 250 cents, and 250 * (kScale / 100) is
        // 2.5 in the rate's units. An amount and a percent can thus share one column.
        commission = num::Rate::fromMicro(amount->cents() * (num::Rate::kScale / 100));
    }

    // What a booking of it lasts: a whole number of minutes, at most a long day.
    const QString durationText = in.duration.trimmed().isEmpty() ? QStringLiteral("60") : in.duration.trimmed();
    // Blank input was replaced by 60 above. 1 and 720 are both accepted; 720 minutes are twelve
    // hours.
    const auto duration = num::parseInteger(durationText);
    if (!duration || *duration < 1 || *duration > 720)
        return Outcome::refuse(msg::kDurationRange, Icon::Error, QStringLiteral("duration"));

    const QString category = in.category.trimmed();
    // Used by both statements below. The quantity is added only for the insert, since the update
    // has no such placeholder.
    db::Params p{{QStringLiteral("spbh"), number},
                 {QStringLiteral("fwsc"), *duration},
                 {QStringLiteral("spmc"), in.name.trimmed()},
                 {QStringLiteral("sptm"), in.barcode.trimmed()},
                 {QStringLiteral("ggxh"), in.modelNo.trimmed()},
                 {QStringLiteral("dw"), in.unit.trimmed()},
                 {QStringLiteral("ysdj"), sale->toStored()},
                 {QStringLiteral("jhdj"), purchase->toStored()},
                 {QStringLiteral("zdzk"), minDiscount->toStored()},
                 {QStringLiteral("tcbl"), commission.toStored()},
                 {QStringLiteral("sslb"), category},
                 {QStringLiteral("tclb"), in.byRatio ? 1 : 2}};

    // Opened after the last check, so no refusal above leaves anything half written. The goods row
    // and its opening stock record are committed together.
    db::Transaction tx(db);
    if (adding) {
        p.insert(QStringLiteral("sl"), quantity.toStored());
        db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[商品条码],[规格型号],[单位],[预售单价],"
                               "[进货单价],[数量],[最低折扣],[提成比例/金额],[所属类别],[提成类别],[服务时长]) "
                               "values(:spbh,:spmc,:sptm,:ggxh,:dw,:ysdj,:jhdj,:sl,:zdzk,:tcbl,:sslb,:tclb,:fwsc)"),
                p);
        // The opening stock is recorded as a movement so that the records account for the quantity
        // on hand. Services have no stock to record, and a zero quantity moves nothing.
        if (!isServiceCategory(category) && !quantity.isZero())
            stock::addRecord(db, today, number, quantity, op, QString());
    } else {
        // The stock is left alone: only stock movements, checkout and returns change it.
        db.exec(QStringLiteral("update [商品信息] set [商品名称]=:spmc,[商品条码]=:sptm,[规格型号]=:ggxh,[单位]=:dw,"
                               "[预售单价]=:ysdj,[进货单价]=:jhdj,[最低折扣]=:zdzk,[提成比例/金额]=:tcbl,"
                               "[所属类别]=:sslb,[提成类别]=:tclb,[服务时长]=:fwsc where [商品编号]=:spbh"),
                p);
    }
    db.changed(Changes::Kind::Goods);
    tx.commit();
    return Outcome::done();
}

Outcome deleteGoods(db::Database &db, const QString &number, Asker &asker)
{
    // Asked before the transaction begins, so none stays open while the operator decides.
    if (!asker.confirm(msg::kConfirmDelete, msg::kDeleteCaption))
        return cancelled();
    db::Transaction tx(db);
    const db::Params p{{QStringLiteral("spbh"), number}};
    // The stock movements of these goods go with them in the same transaction, so no record is
    // left pointing to a number that is gone.
    db.exec(QStringLiteral("delete from [商品进退单] where [商品编号]=:spbh"), p);
    db.exec(QStringLiteral("delete from [商品信息] where [商品编号]=:spbh"), p);
    db.changed(Changes::Kind::Goods);
    tx.commit();
    return Outcome::done();
}

// Without a rowId a new category is added; with one, that row is changed. The code may be blank,
// the name may not.
Outcome saveCategory(db::Database &db, std::optional<qint64> rowId, const QString &code, const QString &name)
{
    if (name.trimmed().isEmpty())
        return Outcome::refuse(msg::kCategoryNameEmpty, Icon::Error, QStringLiteral("categoryName"));
    const db::Params p{{QStringLiteral("lbbh"), code.trimmed()}, {QStringLiteral("lbmc"), name.trimmed()}};
    db::Transaction tx(db);
    if (!rowId) {
        db.exec(QStringLiteral("insert into [商品类别] ([类别编号],[类别名称]) values(:lbbh,:lbmc)"), p);
    } else {
        // The reservation is tested against the stored name, because name is what the operator
        // typed and may already differ. Returning here leaves the transaction without any write.
        const QString current = db.scalar(QStringLiteral("select [类别名称] from [商品类别] where [编号]=:bh"),
                                          {{QStringLiteral("bh"), *rowId}})
                                    .toString();
        if (isServiceCategory(current))
            return Outcome::refuse(msg::kReservedModify, Icon::Warning);
        // p is shared with the insert, which has no :bh, so the row id goes into a copy.
        db::Params q = p;
        q.insert(QStringLiteral("bh"), *rowId);
        db.exec(QStringLiteral("update [商品类别] set [类别编号]=:lbbh,[类别名称]=:lbmc where [编号]=:bh"), q);
    }
    db.changed(Changes::Kind::Categories);
    tx.commit();
    return Outcome::done();
}

// Lets a caller refuse the change before any editing starts. saveCategory tests again with the
// name in the database.
Outcome checkModifyCategory(const QString &name)
{
    if (isServiceCategory(name))
        return Outcome::refuse(msg::kReservedModify, Icon::Warning);
    return Outcome::done();
}

Outcome deleteCategory(db::Database &db, qint64 rowId, const QString &name, Asker &asker)
{
    // Comes before the question, so the operator isn't asked to confirm something that is then
    // refused. The test uses name while the delete uses rowId, so both must belong to the same
    // row.
    if (isServiceCategory(name))
        return Outcome::refuse(msg::kReservedDelete, Icon::Warning);
    if (!asker.confirm(msg::kConfirmDelete, msg::kDeleteCaption))
        return cancelled();
    db::Transaction tx(db);
    // Only the category row goes. Goods hold their category as text and are not touched here.
    db.exec(QStringLiteral("delete from [商品类别] where [编号]=:bh"), {{QStringLiteral("bh"), rowId}});
    db.changed(Changes::Kind::Categories);
    tx.commit();
    return Outcome::done();
}

bool filterMatches(const QString &rowCategory, const QString &rowName, const QString &chosenCategory,
                   const QString &typedName)
{
    // Both filters must match, each as a part of the text and regardless of case. An empty choice
    // or kAllCategories lets every category through.
    if (!chosenCategory.isEmpty() && chosenCategory != kAllCategories
        && !rowCategory.contains(chosenCategory, Qt::CaseInsensitive))
        return false;
    // Blanks around the typed name are ignored, and blanks alone count as no filter.
    const QString name = typedName.trimmed();
    return name.isEmpty() || rowName.contains(name, Qt::CaseInsensitive);
}

}  // namespace goods
