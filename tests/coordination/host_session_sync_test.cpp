// This host's presence and host commands against the stand-in, on a manual clock: the grace,
// conflicts, ready announcements and the start, stop, pause and unknown commands.
#include "agent_commands_double.h"
#include "agents/agent_attention_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/session_environment.h"
#include "coordination/pipeline/workspace_host_session_sync.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "no_room_knowledge.h"
#include "quiet_roster_parts.h"
#include "realtime/local_host_presence.h"
#include "realtime/subscription_client.h"
#include "roster.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "terminal_workspace_double.h"

#include <gtest/gtest.h>

namespace host_session_sync_test {

using namespace std::chrono_literals;
using Sync = WorkspaceHostSessionSync;

// Flattens each claim to one line, agent then summary then detail, so that a test can look for an
// exact sentence. A claim without an agent or a detail leaves that part empty.
class Claims final : public BugReportRecording
{
public:
    QStringList seen;
    void recordClaim(const BugClaim &claim) override
    {
        seen << claim.agentId.value_or("") + ": " + claim.summary + " / "
                + claim.detail.value_or("");
    }
};

class InApp final : public HostedAgentResponder
{
public:
    // Agents listed here count as live without a pane. The set starts empty, so helper is not
    // running unless a test adds it before syncing.
    QSet<QString> api;
    QSet<QString> apiAgentIds() const override { return api; }
};

// The grace runs from the first reconcile that misses the agent, not from when it was last seen.
// Claude is first missed at 30 s, so it stays reported until 30 + 75 = 105: still there at 90 and
// gone at 120. Counted from t0 it would already be gone at 90.
TEST(HostPresenceStateTest, AVanishedAgentStaysSeventyFiveSecondsAStoppedOneGoesAtOnce)
{
    HostPresenceState presence;
    Claims claims;
    const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(presence.reconcile({"claude", "codex"}, t0, &claims),
              QSet<QString>({"claude", "codex"}));
    EXPECT_EQ(claims.seen.size(), 2);
    // The mark has to be set before the reconcile that misses codex, because it is what skips the
    // grace. It is used up when the agent is dropped, which is why the set is empty at the end.
    presence.intentionalOffline.insert("codex");
    for (int s : {30, 60, 90}) {
        const QSet<QString> reported = presence.reconcile({}, t0.addSecs(s), &claims);
        EXPECT_EQ(reported.contains("claude"), s < 105) << s;
        EXPECT_FALSE(reported.contains("codex"));
    }
    EXPECT_TRUE(claims.seen.contains("codex: went offline — you stopped it / intentional"));
    EXPECT_FALSE(presence.reconcile({}, t0.addSecs(120), &claims).contains("claude"));
    EXPECT_TRUE(claims.seen.contains("claude: dropped offline / observed"));
    EXPECT_TRUE(presence.intentionalOffline.isEmpty());
}

// A CLI that ended by itself is not coming back like a relaunch: the next sync drops it, and
// the claim says why.
TEST(HostPresenceStateTest, AnAgentWhoseCliEndedByItselfGoesAtOnce)
{
    HostPresenceState presence;
    Claims claims;
    const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    presence.reconcile({"claude", "codex"}, t0, &claims);
    presence.endedHere.insert("claude");
    // One second is far inside the grace, so claude can be missing from the result just because of
    // its endedHere mark. Codex vanishes in the same call without a mark and serves as the
    // comparison.
    const QSet<QString> reported = presence.reconcile({}, t0.addSecs(1), &claims);
    EXPECT_FALSE(reported.contains("claude"));
    EXPECT_TRUE(reported.contains("codex")) << "vanished, under the grace";
    EXPECT_TRUE(claims.seen.contains("claude: went offline — its coding tool ended / ended"));
    EXPECT_TRUE(presence.endedHere.isEmpty());
}

TEST(HostPresenceStateTest, InAppAgentsAreAnnouncedAtOnceCliAgentsOnceReady)
{
    HostPresenceState presence;
    // The arguments are the in-app agents, the reported agents and, optionally, the paused ones.
    // Helper is in-app but not yet reported here, so there is nothing to announce.
    EXPECT_TRUE(presence.readyToAnnounce({"helper"}, {}).isEmpty());
    EXPECT_EQ(presence.readyToAnnounce({"helper"}, {"helper", "claude"}), QStringList {"helper"});
    // An announcement is remembered in the presence state, so the same question asked again gives
    // nothing. Calling this method therefore uses up its answer, and the caller has to act on it.
    EXPECT_TRUE(presence.readyToAnnounce({"helper"}, {"helper", "claude"}).isEmpty());
    presence.cliReady.insert("claude");
    // Paused, it waits to be announced until it is resumed.
    EXPECT_TRUE(presence.readyToAnnounce({"helper"}, {"helper", "claude"}, {"claude"}).isEmpty());
    EXPECT_EQ(presence.readyToAnnounce({"helper"}, {"helper", "claude"}), QStringList {"claude"});
}

// The fixture is the sync's host: it records what the sync asks of it.
class HostSessionSyncTest
    : public testing::Test
    , public HostSessionSyncHost
{
protected:
    void announceReady(const QString &agent) override { announced << agent; }
    void flushHeld(const QString &agent) override { flushed << agent; }
    void supervisionTick() override { ++ticks; }

    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        // The sync is handed the registry rather than the panes themselves, so the fake workspace
        // has to be registered for its panes to be found.
        registry.registerWorkspace(&panes);
        // A launch opens a pane at once but does not say that the CLI is ready; a test settles
        // that later with agentReady or reportStartFailure. The pane gets the codex profile
        // whichever agent is launched.
        commands.onLaunch = [this](const DiscussionAgent &agent, const std::optional<QString> &) {
            launched << agent.agentId;
            panes.open("p-" + agent.agentId,
                       *TerminalProfiles::fromRawValue(QStringLiteral("codex")), agent.agentId,
                       TerminalRuntimeServices::quiet(stand.clock, stand.clock));
            return true;
        };
        commands.onShutdown = [this](const DiscussionAgent &agent) { panes.close(agent.agentId); };
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        callbacks.listAgents
            = [this](QString) -> QCoro::Task<QList<DiscussionAgent>> { co_return roster; };
        directory = std::make_unique<CoordinatorDirectory>(stand.ws, callbacks, stand.clock,
                                                           noRooms.collaborators());
        // Fetches the roster through the listAgents callback, so the callback has to be set before
        // the directory is built, and the roster is loaded before a test makes its sync.
        TestSupport::runTask(directory->refreshRoster());
    }

    std::unique_ptr<Sync> makeSync()
    {
        // The values are given by position, so they must follow the order in which Dependencies
        // declares its fields. The fixture passes itself last as the host; tests keep the sync in
        // a local variable, so it is destroyed before the fixture is.
        Sync::Dependencies d {stand.ws,       "console-native:here",
                              *subscriptions, presence,
                              responder,      *directory,
                              monitor,        registry,
                              telemetry,      stand.clock,
                              commands,       pauses,
                              claims,         rosterStore,
                              local,          sessionScope,
                              *this};
        return std::make_unique<Sync>(std::move(d));
    }

    LocalCloud::Roster::Workspace &cloudRoster()
    {
        return stand.cloud->state().area<LocalCloud::Roster>().workspaces[stand.ws];
    }

    // Queues a command for this host at the stand-in (as another host would).
    QString queue(const QString &agent, const QString &action)
    {
        const QString host = cloudRoster().hosts.first().id;
        LocalCloud::Roster::Command command {"cmd_" + QString::number(++queued),
                                             host,
                                             agent,
                                             action,
                                             "requested",
                                             {},
                                             stand.clock.now()};
        cloudRoster().commands.append(command);
        return command.id;
    }

    const LocalCloud::Roster::Command &command(const QString &id)
    {
        for (const auto &c : cloudRoster().commands) {
            if (c.id == id)
                return c;
        }
        static LocalCloud::Roster::Command none;
        return none;
    }

    // Members are built in the order they are declared, and later ones use earlier ones:
    // rosterParts takes stand's clock, and rosterStore takes both. Moving stand or rosterParts
    // further down would hand out objects that are not yet constructed.
    TestSupport::StandInClient stand;
    std::unique_ptr<SubscriptionClient> subscriptions;
    HostPresenceState presence;
    InApp responder;
    // The kinds differ on purpose: codex is written with a capital here and is expected in lower
    // case among the launchable agents, and helper has the kind api and goes live through the
    // responder instead of a pane.
    QList<DiscussionAgent> roster {
        rosterAgent(
            "claude", "CLAUDE",
            {.rowId = "row-claude", .kind = "claude", .status = "online", .model = "m-claude"}),
        rosterAgent(
            "codex", "CODEX",
            {.rowId = "row-codex", .kind = "Codex", .status = "online", .model = "m-codex"}),
        rosterAgent(
            "helper", "HELPER",
            {.rowId = "row-helper", .kind = "api", .status = "online", .model = "m-helper"})};
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    CoordinatorDispatchMonitor monitor;
    FakeTerminalWorkspace panes;
    TerminalRegistry registry;
    RecordingTelemetry telemetry;
    AgentPauseRegistry pauses;
    Claims claims;
    LocalHostPresence local;
    TestSupport::QuietRosterParts rosterParts {stand.clock};
    WorkspaceRosterStore rosterStore {stand.clock, stand.clock, rosterParts.collaborators()};
    AgentSessionScope sessionScope;
    QStringList announced;
    QStringList flushed;
    QStringList launched;
    TestSupport::AgentCommandsDouble commands;
    int ticks = 0;
    int queued = 0;
};

TEST_F(HostSessionSyncTest, ASyncReportsLiveAndLaunchableAgentsAndKeepsTheLedger)
{
    panes.open("p1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude",
               TerminalRuntimeServices::quiet(stand.clock, stand.clock));
    responder.api = {"helper"};
    auto sync = makeSync();
    TestSupport::runTask(sync->syncPresenceOnce());
    ASSERT_EQ(cloudRoster().hosts.size(), 1);
    const auto &host = cloudRoster().hosts.first();
    EXPECT_EQ(QSet<QString>(host.agentIds.cbegin(), host.agentIds.cend()),
              QSet<QString>({"claude", "helper"}));
    // Three roster agents give two launchable entries. Codex is among them although it has no pane
    // and is missing from the live agents above, so launchable does not mean running.
    ASSERT_EQ(host.launchable.size(), 2);
    EXPECT_EQ(host.launchable.at(1).toObject().value("kind").toString(), "codex");
    EXPECT_TRUE(telemetry.lines.contains("[presence] synced online=[\"claude\", \"helper\"]"));
    // Claude is live too, but nothing has reported its CLI as ready, so just the in-app helper is
    // announced.
    EXPECT_EQ(announced, QStringList {"helper"});
    EXPECT_EQ(sync->hostId(), host.id);
    EXPECT_TRUE(local.hasSynced);
    EXPECT_EQ(local.liveIDs, QSet<QString>({"claude", "helper"}));
    EXPECT_EQ(ticks, 1);

    // A pane gone: reported for 75 s after the first sync that misses it, dropped after.
    panes.close("claude");
    // The first sync to miss the pane comes at 30 s, so the grace ends at 105. The sync at 90 s is
    // still inside it, and the one at 120 s drops claude.
    for (int step : {30, 30, 30, 30}) {
        stand.clock.advance(std::chrono::seconds(step));
        TestSupport::runTask(sync->syncPresenceOnce());
    }
    EXPECT_EQ(cloudRoster().hosts.first().agentIds, QStringList {"helper"});
    EXPECT_TRUE(claims.seen.contains("claude: dropped offline / observed"));
}

TEST_F(HostSessionSyncTest, CommandsEndAckedThenCompletedOrFailedWithTheirError)
{
    panes.open("p1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude",
               TerminalRuntimeServices::quiet(stand.clock, stand.clock));
    auto sync = makeSync();
    TestSupport::runTask(sync->syncPresenceOnce());
    // The five commands are queued together and handled by one processCommands call: a start of a
    // live agent, a start that must launch, a pause, an unknown action and a pause of an agent
    // that is not running. One failing must not keep the others from their own result.
    const QString live = queue("claude", "start");
    const QString launch = queue("codex", "start");
    const QString pause = queue("claude", "pause");
    const QString unknown = queue("claude", "shutdown");
    const QString notRunning = queue("helper", "pause");
    TestSupport::runTask(sync->processCommands());
    EXPECT_EQ(command(live).status, "completed");
    EXPECT_EQ(flushed, QStringList {"claude"});
    // Acked and not yet completed, because the pane is open but its CLI is not ready. The
    // command's id is kept under the agent until agentReady or reportStartFailure settles it.
    EXPECT_EQ(command(launch).status, "acked");
    EXPECT_EQ(launched, QStringList {"codex"});
    EXPECT_EQ(sync->pendingStartCommandByAgent().value("codex"), launch);
    EXPECT_EQ(command(pause).status, "completed");
    EXPECT_TRUE(pauses.paused().contains("claude"));
    EXPECT_EQ(command(unknown).status, "failed");
    EXPECT_EQ(command(unknown).error, "unknownAction(\"shutdown\")");
    // Helper is in the roster, but in this test it has neither a pane nor an entry in
    // responder.api, so there is nothing to pause.
    EXPECT_EQ(command(notRunning).error, "notRunning(\"helper\")");
    EXPECT_FALSE(sync->commandsExecuting());
    EXPECT_EQ(telemetry.phases(live),
              QList<DispatchPhase>({DispatchPhase::Queued, DispatchPhase::Responded}));

    // The launched CLI comes up: the start completes.
    sync->agentReady("codex");
    // agentReady is not awaited, so the event loop has to run until the Responded phase is
    // recorded before the command's status is read.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return telemetry.phases(launch).last() == DispatchPhase::Responded; }));
    EXPECT_EQ(command(launch).status, "completed");
    // Puts codex among the reported agents, so that the sync after the stop below has something to
    // drop.
    TestSupport::runTask(sync->syncPresenceOnce());

    // A stop ends the pane; the next sync drops the agent at once.
    const QString stop = queue("codex", "stop");
    TestSupport::runTask(sync->processCommands());
    EXPECT_EQ(command(stop).status, "completed");
    EXPECT_TRUE(panes.runtimesForAgent("codex").isEmpty());
    TestSupport::runTask(sync->syncPresenceOnce());
    EXPECT_TRUE(claims.seen.contains("codex: went offline — you stopped it / intentional"));

    // A launch that fails reports its text.
    const QString failing = queue("codex", "start");
    TestSupport::runTask(sync->processCommands());
    // The launch double opened a pane and returned true, so this start is waiting like the earlier
    // one. The failure settles it, and the text given here becomes the command's error word for
    // word.
    sync->reportStartFailure("codex", "The CLI is not installed.");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return command(failing).status == "failed"; }));
    EXPECT_EQ(command(failing).error, "The CLI is not installed.");
}

// A start from the server (a wake, another computer's start) of an agent the person paused here
// fails, saying so: only the person's Resume starts it.
TEST_F(HostSessionSyncTest, AStartOfAPausedAgentFailsAndLaunchesNothing)
{
    auto sync = makeSync();
    TestSupport::runTask(sync->syncPresenceOnce());
    pauses.setPaused("codex", true);
    const QString start = queue("codex", "start");
    TestSupport::runTask(sync->processCommands());
    // The command fails at once instead of staying acked, since no launch follows that could
    // settle it later.
    EXPECT_EQ(command(start).status, "failed");
    EXPECT_EQ(command(start).error, "paused(\"codex\")");
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(HostSessionSyncTest, AFailedSendIsLoggedAndGoingOfflineReportsNoAgent)
{
    auto sync = makeSync();
    TestSupport::runTask(sync->syncPresenceOnce());
    // No host has this id, so the send fails. The star unwraps the result of runTask, and the
    // false inside it is the answer of sendCommand.
    EXPECT_FALSE(*TestSupport::runTask(sync->sendCommand("host_missing", "codex", "stop")));
    EXPECT_TRUE(std::any_of(telemetry.lines.cbegin(), telemetry.lines.cend(), [](const QString &l) {
        // Just the start of the line is compared, because what follows is the text of the error
        // itself.
        return l.startsWith("[host-cmd] stop → host_missing/codex failed: ");
    }));
    TestSupport::runTask(sync->goOffline());
    EXPECT_TRUE(cloudRoster().hosts.first().agentIds.isEmpty());
}

// Going offline is this session's last word: a report still on its way is answered first, so
// it cannot land after the goodbye and list the agents again, and no report follows it.
TEST_F(HostSessionSyncTest, GoingOfflineWaitsForTheReportOnItsWayAndIsTheLastWord)
{
    // The open pane gives claude a reason to be reported, so the empty list at the end has to come
    // from the goodbye.
    panes.open("p1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude",
               TerminalRuntimeServices::quiet(stand.clock, stand.clock));
    auto sync = makeSync();
    const QString path = "/api/workspaces/" + stand.ws + "/agents/presence";
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(LocalCloud::Fault::held(gate).on("POST", path));
    bool reported = false;
    // The sync and the flag are passed as parameters because those are copied into the coroutine's
    // frame. Captures would live in the temporary lambda, which is gone at the end of this
    // statement while the coroutine is still suspended.
    [](Sync *s, bool *done) -> QCoro::Task<> {
        co_await s->syncPresenceOnce();
        *done = true;
    }(sync.get(), &reported);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return stand.cloud->countReceived("POST", path) == 1; }));

    bool gone = false;
    [](Sync *s, bool *done) -> QCoro::Task<> {
        co_await s->goOffline();
        *done = true;
    }(sync.get(), &gone);
    // Gives a goodbye that did not wait enough time to arrive. The count staying at 1 and the flag
    // staying false show that it is held back by the unanswered report.
    TestSupport::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(stand.cloud->countReceived("POST", path), 1) << "the goodbye waits for the answer";
    EXPECT_FALSE(gone);
    gate->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reported && gone; }));
    EXPECT_EQ(stand.cloud->countReceived("POST", path), 2);
    EXPECT_TRUE(cloudRoster().hosts.first().agentIds.isEmpty());

    // The pane still runs, yet nothing more is reported.
    TestSupport::runTask(sync->syncPresenceOnce());
    EXPECT_EQ(stand.cloud->countReceived("POST", path), 2);
    EXPECT_TRUE(cloudRoster().hosts.first().agentIds.isEmpty());
}

} // namespace host_session_sync_test
