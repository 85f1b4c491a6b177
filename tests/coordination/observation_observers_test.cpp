// The observation's focused observers against the stand-in: permission gates put to the person
// (a fake CLI in a real pseudo-terminal asking), agent posts and repeat loops, reclaim
// escalations.
#include "observation_fixture.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/session_environment.h"
#include "api/credentials/credential_broker.h"
#include "board_objects.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/delivery/dispatch_recovery.h"
#include "coordination/delivery/lease_renewal.h"
#include "coordination/pipeline/host_diagnosis_findings.h"
#include "coordination/supervision/workspace_coordinator_observation.h"
#include "fake_cli_folder.h"
#include "permission_requests.h"
#include "quiet_dispatch_outward.h"
#include "room_and_team_doubles.h"
#include "supervision_test_support.h"
#include "task_board.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

namespace observation_observers_test {

using observation_fixture::LiveCheckFixture;
using observation_fixture::ObservationFixture;
using SupervisionTestSupport::event;
using SupervisionTestSupport::message;
using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

// A note without a payload or kind reads as an empty string and drops out. The order of the input
// is kept, so callers can still index by time of arrival.
QList<QJsonObject> ofKind(const QList<QJsonObject> &notes, const QString &kind)
{
    QList<QJsonObject> found;
    for (const QJsonObject &note : notes) {
        if (note.value("payload").toObject().value("kind").toString() == kind)
            found << note;
    }
    return found;
}

// Casting to a reference throws std::bad_cast when the observation is of another type, so a
// changed wiring fails the test here. It gives access to the state that the interface does not
// expose.
const WorkspaceCoordinatorObservation &concrete(CoordinatorObservation &observation)
{
    return dynamic_cast<const WorkspaceCoordinatorObservation &>(observation);
}

// --- Permission gates --------------------------------------------------------------------------

// Codex runs the fake CLI in a real pseudo-terminal here and was last dispatched in the room,
// whose coordinator is Claude.
class GateTest : public ObservationFixture
{
protected:
    // The roster and activity registry have to be in place before the base SetUp. The pane, its
    // session and the remembered scope need what that SetUp creates.
    void SetUp() override
    {
        roster = observation_fixture::claudeAndCodex();
        own.activity = &activity;
        ObservationFixture::SetUp();
        codex = pane.open("pane-2", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                          "codex", TerminalRuntimeServices::quiet(stand.clock, stand.clock));
        PaneSpawnSettings settings;
        settings.shell = QStringLiteral("/bin/sh");
        // Points the shell at the test home, so the session does not work from the home folder of
        // whoever runs the tests.
        settings.homeFolder = TestSupport::testHome();
        ASSERT_TRUE(ensurePaneSession(*codex, settings, watch, ledger, paneMirror));
        // Without a remembered scope there would be no room to tie Codex to; this makes "room-1"
        // the place its gates belong.
        service->pipeline().rememberScope("codex", QString(room));
    }

    QString request(const QString &action)
    {
        return stand.cloud->state()
            .area<LocalCloud::PermissionRequests>()
            .create(stand.cloud->state(), stand.ws, "codex", action, "rm -rf build", 300, room)
            .value("id")
            .toString();
    }

    // An unknown id gives an empty object, whose "status" reads as "", so a waiting loop simply
    // goes on polling.
    QJsonObject stored(const QString &id) const
    {
        for (const QJsonObject &row :
             stand.cloud->state().area<LocalCloud::PermissionRequests>().requests.value(stand.ws)) {
            if (row.value("id").toString() == id)
                return row;
        }
        return {};
    }

    // The request id carries the same "perm:" prefix as the id in the posted question; for request
    // "7" it would be "perm:7". The text and label say "Allow" whatever the option, so only
    // `option_id` varies the decision.
    static QJsonObject answer(const QString &id, const QString &option)
    {
        return {{"text", "Allow"},
                {"decision_answer",
                 QJsonObject {
                     {"request_id", "perm:" + id}, {"option_id", option}, {"label", "Allow"}}}};
    }

    // Includes gates already settled, so the count only grows: a second gate shows as size 2, not
    // as a replacement.
    QList<QJsonObject> gates() const { return ofKind(notes(), "permission_pending"); }

    // Built as a member, before SetUp runs, so the fake command is in place by the time the pane's
    // session starts.
    TestSupport::FakeCliFolder fake;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    DebugMirrorRecording paneMirror;
    AgentActivityRegistry activity;
    TerminalRuntime *codex = nullptr;
};

// Follows two requests through one queue: the first is posed, the second is held back, a forged
// answer is ignored, the person's answer decides the first, and that decision releases the second.
// Each stage depends on the state left by the one before.
TEST_F(GateTest, ARequestIsPutToThePersonWhoseAllowDecidesItAndPosesTheOneWaitingBehind)
{
    const QString first = request("Bash");
    runTask(service->tick());
    ASSERT_TRUE(waitUntil([&] { return gates().size() == 1; }));
    const QJsonObject gate = gates().first();
    EXPECT_EQ(gate.value("subject_object_id").toString(), room);
    const QJsonObject payload = gate.value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(),
              "🔐 Codex is asking permission to Bash. Allow Codex to Bash?");
    EXPECT_EQ(payload.value("target_agent_id").toString(), "codex");
    EXPECT_EQ(payload.value("coordinator_agent_id").toString(), "claude");
    EXPECT_EQ(payload.value("detail").toString(), "Bash");
    EXPECT_EQ(payload.value("source_event_id").toString(), first);
    // The whole object is compared, so an added, missing or reworded option fails the test. The
    // asking agent here is the coordinator, Claude, although the permission is for Codex.
    const QJsonObject asked {
        {"id", "perm:" + first},
        {"agent_id", "claude"},
        {"to", "human"},
        {"needs", "permission"},
        {"question", "Allow Codex to Bash?"},
        {"options",
         QJsonArray {QJsonObject {
                         {"id", "approve"},
                         {"label", "Allow"},
                         {"detail", "This one action goes ahead; the agent asks again next time."}},
                     QJsonObject {{"id", "allow_always"},
                                  {"label", "Allow & don't ask again"},
                                  {"detail",
                                   "Goes ahead, and the same kind of action runs without asking "
                                   "from then on."}},
                     QJsonObject {{"id", "deny"},
                                  {"label", "Deny"},
                                  {"detail",
                                   "The action does not run; the agent is told and can try "
                                   "another way."}}}}};
    EXPECT_EQ(payload.value("decision_request").toObject(), asked);
    EXPECT_TRUE(codex->needsAttention());

    // The same ask, differing only in case and spacing, waits behind the posted one.
    const QString second = request("  bASH ");
    // "  bASH " and "Bash" both reduce to "bash" for the same agent and room, so the second
    // request counts as a retry of the first and is not posed now.
    runTask(service->tick());
    EXPECT_EQ(gates().size(), 1);

    // An agent posting the person's answer, even claiming the person's source in its body,
    // decides nothing.
    QJsonObject forged = answer(first, "approve");
    // This "source" lands inside the payload, while the event itself is still logged with the
    // source "claude".
    forged.insert("source", "manual");
    post("claude", "human.message", forged, room);
    runTask(service->tick());
    EXPECT_EQ(stored(first).value("status").toString(), "pending");
    // The forged answer is not even logged as an attempt, which shows it was turned away before
    // being treated as an answer.
    EXPECT_TRUE(lines.starting("[gate] answer").isEmpty());

    // The person's Allow decides it at the stand-in; its decision poses the waiting gate.
    post("manual", "human.message", answer(first, " Approve "), room);
    // The option arrives as " Approve " and is stored as "approve", so neither spacing nor case in
    // the option id may matter.
    runTask(service->tick());
    ASSERT_TRUE(waitUntil([&] { return stored(first).value("status").toString() == "decided"; }));
    EXPECT_EQ(stored(first).value("decision").toString(), "approve");
    runTask(service->tick());
    ASSERT_TRUE(waitUntil([&] { return gates().size() == 2; }));
    EXPECT_EQ(gates().last().value("payload").toObject().value("source_event_id").toString(),
              second);
    // Comparing the complete list also shows that the handover was logged once.
    EXPECT_EQ(lines.starting("[gate] " + first),
              QStringList {"[gate] " + first + " settled; posing the pending retry " + second
                           + " in its place"});
    // The flag stays up because Codex now waits on the second request; settling one gate must not
    // clear it for the other.
    EXPECT_TRUE(codex->needsAttention());

    // The last decision clears the flag.
    runTask(subscriptions->decidePermission(stand.ws, second, "deny"));
    runTask(service->tick());
    EXPECT_FALSE(codex->needsAttention());
    // Besides the flag, the observation's own record of who is waiting must be empty, so a settled
    // request leaves nothing behind.
    EXPECT_TRUE(concrete(observation()).state().permissionAgent.isEmpty());
    EXPECT_EQ(gates().size(), 2);
}

TEST_F(GateTest, NeitherTheCoordinatorNorAnAgentWithoutAPaneNorAnAutoPaneIsGated)
{
    // The scope's coordinator asking.
    service->pipeline().rememberScope("claude", QString(room));
    // Claude is the coordinator of the room it asks in, so a gate would have Claude put its own
    // request to the person.
    stand.cloud->state().area<LocalCloud::PermissionRequests>().create(
        stand.cloud->state(), stand.ws, "claude", "Bash", "ls", 300, room);
    // An agent with no pane here.
    stand.cloud->state().area<LocalCloud::PermissionRequests>().create(
        stand.cloud->state(), stand.ws, "cy", "Bash", "ls", 300, room);
    runTask(service->tick());
    // An absent note cannot be waited for, so the event loop is run for a short fixed time in
    // which a wrongly posted one could arrive.
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(gates().isEmpty());
    // The flag and the note are separate outcomes: Claude's pane still shows that it needs
    // attention although no gate is posted.
    EXPECT_TRUE(claude->needsAttention());

    // A pane launched without approvals neither raises its flag nor is gated.
    codex->reading().setLaunchedApprovalMode(QStringLiteral("auto"));
    request("Write");
    runTask(service->tick());
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(gates().isEmpty());
    EXPECT_FALSE(codex->needsAttention());
}

// The agent id is reduced to "claude", the room is left alone, and the action is trimmed,
// lowercased and has each run of spaces, tabs and line breaks made into one space. The control
// character between the parts keeps them apart even when an action contains spaces.
TEST(GateNoteKey, JoinsTheAgentScopeAndTheActionsWordsLowercased)
{
    EXPECT_EQ(WorkspaceCoordinatorObservation::gateNoteKey("Claude-MCP", "room-1",
                                                           "  Run \t the\nTESTS "),
              QStringLiteral("claude\u0001room-1\u0001run the tests"));
}

// --- Agent posts and repeat loops --------------------------------------------------------------

class RepeatTest : public ObservationFixture
{
protected:
    // The three hooks write to one list under different words, so a test can check their order
    // relative to each other as well as their number. They are set before the base SetUp, which
    // passes `own` on.
    void SetUp() override
    {
        own.repeatLoop = [this](const QString &agent) { hooked << "loop " + agent; };
        own.streakBroken = [this](const QString &agent) { hooked << "broken " + agent; };
        own.posted = [this](const QString &agent) { hooked << "post " + agent; };
        directoryRecipes = &recipes;
        ObservationFixture::SetUp();
    }

    void say(const QString &id, const QString &text, bool prompted = false,
             const QString &source = "claude", const QString &type = "agent.message")
    {
        // The mark has to be there before the event is observed. It is set for Claude in the
        // fixture's room whatever `source` says.
        if (prompted)
            observation().promptedSinceLastPost.insert("claude\u001F" + room);
        // The sequence number is the id without its first letter, so "e12" gives 12. An id with no
        // number after the letter would give 0.
        observation().observe(event(id, type, source, room, id.mid(1).toLongLong(), message(text)));
    }

    // Gives Claude the room "room-9", unlike the fixture's "room-1", so a test can tell whether a
    // note went to the agent's own room or to the room it posted in. Other agents have no room.
    struct Recipes final : FakePersonaReading
    {
        std::optional<QString> roomId(const QString &agentId) const override
        {
            return agentId == "claude" ? std::optional<QString>("room-9") : std::nullopt;
        }
    };

    Recipes recipes;
    QStringList hooked;
};

TEST_F(RepeatTest, TwoIdenticalUnpromptedPostsAreOneLoop)
{
    say("e1", "Done.");
    // Compared after trimming, so this equals the "Done." before it and completes the pair.
    say("e2", "  Done.\n");
    say("e2", "Done."); // the same event again: no verdict
    // The first event gives a post, the second a loop and then a post, and the redelivered second
    // only a post. The loop hook therefore runs before the post hook, and seeing an event twice
    // does not lengthen the streak.
    EXPECT_EQ(hooked, QStringList({"post claude", "loop claude", "post claude", "post claude"}));
    EXPECT_EQ(lines.starting("[recycle] "),
              QStringList {"[recycle] claude republished an identical message ×2 in room-1"});
    // Waits for exactly one note, although three events were observed with the same text.
    ASSERT_TRUE(waitUntil([&] { return ofKind(notes(), "repeat_loop").size() == 1; }));
    const QJsonObject note = ofKind(notes(), "repeat_loop").first();
    // The note goes to the room the posts were made in, not to "room-9", which the recipes give as
    // Claude's own.
    EXPECT_EQ(note.value("subject_object_id").toString(), room);
    const QJsonObject payload = note.value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(),
              "⚠️ Claude keeps posting the same message — its context may be exhausted.");
    EXPECT_EQ(payload.value("detail").toString(), "identical message ×2");
    EXPECT_EQ(payload.value("target_agent_id").toString(), "claude");
}

// A post that answers a prompt is less suspicious when repeated, so the limit here is five in
// place of two.
TEST_F(RepeatTest, PromptedTheFifthIdenticalPostIsTheLoopAndADifferentOneBreaksTheStreak)
{
    for (int i = 1; i <= 6; ++i)
        say(QStringLiteral("e%1").arg(i), "Done.", true);
    // Six identical posts give one loop: the fifth reaches the limit and the sixth does not report
    // it again. The first four posts fill positions 0 to 3 of the list, which puts the loop at 4.
    EXPECT_EQ(hooked.count("loop claude"), 1);
    EXPECT_EQ(hooked.indexOf("loop claude"), 4); // the fifth post's, before its post hook
    say("e7", "done.", true); // case counts
    // "done." differs from "Done." in case alone, and that is enough to end the streak and call
    // the hook once.
    EXPECT_EQ(hooked.count("broken claude"), 1);
    // The line carries the count at the moment the limit was reached, so it says ×5 although a
    // sixth post followed.
    EXPECT_EQ(lines.starting("[recycle] "),
              QStringList {"[recycle] claude republished an identical message ×5 in room-1"});
}

// Separates what is ignored from what counts: the person's message and a coordinator note trigger
// no hook at all, while posts of a human type with an agent's source are checked like the agent's
// others.
TEST_F(RepeatTest, PostsByThePersonOrNotesChangeNothingWhileAnAgentsHumanTypedPostCounts)
{
    say("e1", "Hi", false, "manual", "human.message");
    say("e2", "Hi", false, "claude", "coordinator.note");
    EXPECT_TRUE(hooked.isEmpty());
    // Only the server's source names the person: this is Claude's post.
    say("e3", "Hi", false, "claude", "human.note");
    // These two posts are unprompted and identical, so the second reaches the limit of two.
    say("e4", "Hi", false, "claude", "human.note");
    EXPECT_TRUE(hooked.contains("loop claude"));
}

// What an agent's posting settles, without the repeat check a text needs.
class AgentPostEffectsTest : public RepeatTest
{
protected:
    // Both pointers must be set before the chain of base SetUps runs, since the observation and
    // the registries are built at its far end.
    void SetUp() override
    {
        own.working = &working;
        lifecycles = &telemetry;
        RepeatTest::SetUp();
    }

    // The last record of the dispatch, once the telemetry's thread has answered.
    std::optional<DispatchLifecycleRecord> lastRecord(const QString &dispatchId)
    {
        // The outer optional tells "not answered yet" apart from an answer with no records, so the
        // wait below ends even when the list is empty.
        std::optional<QList<DispatchLifecycleRecord>> records;
        // Asks for the 50 most recent records, so a dispatch further back than that would not be
        // found.
        telemetry.recentRecords(50, [&records](auto got) { records = got; });
        if (!waitUntil([&] { return records.has_value(); }))
            return std::nullopt;
        std::optional<DispatchLifecycleRecord> last;
        // Later matches overwrite earlier ones, so the result is the last in the order the
        // telemetry returns them.
        for (const DispatchLifecycleRecord &record : *records) {
            if (record.dispatchId == dispatchId)
                last = record;
        }
        return last;
    }

    // Declared before `working`, which is built on it; `outward` stands before `telemetry` for the
    // same reason.
    BugReportRecording claims;
    AgentWorkingRegistry working {claims, stand.clock};
    TestSupport::QuietDispatchOutward outward;
    DispatchTelemetry telemetry {std::nullopt, stand.clock, outward.outward()};
};

// Sets up three open matters for Claude, a verified dispatch, a noted stall and a turn in
// progress, and checks that a single event without text closes all three.
TEST_F(AgentPostEffectsTest, ATextlessTaskEventAnswersTheDispatchForgetsTheStallAndEndsTheTurn)
{
    telemetry.report("d1", DispatchPhase::DeliveredToTransport, DispatchTransport::Terminal,
                     "claude", room, {}, 0);
    telemetry.report("d1", DispatchPhase::InputVerified, DispatchTransport::Terminal, "claude",
                     room, {}, 0);
    // Fixes the starting phase, so that the Responded found later can only come from the event in
    // between.
    ASSERT_EQ(lastRecord("d1")->phase, DispatchPhase::InputVerified);
    // Working, and out of sight for a while.
    working.stop("claude", "pane-1", true, stand.clock.now(), WorkEndReason::ObservedIdle,
                 std::nullopt);
    // Moves the clock 30 seconds past the progress window, so the agent is no longer within it.
    stand.clock.advance(std::chrono::seconds(qint64(AgentWorkingRegistry::progressWindow) + 30));
    const QDateTime now = stand.clock.now();
    // Still working at this moment. The same `now` is used for the check at the end, so the change
    // there comes from the event and not from time passing.
    ASSERT_TRUE(working.isWorking("claude", now));
    DispatchLifecycleRecord failed;
    failed.dispatchId = "d0";
    failed.agentId = "claude";
    failed.phase = DispatchPhase::Failed;
    failed.scope = room;
    failed.at = now;
    // Feeding the recovery a failed dispatch by hand is what puts the stall in its ledger, under
    // the key made from agent and room.
    service->recovery().handle(failed);
    const QString stall = DispatchStallLadder::EscalationLedger::key("claude", room);
    ASSERT_TRUE(service->recovery().stallLedger().noted.contains(stall));

    // The source is "Claude-Code", while the dispatch, the stall and the turn are all filed under
    // "claude", so the observation has to reduce the name first.
    observation().observe(event("e1", "task.claimed", "Claude-Code", room, 1, {{"task_id", "t1"}}));

    EXPECT_EQ(lastRecord("d1")->phase, DispatchPhase::Responded);
    // The stall came from "d0" and not from the dispatch being answered, so it is cleared by agent
    // and room and not by dispatch id.
    EXPECT_FALSE(service->recovery().stallLedger().noted.contains(stall));
    EXPECT_FALSE(working.isWorking("claude", now));
    EXPECT_TRUE(hooked.isEmpty()) << "no text: no repeat check and no post hook";
}

// Gives Claude and Cy the same text in the same room, so only the agent part of the key can keep
// their histories apart.
TEST_F(RepeatTest, ForgettingAnAgentDropsOnlyItsHistory)
{
    say("e1", "Done.");
    observation().observe(event("e2", "agent.message", "cy", room, 2, message("Done.")));
    // This mark is for a room other than the one Claude posted in, to show that forgetting covers
    // the agent's marks in other rooms too.
    observation().promptedSinceLastPost.insert("claude\u001Fother");
    // Called with "Claude-MCP", while the history and the mark are kept under "claude".
    observation().forgetRepeatState("Claude-MCP");
    const auto &states = concrete(observation()).state().repeatStates;
    EXPECT_EQ(states.keys(), QStringList {"cy\u001F" + room});
    EXPECT_FALSE(observation().promptedSinceLastPost.contains("claude\u001Fother"));
    // A fresh start: the same text is no repeat.
    say("e3", "Done.");
    // Had the history survived, this would be the second identical unprompted post after "e1" and
    // would have been a loop.
    EXPECT_FALSE(hooked.contains("loop claude"));
}

// The two calls cover both outcomes: Claude has a room in the recipes and Cy has none. Telling of
// the cap uses the "repeat_loop" kind too, so the wording and detail are what set it apart from an
// ordinary loop note.
TEST_F(RepeatTest, TheRecycleCapIsToldInTheAgentsRoom)
{
    observation().noteRecycleCap("Claude-MCP");
    observation().noteRecycleCap("cy");
    ASSERT_TRUE(waitUntil([&] { return ofKind(notes(), "repeat_loop").size() == 2; }));
    const QList<QJsonObject> capped = ofKind(notes(), "repeat_loop");
    // "room-9" comes from the recipes; no post was observed in this test that could have supplied
    // a room.
    EXPECT_EQ(capped[0].value("subject_object_id").toString(), "room-9");
    const QJsonObject payload = capped[0].value("payload").toObject();
    EXPECT_EQ(
        payload.value("text").toString(),
        "♻️ Claude has been refreshed 3 times in the last hour and is still repeating itself "
        "— leaving it alone now. Needs a human.");
    EXPECT_EQ(payload.value("detail").toString(), "recycle cap reached");
    // Accepts a note with no subject field as well as one whose subject is null, since either
    // means it belongs to no room.
    EXPECT_FALSE(capped[1].contains("subject_object_id")
                 && !capped[1].value("subject_object_id").isNull());
}

// --- Reclaim escalations ----------------------------------------------------------------------

// Claude coordinates here (its pane is live); Codex owns the cards.
class EscalationTest : public ObservationFixture
{
protected:
    void SetUp() override
    {
        roster = observation_fixture::claudeAndCodex();
        own.working = &working;
        own.leases = &leases;
        directoryBoardIndex = &rooms;
        ObservationFixture::SetUp();
        // Started after the base SetUp has finished its wiring and stopped again in TearDown
        // before the base takes the service down.
        leases.start(*stand.client, stand.ws);
    }

    void TearDown() override
    {
        // Lease renewal is stopped first, so it is no longer running while the service is
        // destroyed.
        leases.stop();
        ObservationFixture::TearDown();
    }

    void markWorking(const QString &agent)
    {
        // This is `stop` and not a start: called with true as its third argument it leaves the
        // agent counted as working, as the textless event test asserts through isWorking. The time
        // comes from the shared clock, so call it after advancing that clock.
        working.stop(agent, "pane-x", true, stand.clock.now(), WorkEndReason::ObservedIdle, room);
    }

    QList<QJsonObject> escalations() const { return ofKind(notes(), "task_escalation"); }

    BugReportRecording claims;
    AgentWorkingRegistry working {claims, stand.clock};
    LeaseRenewal leases {stand.clock, stand.clock, lines};
    FakeRoomBoardIndex rooms;
};

// The claim is made as "claude-mcp" but the work is observed as "claude". The owner must be
// recognised under the short name, yet the new claim has to carry the name the old one used.
TEST_F(EscalationTest, AReclaimedCardWhoseOwnerStillWorksIsClaimedBackAsItsClaimNamedIt)
{
    auto &board = stand.cloud->state().area<LocalCloud::TaskBoard>();
    const QString card = board.create(stand.cloud->state(), stand.ws, "Fix the build", "", "manual")
                             .value("id")
                             .toString();
    ASSERT_TRUE(board.act(stand.cloud->state(), stand.ws, card, "claim", "claude-mcp", {}).task);
    // The lease runs out: the stand-in puts the card back and says so.
    stand.clock.advance(3600s);
    board.tasks(stand.cloud->state(), stand.ws);
    // Marked after the hour has passed, so the observation of work is current when the reclaim is
    // handled.
    markWorking("claude");
    runTask(service->tick());
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QJsonObject> task = board.task(stand.ws, card);
        return task
            && task->value("metadata").toObject().value("claim").toObject().value("agent_id")
            == "claude-mcp";
    })) << lines.lines.join("\n").toStdString();
    EXPECT_EQ(lines.starting("[escalation] "),
              QStringList {"[escalation] task " + card
                           + " reclaim answered — owner claude still observed working"});
    // Leaves time for an escalation to arrive by mistake; a card that was claimed back must not
    // also be brought to the person.
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(escalations().isEmpty());
}

TEST_F(EscalationTest, TheStandInsReclaimedAndStaleCardsOfARoomAreEscalatedInThatRoom)
{
    LocalCloud::CloudState &state = stand.cloud->state();
    auto &board = state.area<LocalCloud::TaskBoard>();
    auto &objects = state.area<LocalCloud::BoardObjects>();
    const QString roomId
        = objects.addWorkPackage(state, stand.ws, "Ship the beta").value("id").toString();
    const auto inRoom = [&](const QString &title) {
        const QString card
            = board.create(state, stand.ws, title, "", "manual").value("id").toString();
        objects.edges[stand.ws].append(QJsonObject {
            {"id", "edge-" + card}, {"source", roomId}, {"target", card}, {"type", "contains"}});
        return card;
    };
    const QString lapsed = inRoom("Fix the build");
    const QString stuck = inRoom("Write the notes");
    // Both cards are claimed by Codex, but the second is also blocked, so the same jump in time
    // makes one lapse and the other go stale.
    ASSERT_TRUE(board.act(state, stand.ws, lapsed, "claim", "codex", {}).task);
    ASSERT_TRUE(board.act(state, stand.ws, stuck, "claim", "codex", {}).task);
    ASSERT_TRUE(board.act(state, stand.ws, stuck, "block", "codex", {{"reason", "waiting"}}).task);
    // 7200 seconds are two hours, and the clock then moves three, so the blocked card is an hour
    // past its limit.
    board.staleBlockedSeconds = 7200;
    stand.clock.advance(3h);
    board.tasks(state, stand.ws);
    board.tasks(state, stand.ws); // announced once

    QList<QJsonObject> announced;
    for (const QJsonObject &logged : state.area<LocalCloud::EventLog>().events(stand.ws)) {
        if (logged.value("type").toString() == "task.reclaimed"
            || logged.value("type").toString() == "task.stale_blocked")
            announced << logged;
    }
    // A fatal check, because the lines after it index both entries. It also shows that the second
    // read of the tasks announced nothing new.
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced[0].value("payload").toObject().value("reclaim_count").toInt(), 1);
    EXPECT_EQ(announced[0].value("payload").toObject().value("work_package_id").toString(), roomId);
    EXPECT_EQ(announced[1].value("type").toString(), "task.stale_blocked");
    EXPECT_EQ(announced[1].value("payload").toObject().value("task_id").toString(), stuck);

    // Codex is not marked as working here, so the reclaimed card is escalated and not claimed back
    // as in the test before.
    runTask(service->tick());
    ASSERT_TRUE(waitUntil([&] { return escalations().size() == 2; }));
    // The two notes are posted side by side, so they may reach the stand-in in either order.
    int reclaimed = 0;
    int stale = 0;
    for (const QJsonObject &note : escalations()) {
        EXPECT_EQ(note.value("subject_object_id").toString(), roomId);
        const QString text = note.value("payload").toObject().value("text").toString();
        // Counted by the leading sign and not by position, which makes the result independent of
        // the order of arrival.
        reclaimed += text.startsWith("↺ ") ? 1 : 0;
        stale += text.startsWith("🧊 ") ? 1 : 0;
    }
    EXPECT_EQ(reclaimed, 1);
    EXPECT_EQ(stale, 1);
}

TEST_F(EscalationTest, FailedExhaustedAndStaleCardsAreEscalatedAndATerminalRoomIsSkipped)
{
    // With Codex seen working, the first case takes the path that tries to claim the card back.
    // Only because that claim fails does it end as an escalation.
    markWorking("codex");
    struct Case
    {
        QString type;
        QJsonObject payload;
        QString sign; // empty: skipped
    };
    // The reclaim count is a number in the first case and the string "3" in the second, and both
    // have to come out as escalations. Only the last case names a room, the one marked terminal
    // below.
    const QList<Case> cases {
        // Working, but the re-claim fails (no such card): escalated after all.
        {"task.reclaimed",
         {{"task_id", "t-missing"}, {"prev_owner", "codex"}, {"reclaim_count", 1}},
         "↺ "},
        {"task.reclaim_exhausted",
         {{"task_id", "t2"}, {"prev_owner", "codex"}, {"reclaim_count", "3"}},
         "❌ "},
        {"task.stale_blocked", {{"task_id", "t3"}, {"agent_id", "codex"}}, "🧊 "},
        {"task.stale_blocked",
         {{"task_id", "t4"}, {"agent_id", "codex"}, {"work_package_id", "room-closed"}},
         ""},
    };
    rooms.terminalRooms.insert("room-closed");
    int expected = 0;
    for (int i = 0; i < cases.size(); ++i) {
        // The events carry no subject of their own, so the room can only come from
        // `work_package_id` in the payload.
        observation().observe(event(QStringLiteral("x%1").arg(i), cases[i].type, "server",
                                    std::nullopt, i + 1, cases[i].payload));
        // A skipped case gives no note to wait for; the final count after the loop is what shows
        // that it stayed silent.
        if (cases[i].sign.isEmpty())
            continue;
        ++expected;
        // Waiting for each note before sending the next event guarantees that the last escalation
        // belongs to this case.
        ASSERT_TRUE(waitUntil([&] { return escalations().size() == expected; })) << i;
        EXPECT_TRUE(
            escalations().last().value("payload").toObject().value("text").toString().startsWith(
                cases[i].sign))
            << i;
    }
    // The prefix narrows the lines to this card, and `contains` on a string list then needs one
    // entry equal to the full text.
    EXPECT_TRUE(lines.starting("[escalation] task t4")
                    .contains("[escalation] task t4 skipped — room room-closed is terminal"));
    TestSupport::processEventsFor(50ms);
    // Four cases with one skipped leave three escalations, checked again after a pause in which a
    // late fourth could have arrived.
    EXPECT_EQ(escalations().size(), expected);
}

// --- Host diagnostics relay --------------------------------------------------------------------

class LiveCheckTest : public LiveCheckFixture
{
};

// Checks one agent with its credential in place and again after it is removed. It also shows that
// the event loop keeps turning while the answer is being prepared.
TEST_F(LiveCheckTest, AnUnreachableCredentialIsAnsweredOnceWithoutHoldingTheMainThread)
{
    // Present: nothing about credentials.
    serverNote("n1", "codex-7");
    // With the credential present there may be no answer at all, so the loop runs for a fixed time
    // and does not wait for a note.
    TestSupport::processEventsFor(200ms);
    for (const QJsonObject &check : liveChecks())
        EXPECT_FALSE(check.value("payload").toObject().value("text").toString().contains(
            "cannot reach its credentials"));
    // The first note may have been answered for some other finding, so later counts are measured
    // from here and not from zero.
    const qsizetype before = liveChecks().size();

    // Removes exactly the entry that SetUp stored; from here on the lookup for Codex-7 finds
    // nothing.
    ASSERT_EQ(keyring.remove("com.tallowin.credential.v1.dev", account), KeyringStatus::success);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // A zero interval fires on each pass of the event loop, so the counter rises only while the
    // main thread is free to run it.
    timer.start(0);
    // The list is split at commas, and case, spaces and empty entries are ignored. " Codex-7 ,
    // cy,," thus names two agents, and as Cy has no pane here only "codex-7" appears in the
    // answer.
    serverNote("n2", " Codex-7 , cy,,");
    serverNote("n2", "codex-7"); // the same note again
    ASSERT_TRUE(waitUntil([&] { return liveChecks().size() == before + 1; }));
    // The repeated note would be answered late if at all, so the count is checked again after a
    // pause.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(liveChecks().size(), before + 1);
    EXPECT_GT(ticks, 0);

    const QJsonObject check = liveChecks().last();
    EXPECT_EQ(check.value("subject_object_id").toString(), room);
    const QJsonObject payload = check.value("payload").toObject();
    EXPECT_EQ(payload.value("source_event_id").toString(), "n2");
    EXPECT_EQ(payload.value("target_agent_id").toString(), "codex-7");
    // Left empty although the fixture's workspace has Claude as its coordinator: unlike a
    // permission gate, this answer is not given in a coordinator's name.
    EXPECT_EQ(payload.value("coordinator_agent_id").toString(), "");
    // Compared as a JSON value, so a missing field or the string "true" would not pass.
    EXPECT_EQ(payload.value("fault"), QJsonValue(true));
    const QJsonArray findings = payload.value("findings").toArray();
    ASSERT_FALSE(findings.isEmpty());
    // Matches a whole finding object, so an extra field would fail. Other findings may stand
    // beside it, which is why the text is also checked by start and content only.
    EXPECT_TRUE(findings.contains(QJsonObject {
        {"code", "credential_unreachable"}, {"agent_id", "codex-7"}, {"subject", "Codex"}}))
        << QJsonDocument(findings).toJson().toStdString();
    EXPECT_TRUE(payload.value("text").toString().startsWith("Live check —\n• "));
    EXPECT_TRUE(payload.value("text").toString().contains(
        "• Codex cannot reach its credentials or tools."));
}

TEST_F(LiveCheckTest, ANoteNamingOnlyAgentsWithoutAPaneHereGetsNoAnswer)
{
    serverNote("n1", "cy");
    TestSupport::processEventsFor(100ms);
    EXPECT_TRUE(liveChecks().isEmpty());
    // The note's id is remembered although nothing was posted, so "handled" and "answered" are
    // separate things.
    EXPECT_TRUE(concrete(observation()).state().enrichedDiagnostics.contains("n1"));
}

TEST_F(LiveCheckTest, ASessionBoundToAnotherWorkspaceIsStaleWithoutAKeyringRead)
{
    // Binds the session to a workspace other than the fixture's, which is what makes it stale.
    sessions.setWorkspace("codex-7", "ws-elsewhere");
    // The credential is removed on purpose: had the keyring been consulted, the missing entry
    // would have shown up as "credential_unreachable".
    ASSERT_EQ(keyring.remove("com.tallowin.credential.v1.dev", account), KeyringStatus::success);
    serverNote("n1", "codex-7");
    ASSERT_TRUE(waitUntil([&] { return liveChecks().size() == 1; }));
    const QJsonArray findings
        = liveChecks().first().value("payload").toObject().value("findings").toArray();
    // Collects only the codes, so the test does not depend on the order or the other fields of the
    // findings.
    QStringList codes;
    for (const QJsonValue &finding : findings)
        codes << finding.toObject().value("code").toString();
    EXPECT_TRUE(codes.contains("stale_workspace"));
    // The absence is the proof that the stale binding settled the matter before credentials were
    // looked up.
    EXPECT_FALSE(codes.contains("credential_unreachable"));
}

TEST(LiveCheckText, OneLinePerFindingsHeadline)
{
    // The finding holds both the id "codex" and the name "Codex"; the expected line uses the name,
    // so the text must not fall back to the id.
    DiagnosticFinding stale {"stale_workspace", QString("codex"), std::nullopt, QString("Codex"),
                             std::nullopt};
    EXPECT_EQ(WorkspaceCoordinatorObservation::liveCheckText({stale}),
              "Live check —\n• Codex is bound to a workspace this app has left — its writes fail "
              "silently.");
}

} // namespace observation_observers_test
