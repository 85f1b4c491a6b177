#pragma once

#include "agents/ports/terminal_recorders.h"
#include "coordination/ports/dispatch_recorders.h"
#include "diagnostics/debug_mirror/debug_event_ring.h"
#include "diagnostics/debug_mirror/debug_event_sink.h"
#include "diagnostics/debug_mirror/debug_mirror_sources.h"
#include "diagnostics/debug_mirror/debug_mirror_status.h"
#include "diagnostics/debug_mirror/debug_server_providers.h"
#include "diagnostics/debug_mirror/debug_switches.h"
#include "diagnostics/relay/debug_relay_client.h"
#include "foundation/hook.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class APIClient;
class DebugHTTPServer;
class DebugInjector;
class LocalArtifactIntake;

// The program's one main-thread stall watchdog, as the mirror keeps it: started once, never
// stopped.
class StallWatching
{
public:
    virtual ~StallWatching() = default;
    // Runs the watchdog's checks on its own thread from now on; a second call does nothing.
    virtual void start() = 0;
};

// What the take history's export reaches the workspace through.
struct DebugHistoryAPIAccess
{
    APIClient &api;
    QString workspaceId;
};

// The debug mirror: every event the program records (typed input, terminal output, workspace
// events, dispatch phases, routing lines, ladder steps, stalls, marked moments) goes into two
// rings from launch on, and, while switched on, to the loopback server's event stream and to
// the remote relay. While on it keeps a write token and the server's address in
// "debug-mirror.token" (0600) and "debug-mirror.url" in its folder. Main thread, except
// `broadcastLive`.
class DebugMirror final
    : public DebugMirrorStatus
    , public DebugMirrorRecording
    , public DebugMirrorDispatch
    , public DebugMirrorSwitch
    , public DebugRelaySwitch
    , public DebugEventAppending
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(int localViewers READ localViewers NOTIFY viewersChanged)
    Q_PROPERTY(int remoteViewers READ remoteViewers NOTIFY viewersChanged)
    Q_PROPERTY(int showViewers READ showViewers NOTIFY viewersChanged)
public:
    static constexpr qsizetype ringCapacity = 2000;
    static constexpr qsizetype ptyRingCapacity = 500;
    static constexpr qsizetype maxSeenEventIDs = 6000;
    // Output chunks of one agent closer together than this join one event.
    static constexpr TallowinKit::Milliseconds ptyCoalesce {100};
    static inline const QString tokenFileName = QStringLiteral("debug-mirror.token");
    static inline const QString urlFileName = QStringLiteral("debug-mirror.url");

    // What the stall watchdog is handed: a live report that needs no main thread, and the end
    // of a stall (its length and the sample's note), which the mirror records on the main
    // thread.
    struct StallReporting
    {
        std::function<void(const DebugEvent &)> broadcast;
        std::function<void(quint64 durationNs, const std::optional<QString> &detail)> onRecovery;
    };
    // Builds the program's one stall watchdog, not yet started.
    using StallWatchdogFactory = std::function<std::unique_ptr<StallWatching>(StallReporting)>;

    struct Around
    {
        // The loopback server's owner; the mirror attaches to its server.
        LocalArtifactIntake &intake;
        // Where a stall's claim goes.
        BugReportRecording &claims;
        const TallowinKit::Clock &clock;
        // Where the token and address files go.
        QString folder;
        // The API base the relay link is made of.
        QUrl relayBaseURL;
        DebugRelayClientFactory relayClients = makeIdleDebugRelayClient;
        StallWatchdogFactory stallWatchdogs;
        // What the server's routes answer with, installed at every attach: a detach drops them.
        const DebugMirrorProviders &providers;
        // What "/state" answers: a fresh snapshot of the program's state document.
        Required<QJsonValue()> stateDocument;
    };

    explicit DebugMirror(Around around);
    ~DebugMirror() override;

    // Whether the recorders' callers record: true from launch on, and after every start.
    bool isActive() const { return m_active.load(std::memory_order_relaxed); }
    void activate() { m_active.store(true, std::memory_order_relaxed); }

    // Attaches to the loopback server (token, address subscription, viewer counts); nothing
    // while attached.
    void start() override;
    // Detaches; the rings, the relay and the watchdog stay.
    void stop() override;
    void startRelay() override;
    void stopRelay() override;
    // The rings, the seen events and the output bursts forgotten; numbering continues.
    void reset();

    // Stores the event in its ring and sends it to what is attached; its ring position.
    qint64 record(const DebugEvent &event);
    // The append port: `record` on the main thread, from any thread. The rings always take it.
    bool isAttached() const override { return true; }
    void append(const DebugEvent &event) override;
    // Any thread, even while the main thread is blocked: to the event stream only, when on.
    void broadcastLive(const DebugEvent &event) const;

    // The injector the write and listing routes go through; none until the shell attaches one.
    // Providers read it at each call; set while attached, it installs them.
    void setInjector(DebugInjector *injector);
    DebugInjector *injector() const { return m_injector; }

    // Hands the server the routes' providers when both it and the injector exist.
    void installProviders();
    // The ten read and write providers. Each reaches this mirror at its call and answers its
    // fallback when the mirror or its injector has gone.
    DebugMirrorProviders providers();
    // A fresh snapshot of the program as its JSON document.
    QJsonValue stateDocument() const;
    // The snapshot and log providers the server keeps while attached.
    DebugMirrorAttachment attachment();

    // The recorded events of the source: "lifecycle" (the newest dispatch records), "transcript"
    // (the newest in-process model turns, of the agent) or any other (both rings, see
    // DebugEventHistory::mirrorLog).
    QCoro::Task<QList<DebugEvent>> logEvents(QString source, std::optional<QString> kind,
                                             std::optional<QString> agent, int limit);
    // The recent events numbered after `since`, for a viewer that catches up.
    QList<DebugEvent> replayEvents(std::optional<quint64> since) const;
    // The API client and the selected workspace; none without an injector or a workspace.
    std::optional<DebugHistoryAPIAccess> historyAPIAccess() const;
    // What the routes read beyond the rings; the diagnostics' services install the program's.
    DebugMirrorSources sources;
    // Creates and starts the stall watchdog once.
    void startStallWatchdog();
    // A stall ended: its claim, and (while active) a stall event in the main ring.
    void recordStallRecovery(quint64 durationNs, const std::optional<QString> &detail);

    // Recorders. Callers call them only while `isActive`.
    bool isRecording() const override { return isActive(); }
    bool isCapturing() const override { return isActive(); }
    void recordTerminal(const std::optional<QString> &agentId, const QString &name,
                        const std::optional<QString> &detail) override;
    void recordInput(const QString &agentId, const QString &text,
                     const std::optional<QString> &dispatchId) override;
    void recordPTY(const QString &agentId, const QString &text) override;
    void recordResponse(const QString &agentId, const QString &transport,
                        const QString &text) override;
    void recordLadder(const std::optional<QString> &scope, const std::optional<QString> &agentId,
                      const QString &text) override;
    void recordHostRouting(const QString &line) override;
    void recordEvent(const TallowinKit::CoordinationEvent &event) override;
    void recordDelivery(const DispatchLifecycleRecord &record) override;

    bool running() const override { return m_running; }
    std::optional<QUrl> serverURL() const override { return m_serverURL; }
    bool relayConnected() const override { return m_relayConnected; }
    std::optional<QUrl> relayURL() const override { return m_relayURL; }
    std::optional<QString> relayPIN() const override { return m_relayPIN; }
    std::optional<QString> pageToken() const override { return m_writeToken; }
    // The client of the running relay; none while it is off.
    DebugRelayClient *relayClient() const { return m_relay.get(); }
    int localViewers() const { return m_localViewers; }
    int remoteViewers() const { return m_remoteViewers; }
    int showViewers() const { return m_showViewers; }
    const std::optional<QString> &writeToken() const { return m_writeToken; }

    const DebugEventRing &ring() const { return m_ring; }
    const DebugEventRing &ptyRing() const { return m_ptyRing; }
    QString tokenFilePath() const;
    QString urlFilePath() const;

Q_SIGNALS:
    void viewersChanged();

private:
    void serverURLChanged(const std::optional<QUrl> &url);
    void setLocalViewers(int count);
    void setShowViewers(int count);
    void setRelayConnected(bool connected);
    void setRemoteViewers(int count);

    Around m_around;
    std::atomic<bool> m_active {false};
    DebugEventRing m_ring {ringCapacity};
    DebugEventRing m_ptyRing {ptyRingCapacity};
    DebugHTTPServer *m_server = nullptr;
    DebugInjector *m_injector = nullptr;
    // The same server, for the stall watchdog's thread.
    std::atomic<DebugHTTPServer *> m_broadcastServer {nullptr};
    std::unique_ptr<StallWatching> m_stallWatchdog;
    std::unique_ptr<DebugRelayClient> m_relay;
    std::optional<QString> m_writeToken;
    bool m_running = false;
    std::optional<QUrl> m_serverURL;
    bool m_relayConnected = false;
    std::optional<QUrl> m_relayURL;
    std::optional<QString> m_relayPIN;
    int m_localViewers = 0;
    int m_remoteViewers = 0;
    int m_showViewers = 0;
    QSet<QString> m_seenEventIDs;
    QHash<QString, TallowinKit::Milliseconds> m_lastPTYAt;
    QHash<QString, qint64> m_lastPTYPos;
};
