/*
 * Builds web socket URLs and carries one connection from opening to its end. The handshake wait
 * and the cancel hook are set up before the socket opens, and both report through the same
 * ConnectionEnd, so one cleanup path serves every kind of end.
 */
#include "tallowin_kit/connection_end.h"

#include "tallowin_kit/clock.h"

#include <QCoroSignal>
#include <QPointer>
#include <QWebSocket>

#include <memory>

namespace TallowinKit {

namespace {

// A handshake still hanging after `wait` on the injected sleeper ends like a refused one.
QCoro::Task<> endHangingHandshake(Sleeper &sleeper, Milliseconds wait,
                                  CancellationToken connectionOver, QPointer<ConnectionEnd> end,
                                  std::shared_ptr<bool> opened)
{
    co_await sleeper.sleep(wait, connectionOver);
    // The sleep also returns early when the connection is over, and `end` may be gone by then, so
    // both are checked before firing.
    if (end && !connectionOver->isCancelled() && !*opened)
        end->fire();
}

} // namespace

std::optional<QUrl> socketURL(const QUrl &base, const QString &path)
{
    if (!base.isValid())
        return std::nullopt;
    QUrl url = base;
    url.setScheme(base.scheme() == QStringLiteral("https") ? QStringLiteral("wss")
                                                           : QStringLiteral("ws"));
    url.setPath(path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<> openUntilEnded(QWebSocket *socket, QNetworkRequest request, ConnectionEnd *end,
                             Sleeper &sleeper, Milliseconds handshakeWait,
                             CancellationToken cancellation, CancellationToken connectionOver)
{
    // Shared ownership keeps the flag valid for the handshake task, which is not awaited and may
    // outlast this coroutine.
    const auto opened = std::make_shared<bool>(false);
    QObject::connect(socket, &QWebSocket::connected, end, [opened] { *opened = true; });
    endHangingHandshake(sleeper, handshakeWait, connectionOver, QPointer<ConnectionEnd>(end),
                        opened);
    const int cancelHook = cancellation->onCancel([end = QPointer<ConnectionEnd>(end)] {
        if (end)
            QMetaObject::invokeMethod(end, &ConnectionEnd::fire, Qt::QueuedConnection);
    });

    socket->open(request);
    // `end` may fire while the socket is opening; waiting for a signal already emitted would never
    // resume.
    if (!end->hasEnded())
        co_await qCoro(end, &ConnectionEnd::ended);
    cancellation->removeCallback(cancelHook);
    connectionOver->cancel();
}

} // namespace TallowinKit
