#include "debug_mirror.h"

#include "debug_event_builders.h"
#include "diagnostics/bug_reports/bug_claim.h"
#include "diagnostics/debug_mirror/owner_only_file.h"
#include "diagnostics/loopback/debug_http_server.h"
#include "diagnostics/loopback/local_artifact_intake.h"
#include "tallowin_kit/wire_records.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

namespace {

const QString terminalTransport = QStringLiteral("terminal");

QString seconds(quint64 nanoseconds)
{
    return QString::asprintf("%.1fs", double(nanoseconds) / 1e9);
}

// Runs `step` on the mirror's thread unless the mirror has gone by then.
template<typename Step> void onMirrorThread(DebugMirror *mirror, Step step)
{
    QMetaObject::invokeMethod(
        mirror,
        [guard = QPointer<DebugMirror>(mirror), step = std::move(step)]() mutable {
            if (guard)
                step(*guard);
        },
        Qt::QueuedConnection);
}

} // namespace

DebugMirror::DebugMirror(Around around)
    : m_around(std::move(around))
{ }

DebugMirror::~DebugMirror()
{
    // The token must not outlive the server that checks it.
    if (m_server)
        stop();
    if (std::unique_ptr<DebugRelayClient> relay = std::move(m_relay))
        relay->stop();
}

QString DebugMirror::tokenFilePath() const
{
    return QDir(m_around.folder).filePath(tokenFileName);
}

QString DebugMirror::urlFilePath() const
{
    return QDir(m_around.folder).filePath(urlFileName);
}

void DebugMirror::start()
{
    if (m_server)
        return;
    activate();
    m_writeToken = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QDir().mkpath(m_around.folder);
    writeOwnerOnlyFile(*m_writeToken, tokenFilePath());

    m_around.intake.start();
    m_server = &m_around.intake.server();
    m_broadcastServer.store(m_server);
    // Queued on the server's thread in call order: the token is there before the streams open.
    m_server->setWriteToken(*m_writeToken);
    QPointer<DebugMirror> self(this);
    m_around.intake.subscribeURL([self](const std::optional<QUrl> &url) {
        if (self && self->m_server)
            self->serverURLChanged(url);
    });
    m_server->attachMirror(attachment());
    installProviders();
    startStallWatchdog();
    Q_EMIT changed();
}

void DebugMirror::serverURLChanged(const std::optional<QUrl> &url)
{
    m_serverURL = url;
    m_running = url.has_value();
    if (url) {
        // Written in place with the default permissions; a lost address keeps the file.
        QFile file(urlFilePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(url->toString().toUtf8());
    }
    Q_EMIT changed();
}

void DebugMirror::stop()
{
    if (m_server)
        m_server->detachMirror();
    m_around.intake.subscribeURL(std::nullopt);
    m_server = nullptr;
    m_broadcastServer.store(nullptr);
    m_running = false;
    m_serverURL.reset();
    m_writeToken.reset();
    QFile::remove(urlFilePath());
    QFile::remove(tokenFilePath());
    const bool viewersWere = m_localViewers != 0 || m_showViewers != 0;
    m_localViewers = 0;
    m_showViewers = 0;
    Q_EMIT changed();
    if (viewersWere)
        Q_EMIT viewersChanged();
}

void DebugMirror::startRelay()
{
    if (m_relay)
        return;
    activate();
    startStallWatchdog();
    const auto plain = [] {
        return QUuid::createUuid()
            .toString(QUuid::WithoutBraces)
            .remove(QLatin1Char('-'))
            .toLower();
    };
    const QString sessionId = plain() + plain();
    const QString pin = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6,
                                                 10, QLatin1Char('0'));
    m_relayPIN = pin;
    QUrl link = m_around.relayBaseURL;
    QString path = link.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    link.setPath(path + QStringLiteral("api/debug/") + sessionId);
    m_relayURL = link;

    DebugRelaySession session;
    session.sessionId = sessionId;
    session.pin = pin;
    session.baseURL = m_around.relayBaseURL;
    // The relay reports from its own tasks; the published fields change on this thread.
    session.onConnected = [this](bool connected) {
        onMirrorThread(this, [connected](DebugMirror &m) { m.setRelayConnected(connected); });
    };
    session.onViewers = [this](int count) {
        onMirrorThread(this, [count](DebugMirror &m) { m.setRemoteViewers(count); });
    };
    m_relay = m_around.relayClients(std::move(session));
    Q_EMIT changed();
    if (m_relay)
        m_relay->start();
}

void DebugMirror::stopRelay()
{
    if (std::unique_ptr<DebugRelayClient> relay = std::move(m_relay))
        relay->stop();
    m_relayConnected = false;
    m_relayURL.reset();
    m_relayPIN.reset();
    Q_EMIT changed();
    if (m_remoteViewers != 0) {
        m_remoteViewers = 0;
        Q_EMIT viewersChanged();
    }
}

void DebugMirror::reset()
{
    m_ring.clear();
    m_ptyRing.clear();
    m_seenEventIDs.clear();
    m_lastPTYAt.clear();
    m_lastPTYPos.clear();
}

qint64 DebugMirror::record(const DebugEvent &event)
{
    const qint64 position
        = event.kind == DebugEventKind::Pty ? m_ptyRing.append(event) : m_ring.append(event);
    if (m_server)
        m_server->broadcast(event);
    if (m_relay)
        m_relay->send(event);
    return position;
}

void DebugMirror::append(const DebugEvent &event)
{
    if (QThread::currentThread() == thread()) {
        record(event);
        return;
    }
    onMirrorThread(this, [event](DebugMirror &m) { m.record(event); });
}

void DebugMirror::broadcastLive(const DebugEvent &event) const
{
    if (DebugHTTPServer *server = m_broadcastServer.load())
        server->broadcast(event);
}

void DebugMirror::installProviders()
{
    if (m_server && m_injector)
        m_server->setProviders(providers());
}

void DebugMirror::startStallWatchdog()
{
    if (m_stallWatchdog || !m_around.stallWatchdogs)
        return;
    StallReporting reporting;
    reporting.broadcast = [this](const DebugEvent &event) { broadcastLive(event); };
    reporting.onRecovery = [this](quint64 durationNs, const std::optional<QString> &detail) {
        onMirrorThread(this, [durationNs, detail](DebugMirror &m) {
            m.recordStallRecovery(durationNs, detail);
        });
    };
    m_stallWatchdog = m_around.stallWatchdogs(std::move(reporting));
    if (m_stallWatchdog)
        m_stallWatchdog->start();
}

void DebugMirror::recordStallRecovery(quint64 durationNs, const std::optional<QString> &detail)
{
    const QDateTime now = m_around.clock.now();
    m_around.claims.recordClaim(BugClaims::mainThreadStall(durationNs, detail, now));
    if (!isActive())
        return;
    DebugEvent event;
    event.seq = DebugEvent::nextSeq();
    event.at = now;
    event.kind = DebugEventKind::Stall;
    event.transport = QStringLiteral("watchdog");
    event.text = QStringLiteral("main thread recovered after ") + seconds(durationNs);
    event.detail = detail;
    record(event);
}

namespace {

DebugEvent simpleEvent(DebugEventKind kind, const QDateTime &at)
{
    DebugEvent event;
    event.seq = DebugEvent::nextSeq();
    event.at = at;
    event.kind = kind;
    return event;
}

std::optional<QString> cutOptional(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return DebugEvent::cut(*text);
}

} // namespace

void DebugMirror::recordTerminal(const std::optional<QString> &agentId, const QString &name,
                                 const std::optional<QString> &detail)
{
    DebugEvent event = simpleEvent(DebugEventKind::Terminal, m_around.clock.now());
    event.agentId = agentId;
    event.transport = terminalTransport;
    event.text = name;
    event.detail = cutOptional(detail);
    record(event);
}

void DebugMirror::recordInput(const QString &agentId, const QString &text,
                              const std::optional<QString> &dispatchId)
{
    DebugEvent event = simpleEvent(DebugEventKind::Input, m_around.clock.now());
    event.agentId = agentId;
    event.transport = terminalTransport;
    event.direction = QStringLiteral("in");
    event.text = DebugEvent::cut(text);
    event.dispatchId = dispatchId;
    record(event);
}

void DebugMirror::recordPTY(const QString &agentId, const QString &text)
{
    const QDateTime now = m_around.clock.now();
    const TallowinKit::Milliseconds tick = m_around.clock.monotonicNow();
    const auto lastAt = m_lastPTYAt.constFind(agentId);
    const auto lastPos = m_lastPTYPos.constFind(agentId);
    if (lastAt != m_lastPTYAt.cend() && tick - lastAt.value() < ptyCoalesce
        && lastPos != m_lastPTYPos.cend()) {
        if (const std::optional<DebugEvent> previous = m_ptyRing.event(lastPos.value())) {
            // Viewers saw the burst's first chunk; the merged text is for the log and replays.
            DebugEvent merged;
            merged.seq = previous->seq;
            merged.at = now;
            merged.kind = DebugEventKind::Pty;
            merged.agentId = agentId;
            merged.transport = terminalTransport;
            merged.direction = QStringLiteral("out");
            merged.text = DebugEvent::cut(previous->text + text);
            m_ptyRing.replace(lastPos.value(), merged);
            m_lastPTYAt.insert(agentId, tick);
            return;
        }
    }
    m_lastPTYAt.insert(agentId, tick);
    DebugEvent event = simpleEvent(DebugEventKind::Pty, now);
    event.agentId = agentId;
    event.transport = terminalTransport;
    event.direction = QStringLiteral("out");
    event.text = DebugEvent::cut(text);
    m_lastPTYPos.insert(agentId, record(event));
}

void DebugMirror::recordResponse(const QString &agentId, const QString &transport,
                                 const QString &text)
{
    DebugEvent event = simpleEvent(DebugEventKind::Response, m_around.clock.now());
    event.agentId = agentId;
    event.transport = transport;
    event.direction = QStringLiteral("out");
    event.text = DebugEvent::cut(text);
    record(event);
}

void DebugMirror::recordLadder(const std::optional<QString> &scope,
                               const std::optional<QString> &agentId, const QString &text)
{
    DebugEvent event = simpleEvent(DebugEventKind::Ladder, m_around.clock.now());
    event.agentId = agentId;
    event.text = DebugEvent::cut(text);
    event.detail = scope;
    record(event);
}

void DebugMirror::recordHostRouting(const QString &line)
{
    static const QRegularExpression dispatch(QStringLiteral("evt=(\\S+)"));
    DebugEvent event = simpleEvent(DebugEventKind::Routing, m_around.clock.now());
    event.agentId = QStringLiteral("host");
    event.text = DebugEvent::cut(line);
    const QRegularExpressionMatch match = dispatch.match(line);
    if (match.hasMatch())
        event.dispatchId = match.captured(1);
    record(event);
}

void DebugMirror::recordEvent(const TallowinKit::CoordinationEvent &event)
{
    if (m_seenEventIDs.contains(event.id))
        return;
    m_seenEventIDs.insert(event.id);
    if (m_seenEventIDs.size() > maxSeenEventIDs)
        m_seenEventIDs.clear();
    record(DebugEventBuilders::fromCoordinationEvent(event, DebugEvent::nextSeq(),
                                                     m_around.clock.now()));
}

void DebugMirror::recordDelivery(const DispatchLifecycleRecord &record)
{
    this->record(DebugEventBuilders::fromLifecycleRecord(record, DebugEvent::nextSeq()));
}

void DebugMirror::setLocalViewers(int count)
{
    if (m_localViewers == count)
        return;
    m_localViewers = count;
    Q_EMIT viewersChanged();
}

void DebugMirror::setShowViewers(int count)
{
    if (m_showViewers == count)
        return;
    m_showViewers = count;
    Q_EMIT viewersChanged();
}

void DebugMirror::setRelayConnected(bool connected)
{
    if (m_relayConnected == connected)
        return;
    m_relayConnected = connected;
    Q_EMIT changed();
}

void DebugMirror::setRemoteViewers(int count)
{
    if (m_remoteViewers == count)
        return;
    m_remoteViewers = count;
    Q_EMIT viewersChanged();
}
