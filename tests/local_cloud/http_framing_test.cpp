// The running stand-in answering hostile heads at once while it goes on serving every other
// client, and keeping what HTTP/1.1 asks of a server. (How a request is cut from the bytes is the
// kit's framing table, tests/tallowin_kit/http_framing_test.)
#include "local_cloud_server.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace http_framing_test {

namespace {

struct Answer
{
    QByteArray head;
    QJsonObject body;
    bool closed = false;
};

// Sends `bytes` on a connection of its own and reads the answer until the server closes, or
// until one whole reply is in; `closing`: then waits for the server to close.
Answer send(quint16 port, const QByteArray &bytes, bool closing)
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(5000));
    socket.write(bytes);
    const auto whole = [&] {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray lengthLine = "Content-Length: ";
        const qsizetype at = received.indexOf(lengthLine);
        const qsizetype length = at < 0
            ? 0
            : received.mid(at + lengthLine.size(), 12).split('\r').first().toLongLong();
        return received.size() >= end + 4 + length;
    };
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return whole() || socket.state() == QAbstractSocket::UnconnectedState; }));
    Answer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    answer.head = received.left(end);
    answer.body = QJsonDocument::fromJson(received.mid(end + 4)).object();
    answer.closed = closing && TestSupport::waitUntil([&] {
                        return socket.state() == QAbstractSocket::UnconnectedState;
                    });
    return answer;
}

struct HostileCase
{
    const char *name;
    QByteArray bytes;
    QByteArray status;
    const char *code; // the error body's, when it has one
};

class RunningCloud : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(cloud);
    }
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
};

class HostileHead
    : public RunningCloud
    , public testing::WithParamInterface<HostileCase>
{
};

// A hostile head is answered at once, without its body, and the connection closes; every other
// client is served as before.
TEST_P(HostileHead, isAnsweredAtOnceAndTheServerServesOn)
{
    const quint16 port = quint16(cloud->baseUrl().port());
    const Answer refused = send(port, GetParam().bytes, true);
    EXPECT_TRUE(refused.head.startsWith("HTTP/1.1 " + GetParam().status)) << refused.head.data();
    if (*GetParam().code)
        EXPECT_EQ(refused.body.value("error").toObject().value("code").toString(), GetParam().code);
    EXPECT_TRUE(refused.closed);

    const Answer served = send(port,
                               "GET /api/workspaces HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                               "tmp-grantab\r\n\r\n",
                               false);
    EXPECT_TRUE(served.head.startsWith("HTTP/1.1 200")) << served.head.data();
}

const QByteArray authorized = "Host: x\r\nAuthorization: Bearer tmp-grantab\r\n"
                              "Content-Type: application/json\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, HostileHead,
    testing::Values(
        HostileCase {"the_largest_length",
                     "POST /api/workspaces HTTP/1.1\r\nHost: x\r\n"
                     "Content-Length: 9223372036854775807\r\n\r\n",
                     "413", "payload_too_large"},
        HostileCase {"a_json_body_past_4_MiB",
                     "POST /api/workspaces HTTP/1.1\r\n" + authorized
                         + "Content-Length: 4194305\r\n\r\n{",
                     "413", "payload_too_large"},
        HostileCase {"an_unknown_route_with_a_large_body",
                     "PUT /nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 4194305\r\n\r\n", "413",
                     "payload_too_large"},
        HostileCase {"a_file_past_64_MiB",
                     "POST /api/workspaces/ws_1/artifacts?filename=a HTTP/1.1\r\n" + authorized
                         + "Content-Length: 67108865\r\n\r\n",
                     "413", "payload_too_large"},
        HostileCase {"a_negative_length",
                     "POST /api/workspaces HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
                     "400", ""},
        HostileCase {"two_lengths",
                     "POST /api/workspaces HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
                     "Content-Length: 30\r\n\r\n{}",
                     "400", ""},
        HostileCase {"a_chunked_body",
                     "POST /api/workspaces HTTP/1.1\r\n" + authorized
                         + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
                     "411", ""},
        HostileCase {"no_host", "GET /api/workspaces HTTP/1.1\r\nAuthorization: Bearer x\r\n\r\n",
                     "400", ""},
        HostileCase {"two_hosts", "GET /api/workspaces HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
                     "400", ""},
        HostileCase {"a_head_that_never_ends",
                     "GET /api/workspaces HTTP/1.1\r\nX-A: " + QByteArray(70 * 1024, 'a'), "400",
                     ""}),
    [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

// What RFC 9112 asks of a server, read as a client reads it: the bytes the server wrote until it
// closed the connection (each request here ends it, but for the one kept alive).
struct RuleCase
{
    const char *name;
    QByteArray request; // "{port}" stands for the server's
    QByteArray status;
    bool body; // the answer carries the GET's body
    bool closes;
};

class ServerRule
    : public RunningCloud
    , public testing::WithParamInterface<RuleCase>
{
};

TEST_P(ServerRule, isKeptOnARealConnection)
{
    const RuleCase &c = GetParam();
    const quint16 port = quint16(cloud->baseUrl().port());
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    QByteArray request = c.request;
    socket.write(request.replace("{port}", QByteArray::number(port)));
    const bool closed = TestSupport::waitUntil(
        [&] { return socket.state() == QAbstractSocket::UnconnectedState; },
        c.closes ? TestSupport::defaultBound : std::chrono::milliseconds(300));
    EXPECT_EQ(closed, c.closes) << received.toStdString();
    ASSERT_TRUE(received.startsWith("HTTP/1.1 " + c.status)) << received.toStdString();
    const qsizetype end = received.indexOf("\r\n\r\n");
    ASSERT_GT(end, 0);
    const QByteArray head = received.left(end + 2);
    EXPECT_TRUE(
        head.contains(c.closes ? "\r\nConnection: close\r\n" : "\r\nConnection: keep-alive\r\n"))
        << head.toStdString();
    const qsizetype at = head.indexOf("Content-Length: ");
    ASSERT_GT(at, 0);
    const qsizetype length = head.mid(at + 16).split('\r').first().toLongLong();
    EXPECT_GT(length, 0);
    // A HEAD's answer gives its GET's length, and nothing of the body.
    EXPECT_EQ(received.size() - end - 4, c.body ? length : 0) << received.toStdString();
}

const QByteArray listWorkspaces
    = "/api/workspaces HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer tmp-grantab\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ServerRule,
    testing::Values(
        RuleCase {"connection_close_is_answered_closing",
                  "GET " + listWorkspaces + "Connection: close\r\n\r\n", "200", true, true},
        RuleCase {"http_1_0_is_answered_closing",
                  "GET /api/workspaces HTTP/1.0\r\nAuthorization: Bearer tmp-grantab\r\n\r\n",
                  "200", true, true},
        RuleCase {"keep_alive_stays_open", "GET " + listWorkspaces + "\r\n", "200", true, false},
        RuleCase {"head_is_answered_as_get_without_its_body",
                  "HEAD " + listWorkspaces + "Connection: close\r\n\r\n", "200", false, true},
        RuleCase {"the_absolute_form_is_taken",
                  "GET http://127.0.0.1:{port}" + listWorkspaces + "Connection: close\r\n\r\n",
                  "200", true, true}),
    [](const testing::TestParamInfo<RuleCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace http_framing_test
