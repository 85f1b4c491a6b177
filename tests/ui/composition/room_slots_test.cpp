// The rooms' slots: the work packages and the room watch of the selected workspace, the shell's
// question before a room's child boards go, the Rooms destination's shell and room page, and the
// bootstrap's steps over the coordinator overrides.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_room_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &roomsSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The selected workspace's rooms model, filling the Rooms navigation, and the question
        // it asks before a room's child boards go.
        {"rooms.workPackages", Scope::Workspace,
         [](TallowinApp &a) {
             const WorkPackagesViewModel *rooms = a.context().rooms().workPackages();
             const RoomsNav &nav = a.context().rooms().nav;
             return rooms && rooms->workspaceId() == a.context().selectedWorkspaceId()
                 && TestSupport::waitUntil([&nav] { return nav.hasLoadedAnyWorkspace(); });
         }},
        // The room watch's passes type, post and ask through the selected workspace's delivery,
        // whose resume question goes out under the key the rooms' answers are recorded by.
        {"rooms.watch.delivery", Scope::Workspace,
         [](TallowinApp &a) {
             WorkspaceGraph *graph = a.context().workspaceGraph();
             RoomWatchDelivery *reach = a.context().roomWatchServices().delivery;
             return graph && reach && reach == graph->roomWatchDelivery();
         }},
        // The Rooms navigation set up for the workspace the main window shows, kept in the
        // program's user defaults.
        {"signedIn.roomsWorkspace", Scope::Workspace,
         [](TallowinApp &a) {
             const RoomsNav &nav = a.context().rooms().nav;
             return a.dashboardShell() && nav.workspaceID()
                 && nav.workspaceID() == a.context().selectedWorkspaceId();
         }},
        // The question asked before a room's child boards go is the shell's dialog; the rooms
        // never include the UI.
        {"rooms.purgeConfirmation", Scope::Application,
         [](TallowinApp &a) {
             return isOwnImplementation<ChildBoardPurgeConfirming>(
                 a.context().rooms().purgeConfirmation.current());
         }},
        // Over the main window: the pending-deletion banner over the session and the roster.
        {"signedIn.pendingDeletionBanner", Scope::Workspace,
         [](TallowinApp &a) {
             return a.dashboardShell()
                 && a.dashboardShell()->pendingDeletionBanner().parentWidget() != nullptr;
         }},
        // The Rooms destination: the shell over the selected workspace's rooms model and the
        // program's navigation, teams, overrides, loading counts and live-state registries.
        {"signedIn.roomsShell", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Work);
             auto *shell = detail ? detail->findChild<RoomsShellView *>() : nullptr;
             if (!shell)
                 return false;
             AppContext &c = a.context();
             const RoomsShellController::Services &services = shell->controller().services();
             return shell->controller().model() == c.rooms().workPackages()
                 && shell->controller().model()->workspaceId() == c.selectedWorkspaceId()
                 && &services.nav == &c.rooms().nav && &services.recipes == &c.teams().recipes
                 && &services.overrides == &c.rooms().coordinatorOverrides
                 && &services.roster == &c.realtime().roster()
                 && &services.loadingCounts == &c.shell().loadingCounts
                 && &services.attention == &c.terminals().attention
                 && &services.terminals == &c.terminals().registry
                 && &services.working == &c.liveState().working;
         }},
        // Its request handling: stopping an archived room's agents, casting and creating
        // through the pane's team deployment, the pane's pending room, and the sidebar's "New
        // room" answered by the shell's sheet.
        {"signedIn.roomsShell.requests", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Work);
             auto *shell = detail ? detail->findChild<RoomsShellView *>() : nullptr;
             if (!shell)
                 return false;
             detail->show();
             RoomsNav &nav = a.context().rooms().nav;
             nav.createRequested = true;
             nav.announceRequest();
             const bool answered = !nav.createRequested && shell->sheet() != nullptr
                 && shell->sheetId() == QLatin1String("create");
             if (shell->sheet())
                 shell->sheet()->reject();
             return answered;
         }},
        // The open room: the Rooms destination's page for a room is its interior, over the
        // workspace's rooms model and the program's stores, router and room watch.
        {"signedIn.roomsShell.roomPage", Scope::Workspace,
         [](TallowinApp &a) {
             const OpenRoomPage page = openRoomPage(a);
             RoomInteriorView *room = page.room;
             if (!room)
                 return false;
             AppContext &c = a.context();
             const OpenRoom::Services &services = room->room().services();
             return &services.model == c.rooms().workPackages() && &services.router == &a.router()
                 && &services.recipes == &c.teams().recipes
                 && &services.roster == &c.realtime().roster()
                 && &services.overrides == &c.rooms().coordinatorOverrides
                 && &services.boardHolds == &c.coordination().boardHolds
                 && &services.workflowSteps == &c.teams().steps && &services.nav == &c.rooms().nav
                 && &services.rules == &c.rooms().rules && &services.watch == &c.rooms().watch
                 && &services.defaults == &c.defaults()
                 && &services.claims == &c.diagnostics().bugReports && room->conversationColumn()
                 && room->boardPane();
         }},
        // The open room lends its lane-rule runner the five operations of its executor.
        {"signedIn.roomsShell.roomPage.ruleExecutor", Scope::Workspace,
         [](TallowinApp &a) {
             const OpenRoomPage page = openRoomPage(a);
             RoomInteriorView *room = page.room;
             if (!room)
                 return false;
             const RoomRulesRunner::Executor &executor = room->room().rulesRunner().executor();
             return executor.postInChat.isInstalled() && executor.dispatch.isInstalled()
                 && executor.ask.isInstalled() && executor.createFollowUp.isInstalled()
                 && executor.move.isInstalled();
         }},
        // Its header's token caption reads the program's attribution and usage readings.
        {"signedIn.roomsShell.roomPage.tokensCaption", Scope::Workspace,
         [](TallowinApp &a) {
             const OpenRoomPage page = openRoomPage(a);
             RoomInteriorView *room = page.room;
             return room && qobject_cast<BoardTokensCaption *>(room->tokensCaption()) != nullptr;
         }},
        {"board.defectStyles", Scope::Workspace,
         [](TallowinApp &a) {
             const OpenRoomPage page = openRoomPage(a);
             const auto *board = page.room ? page.room->findChild<RoomBoardView *>() : nullptr;
             return board
                 && dynamic_cast<const DefectCardStyles *>(board->services().defects) != nullptr;
         }},
        // The bootstrap's steps over the coordinator overrides: team casting reconciles
        // after the first pull, and the registry is bound to the selected workspace and
        // pulls.
        {"rooms.overrides.firstResolve", Scope::Workspace,
         [](TallowinApp &a) {
             return a.context().rooms().coordinatorOverrides.onFirstResolve.isInstalled();
         }},
        {"rooms.overrides.attached", Scope::Workspace,
         [](TallowinApp &a) {
             return TestSupport::waitUntil(
                 [&] { return a.context().rooms().coordinatorOverrides.isResolved(); });
         }},
    };
    return slots;
}

} // namespace

TEST_F(Composition, RoomSlotsAreFilled)
{
    expectFilled(roomsSlots());
}

} // namespace composition_room_slots
