// The delivery pipeline over doubles: the gate and its board holds, the targets of an agent's
// event, the five roads of a delivery, and the enricher's screening of what it types.
#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/providers/provider_registry.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/pending_delivery.h"
#include "coordination/delivery/relay_breaker.h"
#include "coordination/pipeline/delivery_pipeline.h"
#include "coordination/pipeline/dispatch_enricher.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/pipeline/recipe_slash_command.h"
#include "coordination/pipeline/room_brief_sessions.h"
#include "coordination/pipeline/task_event_notifier.h"
#include "coordination/ports/workflow_steps.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_actions.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_observation.h"
#include "discussion/message_delivery_registry.h"
#include "discussion/reply_arc_registry.h"
#include "manual_clock.h"
#include "no_room_knowledge.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "terminal_workspace_double.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace delivery_pipeline_test {

namespace {

using TallowinKit::CoordinationEvent;
using TestSupport::runTask;

// Turns a phase change into one line that tests can compare as text. A missing scope shows as a
// dash, the final number is dropped, and trimming removes the space that an empty detail leaves at
// the end.
struct Telemetry : RecordingTelemetry
{
    QStringList logged;
    void logTransition(const QString &dispatchId, DispatchPhase phase, DispatchTransport transport,
                       const QString &agentId, const std::optional<QString> &scope,
                       const QString &detail, int) override
    {
        logged << QStringLiteral("%1 %2 %3 %4 %5 %6")
                      .arg(dispatchId, dispatchPhaseName(phase), dispatchTransportName(transport),
                           agentId, scope.value_or(QStringLiteral("-")), detail)
                      .trimmed();
    }
};

// A release is recorded even for a scope that is not stopped, and it also lifts the hold, so a
// later gate call in the same test sees the board free.
struct Holds : BoardHoldRegistry
{
    QSet<QString> stopped;
    QStringList released;
    QSet<QString> held() const override { return stopped; }
    void release(const QStringList &scopes) override
    {
        released << scopes;
        for (const QString &scope : scopes)
            stopped.remove(scope);
    }
};

// Oracle is answered through the API and pocket by the embedded model. An answer is logged with
// its road, so one list shows both who replied and how.
struct Responder : HostedAgentResponder
{
    QStringList answered;
    QSet<QString> apiAgentIds() const override { return {QStringLiteral("oracle")}; }
    QSet<QString> localAgentIds() const override { return {QStringLiteral("pocket")}; }
    void respondViaAPI(const CoordinationEvent &event, const QString &agent) override
    {
        answered << QStringLiteral("api ") + agent + QLatin1Char(' ') + event.id;
    }
    void respondEmbedded(const CoordinationEvent &event, const QString &agent) override
    {
        answered << QStringLiteral("embedded ") + agent + QLatin1Char(' ') + event.id;
    }
};

struct Wake : CoordinatorWake
{
    QStringList woken;
    void wake(const CoordinationEvent &event) override { woken << event.id; }
};

struct Observation : CoordinatorObservation
{
    QStringList seen;
    void observe(const CoordinationEvent &event) override { seen << event.id; }
};

// The topic stays agent.message whatever the type is, and no seq is set; tests that depend on
// order set seq themselves. Leaving out the subject gives an event that names no discussion.
CoordinationEvent event(const QString &id, const QString &type, const QString &source,
                        QJsonObject payload, std::optional<QString> subject = std::nullopt)
{
    CoordinationEvent e;
    e.id = id;
    e.type = type;
    e.topic = QStringLiteral("agent.message");
    e.source = source;
    e.subject_object_id = std::move(subject);
    e.payload = TallowinKit::JSONValue::fromJson(payload);
    e.created_at = QStringLiteral("2026-01-01T00:00:00.000Z");
    return e;
}

QJsonObject message(const QString &text, const QStringList &mentions)
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("mentions"), QJsonArray::fromStringList(mentions)}};
}

// "claude" has a pane, "codex" can be launched, "oracle" is an API model, "pocket" the embedded
// one, "ghost" has no road.
class DeliveryPipelineTest : public testing::Test
{
protected:
    // Builds from the bottom up, since the objects are handed to one another. The directory comes
    // first because the briefs, the enricher and the breaker are given it, and its roster is
    // loaded before they are made. The pipeline comes last because it takes nearly all the rest.
    void SetUp() override
    {
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        // Callbacks other than the roster stay as none() leaves them. The five agents are all
        // online and differ in kind; ghost is left out, so the directory does not know it.
        callbacks.listAgents = [](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            const QList<DiscussionAgent> roster {
                rosterAgent("claude", "Claude",
                            {.rowId = "row-claude", .kind = "claude", .status = "online"}),
                rosterAgent("codex", "Codex",
                            {.rowId = "row-codex", .kind = "codex", .status = "online"}),
                rosterAgent("oracle", "Oracle",
                            {.rowId = "row-oracle", .kind = "openai", .status = "online"}),
                rosterAgent("pocket", "Pocket",
                            {.rowId = "row-pocket", .kind = "embedded", .status = "online"}),
                rosterAgent("remote", "Remote",
                            {.rowId = "row-remote", .kind = "remote", .status = "online"})};
            co_return roster;
        };
        directory = std::make_unique<CoordinatorDirectory>(
            QStringLiteral("ws-1"), std::move(callbacks), clock, noRooms.collaborators());
        runTask(directory->refreshRoster());
        // Claude is given the single pane of the fixture. Codex is in the roster without one, so
        // its deliveries have to wait.
        runtime = pane.open(QStringLiteral("pane-1"),
                            *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                            QStringLiteral("claude"), TerminalRuntimeServices::quiet(clock, clock));
        registry.registerWorkspace(&pane);
        briefs = std::make_unique<RoomBriefSessions>(QStringLiteral("ws-1"),
                                                     RoomBriefSessions::Sources::none(), *directory,
                                                     openQuestions, providers, clock);
        enricher
            = std::make_unique<DispatchEnricher>(QStringLiteral("ws-1"), enricherCollaborators());
        breaker = std::make_unique<RelayBreaker>(actions, *directory, publisher, telemetry, clock);
        pending = std::make_unique<PendingDeliveryQueue>(
            QStringLiteral("ws-pipeline-test"),
            PendingDeliveryQueue::Collaborators {registry, telemetry, clock, holds, receipts});
        DeliveryPipeline::Collaborators collaborators {
            *directory,    responder,          *enricher,  observation, wake,  *pending, registry,
            *breaker,      reconciler,         holds,      telemetry,   clock, receipts, pauses,
            noRooms.seats, noRooms.boardIndex, taskEvents, scopes};
        pipeline = std::make_unique<DeliveryPipeline>(collaborators);
    }

    // Stores an empty list under the id the queue was built with, so deliveries held in one test
    // do not outlast it.
    void TearDown() override { PendingDeliveryStore::save(QStringLiteral("ws-pipeline-test"), {}); }

    // No seat, room index or Steps list, and briefs from no room reads.
    DispatchEnricher::Collaborators enricherCollaborators()
    {
        // The directory and the briefs are dereferenced here, so this may be called once SetUp has
        // made them, not before. fetchThread is left unset; the test about shared threads fills it
        // in.
        return {.directory = *directory,
                .registry = registry,
                .clock = clock,
                .recipes = noRooms.seats,
                .boardIndex = noRooms.boardIndex,
                .steps = steps,
                .briefs = *briefs};
    }

    // Reads the pane's queue in order. Tests count these texts to tell whether a message reached
    // the pane or was held back.
    QStringList typed() const
    {
        QStringList texts;
        for (const QueuedDispatch &dispatch : runtime->dispatchQueue())
            texts << dispatch.text;
        return texts;
    }

    // Members are destroyed in reverse order of declaration, so the clock and the doubles declared
    // here outlive the pipeline that uses them. A new member has to stand above whatever borrows
    // it, as arcs stands above receipts.
    TestSupport::ManualClock clock {QDateTime(QDate(2026, 1, 1), QTime(0, 5), Qt::UTC)};
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    FakeTerminalWorkspace pane;
    TerminalRuntime *runtime = nullptr;
    TerminalRegistry registry;
    Telemetry telemetry;
    Holds holds;
    Responder responder;
    DispatchScopeIndex scopes;
    Wake wake;
    Observation observation;
    CoordinatorActions actions;
    HostNotePublisher publisher;
    DispatchScopeReconciler reconciler;
    TaskEventNotifier taskEvents;
    AgentPauseRegistry pauses;
    ReplyArcRegistry arcs {clock};
    MessageDeliveryRegistry receipts {arcs, clock};
    WorkflowSteps steps;
    RoomOpenQuestions openQuestions;
    ProviderRegistry providers;
    std::unique_ptr<RoomBriefSessions> briefs;
    std::unique_ptr<DispatchEnricher> enricher;
    std::unique_ptr<RelayBreaker> breaker;
    std::unique_ptr<PendingDeliveryQueue> pending;
    std::unique_ptr<DeliveryPipeline> pipeline;
};

TEST_F(DeliveryPipelineTest, ObservingFeedsTheObservationAndAnnouncesCardEventsButHeartbeats)
{
    QSignalSpy spy(&taskEvents, &TaskEventNotifier::taskEventObserved);
    // All three events reach the observation in order, but the signal goes out for the claim
    // alone: the heartbeat is a task event that is not announced, and the message is no task
    // event.
    pipeline->observe(event("e1", "task.claimed", "codex", {}));
    pipeline->observe(event("e2", "task.heartbeat", "codex", {}));
    pipeline->observe(event("e3", "human.message", "manual", message("hi", {})));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "task.claimed");
    EXPECT_EQ(observation.seen, (QStringList {"e1", "e2", "e3"}));
}

TEST_F(DeliveryPipelineTest, TheGateTellsAPersonByTheServersSourceAlone)
{
    struct Case
    {
        QString type;
        QString source;
        bool human;
    };
    // The source decides, compared without regard to case: MANUAL makes an agent.message a
    // person's, while human.message from codex is still an agent's.
    const QList<Case> cases {{"human.message", "manual", true},
                             {"agent.message", "MANUAL", true},
                             {"HUMAN.message", "codex", false},
                             {"human.message", "codex", false}};
    for (const Case &c : cases) {
        const auto verdict = pipeline->gate(event("e", c.type, c.source, message("hi", {})),
                                            QStringLiteral("poll"));
        ASSERT_TRUE(verdict) << c.type.toStdString();
        EXPECT_EQ(verdict->isHuman, c.human) << c.type.toStdString() << c.source.toStdString();
        EXPECT_EQ(verdict->humanOrCoordinator, c.human);
        EXPECT_EQ(verdict->feedScopeKey, "__general__");
    }
    // An acknowledgement is turned away although its payload has text. The second argument is the
    // label that opens the log line in brackets.
    EXPECT_FALSE(pipeline->gate(event("e9", "agent.ack", "codex", message("ok", {})), "deliver"));
    EXPECT_TRUE(telemetry.lines.contains(
        "[deliver] evt=e9 type=agent.ack not dispatched — no message, task or attachment"));
}

TEST_F(DeliveryPipelineTest, AStoppedBoardHoldsAgentsAndAPersonReleasesIt)
{
    // The hold is matched through room_id in the payload, as these events have no subject; the log
    // line below therefore reads scope=nil.
    holds.stopped = {QStringLiteral("obj_room")};
    QJsonObject payload = message("go on", {"claude"});
    payload.insert("room_id", "obj_room");
    // An agent posting a person's type releases nothing.
    EXPECT_FALSE(pipeline->gate(event("e1", "human.message", "codex", payload), "poll"));
    EXPECT_TRUE(telemetry.lines.contains(
        "[deliver] evt=e1 scope=nil HELD — board stopped, not dispatched"));
    EXPECT_TRUE(holds.released.isEmpty());
    EXPECT_TRUE(holds.stopped.contains("obj_room"));

    // The person's message releases the board and passes in the same call. The agent's message
    // after it passes because the release took the scope out of the held set; without that step it
    // would be held like the first one.
    EXPECT_TRUE(pipeline->gate(event("e2", "human.message", "manual", payload), "poll"));
    EXPECT_EQ(holds.released, (QStringList {"obj_room"}));
    EXPECT_TRUE(pipeline->gate(event("e3", "agent.message", "codex", payload), "poll"));
}

TEST_F(DeliveryPipelineTest, ThePipelineRoutesEachTargetByItsRoad)
{
    const CoordinationEvent e
        = event("e1", "human.message", "manual",
                message("status please", {"claude", "codex", "oracle", "pocket", "ghost"}),
                QStringLiteral("disc_1"));
    // Ghost is listed as a local agent though the roster does not know it, so it becomes a target
    // that no road can serve.
    const QSet<QString> locals {"claude", "codex", "oracle", "pocket", "ghost"};
    const auto resolution = runTask(pipeline->targets(e, locals, true, true));
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->targets, (QStringList {"claude", "codex", "oracle", "pocket", "ghost"}));
    runTask(pipeline->deliver(resolution->targets, e));

    ASSERT_EQ(typed().size(), 1);
    EXPECT_TRUE(typed().first().startsWith("status please")) << typed().first().toStdString();
    EXPECT_TRUE(telemetry.lines.contains(
        "[deliver] evt=e1 → codex WAITING — launchable, no terminal attached yet"));
    EXPECT_EQ(responder.answered, (QStringList {"api oracle e1", "embedded pocket e1"}));
    // The log follows the order of the targets. Codex is absent, since waiting for a terminal is
    // not logged as a queued delivery. Ghost is logged as queued before it fails, so a queued line
    // does not prove that a pane took the message.
    EXPECT_EQ(telemetry.logged,
              (QStringList {"e1 queued terminal claude disc_1",
                            "e1 queued api oracle disc_1 no "
                            "terminal → API",
                            "e1 queued embedded pocket disc_1 no terminal → embedded",
                            "e1 queued terminal ghost disc_1",
                            "e1 failed terminal ghost disc_1 no terminal accepted enqueue"}));
    EXPECT_EQ(pipeline->lastScope("claude"), "disc_1");
    // The scope is remembered for ghost even though its delivery failed, but not for codex, which
    // is still waiting for a terminal.
    EXPECT_EQ(pipeline->lastScope("ghost"), "disc_1");
    EXPECT_TRUE(observation.promptedSinceLastPost.contains(QStringLiteral("claude\u001Fdisc_1")));
    EXPECT_FALSE(pipeline->lastScope("codex"));
    // Handed to a pane (or meant for one): the turn it starts reads where it came from.
    EXPECT_EQ(scopes.scope("e1"), "disc_1");
    EXPECT_EQ(receipts.receipt("e1"), MessageDeliveryRegistry::Receipt::Sent);
}

TEST_F(DeliveryPipelineTest, AnEventWithoutSubjectForgetsTheScopeAndPromptsInGeneral)
{
    // The old scope must be cleared, not kept: otherwise lastScope would still name disc_old after
    // a prompt that came from no discussion.
    pipeline->rememberScope("claude", QStringLiteral("disc_old"));
    const CoordinationEvent e = event("e1", "human.message", "manual", message("hi", {"claude"}));
    runTask(pipeline->deliver({"claude"}, e));
    EXPECT_FALSE(pipeline->lastScope("claude"));
    EXPECT_TRUE(
        observation.promptedSinceLastPost.contains(QStringLiteral("claude\u001F__general__")));
    EXPECT_FALSE(scopes.scope("e1"));
}

TEST_F(DeliveryPipelineTest, OfflineAddresseesAreHeldAndWokenButNotRemoteOnes)
{
    const CoordinationEvent e
        = event("e1", "human.message", "manual", message("hi", {"codex", "remote", "claude"}));
    // Claude is passed as already served, so it is not stashed. Codex can be launched, so the
    // event is held for it and a wake is asked for; remote is in the roster but nothing is held
    // for it. The return value tells whether anything new was held, so the repeat gives false.
    EXPECT_TRUE(pipeline->stashAndWake(e, {"claude"}, directory->rosterAgentIDs()));
    EXPECT_EQ(pending->byAgent.keys(), (QStringList {"codex"}));
    EXPECT_EQ(wake.woken, (QStringList {"e1"}));
    // A second stash of the same event changes nothing.
    EXPECT_FALSE(pipeline->stashAndWake(e, {"claude"}, directory->rosterAgentIDs()));
}

// A message held for an agent whose pane is still starting (what a restart carried, or what
// waited while it was woken) is typed before a newer one: the newer waits behind it, not in the
// pane's queue ahead of it.
TEST_F(DeliveryPipelineTest, AMessageForAnAgentWithHeldOnesWaitsBehindThem)
{
    CoordinationEvent older = event("e0", "human.message", "manual", message("first", {"claude"}));
    older.seq = 1;
    // Put straight into the queue to stand for a message that was held earlier; seq 1 against 2
    // gives the order in which the two must be typed.
    pending->byAgent.insert("claude", {older});
    CoordinationEvent newer = event("e1", "human.message", "manual", message("second", {"claude"}));
    newer.seq = 2;
    runTask(pipeline->deliver({"claude"}, newer));
    EXPECT_TRUE(typed().isEmpty());
    QStringList held;
    for (const CoordinationEvent &e : pending->byAgent.value("claude"))
        held << e.id;
    EXPECT_EQ(held, (QStringList {"e0", "e1"}));
    EXPECT_TRUE(telemetry.lines.contains(
        "[deliver] evt=e1 → claude HELD behind its earlier held messages"));
    // With nothing held for it, a message goes to the pane at once.
    pending->byAgent.clear();
    runTask(pipeline->deliver(
        {"claude"}, event("e2", "human.message", "manual", message("third", {"claude"}))));
    EXPECT_EQ(typed().size(), 1);
}

TEST_F(DeliveryPipelineTest, ControlCharactersFromTheEventReachThePaneAsSpaces)
{
    // ESC [201~ is the marker that ends a bracketed paste; in a terminal's input it would close
    // the paste early and let the rest count as key presses. U+0003 and U+0004 are what Ctrl-C and
    // Ctrl-D send.
    QJsonObject payload
        = message(QStringLiteral("stop\u001B[201~ now\u0003 and\u0004 quit"), {"claude"});
    payload.insert("attachments",
                   QJsonArray {QJsonObject {{"object_id", "obj_1"},
                                            {"filename", QStringLiteral("evil\u001B[2J.txt")},
                                            {"mime", "text/plain"},
                                            {"size_bytes", 3},
                                            {"kind", "document"}}});
    CoordinationEvent e = event(QStringLiteral("e\u001B1"), "human.message", "manual", payload,
                                QStringLiteral("disc_\u00851"));
    DispatchTextMemo memo;
    const auto enriched = runTask(enricher->enrich(e, QStringLiteral("claude"), memo));
    ASSERT_TRUE(enriched);
    // Covers the C0 controls below 0x20, delete at 0x7F and the C1 range up to 0x9F. Newline and
    // tab are below 0x20 as well, so the enriched text has to be a single line.
    for (const QChar c : enriched->text) {
        const char16_t u = c.unicode();
        EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u <= 0x9F))
            << "control character " << int(u) << " in " << enriched->text.toStdString();
    }
    // The paste marker vanishes as a whole, leaving one space before "now", while the two single
    // control characters each turn into a space beside the one already there, hence the double
    // spaces.
    EXPECT_TRUE(enriched->text.contains(QStringLiteral("stop now  and  quit")))
        << enriched->text.toStdString();
}

TEST_F(DeliveryPipelineTest, TargetsOfOneEventShareABaseButNotTheirNotes)
{
    int threadReads = 0;
    DispatchEnricher::Collaborators collaborators = enricherCollaborators();
    collaborators.fetchThread
        = [&threadReads](QString, QString root) -> QCoro::Task<QList<CoordinationEvent>> {
        ++threadReads;
        // The thread is handed over newest first, seq 2 before seq 1, while the text expected
        // below runs oldest first, so the order has to be turned round. The reply is 401
        // characters long, one over what is quoted, so 400 and an ellipsis remain.
        QList<CoordinationEvent> thread {
            event("t2", "agent.message", "codex", message(QString(401, u'x'), {})),
            event("t1", "human.message", "manual", message("first", {}))};
        thread[0].seq = 2;
        thread[1].seq = 1;
        thread[0].parent_id = root;
        co_return thread;
    };
    DispatchEnricher shared(QStringLiteral("ws-1"), collaborators);
    CoordinationEvent e = event("e1", "human.message", "manual", message("next step", {}));
    // The spaces around the id are trimmed: the thread root comes out as t1.
    e.parent_id = QStringLiteral(" t1 ");
    // One memo serves both targets, so the thread is read once for the two calls. What differs per
    // agent stands at the end of the text, where the agent's own name appears.
    DispatchTextMemo memo;
    const auto first = runTask(shared.enrich(e, QStringLiteral("claude"), memo));
    const auto second = runTask(shared.enrich(e, QStringLiteral("codex"), memo));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(threadReads, 1);
    EXPECT_TRUE(first->text.startsWith("Thread so far (oldest→newest) — User: first  |  Codex: "
                                       + QString(400, u'x') + "…. Now replying to this thread: "))
        << first->text.toStdString();
    EXPECT_EQ(first->threadRoot, "t1");
    EXPECT_EQ(first->covers, (QSet<QString> {"t1", "t2", "e1"}));
    EXPECT_TRUE(first->text.endsWith("Claude — ")) << first->text.toStdString();
    EXPECT_TRUE(second->text.endsWith("Codex — ")) << second->text.toStdString();
}

TEST(RecipeSlashCommandTest, TheFirstCommandThatNamesAListWins)
{
    // Two lists share the command review, and the expected name tells them apart: the earlier one
    // wins.
    const QList<WorkflowRecipe> recipes {{"ship-it", "Ship it", {}, {}},
                                         {"review", "Review", {}, {}},
                                         {"review", "Second review", {}, {}}};
    struct Case
    {
        QString text;
        std::optional<QString> name;
    };
    // An unknown command is skipped and the search goes on. A slash counts at the start of the
    // text or after white space, not inside a word such as a/review. Case matters, and the
    // underscore ends the command, so /review_x is read as /review.
    const QList<Case> cases {
        {"/review please", "Review"},  {"please /unknown then /ship-it now", "Ship it"},
        {"a/review", std::nullopt},    {"/Review", std::nullopt},
        {"line\n/ship-it", "Ship it"}, {"/review_x", "Review"},
        {"no command", std::nullopt}};
    for (const Case &c : cases) {
        const auto found = parseRecipeSlashCommand(c.text, recipes);
        EXPECT_EQ(found ? std::optional<QString>(found->name) : std::nullopt, c.name)
            << c.text.toStdString();
    }
}

} // namespace

} // namespace delivery_pipeline_test
