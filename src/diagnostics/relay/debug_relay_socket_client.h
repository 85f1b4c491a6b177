#pragma once

#include "diagnostics/relay/debug_relay_client.h"
#include "realtime/wake_backoff.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class DebugRelaySources;
class QNetworkRequest;
class QWebSocket;
class TokenProviding;

// The remote debugger's link: one WebSocket to the cloud's relay at
// "/api/debug/<session>/origin", reopened for ever. Once a socket is up it says hello with the
// PIN, then streams the state every 2 s and every recorded event while a viewer watches, and
// answers the viewers' requests. A ping every 25 s must be answered within 10 s. Reconnects
// wait 2 s (±15 %), doubling to 60 s, and fall back to 2 s only once a connection has lasted
// (its first ping answered), so a relay that accepts and drops at once is not hammered. A
// replay request is served one at a time per connection: those that come meanwhile are folded
// into one, served no sooner than `replayGap` after the last, and a replay stops once
// `maxReplayBytesWaiting` bytes wait to be written. Every wait is on the injected sleeper. Main
// thread.
class DebugRelaySocketClient final
    : public QObject
    , public DebugRelayClient
{
    Q_OBJECT
public:
    struct Around
    {
        DebugRelaySession session;
        TokenProviding &tokens;
        TallowinKit::Sleeper &sleeper;
        DebugRelaySources &sources;
        // The reconnect jitter's draws; none takes the process's generator.
        WakeBackoff::UnitRandom random = {};
    };

    static constexpr std::chrono::milliseconds statePeriod {2000};
    static constexpr std::chrono::milliseconds pingPeriod {25000};
    static constexpr std::chrono::milliseconds pongTimeout {10000};
    static constexpr std::chrono::milliseconds handshakeTimeout {60000};
    static constexpr double jitter = 0.15;
    static constexpr std::chrono::milliseconds replayGap {2000};
    static constexpr qint64 maxReplayBytesWaiting = 4 * 1024 * 1024;
    static inline const QString noInjectorText
        = QStringLiteral("writes unavailable (no app context attached)");

    explicit DebugRelaySocketClient(Around around, QObject *parent = nullptr);
    ~DebugRelaySocketClient() override;

    void start() override;
    void stop() override;
    void send(const DebugEvent &event) override;

    // The base URL with "ws" ("wss" for "https") and the path "/api/debug/<session>/origin";
    // none when no URL results.
    static std::optional<QUrl> socketURL(const QUrl &baseURL, const QString &sessionId);

    // One received message's text: decoded and answered, or dropped when it is no request.
    void handleInbound(const QString &text);

    bool isRunning() const { return bool(m_loop); }
    bool isArmed() const { return m_armed; }
    int viewerCount() const { return m_viewerCount; }
    std::chrono::milliseconds currentBackoff() const { return m_backoff.current; }

private:
    QCoro::Task<> connectionLoop(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> runConnection(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> stateTicker(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> keepAlive(QPointer<QWebSocket> socket, QPointer<QObject> end,
                            TallowinKit::CancellationToken connectionOver);
    QCoro::Task<bool> ping(QPointer<QWebSocket> socket, std::chrono::milliseconds timeout,
                           TallowinKit::CancellationToken connectionOver);
    QCoro::Task<> answerInject(QJsonObject request, std::optional<QString> cid);
    QCoro::Task<> answerHistory(std::optional<QString> cid);
    QCoro::Task<> replay(quint64 since);
    void sendReplayFrames(quint64 since);
    qint64 bytesWaiting() const;
    void opened(QWebSocket *socket);
    void sendFrame(const QJsonObject &frame);
    void sendText(const QString &text);
    void setViewers(int count);
    void endConnectionState();
    // Closes with 1001 and frees the socket once its close is out.
    static void retire(QWebSocket *socket);

    DebugRelaySession m_session;
    TokenProviding &m_tokens;
    TallowinKit::Sleeper &m_sleeper;
    DebugRelaySources &m_sources;
    WakeBackoff m_backoff;
    QPointer<QWebSocket> m_socket;
    TallowinKit::CancellationToken m_loop;
    TallowinKit::CancellationToken m_ticker;
    int m_viewerCount = 0;
    bool m_armed = false;
    // The connection a replay is being served on, and the earliest "since" asked meanwhile.
    QPointer<QWebSocket> m_replaySocket;
    std::optional<quint64> m_replayPending;
    // Bytes handed to the current socket, and those it reported written.
    qint64 m_bytesQueued = 0;
    qint64 m_bytesWritten = 0;
};
