#pragma once

#include "discussion/discussion_agent.h"
#include "tallowin_kit/wire_records.h"

#include <QList>
#include <QObject>

#include <optional>

// Whether an agent has answered in a conversation during this run: the decision-profile invite
// and the participants list wait for it. Memory only, so every launch starts pending; cleared
// when the account changes. The composition root owns the one instance. Main thread.
class AgentReplyMilestone final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasOccurred READ hasOccurred NOTIFY hasOccurredChanged)
public:
    using QObject::QObject;

    bool hasOccurred() const { return m_hasOccurred; }
    // Sets the flag at the first conversational event (by its type, any case) whose sender reads
    // as an agent; once set, the events are not looked at.
    void observe(const QList<TallowinKit::CoordinationEvent> &events,
                 const QList<DiscussionAgent> &agents, const std::optional<QString> &currentUserId);
    // Forgets the reply: the account changed.
    void reset();

Q_SIGNALS:
    void hasOccurredChanged();

private:
    bool m_hasOccurred = false;
};
