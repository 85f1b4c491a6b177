/*
 * Fans each pane event out to the registries, the notification hub and the hooks it was
 * constructed with, and keeps no state of its own. Most methods are plain forwards; the two
 * queries at the end are answered by the live state alone. Where an event has several receivers,
 * the registries are updated before the hub or a hook hears of it. Only the attention change has
 * to compare before and after.
 */
#include "terminal_pane_events.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/terminal_session.h"
#include "shell_notifications.h"

#include <QVariantMap>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ShellTerminalPaneEvents::ShellTerminalPaneEvents(ShellNotificationHub &hub, AgentWakeRegistry &wake,
                                                 AgentAttentionRegistry &attention,
                                                 Services services)
    : m_hub(hub)
    , m_wake(wake)
    , m_attention(attention)
    , m_services(std::move(services))
{ }

void ShellTerminalPaneEvents::launchFailed(const QString &agentId, const QString &message)
{
    QVariantMap info {{QStringLiteral("agentID"), agentId}, {QStringLiteral("message"), message}};
    const std::optional<QString> room = m_services.launchRoom(agentId);
    // The scope key is left out when no room was recorded or the recorded one is empty, so a
    // receiver must allow for its absence.
    if (room && !room->isEmpty())
        info.insert(QStringLiteral("scope"), *room);
    m_hub.post(ShellNotification::agentLaunchFailed, info);
}

void ShellTerminalPaneEvents::agentLaunched(const QString &agentId)
{
    // Marked first, so whatever the hook runs already finds the launch recorded.
    m_wake.markLaunched(agentId);
    m_services.onAgentLaunched(agentId);
}

void ShellTerminalPaneEvents::agentEnded(const QString &agentId, const PaneEnd &end)
{
    // Recorded before the post, so a receiver of the note finds the end in the registry.
    m_wake.recordEnd(agentId, end);
    m_hub.post(ShellNotification::agentEnded, QVariantMap {{QStringLiteral("agentID"), agentId}});
}

void ShellTerminalPaneEvents::attentionChanged(const QString &agentId, const QString &paneId,
                                               bool on, TerminalAttention::Need need)
{
    using Need = TerminalAttention::Need;
    // Read before the update below, which may change it: the note goes out only on the step into
    // SignIn. The need is asked for the agent, not the pane, so a second pane that wants a sign-in
    // while the agent already shows SignIn posts nothing.
    const bool wasSignIn = m_attention.need(agentId) == Need::SignIn;
    m_attention.setNeedsAttention(agentId, paneId, on, need);
    if (wasSignIn || m_attention.need(agentId) != Need::SignIn)
        return;
    // Said once for each stretch it waits: the feed's note and the tool's sign-in offer.
    QString kind;
    // The kind stays empty when the agent has no model or the pane is not in it; the note is
    // posted all the same, with the key present.
    if (TerminalWorkspaceModel *model = m_services.sessions.existingModel(agentId)) {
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
    // The history clean-up gets the profile as its raw text, the live state gets the enum value
    // itself.
    m_services.sessionEnded(folder, TerminalProfiles::rawValue(profile), stillLive);
    m_services.liveState.agentPaneExited(agentId, profile, folder, stillLive);
}

void ShellTerminalPaneEvents::agentLeft(const QString &agentId)
{
    // The sessions entry goes first, so the live state hears of the leaving once it has been
    // removed.
    m_services.sessions.remove(agentId);
    m_services.liveState.agentLeft(agentId);
}

void ShellTerminalPaneEvents::workingChanged(const QString &agentId, const QString &paneId,
                                             bool working, WorkEndReason reason,
                                             const std::optional<QString> &dispatchId,
                                             std::optional<Milliseconds> queuedAt)
{
    m_services.liveState.workingChanged(agentId, paneId, working, reason, dispatchId, queuedAt);
    // The live state hears both the start and the end of work; the hook hears only the end, after
    // the live state has been told.
    if (!working)
        m_services.workEnded(agentId, reason, queuedAt);
}

void ShellTerminalPaneEvents::backgroundTaskChanged(const QString &agentId, const QString &paneId,
                                                    bool waiting)
{
    m_services.liveState.backgroundTaskChanged(agentId, paneId, waiting);
}

void ShellTerminalPaneEvents::activityNoted(const QString &agentId, const QString &text,
                                            NoteSource source)
{
    m_services.liveState.activityNoted(agentId, text, source);
}

void ShellTerminalPaneEvents::progressNoted(const QString &agentId, Milliseconds at)
{
    m_services.liveState.progressNoted(agentId, at);
}

bool ShellTerminalPaneEvents::isAwaitingBackgroundTask(const QString &agentId) const
{
    return m_services.liveState.isAwaitingBackgroundTask(agentId);
}

std::optional<QDateTime> ShellTerminalPaneEvents::workingSince(const QString &agentId,
                                                               const QDateTime &now) const
{
    return m_services.liveState.workingSince(agentId, now);
}
