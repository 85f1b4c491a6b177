// How both servers on 127.0.0.1 cut requests from what a connection sends: the framing alone, as
// bytes in and a request out. (The servers answering what it refuses are their own tests:
// tests/local_cloud/http_framing_test and tests/diagnostics/loopback_server_test.)
#include "tallowin_kit/http_framing.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace http_framing_test {

using TallowinKit::FramedRequest;
using TallowinKit::HttpFraming::frameRequest;
using TallowinKit::HttpFraming::Request;
using Outcome = Request::Outcome;

namespace {

// Small enough for the table to spell out a body of exactly 16 bytes, which passes, and a declared
// length of 17, which does not.
constexpr qint64 testLimit = 16;

// The limit is handed over as a function of the request, so it can depend on what was asked for;
// here each request gets the same one.
Request framed(const QByteArray &bytes)
{
    return frameRequest(bytes, [](const FramedRequest &) { return testLimit; });
}

struct FramingCase
{
    const char *name;
    // What the connection has sent so far. It may stop in the middle of a head or a body, or run
    // on into the next request.
    QByteArray bytes;
    // Incomplete means that more bytes could still finish the request. TooLarge is decided from
    // the declared length, before the body arrives: its rows send a head and nothing after it.
    // LengthRequired is for a chunked body without a length; a chunked body that also gives a
    // length is Malformed.
    Outcome outcome;
    QByteArray body = {}; // when complete
};

class RequestFraming : public testing::TestWithParam<FramingCase>
{
};

// The framing must answer as soon as the answer is certain. A first line that can be no request
// line is refused before its head ends, and 70 KiB of header without an end is refused too, so a
// peer cannot keep a reader collecting bytes for a head that never closes.
TEST_P(RequestFraming, cutsOneRequestOrSaysWhyNot)
{
    const FramingCase &c = GetParam();
    const Request request = framed(c.bytes);
    // Compared as int so that a mismatch prints as plain numbers, with the framing's own reason
    // behind them.
    EXPECT_EQ(int(request.outcome), int(c.outcome)) << request.problem.toStdString();
    if (c.outcome == Outcome::Complete) {
        EXPECT_EQ(request.request.body, c.body);
        // The length covers the head, its empty line and the body, but nothing after them. For the
        // row "a_body" the empty line is found at 57, so the length is 57 + 4 + 2 = 63.
        // "the_next_request_is_left" has five more bytes and must give 63 as well, since the rest
        // belongs to the next request.
        EXPECT_EQ(request.length, c.bytes.indexOf("\r\n\r\n") + 4 + c.body.size());
    }
    // A refusal for bad syntax or for a missing length has to carry a reason; the other outcomes
    // are not held to that.
    if (c.outcome == Outcome::Malformed || c.outcome == Outcome::LengthRequired)
        EXPECT_FALSE(request.problem.isEmpty());
}

// Each header in `lines` brings its own line end, because just the empty line that closes the head
// is added here. The Host line is already there, so a row is not refused for lacking one when it
// means to test something else.
QByteArray head(const QByteArray &lines)
{
    return "POST /api/workspaces HTTP/1.1\r\nHost: x\r\n" + lines + "\r\n";
}

// Where two readers could disagree about where a request ends, the table wants a refusal:
// differing lengths, a length next to a coding, folded headers, a space before the colon. The same
// length given twice is unambiguous and passes. The largest length is the top of qint64, where
// adding the head's size would overflow; a number with still more digits must also be TooLarge,
// not Malformed. The row with a NUL passes its size of 10, since a QByteArray made from a bare
// literal would stop at the NUL.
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
        FramingCase {"a_length_with_white_space_around_it",
                     head("Content-Length:\t 2 \t\r\n") + "{}", Outcome::Complete, "{}"},
        FramingCase {"two_lengths_that_differ",
                     head("Content-Length: 2\r\nContent-Length: 3\r\n") + "{}x",
                     Outcome::Malformed},
        FramingCase {"one_length_given_twice",
                     head("Content-Length: 2\r\nContent-Length: 2\r\n") + "{}", Outcome::Complete,
                     "{}"},
        // Chunked bodies are refused as needing a length, not read as empty.
        FramingCase {"a_chunked_body", head("Transfer-Encoding: chunked\r\n"),
                     Outcome::LengthRequired},
        FramingCase {"a_length_and_a_coding",
                     head("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n") + "{}",
                     Outcome::Malformed},
        FramingCase {"a_folded_header", head("X-A: one\r\n two\r\n"), Outcome::Malformed},
        FramingCase {"a_space_before_the_colon", head("Content-Length : 2\r\n") + "{}",
                     Outcome::Malformed},
        FramingCase {"a_line_without_a_colon", head("no colon here\r\n"), Outcome::Malformed},
        FramingCase {"a_request_line_without_version", "GET /\r\n\r\n", Outcome::Malformed},
        FramingCase {"a_method_alone", "GET\r\n\r\n", Outcome::Malformed},
        FramingCase {"a_method_that_is_no_token", "\xff\xfe /x HTTP/1.1\r\nHost: x\r\n\r\n",
                     Outcome::Malformed},
        FramingCase {"two_spaces_in_the_request_line", "GET  /x HTTP/1.1\r\nHost: x\r\n\r\n",
                     Outcome::Malformed},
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
        FramingCase {"a_target_that_is_no_path", "GET x HTTP/1.1\r\nHost: x\r\n\r\n",
                     Outcome::Malformed},
        FramingCase {"the_asterisk_form", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n",
                     Outcome::Malformed},
        FramingCase {"the_absolute_form", "GET http://x:80/a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n",
                     Outcome::Complete},
        FramingCase {"the_absolute_form_without_a_path",
                     "GET HTTPS://x HTTP/1.1\r\nHost: x\r\n\r\n", Outcome::Complete},
        FramingCase {"the_absolute_form_without_a_host",
                     "GET http:///a HTTP/1.1\r\nHost: x\r\n\r\n", Outcome::Malformed},
        FramingCase {"the_absolute_form_with_a_user",
                     "GET http://u@x/a HTTP/1.1\r\nHost: x\r\n\r\n", Outcome::Malformed},
        FramingCase {"another_scheme", "GET ftp://x/a HTTP/1.1\r\nHost: x\r\n\r\n",
                     Outcome::Malformed},
        FramingCase {"a_fragment", "GET /a#b HTTP/1.1\r\nHost: x\r\n\r\n", Outcome::Malformed},
        // HTTP/1.1 names its Host once; HTTP/1.0 need not.
        FramingCase {"an_http_1_1_request_without_a_host", "GET / HTTP/1.1\r\n\r\n",
                     Outcome::Malformed},
        FramingCase {"an_http_1_0_request_without_a_host", "GET / HTTP/1.0\r\n\r\n",
                     Outcome::Complete},
        FramingCase {"an_empty_host", "GET / HTTP/1.1\r\nHost:\r\n\r\n", Outcome::Complete},
        FramingCase {"two_hosts", "GET / HTTP/1.1\r\nHost: x\r\nhost: x\r\n\r\n",
                     Outcome::Malformed},
        FramingCase {"a_host_with_a_path", "GET / HTTP/1.1\r\nHost: x/y\r\n\r\n",
                     Outcome::Malformed},
        FramingCase {"another_protocol", "GET / SPDY/3\r\n\r\n", Outcome::Malformed},
        FramingCase {"a_head_too_long_to_end",
                     "GET / HTTP/1.1\r\nX-A: " + QByteArray(70 * 1024, 'a'), Outcome::Malformed},
        FramingCase {"nothing", "", Outcome::Incomplete}),
    [](const testing::TestParamInfo<FramingCase> &info) { return std::string(info.param.name); });

struct ReadCase
{
    const char *name;
    QByteArray head; // through its empty line
    // The path as it was sent, with its percent escapes but without the query. An absolute target
    // that has no path reads as "/".
    QByteArray rawPath;
    QString path;
    // The path is split before it is decoded, so an escaped slash stays inside its segment:
    // /rooms/a%2Fb/c gives "rooms", "a/b", "c". The decoded `path` can no longer show that
    // difference. The root path has no segments.
    QStringList segments;
    // Taken from an absolute target, port included. With the origin form it is absent, even though
    // the request has a Host header.
    std::optional<QByteArray> authority;
    // A list of pairs and not a map, because order and repeated keys have to survive: a=1&a=2&b
    // gives a twice, then b with an empty value. A plus sign stays a plus sign, and a value runs
    // on past a second equals sign, so eq=a=b gives "a=b".
    QList<std::pair<QString, QString>> query; // decoded
    // HTTP/1.1 stays open unless "close" is among the Connection options, in upper or lower case.
    // HTTP/1.0 is the reverse: it closes unless keep-alive is asked for.
    bool closesAfter;
};

class RequestReading : public testing::TestWithParam<ReadCase>
{
};

TEST_P(RequestReading, givesThePathTheQueryAndWhetherTheConnectionEnds)
{
    const ReadCase &c = GetParam();
    const Request request = framed(c.head);
    // Stops the test here on any other outcome, as the fields read below describe a request that
    // was framed completely.
    ASSERT_EQ(int(request.outcome), int(Outcome::Complete)) << request.problem.toStdString();
    const FramedRequest &read = request.request;
    EXPECT_EQ(read.rawPath, c.rawPath);
    EXPECT_EQ(read.path, c.path);
    EXPECT_EQ(read.segments, c.segments);
    EXPECT_EQ(read.authority, c.authority);
    QList<std::pair<QString, QString>> query;
    // The items are decoded after the query was split, so an escaped delimiter cannot break a
    // value apart: id=obj%2F1 gives "obj/1". Copying them into std::pair gives both sides of the
    // comparison the same type.
    for (const auto &[key, value] : read.query.queryItems(QUrl::FullyDecoded))
        query.append({key, value});
    EXPECT_EQ(query, c.query);
    EXPECT_EQ(read.closesAfter(), c.closesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RequestReading,
    testing::Values(
        ReadCase {"the_origin_form",
                  "GET /rooms/a%2Fb/c?id=obj%2F1&plus=a+b&eq=a=b HTTP/1.1\r\nHost: x\r\n\r\n",
                  "/rooms/a%2Fb/c",
                  "/rooms/a/b/c",
                  {"rooms", "a/b", "c"},
                  std::nullopt,
                  {{"id", "obj/1"}, {"plus", "a+b"}, {"eq", "a=b"}},
                  false},
        ReadCase {"the_absolute_form",
                  "GET http://127.0.0.1:8765/log?limit=5 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                  "/log",
                  "/log",
                  {"log"},
                  "127.0.0.1:8765",
                  {{"limit", "5"}},
                  false},
        ReadCase {"the_absolute_form_with_a_query_alone",
                  "GET http://x?a=1 HTTP/1.1\r\nHost: x\r\n\r\n",
                  "/",
                  "/",
                  {},
                  "x",
                  {{"a", "1"}},
                  false},
        ReadCase {"a_repeated_key",
                  "GET /l?a=1&a=2&b HTTP/1.1\r\nHost: x\r\n\r\n",
                  "/l",
                  "/l",
                  {"l"},
                  std::nullopt,
                  {{"a", "1"}, {"a", "2"}, {"b", ""}},
                  false},
        ReadCase {"connection_close",
                  "GET / HTTP/1.1\r\nHost: x\r\nConnection: Close\r\n\r\n",
                  "/",
                  "/",
                  {},
                  std::nullopt,
                  {},
                  true},
        ReadCase {"close_among_other_options",
                  "GET / HTTP/1.1\r\nHost: x\r\nConnection: upgrade, close\r\n\r\n",
                  "/",
                  "/",
                  {},
                  std::nullopt,
                  {},
                  true},
        ReadCase {"http_1_0", "GET / HTTP/1.0\r\n\r\n", "/", "/", {}, std::nullopt, {}, true},
        ReadCase {"http_1_0_kept_alive",
                  "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
                  "/",
                  "/",
                  {},
                  std::nullopt,
                  {},
                  false}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace http_framing_test
