#pragma once
// Message boxes: caption "提示信息" unless named, icon by kind.

#include "core/Outcome.h"

#include <QString>
#include <functional>

class QWidget;

namespace ui {

void show(QWidget *parent, const Notice &n);
void error(QWidget *parent, const QString &text, const QString &caption = kCaption);
void warning(QWidget *parent, const QString &text, const QString &caption = kCaption);
void information(QWidget *parent, const QString &text, const QString &caption = kCaption);
// OK/Cancel; true only on OK.
bool ask(QWidget *parent, const QString &text, const QString &caption = kCaption);

// Shows an outcome's message and focuses its input (a child of window by object name).
// The message of an outcome that went through is a success: information icon.
// Returns outcome.ok.
bool present(QWidget *window, const Outcome &o);

// Runs work; a database error is shown with the engine's text and false is
// returned. Any transaction the work opened has been rolled back by its guard.
// Work the server aborted for a deadlock or a serialisation failure is run
// again whole, a few times (db::retrying).
bool guarded(QWidget *parent, const std::function<void()> &work);

// Asker backed by real OK/Cancel boxes.
class DialogAsker : public Asker {
public:
    explicit DialogAsker(QWidget *parent) : m_parent(parent) {}
    bool confirm(const QString &text, const QString &caption) override { return ask(m_parent, text, caption); }
private:
    QWidget *m_parent;
};

}  // namespace ui
