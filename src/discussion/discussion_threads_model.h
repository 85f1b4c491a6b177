#pragma once

#include "direct_message.h"
#include "direct_message_service.h"
#include "discussion.h"
#include "discussion_agent.h"
#include "discussion_service.h"
#include "discussion_thread_service.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// The discussion list's model: the workspace's discussions, the direct messages opened while
// it lives, the last failure's text, and the list's operations against the server. Made with
// nothing loaded; every change is announced by `changed`.
class DiscussionThreadsModel : public QObject
{
    Q_OBJECT
public:
    static inline const QString ownerOnlyResetText
        = QStringLiteral("Only the workspace owner can reset discussions.");

    DiscussionThreadsModel(std::unique_ptr<DiscussionThreadServicing> service,
                           std::unique_ptr<DiscussionServicing> agentService,
                           std::unique_ptr<DirectMessageServicing> dmService, QString workspaceId);
    ~DiscussionThreadsModel() override;

    DiscussionThreadServicing &service() const { return *m_service; }
    DiscussionServicing &agentService() const { return *m_agentService; }
    DirectMessageServicing &dmService() const { return *m_dmService; }
    const QString &workspaceId() const { return m_workspaceId; }

    // The server's order after a load; a newly created one at the front.
    const QList<Discussion> &discussions() const { return m_discussions; }
    // The direct messages opened during the model's life, the latest opened first.
    const QList<DirectMessage> &dms() const { return m_dms; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool hasLoaded() const { return m_hasLoaded; }
    // The text of the last load when it failed, until a load succeeds: the list then shows the
    // failure and not an empty workspace (the sheets' `errorMessage` is cleared when they open).
    const std::optional<QString> &loadError() const { return m_loadError; }
    // The sheets clear the last failure when they open.
    void clearError();

    QCoro::Task<void> loadDiscussions();
    // Empty coordinator or purpose are left out of the request.
    QCoro::Task<std::optional<Discussion>>
    createDiscussion(QString name, std::optional<QString> coordinatorAgentId,
                     std::optional<QString> purpose);
    QCoro::Task<std::optional<Discussion>> renameDiscussion(Discussion discussion, QString name);
    // The row goes only when the server confirms; a refused or failed delete keeps it and sets
    // the error text. True when deleted.
    QCoro::Task<bool> deleteDiscussion(Discussion discussion);
    // How many messages the server cleared; none on failure.
    QCoro::Task<std::optional<qint64>> resetDiscussions();
    QCoro::Task<std::optional<DirectMessage>> openDirectMessage(QString agentId);
    // Zeroes the held count at once and tells the server without waiting; its failure is
    // dropped.
    void markDirectMessageRead(const QString &directMessageId);

Q_SIGNALS:
    void changed();

private:
    void setError(std::optional<QString> text);

    std::shared_ptr<DiscussionThreadServicing> m_service;
    std::unique_ptr<DiscussionServicing> m_agentService;
    std::shared_ptr<DirectMessageServicing> m_dmService;
    QString m_workspaceId;
    QList<Discussion> m_discussions;
    QList<DirectMessage> m_dms;
    std::optional<QString> m_errorMessage;
    bool m_hasLoaded = false;
    std::optional<QString> m_loadError;
};

// The texts of the list's failed operations.
QString discussionErrorText(const APIError &error);
// The texts of a failed direct-message opening.
QString directMessageErrorText(const APIError &error);

// The roster's agents that may coordinate a discussion: real agents (not "all"/"human", with a
// kind the program runs), never an "ollama" one, narrowed to the current team when there is
// one, online first then by name.
QList<DiscussionAgent> eligibleCoordinators(const QList<DiscussionAgent> &roster,
                                            const ProviderKindCheck &isProviderKind,
                                            const std::optional<QSet<QString>> &currentTeam);
