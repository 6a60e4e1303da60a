/*
 * Describes the database layout once, as a list of tables, and derives from it the SQL for files
 * and servers, the checks for missing tables, the rounding statements and the copy from one
 * database to another. A new database gets its tables, then its fixed rows, then the upgrade
 * steps, all before one commit. A copy does the same with the source's rows in place of the fixed
 * ones. The order of the list carries meaning: it sets the index numbers and divides record tables
 * from scratch tables. A layout change here therefore usually needs a matching upgrade step for
 * databases that already exist.
 */
#include "core/Schema.h"

#include "core/Database.h"
#include "core/Password.h"
#include "core/Permissions.h"
#include "core/Upgrade.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>

namespace schema {

namespace {

// Column kinds as the program uses them.
enum Kind { Text, Memo, Integer, Boolean, Float, Money, Date, Generated };

// The kind picks the SQL type for a file or a server, and also how copyTable() reads the value
// back.
struct Column {
    const char *name;
    Kind kind;
    // Used for Integer and Boolean only; Float and Money columns take 0 whatever stands here.
    const char *initial = nullptr;  // default other than 0 (a number)
};

// One entry of the layout. Each string in unique or indexes makes one index, so "会员卡号,消费日期" is a
// single index over two columns.
struct Table {
    const char *name;
    std::vector<Column> columns;
    std::vector<const char *> unique;   // unique indexes, columns joined by ','
    std::vector<const char *> indexes;  // plain indexes, columns joined by ','
    int since = 0;  // the layout version that brought it (older files gain it by upgrading)
};

// Built at the first call and unchanged after that, so references and pointers to its entries stay
// valid; scratch() depends on this. A new record table must go before 临时消费商品, or it would be
// treated as scratch. Giving indexes to a table in the middle shifts the numbers in the names of
// those after it in new databases, while existing ones keep their old names.
const std::vector<Table> &tables()
{
    static const std::vector<Table> t = {
        // application core
        {"操作人员", {{"操作人员", Text}, {"操作密码", Text}}, {"操作人员"}, {}},
        {"操作权限集合表", {{"系统功能类别", Text}, {"系统功能名称", Text}}, {"系统功能名称"}, {}},
        {"工作人员操作权限",
         {{"操作人员", Text}, {"系统功能类别", Text}, {"系统功能名称", Text}, {"操作权限", Boolean}},
         {"操作人员,系统功能名称"}, {}},
        {"用户信息",
         {{"用户名称", Text}, {"联系电话", Text}, {"电子邮箱", Text}, {"公司网址", Text}, {"联系地址", Text}},
         {}, {}},
        // members and cards
        {"会员信息",
         {{"会员卡号", Text}, {"会员姓名", Text}, {"会员卡等级", Text}, {"会员密码", Text},
          {"优惠方式", Text}, {"会员积分", Integer}, {"当前状态", Text}, {"卡内余额", Money},
          {"累计消费", Money}, {"剩余次数", Integer}, {"是否永久", Boolean}, {"有效日期", Date},
          {"自动升级", Boolean}, {"备注", Text}, {"性别", Text}, {"出生日期", Date},
          {"生日格式", Text}, {"单位职业", Text}, {"联系电话", Text}, {"固定电话", Text},
          {"电子邮件", Text}, {"证件类型", Text}, {"证件号码", Text}, {"联系地址", Text},
          {"其它信息", Text}, {"加入日期", Date}, {"介绍人", Text}, {"会员照片", Text},
          {"备注信息", Memo}, {"会员折扣", Float}, {"积分余额", Money}},
         {"会员卡号"}, {"联系电话", "介绍人", "生日格式"}},
        {"储值卡等级",
         {{"编号", Generated}, {"会员卡编号", Text}, {"会员卡等级", Text}, {"服务折扣", Float},
          {"产品折扣", Float}, {"积分区间（上）", Integer}, {"积分区间（下）", Integer}},
         {}, {"会员卡等级"}},
        {"优惠方式",
         {{"编号", Text}, {"优惠名称", Text}, {"优惠种类", Text}, {"优惠量", Float},
          {"累计消费", Money}, {"转换现金", Money}, {"优惠说明", Text}, {"优惠编号", Integer}},
         {"编号", "优惠名称"}, {}},
        // stored value, counts and packages
        {"会员充值",
         {{"会员卡号", Text}, {"会员姓名", Text}, {"会员卡等级", Text}, {"交费日期", Date},
          {"付款方式", Text}, {"交费金额", Money}, {"实际到账", Money}, {"操作员", Text},
          {"备注", Text}, {"充值类型", Text}, {"收银台", Text}},
         {}, {"会员卡号", "交费日期"}},
        {"会员计次充值",
         {{"会员卡号", Text}, {"服务编号", Text}, {"服务名称", Text}, {"交费金额", Money},
          {"可用次数", Integer}, {"交费日期", Date}},
         {"会员卡号,服务编号"}, {}},
        {"套餐信息", {{"套餐编号", Text}, {"套餐名称", Text}, {"售价", Money}, {"服务项目", Text}},
         {"套餐编号"}, {}},
        {"套餐项目", {{"套餐编号", Text}, {"项目编号", Text}, {"可用次数", Integer}}, {}, {"套餐编号"}},
        // consumption
        {"会员消费",
         {{"消费编号", Text}, {"会员卡号", Text}, {"会员姓名", Text}, {"会员卡等级", Text},
          {"消费日期", Date}, {"消费金额", Money}, {"所得积分", Integer}, {"操作员", Text},
          {"消费备注", Text}, {"付款方式", Text}, {"结帐状态", Text}, {"储值卡", Money},
          {"现金", Money}, {"信用卡", Money}, {"微信", Money}, {"支付宝", Money},
          {"代金券", Money}, {"消费次数", Integer}, {"收银台", Text}},
         {"消费编号"}, {"会员卡号,消费日期", "消费日期"}},
        {"消费商品",
         {{"消费编号", Text}, {"会员卡号", Text}, {"会员姓名", Text}, {"优惠方式", Text},
          {"会员卡等级", Text}, {"消费日期", Date}, {"商品编号", Text}, {"商品名称", Text},
          {"所属类别", Text}, {"单价", Money}, {"数量", Float}, {"合计金额", Money},
          {"折扣率", Float}, {"折后金额", Money}, {"所得积分", Integer}, {"操作员", Text},
          {"标记编号", Integer}},
         {}, {"消费编号", "消费日期", "会员卡号", "商品编号"}},
        {"员工提成",
         {{"员工姓名", Text}, {"提成比例", Float}, {"日期", Date}, {"消费编号", Text},
          {"会员卡号", Text}, {"会员姓名", Text}, {"数量", Float}, {"消费金额", Money},
          {"提成类别", Integer}, {"标记编号", Integer}},
         {}, {"消费编号", "日期", "员工姓名", "会员卡号"}},
        {"挂帐单",
         {{"编号", Generated}, {"挂帐单号", Text}, {"挂帐时间", Date}, {"挂帐金额", Money},
          {"会员卡号", Text}, {"会员姓名", Text}, {"联系电话", Text}, {"联系地址", Text},
          {"备注信息", Text}},
         {}, {"挂帐单号", "会员卡号"}},
        // goods, stock, points and employees
        {"商品信息",
         {{"编号", Generated}, {"商品编号", Text}, {"商品名称", Text}, {"商品条码", Text},
          {"规格型号", Text}, {"预售单价", Money}, {"进货单价", Money}, {"单位", Text},
          {"数量", Float}, {"最低折扣", Float}, {"提成比例/金额", Float}, {"所属类别", Text},
          {"提成类别", Integer}, {"服务时长", Integer, "60"}},
         {"商品编号"}, {"商品条码", "所属类别", "商品名称"}},
        {"商品类别", {{"编号", Generated}, {"类别编号", Text}, {"类别名称", Text}}, {}, {"类别名称"}},
        {"商品进退单",
         {{"日期", Date}, {"商品编号", Text}, {"数量", Float}, {"操作员", Text}, {"备注", Text}},
         {}, {"商品编号", "日期"}},
        {"兑换商品",
         {{"编号", Generated}, {"商品编号", Text}, {"商品名称", Text}, {"库存数量", Integer},
          {"兑换积分", Integer}},
         {"商品编号"}, {}},
        {"兑换商品记录",
         {{"会员卡号", Text}, {"会员姓名", Text}, {"兑换日期", Date}, {"商品编号", Text},
          {"商品名称", Text}, {"兑换数量", Integer}, {"兑换分数", Integer}, {"剩余积分", Integer}},
         {}, {"会员卡号", "兑换日期"}},
        {"积分设置",
         {{"启用积分", Boolean}, {"消费积分", Money}, {"推荐奖励", Boolean}, {"推荐分数", Integer},
          {"累计积分", Money}, {"积分规则", Integer}, {"余额累计", Boolean}},
         {}, {}},
        {"积分商品",
         {{"编号", Generated}, {"商品编号", Text}, {"商品名称", Text}, {"所得积分", Integer}},
         {}, {"商品编号"}},
        {"员工信息",
         {{"编号", Generated}, {"员工姓名", Text}, {"职务", Text}, {"联系电话", Text},
          {"联系地址", Text}, {"备注", Text}},
         {"员工姓名"}, {}},
        // reminders
        {"提醒项目",
         {{"生日提醒", Boolean}, {"生日提醒天数", Integer}, {"余额提醒", Boolean},
          {"余额提醒金额", Money}, {"每日提醒", Boolean}},
         {}, {}},
        {"事件提醒",
         {{"编号", Generated}, {"会员卡号", Text}, {"会员姓名", Text}, {"提醒状态", Text},
          {"提醒方式", Text}, {"提醒格式", Text}, {"提醒时间", Text}, {"提醒内容", Text},
          {"联系结果", Text}},
         {}, {"会员卡号"}},
        {"到期提醒",
         {{"编号", Generated}, {"会员卡号", Text}, {"事件名称", Text}, {"到期时间", Date},
          {"备注", Text}},
         {}, {"会员卡号", "到期时间"}},
        {"事件名称", {{"编号", Generated}, {"事件名称", Text}}, {}, {}},
        // SMS
        {"短信设置", {{"消费短信", Boolean}, {"充值短信", Boolean}}, {}, {}},
        // appointment book (upgrade step 5 brings these to older files)
        {"预约记录",
         {{"编号", Generated}, {"预约编号", Text}, {"会员卡号", Text}, {"会员姓名", Text}, {"联系电话", Text},
          {"员工姓名", Text}, {"预约日期", Date}, {"开始时间", Text}, {"结束时间", Text}, {"预约状态", Text},
          {"备注", Text}, {"消费编号", Text}, {"登记时间", Date}, {"操作员", Text}, {"短信时间", Date}},
         {}, {}, 5},  // indexes: upgrade step 5, named alike in new and upgraded files
        {"预约项目",
         {{"编号", Generated}, {"预约编号", Text}, {"商品编号", Text}, {"商品名称", Text}, {"服务时长", Integer}},
         {}, {}, 5},
        {"预约设置",
         {{"营业开始时间", Text}, {"营业结束时间", Text}, {"预约时间间隔", Integer, "30"},
          {"预约短信提醒", Boolean}, {"提醒时点", Integer, "18"}, {"短信模板", Memo}},
         {}, {}, 5},
        // scratch tables: exactly these columns in this order
        {"临时消费商品",
         {{"编号", Generated}, {"商品编号", Text}, {"商品名称", Text}, {"单价", Money},
          {"打折率", Float}, {"数量", Float}, {"折后单价", Money}, {"合计金额", Money}},
         {}, {}},
        {"临时消费商品1",
         {{"商品编号", Text}, {"商品名称", Text}, {"单价", Money}, {"打折率", Float},
          {"数量", Float}, {"折后单价", Money}, {"合计金额", Money}},
         {}, {}},
        {"临时员工提成",
         {{"员工姓名", Text}, {"提成比例", Float}, {"数量", Float}, {"消费金额", Money},
          {"提成类别", Integer}, {"标记编号", Integer}},
         {}, {}},
        {"临时提成", {{"员工姓名", Text}, {"提成金额", Float}}, {}, {}},
        {"所有员工", {{"员工姓名", Text}}, {}, {}},
        {"临时消费次数",
         {{"选中", Boolean}, {"服务编号", Text}, {"服务项目", Text}, {"剩余次数", Integer},
          {"消费次数", Integer}, {"提成员工", Text}, {"标记编号", Integer}},
         {}, {}},
        {"临时计次充值",
         {{"服务编号", Text}, {"服务名称", Text}, {"剩余次数", Integer}, {"本次交费", Money},
          {"本次次数", Integer}, {"交费日期", Date}},
         {}, {}},
        {"临时套餐项目", {{"项目编号", Text}, {"项目名称", Text}, {"可用次数", Integer}}, {}, {}},
        {"临时兑换商品",
         {{"商品编号", Text}, {"商品名称", Text}, {"数量", Integer}, {"兑换积分", Integer}},
         {}, {}},
        {"临时事件提醒",
         {{"编号", Integer}, {"会员卡号", Text}, {"会员姓名", Text}, {"提醒状态", Text},
          {"提醒方式", Text}, {"提醒格式", Text}, {"提醒时间", Text}, {"提醒内容", Text},
          {"联系结果", Text}},
         {}, {}},
        {"临时个人提醒",
         {{"编号", Integer}, {"提醒时间", Text}, {"会员姓名", Text}, {"提醒状态", Text},
          {"提醒方式", Text}, {"提醒格式", Text}, {"提醒内容", Text}, {"联系结果", Text}},
         {}, {}},
        {"每日提醒",
         {{"会员卡号", Text}, {"会员姓名", Text}, {"联系电话", Text}, {"提醒方式", Text},
          {"提醒内容", Text}},
         {}, {}},
        {"出生日期统计", {{"出生日期", Text}, {"人数", Integer}}, {}, {}},
        {"员工提成明细",
         {{"日期", Date}, {"会员卡号", Text}, {"会员姓名", Text}, {"消费项目", Text},
          {"提成类型", Text}, {"消费总额", Money}, {"提成比例", Float}, {"提成金额", Money}},
         {}, {}},
        {"员工提成汇总", {{"员工姓名", Text}, {"服务总额", Money}, {"提成金额", Money}}, {}, {}},
    };
    return t;
}

// Brackets are needed because names such as 提成比例/金额 hold characters that a bare SQL name can't.
QString q(const char *name) { return QStringLiteral("[") + QString::fromUtf8(name) + QStringLiteral("]"); }

// Compares addresses, so t must be an entry of tables() itself and not a copy. Position decides
// and not the name: 所有员工 and 每日提醒 come after 临时消费商品 and are scratch, while 预约设置 just before it is
// a record table.
bool scratch(const Table &t)
{
    // Everything from the first scratch table on is scratch.
    static const Table *first = [] {
        for (const Table &x : tables())
            if (QString::fromUtf8(x.name) == QStringLiteral("临时消费商品"))
                return &x;
        // If the marker table were not found, this points past the end and no table would count as
        // scratch.
        return &tables().back() + 1;
    }();
    return &t >= first;
}

// The same kinds on a server: money exact in numeric(19,4).
QString serverColumnSql(const Column &c)
{
    // Dates are text here as in a file, so both kinds of database hold and compare them alike.
    const QString n = q(c.name);
    const QString initial = QString::fromLatin1(c.initial ? c.initial : "0");
    switch (c.kind) {
    case Text:
    case Memo:
    case Date:
        return n + QStringLiteral(" text");
    case Integer:
    case Boolean:
        return n + QStringLiteral(" bigint default ") + initial;
    case Float:
        return n + QStringLiteral(" double precision default 0");
    case Money:
        return n + QStringLiteral(" numeric(19,4) default 0");
    case Generated:
        // "By default" lets an insert give its own key value, which copyTable() needs to keep the
        // keys of the source.
        return n + QStringLiteral(" bigint generated by default as identity primary key");
    }
    return n;
}

// Column definition for create table and for alter table, in the form of a file or a server.
QString columnSql(const Column &c, bool server)
{
    if (server)
        return serverColumnSql(c);
    const QString n = q(c.name);
    const QString initial = QString::fromLatin1(c.initial ? c.initial : "0");
    switch (c.kind) {
    case Text:
    case Memo:
    case Date:
        return n + QStringLiteral(" TEXT");
    case Integer:
    case Boolean:
        return n + QStringLiteral(" INTEGER DEFAULT ") + initial;
    case Float:
    case Money:
        // A file has no exact decimal type, so money is held in binary floating point;
        // roundingStatements() brings such values back to two places.
        return n + QStringLiteral(" REAL DEFAULT 0");
    case Generated:
        // AUTOINCREMENT keeps SQLite from giving the key of a deleted last row to a new one.
        return n + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    return n;
}

// Turns "会员卡号,消费日期" into [会员卡号],[消费日期]. The split is on every comma, so a column name can't
// contain one.
QString indexColumns(const char *cols)
{
    QStringList out;
    for (const QString &c : QString::fromUtf8(cols).split(QLatin1Char(',')))
        out << QStringLiteral("[") + c + QStringLiteral("]");
    return out.join(QLatin1Char(','));
}

bool hasGeneratedKey(const Table &t)
{
    for (const Column &c : t.columns)
        if (c.kind == Generated)
            return true;
    return false;
}

// The column list shared by the plain and the temporary create statements, so both forms of a
// table have the same columns.
QString columnsSql(const Table &t, bool server)
{
    QStringList cols;
    for (const Column &c : t.columns)
        cols << columnSql(c, server);
    // A file's rowid, as a column of its own (db::Database::rowKey).
    if (server && !hasGeneratedKey(t))
        cols << QStringLiteral("[%1] bigint generated always as identity primary key").arg(db::kServerRowKey);
    return cols.join(QStringLiteral(", "));
}

// Makes the tables and the indexes named in the layout; the tables must not exist yet, since the
// statement has no "if not exists".
void createTables(db::Database &db)
{
    const bool server = db.isServer();
    // One counter serves both kinds of index, because index names must be unique across the
    // database and not just within a table. The first tables give ux1, ux2 and ux3; 会员信息 then
    // gives ux4 and ix5 to ix7.
    int n = 0;
    for (const Table &t : tables()) {
        if (server && scratch(t))
            continue;  // made per connection
        const QString cols = columnsSql(t, server);
        db.exec(QStringLiteral("create table %1 (%2)").arg(q(t.name), cols));
        for (const char *u : t.unique)
            db.exec(QStringLiteral("create unique index [ux%1] on %2 (%3)")
                        .arg(++n).arg(q(t.name), indexColumns(u)));
        for (const char *i : t.indexes)
            db.exec(QStringLiteral("create index [ix%1] on %2 (%3)").arg(++n).arg(q(t.name), indexColumns(i)));
    }
}

// The rows a new database starts with: the super user, the function catalogue, one row of each
// settings table filled here, and the walk-in customer with the level and discount that row names.
void insertFixedRows(db::Database &db, const QString &superUserPassword)
{
    db.exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,:czmm)"),
            {{QStringLiteral("czry"), kSuperUser}, {QStringLiteral("czmm"), password::hash(superUserPassword)}});

    // Filled from the same list the permission check uses, so the names agree. No grants are
    // written, and check() lets a function without a grant row pass.
    for (const permissions::Function &f : permissions::guardedFunctions())
        db.exec(QStringLiteral("insert into [操作权限集合表] ([系统功能类别],[系统功能名称]) values(:gnlb,:gnmc)"),
                {{QStringLiteral("gnlb"), f.group}, {QStringLiteral("gnmc"), f.name}});

    db.exec(QStringLiteral("insert into [用户信息] ([用户名称],[联系电话],[电子邮箱],[公司网址],[联系地址]) "
                           "values('沃岚美容院','','','','')"));
    db.exec(QStringLiteral("insert into [提醒项目] ([生日提醒],[生日提醒天数],[余额提醒],[余额提醒金额],[每日提醒]) "
                           "values(1,3,1,100,1)"));
    db.exec(QStringLiteral("insert into [积分设置] ([启用积分],[消费积分],[推荐奖励],[推荐分数],[累计积分],[积分规则],[余额累计]) "
                           "values(1,10,0,0,0,1,1)"));
    db.exec(QStringLiteral("insert into [短信设置] ([消费短信],[充值短信]) values(0,0)"));

    // The walk-in member below refers to this level by its name, 无卡客户, and to the discount 不优惠 in
    // the same way; a rename has to be made in both places.
    db.exec(QStringLiteral("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
                           "values('00','无卡客户',1,1,0,0)"));
    db.exec(QStringLiteral("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],[积分区间（下）]) "
                           "values('01','普通会员',1,1,0,0)"));
    db.exec(QStringLiteral("insert into [优惠方式] ([编号],[优惠名称],[优惠种类],[优惠量],[累计消费],[转换现金],[优惠说明],[优惠编号]) "
                           "values('01','不优惠','存款优惠',1,0,0,'实际款=所付存款*1',1)"));
    db.exec(QStringLiteral("insert into [商品类别] ([类别编号],[类别名称]) values('01','服务类')"));

    // Text and date columns left out of this list have no default and stay null, among them 有效日期
    // and 出生日期.
    db.exec(QStringLiteral(
                "insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[会员密码],[优惠方式],[会员积分],[当前状态],"
                "[卡内余额],[累计消费],[剩余次数],[是否永久],[自动升级],[备注],[性别],[生日格式],[加入日期],[介绍人],"
                "[会员照片],[备注信息],[会员折扣],[积分余额]) "
                "values(:hykh,'散客','无卡客户','','不优惠',0,'可用',0,0,0,0,0,'','男','00-00',:jrrq,'','','',1,0)"),
            {{QStringLiteral("hykh"), kWalkInCard}, {QStringLiteral("jrrq"), QDate::currentDate()}});
}

}  // namespace

QStringList tableNames()
{
    QStringList out;
    for (const Table &t : tables())
        out << QString::fromUtf8(t.name);
    return out;
}

// Gives the columns in layout order, and an empty list for a table the layout doesn't know.
QStringList columnNames(const QString &table)
{
    for (const Table &t : tables()) {
        if (QString::fromUtf8(t.name) == table) {
            QStringList out;
            for (const Column &c : t.columns)
                out << QString::fromUtf8(c.name);
            return out;
        }
    }
    return {};
}

// The column that puts rows in the order they were written. 挂帐单 gives its generated [编号]; 会员充值 has
// none and gives the database's row key. 优惠方式 also gets the row key, because its 编号 is text.
QString rowOrderKey(const db::Database &db, const QString &table)
{
    for (const Table &t : tables())
        if (QString::fromUtf8(t.name) == table)
            for (const Column &c : t.columns)
                if (c.kind == Generated)
                    return q(c.name);
    return db.rowKey();
}

// One update for each table with money or quantity columns: money goes to two places, quantity to
// three. 12.345 kilos stays as it is, while a price stored as 19.900000000000002 becomes 19.9.
QStringList roundingStatements()
{
    // One pass over each table: rows already exact are left untouched.
    QStringList out;
    for (const Table &t : tables()) {
        QStringList sets, differs;
        for (const Column &c : t.columns) {
            // The kind is tested as well as the name, since 临时兑换商品 has an integer 数量 that needs no
            // rounding.
            const bool quantity = c.kind == Float && QString::fromUtf8(c.name) == QStringLiteral("数量");
            if (c.kind != Money && !quantity)
                continue;
            // A server rounds only exact numbers: the quantity is cast first.
            const QString rounded = quantity ? QStringLiteral("round(cast(%1 as numeric),3)").arg(q(c.name))
                                             : QStringLiteral("round(%1,2)").arg(q(c.name));
            sets << QStringLiteral("%1=%2").arg(q(c.name), rounded);
            // A null compares as neither equal nor different, so it doesn't select its row. When
            // one column selects a row, the others are set too, which leaves exact values the
            // same.
            differs << QStringLiteral("%1<>%2").arg(q(c.name), rounded);
        }
        if (!sets.isEmpty())
            out << QStringLiteral("update %1 set %2 where %3")
                       .arg(q(t.name), sets.join(QLatin1Char(',')), differs.join(QStringLiteral(" or ")));
    }
    return out;
}

// Creates those of the named tables that are absent, with the columns of today's layout. Names
// outside the layout are ignored, and no indexes are made: the caller must add them.
void addMissingTables(db::Database &db, const QStringList &names)
{
    for (const Table &t : tables()) {
        if (!names.contains(QString::fromUtf8(t.name)) || db.hasTable(QString::fromUtf8(t.name)))
            continue;
        db.exec(QStringLiteral("create table %1 (%2)").arg(q(t.name), columnsSql(t, db.isServer())));
    }
}

// Adds one column as the layout defines it; existing rows take its default, so 服务时长 becomes 60 in
// each goods row. A Generated column can't be added to a file like this, because SQLite refuses a
// new primary key column.
void addMissingColumn(db::Database &db, const QString &table, const QString &column)
{
    // The condition matches no row, so the query returns just the column names. This makes a
    // second call for the same column do nothing.
    if (db.query(QStringLiteral("select * from [%1] where 1=0").arg(table)).columns.contains(column))
        return;
    for (const Table &t : tables()) {
        if (QString::fromUtf8(t.name) != table)
            continue;
        for (const Column &c : t.columns)
            if (QString::fromUtf8(c.name) == column)
                db.exec(QStringLiteral("alter table %1 add column %2").arg(q(t.name), columnSql(c, db.isServer())));
    }
}

// A table unknown to the layout is reported as not scratch.
bool isScratchTable(const QString &table)
{
    for (const Table &t : tables())
        if (QString::fromUtf8(t.name) == table)
            return scratch(t);
    return false;
}

QStringList recordTableNames()
{
    QStringList out;
    for (const Table &t : tables())
        if (!scratch(t))
            out << QString::fromUtf8(t.name);
    return out;
}

// Statements for temporary tables, which belong to the connection that runs them, so two desks on
// one server don't see each other's scratch rows. They can be run again without harm, as tables
// already there are left alone.
QStringList scratchStatements(bool server)
{
    QStringList out;
    for (const Table &t : tables())
        if (scratch(t))
            out << QStringLiteral("create temp table if not exists %1 (%2)").arg(q(t.name), columnsSql(t, server));
    return out;
}

QStringList missingTables(const db::Database &db)
{
    // A table a later version brings is not missing from an older file: its upgrade makes it.
    const int version = db.schemaVersion();
    QStringList missing;
    // With version 4 an absent 预约记录 is not reported, since it came with version 5; with version 5
    // or later it is.
    for (const Table &t : tables())
        if (version >= t.since && !db.hasTable(QString::fromUtf8(t.name)))
            missing << QString::fromUtf8(t.name);
    return missing;
}

// Fills an empty database. The fixed rows need the tables, and the upgrade steps work on what both
// have made. The commit comes last, so an exception on the way leaves it unreached.
void create(db::Database &db, const QString &superUserPassword)
{
    db::Transaction tx(db);
    createTables(db);
    insertFixedRows(db, superUserPassword);
    upgrade(db);  // a new file gets every later step and the current version
    tx.commit();
}

namespace {

// Our record tables that db already holds.
QStringList presentRecordTables(const db::Database &db)
{
    QStringList out;
    for (const QString &t : recordTableNames())
        if (db.hasTable(t))
            out << t;
    return out;
}

// Reads one row by column position, so the select must list the columns in layout order, as
// copyTable() does. Values are keyed c0, c1 and so on, matching the placeholders there.
db::Params rowParams(const Table &t, const db::RowView &row)
{
    db::Params p;
    for (int c = 0; c < int(t.columns.size()); ++c) {
        const QString key = QStringLiteral("c%1").arg(c);
        // A null is passed on as a null and not read as a number or text, so an unset date isn't
        // turned into an empty string.
        if (row.isNull(c)) {
            p.insert(key, QVariant());
            continue;
        }
        switch (t.columns[c].kind) {
        case Integer:
        case Boolean:
        case Generated:
            // Generated keys are copied with their values, so a row keeps the number it had in the
            // source.
            p.insert(key, row.integer(c));
            break;
        case Float:
        case Money:
            // As stored: a server's numeric(19,4) keeps every value a file holds to four places.
            p.insert(key, row.number(c));
            break;
        default:
            p.insert(key, row.text(c));
        }
    }
    return p;
}

// Copies the rows of one table in batches, checks the count, and on a server moves the key
// sequence on. The target table must exist and be empty, or the counts won't agree.
void copyTable(const Table &t, const db::Database &from, db::Database &to)
{
    QStringList names, params;
    for (int c = 0; c < int(t.columns.size()); ++c) {
        names << q(t.columns[c].name);
        params << QStringLiteral(":c%1").arg(c);
    }
    const QString insert = QStringLiteral("insert into %1 (%2) values(%3)")
                               .arg(q(t.name), names.join(u','), params.join(u','));
    QList<db::Params> batch;
    auto flush = [&] {
        to.execEach(insert, batch);
        batch.clear();
    };
    // In the order the rows were written, which the commands' lists follow.
    const QString select = QStringLiteral("select %1 from %2 order by %3")
                               .arg(names.join(u','), q(t.name), rowOrderKey(from, QString::fromUtf8(t.name)));
    from.forEach(select, {}, [&](const db::RowView &row) {
        batch << rowParams(t, row);
        // Batches keep a large table from being held in memory as a whole: 2500 rows go as 1000,
        // 1000 and, through the last flush, 500.
        if (batch.size() >= 1000)
            flush();
    });
    flush();
    const QString count = QStringLiteral("select count(*) from %1").arg(q(t.name));
    // Both sides are counted afresh, so a row lost on the way stops the copy before its commit.
    const qint64 had = from.scalar(count).toLongLong();
    const qint64 has = to.scalar(count).toLongLong();
    if (had != has)
        throw db::Error(QStringLiteral("%1: %2 rows copied of %3").arg(QString::fromUtf8(t.name)).arg(has).arg(had));
    if (!to.isServer())
        return;  // a file's generated keys follow the largest one by themselves
    for (const Column &c : t.columns) {
        if (c.kind != Generated)
            continue;
        // The next generated key follows the largest one copied.
        to.scalar(QStringLiteral("select setval(pg_get_serial_sequence(:t, :c), "
                                 "coalesce((select max(%1) from %2), 0) + 1, false)")
                      .arg(q(c.name), q(t.name)),
                  {{QStringLiteral("t"), QStringLiteral("\"%1\"").arg(QString::fromUtf8(t.name))},
                   {QStringLiteral("c"), QString::fromUtf8(c.name)}});
    }
}

}  // namespace

// Copies the record tables into an empty database, whichever of the two is a file or a server. All
// three checks come before the first write, so a refusal leaves the target untouched. The fixed
// rows are not inserted, since they arrive with the source's own.
void copyDatabase(const db::Database &from, db::Database &to)
{
    const QStringList missing = missingTables(from);
    if (!missing.isEmpty())
        throw db::Error(QStringLiteral("源数据库不是本系统的数据库，缺少：%1").arg(missing.join(QStringLiteral("、"))));
    const int version = from.schemaVersion();
    // The versions must be equal: the source is read-only here and can't be upgraded first, and
    // the selects name the columns of today's layout.
    if (version != currentVersion())
        throw db::Error(QStringLiteral("源数据库的版本（%1）与本程序（%2）不同").arg(version).arg(currentVersion()));
    const QStringList present = presentRecordTables(to);
    // A single record table already there is enough to refuse, so the copy doesn't mix with
    // another database's rows.
    if (!present.isEmpty())
        throw db::Error(QStringLiteral("目标数据库不是空的，已有：%1").arg(present.join(QStringLiteral("、"))));
    db::Transaction tx(to);
    // The unique indexes exist before the rows arrive, so a duplicate card number in the source
    // makes the copy fail instead of passing unnoticed.
    createTables(to);
    for (const Table &t : tables())
        if (!scratch(t))
            copyTable(t, from, to);
    // The later steps' indexes, as a new database gets them; the copied
    // rows are already what the steps would make of them.
    upgrade(to);
    tx.commit();
}

// Sets up a new database on a server, refusing if any record table is already there; the server's
// database itself must exist, as this only connects to it.
void createOnServer(const QString &conninfo, const QString &superUserPassword)
{
    db::Database d;
    d.openServer(conninfo);
    const QStringList present = presentRecordTables(d);
    if (!present.isEmpty())
        throw db::Error(QStringLiteral("数据库不是空的，已有：%1").arg(present.join(QStringLiteral("、"))));
    create(d, superUserPassword);
}

// Connects, checks and upgrades, and returns the message to show, or nothing when db is ready.
// Database errors are turned into messages; other exceptions pass through.
std::optional<QString> openServer(db::Database &db, const QString &conninfo)
{
    const QString head = QStringLiteral("数据库不能打开，程序将退出。\n");
    try {
        db.openServer(conninfo);
    } catch (const db::Error &e) {
        // libpq indents its hint with a tab.
        return head + QStringLiteral("不能连接数据库服务器 %1：").arg(db::serverDisplayName(conninfo))
               + e.text().replace(u'\t', QString());
    }
    // A second try block, because from here on a connection is open: each failure in it closes db
    // before returning.
    try {
        if (!missingTables(db).isEmpty()) {
            db.close();
            return head + QStringLiteral("服务器上的数据库不是本系统的数据库。");
        }
        const int version = db.schemaVersion();
        // Tested before upgrade(), as this program doesn't know a newer layout. An older or equal
        // version goes on.
        if (version > currentVersion()) {
            db.close();
            return head + QStringLiteral("服务器上的数据库版本（%1）比本程序（%2）新，请使用新版本的程序。")
                              .arg(version)
                              .arg(currentVersion());
        }
        upgrade(db);
    } catch (const db::Error &e) {
        db.close();
        return head + QStringLiteral("服务器上的数据库不能使用：") + e.text();
    }
    return std::nullopt;
}

// Makes a new data file with its tables and fixed rows. The path must be free, so an existing file
// is not overwritten.
void createFile(const QString &path, const QString &key, const QString &superUserPassword)
{
    if (QFileInfo::exists(path))
        throw db::Error(QStringLiteral("file exists: %1").arg(path));
    db::Database d;
    d.create(path, key);
    create(d, superUserPassword);
    d.close();
}

}  // namespace schema
