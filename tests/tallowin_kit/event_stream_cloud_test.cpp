// The event stream against the local stand-in of the cloud server: socket wakes, the
// Server-Sent Events fallback and what each transport skips.
#include "event_log.h"
#include "fault_script.h"
#include "flood_server.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "tallowin_kit/event_stream.h"
#include "tallowin_kit/network_reply.h"
#include "task_runner.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace event_stream_cloud_test {

using namespace TallowinKit;
using namespace std::chrono_literals;
using TestSupport::ManualClock;

namespace {
class EventStreamAgainstTheCloud : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Alpha", "alpha",
                                           LocalCloud::LocalCloudServer::developmentUser.id)
                          .id;
    }

    std::unique_ptr<EventStream> makeStream(QString token)
    {
        return std::make_unique<EventStream>(
            cloud->baseUrl(), workspaceId, &network,
            [token]() -> QCoro::Task<std::optional<QString>> { co_return token; }, clock);
    }

    LocalCloud::EventLog &log() { return cloud->state().area<LocalCloud::EventLog>(); }
    QString socketPath() const
    {
        return QStringLiteral("/api/workspaces/%1/events/subscribe").arg(workspaceId);
    }
    QString streamPath() const
    {
        return QStringLiteral("/api/workspaces/%1/events/stream").arg(workspaceId);
    }
    // The socket handshake is answered 401 from now on, as for a token the socket refuses.
    void refuseSockets()
    {
        cloud->faults().add(
            LocalCloud::Fault::status(401, "unauthorized", "Missing or invalid credentials.")
                .on("GET", socketPath())
                .times(1000));
    }
    // Starts the stream counting its pushed calls and recording every label it shows.
    void startCounting(EventStream &stream)
    {
        QObject::connect(&stream, &EventStream::transportChanged, &stream,
                         [this, &stream] { labels.append(stream.transportLabel()); });
        stream.start([this](WakeSource source) -> QCoro::Task<void> {
            (source == WakeSource::Stream ? pushed : polled) += 1;
            co_return;
        });
    }
    // What was just sent wakes the consumer, or (a moment later) has not.
    void expectWakes(bool wakes)
    {
        if (wakes) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return pushed >= 1; }));
        } else {
            TestSupport::processEventsFor(10ms);
            EXPECT_EQ(pushed, 0);
        }
    }
    void append()
    {
        log().injectAsAgent(cloud->state(), workspaceId, "codex", "agent.message", "agent.message");
    }

    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString workspaceId;
    QNetworkAccessManager network;
    ManualClock clock;
    int pushed = 0;
    int polled = 0;
    QStringList labels;
};

const QByteArray sentinelWake = R"({"type":"wake","seq":99})";
TEST_F(EventStreamAgainstTheCloud, SocketWakesGoLiveAndPollEvery20Seconds)
{
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    QList<WakeSource> calls;
    stream->start([&calls](WakeSource source) -> QCoro::Task<void> {
        calls.append(source);
        co_return;
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().wakeSocketCount(workspaceId) == 1; }));
    EXPECT_EQ(stream->transport(), StreamTransport::Polling); // live only from the first wake
    append();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls.first(), WakeSource::Stream);
    EXPECT_EQ(stream->transportLabel(), "Live");
    // The poll loop's first wait began before the socket was live; the next one is 20 s.
    clock.advance(2s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.last(), WakeSource::Poll);
    EXPECT_EQ(clock.sleepRequests().last(), 20s);

    // A dropped socket that had delivered reconnects after 2 s.
    log().dropWakeSockets(workspaceId);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return stream->transport() == StreamTransport::Polling; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.sleepRequests().last() == 2s; }));
    stream->stop();
}

TEST_F(EventStreamAgainstTheCloud, StopDuringACallbackClosesWith1001AfterItReturns)
{
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    bool inCallback = false;
    bool release = false;
    stream->start([&](WakeSource source) -> QCoro::Task<void> {
        if (source != WakeSource::Stream)
            co_return;
        inCallback = true;
        while (!release)
            co_await clock.sleep(1s);
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().wakeSocketCount(workspaceId) == 1; }));
    append();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return inCallback; }));
    stream->stop();
    TestSupport::processEventsFor(30ms);
    EXPECT_TRUE(log().closeCodes.isEmpty());
    release = true;
    clock.advance(1s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !log().closeCodes.isEmpty(); }));
    EXPECT_EQ(log().closeCodes, QList<int> {1001});
    EXPECT_EQ(stream->transport(), StreamTransport::Polling);
}

TEST_F(EventStreamAgainstTheCloud, ARefusedHandshakeStaysPolling)
{
    auto stream = makeStream("not-a-token");
    stream->start([](WakeSource) -> QCoro::Task<void> { co_return; });
    // The socket is refused with 401, then the event stream fails too: the cycle waits 4 s.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.sleepRequests().contains(4s); }));
    EXPECT_EQ(stream->transport(), StreamTransport::Polling);
    EXPECT_EQ(log().wakeSocketCount(workspaceId), 0);
    EXPECT_EQ(cloud->countReceived("GET", streamPath()), 1);
    stream->stop();
}

TEST_F(EventStreamAgainstTheCloud, ARefusedHandshakeFallsBackToLiveSSEWhichPollsEvery20Seconds)
{
    refuseSockets();
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    startCounting(*stream);
    // Live as soon as the stream is answered, before any wake.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return stream->transport() == StreamTransport::ServerSentEvents; }));
    EXPECT_EQ(stream->transportLabel(), "Live (SSE)");
    const LocalCloud::HttpRequest &request = cloud->received().last();
    EXPECT_EQ(request.path, streamPath());
    EXPECT_EQ(request.header("accept"), "text/event-stream");
    EXPECT_EQ(request.header("authorization"), "Bearer tmp-grantab");

    append();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pushed == 1; }));
    clock.advance(2s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return polled == 1; }));
    EXPECT_EQ(clock.sleepRequests().last(), 20s);

    // The server ends the stream: after a cycle that delivered, the next one starts in 2 s.
    log().endEventStreams(workspaceId);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.sleepRequests().last() == 2s; }));
    EXPECT_EQ(stream->transport(), StreamTransport::Polling);
    clock.advance(2s);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return stream->transport() == StreamTransport::ServerSentEvents; }));
    EXPECT_EQ(labels, (QStringList {"Live (SSE)", "Polling", "Live (SSE)"}));
    stream->stop();
}

struct StatusCase
{
    const char *name;
    int status;
    QByteArray body;
    bool liveUntilTheBodyEnds;
};

class EventStreamStatuses
    : public EventStreamAgainstTheCloud
    , public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(EventStreamStatuses, AStreamThatDeliversNoWakeFailsTheCycle)
{
    refuseSockets();
    cloud->faults().add(
        LocalCloud::Fault::reply(GetParam().status, GetParam().body).on("GET", streamPath()));
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    startCounting(*stream);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.sleepRequests().contains(4s); }));
    const QStringList expected
        = GetParam().liveUntilTheBodyEnds ? QStringList {"Live (SSE)", "Polling"} : QStringList();
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(stream->transport(), StreamTransport::Polling);
    EXPECT_EQ(pushed, 0);
    stream->stop();
}

// Bodies of failed statuses hold a wake line: it must never be read.
INSTANTIATE_TEST_SUITE_P(
    EventStream, EventStreamStatuses,
    ::testing::Values(
        StatusCase {"Unauthorized", 401, "data: {\"type\":\"wake\",\"seq\":1}\n", false},
        StatusCase {"NotFound", 404, "data: {\"type\":\"wake\",\"seq\":1}\n", false},
        StatusCase {"ServerError", 500, "data: {\"type\":\"wake\",\"seq\":1}\n", false},
        StatusCase {"NoContent", 204, "", true}),
    [](const auto &info) { return std::string(info.param.name); });

struct LinesCase
{
    const char *name;
    QByteArray first;
    QByteArray second; // written after the first has gone out, when not empty
    bool wakes;
};

class EventStreamLines
    : public EventStreamAgainstTheCloud
    , public ::testing::WithParamInterface<LinesCase>
{
};

TEST_P(EventStreamLines, EachDataLineIsOneWholeJsonDocument)
{
    refuseSockets();
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    startCounting(*stream);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().eventStreamCount(workspaceId) == 1; }));
    log().sendToEventStreams(workspaceId, GetParam().first);
    TestSupport::processEventsFor(5ms);
    log().sendToEventStreams(workspaceId, GetParam().second);
    expectWakes(GetParam().wakes);
    // A wake that surely counts, after the consumer's last call: the stream still reads.
    const int before = pushed;
    log().sendToEventStreams(workspaceId, "data: " + sentinelWake + "\n");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pushed >= before + 1; }));
    EXPECT_EQ(stream->transportLabel(), "Live (SSE)");
    stream->stop();
}

INSTANTIATE_TEST_SUITE_P(
    EventStream, EventStreamLines,
    ::testing::Values(
        LinesCase {"SpaceAfterColon", "data: {\"type\":\"wake\",\"seq\":1}\n\n", "", true},
        LinesCase {"NoSpaceAfterColon", "data:{\"type\":\"wake\",\"seq\":1}\n", "", true},
        LinesCase {"TabsAndSpacesTrimmed", "data:\t {\"type\":\"wake\",\"seq\":1} \t\n", "", true},
        LinesCase {"CarriageReturnLineEnds", "data: {\"type\":\"wake\",\"seq\":1}\r\n\r\n", "",
                   true},
        LinesCase {"TwoDataLinesWake",
                   "data: {\"type\":\"wake\",\"seq\":1}\ndata: {\"type\":\"wake\",\"seq\":2}\n\n",
                   "", true},
        LinesCase {"LineSplitAcrossChunks", "data: {\"type\":\"wa", "ke\",\"seq\":1}\n", true},
        LinesCase {"FieldNameInCapitals", "DATA: {\"type\":\"wake\",\"seq\":1}\n", "", false},
        LinesCase {"ObjectSplitOverTwoDataLines", "data: {\"type\":\"wake\",\n",
                   "data: \"seq\":1}\n\n", false},
        LinesCase {"CommentEventIdAndRetryLines",
                   ": keep-alive\nevent: wake\nid: 7\nretry: 1000\n\n", "", false},
        LinesCase {"TypeInCapitals", "data: {\"type\":\"Wake\",\"seq\":1}\n", "", false},
        LinesCase {"SeqAsText", "data: {\"type\":\"wake\",\"seq\":\"1\"}\n", "", false},
        LinesCase {"MalformedJson", "data: {\"type\":\"wake\",\n", "", false},
        LinesCase {"EmptyData", "data:\n", "data:   \n\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct FrameCase
{
    const char *name;
    QByteArray frame;
    bool binary;
    bool wakes;
};

class EventStreamFrames
    : public EventStreamAgainstTheCloud
    , public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P(EventStreamFrames, OnlyWakeFramesCallTheConsumer)
{
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    startCounting(*stream);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().wakeSocketCount(workspaceId) == 1; }));
    log().sendToWakeSockets(workspaceId, GetParam().frame, GetParam().binary);
    expectWakes(GetParam().wakes);
    const int before = pushed;
    log().sendToWakeSockets(workspaceId, sentinelWake);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pushed >= before + 1; }));
    // Skipped frames leave the socket open: the first wake made it live.
    EXPECT_EQ(labels, QStringList {"Live"});
    stream->stop();
}

INSTANTIATE_TEST_SUITE_P(
    EventStream, EventStreamFrames,
    ::testing::Values(FrameCase {"TextWake", R"({"type":"wake","seq":5})", false, true},
                      FrameCase {"BinaryWake", R"({"type":"wake","seq":5})", true, true},
                      FrameCase {"TypeInCapitals", R"({"type":"Wake","seq":5})", false, false},
                      FrameCase {"NoSeq", R"({"type":"wake"})", false, false},
                      FrameCase {"SeqAsText", R"({"type":"wake","seq":"5"})", false, false},
                      FrameCase {"EmptyFrame", "", false, false},
                      FrameCase {"BinaryNotUtf8", "\xff\xfe{\"type\":\"wake\",\"seq\":5}", true,
                                 false}),
    [](const auto &info) { return std::string(info.param.name); });

struct OversizeCase
{
    const char *name;
    QByteArray piece; // sent before a wake
    bool dropped;
};

class EventStreamInputCaps
    : public EventStreamAgainstTheCloud
    , public ::testing::WithParamInterface<OversizeCase>
{
};

QByteArray commentOf(qint64 bytes)
{
    return ": " + QByteArray(bytes - 2, 'x');
}

// A line longer than any event is never buffered whole: the stream is dropped and polling
// goes on; a long line within the cap is read and skipped.
TEST_P(EventStreamInputCaps, ALineLongerThanTheCapDropsTheStream)
{
    refuseSockets();
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    startCounting(*stream);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return stream->transport() == StreamTransport::ServerSentEvents; }));
    log().sendToEventStreams(workspaceId, GetParam().piece);
    log().sendToEventStreams(workspaceId, "\ndata: " + sentinelWake + "\n");
    if (GetParam().dropped) {
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return stream->transport() == StreamTransport::Polling; }));
        TestSupport::processEventsFor(10ms);
        EXPECT_EQ(pushed, 0);
    } else {
        ASSERT_TRUE(TestSupport::waitUntil([&] { return pushed == 1; }));
        EXPECT_EQ(stream->transport(), StreamTransport::ServerSentEvents);
    }
    stream->stop();
}

INSTANTIATE_TEST_SUITE_P(
    EventStream, EventStreamInputCaps,
    ::testing::Values(
        OversizeCase {"LongLineWithinTheCap", commentOf(InputLimits::maxEventLineBytes - 1), false},
        OversizeCase {"LinePastTheCap", commentOf(InputLimits::maxEventLineBytes + 1), true},
        OversizeCase {"DataLinePastTheCap",
                      "data: " + QByteArray(InputLimits::maxEventLineBytes, ' ') + sentinelWake,
                      true}),
    [](const auto &info) { return std::string(info.param.name); });

// A line that never ends, chunk after chunk: the stream is dropped once it passes the cap, and
// the program took in little more than that however much the server offered.
TEST(EventStreamFlood, AnEndlessLineIsDroppedBeforeItPilesUp)
{
    TestSupport::FloodServer flood(1024LL * 1024 * 1024, "text/event-stream");
    QNetworkAccessManager network;
    ManualClock clock;
    EventStream stream(
        flood.baseUrl(), "ws_1", &network,
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); }, clock);
    // Under load the stream can be live and already dropped between two looks: remember that it
    // went live.
    bool wentLive = false;
    QObject::connect(&stream, &EventStream::transportChanged, [&] {
        wentLive = wentLive || stream.transport() == StreamTransport::ServerSentEvents;
    });
    stream.start([](WakeSource) -> QCoro::Task<void> { co_return; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return wentLive; }, 30s));
    flood.holdTheReaderOnce();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return stream.transport() == StreamTransport::Polling && flood.isOver(); }, 60s));
    EXPECT_LT(flood.bytesSent(), 2 * InputLimits::maxEventLineBytes + 24 * 1024 * 1024);
    stream.stop();
}

// A flood of wake frames, on either transport, is a handful of pulls, not one per frame: the
// wakes that arrive while the consumer is called are one pending pull after it.
struct WakeFlood
{
    const char *name;
    bool overTheSocket;
};

class EventStreamFloods
    : public EventStreamAgainstTheCloud
    , public ::testing::WithParamInterface<WakeFlood>
{
};

TEST_P(EventStreamFloods, AFloodOfWakesIsAFewPullsNotOnePerFrame)
{
    constexpr int frames = 2000;
    if (GetParam().overTheSocket) {
        cloud->faults().add(LocalCloud::Fault::flood(frames).on("GET", socketPath()));
    } else {
        refuseSockets();
        cloud->faults().add(LocalCloud::Fault::flood(frames).on("GET", streamPath()));
    }
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    startCounting(*stream);
    // The connection ends after the flood; the stream then waits to reconnect beside the poll.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() == 2; }, 30s));
    EXPECT_GE(pushed, 1);
    EXPECT_LT(pushed, 50);
    EXPECT_EQ(clock.sleepRequests().last(), 2s) << "the connection delivered";
    stream->stop();
}

INSTANTIATE_TEST_SUITE_P(EventStream, EventStreamFloods,
                         ::testing::Values(WakeFlood {"OverTheSocket", true},
                                           WakeFlood {"OverServerSentEvents", false}),
                         [](const ::testing::TestParamInfo<WakeFlood> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(EventStreamAgainstTheCloud, ASocketMessageLongerThanTheCapClosesTheSocket)
{
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    startCounting(*stream);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().wakeSocketCount(workspaceId) == 1; }));
    // A message just within the cap is read (and skipped: it is no wake).
    log().sendToWakeSockets(workspaceId, QByteArray(InputLimits::maxSocketMessageBytes, ' '));
    log().sendToWakeSockets(workspaceId, sentinelWake);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pushed == 1; }));

    log().sendToWakeSockets(workspaceId, QByteArray(InputLimits::maxSocketMessageBytes + 1, ' '));
    log().sendToWakeSockets(workspaceId, sentinelWake);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !log().closeCodes.isEmpty(); }));
    EXPECT_EQ(log().closeCodes, QList<int> {1009}); // "too much data"
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return stream->transport() == StreamTransport::Polling; }));
    EXPECT_EQ(pushed, 1);
    stream->stop();
}

TEST_F(EventStreamAgainstTheCloud, AWakeAfterStopWhileWaitingCallsNothing)
{
    auto stream = makeStream(LocalCloud::LocalCloudServer::developmentToken);
    startCounting(*stream);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().wakeSocketCount(workspaceId) == 1; }));
    stream->stop();
    append();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().wakeSocketCount(workspaceId) == 0; }));
    EXPECT_EQ(pushed, 0);
    EXPECT_EQ(stream->transport(), StreamTransport::Polling);
}

} // namespace

} // namespace event_stream_cloud_test
