/*
 * Wires the terminal services from one `Around` bundle: references to the leaves are bound first,
 * then each service is built from them and from the callbacks and folders moved out of the bundle.
 * Members initialise in the header's declaration order, so a service that takes another, as
 * `cliReadiness` takes `cliProbes`, must stay declared after it.
 */
#include "terminal_services.h"

namespace {

// Moves the hand-off sources and two callbacks out of `around`, so a bundle can serve only one
// call.
ContextRecycler::Services recyclerServices(TerminalServices::Around &around,
                                           TerminalRegistry &registry)
{
    ContextRecycler::Services services {around.clock,
                                        registry,
                                        around.sessions,
                                        around.telemetry,
                                        around.api,
                                        around.usage,
                                        std::move(around.handoffSources),
                                        &around.working};
    services.rosterAgent = std::move(around.rosterAgent);
    services.workspaceId = std::move(around.workspaceId);
    return services;
}

} // namespace

TerminalServices::TerminalServices(Around around)
    : registry(around.leaves.registry)
    , wake(around.leaves.wake)
    , busy(around.leaves.busy)
    , cliInvoke(around.leaves.cliInvoke)
    , adapters(AdapterDependencies::defaults(around.contextWindows))
    , descriptorWatch(around.sleeper)
    , launchEnvironment(around.clock, around.sleeper, around.telemetry)
    , pauses(around.leaves.pauses)
    , sessions(std::move(around.workspaceServices), around.telemetry)
    , cliProbes(cliInvoke, std::move(around.toolFiles))
    , cliReadiness(cliProbes, around.catalog, around.clock)
    , agentHistory(std::move(around.historyFolders), std::move(around.keepHistoryOut), cliInvoke,
                   around.clock)
    , attentionCenter(std::move(around.isAppActive))
    , recycler(recyclerServices(around, registry), std::move(around.recyclerListeners))
{ }
