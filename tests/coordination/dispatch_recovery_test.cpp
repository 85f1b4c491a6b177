// What happens after a dispatch ends badly: one retry of an in-app agent, otherwise a grouped
// reply-timeout note with its follow-up, weighed against what was seen of the agents.
#include "agents/agent_working_state.h"
#include "agents/terminal/terminal_runtime.h"
#include "coordination/delivery/dispatch_recovery.h"
#include "coordination/delivery/dispatch_resolution.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/usage_wall_ledger.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/coordinator_actions.h"
#include "coordination/supervision/coordinator_directory.h"
#include "discussion/reply_arc_registry.h"
#include "manual_clock.h"
#include "no_room_knowledge.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "terminal_workspace_double.h"

#include <gtest/gtest.h>

namespace dispatch_recovery_test {

using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using P = DispatchPhase;
using T = DispatchTransport;

// Keeps each note in the order it was published, so a test can check both that something was told
// and that nothing was. Nothing clears the list within a test, so the counts add up across calls
// to the recovery.
class Notes final : public HostNotePublisher
{
public:
    QList<CoordinatorNote> published;
    void publish(const CoordinatorNote &note) override { published << note; }
};

class Actions final : public CoordinatorActions
{
public:
    QList<CoordinatorAction> performed;
    // Streaming a list into a list appends its elements, so the size of performed counts single
    // actions, not calls. An empty batch leaves no trace.
    void perform(const QList<CoordinatorAction> &actions) override { performed << actions; }
};

// Stands in for the in-app agents. The resolution built in SetUp reads the same api set, so a test
// that clears it changes what both the resolution and the recovery see at once.
class Responder final : public HostedAgentResponder
{
public:
    QSet<QString> api {"helper"};
    QStringList answered;
    QSet<QString> apiAgentIds() const override { return api; }
    void respondViaAPI(const TallowinKit::CoordinationEvent &event, const QString &agent) override
    {
        // Event and agent are joined into one string, such as evt_1/helper, so one comparison
        // proves which event was answered again and by whom.
        answered << event.id + "/" + agent;
    }
};

// The two fields are independent: recording an idle time does not take an agent out of the working
// set. A test that moves an agent from busy to idle has to change both, as the time-out test does
// with ada.
class Working final : public AgentWorkingState
{
public:
    QSet<QString> working;
    QHash<QString, QDateTime> idleAt;
    bool isWorking(const QString &agentId, const QDateTime &) const override
    {
        return working.contains(agentId);
    }
    // Neither sleep nor a publish alters the answers here, so the working state changes only when
    // a test changes it.
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
    std::optional<QDateTime> observedIdleAt(const QString &agentId) const override
    {
        // An agent without an entry must give nullopt. The hash's value() alone would give an
        // invalid QDateTime wrapped in an optional, which reads as an idle that was seen.
        return idleAt.contains(agentId) ? std::optional<QDateTime>(idleAt.value(agentId))
                                        : std::nullopt;
    }
};

// Wires a real directory, registry, resolution, arc registry and recovery to recording doubles.
// Members are destroyed in reverse order of declaration, so recovery, declared last, goes before
// everything it was given; keep it last when adding fields.
class DispatchRecoveryTest : public testing::Test
{
protected:
    // The order matters: the directory must exist and be filled before the resolution is built on
    // it, and the recovery dereferences both. A test that needs other agents or another
    // coordinator has to refresh the directory again after this has run.
    void SetUp() override
    {
        registry.registerWorkspace(&panes);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        callbacks.listAgents = [this](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            co_return QList<DiscussionAgent> {
                rosterAgent("ada", "Ada",
                            {.rowId = "row-ada", .kind = "claude", .status = "online"}),
                rosterAgent("bo", "Bo", {.rowId = "row-bo", .kind = "codex", .status = "online"}),
                rosterAgent("cy", "Cy", {.rowId = "row-cy", .kind = "cursor", .status = "online"}),
                rosterAgent("helper", "Helper",
                            {.rowId = "row-helper", .kind = "api", .status = "online"})};
        };
        callbacks.listDiscussions = [this](QString) -> QCoro::Task<QList<Discussion>> {
            Discussion room;
            room.id = "room";
            room.name = "Room";
            // The field is read when the callback runs, not when it is installed. Assigning
            // coordinator in a test therefore reaches the directory only through another
            // refreshCoordinators().
            room.coordinatorAgentId = coordinator;
            co_return QList<Discussion> {room};
        };
        directory = std::make_unique<CoordinatorDirectory>("ws", callbacks, clock,
                                                           noRooms.collaborators());
        TestSupport::runTask(directory->refreshRoster());
        TestSupport::runTask(directory->refreshCoordinators());
        // The first set is read from the responder on each call, so agents hosted in the app
        // follow its current content. The second is left empty for the whole fixture.
        resolution = std::make_unique<DispatchResolution>(*directory, registry, [this] {
            return std::pair<QSet<QString>, QSet<QString>>(responder.api, {});
        });
        // The last collaborator looks up the pane reading by agent. value() gives a
        // default-constructed reading for an agent without an entry, so only the test that inserts
        // one sees a diagnosis.
        recovery = std::make_unique<DispatchRecovery>(DispatchRecovery::Collaborators {
            *resolution, actions, responder, *directory, notes, registry, telemetry, clock, working,
            arcs, [this](const QString &agent) { return readings.value(agent); }});
    }

    // Every pane gets the claude profile, even for agents whose roster kind differs, such as bo
    // (codex) and cy (cursor). The agent id passed to open is what ties a pane to its agent.
    void pane(const QString &agent)
    {
        panes.open("p-" + agent, *TerminalProfiles::fromRawValue(QStringLiteral("claude")), agent,
                   TerminalRuntimeServices::quiet(clock, clock));
    }

    // Builds a record stamped with the current manual time and 180000 ms since queueing, which the
    // notes show as 3m00s. An idle set 60 seconds back thus falls two minutes after the queueing.
    // The scope is always room, and a test that needs another scope, detail or armed time sets it
    // afterwards.
    DispatchLifecycleRecord record(const QString &id, const QString &agent, P phase,
                                   T transport = T::Terminal, int attempt = 0)
    {
        DispatchLifecycleRecord r;
        r.dispatchId = id;
        r.agentId = agent;
        r.phase = phase;
        r.transport = transport;
        r.attempt = attempt;
        r.scope = "room";
        r.at = clock.now();
        r.elapsedMsSinceQueued = 180000;
        return r;
    }

    TestSupport::ManualClock clock;
    // The default coordinator is bo, so a stall of ada has somebody to follow it up, while a stall
    // of bo has nobody.
    QString coordinator = "bo";
    FakeTerminalWorkspace panes;
    TerminalRegistry registry;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    Responder responder;
    std::unique_ptr<DispatchResolution> resolution;
    Actions actions;
    Notes notes;
    RecordingTelemetry telemetry;
    Working working;
    QHash<QString, TerminalStallReading> readings;
    ReplyArcRegistry arcs {clock};
    std::unique_ptr<DispatchRecovery> recovery;
};

TEST_F(DispatchRecoveryTest, AnInAppAgentsFirstFailureIsAnsweredOnceMoreThenEscalated)
{
    TallowinKit::CoordinationEvent event;
    event.id = "evt_1";
    // The record carries only the event's id, while respondViaAPI needs the event itself. It has
    // to be remembered before the failure is handled, or there is nothing to answer again.
    recovery->rememberDispatchEvent(event);
    recovery->handle(record("evt_1", "helper", P::Failed, T::Api));
    EXPECT_EQ(responder.answered, QStringList {"evt_1/helper"});
    ASSERT_EQ(telemetry.transitions.size(), 1);
    EXPECT_EQ(telemetry.transitions.first().detail, "recovery retry");
    EXPECT_TRUE(notes.published.isEmpty());

    // Attempt 1 says the retry has already been spent, so the same event is now escalated, though
    // it is still remembered and helper is still hosted. The answered count staying at 1 proves
    // there was no second retry.
    recovery->handle(record("evt_1", "helper", P::Failed, T::Api, 1));
    EXPECT_EQ(responder.answered.size(), 1);
    EXPECT_TRUE(telemetry.lines.contains("[recovery] dispatch evt_1 → helper failed on api after 1 "
                                         "attempt(s) — escalated (no auto-resend)"));
    ASSERT_EQ(notes.published.size(), 1);
    EXPECT_EQ(
        notes.published.first().text,
        "⚠️ Your message never reached Helper — it wasn't delivered. I'm following up.");

    // Not remembered, or no longer hosted: escalated at once.
    responder.api.clear();
    recovery->handle(record("evt_2", "helper", P::Failed, T::Api));
    EXPECT_TRUE(telemetry.lines.last().startsWith("[recovery] dispatch evt_2"));
}

// A dispatch the person's Stop dropped was no failure to deliver: no note says it never reached
// the agent, and nothing follows it up.
TEST_F(DispatchRecoveryTest, ADispatchTheStopDroppedIsNeitherToldNorFollowedUp)
{
    pane("ada");
    DispatchLifecycleRecord dropped = record("evt_1", "ada", P::Failed);
    dropped.detail = TerminalRuntime::stopDropDetail;
    recovery->handle(dropped);
    EXPECT_TRUE(notes.published.isEmpty());
    EXPECT_TRUE(actions.performed.isEmpty());

    // The counterpart: same agent, phase and scope, but without the stop detail. The single note
    // shows that the silence above came from the detail and not from the setup.
    recovery->handle(record("evt_2", "ada", P::Failed));
    EXPECT_EQ(notes.published.size(), 1);
}

TEST_F(DispatchRecoveryTest, ATimeOutIsToldOnlyWhenTheAgentWentIdleAndTheCoordinatorFollowsUp)
{
    pane("ada");
    // While ada is still working, a timed-out reply is merely late, so neither a note nor a nudge
    // may appear.
    working.working = {"ada"};
    recovery->handleTimeouts({record("evt_1", "ada", P::TimedOut)});
    EXPECT_TRUE(notes.published.isEmpty());
    EXPECT_TRUE(actions.performed.isEmpty());

    working.working.clear();
    // The idle lies 60 seconds back, inside the 180 seconds the record has been waiting, so it
    // counts as ada going quiet on this message.
    working.idleAt.insert("ada", clock.now().addSecs(-60));
    recovery->handleTimeouts({record("evt_2", "ada", P::TimedOut)});
    ASSERT_EQ(notes.published.size(), 1);
    const CoordinatorNote &note = notes.published.first();
    EXPECT_EQ(note.text, "⚠️ Ada went idle without replying after 3m00s. I'm following up.");
    EXPECT_EQ(note.onBehalfOf, "bo");
    EXPECT_EQ(note.scope, "room");
    EXPECT_EQ(note.targetAgentId, "ada");
    EXPECT_EQ(note.detail, "transport_stall");
    EXPECT_EQ(note.sourceEventId, "evt_2");
    ASSERT_EQ(actions.performed.size(), 1);
    // as<>() gives null when the action is of another kind, so the pointer is asserted before it
    // is read.
    const auto *nudge = actions.performed.first().as<CoordinatorAction::Nudge>();
    ASSERT_TRUE(nudge);
    EXPECT_EQ(nudge->coordinator, "bo");
    EXPECT_TRUE(
        nudge->text.startsWith("As COORDINATOR: Ada finished its turn without publishing "
                               "a reply — its answer may be sitting unsent in its console."));
    // Reported once per scope until the agent replies there.
    recovery->handleTimeouts({record("evt_3", "ada", P::TimedOut)});
    EXPECT_EQ(notes.published.size(), 1);
    // The padded scope must still clear the entry made under room. Without that match evt_4 would
    // stay as silent as evt_3.
    recovery->forgetStall("ada", " room ");
    recovery->handleTimeouts({record("evt_4", "ada", P::TimedOut)});
    EXPECT_EQ(notes.published.size(), 2);
}

// A message that waited in the pane's queue behind a long turn is timed from its typing: its
// note counts the reply's wait, not the queue's, and an idle seen before it was typed (the end
// of the turn it waited behind) is not its agent going quiet on it.
TEST_F(DispatchRecoveryTest, TheStallIsCountedFromTheTyping)
{
    pane("ada");
    // 200 seconds back lies within the 391 seconds since queueing but 20 seconds before the typing
    // 180 seconds ago. Measured from the queueing it would wrongly count as a stall.
    working.idleAt.insert("ada", clock.now().addSecs(-200));
    DispatchLifecycleRecord queuedLong = record("evt_1", "ada", P::TimedOut);
    queuedLong.elapsedMsSinceQueued = 391000;
    queuedLong.elapsedMsSinceArmed = 180000;
    recovery->handleTimeouts({queuedLong});
    EXPECT_TRUE(notes.published.isEmpty()) << "the idle came before it was typed";

    // insert replaces the earlier idle. This one comes 125 seconds after the typing, so it counts,
    // and the note shows 185000 ms as 3m05s rather than the 6m31s since queueing. The silent first
    // record has not used up the one report for this scope.
    working.idleAt.insert("ada", clock.now().addSecs(-60));
    DispatchLifecycleRecord typed = record("evt_2", "ada", P::TimedOut);
    typed.elapsedMsSinceQueued = 391000;
    typed.elapsedMsSinceArmed = 185000;
    recovery->handleTimeouts({typed});
    ASSERT_EQ(notes.published.size(), 1);
    EXPECT_EQ(notes.published.first().text,
              "⚠️ Ada went idle without replying after 3m05s. I'm following up.");
}

// An escalated message no longer reads as waiting for the agent that went quiet: the caption
// names the coordinator who follows up, or says it needs the person when nobody does.
TEST_F(DispatchRecoveryTest, AnEscalatedMessageIsHandedOnFromWaitingForItsAgent)
{
    pane("ada");
    working.idleAt.insert("ada", clock.now().addSecs(-60));
    // An arc has to be begun and promoted to delivered first, so that the stage checked below is
    // one the recovery moved it to.
    arcs.begin("evt_1", "room", 1, {"ada"});
    arcs.promote("evt_1", ReplyArcStage::delivered());
    recovery->handleTimeouts({record("evt_1", "ada", P::TimedOut)});
    EXPECT_EQ(arcs.arc("evt_1")->stage, ReplyArcStage::fallback("bo"));

    // The coordinator itself went quiet: nobody follows up.
    arcs.begin("evt_2", "room", 2, {"bo"});
    arcs.promote("evt_2", ReplyArcStage::delivered());
    pane("bo");
    working.idleAt.insert("bo", clock.now().addSecs(-60));
    recovery->handleTimeouts({record("evt_2", "bo", P::TimedOut)});
    EXPECT_EQ(arcs.arc("evt_2")->stage, ReplyArcStage::needsYou(ReplyArcRegistry::noReply));
}

// Each timed-out message of a queue moves on, not only the one the room's note names: a second
// one of the same sweep, and one of a later sweep that the ledger keeps from being told again.
TEST_F(DispatchRecoveryTest, EveryEscalatedMessageIsHandedOnNotOnlyTheFirst)
{
    pane("ada");
    working.idleAt.insert("ada", clock.now().addSecs(-60));
    for (const char *id : {"evt_1", "evt_2", "evt_3"}) {
        arcs.begin(id, "room", 1, {"ada"});
        arcs.promote(id, ReplyArcStage::delivered());
    }
    // Both records share agent and scope, so they are grouped into one note, yet each arc must
    // change. The third record comes in a later call and adds no note, but its arc must still
    // move.
    recovery->handleTimeouts(
        {record("evt_1", "ada", P::TimedOut), record("evt_2", "ada", P::TimedOut)});
    recovery->handleTimeouts({record("evt_3", "ada", P::TimedOut)});
    EXPECT_EQ(notes.published.size(), 1);
    for (const char *id : {"evt_1", "evt_2", "evt_3"})
        EXPECT_EQ(arcs.arc(id)->stage, ReplyArcStage::fallback("bo")) << id;

    // With nobody to follow up, each needs the person.
    coordinator = "ada";
    clock.advance(std::chrono::minutes(5));
    TestSupport::runTask(directory->refreshCoordinators());
    // Advancing the clock leaves the earlier idle six minutes old, before the three minutes a new
    // record covers. A fresh one is needed or ada would not count as gone quiet.
    working.idleAt.insert("ada", clock.now());
    for (const char *id : {"evt_4", "evt_5"}) {
        arcs.begin(id, "other", 1, {"ada"});
        arcs.promote(id, ReplyArcStage::delivered());
    }
    DispatchLifecycleRecord fourth = record("evt_4", "ada", P::TimedOut);
    DispatchLifecycleRecord fifth = record("evt_5", "ada", P::TimedOut);
    // The scope must match the one the arcs were begun under. It also differs from room, where
    // ada's stall has already been reported.
    fourth.scope = fifth.scope = "other";
    recovery->handleTimeouts({fourth, fifth});
    for (const char *id : {"evt_4", "evt_5"})
        EXPECT_EQ(arcs.arc(id)->stage, ReplyArcStage::needsYou(ReplyArcRegistry::noReply)) << id;
}

TEST_F(DispatchRecoveryTest, AWalledAgentGetsTheWallNoticeAndNoNudge)
{
    pane("ada");
    // The reading carries the label of the usage-limit wall as its text, and the recovery
    // recognises the wall from it. The wall then replaces the usual wording for a failed dispatch,
    // and bo gets no follow-up although bo is the coordinator.
    readings.insert("ada",
                    TerminalStallReading::awaitingInput(TerminalStallDiagnosis::label(
                        TerminalStallDiagnosis::PermanentWall::UsageLimit)));
    recovery->handle(record("evt_1", "ada", P::Failed));
    ASSERT_EQ(notes.published.size(), 1);
    EXPECT_EQ(notes.published.first().text, UsageWallLedger::planUsedUpNotice({"Ada"}));
    EXPECT_EQ(notes.published.first().recovery, "tool_usage_limit");
    EXPECT_TRUE(actions.performed.isEmpty());
}

TEST_F(DispatchRecoveryTest, AStalledCoordinatorLeavesPublishNudgesToTheIdleAgents)
{
    // Making ada the coordinator puts the one who would follow up among the stalled agents. The
    // note therefore drops its closing promise, and the idle agents are prodded to publish instead
    // of a coordinator being nudged.
    coordinator = "ada";
    clock.advance(std::chrono::minutes(5));
    TestSupport::runTask(directory->refreshCoordinators());
    pane("ada");
    pane("cy");
    working.idleAt.insert("ada", clock.now());
    working.idleAt.insert("cy", clock.now());
    // The two terminal records share a scope and become one note naming both agents. The api
    // record goes its own way, and its line is logged first although it stands last in the list.
    recovery->handleTimeouts({record("evt_1", "ada", P::TimedOut),
                              record("evt_2", "cy", P::TimedOut),
                              record("evt_3", "helper", P::TimedOut, T::Api)});
    ASSERT_EQ(notes.published.size(), 1);
    EXPECT_EQ(notes.published.first().onBehalfOf, "");
    EXPECT_EQ(notes.published.first().text,
              "⚠️ Ada and Cy went idle without replying after 3m00s.");
    ASSERT_EQ(actions.performed.size(), 2);
    for (const CoordinatorAction &action : actions.performed) {
        const auto *prod = action.as<CoordinatorAction::PublishNudge>();
        ASSERT_TRUE(prod);
        EXPECT_EQ(prod->text, DispatchRecovery::publishNudgeText());
    }
    // The api record (attempt 0, event not remembered) was escalated on its own.
    EXPECT_TRUE(telemetry.lines.first().startsWith("[recovery] dispatch evt_3 → helper timedOut"));
}

} // namespace dispatch_recovery_test
