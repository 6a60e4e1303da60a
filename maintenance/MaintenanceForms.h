#pragma once
// The windows of the "系统维护" menu's data maintenance: backup with its
// folder chooser, restore, compaction, clean-up, the progress window that
// paints while they work, and the data file's key.

#include "maintenance/Maintenance.h"

#include <QDialog>
#include <QMutex>

#include <atomic>

class QCheckBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QLineEdit;
class QPushButton;
class QTreeView;
class QFileSystemModel;
struct AppContext;

// The progress window ("压缩数据" / "清理数据"): shown while a long piece of
// work runs on another thread; the program keeps painting meanwhile. The work
// reports its steps (maintenance::Progress); "取消" is offered only while the
// work says that stopping loses nothing.
class TysgcForm : public QDialog, public maintenance::Progress {
    Q_OBJECT
public:
    enum class Mode { Compaction, Cleanup };
    explicit TysgcForm(QWidget *parent = nullptr);
    void setMode(Mode m);
    QString text() const;
    QString detail() const;
    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Runs work with the window on screen and closes it at the end.
    maintenance::Runner runner();

    void reached(int step, int steps, const QString &what, bool cancellable) override;
    bool cancelled() const override { return m_stop; }
    // Esc stops the work only where stopping is safe.
    void reject() override;

private:
    void showState();
    QLabel *m_text;
    QLabel *m_detail;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    mutable QMutex m_lock;
    int m_step = 0, m_steps = 0;
    QString m_what;
    std::atomic<bool> m_cancellable{false};
    std::atomic<bool> m_stop{false};
};

// The folder chooser "硬盘备份路径选择".
class TselectdirecoryForm : public QDialog {
    Q_OBJECT
public:
    explicit TselectdirecoryForm(QWidget *parent = nullptr);
    // Opens on start (or the nearest folder above it that exists).
    void prepare(const QString &start);
    QString chosen() const;
    QTreeView *tree() const { return m_tree; }

private:
    QFileSystemModel *m_model;
    QTreeView *m_tree;
};

// "数据备份"
class TdatabackupForm : public QDialog {
    Q_OBJECT
public:
    TdatabackupForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare(const QString &folder);
    void chooseFolder();  // "选择路径"
    void makeBackup();    // "备份"
    QLineEdit *pathEdit() const { return m_path; }
    QLabel *hint() const { return m_hint; }
    TselectdirecoryForm *chooser() const { return m_chooser; }

private:
    AppContext &m_ctx;
    QLineEdit *m_path;
    QLabel *m_hint;
    TselectdirecoryForm *m_chooser;
    QLabel *m_dataFile;  // where the data file is: what a salon must back up
};

// "数据恢复"
class TdatarestoreForm : public QDialog, public maintenance::KeyAsker {
    Q_OBJECT
public:
    TdatarestoreForm(AppContext &ctx, QWidget *parent = nullptr);
    // Proposes the newest backup of the folders (the folder last backed up
    // to is among them), with its name and date; else the first folder.
    void prepare(const QStringList &folders);
    void chooseFile();  // "选择文件"
    void restoreFile(); // "恢复"
    std::optional<QString> backupKey(const QString &file, bool again) override;
    bool confirm(const QString &text, const QString &caption) override;
    QLineEdit *fileEdit() const { return m_file; }
    QLabel *foundLabel() const { return m_found; }
    QLabel *hint() const { return m_hint; }

private:
    AppContext &m_ctx;
    QLineEdit *m_file;
    QLabel *m_found;
    QLabel *m_hint;
    QString m_folder;
};

// "数据压缩" and "数据清理": a note and one command.
class TsjysForm : public QDialog {
    Q_OBJECT
public:
    TsjysForm(AppContext &ctx, TysgcForm *progress, QWidget *parent = nullptr);
    void prepare();  // the note of the file or of the server
    void start();  // "开始压缩"

private:
    AppContext &m_ctx;
    TysgcForm *m_progress;
    QLabel *m_note;
};

// "数据清理", with the bookings of a range of days as a choice.
class TsjqlForm : public QDialog {
    Q_OBJECT
public:
    TsjqlForm(AppContext &ctx, TysgcForm *progress, QWidget *parent = nullptr);
    void prepare();  // unticked, the days up to yesterday
    void start();    // "开始清理"
    QCheckBox *bookingsCheck() const { return m_bookings; }
    QDateEdit *bookingsFrom() const { return m_from; }
    QDateEdit *bookingsTo() const { return m_to; }

private:
    AppContext &m_ctx;
    TysgcForm *m_progress;
    QCheckBox *m_bookings;
    QDateEdit *m_from;
    QDateEdit *m_to;
};

// "修改数据库密码" (super user only).
class TxgsjkmmForm : public QDialog {
    Q_OBJECT
public:
    TxgsjkmmForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();
    void confirm();  // "确定"
    QLineEdit *keyEdit() const { return m_key; }
    QLineEdit *againEdit() const { return m_again; }

private:
    AppContext &m_ctx;
    QLineEdit *m_key;
    QLineEdit *m_again;
};

// The five windows, made once and opened by the main window's commands
// after their permission checks.
class MaintenanceWindows : public QObject {
    Q_OBJECT
public:
    MaintenanceWindows(AppContext &ctx, QWidget *parent);
    void openBackup();
    void openRestore();
    void openCompaction();
    void openCleanup();
    void openKeyChange();  // refuses everyone but the super user

    // The default folder of backups: the program's folder + "/backup".
    static QString defaultFolder();
    // Where backups are looked for: the last manual backup's folder, the
    // default one and the folder of the backups made on exit.
    QStringList backupFolders() const;

    TdatabackupForm *backupForm() const { return m_backup; }
    TdatarestoreForm *restoreForm() const { return m_restore; }
    TsjysForm *compactionForm() const { return m_compaction; }
    TsjqlForm *cleanupForm() const { return m_cleanup; }
    TysgcForm *progressForm() const { return m_progress; }
    TxgsjkmmForm *keyForm() const { return m_key; }

private:
    AppContext &m_ctx;
    QWidget *m_parent;
    TysgcForm *m_progress;
    TdatabackupForm *m_backup;
    TdatarestoreForm *m_restore;
    TsjysForm *m_compaction;
    TsjqlForm *m_cleanup;
    TxgsjkmmForm *m_key;
};
