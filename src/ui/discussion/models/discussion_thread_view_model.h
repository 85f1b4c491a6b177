#pragma once

#include "api/artifact_ref.h"
#include "discussion/conversation_context.h"
#include "discussion/conversation_message.h"
#include "discussion/discussion_agent.h"
#include "discussion/poll_wakes.h"
#include "discussion/unsent_posts.h"
#include "foundation/hook.h"

#include "api/api_client.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class AgentThinkingState;
class DiscussionServicing;
class HumanSendLedger;
class HostedProjectStampReading;
class PersonaReading;
class RoomBoardIndex;
class WorkflowRecipeStore;

// The replies under one root message of a conversation: loaded once, then polled every 3 s, a
// realtime wake cutting the wait short; the person's replies posted with their addressees and
// filing room. Replies are kept in arrival order, each id once. A load that ends after `stop`
// starts no polling. Main thread.
class DiscussionThreadViewModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds pollInterval {3000};
    static constexpr int pageSize = 100;
    static inline const QString generalScope = QStringLiteral("__general__");

    struct Services
    {
        DiscussionServicing &service;
        WakeSubscribing &wake;
        TallowinKit::Sleeper &sleeper;
        const TallowinKit::Clock &clock;
        const RosterReading &roster;
        AgentThinkingState &thinking;
        WorkflowRecipeStore &steps;
        const PersonaReading &recipes;
        const RoomBoardIndex &boards;
        HumanSendLedger &sendLedger;
        // Reads the publish requests and receipts the replies carry.
        const HostedProjectStampReading &hostedStamps;
        // Tells the delivery of a person's accepted message (the conversation's hook, read at
        // each send: the delivery that fills it may start after the thread opened).
        Required<void(const TallowinKit::CoordinationEvent &)> humanSendHook;
    };

    DiscussionThreadViewModel(Services services, QString workspaceId, DiscussionMessage root,
                              std::optional<QString> currentUserId, QList<DiscussionAgent> agents,
                              std::optional<QString> filingRoomID, QObject *parent = nullptr);
    ~DiscussionThreadViewModel() override;

    const QList<TallowinKit::CoordinationEvent> &replies() const { return m_replies; }
    const QList<DiscussionAgent> &agents() const { return m_agents; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    const DiscussionMessage &root() const { return m_root; }
    const QString &workspaceId() const { return m_workspaceId; }
    DiscussionServicing &service() const { return m_services.service; }
    const HostedProjectStampReading &hostedStamps() const { return m_services.hostedStamps; }
    const std::optional<QString> &currentUserId() const { return m_currentUserId; }
    qint64 cursor() const { return m_cursor; }
    bool isPolling() const { return m_pollTask && !m_pollTask->isCancelled(); }
    const std::optional<QUuid> &wakeToken() const { return m_pollWakes.token(); }

    // The agent the thread is with: the root's agent, else its first mention other than "all".
    std::optional<QString> threadAgentID() const;
    QList<DiscussionAgent> mentionCandidates() const;

    // The first page, then polling with wakes; a second call replaces the loop.
    QCoro::Task<> load();
    // Ends polling and wakes; safe when nothing runs.
    void stop();
    // True when the reply was posted; false for nothing to send, a send under way or a failure.
    QCoro::Task<bool> send(QString text, QList<ArtifactRef> attachments);
    QCoro::Task<APIResult<ArtifactRef>> uploadAttachment(QByteArray data, QString filename,
                                                         QString mimeType);

Q_SIGNALS:
    void repliesChanged();
    void agentsChanged();
    void loadingChanged();
    void sendingChanged();

private:
    QCoro::Task<> pollLoop(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> pollOnce();
    void endThinking(const QList<TallowinKit::CoordinationEvent> &events);
    QStringList addressees(const QString &trimmedText) const;
    void setSending(bool sending);

    Services m_services;
    QString m_workspaceId;
    DiscussionMessage m_root;
    std::optional<QString> m_currentUserId;
    QList<TallowinKit::CoordinationEvent> m_replies;
    QList<DiscussionAgent> m_agents;
    std::optional<QString> m_filingRoomID;
    bool m_loading = true;
    bool m_sending = false;
    UnsentPosts m_unsent;
    qint64 m_cursor = 0;
    QSet<QString> m_seen;
    TallowinKit::CancellationToken m_pollTask;
    PollWakes m_pollWakes {m_services.wake, m_services.sleeper};
    // Bumped by `stop`: a load that outlives it starts nothing.
    int m_runs = 0;
};
