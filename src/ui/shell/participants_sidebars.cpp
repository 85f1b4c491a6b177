#include "participants_sidebars.h"

#include "ui_context.h"

#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_coordinator_override_registry.h"
#include "ui/participants/participants_sidebar.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Until the room facts and the team library provide theirs: no override, no model families.
RoomCoordinatorOverrideRegistry &noRoomOverrides()
{
    static RoomCoordinatorOverrideRegistry none;
    return none;
}

} // namespace

ParticipantsSidebar *makeParticipantsSidebar(AppContext &context, UIContext &ui,
                                             ParticipantsSidebarScope scope,
                                             ParticipantsSidebarRoutes routes, QWidget *parent)
{
    WorkspaceRosterStore &roster = context.realtime().roster();
    RoomCoordinatorOverrideRegistry *overrides = roster.collaborators().roomOverrides;
    ParticipantsSidebarShared shared {roster, context.recipes(),
                                      overrides ? *overrides : noRoomOverrides(), context.clock(),
                                      context.sleeper()};
    shared.pauses = &context.pauseRegistry();
    shared.wake = &context.wakeRegistry();
    shared.busy = &context.busyRegistry();
    shared.attention = &context.attentionRegistry();
    shared.thinking = &context.thinkingRegistry();
    shared.working = &context.workingRegistry();
    shared.activity = &context.activityRegistry();
    shared.horizons = &context.horizonRegistry();
    shared.usage = &context.usageSnapshots();
    shared.loadingCounts = &context.loadingCounts();
    shared.providers = &context.providers();
    shared.sentMilestone = &context.firstMessageMilestone();
    shared.hasConsoleWindow = routes.hasConsoleWindow;
    shared.consoleVisible = routes.consoleVisible;
    CoordinatorInteractionLog *log = &context.interactionLog();
    shared.interactionTranscript
        = [log](const QString &agentId) { return log->transcript(agentId, 50); };

    AppContext *app = &context;
    ParticipantsSidebarActions actions;
    actions.onWake = [app, room = scope.roomID](const DiscussionAgent &agent) {
        app->agentLifecycle().launch(agent, true, room);
    };
    const auto reveal = [reveal = routes.revealConsole](const DiscussionAgent &agent) {
        if (reveal)
            reveal(agent.agentId);
    };
    actions.onReveal = reveal;
    actions.onAttend = reveal;
    actions.onAction = [app](const DiscussionAgent &agent, ParticipantMenuAction action) {
        app->agentLifecycle().restartOrShutdown(agent, action);
    };
    actions.onBulk = routes.bulk;
    actions.manageTeams = routes.manageTeams;
    actions.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };

    auto model = std::make_unique<ParticipantsSidebarModel>(std::move(shared), std::move(actions),
                                                            context.api(), std::move(scope));
    return new ParticipantsSidebar(std::move(model),
                                   {ui.shimmer(), ui.dialogs(), &ui.helpLinks(), &context.api()},
                                   true, parent);
}
