#pragma once
// Answers a command's questions from a script and keeps what was asked.

#include "core/Outcome.h"

#include <QStringList>

class ScriptedAsker : public Asker {
public:
    explicit ScriptedAsker(bool answer) : m_answer(answer) {}
    bool confirm(const QString &text, const QString &caption) override
    {
        asked << caption + QStringLiteral("|") + text;
        return m_answer;
    }
    QStringList asked;

private:
    bool m_answer;
};
