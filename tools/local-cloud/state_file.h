#pragma once

#include "card_table.h"
#include "event_table.h"
#include "kept_rows.h"
#include "kept_table.h"
#include "memory_table.h"

#include <QHash>
#include <QList>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace LocalCloud {

// The one file the stand-in keeps its state in between runs: an SQLite database (through Qt
// SQL) of every area's rows, written one transaction per save, so that a process killed in the
// middle of a write loses that write and nothing else. A stand-in holds its file alone for as
// long as it runs, whatever path or link names it: a lock file beside the file (which says who
// holds it), and a lock on the file's own inode, which every hard link of it shares.
class StateFile
{
public:
    // The version of the rows' layout this build writes; it reads every older one too, and
    // marks a file it opens as its own (2: the memory's revisions are rows of their own; 3: so
    // is each write of the sources' activity; 4: the events and the task cards are tables of
    // their own, `EventTable` and `CardTable`, read a page at a time; 5: so are the memory
    // objects and their revisions, `MemoryTable`).
    static constexpr int formatVersion = 5;

    struct Opened
    {
        std::unique_ptr<StateFile> file;
        // Why the file was refused (then `file` is null and the file is left as it was).
        QString refusal;
        // Refused only because another stand-in holds it.
        bool inUse = false;
    };

    // Opens the file at `path`, made with its folder (owner only) when missing. Refused, with a
    // message saying why and what to do: the file is in use by another stand-in, was written by
    // a newer one, is damaged or is no state file at all. `afresh`: whatever it held is
    // discarded first.
    static Opened open(const QString &path, bool afresh = false);
    ~StateFile();
    StateFile(const StateFile &) = delete;
    StateFile &operator=(const StateFile &) = delete;

    // The file itself: its links followed, its folder canonical.
    const QString &path() const { return m_path; }
    // Nothing was kept in it before this run.
    bool isNew() const { return m_new; }
    // The file at the path is no longer the one opened (removed, or replaced by another).
    bool isGone() const;
    // The file's table of events, which the event log reads through (gone with the file).
    std::weak_ptr<EventTable> events() const { return m_events; }
    // The same for the board's cards.
    std::weak_ptr<CardTable> cards() const { return m_cards; }
    // The same for the memory's objects and revisions.
    std::weak_ptr<MemoryTable> memory() const { return m_memory; }
    // The kept rows of the areas read by key or a few at a time (`readWhenAsked`), which the
    // start does not read.
    std::weak_ptr<KeptTable> kept() const { return m_kept; }
    static bool readWhenAsked(const QString &area);
    // The last read of its events', cards', memory's or kept tables that failed since this was
    // last asked.
    std::optional<QString> takeReadFailure();
    // What the file held for an area, in its order (the area takes it once; none for an area
    // read when asked); the events' area holds its heads, its events are in `events()`; the
    // board's cards are in `cards()`, the memory's objects and revisions in `memory()`.
    KeptRows takeRows(const QString &area);
    // What the file holds of an area now, in its order (read again after a failed save; empty
    // for an area read when asked); none when it cannot be read.
    std::optional<KeptRows> readArea(const QString &area);

    // Writes every area's changes in one transaction; the error when it could not (then nothing
    // of them is written).
    std::optional<QString> write(const QList<std::pair<QString, KeptChanges>> &changes);

private:
    StateFile(QString path, std::unique_ptr<QLockFile> lock, int held);
    std::optional<QString> openDatabase();
    std::optional<QString> readRows();
    std::optional<QString> prepareWrites();
    // Writes an older file's rows in this build's layout, in one transaction with its version.
    std::optional<QString> migrate();
    // Some rows of an area made into rows of their own: `split` takes them out of a row it
    // splits (none: it leaves the row as it is), each new row is given the area's next place,
    // and what is left of the row stays (or goes, when nothing is). What that writes and
    // removes.
    using Split = std::function<std::optional<QList<KeptRows::Row>>(KeptRows::Row &row)>;
    KeptChanges splitRows(const QString &area, const Split &split);
    // The changes' statements, inside a transaction the caller holds.
    std::optional<QString> writeRows(const QList<std::pair<QString, KeptChanges>> &changes);

    // The statements a save runs, its transaction's too, prepared once for the file (preparing
    // them at every save cost a fifth of a small request) and again after a write that failed.
    struct Statements;
    std::optional<QString> prepareStatements();
    std::unique_ptr<Statements> m_statements;

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    // The descriptor whose lock holds the file's inode.
    int m_held = -1;
    QString m_connection;
    std::shared_ptr<EventTable> m_events;
    std::shared_ptr<CardTable> m_cards;
    std::shared_ptr<KeptTable> m_kept;
    std::shared_ptr<MemoryTable> m_memory;
    bool m_new = false;
    int m_version = formatVersion;
    // The opened file's identity.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QHash<QString, KeptRows> m_read;
    // The next place a new row of each area goes (of an area not read at the start, found
    // when it is first written).
    QHash<QString, qint64> m_nextPosition;
};

} // namespace LocalCloud
