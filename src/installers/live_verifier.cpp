/*
 * Checks a workspace key by using it: lists one object, creates a marked probe object, then
 * deletes it, and folds the outcome into flags and a short summary. Each step runs only if the one
 * before succeeded, so the flags turn true in the order read, write, clean-up. The key tested is
 * that of the client passed in; `ToolKeyAPIClient` is such a client, built around one fixed key
 * and forwarding its calls to an inner client.
 */
#include "live_verifier.h"

#include "memory/memory_records.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonDocument>

namespace {

// The id is encoded as one path segment, so a slash inside it cannot add a level to the path. An
// id of "ws1" gives "/api/workspaces/ws1/objects".
QString probeObjectsPath(const QString &workspaceId)
{
    return QStringLiteral("/api/workspaces/") + TallowinKit::pathSegment(workspaceId)
        + QStringLiteral("/objects");
}

VerificationResult verificationResult(bool readOK, bool writeOK, bool cleanupOK, QString summary,
                                      bool unauthorized = false)
{
    return {readOK, writeOK, cleanupOK, std::move(summary), unauthorized};
}

} // namespace

// Only the reply's shape matters to `verify`: a well-formed reply counts as a clean-up whatever
// the value of `deleted`.
std::optional<OnboardingLiveVerifier::Deleted>
OnboardingLiveVerifier::Deleted::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    Deleted deleted {json.required<bool>(QLatin1String("deleted"))};
    return json.finish(deleted);
}

OnboardingLiveVerifier::OnboardingLiveVerifier(std::shared_ptr<APIClient> mcpClient)
    : m_mcpClient(std::move(mcpClient))
{ }

QJsonObject OnboardingLiveVerifier::probeObject()
{
    return {
        {QStringLiteral("type"), probeType},
        {QStringLiteral("title"), QStringLiteral("Tallowin connection check (safe to delete)")},
        {QStringLiteral("content"),
         QJsonObject {
             {QStringLiteral("body"),
              QStringLiteral("Created by Tallowin onboarding to verify the MCP write path.")}}},
        {QStringLiteral("metadata"),
         QJsonObject {{QStringLiteral("source"), QStringLiteral("onboarding-verification")},
                      {QStringLiteral("ephemeral"), true}}},
    };
}

QCoro::Task<VerificationResult> OnboardingLiveVerifier::verify(QString workspaceId)
{
    // The check may outlive the verifier; the client stays with the run.
    const std::shared_ptr<APIClient> client = m_mcpClient;
    const QString objects = probeObjectsPath(workspaceId);

    // Whether the key reads the workspace, not what its objects hold: the page's one object is
    // read as any object, so one the program could not show still answers the check.
    const APIRequest probe = APIRequest::get(objects + QStringLiteral("?limit=1"));
    APIResult<QList<QJsonObject>> read = co_await client->requestData<QList<QJsonObject>>(probe);
    if (!read) {
        // This is the one result that can set `unauthorized`.
        // `LiveSourcesService::verifyConnection` replaces the stored key on that flag, so a key
        // refused later, at the write, shows only in the summary.
        co_return verificationResult(false, false, false,
                                     QStringLiteral("read=") + verificationErrorWord(read.error()),
                                     read.error().kind() == APIError::Kind::Unauthorized);
    }

    APIRequest write;
    write.method = HTTPMethod::Post;
    write.path = objects;
    write.body = QJsonDocument(probeObject()).toJson(QJsonDocument::Compact);
    APIResult<MemoryObjectDTO> created = co_await client->requestData<MemoryObjectDTO>(write);
    // Without a created object there is no id to address the delete to, so the check ends here
    // with only the read marked as working.
    if (!created)
        co_return verificationResult(
            true, false, false, QStringLiteral("write=") + verificationErrorWord(created.error()));

    APIRequest cleanup;
    cleanup.method = HTTPMethod::Delete;
    cleanup.path = objects + QLatin1Char('/') + TallowinKit::pathSegment(created->id);
    APIResult<Deleted> deleted = co_await client->requestData<Deleted>(cleanup);
    // A failed clean-up leaves the read and write flags true, since the key has already proved
    // both; a caller that looks at those two still sees a working connection.
    if (!deleted)
        co_return verificationResult(true, true, false, QStringLiteral("cleanup=failed"));
    co_return verificationResult(true, true, true, QStringLiteral("ok"));
}

QString verificationErrorWord(const APIError &error)
{
    // The request id is kept so that a failure can be matched to one request. A forbidden error
    // with code "c1" and request id "r7" gives "forbidden:c1:r7". The switch has no default, so a
    // compiler can warn when a new kind is added; the return after it covers values outside the
    // enum.
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("unauthorized:") + error.requestId();
    case APIError::Kind::Forbidden:
        return QStringLiteral("forbidden:") + error.code() + QLatin1Char(':') + error.requestId();
    case APIError::Kind::NotFound:
        return QStringLiteral("not_found:") + error.requestId();
    case APIError::Kind::RateLimited:
        return QStringLiteral("rate_limited:") + error.requestId();
    case APIError::Kind::Server:
        return QStringLiteral("server:") + error.code() + QLatin1Char(':') + error.requestId();
    case APIError::Kind::Offline:
        return QStringLiteral("offline");
    case APIError::Kind::Decoding:
        return QStringLiteral("decoding");
    case APIError::Kind::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QStringLiteral("unknown");
}

// `m_tokens` must stay declared before `m_client`, whose constructor is given it.
ToolKeyAPIClient::ToolKeyAPIClient(QUrl baseURL, QString apiKey, QNetworkAccessManager &session,
                                   TallowinKit::Sleeper &sleeper)
    : m_tokens(std::move(apiKey))
    , m_client(std::move(baseURL), session, m_tokens, sleeper)
{ }

QCoro::Task<APIResult<QByteArray>> ToolKeyAPIClient::send(APIRequest request)
{
    return m_client.send(std::move(request));
}

QCoro::Task<APIResult<QByteArray>>
ToolKeyAPIClient::getData(QString path, bool retryOnUnauthorized,
                          TallowinKit::CancellationToken cancellation)
{
    return m_client.getData(std::move(path), retryOnUnauthorized, std::move(cancellation));
}
