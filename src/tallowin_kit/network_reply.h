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

// A reply's body as collectBody took it in.
struct CollectedBody
{
    QByteArray bytes;
    bool tooLarge = false; // it passed the cap and the reply was aborted
};

// How far the network thread may read ahead of the reader of a reply; the reader drains it.
inline constexpr qint64 replyReadAheadBytes = 1024 * 1024;

// Takes the reply's body in as it arrives, through a read buffer of replyReadAheadBytes, so a
// body without an announced length (chunked) never piles up in the reply faster than it is
// checked; aborts the reply as soon as its announced length or the bytes taken pass `cap`.
// Call it right after sending, before the event loop runs; then read the body from the record,
// never from the reply.
std::shared_ptr<CollectedBody> collectBody(QNetworkReply *reply,
                                           qint64 cap = InputLimits::maxBodyBytes);

// Refuses WebSocket frames and messages longer than InputLimits::maxSocketMessageBytes: the
// socket closes with "too much data" instead of buffering them.
void limitSocketMessages(QWebSocket &socket);

// Whether the reply ended on a failure of the connection or of HTTP framing (refused, lost,
// cut short, aborted) rather than with a whole reply, whatever status its head carried.
bool endedInTransportFailure(QNetworkReply::NetworkError error);

} // namespace TallowinKit
