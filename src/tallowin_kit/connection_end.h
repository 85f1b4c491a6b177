#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include <optional>

class QWebSocket;

namespace TallowinKit {

class Sleeper;

// The socket URL at `path` on `base`'s host: http becomes ws and https wss, and the path is set
// strictly, so a path QUrl cannot carry makes no URL. None for an invalid base, an invalid
// result or one without a host.
std::optional<QUrl> socketURL(const QUrl &base, const QString &path);

// Fires `ended` once, whichever of a connection's end signals comes first: an awaiting reader
// resumes once, however many of them fire.
class ConnectionEnd : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool hasEnded() const { return m_ended; }
    void fire()
    {
        if (m_ended)
            return;
        m_ended = true;
        Q_EMIT ended();
    }
Q_SIGNALS:
    void ended();

private:
    bool m_ended = false;
};

// Opens `socket` with `request` and resumes once `end` has fired: the socket's own end signals,
// wired to `end` by the caller, or one of two more. A cancelled `cancellation` fires it from the
// event loop, never from inside `cancel()` (the resumed task would edit the callback list
// `cancel()` is walking); a handshake still not open after `handshakeWait` on the sleeper fires
// it like a refused one. `connectionOver` is cancelled once it has ended, which also ends the
// hanging-handshake wait; the caller's own tasks for this connection may watch it too.
QCoro::Task<> openUntilEnded(QWebSocket *socket, QNetworkRequest request, ConnectionEnd *end,
                             Sleeper &sleeper, Milliseconds handshakeWait,
                             CancellationToken cancellation, CancellationToken connectionOver);

} // namespace TallowinKit
