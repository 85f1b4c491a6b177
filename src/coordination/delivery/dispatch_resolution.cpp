/*
 * Answers where an agent can be reached by combining live panes, hosted agents and the directory's
 * roster and status. Nothing is cached: each call reads the current state, and ids are matched in
 * canonical form.
 */
#include "dispatch_resolution.h"

#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "coordination/supervision/coordinator_directory.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"

DispatchResolution::DispatchResolution(const CoordinatorDirectory &directory,
                                       TerminalRegistry &registry, HostedAgentIds hostedAgentIds)
    : m_directory(directory)
    , m_registry(registry)
    , m_hostedAgentIds(std::move(hostedAgentIds))
{ }

// The argument must already be canonical, since only the live id is converted before comparing.
// Without a match it comes back unchanged, so a later runtime lookup decides whether a pane
// exists.
QString DispatchResolution::registryAgentID(const QString &agentId) const
{
    for (const QString &live : m_registry.liveAgentIDs()) {
        if (canonicalAgentID(live) == agentId)
            return live;
    }
    return agentId;
}

bool DispatchResolution::isOllamaTerminal(const QString &agentId) const
{
    const TerminalRuntime *runtime = m_registry.runtime(registryAgentID(agentId));
    return runtime && TerminalProfiles::runsLocalModels(runtime->profile());
}

CoordinatorContext DispatchResolution::resolve(const QString &agentId, const QString &name) const
{
    auto [api, local] = m_hostedAgentIds();
    // An agent with a CLI kind is reached through its pane, never as an in-app agent.
    QSet<QString> reachable = m_registry.liveAgentIDs();
    for (const QSet<QString> *hosted : {&api, &local}) {
        for (const QString &id : *hosted) {
            // Launchable agents are left out here, so one without a live pane is not local even if
            // a hosted set lists it.
            if (!m_directory.isLaunchable(canonicalAgentID(id)))
                reachable.insert(id);
        }
    }
    CoordinatorContext context;
    context.agentId = agentId;
    context.name = name;
    context.isLocal
        = std::any_of(reachable.cbegin(), reachable.cend(),
                      [&agentId](const QString &id) { return canonicalAgentID(id) == agentId; });
    for (const DiscussionAgent &agent : m_directory.lastRoster()) {
        // A roster entry without a kind cannot show server hosting and is passed over.
        if (canonicalAgentID(agent.agentId) != agentId || !agent.kind)
            continue;
        // Trimming and lowercasing come first, so " API " is tested as "api".
        if (TallowinKit::CoordinationContract::isServerHostedKind(agent.kind->trimmed().toLower()))
            context.isServerHosted = true;
    }
    context.isOnline = m_directory.effectiveStatus(agentId) == QStringLiteral("online");
    return context;
}
