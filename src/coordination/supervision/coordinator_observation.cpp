#include "coordinator_observation.h"

#include "coordinator_actions.h"
#include "coordinator_directory.h"
#include "coordinator_dispatch_monitor.h"

#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"

MonitorFeedObservation::MonitorFeedObservation(CoordinatorDispatchMonitor &monitor,
                                               CoordinatorDirectory &directory,
                                               CoordinatorActions &actions,
                                               const TallowinKit::Clock &clock, Lookups lookups)
    : m_monitor(monitor)
    , m_directory(directory)
    , m_actions(actions)
    , m_clock(clock)
    , m_lookups(std::move(lookups))
{ }

void MonitorFeedObservation::observe(const TallowinKit::CoordinationEvent &event)
{
    CoordinatorDirectory &directory = m_directory;
    const Lookups &local = m_lookups;
    std::optional<CoordinatorContext> context;
    if (const auto info = directory.coordinator(directory.coordinatorKey(event))) {
        CoordinatorContext coordinator;
        coordinator.agentId = info->agentID;
        coordinator.name = info->name;
        coordinator.isLocal = local.isLocal && local.isLocal(canonicalAgentID(info->agentID));
        coordinator.isOnline = directory.effectiveStatus(info->agentID) == QStringLiteral("online");
        for (const DiscussionAgent &agent : directory.lastRoster()) {
            if (canonicalAgentID(agent.agentId) == canonicalAgentID(info->agentID))
                coordinator.isServerHosted = TallowinKit::CoordinationContract::isServerHostedKind(
                    agent.kind ? std::optional<QString>(agent.kind->trimmed().toLower())
                               : std::nullopt);
        }
        context = coordinator;
    }
    CoordinatorDispatchMonitor::AgentLookups lookups;
    lookups.effectiveStatus
        = [&directory](const QString &agent) { return directory.effectiveStatus(agent); };
    lookups.displayName = [&directory](const QString &agent) {
        return directory.displayName(agent).value_or(QStringLiteral("Unknown agent"));
    };
    lookups.canLaunch
        = [&directory](const QString &agent) { return directory.isLaunchable(agent); };
    lookups.isPaused = [&local](const QString &agent) {
        return local.isPaused && local.isPaused(canonicalAgentID(agent));
    };
    lookups.isRemote = [&directory](const QString &agent) { return directory.isRemote(agent); };
    const QList<Supervision::CoordinatorAction> actions
        = m_monitor.observe(event, context, m_clock.now(), directory.nameByAgent(), lookups);
    if (!actions.isEmpty())
        m_actions.perform(actions);
}
