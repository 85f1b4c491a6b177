/*
 * Checks how a WorkspaceCredential is read from and written to JSON. A table of documents goes
 * through fromJson(), and each row says whether a credential or the other alternative of the
 * returned variant should come out. A separate test goes the other way: it fills a credential in
 * memory, inspects the object that toJson() writes, then feeds that output back to fromJson() and
 * expects an equal value. The tests share no state, so they can run in any order.
 */
#include "api/credentials/workspace_credential.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace workspace_credential_test {

namespace {

// One row of the decoding table; `name` becomes the last part of the test's name, so it must be
// unique and hold no spaces or punctuation.
struct DecodeCase
{
    const char *name;
    const char *json;
    bool decodes;
};

class WorkspaceCredentialDecodeTest : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(WorkspaceCredentialDecodeTest, Decodes)
{
    // The outcome is a variant, so success is judged by which alternative it holds; why a document
    // was refused is not compared.
    const auto decoded = WorkspaceCredential::fromJson(GetParam().json);
    EXPECT_EQ(std::holds_alternative<WorkspaceCredential>(decoded), GetParam().decodes);
}

// The three text keys the rows have in common, without braces or outer commas. Adjacent string
// literals are joined at compile time, so each row must supply `{`, the version and the commas
// around this piece. A row that is to lack one of these keys, such as MissingApiKey, has to spell
// out its whole document.
#define CREDENTIAL_BODY R"("apiKey":"k","apiUrl":"https://api.example","workspaceId":"ws_1")"

// Rows that decode stand beside near twins that don't: a date ending in `Z` or `+02:00` is
// accepted, while the same form without a zone or with `.5` seconds is refused. An optional key
// may be absent or null, but a value of the wrong type, such as `"client":7`, refuses the whole
// record.
INSTANTIATE_TEST_SUITE_P(
    Records, WorkspaceCredentialDecodeTest,
    testing::Values(
        DecodeCase {"Full",
                    R"({"schemaVersion":2,)" CREDENTIAL_BODY
                    R"(,"client":"codex","keyId":"key_1","createdAt":"2025-01-31T12:00:00Z"})",
                    true},
        DecodeCase {"WithoutOptionalKeys",
                    R"({"schemaVersion":2,)" CREDENTIAL_BODY
                    R"(,"createdAt":"2025-01-31T12:00:00Z"})",
                    true},
        DecodeCase {"NullOptionalKeys",
                    R"({"schemaVersion":1,)" CREDENTIAL_BODY
                    R"(,"client":null,"createdAt":"2025-01-31T12:00:00Z"})",
                    true},
        DecodeCase {"DateWithOffset",
                    R"({"schemaVersion":2,)" CREDENTIAL_BODY
                    R"(,"createdAt":"2025-01-31T14:00:00+02:00"})",
                    true},
        DecodeCase {"MissingCreatedAt", R"({"schemaVersion":2,)" CREDENTIAL_BODY "}", false},
        DecodeCase {"DateWithoutZone",
                    R"({"schemaVersion":2,)" CREDENTIAL_BODY
                    R"(,"createdAt":"2025-01-31T12:00:00"})",
                    false},
        DecodeCase {"DateWithFraction",
                    R"({"schemaVersion":2,)" CREDENTIAL_BODY
                    R"(,"createdAt":"2025-01-31T12:00:00.5Z"})",
                    false},
        DecodeCase {"DateAsNumber",
                    R"({"schemaVersion":2,)" CREDENTIAL_BODY R"(,"createdAt":760000000})", false},
        DecodeCase {
            "MissingApiKey",
            R"({"schemaVersion":2,"apiUrl":"u","workspaceId":"w","createdAt":"2025-01-31T12:00:00Z"})",
            false},
        DecodeCase {"VersionAsText",
                    R"({"schemaVersion":"2",)" CREDENTIAL_BODY
                    R"(,"createdAt":"2025-01-31T12:00:00Z"})",
                    false},
        DecodeCase {"FractionalVersion",
                    R"({"schemaVersion":2.5,)" CREDENTIAL_BODY
                    R"(,"createdAt":"2025-01-31T12:00:00Z"})",
                    false},
        DecodeCase {"ClientAsNumber",
                    R"({"schemaVersion":2,)" CREDENTIAL_BODY
                    R"(,"client":7,"createdAt":"2025-01-31T12:00:00Z"})",
                    false},
        DecodeCase {"Array", R"([1,2])", false}, DecodeCase {"Empty", "", false},
        DecodeCase {"NotJson", "apiKey=k", false}),
    [](const testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

TEST(WorkspaceCredentialTest, EncodesCamelCaseKeysWholeSecondsAndLeavesOutAbsentFields)
{
    WorkspaceCredential credential;
    credential.apiKey = QStringLiteral("key");
    credential.apiUrl = QStringLiteral("https://api.example");
    credential.workspaceId = QStringLiteral("ws_1");
    // The offset of 7200 seconds is two hours, so 14:00:00.250 here has to be written as
    // 12:00:00Z: moved to UTC, with the 250 ms dropped.
    credential.createdAt
        = QDateTime(QDate(2025, 1, 31), QTime(14, 0, 0, 250), Qt::OffsetFromUTC, 7200);

    const QJsonObject object = QJsonDocument::fromJson(credential.toJson()).object();
    // QJsonObject gives its keys in sorted order, so the expected list is alphabetical. `client`
    // and `keyId` were not set and must not appear, not even as null.
    EXPECT_EQ(object.keys(),
              (QStringList {"apiKey", "apiUrl", "createdAt", "schemaVersion", "workspaceId"}));
    EXPECT_EQ(object.value("createdAt").toString(), "2025-01-31T12:00:00Z");
    EXPECT_EQ(object.value("schemaVersion").toInt(), 2);

    // Encoding keeps whole seconds, so the round trip needs a time without milliseconds to compare
    // equal afterwards.
    credential.createdAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    // Setting an optional field here sends it through both directions, which the first half of the
    // test did not do.
    credential.client = QStringLiteral("claude-desktop");
    const auto decoded = WorkspaceCredential::fromJson(credential.toJson());
    // This must stop the test on failure, because std::get throws when the variant holds the other
    // alternative.
    ASSERT_TRUE(std::holds_alternative<WorkspaceCredential>(decoded));
    EXPECT_EQ(std::get<WorkspaceCredential>(decoded), credential);
}

} // namespace

} // namespace workspace_credential_test
