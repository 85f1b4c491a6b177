/*
 * Checks that direct messages and permission requests are decoded strictly from JSON, and how a
 * channel finds its partner agent among its participants. The decoding tests pair a complete
 * record with ones that lack a single member or hold a wrong type, and the partner rule is checked
 * from a table.
 */
#include "discussion/direct_message.h"
#include "discussion/permission_request.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_records_test {

namespace {

// Text that does not parse gives an empty object, so a broken literal is seen as a record without
// members.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

struct PartnerCase
{
    const char *name;
    QStringList participants;
    std::optional<QString> partner;
};

class DirectMessagePartnerTest : public testing::TestWithParam<PartnerCase>
{
};

// Only the participants are set, as the partner is derived from them alone.
TEST_P(DirectMessagePartnerTest, IsTheRestOfTheFirstAgentParticipant)
{
    DirectMessage channel;
    channel.participantIds = GetParam().participants;
    EXPECT_EQ(channel.partnerAgentId(), GetParam().partner);
}

// The "agent:" prefix is cut off and later agents are ignored. A bare prefix gives an empty id,
// which is not the same as having no agent, so callers must tell the two apart.
INSTANTIATE_TEST_SUITE_P(Cases, DirectMessagePartnerTest,
                         testing::Values(PartnerCase {"FirstAgentWins",
                                                      {"user:u1", "agent:codex-2", "agent:x"},
                                                      "codex-2"},
                                         PartnerCase {"NoAgent", {"user:u1"}, std::nullopt},
                                         PartnerCase {"BarePrefix", {"agent:"}, QString("")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DirectMessageRecord, DecodesStrictly)
{
    const auto channel = DirectMessage::fromJson(json(R"({"id":"dm_1","workspace_id":"w",
        "name":"Codex","participant_ids":["user:u","agent:codex"],"unread_count":3,
        "created_at":"t1","updated_at":"t2","coordinator_agent_id":null})"));
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->unreadCount, 3);
    EXPECT_EQ(channel->partnerAgentId(), "codex");
    EXPECT_FALSE(DirectMessage::fromJson(json(R"({"id":"dm_1","workspace_id":"w","name":"C",
        "participant_ids":["agent:codex"],"created_at":"t","updated_at":"t"})")))
        << "unread_count is required";
    EXPECT_FALSE(DirectMessage::fromJson(json(R"({"id":"dm_1","workspace_id":"w","name":"C",
        "participant_ids":["agent:codex", 4],"unread_count":0,"created_at":"t","updated_at":"t"})")))
        << "one participant of another type fails the record";
}

TEST(PermissionRequestRecord, NeedsItsRiskAndTakesNullDecisions)
{
    // The null decision belongs to a request still open and must read as no decision, not as a
    // failure.
    const char *full = R"({"id":"p","workspace_id":"w","agent_id":"codex","action":"run",
        "detail":"ls","options":["approve","deny"],"risk":"low","status":"pending",
        "effective_status":"pending","decision":null,"expires_at":"t1","created_at":"t0"})";
    const auto request = PermissionRequest::fromJson(json(full));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->options, QStringList({"approve", "deny"}));
    EXPECT_EQ(request->decision, std::nullopt);
    // Made from the accepted record by taking out one member, so the missing risk is the only
    // possible cause of the rejection.
    QJsonObject withoutRisk = json(full).toObject();
    withoutRisk.remove("risk");
    EXPECT_FALSE(PermissionRequest::fromJson(withoutRisk));
}

} // namespace

} // namespace discussion_records_test
