/*
 * Checks the dispatch monitor by value: a test usually fills in a state by hand, wraps it in a
 * monitor, makes one or more calls and compares the resulting state or the returned answer. Times
 * are passed in as arguments, so expected ages, deadlines and labels can be worked out from the
 * literals. The settling and tracing tests watch how calls change the state, while the query tests
 * mostly hold a const monitor and read from it. Terminal readings, statuses and activities come in
 * as callbacks, which lets the tests count or forbid reads.
 */
#include "coordination/supervision/coordinator_dispatch_monitor.h"

#include "supervision_test_support.h"

#include <gtest/gtest.h>

namespace coordinator_dispatch_monitor_test {

namespace {

using Monitor = CoordinatorDispatchMonitor;
using namespace SupervisionTestSupport;

// Builds a record that is wholly open: nobody has answered, and the coordinator is always "cora".
// Tests that need an answered, escalated or human-origin record set those fields on the returned
// copy before inserting it.
Monitor::Pending record(const QString &id, const QString &scope, const QStringList &targets,
                        const QDateTime &createdAt, qint64 seq = 1)
{
    Monitor::Pending p;
    p.eventId = id;
    p.scope = scope;
    p.coordinator = "cora";
    p.name = "Launch";
    p.targets = targets;
    p.seq = seq;
    p.createdAt = createdAt;
    return p;
}

// Uses default constants, so a changed default also reaches the tests built on this helper. The
// state is taken by value, which means later changes must be read through monitor.state(), not
// through the caller's own variable.
Monitor monitorWith(Monitor::State state, const LadderRecorder &recorder = {})
{
    return Monitor(Monitor::Constants {}, recorder.log(), std::move(state));
}

// Pins the default limits and durations. Changing one in the monitor has to be matched here.
TEST(MonitorConstructionTest, HoldsTheWorkspaceConstantsAndStartsEmpty)
{
    const Monitor monitor;
    const Monitor::Constants &c = monitor.constants();
    EXPECT_EQ(c.claimWatchRetention, std::chrono::seconds(600));
    EXPECT_EQ(c.timeout, std::chrono::seconds(180));
    EXPECT_EQ(c.maxPending, 100);
    EXPECT_EQ(c.nudgeCooldown, std::chrono::seconds(120));
    EXPECT_EQ(c.maxEscalations, 200);
    EXPECT_EQ(c.maxReplyEscalations, 3);
    EXPECT_EQ(c.exhaustedRetention, std::chrono::seconds(1800));
    EXPECT_EQ(c.publishNudgeCooldown, std::chrono::seconds(60));
    EXPECT_EQ(c.reestimateCooldown, std::chrono::seconds(300));
    EXPECT_EQ(c.publishNudgeGrace, std::chrono::seconds(25));
    EXPECT_TRUE(monitor.state().pending.isEmpty());
    EXPECT_TRUE(monitor.scopeStalls().isEmpty());
}

// Kept outside the test because a Qt message handler is a plain function pointer and cannot carry
// captured variables.
QString capturedLine;
void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Messages of other categories are dropped while this handler is installed, so unrelated
    // logging cannot overwrite the captured line.
    if (QLatin1String(context.category) == QLatin1String("com.tallowin.dispatch"))
        capturedLine = message;
}

TEST(MonitorConstructionTest, DefaultLadderLogWritesTheLadderLine)
{
    capturedLine.clear();
    // The handler is process-wide. The previous one is kept and put back before the expectation
    // runs, so later tests log normally.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    Monitor::writeLadderLine("disc-1", std::nullopt, "tracked e1 — waiting on ana from seq 4");
    Monitor::writeLadderLine(std::nullopt, "ana", "x");
    qInstallMessageHandler(previous);
    // Each matching message overwrites the last, so this checks the second call: the absent scope
    // is written as "-" and the agent keeps its name.
    EXPECT_EQ(capturedLine, "ladder scope=- agent=ana x");
}

TEST(TraceOnceTest, WritesATextOnceUnderAKeyAndForgetsEverythingAt2000Keys)
{
    LadderRecorder recorder;
    Monitor::State state;
    // Seeds 1999 keys, k0 to k1998, so that a single new key brings the memo to exactly 2000.
    for (int i = 0; i < 1999; ++i)
        state.ladderTraceMemo.insert(QStringLiteral("k%1").arg(i), "held");
    Monitor monitor = monitorWith(state, recorder);

    monitor.traceOnce("claim|a", "room", "ana", "claim prod held for ana — turn still running");
    monitor.traceOnce("claim|a", "room", "ana", "claim prod held for ana — turn still running");
    EXPECT_EQ(monitor.state().ladderTraceMemo.size(), 2000);
    monitor.traceOnce("k0", "room", "ana", "held"); // a known key never empties the memo
    EXPECT_EQ(monitor.state().ladderTraceMemo.size(), 2000);
    // A new key arriving at a full memo clears it first and is then stored, which leaves a size of
    // 1 rather than 2001.
    monitor.traceOnce("claim|b", std::nullopt, std::nullopt, "x");
    EXPECT_EQ(monitor.state().ladderTraceMemo.size(), 1);
    // The clearing also forgot this key, so a text already written is written again. That is why
    // it appears twice in the expected list, although the repeated call before the clearing added
    // nothing.
    monitor.traceOnce("claim|a", "room", "ana", "claim prod held for ana — turn still running");
    EXPECT_EQ(recorder.texts(),
              QStringList({"claim prod held for ana — turn still running", "x",
                           "claim prod held for ana — turn still running"}));
}

TEST(SettleAgentTest, RecordsUnderTheScopeAndEveryHumanOriginRecordScope)
{
    Monitor::State state;
    Monitor::Pending human = record("e1", "disc-1", {"cora"}, at(9, 0));
    human.humanOrigin = true;
    state.pending.insert("e1", human);
    state.pending.insert("e2", record("e2", "disc-2", {"ana"}, at(9, 0)));
    Monitor monitor = monitorWith(state);

    // The agent name is reduced to "claude" and the blank scope becomes "__general__". The wake is
    // also stored under disc-1, the scope of the human-origin record, but not under disc-2, whose
    // record is not of human origin.
    monitor.settleAgent("Claude-MCP", "  ", at(10, 0));
    EXPECT_EQ(monitor.state().bareWakes.keys(), QStringList({"__general__", "disc-1"}));
    EXPECT_EQ(monitor.state().bareWakes.value("disc-1").value("claude"), at(10, 0));

    // An empty agent name records no wake, even with a valid scope.
    monitor.settleAgent("", "disc-3", at(10, 1));
    EXPECT_FALSE(monitor.state().bareWakes.contains("disc-3"));
}

// The limit is exclusive at the hour. At 10:59:59 ana's wake is one second short of an hour and
// stays; at 11:00:00 it is exactly an hour old and goes, while bo's is one second old and stays.
TEST(SettleAgentTest, WakesExpireAfterAnHourWhenTheScopeRecordsAnother)
{
    Monitor monitor;
    monitor.settleAgent("ana", "room", at(10, 0));
    monitor.settleAgent("bo", "room", at(10, 59, 59));
    EXPECT_TRUE(monitor.state().bareWakes.value("room").contains("ana"));
    monitor.settleAgent("cy", "room", at(11, 0));
    EXPECT_EQ(monitor.state().bareWakes.value("room").keys(), QStringList({"bo", "cy"}));
}

TEST(SettleAgentTest, AWakeByTheCoordinatorOfAnotherAgentReopensItsAnswer)
{
    Monitor::State state;
    Monitor::Pending human = record("e1", "disc-1", {"cora", "ana"}, at(9, 0));
    human.humanOrigin = true;
    human.resolved = {"cora"};
    state.pending.insert("e1", human);
    Monitor monitor = monitorWith(state);

    // The coordinator settling itself leaves its answer in place. Settling bo then removes that
    // answer, although bo is not a target of the record.
    monitor.settleAgent("cora", "disc-1", at(9, 5));
    EXPECT_EQ(monitor.state().pending.value("e1").resolved, QSet<QString>({"cora"}));
    monitor.settleAgent("bo", "disc-1", at(9, 6));
    EXPECT_TRUE(monitor.state().pending.value("e1").resolved.isEmpty());
}

TEST(PublishQueryTest, AnswersFromTheLastPublish)
{
    Monitor::State state;
    state.lastPublishSeq = {{"ana", 12}, {"bo", 30}};
    state.lastPublishScope = {{"ana", QString("room-1")}, {"bo", std::nullopt}};
    const Monitor monitor = monitorWith(state);
    EXPECT_EQ(monitor.publishSeq("ANA"), 12);
    EXPECT_EQ(monitor.publishSeq("cy"), std::nullopt);
    // The middle argument is an exclusive lower bound on the sequence. With ana's last publish at
    // 12, a bound of 11 passes and a bound of 12 fails; leaving it out applies no bound. The
    // publish scope must also be among those listed.
    EXPECT_TRUE(monitor.hasPublished("ana", std::nullopt, {"room-1"}));
    EXPECT_TRUE(monitor.hasPublished("ana", 11, {"room-1", "room-2"}));
    EXPECT_FALSE(monitor.hasPublished("ana", 12, {"room-1"}));
    EXPECT_FALSE(monitor.hasPublished("ana", std::nullopt, {"room-2"}));
    // A publish without a subject never counts, whatever scopes are asked about.
    EXPECT_FALSE(monitor.hasPublished("bo", std::nullopt, {"room-1", "__general__", ""}));
}

TEST(PublishQueryTest, OldestOpenAskIsTheEarliestRecordStillWaiting)
{
    Monitor::State state;
    Monitor::Pending answered = record("e1", "s", {"ana"}, at(9, 0));
    answered.resolved = {"ana"};
    state.pending.insert("e1", answered);
    state.pending.insert("e2", record("e2", "s", {"bo", "ana"}, at(9, 30)));
    state.pending.insert("e3", record("e3", "t", {"ana"}, at(9, 10)));
    const Monitor monitor = monitorWith(state);
    // e1 is older but ana has already answered it, so it is skipped. Of the two left, e3 at 9:10
    // beats e2 at 9:30, even though it belongs to another scope.
    EXPECT_EQ(monitor.oldestOpenAsk("Ana"), at(9, 10));
    EXPECT_EQ(monitor.oldestOpenAsk("cy"), std::nullopt);
}

TEST(OutstandingQueryTest, ReturnsTheOldestOpenAsksOfTheScope)
{
    Monitor::State state;
    for (int i = 0; i < 10; ++i) {
        const QString id = QStringLiteral("e%1").arg(i);
        // Higher numbers get earlier times, from 9:10 for e0 down to 9:01 for e9, so insertion
        // order cannot pass for age order. With a limit of 8, the two newest, 9:09 and 9:10, are
        // cut off.
        state.pending.insert(id, record(id, "room", {"ana"}, at(9, 10 - i), i));
    }
    // This record and the one in room-2 date from 8:00, so either would come first in the result
    // if answered asks or other scopes were let through.
    Monitor::Pending answered = record("done", "room", {"ana"}, at(8, 0));
    answered.resolved = {"ana"};
    state.pending.insert("done", answered);
    state.pending.insert("other", record("other", "room-2", {"ana"}, at(8, 0)));
    const Monitor monitor = monitorWith(state);

    const auto asks = monitor.outstanding("room", 8);
    ASSERT_EQ(asks.size(), 8);
    EXPECT_EQ(asks.first().createdAt, at(9, 1));
    EXPECT_EQ(asks.last().createdAt, at(9, 8));
    // The scope is matched exactly as given; a leading space finds nothing.
    EXPECT_TRUE(monitor.outstanding(" room", 8).isEmpty());
}

TEST(OutstandingQueryTest, DeadlineIsTheEarliestHorizonOfThoseAwaited)
{
    Monitor::State state;
    Monitor::Pending p = record("e1", "room", {"ana", "bo", "cy"}, at(9, 0));
    p.taskId = "obj_card";
    p.bodyExcerpt = "Ship it";
    p.humanOrigin = true;
    p.resolved = {"cy"};
    // A deadline is the declaration time plus the minutes: 9:30 for ana, 9:15 for bo and 9:01 for
    // cy. Since cy has answered, its earlier time is ignored and bo's 9:15 wins, bringing along
    // "cora" as the one who set it.
    state.declaredHorizons.insert("ana", {30, at(9, 0), "room", std::nullopt, std::nullopt});
    state.declaredHorizons.insert("bo", {10, at(9, 5), "room", "cora", std::nullopt});
    state.declaredHorizons.insert("cy", {1, at(9, 0), "room", std::nullopt, std::nullopt});
    const Monitor monitor = monitorWith(state);

    const Monitor::OutstandingDetail expected {{"ana", "bo", "cy"}, {"ana", "bo"}, at(9, 0),
                                               "obj_card",          "Ship it",     true,
                                               at(9, 15),           "cora"};
    EXPECT_EQ(monitor.outstandingDetail(p), expected);

    // Once all targets have answered there is no deadline, although the declared horizons are
    // still in the state.
    Monitor::Pending answered = p;
    answered.resolved = {"ana", "bo", "cy"};
    const auto none = monitor.outstandingDetail(answered);
    EXPECT_TRUE(none.waitingOn.isEmpty());
    EXPECT_EQ(none.deadline, std::nullopt);
    EXPECT_EQ(none.deadlineBy, std::nullopt);
}

TEST(OutstandingQueryTest, ABriefingLineNamesEveryAgentItMentions)
{
    const Monitor::OutstandingDetail ask {{"ana", "bo", "cy"}, {"ana", "bo"}, at(9, 0),  "obj_card",
                                          "Ship it",           true,          at(9, 15), "cora"};
    // Names neither cora nor cy, so both come out as "Unknown agent". This shows that the
    // estimate's author goes through the same lookup as the agents waited on.
    const auto nameOf = [](const QString &agent) {
        return agent == "ana" ? QString("Ana")
            : agent == "bo"   ? QString("Bo")
                              : QString("Unknown agent");
    };
    // At 9:07 the ask is 7 minutes old and its 9:15 deadline is 8 minutes away.
    EXPECT_EQ(ask.line(nameOf, at(9, 7)),
              "Ana, Bo — \"Ship it\" (card obj_card), waiting 7m, due in 8m (Unknown agent's "
              "estimate)");
    // With nobody left to wait on, the line falls back to the full target list. Without a deadline
    // the whole due clause disappears, even though deadlineBy is still set.
    Monitor::OutstandingDetail quiet = ask;
    quiet.waitingOn.clear();
    quiet.deadline.reset();
    EXPECT_EQ(quiet.line(nameOf, at(9, 0)),
              "Ana, Bo, Unknown agent — \"Ship it\" (card obj_card), waiting 0m");
}

TEST(ScopeStallQueryTest, SumsEscalatedRecordsPerScope)
{
    Monitor::State state;
    Monitor::Pending first = record("e1", "room", {"b"}, at(9, 0));
    first.escalations = 1;
    Monitor::Pending second = record("e2", "room", {"a", "b"}, at(9, 1));
    second.escalations = 2;
    Monitor::Pending quiet = record("e3", "room-2", {"c"}, at(9, 2));
    state.pending = {{"e1", first}, {"e2", second}, {"e3", quiet}};
    state.wallNoted.record("room", {"b"});
    state.wallNoted.record("room-2", {"a"});
    const Monitor monitor = monitorWith(state);

    // The escalations add up to 1 + 2 = 3, and agent b, awaited by both records, is listed once.
    // room-2 is absent because its record has no escalations; its wall mark alone does not bring
    // it in.
    const QMap<QString, Monitor::ScopeStall> expected {
        {"room", Monitor::ScopeStall {{"a", "b"}, 2, 3, {"b"}}}};
    EXPECT_EQ(monitor.scopeStalls(), expected);
}

// One row of inputs and the label they should give. The name becomes part of the test name, so it
// must be unique and made of letters and digits.
struct LabelCase
{
    const char *name;
    std::optional<QString> status;
    std::optional<AgentQuietWindow::Grant> window;
    TerminalStallReading stall;
    AgentObservation activity;
    QString label;
};

class StatusLabelTest : public testing::TestWithParam<LabelCase>
{
};

TEST_P(StatusLabelTest, TakesTheFirstRuleThatApplies)
{
    Monitor::State state;
    if (GetParam().window)
        state.quietWindows.insert("ana", *GetParam().window);
    const Monitor monitor = monitorWith(state);
    // One memo is shared by both rounds and by both functions, so four calls together may read the
    // terminal at most once.
    Monitor::StallMemo memo;
    int reads = 0;
    const auto readStall = [&](const QString &) {
        ++reads;
        return GetParam().stall;
    };
    const auto status = [&](const QString &) { return GetParam().status; };
    const auto activity = [&](const QString &) { return GetParam().activity; };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(monitor.statusLabel("ana", status, at(12, 10, 30), memo, readStall, activity),
                  GetParam().label);
        Monitor::isAtPermanentWall("ana", memo, readStall);
    }
    EXPECT_LE(reads, 1);
}

// The labels are asked for at 12:10:30, so this window ended 30 seconds earlier, which is shown as
// "1m"; its 600 seconds give the "~10m". The other window still has nine and a half minutes to run
// and adds nothing to the label.
const AgentQuietWindow::Grant endedWindow {at(12, 10), AgentQuietWindow::Seconds(600)};
const AgentQuietWindow::Grant runningWindow {at(12, 20), AgentQuietWindow::Seconds(600)};
const TerminalStallReading unreadable {};

// Rows follow the precedence of the rules: offline beats an overdue window, overdue beats
// activity, and stall text beats activity. The unreadable reading lets a row fall through to what
// was observed of the agent.
INSTANTIATE_TEST_SUITE_P(
    Labels, StatusLabelTest,
    testing::Values(
        LabelCase {"MissingStatusIsOffline", std::nullopt, endedWindow, unreadable,
                   AgentObservation::Idle, "offline"},
        LabelCase {"OfflineEvenWhenOverdue", "offline", endedWindow, unreadable,
                   AgentObservation::Idle, "offline"},
        LabelCase {"Overdue", "online", endedWindow, unreadable, AgentObservation::Idle,
                   "overdue by 1m on its own ~10m estimate"},
        LabelCase {"StallText", "online", runningWindow, TerminalStallReading::working("Thinking"),
                   AgentObservation::Idle, "mid-turn (Thinking)"},
        LabelCase {"Working", "online", runningWindow, unreadable, AgentObservation::Working,
                   "working"},
        LabelCase {"Idle", "online", std::nullopt, unreadable, AgentObservation::Idle, "idle"},
        LabelCase {"NotVisible", "online", runningWindow, unreadable, AgentObservation::Unobserved,
                   "online, turn not visible"}),
    [](const auto &info) { return std::string(info.param.name); });

// Both agents are awaiting input, so the phrase alone decides the result.
TEST(WallQueryTest, PermanentWallIsAnAwaitedWallPhrase)
{
    Monitor::StallMemo memo;
    memo.insert("ana", TerminalStallReading::awaitingInput("an update prompt"));
    memo.insert("bo", TerminalStallReading::awaitingInput("Do you want to proceed?"));
    // The memo already holds both agents, so any call here is a failure. ADD_FAILURE does not end
    // the function, hence the empty reading returned after it.
    const Monitor::StallReader never = [](const QString &) -> TerminalStallReading {
        ADD_FAILURE() << "read although memoised";
        return {};
    };
    EXPECT_TRUE(Monitor::isAtPermanentWall("ana", memo, never));
    EXPECT_FALSE(Monitor::isAtPermanentWall("bo", memo, never));
}

TEST(KeyQueryTest, AnswerFromTheMarks)
{
    Monitor::State state;
    state.workingNotedAgents = {"ana|room"};
    state.wallNoted.record("room", {"bo", "ana"});
    state.declaredHorizons.insert("claude",
                                  {5, at(9, 0), std::nullopt, std::nullopt, std::nullopt});
    const Monitor monitor = monitorWith(state);
    EXPECT_FALSE(monitor.isWorkingUnnoted("ana", "room"));
    EXPECT_TRUE(monitor.isWorkingUnnoted("ana", "room-2"));
    EXPECT_TRUE(monitor.isWallNoted("bo", "room"));
    EXPECT_FALSE(monitor.isWallNoted("bo", "room-2"));
    // The result comes back as ana, bo although the candidates were given as cy, bo, ana; cy drops
    // out for lack of a mark.
    EXPECT_EQ(monitor.walledAgents("room", {"cy", "bo", "ana"}), QStringList({"ana", "bo"}));
    EXPECT_EQ(monitor.declaredHorizon("Claude-Code")->minutes, 5);
    Monitor::Pending p = record("e1", "room", {"ana", "bo"}, at(9, 0));
    p.resolved = {"ana"};
    // ana has answered, so a key is built just for bo, in the same "agent|scope" form that
    // workingNotedAgents holds.
    EXPECT_EQ(Monitor::workingKeys(p), QStringList({"bo|room"}));
}

} // namespace

} // namespace coordinator_dispatch_monitor_test
