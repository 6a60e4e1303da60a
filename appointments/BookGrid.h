#pragma once
// The painted grid of the appointment book: one column per employee (or per
// day of one employee's week), one row per slot, each booking a block over
// the slots it lasts, coloured by its state. Arrows move the current slot,
// Enter opens it, Delete asks to cancel; a block can be dragged elsewhere.

#include "appointments/Appointments.h"

#include <QDate>
#include <QList>
#include <QWidget>

class BookGrid : public QWidget {
    Q_OBJECT
public:
    struct Column {
        QString title;
        QString employee;  // empty: 不指定
        QDate date;
    };

    explicit BookGrid(QWidget *parent = nullptr);

    // What to show; now places the current-time line on today's columns.
    void setBook(const QList<Column> &columns, const appointments::Settings &settings,
                 const QList<appointments::Booking> &bookings, const QDateTime &now);
    void setNow(const QDateTime &now);

    const QList<Column> &bookColumns() const { return m_columns; }
    int currentColumn() const { return m_col; }
    int currentSlot() const { return m_slot; }
    void setCurrent(int column, int slot);
    // The slot's start time in minutes.
    int slotStart(int slot) const;
    int slotCount() const { return m_slots.size(); }
    // The slot a time of day falls in (the first or last one outside the hours).
    int slotOf(int minutes) const;
    // The booking under the current slot (the top one where several share it); nothing when it is empty.
    const appointments::Booking *currentBooking() const;
    // Where a booking is drawn, for tests and the pointer.
    QRect blockRect(const QString &number) const;
    QRect cellRect(int column, int slot) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QColor stateColour(const QString &state);
    // The pale fill of a block (and of the legend) in that state.
    static QColor stateFill(const QString &state);

signals:
    void openRequested();    // Enter or a double click: the booking there, or a new one
    void cancelRequested();  // Delete on a booking
    // A block dropped on another slot or column.
    void moveRequested(const QString &number, int column, int slot);
    void currentChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    struct Block {
        int booking;  // index into m_bookings
        int column;
        int lane;
        int lanes;
    };
    void layoutBlocks();
    int columnAt(int x) const;
    int slotAt(int y) const;
    int blockAt(const QPoint &p) const;
    QRect rectOf(const Block &b) const;
    int yOf(int minutes) const;

    QList<Column> m_columns;
    appointments::Settings m_settings;
    QList<appointments::Booking> m_bookings;
    QList<Block> m_blocks;
    QList<int> m_slots;
    QDateTime m_now;
    int m_col = 0;
    int m_slot = 0;
    int m_pressed = -1;     // block under the press
    QPoint m_pressAt;
    bool m_dragging = false;
    QPoint m_dragAt;
    int m_grabSlots = 0;  // slots between the block's start and where it was taken

    static constexpr int kTimeWidth = 58;
    static constexpr int kHeaderHeight = 28;
    static constexpr int kSlotHeight = 30;
    static constexpr int kMinColumnWidth = 120;
};
