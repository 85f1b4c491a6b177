/*
 * Builds a room's ordered cast from ids and the roster, and picks the first usable text of two.
 */
#include "rooms/room_cast.h"

#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"

#include <QSet>

QList<DiscussionAgent> roomCastMembers(const QStringList &ids,
                                       const std::optional<QString> &coordinatorID,
                                       const QList<DiscussionAgent> &roster)
{
    // The coordinator goes in front, so when it also appears in the ids the later entry is the one
    // dropped: ids a, b with coordinator b give b, a.
    QStringList candidates;
    if (coordinatorID && !coordinatorID->isEmpty())
        candidates.append(*coordinatorID);
    candidates.append(ids);
    QList<DiscussionAgent> cast;
    QSet<QString> taken;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString canonical = canonicalAgentID(candidate);
        if (canonical.isEmpty() || taken.contains(canonical))
            continue;
        std::optional<DiscussionAgent> row = WorkspaceRosterStore::resolveAgent(candidate, roster);
        if (!row)
            continue;
        // Marked as taken only after the roster lookup succeeds; marking it earlier would let an
        // unknown spelling block a later alias with the same canonical id.
        taken.insert(canonical);
        cast.append(std::move(*row));
    }
    return cast;
}

std::optional<QString> firstNonBlank(const std::optional<QString> &first,
                                     const std::optional<QString> &second)
{
    for (const std::optional<QString> *candidate : {&first, &second}) {
        if (*candidate && !(*candidate)->trimmed().isEmpty())
            return (*candidate)->trimmed();
    }
    return std::nullopt;
}
