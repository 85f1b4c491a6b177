// The factory reset in the running program, against the stand-in with the real Secret Service
// and fake-CLI agent panes: the whole reset with both options, and a refused remote deletion
// that changes nothing here.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "api/credentials/credential_broker.h"
#include "api/credentials/provider_key_store.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/quit_sequence.h"
#include "app/reset/live_factory_reset.h"
#include "app/reset/relaunch.h"
#include "app/sources_models.h"
#include "board_objects.h"
#include "bootstrap_watch.h"
#include "coordination/coordination_services.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "memory_objects.h"
#include "program_test.h"
#include "recipe_records.h"
#include "roster_agents.h"
#include "teams/recipe_store.h"
#include "teams/team_casting.h"
#include "teams/team_services.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/lobby/workspace_pending_deletion_banner.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/tallowin_app.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "log_lines.h"
#include "manual_clock.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace factory_reset_program_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;

namespace {

// Makes the missing parent folders first, as QFile creates a file but no folder. The default
// content is for files of which the tests check only that they exist. The ASSERT leaves this
// helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Starts the program with two agent panes running and with something in each place a reset may
// touch: keyring, data folder, settings and skill files. Beside them are items of others, so the
// tests can tell a full reset from one that goes too far.
class FactoryResetProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // The server and the program share one clock, so a deletion date set by one can be
        // compared with the time read by the other. The ASSERT_NO_FATAL_FAILURE wrappers end the
        // setup when a helper has failed inside.
        ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &clock, .welcome = Welcome::Ahead}));
        ASSERT_NO_FATAL_FAILURE(startProgram({.ownKeyring = true, .clock = &clock}));
        // The delivery service is not there as soon as the program starts, so the setup waits for
        // it before it opens the panes.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return context().deliveryService(); },
                                           TestSupport::programBound));
        ASSERT_TRUE(launch("claude") && launch("codex"));
        // What this computer holds of the application, and what it holds of others.
        const Keyring &keyring = context().signIn().keyring;
        // Each of the application's services gets an item under the same account name, so a test
        // can ask for "item" under any of them. The reset has to empty all five.
        for (const QString &service :
             {KeychainStore::developmentService, KeychainProviderKeyStore::developmentService,
              KeychainTokenStore::developmentServiceId, KeychainTokenStore::productionServiceId,
              context().info().bundleIdentifier()})
            ASSERT_EQ(keyring.add(service, "item", "Tallowin item", "secret"), 0);
        // The control item: it sits in the same keyring under a service that is not the
        // application's and has to outlive the reset.
        ASSERT_EQ(keyring.add(foreignService, "someone", "Another program's item", "kept"), 0);
        data = AppPaths::applicationSupportDir();
        for (const char *entry : {"device-id", "recipes/mine.json", "workspaces/ws/notes.md"})
            writeFile(data + "/" + entry);
        // A persona of the person's own, which the client state carries to the server.
        writeFile(data + "/recipes/custom.json", "[]");
        // A value the refused reset must leave in place; that test reads it back at its end.
        context().defaults().setValue("tallowin.prefs.approvalMode", "risky");
        context().defaults().sync();
        // The Claude skill this application wrote beside one of the person's own.
        claudeSkill = TestSupport::testHome() + "/.claude/skills/twx/SKILL.md";
        ownSkill = TestSupport::testHome() + "/.claude/skills/mine/SKILL.md";
        // The two skills sit in neighbouring folders and differ in the marker on the first line.
        // The reset removes the marked one and leaves the other.
        writeFile(claudeSkill, "<!-- tallowin-mode -->\nRecall first.\n");
        writeFile(ownSkill, "My own skill.\n");
    }

    void TearDown() override
    {
        // The flag belongs to the process, not to the program object, so it is cleared here or the
        // next test would start with a relaunch under way.
        setRelaunchInProgress(false);
        // A test may have ended the program itself, which leaves app empty. Otherwise the panes
        // are ended and waited for while the registry still exists.
        if (app) {
            app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
            TestSupport::waitUntil(
                [&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        }
        // The items are in a real keyring and outlive the program. The Keyring and the bundle
        // identifier are made afresh here instead of through context(), which can't be used once
        // app is empty.
        for (const QString &service :
             {KeychainStore::developmentService, KeychainProviderKeyStore::developmentService,
              KeychainTokenStore::developmentServiceId, KeychainTokenStore::productionServiceId,
              foreignService, ApplicationInfo::forRunningProgram().bundleIdentifier()})
            Keyring(keyringSchema).removeAll(service);
        // The base class comes last, as the steps above still use the program when there is one.
        ProgramTest::TearDown();
    }

    // Valid only while app is set, so not between app.reset() and the next startProgram().
    AppContext &context() { return app->context(); }

    // Opens a hidden window for the agent and waits until its session runs. Gives false if the
    // window is refused or the session isn't running within 30 seconds.
    bool launch(const QString &agentId)
    {
        TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
        request.agentID = agentId;
        request.startHidden = true;
        if (!app->agentWindows().openWindow(request))
            return false;
        return TestSupport::waitUntil(
            [&] {
                // The runtime appears first and its session may follow later, so both pointers are
                // checked on each pass before the session is asked whether it runs.
                TerminalRuntime *pane = context().terminals().registry.runtime(agentId);
                return pane && pane->session() && pane->session()->isRunning();
            },
            30s);
    }

    // A runner over the program's live steps; the quits its relaunch starts are counted.
    std::unique_ptr<FactoryResetRunner> liveRunner()
    {
        // Call this once per program: each call connects one more counter, and after two calls a
        // single quit would count as two.
        QuitSequence &quit = app->delegate().quitSequence();
        QObject::connect(&quit, &QuitSequence::isQuittingChanged, &quit, [this, &quit] {
            // The signal also comes when quitting ends, so only a change to true is counted.
            if (quit.isQuitting())
                ++quits;
        });
        // The relaunch keeps a pointer to the quit sequence, which belongs to the program. The
        // runner therefore has to be destroyed before app is.
        FactoryResetRelaunch relaunch {&quit};
        return std::make_unique<FactoryResetRunner>(
            FactoryResetDependencies::live(context().sourcesModels(), &context().signIn().workspace,
                                           context(), &context().signIn().session,
                                           std::move(relaunch)),
            context().coordination().telemetry);
    }

    bool keyringHas(const QString &service, const QString &account)
    {
        // A status of 0 means the item was found; any other status reads as not there.
        return context().signIn().keyring.find(service, account).status == 0;
    }

    QString clientStatePath() const { return QStringLiteral("/api/client-state/"); }
    int clientStatePuts() const
    {
        int puts = 0;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.method == "PUT" && request.path.startsWith(clientStatePath()))
                ++puts;
        }
        return puts;
    }

    const QString foreignService = QStringLiteral("org.example.other-app");
    TestSupport::FakeCliFolder cli;
    // Starts at the real time and then moves only as a test clock does. It is declared before the
    // pacer, which is built on it, so keep the two in this order.
    TestSupport::ManualClock clock {QDateTime::currentDateTimeUtc()};
    TestSupport::ClockPacer pacer {clock};
    QString data;
    QString claudeSkill;
    QString ownSkill;
    int quits = 0;
};

TEST_F(FactoryResetProgram, BothOptionsLeaveAFreshInstallAndAskForOneRelaunch)
{
    // Created before the run, so that it is there to catch the reset's last line.
    TestSupport::LogLines lines("[reset]");
    std::unique_ptr<FactoryResetRunner> runner = liveRunner();
    bool terminated = false;
    // The runner is the context object of the connection, so the lambda is cut off when the runner
    // goes and can't touch the test's local variables after that.
    QObject::connect(&app->delegate().quitSequence(), &QuitSequence::terminated, runner.get(),
                     [&] { terminated = true; });
    const int putsBefore = clientStatePuts();
    // Set once, at the first state change that finds the session signed out. A push that came
    // after the sign-out would not be in this number.
    std::optional<int> putsAtSignOut;
    QObject::connect(&context().signIn().session, &SessionController::stateChanged, runner.get(),
                     [&] {
                         if (!context().signIn().session.isSignedIn() && !putsAtSignOut)
                             putsAtSignOut = clientStatePuts();
                     });

    ASSERT_TRUE(TestSupport::runTask(runner->run({true, true}), 60s));

    EXPECT_TRUE(runner->warnings().isEmpty()) << runner->warnings().join('\n').toStdString();
    EXPECT_EQ(lines.lines().last(), QStringLiteral("[reset] COMPLETE clean \u2014 relaunching"));
    // The workspace is still on the server after the reset: its deletion is scheduled by a date,
    // not carried out at once.
    ASSERT_TRUE(cloud->state().workspace(ws));
    EXPECT_TRUE(cloud->state().workspace(ws)->pendingDeleteAt);
    EXPECT_FALSE(QFileInfo::exists(claudeSkill)) << "the AI tools were disconnected";
    EXPECT_TRUE(QFileInfo::exists(ownSkill));
    EXPECT_TRUE(context().terminals().registry.liveAgentIDs().isEmpty()) << "the panes ended";
    EXPECT_FALSE(context().signIn().session.isSignedIn());
    ASSERT_TRUE(putsAtSignOut);
    // With 2 pushes before the reset, exactly 3 must have arrived by the sign-out. With 2 the last
    // state would not have reached the server; with 4 something pushed again during the reset.
    EXPECT_EQ(*putsAtSignOut, putsBefore + 1) << "one client-state push before the sign-out";
    for (const QString &service :
         {KeychainStore::developmentService, KeychainProviderKeyStore::developmentService,
          KeychainTokenStore::developmentServiceId, KeychainTokenStore::productionServiceId,
          context().info().bundleIdentifier()})
        EXPECT_FALSE(keyringHas(service, "item")) << qPrintable(service);
    EXPECT_TRUE(keyringHas(foreignService, "someone"));
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_FALSE(QFileInfo::exists(TestSupport::testHome() + "/defaults.conf"));
    EXPECT_TRUE(TestSupport::waitUntil([] { return relaunchInProgress(); }));
    // Asks for the restart a second time while the first is already quitting. The count has to
    // stay at 1.
    runner->restartAfterReview();
    EXPECT_TRUE(app->delegate().quitSequence().isQuitting());
    // Gives a second quit, had one been started, time to be signalled before the count is read.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(quits, 1) << "a second restart asked for quits no second time";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return terminated; }, 30s));
    // The old instance goes as it would at its exit.
    runner.reset();
    // The program is destroyed after the runner, which holds pointers into it. The file checks are
    // then repeated, because quitting and the destructors could still have written the folder or
    // the settings again.
    app.reset();
    EXPECT_FALSE(QFileInfo::exists(data)) << "the quit wrote nothing into the data folder";
    EXPECT_FALSE(QFileInfo::exists(TestSupport::testHome() + "/defaults.conf"));
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tallowin"))
        << "no probe that ran on made its scratch folder again";
}

// Under scripts/run the program starts again in the process that ran it, so the stand-in and the
// session bus stay: here the old instance goes as it does at its end, and the program starts
// again on the same test home and stand-in, as that process does. It finds the workspace the
// reset asked to delete, with the date the reset sheet promised.
TEST_F(FactoryResetProgram, StartedAgainItFindsItsWorkspaceWithThePromisedDeletionDate)
{
    std::unique_ptr<FactoryResetRunner> runner = liveRunner();
    bool terminated = false;
    QObject::connect(&app->delegate().quitSequence(), &QuitSequence::terminated, runner.get(),
                     [&] { terminated = true; });
    // Read before the reset starts, so the server's request time can't be earlier and the
    // difference below can't be negative.
    const QDateTime asked = clock.now();
    ASSERT_TRUE(TestSupport::runTask(runner->run({true, true}), 60s));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return terminated; }, 30s));
    runner.reset();
    app.reset();
    // The new image starts with nothing of the old one's.
    setRelaunchInProgress(false);

    ASSERT_NO_FATAL_FAILURE(startProgram({.ownKeyring = true, .clock = &clock}));
    WorkspacePendingDeletionBanner &banner = app->dashboardShell()->pendingDeletionBanner();
    // Waits for both the data and the widget, and as an ASSERT, because banner.shown() is
    // dereferenced on the next line.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return banner.shown() && banner.isVisible(); }, 30s));
    // The seconds by which the purge date lies past seven days from the request. A server that
    // took the request 90 seconds after the reset began gives 90; the ten minutes allowed cover
    // the time that passes on the clock during the run.
    const qint64 after = asked.addDays(7).secsTo(banner.shown()->purgeAt);
    EXPECT_GE(after, 0);
    EXPECT_LT(after, 600) << "purged 7 days after the request";
    EXPECT_TRUE(banner.messageText()->text().contains(QStringLiteral("in 7 days")))
        << banner.messageText()->text().toStdString();
}

// The deletion leaves nothing selected, and the "no workspace" screen's reload selects the
// workspace again, as the server still lists it until it goes: once held, that starts no
// bootstrap, so nothing sets up the AI tools again or writes the settings.
TEST_F(FactoryResetProgram, AWorkspaceSelectedAgainDuringTheResetStartsNoBootstrap)
{
    // The bootstrap of the program's own start has to be over first, or its steps would be
    // recorded below as if the new selection had caused them.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !context().isRefreshing(ws); }, 30s));
    QStringList steps;
    const TestSupport::BootstrapWatch watch(context(), [&](const QString &step) { steps << step; });
    // The hold comes before the removal: from here on a selected workspace must start no work,
    // whoever selects it.
    ASSERT_TRUE(TestSupport::runTask(context().holdWorkspaceWork(), 30s));
    WorkspaceSession &workspaces = context().signIn().workspace;
    ASSERT_TRUE(workspaces.selected());
    const std::optional<APIResult<void>> removed
        = TestSupport::runTask(workspaces.remove(*workspaces.selected()), 30s);
    // Two checks in one: that the task gave a result within its time, and that the result is a
    // success.
    ASSERT_TRUE(removed && *removed);
    ASSERT_FALSE(workspaces.selected());

    const std::optional<APIResult<void>> reloaded = TestSupport::runTask(workspaces.reload(), 30s);
    ASSERT_TRUE(reloaded && *reloaded);
    // Without this the test would prove nothing: no bootstrap would be no surprise if no workspace
    // had been selected.
    ASSERT_EQ(context().selectedWorkspaceId(), ws) << "the list selected it again";
    // Asks for the refresh directly, so that the check does not depend on whether the selection
    // has already led to one.
    TestSupport::runTask(context().refresh(), 30s);

    EXPECT_TRUE(steps.isEmpty()) << steps.join(", ").toStdString();
    EXPECT_FALSE(context().isRefreshing(ws));
    QFile skill(claudeSkill);
    ASSERT_TRUE(skill.open(QIODevice::ReadOnly));
    // Compares the content and not just the file's presence, as a setup that ran again would also
    // leave a skill file here.
    EXPECT_EQ(skill.readAll().toStdString(), "<!-- tallowin-mode -->\nRecall first.\n")
        << "the skill as this test wrote it";
}

TEST_F(FactoryResetProgram, ARefusedDeletionChangesNothingHere)
{
    // The fault is bound to the DELETE of this one workspace, so other requests are answered as
    // usual and the refusal is the only thing that can stop the reset.
    cloud->faults().add(Fault::status(403, "forbidden", "Only the owner can delete this workspace.")
                            .on("DELETE", "/api/workspaces/" + ws));
    std::unique_ptr<FactoryResetRunner> runner = liveRunner();

    // The task still finishes when the deletion is refused. The refusal shows in outcome() and in
    // the warnings, not in this result.
    ASSERT_TRUE(TestSupport::runTask(runner->run({true, true}), 60s));

    EXPECT_EQ(runner->outcome(), FactoryResetRunner::Outcome::Aborted);
    // An ASSERT, since first() below needs a list that isn't empty.
    ASSERT_EQ(runner->warnings().size(), 1);
    EXPECT_TRUE(
        runner->warnings().first().startsWith("The workspace couldn't be deleted on the server, so "
                                              "nothing on this computer was changed."));
    EXPECT_FALSE(cloud->state().workspace(ws)->pendingDeleteAt);
    EXPECT_TRUE(QFileInfo::exists(claudeSkill));
    // The two panes opened by SetUp() are still alive, so the reset ends no pane before the server
    // has agreed.
    EXPECT_EQ(context().terminals().registry.liveAgentIDs().size(), 2);
    EXPECT_TRUE(context().signIn().session.isSignedIn());
    EXPECT_TRUE(keyringHas(KeychainProviderKeyStore::developmentService, "item"));
    EXPECT_TRUE(QFile::exists(data + "/recipes/mine.json"));
    EXPECT_EQ(context().defaults().stringValue("tallowin.prefs.approvalMode"), "risky");
    // A short wait, so that a quit started late would be counted before the next two checks.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(relaunchInProgress());
}

// A team deployed here and bound to a room, mirrored into the workspace; a reset that schedules
// the workspace's deletion, a start again and Restore: the workspace's copy of the team is still
// there, and the library takes it back, room and all, so the room is not asked who is in it.
// Before, the first start after the reset found no team here and retired the workspace's copy.
class RestoredTeams : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startCloud({.agents = {standInAgentRow("ada-web", "Ada", "claude"),
                                   standInAgentRow("bo-web", "Bo", "claude")}}));
        LocalCloud::CloudState &state = cloud->state();
        room = state.area<LocalCloud::BoardObjects>()
                   .addWorkPackage(state, ws, "Landing page")
                   .value("id")
                   .toString();
        TestSupport::RecipeRecords records;
        const CrewPreset crew = CrewPreset::all().first();
        records.saved = {SavedTeam {.id = team,
                                    .name = "Web Crew",
                                    .leadRecipeId = "ondrel-managed",
                                    .memberRecipeIds = crew.memberRecipeIds}};
        records.deployed = {DeployedTeam {.id = team,
                                          .name = "Web Crew",
                                          .leadAgentId = "ada-web",
                                          .agentIds = {"ada-web", "bo-web"}}};
        records.current = team;
        // Binds the room to the team. This is the link that has to come back after the restore.
        records.roomTeams = {{room, team}};
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.ownKeyring = true, .recipes = records, .awaitWorkspace = true}));
    }

    void TearDown() override
    {
        setRelaunchInProgress(false);
        ProgramTest::TearDown();
    }

    // The workspace's live copies of the team.
    int publishedCopies()
    {
        // Counts the objects of type "team" that carry this team's id and are not marked as
        // deleted. QJsonObject reads a missing key as an empty or false value, so other objects
        // simply don't count.
        int copies = 0;
        for (const QJsonObject &object :
             cloud->state().area<LocalCloud::MemoryObjects>().objects(ws)) {
            if (object.value("type").toString() == "team" && !object.value("deleted").toBool()
                && object.value("content").toObject().value("team_id").toString() == team)
                ++copies;
        }
        return copies;
    }

    // Looked up through app at each call, so after a new start it gives the new program's store
    // and not the old one.
    RecipeStore &recipes() { return app->context().teams().recipes; }

    const QString team = QStringLiteral("web-crew");
    QString room;
};

TEST_F(RestoredTeams, RestoreBringsBackTheWorkspacesTeamsWithTheirRooms)
{
    // The workspace must have its copy before the reset, as that copy is the one source the team
    // can come back from later.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return publishedCopies() == 1; }, 30s));
    QuitSequence &quit = app->delegate().quitSequence();
    bool terminated = false;
    QObject::connect(&quit, &QuitSequence::terminated, app.get(), [&] { terminated = true; });
    {
        // The runner lives in a block of its own so that it is gone before app.reset(); it holds
        // pointers into the program.
        FactoryResetRunner runner(
            FactoryResetDependencies::live(app->context().sourcesModels(),
                                           &app->context().signIn().workspace, app->context(),
                                           &app->context().signIn().session, {&quit}),
            app->context().coordination().telemetry);
        // Only the first option is on, unlike in the tests above where both are.
        ASSERT_TRUE(TestSupport::runTask(runner.run({true, false}), 60s));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return terminated; }, 30s));
    }
    app.reset();
    setRelaunchInProgress(false);

    // Started without recipe records this time, so a team found below can't have been put there by
    // the test.
    ASSERT_NO_FATAL_FAILURE(startProgram({.ownKeyring = true}));
    WorkspacePendingDeletionBanner &banner = app->dashboardShell()->pendingDeletionBanner();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return banner.shown() && banner.isVisible(); }, 30s));
    QTest::mouseClick(banner.restoreButton(), Qt::LeftButton);
    // Waits until the banner has nothing to show, which marks the restore as done before the
    // library is checked.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !banner.shown(); }, 30s));

    const auto deployedHere = [&] {
        for (const DeployedTeam &each : recipes().deployedTeams())
            if (each.id == team)
                return true;
        return false;
    };
    // The team comes back some time after the restore, so this is waited for. The room binding is
    // then read without a wait: it has to be there together with the team.
    EXPECT_TRUE(TestSupport::waitUntil(deployedHere, 30s)) << "the team came back";
    EXPECT_EQ(recipes().teamByRoom().value(room), team) << "bound to its room again";
    // Exactly one live copy: 0 would mean that the start without a local team retired it, and 2
    // that taking the team back published it again.
    EXPECT_EQ(publishedCopies(), 1) << "the workspace's copy was kept";
}

} // namespace factory_reset_program_test
