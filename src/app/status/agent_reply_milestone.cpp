#include "agent_reply_milestone.h"

#include "discussion/sender_attribution.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

void AgentReplyMilestone::observe(const QList<TallowinKit::CoordinationEvent> &events,
                                  const QList<DiscussionAgent> &agents,
                                  const std::optional<QString> &currentUserId)
{
    if (m_hasOccurred)
        return;
    // No claims directory: guessing a name here must not file attribution reports.
    SenderDirectory directory;
    directory.agents = agentsByClientID(agents);
    directory.currentUserId = currentUserId;
    for (const TallowinKit::CoordinationEvent &event : events) {
        if (!isChatEventType(event.type))
            continue;
        if (senderName(event, directory).role != DiscussionRole::Agent)
            continue;
        m_hasOccurred = true;
        Q_EMIT hasOccurredChanged();
        return;
    }
}

void AgentReplyMilestone::reset()
{
    if (!std::exchange(m_hasOccurred, false))
        return;
    Q_EMIT hasOccurredChanged();
}
