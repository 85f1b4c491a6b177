#include "collections.h"

#include "cloud_state.h"
#include "replies.h"

namespace LocalCloud {

namespace {

QJsonArray keptMembers(const QList<Collections::Member> &members)
{
    QJsonArray array;
    for (const Collections::Member &member : members)
        array.append(QJsonObject {{QStringLiteral("object_id"), member.objectId},
                                  {QStringLiteral("added_via"), member.addedVia},
                                  {QStringLiteral("added_at"), member.addedAt}});
    return array;
}

QList<Collections::Member> restoredMembers(const QJsonValue &value)
{
    QList<Collections::Member> members;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject member = item.toObject();
        members.append({member.value(QStringLiteral("object_id")).toString(),
                        member.value(QStringLiteral("added_via")).toString(),
                        member.value(QStringLiteral("added_at")).toString()});
    }
    return members;
}

} // namespace

void Collections::keep(KeptRows &rows) const
{
    for (auto workspace = m_collections.cbegin(); workspace != m_collections.cend(); ++workspace) {
        for (const Collection &collection : *workspace) {
            QJsonObject row {{QStringLiteral("id"), collection.id},
                             {QStringLiteral("name"), collection.name},
                             {QStringLiteral("description"), keptText(collection.description)},
                             {QStringLiteral("created_at"), collection.createdAt},
                             {QStringLiteral("updated_at"), collection.updatedAt},
                             {QStringLiteral("members"), keptMembers(collection.members)},
                             {QStringLiteral("activity"), keptObjects(collection.activity)}};
            if (collection.lastChange)
                row.insert(QStringLiteral("last_change"),
                           QJsonObject {{QStringLiteral("token"), collection.lastChange->token},
                                        {QStringLiteral("removed"),
                                         keptMembers(collection.lastChange->removed)}});
            rows.append({QStringLiteral("collection"), workspace.key(), collection.id}, row);
        }
    }
}

void Collections::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) != QLatin1String("collection"))
            continue;
        const QJsonObject &value = row.object;
        Collection collection;
        collection.id = value.value(QStringLiteral("id")).toString();
        collection.name = value.value(QStringLiteral("name")).toString();
        collection.description = restoredText(value.value(QStringLiteral("description")));
        collection.createdAt = value.value(QStringLiteral("created_at")).toString();
        collection.updatedAt = value.value(QStringLiteral("updated_at")).toString();
        collection.members = restoredMembers(value.value(QStringLiteral("members")));
        collection.activity = restoredObjects(value.value(QStringLiteral("activity")));
        if (value.value(QStringLiteral("last_change")).isObject()) {
            const QJsonObject change = value.value(QStringLiteral("last_change")).toObject();
            collection.lastChange
                = LastChange {change.value(QStringLiteral("token")).toString(),
                              restoredMembers(change.value(QStringLiteral("removed")))};
        }
        m_collections[row.segment(1)].append(collection);
    }
}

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

void SourceActivity::keep(KeptRows &rows) const
{
    decltype(m_writeRows) made;
    for (auto workspace = m_writes.cbegin(); workspace != m_writes.cend(); ++workspace) {
        for (const auto &[provider, writes] : *workspace) {
            const std::pair<QString, QString> key {workspace.key(), provider};
            auto row = m_writeRows.value(key);
            if (row.second.isEmpty() || row.first != writes) {
                QJsonArray times;
                for (const QDateTime &at : writes)
                    times.append(keptTime(at));
                row = {writes,
                       {{QStringLiteral("provider"), provider}, {QStringLiteral("at"), times}}};
            }
            rows.append({QStringLiteral("writes"), workspace.key(), provider}, row.second);
            made.insert(key, row);
        }
    }
    m_writeRows.swap(made);
}

void SourceActivity::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) != QLatin1String("writes"))
            continue;
        QList<QDateTime> writes;
        for (const QJsonValue &at : row.object.value(QStringLiteral("at")).toArray())
            writes.append(restoredTime(at));
        if (!writes.isEmpty())
            m_writes[row.segment(1)].append(
                {row.object.value(QStringLiteral("provider")).toString(), writes});
    }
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
