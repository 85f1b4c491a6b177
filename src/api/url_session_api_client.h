#pragma once

#include "api_client.h"
#include "tallowin_kit/clock.h"
#include "token_providing.h"

#include <QHash>
#include <QUrl>

#include <chrono>
#include <optional>

class ApplicationInfo;
class QNetworkAccessManager;

// The HTTP client of the cloud API. Immutable after construction but for a quit's cut-off; any
// task may call it at once. A workspace write (WorkspaceWrite) carries its "Idempotency-Key", and
// one that found no server goes again under it on the injected sleeper for a while
// (TallowinKit::WriteRetry, a person's window of two minutes) before it fails as its last attempt
// did.
class URLSessionAPIClient final : public APIClient
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout {30'000};

    // `session`, `tokens` and `sleeper` must outlive the client. With `devHeaders` present those
    // headers replace the token lookup (the refresh after a 401 still asks `tokens`).
    URLSessionAPIClient(QUrl baseURL, QNetworkAccessManager &session, TokenProviding &tokens,
                        TallowinKit::Sleeper &sleeper,
                        std::optional<QHash<QByteArray, QByteArray>> devHeaders = std::nullopt,
                        std::chrono::milliseconds timeout = defaultTimeout);
    ~URLSessionAPIClient() override;
    URLSessionAPIClient(const URLSessionAPIClient &) = delete;
    URLSessionAPIClient &operator=(const URLSessionAPIClient &) = delete;

    QCoro::Task<APIResult<QByteArray>> send(APIRequest request) override;
    QCoro::Task<APIResult<QByteArray>> getData(QString path, bool retryOnUnauthorized = true,
                                               TallowinKit::CancellationToken cancellation
                                               = {}) override;

    const QUrl &baseURL() const { return m_baseURL; }

    // A quit's cut-off: every request still waiting on the session (or to be sent again) ends as
    // cancelled, and a request sent from now on ends so at once, so no caller waits on a peer any
    // longer.
    void endRequests();

    // The API root: the built-in one when `TallowinAPIBaseURL` is unset, the setting when it is
    // an http(s) URL with a host, and else an empty URL (logged), with which no request is sent.
    static QUrl defaultBaseURL(const ApplicationInfo &info);
    static QUrl builtInBaseURL();
    // The hosted-authentication key as stored, when it is not empty.
    static std::optional<QString> authPublishableKey(const ApplicationInfo &info);
    // "read-cache.json" in the application's data folder (created on the way).
    static QString readCacheFilePath();

private:
    // How one attempt ended, beside its result.
    struct Attempt
    {
        int status = 0; // the HTTP status of a whole reply
        bool foundNoServer = false; // TallowinKit::WriteRetry::foundNoServer
        bool timedOut = false;
    };
    QCoro::Task<APIResult<QByteArray>> perform(APIRequest request, bool typed);
    // One attempt, and for a workspace write the resends while it finds no server.
    QCoro::Task<APIResult<QByteArray>> deliver(APIRequest request, bool typed, Attempt *attempt);
    QCoro::Task<APIResult<QByteArray>> transfer(APIRequest request, bool typed, Attempt *attempt);

    const QUrl m_baseURL;
    QNetworkAccessManager &m_session;
    TokenProviding &m_tokens;
    TallowinKit::Sleeper &m_sleeper;
    const std::optional<QHash<QByteArray, QByteArray>> m_devHeaders;
    const std::chrono::milliseconds m_timeout;
    bool m_ended = false;
    // Cancelled by the cut-off and as the client goes: a wait before a resend ends with it.
    const TallowinKit::CancellationToken m_end = TallowinKit::Cancellation::create();
};
