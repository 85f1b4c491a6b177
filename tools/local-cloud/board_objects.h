#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace LocalCloud {

class CloudState;

// The workspace's work packages (rooms) and the edges that link objects to a room; task cards
// live on the TaskBoard alone. Reach it as state.area<BoardObjects>().
class BoardObjects
{
public:
    struct NewWorkPackage
    {
        QString objective;
        QString name; // empty: titled by the objective
        std::optional<QJsonArray> acceptanceCriteria; // none: left out of the content
    };

    // A new active work package, stored after the workspace's earlier objects.
    QJsonObject createWorkPackage(CloudState &state, const QString &workspaceId,
                                  const NewWorkPackage &room);
    // The same from an objective alone, as the room screens would create it (the test hook),
    // announced in the event log.
    QJsonObject addWorkPackage(CloudState &state, const QString &workspaceId,
                               const QString &objective);

    // The object with that id in the workspace, or null.
    const QJsonObject *object(const QString &workspaceId, const QString &id) const;

    // Per workspace, in creation order (a fixed clock gives equal timestamps, so the order is
    // kept rather than sorted); rooms have "type" "work_package".
    QHash<QString, QList<QJsonObject>> objects;
    // {"id", "source", "target", "type", "metadata"?, "created_at"}, per workspace.
    QHash<QString, QList<QJsonObject>> edges;
};

} // namespace LocalCloud
