#pragma once

#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/remote_agent_action.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "ui/discussion/discussion_view.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/tallowin_app.h"

#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "roster.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace TestSupport {

// The agent on the road and what its fake CLI does.
struct MessageRoadAgent
{
    QString id = QStringLiteral("critic");
    QString name = QStringLiteral("Critic");
    QString kind = QStringLiteral("claude");
    QString persona = QStringLiteral("claude");
    QString scenario = QStringLiteral("turn = agent\n");
    QString model; // none when empty
};

// The road of one message set up in the running program with its real composition: the
// stand-in with a workspace and the agent, the helper and the MCP runtime where a deployment puts
// them, the fake CLI answering as the agent, and the program started on the workspace. Header-only:
// its users link the program's areas and the stand-in; the Secret Service must be running
// (scripts/test starts one).
class MessageRoadSetup
{
public:
    using Agent = MessageRoadAgent;

    explicit MessageRoadSetup(Agent agent = {})
        : agentId(agent.id)
        , m_agent(std::move(agent))
    { }

    const QString agentId;
    // The keyring schema the program keeps its secrets under (empty: the default one).
    QString keyringSchema;
    // Events in the workspace's log before the program starts, oldest first.
    QList<LocalCloud::EventLog::NewEvent> history;
    // The loopback server's ports (none: the program's own range).
    std::optional<AppContext::Environment::LoopbackPorts> loopbackPorts;

    // Where the stand-in serves: on the program's thread (a test reads its state directly), or
    // on a thread of its own, so that timing the program does not time the server too (read
    // its state through onCloud then).
    enum class StandIn { OnTheProgramsThread, OnItsOwnThread };

    // Runs `work` where the stand-in serves, and waits for it.
    template<typename Work> auto onCloud(Work work) const
    {
        if (!m_cloudThread.isRunning())
            return work();
        using Result = std::invoke_result_t<Work>;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(&m_onCloudThread, work, Qt::BlockingQueuedConnection);
        } else {
            Result result {};
            QMetaObject::invokeMethod(
                &m_onCloudThread, [&] { result = work(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

    ~MessageRoadSetup()
    {
        if (app) {
            app->context().terminals().registry.terminateAll(QStringLiteral("road over"));
            waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
            app.reset();
        }
        if (m_cloudThread.isRunning()) {
            onCloud([&] { cloud.reset(); });
            m_cloudThread.quit();
            m_cloudThread.wait();
        }
    }

    // False when the stand-in or the copies fail; the program is started otherwise.
    bool start(const QString &helperProgram, const QString &runtimeProgram,
               StandIn standIn = StandIn::OnTheProgramsThread)
    {
        if (!startCloud(standIn))
            return false;
        // This program's own folder holds neither the helper nor the runtime.
        const QString deployed = AppPaths::applicationSupportPath() + "/helper/current";
        if (!QDir().mkpath(deployed + "/runtime")
            || !QFile::copy(buildTreePath(helperProgram), deployed + "/tallowin-mcp-helper")
            || !QFile::copy(buildTreePath(runtimeProgram), deployed + "/runtime/tallowin-mcp"))
            return false;
        startTheProgram();
        return true;
    }

    // The same for a test program whose own folder holds the helper and the runtime as the build
    // tree's "bin/" holds them beside the program: nothing is put where a deployment copies to.
    bool startBesideItsHelper(StandIn standIn = StandIn::OnTheProgramsThread)
    {
        if (!startCloud(standIn))
            return false;
        startTheProgram();
        return true;
    }

    DiscussionAgent agent() const
    {
        return onCloud([&] {
            return *DiscussionAgent::fromJson(cloud->state()
                                                  .area<LocalCloud::Roster>()
                                                  .workspaces.value(workspace)
                                                  .agents.first());
        });
    }

    // The server's start of the agent, as a remote start command brings it.
    void startAgent()
    {
        app->context().notificationHub().post(
            ShellNotification::remoteAgentAction,
            RemoteAgentAction {agent(), RemoteAgentAction::Action::Start, std::nullopt}
                .toPayload());
    }

    bool paneUp() const
    {
        TerminalRuntime *pane = app->context().terminals().registry.runtime(agentId);
        return pane && pane->session();
    }

    bool cliLogged(const QString &kind, const QByteArray &containing) const
    {
        for (const FakeCliFolder::LogEntry &line : cli.log(m_agent.persona)) {
            if (line.kind == kind && line.payload.contains(containing))
                return true;
        }
        return false;
    }

    // The CLI connected to its "tallowin" server through the helper and the runtime.
    bool connected() const { return cliLogged("mcp", "connected 34 tools"); }

    // What the CLI logged of its server and what the helper said on standard error.
    QByteArray mcpTrouble() const
    {
        QByteArray said;
        for (const FakeCliFolder::LogEntry &line : cli.log(m_agent.persona)) {
            if (line.kind == "mcp")
                said += line.payload + '\n';
        }
        QFile errors(qEnvironmentVariable("FAKE_CLI_HOME") + "/" + m_agent.persona + ".mcp-stderr");
        if (errors.open(QIODevice::ReadOnly))
            said += errors.readAll();
        return said;
    }

    // With TALLOWIN_SCREENSHOT_DIR set, the widget as it is on screen now.
    static void shoot(QWidget *widget, const QString &name)
    {
        const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
        if (dir.isEmpty() || !widget)
            return;
        QDir().mkpath(dir);
        processEventsFor(std::chrono::milliseconds(700));
        EXPECT_TRUE(widget->grab().save(QDir(dir).filePath(name)));
    }

    // The lobby conversation screen.
    DiscussionView *openLobby()
    {
        CoordinationWindow *window = app->openLobby();
        return window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
    }

    // Waits until a Lobby's participants list the agent online.
    static bool waitUntilListedOnline(DiscussionView *lobby, const QString &agentId)
    {
        return waitUntil(
            [&] {
                const QList<DiscussionAgent> &agents = lobby->feedPane()->model().agents();
                return std::any_of(agents.begin(), agents.end(), [&](const DiscussionAgent &agent) {
                    return agent.agentId == agentId && agent.isOnline();
                });
            },
            std::chrono::seconds(30));
    }

    // The workspace's events of a type (and sender), oldest first.
    QList<QJsonObject> events(const QString &type, const QString &source = {}) const
    {
        return onCloud([&] {
            QList<QJsonObject> found;
            for (const QJsonObject &event :
                 cloud->state().area<LocalCloud::EventLog>().events(workspace)) {
                if (event.value("type").toString() == type
                    && (source.isEmpty() || event.value("source").toString() == source))
                    found.append(event);
            }
            return found;
        });
    }

    FakeCliFolder cli;
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString workspace;
    std::unique_ptr<TallowinApp> app;

private:
    bool startCloud(StandIn standIn)
    {
        if (standIn == StandIn::OnItsOwnThread) {
            m_cloudThread.start();
            m_onCloudThread.moveToThread(&m_cloudThread);
        }
        onCloud([&] {
            cloud = LocalCloud::LocalCloudServer::start();
            QJsonObject row {{"id", "agt_" + agentId},
                             {"agent_id", agentId},
                             {"display_name", m_agent.name},
                             {"kind", m_agent.kind},
                             {"created_at", "2026-03-01T12:00:00Z"}};
            if (!m_agent.model.isEmpty())
                row.insert("model", m_agent.model);
            if (!cloud)
                return;
            workspace = seedSelectedWorkspace(*cloud, {row});
            for (const LocalCloud::EventLog::NewEvent &event : std::as_const(history))
                cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), workspace,
                                                                   event);
        });
        return cloud != nullptr;
    }

    void startTheProgram()
    {
        cli.setScenario(m_agent.persona, m_agent.scenario);
        app = startProgram(cloud->baseUrl(), keyringSchema, nullptr, {}, loopbackPorts);
    }

    Agent m_agent;
    // Declared last: the stand-in goes on its thread before the thread stops.
    QThread m_cloudThread;
    mutable QObject m_onCloudThread;
};

} // namespace TestSupport
