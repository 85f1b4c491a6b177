#include "agent_lifecycle_wiring.h"

#include "agents/live_state/live_state_services.h"
#include "app_context.h"
#include "coordination/delivery/agent_scope_file.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "coordination/supervision/board_scope.h"
#include "realtime/workspace_roster_store.h"
#include "remote_agent_action.h"
#include "rooms/managed_workspace_folder.h"
#include "shell_notifications.h"
#include "shell_services.h"
#include "sources_models.h"
#include "teams/team_services.h"

#include <QPointer>
#include <QVariantMap>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

const QString lifecycleManagedDirKey = QStringLiteral("tallowin.state.managedWorkspaceDir");

std::optional<QString> stringValue(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return it->toString();
}

// The roster row of a recycle's agent; the payload's own fields when the roster lacks it.
std::optional<DiscussionAgent> recycledAgent(const QVariantMap &payload,
                                             const QList<DiscussionAgent> &roster)
{
    const std::optional<QString> agentId = stringValue(payload, QStringLiteral("agentID"));
    if (!agentId || agentId->isEmpty())
        return std::nullopt;
    if (std::optional<DiscussionAgent> row = WorkspaceRosterStore::resolveAgent(agentId, roster))
        return row;
    DiscussionAgent agent;
    agent.id = *agentId;
    agent.agentId = *agentId;
    agent.displayName = stringValue(payload, QStringLiteral("displayName")).value_or(*agentId);
    agent.kind = stringValue(payload, QStringLiteral("kind"));
    return agent;
}

} // namespace

void subscribeAgentLifecycle(ShellNotificationHub &hub, AgentLifecycleController &controller,
                             std::function<QList<DiscussionAgent>()> roster)
{
    if (controller.isSubscribed())
        return;
    AgentLifecycleController *lifecycle = &controller;
    controller.addSubscription(hub.observe(
        ShellNotification::remoteAgentAction, lifecycle, [lifecycle](const QVariant &payload) {
            const std::optional<RemoteAgentAction> asked = RemoteAgentAction::fromPayload(payload);
            if (!asked)
                return;
            switch (asked->action) {
            case RemoteAgentAction::Action::Stop:
                lifecycle->restartOrShutdown(asked->agent, ParticipantMenuAction::Shutdown);
                return;
            case RemoteAgentAction::Action::Restart:
                lifecycle->restartOrShutdown(asked->agent, ParticipantMenuAction::Restart);
                return;
            case RemoteAgentAction::Action::Start:
                lifecycle->startAgent(asked->agent, asked->wakeRoomID);
                return;
            }
        }));
    controller.addSubscription(hub.observe(
        ShellNotification::contextRecycle, lifecycle, [lifecycle, roster](const QVariant &payload) {
            if (payload.metaType() != QMetaType::fromType<QVariantMap>())
                return;
            const QVariantMap map = payload.toMap();
            const std::optional<DiscussionAgent> agent = recycledAgent(map, roster());
            if (agent)
                lifecycle->recycleContext(*agent, stringValue(map, QStringLiteral("cause")));
        }));
    controller.addSubscription(hub.observe(
        ShellNotification::agentLaunchFailed, lifecycle, [lifecycle](const QVariant &payload) {
            if (payload.metaType() != QMetaType::fromType<QVariantMap>())
                return;
            const QVariantMap map = payload.toMap();
            const std::optional<QString> agentId = stringValue(map, QStringLiteral("agentID"));
            const std::optional<QString> message = stringValue(map, QStringLiteral("message"));
            if (agentId && message)
                lifecycle->launchFailed(*agentId, *message,
                                        stringValue(map, QStringLiteral("scope")));
        }));
    controller.addSubscription(hub.observe(
        ShellNotification::agentNeedsSignIn, lifecycle, [lifecycle](const QVariant &payload) {
            if (payload.metaType() != QMetaType::fromType<QVariantMap>())
                return;
            const QVariantMap map = payload.toMap();
            if (const std::optional<QString> agentId = stringValue(map, QStringLiteral("agentID")))
                lifecycle->needsSignIn(
                    *agentId, stringValue(map, QStringLiteral("kind")).value_or(QString()));
        }));
    controller.addSubscription(
        hub.observe(ShellNotification::agentEnded, lifecycle, [lifecycle](const QVariant &payload) {
            if (payload.metaType() != QMetaType::fromType<QVariantMap>())
                return;
            if (const std::optional<QString> agentId
                = stringValue(payload.toMap(), QStringLiteral("agentID")))
                lifecycle->agentEnded(*agentId);
        }));
}

QCoro::Task<std::optional<QString>> AppContext::writeAgentScopeFile(std::optional<QString> agentId,
                                                                    std::optional<QString> roomId,
                                                                    std::optional<QString> tool)
{
    const std::optional<QString> workspaceId = selectedWorkspaceId();
    if (!workspaceId)
        co_return std::nullopt;
    const QString agent = agentId.value_or(QString()).trimmed();
    const std::optional<QString> prepared
        = prepareManagedWorkspaceFolder(*workspaceId, agent, m_clock.now());
    if (!prepared)
        co_return std::nullopt;
    const QString folder = *prepared;
    QPointer<AppContext> self = this;
    // A tool's files are written only for a tool in use: a launch's folder gets those of the
    // tool that runs the agent (for an agent of another kind, those of the tools on this
    // computer), the workspace's own folder those of the tools here connected to it.
    QList<ClientID> tools;
    const std::optional<ClientID> agentTool = tool ? clientIDFromText(*tool) : std::nullopt;
    if (agentTool) {
        tools.append(*agentTool);
    } else {
        for (const SourcesViewing::Row &row : sourcesModels().rows()) {
            if (row.installed && (row.connected || tool))
                tools.append(row.client);
        }
    }
    if (agent.isEmpty()) {
        // Each argument a named value: GCC 12 destroys temporaries of a co_await twice.
        QCoro::Task<> setup
            = m_shell->projectMCP.configure(*workspaceId, folder, tools, {}, {}, {});
        co_await std::move(setup);
        if (self)
            m_defaults->setValue(lifecycleManagedDirKey, folder);
        co_return folder;
    }
    // The room asked for when it is one, else the room whose team seats the agent.
    const std::optional<QString> room
        = BoardScope::firstRoomID(roomId, m_teams->recipes.roomId(agent));
    const QString scopeFile = folder + QLatin1Char('/') + agentScopeFileName;
    const bool written = writeScopeFile(room.value_or(QString()), scopeFile);
    // The CLI launched in the folder finds its "tallowin" server there.
    const std::optional<QString> agentArgument = agent;
    const std::optional<QString> scopeFileArgument
        = written ? std::optional(scopeFile) : std::nullopt;
    QCoro::Task<> setup = m_shell->projectMCP.configure(*workspaceId, folder, tools, agentArgument,
                                                        room, scopeFileArgument);
    co_await std::move(setup);
    if (!self)
        co_return std::nullopt;
    m_liveState->sessionScope.record(agent, room.value_or(QString()),
                                     written ? std::optional(scopeFile) : std::nullopt);
    co_return folder;
}
