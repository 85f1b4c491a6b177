#include "discussion_thread_service.h"

#include "tallowin_kit/url_encoding.h"

QCoro::Task<APIResult<QList<Discussion>>>
DiscussionThreadService::listDiscussions(QString workspaceId)
{
    co_return co_await m_api.requestData<QList<Discussion>>(
        APIRequest::get(TallowinKit::workspacePath(workspaceId) + QStringLiteral("/discussions")));
}
