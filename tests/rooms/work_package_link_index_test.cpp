// A decoded detail keeps an index of its links for the board; the same detail built by hand,
// without one, and the detail after its links change give the columns the links themselves give.
#include "coordination/board/work_package_detail_reply.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/board/room_board_verbs.h"

#include "room_detail_replies.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace work_package_link_index_test {

namespace {

using RoomDetailReplies::readWhole;
using RoomDetailReplies::reply;

// Values are pasted into JSON text by cardLink() without escaping, so a quote or a backslash in
// one would change the reply's structure.
struct Card
{
    QByteArray id;
    QByteArray status; // "-" for a card without a task state
    QByteArray createdAt;
    // Has a default so that rows can leave it out; a row that sets another type tests links that
    // are not cards on the board.
    QByteArray edgeType = "contains";
};

QByteArray cardLink(const Card &card, int edge)
{
    // A status of "-" drops the whole task member, while an empty status still writes a task whose
    // status is "". The table uses both, as they are different inputs.
    const QByteArray task
        = card.status == "-" ? QByteArray() : R"(,"task":{"status":")" + card.status + R"("})";
    return R"({"edge_id":"edge_)" + QByteArray::number(edge) + R"(","edge_type":")" + card.edgeType
        + R"(","created_at":")" + card.createdAt + R"(","target":{"id":")" + card.id
        + R"(","title":"Card )" + card.id + R"(","kind":"task","type":"task")" + task + "}}";
}

// A file or defect for the card `taskID` names (its JSON text, or empty to leave it out).
QByteArray attachedLink(const QByteArray &edgeType, const QByteArray &id, const QByteArray &taskID,
                        int edge)
{
    // The id is pasted as it is, so "a" needs its own quotes and a bare 7 gives a number where a
    // text is expected. An empty argument leaves out the metadata altogether, the severity with
    // it.
    const QByteArray metadata = taskID.isEmpty()
        ? QByteArray()
        : R"("metadata":{"task_id":)" + taskID + R"(,"severity":"blocking"},)";
    // The time is the same for each file and defect, so it cannot tell them apart in order; their
    // place among the links has to.
    return R"({"edge_id":"edge_)" + QByteArray::number(edge) + R"(","edge_type":")" + edgeType
        + R"(",)" + metadata + R"("created_at":"2026-01-01T09:00:00.000Z","target":{"id":")" + id
        + R"(","title":"Object )" + id + R"(","kind":"artifact","type":"artifact"}})";
}

// The same detail built by hand: the records' values only, with no index and no summaries.
WorkPackageDetailDTO builtByHand(const WorkPackageDetailDTO &decoded)
{
    // Fills in the fields one by one, because a copy of the decoded detail would share its links
    // and keep the index.
    WorkPackageDetailDTO detail;
    detail.workPackage = decoded.workPackage;
    detail.links = RoomDetailReplies::linksBuiltByHand(decoded.links);
    return detail;
}

// Each column's key and its cards' ids, files and defects in order: what the board shows.
QStringList shown(const QList<RoomBoardColumn> &columns)
{
    // Gives plain text so that a mismatch prints as readable lines. A column without cards still
    // gives its key, and a card reads like "a@2026-01-01T10:00:00.000Z file f1 defect d2".
    QStringList lines;
    for (const RoomBoardColumn &column : columns) {
        lines.append(column.key + u':');
        for (const RoomBoardTask &task : column.tasks) {
            QString line = task.taskObjectId() + u'@' + task.createdAt();
            for (const RoomBoardFile &file : task.files())
                line += QStringLiteral(" file ") + file.objectID;
            for (const RoomBoardDefect &defect : task.defects())
                line += QStringLiteral(" defect ") + defect.objectID;
            lines.append(line);
        }
    }
    return lines;
}

struct IndexCase
{
    const char *name;
    QList<Card> cards;
    QList<QByteArray> attached; // file and defect links, in order after the cards
    // Can be less than the number of cards: OtherEdgesAndCardsWithoutState lists six and expects
    // 1.
    qsizetype cardsShown;

    // gtest finds this by its name and prints the row's name on a failure; without it the struct
    // would be printed as raw bytes.
    friend void PrintTo(const IndexCase &row, std::ostream *out) { *out << row.name; }
};

class LinkIndex : public testing::TestWithParam<IndexCase>
{
};

// The hand-built detail takes the road without an index and so serves as the answer for the
// indexed ones. Comparing the two decoded details with each other would not do, since both have an
// index.
TEST_P(LinkIndex, DecodedAndHandBuiltDetailsGiveTheSameColumns)
{
    const IndexCase &row = GetParam();
    QByteArrayList links;
    // The size before the append numbers the edges 0, 1, 2 and so on; the attached links in the
    // table start at 10 to stay clear of them.
    for (const Card &card : row.cards)
        links.append(cardLink(card, int(links.size())));
    links.append(row.attached);
    const QByteArray body = reply("[" + links.join(',') + "]");
    const std::optional<WorkPackageDetailDTO> byLinks = decodeWorkPackageDetailReplyByLinks(body);
    const std::optional<WorkPackageDetailDTO> whole = readWhole(body);
    ASSERT_TRUE(byLinks);
    ASSERT_TRUE(whole);
    const WorkPackageDetailDTO hand = builtByHand(*byLinks);
    // These two checks give the comparison its meaning: the details are equal in value, yet this
    // one has no index. If it had one, the columns below would be built the same way on both
    // sides.
    ASSERT_EQ(hand, *byLinks);
    ASSERT_FALSE(hand.indexOfLinks());

    const QList<RoomBoardColumn> handColumns = roomBoardTasks(hand);
    // A fixed count, so that an error made alike with and without the index, such as losing a
    // card, is still caught.
    EXPECT_EQ(flattenBoardTasks(handColumns).size(), row.cardsShown);
    EXPECT_EQ(handColumns, roomBoardTasks(hand.links));
    // Goes over pointers, as a list of details would copy them. Both readings must bring an index
    // and lead to the same columns.
    for (const WorkPackageDetailDTO *decoded : {&*byLinks, &*whole}) {
        ASSERT_TRUE(decoded->indexOfLinks());
        const QList<RoomBoardColumn> columns = roomBoardTasks(*decoded);
        // Compared as text first for the readable output; the check of the full columns that
        // follows also covers what shown() leaves out.
        EXPECT_EQ(shown(columns), shown(handColumns));
        EXPECT_EQ(columns, handColumns);
        EXPECT_EQ(columns, roomBoardTasks(decoded->links));
    }
}

// Three times a day apart, in rising order, written alike so that they also sort as text.
const QByteArray t1 = "2026-01-01T10:00:00.000Z";
const QByteArray t2 = "2026-01-02T10:00:00.000Z";
const QByteArray t3 = "2026-01-03T10:00:00.000Z";

// The counts hold the rules for what is shown. DuplicateIds expects 3, so cards with the same id
// are not merged, and EmptyIdsAndMissingTaskIDs expects 2, so an empty id does not hide a card. An
// odd time does not either: TimesOutOfOrderAndOddTexts keeps its seven, with "" and "later" among
// them. In OtherEdgesAndCardsWithoutState just f has both a task state and the exact type
// "contains"; "Contains" with a capital does not count.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkIndex,
    testing::Values(IndexCase {"EveryLaneWithFilesAndDefects",
                               {{"a", "ready", t1},
                                {"b", "running", t2},
                                {"c", "claimed", t3},
                                {"d", "blocked", t1},
                                {"e", "completed", t2},
                                {"f", "failed", t3}},
                               {attachedLink("produced", "f1", R"("a")", 10),
                                attachedLink("has_defect", "d1", R"("e")", 11),
                                attachedLink("produced", "f2", R"(" a ")", 12),
                                attachedLink("has_defect", "d2", R"("a")", 13)},
                               6},
                    IndexCase {"FilesBeforeTheirCards",
                               {{"a", "ready", t1}},
                               {attachedLink("produced", "f1", R"("b")", 10)},
                               1},
                    IndexCase {"DuplicateIds",
                               {{"a", "ready", t1}, {"a", "completed", t2}, {"a", "ready", t1}},
                               {attachedLink("produced", "f1", R"("a")", 10),
                                attachedLink("has_defect", "d1", R"("a")", 11)},
                               3},
                    IndexCase {"EmptyIdsAndMissingTaskIDs",
                               {{"", "ready", t1}, {"b", "ready", t2}},
                               {attachedLink("produced", "f1", R"("")", 10),
                                attachedLink("produced", "f2", "", 11),
                                attachedLink("has_defect", "d1", R"("  ")", 12),
                                attachedLink("has_defect", "d2", "7", 13)},
                               2},
                    IndexCase {"LinksOfUnknownCards",
                               {{"a", "ready", t1}},
                               {attachedLink("produced", "f1", R"("z")", 10),
                                attachedLink("has_defect", "d1", R"("obj_room")", 11),
                                attachedLink("has_defect", "d2", R"("A")", 12)},
                               1},
                    IndexCase {"EqualTimesKeepTheLinksOrder",
                               {{"c", "ready", t1},
                                {"a", "ready", t1},
                                {"b", "ready", t2},
                                {"d", "ready", t1},
                                {"e", "ready", t2}},
                               {},
                               5},
                    IndexCase {"TimesOutOfOrderAndOddTexts",
                               {{"a", "ready", t2},
                                {"b", "ready", t3},
                                {"c", "ready", t1},
                                {"d", "ready", ""},
                                {"e", "ready", "later"},
                                {"f", "ready", t2},
                                {"g", "ready", "2026-01-02T10:00:00Z"}},
                               {},
                               7},
                    IndexCase {"UnusualStatuses",
                               {{"a", " Running\t", t1},
                                {"b", "READY", t2},
                                {"c", "unknown", t3},
                                {"d", "", t1},
                                {"e", "Failed", t2},
                                {"f", "cancelled", t3},
                                {"g", "r\u00e9ady", t1}},
                               {},
                               3},
                    IndexCase {"OtherEdgesAndCardsWithoutState",
                               {{"a", "-", t1},
                                {"b", "ready", t2, "Contains"},
                                {"c", "ready", t3, "relates_to"},
                                {"d", "ready", t1, "produced"},
                                {"e", "ready", t2, "has_defect"},
                                {"f", "ready", t3}},
                               {attachedLink("produced", "f1", R"("f")", 10),
                                attachedLink("Produced", "f2", R"("f")", 11),
                                attachedLink("related", "f3", R"("f")", 12)},
                               1},
                    IndexCase {"NoLinks", {}, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The tests below depend on this order: link 0 is the ready card a, link 1 the running card b with
// a later time, and link 2 a file that belongs to a.
QByteArray smallRoom()
{
    return reply("[" + cardLink({"a", "ready", t1}, 0) + "," + cardLink({"b", "running", t2}, 1)
                 + "," + attachedLink("produced", "f1", R"("a")", 2) + "]");
}

// Looks into the index itself, which the comparison of columns cannot do: a wrong entry might
// happen to give the right board.
TEST(LinkIndex, ADecodedDetailIndexesItsLinksInEveryReading)
{
    const std::optional<WorkPackageDetailDTO> byLinks
        = decodeWorkPackageDetailReplyByLinks(smallRoom());
    const std::optional<WorkPackageDetailDTO> whole = readWhole(smallRoom());
    const std::optional<WorkPackageDetailDTO> served = decodeWorkPackageDetailReply(smallRoom());
    for (const std::optional<WorkPackageDetailDTO> *decoded : {&byLinks, &whole, &served}) {
        ASSERT_TRUE(*decoded);
        const WorkPackageLinkIndex *index = (*decoded)->indexOfLinks();
        ASSERT_TRUE(index);
        // One entry for each link, in the links' order, so entry 2 is the file. An ASSERT, because
        // the entries are read by position next.
        ASSERT_EQ(index->entries().size(), 3);
        EXPECT_EQ(index->entries().at(0).edge, WorkPackageLinkIndex::Edge::Contains);
        EXPECT_EQ(index->entries().at(2).edge, WorkPackageLinkIndex::Edge::Produced);
        // The file names the first card by the same number.
        EXPECT_EQ(index->entries().at(2).taskID, index->entries().at(0).card);
        // Card a has t1 and card b has t2, so the index must order their times the same way.
        EXPECT_LT(index->entries().at(0).time, index->entries().at(1).time);
        // A copy keeps it: it shares the links.
        const WorkPackageDetailDTO copy = **decoded;
        // Compares the addresses: the copy has to hand out the same index, not an equal one built
        // anew.
        EXPECT_EQ(copy.indexOfLinks(), index);
    }
    // The index is no part of the value.
    EXPECT_EQ(builtByHand(*byLinks), *byLinks);
}

// A change to a decoded detail's links, however it is made, is read from the links.
TEST(LinkIndex, ChangedLinksAreReadAsTheyAreNow)
{
    // Goes through the board's columns, so it shows what a user of the detail would see after a
    // change, whether or not an index was used.
    const auto doneIDs
        = [](const WorkPackageDetailDTO &detail) { return doneTaskIDs(roomBoardTasks(detail)); };
    std::optional<WorkPackageDetailDTO> detail = decodeWorkPackageDetailReply(smallRoom());
    ASSERT_TRUE(detail && detail->indexOfLinks());
    // Card a is ready and b is running, so nothing is done at first and an id found later can come
    // just from the change made to the links.
    ASSERT_TRUE(doneIDs(*detail).isEmpty());

    // Changed in place, the detail holding the only other reference to its links.
    detail->links[0].target.task->status = QStringLiteral("completed");
    // An index still in use here would hold a as ready, and the set below would come out empty.
    // The detail has to notice the change by itself, as the test calls nothing to drop the index.
    EXPECT_FALSE(detail->indexOfLinks());
    EXPECT_EQ(doneIDs(*detail), QSet<QString> {QStringLiteral("a")});

    // Replaced by a moved copy.
    detail = decodeWorkPackageDetailReply(smallRoom());
    // Each change starts from a freshly decoded detail, since the one before has already lost its
    // index and would prove nothing.
    detail->links = linksAfterMove(detail->links, QStringLiteral("b"), QStringLiteral("completed"),
                                   BoardAgentChange {});
    EXPECT_FALSE(detail->indexOfLinks());
    EXPECT_EQ(doneIDs(*detail), QSet<QString> {QStringLiteral("b")});

    // A link added, and one taken away.
    detail = decodeWorkPackageDetailReply(smallRoom());
    // Copies card b, which already has a task state, so task can be dereferenced. With its new id
    // and status it is the one completed card in the room.
    WorkPackageLinkDTO added = detail->links.at(1);
    added.target.id = QStringLiteral("c");
    added.target.task->status = QStringLiteral("completed");
    detail->links.append(added);
    EXPECT_FALSE(detail->indexOfLinks());
    EXPECT_EQ(doneIDs(*detail), QSet<QString> {QStringLiteral("c")});
    detail = decodeWorkPackageDetailReply(smallRoom());
    // Takes away card a but leaves its file, which now names a card that is not there. One card,
    // b, must remain; positions kept from the old index would be off by one.
    detail->links.removeFirst();
    EXPECT_FALSE(detail->indexOfLinks());
    EXPECT_EQ(flattenBoardTasks(roomBoardTasks(*detail)).size(), 1);
}

} // namespace

} // namespace work_package_link_index_test
