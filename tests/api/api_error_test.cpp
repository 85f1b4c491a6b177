/*
 * Checks how failed requests become an APIError and what text a person then sees. One table maps
 * an HTTP status with an optional error body, another maps Qt's network errors, and both compare
 * the resulting kind or value with its texts. The remaining tests cover the fixed texts and the
 * cleaning and cutting of server messages, first through errorDescription and then directly on
 * TextRules::shownMessage.
 */
#include "api/api_error.h"
#include "tallowin_kit/text_rules.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace api_error_test {

namespace {

struct StatusCase
{
    const char *name;
    int status;
    std::optional<APIErrorBody> body;
    APIError expected;
    QString description;
    // Empty when there is no request id to show, which is the case for an error made without a
    // body.
    std::optional<QString> suggestion;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class APIErrorFromStatus : public testing::TestWithParam<StatusCase>
{
};

TEST_P(APIErrorFromStatus, mapsStatusAndBodyToCaseAndTexts)
{
    const StatusCase &c = GetParam();
    const APIError error = APIError::fromStatus(c.status, c.body);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(error.errorDescription(), c.description);
    EXPECT_EQ(error.recoverySuggestion(), c.suggestion);
}

// Its texts differ from the built-in ones, so a case shows which parts are used: 401 and 429 take
// only the request id, 403 takes the code as well, and 409 and 500 take the code, the message and
// the id.
const APIErrorBody roleBody {QStringLiteral("insufficient_role"), QStringLiteral("Owners only."),
                             QStringLiteral("r-17")};

// Without a body the request id becomes "unknown", and that word is not shown: the suggestion
// stays empty. In the same way a 403 without a body holds the code "forbidden" but leaves it out
// of the description, while insufficient_role is added in brackets.
INSTANTIATE_TEST_SUITE_P(
    Table, APIErrorFromStatus,
    testing::Values(
        StatusCase {"unauthorized_keeps_request_id", 401, roleBody, APIError::unauthorized("r-17"),
                    "Your session has expired. Sign in again.", "Request ID: r-17"},
        StatusCase {"forbidden_without_body", 403, std::nullopt,
                    APIError::forbidden("forbidden", "unknown"),
                    "You don't have permission to do that.", std::nullopt},
        StatusCase {
            "forbidden_with_code", 403, roleBody, APIError::forbidden("insufficient_role", "r-17"),
            "You don't have permission to do that (insufficient_role).", "Request ID: r-17"},
        StatusCase {"not_found", 404, std::nullopt, APIError::notFound(),
                    "That item no longer exists.", std::nullopt},
        StatusCase {"rate_limited", 429, roleBody, APIError::rateLimited("r-17"),
                    QString::fromUtf8("Too many requests \u2014 wait a moment and try again."),
                    "Request ID: r-17"},
        StatusCase {"teapot_without_body", 418, std::nullopt,
                    APIError::server("server_error", "Request failed.", "unknown"),
                    "Request failed.", std::nullopt},
        StatusCase {"conflict_with_body", 409, roleBody,
                    APIError::server("insufficient_role", "Owners only.", "r-17"), "Owners only.",
                    "Request ID: r-17"},
        StatusCase {"server_error_with_body", 500, roleBody,
                    APIError::server("insufficient_role", "Owners only.", "r-17"), "Owners only.",
                    "Request ID: r-17"}),
    [](const testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

struct TransportCase
{
    const char *name;
    QNetworkReply::NetworkError error;
    APIError::Kind kind;
};

void PrintTo(const TransportCase &c, std::ostream *os)
{
    *os << c.name;
}

class APIErrorFromTransport : public testing::TestWithParam<TransportCase>
{
};

TEST_P(APIErrorFromTransport, mapsConnectivityToOfflineAndTheRestToTransport)
{
    // No HTTP status exists at this point, so the kind is chosen from Qt's error code alone.
    const APIError error = APIError::fromTransport(GetParam().error);
    EXPECT_EQ(error.kind(), GetParam().kind);
    // Only the time-out is told apart from the other ways of being offline.
    EXPECT_EQ(error.isTimeOut(), GetParam().error == QNetworkReply::TimeoutError);
    // Runs for the TLS and proxy cases, which share one fixed code and message. Which of the two
    // happened cannot be told from the error afterwards.
    if (error.kind() == APIError::Kind::Server) {
        EXPECT_EQ(error, APIError::server("transport", "Network error.", "unknown"));
        EXPECT_EQ(error.errorDescription(), "Network error.");
    }
}

// A refused connection counts as offline, but one refused by a proxy does not. A code moved from
// one group to the other changes the advice a person gets, from checking the connection to a plain
// network error.
INSTANTIATE_TEST_SUITE_P(
    Table, APIErrorFromTransport,
    testing::Values(
        TransportCase {"cancelled", QNetworkReply::OperationCanceledError,
                       APIError::Kind::Cancelled},
        TransportCase {"timed_out", QNetworkReply::TimeoutError, APIError::Kind::Offline},
        TransportCase {"refused", QNetworkReply::ConnectionRefusedError, APIError::Kind::Offline},
        TransportCase {"connection_lost", QNetworkReply::RemoteHostClosedError,
                       APIError::Kind::Offline},
        TransportCase {"no_such_host", QNetworkReply::HostNotFoundError, APIError::Kind::Offline},
        TransportCase {"no_network", QNetworkReply::TemporaryNetworkFailureError,
                       APIError::Kind::Offline},
        TransportCase {"tls_failure", QNetworkReply::SslHandshakeFailedError,
                       APIError::Kind::Server},
        TransportCase {"proxy_refused", QNetworkReply::ProxyConnectionRefusedError,
                       APIError::Kind::Server}),
    [](const testing::TestParamInfo<TransportCase> &info) { return std::string(info.param.name); });

TEST(APIErrorTexts, offlineDecodingAndCancelledOfferNoRequestId)
{
    for (const APIError &error : {APIError::offline(), APIError::decoding(), APIError::cancelled()})
        EXPECT_EQ(error.recoverySuggestion(), std::nullopt);
    EXPECT_EQ(APIError::offline().errorDescription(),
              "You appear to be offline. Check your connection and try again.");
    EXPECT_EQ(APIError::decoding().errorDescription(),
              "The server sent a response this version of Dizuri couldn't read.");
    EXPECT_EQ(APIError::cancelled().errorDescription(), "The request was cancelled.");
}

// A hostile server's words reach the person as one plain line of a sane length.
TEST(APIErrorTexts, aServerMessageIsShownPlainAndCut)
{
    // The escape character becomes a space, but the visible rest of its sequence, [31m, stays. The
    // direction marks vanish without a space, which joins red and gnp.exe. The carriage return and
    // line feed together give one space, and the control character at the end leaves nothing
    // behind.
    QString hostile = QStringLiteral("Denied\x1b[31m red\u202Egnp.exe\u2066x\u2069\r\nnext\u0085");
    const APIError shortOne = APIError::server("bad", hostile);
    EXPECT_EQ(shortOne.errorDescription(), QStringLiteral("Denied [31m redgnp.exex next"));

    const APIError huge = APIError::server("bad", QString(200 * 1024, QLatin1Char('a')) + hostile);
    const QString shown = huge.errorDescription();
    // The ellipsis counts towards the limit: 499 letters and the one character that marks the cut.
    EXPECT_EQ(shown.size(), 500);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026")));
}

struct ShownCase
{
    const char *name;
    QString text;
    // Counted in whole characters, not in UTF-16 units, with the ellipsis included. Limit 4 turns
    // abcdef into abc and the ellipsis.
    qsizetype limit;
    QString shown;
};

class ShownMessageTest : public testing::TestWithParam<ShownCase>
{
};

TEST_P(ShownMessageTest, IsOnePlainLine)
{
    EXPECT_EQ(TallowinKit::TextRules::shownMessage(GetParam().text, GetParam().limit),
              GetParam().shown);
}

// The text of Controls is split after \x07 because a hex escape takes in every hex digit that
// follows, and the c would become part of it. In CutKeepsASurrogatePair, limit 2 leaves one rocket
// and the ellipsis, which is three UTF-16 units; a cut by units could split a pair in half.
INSTANTIATE_TEST_SUITE_P(
    Table, ShownMessageTest,
    testing::Values(ShownCase {"Plain", "Workspace is full.", 500, "Workspace is full."},
                    ShownCase {"Controls",
                               "a\tb\x07"
                               "c\x7f",
                               500, "a b c"},
                    ShownCase {"Bidi", "\u202Dx\u202Cy\u200F", 500, "xy"},
                    ShownCase {"CutByCharacters", "abcdef", 4, "abc\u2026"},
                    ShownCase {"CutKeepsASurrogatePair", "\U0001F680\U0001F680\U0001F680", 2,
                               "\U0001F680\u2026"},
                    ShownCase {"Empty", "", 500, ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace api_error_test
