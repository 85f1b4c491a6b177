// The agent lifecycle in the running program: a remote start brings a fake-CLI agent's console
// up hidden while the floating panel shows a starting cue.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/remote_agent_action.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "foundation/user_defaults.h"
#include "teams/recipe_store.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "application_info_keys.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_with_claude.h"
#include "roster.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>

#include <gtest/gtest.h>

namespace agent_lifecycle_shell_test {

namespace {

using namespace std::chrono_literals;

// The persona the screenshot's card shows.
class Critic final : public RecipeStore
{
public:
    std::optional<AgentRecipe> recipe(const QString &) const override
    {
        AgentRecipe persona;
        persona.id = "critic";
        persona.name = "Critic";
        persona.role = "Reviewer";
        persona.tagline = "Reads every line twice before it ships.";
        persona.avatar = 3;
        return persona;
    }
};

} // namespace

class LifecycleInTheProgram : public TestSupport::ProgramWithClaude
{
};

TEST_F(LifecycleInTheProgram, ARemoteStartBringsTheConsoleUpHiddenBesideTheCuePanel)
{
    EXPECT_TRUE(app->ui().motionCuePanel().isInstalled()) << "installed with the dashboard";
    app->context().notificationHub().post(
        ShellNotification::remoteAgentAction,
        RemoteAgentAction {claude(), RemoteAgentAction::Action::Start, std::nullopt}.toPayload());
    TerminalRegistry &terminals = app->context().terminals().registry;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        TerminalRuntime *pane = terminals.runtime("claude");
        return pane && pane->session();
    }));
    ASSERT_TRUE(app->agentWindows().hasWindow("claude"));
    EXPECT_FALSE(app->agentWindows().isVisible("claude")) << "the console comes up hidden";
    // The program's persona store binds no avatar yet, so its own start raises no card.
    EXPECT_TRUE(app->ui().motionCues().active().isEmpty());

    // The card a seated persona's start raises, on the panel over the dashboard.
    Critic critic;
    const std::optional<TWMotionCue> cue
        = TWMotionCue::starting(claude(), critic, app->ui().videos());
    ASSERT_TRUE(cue);
    app->ui().motionCues().show(*cue);
    ASSERT_EQ(app->ui().motionCuePanel().view()->cards().size(), 1);
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    TestSupport::processEventsFor(600ms);
    DashboardWindow *dashboard = app->dashboardIfOpen();
    QWidget *panel = app->ui().motionCuePanel().host();
    // The desktop as it would look: the dashboard, and the panel at its screen corner.
    QImage shot(dashboard->width() + 40, std::max(dashboard->height(), panel->height()) + 40,
                QImage::Format_ARGB32);
    shot.fill(QColor("#2B3440"));
    QPainter painter(&shot);
    painter.drawPixmap(20, 20, dashboard->grab());
    painter.drawPixmap(shot.width() - panel->width() - 8, shot.height() - panel->height(),
                       panel->grab());
    painter.end();
    EXPECT_TRUE(shot.save(QDir(dir).filePath("starting-cue.png")));
    EXPECT_TRUE(panel->grab().save(QDir(dir).filePath("cue-panel.png")));
}

// The server's start command for an agent this computer lists as launchable brings its console
// up through the lifecycle, and its stop command takes it down again.
TEST_F(LifecycleInTheProgram, TheServersStartAndStopCommandsRunHere)
{
    const auto launchableHere = [&] {
        for (const LocalCloud::Roster::Host &host :
             cloud->state().area<LocalCloud::Roster>().workspaces.value(workspace).hosts) {
            for (const QJsonValue &agent : host.launchable) {
                if (agent.toObject().value(QStringLiteral("agent_id")).toString() == "claude")
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(TestSupport::waitUntil(launchableHere)) << "this host lists the agent";

    QNetworkAccessManager network;
    const auto command = [&](const char *action) {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(
            QStringLiteral("/api/workspaces/%1/agents/claude/presence-command").arg(workspace))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization",
                             "Bearer " + LocalCloud::LocalCloudServer::developmentToken.toUtf8());
        QNetworkReply *reply = network.post(
            request,
            QJsonDocument(QJsonObject {{"action", action}}).toJson(QJsonDocument::Compact));
        TestSupport::waitUntil([reply] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    };
    TerminalRegistry &terminals = app->context().terminals().registry;
    ASSERT_EQ(command("online"), 201);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        TerminalRuntime *pane = terminals.runtime("claude");
        return pane && pane->session();
    }));
    EXPECT_FALSE(app->agentWindows().isVisible("claude")) << "the console comes up hidden";

    // Asked again until the server has seen the agent online here; a plain loop, since each
    // ask waits for its own reply in a nested loop where a poll that posts would run again.
    QElapsedTimer asking;
    asking.start();
    int offline = command("offline");
    while (offline != 201 && asking.elapsed() < 30'000) {
        TestSupport::processEventsFor(50ms);
        offline = command("offline");
    }
    ASSERT_EQ(offline, 201) << "the server sees the agent online here";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return terminals.liveAgentIDs().isEmpty(); }, 30s));
}

} // namespace agent_lifecycle_shell_test
