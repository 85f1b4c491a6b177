#pragma once

#include "kept_rows.h"
#include "state_file.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <concepts>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace LocalCloud {

// An area kept whole: it lists all its rows at every save (`keep`), and what changed since the
// last save is found by comparing them with the rows last written. Its name in the file is
// `keptAs`. What it leaves out (live sockets, the tests' hooks) starts afresh in every run. A
// copy of the area as last saved (cheap: its containers share their data until one changes) is
// what it goes back to when a save fails.
template<typename T>
concept KeptWhole
    = std::copyable<T> && requires(const T &held, T &restored, KeptRows &rows, const KeptRows &read)
{
    {
        T::keptAs
        } -> std::convertible_to<QString>;
    held.keep(rows);
    restored.restore(read);
};

// An area that grows without bound (the event log, the memory) and so records its own changes once
// told to keep them, rather than listing everything at every save. When a save fails it forgets
// what it keeps (`forgetKept`, not its sockets or hooks) and is restored from the file.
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
concept KeptArea = KeptWhole<T> || KeptByChanges<T>;

// One area as the saves see it.
class AreaKeeper
{
public:
    virtual ~AreaKeeper() = default;
    // Restores the area from what the file held for it.
    virtual void restore(const KeptRows &rows) = 0;
    // The area's changes since its last save that was written.
    virtual KeptChanges collect() = 0;
    // Whether the changes last collected were written.
    virtual void settle(bool written) = 0;
    // The file holds none of the area: everything counts as changed.
    virtual void forgetWritten() = 0;
    // A save failed: the area goes back to what was last saved of it (`file` holds that, under
    // `name`), so a change answered as not made is not made.
    virtual void rollBack(StateFile &file, const QString &name) = 0;
};

// The rows of a whole-kept area last written, and what differs from them now. A comparison
// costs a lookup per row listed; only rows that changed are copied.
class WrittenRows
{
public:
    void restored(const KeptRows &rows);
    KeptChanges compare(const KeptRows &now);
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
    QHash<QStringList, Written> m_written;
    QList<Pending> m_pending;
    quint64 m_comparison = 0;
    qint64 m_next = 1;
};

template<KeptWhole T> class WholeKeeper : public AreaKeeper
{
public:
    explicit WholeKeeper(std::shared_ptr<T> area)
        : m_area(std::move(area))
    { }
    void restore(const KeptRows &rows) override
    {
        m_area->restore(rows);
        m_rows.restored(rows);
        m_saved = *m_area;
    }
    KeptChanges collect() override
    {
        KeptRows now;
        m_area->keep(now);
        return m_rows.compare(now);
    }
    void settle(bool written) override
    {
        m_rows.settle(written);
        // What it holds of this run only (hooks, what was "sent") goes back with the rest.
        if (written)
            m_saved = *m_area;
    }
    void forgetWritten() override { m_rows.forget(); }
    void rollBack(StateFile &, const QString &) override
    {
        if (m_saved)
            *m_area = *m_saved;
    }

private:
    std::shared_ptr<T> m_area;
    WrittenRows m_rows;
    // The area as last saved.
    std::optional<T> m_saved;
};

template<KeptByChanges T> class ChangesKeeper : public AreaKeeper
{
public:
    explicit ChangesKeeper(std::shared_ptr<T> area)
        : m_area(std::move(area))
    { }
    void restore(const KeptRows &rows) override
    {
        m_area->startKeeping();
        m_area->restore(rows);
    }
    KeptChanges collect() override { return m_area->unsavedChanges(); }
    void settle(bool written) override
    {
        if (written)
            m_area->changesSaved();
    }
    void forgetWritten() override { m_area->startKeeping(); }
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

private:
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
            add(T::keptAs, std::make_unique<WholeKeeper<T>>(std::move(area)));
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
    // The names of the areas with changes not yet saved (the file holds them as they are when
    // there is none).
    QStringList unsavedAreas();

private:
    std::unique_ptr<StateFile> m_file;
    QString m_path;
    std::vector<std::pair<QString, std::unique_ptr<AreaKeeper>>> m_keepers;
};

} // namespace LocalCloud
