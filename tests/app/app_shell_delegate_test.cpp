// The delegate's launch policy, reopen, wake and network-return steps.
#include "app/app_shell_delegate.h"
#include "app/launch_utilities.h"
#include "app/shell_notifications.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "hosting/login_item_service.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QWindow>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace app_shell_delegate_test {

using namespace std::chrono_literals;
using Verdict = NetworkPathDebouncer::Verdict;
using Policy = AppShellDelegate::ActivationPolicy;

namespace {

// Joining the steps lets one comparison check which steps ran, how often and in what order, and a
// failure prints the whole sequence. The steps shift:0 and relayout become "shift:0,relayout".
std::string joined(const QStringList &steps)
{
    return steps.join(QLatin1Char(',')).toStdString();
}

// Its start does nothing, so the verdict tests pass their verdicts straight to
// handleNetworkVerdict.
class SilentPathSource final : public NetworkPathSource
{
public:
    void start() override { }
};

// A delegate whose services and hooks write what they do into one list.
struct DelegateRig
{
    TestSupport::ManualClock clock;
    // Rigs name the same file under the test home, so a test whose launch depends on the hosting
    // preference sets it explicitly instead of relying on a fresh file.
    UserDefaults defaults {TestSupport::testHome() + QStringLiteral("/defaults.conf")};
    ShellNotificationHub hub;
    AppShellHooks hooks;
    QStringList steps;
    // Declared last, the delegate is destroyed first, while the clock, defaults, hub and step list
    // that it and its callbacks use still exist.
    std::unique_ptr<AppShellDelegate> delegate;

    // With withHooks false both hooks keep their default state, which is how the verdict cases
    // model a start without a workspace. The lambdas capture this, so the rig must stay at one
    // address.
    explicit DelegateRig(bool withHooks = false)
    {
        if (withHooks) {
            hooks.onWake = [this] { steps << QStringLiteral("onWake"); };
            hooks.onNetworkRestored = [this] { steps << QStringLiteral("onNetworkRestored"); };
        }
        const auto nothing = [] {};
        DelegateServices services {
            .startCrashSentinel = nothing,
            .startPlatformStatus = nothing,
            .startUpdater = nothing,
            .startLocalIntake = nothing,
            .startDebugMirror = nothing,
            .shiftWorkingForSleep =
                [this](std::chrono::milliseconds gap, const QDateTime &) {
                    // The gap arrives in milliseconds and is written in seconds: 1500 ms gives
                    // "shift:1.5" and a zero gap gives "shift:0".
                    steps << QStringLiteral("shift:%1")
                                 .arg(std::chrono::duration<double>(gap).count());
                },
            .relayoutAgentTerminals = [this] { steps << QStringLiteral("relayout"); },
            .refreshRoster = [this] { steps << QStringLiteral("roster"); },
            .refreshPlatformStatus = [this] { steps << QStringLiteral("status"); },
            .recordPathVerdict =
                [this](Verdict v) {
                    steps << QStringLiteral("record:") + QString::fromLatin1(verdictName(v));
                },
            .handleAuthRedirect = [](const QUrl &) {},
            .makeNetworkSource = [] { return std::make_unique<SilentPathSource>(); },
            .makeSleepSource = [] { return std::make_unique<SleepNoticeSource>(); },
        };
        // No agent works, and every quit step does nothing.
        QuitCollaborators quit {
            .workingAgentIds = [] { return QStringList(); },
            .confirm = [](const QuitConfirmationText &) { return true; },
            .terminateAllPanes = [](const QString &) {},
            .markCleanExit = nothing,
            .stopLocalServers = nothing,
            .endWorkInFlight = [](TallowinKit::CancellationToken) -> QCoro::Task<> { co_return; },
            .terminate = nothing,
        };
        delegate = std::make_unique<AppShellDelegate>(std::move(services), hooks, hub, defaults,
                                                      clock, clock, std::move(quit));
        // A request for the dashboard travels as a hub notification and not through a service, so
        // the rig observes it to bring it into the same ordered list.
        hub.observe(ShellNotification::openDashboard, &hub,
                    [this](const QVariant &) { steps << QStringLiteral("openDashboard"); });
    }

    void launch(const QStringList &arguments)
    {
        delegate->applicationDidFinishLaunching(arguments, nullptr);
    }
};

struct VerdictCase
{
    // gtest appends this name to the test's name, so it must be unique within the suite and hold
    // only letters and digits.
    const char *name;
    Verdict verdict;
    bool bootstrapped;
    QStringList expected;
};

class NetworkVerdict : public testing::TestWithParam<VerdictCase>
{
};

TEST_P(NetworkVerdict, RunsTheRestoreStepsInOrder)
{
    DelegateRig rig(GetParam().bootstrapped);
    rig.delegate->handleNetworkVerdict(GetParam().verdict);
    // The wait ends once the expected number of steps is there, or after 500 ms. Its result goes
    // unchecked because the comparison below reports a shortfall together with the actual steps.
    TestSupport::waitUntil([&] { return rig.steps.size() >= GetParam().expected.size(); }, 500ms);
    // After a None verdict the wait ends at the first step; these 10 ms let a surplus roster or
    // status step arrive and fail the comparison.
    TestSupport::processEventsFor(10ms);
    EXPECT_EQ(joined(rig.steps), joined(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkVerdict,
    testing::Values(VerdictCase {"NoneOnlyTellsTheHealthStore",
                                 Verdict::None,
                                 true,
                                 {QStringLiteral("record:none")}},
                    VerdictCase {"WentOfflineOnlyTellsTheHealthStore",
                                 Verdict::WentOffline,
                                 true,
                                 {QStringLiteral("record:wentOffline")}},
                    VerdictCase {"RestoredBeforeAnyWorkspaceRefreshesOnly",
                                 Verdict::Restored,
                                 false,
                                 {QStringLiteral("record:restored"), QStringLiteral("roster"),
                                  QStringLiteral("status")}},
                    VerdictCase {"RestoredWithAWorkspaceRunsBothHooksFirst",
                                 Verdict::Restored,
                                 true,
                                 {QStringLiteral("record:restored"),
                                  QStringLiteral("onNetworkRestored"), QStringLiteral("onWake"),
                                  QStringLiteral("roster"), QStringLiteral("status")}}),
    [](const testing::TestParamInfo<VerdictCase> &info) { return std::string(info.param.name); });

TEST(AppShellDelegateTest, WakeRecordsTheGapRedrawsAndRefreshesAfterReturning)
{
    DelegateRig rig(true);
    rig.delegate->handleWake(0s);
    // Compared before the event loop gets a turn: these three steps run inside handleWake, the
    // shift comes before the redraw, and a zero gap is still recorded.
    EXPECT_EQ(joined(rig.steps), "shift:0,relayout,onWake")
        << "the refreshes start only after the call returns";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return rig.steps.size() == 5; }));
    EXPECT_EQ(joined(rig.steps), "shift:0,relayout,onWake,roster,status");
}

struct LaunchCase
{
    const char *name;
    QStringList arguments;
    bool hostingMode;
    Policy expectedPolicy;
};

class LaunchPolicy : public testing::TestWithParam<LaunchCase>
{
};

// The cases hold both conditions together and each one alone; the argument without the preference,
// or the preference without the argument, has to give Regular.
TEST_P(LaunchPolicy, BackgroundHostOnlyWithTheArgumentAndThePreference)
{
    DelegateRig rig;
    rig.defaults.setValue(AppPreferences::hostingModeKey, GetParam().hostingMode);
    rig.launch(GetParam().arguments);
    EXPECT_EQ(rig.delegate->activationPolicy(), GetParam().expectedPolicy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchPolicy,
    testing::Values(LaunchCase {"HostingLaunchWithHostingMode",
                                {QStringLiteral("tallowin"), QStringLiteral("--hosting-launch")},
                                true,
                                Policy::Accessory},
                    LaunchCase {"HostingLaunchWithoutHostingMode",
                                {QStringLiteral("tallowin"), QStringLiteral("--hosting-launch")},
                                false,
                                Policy::Regular},
                    LaunchCase {"PlainLaunchWithHostingMode",
                                {QStringLiteral("tallowin")},
                                true,
                                Policy::Regular}),
    [](const testing::TestParamInfo<LaunchCase> &info) { return std::string(info.param.name); });

// The start the desktop makes at login from the autostart entry the hosting switch wrote.
TEST(AppShellDelegateTest, TheLoginItemsStartRunsWithoutAWindowWhileHostingIsOn)
{
    // The autostart folder lies under the test home, so enabling the item leaves the login items
    // of the person running the tests alone. The entry names this test program as the one to
    // start.
    LoginItemService item({TestSupport::testHome() + QStringLiteral("/.config/autostart"),
                           QStringLiteral("com.tallowin.desktop"),
                           QCoreApplication::applicationFilePath()},
                          [](const QString &) {});
    item.setEnabled(true);
    ASSERT_EQ(item.status(), LoginItemStatus::Enabled);
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    std::optional<QStringList> arguments;
    for (const QByteArray &line : entry.readAll().split('\n')) {
        // "Exec=" has five characters, so mid(5) turns "Exec=/opt/app --flag" into "/opt/app
        // --flag". Without such a line the optional stays empty, and the assertion below ends the
        // test before it is dereferenced.
        if (line.startsWith("Exec="))
            arguments = desktopEntryExecArguments(QString::fromUtf8(line.mid(5)));
    }
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->first(), QCoreApplication::applicationFilePath());

    // Both passes use the arguments read from the entry, so the preference alone makes the
    // difference. It is written in each pass because the rigs name the same settings file.
    for (const bool hostingMode : {true, false}) {
        DelegateRig rig;
        rig.defaults.setValue(AppPreferences::hostingModeKey, hostingMode);
        rig.launch(*arguments);
        EXPECT_EQ(rig.delegate->activationPolicy(),
                  hostingMode ? Policy::Accessory : Policy::Regular);
        EXPECT_EQ(launchCheckAction(isHostingStart(*arguments, rig.defaults), false),
                  hostingMode ? LaunchCheckAction::RunBootstrap : LaunchCheckAction::OpenDashboard)
            << "with the preference on, the launch check opens no window";
    }
}

TEST(AppShellDelegateTest, ReopenOpensTheDashboardOnlyForAWindowlessHost)
{
    DelegateRig rig;
    rig.launch({QStringLiteral("tallowin")});
    rig.delegate->handleReopen(false);
    rig.delegate->handleReopen(true);
    // Processing events first means that a request queued for a later turn would also break the
    // expectation that a regular app opens nothing for either value.
    TestSupport::processEventsFor(10ms);
    EXPECT_TRUE(rig.steps.isEmpty());

    DelegateRig host;
    host.defaults.setValue(AppPreferences::hostingModeKey, true);
    host.launch({QStringLiteral("tallowin"), QStringLiteral("--hosting-launch")});
    host.delegate->handleReopen(true);
    EXPECT_TRUE(host.steps.isEmpty());
    host.delegate->handleReopen(false);
    // No events are processed in between, so the notification has to reach its observer before
    // handleReopen returns.
    EXPECT_EQ(joined(host.steps), "openDashboard");
}

TEST(AppShellDelegateTest, ARealWindowEndsTheBackgroundHostButAPaletteDoesNot)
{
    DelegateRig rig;
    rig.defaults.setValue(AppPreferences::hostingModeKey, true);
    rig.launch({QStringLiteral("tallowin"), QStringLiteral("--hosting-launch")});
    int activations = 0;
    QObject::connect(rig.delegate.get(), &AppShellDelegate::activateRequested,
                     [&] { ++activations; });

    QWindow palette;
    palette.setFlags(Qt::Tool);
    palette.show();
    // The delegate is told directly, so the test does not depend on the platform giving a window
    // focus. Only the Qt::Tool flag set above distinguishes this window from the dashboard below.
    rig.delegate->windowDidBecomeMain(&palette);
    EXPECT_EQ(rig.delegate->activationPolicy(), Policy::Accessory);

    QWindow dashboard;
    dashboard.show();
    rig.delegate->windowDidBecomeMain(&dashboard);
    // The policy has to change inside the call, while the activation signal follows from the event
    // loop; the counter is therefore still 0 here and reaches 1 only during the wait.
    EXPECT_EQ(rig.delegate->activationPolicy(), Policy::Regular);
    EXPECT_EQ(activations, 0) << "activation waits one turn";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return activations == 1; }));
}

TEST(AppShellDelegateTest, LinksAreDroppedWithoutAHostedSignIn)
{
    DelegateRig rig;
    rig.delegate->openURLs({QUrl(QStringLiteral("tallowin://callback?code=1"))});
    // A step queued for a later turn gets its chance to run before the list is checked.
    TestSupport::processEventsFor(10ms);
    EXPECT_TRUE(rig.steps.isEmpty());
}

} // namespace

} // namespace app_shell_delegate_test
