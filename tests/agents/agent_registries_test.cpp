#include "agents/agent_attention_registry.h"
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "foundation/snapshot_file.h"

#include "manual_clock.h"
#include "quiet_pane_parts.h"
#include "task_runner.h"
#include "terminal_doubles.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_registries_test {

using namespace std::chrono_literals;

namespace {

TEST(AgentWakeRegistryTest, ASecondMarkRestartsTheThirtySecondWindowAndNotifiesOnce)
{
    TestSupport::ManualClock clock;
    AgentWakeRegistry registry(clock);
    QSignalSpy changed(&registry, &AgentWakeRegistry::changed);
    registry.markWaking("claude-mcp");
    clock.advance(20s);
    registry.markWaking("claude");
    clock.advance(29s);
    EXPECT_TRUE(registry.isWaking("claude"));
    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !registry.isWaking("claude"); }));
    EXPECT_EQ(changed.count(), 2); // marked, timed out

    registry.markWaking("codex");
    registry.clear("codex");
    registry.clear("codex");
    clock.advance(30s);
    TestSupport::processEventsFor(5ms);
    EXPECT_EQ(changed.count(), 4); // marked, cleared; the second clear and the timer are silent
}

// A launched pane wakes its agent until its CLI is ready or ends, however long that takes; an
// end by itself is kept until the agent is started or stopped again.
TEST(AgentWakeRegistryTest, ALaunchedPaneWakesItsAgentUntilItsCliIsReadyOrEnds)
{
    TestSupport::ManualClock clock;
    AgentWakeRegistry registry(clock);
    QSignalSpy changed(&registry, &AgentWakeRegistry::changed);
    registry.markWaking("claude");
    registry.markLaunched("claude");
    clock.advance(45s);
    TestSupport::processEventsFor(5ms);
    EXPECT_TRUE(registry.isWaking("claude"));
    EXPECT_EQ(changed.count(), 1);

    const PaneEnd end {true, QStringLiteral("Its coding tool ended while starting (code 1).")};
    registry.recordEnd("claude-code", end);
    EXPECT_FALSE(registry.isWaking("claude"));
    EXPECT_EQ(registry.end("claude"), end);
    registry.recordEnd("claude", end);
    EXPECT_EQ(changed.count(), 2);
    registry.markWaking("claude");
    EXPECT_EQ(registry.end("claude"), std::nullopt);
    registry.recordEnd("claude", end);
    registry.clear("claude");
    EXPECT_EQ(registry.end("claude"), std::nullopt);
    EXPECT_EQ(changed.count(), 5);
}

struct BusyCase
{
    const char *name;
    bool clearWhenOnline;
    bool onlineAtBegin;
    QList<bool> polls; // roster readings, online or not
    bool busyAfter;
};

class AgentBusyRegistryTest : public ::testing::TestWithParam<BusyCase>
{
};

TEST_P(AgentBusyRegistryTest, PresenceClearsOnlyAfterTheOppositeStateWasSeen)
{
    TestSupport::ManualClock clock;
    AgentBusyRegistry registry(clock);
    const BusyCase &c = GetParam();
    registry.begin("codex-mcp", "Shutting down\u2026", c.clearWhenOnline, c.onlineAtBegin);
    QSignalSpy changed(&registry, &AgentBusyRegistry::changed);
    for (const bool online : c.polls)
        registry.observePresence("codex", online);
    EXPECT_EQ(registry.isBusy("codex"), c.busyAfter);
    EXPECT_EQ(changed.count(), c.busyAfter ? 0 : 1); // noting the opposite state is silent
    if (c.busyAfter)
        EXPECT_EQ(registry.label("codex"), QString("Shutting down\u2026"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentBusyRegistryTest,
    ::testing::Values(
        BusyCase {"RestartBegunOnlineStaysWhileOnline", true, true, {true}, true},
        BusyCase {"RestartBegunOnlineClearsAfterOffline", true, true, {true, false, true}, false},
        BusyCase {"RestartBegunOfflineClearsAtOnline", true, false, {true}, false},
        BusyCase {"ShutdownBegunOnlineClearsAtOffline", false, true, {false}, false},
        BusyCase {
            "ShutdownBegunOfflineWaitsForOnlineThenOffline", false, false, {false, true}, true},
        BusyCase {
            "ShutdownBegunOfflineClearsAfterOnlineAndOffline", false, false, {true, false}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AgentBusyRegistryTimeoutTest, AnEntryEndsFortySecondsAfterItsBegin)
{
    TestSupport::ManualClock clock;
    AgentBusyRegistry registry(clock);
    registry.begin("claude", "Restarting\u2026", true, true);
    clock.advance(39s);
    registry.markSawOpposite("claude");
    EXPECT_TRUE(registry.isBusy("claude"));
    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !registry.isBusy("claude-code"); }));
}

TEST(AgentAttentionRegistryTest, SetsPerAgentAndTheLastClearRemovesTheEntry)
{
    AgentAttentionRegistry registry;
    QSignalSpy changed(&registry, &AgentAttentionRegistry::changed);
    registry.setNeedsAttention("claude-mcp", "pane_A", true);
    registry.setNeedsAttention("claude", "pane_A", true);
    registry.setNeedsAttention("claude", "pane_B", true);
    EXPECT_EQ(changed.count(), 2);
    registry.setNeedsAttention("claude", "pane_A", false);
    EXPECT_TRUE(registry.needsAttention("claude"));
    registry.setNeedsAttention("claude", "pane_B", false);
    registry.setNeedsAttention("claude", "pane_B", false);
    EXPECT_FALSE(registry.needsAttention("claude"));
    EXPECT_TRUE(registry.panes().isEmpty());
    EXPECT_EQ(changed.count(), 4);
}

// What an agent's panes wait for: a sign-in outranks a folder's trust, which outranks any other
// answer, which outranks an input line to empty; a pane whose need changes while raised
// notifies.
TEST(AgentAttentionRegistryTest, TheAgentsNeedIsItsPanesStrongest)
{
    using Need = TerminalAttention::Need;
    AgentAttentionRegistry registry;
    QSignalSpy changed(&registry, &AgentAttentionRegistry::changed);
    EXPECT_EQ(registry.need("claude"), std::nullopt);
    registry.setNeedsAttention("claude", "pane_A", true, Need::FolderTrust);
    registry.setNeedsAttention("claude", "pane_B", true);
    EXPECT_EQ(registry.need("claude-code"), Need::FolderTrust);
    registry.setNeedsAttention("claude", "pane_A", true, Need::FolderTrust);
    EXPECT_EQ(changed.count(), 2);
    registry.setNeedsAttention("claude", "pane_A", true, Need::SignIn);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(registry.need("claude"), Need::SignIn);
    registry.setNeedsAttention("claude", "pane_A", false);
    EXPECT_EQ(registry.need("claude"), Need::Answer);
    registry.setNeedsAttention("claude", "pane_A#input-line", true, Need::InputLine);
    EXPECT_EQ(registry.need("claude"), Need::Answer);
    registry.setNeedsAttention("claude", "pane_B", false);
    EXPECT_EQ(registry.need("claude"), Need::InputLine);
    registry.setNeedsAttention("claude", "pane_A#input-line", false);
    EXPECT_EQ(registry.need("claude"), std::nullopt);
}

TEST(AgentPauseRegistryTest, SettingTwiceNotifiesOnceAndToggleAlwaysNotifies)
{
    AgentPauseRegistry registry;
    QSignalSpy changed(&registry, &AgentPauseRegistry::changed);
    registry.setPaused("claude-mcp", true);
    registry.setPaused("claude", true);
    EXPECT_TRUE(registry.isPaused("claude"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(registry.toggle("claude"));
    EXPECT_TRUE(registry.toggle("claude"));
    EXPECT_EQ(changed.count(), 3);
    registry.setPaused("codex", false);
    EXPECT_EQ(changed.count(), 3);
}

// The pauses a new run's registry holds for the workspace.
QSet<QString> pausedIn(const QString &file, const QString &workspace)
{
    AgentPauseRegistry registry(file);
    registry.bindWorkspace(workspace);
    return registry.paused();
}

struct Sessions
{
    TestSupport::ManualClock clock;
    RecordingTelemetry telemetry;
    RecordingReceipts receipts;
    BugReportRecording bugReports;
    RecordingMirror mirror;
    RecordingUsage usage;
    TerminalRegistry registry;
    TestSupport::QuietPaneParts parts;
    QStringList forgotten;
    AgentTerminalSessions sessions {
        [this] {
            return parts.services(
                registry,
                runtimeServicesOver(clock, clock, telemetry, receipts, bugReports, mirror, usage));
        },
        telemetry, [this](const QString &id) { forgotten << id; }};
};

// A pause outlives the program: kept in its file (private to the user, gone when nobody is
// paused) and read again by the next run's registry once its workspace is bound; a file that
// does not read pauses nobody.
TEST(AgentPauseRegistryTest, APauseIsKeptInItsFileAndReadAtTheNextStart)
{
    QTemporaryDir home;
    const QString file = home.filePath("paused-agents.json");
    const QString ws = QStringLiteral("ws_quay");
    {
        AgentPauseRegistry registry(file);
        registry.bindWorkspace(ws);
        registry.setPaused("Claude-MCP", true);
        registry.toggle("codex");
        EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0);
    }
    {
        AgentPauseRegistry registry(file);
        EXPECT_TRUE(registry.paused().isEmpty()) << "no workspace bound yet";
        registry.bindWorkspace(ws);
        EXPECT_EQ(registry.paused(), (QSet<QString> {"claude", "codex"}));
        registry.setPaused("claude", false);
        registry.toggle("codex");
        EXPECT_FALSE(QFile::exists(file));
    }
    const auto pausedIn = [&](const QString &workspace) {
        AgentPauseRegistry registry(file);
        registry.bindWorkspace(workspace);
        return registry.paused();
    };
    EXPECT_TRUE(pausedIn(ws).isEmpty());
    for (const QByteArray &unreadable :
         {QByteArray("not json"), QByteArray(R"({"schemaVersion":3,"paused":["claude"]})"),
          QByteArray(R"({"schemaVersion":2,"paused":["claude"]})"),
          QByteArray(R"({"schemaVersion":2,"paused":{"ws_quay":"claude"}})"),
          QByteArray(R"({"schemaVersion":1,"paused":"claude"})")}) {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write(unreadable);
        written.close();
        EXPECT_TRUE(pausedIn(ws).isEmpty()) << unreadable.constData();
    }
}

// A pause is the workspace's it was made in: the agent of the same id in another workspace is
// not paused, and the first workspace bound again holds its own. Letting go (a road that drops
// the workspace's models) reads as no agent resumed, and keeps what the file holds.
TEST(AgentPauseRegistryTest, APauseBelongsToTheWorkspaceItWasMadeIn)
{
    QTemporaryDir home;
    const QString file = home.filePath("paused-agents.json");
    AgentPauseRegistry registry(file);
    QSignalSpy changed(&registry, &AgentPauseRegistry::changed);
    QSignalSpy resumed(&registry, &AgentPauseRegistry::resumed);
    registry.bindWorkspace(QStringLiteral("ws_a"));
    registry.setPaused("bo", true);
    registry.bindWorkspace(QStringLiteral("ws_b"));
    EXPECT_FALSE(registry.isPaused("bo"));
    registry.setPaused("ana", true);
    registry.letGo();
    EXPECT_TRUE(registry.paused().isEmpty());
    EXPECT_EQ(registry.workspaceId(), std::nullopt);
    EXPECT_EQ(resumed.count(), 0);
    registry.bindWorkspace(QStringLiteral("ws_a"));
    EXPECT_EQ(registry.paused(), QSet<QString> {"bo"});
    // Bound again, nothing changes and nothing notifies.
    const int notified = changed.count();
    registry.bindWorkspace(QStringLiteral("ws_a"));
    EXPECT_EQ(changed.count(), notified);
    EXPECT_EQ(pausedIn(file, "ws_b"), QSet<QString> {"ana"});
}

// The earlier file, one list of no workspace, is read as it was written: its pauses are the
// first bound workspace's, and the file is written again in the new shape, so they are moved
// once and another workspace bound later does not take them.
TEST(AgentPauseRegistryTest, AnEarlierFileIsTheFirstBoundWorkspacesMovedOnce)
{
    QTemporaryDir home;
    const QString file = home.filePath("paused-agents.json");
    ASSERT_TRUE(
        SnapshotFile::writeBytes(file, R"({"schemaVersion":1,"paused":["bo","Claude-MCP"]})"));
    {
        AgentPauseRegistry registry(file);
        registry.bindWorkspace(QStringLiteral("ws_a"));
        EXPECT_EQ(registry.paused(), (QSet<QString> {"bo", "claude"}));
    }
    EXPECT_EQ(SnapshotFile::read(file, "paused")->schemaVersion, 2);
    EXPECT_EQ(pausedIn(file, "ws_b"), QSet<QString> {});
    EXPECT_EQ(pausedIn(file, "ws_a"), (QSet<QString> {"bo", "claude"}));
}

TEST(AgentTerminalSessionsTest, OneModelPerAgentWhateverTheFolder)
{
    Sessions s;
    TerminalWorkspaceModel &first = s.sessions.model("claude-mcp", QString("/tmp/a"));
    EXPECT_EQ(&s.sessions.model("claude", QString("/tmp/b")), &first);
    EXPECT_EQ(first.cwd(), QString("/tmp/a"));
    s.sessions.remove("claude-code");
    EXPECT_FALSE(s.sessions.hasSession("claude"));
    EXPECT_EQ(s.forgotten, QStringList {"claude"});
}

TEST(AgentTerminalSessionsTest, TeardownWaitReturnsAtOnceWithoutAModelAndLogsAtItsDeadline)
{
    Sessions s;
    bool done = false;
    // The coroutine reads its captures through the lambda, which must outlive it.
    const auto waitFor = [&](QString agent) -> QCoro::Task<> {
        co_await s.sessions.waitForTeardown(agent, 5s);
        done = true;
    };
    waitFor("codex");
    EXPECT_TRUE(done);

    s.sessions.model("codex", std::nullopt);
    done = false;
    waitFor("codex-mcp");
    for (int i = 0; i < 49 && !done; ++i) {
        s.clock.advance(100ms);
        TestSupport::processEventsFor(1ms);
    }
    EXPECT_FALSE(done);
    s.clock.advance(100ms);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }));
    EXPECT_TRUE(s.telemetry.lines.contains("[recycle] teardown wait timed out after 5s for codex"))
        << s.telemetry.lines.join('\n').toStdString();
}

} // namespace

} // namespace agent_registries_test
