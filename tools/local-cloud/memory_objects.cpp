#include "memory_objects.h"

#include "cloud_state.h"

namespace LocalCloud {

QJsonObject &MemoryObjects::create(CloudState &state, const QString &workspaceId,
                                   const QString &type, const QString &title,
                                   const QJsonValue &content,
                                   const std::optional<QJsonObject> &metadata)
{
    const QString now = state.timestamp();
    QJsonObject object {{QStringLiteral("id"), state.newId(QStringLiteral("obj_"))},
                        {QStringLiteral("workspace_id"), workspaceId},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("content"), content},
                        {QStringLiteral("created_at"), now},
                        {QStringLiteral("updated_at"), now}};
    if (metadata)
        object.insert(QStringLiteral("metadata"), *metadata);
    QList<QJsonObject> &list = m_objects[workspaceId];
    list.append(object);
    return list.last();
}

QJsonObject *MemoryObjects::find(const QString &workspaceId, const QString &id)
{
    for (QJsonObject &object : m_objects[workspaceId]) {
        if (object.value(QStringLiteral("id")).toString() == id)
            return &object;
    }
    return nullptr;
}

void MemoryObjects::touch(CloudState &state, QJsonObject &object)
{
    object.insert(QStringLiteral("updated_at"), state.timestamp());
}

} // namespace LocalCloud
