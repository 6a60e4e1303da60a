/*
 * Loads an import file into memory as sheets of rows of cells, whatever its format. read looks at
 * the first bytes, and if need be at the suffix, and passes the path to readXlsx, readXls or
 * readCsv. Each reader returns a complete Book or nothing: the first sheet, cell or index it
 * cannot take drops what was read so far and puts an operator message in error. The .xlsx path
 * gathers sheet names, shared strings and date styles first, because readSheet resolves its cells
 * through them. Row and column positions are kept by filling gaps with empty rows and cells.
 */
#include "core/Workbook.h"

#include "core/Numbers.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>

namespace workbook {

QStringList Book::sheetNames() const
{
    QStringList out;
    for (const Sheet &s : sheets)
        out << s.name;
    return out;
}

// A number is formatted from its double; the digits kept in c.text are not used here. A text of
// blanks only comes out empty, like an empty cell.
QString textOf(const Cell &c)
{
    switch (c.kind) {
    case Cell::Empty: return {};
    case Cell::Number: return num::shortest(c.number);
    case Cell::Text: return c.text.trimmed();
    }
    return {};
}

namespace {

QString notFound(const QString &path) { return QStringLiteral("找不到文件“%1”！").arg(path); }

QString notAWorkbook(const QString &path)
{
    return QStringLiteral("无法读取文件“%1”，它不是有效的Excel（.xls）工作簿！").arg(path);
}

// A compound file the .xls reader cannot take (an Excel 5/95 workbook, a
// damaged or unusual one): say so, and how to get it in.
QString xlsReaderCannot(const QString &path)
{
    return QStringLiteral("本程序的.xls读取器无法打开文件“%1”（它可能是较早版本的Excel格式）。"
                          "请在Excel或WPS中将它另存为.xlsx工作簿后再导入。")
        .arg(path);
}

QString brokenXlsx(const QString &path, const QString &what)
{
    return QStringLiteral("无法读取文件“%1”，它不是完整的.xlsx工作簿（%2）！").arg(path, what);
}

// Callers may pass a null error when they only want to know whether the read worked.
void fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// ---- .xlsx -----------------------------------------------------------------

struct Zip {
    // Owns the archive handle, so every early return in readXlsx closes it. zip_discard closes
    // without writing anything back. Don't copy a Zip: two owners would discard the same handle
    // twice.
    zip_t *z = nullptr;
    ~Zip()
    {
        if (z)
            zip_discard(z);
    }
    // The member's bytes; nothing when it is not there or cannot be read.
    std::optional<QByteArray> file(const QString &name) const
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        // The name matches regardless of case, as some writers vary it. The size must be known,
        // since the buffer below is allocated from it.
        if (zip_stat(z, n.constData(), ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        zip_file_t *f = zip_fopen(z, n.constData(), ZIP_FL_NOCASE);
        if (!f)
            return std::nullopt;
        QByteArray out;
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(f, out.data(), st.size);
        zip_fclose(f);
        // A short read counts as a failure, otherwise the tail of the buffer would hold bytes that
        // never came from the archive.
        if (got < 0 || zip_uint64_t(got) != st.size)
            return std::nullopt;
        return out;
    }
};

// "B12" -> column 1 (0-based); -1 when there are no letters.
int columnOf(QStringView ref)
{
    // Letters are base 26 digits running from 1 to 26, so there is no zero digit. "AA7" gives 1,
    // then 1 * 26 + 1 = 27, and returns 26, the column right after Z at 25. The row digits end the
    // loop.
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            col = col * 26 + (ch.unicode() - 'A' + 1);
        else if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            col = col * 26 + (ch.unicode() - 'a' + 1);
        else
            break;
        ++letters;
    }
    return letters ? col - 1 : -1;
}

// Text of an <si> or <is>: every <t>, phonetic runs left out.
QString richText(QXmlStreamReader &x)
{
    // The reader must stand on the opening <si> or <is>. The name is copied because the reader's
    // own view of it changes with the next readNext. On return the reader stands on the matching
    // end tag, so the caller's loop goes on with the next element.
    const QString end = x.name().toString();
    QString out;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            // phonetic counts open <rPh> elements, and a <t> inside one is a reading aid that
            // would otherwise be appended to the text. readElementText also consumes the closing
            // </t>.
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && !phonetic)
                out += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return out;
}

// A format code shows a date when it has y, m, d (or h, s) outside quotes,
// escapes and brackets.
bool dateCode(const QString &code)
{
    // "[Red]0.00" is no date because its d sits in brackets, and 0"d" is none because its d is
    // quoted. "[h]:mm" is one through the m after the bracket.
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*'))
            ++i;
        else if (c == QLatin1Char('['))
            ++bracket;
        else if (c == QLatin1Char(']'))
            bracket = qMax(0, bracket - 1);
        else if (!bracket && QStringLiteral("yYmMdDhHsS").contains(c))
            return true;
    }
    return false;
}

// Asked only for ids that have no format code in styles.xml; a code given there wins. Both ends of
// each range count, so 14 and 22 are dates and 23 is not.
bool builtinDate(int id) { return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58); }

// Which cell styles show dates.
QList<bool> dateStyles(const QByteArray &styles)
{
    // The result has one entry per <xf> of cellXfs, in file order, because a cell's s attribute is
    // an index into that list. The number formats stand before cellXfs in a styles part, so codes
    // is filled by the time an <xf> looks up its id.
    QHash<int, QString> codes;
    QList<bool> out;
    QXmlStreamReader x(styles);
    // <xf> elements also occur under cellStyleXfs. Counting those would shift the indexes and turn
    // the wrong cells into dates.
    bool inXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                             x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (inXfs && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                out << (codes.contains(id) ? dateCode(codes.value(id)) : builtinDate(id));
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        }
    }
    return out;
}

QString serialDate(double serial, bool base1904)
{
    // Day 60 of the 1900 system is the 29 February 1900 that never was; from
    // day 61 on, counting from 30 December 1899 gives the right day.
    const QDate base = base1904 ? QDate(1904, 1, 1) : (serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    // The fraction is the time of day and is dropped: 45292.75 gives 2024-01-01. Serial 61 counts
    // from 30 December 1899 and gives 1900-03-01, while serial 1 counts from the 31st and gives
    // 1900-01-01.
    return base.addDays(qint64(std::floor(serial))).toString(QStringLiteral("yyyy-MM-dd"));
}

// Turns a relationship target into a name inside the zip, where names have no leading slash.
// "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml" only
// loses its slash.
QString resolveTarget(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString t = target;
    while (t.startsWith(QStringLiteral("../")))
        t = t.mid(3);
    return t.startsWith(QStringLiteral("xl/")) ? t : QStringLiteral("xl/") + t;
}

std::optional<QList<QList<Cell>>> readSheet(const QByteArray &xml, const QStringList &shared,
                                            const QList<bool> &dates, bool base1904)
{
    // Rows come out as long as their last filled cell, so they can differ in length. Nothing is
    // returned when the XML is broken or a shared string index is out of range.
    QList<QList<Cell>> rows;
    QXmlStreamReader x(xml);
    int rowIndex = -1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            // Row numbers in the file start at 1 and may skip empty rows. A row 5 right after row
            // 1 gets index 4, and the loop below adds rows 2 to 4 as empty ones. Without a usable
            // number the row follows the previous one.
            rowIndex = r > 0 ? r - 1 : rowIndex + 1;
            while (rows.size() <= rowIndex)
                rows.append(QList<Cell>());
        } else if (x.name() == QLatin1String("c") && rowIndex >= 0) {
            QList<Cell> &row = rows[rowIndex];
            const auto a = x.attributes();
            // A cell without a reference goes right after the last one stored in its row.
            int col = columnOf(a.value(QLatin1String("r")));
            if (col < 0)
                col = int(row.size());
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString v;
            bool haveValue = false;
            Cell cell;
            // Reads on to the closing </c>, because the value, inline text and formula are
            // children that may come in varying combinations. The type is only applied once they
            // are known.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("v")) {
                    v = x.readElementText();
                    haveValue = true;
                } else if (x.name() == QLatin1String("is")) {
                    cell = Cell::ofText(richText(x));
                } else if (x.name() == QLatin1String("f")) {
                    // The formula's own text is passed over; what counts is the result stored in
                    // <v>.
                    x.skipCurrentElement();
                }
            }
            if (type == QLatin1String("inlineStr")) {
                // set above
            } else if (!haveValue) {
                // A cell with only a format has no <v>. It is not stored, and if a later column is
                // filled the padding below puts an empty cell in its place.
                continue;
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = v.toInt(&ok);
                // A bad index refuses the whole sheet rather than importing a wrong or missing
                // text. When the workbook has no shared strings, every such index fails here.
                if (!ok || i < 0 || i >= shared.size())
                    return std::nullopt;
                cell = Cell::ofText(shared.at(i));
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                cell = Cell::ofText(v);
            } else if (type == QLatin1String("b")) {
                // A boolean becomes the number 1 or 0.
                cell = Cell::ofNumber(v.toDouble(), v);
            } else {
                // Plain numbers, with type "n" or none. Only here does the style matter: a date
                // style turns the serial into text, other numbers keep their stored digits beside
                // the double, and a value that does not parse stays as text.
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (!ok)
                    cell = Cell::ofText(v);
                else if (style >= 0 && style < dates.size() && dates.at(style))
                    cell = Cell::ofText(serialDate(d, base1904));
                else
                    cell = Cell::ofNumber(d, v);
            }
            // Pads up to the column, so that a C cell in a row holding only A leaves B empty and
            // lands at index 2.
            while (row.size() <= col)
                row.append(Cell());
            row[col] = cell;
        }
    }
    // A cut-off document also ends up here, so a half-read sheet is not taken for a short one.
    if (x.hasError())
        return std::nullopt;
    return rows;
}

}  // namespace

std::optional<Book> readXlsx(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path)) {
        fail(error, notFound(path));
        return std::nullopt;
    }
    Zip zip;
    int code = 0;
    zip.z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip.z) {
        fail(error, brokenXlsx(path, QStringLiteral("不是zip格式")));
        return std::nullopt;
    }
    // Only this part is required at this point. Without relationships, shared strings or styles
    // the reading goes on with empty tables.
    const auto wb = zip.file(QStringLiteral("xl/workbook.xml"));
    if (!wb) {
        fail(error, brokenXlsx(path, QStringLiteral("缺少xl/workbook.xml")));
        return std::nullopt;
    }
    // Relationship ids to sheet files.
    QHash<QString, QString> targets;
    if (const auto rels = zip.file(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader x(*rels);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship"))
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(),
                               resolveTarget(x.attributes().value(QLatin1String("Target")).toString()));
        }
    }
    struct SheetRef {
        QString name, file;
    };
    QList<SheetRef> refs;
    bool base1904 = false;
    {
        QXmlStreamReader x(*wb);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const auto v = x.attributes().value(QLatin1String("date1904"));
                base1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                QString rid;
                // name() is the local part without its prefix, so r:id matches while the separate
                // sheetId attribute does not.
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))  // r:id in any prefix
                        rid = a.value().toString();
                // Without a matching relationship the file is guessed from the position: the first
                // sheet is sheet1.xml, the second sheet2.xml.
                const QString file = targets.value(rid, QStringLiteral("xl/worksheets/sheet%1.xml").arg(refs.size() + 1));
                refs.append({x.attributes().value(QLatin1String("name")).toString(), file});
            }
        }
        if (x.hasError()) {
            fail(error, brokenXlsx(path, x.errorString()));
            return std::nullopt;
        }
    }
    QStringList shared;
    if (const auto ss = zip.file(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(*ss);
        while (!x.atEnd()) {
            x.readNext();
            // Each <si> adds one entry, even an empty one, since cells refer to these texts by
            // position.
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared << richText(x);
        }
    }
    QList<bool> dates;
    if (const auto st = zip.file(QStringLiteral("xl/styles.xml")))
        dates = dateStyles(*st);

    // Sheets are read last, when shared, dates and base1904 are complete. One missing or
    // unreadable sheet fails the whole book.
    Book book;
    for (const SheetRef &ref : refs) {
        const auto xml = zip.file(ref.file);
        if (!xml) {
            fail(error, brokenXlsx(path, QStringLiteral("缺少工作表“%1”").arg(ref.name)));
            return std::nullopt;
        }
        auto rows = readSheet(*xml, shared, dates, base1904);
        if (!rows) {
            fail(error, brokenXlsx(path, QStringLiteral("工作表“%1”无法读取").arg(ref.name)));
            return std::nullopt;
        }
        book.sheets.append({ref.name, std::move(*rows)});
    }
    return book;
}

// ---- .xls ------------------------------------------------------------------

namespace {
// Closes the FreeXL handle on every way out of readXls, and like Zip must have a single owner.
struct XlsHandle {
    const void *h = nullptr;
    ~XlsHandle()
    {
        if (h)
            freexl_close(h);
    }
};
}  // namespace

std::optional<Book> readXls(const QString &path, QString *error)
{
    XlsHandle x;
    const QByteArray name = QFile::encodeName(path);
    const int rc = freexl_open(name.constData(), &x.h);
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_FILE_NOT_FOUND) {
            fail(error, notFound(path));
        } else {
            // A compound file is a workbook the reader does not know; anything else is no workbook.
            QFile f(path);
            // If the file can't be opened, head stays empty and the message says it is no
            // workbook. The length 8 is given so that the comparison covers exactly these bytes.
            const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray();
            fail(error, head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) ? xlsReaderCannot(path)
                                                                                  : notAWorkbook(path));
        }
        return std::nullopt;
    }
    unsigned int info = 0;
    // Tested before any cell is touched, so the operator hears about the password instead of a
    // general reader failure.
    if (freexl_get_info(x.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        fail(error, QStringLiteral("文件“%1”有密码保护，无法读取！").arg(path));
        return std::nullopt;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        fail(error, xlsReaderCannot(path));
        return std::nullopt;
    }
    Book book;
    for (unsigned int i = 0; i < sheets; ++i) {
        Sheet sheet;
        const char *s = nullptr;
        if (freexl_get_worksheet_name(x.h, (unsigned short)i, &s) == FREEXL_OK && s)
            sheet.name = QString::fromUtf8(s);
        unsigned int rows = 0;
        unsigned short cols = 0;
        // The order matters: dimensions and cell values refer to the active sheet, so it has to be
        // selected first.
        if (freexl_select_active_worksheet(x.h, (unsigned short)i) != FREEXL_OK
            || freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK) {
            fail(error, xlsReaderCannot(path));
            return std::nullopt;
        }
        for (unsigned int r = 0; r < rows; ++r) {
            QList<Cell> row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK) {
                    fail(error, xlsReaderCannot(path));
                    return std::nullopt;
                }
                // FreeXL hands dates and times over as text, so no serial conversion is needed
                // here. Other cell types become an empty cell, which keeps the columns aligned;
                // every row has exactly cols cells.
                switch (v.type) {
                case FREEXL_CELL_INT: row << Cell::ofNumber(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: row << Cell::ofNumber(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: row << Cell::ofText(QString::fromUtf8(v.value.text_value)); break;
                default: row << Cell{}; break;
                }
            }
            sheet.rows << row;
        }
        book.sheets << sheet;
    }
    return book;
}

// ---- CSV -------------------------------------------------------------------

QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Text in GBK rarely forms valid UTF-8, so a decoding error is the sign to try the other
    // encoding. A byte order mark still present is cut off, or it would stick to the first field.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    QStringDecoder gbk("GB18030");  // a superset of GBK
    // Whether Qt knows GB18030 depends on how it was built; if it doesn't, the system's encoding
    // is used.
    return gbk.isValid() ? gbk.decode(bytes) : QString::fromLocal8Bit(bytes);
}

QList<QList<Cell>> parseCsv(const QString &text)
{
    QList<QList<Cell>> rows;
    QList<Cell> row;
    QString field;
    // quoted is true between the quotes, fieldStarted once a field has an opening quote or a
    // character, and any once something was read since the last line end. The line a,"b,""c"""
    // gives the two fields a and b,"c".
    bool quoted = false, fieldStarted = false, any = false;
    auto endField = [&] {
        row << (field.isEmpty() ? Cell() : Cell::ofText(field));
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        rows << row;
        row.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        any = true;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one; a single quote ends the quoting.
                // Commas and line breaks in between belong to the field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CR LF pair is one line end; taken singly it would add an empty row after each
            // line. A blank line gives a row of one empty cell.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            any = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Stores a last line that has no line end. After a final line end nothing is pending, so no
    // extra row appears, and an empty text gives no rows.
    if (any || !field.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

std::optional<Book> readCsv(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.exists()) {
        fail(error, notFound(path));
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("无法打开文件“%1”：%2").arg(path, f.errorString()));
        return std::nullopt;
    }
    Book book;
    // completeBaseName drops only the last suffix, so "stock.may.csv" names the sheet "stock.may".
    book.sheets.append({QFileInfo(path).completeBaseName(), parseCsv(decodeText(f.readAll()))});
    return book;
}

std::optional<Book> read(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.exists()) {
        fail(error, notFound(path));
        return std::nullopt;
    }
    QByteArray head;
    // A file that exists but can't be opened leaves head empty, so the suffix picks the reader,
    // and that reader reports the failure.
    if (f.open(QIODevice::ReadOnly))
        head = f.read(8);
    f.close();
    // Contents go before the name: a zip called "goods.csv" is still read as .xlsx.
    if (head.startsWith("PK\x03\x04"))
        return readXlsx(path, error);
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return readXls(path, error);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return readCsv(path, error);
    return readXls(path, error);  // names what it cannot read
}

}  // namespace workbook
