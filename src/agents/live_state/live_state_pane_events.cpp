/*
 * Forwards pane events to the working and activity registries, stamping them with the injected
 * clock. A turn event also looks up its dispatch's scope, and drops the agent's notes when the
 * agent's working state flips. The queries at the end read the working registry back.
 */
#include "live_state_pane_events.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/terminal/terminal_session.h" // completes the runtime header's session pointer

LiveStatePaneEvents::LiveStatePaneEvents(AgentWorkingRegistry &working,
                                         AgentActivityRegistry &activity,
                                         const DispatchScopeIndex &scopes,
                                         const TallowinKit::Clock &clock)
    : m_working(working)
    , m_activity(activity)
    , m_scopes(scopes)
    , m_clock(clock)
{ }

void LiveStatePaneEvents::agentLeft(const QString &agentId)
{
    m_working.clear(agentId);
    m_activity.removeEntry(agentId);
}

void LiveStatePaneEvents::workingChanged(const QString &agentId, const QString &paneId,
                                         bool working, WorkEndReason reason,
                                         const std::optional<QString> &dispatchId,
                                         std::optional<Milliseconds> queuedAt)
{
    Q_UNUSED(queuedAt)
    const QDateTime now = m_clock.now();
    // Read before the registry is updated, and with the same `now` as the read after it, so a
    // difference comes from this event and not from time passing in between.
    const bool wasWorking = m_working.isWorking(agentId, now);
    std::optional<QString> scope;
    if (dispatchId && !dispatchId->isEmpty())
        scope = m_scopes.scope(*dispatchId);
    // An empty scope counts as no scope, like a missing or empty dispatch id.
    if (scope && scope->isEmpty())
        scope.reset();
    // Turn starts pass through here as well as ends; `working` tells them apart.
    m_working.stop(agentId, paneId, working, now, reason, scope);
    // A new turn starts without the last turn's notes; a turn that ended takes them along.
    const bool isWorking = m_working.isWorking(agentId, now);
    // The comparison is per agent, not per pane: an event that leaves the agent's overall state as
    // it was keeps its notes.
    if (isWorking != wasWorking)
        m_activity.removeEntry(agentId);
}

void LiveStatePaneEvents::backgroundTaskChanged(const QString &agentId, const QString &paneId,
                                                bool waiting)
{
    m_working.observeTurnEnd(agentId, paneId, waiting, m_clock.now());
}

void LiveStatePaneEvents::activityNoted(const QString &agentId, const QString &text,
                                        NoteSource source)
{
    const QDateTime now = m_clock.now();
    // A source other than CliTitle is recorded as a status line.
    m_activity.record(agentId,
                      {text,
                       source == NoteSource::CliTitle ? AgentActivitySource::CliTitle
                                                      : AgentActivitySource::StatusLine,
                       now, std::nullopt},
                      now);
}

void LiveStatePaneEvents::progressNoted(const QString &agentId, Milliseconds at)
{
    // The panes keep monotonic time; the registry keeps wall time.
    const Milliseconds ago = m_clock.monotonicNow() - at;
    // Only the age carries over between the clocks: at monotonic 10000 ms, progress at 7000 is
    // noted 3 s before the wall time. A time ahead of the clock counts as now, so progress is not
    // dated in the future.
    m_working.noteProgress(agentId, m_clock.now().addMSecs(-std::max<qint64>(0, ago.count())));
}

bool LiveStatePaneEvents::isAwaitingBackgroundTask(const QString &agentId) const
{
    return m_working.isAwaitingBackgroundTask(agentId, m_clock.now());
}

std::optional<QDateTime> LiveStatePaneEvents::workingSince(const QString &agentId,
                                                           const QDateTime &now) const
{
    // Answers for the caller's `now`, while isAwaitingBackgroundTask reads the clock itself.
    return m_working.entry(agentId, now);
}
