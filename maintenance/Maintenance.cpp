#include "maintenance/Maintenance.h"

#include "core/Database.h"
#include "core/DurableFile.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "core/Upgrade.h"
#include "core/Settings.h"
#include "maintenance/DataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <unistd.h>

namespace maintenance {

namespace {

void runIn(const Runner &run, const std::function<void()> &work)
{
    if (run)
        run(work);
    else
        work();
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// The command's own grant check, whatever window or caller runs it.
std::optional<Outcome> denied(const db::Database &db, const QString &op, const QString &function)
{
    if (const auto denial = permissions::check(db, op, function))
        return Outcome::refuse(*denial, Icon::Error);
    return std::nullopt;
}

bool sameFolder(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(QDir::fromNativeSeparators(a)) ==
                                               QDir::cleanPath(QDir::fromNativeSeparators(b));
}

// Puts the connection back on the data file after the file was handled with
// it closed. A failure here is reported with the outcome it spoils.
QString reopen(db::Database &db, const QString &dataFile, const QString &key)
{
    try {
        if (!db.isOpen()) {
            db.open(dataFile, key);
            schema::upgrade(db);  // a restored backup may be of an earlier version
        }
        return {};
    } catch (const db::Error &e) {
        return QStringLiteral("\n数据文件不能重新打开：") + e.text();
    }
}

// Rows of every table of the system, to compare a copy with its source.
QHash<QString, qint64> rowCounts(const db::Database &db)
{
    QHash<QString, qint64> out;
    for (const QString &t : schema::tableNames())
        out.insert(t, db.scalar(QStringLiteral("select count(*) from [%1]").arg(t)).toLongLong());
    out.insert(QStringLiteral("sqlite_sequence"),
               db.scalar(QStringLiteral("select coalesce(sum([seq]),0) from [sqlite_sequence]")).toLongLong());
    return out;
}

// Keeps the data file under a second name without ever leaving the data
// file's own name empty: a hard link, or a copy where links are not possible.
bool keepAside(const QString &dataFile, const QString &aside, QString *error)
{
    if (QFileInfo::exists(aside) && !durable::remove(aside)) {
        *error = QStringLiteral("不能删除以前保留的文件 ") + native(aside);
        return false;
    }
    if (durable::link(dataFile, aside))
        return true;
    return copyWhole(dataFile, aside, error);
}

}  // namespace

QString beforeRestoreFile(const QString &dataFile) { return dataFile + QStringLiteral(".before-restore"); }

QString compactionFile(const QString &dataFile)
{
    return QFileInfo(dataFile).absolutePath() + QStringLiteral("/rir1.wld");
}

// ---- backup ----------------------------------------------------------------

Outcome backup(db::Database &db, const QString &op, const QString &key, const QString &folderText,
               const QString &createFolder)
{
    if (auto o = denied(db, op, QStringLiteral("数据备份")))
        return *o;
    const QString folder = folderText.trimmed();
    if (folder.isEmpty())
        return Outcome::refuse(msg::kBackupPathEmpty, Icon::Error, QStringLiteral("备份路径"));
    // The default folder is ours to make; a typed one that is missing is more likely a slip.
    if (!QFileInfo::exists(folder) && sameFolder(folder, createFolder))
        QDir().mkpath(QDir::fromNativeSeparators(folder));
    if (!QFileInfo(folder).isDir())
        return Outcome::refuse(msg::kBackupFailed + QStringLiteral("\n备份路径不存在：") + native(folder), Icon::Error,
                               QStringLiteral("备份路径"));
    if (!db.isOpen() || db.inTransaction())
        return Outcome::refuse(msg::kBackupFailed + QStringLiteral("\n") + msg::kBusy);
    const QString target = QDir(folder).filePath(msg::kBackupFile);
    removeBackupLeftovers(folder);
    QString why;
    bool copied = false;
    {
        // Held for the copy, so that nothing writes to the file while it is read.
        db::Transaction hold(db);
        copied = copyWhole(db.path(), target, &why, [&key](const QString &copy) {
            const Inspection i = inspect(copy, key);
            return i.ok() ? QString() : describe(i, copy);
        });
        hold.commit();
    }
    if (!copied)
        return Outcome::refuse(msg::kBackupFailed + QStringLiteral("\n") + why, Icon::Error);
    return Outcome::done(msg::kBackupDone);
}

// ---- restore ---------------------------------------------------------------

QString restoreQuestion(const QString &file, const QDateTime &made)
{
    return QStringLiteral("将用 ") + native(file) + QStringLiteral(" (") +
           made.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
           QStringLiteral(") 替换当前数据，替换前的数据另存为 rir.wld.before-restore。是否继续？");
}

Outcome restore(db::Database &db, const QString &op, const QString &key, const QString &fileText, KeyAsker &asker)
{
    if (auto o = denied(db, op, QStringLiteral("数据恢复")))
        return *o;
    const QString source = fileText.trimmed();
    if (source.isEmpty())
        return Outcome::refuse(msg::kRestoreEmpty, Icon::Error, QStringLiteral("恢复文件"));
    const QString dataFile = db.path();
    if (!db.isOpen() || db.inTransaction() || dataFile.isEmpty())
        return Outcome::refuse(msg::kRestoreFailed + QStringLiteral("\n") + msg::kBusy);
    const QFileInfo src(source);
    if (src.isDir())
        return Outcome::refuse(msg::kRestoreFailed + QStringLiteral("\n") + msg::kRestoreIsFolder + native(source) +
                                   msg::kRestoreChooseFile,
                               Icon::Error, QStringLiteral("恢复文件"));
    if (!src.isFile())
        return Outcome::refuse(msg::kRestoreFailed + QStringLiteral("\n恢复文件不存在：") + native(source), Icon::Error,
                               QStringLiteral("恢复文件"));
    if (src.canonicalFilePath() == QFileInfo(dataFile).canonicalFilePath())
        return Outcome::refuse(msg::kRestoreFailed + QStringLiteral("\n所选的文件就是现在的数据文件。"), Icon::Error,
                               QStringLiteral("恢复文件"));

    // Everything is checked on a private copy beside the data file: the
    // backup itself is never opened, and the copy can be renamed into place.
    removeDataLeftovers(dataFile);
    const QString copy = dataFile + QStringLiteral(".restoring");
    QString why;
    if (!copyWhole(source, copy, &why))
        return Outcome::refuse(msg::kRestoreFailed + QStringLiteral("\n") + why, Icon::Error);
    auto refuse = [&](const QString &text) {
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-journal"));
        return Outcome::refuse(msg::kRestoreFailed + QStringLiteral("\n") + text, Icon::Error, QStringLiteral("恢复文件"));
    };

    Inspection found = inspect(copy, key);
    bool again = false;
    while (found.state == FileState::Locked) {
        const std::optional<QString> other = asker.backupKey(source, again);
        if (!other)
            return refuse(describe(found, source));
        again = true;
        db::Database backupDb;
        const Inspection withOther = inspect(backupDb, copy, *other);
        if (withOther.state == FileState::Locked)
            continue;
        if (!withOther.ok())
            return refuse(describe(withOther, source));
        try {
            durable::note(durable::Step::Write, copy);
            backupDb.rekey(key);  // the restored file opens with the current key; the engine syncs it
            backupDb.close();
            durable::note(durable::Step::Sync, copy);
        } catch (const db::Error &e) {
            return refuse(QStringLiteral("不能把恢复文件改为现在的数据库密码：") + e.text());
        }
        found = inspect(copy, key);
    }
    if (!found.ok())
        return refuse(describe(found, source));
    if (!asker.confirm(restoreQuestion(source, src.lastModified()), kCaption)) {
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-journal"));
        return Outcome::refuse(QString());  // the user said no: nothing more to tell
    }

    db.close();
    const QString aside = beforeRestoreFile(dataFile);
    if (!keepAside(dataFile, aside, &why) || !replaceFile(copy, dataFile, &why)) {
        const QString reopened = reopen(db, dataFile, key);
        return refuse(why + reopened);
    }
    const Inspection now = inspect(db, dataFile, key);
    if (!now.ok()) {
        // Put the previous file back; it was opened a moment ago.
        QString back;
        replaceFile(aside, dataFile, &back);
        return refuse(describe(now, dataFile) + reopen(db, dataFile, key));
    }
    // A backup of an earlier version gains what this version adds; the
    // restored data is usable without it, so a failure is only told.
    QString upgradeNote;
    try {
        schema::upgrade(db);
    } catch (const db::Error &e) {
        upgradeNote = QStringLiteral("\n数据文件未能升级到本版本：") + e.text();
    }
    db.changed(Changes::Kind::Everything);
    return Outcome::done(msg::kRestoreDone + QStringLiteral("\n原来的数据文件保存为：") + native(aside) + upgradeNote);
}

// ---- compaction ------------------------------------------------------------

Outcome compact(db::Database &db, const QString &op, const QString &key, const Runner &run)
{
    if (auto o = denied(db, op, QStringLiteral("数据压缩")))
        return *o;
    const QString dataFile = db.path();
    if (!db.isOpen() || db.inTransaction() || dataFile.isEmpty())
        return Outcome::refuse(msg::kBusy);
    const QString work = compactionFile(dataFile);
    removeDataLeftovers(dataFile);
    auto failed = [&](const QString &why) {
        QFile::remove(work);
        return Outcome::refuse(msg::kCompactFailed + QStringLiteral("\n") + why + reopen(db, dataFile, key),
                               Icon::Warning);
    };
    if (QFileInfo::exists(work) && !QFile::remove(work))
        return Outcome::refuse(msg::kCompactFailed + QStringLiteral("\n不能删除 ") + native(work), Icon::Warning);
    {
        QFile f(work);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return Outcome::refuse(msg::kCompactFailed + QStringLiteral("\n") + native(work) + QStringLiteral("：") +
                                       f.errorString(),
                                   Icon::Warning);
        durable::note(durable::Step::Create, work);
    }

    QString why;
    runIn(run, [&] {
        try {
            db::Database source;
            source.open(dataFile, key);
            // Every page is read and written once; a large cache keeps the
            // index pages of the new file from being re-read again and again.
            source.exec(QStringLiteral("pragma cache_size=-262144"));
            const QHash<QString, qint64> before = rowCounts(source);
            source.exec(QStringLiteral("attach database :path as [compacted] key :key"),
                        {{QStringLiteral("path"), work}, {QStringLiteral("key"), key}});
            // A scratch file until it is checked: no journal, one flush at the end.
            source.exec(QStringLiteral("pragma [compacted].journal_mode=off"));
            source.exec(QStringLiteral("pragma [compacted].synchronous=off"));
            source.exec(QStringLiteral("pragma [compacted].cache_size=-262144"));
            durable::note(durable::Step::Write, work);
            source.scalar(QStringLiteral("select sqlcipher_export('compacted')"));
            source.exec(QStringLiteral("detach database [compacted]"));
            source.close();
            {
                QFile f(work);
                if (!f.open(QIODevice::ReadWrite) || !durable::syncFile(f.handle(), work))
                    throw db::Error(f.errorString());
            }
            db::Database result;
            const Inspection i = inspect(result, work, key);
            if (!i.ok())
                throw db::Error(describe(i, work));
            if (rowCounts(result) != before)
                throw db::Error(QStringLiteral("压缩后的文件与原文件的记录数不同"));
        } catch (const db::Error &e) {
            why = e.text();
        }
    });
    if (!why.isEmpty())
        return failed(why);

    db.close();
    if (!replaceFile(work, dataFile, &why))
        return failed(why);
    const QString reopened = reopen(db, dataFile, key);
    db.changed(Changes::Kind::Everything);
    if (!reopened.isEmpty())
        return Outcome::refuse(reopened.mid(1), Icon::Error);
    return Outcome::done(msg::kCompactDone);
}

// ---- clean-up --------------------------------------------------------------

Outcome cleanUp(db::Database &db, const QString &op, const QString &key, const Runner &run)
{
    if (auto o = denied(db, op, QStringLiteral("数据清理")))
        return *o;
    const QString dataFile = db.path();
    if (!db.isOpen() || db.inTransaction() || dataFile.isEmpty())
        return Outcome::refuse(msg::kBusy);
    QString why;
    runIn(run, [&] {
        try {
            db::Database work;
            work.open(dataFile, key);
            db::Transaction t(work);
            // A hung record stays until it is taken up or deleted, with what
            // taking it up reads: its lines and its commission shares.
            const QString hung = QStringLiteral(
                "select [消费编号] from [会员消费] where [结帐状态]='挂单' and [消费编号] is not null "
                "union select [挂帐单号] from [挂帐单] where [挂帐单号] is not null");
            work.exec(QStringLiteral("Delete From [到期提醒]"));
            work.exec(QStringLiteral("Delete From [兑换商品记录]"));
            work.exec(QStringLiteral("Delete From [会员消费] where [消费编号] is null or [消费编号] not in (%1)").arg(hung));
            work.exec(QStringLiteral("Delete From [商品进退单]"));
            // Birthday rows are made only when a member is created.
            work.exec(QStringLiteral("Delete From [事件提醒] where substr(coalesce([提醒方式],''),1,1)<>'5'"));
            work.exec(QStringLiteral("Delete From [消费商品] where [消费编号] is null or [消费编号] not in (%1)").arg(hung));
            work.exec(QStringLiteral("Delete From [员工提成] where [消费编号] is null or [消费编号] not in (%1)").arg(hung));
            // The appointment book keeps today's bookings and those to come.
            const db::Params before{{QStringLiteral("yyrq"), db::dateText(QDate::currentDate())}};
            work.exec(QStringLiteral("Delete From [预约项目] where [预约编号] in "
                                     "(select [预约编号] from [预约记录] where [预约日期]<:yyrq)"),
                      before);
            work.exec(QStringLiteral("Delete From [预约记录] where [预约日期]<:yyrq"), before);
            t.commit();
        } catch (const db::Error &e) {
            why = e.text();
        }
    });
    if (!why.isEmpty())
        return Outcome::refuse(why, Icon::Error);  // rolled back: nothing changed
    db.changed(Changes::Kind::Everything);
    return Outcome::done(msg::kCleanupDone);
}

// ---- the key ---------------------------------------------------------------

Outcome changeKey(db::Database &db, settings::Ini &ini, const QString &op, const QString &newKey,
                  const QString &again, const KeyChangeHooks &hooks)
{
    if (!permissions::isSuperUser(op))
        return Outcome::refuse(permissions::kSuperUserOnly, Icon::Warning);
    if (settings::Ini::keyFromEnvironment())
        return Outcome::refuse(msg::kKeyFromEnvironment, Icon::Warning);
    if (newKey.isEmpty())
        return Outcome::refuse(msg::kKeyEmpty, Icon::Error, QStringLiteral("新密码"));
    if (newKey.size() < 8)
        return Outcome::refuse(msg::kKeyShort, Icon::Error, QStringLiteral("新密码"));
    if (newKey != again)
        return Outcome::refuse(msg::kKeyMismatch, Icon::Error, QStringLiteral("确认新密码"));
    const QString dataFile = db.path();
    if (!db.isOpen() || db.inTransaction() || dataFile.isEmpty())
        return Outcome::refuse(msg::kBusy);
    auto reached = [&](KeyStep s) {
        if (hooks.reached)
            hooks.reached(s);
    };
    const QString oldKey = ini.databaseKey();

    // 1. Both keys in the settings before the file changes.
    if (!ini.setPendingDatabaseKey(newKey)) {
        ini.dropPendingDatabaseKey();
        return Outcome::refuse(msg::kKeySettingsUnwritable + native(ini.path()), Icon::Error);
    }
    reached(KeyStep::PendingWritten);

    // 2. The file. A full disk may make the engine give up without a word.
    QString engine;
    try {
        if (hooks.rekey)
            hooks.rekey(db, newKey);
        else
            db.rekey(newKey);
    } catch (const db::Error &e) {
        engine = QStringLiteral("\n") + e.text();
    }
    reached(KeyStep::Rekeyed);

    // 3. Proof from the disk: the connection is opened again. The old key is
    // tried first, so that an interrupted rekey is rolled back by the engine.
    db.close();
    if (inspect(db, dataFile, oldKey).ok()) {
        ini.dropPendingDatabaseKey();
        return Outcome::refuse(msg::kKeyNotChanged + engine, Icon::Error);
    }
    const Inspection withNew = inspect(db, dataFile, newKey);
    if (!withNew.ok()) {
        // Neither opens it: both keys stay in the settings for the next start.
        return Outcome::refuse(QStringLiteral("数据库密码修改失败：") + describe(withNew, dataFile) + engine, Icon::Error);
    }
    reached(KeyStep::Proven);

    // 4. The settings follow the file.
    if (!ini.confirmDatabaseKey(newKey))
        return Outcome::done(msg::kKeyDone + msg::kKeyConfirmLater);
    reached(KeyStep::Confirmed);
    return Outcome::done(msg::kKeyDone);
}

Inspection openDataFile(db::Database &db, settings::Ini &ini, const QString &path)
{
    removeDataLeftovers(path);
    const QString key = ini.databaseKey();
    const QString pending = settings::Ini::keyFromEnvironment() ? QString() : ini.pendingDatabaseKey();
    // The key in use first: after a kill in the middle of the rekey only it
    // rolls the file back.
    const Inspection found = inspect(db, path, key);
    if (found.ok()) {
        if (!pending.isEmpty())
            ini.dropPendingDatabaseKey();  // the change never reached the file
        return found;
    }
    if (found.state == FileState::Locked && !pending.isEmpty() && pending != key) {
        const Inspection withPending = inspect(db, path, pending);
        if (withPending.ok()) {
            ini.confirmDatabaseKey(pending);  // the change reached the file: finish it
            return withPending;
        }
    }
    return found;
}

// ---- the newest backup -------------------------------------------------------

std::optional<BackupFile> newestBackup(const QStringList &folders)
{
    std::optional<BackupFile> best;
    QStringList seen;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
        if (seen.contains(clean))
            continue;
        seen << clean;
        // Hidden names are work files of a backup, never a backup.
        for (const QFileInfo &f : QDir(clean).entryInfoList({QStringLiteral("*.wlb")}, QDir::Files)) {
            if (!best || f.lastModified() > best->made)
                best = BackupFile{f.absoluteFilePath(), f.lastModified()};
        }
    }
    return best;
}

QString backupLabel(const BackupFile &f)
{
    return QFileInfo(f.path).fileName() + QStringLiteral(" (") + f.made.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
           QStringLiteral(")");
}

}  // namespace maintenance
