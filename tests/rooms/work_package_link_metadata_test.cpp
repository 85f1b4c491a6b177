// A decoded link keeps a summary of what the board reads from its metadata; a link built by hand
// with the same metadata and no summary gives the same cards, files and defects.
#include "coordination/board/work_package_detail_reply.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/board/room_produced_files.h"

#include "room_detail_replies.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace work_package_link_metadata_test {

namespace {

using RoomDetailReplies::linksBuiltByHand;
using RoomDetailReplies::readWhole;
using RoomDetailReplies::reply;

// Builds one "contains" link to a task as compact JSON text. The id goes into three places:
// cardLink("a", "ready") gives edge_id "edge_a", target id "a" and title "Card a". Both arguments
// are spliced in raw, so they must not need JSON escaping.
QByteArray cardLink(const QByteArray &id, const QByteArray &status)
{
    return R"({"edge_id":"edge_)" + id + R"(","edge_type":"contains",)"
        + R"("created_at":"2026-01-01T10:00:00.000Z","target":{"id":")" + id + R"(","title":"Card )"
        + id + R"(","kind":"task","type":"task","task":{"status":")" + status + R"("}}})";
}

// `metadata` is the member's JSON text, or empty to leave the member out.
QByteArray attachedLink(const QByteArray &edgeType, const QByteArray &id,
                        const QByteArray &metadata, const QByteArray &createdAt)
{
    // The member carries its own trailing comma, so leaving it out still gives valid JSON. A
    // zero-length text alone omits it: "null" has four characters and is sent as a JSON null,
    // which keeps the rows NullMetadata and NoMetadata two different inputs.
    const QByteArray member = metadata.isEmpty() ? QByteArray() : R"("metadata":)" + metadata + ",";
    return R"({"edge_id":"edge_)" + id + R"(","edge_type":")" + edgeType + R"(",)" + member
        + R"("created_at":")" + createdAt + R"(","target":{"id":")" + id + R"(","title":"Object )"
        + id + R"(","kind":"artifact","type":"artifact"}})";
}

// What one card holds, in a form that compares as a whole. The defaulted operator== needs both
// lists equal in order as well as content, so a file that changes its place fails the comparison
// just as a missing one does.
struct Attached
{
    QString card;
    QList<RoomBoardFile> files;
    QList<RoomBoardDefect> defects;
    bool operator==(const Attached &) const = default;
};

// Every card's files and defects, lane by lane.
QList<Attached> attachedOf(const QList<RoomBoardColumn> &columns)
{
    QList<Attached> attached;
    // A card with nothing attached still gets an entry, so the result's size is the number of
    // cards. The table test needs this: it expects two entries even in rows where card "a" has
    // neither a file nor a defect.
    for (const RoomBoardColumn &column : columns) {
        for (const RoomBoardTask &task : column.tasks)
            attached.append({task.taskObjectId(), task.files(), task.defects()});
    }
    return attached;
}

struct MetadataCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits or underscores, as GoogleTest requires.
    const char *name;
    QByteArray metadata; // of one file link and one defect link; empty leaves it out
    qsizetype filesOnTheCard; // of card "a": the row's file link, when its metadata names it
    // Equal to the file count in each row, because one metadata text goes to both links. Whether a
    // link finds its card turns on task_id; a missing or mistyped severity or class does not
    // detach it.
    qsizetype defectsOnTheCard;
};

class LinkMetadata : public testing::TestWithParam<MetadataCase>
{
};

TEST_P(LinkMetadata, DecodedAndHandBuiltLinksGiveTheSameBoard)
{
    const MetadataCase &row = GetParam();
    // Five links: two cards, a file and a defect with the row's metadata, and a second file whose
    // metadata is fixed to card "b". That last link is a control: "b" must keep its one file in
    // every row, so odd metadata on one link may not disturb another.
    const QByteArray links = "[" + cardLink("a", "ready") + "," + cardLink("b", "running") + ","
        + attachedLink("produced", "f1", row.metadata, "2026-01-02T10:00:00.000Z") + ","
        + attachedLink("has_defect", "d1", row.metadata, "2026-01-03T10:00:00.000Z") + ","
        + attachedLink("produced", "f2", R"({"task_id":"b"})", "2026-01-04T10:00:00.000Z") + "]";
    const std::optional<WorkPackageDetailDTO> byLinks
        = decodeWorkPackageDetailReplyByLinks(reply(links));
    const std::optional<WorkPackageDetailDTO> whole = readWhole(reply(links));
    ASSERT_TRUE(byLinks);
    ASSERT_TRUE(whole);
    // No shape of metadata may cost a link: with null, list, text or absent metadata all five
    // still decode. Fewer would mean that bad metadata had failed or dropped its link instead of
    // merely leaving it unattached.
    ASSERT_EQ(byLinks->links.size(), 5);
    const QList<WorkPackageLinkDTO> hand = linksBuiltByHand(byLinks->links);
    EXPECT_EQ(hand, byLinks->links);

    const QList<RoomBoardColumn> handColumns = roomBoardTasks(hand);
    const QList<Attached> handAttached = attachedOf(handColumns);
    // Index 0 is the ready card "a" and index 1 the running card "b". The checks lean on the order
    // in which roomBoardTasks gives its lanes and cards, so a change of that order shows up here
    // first.
    ASSERT_EQ(handAttached.size(), 2);
    EXPECT_EQ(handAttached.at(0).card, "a");
    EXPECT_EQ(handAttached.at(0).files.size(), row.filesOnTheCard);
    EXPECT_EQ(handAttached.at(0).defects.size(), row.defectsOnTheCard);
    EXPECT_EQ(handAttached.at(1).files.size(), 1);

    // The hand-built board was held to the row's counts above, so comparing each decoded reading
    // with it ties all three to the same numbers. The loop goes over pointers so that neither
    // detail is copied.
    for (const WorkPackageDetailDTO *decoded : {&*byLinks, &*whole}) {
        const QList<RoomBoardColumn> columns = roomBoardTasks(decoded->links);
        EXPECT_EQ(columns, handColumns);
        EXPECT_EQ(attachedOf(columns), handAttached);
        EXPECT_EQ(roomBoardFilesByTask(decoded->links), roomBoardFilesByTask(hand));
        EXPECT_EQ(roomBoardDefectsByTask(decoded->links), roomBoardDefectsByTask(hand));
        EXPECT_EQ(roomProducedFiles(decoded->links), roomProducedFiles(hand));
    }
}

// The texts are raw strings, so in TaskIDInSpaces the \t and \n are JSON escapes that the parser
// turns into a tab and a line break; the id still has to match card "a" once trimmed. UnknownCard
// has a well-formed id that no card bears, so its file and defect land nowhere.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkMetadata,
    testing::Values(
        MetadataCase {"AllMembers",
                      R"({"task_id":"a","severity":"blocking","defect_class":"missing_test"})", 1,
                      1},
        MetadataCase {"TaskIDInSpaces", R"({"task_id":" \ta\n","severity":"cosmetic"})", 1, 1},
        MetadataCase {"NoSeverityOrClass", R"({"task_id":"a"})", 1, 1},
        MetadataCase {"MistypedSeverityAndClass",
                      R"({"task_id":"a","severity":3,"defect_class":null})", 1, 1},
        MetadataCase {"MissingTaskID", R"({"severity":"blocking"})", 0, 0},
        MetadataCase {"BlankTaskID", R"({"task_id":"  "})", 0, 0},
        MetadataCase {"NumberTaskID", R"({"task_id":7})", 0, 0},
        MetadataCase {"ObjectTaskID", R"({"task_id":{"id":"a"}})", 0, 0},
        MetadataCase {"UnknownCard", R"({"task_id":"z"})", 0, 0},
        MetadataCase {"NullMetadata", "null", 0, 0}, MetadataCase {"NoMetadata", "", 0, 0},
        MetadataCase {"EmptyMetadata", "{}", 0, 0}, MetadataCase {"ListMetadata", R"(["a"])", 0, 0},
        MetadataCase {"TextMetadata", R"("a")", 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain TEST can reuse the fixture's name because the parameterised tests run under
// "Table/LinkMetadata", which GoogleTest counts as a separate suite.
TEST(LinkMetadata, ADecodedLinkCarriesItsSummaryInEveryReading)
{
    const QByteArray file = attachedLink(
        "produced", "f1", R"({"task_id":" a ","severity":"blocking","defect_class":"flaky"})",
        "2026-01-02T10:00:00.000Z");
    const std::optional<WorkPackageDetailDTO> byLinks
        = decodeWorkPackageDetailReplyByLinks(reply("[" + file + "]"));
    const std::optional<WorkPackageDetailDTO> whole = readWhole(reply("[" + file + "]"));
    // The third reading decodes the link with no detail around it, so the summary has to come from
    // reading the link itself and not from a step of the detail decoders.
    const std::optional<WorkPackageLinkDTO> alone
        = WorkPackageLinkDTO::fromJson(QJsonDocument::fromJson(file).object());
    ASSERT_TRUE(byLinks);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(alone);
    for (const WorkPackageLinkDTO *link : {&byLinks->links.at(0), &whole->links.at(0), &*alone}) {
        const std::optional<WorkPackageLinkDTO::MetadataSummary> &summary
            = link->metadataMemo.summary;
        ASSERT_TRUE(summary);
        // The input is " a ", so the summary holds the id already trimmed, while the link's
        // metadata text had spaces around it.
        EXPECT_EQ(summary->taskID, "a");
        EXPECT_EQ(summary->severity, "blocking");
        EXPECT_EQ(summary->defectClass, "flaky");
    }
    // The summary is no part of the value: the link equals itself without one.
    EXPECT_EQ(linksBuiltByHand({*alone}).at(0), *alone);
    // Shows that the helper really drops the summary. If it kept one, the table test would compare
    // two links with summaries and prove nothing about links without them.
    EXPECT_FALSE(linksBuiltByHand({*alone}).at(0).metadataMemo.summary);
}

} // namespace

} // namespace work_package_link_metadata_test
