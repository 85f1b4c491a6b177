// A room's chat and board layout: the kept JSON map and its three older forms, the rules a kept
// layout follows, and its fit to the room's width.
#include "rooms/room_layout_state.h"

#include "foundation/user_defaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace room_layout_state_test {

namespace {

// Comparisons with NaN are false, so an ordinary clamp to a range would let it through. The tests
// below expect the default fraction in its place.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Each test gets its own temporary folder and settings file, so no kept layout leaks from one test
// into the next.
class RoomLayout : public testing::Test
{
protected:
    // Writes raw bytes under the key without going through store(), which is how older forms and
    // broken JSON get in.
    void keep(const QByteArray &json) { defaults.setValue(RoomLayoutState::storageKey, json); }
    // Shows the kept JSON itself rather than what load() makes of it. Unreadable bytes come back
    // as an empty object.
    QJsonObject keptMap()
    {
        return QJsonDocument::fromJson(defaults.value(RoomLayoutState::storageKey).toByteArray())
            .object();
    }

    // Declared before the settings because their path comes from it. Destruction runs the other
    // way round, so the settings object is gone before the folder is removed.
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
};

struct ReadCase
{
    const char *name;
    // The JSON value of one room, placed inside the map by the test.
    const char *entry;
    bool chat;
    bool board;
    double fraction;
    // Rows that leave this out get an empty optional, meaning that no board is selected.
    std::optional<QString> selectedBoard;
};

// Adds the parameter through WithParamInterface because RoomLayout already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class Reading
    : public RoomLayout
    , public testing::WithParamInterface<ReadCase>
{
};

TEST_P(Reading, EachKeptFormReadsAsItsLayout)
{
    const ReadCase &c = GetParam();
    // Builds a map with the single room "wp", for example
    // {"wp":{"pane":"chat","splitFraction":0.3}}.
    keep(QByteArray(R"({"wp":)") + c.entry + "}");
    const RoomLayoutState layout = RoomLayoutState::load("wp", defaults);
    EXPECT_EQ(layout.chatVisible, c.chat);
    EXPECT_EQ(layout.boardVisible, c.board);
    // Some expected fractions are the result of a subtraction such as 1 - 0.3, so they are
    // compared with a rounding tolerance.
    EXPECT_DOUBLE_EQ(layout.splitFraction, c.fraction);
    EXPECT_EQ(layout.selectedBoardID, c.selectedBoard);
}

// With flags, a missing one reads as visible and two that are off read as both on. Under "pane", a
// board entry has its fraction turned round, 0.3 becoming 0.7, while a chat entry keeps it. Under
// "layout", "both" is turned round but "board" and an unknown word are not. A missing fraction
// reads as 0.45, and results stay within 0.25 to 0.75: a pane board with 0.1 ends at 0.75.
INSTANTIATE_TEST_SUITE_P(
    Forms, Reading,
    testing::Values(
        ReadCase {"chatOnlyFlag", R"({"chatVisible":true,"splitFraction":0.3})", true, true, 0.3},
        ReadCase {"bothFlagsOff",
                  R"({"chatVisible":false,"boardVisible":false,"splitFraction":0.3})", true, true,
                  0.3},
        ReadCase {"boardOnly", R"({"chatVisible":false,"boardVisible":true})", false, true, 0.45},
        ReadCase {"paneChat", R"({"pane":"chat","splitFraction":0.3})", true, false, 0.3},
        ReadCase {"paneBoardSplit", R"({"pane":"board","splitEnabled":true,"splitFraction":0.3})",
                  true, true, 0.7},
        ReadCase {"paneBoardAlone", R"({"pane":"board","splitEnabled":false,"splitFraction":0.3})",
                  false, true, 0.7},
        ReadCase {"olderPaneBoard", R"({"pane":"board","splitFraction":0.3})", false, true, 0.7},
        ReadCase {"layoutBoard", R"({"layout":"board","splitFraction":0.3})", false, true, 0.3},
        ReadCase {"layoutBoth", R"({"layout":"both","splitFraction":0.3})", true, true, 0.7},
        ReadCase {"layoutUnknown", R"({"layout":"wide","splitFraction":0.3})", true, true, 0.3},
        ReadCase {"onlyFraction", R"({"splitFraction":0.6})", true, true, 0.6},
        ReadCase {"fractionClampedHigh", R"({"splitFraction":0.9})", true, true, 0.75},
        ReadCase {"fractionClampedLow", R"({"splitFraction":0.1})", true, true, 0.25},
        ReadCase {"paneBoardClampedAgain", R"({"pane":"board","splitFraction":0.1})", false, true,
                  0.75},
        ReadCase {"emptyBoardIsNone", R"({"chatVisible":true,"selectedBoardID":""})", true, true,
                  0.45},
        ReadCase {"board", R"({"chatVisible":true,"selectedBoardID":"b1"})", true, true, 0.45,
                  QString("b1")}),
    [](const testing::TestParamInfo<ReadCase> &info) { return info.param.name; });

TEST_F(RoomLayout, AWrongMemberTypeOrUnknownPaneMakesTheWholeMapUnreadable)
{
    // A flag of the wrong type, an unknown pane name and an entry that is no object. An unknown
    // "layout" word, by contrast, is still readable.
    for (const QByteArray &other : {QByteArray(R"({"chatVisible":"yes"})"),
                                    QByteArray(R"({"pane":"side"})"), QByteArray("[1]")}) {
        // The good entry hides the chat, so reading it on its own would differ from the default.
        // Getting the default shows that one bad entry spoils its neighbours too.
        keep(R"({"good":{"chatVisible":false},"bad":)" + other + "}");
        EXPECT_EQ(RoomLayoutState::load("good", defaults), RoomLayoutState {}) << other.data();
    }
    keep("not json");
    EXPECT_EQ(RoomLayoutState::load("wp", defaults), RoomLayoutState {});
}

TEST_F(RoomLayout, AStoredLayoutIsNormalisedAndReadBack)
{
    // Hiding both panes is not a layout that can be kept: storing it turns both on, and 0.9 is
    // lowered to 0.75.
    RoomLayoutState hidden {.chatVisible = false, .boardVisible = false, .splitFraction = 0.9};
    hidden.store("a", defaults);
    EXPECT_EQ(RoomLayoutState::load("a", defaults),
              (RoomLayoutState {.chatVisible = true, .boardVisible = true, .splitFraction = 0.75}));

    RoomLayoutState {.splitFraction = 0.1, .selectedBoardID = QString("b1")}.store("b", defaults);
    EXPECT_EQ(RoomLayoutState::load("b", defaults),
              (RoomLayoutState {.splitFraction = 0.25, .selectedBoardID = QString("b1")}));
    // JSON has no NaN, so the fraction has to be replaced before or during the round trip; 0.45
    // comes back.
    RoomLayoutState {.splitFraction = nan}.store("c", defaults);
    EXPECT_DOUBLE_EQ(RoomLayoutState::load("c", defaults).splitFraction, 0.45);

    // Looks at the raw map because an absent board and an empty one both load as none, so reading
    // back could not tell them apart.
    EXPECT_EQ(
        keptMap().value("a").toObject(),
        (QJsonObject {{"chatVisible", true}, {"boardVisible", true}, {"splitFraction", 0.75}}))
        << "no selected board member without a board";
}

TEST_F(RoomLayout, TheLayoutSurvivesANewSettingsObject)
{
    RoomLayoutState {.chatVisible = true, .boardVisible = false, .splitFraction = 0.6}.store(
        "wp", defaults);
    // The values have to reach the file before a second settings object on the same path can read
    // them.
    defaults.sync();
    UserDefaults reopened(folder.filePath("defaults.ini"));
    EXPECT_EQ(RoomLayoutState::load("wp", reopened),
              (RoomLayoutState {.chatVisible = true, .boardVisible = false, .splitFraction = 0.6}));
    // A room without an entry gets the default layout, even when the map holds other rooms.
    EXPECT_EQ(RoomLayoutState::load("other", reopened), RoomLayoutState {});
}

TEST_F(RoomLayout, AnEmptyRoomIdRewritesTheMapAndAnUnreadableMapIsReplaced)
{
    keep("not json");
    // An empty id adds no entry, yet the map is still written, so the unreadable text gives way to
    // an empty object.
    RoomLayoutState {}.store("", defaults);
    EXPECT_EQ(defaults.value(RoomLayoutState::storageKey).toByteArray(), QByteArray("{}"));
    keep("not json");
    // An unreadable map counts as empty when storing: the new room is then its only key.
    RoomLayoutState {.boardVisible = false}.store("wp", defaults);
    EXPECT_EQ(keptMap().keys(), QStringList {"wp"});
}

TEST_F(RoomLayout, ForgettingARoomWithoutAnEntryWritesNothing)
{
    RoomLayoutState {.boardVisible = false}.store("a", defaults);
    // A layout equal to the default is still stored as an entry, as the last check of this test
    // relies on.
    RoomLayoutState {}.store("b", defaults);
    const QByteArray before = defaults.value(RoomLayoutState::storageKey).toByteArray();
    // This text is not JSON, so any rewriting of the map would change it. Finding the same bytes
    // afterwards proves that nothing was written.
    keep("kept as it was");
    RoomLayoutState::forget("nobody", defaults);
    EXPECT_EQ(defaults.value(RoomLayoutState::storageKey).toByteArray(), "kept as it was");
    // Puts the real map back, so that forgetting a room with an entry can be checked next.
    keep(before);
    RoomLayoutState::forget("a", defaults);
    EXPECT_EQ(keptMap().keys(), QStringList {"b"});
}

struct FitCase
{
    const char *name;
    RoomLayoutState layout;
    double width;
    // The panes shown, the chat's width if one is set, and whether the board was hidden for lack
    // of width.
    RoomLayoutState::Fit fit;
};

class Fitting : public testing::TestWithParam<FitCase>
{
};

TEST_P(Fitting, TheChatKeepsItsMinimumAndTheBoardHidesWithoutRoom)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(c.layout.fit(c.width), c.fit);
}

using Fit = RoomLayoutState::Fit;
// The chat comes before the board, and the comparison of a fit depends on that order.
const QList<RoomPane> both {RoomPane::Chat, RoomPane::Board};

// At 800 the default gives 0.45 * 800 = 360, which is raised to the minimum of 450. With 0.75 it
// would be 600, but the chat is capped at 529, leaving 271. At 720 the same remainder would leave
// the chat 449, one short of its minimum, so the board hides and the flag is set; a board hidden
// by choice leaves the flag off. A width of zero or infinity shows both panes without a chat
// width. With both flags off, the board alone is shown.
INSTANTIATE_TEST_SUITE_P(
    Widths, Fitting,
    testing::Values(
        FitCase {"minimumWins", {}, 800, Fit {both, 450, false}},
        FitCase {"autoHiddenAt720", {}, 720, Fit {{RoomPane::Chat}, std::nullopt, true}},
        FitCase {"wideFraction", {.splitFraction = 0.75}, 1400, Fit {both, 1050, false}},
        FitCase {"roomCapsTheChat", {.splitFraction = 0.75}, 800, Fit {both, 529, false}},
        FitCase {"unknownWidth", {}, 0, Fit {both, std::nullopt, false}},
        FitCase {"infiniteWidth",
                 {},
                 std::numeric_limits<double>::infinity(),
                 Fit {both, std::nullopt, false}},
        FitCase {
            "chatOnly", {.boardVisible = false}, 720, Fit {{RoomPane::Chat}, std::nullopt, false}},
        FitCase {"neitherShowsTheBoard",
                 {.chatVisible = false, .boardVisible = false},
                 1200,
                 Fit {{RoomPane::Board}, std::nullopt, false}}),
    [](const testing::TestParamInfo<FitCase> &info) { return info.param.name; });

TEST(RoomLayoutFraction, TheFittedFractionIsWhatTheFitDraws)
{
    // 0.45 * 800 is 360, below the minimum of 450, so the fraction drawn is 0.5625.
    EXPECT_DOUBLE_EQ(RoomLayoutState::fittedSplitFraction(0.45, 800), 450.0 / 800);
    EXPECT_DOUBLE_EQ(RoomLayoutState::fittedSplitFraction(0, 1400), 450.0 / 1400)
        << "0 raised to 0.25, then the chat minimum";
    // Without a known width there is nothing to fit, so NaN just becomes the default.
    EXPECT_DOUBLE_EQ(RoomLayoutState::fittedSplitFraction(nan, 0), 0.45);
    // At 600 the panes cannot stand side by side, so only the clamp from 0.9 to 0.75 applies.
    EXPECT_DOUBLE_EQ(RoomLayoutState::fittedSplitFraction(0.9, 600), 0.75) << "no room for both";
    // At 1200 these ask for 360, 600 and 840. The first is raised to 450, a fraction of 0.375, and
    // the other two stay as requested.
    for (const double requested : {0.3, 0.5, 0.7}) {
        const double fitted = RoomLayoutState::fittedSplitFraction(requested, 1200);
        // Feeding a fitted fraction back in must not move the divider again. The width can be
        // dereferenced because 1200 has room for both panes.
        EXPECT_DOUBLE_EQ(*RoomLayoutState {.splitFraction = fitted}.fit(1200).chatWidth,
                         fitted * 1200);
    }
}

} // namespace

} // namespace room_layout_state_test
