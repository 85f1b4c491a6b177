#include "debug_injector_wiring.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal/session_environment.h"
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

DebugInjection::DebugInjection(AppContext &context)
    : events(context.signIn().api)
    , injector(context.signIn().api, events, context.rooms().nav, context.teams().recipes)
{ }

void wireDebugInjector(AppContext &context)
{
    WorkspaceDebugInjector &injector = context.debugInjection().injector;
    injector.selectedWorkspaceID = [&context] { return context.selectedWorkspaceId(); };
    WorkspaceRosterStore *roster = &context.realtime().roster();
    injector.roster = [roster] { return roster->agents(); };
    injector.rosterLoaded = [roster] { return roster->hasLoaded(); };
    injector.deviceID = [device = &context.signIn().deviceID] { return device->value(); };
    injector.consultService = [&context]() -> ExpertConsultService * {
        WorkspaceGraph *graph = context.workspaceGraph();
        if (!context.deliveryService() || !graph || !graph->responders())
            return nullptr;
        return &graph->responders()->consults();
    };
    AgentSessionScope *scope = &context.liveState().sessionScope;
    injector.launchRoom = [scope](QString agentId) { return scope->launchRoom(agentId); };
    injector.hasScopeFile
        = [scope](QString agentId) { return scope->scopeFile(agentId).has_value(); };
    injector.parentRoom = [boards = &context.rooms().boardIndex](QString boardId) {
        return boards->parentBoard(boardId);
    };
    context.diagnostics().currentRoom.setSource(&injector);
}
