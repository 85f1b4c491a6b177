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
};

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
    EXPECT_EQ(decoded.has_value(), GetParam().decodes);
}

#define ROW                                                                                        \
    R"({"id":"w1","name":"One","slug":"one","created_at":"2026-01-01T00:00:00.000Z","updated_at":"2026-01-01T00:00:00.000Z")"

INSTANTIATE_TEST_SUITE_P(
    Table, WorkspaceEnvelopeDecoding,
    testing::Values(
        DecodeCase {"list_with_meta", R"({"data":[)" ROW R"(}],"meta":{"request_id":"r"}})", true},
        DecodeCase {"empty_list", R"({"data":[],"meta":{"request_id":"r"}})", true},
        DecodeCase {
            "optional_members_null",
            R"({"data":[)" ROW
            R"(,"role":null,"pending_delete_at":null}],"meta":{"request_id":"r","next_cursor":null}})",
            true},
        DecodeCase {"unknown_keys_ignored",
                    R"({"data":[)" ROW R"(,"extra":1}],"meta":{"request_id":"r"},"x":2})", true},
        DecodeCase {"meta_missing", R"({"data":[]})", false},
        DecodeCase {"request_id_missing", R"({"data":[],"meta":{}})", false},
        DecodeCase {"data_missing", R"({"meta":{"request_id":"r"}})", false},
        DecodeCase {"data_null", R"({"data":null,"meta":{"request_id":"r"}})", false},
        DecodeCase {"one_bad_row_fails_the_list",
                    R"({"data":[)" ROW R"(},{"id":"w2"}],"meta":{"request_id":"r"}})", false},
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
    for (const char *conflicts :
         {"", R"(,"presence_conflicts":null)", R"(,"presence_conflicts":[])"}) {
        const auto meta
            = Json::decodeBody<APIMeta>(QByteArray(R"({"request_id":"r")") + conflicts + "}");
        ASSERT_TRUE(meta.has_value()) << conflicts;
        EXPECT_TRUE(!meta->presenceConflicts || meta->presenceConflicts->isEmpty());
    }
    const auto meta = Json::decodeBody<APIMeta>(
        R"({"request_id":"r","presence_conflicts":[{"agent_id":"claude","held_by_session_id":"s1"},)"
        R"({"agent_id":"codex","held_by_session_id":"s2","held_by_host":{"host_id":"h","name":"Box"}}]})");
    ASSERT_TRUE(meta.has_value());
    ASSERT_EQ(meta->presenceConflicts->size(), 2);
    EXPECT_EQ(meta->presenceConflicts->at(0).heldByHost, std::nullopt);
    EXPECT_EQ(meta->presenceConflicts->at(1).heldByHost, (PresenceConflict::Host {"h", "Box"}));
}

TEST(APIErrorBodyDecoding, anyMissingValueMeansNoBody)
{
    EXPECT_TRUE(Json::decodeBody<APIErrorBody>(
        R"({"error":{"code":"c","message":"m"},"meta":{"request_id":"r"}})"));
    for (const char *body : {R"({"error":{"code":"c"},"meta":{"request_id":"r"}})",
                             R"({"error":{"code":"c","message":"m"},"meta":{}})",
                             R"({"error":{"code":"c","message":"m"}})", "oops"})
        EXPECT_FALSE(Json::decodeBody<APIErrorBody>(body)) << body;
}

// One event nested past what Qt's JSON reader takes costs itself, not the page that holds it.
TEST(EventPageDecoding, aPageReadsWithoutAnEventTooDeepToRead)
{
    const QByteArray event
        = R"({"id":"evt_%1","seq":%1,"topic":"agent.message","type":"t",)"
          R"("source":"s","created_at":"2026-01-01T00:00:00.000Z","payload":{}})";
    const QByteArray deep = R"({"id":"evt_2","seq":2,"payload":)" + QByteArray("[").repeated(1100)
        + QByteArray("]").repeated(1100) + "}";
    const QByteArray body = R"({"data":{"events":[)" + QByteArray(event).replace("%1", "1") + ","
        + deep + "," + QByteArray(event).replace("%1", "3")
        + R"(],"next_cursor":3},"meta":{"request_id":"r"}})";
    const auto page = Json::decodeBody<APIEnvelope<TallowinKit::EventListResult>>(body);
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->data.events.size(), 2);
    EXPECT_EQ(page->data.events.at(0).seq, 1);
    EXPECT_EQ(page->data.events.at(1).seq, 3);
    EXPECT_EQ(page->data.next_cursor, 3);
}

TEST(WorkspaceDTOEquality, pendingDeletionTimeCounts)
{
    WorkspaceDTO a {"w", "n", "s", std::nullopt, "c", "u", std::nullopt, std::nullopt};
    WorkspaceDTO b = a;
    b.pendingDeleteAt = QStringLiteral("2026-01-01T00:00:00.000Z");
    EXPECT_NE(a, b);
}

} // namespace

} // namespace api_envelope_test
