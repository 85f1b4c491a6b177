/*
 * Obtains API keys from the server, files them through the credential broker, and checks or
 * revokes stored ones. New keys are asked for through the API client, while checks and revocations
 * share sendWithKey, which sends the key itself and reduces the reply to a status or a transport
 * error. A workspace key passes provisionIfNeeded, which merges overlapping calls, before
 * provisionOnce does the work; a stored agent key is tested at the server first. The coroutines
 * use the client and the broker after suspending, so both must outlive the returned tasks.
 */
#include "setup_token_client.h"

#include "tallowin_kit/network_reply.h"
#include "tallowin_kit/url_encoding.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

using TallowinKit::abortReplyAfter;
using TallowinKit::OwnedNetworkReply;

using Json::ObjectReader;
using L = QLatin1String;
using TallowinKit::pathSegment;

QString provisionErrorDescription(const ProvisionError &error)
{
    if (const auto *api = std::get_if<APIError>(&error))
        return api->errorDescription();
    return std::get<BrokerError>(error).description();
}

std::optional<SetupTokenClient::ProvisionedCredential>
SetupTokenClient::ProvisionedCredential::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    // The values fill the struct by position, in the order its members are declared. All five are
    // QStrings, so swapping two here or in the struct would still compile and quietly put, say,
    // the key id where the API key belongs.
    ProvisionedCredential credential {
        r.required<QString>(L("api_key")), r.required<QString>(L("api_url")),
        r.required<QString>(L("workspace_id")), r.required<QString>(L("client")),
        r.required<QString>(L("key_id"))};
    return r.finish(std::move(credential));
}

std::optional<SetupTokenClient::AgentProvisionedKey>
SetupTokenClient::AgentProvisionedKey::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    // Filled by position as well. The reply carries no API URL, so provisionAgentKey completes the
    // stored record with the client's own base URL.
    AgentProvisionedKey key {r.required<QString>(L("api_key")), r.required<QString>(L("key_id")),
                             r.required<QString>(L("agent_id"))};
    return r.finish(std::move(key));
}

SetupTokenClient::SetupTokenClient(APIClient &api, QUrl apiBaseURL,
                                   std::function<QString()> deviceId,
                                   QNetworkAccessManager &network, const TallowinKit::Clock &clock,
                                   TallowinKit::Sleeper &sleeper)
    : m_api(api)
    , m_apiBaseURL(std::move(apiBaseURL))
    , m_deviceId(std::move(deviceId))
    , m_network(network)
    , m_clock(clock)
    , m_sleeper(sleeper)
{ }

QCoro::Task<std::optional<ProvisionError>>
SetupTokenClient::provisionIfNeeded(QString workspaceId, ClientID client,
                                    const CredentialBroker &broker)
{
    // The client is part of the key, so two tools in one workspace provision independently:
    // workspace w1 with clients a and b gives w1:a and w1:b.
    const QString key = workspaceId + QLatin1Char(':') + clientIDText(client);
    std::shared_ptr<std::optional<ProvisionError>> outcome = m_provisionOutcomes.value(key);
    // A joining caller must take the outcome object of the run under way, because that run writes
    // its result there and the joiner's own body is not run. With nothing in flight a new object
    // replaces the entry, so callers still reading an ended run's outcome keep theirs unchanged.
    if (!outcome || !m_provisions.isInFlight(key)) {
        outcome = std::make_shared<std::optional<ProvisionError>>();
        m_provisionOutcomes.insert(key, outcome);
    }
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    SingleFlight::Body body = [this, workspaceId, client, &broker, outcome]() -> QCoro::Task<> {
        *outcome = co_await provisionOnce(workspaceId, client, broker);
    };
    co_await m_provisions.run(key, std::move(body));
    // Each caller of a run gets here after it ends. The entry is removed only if it is still this
    // run's and nothing is in flight, since a caller that wakes late may find a newer run's entry,
    // which that run's joiners need.
    if (m_provisionOutcomes.value(key) == outcome && !m_provisions.isInFlight(key))
        m_provisionOutcomes.remove(key);
    // A copy of its own: every caller of the run returns the same outcome.
    std::optional<ProvisionError> shared = *outcome;
    co_return shared;
}

QCoro::Task<std::optional<ProvisionError>>
SetupTokenClient::provisionOnce(QString workspaceId, ClientID client,
                                const CredentialBroker &broker)
{
    const QString clientText = clientIDText(client);
    const CredentialLoad stored = broker.load(CredentialBroker::account(workspaceId, clientText));
    if (const auto *credential = std::get_if<WorkspaceCredential>(&stored);
        credential && credential->keyId)
        co_return std::nullopt; // reused untested
    // A failed read, or a record without a key id, counts as none.

    const APIResult<ProvisionedCredential> reply
        = co_await provisionWorkspaceKey(workspaceId, client);
    if (!reply)
        co_return ProvisionError(reply.error());
    WorkspaceCredential credential;
    credential.apiKey = reply->apiKey;
    credential.apiUrl = reply->apiUrl;
    credential.workspaceId = reply->workspaceId;
    credential.client = clientText;
    credential.keyId = reply->keyId;
    credential.createdAt = m_clock.now();
    if (std::optional<BrokerError> failure
        = broker.store(credential, CredentialBroker::account(reply->workspaceId, clientText)))
        co_return ProvisionError(*failure);
    co_return std::nullopt;
}

QCoro::Task<APIResult<SetupTokenClient::ProvisionedCredential>>
SetupTokenClient::provisionWorkspaceKey(QString workspaceId, ClientID client)
{
    const QJsonObject body {{QStringLiteral("client"), clientIDText(client)},
                            {QStringLiteral("device_id"), m_deviceId()}};
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post,
        QStringLiteral("/api/workspaces/%1/provision-key").arg(pathSegment(workspaceId)), body);
    APIResult<ProvisionedCredential> reply
        = co_await m_api.requestData<ProvisionedCredential>(request);
    co_return reply;
}

QCoro::Task<std::optional<ProvisionError>>
SetupTokenClient::provisionAgentKey(QString workspaceId, QString agentId, ClientID client,
                                    const CredentialBroker &broker)
{
    const QString clientText = clientIDText(client);
    const QString account = CredentialBroker::account(workspaceId, clientText, agentId);
    const CredentialLoad stored = broker.load(account);
    if (const auto *credential = std::get_if<WorkspaceCredential>(&stored)) {
        const std::optional<int> status = co_await verifyKey(*credential, workspaceId);
        // An empty status also differs from 401, so a check made offline keeps the key, just as
        // 200, 403 or 500 does.
        if (status != 401)
            co_return std::nullopt; // still works, or could not be checked: keep it
        // Removed before the new key is requested: if that request fails, the agent is left with
        // no record instead of a refused key, and the next call goes straight to the request.
        broker.removeAgentCredential(workspaceId, clientText, agentId); // a failure is ignored
    }

    const QJsonObject body {{QStringLiteral("device_id"), m_deviceId()}};
    // One arg call fills both placeholders in a single pass. With chained calls, an encoded slash
    // (%2F) in the workspace id would be read as the placeholder %2 followed by F.
    const APIRequest request
        = APIRequest::withJson(HTTPMethod::Post,
                               QStringLiteral("/api/workspaces/%1/agents/%2/provision-key")
                                   .arg(pathSegment(workspaceId), pathSegment(agentId)),
                               body);
    const APIResult<AgentProvisionedKey> reply
        = co_await m_api.requestData<AgentProvisionedKey>(request);
    if (!reply)
        co_return ProvisionError(reply.error());
    WorkspaceCredential credential;
    credential.apiKey = reply->apiKey;
    credential.apiUrl = m_apiBaseURL.toString(QUrl::FullyEncoded);
    credential.workspaceId = workspaceId;
    credential.client = clientText;
    credential.keyId = reply->keyId;
    credential.createdAt = m_clock.now();
    if (std::optional<BrokerError> failure = broker.store(credential, account))
        co_return ProvisionError(*failure);
    co_return std::nullopt;
}

std::optional<QUrl> SetupTokenClient::normalisedApiUrl(const QString &apiUrl)
{
    const QString text
        = apiUrl.startsWith(QLatin1String("http")) ? apiUrl : QStringLiteral("https://") + apiUrl;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Sets at most one of the outcome's two fields. Both stay empty when the reply ends with neither
// an error nor an HTTP status, so a missing transport error alone does not mean success.
QCoro::Task<SetupTokenClient::KeyRequestOutcome>
SetupTokenClient::sendWithKey(QUrl url, QByteArray method, QString apiKey)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(0); // timed by the sleeper
    TallowinKit::refuseRedirects(request);
    request.setRawHeader("x-api-key", apiKey.toUtf8());
    OwnedNetworkReply reply(m_network.sendCustomRequest(request, method));
    // Only the status is read: a body past a small cap ends the request.
    const std::shared_ptr<TallowinKit::CollectedBody> body
        = TallowinKit::collectBody(reply.get(), keyCheckBodyBytes);
    auto stop = TallowinKit::Cancellation::create();
    auto timedOut = std::make_shared<bool>(false);
    abortReplyAfter(m_sleeper, keyCheckTimeout, stop, QPointer<QNetworkReply>(reply.get()),
                    timedOut);
    TallowinKit::ReplyEnd end(reply.get());
    const bool finished = co_await end;
    stop->cancel();
    KeyRequestOutcome outcome;
    // The reply no longer exists here, so this must return before the code below reads it.
    if (!finished) { // the manager went with the reply
        outcome.transportError = QNetworkReply::OperationCanceledError;
        co_return outcome;
    }
    // A reply timed out, cut short or too long after its head gives no answer, whatever its
    // head said.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The order matters. A time-out and an oversized body both cut the request off, so they are
    // tested before the reply's own error, which would hide the real cause. A valid status is
    // tested before the last error check because Qt also sets an error for HTTP failures: a 401
    // must come out as status 401.
    if (*timedOut)
        outcome.transportError = QNetworkReply::TimeoutError;
    else if (body->tooLarge)
        outcome.transportError = QNetworkReply::UnknownContentError;
    else if (TallowinKit::endedInTransportFailure(reply->error()))
        outcome.transportError = reply->error();
    else if (status.isValid())
        outcome.status = status.toInt();
    else if (reply->error() != QNetworkReply::NoError)
        outcome.transportError = reply->error();
    co_return outcome;
}

// An empty result covers an unusable URL, an unroutable path, a time-out and a lost connection
// alike; provisionAgentKey keeps the key in all these cases.
QCoro::Task<std::optional<int>> SetupTokenClient::verifyKey(WorkspaceCredential credential,
                                                            QString workspaceId)
{
    const std::optional<QUrl> base = normalisedApiUrl(credential.apiUrl);
    if (!base)
        co_return std::nullopt;
    const QString path
        = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects?limit=1");
    if (!TallowinKit::isRoutablePath(path))
        co_return std::nullopt;
    const QUrl url = base->resolved(QUrl(path, QUrl::StrictMode));
    if (!url.isValid())
        co_return std::nullopt;
    const KeyRequestOutcome outcome
        = co_await sendWithKey(url, QByteArrayLiteral("GET"), credential.apiKey);
    co_return outcome.status;
}

QCoro::Task<APIResult<void>> SetupTokenClient::revokeLegacyKey(WorkspaceCredential credential)
{
    // The same scheme rule as verifyKey: a scheme-less URL would otherwise never resolve.
    const std::optional<QUrl> base = normalisedApiUrl(credential.apiUrl);
    if (!base)
        co_return APIError::decoding();
    // The path starts with a slash, so it replaces any path in the stored URL: a base ending in
    // /v1 still leads to /api/api-keys/self/revoke.
    const QUrl url = base->resolved(QUrl(QStringLiteral("/api/api-keys/self/revoke")));
    const KeyRequestOutcome outcome
        = co_await sendWithKey(url, QByteArrayLiteral("POST"), credential.apiKey);
    if (outcome.transportError)
        co_return APIError::fromTransport(*outcome.transportError);
    if (outcome.status && *outcome.status >= 200 && *outcome.status <= 299)
        co_return APIResult<void>();
    // Refused as unknown or revoked: the key no longer works anywhere.
    if (outcome.status == 401)
        co_return APIError::unauthorized();
    // Reached by the remaining statuses, such as 404 or 500, and by a reply that gave neither a
    // status nor a transport error.
    co_return APIError::server(QStringLiteral("credential_revoke_failed"),
                               QStringLiteral("Could not retire legacy credential."),
                               QStringLiteral("migration"));
}
