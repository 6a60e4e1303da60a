/*
 * Turns worksheet rows into goods records and opening stock records. importFile() checks the path,
 * readXls() loads the sheet, and importWorkbook() checks and inserts one row at a time inside a
 * single transaction. The first bad row ends the run with a refusal that names its place, and the
 * commit is then never reached. Text and number cells are converted separately, with both
 * addressed through the same column numbers.
 */
#include "goods/GoodsImport.h"

#include "core/Database.h"
#include "core/Money.h"
#include "core/Settings.h"
#include "goods/Catalogue.h"
#include "goods/Stock.h"

#include <QFile>
#include <QSet>


namespace goodsimport {

namespace {

// The letters, the enum and kTitles share one index, so a new column must take the same position
// in all three. Quantity is 7, which gives the letter H and the title 数量.
const char *kColumns = "ABCDEFGHI";
enum Col { Number, Name, Barcode, ModelNo, Unit, SalePrice, PurchasePrice, Quantity, Category };
const QString kTitles[] = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品条码"),
                           QStringLiteral("规格型号"), QStringLiteral("单位"),     QStringLiteral("预售单价"),
                           QStringLiteral("进货单价"), QStringLiteral("数量"),     QStringLiteral("所属类别")};

// sheetRow counts from 1 as a spreadsheet does: where(5, SalePrice) gives 第5行F列（预售单价）.
QString where(int sheetRow, int col)
{
    return QStringLiteral("第%1行%2列（%3）").arg(sheetRow).arg(QLatin1Char(kColumns[col])).arg(kTitles[col]);
}

QString nothingImported() { return QStringLiteral("，没有导入任何商品！"); }

// A row may hold fewer than nine cells; a missing one reads as a default Cell instead of an index
// out of range.
Cell cellAt(const QList<Cell> &row, int col) { return col < row.size() ? row.at(col) : Cell{}; }


bool blank(const QList<Cell> &row)
{
    for (int c = 0; c <= Category; ++c)
        if (!textOf(cellAt(row, c)).isEmpty())
            return false;
    return true;
}

}  // namespace

std::optional<Workbook> readXls(const QString &path, QString *error)
{
    const auto book = workbook::read(path, error);
    if (!book)
        return std::nullopt;
    Workbook out;
    out.sheetNames = book->sheetNames();
    // A workbook without sheets gives an empty row list, not an error.
    if (!book->sheets.isEmpty())
        out.rows = book->sheets.first().rows;
    return out;
}

Outcome importFile(db::Database &db, const QString &path, const QString &op, const Progress &progress,
                   const QDate &today)
{
    if (path.trimmed().isEmpty())
        return Outcome::refuse(msg::kChooseFile, Icon::Warning, QStringLiteral("fileName"));
    QString error;
    const auto book = readXls(path.trimmed(), &error);
    if (!book)
        return Outcome::refuse(error, Icon::Error, QStringLiteral("fileName"));
    return importWorkbook(db, *book, op, progress, today);
}

Outcome importWorkbook(db::Database &db, const Workbook &book, const QString &op, const Progress &progress,
                       const QDate &today)
{
    bool hasSheet1 = false;
    for (const QString &s : book.sheetNames)
        hasSheet1 = hasSheet1 || s.compare(QStringLiteral("sheet1"), Qt::CaseInsensitive) == 0;
    if (!hasSheet1)
        return Outcome::refuse(msg::kNoSheet1, Icon::Error);

    // The header is not counted, and qMax keeps an empty sheet at 0 instead of -1.
    const int total = qMax(0, int(book.rows.size()) - 1);
    QSet<QString> numbers;  // numbers of this file so far
    // Opened before the first insert, so that a return from inside the loop leaves without
    // commit() and drops the rows inserted so far.
    db::Transaction tx(db);
    for (int i = 1; i < book.rows.size(); ++i) {
        const QList<Cell> &row = book.rows.at(i);
        // Index 0 is the header, so the first goods at i = 1 is sheet row 2 in the messages.
        const int sheetRow = i + 1;
        if (blank(row)) {
            // Blank rows are part of total, so they are reported too; otherwise the count would
            // stall at each gap.
            if (progress)
                progress(i, total);
            continue;
        }
        // Sized for all nine columns so that Col values index it directly; the slots of the number
        // columns stay unused.
        QString text[Category + 1];
        for (int c : {Number, Name, Barcode, ModelNo, Unit, Category})
            text[c] = textOf(cellAt(row, c));
        num::Money price[Category + 1];
        num::Quantity quantity;
        for (int c : {SalePrice, PurchasePrice, Quantity}) {
            const Cell cell = cellAt(row, c);
            // A number cell is taken by the fifteen digits a spreadsheet shows
            // of it (0.285 stays 0.285, not the binary value just below).
            QString digits;
            if (cell.kind == Cell::Number)
                digits = QString::number(cell.number, 'g', 15);
            else if (cell.kind == Cell::Text && !cell.text.trimmed().isEmpty())
                digits = cell.text;
            // An empty cell is no error: the price or quantity keeps its default-constructed
            // value.
            if (digits.isEmpty())
                continue;
            // The money rule for the prices, the quantity bound for the stock; neither below zero.
            num::ParseError why = num::ParseError::NotANumber;
            bool negative = false;
            bool ok = false;
            if (c == Quantity) {
                const auto q = num::Quantity::parse(digits, &why);
                ok = bool(q);
                if (q) {
                    quantity = *q;
                    negative = q->isNegative();
                }
            } else {
                const auto m = num::Money::parse(digits, &why);
                ok = bool(m);
                if (m) {
                    price[c] = *m;
                    negative = m->isNegative();
                }
            }
            if (!ok && why == num::ParseError::NotANumber)
                return Outcome::refuse(where(sheetRow, c) + QStringLiteral("的“%1”不是数字").arg(cell.text.trimmed())
                                           + nothingImported(),
                                       Icon::Error);
            // What is left after the NotANumber case is reported as out of range.
            if (!ok)
                return Outcome::refuse(where(sheetRow, c) + QStringLiteral("的数值超出允许的范围（最多九位整数）") + nothingImported(),
                                       Icon::Error);
            // A negative value parses well, so it needs its own refusal; zero passes.
            if (negative)
                return Outcome::refuse(where(sheetRow, c) + QStringLiteral("不能小于零") + nothingImported(),
                                       Icon::Error);
        }
        const QString &number = text[Number];
        // Checked after the number cells, so a row with both a bad price and no goods number is
        // refused for the price.
        if (number.isEmpty())
            return Outcome::refuse(where(sheetRow, Number) + QStringLiteral("为空") + nothingImported(), Icon::Error);
        // The set catches a number repeated within the file without a query; the query catches
        // goods already in the catalogue.
        if (numbers.contains(number)
            || db.exists(QStringLiteral("select 1 from [商品信息] where [商品编号]=:spbh"),
                         {{QStringLiteral("spbh"), number}}))
            return Outcome::refuse(where(sheetRow, Number) + QStringLiteral("的“%1”已存在").arg(number)
                                       + nothingImported(),
                                   Icon::Error);
        numbers.insert(number);
        try {
            // The sheet has no columns for the lowest discount, the commission and its type, so
            // they get the fixed values 0, 0 and 1.
            db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[商品条码],[规格型号],[单位],[预售单价],"
                                   "[进货单价],[数量],[最低折扣],[提成比例/金额],[所属类别],[提成类别]) "
                                   "values(:spbh,:spmc,:sptm,:ggxh,:dw,:ysdj,:jhdj,:sl,0,0,:sslb,1)"),
                    {{QStringLiteral("spbh"), number},
                     {QStringLiteral("spmc"), text[Name]},
                     {QStringLiteral("sptm"), text[Barcode]},
                     {QStringLiteral("ggxh"), text[ModelNo]},
                     {QStringLiteral("dw"), text[Unit]},
                     {QStringLiteral("ysdj"), price[SalePrice].toStored()},
                     {QStringLiteral("jhdj"), price[PurchasePrice].toStored()},
                     {QStringLiteral("sl"), quantity.toStored()},
                     {QStringLiteral("sslb"), text[Category]}});
            // Services keep no stock, so they get no stock record either.
            if (!quantity.isZero() && !goods::isServiceCategory(text[Category]))
                stock::addRecord(db, today, number, quantity, op, QString());
        } catch (const db::Error &e) {
            // Caught inside the loop, where the row number is still known, so the database's
            // message can be tied to a sheet row.
            return Outcome::refuse(QStringLiteral("第%1行导入失败：%2").arg(sheetRow).arg(e.text()) + nothingImported(),
                                   Icon::Error);
        }
        if (progress)
            progress(i, total);
    }
    // Reported once for the whole file; the goods page watches this kind and re-reads its list.
    db.changed(Changes::Kind::Goods);
    tx.commit();
    return Outcome::done(msg::kDone, Icon::Warning);
}

QString templateFolder() { return settings::shareDir() + QStringLiteral("/模板文件"); }

}  // namespace goodsimport
