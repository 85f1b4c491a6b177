// A room's coordinator, in a fake agent CLI on a real pseudo-terminal, is handed a person's
// message through the workspace graph's delivery service against the local stand-in, and its
// pane receives the room brief and the coordinator context with it.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "app/workspace_graph.h"
#include "board_objects.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/pending_delivery.h"
#include "coordination/pipeline/room_brief_sessions.h"
#include "coordination/responders/workspace_tool_executor.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "no_room_knowledge.h"
#include "orchestration_records.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "terminal_workspace_double.h"
#include "test_environment.h"
#include "workspace_delivery_world.h"

#include <QJsonArray>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordinator_room_brief_test {

using namespace std::chrono_literals;
using TallowinKit::CoordinationEvent;
using TestSupport::runTask;

namespace {

class CoordinatorRoomBriefTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        addAgent("claude", "Ada");
        addAgent("codex", "Kit");
        roster.start(ws, *client);
        runTask(roster.setCoordinator(QStringLiteral("claude")));

        LocalCloud::CloudState &state = cloud->state();
        room = state.area<LocalCloud::BoardObjects>()
                   .createWorkPackage(state, ws, {"Ship the docs", "Docs", std::nullopt})
                   .value("id")
                   .toString();
        guide = state.area<LocalCloud::TaskBoard>()
                    .create(state, ws, {"Write the guide", {}, {}, "manual", "manual"})
                    .value("id")
                    .toString();
        state.area<LocalCloud::BoardObjects>().edges[ws].append(QJsonObject {
            {"id", "edge_1"}, {"source", room}, {"target", guide}, {"type", "contains"}});
        state.area<LocalCloud::OrchestrationRecords>().decisions[ws]
            = {QJsonObject {{"id", "d1"},
                            {"title", "Docs live in the repository"},
                            {"status", "active"},
                            {"created_at", "2026-01-02T03:04:05.000Z"},
                            {"updated_at", "2026-01-02T03:04:05.000Z"},
                            {"room", room}}};
        // Said in the room before this host listened.
        state.area<LocalCloud::EventLog>().injectAsAgent(
            state, ws, "codex", "agent.message", "agent.message", {{"text", "lobby chatter"}});
        LocalCloud::EventLog::NewEvent earlier;
        earlier.topic = "agent.message";
        earlier.type = "agent.message";
        earlier.payload = QJsonObject {{"text", "the draft is up"}, {"room_id", room}};
        earlier.subjectObjectId = room;
        earlier.source = "codex";
        earlier.actorId = "codex";
        state.area<LocalCloud::EventLog>().append(state, ws, earlier);
        delivery.registries.roomQuestions.setQuestion(QStringLiteral("Which docs site?"), room);

        registry.registerWorkspace(&panes);
        coordinator
            = panes.open("pane_ada", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                         "claude", TerminalRuntimeServices::quiet(clock, clock));
        PtyLaunch launch;
        launch.program = fake.programPath("claude");
        launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
        launch.workingDirectory = TestSupport::testHome();
        ASSERT_TRUE(session.start(launch));
        coordinator->attach(&session);

        graph = std::make_unique<WorkspaceGraph>(
            ws, *client, roster, clock, noRooms.collaborators(),
            delivery.shared(registry, telemetry, "console-native:dev_1"));
        ASSERT_NE(service(), nullptr);
        // The in-app responders' roster refresh names the agents in the program; here the
        // directory reads the roster itself.
        ASSERT_TRUE(runTask(graph->directory().refreshRoster()).value_or(false));
    }

    void TearDown() override
    {
        graph.reset();
        PendingDeliveryStore::save(ws, {});
        panes.close("claude");
    }

    AgentDeliveryService *service() const { return graph ? graph->deliveryService() : nullptr; }

    void addAgent(const QString &id, const QString &name)
    {
        const auto added = runTask(client->requestData<QJsonObject>(
            APIRequest::withJson(HTTPMethod::Post, "/api/workspaces/" + ws + "/agents",
                                 {{"agent_id", id}, {"display_name", name}, {"kind", id}})));
        ASSERT_TRUE(added && *added);
    }

    // A person's message in the room.
    CoordinationEvent say(const QString &text, const QStringList &mentions = {})
    {
        const QJsonObject body {{"topic", "agent.message"},
                                {"type", "human.message"},
                                {"subject_object_id", room},
                                {"payload",
                                 QJsonObject {{"text", text},
                                              {"room_id", room},
                                              {"mentions", QJsonArray::fromStringList(mentions)}}}};
        const auto posted = runTask(client->requestData<CoordinationEvent>(
            APIRequest::withJson(HTTPMethod::Post, "/api/workspaces/" + ws + "/events", body)));
        EXPECT_TRUE(posted && *posted);
        service()->poke();
        return posted && *posted ? posted->value() : CoordinationEvent {};
    }

    // Manual time in 200 ms steps, the pane's tick every second, until `done` holds.
    bool runUntil(const std::function<bool()> &done)
    {
        for (int step = 1; step <= 400; ++step) {
            TestSupport::processEventsFor(10ms);
            if (done())
                return true;
            clock.advance(200ms);
            if (step % 5 == 0)
                coordinator->tick();
        }
        return done();
    }

    // What the coordinator's CLI received from the first paste holding `marker` on.
    QString receivedFrom(const QString &marker) const
    {
        const QString all = QString::fromUtf8(fake.received("claude"));
        const qsizetype at = all.indexOf(marker);
        return at < 0 ? QString() : all.mid(at);
    }

    // The age a brief gives the open ask to Kit, in minutes; -1 when it gives none.
    static int waitedMinutes(const QString &brief)
    {
        static const QRegularExpression age(QStringLiteral("review the guide\", waiting (\\d+)m"));
        const QRegularExpressionMatch match = age.match(brief);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    TestSupport::WorkspaceDeliveryWorld delivery {clock, clock};
    TestSupport::FakeCliFolder fake;
    FakeTerminalWorkspace panes;
    TerminalRegistry registry;
    DescriptorWatch watch;
    TerminalSession session {QSize(120, 40), watch};
    TerminalRuntime *coordinator = nullptr;
    RecordingTelemetry telemetry;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<WorkspaceGraph> graph;
    QString room;
    QString guide; // the room's one card
};

TEST_F(CoordinatorRoomBriefTest, TheCoordinatorsPaneReceivesTheRoomBriefAndItsContext)
{
    ASSERT_TRUE(runUntil([&] { return service()->isRegistered(); }));
    // The person asks Kit; the room's coordinator is handed a copy.
    say("Kit, please review the guide", {"codex"});
    ASSERT_TRUE(runUntil([&] { return receivedFrom("Kit, please review").contains("\x1b[201~"); }))
        << fake.received("claude").toStdString() << "\n"
        << telemetry.lines.join('\n').toStdString();
    const QString first = receivedFrom("Kit, please review");

    // The first brief: the ask still open, the room's decision and what was said before.
    EXPECT_TRUE(first.contains(
        "(Room brief from Tallowin — the room's state as recorded, not your memory of it. Still "
        "waiting on: Kit — \"Kit, please review the guide\", waiting "))
        << qPrintable(first);
    // The manual clock moves while the test waits for the pane, so on a loaded machine the ask
    // may be a minute older than the advances below.
    const int waitedFirst = waitedMinutes(first);
    EXPECT_TRUE(waitedFirst == 0 || waitedFirst == 1) << qPrintable(first);
    EXPECT_TRUE(first.contains(" Binding decisions in this room: \"Docs live in the repository\"."
                               " Recent room messages (oldest→newest): Kit: the draft is up.)"));
    EXPECT_FALSE(first.contains("lobby chatter"));
    // The context: the coordinator's preamble for the room's board with the person's open
    // question, and the board read from the stand-in.
    EXPECT_TRUE(first.contains("(You are the COORDINATOR of the \""));
    EXPECT_TRUE(first.contains("workPackageId: \"" + room + "\""));
    EXPECT_TRUE(first.contains("A question is already waiting on the human in this room: “Which "
                               "docs site?”"));
    EXPECT_TRUE(first.contains("1 card live on this room's board"));
    EXPECT_TRUE(first.contains("To do: “Write the guide”"));

    // Five minutes on, with a new decision: the next brief shows only that decision, and no
    // message the coordinator has already been handed.
    cloud->state().area<LocalCloud::OrchestrationRecords>().decisions[ws].append(
        QJsonObject {{"id", "d2"},
                     {"title", "Ship on Fridays"},
                     {"status", "active"},
                     {"created_at", "2026-02-02T03:04:05.000Z"},
                     {"updated_at", "2026-02-02T03:04:05.000Z"},
                     {"room", room}});
    clock.advance(301s);
    say("Where are we?");
    ASSERT_TRUE(runUntil([&] { return receivedFrom("Where are we?").contains("\x1b[201~"); }));
    const QString next = receivedFrom("Where are we?");
    EXPECT_TRUE(next.contains("Still waiting on: Kit — \"Kit, please review the guide\", waiting "))
        << qPrintable(next);
    const int waited = waitedMinutes(next);
    EXPECT_TRUE(waited == 5 || waited == 6) << qPrintable(next);
    EXPECT_TRUE(next.contains(" New binding decision(s): \"Ship on Fridays\"."));
    EXPECT_FALSE(next.contains("Docs live in the repository"));
    EXPECT_FALSE(next.contains("room messages"));
    EXPECT_FALSE(next.contains("Room messages"));
}

// The room's coordinator moving a card through its tools keeps the board it read for the
// room's next brief.
TEST_F(CoordinatorRoomBriefTest, ACoordinatorsCardMoveLeavesTheBoardItReadForTheNextBrief)
{
    runTask(graph->directory().refreshCoordinators());
    const QString key = RoomBriefSessions::boardCacheKey(room);
    ASSERT_FALSE(service()->briefs().boardStats().contains(key));
    CoordinatorToolExecutor::ExecutionLog log;
    const QString arguments = QStringLiteral(R"({"task_id":"%1","action":"complete"})").arg(guide);
    const QString answer
        = runTask(graph->responders()->tools().execute("update_task", arguments, room, room, &log))
              .value_or(QString());
    ASSERT_TRUE(log.didExecute) << qPrintable(answer);
    ASSERT_TRUE(service()->briefs().boardStats().contains(key));
    EXPECT_EQ(service()->briefs().boardStats().value(key).taskIDs, QSet<QString> {guide});
}

} // namespace

} // namespace coordinator_room_brief_test
