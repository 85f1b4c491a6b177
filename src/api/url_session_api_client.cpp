/*
 * Sends API requests over the network manager and turns each reply into bytes or an APIError. send
 * and getData enter perform, which answers a 401 by refreshing the token and repeating once.
 * perform calls deliver, which resends keyed requests while no server answers, and deliver calls
 * transfer, which makes one network attempt. An Attempt passed down by pointer brings back the
 * status and the flags the two outer layers decide by. A shared cancellation token ends the waits
 * between resends when the client is destroyed or told to stop.
 */
#include "url_session_api_client.h"

#include "api_logging.h"
#include "foundation/app_paths.h"
#include "foundation/application_info.h"
#include "tallowin_kit/network_reply.h"
#include "tallowin_kit/url_encoding.h"
#include "tallowin_kit/write_retry.h"
#include "workspace_writes.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

using TallowinKit::abortReplyAfter;
using TallowinKit::OwnedNetworkReply;

using TallowinKit::Cancellation;
using TallowinKit::CancellationToken;

URLSessionAPIClient::URLSessionAPIClient(QUrl baseURL, QNetworkAccessManager &session,
                                         TokenProviding &tokens, TallowinKit::Sleeper &sleeper,
                                         std::optional<QHash<QByteArray, QByteArray>> devHeaders,
                                         std::chrono::milliseconds timeout)
    : m_baseURL(std::move(baseURL))
    , m_session(session)
    , m_tokens(tokens)
    , m_sleeper(sleeper)
    , m_devHeaders(std::move(devHeaders))
    , m_timeout(timeout)
{ }

// Wakes a deliver that is sleeping between resends. It holds its own reference to the token, sees
// the cancellation and returns without touching the client's members.
URLSessionAPIClient::~URLSessionAPIClient()
{
    m_end->cancel();
}

QCoro::Task<APIResult<QByteArray>> URLSessionAPIClient::send(APIRequest request)
{
    APIResult<QByteArray> outcome = co_await perform(std::move(request), true);
    co_return outcome;
}

QCoro::Task<APIResult<QByteArray>>
URLSessionAPIClient::getData(QString path, bool retryOnUnauthorized, CancellationToken cancellation)
{
    APIRequest request = APIRequest::get(std::move(path));
    request.retryOnUnauthorized = retryOnUnauthorized;
    request.cancellation = std::move(cancellation);
    APIResult<QByteArray> outcome = co_await perform(std::move(request), false);
    co_return outcome;
}

QCoro::Task<APIResult<QByteArray>> URLSessionAPIClient::perform(APIRequest request, bool typed)
{
    // One key for the write, its resends and its repeat after a refreshed token.
    if (typed && WorkspaceWrite::of(request.method, request.path)) {
        // A key the caller has set is kept, so the caller can repeat a write under its first key.
        // Otherwise one is made here, ahead of both deliveries, so that the repeat after a 401
        // carries the same key.
        if (request.idempotencyKey.isEmpty())
            request.idempotencyKey = TallowinKit::WriteRetry::newKey();
        request.headers.insert(QString::fromLatin1(TallowinKit::WriteRetry::keyHeader),
                               request.idempotencyKey);
    }
    Attempt attempt;
    APIResult<QByteArray> outcome = co_await deliver(request, typed, &attempt);
    if (attempt.status != 401 || !request.retryOnUnauthorized)
        co_return outcome;

    const TokenRefreshResult refresh = co_await m_tokens.refreshToken();
    switch (refresh.kind) {
    // A refresh that could not reach the server does not prove the session is over, so
    // handleUnauthorized is not called and the caller gets an offline error.
    case TokenRefreshResult::Kind::Unreachable:
        co_return APIError::offline();
    case TokenRefreshResult::Kind::NoToken:
        co_await m_tokens.handleUnauthorized();
        co_return APIError::unauthorized();
    case TokenRefreshResult::Kind::Refreshed:
        break;
    }
    // Sent once more with whatever token the source now holds; never refreshed again.
    request.retryOnUnauthorized = false;
    Attempt repeatedAttempt;
    APIResult<QByteArray> repeated = co_await deliver(request, typed, &repeatedAttempt);
    co_return repeated;
}

QCoro::Task<APIResult<QByteArray>> URLSessionAPIClient::deliver(APIRequest request, bool typed,
                                                                Attempt *attempt)
{
    // Read before the first wait: the client may go while a request is out, and the manager
    // going after it ends that request as cancelled.
    const TallowinKit::CancellationToken end = m_end;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    const std::chrono::milliseconds timeout = m_timeout;
    APIResult<QByteArray> outcome = co_await transfer(request, typed, attempt);
    // Just typed requests with an idempotency key go on to be resent; a read through getData gets
    // a single transfer.
    if (request.idempotencyKey.isEmpty() || !typed || end->isCancelled())
        co_return outcome;
    TallowinKit::WriteRetry retry(TallowinKit::WriteRetry::personsWindow);
    // A complete HTTP answer, even a 500, leaves foundNoServer unset and ends the loop. When the
    // retry grants no further wait, the last failure is returned.
    while (attempt->foundNoServer) {
        const std::optional<TallowinKit::Milliseconds> wait
            = retry.waitAfterFailure(attempt->timedOut ? timeout : TallowinKit::Milliseconds {0});
        if (!wait)
            break;
        qCInfo(lcApi) << "no server answered" << httpMethodName(request.method) << request.path
                      << "; sending it again in" << wait->count() << "ms";
        // The caller's cancellation and the cut-off both end the wait.
        const TallowinKit::CancellationToken stop = Cancellation::create();
        const int onEnd = end->onCancel([stop] { stop->cancel(); });
        const int onCancel
            = request.cancellation ? request.cancellation->onCancel([stop] { stop->cancel(); }) : 0;
        co_await sleeper.sleep(*wait, stop);
        // Taken off after each sleep; left on, the callbacks would pile up on the tokens with
        // every resend.
        end->removeCallback(onEnd);
        if (request.cancellation)
            request.cancellation->removeCallback(onCancel);
        // Must come before the next transfer, which uses the client's members: the cut-off may
        // mean that the client is gone.
        if (stop->isCancelled())
            co_return APIError::cancelled();
        *attempt = Attempt {};
        outcome = co_await transfer(request, typed, attempt);
    }
    co_return outcome;
}

// `typed`: the typed request sends its body, content type and extra headers; getData does not.
QCoro::Task<APIResult<QByteArray>> URLSessionAPIClient::transfer(APIRequest request, bool typed,
                                                                 Attempt *attempt)
{
    const QUrl reference(request.path, QUrl::StrictMode);
    if (!reference.isValid())
        co_return APIError::decoding();
    // Refused like an unreadable URL: an empty or dot-only segment would address another
    // resource once the server resolves it.
    if (!TallowinKit::isRoutablePath(request.path))
        co_return APIError::decoding();
    const QUrl url = m_baseURL.resolved(reference);
    // An empty base URL, which defaultBaseURL gives for an unusable setting, leaves the path
    // relative, so the request is refused here before anything is sent.
    if (!url.isValid() || url.isRelative())
        co_return APIError::decoding();

    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setTransferTimeout(0); // the injected sleeper times the request
    TallowinKit::refuseRedirects(networkRequest);
    if (typed)
        networkRequest.setRawHeader("Content-Type", request.contentType.toUtf8());

    // Development headers stand in for the bearer token; when they are set, the token source is
    // not asked.
    if (m_devHeaders) {
        for (auto it = m_devHeaders->cbegin(); it != m_devHeaders->cend(); ++it)
            networkRequest.setRawHeader(it.key(), it.value());
    } else {
        const std::optional<QString> token = co_await m_tokens.currentToken();
        if (token)
            networkRequest.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }
    if (typed) {
        // Set last, so a caller's header replaces an earlier one of the same name, such as
        // Content-Type. Authorization is skipped in any letter case, so that a caller cannot
        // replace the token.
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
            if (it.key().compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
                continue;
            networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
        }
    }

    // Tested after the wait for the token, during which the caller may have cancelled or
    // endRequests may have run.
    if (TallowinKit::isCancelled(request.cancellation) || m_ended)
        co_return APIError::cancelled();

    const QByteArray verb = typed ? httpMethodName(request.method) : QByteArrayLiteral("GET");
    OwnedNetworkReply reply(typed && request.body
                                ? m_session.sendCustomRequest(networkRequest, verb, *request.body)
                                : m_session.sendCustomRequest(networkRequest, verb));

    // The timer and the cancellation callback may fire once the reply is gone; the QPointer is
    // null by then.
    QPointer<QNetworkReply> guard(reply.get());
    const std::shared_ptr<TallowinKit::CollectedBody> collected
        = TallowinKit::collectBody(reply.get());
    auto timedOut = std::make_shared<bool>(false);
    CancellationToken stopTimer = Cancellation::create();
    abortReplyAfter(m_sleeper, m_timeout, stopTimer, guard, timedOut);
    int cancelCallback = 0;
    if (request.cancellation)
        cancelCallback = request.cancellation->onCancel([guard] {
            if (guard)
                guard->abort();
        });

    TallowinKit::ReplyEnd end(reply.get());
    const bool finished = co_await end;

    stopTimer->cancel();
    if (request.cancellation)
        request.cancellation->removeCallback(cancelCallback);
    if (!finished)
        co_return APIError::cancelled(); // the manager went with the reply

    // A reply cut short after its head, or timed out while its body came, is a failure
    // whatever status the head carried.
    if (*timedOut) {
        // A time-out counts as no server found, so a keyed write is sent again under the same key;
        // timedOut makes deliver report the whole timeout as time spent.
        attempt->timedOut = true;
        attempt->foundNoServer = true;
        co_return APIError::timedOut();
    }
    // foundNoServer stays unset here: a server did answer, so the request is not resent.
    if (collected->tooLarge)
        co_return APIError::tooLarge();
    if (const QNetworkReply::NetworkError ending
        = TallowinKit::endingError(reply.get(), *collected);
        TallowinKit::endedInTransportFailure(ending)) {
        attempt->foundNoServer = TallowinKit::WriteRetry::foundNoServer(ending, false);
        co_return APIError::fromTransport(ending);
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        if (reply->error() == QNetworkReply::NoError)
            co_return APIError::decoding(); // not an HTTP response
        attempt->foundNoServer = TallowinKit::WriteRetry::foundNoServer(reply->error(), false);
        co_return APIError::fromTransport(reply->error());
    }

    // Recorded before either return, because perform looks here for a 401.
    attempt->status = statusAttribute.toInt();
    QByteArray body = std::move(collected->bytes);
    // A 302 falls outside this range and becomes an error, as redirects are not followed.
    if (attempt->status >= 200 && attempt->status <= 299)
        co_return body;
    co_return APIError::fromStatus(attempt->status, Json::decodeBody<APIErrorBody>(body));
}

// m_ended is set first, so that a request resumed by the next two calls is refused before it is
// sent. Cancelling m_end ends the waits between resends, and the last call deals with the replies
// still out on the manager.
void URLSessionAPIClient::endRequests()
{
    m_ended = true;
    m_end->cancel();
    TallowinKit::endWaitingReplies(m_session);
}

QUrl URLSessionAPIClient::builtInBaseURL()
{
    return QUrl(QStringLiteral("https://api.tallowin.com"));
}

// Only a missing or blank setting gives the built-in address. One that is present but unusable,
// such as an ftp address or one without a host, gives an empty URL.
QUrl URLSessionAPIClient::defaultBaseURL(const ApplicationInfo &info)
{
    const std::optional<QString> configured = info.value(ApplicationInfo::apiBaseURLKey);
    if (!configured || configured->trimmed().isEmpty())
        return builtInBaseURL();
    const QUrl url(*configured, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty())
        return url;
    // Never the production address instead: a development token would go there.
    qCCritical(lcApi) << "TallowinAPIBaseURL" << *configured
                      << "is not an http(s) address with a host; no request will be sent";
    return QUrl();
}

std::optional<QString> URLSessionAPIClient::authPublishableKey(const ApplicationInfo &info)
{
    std::optional<QString> key = info.value(ApplicationInfo::clerkPublishableKeyKey);
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

// Creates the folder on the way, so that the file can be written on a first run.
QString URLSessionAPIClient::readCacheFilePath()
{
    const QString folder = AppPaths::applicationSupportDir();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("read-cache.json"));
}
