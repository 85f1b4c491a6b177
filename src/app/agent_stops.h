#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class AgentDeliveryService;
class WorkspaceRealtime;
class WorkspaceSession;
struct AgentControlServices;
struct CoordinationServices;
struct DiagnosticsServices;
struct LiveStateServices;
struct TerminalServices;
struct UsageServices;

// Stopping agents on this computer: one agent, a list, every live agent with the workspace's
// live services, the local agents at an account change, and the agents stranded by a switch.
// Main thread.
class AgentStops final : public QObject
{
    Q_OBJECT
public:
    struct Around
    {
        AgentControlServices &agentControl;
        LiveStateServices &liveState;
        TerminalServices &terminals;
        DiagnosticsServices &diagnostics;
        CoordinationServices &coordination;
        UsageServices &usage;
        WorkspaceRealtime &realtime;
        const WorkspaceSession &workspaces;
        // The selected workspace's delivery service, none while there is none (required).
        std::function<AgentDeliveryService *()> delivery;
    };

    explicit AgentStops(Around around);

    // One stop runs the shutdown plan (intentionally offline, registries cleared, panes ended
    // with the fixed reason, the console really closed, one presence sync), then forgets the
    // agent's scope and records the stop in the debug mirror. Safe for an agent that does not
    // run.
    void stopAgent(const QString &agentId, const QString &reason);
    // The listed agents that have a live pane here, in list order; the rest are skipped.
    void stopAgents(const QStringList &agentIds, const QString &reason);
    // Every agent with a live pane here, in ascending id order; the ids stopped.
    QStringList stopLocalAgents(const QString &reason);
    // The live agents launched into another workspace than the selected one, ascending.
    QStringList stopStrandedAgents(const QString &reason);
    // Every live agent (intentionally offline before its panes end) and every run of a tool's
    // command (a readiness probe, for one), none started after; one offline report, then
    // the workspace's delivery, wake socket, usage meter, recycler, debug mirror and, last, the
    // loopback server with its artifact intake stop. The graph's slots keep their stopped
    // objects until the next workspace change.
    QCoro::Task<> stopLiveServices();

private:
    // Stops the agents in ascending id order and says so in one line ("[identity] stopped
    // <what> [...] — <reason>") when there were any.
    QStringList stopAscending(const QSet<QString> &ids, const QString &reason, const QString &what);

    Around m_a;
};
