#pragma once

#include <QWidget>

// Borderless start-up picture, 500 x 228, centred on the screen.
class TsplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TsplashForm(QWidget *parent = nullptr);
    static QPixmap picture();
protected:
    void paintEvent(QPaintEvent *) override;
};
