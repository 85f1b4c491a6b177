/*
 * Runs agent consoles against fake CLI programs started as real child processes, with sessions,
 * windows and attention registries wired together as one fixture. Two kinds of time are in play:
 * children and Qt events move in real time and are awaited with waitUntil, while dispatch and
 * auto-hide timing follows a manual clock that has to be advanced by hand. A typical test opens a
 * console by agent id, waits for the pane's first output, then alternates clock steps with
 * keepAlivePass and looks at the window, the registries or the fake CLI's log.
 */
#include "ui/terminal/agent_terminal_windows.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/ports/cli_catalog_source.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_exit_status.h"
#include "agents/terminal/terminal_session.h"
#include "app/shell_notifications.h"
#include "app/terminal_pane_events.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "ui/kit/dialog_center.h"
#include "ui/terminal/standalone_terminal_view.h"
#include "ui/terminal/terminal_pane_host.h"
#include "ui/terminal/terminal_view.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_console_test {

using namespace std::chrono_literals;
using Reason = TerminalConsoleVisibility::RevealReason;
using TestSupport::FakeCliFolder;

namespace {

// The agent consoles with the services the shell gives them, on a manual clock and the fake
// agent CLIs.
struct Consoles
{
    // Declaration order matters from here down: later members are built from earlier ones
    // (defaults from folder, preferences from defaults, surfaces from watch, ledger and mirror)
    // and are destroyed before them.
    FakeCliFolder fake;
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    CLICatalogSource catalog;
    TestSupport::ManualClock clock;
    RecordingMirror mirror;
    RecordingTelemetry telemetry;
    RecordingReceipts receipts;
    BugReportRecording bugReports;
    RecordingUsage usage;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    // The callback answers whether the app is quitting. It stays false here, so closing a view is
    // never treated as part of a shutdown.
    TerminalSurfaceServices surfaces {watch, ledger, mirror, [] { return false; }};
    TerminalRegistry registry;
    TerminalAttentionCenter attention {[] { return true; }};
    AgentWakeRegistry wake {clock};
    AgentAttentionRegistry agentAttention;
    ShellNotificationHub hub;
    TWDialogCenter dialogs;
    // Payloads of the agentLaunchFailed notifications, in the order they arrive.
    QList<QVariantMap> failures;
    std::unique_ptr<AgentTerminalSessions> sessions;
    // No live-state registries here: their view of the events does nothing.
    TerminalPaneEvents liveState;
    std::unique_ptr<ShellTerminalPaneEvents> events;
    std::unique_ptr<AgentTerminalWindows> windows;

    // The three owned objects depend on each other, so the order is fixed: sessions first, then
    // events, which takes *sessions, then windows. Sessions gets a callback instead of a finished
    // services value because services() dereferences events and windows, which are still null at
    // that point.
    Consoles()
    {
        sessions
            = std::make_unique<AgentTerminalSessions>([this] { return services(); }, telemetry);
        // launchRoom answers nullopt for every agent, which is why a launch failure's payload
        // carries no scope entry in these tests.
        events = std::make_unique<ShellTerminalPaneEvents>(
            hub, wake, agentAttention,
            ShellTerminalPaneEvents::Services {
                .sessions = *sessions,
                .liveState = liveState,
                .launchRoom = [](const QString &) { return std::optional<QString>(); },
                .sessionEnded = [](const std::optional<QString> &, const QString &, bool) {},
                .onAgentLaunched = [](const QString &) {},
                .workEnded = [](const QString &, WorkEndReason, std::optional<Milliseconds>) {},
            });
        // Subscribed before a console can be opened, so a CLI that fails at once cannot post its
        // failure unheard.
        hub.observe(ShellNotification::agentLaunchFailed, &hub,
                    [this](const QVariant &payload) { failures << payload.toMap(); });
        windows = std::make_unique<AgentTerminalWindows>(AgentTerminalWindows::Services {
            *sessions, registry, defaults, clock, mirror,
            [this](const TerminalLaunchRequest &request, QWidget *parent) -> QWidget * {
                // Built anew for each console from the fixture's members, so all consoles of a
                // test share one registry, one dialog centre and one set of sessions.
                StandaloneTerminalServices console {
                    .workspace = services(),
                    .surfaces = surfaces,
                    .spawnSettings =
                        [] {
                            // A fixed shell and the test home keep the person's own login shell
                            // and start-up files out of the run.
                            PaneSpawnSettings settings;
                            settings.shell = "/bin/sh";
                            settings.homeFolder = TestSupport::testHome();
                            return settings;
                        },
                    .managedWorkspaceDir = []() -> std::optional<QString> { return std::nullopt; },
                    .sessions = *sessions,
                    .dialogs = dialogs,
                    .openDashboard = [] {}};
                return new StandaloneTerminalView(request, std::move(console), parent);
            },
            [](QWidget *) {}});
    }
    // Windows go first because their views use the sessions. Sessions then go while events still
    // exists; left to member order, events would be destroyed before the sessions whose services
    // refer to it.
    ~Consoles()
    {
        windows.reset();
        sessions.reset();
    }

    // Dereferences events and windows, so it must not be called before the constructor has set
    // both or after the destructor has reset windows. The same manual clock fills both clock
    // arguments, so one advance moves them together.
    TerminalWorkspaceServices services()
    {
        return {.registry = registry,
                .runtime
                = runtimeServicesOver(clock, clock, telemetry, receipts, bugReports, mirror, usage),
                .preferences = preferences,
                .catalog = catalog,
                .attention = attention,
                .events = *events,
                .consoles = *windows,
                .looks = TerminalScreenLooks::none(),
                .toolSignedOut = [](const QString &) { return false; }};
    }

    // Hidden is the default, so a test has to reveal or toggle a console before it can be seen. A
    // second call for the same agent gives back the existing window.
    AgentConsoleWindow *open(const QString &agentId, bool startHidden = true)
    {
        TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
        request.agentID = agentId;
        request.startHidden = startHidden;
        return windows->openWindow(request);
    }
    StandaloneTerminalView *view(AgentConsoleWindow *window)
    {
        return window->findChild<StandaloneTerminalView *>();
    }
    TerminalWorkspaceModel *model(const QString &agentId)
    {
        return sessions->existingModel(agentId);
    }
    // Waits in real time until the pane is registered, has a session and has printed something,
    // which shows that its child really started. A timeout is recorded as a non-fatal failure and
    // can leave the result null, so callers that use the pane assert it first.
    TerminalRuntime *pane(const QString &agentId)
    {
        TerminalRuntime *runtime = nullptr;
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            runtime = registry.runtime(agentId);
            return runtime && runtime->session() && !runtime->reading().outputTail().isEmpty();
        }));
        return runtime;
    }

    // Keep-alive passes every 5 s of manual time until `done`.
    bool keepAliveUntil(const QString &agentId, const std::function<bool()> &done, int passes = 30)
    {
        // Each round gives the child up to 100 ms of real time to satisfy `done`, then moves the
        // manual clock by 1 s and runs one pass. The default 30 rounds therefore cover 30 s of
        // manual time in roughly 3 s of real time.
        for (int i = 0; i < passes; ++i) {
            if (TestSupport::waitUntil(done, 100ms))
                return true;
            clock.advance(1s);
            // The session may have ended meanwhile; the clock still advances, but there is nothing
            // to run a pass on.
            if (TerminalWorkspaceModel *m = model(agentId))
                m->keepAlivePass();
        }
        // The last pass may be the one that brought the result about, so it gets a check of its
        // own.
        return done();
    }
    // Reads the log the fake CLI writes, so a true result means that input reached the child and
    // was submitted, not merely queued in the app. Any submit entry counts, whatever its text.
    bool submitted(const QString &persona) const
    {
        const auto log = fake.log(persona);
        return std::any_of(log.cbegin(), log.cend(),
                           [](const auto &entry) { return entry.kind == "submit"; });
    }
    // Uses isVisibleTo(view), not isVisible(), because the console window is usually hidden in
    // these tests and isVisible() would then be false for every button. Returns null if no shown
    // button has that text.
    QAbstractButton *chip(StandaloneTerminalView *view, const QString &tabName)
    {
        for (QAbstractButton *button : view->findChildren<QAbstractButton *>()) {
            if (button->text() == tabName && button->isVisibleTo(view))
                return button;
        }
        return nullptr;
    }
};

TEST(AgentConsoleTest, AStartHiddenConsoleLaunchesItsAgentAndTypesADispatchNeverShown)
{
    Consoles c;
    // Opened under one id and looked up under another: "claude-mcp" and "claude" have to lead to
    // the same window, and the later lookups use the canonical id.
    AgentConsoleWindow *window = c.open("claude-mcp");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(c.open("claude"), window) << "one console per canonical agent";
    EXPECT_TRUE(c.windows->hasWindow("claude"));
    TerminalRuntime *pane = c.pane("claude");
    ASSERT_NE(pane, nullptr);
    pane->enqueueDispatch("summarise the open cards", false, QString("d1"));
    EXPECT_TRUE(c.keepAliveUntil("claude", [&] { return c.submitted("claude"); }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(c.windows->isVisible("claude"));
}

// A pane started with its console hidden already has the grid that console shows at its default
// size, so its CLI lays out as it will when the person opens it.
TEST(AgentConsoleTest, AHiddenPaneHasTheGridOfItsConsoleAtItsDefaultSize)
{
    Consoles c;
    AgentConsoleWindow *window = c.open("codex");
    ASSERT_NE(window, nullptr);
    TerminalRuntime *pane = c.pane("codex");
    ASSERT_NE(pane, nullptr);
    const TerminalSurface &surface = pane->session()->surface();
    // Copies the numbers while the console is still hidden. `surface` is a live reference and
    // would follow any resize, leaving nothing to compare with.
    const QSize hidden(surface.columns(), surface.rows());
    c.windows->toggle("codex");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *view = window->findChild<TerminalView *>();
    ASSERT_NE(view, nullptr);
    // A visible view wider than 100 pixels has been through layout; comparing earlier could pass
    // just because no resize had happened yet.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->isVisible() && view->width() > 100; }));
    // Lets a late resize reach the grid, so that a wrong size shows up in the comparison.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(QSize(surface.columns(), surface.rows()), hidden);
}

TEST(AgentConsoleTest, APermissionMenuMarksTheAgentEverywhereUntilItsTabIsSelected)
{
    Consoles c;
    // Set before the console opens, so the CLI has its scenario from the start.
    c.fake.setScenario("codex", "turn = permission");
    AgentConsoleWindow *window = c.open("codex");
    TerminalRuntime *pane = c.pane("codex");
    ASSERT_NE(pane, nullptr);
    StandaloneTerminalView *view = c.view(window);
    view->launchTab(TerminalProfile::Shell); // the agent's tab is no longer the selected one
    // Kept to compare by identity: gaining and losing the mark must update this button in place,
    // not replace it.
    QAbstractButton *before = c.chip(view, "Codex");
    ASSERT_NE(before, nullptr);
    pane->enqueueDispatch("delete the build folder", false, QString("d1"));
    ASSERT_TRUE(c.keepAliveUntil("codex", [&] { return pane->needsAttention(); }));
    TerminalWorkspaceModel *model = c.model("codex");
    // One request has to show in three places: the model's set of panes, the attention centre's
    // count and the per-agent registry.
    EXPECT_EQ(model->attentionPaneIDs(), QSet<QString> {pane->id()});
    EXPECT_EQ(c.attention.pendingCount(), 1);
    EXPECT_TRUE(c.agentAttention.needsAttention("codex"));
    QAbstractButton *codexChip = c.chip(view, "Codex");
    EXPECT_EQ(codexChip, before) << "the mark changes the chip, not which chip";
    ASSERT_NE(codexChip, nullptr);
    EXPECT_EQ(codexChip->accessibleName(), QString("Codex console, needs a response"));
    EXPECT_FALSE(codexChip->icon().isNull());

    // click() acts on the button directly, so the console can stay hidden. Selecting the tab
    // clears the mark in all three places although the permission menu has not been answered.
    codexChip->click();
    TestSupport::processEventsFor(5ms);
    EXPECT_FALSE(pane->needsAttention());
    EXPECT_FALSE(c.agentAttention.needsAttention("codex"));
    EXPECT_EQ(c.attention.pendingCount(), 0);
    EXPECT_EQ(c.chip(view, "Codex"), before) << "selecting its tab keeps the chip too";
    EXPECT_EQ(c.chip(view, "Codex")->accessibleName(), QString("Codex console"));
}

TEST(AgentConsoleTest, ACommandNotFoundIsRecordedAnnouncedAndShownUntilDismissed)
{
    Consoles c;
    // 127 is the status a shell gives when it cannot find a command.
    c.fake.setScenario("cursor-agent", "start.exit = 127");
    AgentConsoleWindow *window = c.open("cursor");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !c.failures.isEmpty(); }));
    const QVariantMap posted = c.failures.first();
    EXPECT_EQ(posted.value("agentID"), QString("cursor"));
    // launchFailureMessage returns an optional; dereferencing it relies on 127 having a message.
    EXPECT_EQ(posted.value("message"), *launchFailureMessage(127));
    EXPECT_FALSE(posted.contains("scope")) << "no launch room is recorded";
    ASSERT_TRUE(c.dialogs.request());
    EXPECT_EQ(c.dialogs.request()->spec.title, QString("This agent couldn\u2019t start"));
    EXPECT_EQ(c.dialogs.request()->spec.body, *launchFailureMessage(127));
    EXPECT_FALSE(c.wake.isWaking("cursor"));

    // Ending the dialog stands for the person dismissing it, and that also removes the failure
    // from the registry, as the last check shows.
    c.dialogs.endRequest();
    TestSupport::processEventsFor(5ms);
    EXPECT_FALSE(c.dialogs.request());
    EXPECT_EQ(c.registry.launchFailure({"cursor"}), std::nullopt);
}

TEST(AgentConsoleTest, ACautionRevealOutlivesTheAppsTypingAndHidesOnceThePersonTypedAndItSettled)
{
    Consoles c;
    AgentConsoleWindow *window = c.open("claude");
    TerminalRuntime *pane = c.pane("claude");
    ASSERT_NE(pane, nullptr);
    c.windows->reveal("claude", Reason::Caution);
    EXPECT_TRUE(window->isVisible());
    pane->enqueueDispatch("run the tests", false, QString("d1"));
    ASSERT_TRUE(c.keepAliveUntil("claude", [&] { return c.submitted("claude"); }));
    // Well beyond the 4 s quiet period, so what still keeps the console open is that the person
    // has not typed.
    c.clock.advance(10s);
    c.model("claude")->keepAlivePass();
    EXPECT_TRUE(window->isVisible()) << "the app's own typing is no reason to hide";

    // Goes in as the person's own input, unlike the dispatch above, and so meets the first of the
    // two conditions for hiding.
    pane->session()->sendTextFromUser("y", Qt::NoModifier);
    TestSupport::processEventsFor(50ms);
    c.clock.advance(3s);
    c.model("claude")->keepAlivePass();
    EXPECT_TRUE(window->isVisible()) << "the pane was active less than 4 s ago";
    // 3 s + 2 s makes 5 s since the last input, past the 4 s limit, so the next pass hides the
    // console.
    c.clock.advance(2s);
    c.model("claude")->keepAlivePass();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(c.windows->hasWindow("claude"));
}

TEST(AgentConsoleTest, AReattachRevealHidesByItselfAndTheCloseButtonOnlyHides)
{
    Consoles c;
    AgentConsoleWindow *window = c.open("claude");
    ASSERT_NE(c.pane("claude"), nullptr);
    c.windows->reveal("claude", Reason::Reattach);
    EXPECT_TRUE(window->isVisible());
    // No typing is needed for this reason: one pass after 5 s is enough, where a caution reveal
    // would have stayed.
    c.clock.advance(5s);
    c.model("claude")->keepAlivePass();
    EXPECT_FALSE(window->isVisible());

    c.windows->toggle("claude");
    EXPECT_TRUE(window->isVisible());
    // Twice the time that hid the reattach reveal, to show that a console the person toggled open
    // is left alone.
    c.clock.advance(10s);
    c.model("claude")->keepAlivePass();
    EXPECT_TRUE(window->isVisible()) << "a toggled console has no reveal record";
    window->close();
    EXPECT_TRUE(c.windows->hasWindow("claude"));
    EXPECT_FALSE(c.windows->isVisible("claude"));
    EXPECT_EQ(c.registry.liveAgentIDs(), QSet<QString> {"claude"}) << "closing never ends it";
}

TEST(AgentConsoleTest, AConsoleRebuiltAfterItsSessionEndedTakesItsSavedFrame)
{
    Consoles c;
    AgentConsoleWindow *first = c.open("codex");
    ASSERT_NE(c.pane("codex"), nullptr);
    c.windows->toggle("codex");
    first->setGeometry(140, 120, 900, 600);
    // Read back instead of repeating the numbers, since the platform may adjust the requested
    // frame.
    const QRect saved = first->geometry();
    // Becomes null when the window is deleted, so the test can watch for that without keeping a
    // dangling pointer.
    QPointer<AgentConsoleWindow> old(first);
    EXPECT_EQ(c.model("codex")->terminate("codex", "deliberate stop"), 1);
    // The session must be gone before the console is opened again, or the test would not be
    // exercising a rebuild.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !c.sessions->hasSession("codex"); }));

    AgentConsoleWindow *rebuilt = c.open("codex");
    // The old window may be deleted already; data() is then null and the comparison is still
    // valid.
    EXPECT_NE(rebuilt, old.data());
    EXPECT_EQ(rebuilt->geometry(), saved);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !old; })) << "the old window really closes";
    EXPECT_NE(c.pane("codex"), nullptr) << "the rebuilt console launches the agent again";
}

} // namespace

} // namespace agent_console_test
