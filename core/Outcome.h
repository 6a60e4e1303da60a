#pragma once
// What a command hands back to its window: go on, or a message with its icon
// and the input to focus. Commands never open widgets.

#include <QString>

enum class Icon { Error, Warning, Information, Question };

inline const QString kCaption = QStringLiteral("提示信息");

struct Notice {
    QString text;
    Icon icon = Icon::Warning;
    QString caption = kCaption;
};

struct Outcome {
    bool ok = true;        // false: refused, nothing was written
    Notice notice;         // shown when its text is not empty
    QString focus;         // object name of the input to focus, or empty

    static Outcome done() { return {}; }
    static Outcome done(const QString &text, Icon icon = Icon::Warning) { return {true, {text, icon}, {}}; }
    static Outcome refuse(const QString &text, Icon icon = Icon::Error, const QString &focus = {})
    {
        return {false, {text, icon}, focus};
    }
    bool hasMessage() const { return !notice.text.isEmpty(); }
};

// Questions a command must ask (OK/Cancel). Windows answer with real
// dialogs, tests with scripted answers.
class Asker {
public:
    virtual ~Asker() = default;
    virtual bool confirm(const QString &text, const QString &caption = kCaption) = 0;
};
