// An agent's publish request in the running program, tried as a new user would: the person asks
// the agent in the Lobby, the agent answers in that thread asking to publish its "dist" folder,
// and the request's card publishes it by itself and the receipt follows in the thread. A
// public request waits for the person, whose "Publish…" opens the panel.
#include "hosting/hosting_services.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/message_row.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/hosting/publish_panel.h"
#include "ui/kit/accessibility_ids.h"

#include "hosted_projects.h"
#include "message_road.h"
#include "screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace publish_road_test {

using namespace std::chrono_literals;

namespace {

class PublishRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        // The scenario is set once the program is up but before the test starts the agent, so the
        // CLI has its script when the first ask arrives.
        ASSERT_TRUE(road.start(TALLOWIN_HELPER_PROGRAM, TALLOWIN_MCP_RUNTIME_PROGRAM));
        // The agent answers every ask with a request to publish its build.
        road.cli.setScenario(
            "claude",
            "turn = agent\n"
            "turn.reply = Here is the site.\n"
            R"(turn.payload = {"hosted_project_request": {"dir": "dist", "name": "Launch page",)"
            R"( "parent_event_id": "{parent}"}})"
            "\n");
    }

    // Actions can be passed as well as checks: openThread is retried this way until its row is
    // there, so a condition must bear being called again.
    static ::testing::AssertionResult hop(const char *name, const std::function<bool()> &reached)
    {
        if (TestSupport::waitUntil(reached, 30s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the road broke at the hop: " << name;
    }

    // With TALLOWIN_SCREENSHOT_DIR set, the widget in both schemes.
    void shoot(QWidget *widget, const QString &name)
    {
        TestSupport::saveWidgetInBothSchemes(road.app->ui().theme(), name, widget);
    }

    static QString cardStatus(QWidget *window, const QString &eventId)
    {
        // Cards are found by an object name built from the event's id. A card not drawn yet gives
        // an empty string, which matches no expected status, so a wait simply goes on.
        auto *line
            = window->findChild<QLabel *>("hosting.requestStatus." + accessibilitySlug(eventId));
        return line ? line->text() : QString();
    }

    // Opens a row's thread the way its "Reply in thread" does.
    static bool openThread(DiscussionView &lobby, const QString &rootId)
    {
        DiscussionMessageRow *row = lobby.feedPane()->feed()->row(rootId);
        // A row that is missing or has no thread action yet gives false instead of being called
        // through a null value, so the caller can try again.
        if (!row || !row->input().onOpenThread)
            return false;
        (*row->input().onOpenThread)();
        return lobby.threadPanel() != nullptr;
    }

    static PublishPanelWindow *panel()
    {
        // Hidden windows are skipped, so a null result means that no panel is on screen, whether
        // it never opened or was closed. The test waits for both cases.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<PublishPanelWindow *>(top);
                window && window->isVisible())
                return window;
        }
        return nullptr;
    }

    int creates() const
    {
        // Each new project costs one POST to this path, so an unchanged count shows that nothing
        // was published again.
        return road.onCloud(
            [&] { return road.cloud->countReceived("POST", "/api/hosted-projects"); });
    }

    TestSupport::MessageRoadSetup road;
};

} // namespace

TEST_F(PublishRoad, AnAgentsAnswerIsPublishedByItselfAndAPublicOneWaitsForThePanel)
{
    road.startAgent();
    ASSERT_TRUE(hop("the agent's CLI starts in a pane", [&] { return road.paneUp(); }));
    ASSERT_TRUE(hop("the CLI connects to its tallowin server", [&] { return road.connected(); }))
        << road.mcpTrouble().constData();
    // The agent built its site in its working folder.
    const std::optional<QString> cwd
        = road.app->context().terminals().registry.runtime(road.agentId)->cwd();
    // The request names its folder as the relative "dist", so the files have to be written below
    // the folder the agent's pane really runs in.
    ASSERT_TRUE(cwd);
    for (const auto &[name, bytes] :
         {std::pair {"dist/index.html", "<h1>Launch</h1>"}, std::pair {"dist/app.js", "start()"}}) {
        // Opening a QFile for writing does not create missing folders, so "dist" is made first.
        // For the second file it already exists, and mkpath accepts that.
        QDir().mkpath(QFileInfo(*cwd + "/" + name).path());
        QFile file(*cwd + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file object ends with each pass of the loop, which flushes and closes it, so both
        // files are complete on disk before the agent is asked.
        file.write(bytes);
    }

    DiscussionView *lobby = road.openLobby();
    ASSERT_TRUE(lobby);
    QWidget *window = lobby->window();
    window->resize(1040, 720);
    DiscussionViewModel &conversation = lobby->feedPane()->model();
    ASSERT_TRUE(hop("the conversation lists the agent", [&] {
        const QList<DiscussionAgent> &agents = conversation.agents();
        return std::any_of(agents.begin(), agents.end(),
                           [](const DiscussionAgent &agent) { return agent.agentId == "critic"; });
    }));
    // The request's card acts without a click, so the hosting store must be available before the
    // post that leads to it.
    ASSERT_TRUE(hop("the hosting store is bound",
                    [&] { return road.app->context().hosting().store.available(); }));
    lobby->composerModel().setText(QStringLiteral("@Critic please publish the site"));
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
    ASSERT_TRUE(hop("the person's post reaches the workspace",
                    [&] { return !road.events("human.message").isEmpty(); }));
    const QString postedId = road.events("human.message").first().value("id").toString();

    // Looks for the agent's message by its parent. The scenario sends that message, and its id
    // then names the card, the receipt's parent and the feed's status label.
    const auto request = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : road.events("agent.message", "critic")) {
            if (event.value("parent_id").toString() == postedId)
                return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(hop("the agent asks to publish in the post's thread", [&] {
        return request().has_value();
    })) << road.cli.received("claude").right(400).constData();
    const QString requestId = request()->value("id").toString();
    // The answer is in the post's thread, which the person opens.
    ASSERT_TRUE(
        hop("the person opens the post's thread", [&] { return openThread(*lobby, postedId); }));
    // No button is pressed between opening the thread and this status. The scenario's request
    // names no visibility, and the card ends as private.
    ASSERT_TRUE(hop("the card publishes the request by itself", [&] {
        return cardStatus(window, requestId) == "Published · Private";
    })) << cardStatus(window, requestId).toStdString();
    // The receipt is posted as a human message under the request, so the type alone would also
    // match the person's first post. The parent and the hosted_project payload single it out.
    const auto receipt = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : road.events("human.message")) {
            if (event.value("parent_id").toString() == requestId
                && event.value("payload").toObject().contains("hosted_project"))
                return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(
        hop("the receipt follows in the request's thread", [&] { return receipt().has_value(); }));
    EXPECT_EQ(receipt()->value("payload").toObject().value("mentions").toArray(),
              QJsonArray {"critic"});
    shoot(window, "publish-road-published");
    // The site is live, byte for byte.
    const QByteArray served = road.onCloud([&] {
        LocalCloud::HostedProjects &hosted = road.cloud->state().area<LocalCloud::HostedProjects>();
        const LocalCloud::HostedProject &project = hosted.projects.first();
        return project.deployments.last().files.value("index.html");
    });
    EXPECT_EQ(served, "<h1>Launch</h1>");

    // Shown again, nothing publishes twice.
    window->close();
    // The lobby and its window are fetched again after the close, and the later lookups go through
    // these new values.
    lobby = road.openLobby();
    window = lobby->window();
    // The receipt answers the agent's message, so the conversation shows it as a reply with its
    // card.
    const QString receiptCard = "hosting.receipt."
        + accessibilitySlug(receipt()
                                ->value("payload")
                                .toObject()
                                .value("hosted_project")
                                .toObject()
                                .value("project_id")
                                .toString());
    // The thread is still open: its back button returns to the conversation.
    auto *back = window->findChild<QAbstractButton *>("chat.thread.back");
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    // The search covers only the feed pane, and the card must also be visible, since a widget can
    // exist while the thread covers it.
    ASSERT_TRUE(hop("the conversation shows the receipt's card", [&] {
        auto *card = lobby->feedPane()->findChild<QWidget *>(receiptCard);
        return card && card->isVisible();
    }));
    // The agent's request shows there as well, published.
    auto *feedStatus = lobby->feedPane()->findChild<QLabel *>("hosting.requestStatus."
                                                              + accessibilitySlug(requestId));
    // This label is looked up in the feed pane too; a search of the whole window could find a card
    // with the same name elsewhere.
    ASSERT_TRUE(feedStatus);
    EXPECT_EQ(feedStatus->text(), "Published · Private");
    shoot(window, "publish-road-receipt");
    ASSERT_TRUE(hop("the thread opens again", [&] { return openThread(*lobby, postedId); }));
    ASSERT_TRUE(hop("the lobby shows the published card again",
                    [&] { return cardStatus(window, requestId) == "Published · Private"; }));
    // There is no event to wait for when nothing should happen, so the loop runs for a moment to
    // give a second publish time to show up in the count.
    TestSupport::processEventsFor(200ms);
    EXPECT_EQ(creates(), 1);

    // A public request in the same thread stays ready and waits for the person.
    const QString publicId = road.onCloud([&] {
        QJsonObject payload {{"text", "Or publicly?"},
                             {"hosted_project_request",
                              QJsonObject {{"dir", "dist"},
                                           {"name", "Launch page"},
                                           {"visibility", "public"},
                                           {"parent_event_id", postedId}}}};
        // The event is appended straight to the log under the agent's name, so the CLI and its
        // scripted answer play no part. It differs from the first request in asking for public
        // visibility.
        LocalCloud::EventLog &log = road.cloud->state().area<LocalCloud::EventLog>();
        QJsonObject event = log.append(road.cloud->state(), road.workspace,
                                       {"agent.message", "agent.message", payload, std::nullopt,
                                        postedId, std::nullopt, "critic", "critic", std::nullopt});
        return event.value("id").toString();
    });
    // The open thread shows it ready, and only the person's "Publish…" publishes it.
    HostedPublishCenter &center = road.app->context().hosting().center;
    // Only the start of the status is compared, so further words after it are allowed.
    ASSERT_TRUE(hop("the thread shows the public request ready", [&] {
        return cardStatus(window, publicId).startsWith("Ready to publish");
    })) << cardStatus(window, publicId).toStdString();
    TestSupport::processEventsFor(100ms);
    // Two views must agree that nothing has begun: the center still has the request idle, and the
    // number of created projects is still one.
    EXPECT_EQ(center.state(publicId).kind, HostedPublishCenter::RequestState::Kind::Idle);
    EXPECT_EQ(creates(), 1);
    shoot(window, "publish-road-ready");
    ASSERT_TRUE(lobby->threadPanel());
    // The button is searched in the thread panel, where the request was answered, and is clicked
    // only if it is visible.
    auto *publish = lobby->threadPanel()->findChild<QPushButton *>("hosting.requestPublish."
                                                                   + accessibilitySlug(publicId));
    ASSERT_TRUE(publish && publish->isVisible());
    QTest::mouseClick(publish, Qt::LeftButton);
    ASSERT_TRUE(hop("the Publish panel opens", [&] { return panel() != nullptr; }));
    PublishPanelWindow *publishing = panel();
    EXPECT_EQ(publishing->windowTitle(), "Publish");

    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    road.onCloud([&] {
        road.cloud->faults().add(
            LocalCloud::Fault::held(gate)
                .on("POST", "/api/hosted-projects/", LocalCloud::Fault::PathMatch::Prefix)
                .nth(2)
                .times(100));
    });
    HostedPublishCenter::Session &session = *center.session();
    // The publish is started on the session's coordinator with the build the panel's session
    // already holds, not by a click. The returned value stays in scope until the test ends.
    auto running = session.coordinator->publish(
        session.build,
        PublishCoordinator::Target::newProject("Launch page", HostedVisibility::Public),
        road.workspace);
    // With replies held, the busy phase lasts long enough for the screenshot and the early close
    // instead of passing between two checks.
    ASSERT_TRUE(hop("the upload runs", [&] { return session.coordinator->phase().isBusy(); }));
    shoot(publishing, "publish-road-panel-uploading");
    publishing->close();
    TestSupport::processEventsFor(100ms);
    // A close during an upload must leave the panel on screen. The short pause before this check
    // lets a delayed close take effect, if there were one.
    EXPECT_TRUE(publishing->isVisible());
    // Releases the held replies, so the publish can run to its end. Without this the next wait
    // would time out.
    road.onCloud([&] { gate->open(); });
    ASSERT_TRUE(hop("the panel's publish goes live", [&] {
        return session.coordinator->phase().kind == PublishCoordinator::Phase::Kind::Published;
    }));
    // The same call that had no effect during the upload now has to close the window, because the
    // phase is Published.
    publishing->close();
    ASSERT_TRUE(hop("the panel closes once done", [&] { return panel() == nullptr; }));
    // The publish ran on the session, yet the center must record it under the request's own id,
    // with the visibility that was chosen.
    EXPECT_EQ(center.state(publicId).kind, HostedPublishCenter::RequestState::Kind::Published);
    EXPECT_EQ(center.state(publicId).visibility, HostedVisibility::Public);
}

} // namespace publish_road_test
