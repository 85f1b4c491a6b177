#include "terminal_pane_events.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/terminal_session.h"
#include "shell_notifications.h"

#include <QVariantMap>

ShellTerminalPaneEvents::ShellTerminalPaneEvents(ShellNotificationHub &hub, AgentWakeRegistry &wake,
                                                 AgentAttentionRegistry &attention)
    : m_hub(hub)
    , m_wake(wake)
    , m_attention(attention)
{ }

void ShellTerminalPaneEvents::launchFailed(const QString &agentId, const QString &message)
{
    QVariantMap info {{QStringLiteral("agentID"), agentId}, {QStringLiteral("message"), message}};
    const std::optional<QString> room = launchRoom(agentId);
    if (room && !room->isEmpty())
        info.insert(QStringLiteral("scope"), *room);
    m_hub.post(ShellNotification::agentLaunchFailed, info);
}

void ShellTerminalPaneEvents::agentLaunched(const QString &agentId)
{
    m_wake.markLaunched(agentId);
    onAgentLaunched(agentId);
}

void ShellTerminalPaneEvents::agentEnded(const QString &agentId, const PaneEnd &end)
{
    m_wake.recordEnd(agentId, end);
    m_hub.post(ShellNotification::agentEnded, QVariantMap {{QStringLiteral("agentID"), agentId}});
}

void ShellTerminalPaneEvents::attentionChanged(const QString &agentId, const QString &paneId,
                                               bool on, TerminalAttention::Need need)
{
    using Need = TerminalAttention::Need;
    const bool wasSignIn = m_attention.need(agentId) == Need::SignIn;
    m_attention.setNeedsAttention(agentId, paneId, on, need);
    if (wasSignIn || m_attention.need(agentId) != Need::SignIn)
        return;
    // Said once for each stretch it waits: the feed's note and the tool's sign-in offer.
    QString kind;
    if (TerminalWorkspaceModel *model = m_sessions ? m_sessions->existingModel(agentId) : nullptr) {
        if (TerminalRuntime *pane = model->runtime(paneId))
            kind = TerminalProfiles::rawValue(pane->profile());
    }
    m_hub.post(ShellNotification::agentNeedsSignIn,
               QVariantMap {{QStringLiteral("agentID"), agentId}, {QStringLiteral("kind"), kind}});
}

void ShellTerminalPaneEvents::agentPaneExited(const QString &agentId, TerminalProfile profile,
                                              const std::optional<QString> &folder, bool stillLive)
{
    m_wake.clear(agentId);
    sessionEnded(folder, TerminalProfiles::rawValue(profile), stillLive);
    if (liveState)
        liveState->agentPaneExited(agentId, profile, folder, stillLive);
}

void ShellTerminalPaneEvents::agentLeft(const QString &agentId)
{
    if (m_sessions)
        m_sessions->remove(agentId);
    if (liveState)
        liveState->agentLeft(agentId);
}

void ShellTerminalPaneEvents::workingChanged(const QString &agentId, const QString &paneId,
                                             bool working, WorkEndReason reason,
                                             const std::optional<QString> &dispatchId,
                                             std::optional<Milliseconds> queuedAt)
{
    if (liveState)
        liveState->workingChanged(agentId, paneId, working, reason, dispatchId, queuedAt);
    if (!working)
        workEnded(agentId, reason, queuedAt);
}

void ShellTerminalPaneEvents::backgroundTaskChanged(const QString &agentId, const QString &paneId,
                                                    bool waiting)
{
    if (liveState)
        liveState->backgroundTaskChanged(agentId, paneId, waiting);
}

void ShellTerminalPaneEvents::activityNoted(const QString &agentId, const QString &text,
                                            NoteSource source)
{
    if (liveState)
        liveState->activityNoted(agentId, text, source);
}

void ShellTerminalPaneEvents::progressNoted(const QString &agentId, Milliseconds at)
{
    if (liveState)
        liveState->progressNoted(agentId, at);
}

bool ShellTerminalPaneEvents::isAwaitingBackgroundTask(const QString &agentId) const
{
    return liveState && liveState->isAwaitingBackgroundTask(agentId);
}

std::optional<QDateTime> ShellTerminalPaneEvents::workingSince(const QString &agentId,
                                                               const QDateTime &now) const
{
    return liveState ? liveState->workingSince(agentId, now) : std::nullopt;
}
