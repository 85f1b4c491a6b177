#pragma once

#include "agents/providers/inference_provider.h"
#include "tallowin_kit/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

// What the HTTP providers need of time: the idle time-outs run on it.
struct ProviderTime
{
    TallowinKit::Clock &clock;
    TallowinKit::Sleeper &sleeper;
};

// One provider's HTTP client: its own network manager with no disk cache, its own cookie jar,
// no redirects and no proxy waits. A time-out is an idle time-out, restarted by every byte that
// arrives. Keys travel only in headers and are never logged. Main thread.
class ProviderHttp
{
public:
    struct Request
    {
        QByteArray method = "GET";
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers;
        std::optional<QByteArray> body;
        std::chrono::milliseconds timeout {0};
    };
    struct Reply
    {
        int status = 0;
        QByteArray body; // empty when the body was read as lines
    };
    // One line of a body read line by line, without its line feed; false stops the reading and
    // closes the connection.
    using LineReader = std::function<bool(const QByteArray &line)>;
    // The reply, a network failure, or the caller's cancellation (TransportError has no word for
    // that: it is not the network's).
    struct TaskCancelled
    {
    };
    using Outcome = std::variant<Reply, TransportError, TaskCancelled>;

    explicit ProviderHttp(ProviderTime time);
    ~ProviderHttp();
    ProviderHttp(const ProviderHttp &) = delete;
    ProviderHttp &operator=(const ProviderHttp &) = delete;

    QCoro::Task<Outcome> send(Request request, InferenceProvider::Cancel cancel);
    // A successful body goes to `readLines` line by line as it arrives; the reply's body is empty.
    QCoro::Task<Outcome> sendReadingLines(Request request, InferenceProvider::Cancel cancel,
                                          LineReader readLines);

    // When a reply last moved, and whether the idle watch ended it.
    struct IdleWatch
    {
        TallowinKit::Milliseconds lastActivity {0};
        bool timedOut = false;
    };
    // Waits until `reply` finishes, aborting it once nothing has arrived for `timeout` since
    // `watch->lastActivity` (which the caller restarts at each byte; no limit when zero), setting
    // `timedOut`, or when `cancel` is cancelled. True when the cancel ended it.
    static QCoro::Task<bool> awaitFinished(ProviderTime time, std::chrono::milliseconds timeout,
                                           QPointer<QNetworkReply> reply,
                                           std::shared_ptr<IdleWatch> watch,
                                           InferenceProvider::Cancel cancel);

    // The base URL with `path` appended below its own path ("/api" + "v1/models" is
    // "/api/v1/models"; a resolve would drop the "/api").
    static QUrl appending(const QUrl &base, const QString &path);

private:
    QCoro::Task<Outcome> doSend(Request request, InferenceProvider::Cancel cancel,
                                LineReader readLines);

    ProviderTime m_time;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// How the HTTP providers word a failed request, the same for every back-end.
namespace ProviderOutcomes {
// Offline for the four no-route failures and for the caller's cancel; else failed with the
// provider's own sentence.
ProbeResult probeFailure(const ProviderHttp::Outcome &outcome, const QString &unreachable);
// Offline, cancelled (by the network layer or the caller), else "Could not list models." (a
// time-out among them).
InferenceError listingFailure(const ProviderHttp::Outcome &outcome);
// Offline, timed out, cancelled, else "Generation failed.".
InferenceError generationFailure(const ProviderHttp::Outcome &outcome);
// The JSON writer's refusal of a number it cannot write (a non-finite temperature anywhere in
// the body); none when the whole body can be written.
std::optional<JSONWriteError> unwritableNumber(const QJsonValue &body);
QByteArray compact(const QJsonObject &body);
bool isSuccess(int status);
} // namespace ProviderOutcomes
