/*
 * Paints the icons of the report hub, the print preview tools and the calendar button in code,
 * without image files. Each public function passes a drawing routine to drawn, which runs it once
 * for each of two pixel sizes on the same 100-unit canvas, so coordinates do not depend on the
 * icon size. The small helpers paint shapes shared by several icons. They change the painter's
 * pen, brush or font and do not restore them, so the order of calls matters, and later shapes
 * cover earlier ones.
 */
#include "reports/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace pictures {

namespace {

// Draws on a 100 × 100 canvas; the icon carries two sizes for sharpness.
QIcon drawn(const std::function<void(QPainter &)> &draw, int small, int large)
{
    // The routine is called before this function returns, with a fresh painter for each size, so
    // nothing set in the first pass carries over to the second.
    QIcon icon;
    for (int size : {small, large}) {
        QPixmap pm(size, size);
        // A new pixmap has undefined content, so it is cleared before the painter starts.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // At 48 pixels the factor is 0.48, so a tile from 4 to 96 covers about 1.9 to 46.1 pixels.
        // Pen widths and font sizes shrink with it.
        p.scale(size / 100.0, size / 100.0);
        draw(p);
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// The background runs from a lighter shade at the top to a darker one at the bottom. It leaves no
// pen and the gradient as brush, so callers set their own before drawing on it.
void tile(QPainter &p, const QColor &c)
{
    QLinearGradient g(0, 0, 0, 100);
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c.darker(112));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4, 4, 92, 92), 20, 20);
}

QPen stroke(double w, const QColor &c = Qt::white)
{
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Here cx is the middle, top the upper edge of the head and s the scale; the figure is 44 * s high
// and 34 * s wide at its base. With top 30 and s 1.1 it ends at 78.4.
void person(QPainter &p, double cx, double top, double s, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(cx, top + 9 * s), 9 * s, 9 * s);
    QPainterPath body;
    body.moveTo(cx - 17 * s, top + 44 * s);
    // The curve peaks at top + 27.5 * s, below the head's lower edge at top + 18 * s, which leaves
    // a gap between head and shoulders.
    body.cubicTo(cx - 17 * s, top + 22 * s, cx + 17 * s, top + 22 * s, cx + 17 * s, top + 44 * s);
    body.closeSubpath();
    p.drawPath(body);
}

// The outline is centred on the circle, so the coin reaches 1.5 units beyond r. The mark's size
// follows the radius: r = 13 gives a font of 16 units.
void coin(QPainter &p, const QPointF &c, double r, const QColor &fill, const QString &mark)
{
    p.setPen(stroke(3, Qt::white));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(int(r * 1.3));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, mark);
}

void page(QPainter &p, const QRectF &r)
{
    p.setPen(stroke(5, QColor(70, 80, 95)));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// The direction must have length 1, since s is then the length of the head and 0.7 * s half its
// width. The caller's pen and brush are used.
void arrowHead(QPainter &p, const QPointF &tip, double dx, double dy, double s)
{
    // A filled triangle pointing along (dx, dy).
    const QPointF n(-dy, dx);
    QPolygonF t;
    // For tip (50, 18), direction (0, -1) and s = 12 the base lies at y = 30, with corners at x =
    // 58.4 and 41.6.
    t << tip << tip - QPointF(dx, dy) * s + n * s * 0.7 << tip - QPointF(dx, dy) * s - n * s * 0.7;
    p.drawPolygon(t);
}

}  // namespace

QIcon hub(Hub which)
{
    return drawn([which](QPainter &p) {
        const QColor white = Qt::white;
        switch (which) {
        case Hub::Members:
            tile(p, QColor(64, 132, 214));
            // The half-transparent figure comes first, so the solid one stands in front of it.
            person(p, 62, 26, 0.95, QColor(255, 255, 255, 150));
            person(p, 42, 30, 1.1, white);
            break;
        case Hub::Consumption: {
            tile(p, QColor(232, 120, 60));
            QPainterPath slip;
            slip.moveTo(28, 18);
            slip.lineTo(72, 18);
            slip.lineTo(72, 82);
            // Six teeth of 7.33 units run from right to left along the lower edge. The first goes
            // through (68.34, 77) to (64.67, 82), and the last ends at x = 28.02, almost exactly
            // under the left edge at 28.
            for (int i = 0; i < 6; ++i) {
                slip.lineTo(72 - 7.33 * i - 3.66, 77);
                slip.lineTo(72 - 7.33 * (i + 1), 82);
            }
            slip.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(white);
            p.drawPath(slip);
            p.setPen(stroke(4, QColor(232, 120, 60)));
            // The third line stops at 52 instead of 64, which makes it look like the end of a text
            // and leaves room for the coin.
            for (int y : {32, 44, 56})
                p.drawLine(QPointF(36, y), QPointF(y == 56 ? 52 : 64, y));
            // The coin is drawn last so that it covers the corner of the slip.
            coin(p, QPointF(66, 66), 13, QColor(214, 60, 50), QStringLiteral("¥"));
            break;
        }
        case Hub::Recharge:
            tile(p, QColor(46, 160, 110));
            p.setPen(Qt::NoPen);
            p.setBrush(white);
            p.drawRoundedRect(QRectF(16, 28, 58, 40), 6, 6);
            p.setBrush(QColor(46, 160, 110).darker(130));
            p.drawRect(QRectF(16, 36, 58, 8));
            p.setBrush(QColor(46, 160, 110));
            p.drawRoundedRect(QRectF(22, 52, 18, 6), 2, 2);
            coin(p, QPointF(70, 68), 15, QColor(240, 170, 30), QStringLiteral("+"));
            break;
        case Hub::Exchange:
            tile(p, QColor(200, 70, 140));
            p.setPen(Qt::NoPen);
            p.setBrush(white);
            p.drawRect(QRectF(22, 44, 56, 38));
            p.drawRect(QRectF(18, 32, 64, 14));
            p.setBrush(QColor(240, 190, 60));
            // The ribbon runs from the top of the lid at 32 to the bottom of the box at 82, so it
            // has to follow both.
            p.drawRect(QRectF(45, 32, 10, 50));
            p.setPen(stroke(6, QColor(240, 190, 60)));
            p.setBrush(Qt::NoBrush);
            // The two loops mirror each other around x = 50, the middle of the ribbon.
            p.drawEllipse(QRectF(32, 18, 17, 14));
            p.drawEllipse(QRectF(51, 18, 17, 14));
            break;
        case Hub::Stock: {
            tile(p, QColor(150, 110, 70));
            const QColor box(250, 228, 190);
            p.setPen(stroke(3, QColor(150, 110, 70).darker(140)));
            p.setBrush(box);
            p.drawRect(QRectF(18, 52, 30, 28));
            p.drawRect(QRectF(52, 52, 30, 28));
            p.drawRect(QRectF(35, 22, 30, 28));
            p.setPen(stroke(3, QColor(200, 150, 90)));
            // The same three boxes get a short strip of tape at the middle of the top. For the
            // first box that is x = 33, from y = 54 to 62. The rectangles repeat those above and
            // must change with them.
            for (const QRectF &r : {QRectF(18, 52, 30, 28), QRectF(52, 52, 30, 28), QRectF(35, 22, 30, 28)})
                p.drawLine(QPointF(r.center().x(), r.top() + 2), QPointF(r.center().x(), r.top() + 10));
            break;
        }
        case Hub::Goods: {
            tile(p, QColor(120, 90, 200));
            p.setPen(stroke(6, white));
            // The path is open, and a brush would fill it as if it were closed, so the cart is
            // drawn as an outline only.
            p.setBrush(Qt::NoBrush);
            QPainterPath cart;
            cart.moveTo(14, 24);
            cart.lineTo(24, 24);
            cart.lineTo(32, 62);
            cart.lineTo(74, 62);
            cart.lineTo(82, 34);
            cart.lineTo(27, 34);
            p.drawPath(cart);
            p.setPen(Qt::NoPen);
            p.setBrush(white);
            p.drawEllipse(QPointF(37, 74), 6, 6);
            p.drawEllipse(QPointF(69, 74), 6, 6);
            p.setBrush(QColor(255, 255, 255, 140));
            p.drawRect(QRectF(34, 40, 38, 16));
            break;
        }
        case Hub::Overall: {
            tile(p, QColor(40, 150, 180));
            p.setPen(Qt::NoPen);
            const QList<QPair<double, QColor>> bars = {{26, QColor(255, 214, 90)}, {44, white},
                                                       {18, QColor(255, 150, 120)}, {52, white}};
            // The bars stand on y = 78 and grow upwards, so the height is subtracted: the first,
            // 26 high, starts at y = 52. They are 11 wide in steps of 15, which leaves gaps of 4.
            for (int i = 0; i < bars.size(); ++i) {
                p.setBrush(bars[i].second);
                p.drawRoundedRect(QRectF(22 + i * 15, 78 - bars[i].first, 11, bars[i].first), 2, 2);
            }
            p.setPen(stroke(4, white));
            p.drawLine(QPointF(16, 80), QPointF(84, 80));
            p.drawLine(QPointF(16, 80), QPointF(16, 18));
            break;
        }
        case Hub::Commission:
            tile(p, QColor(90, 110, 130));
            // The figure spans x = 18.75 to 61.25 and the coin starts left of that edge, so the
            // coin has to be drawn second to lie on top.
            person(p, 40, 22, 1.25, white);
            coin(p, QPointF(68, 66), 16, QColor(240, 170, 30), QStringLiteral("¥"));
            break;
        }
    }, 48, 128);
}

QIcon tool(Tool which)
{
    return drawn([which](QPainter &p) {
        const QColor ink(40, 90, 160);
        // This pen and brush are the starting state for the cases below; those that need others
        // replace them.
        p.setPen(stroke(7, ink));
        p.setBrush(ink);
        switch (which) {
        case Tool::FitHeight:
            page(p, QRectF(28, 8, 44, 84));
            // The page helper sets a grey pen and a white brush, so the ink has to be set again
            // before the arrows.
            p.setPen(stroke(6, ink));
            p.setBrush(ink);
            // The shaft ends at 26 and 74, inside the heads, whose bases lie at 30 and 70, so no
            // gap shows.
            p.drawLine(QPointF(50, 26), QPointF(50, 74));
            arrowHead(p, QPointF(50, 18), 0, -1, 12);
            arrowHead(p, QPointF(50, 82), 0, 1, 12);
            break;
        case Tool::FitWidth:
            page(p, QRectF(8, 24, 84, 52));
            p.setPen(stroke(6, ink));
            p.setBrush(ink);
            p.drawLine(QPointF(26, 50), QPointF(74, 50));
            arrowHead(p, QPointF(18, 50), -1, 0, 12);
            arrowHead(p, QPointF(82, 50), 1, 0, 12);
            break;
        case Tool::ActualSize: {
            page(p, QRectF(14, 12, 72, 76));
            QFont f(QStringLiteral("Noto Sans CJK SC"));
            f.setPixelSize(34);
            f.setBold(true);
            p.setFont(f);
            p.setPen(ink);
            p.drawText(QRectF(14, 12, 72, 76), Qt::AlignCenter, QStringLiteral("1:1"));
            break;
        }
        case Tool::First:
        case Tool::Last: {
            // The two pictures mirror each other around x = 50: the bar at 18 to 28 becomes 72 to
            // 82, and the triangle's tip moves from 34 to 66.
            const bool first = which == Tool::First;
            p.setPen(Qt::NoPen);
            QPolygonF t;
            if (first)
                t << QPointF(80, 18) << QPointF(80, 82) << QPointF(34, 50);
            else
                t << QPointF(20, 18) << QPointF(20, 82) << QPointF(66, 50);
            p.drawPolygon(t);
            p.drawRect(first ? QRectF(18, 18, 10, 64) : QRectF(72, 18, 10, 64));
            break;
        }
        case Tool::Previous:
        case Tool::Next: {
            p.setPen(Qt::NoPen);
            QPolygonF t;
            if (which == Tool::Previous)
                t << QPointF(72, 16) << QPointF(72, 84) << QPointF(26, 50);
            else
                t << QPointF(28, 16) << QPointF(28, 84) << QPointF(74, 50);
            p.drawPolygon(t);
            break;
        }
        // Both tools share the printer; the setup tool adds a gear on top of it.
        case Tool::PrinterSetup:
        case Tool::Print: {
            const QColor body(70, 80, 95);
            p.setPen(stroke(4, body));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(28, 10, 44, 26));
            p.setBrush(body);
            p.drawRoundedRect(QRectF(10, 34, 80, 36), 6, 6);
            p.setBrush(Qt::white);
            // The lower sheet is drawn after the body, so it seems to come out of the printer.
            p.drawRect(QRectF(28, 58, 44, 30));
            p.setPen(stroke(3, QColor(150, 150, 150)));
            p.drawLine(QPointF(34, 68), QPointF(66, 68));
            p.drawLine(QPointF(34, 77), QPointF(58, 77));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(110, 220, 110));
            p.drawEllipse(QPointF(78, 44), 4, 4);
            if (which == Tool::PrinterSetup) {
                // a gear over the printer
                p.setBrush(QColor(240, 160, 40));
                p.setPen(stroke(2, Qt::white));
                QPainterPath gear;
                const QPointF c(74, 74);
                // Sixteen points in steps of 22.5 degrees switch between radius 20 and 14, which
                // gives eight teeth. The first point lies at (94, 74).
                for (int i = 0; i < 16; ++i) {
                    const double a = i * M_PI / 8;
                    const double r = (i % 2) ? 14 : 20;
                    const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
                    if (i == 0)
                        gear.moveTo(pt);
                    else
                        gear.lineTo(pt);
                }
                gear.closeSubpath();
                p.drawPath(gear);
                // The hole is painted white, not cut out, so the printer does not show through it.
                p.setBrush(Qt::white);
                p.drawEllipse(c, 6, 6);
            }
            break;
        }
        case Tool::Close:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(210, 60, 55));
            p.drawEllipse(QPointF(50, 50), 40, 40);
            p.setPen(stroke(10, Qt::white));
            p.drawLine(QPointF(34, 34), QPointF(66, 66));
            p.drawLine(QPointF(66, 34), QPointF(34, 66));
            break;
        }
    }, 24, 64);
}

QIcon calendar()
{
    return drawn([](QPainter &p) {
        const QColor ink(60, 110, 180);
        p.setPen(stroke(6, ink));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(12, 18, 76, 70), 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The header strip covers the upper part of the frame and has to come after it.
        p.drawRect(QRectF(12, 18, 76, 18));
        p.setPen(stroke(7, ink));
        // The two rings run from 10 to 26 and so cross the frame's upper edge at 18.
        p.drawLine(QPointF(32, 10), QPointF(32, 26));
        p.drawLine(QPointF(68, 10), QPointF(68, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 120, 120));
        // Three rows of four days fill the space under the header. The last cell spans x = 67 to
        // 76 and y = 70 to 78, inside the frame, which ends at 88 both ways.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(QRectF(22 + c * 15, 44 + r * 13, 9, 8));
    }, 16, 48);
}

}  // namespace pictures
