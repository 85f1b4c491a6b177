/*
 * Opens a web socket through openUntilEnded() and checks when that call finishes: after a
 * handshake that hangs too long, after a cancellation, or once an open socket closes. A table then
 * covers the building of socket URLs. Sockets and servers are real and run on the event loop of
 * the local machine, while the handshake wait runs on a manual clock that moves only when a test
 * advances it. A test therefore first waits for the state it needs and then moves the clock.
 */
#include "manual_clock.h"
#include "tallowin_kit/connection_end.h"
#include "task_runner.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace connection_end_test {

using TallowinKit::Cancellation;
using TallowinKit::CancellationToken;
using TallowinKit::ConnectionEnd;
using TestSupport::processEventsFor;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// Counted on the manual clock, so these ten seconds cost no real time. The value also identifies
// the handshake's sleep among the clock's requests.
constexpr TallowinKit::Milliseconds handshakeWait {10'000};

// One socket opened through the helper, its end wired as a client wires it.
class OpenUntilEndedTest : public testing::Test
{
protected:
    // Returns while the connection is still being made; `finished` turns true later, from the
    // event loop. The end is wired to the socket before the opening starts, so an early error is
    // not missed.
    void open(quint16 port)
    {
        QObject::connect(&socket, &QWebSocket::disconnected, &end, &ConnectionEnd::fire);
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &end,
                         &ConnectionEnd::fire);
        const QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
        // The fixture and the request are parameters, not captures. A coroutine copies its
        // parameters into its frame, whereas captures stay in the lambda object, which is gone
        // once this statement ends.
        [](OpenUntilEndedTest *test, QNetworkRequest request) -> QCoro::Task<> {
            QCoro::Task<> opening = TallowinKit::openUntilEnded(
                &test->socket, std::move(request), &test->end, test->clock, handshakeWait,
                test->cancellation, test->connectionOver);
            co_await std::move(opening);
            test->finished = true;
        }(this, request);
    }
    // Must hold before a test advances the clock: a sleep requested after the advance would have
    // its deadline a full wait further on, and the handshake would never time out.
    bool handshakeWatched() const
    {
        return waitUntil([this] { return clock.sleepRequests().contains(handshakeWait); });
    }

    TestSupport::ManualClock clock;
    QWebSocket socket;
    ConnectionEnd end;
    const CancellationToken cancellation = Cancellation::create();
    // The tests only read this token; cancelling it is how openUntilEnded() reports that the
    // connection is over.
    const CancellationToken connectionOver = Cancellation::create();
    bool finished = false;
};

// Accepts connections and never answers the upgrade.
class SilentServer
{
public:
    SilentServer()
    {
        // No port is given, so the system picks a free one, and port() tells the test which.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            ++m_accepted;
            // The socket is taken and left alone. It stays a child of the server and therefore
            // open, so the client has a TCP connection but gets no answer to its upgrade request.
            m_server.nextPendingConnection();
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int accepted() const { return m_accepted; }

private:
    QTcpServer m_server;
    int m_accepted = 0;
};

TEST_F(OpenUntilEndedTest, AHandshakeStillHangingWhenTheWaitIsOverEndsTheConnection)
{
    SilentServer server;
    open(server.port());
    ASSERT_TRUE(handshakeWatched());
    ASSERT_TRUE(waitUntil([&] { return server.accepted() == 1; }));
    // Real time passes here but the manual clock stands still, so the wait cannot run out yet.
    processEventsFor(20ms);
    EXPECT_FALSE(finished) << "still waiting for the handshake";
    clock.advance(handshakeWait);
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(end.hasEnded());
    EXPECT_TRUE(connectionOver->isCancelled());
}

TEST_F(OpenUntilEndedTest, ACancellationEndsTheConnectionFromTheEventLoop)
{
    SilentServer server;
    open(server.port());
    ASSERT_TRUE(handshakeWatched());
    cancellation->cancel();
    EXPECT_FALSE(end.hasEnded()) << "never from inside cancel()";
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(connectionOver->isCancelled());
    EXPECT_EQ(clock.pendingSleepers(), 0) << "the handshake watch ends with the connection";
}

TEST_F(OpenUntilEndedTest, AnOpenSocketOutlivesTheHandshakeWaitUntilItCloses)
{
    QWebSocketServer server(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QList<QWebSocket *> accepted;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        // The server leaves its sockets to the caller.
        QWebSocket *peer = server.nextPendingConnection();
        // As a child of the server, the peer is deleted together with it when the test ends.
        peer->setParent(&server);
        accepted.append(peer);
    });
    open(server.serverPort());
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // Moves past the full wait after the handshake has succeeded. A watch still running would end
    // the connection here.
    clock.advance(handshakeWait);
    processEventsFor(20ms);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(connectionOver->isCancelled());
    // The client may see itself connected before the server has reported the peer, and first()
    // needs a filled list.
    ASSERT_TRUE(waitUntil([&] { return !accepted.isEmpty(); }));
    accepted.first()->close();
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(connectionOver->isCancelled());
}

struct SocketURLCase
{
    const char *name;
    QString base;
    QString path;
    std::optional<QString> expected;
};

class SocketURLTest : public testing::TestWithParam<SocketURLCase>
{
};

TEST_P(SocketURLTest, SwapsTheSchemeAndSetsThePathStrictly)
{
    const std::optional<QUrl> url = TallowinKit::socketURL(QUrl(GetParam().base), GetParam().path);
    ASSERT_EQ(url.has_value(), GetParam().expected.has_value());
    // Compared in fully encoded form, so an escape such as %2F shows up as it is stored.
    if (url)
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), *GetParam().expected);
}

// The path replaces the base's path, so "/v1/" disappears, while the port and a query such as
// "y=1" stay. Https gives wss, and http and ftp give ws. There is no URL for a base that is empty,
// invalid or without a host, nor for a path with a raw space, which is refused instead of being
// encoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketURLTest,
    testing::Values(SocketURLCase {"HttpBecomesWs", "http://127.0.0.1:9000", "/a/b",
                                   "ws://127.0.0.1:9000/a/b"},
                    SocketURLCase {"HttpsBecomesWss", "https://api.example.test:8443/v1/", "/a",
                                   "wss://api.example.test:8443/a"},
                    SocketURLCase {"OtherSchemeBecomesWs", "ftp://host.test/x?y=1", "/a",
                                   "ws://host.test/a?y=1"},
                    SocketURLCase {"EncodedSegmentKept", "http://h", "/a%2Fb/c", "ws://h/a%2Fb/c"},
                    SocketURLCase {"EmptyBase", "", "/a", std::nullopt},
                    SocketURLCase {"InvalidBase", "http://exa mple.test", "/a", std::nullopt},
                    SocketURLCase {"PathQUrlCannotCarry", "http://h", "/a b", std::nullopt},
                    SocketURLCase {"RelativeBaseHasNoHost", "relative/path", "/a", std::nullopt},
                    SocketURLCase {"EmptyHost", "file:///tmp/x", "/a", std::nullopt}),
    [](const testing::TestParamInfo<SocketURLCase> &info) { return info.param.name; });

} // namespace

} // namespace connection_end_test
