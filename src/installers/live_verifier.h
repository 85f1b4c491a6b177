#pragma once

#include "api/api_client.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <memory>

// The outcome of one live check of a tool's MCP path.
struct VerificationResult
{
    bool readOK = false;
    bool writeOK = false;
    bool cleanupOK = false;
    QString summary; // "ok", "cleanup=failed", or one "read=..." / "write=..." word
    bool unauthorized = false; // the read probe's key was refused

    bool operator==(const VerificationResult &) const = default;
};

// A live check of a workspace. Never fails: every failure is in the result.
class OnboardingVerifier
{
public:
    virtual ~OnboardingVerifier() = default;
    virtual QCoro::Task<VerificationResult> verify(QString workspaceId) = 0;
};

// Proves against the cloud that a key can read the workspace's objects, create one and delete
// what it created. Every probe goes through `mcpClient`, whose base address and key decide what
// is tested. Keeps no state; the client is held for the whole run of each check.
class OnboardingLiveVerifier final : public OnboardingVerifier
{
public:
    // The delete reply's data; its value is not used.
    struct Deleted
    {
        bool deleted = false;
        static std::optional<Deleted> fromJson(const QJsonValue &value);
    };

    explicit OnboardingLiveVerifier(std::shared_ptr<APIClient> mcpClient);

    QCoro::Task<VerificationResult> verify(QString workspaceId) override;

    // The object the write probe creates: typed so the memory screens hide it, and marked as
    // safe to delete should the clean-up fail.
    static QJsonObject probeObject();
    static inline const QString probeType = QStringLiteral("tallowin.connection_check");

private:
    std::shared_ptr<APIClient> m_mcpClient;
};

// The short word of an error in a check's summary: "unauthorized:<request id>",
// "forbidden:<code>:<request id>", "not_found:<request id>", "rate_limited:<request id>",
// "server:<code>:<request id>" (never the message), "offline", "decoding", "cancelled".
QString verificationErrorWord(const APIError &error);

// An API client that signs every request with one tool's workspace key, never the person's
// session: a refused key stays refused (no refresh, nobody signed out).
class ToolKeyAPIClient final : public APIClient
{
public:
    // `session` and `sleeper` must outlive the client.
    ToolKeyAPIClient(QUrl baseURL, QString apiKey, QNetworkAccessManager &session,
                     TallowinKit::Sleeper &sleeper);

    QCoro::Task<APIResult<QByteArray>> send(APIRequest request) override;
    QCoro::Task<APIResult<QByteArray>> getData(QString path, bool retryOnUnauthorized = true,
                                               TallowinKit::CancellationToken cancellation
                                               = {}) override;

private:
    StaticTokenProvider m_tokens;
    URLSessionAPIClient m_client;
};
