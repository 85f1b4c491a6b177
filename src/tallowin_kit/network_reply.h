#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <memory>

class QNetworkAccessManager;
class QWebSocket;

namespace TallowinKit {

// Owns a reply from QNetworkAccessManager; deleted later, as Qt asks for replies. The manager
// deletes its replies when it goes: the owner then holds nothing.
class OwnedNetworkReply
{
public:
    explicit OwnedNetworkReply(QNetworkReply *reply)
        : m_reply(reply)
    { }
    OwnedNetworkReply(const OwnedNetworkReply &) = delete;
    OwnedNetworkReply &operator=(const OwnedNetworkReply &) = delete;
    ~OwnedNetworkReply()
    {
        if (m_reply)
            m_reply->deleteLater();
    }

    QNetworkReply *get() const { return m_reply.data(); }
    QNetworkReply *operator->() const { return m_reply.data(); }
    QNetworkReply &operator*() const { return *m_reply; }

private:
    QPointer<QNetworkReply> m_reply;
};

// `co_await ReplyEnd(reply)` waits until the reply has finished, resuming from the event loop
// after `finished`, as QCoro's wait does; or at once when the reply is destroyed first (its
// manager went), so a request whose answer can no longer come ends instead of waiting for ever.
// It yields whether the reply finished; after false the reply is gone. Keep it in a local: a
// temporary in a co_await expression is not safe with GCC 12, which may also copy the awaiter
// (the copies share one wait).
class ReplyEnd
{
public:
    explicit ReplyEnd(QNetworkReply *reply);

    bool await_ready() const { return !m_wait->reply || !m_wait->reply->isRunning(); }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const { return !m_wait->reply.isNull(); }

private:
    struct Wait
    {
        QPointer<QNetworkReply> reply;
        std::coroutine_handle<> handle;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        void resume();
    };
    std::shared_ptr<Wait> m_wait;
};

// Ends every request still waiting on `network` at once: its replies are deleted, so their
// readers resume as they do when the manager goes. An owner calls it first thing in its
// destructor, while every caller of the manager is still alive; a caller that asks again at
// once is ended too, a bounded number of times.
void endWaitingReplies(QNetworkAccessManager &network);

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
    // The connection closed before the length the head announced had come. The network layer
    // may finish such a reply without an error when the close comes with the last bytes read.
    bool cutShort = false;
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
// How a reply whose body `body` collected ended: its own error, or the remote host's close for a
// body cut short that the network layer read as whole.
QNetworkReply::NetworkError endingError(const QNetworkReply *reply, const CollectedBody &body);

} // namespace TallowinKit
