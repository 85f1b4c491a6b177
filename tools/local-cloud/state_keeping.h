#pragma once

#include "kept_rows.h"
#include "state_file.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <concepts>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace LocalCloud {

// The rows an area changed since its last save, by their keys (kept_rows.h), recorded as the
// area changes them once its state is kept in a file: a save lists those rows alone, so it costs
// what changed, however much the area holds. A prefix stands for every row under it: a list
// handed out to be changed as it is, whose rows are all listed again.
class ChangedRows
{
public:
    enum class Change {
        Changed, // the row may have changed, or gone
        Appended, // the row was added at the end of its list (maybe again, after it went)
        Under, // every row under the key may have changed, gone or moved
    };

    // From now on changes are recorded (the keeping says so once the area is restored).
    void startKeeping() { m_keeping = true; }
    bool isKeeping() const { return m_keeping; }
    void touch(const QStringList &key) { note(key, Change::Changed); }
    void appended(const QStringList &key) { note(key, Change::Appended); }
    void touchUnder(const QStringList &prefix) { note(prefix, Change::Under); }

    const QHash<QStringList, Change> &changes() const { return m_changes; }
    bool isEmpty() const { return m_changes.isEmpty(); }
    void clear() { m_changes.clear(); }

private:
    void note(const QStringList &key, Change change)
    {
        if (!m_keeping)
            return;
        Change &held = m_changes[key];
        held = std::max(held, change);
    }

    bool m_keeping = false;
    QHash<QStringList, Change> m_changes;
};

// An area that records what it changes (ChangedRows) and lists the rows under a key on demand,
// so that a save lists only what changed: every area of the stand-in but the two that record
// whole changes themselves (below). It lists all its rows for the first save of a run (or of a
// file made anew), and restores itself from rows read back. When a save fails it forgets what it
// keeps (`forgetKept`, not its sockets, hooks or settings) and is restored from the file.
template<typename T>
concept KeptByRows = requires(const T &held, T &area, KeptRows &rows, const KeptRows &read,
                              const QStringList &prefix)
{
    {
        T::keptAs
        } -> std::convertible_to<QString>;
    held.keep(rows);
    // Every row whose key starts with `prefix` (a whole key: that row, when there is one).
    held.keepUnder(prefix, rows);
    area.restore(read);
    {
        area.changedRows()
        } -> std::same_as<ChangedRows &>;
    area.forgetKept();
};

// An area that keeps track of its changes itself (the event log, the memory): once told to keep
// them, it says what changed since its last save as rows to write and keys to forget. When a
// save fails it forgets what it keeps (`forgetKept`, not its sockets or hooks) and is restored
// from the file.
template<typename T>
concept KeptByChanges = requires(const T &held, T &area, const KeptRows &read)
{
    {
        T::keptAs
        } -> std::convertible_to<QString>;
    area.startKeeping();
    area.restore(read);
    {
        held.unsavedChanges()
        } -> std::same_as<KeptChanges>;
    area.changesSaved();
    area.forgetKept();
};

template<typename T>
concept KeptArea = KeptByRows<T> || KeptByChanges<T>;

// An area kept by its changes that reads what was saved of it from the file itself, a page at
// a time (the event log): told of each file it is kept in, and before the file goes.
template<typename T>
concept ReadsItsFile = requires(T &area, StateFile &file)
{
    area.keptIn(file);
    area.leavingFile();
};

// One area as the saves see it.
class AreaKeeper
{
public:
    virtual ~AreaKeeper() = default;
    // Restores the area from what `file` held for it.
    virtual void restore(const KeptRows &rows, StateFile &file) = 0;
    // The area's changes since its last save that was written; `looked` counts the rows listed
    // to find them.
    virtual KeptChanges collect(qsizetype *looked) = 0;
    // Whether the changes last collected were written.
    virtual void settle(bool written) = 0;
    // The file is going (removed under the stand-in): what the area reads from it is taken.
    virtual void leavingFile() { }
    // The file, made anew, holds none of the area: everything counts as changed.
    virtual void forgetWritten(StateFile &file) = 0;
    // A save failed: the area goes back to what was last saved of it (`file` holds that, under
    // `name`), so a change answered as not made is not made.
    virtual void rollBack(StateFile &file, const QString &name) = 0;
    // Whether the area holds anything the file does not, by everything it holds (a check, which
    // costs what the area holds).
    virtual bool differsFromFile() = 0;
};

// The rows of an area last written, and what differs from them now: compared with every row
// the area lists, or with the rows under some keys only. A comparison costs a lookup per row
// listed; only rows that changed are copied.
class WrittenRows
{
public:
    void restored(const KeptRows &rows);
    // Every row the area holds: what is not listed is forgotten.
    KeptChanges compare(const KeptRows &now);
    // The rows under some keys only: what is not listed under its key is forgotten.
    struct Listed
    {
        QStringList prefix;
        KeptRows rows;
        // The row under the key went to the end of its list.
        bool movedLast = false;
        // Every row under the key, not the row of that key alone (which costs a look at every
        // row written: lists handed out as they are, rarely).
        bool under = false;
    };
    KeptChanges compare(const QList<Listed> &listed);
    void settle(bool written);
    void forget() { m_written.clear(); }

private:
    struct Written
    {
        KeptRows::Row row;
        qint64 position = 0;
        quint64 seen = 0; // the comparison that last listed it
    };
    // A row to write (or, without one, to forget) once the comparison's changes are written.
    struct Pending
    {
        QStringList key;
        std::optional<Written> written;
    };
    // What one comparison has found so far.
    struct Comparison
    {
        quint64 id = 0;
        KeptChanges changes;
        QSet<QStringList> added;
        // Per list, the place of the row listed before: a row found before it is moved after
        // it. Lists mostly come one after the other, so the current one is held aside.
        QHash<QStringList, qint64> lastInList;
        QStringList list;
        qint64 last = 0;
        bool inAList = false;
    };
    Comparison begin();
    // `ordered`: the row is listed among the rest of its list, in its order.
    void compareRow(Comparison &comparison, const KeptRows::Row &listed, bool ordered,
                    bool movedLast);
    void forgetUnseen(Comparison &comparison, const QStringList &prefix, bool under);

    QHash<QStringList, Written> m_written;
    QList<Pending> m_pending;
    quint64 m_comparison = 0;
    qint64 m_next = 1;
};

template<KeptByRows T> class RowKeeper : public AreaKeeper
{
public:
    explicit RowKeeper(std::shared_ptr<T> area)
        : m_area(std::move(area))
    { }
    void restore(const KeptRows &rows, StateFile &) override
    {
        m_area->restore(rows);
        m_rows.restored(rows);
        m_area->changedRows().startKeeping();
        // The first save compares everything once, what the area held before it was kept too.
        m_whole = true;
    }
    KeptChanges collect(qsizetype *looked) override
    {
        if (m_whole) {
            KeptRows now;
            m_area->keep(now);
            *looked += now.rows().size();
            return m_rows.compare(now);
        }
        QList<WrittenRows::Listed> listed;
        const QHash<QStringList, ChangedRows::Change> &changes = m_area->changedRows().changes();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            // A row under a list listed whole is compared with that list.
            if (underAnother(it.key(), changes))
                continue;
            WrittenRows::Listed rows {it.key(),
                                      {},
                                      *it == ChangedRows::Change::Appended,
                                      *it == ChangedRows::Change::Under};
            m_area->keepUnder(it.key(), rows.rows);
            *looked += rows.rows.rows().size();
            listed.append(std::move(rows));
        }
        return m_rows.compare(listed);
    }
    void settle(bool written) override
    {
        m_rows.settle(written);
        if (written) {
            m_area->changedRows().clear();
            m_whole = false;
        }
    }
    void forgetWritten(StateFile &) override
    {
        m_rows.forget();
        m_whole = true;
    }
    void rollBack(StateFile &file, const QString &name) override
    {
        std::optional<KeptRows> saved = file.readArea(name);
        if (!saved)
            return; // its changes stay, to be written by the next save
        m_area->forgetKept();
        m_area->restore(*saved);
        m_area->changedRows().clear();
        m_rows = WrittenRows();
        m_rows.restored(*saved);
        m_whole = true;
    }
    bool differsFromFile() override
    {
        KeptRows now;
        m_area->keep(now);
        const bool differs = !m_rows.compare(now).isEmpty();
        m_rows.settle(false);
        return differs;
    }

private:
    static bool underAnother(const QStringList &key,
                             const QHash<QStringList, ChangedRows::Change> &changes)
    {
        for (qsizetype length = key.size() - 1; length > 0; --length) {
            const auto prefix = changes.constFind(key.mid(0, length));
            if (prefix != changes.cend() && *prefix == ChangedRows::Change::Under)
                return true;
        }
        return false;
    }

    std::shared_ptr<T> m_area;
    WrittenRows m_rows;
    bool m_whole = true;
};

template<KeptByChanges T> class ChangesKeeper : public AreaKeeper
{
public:
    explicit ChangesKeeper(std::shared_ptr<T> area)
        : m_area(std::move(area))
    { }
    void restore(const KeptRows &rows, StateFile &file) override
    {
        readsFrom(file);
        m_area->startKeeping();
        m_area->restore(rows);
    }
    KeptChanges collect(qsizetype *looked) override
    {
        KeptChanges changes = m_area->unsavedChanges();
        *looked += changes.changes().size();
        return changes;
    }
    void settle(bool written) override
    {
        if (written)
            m_area->changesSaved();
    }
    void leavingFile() override
    {
        if constexpr (ReadsItsFile<T>)
            m_area->leavingFile();
    }
    void forgetWritten(StateFile &file) override
    {
        readsFrom(file);
        m_area->startKeeping();
    }
    void rollBack(StateFile &file, const QString &name) override
    {
        std::optional<KeptRows> saved = file.readArea(name);
        if (!saved)
            return; // its changes stay, to be written by the next save
        m_area->forgetKept();
        m_area->startKeeping();
        m_area->restore(*saved);
        m_area->changesSaved();
    }
    bool differsFromFile() override { return !m_area->unsavedChanges().isEmpty(); }

private:
    void readsFrom(StateFile &file)
    {
        if constexpr (ReadsItsFile<T>)
            m_area->keptIn(file);
    }

    std::shared_ptr<T> m_area;
};

// The stand-in's state file and every kept area: areas are restored from the file once it is
// there (those made later as they are made), and each save writes what changed in all of them
// in one transaction. Without a file nothing is kept and saves do nothing.
class StateKeeping
{
public:
    template<KeptArea T> void adopt(std::shared_ptr<T> area)
    {
        if constexpr (KeptByChanges<T>)
            add(T::keptAs, std::make_unique<ChangesKeeper<T>>(std::move(area)));
        else
            add(T::keptAs, std::make_unique<RowKeeper<T>>(std::move(area)));
    }
    void add(const QString &name, std::unique_ptr<AreaKeeper> keeper);

    // From now on the state is kept in `file`, whose rows are restored into the areas.
    void keepIn(std::unique_ptr<StateFile> file);

    // What a failed save does with the changes it could not write.
    enum class OnFailure {
        RollBack, // every area goes back to what was last saved
        Keep, // they stay, and are tried again at the next save
    };
    // Writes every area's changes in one transaction; the error when that failed. A file
    // removed under the running stand-in (by a sign-out's or a reset's clean-up, say) is made
    // anew with everything in it.
    std::optional<QString> save(OnFailure onFailure = OnFailure::Keep);
    // Writes nothing: every area's changes fail as those of a failed save do.
    void refuse(OnFailure onFailure);
    // The last read of the file that failed since this was last asked (none without a file).
    std::optional<QString> takeReadFailure()
    {
        return m_file ? m_file->takeReadFailure() : std::nullopt;
    }
    // What the last save did: the rows it listed to find what changed, and the changes it
    // wrote (a save that found none writes nothing).
    struct Saved
    {
        qsizetype looked = 0;
        qsizetype written = 0;
    };
    Saved lastSave() const { return m_lastSave; }
    // The names of the areas holding anything the file does not, by everything they hold (a
    // check, which costs what they hold).
    QStringList unsavedAreas();
    // Every kept area's name, in the order they were made.
    QStringList areas() const;

private:
    std::unique_ptr<StateFile> m_file;
    QString m_path;
    std::vector<std::pair<QString, std::unique_ptr<AreaKeeper>>> m_keepers;
    Saved m_lastSave;
};

} // namespace LocalCloud
