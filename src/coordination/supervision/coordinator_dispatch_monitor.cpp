/*
 * Holds the bookkeeping over the table of messages that still wait for replies, together with the
 * queries, labels and keys derived from it. A record stays open for a target until that target
 * enters its resolved set, and outstanding() is the single test of this that the queries, the
 * stall summary and the working marks share. endFor adds to that set and erases a record once
 * nobody is left, while settleAgent can take the coordinator out again and so reopen a wait.
 * Scopes are compared as the keys scopeKey produces, and agent ids in their canonical form, so
 * both must be normalised before they meet the stored state.
 */
#include "coordination/supervision/coordinator_dispatch_monitor.h"

#include "coordination/supervision/dispatch_state_fact.h"
#include "foundation/agent_id.h"
#include "foundation/logging.h"

#include <algorithm>
#include <utility>

namespace {

// A bare wake stops counting after an hour.
constexpr qint64 bareWakeLifetimeMs = 3600 * 1000;
// Stands in for an absent or blank scope, so that such records and wakes share one bucket in the
// maps keyed by scope.
const QString generalScopeKey = QStringLiteral("__general__");

} // namespace

// Resolved ids that are not targets have no effect here. With targets A, B, C and B resolved, the
// result is A, C. The list is computed afresh on each call, so a change to the resolved set shows
// at once.
QStringList CoordinatorDispatchMonitor::Pending::outstanding() const
{
    QStringList open;
    for (const QString &target : targets) {
        if (!resolved.contains(target))
            open << target;
    }
    return open;
}

std::optional<QString>
CoordinatorDispatchMonitor::AgentLookups::statusOf(const QString &agent) const
{
    return effectiveStatus(agent);
}

// An agent without a status compares unequal to "online" and so counts as not online, as does an
// agent with any other status text.
bool CoordinatorDispatchMonitor::AgentLookups::isOnline(const QString &agent) const
{
    return statusOf(agent) == QStringLiteral("online");
}

QString CoordinatorDispatchMonitor::AgentLookups::nameOf(const QString &agent) const
{
    return displayName(agent);
}

bool CoordinatorDispatchMonitor::AgentLookups::launchable(const QString &agent) const
{
    return canLaunch(agent);
}

bool CoordinatorDispatchMonitor::AgentLookups::paused(const QString &agent) const
{
    return isPaused(agent);
}

bool CoordinatorDispatchMonitor::AgentLookups::remote(const QString &agent) const
{
    return isRemote(agent);
}

void CoordinatorDispatchMonitor::writeLadderLine(const std::optional<QString> &scope,
                                                 const std::optional<QString> &agent,
                                                 const QString &text)
{
    // The three values go into one arg() call, which substitutes them together; with chained
    // calls, a "%2" inside an agent id or the text would itself be replaced.
    qCInfo(lcDispatch).noquote() << QStringLiteral("ladder scope=%1 agent=%2 %3")
                                        .arg(scope.value_or(QStringLiteral("-")),
                                             agent.value_or(QStringLiteral("-")), text);
}

// Delegates with default limits and an empty state; the other constructor starts from limits and a
// state the caller supplies.
CoordinatorDispatchMonitor::CoordinatorDispatchMonitor(LadderLog ladderLog)
    : CoordinatorDispatchMonitor(Constants {}, std::move(ladderLog), State {})
{ }

// The log must be callable: ladder() invokes it without a check, and an empty std::function throws
// std::bad_function_call.
CoordinatorDispatchMonitor::CoordinatorDispatchMonitor(Constants constants, LadderLog ladderLog,
                                                       State state)
    : m_constants(constants)
    , m_ladderLog(std::move(ladderLog))
    , m_state(std::move(state))
{ }

void CoordinatorDispatchMonitor::ladder(const std::optional<QString> &scope,
                                        const std::optional<QString> &agent,
                                        const QString &text) const
{
    m_ladderLog(scope, agent, text);
}

QStringList CoordinatorDispatchMonitor::takeRetiredHorizonAgents()
{
    // Reading and clearing happen in one step, so each retired agent is handed out once per
    // retirement entry and a second call straight after returns an empty list.
    return std::exchange(m_state.retiredHorizonAgents, {});
}

// Records the wake under the given scope and under the scope of every open record a person
// started, then reopens the coordinator's part in those human records that the wakes bear on. An
// id that is empty in canonical form changes nothing.
void CoordinatorDispatchMonitor::settleAgent(const QString &agentId, const QString &scope,
                                             const QDateTime &now)
{
    const QString agent = canonicalAgentID(agentId);
    if (agent.isEmpty())
        return;
    // The caller's scope is normalised here, while record.scope is added as it stands because it
    // already holds a scope key. The contains check keeps several human records in one scope from
    // being processed repeatedly.
    QStringList scopes {scopeKey(scope)};
    for (const Pending &record : std::as_const(m_state.pending)) {
        if (record.humanOrigin && !scopes.contains(record.scope))
            scopes << record.scope;
    }
    for (const QString &key : std::as_const(scopes)) {
        QMap<QString, QDateTime> wakes = m_state.bareWakes.value(key);
        // Expired wakes are dropped before the new one goes in, and before the records are checked
        // against the map. The limit is inclusive: a wake from 10:00:00 is gone when the next one
        // arrives at 11:00:00. A repeated wake of the same agent replaces its earlier time.
        wakes.removeIf(
            [&now](const auto &entry) { return entry.value().msecsTo(now) >= bareWakeLifetimeMs; });
        wakes.insert(agent, now);
        m_state.bareWakes.insert(key, wakes);
        for (Pending &record : m_state.pending) {
            if (record.scope != key || !record.humanOrigin)
                continue;
            // An empty result for this record's creation time and coordinator leaves the
            // coordinator's answer standing. Otherwise it is removed from the resolved set, which
            // makes the coordinator outstanding again if it is among the targets.
            if (bareWokenAgents(wakes, record.createdAt, record.coordinator).isEmpty())
                continue;
            // The coordinator's earlier post no longer counts as its answer to the person.
            record.resolved.remove(record.coordinator);
        }
    }
}

void CoordinatorDispatchMonitor::endFor(const QString &eventId, const QString &agentId)
{
    const auto found = m_state.pending.find(eventId);
    const QString agent = canonicalAgentID(agentId);
    // An agent that is not a target is turned away here, so it neither enters the resolved set nor
    // writes a ladder line, and an unknown event id is ignored.
    if (found == m_state.pending.end() || !found->targets.contains(agent))
        return;
    found->resolved.insert(agent);
    const bool closed = found->outstanding().isEmpty();
    // Logged before the erase below, because the scope is read through the iterator, which the
    // erase invalidates.
    ladder(found->scope, agent,
           QStringLiteral("ended %1 for %2 — stopped or failed%3")
               .arg(eventId, agent, closed ? QStringLiteral(" (record closed)") : QString()));
    if (closed)
        m_state.pending.erase(found);
}

std::optional<qint64> CoordinatorDispatchMonitor::publishSeq(const QString &agentId) const
{
    const auto it = m_state.lastPublishSeq.constFind(canonicalAgentID(agentId));
    return it == m_state.lastPublishSeq.cend() ? std::nullopt : std::optional<qint64>(*it);
}

bool CoordinatorDispatchMonitor::hasPublished(const QString &agentId, std::optional<qint64> since,
                                              const QSet<QString> &scopes) const
{
    const QString agent = canonicalAgentID(agentId);
    const std::optional<qint64> seq = publishSeq(agent);
    // The bound is exclusive: with since at 40, a last publish at 40 does not count and one at 41
    // does. Without a bound, any recorded publish passes this step.
    if (!seq || (since && *seq <= *since))
        return false;
    // Only the scope stored for the agent's last publish is compared. An agent with no entry, or
    // with an entry that holds no scope, yields false.
    const std::optional<QString> scope = m_state.lastPublishScope.value(agent);
    return scope && scopes.contains(*scope);
}

std::optional<QDateTime> CoordinatorDispatchMonitor::oldestOpenAsk(const QString &agentId) const
{
    const QString agent = canonicalAgentID(agentId);
    std::optional<QDateTime> oldest;
    for (const Pending &record : m_state.pending) {
        // An agent that has already replied to a record no longer counts as waiting there, even
        // while other targets keep the record open.
        if (record.outstanding().contains(agent) && (!oldest || record.createdAt < *oldest))
            oldest = record.createdAt;
    }
    return oldest;
}

QStringList
CoordinatorDispatchMonitor::records(const std::function<bool(const Pending &)> &test) const
{
    QStringList keys;
    // The table is ordered by event id, so the keys come out in that order and not by age.
    for (auto it = m_state.pending.cbegin(); it != m_state.pending.cend(); ++it) {
        if (test(it.value()))
            keys << it.key();
    }
    return keys;
}

QList<CoordinatorDispatchMonitor::Pending>
CoordinatorDispatchMonitor::recordsForTask(const QString &taskId) const
{
    QList<Pending> found;
    for (const Pending &record : m_state.pending) {
        // A record without a card never matches, not even an empty taskId, because an empty
        // optional is unequal to any string.
        if (record.taskId == taskId)
            found << record;
    }
    return found;
}

QList<CoordinatorDispatchMonitor::OutstandingDetail>
CoordinatorDispatchMonitor::outstanding(const QString &scope, int limit) const
{
    QList<Pending> open;
    for (const Pending &record : m_state.pending) {
        if (record.scope == scope && !record.outstanding().isEmpty())
            open << record;
    }
    // Sorting comes before the limit is applied, so a cut list keeps the oldest asks. Records
    // created at the same moment stay in event id order.
    std::stable_sort(open.begin(), open.end(),
                     [](const Pending &a, const Pending &b) { return a.createdAt < b.createdAt; });
    QList<OutstandingDetail> details;
    for (const Pending &record : std::as_const(open)) {
        // The check runs before the append, so a limit of zero or less gives an empty list.
        if (details.size() >= limit)
            break;
        details << outstandingDetail(record);
    }
    return details;
}

QMap<QString, CoordinatorDispatchMonitor::ScopeStall>
CoordinatorDispatchMonitor::scopeStalls() const
{
    QMap<QString, QSet<QString>> waitingByScope;
    QMap<QString, int> attemptsByScope;
    for (const Pending &record : m_state.pending) {
        const QStringList open = record.outstanding();
        // A record counts as stalled only after at least one escalation, and only while someone
        // still owes a reply.
        if (record.escalations < 1 || open.isEmpty())
            continue;
        QSet<QString> &waiting = waitingByScope[record.scope];
        for (const QString &agent : open)
            waiting.insert(agent);
        // Attempts are the highest count of any stalled record in the scope, not the sum: records
        // at 1 and 3 escalations give 3.
        attemptsByScope[record.scope]
            = std::max(attemptsByScope.value(record.scope), record.escalations);
    }
    QMap<QString, ScopeStall> stalls;
    for (auto it = waitingByScope.cbegin(); it != waitingByScope.cend(); ++it) {
        QStringList waiting(it.value().cbegin(), it.value().cend());
        // A set has no fixed iteration order; sorting keeps equal stalls comparing equal and their
        // lists stable between calls.
        waiting.sort();
        stalls.insert(it.key(),
                      ScopeStall {waiting, attemptsByScope.value(it.key()), 3,
                                  walledAgents(it.key(), it.value())});
    }
    return stalls;
}

QString CoordinatorDispatchMonitor::OutstandingDetail::line(
    const std::function<QString(const QString &)> &nameOf, const QDateTime &now) const
{
    const auto names = [&nameOf](const QStringList &agents) {
        QStringList named;
        for (const QString &agent : agents)
            named << nameOf(agent);
        return named;
    };
    const auto iso = [](const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); };
    DispatchStateFact::Outstanding named;
    named.targets = names(targets);
    named.waitingOn = names(waitingOn);
    // Whole minutes, rounded down: 150 seconds give 2. A creation time later than now is held at 0
    // instead of giving a negative age.
    named.ageMin = int(std::max<qint64>(0, createdAt.secsTo(now) / 60));
    named.taskId = taskId;
    named.ask = ask;
    named.since = iso(createdAt);
    if (deadline)
        named.deadline = iso(*deadline);
    if (deadlineBy)
        named.declaredBy = nameOf(*deadlineBy);
    named.humanOrigin = humanOrigin;
    return named.line(now);
}

CoordinatorDispatchMonitor::OutstandingDetail
CoordinatorDispatchMonitor::outstandingDetail(const Pending &record) const
{
    OutstandingDetail detail;
    detail.targets = record.targets;
    detail.waitingOn = record.outstanding();
    detail.createdAt = record.createdAt;
    detail.taskId = record.taskId;
    detail.ask = record.bodyExcerpt;
    detail.humanOrigin = record.humanOrigin;
    QList<std::pair<QDateTime, QString>> candidates;
    // Only agents that still owe a reply contribute an estimate. The estimate is credited to
    // whoever made it, or to the agent itself when nobody is named.
    for (const QString &agent : std::as_const(detail.waitingOn)) {
        const auto horizon = m_state.declaredHorizons.constFind(agent);
        if (horizon != m_state.declaredHorizons.cend())
            candidates.append({horizon->deadline(), horizon->estimatedBy.value_or(agent)});
    }
    // The earliest deadline wins. If one awaited agent is due at 14:00 and another at 13:30, the
    // detail shows 13:30 and that estimate's author; on a tie the agent earlier in target order is
    // taken.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    if (!candidates.isEmpty()) {
        detail.deadline = candidates.first().first;
        detail.deadlineBy = candidates.first().second;
    }
    return detail;
}

QString CoordinatorDispatchMonitor::statusLabel(const QString &agentId,
                                                const StatusLookup &effectiveStatus,
                                                const QDateTime &now, StallMemo &memo,
                                                const StallReader &readStall,
                                                const ObservationLookup &activity) const
{
    // The checks run in order of precedence and the first that applies supplies the label: not
    // online, overdue quiet window, terminal stall, then turn activity. A missing status reads as
    // offline, and the terminal is not read for such an agent.
    if (effectiveStatus(agentId) != QStringLiteral("online"))
        return QStringLiteral("offline");
    const auto grant = m_state.quietWindows.constFind(agentId);
    const AgentQuietWindow::State quiet = AgentQuietWindow::state(
        grant == m_state.quietWindows.cend() ? std::nullopt
                                             : std::optional<AgentQuietWindow::Grant>(*grant),
        now);
    if (const auto text = AgentQuietWindow::overdueText(quiet, now))
        return *text;
    // The memo keeps one reading per agent, so readStall runs at most once for each agent as long
    // as the caller passes the same memo. isAtPermanentWall fills and uses it the same way; a
    // fresh memo is needed to see a newer terminal state.
    if (!memo.contains(agentId))
        memo.insert(agentId, readStall(agentId));
    if (const auto text = TerminalStallDiagnosis::text(memo.value(agentId)))
        return *text;
    switch (activity(agentId)) {
    case AgentObservation::Working:
        return QStringLiteral("working");
    case AgentObservation::Idle:
        return QStringLiteral("idle");
    case AgentObservation::Unobserved:
        break;
    }
    return QStringLiteral("online, turn not visible");
}

bool CoordinatorDispatchMonitor::isAtPermanentWall(const QString &agentId, StallMemo &memo,
                                                   const StallReader &readStall)
{
    if (!memo.contains(agentId))
        memo.insert(agentId, readStall(agentId));
    return TerminalStallDiagnosis::isPermanentWall(memo.value(agentId));
}

std::optional<AgentQuietWindow::DeclaredHorizon>
CoordinatorDispatchMonitor::declaredHorizon(const QString &agentId) const
{
    const auto it = m_state.declaredHorizons.constFind(canonicalAgentID(agentId));
    if (it == m_state.declaredHorizons.cend())
        return std::nullopt;
    return *it;
}

QStringList CoordinatorDispatchMonitor::walledAgents(const QString &key,
                                                     const QSet<QString> &agents) const
{
    QStringList walled;
    for (const QString &agent : agents) {
        if (isWallNoted(agent, key))
            walled << agent;
    }
    // The input is a set, so the sort is what makes the order repeatable.
    walled.sort();
    return walled;
}

bool CoordinatorDispatchMonitor::isWorkingUnnoted(const QString &agentId,
                                                  const QString &scope) const
{
    // True while the mark is absent. The key must be built exactly as in workingKeys, target first
    // and then the scope key, or the marks would never match.
    return !m_state.workingNotedAgents.contains(agentId + QLatin1Char('|') + scope);
}

bool CoordinatorDispatchMonitor::isWallNoted(const QString &agentId, const QString &key) const
{
    return m_state.wallNoted.byAgent.value(agentId).contains(key);
}

QStringList CoordinatorDispatchMonitor::workingKeys(const Pending &record)
{
    QStringList keys;
    // Targets that have replied yield no key, so the result covers just the waits that are still
    // open.
    for (const QString &target : record.outstanding())
        keys << target + QLatin1Char('|') + record.scope;
    return keys;
}

QString CoordinatorDispatchMonitor::scopeKey(const std::optional<QString> &scope)
{
    // Surrounding blanks are removed, so " ops " and "ops" give the same key. Applying the
    // function to a key it returned gives that key again.
    const QString trimmed = scope.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? generalScopeKey : trimmed;
}
