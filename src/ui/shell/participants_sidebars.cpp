/*
 * Assembles a participants sidebar from three parts: the shared stores it reads, the actions its
 * rows and menus trigger, and a model that owns both. Actions on an agent's process go to the
 * lifecycle controller, while those about consoles and teams go to the routes the caller supplied.
 * The services are reached by reference or pointer, so the context must outlive the sidebar.
 */
#include "participants_sidebars.h"

#include "ui/onboarding/first_run/first_run_overlays.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/agent_control_services.h"
#include "app/shell_services.h"
#include "coordination/coordination_services.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "usage/usage_services.h"

#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "ui/participants/participants_sidebar.h"

#include <QClipboard>
#include <QGuiApplication>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ParticipantsSidebar *makeParticipantsSidebar(AppContext &context, UIContext &ui,
                                             ParticipantsSidebarScope scope,
                                             ParticipantsSidebarRoutes routes, QWidget *parent,
                                             bool showsChrome)
{
    WorkspaceRosterStore &roster = context.realtime().roster();
    CoordinatorInteractionLog *log = &context.coordination().interactionLog;
    // Mostly hands over the program's own instances, so several sidebars read the same state. The
    // usage windows are dereferenced here and must exist by now. The console routes are copied,
    // because the same routes object also feeds the actions below.
    ParticipantsSidebarShared shared {.roster = roster,
                                      .recipes = context.teams().recipes,
                                      .roomOverrides = context.rooms().coordinatorOverrides,
                                      .clock = context.clock(),
                                      .sleeper = context.sleeper(),
                                      .pauses = context.terminals().pauses,
                                      .wake = context.terminals().wake,
                                      .busy = context.terminals().busy,
                                      .attention = context.terminals().attention,
                                      .thinking = context.liveState().thinking,
                                      .working = context.liveState().working,
                                      .activity = context.liveState().activity,
                                      .horizons = context.liveState().horizons,
                                      .usage = context.usage().registry,
                                      .windows = *context.usage().windows,
                                      .loadingCounts = context.shell().loadingCounts,
                                      .providers = context.agentControl().providers,
                                      .sentMilestone = context.conversations().firstMessage,
                                      .overlays = ui.firstRunOverlays(),
                                      .reports = ui.reportBugMenu(),
                                      .hasConsoleWindow = routes.hasConsoleWindow,
                                      .consoleVisible = routes.consoleVisible,
                                      .interactionTranscript = [log](const QString &agentId) {
                                          // The transcript is fetched when asked for, so it
                                          // includes what was logged after the sidebar was built.
                                          return log->transcript(agentId, 50);
                                      }};

    AppContext *app = &context;
    // Held as a pointer for the attend action, which runs after this function has returned.
    TerminalRegistry *terminals = &context.terminals().registry;
    ParticipantsSidebarActions actions {
        .onWake =
            [app, room = scope.roomID](const DiscussionAgent &agent) {
                // The room id is copied into the closure while the scope is still intact; the
                // scope is moved into the model further down. Waking from this sidebar therefore
                // passes the room it was made for.
                app->agentControl().lifecycle.launch(agent, true, room);
            },
        .onReveal
        = [toggle = routes.toggleConsole](const DiscussionAgent &agent) { toggle(agent.agentId); },
        .onAction =
            [app](const DiscussionAgent &agent, ParticipantMenuAction action) {
                // Restart and shutdown share one entry point; the menu action is passed through
                // and the controller tells them apart.
                app->agentControl().lifecycle.restartOrShutdown(agent, action);
            },
        .onAttend =
            [reveal = routes.revealConsole, terminals](const DiscussionAgent &agent) {
                // Attending calls the reveal route, not the toggle that onReveal uses, and clears
                // the agent's attention mark only after the console has been asked for.
                reveal(agent.agentId);
                terminals->clearAttention(agent.agentId);
            },
        .onBulk = routes.bulk,
        .manageTeams = routes.manageTeams,
        .copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); }};

    // The last use of the bundles and the scope, which are moved from here on. Anything that needs
    // the scope has to be read above this line.
    auto model = std::make_unique<ParticipantsSidebarModel>(std::move(shared), std::move(actions),
                                                            context.signIn().api, std::move(scope));
    // Ownership of the model passes to the sidebar, and the sidebar goes to the given parent. The
    // services in braces are filled by position and must keep the order of their struct.
    return new ParticipantsSidebar(std::move(model),
                                   {ui.shimmer(), ui.dialogs(), ui.helpLinks(),
                                    context.signIn().api, context.diagnostics().defectCorpus},
                                   showsChrome, parent);
}
