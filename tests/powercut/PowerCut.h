#pragma once
// A file layer for the engine that can lose power. It wraps the default
// layer and passes everything through, remembering for each file what was
// written since its last sync and for each folder which names were made or
// removed since it was last synced. At a chosen event (a write, a truncation,
// a sync, a removal or the making of a file) the power goes: that event and
// every later one fail, as on a machine that has stopped. applyCut() then
// leaves on the disk what such a machine would find after the restart.
//
// Tests only: install() makes it the default layer, so that connections a
// command opens itself go through it too; uninstall() puts the default back.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace powercut {

// What a cut does to what was not synced yet.
enum class Fate {
    Drop,  // every unsynced write and folder entry lost
    Keep,  // all of it reached the disk (as a kill of the process)
    Torn,  // all reached the disk but the last sector written holds garbage
    Mixed, // each sector of each unsynced write kept or lost, the last one torn;
           // the folder keeps an early part of its unsynced entries
};
QString fateName(Fate f);

class Layer {
public:
    static Layer &instance();
    static constexpr const char *kName = "powercut";

    void install();
    void uninstall();

    // From now on what is on the disk counts as synced; no cut is armed and
    // the events are counted from 0.
    void reset();
    // The power goes when event number n (from 0) would happen; -1: never.
    void cutAt(qint64 n) { m_cutAt = n; }
    void cutNow() { m_dead = true; }
    bool dead() const { return m_dead; }
    qint64 events() const { return m_events; }
    // What the disk holds after the restart, written to the real files; then reset().
    void applyCut(Fate fate, quint64 seed);

    // For the layer's own functions.
    struct Op {
        bool truncate = false;
        qint64 offset = 0;  // a write's offset, a truncation's size
        QByteArray data;
    };
    struct FileModel {
        QByteArray durable;  // the content as of the last sync
        QList<Op> pending;   // since then
    };
    struct FolderOp {
        bool create = true;  // else a removal
        QString path;
        FileModel removed;   // a removed file as it was
    };
    bool event();  // counts one; false when the power is gone
    FileModel &track(const QString &path);
    void created(const QString &path);
    void removed(const QString &path);
    void wrote(const QString &path, qint64 offset, const char *data, int size);
    void truncated(const QString &path, qint64 size);
    void synced(const QString &path, bool folderToo);
    void folderSynced(const QString &folder);

private:
    Layer();
    QHash<QString, FileModel> m_files;
    QHash<QString, QList<FolderOp>> m_folders;
    qint64 m_events = 0;
    qint64 m_cutAt = -1;
    bool m_dead = false;
    bool m_installed = false;
};

}  // namespace powercut
