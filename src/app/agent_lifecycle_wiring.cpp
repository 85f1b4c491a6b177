#include "agent_lifecycle_wiring.h"

#include "agents/adapters/cli_readiness_store.h"
#include "agents/admin/agent_admin_service.h"
#include "agents/agent_attention_registry.h"
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/providers/inference_provider.h"
#include "agents/providers/provider_registry.h"
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/session_environment.h"
#include "api/credentials/credential_broker.h"
#include "api/credentials/provider_key_store.h"
#include "api/setup_token_client.h"
#include "api/stable_device_id.h"
#include "api/url_session_api_client.h"
#include "app_context.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/agent_scope_file.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "coordination/responders/in_app_model_support.h"
#include "coordination/supervision/board_scope.h"
#include "credential_presence.h"
#include "foundation/app_paths.h"
#include "in_app_models.h"
#include "installers/client_discovery.h"
#include "project_mcp_setup.h"
#include "realtime/workspace_roster_store.h"
#include "remote_agent_action.h"
#include "shell_notifications.h"
#include "teams/recipe_store.h"
#include "workspace_graph.h"
#include "workspace_realtime.h"

#include <QDir>
#include <QPointer>
#include <QVariantMap>

namespace {

const QString lifecycleManagedDirKey = QStringLiteral("tallowin.state.managedWorkspaceDir");
// The on-device model of embedded agents whose roster row names none: a setting.
const QString defaultLocalModelKey = QStringLiteral("tallowin.prefs.defaultLocalModel");
const QString defaultLocalModelValue = QStringLiteral("google/gemma-4-e4b-it");

// A folder name an id may become: not blank and not only dots (which would leave the folder).
bool isFolderName(const QString &id)
{
    const QString trimmed = id.trimmed();
    return !trimmed.isEmpty()
        && std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c != u'.'; });
}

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
            case RemoteAgentAction::Action::stop:
                lifecycle->restartOrShutdown(asked->agent, ParticipantMenuAction::shutdown);
                return;
            case RemoteAgentAction::Action::restart:
                lifecycle->restartOrShutdown(asked->agent, ParticipantMenuAction::restart);
                return;
            case RemoteAgentAction::Action::start:
                lifecycle->startAgent(asked->agent, asked->wakeRoomID);
                return;
            }
        }));
    controller.addSubscription(hub.observe(
        ShellNotification::contextRecycle, lifecycle, [lifecycle, roster](const QVariant &payload) {
            if (payload.metaType() != QMetaType::fromType<QVariantMap>())
                return;
            const QVariantMap map = payload.toMap();
            const std::optional<DiscussionAgent> agent
                = recycledAgent(map, roster ? roster() : QList<DiscussionAgent>());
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
}

QString AppContext::defaultLocalModel() const
{
    const QString stored = m_defaults->stringValue(defaultLocalModelKey).trimmed();
    return stored.isEmpty() ? defaultLocalModelValue : stored;
}

void AppContext::buildAgentLifecycle()
{
    // In-app agents: their models through the provider factory, which builds no provider yet, so
    // no cloud model answers and the on-device model is never ready.
    m_providers = std::make_unique<ProviderRegistry>();
    m_providerFactory = std::make_unique<InferenceProviderFactory>();
    const std::optional<QString> group
        = KeychainStore::sharedAccessGroup(m_info.value(ApplicationInfo::teamIDKey));
    auto keyedModels = std::make_unique<ProviderApiAgentSupport>(
        std::make_shared<KeychainProviderKeyStore>(
            KeychainProviderKeyStore::forAccessGroup(group, m_keyring)),
        *m_providers, *m_providerFactory, *m_defaults);
    m_keyedModels = keyedModels.get();
    m_apiModels = std::move(keyedModels);
    m_localModel = std::make_unique<EmbeddedModelSupport>(*m_providerFactory, defaultLocalModel());

    m_setupTokens = std::make_unique<SetupTokenClient>(
        *m_api, URLSessionAPIClient::defaultBaseURL(m_info),
        [device = m_deviceID.get()] { return device->value(); }, *m_network, *m_clock, *m_clock);
    built(QStringLiteral("SetupTokenClient"));

    WorkspaceRosterStore *roster = &m_realtime->roster();
    AgentLifecycleController::Services services {
        *m_clock,    *m_busyRegistry, *m_pauseRegistry,     *m_wakeRegistry,
        *m_thinking, *m_terminals,    *m_agentSessions,     *m_recycler,
        *m_recipes,  *m_telemetry,    *m_launchEnvironment, *m_sessionScope};
    services.roster = [roster] { return roster->agents(); };
    services.delivery = [this]() -> std::optional<AgentLifecycleController::DeliveryReach> {
        AgentDeliveryService *delivery = deliveryService();
        if (!delivery)
            return std::nullopt;
        return AgentLifecycleController::DeliveryReach {delivery->hostSessionSync(),
                                                        delivery->notePublisher(),
                                                        delivery->presence().intentionalOffline};
    };
    services.workspaceId = [this] { return selectedWorkspaceId(); };
    services.provisionWorkspaceKey
        = [this](ClientID client) -> QCoro::Task<std::optional<QString>> {
        const std::optional<QString> workspaceId = selectedWorkspaceId();
        if (!workspaceId)
            co_return QStringLiteral("no workspace");
        const std::optional<ProvisionError> failed
            = co_await m_setupTokens->provisionIfNeeded(*workspaceId, client, *m_credentials);
        m_credentialPresence->refresh(*workspaceId);
        co_return failed ? std::optional(provisionErrorDescription(*failed)) : std::nullopt;
    };
    services.provisionAgentKey
        = [this](ClientID client, QString agentId) -> QCoro::Task<std::optional<QString>> {
        const std::optional<QString> workspaceId = selectedWorkspaceId();
        if (!workspaceId)
            co_return QStringLiteral("no workspace");
        const std::optional<ProvisionError> failed = co_await m_setupTokens->provisionAgentKey(
            *workspaceId, agentId.trimmed(), client, *m_credentials);
        co_return failed ? std::optional(provisionErrorDescription(*failed)) : std::nullopt;
    };
    services.writeScopeFile = [this](std::optional<QString> agentId, std::optional<QString> room) {
        return writeAgentScopeFile(std::move(agentId), std::move(room));
    };
    services.updateRow = [this](QString workspaceId, QString agentId, QString field,
                                QString value) -> QCoro::Task<std::optional<QString>> {
        AgentAdminService admin(*m_api, workspaceId);
        QJsonObject fields {{field, value}};
        const APIResult<void> updated = co_await admin.update(agentId, fields);
        co_return updated ? std::nullopt : std::optional(updated.error().errorDescription());
    };
    CLIReadinessStore *readiness = m_cliReadiness.get();
    services.listedModels
        = [readiness](const QString &kind) { return readiness->models().value(kind); };
    services.codexVersionFile = QDir::homePath() + QStringLiteral("/.codex/version.json");
    services.interruptedWork = m_interruptedWork.get();
    m_lifecycle = std::make_unique<AgentLifecycleController>(std::move(services));
    built(QStringLiteral("AgentLifecycleController"));
    subscribeAgentLifecycle(*m_hub, *m_lifecycle, [roster] { return roster->agents(); });
}

void AppContext::setResumePromptHandler(
    std::function<void(const InterruptedWorkPolicy::Summary &)> show)
{
    m_lifecycle->presentResumePrompt = std::move(show);
}

bool AppContext::hasResumePromptHandler() const
{
    return bool(m_lifecycle->presentResumePrompt);
}

QCoro::Task<std::optional<QString>> AppContext::writeAgentScopeFile(std::optional<QString> agentId,
                                                                    std::optional<QString> roomId)
{
    const std::optional<QString> workspaceId = selectedWorkspaceId();
    if (!workspaceId || !isFolderName(*workspaceId))
        co_return std::nullopt;
    QString folder = workspacesFolderPath() + QLatin1Char('/') + AppPaths::idFileStem(*workspaceId);
    const QString agent = agentId.value_or(QString()).trimmed();
    if (!agent.isEmpty()) {
        if (!isFolderName(agent))
            co_return std::nullopt;
        folder += QLatin1Char('/') + AppPaths::idFileStem(agent);
    }
    if (!QDir().mkpath(folder))
        co_return std::nullopt;
    QPointer<AppContext> self = this;
    if (agent.isEmpty()) {
        // Each argument a named value: GCC 12 destroys temporaries of a co_await twice.
        QCoro::Task<> setup = m_projectMCP->configure(*workspaceId, folder, {}, {}, {});
        co_await std::move(setup);
        if (self)
            m_defaults->setValue(lifecycleManagedDirKey, folder);
        co_return folder;
    }
    // The room asked for when it is one, else the room whose team seats the agent.
    const std::optional<QString> room = BoardScope::firstRoomID(roomId, m_recipes->roomId(agent));
    const QString scopeFile = folder + QLatin1Char('/') + agentScopeFileName;
    const bool written = writeScopeFile(room.value_or(QString()), scopeFile);
    // The CLI launched in the folder finds its "tallowin" server there.
    const std::optional<QString> agentArgument = agent;
    const std::optional<QString> scopeFileArgument
        = written ? std::optional(scopeFile) : std::nullopt;
    QCoro::Task<> setup
        = m_projectMCP->configure(*workspaceId, folder, agentArgument, room, scopeFileArgument);
    co_await std::move(setup);
    if (!self)
        co_return std::nullopt;
    m_sessionScope->record(agent, room.value_or(QString()),
                           written ? std::optional(scopeFile) : std::nullopt);
    co_return folder;
}
