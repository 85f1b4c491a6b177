/*
 * Decodes JSON reply bodies into typed records and checks which faults cost the whole reply and
 * which cost one record only. Tables of bodies go through Json::decodeBody with the real
 * workspace, meta, error and event types. Link, Card and Board are small records built on
 * Json::ObjectReader, and they show where a page's lists are lenient and where reading stays
 * strict. The last page test swaps Qt's global message handler to count warnings, and has to put
 * the former one back.
 */
#include "api/api_envelope.h"
#include "tallowin_kit/wire_records.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace api_envelope_test {

namespace {

struct DecodeCase
{
    const char *name;
    const char *body;
    bool decodes;
    // The workspaces the page keeps, when it decodes (a row that does not read is left out).
    int kept = 0;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name when a
// test fails. Without it, the parameter would be shown as raw bytes.
void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class WorkspaceEnvelopeDecoding : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(WorkspaceEnvelopeDecoding, followsTheStrictRules)
{
    const auto decoded = Json::decodeBody<APIEnvelope<QList<WorkspaceDTO>>>(GetParam().body);
    // Stops the test on a mismatch, so the row count is compared only when the outcome is the
    // expected one.
    ASSERT_EQ(decoded.has_value(), GetParam().decodes);
    if (decoded)
        EXPECT_EQ(decoded->data.size(), GetParam().kept);
}

// The object is left open: the text ends after updated_at with no closing brace. A case can so add
// members, such as ,"extra":1, before it writes the brace itself.
#define ROW                                                                                        \
    R"({"id":"w1","name":"One","slug":"one","created_at":"2026-01-01T00:00:00.000Z","updated_at":"2026-01-01T00:00:00.000Z")"

// A bad row is dropped only beside a good one: one_bad_row_costs_itself keeps 1 of 2 rows, while
// required_member_null has a single row, which does not read, and so the body fails. An empty list
// has nothing that failed and decodes with 0 rows. A missing request_id fails the body even when
// the data is fine.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkspaceEnvelopeDecoding,
    testing::Values(
        DecodeCase {"list_with_meta", R"({"data":[)" ROW R"(}],"meta":{"request_id":"r"}})", true,
                    1},
        DecodeCase {"empty_list", R"({"data":[],"meta":{"request_id":"r"}})", true},
        DecodeCase {
            "optional_members_null",
            R"({"data":[)" ROW
            R"(,"role":null,"pending_delete_at":null}],"meta":{"request_id":"r","next_cursor":null}})",
            true, 1},
        DecodeCase {"unknown_keys_ignored",
                    R"({"data":[)" ROW R"(,"extra":1}],"meta":{"request_id":"r"},"x":2})", true, 1},
        DecodeCase {"meta_missing", R"({"data":[]})", false},
        DecodeCase {"request_id_missing", R"({"data":[],"meta":{}})", false},
        DecodeCase {"data_missing", R"({"meta":{"request_id":"r"}})", false},
        DecodeCase {"data_null", R"({"data":null,"meta":{"request_id":"r"}})", false},
        DecodeCase {"data_no_list", R"({"data":)" ROW R"(},"meta":{"request_id":"r"}})", false},
        DecodeCase {"one_bad_row_costs_itself",
                    R"({"data":[)" ROW R"(},{"id":"w2"}],"meta":{"request_id":"r"}})", true, 1},
        DecodeCase {
            "required_member_null",
            R"({"data":[{"id":"w1","name":null,"slug":"s","created_at":"a","updated_at":"b"}],"meta":{"request_id":"r"}})",
            false},
        DecodeCase {"optional_member_wrong_type",
                    R"({"data":[)" ROW R"(,"role":3}],"meta":{"request_id":"r"}})", false},
        DecodeCase {
            "snake_case_only",
            R"({"data":[{"id":"w1","name":"n","slug":"s","createdAt":"a","updatedAt":"b"}],"meta":{"request_id":"r"}})",
            false},
        DecodeCase {"empty_body", "", false}, DecodeCase {"not_json", "<html>", false}),
    [](const testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

TEST(APIMetaDecoding, presenceConflictsMayBeAbsentNullEmptyOrHostless)
{
    // Each fragment brings its own leading comma, since it goes between request_id and the closing
    // brace. The empty fragment gives a body without the member.
    for (const char *conflicts :
         {"", R"(,"presence_conflicts":null)", R"(,"presence_conflicts":[])"}) {
        // The QByteArray makes + join text; two plain character pointers cannot be added.
        const auto meta
            = Json::decodeBody<APIMeta>(QByteArray(R"({"request_id":"r")") + conflicts + "}");
        ASSERT_TRUE(meta.has_value()) << conflicts;
        // Accepts both no list and an empty list, so callers have to treat the two alike.
        EXPECT_TRUE(!meta->presenceConflicts || meta->presenceConflicts->isEmpty());
    }
    const auto meta = Json::decodeBody<APIMeta>(
        R"({"request_id":"r","presence_conflicts":[{"agent_id":"claude","held_by_session_id":"s1"},)"
        R"({"agent_id":"codex","held_by_session_id":"s2","held_by_host":{"host_id":"h","name":"Box"}}]})");
    ASSERT_TRUE(meta.has_value());
    ASSERT_EQ(meta->presenceConflicts->size(), 2);
    EXPECT_EQ(meta->presenceConflicts->at(0).heldByHost, std::nullopt);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(meta->presenceConflicts->at(1).heldByHost, (PresenceConflict::Host {"h", "Box"}));
}

TEST(APIErrorBodyDecoding, anyMissingValueMeansNoBody)
{
    EXPECT_TRUE(Json::decodeBody<APIErrorBody>(
        R"({"error":{"code":"c","message":"m"},"meta":{"request_id":"r"}})"));
    // In turn: an error without its message, a meta without its request id, no meta, and text that
    // is not JSON. The body printed on failure tells which one was accepted.
    for (const char *body : {R"({"error":{"code":"c"},"meta":{"request_id":"r"}})",
                             R"({"error":{"code":"c","message":"m"},"meta":{}})",
                             R"({"error":{"code":"c","message":"m"}})", "oops"})
        EXPECT_FALSE(Json::decodeBody<APIErrorBody>(body)) << body;
}

// One event nested past what Qt's JSON reader takes costs itself, not the page that holds it.
TEST(EventPageDecoding, aPageReadsWithoutAnEventTooDeepToRead)
{
    // A template in which %1 stands for both the number in the id and the seq. Putting in 3 gives
    // evt_3 with seq 3.
    const QByteArray event
        = R"({"id":"evt_%1","seq":%1,"topic":"agent.message","type":"t",)"
          R"("source":"s","created_at":"2026-01-01T00:00:00.000Z","payload":{}})";
    // Qt's JSON parser accepts 1024 nested levels, and 1100 brackets go past that. They are
    // balanced, so the end of this event can still be found and the events around it told apart.
    const QByteArray deep = R"({"id":"evt_2","seq":2,"payload":)" + QByteArray("[").repeated(1100)
        + QByteArray("]").repeated(1100) + "}";
    // QByteArray::replace changes the array it is called on, so each event is made from a copy and
    // the template keeps its %1 for the next one.
    const QByteArray body = R"({"data":{"events":[)" + QByteArray(event).replace("%1", "1") + ","
        + deep + "," + QByteArray(event).replace("%1", "3")
        + R"(],"next_cursor":3},"meta":{"request_id":"r"}})";
    const auto page = Json::decodeBody<APIEnvelope<TallowinKit::EventListResult>>(body);
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->data.events.size(), 2);
    EXPECT_EQ(page->data.events.at(0).seq, 1);
    EXPECT_EQ(page->data.events.at(1).seq, 3);
    // The cursor is still read from behind the event that was left out, so paging can go on past
    // it.
    EXPECT_EQ(page->data.next_cursor, 3);
}

// A card of a small board, to show which lists of a page keep their good records: its tags are
// plain values and its links records of their own.
struct Link
{
    QString to;
    static std::optional<Link> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        // required gives a value to build the record with, and finish gives the verdict: no record
        // when a member did not read. So finish comes last, after the members have been read.
        Link link {reader.required<QString>(QLatin1String("to"))};
        return reader.finish(std::move(link));
    }
};

struct Card
{
    QString id;
    std::optional<QList<QString>> tags;
    std::optional<QList<Link>> links;
    static std::optional<Card> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        // The braces fill the members in the order they are declared, so a new or moved member has
        // to change in both places. An absent tags or links is fine, but one that is present and
        // does not read costs the card.
        Card card {reader.required<QString>(QLatin1String("id")),
                   reader.optional<QList<QString>>(QLatin1String("tags")),
                   reader.optional<QList<Link>>(QLatin1String("links"))};
        return reader.finish(std::move(card));
    }
};

struct Board
{
    QList<Card> cards;
    QList<Card> done;
    // A single record and not a list, so there is nothing to leave out: a lead that does not read
    // fails the board.
    std::optional<Card> lead;
    static std::optional<Board> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader reader(value);
        // An absent done becomes an empty list here, so the tests can go through both lists
        // without a check.
        Board board {reader.required<QList<Card>>(QLatin1String("cards")),
                     reader.optional<QList<Card>>(QLatin1String("done")).value_or(QList<Card>()),
                     reader.optional<Card>(QLatin1String("lead"))};
        return reader.finish(std::move(board));
    }
};

struct PageCase
{
    const char *name;
    // Raw JSON that is put into the envelope as it stands. It has to start with the bracket or
    // brace itself, because its first byte chooses the type it is read as.
    QByteArray data;
    // The ids of the cards kept, in the page's order, and how many were left out.
    QStringList kept;
    int leftOut;
};

void PrintTo(const PageCase &c, std::ostream *os)
{
    *os << c.name;
}

QStringList idsOf(const QList<Card> &cards)
{
    QStringList ids;
    for (const Card &card : cards)
        ids << card.id;
    return ids;
}

class PageListReading : public testing::TestWithParam<PageCase>
{
};

// A page's list keeps the records that read and leaves out those that do not, whatever in them
// does not read: a member of the wrong type, a tag that is no text, a link that does not read.
TEST_P(PageListReading, keepsTheRecordsThatReadAndLeavesOutTheOthers)
{
    const QByteArray body = R"({"data":)" + GetParam().data + R"(,"meta":{"request_id":"r"}})";
    QStringList kept;
    int leftOut = 0;
    // A bracket means that the page's data is the list itself; otherwise the data is an object
    // whose named lists are read through Board.
    if (GetParam().data.startsWith('[')) {
        const auto page = Json::decodeBody<APIEnvelope<QList<Card>>>(body);
        ASSERT_TRUE(page.has_value());
        kept = idsOf(page->data);
        leftOut = page->leftOut;
    } else {
        const auto page = Json::decodeBody<APIEnvelope<Board>>(body);
        ASSERT_TRUE(page.has_value());
        // Puts cards before done, the order the table expects: EachNamedListOfThePage gives b,
        // then c. Its leftOut of 2 is one count over both lists, for the id 1 and the empty
        // object.
        kept = idsOf(page->data.cards) + idsOf(page->data.done);
        leftOut = page->leftOut;
    }
    EXPECT_EQ(kept, GetParam().kept);
    EXPECT_EQ(leftOut, GetParam().leftOut);
}

// In AnElementThatIsNoRecord the text, the null and the inner array count as one each, which makes
// 3. The record inside the inner array is not looked for, so x is not among the kept ids.
INSTANTIATE_TEST_SUITE_P(
    Table, PageListReading,
    testing::Values(
        PageCase {
            "ABadlyTypedRecordOfTheDataList", R"([{"id":"a"},{"id":7},{"id":"c"}])", {"a", "c"}, 1},
        PageCase {"AnIncompleteRecordOfTheDataList", R"([{"id":"a"},{"tags":["x"]}])", {"a"}, 1},
        PageCase {"AnElementThatIsNoRecord", R"([{"id":"a"},"b",null,[{"id":"x"}]])", {"a"}, 3},
        PageCase {"ATagThatIsNoTextCostsItsCard",
                  R"([{"id":"a","tags":["x"]},{"id":"b","tags":["x",3]}])",
                  {"a"},
                  1},
        PageCase {"ALinkThatDoesNotReadCostsItsCard",
                  R"([{"id":"a","links":[{"to":"b"},{"to":2}]},{"id":"b","links":[{"to":"a"}]}])",
                  {"b"},
                  1},
        PageCase {"ANamedListOfThePage", R"({"cards":[{"id":"a"},{"id":false}]})", {"a"}, 1},
        PageCase {"EachNamedListOfThePage",
                  R"({"cards":[{"id":1},{"id":"b"}],"done":[{"id":"c"},{}]})",
                  {"b", "c"},
                  2}),
    [](const testing::TestParamInfo<PageCase> &info) { return std::string(info.param.name); });

// What is no list of a page stays strict: a record inside the page's record, a list of plain
// values, the meta, and any list read outside a page (stored files, request bodies). A list of a
// page none of whose records read is a reply not understood, and fails as before.
TEST(PageListReading, everyOtherListStaysStrict)
{
    EXPECT_FALSE(Json::decodeBody<APIEnvelope<QList<Card>>>(
        R"({"data":[{"id":1},{"id":2}],"meta":{"request_id":"r"}})"));
    // The good card in cards does not save the page: done is judged on its own, and its only
    // record does not read.
    EXPECT_FALSE(Json::decodeBody<APIEnvelope<Board>>(
        R"({"data":{"cards":[{"id":"a"}],"done":[{"id":2}]},"meta":{"request_id":"r"}})"));
    EXPECT_FALSE(Json::decodeBody<APIEnvelope<Board>>(
        R"({"data":{"cards":[],"lead":{"id":"a","links":[{"to":"b"},{"to":1}]}},"meta":{"request_id":"r"}})"));
    EXPECT_FALSE(Json::decodeBody<APIEnvelope<QList<QString>>>(
        R"({"data":["a",1],"meta":{"request_id":"r"}})"));
    // The data list is empty and fine. The failure comes from the conflict in the meta, which has
    // no held_by_session_id.
    EXPECT_FALSE(Json::decodeBody<APIEnvelope<QList<Card>>>(
        R"({"data":[],"meta":{"request_id":"r","presence_conflicts":[{"agent_id":"a"}]}})"));
    // The same list that a page accepts with one record left out fails when it is the whole body.
    EXPECT_FALSE(Json::decodeBody<QList<Card>>(R"([{"id":"a"},{"id":7}])"));
    EXPECT_FALSE(Json::decodeBody<Board>(R"({"cards":[{"id":"a"},{"id":7}]})"));
    // After a page, lists read strictly again.
    ASSERT_TRUE(Json::decodeBody<APIEnvelope<QList<Card>>>(
        R"({"data":[{"id":"a"},{"id":7}],"meta":{"request_id":"r"}})"));
    EXPECT_FALSE(Json::decodeBody<QList<Card>>(R"([{"id":"a"},{"id":7}])"));
}

// Kept outside the test because a Qt message handler is a plain function and cannot carry state of
// its own. The test clears it before it installs the handler.
QStringList warnings;

// Replaces Qt's output while it is installed: warnings are collected, and messages of other types
// are dropped without being shown.
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

// A page that leaves records out says so once, with their number and none of their content.
TEST(PageListReading, aPageThatLeavesRecordsOutSaysSoOnceWithoutTheirContent)
{
    warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepWarning);
    const auto page = Json::decodeBody<APIEnvelope<Board>>(
        R"({"data":{"cards":[{"id":"a"},{"id":["secret-text"]}],"done":[{"id":"c"},{"tags":"other-secret"}]},"meta":{"request_id":"r"}})");
    // A page with nothing left out, read under the same handler. The count of one warning below
    // therefore also shows that such a page adds none.
    Json::decodeBody<APIEnvelope<QList<Card>>>(
        R"({"data":[{"id":"a"}],"meta":{"request_id":"r"}})");
    // Put back before the first ASSERT, which returns from the test when it fails and would leave
    // keepWarning installed for the tests that follow.
    qInstallMessageHandler(before);
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(warnings.size(), 1) << warnings.join("\n").toStdString();
    // One record is left out of cards and one out of done, and the single warning gives their sum.
    EXPECT_TRUE(warnings.first().contains("2 records")) << warnings.first().toStdString();
    EXPECT_FALSE(warnings.first().contains("secret")) << warnings.first().toStdString();
}

TEST(WorkspaceDTOEquality, pendingDeletionTimeCounts)
{
    WorkspaceDTO a {"w", "n", "s", std::nullopt, "c", "u", std::nullopt, std::nullopt};
    WorkspaceDTO b = a;
    // The only difference between the two records, so the test fails if equality passes over this
    // member.
    b.pendingDeleteAt = QStringLiteral("2026-01-01T00:00:00.000Z");
    EXPECT_NE(a, b);
}

} // namespace

} // namespace api_envelope_test
