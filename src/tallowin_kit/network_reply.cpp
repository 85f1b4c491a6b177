#include "network_reply.h"

#include <QNetworkAccessManager>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace TallowinKit {

QCoro::Task<> abortReplyAfter(Sleeper &sleeper, std::chrono::milliseconds timeout,
                              CancellationToken stop, QPointer<QNetworkReply> reply,
                              std::shared_ptr<bool> timedOut)
{
    const bool elapsed = co_await sleeper.sleep(timeout, stop);
    if (elapsed && reply && reply->isRunning()) {
        *timedOut = true;
        reply->abort();
    }
}

ReplyEnd::ReplyEnd(QNetworkReply *reply)
    : m_wait(std::make_shared<Wait>())
{
    m_wait->reply = reply;
}

void ReplyEnd::await_suspend(std::coroutine_handle<> handle)
{
    m_wait->handle = handle;
    QNetworkReply *reply = m_wait->reply.data();
    const std::weak_ptr<Wait> wait = m_wait;
    const auto resume = [wait] {
        if (const auto waiting = wait.lock())
            waiting->resume();
    };
    // Queued, as QCoro resumes: the reader never runs inside the reply's own signal.
    m_wait->finished
        = QObject::connect(reply, &QNetworkReply::finished, reply, resume, Qt::QueuedConnection);
    // Direct: once the reply is destroyed, its queued `finished` is never delivered.
    m_wait->destroyed = QObject::connect(reply, &QObject::destroyed, resume);
}

void ReplyEnd::Wait::resume()
{
    QObject::disconnect(finished);
    QObject::disconnect(destroyed);
    if (auto waiting = std::exchange(handle, {}))
        waiting.resume();
}

void endWaitingReplies(QNetworkAccessManager &network)
{
    for (int pass = 0; pass < 8; ++pass) {
        const QList<QNetworkReply *> found
            = network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        if (found.isEmpty())
            return;
        // A resumed reader may delete other replies of the list on its way out.
        QList<QPointer<QNetworkReply>> replies(found.cbegin(), found.cend());
        for (const QPointer<QNetworkReply> &reply : replies)
            delete reply.data();
    }
}

void refuseRedirects(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
}

std::shared_ptr<CollectedBody> collectBody(QNetworkReply *reply, qint64 cap)
{
    const qint64 readAhead = std::min(cap + 1, replyReadAheadBytes);
    reply->setReadBufferSize(readAhead);
    // A request with a body starts at once, before the bound can reach the network thread's
    // side of the reply: it is given again once that side exists, before any answer can come.
    const auto bound = [reply, readAhead] { reply->setReadBufferSize(readAhead); };
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, bound);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, bound);
    auto body = std::make_shared<CollectedBody>();
    const auto take = [reply, cap, body] {
        if (body->tooLarge)
            return;
        bool known = false;
        const qint64 announced
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!(known && announced > cap)) {
            const qint64 room = cap + 1 - body->bytes.size();
            body->bytes += reply->read(std::min(room, reply->bytesAvailable()));
            if (body->bytes.size() <= cap)
                return;
        }
        body->tooLarge = true;
        body->bytes.clear();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, take);
    QObject::connect(reply, &QIODevice::readyRead, reply, take);
    // Connected before any reader waits for the end, so the last bytes are in when it resumes.
    QObject::connect(reply, &QNetworkReply::finished, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body] {
        bool known = false;
        const qint64 announced
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A compressed body is announced at its compressed length and read decompressed.
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        const bool plain = encoding.isEmpty() || encoding == "identity";
        body->cutShort
            = !body->tooLarge && known && plain && qint64(body->bytes.size()) < announced;
    });
    return body;
}

void limitSocketMessages(QWebSocket &socket)
{
    socket.setMaxAllowedIncomingFrameSize(quint64(InputLimits::maxSocketMessageBytes));
    socket.setMaxAllowedIncomingMessageSize(quint64(InputLimits::maxSocketMessageBytes));
}

QNetworkReply::NetworkError endingError(const QNetworkReply *reply, const CollectedBody &body)
{
    if (body.cutShort && !endedInTransportFailure(reply->error()))
        return QNetworkReply::RemoteHostClosedError;
    return reply->error();
}

bool endedInTransportFailure(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy failures below 200; the 2xx to 4xx ranges name the HTTP
    // status of a whole reply, except the protocol failure of a broken framing.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
}

} // namespace TallowinKit
