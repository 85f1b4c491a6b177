#include "rooms_screens.h"

#include "conversation_screens.h"
#include "dashboard_router.h"
#include "ui_context.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/team_deployment.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_scope.h"
#include "ui/kit/empty_states.h"
#include "ui/rooms/models/room_casting_wiring.h"
#include "ui/rooms/models/room_creation.h"
#include "ui/rooms/models/room_interior_controller.h"
#include "ui/rooms/models/room_team_casting.h"
#include "ui/rooms/room_board_services.h"
#include "ui/rooms/room_board_view.h"
#include "ui/rooms/room_interior_view.h"
#include "ui/rooms/rooms_shell_view.h"
#include "ui/rooms/setup/room_setup_sheets.h"

#include <QDialog>
#include <QPointer>

namespace {

// The open room of the pane's workspace: its controller over the shared rooms model and the
// program's stores, and its view with the room's panes, caption and sheets.
QWidget *makeRoomInterior(AppContext &context, UIContext &ui, ConversationFeedShared &shared,
                          DashboardRouter &router, const QString &workspaceId,
                          WorkPackagesViewModel &model, const QString &roomId,
                          std::function<void(const QString &)> openObject, QWidget *parent)
{
    RoomServices &rooms = context.rooms();
    WorkspaceRosterStore &roster = context.realtime().roster();
    RoomInteriorController::Services services {
        model,
        router,
        context.teams().recipes,
        roster,
        rooms.coordinatorOverrides,
        context.coordination().boardHolds,
        context.teams().steps,
        rooms.nav,
        rooms.rules,
        rooms.watch,
        context.defaults(),
        context.diagnostics().bugReports,
        context.clock(),
        context.sleeper(),
    };
    RoomInteriorController::Inputs inputs;
    inputs.api = &context.signIn().api;
    inputs.workspaceId = workspaceId;
    inputs.currentUserId = context.hydratedUserId();
    inputs.roomID = roomId;
    inputs.coordinatorID = roster.coordinator().agentIdIfAny();
    inputs.focused = router.isRoomFocused();
    inputs.onOpenObject = openObject;
    auto controller = std::make_unique<RoomInteriorController>(services, std::move(inputs));
    RoomInteriorController *room = controller.get();
    DashboardRouter *routing = &router;
    QObject::connect(routing, &DashboardRouter::roomFocusChanged, room,
                     [room, routing] { room->setFocused(routing->isRoomFocused()); });

    AppContext *app = &context;
    UIContext *windows = &ui;
    ConversationFeedShared *feed = &shared;
    RoomInteriorView::Services view {ui.roomSetupSheets(), ui.defectFilingSheets()};
    view.conversation = [app, windows, feed, workspaceId,
                         openObject](RoomInteriorController &room, QWidget *parent) -> QWidget * {
        DiscussionScreenInputs inputs;
        inputs.mode = DiscussionMode::object(room.roomID());
        inputs.roomID = room.roomID();
        inputs.discussionName = room.roomTitle();
        inputs.pulseScope = room.roomID();
        return makeConversationScreen(*app, *windows, *feed, workspaceId, inputs,
                                      ConversationScreenHooks {openObject, {}}, parent);
    };
    view.board = [app, windows](RoomInteriorController &room, QWidget *parent) -> QWidget * {
        LiveStateServices &live = app->liveState();
        RoomBoardServices board {app->clock(),
                                 app->sleeper(),
                                 app->rooms().cardDispatches,
                                 app->rooms().workSummaries,
                                 live.working,
                                 live.activity,
                                 live.horizons,
                                 app->coordination().interruptedWork,
                                 app->diagnostics().bugReports,
                                 windows->dialogs(),
                                 windows->helpLinks(),
                                 windows->shimmer()};
        board.reports = &windows->reportBugMenu();
        board.steps = &windows->stepsColumns();
        board.recipes = &app->teams().recipes;
        auto *boardView = new RoomBoardView(board, parent);
        const auto follow = [boardView, &room] {
            boardView->model().setColumns(room.boardColumns());
            boardView->model().setLoading(!room.boardLoaded());
            boardView->model().setBoardID(room.model().selectedBoardID());
        };
        QObject::connect(&room, &RoomInteriorController::derivedChanged, boardView, follow);
        follow();
        return boardView;
    };
    view.recruit = [routing] {
        routing->setSelection(AppDestination::team);
        routing->dropRoomFocusUnlessOnRooms();
    };
    return new RoomInteriorView(std::move(view), std::move(controller), parent);
}

} // namespace

QWidget *makeRoomsShell(AppContext &context, UIContext &ui, ConversationFeedShared &shared,
                        DestinationContext &destination, QWidget *parent)
{
    WorkPackagesViewModel *model = context.rooms().workPackages();
    if (!model || model->workspaceId() != destination.workspaceId)
        return notBuiltYet(QStringLiteral("square.stack.3d.up"), QStringLiteral("Rooms"),
                           QStringLiteral("Pick a workspace to see its rooms."),
                           QStringLiteral("rooms.noWorkspace"), parent);
    AppContext *app = &context;
    DashboardRouter *router = &destination.router;
    QPointer<DetailCoordinator> coordinator = &destination.coordinator;
    RoomServices &rooms = context.rooms();
    RoomsShellController::Services services {
        rooms.nav,
        *model,
        destination.router,
        context.teams().recipes,
        rooms.coordinatorOverrides,
        context.realtime().roster(),
        context.shell().loadingCounts,
        context.terminals().attention,
        context.terminals().registry,
        context.liveState().working,
        context.clock(),
    };
    services.selectedWorkspace = [app] { return app->selectedWorkspaceId(); };
    services.stopAgents = [app](const QStringList &agentIds, const QString &reason) {
        app->useCases().stops.stopAgents(agentIds, reason);
    };
    RecipeStore *recipes = &context.teams().recipes;
    services.clearTeam = [recipes](const QString &roomId) { recipes->clearTeam(roomId); };
    services.pendingRoom = [router] { return router->pendingWorkPackageID; };
    services.consumePendingRoom = [coordinator] {
        if (coordinator)
            coordinator->clearRouterField(DetailCoordinator::RouterField::pendingWorkPackageID);
    };
    // Casting and creating go through the pane's team deployment.
    RoomTeamCasting *casting = nullptr;
    RoomCreation *creation = nullptr;
    if (TeamDeployment *deployment = destination.teamDeployment) {
        casting = makeRoomTeamCasting(context, *deployment, nullptr);
        creation = new RoomCreation(
            {*model, rooms.nav, *casting, destination.router, destination.workspaceId});
        const QString workspaceId = destination.workspaceId;
        QPointer<RoomTeamCasting> caster = casting;
        services.castTeam
            = [caster, workspaceId](QString teamId, QString roomId) -> QCoro::Task<CastOutcome> {
            if (!caster)
                co_return CastOutcome::noCrew();
            QCoro::Task<CastOutcome> cast = caster->castTeam(teamId, roomId, workspaceId);
            co_return co_await std::move(cast);
        };
        QPointer<RoomCreation> creator = creation;
        services.createRoom
            = [creator](const WorkPackageDraft &form, const NewRoomTeamChoice &team) {
                  if (creator)
                      creator->create(form, team);
              };
    }
    auto controller = std::make_unique<RoomsShellController>(std::move(services));
    // A room the pane opens while Rooms already shows is taken as it arrives.
    QObject::connect(&destination.coordinator, &DetailCoordinator::objectOpened, controller.get(),
                     [shell = controller.get()](const QString &, bool asRoom) {
                         if (asRoom && shell->shown())
                             shell->openPendingRoom();
                     });
    if (creation) {
        casting->setParent(controller.get());
        creation->setParent(controller.get());
        QObject::connect(creation, &RoomCreation::wizardClosed, controller.get(),
                         [shell = controller.get()] { shell->setShowCreate(false); });
    }

    const QString workspaceId = destination.workspaceId;
    const auto openObject = [coordinator](const QString &objectId) {
        if (coordinator)
            coordinator->openObject(objectId);
    };
    UIContext *windows = &ui;
    ConversationFeedShared *feed = &shared;
    RoomsShellView::Services view {
        {rooms.nav,
         context.teams().recipes,
         ui.reportBugMenu(),
         ui.shimmer(),
         ui.helpLinks(),
         {},
         {}},
        ui.dialogs(),
        ui.roomSetupSheets(),
        // The lobby: the workspace's own conversation, nothing room-scoped.
        [app, windows, feed, workspaceId, openObject](QWidget *parent) -> QWidget * {
            DiscussionScreenInputs inputs;
            inputs.mode = DiscussionMode::workspace();
            return makeConversationScreen(*app, *windows, *feed, workspaceId, inputs,
                                          ConversationScreenHooks {openObject, {}}, parent);
        },
        // The open room, a fresh page for each room id.
        [app, windows, feed, router, workspaceId,
         roomsModel = QPointer<WorkPackagesViewModel>(model),
         openObject](const QString &roomId, QWidget *parent) -> QWidget * {
            if (!roomsModel)
                return new QWidget(parent);
            return makeRoomInterior(*app, *windows, *feed, *router, workspaceId, *roomsModel,
                                    roomId, openObject, parent);
        }};
    return new RoomsShellView(std::move(view), std::move(controller), parent);
}
