/*
 * Turns a Document into pages: title lines, column header, rows and summary are measured, stacked
 * from the top and painted with QPainter. A Layout does the measuring in its constructor and
 * afterwards only paints the items it has placed. Counting, printing and PDF output each build
 * their own Layout from the printer's resolution and paint area, so the page must be set up on the
 * printer beforehand. The Line functions and document presets only fill in fields.
 */
#include "reports/ReportLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace report {

Line Line::left(const QString &t, double pt, bool bold)
{
    Line l;
    l.text = t;
    l.pointSize = pt;
    l.bold = bold;
    return l;
}

Line Line::centred(const QString &t, double pt, bool bold)
{
    Line l = left(t, pt, bold);
    l.align = Qt::AlignHCenter;
    return l;
}

Line Line::leftRight(const QString &leftText, const QString &right, double pt)
{
    Line l = Line::left(leftText, pt);
    l.right = right;
    return l;
}

Line Line::rule()
{
    Line l;
    l.kind = Kind::Rule;
    return l;
}

Line Line::dottedRule()
{
    Line l = rule();
    l.dotted = true;
    return l;
}

Line Line::row(const QStringList &c, bool bold)
{
    Line l;
    l.kind = Kind::Cells;
    l.cells = c;
    l.bold = bold;
    return l;
}

Line Line::picture(const QImage &image, double heightMm)
{
    Line l;
    l.kind = Kind::Image;
    l.image = image;
    l.heightMm = heightMm;
    return l;
}

Line Line::space(double mm)
{
    Line l;
    l.kind = Kind::Space;
    l.heightMm = mm;
    return l;
}

Document a4List(const QString &name, bool landscape)
{
    Document d;
    d.name = name;
    d.pageMm = landscape ? QSizeF(297, 210) : QSizeF(210, 297);
    d.marginsMm = QMarginsF(12, 12, 12, 12);
    d.bodyPt = 9;
    return d;
}

// Five detail lines give 66 + 6 × 5 = 96 mm; a negative count is taken as 0. The 6 must match
// rowHeightMm in receipt58, or the paper no longer grows in step with its rows.
double receiptLengthMm(int detailLines) { return 66.0 + 6.0 * std::max(0, detailLines); }

Document receipt58(int detailLines)
{
    Document d;
    d.pageMm = QSizeF(58, receiptLengthMm(detailLines));
    d.marginsMm = QMarginsF(5, 3, 3, 5);
    d.bodyPt = 8;
    d.rowHeightMm = 6;
    d.grid = false;
    d.repeatHeader = false;
    d.pageNumbers = false;
    return d;
}

// The row height stays 0 here, so rows take theirs from the font, unlike in receipt58.
Document receiptFixed(double lengthMm, double marginMm)
{
    Document d;
    d.pageMm = QSizeF(58, lengthMm);
    d.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    d.bodyPt = 8;
    d.grid = false;
    d.repeatHeader = false;
    d.pageNumbers = false;
    return d;
}

void setUpPrinter(QPrinter &printer, const Document &doc)
{
    applyPage(printer, doc);
    printer.setDocName(doc.name);
    printer.setCopyCount(std::max(1, doc.copies));
}

void applyPage(QPrinter &printer, const Document &doc)
{
    const bool landscape = doc.pageMm.width() > doc.pageMm.height();
    // QPageSize describes the upright paper and the orientation turns it, so a 297 × 210 page is
    // passed as 210 × 297 plus Landscape. A square page counts as portrait.
    const QSizeF portrait = landscape ? doc.pageMm.transposed() : doc.pageMm;
    QPageSize size;
    // A4 within 0.01 mm gets the named size. Other sizes ask for an exact match, so that receipt
    // paper is not replaced by a standard size close to it.
    if (qAbs(portrait.width() - 210) < 0.01 && qAbs(portrait.height() - 297) < 0.01)
        size = QPageSize(QPageSize::A4);
    else
        size = QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    const QPageLayout::Orientation o = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // With full page off, the painter's origin is the corner inside the margins, which is why the
    // layout can count from 0, 0.
    printer.setFullPage(false);
    if (!printer.setPageLayout(QPageLayout(size, o, doc.marginsMm, QPageLayout::Millimeter))) {
        // A printer with wider hardware margins: keep the paper, take its margins.
        printer.setPageSize(size);
        printer.setPageOrientation(o);
        printer.setPageMargins(doc.marginsMm, QPageLayout::Millimeter);
    }
}

namespace {

enum class Item { Title, Header, Row, Summary };

// One item on a page, with y and h in pixels from the top of the paint area. A header ignores its
// index, which is 0.
struct Placed {
    Item kind;
    int index;  // into title, rows or summary
    double y;
    double h;
};

struct Page {
    QList<Placed> items;
};

// Everything measured in device pixels of the printer.
class Layout {
public:
    Layout(const Document &doc, QPaintDevice *device, const QSizeF &area)
        : m_doc(doc), m_device(device), m_area(area)
    {
        // Pixels per millimetre: 600 dpi gives about 23.6. The padding and both passes below scale
        // by it, so it must be set first.
        m_mm = device->logicalDpiY() / 25.4;
        m_pad = (doc.grid ? 1.0 : 0.4) * m_mm;
        measureColumns();
        paginate();
    }

    const QList<Page> &pages() const { return m_pages; }

    // A size of 0 or less means the document's body size.
    QFont font(double pt = 0, bool bold = false) const
    {
        QFont f(m_doc.fontFamily);
        f.setPointSizeF(pt > 0 ? pt : m_doc.bodyPt);
        f.setBold(bold);
        return f;
    }
    // Measured against the printer, not the screen, so that the widths found here hold when the
    // text is painted.
    QFontMetricsF metrics(const QFont &f) const { return QFontMetricsF(f, m_device); }

    void paintPage(QPainter &p, int pageIndex) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        for (const Placed &it : m_pages.at(pageIndex).items) {
            switch (it.kind) {
            case Item::Title: paintLine(p, m_doc.title.at(it.index), it.y, it.h); break;
            case Item::Summary: paintLine(p, m_doc.summary.at(it.index), it.y, it.h); break;
            case Item::Header: paintHeader(p, it.y, it.h); break;
            case Item::Row: paintCells(p, m_doc.rows.at(it.index), font(), it.y, it.h, false); break;
            }
        }
        if (m_doc.pageNumbers) {
            // The same font that paginate used to size m_footer; the two must agree, or the page
            // number no longer fits the strip kept free for it.
            const QFont f = font(m_doc.bodyPt - 1);
            p.setFont(f);
            p.setPen(Qt::black);
            const QString t = QStringLiteral("第 %1 页 / 共 %2 页").arg(pageIndex + 1).arg(m_pages.size());
            p.drawText(QRectF(0, m_area.height() - m_footer, m_area.width(), m_footer),
                       Qt::AlignHCenter | Qt::AlignBottom, t);
        }
    }

private:
    // Height of a title or summary line in pixels. paginate reserves it and paintLine gets it back
    // as h, so a change to how a kind is drawn must be matched here.
    double lineHeight(const Line &l) const
    {
        switch (l.kind) {
        case Line::Kind::Space: return l.heightMm * m_mm;
        case Line::Kind::Rule: return 2.0 * m_mm;
        case Line::Kind::Cells: return rowHeight();
        case Line::Kind::Image: {
            if (l.image.isNull())
                return 0;
            // An 800 × 400 picture on a page 1000 pixels wide wants 1000 × 400 / 800 = 500. The
            // limit, heightMm or else 80% of the area's height, wins if it is lower.
            const double room = l.heightMm > 0 ? l.heightMm * m_mm : m_area.height() * 0.8;
            return std::min(room, m_area.width() * l.image.height() / l.image.width());
        }
        case Line::Kind::Text: break;
        }
        const QFontMetricsF fm = metrics(font(l.pointSize, l.bold));
        double h = fm.height();
        // Only a line without a right-hand text wraps, as in paintLine. The huge rectangle height
        // lets the wrapped text take as many lines as it needs; the 18% added below is spacing.
        if (l.right.isEmpty() && !l.text.isEmpty()) {
            const QRectF br = fm.boundingRect(QRectF(0, 0, m_area.width(), 1e6),
                                              int(l.align) | Qt::TextWordWrap, l.text);
            h = std::max(h, br.height());
        }
        return h + fm.height() * 0.18;
    }

    double rowHeight() const
    {
        if (m_doc.rowHeightMm > 0)
            return m_doc.rowHeightMm * m_mm;
        return metrics(font()).height() * (m_doc.grid ? 1.5 : 1.25);
    }

    // A fixed row height caps the header but does not stretch it, so the header can be lower than
    // a row.
    double headerHeight() const
    {
        const double natural = metrics(font(0, true)).height() * (m_doc.grid ? 1.6 : 1.3);
        return m_doc.rowHeightMm > 0 ? std::min(natural, m_doc.rowHeightMm * m_mm) : natural;
    }

    // Fills m_x with one edge more than there are columns: column c runs from m_x[c] to m_x[c +
    // 1]. Without columns m_x stays empty, so painting must not index it; paintCells leaves early
    // in that case.
    void measureColumns()
    {
        const int n = int(m_doc.columns.size());
        if (n == 0)
            return;
        const QFontMetricsF body = metrics(font());
        const QFontMetricsF head = metrics(font(0, true));
        QList<double> natural(n, 0.0);
        double fixed = 0, autoSum = 0;
        for (int c = 0; c < n; ++c) {
            const Column &col = m_doc.columns.at(c);
            if (col.widthMm > 0) {
                natural[c] = col.widthMm * m_mm;
                fixed += natural[c];
                continue;
            }
            double w = head.horizontalAdvance(col.title);
            // A long list is measured on rows spread over it; a longer text
            // elsewhere shrinks or is cut in its cell.
            const qsizetype n = m_doc.rows.size();
            // Up to 7999 rows the step is 1 and each row is measured; 20000 rows give a step of 5
            // and 4000 measurements. A row with too few cells yields empty texts through value().
            const qsizetype step = std::max<qsizetype>(1, n / 4000);
            for (qsizetype r = 0; r < n; r += step)
                w = std::max(w, body.horizontalAdvance(m_doc.rows.at(r).value(c)));
            natural[c] = w + 2 * m_pad;
            autoSum += natural[c];
        }
        // Automatic columns share what the fixed ones leave, in proportion to their content:
        // natural widths of 100 and 300 with 600 free become 150 and 450. They stretch as well as
        // shrink, so the table fills the page width. If the fixed columns use it all up, they get
        // 0.
        const double free = std::max(0.0, m_area.width() - fixed);
        for (int c = 0; c < n; ++c)
            if (m_doc.columns.at(c).widthMm <= 0)
                natural[c] = autoSum > 0 ? natural[c] * free / autoSum : 0;
        // Fixed columns that do not fit shrink with the page.
        double total = 0;
        for (double w : natural)
            total += w;
        if (total > m_area.width() && total > 0)
            for (double &w : natural)
                w *= m_area.width() / total;
        m_x.clear();
        double x = 0;
        for (double w : natural) {
            m_x << x;
            x += w;
        }
        m_x << x;
    }

    void paginate()
    {
        // The footer's height comes off every page before anything is placed, so page numbers
        // cannot collide with rows.
        m_footer = m_doc.pageNumbers ? metrics(font(m_doc.bodyPt - 1)).height() * 1.6 : 0;
        const double avail = m_area.height() - m_footer;
        m_pages = {Page{}};
        double y = 0;
        // Puts an item at y, on a new page if it does not fit. The y > 0 test keeps an item taller
        // than the page from leaving an empty page before it, and the 0.01 keeps rounding from
        // pushing an exact fit onward.
        auto place = [&](Item kind, int index, double h) {
            if (y + h > avail + 0.01 && y > 0) {
                m_pages.append(Page{});
                y = 0;
            }
            m_pages.last().items.append({kind, index, y, h});
            y += h;
        };
        for (int i = 0; i < m_doc.title.size(); ++i)
            place(Item::Title, i, lineHeight(m_doc.title.at(i)));
        if (!m_doc.columns.isEmpty()) {
            const double hh = headerHeight(), rh = rowHeight();
            // The header stays with the first row.
            if (y > 0 && y + hh + (m_doc.rows.isEmpty() ? 0 : rh) > avail + 0.01) {
                m_pages.append(Page{});
                y = 0;
            }
            place(Item::Header, 0, hh);
            for (int r = 0; r < m_doc.rows.size(); ++r) {
                // Checked here and not left to place, because the repeated header has to go in
                // ahead of the row. With 1000 pixels available, a header of 40 and rows of 30, a
                // page holds 32 rows: 40 + 32 × 30 = 1000.
                if (y + rh > avail + 0.01) {
                    m_pages.append(Page{});
                    y = 0;
                    if (m_doc.repeatHeader)
                        place(Item::Header, 0, hh);
                }
                place(Item::Row, r, rh);
            }
        }
        // Summary lines that run over continue on the next page without a column header.
        for (int i = 0; i < m_doc.summary.size(); ++i)
            place(Item::Summary, i, lineHeight(m_doc.summary.at(i)));
    }

    QPen pen(double mmWidth, const QColor &c = Qt::black) const
    {
        QPen p(c);
        p.setWidthF(mmWidth * m_mm);
        return p;
    }

    void paintLine(QPainter &p, const Line &l, double y, double h) const
    {
        switch (l.kind) {
        case Line::Kind::Space: return;
        case Line::Kind::Rule: {
            QPen rulePen = pen(0.25);
            if (l.dotted)
                rulePen.setStyle(Qt::DotLine);
            p.setPen(rulePen);
            p.drawLine(QPointF(0, y + h / 2), QPointF(m_area.width(), y + h / 2));
            return;
        }
        case Line::Kind::Cells:
            paintCells(p, l.cells, font(0, l.bold), y, h, true);
            return;
        case Line::Kind::Image: {
            if (l.image.isNull())
                return;
            // When the height was capped the picture gets narrower too: 800 × 400 limited to 300
            // high becomes 600 wide, centred with 200 on either side of a 1000 pixel page.
            const QSizeF fit = QSizeF(l.image.size()).scaled(QSizeF(m_area.width(), h), Qt::KeepAspectRatio);
            const QRectF target((m_area.width() - fit.width()) / 2, y, fit.width(), fit.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, l.image);
            return;
        }
        case Line::Kind::Text: break;
        }
        p.setPen(Qt::black);
        p.setFont(font(l.pointSize, l.bold));
        const QRectF r(0, y, m_area.width(), h);
        // The wrap flag must match the case measured in lineHeight; a line with two ends has room
        // for a single text line only.
        if (l.right.isEmpty()) {
            p.drawText(r, int(l.align) | Qt::AlignTop | Qt::TextWordWrap, l.text);
        } else {
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop, l.text);
            p.drawText(r, Qt::AlignRight | Qt::AlignTop, l.right);
        }
    }

    void paintHeader(QPainter &p, double y, double h) const
    {
        const QFont f = font(0, true);
        for (int c = 0; c < m_doc.columns.size(); ++c) {
            const QRectF cell(m_x[c], y, m_x[c + 1] - m_x[c], h);
            if (m_doc.grid) {
                p.fillRect(cell, QColor(232, 236, 241));
                p.setPen(pen(0.2));
                p.drawRect(cell);
            }
            drawFitted(p, cell, f, Qt::AlignCenter, m_doc.columns.at(c).title);
        }
        if (!m_doc.grid) {
            p.setPen(pen(0.2));
            // Raised by the pen's width so that the rule stays inside the header's band and clear
            // of the first row.
            p.drawLine(QPointF(0, y + h - 0.2 * m_mm), QPointF(m_area.width(), y + h - 0.2 * m_mm));
        }
    }

    // A row of cells; in a summary line a text may run on over empty cells to its right.
    void paintCells(QPainter &p, const QStringList &cells, const QFont &f, double y, double h, bool spill) const
    {
        const int n = int(m_doc.columns.size());
        if (n == 0) {
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, y, m_area.width(), h), Qt::AlignLeft | Qt::AlignVCenter, cells.join(QStringLiteral("  ")));
            return;
        }
        const QFontMetricsF fm = metrics(f);
        // Borders get a pass of their own before the texts, so a text that runs over its
        // neighbours lies on top of their borders.
        for (int c = 0; c < n; ++c) {
            const QRectF cell(m_x[c], y, m_x[c + 1] - m_x[c], h);
            if (m_doc.grid) {
                p.setPen(pen(0.15, QColor(90, 90, 90)));
                p.drawRect(cell);
            }
        }
        for (int c = 0; c < n; ++c) {
            const QString t = cells.value(c);
            if (t.isEmpty())
                continue;
            // Takes in cells to the right until the text fits, or a filled cell or the table's
            // edge stops it. In columns of 100, a text needing 180 with its padding spans two if
            // the second is empty. Missing trailing cells count as empty.
            int last = c;
            if (spill)
                while (last + 1 < n && cells.value(last + 1).isEmpty()
                       && fm.horizontalAdvance(t) + 2 * m_pad > m_x[last + 1] - m_x[c])
                    ++last;
            const QRectF cell(m_x[c], y, m_x[last + 1] - m_x[c], h);
            // A text that spills is set left so that it still starts in its own column.
            const Qt::Alignment a = last > c ? Qt::AlignLeft : m_doc.columns.at(c).align;
            drawFitted(p, cell, f, a | Qt::AlignVCenter, t);
        }
    }

    // Long texts shrink a little, then lose their end.
    void drawFitted(QPainter &p, const QRectF &cell, QFont f, Qt::Alignment a, const QString &t) const
    {
        const QRectF r = cell.adjusted(m_pad, 0, -m_pad, 0);
        QFontMetricsF fm = metrics(f);
        const double base = f.pointSizeF();
        // Half-point steps until the text fits or the size is no longer above 75%: from 9 pt the
        // limit is 6.75, so the last step goes from 7 to 6.5.
        while (fm.horizontalAdvance(t) > r.width() && f.pointSizeF() > base * 0.75) {
            f.setPointSizeF(f.pointSizeF() - 0.5);
            fm = metrics(f);
        }
        p.setFont(f);
        p.setPen(Qt::black);
        // A text that fits passes unchanged; otherwise its end gives way to an ellipsis.
        const QString shown = fm.elidedText(t, Qt::ElideRight, r.width());
        if (!(a & Qt::AlignVertical_Mask))
            a |= Qt::AlignVCenter;
        p.drawText(r, int(a), shown);
    }

    // Held by reference, and the pages store indexes into its lists: the document must outlive the
    // Layout and keep its lines and rows unchanged.
    const Document &m_doc;
    QPaintDevice *m_device;
    QSizeF m_area;
    double m_mm = 1;
    double m_pad = 1;
    double m_footer = 0;
    QList<double> m_x;
    QList<Page> m_pages;
};

// Only the size is needed, as the painter's origin already lies at the area's corner.
QSizeF paintArea(QPrinter &printer)
{
    return printer.pageLayout().paintRectPixels(printer.resolution()).size();
}

}  // namespace

// Runs the full layout just to count, so on a long list it costs as much measuring as printing
// does.
int pageCount(const Document &doc, QPrinter &printer)
{
    return int(Layout(doc, &printer, paintArea(printer)).pages().size());
}

void paint(const Document &doc, QPrinter &printer)
{
    QPainter p;
    if (!p.begin(&printer))
        return;
    const Layout layout(doc, &printer, paintArea(printer));
    const int n = int(layout.pages().size());
    for (int i = 0; i < n; ++i) {
        // Asked before newPage, so a stop does not begin another page. Only native output is
        // aborted; a PDF keeps the pages painted so far. Leaving by break still ends the painter.
        if (doc.progress && !doc.progress(i, n)) {
            if (printer.outputFormat() == QPrinter::NativeFormat)
                printer.abort();
            break;
        }
        // begin has already opened the first page, so newPage is called only between pages.
        if (i > 0)
            printer.newPage();
        layout.paintPage(p, i);
    }
    p.end();
}

bool renderPdf(const Document &doc, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUpPrinter(printer, doc);
    // Must follow setUpPrinter, which applies the document's copies; the file holds the document
    // once.
    printer.setCopyCount(1);
    printer.setCreator(QStringLiteral("沃岚美容院管理系统"));
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const Layout layout(doc, &printer, paintArea(printer));
    for (int i = 0; i < layout.pages().size(); ++i) {
        if (i > 0)
            printer.newPage();
        layout.paintPage(p, i);
    }
    return p.end();
}

}  // namespace report
