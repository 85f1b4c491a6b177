#include "diagnostics/loopback/debug_http_server.h"
#include "loopback_client.h"
#include "loopback_fuzz.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace loopback_server_test {

using LoopbackTesting::exchange;
using LoopbackTesting::RawClient;
using LoopbackTesting::reply;
using TestSupport::ManualClock;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

// Each test listens in a range of its own (test programs and their cases run side by side).
constexpr quint16 rangeBase = 23100;

// The intake's paths, answered at once with what was read.
class EchoArtifactsRoute : public DebugHTTPRouteHandling
{
public:
    // Records the request before answering, so a test that has the reply finds the entry in
    // `requests`. The reply carries the size and not the body: ten body bytes give "read 10",
    // which shows where the server ended the body.
    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override
    {
        requests.append(request);
        server.sendResponse(connection,
                            DebugHTTPResponse::plainText(
                                "200 OK", "read " + QByteArray::number(request.body.size())));
    }
    QList<DebugHTTPRequest> requests;
};

// `server` is null until start() has run, so startAgain() must come after it. googletest builds a
// new fixture for each test, so recorded requests and clock time do not carry over.
class LoopbackServerTest : public testing::Test
{
protected:
    // Starts on the test's own range and waits for the outcome.
    std::optional<QUrl> start(quint16 offset, int count = 3)
    {
        DebugHTTPServer::Options options;
        // The sum is an int and is narrowed back. Offset 3 gives 23103, and with a count of 3 the
        // server may try 23103 to 23105.
        options.firstPort = quint16(rangeBase + offset);
        options.portCount = count;
        // One manual clock fills both clock parameters, so clock.advance() moves whatever the
        // server times with either.
        server = std::make_unique<DebugHTTPServer>(clock, clock, options);
        server->setArtifactsRoute(artifacts);
        return startAgain();
    }
    std::optional<QUrl> startAgain()
    {
        // Two layers: the outer optional says whether the callback has run, the inner one whether
        // an address was bound. One layer could not tell "still waiting" from "no port free".
        std::optional<std::optional<QUrl>> ready;
        server->start([&ready](const std::optional<QUrl> &url) { ready = url; });
        EXPECT_TRUE(waitUntil([&] { return ready.has_value(); }));
        // After a failed start `port` keeps its former value.
        if (ready && *ready)
            port = quint16(ready->value().port());
        // A callback that did not come in time is returned like a failed start; the expectation
        // above has then already failed the test.
        return ready.value_or(std::nullopt);
    }
    // Waits until the server has taken `connections` connections in (each arms a time-out) and
    // the keep-alive sleeps.
    bool waitAccepted(int connections)
    {
        // For 64 connections this waits for 65 sleepers. The count must match exactly, so after a
        // client closes it also waits for that connection's time-out to go.
        return waitUntil([&] { return clock.pendingSleepers() == connections + 1; });
    }

    // Declared before `server` and so destroyed after it, since the server is built on this clock.
    ManualClock clock;
    std::shared_ptr<EchoArtifactsRoute> artifacts = std::make_shared<EchoArtifactsRoute>();
    std::unique_ptr<DebugHTTPServer> server;
    quint16 port = 0;
};

const QByteArray notFound = reply("404 Not Found", "text/plain", "not found\n");

TEST_F(LoopbackServerTest, TheDefaultsAreTheLoopbackRangeAndItsLimits)
{
    const DebugHTTPServer::Options defaults;
    EXPECT_EQ(defaults.firstPort, 8765);
    // First port plus count less one: 21 ports, 8765 to 8785.
    EXPECT_EQ(defaults.firstPort + defaults.portCount - 1, 8785);
    EXPECT_EQ(defaults.connections.requestTime, 10s);
    EXPECT_EQ(defaults.connections.idleTime, 10s);
    EXPECT_EQ(defaults.keepAlivePeriod, 15s);
    // The slot tests below build on this 64 and on the 8 reserved slots: 64 - 8 leaves 56 for
    // requests other than the intake's.
    EXPECT_EQ(defaults.connections.ownAccount, 64);
    EXPECT_EQ(defaults.maxPendingStreamWrites, 500);
    EXPECT_EQ(defaults.intakeReservedConnections, 8);
    EXPECT_EQ(defaults.maxEventStreams, 32);
    EXPECT_EQ(defaults.connections.perOtherAccount, 4);
    EXPECT_EQ(defaults.connections.otherAccounts, 8);
    EXPECT_EQ(defaults.streamStallLimit, 30s);
}

TEST_F(LoopbackServerTest, ATakenFirstPortMovesTheServerToTheNext)
{
    QTcpServer taken;
    // Holds 23100 for the whole test, so the first bind fails and 23101 is the next candidate.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, rangeBase + 0));
    const std::optional<QUrl> url = start(0);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(), QString("http://127.0.0.1:%1/").arg(rangeBase + 1));
    EXPECT_EQ(server->boundURL(), url);
    // Already listening: the current address at once.
    EXPECT_EQ(startAgain(), url);
    EXPECT_EQ(exchange(port, "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), notFound);
}

TEST_F(LoopbackServerTest, WithEveryPortTakenNoAddressIsReportedAndALaterStartTriesTheFirstAgain)
{
    std::vector<std::unique_ptr<QTcpServer>> taken;
    // Takes 23103, 23104 and 23105, the whole range that start(3) may try.
    for (int offset = 3; offset < 6; ++offset) {
        taken.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(taken.back()->listen(QHostAddress::LocalHost, rangeBase + offset));
    }
    EXPECT_EQ(start(3), std::nullopt);
    EXPECT_EQ(server->boundURL(), std::nullopt);

    // Just the first port is freed, so the new start has to go back to it and not carry on from
    // the last one tried.
    taken.front()->close();
    const std::optional<QUrl> url = startAgain();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->port(), rangeBase + 3);
}

TEST_F(LoopbackServerTest, StoppingClosesTheListenerAndKeepsTheLastAddress)
{
    const std::optional<QUrl> url = start(6);
    ASSERT_TRUE(url);
    server->stop();
    // A probe that connects means the listener is still open, so a fresh socket is tried until one
    // gets no connection.
    ASSERT_TRUE(waitUntil([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return !probe.waitForConnected(200);
    }));
    EXPECT_EQ(server->boundURL(), url);
    // The keep-alive ends with the listener.
    EXPECT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 0; }));
    EXPECT_EQ(startAgain(), url);
}

TEST_F(LoopbackServerTest, AHeadSplitAcrossPacketsIsAnsweredOnceItsTerminatorArrives)
{
    ASSERT_TRUE(start(9));
    RawClient client(port);
    // The breaks fall inside the version and inside the closing \r\n\r\n: three of its four bytes
    // must not pass for the end of the head.
    client.send("GET /state HT");
    TestSupport::processEventsFor(50ms);
    client.send("TP/1.1\r\nHost: 127.0.0.1\r\n\r");
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(client.received().isEmpty());
    client.send("\n");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.received(), notFound);
}

TEST_F(LoopbackServerTest, ABodySplitAcrossReceivesIsReadWhole)
{
    ASSERT_TRUE(start(12));
    RawClient client(port);
    client.send("POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n0123");
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(client.received().isEmpty());
    // Six bytes complete the ten; the rest lies past Content-Length and must not reach the route.
    client.send("456789 and bytes past the body");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.received(), reply("200 OK", "text/plain", "read 10"));
    ASSERT_EQ(artifacts->requests.size(), 1);
    EXPECT_EQ(artifacts->requests[0].body, "0123456789");
}

// It was once closed unanswered.
TEST_F(LoopbackServerTest, AHeadThatNeverEndsIsRefusedOnceItPassesTheLimit)
{
    ASSERT_TRUE(start(15));
    RawClient client(port);
    // 70000 bytes exceed 64 KiB (65536) and hold no blank line, so the limit has to act on an
    // unfinished head.
    client.send("GET /" + QByteArray(70000, 'a'));
    ASSERT_TRUE(client.waitClosed());
    const QByteArray tooLong
        = reply("400 Bad Request", "text/plain", "The request head is longer than 64 KiB.\n");
    EXPECT_EQ(client.received(), tooLong);
    // The same limit with a complete request line and Host, where one header value runs on.
    RawClient header(port);
    header.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: " + QByteArray(70000, 'a'));
    ASSERT_TRUE(header.waitClosed());
    EXPECT_EQ(header.received(), tooLong);
}

TEST_F(LoopbackServerTest, BodiesUpToTheLimitAreReadAndLargerOnesRefusedFromTheHead)
{
    ASSERT_TRUE(start(18));
    const QByteArray tooLarge = reply("413 Payload Too Large", "text/plain", "body too large\n");
    struct Case
    {
        QByteArray requestLine;
        qint64 length;
        bool refused;
    };
    // Each pair is a limit and one byte more. Exactly /artifacts takes 8 MiB (8388608), while a
    // path below it takes 256 KiB (262144).
    const QList<Case> cases {
        {"POST /artifacts/other HTTP/1.1", 262144, false},
        {"POST /artifacts/other HTTP/1.1", 262145, true},
        {"POST /artifacts HTTP/1.1", 8388608, false},
        {"POST /artifacts HTTP/1.1", 8388609, true},
    };
    for (const Case &c : cases) {
        const QByteArray head = c.requestLine
            + "\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(c.length) + "\r\n\r\n";
        // A refusal comes before any of the body is sent.
        const QByteArray answer
            = exchange(port, c.refused ? head : head + QByteArray(c.length, 'b'));
        EXPECT_EQ(answer,
                  c.refused ? tooLarge
                            : reply("200 OK", "text/plain", "read " + QByteArray::number(c.length)))
            << c.length;
    }
    // The two refused requests did not reach the route.
    EXPECT_EQ(artifacts->requests.size(), 2);
}

// A length that does not parse was once read as an empty body, and the rest as another request.
TEST_F(LoopbackServerTest, LengthsThatAreNegativeOrUnreadableAreRefusedAndAbsentReadsAsEmpty)
{
    ASSERT_TRUE(start(21));
    const QByteArray unclear
        = reply("400 Bad Request", "text/plain", "The Content-Length is not one number.\n");
    // Two lengths that disagree (4 and 40) are as unclear as a negative one. Without the header
    // the bytes "body" after the head are not counted, hence "read 0".
    const QList<std::pair<QByteArray, QByteArray>> cases {
        {"Content-Length: -5\r\n", unclear},
        {"Content-Length: x\r\n", unclear},
        {"Content-Length: 4\r\nContent-Length: 40\r\n", unclear},
        {"", reply("200 OK", "text/plain", "read 0")},
    };
    for (const auto &[length, answer] : cases) {
        EXPECT_EQ(
            exchange(port, "POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + "\r\nbody"),
            answer)
            << length.toStdString();
    }
}

TEST_F(LoopbackServerTest, AClientThatDoesNotDeliverItsRequestInTimeGets408)
{
    ASSERT_TRUE(start(24));
    RawClient slow(port);
    slow.send("POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nab");
    // The time-out must be armed before the clock moves; armed later, it would count from the
    // advanced time and the sums below would be off.
    ASSERT_TRUE(waitAccepted(1));
    clock.advance(9900ms);
    TestSupport::processEventsFor(50ms);
    EXPECT_FALSE(slow.closed());
    // Brings the total to the 10 s limit: 9.9 s + 0.1 s.
    clock.advance(100ms);
    ASSERT_TRUE(slow.waitClosed());
    EXPECT_EQ(slow.received(), reply("408 Request Timeout", "text/plain", "request timeout\n"));
    EXPECT_TRUE(artifacts->requests.isEmpty());

    // A request read in time is not timed out later.
    RawClient quick(port);
    quick.send("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(quick.waitClosed());
    // One sleeper is the keep-alive, so the time-out of the finished request is gone.
    EXPECT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
}

// It was once closed unanswered.
TEST_F(LoopbackServerTest, TheConnectionAboveTheCapIsToldTheServerIsBusyAtOnce)
{
    ASSERT_TRUE(start(27));
    std::vector<std::unique_ptr<RawClient>> open;
    // These heads lack the closing blank line, so the connections stay open, and with the clock
    // standing still they do not time out.
    for (int i = 0; i < 64; ++i) {
        open.push_back(std::make_unique<RawClient>(port));
        open.back()->send("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    ASSERT_TRUE(waitAccepted(64));

    RawClient extra(port);
    extra.send("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(extra.waitClosed());
    EXPECT_EQ(extra.received(), reply("503 Service Unavailable", "text/plain", "busy\n"));
    for (const auto &client : open)
        EXPECT_FALSE(client->closed());

    // Once one ends, a new one is served: in the last slots only the intake, which the agents
    // post to.
    open.front()->close();
    // With 63 open the next connection takes slot 64, one of the eight reserved ones: GET /x is
    // refused there and POST /artifacts is served.
    ASSERT_TRUE(waitAccepted(63));
    EXPECT_EQ(exchange(port, "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
              reply("503 Service Unavailable", "text/plain", "busy\n"));
    EXPECT_EQ(
        exchange(port,
                 "POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\nhi"),
        reply("200 OK", "text/plain", "read 2"));
}

// Idle connections that fill the shared slots leave the intake's own.
TEST_F(LoopbackServerTest, TheLastSlotsAreKeptForTheIntake)
{
    ASSERT_TRUE(start(27));
    std::vector<std::unique_ptr<RawClient>> open;
    for (int i = 0; i < 55; ++i) {
        open.push_back(std::make_unique<RawClient>(port));
        open.back()->send("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    ASSERT_TRUE(waitAccepted(55));
    // The 56th connection is still one of all.
    EXPECT_EQ(exchange(port, "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), notFound);
    // Now 56 unfinished requests hold all the shared slots, so the next GET would be the 57th.
    open.push_back(std::make_unique<RawClient>(port));
    open.back()->send("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    ASSERT_TRUE(waitAccepted(56));
    EXPECT_EQ(exchange(port, "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
              reply("503 Service Unavailable", "text/plain", "busy\n"));
    // Seven posts whose two body bytes never come hold seven of the eight reserved slots: 56 + 7 =
    // 63. The complete post after them takes the last one.
    for (int i = 0; i < 7; ++i) {
        open.push_back(std::make_unique<RawClient>(port));
        open.back()->send(
            "POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n");
    }
    ASSERT_TRUE(waitAccepted(63));
    EXPECT_EQ(
        exchange(port,
                 "POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\nhi"),
        reply("200 OK", "text/plain", "read 2"));
}

TEST_F(LoopbackServerTest, AClientThatEndsItsSendingAfterTheRequestStillGetsTheAnswer)
{
    ASSERT_TRUE(start(36));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The request must have left Qt's buffer first, because shutdown() acts on the descriptor
    // directly and nothing can be sent after it.
    ASSERT_TRUE(client.waitForBytesWritten(5000));
    // As "printf ... | nc" does: the request, then the end of its data.
    ASSERT_EQ(::shutdown(int(client.socketDescriptor()), SHUT_WR), 0);
    QByteArray received;
    // The result is not checked here: the loop ends on a close or on the full answer, and the
    // comparison below decides.
    waitUntil([&] {
        received += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState || received == notFound;
    });
    EXPECT_EQ(received, notFound);
}

TEST_F(LoopbackServerTest, EveryReplyHasTheFixedHeadAndClosesTheConnection)
{
    ASSERT_TRUE(start(30));
    // A mix of outcomes on purpose: an unknown path, another method, a foreign Host, an empty head
    // and an accepted body share the same fixed headers.
    const QList<QByteArray> requests {
        "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "PUT / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "GET /artifacts HTTP/1.1\r\nHost: evil.example\r\n\r\n",
        "\r\n\r\n",
        "POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1\r\n\r\nx",
    };
    for (const QByteArray &request : requests) {
        const QByteArray answer = exchange(port, request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 ")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nCache-Control: no-store\r\nX-Content-Type-Options: "
                                    "nosniff\r\n"))
            << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nConnection: close\r\n\r\n")) << answer.toStdString();
    }
}

TEST_F(LoopbackServerTest, GeneratedAndMutatedRequestsAreAllAnsweredOrClosed)
{
    ASSERT_TRUE(start(33));
    LoopbackTesting::HeadFuzzer fuzzer(4093);
    int answered = 0;
    // 32 clients at a time stay below the 56 shared slots, and each batch is closed before the
    // next begins.
    for (int batch = 0; batch < 12; ++batch) {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 32; ++i) {
            QByteArray bytes = fuzzer.next();
            // Requests left without this terminator may stay pending until the clock is advanced
            // at the end of the batch.
            if (fuzzer.pick(4) != 0)
                bytes += "\r\n\r\n";
            bytes += QByteArray(fuzzer.pick(64), 'b');
            clients.push_back(std::make_unique<RawClient>(port));
            ASSERT_TRUE(clients.back()->connected());
            // Sometimes in two pieces.
            const qsizetype cut = fuzzer.pick(bytes.size() + 1);
            // Wherever the cut falls, left() and mid() together give the whole request.
            clients.back()->send(bytes.left(cut));
            clients.back()->send(bytes.mid(cut));
        }
        // Up to 300 ms of real time for the clients that are answered at once. Running out is no
        // failure, so the result is dropped.
        waitUntil(
            [&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [](const auto &client) { return client->closed(); });
            },
            300ms);
        // What is still waiting for bytes that never come runs into the read time-out.
        clock.advance(10s);
        for (const auto &client : clients) {
            ASSERT_TRUE(client->waitClosed());
            const QByteArray &received = client->received();
            // A close without an answer is allowed; what does arrive must be a proper reply.
            if (received.isEmpty())
                continue;
            ++answered;
            EXPECT_TRUE(received.startsWith("HTTP/1.1 ")) << received.left(80).toStdString();
            EXPECT_TRUE(received.contains("\r\nConnection: close\r\n\r\n"));
        }
    }
    // 12 batches of 32 make 384 requests. Without this floor the test would also pass if the
    // server closed them all unanswered.
    EXPECT_GT(answered, 300);
    // Still serving.
    EXPECT_EQ(exchange(port, "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), notFound);
}

} // namespace loopback_server_test
