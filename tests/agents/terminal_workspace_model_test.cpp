/*
 * Drives a terminal workspace model through launches, tab changes, attention marks, child exits
 * and retirement, and compares what it reports with expected text. A fixture builds the model over
 * recording doubles and a manual clock, so a test sets preferences or the catalog, launches or
 * starts a pane, moves time on and then reads the recorded lines. Tests that need a running child
 * also set up a folder of fake command-line tools before the fixture. The rest read the launched
 * runtime, or change its state by hand, without starting a process.
 */
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_exit_status.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "fixed_cli_catalog.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_workspace_model_test {

using namespace std::chrono_literals;
using TestSupport::FakeCliFolder;

namespace {

// Turns pane callbacks into short text lines in one shared list, so a test can compare both what
// was reported and in which order. Booleans are written as 1 or 0.
struct RecordedEvents : TerminalPaneEvents
{
    QStringList lines;
    QList<TerminalAttention::Need> needs;
    void launchFailed(const QString &agentId, const QString &message) override
    {
        lines << "failed " + agentId + ": " + message;
    }
    // The need goes into its own list and stays out of the text line, so tests that compare lines
    // don't depend on it.
    void attentionChanged(const QString &agentId, const QString &paneId, bool on,
                          TerminalAttention::Need need) override
    {
        Q_UNUSED(paneId)
        lines << QString("attention %1 %2").arg(agentId).arg(on);
        needs << need;
    }
    void agentPaneExited(const QString &agentId, TerminalProfile, const std::optional<QString> &,
                         bool stillLive) override
    {
        lines << QString("exited %1 live=%2").arg(agentId).arg(stillLive);
    }
    void agentLeft(const QString &agentId) override { lines << "left " + agentId; }
    void agentEnded(const QString &agentId, const PaneEnd &end) override
    {
        lines
            << QString("ended %1 before=%2: %3").arg(agentId).arg(end.beforeReady).arg(end.reason);
    }
    // A missing queue time is written as -1, which keeps it apart from a real time of 0 ms. The
    // reason appears as the number of its enum value.
    void workingChanged(const QString &agentId, const QString &, bool working, WorkEndReason reason,
                        const std::optional<QString> &,
                        std::optional<Milliseconds> queuedAt) override
    {
        lines << QString("working %1 %2 reason=%3 queuedAt=%4")
                     .arg(agentId)
                     .arg(working)
                     .arg(int(reason))
                     .arg(queuedAt ? qint64(queuedAt->count()) : -1);
    }
    // The argument is put into a regular expression, so it may hold alternatives such as
    // "exited|left". The filter keeps the recorded order, so comparing its result also checks the
    // sequence of events.
    QStringList matching(const QString &prefix) const
    {
        return lines.filter(QRegularExpression("^" + prefix));
    }
    // Gives the same answer whichever agent is asked about. It is empty until a test sets
    // turnStart.
    std::optional<QDateTime> workingSince(const QString &, const QDateTime &) const override
    {
        return turnStart;
    }
    std::optional<QDateTime> turnStart;
};

// Who wants the panes' screens: asked at each pass, given a screen only while it wants one.
struct RecordingLooks final : TerminalScreenLooks
{
    bool wants = false;
    // Mutable because shouldLook is const and still has to record who asked.
    mutable QList<std::pair<QString, std::optional<QDateTime>>> asked;
    QList<std::pair<QString, QString>> looks;
    bool shouldLook(const QString &agentId, const std::optional<QDateTime> &since,
                    const QDateTime &) const override
    {
        asked.append({agentId, since});
        return wants;
    }
    void look(const QString &agentId, const QString &screen, const std::optional<QDateTime> &,
              const QDateTime &) override
    {
        looks.append({agentId, screen});
    }
};

// A model on a manual clock with recorded pane events and preferences in a temporary file.
struct Workspace
{
    // The folder comes first because the defaults file lies inside it, and the preferences are
    // built on those defaults. Members are constructed in declaration order, so these three lines
    // must keep theirs.
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    TestSupport::ManualClock clock;
    RecordingTelemetry telemetry;
    RecordingReceipts receipts;
    BugReportRecording bugReports;
    RecordingMirror mirror;
    RecordingUsage usage;
    TerminalRegistry registry;
    TerminalAttentionCenter attention {[] { return true; }};
    RecordedEvents events;
    RecordingLooks looks;
    FixedCLICatalog catalog;
    TerminalConsoleVisibility consoles;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    // What the tools' status commands say of their sign-in.
    bool signedOut = false;
    // Declared last so that it is destroyed first: the model works with the recorders, clock and
    // registry above, which must still exist while it shuts down its panes.
    std::unique_ptr<TerminalWorkspaceModel> model;

    Workspace()
    {
        // The sign-in callback captures this and reads signedOut at each call, so a test can
        // change the flag after the model is built. The fixture must therefore stay at one
        // address.
        TerminalWorkspaceServices services {
            .registry = registry,
            .runtime
            = runtimeServicesOver(clock, clock, telemetry, receipts, bugReports, mirror, usage),
            .preferences = preferences,
            .catalog = catalog,
            .attention = attention,
            .events = events,
            .consoles = consoles,
            .looks = looks,
            .toolSignedOut = [this](const QString &) { return signedOut; }};
        model = std::make_unique<TerminalWorkspaceModel>(TestSupport::testHome(),
                                                         std::move(services));
    }

    // Stops before the pane gets a tab or a child process. That is enough to look at the queued
    // input, the command line or the launch notice, and a test that needs a tab adds it itself.
    TerminalRuntime *launch(TerminalProfile profile, const QString &objective = {},
                            std::optional<QString> agentId = {})
    {
        const TerminalPane pane = model->launch(profile, {}, {}, objective, agentId, {});
        return model->runtime(pane.id);
    }

    // Launches a pane into its own tab and starts its child.
    TerminalRuntime *start(TerminalProfile profile, std::optional<QString> agentId = {},
                           const QString &objective = {})
    {
        const TerminalPane pane = model->launch(profile, {}, {}, objective, agentId, {});
        model->addTab(pane.title, pane);
        TerminalRuntime *runtime = model->runtime(pane.id);
        // A fixed shell and the test home keep the result independent of the login shell and home
        // folder of whoever runs the tests.
        PaneSpawnSettings settings;
        settings.shell = QStringLiteral("/bin/sh");
        settings.homeFolder = TestSupport::testHome();
        // An EXPECT rather than an ASSERT, because GoogleTest's fatal assertions can't be used in
        // a function that returns a value. After a failure the runtime is still returned and the
        // test goes on.
        EXPECT_TRUE(ensurePaneSession(*runtime, settings, watch, ledger, mirror));
        return runtime;
    }

    // Runs keep-alive passes (every 5 s of manual time) until `done` or `passes` ran.
    bool keepAliveUntil(const std::function<bool()> &done, int passes = 40)
    {
        // The condition is checked before the clock moves, so one that already holds costs no
        // manual time. Real waiting lets the child and the event loop work between passes. The
        // default 40 passes cover 200 s of manual time in about 6 s of real waiting at most.
        for (int i = 0; i < passes; ++i) {
            if (TestSupport::waitUntil(done, 150ms))
                return true;
            clock.advance(TerminalWorkspaceModel::keepAliveInterval);
        }
        // The last advance has had no wait after it yet, so its effects get this longer one.
        return TestSupport::waitUntil(done, 2s);
    }
};

// An id is "pane_" and eight upper-case hex digits, and two launches must differ.
TEST(WorkspaceModelLaunchTest, PanesGetFreshIdsAndTheShellGetsItsObjectiveOnlyWhenNotBlank)
{
    Workspace w;
    const TerminalPane first = w.model->launch(TerminalProfile::Shell, {}, {}, {}, {}, {});
    const TerminalPane second = w.model->launch(TerminalProfile::Shell, {}, {}, {}, {}, {});
    const QRegularExpression form("^pane_[0-9A-F]{8}$");
    EXPECT_TRUE(form.match(first.id).hasMatch()) << first.id.toStdString();
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.title, QString("Shell"));

    // The objective keeps its leading spaces and gains a line end, so "  ls -la" is queued as "
    // ls -la\r\n". One made of white space alone queues nothing, which spares the shell an empty
    // command.
    EXPECT_EQ(w.launch(TerminalProfile::Shell, "  ls -la")->pending(),
              QStringList {"  ls -la\r\n"});
    EXPECT_TRUE(w.launch(TerminalProfile::Shell, " \n \t")->pending().isEmpty());
}

// One launch with some stored memory switches. A key left out of the list stays unset in the
// defaults, which is a different case from storing true.
struct MemoryCase
{
    const char *name;
    TerminalProfile profile;
    QList<QPair<const char *, bool>> switches;
    const char *providerFlags; // expected in the command line, "" for none
};

class WorkspaceModelMemoryTest : public ::testing::TestWithParam<MemoryCase>
{
};

TEST_P(WorkspaceModelMemoryTest, ProviderMemorySwitchesBecomeCodexFlags)
{
    Workspace w;
    // The model already exists when the switches are stored, so this also shows that a launch sees
    // values written after construction.
    for (const auto &[key, on] : GetParam().switches)
        w.defaults.setValue(QString::fromLatin1(key), on);
    const std::optional<QString> command = w.launch(GetParam().profile)->execCommand();
    ASSERT_TRUE(command);
    // An empty expectation is a check too: the command must not mention memories at all. Otherwise
    // the flags must appear as one unbroken run, in the order given.
    const QString flags = QString::fromLatin1(GetParam().providerFlags);
    if (flags.isEmpty())
        EXPECT_FALSE(command->contains("memories")) << command->toStdString();
    else
        EXPECT_TRUE(command->contains(flags)) << command->toStdString();
}

// With both Codex switches off, three settings are expected in a row, the last turning the whole
// feature off. Turning the Claude switch off adds no such flag to Claude's command line. The case
// names become part of the test names, so they must be unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceModelMemoryTest,
    ::testing::Values(
        MemoryCase {"CodexBothOff",
                    *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                    {{"tallowin.prefs.providerMemory.codex.read", false},
                     {"tallowin.prefs.providerMemory.codex.write", false}},
                    "-c memories.use_memories=false -c memories.generate_memories=false -c "
                    "features.memories=false"},
        MemoryCase {"CodexWriteOff",
                    *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                    {{"tallowin.prefs.providerMemory.codex.write", false}},
                    "-c memories.generate_memories=false"},
        MemoryCase {"ClaudeOff",
                    *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                    {{"tallowin.prefs.providerMemory.claude", false}},
                    ""},
        MemoryCase {
            "NothingStored", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WorkspaceModelLaunchTest, RefusedExtraFlagsAreDroppedAndTheCatalogSpecIsUsed)
{
    Workspace w;
    w.defaults.setValue("tallowin.prefs.launchFlags.codex", "--verbose --ask-for-approval never");
    // One refused flag drops the whole stored text: "--verbose" would be accepted alone, as the
    // second half shows, but goes with "--ask-for-approval never". The notice quotes just the
    // refused part.
    const std::optional<QString> command
        = w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("codex")))->execCommand();
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->startsWith("codex")) << command->toStdString();
    EXPECT_FALSE(command->contains("--verbose")) << command->toStdString();
    EXPECT_EQ(w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("codex")))->launchNotice(),
              "Started without your extra launch flags (--ask-for-approval never): they would "
              "turn off the agent\u2019s sandbox or approvals. You can change them in Settings.")
        << "the person is told on the pane, not only in the log";

    // The same "--verbose" by itself reaches the command line, and a launch with nothing refused
    // has no notice rather than an empty one.
    w.defaults.setValue("tallowin.prefs.launchFlags.codex", "--verbose");
    TerminalRuntime *clean = w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("codex")));
    EXPECT_TRUE(clean->execCommand()->contains("--verbose"));
    EXPECT_EQ(clean->launchNotice(), std::nullopt);

    // The flag exists in no built-in spec, so finding it in the command proves that the catalog
    // entry was used.
    LaunchSpec spec = LaunchSpec::bundledDefault("codex");
    spec.builtInFlags = {"--from-catalog"};
    w.catalog.setKinds({{"codex", CLICatalogKind {{}, {}, spec}}});
    EXPECT_TRUE(w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("codex")))
                    ->execCommand()
                    ->contains("--from-catalog"));
    // An entry without launch settings falls back to the built-in ones.
    w.catalog.setKinds({{"codex", CLICatalogKind {}}});
    EXPECT_FALSE(w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("codex")))
                     ->execCommand()
                     ->contains("--from-catalog"));
}

// Opening the first shell tab also selects it and focuses its pane, yet reports a single change.
// The second call finds a tab and does nothing, so the counter stays at 1.
TEST(WorkspaceModelTabsTest, ShellTabRestoredPanesAndSelection)
{
    Workspace w;
    int changes = 0;
    w.model->onChange = [&](const TerminalDockLayout &) { ++changes; };
    w.model->openShellTabIfEmpty();
    ASSERT_EQ(w.model->dock().tabs.size(), 1);
    const TerminalTab shell = w.model->dock().tabs.first();
    EXPECT_EQ(shell.name, QString("Shell"));
    EXPECT_EQ(w.model->dock().selectedTabID, shell.id);
    EXPECT_EQ(w.model->focusedPaneID(), shell.panes.first().id);
    w.model->openShellTabIfEmpty();
    EXPECT_EQ(w.model->dock().tabs.size(), 1);
    EXPECT_EQ(changes, 1);

    // Asking for an unknown id with a title creates the runtime. Asking again returns the same
    // object and ignores the new title, so a restored pane keeps its first name.
    TerminalRuntime *restored = w.model->runtime("pane_RESTORED", "Old shell");
    EXPECT_EQ(w.model->runtime("pane_RESTORED", "Other"), restored);
    EXPECT_EQ(restored->title(), QString("Old shell"));

    // An id without a tab is stored as the selection as it stands, and the focused pane becomes
    // empty instead of staying on the old tab.
    w.model->selectTab("tab_MISSING");
    EXPECT_EQ(w.model->dock().selectedTabID, QString("tab_MISSING"));
    EXPECT_EQ(w.model->focusedPaneID(), std::nullopt);
}

// The pane was launched without an agent id and is filed under "claude", where "claude-code" finds
// it too. The shell counts as no agent. Ending an agent without panes returns 0.
TEST(WorkspaceModelRuntimesTest, AgentIdsFoldToOneCanonicalAgent)
{
    Workspace w;
    TerminalRuntime *claude = w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    w.launch(TerminalProfile::Shell);
    EXPECT_EQ(w.model->runtimesForAgent("claude-code"), QList<TerminalRuntime *> {claude});
    EXPECT_EQ(w.model->agentIDs(), QSet<QString> {"claude"});
    EXPECT_EQ(w.model->terminate("codex", "deliberate stop"), 0);
}

TEST(WorkspaceModelPaneTest, KeepAliveTypesTheDispatchOnceTheCliIsReady)
{
    FakeCliFolder fake;
    Workspace w;
    TerminalRuntime *pane = w.start(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    // The text is queued straight after the child starts, before anything shows that it can take
    // input. The submit entry in the fake tool's log proves that the text was typed and sent, not
    // merely queued.
    pane->enqueueDispatch("please look at the failing build", false, QString("d1"));
    EXPECT_TRUE(w.keepAliveUntil([&] {
        for (const auto &entry : fake.log("claude")) {
            if (entry.kind == "submit")
                return true;
        }
        return false;
    }));
}

// The shell runs beside the agent pane to show that a pass leaves it out. While looks are
// unwanted, passes must ask and still hand over no screen.
TEST(WorkspaceModelPaneTest, AnAgentPaneOffersItsScreenOnlyWhileALookIsWanted)
{
    FakeCliFolder fake;
    Workspace w;
    w.events.turnStart = w.clock.now().addSecs(-30);
    TerminalRuntime *pane = w.start(*TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                    QString("claude-reviewer"));
    w.start(TerminalProfile::Shell);
    // Waiting for two questions shows that the model asks again on a later pass instead of
    // remembering the first refusal.
    ASSERT_TRUE(w.keepAliveUntil([&] { return w.looks.asked.size() >= 2; }));
    EXPECT_TRUE(w.looks.looks.isEmpty());
    for (const auto &[agent, since] : std::as_const(w.looks.asked)) {
        EXPECT_EQ(agent, "claude-reviewer") << "the shell is never asked";
        EXPECT_EQ(since, w.events.turnStart);
    }
    // The screen must hold visible text before a look is wanted, or the comparison below could
    // pass on a blank one.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return pane->reading().screenText() && !pane->reading().screenText()->trimmed().isEmpty();
    }));
    w.looks.wants = true;
    ASSERT_TRUE(w.keepAliveUntil([&] { return !w.looks.looks.isEmpty(); }));
    const auto &[agent, screen] = w.looks.looks.front();
    EXPECT_EQ(agent, "claude-reviewer");
    EXPECT_FALSE(screen.contains(QChar(0)));
    // Empty cells can come as null characters. The screen handed over has spaces in their place,
    // so the same replacement is made on the expected side.
    EXPECT_EQ(screen, pane->reading().screenText()->replace(QChar(0), QLatin1Char(' ')));
}

TEST(WorkspaceModelPaneTest, CommandNotFoundRecordsTheFailureAndLeavesItsTab)
{
    FakeCliFolder fake;
    fake.setScenario("codex", "start.exit = 127");
    Workspace w;
    TerminalRuntime *pane = w.start(*TerminalProfiles::fromRawValue(QStringLiteral("codex")));
    // The id is copied now because the runtime is gone once the failure is handled, and the
    // pointer must not be used after that.
    const QString paneId = pane->id();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return w.model->lastLaunchFailure().has_value(); }));
    const auto failure = *w.model->lastLaunchFailure();
    EXPECT_EQ(failure.agentID, QString("codex"));
    EXPECT_EQ(failure.title, QString("Codex"));
    EXPECT_EQ(failure.message, *launchFailureMessage(127));
    EXPECT_TRUE(w.model->dock().tabs.isEmpty());
    EXPECT_EQ(w.model->runtime(paneId), nullptr);
    EXPECT_EQ(w.model->focusedPaneID(), std::nullopt);
    // The order matters: the failure is told first, then the exit, then that the agent has left.
    // The exit says live=0 because this was the agent's one pane.
    EXPECT_EQ(w.events.matching("failed|exited|left"),
              (QStringList {"failed codex: " + *launchFailureMessage(127), "exited codex live=0",
                            "left codex"}));
    // Nobody asked it to end: its agent hears how.
    EXPECT_EQ(w.events.matching("ended"),
              QStringList {"ended codex before=1: " + *launchFailureMessage(127)});
}

// The objective is typed into the shell and makes it exit with the status that means "command not
// found" for an agent's tool. For a shell that is an ordinary end: its tab closes and no pane
// event is sent.
TEST(WorkspaceModelPaneTest, AShellThatExitsWith127RecordsNoFailure)
{
    Workspace w;
    w.start(TerminalProfile::Shell, std::nullopt, "exit 127");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return w.model->dock().tabs.isEmpty(); }));
    EXPECT_EQ(w.model->lastLaunchFailure(), std::nullopt);
    EXPECT_TRUE(w.events.lines.isEmpty());
}

TEST(WorkspaceModelPaneTest, AttentionIsMarkedOnceAndClearedBySelectingTheTab)
{
    Workspace w;
    TerminalRuntime *pane = w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    w.model->addTab("Claude", {pane->id(), std::nullopt, "Claude"});
    const QString tab = w.model->dock().tabs.first().id;
    // The second, identical call must add neither a pending entry nor an event, so the recorded
    // lines hold one mark and one clearing.
    pane->reading().setNeedsAttention(true, TerminalAttention::AttentionSource::External);
    pane->reading().setNeedsAttention(true, TerminalAttention::AttentionSource::External);
    EXPECT_EQ(w.model->attentionPaneIDs(), QSet<QString> {pane->id()});
    EXPECT_TRUE(w.model->anyNeedsAttention(w.model->dock().tabs.first().panes));
    EXPECT_EQ(w.attention.pendingCount(), 1);
    w.model->selectTab(tab);
    EXPECT_TRUE(w.model->attentionPaneIDs().isEmpty());
    EXPECT_FALSE(pane->needsAttention());
    EXPECT_EQ(w.attention.pendingCount(), 0);
    EXPECT_EQ(w.events.matching("attention"),
              (QStringList {"attention claude 1", "attention claude 0"}));
}

// The person opening a pane that waits for a sign-in has not signed in: its mark stays, and what
// it waits for went to the registries with it.
TEST(WorkspaceModelPaneTest, OpeningAPaneThatWaitsForASignInLeavesItsMark)
{
    Workspace w;
    // Set before the mark is raised, because the sign-in state decides which need the mark
    // carries.
    w.signedOut = true;
    TerminalRuntime *pane = w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    w.model->addTab("Claude", {pane->id(), std::nullopt, "Claude"});
    pane->reading().setNeedsAttention(true, TerminalAttention::AttentionSource::Heuristic);
    EXPECT_EQ(pane->reading().attentionNeed(), TerminalAttention::Need::SignIn);
    ASSERT_FALSE(w.events.needs.isEmpty());
    EXPECT_EQ(w.events.needs.last(), TerminalAttention::Need::SignIn);
    w.model->selectTab(w.model->dock().tabs.first().id);
    // The result is 1 although the mark stays, so it must not be read as the number of marks
    // removed. No "attention claude 0" line may follow either.
    EXPECT_EQ(w.model->clearAttention("claude"), 1);
    EXPECT_TRUE(pane->needsAttention());
    EXPECT_EQ(w.events.matching("attention"), QStringList {"attention claude 1"});
}

TEST(WorkspaceModelPaneTest, TerminatedPaneLeavesItsTabAndItsExitIsStillHandled)
{
    FakeCliFolder fake;
    Workspace w;
    // This shell tab stays behind when the agent's pane goes, so there is a tab for the focus to
    // fall back to.
    w.model->openShellTabIfEmpty();
    TerminalRuntime *pane = w.start(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !pane->reading().outputTail().isEmpty(); }, 5s));
    // "claude-mcp" folds to the same agent as "claude". The pane leaves the dock at once, but its
    // runtime is kept as retiring until the child exits, which is why the pointer can still be
    // read on the next line.
    EXPECT_EQ(w.model->terminate("claude-mcp", "deliberate stop"), 1);
    EXPECT_EQ(pane->terminationCause(), QString("deliberate stop"));
    EXPECT_EQ(w.model->dock().tabs.size(), 1);
    EXPECT_EQ(w.model->focusedPaneID(), w.model->dock().tabs.first().panes.first().id);
    EXPECT_EQ(w.model->retiringCount(), 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return w.model->retiringCount() == 0; }, 5s));
    EXPECT_EQ(w.events.matching("exited|left"),
              (QStringList {"exited claude live=0", "left claude"}));
    // An end that was asked for is reported as an exit and a leaving, without the ended event that
    // tells an agent its tool stopped unexpectedly.
    EXPECT_TRUE(w.events.matching("ended").isEmpty()) << "asked to end, it did not end by itself";
    EXPECT_FALSE(w.mirror.has("retire-timeout"));
}

TEST(WorkspaceModelPaneTest, ACliThatIgnoresTerminateIsKilledAtTheRetirementTimeout)
{
    FakeCliFolder fake;
    fake.setScenario("codex", "start.ignore_hangup = on");
    Workspace w;
    TerminalRuntime *pane = w.start(*TerminalProfiles::fromRawValue(QStringLiteral("codex")));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !pane->reading().outputTail().isEmpty(); }, 5s));
    // The guarded pointer becomes null if the session is deleted, so the waits below can ask about
    // it without touching a dead object.
    const QPointer<TerminalSession> session = pane->session();
    w.model->terminate("codex", "restart");
    // Real time passes here while the manual clock stands still. The child ignores the request and
    // must still be running, so the later end can be put down to the timeout.
    TestSupport::processEventsFor(300ms);
    ASSERT_TRUE(session && session->isRunning());
    // Moves the manual clock by the full 60 s at once, so the forced end is tested without waiting
    // that long.
    w.clock.advance(TerminalWorkspaceModel::retireTimeout);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !session || !session->isRunning(); }, 5s));
    EXPECT_EQ(w.model->retiringCount(), 0);
    EXPECT_TRUE(w.mirror.has("retire-timeout: no exit 60s after terminate"));
}

TEST(WorkspaceModelPaneTest, TerminateAllAsksEveryRunningPaneToEnd)
{
    FakeCliFolder fake;
    Workspace w;
    TerminalRuntime *claude = w.start(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    TerminalRuntime *shell = w.start(TerminalProfile::Shell);
    // The sweep goes through the registry rather than the model, and must reach agent and shell
    // panes alike. Each keeps the given text as its cause, and the dock empties once the children
    // have exited.
    w.registry.terminateAll("app-quit sweep");
    EXPECT_EQ(claude->terminationCause(), QString("app-quit sweep"));
    EXPECT_EQ(shell->terminationCause(), QString("app-quit sweep"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return w.model->dock().tabs.isEmpty(); }, 5s));
}

TEST(WorkspaceModelPaneTest, TheEndOfATurnCarriesTheQueueHeadAndObservedIdleByDefault)
{
    Workspace w;
    TerminalRuntime *pane = w.launch(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    // No child runs, so nothing takes this entry off the queue. Its time of 1234 ms must appear on
    // both the start and the end of the turn.
    pane->appendDispatch({QString("d2"), "next", std::nullopt, {}, Milliseconds(1234)});
    Q_EMIT pane->workingStateChanged(true, std::nullopt);
    // The end is signalled without a reason, and the event must then carry the default, written as
    // 0.
    Q_EMIT pane->workingStateChanged(false, std::nullopt);
    EXPECT_EQ(w.events.matching("working"),
              (QStringList {"working claude 1 reason=0 queuedAt=1234",
                            "working claude 0 reason=0 queuedAt=1234"}));
}

} // namespace

} // namespace terminal_workspace_model_test
