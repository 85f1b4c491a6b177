// A local model's reply blocks published once as the agent, and its file requests answered in
// its pane on one line.
#include "coordination/delivery/local_agent_egress_bridge.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "api/url_session_api_client.h"
#include "event_log.h"
#include "foundation/agent_id.h"
#include "local_cloud_server.h"
#include "realtime/subscription_client.h"

#include "manual_clock.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <QJsonArray>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace local_agent_egress_bridge_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::ManualClock;
using TestSupport::waitUntil;

class RecordingTelemetry final : public DispatchTelemetrySink
{
public:
    QStringList transitions;
    void transition(const QString &dispatchId, DispatchPhase phase, DispatchTransport,
                    const QString &agentId, const std::optional<QString> &scope,
                    const QString &detail, const QDateTime &) override
    {
        transitions << dispatchId + " " + dispatchPhaseName(phase) + " " + agentId + " "
                + scope.value_or("-") + " " + detail;
    }
};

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
        runtime = pane.open("pane_1", TerminalProfile::Ollama, "ollama",
                            TerminalRuntimeServices::quiet(clock, clock));
        registry.registerWorkspace(&pane);

        LocalAgentEgressBridge::Collaborators collaborators;
        collaborators.lastScope = [](const QString &agent) -> std::optional<QString> {
            return agent == "ollama" ? std::optional<QString>("wp_1") : std::nullopt;
        };
        collaborators.uploadArtifact
            = [this](QString, QString filename, QString mime,
                     QByteArray bytes) -> QCoro::Task<std::optional<ArtifactRef>> {
            uploads << filename + ":" + QString::fromUtf8(bytes);
            co_return ArtifactRef {"obj_" + filename, filename, mime, bytes.size(), "document"};
        };
        collaborators.recentAttachment = [](const QString &name) -> std::optional<ArtifactRef> {
            if (name.compare("notes.md", Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return ArtifactRef {"obj_notes", "Notes.MD", "text/markdown", 10, "document"};
        };
        collaborators.fetchArtifactText
            = [this](QString, QString objectId) -> QCoro::Task<std::optional<QString>> {
            EXPECT_EQ(objectId, "obj_notes");
            co_return std::optional<QString>(fileText);
        };
        bridge = std::make_unique<LocalAgentEgressBridge>(workspaceId, "console-native:dev_1",
                                                          *subscriptions, registry, telemetry,
                                                          clock, collaborators);
    }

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
    TerminalRuntime *runtime = nullptr;
    TerminalRegistry registry;
    RecordingTelemetry telemetry;
    std::unique_ptr<LocalAgentEgressBridge> bridge;
    QStringList uploads;
    QString fileText;
};

} // namespace

TEST_F(EgressTest, AReplySeenTwiceIsPublishedOnceAsTheAgentInItsLastScope)
{
    const OllamaEnvelope reply {"Done: see notes",
                                QString("general"),
                                QString("ev_parent"),
                                {"claude"},
                                {{"notes.md", "text/markdown", "# Notes"}}};
    bridge->handleReply("Ollama", reply);
    bridge->handleReply("ollama", reply); // the screen printed the block again
    ASSERT_TRUE(waitUntil([&] { return !telemetry.transitions.isEmpty(); }));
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
    EXPECT_EQ(uploads, QStringList {"notes.md:# Notes"});
    EXPECT_EQ(telemetry.transitions,
              QStringList {"ev_parent responded ollama wp_1 sentinel egress"});

    clock.advance(16s);
    bridge->handleReply("ollama", reply);
    ASSERT_TRUE(waitUntil([&] { return agentMessages().size() == 2; }));
    OllamaEnvelope other = reply;
    other.files.first().name = "other.md";
    bridge->handleReply("ollama", other); // another file: another reply
    ASSERT_TRUE(waitUntil([&] { return agentMessages().size() == 3; }));
}

TEST_F(EgressTest, AFileRequestIsAnsweredInThePaneOnOneLine)
{
    fileText = "line one\r\nline\ttwo \x1b[31mred\x07" + QString(6000, u'x');
    bridge->handleFileRequest("ollama", " notes.md ");
    ASSERT_TRUE(waitUntil([&] { return !typed().isEmpty(); }));
    const QString answer = typed().first();
    EXPECT_TRUE(answer.startsWith("(Contents of \"Notes.MD\" — line one line two [31mred "))
        << qPrintable(answer);
    EXPECT_TRUE(answer.endsWith("… [truncated])"));
    EXPECT_FALSE(std::any_of(answer.cbegin(), answer.cend(),
                             [](QChar c) { return c.category() == QChar::Other_Control; }));
}

TEST_F(EgressTest, AMissingFileIsAnsweredOncePerNameAndFiveTimesIn300Seconds)
{
    bridge->handleFileRequest("ollama", "report.pdf");
    bridge->handleFileRequest("ollama", "REPORT.pdf");
    for (const char *name : {".env", "report.", "my file.txt"})
        bridge->handleFileRequest("ollama", name);
    ASSERT_TRUE(waitUntil([&] { return typed().size() == 1; }));
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(typed(),
              QStringList {"(No readable file named \"report.pdf\" is available in this "
                           "conversation.)"});
    for (int n = 0; n < 5; ++n)
        bridge->handleFileRequest("ollama", QStringLiteral("f%1.txt").arg(n));
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(typed().size(), 5); // the sixth name within 300 s gets no answer
    clock.advance(300s);
    bridge->handleFileRequest("ollama", "report.pdf");
    ASSERT_TRUE(waitUntil([&] { return typed().size() == 6; }));

    bridge->handleFileRequest("gone", "report.pdf"); // no pane: dropped
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(typed().size(), 6);
}

} // namespace local_agent_egress_bridge_test
