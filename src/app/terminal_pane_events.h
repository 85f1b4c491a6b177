#pragma once

#include "agents/terminal/terminal_workspace_model.h"
#include "foundation/hook.h"

#include <functional>

class AgentAttentionRegistry;
class AgentTerminalSessions;
class AgentWakeRegistry;
class ShellNotificationHub;

// Where the composition root sends the events of every pane: the shell notifications of a
// failed launch, of a CLI that ended by itself (the lifecycle posts the feed's note and drops the
// agent from this host's presence without the relaunch grace) and of a pane that waits for a
// sign-in (the sign-in offer offers that tool), the agent attention and wake registries
// (a launched pane wakes its agent until its CLI is ready or ends), the agent's session, and the
// services given with it (the history clean-up, the live-state registries, the work-ended
// hook).
class ShellTerminalPaneEvents final : public TerminalPaneEvents
{
public:
    struct Services
    {
        AgentTerminalSessions &sessions;
        // The live-state registries' view of the same events.
        TerminalPaneEvents &liveState;
        // The room an agent was launched from, when recorded.
        Required<std::optional<QString>(const QString &agentId)> launchRoom;
        // The agent history clean-up after a pane's end (folder, kind, whether a pane still
        // runs there).
        Required<void(const std::optional<QString> &folder, const QString &kind, bool stillLive)>
            sessionEnded;
        // An agent's CLI was launched here (the session scope records its workspace).
        Required<void(const QString &agentId)> onAgentLaunched;
        // A turn ended (the context recycler watches for its moment).
        Required<void(const QString &agentId, WorkEndReason reason,
                      std::optional<Milliseconds> queuedAt)>
            workEnded;
    };

    ShellTerminalPaneEvents(ShellNotificationHub &hub, AgentWakeRegistry &wake,
                            AgentAttentionRegistry &attention, Services services);

    void launchFailed(const QString &agentId, const QString &message) override;
    void agentLaunched(const QString &agentId) override;
    void agentEnded(const QString &agentId, const PaneEnd &end) override;
    void attentionChanged(const QString &agentId, const QString &paneId, bool on,
                          TerminalAttention::Need need) override;
    void agentPaneExited(const QString &agentId, TerminalProfile profile,
                         const std::optional<QString> &folder, bool stillLive) override;
    void agentLeft(const QString &agentId) override;
    void workingChanged(const QString &agentId, const QString &paneId, bool working,
                        WorkEndReason reason, const std::optional<QString> &dispatchId,
                        std::optional<Milliseconds> queuedAt) override;
    void backgroundTaskChanged(const QString &agentId, const QString &paneId,
                               bool waiting) override;
    void activityNoted(const QString &agentId, const QString &text, NoteSource source) override;
    void progressNoted(const QString &agentId, Milliseconds at) override;
    bool isAwaitingBackgroundTask(const QString &agentId) const override;
    std::optional<QDateTime> workingSince(const QString &agentId,
                                          const QDateTime &now) const override;

private:
    ShellNotificationHub &m_hub;
    AgentWakeRegistry &m_wake;
    AgentAttentionRegistry &m_attention;
    Services m_services;
};
