#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace LocalCloud {

class CloudState;

// The workspace's work packages (rooms) and the edges that link objects to a room; task cards
// live on the TaskBoard alone. Reach it as state.area<BoardObjects>().
class BoardObjects
{
public:
    // A work package, as the room screens would create it (the test hook until rooms are
    // served); announced in the event log.
    QJsonObject addWorkPackage(CloudState &state, const QString &workspaceId,
                               const QString &objective);

    // The object with that id in the workspace, or null.
    const QJsonObject *object(const QString &workspaceId, const QString &id) const;

    // id -> object, per workspace; rooms have "type" "work_package".
    QHash<QString, QHash<QString, QJsonObject>> objects;
    // {"id", "source", "target", "type", "metadata"?, "created_at"}, per workspace.
    QHash<QString, QList<QJsonObject>> edges;
};

} // namespace LocalCloud
