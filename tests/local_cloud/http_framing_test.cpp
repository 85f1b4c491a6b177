// How the stand-in cuts requests from what a connection sends: the framing alone, as bytes in and
// a request out, and the running server answering hostile heads at once while it goes on serving
// every other client.
#include "http_framing.h"
#include "local_cloud_server.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace http_framing_test {

using LocalCloud::HttpFraming::frameRequest;
using LocalCloud::HttpFraming::Request;
using Outcome = Request::Outcome;

namespace {

constexpr qint64 testLimit = 16;

struct FramingCase
{
    const char *name;
    QByteArray bytes;
    Outcome outcome;
    QByteArray body = {}; // when complete
};

class RequestFraming : public testing::TestWithParam<FramingCase>
{
};

TEST_P(RequestFraming, cutsOneRequestOrSaysWhyNot)
{
    const FramingCase &c = GetParam();
    const Request framed
        = frameRequest(c.bytes, [](const LocalCloud::HttpRequest &) { return testLimit; });
    EXPECT_EQ(int(framed.outcome), int(c.outcome)) << framed.problem.toStdString();
    if (c.outcome == Outcome::Complete) {
        EXPECT_EQ(framed.request.body, c.body);
        EXPECT_EQ(framed.length, c.bytes.indexOf("\r\n\r\n") + 4 + c.body.size());
    }
    if (c.outcome == Outcome::Malformed)
        EXPECT_FALSE(framed.problem.isEmpty());
}

QByteArray head(const QByteArray &lines)
{
    return "POST /api/workspaces HTTP/1.1\r\nHost: x\r\n" + lines + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RequestFraming,
    testing::Values(
        FramingCase {"no_body", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", Outcome::Complete},
        FramingCase {"a_body", head("Content-Length: 2\r\n") + "{}", Outcome::Complete, "{}"},
        FramingCase {"the_next_request_is_left", head("Content-Length: 2\r\n") + "{}GET /",
                     Outcome::Complete, "{}"},
        FramingCase {"a_head_cut_short", "GET / HTTP/1.1\r\nHost: x\r\n", Outcome::Incomplete},
        FramingCase {"a_body_still_coming", head("Content-Length: 5\r\n") + "{}",
                     Outcome::Incomplete},
        FramingCase {"a_body_at_the_limit", head("Content-Length: 16\r\n") + QByteArray(16, 'a'),
                     Outcome::Complete, QByteArray(16, 'a')},
        FramingCase {"a_body_past_the_limit", head("Content-Length: 17\r\n"), Outcome::TooLarge},
        FramingCase {"the_largest_length", head("Content-Length: 9223372036854775807\r\n"),
                     Outcome::TooLarge},
        FramingCase {"a_length_past_any_number",
                     head("Content-Length: 99999999999999999999999999\r\n"), Outcome::TooLarge},
        FramingCase {"a_negative_length", head("Content-Length: -1\r\n"), Outcome::Malformed},
        FramingCase {"a_signed_length", head("Content-Length: +2\r\n") + "{}", Outcome::Malformed},
        FramingCase {"a_length_with_words", head("Content-Length: 2 bytes\r\n") + "{}",
                     Outcome::Malformed},
        FramingCase {"an_empty_length", head("Content-Length:\r\n"), Outcome::Malformed},
        FramingCase {"two_lengths_that_differ",
                     head("Content-Length: 2\r\nContent-Length: 3\r\n") + "{}x",
                     Outcome::Malformed},
        FramingCase {"one_length_given_twice",
                     head("Content-Length: 2\r\nContent-Length: 2\r\n") + "{}", Outcome::Complete,
                     "{}"},
        FramingCase {"a_chunked_body", head("Transfer-Encoding: chunked\r\n"), Outcome::Malformed},
        FramingCase {"a_folded_header", head("X-A: one\r\n two\r\n"), Outcome::Malformed},
        FramingCase {"a_space_before_the_colon", head("Content-Length : 2\r\n") + "{}",
                     Outcome::Malformed},
        FramingCase {"a_request_line_without_version", "GET /\r\n\r\n", Outcome::Malformed},
        // Found by fuzzing the framing: a first line that is no request line was waited on for
        // the rest of a head.
        FramingCase {"a_first_line_that_is_no_request_line", "DELETE /\xff\r\n\r",
                     Outcome::Malformed},
        // Found by fuzzing the framing: a carriage return alone, which another reader takes for
        // a line's end (and so the head's end before the length), was kept in a header.
        FramingCase {"a_carriage_return_alone_in_a_header",
                     head("Host:\r\xaf\nContent-Length: 2\r\n") + "{}", Outcome::Malformed},
        FramingCase {"a_carriage_return_alone_ending_the_head",
                     "GET / HTTP/1.1\r\nContent-Length: 2\r\r\n\r\n{}", Outcome::Malformed},
        FramingCase {"a_nul_in_a_header", head(QByteArray("X-A: a\0b\r\n", 10)),
                     Outcome::Malformed},
        FramingCase {"a_control_in_the_target", "GET /a\rb HTTP/1.1\r\n\r\n", Outcome::Malformed},
        FramingCase {"a_target_that_is_no_path", "GET x HTTP/1.1\r\n\r\n", Outcome::Malformed},
        FramingCase {"another_protocol", "GET / SPDY/3\r\n\r\n", Outcome::Malformed},
        FramingCase {"a_head_too_long_to_end",
                     "GET / HTTP/1.1\r\nX-A: " + QByteArray(70 * 1024, 'a'), Outcome::Malformed},
        FramingCase {"nothing", "", Outcome::Incomplete}),
    [](const testing::TestParamInfo<FramingCase> &info) { return std::string(info.param.name); });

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

class HostileHead : public testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(cloud);
    }
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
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
                     "400", ""}),
    [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace http_framing_test
