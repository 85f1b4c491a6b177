// The hosted-authentication client against the stand-in of the service's Frontend API on
// 127.0.0.1, with its client token in the real Secret Service.
#include "api/auth/frontend_api_auth_client.h"
#include "flood_server.h"
#include "hostile_numbers.h"
#include "keyring_test_support.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "tallowin_kit/network_reply.h"
#include "tallowin_kit/text_rules.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace frontend_api_auth_client_test {

using namespace std::chrono_literals;
using HostedAuth::AuthError;
using HostedAuth::SignInStatus;
using HostedAuth::SignUpStatus;
using LocalCloud::AuthAccount;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;
using Outcome = HostedAuthClient::TokenResult::Outcome;
using Event = HostedAuthClient::EventKind;

namespace {

struct KeyCase
{
    const char *name;
    QString key;
    // None means the key has to be refused.
    std::optional<QString> origin;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeyDecoding : public testing::TestWithParam<KeyCase>
{
};

// Builds a key in the form the decoder expects: a prefix, then the base64 of the host with a
// dollar at its end. The caller passes both parts whole, so a row can leave out the dollar or use
// a foreign prefix.
QString keyOf(const QByteArray &prefix, const QByteArray &hostAndDollar)
{
    return QString::fromLatin1(prefix + hostAndDollar.toBase64());
}

TEST_P(KeyDecoding, namesTheFrontendApiOrigin)
{
    const std::optional<QUrl> origin = FrontendApi::originFromPublishableKey(GetParam().key);
    if (!GetParam().origin) {
        // The message opens the optional, which is fine because gtest builds it only when the
        // check fails, and then there is a value.
        EXPECT_EQ(origin, std::nullopt) << origin->toString().toStdString();
        return;
    }
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->toString(), *GetParam().origin);
}

// A loopback host gets http and keeps its port, other hosts get https, and blanks around the key
// are ignored. The 11 bytes of "ab.example$" encode with one "=" of padding, which must not upset
// the decoding. After the prefix there has to be base64 of a bare host with the closing dollar; a
// path or a user name refuses the key.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyDecoding,
    testing::Values(
        KeyCase {"test_key", keyOf("pk_test_", "clerk.example.com$"), "https://clerk.example.com"},
        KeyCase {"live_key", keyOf("pk_live_", "clerk.tallowin.com$"),
                 "https://clerk.tallowin.com"},
        KeyCase {"padded_base64", keyOf("pk_test_", "ab.example$"), "https://ab.example"},
        KeyCase {"loopback_is_http", keyOf("pk_test_", "127.0.0.1:4000$"), "http://127.0.0.1:4000"},
        KeyCase {"localhost_is_http", keyOf("pk_test_", "localhost:9$"), "http://localhost:9"},
        KeyCase {"surrounding_blanks", "  " + keyOf("pk_test_", "a.example$") + "\n",
                 "https://a.example"},
        KeyCase {"no_trailing_dollar", keyOf("pk_test_", "clerk.example.com"), std::nullopt},
        KeyCase {"unknown_prefix", keyOf("sk_test_", "clerk.example.com$"), std::nullopt},
        KeyCase {"not_base64", "pk_test_***", std::nullopt},
        KeyCase {"too_short", "pk_test_x", std::nullopt},
        KeyCase {"prefix_only", "pk_test_", std::nullopt}, KeyCase {"empty", "", std::nullopt},
        KeyCase {"with_a_path", keyOf("pk_test_", "a.example/x$"), std::nullopt},
        KeyCase {"with_credentials", keyOf("pk_test_", "me@a.example$"), std::nullopt}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// The client over the stand-in, its clock shared with the stand-in's.
class FrontendApiClient : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        AuthAccount ann;
        ann.email = QStringLiteral("ann@example.com");
        ann.password = QStringLiteral("correct horse");
        annId = cloud->auth().addAccount(ann).id;
    }

    // Makes a client that has not been loaded. Its callbacks refer to the fixture, so it must not
    // outlive the test. Calling this twice in one test gives two clients over the same keyring, as
    // after a restart of the program.
    std::unique_ptr<FrontendApiAuthClient> makeClient()
    {
        FrontendApiAuthClient::Configuration configuration {
            cloud->publishableKey(), service, QUrl(QStringLiteral("com.tallowin.test://callback"))};
        auto client = std::make_unique<FrontendApiAuthClient>(
            configuration, network, keyring, clock, clock, [this](const QUrl &url) {
                // Records the page instead of starting a browser, and the true below tells the
                // client that it was opened.
                opened.append(url);
                return true;
            });
        // Connected before anything is loaded, so events sent during loading are recorded too. The
        // client is also the context object, which ends the connection along with it.
        QObject::connect(client.get(), &HostedAuthClient::authEvent, client.get(),
                         [this](HostedAuthClient::EventKind kind) { events.append(kind); });
        return client;
    }

    std::unique_ptr<FrontendApiAuthClient> loadedClient()
    {
        auto client = makeClient();
        client->load();
        // load() returns before the work is done; the replies arrive while this wait turns the
        // event loop.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return client->isLoaded(); }));
        return client;
    }

    HostedAuthClient::SignIn signInWithPassword(FrontendApiAuthClient &client)
    {
        const auto created = runTask(client.createSignIn(QStringLiteral("ann@example.com")));
        // The first check is for what runTask returns, the second for the service's answer inside
        // it. ASSERT macros return without a value, so a helper that returns one has to make do
        // with EXPECT.
        EXPECT_TRUE(created && *created);
        const auto done
            = runTask(client.attemptPassword(created->value(), QStringLiteral("correct horse")));
        EXPECT_TRUE(done && *done);
        return done->value();
    }

    // Follows the provider's page as a browser would, up to the redirect back to the program.
    QUrl followInBrowser(const QUrl &page)
    {
        QNetworkReply *reply = network.get(QNetworkRequest(page));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
        // The redirect is read and not followed, because the test passes it to the client itself.
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 303);
        return QUrl::fromEncoded(reply->rawHeader("Location"));
    }

    // Runs a browser step: the client opens the page, the test follows it and hands the redirect
    // back as the program's other copy would.
    std::optional<HostedAuthClient::Result<HostedAuth::TransferResult>>
    browserSignIn(FrontendApiAuthClient &client, const QString &provider)
    {
        // Owned jointly with the coroutine, which still has a place for its result if this
        // function returns early below.
        auto outcome = std::make_shared<
            std::optional<HostedAuthClient::Result<HostedAuth::TransferResult>>>();
        // Started without waiting, since the sign-in can't finish until the code below has played
        // the browser's part.
        [](FrontendApiAuthClient &c, HostedAuth::SocialProvider p,
           decltype(outcome) out) -> QCoro::Task<> {
            out->emplace(co_await c.signInWithProvider(p));
        }(client, *HostedAuth::socialProviderFor(QStringLiteral("oauth_") + provider), outcome);
        // No page means that the browser step never began. The caller sees none, which it can tell
        // from a sign-in that ran and failed.
        if (!TestSupport::waitUntil([&] { return !opened.isEmpty(); }))
            return std::nullopt;
        EXPECT_TRUE(client.isWaitingForBrowser());
        // Taking the page off the list matters: a later browser step in the same test then waits
        // for its own page and doesn't find this one.
        client.handleRedirect(followInBrowser(opened.takeLast()));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }));
        return *outcome;
    }

    // Uses the token on the cloud's own API and not on the sign-in service, so a 200 shows that
    // the cloud accepts what the client was given.
    int workspaceListStatus(const QString &token)
    {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(QStringLiteral("/api/workspaces"))));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = network.get(request);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Asks with the default options, which allow a cached token, so two calls in a row may return
    // the same one.
    QString tokenNow(FrontendApiAuthClient &client)
    {
        const auto result = runTask(client.sessionToken(HostedAuthClient::TokenOptions {}));
        EXPECT_TRUE(result);
        EXPECT_EQ(result->outcome, Outcome::Token);
        return result->token;
    }

    TestSupport::ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    QNetworkAccessManager network;
    // Belongs to the fixture and not to a client, so a sign-in can survive the client that made
    // it.
    Keyring keyring = privateTestKeyring();
    const QString service = QStringLiteral("com.tallowin.test");
    QString annId;
    // Pages the client asked to have opened, in order; a test that waits for a browser step
    // watches this list.
    QList<QUrl> opened;
    QList<HostedAuthClient::EventKind> events;
};

TEST_F(FrontendApiClient, loadsAsANativeClientAndKeepsTheRotatedTokenInTheKeyring)
{
    auto client = loadedClient();
    EXPECT_FALSE(client->currentUser());
    ASSERT_TRUE(client->instanceSettings());
    EXPECT_TRUE(client->instanceSettings()->prefersPassword());
    EXPECT_EQ(client->instanceSettings()->socialConnections.keys(),
              QStringList({"oauth_github", "oauth_google"}));
    EXPECT_EQ(cloud->countReceived("POST", QStringLiteral("/v1/client")), 1) << "none was stored";

    const QByteArray first = keyring.find(service, FrontendApiAuthClient::clientTokenAccount)
                                 .data.value_or(QByteArray());
    EXPECT_EQ(first, cloud->auth().lastClientToken().toUtf8());
    // The request serves only to get another reply, which brings a new client token. The client
    // has to store it at once, or the keyring would keep one that has been replaced.
    runTask(client->createSignIn(QStringLiteral("ann@example.com")));
    const QByteArray rotated = keyring.find(service, FrontendApiAuthClient::clientTokenAccount)
                                   .data.value_or(QByteArray());
    EXPECT_NE(rotated, first);
    EXPECT_EQ(rotated, cloud->auth().lastClientToken().toUtf8());

    // The native flag has to be on every request, not just the first, and each POST sends its
    // fields as a form.
    for (const LocalCloud::HttpRequest &request : cloud->received()) {
        EXPECT_EQ(request.queryValue("_is_native"), "1") << request.path.toStdString();
        if (request.method == "POST")
            EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    }
    // The sign-in went out with the token the previous reply handed over.
    EXPECT_EQ(cloud->received().last().header("authorization"), first);
}

TEST_F(FrontendApiClient, clearingItsKeyringItemsForgetsTheClientToo)
{
    auto client = loadedClient();
    ASSERT_EQ(keyring.find(service, FrontendApiAuthClient::clientTokenAccount).status, 0);
    // A second item under the same service. The clearing goes by service and not by account, so
    // this one has to disappear as well.
    ASSERT_EQ(keyring.add(service, "other-account", "item", "x"), 0);

    // Two copies of the token have to go, the one in the keyring and the one the client keeps in
    // memory. The next request shows whether the second is gone.
    client->clearKeychainItems();
    EXPECT_EQ(keyring.find(service, FrontendApiAuthClient::clientTokenAccount).status,
              KeyringStatus::itemNotFound);
    EXPECT_EQ(keyring.find(service, "other-account").status, KeyringStatus::itemNotFound);
    runTask(client->createSignIn(QStringLiteral("ann@example.com")));
    EXPECT_TRUE(cloud->received().last().header("authorization").isEmpty())
        << "the forgotten token is not sent again";
}

TEST_F(FrontendApiClient, aPasswordSignInGivesTheUserAndABearerTheCloudAccepts)
{
    auto client = loadedClient();
    const auto created = runTask(client->createSignIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(created && *created);
    EXPECT_EQ((*created)->status.kind, SignInStatus::Kind::NeedsFirstFactor);
    EXPECT_EQ((*created)->identifier, QStringLiteral("ann@example.com"));
    ASSERT_TRUE((*created)->supportedFirstFactors);
    // The order is the service's own, and the email code comes second after the password.
    ASSERT_EQ((*created)->supportedFirstFactors->size(), 2);
    EXPECT_EQ((*created)->supportedFirstFactors->at(1).strategy.kind(),
              HostedAuth::Strategy::Kind::EmailCode);
    EXPECT_EQ((*created)->supportedFirstFactors->at(1).safeIdentifier, "ann@example.com");

    // A wrong password doesn't use up the attempt: the same one is tried again below with the
    // right password.
    const auto wrong = runTask(client->attemptPassword(created->value(), QStringLiteral("nope")));
    ASSERT_TRUE(wrong && !*wrong);
    EXPECT_EQ(wrong->error().kind(), AuthError::Kind::Service);
    EXPECT_EQ(wrong->error().code(), "form_password_incorrect");
    EXPECT_EQ(wrong->error().description(),
              "Password is incorrect. Try again, or use another method.");
    // A refused password must leave no user behind, not even for a moment that the interface could
    // show.
    EXPECT_FALSE(client->currentUser());

    // A password travels as typed: blanks and form characters included.
    const auto done
        = runTask(client->attemptPassword(created->value(), QStringLiteral("correct horse")));
    ASSERT_TRUE(done && *done);
    EXPECT_EQ((*done)->status.kind, SignInStatus::Kind::Complete);
    ASSERT_TRUE((*done)->createdSessionId);
    ASSERT_TRUE(client->currentUser());
    EXPECT_EQ(client->currentUser()->id, annId);
    EXPECT_EQ(client->currentUser()->primaryEmailAddress, "ann@example.com");
    EXPECT_TRUE(events.contains(Event::SignInCompleted));
    EXPECT_EQ(events.last(), Event::SignInCompleted) << "the user is there when it is told";
    // The finished sign-in names the session it created, and that session is made the active one
    // before a token is asked for.
    ASSERT_TRUE(runTask(client->activateSession(*(*done)->createdSessionId)));

    const QString token = tokenNow(*client);
    EXPECT_EQ(workspaceListStatus(token), 200);
    // Exactly one token was issued, so neither signing in nor activating the session fetched
    // another unnoticed.
    EXPECT_EQ(cloud->auth().issuedSessionTokens(), QStringList {token});
    // The stand-in's hook: a token it expires is refused from then on.
    cloud->auth().expireSessionTokens();
    EXPECT_EQ(workspaceListStatus(token), 401);
}

TEST_F(FrontendApiClient, aSessionTokenIsRenewedWithinTenSecondsOfItsExpiry)
{
    auto client = loadedClient();
    signInWithPassword(*client);
    const QString first = tokenNow(*client);
    clock.advance(49s); // 11 s left of its 60
    EXPECT_EQ(tokenNow(*client), first);
    clock.advance(1s); // 10 s left
    // The margin includes its edge: with 11 seconds left the cached token is still given out, with
    // exactly 10 it is replaced.
    const QString renewed = tokenNow(*client);
    EXPECT_NE(renewed, first);
    EXPECT_EQ(cloud->auth().issuedSessionTokens().size(), 2);
    // The first token is now 61 seconds old and past its end, while the renewed one has 49 seconds
    // left.
    clock.advance(11s);
    EXPECT_EQ(workspaceListStatus(first), 401) << "past its exp the cloud refuses it";
    EXPECT_EQ(workspaceListStatus(renewed), 200);

    // Without the cache a token is fetched whatever is cached.
    HostedAuthClient::TokenOptions fresh;
    // The renewed token is far from its expiry, so it is this option alone that causes the fetch
    // below.
    fresh.allowCachedToken = false;
    const auto uncached = runTask(client->sessionToken(fresh));
    EXPECT_NE(uncached->token, renewed);
}

TEST_F(FrontendApiClient, aSecondClientObjectRestoresTheUserAndSignOutEndsTheSession)
{
    QString sessionId;
    {
        // The inner block destroys this client before the next one is made, so only the keyring
        // can carry the sign-in across.
        auto first = loadedClient();
        sessionId = *signInWithPassword(*first).createdSessionId;
    }
    auto second = loadedClient();
    ASSERT_TRUE(second->currentUser()) << "restored from the client token in the keyring";
    EXPECT_EQ(second->currentUser()->id, annId);
    // Still the one creation from the first load: the second client picked up the existing one.
    EXPECT_EQ(cloud->countReceived("POST", QStringLiteral("/v1/client")), 1);
    const QString token = tokenNow(*second);

    // Drops what the sign-in and the loading reported, so the list compared below holds the events
    // of the sign-out alone.
    events.clear();
    EXPECT_TRUE(*runTask(second->signOut()));
    EXPECT_EQ(cloud->auth().sessionStatus(sessionId), "ended");
    EXPECT_FALSE(second->currentUser());
    EXPECT_EQ(events, QList<Event> {Event::SignedOut});
    // The token was fetched before the sign-out, yet it stops working with its session and doesn't
    // live on until it expires.
    EXPECT_EQ(workspaceListStatus(token), 401);
    // Being signed out is an outcome of its own, neither a refusal nor a failure.
    EXPECT_EQ(runTask(second->sessionToken({}))->outcome, Outcome::NoToken);
}

TEST_F(FrontendApiClient, refusalsByTheServiceStayApartFromTransportFailures)
{
    auto client = loadedClient();
    signInWithPassword(*client);
    HostedAuthClient::TokenOptions fresh;
    // A cached token would answer the call without a request, and the faults below would never be
    // met.
    fresh.allowCachedToken = false;
    cloud->faults().add(LocalCloud::Fault::status(401, "session_invalid", "gone"));
    EXPECT_EQ(runTask(client->sessionToken(fresh))->outcome, Outcome::RefusedByService);
    // An answer that does not come within the request time-out is a transport failure.
    cloud->faults().add(LocalCloud::Fault::delayed(1h));
    // This call has to run in the background: its end depends on the clock that the test moves
    // further down.
    auto late = std::make_shared<std::optional<HostedAuthClient::TokenResult>>();
    [](FrontendApiAuthClient &c, HostedAuthClient::TokenOptions o,
       decltype(late) out) -> QCoro::Task<> {
        out->emplace(co_await c.sessionToken(o));
    }(*client, fresh, late);
    // The time-out must already be waiting on the clock before it is moved. One that began
    // afterwards would count from the later time and not fire.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->received().size() > 0 && clock.pendingSleepers() > 0; }));
    clock.advance(FrontendApiAuthClient::requestTimeout);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return late->has_value(); }));
    EXPECT_EQ((*late)->outcome, Outcome::Failed);

    // A stand-in that is gone cannot be reached.
    cloud.reset();
    const auto unreachable = runTask(client->createSignIn(QStringLiteral("ann@example.com")));
    ASSERT_FALSE(*unreachable);
    // The same kind as a time-out would give, with a text that blames the connection and not the
    // user's entry.
    EXPECT_EQ(unreachable->error().kind(), AuthError::Kind::Transport);
    EXPECT_EQ(unreachable->error().description(),
              "Couldn't reach the sign-in service. Check your connection and try again.");
}

// A refusal whose body is still coming when the request times out failed on the way: it is not
// read as the service's answer.
TEST_F(FrontendApiClient, aRefusalTimedOutAfterItsHeadIsATransportFailure)
{
    auto client = loadedClient();
    const QString unknown = QStringLiteral("nobody@example.com");
    // Shows first what this request gives when the answer arrives whole, so the different kind
    // below can only come from the broken delivery.
    ASSERT_EQ(runTask(client->createSignIn(unknown))->error().kind(), AuthError::Kind::Service)
        << "the whole answer is a refusal";

    cloud->faults().add(LocalCloud::Fault::drip(1h).on("POST", "/v1/client/sign_ins"));
    // The request above is in the count already, so the wait below is for one more than this.
    const int asked = cloud->countReceived("POST", "/v1/client/sign_ins");
    // Runs on while the test moves the clock, which a plain runTask would not allow.
    const auto late = TestSupport::startTask(client->createSignIn(unknown));
    // Both conditions are needed: the request has to be on its way, and its time-out has to be
    // waiting on the clock.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return cloud->countReceived("POST", "/v1/client/sign_ins") == asked + 1
            && clock.pendingSleepers() > 0;
    }));
    TestSupport::processEventsFor(50ms); // the head arrives; the body never does
    clock.advance(FrontendApiAuthClient::requestTimeout);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return late->has_value(); }));
    ASSERT_FALSE(**late);
    EXPECT_EQ((**late).error().kind(), AuthError::Kind::Transport);
    EXPECT_EQ((**late).error().description(),
              "Couldn't reach the sign-in service. Check your connection and try again.");
}

// A chunked answer that never ends is refused once it passes the body cap, having taken in
// little more than that.
TEST_F(FrontendApiClient, anEndlessAnswerIsUnreadableWithinTheCap)
{
    TestSupport::FloodServer flood(1024LL * 1024 * 1024);
    // A key made for the flood server's port. Its host is a loopback address, so the client speaks
    // plain http to it. No browser step takes place here, so the redirect and the function that
    // opens pages are left empty.
    FrontendApiAuthClient client(
        {keyOf("pk_test_", "127.0.0.1:" + QByteArray::number(flood.baseUrl().port()) + "$"),
         service, QUrl()},
        network, keyring, clock, clock, {});
    const auto outcome
        = TestSupport::startTask(client.createSignIn(QStringLiteral("ann@example.com")));
    flood.holdTheReaderOnce();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }, 60s));
    const auto &refused = *outcome;
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error().kind(), AuthError::Kind::Transport);
    EXPECT_EQ(refused->error().description(),
              "The sign-in service sent an answer this app can't read.");
    // The count is taken at the sender, which runs ahead of the reader by whatever the sockets
    // hold. The 16 MiB leave room for that, while a client that read on without a limit would go
    // far beyond it.
    EXPECT_LT(flood.bytesSent(), TallowinKit::InputLimits::maxBodyBytes + 16 * 1024 * 1024);
}

// The service's refusal reaches the sign-in sheet as one plain line of a sane length: no escape
// sequence, direction override or line break of a hostile service's text survives.
TEST_F(FrontendApiClient, aRefusalIsShownPlainAndCut)
{
    auto client = loadedClient();
    // The letters come first and the harmful characters last, so the cut has to remove the whole
    // tail.
    const QString hostile = QString(200 * 1024, QLatin1Char('a'))
        + QStringLiteral("\x1b[2J\u202Etxt.exe\nSign in at evil.example");
    const QJsonObject body {{"errors",
                             QJsonArray {QJsonObject {{"code", "form_identifier_not_found"},
                                                      {"long_message", hostile}}}}};
    // Tied to this method and path, so that no other request of the client uses up the prepared
    // answer.
    cloud->faults().add(LocalCloud::Fault::reply(422, QJsonDocument(body).toJson())
                            .on("POST", "/v1/client/sign_ins"));
    const auto refused = runTask(client->createSignIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(refused);
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error().kind(), AuthError::Kind::Service);
    // The code comes through unchanged, since only the text meant for people is cleaned and cut.
    EXPECT_EQ(refused->error().code(), "form_identifier_not_found");
    const QString shown = refused->error().description();
    // The ellipsis counts towards the limit: the shown text has exactly the greatest length, with
    // the mark as its last character.
    EXPECT_EQ(shown.size(), TallowinKit::TextRules::maxShownMessageLength);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026")));
    for (const QChar refusedChar : {QChar(0x1b), QChar(0x202E), QChar(u'\n')})
        EXPECT_FALSE(shown.contains(refusedChar));
    // In the long text the cut alone would explain the missing characters, so a short one shows
    // the cleaning itself. The escape character and the line break each become a space, and the
    // harmless "[1m" stays: "No", escape, "[1m", break, "way" reads "No [1m way". With no long
    // message in the answer, the short one is used.
    EXPECT_EQ(FrontendApi::serviceError(422, "{\"errors\":[{\"message\":\"No\\u001b[1m\\nway\"}]}")
                  .description(),
              "No [1m way");
}

TEST_F(FrontendApiClient, aKeyThatDoesNotDecodeNeverLoads)
{
    FrontendApiAuthClient client({QStringLiteral("pk_test_x"), service, QUrl()}, network, keyring,
                                 clock, clock, [](const QUrl &) { return false; });
    client.load();
    // Something that must not happen can't be waited for, so the client just gets some time in
    // which it could wrongly load.
    TestSupport::processEventsFor(50ms);
    EXPECT_FALSE(client.isLoaded());
    EXPECT_EQ(client.origin(), std::nullopt);
    const auto refused = runTask(client.createSignIn(QStringLiteral("ann@example.com")));
    // The request fails inside the client, before anything is sent, so it is neither a refusal nor
    // a transport failure.
    EXPECT_EQ(refused->error().kind(), AuthError::Kind::Local);
    EXPECT_TRUE(cloud->received().isEmpty());
}

TEST_F(FrontendApiClient, aProviderSignInFollowsTheBrowserBackToASignedInUser)
{
    // The address the provider will report belongs to the account from SetUp, so this has to end
    // as a sign-in of that user.
    cloud->auth().setProviderAccount(QStringLiteral("github"), QStringLiteral("ann@example.com"));
    auto client = loadedClient();
    const auto outcome = browserSignIn(*client, QStringLiteral("github"));
    ASSERT_TRUE(outcome && *outcome);
    const auto *signIn = std::get_if<HostedAuth::SignIn>(&outcome->value());
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->status.kind, SignInStatus::Kind::Complete);
    EXPECT_EQ(client->currentUser()->id, annId);
    EXPECT_FALSE(client->isWaitingForBrowser());
    EXPECT_FALSE(cloud->received().last().queryValue("rotating_token_nonce").value_or("").isEmpty())
        << "the redirect's nonce reloaded the attempt";
}

TEST_F(FrontendApiClient, aProviderAccountWithoutAUserBecomesASignUp)
{
    // No account has this address, so the sign-in can't complete as one and is carried over into a
    // sign-up.
    cloud->auth().setProviderAccount(QStringLiteral("google"), QStringLiteral("new@example.com"));
    auto client = loadedClient();
    const auto outcome = browserSignIn(*client, QStringLiteral("google"));
    ASSERT_TRUE(outcome && *outcome);
    // The result holds either a sign-in or a sign-up, and which of the two it is tells the caller
    // what happened.
    const auto *signUp = std::get_if<HostedAuth::SignUp>(&outcome->value());
    ASSERT_NE(signUp, nullptr);
    EXPECT_EQ(signUp->status.kind, SignUpStatus::Kind::Complete);
    EXPECT_EQ(client->currentUser()->primaryEmailAddress, "new@example.com");
    EXPECT_EQ(events.last(), Event::SignUpCompleted);
    // The carry-over takes one request, so the new user isn't created twice.
    EXPECT_EQ(cloud->countReceived("POST", QStringLiteral("/v1/client/sign_ups")), 1);
}

TEST_F(FrontendApiClient, aCallbackActsOnlyOnItsOwnWaitingAttemptWithItsNonce)
{
    cloud->auth().setProviderAccount(QStringLiteral("github"), QStringLiteral("ann@example.com"));
    auto client = loadedClient();
    // Nothing waits: a callback is ignored without a request.
    const int before = cloud->received().size();
    client->handleRedirect(
        QUrl(QStringLiteral("com.tallowin.test://callback?rotating_token_nonce=x")));
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(cloud->received().size(), before);

    auto outcome
        = std::make_shared<std::optional<HostedAuthClient::Result<HostedAuth::TransferResult>>>();
    [](FrontendApiAuthClient &c, decltype(outcome) out) -> QCoro::Task<> {
        const HostedAuth::SocialProvider github {QStringLiteral("github"), "GitHub"};
        out->emplace(co_await c.signInWithProvider(github));
    }(*client, outcome);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !opened.isEmpty(); }));
    // Another scheme is not the redirect; it leaves the wait alone.
    client->handleRedirect(QUrl(QStringLiteral("tallowin://callback?rotating_token_nonce=x")));
    EXPECT_TRUE(client->isWaitingForBrowser());
    // A forged callback reloads this client's own attempt with its nonce: nobody signs in.
    followInBrowser(opened.last());
    // The session and the sign-in named here are invented too. The client must not take either
    // from a callback, because any program can open such an address.
    client->handleRedirect(
        QUrl(QStringLiteral("com.tallowin.test://callback?rotating_token_nonce=forged"
                            "&created_session_id=sess_1&sign_in=sia_other")));
    // The forged callback does end the wait, and with a result instead of an error: the attempt as
    // it stands, which still has no identifier and therefore no user.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }));
    ASSERT_TRUE(**outcome);
    const auto *signIn = std::get_if<HostedAuth::SignIn>(&(*outcome)->value());
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->status.kind, SignInStatus::Kind::NeedsIdentifier);
    EXPECT_FALSE(client->currentUser());
    EXPECT_TRUE(cloud->received().last().path.startsWith("/v1/client/sign_ins/sia_"));
}

struct BrowserEndCase
{
    const char *name;
    // What ends the wait from outside. It gets both the client and the clock, and each row uses
    // one of them.
    std::function<void(FrontendApiAuthClient &, TestSupport::ManualClock &)> end;
};

void PrintTo(const BrowserEndCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture is already a testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class BrowserEnd
    : public FrontendApiClient
    , public testing::WithParamInterface<BrowserEndCase>
{
};

TEST_P(BrowserEnd, endsAsTheUsersCancellation)
{
    auto client = loadedClient();
    auto outcome
        = std::make_shared<std::optional<HostedAuthClient::Result<HostedAuth::TransferResult>>>();
    // The sign-in waits in the background, since nothing in this test ever follows the page.
    [](FrontendApiAuthClient &c, decltype(outcome) out) -> QCoro::Task<> {
        const HostedAuth::SocialProvider google {QStringLiteral("google"), "Google"};
        out->emplace(co_await c.signInWithProvider(google));
    }(*client, outcome);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !opened.isEmpty(); }));
    // Opening the page alone doesn't settle anything; the wait is still on when the row's action
    // runs.
    EXPECT_FALSE(outcome->has_value());
    GetParam().end(*client, clock);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }));
    ASSERT_FALSE(**outcome);
    // Both ways of giving up look the same to the caller, who can close the step quietly and needs
    // no message for a time-out.
    EXPECT_TRUE((*outcome)->error().isUserCancellation());
    EXPECT_FALSE(client->isWaitingForBrowser());
}

// One row ends the wait by a direct call and the other by time alone, so a user who closes the
// browser and never comes back doesn't leave the client waiting forever.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserEnd,
    testing::Values(BrowserEndCase {"escape",
                                    [](FrontendApiAuthClient &c, TestSupport::ManualClock &) {
                                        c.cancelBrowserStep();
                                    }},
                    BrowserEndCase {"ten_minutes",
                                    [](FrontendApiAuthClient &, TestSupport::ManualClock &clock) {
                                        // Ten minutes pass on the manual clock only, and the
                                        // client gets no call at all.
                                        clock.advance(10min);
                                    }}),
    [](const testing::TestParamInfo<BrowserEndCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(FrontendApiClient, anEmailLinkOpenedInTheBrowserSignsTheClientIn)
{
    AuthAccount bea;
    bea.email = QStringLiteral("bea@example.com");
    // The link is the only factor of this account, so the first one offered below has to be it.
    bea.firstFactors = {QStringLiteral("email_link")};
    cloud->auth().addAccount(bea);
    auto client = loadedClient();
    const auto created = runTask(client->createSignIn(bea.email));
    const HostedAuth::Factor link = (*created)->supportedFirstFactors->first();
    ASSERT_EQ(link.strategy.kind(), HostedAuth::Strategy::Kind::EmailLink);
    // Asks the service to send the link. The call finishes once that is done and doesn't wait for
    // the link to be opened.
    ASSERT_TRUE(runTask(client->prepareEmailLink(created->value(), *link.emailAddressId)));
    EXPECT_FALSE(client->isWaitingForBrowser()) << "no browser step holds the sheet";

    const std::optional<QUrl> mailed = cloud->auth().lastEmailLink(bea.email);
    ASSERT_TRUE(mailed);
    // The redirect comes in by the same way as a provider's, although no browser step is open. The
    // prepared link is what makes the client accept it; with nothing under way a callback is
    // ignored.
    client->handleRedirect(followInBrowser(*mailed));
    // The redirect call itself returns nothing to wait on, so the user's arrival is the sign that
    // the attempt was reloaded.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return client->currentUser().has_value(); }));
    EXPECT_EQ(client->currentUser()->primaryEmailAddress, bea.email);
    EXPECT_EQ(events.last(), Event::SignInCompleted);
}

TEST_F(FrontendApiClient, noTokenIsEverLogged)
{
    // Static because Qt takes a plain function pointer as its handler: the lambda below can't
    // capture, so it can reach only a variable of this kind.
    static QStringList lines;
    // The list outlives the test, so a repeated run in the same process would otherwise start with
    // old lines.
    lines.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
              lines.append(message);
          });
    // Turns on all levels of the program's own categories; messages that are switched off by
    // default would otherwise escape the check.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tallowin.*=true"));
    cloud->auth().setProviderAccount(QStringLiteral("github"), QStringLiteral("ann@example.com"));
    auto client = loadedClient();
    signInWithPassword(*client);
    const QString sessionToken = tokenNow(*client);
    runTask(client->signOut());
    // Signing in once more by the browser puts a nonce and a fresh client token into play.
    browserSignIn(*client, QStringLiteral("github"));
    cloud->faults().add(LocalCloud::Fault::status(401, "session_invalid", "gone"));
    // Allows no cached token, so the request is really sent and meets the refusal, which puts the
    // error path's messages into the log too.
    runTask(client->sessionToken({std::nullopt, false, 10s}));
    // Put back before any check. No ASSERT may stand between the installing and this line, since
    // its early return would leave the handler in place for the tests that follow.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    // With no lines at all the loops below would pass without having compared anything.
    EXPECT_FALSE(lines.isEmpty());
    // Client tokens are replaced as the test goes on, and this is just the last. The earlier ones
    // are gathered from the request headers below.
    QStringList secrets = {sessionToken, cloud->auth().lastClientToken()};
    secrets.append(cloud->auth().issuedSessionTokens());
    for (const LocalCloud::HttpRequest &request : cloud->received()) {
        if (const auto nonce = request.queryValue("rotating_token_nonce"))
            secrets.append(*nonce);
        // An empty header must stay out of the list, because every line contains the empty string
        // and the check would fail for no reason.
        if (!request.header("authorization").isEmpty())
            secrets.append(QString::fromUtf8(request.header("authorization")));
    }
    for (const QString &line : std::as_const(lines)) {
        for (const QString &secret : std::as_const(secrets))
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

class TokenExpiries : public testing::TestWithParam<TestSupport::HostileNumber>
{
};

// An "exp" no date holds is no expiry: the token reads as one without a known expiry.
TEST_P(TokenExpiries, ANumberNoDateHoldsIsNoExpiry)
{
    // The number goes in as raw JSON text. Built through Qt's JSON classes it would first become a
    // double, and some spellings could not be written at all.
    const QByteArray payload
        = ("{\"exp\":" + GetParam().json + "}")
              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Only the middle of the three parts separated by dots carries the claim, encoded as tokens of
    // this form are: base64url without padding.
    EXPECT_FALSE(FrontendApi::tokenExpiry(QString::fromLatin1("e30." + payload + ".sig")));
}

// The values come from a shared list, so a number added there is tried here as well.
INSTANTIATE_TEST_SUITE_P(Hostile, TokenExpiries, testing::ValuesIn(TestSupport::hostileNumbers()),
                         TestSupport::hostileNumberName);

} // namespace

} // namespace frontend_api_auth_client_test
