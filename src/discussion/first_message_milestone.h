#pragma once

#include "discussion_agent.h"

#include "tallowin_kit/wire_records.h"

#include <QObject>

#include <optional>

// The person's first message and the first agent reply after it, in the workspace it was sent
// in; the hints of the first conversation follow the two flags. Memory only, unset at every
// launch; the composition root owns the one instance. Main thread.
class FirstMessageMilestone final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasOccurred READ hasOccurred NOTIFY hasOccurredChanged)
    Q_PROPERTY(bool replyReceived READ replyReceived NOTIFY replyReceivedChanged)
public:
    struct SendAnchor
    {
        QString workspaceId;
        qint64 seq = 0;
        bool operator==(const SendAnchor &) const = default;
    };

    explicit FirstMessageMilestone(QObject *parent = nullptr)
        : QObject(parent)
    { }

    bool hasOccurred() const { return m_hasOccurred; }
    bool replyReceived() const { return m_replyReceived; }
    const std::optional<SendAnchor> &anchor() const { return m_anchor; }

    // The first accepted send; later ones never move the anchor.
    void markSent(const QString &workspaceId, qint64 seq);
    // Looks for a conversation event from an agent past the anchor, in its workspace.
    void observe(const QList<TallowinKit::CoordinationEvent> &events,
                 const QList<DiscussionAgent> &agents, const std::optional<QString> &currentUserId);
    // Back to unset (the onboarding hints reset, another account).
    void reset();

Q_SIGNALS:
    void hasOccurredChanged();
    void replyReceivedChanged();

private:
    bool m_hasOccurred = false;
    bool m_replyReceived = false;
    std::optional<SendAnchor> m_anchor;
};
