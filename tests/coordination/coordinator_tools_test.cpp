// The coordinator's tool catalogue, its schemas and board ladder, and the tools carried out
// with the program's six workspace closures against the stand-in: refusals, the board guard,
// confirmations, escaping, the consult limit and the runner of a model turn.
#include "coordination/responders/coordinator_tool.h"
#include "coordination/responders/expert_consult_service.h"
#include "coordination/responders/in_app_model_support.h"
#include "coordination/responders/workspace_tool_executor.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/ports/cli_catalog_source.h"
#include "agents/providers/provider_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_registry.h"
#include "api/url_session_api_client.h"
#include "app/coordinator_tool_bindings.h"
#include "coordination/delivery/agent_control_actions.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "discussion/discussion_service.h"
#include "realtime/subscription_client.h"

#include "board_objects.h"
#include "discussion/workspace_coordinator.h"
#include "event_log.h"
#include "facts.h"
#include "local_cloud_server.h"
#include "no_room_knowledge.h"
#include "roster.h"
#include "task_board.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"
#include "test_environment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace coordinator_tools_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;
using Attempt = CoordinatorTool::Attempt;

// Keeps the diagnostic lines in order. Some tests also use them as a signal, waiting for a line
// that tells them a background run has ended.
class Lines final : public DispatchTelemetrySink
{
public:
    QStringList lines;
    void diag(const QString &line) override { lines << line; }
};

// Two personas outside every room, one seated in "obj_room".
class Personas final : public SeatReading
{
public:
    QList<AgentRecipe> allRecipes() const override
    {
        // The order counts: Critic must stay first, because a helper further down takes the first
        // recipe, and refusals list the names in this order. Bard has no role on purpose, so that
        // a confirmation without brackets is covered.
        AgentRecipe critic {"critic", "Critic", "Reviewer", "Reads twice.", 2, "#ff0000"};
        critic.kind = "claude";
        AgentRecipe bard {"bard", "Bard", "", "Writes.", 3, "#00ff00"};
        bard.kind = "claude";
        AgentRecipe seated {"seat", "Seat", "Builder", "", 4, "#0000ff"};
        seated.kind = "claude";
        return {critic, bard, seated};
    }
    QSet<QString> personaIds(const QString &roomId) const override
    {
        // The seat is taken in one room only, so the same persona can be consulted elsewhere or
        // when no room is given.
        return roomId == "obj_room" ? QSet<QString> {"seat"} : QSet<QString>();
    }
};

// Turns the three possible results into one string, so that the table can state them in plain
// text; whatever is neither a verb nor Done reads as "give-up".
QString describeStep(const CoordinatorTool::NextStep &step)
{
    if (const QString *verb = std::get_if<QString>(&step))
        return *verb;
    return std::holds_alternative<CoordinatorTool::Done>(step) ? "done" : "give-up";
}

// Text that is not JSON fails the test but does not stop it: the caller goes on with an empty
// object, whose values read as empty. The offending text is printed.
QJsonObject parsed(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return document.object();
}

} // namespace

TEST(CoordinatorToolCatalogue, FunctionSchemasEqualTheGoldenFixture)
{
    QFile golden(TestSupport::buildTreePath(QStringLiteral(COORDINATION_FIXTURES_DIR))
                 + "/coordinator_function_schemas.json");
    // Asserted, so that a missing fixture is reported as such and not as a difference between
    // catalogues.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QJsonArray expected = QJsonDocument::fromJson(golden.readAll()).array();
    const QJsonArray schemas = CoordinatorTool::functionSchemas();
    // Checked before the full comparison, which makes a missing tool easy to tell from a changed
    // schema and keeps the index below in range.
    ASSERT_EQ(schemas.size(), 15);
    EXPECT_EQ(schemas, expected);
    // A spot check of the shape that does not depend on the fixture file: the name sits inside the
    // "function" object.
    EXPECT_EQ(schemas.at(1).toObject().value("function").toObject().value("name"), "list_tasks");
    EXPECT_EQ(CoordinatorTool::names().size(), 15);
}

TEST(CoordinatorToolCatalogue, PastTenseOfAMove)
{
    EXPECT_EQ(CoordinatorTool::movePastTense("complete"), "completed");
    EXPECT_EQ(CoordinatorTool::movePastTense("release"), "released");
    EXPECT_EQ(CoordinatorTool::movePastTense("unblock"), "unblocked");
    // Everything but the three known moves falls back to "blocked", including a wrong letter case,
    // an empty word and an unknown one. The function does not report an unknown move.
    for (const QString other : {"block", "Complete", "", "shred"})
        EXPECT_EQ(CoordinatorTool::movePastTense(other), "blocked");
}

// The attempts made so far, oldest first, each with whether it succeeded, and the step that must
// follow. The ladder keeps no state of its own; the list is all it gets.
struct LadderCase
{
    const char *name;
    QList<Attempt> attempts;
    QString next;
};

class CompleteLadder : public testing::TestWithParam<LadderCase>
{
};

TEST_P(CompleteLadder, NextStep)
{
    EXPECT_EQ(describeStep(CoordinatorTool::nextCompleteVerb(GetParam().attempts)),
              GetParam().next);
}

// Failures lead from complete to claim, unblock and release, and a successful claim or unblock
// leads back to complete. What follows a release depends on the history: after a failed claim it
// is worth claiming again, but if a claim had already succeeded the ladder gives up. That second
// give-up is what keeps complete, claim and release from going round forever.
INSTANTIATE_TEST_SUITE_P(
    Table, CompleteLadder,
    testing::Values(
        LadderCase {"empty", {}, "complete"},
        LadderCase {"completed", {{"complete", true}}, "done"},
        LadderCase {"firstCompleteFails", {{"complete", false}}, "claim"},
        LadderCase {"claimedThenComplete", {{"complete", false}, {"claim", true}}, "complete"},
        LadderCase {"claimFailsUnblock", {{"complete", false}, {"claim", false}}, "unblock"},
        LadderCase {"unblockedThenComplete",
                    {{"complete", false}, {"claim", false}, {"unblock", true}},
                    "complete"},
        LadderCase {"unblockFailsRelease",
                    {{"complete", false}, {"claim", false}, {"unblock", false}},
                    "release"},
        LadderCase {"releasedThenClaim",
                    {{"complete", false}, {"claim", false}, {"unblock", false}, {"release", true}},
                    "claim"},
        LadderCase {"claimFailsAfterRelease",
                    {{"complete", false},
                     {"claim", false},
                     {"unblock", false},
                     {"release", true},
                     {"claim", false}},
                    "give-up"},
        LadderCase {"secondCompleteFailsAfterClaim",
                    {{"complete", false}, {"claim", true}, {"complete", false}},
                    "release"},
        LadderCase {"releasedAfterASuccessfulClaim",
                    {{"complete", false}, {"claim", true}, {"complete", false}, {"release", true}},
                    "give-up"},
        LadderCase {"secondCompleteFailsWithoutClaim",
                    {{"complete", false}, {"claim", false}, {"unblock", true}, {"complete", false}},
                    "give-up"},
        LadderCase {"unknownVerb", {{"shred", true}}, "give-up"},
        LadderCase {"unknownVerbFails", {{"shred", false}}, "give-up"}),
    [](const auto &info) { return std::string(info.param.name); });

// Builds the tools on top of a local cloud, in order of dependence: roster rows, directory,
// control actions, consults, executor. Each step uses the objects made before it, so the order of
// the set-up cannot be changed freely.
class ToolsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running against a cloud that never
        // started.
        ASSERT_TRUE(cloud);
        // Two usable agents, one row for the human and one without a kind; the last two are there
        // to be left out of the team listing.
        for (const auto &[id, name, kind, status] :
             QList<std::tuple<QString, QString, QString, QString>> {
                 {"kit", "Kit", "claude", "online"},
                 {"ada", "Ada", "codex", "offline"},
                 {"human", "Human", "claude", "online"},
                 {"nokind", "Nokind", "", "online"}}) {
            QJsonObject row {{"id", "agt_" + id},
                             {"agent_id", id},
                             {"display_name", name},
                             {"created_at", "2026-03-01T12:00:00Z"}};
            // Without a kind the key is missing altogether, rather than present with an empty
            // text.
            if (!kind.isEmpty())
                row.insert("kind", kind);
            // Written straight into the server's state, and before the directory loads its roster
            // further down.
            cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].agents << row;
        }
        agents = std::make_shared<DiscussionService>(api);
        subscriptions = std::make_unique<SubscriptionClient>(api);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        // The callback below captures this copy of the shared pointer, so the service stays alive
        // for as long as the callback does.
        std::shared_ptr<DiscussionService> service = agents;
        // The capture lives in the lambda object and not in the coroutine's frame, so the stored
        // callback has to outlive every call that is still suspended.
        callbacks.listAgents = [service](QString ws) -> QCoro::Task<QList<DiscussionAgent>> {
            APIResult<QList<DiscussionAgent>> listed = co_await service->listAgents(ws);
            // A failed listing reads as an empty roster, not as an error.
            co_return listed ? listed.value() : QList<DiscussionAgent>();
        };
        // Reads the member at the time of the call, so a test can choose another coordinator, or
        // none with an empty text, before the directory asks.
        callbacks.fetchWorkspaceCoordinator = [this]() -> QCoro::Task<WorkspaceCoordinator> {
            co_return coordinator.isEmpty() ? WorkspaceCoordinator::none()
                                            : WorkspaceCoordinator::agent(coordinator);
        };
        directory = std::make_unique<CoordinatorDirectory>(workspaceId, callbacks, clock,
                                                           noRooms.collaborators());
        // The names that tools are given, such as "Kit", are resolved against this roster, so it
        // must be loaded before the first call.
        ASSERT_EQ(runTask(directory->refreshRoster()), true);
        actions = std::make_unique<AgentControlActions>(
            *directory, registry, monitor, providers, telemetry, clock, clock,
            LocalAgentCommands::none(), AgentControlActions::Collaborators::none());
        consults = std::make_unique<ExpertConsultService>(
            ExpertConsultService::Services {*subscriptions, workspaceId, *directory, personas,
                                            invoke, telemetry, noCatalog, noLocalModel});
        // Uses the program's own bindings, so a tool call goes through the real API client to the
        // local server.
        executor = makeExecutor(DeliveryBindings::toolClosures(&api, workspaceId));
    }

    // The executor of the workspace's tools with the given reaches into it.
    std::unique_ptr<WorkspaceToolExecutor> makeExecutor(WorkspaceToolExecutor::Closures closures)
    {
        // Dereferences the directory and the actions and passes a plain pointer to the consults,
        // so all three must exist by now. They stay owned by the fixture.
        WorkspaceToolExecutor::Services services {
            *subscriptions,      workspaceId,
            *directory,          *actions,
            telemetry,           personas,
            providers,           consults.get(),
            std::move(closures), WorkspaceToolExecutor::noBriefs};
        return std::make_unique<WorkspaceToolExecutor>(std::move(services));
    }

    // The log is the fixture's, so it adds up over the calls of one test, as if they belonged to
    // one turn. A task that does not finish gives a text that is not JSON, which then shows up
    // when the answer is parsed.
    QString call(const QString &tool, const QString &arguments,
                 std::optional<QString> room = std::nullopt)
    {
        return runTask(executor->execute(tool, arguments, std::nullopt, room, &log))
            .value_or("(did not finish)");
    }

    // Gives an empty string when the answer carries no error, so comparing with a message also
    // proves that the call was refused.
    QString error(const QString &tool, const QString &arguments)
    {
        return parsed(call(tool, arguments)).value("error").toString();
    }

    // Must be declared first: the references below bind to its members, and members are
    // initialized in the order of their declaration.
    TestSupport::StandInClient standIn {QStringLiteral("Crew")};
    ManualClock &clock = standIn.clock;
    std::unique_ptr<LocalCloudServer> &cloud = standIn.cloud;
    const QString &workspaceId = standIn.ws;
    URLSessionAPIClient &api = *standIn.client;
    TestSupport::FakeCliFolder cli;
    std::shared_ptr<DiscussionService> agents;
    std::unique_ptr<SubscriptionClient> subscriptions;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    TerminalRegistry registry;
    CoordinatorDispatchMonitor monitor;
    ProviderRegistry providers;
    Lines telemetry;
    Personas personas;
    CLIInvoke invoke {clock};
    CLICatalogSource noCatalog;
    LocalAgentSupport noLocalModel;
    std::unique_ptr<AgentControlActions> actions;
    std::unique_ptr<ExpertConsultService> consults;
    // Declared after the objects it was built from, and members are destroyed in reverse order, so
    // the executor goes before them.
    std::unique_ptr<WorkspaceToolExecutor> executor;
    CoordinatorToolExecutor::ExecutionLog log;
    QString coordinator = QStringLiteral("kit"); // the workspace's; empty: none
};

struct RefusalCase
{
    const char *name;
    QString tool;
    QString arguments;
    QString error;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second testing::Test.
class ToolRefusals
    : public ToolsTest
    , public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(ToolRefusals, AnswerTheErrorFormAndLeaveTheLogAlone)
{
    EXPECT_EQ(error(GetParam().tool, GetParam().arguments), GetParam().error);
    // A refusal must not look like work done in the turn's log. Each case gets a fresh fixture, so
    // the log starts out empty.
    EXPECT_FALSE(log.didExecute);
    EXPECT_TRUE(log.confirmations.isEmpty());
}

// Arguments that are not JSON are treated like missing ones, which is why "title: x" is answered
// with the missing title. Blank texts count as missing, and roles that are numbers or empty are
// discarded, so [1,""] leaves none. Tool names are matched with their letter case. Seat is among
// the consultable names because these calls are made without a room.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolRefusals,
    testing::Values(
        RefusalCase {"notJsonCreateTask", "create_task", "title: x", "title is required"},
        RefusalCase {"blankTitle", "create_task", R"({"title":" \t"})", "title is required"},
        RefusalCase {"otherCase", "List_Agents", "{}", "unknown tool List_Agents"},
        RefusalCase {"assignWithoutAgent", "assign_role", R"({"roles":["qa"]})",
                     "agent is required"},
        RefusalCase {"assignBlankAgent", "assign_role", R"({"agent":"  ","roles":["qa"]})",
                     "agent is required"},
        RefusalCase {"assignWithoutRoles", "assign_role", R"({"agent":"Kit","roles":[1,""]})",
                     "roles is required"},
        RefusalCase {"assignNobody", "assign_role", R"({"agent":"Zed","roles":["qa"]})",
                     "no agent matched “Zed”"},
        RefusalCase {"expertMissing", "consult_expert", R"({"question":"why?"})",
                     "expert is required"},
        RefusalCase {"questionMissing", "consult_expert", R"({"expert":"Critic"})",
                     "question is required"},
        RefusalCase {"noSuchExpert", "consult_expert", R"({"expert":"Zed","question":"why?"})",
                     "no expert named “Zed” — consultable: Critic, Bard, Seat"}),
    [](const auto &info) { return std::string(info.param.name); });

// A room whose board holds one card, <card>, and a card on no board, <other>; the workspace's
// coordinator is Kit unless a test names another before the set-up.
class RoomToolsTest : public ToolsTest
{
protected:
    void SetUp() override
    {
        // Comes first, since it checks the cloud and creates the directory used at the end.
        ToolsTest::SetUp();
        LocalCloud::CloudState &state = cloud->state();
        room = state.area<LocalCloud::BoardObjects>()
                   .addWorkPackage(state, workspaceId, "Launch")
                   .value("id")
                   .toString();
        // Returns only the new card's id; creating a card does not put it on a board.
        const auto newCard = [&](const QString &title) {
            return state.area<LocalCloud::TaskBoard>()
                .create(state, workspaceId, {title, {}, {}, "manual", "manual"})
                .value("id")
                .toString();
        };
        card = newCard("Write the guide");
        other = newCard("Elsewhere");
        // This edge is what puts the first card on the room's board. The second card gets none and
        // so serves as the one a coordinator must not move.
        state.area<LocalCloud::BoardObjects>().edges[workspaceId].append(QJsonObject {
            {"id", "edge_1"}, {"source", room}, {"target", card}, {"type", "contains"}});
        // Last, once the room exists, so that its coordinator can be resolved.
        runTask(directory->refreshCoordinators());
    }

    // Test parameters are made before any fixture exists, while ids are known only after the
    // set-up; the tables therefore hold placeholders that are filled in here. The text is taken by
    // value because replace() changes it in place.
    QString filled(QString text) const
    {
        return text.replace("<card>", card).replace("<other>", other).replace("<room>", room);
    }

    QString room;
    QString card;
    QString other;
};

// A coordinator's call in the room.
// A refusal leaves the log alone; a write that went through leaves its one confirmation.
struct RoomCallCase
{
    const char *name;
    QString tool;
    QString arguments;
    QString coordinator; // empty: the workspace has none
    QString refusal; // empty: the call goes through
    QString confirmation;
};

class ToolCallsInARoom
    : public RoomToolsTest
    , public testing::WithParamInterface<RoomCallCase>
{
protected:
    void SetUp() override
    {
        // Before the base set-up, which ends by refreshing the coordinators; set afterwards, the
        // name would come too late for that refresh.
        coordinator = GetParam().coordinator;
        RoomToolsTest::SetUp();
    }
};

TEST_P(ToolCallsInARoom, RefuseOrConfirm)
{
    const RoomCallCase &c = GetParam();
    const QString answer
        = runTask(executor->execute(c.tool, filled(c.arguments), room, room, &log)).value_or("");
    // An empty refusal marks a case that should go through; the two outcomes have opposite
    // expectations for the log.
    if (!c.refusal.isEmpty()) {
        EXPECT_EQ(parsed(answer).value("error").toString(), filled(c.refusal));
        EXPECT_FALSE(log.didExecute);
        EXPECT_TRUE(log.confirmations.isEmpty());
        return;
    }
    EXPECT_FALSE(parsed(answer).contains("error")) << qPrintable(answer);
    EXPECT_TRUE(log.didExecute);
    // The whole list is compared, so a tool that takes several steps, such as creating a card and
    // attaching it, must still confirm exactly once.
    EXPECT_EQ(log.confirmations, QStringList {filled(c.confirmation)});
}

// The verb is filled in after trimming and lowering its case, so " Start " is refused with "start"
// in the sentence.
const QString claimRefusal
    = "a coordinator does not %1 tasks — that opens a lease only the working agent can keep "
      "alive. Hand the card off by @mentioning an agent with its task_id instead.";

// Claim and start get an explanation of their own, while any other unknown or missing word gets
// the list of allowed ones. A block needs a reason that is more than whitespace, and "BLOCK" shows
// that the case of the action does not matter. The role "QA" is confirmed as "qa".
INSTANTIATE_TEST_SUITE_P(
    Table, ToolCallsInARoom,
    testing::Values(
        RoomCallCase {"AClaimIsRefused",
                      "update_task",
                      R"({"task_id":"<card>","action":"claim"})",
                      "kit",
                      claimRefusal.arg("claim"),
                      {}},
        RoomCallCase {"AStartIsRefused",
                      "update_task",
                      R"({"task_id":"<card>","action":" Start "})",
                      "kit",
                      claimRefusal.arg("start"),
                      {}},
        RoomCallCase {"AnotherActionWord",
                      "update_task",
                      R"({"task_id":"<card>","action":"shred"})",
                      "kit",
                      "action must be one of block, complete, release, unblock",
                      {}},
        RoomCallCase {"NoActionWord",
                      "update_task",
                      R"({"task_id":"<card>"})",
                      "kit",
                      "action must be one of block, complete, release, unblock",
                      {}},
        RoomCallCase {"ABlockWithABlankReason",
                      "update_task",
                      R"({"task_id":"<card>","action":"BLOCK","reason":" 	"})",
                      "kit",
                      "block needs a reason — it is what the card shows while it waits",
                      {}},
        RoomCallCase {"NoCoordinator",
                      "update_task",
                      R"({"task_id":"<card>","action":"complete"})",
                      "",
                      "no coordinator resolved for this discussion — cannot attribute the move",
                      {}},
        RoomCallCase {"ACardOfNoBoardOfTheRoom",
                      "update_task",
                      R"({"task_id":"<other>","action":"complete"})",
                      "kit",
                      "that card is not on this room's board — a coordinator only moves cards on "
                      "its own room's board",
                      {}},
        RoomCallCase {"ACompletedCard",
                      "update_task",
                      R"({"task_id":"<card>","action":"complete"})",
                      "kit",
                      {},
                      "completed task <card>"},
        RoomCallCase {"ANewCardOnTheRoomsBoard",
                      "create_task",
                      R"({"title":"Proofread"})",
                      "kit",
                      {},
                      "created task “Proofread” and attached to the board"},
        RoomCallCase {"ANewRoom",
                      "create_room",
                      R"({"objective":"Ship the docs","name":"Docs"})",
                      "kit",
                      {},
                      "created room “Docs”"},
        RoomCallCase {"ANote",
                      "save_memory",
                      R"({"title":"Deploy notes","content":"the blue button"})",
                      "kit",
                      {},
                      "saved note “Deploy notes”"},
        RoomCallCase {"ADecision",
                      "record_decision",
                      R"({"title":"Ship on Fridays","rationale":"quiet weekends"})",
                      "kit",
                      {},
                      "recorded decision “Ship on Fridays”"},
        RoomCallCase {"ARole",
                      "assign_role",
                      R"({"agent":"Ada","roles":["QA"]})",
                      "kit",
                      {},
                      "assigned qa to Ada"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ToolsTest, AnErrorMessageIsEscapedIntoOneValidJsonObject)
{
    // The space after \x01 is needed: a hex escape takes in every hex digit that follows, and the
    // c, a and f of the next word are such digits.
    const QString message = "a \"quoted\" back\\slash\nnew line\tand \x01 café";
    const QString text = WorkspaceToolExecutor::errorText(message);
    // Parsing must give back the exact message; the next checks look at the raw text to see how it
    // was written.
    EXPECT_EQ(parsed(text).value("error").toString(), message);
    EXPECT_TRUE(text.startsWith("{\"error\":\"a \\\"quoted\\\""));
    EXPECT_TRUE(text.contains("\\u0001"));
    EXPECT_TRUE(text.contains("café"));
    // The same through a real call: the name comes from the caller's arguments, so a quote and a
    // newline in it must not break the answer that repeats it.
    EXPECT_EQ(parsed(call("assign_role", R"({"agent":"Zed\"\n","roles":["qa"]})"))
                  .value("error")
                  .toString(),
              "no agent matched “Zed\"\n”");
}

TEST_F(ToolsTest, ListAgentsShowsTheTeamWithPresenceAndRoles)
{
    const QJsonArray listed = parsed(call("list_agents", "{}")).value("agents").toArray();
    QStringList names;
    for (const QJsonValue &entry : listed)
        names << entry.toObject().value("name").toString() + "/"
                + entry.toObject().value("presence").toString();
    // Compares order too. The human has a kind and the last row has none, so two separate reasons
    // for leaving a row out are covered.
    EXPECT_EQ(names, QStringList({"Kit/offline", "Ada/offline"}))
        << "no human, no kindless row; presence only from effective_status";
}

TEST_F(ToolsTest, ACardWithoutARoomIsFiledWithAWarningAndOneWithARoomIsAttached)
{
    // Without a room the card is still created; the answer then carries a warning instead of an
    // error, and the log counts it as executed.
    const QJsonObject loose = parsed(call("create_task", R"({"title":"Fix login"})"));
    EXPECT_EQ(loose.value("message"), "created task Fix login — not on any board");
    EXPECT_TRUE(loose.value("warning").toString().startsWith("task is on no board"));
    EXPECT_FALSE(loose.value("task_id").toString().isEmpty());
    EXPECT_TRUE(log.didExecute);

    const QString room = cloud->state()
                             .area<LocalCloud::BoardObjects>()
                             .addWorkPackage(cloud->state(), workspaceId, "Launch")
                             .value("id")
                             .toString();
    // The blank room_id in the arguments counts as not given, so the room of the call is used and
    // the card is attached there.
    const QJsonObject filed
        = parsed(call("create_task", R"({"title":"Ship it","room_id":"  "})", room));
    EXPECT_EQ(filed.value("message"), "created task Ship it and attached to the board");
    EXPECT_FALSE(filed.contains("warning"));
    // The last entry, because the log covers both calls of this test.
    EXPECT_EQ(log.confirmations.last(), "created task “Ship it” and attached to the board");
}

TEST_F(ToolsTest, DiagnoseCountsTheSeededFindings)
{
    // Seeds one finding for the local server to report. The count of 1 also selects the singular
    // "finding" in the message.
    cloud->state().area<LocalCloud::Facts>().put(
        workspaceId, "diagnose:findings", QJsonObject {{"value", QJsonArray {"terminal_wall"}}});
    const QJsonObject result = parsed(call("diagnose", "{}"));
    EXPECT_EQ(result.value("message"), "diagnosis: 1 finding — needs attention");
    EXPECT_EQ(result.value("findings").toInt(), 1);
    EXPECT_EQ(log.confirmations, QStringList {"diagnosis: 1 finding — needs attention"});
}

// The fixture has no commands for launching agents and an empty terminal registry, so there is
// nobody to start and nobody to stop.
TEST_F(ToolsTest, WakeWithoutALaunchStartsNobodyAndKeepsTheLog)
{
    const QJsonObject result = parsed(call("wake_agents", "{}"));
    EXPECT_EQ(result.value("message"), "no offline launchable agents matched");
    // An answer without an error is not yet an action: nothing was woken, so the log must not
    // claim a change.
    EXPECT_FALSE(log.didExecute);
    const QJsonObject stopped = parsed(call("stop_agents", R"({"agents":"all"})"));
    EXPECT_EQ(stopped.value("message"), "no running agents matched");
}

TEST_F(ToolsTest, AThirdConsultInOneTurnIsRefused)
{
    // Keeps the runs in flight, which the refusal of a second question to the same expert depends
    // on.
    cli.setScenario("claude", "oneshot.ms = -1\n");
    EXPECT_EQ(parsed(call("consult_expert", R"({"expert":"critic","question":"Is it sound?"})"))
                  .value("ok"),
              true);
    // The same expert still answering in this scope is refused without counting.
    EXPECT_TRUE(error("consult_expert", R"({"expert":"Critic","question":"Again?"})")
                    .startsWith("Critic is already answering here"));
    // Still 1: only the consult that started was counted, so a refused repeat does not use up the
    // turn's allowance of two.
    EXPECT_EQ(log.consultCount, 1);
    EXPECT_EQ(
        parsed(call("consult_expert", R"({"expert":"bard","question":"A rhyme?"})")).value("ok"),
        true);
    // "Nobody" is no known expert, yet the answer speaks of the limit, so the limit is checked
    // before the name.
    EXPECT_EQ(error("consult_expert", R"({"expert":"Nobody","question":"x"})"),
              "consult limit reached for this turn (2) — work with the answers you have, or "
              "delegate to an agent on the team");
    // Two entries for four calls. Critic is shown with the role in brackets, Bard without brackets
    // as the role is empty.
    EXPECT_EQ(log.confirmations, QStringList({"consulted Critic (Reviewer)", "consulted Bard"}));
    // A seated persona cannot be consulted from its room.
    CoordinatorToolExecutor::ExecutionLog other;
    // Uses a log of its own, whose count starts afresh; with the first one the limit would hide
    // the answer about the seat.
    const QString seated
        = runTask(executor->execute("consult_expert", R"({"expert":"Seat","question":"x"})",
                                    std::nullopt, "obj_room", &other))
              .value_or("");
    EXPECT_EQ(parsed(seated).value("error").toString(),
              "no expert named “Seat” — consultable: Critic, Bard");
    consults->cancelAll();
    // Both runs end before the test does: their children are killed and reaped.
    ASSERT_TRUE(waitUntil([&] {
        // The grace period before a kill runs on the manual clock, so it ends only if the test
        // moves the clock, and that helps only while something is sleeping on it.
        if (clock.pendingSleepers() > 0)
            clock.advance(CLIInvoke::killGrace);
        return telemetry.lines.filter("cancelled; nothing posted").size() == 2;
    }));
}

TEST_F(ToolsTest, AToolRunnerOutlivingItsExecutorAnswersUnavailable)
{
    // Shared, so that the log of a turn can live as long as the runner that writes to it.
    auto turnLog = std::make_shared<CoordinatorToolExecutor::ExecutionLog>();
    WorkspaceToolExecutor::ToolRunner runner
        = executor->toolRunner(std::nullopt, std::nullopt, turnLog);
    // Shows that the runner worked beforehand, so the second answer can only be due to the
    // executor being gone.
    EXPECT_TRUE(parsed(runTask(runner("list_agents", "{}")).value_or("")).contains("agents"));
    executor.reset();
    // The runner is called after the destruction and has to notice it without reaching into the
    // executor; the model then gets an ordinary error answer.
    EXPECT_EQ(runTask(runner("list_agents", "{}")), "{\"error\":\"coordinator unavailable\"}");
}

// A call whose workspace reply is still on its way when the executor goes (a workspace switch
// or a sign-out) answers the error form and touches nothing of the executor.
struct GoneCase
{
    const char *name;
    QString tool;
    QString arguments;
    QByteArray method;
    // The request whose reply is held back. It decides at which point of the call the executor
    // disappears.
    QString delayedPath; // under the workspace
};

class ExecutorGoneDuringACall
    : public RoomToolsTest
    , public testing::WithParamInterface<GoneCase>
{
};

TEST_P(ExecutorGoneDuringACall, AnswersUnavailable)
{
    const GoneCase &c = GetParam();
    const QString path = "/api/workspaces/" + workspaceId + filled(c.delayedPath);
    // The delay applies to this one method and path, so earlier requests of the same call are
    // answered at once and the call gets as far as the step under test.
    cloud->faults().add(LocalCloud::Fault::delayed(300ms).on(c.method, path));
    std::optional<QString> answer;
    // Everything is passed as a parameter and nothing is captured: parameters are kept in the
    // coroutine's frame, whereas captures would be gone with the temporary lambda after the first
    // suspension. The log and the answer are pointers to objects that the test keeps alive until
    // the wait below is over.
    [](WorkspaceToolExecutor *tools, QString tool, QString arguments, QString room,
       CoordinatorToolExecutor::ExecutionLog *log,
       std::optional<QString> *answer) -> QCoro::Task<> {
        *answer = co_await tools->execute(tool, arguments, room, room, log);
    }(executor.get(), c.tool, filled(c.arguments), room, &log, &answer);
    // Once the server has received the request, the call is known to be suspended on its reply;
    // destroying the executor any earlier would test another moment.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived(c.method, path) == 1; }));

    executor.reset();

    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, "{\"error\":\"coordinator unavailable\"}");
    // The log belongs to the fixture and can still be read. The server may have carried out the
    // write, but the turn must not confirm it.
    EXPECT_TRUE(log.confirmations.isEmpty());
}

// Tools that make two requests appear twice, once for each reply they can be waiting on:
// create_task posts the card and then attaches it, update_task reads the board and then moves the
// card. A new await in a tool calls for a new row here.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecutorGoneDuringACall,
    testing::Values(
        GoneCase {"AssignRole", "assign_role", R"({"agent":"Ada","roles":["qa"]})", "POST",
                  "/agents/ada/roles"},
        GoneCase {"CreateTask", "create_task", R"({"title":"Ship it"})", "POST", "/tasks"},
        GoneCase {"AttachTheNewTask", "create_task", R"({"title":"Ship it"})", "POST",
                  "/work-packages/<room>/attach"},
        GoneCase {"Diagnose", "diagnose", "{}", "POST", "/diagnose"},
        GoneCase {"UpdateTaskReadingTheBoard", "update_task",
                  R"({"task_id":"<card>","action":"complete"})", "GET", "/tasks"},
        GoneCase {"UpdateTaskMovingTheCard", "update_task",
                  R"({"task_id":"<card>","action":"complete"})", "POST", "/tasks/<card>/complete"},
        GoneCase {"CreateRoom", "create_room", R"({"objective":"Ship the docs"})", "POST",
                  "/work-packages"},
        GoneCase {"SaveMemory", "save_memory", R"({"title":"Deploy notes"})", "POST", "/objects"}),
    [](const auto &info) { return std::string(info.param.name); });

// A local model that answers every consult.
class ReadyModel final : public LocalAgentSupport
{
public:
    QList<InferenceChatMessage> asked;
    QCoro::Task<bool> isModelReady(QString) override { co_return true; }
    QCoro::Task<std::optional<QString>> reply(QString, QList<InferenceChatMessage> messages,
                                              std::optional<QJsonArray>, ToolRunner) override
    {
        // Kept so that a test can see what the model was given.
        asked = messages;
        // The blanks at both ends are deliberate: they show whether the posted text is trimmed.
        co_return std::optional<QString>("  locally answered  ");
    }
};

class ConsultTest : public ToolsTest
{
protected:
    // Returns copies of the events of one type in the order of the log, so a result does not
    // change when more events arrive.
    QList<QJsonObject> events(const QString &type) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
            if (event.value("type").toString() == type)
                found << event;
        }
        return found;
    }
    AgentRecipe critic() const { return personas.allRecipes().first(); }
};

TEST_F(ConsultTest, AnAnswerIsPostedWithTheNineKeysAndTheKeyFreesAfterwards)
{
    // An empty return means that the consult was started; a refusal comes back as its text, as the
    // last line of this test shows. The blanks around the question are trimmed before it is
    // posted.
    EXPECT_FALSE(consults->consult("Critic", "  Is the plan sound?  ", "obj_d1"));
    ASSERT_TRUE(waitUntil([&] { return events("consult.reply").size() == 1; }));
    const QJsonObject reply = events("consult.reply").first();
    EXPECT_EQ(reply.value("subject_object_id").toString(), "obj_d1");
    const QJsonObject payload = reply.value("payload").toObject();
    // Only the two ends of the answer are pinned; what stands between them is left open.
    EXPECT_TRUE(payload.value("text").toString().startsWith("answer: "));
    EXPECT_TRUE(payload.value("text").toString().endsWith("Is the plan sound?"));
    // Every one of the nine is a text, including the degraded flag, which is sent as "0" and not
    // as a number or a boolean.
    for (const char *key : {"consult_expert_id", "consult_expert_name", "consult_expert_role",
                            "consult_expert_color", "consult_expert_avatar", "consult_by",
                            "consult_model", "consult_degraded", "consult_question"})
        EXPECT_TRUE(payload.value(QLatin1String(key)).isString()) << key;
    EXPECT_EQ(payload.value("consult_expert_name"), "Critic");
    EXPECT_EQ(payload.value("consult_degraded"), "0");
    EXPECT_EQ(payload.value("consult_question"), "Is the plan sound?");
    // Awaited on its own, since the key need not be free yet at the moment the reply appears in
    // the log. While it is taken, the same expert cannot be asked again in that scope.
    ASSERT_TRUE(
        waitUntil([&] { return !consults->isRunning(consults->consultKey("obj_d1", "critic")); }));
    EXPECT_EQ(consults->consult("Critic", " ", "obj_d1"), "question is required");
}

TEST_F(ConsultTest, SilenceOrTheTimeLimitPostsNoAnswer)
{
    // A reply that is only a newline counts as no answer, so a failure note is posted instead of
    // an empty reply.
    cli.setScenario("claude", "oneshot.reply = \\n\n");
    consults->startConsult(critic(), "Anything?", std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return events("coordinator.note").size() == 1; }));
    const QJsonObject note = events("coordinator.note").first();
    EXPECT_EQ(note.value("payload").toObject().value("text"),
              "Couldn't get an answer from Critic — no answer.");
    EXPECT_EQ(note.value("payload").toObject().value("kind"), "consult_failed");
    // There was no room, and the note may say so in three ways: no key, a null or an empty text.
    EXPECT_FALSE(note.contains("subject_object_id") && !note.value("subject_object_id").isNull()
                 && !note.value("subject_object_id").toString().isEmpty());

    cli.setScenario("claude", "oneshot.ms = -1\n");
    // The first consult must be over before the next part, so that its timers and notes cannot be
    // mixed up with those of the second. An empty scope gives a key of its own.
    ASSERT_TRUE(
        waitUntil([&] { return !consults->isRunning(consults->consultKey({}, "critic")); }));
    // Forgets the sleeps of the first consult; otherwise the wait for 180000 ms below could be met
    // by an old entry.
    clock.clearSleepRequests();
    consults->startConsult(critic(), "Still there?", "obj_d2", std::nullopt);
    // The limit must be registered before the clock moves. Advanced too early, the time would pass
    // without anyone sleeping on it, and the later sleep would start from the new time.
    ASSERT_TRUE(waitUntil([&] { return clock.sleepRequests().contains(180000ms); }));
    clock.advance(180000ms);
    // A login shell still starting ignores the first signal; the kill after the grace ends it.
    for (int grace = 0; grace < 3 && events("coordinator.note").size() < 2; ++grace) {
        // The result is ignored on purpose: this is a pause of at most half a second of real time
        // for the process to end, cut short once the note is there.
        waitUntil([&] { return events("coordinator.note").size() == 2; }, 500ms);
        clock.advance(CLIInvoke::killGrace);
    }
    ASSERT_TRUE(waitUntil([&] { return events("coordinator.note").size() == 2; }));
    // Neither the silent run nor the one that ran out of time may leave a reply next to its
    // failure note.
    EXPECT_TRUE(events("consult.reply").isEmpty());
}

TEST_F(ConsultTest, AServiceGoneMidConsultLogsThatTheAnswerIsDiscarded)
{
    cli.setScenario("claude", "oneshot.ms = -1\n");
    consults->startConsult(critic(), "Wait for me", "obj_d4", std::nullopt);
    // Waits until the command has really been started, so that the service is destroyed in the
    // middle of a run and not before it.
    ASSERT_TRUE(waitUntil([&] { return !cli.log("claude").isEmpty(); }));
    // The sink that receives the final line belongs to the fixture and outlives the service, so
    // the abandoned run can still report to it.
    consults.reset();
    const QString line
        = QStringLiteral("[consult] Critic: host went away mid-consult; answer discarded");
    for (int grace = 0; grace < 3 && !telemetry.lines.contains(line); ++grace) {
        // Real time for the process alternates with steps of the manual clock, as ending the child
        // needs both; three rounds bound the attempt.
        waitUntil([&] { return telemetry.lines.contains(line); }, 500ms);
        clock.advance(CLIInvoke::killGrace);
    }
    EXPECT_TRUE(telemetry.lines.contains(line)) << telemetry.lines.join('\n').toStdString();
    EXPECT_TRUE(events("consult.reply").isEmpty());
}

TEST_F(ConsultTest, ACancelledConsultPostsNothingAndTheLocalModelStandsInForASilentCLI)
{
    cli.setScenario("claude", "oneshot.ms = -1\n");
    consults->startConsult(critic(), "Wait for me", "obj_d3", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !cli.log("claude").isEmpty(); }));
    consults->cancelAll();
    // The key is free as soon as cancelAll() returns, although the child process may still be
    // ending; the line that nothing was posted is awaited separately.
    EXPECT_FALSE(consults->isRunning(consults->consultKey("obj_d3", "critic")));
    EXPECT_TRUE(telemetry.lines.contains("[consult] cancelling 1 in-flight consult(s)"));
    ASSERT_TRUE(waitUntil([&] {
        if (clock.pendingSleepers() > 1)
            clock.advance(CLIInvoke::killGrace);
        // The list is not empty here, since the line about cancelling was already found in it.
        return telemetry.lines.last().endsWith("nothing posted");
    }));
    EXPECT_TRUE(events("coordinator.note").isEmpty());
    EXPECT_TRUE(events("consult.reply").isEmpty());

    // Declared before the service that refers to it, so it is destroyed after it.
    ReadyModel model;
    ExpertConsultService::Services services {*subscriptions, workspaceId, *directory, personas,
                                             invoke,         telemetry,   noCatalog,  model};
    services.defaultModel = "google/gemma-4-e2b-it";
    // A second service beside the fixture's, with the same directory, personas and sink but a
    // local model that is ready.
    ExpertConsultService local(services);
    // The command fails outright this time, which sends the question on to the local model.
    cli.setScenario("claude", "oneshot.exit = 1\n");
    local.startConsult(critic(), "Fallback?", "obj_d4", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return events("consult.reply").size() == 1; }));
    const QJsonObject payload = events("consult.reply").first().value("payload").toObject();
    // The local answer is posted as it came, blanks included.
    EXPECT_EQ(payload.value("text"), "  locally answered  ");
    // Marks an answer that did not come from the expert's own command; the model named next is the
    // default set above.
    EXPECT_EQ(payload.value("consult_degraded"), "1");
    EXPECT_EQ(payload.value("consult_model"), "google/gemma-4-e2b-it");
    // Asserted before indexing. The question is the second of the two messages and arrives without
    // additions.
    ASSERT_EQ(model.asked.size(), 2);
    EXPECT_EQ(model.asked.at(1).content, "Fallback?");
}

} // namespace coordinator_tools_test
