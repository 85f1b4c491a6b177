#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace LocalCloud {

class CloudState;

// The task board of each workspace: cards as objects of type "task" with the card state
// machine. Every move is written to the workspace's event log, so one wake rule covers the
// board. Leases run on the server's clock: any read of the board or the log first returns the
// cards whose lease ran out. Reach it as state.area<TaskBoard>().
class TaskBoard
{
public:
    static constexpr qint64 defaultLeaseSeconds = 300;

    struct Refusal
    {
        int status = 409;
        QString code;
        QString message;
    };
    struct Outcome
    {
        std::optional<QJsonObject> task;
        std::optional<Refusal> refusal;
    };

    // A new ready card, as the app's own task creation makes it.
    QJsonObject create(CloudState &state, const QString &workspaceId, const QString &title,
                       const QString &summary, const QString &actorId);
    // Takes on a card created elsewhere (the task creation route).
    void adopt(const QString &workspaceId, const QJsonObject &task);
    // Cards of a workspace in creation order, after returning expired leases to the board.
    QList<QJsonObject> tasks(CloudState &state, const QString &workspaceId);
    // One verb ("claim", "start", ...) by `agentId` with the request body.
    Outcome act(CloudState &state, const QString &workspaceId, const QString &taskId,
                const QString &verb, const QString &agentId, const QJsonObject &body);
    // Returns every card whose lease ran out to "ready", counting and logging the reclaim.
    void sweepExpiredLeases(CloudState &state, const QString &workspaceId);

private:
    QHash<QString, QList<QJsonObject>> m_tasks;
};

} // namespace LocalCloud
