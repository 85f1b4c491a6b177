#pragma once

#include "dispatch_lifecycle.h"
#include "dispatch_stall_ladder.h"

#include "agents/terminal/stall_diagnosis.h"
#include "foundation/hook.h"
#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class AgentWorkingState;
class CoordinatorActions;
class CoordinatorDirectory;
class DispatchResolution;
class HostNotePublisher;
class HostedAgentResponder;
class ReplyArcRegistry;
class TerminalRegistry;

namespace TallowinKit {
class Clock;
}

// What happens after a dispatch ends badly: an in-app agent's first failure or time-out is
// answered once more; every other one is weighed against what was seen of the agent, folded by
// the stall ladder and told to the room as a reply-timeout note, followed by one nudge to the
// room's coordinator or, with none to ask, a publish nudge to each idle agent. Nothing is
// re-sent to an agent CLI. One per delivery service. Main thread.
class DispatchRecovery
{
public:
    static constexpr int rememberedEventLimit = 500;

    struct Collaborators
    {
        DispatchResolution &resolution;
        CoordinatorActions &coordinatorActions;
        HostedAgentResponder &responder;
        const CoordinatorDirectory &directory;
        HostNotePublisher &notePublisher;
        TerminalRegistry &registry;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        // Whether the stalled agent is working, idle or out of sight.
        const AgentWorkingState &working;
        // The reply arcs an escalation moves on: to the coordinator that follows up, else to
        // the person.
        ReplyArcRegistry &arcs;
        // What the agent's pane shows now; unreadable without a pane.
        Hook<TerminalStallReading(const QString &agentId)> reading {
            [](const QString &) { return TerminalStallReading {}; }};
    };

    explicit DispatchRecovery(Collaborators collaborators);

    // A failed record of the telemetry.
    void handle(const DispatchLifecycleRecord &record);
    // The records of one timeout sweep.
    void handleTimeouts(const QList<DispatchLifecycleRecord> &records);
    // An event an in-app agent starts answering, so a failure can answer it again.
    void rememberDispatchEvent(const TallowinKit::CoordinationEvent &event);
    // The agent replied in the scope: a later stall there is reported again.
    void forgetStall(const QString &agentId, const std::optional<QString> &scope);

    const DispatchStallLadder::EscalationLedger &stallLedger() const { return m_stallLedger; }
    const QHash<QString, TallowinKit::CoordinationEvent> &recentDispatchEvents() const
    {
        return m_recentDispatchEvents;
    }

    static QString publishNudgeText();

private:
    void retry(const DispatchLifecycleRecord &record);
    void escalate(const QList<DispatchLifecycleRecord> &records);
    void announce(const DispatchStallLadder::StallGroup &group);
    // The escalated message's caption follows: no longer waiting for the agent that went quiet.
    void moveArc(const QString &dispatchId, const std::optional<QString> &scope,
                 const QStringList &agents);
    DispatchStallLadder::StallObservation observe(const DispatchLifecycleRecord &record) const;
    bool hasPromptablePane(const QString &agentId) const;

    Collaborators m_c;
    DispatchStallLadder::EscalationLedger m_stallLedger;
    QHash<QString, TallowinKit::CoordinationEvent> m_recentDispatchEvents;
};
