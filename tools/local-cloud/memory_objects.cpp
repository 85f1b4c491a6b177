#include "memory_objects.h"

#include "cloud_state.h"

namespace LocalCloud {

QJsonObject &MemoryObjects::create(CloudState &state, const QString &workspaceId,
                                   const QString &type, const QString &title,
                                   const QJsonValue &content,
                                   const std::optional<QJsonObject> &metadata,
                                   const QString &createdBy)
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
    addRevision(state, object.value(QStringLiteral("id")).toString(), createdBy);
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

void MemoryObjects::touch(CloudState &state, QJsonObject &object, const QString &by)
{
    object.insert(QStringLiteral("updated_at"), state.timestamp());
    addRevision(state, object.value(QStringLiteral("id")).toString(), by);
}

bool MemoryObjects::remove(const QString &workspaceId, const QString &id)
{
    const auto removed = m_objects[workspaceId].removeIf(
        [&id](const QJsonObject &object) { return object.value(QStringLiteral("id")) == id; });
    m_history.remove(id);
    return removed > 0;
}

QJsonObject MemoryObjects::detail(const QJsonObject &object)
{
    QJsonObject shown = object;
    const QJsonObject metadata = object.value(QStringLiteral("metadata")).toObject();
    const QJsonValue kind = metadata.value(QStringLiteral("kind"));
    if (!shown.contains(QStringLiteral("kind")) && kind.isString())
        shown.insert(QStringLiteral("kind"), kind);
    const History &written = m_history[object.value(QStringLiteral("id")).toString()];
    shown.insert(QStringLiteral("revisions"), written.revisions);
    QJsonObject provenance;
    if (metadata.value(QStringLiteral("source")).isString())
        provenance.insert(QStringLiteral("source"), metadata.value(QStringLiteral("source")));
    if (metadata.value(QStringLiteral("confidence")).isDouble())
        provenance.insert(QStringLiteral("confidence"),
                          metadata.value(QStringLiteral("confidence")));
    shown.insert(QStringLiteral("provenance"), provenance);
    if (written.provenance)
        shown.insert(QStringLiteral("provenance_history"), *written.provenance);
    if (written.contributingTools)
        shown.insert(QStringLiteral("contributing_tools"), *written.contributingTools);
    const QJsonValue verification = metadata.value(QStringLiteral("verification"));
    if (verification.isObject()
        && verification.toObject().value(QStringLiteral("status")).isString())
        shown.insert(QStringLiteral("verification"), verification);
    return shown;
}

void MemoryObjects::keep(KeptRows &rows) const
{
    for (auto workspace = m_objects.cbegin(); workspace != m_objects.cend(); ++workspace) {
        for (const QJsonObject &object : *workspace)
            rows.append({QStringLiteral("object"), workspace.key(),
                         object.value(QStringLiteral("id")).toString()},
                        object);
    }
    for (auto it = m_history.cbegin(); it != m_history.cend(); ++it) {
        auto &[from, row] = m_historyRows[it.key()];
        if (row.isEmpty() || !(from == *it)) {
            row = {{QStringLiteral("revisions"), it->revisions}};
            if (it->provenance)
                row.insert(QStringLiteral("provenance"), *it->provenance);
            if (it->contributingTools)
                row.insert(QStringLiteral("contributing_tools"), *it->contributingTools);
            from = *it;
        }
        rows.put({QStringLiteral("history"), it.key()}, row);
    }
    m_historyRows.removeIf([this](const auto &made) { return !m_history.contains(made.key()); });
}

void MemoryObjects::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) == QLatin1String("object")) {
            m_objects[row.segment(1)].append(row.object);
        } else if (row.segment(0) == QLatin1String("history")) {
            History &history = m_history[row.segment(1)];
            history.revisions = row.object.value(QStringLiteral("revisions")).toArray();
            if (row.object.contains(QStringLiteral("provenance")))
                history.provenance = row.object.value(QStringLiteral("provenance")).toArray();
            if (row.object.contains(QStringLiteral("contributing_tools")))
                history.contributingTools
                    = row.object.value(QStringLiteral("contributing_tools")).toArray();
        }
    }
}

void MemoryObjects::addRevision(CloudState &state, const QString &objectId, const QString &by)
{
    QJsonArray &revisions = m_history[objectId].revisions;
    revisions.append(QJsonObject {{QStringLiteral("id"), state.newId(QStringLiteral("rev_"))},
                                  {QStringLiteral("revision_number"), revisions.size() + 1},
                                  {QStringLiteral("created_at"), state.timestamp()},
                                  {QStringLiteral("created_by"), by}});
}

} // namespace LocalCloud
