/*
 * Paints every picture with QPainter on a 48 x 48 grid, so no image files are needed and each one
 * scales to the size asked for. pixmap() sets up a transparent canvas and the scale, then hands
 * over to draw(), which holds the shapes. icon() calls pixmap() for four sizes in the given colour
 * and again in grey for the disabled state. toolColour() supplies the base colour that callers
 * pass to icon(). appIcon() goes its own way, with fixed colours and its own painting loop.
 * Nothing is cached: each call paints again.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace icons {

namespace {

// Every glyph is drawn on a 48 x 48 grid and scaled.
void draw(QPainter &p, Glyph g, const QColor &c)
{
    // Both shades derive from the one colour passed in, so a grey argument gives a wholly grey
    // glyph apart from the fixed white and yellow parts.
    const QColor light = c.lighter(160);
    const QColor dark = c.darker(140);
    // Pen widths are in grid units and shrink with the picture: 2.4 becomes 0.8 of a logical pixel
    // at size 16. Cases change pen and brush freely without restoring them, because pixmap() uses
    // a new painter for each glyph.
    QPen pen(dark, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(c);
    switch (g) {
    case Glyph::Bill: {
        QPainterPath paper;
        paper.moveTo(11, 5);
        paper.lineTo(37, 5);
        paper.lineTo(37, 43);
        // Cuts the zigzag lower edge from right to left in four teeth of 6.5 units. The first runs
        // through (33.75, 39) to (30.5, 43), the last through (14.25, 39) to (11, 43), exactly
        // under the left edge, so closing the path draws that edge straight up.
        for (int i = 0; i < 4; ++i) {
            paper.lineTo(37 - 3.25 - i * 6.5, 39);
            paper.lineTo(37 - 6.5 - i * 6.5, 43);
        }
        paper.closeSubpath();
        p.setBrush(QColor(255, 255, 255));
        p.drawPath(paper);
        p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap));
        for (int y : {13, 20, 27})
            p.drawLine(16, y, 32, y);
        p.setPen(QPen(dark, 2.2));
        p.setBrush(c);
        p.drawEllipse(QPointF(30, 34), 5.5, 5.5);
        break;
    }
    // Both glyphs share the two figures. The lighter one behind is painted first, since the front
    // one has to overlap it.
    case Glyph::Members:
    case Glyph::Staff: {
        p.setBrush(light);
        p.drawEllipse(QPointF(31, 15), 6.5, 6.5);
        QPainterPath back;
        back.moveTo(20, 40);
        back.cubicTo(20, 24, 42, 24, 42, 40);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(c);
        p.drawEllipse(QPointF(18, 18), 7.5, 7.5);
        QPainterPath front;
        front.moveTo(5, 43);
        front.cubicTo(5, 25, 31, 25, 31, 43);
        front.closeSubpath();
        p.drawPath(front);
        // The white badge on the front figure is all that tells Staff from Members.
        if (g == Glyph::Staff) {
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(QRectF(15, 33, 6, 7));
        }
        break;
    }
    case Glyph::Bell: {
        QPainterPath bell;
        bell.moveTo(10, 36);
        // The curve mirrors itself about x = 24: 10 pairs with 38, 14 with 34 and 13 with 35. Move
        // control points in pairs to keep the bell upright.
        bell.cubicTo(14, 32, 13, 24, 14, 20);
        bell.cubicTo(15, 8, 33, 8, 34, 20);
        bell.cubicTo(35, 24, 34, 32, 38, 36);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawEllipse(QPointF(24, 40), 4, 4);
        p.drawLine(QPointF(24, 6), QPointF(24, 9));
        break;
    }
    case Glyph::Chart: {
        p.setPen(QPen(dark, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(6, 42, 42, 42);
        p.setPen(QPen(dark, 1.8));
        p.setBrush(light);
        // Top plus height is 42 for each bar (26 + 16, 16 + 26, 8 + 34), which stands them all on
        // the base line drawn above.
        p.drawRect(QRectF(9, 26, 7, 16));
        p.setBrush(c);
        p.drawRect(QRectF(20, 16, 7, 26));
        p.setBrush(dark);
        p.drawRect(QRectF(31, 8, 7, 34));
        break;
    }
    case Glyph::Message: {
        p.setBrush(light);
        p.drawRoundedRect(QRectF(13, 4, 22, 40), 4, 4);
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(16, 9, 16, 24));
        p.setBrush(c);
        p.drawEllipse(QPointF(24, 38.5), 2.4, 2.4);
        p.setPen(QPen(c, 2));
        p.drawLine(19, 15, 29, 15);
        p.drawLine(19, 20, 29, 20);
        p.drawLine(19, 25, 25, 25);
        break;
    }
    case Glyph::Gear: {
        QPainterPath gear;
        const int teeth = 8;
        // Each of the 16 steps covers 22.5 degrees at one radius, 19 for a tooth and 14.5 for a
        // gap. A step starts at the angle where the last one ended, so the line to p0 is the
        // radial flank between the two radii. Step 0 starts at (43, 24), and closing the path adds
        // the last flank back to it.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a0 = (i * M_PI) / teeth;
            const qreal r = (i % 2 == 0) ? 19 : 14.5;
            const qreal a1 = a0 + M_PI / teeth;
            const QPointF p0(24 + r * qCos(a0), 24 + r * qSin(a0));
            const QPointF p1(24 + r * qCos(a1), 24 + r * qSin(a1));
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(24, 24), 6, 6);
        break;
    }
    case Glyph::Key: {
        p.setBrush(c);
        p.drawEllipse(QPointF(15, 17), 10, 10);
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(13, 15), 3.5, 3.5);
        p.setPen(QPen(dark, 5, Qt::SolidLine, Qt::RoundCap));
        // The shaft runs at 45 degrees, and both teeth start on it, at (34, 36) and (38, 40).
        p.drawLine(QPointF(22, 24), QPointF(40, 42));
        p.drawLine(QPointF(34, 36), QPointF(38, 32));
        p.drawLine(QPointF(38, 40), QPointF(42, 36));
        break;
    }
    case Glyph::Card: {
        p.setBrush(light);
        p.drawRoundedRect(QRectF(4, 10, 40, 28), 4, 4);
        p.setBrush(c);
        p.drawEllipse(QPointF(15, 21), 4.5, 4.5);
        QPainterPath body;
        body.moveTo(8, 33);
        body.cubicTo(8, 25, 22, 25, 22, 33);
        body.closeSubpath();
        p.drawPath(body);
        p.setPen(QPen(dark, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(27, 19, 39, 19);
        p.drawLine(27, 25, 39, 25);
        p.drawLine(27, 31, 35, 31);
        break;
    }
    case Glyph::Shift: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 4.2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This arc covers 30 to 180 degrees and the next 210 to 360, leaving two gaps of 30
        // degrees.
        p.drawArc(QRectF(8, 8, 32, 32), 30 * 16, 150 * 16);
        p.setPen(QPen(dark, 4.2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(8, 8, 32, 32), 210 * 16, 150 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The arrowheads sit on the arc ends at (8, 24) and (40, 24), one pointing down and one
        // up, so the pair reads as a rotation.
        p.drawPolygon(QPolygonF{QPointF(1, 18), QPointF(15, 18), QPointF(8, 28)});
        p.setBrush(dark);
        p.drawPolygon(QPolygonF{QPointF(47, 30), QPointF(33, 30), QPointF(40, 20)});
        break;
    }
    case Glyph::Power: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap));
        // Starts at 120 degrees and sweeps 300, ending at 60. The open 60 degrees lie at the top,
        // where the vertical stroke passes through.
        p.drawArc(QRectF(8, 9, 32, 32), 120 * 16, 300 * 16);
        p.drawLine(QPointF(24, 5), QPointF(24, 23));
        break;
    }
    case Glyph::Tree: {
        p.setPen(QPen(dark, 2.4));
        // The connecting lines come first so that the top box covers the end that reaches into it.
        p.drawLine(24, 14, 24, 22);
        p.drawLine(11, 22, 37, 22);
        p.drawLine(11, 22, 11, 30);
        p.drawLine(37, 22, 37, 30);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(15, 4, 18, 11), 2, 2);
        p.setBrush(light);
        p.drawRoundedRect(QRectF(3, 30, 16, 11), 2, 2);
        p.drawRoundedRect(QRectF(29, 30, 16, 11), 2, 2);
        break;
    }
    case Glyph::Levels: {
        p.setBrush(light);
        p.drawRoundedRect(QRectF(4, 18, 28, 19), 3, 3);
        p.setBrush(c);
        // The front card is the back one moved by 8 right and 8 up, and must be painted after it.
        p.drawRoundedRect(QRectF(12, 10, 28, 19), 3, 3);
        p.setPen(QPen(QColor(255, 255, 255), 2.6));
        p.drawLine(16, 16, 36, 16);
        p.setPen(QPen(dark, 2.2));
        p.setBrush(QColor(255, 214, 64));
        p.drawEllipse(QPointF(36, 36), 7, 7);
        break;
    }
    case Glyph::Goods: {
        QPainterPath bag;
        bag.moveTo(8, 17);
        bag.lineTo(40, 17);
        bag.lineTo(37, 43);
        bag.lineTo(11, 43);
        bag.closeSubpath();
        p.drawPath(bag);
        p.setBrush(Qt::NoBrush);
        // The upper half of an ellipse, ending at y = 15, just above the bag's edge at 17.
        p.drawArc(QRectF(16, 5, 16, 20), 0, 180 * 16);
        break;
    }
    case Glyph::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 == 0 ? 20 : 8.5;
            // Steps of 36 degrees starting straight up: point 0 is (24, 5). Even points lie on the
            // outer radius and odd ones on the inner, which gives five tips.
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(24 + r * qCos(a), 25 + r * qSin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case Glyph::Clock: {
        p.setBrush(light);
        p.drawEllipse(QPointF(24, 24), 19, 19);
        p.setPen(QPen(dark, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24, 24), QPointF(24, 12));
        p.drawLine(QPointF(24, 24), QPointF(33, 29));
        break;
    }
    }
}

}  // namespace

// The size is in logical pixels. The canvas has twice as many each way, so size 16 yields 32 x 32
// device pixels that still lay out as 16 and stay sharp on dense screens.
QPixmap pixmap(Glyph g, int size, const QColor &colour)
{
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    // Has to be set before the painter opens, because the painter takes its logical coordinates
    // from it. With size 16 the scale below is then 16 / 48, a third, and not two thirds.
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, so it must be filled before anything is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    draw(p, g, colour);
    return pm;
}

QIcon icon(Glyph g, const QColor &colour)
{
    QIcon i;
    for (int s : {16, 24, 32, 48})
        i.addPixmap(pixmap(g, s, colour));
    // The disabled state gets its own grey drawing, which keeps Qt from deriving one from the
    // coloured pixmap.
    QColor grey(150, 150, 150);
    for (int s : {16, 24, 32, 48})
        i.addPixmap(pixmap(g, s, grey), QIcon::Disabled);
    return i;
}

QColor toolColour(Glyph g)
{
    switch (g) {
    case Glyph::Bill: return QColor(0xd9, 0x4f, 0x8a);
    case Glyph::Members: return QColor(0x3b, 0x82, 0xc4);
    case Glyph::Bell: return QColor(0xf0, 0xa3, 0x1a);
    case Glyph::Chart: return QColor(0x2e, 0xa0, 0x6b);
    case Glyph::Message: return QColor(0x4f, 0x9e, 0xd9);
    case Glyph::Gear: return QColor(0x7a, 0x6a, 0x9e);
    case Glyph::Key: return QColor(0xc9, 0x93, 0x1e);
    case Glyph::Card: return QColor(0x29, 0x8f, 0x9e);
    case Glyph::Shift: return QColor(0x5c, 0x7c, 0xd6);
    case Glyph::Power: return QColor(0xd6, 0x3c, 0x3c);
    // Tree, Levels, Goods, Star, Staff and Clock share this colour. A new glyph without a case
    // lands here too.
    default: return QColor(0xa0, 0x4d, 0x8c);
    }
}

QIcon appIcon()
{
    QIcon i;
    for (int s : {16, 32, 48, 64}) {
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(s / 48.0, s / 48.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xb0, 0x3a, 0x7a));
        p.drawEllipse(QRectF(2, 2, 44, 44));
        p.setBrush(QColor(255, 255, 255));
        // a stylised flower: five petals
        for (int k = 0; k < 5; ++k) {
            // Without save and restore the moves and turns would add up: the third petal would
            // stand at 216 degrees instead of 144.
            p.save();
            p.translate(24, 24);
            p.rotate(k * 72);
            // The petal reaches from 2 to 17 units above the centre before it is turned. The
            // yellow disc of radius 5, painted last, hides the inner ends.
            p.drawEllipse(QRectF(-5, -17, 10, 15));
            p.restore();
        }
        p.setBrush(QColor(0xf5, 0xc5, 0x42));
        p.drawEllipse(QPointF(24, 24), 5, 5);
        i.addPixmap(pm);
    }
    return i;
}

}  // namespace icons
