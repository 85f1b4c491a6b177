// What an open room's watcher pulse says and when: the verdict texts of each watch outcome and of
// a quiet room, when a verdict is due and the pulse active, a stall's agents by name, and the keys
// the room's timed tasks restart on.
#include "rooms/supervision/room_watch_verdicts.h"

#include "agents/agent_working_state.h"

#include "hot_potato_fixtures.h"
#include "roster_agents.h"

#include <gtest/gtest.h>

namespace room_watch_verdicts_test {

namespace {

using namespace RoomWatchVerdicts;
using namespace HotPotatoFixtures;

const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

struct VerdictCase
{
    const char *name;
    Kind kind;
    int count;
    // In the rows below the braces give the working names, then To Do, Blocked and In Progress, in
    // that order, which is not the order of the lanes on the board.
    QuietRoom quiet;
    QString title;
    QString subtitle;
};

class VerdictTexts : public testing::TestWithParam<VerdictCase>
{
};

TEST_P(VerdictTexts, NameWhatThePassDidOrWhyTheRoomIsQuiet)
{
    const VerdictCase &row = GetParam();
    // The count speaks for the asks alone: the quiet rows with 9 and 5 show that it does not reach
    // the text of a quiet room.
    const Verdict verdict = watchVerdictText(row.count, row.kind, row.quiet);
    EXPECT_EQ(verdict.title, row.title);
    EXPECT_EQ(verdict.subtitle, row.subtitle);
}

// A quiet room names the first thing that applies: who works, then cards in To Do, then Blocked,
// then In Progress. {{"Ada"}, 2, 1, 1} has all four and speaks of Ada. Of several names the first
// is given with the number of the others, so three give "Ada +2".
INSTANTIATE_TEST_SUITE_P(
    Table, VerdictTexts,
    testing::Values(
        VerdictCase {
            "PickupOfOne", Kind::AskedPickup, 1, {}, "Nudged coordinator", "1 card to pick up"},
        VerdictCase {
            "PickupOfTwo", Kind::AskedPickup, 2, {}, "Nudged coordinator", "2 cards to pick up"},
        VerdictCase {
            "Blocked", Kind::FlaggedBlocked, 1, {}, "Flagged blocked", "1 card parked too long"},
        VerdictCase {"Stall",
                     Kind::NudgedStall,
                     3,
                     {},
                     "Nudged coordinator",
                     "3 cards stalled — nobody working"},
        VerdictCase {"OneWorking",
                     Kind::Quiet,
                     9,
                     {{"Ada"}, 2, 1, 1},
                     "All quiet — still Ok",
                     "Ada still working"},
        VerdictCase {"TwoWorking",
                     Kind::Quiet,
                     0,
                     {{"Ada", "Bo"}, 0, 0, 0},
                     "All quiet — still Ok",
                     "Ada +1 still working"},
        VerdictCase {"ThreeWorking",
                     Kind::Quiet,
                     0,
                     {{"Ada", "Bo", "Cy"}, 0, 0, 0},
                     "All quiet — still Ok",
                     "Ada +2 still working"},
        VerdictCase {"PickupBeforeBlocked",
                     Kind::Quiet,
                     0,
                     {{}, 2, 1, 4},
                     "Waiting on pickup",
                     "2 cards still waiting"},
        VerdictCase {"BlockedBeforeProgress",
                     Kind::Quiet,
                     0,
                     {{}, 0, 1, 4},
                     "Watching blocked",
                     "1 card parked"},
        VerdictCase {"InProgress",
                     Kind::Quiet,
                     0,
                     {{}, 0, 0, 1},
                     "Watching in progress",
                     "1 card still open"},
        VerdictCase {"Empty", Kind::Quiet, 5, {}, "All quiet", "nothing waiting"}),
    [](const testing::TestParamInfo<VerdictCase> &info) { return info.param.name; });

TEST(QuietRoom, CountsToDoWithoutHeldCardsAndTheFirstProgressAndBlockedLanes)
{
    RoomBoardTask::Fields held = task("h").fields();
    held.held = true;
    QList<RoomBoardColumn> columns
        = board({task("a"), task("b"), held}, {task("p")}, {task("x"), task("y")});
    QuietRoom quiet = quietRoom(columns, {"Ada"});
    EXPECT_EQ(quiet.unstarted, 2);
    EXPECT_EQ(quiet.inProgress, 1);
    EXPECT_EQ(quiet.blocked, 2);
    EXPECT_EQ(quiet.workingNames, QStringList {"Ada"});
    // A board without a progress lane counts none in progress.
    columns.removeAt(1);
    // Blocked, with its two cards, has moved up to index 1, so the 0 shows that a lane is not
    // found by its position.
    EXPECT_EQ(quietRoom(columns, {}).inProgress, 0);
}

TEST(OpenCards, CountEveryLaneButDoneSoFailedCardsAreOpen)
{
    QList<RoomBoardColumn> columns = board({task("a")}, {task("b")}, {task("c")}, {task("d")});
    columns.append({"failed", "Failed", {task("f")}});
    // Five cards in five lanes less the one in Done. The failed lane is not one of the four that
    // board() fills, yet its card counts as open.
    EXPECT_EQ(openCardCount(columns), 4);
    EXPECT_EQ(openCardCount({}), 0);
}

struct DueCase
{
    const char *name;
    std::optional<qint64> quietFor; // seconds since the conversation last moved; none: never
    bool stall;
    bool loaded;
    int open;
    bool due;
    bool active;
};

class VerdictDue : public testing::TestWithParam<DueCase>
{
};

TEST_P(VerdictDue, NeedsAQuietConversationAndAStallOrOpenCardsOnALoadedBoard)
{
    const DueCase &row = GetParam();
    // The optional is dereferenced only when it holds a value; NeverMoved passes nullopt on and is
    // not due, not even with a stall.
    const std::optional<QDateTime> last
        = row.quietFor ? std::optional(noon.addSecs(-*row.quietFor)) : std::nullopt;
    EXPECT_EQ(verdictIsDue(last, noon, row.stall, row.loaded, row.open), row.due);
    EXPECT_EQ(pulseIsActive(last, noon, row.stall, row.loaded, row.open), row.active);
}

// 30 s is included: 29 is too soon, 30 is due. In the last row the stall makes up for a board that
// is not loaded and has no open cards. Each row expects the same of the verdict and of the pulse.
INSTANTIATE_TEST_SUITE_P(
    Table, VerdictDue,
    testing::Values(DueCase {"NeverMoved", std::nullopt, true, true, 3, false, false},
                    DueCase {"MovedJustNow", 29, true, true, 3, false, false},
                    DueCase {"QuietThirtySeconds", 30, false, true, 2, true, true},
                    DueCase {"QuietButNothingOpen", 40, false, true, 0, false, false},
                    DueCase {"QuietButNotLoaded", 40, false, false, 2, false, false},
                    DueCase {"StallOnAnUnloadedBoard", 40, true, false, 0, true, true}),
    [](const testing::TestParamInfo<DueCase> &info) { return info.param.name; });

TEST(StallNames, TakeTheCastFirstThenRosterAgentsWithAKindAndLeaveTheUnknownOut)
{
    const QList<DiscussionAgent> cast {
        rosterAgent("Claude", "Claude of the room", {.kind = "claude", .status = "online"})};
    const QList<DiscussionAgent> roster {
        rosterAgent("codex", "Codex, no kind", {.status = "online"}),
        rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"}),
        rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"}),
        rosterAgent("gem", "Gem", {.status = "online"})};
    // claude is found in the cast as "Claude", without regard to case, and keeps the room's name
    // over the roster's. codex is on the roster twice and the entry with a kind wins although it
    // comes second. gem has no kind but no rival either, so it is named.
    EXPECT_EQ(stallNames({"claude", "codex", "gem", "nobody"}, cast, roster),
              QStringList({"Claude of the room", "Codex", "Gem"}));
    EXPECT_TRUE(stallNames({"nobody"}, cast, roster).isEmpty());
}

// The two sets are independent, so an agent can be marked as working and as unobserved at once.
// The lookups are case-sensitive.
class Working final : public AgentWorkingState
{
public:
    bool isWorking(const QString &agentId, const QDateTime &) const override
    {
        return working.contains(agentId);
    }
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
    bool isUnobserved(const QString &agentId, const QDateTime &) const override
    {
        return unobserved.contains(agentId);
    }
    QSet<QString> working;
    QSet<QString> unobserved;
};

TEST(WorkingNames, AreTheCastAgentsWorkingAndStillSeenInCastOrder)
{
    Working working;
    working.working = {"ada", "bo", "cy"};
    working.unobserved = {"bo"};
    const QList<DiscussionAgent> cast {
        rosterAgent("cy", "Cy", {.kind = "claude", .status = "online"}),
        rosterAgent("bo", "Bo", {.kind = "claude", .status = "online"}),
        rosterAgent("dee", "Dee", {.kind = "claude", .status = "online"}),
        rosterAgent("Ada", "Ada", {.kind = "claude", .status = "online"})};
    // bo works but is out of sight, and dee does not work. The cast says "Ada" and the set "ada",
    // so the id has to be lowered before the working state is asked.
    EXPECT_EQ(workingNames(cast, working, noon), QStringList({"Cy", "Ada"}));
}

TEST(PulseStates, WatchTheRoomOrShowTheStallsFollowUps)
{
    EXPECT_EQ(
        watchingState(std::nullopt, 3),
        (RoomPulse::State {RoomPulse::Phase::Watching, "Watching the room", "3 cards still open"}));
    // At 1 of 3 the room stays at Watching, with the title naming who is awaited; at 3 of 3 the
    // phase turns to NeedsHuman.
    const RoomPulse::State stalled = watchingState(RoomStall {{"Codex"}, 1, 3, {}}, 3);
    EXPECT_EQ(stalled.phase, RoomPulse::Phase::Watching);
    EXPECT_EQ(stalled.title, "Waiting on Codex");
    EXPECT_EQ(watchingState(RoomStall {{"Codex"}, 3, 3, {}}, 3).phase,
              RoomPulse::Phase::NeedsHuman);
    EXPECT_EQ(verdictState({"Flagged blocked", "1 card parked too long"}).subtitle,
              "1 card parked too long · just now");
    EXPECT_EQ(checkingState().title, "Checking the room…");
    EXPECT_EQ(hiddenState(), RoomPulse::State {});
}

TEST(TaskKeys, FollowTheBoardShownItsOpenLanesAndItsTimedRules)
{
    EXPECT_EQ(watchMemoryKey("wp_1", std::nullopt), "wp_1|");
    EXPECT_EQ(watchMemoryKey("wp_1", "wp_2"), "wp_1|wp_2");
    // The key holds flags and no card counts. The double bar is the memory key's own last bar and
    // the separator. The first flag follows To Do and the last Blocked: a card in To Do gives
    // true|true|false, one in Blocked false|true|true.
    EXPECT_EQ(watchCadenceKey("wp_1|", board({task("a")})), "wp_1||true|true|false");
    EXPECT_EQ(watchCadenceKey("wp_1|", board({}, {}, {task("b")})), "wp_1||false|true|true");
    EXPECT_FALSE(cadenceRuns(board({}, {}, {}, {task("d")})));
    EXPECT_TRUE(cadenceRuns(board({}, {task("p")})));

    using RoomBoardRules::RuleMoment;
    const auto rule = [](RuleMoment moment, bool enabled) {
        return RoomBoardRules::RoomRule {.id = "r", .moment = moment, .enabled = enabled};
    };
    // Two reasons for no: the stale rule is timed but switched off, and entering a lane is an
    // event and not a matter of time.
    EXPECT_FALSE(hasTimedLaneRules(
        {rule(RuleMoment::OnLaneStale, false), rule(RuleMoment::OnEnterLane, true)}));
    EXPECT_TRUE(hasTimedLaneRules({rule(RuleMoment::OnLaneEmpty, true)}));
    EXPECT_TRUE(hasTimedLaneRules({rule(RuleMoment::OnLaneStale, true)}));
    EXPECT_EQ(rulesKey("wp_1", true), "wp_1|true");
}

TEST(BoardKey, ChangesWithAMoveAReorderAndTheScopeButNotAnEqualBoard)
{
    const QList<RoomBoardColumn> before = board({task("a"), task("b")});
    // Scope, the control character 0x1F, then lane and card id for each card in board order.
    // Swapping a and b gives ready:b|ready:a|, and moving b changes its lane part, so both make a
    // new key.
    EXPECT_EQ(boardKey("wp_1", before), QString("wp_1") + QChar(0x1F) + "ready:a|ready:b|");
    EXPECT_EQ(boardKey("wp_1", before), boardKey("wp_1", board({task("a"), task("b")})));
    EXPECT_NE(boardKey("wp_1", before), boardKey("wp_1", board({task("b"), task("a")})));
    EXPECT_NE(boardKey("wp_1", before), boardKey("wp_1", board({task("a")}, {task("b")})));
    EXPECT_NE(boardKey("wp_1", before), boardKey("wp_2", before));
}

} // namespace

} // namespace room_watch_verdicts_test
