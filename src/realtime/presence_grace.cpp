/*
 * Works out which agents to report when some have vanished. It keeps no state: the caller must
 * pass the returned `absentSince` back in, or the grace starts anew on the next call.
 */
#include "presence_grace.h"

#include "foundation/agent_id.h"

PresenceGraceResult applyPresenceGrace(const QSet<QString> &lastReported,
                                       const QSet<QString> &current,
                                       const QHash<QString, QDateTime> &absentSince,
                                       const QSet<QString> &intentionalOffline,
                                       const QDateTime &now, std::chrono::milliseconds grace)
{
    PresenceGraceResult result {current, {}};
    for (const QString &id : lastReported) {
        if (current.contains(id))
            continue;
        if (intentionalOffline.contains(canonicalAgentID(id)))
            continue;
        const QDateTime firstMissing = absentSince.value(id, now);
        // With 75 s of grace, an agent missing for 74 s is kept and one missing for exactly 75 s
        // is dropped.
        if (grace.count() > firstMissing.msecsTo(now)) {
            result.effective.insert(id);
            result.absentSince.insert(id, firstMissing);
        }
    }
    return result;
}
