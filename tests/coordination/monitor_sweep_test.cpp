/*
 * Drives CoordinatorDispatchMonitor::sweep at chosen instants and checks the actions it returns,
 * the log lines it writes and the state it keeps. A test fills a Monitor::State, builds a monitor
 * from it, then calls sweep with a time and the lookups of a World. Time comes in as an argument,
 * so hours of waiting run at once and each limit can be tested a second before it and exactly on
 * it. The monitor carries its progress from one sweep to the next, so the sweeps inside a test
 * depend on their order. The cases cover the follow-up ladder for unanswered messages, then the
 * claim, estimate and publish prods.
 */
#include "agents/terminal/stall_diagnosis.h"
#include "coordination/delivery/usage_wall_ledger.h"
#include "supervision_test_support.h"

#include <gtest/gtest.h>

namespace monitor_sweep_test {

using namespace SupervisionTestSupport;
using Monitor = CoordinatorDispatchMonitor;
using Supervision::CoordinatorAction;

// A small world behind the sweep's lookups: Codex and Claude online, panes here, idle unless
// told otherwise.
struct World
{
    // An id missing here reads as Unobserved through the lookups, so a test that is to have an
    // idle or working agent must insert it.
    QHash<QString, AgentObservation> observations;
    QHash<QString, TerminalStallReading> stalls;
    QHash<QString, QDateTime> idleAt;
    // An hour before the noon records of these tests, so it does not push back their first rung:
    // that still comes 180 s after the record's creation. The one value answers for every event
    // and target.
    std::optional<QDateTime> landed = at(11, 0);
    // The message waits in its target's pane for the turn to end.
    bool waitsForTurn = false;

    // The lambdas that read test data capture this, not a copy. A test can therefore change the
    // world between sweeps and the next lookup sees it, but the World must outlive the lookups it
    // handed out.
    Monitor::SweepLookups lookups() const
    {
        Monitor::SweepLookups l;
        l.effectiveStatus = [](const QString &) { return std::optional(QStringLiteral("online")); };
        l.displayName = [](const QString &id) {
            return id == QStringLiteral("codex") ? QStringLiteral("Codex")
                                                 : QStringLiteral("Claude");
        };
        l.observation = [this](const QString &id) {
            return observations.value(id, AgentObservation::Unobserved);
        };
        l.stallReading = [this](const QString &id) { return stalls.value(id); };
        l.landedAt = [this](const QString &, const QString &) { return landed; };
        l.observedIdleAt = [this](const QString &id) -> std::optional<QDateTime> {
            // Tells an absent entry apart from a stored one: a plain value() would return an
            // invalid QDateTime that still looks like an answer.
            return idleAt.contains(id) ? std::optional(idleAt.value(id)) : std::nullopt;
        };
        l.isProddable = [](const QString &) { return true; };
        l.waitsForTurn = [this](const QString &, const QString &) { return waitsForTurn; };
        return l;
    }
};

Monitor::Pending record(const QString &id, const QDateTime &created, const QString &scope = "wp_1")
{
    Monitor::Pending r;
    r.eventId = id;
    r.scope = scope;
    r.coordinator = QStringLiteral("claude");
    // The line break is deliberate: the nudge is expected to say "Launch room", so the name must
    // be flattened to one line on its way into the text.
    r.name = QStringLiteral("Launch\nroom");
    r.targets = {QStringLiteral("codex")};
    r.seq = 10;
    r.createdAt = created;
    return r;
}

// Picks the actions of one kind, in their original order. The values are copied out, so the result
// stays valid when the list passed in is a temporary, as with a sweep called directly in the
// argument.
template<typename T> QList<T> only(const QList<CoordinatorAction> &actions)
{
    QList<T> found;
    for (const CoordinatorAction &action : actions) {
        // as<T>() gives a null pointer for an action of another kind, which is how those are
        // skipped.
        if (const T *value = action.as<T>())
            found << *value;
    }
    return found;
}

// Counts lines, not occurrences. Tests compare the result with 1 to show both that a line was
// written and that repeated sweeps did not write it again.
int count(const QStringList &lines, const QString &part)
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [&](const QString &line) { return line.contains(part); }));
}

// Walks one record through its whole life. With creation at t, the rungs come at t + 180 s, t +
// 540 s and t + 900 s, so 360 s apart after the first, and the record is dropped at t + 2700 s,
// which is 1800 s after the last rung.
TEST(Ladder, ClimbsThreeRungsThenDropsTheRecord)
{
    const QDateTime t = at(12, 0);
    LadderRecorder log;
    Monitor::State state;
    state.pending.insert(QStringLiteral("e1"), record(QStringLiteral("e1"), t));
    Monitor monitor(Monitor::Constants {}, log.log(), state);
    World world;
    world.observations.insert(QStringLiteral("codex"), AgentObservation::Unobserved);

    // 179 is the last second before the first rung. Three sweeps are held here, yet the reason is
    // logged once.
    for (int second : {0, 60, 179})
        EXPECT_TRUE(monitor.sweep(t.addSecs(second), world.lookups()).isEmpty());
    EXPECT_EQ(count(log.texts(), QStringLiteral("held — awaiting backoff after follow-up 0")), 1);

    const auto rung1 = monitor.sweep(t.addSecs(180), world.lookups());
    const auto notes = only<CoordinatorAction::Note>(rung1);
    ASSERT_EQ(notes.size(), 1);
    // Only the start and end of the text are pinned, because the status in the parentheses between
    // them is worded elsewhere.
    EXPECT_TRUE(
        notes[0].note.text.startsWith(QStringLiteral("⏳ I'm still waiting on Codex (Codex: ")));
    EXPECT_TRUE(notes[0].note.text.endsWith(QStringLiteral(") — following up, 1 of 3.")));
    EXPECT_EQ(notes[0].note.attempt, 1);
    EXPECT_EQ(notes[0].note.ladderCap, 3);
    EXPECT_EQ(notes[0].note.onBehalfOf, QStringLiteral("claude"));
    const auto nudges = only<CoordinatorAction::Nudge>(rung1);
    ASSERT_EQ(nudges.size(), 1);
    EXPECT_TRUE(nudges[0].text.startsWith(
        QStringLiteral("As COORDINATOR of Launch room: Codex hasn't replied in 3m (Codex: ")));
    EXPECT_EQ(nudges[0].coordinator, QStringLiteral("claude"));

    EXPECT_TRUE(monitor.sweep(t.addSecs(539), world.lookups()).isEmpty());
    // A second sweep at the same instant, to show that a repeat adds no second held line for
    // follow-up 1.
    monitor.sweep(t.addSecs(539), world.lookups());
    EXPECT_EQ(count(log.texts(), QStringLiteral("held — awaiting backoff after follow-up 1")), 1);
    // 180 + 360 = 540. value(0) yields a default note when the list is empty, so a missing rung
    // shows up as a failed comparison and not as an index out of range.
    EXPECT_EQ(only<CoordinatorAction::Note>(monitor.sweep(t.addSecs(540), world.lookups()))
                  .value(0)
                  .note.attempt,
              2);

    const auto final = monitor.sweep(t.addSecs(900), world.lookups());
    const auto finalNotes = only<CoordinatorAction::Note>(final);
    ASSERT_EQ(finalNotes.size(), 1);
    EXPECT_TRUE(finalNotes[0].note.text.startsWith(
        QStringLiteral("🛑 Codex still hasn't replied after my 3 follow-ups (")));
    EXPECT_TRUE(finalNotes[0].note.text.endsWith(QStringLiteral("). This needs a human.")));
    EXPECT_EQ(finalNotes[0].note.detail, QStringLiteral("escalation_final"));
    // The last note hands over to a person, so it carries no attempt number, and no nudge goes to
    // the coordinator with it.
    EXPECT_FALSE(finalNotes[0].note.attempt);
    EXPECT_TRUE(only<CoordinatorAction::Nudge>(final).isEmpty());
    EXPECT_EQ(count(log.texts(), QStringLiteral("— FINAL, needs a human")), 1);

    // One second short of the 30 minutes after the final rung: the record is silent but still
    // pending. It goes in the sweep at 2700.
    EXPECT_TRUE(monitor.sweep(t.addSecs(2699), world.lookups()).isEmpty());
    EXPECT_TRUE(monitor.state().pending.contains(QStringLiteral("e1")));
    monitor.sweep(t.addSecs(2700), world.lookups());
    EXPECT_FALSE(monitor.state().pending.contains(QStringLiteral("e1")));
    EXPECT_EQ(count(log.texts(), QStringLiteral("exhausted 30m")), 1);
}

// A message held in its target's pane behind a long turn reached nobody: no rung and no "still
// working on this" come while it waits. Its first rung comes 180 s after it was typed.
TEST(Ladder, TheFirstRungCountsFromTheTyping)
{
    const QDateTime t = at(12, 0);
    LadderRecorder log;
    Monitor::State state;
    state.pending.insert(QStringLiteral("e1"), record(QStringLiteral("e1"), t));
    Monitor monitor(Monitor::Constants {}, log.log(), state);
    World world;
    // With no landing time and waitsForTurn set, the record's age alone must not start the ladder:
    // 180 s would otherwise bring rung 1.
    world.landed.reset();
    world.waitsForTurn = true;
    world.observations.insert(QStringLiteral("codex"), AgentObservation::Working);
    for (int second : {0, 180, 300, 599})
        EXPECT_TRUE(monitor.sweep(t.addSecs(second), world.lookups()).isEmpty()) << second;
    EXPECT_EQ(count(log.texts(), QStringLiteral("held — waiting in the pane for the turn to end")),
              1);

    // Typed at 12:10, and its turn ends without a reply.
    world.waitsForTurn = false;
    world.landed = t.addSecs(600);
    world.observations.insert(QStringLiteral("codex"), AgentObservation::Unobserved);
    // 600 + 179 = 779, still held although the record is almost 13 minutes old. The rung is due at
    // 600 + 180 = 780.
    EXPECT_TRUE(monitor.sweep(t.addSecs(779), world.lookups()).isEmpty());
    const auto rung1
        = only<CoordinatorAction::Note>(monitor.sweep(t.addSecs(780), world.lookups()));
    ASSERT_EQ(rung1.size(), 1);
    EXPECT_EQ(rung1[0].note.attempt, 1);
}

// One second after dispatch is enough here, against 180 s for a plain silence. The coordinator
// gets no nudge, and the note carries a recovery tag instead.
TEST(Ladder, AUsageLimitWallTakesTheFirstRungAtOnceWithoutANudge)
{
    const QDateTime t = at(12, 0);
    LadderRecorder log;
    Monitor::State state;
    state.pending.insert(QStringLiteral("e1"), record(QStringLiteral("e1"), t));
    Monitor monitor(Monitor::Constants {}, log.log(), state);
    World world;
    // The prompt text comes from the diagnosis class's own label, so the reading stays
    // recognisable as a usage limit if the wording changes.
    world.stalls.insert(QStringLiteral("codex"),
                        TerminalStallReading::awaitingInput(TerminalStallDiagnosis::label(
                            TerminalStallDiagnosis::PermanentWall::UsageLimit)));

    const auto actions = monitor.sweep(t.addSecs(1), world.lookups());
    const auto notes = only<CoordinatorAction::Note>(actions);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].note.text, UsageWallLedger::planUsedUpNotice({QStringLiteral("Codex")}));
    EXPECT_EQ(notes[0].note.recovery, QStringLiteral("tool_usage_limit"));
    EXPECT_TRUE(only<CoordinatorAction::Nudge>(actions).isEmpty());
    EXPECT_TRUE(log.texts().last().endsWith(QStringLiteral(" [walled — no nudge]")));

    // The next rung finds the wall already noted: no rung, the arc needs the person.
    const auto held = monitor.sweep(t.addSecs(400), world.lookups());
    // With the ladder's 360 s spacing, the rung after t + 1 s falls due at t + 361 s, so t + 400 s
    // is past it.
    EXPECT_EQ(only<CoordinatorAction::ArcNeedsYou>(held).size(), 1);
    EXPECT_TRUE(only<CoordinatorAction::Note>(held).isEmpty());
}

// The second record is 30 s younger, so its first rung is due at t + 210 s, just 30 s after the
// first record's nudge. The note still comes; the nudge to their shared coordinator is what gets
// dropped.
TEST(Ladder, TwoRecordsOfOneScopeNudgeOnceWithinTwoMinutes)
{
    const QDateTime t = at(12, 0);
    Monitor::State state;
    state.pending.insert(QStringLiteral("e1"), record(QStringLiteral("e1"), t));
    state.pending.insert(QStringLiteral("e2"), record(QStringLiteral("e2"), t.addSecs(30)));
    Monitor monitor(Monitor::Constants {}, LadderRecorder().log(), state);
    World world;
    EXPECT_EQ(only<CoordinatorAction::Nudge>(monitor.sweep(t.addSecs(180), world.lookups())).size(),
              1);
    const auto second = monitor.sweep(t.addSecs(210), world.lookups());
    EXPECT_EQ(only<CoordinatorAction::Note>(second).size(), 1);
    EXPECT_TRUE(only<CoordinatorAction::Nudge>(second).isEmpty());
}

TEST(Sweep, AClaimProdIsHeldInsideItsGraceOnceAndFiresAfter)
{
    const QDateTime t = at(12, 0);
    LadderRecorder log;
    Monitor::State state;
    // The key joins the card and the agent, the same two values that open the watch. No pending
    // record is added, so no ladder rung can mix with the claim prod.
    state.claimWatches.insert(QStringLiteral("card_1|codex"),
                              {QStringLiteral("card_1"), QStringLiteral("codex"),
                               QStringLiteral("wp_1"), QStringLiteral("e1"), 10, t});
    Monitor monitor(Monitor::Constants {}, log.log(), state);
    World world;
    world.observations.insert(QStringLiteral("codex"), AgentObservation::Idle);
    // The grace is 25 s from the watch's time: 24 is the last held second and 25 the first that
    // fires.
    for (int second : {1, 10, 24})
        EXPECT_TRUE(monitor.sweep(t.addSecs(second), world.lookups()).isEmpty());
    EXPECT_EQ(
        count(log.texts(), QStringLiteral("claim prod held for codex — inside the claim grace")),
        1);
    const auto fired
        = only<CoordinatorAction::ClaimNudge>(monitor.sweep(t.addSecs(25), world.lookups()));
    ASSERT_EQ(fired.size(), 1);
    EXPECT_EQ(fired[0].text, Monitor::claimProdText(QStringLiteral("card_1")));
    // Firing consumes the watch, which is why the sweep a second later has nothing to send.
    EXPECT_TRUE(monitor.state().claimWatches.isEmpty());
    EXPECT_TRUE(monitor.sweep(t.addSecs(26), world.lookups()).isEmpty());
}

TEST(Sweep, AnOverdueHorizonAsksForAFreshEstimateOnce)
{
    Monitor::State state;
    AgentQuietWindow::DeclaredHorizon horizon;
    horizon.minutes = 10;
    horizon.declaredAt = at(12, 0);
    horizon.scope = QStringLiteral("wp_1");
    state.declaredHorizons.insert(QStringLiteral("codex"), horizon);
    // No pending record names a coordinator here, so the scope of the horizon is tied to one
    // through this map.
    state.coordinatorByScope.insert(QStringLiteral("wp_1"), QStringLiteral("claude"));
    Monitor monitor(Monitor::Constants {}, LadderRecorder().log(), state);
    World world;
    world.observations.insert(QStringLiteral("codex"), AgentObservation::Working);
    // Ten minutes declared at 12:00 end at 12:10, so 12:09:59 is the last quiet second.
    EXPECT_TRUE(monitor.sweep(at(12, 9, 59), world.lookups()).isEmpty());
    const auto actions = monitor.sweep(at(12, 10), world.lookups());
    // Stops the test before the indexing below if an action is missing. The order matters too: the
    // nudge comes first, the note second.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0].as<CoordinatorAction::ReestimateNudge>());
    EXPECT_EQ(actions[1].as<CoordinatorAction::Note>()->note.text,
              QStringLiteral("Checking in with Codex on how much longer they need."));
    // Twenty minutes further on, with the agent still working and no new estimate given, the
    // question is not asked again.
    EXPECT_TRUE(monitor.sweep(at(12, 30), world.lookups()).isEmpty());
}

TEST(Sweep, PublishProdRules)
{
    const QDateTime t = at(12, 0);
    // Each case changes the world of a record dispatched at t, landed at t, and swept at
    // t + 60 s with Codex idle since t + 30 s; the held reason, or none when the prod fires.
    const struct
    {
        // Printed with a failed check, since all the cases share the same assertions.
        const char *name;
        std::function<void(World &, Monitor::State &)> change;
        // A fragment of the log line, matched after the words "prod held for codex — ".
        std::optional<QString> held;
    } cases[] = {
        {"fires", [](World &, Monitor::State &) {}, std::nullopt},
        {"wall",
         [](World &w, Monitor::State &) {
             w.stalls.insert("codex", TerminalStallReading::awaitingInput("Continue?"));
         },
         "at a wall a prod cannot clear"},
        {"quiet",
         [t](World &, Monitor::State &s) {
             // The window runs until t + 600 s, so the sweep at t + 60 s falls inside it.
             s.quietWindows.insert("codex", {t.addSecs(600), AgentQuietWindow::Seconds(600)});
         },
         "declared quiet window"},
        {"unobserved",
         [](World &w, Monitor::State &) {
             w.observations.insert("codex", AgentObservation::Unobserved);
         },
         "turn not observed idle (unobserved)"},
        {"not landed", [](World &w, Monitor::State &) { w.landed.reset(); },
         "no landing proof for this dispatch"},
        {"no idle time", [](World &w, Monitor::State &) { w.idleAt.clear(); },
         "no observed idle timestamp"},
        {"idle before landing",
         [t](World &w, Monitor::State &) { w.idleAt.insert("codex", t.addSecs(-5)); },
         "idle verdict predates the landing"},
        {"grace", [t](World &w, Monitor::State &) { w.idleAt.insert("codex", t.addSecs(40)); },
         "inside the publish grace"},
        {"cooldown",
         [t](World &, Monitor::State &s) { s.lastPublishNudgeAt.insert("codex", t.addSecs(10)); },
         "prod cooldown"},
    };
    // World, state, recorder and monitor are built anew for each case, so a hold or a prod in one
    // cannot affect the next.
    for (const auto &c : cases) {
        World world;
        world.landed = t;
        world.observations.insert("codex", AgentObservation::Idle);
        // Leaves 30 s of idleness at the sweep, enough for the prod to fire. The grace case moves
        // this to t + 40 s, which leaves 20 s and is too short.
        world.idleAt.insert("codex", t.addSecs(30));
        Monitor::State state;
        state.pending.insert("e1", record("e1", t));
        // Has to run after the defaults above, which would otherwise overwrite its inserts, and
        // before the monitor is given the state.
        c.change(world, state);
        LadderRecorder log;
        Monitor monitor(Monitor::Constants {}, log.log(), state);
        const auto prods
            = only<CoordinatorAction::PublishNudge>(monitor.sweep(t.addSecs(60), world.lookups()));
        if (c.held) {
            EXPECT_TRUE(prods.isEmpty()) << c.name;
            // The count ties each hold to its own reason: an empty result alone would also pass if
            // another rule had stopped the prod.
            EXPECT_EQ(count(log.texts(), "prod held for codex — " + *c.held), 1) << c.name;
        } else {
            // A failure here leaves the whole test, so the cases after it do not run.
            ASSERT_EQ(prods.size(), 1) << c.name;
            EXPECT_EQ(prods[0].text, Monitor::publishProdText());
            // By t + 200 s the record is also old enough for a ladder rung, so only publish prods
            // are looked at.
            EXPECT_TRUE(only<CoordinatorAction::PublishNudge>(
                            monitor.sweep(t.addSecs(200), world.lookups()))
                            .isEmpty())
                << "once per dispatch";
        }
    }
}

} // namespace monitor_sweep_test
