#pragma once

#include "agents/terminal/terminal_workspace_model.h"

class AgentActivityRegistry;
class AgentWorkingRegistry;
class DispatchScopeIndex;

// The live-state registries' view of the panes' events: working flags, background waits and
// progress go to the working registry (a fresh turn stamped with its dispatch's scope), titles
// and status lines to the activity registry, and an agent's last pane leaving forgets both.
// Main thread.
class LiveStatePaneEvents final : public TerminalPaneEvents
{
public:
    LiveStatePaneEvents(AgentWorkingRegistry &working, AgentActivityRegistry &activity,
                        const DispatchScopeIndex &scopes, const TallowinKit::Clock &clock);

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
    AgentWorkingRegistry &m_working;
    AgentActivityRegistry &m_activity;
    const DispatchScopeIndex &m_scopes;
    const TallowinKit::Clock &m_clock;
};
