/*
 * Exercises the pieces an agent's live state is made of: turns reported per pane, thinking marks,
 * the scopes of dispatches, the text of a duration, and the one state picked from a set of flags.
 * The turn tests build a Working, feed its registry events at chosen offsets from a fixed start
 * and read the answers back for another offset, so hours pass without waiting. The registry
 * reports outwards in two ways, a changed signal and recorded claims, and the tests count both as
 * running totals from the start of the test. The thinking tests work differently: they advance the
 * manual clock and then let the event loop run, because a mark ends by timer. The last table needs
 * neither clock nor registry.
 */
#include "agents/live_state/agent_live_state.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/compact_duration.h"
#include "agents/ports/terminal_recorders.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace live_state_working_test {

using namespace std::chrono_literals;

namespace {

// Keeps the claims in the order they arrive, so a test can check which end of a turn wrote one,
// and that other steps wrote none.
struct RecordingClaims final : BugReportRecording
{
    QList<BugClaim> claims;
    void recordClaim(const BugClaim &claim) override { claims.append(claim); }
};

// The order of the members matters: the registry is built from the claims and the clock, the spy
// from the registry, and t0 reads the clock. Reordering them would use members before they are
// constructed. The clock stays at t0 unless a test advances it, since the registry is mostly
// handed its times.
struct Working
{
    TestSupport::ManualClock clock;
    RecordingClaims claims;
    AgentWorkingRegistry registry {claims, clock};
    QSignalSpy changes {&registry, &AgentWorkingRegistry::changed};
    QDateTime t0 = clock.now();

    // Offsets may be negative or fractional; they are cut to whole milliseconds, so at(0.0015) is
    // 1 ms after the start.
    QDateTime at(double seconds) const { return t0.addMSecs(qint64(seconds * 1000)); }
};

// The four answers for one agent at one moment. The table below fills them by position, so the
// order of the fields must match its braces: working, unobserved, stale, awaiting.
struct Reading
{
    bool working;
    bool unobserved;
    bool stale;
    bool awaiting;
    bool operator==(const Reading &) const = default;
};

// Asks for "claude" although the turn was begun as "claude-code", so every row of the table also
// relies on both spellings reaching the same entry. The 90 is the age in seconds from which the
// caller wants progress called stale.
Reading read(const AgentWorkingRegistry &registry, const QDateTime &now)
{
    return {registry.isWorking("claude", now), registry.isUnobserved(QString("claude"), now),
            registry.isStale(QString("claude"), now, 90),
            registry.isAwaitingBackgroundTask(QString("claude"), now)};
}

struct WindowCase
{
    // Becomes part of the test's name, which GoogleTest requires to be unique in the suite and
    // limited to letters, digits and underscores.
    const char *name;
    // 0: left alone after the start; 1: a background wait from the start; 2: sight lost at 0.
    int situation;
    double seconds;
    Reading expected;
};

class WorkingWindows : public ::testing::TestWithParam<WindowCase>
{
};

// Each case starts a turn at t0, may change its situation at that same moment, and then reads
// once. The seconds of a case are therefore the age of the progress, of the wait and of the loss
// of sight alike.
TEST_P(WorkingWindows, AnswersFollowTheTwoTimingRules)
{
    const WindowCase &c = GetParam();
    Working w;
    // The third argument says whether the pane is working: true begins or continues a turn despite
    // the method's name, false ends that pane's part. The reason given alongside true leaves no
    // claim.
    w.registry.stop("claude-code", "p1", true, w.t0, WorkEndReason::ObservedIdle, QString("d1"));
    if (c.situation == 1)
        w.registry.observeTurnEnd("claude", "p1", true, w.t0);
    // Losing sight does not remove the turn. It counts as unobserved at once and has 180 s left,
    // where a silent turn first gets 180 s of being observed.
    if (c.situation == 2)
        w.registry.stop("claude", "p1", false, w.t0, WorkEndReason::LostSight, std::nullopt);
    EXPECT_EQ(read(w.registry, w.at(c.seconds)), c.expected);
}

// The rows sit on both sides of each limit, and a limit belongs to the later state. Silent turn:
// observed below 180 s, unobserved from 180, over at 360. Background wait: awaiting below 1200 s,
// unobserved from 1200, over at 1380, which is 1200 + 180. Stale shows at 179 because 179 exceeds
// 90, but is false once the turn is unobserved, and false during a wait.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkingWindows,
    ::testing::Values(WindowCase {"ProgressP179", 0, 179, {true, false, true, false}},
                      WindowCase {"ProgressP180", 0, 180, {true, true, false, false}},
                      WindowCase {"ProgressP359", 0, 359, {true, true, false, false}},
                      WindowCase {"ProgressP360", 0, 360, {false, false, false, false}},
                      WindowCase {"BackgroundT1199", 1, 1199, {true, false, false, true}},
                      WindowCase {"BackgroundT1200", 1, 1200, {true, true, false, false}},
                      WindowCase {"BackgroundT1380", 1, 1380, {false, false, false, false}},
                      WindowCase {"LostSightU179", 2, 179, {true, true, false, false}},
                      WindowCase {"LostSightU180", 2, 180, {false, false, false, false}}),
    [](const auto &info) { return std::string(info.param.name); });

// A turn belongs to the agent, not to a pane: it lasts from the first pane that works to the last
// one that stops. The agent's id is matched without regard to case, and "claude-code" and
// "claude-mcp" both lead to "claude".
TEST(AgentWorkingRegistry, PanesBeginContinueAndEndATurnWithOneClaim)
{
    Working w;
    w.registry.stop("claude-code", "p1", true, w.t0, WorkEndReason::ObservedIdle, QString("room"));
    EXPECT_EQ(w.registry.entry(QString("claude"), w.t0), w.t0);
    EXPECT_EQ(w.registry.scope(QString("CLAUDE"), w.t0), QString("room"));
    EXPECT_EQ(w.changes.size(), 1);
    // The same pane again changes nothing; a second pane keeps the start and the scope.
    w.registry.stop("claude", "p1", true, w.at(5), WorkEndReason::ObservedIdle, QString("x"));
    EXPECT_EQ(w.changes.size(), 1);
    // By 600 s the first pane's progress is older than the 360 s after which the turn no longer
    // reads as working, yet the entry is still held. The second pane therefore joins it: the start
    // stays t0 and the scope stays "room", while progress moves to 600 s.
    w.registry.stop("claude", "p2", true, w.at(600), WorkEndReason::ObservedIdle, QString("x"));
    EXPECT_EQ(w.changes.size(), 2);
    EXPECT_EQ(w.registry.entry(QString("claude"), w.at(600)), w.t0);
    EXPECT_EQ(w.registry.scope(QString("claude"), w.at(600)), QString("room"));
    EXPECT_EQ(w.registry.progressedAt(QString("claude"), w.at(600)), w.at(600));
    EXPECT_EQ(w.registry.currentScopes(w.at(600)), QStringList {"room"});
    EXPECT_EQ(w.registry.workingAgentIDs(w.at(600)), QSet<QString> {"claude"});

    // One pane is still working, so this emits a change but writes no claim; the claim waits for
    // the last pane.
    w.registry.stop("claude", "p1", false, w.at(610), WorkEndReason::ObservedIdle, {});
    EXPECT_TRUE(w.claims.claims.isEmpty());
    w.registry.stop("claude", "p2", false, w.at(620), WorkEndReason::ObservedIdle, {});
    EXPECT_FALSE(w.registry.hasEntry("claude"));
    // The idle time is that of the last pane, 620 s, not the 610 s at which the first one stopped.
    EXPECT_EQ(w.registry.lastObservedIdle(QString("claude-mcp")), w.at(620));
    ASSERT_EQ(w.claims.claims.size(), 1);
    const BugClaim &claim = w.claims.claims.first();
    EXPECT_EQ(claim.kind, BugClaimKind::WorkEnded);
    EXPECT_EQ(claim.agentId, QString("claude"));
    EXPECT_EQ(claim.summary, QString("stopped working \u2014 we watched the turn end"));
    EXPECT_EQ(claim.detail, QString("observedIdle"));
    EXPECT_EQ(claim.at, w.at(620));
    // The four changes are the start, the second pane joining, the first pane leaving and the end.
    // The repeated report at 5 s added none.
    EXPECT_EQ(w.changes.size(), 4);
}

// The reason decides what an end leaves behind. Lost sight writes a claim but keeps the entry, a
// stop by a person writes a claim and removes it, and only an end that was observed sets the last
// idle time.
TEST(AgentWorkingRegistry, EndReasonsWriteTheirClaimsAndLostSightKeepsTheEntry)
{
    Working w;
    w.registry.stop("codex", "p", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
    w.registry.stop("codex", "p", false, w.at(1), WorkEndReason::LostSight, std::nullopt);
    EXPECT_TRUE(w.registry.hasEntry("codex"));
    EXPECT_EQ(w.registry.lostSightAt(QString("codex"), w.at(2)), w.at(1));
    w.registry.stop("cursor", "q", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
    w.registry.stop("cursor", "q", false, w.at(1), WorkEndReason::StoppedByHuman, std::nullopt);
    EXPECT_FALSE(w.registry.hasEntry("cursor"));
    // A person stopping the agent is no observation of it going idle, so no idle time is stored
    // although the entry is gone.
    EXPECT_EQ(w.registry.lastObservedIdle(QString("cursor")), std::nullopt);
    ASSERT_EQ(w.claims.claims.size(), 2);
    EXPECT_EQ(w.claims.claims[0].summary,
              QString("stopped showing as working \u2014 we lost sight of it, it may still be "
                      "working"));
    EXPECT_EQ(w.claims.claims[0].detail, QString("lostSight"));
    EXPECT_EQ(w.claims.claims[1].summary, QString("stopped working \u2014 you stopped it"));
    EXPECT_EQ(w.claims.claims[1].detail, QString("stoppedByHuman"));
}

// "All" and "human" stand for no single agent, and an empty id names none. Both ways into the
// registry, stop and observeTurnEnd, must refuse them without a signal.
TEST(AgentWorkingRegistry, PseudoAndEmptyIdsNeverGetAnEntry)
{
    Working w;
    for (const QString &id : {QString("All"), QString("human"), QString()}) {
        w.registry.stop(id, "p", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
        w.registry.observeTurnEnd(id, "p", false, w.t0);
        EXPECT_FALSE(w.registry.hasEntry(id));
    }
    EXPECT_EQ(w.changes.size(), 0);
    EXPECT_FALSE(w.registry.isWorking(QString(), w.t0));
}

// The flag of observeTurnEnd tells whether a background task is still pending: true begins a wait,
// false means the task has finished and the agent is at work again.
TEST(AgentWorkingRegistry, BackgroundTasksWaitResumeAndStartAfresh)
{
    Working w;
    // Finishing a task without an entry starts one.
    w.registry.observeTurnEnd("claude", "p", false, w.t0);
    EXPECT_TRUE(w.registry.isWorking("claude", w.t0));
    w.registry.observeTurnEnd("claude", "p", true, w.at(10));
    w.registry.observeTurnEnd("claude", "p", true, w.at(20)); // the first start stays
    // The wait counts from 10 s, so it covers 1209 and ends at 10 + 1200 = 1210. Had the repeat at
    // 20 s restarted it, 1210 would still be inside. These late reads leave the entry alone, which
    // is why the test can go back to 100 s afterwards.
    EXPECT_TRUE(w.registry.isAwaitingBackgroundTask(QString("claude"), w.at(1209)));
    EXPECT_FALSE(w.registry.isAwaitingBackgroundTask(QString("claude"), w.at(1210)));
    // Ending the wait while current resumes the turn from now.
    w.registry.observeTurnEnd("claude", "p", false, w.at(100));
    EXPECT_EQ(w.registry.progressedAt(QString("claude"), w.at(100)), w.at(100));
    EXPECT_EQ(w.registry.entry(QString("claude"), w.at(100)), w.t0);

    // A wait that outlived the entry: the finished task starts a fresh one.
    w.registry.observeTurnEnd("claude", "p", true, w.at(200));
    // The wait began at 200 s and the turn ran out at 200 + 1380 = 1580 s. At 1700 s there is
    // nothing current to resume, so the start becomes 1700 instead of staying at t0.
    w.registry.observeTurnEnd("claude", "p", false, w.at(200 + 1500));
    EXPECT_EQ(w.registry.entry(QString("claude"), w.at(1700)), w.at(1700));
    // Five changes: the start, the wait at 10 s, the resumption at 100, the wait at 200 and the
    // fresh start at 1700. The second wait report at 20 s was silent.
    EXPECT_EQ(w.changes.size(), 5);
}

// Progress only moves forward, and it only counts for a turn still in sight.
TEST(AgentWorkingRegistry, ProgressRevivesASilentTurnButNotOneWhoseSightWasLost)
{
    Working w;
    w.registry.stop("claude", "p", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
    w.registry.noteProgress("claude", w.at(-5)); // earlier: nothing
    EXPECT_EQ(w.registry.progressedAt(QString("claude"), w.t0), w.t0);
    EXPECT_FALSE(w.registry.isWorking("claude", w.at(400)));
    // The turn is already unobserved at 300 s but not yet over. The note restarts the window, so
    // at 400 s the progress is 100 s old and the turn counts as observed again.
    w.registry.noteProgress("claude", w.at(300));
    EXPECT_TRUE(w.registry.isWorking("claude", w.at(400)));
    EXPECT_FALSE(w.registry.isUnobserved(QString("claude"), w.at(400)));

    w.registry.stop("codex", "p", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
    w.registry.stop("codex", "p", false, w.t0, WorkEndReason::LostSight, std::nullopt);
    // Without the loss of sight this note would carry the turn well past 180 s. The window of a
    // lost turn runs from the moment sight was lost, so it still closes at 180.
    w.registry.noteProgress("codex", w.at(170));
    EXPECT_FALSE(w.registry.isWorking("codex", w.at(180)));
    EXPECT_EQ(w.changes.size(), 3); // progress notes are silent
}

// A message from the agent proves nothing about a turn that is still observed, as agents may
// publish in the middle of one. At 100 s the turn stays; at 200 s it is past the 180 s limit and
// is retired.
TEST(AgentWorkingRegistry, PublishingRetiresOnlyAnUnobservedOrExpiredTurn)
{
    Working w;
    w.registry.stop("claude", "p", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
    w.registry.retireByPublish("claude", w.at(100));
    EXPECT_TRUE(w.registry.hasEntry("claude"));
    // Brings the clock to the same moment as the time passed in below, so the claim's time can be
    // compared with the clock.
    w.clock.advance(200s);
    w.registry.retireByPublish("claude", w.at(200));
    EXPECT_FALSE(w.registry.hasEntry("claude"));
    ASSERT_EQ(w.claims.claims.size(), 1);
    EXPECT_EQ(w.claims.claims[0].detail, QString("retiredByPublish"));
    EXPECT_EQ(w.claims.claims[0].summary,
              QString("stopped showing as working \u2014 it published, so the turn had ended"));
    EXPECT_EQ(w.claims.claims[0].at, w.clock.now());
    w.registry.clear("claude");
    EXPECT_EQ(w.changes.size(), 2); // the start and the retirement; the empty clear is silent
}

// After the computer slept, recorded times move forward by the length of the gap so that the sleep
// does not count as silence. A moved time is capped at the present, and the start of a background
// wait keeps its place.
TEST(AgentWorkingRegistry, SleepShiftsTimesButNeverPastNowNorTheBackgroundStart)
{
    Working w;
    // A gap of zero or less is ignored completely, without even a signal.
    w.registry.shiftForSleep(0ms, w.t0);
    w.registry.shiftForSleep(-5s, w.t0);
    EXPECT_EQ(w.changes.size(), 0);
    w.registry.shiftForSleep(1s, w.t0); // announced even without entries
    EXPECT_EQ(w.changes.size(), 1);

    w.registry.stop("claude", "p", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
    w.registry.observeTurnEnd("claude", "p", true, w.t0);
    w.registry.stop("codex", "q", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
    w.registry.stop("codex", "q", false, w.at(100), WorkEndReason::LostSight, std::nullopt);
    // The times at 0 s become 600, which is below the present 650 and stays. Sight was lost at 100
    // s, which would become 700, in the future, so it is held at 650.
    w.registry.shiftForSleep(600s, w.at(650));
    EXPECT_EQ(w.registry.entry(QString("claude"), w.at(650)), w.at(600));
    EXPECT_EQ(w.registry.progressedAt(QString("claude"), w.at(650)), w.at(600));
    EXPECT_EQ(w.registry.lostSightAt(QString("codex"), w.at(650)), w.at(650));
    // The background start was not moved: the wait still turns unobserved at T + 1200 s.
    EXPECT_TRUE(w.registry.isUnobserved(QString("claude"), w.at(1200)));
}

// Calls through the base interface and expects the gap to be applied exactly once: 0 + 30 = 30 s,
// not 60.
TEST(AgentWorkingRegistry, ShiftForSleepArrivesFromTheInterfaceAsOneGap)
{
    Working w;
    AgentWorkingState &state = w.registry;
    w.registry.stop("claude", "p", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
    state.shiftForSleep(30s, w.at(60));
    EXPECT_EQ(w.registry.entry(QString("claude"), w.at(60)), w.at(30));
}

// The idle times are not evicted one by one. Agents 0 to 499 fill the store; recording the 501st
// empties it first, so agent-500 is the only one left and even its direct predecessor is
// forgotten.
TEST(AgentWorkingRegistry, ObservedIdleTimesAreDroppedWholePastFiveHundred)
{
    Working w;
    for (int i = 0; i < 501; ++i) {
        const QString id = QStringLiteral("agent-%1").arg(i);
        w.registry.stop(id, "p", true, w.t0, WorkEndReason::ObservedIdle, std::nullopt);
        w.registry.stop(id, "p", false, w.at(i), WorkEndReason::ObservedIdle, std::nullopt);
    }
    EXPECT_EQ(w.registry.lastObservedIdle(QString("agent-500")), w.at(500));
    EXPECT_EQ(w.registry.lastObservedIdle(QString("agent-499")), std::nullopt);
    EXPECT_EQ(w.registry.lastObservedIdle(QString("agent-0")), std::nullopt);
}

struct DurationCase
{
    double seconds;
    const char *text;
};

// Seconds below a minute, minutes with seconds below an hour, hours with minutes from there on.
TEST(CompactDuration, TextFollowsTheThreeRanges)
{
    // Parts are cut, not rounded: 59.9 stays 59s, and 7325 s is 2 h 2 min 5 s, shown without the
    // 5. The second part is padded to two digits, negative input counts as zero, and hours do not
    // roll over into days: 93780 s is 26h03m.
    for (const DurationCase &c :
         {DurationCase {59.9, "59s"}, DurationCase {60, "1m00s"}, DurationCase {3599, "59m59s"},
          DurationCase {3600, "1h00m"}, DurationCase {7325, "2h02m"}, DurationCase {-5, "0s"},
          DurationCase {93780, "26h03m"}})
        EXPECT_EQ(compactDuration(c.seconds), QString(c.text)) << c.seconds;
}

// Beginning again while a mark stands extends it without a signal. The two changes are the mark
// appearing and the mark clearing.
TEST(AgentThinkingRegistry, AMarkClearsOneHundredEightySecondsAfterTheLastBegin)
{
    TestSupport::ManualClock clock;
    AgentThinkingRegistry thinking(clock);
    QSignalSpy changes(&thinking, &AgentThinkingRegistry::changed);
    for (const QString &id : {QString("All"), QString("human"), QString()})
        thinking.begin(id);
    EXPECT_EQ(changes.size(), 0);

    thinking.begin("claude-code");
    EXPECT_EQ(thinking.thinking(), QSet<QString> {"claude"});
    clock.advance(100s);
    thinking.begin("claude");
    EXPECT_EQ(changes.size(), 1);
    clock.advance(80s); // 180 s after the first begin
    // Gives the timer of the first begin, now due, the chance to fire. Without running the event
    // loop the next check would pass even if that timer cleared the mark.
    TestSupport::processEventsFor(5ms);
    EXPECT_TRUE(thinking.isThinking("claude"));
    clock.advance(100s); // 180 s after the second
    // The clearing arrives through the event loop, so the test waits for it instead of reading
    // straight after the advance.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !thinking.isThinking("claude"); }));
    EXPECT_EQ(changes.size(), 2);
}

// Ending and beginning again within one period must leave the first timer without effect.
TEST(AgentThinkingRegistry, AnEndedMarkIsNeverClearedByItsOldTimer)
{
    TestSupport::ManualClock clock;
    AgentThinkingRegistry thinking(clock);
    QSignalSpy changes(&thinking, &AgentThinkingRegistry::changed);
    thinking.begin("codex");
    clock.advance(10s);
    thinking.end("Codex");
    EXPECT_EQ(changes.size(), 2);
    thinking.end("codex"); // not thinking: silent
    // A newer mark 20 s later outlives the first mark's 180 s.
    clock.advance(10s);
    thinking.begin("codex");
    // The time is now 190 s: past the 180 of the first mark, short of the 200 at which the second,
    // begun at 20 s, runs out. Only the old timer could clear the mark here.
    clock.advance(170s);
    TestSupport::processEventsFor(5ms);
    EXPECT_TRUE(thinking.isThinking("codex"));
    EXPECT_EQ(changes.size(), 3);
}

// A bounded map from dispatch id to scope that drops the id first recorded longest ago. Entries
// missing either the id or the scope are not stored.
TEST(DispatchScopeIndex, HoldsTwoThousandIdsInOrderOfFirstRecording)
{
    DispatchScopeIndex index;
    index.record(QString(), QString("room"));
    index.record(QString("d"), QString());
    index.record(std::nullopt, QString("room"));
    EXPECT_EQ(index.size(), 0);
    for (int i = 0; i < 2000; ++i)
        index.record(QStringLiteral("d%1").arg(i), QStringLiteral("s%1").arg(i));
    index.record(QString("d0"), QString("moved")); // replaced in place, no younger for it
    EXPECT_EQ(index.scope("d0"), QString("moved"));
    // The 2001st id pushes out d0. Its scope was rewritten just before, but its place in the order
    // was not, so it is still the oldest; d1 remains.
    index.record(QString("d2000"), QString("s2000"));
    EXPECT_EQ(index.size(), 2000);
    EXPECT_EQ(index.scope("d0"), std::nullopt);
    EXPECT_EQ(index.scope("d1"), QString("s1"));
    EXPECT_EQ(index.scope("d2000"), QString("s2000"));
}

} // namespace

} // namespace live_state_working_test

namespace agent_live_state_test {

// One row of the table: the flags given and the single state they must produce.
struct LiveStateCase
{
    const char *name;
    AgentLiveStateInputs inputs;
    AgentLiveState state;
};

class AgentLiveStateTable : public ::testing::TestWithParam<LiveStateCase>
{
};

// The function is judged on its flags alone, so every rule about which flag wins shows as a row of
// the table below.
TEST_P(AgentLiveStateTable, OneStateFromTheFlags)
{
    EXPECT_EQ(agentLiveState(GetParam().inputs), GetParam().state);
}

// clang-format off
const PaneEnd endedAtStart {true, QStringLiteral("Its coding tool ended while starting (code 1).")};
using Need = TerminalAttention::Need;

// The rows fix which flag wins. A sign-in or folder trust comes before starting and pausing, a
// pause before a stop, and both before work or thinking. An end hides that the server still lists
// the agent, but a new start hides the end. Need::Answer is weaker: it gives way to a turn in
// sight and shows once that turn is unobserved. Designated initialisers have to keep the order in
// which the fields are declared.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgentLiveStateTable,
    ::testing::Values(
        LiveStateCase {"Offline", {}, AgentLiveState::Offline},
        LiveStateCase {"OfflineThinkingStaysOffline", {.isThinking = true}, AgentLiveState::Offline},
        LiveStateCase {"Waking", {.isStarting = true}, AgentLiveState::Starting},
        // The server lists it online as soon as its pane is up; its CLI is not ready yet.
        LiveStateCase {"OnlineBeforeItsCliIsReady", {.isOnline = true, .isStarting = true},
                       AgentLiveState::Starting},
        LiveStateCase {"Ready", {.isOnline = true}, AgentLiveState::Ready},
        LiveStateCase {"Working", {.isOnline = true, .isWorking = true}, AgentLiveState::Working},
        LiveStateCase {"Thinking", {.isOnline = true, .isThinking = true}, AgentLiveState::Working},
        LiveStateCase {"TurnNoLongerSeen", {.isOnline = true, .isWorking = true, .isUnobserved = true},
                       AgentLiveState::Ready},
        LiveStateCase {"PausedWinsOverATurnAndThinking",
                       {.isOnline = true, .isPaused = true, .isWorking = true, .isThinking = true},
                       AgentLiveState::Paused},
        LiveStateCase {"StoppedWinsOverThinking",
                       {.isOnline = true, .isStoppedByPerson = true, .isThinking = true},
                       AgentLiveState::Stopped},
        LiveStateCase {"PausedAndStoppedIsPaused",
                       {.isOnline = true, .isPaused = true, .isStoppedByPerson = true},
                       AgentLiveState::Paused},
        LiveStateCase {"SignInWhileStarting",
                       {.isOnline = true, .isStarting = true, .need = Need::SignIn},
                       AgentLiveState::NeedsYou},
        LiveStateCase {"TrustBeforeTheServerListsIt", {.isStarting = true, .need = Need::FolderTrust},
                       AgentLiveState::NeedsYou},
        LiveStateCase {"AddressedButSignedOut",
                       {.isOnline = true, .need = Need::SignIn, .isThinking = true},
                       AgentLiveState::NeedsYou},
        LiveStateCase {"APermissionInTheMiddleOfATurn",
                       {.isOnline = true, .need = Need::Answer, .isWorking = true},
                       AgentLiveState::Working},
        LiveStateCase {"AQuestionOnceTheTurnIsNoLongerSeen",
                       {.isOnline = true, .need = Need::Answer, .isWorking = true,
                        .isUnobserved = true},
                       AgentLiveState::NeedsYou},
        LiveStateCase {"PausedAtASignIn", {.isOnline = true, .need = Need::SignIn, .isPaused = true},
                       AgentLiveState::NeedsYou},
        // The server keeps listing it for a moment after its CLI ended.
        LiveStateCase {"EndedWhileListedOnline", {.isOnline = true, .end = endedAtStart},
                       AgentLiveState::Exited},
        LiveStateCase {"Ended", {.end = endedAtStart}, AgentLiveState::Exited},
        LiveStateCase {"StartedAgainAfterItsEnd", {.isStarting = true, .end = endedAtStart},
                       AgentLiveState::Starting}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace agent_live_state_test
