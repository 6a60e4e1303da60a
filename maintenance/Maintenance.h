#pragma once
// The manual data maintenance of the "系统维护" menu: backup to a chosen
// folder, restore from a backup, compaction, clean-up of the transaction
// tables, and the data file's key. The whole business lives in one file, so
// none of these may lose it: each works on a copy and replaces the data file
// in one rename, or runs in one transaction.

#include "core/Outcome.h"
#include "maintenance/DataFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db { class Database; }
namespace settings { class Ini; }

namespace maintenance {

// Runs a long piece of work and returns when it is done. Windows run it on
// another thread while the progress window paints; tests run it in place.
using Runner = std::function<void(const std::function<void()> &work)>;

// Asks for the key of a backup that does not open with the current one (a
// backup made before a key change). again: the previous answer did not open
// it either. Nothing: the user gave up. confirm() asks before the data is replaced.
class KeyAsker : public Asker {
public:
    virtual std::optional<QString> backupKey(const QString &file, bool again) = 0;
};

// What a long command tells its window as it goes, from the thread it runs on.
class Progress {
public:
    virtual ~Progress() = default;
    // step of steps are done and what is next; cancellable: stopping now loses nothing.
    virtual void reached(int step, int steps, const QString &what, bool cancellable) = 0;
    // The user asked to stop; read only where stopping is safe.
    virtual bool cancelled() const = 0;
};

// Each command checks op's grant first ("数据备份", "数据恢复", "数据压缩",
// "数据清理") and refuses with its denial, so no caller can skip it.

// "备份": a consistent copy of the open data file as folder/rir.wlb (on a
// server: pg_dump's custom format as folder/rir.dump, proven by pg_restore). The copy
// is written under a temporary name, checked and renamed, so a failed backup
// leaves no half file and an older rir.wlb as it was. The folder is made when
// it is createFolder (the default one) and missing; leftovers of killed
// backups in it are removed first.
Outcome backup(db::Database &db, const QString &op, const QString &key, const QString &folderText,
               const QString &createFolder = {});

// "恢复": replaces the data file by the backup named in fileText once a copy
// of it has been checked (it opens with the key, or with the key asked for,
// and holds this system's tables) and the user has said yes; a backup made
// with another key is rekeyed to the current one. The replaced file stays
// beside the data file as rir.wld.before-restore. The connection is open on
// the data file afterwards, whatever happened.
// On a server restoreServer is the restore (restore refuses there).
Outcome restore(db::Database &db, const QString &op, const QString &key, const QString &fileText, KeyAsker &asker);
// "恢复" on a server: a dump of this system's database (its tables in the
// list, its data read to the end) is restored into a new database named after
// the current one and the time, checked (our tables, the dump's row counts),
// and only then the settings' [database] server= names it and the connection
// moves to it. The old database stays as it was; so does everything after a
// refusal or a failure.
Outcome restoreServer(db::Database &db, settings::Ini &ini, const QString &op, const QString &fileText, Asker &asker);
QString restoreServerQuestion(const QString &file, const QDateTime &made, const QString &from, const QString &to);
// The question asked before the data is replaced.
QString restoreQuestion(const QString &file, const QDateTime &made);

// "开始压缩": writes a compacted copy to data/rir1.wld with the same key,
// table by table (progress hears of each; it may stop the copy), checks that
// it holds every row, syncs it and renames it over rir.wld. Any failure or a
// stop leaves rir.wld as it was and the connection open on it. On a server:
// VACUUM (ANALYZE).
Outcome compact(db::Database &db, const QString &op, const QString &key, const Runner &run = {},
                Progress *progress = nullptr);

// The bookings a clean-up removes: those of the days from..to, both whole.
struct BookingDays {
    QDate from;
    QDate to;
};

// "开始清理": empties the transaction tables in one transaction. Kept: the
// birthday reminder rows (only a member's creation makes them) and the hung
// records with their lines and commission shares, so that hang bills can
// still be taken up. The appointment book keeps its bookings unless days are
// given: then those of the days go with their services, in the same transaction.
Outcome cleanUp(db::Database &db, const QString &op, const QString &key, const Runner &run = {},
                const std::optional<BookingDays> &bookings = std::nullopt);

// The steps of a key change, for tests that stop or fail it between them.
enum class KeyStep { PendingWritten, Rekeyed, Proven, Confirmed };
struct KeyChangeHooks {
    std::function<void(db::Database &, const QString &newKey)> rekey;  // instead of the engine's
    std::function<void(KeyStep)> reached;
};

// The data file's key, for the super user. On a server there is none: the
// server's own account is used, and nothing is changed. The new key goes into the
// settings as pending first; then the file is rekeyed, reopened from the disk
// with the new key to prove it, and only then the key is confirmed in the
// settings. A start-up after a kill at any step finds the file on the old or
// the pending key (openDataFile). Backups made before keep their key.
Outcome changeKey(db::Database &db, settings::Ini &ini, const QString &op, const QString &newKey,
                  const QString &again, const KeyChangeHooks &hooks = {});

// Opens the data file at start-up: with the key of the settings, else with a
// pending key left by a key change that was cut short; the settings are put
// right to the key that opened it. The data file's own leftovers are removed first.
Inspection openDataFile(db::Database &db, settings::Ini &ini, const QString &path);

// The newest *.wlb of the folders (by the time it was written), if any.
struct BackupFile {
    QString path;
    QDateTime made;
};
std::optional<BackupFile> newestBackup(const QStringList &folders, const QString &pattern = QStringLiteral("*.wlb"));
// "rir261221.wlb (2026-12-21 18:30)"
QString backupLabel(const BackupFile &f);

// The file a restore keeps the replaced data file in.
QString beforeRestoreFile(const QString &dataFile);
// The compaction's work file, data/rir1.wld.
QString compactionFile(const QString &dataFile);

namespace msg {
inline const QString kBackupFile = QStringLiteral("rir.wlb");
inline const QString kBackupDone = QStringLiteral("恭喜，您已经备份数据成功！");
inline const QString kBackupPathEmpty = QStringLiteral("备份路径不能为空！");
inline const QString kBackupFailed = QStringLiteral("备份失败，没有生成备份文件。");
inline const QString kRestoreEmpty = QStringLiteral("恢复文件名称不能为空！");
inline const QString kRestoreDone = QStringLiteral("恭喜，您已经恢复数据成功！");
inline const QString kRestoreFailed = QStringLiteral("恢复失败，数据文件没有改变。");
inline const QString kCompactFailed =
    QStringLiteral("压缩失败,可能是其它程序也打开了此数据库，请退出其它程序后再试。");
inline const QString kCompactDone = QStringLiteral("恭喜，您已经压缩数据成功！");
inline const QString kCleanupDone = QStringLiteral("数据清理完毕！");
inline const QString kBookingDaysBad = QStringLiteral("预约记录的清理日期不是有效的日期！");
inline const QString kBookingDaysReversed = QStringLiteral("预约记录的起始日期不能大于截止日期！");
inline const QString kBusy = QStringLiteral("有未完成的数据操作，请稍后再试。");
inline const QString kKeyEmpty = QStringLiteral("新密码不能为空！");
inline const QString kKeyShort = QStringLiteral("数据库密码至少要 8 个字符！");
inline const QString kKeyMismatch = QStringLiteral("两次输入的新密码不一致！");
inline const QString kKeyFromEnvironment =
    QStringLiteral("数据库密码由环境变量 WOLAN_DB_KEY 给出，不能在这里修改；请修改该环境变量的设置。");
inline const QString kKeyDone = QStringLiteral(
    "数据库密码修改成功！\n以前做的备份仍然使用原来的密码，恢复这些备份时需要输入原来的密码。");
inline const QString kKeySettingsUnwritable = QStringLiteral("设置文件不能写入，数据库密码没有修改：");
inline const QString kKeyNotChanged = QStringLiteral(
    "数据库密码没有修改：数据文件改用新密码后不能用新密码打开（可能是磁盘已满），数据文件仍然使用原来的密码。");
inline const QString kKeyConfirmLater = QStringLiteral(
    "\n设置文件暂时不能写入，新密码已作为待确认的密码保存，下次启动时程序会自动更正设置。");
inline const QString kServerRestoreFailed = QStringLiteral("恢复失败，数据库没有改变。");
inline const QString kServerBackupFile = QStringLiteral("rir.dump");
inline const QString kCompactStopped = QStringLiteral("压缩已取消，数据文件没有改变。");
inline const QString kServerCompactFailed = QStringLiteral("压缩失败，数据库没有改变：");
inline const QString kKeyOnServer = QStringLiteral(
    "数据保存在数据库服务器上，使用的是服务器自己的帐户，没有数据库密码可以在这里修改。\n"
    "如需修改密码，请在数据库服务器上修改该帐户的密码，并同时修改各前台电脑上的 .pgpass 文件。");
inline const QString kServerFromEnvironment = QStringLiteral(
    "数据库服务器由环境变量 WOLAN_DB_SERVER 给出，恢复后不能改用新的数据库；"
    "请去掉该环境变量，在设置文件的 [database] server= 中给出服务器后再恢复。");
inline const QString kNotADump = QStringLiteral("该文件不是数据库服务器的备份文件（不是 pg_dump 做的备份），不能恢复：");
inline const QString kForeignDump = QStringLiteral("该备份不是本系统的数据库的备份（缺少本系统的数据表），不能恢复：");
inline const QString kTruncatedDump = QStringLiteral("该备份文件不完整（可能在复制时被截断），不能恢复：");
inline const QString kRestoreIsFolder = QStringLiteral("所选的是一个文件夹，不是备份文件：");
inline const QString kRestoreChooseFile = QStringLiteral("\n请选择其中的备份文件（*.wlb）。");
inline const QString kRestoreChooseDump = QStringLiteral("\n请选择其中的备份文件（*.dump）。");
}  // namespace msg

}  // namespace maintenance
