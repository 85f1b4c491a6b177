/*
 * Tests the server's "/events" stream over real sockets: its head, the frames of broadcast events,
 * replay after a reconnect, keep-alives, and the limits that drop or refuse a client. Each test
 * calls start() on its own ports, opens raw clients with open(), and waits with counts() until the
 * mirror double has been told of the streams. That wait comes before a broadcast, because an event
 * sent earlier could miss a client whose request is still on its way. Timers run on a manual clock
 * that moves only when a test advances it, while the bytes travel in real time.
 */
#include "diagnostics/loopback/debug_http_server.h"
#include "loopback_client.h"
#include "loopback_mirror_double.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace loopback_events_test {

using LoopbackTesting::MirrorDouble;
using LoopbackTesting::RawClient;
using TestSupport::ManualClock;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

// Tests pass offsets in steps of 3, matching the portCount in start(), so neighbouring ranges do
// not overlap: offset 3 covers 23163 to 23165.
constexpr quint16 rangeBase = 23160;
// Exactly 101 bytes, the number the tests pass to waitReceived() for "the head has arrived". It
// has no Content-Length, since a stream has no known end. Changing a header here changes the 101,
// 113 and 125 below.
const QByteArray streamHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                              "Cache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n";

// Everything but seq and text is fixed, the time included, so calling event(8) twice gives the
// same bytes and a test can rebuild the frame it expects.
DebugEvent event(quint64 seq, QString text = QStringLiteral("line"))
{
    DebugEvent made;
    made.seq = seq;
    made.at = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    made.kind = DebugEventKind::Response;
    made.agentId = QStringLiteral("agent-1");
    made.text = std::move(text);
    return made;
}

// Compact JSON is needed, not just shorter: a line break inside the JSON would split the data
// line, and the blank line at the end is what closes an event.
QByteArray frame(const DebugEvent &made)
{
    return "id: " + QByteArray::number(made.seq)
        + "\ndata: " + QJsonDocument(made.toJson()).toJson(QJsonDocument::Compact) + "\n\n";
}

class LoopbackEventsTest : public testing::Test
{
protected:
    // Called by the tests and not from SetUp, so that a test can choose its ports and fill the
    // mirror's log before the server runs.
    void start(quint16 offset)
    {
        DebugHTTPServer::Options options;
        options.firstPort = quint16(rangeBase + offset);
        options.portCount = 3;
        server = std::make_unique<DebugHTTPServer>(clock, clock, options);
        std::optional<std::optional<QUrl>> ready;
        server->start([&ready](const std::optional<QUrl> &url) { ready = url; });
        ASSERT_TRUE(waitUntil([&] { return ready.has_value(); }));
        ASSERT_TRUE(ready->has_value());
        port = quint16(ready->value().port());
        server->attachMirror(mirror.attachment());
    }
    // Returns as soon as the request is written, without waiting for a reply. With `reading` false
    // the client takes almost nothing from its socket, so what the server sends piles up.
    std::unique_ptr<RawClient> open(const QByteArray &target = "/events",
                                    const QByteArray &headers = {}, bool reading = true)
    {
        auto client = std::make_unique<RawClient>(port, reading);
        client->send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
        return client;
    }
    // `all` includes the viewers: one viewer and one plain stream make (2, 1).
    bool counts(int all, int viewers)
    {
        return waitUntil(
            [&] { return mirror.calls->all == all && mirror.calls->viewers == viewers; });
    }

    ManualClock clock;
    MirrorDouble mirror;
    std::unique_ptr<DebugHTTPServer> server;
    quint16 port = 0;
};

TEST_F(LoopbackEventsTest, AStreamOpensWithItsExactHeadAndCarriesEveryBroadcast)
{
    start(0);
    std::unique_ptr<RawClient> client = open();
    ASSERT_TRUE(client->waitReceived(101));
    EXPECT_EQ(streamHead.size(), 101);
    EXPECT_EQ(client->received(), streamHead);
    ASSERT_TRUE(counts(1, 0));

    const DebugEvent multiline = event(7, QStringLiteral("two\nlines"));
    server->broadcast(multiline);
    server->broadcast(event(8));
    ASSERT_TRUE(client->waitFor("id: 8\n"));
    EXPECT_EQ(client->received(), streamHead + frame(multiline) + frame(event(8)));
    // A line break in the text is escaped within the JSON, so the frame has just its own three:
    // after the id, after the data, and the blank line.
    EXPECT_EQ(frame(multiline).count('\n'), 3);
    EXPECT_FALSE(client->closed());
}

TEST_F(LoopbackEventsTest, ViewerCountsFollowTheStreams)
{
    start(3);
    std::unique_ptr<RawClient> viewer = open("/events?viewer=1");
    ASSERT_TRUE(counts(1, 1));
    // Only "viewer=1" counts as a viewer; "viewer=true" opens an ordinary stream.
    std::unique_ptr<RawClient> plain = open("/events?viewer=true");
    ASSERT_TRUE(counts(2, 1));
    viewer->close();
    ASSERT_TRUE(counts(1, 0));
    plain->close();
    ASSERT_TRUE(counts(0, 0));
}

TEST_F(LoopbackEventsTest, AResumingClientGetsWhatItMissedThenLiveFrames)
{
    for (quint64 seq = 1; seq <= 50; ++seq)
        mirror.log.append(event(seq));
    start(6);
    std::unique_ptr<RawClient> client = open("/events", "Last-Event-ID: 41\r\n");
    ASSERT_TRUE(client->waitFor("id: 50\n"));
    server->broadcast(event(51));
    ASSERT_TRUE(client->waitFor("id: 51\n"));
    // The cursor 41 is the last event the client has, so the replay starts at 42 and runs to 50,
    // and the live 51 follows with no gap or repeat.
    QByteArray expected = streamHead;
    for (quint64 seq = 42; seq <= 51; ++seq)
        expected += frame(event(seq));
    EXPECT_EQ(client->received(), expected);
    ASSERT_EQ(mirror.calls->logQueries.size(), 1);
    EXPECT_EQ(mirror.calls->logQueries[0].source, "mirror");
    EXPECT_EQ(mirror.calls->logQueries[0].limit, 2000);
    EXPECT_EQ(mirror.calls->logQueries[0].kind, std::nullopt);

    // A cursor that is no number opens the stream without a replay.
    std::unique_ptr<RawClient> negative = open("/events", "Last-Event-ID: -1\r\n");
    ASSERT_TRUE(counts(2, 0));
    server->broadcast(event(52));
    ASSERT_TRUE(negative->waitFor("id: 52\n"));
    EXPECT_EQ(negative->received(), streamHead + frame(event(52)));
    EXPECT_EQ(mirror.calls->logQueries.size(), 1);
}

TEST_F(LoopbackEventsTest, EveryFifteenSecondsEachStreamGetsAKeepAlive)
{
    start(9);
    std::unique_ptr<RawClient> first = open();
    std::unique_ptr<RawClient> second = open();
    ASSERT_TRUE(counts(2, 0));
    ASSERT_TRUE(second->waitReceived(101));
    // Stops 100 ms short of the 15 s period. That nothing arrives cannot be waited for, so events
    // are processed for a short real time before the check.
    clock.advance(14900ms);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(first->received(), streamHead);
    clock.advance(100ms);
    // A keep-alive is 12 bytes, so the length goes from 101 to 113 and, after the second, to 125.
    ASSERT_TRUE(first->waitReceived(113));
    ASSERT_TRUE(second->waitReceived(113));
    EXPECT_EQ(first->received(), streamHead + ":keepalive\n\n");
    EXPECT_EQ(second->received(), streamHead + ":keepalive\n\n");
    clock.advance(15s);
    ASSERT_TRUE(first->waitReceived(125));
    EXPECT_EQ(first->received(), streamHead + ":keepalive\n\n:keepalive\n\n");
}

TEST_F(LoopbackEventsTest, AClientThatStopsReadingIsDroppedAt500OutstandingWrites)
{
    start(12);
    std::unique_ptr<RawClient> reader = open("/events?viewer=1");
    std::unique_ptr<RawClient> stalled = open("/events", {}, false);
    ASSERT_TRUE(counts(2, 1));
    ASSERT_TRUE(reader->waitReceived(101));

    const QString bulk(16384, u'x');
    quint64 seq = 0;
    // In rounds the reader keeps up with; the stalled client's buffers fill, then its writes
    // pile up.
    while (seq < 4000 && mirror.calls->all == 2) {
        for (int i = 0; i < 20; ++i)
            server->broadcast(event(++seq, bulk));
        // Waiting here lets the reader empty its connection after every 20 events, so its own
        // writes never come near the limit. The bound of 4000 events ends the loop if the drop
        // never happens.
        ASSERT_TRUE(reader->waitFor("id: " + QByteArray::number(seq) + "\n"));
    }
    ASSERT_TRUE(counts(1, 1));
    EXPECT_GT(seq, 500u);
    // The client has to read off the bytes still queued for it before it can notice that the
    // server closed the connection.
    stalled->resumeReading();
    EXPECT_TRUE(stalled->waitClosed());
    EXPECT_FALSE(reader->closed());
    server->broadcast(event(++seq));
    EXPECT_TRUE(reader->waitFor("id: " + QByteArray::number(seq) + "\n"));
}

// A client that stops reading is dropped once its bytes have waited 30 s, long before it has
// 500 writes outstanding.
TEST_F(LoopbackEventsTest, AClientWhoseBytesWaitUnwrittenThirtySecondsIsDropped)
{
    start(15);
    std::unique_ptr<RawClient> reader = open("/events?viewer=1");
    std::unique_ptr<RawClient> stalled = open("/events", {}, false);
    ASSERT_TRUE(counts(2, 1));
    ASSERT_TRUE(reader->waitReceived(101));
    // Enough to fill the kernel's buffers of the stalled connection both ways.
    const QString bulk(262144, u'x');
    // 100 events stay well below 500 outstanding writes, so the drop further down can only come
    // from the waiting time.
    for (quint64 seq = 1; seq <= 100; ++seq)
        server->broadcast(event(seq, bulk));
    ASSERT_TRUE(reader->waitFor("id: 100\n"));

    clock.advance(15s);
    ASSERT_TRUE(reader->waitFor(":keepalive\n\n"));
    clock.advance(14s);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(mirror.calls->all, 2) << "not yet 30 s";
    clock.advance(1s);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(mirror.calls->all, 2);
    // The clock has passed 15, 29 and 30 s with both streams still open; the drop shows at 45 s,
    // which is 30 s after the first keep-alive.
    clock.advance(15s);
    ASSERT_TRUE(counts(1, 1));
    stalled->resumeReading();
    EXPECT_TRUE(stalled->waitClosed());
    EXPECT_FALSE(reader->closed());
}

// Streams never end on their own, so they have a cap of their own below the connections'.
TEST_F(LoopbackEventsTest, StreamsPastTheirCapAreRefused)
{
    start(18);
    // Holds the clients for the whole test: destroying one would close its socket and free a place
    // under the cap of 32.
    std::vector<std::unique_ptr<RawClient>> streams;
    for (int i = 0; i < 32; ++i)
        streams.push_back(open());
    ASSERT_TRUE(counts(32, 0));
    std::unique_ptr<RawClient> extra = open();
    ASSERT_TRUE(extra->waitClosed());
    EXPECT_EQ(extra->received(),
              LoopbackTesting::reply("503 Service Unavailable", "text/plain",
                                     "too many event streams\n"));
    EXPECT_EQ(mirror.calls->all, 32);
    // The cap counts open streams, not all those ever opened, so one closing makes room for the
    // next.
    streams.front()->close();
    ASSERT_TRUE(counts(31, 0));
    std::unique_ptr<RawClient> next = open();
    ASSERT_TRUE(counts(32, 0));
}

TEST_F(LoopbackEventsTest, DetachingClosesEveryStreamAndReportsZero)
{
    start(15);
    std::unique_ptr<RawClient> viewer = open("/events?viewer=1");
    std::unique_ptr<RawClient> plain = open();
    ASSERT_TRUE(counts(2, 1));
    server->detachMirror();
    EXPECT_TRUE(viewer->waitClosed());
    EXPECT_TRUE(plain->waitClosed());
    ASSERT_TRUE(counts(0, 0));
    // The last report must be zero for both counts, so whoever follows them is not left with the
    // old (2, 1).
    EXPECT_EQ(mirror.calls->viewerCounts.last(), (QPair<int, int> {0, 0}));
    // Broadcasts after that reach nobody and do no harm.
    server->broadcast(event(1));
}

} // namespace loopback_events_test
