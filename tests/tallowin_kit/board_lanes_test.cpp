/*
 * Checks the board's lane table and the moves between its lanes as plain data, without building a
 * card. The first part walks the lane list and looks lanes up by key and by status, the next
 * compares titles, empty texts, landing statuses and tints with a table of expected values, and
 * the last asks which verbs carry a card from one lane to another. Lanes are named by their string
 * keys, so both tables also try keys that must match nothing, such as a capitalised or an empty
 * one. The tests share no changing state and can run in any order.
 */
#include "tallowin_kit/board_lanes.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace board_lanes_test {

using namespace TallowinKit;

namespace {

// The order counts: the first test compares this list as a whole, so swapping two lanes fails it.
const QStringList fixedLanes {"ready", "progress", "blocked", "done"};

QStringList keys(const QList<BoardLane::Lane> &lanes)
{
    QStringList list;
    for (const BoardLane::Lane &lane : lanes)
        list << lane.key;
    return list;
}

} // namespace

// One table: the four core lanes in order, then "failed", each found by its own key only.
TEST(BoardLaneTable, IsTheCoreLanesThenFailedEachFoundByItsKey)
{
    EXPECT_EQ(keys(BoardLane::coreLanes()), fixedLanes);
    EXPECT_EQ(keys(BoardLane::all()), fixedLanes + QStringList {"failed"});
    // Addresses are compared, not values: failedLane() has to refer to the last element of the
    // list itself, and a copy with equal fields would not do.
    EXPECT_EQ(&BoardLane::failedLane(), &BoardLane::all().last());
    for (const BoardLane::Lane &lane : BoardLane::all()) {
        EXPECT_EQ(BoardLane::find(lane.key), &lane);
        EXPECT_EQ(BoardLane::laneKey(lane.landingStatus), lane.key);
        // laneKey() gives one answer per status, so a status listed under two lanes would fail for
        // one of them.
        for (const QString &status : lane.statuses)
            EXPECT_EQ(BoardLane::laneKey(status), lane.key);
    }
}

struct TitleCase
{
    const char *name;
    QString key;
    QString title;
    QString emptyCopy;
    // No value means that the key has no lane; the test derives from this whether find() must
    // return null.
    std::optional<QString> landing;
    BoardLane::Tint tint;
};

using T = BoardLane::Tint;

class LaneTexts : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(LaneTexts, ComeFromTheLaneKey)
{
    EXPECT_EQ(BoardLane::title(GetParam().key), GetParam().title);
    EXPECT_EQ(BoardLane::emptyCopy(GetParam().key), GetParam().emptyCopy);
    EXPECT_EQ(BoardLane::landingStatus(GetParam().key), GetParam().landing);
    const BoardLane::Lane *lane = BoardLane::find(GetParam().key);
    // A missing lane has no tint to read, so Neutral takes its place. The ready lane is Neutral
    // too, which is why the next check tells the two apart.
    EXPECT_EQ(lane ? lane->tint : BoardLane::Tint::Neutral, GetParam().tint);
    EXPECT_EQ(lane != nullptr, GetParam().landing.has_value());
}

// Two lanes land on a status that differs from their key: progress on "running" and done on
// "completed". The last three rows pin the fallback for a key without a lane: the title is the key
// itself, so "archive" reads "archive", and the empty text is "Empty". Keys match by exact case,
// so "Progress" finds no lane.
INSTANTIATE_TEST_SUITE_P(
    Tables, LaneTexts,
    ::testing::Values(
        TitleCase {"Ready", "ready", "To Do", "Nothing to do", "ready", T::Neutral},
        TitleCase {"Progress", "progress", "In Progress", "Nothing in progress", "running",
                   T::Info},
        TitleCase {"Blocked", "blocked", "Blocked", "Nothing blocked", "blocked", T::Warning},
        TitleCase {"Done", "done", "Done", "Nothing done yet", "completed", T::Success},
        TitleCase {"Failed", "failed", "Failed", "Nothing failed", "failed", T::Danger},
        TitleCase {"Unlisted", "archive", "archive", "Empty", std::nullopt, T::Neutral},
        TitleCase {"CapitalProgress", "Progress", "Progress", "Empty", std::nullopt, T::Neutral},
        TitleCase {"Blank", "", "", "Empty", std::nullopt, T::Neutral}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardLanes, ALandingStatusLandsInItsOwnLaneAgain)
{
    // The result is dereferenced unchecked, which needs a landing status for all five keys. For
    // example, "progress" gives "running", and laneKey("running") gives "progress" again.
    for (const QString &key : fixedLanes + QStringList {"failed"})
        EXPECT_EQ(BoardLane::laneKey(*BoardLane::landingStatus(key)), key);
}

struct MoveCase
{
    const char *name;
    QString from;
    QString to;
    // The verbs are compared in order. No value means that the move is refused, which is not the
    // same as an empty list.
    std::optional<QList<BoardVerb>> verbs;
};

class LaneMoves : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(LaneMoves, BecomeTheVerbsOfTheTable)
{
    const auto &c = GetParam();
    EXPECT_EQ(BoardTransition::verbs(c.from, c.to), c.verbs);
    EXPECT_EQ(BoardTransition::canDrop(c.from, c.to), c.verbs.has_value());
    // Worked out from the verbs instead of being given in the table: a move needs an agent exactly
    // when it claims the card, so a refused move needs none.
    EXPECT_EQ(BoardTransition::needsAgent(c.from, c.to),
              c.verbs && c.verbs->contains(BoardVerb::Claim));
}

using V = BoardVerb;
// Direction matters: progress to blocked takes Block, and the way back takes Unblock. A failed
// card may go to ready but not straight to progress, and a ready card cannot skip progress on its
// way to blocked or done.
INSTANTIATE_TEST_SUITE_P(
    Tables, LaneMoves,
    ::testing::Values(MoveCase {"ReadyToProgress", "ready", "progress", {{V::Claim, V::Start}}},
                      MoveCase {"ProgressToBlocked", "progress", "blocked", {{V::Block}}},
                      MoveCase {"ProgressToDone", "progress", "done", {{V::Complete}}},
                      MoveCase {"ProgressToReady", "progress", "ready", {{V::Release}}},
                      MoveCase {"BlockedToProgress", "blocked", "progress", {{V::Unblock}}},
                      MoveCase {"BlockedToReady", "blocked", "ready", {{V::Release}}},
                      MoveCase {"FailedToReady", "failed", "ready", {{V::Reopen}}},
                      MoveCase {"SameLane", "ready", "ready", std::nullopt},
                      MoveCase {"IntoFailed", "progress", "failed", std::nullopt},
                      MoveCase {"OutOfDone", "done", "ready", std::nullopt},
                      MoveCase {"ReadyToBlocked", "ready", "blocked", std::nullopt},
                      MoveCase {"ReadyToDone", "ready", "done", std::nullopt},
                      MoveCase {"BlockedToDone", "blocked", "done", std::nullopt},
                      MoveCase {"FailedToProgress", "failed", "progress", std::nullopt},
                      MoveCase {"CapitalReady", "Ready", "progress", std::nullopt},
                      MoveCase {"EmptyKey", "", "ready", std::nullopt},
                      MoveCase {"UnknownLane", "archive", "ready", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardVerbs, ReadFromTheirWordsAndNothingElse)
{
    // Each verb goes to its word and back, so two verbs sharing one word would fail for one of
    // them.
    for (V verb : {V::Claim, V::Start, V::Block, V::Unblock, V::Complete, V::Release, V::Reopen})
        EXPECT_EQ(boardVerbFromRawValue(rawValue(verb)), verb);
    EXPECT_EQ(rawValue(V::Release), "release");
    EXPECT_EQ(boardVerbFromRawValue("heartbeat"), std::nullopt);
    EXPECT_EQ(boardVerbFromRawValue("Claim"), std::nullopt);
}

} // namespace board_lanes_test
