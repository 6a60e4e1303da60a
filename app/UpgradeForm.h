#pragma once
// The window of an upgrade at start-up: an older data file can take a while
// to gain what this version adds, so the salon sees that the program works
// and how far it is, before the login window.

#include <QWidget>

class QLabel;
class QProgressBar;

class TupgradeForm : public QWidget {
    Q_OBJECT
public:
    explicit TupgradeForm(QWidget *parent = nullptr);
    // Shows the window and paints it at once.
    void start();
    // done of total statements of the upgrade; repaints without taking input.
    void step(int done, int total);

    QString text() const;
    int value() const;
    int maximum() const;

protected:
    // The upgrade runs to its end: closing its window would only hide it.
    void closeEvent(QCloseEvent *e) override;

private:
    QLabel *m_text;
    QProgressBar *m_bar;
};
