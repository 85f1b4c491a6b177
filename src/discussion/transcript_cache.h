#pragma once

#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// The last loaded window of up to 8 conversation scopes, so a scope opened again shows at once.
// Keys are transcript scope keys (transcriptScopeKey). Memory only, main thread; the
// composition root owns the one instance.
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

    // Raised by every invalidation: a page fetched across one must not be stored.
    qint64 generation() const { return m_generation; }
    const QStringList &order() const { return m_order; }

private:
    QHash<QString, Entry> m_entries;
    QStringList m_order;
    qint64 m_generation = 0;
};
