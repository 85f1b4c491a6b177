#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <chrono>
#include <memory>

class QWebSocket;

namespace TallowinKit {

// Owns a reply from QNetworkAccessManager; deleted later, as Qt asks for replies.
struct NetworkReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using OwnedNetworkReply = std::unique_ptr<QNetworkReply, NetworkReplyDeleter>;

// Aborts the reply and sets `timedOut` when `timeout` passes on the sleeper before `stop` is
// cancelled (the caller cancels it once the reply has finished).
QCoro::Task<> abortReplyAfter(Sleeper &sleeper, std::chrono::milliseconds timeout,
                              CancellationToken stop, QPointer<QNetworkReply> reply,
                              std::shared_ptr<bool> timedOut);

// The most the program takes in from a server in one piece; a request that would pass one of
// these fails instead of growing the program without bound.
namespace InputLimits {
inline constexpr qint64 maxBodyBytes = 32 * 1024 * 1024; // one HTTP reply body
inline constexpr qint64 maxEventLineBytes = 1024 * 1024; // one server-sent-events line
inline constexpr qint64 maxSocketMessageBytes = 1024 * 1024; // one WebSocket frame or message
} // namespace InputLimits

// API, key and event-stream requests never follow a redirect: a bearer token must not travel
// to another origin, so a 3xx comes back as the reply and counts as a server error.
void refuseRedirects(QNetworkRequest &request);

// Aborts the reply as soon as its announced length or the bytes it has buffered pass `cap`;
// the returned flag then reads true.
std::shared_ptr<bool> abortWhenBodyExceeds(QNetworkReply *reply,
                                           qint64 cap = InputLimits::maxBodyBytes);

// Refuses WebSocket frames and messages longer than InputLimits::maxSocketMessageBytes: the
// socket closes with "too much data" instead of buffering them.
void limitSocketMessages(QWebSocket &socket);

// Whether the reply ended on a failure of the connection or of HTTP framing (refused, lost,
// cut short, aborted) rather than with a whole reply, whatever status its head carried.
bool endedInTransportFailure(QNetworkReply::NetworkError error);

} // namespace TallowinKit
