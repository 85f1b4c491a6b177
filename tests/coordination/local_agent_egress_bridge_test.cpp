// A local model's reply blocks published once as the agent, and its file requests answered in
// its pane on one line.
#include "coordination/delivery/local_agent_egress_bridge.h"

#include "agents/adapters/agent_output_consumers.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "api/url_session_api_client.h"
#include "discussion/discussion_service.h"
#include "event_log.h"
#include "foundation/agent_id.h"
#include "local_cloud_server.h"
#include "realtime/subscription_client.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace local_agent_egress_bridge_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The transitions recorded, and the phases reported whole (the log line, the transition and,
// for a confirming phase, the parent's "received" mark).
class RecordingTelemetry final : public DispatchTelemetrySink
{
public:
    // Compared with the reports below, this shows how a phase was raised: a bare transition() call
    // would add a line here and none there.
    QStringList transitions;
    QStringList reports;
    void transition(const QString &dispatchId, DispatchPhase phase, DispatchTransport,
                    const QString &agentId, const std::optional<QString> &scope,
                    const QString &detail, int, const QDateTime &) override
    {
        transitions << line(dispatchId, phase, agentId, scope, detail);
    }
    void report(const QString &dispatchId, DispatchPhase phase, DispatchTransport transport,
                const QString &agentId, const std::optional<QString> &scope, const QString &detail,
                int attempt) override
    {
        reports << line(dispatchId, phase, agentId, scope, detail);
        // The base class does the real reporting and calls transition() on the way, which lands in
        // the override above. Without this call the transitions would stay empty, and the tests
        // that wait for one would time out.
        DispatchTelemetrySink::report(dispatchId, phase, transport, agentId, scope, detail,
                                      attempt);
    }

private:
    static QString line(const QString &dispatchId, DispatchPhase phase, const QString &agentId,
                        const std::optional<QString> &scope, const QString &detail)
    {
        // Gives lines such as "ev_parent responded ollama wp_1 sentinel egress", with "-" in place
        // of a missing scope.
        return dispatchId + " " + dispatchPhaseName(phase) + " " + agentId + " "
            + scope.value_or("-") + " " + detail;
    }
};

// Puts a bridge between a fake pane and a local server. Uploads, attachments and file contents
// come from small lambdas, while published messages go to the server and are read back from its
// event log.
class EgressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id)
                          .id;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        subscriptions = std::make_unique<SubscriptionClient>(*api);
        // No terminal is attached to this runtime, so what the bridge types stays in its dispatch
        // queue, where typed() finds it.
        runtime = pane.open("pane_1", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                            "ollama", TerminalRuntimeServices::quiet(clock, clock));
        // The bridge finds an agent's pane through the registry; without this step its answers
        // would have nowhere to go.
        registry.registerWorkspace(&pane);

        // Starts from the empty set and fills in only what these tests need.
        LocalAgentEgressBridge::Collaborators collaborators
            = LocalAgentEgressBridge::Collaborators::none();
        // Only the canonical "ollama" has a scope, so a reply that arrives as "Ollama" gets "wp_1"
        // only if its id was normalised first.
        collaborators.lastScope = [](const QString &agent) -> std::optional<QString> {
            return agent == "ollama" ? std::optional<QString>("wp_1") : std::nullopt;
        };
        collaborators.uploadArtifact
            = [this](QString, QString filename, QString mime,
                     QByteArray bytes) -> QCoro::Task<std::optional<ArtifactRef>> {
            // Noted as "name:content", so one comparison checks the file, its bytes and the number
            // of uploads.
            uploads << filename + ":" + QString::fromUtf8(bytes);
            co_return ArtifactRef {"obj_" + filename, filename, mime, bytes.size(), "document"};
        };
        // Ignores case, and returns the name as stored. The two spellings differ on purpose, so a
        // test can see which one the answer quotes.
        collaborators.recentAttachment = [](const QString &name) -> std::optional<ArtifactRef> {
            if (name.compare("notes.md", Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return ArtifactRef {"obj_notes", "Notes.MD", "text/markdown", 10, "document"};
        };
        collaborators.fetchArtifactText
            = [this](QString, QString objectId) -> QCoro::Task<std::optional<QString>> {
            // Catches a bridge that passes on the file name where the object id belongs.
            EXPECT_EQ(objectId, "obj_notes");
            co_return std::optional<QString>(fileText);
        };
        bridge = std::make_unique<LocalAgentEgressBridge>(workspaceId, "console-native:dev_1",
                                                          *subscriptions, registry, telemetry,
                                                          clock, collaborators);
    }

    // Reads the server's log directly, with no request and no subscription involved, so it shows
    // what was really stored.
    QList<QJsonObject> agentMessages() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
            if (event.value("type").toString() == "agent.message")
                found << event;
        }
        return found;
    }

    // The texts in the order they were queued. Nothing drains the queue in these tests, so the
    // counts add up over a whole test.
    QStringList typed() const
    {
        QStringList texts;
        for (const QueuedDispatch &dispatch : runtime->dispatchQueue())
            texts << dispatch.text;
        return texts;
    }

    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<URLSessionAPIClient> api;
    std::unique_ptr<SubscriptionClient> subscriptions;
    QString workspaceId;
    FakeTerminalWorkspace pane;
    // Not owned; it belongs to the pane and is of use only while that pane is open.
    TerminalRuntime *runtime = nullptr;
    TerminalRegistry registry;
    RecordingTelemetry telemetry;
    std::unique_ptr<LocalAgentEgressBridge> bridge;
    QStringList uploads;
    // A test sets this before it asks for the file, since the fetch reads it at that moment.
    QString fileText;
};

// Reads the test's own sentinel blocks in place of the terminal host's parser:
// "[[reply parent=P file=F]]TEXT|CONTENT[[/reply]]" and "[[getfile NAME]]", across chunks.
class MarkedSentinels final : public OllamaEgressParsing
{
public:
    QList<OllamaEnvelope> consume(const QString &chunk) override
    {
        // Groups 1 to 4 belong to a reply (parent, file name, text, content) and group 5 to a file
        // request. The content match is lazy, so two blocks in one chunk aren't merged into one,
        // and the dot also matches line breaks, so content may span lines.
        static const QRegularExpression marks(
            R"(\[\[reply parent=(\S+) file=(\S+)\]\]([^|]*)\|(.*?)\[\[/reply\]\]|\[\[getfile (\S+)\]\])",
            QRegularExpression::DotMatchesEverythingOption);
        // Matching runs over everything not yet used, which is how a block split between two
        // chunks is still found.
        m_buffer += chunk;
        QList<OllamaEnvelope> blocks;
        qsizetype consumed = 0;
        for (auto it = marks.globalMatch(m_buffer); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            consumed = match.capturedEnd();
            // Only the file request alternative sets group 5, so this tells the two kinds of match
            // apart.
            if (match.hasCaptured(5)) {
                m_requests << match.captured(5);
                continue;
            }
            // For "[[reply parent=ev_parent file=notes.md]]Done: see notes|# Notes[[/reply]]" the
            // text is "Done: see notes", the parent "ev_parent", and the one file is notes.md with
            // "# Notes" as its content.
            blocks << OllamaEnvelope {match.captured(3),
                                      QStringLiteral("general"),
                                      match.captured(1),
                                      {},
                                      {{match.captured(2), "text/markdown", match.captured(4)}}};
        }
        // Drops everything up to the end of the last full match, so no block is reported twice. An
        // unfinished block after it stays for the next chunk, and with no match nothing is
        // removed.
        m_buffer.remove(0, consumed);
        return blocks;
    }
    // Hands the names over and empties the list in one step, so each request is delivered once.
    QStringList takePendingFileRequests() override { return std::exchange(m_requests, {}); }

private:
    QString m_buffer;
    QStringList m_requests;
};

} // namespace

TEST_F(EgressTest, AReplySeenTwiceIsPublishedOnceAsTheAgentInItsLastScope)
{
    const OllamaEnvelope reply {"Done: see notes",
                                QString("general"),
                                QString("ev_parent"),
                                {"claude"},
                                {{"notes.md", "text/markdown", "# Notes"}}};
    // The two calls follow each other without a turn of the event loop between them, so the bridge
    // has to remember the reply when it arrives and not when publishing is done. The different
    // spelling checks that both count as the same agent.
    bridge->handleReply("Ollama", reply);
    bridge->handleReply("ollama", reply); // the screen printed the block again
    ASSERT_TRUE(waitUntil([&] { return !telemetry.transitions.isEmpty(); }));
    // The first publish is done by now; this leaves time for a wrong second one to show up.
    TestSupport::processEventsFor(50ms);
    const QList<QJsonObject> messages = agentMessages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject event = messages.first();
    EXPECT_EQ(event.value("subject_object_id").toString(), "wp_1");
    EXPECT_EQ(event.value("parent_id").toString(), "ev_parent");
    EXPECT_EQ(event.value("payload").toObject().value("text").toString(), "Done: see notes");
    EXPECT_EQ(event.value("payload")
                  .toObject()
                  .value("attachments")
                  .toArray()
                  .first()
                  .toObject()
                  .value("object_id")
                  .toString(),
              "obj_notes.md");
    // A single upload: the repeat is dropped before its file is sent, not just before the message
    // is posted.
    EXPECT_EQ(uploads, QStringList {"notes.md:# Notes"});
    EXPECT_EQ(telemetry.transitions,
              QStringList {"ev_parent responded ollama wp_1 sentinel egress"});
    EXPECT_EQ(telemetry.reports, telemetry.transitions) << "reported whole, not a bare transition";

    // One second more than the 15 s for which a reply is remembered, so the same block is
    // published again.
    clock.advance(16s);
    bridge->handleReply("ollama", reply);
    ASSERT_TRUE(waitUntil([&] { return agentMessages().size() == 2; }));
    OllamaEnvelope other = reply;
    // Text and parent are the same and the memory is still fresh, so the file name alone must make
    // this a new reply.
    other.files.first().name = "other.md";
    bridge->handleReply("ollama", other); // another file: another reply
    ASSERT_TRUE(waitUntil([&] { return agentMessages().size() == 3; }));
}

TEST_F(EgressTest, AFileRequestIsAnsweredInThePaneOnOneLine)
{
    // Contains a line break, a tab, an escape and a bell, and is long enough to be cut. The line
    // break and the tab should each become one space, and the escape must go while the harmless
    // "[31m" behind it stays.
    fileText = "line one\r\nline\ttwo \x1b[31mred\x07" + QString(6000, u'x');
    // The spaces around the name have to be trimmed, or the attachment lookup would find nothing.
    bridge->handleFileRequest("ollama", " notes.md ");
    ASSERT_TRUE(waitUntil([&] { return !typed().isEmpty(); }));
    const QString answer = typed().first();
    // Quotes the stored spelling "Notes.MD", not the one in the request.
    EXPECT_TRUE(answer.startsWith("(Contents of \"Notes.MD\" — line one line two [31mred "))
        << qPrintable(answer);
    EXPECT_TRUE(answer.endsWith("… [truncated])"));
    // Control characters act as keys in a terminal: a carriage return, for one, would submit the
    // line half way through.
    EXPECT_FALSE(std::any_of(answer.cbegin(), answer.cend(),
                             [](QChar c) { return c.category() == QChar::Other_Control; }));
}

TEST_F(EgressTest, AMissingFileIsAnsweredOncePerNameAndFiveTimesIn300Seconds)
{
    bridge->handleFileRequest("ollama", "report.pdf");
    // Differs only in case from the name before it, so it counts as a repeat and gets no second
    // answer.
    bridge->handleFileRequest("ollama", "REPORT.pdf");
    // A leading dot, a trailing dot and a space inside: names of these shapes get no answer at
    // all.
    for (const char *name : {".env", "report.", "my file.txt"})
        bridge->handleFileRequest("ollama", name);
    ASSERT_TRUE(waitUntil([&] { return typed().size() == 1; }));
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(typed(),
              QStringList {"(No readable file named \"report.pdf\" is available in this "
                           "conversation.)"});
    // Together with report.pdf that makes six names. f0 to f3 bring the answers to five and f4
    // goes unanswered, which also shows that the repeat and the three ignored names took nothing
    // from the limit.
    for (int n = 0; n < 5; ++n)
        bridge->handleFileRequest("ollama", QStringLiteral("f%1.txt").arg(n));
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(typed().size(), 5); // the sixth name within 300 s gets no answer
    // Exactly 300 s is enough to end the window: the name answered at the start is answered again.
    clock.advance(300s);
    bridge->handleFileRequest("ollama", "report.pdf");
    ASSERT_TRUE(waitUntil([&] { return typed().size() == 6; }));

    bridge->handleFileRequest("gone", "report.pdf"); // no pane: dropped
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(typed().size(), 6);
}

// A local model in a real terminal, read by the Ollama output consumer: its reply block, printed
// at start and again as the answer to each typed line, is published once with its file uploaded at
// the stand-in, and its file requests are answered by typing into its terminal.
TEST_F(EgressTest, ALocalModelInARealTerminalIsPublishedOnceAndAnsweredInItsTerminal)
{
    auto discussion = std::make_shared<DiscussionService>(*api);
    // Stored on the server before the model asks for it, with control characters inside, so the
    // file that is typed back has passed through a real upload and download.
    const APIResult<ArtifactRef> plan = *runTask(discussion->uploadAttachment(
        workspaceId, "Plan:\r\n\tship it \x1b[31mnow\x07\n", "plan.md", "text/markdown"));
    ASSERT_TRUE(plan);

    LocalAgentEgressBridge::Collaborators collaborators
        = LocalAgentEgressBridge::Collaborators::none();
    collaborators.lastScope = [](const QString &) { return std::optional<QString>("wp_1"); };
    collaborators.recentAttachment = [&](const QString &name) -> std::optional<ArtifactRef> {
        if (name.compare("plan.md", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        // The model will ask for "Plan.md", and the answer must carry the stored name "plan.md".
        return plan.value();
    };
    // The captured service is part of the lambda and not of the coroutine's frame, so the lambda
    // must stay alive while a call runs. The arguments are taken by value and belong to the frame.
    // A failed upload becomes nullopt.
    collaborators.uploadArtifact
        = [discussion](QString ws, QString name, QString mime,
                       QByteArray bytes) -> QCoro::Task<std::optional<ArtifactRef>> {
        APIResult<ArtifactRef> stored = co_await discussion->uploadAttachment(
            std::move(ws), std::move(bytes), std::move(name), std::move(mime));
        co_return stored ? std::optional<ArtifactRef>(stored.value()) : std::nullopt;
    };
    collaborators.fetchArtifactText
        = [discussion](QString ws, QString objectId) -> QCoro::Task<std::optional<QString>> {
        APIResult<QByteArray> content
            = co_await discussion->artifactContent(std::move(ws), std::move(objectId));
        co_return content ? std::optional<QString>(QString::fromUtf8(content.value()))
                          : std::nullopt;
    };
    // A second bridge beside the fixture's. It hears only what the callbacks below pass on, so the
    // fixture's bridge stays silent here.
    LocalAgentEgressBridge live(workspaceId, "console-native:dev_1", *subscriptions, registry,
                                telemetry, clock, collaborators);

    const QString block
        = "[[reply parent=ev_parent file=notes.md]]Done: see notes|# Notes[[/reply]]";
    TestSupport::FakeCliFolder fake;
    // The doubled backslashes leave "\r\n" as text for the fake program to interpret, while a
    // single "\n" ends a line of the scenario itself. At start it prints the block and three file
    // requests, with report.pdf asked for twice, and it answers each typed line with the block
    // again.
    fake.setScenario("ollama",
                     "start.print = " + block
                         + "\\r\\n[[getfile Plan.md]] [[getfile report.pdf]] "
                           "[[getfile report.pdf]]\\r\\n\n"
                           "turn = reply\n"
                           "turn.reply = "
                         + block + "\n");
    const QDateTime started = clock.now();
    TerminalRuntimeServices services = TerminalRuntimeServices::quiet(clock, clock);
    int blocksSeen = 0;
    // Counted before it is handed on, so the test can show that the block really arrived twice and
    // was published once.
    services.onEgress = [&](const QString &agent, const OllamaEnvelope &reply) {
        ++blocksSeen;
        live.handleReply(agent, reply);
    };
    services.onFileRequest
        = [&](const QString &agent, const QString &name) { live.handleFileRequest(agent, name); };
    TerminalCliBehaviour behaviour;
    // The real consumer with the test's own parser inside: reading the terminal is what the
    // application does, and only the block syntax is different.
    behaviour.outputConsumer
        = std::make_shared<OllamaOutputConsumer>(std::make_unique<MarkedSentinels>());
    // Makes the agent id free for the pane opened next. From here on the test reads what the fake
    // program received and no longer uses typed(), which looks at the fixture's first runtime.
    pane.close("ollama");
    TerminalRuntime *ollama
        = pane.open("pane_o", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")), "ollama",
                    services, behaviour);
    // Declared before the session, which refers to it, and so destroyed after it.
    DescriptorWatch watch;
    TerminalSession session {QSize(100, 30), watch};
    PtyLaunch launch;
    launch.program = fake.programPath("ollama");
    launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
    launch.workingDirectory = TestSupport::testHome();
    ASSERT_TRUE(session.start(launch));
    ollama->attach(&session);

    // Manual time moves in 200 ms steps while the child answers, with the keep-alive's tick
    // every second; both blocks arrive well within the 15 s of the reply memory.
    const auto runUntil = [&](const std::function<bool()> &done) {
        // At most 60 steps of 200 ms, so 12 s of manual time, which stays below the 15 s memory.
        // Every fifth step makes one second, hence the tick. In real time the waits add up to 1.5
        // s.
        for (int step = 1; step <= 60; ++step) {
            TestSupport::processEventsFor(25ms);
            // Checked before the clock moves, so a condition that already holds costs no manual
            // time.
            if (done())
                return true;
            clock.advance(200ms);
            if (step % 5 == 0)
                ollama->tick();
        }
        return done();
    };
    // Two turns that end before the terminal settles print one block between them.
    const auto answered = [&] {
        const QByteArray typed = fake.received("ollama");
        return typed.contains("(Contents of") && typed.contains("(No readable file");
    };
    // Two blocks are the one printed at start and the one that follows the typed answers. Both
    // answers must have reached the program as well, or the checks on its input would run too
    // early.
    ASSERT_TRUE(runUntil([&] { return blocksSeen == 2 && answered(); })) << blocksSeen;
    // Confirms that the second block fell within the reply memory; otherwise a single message
    // would prove nothing about repeats.
    EXPECT_LT(started.msecsTo(clock.now()), 15000);
    // Time for a second message to reach the server, if one had been sent.
    TestSupport::processEventsFor(100ms);

    const QList<QJsonObject> messages = agentMessages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject event = messages.first();
    EXPECT_EQ(event.value("source").toString(), "ollama"); // posted as the agent
    EXPECT_EQ(event.value("subject_object_id").toString(), "wp_1");
    EXPECT_EQ(event.value("parent_id").toString(), "ev_parent");
    const QJsonObject payload = event.value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(), "Done: see notes");
    const QString uploaded
        = payload.value("attachments").toArray().first().toObject().value("object_id").toString();
    ASSERT_FALSE(uploaded.isEmpty());
    // Reads the file back by the id in the message, which shows that the id is real and that the
    // content arrived unchanged.
    EXPECT_EQ(runTask(discussion->artifactContent(workspaceId, uploaded))->value(), "# Notes");
    EXPECT_TRUE(telemetry.transitions.contains("ev_parent responded ollama wp_1 sentinel egress"));

    const QString typed = QString::fromUtf8(fake.received("ollama"));
    const qsizetype answer = typed.indexOf("(Contents of \"plan.md\" — Plan:");
    ASSERT_GE(answer, 0) << qPrintable(typed);
    // Cuts out the answer up to its closing bracket. The plan's text contains no ")", so the first
    // one found is the right one.
    const QString line = typed.mid(answer, typed.indexOf(u')', answer) - answer + 1);
    // Simplified first, so the check is about the words and their order and not about the exact
    // number of spaces.
    EXPECT_EQ(line.simplified(), "(Contents of \"plan.md\" — Plan: ship it [31mnow)");
    // Looks at the answer alone, because the rest of the input holds the key presses that submit
    // each line.
    EXPECT_FALSE(std::any_of(line.cbegin(), line.cend(),
                             [](QChar c) { return c.category() == QChar::Other_Control; }));
    // Asked for twice on one printed line, answered once.
    EXPECT_EQ(typed.count("(No readable file named \"report.pdf\" is available in this "
                          "conversation.)"),
              1);
    // The callbacks refer to locals of this test, so the pane is closed while those still exist.
    pane.close("ollama");
}

} // namespace local_agent_egress_bridge_test
