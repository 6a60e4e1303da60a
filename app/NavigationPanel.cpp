/*
 * Paints the section banner and runs the entry buttons below it. The buttons are made once in the
 * constructor; setSection() refills them, hides the spare ones and highlights entry 1. A click
 * selects nothing by itself: it emits entryChosen(), and the look stays until highlight() is
 * called. m_count bounds what highlight() accepts, so setSection() has to set it first.
 */
#include "app/NavigationPanel.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kPlum(0x8e, 0x2c, 0x68);
const QColor kRose(0xd9, 0x6c, 0xa3);
}  // namespace

SectionBanner::SectionBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionBanner"));
    setMinimumHeight(92);
}

void SectionBanner::setSection(const QString &title, icons::Glyph glyph)
{
    m_title = title;
    m_glyph = glyph;
    update();
}

void SectionBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset from the widget: at 188 by 92 pixels it runs from (6, 6) to (182, 88).
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -4);
    QLinearGradient grad(r.topLeft(), r.bottomRight());
    grad.setColorAt(0, kPlum);
    grad.setColorAt(1, kRose);
    QPainterPath card;
    card.addRoundedRect(r, 10, 10);
    p.fillPath(card, grad);
    // soft petals in the corner
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 36));
    p.drawEllipse(QPointF(r.right() - 18, r.top() + 16), 30, 30);
    p.drawEllipse(QPointF(r.right() - 52, r.bottom() + 6), 22, 22);
    const int iconSize = 42;
    const QPixmap icon = icons::pixmap(m_glyph, iconSize, QColor(255, 255, 255));
    // Centred vertically on the card: at that size the middle is y 47, so the 42 pixel icon starts
    // at y 26 and covers x 18 to 60. The title then begins at x 70.
    p.drawPixmap(QPointF(r.left() + 12, r.center().y() - iconSize / 2.0), icon);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.35);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(iconSize + 22, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

NavigationPanel::NavigationPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigationPanel"));
    setFixedWidth(200);
    // A QWidget subclass paints its style sheet background only with this attribute; the gradient
    // and the right border depend on it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "#navigationPanel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbf2f7, stop:1 #f0dcea);"
        " border-right: 1px solid #d8b9cc; }"
        "#navigationPanel QToolButton { border: 1px solid transparent; border-radius: 8px; padding: 6px 10px;"
        " text-align: left; color: #4a2340; background: transparent; }"
        "#navigationPanel QToolButton:hover { background: #f6e1ee; border-color: #e3b9d2; }"
        "#navigationPanel QToolButton:checked { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #b8467f, stop:1 #d96ca3); color: white; border-color: #9c3a6c; font-weight: bold; }"
        "#slogan { color: #8e2c68; font-weight: bold; padding: 10px 4px; }"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->setSpacing(6);
    m_banner = new SectionBanner(this);
    lay->addWidget(m_banner);
    lay->addSpacing(6);
    for (int i = 1; i <= kEntries; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("entry%1").arg(i));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(28, 28));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(46);
        QFont f = b->font();
        f.setPointSizeF(f.pointSizeF() * 1.1);
        b->setFont(f);
        // The highlight follows the active page, not the click.
        connect(b, &QToolButton::clicked, this, [this, i] {
            // The checkable button has already toggled itself, so the old state is put back before
            // the signal. With entry 1 active, a click on 3 leaves 1 checked until something calls
            // highlight(3).
            highlight(m_highlighted);
            emit entryChosen(i);
        });
        lay->addWidget(b);
        m_buttons << b;
    }
    lay->addStretch(1);
    m_slogan = new QLabel(QStringLiteral("管理软件  沃岚更专业"), this);
    m_slogan->setObjectName(QStringLiteral("slogan"));
    m_slogan->setAlignment(Qt::AlignCenter);
    QFont sf = m_slogan->font();
    sf.setPointSizeF(sf.pointSizeF() * 1.15);
    m_slogan->setFont(sf);
    lay->addWidget(m_slogan);
}

void NavigationPanel::setSection(const QString &title, icons::Glyph glyph, const QList<Entry> &entries)
{
    m_banner->setSection(title, glyph);
    // Entries beyond the fifth are dropped, which keeps the loop within m_buttons: seven given,
    // five shown.
    m_count = int(qMin(entries.size(), qsizetype(kEntries)));
    for (int i = 0; i < kEntries; ++i) {
        QToolButton *b = m_buttons[i];
        if (i < m_count) {
            b->setText(QStringLiteral("  ") + entries[i].caption);
            b->setIcon(icons::icon(entries[i].glyph, icons::toolColour(entries[i].glyph)));
            b->show();
        } else {
            b->hide();
        }
    }
    // Needs the new m_count. With an empty list even entry 1 is out of range, and nothing is
    // checked.
    highlight(1);
}

void NavigationPanel::highlight(int entry)
{
    // Out of range becomes 0, which matches no button because i + 1 starts at 1. With three
    // entries, highlight(4) clears the highlight.
    m_highlighted = (entry >= 1 && entry <= m_count) ? entry : 0;
    for (int i = 0; i < kEntries; ++i)
        m_buttons[i]->setChecked(i + 1 == m_highlighted);
}

QString NavigationPanel::sectionTitle() const { return m_banner->title(); }
