#pragma once
// The platform layer of the input-method setting: which input methods this
// machine has, and switching to the chosen one where Chinese text is typed.

#include <QObject>
#include <QString>
#include <QStringList>

namespace inputmethod {

// Names of the installed input methods (ibus engines, fcitx5 profile entries),
// in the order the system reports them; empty when there are none.
QStringList installed();

// Marks an input as one where Chinese text is typed.
void markFreeText(QWidget *w);

// Switches the system input method to name whenever a free-text input takes
// the focus. Does nothing for an empty name or one that is not installed.
class Switcher : public QObject {
    Q_OBJECT
public:
    explicit Switcher(const QString &name, QObject *parent = nullptr);
    bool active() const { return !m_command.isEmpty(); }
protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
private:
    QString m_command;
    QStringList m_args;
};

}  // namespace inputmethod
