/*
 * Runs the network API client against a local server and checks which value or APIError each call
 * ends with. The fixture starts a server for the test, scripts its next answers as faults, and
 * afterwards reads the requests it recorded, so a test can check both the outcome and what went
 * over the wire. Tokens come from a scripted provider that counts its calls. Calls are coroutines:
 * runTask drives one to its end, while startTask leaves it running so the test can cancel or
 * destroy something meanwhile. The client's time limit runs on a manual clock and passes only when
 * a test advances it.
 */
#include "flood_server.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "tallowin_kit/api_client.h"
#include "tallowin_kit/artifact_ref.h"
#include "tallowin_kit/network_reply.h"
#include "tallowin_kit/wire_records.h"
#include "task_runner.h"

#include <QNetworkAccessManager>
#include <QPoint>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace url_session_api_client_test {

using namespace TallowinKit;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

// Hands out a token, answers refreshes from a script, and counts what it was asked.
class ScriptedTokens final : public TokenProviding
{
public:
    // Reads the member at call time, so a token stored by refreshToken() is what the next attempt
    // sends.
    QCoro::Task<std::optional<QString>> currentToken() override
    {
        ++currentCalls;
        co_return token;
    }
    QCoro::Task<std::optional<QString>> refreshToken() override
    {
        ++refreshCalls;
        // Without a scripted answer the old token stays in place and the caller gets an empty
        // optional, which stands for a refresh that failed.
        if (refreshed)
            token = refreshed;
        co_return refreshed;
    }
    // Only counts. The refresh test expects zero here even though its call ends unauthorized.
    QCoro::Task<void> handleAuthExpired() override
    {
        ++expiredCalls;
        co_return;
    }

    // Starts as a token the server accepts, so a test that sets nothing is authorized.
    std::optional<QString> token = LocalCloudServer::developmentToken;
    // Once set, it answers each refresh, not just the first.
    std::optional<QString> refreshed;
    int currentCalls = 0;
    int refreshCalls = 0;
    int expiredCalls = 0;
};

using Workspaces = QList<WorkspaceDTO>;

class KitAPIClientTest : public ::testing::Test
{
protected:
    // A new server for each test keeps recorded requests and faults apart. The ASSERT comes before
    // the first use of the pointer, and a fatal failure in SetUp() also skips the test body. The
    // single workspace made here is the one the real route later returns.
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        cloud->state().createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id);
    }

    // An empty provider means the shared scripted tokens, an empty base the running server. The
    // server is asked for its URL only when the base is empty, so a test that has already reset
    // cloud must pass a base. The client gets a bare pointer to the fixture's network manager and
    // must not outlive the fixture.
    std::unique_ptr<URLSessionAPIClient> client(std::shared_ptr<TokenProviding> provider = {},
                                                QUrl base = {})
    {
        return std::make_unique<URLSessionAPIClient>(base.isEmpty() ? cloud->baseUrl() : base,
                                                     provider ? provider : tokens, &network, clock,
                                                     timeout);
    }

    // Faults are used up in the order they were added: two calls with times = 1 answer the first
    // and the second request. Once they are spent, the server's real route answers again.
    void script(int status, QByteArray body, int times = 1)
    {
        cloud->faults().add(
            Fault::bareStatus(status, std::move(body)).on("GET", "/api/workspaces").times(times));
    }

    // Counted on the manual clock, so these 5 s cost no real time.
    static constexpr std::chrono::milliseconds timeout = 5s;
    std::unique_ptr<LocalCloudServer> cloud;
    // Declared before the network manager and so destroyed after it: calls that end with the
    // manager still find their clock and the server standing.
    TestSupport::ManualClock clock;
    QNetworkAccessManager network;
    std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
};

// Code, message and request id all differ from the client's fallbacks, so each row shows which
// parts survive: a 403 keeps code and id, a 404 only the id, a 500 all three.
const QByteArray errorBody
    = R"({"error":{"code":"owner_only","message":"Owners only."},"meta":{"request_id":"req_77"}})";

struct ReplyCase
{
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits or underscores.
    const char *name;
    int status;
    QByteArray body;
    bool asEmpty; // decode as EmptyResponse, else as the workspace list
    // Empty means that the call must succeed.
    std::optional<APIError> error;
};

// Adds WithParamInterface to the existing fixture; TestWithParam would bring in a second
// ::testing::Test base.
class KitAPIClientReplies
    : public KitAPIClientTest
    , public ::testing::WithParamInterface<ReplyCase>
{
};

// EmptyResponse accepts zero bytes and a null data member, but a body that has no data member at
// all is a decoding error even for it. Meta may be absent or null, yet once present it needs a
// request_id. An error body counts only as a whole: with code "x" and message "y" but no meta, the
// 500 row expects the fallbacks server_error, "Request failed." and unknown, not x and y.
TEST_P(KitAPIClientReplies, MapsTheServerReply)
{
    const auto &c = GetParam();
    script(c.status, c.body);
    auto api = client();
    std::optional<APIError> error;
    // The two decoded types differ, so each branch reduces its result to an optional error that
    // stays empty on success.
    if (c.asEmpty) {
        auto result = *runTask(api->get<EmptyResponse>("/api/workspaces"));
        if (!result.ok())
            error = result.error();
    } else {
        auto result = *runTask(api->get<Workspaces>("/api/workspaces"));
        if (!result.ok())
            error = result.error();
    }
    EXPECT_EQ(error, c.error) << (error ? error->errorDescription().toStdString() : "success");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(KitAPIClient, KitAPIClientReplies, ::testing::Values(
    ReplyCase{"ZeroBytesAsEmpty", 204, "", true, std::nullopt},
    ReplyCase{"ZeroBytesAsList", 200, "", false, APIError::decoding()},
    ReplyCase{"DataNullAsEmpty", 200, R"({"data":null})", true, std::nullopt},
    ReplyCase{"NoData", 200, R"({"meta":{"request_id":"r"}})", true, APIError::decoding()},
    ReplyCase{"MetaNull", 200, R"({"data":[],"meta":null})", false, std::nullopt},
    ReplyCase{"MetaAbsent", 200, R"({"data":[]})", false, std::nullopt},
    ReplyCase{"MetaWithoutRequestId", 200, R"({"data":[],"meta":{"workspace_id":"w"}})", false, APIError::decoding()},
    ReplyCase{"BadRecord", 200, R"({"data":[{"id":"w"}]})", false, APIError::decoding()},
    ReplyCase{"ForbiddenWithBody", 403, errorBody, true, APIError::forbidden("owner_only", "req_77")},
    ReplyCase{"ForbiddenWithoutBody", 403, "", true, APIError::forbidden("forbidden", "unknown")},
    ReplyCase{"NotFound", 404, errorBody, true, APIError::notFound("req_77")},
    ReplyCase{"RateLimited", 429, "", true, APIError::rateLimited("unknown")},
    ReplyCase{"ServerFullBody", 500, errorBody, true, APIError::server("owner_only", "Owners only.", "req_77")},
    ReplyCase{"ServerErrorWithoutMeta", 500, R"({"error":{"code":"x","message":"y"}})", true, APIError::server("server_error", "Request failed.", "unknown")}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(KitAPIClientTest, DecodesARealRouteWithTheBearerToken)
{
    // No fault is scripted, so the server's own route checks the token and returns the workspace
    // from SetUp().
    auto result = *runTask(client()->get<Workspaces>("/api/workspaces"));
    ASSERT_TRUE(result.ok()) << result.error().errorDescription().toStdString();
    ASSERT_EQ(result.value().size(), 1);
    EXPECT_EQ(result.value()[0].name, "Alpha");
    const auto &sent = cloud->received().last();
    EXPECT_EQ(sent.header("authorization"), "Bearer tmp-grantab");
    // A GET has no body and so must not announce a content type.
    EXPECT_TRUE(sent.header("content-type").isEmpty());
}

// Traces one call: stale is refused, one refresh yields fresh, the resend is refused too, and the
// call ends there instead of refreshing again. Both refusals are scripted, so neither token has to
// be valid.
TEST_F(KitAPIClientTest, OneRefreshAndOneResendThenUnauthorizedWithTheSecondRequestId)
{
    tokens->token = "stale";
    tokens->refreshed = "fresh";
    // The first refusal has no body and would give the id unknown, so req_2 in the error can only
    // come from the second reply.
    script(401, "", 1);
    script(401,
           R"({"error":{"code":"unauthorized","message":"No."},"meta":{"request_id":"req_2"}})", 1);
    auto result = *runTask(client()->get<Workspaces>("/api/workspaces"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::unauthorized("req_2"));
    EXPECT_EQ(tokens->refreshCalls, 1);
    // A refresh that produced a token leaves handleAuthExpired() uncalled, although the call still
    // fails.
    EXPECT_EQ(tokens->expiredCalls, 0);
    // One read for each of the two attempts.
    EXPECT_EQ(tokens->currentCalls, 2);
    ASSERT_EQ(cloud->received().size(), 2);
    EXPECT_EQ(cloud->received()[0].header("authorization"), "Bearer stale");
    EXPECT_EQ(cloud->received()[1].header("authorization"), "Bearer fresh");
}

TEST_F(KitAPIClientTest, ARefreshedTokenResendsOnce)
{
    tokens->token = "stale";
    tokens->refreshed = LocalCloudServer::developmentToken;
    // Spent on the first request: the resend reaches the real route, which accepts the refreshed
    // token.
    script(401, "", 1);
    auto result = *runTask(client()->get<Workspaces>("/api/workspaces"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(cloud->received().size(), 2);
}

TEST_F(KitAPIClientTest, AStaticProviderEndsA401InOnExpired)
{
    int expired = 0;
    // The callback is a coroutine that captures by reference, so expired and the provider have to
    // last until the call has ended. Both are locals of the test body.
    auto provider
        = std::make_shared<StaticTokenProvider>(QString("key_wrong"), [&]() -> QCoro::Task<void> {
              ++expired;
              co_return;
          });
    // No 401 is scripted here; the server itself refuses the wrong key.
    auto result = *runTask(client(provider)->get<Workspaces>("/api/workspaces"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::unauthorized("unknown"));
    EXPECT_EQ(result.error().errorDescription(), "Your session has expired. Sign in again.");
    EXPECT_FALSE(result.error().recoverySuggestion());
    EXPECT_EQ(expired, 1);
    // With no refreshed token to try, nothing is resent.
    EXPECT_EQ(cloud->received().size(), 1);
}

TEST_F(KitAPIClientTest, NoTokenSendsNoAuthorization)
{
    tokens->token.reset();
    // The result is dropped on purpose: only the request that was sent matters here.
    runTask(client()->get<Workspaces>("/api/workspaces"));
    // contains() tells an absent header from one sent with an empty value.
    EXPECT_FALSE(cloud->received().first().headers.contains("authorization"));
}

TEST_F(KitAPIClientTest, AClosedPortIsOffline)
{
    // Copied before the server goes, because client() could no longer ask cloud for it. The port
    // was in use a moment ago and now has no listener.
    const QUrl base = cloud->baseUrl();
    cloud.reset();
    auto result = *runTask(client({}, base)->get<Workspaces>("/api/workspaces"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::offline());
}

// With the base path /edge/v2/, the rooted "/api/workspaces" is requested as is, while the
// relative "api/workspaces" becomes /edge/v2/api/workspaces. The base ends in a slash, which in
// URL resolution keeps its last segment.
TEST_F(KitAPIClientTest, ARootedPathReplacesTheBasePath)
{
    QUrl base = cloud->baseUrl();
    base.setPath("/edge/v2/");
    runTask(client({}, base)->get<Workspaces>("/api/workspaces"));
    runTask(client({}, base)->get<EmptyResponse>("api/workspaces"));
    ASSERT_EQ(cloud->received().size(), 2);
    EXPECT_EQ(cloud->received()[0].path, "/api/workspaces");
    EXPECT_EQ(cloud->received()[1].path, "/edge/v2/api/workspaces");
}

TEST_F(KitAPIClientTest, APathThatFormsNoURLSendsNothing)
{
    // The bracket opens an IPv6 host that is never closed, so no valid URL results. The call fails
    // with the same error as an undecodable body, but before a request goes out.
    auto result = *runTask(client()->get<Workspaces>("http://[::1"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::decoding());
    EXPECT_TRUE(cloud->received().isEmpty());
}

TEST_F(KitAPIClientTest, PostWritesJsonAndRefusesAnUnencodableBody)
{
    cloud->faults().add(
        Fault::bareStatus(200, R"({"data":{}})").on("POST", "/api/kit/echo").times(1));
    auto sent = *runTask(client()->post<EmptyResponse>("/api/kit/echo",
                                                       {{"name", "x"},
                                                        {"count", 2},
                                                        {"tags", QStringList {"a"}},
                                                        {"none", QVariant::fromValue(nullptr)}}));
    ASSERT_TRUE(sent.ok());
    ASSERT_EQ(cloud->received().size(), 1);
    EXPECT_EQ(cloud->received()[0].method, "POST");
    EXPECT_EQ(cloud->received()[0].header("content-type"), "application/json");
    // The null variant has to arrive as a JSON null, not as a missing member, and the number must
    // not turn into text.
    EXPECT_EQ(
        cloud->received()[0].jsonBody(),
        QJsonObject(
            {{"name", "x"}, {"count", 2}, {"tags", QJsonArray {"a"}}, {"none", QJsonValue::Null}}));

    const APIError encoding
        = APIError::server("encoding", "The request could not be encoded.", "unknown");
    // Three bodies that JSON cannot express: NaN, an infinity in a map within a list, and a Qt
    // value type. Qt's JSON writer turns non-finite numbers into null without an error, so the
    // client has to look for them itself, at any depth.
    for (const QVariantMap &body :
         {QVariantMap {{"n", std::nan("")}},
          QVariantMap {{"deep", QVariantList {QVariantMap {{"inf", INFINITY}}}}},
          QVariantMap {{"point", QPoint(1, 2)}}}) {
        auto refused = *runTask(client()->post<EmptyResponse>("/api/kit/echo", body));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), encoding);
        EXPECT_FALSE(refused.error().recoverySuggestion());
    }
    // Still the one request from the echo above: the refused bodies never reached the server.
    EXPECT_EQ(cloud->received().size(), 1);
}

TEST_F(KitAPIClientTest, FetchDataAndUploadUseTheirOwnShapes)
{
    // fetchData() hands over the body as it came; this one is not even JSON and has no data
    // envelope.
    cloud->faults().add(Fault::bareStatus(200, "raw bytes").on("GET", "/api/kit/blob").times(1));
    auto bytes = *runTask(client()->fetchData("/api/kit/blob"));
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value(), "raw bytes");

    // An upload mixes both shapes: the request carries the bare bytes under the given content
    // type, while the answer is decoded from the data envelope.
    cloud->faults().add(
        Fault::bareStatus(
            200,
            R"({"data":{"object_id":"obj_1","filename":"a.png","mime":"image/png","size_bytes":3,"kind":"image"}})")
            .on("POST", "/api/kit/upload")
            .times(1));
    auto uploaded = *runTask(client()->upload<ArtifactRef>("/api/kit/upload", "PNG", "image/png"));
    ASSERT_TRUE(uploaded.ok());
    EXPECT_EQ(cloud->received().last().header("content-type"), "image/png");
    EXPECT_EQ(cloud->received().last().body, "PNG");
}

TEST_F(KitAPIClientTest, CancellingEndsTheCallAsCancelled)
{
    // The server holds its answer for 5 s but runTask gets only 2 s, so the call can end in time
    // only through the cancellation.
    cloud->faults().add(Fault::delayed(5s).on("GET", "/api/workspaces"));
    auto cancellation = Cancellation::create();
    // The client is a temporary that is destroyed at the end of this statement, so the running
    // call has to manage without it.
    auto task = client()->get<Workspaces>("/api/workspaces", cancellation);
    // Waits for the request to arrive, so that the cancellation meets a call in flight and not one
    // that is yet to be sent.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !cloud->received().isEmpty(); }));
    cancellation->cancel();
    auto result = *runTask(std::move(task), 2s);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::cancelled());
}

// The manager deletes its replies when it goes: a call still waiting ends at once, so neither
// its frame nor its handlers outlive it.
TEST_F(KitAPIClientTest, ACallStillWaitingWhenItsManagerGoesEndsCancelled)
{
    cloud->faults().add(Fault::delayed(60s).on("GET", "/api/workspaces"));
    // A manager of the test's own, so it can be destroyed while the fixture stays whole.
    auto manager = std::make_unique<QNetworkAccessManager>();
    auto caller = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), tokens, manager.get(),
                                                        clock, timeout);
    auto cancellation = Cancellation::create();
    const auto outcome
        = TestSupport::startTask(caller->get<Workspaces>("/api/workspaces", cancellation));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !cloud->received().isEmpty(); }));
    // The client goes first, as it was given a bare pointer to the manager. The call goes on
    // without it until the manager deletes the reply.
    caller.reset();
    manager.reset();
    ASSERT_TRUE(outcome->has_value()) << "resumed by the reply's end, with no event loop turn";
    EXPECT_EQ((*outcome)->error(), APIError::cancelled());
    cancellation->cancel(); // its handler went too: nothing is left to run
}

namespace {

// Asks once more when its first call fails: a caller that starts a new request from the answer.
QCoro::Task<QStringList> askTwice(URLSessionAPIClient &caller)
{
    QStringList answers;
    // Both rounds run whatever the first answer was, so two answers are always collected.
    for (int round = 0; round < 2; ++round) {
        auto outcome = co_await caller.fetchData("/api/workspaces");
        answers << (outcome.ok() ? QStringLiteral("data") : outcome.error().errorDescription());
    }
    co_return answers;
}

} // namespace

// An owner ends its manager's waiting requests first thing in its destructor: the callers take
// their answer while everything they use still stands, and one that asks again is ended too.
TEST_F(KitAPIClientTest, EndingTheWaitingRepliesAnswersEveryCallerAtOnceAsCancelled)
{
    cloud->faults().add(Fault::delayed(60s).on("GET", "/api/workspaces"));
    // Kept in a local, unlike the temporaries elsewhere: askTwice() holds a reference to the
    // client and uses it again after its first wait.
    const auto caller = client();
    const auto answers = TestSupport::startTask(askTwice(*caller));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !cloud->received().isEmpty(); }));
    ASSERT_FALSE(answers->has_value());

    // Ending the first reply resumes askTwice() at once, and it starts its second request while
    // this function is still at work. A single pass over the replies found at the start would miss
    // that one and leave the task waiting.
    endWaitingReplies(network);

    ASSERT_TRUE(answers->has_value()) << "answered with no event loop turn";
    const QString cancelled = APIError::cancelled().errorDescription();
    EXPECT_EQ(**answers, QStringList({cancelled, cancelled}));
    // The replies must be gone already: one merely marked with deleteLater() would still be found
    // here, as no event loop has run.
    EXPECT_TRUE(network.findChildren<QNetworkReply *>().isEmpty());
}

// ---- a hostile server ----

TEST_F(KitAPIClientTest, ARedirectIsAServerErrorAndTheTokenNeverLeaves)
{
    // The second server is the witness: an empty request list there shows that the redirect was
    // not followed, with or without the token.
    const auto elsewhere = LocalCloudServer::start();
    ASSERT_TRUE(elsewhere);
    cloud->faults().add(
        Fault::redirect(elsewhere->baseUrl().resolved(QUrl("/api/workspaces")).toEncoded()));
    auto result = *runTask(client()->fetchData("/api/workspaces"));
    ASSERT_FALSE(result.ok());
    // Only the case is compared; the code and the message are left open.
    EXPECT_EQ(result.error().errorCase(), APIError::Case::Server);
    EXPECT_TRUE(elsewhere->received().isEmpty());
}

TEST_F(KitAPIClientTest, ABodyCutShortIsOffline)
{
    // A body that ends early is a transport failure. The bytes that did arrive must not be handed
    // over as a success.
    cloud->faults().add(Fault::truncate());
    auto result = *runTask(client()->fetchData("/api/workspaces"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::offline());
}

TEST_F(KitAPIClientTest, ABodyStillDrippingAtTheDeadlineIsOffline)
{
    cloud->faults().add(Fault::drip(50ms));
    auto task = client()->fetchData("/api/workspaces");
    // The deadline must be registered on the manual clock first; advancing earlier would not count
    // towards it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() == 1; }));
    TestSupport::processEventsFor(120ms); // the first bytes have come
    // Jumps the full 5 s while bytes are still trickling in: the limit covers the whole body, and
    // data that keeps coming does not extend it.
    clock.advance(timeout);
    auto result = *runTask(std::move(task), 2s);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::offline());
}

TEST_F(KitAPIClientTest, ABodyPastTheCapFailsAsTooLarge)
{
    // One byte past the cap is enough to be refused, and with an error of its own instead of
    // offline.
    cloud->faults().add(Fault::oversize(InputLimits::maxBodyBytes + 1));
    auto result = *runTask(client()->fetchData("/api/workspaces"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::tooLarge());
}

// A chunked body announces no length: the reply takes in no more than the cap before it gives
// up, however much the server offers.
TEST_F(KitAPIClientTest, AnEndlessChunkedBodyIsRefusedWithinTheCap)
{
    // Offers 1 GiB in total, so a client that read to the end would far exceed the bound checked
    // below.
    TestSupport::FloodServer flood(1024LL * 1024 * 1024);
    const auto api = client({}, flood.baseUrl());
    const auto outcome = TestSupport::startTask(api->fetchData("/api/workspaces"));
    flood.holdTheReaderOnce();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }, 60s));
    const auto &result = **outcome;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), APIError::tooLarge());
    // The 16 MiB on top of the cap leave room for bytes the server has sent but the client never
    // took in.
    EXPECT_LT(flood.bytesSent(), InputLimits::maxBodyBytes + 16 * 1024 * 1024);
}

TEST(KitAPIClientDefaults, OtherClientsDoNotFetchOrUpload)
{
    // Overrides sendRaw() alone, so what the calls below return comes from the base class:
    // fetchData() and upload() answer with an unsupported error, while get() works because it goes
    // through sendRaw() and decodes the envelope itself.
    class SendOnly final : public APIClient
    {
    public:
        QCoro::Task<APIResult<QByteArray>> sendRaw(HTTPMethod, QString, std::optional<QByteArray>,
                                                   CancellationToken) override
        {
            co_return QByteArray(R"({"data":null})");
        }
    } client;
    EXPECT_EQ(runTask(client.fetchData("/x"))->error(),
              APIError::server("unsupported", "fetchData not supported", "unknown"));
    EXPECT_EQ(runTask(client.upload<EmptyResponse>("/x", "b", "text/plain"))->error(),
              APIError::server("unsupported", "upload not supported", "unknown"));
    EXPECT_TRUE(runTask(client.get<EmptyResponse>("/x"))->ok());
    // The lookup is exact: lower-case patch is not recognised, and neither is PUT.
    EXPECT_EQ(httpMethodFromRawValue("PATCH"), HTTPMethod::Patch);
    EXPECT_FALSE(httpMethodFromRawValue("patch"));
    EXPECT_FALSE(httpMethodFromRawValue("PUT"));
}

} // namespace

} // namespace url_session_api_client_test
