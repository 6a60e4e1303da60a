/*
 * Simulates a power cut beneath SQLite. A VFS passes calls on to the default one, while the Layer
 * singleton models, for each lasting file, which bytes are synced and which operations are still
 * pending, and for each folder which creations and deletions are unsynced. Every change first asks
 * Layer::event(), which counts it and, at the chosen number, declares the layer dead, so that this
 * change and later ones fail. applyCut() then works out what the disk could have been left with
 * under a given Fate, overwrites the real files with it and resets the model.
 */
#include "tests/powercut/PowerCut.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace powercut {

namespace {

// A write survives or is lost in pieces of this size, not as a whole.
constexpr qint64 kSector = 512;

// Set in Layer's constructor, so the Layer has to exist before any of the functions below is
// called.
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs{};

// base must stay the first member: SQLite holds only a sqlite3_file pointer, and cut() casts it
// back to this struct.
struct CutFile {
    sqlite3_file base;
    sqlite3_file *real;
    QString *path;  // null: a file that does not outlive the connection
    bool syncFolderOnSync;
};

CutFile *cut(sqlite3_file *f) { return reinterpret_cast<CutFile *>(f); }
Layer &L() { return Layer::instance(); }
QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

// A file that cannot be opened reads as empty, so a missing one enters the model with no content.
QByteArray readWhole(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Works after the cut as well, so that real handles are still released. SQLite owns the memory of
// the CutFile itself; only path is freed here.
int xClose(sqlite3_file *f)
{
    CutFile *c = cut(f);
    int rc = SQLITE_OK;
    if (c->real->pMethods)
        rc = c->real->pMethods->xClose(c->real);
    delete c->path;
    c->path = nullptr;
    return rc;
}

// Reads fail once the layer is dead, but they are not counted as events, so a cut never falls on
// one.
int xRead(sqlite3_file *f, void *buf, int amt, sqlite3_int64 off)
{
    if (L().dead())
        return SQLITE_IOERR_READ;
    return cut(f)->real->pMethods->xRead(cut(f)->real, buf, amt, off);
}

int xWrite(sqlite3_file *f, const void *buf, int amt, sqlite3_int64 off)
{
    // Asked before anything is recorded or written: the write on which the cut falls leaves no
    // trace in the model or in the real file.
    if (!L().event())
        return SQLITE_IOERR_WRITE;
    CutFile *c = cut(f);
    if (c->path)
        L().wrote(*c->path, off, static_cast<const char *>(buf), amt);
    // The real file gets the data at once, so the running connection reads back its own writes;
    // what would survive is kept only in the model.
    return c->real->pMethods->xWrite(c->real, buf, amt, off);
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    if (!L().event())
        return SQLITE_IOERR_TRUNCATE;
    CutFile *c = cut(f);
    if (c->path)
        L().truncated(*c->path, size);
    return c->real->pMethods->xTruncate(c->real, size);
}

int xSync(sqlite3_file *f, int)
{
    // A sync is an event too. If the cut falls here, the pending operations stay unsynced and are
    // open to the fate.
    if (!L().event())
        return SQLITE_IOERR_FSYNC;
    CutFile *c = cut(f);
    if (c->path) {
        // As the default layer does: a journal made by this open syncs its folder on its first sync.
        L().synced(*c->path, c->syncFolderOnSync);
        c->syncFolderOnSync = false;
    }
    return SQLITE_OK;  // what is synced is the model's; the real disk need not wait
}

int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    if (L().dead())
        return SQLITE_IOERR_FSTAT;
    return cut(f)->real->pMethods->xFileSize(cut(f)->real, size);
}

// Locking and the calls after it go through even when dead, so a connection can still let go of
// its locks.
int xLock(sqlite3_file *f, int level) { return cut(f)->real->pMethods->xLock(cut(f)->real, level); }
int xUnlock(sqlite3_file *f, int level) { return cut(f)->real->pMethods->xUnlock(cut(f)->real, level); }
int xCheckReservedLock(sqlite3_file *f, int *out) { return cut(f)->real->pMethods->xCheckReservedLock(cut(f)->real, out); }
int xFileControl(sqlite3_file *f, int op, void *arg) { return cut(f)->real->pMethods->xFileControl(cut(f)->real, op, arg); }
int xSectorSize(sqlite3_file *f) { return cut(f)->real->pMethods->xSectorSize(cut(f)->real); }
int xDeviceCharacteristics(sqlite3_file *f) { return cut(f)->real->pMethods->xDeviceCharacteristics(cut(f)->real); }
int xShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return cut(f)->real->pMethods->xShmMap(cut(f)->real, page, size, extend, out);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags) { return cut(f)->real->pMethods->xShmLock(cut(f)->real, offset, n, flags); }
void xShmBarrier(sqlite3_file *f) { cut(f)->real->pMethods->xShmBarrier(cut(f)->real); }
int xShmUnmap(sqlite3_file *f, int drop) { return cut(f)->real->pMethods->xShmUnmap(cut(f)->real, drop); }

// Version 2 includes the shared memory calls that WAL needs. The two null entries are the
// memory-mapped fetch calls of version 3, so SQLite reads through xRead.
const sqlite3_io_methods kMethods = {
    2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
    xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr,
};

int vOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    CutFile *c = cut(f);
    // SQLite calls xClose only when pMethods is set, so it stays null until the open has
    // succeeded.
    c->base.pMethods = nullptr;
    // The real VFS's file object lies directly behind this one, in the room that szOsFile reserves
    // for both.
    c->real = reinterpret_cast<sqlite3_file *>(c + 1);
    c->path = nullptr;
    c->syncFolderOnSync = false;
    if (L().dead())
        return SQLITE_CANTOPEN;
    // Temporary files are of none of these kinds. They are passed through without a model, and
    // their name may be null.
    constexpr int lasting = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_MASTER_JOURNAL;
    const bool tracked = name && (flags & lasting);
    QString path;
    if (tracked) {
        path = QString::fromUtf8(name);
        // Has to be found out before the real open, which would create the file. Creating one
        // counts as an event.
        const bool isNew = (flags & SQLITE_OPEN_CREATE) && ::access(name, F_OK) != 0;
        if (isNew && !L().event())
            return SQLITE_CANTOPEN;
        // A file that already exists is taken as fully synced with the content it has now.
        L().track(path);
        if (isNew)
            L().created(path);
    }
    const int rc = g_real->xOpen(g_real, name, c->real, flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    if (tracked) {
        c->path = new QString(path);
        c->syncFolderOnSync = (flags & SQLITE_OPEN_CREATE) && !(flags & SQLITE_OPEN_MAIN_DB);
    }
    c->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vDelete(sqlite3_vfs *, const char *name, int syncFolder)
{
    if (!L().event())
        return SQLITE_IOERR_DELETE;
    const QString path = QString::fromUtf8(name);
    // Recorded before the real delete, because removed() may still have to read the content from
    // disk.
    if (::access(name, F_OK) == 0)
        L().removed(path);
    // The real folder is not synced; the model notes it below instead.
    const int rc = g_real->xDelete(g_real, name, 0);
    if (rc == SQLITE_OK && syncFolder)
        L().folderSynced(folderOf(path));
    return rc;
}

int vAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    if (L().dead())
        return SQLITE_IOERR_ACCESS;
    return g_real->xAccess(g_real, name, flags, out);
}

int vFullPathname(sqlite3_vfs *, const char *name, int n, char *out) { return g_real->xFullPathname(g_real, name, n, out); }
void *vDlOpen(sqlite3_vfs *, const char *name) { return g_real->xDlOpen(g_real, name); }
void vDlError(sqlite3_vfs *, int n, char *out) { g_real->xDlError(g_real, n, out); }
void (*vDlSym(sqlite3_vfs *, void *h, const char *sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void vDlClose(sqlite3_vfs *, void *h) { g_real->xDlClose(g_real, h); }
int vRandomness(sqlite3_vfs *, int n, char *out) { return g_real->xRandomness(g_real, n, out); }
int vSleep(sqlite3_vfs *, int us) { return g_real->xSleep(g_real, us); }
int vCurrentTime(sqlite3_vfs *, double *out) { return g_real->xCurrentTime(g_real, out); }
int vGetLastError(sqlite3_vfs *, int n, char *out) { return g_real->xGetLastError(g_real, n, out); }
int vCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) { return g_real->xCurrentTimeInt64(g_real, out); }

// The content a file is left with: what was synced, then the unsynced
// operations as the fate has it.
QByteArray contentAfter(const Layer::FileModel &m, Fate fate, QRandomGenerator &rng)
{
    // With Drop, nothing after the last sync survives.
    QByteArray bytes = m.durable;
    if (fate == Fate::Drop)
        return bytes;
    // Only the final sector of the last write can be torn, so that write is looked up first.
    int lastWrite = -1;
    for (int i = 0; i < m.pending.size(); ++i)
        if (!m.pending[i].truncate)
            lastWrite = i;
    for (int i = 0; i < m.pending.size(); ++i) {
        const Layer::Op &op = m.pending[i];
        if (op.truncate) {
            // The coin is tossed only for Mixed; Keep and Torn apply every truncation.
            if (fate != Fate::Mixed || rng.bounded(2))
                bytes.resize(op.offset);
            continue;
        }
        const qint64 end = op.offset + op.data.size();
        for (qint64 at = op.offset; at < end;) {
            // Cuts the write at sector borders: 600 bytes at offset 500 become 500 to 512, 512 to
            // 1024 and 1024 to 1100.
            const qint64 sectorEnd = std::min(end, (at / kSector + 1) * kSector);
            const bool last = i == lastWrite && sectorEnd == end;
            bool keep = fate != Fate::Mixed || rng.bounded(2);
            if (last && fate == Fate::Mixed)
                keep = true;
            if (keep) {
                // If an earlier piece was lost, the file may be too short here; the gap is filled
                // with zeros.
                if (bytes.size() < sectorEnd)
                    bytes.append(QByteArray(int(sectorEnd - bytes.size()), '\0'));
                const bool torn = last && (fate == Fate::Torn || fate == Fate::Mixed);
                // A torn piece keeps its place and length but gets random bytes.
                for (qint64 b = at; b < sectorEnd; ++b)
                    bytes[b] = torn ? char(rng.bounded(256)) : op.data[b - op.offset];
            }
            at = sectorEnd;
        }
    }
    return bytes;
}

}  // namespace

QString fateName(Fate f)
{
    switch (f) {
    case Fate::Drop: return QStringLiteral("dropped");
    case Fate::Keep: return QStringLiteral("kept");
    case Fate::Torn: return QStringLiteral("torn");
    case Fate::Mixed: return QStringLiteral("mixed");
    }
    return {};
}

Layer &Layer::instance()
{
    static Layer layer;
    return layer;
}

Layer::Layer()
{
    // Must come before the registration below, so that it finds the platform's VFS and not this
    // one.
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(CutFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = kName;
    g_vfs.xOpen = vOpen;
    g_vfs.xDelete = vDelete;
    g_vfs.xAccess = vAccess;
    g_vfs.xFullPathname = vFullPathname;
    g_vfs.xDlOpen = vDlOpen;
    g_vfs.xDlError = vDlError;
    g_vfs.xDlSym = vDlSym;
    g_vfs.xDlClose = vDlClose;
    g_vfs.xRandomness = vRandomness;
    g_vfs.xSleep = vSleep;
    g_vfs.xCurrentTime = vCurrentTime;
    g_vfs.xGetLastError = vGetLastError;
    g_vfs.xCurrentTimeInt64 = vCurrentTimeInt64;
    // Registered without becoming the default: until install() it is used only by connections that
    // ask for kName.
    sqlite3_vfs_register(&g_vfs, 0);
}

void Layer::install()
{
    // Registering again just makes it the default. Connections already open keep the VFS they were
    // opened with.
    sqlite3_vfs_register(&g_vfs, 1);
    m_installed = true;
}

void Layer::uninstall()
{
    sqlite3_vfs_register(g_real, 1);
    m_installed = false;
}

void Layer::reset()
{
    m_files.clear();
    m_folders.clear();
    m_events = 0;
    // The event count starts at 0 and never equals -1, so no cut happens until another number is
    // set.
    m_cutAt = -1;
    m_dead = false;
}

bool Layer::event()
{
    if (m_dead)
        return false;
    // Compares before counting: with m_cutAt at 3, events 0, 1 and 2 pass and the fourth is
    // refused.
    if (m_events++ == m_cutAt) {
        m_dead = true;
        return false;
    }
    return true;
}

// The first sight of a path loads its content as durable. Use the returned reference before
// m_files changes again.
Layer::FileModel &Layer::track(const QString &path)
{
    auto it = m_files.find(path);
    if (it == m_files.end())
        it = m_files.insert(path, FileModel{readWhole(path), {}});
    return *it;
}

void Layer::created(const QString &path)
{
    // Replaces any older model, so a file made anew starts empty with nothing synced.
    m_files[path] = FileModel{};
    m_folders[folderOf(path)].append(FolderOp{true, path, {}});
}

void Layer::removed(const QString &path)
{
    // The model, pending operations included, goes into the folder operation before the entry is
    // dropped, so an undone deletion can bring the content back.
    FolderOp op{false, path, track(path)};
    m_files.remove(path);
    m_folders[folderOf(path)].append(op);
}

void Layer::wrote(const QString &path, qint64 offset, const char *data, int size)
{
    // The bytes are copied, as SQLite's buffer may change after the call.
    track(path).pending.append(Op{false, offset, QByteArray(data, size)});
}

void Layer::truncated(const QString &path, qint64 size) { track(path).pending.append(Op{true, size, {}}); }

void Layer::synced(const QString &path, bool folderToo)
{
    FileModel &m = track(path);
    QRandomGenerator unused;
    // Keep folds in every pending operation and draws no random numbers, so the generator is only
    // there to fill the parameter.
    m.durable = contentAfter(m, Fate::Keep, unused);
    m.pending.clear();
    if (folderToo)
        folderSynced(folderOf(path));
}

// Once the folder is synced, its creations and deletions can no longer be undone.
void Layer::folderSynced(const QString &folder) { m_folders.remove(folder); }

void Layer::applyCut(Fate fate, quint64 seed)
{
    QRandomGenerator rng(quint32(seed ^ (seed >> 32)));
    // No value means that the file must not exist after the cut.
    QHash<QString, std::optional<QByteArray>> after;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        after.insert(it.key(), contentAfter(*it, fate, rng));
    for (auto f = m_folders.cbegin(); f != m_folders.cend(); ++f) {
        const QList<FolderOp> &ops = *f;
        // The folder's entries reach the disk in their order: an early part of them survives.
        qsizetype kept = fate == Fate::Drop ? 0 : fate == Fate::Mixed ? qsizetype(rng.bounded(int(ops.size() + 1))) : ops.size();
        // Undone from newest to oldest, so the oldest undone step decides. For a journal created
        // and then deleted, undoing both leaves no file, while undoing only the deletion brings
        // the journal back with its surviving content.
        for (qsizetype i = ops.size() - 1; i >= kept; --i) {
            if (ops[i].create)
                after.insert(ops[i].path, std::nullopt);
            else
                after.insert(ops[i].path, contentAfter(ops[i].removed, fate, rng));
        }
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!it->has_value()) {
            QFile::remove(it.key());
            continue;
        }
        QFile f(it.key());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(**it) != (*it)->size())
            qFatal("power cut: cannot write %s", qPrintable(it.key()));
    }
    // The disk now is the model's outcome, so counting starts afresh and files are read anew when
    // next tracked.
    reset();
}

}  // namespace powercut
