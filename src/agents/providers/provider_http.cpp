/*
 * Runs one HTTP request as a coroutine and reduces its end to a reply, a transport error or the
 * caller's cancellation. send() and sendReadingLines() share doSend(), which connects the reply's
 * signals, either collects the body or cuts it into lines, and then waits in awaitFinished(). A
 * shared Watch carries the time of the last activity and the flags that say who aborted; doSend()
 * reads them after the wait, before it looks at the network's own error. The ProviderOutcomes
 * functions turn an outcome into the results and errors that providers report.
 */
#include "agents/providers/provider_http.h"

#include "tallowin_kit/network_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>

#include <cmath>

namespace {

using TallowinKit::Cancellation;
using TallowinKit::CancellationToken;
using TallowinKit::Milliseconds;

// Who ended a reply early, so a time-out and a cancel are told apart by the aborter, never by
// the network layer's error code (both are OperationCanceledError).
struct Watch : ProviderHttp::IdleWatch
{
    bool cancelled = false;
    // An intended end: doSend() still answers with the status received, although the reply was
    // aborted.
    bool stoppedByReader = false;
    // Set when an unfinished line outgrows its limit; the outcome is then TransportError::Other.
    bool tooLarge = false;
};

// Sleeps until the deadline known now, then computes it again, so activity needs no timer restart.
// With a time-out of 30 s and the last byte at 20 s, it wakes at 30 s, finds 20 + 30 - 30 = 20 s
// still due, sleeps again, and aborts at 50 s. It shares ownership of the watch but holds the
// clock and sleeper by reference, so those two must outlive it.
QCoro::Task<> abortWhenIdle(ProviderTime time, std::chrono::milliseconds timeout,
                            CancellationToken stop, QPointer<QNetworkReply> reply,
                            std::shared_ptr<ProviderHttp::IdleWatch> watch)
{
    while (true) {
        const Milliseconds due = watch->lastActivity + timeout - time.clock.monotonicNow();
        if (due <= Milliseconds(0)) {
            // The pointer is null once the reply is deleted, and a finished reply must not be
            // marked as timed out.
            if (reply && reply->isRunning()) {
                // Set before abort(), which emits finished() and can let the waiting code go on to
                // read the flag.
                watch->timedOut = true;
                reply->abort();
            }
            co_return;
        }
        if (!co_await time.sleeper.sleep(due, stop))
            co_return;
    }
}

TransportError transportError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return TransportError::CannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return TransportError::CannotFindHost;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return TransportError::NotConnectedToInternet;
    case QNetworkReply::RemoteHostClosedError:
        return TransportError::NetworkConnectionLost;
    case QNetworkReply::TimeoutError:
        return TransportError::TimedOut;
    // doSend() returns earlier for the caller's cancel, the idle time-out and an oversized body,
    // so a cancellation that reaches this point is none of those.
    case QNetworkReply::OperationCanceledError:
        return TransportError::Cancelled;
    default:
        return TransportError::Other;
    }
}

} // namespace

ProviderHttp::ProviderHttp(ProviderTime time)
    : m_time(time)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // The manager takes ownership of the jar and deletes it with itself.
    m_network->setCookieJar(new QNetworkCookieJar(m_network.get()));
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCache(nullptr);
}

ProviderHttp::~ProviderHttp()
{
    // Its waiting requests end as cancelled while their callers are still whole.
    TallowinKit::endWaitingReplies(*m_network);
}

// Ends in one of four ways: the reply finishes, the idle watch aborts it, the cancel callback
// aborts it, or the reply is deleted. The cancel and the deletion give true; a time-out gives
// false and shows in `watch->timedOut`, so callers have to check both.
QCoro::Task<bool> ProviderHttp::awaitFinished(ProviderTime time, std::chrono::milliseconds timeout,
                                              QPointer<QNetworkReply> reply,
                                              std::shared_ptr<IdleWatch> watch,
                                              InferenceProvider::Cancel cancel)
{
    const CancellationToken stopWatch = Cancellation::create();
    // Deliberately not awaited: a QCoro task starts at the call and runs on by itself beside the
    // wait below. Without a positive time-out no watch is started.
    if (timeout > std::chrono::milliseconds(0))
        abortWhenIdle(time, timeout, stopWatch, reply, watch);
    auto cancelled = std::make_shared<bool>(false);
    const int cancelId = cancel ? cancel->onCancel([reply, cancelled] {
        *cancelled = true;
        if (reply)
            reply->abort();
    })
                                : 0;
    // A reply that has already finished will not emit finished() again, so waiting for it here
    // would never end.
    if (reply && reply->isRunning()) {
        // A reply deleted with its manager ends the wait at once, as cancelled: its answer can
        // no longer come, and the caller must not read it.
        TallowinKit::ReplyEnd end(reply.data());
        if (!co_await end)
            *cancelled = true;
    }
    // Stops the idle watch now that the wait is over; otherwise it would sleep on until its
    // deadline.
    stopWatch->cancel();
    // The caller's token may outlive this request and serve others, so the callback is taken off
    // it.
    if (cancel)
        cancel->removeCallback(cancelId);
    co_return *cancelled;
}

QUrl ProviderHttp::appending(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString joined = base.path();
    // One slash is added where it is lacking: "/api" and "/api/" both give "/api/v1/models", and
    // an empty base path gives "/v1/models".
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    joined += path;
    url.setPath(joined);
    return url;
}

QCoro::Task<ProviderHttp::Outcome> ProviderHttp::send(Request request,
                                                      InferenceProvider::Cancel cancel)
{
    // An empty reader makes doSend() collect the body whole.
    return doSend(std::move(request), std::move(cancel), LineReader());
}

QCoro::Task<ProviderHttp::Outcome> ProviderHttp::sendReadingLines(Request request,
                                                                  InferenceProvider::Cancel cancel,
                                                                  LineReader readLines)
{
    return doSend(std::move(request), std::move(cancel), std::move(readLines));
}

QCoro::Task<ProviderHttp::Outcome>
ProviderHttp::doSend(Request request, InferenceProvider::Cancel cancel, LineReader readLines)
{
    // Checked before anything is created, so an already cancelled request never reaches the
    // network.
    if (TallowinKit::isCancelled(cancel))
        co_return TaskCancelled {};
    QNetworkRequest wire(request.url);
    wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    wire.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    wire.setTransferTimeout(0); // the idle watch times the request
    TallowinKit::refuseRedirects(wire);
    for (const auto &[name, value] : request.headers)
        wire.setRawHeader(name, value);
    // A body that is present but empty still goes out as a body; only an absent one selects the
    // call without it.
    QNetworkReply *reply = request.body
        ? m_network->sendCustomRequest(wire, request.method, *request.body)
        : m_network->sendCustomRequest(wire, request.method);
    const TallowinKit::OwnedNetworkReply owned(reply);
    const QPointer<QNetworkReply> guard(reply);
    auto watch = std::make_shared<Watch>();
    // Starts the idle time at the sending, so a server that never answers times out too.
    watch->lastActivity = m_time.clock.monotonicNow();
    const ProviderTime time = m_time;
    // Upload progress and arriving headers count as activity as well as body bytes, so a long
    // upload is not cut off while it moves.
    const auto stamp = [watch, time] { watch->lastActivity = time.clock.monotonicNow(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, stamp);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, stamp);
    QObject::connect(reply, &QIODevice::readyRead, reply, stamp);

    std::shared_ptr<TallowinKit::CollectedBody> collected;
    if (readLines) {
        auto pending = std::make_shared<QByteArray>();
        const auto take = [reply, readLines, pending, watch] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The body of an error status is drained and dropped, so the reader never sees, say, a
            // 404 page as lines.
            if (watch->stoppedByReader || status < 200 || status > 299) {
                reply->readAll();
                return;
            }
            *pending += reply->readAll();
            qsizetype start = 0;
            qsizetype end = 0;
            // Lines may be split across arrivals: "data: 1\nda" delivers "data: 1" and keeps "da"
            // until the rest comes.
            while ((end = pending->indexOf('\n', start)) >= 0) {
                const QByteArray line = pending->mid(start, end - start);
                start = end + 1;
                if (!readLines(line)) {
                    // Set before abort(), whose finished() signal runs `take` again; the flag
                    // sends that call to the draining branch, so the reader is not called after it
                    // said stop.
                    watch->stoppedByReader = true;
                    pending->clear();
                    reply->abort();
                    return;
                }
            }
            pending->remove(0, start);
            // Measured after the complete lines are removed, so the limit applies to one
            // unfinished line and not to the whole stream.
            if (pending->size() > TallowinKit::InputLimits::maxEventLineBytes) {
                watch->tooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QIODevice::readyRead, reply, take);
        // The last line may come without a line feed.
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [reply, readLines, pending, watch, take] {
                             // Takes the bytes still unread first; after "a\nb" the loop delivers
                             // "a" and the rest, "b", goes to the reader here. Its answer is
                             // ignored because nothing is left to stop.
                             take();
                             if (!watch->stoppedByReader && !watch->tooLarge && !pending->isEmpty())
                                 readLines(*pending);
                         });
    } else {
        collected = TallowinKit::collectBody(reply);
    }

    watch->cancelled = co_await awaitFinished(m_time, request.timeout, guard, watch, cancel);

    // Must come before any use of `reply`: a reply deleted during the wait is reported as
    // cancelled, and the pointer would then dangle.
    if (watch->cancelled)
        co_return TaskCancelled {};
    if (watch->timedOut)
        co_return TransportError::TimedOut;
    if ((collected && collected->tooLarge) || watch->tooLarge)
        co_return TransportError::Other;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError ending
        = collected ? TallowinKit::endingError(reply, *collected) : reply->error();
    // Qt reports statuses such as 404 as errors too, so an error alone does not rule out a reply.
    // A stop by the reader leaves a cancellation error behind, yet counts as a reply. An ending
    // that counts as a transport failure loses its reply even if a status had arrived.
    if (status.isValid()
        && (watch->stoppedByReader || !TallowinKit::endedInTransportFailure(ending)))
        co_return Reply {status.toInt(), collected ? std::move(collected->bytes) : QByteArray()};
    co_return transportError(ending);
}

namespace ProviderOutcomes {

ProbeResult probeFailure(const ProviderHttp::Outcome &outcome, const QString &unreachable)
{
    if (std::holds_alternative<ProviderHttp::TaskCancelled>(outcome))
        return ProbeResult::offline();
    // Null when the outcome is a reply, so a reply with an unwelcome status, such as 500, ends in
    // the provider's own sentence below.
    const auto *error = std::get_if<TransportError>(&outcome);
    if (error && isOfflineURLError(*error))
        return ProbeResult::offline();
    return ProbeResult::failed(unreachable);
}

InferenceError listingFailure(const ProviderHttp::Outcome &outcome)
{
    if (std::holds_alternative<ProviderHttp::TaskCancelled>(outcome))
        return InferenceError::cancelled();
    const auto *error = std::get_if<TransportError>(&outcome);
    if (error && isOfflineURLError(*error))
        return InferenceError::offline();
    if (error && *error == TransportError::Cancelled)
        return InferenceError::cancelled();
    return InferenceError::runtime(QStringLiteral("Could not list models."));
}

InferenceError generationFailure(const ProviderHttp::Outcome &outcome)
{
    if (std::holds_alternative<ProviderHttp::TaskCancelled>(outcome))
        return InferenceError::cancelled();
    const auto *error = std::get_if<TransportError>(&outcome);
    if (error && isOfflineURLError(*error))
        return InferenceError::offline();
    // Generation reports a time-out as such, unlike listing, where it falls into the general
    // message.
    if (error && *error == TransportError::TimedOut)
        return InferenceError::timedOut();
    if (error && *error == TransportError::Cancelled)
        return InferenceError::cancelled();
    return InferenceError::runtime(QStringLiteral("Generation failed."));
}

// Searches the body depth first and stops at the first refusal, so a NaN in {"options":
// {"temperature": NaN}} is found two levels down. Needed before compact(), because Qt's JSON
// writer puts null for a non-finite number without reporting an error.
std::optional<JSONWriteError> unwritableNumber(const QJsonValue &body)
{
    if (body.isDouble() && !std::isfinite(body.toDouble()))
        return JSONWriteError {QStringLiteral("Invalid number value in JSON write.")};
    if (body.isObject()) {
        // Held in a named copy so that begin() and end() belong to the same object; two
        // temporaries would give unrelated iterators.
        const QJsonObject object = body.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (auto refused = unwritableNumber(it.value()))
                return refused;
        }
    }
    if (body.isArray()) {
        for (const QJsonValue &item : body.toArray()) {
            if (auto refused = unwritableNumber(item))
                return refused;
        }
    }
    return std::nullopt;
}

QByteArray compact(const QJsonObject &body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

bool isSuccess(int status)
{
    // The same range that `take` in doSend() uses to let lines through: 204 passes, 304 does not.
    return status >= 200 && status <= 299;
}

} // namespace ProviderOutcomes
