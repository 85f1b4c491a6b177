#pragma once

#include "cancellation.h"
#include "clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace TallowinKit {

// What the server pushes: only "type" "wake" with an integer "seq" acts.
struct WakeSignal
{
    QString type;
    qint64 seq = 0;
    std::optional<QString> topic;

    static std::optional<WakeSignal> decode(const QByteArray &utf8Json);
    bool isWake() const { return type == QLatin1String("wake"); }
    friend bool operator==(const WakeSignal &, const WakeSignal &) = default;
};

// Why the consumer is asked to re-read.
enum class WakeSource { Stream, Poll };

enum class StreamTransport { WebSocket, ServerSentEvents, Polling };

QString rawValue(StreamTransport transport);
std::optional<StreamTransport> streamTransportFromRawValue(const QString &raw);
// "Live", "Live (SSE)", "Polling".
QString label(StreamTransport transport);

// Tells one consumer that a workspace changed: pushed wakes over a WebSocket, else over
// Server-Sent Events, and a poll timer all along. Carries no event data. Main thread only.
class EventStream : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString transportLabel READ transportLabel NOTIFY transportChanged)
public:
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;
    using WakeCallback = std::function<QCoro::Task<void>(WakeSource)>;

    static constexpr std::chrono::seconds pollFloorSeconds {2};
    static constexpr std::chrono::seconds pollCeilingSeconds {8};
    static constexpr std::chrono::seconds livePollSeconds {20};

    EventStream(QUrl baseURL, QString workspaceId, QNetworkAccessManager *session,
                TokenProvider token, Sleeper &sleeper, QObject *parent = nullptr);
    ~EventStream() override;

    // Restarts both loops with this callback; returns at once.
    void start(WakeCallback onWake);
    // Ends both loops; an open socket is closed with 1001.
    void stop();

    StreamTransport transport() const { return m_transport; }
    QString transportLabel() const { return label(m_transport); }
    Milliseconds reconnectDelay() const { return m_reconnectDelay; }

    // The socket keeps the base path and takes ws/wss; the event stream is rooted at the host.
    static QUrl webSocketURL(const QUrl &baseURL, const QString &workspaceId);
    static QUrl serverSentEventsURL(const QUrl &baseURL, const QString &workspaceId);

Q_SIGNALS:
    void transportChanged();

private:
    QCoro::Task<> streamLoop(CancellationToken run, WakeCallback onWake);
    QCoro::Task<> pollLoop(CancellationToken run, WakeCallback onWake);
    QCoro::Task<bool> runWebSocket(CancellationToken run, WakeCallback onWake);
    QCoro::Task<bool> runServerSentEvents(CancellationToken run, WakeCallback onWake);
    void setTransport(StreamTransport transport);
    void goLive(StreamTransport transport);

    const QUrl m_baseURL;
    const QString m_workspaceId;
    const QPointer<QNetworkAccessManager> m_session;
    const TokenProvider m_token;
    Sleeper &m_sleeper;
    CancellationToken m_run;
    bool m_isStreamLive = false;
    Milliseconds m_reconnectDelay = pollFloorSeconds;
    StreamTransport m_transport = StreamTransport::Polling;
};

} // namespace TallowinKit
