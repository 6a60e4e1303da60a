/*
 * Reads members from a workbook and inserts them in one transaction. importFile opens the workbook
 * and hands the rows of its first sheet to importRows, which finds the columns by their titles and
 * then checks and writes row by row. The Col enum ties it together: it indexes the titles, the
 * found column positions and the cell lookups. A bad cell ends the import with a message naming
 * its row and column, and the commit is reached only when no row was refused.
 */
#include "members/MemberImport.h"

#include "core/Database.h"
#include "core/Money.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Settings.h"
#include "members/Members.h"
#include "stored_value/Recharge.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace memberimport {

namespace {

// Logical columns, independent of their place in the sheet; kCols is the count and sizes the
// arrays indexed by Col.
enum Col { Card, Name, Level, Points, Deposit, Sex, Birth, Mobile, Phone, Email, DocType, DocNo, Address, Job,
           Other, Introducer, ValidDate, Remark, kCols };
// Must stay in the order of Col. A title left out would be a null pointer here, which reads as an
// empty string and would match a blank header cell.
const char *const kTitles[kCols] = {"会员卡号", "会员姓名", "会员等级", "会员积分", "储值金额", "性别",
                                    "出生日期", "移动电话", "固定电话", "电子邮件", "证件类型", "证件号码",
                                    "联系地址", "单位职业", "其它信息", "介绍人",   "有效日期", "备注"};

// Turns a zero-based column index into spreadsheet letters for messages: 0 gives A, 25 gives Z, 27
// gives AB.
QString letters(int col)
{
    QString s;
    // There is no zero digit in this numbering, hence the c - 1 in both places. For col 27, c is
    // 28: 27 % 26 gives B, then c becomes 1 and gives A in front.
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar('A' + (c - 1) % 26));
    return s;
}

// A date cell: text as yyyy-mm-dd (or with / or .), or a date serial number.
std::optional<QDate> dateOf(const workbook::Cell &c)
{
    if (c.kind == workbook::Cell::Number) {
        // Serial 1 is 1900-01-01 and 2958465 is 9999-12-31; numbers outside that are no date.
        if (c.number < 1 || c.number > 2958465)
            return std::nullopt;
        // Spreadsheets count a 29 February 1900 that never existed as serial 60, so later serials
        // need a base one day earlier. Serial 59 gives 1900-02-28, and 61 gives 1900-03-01.
        const QDate base = c.number < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
        // The fraction of a serial is the time of day; 45000.75 becomes day 45000, 2023-03-15.
        return base.addDays(qint64(std::floor(c.number)));
    }
    // Ten characters hold a full yyyy-mm-dd, so a time written behind such a date is cut off.
    QString t = c.text.trimmed().left(10);
    t.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    if (d.isValid())
        return d;
    return std::nullopt;
}

}  // namespace

QStringList columns()
{
    QStringList out;
    for (const char *t : kTitles)
        out << QString::fromUtf8(t);
    return out;
}

QString templatePath()
{
    return settings::shareDir() + QStringLiteral("/模板文件/会员信息导入模板.xlsx");
}

// Checks the permission before touching the file, then refuses an empty path, an unreadable file
// or a workbook without sheets. Sheets after the first are ignored.
Outcome importFile(db::Database &db, const QString &path, const QString &op, const Progress &progress,
                   const QDateTime &now)
{
    if (const auto denied = permissions::check(db, op, kFunction))
        return Outcome::refuse(*denied, Icon::Error);
    if (path.trimmed().isEmpty())
        return Outcome::refuse(msg::kChooseFile, Icon::Warning, QStringLiteral("fileName"));
    QString error;
    const auto book = workbook::read(path.trimmed(), &error);
    if (!book)
        return Outcome::refuse(error, Icon::Error, QStringLiteral("fileName"));
    if (book->sheets.isEmpty())
        return Outcome::refuse(QStringLiteral("导入文件中没有工作表") + msg::kNothingImported, Icon::Error);
    return importRows(db, book->sheets.first().rows, op, progress, now);
}

Outcome importRows(db::Database &db, const QList<QList<workbook::Cell>> &rows, const QString &op,
                   const Progress &progress, const QDateTime &now)
{
    // The grant of adding members, whoever calls.
    if (const auto denied = permissions::check(db, op, kFunction))
        return Outcome::refuse(*denied, Icon::Error);
    // Adds the note that nothing was imported to each refusal; this holds only while refusals
    // return before the commit.
    auto refuse = [](const QString &text) { return Outcome::refuse(text + msg::kNothingImported, Icon::Error); };
    if (rows.isEmpty())
        return refuse(QStringLiteral("导入文件是空的"));
    // Columns by their header, wherever they stand.
    int at[kCols];
    // -1 marks a column the sheet does not have. When a title occurs twice, the leftmost column
    // wins, since a found position is not overwritten.
    std::fill(std::begin(at), std::end(at), -1);
    const QList<workbook::Cell> &header = rows.first();
    for (int c = 0; c < header.size(); ++c)
        for (int k = 0; k < kCols; ++k)
            if (at[k] < 0 && workbook::textOf(header.at(c)) == QString::fromUtf8(kTitles[k]))
                at[k] = c;
    // Only the card number and the name must have a column; the other columns may be absent and
    // then read as empty cells.
    for (int k : {Card, Name})
        if (at[k] < 0)
            return refuse(QStringLiteral("导入文件的第1行没有“%1”列").arg(QString::fromUtf8(kTitles[k])));

    const QStringList levels = members::levelNames(db);
    if (levels.isEmpty())
        return refuse(QStringLiteral("还没有会员等级"));
    // Read once per level, so the row loop needs no further query for them.
    QHash<QString, members::LevelDefaults> defaults;
    for (const QString &l : levels)
        defaults.insert(l, members::levelDefaults(db, l).value_or(members::LevelDefaults{}));
    const qint64 reminderDays = db.scalar(QStringLiteral("select [生日提醒天数] from [提醒项目]")).toLongLong();

    // Blank rows count here although they are skipped without a progress call, so the last
    // reported position can be below the total.
    const int total = int(rows.size()) - 1;
    QSet<QString> cards;
    db::Transaction tx(db);
    int imported = 0;
    for (int i = 1; i < rows.size(); ++i) {
        const QList<workbook::Cell> &row = rows.at(i);
        const int sheetRow = i + 1;
        // Gives an empty cell both for a missing column and for a row shorter than the header, so
        // the defaults below cover both.
        auto cell = [&](Col k) { return at[k] >= 0 && at[k] < row.size() ? row.at(at[k]) : workbook::Cell(); };
        auto text = [&](Col k) { return workbook::textOf(cell(k)); };
        // Needs a found column, as at[k] goes into the letters. Callers keep to that: card and
        // name are required, and the others are reported only when their text is not empty. With i
        // = 4 and the name in the second column it starts with 第5行B列.
        auto where = [&](Col k) {
            return QStringLiteral("第%1行%2列（%3）").arg(sheetRow).arg(letters(at[k]), QString::fromUtf8(kTitles[k]));
        };
        bool blank = true;
        for (const workbook::Cell &c : row)
            blank = blank && workbook::textOf(c).isEmpty();
        if (blank)
            continue;

        const QString card = text(Card);
        if (card.isEmpty())
            return refuse(where(Card) + QStringLiteral("为空"));
        // The set catches a number repeated within the sheet, the query one that is already
        // stored.
        if (cards.contains(card)
            || db.exists(QStringLiteral("select 1 from [会员信息] where [会员卡号]=:hykh"), {{"hykh", card}}))
            return refuse(where(Card) + QStringLiteral("的“%1”已存在").arg(card));
        cards.insert(card);
        const QString name = text(Name);
        if (name.isEmpty())
            return refuse(where(Name) + QStringLiteral("为空"));
        QString level = text(Level);
        if (level.isEmpty())
            level = levels.first();
        else if (!levels.contains(level))
            return refuse(where(Level) + QStringLiteral("的“%1”不是会员等级").arg(level));
        const members::LevelDefaults lv = defaults.value(level);

        // Without points in the sheet the member starts at the lower bound of the level. Points
        // that are given do not change the level.
        qint64 points = lv.lowerBound;
        if (!text(Points).isEmpty()) {
            const auto p = num::parseInteger(text(Points));
            if (!p)
                return refuse(where(Points) + QStringLiteral("的“%1”不是整数").arg(text(Points)));
            if (*p < 0)
                return refuse(where(Points) + QStringLiteral("的“%1”小于零").arg(text(Points)));
            if (!num::quantity(double(*p)))
                return refuse(where(Points) + QStringLiteral("的“%1”超出范围").arg(text(Points)));
            points = *p;
        }
        num::Money deposit;
        if (!text(Deposit).isEmpty()) {
            num::ParseError why{};
            const auto d = num::Money::parse(text(Deposit), &why);
            if (!d)
                return refuse(where(Deposit)
                              + (why == num::ParseError::OutOfRange ? QStringLiteral("的“%1”超出范围")
                                                                    : QStringLiteral("的“%1”不是数字"))
                                    .arg(text(Deposit)));
            if (d->isNegative())
                return refuse(where(Deposit) + QStringLiteral("的“%1”小于零").arg(text(Deposit)));
            deposit = *d;
        }
        QString sex = text(Sex);
        if (sex.isEmpty())
            sex = QStringLiteral("男");
        else if (sex != QStringLiteral("男") && sex != QStringLiteral("女"))
            return refuse(where(Sex) + QStringLiteral("的“%1”不是“男”或“女”").arg(sex));
        std::optional<QDate> birth, valid;
        // Both dates follow the same rule: an empty cell leaves the optional unset, while text
        // that is no date refuses the import.
        for (auto [k, slot] : {std::pair{Birth, &birth}, {ValidDate, &valid}}) {
            if (text(k).isEmpty())
                continue;
            *slot = dateOf(cell(k));
            if (!*slot)
                return refuse(where(k) + QStringLiteral("的“%1”不是日期").arg(text(k)));
        }
        QString docType = text(DocType);
        if (docType.isEmpty())
            docType = QStringLiteral("身份证");
        QString job = text(Job);
        if (job.isEmpty())
            job = members::kNoOccupation;

        // 是否永久 is 1 together with a 有效日期, and 0 with a null date otherwise. 生日格式 holds month and
        // day with a dash, 03-05 for 5 March, or 00-00 without a birth date.
        db.exec(QStringLiteral(
                    "insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[会员密码],[优惠方式],[会员积分],[当前状态],"
                    "[卡内余额],[累计消费],[剩余次数],[是否永久],[有效日期],[自动升级],[备注],[性别],[出生日期],[生日格式],"
                    "[单位职业],[联系电话],[固定电话],[电子邮件],[证件类型],[证件号码],[联系地址],[其它信息],[加入日期],"
                    "[介绍人],[会员照片],[备注信息],[会员折扣],[积分余额]) "
                    "values(:hykh,:hyxm,:hykjb,'','不优惠',:hyjf,'可用',:knye,0,0,:sfyj,:yxrq,1,:bz,:xb,:csrq,:srgs,"
                    ":dwzy,:lxdh,:gddh,:dzyj,:zjlx,:zjhm,:lxdz,:qtxx,:jrrq,:jsr,'','',:hyzk,0)"),
                {{"hykh", card}, {"hyxm", name}, {"hykjb", level}, {"hyjf", points}, {"knye", deposit.toStored()},
                 {"sfyj", valid ? 1 : 0}, {"yxrq", valid ? QVariant(*valid) : QVariant()}, {"bz", text(Remark)},
                 {"xb", sex}, {"csrq", birth ? QVariant(*birth) : QVariant()},
                 {"srgs", birth ? birth->toString(QStringLiteral("MM-dd")) : QStringLiteral("00-00")},
                 {"dwzy", job}, {"lxdh", text(Mobile)}, {"gddh", text(Phone)}, {"dzyj", text(Email)},
                 {"zjlx", docType}, {"zjhm", text(DocNo)}, {"lxdz", text(Address)}, {"qtxx", text(Other)},
                 {"jrrq", now.date()}, {"jsr", text(Introducer)}, {"hyzk", lv.serviceDiscount.toStored()}});
        // An opening deposit also gets a recharge row, booked as 现金, so the balance written above
        // has a matching entry; a zero deposit gets none.
        if (!deposit.isZero()) {
            db.changed(Changes::Kind::Recharges, card);
            recharge::insertRechargeRow(db, {card, name, level, now, QStringLiteral("现金"), deposit, deposit, op,
                                             QStringLiteral("导入会员"), recharge::kStoredValueType});
        }
        // Each imported member gets a birthday reminder, even without a birth date; 提醒格式 is then
        // empty. Here the day has no dash, 0305 for 5 March, unlike 生日格式. With 3 reminder days the
        // time reads 生日前3天.
        db.exec(QStringLiteral("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],"
                               "[提醒内容],[联系结果]) values(:hykh,:hyxm,'1:未联系',:txfs,:txgs,:txsj,'生日提醒','')"),
                {{"hykh", card}, {"hyxm", name}, {"txfs", members::kBirthdayKind},
                 {"txgs", birth ? birth->toString(QStringLiteral("MMdd")) : QString()},
                 {"txsj", QStringLiteral("生日前%1天").arg(reminderDays)}});
        ++imported;
        if (progress)
            progress(i, total);
    }
    // Reported once for the whole batch rather than per row, and ahead of the commit like the
    // recharge changes in the loop.
    db.changed(Changes::Kind::Members);
    db.changed(Changes::Kind::Reminders);
    tx.commit();
    return Outcome::done(QStringLiteral("成功导入%1名会员！").arg(imported), Icon::Warning);
}

}  // namespace memberimport
