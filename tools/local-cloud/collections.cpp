#include "collections.h"

#include "cloud_state.h"
#include "replies.h"

namespace LocalCloud {

Collections::Collection *Collections::find(const QString &workspaceId, const QString &id)
{
    for (Collection &collection : m_collections[workspaceId]) {
        if (collection.id == id)
            return &collection;
    }
    return nullptr;
}

bool Collections::nameTaken(const QString &workspaceId, const QString &name) const
{
    const QList<Collection> collections = m_collections.value(workspaceId);
    return std::any_of(collections.cbegin(), collections.cend(), [&name](const Collection &c) {
        return c.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

Collections::Collection &Collections::create(CloudState &state, const QString &workspaceId,
                                             const QString &name,
                                             const std::optional<QString> &description)
{
    Collection collection;
    // "col_" and eight hexadecimal digits.
    collection.id = QStringLiteral("col_") + state.newId(QString()).remove(u'-').left(8);
    collection.name = name;
    collection.description = description;
    collection.createdAt = state.timestamp();
    collection.updatedAt = collection.createdAt;
    collection.activity.append(
        QJsonObject {{QStringLiteral("id"), QStringLiteral("act_") + collection.id + "_0"},
                     {QStringLiteral("kind"), QStringLiteral("created")},
                     {QStringLiteral("at"), collection.createdAt}});
    QList<Collection> &list = m_collections[workspaceId];
    list.append(collection);
    return list.last();
}

bool Collections::addMember(CloudState &state, const QString &workspaceId,
                            const QString &collectionId, const QString &objectId,
                            const QString &addedVia)
{
    Collection *collection = find(workspaceId, collectionId);
    if (!collection)
        return false;
    collection->members.append(Member {objectId, addedVia, state.timestamp()});
    return true;
}

QStringList Collections::memberIds(const QString &workspaceId, const QString &collectionId)
{
    QStringList ids;
    if (const Collection *collection = find(workspaceId, collectionId)) {
        for (const Member &member : collection->members)
            ids.append(member.objectId);
    }
    return ids;
}

void SourceActivity::recordWrite(const QString &workspaceId, const QString &provider,
                                 const QDateTime &at)
{
    auto &providers = m_writes[workspaceId];
    for (auto &[name, writes] : providers) {
        if (name == provider) {
            writes.append(at);
            return;
        }
    }
    providers.append({provider, {at}});
}

QJsonArray SourceActivity::rows(CloudState &state, const QString &workspaceId) const
{
    if (const auto replaced = m_replaced.constFind(workspaceId); replaced != m_replaced.cend())
        return *replaced;
    const QDateTime now = state.now();
    QJsonArray rows;
    for (const auto &[provider, writes] : m_writes.value(workspaceId)) {
        const QDateTime newest = *std::max_element(writes.cbegin(), writes.cend());
        const auto recent
            = std::count_if(writes.cbegin(), writes.cend(),
                            [&now](const QDateTime &at) { return at.secsTo(now) < 24 * 3600; });
        rows.append(QJsonObject {{QStringLiteral("provider"), provider},
                                 {QStringLiteral("status"), QStringLiteral("active")},
                                 {QStringLiteral("last_write_at"), wireTimestamp(newest)},
                                 {QStringLiteral("items_count_24h"), qint64(recent)},
                                 {QStringLiteral("items_count_total"), qint64(writes.size())},
                                 {QStringLiteral("updated_at"), wireTimestamp(newest)}});
    }
    return rows;
}

} // namespace LocalCloud
