/*
 * Dialogs that gather the input for data maintenance and hand it to the maintenance functions.
 * MaintenanceWindows builds them once and calls prepare before exec on every opening, so old input
 * does not carry over. Backup, restore and key change go through runBusy under a wait cursor.
 * Compaction and clean-up share one progress window, whose runner moves the work to a second
 * thread while a local event loop keeps the screen painted. A command that does not succeed leaves
 * its dialog open with the input intact; success closes it.
 */
#include "maintenance/MaintenanceForms.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/MessageBox.h"
#include "core/Permissions.h"
#include "core/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <thread>

namespace {

// The read-only note of the compaction and clean-up dialogs, as tall as its text.
QLabel *note(QWidget *parent, const QString &text)
{
    auto *n = new QLabel(text, parent);
    // The style sheet below selects QLabel#note, so this name and that selector must stay the same
    // or the white background is lost.
    n->setObjectName(QStringLiteral("note"));
    n->setWordWrap(true);
    n->setFrameShape(QFrame::StyledPanel);
    n->setMargin(10);
    n->setStyleSheet(QStringLiteral("QLabel#note { background: #ffffff; line-height: 140%; }"));
    n->setMinimumWidth(440);
    return n;
}

// Runs a command with the wait cursor: the file work can take a while.
bool runBusy(QWidget *window, const std::function<Outcome()> &command)
{
    // Override cursors form a stack: this push is matched by the restore after the command.
    // backupKey and confirm push an arrow on top of it while they ask, and their restore brings
    // the wait cursor back.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Outcome o;
    const bool ran = ui::guarded(window, [&] { o = command(); });
    // Restored before the outcome is presented, so that a message does not appear under the wait
    // cursor. When guarded returns false, the outcome was not filled in and present is skipped.
    QApplication::restoreOverrideCursor();
    return ran && ui::present(window, o);
}

}  // namespace

// ---- progress ---------------------------------------------------------------

TysgcForm::TysgcForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TysgcForm"));
    // CustomizeWindowHint with only the title hint leaves out the close button, so the window
    // cannot be closed from its frame while work runs.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 18, 24, 18);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    lay->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setRange(0, 0);  // moving until the work gives its steps
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(360);
    lay->addWidget(m_bar);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setStyleSheet(QStringLiteral("color: #6b5a66;"));
    lay->addWidget(m_detail);
    m_cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("取消"), 80, false);
    lay->addLayout(formutil::buttonRow({m_cancel}));
    // The button and Esc both end in reject, which asks for a stop but does not close the window.
    connect(m_cancel, &QPushButton::clicked, this, &TysgcForm::reject);
    // Comes last because setMode writes to the label and the button created above.
    setMode(Mode::Compaction);
}

// Must be called before the runner is started: hiding the button here also decides which events
// the runner's loop lets through. Clean-up shows no cancel button at all.
void TysgcForm::setMode(Mode m)
{
    const bool compaction = m == Mode::Compaction;
    setWindowTitle(compaction ? QStringLiteral("压缩数据") : QStringLiteral("清理数据"));
    m_text->setText(compaction ? QStringLiteral("正在压缩，请稍候......") : QStringLiteral("正在清理，请稍候......"));
    m_cancel->setVisible(compaction);
}

QString TysgcForm::text() const { return m_text->text(); }

QString TysgcForm::detail() const { return m_detail->text(); }

// Called by the work on its own thread, so it touches no widget and only stores the values. The
// timer in runner picks them up through showState on the window's thread.
void TysgcForm::reached(int step, int steps, const QString &what, bool cancellable)
{
    {
        // Step, count and text change together under the lock, so showState cannot pair a new step
        // with an old text. The cancel flag is atomic and needs no lock.
        QMutexLocker hold(&m_lock);
        m_step = step;
        m_steps = steps;
        m_what = what;
    }
    m_cancellable = cancellable;
}

// Copies the last report to the widgets and must run on the window's thread. For example,
// reached(3, 10, ...) gives a bar from 0 to 10 standing at 3, while a count of 0 gives the endless
// moving bar.
void TysgcForm::showState()
{
    int step, steps;
    QString what;
    {
        // Held only for the copy, so that the working thread does not wait for the widgets to be
        // updated.
        QMutexLocker hold(&m_lock);
        step = m_step;
        steps = m_steps;
        what = m_what;
    }
    if (steps > 0) {
        m_bar->setRange(0, steps);
        m_bar->setValue(step);
    } else {
        m_bar->setRange(0, 0);
    }
    // After a stop request the work may go on for a while and report more steps; this text takes
    // the place of theirs until the run ends.
    if (m_stop)
        what = QStringLiteral("正在取消，请稍候......");
    m_detail->setText(what);
    m_cancel->setEnabled(m_cancellable && !m_stop);
}

// Sets a flag that the work reads through cancelled(). QDialog::reject is deliberately not called:
// the window stays until the runner has joined the thread and hides it itself.
void TysgcForm::reject()
{
    // No close button and no stop while the work must run to its end.
    if (isVisible() && m_cancellable && !m_stop) {
        // Shown at once rather than at the next tick, so the button greys out and a second click
        // has no effect.
        m_stop = true;
        showState();
    }
}

// The returned function keeps a pointer to this window, so the window must outlive it. It blocks
// its caller until the work is finished, even though the work runs on another thread.
maintenance::Runner TysgcForm::runner()
{
    return [this](const std::function<void()> &work) {
        // The window is reused, so a stop request, step or text left from the previous run is
        // cleared before anything is shown or started.
        m_stop = false;
        m_cancellable = false;
        reached(0, 0, QString(), false);
        showState();
        show();
        raise();
        // Gives the window a chance to paint before the thread starts.
        QApplication::processEvents();
        std::atomic<bool> done{false};
        std::exception_ptr failure;
        // The work and its exception are held by reference to locals of this function, so the
        // function must not return before the join below.
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                // An exception leaving a std::thread function would end the program. It is kept
                // here and thrown again on the caller's thread.
                failure = std::current_exception();
            }
            // Set last, after any exception has been stored, because the timer takes it as the
            // sign that the loop can end.
            done = true;
        });
        // The window and the main window keep painting; the window is modal,
        // so clicks and keys reach only its "取消".
        QEventLoop loop;
        QTimer tick;
        // Polling keeps all widget access on this thread. When the work ends, the loop is left at
        // the next tick, about 20 ms later at most if the thread is not busy.
        connect(&tick, &QTimer::timeout, &loop, [&] {
            showState();
            if (done)
                loop.quit();
        });
        tick.start(20);
        // With the cancel button hidden there is nothing to click, so user input is held back
        // altogether. Otherwise input must pass, or a click on cancel would not arrive.
        loop.exec(m_cancel->isHidden() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
        worker.join();
        // The work may have reported a last step after the final tick; this brings text, detail
        // and bar up to date before the window goes.
        showState();
        hide();
        // Thrown only after the join and the hide, so the caller handles the failure without a
        // running thread or a progress window left on screen.
        if (failure)
            std::rethrow_exception(failure);
    };
}

// ---- folder chooser -----------------------------------------------------------

TselectdirecoryForm::TselectdirecoryForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TselectdirecoryForm"));
    setWindowTitle(QStringLiteral("硬盘备份路径选择"));
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("选择路径"), this);
    auto *g = new QVBoxLayout(group);
    m_model = new QFileSystemModel(this);
    // Folders and drives only; files are not listed, since a backup target is a folder.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(group);
    m_tree->setObjectName(QStringLiteral("folders"));
    m_tree->setModel(m_model);
    // Column 0 holds the name; size, type and date are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->header()->hide();
    m_tree->setMinimumSize(420, 360);
    g->addWidget(m_tree);
    lay->addWidget(group);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("确定"), 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("取消"), 80);
    ok->setDefault(true);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    // Without a selected folder the click does nothing, so an accepted chooser has a path to
    // return.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (!chosen().isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tree, &QTreeView::doubleClicked, this, [this] { m_tree->expand(m_tree->currentIndex()); });
}

void TselectdirecoryForm::prepare(const QString &start)
{
    QString dir = start;
    // Climbs one level per round until a folder exists. With only D:/a present, D:/a/b/c becomes
    // D:/a/b, then D:/a, and the loop stops. A missing root such as Z:/ is its own parent, so it
    // turns into an empty string instead of looping for ever, and the home folder is used below.
    while (!dir.isEmpty() && !QFileInfo(dir).isDir())
        dir = QFileInfo(dir).absolutePath() == dir ? QString() : QFileInfo(dir).absolutePath();
    const QModelIndex at = m_model->index(dir.isEmpty() ? QDir::homePath() : dir);
    m_tree->setCurrentIndex(at);
    m_tree->scrollTo(at);
    m_tree->expand(at);
}

// Returns the path with the platform's separators, or an empty string when no row is current.
QString TselectdirecoryForm::chosen() const
{
    const QModelIndex i = m_tree->currentIndex();
    return i.isValid() ? QDir::toNativeSeparators(m_model->filePath(i)) : QString();
}

// ---- backup -------------------------------------------------------------------

TdatabackupForm::TdatabackupForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TdatabackupForm"));
    setWindowTitle(QStringLiteral("数据备份"));
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("备份路径"), this));
    m_path = formutil::lineEdit(this, QStringLiteral("备份路径"));
    m_path->setMinimumWidth(380);
    row->addWidget(m_path, 1);
    auto *choose = formutil::pushButton(this, QStringLiteral("选择路径"), QStringLiteral("选择路径"), 0, false);
    row->addWidget(choose);
    lay->addLayout(row);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setStyleSheet(QStringLiteral("color: #6b5a66;"));
    lay->addWidget(m_hint);
    m_dataFile = new QLabel(this);
    m_dataFile->setObjectName(QStringLiteral("dataFile"));
    m_dataFile->setStyleSheet(QStringLiteral("color: #6b5a66;"));
    m_dataFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(m_dataFile);
    auto *go = formutil::pushButton(this, QStringLiteral("备份"), QStringLiteral("备份"), 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("取消"), 80, false);
    go->setDefault(true);
    lay->addLayout(formutil::buttonRow({go, cancel}));
    // Made once with this dialog as parent; chooseFolder points it at the typed path on each use.
    m_chooser = new TselectdirecoryForm(this);
    connect(choose, &QPushButton::clicked, this, &TdatabackupForm::chooseFolder);
    connect(go, &QPushButton::clicked, this, &TdatabackupForm::makeBackup);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets the texts afresh on each opening, because file name and format depend on whether the
// database is a file or on a server.
void TdatabackupForm::prepare(const QString &folder)
{
    m_hint->setText(m_ctx.db.isServer()
                        ? QStringLiteral("数据保存在数据库服务器上，备份文件名为 rir.dump（pg_dump 格式），已有的同名文件会被替换。")
                        : QStringLiteral("备份文件名为 rir.wlb，已有的同名文件会被替换。"));
    m_path->setText(QDir::toNativeSeparators(folder));
    m_dataFile->setText(QStringLiteral("数据文件：") + QDir::toNativeSeparators(m_ctx.db.path()));
    m_dataFile->setVisible(!m_ctx.db.path().isEmpty());  // a server database has no file
    m_path->setFocus();
}

void TdatabackupForm::chooseFolder()
{
    m_chooser->prepare(m_path->text().trimmed());
    // A cancelled chooser leaves the typed path as it was.
    if (m_chooser->exec() == QDialog::Accepted)
        m_path->setText(m_chooser->chosen());
}

// Takes the folder from the edit field, so a typed path works as well as a chosen one. The dialog
// closes only if the backup succeeded.
void TdatabackupForm::makeBackup()
{
    const QString folder = m_path->text().trimmed();
    if (runBusy(this, [&] {
            return maintenance::backup(m_ctx.db, m_ctx.currentOperator, m_ctx.ini.databaseKey(), folder,
                                       MaintenanceWindows::defaultFolder());
        })) {
        // Reached on success only, so a failed attempt does not replace the remembered folder.
        // Stored with forward slashes, whatever separators the field shows.
        m_ctx.ini.setLastBackupFolder(QDir::fromNativeSeparators(folder));  // the restore proposes its newest backup
        accept();
    }
}

// ---- restore ------------------------------------------------------------------

TdatarestoreForm::TdatarestoreForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TdatarestoreForm"));
    setWindowTitle(QStringLiteral("数据恢复"));
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("恢复文件"), this));
    m_file = formutil::lineEdit(this, QStringLiteral("恢复文件"));
    m_file->setMinimumWidth(380);
    row->addWidget(m_file, 1);
    auto *choose = formutil::pushButton(this, QStringLiteral("选择文件"), QStringLiteral("选择文件"), 0, false);
    row->addWidget(choose);
    lay->addLayout(row);
    m_found = new QLabel(this);
    m_found->setObjectName(QStringLiteral("found"));
    lay->addWidget(m_found);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setStyleSheet(QStringLiteral("color: #6b5a66;"));
    lay->addWidget(m_hint);
    auto *go = formutil::pushButton(this, QStringLiteral("恢复"), QStringLiteral("恢复"), 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("取消"), 80, false);
    go->setDefault(true);
    lay->addLayout(formutil::buttonRow({go, cancel}));
    connect(choose, &QPushButton::clicked, this, &TdatarestoreForm::chooseFile);
    connect(go, &QPushButton::clicked, this, &TdatarestoreForm::restoreFile);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {
// Used both to search for the newest backup and to filter the file dialog, so that the two offer
// the same kind of file: dumps for a server, .wlb for a data file.
QString backupPattern(const db::Database &db) { return db.isServer() ? QStringLiteral("*.dump") : QStringLiteral("*.wlb"); }
}  // namespace

// Fills the field with the newest matching backup and keeps its folder in m_folder, where
// chooseFile starts. If none is found, the field holds a folder instead and the label asks the
// user to choose a file.
void TdatarestoreForm::prepare(const QStringList &folders)
{
    const bool server = m_ctx.db.isServer();
    m_hint->setText(server ? QStringLiteral("恢复会把所选的备份恢复到服务器上的一个新数据库，然后改用新数据库；原来的数据库保留不变。")
                           : QStringLiteral("恢复会用所选的备份替换现在的全部数据；原来的数据文件保留在 data 文件夹中。"));
    const std::optional<maintenance::BackupFile> newest = maintenance::newestBackup(folders, backupPattern(m_ctx.db));
    if (newest) {
        m_folder = QFileInfo(newest->path).absolutePath();
        m_file->setText(QDir::toNativeSeparators(newest->path));
        m_found->setText(QStringLiteral("最新的备份：") + maintenance::backupLabel(*newest));
    } else {
        // value(0) gives an empty string for an empty list, where an index would be out of range.
        // The loop then prefers the first non-empty entry: for "", "D:/x", "D:/y" it takes D:/x.
        m_folder = folders.value(0);
        for (const QString &f : folders)
            if (!f.isEmpty()) {
                m_folder = f;
                break;
            }
        m_file->setText(QDir::toNativeSeparators(m_folder));
        m_found->setText(QStringLiteral("没有找到备份文件（%1），请选择要恢复的备份文件。").arg(backupPattern(m_ctx.db)));
    }
    m_file->setFocus();
}

void TdatarestoreForm::chooseFile()
{
    const QString chosen = formutil::openFileName(this, QStringLiteral("选择文件"), QStringLiteral("restore"), m_folder,
                                                  backupPattern(m_ctx.db));
    // An empty result means that no file was chosen; the proposed one stays.
    if (!chosen.isEmpty())
        m_file->setText(QDir::toNativeSeparators(chosen));
}

// Answers the restore when it needs another key for the file. The flag again puts a line about the
// wrong password in front. Cancelling and confirming an empty entry both return nullopt, so the
// caller gets either a non-empty key or none.
std::optional<QString> TdatarestoreForm::backupKey(const QString &file, bool again)
{
    QInputDialog d(this);
    d.setObjectName(QStringLiteral("backupKey"));
    d.setWindowTitle(QStringLiteral("数据恢复"));
    d.setLabelText((again ? QStringLiteral("密码不对，请重新输入。\n") : QString()) +
                   QStringLiteral("这个备份文件不能用现在的数据库密码打开，\n可能是修改数据库密码以前做的备份：\n") +
                   QDir::toNativeSeparators(file) + QStringLiteral("\n\n请输入做这个备份时的数据库密码："));
    d.setTextEchoMode(QLineEdit::Password);
    d.setOkButtonText(QStringLiteral("确定"));
    d.setCancelButtonText(QStringLiteral("取消"));
    // The restore runs inside runBusy, so the wait cursor is on; the arrow covers it just for this
    // question.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool ok = d.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    if (!ok || d.textValue().isEmpty())
        return std::nullopt;
    return d.textValue();
}

// The restore's yes or no question, asked under an arrow cursor for the same reason as in
// backupKey.
bool TdatarestoreForm::confirm(const QString &text, const QString &caption)
{
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool yes = ui::ask(this, text, caption);
    QApplication::restoreOverrideCursor();
    return yes;
}

// The type of database picks the restore function. Both receive this dialog as the KeyAsker,
// through which they can call backupKey and confirm while runBusy is still waiting for the result.
// The server variant takes the settings object itself, the file variant just the current key.
void TdatarestoreForm::restoreFile()
{
    if (runBusy(this, [&] {
            if (m_ctx.db.isServer())
                return maintenance::restoreServer(m_ctx.db, m_ctx.ini, m_ctx.currentOperator, m_file->text(), *this);
            return maintenance::restore(m_ctx.db, m_ctx.currentOperator, m_ctx.ini.databaseKey(), m_file->text(), *this);
        }))
        accept();
}

// ---- compaction and clean-up ------------------------------------------------

TsjysForm::TsjysForm(AppContext &ctx, TysgcForm *progress, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_progress(progress)
{
    setObjectName(QStringLiteral("TsjysForm"));
    setWindowTitle(QStringLiteral("数据压缩"));
    auto *lay = new QVBoxLayout(this);
    m_note = note(this, QString());
    lay->addWidget(m_note);
    // Gives the empty note its text already at construction; openCompaction calls it again before
    // each showing.
    prepare();
    auto *go = formutil::pushButton(this, QStringLiteral("开始压缩"), QStringLiteral("开始压缩"), 100);
    go->setDefault(true);
    lay->addLayout(formutil::buttonRow({go}));
    connect(go, &QPushButton::clicked, this, &TsjysForm::start);
}

void TsjysForm::prepare()
{
    m_note->setText(m_ctx.db.isServer()
                        ? QStringLiteral("数据保存在数据库服务器上。数据压缩整理服务器上的数据库（VACUUM），"
                                         "回收删除记录占用的空间并更新查询统计，提高数据查询的速度。\n"
                                         "压缩期间其它前台可以照常使用。")
                        : QStringLiteral("数据压缩可以使数据库文件变小，提高数据查询的速度。\n"
                                         "压缩之前请关闭除主窗口以外的其它所有窗口。"));
}

void TsjysForm::start()
{
    // Compaction mode shows the cancel button, and the runner looks at that button when it starts,
    // so the mode is set first.
    m_progress->setMode(TysgcForm::Mode::Compaction);
    const maintenance::Runner run = m_progress->runner();
    if (formutil::runCommand(this, [&] {
            // The progress window is passed twice over: as run, which executes the work on the
            // other thread, and as the Progress that receives the steps and is asked about
            // cancelling.
            return maintenance::compact(m_ctx.db, m_ctx.currentOperator, m_ctx.ini.databaseKey(), run, m_progress);
        }))
        accept();
}

TsjqlForm::TsjqlForm(AppContext &ctx, TysgcForm *progress, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_progress(progress)
{
    setObjectName(QStringLiteral("TsjqlForm"));
    setWindowTitle(QStringLiteral("数据清理"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(note(this, QStringLiteral(
                                  "注意：数据清理将永久删除挂帐单据以外的全部消费记录及其消费商品和员工提成、"
                                  "兑换记录、商品进退货记录、到期提醒，以及生日提醒以外的事件提醒，清理后不能恢复。\n"
                                  "保留：会员资料（卡内余额、积分、剩余次数、累计消费）、会员充值和计次充值记录、"
                                  "生日提醒、挂帐单据及其消费记录、消费商品和员工提成、商品资料和库存、"
                                  "套餐、员工、操作员和各项设置。\n"
                                  "预约记录只在勾选下面一项时按日期清理。\n"
                                  "清理之前请先做数据备份。")));
    auto *days = new QHBoxLayout;
    m_bookings = new QCheckBox(QStringLiteral("清理预约记录"), this);
    m_bookings->setObjectName(QStringLiteral("clearBookings"));
    m_from = formutil::dateEdit(this, QStringLiteral("bookingsFrom"), 120);
    m_to = formutil::dateEdit(this, QStringLiteral("bookingsTo"), 120);
    days->addWidget(m_bookings);
    days->addWidget(new QLabel(QStringLiteral("从"), this));
    days->addWidget(m_from);
    days->addWidget(new QLabel(QStringLiteral("至"), this));
    days->addWidget(m_to);
    days->addWidget(new QLabel(QStringLiteral("（含预约项目）"), this));
    days->addStretch();
    lay->addLayout(days);
    // Removes records for good: a click, never a stray Enter.
    auto *go = formutil::pushButton(this, QStringLiteral("开始清理"), QStringLiteral("开始清理"), 100, false);
    lay->addLayout(formutil::buttonRow({go}));
    connect(go, &QPushButton::clicked, this, &TsjqlForm::start);
    // Needs the check box and both date fields, so it follows their creation.
    prepare();
}

// Restores the defaults on every opening, so a tick from an earlier clean-up cannot delete
// bookings unnoticed. On 1 April the range ends on 31 March and starts on the last day of
// February, since addMonths shortens a day the month does not have.
void TsjqlForm::prepare()
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    m_bookings->setChecked(false);
    m_from->setDate(yesterday.addMonths(-1));
    m_to->setDate(yesterday);
}

void TsjqlForm::start()
{
    // Left empty when the box is not ticked, which tells the clean-up that no range of bookings
    // was chosen; the dates in the fields are then ignored.
    std::optional<maintenance::BookingDays> bookings;
    if (m_bookings->isChecked())
        bookings = maintenance::BookingDays{m_from->date(), m_to->date()};
    m_progress->setMode(TysgcForm::Mode::Cleanup);
    const maintenance::Runner run = m_progress->runner();
    if (formutil::runCommand(this, [&] {
            // No Progress is handed over here, unlike in compaction, so the bar keeps moving
            // without steps, and the mode set above offers no cancel button.
            return maintenance::cleanUp(m_ctx.db, m_ctx.currentOperator, m_ctx.ini.databaseKey(), run, bookings);
        }))
        accept();
}

// ---- the key ------------------------------------------------------------------

TxgsjkmmForm::TxgsjkmmForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TxgsjkmmForm"));
    setWindowTitle(QStringLiteral("修改数据库密码"));
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("数据库密码"), this);
    auto *form = new QFormLayout(group);
    m_key = formutil::lineEdit(group, QStringLiteral("新密码"));
    m_again = formutil::lineEdit(group, QStringLiteral("确认新密码"));
    for (QLineEdit *e : {m_key, m_again}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(240);
    }
    form->addRow(QStringLiteral("新密码："), m_key);
    form->addRow(QStringLiteral("确认新密码："), m_again);
    lay->addWidget(group);
    auto *hint = new QLabel(QStringLiteral("数据文件用这个密码加密，新密码保存在设置文件中。\n"
                                           "以前做的备份仍然使用原来的密码，请记住原来的密码。"),
                            this);
    hint->setStyleSheet(QStringLiteral("color: #b0303a;"));
    lay->addWidget(hint);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("确定"), 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("取消"), 80, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    formutil::enterMovesFocus(this);
    connect(ok, &QPushButton::clicked, this, &TxgsjkmmForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog object lives on between openings, so both entries are emptied here and an earlier
// password does not remain in the fields.
void TxgsjkmmForm::prepare()
{
    m_key->clear();
    m_again->clear();
    m_key->setFocus();
}

// Does not compare the two entries itself; both go to changeKey as typed. If the change does not
// succeed, the dialog stays open for a correction.
void TxgsjkmmForm::confirm()
{
    if (runBusy(this, [&] {
            return maintenance::changeKey(m_ctx.db, m_ctx.ini, m_ctx.currentOperator, m_key->text(), m_again->text());
        }))
        accept();
}

// ---- the set ------------------------------------------------------------------

MaintenanceWindows::MaintenanceWindows(AppContext &ctx, QWidget *parent)
    : QObject(parent), m_ctx(ctx), m_parent(parent)
{
    // Created before the others because compaction and clean-up keep a pointer to it. All the
    // windows are children of the parent widget, which deletes them; this object only refers to
    // them.
    m_progress = new TysgcForm(parent);
    m_backup = new TdatabackupForm(ctx, parent);
    m_restore = new TdatarestoreForm(ctx, parent);
    m_compaction = new TsjysForm(ctx, m_progress, parent);
    m_cleanup = new TsjqlForm(ctx, m_progress, parent);
    m_key = new TxgsjkmmForm(ctx, parent);
}

QString MaintenanceWindows::defaultFolder() { return settings::dataFolder() + QStringLiteral("/backup"); }

void MaintenanceWindows::openBackup()
{
    m_backup->prepare(defaultFolder());
    m_backup->exec();
}

// The order counts when no backup is found: restore then proposes the first non-empty entry, so
// the last manual folder comes before the default one. Entries may be empty, for which prepare is
// ready.
QStringList MaintenanceWindows::backupFolders() const
{
    return {m_ctx.ini.lastBackupFolder(), defaultFolder(), m_ctx.ini.backupFolder()};
}

void MaintenanceWindows::openRestore()
{
    m_restore->prepare(backupFolders());
    m_restore->exec();
}

void MaintenanceWindows::openCompaction()
{
    m_compaction->prepare();
    m_compaction->exec();
}

void MaintenanceWindows::openCleanup()
{
    m_cleanup->prepare();
    m_cleanup->exec();
}

// The two checks come before the dialog is prepared: first the operator's right, then the kind of
// database. On a server there is no data file to encrypt with a new key, so a message is shown
// instead.
void MaintenanceWindows::openKeyChange()
{
    if (!permissions::isSuperUser(m_ctx.currentOperator)) {
        ui::warning(m_parent, permissions::kSuperUserOnly);
        return;
    }
    if (m_ctx.db.isServer()) {
        ui::information(m_parent, maintenance::msg::kKeyOnServer);
        return;
    }
    m_key->prepare();
    m_key->exec();
}
