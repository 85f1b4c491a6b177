#include "debug_mirror.h"

#include "diagnostics/loopback/debug_http_server.h"
#include "diagnostics/loopback/local_artifact_intake.h"

#include <QDir>

DebugMirror::DebugMirror(Around around)
    : m_around(std::move(around))
{ }

DebugMirror::~DebugMirror() = default;

QString DebugMirror::tokenFilePath() const
{
    return QDir(m_around.folder).filePath(tokenFileName);
}

QString DebugMirror::urlFilePath() const
{
    return QDir(m_around.folder).filePath(urlFileName);
}

void DebugMirror::start() { }
void DebugMirror::stop() { }
void DebugMirror::startRelay() { }
void DebugMirror::stopRelay() { }
void DebugMirror::reset() { }

qint64 DebugMirror::record(const DebugEvent &event)
{
    return event.kind == DebugEventKind::Pty ? m_ptyRing.append(event) : m_ring.append(event);
}

void DebugMirror::append(const DebugEvent &event)
{
    record(event);
}

void DebugMirror::broadcastLive(const DebugEvent &event) const
{
    if (DebugHTTPServer *server = m_broadcastServer.load())
        server->broadcast(event);
}

void DebugMirror::installProviders() { }
void DebugMirror::startStallWatchdog() { }
void DebugMirror::recordStallRecovery(quint64, const std::optional<QString> &) { }
void DebugMirror::recordTerminal(const std::optional<QString> &, const QString &,
                                 const std::optional<QString> &)
{ }
void DebugMirror::recordInput(const QString &, const QString &, const std::optional<QString> &) { }
void DebugMirror::recordPTY(const QString &, const QString &) { }
void DebugMirror::recordResponse(const QString &, const QString &, const QString &) { }
void DebugMirror::recordLadder(const std::optional<QString> &, const std::optional<QString> &,
                               const QString &)
{ }
void DebugMirror::recordHostRouting(const QString &) { }
void DebugMirror::recordEvent(const TallowinKit::CoordinationEvent &) { }
void DebugMirror::recordDelivery(const DispatchLifecycleRecord &) { }
void DebugMirror::serverURLChanged(const std::optional<QUrl> &) { }
void DebugMirror::setLocalViewers(int) { }
void DebugMirror::setShowViewers(int) { }
void DebugMirror::setRelayConnected(bool) { }
void DebugMirror::setRemoteViewers(int) { }
