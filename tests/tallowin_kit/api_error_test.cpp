/*
 * Checks how an API failure is built, worded for a person and compared. One table pairs ready-made
 * errors with the sentence and suggestion they give. A second sends a status and a raw body
 * through APIErrorBody::fromJson and APIError::from, then compares the resulting error. The plain
 * tests cover the cleaning of server messages, isUnauthorized and inequality. The cases change no
 * shared state, so their order doesn't matter.
 */
#include "tallowin_kit/api_error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace api_error_test {

using TallowinKit::APIError;
using TallowinKit::APIErrorBody;

struct ErrorTextCase
{
    // GoogleTest makes this part of the test's name, so it must be unique within the table and
    // hold no spaces or punctuation.
    const char *name;
    APIError error;
    QString text;
    // Empty means no suggestion at all, not an empty string. The request ID "unknown" counts as
    // having none: a server error with "req_4" suggests "Request ID: req_4", the same kind with
    // "unknown" suggests nothing.
    std::optional<QString> suggestion;
};

class APIErrorTexts : public ::testing::TestWithParam<ErrorTextCase>
{
};

TEST_P(APIErrorTexts, TextAndSuggestion)
{
    // A forbidden error shows its code only when that adds something: "owner_only" appears in
    // brackets, while "forbidden" leaves the plain sentence.
    EXPECT_EQ(GetParam().error.errorDescription(), GetParam().text);
    EXPECT_EQ(GetParam().error.recoverySuggestion(), GetParam().suggestion);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(APIError, APIErrorTexts, ::testing::Values(
    ErrorTextCase{"Unauthorized", APIError::unauthorized("unknown"), "Your session has expired. Sign in again.", std::nullopt},
    ErrorTextCase{"ForbiddenPlain", APIError::forbidden("forbidden", "req_1"), "You don't have permission to do that.", "Request ID: req_1"},
    ErrorTextCase{"ForbiddenWithCode", APIError::forbidden("owner_only", "unknown"), "You don't have permission to do that (owner_only).", std::nullopt},
    ErrorTextCase{"NotFound", APIError::notFound("req_2"), "That item no longer exists.", "Request ID: req_2"},
    ErrorTextCase{"RateLimited", APIError::rateLimited("req_3"), QString::fromUtf8("Too many requests — wait a moment and try again."), "Request ID: req_3"},
    ErrorTextCase{"Server", APIError::server("boom", "It broke.", "req_4"), "It broke.", "Request ID: req_4"},
    ErrorTextCase{"ServerUnknownId", APIError::server("transport", "Network error.", "unknown"), "Network error.", std::nullopt},
    ErrorTextCase{"Offline", APIError::offline(), "You appear to be offline. Check your connection and try again.", std::nullopt},
    ErrorTextCase{"TimedOut", APIError::timedOut(), "You appear to be offline. Check your connection and try again.", std::nullopt},
    ErrorTextCase{"Decoding", APIError::decoding(), "The server sent a response this version couldn't read.", std::nullopt},
    ErrorTextCase{"Cancelled", APIError::cancelled(), "The request was cancelled.", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// A hostile server's words reach the person as one plain line of a sane length, as the
// program's own client shows them.
TEST(APIErrorTest, AServerMessageIsShownPlainAndCut)
{
    // The escape character becomes a space, the direction controls U+202E, U+2066 and U+2069
    // vanish without one, CR and LF together become a single space, and the trailing U+0085 leaves
    // nothing behind.
    const QString hostile
        = QStringLiteral("Denied\x1b[31m red\u202Egnp.exe\u2066x\u2069\r\nnext\u0085");
    EXPECT_EQ(APIError::server("bad", hostile, "req_1").errorDescription(),
              QStringLiteral("Denied [31m redgnp.exex next"));
    // The cut text is 500 UTF-16 units including the ellipsis, so 499 letters of the 204800
    // survive.
    const QString shown
        = APIError::server("bad", QString(200 * 1024, QLatin1Char('a')) + hostile, "req_1")
              .errorDescription();
    EXPECT_EQ(shown.size(), 500);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026")));
}

struct StatusCase
{
    const char *name;
    int status;
    QByteArray body;
    APIError error;
};

class APIErrorFromStatus : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(APIErrorFromStatus, MapsStatusAndBody)
{
    // An empty body parses to a null document, whose object() is an empty object, so a missing
    // body needs no branch here.
    const auto body = APIErrorBody::fromJson(QJsonDocument::fromJson(GetParam().body).object());
    // A body counts only when it has both an error and a request ID. With "meta" absent or empty,
    // the code "c" and message "m" are dropped too, and the server_error defaults are used.
    EXPECT_EQ(APIError::from(GetParam().status, body), GetParam().error);
}

// The code, message and request ID differ, so a mapping that mixes them up fails.
const QByteArray fullBody = R"({"error":{"code":"c","message":"m"},"meta":{"request_id":"r"}})";

// clang-format off
INSTANTIATE_TEST_SUITE_P(APIError, APIErrorFromStatus, ::testing::Values(
    StatusCase{"Unauthorized", 401, fullBody, APIError::unauthorized("r")},
    StatusCase{"ForbiddenWithBody", 403, fullBody, APIError::forbidden("c", "r")},
    StatusCase{"ForbiddenWithoutBody", 403, "", APIError::forbidden("forbidden", "unknown")},
    StatusCase{"NotFound", 404, "", APIError::notFound("unknown")},
    StatusCase{"RateLimited", 429, fullBody, APIError::rateLimited("r")},
    StatusCase{"ServerFull", 500, fullBody, APIError::server("c", "m", "r")},
    StatusCase{"ErrorWithoutMeta", 500, R"({"error":{"code":"c","message":"m"}})", APIError::server("server_error", "Request failed.", "unknown")},
    StatusCase{"MetaWithoutRequestId", 502, R"({"error":{"code":"c","message":"m"},"meta":{}})", APIError::server("server_error", "Request failed.", "unknown")},
    StatusCase{"Redirect", 302, "", APIError::server("server_error", "Request failed.", "unknown")}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(APIErrorTest, OnlyUnauthorizedIsUnauthorized)
{
    EXPECT_TRUE(APIError::unauthorized("x").isUnauthorized());
    EXPECT_FALSE(APIError::forbidden("x", "y").isUnauthorized());
    // The request ID takes part in equality, so the tables above check it too.
    EXPECT_NE(APIError::notFound("a"), APIError::notFound("b"));
}

} // namespace api_error_test
