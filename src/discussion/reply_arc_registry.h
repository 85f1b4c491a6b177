#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

// How far the answer to a sent message got. Stages move forward only, by rank: sent; waking,
// held and delivering; delivered; chasing; fallback; and the settled answered, needsYou and
// nobodyAvailable, which never move again.
enum class ReplyArcStage {
    Sent,
    Waking,
    Held,
    Delivering,
    Delivered,
    Chasing,
    Fallback,
    Answered,
    NeedsYou,
    NobodyAvailable
};

// The reply arcs of sent messages: who is expected to answer, and how far each answer got. The
// live-state registries implement it; the default follows nothing. Main thread.
class ReplyArcRegistry
{
public:
    virtual ~ReplyArcRegistry() = default;
    // Starts the arcs of a message (scope: its subject, empty when none).
    virtual void begin(const QString &eventId, const QString &scope, qint64 seq,
                       const QSet<QString> &responders)
    {
        Q_UNUSED(eventId)
        Q_UNUSED(scope)
        Q_UNUSED(seq)
        Q_UNUSED(responders)
    }
    // Moves the arc of a sent message on to `stage`; an unknown id or a lower rank changes
    // nothing.
    virtual void promote(const QString &eventId, ReplyArcStage stage)
    {
        Q_UNUSED(eventId)
        Q_UNUSED(stage)
    }
    // Settles the arcs that are overdue at `now`.
    virtual void sweep(const QDateTime &now) { Q_UNUSED(now) }
    // An agent's event in a scope, against the open arcs there.
    virtual void observeReply(const QString &scope, const QString &agentId, qint64 seq,
                              bool isConversation, bool isAck,
                              const std::optional<QString> &parentId, bool isReadyAnnouncement)
    {
        Q_UNUSED(scope)
        Q_UNUSED(agentId)
        Q_UNUSED(seq)
        Q_UNUSED(isConversation)
        Q_UNUSED(isAck)
        Q_UNUSED(parentId)
        Q_UNUSED(isReadyAnnouncement)
    }
};
