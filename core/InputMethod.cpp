/*
 * Finds the input methods of ibus and fcitx5 and starts the matching command when a marked input
 * takes the focus. Switcher looks its name up once, when built, and keeps the command; an empty
 * command means inactive. It acts only on widgets it is installed on as an event filter and that
 * markFreeText() has marked.
 */
#include "core/InputMethod.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTextStream>
#include <QWidget>

namespace inputmethod {

namespace {

QStringList ibusEngines()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ibus")).isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("ibus"), {QStringLiteral("list-engine"), QStringLiteral("--name-only")});
    // Blocks the caller for up to three seconds; a process still running after that is killed and
    // counts as having no engines.
    if (!p.waitForFinished(3000) || p.exitCode() != 0) {
        p.kill();
        return {};
    }
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

QStringList fcitx5Profile()
{
    QFile f(QDir::homePath() + QStringLiteral("/.config/fcitx5/profile"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    QTextStream in(&f);
    bool inItem = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Name= also occurs outside the items, so only sections such as [Groups/0/Items/1] count;
        // [Groups/0] switches the reading off again.
        if (line.startsWith(QLatin1Char('[')))
            inItem = line.contains(QStringLiteral("/Items/"));
        else if (inItem && line.startsWith(QStringLiteral("Name=")))
            out << line.mid(5);
    }
    return out;
}

}  // namespace

QStringList installed()
{
    QStringList out = ibusEngines();
    // A name known to both systems is listed once, at its ibus place.
    for (const QString &n : fcitx5Profile())
        if (!out.contains(n))
            out << n;
    return out;
}

void markFreeText(QWidget *w) { w->setProperty("freeText", true); }

Switcher::Switcher(const QString &name, QObject *parent) : QObject(parent)
{
    if (name.isEmpty())
        return;
    // ibus wins when both know the name. When neither does, m_command stays empty and active() is
    // false.
    if (ibusEngines().contains(name)) {
        m_command = QStringLiteral("ibus");
        m_args = {QStringLiteral("engine"), name};
    } else if (fcitx5Profile().contains(name)) {
        m_command = QStringLiteral("fcitx5-remote");
        m_args = {QStringLiteral("-s"), name};
    }
}

bool Switcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && active()) {
        auto *w = qobject_cast<QWidget *>(watched);
        bool freeText = w && w->property("freeText").toBool();
        // A line edit that hides its text, such as a password field, is left out even when marked.
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            freeText = freeText && e->echoMode() == QLineEdit::Normal;
        // Started detached, so the focus change does not wait for the command.
        if (freeText)
            QProcess::startDetached(m_command, m_args);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace inputmethod
