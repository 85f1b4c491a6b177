/*
 * Checks, with no server running, how a head becomes a request and which rules the server's helper
 * functions apply to it. framedHead() gives the framing's outcome, read() turns a complete head
 * into the DebugHTTPRequest that routes work with, and parsed() does the same for heads that must
 * be accepted. Most tests walk a table of inputs and expected results. The last one feeds in
 * generated heads and checks what must hold for all of them.
 */
#include "diagnostics/loopback/debug_http_request.h"
#include "diagnostics/loopback/debug_http_response.h"
#include "diagnostics/loopback/debug_http_server.h"
#include "tallowin_kit/http_framing.h"

#include "loopback_fuzz.h"

#include <gtest/gtest.h>

namespace loopback_request_test {

using TallowinKit::HttpFraming::Head;

// `head` without the empty line that ends it, read as the server reads it.
Head framedHead(const QByteArray &head)
{
    return TallowinKit::HttpFraming::readHead(head + "\r\n\r\n");
}

// The request the routes see; none when the framing refuses the head.
std::optional<DebugHTTPRequest> read(const QByteArray &head)
{
    const Head framed = framedHead(head);
    // LengthRequired counts as a refusal here just as Malformed does; only a complete head goes on
    // to become a request.
    if (framed.outcome != Head::Outcome::Complete)
        return std::nullopt;
    return DebugHTTPRequest::from(framed.request);
}

// For heads that must be accepted. A refusal fails the test without stopping it: the caller gets
// an empty request, so its own checks go on instead of reading an empty optional.
DebugHTTPRequest parsed(const QByteArray &head)
{
    const std::optional<DebugHTTPRequest> request = read(head);
    EXPECT_TRUE(request) << head.toStdString() << ": " << framedHead(head).problem.toStdString();
    return request.value_or(DebugHTTPRequest {});
}

// The query is split as the framing splits it (the stand-in's too): each key and value
// decoded, the later key kept.
TEST(LoopbackRequestTest, TheQueryIsTheFramingsAndTheLaterKeyWins)
{
    // `b` has no equals sign and gets an empty value, `=x` has an empty key, and %zz is no valid
    // escape and stays as written.
    const DebugHTTPRequest request = parsed("GET /log?a=1&a=2&b&=x&c=%zz HTTP/1.1\r\nHost: x");
    EXPECT_EQ(request.path, "/log");
    const QHash<QString, QString> expected {{"a", "2"}, {"b", ""}, {"", "x"}, {"c", "%zz"}};
    EXPECT_EQ(request.query, expected);

    // A pair is split at its first equals sign, so eq=a=b has the value a=b. A plus stays a plus,
    // unlike in form data, and escapes are decoded in keys as well as in values.
    const DebugHTTPRequest decoded
        = parsed("GET /x?id=obj%2F1&plus=a+b&eq=a=b&k%20y=v HTTP/1.1\r\nHost: x");
    EXPECT_EQ(decoded.query.value("id"), "obj/1");
    EXPECT_EQ(decoded.query.value("plus"), "a+b");
    EXPECT_EQ(decoded.query.value("eq"), "a=b");
    EXPECT_EQ(decoded.query.value("k y"), "v");
    // The path stays raw.
    EXPECT_EQ(parsed("GET /rooms/a%2Fb?x HTTP/1.1\r\nHost: x").path, "/rooms/a%2Fb");
}

// A request line of another shape never reaches the routes: the framing refuses it (400).
TEST(LoopbackRequestTest, OnlyWholeRequestLinesGiveAMethodAndAPath)
{
    struct Case
    {
        QByteArray head;
        std::optional<QString> method; // none: refused
        QString path;
    };
    // The method keeps its case, so `post` is read but isn't the same as POST. An absolute target
    // without a path reads as /, with its query cut off.
    const QList<Case> cases {
        {"GET", std::nullopt, {}},
        {"", std::nullopt, {}},
        {"post /say HTTP/1.1\r\nHost: x", "post", "/say"},
        {"GET ?q=1 HTTP/1.1\r\nHost: x", std::nullopt, {}},
        {"GET  /double-space", std::nullopt, {}},
        {"\xff\xfe /x HTTP/1.1\r\nHost: x", std::nullopt, {}},
        {"GET http://127.0.0.1:8765?q=1 HTTP/1.1\r\nHost: x", "GET", "/"},
    };
    for (const Case &c : cases) {
        const std::optional<DebugHTTPRequest> request = read(c.head);
        EXPECT_EQ(request.has_value(), c.method.has_value()) << c.head.toStdString();
        // A refused head has nothing more to compare, and a mismatch was already reported by the
        // check above.
        if (!request || !c.method)
            continue;
        EXPECT_EQ(request->method, *c.method) << c.head.toStdString();
        EXPECT_EQ(request->path, c.path) << c.head.toStdString();
    }
}

TEST(LoopbackRequestTest, HeaderNamesAreLowercasedAndTheLaterOneWins)
{
    // Five header lines leave four headers, since both spellings of Accept end up under one key.
    const DebugHTTPRequest request = parsed("POST /say HTTP/1.1\r\n"
                                            "Host: 127.0.0.1\r\n"
                                            "X-Debug-Token: \t secret \t\r\n"
                                            "Accept: text/html\r\n"
                                            "accept: application/json\r\n"
                                            "X-Empty:");
    // Spaces and tabs around a value are cut off. A name with nothing after its colon is kept,
    // with an empty value.
    EXPECT_EQ(request.header("x-debug-token"), "secret");
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("x-empty"), "");
    EXPECT_EQ(request.headers.size(), 4);
    // Lines the old reader let pass, which another reader takes otherwise, are refused.
    for (const QByteArray &line :
         {QByteArray("  X-Debug-Token \t:  secret"), QByteArray("no colon here"),
          QByteArray(" : empty name"), QByteArray("X-A: one\r\n folded")})
        EXPECT_EQ(framedHead("POST /say HTTP/1.1\r\nHost: x\r\n" + line).outcome,
                  Head::Outcome::Malformed)
            << line.toStdString();
}

TEST(LoopbackRequestTest, LastEventIDReadsUnsignedDecimalsOnly)
{
    struct Case
    {
        QByteArray header;
        std::optional<quint64> id;
    };
    // The largest quint64 is 18446744073709551615; one more gives none instead of wrapping round
    // to 0. A leading plus is accepted, but a lone plus, a minus or a space inside the number
    // isn't. An absent and an empty header both give none, which is distinct from the valid id 0.
    const QList<Case> cases {
        {"Last-Event-ID: 41", 41},
        {"Last-Event-ID: +41", 41},
        {"Last-Event-ID: 0", 0},
        {"Last-Event-ID: 18446744073709551615", std::numeric_limits<quint64>::max()},
        {"Last-Event-ID: 18446744073709551616", std::nullopt},
        {"Last-Event-ID: -1", std::nullopt},
        {"Last-Event-ID: +", std::nullopt},
        {"Last-Event-ID: 4 1", std::nullopt},
        {"Last-Event-ID: x", std::nullopt},
        {"Last-Event-ID:", std::nullopt},
        {"X-Other: 1", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parsed("GET /events HTTP/1.1\r\nHost: x\r\n" + c.header).lastEventID(), c.id)
            << c.header.toStdString();
}

TEST(LoopbackRequestTest, JSONIsTheContentTypeAndWantingItMayComeFromAccept)
{
    struct Case
    {
        QByteArray headers;
        bool isJSON;
        bool wantsJSON;
    };
    // Media types are matched without regard to case or to parameters such as charset. A JSON
    // Content-Type also counts as wanting JSON: the first case has no Accept at all. The second
    // sends plain text and still wants JSON, because its Accept lists it.
    const QList<Case> cases {
        {"Content-Type: Application/JSON; charset=utf-8", true, true},
        {"Content-Type: text/plain\r\nAccept: text/html, APPLICATION/json", false, true},
        {"Content-Type: application/x-www-form-urlencoded", false, false},
        {"X-None: x", false, false},
    };
    for (const Case &c : cases) {
        const DebugHTTPRequest request
            = parsed("POST /artifacts HTTP/1.1\r\nHost: x\r\n" + c.headers);
        EXPECT_EQ(request.isJSON(), c.isJSON) << c.headers.toStdString();
        EXPECT_EQ(request.wantsJSON(), c.wantsJSON) << c.headers.toStdString();
    }
}

TEST(LoopbackRequestTest, TheBodyLengthAndItsLimitComeFromTheHead)
{
    // `length` and `tooLarge` are compared only when the outcome is Complete; rows for refused
    // heads leave them at 0 and false.
    struct Case
    {
        QByteArray head;
        Head::Outcome outcome;
        qint64 length;
        bool tooLarge;
    };
    using enum Head::Outcome;
    // The limit is 262144 bytes (256 KiB), or 8388608 (8 MiB) for a POST to /artifacts. A query
    // doesn't change that, but another method or a trailing slash brings the small limit back. A
    // length equal to the limit passes and one byte more doesn't. A number too big for qint64 is
    // held at the maximum, so it counts as too large instead of wrapping to a small or negative
    // length.
    const QList<Case> cases {
        // Lengths the old reader read as an empty body.
        {"POST /say HTTP/1.1\r\nContent-Length: -5", Malformed, 0, false},
        {"POST /say HTTP/1.1\r\nContent-Length: x", Malformed, 0, false},
        {"POST /say HTTP/1.1\r\ncontent-length: 3\r\nContent-Length: 9", Malformed, 0, false},
        {"POST /say HTTP/1.1\r\nTransfer-Encoding: chunked", LengthRequired, 0, false},
        {"POST /say HTTP/1.1", Complete, 0, false},
        {"POST /say HTTP/1.1\r\nContent-Length:\t 12 \t", Complete, 12, false},
        {"POST /say HTTP/1.1\r\nContent-Length: 262144", Complete, 262144, false},
        {"POST /say HTTP/1.1\r\nContent-Length: 262145", Complete, 262145, true},
        {"POST /artifacts HTTP/1.1\r\nContent-Length: 8388608", Complete, 8388608, false},
        {"POST /artifacts HTTP/1.1\r\nContent-Length: 8388609", Complete, 8388609, true},
        {"POST /artifacts?x=1 HTTP/1.1\r\nContent-Length: 8388608", Complete, 8388608, false},
        {"PUT /artifacts HTTP/1.1\r\nContent-Length: 262145", Complete, 262145, true},
        {"POST /artifacts/ HTTP/1.1\r\nContent-Length: 262145", Complete, 262145, true},
        {"POST /say HTTP/1.1\r\nContent-Length: 99999999999999999999", Complete,
         std::numeric_limits<qint64>::max(), true},
    };
    for (const Case &c : cases) {
        // Host is added here because an HTTP/1.1 head without one is refused, which would hide the
        // outcome under test.
        const Head head = framedHead(c.head + "\r\nHost: x");
        EXPECT_EQ(head.outcome, c.outcome) << c.head.toStdString();
        if (head.outcome != Complete)
            continue;
        EXPECT_EQ(head.bodyLength, c.length) << c.head.toStdString();
        // The framing accepts an oversized length as complete; holding it against the limit is a
        // separate step, done here as a caller has to do it.
        EXPECT_EQ(head.bodyLength > DebugHTTPLimits::bodyLimit(head.request), c.tooLarge)
            << c.head.toStdString();
    }
}

TEST(LoopbackRequestTest, AReplyIsWrittenInItsFixedHeaderOrder)
{
    // The body é is two bytes in UTF-8, so Content-Length is 2: it counts bytes, not characters.
    // Extra headers keep their given order and go between the fixed ones and Connection.
    DebugHTTPResponse response {
        "303 See Other", "text/plain", "é", {{"Location", "/a"}, {"X-B", "b"}}};
    EXPECT_EQ(response.serialized(),
              QByteArray("HTTP/1.1 303 See Other\r\n"
                         "Content-Type: text/plain\r\n"
                         "Content-Length: 2\r\n"
                         "Cache-Control: no-store\r\n"
                         "X-Content-Type-Options: nosniff\r\n"
                         "Location: /a\r\n"
                         "X-B: b\r\n"
                         "Connection: close\r\n\r\n"
                         "é"));
    // A code without a phrase of its own gets the word Status, as 201 and 500 do here.
    const QList<QPair<int, QString>> lines {
        {200, "200 OK"},
        {400, "400 Bad Request"},
        {403, "403 Forbidden"},
        {404, "404 Not Found"},
        {408, "408 Request Timeout"},
        {422, "422 Unprocessable Entity"},
        {503, "503 Service Unavailable"},
        {201, "201 Status"},
        {500, "500 Status"},
    };
    for (const auto &[code, line] : lines)
        EXPECT_EQ(DebugHTTPServer::statusLine(code), line);
}

TEST(LoopbackRequestTest, OnlyLoopbackNamesPassTheHostCheck)
{
    const QList<QPair<QByteArray, bool>> hosts {
        {"127.0.0.1:8765", true}, {"LOCALHOST", true},   {"[::1]:8765", true},
        {"localhost:1", true},    {"127.0.0.2", false},  {"example.com:8765", false},
        {"[::2]:8765", false},    {"localhost.", false}, {"127.0.0.1.nip.io", false},
        {"[::1", false},          {":8765", false},
    };
    for (const auto &[host, allowed] : hosts)
        EXPECT_EQ(DebugHTTPServer::isAllowedHost(parsed("GET / HTTP/1.1\r\nHost: " + host)),
                  allowed)
            << host.toStdString();
    // HTTP/1.0 may leave the Host out.
    EXPECT_TRUE(DebugHTTPServer::isAllowedHost(parsed("GET / HTTP/1.0")));
    // An empty Host passes, while an empty name with a port, :8765 in the table, doesn't.
    EXPECT_TRUE(DebugHTTPServer::isAllowedHost(parsed("GET / HTTP/1.1\r\nHost:")));
}

TEST(LoopbackRequestTest, TokensMatchOnlyWhenWhollyEqual)
{
    EXPECT_TRUE(constantTimeEquals(QString("abc-é"), QString("abc-é")));
    EXPECT_FALSE(constantTimeEquals(QString("abcd"), QString("abce")));
    EXPECT_FALSE(constantTimeEquals(QString("abcd"), QString("abcde")));
    // A missing token equals nothing, not even another missing one, so having no token on either
    // side never counts as a match. Two empty strings are present values and do match.
    EXPECT_FALSE(constantTimeEquals(QString("abcd"), std::nullopt));
    EXPECT_FALSE(constantTimeEquals(std::nullopt, QString("abcd")));
    EXPECT_FALSE(constantTimeEquals(std::nullopt, std::nullopt));
    EXPECT_TRUE(constantTimeEquals(QString(""), QString("")));
}

TEST(LoopbackRequestTest, PathIDsAreTheDecodedRestAfterThePrefix)
{
    // The prefix must be followed by a slash and then by at least one character, or there is no
    // id. Since the rest is decoded, a%2Fb and a/b give the same id; a percent sign that starts no
    // escape stays.
    EXPECT_EQ(DebugHTTPServer::pathID("/rooms/obj_1", "/rooms"), "obj_1");
    EXPECT_EQ(DebugHTTPServer::pathID("/rooms/a%2Fb", "/rooms"), "a/b");
    EXPECT_EQ(DebugHTTPServer::pathID("/rooms/a/b", "/rooms"), "a/b");
    EXPECT_EQ(DebugHTTPServer::pathID("/rooms/100%", "/rooms"), "100%");
    EXPECT_EQ(DebugHTTPServer::pathID("/rooms/", "/rooms"), std::nullopt);
    EXPECT_EQ(DebugHTTPServer::pathID("/rooms", "/rooms"), std::nullopt);
    EXPECT_EQ(DebugHTTPServer::pathID("/roomsx", "/rooms"), std::nullopt);
}

} // namespace loopback_request_test

namespace loopback_request_test {

TEST(LoopbackRequestTest, GeneratedAndMutatedHeadsAreRefusedOrReadIntoARequest)
{
    // The seed is fixed, so running the test again meets a failing head again, at the same turn of
    // the loop.
    LoopbackTesting::HeadFuzzer fuzzer(93);
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray head = fuzzer.next();
        const Head framed = framedHead(head);
        if (framed.outcome != Head::Outcome::Complete) {
            // A refusal must say what was wrong. ASSERT ends the test at the first bad head, so
            // its message isn't buried under thousands of others.
            ASSERT_FALSE(framed.problem.isEmpty()) << head.toStdString();
            continue;
        }
        ++taken;
        ASSERT_GE(framed.bodyLength, 0) << head.toStdString();
        const DebugHTTPRequest request = DebugHTTPRequest::from(framed.request);
        // Routes match on the path alone, so the query must be gone, and an absolute target cut
        // down to its path, before they see it.
        ASSERT_FALSE(request.path.contains(u'?')) << head.toStdString();
        ASSERT_TRUE(request.path.startsWith(u'/')) << head.toStdString();
        // Headers are looked up by lowercase name, so a key in any other case could not be found.
        // The three calls after this loop have no expected result; they must only cope with
        // whatever values the head gave.
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
            ASSERT_FALSE(it.key().isEmpty());
            ASSERT_EQ(it.key(), it.key().toLower());
            ASSERT_FALSE(it.key().contains(u' ') || it.value().startsWith(u' ')
                         || it.value().endsWith(u' '));
        }
        (void)request.lastEventID();
        (void)request.wantsJSON();
        (void)DebugHTTPServer::isAllowedHost(request);
    }
    // Without this floor the test could pass with nearly every head refused and the checks above
    // hardly run.
    EXPECT_GT(taken, 1000);
}

} // namespace loopback_request_test
