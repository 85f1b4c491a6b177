/*
 * Supplies the debug injector with its view of the running program and constructs it together with
 * the event client it posts through. The reads are callbacks evaluated when the injector asks, so
 * they follow a change of workspace or roster; the context and the services they point into must
 * outlive the injector.
 */
#include "debug_injector_wiring.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app_context.h"
#include "diagnostics/diagnostics_services.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "workspace_graph.h"
#include "workspace_realtime.h"
#include "workspace_responders.h"

#include "coordination/ports/room_board_index.h"
#include "realtime/workspace_roster_store.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// What the injector reads: the workspace, the roster, the sessions and the consults.
WorkspaceDebugInjector::Reads injectorReads(AppContext &context)
{
    // These two are looked up once, while the workspace, the delivery service and the graph are
    // asked of the context at each call.
    WorkspaceRosterStore *roster = &context.realtime().roster();
    AgentSessionScope *scope = &context.liveState().sessionScope;
    return {
        .selectedWorkspaceID = [&context] { return context.selectedWorkspaceId(); },
        .roster = [roster] { return roster->agents(); },
        .rosterLoaded = [roster] { return roster->hasLoaded(); },
        .deviceID = [device = &context.signIn().deviceID] { return device->value(); },
        .consultService = [&context]() -> ExpertConsultService * {
            // Consults need a delivery service, a workspace graph and that graph's responders; if
            // one is absent the answer is null, which the injector has to expect.
            WorkspaceGraph *graph = context.workspaceGraph();
            if (!context.deliveryService() || !graph || !graph->responders())
                return nullptr;
            return &graph->responders()->consults();
        },
        .parentRoom = [boards = &context.rooms().boardIndex](
                          QString boardId) { return boards->parentBoard(boardId); },
        .launchRoom = [scope](QString agentId) { return scope->launchRoom(agentId); },
        .hasScopeFile = [scope](QString agentId) { return scope->scopeFile(agentId).has_value(); },
        .runsHere =
            [readiness = &context.terminals().cliReadiness](const AgentRecipe &persona) {
                // An empty kind counts as no kind: the CLI is then derived from the persona's
                // preferred model.
                const QString kind = persona.kind && !persona.kind->isEmpty()
                    ? *persona.kind
                    : cliKindForModel(persona.model.prefers);
                // A kind the readiness table does not list counts as Missing, so the persona does
                // not run here.
                return readiness->readiness().value(kind, CLIReadiness::Missing)
                    == CLIReadiness::Ready;
            },
    };
}

} // namespace

// The injector is handed `events`, so the event client must be constructed first. Members are
// built in the order the struct declares them, not in the order of this list; keep `events`
// declared before `injector`.
DebugInjection::DebugInjection(AppContext &context)
    : events(context.signIn().api)
    , injector(context.signIn().api, events, context.rooms().nav, context.teams().recipes,
               injectorReads(context))
{ }
