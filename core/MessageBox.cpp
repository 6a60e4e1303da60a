/*
 * Shows modal message boxes with Chinese button captions and turns the results of commands into
 * them. The one-button variants all end in show, while ask builds its own two-button box and
 * reports the choice. present works on a finished Outcome: message first, then focus, then its ok
 * flag handed back. guarded wraps work that may throw and turns an exception into an error box and
 * a false result.
 */
#include "core/MessageBox.h"

#include "core/Database.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace ui {

namespace {
QMessageBox::Icon boxIcon(Icon i)
{
    switch (i) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

void show(QWidget *parent, const Notice &n)
{
    QMessageBox box(boxIcon(n.icon), n.caption, n.text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

void error(QWidget *parent, const QString &text, const QString &caption) { show(parent, {text, Icon::Error, caption}); }
void warning(QWidget *parent, const QString &text, const QString &caption) { show(parent, {text, Icon::Warning, caption}); }
void information(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, {text, Icon::Information, caption});
}

bool ask(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Ok);
    // Escape or the window's close button counts as Cancel, so only a press of OK gives true.
    return box.exec() == QMessageBox::Ok;
}

bool present(QWidget *window, const Outcome &o)
{
    if (o.hasMessage()) {
        Notice n = o.notice;
        // A command that went through reports a success: the information icon, whatever it carried.
        if (o.ok && n.icon == Icon::Warning)
            n.icon = Icon::Information;
        show(window, n);
    }
    // This runs after the box has closed, because exec blocks until then. With a null window or an
    // unmatched object name the focus stays where it is.
    if (!o.focus.isEmpty() && window) {
        if (auto *w = window->findChild<QWidget *>(o.focus)) {
            w->setFocus();
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->selectAll();
        }
    }
    return o.ok;
}

// Since work can run more than once, whatever it changes outside the database must bear being
// repeated.
bool guarded(QWidget *parent, const std::function<void()> &work)
{
    try {
        // A transaction the server aborted (another desk held what it needed) runs again.
        db::retrying(work);
        return true;
    } catch (const db::Error &e) {
        error(parent, e.text());
    } catch (const std::exception &e) {
        error(parent, QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace ui
