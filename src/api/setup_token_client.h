#pragma once

#include "api/client_id.h"
#include "api/credentials/broker_error.h"
#include "api/credentials/credential_broker.h"
#include "api/credentials/workspace_credential.h"
#include "api_client.h"
#include "foundation/single_flight.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;

// Why provisioning failed: the request, or storing the key.
using ProvisionError = std::variant<APIError, BrokerError>;
QString provisionErrorDescription(const ProvisionError &error);

// Obtains workspace API keys for AI tools and agents and keeps them in the keyring through the
// credential broker, where the helper program finds them. Holds no state of its own but the
// provisions in flight: `provisionIfNeeded` is single-flight per workspace and client, so
// overlapping callers send one request and share its outcome. A key's check and revocation go
// out on a request of their own with the key as `x-api-key` to the credential's own `apiUrl`
// ("https://" added when it has no scheme), and read only the status.
class SetupTokenClient
{
public:
    static constexpr std::chrono::milliseconds keyCheckTimeout {60'000};
    // The most of a key check's or revocation's reply body taken in; neither reads it.
    static constexpr qint64 keyCheckBodyBytes = 1024 * 1024;

    struct ProvisionedCredential
    {
        QString apiKey;
        QString apiUrl;
        QString workspaceId;
        QString client;
        QString keyId;
        static std::optional<ProvisionedCredential> fromJson(const QJsonValue &value);
    };
    struct AgentProvisionedKey
    {
        QString apiKey;
        QString keyId;
        QString agentId;
        static std::optional<AgentProvisionedKey> fromJson(const QJsonValue &value);
    };

    // `api` carries the user's session; `apiBaseURL` is its base URL (stored with per-agent
    // keys); `deviceId` gives this computer's stable id; `network` and `sleeper` serve the
    // key check and revocation, which go out with the key itself and not through `api`.
    SetupTokenClient(APIClient &api, QUrl apiBaseURL, std::function<QString()> deviceId,
                     QNetworkAccessManager &network, const TallowinKit::Clock &clock,
                     TallowinKit::Sleeper &sleeper);

    // Makes sure the tool has a workspace key; a stored one with a key id is kept untested. A
    // call while one for the same workspace and client runs joins it and shares its outcome, so
    // overlapping callers never leave the server a key nobody holds. Main thread.
    QCoro::Task<std::optional<ProvisionError>>
    provisionIfNeeded(QString workspaceId, ClientID client, const CredentialBroker &broker);
    QCoro::Task<APIResult<ProvisionedCredential>> provisionWorkspaceKey(QString workspaceId,
                                                                        ClientID client);
    // Makes sure the agent has a working key; a stored one is replaced only when the API answers
    // its check with 401. `agentId` is trimmed and not empty.
    QCoro::Task<std::optional<ProvisionError>> provisionAgentKey(QString workspaceId,
                                                                 QString agentId, ClientID client,
                                                                 const CredentialBroker &broker);
    // The status the API answers the credential's key with; none when no HTTP answer came.
    QCoro::Task<std::optional<int>> verifyKey(WorkspaceCredential credential, QString workspaceId);
    // Retires the credential's key at the server.
    QCoro::Task<APIResult<void>> revokeLegacyKey(WorkspaceCredential credential);

    // The credential's API URL with "https://" put in front when it does not begin with "http".
    static std::optional<QUrl> normalisedApiUrl(const QString &apiUrl);

private:
    QCoro::Task<std::optional<ProvisionError>> provisionOnce(QString workspaceId, ClientID client,
                                                             const CredentialBroker &broker);

    struct KeyRequestOutcome
    {
        std::optional<int> status;
        std::optional<QNetworkReply::NetworkError> transportError;
    };
    QCoro::Task<KeyRequestOutcome> sendWithKey(QUrl url, QByteArray method, QString apiKey);

    APIClient &m_api;
    QUrl m_apiBaseURL;
    std::function<QString()> m_deviceId;
    QNetworkAccessManager &m_network;
    const TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    // Provisionings in flight by "<workspace>:<client>", and the outcome each run leaves.
    SingleFlight m_provisions;
    QHash<QString, std::shared_ptr<std::optional<ProvisionError>>> m_provisionOutcomes;
};
