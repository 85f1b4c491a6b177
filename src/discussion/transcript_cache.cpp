/*
 * Holds entries in a hash and their keys in a list ordered by storing time; both change together
 * so that eviction from the front finds its entry.
 */
#include "transcript_cache.h"

std::optional<DiscussionTranscriptCache::Entry>
DiscussionTranscriptCache::entry(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    return found == m_entries.cend() ? std::nullopt : std::optional<Entry>(*found);
}

void DiscussionTranscriptCache::store(QList<TallowinKit::CoordinationEvent> events, qint64 cursor,
                                      qint64 oldestSeq, bool hasOlder, const QString &key)
{
    if (events.isEmpty())
        return;
    // Removing the key first keeps it in the list once; a duplicate could evict an entry just
    // refreshed.
    m_order.removeAll(key);
    m_order.append(key);
    m_entries.insert(key, Entry {std::move(events), cursor, oldestSeq, hasOlder});
    while (m_order.size() > capacity)
        m_entries.remove(m_order.takeFirst());
}

void DiscussionTranscriptCache::invalidateObjects(const QString &workspaceId,
                                                  const QStringList &objectIds)
{
    // Raised even if nothing here is cached, because a read under way may hold outdated events.
    ++m_generation;
    for (const QString &objectId : objectIds) {
        if (objectId.isEmpty())
            continue;
        const QString key = workspaceId + QStringLiteral("|obj:") + objectId;
        m_entries.remove(key);
        m_order.removeAll(key);
    }
}

void DiscussionTranscriptCache::removeAll()
{
    m_entries.clear();
    m_order.clear();
    ++m_generation;
}
