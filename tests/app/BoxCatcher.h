#pragma once
// Answers the modal message boxes a test path opens, and records them.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

class BoxCatcher : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    // answers: the button pressed on each box in turn; Ok once they run out.
    explicit BoxCatcher(QList<QMessageBox::StandardButton> answers = {}) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxCatcher::poll);
        m_timer.start(15);
    }

    QList<Box> boxes;
    QStringList texts() const
    {
        QStringList out;
        for (const Box &b : boxes)
            out << b.text;
        return out;
    }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_last)
            return;
        m_last = box;
        boxes.append({box->windowTitle(), box->text(), box->icon()});
        const QMessageBox::StandardButton answer = m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
        QAbstractButton *b = box->button(answer);
        if (!b)
            b = box->buttons().value(0);
        QTimer::singleShot(0, b, &QAbstractButton::click);
    }

    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
    QMessageBox *m_last = nullptr;
};
