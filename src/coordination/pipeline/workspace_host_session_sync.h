#pragma once

#include "host_presence_state.h"
#include "host_session_sync.h"

#include "agents/ports/agent_usage.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "foundation/hook.h"
#include "realtime/subscription_records.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AgentPauseRegistry;
class AgentSessionScope;
class BugReportRecording;
class CoordinatorDirectory;
class CoordinatorDispatchMonitor;
class DispatchTelemetrySink;
class HostedAgentResponder;
class SubscriptionServicing;
class TerminalRegistry;
class WorkspaceRosterStore;
struct DiscussionAgent;
struct LocalHostPresence;

namespace TallowinKit {
class Clock;
}

// What the presence sync reports of an agent's latest usage reading: its model and context fill;
// none without a reading.
std::optional<AgentUsageSnapshot>
presenceUsage(const std::optional<AgentUsageSnapshots::Snapshot> &snapshot);

// This host's session in one workspace: the presence it reports every 30 s (live agents with a
// 75 s grace, launchable agents, usage), conflicts to the roster, ready announcements, and the
// host commands (start, stop, pause, resume) queued for it, each tracked as a remote dispatch.
// One per delivery service, which is its `HostSessionSyncHost`. Main thread.
class WorkspaceHostSessionSync final
    : public QObject
    , public HostSessionSync
{
    Q_OBJECT
public:
    // Why a command could not be carried out; its text goes with the "failed" status.
    struct RemoteCommandError
    {
        // Paused: the person paused the agent here, and only their Resume starts it.
        enum class Kind { NotLaunchable, NotRunning, UnknownAction, Paused };
        Kind kind;
        QString value;
        // The case name and the value in quotes: notRunning("codex").
        QString description() const;
    };

    struct Dependencies
    {
        QString workspaceId;
        QString subscriber; // also this host's session id
        SubscriptionServicing &subscriptions;
        HostPresenceState &presence;
        HostedAgentResponder &responder;
        CoordinatorDirectory &directory;
        CoordinatorDispatchMonitor &monitor;
        TerminalRegistry &registry;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        // How the server's start and stop commands are carried out here.
        LocalAgentCommands &commands;
        // Paused agents are announced once resumed; the pause and resume commands set them.
        AgentPauseRegistry &pauses;
        // Agents gone offline are filed as claims.
        BugReportRecording &claims;
        WorkspaceRosterStore &roster; // presence conflicts
        LocalHostPresence &localPresence;
        // An agent whose terminal belongs to another workspace is not reported here.
        const AgentSessionScope &sessionScope;
        // The delivery service that owns the sync.
        HostSessionSyncHost &host;
        // The agent's usage for the presence sync; none is known until the usage meter is built.
        Hook<std::optional<AgentUsageSnapshot>(const QString &agentId)> usage {
            [](const QString &) { return std::optional<AgentUsageSnapshot>(); }};
        // The host's display name; empty reads as "This computer".
        QString hostName;
    };

    explicit WorkspaceHostSessionSync(Dependencies dependencies, QObject *parent = nullptr);

    void agentReady(const QString &agentId) override { completePendingStart(agentId); }
    void requestPresenceSync() override;
    void agentEnded(const QString &agentId) override;
    QCoro::Task<> runPresenceSync() override { return syncPresenceOnce(); }
    QCoro::Task<> processCommands() override;
    std::optional<QString> hostId() const override { return m_hostId; }
    void reportStartFailure(const QString &agentId, const QString &message) override
    {
        failPendingStart(agentId, message);
    }
    QCoro::Task<bool> sendCommand(QString hostId, QString agentId, QString action) override;
    // The last word of this session: once a report already on its way is answered (so none
    // lands after it), reports that this host runs nothing, and sends no report after it.
    QCoro::Task<> goOffline() override;

    // The coalescing loop: one more pass for any number of requests made during a pass.
    QCoro::Task<> syncPresence();
    QCoro::Task<> syncPresenceOnce();
    QCoro::Task<> resolveHostId();
    void completePendingStart(const QString &agentId);
    void failPendingStart(const QString &agentId, const QString &reason);

    const QHash<QString, QString> &pendingStartCommandByAgent() const { return m_pendingStarts; }
    bool commandsExecuting() const { return m_commandsExecuting; }

Q_SIGNALS:
    // A presence pass ended (whether the report went through or not).
    void presenceSynced(bool reached);
    void commandsProcessed();
    // A presence report came back (or failed).
    void reportAnswered();

private:
    QCoro::Task<> execute(HostCommandDto command);
    // The start command waiting for the agent, removed; none when none waits or this host's id
    // is unknown.
    std::optional<QString> takePendingStart(const QString &key);
    void transition(const QString &commandId, DispatchPhase phase, const QString &agentKey,
                    const QString &detail);
    std::optional<DiscussionAgent> rosterAgent(const QString &agentKey) const;
    bool isLiveHere(const QString &agentKey) const;
    QList<LaunchableAgentPayload> launchable() const;
    static QCoro::Task<> reportStatus(QPointer<WorkspaceHostSessionSync> self, QString commandId,
                                      QString status, std::optional<QString> error);

    Dependencies m_d;
    std::optional<QString> m_hostId;
    QHash<QString, QString> m_pendingStarts;
    bool m_commandsExecuting = false;
    // Presence reports sent and not answered yet.
    int m_reportsOnTheirWay = 0;
    // This host said it runs nothing (a quit): no report may say otherwise after it.
    bool m_departed = false;
};
