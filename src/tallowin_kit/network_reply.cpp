#include "network_reply.h"

#include <QWebSocket>

#include <algorithm>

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
    return body;
}

void limitSocketMessages(QWebSocket &socket)
{
    socket.setMaxAllowedIncomingFrameSize(quint64(InputLimits::maxSocketMessageBytes));
    socket.setMaxAllowedIncomingMessageSize(quint64(InputLimits::maxSocketMessageBytes));
}

bool endedInTransportFailure(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy failures below 200; the 2xx to 4xx ranges name the HTTP
    // status of a whole reply, except the protocol failure of a broken framing.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
}

} // namespace TallowinKit
