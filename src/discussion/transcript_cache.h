#pragma once

#include "foundation/single_flight.h"
#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// The last loaded window of up to 8 conversation scopes, so a scope opened again shows at once,
// and the reads under way that fill it: a conversation opened while the warm-up reads its scope
// waits for that read rather than sending the same one. Keys are transcript scope keys
// (transcriptScopeKey). Memory only, main thread; the composition root owns the one instance.
class DiscussionTranscriptCache
{
public:
    static constexpr qsizetype capacity = 8;

    struct Entry
    {
        QList<TallowinKit::CoordinationEvent> events;
        qint64 cursor = 0;
        qint64 oldestSeq = 0;
        bool hasOlder = false;
        bool operator==(const Entry &) const = default;
    };

    std::optional<Entry> entry(const QString &key) const;
    // An empty window is never stored. A stored key becomes the most recent; past 8 keys the one
    // stored longest ago goes.
    void store(QList<TallowinKit::CoordinationEvent> events, qint64 cursor, qint64 oldestSeq,
               bool hasOlder, const QString &key);
    // Drops the scopes of these objects (an empty id is skipped) and raises the generation.
    void invalidateObjects(const QString &workspaceId, const QStringList &objectIds);
    // Empties the cache (another account) and raises the generation.
    void removeAll();

    // Runs `read` (which reads the scope's newest page and stores it here) unless a read of `key`
    // is under way, in which case it waits for that one instead.
    QCoro::Task<> fill(QString key, SingleFlight::Body read) { return m_filling.run(key, read); }
    bool isFilling(const QString &key) const { return m_filling.isInFlight(key); }

    // Raised by every invalidation: a page fetched across one must not be stored.
    qint64 generation() const { return m_generation; }
    const QStringList &order() const { return m_order; }

private:
    QHash<QString, Entry> m_entries;
    QStringList m_order;
    qint64 m_generation = 0;
    SingleFlight m_filling;
};
