/*
 * Polls the coordination service and keeps the result as one map, from which workLine answers.
 * start replaces the running loop; a pass lists the tasks, reduces them with workLines and hands
 * them to setWork, which signals only a real change. Because the loop suspends, it checks on each
 * resumption that the model still exists and its token is not cancelled.
 */
#include "sidebar_participants_model.h"

#include "coordination/board/coordination_service.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

#include <QPointer>

// m_coordination refers into m_owned, so m_owned must stay declared first in the class.
SidebarParticipantsModel::SidebarParticipantsModel(APIClient &api, TallowinKit::Sleeper &sleeper,
                                                   QObject *parent)
    : QObject(parent)
    , m_owned(std::make_shared<CoordinationService>(api))
    , m_coordination(*m_owned)
    , m_sleeper(sleeper)
{ }

SidebarParticipantsModel::~SidebarParticipantsModel()
{
    stop();
}

std::optional<QString> SidebarParticipantsModel::workLine(const QString &agentId) const
{
    const auto it = m_work.constFind(canonicalAgentID(agentId));
    return it == m_work.cend() ? std::nullopt : std::optional<QString>(*it);
}

QHash<QString, QString> SidebarParticipantsModel::workLines(const QList<CoordinationTask> &tasks)
{
    QHash<QString, QString> lines;
    for (const CoordinationTask &task : tasks) {
        if (task.content.status != TaskStatus::Claimed
            && task.content.status != TaskStatus::Running)
            continue;
        const std::optional<TaskClaim> claim = TaskClaim::fromMetadata(task.metadata);
        if (!claim || !claim->agentId)
            continue;
        lines.insert(canonicalAgentID(*claim->agentId), task.title);
    }
    return lines;
}

void SidebarParticipantsModel::setWork(QHash<QString, QString> work)
{
    if (work == m_work)
        return;
    m_work = std::move(work);
    Q_EMIT workChanged();
}

QCoro::Task<> SidebarParticipantsModel::poll(std::optional<QString> workspaceId,
                                             TallowinKit::CancellationToken cancellation)
{
    // Runs before the first suspension, so the previous workspace's titles vanish at once, even
    // when there is no new workspace.
    setWork({});
    if (!workspaceId || TallowinKit::isCancelled(cancellation))
        co_return;
    // The coroutine can outlive the model, so what it needs across a suspension is copied to
    // locals; keep holds the service alive while a request runs.
    QPointer<SidebarParticipantsModel> self(this);
    CoordinationServicing &coordination = m_coordination;
    const std::shared_ptr<CoordinationServicing> keep = m_owned;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    while (true) {
        const TaskListResult result = co_await coordination.listTasks(*workspaceId, taskLimit);
        // A loop cancelled while its request ran (the workspace changed) drops the answer.
        if (!self || TallowinKit::isCancelled(cancellation))
            co_return;
        // A failed read leaves the last titles in place and is retried after the normal interval.
        if (result)
            self->setWork(workLines(result.value()));
        co_await sleeper.sleep(pollInterval, cancellation);
        if (!self || TallowinKit::isCancelled(cancellation))
            co_return;
    }
}

void SidebarParticipantsModel::start(const std::optional<QString> &workspaceId)
{
    stop();
    m_loop = TallowinKit::Cancellation::create();
    // The task is not awaited: the loop runs on by itself and ends through its own copy of the
    // token.
    poll(workspaceId, m_loop);
}

void SidebarParticipantsModel::stop()
{
    if (m_loop)
        m_loop->cancel();
    m_loop.reset();
}
