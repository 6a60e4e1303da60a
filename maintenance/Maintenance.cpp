#include "maintenance/Maintenance.h"

#include "core/Database.h"
#include "core/DurableFile.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "core/Upgrade.h"
#include "core/Settings.h"
#include "maintenance/DataFile.h"
#include "maintenance/ServerDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <fcntl.h>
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

bool syncFile(const QString &path, QString *error)
{
    const bool ok = durable::syncFile(path);
    if (!ok)
        *error = QStringLiteral("不能写入 ") + native(path) + QStringLiteral("：") + fileErrorText(errno);
    return ok;
}

// Our tables that a dump's list lacks.
QStringList missingFromDump(const QStringList &tables)
{
    QStringList missing;
    for (const QString &t : schema::recordTableNames())
        if (!tables.contains(t))
            missing << t;
    return missing;
}

// The dump is written under a work name, read back by pg_restore, synced and
// only then renamed to rir.dump.
Outcome backupServer(db::Database &db, const QString &folder)
{
    const QString target = QDir(folder).filePath(msg::kServerBackupFile);
    removeBackupLeftovers(folder);
    QString why;
    const QString work = makeWorkFile(target, &why);
    if (work.isEmpty())
        return Outcome::refuse(msg::kBackupFailed + QStringLiteral("\n不能写入 ") + native(target) + QStringLiteral("：") + why,
                               Icon::Error);
    auto failed = [&](const QString &text) {
        QFile::remove(work);
        return Outcome::refuse(msg::kBackupFailed + QStringLiteral("\n") + text, Icon::Error);
    };
    if (!server::dump(db.server(), work, &why))
        return failed(QStringLiteral("pg_dump：") + why);
    const std::optional<QStringList> tables = server::dumpTables(work, &why);
    if (!tables)
        return failed(QStringLiteral("备份文件不能读出：") + why);
    const QStringList missing = missingFromDump(*tables);
    if (!missing.isEmpty())
        return failed(QStringLiteral("备份文件中缺少本系统的数据表：") + missing.join(QStringLiteral("、")));
    if (!syncFile(work, &why) || !replaceFile(work, target, &why))
        return failed(why);
    return Outcome::done(msg::kBackupDone);
}

QString currentDatabase(const db::Database &db) { return db.scalar(QStringLiteral("select current_database()")).toString(); }

void dropDatabase(db::Database &db, const QString &name)
{
    try {
        const QString drop = db.scalar(QStringLiteral("select format('drop database if exists %I with (force)', :n::text)"),
                                       {{QStringLiteral("n"), name}})
                                 .toString();
        db.exec(drop);
    } catch (const db::Error &) {
        // Left on the server unused; the data in use is not touched either way.
    }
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
    if (db.isServer())
        return backupServer(db, folder);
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
    if (db.isServer())
        return Outcome::refuse(msg::kServerRestoreFailed + QStringLiteral("\n") + msg::kNotADump + native(source));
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

// ---- restore on a server ----------------------------------------------------

QString restoreServerQuestion(const QString &file, const QDateTime &made, const QString &from, const QString &to)
{
    return QStringLiteral("将把 ") + native(file) + QStringLiteral(" (") + made.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
           QStringLiteral(") 恢复到服务器上的新数据库 ") + to + QStringLiteral("，然后改用新数据库；原来的数据库 ") + from +
           QStringLiteral(" 保留不变。是否继续？");
}

Outcome restoreServer(db::Database &db, settings::Ini &ini, const QString &op, const QString &fileText, Asker &asker)
{
    if (auto o = denied(db, op, QStringLiteral("数据恢复")))
        return *o;
    const QString source = fileText.trimmed();
    if (source.isEmpty())
        return Outcome::refuse(msg::kRestoreEmpty, Icon::Error, QStringLiteral("恢复文件"));
    if (!db.isServer() || db.inTransaction())
        return Outcome::refuse(msg::kServerRestoreFailed + QStringLiteral("\n") + msg::kBusy);
    auto refuse = [&](const QString &text) {
        return Outcome::refuse(msg::kServerRestoreFailed + QStringLiteral("\n") + text, Icon::Error, QStringLiteral("恢复文件"));
    };
    if (!qEnvironmentVariableIsEmpty("WOLAN_DB_SERVER"))
        return refuse(msg::kServerFromEnvironment);
    const QFileInfo src(source);
    if (src.isDir())
        return refuse(msg::kRestoreIsFolder + native(source) + msg::kRestoreChooseDump);
    if (!src.isFile())
        return refuse(QStringLiteral("恢复文件不存在：") + native(source));

    // The dump is read whole before anything is made on the server.
    QString why;
    const std::optional<QStringList> tables = server::dumpTables(source, &why);
    if (!tables) {
        // pg_dump's own files begin with its mark: such a file that cannot be read is cut short.
        QFile f(source);
        const bool marked = f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
        return refuse((marked ? msg::kTruncatedDump : msg::kNotADump) + native(source) + QStringLiteral("\n") + why);
    }
    if (!missingFromDump(*tables).isEmpty())
        return refuse(msg::kForeignDump + native(source));
    const std::optional<QHash<QString, qint64>> rows = server::dumpRowCounts(source, &why);
    if (!rows)
        return refuse(msg::kTruncatedDump + native(source) + QStringLiteral("\n") + why);

    const QString oldConninfo = db.server();
    QString from, to, conninfo;
    try {
        from = currentDatabase(db);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        to = server::restoredName(from, stamp);
        for (int n = 2; db.exists(QStringLiteral("select 1 from pg_database where datname = :n"), {{QStringLiteral("n"), to}}); ++n)
            to = server::restoredName(from, stamp) + QStringLiteral("_%1").arg(n);
    } catch (const db::Error &e) {
        return refuse(e.text());
    }
    conninfo = server::withDatabase(oldConninfo, to, &why);
    if (conninfo.isEmpty())
        return refuse(why);
    if (!asker.confirm(restoreServerQuestion(source, src.lastModified(), from, to), kCaption))
        return Outcome::refuse(QString());

    try {
        // The same encoding and collation as the database in use.
        const QString create = db.scalar(QStringLiteral(
                                              "select format('create database %I with template template0 encoding %L "
                                              "lc_collate %L lc_ctype %L', :n::text, pg_encoding_to_char(encoding), "
                                              "datcollate, datctype) from pg_database where datname = current_database()"),
                                          {{QStringLiteral("n"), to}})
                                   .toString();
        db.exec(create);
    } catch (const db::Error &e) {
        return refuse(QStringLiteral("不能在服务器上建立新的数据库 ") + to + QStringLiteral("：") + e.text());
    }
    auto undo = [&](const QString &text) {
        dropDatabase(db, to);
        return refuse(text);
    };
    if (!server::restoreInto(conninfo, source, &why))
        return undo(QStringLiteral("pg_restore：") + why);
    try {
        db::Database restored;
        restored.openServer(conninfo);
        const QStringList missing = schema::missingTables(restored);
        if (!missing.isEmpty())
            return undo(msg::kForeignDump + native(source));
        if (restored.schemaVersion() > schema::currentVersion())
            return undo(QStringLiteral("备份的数据库版本（%1）比本程序（%2）新，请使用新版本的程序。")
                            .arg(restored.schemaVersion())
                            .arg(schema::currentVersion()));
        for (const QString &t : schema::recordTableNames()) {
            const qint64 has = restored.scalar(QStringLiteral("select count(*) from [%1]").arg(t)).toLongLong();
            if (has != rows->value(t, -1))
                return undo(QStringLiteral("恢复后的数据库与备份的记录数不同（%1：%2 条，备份中 %3 条）")
                                .arg(t)
                                .arg(has)
                                .arg(rows->value(t, -1)));
        }
    } catch (const db::Error &e) {
        return undo(QStringLiteral("恢复后的数据库不能使用：") + e.text());
    }

    // Proven: the settings name the new database, then the connection follows.
    if (!ini.setDatabaseServer(conninfo)) {
        ini.setDatabaseServer(oldConninfo);
        return undo(QStringLiteral("设置文件不能写入：") + native(ini.path()));
    }
    db.close();
    if (const std::optional<QString> refused = schema::openServer(db, conninfo)) {
        ini.setDatabaseServer(oldConninfo);
        if (const std::optional<QString> back = schema::openServer(db, oldConninfo))
            return refuse(*refused + QStringLiteral("\n") + *back);
        return undo(*refused);
    }
    db.changed(Changes::Kind::Everything);
    return Outcome::done(msg::kRestoreDone + QStringLiteral("\n数据已恢复到服务器上的新数据库 ") + to +
                         QStringLiteral("，本机已改用新数据库；原来的数据库 ") + from +
                         QStringLiteral(" 保留不变。\n其它前台电脑请在设置文件的 [database] server= 中改用新数据库 ") + to +
                         QStringLiteral(" 后重新启动程序。"));
}

// ---- compaction ------------------------------------------------------------

namespace {

struct Stopped {};  // the user stopped the compaction while stopping was safe

void tell(Progress *p, int step, int steps, const QString &what, bool cancellable)
{
    if (p)
        p->reached(step, steps, what, cancellable);
}

// The compacted copy, made the engine's way (as sqlcipher_export and VACUUM
// do: the tables, their indexes, then each table's rows in one pass that
// writes its pages in order), but one table at a time so that the window can
// follow it. All in one transaction on the copy, which has no journal: it is a
// scratch file until it is proven.
void exportTables(db::Database &source, const QHash<QString, qint64> &rows, Progress *progress)
{
    const db::Rows objects = source.query(QStringLiteral(
        "select [type],[name],[sql] from [main].[sqlite_master] where [sql] is not null and [name] <> 'sqlite_sequence' "
        "order by case [type] when 'table' then 0 when 'index' then 1 else 2 end, [rowid]"));
    // "CREATE TABLE x" -> "CREATE TABLE [compacted].x", and so for indexes, views and triggers.
    static const QRegularExpression head(QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?(TABLE|INDEX|VIEW|TRIGGER)\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    auto prefixed = [](const QString &sql) {
        const QRegularExpressionMatch m = head.match(sql);
        if (!m.hasMatch())
            throw db::Error(QStringLiteral("不能复制的数据库对象：") + sql.left(60));
        return sql.left(m.capturedLength()) + QStringLiteral("[compacted].") + sql.mid(m.capturedLength());
    };
    QStringList tables;
    qint64 total = 0;
    db::Transaction tx(source);
    for (int i = 0; i < objects.count(); ++i) {
        const QString type = objects.text(i, "type"), sql = objects.text(i, "sql");
        if (type == QStringLiteral("table")) {
            if (objects.text(i, "name").startsWith(QStringLiteral("sqlite_")))
                continue;  // the engine's own (statistics): made by the engine, filled below
            source.exec(prefixed(sql));
            tables << objects.text(i, "name");
            total += rows.value(objects.text(i, "name"));
        } else if (type == QStringLiteral("index")) {
            source.exec(prefixed(sql));
        }
    }
    // The planner's statistics: ANALYZE of a table still empty makes their tables in the copy.
    const db::Rows stats = source.query(QStringLiteral(
        "select [name] from [main].[sqlite_master] where [type]='table' and [name] like 'sqlite\\_stat%' escape '\\'"));
    if (!stats.isEmpty() && !tables.isEmpty())
        source.exec(QStringLiteral("analyze [compacted].[%1]").arg(tables.first()));
    constexpr int kSteps = 1000;
    qint64 done = 0;
    for (const QString &t : tables) {
        if (progress && progress->cancelled())
            throw Stopped{};
        tell(progress, int(total ? done * kSteps / total : 0), kSteps, QStringLiteral("正在复制数据表：") + t, true);
        source.exec(QStringLiteral("insert into [compacted].[%1] select * from [main].[%1]").arg(t));
        done += rows.value(t);
    }
    if (source.exists(QStringLiteral("select 1 from [main].[sqlite_master] where [name]='sqlite_sequence'"))) {
        source.exec(QStringLiteral("delete from [compacted].[sqlite_sequence]"));
        source.exec(QStringLiteral("insert into [compacted].[sqlite_sequence] select * from [main].[sqlite_sequence]"));
    }
    for (int i = 0; i < stats.count(); ++i) {
        const QString t = stats.text(i, "name");
        if (!source.exists(QStringLiteral("select 1 from [compacted].[sqlite_master] where [name]=:n"), {{QStringLiteral("n"), t}}))
            continue;
        source.exec(QStringLiteral("delete from [compacted].[%1]").arg(t));
        source.exec(QStringLiteral("insert into [compacted].[%1] select * from [main].[%1]").arg(t));
    }
    // Views and triggers last, as the engine does: no trigger fires on the copy.
    for (int i = 0; i < objects.count(); ++i) {
        const QString type = objects.text(i, "type"), sql = objects.text(i, "sql");
        if (type == QStringLiteral("view") || type == QStringLiteral("trigger"))
            source.exec(prefixed(sql));
    }
    source.exec(QStringLiteral("pragma [compacted].user_version = %1").arg(source.schemaVersion()));
    if (progress && progress->cancelled())
        throw Stopped{};
    tx.commit();
}

}  // namespace

Outcome compact(db::Database &db, const QString &op, const QString &key, const Runner &run, Progress *progress)
{
    if (auto o = denied(db, op, QStringLiteral("数据压缩")))
        return *o;
    if (db.isServer() && !db.inTransaction()) {
        // The server compacts in place and keeps its data safe meanwhile.
        const QString server = db.server();
        QString why;
        runIn(run, [&] {
            tell(progress, 0, 0, QStringLiteral("正在整理服务器上的数据库（VACUUM）……"), false);
            try {
                db::Database work;
                work.openServer(server);
                work.exec(QStringLiteral("vacuum (analyze)"));
            } catch (const db::Error &e) {
                why = e.text();
            }
            tell(progress, 1, 1, {}, false);
        });
        if (!why.isEmpty())
            return Outcome::refuse(msg::kServerCompactFailed + why, Icon::Error);
        return Outcome::done(msg::kCompactDone);
    }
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
    bool stopped = false;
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
            source.exec(QStringLiteral("pragma [compacted].journal_mode=off"));
            source.exec(QStringLiteral("pragma [compacted].synchronous=off"));
            source.exec(QStringLiteral("pragma [compacted].cache_size=-262144"));
            durable::note(durable::Step::Write, work);
            exportTables(source, before, progress);
            source.exec(QStringLiteral("detach database [compacted]"));
            source.close();
            // From here on the copy is finished: the check and the rename run to their end.
            tell(progress, 1000, 1000, QStringLiteral("正在检查压缩后的数据文件……"), false);
            if (!syncFile(work, &why))
                throw db::Error(why);
            db::Database result;
            const Inspection i = inspect(result, work, key);
            if (!i.ok())
                throw db::Error(describe(i, work));
            if (rowCounts(result) != before)
                throw db::Error(QStringLiteral("压缩后的文件与原文件的记录数不同"));
        } catch (const db::Error &e) {
            why = e.text();
        } catch (const Stopped &) {
            stopped = true;
        }
    });
    if (stopped) {
        QFile::remove(work);
        const QString reopened = reopen(db, dataFile, key);
        return Outcome::refuse(msg::kCompactStopped + reopened, reopened.isEmpty() ? Icon::Information : Icon::Error);
    }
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

Outcome cleanUp(db::Database &db, const QString &op, const QString &key, const Runner &run,
                const std::optional<BookingDays> &bookings)
{
    if (auto o = denied(db, op, QStringLiteral("数据清理")))
        return *o;
    if (bookings && (!bookings->from.isValid() || !bookings->to.isValid()))
        return Outcome::refuse(msg::kBookingDaysBad, Icon::Error, QStringLiteral("bookingsFrom"));
    if (bookings && bookings->from > bookings->to)
        return Outcome::refuse(msg::kBookingDaysReversed, Icon::Error, QStringLiteral("bookingsFrom"));
    const QString dataFile = db.path();
    const QString server = db.server();
    if (!db.isOpen() || db.inTransaction() || (dataFile.isEmpty() && server.isEmpty()))
        return Outcome::refuse(msg::kBusy);
    QString why;
    runIn(run, [&] {
        try {
            // A connection of the work's own thread, on the same data.
            db::Database work;
            if (server.isEmpty())
                work.open(dataFile, key);
            else
                work.openServer(server);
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
            // The bookings of the chosen days, their services first; the
            // end day counts whole, whatever time a date carries.
            if (bookings) {
                const db::Params days{{QStringLiteral("rq1"), db::dateText(bookings->from)},
                                      {QStringLiteral("rq2"), db::dateText(bookings->to.addDays(1))}};
                work.exec(QStringLiteral("Delete From [预约项目] where [预约编号] in (select [预约编号] from [预约记录] "
                                         "where [预约日期]>=:rq1 and [预约日期]<:rq2)"),
                          days);
                work.exec(QStringLiteral("Delete From [预约记录] where [预约日期]>=:rq1 and [预约日期]<:rq2"), days);
            }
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
    if (db.isServer())
        return Outcome::refuse(msg::kKeyOnServer, Icon::Information);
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

std::optional<BackupFile> newestBackup(const QStringList &folders, const QString &pattern)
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
        for (const QFileInfo &f : QDir(clean).entryInfoList({pattern}, QDir::Files)) {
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
