/*
 * Drives RealtimeWakeClient against a local server and a hand-moved clock, checking when it
 * connects, when it calls its wake callback and how long it waits before trying again. Server and
 * client share that clock, so a reconnect wait, handshake limit or wake gap ends only when a test
 * advances it. Sockets still run on the real event loop, so tests poll for a state before they
 * move the clock. Appending an event on the server sends the client a frame, which leads to a wake
 * at once or when the current gap ends. The tests for URLs, stored status and RealtimeWakeCenter
 * need no server.
 */
#include "api/token_providing.h"
#include "event_log.h"
#include "fault_script.h"
#include "hostile_numbers.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "realtime/realtime_wake_center.h"
#include "realtime/realtime_wake_client.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

// The file's own namespace: test programs compile several files as one unit.
namespace realtime_wake_client_test {

using LocalCloud::EventLog;
using LocalCloud::LocalCloudServer;
using TestSupport::processEventsFor;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

class RealtimeWakeClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
        // cloud.
        ASSERT_TRUE(cloud);
        ws = cloud->state()
                 .createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id)
                 .id;
    }

    // The callbacks read this fixture's members when they are called, so a test can change enabled
    // after the client exists. They also mean that the client must not outlive the fixture; the
    // tests hold it in a local variable.
    std::unique_ptr<RealtimeWakeClient> makeClient()
    {
        return std::make_unique<RealtimeWakeClient>(
            cloud->baseUrl(), ws, *tokens, [this] { return enabled; }, [this] { ++wakes; }, clock,
            clock, &lastStatus);
    }

    EventLog &log() { return cloud->state().area<EventLog>(); }
    void appendEvent() { log().injectAsAgent(cloud->state(), ws, "codex", "agent.message", "m"); }
    // The reconnect waits, in order; each connection's handshake watch is left out.
    QList<TallowinKit::Milliseconds> reconnectWaits() const
    {
        QList<TallowinKit::Milliseconds> waits = clock.sleepRequests();
        waits.removeAll(TallowinKit::Milliseconds(RealtimeWakeClient::handshakeTimeout));
        return waits;
    }
    // Compares the whole history of waits, not just the newest, so {2s, 4s} means that a second
    // wait has joined the first and nothing else was slept. Call it before advancing the clock:
    // time moved before the client has begun its wait would not count towards that wait.
    bool sleptFor(QList<TallowinKit::Milliseconds> waits)
    {
        return waitUntil([&] { return reconnectWaits() == waits; }, 5s);
    }

    // Declared before cloud, which is given its address, so that it is destroyed after the server.
    TestSupport::ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    QString ws;
    // Held by pointer so that a test can put another provider in place, but only before makeClient
    // reads it.
    std::unique_ptr<TokenProviding> tokens
        = std::make_unique<StaticTokenProvider>(LocalCloudServer::developmentToken);
    bool enabled = true;
    int wakes = 0;
    // Handed to the client by address; the client keeps it equal to its own status.
    RealtimeWakeClient::LastStatus lastStatus;
};

TEST_F(RealtimeWakeClientTest, EveryAppendWakesAndStopClosesWithGoingAway)
{
    auto client = makeClient();
    client->start();
    client->start(); // one loop, one socket
    ASSERT_TRUE(waitUntil([&] { return client->status().connected; }));
    EXPECT_EQ(client->status().lastHandshakeStatus, 101);
    // A second socket here would mean that the repeated start() had begun another loop.
    EXPECT_EQ(log().wakeSocketCount(ws), 1);
    EXPECT_EQ(cloud->received().last().header("authorization"), "Bearer tmp-grantab");

    appendEvent();
    ASSERT_TRUE(waitUntil([&] { return wakes == 1; }));
    // Without this step the second frame would fall inside the gap opened by the first wake and
    // would have to wait for its end.
    clock.advance(RealtimeWakeClient::minimumWakeGap);
    appendEvent();
    ASSERT_TRUE(waitUntil([&] { return wakes == 2; }));
    EXPECT_EQ(client->status().framesReceived, 2);
    // The clock has not moved since the append, so the times can be compared exactly.
    EXPECT_EQ(client->status().lastFrameAt, clock.now());
    EXPECT_EQ(lastStatus.value, client->status());

    client->stop();
    // The close handshake needs turns of the event loop, so the server's record of it is awaited.
    // Code 1001 is WebSocket's "going away".
    ASSERT_TRUE(waitUntil([&] { return !log().closeCodes.isEmpty(); }));
    EXPECT_EQ(log().closeCodes, QList<int> {1001});
    EXPECT_FALSE(client->isRunning());
}

TEST_F(RealtimeWakeClientTest, AFloodOfFramesWakesOncePerBurst)
{
    // Set before start(), since it is tied to the subscribe request that opens the socket.
    cloud->faults().add(LocalCloud::Fault::flood(2000).on(
        "GET", QStringLiteral("/api/workspaces/%1/events/subscribe").arg(ws)));
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(waitUntil([&] { return client->status().framesReceived == 2000; }));
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    // The bounds are loose because the number of wakes depends on how the frames arrive: at least
    // one, and fewer than a tenth of the 2000 frames.
    EXPECT_GE(wakes, 1);
    EXPECT_LT(wakes, 200);
}

// A storm spread over time, each frame in an event-loop turn of its own, wakes once at once and
// once more when the gap ends, so the last frame is never lost; a frame after a quiet gap wakes
// at once again.
TEST_F(RealtimeWakeClientTest, AStormSpreadOverTimeWakesOncePerGapWithATrailingWake)
{
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(waitUntil([&] { return client->status().connected; }));
    appendEvent();
    ASSERT_TRUE(waitUntil([&] { return wakes == 1; }));
    // Frames 2 to 50 cover 49 steps of 2 ms, 98 ms in all, which stays inside the 150 ms gap that
    // the timeline cases below work with.
    for (int frame = 2; frame <= 50; ++frame) {
        clock.advance(2ms);
        appendEvent();
        ASSERT_TRUE(waitUntil([&] { return client->status().framesReceived == frame; }));
        // Gives a wrongly early wake the chance to run, so that the count after the loop would
        // show it.
        processEventsFor(1ms);
    }
    EXPECT_EQ(wakes, 1) << "frames inside the gap wait for its end";
    clock.advance(RealtimeWakeClient::minimumWakeGap);
    ASSERT_TRUE(waitUntil([&] { return wakes == 2; }));
    // Three more gaps with no new frame must stay silent; the trailing wake does not repeat
    // itself.
    clock.advance(RealtimeWakeClient::minimumWakeGap * 3);
    processEventsFor(10ms);
    EXPECT_EQ(wakes, 2) << "one trailing wake covers them all";

    appendEvent();
    ASSERT_TRUE(waitUntil([&] { return wakes == 3; })) << "after a quiet gap, at once";
    // Once stopped, neither a new event nor the end of a gap may call back.
    client->stop();
    appendEvent();
    clock.advance(RealtimeWakeClient::minimumWakeGap);
    processEventsFor(10ms);
    EXPECT_EQ(wakes, 3);
}

// Frames at given times on the clock (from the first), and the times at which they pull.
struct WakeTimeline
{
    const char *name;
    QList<int> framesAtMs;
    QList<int> wakesAtMs;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const WakeTimeline &timeline, std::ostream *out)
{
    *out << timeline.name;
}

// Every ten milliseconds for a second.
QList<int> frameEveryTenMsForASecond()
{
    QList<int> frames;
    // Gives 100 frames, at 0 to 990 ms, so the last one comes after the pull at 900 and needs
    // another at 1050.
    for (int at = 0; at < 1000; at += 10)
        frames << at;
    return frames;
}

// Uses WithParamInterface because the fixture is already a testing::Test; TestWithParam would
// bring in a second one.
class WakeTimelineTest
    : public RealtimeWakeClientTest
    , public testing::WithParamInterface<WakeTimeline>
{
};

// A reply that comes shortly after the post's own wake pulls when the short gap ends, not a
// second later; a storm still pulls at most once per gap.
TEST_P(WakeTimelineTest, PullsAtOnceAfterAQuietGapAndOnceMoreWhenABusyGapEnds)
{
    QList<int> wakesAt;
    // Taken before connecting, but connecting does not move the manual clock, so the first frame
    // still falls at 0.
    const TallowinKit::Milliseconds start = clock.monotonicNow();
    // Built here rather than by makeClient because its callback notes times instead of counting.
    // The list is declared first, so it outlives the client that writes to it.
    auto client = std::make_unique<RealtimeWakeClient>(
        cloud->baseUrl(), ws, *tokens, [] { return true; },
        [&] { wakesAt << int((clock.monotonicNow() - start).count()); }, clock, clock);
    client->start();
    ASSERT_TRUE(waitUntil([&] { return client->status().connected; }));
    int frames = 0;
    for (const int at : GetParam().framesAtMs) {
        // Moves to an absolute time from the start, so the times in a case must not decrease: {0,
        // 60} advances by 0 and then by 60.
        clock.advance(start + TallowinKit::Milliseconds(at) - clock.monotonicNow());
        appendEvent();
        ++frames;
        ASSERT_TRUE(waitUntil([&] { return client->status().framesReceived == frames; }));
        // A wake due at once runs from the event loop.
        processEventsFor(1ms);
    }
    // One more second lets a trailing pull happen and would reveal a surplus one. With frames at 0
    // and 60 the steps land on 160, 260 and so on, yet the pull is expected at 150, so the case
    // relies on advance() ending a wait at its own due time and not at the end of the step.
    for (int step = 0; step < 10; ++step) {
        clock.advance(100ms);
        processEventsFor(1ms);
    }
    EXPECT_EQ(wakesAt, GetParam().wakesAtMs);
}

// A frame pulls at once if no gap is open and opens one of 150 ms. Later frames inside it share a
// single pull at its end: 20, 40 and 149 all lead to the one at 150. A frame at exactly 150 is no
// longer held back. That trailing pull opens a gap of its own, which gives the storm its even row
// of times.
INSTANTIATE_TEST_SUITE_P(
    Cases, WakeTimelineTest,
    testing::Values(WakeTimeline {"ALoneFrame", {0}, {0}},
                    WakeTimeline {"AReplyShortlyAfterThePost", {0, 60}, {0, 150}},
                    WakeTimeline {"AFrameAfterAQuietSpell", {0, 400}, {0, 400}},
                    WakeTimeline {"AFrameJustAsTheGapEnds", {0, 150}, {0, 150}},
                    WakeTimeline {
                        "FramesInsideOneGapShareOneTrailingPull", {0, 20, 40, 149}, {0, 150}},
                    WakeTimeline {"AStormOfASecondPullsOncePerGapAndAfterItsLastFrame",
                                  frameEveryTenMsForASecond(),
                                  {0, 150, 300, 450, 600, 750, 900, 1050}}),
    [](const testing::TestParamInfo<WakeTimeline> &info) { return info.param.name; });

// Three seconds of frames at uneven spacing, each in an event-loop turn of its own: pulls stay
// at least a gap apart, so no second holds more than one pull per gap and one more, and every
// frame is followed by a pull within one gap, the last frame's included.
TEST_F(RealtimeWakeClientTest, ALongStormPullsAtMostOncePerGapAndNoFrameWaitsLongerThanAGap)
{
    using TallowinKit::Milliseconds;
    const Milliseconds gap = RealtimeWakeClient::minimumWakeGap;
    QList<Milliseconds> framesAt;
    QList<Milliseconds> wakesAt;
    auto client = std::make_unique<RealtimeWakeClient>(
        cloud->baseUrl(), ws, *tokens, [] { return true; },
        [&] { wakesAt << clock.monotonicNow(); }, clock, clock);
    client->start();
    ASSERT_TRUE(waitUntil([&] { return client->status().connected; }));
    const Milliseconds start = clock.monotonicNow();
    const Milliseconds storm = 3s;
    // The steps add up to 62 ms, which does not divide the gap evenly, so frames fall at shifting
    // points within it.
    const std::array<int, 6> spacingMs {3, 11, 7, 23, 1, 17};
    for (std::size_t turn = 0; clock.monotonicNow() - start < storm; ++turn) {
        framesAt << clock.monotonicNow();
        appendEvent();
        ASSERT_TRUE(waitUntil([&] { return client->status().framesReceived == framesAt.size(); }));
        processEventsFor(1ms);
        clock.advance(Milliseconds(spacingMs[turn % spacingMs.size()]));
    }
    // Runs well past the last frame, so its trailing pull has been recorded before the checks
    // begin.
    for (int step = 0; step < 4; ++step) {
        clock.advance(gap);
        processEventsFor(1ms);
    }

    ASSERT_FALSE(wakesAt.isEmpty());
    EXPECT_EQ(wakesAt.first(), framesAt.first()) << "the storm's first frame pulls at once";
    for (qsizetype i = 1; i < wakesAt.size(); ++i)
        EXPECT_GE(wakesAt[i] - wakesAt[i - 1], gap) << "pull " << i;
    // The division drops the remainder: with a 150 ms gap it gives 6, and the extra one covers
    // pulls at 0, 150 and on to 900, which are seven in one second.
    const qsizetype perSecond = 1s / gap + 1;
    for (Milliseconds second = start; second < clock.monotonicNow(); second += 1s) {
        const auto inSecond = std::count_if(wakesAt.cbegin(), wakesAt.cend(), [&](Milliseconds at) {
            return at >= second && at < second + 1s;
        });
        EXPECT_LE(inSecond, perSecond) << "second " << (second - start) / 1s;
    }
    // One extra pull is for the first frame and one for the trailing pull. Frames from 0 to 400 ms
    // with a 150 ms gap allow 400 / 150 + 2 = 4 pulls: 0, 150, 300 and 450.
    EXPECT_LE(wakesAt.size(), (framesAt.last() - framesAt.first()) / gap + 2);
    for (const Milliseconds frame : std::as_const(framesAt)) {
        const bool pulled = std::any_of(wakesAt.cbegin(), wakesAt.cend(), [&](Milliseconds at) {
            // Both ends count: a frame may pull at its own instant or at the latest when a full
            // gap has passed.
            return at >= frame && at <= frame + gap;
        });
        EXPECT_TRUE(pulled) << "frame at " << (frame - start).count() << " ms";
    }
}

TEST_F(RealtimeWakeClientTest, RefusedHandshakeBacksOffTwoFourEight)
{
    // Replaced before makeClient, which passes on whichever provider is there at that moment.
    tokens = std::make_unique<StaticTokenProvider>(QStringLiteral("not-a-token"));
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(sleptFor({2s}));
    EXPECT_FALSE(client->status().connected);
    // A refused handshake counts as a disconnect although the client was never connected.
    EXPECT_EQ(client->status().disconnects, 1);
    EXPECT_EQ(client->status().lastHandshakeStatus, 401);
    clock.advance(2s);
    ASSERT_TRUE(sleptFor({2s, 4s}));
    clock.advance(4s);
    ASSERT_TRUE(sleptFor({2s, 4s, 8s}));
    EXPECT_EQ(client->status().disconnects, 3);
}

TEST_F(RealtimeWakeClientTest, DroppedSocketReconnectsAndAFrameResetsTheDelay)
{
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(waitUntil([&] { return log().wakeSocketCount(ws) == 1; }));
    log().dropWakeSockets(ws);
    ASSERT_TRUE(sleptFor({2s}));
    clock.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return log().wakeSocketCount(ws) == 1; }));
    // This connection carried no frame. Opening a socket does not by itself reset the delay, so
    // the next wait is 4 s and not 2 s again.
    log().dropWakeSockets(ws);
    ASSERT_TRUE(sleptFor({2s, 4s}));
    clock.advance(4s);
    ASSERT_TRUE(waitUntil([&] { return log().wakeSocketCount(ws) == 1; }));
    // The frame is what resets the delay: the wait after this drop is 2 s where 8 s would have
    // followed.
    appendEvent();
    ASSERT_TRUE(waitUntil([&] { return wakes == 1; }));
    log().dropWakeSockets(ws);
    ASSERT_TRUE(sleptFor({2s, 4s, 2s}));
    EXPECT_EQ(client->status().disconnects, 3);
    // Still the answer to the last upgrade; losing the socket does not clear it.
    EXPECT_EQ(client->status().lastHandshakeStatus, 101);
}

TEST_F(RealtimeWakeClientTest, AHangingHandshakeEndsOnTheInjectedClockAndBacksOff)
{
    // Accepts the connection and never answers the upgrade.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // These pointers are only borrowed: a socket from nextPendingConnection is a child of the
    // server and is deleted with it.
    QList<QTcpSocket *> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent,
                     [&] { accepted.append(silent.nextPendingConnection()); });
    auto client = std::make_unique<RealtimeWakeClient>(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())), ws, *tokens,
        [] { return true; }, [] {}, clock, clock);
    client->start();
    // The client must have begun its handshake watch before the clock moves, or the advance below
    // would not end it.
    ASSERT_TRUE(waitUntil([&] {
        return clock.sleepRequests().contains(
            TallowinKit::Milliseconds(RealtimeWakeClient::handshakeTimeout));
    }));
    ASSERT_TRUE(waitUntil([&] { return !accepted.isEmpty(); }));
    processEventsFor(20ms);
    EXPECT_EQ(client->status().disconnects, 0) << "still waiting for the handshake";
    clock.advance(RealtimeWakeClient::handshakeTimeout);
    // sleptFor leaves the handshake watch out, so only the reconnect wait is expected here.
    EXPECT_TRUE(sleptFor({2s}));
    EXPECT_EQ(client->status().disconnects, 1);
    EXPECT_FALSE(client->status().connected);
}

TEST_F(RealtimeWakeClientTest, WhileDisabledOpensNothingAndRechecksEveryFiveSeconds)
{
    enabled = false;
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(sleptFor({5s}));
    clock.advance(5s);
    // The recheck interval stays at 5 s; unlike the reconnect delay it does not grow.
    ASSERT_TRUE(sleptFor({5s, 5s}));
    EXPECT_TRUE(cloud->received().isEmpty());
    enabled = true;
    // Changing the flag wakes nobody. The client sees it when the current recheck wait ends, so
    // the clock has to move once more.
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return log().wakeSocketCount(ws) == 1; }));
}

TEST_F(RealtimeWakeClientTest, RestartResetsTheDelayOnlyWhenRunning)
{
    auto client = makeClient();
    // On a client that was never started, restart() must not act as start().
    client->restart();
    EXPECT_FALSE(client->isRunning());
    client->start();
    ASSERT_TRUE(waitUntil([&] { return log().wakeSocketCount(ws) == 1; }));
    log().dropWakeSockets(ws);
    ASSERT_TRUE(sleptFor({2s}));
    clock.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return log().wakeSocketCount(ws) == 1; }));
    // The socket is open again, but no frame has come, so the delay still stands at its grown
    // value.
    EXPECT_EQ(client->currentDelay(), 4s);
    client->restart();
    EXPECT_EQ(client->currentDelay(), 2s);
    EXPECT_TRUE(client->isRunning());
    // Looks for the code anywhere in the list, since the socket dropped earlier may have left an
    // entry as well.
    ASSERT_TRUE(waitUntil([&] { return log().closeCodes.contains(1001); }));
}

TEST_F(RealtimeWakeClientTest, ReleasingAConnectedClientClosesWithGoingAway)
{
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(waitUntil([&] { return client->status().connected; }));
    // Destroyed without a stop() first: the destructor alone must lead to the same orderly close.
    client.reset();
    ASSERT_TRUE(waitUntil([&] { return !log().closeCodes.isEmpty(); }));
    EXPECT_EQ(log().closeCodes, QList<int> {1001});
}

struct UrlCase
{
    const char *name;
    QString base;
    QString expected;
};

class WakeUrlTest : public testing::TestWithParam<UrlCase>
{
};

TEST_P(WakeUrlTest, BuildsTheSubscribeUrl)
{
    const auto url = RealtimeWakeClient::subscribeURL(QUrl(GetParam().base), "ws_1");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(), GetParam().expected);
}

// Only scheme, host and port of the base are kept, so the /v1/ path is dropped. https becomes wss
// and http becomes ws; QUrl lowercases the scheme, so HTTPS counts as https.
INSTANTIATE_TEST_SUITE_P(
    Cases, WakeUrlTest,
    testing::Values(UrlCase {"Https", "https://api.example.com/v1/",
                             "wss://api.example.com/api/workspaces/ws_1/events/subscribe"},
                    UrlCase {"Http", "http://127.0.0.1:8080",
                             "ws://127.0.0.1:8080/api/workspaces/ws_1/events/subscribe"},
                    UrlCase {"OtherScheme", "HTTPS://h",
                             "wss://h/api/workspaces/ws_1/events/subscribe"}),
    [](const testing::TestParamInfo<UrlCase> &info) { return info.param.name; });

TEST(WakeUrlIdTest, TheWorkspaceIdIsOneEncodedSegmentAndDotIdsAreRefused)
{
    const QUrl base("http://127.0.0.1:8080");
    // Printed fully encoded to show the slash of the id as %2F; a bare slash would split the id
    // into two path segments.
    EXPECT_EQ(RealtimeWakeClient::subscribeURL(base, "a/b")->toString(QUrl::FullyEncoded),
              "ws://127.0.0.1:8080/api/workspaces/a%2Fb/events/subscribe");
    // Dot segments are removed when a URL path is resolved, and an empty id leaves no segment, so
    // either would address a different path.
    for (const char *refused : {"", ".", ".."})
        EXPECT_FALSE(RealtimeWakeClient::subscribeURL(base, refused)) << refused;
}

TEST(WakeStatusTest, FreshStatusEncodesThreeKeysAndRoundTrips)
{
    RealtimeWakeClient::Status status;
    // The two optional fields are left out while unset, rather than written as null.
    EXPECT_EQ(status.toJson().keys(), (QStringList {"connected", "disconnects", "framesReceived"}));
    // The 7 ms are there to show that the stored time keeps its milliseconds.
    status.lastFrameAt = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6, 7), Qt::UTC);
    status.lastHandshakeStatus = 401;
    EXPECT_EQ(RealtimeWakeClient::Status::fromJson(status.toJson()), status);
    // The counts are required: a status that has only connected is refused, not filled up with
    // zeros.
    EXPECT_FALSE(RealtimeWakeClient::Status::fromJson(QJsonObject {{"connected", true}}));
}

TEST(RealtimeWakeCenterTest, WakesEverySubscriberAndForgetsUnsubscribed)
{
    RealtimeWakeCenter center;
    int first = 0;
    int second = 0;
    const QUuid a = center.subscribe([&] { ++first; });
    center.subscribe([&] { ++second; });
    center.wakeAll();
    center.unsubscribe(a);
    // Unsubscribing twice, or with an id never handed out, must leave the other subscriber alone.
    center.unsubscribe(a);
    center.unsubscribe(QUuid::createUuid());
    center.wakeAll();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

class StoredWakeCounts : public testing::TestWithParam<TestSupport::HostileNumber>
{
};

// A stored count no integer holds makes the stored status unreadable, never a wrapped count.
TEST_P(StoredWakeCounts, ANumberNoIntegerHoldsIsRefused)
{
    for (const char *key : {"framesReceived", "disconnects"}) {
        // Starts from a readable status and spoils one count at a time, so a refusal can only come
        // from that key.
        QJsonObject stored {{"connected", true}, {"framesReceived", 1}, {"disconnects", 2}};
        // The number goes through the JSON parser, so it arrives in the form that a stored text
        // would give it.
        stored.insert(key, QJsonDocument::fromJson("[" + GetParam().json + "]").array().first());
        EXPECT_FALSE(RealtimeWakeClient::Status::fromJson(stored)) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, StoredWakeCounts,
                         testing::ValuesIn(TestSupport::hostileNumbers()),
                         TestSupport::hostileNumberName);

} // namespace

} // namespace realtime_wake_client_test
