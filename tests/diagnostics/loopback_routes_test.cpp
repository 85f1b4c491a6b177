/*
 * Starts a real DebugHTTPServer on a local port and compares its replies, mostly byte for byte,
 * with the expected ones. A test sets the canned values in `mirror`, calls start(), sends requests
 * through send() or write(), and looks in mirror.calls for what got through to the providers. The
 * artifacts route is set apart from the mirror, so it answers even while the mirror is detached.
 */
#include "diagnostics/loopback/debug_http_server.h"
#include "loopback_client.h"
#include "loopback_mirror_double.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace loopback_routes_test {

using LoopbackTesting::exchange;
using LoopbackTesting::MirrorDouble;
using LoopbackTesting::reply;
using TestSupport::ManualClock;
using TestSupport::waitUntil;

// The offsets passed to start() are multiples of three, to match portCount: offset 6 stands for
// ports 23136 to 23138. Tests with different offsets therefore don't compete for a port.
constexpr quint16 rangeBase = 23130;
const QByteArray token = "tok-0123456789";

// Echoes the method, with a mark when the server judges the request cross-site, so the reply alone
// shows that the route was reached and how the request was judged.
class AnsweringArtifactsRoute : public DebugHTTPRouteHandling
{
public:
    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override
    {
        // Whether the request came from another page, for the tests that ask.
        const QByteArray cross = server.isCrossSiteRequest(request) ? " cross-site" : "";
        server.sendResponse(
            connection, DebugHTTPResponse::plainText("200 OK", request.method.toUtf8() + cross));
    }
};

class LoopbackRoutesTest : public testing::Test
{
protected:
    // Waits until the server reports its address and keeps the port, which may be any of the
    // three. With `attach` true, the canned values in `mirror` must be set before this call.
    void start(quint16 offset, bool attach = true)
    {
        DebugHTTPServer::Options options;
        options.firstPort = quint16(rangeBase + offset);
        options.portCount = 3;
        server = std::make_unique<DebugHTTPServer>(clock, clock, options);
        server->setArtifactsRoute(std::make_shared<AnsweringArtifactsRoute>());
        // The outer optional says that the callback has run, the inner one whether the server got
        // an address. A single level could not tell a failed start from one still under way.
        std::optional<std::optional<QUrl>> ready;
        server->start([&ready](const std::optional<QUrl> &url) { ready = url; });
        ASSERT_TRUE(waitUntil([&] { return ready.has_value(); }));
        ASSERT_TRUE(ready->has_value());
        port = quint16(ready->value().port());
        if (attach)
            attachMirror();
    }
    void attachMirror()
    {
        // Both bundles are built from the mirror's fields as they are at this moment. The token
        // has to be set again after each detach, so it belongs to this sequence.
        server->attachMirror(mirror.attachment());
        server->setProviders(mirror.providers());
        server->setWriteToken(QString::fromUtf8(token));
    }
    // `headers` holds whole lines, each ending in CRLF. The newline put in front lets a Host on
    // the first line match, while a name that merely ends in host, such as X-Host, doesn't. Adding
    // a second Host would get the request refused with 400.
    QByteArray send(const QByteArray &method, const QByteArray &target,
                    const QByteArray &headers = {}, const QByteArray &body = {})
    {
        // A Host of its own unless the case gives one.
        QByteArray request = method + " " + target + " HTTP/1.1\r\n"
            + (("\n" + headers.toLower()).contains("\nhost:") ? QByteArray()
                                                              : "Host: 127.0.0.1\r\n")
            + headers;
        // An empty body goes out without a Content-Length, which the server reads as a length of
        // 0.
        if (!body.isEmpty())
            request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return exchange(port, request + "\r\n" + body);
    }
    QByteArray write(const QByteArray &method, const QByteArray &target, const QByteArray &body)
    {
        return send(method, target, "X-Debug-Token: " + token + "\r\n", body);
    }

    ManualClock clock;
    MirrorDouble mirror;
    std::unique_ptr<DebugHTTPServer> server;
    quint16 port = 0;
};

// The expected replies are complete, status line and headers included, so one changed header fails
// every comparison that uses them.
const QByteArray notFound = reply("404 Not Found", "text/plain", "not found\n");
using LoopbackTesting::unsupportedFor;
const QByteArray badHost = reply("403 Forbidden", "text/plain", "bad host\n");
const QByteArray tokenRefused
    = reply("403 Forbidden", "application/json",
            R"({"ok":false,"error":"missing or invalid X-Debug-Token header"})");
// The json delimiter is needed because the text contains a closing parenthesis followed by a
// quote, which would end a plain raw string.
const QByteArray writesUnavailable = reply(
    "503 Service Unavailable", "application/json",
    R"json({"ok":false,"error":"writes unavailable (app not signed in / no workspace)"})json");
const QByteArray invalidJSON
    = reply("400 Bad Request", "application/json", R"({"ok":false,"error":"invalid JSON body"})");
const QByteArray state = reply("200 OK", "application/json", R"({"mirror":"state"})");

TEST_F(LoopbackRoutesTest, TheHostCheckComesBeforeEveryRoute)
{
    start(0);
    struct Case
    {
        QByteArray host;
        QByteArray target;
        QByteArray answer;
    };
    // The port in Host isn't compared with the server's own: 8765 passes although the server
    // listens elsewhere. The two artifacts cases show that the check also covers the route that
    // works without the mirror.
    const QList<Case> cases {
        {"Host: 127.0.0.1:8765\r\n", "/state", state},
        {"Host: LOCALHOST\r\n", "/state", state},
        {"Host: [::1]:8765\r\n", "/state", state},
        {"Host:\r\n", "/state", state},
        {"Host: 127.0.0.2\r\n", "/state", badHost},
        {"Host: tallowin.example:8765\r\n", "/state", badHost},
        {"Host: [::2]:8765\r\n", "/state", badHost},
        {"Host: tallowin.example\r\n", "/artifacts", badHost},
        {"Host: localhost\r\n", "/artifacts", reply("200 OK", "text/plain", "GET")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(send("GET", c.target, c.host), c.answer) << c.host.toStdString();
}

TEST_F(LoopbackRoutesTest, WhileTheMirrorIsDetachedOnlyTheIntakeIsServed)
{
    start(3, false);
    EXPECT_EQ(send("GET", "/state"), notFound);
    EXPECT_EQ(write("POST", "/say", R"({"text":"hi"})"), notFound);
    // This is 404, not the 405 that PUT on / gets while the mirror is attached, so a detached
    // mirror doesn't give away which paths exist.
    EXPECT_EQ(send("PUT", "/"), notFound);
    EXPECT_EQ(send("POST", "/artifacts", {}, "x"), reply("200 OK", "text/plain", "POST"));

    attachMirror();
    EXPECT_EQ(send("GET", "/state"), state);
    server->detachMirror();
    EXPECT_EQ(send("GET", "/state"), notFound);
    // Attached again without a token: every write is refused.
    server->attachMirror(mirror.attachment());
    server->setProviders(mirror.providers());
    // The token set before the detach no longer counts, so even the right header is refused and
    // the provider isn't called.
    EXPECT_EQ(write("POST", "/say", R"({"text":"hi"})"), tokenRefused);
    EXPECT_TRUE(mirror.calls->injects.isEmpty());
}

TEST_F(LoopbackRoutesTest, WritesNeedTheTokenInItsHeaderThenAProviderThenAJSONBody)
{
    start(6);
    const QByteArray good = R"({"text":"hello","mentions":["all"],"as":"human"})";
    // Four near misses: no token, the right one in the query, one of the same length with another
    // last character, and one with a character too many.
    EXPECT_EQ(send("POST", "/say", {}, good), tokenRefused);
    EXPECT_EQ(send("POST", "/say?token=" + token, {}, good), tokenRefused);
    EXPECT_EQ(send("POST", "/say", "X-Debug-Token: tok-012345678X\r\n", good), tokenRefused);
    EXPECT_EQ(send("POST", "/say", "X-Debug-Token: tok-0123456789a\r\n", good), tokenRefused);
    // The header's name may be in any case, and spaces around its value are dropped.
    EXPECT_EQ(send("POST", "/say", "x-debug-TOKEN:  " + token + " \r\n", good),
              reply("200 OK", "application/json", R"({"event_id":"evt_1","ok":true})"));
    // A name set off by white space is no header to some readers: refused, not read as one.
    EXPECT_TRUE(send("POST", "/say", "  x-debug-TOKEN :  " + token + " \r\n", good)
                    .startsWith("HTTP/1.1 400 Bad Request\r\n"));
    // From here on the token is right, so the answers are about the body. Valid JSON of the wrong
    // shape, such as an array or a number for expert, is answered like text that isn't JSON at
    // all.
    EXPECT_EQ(write("POST", "/say", "not json"), invalidJSON);
    EXPECT_EQ(write("POST", "/inject", R"({"mentions":"all"})"), invalidJSON);
    EXPECT_EQ(write("POST", "/inject", "[]"), invalidJSON);
    EXPECT_EQ(write("POST", "/consult", R"({"expert":1})"), invalidJSON);
    EXPECT_EQ(write("POST", "/consult", R"({"expert":"Ada","question":"why?"})"),
              reply("200 OK", "application/json", R"({"ok":true})"));
    // Of all the /say and /inject requests above, only the accepted one reached the provider.
    ASSERT_EQ(mirror.calls->injects.size(), 1);
    EXPECT_EQ(mirror.calls->injects[0].text, "hello");
    EXPECT_EQ(mirror.calls->injects[0].mentions, QStringList {"all"});

    // Without providers, writes are unavailable.
    server->setProviders({});
    EXPECT_EQ(write("POST", "/say", good), writesUnavailable);
    EXPECT_EQ(write("POST", "/room", "{}"), writesUnavailable);
    // Rooms are read through the same provider that writes them, so this GET gets the JSON answer
    // meant for writes, while /agents gives a plain 503 with no body.
    EXPECT_EQ(send("GET", "/rooms"), writesUnavailable);
    EXPECT_EQ(send("GET", "/agents"), reply("503 Service Unavailable", "text/plain", ""));
}

TEST_F(LoopbackRoutesTest, AnInjectThatFailsIsAnswered422WithItsResult)
{
    // Both values must be set before start(), because the providers copy them when the mirror is
    // attached.
    mirror.injectOK = false;
    mirror.selectRoomError = QStringLiteral("no room \"x\"");
    start(9);
    EXPECT_EQ(write("POST", "/say", R"({"text":"hi"})"),
              reply("422 Unprocessable Entity", "application/json",
                    R"({"error":"no such agent","ok":false})"));
    const QByteArray selected = write("POST", "/room", R"({"room":"x"})");
    ASSERT_TRUE(selected.startsWith("HTTP/1.1 422 Unprocessable Entity\r\nContent-Type: "
                                    "application/json\r\n"));
    // The body begins four bytes after the start of the blank line. It is compared as parsed JSON,
    // so neither the order of keys nor the escaping of the quotes matters.
    const QJsonObject failure
        = QJsonDocument::fromJson(selected.mid(selected.indexOf("\r\n\r\n") + 4)).object();
    EXPECT_EQ(failure, (QJsonObject {{"ok", false}, {"error", "no room \"x\""}}));
    // The provider gets the body just as it was sent.
    EXPECT_EQ(mirror.calls->selectRoomBodies, QList<QByteArray> {R"({"room":"x"})"});
    EXPECT_EQ(send("POST", "/room", {}, "{}"), tokenRefused);
}

TEST_F(LoopbackRoutesTest, ReadRoutesPassTheirQueryToTheProviders)
{
    start(12);
    EXPECT_EQ(send("GET", "/log?limit=0"), reply("200 OK", "application/json", "[]"));
    send("GET", "/log?limit=99999");
    send("GET", "/log?limit=x");
    send("GET", "/log?source=lifecycle&kind=input&agent=a%201");
    const QList<DebugLogQuery> &queries = mirror.calls->logQueries;
    // The size is asserted first, since the lines below index into the list. A limit is held
    // between 1 and 2000: 0 becomes 1 and 99999 becomes 2000. A limit that is no number, or none
    // at all, gives 200. Without a source the query asks for mirror, and without a kind the field
    // stays unset.
    ASSERT_EQ(queries.size(), 4);
    EXPECT_EQ(queries[0].limit, 1);
    EXPECT_EQ(queries[1].limit, 2000);
    EXPECT_EQ(queries[2].limit, 200);
    EXPECT_EQ(queries[0].source, "mirror");
    EXPECT_EQ(queries[0].kind, std::nullopt);
    EXPECT_EQ(queries[3].limit, 200);
    EXPECT_EQ(queries[3].source, "lifecycle");
    EXPECT_EQ(queries[3].kind, "input");
    EXPECT_EQ(queries[3].agent, "a 1");

    EXPECT_EQ(send("GET", "/experts?discussion=obj_d"), reply("200 OK", "application/json", "[]"));
    send("GET", "/experts");
    // A missing parameter reaches the provider as none, not as an empty string.
    EXPECT_EQ(mirror.calls->expertDiscussions,
              (QList<std::optional<QString>> {QString("obj_d"), std::nullopt}));
    EXPECT_EQ(send("GET", "/agents"), reply("200 OK", "application/json", R"([{"id":"agent-1"}])"));
    EXPECT_EQ(send("GET", "/room"), reply("200 OK", "application/json", R"({"kind":"lobby"})"));
    EXPECT_EQ(write("POST", "/room", R"({"room":"obj_r"})"),
              reply("200 OK", "application/json", R"({"kind":"room","roomId":"obj_r"})"));

    const QByteArray none = reply("404 Not Found", "application/json", "{}");
    // A missing, an empty and an unknown id all look the same to the client.
    EXPECT_EQ(send("GET", "/object-name"), none);
    EXPECT_EQ(send("GET", "/object-name?id="), none);
    EXPECT_EQ(send("GET", "/object-name?id=obj_unknown"), none);
    EXPECT_EQ(send("GET", "/object-name?id=obj_known"),
              reply("200 OK", "application/json", R"({"kind":"task","title":"Ship it"})"));
}

TEST_F(LoopbackRoutesTest, RoomsAndTeamsReadFreelyAndWriteWithTheToken)
{
    // The provider's code and body are passed on to the client. 201 has no phrase of its own, so
    // the status line reads 201 Status.
    mirror.crudResult = {201, R"({"id":"obj_new"})"};
    start(15);
    EXPECT_EQ(send("GET", "/rooms"),
              reply("201 Status", "application/json", R"({"id":"obj_new"})"));
    EXPECT_EQ(send("DELETE", "/rooms/obj_1"), tokenRefused);
    write("DELETE", "/rooms/obj%2F9", "");
    // A slash with nothing after it counts as no id, so this is recorded just like GET /rooms.
    send("GET", "/rooms/");
    write("PATCH", "/teams/t/1", R"({"name":"x"})");
    using Call = QPair<QString, std::optional<QString>>;
    // Five requests leave four entries: the DELETE without a token was refused before it got to
    // the provider. Ids arrive decoded, and may contain a slash.
    EXPECT_EQ(mirror.calls->crud,
              (QList<Call> {{"GET", std::nullopt},
                            {"DELETE", QString("obj/9")},
                            {"GET", std::nullopt},
                            {"PATCH", QString("t/1")}}));
}

TEST_F(LoopbackRoutesTest, UnmatchedRequestsGet404ForGETAnd405Otherwise)
{
    start(18);
    struct Case
    {
        QByteArray method;
        QByteArray target;
        QByteArray answer;
    };
    // A wrong method on a known path is answered with the methods allowed there, but GET on /say
    // gets a plain 404. Case counts in both parts: `get` isn't GET, so /state answers 405, while
    // /State is no known path. /state allows HEAD and /events doesn't.
    const QList<Case> cases {
        {"POST", "/state", unsupportedFor("GET, HEAD")},
        {"GET", "/say", notFound},
        {"PUT", "/", unsupportedFor("GET, HEAD")},
        {"HEAD", "/events", unsupportedFor("GET")},
        {"get", "/state", unsupportedFor("GET, HEAD")},
        {"GET", "/State", notFound},
        {"POST", "/events", unsupportedFor("GET")},
        {"GET", "/cast", notFound},
        {"GET", "/cast/avatar/1.png", notFound},
        {"POST", "/viewer", unsupportedFor("GET, HEAD")},
        {"GET", "/takes", notFound},
        {"POST", "/takes/open", unsupportedFor("POST")},
        {"GET", "/export?source=history", notFound},
    };
    for (const Case &c : cases)
        EXPECT_EQ(send(c.method, c.target), c.answer)
            << c.method.toStdString() << " " << c.target.toStdString();
}

TEST_F(LoopbackRoutesTest, RequestsFromOtherPagesAreToldApartFromLocalScripts)
{
    start(21, false);
    // Built after start(), since the server may have taken any of its three ports.
    const QByteArray own = "http://127.0.0.1:" + QByteArray::number(port);
    struct Case
    {
        QByteArray headers;
        bool crossSite;
    };
    // A request with neither Origin nor Sec-Fetch-Site counts as local, as a script usually sends
    // neither. An Origin has to name the same host and port: the next port is another page, and so
    // is localhost in place of 127.0.0.1. same-site isn't enough, because browsers leave the port
    // out when they decide what a site is.
    const QList<Case> cases {
        {"", false},
        {"Origin: " + own + "\r\n", false},
        {"Origin: " + own + "\r\nSec-Fetch-Site: same-origin\r\n", false},
        {"Sec-Fetch-Site: none\r\n", false},
        {"Origin: http://127.0.0.1:" + QByteArray::number(port + 1) + "\r\n", true},
        {"Origin: http://localhost:" + QByteArray::number(port) + "\r\n", true},
        {"Origin: null\r\n", true},
        {"Origin: https://pages.example\r\n", true},
        {"Sec-Fetch-Site: cross-site\r\n", true},
        {"Sec-Fetch-Site: same-site\r\n", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            send("POST", "/artifacts/x", c.headers).toStdString(),
            reply("200 OK", "text/plain", c.crossSite ? "POST cross-site" : "POST").toStdString())
            << c.headers.toStdString();
}

TEST_F(LoopbackRoutesTest, TheDashboardCarriesNoTokenAndRefusesToBeFramed)
{
    start(24);
    const QByteArray page = send("GET", "/");
    ASSERT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"));
    EXPECT_FALSE(page.contains(token));
    // Cutting at the blank line keeps a match in the page's own text from passing for a header.
    const QByteArray head = page.left(page.indexOf("\r\n\r\n"));
    EXPECT_TRUE(head.contains("\r\nX-Frame-Options: DENY\r\n"));
    EXPECT_TRUE(head.contains("\r\nContent-Security-Policy: frame-ancestors 'none'\r\n"));
    // A token set while the server runs must not turn up in the page either.
    server->setWriteToken("tok-next");
    EXPECT_FALSE(send("GET", "/").contains("tok-next"));
}

} // namespace loopback_routes_test

namespace loopback_routes_test {

using LoopbackTesting::RawClient;

// HTTP as curl, browsers and proxies speak it.
TEST_F(LoopbackRoutesTest, HeadAbsoluteTargetsChunkedUploadsAndTwoHostsAreAnsweredAsClientsExpect)
{
    start(27);
    const QByteArray state = send("GET", "/state");
    ASSERT_TRUE(state.startsWith("HTTP/1.1 200 OK\r\n")) << state.toStdString();
    // The head keeps its blank line and the Content-Length of the full body, since HEAD answers as
    // GET does but leaves the body out. The size check below makes sure there was a body to leave
    // out.
    const QByteArray stateHead = state.left(state.indexOf("\r\n\r\n") + 4);
    ASSERT_LT(stateHead.size(), state.size());
    const QByteArray own = "127.0.0.1:" + QByteArray::number(port);
    struct Case
    {
        const char *name;
        QByteArray request;
        QByteArray answer;
    };
    // With an absolute target it is the target's host that is checked: pages.example is refused
    // although the Host header names this server. Two Host lines are refused even if one of them
    // is allowed, as readers could differ on which one counts. HTTP/1.1 needs a Host and HTTP/1.0
    // doesn't. A chunked body gives no length up front and gets 411.
    const QList<Case> cases {
        {"HEAD", "HEAD /state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", stateHead},
        {"absolute", "GET http://" + own + "/state HTTP/1.1\r\nHost: " + own + "\r\n\r\n", state},
        {"absolute without a path", "GET http://" + own + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         send("GET", "/")},
        {"absolute for another host",
         "GET http://pages.example/state HTTP/1.1\r\nHost: " + own + "\r\n\r\n", badHost},
        {"two hosts", "GET /state HTTP/1.1\r\nHost: pages.example\r\nHost: 127.0.0.1\r\n\r\n",
         reply("400 Bad Request", "text/plain", "The request names its Host more than once.\n")},
        {"no host", "GET /state HTTP/1.1\r\n\r\n",
         reply("400 Bad Request", "text/plain", "An HTTP/1.1 request names its Host.\n")},
        {"no host on HTTP/1.0", "GET /state HTTP/1.0\r\n\r\n", state},
        {"chunked",
         "POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: "
         "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         reply("411 Length Required", "text/plain", "length required\n")},
        {"405 names what is allowed", "DELETE /say HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         unsupportedFor("POST")},
        {"HEAD of the stream", "HEAD /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         unsupportedFor("GET")},
    };
    // These requests go straight to exchange(), since send() writes HTTP/1.1 each time and adds a
    // Host where none is given.
    for (const Case &c : cases)
        EXPECT_EQ(exchange(port, c.request).toStdString(), c.answer.toStdString()) << c.name;
}

// curl waits a second for the go-ahead before it sends a body of over 1 MB.
TEST_F(LoopbackRoutesTest, AnUploadThatAsksToContinueIsToldToGoOn)
{
    start(27);
    // RawClient lets the test send the head and the body apart, which send() can't do.
    RawClient client(port);
    const QByteArray body = "posted";
    client.send("POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                "Content-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n");
    // The body is held back until the go-ahead comes. A server that waited for the body first
    // would leave both sides waiting, and this line would fail.
    ASSERT_TRUE(client.waitFor("HTTP/1.1 100 Continue\r\n\r\n"));
    // Nothing but the go-ahead may have arrived, so the final answer isn't sent ahead of the body.
    EXPECT_EQ(client.received(), "HTTP/1.1 100 Continue\r\n\r\n");
    client.send(body);
    // The reply is complete once the server closes the connection, so the whole of it can be
    // compared. The go-ahead stays in front because both came over the same connection.
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.received(),
              "HTTP/1.1 100 Continue\r\n\r\n" + reply("200 OK", "text/plain", "POST"));
}

} // namespace loopback_routes_test
