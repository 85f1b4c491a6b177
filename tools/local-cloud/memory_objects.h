#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace LocalCloud {

class CloudState;

// The workspace memory: its objects (notes, teams, step sets, artifacts, one per fact) in
// creation order, with the server's ids and times. Reach it as state.area<MemoryObjects>().
class MemoryObjects
{
public:
    QJsonObject &create(CloudState &state, const QString &workspaceId, const QString &type,
                        const QString &title, const QJsonValue &content,
                        const std::optional<QJsonObject> &metadata = std::nullopt);
    QList<QJsonObject> &objects(const QString &workspaceId) { return m_objects[workspaceId]; }
    QJsonObject *find(const QString &workspaceId, const QString &id);
    // Sets updated_at to the server's now.
    void touch(CloudState &state, QJsonObject &object);

private:
    QHash<QString, QList<QJsonObject>> m_objects;
};

} // namespace LocalCloud
