/*
 * Gives dialogs their keyboard rules, builds and restricts their inputs, and remembers the folders
 * files were chosen in. A filter on the focused input may run an action or move the focus, and
 * stops Enter there; an Enter that comes up to a dialog reaches DialogKeys on the application,
 * which clicks a button, takes a list row or leaves the key to QDialog. The choosers start from
 * lastFolder() and hand their result to rememberFolder(), both using the INI file g_folderSettings
 * selects. Filters, validators and connections belong to the widget, window or application they
 * serve and end with it.
 */
#include "core/FormUtil.h"

#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Money.h"
#include "core/Numbers.h"
#include "core/Settings.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QToolButton>
#include <QTreeView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>

namespace formutil {

namespace {

const char *const kOwnEnter = "formutilOwnEnter";

// Turns Enter into a Tab sent to the window. Modifiers are not looked at, so Shift+Enter moves on
// as well, unlike the filters that use isEnter().
class EnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *w = qobject_cast<QWidget *>(watched);
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !w)
            return false;
        // Qt asks the filter installed last first, so after enterRuns() and then enterMovesFocus()
        // this one sees the key before EnterAction does. Without the mark it would swallow Enter
        // and the action would not run.
        if (w->property(kOwnEnter).toBool())
            return false;  // the input's own Enter (enterRuns)
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->view()->isVisible())
            return false;  // Enter picks from the open list
        // The window's own Tab: the next enabled, visible input that takes focus.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w->window(), &tab);
        // Stops the key here; passed on, it could climb to the dialog and press the default button
        // after the focus had moved.
        return true;
    }
};

bool isEnter(const QKeyEvent *e)
{
    // The keypad's Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter or
    // Shift+Enter still fails the test.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Qt's own dialogs (message boxes, file and print choosers) keep their keys.
bool ownDialog(const QDialog *d)
{
    // Judged by the class name: QMessageBox has Q and a capital, so it is Qt's, while a name like
    // Quotes or one that starts with a namespace counts as the program's own. A dialog class here
    // named in Qt's style would lose the Enter rule.
    const char *name = d->metaObject()->className();
    return !(name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z');
}

// Sees Enter once it has come up to a dialog unhandled: the focused widget
// and the filters on it did not take it.
class DialogKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An application filter is offered the events of every object, so the cheap test on type
        // and key comes before the casts.
        if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent *>(event)))
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !ownDialog(dialog))
            return false;
        QWidget *focus = dialog->focusWidget();
        if (!focus || focus->window() != dialog || !focus->isEnabled())
            return false;
        if (qobject_cast<QPushButton *>(focus) || qobject_cast<QToolButton *>(focus)) {
            static_cast<QAbstractButton *>(focus)->click();
            return true;
        }
        if (auto *list = qobject_cast<QAbstractItemView *>(focus)) {
            const QModelIndex current = list->currentIndex();
            // With no current row there is nothing to take, and the key goes on to the default
            // button.
            if (!current.isValid())
                return false;
            emit list->doubleClicked(current);
            return true;
        }
        return false;  // QDialog presses its default button
    }
};

void restrict(QLineEdit *edit, const QString &pattern)
{
    // The edit is the validator's parent, so the validator goes with it. It limits typing only;
    // setText() can still put in text the pattern refuses.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

}  // namespace

void installDialogKeys(QApplication &app)
{
    // Later calls find the pointer set and do nothing, so one filter serves the whole application.
    static DialogKeys *keys = nullptr;
    if (keys)
        return;
    keys = new DialogKeys(&app);
    app.installEventFilter(keys);
}

void enterMovesFocus(QWidget *window)
{
    auto *filter = new EnterFilter(window);
    // The search goes down through nested containers, so inputs inside group boxes and tabs are
    // covered too; one filter owned by the window serves them all.
    const QList<QWidget *> inputs = window->findChildren<QWidget *>();
    for (QWidget *w : inputs)
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
            qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
            w->installEventFilter(filter);
}

void enterMovesOn(QWidget *input) { input->installEventFilter(new EnterFilter(input)); }

namespace {
// Runs the stored action on a plain Enter and stops the key, so neither the input nor the dialog
// acts on it; Enter with Ctrl or Shift passes through.
class EnterAction : public QObject {
public:
    EnterAction(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent *>(event)))
            return false;
        const auto action = m_action;  // the action may end the window
        action();
        return true;
    }

private:
    std::function<void()> m_action;
};
}  // namespace

void enterRuns(QWidget *input, std::function<void()> action)
{
    input->setProperty(kOwnEnter, true);
    input->installEventFilter(new EnterAction(input, std::move(action)));
}

// The pattern limits characters, not form: 1.2.3, a lone point and an empty text all pass, so the
// text may still not be a number.
void decimalsOnly(QLineEdit *edit) { restrict(edit, QStringLiteral("[0-9.]*")); }

void digitsOnly(QLineEdit *edit, int maxDigits)
{
    restrict(edit, QStringLiteral("\\d{0,%1}").arg(maxDigits));
}

// 123456789.99 fits, and so do 5. and an empty text; 1.234 is refused at the third decimal.
void moneyOnly(QLineEdit *edit) { restrict(edit, QStringLiteral("\\d{0,9}(\\.\\d{0,2})?")); }

void fallbackWhenEmpty(QLineEdit *edit, const QString &fallback)
{
    // editingFinished comes when the input is left or Enter is pressed, so the field may be empty
    // while it is being edited. Blanks alone count as empty.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, fallback] {
        if (edit->text().trimmed().isEmpty())
            edit->setText(fallback);
    });
}

QLineEdit *lineEdit(QWidget *parent, const QString &name, bool freeText)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (freeText)
        inputmethod::markFreeText(e);
    return e;
}

QDateEdit *dateEdit(QWidget *parent, const QString &name, int minWidth)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    if (minWidth > 0)
        d->setMinimumWidth(minWidth);
    return d;
}

QPushButton *pushButton(QWidget *parent, const QString &text, const QString &name, int minWidth, bool autoDefault)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (minWidth > 0)
        b->setMinimumWidth(minWidth);
    if (!autoDefault)
        b->setAutoDefault(false);
    return b;
}

QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

void holdsMoney(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        // Text that does not parse stays as typed for the later check; 12.5 becomes 12.50.
        // setText() does not emit editingFinished, so this does not call itself.
        if (const auto v = num::Money::parse(edit->text()))
            edit->setText(v->twoDecimals());
    });
}

void setLocked(QLineEdit *edit, bool locked)
{
    edit->setReadOnly(locked);
    QPalette p = edit->palette();
    // Locking overwrites Base in the edit's own palette, so the normal colour is fetched from a
    // default QPalette, the application's, when unlocking.
    p.setColor(QPalette::Base, locked ? edit->palette().color(QPalette::Window) : QPalette().color(QPalette::Base));
    edit->setPalette(p);
}

void fitColumns(QTableView *view)
{
    view->resizeColumnsToContents();
    QHeaderView *h = view->horizontalHeader();
    // A stretched last column already fills the rest; widening it would only add a scroll bar.
    int last = -1;
    // Walks from the right by position on screen, since columns can be moved, and maps each
    // position to its column number. With columns shown in the order 0, 2, 1 and column 1 hidden,
    // last becomes 2. Without a stretched last section it stays -1 and every visible column is
    // widened.
    for (int v = h->count() - 1; h->stretchLastSection() && v >= 0 && last < 0; --v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            last = h->logicalIndex(v);
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c) && c != last)
            h->resizeSection(c, h->sectionSize(c) + 14);
}

int exactRow(const RowsModel &model, const QString &codeColumn, const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return -1;
    int found = -1;
    for (int r = 0; r < model.rows().count(); ++r) {
        // Only the typed side is trimmed and case counts: " A1 " finds a row holding A1, but a1
        // does not. With rows A1, B2, A1 the code B2 gives 1 and A1 gives -1.
        if (model.sourceValue(r, codeColumn).toString() != code)
            continue;
        if (found >= 0)
            return -1;  // the same code twice: the operator chooses
        found = r;
    }
    return found;
}

int currentRow(const QTableView *view)
{
    const int count = view->model() ? view->model()->rowCount() : 0;
    if (count == 0)
        return -1;
    const int r = view->currentIndex().row();
    // An invalid current index has row -1, which becomes 0; the upper bound keeps a row beyond the
    // model's count from being returned.
    return r >= 0 && r < count ? r : 0;
}

bool runCommand(QWidget *window, const std::function<Outcome()> &command)
{
    Outcome o;
    // When guarded() returns false, o may still be the empty outcome it started as, so present()
    // is skipped.
    return ui::guarded(window, [&] { o = command(); }) && ui::present(window, o);
}

namespace {
QString g_folderSettings;

QSettings folderSettings()
{
    // QSettings cannot be copied; returned as a temporary, it is built directly in the caller's
    // place.
    return QSettings(g_folderSettings.isEmpty() ? settings::iniPath() : g_folderSettings, QSettings::IniFormat);
}
}  // namespace

// Qt's own chooser, its date column wide enough for a Chinese date and time.
QString runChooser(QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                   QFileDialog::AcceptMode mode, QString *chosenFilter = nullptr)
{
    QFileDialog dialog(parent, caption, start, filter);
    // The tree view looked up below is part of Qt's own chooser and does not exist in a native
    // one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // chosenFilter works both ways: it preselects a filter and, after acceptance, receives the one
    // in use. A cancelled chooser leaves it unchanged.
    if (chosenFilter && !chosenFilter->isEmpty())
        dialog.selectNameFilter(*chosenFilter);
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        details->header()->setMinimumSectionSize(60);
        details->header()->resizeSection(3, 150);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

void setFolderSettings(const QString &iniPath) { g_folderSettings = iniPath; }

QString lastFolder(const QString &kind, const QString &fallback)
{
    const QString folder = folderSettings().value(QStringLiteral("folders/") + kind).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : fallback;
}

void rememberFolder(const QString &kind, const QString &fileOrFolder)
{
    // A cancelled chooser hands over an empty path, which must not replace the remembered folder.
    if (fileOrFolder.isEmpty())
        return;
    const QFileInfo fi(fileOrFolder);
    // A file not yet written is no folder, so its parent is kept: /a/list.csv gives /a, and an
    // existing folder /a gives /a itself.
    const QString folder = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    QSettings s = folderSettings();
    s.setValue(QStringLiteral("folders/") + kind, folder);
    // Writes the file now, so that it exists when its permissions are set; otherwise QSettings
    // would write it later.
    s.sync();
    // The settings file may hold the data file's key: its owner's only.
    QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString openFileName(QWidget *parent, const QString &caption, const QString &kind, const QString &fallback,
                     const QString &filter)
{
    const QString path = runChooser(parent, caption, lastFolder(kind, fallback), filter, QFileDialog::AcceptOpen);
    rememberFolder(kind, path);
    return path;
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &kind, const QString &fallbackPath,
                     const QString &filter, QString *chosenFilter)
{
    const QFileInfo proposed(fallbackPath);
    // Joins the remembered folder to the proposed name: /home/u/list.csv with /media/x remembered
    // starts at /media/x/list.csv, and with nothing remembered at the proposed path itself.
    const QString start = QDir(lastFolder(kind, proposed.absolutePath())).filePath(proposed.fileName());
    const QString path = runChooser(parent, caption, start, filter, QFileDialog::AcceptSave, chosenFilter);
    rememberFolder(kind, path);
    return path;
}

}  // namespace formutil
