#include "first_message_milestone.h"

#include "sender_attribution.h"

void FirstMessageMilestone::markSent(const QString &workspaceId, qint64 seq)
{
    if (m_hasOccurred)
        return;
    m_hasOccurred = true;
    m_anchor = SendAnchor {workspaceId, seq};
    Q_EMIT hasOccurredChanged();
}

void FirstMessageMilestone::observe(const QList<TallowinKit::CoordinationEvent> &events,
                                    const QList<DiscussionAgent> &agents,
                                    const std::optional<QString> &currentUserId)
{
    if (!m_anchor || m_replyReceived)
        return;
    SenderDirectory directory;
    directory.agents = agentsByClientID(agents);
    directory.currentUserId = currentUserId;
    for (const TallowinKit::CoordinationEvent &event : events) {
        if (!isChatEventType(event.type)
            || senderName(event, directory).role != DiscussionRole::Agent)
            continue;
        if (event.workspace_id == m_anchor->workspaceId && event.seq > m_anchor->seq) {
            m_replyReceived = true;
            Q_EMIT replyReceivedChanged();
            return;
        }
    }
}

void FirstMessageMilestone::reset()
{
    if (!m_hasOccurred && !m_replyReceived && !m_anchor)
        return;
    const bool hadOccurred = std::exchange(m_hasOccurred, false);
    const bool hadReply = std::exchange(m_replyReceived, false);
    m_anchor.reset();
    if (hadOccurred)
        Q_EMIT hasOccurredChanged();
    if (hadReply)
        Q_EMIT replyReceivedChanged();
}
