/*
 * Runs the setup wizard's model through scans, grants, sign-in, installs and rechecks, and checks
 * the state, phase, busy mark and error it shows afterwards. A test first sets what the doubles
 * answer, then runs a model coroutine to its end, or starts it and turns the event loop to look at
 * it halfway. The fixture's tests share a manual clock between store and model, so a wait there
 * ends when the test advances time. The two helper probe tests start real programs instead, and
 * the last test covers the free function that opens the desktop's notification settings, with
 * scripts on a replaced PATH.
 */
#include "onboarding/setup_wizard_model.h"

#include "cli_table_probes.h"
#include "fixed_cli_catalog.h"
#include "foundation/user_defaults.h"
#include "installers/helper_deployment.h"
#include "manual_clock.h"
#include "onboarding/helper_setup_access.h"
#include "onboarding/script_console.h"
#include "setup_doubles.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using AuthState = CLIAuthProbe::AuthState;
using Item = SetupAccessItem;
using TestSupport::runTask;
using TestSupport::waitUntil;

class RecordingConsole final : public ScriptConsole
{
public:
    bool open(const QString &scriptPath) override
    {
        // The path is noted before the answer is given, so a refused opening is in the list too.
        opened.append(scriptPath);
        return accept;
    }
    QStringList opened;
    bool accept = true;
};

// A model wired to doubles whose answers a test may change at any moment, since the model works on
// these same objects. Left alone, the helper launches and the notification centre reads
// Authorized.
class SetupWizard : public testing::Test
{
protected:
    SetupWizard()
    {
        // Counts the openings instead of starting a settings program on the machine that runs the
        // tests.
        model.openNotificationSettings = [this] { ++settingsOpened; };
        // An empty list keeps the scan's result independent of the desktop apps installed on the
        // test machine.
        model.detectDesktopApps = [] { return QList<DesktopAppProbe::DesktopApp>(); };
        // Sources and notifications are set by pointer, and tests pass nullptr later to take one
        // away. The doubles are members, so they stay valid for as long as the model does.
        model.setSources(&sources);
        model.setNotifications(&notifications);
    }
    // The two items whose grant does nothing else.
    void grantFolderAndApprovals()
    {
        runTask(model.grant(Item::WorkspaceFolder));
        runTask(model.grant(Item::Approvals));
    }

    // Members are built in this order and destroyed in reverse. The clock, the probes and the
    // catalog must stay above the store, and the model must stay below the parts it is built from.
    TestSupport::ManualClock clock;
    TestSupport::TableCLIProbes probes;
    FixedCLICatalog catalog;
    CLIReadinessStore store {probes, catalog, clock};
    RecordingConsole console;
    UserDefaults defaults {TestSupport::testHome() + "/defaults.conf"};
    TestSupport::FakeSetupHelper helper;
    TestSupport::FakeSetupNotifications notifications;
    TestSupport::FakeSourcesViewing sources;
    // The helper probe's limit is left out here and takes its default; the test with a real
    // hanging process passes its own 300 ms as a sixth value.
    SetupWizardModel model {{store, helper, console, defaults, clock}};
    int settingsOpened = 0;
};

TEST_F(SetupWizard, AScanFillsTheStateAndLandsOnSignInForASignedOutTool)
{
    // cursor has no entry in the table, and a tool without one reads as Missing below.
    probes.states = {{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedIn}};
    // A row holds the tool, whether it is connected, and whether it is on this computer. Codex as
    // {false, true} is therefore here but still to be connected.
    sources.rowList = {{ClientID::Claude, true, true}, {ClientID::Codex, false, true}};
    defaults.setValue(helperDegradedFallbackKey, "Running the previous helper");
    int scanningChanges = 0;
    QObject::connect(&model, &SetupWizardModel::scanningChanged, [&] { ++scanningChanges; });

    runTask(model.scan());

    const SetupState &state = model.state();
    EXPECT_EQ(state.readiness.value("claude"), CLIReadiness::SignedOut);
    EXPECT_EQ(state.readiness.value("codex"), CLIReadiness::Ready);
    EXPECT_EQ(state.readiness.value("cursor"), CLIReadiness::Missing);
    // Codex is here but not connected: connecting is still to do.
    EXPECT_EQ(state.granted, QSet<Item>({Item::Helper, Item::Notifications}));
    EXPECT_EQ(state.notificationPermission, NotifPermission::Authorized);
    // One connected row is enough for this flag: Claude is connected, Codex is not. Keychain and
    // ConnectCLIs ask for more, a connection for each tool that is here, so both are absent from
    // the granted set above.
    EXPECT_TRUE(state.mcpVerified);
    EXPECT_FALSE(state.helperCannotRun);
    EXPECT_EQ(state.degradedHelper, "Running the previous helper");
    EXPECT_EQ(helper.launched, QStringList {helper.helperPath});
    // claude is installed but signed out, which puts the landing on SignIn although access items
    // are still open as well.
    EXPECT_EQ(model.phase(), SetupPhase::SignIn);
    EXPECT_TRUE(model.hasScanned());
    EXPECT_FALSE(model.scanning());
    // One change when the scan starts and one when it ends.
    EXPECT_EQ(scanningChanges, 2);
}

TEST_F(SetupWizard, AScanWithoutSourcesOrNotificationsSkipsTheirSteps)
{
    probes.states = {{"codex", AuthState::SignedIn}};
    model.setSources(nullptr);
    model.setNotifications(nullptr);
    runTask(model.scan());
    // The helper's step needs neither of the two objects and still runs. No row can be read, so
    // Keychain and ConnectCLIs stay open.
    EXPECT_EQ(model.state().granted, QSet<Item>({Item::Helper}));
    EXPECT_EQ(model.state().notificationPermission, NotifPermission::NotDetermined);
    EXPECT_EQ(model.state().degradedHelper, std::nullopt);
    // No tool is signed out here, so the scan goes past SignIn to the items still to grant.
    EXPECT_EQ(model.phase(), SetupPhase::Access);
}

TEST_F(SetupWizard, AReplayedScanLandsOnDetectEvenWithEverythingDone)
{
    probes.states = {{"codex", AuthState::SignedIn}};
    sources.rowList = {{ClientID::Codex, true, true}};
    // A scan does not grant these two by itself. Granted beforehand, they join the helper,
    // notifications, keychain and connections that the scan finds, and nothing remains.
    grantFolderAndApprovals();
    // Replaying decides the landing: the scan ends on Detect whatever is already done.
    model.setReplaying(true);
    runTask(model.scan());
    EXPECT_TRUE(model.state().remainingItems().isEmpty());
    EXPECT_EQ(model.phase(), SetupPhase::Detect);
}

TEST_F(SetupWizard, AScanTakesBackTheHelperAndADisconnectedToolButNeverNotifications)
{
    probes.states = {{"codex", AuthState::SignedIn}};
    sources.rowList = {{ClientID::Codex, true, true}};
    runTask(model.scan());
    ASSERT_TRUE(model.state().granted.contains(Item::Helper));
    ASSERT_TRUE(model.state().granted.contains(Item::ConnectCLIs));

    // The helper stops launching: out it goes, and the state says why. Codex disconnected
    // since: its connection is to do again. The desktop's answer takes nothing away.
    helper.launchResult = false;
    notifications.centre = NotifPermission::Denied;
    sources.rowList = {{ClientID::Codex, false, true}};
    runTask(model.scan());
    // The granted set and the permission can disagree from here on: Notifications stays granted
    // from the first scan while the permission below reads Denied.
    EXPECT_EQ(model.state().granted, QSet<Item>({Item::Notifications}));
    EXPECT_TRUE(model.state().helperCannotRun);
    EXPECT_FALSE(model.state().mcpVerified);
    EXPECT_EQ(model.state().notificationPermission, NotifPermission::Denied);

    // Not in place at all: removed, and not "cannot run".
    helper.status = {true, false};
    runTask(model.scan());
    EXPECT_FALSE(model.state().granted.contains(Item::Helper));
    EXPECT_FALSE(model.state().helperCannotRun);
    // The two launches belong to the first two scans; the third added none.
    EXPECT_EQ(helper.launched.size(), 2); // no probe without both flags
}

TEST_F(SetupWizard, AFolderGrantFinishingDuringAHeldScanSurvivesIt)
{
    probes.states = {{"codex", AuthState::SignedIn}};
    sources.rowList = {{ClientID::Codex, true, true}};
    // The sources double sleeps 5 s on the fixture's clock, which stops the scan in the middle
    // until the test advances it.
    sources.holdOn = &clock;
    sources.hold = 5s;
    bool scanned = false;
    // Named: the coroutine reads its captures from the closure while it runs.
    const auto scanningBody = [&]() -> QCoro::Task<> {
        co_await model.scan();
        scanned = true;
    };
    auto scanning = scanningBody();
    // The sleeper shows that the scan has reached the held step. Without this wait the grant could
    // run before the scan was under way, and the two would not overlap.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
    ASSERT_TRUE(model.scanning());

    runTask(model.grant(Item::WorkspaceFolder));
    ASSERT_TRUE(model.state().granted.contains(Item::WorkspaceFolder));
    clock.advance(5s);

    ASSERT_TRUE(waitUntil([&] { return scanned; }));
    // The scan adds its four findings to the state as it stands at the end. If it wrote back a
    // copy taken at its start, WorkspaceFolder would be lost.
    EXPECT_EQ(model.state().granted,
              QSet<Item>({Item::WorkspaceFolder, Item::Helper, Item::Notifications, Item::Keychain,
                          Item::ConnectCLIs}));
}

TEST_F(SetupWizard, AHangingHelperProbeCountsAsCannotRunAtItsLimit)
{
    // A double whose probe never answers: the limit on the injected sleeper decides.
    helper.launchWith = [this](QString, std::chrono::milliseconds) -> QCoro::Task<bool> {
        co_await clock.sleep(24h);
        co_return true;
    };
    probes.states = {{"codex", AuthState::SignedIn}};
    bool done = false;
    const auto grantingBody = [&]() -> QCoro::Task<> {
        co_await model.grant(Item::Helper);
        done = true;
    };
    auto granting = grantingBody();
    // Two sleepers: the 24 h probe and the limit that runs against it. Both must be waiting before
    // the clock moves, because a sleep begun after the advance would count from the later time.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 2; }));
    EXPECT_EQ(model.busy(), "item:helper");
    // Checks the limit from both sides: 1 ms before it the grant is still waiting, and the last
    // millisecond ends it.
    clock.advance(SetupWizardModel::defaultHelperProbeLimit - 1ms);
    // Turns the event loop so that a grant ending too early would have the chance to set done
    // before the check.
    TestSupport::processEventsFor(10ms);
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(model.state().helperCannotRun);
    EXPECT_FALSE(model.state().granted.contains(Item::Helper));
    EXPECT_EQ(model.error(), SetupWizardModel::helperCannotRunText());
    EXPECT_EQ(model.busy(), std::nullopt);
}

TEST(SetupWizardHelperProbe, AHelperThatHangsLeavesTheWindowRunningAndCannotRun)
{
    // The real probe on a real process that never ends, with the real clock: the main thread
    // keeps turning (a timer ticks) and the limit ends the wait.
    const QString script = TestSupport::testHome() + "/hanging-helper";
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // exec turns the started process itself into the sleep, with no shell left as its parent. Its
    // 30 s far outlast the 300 ms limit given to the model.
    file.write("#!/bin/sh\nexec sleep 30\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TallowinKit::SystemClock clock;
    TestSupport::TableCLIProbes probes;
    FixedCLICatalog catalog;
    CLIReadinessStore store {probes, catalog, clock};
    ScriptConsole console;
    UserDefaults defaults {TestSupport::testHome() + "/defaults.conf"};
    HelperDeployment deployment {HelperLocations {}, std::nullopt};
    HelperSetupAccess real {deployment, defaults};
    TestSupport::FakeSetupHelper helper;
    helper.helperPath = script;
    // Only the launch goes to the real code; deployment and status still come from the double.
    // This lambda is no coroutine: it hands back the task of launches and uses its capture before
    // returning, so the closure need not stay alive for the wait.
    helper.launchWith = [&real](QString executable, std::chrono::milliseconds limit) {
        return real.launches(executable, limit);
    };
    SetupWizardModel model {{store, helper, console, defaults, clock, 300ms}};
    model.detectDesktopApps = [] { return QList<DesktopAppProbe::DesktopApp>(); };

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A tick every 20 ms gives about 15 within the 300 ms limit. Asking for 5 leaves room for a
    // slow machine, while a probe that blocked the main thread would let almost none through.
    ticker.start(20ms);
    runTask(model.scan());
    EXPECT_TRUE(model.state().helperCannotRun);
    EXPECT_FALSE(model.state().granted.contains(Item::Helper));
    EXPECT_GE(ticks, 5);
}

TEST(SetupWizardHelperProbe, TheRealProbeTellsALaunchingHelperFromOneThatCannotStart)
{
    UserDefaults defaults {TestSupport::testHome() + "/defaults.conf"};
    HelperDeployment deployment {HelperLocations {}, std::nullopt};
    HelperSetupAccess real {deployment, defaults};
    EXPECT_EQ(runTask(real.launches("/bin/false", 5s)), true); // any exit status launches
    const QString notExecutable = TestSupport::testHome() + "/plain";
    // QFile creates the file without an execute permission and none is added, so the system
    // refuses to start it in spite of its first line.
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    EXPECT_EQ(runTask(real.launches(notExecutable, 5s)), false);
}

TEST_F(SetupWizard, GrantingTheFolderTwiceKeepsOneEntryAndNoError)
{
    QList<std::optional<QString>> busy;
    // Reads the mark inside the signal, so the list holds the value at each change: set and
    // cleared, twice. The second grant runs its full course although the item is already there.
    QObject::connect(&model, &SetupWizardModel::busyChanged, [&] { busy.append(model.busy()); });
    runTask(model.grant(Item::WorkspaceFolder));
    runTask(model.grant(Item::WorkspaceFolder));
    EXPECT_EQ(model.state().granted, QSet<Item>({Item::WorkspaceFolder}));
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(busy,
              QList<std::optional<QString>>(
                  {"item:workspaceFolder", std::nullopt, "item:workspaceFolder", std::nullopt}));
}

TEST_F(SetupWizard, AllowAllSkipsDeniedNotificationsAndEndsWithoutError)
{
    sources.rowList = {{ClientID::Claude, true, true}};
    // Claude is connected already, so this only confirms it and grants ConnectCLIs along with
    // Keychain. That is why neither is among the remaining items below.
    runTask(model.grant(Item::Keychain));
    runTask(model.grant(Item::WorkspaceFolder));
    notifications.centre = NotifPermission::Denied;
    // With both flags false the scan leaves Helper open, which gives allowAllRemaining an item to
    // do before it reaches the denied one.
    helper.status = {false, false};
    runTask(model.scan());
    ASSERT_EQ(model.state().notificationPermission, NotifPermission::Denied);
    ASSERT_EQ(model.state().remainingItems(),
              QList<Item>({Item::Helper, Item::Approvals, Item::Notifications}));

    helper.status = {true, true};
    runTask(model.allowAllRemaining());
    EXPECT_EQ(model.state().remainingItems(), QList<Item>({Item::Notifications}));
    EXPECT_EQ(model.error(), std::nullopt);
    // A denied permission is passed over: no request goes out and no settings window opens.
    // Granting the single item after a refusal, tested further down, does open the settings.
    EXPECT_EQ(notifications.requests, 0);
    EXPECT_EQ(settingsOpened, 0);
}

TEST_F(SetupWizard, AllowAllStopsAtAHelperThatCannotRun)
{
    helper.launchResult = false;
    // Claude could be connected, so a run that went on past the helper would leave a trace in
    // connectCalls.
    sources.rowList = {{ClientID::Claude, false, true}};
    runTask(model.allowAllRemaining());
    EXPECT_EQ(model.error(), SetupWizardModel::helperCannotRunText());
    EXPECT_TRUE(model.state().helperCannotRun);
    // Helper is first among the remaining items, and its failure ends the run: the items after it
    // are not tried, not even those that need no helper.
    EXPECT_TRUE(model.state().granted.isEmpty());
    EXPECT_TRUE(sources.connectCalls.isEmpty());
    EXPECT_EQ(notifications.requests, 0);
    EXPECT_EQ(model.busy(), std::nullopt);
}

TEST_F(SetupWizard, AllowAllGrantsEverythingWithAWorkingHelperSourcesAndNotifications)
{
    sources.rowList = {{ClientID::Claude, false, true}, {ClientID::Codex, false, true}};
    runTask(model.allowAllRemaining());
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_TRUE(model.state().remainingItems().isEmpty());
    EXPECT_TRUE(model.state().mcpVerified);
    // keychain and connectCLIs share one action: it ran twice, the second time with nothing
    // left to connect.
    EXPECT_EQ(sources.connectCalls, QList<ClientID>({ClientID::Claude, ClientID::Codex}));
    EXPECT_EQ(sources.refreshCalls, 2);
    EXPECT_EQ(notifications.stored, QList<NotifPermission>({NotifPermission::Authorized}));
}

TEST_F(SetupWizard, ConnectingSkipsConnectedRowsAndSaysWhyEachToolLeftIsNotConnected)
{
    sources.rowList = {{ClientID::Claude, true, true},
                       {ClientID::Codex, false, true},
                       {ClientID::Cursor, false, true}};
    sources.failing = {ClientID::Codex, ClientID::Cursor};
    runTask(model.grant(Item::ConnectCLIs));
    // Claude is connected and is left alone. Codex fails first, and Cursor still gets its turn.
    EXPECT_EQ(sources.connectCalls, QList<ClientID>({ClientID::Codex, ClientID::Cursor}));
    EXPECT_TRUE(model.state().granted.isEmpty());
    EXPECT_TRUE(model.state().mcpVerified);
    // The message is the general text, then one line for each tool that failed: its display name,
    // a colon and the reason its connection gave.
    EXPECT_EQ(model.error(),
              SetupWizardModel::connectFailedText() + "\nCodex: " + sources.failureText
                  + "\nCursor (IDE & Agent): " + sources.failureText);

    // Once each tool here connects, the item is done.
    sources.failing.clear();
    runTask(model.grant(Item::ConnectCLIs));
    // Asking for ConnectCLIs grants Keychain as well, as both stand for the same action.
    EXPECT_EQ(model.state().granted, QSet<Item>({Item::Keychain, Item::ConnectCLIs}));
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(SetupWizard, ConnectingWithNoToolOnThisComputerSaysSo)
{
    sources.rowList = {{ClientID::Claude, false, false}};
    runTask(model.grant(Item::ConnectCLIs));
    EXPECT_TRUE(sources.connectCalls.isEmpty());
    EXPECT_EQ(model.error(), SetupWizardModel::noToolToConnectText());
    EXPECT_TRUE(model.state().granted.isEmpty());
}

TEST_F(SetupWizard, ConnectingLeavesToolsThatAreNotOnThisComputerAlone)
{
    sources.rowList = {{ClientID::Claude, false, false},
                       {ClientID::Cursor, false, true},
                       {ClientID::Codex, false, false}};
    runTask(model.grant(Item::ConnectCLIs));
    EXPECT_EQ(sources.connectCalls, QList<ClientID>({ClientID::Cursor}));
    // Only rows on this computer count. Cursor is connected now, and the two absent tools do not
    // keep the items open.
    EXPECT_EQ(model.state().granted, QSet<Item>({Item::Keychain, Item::ConnectCLIs}));
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(SetupWizard, ConnectingWaitsForThePersonsDecisionOnEachToolsPlan)
{
    sources.rowList = {{ClientID::Claude, false, true}, {ClientID::Codex, false, true}};
    sources.undecided = {ClientID::Claude};
    // The lambda captures nothing and takes the model as a parameter, which the coroutine keeps in
    // its own frame. The closure is a temporary and is gone while the task still waits.
    const auto granting = TestSupport::startTask([](SetupWizardModel &wizard) -> QCoro::Task<bool> {
        co_await wizard.grant(Item::ConnectCLIs);
        co_return true;
    }(model));
    ASSERT_TRUE(waitUntil([&] { return sources.decidedCalls == QList({ClientID::Claude}); }));
    // Real time passes here so that a Codex connection started too early would show up in the
    // check below.
    TestSupport::processEventsFor(50ms);
    // Codex waits its turn behind Claude's plan, and nothing is judged yet.
    EXPECT_EQ(sources.connectCalls, QList<ClientID>({ClientID::Claude}));
    EXPECT_EQ(model.busy(), "item:connectCLIs");
    EXPECT_FALSE(granting->has_value());

    // Ends the wait on Claude's plan. Codex is connected and decided next, and only then are the
    // items judged.
    sources.decide(ClientID::Claude);
    ASSERT_TRUE(waitUntil([&] { return granting->has_value(); }));
    EXPECT_EQ(sources.connectCalls, QList<ClientID>({ClientID::Claude, ClientID::Codex}));
    EXPECT_EQ(sources.decidedCalls, QList<ClientID>({ClientID::Claude, ClientID::Codex}));
    EXPECT_EQ(model.state().granted, QSet<Item>({Item::Keychain, Item::ConnectCLIs}));
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(SetupWizard, ConnectingWithNothingConnectedSaysWhereToLookAndWithoutSourcesDoesNothing)
{
    sources.rowList = {{ClientID::Claude, false, true}};
    sources.failing = {ClientID::Claude};
    runTask(model.grant(Item::Keychain));
    // The sentence is written out here, not taken from connectFailedText(), so a change to its
    // wording fails this test.
    EXPECT_EQ(model.error(),
              "Couldn't connect. Open Settings → Connections to see what failed.\n"
              "Claude Code: "
                  + sources.failureText);
    EXPECT_TRUE(model.state().granted.isEmpty());

    model.setSources(nullptr);
    runTask(model.grant(Item::Keychain));
    // The error of the failed attempt is cleared even though this grant, with no sources, has
    // nothing to do.
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_TRUE(model.state().granted.isEmpty());
}

TEST_F(SetupWizard, AFailedDeploymentShowsItsTextAndRefreshesTheDegradedNote)
{
    helper.deployFailure = "The bundled helper is missing.";
    // The note is written while the deployment runs. A model that read it only beforehand would
    // miss it, so the value below proves a reading after the failure.
    helper.duringDeploy = [this] { defaults.setValue(helperDegradedFallbackKey, "Older helper"); };
    runTask(model.grant(Item::Helper));
    EXPECT_EQ(model.error(), "The bundled helper is missing.");
    EXPECT_EQ(model.state().degradedHelper, "Older helper");
    EXPECT_TRUE(helper.launched.isEmpty());
    EXPECT_TRUE(model.state().granted.isEmpty());
}

TEST_F(SetupWizard, ADeployedHelperNotInPlaceChangesNothingAndSaysNothing)
{
    // The deployment reports no failure, but the second flag stays false. The model then neither
    // launches the helper nor says that it cannot run, unlike with a launch that was tried and
    // failed.
    helper.status = {true, false};
    runTask(model.grant(Item::Helper));
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_TRUE(model.state().granted.isEmpty());
    EXPECT_FALSE(model.state().helperCannotRun);
    EXPECT_TRUE(helper.launched.isEmpty());
}

TEST_F(SetupWizard, RefusedNotificationsOpenTheSettingsAndTheNextGrantAsksTheDesktopAgain)
{
    // The centre starts undecided, the request is refused, and the centre reads Denied from then
    // on.
    notifications.centre = NotifPermission::NotDetermined;
    notifications.allowAnswer = false;
    notifications.centreAfterAnswer = NotifPermission::Denied;
    runTask(model.grant(Item::Notifications));
    EXPECT_EQ(notifications.stored, QList<NotifPermission>({NotifPermission::Denied}));
    EXPECT_EQ(model.state().notificationPermission, NotifPermission::Denied);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(model.state().granted.contains(Item::Notifications));
    EXPECT_EQ(setupItemStatus(Item::Notifications, model.state().granted,
                              model.state().notificationPermission),
              SetupItemStatus::Blocked);

    // Still no service: nothing changes, and nothing opens that cannot start one.
    runTask(model.grant(Item::Notifications));
    EXPECT_EQ(notifications.requests, 1);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(model.state().granted.contains(Item::Notifications));

    // A service answers now: asking again grants the item.
    notifications.centreAfterAnswer.reset();
    notifications.centre = NotifPermission::Authorized;
    runTask(model.grant(Item::Notifications));
    EXPECT_TRUE(model.state().granted.contains(Item::Notifications));
    EXPECT_EQ(model.state().notificationPermission, NotifPermission::Authorized);
}

TEST_F(SetupWizard, NotificationsWithoutTheApplicationReadNotDeterminedAndOpenTheSettings)
{
    model.setNotifications(nullptr);
    runTask(model.grant(Item::Notifications));
    EXPECT_EQ(model.state().notificationPermission, NotifPermission::NotDetermined);
    // With nobody to ask, the settings are the only way left, and the item stays open.
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(model.state().granted.isEmpty());
}

TEST_F(SetupWizard, AllowedNotificationsAreGranted)
{
    runTask(model.grant(Item::Notifications));
    EXPECT_TRUE(model.state().granted.contains(Item::Notifications));
    EXPECT_EQ(model.state().notificationPermission, NotifPermission::Authorized);
    EXPECT_EQ(settingsOpened, 0);
}

TEST_F(SetupWizard, SignInAndInstallOpenTheirScriptsOrSayWhatToRun)
{
    model.signIn("claude");
    // Fatal on purpose: first() on the next line must not be called on an empty list.
    ASSERT_EQ(console.opened.size(), 1);
    EXPECT_TRUE(console.opened.first().endsWith("tallowin-login-claude.command"));
    EXPECT_EQ(model.error(), std::nullopt);

    model.signIn("ollama"); // no sign-in command: nothing between the quotation marks
    EXPECT_EQ(model.error(),
              "Couldn't open the install window. Run “” yourself, then choose "
              "Check again.");
    EXPECT_EQ(console.opened.size(), 1);

    console.accept = false;
    model.install("codex");
    // A console that refuses the script leads to the same message, now with the tool's install
    // command between the quotation marks for the person to run.
    EXPECT_EQ(model.error(),
              "Couldn't open the install window. Run “" + *CLIInstaller::installCommand("codex")
                  + "” yourself, then choose Check again.");
    console.accept = true;
    model.install("codex");
    // A script that opens clears the error of the attempt before it.
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(SetupWizard, RecheckUpdatesOneToolAndItsInstallOutcome)
{
    runTask(model.scan());
    ASSERT_EQ(model.state().readiness.value("claude"), CLIReadiness::Missing);
    // Puts a program where the installer would leave it, while the probes still know nothing of
    // claude. The recheck then tells NotOnPath from not installed at all.
    const QString local = *CLIInstaller::installedBinaryPath("claude");
    QDir().mkpath(QFileInfo(local).path());
    QFile binary(local);
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write("#!/bin/sh\n");
    binary.close();
    binary.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QList<std::optional<QString>> busy;
    QObject::connect(&model, &SetupWizardModel::busyChanged, [&] { busy.append(model.busy()); });
    runTask(model.recheck("claude"));
    EXPECT_EQ(model.installOutcome().value("claude"), CLIInstaller::Outcome::NotOnPath);
    EXPECT_EQ(busy, QList<std::optional<QString>>({"auth:claude", std::nullopt}));

    // Now the probe finds the tool too, and the same file on disk gives Installed instead of
    // NotOnPath.
    probes.states = {{"claude", AuthState::SignedIn}};
    model.setPhase(SetupPhase::SignIn);
    runTask(model.recheck("claude"));
    EXPECT_EQ(model.state().readiness.value("claude"), CLIReadiness::Ready);
    EXPECT_EQ(model.installOutcome().value("claude"), CLIInstaller::Outcome::Installed);
    EXPECT_EQ(model.phase(), SetupPhase::SignIn); // a recheck lands on no phase
    runTask(model.recheck("ollama"));
    EXPECT_FALSE(model.installOutcome().contains("ollama"));
}

namespace {

// Writes a script its owner can run. The ASSERT inside leaves only this function, not the test
// that called it, and needs the void return type.
void writeProgram(const QString &path, const QByteArray &body)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file that cannot be opened reads as empty, so a test can poll for a record that does not exist
// yet.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(OpenNotificationSettings, StartsTheDesktopsSettingsProgramWithItsPaneAsAnArgument)
{
    const QString bin = TestSupport::testHome() + "/settings-bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString record = TestSupport::testHome() + "/opened";
    // KDE's alone: the GNOME one is looked for first, and absent.
    writeProgram(bin + "/systemsettings",
                 "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + record.toUtf8() + "\n");
    // PATH holds this one directory, so no real settings program can be found. The scripts manage
    // with it because they use only what the shell has built in and name /bin/sh in full.
    TestSupport::setTestEnv("PATH", bin);
    EXPECT_TRUE(openNotificationSettings());
    // The program writes its record in its own time, so the test waits for the line's end. The
    // brackets show where each argument begins and ends: one argument, the pane's name.
    ASSERT_TRUE(waitUntil([&] { return readAll(record).endsWith("\n"); }));
    EXPECT_EQ(readAll(record), "[kcm_notifications]\n");

    writeProgram(bin + "/gnome-control-center",
                 "#!/bin/sh\nfor a in \"$@\"; do echo \"<$a>\"; done > " + record.toUtf8() + "\n");
    // The old record must go first, or the wait below would be satisfied at once by the text of
    // the KDE script.
    QFile::remove(record);
    EXPECT_TRUE(openNotificationSettings());
    ASSERT_TRUE(waitUntil([&] { return readAll(record).endsWith("\n"); }));
    EXPECT_EQ(readAll(record), "<notifications>\n");

    // The directory does not exist, so neither program is found and the call says so with false.
    TestSupport::setTestEnv("PATH", TestSupport::testHome() + "/nothing-here");
    EXPECT_FALSE(openNotificationSettings());
}

} // namespace
