#pragma once

// Whether an agent has replied to the person in this install yet (status and notifications
// read it). Until those are built this default never sees a reply.
class AgentReplyMilestone
{
public:
    virtual ~AgentReplyMilestone() = default;
    virtual bool hasOccurred() const { return false; }
    // Forgets the reply: the account changed.
    virtual void reset() { }
};
