// A viewer's "history" request through the real relay client, the mirror's sources and the
// stand-in: the open room's events come back as a take in chunks, saved in the takes folder.
#include "debug_relay.h"
#include "diagnostics/relay/debug_relay_socket_client.h"
#include "diagnostics/relay/debug_take.h"
#include "diagnostics/relay/mirror_relay_sources.h"
#include "event_log.h"
#include "mirror_on_server.h"
#include "rooms/work_packages_service.h"
#include "stand_in_client.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace debug_relay_history_test {

namespace {

using LocalCloud::DebugRelayStandIn;
using TestSupport::runTask;
using TestSupport::waitUntil;

const QString sessionId
    = QStringLiteral("feedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedface");

// Members are destroyed in reverse order of declaration. The client comes last, so it goes first,
// while the tokens, clock and relay sources it was built from still exist.
class DebugRelayHistoryTest : public testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so the tests may rely on a created
    // room and an armed client. The injector is filled in but not installed; a test that wants an
    // open room must call setInjector() itself.
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        ASSERT_TRUE(takes.isValid());
        APIWorkPackagesService rooms(*standIn.client, standIn.ws);
        const auto created = runTask(rooms.create({.objective = "Ship", .name = "Launch Day"}));
        ASSERT_TRUE(created && *created);
        roomId = (*created)->id;
        injector.workspace = standIn.ws;
        injector.room.kind = QStringLiteral("room");
        injector.room.roomId = roomId;
        injector.room.name = QStringLiteral("Launch Day");
        // The lambda looks the client up at each call, and a test can replace it later to take the
        // API away.
        onServer.mirror.sources.api = [this] { return standIn.client.get(); };
        history.apiContext = [this] { return onServer.mirror.historyAPIAccess(); };
        DebugRelaySession session;
        session.sessionId = sessionId;
        session.pin = QStringLiteral("123456");
        session.baseURL = standIn.cloud->baseUrl();
        // The last argument returns a constant 0.5, so whatever the client draws from it is the
        // same in each run.
        client = std::make_unique<DebugRelaySocketClient>(DebugRelaySocketClient::Around {
            session, standIn.tokens, standIn.clock, relaySources, [] { return 0.5; }});
        client->start();
        // The tests send their request straight after SetUp, so the client has to be armed before
        // it returns.
        ASSERT_TRUE(waitUntil([&] { return client->isArmed(); }));
    }
    // Appends straight to the server's event log instead of going through the API. The subject id
    // ties the event to the room whose history is requested.
    void post(const QString &text)
    {
        LocalCloud::CloudState &state = standIn.cloud->state();
        state.area<LocalCloud::EventLog>().append(state, standIn.ws,
                                                  {.topic = "agent",
                                                   .type = "agent.message",
                                                   .payload = QJsonObject {{"text", text}},
                                                   .subjectObjectId = roomId,
                                                   .source = "ada",
                                                   .actorId = "ada"});
    }
    DebugRelayStandIn &relay() { return standIn.cloud->state().area<DebugRelayStandIn>(); }
    QList<QJsonObject> framesOf(const QString &t) { return relay().framesOfKind(sessionId, t); }

    TestSupport::StandInClient standIn;
    // Never started: only the mirror's rings, injector and sources are used.
    LoopbackTesting::MirrorOnServer onServer {24990, 1};
    LoopbackTesting::InjectorDouble injector;
    QTemporaryDir takes;
    DebugTakeHistory::Sources history;
    MirrorRelaySources relaySources {
        {onServer.mirror, history, standIn.clock, [this] { return takes.path(); }}};
    QString roomId;
    std::unique_ptr<DebugRelaySocketClient> client;
};

TEST_F(DebugRelayHistoryTest, TheOpenRoomsHistoryComesBackInChunksAndIsSavedAsATake)
{
    // Makes the room from SetUp the open one; without it the request is answered with an error, as
    // the next test shows.
    onServer.mirror.setInjector(&injector);
    for (int i = 0; i < 5; ++i)
        post(QStringLiteral("line %1").arg(i));
    relay().sendHistory(sessionId, QStringLiteral("h7"));
    ASSERT_TRUE(waitUntil([&] { return !framesOf("result").isEmpty(); }, std::chrono::seconds(20)));

    const QJsonObject result = framesOf("result").first();
    EXPECT_EQ(result["cid"], "h7");
    EXPECT_EQ(result["what"], "history");
    EXPECT_EQ(result["capped"], false);
    EXPECT_FALSE(result.contains("error")) << result["error"].toString().toStdString();
    // The room's name becomes part of the file name in lower case with a hyphen: "Launch Day"
    // gives "launch-day".
    const QString name = result["name"].toString();
    EXPECT_TRUE(name.startsWith("take-launch-day-history-")) << name.toStdString();

    QByteArray payload;
    const QList<QJsonObject> chunks = framesOf("chunk");
    ASSERT_FALSE(chunks.isEmpty());
    // Each chunk repeats the request's cid and carries the total count in n, so with three chunks
    // each says 3. Every chunk is base64 on its own and must be decoded before joining; the order
    // is that of arrival.
    for (const QJsonObject &chunk : chunks) {
        EXPECT_EQ(chunk["cid"], "h7");
        EXPECT_EQ(chunk["n"], chunks.size());
        payload += QByteArray::fromBase64(chunk["data"].toString().toLatin1());
    }
    QFile saved(QDir(takes.path()).filePath(name));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "the take is in the takes folder";
    EXPECT_EQ(saved.readAll(), payload) << "the answer is the file";
    const std::optional<DebugTake> take = DebugTake::decode(payload);
    ASSERT_TRUE(take);
    EXPECT_EQ(take->events.size(), result["events"].toInteger());
    // A lower bound, because the room's log may hold events besides the five posted here. The
    // exact count is checked against the result frame instead.
    EXPECT_GE(take->events.size(), 5);
    EXPECT_EQ(take->room.roomId, roomId);
}

TEST_F(DebugRelayHistoryTest, WithoutARoomOrAWorkspaceTheAnswerSaysWhyAndNothingIsSaved)
{
    // No injector: the lobby value, which is no room.
    relay().sendHistory(sessionId, QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return framesOf("result").size() == 1; }));
    // Comparing the whole object also proves that a refusal carries no extra fields, such as a
    // file name.
    EXPECT_EQ(framesOf("result")[0],
              (QJsonObject {{"t", "result"},
                            {"cid", "a"},
                            {"what", "history"},
                            {"error", "history export needs an open room"}}));

    // A room, but no API client to read it with.
    onServer.mirror.setInjector(&injector);
    onServer.mirror.sources.api = [] { return static_cast<APIClient *>(nullptr); };
    // A request without a cid gets an answer without one, rather than an empty string.
    relay().sendHistory(sessionId, std::nullopt);
    // Frames accumulate over the test, so the second answer is awaited as a count of two and read
    // at index 1.
    ASSERT_TRUE(waitUntil([&] { return framesOf("result").size() == 2; }));
    EXPECT_EQ(
        framesOf("result")[1],
        (QJsonObject {{"t", "result"}, {"what", "history"}, {"error", "no app context attached"}}));
    EXPECT_TRUE(framesOf("chunk").isEmpty());
    EXPECT_TRUE(QDir(takes.path()).entryList(QDir::Files).isEmpty());
}

} // namespace

} // namespace debug_relay_history_test
