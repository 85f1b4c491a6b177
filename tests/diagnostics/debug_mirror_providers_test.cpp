/*
 * Sends real HTTP requests over loopback to a running debug mirror and checks both the replies and
 * the calls that arrive at an injector double. The fixture attaches the double and starts the
 * server before a test body runs. A test then fills the double's fields or the mirror's source
 * callbacks, sends its requests through one helper and compares status, body and recorded calls.
 * Composed providers are taken up by a start, so the test that sets one has to restart the mirror
 * before it asks.
 */
#include "api/api_client.h"
#include "loopback_client.h"
#include "mirror_on_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace debug_mirror_providers_test {

using LoopbackTesting::exchange;
using LoopbackTesting::InjectorDouble;
using LoopbackTesting::MirrorOnServer;

// Its own range: the stall watchdog tests start at 23760.
constexpr quint16 rangeBase = 23800;

// One HTTP answer cut in two: the status keeps code and reason without the protocol version, as in
// "200 OK", and the body is the raw bytes after the headers.
struct Reply
{
    QByteArray status;
    QByteArray body;
    // Anything that is not a JSON array comes back as an object. An empty or unparsable body
    // therefore gives an empty object, and a test that looks for a field fails in its comparison.
    QJsonValue json() const
    {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
};

class DebugMirrorProvidersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mirror.setInjector(&injector);
        port = server.start();
        // A fatal failure in SetUp makes gtest skip the test body, so no test sends requests to
        // port 0.
        ASSERT_NE(port, 0);
    }
    Reply send(const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
               bool withToken = true)
    {
        QByteArray request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // The token is read for each request because a restart replaces it: a copy taken in SetUp
        // would be stale after the restart in the fallback test. Passing false for withToken
        // leaves the header out, which is how a refused write is provoked.
        if (withToken && mirror.writeToken())
            request += "X-Debug-Token: " + mirror.writeToken()->toUtf8() + "\r\n";
        // A POST states its length even when that is 0, so the server can tell where the request
        // ends. A GET without a body gets neither header.
        if (!body.isEmpty() || method == "POST")
            request += "Content-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n";
        request += "\r\n" + body;
        const QByteArray raw = exchange(port, request);
        // Without an empty line in the reply the position is -1, and then status and body both end
        // up empty, which matches no expected status.
        const qsizetype split = raw.indexOf("\r\n\r\n");
        const QByteArray head = raw.left(split);
        // "HTTP/1.1 " takes 9 bytes. In "HTTP/1.1 200 OK" the line break is at 15, so 15 - 9 = 6
        // bytes are kept: "200 OK". The body starts 4 bytes after the split, past the empty line
        // itself.
        return {head.mid(9, head.indexOf("\r\n") - 9),
                split < 0 ? QByteArray() : raw.mid(split + 4)};
    }

    MirrorOnServer server {rangeBase, 12};
    // Members are initialised in the order they are declared, so this reference has to follow the
    // server it points into.
    DebugMirror &mirror = server.mirror;
    InjectorDouble injector;
    quint16 port = 0;
};

TEST_F(DebugMirrorProvidersTest, TheReadRoutesAnswerThroughTheInjector)
{
    injector.agents = {{.agentId = "claude", .name = "Claude", .online = true}};
    // The first discussion has no id. It must still be listed, so the reply below counts two
    // entries.
    injector.discussionList = {{std::nullopt, "Lobby", {}}, {QString("disc_1"), "Plans", {}}};
    injector.expertList = {{"ana", "Ana", "Reviewer", "opus", "high"}};
    injector.room = {.kind = "room", .roomId = QString("obj_1"), .name = QString("Garden")};

    EXPECT_EQ(send("GET", "/agents").json().toArray().at(0)["agent_id"], "claude");
    const Reply discussions = send("GET", "/discussions");
    EXPECT_EQ(discussions.status, "200 OK");
    EXPECT_EQ(discussions.json().toArray().size(), 2);
    EXPECT_EQ(send("GET", "/experts?discussion=disc_1").json().toArray().at(0)["id"], "ana");
    // Comparing the whole list shows that the query value arrived unchanged and that the injector
    // was asked exactly once.
    EXPECT_EQ(injector.expertsAskedFor, QStringList {"disc_1"});
    const QJsonObject room = send("GET", "/room").json().toObject();
    EXPECT_EQ(room["kind"], "room");
    EXPECT_EQ(room["name"], "Garden");
}

TEST_F(DebugMirrorProvidersTest, WritesNeedTheTokenAndReachTheInjector)
{
    const QByteArray say = R"({"text":"hello from the mirror","as":"agent","agent":"claude"})";
    EXPECT_EQ(send("POST", "/say", say, false).status, "403 Forbidden");
    // The refusal has to come before the injector is called; a 403 sent after the text was
    // injected would leave an entry here.
    EXPECT_TRUE(injector.injected.isEmpty());

    const Reply posted = send("POST", "/say", say);
    EXPECT_EQ(posted.status, "200 OK");
    EXPECT_EQ(posted.json()["event_id"], "evt_posted");
    // This is an ASSERT because the at(0) calls below need an entry to read.
    ASSERT_EQ(injector.injected.size(), 1);
    EXPECT_EQ(injector.injected.at(0).text, QStringLiteral("hello from the mirror"));
    EXPECT_EQ(injector.injected.at(0).agent, QStringLiteral("claude"));

    EXPECT_EQ(send("POST", "/consult", R"({"expert":"ana","question":"why?"})").status, "200 OK");
    ASSERT_EQ(injector.consulted.size(), 1);
    EXPECT_EQ(injector.consulted.at(0).question, QStringLiteral("why?"));

    const Reply selected = send("POST", "/room", R"({"room":"obj_2"})");
    EXPECT_EQ(selected.status, "200 OK");
    EXPECT_EQ(selected.json()["room_id"], "obj_2");
    // A body that does not decode asks for neither; the injector's refusal is a 422.
    const Reply undecodable = send("POST", "/room", "not json");
    EXPECT_EQ(undecodable.status, "422 Unprocessable Entity");
    // The recorded pair shows that the undecodable body still led to a call, with neither value
    // given, and that the 422 is the answer to that call.
    EXPECT_EQ(injector.selections.last(), (QPair<QString, QString> {"<none>", "<none>"}));
}

TEST_F(DebugMirrorProvidersTest, WithoutAnInjectorEveryProviderAnswersItsFallback)
{
    server.composed.roomsProvider
        = [](QString, std::optional<QString>, QByteArray) -> QCoro::Task<DebugCrudResult> {
        co_return DebugCrudResult::json(200, QJsonObject {{"rooms", QJsonArray()}});
    };
    // SetUp has already started the mirror, so only a restart brings in the provider set above.
    // The port is stored again because send() reads it for each request.
    mirror.stop();
    ASSERT_NE(port = server.start(), 0);
    // This is the control for the 503 below: the same route answers while the injector is
    // attached, so the later failure comes from the detach.
    EXPECT_EQ(send("GET", "/rooms").body, R"({"rooms":[]})") << "composed, with the injector";

    // Detaching works on the running server without a restart. From here the list reads answer
    // empty, /room answers a default, /rooms is unavailable and the writes are refused.
    mirror.setInjector(nullptr);
    EXPECT_EQ(send("GET", "/agents").body, "[]");
    EXPECT_EQ(send("GET", "/discussions").body, "[]");
    EXPECT_EQ(send("GET", "/experts").body, "[]");
    const QJsonObject room = send("GET", "/room").json().toObject();
    EXPECT_EQ(room["kind"], "all");
    EXPECT_EQ(room["default_scope"], "general");
    const Reply rooms = send("GET", "/rooms");
    EXPECT_EQ(rooms.status, "503 Service Unavailable");
    // The bytes can be compared directly because QJsonObject keeps its keys sorted, which puts
    // "error" before "ok".
    EXPECT_EQ(rooms.body, R"({"error":"no app context attached","ok":false})");
    const Reply inject = send("POST", "/inject", R"({"text":"x"})");
    EXPECT_EQ(inject.status, "422 Unprocessable Entity");
    EXPECT_EQ(inject.json()["error"], "writes unavailable (no app context attached)");
    EXPECT_EQ(send("POST", "/consult", R"({"expert":"ana"})").json()["error"],
              "writes unavailable (no app context attached)");
    const Reply select = send("POST", "/room", R"({"room":"obj_2"})");
    EXPECT_EQ(select.status, "422 Unprocessable Entity");
    EXPECT_EQ(select.json()["error"], "writes unavailable (no app context attached)");
    EXPECT_TRUE(injector.injected.isEmpty());
    EXPECT_FALSE(mirror.historyAPIAccess().has_value());
}

TEST_F(DebugMirrorProvidersTest, ObjectNamesResolveOnlyForAWholeObjectID)
{
    // Collects the ids the naming source is asked for, so the end of the test can tell a rejected
    // id from one that was looked up and not found.
    QStringList asked;
    mirror.sources.objectNaming
        = [&asked](QString id) -> QCoro::Task<std::optional<DiscussionObjectLinks::Naming>> {
        asked.append(id);
        // Ids ending in 0000 play the well-formed object that has no name.
        if (id.endsWith(QStringLiteral("0000")))
            co_return std::nullopt;
        co_return DiscussionObjectLinks::Naming {.title = QString("Launch plan"),
                                                 .kind = QString("Decision")};
    };
    // The hex digits may be in upper case, but the prefix may not. The id is also handed to the
    // source as written, not lowered.
    const QByteArray upper = "obj_1B2C3D4E-AAAA-BBBB-CCCC-1234567890AB";
    const Reply named = send("GET", "/object-name?id=" + upper);
    EXPECT_EQ(named.status, "200 OK");
    EXPECT_EQ(named.json(), (QJsonObject {{"title", "Launch plan"}, {"kind", "Decision"}}));
    struct Case
    {
        const char *name;
        QByteArray query;
    };
    // The first four fail on the shape of the id, such as 11 digits instead of 12 in the last
    // group. Only the last one is well formed and gets looked up. The client sees the same 404 and
    // "{}" for both kinds.
    const Case unresolved[] = {
        {"a leading space", "%20" + upper},
        {"the prefix in upper case", "OBJ_1B2C3D4E-AAAA-BBBB-CCCC-1234567890AB"},
        {"another word after it", upper + "%20plan"},
        {"too short", "obj_1B2C3D4E-AAAA-BBBB-CCCC-1234567890A"},
        {"no naming known", "obj_1b2c3d4e-aaaa-bbbb-cccc-123456780000"},
    };
    for (const Case &c : unresolved) {
        const Reply reply = send("GET", "/object-name?id=" + c.query);
        EXPECT_EQ(reply.status, "404 Not Found") << c.name;
        EXPECT_EQ(reply.body, "{}") << c.name;
    }
    // Of the six requests only two ask the source: the named id and the well-formed one without a
    // name.
    EXPECT_EQ(
        asked,
        (QStringList {QString::fromLatin1(upper), "obj_1b2c3d4e-aaaa-bbbb-cccc-123456780000"}))
        << "malformed ids never reach the store";
}

TEST_F(DebugMirrorProvidersTest, TheLogReadsTheRingsAndTheTwoOtherSources)
{
    // The inputs go to the main ring and the output to the output ring. The plain /log below has
    // to merge the two back into the order of recording.
    mirror.recordInput("claude", "first", std::nullopt);
    mirror.recordPTY("claude", "output");
    mirror.recordInput("claude-mcp", "second", std::nullopt);
    const QJsonArray all = send("GET", "/log").json().toArray();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(0)["text"], "first");
    EXPECT_EQ(all.at(1)["text"], "output");
    EXPECT_EQ(all.at(2)["text"], "second");
    EXPECT_EQ(send("GET", "/log?kind=pty").json().toArray().size(), 1);
    EXPECT_EQ(send("GET", "/log?agent=claude-mcp").json().toArray().size(), 1);

    // This is the number of the middle row, "output". Replay starts after the number it is given,
    // so only the third event comes back.
    const quint64 second = all.at(1)["seq"].toInteger();
    const QList<DebugEvent> replayed = mirror.replayEvents(second);
    ASSERT_EQ(replayed.size(), 1);
    EXPECT_EQ(replayed.at(0).text, QStringLiteral("second"));

    QList<int> limits;
    mirror.sources.lifecycleRecords
        = [&limits](int limit) -> QCoro::Task<QList<DispatchLifecycleRecord>> {
        limits.append(limit);
        QList<DispatchLifecycleRecord> records;
        for (const char *id : {"evt_1", "evt_2", "evt_3"})
            records.append(
                {.dispatchId = id, .agentId = "gpt", .at = QDateTime::currentDateTimeUtc()});
        co_return records;
    };
    const QJsonArray lifecycle
        = send("GET", "/log?source=lifecycle&limit=3&agent=nobody").json().toArray();
    ASSERT_EQ(lifecycle.size(), 3) << "an agent does not filter the lifecycle records";
    // These records come from the source callback and not from a ring, so they carry 0 in place of
    // an event number.
    EXPECT_EQ(lifecycle.at(0)["seq"], 0);
    EXPECT_EQ(lifecycle.at(2)["dispatchId"], "evt_3");
    // One entry of 3 means that the limit in the query was passed on and the source was called
    // once.
    EXPECT_EQ(limits, QList<int> {3});

    std::optional<QString> askedAgent;
    mirror.sources.interactions = [&askedAgent](std::optional<QString> agent, int) {
        askedAgent = agent;
        // The entry belongs to "claude" although the request asks for "claude-mcp", and it is
        // still served: the route leaves matching the agent to the source. Its two texts become a
        // single response row.
        return QList<CoordinatorInteractionLog::Entry> {
            {.agentId = "claude", .transport = "api", .rawOutput = "r", .finalText = "f"}};
    };
    const QJsonArray transcript
        = send("GET", "/log?source=transcript&agent=claude-mcp").json().toArray();
    ASSERT_EQ(transcript.size(), 1);
    EXPECT_EQ(transcript.at(0)["kind"], "response");
    EXPECT_EQ(askedAgent, QStringLiteral("claude-mcp")) << "the log compares canonical ids";
}

TEST_F(DebugMirrorProvidersTest, TheStateIsAFreshSnapshotDocument)
{
    const Reply state = send("GET", "/state");
    EXPECT_EQ(state.status, "200 OK");
    const QJsonObject document = state.json().toObject();
    // An unparsable reply would be read as an empty object, so this check rules that out before
    // the comparison.
    EXPECT_FALSE(document.isEmpty());
    // The document is asked for a second time here, so the two are equal only if nothing in it
    // changes between the request and this call.
    EXPECT_EQ(QJsonValue(document), server.snapshots.document());
}

TEST_F(DebugMirrorProvidersTest, TheHistoryReachesTheWorkspaceThroughTheAPIClientAndInjector)
{
    EXPECT_FALSE(mirror.historyAPIAccess().has_value()) << "no API client yet";
    // Only the address of this client matters. Its overrides just return an error, and the test
    // never calls them.
    struct UnusedClient final : APIClient
    {
        QCoro::Task<APIResult<QByteArray>> send(APIRequest) override
        {
            co_return APIError::decoding();
        }
        QCoro::Task<APIResult<QByteArray>> getData(QString, bool,
                                                   TallowinKit::CancellationToken) override
        {
            co_return APIError::decoding();
        }
    } unused;
    APIClient *const client = &unused;
    mirror.sources.api = [client] { return client; };
    const std::optional<DebugHistoryAPIAccess> access = mirror.historyAPIAccess();
    ASSERT_TRUE(access);
    // Comparing addresses shows that the access refers to the very client the source returned, not
    // to a copy or a wrapper.
    EXPECT_EQ(&access->api, client);
    EXPECT_EQ(access->workspaceId, QStringLiteral("ws_1"));
    // Access is worked out anew at each call, so losing the workspace takes it away even though
    // the API client is still there.
    injector.workspace.reset();
    EXPECT_FALSE(mirror.historyAPIAccess().has_value()) << "no workspace selected";
}

} // namespace debug_mirror_providers_test
