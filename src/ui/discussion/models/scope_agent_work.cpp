/*
 * Finds the agents at work in a discussion scope and stops work when a person asks. In a room, a
 * stop first holds the board and widens the list with others working there; then each agent's
 * terminal is tried, and its hosted replies if that interrupted nothing. Registry lookups and
 * duplicate checks use the canonical id, while terminal and reply calls take the id as the roster
 * gives it. The outcome goes into shared registries and a closing summary.
 */
#include "ui/discussion/models/scope_agent_work.h"

#include "ui/discussion/models/discussion_screen_scope.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/terminal/stop_texts.h"
#include "app/shell_notifications.h"
#include "coordination/supervision/board_hold_registry.h"
#include "discussion/discussion_view_model.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

ScopeAgentWork::ScopeAgentWork(Services services, const DiscussionScreenScope &scope)
    : m_services(std::move(services))
    , m_scope(scope)
{ }

QList<DiscussionAgent> ScopeAgentWork::busyOnlineAgents() const
{
    QList<DiscussionAgent> busy;
    QSet<QString> seen;
    // One reading of the clock serves the whole loop, so all agents are judged at the same
    // instant.
    const QDateTime now = m_services.clock.now();
    for (const DiscussionAgent &agent : m_scope.model().agents()) {
        if (!agent.isOnline() || agent.agentId.isEmpty())
            continue;
        const QString key = canonicalAgentID(agent.agentId);
        const bool working = m_services.working.isWorking(key, now);
        const bool thinking = m_services.thinking.thinking().contains(key);
        if (!working && !thinking)
            continue;
        // An agent with panes in the attention registry is not listed as busy, even while it works
        // or thinks.
        if (!m_services.attention.panes().value(key).isEmpty())
            continue;
        // Roster rows whose ids share a canonical form give one entry, the first that passed the
        // checks above.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        busy.append(agent);
    }
    return busy;
}

void ScopeAgentWork::stopWork(const QList<DiscussionAgent> &agents)
{
    const std::optional<QString> room = m_scope.roomScope();
    QList<DiscussionAgent> list = agents;
    if (room) {
        // The hold is placed before any turn is interrupted, so it is already there when the
        // agents come free.
        m_services.boardHolds.hold(*room);
        QSet<QString> listed;
        for (const DiscussionAgent &agent : std::as_const(list))
            listed.insert(canonicalAgentID(agent.agentId));
        const QDateTime now = m_services.clock.now();
        for (const DiscussionAgent &agent : m_scope.model().agents()) {
            const QString id = canonicalAgentID(agent.agentId);
            // An added agent needs a terminal and must be working in this very room; one working
            // for another scope is left alone. The listed set keeps an agent the caller passed
            // from being added again.
            if (id.isEmpty() || listed.contains(id) || !m_services.hasTerminal(agent.agentId)
                || !m_services.working.isWorking(id, now)
                || m_services.working.scope(id, now) != room)
                continue;
            listed.insert(id);
            list.append(agent);
        }
    }

    QStringList interrupted;
    QStringList cancelled;
    QStringList unreachable;
    for (const DiscussionAgent &agent : std::as_const(list)) {
        const QString id = canonicalAgentID(agent.agentId);
        // Replies are cancelled only when no terminal turn was interrupted, so an agent's name
        // lands in exactly one of the three lists.
        const int turns = m_services.interruptTerminal(agent.agentId);
        if (turns > 0) {
            interrupted.append(agent.displayName);
            m_services.activity.removeEntry(id);
        } else if (m_services.cancelHostedReplies(agent.agentId) > 0) {
            cancelled.append(agent.displayName);
            m_services.thinking.end(id);
            m_services.activity.removeEntry(id);
        } else {
            unreachable.append(agent.displayName);
        }
        // Outside a room no board hold was placed, so the agent itself is paused instead.
        if (!room)
            m_services.pauses.setPaused(id, true);
        // Nothing of the stopped turn reads on: neither the turn nor the thinking before it.
        m_services.thinking.end(id);
        // Unreachable agents are marked as stopped too, with the time read afresh for each one.
        m_services.working.stopByPerson(id, m_services.clock.now());
    }

    const std::optional<QString> summary
        = StopTexts::stopSummaryText(interrupted, cancelled, unreachable, room.has_value());
    if (summary)
        m_services.workStopped(WorkStopped {*summary, m_scope.inputs().mode.scopeId()});
}
