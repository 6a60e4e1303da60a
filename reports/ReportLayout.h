#pragma once
// Printed reports and receipts: a document of bands (title lines, column
// header, detail rows, summary lines) on a page given in millimetres, laid out
// and painted with QPainter onto a QPrinter (paper, PDF or the preview).
//
// A receipt:
//     report::Document r = report::receipt58(lines.size());
//     r.title = {report::Line::centred(shop, 11, true), report::Line::centred("销 售 单"),
//                report::Line::rule(), report::Line::left("会员姓名：…"), …};
//     r.columns = {{"消费项目", 0, Qt::AlignLeft}, {"数量", 9, Qt::AlignRight}, …};
//     r.rows = …;               // one QStringList per line
//     r.summary = {report::Line::rule(), report::Line::row({"合计：", "3", "120.00"}), …};
//     report::preview(r, parent);   // or report::renderPdf(r, file)

#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace report {

// The font of printed and saved reports. Its character map gives every glyph
// one code point: with Noto Sans CJK the PDF text layer would read 无, 金, 面 …
// back as the Kangxi radicals that share their glyphs (U+2F00..), and a saved
// receipt could not be searched for "金额".
inline const QString kFontFamily = QStringLiteral("WenQuanYi Micro Hei");

// A line of the title band or the summary.
struct Line {
    enum class Kind { Text, Rule, Cells, Space, Image };
    Kind kind = Kind::Text;
    QString text;                          // Text: the line, aligned by align
    QString right;                         // Text: a second text at the right end
    Qt::Alignment align = Qt::AlignLeft;
    double pointSize = 0;                  // 0: the document's body size
    bool bold = false;
    QStringList cells;                     // Cells: one text per column, under the columns
    double heightMm = 0;                   // Space: its height; others: 0 = from the font
    QImage image;                          // Image: scaled into the page width, centred
    bool dotted = false;                   // Rule: dotted instead of solid

    static Line left(const QString &t, double pt = 0, bool bold = false);
    static Line centred(const QString &t, double pt = 0, bool bold = false);
    static Line leftRight(const QString &left, const QString &right, double pt = 0);
    static Line rule();
    static Line dottedRule();
    static Line row(const QStringList &c, bool bold = false);
    static Line space(double mm);
    // A picture (a chart) as wide as the page allows, heightMm tall at most
    // (0: what is left of the page).
    static Line picture(const QImage &image, double heightMm = 0);
};

struct Column {
    QString title;
    double widthMm = 0;                    // 0: shares the free width by its content
    Qt::Alignment align = Qt::AlignLeft;   // of the detail cells; titles are centred
};

struct Document {
    QString name;                          // job and window title
    QSizeF pageMm{210, 297};               // width × height, portrait
    QMarginsF marginsMm{12, 12, 12, 12};   // left, top, right, bottom
    QString fontFamily = kFontFamily;
    double bodyPt = 9;
    QList<Line> title;                     // printed once, at the top of page 1
    QList<Column> columns;                 // no columns: no table
    QList<QStringList> rows;               // detail rows, one text per column
    QList<Line> summary;                   // after the last row
    double rowHeightMm = 0;                // 0: from the font
    bool grid = true;                      // cell lines around header and rows
    bool repeatHeader = true;              // column header again on every page
    bool pageNumbers = true;               // "第 n 页 / 共 m 页" at the foot
    int copies = 1;
    // Painting many pages: called before each page (0-based, of total); false
    // stops, and a job on a real printer is aborted.
    std::function<bool(int page, int total)> progress;
};

// A list report on A4 (statistics).
Document a4List(const QString &name, bool landscape = false);
// The 58 mm receipt: length 66 + 6 per detail line, margins left and bottom 5,
// top and right 3, no grid, detail rows 6 mm high.
Document receipt58(int detailLines);
double receiptLengthMm(int detailLines);
// A receipt of fixed length with equal margins (recharge receipts: 76.7, 3).
Document receiptFixed(double lengthMm, double marginMm);

// Page set-up of a printer for a document: custom page size and margins.
void setUpPrinter(QPrinter &printer, const Document &doc);
// Only the report's paper, orientation and margins: after the printer set-up
// dialog, which offers the printer's default paper, the report keeps its own.
void applyPage(QPrinter &printer, const Document &doc);
// Number of pages the document takes on the printer's page.
int pageCount(const Document &doc, QPrinter &printer);
// Paints every page onto a printer that is already set up (the preview's
// paint request, a real printer, a PDF file).
void paint(const Document &doc, QPrinter &printer);

// Writes the document to a PDF file; false when the file cannot be written.
bool renderPdf(const Document &doc, const QString &path);

// Shows the document in the print preview (TVarnPreview), modal; the preview
// is destroyed when it closes.
void preview(const Document &doc, QWidget *parent = nullptr);
// Test hook: while set, preview() hands the document over instead of opening
// a window. Pass an empty function to restore.
void setPreviewHook(std::function<void(const Document &)> hook);

}  // namespace report
