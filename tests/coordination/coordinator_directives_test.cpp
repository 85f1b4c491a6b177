// An in-app coordinator's reply carried out: which agents the agents texts name, what wake,
// stop and restart do to their panes, and the roles and cards the directives leave at the
// stand-in.
#include "coordination/delivery/agent_control_actions.h"
#include "coordination/delivery/coordinator_directives.h"

#include "agents/providers/provider_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "api/url_session_api_client.h"
#include "coordination/responders/coordinator_tool_executor.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "discussion/discussion_service.h"
#include "foundation/agent_id.h"
#include "local_cloud_server.h"
#include "no_room_knowledge.h"
#include "realtime/subscription_client.h"
#include "roster.h"
#include "task_board.h"

#include "agent_commands_double.h"
#include "generated_replies.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace coordinator_directives_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::ManualClock;
using TestSupport::runTask;

// Keeps every line for the life of the test and is not cleared between calls to `run`, so a test
// that checks the exact list or its size counts on a fresh fixture.
class RecordingTelemetry final : public DispatchTelemetrySink
{
public:
    QStringList lines;
    void diag(const QString &line) override { lines << line; }
};

// Answers list_tasks with one card and records the order of things.
class ScriptedTools final : public CoordinatorToolExecutor
{
public:
    // Must point at a list before `execute` runs, because it is dereferenced unchecked. `SetUp`
    // points it at the fixture's `events`, so tool calls, stops and launches land in one list and
    // their order can be compared.
    QStringList *events = nullptr;
    QCoro::Task<QString> execute(QString tool, QString arguments, std::optional<QString>,
                                 std::optional<QString>, ExecutionLog *) override
    {
        *events << "tool:" + tool + " " + arguments;
        if (tool == "list_tasks")
            co_return R"({"tasks":[{"title":"Fix login","status":"claimed","claimant":"kit"}]})";
        co_return R"({"message":"done"})";
    }
};

class DirectivesTest : public testing::Test
{
protected:
    // Builds from the bottom up: local cloud, its roster rows, the client, the directory, then the
    // actions. The rows have to exist before `refreshRoster` runs, since the target tests resolve
    // names against what that one fetch brought in.
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id)
                          .id;
        // Kit, Kitty and Eve are near misses for each other and for "everyone", and "ada-mcp" has
        // a display name unlike its id. The last two rows are the ones directives must leave
        // alone: "human" although its kind is claude, "nokind" because it has none.
        for (const auto &[id, name, kind] :
             QList<std::tuple<QString, QString, QString>> {{"kit", "Kit", "claude"},
                                                           {"kitty", "Kitty", "cursor"},
                                                           {"eve", "Eve", "codex"},
                                                           {"ada-mcp", "Code Reviewer", "claude"},
                                                           {"human", "Human", "claude"},
                                                           {"nokind", "Kit Two", ""}}) {
            QJsonObject row {{"id", "agt_" + id},
                             {"agent_id", id},
                             {"display_name", name},
                             {"created_at", "2026-03-01T12:00:00Z"}};
            // The field is left out altogether, not written as an empty string.
            if (!kind.isEmpty())
                row.insert("kind", kind);
            cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].agents << row;
        }
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        agents = std::make_shared<DiscussionService>(*api);
        subscriptions = std::make_unique<SubscriptionClient>(*api);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        std::shared_ptr<DiscussionService> service = agents;
        // The captured service lives in the closure, not in the coroutine's frame, so the closure
        // has to outlive any call that is still waiting on the request.
        callbacks.listAgents = [service](QString ws) -> QCoro::Task<QList<DiscussionAgent>> {
            APIResult<QList<DiscussionAgent>> listed = co_await service->listAgents(ws);
            // A failed request becomes an empty list. `refreshRoster` does not report true for an
            // empty roster, so the assertion below ends the set-up in that case.
            co_return listed ? listed.value() : QList<DiscussionAgent>();
        };
        directory = std::make_unique<CoordinatorDirectory>(workspaceId, callbacks, clock,
                                                           noRooms.collaborators());
        ASSERT_EQ(runTask(directory->refreshRoster()), true);
        registry.registerWorkspace(&panes);

        // Opens the pane before returning, so the agent counts as live as soon as the launch
        // reports success.
        commands.onLaunch = [this](const DiscussionAgent &agent, const std::optional<QString> &) {
            events << "launch:" + agent.agentId;
            openPane(agent.agentId);
            return true;
        };
        // The request is logged even when a stubborn agent keeps its pane; "stop:kit" in `events`
        // therefore proves only that the stop was asked for, and `live()` tells whether it worked.
        commands.onShutdown = [this](const DiscussionAgent &agent) {
            events << "stop:" + agent.agentId;
            if (!stubborn.contains(agent.agentId))
                closePane(agent.agentId);
        };
        auto collaborators = AgentControlActions::Collaborators::none();
        collaborators.syncPresence = [this] { ++presenceSyncs; };
        collaborators.markIntentionalOffline = [this](const QString &id) { offline << id; };
        actions = std::make_unique<AgentControlActions>(*directory, registry, monitor, providers,
                                                        telemetry, pauses, pauses, commands,
                                                        collaborators);
        // Waits on this clock pass by themselves. Without it the restart test would hang in its
        // stop window, as nothing in that test advances the clock.
        pauses.setAutoAdvance(true);
        tools.events = &events;
    }

    // Pane ids count up and are not reused, so a reopened agent can be told from one that kept its
    // pane: the first is pane_1, the next pane_2. Every pane gets the claude profile, whatever the
    // agent's kind.
    void openPane(const QString &agentId)
    {
        panes.open("pane_" + QString::number(++paneCount),
                   *TerminalProfiles::fromRawValue(QStringLiteral("claude")), agentId,
                   TerminalRuntimeServices::quiet(pauses, pauses));
    }

    void closePane(const QString &agentId) { panes.close(agentId); }

    // Runs one reply to its end and returns the text left for the reader. A task that does not
    // finish gives "(did not finish)", which no expected reply equals, so a hang shows up as a
    // failed comparison.
    QString run(const QString &reply, QStringList confirmations = {}, bool didExecute = false)
    {
        CoordinatorDirectiveServices services {workspaceId, *directory, *subscriptions,
                                               *actions,    tools,      telemetry};
        return runTask(executeDirectives(services, reply, std::nullopt, std::nullopt, confirmations,
                                         didExecute))
            .value_or("(did not finish)");
    }

    // Sorted so that expectations do not depend on the registry's order.
    QStringList live() const
    {
        QStringList ids = registry.liveAgentIds();
        ids.sort();
        return ids;
    }

    QStringList names(const QList<AgentControlActions::Target> &targets) const
    {
        QStringList all;
        for (const auto &target : targets)
            all << target.name;
        return all;
    }

    // Drives the cloud, the client and the directory, and stands still unless a test moves it.
    // `pauses` serves the panes and the actions, so a simulated stop window does not age the
    // roster.
    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    ManualClock pauses {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<URLSessionAPIClient> api;
    std::shared_ptr<DiscussionService> agents;
    std::unique_ptr<SubscriptionClient> subscriptions;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    QString workspaceId;
    FakeTerminalWorkspace panes;
    TerminalRegistry registry;
    CoordinatorDispatchMonitor monitor;
    ProviderRegistry providers;
    RecordingTelemetry telemetry;
    ScriptedTools tools;
    TestSupport::AgentCommandsDouble commands;
    std::unique_ptr<AgentControlActions> actions;
    QStringList events;
    QStringList offline;
    QSet<QString> stubborn; // agents whose pane outlives a shutdown
    int presenceSyncs = 0;
    int paneCount = 0;
};

} // namespace

struct NameCase
{
    // Becomes the test's name suffix, which GoogleTest requires to be unique and made of plain
    // letters and digits.
    const char *name;
    QString piece;
    QString displayName;
    bool names;
};

class NamesAgentTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(NamesAgentTest, ByWholeWords)
{
    EXPECT_EQ(namesAgent(GetParam().piece, GetParam().displayName), GetParam().names);
}

// The match works on whole words and in either direction: "code" is a word of "Code Reviewer", and
// "alice-2" contains the word "Alice". "Kit" is only the start of the word "Kitty", and
// "reviewer-code" has both words of "Code Reviewer" but in the wrong order.
INSTANTIATE_TEST_SUITE_P(Cases, NamesAgentTest,
                         testing::Values(NameCase {"WordOfTheName", "code", "Code Reviewer", true},
                                         NameCase {"LastWord", "code", "Claude Code", true},
                                         NameCase {"NameInsideThePiece", "alice-2", "Alice", true},
                                         NameCase {"LetterCase", "KIT", "kit", true},
                                         NameCase {"NotAPrefixOfAWord", "Kit", "Kitty", false},
                                         NameCase {"NotASubstring", "everyone", "Eve", false},
                                         NameCase {"OneLetter", "k", "Kit", false},
                                         NameCase {"RunOutOfOrder", "reviewer-code",
                                                   "Code Reviewer", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DirectivesTest, AgentsTextsNameRosterAgentsOfControllableKinds)
{
    // The word for everyone is accepted in any case and with spaces around it. Six rows exist, yet
    // only four come back, in roster order.
    EXPECT_EQ(names(actions->resolveTargets(" ALL ", std::nullopt, std::nullopt)),
              (QStringList {"Kit", "Kitty", "Eve", "Code Reviewer"}));
    // An empty text also means everyone, here less the agent named in the second argument.
    EXPECT_EQ(names(actions->resolveTargets("", QString("kit"), std::nullopt)),
              (QStringList {"Kitty", "Eve", "Code Reviewer"}));
    // The result follows the roster, not the text: Eve is written first but Kit is returned first.
    EXPECT_EQ(names(actions->resolveTargets("@eve, @Kit", std::nullopt, std::nullopt)),
              (QStringList {"Kit", "Eve"}));
    // Separators and bare @ signs name nobody. This must not be taken for the empty text, which
    // would select every agent.
    EXPECT_TRUE(actions->resolveTargets("@,, @", std::nullopt, std::nullopt).isEmpty());
    EXPECT_EQ(names(actions->resolveTargets("code", std::nullopt, std::nullopt)),
              QStringList {"Code Reviewer"});
}

TEST_F(DirectivesTest, ToolsRunFirstThenTheStopAndTheReplyCarriesBoardAndReceipt)
{
    openPane("kit");
    // Kitty is live to show that a stop for Kit does not spill over to a longer name.
    openPane("kitty");
    EXPECT_EQ(run("On it.\nCALL: list_tasks\nSTOP: Kit"),
              "On it.\n\nTask board:\n• Fix login — claimed → kit\n\n✅ shutting down Kit.");
    EXPECT_EQ(events, (QStringList {"tool:list_tasks {}", "stop:kit"}));
    EXPECT_EQ(live(), QStringList {"kitty"});
    EXPECT_EQ(offline, QStringList {"kit"});
    EXPECT_EQ(presenceSyncs, 1);
}

TEST_F(DirectivesTest, EveryoneIsNoNameForEve)
{
    openPane("eve");
    // No target means no receipt and no presence sync, and the directive line itself is still
    // removed, which leaves an empty reply.
    EXPECT_EQ(run("STOP: everyone"), "");
    EXPECT_EQ(live(), QStringList {"eve"});
    EXPECT_EQ(presenceSyncs, 0);

    // The verb may be lower case with a space before the colon. "all" resolves to four agents, but
    // the receipt names just the one that had a pane.
    EXPECT_EQ(run("Bye.\nshutdown : all"), "Bye.\n\n✅ shutting down Eve.");
    EXPECT_TRUE(live().isEmpty());
}

TEST_F(DirectivesTest, RestartBringsANewPaneUp)
{
    openPane("kit");
    EXPECT_EQ(run("RESTART: Kit"), "✅ restarting Kit.");
    EXPECT_EQ(events, (QStringList {"stop:kit", "launch:kit"}));
    EXPECT_EQ(live(), QStringList {"kit"});
    // The old pane was pane_1, so this id shows that the pane was replaced and not merely kept.
    EXPECT_EQ(panes.panes.front()->id(), "pane_2");
}

TEST_F(DirectivesTest, APaneThatOutlivesTheStopWindowIsLeftStopped)
{
    openPane("kit");
    stubborn = {"kit"};
    const QDateTime before = pauses.now();
    // With the pane still there the restart earns no receipt, and the reply has nothing else in
    // it.
    EXPECT_EQ(run("RESTART: Kit"), "");
    EXPECT_EQ(before.secsTo(pauses.now()), 5);
    EXPECT_EQ(telemetry.lines,
              QStringList {"[tool] restart kit — still live after the stop window; left stopped"});
    // No launch follows the stop; launching here would give Kit a second pane.
    EXPECT_EQ(events, QStringList {"stop:kit"});
}

TEST_F(DirectivesTest, WakeSettlesLiveAgentsAndStartsTheOthers)
{
    openPane("kit");
    // Kit is already live, so neither line launches it or mentions it, and only Eve is started and
    // confirmed.
    EXPECT_EQ(run("Waking.\nWAKE: kit, eve\nSTART: Kit"), "Waking.\n\n✅ starting Eve.");
    EXPECT_EQ(events, QStringList {"launch:eve"});
    EXPECT_EQ(live(), (QStringList {"eve", "kit"}));
}

TEST_F(DirectivesTest, AssignAndTaskLinesSetRolesAndFileACardAtTheStandIn)
{
    // The second ASSIGN has no arrow and the second TASK a blank title; both are dropped without a
    // receipt. The first TASK splits at its first bar only, so "the form | now" stays in one
    // piece.
    const QString reply = "Planning.\n\nASSIGN: @kit, eve -> Reviewer, QA\nASSIGN: kit\nTASK: "
                          "Fix login | the form | now\nTASK:  | nothing";
    EXPECT_EQ(run(reply),
              "Planning.\n\n✅ assigned reviewer, qa to Kit and Eve; created task "
              "“Fix login”.");
    const auto &rows = cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].agents;
    for (const QJsonObject &row : rows) {
        const QString id = row.value("agent_id").toString();
        // Rows that were not named must have no roles. A missing field reads as an empty array, so
        // it passes as well.
        const QJsonArray expected
            = (id == "kit" || id == "eve") ? QJsonArray {"reviewer", "qa"} : QJsonArray {};
        EXPECT_EQ(row.value("roles").toArray(), expected) << qPrintable(id);
    }
    const QList<QJsonObject> cards
        = cloud->state().area<LocalCloud::TaskBoard>().tasks(cloud->state(), workspaceId);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first().value("title").toString(), "Fix login");
    // Searches the whole card, because the test does not pin which field holds the detail.
    EXPECT_TRUE(QJsonDocument(cards.first()).toJson().contains("the form | now"));
}

TEST_F(DirectivesTest, AFailedRoleRequestIsItsOwnReceipt)
{
    // The same failure is set for PUT and for POST, so the test does not depend on which method
    // the client uses.
    cloud->faults().add(LocalCloud::Fault::status(503, "down", "Down.")
                            .on("PUT", "/api/workspaces/" + workspaceId + "/agents/eve/roles"));
    cloud->faults().add(LocalCloud::Fault::status(503, "down", "Down.")
                            .on("POST", "/api/workspaces/" + workspaceId + "/agents/eve/roles"));
    // Kit's role is set although Eve's request fails, and both outcomes share one receipt. Names
    // may be parted by a space alone.
    EXPECT_EQ(run("ASSIGN: kit eve -> qa"), "✅ assigned qa to Kit; could not assign qa to Eve.");
    ASSERT_EQ(telemetry.lines.size(), 1);
    EXPECT_TRUE(telemetry.lines.first().startsWith("[directive] assign roles to eve failed: "));
}

TEST_F(DirectivesTest, ProseAloneIsTrimmedAndAClaimWithoutActionIsWarned)
{
    EXPECT_EQ(run("\n\n  Hello.\n\nSecond paragraph.\n\n"), "Hello.\n\nSecond paragraph.");
    // The fenced block is neither carried out nor shown. What remains claims a wake that no action
    // backs, so the warning replaces the whole reply.
    EXPECT_EQ(run("```tool_code\nwake(all)\n```\nThey have been woken."), lifecycleClaimWarning);
    // The same sentence stands once the caller reports that something was executed, and the
    // confirmation passed in becomes the receipt.
    EXPECT_EQ(run("They have been woken.", {"woke Kit"}, true),
              "They have been woken.\n\n✅ woke Kit.");
    // A line naming an unknown tool is not a directive and stays in the text as written.
    EXPECT_EQ(run("CALL: no_such_tool now"), "CALL: no_such_tool now");
}

// Generated and mutated replies carried out whole, with a fixed seed, against the scripted
// tools and the stand-in: every reply is answered, only catalogue tools run, each with a JSON
// object, and no agent ever has two panes or is a row no directive may control.
TEST_F(DirectivesTest, GeneratedRepliesAreCarriedOutWithoutSurprises)
{
    TestSupport::GeneratedReplies replies(20251218);
    QElapsedTimer elapsed;
    elapsed.start();
    // Only `events` is reset; panes, roles and cards carry over, so later replies meet whatever
    // state the earlier ones left.
    for (int round = 0; round < 5000; ++round) {
        const QString reply = replies.next();
        events.clear();
        ASSERT_NE(run(reply), "(did not finish)") << qPrintable(reply);
        for (const QString &event : std::as_const(events)) {
            if (!event.startsWith("tool:"))
                continue;
            // Drops the five characters of "tool:". The tool is then the part up to the first
            // space, and the arguments are the rest, spaces included.
            const QString call = event.mid(5);
            const QString tool = call.section(u' ', 0, 0);
            ASSERT_TRUE(CoordinatorToolExecutor::catalogue().contains(tool)) << qPrintable(tool);
            // A JSON object the grammar wrote, or the line's own object passed on unchecked.
            ASSERT_TRUE(call.section(u' ', 1).startsWith(u'{')) << qPrintable(call);
        }
        const QStringList ids = registry.liveAgentIds();
        // Two panes for one agent would collapse in the set: with kit open twice it holds one id
        // against two panes.
        ASSERT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), qsizetype(panes.panes.size()));
        ASSERT_FALSE(ids.contains("human") || ids.contains("nokind"));
    }
    // Real time, about 4 ms per reply; the simulated waits pass on the manual clock and should
    // cost next to nothing.
    EXPECT_LT(elapsed.elapsed(), 20000);
}

} // namespace coordinator_directives_test
