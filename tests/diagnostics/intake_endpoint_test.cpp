/*
 * Drives LocalArtifactIntake with raw HTTP over loopback sockets and checks the answers it gives,
 * the files it writes and the requests it hands on. The fixture starts an intake in a temporary
 * folder and sets a recording publisher; post and formPost build a request, exchange sends it and
 * cuts the answer into a Reply. A test has to call startIntake before it uses them, as the port
 * and the token they send come from the running intake. The test bodies take blocks of ports ten
 * apart, shared by the cases of one table.
 */
#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/loopback/local_artifact_intake.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The file's own namespace: test programs compile several files as one unit.
namespace intake_endpoint_test {

namespace {

using TestSupport::waitUntil;

// A range of this test program's own, away from the program's and the other tests'.
constexpr quint16 firstPort = 23500;

// Starts out unanswered: if the blank line after the headers never arrived, `answered` stays false
// and the rest stays empty. That tells a refused connection from an answer without a body, such as
// a 204.
struct Reply
{
    QByteArray statusLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool answered = false;

    // Names compare without regard to case, as HTTP treats them. A repeated header gives its first
    // value; a missing one gives an empty array, the same as a header sent empty.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// One request over a real socket, read until the server closes; the main loop keeps running,
// as the intake answers on it.
Reply exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                     [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] { closed = true; });
    // A refused connection was never connected, so `disconnected` is not emitted and the wait
    // below would run out. An error raised while still connected is left to the `disconnected`
    // handler.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, [&] {
        if (socket.state() != QAbstractSocket::ConnectedState)
            closed = true;
    });
    // Written only once the connection stands; all the handlers are in place before connectToHost,
    // so no signal is missed.
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(request); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return closed; }));
    // Takes what may still lie in the socket's buffer at the close.
    received += socket.readAll();
    Reply reply;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    reply.answered = true;
    // Splitting at '\n' leaves a '\r' at the end of a line, which trimmed() removes: "HTTP/1.1 200
    // OK\r" becomes "HTTP/1.1 200 OK".
    const QList<QByteArray> lines = received.left(end).split('\n');
    reply.statusLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only the first colon parts name from value, so a value that holds an address with a port
        // keeps its own colons.
        const qsizetype colon = lines[i].indexOf(':');
        reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // Skips the four bytes of the blank line; the rest is taken as it came, without a check
    // against Content-Length.
    reply.body = received.mid(end + 4);
    return reply;
}

// Method and target go out exactly as given, which lets a case send "get" or add a query. An entry
// of `headers` is a whole "Name: value" line without its line end.
QByteArray request(const QByteArray &method, const QByteArray &target, quint16 port,
                   const QList<QByteArray> &headers = {}, const QByteArray &body = {})
{
    QByteArray text = method + ' ' + target
        + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    for (const QByteArray &header : headers)
        text += header + "\r\n";
    // A POST states its length even when the body is empty, as "Content-Length: 0"; a GET without
    // a body carries no such header.
    if (!body.isEmpty() || method == "POST")
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// Only the values are encoded, so keys must be plain names. A space becomes %20 and not '+': "#
// Findings\n" goes out as "%23%20Findings%0A".
QByteArray formBody(const QList<QPair<QByteArray, QByteArray>> &fields)
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += key + '=' + value.toPercentEncoding();
    }
    return body;
}

// A missing file reads like an empty one, so a comparison proves that the file exists only when
// the expected text is not empty.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the permission bits and drops the file type. A failed stat gives 0, which cannot pass for
// 0600.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Publishes every intake into the room it was told, as the workspace would.
class PublishingDouble final : public DebugInjector
{
public:
    // Answers without suspending. The request is recorded before `refusal` is looked at, so
    // `published` grows for a refused publish too.
    QCoro::Task<IntakePublishing> publishIntake(IntakeRequest request) override
    {
        published.append(request);
        if (refusal)
            co_return *refusal;
        // Echoes the room asked for, "obj_design" for formPost, so a test can see that the query
        // came through; "obj_room" stands in when no room was sent.
        co_return IntakePublishOutcome {QStringLiteral("obj_artifact"), QStringLiteral("evt_1"),
                                        request.roomQuery.value_or(QStringLiteral("obj_room")),
                                        roomName};
    }

    QList<IntakeRequest> published;
    // Holds '<', '>' and '&', which the saved page must escape and the JSON answer must leave
    // alone.
    QString roomName = QStringLiteral("<Design> & co");
    // Once set, it is the answer to every later publish through this double.
    std::optional<IntakeError> refusal;
};

} // namespace

class IntakeEndpoint : public ::testing::Test
{
protected:
    // Tries `count` ports from `first` upward, 23500 to 23503 by default, and returns once an
    // address is known.
    void startIntake(quint16 first = firstPort, int count = 4)
    {
        intake = std::make_unique<LocalArtifactIntake>(folder.path(), clock, clock,
                                                       DebugHTTPServer::Options {first, count});
        intake->start();
        // Belongs to one run of the intake: after a stop and a new start it has to be set again,
        // or intakes are answered with 503.
        intake->setInjector(&publisher);
        ASSERT_TRUE(waitUntil([&] { return intake->serverURL().has_value(); }));
        // Read back from the address, since the port in use may lie above `first`.
        port = quint16(intake->serverURL()->port());
    }

    // Takes the headers by value because it may append to them. The form type is added only if the
    // caller named none, so the multipart and JSON tests can send their own; the prefix is
    // compared with case, so spell it "Content-Type".
    Reply post(const QByteArray &body, QList<QByteArray> headers = {})
    {
        if (!std::any_of(headers.begin(), headers.end(),
                         [](const QByteArray &h) { return h.startsWith("Content-Type"); }))
            headers << "Content-Type: application/x-www-form-urlencoded";
        return exchange(port, request("POST", "/artifacts", port, headers, body));
    }

    // A complete, acceptable form whose token is read at the time of the call. It sends no mime
    // field, so the type has to come from the filename.
    QByteArray formPost(const QByteArray &filename = "notes.md")
    {
        return formBody({{"token", intake->token().toUtf8()},
                         {"room", "obj_design"},
                         {"agent_id", "claude"},
                         {"page", "Survey"},
                         {"filename", filename},
                         {"content", "# Findings\n"}});
    }

    QTemporaryDir folder;
    TestSupport::ManualClock clock;
    PublishingDouble publisher;
    // Declared after the folder, clock and publisher it is given, and therefore destroyed before
    // them.
    std::unique_ptr<LocalArtifactIntake> intake;
    quint16 port = 0;
};

TEST_F(IntakeEndpoint, ListensPastATakenPortAndPublishesItsAddressInBothFiles)
{
    // Keeps 23500 occupied until the test ends, so the first start has to move on to 23501.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, firstPort));
    startIntake();
    EXPECT_EQ(port, firstPort + 1);
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(port);
    EXPECT_EQ(intake->serverURL()->toString().toUtf8(), address) << "no trailing slash";
    EXPECT_EQ(contentsOf(intake->urlFilePath()), address) << "no slash and no line end";
    EXPECT_EQ(contentsOf(intake->tokenFilePath()), intake->token().toUtf8());
    EXPECT_EQ(modeOf(intake->tokenFilePath()), 0600u);
    EXPECT_EQ(intake->token(), intake->token().toUpper()) << "a fresh token is upper-case";

    // A second start changes nothing; a subscriber learns the address at once.
    intake->start();
    // Filled within subscribeURL itself, as an address is already known; no wait is needed before
    // the comparison.
    QList<std::optional<QUrl>> told;
    intake->subscribeURL([&told](const std::optional<QUrl> &url) { told.append(url); });
    EXPECT_EQ(told, (QList<std::optional<QUrl>> {intake->serverURL()}));
    EXPECT_EQ(exchange(port, request("GET", "/artifacts/ping", port)).statusLine,
              "HTTP/1.1 204 No Content");

    // Kept for two later checks: the token file outlives the stop, and the same token is in use
    // after the restart.
    const QString token = intake->token();
    intake->stop();
    EXPECT_EQ(intake->serverURL(), std::nullopt);
    EXPECT_FALSE(QFile::exists(intake->urlFilePath()));
    EXPECT_EQ(contentsOf(intake->tokenFilePath()), token.toUtf8()) << "the token stays";
    EXPECT_EQ(told.size(), 1) << "a stop tells the subscriber nothing";
    // `port` still holds the old number. The request is repeated until it goes unanswered, so the
    // port need not be closed at the moment stop() returns.
    EXPECT_TRUE(waitUntil([&] {
        return !exchange(port, request("GET", "/artifacts/ping", port)).answered;
    })) << "the server no longer listens";

    // Started again, it listens, rewrites the address and refuses intakes until a publisher
    // is set once more.
    intake->start();
    ASSERT_TRUE(waitUntil([&] { return intake->serverURL().has_value(); }));
    port = quint16(intake->serverURL()->port());
    // One entry from subscribing and one from the restart: the subscription survives a stop.
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(contentsOf(intake->urlFilePath()), intake->serverURL()->toString().toUtf8());
    // Token and fields are all valid, so the 503 can only come from the publisher that was not set
    // again.
    const Reply refused = post(formPost());
    EXPECT_EQ(refused.statusLine, "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(refused.body, "Dizuri is not signed in to a workspace yet.\n");
    EXPECT_EQ(intake->token(), token);
}

TEST_F(IntakeEndpoint, WithEveryPortTakenNoAddressIsToldAndALaterStartTriesTheFirstAgain)
{
    // Together these two fill the whole range of the intake below, 23510 and 23511.
    QTcpServer first;
    QTcpServer second;
    ASSERT_TRUE(first.listen(QHostAddress::LocalHost, firstPort + 10));
    ASSERT_TRUE(second.listen(QHostAddress::LocalHost, firstPort + 11));
    // Made here and not through startIntake, which would wait for an address that cannot come.
    LocalArtifactIntake busy(folder.path(), clock, clock,
                             DebugHTTPServer::Options {quint16(firstPort + 10), 2});
    QList<std::optional<QUrl>> told;
    busy.subscribeURL([&told](const std::optional<QUrl> &url) { told.append(url); });
    EXPECT_TRUE(told.isEmpty()) << "nothing to tell before an address";
    busy.start();
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    // A failed start is told, as an empty value; subscribing before there was an address told
    // nothing.
    EXPECT_EQ(told, (QList<std::optional<QUrl>> {std::nullopt}));
    EXPECT_EQ(busy.serverURL(), std::nullopt);
    EXPECT_FALSE(QFile::exists(busy.urlFilePath()));

    // Only the first port is freed. The second stays taken, so an address on 23510 shows that the
    // search began at the start of the range again.
    first.close();
    busy.start();
    ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(busy.serverURL()->port(), firstPort + 10);
}

TEST_F(IntakeEndpoint, AFormPostAnswers303AndTheSavedPageNamesTheRoomEscaped)
{
    startIntake(firstPort + 20);
    const Reply reply = post(formPost(), {"Origin: file://"});
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 303 See Other");
    EXPECT_EQ(reply.body, "");
    // A path without a host, so it can serve as the next request's target as it stands.
    const QByteArray location = reply.header("Location");
    ASSERT_TRUE(location.startsWith("/artifacts/saved?receipt=")) << location.toStdString();
    ASSERT_EQ(publisher.published.size(), 1);
    const IntakeRequest &published = publisher.published.first();
    EXPECT_EQ(published.roomQuery, "obj_design");
    EXPECT_EQ(published.agentIdField, "claude");
    // Derived from the ".md" of notes.md, as the form names no type.
    EXPECT_EQ(published.mime, "text/markdown");
    EXPECT_EQ(published.content, "# Findings\n");
    EXPECT_EQ(published.pageTitle, "Survey");

    const Reply page = exchange(port, request("GET", location, port));
    EXPECT_EQ(page.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    // "<Design> & co" has to arrive as "&lt;Design&gt; &amp; co" in title and heading alike; the
    // last check makes sure that no raw "<Design>" is left elsewhere in the page.
    EXPECT_TRUE(page.body.contains("<title>Saved to &lt;Design&gt; &amp; co</title>"));
    EXPECT_TRUE(page.body.contains("<h1>Saved to &lt;Design&gt; &amp; co</h1>"));
    EXPECT_TRUE(page.body.contains("<span class=\"file\">notes.md</span>"));
    EXPECT_FALSE(page.body.contains("<Design>"));
}

TEST_F(IntakeEndpoint, AJSONClientGetsTheOutcomeWithSortedKeysAndNoReceipt)
{
    startIntake(firstPort + 30);
    // The body is still a form; the Accept header alone turns the redirect into a JSON answer.
    const Reply reply = post(formPost(), {"Accept: application/json"});
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.header("Content-Type"), "application/json");
    // The room name is not escaped here, as this is no HTML, and no line end follows, unlike in
    // the text answers.
    EXPECT_EQ(reply.body,
              R"({"event_id":"evt_1","object_id":"obj_artifact","ok":true,)"
              R"("room":{"id":"obj_design","name":"<Design> & co"}})");
    EXPECT_TRUE(intake->receipts().isEmpty());

    // No Accept header this time: a JSON body is enough to get the error as JSON too.
    const QByteArray json
        = R"({"token":")" + intake->token().toUtf8() + R"(","filename":5,"content":"x"})";
    const Reply refused = post(json, {"Content-Type: application/json"});
    EXPECT_EQ(refused.statusLine, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(refused.body, R"({"error":"The filename field must be a string.","ok":false})");
}

struct RefusalCase
{
    // Becomes the last part of the test's name, so it must be unique in its table and made of
    // letters and digits.
    const char *name;
    QList<QByteArray> headers;
    QByteArray body; // "TOKEN" stands for the intake's token
    QByteArray statusLine;
    QByteArray text;
};

class IntakeRefusals
    : public IntakeEndpoint
    , public ::testing::WithParamInterface<RefusalCase>
{
};

// The first case has both a wrong token and a bad name and expects the name error: the fields are
// judged before the token. Text answers end with a line end, which the table leaves out.
TEST_P(IntakeRefusals, AnswerTheFirstFaultAsText)
{
    startIntake(firstPort + 40);
    QByteArray body = GetParam().body;
    // Matches capitals only, so the key in "token=TOKEN" stays and just the value is replaced.
    body.replace("TOKEN", intake->token().toUtf8());
    const Reply reply = post(body, GetParam().headers);
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 " + GetParam().statusLine);
    EXPECT_EQ(reply.body, GetParam().text + "\n");
    EXPECT_EQ(reply.header("Connection"), "close");
    EXPECT_TRUE(publisher.published.isEmpty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(IntakeEndpoint, IntakeRefusals, ::testing::Values(
    RefusalCase{"WrongTokenAndBadNameGivesTheNameError", {}, "token=wrong&filename=a%2Fb.md&content=x",
                "400 Bad Request", "A valid filename is required (no folders, no path separators)."},
    RefusalCase{"WrongToken", {}, "token=wrong&filename=a.md&content=x",
                "403 Forbidden", "Invalid or missing intake token."},
    RefusalCase{"EmptyTokenHeaderOverridesTheField", {"X-Intake-Token:"}, "token=TOKEN&filename=a.md&content=x",
                "403 Forbidden", "Invalid or missing intake token."},
    RefusalCase{"Multipart", {"Content-Type: multipart/form-data; boundary=b"}, "--b--",
                "415 Unsupported Media Type", "File uploads are not supported. Put the content in a hidden field."},
    RefusalCase{"AnotherPortsOrigin", {"Origin: http://127.0.0.1:23599"}, "token=TOKEN&filename=a.md&content=x",
                "403 Forbidden", "This page's origin is not allowed."},
    RefusalCase{"ImageType", {}, "token=TOKEN&filename=a.png&mime=image%2Fpng&content=x",
                "400 Bad Request", "That file type is not accepted here."}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(IntakeEndpoint, ThePageServedHerePassesTheOriginRule)
{
    startIntake(firstPort + 50);
    // Built after the start, because the origin must name the port really in use.
    const QByteArray own = "Origin: http://127.0.0.1:" + QByteArray::number(port);
    EXPECT_EQ(post(formPost(), {own}).statusLine, "HTTP/1.1 303 See Other");
}

TEST_F(IntakeEndpoint, AfterThirtyThreeFormIntakesTheFirstReceiptIsGone)
{
    startIntake(firstPort + 60);
    QList<QByteArray> locations;
    // Sends n0.md to n32.md, one more than the 32 receipts that are kept; n0.md has to give way
    // while n1.md can still be shown.
    for (int i = 0; i < 33; ++i)
        locations << post(formPost("n" + QByteArray::number(i) + ".md")).header("Location");
    EXPECT_EQ(intake->receipts().size(), 32);
    const Reply gone = exchange(port, request("GET", locations[0], port));
    EXPECT_EQ(gone.statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(gone.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(gone.body, "not found\n");
    const Reply second = exchange(port, request("GET", locations[1], port));
    EXPECT_EQ(second.statusLine, "HTTP/1.1 200 OK");
    EXPECT_TRUE(second.body.contains("<span class=\"file\">n1.md</span>"));
}

TEST_F(IntakeEndpoint, PublishingFailuresAndTheDefaultPublisherAnswerInTheSendersStyle)
{
    startIntake(firstPort + 70);
    publisher.refusal
        = IntakeError {"400 Bad Request", "Pick a room in Dizuri first, or send a room id."};
    // JSON is wanted as soon as application/json appears in the list, even behind text/html.
    const Reply refused = post(formPost(), {"Accept: text/html, application/json"});
    EXPECT_EQ(refused.statusLine, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(refused.body,
              R"({"error":"Pick a room in Dizuri first, or send a room id.","ok":false})");
    EXPECT_TRUE(intake->receipts().isEmpty()) << "a failed publish leaves no receipt";

    // The base class itself, not the double: its own publishIntake gives the 503. The double's
    // refusal no longer matters, as the double is not the injector now.
    DebugInjector notSignedIn;
    intake->setInjector(&notSignedIn);
    const Reply unavailable = post(formPost());
    EXPECT_EQ(unavailable.statusLine, "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(unavailable.body, "Dizuri is not signed in to a workspace yet.\n");
    // `notSignedIn` ends with this test body, before the fixture's intake does, so the pointer to
    // it is taken back first.
    intake->setInjector(nullptr);
}

struct PathCase
{
    const char *name;
    QByteArray method;
    QByteArray target;
    QByteArray statusLine;
    QByteArray body;
};

class IntakePaths
    : public IntakeEndpoint
    , public ::testing::WithParamInterface<PathCase>
{
};

// The table shows the rule: a GET for an unknown path, a missing receipt or /artifacts itself is
// 404, while another method is 405. The query plays no part in finding the path, and "get" does
// not count as GET.
TEST_P(IntakePaths, AnswerByMethodAndPath)
{
    startIntake(firstPort + 80);
    const Reply reply = exchange(port, request(GetParam().method, GetParam().target, port));
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 " + GetParam().statusLine);
    EXPECT_EQ(reply.body, GetParam().body);
    // Checked for the plain ping only; the target with "?x=1" does not equal this path and is left
    // out.
    if (GetParam().target == "/artifacts/ping" && GetParam().method == "GET")
        EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "*");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(IntakeEndpoint, IntakePaths, ::testing::Values(
    PathCase{"Ping", "GET", "/artifacts/ping", "204 No Content", ""},
    PathCase{"PingWithAQuery", "GET", "/artifacts/ping?x=1", "204 No Content", ""},
    PathCase{"PostedPing", "POST", "/artifacts/ping", "405 Method Not Allowed", "unsupported\n"},
    PathCase{"GetTheIntake", "GET", "/artifacts", "404 Not Found", "not found\n"},
    PathCase{"PutTheIntake", "PUT", "/artifacts", "405 Method Not Allowed", "unsupported\n"},
    PathCase{"SavedWithoutReceipt", "GET", "/artifacts/saved", "404 Not Found", "not found\n"},
    PathCase{"UnknownReceipt", "GET", "/artifacts/saved?receipt=", "404 Not Found", "not found\n"},
    PathCase{"LowerCaseMethod", "get", "/artifacts/ping", "405 Method Not Allowed", "unsupported\n"},
    PathCase{"OtherPath", "GET", "/artifacts/other", "404 Not Found", "not found\n"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace intake_endpoint_test
