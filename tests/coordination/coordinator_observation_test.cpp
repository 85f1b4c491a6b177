// The workspace's coordinator observation as the delivery service builds it: events polled from
// the stand-in reach the dispatch monitor, whose notes go back to the stand-in and whose
// hand-offs reach the coordinator's pane; horizons and stalls are mirrored; replies outside
// their last dispatch scope are logged.
#include "observation_fixture.h"
#include "supervision_test_support.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace coordinator_observation_test {

using TallowinKit::CoordinationEvent;
using TestSupport::runTask;
using TestSupport::waitUntil;

using ObservationTest = observation_fixture::ObservationFixture;

TEST_F(ObservationTest, APersonsMessageToAnOfflineAgentIsHeldAtTheStandInAndHandedToItsCoordinator)
{
    // The person writes "Cy", while the note below must name the target as "cy": the mention is
    // resolved to the agent's id, and the display name is kept for the text.
    post("manual", "human.message",
         {{"text", "Is the build green?"}, {"mentions", QJsonArray {"Cy"}}}, room);
    runTask(service->tick());

    // The note arrives asynchronously after the tick, so it is awaited; the assertion also keeps
    // first() from running on an empty list.
    ASSERT_TRUE(waitUntil([&] { return !notes().isEmpty(); }));
    const QJsonObject note = notes().first();
    EXPECT_EQ(note.value("subject_object_id").toString(), room);
    const QJsonObject payload = note.value("payload").toObject();
    EXPECT_EQ(payload.value("kind").toString(), "offline_hold");
    EXPECT_EQ(payload.value("target_agent_id").toString(), "cy");
    EXPECT_EQ(payload.value("text").toString(),
              "⚠️ Cy is offline — I've held this message and will deliver it when Cy "
              "reconnects.");

    QStringList typed;
    for (const QueuedDispatch &queued : claude->dispatchQueue())
        typed << queued.text;
    ASSERT_FALSE(typed.isEmpty());
    // The pane's queue may hold other dispatches too, so one text with both marks is enough. On
    // failure the whole queue is printed.
    EXPECT_TRUE(std::any_of(typed.begin(), typed.end(), [](const QString &text) {
        return text.startsWith("As COORDINATOR of") && text.contains("Cy never answered");
    })) << typed.join("\n---\n").toStdString();
    EXPECT_EQ(mirror.events.size(), 1);
}

TEST_F(ObservationTest, HorizonsOfTheSenderItsAddresseesAndRetiredAgentsAreMirrored)
{
    using SupervisionTestSupport::event;
    using SupervisionTestSupport::message;
    // The 20 minutes travel in the message payload beside the text. The sender is "claude-mcp" but
    // the horizon is looked up under "claude", so it has to be stored by canonical id.
    QJsonObject stamped = message("on it");
    stamped.insert("check_back_min", 20);
    observation().observe(event("e1", "agent.message", "claude-mcp", room, 1, stamped));
    // Asserted, because the next line dereferences the optional.
    ASSERT_TRUE(horizons.horizon(QString("claude")));
    EXPECT_EQ(horizons.horizon(QString("claude"))->minutes, 20);

    // No source: nobody's own horizon, but the addressee's is written (here: none).
    horizons.record("cy", monitor.declaredHorizon("claude"));
    // The record above plants Claude's horizon under cy, so an empty reading afterwards proves
    // that the entry was overwritten and not merely never written. Claude is neither sender nor
    // addressee of e2 and keeps its own.
    observation().observe(event("e2", "agent.message", "", room, 2, message("ping", {"Cy"})));
    EXPECT_FALSE(horizons.horizon(QString("cy")));
    EXPECT_TRUE(horizons.horizon(QString("claude")));
}

TEST_F(ObservationTest, EqualStallReadingsAnnounceNothing)
{
    using SupervisionTestSupport::event;
    using SupervisionTestSupport::message;
    // An ask already chased once: the scope reads as stalled.
    CoordinatorDispatchMonitor::State state;
    CoordinatorDispatchMonitor::Pending ask;
    ask.eventId = "e0";
    ask.scope = room;
    ask.coordinator = "claude";
    ask.targets = {"cy"};
    // Created at the present clock time, so the stall comes from the escalation count below and
    // not from the age of the ask.
    ask.createdAt = stand.clock.now();
    ask.escalations = 1;
    state.pending.insert(ask.eventId, ask);
    // Replaces the fixture's monitor with one that starts from the prepared state; this has to
    // come before the first event is observed.
    monitor = CoordinatorDispatchMonitor({}, &CoordinatorDispatchMonitor::writeLadderLine, state);

    // Attached after the preparation, so the counts cover the two observed events and nothing
    // earlier.
    QSignalSpy changed(&stalls, &DispatchStallRegistry::stallsChanged);
    observation().observe(event("e1", "agent.message", "claude", room, 1, message("one")));
    // The first reading differs from the empty registry and is announced. The second event yields
    // the same reading, so the count stays at 1 further down.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(stalls.stalls().size(), 1);
    EXPECT_EQ(stalls.stalls().value(room).waitingOn, QStringList {"cy"});
    observation().observe(event("e2", "agent.message", "claude", room, 2, message("two")));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ObservationTest, AReplyOutsideItsLastDispatchScopeIsLoggedOnce)
{
    using SupervisionTestSupport::event;
    using SupervisionTestSupport::message;
    // The baseline that the cases are measured against: Claude was last dispatched in room-1.
    service->pipeline().rememberScope("claude", QString(room));
    struct Case
    {
        QString source;
        std::optional<QString> subject;
        QString line; // empty: none
    };
    // A different room is logged, and so is a reply with no subject, which is named General.
    // "Claude-MCP" is logged as claude, and " room-1\n" matches room-1 once trimmed, so it gives
    // no line.
    const QList<Case> cases {
        {"claude", QString("room-2"),
         "[scope] claude replied in room-2 — last dispatched in room-1 (evt=e0)"},
        {"Claude-MCP", std::nullopt,
         "[scope] claude replied in General — last dispatched in room-1 (evt=e1)"},
        {"claude", QString(" room-1\n"), ""},
        {"cy", QString("room-2"), ""}, // no pane here
    };
    for (int i = 0; i < cases.size(); ++i) {
        // Emptied for each case, so that a line from the case before cannot stand for this one.
        lines.lines.clear();
        observation().observe(event(QStringLiteral("e%1").arg(i), "agent.message", cases[i].source,
                                    cases[i].subject, i + 1, message("hi")));
        const QStringList logged = lines.starting("[scope] ");
        // The whole list is compared, so a line logged twice fails as surely as a missing one.
        EXPECT_EQ(logged, cases[i].line.isEmpty() ? QStringList() : QStringList {cases[i].line})
            << i;
    }
    // Another type is not a reply.
    lines.lines.clear();
    // The same agent and room as the first case, which did log; only the event type differs.
    observation().observe(event("e9", "task.claimed", "claude", QString("room-2"), 9, {}));
    EXPECT_TRUE(lines.starting("[scope] ").isEmpty());
}

class NoCoordinatorTest : public ObservationTest
{
protected:
    void SetUp() override
    {
        // Must come before the base set-up, so that the fixture is built without a coordinator.
        coordinatorId.clear();
        ObservationTest::SetUp();
    }
};

TEST_F(NoCoordinatorTest, AnEventOfAScopeWithoutACoordinatorReachesTheMonitorWithoutOne)
{
    using SupervisionTestSupport::event;
    using SupervisionTestSupport::message;
    observation().observe(
        event("e1", "human.message", "manual", room, 1, message("Is the build green?", {"Cy"})));
    // Without a coordinator nothing is tracked, held or handed off.
    EXPECT_TRUE(monitor.state().pending.isEmpty());
    // An absence cannot be awaited, so the event loop runs for 50 ms to give a stray note or
    // dispatch the time to show up.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(notes().isEmpty());
    EXPECT_TRUE(claude->dispatchQueue().isEmpty());
}

TEST(CanonicalAgentIDs, GivesEachIdsCanonicalForm)
{
    // Duplicates survive: "Claude-MCP" and "claude" both give "claude", so three ids in are three
    // ids out. The sort keeps the test from relying on their order.
    QStringList ids = canonicalAgentIDs({"Claude-MCP", "claude", "Codex-mcp"});
    ids.sort();
    EXPECT_EQ(ids, QStringList({"claude", "claude", "codex"}));
}

} // namespace coordinator_observation_test

namespace coordinator_observation_test {

// Codex (a pane here) never answers a person's message in a room Claude coordinates: the
// supervision tick after every delivery pass climbs the reply ladder on the injected clock.
class LadderTest : public ObservationTest
{
protected:
    void SetUp() override
    {
        // Chosen before the base set-up, which builds the workspace from it; the second pane is
        // opened afterwards, once the fixture's own panes exist.
        roster = observation_fixture::claudeAndCodex();
        ObservationTest::SetUp();
        pane.open("pane-2", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex",
                  TerminalRuntimeServices::quiet(stand.clock, stand.clock));
    }

    // The texts of the reply-timeout notes at the stand-in, in order.
    QStringList rungs() const
    {
        // Notes of other kinds are skipped, so an index into the result is the number of the rung.
        QStringList texts;
        for (const QJsonObject &note : notes()) {
            const QJsonObject payload = note.value("payload").toObject();
            if (payload.value("kind").toString() == "reply_timeout")
                texts << payload.value("text").toString();
        }
        return texts;
    }

    void passAfter(std::chrono::seconds wait)
    {
        // The clock moves first, so the pass sees the new time. No real time is spent waiting.
        stand.clock.advance(wait);
        runTask(service->tick());
    }
};

// Counted from the first pass, the rungs fall at 180, 540 and 900 seconds: 179 + 1, then 360
// twice.
TEST_F(LadderTest, AnUnansweredMessageClimbsTheLadderOnItsOwn)
{
    post("manual", "human.message", {{"text", "Status?"}, {"mentions", QJsonArray {"Codex"}}},
         room);
    runTask(service->tick());
    // One second short of the first rung; together with the next step it pins the limit from both
    // sides.
    passAfter(std::chrono::seconds(179));
    EXPECT_TRUE(rungs().isEmpty());

    passAfter(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return rungs().size() == 1; }));
    EXPECT_TRUE(rungs()[0].startsWith("⏳ I'm still waiting on Codex")) << rungs()[0].toStdString();
    EXPECT_TRUE(rungs()[0].contains("following up, 1 of 3.")) << rungs()[0].toStdString();

    passAfter(std::chrono::seconds(360));
    ASSERT_TRUE(waitUntil([&] { return rungs().size() == 2; }));
    EXPECT_TRUE(rungs()[1].contains("2 of 3")) << rungs()[1].toStdString();

    passAfter(std::chrono::seconds(360));
    // Waiting for an exact count before indexing keeps each access in range and would expose a
    // pass that climbed two rungs at once.
    ASSERT_TRUE(waitUntil([&] { return rungs().size() == 3; }));
    EXPECT_TRUE(rungs()[2].startsWith("🛑 ")) << rungs()[2].toStdString();
    EXPECT_TRUE(rungs()[2].contains("This needs a human.")) << rungs()[2].toStdString();
    // The first two rungs nudged Claude in its pane.
    QStringList typed;
    for (const QueuedDispatch &queued : claude->dispatchQueue())
        typed << queued.text;
    // Two and not three: the last rung asks for a human and adds no nudge to the pane.
    EXPECT_EQ(typed.filter("As COORDINATOR of").size(), 2) << typed.join("\n").toStdString();
}

} // namespace coordinator_observation_test
