#pragma once

#include "wake_backoff.h"

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QWebSocket;
class TokenProviding;

// Keeps one WebSocket to a workspace's event feed open and calls its wake callback for the
// frames it receives; a frame says only "pull now". Wakes keep a short minimum gap on the
// injected sleeper: a frame after a quiet gap wakes at once (from the event loop), frames within
// the gap wake once more when it ends, so a storm of frames pulls at most once per gap, the last
// frame is never lost and a reply inside a storm waits no longer than the gap. Reconnects after
// 2 s, doubling up to 60 s while connections end without a frame. Main thread.
class RealtimeWakeClient : public QObject
{
    Q_OBJECT
public:
    // Health of the socket, for the debug mirror.
    struct Status
    {
        bool connected = false;
        qint64 framesReceived = 0;
        qint64 disconnects = 0; // refused handshakes included
        std::optional<QDateTime> lastFrameAt;
        std::optional<int> lastHandshakeStatus; // 101 once up; the handshake's status at the end

        bool operator==(const Status &) const = default;
        QJsonObject toJson() const;
        static std::optional<Status> fromJson(const QJsonValue &value);
    };

    // The last status of any wake client; outlives the clients. The composition root makes one
    // and the debug mirror reads it.
    struct LastStatus
    {
        std::optional<Status> value;
    };

    RealtimeWakeClient(QUrl baseURL, QString workspaceId, TokenProviding &tokens,
                       std::function<bool()> isEnabled, std::function<void()> onWake,
                       TallowinKit::Sleeper &sleeper, const TallowinKit::Clock &clock,
                       LastStatus *lastStatus = nullptr, QObject *parent = nullptr);
    ~RealtimeWakeClient() override;

    // Starts the connection loop unless it runs.
    void start();
    // Ends the loop and closes an open socket with 1001 (going away).
    void stop();
    // When running: stop, reset the delay to 2 s, start (the network came back).
    void restart();

    bool isRunning() const { return bool(m_loop); }
    const Status &status() const { return m_status; }
    std::chrono::milliseconds currentDelay() const { return m_backoff.current; }

    // "ws(s)://host:port/api/workspaces/<ws>/events/subscribe"; "wss" only for "https". The base
    // URL's own path is replaced.
    static std::optional<QUrl> subscribeURL(const QUrl &baseURL, const QString &workspaceId);

    static constexpr std::chrono::milliseconds disabledRecheck {5000};
    static constexpr std::chrono::milliseconds minimumWakeGap {150};
    static constexpr std::chrono::milliseconds handshakeTimeout {60000};

Q_SIGNALS:
    void statusChanged();

private:
    QCoro::Task<> connectionLoop(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> runConnection(TallowinKit::CancellationToken cancellation);
    void frameReceived(QWebSocket *socket);
    void requestWake();
    QCoro::Task<> wakeAfter(TallowinKit::Milliseconds wait, TallowinKit::CancellationToken cancel);
    template<typename Change> void updateStatus(Change change);

    const QUrl m_baseURL;
    const QString m_workspaceId;
    TokenProviding &m_tokens;
    const std::function<bool()> m_isEnabled;
    const std::function<void()> m_onWake;
    TallowinKit::Sleeper &m_sleeper;
    const TallowinKit::Clock &m_clock;
    LastStatus *m_lastStatus;

    Status m_status;
    WakeBackoff m_backoff;
    bool m_wakePending = false; // a wake waits for the event loop or the end of the gap
    std::optional<TallowinKit::Milliseconds> m_lastWakeAt; // monotonic
    TallowinKit::CancellationToken m_pendingWake;
    QPointer<QWebSocket> m_socket;
    TallowinKit::CancellationToken m_loop;
};
