// The relay client against the stand-in's relay socket on 127.0.0.1, on a manual clock.
#include "api/token_providing.h"
#include "debug_relay.h"
#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/relay/debug_relay_requests.h"
#include "diagnostics/relay/debug_relay_socket_client.h"
#include "diagnostics/relay/debug_relay_sources.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace debug_relay_client_test {

using LocalCloud::DebugRelayStandIn;
using LocalCloud::LocalCloudServer;
using TestSupport::processEventsFor;
using TestSupport::waitUntil;
using namespace std::chrono_literals;
using Ms = TallowinKit::Milliseconds;

namespace {

const QString sessionId
    = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

DebugEvent event(quint64 seq)
{
    DebugEvent e;
    e.seq = seq;
    e.at = QDateTime(QDate(2026, 1, 1), QTime(0, 0, int(seq % 60)), Qt::UTC);
    e.kind = DebugEventKind::Marker;
    e.text = QStringLiteral("moment %1").arg(seq);
    return e;
}

// Posts nothing: answers what it was asked, with its own event id.
class RecordingInjector final : public DebugInjector
{
public:
    QCoro::Task<DebugInjectResult> inject(DebugInjectRequest request) override
    {
        requests.append(request);
        co_return DebugInjectResult {
            .ok = true, .eventId = QStringLiteral("ev_1"), .asMode = request.asMode};
    }
    QList<DebugInjectRequest> requests;
};

// A session that is signed out: no token at all.
class NoTokens final : public TokenProviding
{
public:
    QCoro::Task<std::optional<QString>> currentToken() override { co_return std::nullopt; }
    QCoro::Task<TokenRefreshResult> refreshToken() override
    {
        co_return TokenRefreshResult::noToken();
    }
    QCoro::Task<> handleUnauthorized() override { co_return; }
};

class FakeSources final : public DebugRelaySources
{
public:
    QJsonValue snapshot() override
    {
        ++snapshots;
        return QJsonObject {{"probe", snapshots}};
    }
    QList<DebugEvent> events(quint64 since) override
    {
        QList<DebugEvent> after;
        for (const DebugEvent &e : buffered) {
            if (e.seq > since)
                after.append(e);
        }
        return after;
    }
    DebugInjector *injector() override { return attached; }
    QCoro::Task<QStringList> historyFrames(std::optional<QString> cid) override
    {
        co_return DebugRelayRequests::frames(cid, historyPayload,
                                             {.cid = cid,
                                              .what = QStringLiteral("history"),
                                              .name = QStringLiteral("take-x-history.json"),
                                              .capped = false,
                                              .events = 7});
    }

    int snapshots = 0;
    QList<DebugEvent> buffered;
    DebugInjector *attached = nullptr;
    QByteArray historyPayload = QByteArray(400000, 'x');
};

class DebugRelayClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
    }

    std::unique_ptr<DebugRelaySocketClient> makeClient(const QString &token
                                                       = LocalCloudServer::developmentToken)
    {
        tokens = std::make_unique<StaticTokenProvider>(token);
        DebugRelaySession session;
        session.sessionId = sessionId;
        session.pin = QStringLiteral("004217");
        session.baseURL = cloud->baseUrl().resolved(QUrl("/v1/"));
        session.onConnected = [this](bool on) { connected.append(on); };
        session.onViewers = [this](int n) { viewers.append(n); };
        return std::make_unique<DebugRelaySocketClient>(DebugRelaySocketClient::Around {
            session, *tokens, clock, sources, [this] { return nextDraw(); }});
    }

    double nextDraw()
    {
        // 2060 ms for a 2 s wait: told apart from the ticker's 2 s.
        if (draws.isEmpty())
            return 0.6;
        return draws.takeFirst();
    }

    DebugRelayStandIn &relay() { return cloud->state().area<DebugRelayStandIn>(); }
    QList<QJsonObject> framesOf(const QString &t) { return relay().framesOfKind(sessionId, t); }
    bool isUp(DebugRelaySocketClient &client)
    {
        return waitUntil([&] { return client.isArmed() && relay().openCount(sessionId) == 1; });
    }
    // The reconnect waits asked of the clock, in order, without the periodic ones.
    QList<Ms> reconnectWaits() const
    {
        QList<Ms> waits = clock.sleepRequests();
        for (Ms periodic :
             {Ms(DebugRelaySocketClient::handshakeTimeout), Ms(DebugRelaySocketClient::statePeriod),
              Ms(DebugRelaySocketClient::pingPeriod), Ms(DebugRelaySocketClient::pongTimeout)})
            waits.removeAll(periodic);
        return waits;
    }

    TestSupport::ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<TokenProviding> tokens;
    FakeSources sources;
    QList<double> draws;
    QList<bool> connected;
    QList<int> viewers;
};

TEST(DebugRelayURL, TheBasePathGivesWayToTheSessionsOriginAndHttpsBecomesWss)
{
    struct Case
    {
        const char *base;
        const char *socket;
    };
    const Case cases[] = {
        {"https://api.example.test:8443/v1/", "wss://api.example.test:8443/api/debug/abc/origin"},
        {"http://127.0.0.1:9000", "ws://127.0.0.1:9000/api/debug/abc/origin"},
        {"ftp://host.test/x?y=1", "ws://host.test/api/debug/abc/origin?y=1"},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = DebugRelaySocketClient::socketURL(QUrl(c.base), "abc");
        ASSERT_TRUE(url) << c.base;
        EXPECT_EQ(url->toString(), QString(c.socket)) << c.base;
    }
    EXPECT_FALSE(DebugRelaySocketClient::socketURL(QUrl("relative/path"), "abc"));
    EXPECT_FALSE(DebugRelaySocketClient::socketURL(QUrl(), "abc"));
}

TEST(DebugRelayBackoff, TheJitterSpreadsTheWaitByFifteenPercentEitherWay)
{
    WakeBackoff backoff;
    backoff.jitter = 0.15;
    for (auto [draw, wait] : {std::pair {0.0, 1700}, {0.5, 2000}, {0.999999, 2299}}) {
        backoff.random = [draw = draw] { return draw; };
        EXPECT_EQ(backoff.jitteredWait().count(), wait) << draw;
    }
    backoff.random = [] { return 0.5; };
    for (int wait : {2000, 4000, 8000, 16000, 32000, 60000, 60000}) {
        EXPECT_EQ(backoff.jitteredWait().count(), wait);
        backoff.grow();
    }
    backoff.reset();
    EXPECT_EQ(backoff.current.count(), 2000);
    WakeBackoff plain;
    EXPECT_EQ(plain.jitteredWait().count(), 2000) << "the wake socket's waits keep no jitter";
}

TEST(DebugRelayFrames, AHistoryPayloadIsSplitIntoBase64ChunksAheadOfItsResult)
{
    const QByteArray payload(400000, 'p');
    const QStringList texts = DebugRelayRequests::frames(QStringLiteral("c9"), payload,
                                                         {.cid = QStringLiteral("c9"),
                                                          .what = "history",
                                                          .name = "take-a-history.json",
                                                          .capped = true,
                                                          .events = 3});
    ASSERT_EQ(texts.size(), 4);
    QByteArray joined;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject chunk = QJsonDocument::fromJson(texts[i].toUtf8()).object();
        EXPECT_EQ(chunk["t"], "chunk");
        EXPECT_EQ(chunk["cid"], "c9");
        EXPECT_EQ(chunk["i"], i);
        EXPECT_EQ(chunk["n"], 3);
        EXPECT_EQ(chunk["data"].toString().size(), (QList<int> {200000, 200000, 133336})[i]);
        joined += QByteArray::fromBase64(chunk["data"].toString().toLatin1());
    }
    EXPECT_EQ(joined, payload);
    const QJsonObject result = QJsonDocument::fromJson(texts[3].toUtf8()).object();
    EXPECT_EQ(result,
              (QJsonObject {{"t", "result"},
                            {"cid", "c9"},
                            {"what", "history"},
                            {"name", "take-a-history.json"},
                            {"capped", true},
                            {"events", 3}}));

    const QStringList empty = DebugRelayRequests::frames(std::nullopt, {}, {.what = "history"});
    EXPECT_EQ(empty, QStringList {R"({"t":"result","what":"history"})"})
        << "no payload, no chunks; no cid, no cid key";
    EXPECT_EQ(
        DebugRelayRequests::failureFrames(std::nullopt, "history export needs an open room"),
        QStringList {
            R"({"error":"history export needs an open room","t":"result","what":"history"})"});
}

TEST_F(DebugRelayClientTest, TheHelloCarriesThePINOnceTheSocketIsUpAndNothingStreamsWithoutViewers)
{
    sources.buffered = {event(1), event(2)};
    auto client = makeClient();
    EXPECT_EQ(connected, QList<bool> {}) << "nothing is reported before the handshake";
    client->start();
    client->start();
    ASSERT_TRUE(isUp(*client));
    EXPECT_EQ(connected, QList<bool> {true});
    ASSERT_TRUE(waitUntil([&] { return !relay().frames(sessionId).isEmpty(); }));
    EXPECT_EQ(relay().frameObjects(sessionId).first(),
              (QJsonObject {{"t", "hello"}, {"pin", "004217"}}));
    const LocalCloud::HttpRequest &upgrade = cloud->received().last();
    EXPECT_EQ(upgrade.path, "/api/debug/" + sessionId + "/origin");
    EXPECT_EQ(upgrade.header("authorization"), "Bearer tmp-grantab");

    // No viewers: neither state nor events.
    clock.advance(DebugRelaySocketClient::statePeriod * 3);
    client->send(event(3));
    processEventsFor(50ms);
    EXPECT_EQ(relay().frames(sessionId).size(), 1);

    // With viewers: a state every 2 s, and every event.
    ASSERT_TRUE(relay().sendViewers(sessionId, 2));
    ASSERT_TRUE(waitUntil([&] { return client->viewerCount() == 2; }));
    relay().sendViewers(sessionId, 2);
    clock.advance(DebugRelaySocketClient::statePeriod);
    ASSERT_TRUE(waitUntil([&] { return framesOf("state").size() == 1; }));
    clock.advance(DebugRelaySocketClient::statePeriod);
    ASSERT_TRUE(waitUntil([&] { return framesOf("state").size() == 2; }));
    EXPECT_EQ(framesOf("state").last()["s"].toObject()["probe"], sources.snapshots);
    client->send(event(4));
    ASSERT_TRUE(waitUntil([&] { return framesOf("event").size() == 1; }));
    EXPECT_EQ(framesOf("event").first()["e"].toObject(), event(4).toJson());
    EXPECT_EQ(viewers, QList<int> {2}) << "the same count twice is reported once";

    // Back to none, through a count below one and one without a count.
    relay().sendViewers(sessionId, -2);
    ASSERT_TRUE(waitUntil([&] { return client->viewerCount() == 0; }));
    relay().sendViewers(sessionId, 3);
    ASSERT_TRUE(waitUntil([&] { return client->viewerCount() == 3; }));
    relay().sendViewers(sessionId, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return client->viewerCount() == 0; }));
    EXPECT_EQ(viewers, (QList<int> {2, 0, 3, 0}));
    const qsizetype states = framesOf("state").size();
    clock.advance(DebugRelaySocketClient::statePeriod * 2);
    processEventsFor(50ms);
    EXPECT_EQ(framesOf("state").size(), states);
}

TEST_F(DebugRelayClientTest, RequestsAreAnsweredWithTheirCorrelationIds)
{
    sources.buffered = {event(5), event(6), event(7)};
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(isUp(*client));

    // Inject without an injector, then with one.
    const QJsonObject req {{"as", "user"}, {"text", "hello there"}};
    relay().sendInject(sessionId, req, QStringLiteral("c1"));
    ASSERT_TRUE(waitUntil([&] { return framesOf("injectResult").size() == 1; }));
    EXPECT_EQ(framesOf("injectResult")[0],
              (QJsonObject {{"t", "injectResult"},
                            {"cid", "c1"},
                            {"result",
                             QJsonObject {{"ok", false},
                                          {"error",
                                           "writes unavailable (no app "
                                           "context attached)"}}}}));
    RecordingInjector injector;
    sources.attached = &injector;
    relay().sendInject(sessionId, req, QStringLiteral("c2"));
    ASSERT_TRUE(waitUntil([&] { return framesOf("injectResult").size() == 2; }));
    EXPECT_EQ(framesOf("injectResult")[1]["cid"], "c2");
    EXPECT_EQ(framesOf("injectResult")[1]["result"].toObject()["event_id"], "ev_1");
    ASSERT_EQ(injector.requests.size(), 1);
    EXPECT_EQ(injector.requests[0].text, "hello there");

    // Replay after a seq, without one, and past the newest: not gated by viewers.
    relay().sendReplay(sessionId, 5);
    ASSERT_TRUE(waitUntil([&] { return framesOf("event").size() == 2; }));
    EXPECT_EQ(framesOf("event")[0]["e"].toObject()["seq"], 6);
    EXPECT_EQ(framesOf("event")[1]["e"].toObject()["seq"], 7);
    // Asked while the first is served, the two become one, from the earlier point, after the gap.
    relay().sendReplay(sessionId, 7);
    relay().sendReplay(sessionId, std::nullopt);
    processEventsFor(50ms);
    clock.advance(DebugRelaySocketClient::replayGap);
    ASSERT_TRUE(waitUntil([&] { return framesOf("event").size() == 5; }));
    EXPECT_EQ(framesOf("event")[2]["e"].toObject()["seq"], 5);

    // History: three chunks, then the result, all with the cid.
    relay().sendHistory(sessionId, QStringLiteral("h1"));
    ASSERT_TRUE(waitUntil([&] { return framesOf("result").size() == 1; }));
    const QList<QJsonObject> chunks = framesOf("chunk");
    ASSERT_EQ(chunks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i]["cid"], "h1");
        EXPECT_EQ(chunks[i]["i"], i);
        EXPECT_EQ(chunks[i]["n"], 3);
    }
    EXPECT_EQ(chunks[2]["data"].toString().size(), 133336);
    const QJsonObject history = framesOf("result")[0];
    EXPECT_EQ(history["cid"], "h1");
    EXPECT_EQ(history["what"], "history");
    EXPECT_EQ(history["events"], 7);
    EXPECT_FALSE(history.contains("error"));
    const QList<QJsonObject> all = relay().frameObjects(sessionId);
    EXPECT_EQ(all.last()["t"], "result") << "the result comes after its chunks";

    // "ui" is refused whatever it asks; without a cid the answer has none.
    relay().sendUi(sessionId, QStringLiteral("u1"));
    relay().sendUi(sessionId, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return framesOf("result").size() == 3; }));
    EXPECT_EQ(
        framesOf("result")[1],
        (QJsonObject {{"t", "result"}, {"cid", "u1"}, {"what", "ui"}, {"error", "debug_only"}}));
    EXPECT_FALSE(framesOf("result")[2].contains("cid"));
}

TEST_F(DebugRelayClientTest, WhatIsNoRequestGetsNoAnswerAndLeavesTheSocketUp)
{
    sources.buffered = {event(1)};
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(isUp(*client));
    const QStringList junk = {"not json",
                              "[1,2]",
                              R"({"n":3})",
                              R"({"t":"Viewers","n":3})",
                              R"({"t":"UI"})",
                              R"({"t":"replay","since":-1})",
                              R"({"t":"replay","since":1.5})",
                              R"({"t":"replay","since":"0"})",
                              R"({"t":"inject","cid":"x"})",
                              R"({"t":"inject","req":{"text":5}})",
                              R"({"t":"inject","req":"text"})",
                              R"({"t":"viewers","n":"3"})",
                              R"({"t":"ui","cid":7})",
                              R"({"t":"nothing"})"};
    for (const QString &text : junk)
        relay().sendText(sessionId, text);
    // A data message is read as UTF-8 like a text one.
    relay().origins(sessionId).first()->socket->sendBinaryMessage(R"({"t":"viewers","n":4})");
    ASSERT_TRUE(waitUntil([&] { return client->viewerCount() == 4; }));
    processEventsFor(50ms);
    EXPECT_EQ(relay().frames(sessionId).size(), 1) << "only the hello";
    EXPECT_EQ(relay().openCount(sessionId), 1);
    EXPECT_EQ(connected, QList<bool> {true});
}

TEST_F(DebugRelayClientTest, ARefusedHandshakeIsNeverConnectedAndWaitsGrowWithTheirJitter)
{
    draws = {0.0, 1.0 - 1e-9, 0.5, 0.25};
    auto client = makeClient(QStringLiteral("not-a-token"));
    client->start();
    ASSERT_TRUE(waitUntil([&] { return reconnectWaits().size() == 1; }));
    EXPECT_EQ(cloud->countReceived("GET", "/api/debug/" + sessionId + "/origin"), 1);
    for (int attempt = 2; attempt <= 4; ++attempt) {
        clock.advance(reconnectWaits().last());
        ASSERT_TRUE(waitUntil([&] { return reconnectWaits().size() == attempt; })) << attempt;
    }
    EXPECT_EQ(reconnectWaits(), (QList<Ms> {Ms(1700), Ms(4599), Ms(8000), Ms(14800)}));
    EXPECT_FALSE(client->isArmed());
    EXPECT_EQ(relay().openCount(sessionId), 0);
    EXPECT_FALSE(connected.contains(true)) << "a refused relay never shows as connected";
    EXPECT_TRUE(framesOf("hello").isEmpty());
}

TEST_F(DebugRelayClientTest, WithoutATokenTheHandshakeGoesWithoutAuthorizationAndIsRefused)
{
    auto client = makeClient();
    NoTokens none;
    DebugRelaySession session;
    session.sessionId = sessionId;
    session.pin = QStringLiteral("000001");
    session.baseURL = cloud->baseUrl();
    session.onConnected = [this](bool on) { connected.append(on); };
    client = std::make_unique<DebugRelaySocketClient>(DebugRelaySocketClient::Around {
        session, none, clock, sources, [this] { return nextDraw(); }});
    client->start();
    ASSERT_TRUE(waitUntil([&] { return reconnectWaits().size() == 1; }));
    EXPECT_EQ(cloud->received().last().header("authorization"), QByteArray());
    EXPECT_EQ(relay().origins(sessionId).size(), 0);
    EXPECT_FALSE(connected.contains(true));
}

// A relay that accepts and drops at once is not hammered every 2 s: the waits grow until a
// connection has lasted (its first ping answered), and only then start over.
TEST_F(DebugRelayClientTest, ASocketAcceptedAndDroppedWaitsLongerUntilAConnectionLasts)
{
    relay().dropOnAccept = true;
    auto client = makeClient();
    client->start();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return reconnectWaits().size() == attempt; })) << attempt;
        if (attempt < 3)
            clock.advance(reconnectWaits().last());
    }
    EXPECT_EQ(reconnectWaits(), (QList<Ms> {Ms(2060), Ms(4120), Ms(8240)}));
    EXPECT_EQ(connected.count(true), 3);
    EXPECT_EQ(connected.count(false), 3);
    EXPECT_EQ(relay().origins(sessionId).size(), 3);

    relay().dropOnAccept = false;
    clock.advance(reconnectWaits().last());
    ASSERT_TRUE(isUp(*client));
    clock.advance(DebugRelaySocketClient::pingPeriod);
    processEventsFor(100ms);
    relay().closeSockets(sessionId);
    ASSERT_TRUE(waitUntil([&] { return reconnectWaits().size() == 4; }));
    EXPECT_EQ(reconnectWaits().last(), Ms(2060));
}

// A viewer that asks for replays in a storm gets one at a time, the rest folded into one.
TEST_F(DebugRelayClientTest, AStormOfReplaysIsServedOneAtATimeAndFoldedIntoOne)
{
    for (quint64 seq = 1; seq <= 10; ++seq)
        sources.buffered.append(event(seq));
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(isUp(*client));
    for (int i = 0; i < 300; ++i)
        relay().sendReplay(sessionId, 0);
    ASSERT_TRUE(waitUntil([&] { return framesOf("event").size() == 10; }));
    processEventsFor(100ms);
    EXPECT_EQ(framesOf("event").size(), 10) << "the others wait for the first";
    clock.advance(DebugRelaySocketClient::replayGap);
    ASSERT_TRUE(waitUntil([&] { return framesOf("event").size() == 20; }));
    clock.advance(DebugRelaySocketClient::replayGap);
    processEventsFor(100ms);
    EXPECT_EQ(framesOf("event").size(), 20) << "299 replays became one";
    // Once the gap has passed, the next is served at once.
    relay().sendReplay(sessionId, 9);
    ASSERT_TRUE(waitUntil([&] { return framesOf("event").size() == 21; }));
}

TEST_F(DebugRelayClientTest, WithheldPongsCloseTheSocketTenSecondsAfterThePing)
{
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(isUp(*client));
    // One ping answered keeps it up.
    clock.advance(DebugRelaySocketClient::pingPeriod);
    processEventsFor(100ms);
    clock.advance(DebugRelaySocketClient::pongTimeout);
    processEventsFor(50ms);
    EXPECT_TRUE(client->isArmed());
    EXPECT_EQ(connected, QList<bool> {true});

    relay().stopAnsweringPings(sessionId);
    clock.advance(DebugRelaySocketClient::pingPeriod - DebugRelaySocketClient::pongTimeout);
    processEventsFor(100ms);
    EXPECT_TRUE(client->isArmed()) << "the ping waits for its pong";
    clock.advance(DebugRelaySocketClient::pongTimeout - 1ms);
    processEventsFor(50ms);
    EXPECT_TRUE(client->isArmed());
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !client->isArmed(); }));
    EXPECT_EQ(connected, (QList<bool> {true, false}));
}

TEST_F(DebugRelayClientTest, StopClosesWithGoingAwayAndReportsNoViewersThenNotConnected)
{
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(isUp(*client));
    relay().sendViewers(sessionId, 3);
    ASSERT_TRUE(waitUntil([&] { return client->viewerCount() == 3; }));
    QList<QString> order;
    connected.clear();
    viewers.clear();
    client->stop();
    EXPECT_EQ(viewers, QList<int> {0});
    EXPECT_EQ(connected, QList<bool> {false});
    EXPECT_FALSE(client->isRunning());
    ASSERT_TRUE(
        waitUntil([&] { return relay().origins(sessionId).first()->closeCode.has_value(); }));
    EXPECT_EQ(relay().origins(sessionId).first()->closeCode, 1001);

    // Stopped with no viewers: only not connected.
    connected.clear();
    viewers.clear();
    client->stop();
    EXPECT_TRUE(viewers.isEmpty());
    EXPECT_EQ(connected, QList<bool> {false});
    // Events between connections are dropped, not queued.
    client->send(event(9));
    clock.advance(DebugRelaySocketClient::statePeriod * 2);
    processEventsFor(50ms);
    EXPECT_TRUE(framesOf("event").isEmpty());
    EXPECT_EQ(relay().origins(sessionId).size(), 1) << "a stopped client does not reconnect";
}

} // namespace

} // namespace debug_relay_client_test
