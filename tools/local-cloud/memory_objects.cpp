#include "memory_objects.h"

#include "cloud_state.h"

namespace LocalCloud {

QJsonObject &MemoryObjects::create(CloudState &state, const QString &workspaceId,
                                   const QString &type, const QString &title,
                                   const QJsonValue &content,
                                   const std::optional<QJsonObject> &metadata,
                                   const QString &createdBy)
{
    ++m_revision;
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
    const QString id = object.value(QStringLiteral("id")).toString();
    addRevision(state, id, createdBy);
    QList<QJsonObject> &list = m_objects[workspaceId];
    list.append(object);
    m_index.insert(id, list.size() - 1);
    mayHaveChanged(workspaceId, id);
    return list.last();
}

const QList<QJsonObject> &MemoryObjects::listed(const QString &workspaceId) const
{
    static const QList<QJsonObject> none;
    const auto found = m_objects.constFind(workspaceId);
    return found == m_objects.cend() ? none : *found;
}

QList<QJsonObject> &MemoryObjects::objects(const QString &workspaceId)
{
    ++m_revision;
    if (m_keeping)
        m_changedLists.insert(workspaceId);
    m_handedOut.insert(workspaceId);
    return m_objects[workspaceId];
}

MemoryObjects::History &MemoryObjects::history(const QString &objectId)
{
    if (m_keeping) {
        m_changedHistories.insert(objectId);
        m_wholeHistories.insert(objectId);
    }
    return m_history[objectId];
}

void MemoryObjects::mayHaveChanged(const QString &workspaceId, const QString &objectId)
{
    if (m_keeping)
        m_changedObjects.insert(objectId, workspaceId);
}

QString MemoryObjects::workspaceOf(const QJsonObject &object) const
{
    // The list it lies in, whatever it says of itself (the tests seed objects without one).
    const std::less<const QJsonObject *> before;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        const QJsonObject *first = it->constData();
        if (!it->isEmpty() && !before(&object, first) && before(&object, first + it->size()))
            return it.key();
    }
    return object.value(QStringLiteral("workspace_id")).toString();
}

qsizetype MemoryObjects::indexOf(const QString &workspaceId, const QString &id) const
{
    const QList<QJsonObject> &list = listed(workspaceId);
    const auto hint = m_index.constFind(id);
    if (hint != m_index.cend() && *hint < list.size()
        && list.at(*hint).value(QStringLiteral("id")).toString() == id)
        return *hint;
    // Every object made has its hint, so an id without a right one is in the list only when the
    // list changed under the hints: an object removed since they were made, or a list handed out
    // as it is (which may change while it is held). They are made again then, and only then.
    if (!m_unindexed.contains(workspaceId) && !m_handedOut.contains(workspaceId))
        return -1;
    m_unindexed.remove(workspaceId);
    qsizetype found = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString listedId = list.at(i).value(QStringLiteral("id")).toString();
        m_index.insert(listedId, i);
        if (listedId == id)
            found = i;
    }
    // A hint of an id not found here stays: it may be another workspace's.
    return found;
}

QJsonObject *MemoryObjects::find(const QString &workspaceId, const QString &id)
{
    ++m_revision;
    const qsizetype at = indexOf(workspaceId, id);
    if (at < 0)
        return nullptr;
    mayHaveChanged(workspaceId, id);
    return &m_objects[workspaceId][at];
}

void MemoryObjects::touch(CloudState &state, QJsonObject &object, const QString &by)
{
    ++m_revision;
    object.insert(QStringLiteral("updated_at"), state.timestamp());
    const QString id = object.value(QStringLiteral("id")).toString();
    mayHaveChanged(workspaceOf(object), id);
    addRevision(state, id, by);
}

bool MemoryObjects::remove(const QString &workspaceId, const QString &id)
{
    ++m_revision;
    const auto removed = m_objects[workspaceId].removeIf(
        [&id](const QJsonObject &object) { return object.value(QStringLiteral("id")) == id; });
    m_history.remove(id);
    m_index.remove(id);
    if (removed > 0)
        m_unindexed.insert(workspaceId);
    mayHaveChanged(workspaceId, id);
    if (m_keeping)
        m_changedHistories.insert(id);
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

void MemoryObjects::startKeeping()
{
    m_keeping = true;
    m_written = {};
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it)
        m_changedLists.insert(it.key());
    for (auto it = m_history.cbegin(); it != m_history.cend(); ++it)
        m_changedHistories.insert(it.key());
}

void MemoryObjects::restore(const KeptRows &rows)
{
    ++m_revision;
    for (const KeptRows::Row &row : rows.rows()) {
        const QString kind = row.segment(0);
        if (kind == QLatin1String("object")) {
            QList<QJsonObject> &list = m_objects[row.segment(1)];
            list.append(row.object);
            m_index.insert(row.segment(2), list.size() - 1);
            m_written.objects[row.segment(1)].insert(row.segment(2), row.object);
        } else if (kind == QLatin1String("revision")) {
            m_history[row.segment(1)].revisions.append(row.object);
            ++m_written.revisions[row.segment(1)];
        } else if (kind == QLatin1String("history")) {
            const QString id = row.segment(1);
            History &history = m_history[id];
            if (row.object.contains(QStringLiteral("provenance")))
                history.provenance = row.object.value(QStringLiteral("provenance")).toArray();
            if (row.object.contains(QStringLiteral("contributing_tools")))
                history.contributingTools
                    = row.object.value(QStringLiteral("contributing_tools")).toArray();
            m_written.histories.insert(id, row.object);
        }
    }
}

KeptChanges MemoryObjects::unsavedChanges() const
{
    KeptChanges changes;
    m_pending = {};
    m_pendingGone.clear();
    const auto compare
        = [&](const QString &workspaceId, const QString &id, const QJsonObject *now) {
              static const QHash<QString, QJsonObject> none;
              const auto list = m_written.objects.constFind(workspaceId);
              const QHash<QString, QJsonObject> &written
                  = list == m_written.objects.cend() ? none : *list;
              const auto was = written.constFind(id);
              const QStringList key {QStringLiteral("object"), workspaceId, id};
              if (now) {
                  if (was != written.cend() && *was == *now)
                      return;
                  changes.write(KeptRows::Row {key, *now, {}, false, true});
                  m_pending.objects[workspaceId].insert(id, *now);
              } else if (was != written.cend()) {
                  changes.remove(key);
                  m_pendingGone[workspaceId].append(id);
              }
          };
    for (const QString &workspaceId : m_changedLists) {
        QSet<QString> held;
        for (const QJsonObject &object : listed(workspaceId)) {
            const QString id = object.value(QStringLiteral("id")).toString();
            held.insert(id);
            compare(workspaceId, id, &object);
        }
        const QHash<QString, QJsonObject> written = m_written.objects.value(workspaceId);
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            if (!held.contains(it.key()))
                compare(workspaceId, it.key(), nullptr);
        }
    }
    for (auto it = m_changedObjects.cbegin(); it != m_changedObjects.cend(); ++it) {
        if (m_changedLists.contains(it.value()))
            continue;
        const qsizetype at = indexOf(it.value(), it.key());
        compare(it.value(), it.key(), at < 0 ? nullptr : &listed(it.value()).at(at));
    }
    for (const QString &id : m_changedHistories) {
        const auto history = m_history.constFind(id);
        const QJsonArray revisions
            = history == m_history.cend() ? QJsonArray() : history->revisions;
        // Revisions are only ever added, but for a history changed as it is.
        const qsizetype written
            = m_wholeHistories.contains(id) ? 0 : m_written.revisions.value(id, 0);
        const qsizetype before = m_written.revisions.value(id, 0);
        for (qsizetype n = written; n < revisions.size(); ++n)
            changes.write(KeptRows::Row {{QStringLiteral("revision"), id, QString::number(n + 1)},
                                         revisions.at(n).toObject(),
                                         {},
                                         false,
                                         true});
        for (qsizetype n = revisions.size(); n < before; ++n)
            changes.remove({QStringLiteral("revision"), id, QString::number(n + 1)});
        m_pending.revisions.insert(id, revisions.size());
        const QJsonObject row = history == m_history.cend() ? QJsonObject() : historyRow(*history);
        const auto was = m_written.histories.constFind(id);
        if (row.isEmpty() && was != m_written.histories.cend())
            changes.remove({QStringLiteral("history"), id});
        else if (!row.isEmpty() && (was == m_written.histories.cend() || *was != row))
            changes.write(KeptRows::Row {{QStringLiteral("history"), id}, row, {}, false, false});
        m_pending.histories.insert(id, row);
    }
    return changes;
}

void MemoryObjects::changesSaved()
{
    for (auto list = m_pending.objects.cbegin(); list != m_pending.objects.cend(); ++list) {
        QHash<QString, QJsonObject> &written = m_written.objects[list.key()];
        for (auto it = list->cbegin(); it != list->cend(); ++it)
            written.insert(it.key(), it.value());
    }
    for (auto gone = m_pendingGone.cbegin(); gone != m_pendingGone.cend(); ++gone) {
        QHash<QString, QJsonObject> &written = m_written.objects[gone.key()];
        for (const QString &id : *gone)
            written.remove(id);
    }
    for (auto it = m_pending.revisions.cbegin(); it != m_pending.revisions.cend(); ++it) {
        if (it.value() == 0)
            m_written.revisions.remove(it.key());
        else
            m_written.revisions.insert(it.key(), it.value());
    }
    for (auto it = m_pending.histories.cbegin(); it != m_pending.histories.cend(); ++it) {
        if (it->isEmpty())
            m_written.histories.remove(it.key());
        else
            m_written.histories.insert(it.key(), it.value());
    }
    m_pending = {};
    m_pendingGone.clear();
    m_changedObjects.clear();
    m_changedLists.clear();
    m_changedHistories.clear();
    m_wholeHistories.clear();
}

void MemoryObjects::forgetKept()
{
    ++m_revision;
    m_objects.clear();
    m_history.clear();
    m_index.clear();
    m_unindexed.clear();
    m_handedOut.clear();
    m_written = {};
    m_pending = {};
    m_pendingGone.clear();
    m_changedObjects.clear();
    m_changedLists.clear();
    m_changedHistories.clear();
    m_wholeHistories.clear();
}

QJsonObject MemoryObjects::historyRow(const History &history)
{
    QJsonObject row;
    if (history.provenance)
        row.insert(QStringLiteral("provenance"), *history.provenance);
    if (history.contributingTools)
        row.insert(QStringLiteral("contributing_tools"), *history.contributingTools);
    return row;
}

void MemoryObjects::addRevision(CloudState &state, const QString &objectId, const QString &by)
{
    if (m_keeping)
        m_changedHistories.insert(objectId);
    QJsonArray &revisions = m_history[objectId].revisions;
    revisions.append(QJsonObject {{QStringLiteral("id"), state.newId(QStringLiteral("rev_"))},
                                  {QStringLiteral("revision_number"), revisions.size() + 1},
                                  {QStringLiteral("created_at"), state.timestamp()},
                                  {QStringLiteral("created_by"), by}});
}

} // namespace LocalCloud
