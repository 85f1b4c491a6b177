#include "app_context.h"

#include "agents/terminal/terminal_attention.h"
#include "api/clerk_sdk_auth_provider.h"
#include "api/credentials/credential_broker.h"
#include "api/dev_auth_provider.h"
#include "api/hosted_auth_client.h"
#include "api/session_controller.h"
#include "api/stable_device_id.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "shell_logging.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace {

const QString appManagedDeliveryKey = QStringLiteral("tallowin.prefs.appManagedDelivery");

// This build has no client of the hosted sign-in service. With a publishable key configured the
// hosted provider is still the one chosen, so such a build stays signed out instead of falling
// back to the development user against a real endpoint.
class MissingHostedAuthClient final : public HostedAuthClient
{
public:
    std::optional<User> currentUser() const override { return std::nullopt; }
    bool isLoaded() const override { return true; }
    QCoro::Task<bool> signOut() override { co_return true; }
    QCoro::Task<TokenResult> sessionToken(TokenOptions) override
    {
        co_return TokenResult {TokenResult::Outcome::NoToken, {}};
    }
    bool eventsEnded() const override { return true; }
};

} // namespace

AppContext::AppContext(Environment environment)
    : m_info(std::move(environment.info))
    , m_defaultsPath(std::move(environment.userDefaultsPath))
{ }

AppContext::~AppContext() = default;

std::unique_ptr<AppContext> AppContext::makeDefault(Environment environment)
{
    std::unique_ptr<AppContext> context(new AppContext(std::move(environment)));
    AppContext &c = *context;

    // Shared plumbing every service below may take.
    c.m_clock = std::make_unique<TallowinKit::SystemClock>();
    c.built(QStringLiteral("SystemClock"));
    c.m_defaults = c.m_defaultsPath.isEmpty() ? std::make_unique<UserDefaults>()
                                              : std::make_unique<UserDefaults>(c.m_defaultsPath);
    // Registration never overrides a value the user stored.
    c.m_defaults->registerDefaults({{appManagedDeliveryKey, true}});
    c.built(QStringLiteral("UserDefaults"));
    c.m_deviceID = std::make_unique<StableDeviceID>(*c.m_defaults);
    c.built(QStringLiteral("StableDeviceID"));
    c.m_hub = std::make_unique<ShellNotificationHub>();
    c.built(QStringLiteral("ShellNotificationHub"));
    c.built(QStringLiteral("RoomOpenQuestions"));

    // Sign-in, then the cloud client that takes its tokens from it.
    c.buildSignIn();
    c.buildCloudClient();

    // Workspace credentials: the shared scope when a team is configured, else development.
    const std::optional<QString> group
        = KeychainStore::sharedAccessGroup(c.m_info.value(ApplicationInfo::teamIDKey));
    c.m_credentials = std::make_unique<CredentialBroker>(KeychainStore::forAccessGroup(group));
    c.built(QStringLiteral("CredentialBroker"));

    // Which panes need the person; the tray icon reads it. No banner hook yet: that needs the
    // notification service.
    c.m_attention = std::make_unique<TerminalAttentionCenter>(
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    c.built(QStringLiteral("TerminalAttentionCenter"));

    return context;
}

void AppContext::buildSignIn()
{
    if (authPublishableKey()) {
        m_hostedAuth = std::make_unique<MissingHostedAuthClient>();
        m_authProvider = std::make_unique<ClerkSDKAuthProvider>(*m_hostedAuth);
        qCWarning(lcShell) << "[auth] hosted sign-in is configured but not part of this build";
        built(QStringLiteral("ClerkSDKAuthProvider"));
    } else {
        m_authProvider = DevAuthProvider::fromApplicationInfo(m_info);
        built(QStringLiteral("DevAuthProvider"));
    }
    // Session items always live in the development service, whatever the configuration.
    m_tokenStore = std::make_unique<KeychainTokenStore>(KeychainTokenStore::developmentServiceId);
    built(QStringLiteral("KeychainTokenStore"));
    m_session = std::make_unique<SessionController>(*m_authProvider, *m_tokenStore, *m_defaults,
                                                    m_keyring, *m_clock);
    built(QStringLiteral("SessionController"));
}

void AppContext::buildCloudClient()
{
    m_network = std::make_unique<QNetworkAccessManager>();
    m_api = std::make_unique<URLSessionAPIClient>(URLSessionAPIClient::defaultBaseURL(m_info),
                                                  *m_network, *m_session, *m_clock);
    built(QStringLiteral("URLSessionAPIClient"));
    // Nothing is loaded here; the start-up bootstrap loads the list once signed in.
    m_workspace = std::make_unique<WorkspaceSession>(*m_api, *m_defaults);
    built(QStringLiteral("WorkspaceSession"));
}

std::unique_ptr<AppContext> AppContext::makeDefault()
{
    return makeDefault(Environment {});
}

APIClient &AppContext::api()
{
    return *m_api;
}

std::optional<QString> AppContext::authPublishableKey() const
{
    return m_info.trimmedValue(ApplicationInfo::clerkPublishableKeyKey);
}

std::optional<QString> AppContext::selectedWorkspaceId() const
{
    const std::optional<WorkspaceDTO> &selected = m_workspace->selected();
    return selected ? std::optional<QString>(selected->id) : std::nullopt;
}

QCoro::Task<> AppContext::refresh()
{
    const std::optional<WorkspaceDTO> selected = m_workspace->selected();
    if (!selected)
        co_return;
    QPointer<AppContext> self = this;
    const WorkspaceDTO workspace = *selected;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    SingleFlight::Body body = [self, workspace]() -> QCoro::Task<> {
        return self && self->m_workspaceRefresh ? self->m_workspaceRefresh(workspace)
                                                : []() -> QCoro::Task<> { co_return; }();
    };
    const QString key = workspace.id;
    co_await m_refreshes.run(key, std::move(body));
}

void AppContext::setLastSyncedAt(const QDateTime &at)
{
    if (m_lastSyncedAt == at)
        return;
    m_lastSyncedAt = at;
    Q_EMIT lastSyncedAtChanged();
}

void AppContext::requestSearchFocus()
{
    ++m_focusSearchToken;
    Q_EMIT focusSearchTokenChanged();
}
