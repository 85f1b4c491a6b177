/*
 * Checks wake decoding, transport labels, URL building and the two loops an EventStream runs when
 * no push transport can be reached. The loops take their time from a ManualClock, so waits of
 * several seconds pass in steps that a test chooses. A loop test lets the loops reach their
 * sleeps, moves the clock, then looks at which callbacks ran and which waits were asked for. The
 * connection failures are real: the stream points at a local port that was just closed, or it gets
 * no token.
 */
#include "manual_clock.h"
#include "tallowin_kit/event_stream.h"
#include "task_runner.h"

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace event_stream_test {

using namespace TallowinKit;
using namespace std::chrono_literals;
using TestSupport::ManualClock;

struct WakeCase
{
    // Every table here hands `name` to GoogleTest as part of the test's name, so it has to be
    // unique within its table and made of letters, digits or underscores.
    const char *name;
    QByteArray json;
    bool wakes;
};

class WakeSignals : public ::testing::TestWithParam<WakeCase>
{
};

// A message that does not decode and one that decodes to something else both count as no wake, so
// the table does not tell which step refused it. Case matters in the type, seq has to be a whole
// JSON number (5, not "5" or 5.5), and a topic of the wrong type spoils an otherwise good wake.
TEST_P(WakeSignals, OnlyAnExactWakeWithAnIntegerSeqActs)
{
    const auto signal = WakeSignal::decode(GetParam().json);
    EXPECT_EQ(signal && signal->isWake(), GetParam().wakes);
}

INSTANTIATE_TEST_SUITE_P(
    EventStream, WakeSignals,
    ::testing::Values(WakeCase {"Wake", R"({"type":"wake","seq":5})", true},
                      WakeCase {"WakeWithTopic",
                                R"({"type":"wake","seq":5,"topic":"human.message"})", true},
                      WakeCase {"CapitalWake", R"({"type":"Wake","seq":5})", false},
                      WakeCase {"NoSeq", R"({"type":"wake"})", false},
                      WakeCase {"SeqAsString", R"({"type":"wake","seq":"5"})", false},
                      WakeCase {"FractionalSeq", R"({"type":"wake","seq":5.5})", false},
                      WakeCase {"TopicNotString", R"({"type":"wake","seq":5,"topic":3})", false},
                      WakeCase {"OtherType", R"({"type":"ping","seq":5})", false},
                      WakeCase {"NotJson", "wake", false},
                      WakeCase {"Array", R"([{"type":"wake","seq":5}])", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EventStreamTest, TransportsAndLabels)
{
    EXPECT_EQ(label(StreamTransport::WebSocket), "Live");
    EXPECT_EQ(label(StreamTransport::ServerSentEvents), "Live (SSE)");
    EXPECT_EQ(label(StreamTransport::Polling), "Polling");
    for (auto t :
         {StreamTransport::WebSocket, StreamTransport::ServerSentEvents, StreamTransport::Polling})
        EXPECT_EQ(streamTransportFromRawValue(rawValue(t)), t);
    // The raw values are strings of their own; the enumerator's spelling is not one of them.
    EXPECT_FALSE(streamTransportFromRawValue("WebSocket"));
}

struct UrlCase
{
    const char *name;
    QString base;
    QString socket;
    QString stream;
};

class EventStreamUrls : public ::testing::TestWithParam<UrlCase>
{
};

// For a base path of /p the socket path goes below /p, while the stream path replaces it and
// starts at the root. The port is kept in both, and a base that ends in a slash must not give a
// double slash.
TEST_P(EventStreamUrls, SocketKeepsThePathStreamDoesNot)
{
    EXPECT_EQ(EventStream::webSocketURL(QUrl(GetParam().base), "W").toString(), GetParam().socket);
    EXPECT_EQ(EventStream::serverSentEventsURL(QUrl(GetParam().base), "W").toString(),
              GetParam().stream);
}

INSTANTIATE_TEST_SUITE_P(
    EventStream, EventStreamUrls,
    ::testing::Values(UrlCase {"HttpWithPrefix", "http://h:8080/p",
                               "ws://h:8080/p/api/workspaces/W/events/subscribe",
                               "http://h:8080/api/workspaces/W/events/stream"},
                      UrlCase {"HttpsWithSlash", "https://h/p/",
                               "wss://h/p/api/workspaces/W/events/subscribe",
                               "https://h/api/workspaces/W/events/stream"},
                      UrlCase {"NoPath", "https://h", "wss://h/api/workspaces/W/events/subscribe",
                               "https://h/api/workspaces/W/events/stream"}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {
// A port nothing listens on: both push transports fail at once.
QUrl closedPortUrl()
{
    // Listening without a port number lets the system pick a free one. The URL is built while the
    // probe still holds that port; the probe's destructor then closes it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
}

QList<qint64> seconds(const QList<Milliseconds> &sleeps)
{
    QList<qint64> out;
    for (auto s : sleeps)
        out.append(s.count() / 1000);
    return out;
}
} // namespace

struct FailingCase
{
    const char *name;
    bool withToken;
};

class EventStreamWithoutPush : public ::testing::TestWithParam<FailingCase>
{
};

TEST_P(EventStreamWithoutPush, StaysPollingAndBacksOffTo8Seconds)
{
    // The clock and the network manager are declared before the stream, so they are destroyed
    // after it.
    ManualClock clock;
    QNetworkAccessManager network;
    const bool withToken = GetParam().withToken;
    EventStream stream(
        closedPortUrl(), "ws_1", &network,
        [withToken]() -> QCoro::Task<std::optional<QString>> {
            // The optional is spelled out because a string literal and std::nullopt have no common
            // type for the conditional.
            co_return withToken ? std::optional<QString>("tok") : std::nullopt;
        },
        clock);
    QList<WakeSource> calls;
    stream.start([&calls](WakeSource source) -> QCoro::Task<void> {
        calls.append(source);
        co_return;
    });
    // The poll loop waits 2 s at once; each failed cycle doubles the stream loop's wait to 8 s.
    for (int step = 0; step < 5; ++step) {
        // Two sleepers mean that both loops are waiting, so no advance runs ahead of a loop. With
        // the waits listed below, the deadlines fall at 2, 4, 6, 12 and 14 s, and the check in the
        // fifth round makes sure that the sixth wait has been requested.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() == 2; }));
        EXPECT_EQ(stream.transport(), StreamTransport::Polling);
        clock.advanceToNextDeadline();
    }
    stream.stop();
    // Stream waits (t=0: 4, t=4: 8, t=12: 8) interleave with poll waits (t=0: 2, t=2: 4, t=6: 8).
    // Without a token the first cycle fails before the poll loop starts, so order is not fixed.
    auto sleeps = seconds(clock.sleepRequests());
    std::sort(sleeps.begin(), sleeps.end());
    // The last advance may let a loop ask for a seventh wait before stop(). At 8 s it sorts to the
    // end, so the first six stay the same.
    EXPECT_EQ(sleeps.mid(0, 6), (QList<qint64> {2, 4, 4, 8, 8, 8}));
    EXPECT_FALSE(calls.isEmpty());
    EXPECT_FALSE(calls.contains(WakeSource::Stream));
    // Read after stop(), which leaves the delay where the failures had pushed it.
    EXPECT_EQ(stream.reconnectDelay(), 8s);
}

INSTANTIATE_TEST_SUITE_P(EventStream, EventStreamWithoutPush,
                         ::testing::Values(FailingCase {"RefusedConnections", true},
                                           FailingCase {"NoToken", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The second start() replaces the first, so `first` has to stay 0 while the polls reach the second
// handler.
TEST(EventStreamTest, PollsAtTheStreamCadenceAndStopEndsBothLoops)
{
    ManualClock clock;
    QNetworkAccessManager network;
    EventStream stream(
        closedPortUrl(), "ws_1", &network,
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, clock);
    int first = 0;
    int second = 0;
    stream.start([&](WakeSource) -> QCoro::Task<void> {
        ++first;
        co_return;
    });
    stream.start([&](WakeSource) -> QCoro::Task<void> {
        ++second;
        co_return;
    });
    // The first start's failed cycle already doubled the delay, and a restart keeps it.
    TestSupport::processEventsFor(20ms);
    clock.advance(4s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
    stream.stop();
    TestSupport::processEventsFor(20ms);
    // stop() has to end the sleeping loops themselves, not just silence the handler. The 60 s that
    // follow are far beyond the longest wait of 8 s, so a loop still alive would poll again and
    // raise `second`.
    EXPECT_EQ(clock.pendingSleepers(), 0);
    clock.advance(60s);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(stream.transport(), StreamTransport::Polling);
}

} // namespace event_stream_test
