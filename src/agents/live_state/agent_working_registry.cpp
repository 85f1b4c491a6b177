/*
 * Tracks each agent's turn as a set of working panes with a few times, and answers from those
 * times and the caller's now. The first pane to start opens an entry; the last one to stop closes
 * it, or leaves it as unobserved when sight was lost. unobservedFrom works out when a turn went
 * out of sight and isCurrent grants it 180 s more. Queries built on currentEntry treat an expired
 * entry as absent, though it stays in the map until a write removes it. Stop marks and
 * observed-idle times are kept apart and outlast the entry.
 */
#include "agent_working_registry.h"

#include "agents/ports/terminal_recorders.h"
#include "foundation/agent_id.h"

#include <QUuid>

#include <algorithm>

namespace {

// Ids that stand for no one agent ("all" addresses everyone, "human" the person).
bool isPseudoOrEmpty(const QString &canonicalId)
{
    return canonicalId.isEmpty() || canonicalId == QLatin1String("all")
        || canonicalId == QLatin1String("human");
}

QDateTime secondsAfter(const QDateTime &from, double seconds)
{
    return from.addMSecs(qint64(seconds * 1000));
}

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

struct WorkEndText
{
    const char *summary;
    const char *detail;
};

WorkEndText workEndText(WorkEndReason reason)
{
    switch (reason) {
    case WorkEndReason::LostSight:
        return {"stopped showing as working \u2014 we lost sight of it, it may still be working",
                "lostSight"};
    case WorkEndReason::StoppedByHuman:
        return {"stopped working \u2014 you stopped it", "stoppedByHuman"};
    case WorkEndReason::ObservedIdle:
        break;
    }
    return {"stopped working \u2014 we watched the turn end", "observedIdle"};
}

} // namespace

AgentWorkingRegistry::AgentWorkingRegistry(BugReportRecording &claims,
                                           const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_claims(claims)
    , m_clock(clock)
{ }

// An explicit loss of sight comes first, then a background wait, which replaces the progress limit
// while it lasts. With the last progress at 0 s and no wait, asking at 200 s gives 180 s; with a
// wait begun at 100 s the limit is 1300 s, so the same question gives none.
std::optional<QDateTime> AgentWorkingRegistry::Entry::unobservedFrom(const QDateTime &now) const
{
    if (unobservedSince)
        return unobservedSince;
    if (awaitingBackgroundTaskSince) {
        const QDateTime limit = secondsAfter(*awaitingBackgroundTaskSince, backgroundWindow);
        return now >= limit ? std::optional(limit) : std::nullopt;
    }
    if (secondsBetween(lastProgressAt, now) >= progressWindow)
        return secondsAfter(lastProgressAt, progressWindow);
    return std::nullopt;
}

// With the last progress at 0 s and no wait, a turn is unobserved from 180 s and stays current
// until 360 s, when the 180 s since then are no longer below the cap.
bool AgentWorkingRegistry::Entry::isCurrent(const QDateTime &now) const
{
    const std::optional<QDateTime> from = unobservedFrom(now);
    return !from || secondsBetween(*from, now) < unobservedCap;
}

void AgentWorkingRegistry::stop(const QString &agentId, const QString &paneId, bool working,
                                const QDateTime &now, WorkEndReason reason,
                                const std::optional<QString> &scope)
{
    const QString id = canonicalAgentID(agentId);
    if (isPseudoOrEmpty(id))
        return;
    Entry entry
        = m_entries.value(id, Entry {{}, now, now, std::nullopt, std::nullopt, std::nullopt});
    const QSet<QString> before = entry.panes;
    if (working)
        entry.panes.insert(paneId);
    else
        entry.panes.remove(paneId);
    // Repeating a flag changes nothing and writes no second claim. An entry kept after lost sight
    // has no panes left, so a further stop for it ends here too.
    if (entry.panes == before)
        return;
    // Also reached when one pane stops while others still work: the turn goes on and the change
    // counts as progress.
    if (!entry.panes.isEmpty()) {
        // Only the first working pane sets the start and the scope; a pane that joins later shares
        // the turn already running.
        if (before.isEmpty()) {
            entry.startedAt = now;
            entry.scope = scope;
        }
        m_stoppedByPerson.remove(id);
        entry.lastProgressAt = now;
        entry.unobservedSince.reset();
        m_entries.insert(id, entry);
        Q_EMIT changed();
        return;
    }
    const WorkEndText text = workEndText(reason);
    // The summaries hold an em dash and are read as UTF-8; the details are plain ASCII.
    recordWorkEnded(id, now, QString::fromUtf8(text.summary), QString::fromLatin1(text.detail));
    // After lost sight the entry stays, so the agent goes on reading as working but unobserved
    // until the cap passes. The other reasons remove it at once.
    if (reason == WorkEndReason::LostSight) {
        entry.unobservedSince = now;
        m_entries.insert(id, entry);
    } else {
        m_entries.remove(id);
        if (reason == WorkEndReason::ObservedIdle)
            recordObservedIdle(id, now);
        if (reason == WorkEndReason::StoppedByHuman)
            m_stoppedByPerson.insert(id);
    }
    Q_EMIT changed();
}

void AgentWorkingRegistry::stopByPerson(const QString &agentId, const QDateTime &now)
{
    const QString id = canonicalAgentID(agentId);
    if (isPseudoOrEmpty(id))
        return;
    // The entry goes with all its panes, so a later stop from one of them starts from an empty set
    // and writes no second claim.
    const bool hadEntry = m_entries.remove(id) > 0;
    if (hadEntry) {
        const WorkEndText text = workEndText(WorkEndReason::StoppedByHuman);
        recordWorkEnded(id, now, QString::fromUtf8(text.summary), QString::fromLatin1(text.detail));
    }
    // The mark is set even when no turn was running; asking twice signals once.
    const bool marked = !m_stoppedByPerson.contains(id);
    m_stoppedByPerson.insert(id);
    if (hadEntry || marked)
        Q_EMIT changed();
}

void AgentWorkingRegistry::clearStop(const QString &agentId)
{
    if (m_stoppedByPerson.remove(canonicalAgentID(agentId)))
        Q_EMIT changed();
}

bool AgentWorkingRegistry::isStoppedByPerson(const QString &agentId) const
{
    return m_stoppedByPerson.contains(canonicalAgentID(agentId));
}

void AgentWorkingRegistry::observeTurnEnd(const QString &agentId, const QString &paneId,
                                          bool awaiting, const QDateTime &now)
{
    const QString id = canonicalAgentID(agentId);
    const auto found = m_entries.find(id);
    if (found != m_entries.end()) {
        const bool wasAwaiting = found->awaitingBackgroundTaskSince.has_value();
        if (!wasAwaiting) {
            if (!awaiting)
                return;
            found->awaitingBackgroundTaskSince = now;
            Q_EMIT changed();
            return;
        }
        // A repeated wait keeps its first start, so it cannot push the 1200 s limit further away.
        if (awaiting)
            return;
        // A wait begun at 0 s is unobserved from 1200 s and current until 1380 s. If it ends at
        // 1300 s, the same turn goes on with its progress set to that moment, keeping its start
        // and scope.
        if (found->isCurrent(now)) {
            found->awaitingBackgroundTaskSince.reset();
            found->lastProgressAt = std::max(now, found->lastProgressAt);
            Q_EMIT changed();
            return;
        }
        // The wait outlived the entry: the finished task begins a fresh turn.
        m_entries.erase(found);
    } else if (awaiting) {
        return;
    }
    // Reached when the wait ends for an expired entry or for none at all. The pane opens a new
    // turn without a scope; the reason passed is not read, as stop uses it only when a turn ends.
    stop(agentId, paneId, true, now, WorkEndReason::ObservedIdle, std::nullopt);
}

void AgentWorkingRegistry::noteProgress(const QString &agentId, const QDateTime &at)
{
    // A late report with an older time cannot move progress back. An explicit loss of sight stays
    // set, so progress alone does not bring such a turn back into sight.
    const auto found = m_entries.find(canonicalAgentID(agentId));
    if (found != m_entries.end() && at > found->lastProgressAt)
        found->lastProgressAt = at;
}

void AgentWorkingRegistry::retireByPublish(const QString &agentId, const QDateTime &now)
{
    const QString id = canonicalAgentID(agentId);
    const auto found = m_entries.constFind(id);
    // An agent can publish in the middle of a visible turn, so only an unobserved entry is
    // retired, including one already past its cap. The caller's now decides this, while the claim
    // is stamped from the clock.
    if (found == m_entries.cend() || !found->unobservedFrom(now))
        return;
    recordWorkEnded(
        id, m_clock.now(),
        QStringLiteral("stopped showing as working \u2014 it published, so the turn had ended"),
        QStringLiteral("retiredByPublish"));
    m_entries.remove(id);
    Q_EMIT changed();
}

void AgentWorkingRegistry::clear(const QString &agentId)
{
    if (m_entries.remove(canonicalAgentID(agentId)))
        Q_EMIT changed();
}

void AgentWorkingRegistry::shiftForSleep(std::chrono::milliseconds gap, const QDateTime &now)
{
    if (gap.count() <= 0)
        return;
    // Moving the times forward keeps the sleep from counting as quiet time. With progress at 900
    // s, a 600 s gap and now at 1510 s, it becomes 1500 s, so 10 s count as quiet instead of 610.
    // Progress noted at 1505 s would land at 2105 s and is held to now, so no time lies in the
    // future.
    const auto shifted
        = [&](const QDateTime &time) { return std::min(time.addMSecs(gap.count()), now); };
    for (Entry &entry : m_entries) {
        entry.startedAt = shifted(entry.startedAt);
        entry.lastProgressAt = shifted(entry.lastProgressAt);
        if (entry.unobservedSince)
            entry.unobservedSince = shifted(*entry.unobservedSince);
    }
    Q_EMIT changed();
}

void AgentWorkingRegistry::recordObservedIdle(const QString &canonicalId, const QDateTime &at)
{
    // The insert comes before the size check, so a known id at 500 entries only updates its time,
    // while a new one leaves the map with itself alone.
    m_observedIdleAt.insert(canonicalId, at);
    // Dropped whole rather than by age: the readers only compare with recent dispatches.
    if (m_observedIdleAt.size() > observedIdleCapacity)
        m_observedIdleAt = {{canonicalId, at}};
}

void AgentWorkingRegistry::recordWorkEnded(const QString &canonicalId, const QDateTime &at,
                                           const QString &summary, const QString &detail)
{
    m_claims.recordClaim(BugClaim {QUuid::createUuid(), at, BugClaimKind::WorkEnded, canonicalId,
                                   summary, detail, std::nullopt});
}

const AgentWorkingRegistry::Entry *
AgentWorkingRegistry::currentEntry(const std::optional<QString> &agentId,
                                   const QDateTime &now) const
{
    if (!agentId || agentId->isEmpty())
        return nullptr;
    const auto found = m_entries.constFind(canonicalAgentID(*agentId));
    if (found == m_entries.cend() || !found->isCurrent(now))
        return nullptr;
    // Points into m_entries, so it must not be kept across a write to the map.
    return &*found;
}

bool AgentWorkingRegistry::isWorking(const QString &agentId, const QDateTime &now) const
{
    return currentEntry(agentId, now) != nullptr;
}

bool AgentWorkingRegistry::isUnobserved(const std::optional<QString> &agentId,
                                        const QDateTime &now) const
{
    const Entry *entry = currentEntry(agentId, now);
    return entry && entry->unobservedFrom(now).has_value();
}

bool AgentWorkingRegistry::isUnobserved(const QString &agentId, const QDateTime &now) const
{
    return isUnobserved(std::optional(agentId), now);
}

// Stale means quiet but still in sight. A threshold of 60 holds from 60 s until 180 s after the
// last progress, when the turn becomes unobserved instead; a threshold of 180 or more never holds.
bool AgentWorkingRegistry::isStale(const std::optional<QString> &agentId, const QDateTime &now,
                                   double thresholdSeconds) const
{
    const Entry *entry = currentEntry(agentId, now);
    return entry && !entry->unobservedFrom(now) && !entry->awaitingBackgroundTaskSince
        && secondsBetween(entry->lastProgressAt, now) >= thresholdSeconds;
}

bool AgentWorkingRegistry::isAwaitingBackgroundTask(const std::optional<QString> &agentId,
                                                    const QDateTime &now) const
{
    if (!agentId || agentId->isEmpty())
        return false;
    // No separate cap check is needed, as an entry that is still observed is also current.
    const auto found = m_entries.constFind(canonicalAgentID(*agentId));
    return found != m_entries.cend() && found->awaitingBackgroundTaskSince
        && !found->unobservedFrom(now);
}

std::optional<QDateTime> AgentWorkingRegistry::entry(const std::optional<QString> &agentId,
                                                     const QDateTime &now) const
{
    const Entry *entry = currentEntry(agentId, now);
    return entry ? std::optional(entry->startedAt) : std::nullopt;
}

std::optional<QDateTime> AgentWorkingRegistry::progressedAt(const std::optional<QString> &agentId,
                                                            const QDateTime &now) const
{
    const Entry *entry = currentEntry(agentId, now);
    return entry ? std::optional(entry->lastProgressAt) : std::nullopt;
}

std::optional<QDateTime> AgentWorkingRegistry::lostSightAt(const std::optional<QString> &agentId,
                                                           const QDateTime &now) const
{
    const Entry *entry = currentEntry(agentId, now);
    // Gives only an explicit loss of sight; a turn unobserved through quiet or a long wait gives
    // none.
    return entry ? entry->unobservedSince : std::nullopt;
}

std::optional<QString> AgentWorkingRegistry::scope(const std::optional<QString> &agentId,
                                                   const QDateTime &now) const
{
    const Entry *entry = currentEntry(agentId, now);
    return entry ? entry->scope : std::nullopt;
}

QStringList AgentWorkingRegistry::currentScopes(const QDateTime &now) const
{
    QStringList scopes;
    // Two agents working in one scope list it twice, and the hash gives no fixed order.
    for (const Entry &entry : m_entries) {
        if (entry.scope && entry.isCurrent(now))
            scopes.append(*entry.scope);
    }
    return scopes;
}

QSet<QString> AgentWorkingRegistry::workingAgentIDs(const QDateTime &now) const
{
    QSet<QString> ids;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->isCurrent(now))
            ids.insert(it.key());
    }
    return ids;
}

std::optional<QDateTime>
AgentWorkingRegistry::lastObservedIdle(const std::optional<QString> &agentId) const
{
    if (!agentId || agentId->isEmpty())
        return std::nullopt;
    const auto found = m_observedIdleAt.constFind(canonicalAgentID(*agentId));
    return found == m_observedIdleAt.cend() ? std::nullopt : std::optional(*found);
}

std::optional<AgentWorkingState::EntryTimes>
AgentWorkingRegistry::entryTimes(const QString &agentId) const
{
    if (agentId.isEmpty())
        return std::nullopt;
    const auto found = m_entries.constFind(canonicalAgentID(agentId));
    if (found == m_entries.cend())
        return std::nullopt;
    return EntryTimes {found->unobservedSince, found->awaitingBackgroundTaskSince,
                       found->lastProgressAt};
}

std::optional<QDateTime> AgentWorkingRegistry::observedIdleAt(const QString &agentId) const
{
    return lastObservedIdle(agentId);
}

bool AgentWorkingRegistry::hasEntry(const QString &agentId) const
{
    return m_entries.contains(canonicalAgentID(agentId));
}
