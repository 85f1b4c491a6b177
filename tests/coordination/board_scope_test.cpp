/*
 * Feeds hand-written board listings, card sets and room ids to the BoardGranularity and BoardScope
 * functions and compares the results with exact values or exact wording. Listings start as JSON
 * objects, are turned into text by a helper, and go through the parsers; the parsed kinds of value
 * (counts, items, id sets) are then mostly built by hand for the functions that write text or
 * decide a move. One test joins a parser to the readout to check that the two agree. An empty
 * optional means "no answer" throughout, and the tests keep it apart from an empty but valid
 * answer.
 */
#include "coordination/supervision/board_scope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace board_scope_test {

using BoardGranularity::Stats;
using BoardScope::BoardItem;
using BoardScope::CardMoveVerdict;
using TallowinKit::TaskStatus;
using TallowinKit::taskStatusRawValue;

namespace {

// A fixed clock, so the ages in the readout texts are exact: a read time of now minus 420 seconds
// must come out as "7m ago".
const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// A listing of cards, each {id, status, title}; an absent member stays out.
QString listing(const QList<QJsonObject> &cards)
{
    QJsonArray tasks;
    for (const QJsonObject &card : cards)
        tasks.append(card);
    return QString::fromUtf8(
        QJsonDocument(QJsonObject {{QStringLiteral("tasks"), tasks}}).toJson());
}

// The index keeps the ids distinct ("ready-0", "ready-1"). The id parser returns a set, so
// repeated ids would collapse and the size checks below would fail.
QList<QJsonObject> cardsWithStatus(int count, const QString &status)
{
    QList<QJsonObject> cards;
    for (int i = 0; i < count; ++i)
        cards.append({{"id", QStringLiteral("%1-%2").arg(status).arg(i)},
                      {"status", status},
                      {"title", QStringLiteral("%1 %2").arg(status).arg(i)}});
    return cards;
}

// One listing text with the counts it must give. An empty expected value means that the whole text
// is rejected, which differs from a Stats full of zeros.
struct StatsCase
{
    // Becomes the suffix of the generated test's name, so within a table it must be unique and
    // made of ASCII letters and digits, or googletest refuses it. The other case tables here use
    // their names the same way.
    const char *name;
    QString json;
    std::optional<Stats> expected;
};

class StatsTest : public testing::TestWithParam<StatsCase>
{
};

TEST_P(StatsTest, CountsTheListing)
{
    EXPECT_EQ(BoardGranularity::parseStats(GetParam().json), GetParam().expected);
}

// In the first case the nine cards give {1, 2, 1, 1, 9}: one ready, claimed and running together
// as two, one blocked, one completed, and nine in total. "complete", "failed", the number 3 and
// the missing status add to the total alone. One element that is no object voids the whole
// listing, even though a good card stands before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatsTest,
    testing::Values(StatsCase {"EveryStatusLowercased",
                               listing({{{"status", "READY"}},
                                        {{"status", "Claimed"}},
                                        {{"status", "running"}},
                                        {{"status", "blocked"}},
                                        {{"status", "completed"}},
                                        {{"status", "complete"}},
                                        {{"status", "failed"}},
                                        {{"status", 3}},
                                        {}}),
                               Stats {1, 2, 1, 1, 9}},
                    StatsCase {"EmptyListing", listing({}), Stats {}},
                    StatsCase {"NotJson", "{tasks:", std::nullopt},
                    StatsCase {"NotAnObject", "[]", std::nullopt},
                    StatsCase {"NoTasks", R"({"cards":[]})", std::nullopt},
                    StatsCase {"TasksNotAnArray", R"({"tasks":{}})", std::nullopt},
                    StatsCase {"ACardThatIsNoObject", R"({"tasks":[{"status":"ready"},"x"]})",
                               std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// A listing that exactly fills the limit can't be told from one that was cut off there, so 50
// cards at limit 50 count as truncated and 49 do not. The limit drops no ids: 60 cards still give
// 60.
TEST(TaskIDsTest, AListingAsLongAsTheLimitIsTruncatedAndAllIdsAreKept)
{
    const auto fifty = BoardScope::parseTaskIDs(listing(cardsWithStatus(50, "ready")), 50);
    // Stops the test here if parsing failed, since the next lines dereference the optional.
    ASSERT_TRUE(fifty);
    EXPECT_TRUE(fifty->truncated);
    EXPECT_EQ(fifty->ids.size(), 50);
    // Completed cards count here too: the set answers whether a card is on the board, not whether
    // it is live.
    const auto fortyNine = BoardScope::parseTaskIDs(listing(cardsWithStatus(49, "completed")), 50);
    EXPECT_FALSE(fortyNine->truncated);
    EXPECT_EQ(fortyNine->ids.size(), 49);
    const auto uncapped = BoardScope::parseTaskIDs(listing(cardsWithStatus(60, "ready")), 50);
    EXPECT_EQ(uncapped->ids.size(), 60);

    // Ids are trimmed, and those that are blank or not strings are skipped without rejecting the
    // listing, so four cards leave "a" and "b".
    const auto trimmed = BoardScope::parseTaskIDs(
        listing({{{"id", " a \n"}}, {{"id", "  "}}, {{"id", 4}}, {{"id", "b"}}}), 50);
    EXPECT_EQ(trimmed->ids, (QSet<QString> {"a", "b"}));
    EXPECT_FALSE(BoardScope::parseTaskIDs("nonsense", 50));
}

TEST(ItemsTest, LiveCardsInListingOrderUpToTheLimit)
{
    // The completed card is passed over before the limit is applied, so limit 3 takes the blocked,
    // ready and running cards and leaves out "fourth". A blank title and a missing one both become
    // the placeholder.
    const QString json = listing({{{"status", "completed"}, {"title", "done"}},
                                  {{"status", "Blocked"}, {"title", " stuck "}},
                                  {{"status", "ready"}, {"title", "  "}},
                                  {{"status", "running"}},
                                  {{"status", "claimed"}, {"title", "fourth"}}});
    EXPECT_EQ(BoardScope::parseItems(json, 3),
              (QList<BoardItem> {{"stuck", TaskStatus::Blocked},
                                 {"(untitled card)", TaskStatus::Ready},
                                 {"(untitled card)", TaskStatus::Running}}));
    // A readable board with nothing live gives an empty list; the unreadable one below gives no
    // list at all.
    EXPECT_EQ(BoardScope::parseItems(listing(cardsWithStatus(2, "completed")), 5),
              QList<BoardItem>());
    EXPECT_FALSE(BoardScope::parseItems("[1]", 5));
}

// Inputs for one readout and its exact text. An empty expected value means nothing is written, as
// when the stats or the read time are missing. The room flag picks between "this room's board" and
// "the workspace board".
struct ReadoutCase
{
    const char *name;
    std::optional<Stats> stats;
    std::optional<QDateTime> fetchedAt;
    bool isRoom;
    std::optional<QString> expected;
};

class ReadoutTest : public testing::TestWithParam<ReadoutCase>
{
};

TEST_P(ReadoutTest, Writes)
{
    EXPECT_EQ(
        BoardGranularity::readout(GetParam().stats, GetParam().fetchedAt, now, GetParam().isRoom),
        GetParam().expected);
}

// Two texts are possible. With zero or one live card the readout asks for missing cards; with
// eight or more waiting and none active, as in 7 ready plus 1 blocked, it asks for merging. One
// running card silences the second text even with nine waiting, and three ready cards are too few
// for it. Ages of 0 and 3 seconds read "just now", 45 seconds reads "45s ago".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadoutTest,
    testing::Values(
        ReadoutCase {"EmptyRoomBoard", Stats {}, now.addSecs(-3), true,
                     "  (Board readout, read just now: no cards live on this room's board. If "
                     "what you're handling has more than one deliverable, the missing cards "
                     "should be filed now — the board is what the human watches.)"},
        ReadoutCase {"OneLiveCardOnTheWorkspaceBoard", Stats {0, 1, 0, 4, 5}, now.addSecs(-45),
                     false,
                     "  (Board readout, read 45s ago: 1 card live on the workspace board. If "
                     "what you're handling has more than one deliverable, the missing cards "
                     "should be filed now — the board is what the human watches.)"},
        ReadoutCase {"NineWaitingNoneActive", Stats {9, 0, 0, 0, 9}, now.addSecs(-420), true,
                     "  (Board readout, read 7m ago: 9 cards filed and none in progress. If "
                     "adjacent cards share one agent and one sitting with nothing checkable "
                     "between them, merge them — and hand off the card that's ready.)"},
        ReadoutCase {"NineWaitingOneRunning", Stats {9, 1, 0, 0, 10}, now, true, std::nullopt},
        ReadoutCase {"ThreeReadyTenDone", Stats {3, 0, 0, 10, 13}, now, true, std::nullopt},
        ReadoutCase {"SevenReadyOneBlocked", Stats {7, 0, 1, 0, 8}, now, true,
                     "  (Board readout, read just now: 8 cards filed and none in progress. If "
                     "adjacent cards share one agent and one sitting with nothing checkable "
                     "between them, merge them — and hand off the card that's ready.)"},
        ReadoutCase {"NoStats", std::nullopt, now, true, std::nullopt},
        ReadoutCase {"NoReadTime", Stats {}, std::nullopt, true, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ParsedReadoutTest, ALiveCountComesFromTheParsedListing)
{
    // Thirteen cards with none in progress, but three of them live. If completed cards were
    // counted as waiting, the merge text would appear, so the empty result shows that they are
    // left out.
    QList<QJsonObject> cards = cardsWithStatus(3, "ready") + cardsWithStatus(10, "completed");
    EXPECT_EQ(
        BoardGranularity::readout(BoardGranularity::parseStats(listing(cards)), now, now, true),
        std::nullopt);
}

// Inputs for one room board text. Missing items mean an unread board and give no text, whatever
// the owner and done count say; an empty list still gives text if there is a done count. The
// truncated flag turns that count into "at least".
struct RoomBoardCase
{
    const char *name;
    std::optional<QList<BoardItem>> items;
    std::optional<QString> owner;
    std::optional<int> done;
    bool truncated;
    int limit;
    std::optional<QString> expected;
};

class RoomBoardTextTest : public testing::TestWithParam<RoomBoardCase>
{
};

TEST_P(RoomBoardTextTest, Writes)
{
    const RoomBoardCase &c = GetParam();
    EXPECT_EQ(BoardScope::roomBoardText(c.items, c.owner, c.done, c.truncated, c.limit),
              c.expected);
}

// The part shared by the expected texts. It is kept apart because the "(+3 more)" note, when
// present, goes between the board's name and this text.
const QString header = QStringLiteral(
    " — this is the room you are coordinating, so use these even if your own list_tasks is "
    "scoped elsewhere:\n");

// Titles are the first two letters of the status and a number from 1, such as "re1" and "ru1". Two
// letters are needed because ready and running share their first.
QList<BoardItem> itemsOf(int count, TaskStatus status)
{
    QList<BoardItem> items;
    for (int i = 1; i <= count; ++i)
        items.append(
            {QStringLiteral("%1%2").arg(taskStatusRawValue(status).left(2)).arg(i), status});
    return items;
}

// The limit is spent in the order of the groups, not of the listing. With 10 ready, 2 blocked and
// 3 running at limit 12, the ready cards take ten places and running takes the last two, although
// blocked comes earlier in the input; one running and two blocked cards make "+3 more". Claimed
// and running share a group, and a group with nothing to show gets no line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomBoardTextTest,
    testing::Values(
        RoomBoardCase {"GroupsInOrder",
                       QList<BoardItem> {{"b", TaskStatus::Blocked},
                                         {"r", TaskStatus::Ready},
                                         {"c", TaskStatus::Claimed},
                                         {"u", TaskStatus::Running},
                                         {"r2", TaskStatus::Ready}},
                       "Kit", 4, false, 12,
                       "\n  (Board items on Kit’s board" + header
                           + "    To do: “r”, “r2”\n    In progress: “c”, “u”\n    Blocked: "
                             "“b”\n    Done: 4 completed)"},
        RoomBoardCase {"FifteenLiveCardsLimitTwelve",
                       itemsOf(10, TaskStatus::Ready) + itemsOf(2, TaskStatus::Blocked)
                           + itemsOf(3, TaskStatus::Running),
                       std::nullopt, std::nullopt, false, 12,
                       "\n  (Board items on this room’s board (+3 more)" + header
                           + "    To do: “re1”, “re2”, “re3”, “re4”, “re5”, “re6”, “re7”, “re8”, "
                             "“re9”, “re10”\n    In progress: “ru1”, “ru2”)"},
        RoomBoardCase {"NoLiveCardsWithADoneCount", QList<BoardItem> {}, std::nullopt, 50, true, 12,
                       "\n  (Board items on this room’s board" + header
                           + "    (no live cards)\n    Done: at least 50 completed (the board "
                             "list was truncated, so this is a floor — say so if asked for an "
                             "exact total))"},
        RoomBoardCase {"NoLiveCardsNoDoneCount", QList<BoardItem> {}, std::nullopt, std::nullopt,
                       false, 12, std::nullopt},
        RoomBoardCase {"NoItems", std::nullopt, "Kit", 3, false, 12, std::nullopt},
        RoomBoardCase {"UntitledCard", QList<BoardItem> {{"(untitled card)", TaskStatus::Ready}},
                       std::nullopt, std::nullopt, false, 12,
                       "\n  (Board items on this room’s board" + header
                           + "    To do: “(untitled card)”)"}),
    [](const auto &info) { return std::string(info.param.name); });

// One request to move "card-1". An absent card set stands for a listing that could not be read,
// while an empty set is a listing that was read and held no ids.
struct GuardCase
{
    const char *name;
    std::optional<QString> roomId;
    std::optional<QSet<QString>> roomCards;
    bool truncated;
    CardMoveVerdict expected;
};

class GuardTest : public testing::TestWithParam<GuardCase>
{
};

TEST_P(GuardTest, Decides)
{
    EXPECT_EQ(BoardScope::guardCardMove("card-1", GetParam().roomId, GetParam().roomCards,
                                        GetParam().truncated),
              GetParam().expected);
}

// The hex digits mix upper and lower case on purpose: the id tests expect the same spelling back,
// so lowercasing would show as a failure.
const QString room = QStringLiteral("obj_0123abcd-4567-89AB-cdef-0123456789ab");

// Without a valid room id the move is allowed, whatever the listing says. Within a room, finding
// the card is enough even in a truncated listing; not finding it refuses the move if the listing
// is complete, and is unverifiable if it was cut short or unreadable. Ids compare by case, so
// "Card-1" does not vouch for "card-1".
INSTANTIATE_TEST_SUITE_P(
    Cases, GuardTest,
    testing::Values(
        GuardCase {"NoRoom", std::nullopt, std::nullopt, false, CardMoveVerdict::allow()},
        GuardCase {"BlankRoom", "  ", std::nullopt, false, CardMoveVerdict::allow()},
        GuardCase {"NotARoomId", "wp_1", QSet<QString> {}, false, CardMoveVerdict::allow()},
        GuardCase {"UnreadableListing", room, std::nullopt, false, CardMoveVerdict::unverifiable()},
        GuardCase {"CardOnTheBoard", " " + room, QSet<QString> {"card-1"}, true,
                   CardMoveVerdict::allow()},
        GuardCase {"BeyondATruncatedListing", room, QSet<QString> {"card-2"}, true,
                   CardMoveVerdict::unverifiable()},
        GuardCase {"NotInACompleteListing", room, QSet<QString> {"Card-1"}, false,
                   CardMoveVerdict::refuse()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CardMoveVerdictTest, TheRefusingVerdictsSayWhy)
{
    EXPECT_EQ(CardMoveVerdict::allow().message(), std::nullopt);
    EXPECT_EQ(CardMoveVerdict::unverifiable().message(),
              "couldn't read this room's board to confirm that card — try again in a moment");
    EXPECT_EQ(CardMoveVerdict::refuse().message(),
              "that card is not on this room's board — a coordinator only moves cards on its "
              "own room's board");
}

struct RoomIdCase
{
    const char *name;
    std::optional<QString> text;
    std::optional<QString> expected;
};

class RoomIdTest : public testing::TestWithParam<RoomIdCase>
{
};

TEST_P(RoomIdTest, Recognises)
{
    EXPECT_EQ(BoardScope::roomID(GetParam().text), GetParam().expected);
}

// Surrounding white space is removed, but what remains must match as a whole: a second line after
// a good id rejects it. The last group one digit short, or a "g" among the hex digits, is rejected
// too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomIdTest,
    testing::Values(
        RoomIdCase {"MixedCase", room, room},
        RoomIdCase {"TrimmedOfBlanksAndLineBreaks", "\n " + room + "\t", room},
        RoomIdCase {"TrailingLineInside", room + "\nx", std::nullopt},
        RoomIdCase {"WrongPrefix", "wp_0123abcd-4567-89ab-cdef-0123456789ab", std::nullopt},
        RoomIdCase {"ShortUuid", "obj_0123abcd-4567-89ab-cdef-0123456789a", std::nullopt},
        RoomIdCase {"NotHex", "obj_0123abcg-4567-89ab-cdef-0123456789ab", std::nullopt},
        RoomIdCase {"Absent", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RoomLookupTest, FindsRooms)
{
    const QString other = QStringLiteral("obj_ffffffff-ffff-ffff-ffff-ffffffffffff");
    const QString child = QStringLiteral("obj_11111111-1111-1111-1111-111111111111");
    // The map leads from a child id to its room, while the known set holds ids that are rooms
    // themselves. The child has the shape of a room id as well, so shape alone can't tell the two
    // apart.
    const QHash<QString, QString> map {{child, room}};
    const QSet<QString> known {room, other};

    // "d1" is no room id and is skipped; the second candidate is returned trimmed. When both
    // qualify, the first wins.
    EXPECT_EQ(BoardScope::firstRoomID("d1", " " + other), other);
    EXPECT_EQ(BoardScope::firstRoomID(room, other), room);
    EXPECT_EQ(BoardScope::firstRoomID(std::nullopt, "d1"), std::nullopt);

    // A mapped id gives the room it belongs to, a known room gives itself, and anything else gives
    // nothing.
    EXPECT_EQ(BoardScope::lookupRoom(child, map, known), room);
    EXPECT_EQ(BoardScope::lookupRoom(other, map, known), other);
    EXPECT_EQ(BoardScope::lookupRoom("d1", map, known), std::nullopt);

    EXPECT_EQ(BoardScope::resolveRoom(" " + child, other, map, known), room);
    EXPECT_EQ(BoardScope::resolveRoom("d1", other, map, known), std::nullopt)
        << "a scope that is no room never tries the fallback";
    // Shaped like a room id but neither mapped nor known. This is the case in which the fallback
    // is tried, and the fallback must itself lead to a room, so "d1" gives nothing.
    const QString unknown = QStringLiteral("obj_22222222-2222-2222-2222-222222222222");
    EXPECT_EQ(BoardScope::resolveRoom(unknown, " " + other, map, known), other);
    EXPECT_EQ(BoardScope::resolveRoom(unknown, "d1", map, known), std::nullopt);

    EXPECT_TRUE(BoardScope::isOtherRoom(" " + other, room));
    EXPECT_FALSE(BoardScope::isOtherRoom(room, room));
    EXPECT_TRUE(BoardScope::isOtherRoom(room, " " + room)) << "own is compared untrimmed";
    // Something that is no room id is not another room, and with an empty or absent own room the
    // answer is false as well.
    EXPECT_FALSE(BoardScope::isOtherRoom("d1", room));
    EXPECT_FALSE(BoardScope::isOtherRoom(room, QString()));
    EXPECT_FALSE(BoardScope::isOtherRoom(room, std::nullopt));
}

} // namespace

} // namespace board_scope_test
