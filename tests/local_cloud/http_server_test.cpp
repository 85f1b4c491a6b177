// The stand-in's HTTP server over a real connection, read as a client reads it: what it hands on
// is the request each byte stream frames, pipelined requests are answered in order, a HEAD
// request gets a head alone, and a refusal reaches a client that is still sending. (How one
// request is cut from the bytes is the framing's own table, http_framing_test.)
#include "http_server.h"

#include "task_runner.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace http_server_test {

namespace {

using LocalCloud::HttpRequest;
using LocalCloud::HttpResponse;
using LocalCloud::HttpServer;

// A server that answers every request with what it took: "METHOD target body-length".
class EchoServer
{
public:
    EchoServer()
        : m_server(
            [this](HttpRequest &request) {
                handed.append(request.method + ' ' + request.target + ' ' + request.body);
                HttpResponse answer;
                answer.contentType = "text/plain";
                answer.body = request.method + ' ' + request.target;
                return answer;
            },
            {})
    {
        EXPECT_TRUE(m_server.listen());
    }
    quint16 port() const { return m_server.port(); }

    QList<QByteArray> handed;

private:
    HttpServer m_server;
};

// The statuses of the answers in what a client read, in order, and each body.
struct Answer
{
    int status = 0;
    QByteArray body;
    bool operator==(const Answer &) const = default;
};

QList<Answer> answersIn(QByteArray bytes, bool firstToHead = false)
{
    QList<Answer> out;
    while (bytes.startsWith("HTTP/1.1 ")) {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
        if (headEnd < 0)
            break;
        Answer answer {bytes.mid(9, 3).toInt(), {}};
        qsizetype length = 0;
        for (const QByteArray &line : bytes.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (firstToHead && out.isEmpty())
            length = 0;
        answer.body = bytes.mid(headEnd + 4, length);
        out.append(answer);
        bytes.remove(0, headEnd + 4 + length);
    }
    return out;
}

struct FramingCase
{
    const char *name;
    QList<QByteArray> pieces;
    // What the server hands on ("METHOD target body") and what the client reads.
    QList<QByteArray> handed;
    QList<Answer> answers;
};

class FramingTest : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(FramingTest, HandsOnWhatTheBytesFrameAndAnswersEach)
{
    const FramingCase &c = GetParam();
    EchoServer server;
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    for (const QByteArray &piece : c.pieces) {
        client.write(piece);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return client.bytesToWrite() == 0; }));
        TestSupport::processEventsFor(std::chrono::milliseconds(5));
    }
    QByteArray received;
    const bool toHead = c.pieces.first().startsWith("HEAD ");
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        received += client.readAll();
        return answersIn(received, toHead).size() >= c.answers.size();
    })) << received.toStdString();
    EXPECT_EQ(server.handed, c.handed);
    EXPECT_EQ(answersIn(received, toHead), c.answers) << received.toStdString();
}

const QByteArray post = "POST /api/x HTTP/1.1\r\nHost: a\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FramingTest,
    ::testing::Values(FramingCase {"ALengthAndItsBody",
                                   {post + "Content-Length: 5\r\n\r\nhello"},
                                   {"POST /api/x hello"},
                                   {{200, "POST /api/x"}}},
                      FramingCase {"PipelinedInPieces",
                                   {"GET /a HTTP/1.1\r\nHost: a\r\n\r\nPO",
                                    "ST /b HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\n{",
                                    "}GET /c HTTP/1.1\r\nHost: a\r\n\r\n"},
                                   {"GET /a ", "POST /b {}", "GET /c "},
                                   {{200, "GET /a"}, {200, "POST /b"}, {200, "GET /c"}}},
                      // Found by the fuzzer: the answer to HEAD carried the body, which the client
                      // then read as the next answer.
                      FramingCase {"AHeadThenAGet",
                                   {"HEAD /h HTTP/1.1\r\nHost: a\r\n\r\nGET /g "
                                    "HTTP/1.1\r\nHost: a\r\n\r\n"},
                                   {"HEAD /h ", "GET /g "},
                                   {{200, {}}, {200, "GET /g"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Found by the fuzzer: a request refused while its client still sends (a chunked body, say) lost
// its answer, the connection reset under the unread bytes.
TEST(HttpServerTest, ARefusalReachesAClientThatIsStillSending)
{
    EchoServer server;
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.write(post + "Transfer-Encoding: chunked\r\n\r\n");
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    QByteArray chunk
        = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, 'x') + "\r\n";
    for (int i = 0; i < 8; ++i)
        client.write(chunk);
    QByteArray received;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        received += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState
            || !answersIn(received).isEmpty();
    }));
    const QList<Answer> answers = answersIn(received);
    ASSERT_EQ(answers.size(), 1) << received.left(200).toStdString();
    EXPECT_EQ(answers.first().status, 411);
    EXPECT_TRUE(server.handed.isEmpty());
}

} // namespace

} // namespace http_server_test
