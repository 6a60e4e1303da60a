#pragma once
// Answers modal windows in window tests: waits for the next modal widget of a
// type, then runs an action on it. A modal that nobody expected is closed
// after a few seconds so that a test fails instead of hanging.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

template <class T>
void whenModal(std::function<void(T *)> action, bool *timedOut = nullptr)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, action, timedOut] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
            // A failed check inside the action leaves its window up: close it,
            // so the test reports the failure instead of hanging.
            if (QTest::currentTestFailed() && w->isVisible())
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            return;
        }
        if (++*ticks > 3000) {  // 30 s: a loaded machine is slow, a hang is not
            timer->stop();
            timer->deleteLater();
            if (timedOut)
                *timedOut = true;
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        }
    });
    timer->start();
}

// Closes a modal window that stays up for twenty seconds (nobody expected it)
// and remembers what it was, so the test fails instead of hanging.
class ModalWatchdog : public QObject {
public:
    ModalWatchdog()
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_seen.clear();
        m_current = nullptr;
        m_timer.start();
    }
    // Empty when every modal window was answered.
    QString stop()
    {
        m_timer.stop();
        return m_seen;
    }

private:
    void tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (w != m_current) {
            m_current = w;
            m_since.start();
            return;
        }
        if (!w || m_since.elapsed() < 20000)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            m_seen += QStringLiteral("unanswered box: ") + box->text() + QLatin1Char('\n');
            box->buttons().value(0)->click();
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            m_seen += QStringLiteral("unanswered dialog: ") + d->windowTitle() + QLatin1Char('\n');
            d->reject();
        }
        m_current = nullptr;
    }
    QTimer m_timer;
    QPointer<QWidget> m_current;
    QElapsedTimer m_since;
    QString m_seen;
};

// What a message box showed.
struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box with OK (or Cancel) and records it.
inline void answerBox(BoxSeen *seen, bool ok = true)
{
    whenModal<QMessageBox>([seen, ok](QMessageBox *box) {
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        QAbstractButton *b = box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        if (!b)
            b = box->buttons().value(0);
        b->click();
    });
}
