// "导入会员" from .xlsx, .xls and CSV (UTF-8 and GBK), and the workbook reader
// it shares with the goods import.

#include "core/MemberRoster.h"
#include "core/Workbook.h"
#include "goods/Catalogue.h"
#include "goods/GoodsImport.h"
#include "members/MemberImport.h"
#include "tests/TestSupport.h"

#include <QtTest>
#include <xlsxwriter.h>

namespace {

// FIXTURES is a string literal set by the build and joined to "/" at compile time. Fixture names
// must stay Latin-1.
QString fixture(const char *name) { return QStringLiteral(FIXTURES "/") + QString::fromLatin1(name); }
const QString kOp = QStringLiteral("超级用户");
// A fixed clock handed to the import, which keeps expected dates stable: the joining date is
// stored as 2026-03-05 00:00:00, without the 10:30.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30));

qint64 count(db::Database &db, const QString &sql) { return db.scalar(sql).toLongLong(); }

// Goes through textOf(), so number and date cells are compared by the text they read as, whatever
// their kind.
QStringList texts(const QList<workbook::Cell> &row)
{
    QStringList out;
    for (const workbook::Cell &c : row)
        out << workbook::textOf(c);
    return out;
}

}  // namespace

// Each test that needs a database makes its own, so no rows carry over between tests or data rows.
// Nothing here opens a window, hence the guiless main.
class TestMemberImport : public QObject {
    Q_OBJECT
private slots:
    void importsEveryFormat_data();
    void importsEveryFormat();
    void badFileImportsNothing_data();
    void badFileImportsNothing();
    void readerTakesWhatSpreadsheetProgramsWrite();
    void compoundFileTheXlsReaderCannotOpen();
    void goodsImportReadsXlsx();
    void shippedTemplate();
};

void TestMemberImport::importsEveryFormat_data()
{
    // The four files must meet one set of expectations, so a difference between the readers shows
    // up as a failure of that format alone.
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << fixture("good.xlsx");
    QTest::newRow("xls") << fixture("good.xls");
    QTest::newRow("csv utf-8") << fixture("good_utf8.csv");
    QTest::newRow("csv gbk") << fixture("good_gbk.csv");
}

void TestMemberImport::importsEveryFormat()
{
    QFETCH(QString, file);
    TestDatabase t;
    db::Database &db = t.db();
    MemberRoster &roster = MemberRoster::of(db);
    // Loaded before the import on purpose: the new members can then appear in the roster only if
    // the import's change reaches it, not through a late first load.
    roster.ensureLoaded();
    QList<int> progress;
    // Packs both callback numbers into one: step 1 of 3 gives 1 * 10 + 3 = 13, then 23 and 33. The
    // comparison thus checks the order, the total and that each member is reported once.
    const Outcome o = memberimport::importFile(db, file, kOp, [&](int done, int total) { progress << done * 10 + total; }, kNow);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(o.notice.text, QStringLiteral("成功导入3名会员！"));
    QCOMPARE(progress, (QList<int>{13, 23, 33}));

    // Leaves out the walk-in card 0000 and sorts by card, so rows 0, 1 and 2 are 1001, 1002 and
    // 1003.
    const db::Rows m = db.query(
        "select [会员卡号],[会员姓名],[会员卡等级],[优惠方式],[会员积分],[卡内余额],[性别],[出生日期],[生日格式],"
        "[联系电话],[电子邮件],[证件类型],[证件号码],[联系地址],[单位职业],[其它信息],[介绍人],[是否永久],[有效日期],"
        "[备注],[加入日期],[当前状态],[自动升级],[会员折扣] from [会员信息] where [会员卡号]<>'0000' order by [会员卡号]");
    QCOMPARE(m.count(), 3);
    // Every column as typed; the 18-digit document number stays its digits.
    QCOMPARE((QStringList{m.text(0, "会员卡号"), m.text(0, "会员姓名"), m.text(0, "会员卡等级"), m.text(0, "优惠方式"),
                          m.text(0, "会员积分"), m.text(0, "卡内余额"), m.text(0, "性别"), m.text(0, "出生日期"),
                          m.text(0, "生日格式"), m.text(0, "联系电话"), m.text(0, "电子邮件"), m.text(0, "证件类型"),
                          m.text(0, "证件号码"), m.text(0, "联系地址"), m.text(0, "单位职业"), m.text(0, "其它信息"),
                          m.text(0, "是否永久"), m.text(0, "有效日期"), m.text(0, "备注"), m.text(0, "加入日期"),
                          m.text(0, "当前状态"), m.text(0, "自动升级")}),
             (QStringList{"1001", "王芳", "普通会员", "不优惠", "120", "300", "女", "1990-03-07 00:00:00", "03-07",
                          "13800000001", "wf@example.com", "身份证", "110101199003070021", "北京路1号", "未填",
                          "带'引号", "1", "2027-12-31 00:00:00", "老客户", "2026-03-05 00:00:00", "可用", "1"}));
    // Empty cells take the add dialog's defaults; the introducer is kept.
    QCOMPARE((QStringList{m.text(1, "会员卡等级"), m.text(1, "会员积分"), m.text(1, "性别"), m.text(1, "生日格式"),
                          m.text(1, "单位职业"), m.text(1, "介绍人"), m.text(1, "是否永久"), m.text(1, "卡内余额")}),
             (QStringList{"普通会员", "0", "男", "00-00", "教师", "1001", "0", "0"}));
    // Empty dates are stored as NULL rather than as a default date, although 生日格式 does get its
    // default 00-00.
    QVERIFY(m.value(1, "有效日期").isNull());
    QVERIFY(m.value(1, "出生日期").isNull());
    // A card number typed as a number cell.
    QCOMPARE(m.text(2, "会员卡号"), QStringLiteral("1003"));

    // The deposit is booked as a recharge; every member gets his birthday reminder.
    const db::Rows r = db.query("select [会员卡号],[交费金额],[实际到账],[充值类型],[付款方式],[操作员] from [会员充值]");
    // One row for three members: 1001 brings a balance of 300, whereas 1002 has a balance of 0 and
    // books nothing.
    QCOMPARE(r.count(), 1);
    QCOMPARE((QStringList{r.text(0, "会员卡号"), r.text(0, "交费金额"), r.text(0, "实际到账"), r.text(0, "充值类型"),
                          r.text(0, "付款方式"), r.text(0, "操作员")}),
             (QStringList{"1001", "300", "300", "储值充值", "现金", kOp}));
    // Three, so 1002 gets a reminder too although it has no birth date.
    QCOMPARE(count(db, "select count(*) from [事件提醒] where [提醒方式]='5:生日提醒'"), 3);
    // The reminder holds month and day without a dash: birthday format 03-07 becomes 0307.
    QCOMPARE(db.scalar("select [提醒格式] from [事件提醒] where [会员卡号]='1001'").toString(), QStringLiteral("0307"));

    // The roster heard of it and shows them at once.
    QCOMPARE(roster.count(), 4);
    // The count of 4 is the three imported members plus the walk-in card.
    QCOMPARE(roster.string(roster.find(QStringLiteral("1002")), roster::Field::Name), QStringLiteral("李娜"));
}

void TestMemberImport::badFileImportsNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("op");
    // Rows in messages count from 1 with the header as row 1, and columns go by letter: row 3 is
    // the second member, and G is the seventh column.
    QTest::newRow("date that is no date")
        << fixture("bad_date.xlsx") << false << "第3行G列（出生日期）的“1990-13-45”不是日期，没有导入任何会员！" << kOp;
    QTest::newRow("card twice in the file")
        << fixture("duplicate_card.csv") << false << "第5行A列（会员卡号）的“1002”已存在，没有导入任何会员！" << kOp;
    // twice imports the file once beforehand, so its first member, in row 2, collides with the
    // stored 1001.
    QTest::newRow("card already a member")
        << fixture("good.xls") << true << "第2行A列（会员卡号）的“1001”已存在，没有导入任何会员！" << kOp;
    QTest::newRow("missing file") << fixture("absent.xlsx") << false
                                  << QStringLiteral("找不到文件“%1”！").arg(fixture("absent.xlsx")) << kOp;
    // A name made of a blank counts as no file chosen, not as a missing file.
    QTest::newRow("no file chosen") << " " << false << "请选择导入会员的文件！" << kOp;
    // Another caller than the member page: the command checks the grant itself.
    QTest::newRow("operator without 添加会员") << fixture("good.xlsx") << false << "对不起，您无权进行添加会员操作！"
                                             << "小王";
}

void TestMemberImport::badFileImportsNothing()
{
    QFETCH(QString, file);
    QFETCH(bool, twice);
    QFETCH(QString, message);
    QFETCH(QString, op);
    TestDatabase t;
    db::Database &db = t.db();
    db.exec("insert into [操作人员] ([操作人员],[操作密码]) values('小王','')");
    // An explicit 0 for 添加会员 refuses 小王. The other cases run as kOp, so this row does not affect
    // them.
    db.exec("insert into [工作人员操作权限] ([操作人员],[系统功能名称],[操作权限]) values('小王','添加会员',0)");
    // Runs before the counts are taken, which makes its members part of the baseline that the
    // failing import must leave untouched.
    if (twice)
        QVERIFY(memberimport::importFile(db, file, kOp, {}, kNow).ok);
    const qint64 members = count(db, "select count(*) from [会员信息]");
    const qint64 recharges = count(db, "select count(*) from [会员充值]");
    const qint64 reminders = count(db, "select count(*) from [事件提醒]");
    int announced = 0;
    // Connected after the setup, so it hears the failing import and not the inserts or the first
    // import. A refused file must not announce a change, or open lists would reload for nothing.
    connect(&db.changes(), &Changes::changed, this, [&] { ++announced; });
    const Outcome o = memberimport::importFile(db, file, op, {}, kNow);
    QVERIFY(!o.ok);
    QCOMPARE(o.notice.text, message);
    QCOMPARE(count(db, "select count(*) from [会员信息]"), members);
    QCOMPARE(count(db, "select count(*) from [会员充值]"), recharges);
    QCOMPARE(count(db, "select count(*) from [事件提醒]"), reminders);
    QCOMPARE(announced, 0);
    // Whichever check refuses the file, the connection must be left free for the next command.
    QVERIFY(!db.inTransaction());
}

void TestMemberImport::readerTakesWhatSpreadsheetProgramsWrite()
{
    // Inline and rich strings, a row left out, a 13-digit number, a date
    // serial under a built-in date style, a formula's value, several sheets.
    QString error;
    auto book = workbook::read(fixture("inline.xlsx"), &error);
    QVERIFY2(book, qPrintable(error));
    QCOMPARE(book->sheetNames(), (QStringList{"商品", "其它"}));
    const auto &rows = book->sheets[0].rows;
    // The left-out row is kept as an empty one, so a list index is always the sheet row minus 1.
    // The row numbers in import messages depend on that.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(texts(rows[0]), (QStringList{"商品条码", "日期"}));
    QVERIFY(rows[1].isEmpty());
    // The 13-digit number reads as plain digits without an exponent, the skipped third cell
    // becomes an empty text, and the formula cell gives its value.
    QCOMPARE(texts(rows[2]), (QStringList{"6901234567892", "2024-01-01", "", "公式"}));
    QCOMPARE(rows[2][0].kind, workbook::Cell::Number);
    // Blanks around a cell's text survive reading.
    QCOMPARE(book->sheets[1].rows[0][0].text, QStringLiteral(" 第二页 "));
    QCOMPARE(book->sheets[1].rows[0][1].number, 2.5);

    // A workbook written with shared strings and a custom date format.
    book = workbook::read(fixture("good.xlsx"), &error);
    QVERIFY2(book, qPrintable(error));
    QCOMPARE(book->sheetNames(), (QStringList{"会员信息", "说明"}));
    // Row index 1, column index 6 is cell G2, the birth date of the first member.
    QCOMPARE(workbook::textOf(book->sheets[0].rows[1][6]), QStringLiteral("1990-03-07"));
    QCOMPARE(workbook::textOf(book->sheets[1].rows[0][0]), QStringLiteral("第二张工作表不导入"));

    // CSV: quotes, doubled quotes, line breaks in a field, GBK.
    const auto csv = workbook::parseCsv(workbook::decodeText(
        QStringDecoder("GBK").isValid() ? QStringEncoder("GBK").encode(QStringLiteral("a,\"b,\"\"c\"\"\"\r\n\"多\n行\",\r\n"))
                                        : QByteArray()));
    QCOMPARE(csv.size(), 2);
    QCOMPARE(texts(csv[0]), (QStringList{"a", "b,\"c\""}));
    QCOMPARE(texts(csv[1]), (QStringList{"多\n行", ""}));
}

void TestMemberImport::compoundFileTheXlsReaderCannotOpen()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/old.xls";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The leading bytes lead the reader to advise saving as .xlsx instead of calling the file
    // invalid; the 1024 filler bytes behind them hold no workbook.
    f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1024, '\x07'));
    // Flushes the bytes to disk before the reader opens the same path.
    f.close();
    QString error;
    QVERIFY(!workbook::read(path, &error));
    QVERIFY2(error.contains(QStringLiteral("另存为.xlsx")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("不是有效")), qPrintable(error));
    // The goods import says the same.
    TestDatabase t;
    const Outcome o = goodsimport::importFile(t.db(), path, kOp);
    // The reader's text must arrive unchanged, so rewording it there alters what both imports tell
    // the operator.
    QCOMPARE(o.notice.text, error);
}

void TestMemberImport::goodsImportReadsXlsx()
{
    QTemporaryDir dir;
    // libxlsxwriter takes a char path, so the name is encoded for the file system here and decoded
    // again for the import.
    const QByteArray path = QFile::encodeName(dir.path() + "/goods.xlsx");
    lxw_workbook *wb = workbook_new(path.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "sheet1");
    const char *header[] = {"商品编号", "商品名称", "商品条码", "规格型号", "单位", "预售单价", "进货单价", "数量", "所属类别"};
    for (int c = 0; c < 9; ++c)
        worksheet_write_string(ws, 0, c, header[c], nullptr);
    worksheet_write_string(ws, 1, 0, "0701", nullptr);
    worksheet_write_string(ws, 1, 1, "洁面乳", nullptr);
    // A double holds whole numbers exactly up to 2^53, about 9.0e15, so this barcode keeps its 13
    // digits. It must come back as text without an exponent or decimals.
    worksheet_write_number(ws, 1, 2, 6901234567892.0, nullptr);
    // Columns 3, 4 and 6 stay empty in this row, and the import still has to accept it.
    worksheet_write_number(ws, 1, 5, 58.5, nullptr);
    worksheet_write_number(ws, 1, 7, 3, nullptr);
    worksheet_write_string(ws, 1, 8, "护肤品", nullptr);
    // Closing is what writes the file, so it must come before the import.
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

    TestDatabase t;
    const Outcome o = goodsimport::importFile(t.db(), QFile::decodeName(path), kOp);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    const auto g = goods::findByNumber(t.db(), QStringLiteral("0701"));
    QVERIFY(g);
    QCOMPARE(g->name, QStringLiteral("洁面乳"));
    QCOMPARE(g->barcode, QStringLiteral("6901234567892"));
}

void TestMemberImport::shippedTemplate()
{
    QString error;
    const auto book = workbook::read(QStringLiteral(MEMBER_TEMPLATE), &error);
    QVERIFY2(book, qPrintable(error));
    QCOMPARE(book->sheets.size(), 1);
    QCOMPARE(book->sheets[0].rows.size(), 1);
    // Ties the template to the code: a column added, renamed or moved in columns() needs the same
    // change in the template.
    QCOMPARE(texts(book->sheets[0].rows[0]), memberimport::columns());
    // The template itself imports nothing and is no error.
    TestDatabase t;
    // A sheet with nothing but its header passes as a success with a count of 0.
    const Outcome o = memberimport::importFile(t.db(), QStringLiteral(MEMBER_TEMPLATE), kOp, {}, kNow);
    QVERIFY2(o.ok, qPrintable(o.notice.text));
    QCOMPARE(o.notice.text, QStringLiteral("成功导入0名会员！"));
}

QTEST_GUILESS_MAIN(TestMemberImport)
#include "tst_memberimport.moc"
