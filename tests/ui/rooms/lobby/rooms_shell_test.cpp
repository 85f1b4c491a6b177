// The Rooms destination in the running program against the stand-in: the grid of the
// workspace's rooms with their roll-ups, opening a room with a click, archiving the open room
// (stopping only its family's agents working here), the typed clear confirmation and its
// failure, the change-team dialog, the empty state, the loading skeleton, the lobby with the room
// focus on, and a room the detail pane asked for. With TALLOWIN_SCREENSHOT_DIR set, saves each
// in both schemes.
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/work_end_reason.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/loading_counts_cache.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "foundation/user_defaults.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/rooms/lobby/lobby_conversation_pane.h"
#include "ui/rooms/lobby/rooms_grid_skeleton.h"
#include "ui/rooms/lobby/rooms_lobby.h"
#include "ui/rooms/lobby/rooms_shell_view.h"
#include "ui/settings/typed_confirm_sheet.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "board_objects.h"
#include "fake_cli_folder.h"
#include "program_test.h"
#include "roster.h"
#include "screenshots.h"
#include "task_board.h"
#include "test_environment.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace rooms_shell_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using LocalCloud::TaskBoard;
using TestSupport::waitUntil;

class RoomsShellTest : public TestSupport::ProgramTest
{
protected:
    // Only the cloud is started here, not the program, so a test can still add rooms, faults or
    // stored defaults that the first load will meet. The wrapper matters because a fatal failure
    // inside startCloud() returns from that function alone.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen})); }

    void TearDown() override
    {
        // A test that stopped before the program was up has no app to ask. Otherwise the agents
        // are ended and awaited while the registry still exists, before the base class takes the
        // rest down.
        if (app) {
            app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
            waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        }
        ProgramTest::TearDown();
    }

    LocalCloud::CloudState &state() { return cloud->state(); }
    BoardObjects &board() { return state().area<BoardObjects>(); }
    TaskBoard &tasks() { return state().area<TaskBoard>(); }
    RoomsNav &nav() { return app->context().rooms().nav; }
    // Null until the dashboard has opened; start() waits for that, so helpers called after it use
    // the pointer unchecked.
    DashboardWindow *window() { return app->dashboardIfOpen(); }

    QString room(const QString &name, const std::optional<QString> &parent = std::nullopt)
    {
        BoardObjects::NewWorkPackage room {QStringLiteral("Objective of ") + name};
        room.name = name;
        room.parentId = parent.value_or(QString());
        return board().addWorkPackage(state(), ws, room).value("id").toString();
    }
    // A card in the room or board, taken through the verbs.
    void card(const QString &in, const QString &title, const QStringList &verbs = {})
    {
        const QString id = tasks()
                               .create(state(), ws, {title, {}, {}, "manual", "manual"})
                               .value("id")
                               .toString();
        board().attach(state(), ws, in, id, "contains");
        // The verbs run in list order, each acting on the state the one before left, as in claim,
        // start, complete. A refusal fails the test under the verb's name but lets the remaining
        // ones run.
        for (const QString &verb : verbs)
            EXPECT_FALSE(tasks().act(state(), ws, id, verb, "claude", {}).refusal)
                << verb.toStdString();
    }
    // Eight rooms, the last archived elsewhere; the first with a child board of two cards.
    void seedRooms()
    {
        // Index and name differ by one: rooms.at(1) is "Room 2", and rooms.last() is "Room 8".
        for (int i = 1; i <= 8; ++i)
            rooms.append(room(QStringLiteral("Room %1").arg(i)));
        // This leaves seven live rooms, the number the tests wait for. The child board below is
        // kept out of the list of ids and gets no card of its own in the grid.
        board().mutableObject(ws, rooms.last())->insert("archived_at", "2026-01-01T00:00:00.000Z");
        childBoard = room(QStringLiteral("Milestone"), rooms.first());
        card(rooms.first(), "Plan the launch");
        card(childBoard, "Write the notes", {"claim", "start", "complete"});
        card(childBoard, "Check the links");
    }

    // The workspace must be selected and the window open before a test can look for widgets. The
    // fixed size keeps the layout and the pictures the same from run to run. The ASSERT macros
    // need a function that returns void.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(waitUntil([&] { return app->context().selectedWorkspaceId() == ws; },
                              TestSupport::programBound));
        ASSERT_TRUE(waitUntil([&] { return window() != nullptr; }, TestSupport::programBound));
        window()->resize(1180, 780);
    }
    // Rooms selected in the main window; its shell once shown.
    RoomsShellView *openRooms()
    {
        // The search is repeated on each poll because the shell may not exist until the
        // destination is shown. EXPECT is used since ASSERT cannot return from a function with a
        // result, so callers assert the pointer themselves.
        app->router().select(AppDestination::Work);
        RoomsShellView *shell = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            shell = window()->findChild<RoomsShellView *>();
            return shell && shell->isVisible();
        }));
        return shell;
    }
    void deployTeams()
    {
        // Neither team has agents of its own here; a test that needs a cast records the deployment
        // again with minted ids.
        RecipeStore &recipes = app->context().teams().recipes;
        recipes.recordDeployment({.teamId = "night", .teamName = "Night"});
        recipes.recordDeployment({.teamId = "day", .teamName = "Day"});
    }
    TWDialogCard *dialogCard()
    {
        // Returns null if no card turns up in time. The result of the wait is not checked here, so
        // every caller asserts the pointer before using it.
        TWDialogCard *card = nullptr;
        waitUntil([&] {
            card = window()->findChild<TWDialogCard *>();
            return card && card->isVisible();
        });
        return card;
    }
    TerminalRuntime *launch(const QString &agentId)
    {
        // Starts an agent with its window hidden and returns once its session is really running.
        // Only then does stopping it, or leaving it alone, show in the registry's live ids.
        TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
        request.agentID = agentId;
        request.startHidden = true;
        EXPECT_NE(app->agentWindows().openWindow(request), nullptr);
        TerminalRuntime *pane = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                pane = app->context().terminals().registry.runtime(agentId);
                return pane && pane->session() && pane->session()->isRunning();
            },
            30s));
        return pane;
    }
    void picture(const QString &name, QWidget *widget)
    {
        TestSupport::saveWidgetInBothSchemes(app->ui().theme(), name, widget);
    }
    void windowPicture(const QString &name)
    {
        // The predicate accepts top-level widgets that are dialogs, so that a sheet standing in
        // its own window can be part of the picture along with the dashboard.
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window(),
            [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; });
    }

    // As a member it is made before SetUp() and lasts past TearDown(), so it is there for as long
    // as an agent may run.
    TestSupport::FakeCliFolder cli;
    QStringList rooms;
    QString childBoard;
};

// Finds a card by its room's id, not by position. Null means the lobby shows no card for that
// room, which is how the archived room is checked.
RoomLobbyCard *cardFor(RoomsLobby *lobby, const QString &roomId)
{
    for (RoomLobbyCard *card : lobby->cards()) {
        if (card->value().room.id == roomId)
            return card;
    }
    return nullptr;
}

TEST_F(RoomsShellTest, TheGridCountsTheLiveRoomsWithTheirBoardsAndAClickOpensARoom)
{
    seedRooms();
    // Claude coordinates the workspace; Codex is the team cast into the second room.
    QList<QJsonObject> &agents = state().area<LocalCloud::Roster>().workspaces[ws].agents;
    // The display name is the id with its first letter raised: "claude" gives "Claude".
    for (const char *id : {"claude", "codex"})
        agents.append({{"id", QStringLiteral("agt_") + id},
                       {"agent_id", id},
                       {"display_name", QString(id).replace(0, 1, QString(id).left(1).toUpper())},
                       {"kind", id},
                       {"created_at", "2026-03-01T12:00:00Z"}});
    state().workspace(ws)->coordinatorAgentId = QStringLiteral("claude");
    start();
    deployTeams();
    RecipeStore &recipes = app->context().teams().recipes;
    // Records "day" a second time, now with Codex among its minted agents, before the team is
    // assigned to Room 2. That is where the second face in that room's cast comes from.
    recipes.recordDeployment({.teamId = "day", .teamName = "Day", .mintedAgentIds = {"codex"}});
    recipes.assignTeam("day", rooms.at(1));
    // The cast checks further down need both agents, so the roster has to arrive first.
    ASSERT_TRUE(
        waitUntil([&] { return app->context().realtime().roster().agents().size() == 2; }, 30s));
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    RoomsLobby *lobby = shell->lobby();
    ASSERT_TRUE(waitUntil([&] { return lobby->cards().size() == 7; }, 30s));
    EXPECT_EQ(lobby->face(), RoomsLobby::Face::Grid);
    EXPECT_EQ(lobby->eyebrow(), "7 rooms");
    // The first room counts its own card and its child board's two.
    RoomLobbyCard *first = cardFor(lobby, rooms.first());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value().rollup.total, 3);
    // Only "Write the notes" was taken through complete, so one of the three cards is done. Room 2
    // has no cards and shows a dash instead of "0/0".
    EXPECT_EQ(roomCardCountText(first->value().rollup), "1/3");
    EXPECT_EQ(roomCardCountText(cardFor(lobby, rooms.at(1))->value().rollup), "—");
    // The workspace's coordinator leads every cast; the second room's team follows.
    ASSERT_TRUE(waitUntil([&] { return cardFor(lobby, rooms.at(1))->value().cast.size() == 2; }));
    EXPECT_EQ(cardFor(lobby, rooms.at(1))->value().cast.value(1).agentId, "codex");
    EXPECT_EQ(first->value().cast.value(0).agentId, "claude");
    EXPECT_FALSE(cardFor(lobby, rooms.last()));
    // The lobby and the navigation state must agree on which rooms are live and on their roll-ups:
    // seven rooms, and three cards for the first.
    EXPECT_EQ(lobby->cards().size(), nav().rooms().size());
    EXPECT_EQ(nav().rollup(nav().rooms().first()).total, 3);
    // The tile comes after the last card.
    EXPECT_GT(lobby->newRoomTile()->geometry().bottom(), lobby->cards().last()->geometry().top());
    picture("rooms-grid", shell);

    RoomLobbyCard *third = cardFor(lobby, rooms.at(2));
    // The click is followed through everything it should change: the page shown, the selection,
    // the recent rooms, the stored selection and whether room focus is offered.
    QTest::mouseClick(third, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell->roomPageId() == rooms.at(2); }));
    EXPECT_EQ(nav().selection(), RoomSelection::room(rooms.at(2)));
    EXPECT_EQ(nav().recentRoomIDs().value(0), rooms.at(2));
    // The stored form is "room:" followed by the id, so the open room can be restored at the next
    // launch.
    EXPECT_EQ(app->context().defaults().stringValue(RoomsNav::selectionKey), "room:" + rooms.at(2));
    EXPECT_TRUE(app->router().roomFocusAvailable());
    EXPECT_EQ(shell->roomPage()->property("roomId").toString(), rooms.at(2));
}

TEST_F(RoomsShellTest, ArchivingTheOpenRoomReturnsToAllRoomsAndStopsOnlyItsFamilysAgentsHere)
{
    seedRooms();
    start();
    // All three must be running before the archive, or the set of survivors checked at the end
    // would prove nothing.
    ASSERT_TRUE(launch("claude") && launch("codex") && launch("cursor"));
    // Claude works on the room's child board, Codex in another room; Cursor's turn is over.
    AgentWorkingRegistry &working = app->context().liveState().working;
    const QDateTime now = app->context().clock().now();
    // The fourth argument says whether the agent is still at work, and the last one where. Cursor
    // is first marked working in Room 1 and then not, so it has a past there but no current scope.
    working.stop("claude", "pane-claude", true, now, WorkEndReason::ObservedIdle, childBoard);
    working.stop("codex", "pane-codex", true, now, WorkEndReason::ObservedIdle, rooms.at(1));
    working.stop("cursor", "pane-cursor", true, now, WorkEndReason::ObservedIdle, rooms.first());
    working.stop("cursor", "pane-cursor", false, now, WorkEndReason::ObservedIdle, rooms.first());
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    ASSERT_TRUE(waitUntil([&] { return shell->lobby()->cards().size() == 7; }, 30s));
    nav().setSelection(RoomSelection::room(rooms.first()));
    ASSERT_TRUE(waitUntil([&] { return shell->roomPageId() == rooms.first(); }));
    // Cursor is absent although Room 1 was its last place. This map tells the agents at work in
    // the room's family from the others.
    EXPECT_EQ(shell->controller().workingScopes(),
              (QHash<QString, QString> {{"claude", childBoard}, {"codex", rooms.at(1)}}));

    // The id goes in before the announcement, which is what makes the shell look at the pending
    // fields and put up the dialog.
    nav().archiveRequested = rooms.first();
    nav().announceRequest();
    TWDialogCard *card = dialogCard();
    ASSERT_TRUE(card);
    ASSERT_TRUE(app->ui().dialogs().request());
    EXPECT_EQ(app->ui().dialogs().request()->spec.title, "Archive “Room 1”?");
    EXPECT_EQ(card->primaryButton()->text(), "Archive room");
    windowPicture("rooms-archive-dialog");

    QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return nav().selection() == RoomSelection::allRooms(); }, 30s));
    EXPECT_TRUE(board().object(ws, rooms.first())->contains("archived_at"));
    // Claude is stopped through the child board, which belongs to Room 1's family. Codex works in
    // Room 2 and Cursor is idle, so both keep running.
    ASSERT_TRUE(waitUntil(
        [&] {
            return app->context().terminals().registry.liveAgentIDs()
                == QSet<QString>({"codex", "cursor"});
        },
        30s));
    EXPECT_FALSE(nav().archiveRequested);
    // Seven live rooms less the one just archived; its child board does not move up into the grid.
    ASSERT_TRUE(waitUntil([&] { return shell->lobby()->cards().size() == 6; }, 30s));
}

TEST_F(RoomsShellTest, ClearingAConversationTakesTheTypedWordAndANotFoundShowsTheLiveAPIText)
{
    seedRooms();
    start();
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    ASSERT_TRUE(waitUntil([&] { return shell->lobby()->cards().size() == 7; }, 30s));
    // The shell's own refresh on opening may still be under way; a list that lands after the
    // failed clear would take the banner's error away before it is read.
    WorkPackagesViewModel *model = app->context().rooms().workPackages();
    ASSERT_TRUE(waitUntil(
        [&] { return model->listLoaded() && !model->loading() && !model->detailLoading(); }));

    nav().clearRequested = rooms.at(1);
    nav().announceRequest();
    ASSERT_TRUE(waitUntil([&] { return shell->sheet() && shell->sheet()->isVisible(); }));
    EXPECT_EQ(shell->sheetId(), "clear-" + rooms.at(1));
    // The shell hands out its sheet as a general type, so the cast also checks that this request
    // opened the typed confirmation.
    auto *sheet = qobject_cast<TypedConfirmSheet *>(shell->sheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->windowTitle(), "Clear conversation in “Room 2”?");
    sheet->field()->setFocus();
    // The word is case-sensitive: "delete" leaves the button off. The field is emptied before the
    // second try, as the keys would otherwise be added to the first word.
    QTest::keyClicks(sheet->field(), "delete");
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    sheet->field()->clear();
    QTest::keyClicks(sheet->field(), "DELETE");
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    windowPicture("rooms-clear-sheet");

    // The fault covers just the clear call of this one room, so other requests are still answered
    // normally.
    cloud->faults().add(
        Fault::status(404, "not_found", "No such route.")
            .on("POST", "/api/workspaces/" + ws + "/work-packages/" + rooms.at(1) + "/clear"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The sheet closes and the request is dropped even though the call failed; the error is told
    // in the shell's banner instead.
    ASSERT_TRUE(waitUntil([&] { return !shell->sheet(); }, 30s));
    EXPECT_FALSE(nav().clearRequested);
    ASSERT_TRUE(waitUntil([&] { return shell->banner()->isVisible(); }));
    // A not-found reply is worded for the user, and the server's own "No such route." does not
    // appear.
    EXPECT_EQ(shell->bannerText()->text(),
              "Couldn't clear this — the live API does not have that action yet.");
    // Plain text keeps anything in a message from being read as markup.
    EXPECT_EQ(shell->bannerText()->textFormat(), Qt::PlainText);
    picture("rooms-error-banner", shell);

    // Dismissing has to clear the model's error as well as hide the banner, since the error is
    // what the banner shows.
    QTest::mouseClick(shell->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(shell->banner()->isVisible());
    EXPECT_FALSE(app->context().rooms().workPackages()->error());
}

TEST_F(RoomsShellTest, ATeamChangeAsksFirstForACastRoomAndCancellingDropsTheRequest)
{
    seedRooms();
    start();
    deployTeams();
    // The room must already have a team for the question to come up; its warning names the old
    // team and the new one.
    app->context().teams().recipes.assignTeam("night", rooms.at(1));
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    ASSERT_TRUE(waitUntil([&] { return shell->lobby()->cards().size() == 7; }, 30s));

    nav().teamChangeRequested = RoomTeamChangeRequest {rooms.at(1), QString("day")};
    nav().announceRequest();
    TWDialogCard *card = dialogCard();
    ASSERT_TRUE(card);
    const TWDialogSpec &spec = app->ui().dialogs().request()->spec;
    EXPECT_EQ(spec.title, "Change this room's team?");
    EXPECT_EQ(spec.kind, TWDialogSpec::Kind::Confirm);
    EXPECT_EQ(spec.scope, "Room 2");
    EXPECT_EQ(spec.body, RoomTeamChangeRequest::warningText("Night", QString("Day")));
    EXPECT_EQ(card->primaryButton()->text(), "Change team");
    windowPicture("rooms-change-team-dialog");

    // The cancel button is found by its label among the card's buttons. If it were missing the
    // pointer would stay null and the assertion below would stop the test.
    QPushButton *cancel = nullptr;
    for (QPushButton *button : card->findChildren<QPushButton *>()) {
        if (button->text() == "Cancel")
            cancel = button;
    }
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancelling must end the dialog, forget the request and leave Night assigned to the room.
    ASSERT_TRUE(waitUntil([&] { return !nav().teamChangeRequested; }));
    EXPECT_FALSE(app->ui().dialogs().request());
    EXPECT_EQ(app->context().teams().recipes.teamByRoom().value(rooms.at(1)), "night");

    // An archive and a rename asked together: the archive first, and its end drops both.
    nav().renameRequested = rooms.at(2);
    // Both fields are set before the single announcement, so the shell has to choose between them.
    // The dialog's key shows that it chose the archive.
    nav().archiveRequested = rooms.at(3);
    nav().announceRequest();
    card = dialogCard();
    ASSERT_TRUE(card && app->ui().dialogs().request());
    EXPECT_EQ(app->ui().dialogs().request()->spec.key, "archiveRoom");
    QTest::keyClick(card, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app->ui().dialogs().request(); }));
    EXPECT_FALSE(nav().renameRequested);
    EXPECT_FALSE(nav().archiveRequested);
    EXPECT_FALSE(board().object(ws, rooms.at(3))->contains("archived_at"));
}

TEST_F(RoomsShellTest, RenamingToTheSameNameSendsNothingAndAnEmptiedPurposeClearsTheLine)
{
    seedRooms();
    // JSON objects are values, so changing what toObject() returns would leave the stored room as
    // it was. The content is copied, given its subtitle and assigned back whole.
    board().mutableObject(ws, rooms.at(1))->operator[]("content") = [&] {
        QJsonObject content = board().object(ws, rooms.at(1))->value("content").toObject();
        content.insert("subtitle", "Ship the guides");
        return content;
    }();
    start();
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    ASSERT_TRUE(waitUntil([&] { return shell->lobby()->cards().size() == 7; }, 30s));
    const QString path = "/api/workspaces/" + ws + "/work-packages/" + rooms.at(1);

    nav().renameRequested = rooms.at(1);
    nav().announceRequest();
    TWDialogCard *card = dialogCard();
    ASSERT_TRUE(card && card->field());
    EXPECT_EQ(card->field()->text(), "Room 2");
    card->field()->setFocus();
    // The name already filled in is removed first. What is typed, "  Room 2 ", equals the current
    // name once trimmed, so the dialog ends without a request.
    card->field()->setText(QString());
    QTest::keyClicks(card->field(), "  Room 2 ");
    QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !app->ui().dialogs().request(); }));
    EXPECT_FALSE(nav().renameRequested);

    nav().purposeRequested = rooms.at(1);
    nav().announceRequest();
    card = dialogCard();
    ASSERT_TRUE(card && card->field());
    EXPECT_EQ(card->field()->text(), "Ship the guides");
    card->field()->setFocus();
    card->field()->selectAll();
    QTest::keyClick(card->field(), Qt::Key_Backspace);
    // An empty field is a valid answer for the purpose: it removes the line.
    ASSERT_TRUE(card->primaryButton()->isEnabled());
    QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
    // Rename and purpose would be sent to the same path, so a count of one covers both dialogs:
    // the purpose was sent and the unchanged name was not.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("PATCH", path) == 1; }, 30s));
    ASSERT_TRUE(waitUntil(
        [&] {
            return board()
                .object(ws, rooms.at(1))
                ->value("content")
                .toObject()
                .value("subtitle")
                .toString()
                .isEmpty();
        },
        30s));
    // The name sits beside the subtitle in the same content object and must survive the purpose
    // being cleared.
    EXPECT_EQ(board().object(ws, rooms.at(1))->value("content").toObject().value("name"), "Room 2");
}

TEST_F(RoomsShellTest, AnEmptyListShowsTheFirstRoomCueOnceATeamIsDeployed)
{
    // No rooms are seeded, so the list loads empty. The teams are recorded before Rooms opens
    // because the cue depends on one being deployed.
    start();
    deployTeams();
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    RoomsLobby *lobby = shell->lobby();
    ASSERT_TRUE(waitUntil([&] { return lobby->face() == RoomsLobby::Face::Empty; }, 30s));
    EXPECT_EQ(lobby->eyebrow(), "0 rooms");
    EXPECT_TRUE(lobby->cue()->wanted());
    EXPECT_EQ(lobby->cue()->key(), "rooms-newRoom");
    ASSERT_TRUE(lobby->emptyState()->primaryButton());
    picture("rooms-empty", shell);

    QTest::mouseClick(lobby->emptyState()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell->sheet() && shell->sheet()->isVisible(); }));
    EXPECT_EQ(shell->sheetId(), "create");
    // Rejecting the sheet must also lower the controller's flag, not merely close the window.
    shell->sheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return !shell->sheet(); }));
    EXPECT_FALSE(shell->controller().showCreate());
}

TEST_F(RoomsShellTest, TheListStillLoadingShowsTheRememberedNumberOfPlaceholderCards)
{
    seedRooms();
    // Written and synced before the program starts, so the count is in the file when it reads its
    // defaults. Counts are kept per workspace id, here four rooms.
    UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
    stored.setValue("tallowin.loading.counts.v1",
                    QStringLiteral("{\"%1\":{\"rooms\":4}}").arg(ws).toUtf8());
    stored.sync();
    // The gate is shared between the fault and the test. Up to eight list requests are held, so a
    // repeated refresh while loading does not slip through and end the skeleton early.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(
        Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/work-packages").times(8));
    start();
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    RoomsLobby *lobby = shell->lobby();
    EXPECT_EQ(lobby->face(), RoomsLobby::Face::Skeleton);
    EXPECT_EQ(lobby->eyebrow(), "Your team's rooms");
    ASSERT_TRUE(lobby->skeleton());
    // Four comes from the stored count; the seeded list would give seven.
    EXPECT_EQ(lobby->skeleton()->cards(), 4);
    EXPECT_EQ(lobby->skeleton()->accessibleName(), "Loading rooms");
    picture("rooms-skeleton", shell);

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return lobby->face() == RoomsLobby::Face::Grid; }, 30s));
    EXPECT_EQ(lobby->cards().size(), 7);
    // The next launch sizes its placeholders by this count.
    EXPECT_TRUE(waitUntil([&] {
        return app->context().shell().loadingCounts.count(LoadingCountsCache::Kind::Rooms, ws) == 7;
    }));
}

TEST_F(RoomsShellTest, TheLobbyNarrowsToItsColumnWhileTheRoomFocusIsOn)
{
    seedRooms();
    start();
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    // The lobby is a selection of its own, apart from the grid of all rooms, and its pane is
    // looked at only once it is visible.
    nav().setSelection(RoomSelection::lobby());
    ASSERT_TRUE(waitUntil([&] { return shell->lobbyPane() && shell->lobbyPane()->isVisible(); }));
    EXPECT_TRUE(app->router().roomFocusAvailable());
    QWidget *conversation
        = qobject_cast<LobbyConversationPane *>(shell->lobbyPane())->conversation();
    // With focus on, the conversation is held to a column of exactly 760. In the window of 1180 it
    // is wider than that again once focus is off.
    app->router().setRoomFocus(true);
    ASSERT_TRUE(app->router().isRoomFocused());
    ASSERT_TRUE(waitUntil([&] { return conversation->width() == 760; }));
    picture("rooms-lobby-focus", shell);
    app->router().setRoomFocus(false);
    ASSERT_TRUE(waitUntil([&] { return conversation->width() > 760; }));

    // Whether focus is offered follows the selection at once, without a wait: not for the grid,
    // but for the lobby, as for an open room in the first test.
    nav().setSelection(RoomSelection::allRooms());
    EXPECT_FALSE(app->router().roomFocusAvailable());
    nav().setSelection(RoomSelection::lobby());
    EXPECT_TRUE(app->router().roomFocusAvailable());
    // Leaving Rooms turns it off.
    app->router().select(AppDestination::Journal);
    EXPECT_FALSE(app->router().roomFocusAvailable());
}

TEST_F(RoomsShellTest, ARoomTheDetailPaneAsksForOpensOnceTheListHasLoaded)
{
    seedRooms();
    start();
    // Set before Rooms is shown, so the id has to wait for the list. It is emptied once used,
    // which keeps the same room from being opened again later.
    app->router().pendingWorkPackageID = rooms.at(3);
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    ASSERT_TRUE(waitUntil([&] { return shell->roomPageId() == rooms.at(3); }, 30s));
    EXPECT_FALSE(app->router().pendingWorkPackageID);
    EXPECT_EQ(nav().selection(), RoomSelection::room(rooms.at(3)));

    // A room link opened while Rooms shows.
    auto *coordinator = window()->findChild<DetailCoordinator *>();
    ASSERT_TRUE(coordinator);
    // The same route with the shell already on screen: the request must be noticed without Rooms
    // being selected anew.
    coordinator->openObject(rooms.at(4));
    ASSERT_TRUE(waitUntil([&] { return shell->roomPageId() == rooms.at(4); }, 30s));
    EXPECT_FALSE(app->router().pendingWorkPackageID);
}

TEST_F(RoomsShellTest, AStoredSelectionOfARoomArchivedElsewhereFallsBackToAllRoomsOnceTheListLoads)
{
    seedRooms();
    {
        // The inner scope ends this object before the program opens the same defaults file.
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(RoomsNav::selectionKey, RoomSelection::room(rooms.last()).storedForm());
        stored.sync();
    }
    start();
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    ASSERT_TRUE(waitUntil([&] { return shell->lobby()->cards().size() == 7; }, 30s));
    // The stored id can be judged only against a loaded list, in which Room 8 is not a live room.
    // The selection then moves to all rooms.
    ASSERT_TRUE(waitUntil([&] { return nav().selection() == RoomSelection::allRooms(); }, 30s));
    EXPECT_TRUE(shell->roomPageId().isEmpty());
    // The fallback is written back too, so the next launch does not start from the archived room
    // again.
    EXPECT_EQ(app->context().defaults().stringValue(RoomsNav::selectionKey),
              RoomSelection::allRooms().storedForm());
}

} // namespace

} // namespace rooms_shell_test
