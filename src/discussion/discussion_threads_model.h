#pragma once

#include "direct_message.h"
#include "direct_message_service.h"
#include "discussion.h"
#include "discussion_service.h"
#include "discussion_thread_service.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The discussion list's model: its services, workspace, and the threads last loaded. The
// discussion list fills the loading; made with nothing loaded.
class DiscussionThreadsModel
{
public:
    DiscussionThreadsModel(std::unique_ptr<DiscussionThreadServicing> service,
                           std::unique_ptr<DiscussionServicing> agentService,
                           std::unique_ptr<DirectMessageServicing> dmService, QString workspaceId)
        : m_service(std::move(service))
        , m_agentService(std::move(agentService))
        , m_dmService(std::move(dmService))
        , m_workspaceId(std::move(workspaceId))
    { }
    virtual ~DiscussionThreadsModel() = default;

    DiscussionThreadServicing &service() const { return *m_service; }
    DiscussionServicing &agentService() const { return *m_agentService; }
    DirectMessageServicing &dmService() const { return *m_dmService; }
    const QString &workspaceId() const { return m_workspaceId; }

    QList<Discussion> discussions;
    QList<DirectMessage> dms;
    std::optional<QString> errorMessage;
    bool hasLoaded = false;

private:
    std::unique_ptr<DiscussionThreadServicing> m_service;
    std::unique_ptr<DiscussionServicing> m_agentService;
    std::unique_ptr<DirectMessageServicing> m_dmService;
    QString m_workspaceId;
};
