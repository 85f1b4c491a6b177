#pragma once

#include "foundation/hook.h"
#include "installers/helper_deployment.h"
#include "installers/sources/sources_service.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <functional>

class APIClient;
class CredentialBroker;
class QNetworkAccessManager;
class SetupTokenClient;
struct OnboardingLiveInstallerEngine;

// The sources service over the program's installer engine, helper deployment, keyring
// credentials, setup-token client and API client. Reads the selected workspace on every call.
class LiveSourcesService final : public SourcesService
{
public:
    // A verification's failure when the tool's credential is not in the keyring.
    static inline const QString credentialNotStored = QStringLiteral(
        "MCP credential not in keyring — choose Connect or Verify in Settings → Connections");

    struct Reach
    {
        const OnboardingLiveInstallerEngine &engine;
        const HelperDeployment &helper;
        const CredentialBroker &broker;
        SetupTokenClient &setupTokens;
        // The person's authenticated client.
        APIClient &api;
        // Serve the live check, which signs with the tool's own key.
        QNetworkAccessManager &network;
        TallowinKit::Sleeper &sleeper;
        const TallowinKit::Clock &clock;
        std::function<std::optional<QString>()> workspaceId;
        QString home;
        // What the last keyring read found of the workspace's credentials (never blocks), and
        // the call that reads them again after a change.
        std::function<bool(const QString &workspaceId, ClientID client)> storedCredential;
        std::function<void(const QString &workspaceId)> credentialsChanged;
        // Deploys the helper off the main thread (none: `helper`'s own deployment).
        std::function<QCoro::Task<HelperDeployResult>()> deploy;
        // Whether the readiness store finds the tool's command-line program now (its command
        // on the login shell's PATH, or its own files); by default it finds none.
        Hook<bool(ClientID client)> cliFound;
    };

    explicit LiveSourcesService(Reach reach);
    ~LiveSourcesService() override;

    QCoro::Task<ClientInstallStatus> configurationStatus(ClientID client) override;
    std::optional<QString> detectedInstallPath(ClientID client) const override;
    bool hasCredential(ClientID client) const override;
    QCoro::Task<SourcesResult<ConfigPlan>> repairPlan(ClientID client) override;
    QCoro::Task<SourcesResult<ConfigPlan>> disconnectPlan(ClientID client) override;
    QCoro::Task<std::optional<SourcesError>> applyPlan(ConfigPlan plan) override;
    QCoro::Task<std::optional<SourcesError>> provisionCredential(ClientID client) override;
    QCoro::Task<SourceVerification> verifyConnection(ClientID client) override;
    QCoro::Task<std::optional<SourcesError>> revokeCredential(QString workspaceId,
                                                              ClientID client) override;
    QCoro::Task<APIResult<QList<WorkspaceSourceActivityDTO>>>
    sourceActivity(QString workspaceId) override;
    std::optional<QString> helperVersion() const override;
    QCoro::Task<std::optional<SourcesError>> provisionAgentCredential(ClientID client,
                                                                      QString agentId) override;
    QCoro::Task<std::optional<SourcesError>> ensureClientCredentials() override;

private:
    struct Probe
    {
        bool passed = false;
        bool unauthorized = false;
        QString summary;
    };
    // Checks the stored credential live as the helper would use it; a load failure is the error.
    QCoro::Task<std::variant<Probe, SourcesError>> probeConnection(QString workspaceId,
                                                                   ClientID client);
    // Whether the tool's credential is in the keyring now (read off the main thread).
    QCoro::Task<bool> credentialStored(QString workspaceId, ClientID client);
    InstallPlanContext context(const std::optional<QString> &workspaceId) const;
    void credentialsChanged(const QString &workspaceId) const;

    Reach m_reach;
    // Cancelled when the service goes: a call suspended on work off the main thread then ends at
    // its next step instead of reading the gone service.
    TallowinKit::CancellationToken m_lifetime = TallowinKit::Cancellation::create();
};
