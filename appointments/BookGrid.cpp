/*
 * Draws the bookings of the given columns as blocks on a time grid and turns keys and mouse into
 * signals; it changes no booking itself. setBook copies the data in and layoutBlocks derives the
 * blocks from it. A block refers to its booking by index, so the two lists have to be renewed
 * together. Painting, hit testing and dragging share cellRect, rectOf, columnAt and slotAt, so the
 * pointer meets what is drawn. The current column and slot are kept in range by setBook and
 * setCurrent, and a requested change shows only after another setBook.
 */
#include "appointments/BookGrid.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using appointments::Booking;

BookGrid::BookGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bookGrid"));
    setFocusPolicy(Qt::StrongFocus);
    // Move events arrive only while a button is held, which is all that dragging needs.
    setMouseTracking(false);
    // Qt then leaves out erasing the background, so paintEvent has to cover the whole exposed area
    // itself; its white fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A text that matches none of the four states tested gets the no-show red. paintEvent passes the
// shown state, not the stored one, so a booking still 已预约 on a day gone by comes out red too.
QColor BookGrid::stateColour(const QString &state)
{
    using namespace appointments::state;
    if (state == kBooked)
        return QColor(0x4f, 0x8f, 0xd8);
    if (state == kArrived)
        return QColor(0xf0, 0x9a, 0x2a);
    if (state == kDone)
        return QColor(0x3f, 0xa8, 0x5a);
    if (state == kCancelled)
        return QColor(0xa8, 0xa8, 0xa8);
    return QColor(0xd6, 0x45, 0x45);  // 未到
}

QColor BookGrid::stateFill(const QString &state)
{
    if (state == appointments::state::kCancelled)
        return QColor(0xf0, 0xf0, 0xf0);
    // A quarter of the colour on white: every state as pale as the others.
    const QColor c = stateColour(state);
    // Worked per channel in whole numbers: 已预约 is 79, 143, 216 and becomes 211, 227, 245. No
    // channel can fall below 765 / 4 = 191, which keeps the text on it readable.
    return QColor((c.red() + 3 * 255) / 4, (c.green() + 3 * 255) / 4, (c.blue() + 3 * 255) / 4);
}

void BookGrid::setBook(const QList<Column> &columns, const appointments::Settings &settings,
                       const QList<Booking> &bookings, const QDateTime &now)
{
    m_columns = columns;
    m_settings = settings;
    m_bookings = bookings;
    m_slots = appointments::slotStarts(settings);
    m_now = now;
    // The new book may have fewer columns or slots, so the current place is pulled back inside it,
    // or to 0 when there are none. Set directly and not through setCurrent, so currentChanged is
    // not emitted here.
    m_col = qBound(0, m_col, qMax(0, int(m_columns.size()) - 1));
    m_slot = qBound(0, m_slot, qMax(0, int(m_slots.size()) - 1));
    // Has to follow the assignments above, since it reads the new columns and bookings. The size
    // hints depend on the counts of columns and slots, hence updateGeometry.
    layoutBlocks();
    updateGeometry();
    update();
}

// The blocks stay as they are, because their places do not depend on the time; only the shown
// states, the time line and the mark on today's title do.
void BookGrid::setNow(const QDateTime &now)
{
    m_now = now;
    update();
}

void BookGrid::layoutBlocks()
{
    m_blocks.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        // Bookings of this column side by side where they meet (cancelled
        // ones and 不指定 may share a time).
        QList<int> mine;
        for (int i = 0; i < m_bookings.size(); ++i)
            if (m_bookings[i].employee == m_columns[c].employee && m_bookings[i].date == m_columns[c].date)
                mine << i;
        // Both the grouping and the lane search below rely on ascending start times.
        std::sort(mine.begin(), mine.end(), [&](int a, int b) { return m_bookings[a].start < m_bookings[b].start; });
        // A group is a run of bookings chained by overlaps, and its members share one lane count.
        // With 9:00-10:00, 9:30-10:30 and 10:00-11:00 the second goes to lane 1, the third reuses
        // lane 0 because the first ended at 10:00, and all three get lanes = 2, each half a column
        // wide.
        QList<int> laneEnds;
        int groupStart = int(m_blocks.size());
        int groupEnd = -1;
        auto closeGroup = [&] {
            for (int k = groupStart; k < m_blocks.size(); ++k)
                m_blocks[k].lanes = int(laneEnds.size());
            laneEnds.clear();
            groupStart = int(m_blocks.size());
        };
        for (int i : mine) {
            const Booking &b = m_bookings[i];
            // Starting at or after the latest end so far means touching nobody in the group, so
            // the group is closed and the next one begins with no lanes. For the first booking
            // this closes an empty group, which does nothing.
            if (b.start >= groupEnd)
                closeGroup();
            int lane = 0;
            // Takes the first lane that is free by this start; an end equal to the start counts as
            // free.
            while (lane < laneEnds.size() && laneEnds[lane] > b.start)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds << b.end;
            else
                laneEnds[lane] = b.end;
            groupEnd = std::max(groupEnd, b.end);
            // The lane count 1 is a placeholder until closeGroup knows how many lanes the group
            // needed.
            m_blocks << Block{i, c, lane, 1};
        }
        // The last group has no later booking to close it.
        closeGroup();
    }
}

// Falls back to the opening time when the slot is out of range, as with an empty book.
int BookGrid::slotStart(int slot) const { return m_slots.value(slot, m_settings.open); }

int BookGrid::slotOf(int minutes) const
{
    if (m_slots.isEmpty())
        return 0;
    // With opening at 540 and a step of 30, 10:15 is 615 and falls in slot 75 / 30 = 2. The max
    // guards the division against a step of 0.
    return qBound(0, (minutes - m_settings.open) / std::max(1, m_settings.step), int(m_slots.size()) - 1);
}

QSize BookGrid::sizeHint() const
{
    // Asks for 150 pixels a column, while minimumSizeHint settles for kMinColumnWidth; an empty
    // book still gets the width of one. The extra pixel in the height holds the closing line under
    // the last slot.
    return {kTimeWidth + int(std::max<qsizetype>(1, m_columns.size())) * 150,
            kHeaderHeight + int(m_slots.size()) * kSlotHeight + 1};
}

QSize BookGrid::minimumSizeHint() const
{
    return {kTimeWidth + int(std::max<qsizetype>(1, m_columns.size())) * kMinColumnWidth,
            kHeaderHeight + int(m_slots.size()) * kSlotHeight + 1};
}

int BookGrid::yOf(int minutes) const
{
    // Multiplies before dividing, so times between slots keep their share: with opening at 540 and
    // a step of 30, 10:15 lies at 28 + 75 * 30 / 30 = 103. Times before opening come out above the
    // first slot, so callers limit them first.
    return kHeaderHeight + (minutes - m_settings.open) * kSlotHeight / std::max(1, m_settings.step);
}

QRect BookGrid::cellRect(int column, int slot) const
{
    if (m_columns.isEmpty())
        return {};
    // Whole pixels only, so a few may stay unused at the right: 800 wide with 5 columns gives 742
    // / 5 = 148 each and 2 left over.
    const int w = (width() - kTimeWidth) / int(m_columns.size());
    return {kTimeWidth + column * w, kHeaderHeight + slot * kSlotHeight, w, kSlotHeight};
}

// Lanes split the column's width less a margin of 3 on each side: 150 wide with 2 lanes gives 72
// per lane, drawn 70 wide to leave a gap. The times are cut to the opening hours, and the height
// is at least 12 so that a very short booking can still be seen and hit.
QRect BookGrid::rectOf(const Block &b) const
{
    const Booking &bk = m_bookings[b.booking];
    const QRect col = cellRect(b.column, 0);
    const int laneWidth = (col.width() - 6) / std::max(1, b.lanes);
    const int top = yOf(std::max(bk.start, m_settings.open));
    const int bottom = yOf(std::min(bk.end, m_settings.close));
    return {col.left() + 3 + b.lane * laneWidth, top + 1, laneWidth - 2, std::max(12, bottom - top - 2)};
}

QRect BookGrid::blockRect(const QString &number) const
{
    for (const Block &b : m_blocks)
        if (m_bookings[b.booking].number == number)
            return rectOf(b);
    return {};
}

// Gives -1 over the time strip, which paintEvent keeps at the visible left edge, so the limit
// moves with scrolling. The check at the end catches the unused pixels right of the last column.
int BookGrid::columnAt(int x) const
{
    const QRect seen = visibleRegion().boundingRect();
    if (m_columns.isEmpty() || x < kTimeWidth + (seen.isEmpty() ? 0 : seen.left()))
        return -1;
    const int w = (width() - kTimeWidth) / int(m_columns.size());
    const int c = (x - kTimeWidth) / std::max(1, w);
    return c < m_columns.size() ? c : -1;
}

int BookGrid::slotAt(int y) const
{
    // The titles lie over the slots at the top of what is in sight.
    const QRect seen = visibleRegion().boundingRect();
    if (y < kHeaderHeight + (seen.isEmpty() ? 0 : seen.top()))
        return -1;
    const int s = (y - kHeaderHeight) / kSlotHeight;
    return s < m_slots.size() ? s : -1;
}

int BookGrid::blockAt(const QPoint &p) const
{
    // The last drawn is on top.
    for (int k = int(m_blocks.size()) - 1; k >= 0; --k)
        if (rectOf(m_blocks[k]).contains(p))
            return k;
    return -1;
}

// The pointer leads into m_bookings and is good only until the next setBook. Among live bookings
// in the same place the first in block order, the earliest start, is returned.
const Booking *BookGrid::currentBooking() const
{
    if (m_columns.isEmpty() || m_slots.isEmpty())
        return nullptr;
    const int t = slotStart(m_slot);
    const Booking *found = nullptr;
    for (const Block &b : m_blocks) {
        const Booking &bk = m_bookings[b.booking];
        // Overlap with the slot, ends excluded: for the slot 10:00-10:30 a booking that ends at
        // 10:00 or starts at 10:30 does not count.
        if (b.column != m_col || bk.start >= t + m_settings.step || bk.end <= t)
            continue;
        // A live booking goes before a cancelled one in the same place.
        if (!found || (found->state == appointments::state::kCancelled && bk.state != found->state))
            found = &bk;
    }
    return found;
}

// Out-of-range values are clamped, so the arrow keys can pass m_col - 1 or m_slot + 1 unchecked.
// At an edge nothing changes, and no signal is emitted.
void BookGrid::setCurrent(int column, int slot)
{
    const int c = qBound(0, column, qMax(0, int(m_columns.size()) - 1));
    const int s = qBound(0, slot, qMax(0, int(m_slots.size()) - 1));
    if (c == m_col && s == m_slot)
        return;
    m_col = c;
    m_slot = s;
    update();
    emit currentChanged();
}

// Later drawing covers earlier: lines, the current slot's fill, blocks, its frame, the time line,
// the drag outline, and last the strips that stay in sight while the grid scrolls beneath them.
void BookGrid::paintEvent(QPaintEvent *e)
{
    // Only what is exposed: a wide day of many employees shows a part of it.
    const QRect exposed = e->rect();
    QPainter p(this);
    p.setClipRect(exposed);
    p.fillRect(exposed, Qt::white);
    const QColor line(0xe4, 0xd2, 0xdc);
    const QColor hourLine(0xc9, 0xa9, 0xbb);
    const QColor header(0xf4, 0xe8, 0xef);
    const QColor ink(0x4a, 0x23, 0x40);
    // In a scroll area the times and the titles stay in sight: drawn last, at
    // the visible top and left.
    const QRect seen = visibleRegion().boundingRect();
    const int top = seen.isEmpty() ? 0 : seen.top();
    const int left = seen.isEmpty() ? 0 : seen.left();
    QFont small = font();
    QFont bold = font();
    bold.setBold(true);
    p.setFont(small);
    for (int s = 0; s < m_slots.size(); ++s) {
        const int y = kHeaderHeight + s * kSlotHeight;
        p.setPen(m_slots[s] % 60 == 0 ? hourLine : line);
        p.drawLine(kTimeWidth, y, width(), y);
    }
    const int bottom = kHeaderHeight + int(m_slots.size()) * kSlotHeight;
    p.setPen(hourLine);
    p.drawLine(kTimeWidth, bottom, width(), bottom);
    for (int c = 0; c < m_columns.size(); ++c) {
        const QRect r = cellRect(c, 0);
        if (r.right() < exposed.left() || r.left() > exposed.right())
            continue;
        p.drawLine(r.left(), 0, r.left(), bottom);
    }
    p.drawLine(width() - 1, 0, width() - 1, bottom);

    // The current slot.
    if (!m_columns.isEmpty() && !m_slots.isEmpty()) {
        const QRect cur = cellRect(m_col, m_slot).adjusted(1, 1, -1, -1);
        p.fillRect(cur, QColor(0xfc, 0xf0, 0xc8));
    }

    // Bookings.
    for (const Block &b : m_blocks) {
        const Booking &bk = m_bookings[b.booking];
        const QString shown = appointments::shownState(bk, m_now);
        const QColor c = stateColour(shown);
        const QRect r = rectOf(b);
        if (!r.intersects(exposed))
            continue;
        p.setPen(QPen(c, 1));
        p.setBrush(stateFill(shown));
        p.drawRoundedRect(r, 4, 4);
        p.fillRect(QRect(r.left(), r.top(), 4, r.height()), c);
        p.setPen(shown == appointments::state::kCancelled ? QColor(0x88, 0x88, 0x88) : ink);
        const QString who = bk.name.isEmpty() ? bk.card : bk.name;
        const QString head = appointments::timeText(bk.start) + QLatin1Char('-') + appointments::timeText(bk.end) +
                             QLatin1Char(' ') + who;
        const QRect inner = r.adjusted(7, 2, -3, -2);
        const QFontMetrics fm = p.fontMetrics();
        // A completed booking names its bill.
        const QString bill = shown == appointments::state::kDone && !bk.consumptionNumber.isEmpty()
                                 ? QStringLiteral("单号") + bk.consumptionNumber
                                 : QString();
        // A single slot of 30 leaves 30 - 2 - 4 = 24 pixels inside the block, too little for two
        // lines in usual fonts.
        if (inner.height() < 2 * fm.height()) {
            // One slot: everything on one line.
            QString line = head + QLatin1Char(' ') + bk.serviceNames();
            if (!bill.isEmpty())
                line += QLatin1Char(' ') + bill;
            p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(line, Qt::ElideRight, inner.width()));
        } else {
            p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(head, Qt::ElideRight, inner.width()));
            QRect rest = inner.adjusted(0, fm.height(), 0, 0);
            if (!bill.isEmpty() && rest.height() >= 2 * fm.height()) {
                // The number on the last line, where it stays in sight.
                p.drawText(rest, Qt::AlignLeft | Qt::AlignBottom, fm.elidedText(bill, Qt::ElideRight, inner.width()));
                // Shortens the area for the services, so that their wrapped text is laid out above
                // the bill's number.
                rest.setBottom(rest.bottom() - fm.height());
            }
            p.drawText(rest, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       bk.serviceNames() + (bk.remark.isEmpty() ? QString() : QStringLiteral("（") + bk.remark +
                                                                                 QStringLiteral("）")));
        }
    }

    // The current slot's frame goes over the blocks.
    if (!m_columns.isEmpty() && !m_slots.isEmpty()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x8e, 0x2c, 0x68), hasFocus() ? 2 : 1));
        p.drawRect(cellRect(m_col, m_slot).adjusted(1, 1, -1, -1));
    }

    // The current time on today's columns.
    const int minutes = m_now.time().hour() * 60 + m_now.time().minute();
    if (minutes >= m_settings.open && minutes <= m_settings.close) {
        const int y = yOf(minutes);
        p.setPen(QPen(QColor(0xe0, 0x20, 0x40), 2));
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].date != m_now.date())
                continue;
            const QRect r = cellRect(c, 0);
            p.drawLine(r.left(), y, r.right(), y);
        }
    }

    // A block being dragged: its outline where it would land.
    if (m_dragging && m_pressed >= 0) {
        const int c = columnAt(m_dragAt.x());
        const int at = slotAt(m_dragAt.y());
        // The pointer holds the block where it was taken, so the landing slot is counted back:
        // taken 2 slots below its start and held over slot 7, it lands on 5. mouseReleaseEvent
        // computes the same, so the outline matches the drop.
        const int s = at < 0 ? -1 : std::max(0, at - m_grabSlots);
        if (c >= 0 && s >= 0) {
            const Booking &bk = m_bookings[m_blocks[m_pressed].booking];
            const int len = (bk.end - bk.start) * kSlotHeight / std::max(1, m_settings.step);
            QRect r = cellRect(c, s);
            r.setHeight(len);
            p.setPen(QPen(QColor(0x8e, 0x2c, 0x68), 2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(3, 1, -3, -1), 4, 4);
        }
    }

    // The times down the left and the titles along the top.
    p.setFont(small);
    p.fillRect(QRect(left, kHeaderHeight, kTimeWidth, height()), header);
    p.setPen(hourLine);
    p.drawLine(left + kTimeWidth, 0, left + kTimeWidth, bottom);
    p.setPen(ink);
    for (int s = 0; s < m_slots.size(); ++s)
        p.drawText(QRect(left, kHeaderHeight + s * kSlotHeight, kTimeWidth - 6, kSlotHeight),
                   Qt::AlignRight | Qt::AlignTop, appointments::timeText(m_slots[s]));
    p.fillRect(QRect(0, top, width(), kHeaderHeight), header);
    p.setPen(hourLine);
    p.drawLine(0, top + kHeaderHeight, width(), top + kHeaderHeight);
    p.setFont(bold);
    // A week: today's title stands out.
    const bool days = !m_columns.isEmpty() && m_columns.first().date != m_columns.last().date;
    for (int c = 0; c < m_columns.size(); ++c) {
        const QRect r = cellRect(c, 0);
        if (r.right() < exposed.left() || r.left() > exposed.right())
            continue;
        if (days && m_columns[c].date == m_now.date())
            p.fillRect(QRect(r.left(), top, r.width(), kHeaderHeight), QColor(0xe8, 0xc6, 0xda));
        p.setPen(hourLine);
        p.drawLine(r.left(), top, r.left(), top + kHeaderHeight);
        p.setPen(ink);
        p.drawText(QRect(r.left(), top, r.width(), kHeaderHeight), Qt::AlignCenter, m_columns[c].title);
    }
    // The corner comes last, to cover titles and times that have scrolled under it.
    p.fillRect(QRect(left, top, kTimeWidth, kHeaderHeight), header);
}

void BookGrid::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left: setCurrent(m_col - 1, m_slot); return;
    case Qt::Key_Right: setCurrent(m_col + 1, m_slot); return;
    case Qt::Key_Up: setCurrent(m_col, m_slot - 1); return;
    case Qt::Key_Down: setCurrent(m_col, m_slot + 1); return;
    case Qt::Key_Home: setCurrent(m_col, 0); return;
    case Qt::Key_End: setCurrent(m_col, int(m_slots.size()) - 1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit openRequested(); return;
    case Qt::Key_Delete:
        if (currentBooking())
            emit cancelRequested();
        return;
    // The base class ignores the key, which lets it travel on to the parent widget.
    default: QWidget::keyPressEvent(e);
    }
}

void BookGrid::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    const QPoint at = e->position().toPoint();
    const int c = columnAt(at.x());
    const int s = slotAt(at.y());
    m_pressed = e->button() == Qt::LeftButton ? blockAt(at) : -1;
    m_pressAt = at;
    m_dragging = false;
    if (m_pressed >= 0) {
        // The booking itself becomes current: its first slot.
        const Booking &bk = m_bookings[m_blocks[m_pressed].booking];
        const int first = std::max(0, (bk.start - m_settings.open) / std::max(1, m_settings.step));
        // A slot counts as part of the block if the booking covers some of it. It may not, since a
        // very short block is drawn taller than its time; then the booking's first slot is used.
        const bool inside = s >= 0 && slotStart(s) + m_settings.step > bk.start && slotStart(s) < bk.end;
        setCurrent(m_blocks[m_pressed].column, inside ? s : first);
        m_grabSlots = inside ? std::max(0, s - first) : 0;
    } else if (c >= 0 && s >= 0) {
        setCurrent(c, s);
    }
}

void BookGrid::mouseMoveEvent(QMouseEvent *e)
{
    if (m_pressed < 0)
        return;
    const QPoint at = e->position().toPoint();
    // Small shakes under 8 pixels remain a click. Once dragging has begun the distance no longer
    // matters, so the block can be brought back to where it was.
    if (!m_dragging && (at - m_pressAt).manhattanLength() < 8)
        return;
    m_dragging = true;
    m_dragAt = at;
    update();
}

void BookGrid::mouseReleaseEvent(QMouseEvent *e)
{
    const bool dragged = m_dragging && m_pressed >= 0;
    const int pressed = m_pressed;
    // Cleared before the signal goes out, so a repaint or a new book during the move finds no drag
    // under way.
    m_dragging = false;
    m_pressed = -1;
    if (!dragged) {
        update();
        return;
    }
    const QPoint at = e->position().toPoint();
    const int c = columnAt(at.x());
    const int under = slotAt(at.y());
    const int s = under < 0 ? -1 : std::max(0, under - m_grabSlots);
    update();
    if (c < 0 || s < 0)
        return;
    const Booking &bk = m_bookings[m_blocks[pressed].booking];
    // Dropped where it already starts: no move to ask for.
    if (c == m_blocks[pressed].column && slotStart(s) == bk.start)
        return;
    // A copy: the move re-reads the book, and the booking with it.
    const QString number = bk.number;
    emit moveRequested(number, c, s);
}

// An empty cell needs no setCurrent, because the first press of the double click has already
// chosen it.
void BookGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    const int b = blockAt(at);
    if (b >= 0) {
        const Booking &bk = m_bookings[m_blocks[b].booking];
        setCurrent(m_blocks[b].column, std::max(0, (bk.start - m_settings.open) / std::max(1, m_settings.step)));
    } else if (columnAt(at.x()) < 0 || slotAt(at.y()) < 0) {
        return;
    }
    emit openRequested();
}
