// A room's links share their repeated words (edge types, kinds, statuses, agents, times) when a
// detail is read, link by link or whole: a table of links, each read with its words shared and
// read plainly, one link alone; the values, and which texts are null, are the same.
#include "coordination/board/work_package_detail_reply.h"

#include "room_detail_replies.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace work_package_link_words_test {

namespace {

using RoomDetailReplies::readWhole;
using RoomDetailReplies::reply;

// Each link decoded alone, sharing nothing.
QList<WorkPackageLinkDTO> readPlainly(const QByteArray &links)
{
    QList<WorkPackageLinkDTO> read;
    for (const QJsonValue &element : QJsonDocument::fromJson(links).array()) {
        std::optional<WorkPackageLinkDTO> link = WorkPackageLinkDTO::fromJson(element);
        // A link that does not decode is skipped, so the result can be shorter than the input. The
        // test therefore compares the two sizes before it uses this list as its reference.
        if (link)
            read.append(std::move(*link));
    }
    return read;
}

// Which of a link's texts are null, as a reader that asks isNull() sees them.
std::vector<bool> nullTexts(const WorkPackageLinkDTO &link)
{
    // QString's == treats a null and an empty text as equal, so comparing links would not notice
    // one turning into the other. These flags do. A link without a task gives seven of them; one
    // with a task gives twelve: seven, one for the status and four for the optional texts.
    std::vector<bool> nulls {link.edgeId.isNull(),       link.edgeType.isNull(),
                             link.createdAt.isNull(),    link.target.id.isNull(),
                             link.target.title.isNull(), link.target.kind.isNull(),
                             link.target.type.isNull()};
    // The task's flags are added only when there is a task, so a task present in one reading and
    // absent in the other also makes the lists differ in length.
    if (const std::optional<WPTaskState> &task = link.target.task) {
        nulls.push_back(task->status.isNull());
        // An absent text is recorded as true, the same as a present null one, so these flags alone
        // do not tell the two apart.
        for (const std::optional<QString> &text :
             {task->agentID, task->assigneeID, task->updatedAt, task->blockerReason})
            nulls.push_back(text ? text->isNull() : true);
    }
    return nulls;
}

struct WordsCase
{
    const char *name;
    QByteArray links; // a JSON list of links, every one of which decodes
};

class LinkWords : public testing::TestWithParam<WordsCase>
{
};

TEST_P(LinkWords, ReadAsEachLinkReadsAlone)
{
    const WordsCase &row = GetParam();
    const QList<WorkPackageLinkDTO> plain = readPlainly(row.links);
    // Guards the table itself: a row with a link that does not decode, or with JSON that does not
    // parse into the intended list, should stop here and not weaken the comparisons below.
    ASSERT_EQ(plain.size(), QJsonDocument::fromJson(row.links).array().size());
    const std::optional<WorkPackageDetailDTO> byLinks
        = decodeWorkPackageDetailReplyByLinks(reply(row.links));
    const std::optional<WorkPackageDetailDTO> whole = readWhole(reply(row.links));
    ASSERT_TRUE(byLinks);
    ASSERT_TRUE(whole);
    // Order counts as well as content. Each link must stand at the same index as in the plain
    // list, and the loop below pairs the links by that index.
    EXPECT_EQ(byLinks->links, plain);
    EXPECT_EQ(whole->links, plain);
    for (qsizetype at = 0; at < plain.size(); ++at) {
        EXPECT_EQ(nullTexts(byLinks->links.at(at)), nullTexts(plain.at(at))) << "link " << at;
        EXPECT_EQ(nullTexts(whole->links.at(at)), nullTexts(plain.at(at))) << "link " << at;
    }
}

// The status is raw JSON with its own quotes, so a row can pass "null" or "7" as well as a text.
// The extra members follow it directly and so must start with a comma, as in ,"agent_id":"claude".
QByteArray cardLink(int n, const QByteArray &status, const QByteArray &taskExtra = {})
{
    // The first arg() replaces %1 in all three places, the second fills the day, and the last
    // fills %3 and %4 in a single pass, so a percent sign in the status is not taken for a marker.
    // The day is 1 + n % 3: cards 1, 2, 3 and 4 get days 2, 3, 1 and 2, so cards 1 and 4 have the
    // same creation time.
    return QStringLiteral(R"({"edge_id":"edge_%1","edge_type":"contains",)"
                          R"("created_at":"2026-01-0%2T10:00:00.000Z",)"
                          R"("target":{"id":"obj_%1","title":"Card %1","kind":"task",)"
                          R"("type":"task","task":{"status":%3%4}}})")
        .arg(n)
        .arg(1 + n % 3)
        .arg(QString::fromUtf8(status), QString::fromUtf8(taskExtra))
        .toUtf8();
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkWords,
    testing::Values(
        WordsCase {"RepeatedWords",
                   "[" + cardLink(1, R"("ready")", R"(,"agent_id":"claude")") + ","
                       + cardLink(2, R"("ready")", R"(,"agent_id":"claude")") + ","
                       + cardLink(3, R"("ready")", R"(,"agent_id":"codex")") + ","
                       + cardLink(4, R"("running")", R"(,"agent_id":"claude")") + "]"},
        WordsCase {"MissingAndNullMembers",
                   "[" + cardLink(1, "null", R"(,"agent_id":null,"updated_at":null)") + ","
                       + cardLink(2, R"("ready")", R"(,"assignee_agent_id":null)") + ","
                       + cardLink(3, R"("ready")") + ","
                       + R"({"edge_id":"e","edge_type":"produced","created_at":"c",)"
                         R"("metadata":null,"target":{"id":"f","title":"t","kind":"artifact",)"
                         R"("type":"artifact","task":null}}])"},
        WordsCase {"EmptyTexts",
                   R"([{"edge_id":"","edge_type":"","created_at":"","target":{"id":"",)"
                   R"("title":"","kind":"","type":"","task":{"status":"","agent_id":"",)"
                   R"("updated_at":""}}},)"
                   R"({"edge_id":"","edge_type":"","created_at":"","target":{"id":"",)"
                   R"("title":"","kind":"","type":"","task":{"agent_id":""}}}])"},
        WordsCase {"UnusualStatuses",
                   "[" + cardLink(1, R"(" Running ")") + "," + cardLink(2, R"("BLOCKED")") + ","
                       + cardLink(3, R"("in_review")") + "," + cardLink(4, R"("\t")") + ","
                       + cardLink(5, "7") + "," + cardLink(6, R"("running")") + ","
                       + cardLink(7, R"("Running")") + "]"},
        WordsCase {"NonAsciiWords",
                   "[" + cardLink(1, R"("ведётся")", R"(,"agent_id":"ç🚀")") + ","
                       + cardLink(2, R"("ведётся")", R"(,"agent_id":"c\u0327\ud83d\ude80")") + ","
                       + cardLink(3, R"("ve\u0301")", R"(,"agent_id":"c🚀")") + "]"},
        WordsCase {"OneWordInSeveralMembers",
                   R"([{"edge_id":"task","edge_type":"task","created_at":"task","target":)"
                   R"({"id":"task","title":"task","kind":"task","type":"task","task":)"
                   R"({"status":"task","agent_id":"task","assignee_agent_id":"task",)"
                   R"("updated_at":"task"}}}])"}),
    [](const auto &info) { return std::string(info.param.name); });

// Equal values cannot show that memory is shared, so this test asks isSharedWith(), which is true
// only when two strings use the same data block.
TEST(LinkWords, RepeatedWordsShareOneStringAndOthersDoNot)
{
    // Cards 1 and 4 are chosen for their times: 1 + 1 % 3 and 1 + 4 % 3 are both 2, so both links
    // say 2026-01-02. Cards 1 and 2 would differ in createdAt and fail the sharing check.
    const QByteArray links = "[" + cardLink(1, R"("ready")", R"(,"agent_id":"claude")") + ","
        + cardLink(4, R"("ready")", R"(,"agent_id":"claude")") + "]";
    const std::optional<WorkPackageDetailDTO> byLinks
        = decodeWorkPackageDetailReplyByLinks(reply(links));
    const std::optional<WorkPackageDetailDTO> whole = readWhole(reply(links));
    ASSERT_TRUE(byLinks);
    ASSERT_TRUE(whole);
    // The braces copy both details into a temporary list. That does not disturb the checks, as
    // copying a QString keeps pointing at the same data.
    for (const WorkPackageDetailDTO &detail : {*byLinks, *whole}) {
        ASSERT_EQ(detail.links.size(), 2);
        const WorkPackageLinkDTO &first = detail.links.at(0);
        const WorkPackageLinkDTO &second = detail.links.at(1);
        EXPECT_TRUE(second.edgeType.isSharedWith(first.edgeType));
        EXPECT_TRUE(second.createdAt.isSharedWith(first.createdAt));
        EXPECT_TRUE(second.target.kind.isSharedWith(first.target.kind));
        // Sharing works across members too: the kind and the type of one link are both "task" and
        // must be one string, so words are not kept apart by the member they came from.
        EXPECT_TRUE(first.target.type.isSharedWith(first.target.kind));
        EXPECT_TRUE(second.target.task->status.isSharedWith(first.target.task->status));
        EXPECT_TRUE(second.target.task->agentID->isSharedWith(*first.target.task->agentID));
        // The ids are obj_1 and obj_4 and the titles "Card 1" and "Card 4", so these two checks
        // cover texts that differ.
        EXPECT_FALSE(second.target.id.isSharedWith(first.target.id));
        EXPECT_FALSE(second.target.title.isSharedWith(first.target.title));
    }
}

} // namespace

} // namespace work_package_link_words_test
