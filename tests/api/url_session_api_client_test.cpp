/*
 * Sends real HTTP requests from the API client to a local server with scripted faults, then checks
 * both the APIError that comes back and what the server received. The fixture shares one server,
 * network manager, token source and manual clock with the clients a test makes. Time-outs are
 * reached by advancing that clock, not by waiting. Tests that must act during a request start it
 * with startTask and wait until the server or the clock shows it under way. The last tests cover
 * the choice of base URL and the publishable key.
 */
#include "api/api_envelope.h"
#include "api/url_session_api_client.h"
#include "flood_server.h"
#include "foundation/application_info.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "scripted_tokens.h"
#include "tallowin_kit/network_reply.h"
#include "task_runner.h"

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace url_session_api_client_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

using WorkspaceList = APIEnvelope<QList<WorkspaceDTO>>;

class URLSessionAPIClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use cloud
        // without checking it.
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        cloud->state().createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id);
    }

    // An empty base stands for the local server's URL. A test that needs a client with an empty
    // URL has to construct it directly, as aRefusedBaseURLSendsNothing does.
    URLSessionAPIClient makeClient(QUrl base = {})
    {
        return URLSessionAPIClient(base.isEmpty() ? cloud->baseUrl() : base, network, tokens,
                                   clock);
    }

    // Unwraps runTask's outer optional, so it suits requests that end without further help from
    // the test. Those that need a clock step or a cancellation midway go through startTask.
    APIResult<WorkspaceList> listWorkspaces(URLSessionAPIClient &client)
    {
        return *runTask(client.request<WorkspaceList>(APIRequest::get("/api/workspaces")));
    }

    // Declared first and so destroyed last: the network manager and its connections go before the
    // server they lead to.
    std::unique_ptr<LocalCloudServer> cloud;
    QNetworkAccessManager network;
    // Starts with a token the server accepts; tests that want a 401 put "expired" in its place.
    ScriptedTokens tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
};

TEST_F(URLSessionAPIClientTest, decodesTheEnvelopeWithTheBearerTokenAndJsonContentType)
{
    URLSessionAPIClient client = makeClient();
    const APIResult<WorkspaceList> result = listWorkspaces(client);
    ASSERT_TRUE(result) << result.error().errorDescription().toStdString();
    ASSERT_EQ(result->data.size(), 1);
    EXPECT_EQ(result->data[0].name, "Alpha");
    EXPECT_FALSE(result->meta.requestId.isEmpty());
    const auto &sent = cloud->received().last();
    EXPECT_EQ(sent.header("authorization"), "Bearer tmp-grantab");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_FALSE(sent.headers.contains("accept"));
}

TEST_F(URLSessionAPIClientTest, absolutePathReplacesTheBasePathAndKeepsItsQuery)
{
    QUrl base = cloud->baseUrl();
    base.setPath("/some/prefix/");
    URLSessionAPIClient client = makeClient(base);
    runTask(client.getData("/api/workspaces?limit=5&cursor=a%2Fb"));
    // Compares the raw target. The base's /some/prefix/ is gone, and %2F is still encoded:
    // decoded, the cursor would read a/b and no longer be what the caller passed.
    EXPECT_EQ(cloud->received().last().target, "/api/workspaces?limit=5&cursor=a%2Fb");
}

TEST_F(URLSessionAPIClientTest, relativePathResolvesUnderTheRootOfAPathlessBase)
{
    // This base ends at the port, so the path needs a slash put before it; plain joining would run
    // "api" into the port number.
    URLSessionAPIClient client = makeClient();
    const auto result = *runTask(client.getData("api/workspaces"));
    EXPECT_TRUE(result);
    EXPECT_EQ(cloud->received().last().path, "/api/workspaces");
}

TEST_F(URLSessionAPIClientTest, withoutATokenTheRequestGoesOutWithoutAuthorization)
{
    tokens.setToken(std::nullopt);
    URLSessionAPIClient client = makeClient();
    const APIResult<WorkspaceList> result = listWorkspaces(client);
    // A missing token does not stop the client from sending. The request reaches the server once
    // and the caller sees Unauthorized.
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 1);
    EXPECT_FALSE(cloud->received().first().headers.contains("authorization"));
    EXPECT_EQ(result.error().kind(), APIError::Kind::Unauthorized);
}

TEST_F(URLSessionAPIClientTest, anExtraAuthorizationHeaderIsDroppedInAnyCase)
{
    URLSessionAPIClient client = makeClient();
    APIRequest request = APIRequest::get("/api/workspaces");
    // Header names are case-insensitive in HTTP, so the odd spelling must be caught too. X-Trace
    // shows that other extra headers still pass.
    request.headers = {{"AuThOrIzAtIoN", "Bearer stolen"}, {"X-Trace", "7"}};
    EXPECT_TRUE(*runTask(client.request<WorkspaceList>(request)));
    EXPECT_EQ(cloud->received().last().header("authorization"), "Bearer tmp-grantab");
    EXPECT_EQ(cloud->received().last().header("x-trace"), "7");
}

TEST_F(URLSessionAPIClientTest, a401IsRefreshedOnceAndRepeatedWithTheSameBody)
{
    tokens.setToken("expired");
    // The path taken is a POST with "expired", a 401, one refresh, then the same POST with the new
    // token.
    tokens.scriptRefresh(TokenRefreshResult::refreshed(LocalCloudServer::developmentToken));
    URLSessionAPIClient client = makeClient();
    const auto result = *runTask(client.request<APIEnvelope<WorkspaceDTO>>(
        APIRequest::withJson(HTTPMethod::Post, "/api/workspaces", {{"name", "Beta"}})));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->data.name, "Beta");
    ASSERT_EQ(cloud->countReceived("POST", "/api/workspaces"), 2);
    // Entries 0 and 1 are the two attempts. A body used up by the first send would leave the
    // second one empty.
    EXPECT_EQ(cloud->received()[0].body, cloud->received()[1].body);
    EXPECT_EQ(cloud->received()[1].header("authorization"), "Bearer tmp-grantab");
    EXPECT_EQ(tokens.refreshCalls, 1);
    EXPECT_EQ(tokens.unauthorizedCalls, 0);
}

TEST_F(URLSessionAPIClientTest, aSecond401EndsUnauthorizedWithItsRequestIdAndNoThirdAttempt)
{
    tokens.setToken("expired");
    tokens.scriptRefresh(TokenRefreshResult::refreshed("still-bad"));
    URLSessionAPIClient client = makeClient();
    const APIResult<WorkspaceList> result = listWorkspaces(client);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), APIError::Kind::Unauthorized);
    // Each reply has its own request ID; the one reported belongs to the second 401, the reply
    // that ended the request.
    EXPECT_EQ(result.error().requestId(), cloud->received().last().requestId);
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 2);
    EXPECT_EQ(tokens.refreshCalls, 1);
    // The provider is not told of this second refusal, unlike in the no_token_signs_out row below,
    // where the count is 1.
    EXPECT_EQ(tokens.unauthorizedCalls, 0);
}

TEST_F(URLSessionAPIClientTest, a401RefreshedThenA404GivesTheSecondRepliesNotFound)
{
    tokens.setToken("expired");
    tokens.scriptRefresh(TokenRefreshResult::refreshed(LocalCloudServer::developmentToken));
    URLSessionAPIClient client = makeClient();
    const auto result = *runTask(
        client.request<APIEnvelope<WorkspaceDTO>>(APIRequest::get("/api/workspaces/nope")));
    // Compares the whole error, so keeping either the kind or the request ID of the first reply's
    // 401 would fail.
    EXPECT_EQ(result.error(), APIError::notFound(cloud->received().last().requestId));
}

// A refresh that brings no new token, with the error the caller must then see and how often the
// token provider must be told that the session is unauthorized.
struct RefreshOutcomeCase
{
    const char *name;
    TokenRefreshResult refresh;
    APIError expected;
    int unauthorizedCalls;
};

void PrintTo(const RefreshOutcomeCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefreshOutcome
    : public URLSessionAPIClientTest
    , public testing::WithParamInterface<RefreshOutcomeCase>
{
};

TEST_P(RefreshOutcome, endsTheRequestWithoutRepeatingIt)
{
    tokens.setToken("expired");
    tokens.scriptRefresh(GetParam().refresh);
    URLSessionAPIClient client = makeClient();
    const APIResult<WorkspaceList> result = listWorkspaces(client);
    EXPECT_EQ(result.error(), GetParam().expected);
    EXPECT_EQ(tokens.unauthorizedCalls, GetParam().unauthorizedCalls);
    // With no new token a repeat would meet the same 401, so the server must see one request.
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 1);
}

// The request ID is "unknown" although the server did answer: this error stems from the failed
// refresh, not from the 401 reply. An unreachable refresh reports offline and leaves the provider
// untold, so a lost connection does not sign the user out.
INSTANTIATE_TEST_SUITE_P(
    Table, RefreshOutcome,
    testing::Values(RefreshOutcomeCase {"no_token_signs_out", TokenRefreshResult::noToken(),
                                        APIError::unauthorized("unknown"), 1},
                    RefreshOutcomeCase {"unreachable_is_offline", TokenRefreshResult::unreachable(),
                                        APIError::offline(), 0}),
    [](const testing::TestParamInfo<RefreshOutcomeCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(URLSessionAPIClientTest, aStaticKeyIsNeverRefreshed)
{
    // Uses the fixed-key provider instead of the scripted one. The outcome equals that of a
    // refresh without a token: "unknown" as the request ID and a single request.
    StaticTokenProvider key("tlw_not_a_key");
    URLSessionAPIClient client(cloud->baseUrl(), network, key, clock);
    const APIResult<WorkspaceList> result = listWorkspaces(client);
    EXPECT_EQ(result.error(), APIError::unauthorized("unknown"));
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 1);
}

TEST_F(URLSessionAPIClientTest, withoutTheRetryFlagA401IsAnyOtherError)
{
    tokens.setToken("expired");
    URLSessionAPIClient client = makeClient();
    APIRequest request = APIRequest::get("/api/workspaces");
    request.retryOnUnauthorized = false;
    const auto result = *runTask(client.request<WorkspaceList>(request));
    // Here the error carries the 401 reply's own request ID, not "unknown", because no refresh
    // stood between the reply and the caller.
    EXPECT_EQ(result.error(), APIError::unauthorized(cloud->received().last().requestId));
    EXPECT_EQ(tokens.refreshCalls, 0);
}

// One server fault with the error expected from it, down to the texts a user reads.
struct ServerBehaviourCase
{
    const char *name;
    Fault fault;
    APIError::Kind kind;
    QString code;
    QString description;
    // True where the error must quote the ID the server gave the request; false where there must
    // be no recovery suggestion at all.
    bool requestIdFromServer;
};

void PrintTo(const ServerBehaviourCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServerBehaviour
    : public URLSessionAPIClientTest
    , public testing::WithParamInterface<ServerBehaviourCase>
{
};

TEST_P(ServerBehaviour, producesTheMatchingErrorWithItsTexts)
{
    const ServerBehaviourCase &c = GetParam();
    cloud->faults().add(c.fault);
    // Needed by the 401 row: a refresh without a token ends the request there, where a new token
    // would repeat it.
    tokens.scriptRefresh(TokenRefreshResult::noToken());
    URLSessionAPIClient client = makeClient();
    const APIResult<WorkspaceList> result = listWorkspaces(client);
    ASSERT_FALSE(result);
    const APIError &error = result.error();
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.errorDescription(), c.description);
    if (c.requestIdFromServer) {
        const QString requestId = cloud->received().last().requestId;
        EXPECT_EQ(error.requestId(), requestId);
        EXPECT_EQ(error.recoverySuggestion(), "Request ID: " + requestId);
    } else {
        EXPECT_EQ(error.recoverySuggestion(), std::nullopt);
    }
}

// Bare replies carry no error body, so the code falls back to "forbidden" or "server_error" and
// the text to a general one. An HTML body on a 502 is treated the same way. For 404 and 429 the
// server's own message gives way to a fixed text, while a 503 with a body shows "Back soon." as
// sent. An empty 204 is a decoding error here because a typed request needs an envelope. The 401
// row has no request ID, since its error comes from the refresh.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerBehaviour,
    testing::Values(
        ServerBehaviourCase {"forbidden_with_code", Fault::status(403, "insufficient_role", "No."),
                             APIError::Kind::Forbidden, "insufficient_role",
                             "You don't have permission to do that (insufficient_role).", true},
        ServerBehaviourCase {"forbidden_bare", Fault::bareStatus(403), APIError::Kind::Forbidden,
                             "forbidden", "You don't have permission to do that.", false},
        ServerBehaviourCase {"not_found", Fault::status(404, "not_found", "Gone."),
                             APIError::Kind::NotFound, "", "That item no longer exists.", true},
        ServerBehaviourCase {
            "rate_limited", Fault::status(429, "slow_down", "Wait."), APIError::Kind::RateLimited,
            "", QString::fromUtf8("Too many requests \u2014 wait a moment and try again."), true},
        ServerBehaviourCase {"server_error_with_body",
                             Fault::status(503, "maintenance", "Back soon."),
                             APIError::Kind::Server, "maintenance", "Back soon.", true},
        ServerBehaviourCase {"server_error_without_body", Fault::bareStatus(500),
                             APIError::Kind::Server, "server_error", "Request failed.", false},
        ServerBehaviourCase {"server_error_unreadable_body",
                             Fault::bareStatus(502, "<html>bad gateway</html>"),
                             APIError::Kind::Server, "server_error", "Request failed.", false},
        ServerBehaviourCase {"empty_success", Fault::emptySuccess(204), APIError::Kind::Decoding,
                             "", "The server sent a response this version of Dizuri couldn't read.",
                             false},
        ServerBehaviourCase {
            "malformed_envelope", Fault::malformedEnvelope(), APIError::Kind::Decoding, "",
            "The server sent a response this version of Dizuri couldn't read.", false},
        ServerBehaviourCase {
            "unauthorized_with_body", Fault::status(401, "unauthorized", "Expired."),
            APIError::Kind::Unauthorized, "", "Your session has expired. Sign in again.", false},
        ServerBehaviourCase {
            "connection_dropped", Fault::drop().times(3), // the network layer resends once
            APIError::Kind::Offline, "",
            "You appear to be offline. Check your connection and try again.", false}),
    [](const testing::TestParamInfo<ServerBehaviourCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(URLSessionAPIClientTest, getDataAcceptsAnEmptySuccessAndSendsNoContentType)
{
    // The same fault is a decoding error in the table above. getData hands back the bytes
    // undecoded, so an empty body is a valid result.
    cloud->faults().add(Fault::emptySuccess(204));
    URLSessionAPIClient client = makeClient();
    const auto result = *runTask(client.getData("/api/workspaces"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isEmpty());
    // Differs from the typed request, which sends application/json even with a GET.
    EXPECT_FALSE(cloud->received().last().headers.contains("content-type"));
}

TEST_F(URLSessionAPIClientTest, aReplySlowerThanTheTimeoutIsATimeOut)
{
    cloud->faults().add(Fault::delayed(60s));
    URLSessionAPIClient client = makeClient();
    auto outcome = TestSupport::startTask(client.getData("/api/workspaces"));
    // Waits until the request has reached the server, so the clock moves while a reply is awaited.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", "/api/workspaces") == 1; }));
    // Stops one millisecond short of the limit. The event loop then runs for a while, so that a
    // time-out firing too early would show before the last millisecond is added.
    clock.advance(URLSessionAPIClient::defaultTimeout - 1ms);
    TestSupport::processEventsFor(20ms);
    EXPECT_FALSE(outcome->has_value());
    clock.advance(1ms);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }));
    // A time-out shares the Offline kind with a lost connection; isTimeOut() is what tells a
    // caller the two apart.
    const APIError error = (*outcome)->error();
    EXPECT_EQ(error, APIError::timedOut());
    EXPECT_TRUE(error.isTimeOut());
    EXPECT_EQ(error.kind(), APIError::Kind::Offline) << "still offline to a reader of the kind";
}

// A quit's cut-off: the request a peer holds ends as cancelled at once, and a later one ends so
// without leaving this computer.
TEST_F(URLSessionAPIClientTest, afterEndRequestsNoRequestWaitsOnThePeer)
{
    // Shared by the fault and the test, so the reply stays held until the test opens the gate.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces"));
    URLSessionAPIClient client = makeClient();
    auto held = TestSupport::startTask(client.getData("/api/workspaces"));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", "/api/workspaces") == 1; }));

    // The gate is still shut here, so the end of the held request cannot come from a reply.
    client.endRequests();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return held->has_value(); }));
    EXPECT_EQ((*held)->error(), APIError::cancelled());
    // The same client is used again: endRequests also covers requests made after it, not just
    // those already running.
    const APIResult<WorkspaceList> later = listWorkspaces(client);
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error(), APIError::cancelled());
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 1) << "the later one never left";
    // Opened after the last check, so the held reply can play no part in the results.
    gate->open();
}

// ---- a hostile server ----

TEST_F(URLSessionAPIClientTest, aRedirectIsAServerErrorAndTheTokenNeverLeaves)
{
    // A second server as the redirect's target. Its record of received requests would show a
    // followed redirect, with or without the token.
    const auto elsewhere = LocalCloudServer::start();
    ASSERT_TRUE(elsewhere);
    // The location is absolute, as a relative one would resolve back to the first server and prove
    // nothing about the second.
    cloud->faults().add(
        Fault::redirect(elsewhere->baseUrl().resolved(QUrl("/api/workspaces")).toEncoded()));
    URLSessionAPIClient client = makeClient();
    const APIResult<WorkspaceList> result = listWorkspaces(client);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), APIError::Kind::Server);
    EXPECT_TRUE(elsewhere->received().isEmpty());
}

TEST_F(URLSessionAPIClientTest, aBodyCutShortIsOfflineNotPartialData)
{
    // getData returns raw bytes, so a caller could not tell a shortened body from a whole one; the
    // break has to come back as an error.
    cloud->faults().add(Fault::truncate());
    URLSessionAPIClient client = makeClient();
    const auto result = *runTask(client.getData("/api/workspaces"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), APIError::offline());
}

TEST_F(URLSessionAPIClientTest, aBodyStillDrippingAtTheDeadlineIsATimeOut)
{
    cloud->faults().add(Fault::drip(50ms));
    URLSessionAPIClient client = makeClient();
    auto outcome = TestSupport::startTask(client.getData("/api/workspaces"));
    // One sleeper means the deadline is set on the clock. Advancing before that would let the
    // deadline count from the later time, and the test would wait in vain.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() == 1; }));
    TestSupport::processEventsFor(120ms); // the head and the first bytes have come
    // The limit covers the whole transfer. Bytes are still coming in at this point, so a limit on
    // idle time alone would not end the request.
    clock.advance(URLSessionAPIClient::defaultTimeout);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }));
    EXPECT_EQ((*outcome)->error(), APIError::timedOut());
}

TEST_F(URLSessionAPIClientTest, aBodyPastTheCapFailsAsTooLarge)
{
    // One byte over the cap is enough to fail.
    cloud->faults().add(Fault::oversize(TallowinKit::InputLimits::maxBodyBytes + 1));
    URLSessionAPIClient client = makeClient();
    const auto result = *runTask(client.getData("/api/workspaces"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), APIError::tooLarge());
}

// A chunked body announces no length: the client takes in little more than the cap before it
// gives up, however much the server offers.
TEST_F(URLSessionAPIClientTest, anEndlessChunkedBodyIsRefusedWithinTheCap)
{
    // Offers 1 GiB, so far above the limit checked below that a client reading to the end could
    // not pass.
    TestSupport::FloodServer flood(1024LL * 1024 * 1024);
    URLSessionAPIClient client = makeClient(flood.baseUrl());
    const auto outcome = TestSupport::startTask(client.getData("/api/workspaces"));
    flood.holdTheReaderOnce();
    // Real data has to flow before the cap is reached, hence the longer wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }, 60s));
    const auto &result = **outcome;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), APIError::tooLarge());
    // Counts what the server sent, not what the client read. The extra 16 MiB leaves room for
    // bytes already in buffers between the two when the client gives up.
    EXPECT_LT(flood.bytesSent(), TallowinKit::InputLimits::maxBodyBytes + 16 * 1024 * 1024);
}

TEST_F(URLSessionAPIClientTest, cancellingARunningRequestGivesCancelled)
{
    cloud->faults().add(Fault::delayed(60s));
    URLSessionAPIClient client = makeClient();
    auto cancellation = TallowinKit::Cancellation::create();
    auto outcome = TestSupport::startTask(client.getData("/api/workspaces", true, cancellation));
    // Cancelling only after the server has the request makes this a running one, not one stopped
    // before it was sent.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", "/api/workspaces") == 1; }));
    cancellation->cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }));
    EXPECT_EQ((*outcome)->error(), APIError::cancelled());
}

// The manager deletes its replies when it goes: a request still waiting ends at once, so
// neither its frame nor its handlers outlive it.
TEST_F(URLSessionAPIClientTest, aRequestStillWaitingWhenItsManagerGoesEndsCancelled)
{
    cloud->faults().add(Fault::delayed(60s));
    // A manager of the test's own, because the fixture's lives until after the test body and could
    // not be destroyed midway.
    auto manager = std::make_unique<QNetworkAccessManager>();
    auto client = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), *manager, tokens, clock);
    auto cancellation = TallowinKit::Cancellation::create();
    APIRequest request = APIRequest::withJson(HTTPMethod::Post, "/api/workspaces", {});
    request.cancellation = cancellation;
    auto outcome = TestSupport::startTask(client->send(std::move(request)));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("POST", "/api/workspaces") == 1; }));
    // The client goes first because it was built on the manager. The started task is still waiting
    // at this point and must get through both steps.
    client.reset();
    manager.reset();
    // Checked without waitUntil: the task has to be resumed inside manager.reset() itself.
    ASSERT_TRUE(outcome->has_value()) << "resumed by the reply's end, with no event loop turn";
    EXPECT_EQ((*outcome)->error(), APIError::cancelled());
    cancellation->cancel(); // its handler went too: nothing is left to run
}

TEST_F(URLSessionAPIClientTest, anUnreachableServerIsOffline)
{
    // Listening without a port number makes the system pick a free one. Closing the probe leaves a
    // port number on which nothing listens, so the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    URLSessionAPIClient client
        = makeClient(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
    const APIResult<WorkspaceList> result = listWorkspaces(client);
    EXPECT_EQ(result.error(), APIError::offline());
}

TEST_F(URLSessionAPIClientTest, anUnresolvablePathFailsBeforeAnythingIsSent)
{
    URLSessionAPIClient client = makeClient();
    // The bracket of the IPv6 address is not closed, so no valid URL comes of it. The caller gets
    // a decoding error, and the server's empty record shows that nothing was sent.
    const auto result = *runTask(client.getData("http://[::1"));
    EXPECT_EQ(result.error(), APIError::decoding());
    EXPECT_TRUE(cloud->received().isEmpty());
}

// No configured value means the key is absent. An empty expected text means the value was refused
// and no URL is left to use.
struct BaseURLCase
{
    const char *name;
    std::optional<QString> configured;
    QString expected;
};

void PrintTo(const BaseURLCase &c, std::ostream *os)
{
    *os << c.name;
}

class DefaultBaseURL : public testing::TestWithParam<BaseURLCase>
{
};

TEST_P(DefaultBaseURL, usesTheConfiguredURLOnlyWhenItParsesAndNeverFallsBackFromABadOne)
{
    const BaseURLCase &c = GetParam();
    // Answers for the base URL key alone, so a lookup under another name would find nothing and
    // give the built-in URL. The case is captured by value, which keeps the lookup independent of
    // the parameter's lifetime.
    ApplicationInfo info(QString(), [c](const QString &key) -> std::optional<QString> {
        if (key == ApplicationInfo::apiBaseURLKey)
            return c.configured;
        return std::nullopt;
    });
    EXPECT_EQ(URLSessionAPIClient::defaultBaseURL(info).toString(), c.expected);
}

// Absent and empty both mean not configured and give the built-in URL; a bad value gives an empty
// URL, so a mistyped setting does not quietly lead to the built-in server. "localhost:8080" is
// refused although it parses: "localhost" is read as the scheme and "8080" as the path. Parsing
// alone is therefore not enough, and the scheme must be checked too, as the ftp row also shows.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultBaseURL,
    testing::Values(
        BaseURLCase {"absent", std::nullopt, URLSessionAPIClient::builtInBaseURL().toString()},
        BaseURLCase {"empty", QString(), URLSessionAPIClient::builtInBaseURL().toString()},
        BaseURLCase {"garbage_refused", "http://exa mple.com", QString()},
        BaseURLCase {"no_scheme_refused", "127.0.0.1:8080", QString()},
        BaseURLCase {"host_as_scheme_refused", "localhost:8080", QString()},
        BaseURLCase {"other_scheme_refused", "ftp://127.0.0.1", QString()},
        BaseURLCase {"local", "http://127.0.0.1:8787", "http://127.0.0.1:8787"}),
    [](const testing::TestParamInfo<BaseURLCase> &info) { return std::string(info.param.name); });

TEST_F(URLSessionAPIClientTest, aRefusedBaseURLSendsNothing)
{
    // Built directly because makeClient would replace the empty URL with the local server's. Even
    // an absolute path cannot make up for a base without a host, and the error is the one an
    // unresolvable path gives.
    URLSessionAPIClient client(QUrl(), network, tokens, clock);
    const auto result = *runTask(client.getData("/api/workspaces"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), APIError::decoding());
    EXPECT_TRUE(cloud->received().isEmpty());
}

TEST(AuthPublishableKey, isReturnedAsStoredUnlessEmpty)
{
    // Gives the same answer for whatever key is asked, so these checks do not depend on the key's
    // name.
    auto infoWith = [](std::optional<QString> key) {
        return ApplicationInfo(QString(), [key](const QString &) { return key; });
    };
    EXPECT_EQ(URLSessionAPIClient::authPublishableKey(infoWith(QString())), std::nullopt);
    EXPECT_EQ(URLSessionAPIClient::authPublishableKey(infoWith(std::nullopt)), std::nullopt);
    // The spaces stay: the value is not trimmed, and only a missing or empty one counts as none.
    EXPECT_EQ(URLSessionAPIClient::authPublishableKey(infoWith(" pk_test ")), " pk_test ");
}

} // namespace

} // namespace url_session_api_client_test
