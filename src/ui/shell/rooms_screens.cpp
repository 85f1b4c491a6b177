/*
 * Builds the Rooms destination by binding the program-wide services of AppContext and UIContext to
 * a shell, a lobby and the open room. addRoomsScreens registers a factory that calls
 * makeRoomsShell, which makes the shell's controller and gives its view two further factories: one
 * for the lobby's conversation and one that runs makeRoomInterior for a room id. An open room gets
 * a RoomInteriorParts child, which starts and stops its work on the room's presence signals. The
 * shell and the open room change teams through the same cast and clear callbacks. Those callbacks
 * hold the contexts by plain pointer or reference, so both contexts must outlive the screens.
 */
#include "rooms_screens.h"

#include "conversation_screens.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "diagnostics/diagnostics_services.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_scope.h"
#include "ui/kit/empty_states.h"
#include "ui/rooms/board/room_board_pane.h"
#include "ui/rooms/board/room_board_services.h"
#include "ui/rooms/interior/board_tokens_caption.h"
#include "ui/rooms/interior/clear_board_sheet.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/models/room_board_hooks.h"
#include "ui/rooms/interior/models/room_card_actions.h"
#include "ui/rooms/interior/models/room_lane_rule_executor.h"
#include "ui/rooms/interior/models/room_open_tasks.h"
#include "ui/rooms/interior/models/room_rules_context.h"
#include "ui/rooms/interior/models/room_steps_sync.h"
#include "ui/rooms/interior/models/room_team_change.h"
#include "ui/rooms/interior/room_conversation_column.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/interior/room_team_change_card.h"
#include "ui/rooms/lane_rules/room_lane_rules_menu.h"
#include "ui/rooms/lobby/models/room_creation.h"
#include "ui/rooms/lobby/models/room_team_casting.h"
#include "ui/rooms/lobby/rooms_shell_view.h"
#include "ui/rooms/ports/room_board_resuming.h"
#include "ui/rooms/setup/room_recent_files_footers.h"
#include "ui/rooms/setup/room_setup_sheets.h"
#include "ui/settings/typed_confirm_sheet.h"
#include "ui/teams/team_deployment.h"
#include "usage/usage_services.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Lifting a board's hold in the program: the selected workspace's delivery service retries what
// it held, and the interrupted-room use case asks the room's question.
class ProgramBoardResuming final : public RoomBoardResuming
{
public:
    explicit ProgramBoardResuming(AppContext &context)
        : m_context(context)
    { }

    // Returns before anything is retried; the retry itself runs on a later turn of the event loop.
    void retryHeldDeliveries() override
    {
        // Held weakly: a workspace switch in between stops and drops the service.
        QPointer<AgentDeliveryService> delivery = m_context.deliveryService();
        // With no delivery service running there is nothing to retry, and the call does nothing.
        if (!delivery)
            return;
        // A zero timer lets the caller finish its own changes first. The service is also the
        // timer's context object, so Qt drops the call if the service is destroyed before the
        // timer fires.
        QTimer::singleShot(0, delivery, [delivery] {
            if (delivery)
                delivery->resumeHeldDeliveries();
        });
    }

    void askResumeInterrupted(const QString &coordinatorID, const QString &scopeID,
                              const QString &roomID, const QString &roomTitle) override
    {
        m_context.useCases().interruptedRoom.continueRoom(coordinatorID, scopeID, roomID,
                                                          roomTitle);
    }

private:
    AppContext &m_context;
};

// What one open room runs besides its own parts: the rule context, the lane-rule executor, the
// timed tasks, the board hooks, the card actions, the Steps sync and the lane headers' rule menus,
// started when the room appears and stopped before it hands anything back. Owned by the open
// room.
class RoomInteriorParts final : public QObject
{
public:
    // Members are built in the order they are declared below, not in the order written here, and
    // later ones take references to earlier ones: the executor needs the rules, the tasks need
    // both. The room is the QObject parent, so nobody deletes this object by hand.
    RoomInteriorParts(AppContext &app, HelpLinks &help, OpenRoom &room)
        : QObject(&room)
        , rules(room, app.liveState().working, app.clock())
        , executor(room,
                   {rules,
                    [context = &app]() -> HostNotePublisher * {
                        // Looked up on each use and not stored, because the delivery service can
                        // change or go away with the selected workspace. A null publisher means no
                        // delivery is running.
                        AgentDeliveryService *delivery = context->deliveryService();
                        return delivery ? &delivery->notePublisher() : nullptr;
                    }})
        , tasks(room,
                {app.roomWatchContext(), app.rooms().pulses, app.coordination().stallRegistry,
                 app.liveState().working, rules, executor})
        , hooks(room, {rules, app.rooms().tokenAttribution, app.usage().registry})
        , cards(room,
                {reach(),
                 [lend = &executor](QString agentID, QString cardID, QString cardTitle) {
                     // The plain pointer to the executor is sound because it is a sibling member
                     // declared before the card actions, so it is built earlier and destroyed
                     // later than they are.
                     return lend->postDispatchNotice(agentID, cardID, cardTitle);
                 },
                 [lend = &executor](QString agentID, QString question) {
                     return lend->postAgentAsk(agentID, question);
                 }})
        , steps(new RoomStepsSync(room,
                                  [teams = &app.teams()](QString scope) -> QCoro::Task<> {
                                      // This is a plain function that hands back the task made by
                                      // pull, not a coroutine of its own, so its capture is not
                                      // needed once it has returned.
                                      return teams->stepsProgress.pull(std::move(scope));
                                  }))
        , resuming(app)
        , laneRules(app.rooms().rules, room.rulesRunner(), help)
    {
        // Starts the tasks, then the hooks, then the Steps sync. A room that appears again after
        // disappearing runs this again, so the three must be able to restart.
        connect(&room.presence(), &RoomPresence::appeared, this, [this] {
            tasks.appear();
            hooks.appear();
            steps->appear();
        });
        // Stops in the reverse of the starting order, so what was started last is stopped first.
        connect(&room.presence(), &RoomPresence::disappearing, this, [this] {
            steps->disappear();
            hooks.disappear();
            tasks.disappear();
        });
    }

    // Gives out closures and not values, so the rules binding and context are read afresh whenever
    // a holder asks. They point into this object and must not be called after it is gone. The
    // constructor uses this for the card actions, and the board toolbar gets its own copy.
    RoomRulesReach reach()
    {
        return {[lend = &executor] { return lend->rulesBinding(); },
                [context = &rules] { return context->context(); }};
    }

    // Declared first because the executor, the tasks, the hooks and reach() all refer to it.
    // Moving it below them would hand out a reference to a member not yet built.
    RoomRulesContextReader rules;
    RoomLaneRuleExecutor executor;
    RoomOpenTasks tasks;
    RoomBoardHooks hooks;
    // Shared by the conversation column and the board pane, so a blocked card answered from either
    // goes through the same object.
    RoomCardActions cards;
    RoomStepsSync *steps; // the room's own child
    // Handed to the board pane to lift holds; it keeps no state besides the context reference.
    ProgramBoardResuming resuming;
    // Belongs to the open room, so the board gets it as a pointer set after the shared services
    // are gathered.
    RoomLaneRules laneRules;
};

// Gathers what a board needs from the program at large. The lane rules are left for the caller to
// set, since they belong to one room.
RoomBoardServices roomBoardServices(AppContext &app, UIContext &ui)
{
    LiveStateServices &live = app.liveState();
    // The values are matched by position, so their order must follow the struct's members; the
    // pointers after it are set by name.
    RoomBoardServices board {app.clock(),
                             app.sleeper(),
                             app.rooms().cardDispatches,
                             app.rooms().workSummaries,
                             live.working,
                             live.activity,
                             live.horizons,
                             app.coordination().interruptedWork,
                             app.diagnostics().bugReports,
                             ui.dialogs(),
                             ui.helpLinks(),
                             ui.shimmer(),
                             app.teams().recipes};
    board.reports = &ui.reportBugMenu();
    board.steps = &ui.stepsColumns();
    board.defects = &ui.defectCardStyles();
    return board;
}

// The open room of the pane's workspace: its parts over the shared rooms model and the
// program's stores, the parts it runs, and its view with the room's panes, caption and sheets.
QWidget *makeRoomInterior(AppContext &context, UIContext &ui, ConversationFeedShared &shared,
                          DashboardRouter &router, const QString &workspaceId,
                          WorkPackagesViewModel &model, const QString &roomId,
                          std::function<void(const QString &)> openObject,
                          RoomTeamChange::Services teamChange, QWidget *parent)
{
    RoomServices &rooms = context.rooms();
    WorkspaceRosterStore &roster = context.realtime().roster();
    OpenRoom::Services services {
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
    // Focus and coordinator are readings taken at opening. Later focus changes arrive through the
    // roomFocusChanged connection below, and later coordinator overrides through
    // refreshCoordinator on the finished view.
    OpenRoom::Inputs inputs {.api = context.signIn().api,
                             .workspaceId = workspaceId,
                             .currentUserId = context.hydratedUserId(),
                             .roomID = roomId,
                             .coordinatorID = roster.coordinator().agentIdIfAny(),
                             .focused = router.isRoomFocused(),
                             .onOpenObject = openObject};
    // Held here until the view takes it over at the end. The plain pointer taken next is for the
    // connections and parts made in between, and stays valid after that move because the object
    // itself does not move.
    auto opened = std::make_unique<OpenRoom>(services, std::move(inputs));
    OpenRoom *room = opened.get();
    DashboardRouter *routing = &router;
    // The room is the connection's context, so the layout stops following the router when the room
    // is destroyed.
    QObject::connect(routing, &DashboardRouter::roomFocusChanged, room,
                     [room, routing] { room->layout().setFocused(routing->isRoomFocused()); });
    // No owner is named here because the constructor makes the room its parent.
    auto *parts = new RoomInteriorParts(context, ui.helpLinks(), *room);

    // Plain pointers to copy into the factories below, which the view calls after this function
    // has returned.
    AppContext *app = &context;
    UIContext *windows = &ui;
    ConversationFeedShared *feed = &shared;
    auto conversation = [app, windows, feed, workspaceId, openObject,
                         parts](OpenRoom &room, QWidget *parent) -> QWidget * {
        RoomCardActions *cards = &parts->cards;
        RoomConversationColumn::Services column {
            .makeConversation = [app, windows, feed, workspaceId,
                                 openObject](const DiscussionScreenInputs &inputs,
                                             RoomConversationColumn::BlockedCardAnswer answer,
                                             QWidget *parent) -> DiscussionView * {
                // The room's conversation is given a handler for blocked cards; the lobby's is
                // built without one.
                ConversationScreenHooks hooks {.openObject = openObject,
                                               .discussionConfigChanged = std::nullopt,
                                               .blockedCardAction = std::move(answer)};
                return makeConversationScreen(*app, *windows, *feed, workspaceId, inputs,
                                              std::move(hooks), parent);
            },
            .answerBlockedCard =
                [cards](RoomBlockedQueue::BlockedCard card, RoomBlockedQueue::Action action) {
                    // Forwards to the card actions and returns their result unchanged, so the
                    // column needs no knowledge of the executor behind them.
                    return cards->answerBlockedCard(std::move(card), action);
                }};
        return new RoomConversationColumn(room, std::move(column), parent);
    };
    auto board = [app, windows, parts](OpenRoom &room, QWidget *parent) -> QWidget * {
        RoomBoardToolbar::Services toolbar {
            app->teams().steps, room.services().router, windows->recipeEditors(),
            app->clock(),       app->rooms().rules,     windows->helpLinks(),
            parts->reach()};
        // A fresh copy for this pane, so setting the lane rules on it touches no other board.
        RoomBoardServices board = roomBoardServices(*app, *windows);
        board.laneRules = &parts->laneRules;
        // The last entry refers to the room directly, so the pane must not ask for the steps strip
        // once the room is gone.
        RoomBoardPane::Services pane {
            board,
            toolbar,
            app->coordination().boardHolds,
            app->rooms().resumes,
            parts->resuming,
            windows->roomRecentFiles(),
            parts->cards,
            [&room](std::optional<int> width) { return roomStepsStrip(room, width); }};
        return new RoomBoardPane(room, std::move(pane), parent);
    };
    auto tokensCaption = [app](OpenRoom &room, QWidget *parent) -> QWidget * {
        auto *caption
            = new BoardTokensCaption(app->rooms().tokenAttribution, app->usage().registry, parent);
        // Passes the board's whole current set of card ids each time, so cards that left the board
        // drop out as new ones come in.
        const auto follow = [caption, &room] { caption->setTaskIDs(room.board().cardIDs()); };
        QObject::connect(&room.presence(), &RoomPresence::boardColumnsChanged, caption, follow);
        // The signal reports later changes alone. Without this first call the caption would have
        // no card ids until the board's columns next changed.
        follow();
        return caption;
    };
    auto clearBoard = [](OpenRoom &room, QWidget *window) -> QDialog * {
        return makeClearBoardSheet(room, window);
    };
    auto changeTeam
        = [teamChange](OpenRoom &room, const TeamChangeRequest &, QWidget *window) -> QDialog * {
        return makeRoomTeamChangeCard(room, teamChange, window);
    };
    // Applies the picked team directly, where changeTeam first puts up a card for the person to
    // act on.
    auto pickTeam = [teamChange](OpenRoom &room, const QString &teamId) {
        RoomTeamChange::apply(teamChange, room.roomID(), teamId);
    };
    // The team recruited from the room's ask is deployed into this room.
    auto recruit = [routing, roomId] {
        // The room id is stored before the selection moves, so it is already in place when the
        // Team destination is shown.
        routing->pendingTeamBindRoomID = roomId;
        routing->setSelection(AppDestination::Team);
        routing->dropRoomFocusUnlessOnRooms();
    };
    // The callbacks are moved in, so the local names above must not be used after this point.
    RoomInteriorView::Services view {.setup = ui.roomSetupSheets(),
                                     .defects = ui.defectFilingSheets(),
                                     .conversation = std::move(conversation),
                                     .board = std::move(board),
                                     .tokensCaption = std::move(tokensCaption),
                                     .clearBoard = std::move(clearBoard),
                                     .changeTeam = std::move(changeTeam),
                                     .pickTeam = std::move(pickTeam),
                                     .recruit = std::move(recruit)};
    // Ownership of the room passes to the view here, and the parts go with it as the room's child.
    auto *interior = new RoomInteriorView(std::move(view), std::move(opened), parent);
    // The registry is shared by the program's rooms, so an override for another room may also
    // trigger this refresh.
    QObject::connect(&app->rooms().coordinatorOverrides,
                     &FactRoomCoordinatorOverrideRegistry::overridesChanged, interior,
                     &RoomInteriorView::refreshCoordinator);
    return interior;
}

} // namespace

RoomTeamCasting *makeRoomTeamCasting(AppContext &app, TeamDeployment &deployment, QObject *parent)
{
    AppContext *context = &app;
    // Readiness is a closure so that a cast sees the state at that moment and not the one from
    // when the screen was built.
    RoomTeamCasting::Services services {
        .deployment = deployment,
        .coordinators = app.rooms().coordinatorOverrides,
        .readiness = [context] { return context->terminals().cliReadiness.readiness(); },
        .askKickoff
        = [context](QString coordinator, QString roomID, QString question) -> QCoro::Task<bool> {
            // The service is looked up at the time of the ask. False is the answer when no
            // delivery runs, and is otherwise whatever the service reports.
            QPointer<AgentDeliveryService> delivery = context->deliveryService();
            if (!delivery)
                co_return false;
            const bool asked = co_await delivery->askKickoff(coordinator, roomID, roomID, question);
            co_return asked;
        }};
    return new RoomTeamCasting(std::move(services), parent);
}

QWidget *makeRoomsShell(AppContext &context, UIContext &ui, ConversationFeedShared &shared,
                        DestinationContext &destination, QWidget *parent)
{
    WorkPackagesViewModel *model = context.rooms().workPackages();
    // The model follows the selected workspace while the pane keeps its own. If the pane is for
    // ws_a and the model has moved to ws_b, the empty state is shown, so one workspace's rooms
    // never appear in another's pane.
    if (!model || model->workspaceId() != destination.workspaceId)
        return notBuiltYet(QStringLiteral("square.stack.3d.up"), QStringLiteral("Rooms"),
                           QStringLiteral("Pick a workspace to see its rooms."),
                           QStringLiteral("rooms.noWorkspace"), parent);
    AppContext *app = &context;
    DashboardRouter *router = &destination.router;
    // Held weakly because callbacks may run after the pane's coordinator is gone; they then do
    // nothing.
    QPointer<DetailCoordinator> coordinator = &destination.coordinator;
    RoomServices &rooms = context.rooms();
    // Casting and creating go through the pane's team deployment; without one, a cast finds no
    // crew and no room is made.
    RoomTeamCasting *casting = nullptr;
    // Casting and creation are set together or stay null together, which lets the later ownership
    // step test just one of them.
    RoomCreation *creation = nullptr;
    if (TeamDeployment *deployment = destination.teamDeployment) {
        // Made without a parent because the controller that will own it does not exist yet; it is
        // adopted once the controller is built.
        casting = makeRoomTeamCasting(context, *deployment, nullptr);
        creation = new RoomCreation(
            {*model, rooms.nav, *casting, destination.router, destination.workspaceId});
    }
    const QString workspaceId = destination.workspaceId;
    // A weak pointer made from null stays null, so one check in the callbacks covers both a pane
    // without deployment and an object already destroyed.
    QPointer<RoomTeamCasting> caster = casting;
    QPointer<RoomCreation> creator = creation;
    RecipeStore *recipes = &context.teams().recipes;
    // The workspace and pending room are given as functions, so the controller reads them when
    // needed instead of keeping the values from construction.
    RoomsShellController::Services services {
        .nav = rooms.nav,
        .model = *model,
        .router = destination.router,
        .recipes = context.teams().recipes,
        .overrides = rooms.coordinatorOverrides,
        .roster = context.realtime().roster(),
        .loadingCounts = context.shell().loadingCounts,
        .attention = context.terminals().attention,
        .terminals = context.terminals().registry,
        .working = context.liveState().working,
        .clock = context.clock(),
        .selectedWorkspace = [app] { return app->selectedWorkspaceId(); },
        .stopAgents
        = [app](const QStringList &agentIds,
                const QString &reason) { app->useCases().stops.stopAgents(agentIds, reason); },
        .castTeam
        = [caster, workspaceId](QString teamId, QString roomId) -> QCoro::Task<CastOutcome> {
            if (!caster)
                co_return CastOutcome::noCrew();
            // The cast is started and kept in a local before the wait, so nothing the lambda
            // captured is read after the coroutine suspends.
            QCoro::Task<CastOutcome> cast = caster->castTeam(teamId, roomId, workspaceId);
            co_return co_await std::move(cast);
        },
        .createRoom =
            [creator](const WorkPackageDraft &form, const NewRoomTeamChoice &team) {
                if (creator)
                    creator->create(form, team);
            },
        // The workspace's copy of the team drops the room too, so that no later run brings it
        // back.
        .clearTeam =
            [recipes, app](const QString &roomId) {
                // The local store is changed before the sync starts, so the sync has the cleared
                // link to carry. The sync is not waited for, and clearTeam returns while it may
                // still be running.
                recipes->clearTeam(roomId);
                QCoro::connect(
                    app->syncWorkspaceObjects(app->selectedWorkspaceId().value_or(QString())), app,
                    [] {});
            },
        .pendingRoom = [router] { return router->pendingWorkPackageID; },
        .consumePendingRoom =
            [coordinator] {
                // Clears the pending id that pendingRoom reads, so the same request is not opened
                // a second time.
                if (coordinator)
                    coordinator->clearRouterField(DashboardRouter::Field::PendingWorkPackageID);
            }};
    // The open room changes its team as the shell's dialogs do.
    RoomTeamChange::Services teamChange {model, services.castTeam, services.clearTeam};
    // This empties services. The team change callbacks were copied out just before it for that
    // reason, and the two lines must keep their order.
    auto controller = std::make_unique<RoomsShellController>(std::move(services));
    // A room the pane opens while Rooms already shows is taken as it arrives.
    QObject::connect(&destination.coordinator, &DetailCoordinator::objectOpened, controller.get(),
                     [shell = controller.get()](const QString &, bool asRoom) {
                         // An object that is not a room, or one that arrives while the shell is
                         // not shown, is left alone here.
                         if (asRoom && shell->shown())
                             shell->openPendingRoom();
                     });
    // From here the controller deletes both; without this step they would have no owner.
    if (creation) {
        casting->setParent(controller.get());
        creation->setParent(controller.get());
        // Closing the wizard also resets the controller's flag, so the shell's state agrees with
        // what is on screen.
        QObject::connect(creation, &RoomCreation::wizardClosed, controller.get(),
                         [shell = controller.get()] { shell->setShowCreate(false); });
    }

    const auto openObject = [coordinator](const QString &objectId) {
        if (coordinator)
            coordinator->openObject(objectId);
    };
    UIContext *windows = &ui;
    ConversationFeedShared *feed = &shared;
    RoomsShellView::Services view {
        {rooms.nav, context.teams().recipes, ui.reportBugMenu(), ui.shimmer(), ui.helpLinks()},
        ui.dialogs(),
        ui.roomSetupSheets(),
        // The lobby: the workspace's own conversation, nothing room-scoped.
        [app, windows, feed, workspaceId, openObject](QWidget *parent) -> QWidget * {
            // Workspace mode is the one setting made; the remaining inputs keep their defaults, so
            // no room is named.
            DiscussionScreenInputs inputs;
            inputs.mode = DiscussionMode::workspace();
            DiscussionView *lobby = makeConversationScreen(
                *app, *windows, *feed, workspaceId, inputs,
                ConversationScreenHooks {openObject, std::nullopt, std::nullopt}, parent);
            // The drawn messages count as the lobby's share of the startup marks. The lobby is
            // both sender and context, so the connection ends with it.
            StartupMarks *marks = &windows->startupMarks();
            QObject::connect(lobby, &DiscussionView::messagesDrawn, lobby,
                             [marks] { marks->drawn(StartupMarks::Part::Lobby); });
            return lobby;
        },
        // The open room, a fresh page for each room id.
        [app, windows, feed, router, workspaceId,
         roomsModel = QPointer<WorkPackagesViewModel>(model), openObject,
         teamChange](const QString &roomId, QWidget *parent) -> QWidget * {
            // A workspace change can drop the model while this shell still stands. The view still
            // needs a widget for its page, so it gets a blank one.
            if (!roomsModel)
                return new QWidget(parent);
            return makeRoomInterior(*app, *windows, *feed, *router, workspaceId, *roomsModel,
                                    roomId, openObject, teamChange, parent);
        }};
    // The controller moves into the view, and casting and creation go with it as its children.
    return new RoomsShellView(std::move(view), std::move(controller), parent);
}

void addRoomsScreens(DestinationScreens &screens, AppContext &context, UIContext &ui,
                     std::function<ConversationFeedShared &()> shared)
{
    // Only the factory is stored at registration. The shared feed is asked for when a pane builds
    // the screen, so registering does not create it.
    screens.add(
        AppDestination::Work,
        [&context, &ui, shared](DestinationContext &destination, QWidget *parent) -> QWidget * {
            return makeRoomsShell(context, ui, shared(), destination, parent);
        });
}
