#pragma once

#include "api/api_envelope.h"
#include "api/credentials/keyring.h"
#include "app_shell_hooks.h"
#include "foundation/application_info.h"
#include "foundation/single_flight.h"
#include "foundation/user_defaults.h"
#include "room_open_questions.h"
#include "shell_notifications.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class AuthenticationProvider;
class CredentialBroker;
class HostedAuthClient;
class KeychainTokenStore;
class QNetworkAccessManager;
class SessionController;
class StableDeviceID;
class TerminalAttentionCenter;
class URLSessionAPIClient;
class WorkspaceSession;

// The composition root's product: the one owner of the application-wide services for the whole
// run, and the slots of the selected workspace's live graph. Every window reaches the services
// through it. Main thread only.
class AppContext final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAt NOTIFY lastSyncedAtChanged)
    Q_PROPERTY(int focusSearchToken READ focusSearchToken NOTIFY focusSearchTokenChanged)
public:
    // What the composition root is given from outside: the application's configuration and
    // where its user defaults live (empty: the user's settings file).
    struct Environment
    {
        ApplicationInfo info = ApplicationInfo::forRunningProgram();
        QString userDefaultsPath;
    };

    // Builds every application-wide service once, in a fixed order. Starts nothing: no loop,
    // socket or network call runs until the start-up bootstrap.
    static std::unique_ptr<AppContext> makeDefault(Environment environment);
    static std::unique_ptr<AppContext> makeDefault();
    ~AppContext() override;

    // The services in the order they were built.
    const QStringList &builtServices() const { return m_built; }

    TallowinKit::Clock &clock() { return *m_clock; }
    TallowinKit::Sleeper &sleeper() { return *m_clock; }
    UserDefaults &defaults() { return *m_defaults; }
    const ApplicationInfo &info() const { return m_info; }
    StableDeviceID &deviceID() { return *m_deviceID; }
    ShellNotificationHub &notificationHub() { return *m_hub; }
    RoomOpenQuestions &roomOpenQuestions() { return m_roomOpenQuestions; }
    AppShellHooks &shellHooks() { return m_hooks; }

    AuthenticationProvider &authProvider() { return *m_authProvider; }
    const KeychainTokenStore &tokenStore() const { return *m_tokenStore; }
    SessionController &session() { return *m_session; }
    // The one API client of every application-wide service.
    APIClient &api();
    const URLSessionAPIClient &apiClient() const { return *m_api; }
    WorkspaceSession &workspace() { return *m_workspace; }
    // Workspace credentials in the keyring scope this build uses.
    const CredentialBroker &credentials() const { return *m_credentials; }
    TerminalAttentionCenter &attention() { return *m_attention; }

    // The hosted sign-in service's publishable key; none selects the development provider.
    std::optional<QString> authPublishableKey() const;

    // The id of the selected workspace, none when nothing is selected.
    std::optional<QString> selectedWorkspaceId() const;

    // The per-workspace refresh the workspace bootstrap plugs in; empty until it exists. It is
    // given a copy of the selected workspace's record.
    using WorkspaceRefresh = std::function<QCoro::Task<>(WorkspaceDTO workspace)>;
    void setWorkspaceRefresh(WorkspaceRefresh refresh) { m_workspaceRefresh = std::move(refresh); }
    // Refreshes the selected workspace; callers for the same workspace share one run, another
    // workspace runs alongside. Returns at once when nothing is selected.
    QCoro::Task<> refresh();
    bool isRefreshing(const QString &workspaceId) const
    {
        return m_refreshes.isInFlight(workspaceId);
    }

    // The single-flight start-up bootstrap's guard (the windowing side owns the body).
    SingleFlight &bootstrapFlight() { return m_bootstrap; }

    QDateTime lastSyncedAt() const { return m_lastSyncedAt; }
    void setLastSyncedAt(const QDateTime &at);
    int focusSearchToken() const { return m_focusSearchToken; }
    void requestSearchFocus();

Q_SIGNALS:
    void lastSyncedAtChanged();
    void focusSearchTokenChanged();

private:
    explicit AppContext(Environment environment);
    void built(const QString &service) { m_built.append(service); }
    void buildSignIn();
    void buildCloudClient();

    // Declaration order is teardown order in reverse: a service goes before what it was given.
    ApplicationInfo m_info;
    QString m_defaultsPath;
    QStringList m_built;
    std::unique_ptr<TallowinKit::SystemClock> m_clock;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<StableDeviceID> m_deviceID;
    std::unique_ptr<ShellNotificationHub> m_hub;
    RoomOpenQuestions m_roomOpenQuestions;
    AppShellHooks m_hooks;
    Keyring m_keyring;
    std::unique_ptr<HostedAuthClient> m_hostedAuth;
    std::unique_ptr<AuthenticationProvider> m_authProvider;
    std::unique_ptr<KeychainTokenStore> m_tokenStore;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<URLSessionAPIClient> m_api;
    std::unique_ptr<WorkspaceSession> m_workspace;
    std::unique_ptr<CredentialBroker> m_credentials;
    std::unique_ptr<TerminalAttentionCenter> m_attention;
    WorkspaceRefresh m_workspaceRefresh;
    SingleFlight m_refreshes;
    SingleFlight m_bootstrap;
    QDateTime m_lastSyncedAt;
    int m_focusSearchToken = 0;
};
