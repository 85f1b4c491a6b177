#pragma once

#include "discussion_agent.h"

#include "tallowin_kit/wire_records.h"

#include <QObject>

#include <optional>

struct SenderDirectory;

// The person's first message and the first agent reply after it, in the workspace it was sent
// in; the hints of the first conversation follow the two flags. Held in memory, unset at every
// launch and read again from the first conversation shown that already holds both (until a
// reset); the composition root owns the one instance. Main thread.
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
    // Looks for a conversation event from an agent past the anchor, in its workspace; with no
    // anchor yet, for a person's message and an agent's reply after it among `events`.
    void observe(const QList<TallowinKit::CoordinationEvent> &events,
                 const QList<DiscussionAgent> &agents, const std::optional<QString> &currentUserId);
    // Back to unset (the onboarding hints reset, another account); a conversation's history no
    // longer reaches it, only what is sent and answered from now on.
    void reset();

Q_SIGNALS:
    void hasOccurredChanged();
    void replyReceivedChanged();

private:
    void observeHistory(const QList<TallowinKit::CoordinationEvent> &events,
                        const SenderDirectory &directory);

    bool m_hasOccurred = false;
    bool m_replyReceived = false;
    bool m_readsHistory = true;
    std::optional<SendAnchor> m_anchor;
};
