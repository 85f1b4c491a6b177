/*
 * Tracks two one-way flags, a first message sent and an agent's reply to it, tied together by an
 * anchor of workspace and sequence number. The anchor comes from markSent() or, before any send,
 * from a history that already holds both; observe() then looks for a reply past it. Only reset()
 * clears them. Fields are updated before signals go out, so a directly connected slot sees the
 * finished state.
 */
#include "first_message_milestone.h"

#include "sender_attribution.h"

#include <algorithm>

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
    if (m_replyReceived)
        return;
    SenderDirectory directory;
    directory.agents = agentsByClientID(agents);
    directory.currentUserId = currentUserId;
    if (!m_anchor) {
        if (m_readsHistory)
            observeHistory(events, directory);
        return;
    }
    for (const TallowinKit::CoordinationEvent &event : events) {
        if (!isChatEventType(event.type)
            || senderName(event, directory).role != DiscussionRole::Agent)
            continue;
        // Sequence numbers decide, not list order: with the anchor at 12, event 12 is ignored and
        // 13 matches. An event without a workspace never matches.
        if (event.workspace_id == m_anchor->workspaceId && event.seq > m_anchor->seq) {
            m_replyReceived = true;
            Q_EMIT replyReceivedChanged();
            return;
        }
    }
}

void FirstMessageMilestone::observeHistory(const QList<TallowinKit::CoordinationEvent> &events,
                                           const SenderDirectory &directory)
{
    // The workspace already holds a message of the person's and an agent's reply after it.
    std::optional<SendAnchor> sent;
    for (const TallowinKit::CoordinationEvent &event : events) {
        if (!isChatEventType(event.type))
            continue;
        const DiscussionRole role = senderName(event, directory).role;
        // The first human event fixes the workspace, and only an earlier one there replaces it:
        // A/9, A/4, B/2 leaves A/4.
        if (role == DiscussionRole::Human && event.workspace_id
            && (!sent || (*event.workspace_id == sent->workspaceId && event.seq < sent->seq)))
            sent = SendAnchor {*event.workspace_id, event.seq};
    }
    if (!sent)
        return;
    const bool answered = std::any_of(events.cbegin(), events.cend(), [&](const auto &event) {
        return isChatEventType(event.type) && event.workspace_id == sent->workspaceId
            && event.seq > sent->seq && senderName(event, directory).role == DiscussionRole::Agent;
    });
    // Nothing is stored for an unanswered message, so a later observe() can search the history
    // again.
    if (!answered)
        return;
    m_anchor = sent;
    m_hasOccurred = true;
    m_replyReceived = true;
    Q_EMIT hasOccurredChanged();
    Q_EMIT replyReceivedChanged();
}

void FirstMessageMilestone::reset()
{
    // The guides were asked for again: only what happens from now on reaches them.
    m_readsHistory = false;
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
