#include "network_reply.h"

#include <QWebSocket>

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

std::shared_ptr<bool> abortWhenBodyExceeds(QNetworkReply *reply, qint64 cap)
{
    auto exceeded = std::make_shared<bool>(false);
    const auto check = [reply, cap, exceeded] {
        if (*exceeded)
            return;
        bool known = false;
        const qint64 announced
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if ((known && announced > cap) || reply->bytesAvailable() > cap) {
            *exceeded = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QIODevice::readyRead, reply, check);
    return exceeded;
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
