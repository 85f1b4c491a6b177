// Every road that drops or replaces a model (the program's own list, `modelRoads()`) taken in the
// running program against the stand-in with each screen a person may have open then: a room with
// its team and its board, a team's page, an agent's console, Memory and the Journal. After the
// road the library reloads, as the purge reloads it, and the event loop runs: nothing reads a
// model that went (the sanitized build reports any such read), a screen over the workspace left
// is gone, and a screen of an object that went shows its absence.
#include "agents/admin/agent_admin_service.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/app_use_cases.h"
#include "app/model_roads.h"
#include "app/quit_sequence.h"
#include "app/reset/live_factory_reset.h"
#include "app/reset/relaunch.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "foundation/user_defaults.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/team_casting.h"
#include "teams/team_services.h"
#include "ui/journal/journal_home_view.h"
#include "ui/kit/dashboard_router.h"
#include "ui/memory/memory_home_view.h"
#include "ui/participants/participant_row.h"
#include "ui/rooms/board/room_board_pane.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/lobby/workspace_pending_deletion_banner.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/home/teams_home_view.h"
#include "ui/teams/page/team_detail_view.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "board_objects.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "recipe_records.h"
#include "replies.h"
#include "roster.h"
#include "roster_agents.h"
#include "screenshots.h"
#include "sidebar_rooms.h"
#include "task_board.h"
#include "task_runner.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace model_roads_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// The screens a person may have open when a road is taken.
enum class OpenScreen { RoomWithBoard, TeamPage, AgentConsole, Memory, Journal };

// The enum can't be iterated, so this list is what everyCase() walks. A new screen has to be added
// here as well as in screenName() and open(), otherwise no road is taken with it open.
const QList<OpenScreen> openScreens {OpenScreen::RoomWithBoard, OpenScreen::TeamPage,
                                     OpenScreen::AgentConsole, OpenScreen::Memory,
                                     OpenScreen::Journal};

// Supplies the second half of a case's test name. GoogleTest accepts only letters, digits and
// underscores there and needs the names to be unique, so each screen returns a distinct plain
// word.
QString screenName(OpenScreen screen)
{
    switch (screen) {
    case OpenScreen::RoomWithBoard:
        return QStringLiteral("RoomWithBoard");
    case OpenScreen::TeamPage:
        return QStringLiteral("TeamPage");
    case OpenScreen::AgentConsole:
        return QStringLiteral("AgentConsole");
    case OpenScreen::Memory:
        return QStringLiteral("Memory");
    case OpenScreen::Journal:
        return QStringLiteral("Journal");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler that
    // warns about unhandled enumerators can point at a screen left out above.
    return {};
}

struct LifetimeCase
{
    ModelRoad road;
    OpenScreen screen;
};

// The full product of roads and screens, in the order of the program's list: with five screens, a
// list of nine roads would give 45 cases. A road added to modelRoads() is covered without a change
// here, but take() needs a branch for it.
std::vector<LifetimeCase> everyCase()
{
    std::vector<LifetimeCase> cases;
    for (const ModelRoadRow &road : modelRoads())
        for (OpenScreen screen : openScreens)
            cases.push_back({road.road, screen});
    return cases;
}

// One id ties together the saved team, its deployment, the current team and the room's team in the
// seeded records. It is also the tail of the object name of the team's button on the teams home.
const QString teamId = QStringLiteral("web-crew");
// Used both as a custom recipe and as a member of the saved team, so removing the persona touches
// something the team still refers to.
const QString personaId = QStringLiteral("my-reviewer");

} // namespace

class ModelLifetimes
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<LifetimeCase>
{
protected:
    // Cloud rows and local recipe records are all in place before startProgram(), so the program
    // meets them on its first load and not as later changes.
    void SetUp() override
    {
        cli.setScenario("claude", "turn = reply\n");
        ASSERT_NO_FATAL_FAILURE(
            startCloud({.agents = {standInAgentRow("claude", "Claude", "claude"),
                                   standInAgentRow("ada-web", "Ada", "claude"),
                                   standInAgentRow("bo-web", "Bo", "claude")},
                        .welcome = Welcome::PastWithTools}));
        LocalCloud::CloudState &state = cloud->state();
        // The second workspace belongs to the same user who signs in, which makes it a possible
        // destination for the switch. Its id is kept because take() needs it.
        quay = state.createWorkspace("Quay", "quay", LocalCloudServer::developmentUser.id).id;
        room = state.area<LocalCloud::BoardObjects>()
                   .addWorkPackage(state, ws, "Landing page")
                   .value("id")
                   .toString();
        // Two cards are created and attached to the room, so that its board has rows with models
        // behind them when the road is taken.
        auto &tasks = state.area<LocalCloud::TaskBoard>();
        for (const char *title : {"Plan the page", "Build the page"}) {
            const QString card = tasks.create(state, ws, {title, {}, {}, "manual", "manual"})
                                     .value("id")
                                     .toString();
            state.area<LocalCloud::BoardObjects>().attach(state, ws, room, card, "contains");
        }
        // Only the restore road needs a workspace awaiting deletion. The date lies three days
        // ahead, so the deadline can't pass during the test, and it is set before the start so
        // that the banner take() presses has something to offer.
        if (GetParam().road == ModelRoad::Restore)
            state.workspace(ws)->pendingDeleteAt
                = LocalCloud::wireTimestamp(QDateTime::currentDateTimeUtc().addDays(3));

        TestSupport::RecipeRecords records;
        // The saved team takes its members from the first built-in crew and adds the custom
        // persona, mixing recipes of both origins.
        const CrewPreset crew = CrewPreset::all().first();
        records.custom = {AgentRecipe {.id = personaId, .name = "My Reviewer", .kind = "claude"}};
        records.saved
            = {SavedTeam {.id = teamId,
                          .name = "Web Crew",
                          .leadRecipeId = "ondrel-managed",
                          .memberRecipeIds = crew.memberRecipeIds + QStringList {personaId}}};
        // The deployment uses two of the three agents on the roster. The third, claude, stays
        // outside the team, and it is the one whose console is opened and which the agent road
        // deletes.
        records.deployed = {DeployedTeam {.id = teamId,
                                          .name = "Web Crew",
                                          .leadAgentId = "ada-web",
                                          .agentIds = {"ada-web", "bo-web"}}};
        records.current = teamId;
        records.roomTeams = {{room, teamId}};
        // A fatal assertion inside a helper returns only from that helper. The wrapper stops
        // SetUp() too, so nothing below runs against a program that didn't start.
        ASSERT_NO_FATAL_FAILURE(startProgram({.ownKeyring = true,
                                              .recipes = records,
                                              .awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = QSize(1280, 800)}));
        // open() and take() dereference workPackages() without a check, so the test may not begin
        // until it exists.
        ASSERT_TRUE(
            waitUntil([&] { return context().rooms().workPackages(); }, TestSupport::programBound));
        ASSERT_TRUE(
            waitUntil([&] { return context().deliveryService(); }, TestSupport::programBound));
    }

    void TearDown() override
    {
        // Cleared before the check on app and regardless of the road, because the flag is set
        // through a free function and not held by this fixture. A factory reset case can arrive
        // here with no app at all.
        setRelaunchInProgress(false);
        if (app) {
            // The panes run real child processes from the fake CLI folder. They are told to end
            // and waited for while the registry still exists, before the base class takes the
            // program down.
            TerminalRegistry &panes = context().terminals().registry;
            panes.terminateAll(QStringLiteral("test over"));
            waitUntil([&] { return panes.liveAgentIDs().isEmpty(); });
        }
        ProgramTest::TearDown();
    }

    // Dereferences app, so it may be called only while the program lives; after a factory reset
    // check app first.
    AppContext &context() { return app->context(); }
    RecipeStore &recipes() { return context().teams().recipes; }

    // Polls for up to 30 seconds, since a screen may still be building its buttons. Hidden buttons
    // of the same name are passed over, the last visible one wins, and the result is null when the
    // time runs out.
    QAbstractButton *visibleButton(const QString &name)
    {
        QAbstractButton *found = nullptr;
        waitUntil(
            [&] {
                found = nullptr;
                for (QAbstractButton *each : window()->findChildren<QAbstractButton *>(name))
                    if (each->isVisible())
                        found = each;
                return found != nullptr;
            },
            30s);
        return found;
    }

    // The assertion leaves only this function. Callers that don't wrap it carry on with the
    // failure recorded, as open() does, whose next wait then usually ends in null.
    void click(const QString &name)
    {
        QAbstractButton *button = visibleButton(name);
        ASSERT_TRUE(button) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Looks only at the first child of the type below the main window, so it suits screens that
    // exist once. Other top-level windows, such as an agent's console, are not found by it.
    template<typename Screen> Screen *shown()
    {
        Screen *found = nullptr;
        waitUntil(
            [&] {
                found = window()->findChild<Screen *>();
                return found && found->isVisible();
            },
            30s);
        // Visibility is asked again because a wait that timed out can leave found pointing at a
        // widget that exists but is hidden; that case must come back as null.
        return found && found->isVisible() ? found : nullptr;
    }

    // The screen of the case opened as a person opens it; what shows it.
    QPointer<QWidget> open(OpenScreen screen)
    {
        // The checks in this function are EXPECT and not ASSERT, because the fatal kind can't be
        // used in a function that returns a value. The caller asserts on the pointer it gets back.
        switch (screen) {
        case OpenScreen::RoomWithBoard: {
            EXPECT_TRUE(TestSupport::clickSidebarRoom(window(), room));
            RoomInteriorView *interior = shown<RoomInteriorView>();
            // The board beside the conversation, as the pane's toggle shows it.
            auto *board = window()->findChild<RoomBoardPane *>();
            // The button is a toggle: pressed while the board is already visible, it would close
            // the board that the next line waits for.
            if (!board || !board->isVisible())
                click(QStringLiteral("room.pane.board"));
            EXPECT_TRUE(shown<RoomBoardPane>()) << "the room shows its board";
            // A visible pane may still be empty. Waiting until the detail is that of this room
            // means the road drops a model the screen is really showing.
            EXPECT_TRUE(waitUntil([&] {
                const auto &detail = context().rooms().workPackages()->detail();
                return detail && detail->workPackage.id == room;
            }));
            // Becomes a QPointer on return, which turns null when the widget is destroyed. The
            // test depends on that to tell a screen that is gone from one that is merely hidden.
            return interior;
        }
        case OpenScreen::TeamPage:
            click(QStringLiteral("nav.teams"));
            click(QStringLiteral("teamsHome.team.") + teamId);
            return shown<TeamDetailView>();
        case OpenScreen::AgentConsole: {
            TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
            request.agentID = QStringLiteral("claude");
            // Held as a QPointer already here, because the wait below runs the event loop and the
            // window could be destroyed during it.
            QPointer<QWidget> console = app->agentWindows().openWindow(request);
            // The window opens before its process is up. Without this wait the road could be taken
            // over a pane that has no session yet.
            EXPECT_TRUE(waitUntil(
                [&] {
                    TerminalRuntime *pane = context().terminals().registry.runtime("claude");
                    return pane && pane->session() && pane->session()->isRunning();
                },
                TestSupport::programBound));
            return console;
        }
        case OpenScreen::Memory:
            app->router().select(AppDestination::Memory);
            return shown<MemoryHomeView>();
        case OpenScreen::Journal:
            click(QStringLiteral("nav.dest.journal"));
            return shown<JournalHomeView>();
        }
        return nullptr;
    }

    // Wires the reset with the live dependencies of the running program, so the road goes through
    // the real steps. It borrows from the app's context and delegate and has to be built while app
    // is alive.
    std::unique_ptr<FactoryResetRunner> resetRunner()
    {
        FactoryResetRelaunch relaunch {&app->delegate().quitSequence()};
        return std::make_unique<FactoryResetRunner>(
            FactoryResetDependencies::live(context().sourcesModels(), &context().signIn().workspace,
                                           context(), &context().signIn().session,
                                           std::move(relaunch)),
            context().coordination().telemetry);
    }

    // The road of the case taken as the program takes it.
    void take(ModelRoad road)
    {
        // Each branch returns only once its road has visibly finished. The assertions are fatal
        // but leave just this function, which is why both tests call it inside
        // ASSERT_NO_FATAL_FAILURE.
        SessionController &session = context().signIn().session;
        switch (road) {
        case ModelRoad::SignOut:
            ASSERT_TRUE(TestSupport::runTask(session.signOut(), 30s));
            return;
        case ModelRoad::SignInAsAnotherUser:
            // The session this computer kept was someone else's.
            context().defaults().setValue(SessionController::lastSignedInUserIdKey,
                                          QStringLiteral("usr_someone_else"));
            ASSERT_TRUE(TestSupport::runTask(session.signIn(), 30s));
            return;
        case ModelRoad::WorkspaceSwitch:
            ASSERT_TRUE(
                TestSupport::runTask(context().useCases().workspaceSwitch.switchTo(quay), 30s));
            return;
        case ModelRoad::FactoryReset: {
            std::unique_ptr<FactoryResetRunner> runner = resetRunner();
            // Allowed 60 seconds, twice the bound of the other tasks. Afterwards app may be null,
            // and both tests check for that before using the context again.
            ASSERT_TRUE(TestSupport::runTask(runner->run({false, false}), 60s));
            return;
        }
        case ModelRoad::Restore: {
            auto *banner = window()->findChild<WorkspacePendingDeletionBanner *>();
            ASSERT_TRUE(banner);
            // The banner widget can exist while its button is still hidden, and a click sent to a
            // hidden button would do nothing useful, so visibility comes first.
            ASSERT_TRUE(waitUntil([&] { return banner->restoreButton()->isVisible(); }));
            QTest::mouseClick(banner->restoreButton(), Qt::LeftButton);
            // The click starts the restore and returns at once; the banner withdrawing is the sign
            // that it went through.
            ASSERT_TRUE(waitUntil([&] { return !banner->shown(); }));
            return;
        }
        case ModelRoad::RoomArchived:
            ASSERT_TRUE(TestSupport::runTask(context().rooms().workPackages()->archive(room), 30s));
            return;
        case ModelRoad::TeamDeleted:
            // A direct call on the local store with no task to await, as is the persona's removal
            // below. Any reaction that is queued runs in the event loop rounds of the test.
            recipes().retireTeam(teamId);
            return;
        case ModelRoad::AgentDeleted:
            // The temporary service lives until the end of the full expression, and runTask() is
            // part of that expression, so the service outlasts the task it started.
            ASSERT_TRUE(TestSupport::runTask(
                AgentAdminService(context().signIn().api, ws).remove(QStringLiteral("claude")),
                30s));
            // The removal went to the server only. The roster is asked to refresh and then polled
            // until claude is missing: claude, ada-web and bo-web before, the latter two after.
            context().realtime().refreshRoster();
            ASSERT_TRUE(waitUntil([&] {
                for (const DiscussionAgent &agent : context().realtime().roster().agents())
                    if (agent.agentId == "claude")
                        return false;
                return true;
            }));
            return;
        case ModelRoad::PersonaRemoved:
            recipes().removePersona(personaId);
            return;
        }
    }

    // A member of the fixture, so it is destroyed only after TearDown() has ended the panes that
    // use the folder.
    TestSupport::FakeCliFolder cli;
    QString quay;
    QString room;
};

// The outcome has two halves: the expectations at the end judge what is still on screen, while a
// read of a dropped model shows up during the reload and the event rounds, before any of them is
// reached.
TEST_P(ModelLifetimes, NoScreenReadsAModelTheRoadDropped)
{
    const LifetimeCase row = GetParam();
    QPointer<QWidget> screen = open(row.screen);
    ASSERT_TRUE(screen) << "the screen opened";
    ASSERT_NO_FATAL_FAILURE(take(row.road));
    // What follows a purge: the library read again, its seats announced to whoever listens.
    if (app)
        recipes().reload();
    // The deferred deletions and queued reads run.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete),
            QCoreApplication::processEvents();

    const ModelRoadReach reach = modelRoad(row.road).reach;
    // Restore is excluded whatever its reach says: it brings back the same workspace, so the
    // person has not left it and the screen is expected to stay.
    const bool workspaceLeft = reach == ModelRoadReach::Workspace && row.road != ModelRoad::Restore;
    // Tested before workspaceLeft on purpose. Otherwise a sign-out with a console open would fall
    // into the next branch and demand that the console be destroyed.
    if (row.screen == OpenScreen::AgentConsole) {
        // A console is the pane's, not the workspace's: it stays or closes with its pane.
        SUCCEED();
    } else if (workspaceLeft) {
        // Stricter than the branches below: the pointer itself must be null, so a screen that was
        // only hidden but still holds the old models fails.
        EXPECT_FALSE(screen) << "the screen over the workspace left is gone";
    } else if (row.screen == OpenScreen::TeamPage && row.road == ModelRoad::TeamDeleted) {
        // Here either a destroyed or a hidden page will do, as long as the teams home has taken
        // its place.
        EXPECT_FALSE(screen && screen->isVisible()) << "the deleted team's page is gone";
        EXPECT_TRUE(shown<TeamsHomeView>()) << "the teams home shows";
    } else if (row.screen == OpenScreen::RoomWithBoard && row.road == ModelRoad::RoomArchived) {
        // Polled because the room may leave the screen some time after archive() has completed.
        EXPECT_TRUE(waitUntil([&] { return !screen || !screen->isVisible(); }))
            << "the archived room is no longer shown";
    } else {
        // The pairs where the road doesn't concern the open screen, for example Memory when a team
        // is deleted or a team's page when a room is archived. Closing such a screen is a failure
        // too.
        EXPECT_TRUE(screen && screen->isVisible()) << "the screen stays, over the same models";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRoadEveryScreen, ModelLifetimes, testing::ValuesIn(everyCase()),
                         [](const testing::TestParamInfo<LifetimeCase> &info) {
                             // The road's name, an underscore and the screen's name. Both parts
                             // are needed, since each road occurs once per screen.
                             return (modelRoad(info.param.road).name + QStringLiteral("_")
                                     + screenName(info.param.screen))
                                 .toStdString();
                         });

// A pause is the workspace's it was made in, whichever road leaves it (the program's own list of
// roads): Ada paused from her row in the Lobby, the road taken; a road that leaves the workspace
// lets go of the pause, and the Ada of another workspace is not paused by it (her row offers no
// Resume, so Start starts her). Back in the first workspace after a switch, Ada is paused still;
// back after a sign-out, she is not: the sign-out took the account's local state,
// the pauses with it. A road that leaves the workspace in place keeps the pause.
class PausesOverRoads : public ModelLifetimes
{
protected:
    // The titles the agent's rows in the Lobby offer, in their controls and context menus; none
    // when the Lobby shows no row of it.
    QStringList offered(const QString &agentId)
    {
        QStringList titles;
        // Asked for on each call and not kept, because a road may replace the window. No Lobby
        // gives an empty list, which readsPaused() treats as not settled yet.
        CoordinationWindow *lobby = app->openLobby();
        if (!lobby)
            return titles;
        // This local name hides the fixture's take() for roads inside this function.
        const auto take = [&](QMenu *menu) {
            for (QAction *action : menu->actions())
                titles << action->text();
        };
        for (ParticipantRow *row : lobby->findChildren<ParticipantRow *>()) {
            if (row->agent().agentId != agentId)
                continue;
            for (QToolButton *controls :
                 row->findChildren<QToolButton *>(QStringLiteral("participants.controls"))) {
                // The signal is sent by hand so that whatever fills the menu on opening runs
                // without the menu popping up and blocking the test.
                Q_EMIT controls->menu()->aboutToShow();
                take(controls->menu());
            }
            // Built without a parent, so the smart pointer is its only owner. The titles are
            // copied out before it is deleted at the end of the pass.
            std::unique_ptr<QMenu> context(row->buildContextMenu(nullptr));
            take(context.get());
        }
        // An agent may be shown folded as a face in place of a row, so both are searched. Titles
        // can therefore occur twice, which doesn't matter to callers that only ask whether one is
        // contained.
        for (ParticipantFace *face : lobby->findChildren<ParticipantFace *>()) {
            if (face->agent().agentId != agentId)
                continue;
            std::unique_ptr<QMenu> context(face->buildContextMenu(nullptr));
            take(context.get());
        }
        return titles;
    }

    // The agent's row in the Lobby offers Resume (paused) or offers Pause or Start (not).
    bool readsPaused(const QString &agentId, bool paused)
    {
        // An empty list answers neither question, so the wait goes on until the agent's row is
        // there. Not paused needs Pause or Start to be present as well as Resume to be absent; a
        // Lobby still loading would otherwise pass.
        return waitUntil(
            [&] {
                const QStringList titles = offered(agentId);
                if (paused)
                    return titles.contains(QStringLiteral("Resume"));
                return !titles.contains(QStringLiteral("Resume"))
                    && (titles.contains(QStringLiteral("Pause"))
                        || titles.contains(QStringLiteral("Start")));
            },
            30s);
    }

    // Serves the failure message of choose(), where it tells a missing agent from a missing menu
    // item. It is evaluated only when that assertion fails.
    QStringList rowsShown()
    {
        QStringList shown;
        CoordinationWindow *lobby = app->openLobby();
        for (ParticipantRow *row : lobby->findChildren<ParticipantRow *>())
            shown << QStringLiteral("row ") + row->agent().agentId;
        for (ParticipantFace *face : lobby->findChildren<ParticipantFace *>())
            shown << QStringLiteral("face ") + face->agent().agentId;
        return shown;
    }

    // The item of the agent's controls menu or, folded, its face's context menu, as the person
    // chooses it.
    void choose(const QString &agentId, const QString &title)
    {
        QAction *chosen = nullptr;
        // Declared outside the lambda because chosen may point at an action this menu owns; the
        // menu has to outlive the wait until the action is triggered.
        std::unique_ptr<QMenu> context;
        ASSERT_TRUE(waitUntil(
            [&] {
                CoordinationWindow *lobby = app->openLobby();
                for (ParticipantRow *row : lobby->findChildren<ParticipantRow *>()) {
                    if (row->agent().agentId != agentId)
                        continue;
                    for (QToolButton *controls : row->findChildren<QToolButton *>(
                             QStringLiteral("participants.controls"))) {
                        Q_EMIT controls->menu()->aboutToShow();
                        for (QAction *action : controls->menu()->actions())
                            if (action->text() == title)
                                chosen = action;
                    }
                }
                for (ParticipantFace *face : lobby->findChildren<ParticipantFace *>()) {
                    // Once an item is found, later faces are skipped. Without the check on chosen,
                    // another matching face would reset the menu below and leave chosen pointing
                    // at a deleted action. It also gives a row's item precedence over a face's.
                    if (chosen || face->agent().agentId != agentId)
                        continue;
                    context.reset(face->buildContextMenu(nullptr));
                    for (QAction *action : context->actions())
                        if (action->text() == title)
                            chosen = action;
                }
                return chosen != nullptr;
            },
            TestSupport::programBound))
            << title.toStdString() << " among " << rowsShown().join(", ").toStdString();
        // Triggers the action directly, with no menu open on screen.
        chosen->trigger();
    }
};

TEST_P(PausesOverRoads, APauseStaysInTheWorkspaceItWasMadeIn)
{
    const ModelRoad road = GetParam().road;
    // The same id exists in both workspaces, and the registry is asked by agent id alone. That
    // makes a pause carried over to the other workspace visible as a wrong answer.
    const QString ada = QStringLiteral("ada-web");
    // Quay has an Ada of its own.
    cloud->state().area<LocalCloud::Roster>().workspaces[quay].agents
        << standInAgentRow(ada, "Ada", "claude");
    ASSERT_NO_FATAL_FAILURE(choose(ada, QStringLiteral("Start")));
    // Pause is chosen only once the session runs, so the pause is made on a live agent and not
    // during its launch.
    ASSERT_TRUE(waitUntil(
        [&] {
            TerminalRuntime *pane = context().terminals().registry.runtime(ada);
            return pane && pane->session() && pane->session()->isRunning();
        },
        TestSupport::programBound))
        << "Ada runs";
    ASSERT_NO_FATAL_FAILURE(choose(ada, QStringLiteral("Pause")));
    AgentPauseRegistry &pauses = context().terminals().pauses;
    // The registry is checked first and the Lobby second, which separates a pause that was not
    // recorded from one that is not displayed.
    ASSERT_TRUE(waitUntil([&] { return pauses.isPaused(ada); }));
    ASSERT_TRUE(readsPaused(ada, true));

    ASSERT_NO_FATAL_FAILURE(take(road));
    if (!app)
        return; // the factory reset ended the program: its data folder went, the file with it
    const bool workspaceLeft
        = modelRoad(road).reach == ModelRoadReach::Workspace && road != ModelRoad::Restore;
    // One comparison covers both outcomes. After a switch workspaceLeft is true and isPaused must
    // become false; after an archived room it is false and isPaused must stay true.
    EXPECT_TRUE(waitUntil([&] { return pauses.isPaused(ada) == !workspaceLeft; }))
        << modelRoad(road).name.toStdString();

    SessionController &session = context().signIn().session;
    WorkspaceSession &workspaces = context().signIn().workspace;
    // An empty optional stands for no selection. It compares unequal to any id, so the waits below
    // simply continue until a workspace is selected.
    const auto selected = [&] {
        return workspaces.selected() ? std::optional(workspaces.selected()->id) : std::nullopt;
    };
    switch (road) {
    case ModelRoad::WorkspaceSwitch:
        // The Lobby is read only after the selection has moved; before that it could still show
        // the first workspace's Ada.
        ASSERT_TRUE(waitUntil([&] { return selected() == quay; }));
        EXPECT_TRUE(readsPaused(ada, false)) << "Quay's Ada is not paused";
        TestSupport::saveShot(TestSupport::grabAsPainted(app->openLobby()),
                              QStringLiteral("pause-other-workspace-not-paused"));
        ASSERT_TRUE(TestSupport::runTask(context().useCases().workspaceSwitch.switchTo(ws), 30s));
        EXPECT_TRUE(waitUntil([&] { return pauses.isPaused(ada); }));
        EXPECT_TRUE(readsPaused(ada, true)) << "back, Ada is paused";
        TestSupport::saveShot(TestSupport::grabAsPainted(app->openLobby()),
                              QStringLiteral("pause-first-workspace-paused-again"));
        break;
    case ModelRoad::SignOut:
        ASSERT_TRUE(TestSupport::runTask(session.signIn(), 30s));
        // Being signed in is not enough: the first workspace must be selected again, or the answer
        // about Ada would come from another roster.
        ASSERT_TRUE(waitUntil([&] { return session.isSignedIn() && selected() == ws; },
                              TestSupport::programBound));
        // The Lobby check comes first because it waits for Ada's row to load, so the registry is
        // then asked at a point where a returning pause has had time to show.
        EXPECT_TRUE(readsPaused(ada, false))
            << "the sign-out took the pause with the account's state";
        EXPECT_FALSE(pauses.isPaused(ada));
        break;
    case ModelRoad::SignInAsAnotherUser:
        // Any selected workspace will do here, as the check concerns only whether the earlier
        // pause leaks through.
        ASSERT_TRUE(waitUntil([&] { return session.isSignedIn() && selected().has_value(); }));
        EXPECT_TRUE(readsPaused(ada, false)) << "another person's Ada is not paused";
        break;
    // This road removes claude, not Ada, so the registry check above has already required her
    // pause to survive.
    case ModelRoad::AgentDeleted:
        break;
    default:
        // The roads that keep the workspace, such as a deleted team or a removed persona: Ada's
        // row must still offer Resume as well as the registry holding the pause.
        if (!workspaceLeft)
            EXPECT_TRUE(readsPaused(ada, true));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, PausesOverRoads, testing::ValuesIn([] {
                             // One case per road. The screen is only there to fill the inherited
                             // parameter type; this test reads nothing but the road and never
                             // calls open().
                             std::vector<LifetimeCase> cases;
                             for (const ModelRoadRow &road : modelRoads())
                                 cases.push_back({road.road, OpenScreen::AgentConsole});
                             return cases;
                         }()),
                         [](const testing::TestParamInfo<LifetimeCase> &info) {
                             // The screen is the same in each case, so the road's name alone tells
                             // the cases apart.
                             return modelRoad(info.param.road).name.toStdString();
                         });

} // namespace model_roads_program_test
