/*
 * Exercises the debug mirror directly and through its loopback server: what each recorder stores,
 * how output chunks join, what the token and address files hold, and what streams and the relay
 * receive. A fixture builds the mirror over a manual clock, a temporary folder and doubles that
 * log calls, so times and files can be checked exactly. Events go into a main ring or an output
 * ring, and while the server or the relay is on they are also sent there. Several tests work from
 * a second thread, because stalls, relay reports and appended events may come from one.
 */
#include "blank_debug_state.h"
#include "coordination/delivery/dispatch_lifecycle.h"
#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/loopback/local_artifact_intake.h"
#include "loopback_client.h"
#include "manual_clock.h"
#include "tallowin_kit/wire_records.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace debug_mirror_test {

using LoopbackTesting::RawClient;
using TestSupport::ManualClock;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

// With 20 ports per fixture, the first fixture uses 23700 to 23719 and the stream fixture 23720 to
// 23739. The ranges must not overlap those of other tests that may run at the same time.
constexpr quint16 rangeBase = 23700;
// One port for each of a fixture's tests that may run at once.
constexpr quint16 portsPerFixture = 20;

// Keeps the claims in order so that the stall test can read their details.
struct Claims : BugReportRecording
{
    void recordClaim(const BugClaim &claim) override { claims.append(claim); }
    QList<BugClaim> claims;
};

// What the relay was asked to do, kept past the client's own end.
struct RelayLog
{
    QList<DebugRelaySession> sessions;
    QList<DebugEvent> sent;
    int started = 0;
    int stopped = 0;
};

// Counts starts and stops instead of opening a connection, so a repeated call shows up as a wrong
// count. The log is shared because the mirror owns the client and may destroy it while the test
// still reads the log.
struct RelayDouble : DebugRelayClient
{
    explicit RelayDouble(std::shared_ptr<RelayLog> log)
        : log(std::move(log))
    { }
    void start() override { ++log->started; }
    void stop() override { ++log->stopped; }
    void send(const DebugEvent &event) override { log->sent.append(event); }
    std::shared_ptr<RelayLog> log;
};

// The event without its number and time, as the recorders' tables give it.
QJsonObject body(const DebugEvent &event)
{
    // The number comes from a counter shared by all events and the time from the clock, so neither
    // fits in a fixed table. Tests that care about them check them separately.
    QJsonObject json = event.toJson();
    json.remove("seq");
    json.remove("at");
    return json;
}

// Goes through the wire form, so the decoder is part of what is tested. The source is fixed to
// "claude", which is where the agentId in the expected events comes from.
TallowinKit::CoordinationEvent workspaceEvent(const QString &id, const QString &type,
                                              const QJsonObject &payload)
{
    QJsonObject json {{"id", id},          {"topic", "agent.message"},
                      {"type", type},      {"source", "claude"},
                      {"seq", 1},          {"created_at", "2026-01-01T00:00:00Z"},
                      {"payload", payload}};
    // The result is dereferenced without a check, so the fields above must stay a complete,
    // decodable event.
    return *TallowinKit::CoordinationEvent::fromJson(json);
}

class DebugMirrorTest : public testing::Test
{
protected:
    // The offset moves a derived fixture to its own ports. Folder and clock are used here, so they
    // have to be declared before the intake.
    explicit DebugMirrorTest(quint16 offset = 0)
        : intake(folder.path(), clock, clock,
                 DebugHTTPServer::Options {quint16(rangeBase + offset), portsPerFixture})
    { }
    void SetUp() override { makeMirror(); }
    void makeMirror()
    {
        // Runs in SetUp, before the test body, so whatever a test changes afterwards has to reach
        // the mirror through the fixture's own objects.
        mirror = std::make_unique<DebugMirror>(
            DebugMirror::Around {intake,
                                 claims,
                                 clock,
                                 folder.path(),
                                 QUrl("https://api.example.test/v1/"),
                                 [log = relay](DebugRelaySession session) {
                                     // Stores the session before the client exists. The session
                                     // carries the link, the PIN and the callbacks, so a test can
                                     // later report as the relay would.
                                     log->sessions.append(session);
                                     return std::make_unique<RelayDouble>(log);
                                 },
                                 {},
                                 providers,
                                 [this] { return snapshots.document(); }});
    }
    // A missing or unreadable file reads as an empty string, so a content check fails on it rather
    // than stopping the test.
    QString read(const QString &name) const
    {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool exists(const QString &name) const { return QFile::exists(folder.filePath(name)); }
    // Starts the mirror and waits for the server's address.
    quint16 startMirror()
    {
        mirror->start();
        // The first start may return before the address is known, hence the wait. A return of 0
        // means it did not come in time, and callers assert on that.
        if (!waitUntil([&] { return mirror->running(); }))
            return 0;
        return quint16(mirror->serverURL()->port());
    }
    // Returns once the request is sent, not once the server has accepted the stream. A test that
    // needs the stream to be open has to wait for the viewer count or for a frame.
    std::unique_ptr<RawClient> openStream(quint16 port, const QByteArray &query = {})
    {
        auto client = std::make_unique<RawClient>(port);
        client->send("GET /events" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return client;
    }
    // Returns a copy, so a test can hold an earlier state and compare it after the ring's entry
    // has changed. The ring must not be empty.
    DebugEvent latest() const { return mirror->ring().all().constLast(); }
    DebugEvent latestPTY() const { return mirror->ptyRing().all().constLast(); }

    QTemporaryDir folder;
    ManualClock clock;
    LocalArtifactIntake intake;
    Claims claims;
    std::shared_ptr<RelayLog> relay = std::make_shared<RelayLog>();
    DebugMirrorProviders providers;
    DebugStateSnapshots snapshots {LoopbackTesting::blankDebugStateInputs(), clock};
    // Declared last so that it is destroyed first, while the intake, clock, folder and providers
    // it was built over still exist.
    std::unique_ptr<DebugMirror> mirror;
};

TEST_F(DebugMirrorTest, TheSimpleRecordersFillTheirFieldsByTheTable)
{
    // 9000 characters are over the limit of 8192. The expected text is the first 8192 followed by
    // the mark, so the stored string is a little longer than the limit.
    const QString longText(9000, QLatin1Char('x'));
    const QString cut = QString(8192, QLatin1Char('x')) + QStringLiteral("…[truncated]");
    struct Case
    {
        const char *name;
        std::function<void(DebugMirror &)> record;
        // The complete event without number and time. Objects compare key by key, so an absent
        // optional must leave its key out; an empty or null value would fail.
        QJsonObject expected;
    };
    const Case cases[] = {
        {"input",
         [](DebugMirror &m) { m.recordInput("claude", "hello", QString("evt_1")); },
         {{"kind", "input"},
          {"agentId", "claude"},
          {"transport", "terminal"},
          {"direction", "in"},
          {"text", "hello"},
          {"dispatchId", "evt_1"}}},
        {"input, long",
         [&](DebugMirror &m) { m.recordInput("claude", longText, std::nullopt); },
         {{"kind", "input"},
          {"agentId", "claude"},
          {"transport", "terminal"},
          {"direction", "in"},
          {"text", cut}}},
        {"response",
         [](DebugMirror &m) { m.recordResponse("gpt", "api (timeout re-invoke)", "ok"); },
         {{"kind", "response"},
          {"agentId", "gpt"},
          {"transport", "api (timeout re-invoke)"},
          {"direction", "out"},
          {"text", "ok"}}},
        {"terminal: a long step word stays whole, a long detail is cut",
         [&](DebugMirror &m) { m.recordTerminal(QString("claude"), longText, longText); },
         {{"kind", "terminal"},
          {"agentId", "claude"},
          {"transport", "terminal"},
          {"text", longText},
          {"detail", cut}}},
        {"terminal without agent",
         [](DebugMirror &m) { m.recordTerminal(std::nullopt, "spawn", std::nullopt); },
         {{"kind", "terminal"}, {"transport", "terminal"}, {"text", "spawn"}}},
        {"ladder",
         [](DebugMirror &m) { m.recordLadder(QString("disc_1"), QString("codex"), "nudge"); },
         {{"kind", "ladder"}, {"agentId", "codex"}, {"text", "nudge"}, {"detail", "disc_1"}}},
        {"routing with a dispatch",
         [](DebugMirror &m) { m.recordHostRouting("[deliver] evt=evt_42 to claude"); },
         {{"kind", "routing"},
          {"agentId", "host"},
          {"text", "[deliver] evt=evt_42 to claude"},
          {"dispatchId", "evt_42"}}},
        {"routing without one",
         [](DebugMirror &m) { m.recordHostRouting("[poll] idle"); },
         {{"kind", "routing"}, {"agentId", "host"}, {"text", "[poll] idle"}}},
    };
    for (const Case &c : cases) {
        // Taking a number here uses it up, so the event recorded next must have a greater one.
        const quint64 before = DebugEvent::nextSeq();
        c.record(*mirror);
        const DebugEvent event = latest();
        EXPECT_EQ(body(event), c.expected) << c.name;
        EXPECT_GT(event.seq, before) << c.name;
        // The manual clock stands still unless a test advances it, so the times can be compared
        // for equality.
        EXPECT_EQ(event.at, clock.now()) << c.name;
    }
    EXPECT_TRUE(mirror->ptyRing().all().isEmpty()) << "only output goes to the output ring";
}

TEST_F(DebugMirrorTest, ALifecycleRecordKeepsItsOwnTime)
{
    DispatchLifecycleRecord record;
    record.dispatchId = "evt_9";
    record.phase = DispatchPhase::TimedOut;
    record.transport = DispatchTransport::Api;
    record.agentId = "gpt";
    record.scope = "disc_1";
    // Thirty seconds before the clock's time, so an event stamped on arrival would be told apart
    // from one that keeps the record's time.
    record.at = clock.now().addSecs(-30);
    record.detail = "no reply";
    mirror->recordDelivery(record);
    const DebugEvent event = latest();
    // The record's scope is missing on purpose: it does not become a field of the event.
    EXPECT_EQ(body(event),
              (QJsonObject {{"kind", "lifecycle"},
                            {"agentId", "gpt"},
                            {"transport", "api"},
                            {"text", "timedOut"},
                            {"detail", "no reply"},
                            {"dispatchId", "evt_9"}}));
    EXPECT_EQ(event.at, record.at);
}

TEST_F(DebugMirrorTest, WorkspaceEventsMapTheirPayloadByTheTable)
{
    // A summary of 250 characters is cut to 200 plus a bare ellipsis, unlike the longer mark used
    // for texts.
    const QString tldr250(250, QLatin1Char('t'));
    struct Case
    {
        const char *name;
        QString type;
        QJsonObject payload;
        QJsonObject expected;
    };
    const QString task = "obj_0b6a3c02-4f4e-4a55-9d5c-0d64f1c2b8a1";
    // Each row pins one rule of the mapping. The text may come from "text" or "message" and is an
    // empty string when both are absent. A task id gives a board entry for a card event but not
    // for a message, and the size of an attachment is dropped while its object_id is renamed.
    const Case cases[] = {
        {"a card event names its task",
         "task.claimed",
         {{"task_id", task}},
         {{"kind", "event"},
          {"agentId", "claude"},
          {"text", ""},
          {"detail", "task.claimed"},
          {"board", QJsonObject {{"id", task}}}}},
        {"a message about a task has no card",
         "message",
         {{"task_id", task}, {"text", "hi"}},
         {{"kind", "event"}, {"agentId", "claude"}, {"text", "hi"}, {"detail", "message"}}},
        {"mentions follow the type",
         "message",
         {{"text", "hi"}, {"mentions", QJsonArray {"claude", "codex"}}},
         {{"kind", "event"},
          {"agentId", "claude"},
          {"text", "hi"},
          {"detail", "message → @claude,@codex"}}},
        {"a blank summary is none",
         "message",
         {{"message", "m"}, {"tldr", "   \n "}},
         {{"kind", "event"}, {"agentId", "claude"}, {"text", "m"}, {"detail", "message"}}},
        {"a long summary keeps 200",
         "message",
         {{"text", "x"}, {"tldr", tldr250}},
         {{"kind", "event"},
          {"agentId", "claude"},
          {"text", "x"},
          {"detail", "message"},
          {"tldr", QString(200, QLatin1Char('t')) + QStringLiteral("…")}}},
        {"files",
         "message",
         {{"text", "see"},
          {"attachments",
           QJsonArray {QJsonObject {{"object_id", "obj_f"},
                                    {"filename", "a.png"},
                                    {"mime", "image/png"},
                                    {"size_bytes", 3},
                                    {"kind", "image"}}}}},
         {{"kind", "event"},
          {"agentId", "claude"},
          {"text", "see"},
          {"detail", "message"},
          {"attachments",
           QJsonArray {QJsonObject {{"objectId", "obj_f"},
                                    {"filename", "a.png"},
                                    {"mime", "image/png"},
                                    {"kind", "image"}}}}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case needs its own id, because an id already seen is not recorded again and
        // latest() would then return the event of the case before.
        const QString id = QStringLiteral("evt_map_%1").arg(++n);
        mirror->recordEvent(workspaceEvent(id, c.type, c.payload));
        QJsonObject expected = c.expected;
        expected.insert("dispatchId", id);
        EXPECT_EQ(body(latest()), expected) << c.name;
    }
}

TEST_F(DebugMirrorTest, AWorkspaceEventIsRecordedOnceUntilTheSeenSetEmpties)
{
    // Counts everything ever appended, which goes on growing when old entries are overwritten; the
    // number of events held would not do for thousands of them.
    const auto count = [&] { return mirror->ring().appended(); };
    mirror->recordEvent(workspaceEvent("evt_0", "message", {{"text", "a"}}));
    mirror->recordEvent(workspaceEvent("evt_0", "message", {{"text", "a"}}));
    EXPECT_EQ(count(), 1);
    // Together with evt_0 this makes 6001 distinct ids. The set is emptied by the last of them,
    // evt_6000.
    for (int i = 1; i <= 6000; ++i)
        mirror->recordEvent(workspaceEvent(QStringLiteral("evt_%1").arg(i), "message", {}));
    EXPECT_EQ(count(), 6001) << "6001 distinct ids, the last one emptied the set";
    mirror->recordEvent(workspaceEvent("evt_0", "message", {{"text", "a"}}));
    // Sending the last id again shows that the set was emptied after that id had been added: had
    // it been kept, the count would stop at 6002.
    mirror->recordEvent(workspaceEvent("evt_6000", "message", {}));
    EXPECT_EQ(count(), 6003) << "earlier ids are recorded again";
}

TEST_F(DebugMirrorTest, OutputChunksCloseTogetherJoinOneEvent)
{
    mirror->recordPTY("claude", "one ");
    // A copy of the event before the join. The join below must keep its number but move its time
    // to that of the newest chunk.
    const DebugEvent first = latestPTY();
    clock.advance(50ms);
    mirror->recordPTY("claude", "two");
    ASSERT_EQ(mirror->ptyRing().count(), 1);
    EXPECT_EQ(latestPTY().text, "one two");
    EXPECT_EQ(latestPTY().seq, first.seq);
    EXPECT_EQ(latestPTY().at, clock.now());

    // Pauses of 150 ms and then of exactly 100 ms both begin a new event, while the 50 ms above
    // joined. A chunk joins only when it comes less than 100 ms after the one before.
    clock.advance(150ms);
    mirror->recordPTY("claude", "three");
    EXPECT_EQ(mirror->ptyRing().count(), 2);
    clock.advance(100ms);
    mirror->recordPTY("claude", "four");
    EXPECT_EQ(mirror->ptyRing().count(), 3) << "exactly the window does not join";
    // The clock has not moved since the last chunk, so only the different agent can keep these two
    // apart.
    mirror->recordPTY("codex", "other");
    EXPECT_EQ(mirror->ptyRing().count(), 4) << "two agents never join";
    EXPECT_EQ(body(latestPTY()),
              (QJsonObject {{"kind", "pty"},
                            {"agentId", "codex"},
                            {"transport", "terminal"},
                            {"direction", "out"},
                            {"text", "other"}}));
}

TEST_F(DebugMirrorTest, AnUnbrokenStreamIsCutAndAPauseStartsAnew)
{
    const QString chunk(1000, QLatin1Char('y'));
    // The ten chunks span 180 ms from first to last, more than the window, but lie 20 ms apart.
    // They stay one event because the window is measured from the latest chunk, not from the
    // first.
    for (int i = 0; i < 10; ++i) {
        mirror->recordPTY("claude", chunk);
        clock.advance(20ms);
    }
    ASSERT_EQ(mirror->ptyRing().count(), 1);
    // The chunks add up to 10000 characters, so the joined text is cut to 8192 as a single long
    // text would be.
    EXPECT_EQ(latestPTY().text, QString(8192, QLatin1Char('y')) + QStringLiteral("…[truncated]"));
    clock.advance(100ms);
    mirror->recordPTY("claude", "z");
    EXPECT_EQ(mirror->ptyRing().count(), 2);
    EXPECT_EQ(latestPTY().text, "z");
}

TEST_F(DebugMirrorTest, AnOverwrittenBurstStartsANewEventHoweverSoon)
{
    mirror->recordPTY("claude", "old");
    // Enough events of other agents to push the first one out of the output ring. The clock stands
    // still, so by time alone the next chunk for "claude" would still join.
    for (int i = 0; i < 500; ++i)
        mirror->recordPTY(QStringLiteral("agent-%1").arg(i), "x");
    mirror->recordPTY("claude", "new");
    EXPECT_EQ(latestPTY().text, "new");
    // 1 + 500 + 1 events. A join into the lost entry would have left 501 and dropped the new text.
    EXPECT_EQ(mirror->ptyRing().appended(), 502);
}

TEST_F(DebugMirrorTest, ResetForgetsEventsButNumbersAndPositionsContinue)
{
    mirror->recordPTY("claude", "a");
    mirror->recordEvent(workspaceEvent("evt_r", "message", {}));
    const quint64 seqBefore = latestPTY().seq;
    mirror->reset();
    EXPECT_TRUE(mirror->ring().all().isEmpty());
    EXPECT_TRUE(mirror->ptyRing().all().isEmpty());
    // Same agent and same instant as the chunk before the reset, so only the reset can prevent a
    // join.
    mirror->recordPTY("claude", "b");
    EXPECT_EQ(latestPTY().text, "b") << "a chunk right after a reset starts a new event";
    EXPECT_GT(latestPTY().seq, seqBefore);
    // The count of appended events goes on across the reset, 1 before and 1 after, although the
    // ring itself was emptied.
    EXPECT_EQ(mirror->ptyRing().appended(), 2);
    mirror->recordEvent(workspaceEvent("evt_r", "message", {}));
    EXPECT_EQ(mirror->ring().count(), 1) << "the seen set was emptied";
}

TEST_F(DebugMirrorTest, StartingWritesAnOwnerOnlyTokenAndTheAddressAndASecondStartKeepsThem)
{
    QSignalSpy changed(mirror.get(), &DebugMirrorStatus::changed);
    EXPECT_FALSE(mirror->isActive());
    const quint16 port = startMirror();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(mirror->isActive());
    const QString token = read(DebugMirror::tokenFileName);
    // 32 hex digits and 4 hyphens, without the braces QUuid can put around them.
    EXPECT_EQ(token.size(), 36);
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(token).hasMatch())
        << token.toStdString();
    EXPECT_EQ(mirror->writeToken(), token);
    // Masks out every bit that must be clear: reading and writing for group and others, and
    // execution for the owner. The result has to be empty.
    EXPECT_EQ(QFile::permissions(folder.filePath(DebugMirror::tokenFileName))
                  & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                     | QFileDevice::WriteOther | QFileDevice::ExeOwner),
              QFileDevice::Permissions());
    EXPECT_EQ(read(DebugMirror::urlFileName), mirror->serverURL()->toString());
    EXPECT_EQ(mirror->serverURL()->host(), "127.0.0.1");
    // At least one, since the number of notifications during a start is not fixed here.
    EXPECT_GE(changed.count(), 1);

    // The address file is not written again by a start that does nothing.
    QFile::remove(folder.filePath(DebugMirror::urlFileName));
    mirror->start();
    // A start while running must keep the token, or clients that have already read the file would
    // be refused.
    EXPECT_EQ(read(DebugMirror::tokenFileName), token);
    EXPECT_FALSE(exists(DebugMirror::urlFileName));

    mirror->stop();
    EXPECT_FALSE(exists(DebugMirror::urlFileName));
    // This start really begins again after the stop, so it makes a new token. A client has to read
    // the token file again after the mirror was off.
    mirror->start();
    EXPECT_TRUE(mirror->running()) << "a server that knows its address gives it during the start";
    EXPECT_EQ(read(DebugMirror::urlFileName), mirror->serverURL()->toString());
    const QString fresh = read(DebugMirror::tokenFileName);
    EXPECT_NE(fresh, token);
    EXPECT_EQ(fresh.size(), 36);
    EXPECT_EQ(mirror->writeToken(), fresh);
}

// A detach drops the server's providers: every start installs the composed ones again.
TEST_F(DebugMirrorTest, TheComposedEndpointsAnswerAgainAfterTheMirrorIsSwitchedOffAndOn)
{
    // The composed endpoints answer only while an injector is attached, so a plain one is enough
    // for this test.
    DebugInjector injector;
    mirror->setInjector(&injector);
    // Set after SetUp has built the mirror. It is still used, because the composed providers are
    // installed by the start and not when the mirror is made.
    providers.roomsProvider
        = [](QString, std::optional<QString>, QByteArray) -> QCoro::Task<DebugCrudResult> {
        co_return DebugCrudResult::json(200, QJsonObject {{"rooms", QJsonArray()}});
    };
    // The first round shows that the route answers at all, the second that a start after a stop
    // installs the provider again.
    for (int round = 0; round < 2; ++round) {
        const quint16 port = startMirror();
        ASSERT_NE(port, 0);
        RawClient client(port);
        client.send("GET /rooms HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_TRUE(client.waitFor(R"({"rooms":[]})")) << "round " << round;
        mirror->stop();
    }
}

// The same fixture moved up by one block of 20 ports, so its tests can run beside those of the
// base fixture.
class DebugMirrorStreamTest : public DebugMirrorTest
{
protected:
    DebugMirrorStreamTest()
        : DebugMirrorTest(portsPerFixture)
    { }
};

TEST_F(DebugMirrorStreamTest, WhileOnEveryRecordedEventReachesTheStreamAndOffClosesIt)
{
    const quint16 port = startMirror();
    ASSERT_NE(port, 0);
    std::unique_ptr<RawClient> viewer = openStream(port, "?viewer=1");
    std::unique_ptr<RawClient> plain = openStream(port);
    QSignalSpy viewers(mirror.get(), &DebugMirror::viewersChanged);
    // Both streams count as local viewers, but only the one opened with viewer=1 counts as a show
    // viewer. Waiting for both counts also makes sure the streams are attached before anything is
    // recorded.
    ASSERT_TRUE(
        waitUntil([&] { return mirror->localViewers() == 2 && mirror->showViewers() == 1; }));
    EXPECT_GE(viewers.count(), 1);

    mirror->recordInput("claude", "typed", std::nullopt);
    mirror->recordPTY("claude", "first");
    // The clock stands still, so this chunk joins the one before. The joined text stays in the
    // ring, and the stream has already sent its frame for that event.
    mirror->recordPTY("claude", " joined");
    mirror->recordTerminal(QString("claude"), "exit", std::nullopt);
    const quint64 last = latest().seq;
    // The terminal event is the last one recorded, so once its id has arrived the frames before it
    // are in as well. Without this wait the check that "joined" is absent could pass too early.
    ASSERT_TRUE(viewer->waitFor("id: " + QByteArray::number(last) + "\n"));
    const QByteArray frames = viewer->received();
    EXPECT_TRUE(frames.contains("\"text\":\"typed\""));
    EXPECT_TRUE(frames.contains("\"text\":\"first\""));
    EXPECT_FALSE(frames.contains("joined")) << "a join is not sent again";
    EXPECT_TRUE(frames.contains("\"kind\":\"terminal\""));
    ASSERT_TRUE(plain->waitFor("id: " + QByteArray::number(last) + "\n"));

    // Stopping ends the open streams, clears the counts, address and token at once and removes
    // both files.
    mirror->stop();
    EXPECT_TRUE(viewer->waitClosed());
    EXPECT_TRUE(plain->waitClosed());
    EXPECT_EQ(mirror->localViewers(), 0);
    EXPECT_EQ(mirror->showViewers(), 0);
    EXPECT_FALSE(mirror->running());
    EXPECT_EQ(mirror->serverURL(), std::nullopt);
    EXPECT_EQ(mirror->writeToken(), std::nullopt);
    EXPECT_FALSE(exists(DebugMirror::tokenFileName));
    EXPECT_FALSE(exists(DebugMirror::urlFileName));
    // Counts stay 0 after the server's own late reports.
    QCoreApplication::processEvents();
    EXPECT_EQ(mirror->localViewers(), 0);

    const qint64 before = mirror->ring().appended();
    mirror->recordInput("claude", "after", std::nullopt);
    EXPECT_EQ(mirror->ring().appended(), before + 1) << "the rings still fill";
    // Switching the server off does not make the mirror inactive, so events go on being recorded.
    EXPECT_TRUE(mirror->isActive());
}

// A client on its own thread and a plain socket: it needs nothing of the main thread.
QByteArray readStreamOffMainThread(quint16 port, const std::function<void()> &whileOpen)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    // A receive waits at most 10 seconds. After that it fails, the loop ends and the caller gets
    // what has arrived, so a lost frame fails the test rather than hanging it.
    const timeval bound {10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    const QByteArray request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.constData(), size_t(request.size()), 0);
    QByteArray received;
    bool sent = false;
    char buffer[4096];
    // Searches all bytes received so far, because the text may be split over two reads.
    while (!received.contains("main thread stalled")) {
        // The end of the headers shows that the server has accepted the stream. Only then is the
        // callback run, and only once, since an event sent earlier could miss this client.
        if (!sent && received.contains("\r\n\r\n")) {
            whileOpen();
            sent = true;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        // The length is given because recv() does not end the data with a zero byte.
        received.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return received;
}

TEST_F(DebugMirrorStreamTest, ALiveStallReachesTheStreamWhileTheMainThreadIsBlocked)
{
    const quint16 port = startMirror();
    ASSERT_NE(port, 0);
    DebugEvent stall;
    // A live stall is built by its sender and not by a recorder, so number, time and kind are
    // filled in by hand.
    stall.seq = DebugEvent::nextSeq();
    stall.at = clock.now();
    stall.kind = DebugEventKind::Stall;
    stall.transport = "watchdog";
    stall.text = "main thread stalled 2.0s";
    // Written by the client thread and read only after join(), which orders the two, so no lock is
    // needed.
    QByteArray received;
    // The main thread waits in join() and runs nothing until the client has its frame.
    std::thread client(
        [&] { received = readStreamOffMainThread(port, [&] { mirror->broadcastLive(stall); }); });
    // The blocked main thread stands in for the stall itself. A broadcast that needed this
    // thread's event loop could not get out, and the client would give up after its timeout
    // without the text.
    client.join();
    EXPECT_TRUE(received.contains("\"text\":\"main thread stalled 2.0s\"")) << received.constData();
    EXPECT_TRUE(mirror->ring().all().isEmpty()) << "a live stall enters no ring";
}

TEST_F(DebugMirrorTest, TheRelayGetsALinkAndPinAndEveryEventWhileOn)
{
    EXPECT_FALSE(mirror->isActive());
    mirror->startRelay();
    EXPECT_TRUE(mirror->isActive());
    ASSERT_EQ(relay->sessions.size(), 1);
    EXPECT_EQ(relay->started, 1);
    const DebugRelaySession &session = relay->sessions.first();
    // 64 lowercase hex digits, that is 32 bytes.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(session.sessionId).hasMatch())
        << session.sessionId.toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9]{6}$").match(session.pin).hasMatch());
    EXPECT_EQ(mirror->relayPIN(), session.pin);
    EXPECT_EQ(mirror->relayURL(),
              QUrl("https://api.example.test/v1/api/debug/" + session.sessionId));
    EXPECT_EQ(session.baseURL, QUrl("https://api.example.test/v1/"));
    // A start while a relay is on is ignored, so the link and PIN already given out stay valid.
    mirror->startRelay();
    EXPECT_EQ(relay->sessions.size(), 1) << "one relay at a time";

    // The relay reports from its own thread; the fields change on the main thread.
    std::thread reporter([&] {
        session.onConnected(true);
        session.onViewers(2);
    });
    // Joined before waiting, so the callbacks must return without the main thread. Their effect
    // shows only once this thread handles its events, hence the waitUntil.
    reporter.join();
    ASSERT_TRUE(
        waitUntil([&] { return mirror->relayConnected() && mirror->remoteViewers() == 2; }));

    mirror->recordInput("claude", "to the relay", std::nullopt);
    // Checked without a wait: an event recorded on the main thread is handed to the relay client
    // during the call.
    ASSERT_EQ(relay->sent.size(), 1);
    EXPECT_EQ(relay->sent.first().text, "to the relay");
    EXPECT_EQ(mirror->localViewers(), 0) << "only the relay is on";

    // The connection state, viewer count, link and PIN are all cleared by the stop itself, without
    // a last report from the relay.
    mirror->stopRelay();
    EXPECT_EQ(relay->stopped, 1);
    EXPECT_FALSE(mirror->relayConnected());
    EXPECT_EQ(mirror->remoteViewers(), 0);
    EXPECT_EQ(mirror->relayURL(), std::nullopt);
    EXPECT_EQ(mirror->relayPIN(), std::nullopt);
    mirror->recordInput("claude", "not sent", std::nullopt);
    EXPECT_EQ(relay->sent.size(), 1);
    mirror->stopRelay();
    EXPECT_EQ(relay->stopped, 1) << "no relay, nothing to stop";

    mirror->startRelay();
    ASSERT_EQ(relay->sessions.size(), 2);
    EXPECT_NE(relay->sessions.last().sessionId, session.sessionId);
}

TEST_F(DebugMirrorTest, PinsKeepTheirLeadingZeros)
{
    // The loop ends at the first PIN with a leading zero, so it usually needs few rounds. Missing
    // one in all 200 has a chance of 0.9 to the power of 200, below one in a billion.
    bool sawLeadingZero = false;
    for (int i = 0; i < 200 && !sawLeadingZero; ++i) {
        mirror->startRelay();
        const QString pin = *mirror->relayPIN();
        // A PIN made from a number without padding would turn 001234 into 1234 and fail here.
        ASSERT_EQ(pin.size(), 6) << pin.toStdString();
        sawLeadingZero = pin.startsWith('0');
        // Needed in each round: a start with the relay still on would keep the same PIN.
        mirror->stopRelay();
    }
    // A one-in-ten chance per PIN: 200 tries practically always include one.
    EXPECT_TRUE(sawLeadingZero);
}

TEST_F(DebugMirrorTest, AStallsEndIsClaimedAndEntersTheMainRingWhileActive)
{
    // The duration is in nanoseconds, so 3,040,000,000 is 3.04 seconds and is shown with one
    // decimal as "3.0s". The claim is made even while the mirror is inactive; only the ring entry
    // depends on that.
    mirror->recordStallRecovery(3'040'000'000ull, std::nullopt);
    ASSERT_EQ(claims.claims.size(), 1);
    EXPECT_EQ(claims.claims.first().detail, "3.0s");
    EXPECT_TRUE(mirror->ring().all().isEmpty()) << "not active yet";

    mirror->activate();
    mirror->recordStallRecovery(14'000'000'000ull, QString("sampling → /tmp/s.txt"));
    ASSERT_EQ(claims.claims.size(), 2);
    // The claim joins duration and sampling note into one detail, while the event below keeps the
    // duration in its text and only the note in its detail.
    EXPECT_EQ(claims.claims.last().detail, "14.0s · sampling → /tmp/s.txt");
    EXPECT_EQ(body(latest()),
              (QJsonObject {{"kind", "stall"},
                            {"transport", "watchdog"},
                            {"text", "main thread recovered after 14.0s"},
                            {"detail", "sampling → /tmp/s.txt"}}));
}

TEST_F(DebugMirrorTest, AnEventAppendedOffTheMainThreadIsStoredThere)
{
    mirror->activate();
    EXPECT_TRUE(mirror->isAttached());
    DebugEvent marker;
    marker.seq = DebugEvent::nextSeq();
    marker.kind = DebugEventKind::Marker;
    marker.text = "Marked by you";
    // The append returns on the other thread before the event is necessarily stored, so the check
    // after join() has to wait for the main thread to take it in.
    std::thread other([&] { mirror->append(marker); });
    other.join();
    ASSERT_TRUE(waitUntil([&] { return mirror->ring().count() == 1; }));
    // Compares the whole event, so moving it between threads may change neither its number nor the
    // time, which was left unset here.
    EXPECT_EQ(latest(), marker);
}

} // namespace debug_mirror_test
