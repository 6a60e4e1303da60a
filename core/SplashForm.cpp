/*
 * Shows a fixed start-up picture, drawn in code rather than loaded from an image. The constructor
 * sizes and centres the window, and paintEvent copies picture() into it unscaled, so the 500 x 228
 * in both places must agree.
 */
#include "core/SplashForm.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

TsplashForm::TsplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TsplashForm"));
    setFixedSize(500, 228);
    // Without a primary screen the position is left to the window system.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

QPixmap TsplashForm::picture()
{
    QPixmap pm(500, 228);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 500, 228);
    g.setColorAt(0, QColor(196, 30, 90));
    g.setColorAt(1, QColor(250, 170, 190));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(255, 255, 255, 90));
    // Radii run 30, 52, 74, 96, 118, 140; the pixmap's edges clip the larger circles.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPoint(420, 40), 30 + i * 22, 30 + i * 22);
    QFont title(QStringLiteral("Noto Sans CJK SC"), 26, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(30, 60, 440, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("沃岚美容院管理系统"));
    QFont small(QStringLiteral("Noto Sans CJK SC"), 11);
    p.setFont(small);
    p.drawText(QRect(32, 120, 440, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("管理软件  沃岚更专业"));
    p.drawText(QRect(32, 180, 440, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("6.6版    正在启动，请稍候……"));
    return pm;
}

void TsplashForm::paintEvent(QPaintEvent *)
{
    // Drawn once, at the first paint, when the QGuiApplication that QPixmap needs is running.
    static const QPixmap pm = picture();
    QPainter p(this);
    p.drawPixmap(0, 0, pm);
}
