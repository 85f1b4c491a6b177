#include "event_log.h"

#include "cloud_state.h"
#include "response_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QWebSocket>

#include <algorithm>

namespace LocalCloud {

namespace {

qint64 seqOf(const QJsonObject &event)
{
    return event.value(QLatin1String("seq")).toInteger();
}

QString textOf(const QJsonObject &event, QLatin1String key)
{
    return event.value(key).toString();
}

} // namespace

bool EventLog::Filter::matches(const QJsonObject &event) const
{
    const QString subjectOf = textOf(event, QLatin1String("subject_object_id"));
    const QString parentOf = textOf(event, QLatin1String("parent_id"));
    if (subject && subjectOf != *subject)
        return false;
    if (unscoped && !subjectOf.isEmpty())
        return false;
    if (topic && textOf(event, QLatin1String("topic")) != *topic)
        return false;
    if (parent) {
        const bool isRoot = withParent && textOf(event, QLatin1String("id")) == *parent;
        if (parentOf != *parent && !isRoot)
            return false;
    }
    if (roots && !parentOf.isEmpty())
        return false;
    if (mentioned) {
        const QJsonArray mentions = event.value(QLatin1String("payload"))
                                        .toObject()
                                        .value(QLatin1String("mentions"))
                                        .toArray();
        if (!mentions.contains(QJsonValue(*mentioned)))
            return false;
    }
    return true;
}

void EventLog::index(Workspace &workspace, const QJsonObject &event)
{
    const qint64 seq = seqOf(event);
    workspace.byId.insert(textOf(event, QLatin1String("id")), seq);
    workspace.bySubject[textOf(event, QLatin1String("subject_object_id"))].append(seq);
    workspace.byParent[textOf(event, QLatin1String("parent_id"))].append(seq);
    workspace.byTopic[textOf(event, QLatin1String("topic"))].append(seq);
    QSet<QString> mentioned;
    for (const QJsonValue &agent : event.value(QLatin1String("payload"))
                                       .toObject()
                                       .value(QLatin1String("mentions"))
                                       .toArray()) {
        if (agent.isString() && !mentioned.contains(agent.toString())) {
            mentioned.insert(agent.toString());
            workspace.byMention[agent.toString()].append(seq);
        }
    }
}

void EventLog::reindex(Workspace &workspace)
{
    workspace.byId.clear();
    workspace.bySubject.clear();
    workspace.byParent.clear();
    workspace.byTopic.clear();
    workspace.byMention.clear();
    for (const QJsonObject &event : std::as_const(workspace.events))
        index(workspace, event);
}

qsizetype EventLog::placeOf(const Workspace &workspace, qint64 seq)
{
    const auto found = std::lower_bound(
        workspace.events.cbegin(), workspace.events.cend(), seq,
        [](const QJsonObject &event, qint64 wanted) { return seqOf(event) < wanted; });
    if (found == workspace.events.cend() || seqOf(*found) != seq)
        return -1;
    return found - workspace.events.cbegin();
}

const QJsonObject *EventLog::event(const QString &workspaceId, qint64 seq) const
{
    const auto workspace = m_workspaces.constFind(workspaceId);
    if (workspace == m_workspaces.cend())
        return nullptr;
    const qsizetype at = placeOf(*workspace, seq);
    return at < 0 ? nullptr : &workspace->events.at(at);
}

void EventLog::walk(const QString &workspaceId, const Filter &filter, qint64 from, bool forward,
                    const std::function<bool(const QJsonObject &event)> &visit) const
{
    const auto found = m_workspaces.constFind(workspaceId);
    if (found == m_workspaces.cend())
        return;
    const Workspace &workspace = *found;
    // The shortest of the indexes the filter names; with none, the log itself.
    static const QList<qint64> none;
    const QList<qint64> *shortest = nullptr;
    QList<qint64> thread;
    const auto consider = [&](const QHash<QString, QList<qint64>> &index, const QString &key) {
        const auto seqs = index.constFind(key);
        const QList<qint64> *candidates = seqs == index.cend() ? &none : &*seqs;
        if (!shortest || candidates->size() < shortest->size())
            shortest = candidates;
    };
    if (filter.subject)
        consider(workspace.bySubject, *filter.subject);
    if (filter.unscoped)
        consider(workspace.bySubject, QString());
    if (filter.topic)
        consider(workspace.byTopic, *filter.topic);
    if (filter.roots)
        consider(workspace.byParent, QString());
    if (filter.mentioned)
        consider(workspace.byMention, *filter.mentioned);
    if (filter.parent) {
        // The replies, and the parent itself before them when asked for.
        thread = workspace.byParent.value(*filter.parent);
        if (filter.withParent) {
            if (const auto root = workspace.byId.constFind(*filter.parent);
                root != workspace.byId.cend())
                thread.insert(
                    std::lower_bound(thread.begin(), thread.end(), *root) - thread.begin(), *root);
        }
        if (!shortest || thread.size() < shortest->size())
            shortest = &thread;
    }
    if (!shortest) {
        if (forward) {
            for (qsizetype at
                 = std::lower_bound(workspace.events.cbegin(), workspace.events.cend(), from,
                                    [](const QJsonObject &event, qint64 wanted) {
                                        return seqOf(event) < wanted;
                                    })
                     - workspace.events.cbegin();
                 at < workspace.events.size(); ++at) {
                if (filter.matches(workspace.events.at(at)) && !visit(workspace.events.at(at)))
                    return;
            }
        } else {
            for (qsizetype at
                 = std::upper_bound(workspace.events.cbegin(), workspace.events.cend(), from,
                                    [](qint64 wanted, const QJsonObject &event) {
                                        return wanted < seqOf(event);
                                    })
                     - workspace.events.cbegin() - 1;
                 at >= 0; --at) {
                if (filter.matches(workspace.events.at(at)) && !visit(workspace.events.at(at)))
                    return;
            }
        }
        return;
    }
    const QList<qint64> &seqs = *shortest;
    const auto visitSeq = [&](qint64 seq) {
        const qsizetype at = placeOf(workspace, seq);
        if (at < 0)
            return true;
        const QJsonObject &event = workspace.events.at(at);
        return !filter.matches(event) || visit(event);
    };
    if (forward) {
        for (auto it = std::lower_bound(seqs.cbegin(), seqs.cend(), from); it != seqs.cend();
             ++it) {
            if (!visitSeq(*it))
                return;
        }
    } else {
        for (auto it = std::upper_bound(seqs.cbegin(), seqs.cend(), from); it != seqs.cbegin();) {
            if (!visitSeq(*--it))
                return;
        }
    }
}

QJsonObject EventLog::append(CloudState &state, const QString &workspaceId, NewEvent event)
{
    Workspace &workspace = m_workspaces[workspaceId];
    QJsonObject json {{QStringLiteral("id"), state.newId(QStringLiteral("evt_"))},
                      {QStringLiteral("workspace_id"), workspaceId},
                      {QStringLiteral("topic"), event.topic},
                      {QStringLiteral("type"), event.type},
                      {QStringLiteral("actor_id"), event.actorId},
                      {QStringLiteral("source"), event.source},
                      {QStringLiteral("seq"), ++workspace.head},
                      {QStringLiteral("created_at"), state.timestamp()},
                      {QStringLiteral("reply_count"), 0}};
    if (event.payload)
        json.insert(QStringLiteral("payload"), *event.payload);
    if (event.subjectObjectId)
        json.insert(QStringLiteral("subject_object_id"), *event.subjectObjectId);
    if (event.contextQuery)
        json.insert(QStringLiteral("context_query"), *event.contextQuery);
    if (event.hostSessionId)
        json.insert(QStringLiteral("host_session_id"), *event.hostSessionId);
    if (event.parentId) {
        json.insert(QStringLiteral("parent_id"), *event.parentId);
        if (const auto parent = workspace.byId.constFind(*event.parentId);
            parent != workspace.byId.cend()) {
            const qint64 parentSeq = *parent;
            if (const qsizetype at = placeOf(workspace, parentSeq); at >= 0) {
                QJsonObject &stored = workspace.events[at];
                stored.insert(QStringLiteral("reply_count"),
                              stored.value(QStringLiteral("reply_count")).toInteger() + 1);
                changed(workspaceId, parentSeq);
            }
        }
    }
    workspace.events.append(json);
    index(workspace, json);
    changed(workspaceId, workspace.head);
    wake(workspace, event.topic);
    return json;
}

QJsonObject EventLog::injectAsAgent(CloudState &state, const QString &workspaceId,
                                    const QString &agentId, const QString &topic,
                                    const QString &type, const QJsonObject &payload)
{
    NewEvent event;
    event.topic = topic;
    event.type = type;
    event.payload = payload;
    event.source = agentId;
    event.actorId = agentId;
    return append(state, workspaceId, std::move(event));
}

const QList<QJsonObject> &EventLog::events(const QString &workspaceId) const
{
    static const QList<QJsonObject> none;
    const auto found = m_workspaces.constFind(workspaceId);
    return found == m_workspaces.cend() ? none : found->events;
}

qint64 EventLog::head(const QString &workspaceId) const
{
    return m_workspaces.value(workspaceId).head;
}

int EventLog::clear(const QString &workspaceId)
{
    const auto found = m_workspaces.find(workspaceId);
    if (found == m_workspaces.end())
        return 0;
    const int cleared = int(found->events.size());
    for (const QJsonObject &event : std::as_const(found->events))
        changed(workspaceId, event.value(QStringLiteral("seq")).toInteger());
    found->events.clear();
    reindex(*found);
    return cleared;
}

int EventLog::removeIf(const QString &workspaceId,
                       const std::function<bool(const QJsonObject &event)> &matches)
{
    const auto found = m_workspaces.find(workspaceId);
    if (found == m_workspaces.end())
        return 0;
    const int removed = int(found->events.removeIf([&](const QJsonObject &event) {
        if (!matches(event))
            return false;
        changed(workspaceId, event.value(QStringLiteral("seq")).toInteger());
        return true;
    }));
    if (removed > 0)
        reindex(*found);
    return removed;
}

void EventLog::addWakeSocket(const QString &workspaceId, QWebSocket *socket)
{
    Workspace &workspace = m_workspaces[workspaceId];
    workspace.sockets.removeAll(nullptr);
    workspace.sockets.append(socket);
    QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
        closeCodes.append(int(socket->closeCode()));
        socket->deleteLater();
    });
}

int EventLog::wakeSocketCount(const QString &workspaceId) const
{
    int count = 0;
    for (const QPointer<QWebSocket> &socket : m_workspaces.value(workspaceId).sockets) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void EventLog::dropWakeSockets(const QString &workspaceId)
{
    const auto found = m_workspaces.find(workspaceId);
    if (found == m_workspaces.end())
        return;
    const QList<QPointer<QWebSocket>> sockets = std::exchange(found->sockets, {});
    for (const QPointer<QWebSocket> &socket : sockets) {
        if (socket)
            socket->abort();
    }
}

void EventLog::wake(Workspace &workspace, const QString &topic)
{
    const QByteArray frame
        = QJsonDocument(QJsonObject {{QStringLiteral("type"), QStringLiteral("wake")},
                                     {QStringLiteral("seq"), workspace.head},
                                     {QStringLiteral("topic"), topic}})
              .toJson(QJsonDocument::Compact);
    workspace.sockets.removeAll(nullptr);
    for (const QPointer<QWebSocket> &socket : std::as_const(workspace.sockets))
        socket->sendTextMessage(QString::fromUtf8(frame));
    for (ResponseStream *stream : openStreams(workspace))
        stream->write("data: " + frame + "\n\n");
}

void EventLog::sendToWakeSockets(const QString &workspaceId, const QByteArray &frame, bool binary)
{
    Workspace &workspace = m_workspaces[workspaceId];
    workspace.sockets.removeAll(nullptr);
    for (const QPointer<QWebSocket> &socket : std::as_const(workspace.sockets)) {
        if (binary)
            socket->sendBinaryMessage(frame);
        else
            socket->sendTextMessage(QString::fromUtf8(frame));
    }
}

QList<ResponseStream *> EventLog::openStreams(Workspace &workspace)
{
    workspace.streams.removeIf(
        [](const QPointer<ResponseStream> &s) { return !s || !s->isOpen(); });
    QList<ResponseStream *> open;
    for (const QPointer<ResponseStream> &stream : std::as_const(workspace.streams))
        open.append(stream.data());
    return open;
}

void EventLog::addEventStream(const QString &workspaceId, ResponseStream *stream)
{
    m_workspaces[workspaceId].streams.append(stream);
}

int EventLog::eventStreamCount(const QString &workspaceId) const
{
    int count = 0;
    for (const QPointer<ResponseStream> &stream : m_workspaces.value(workspaceId).streams)
        count += stream && stream->isOpen() ? 1 : 0;
    return count;
}

void EventLog::sendToEventStreams(const QString &workspaceId, const QByteArray &bytes)
{
    for (ResponseStream *stream : openStreams(m_workspaces[workspaceId]))
        stream->write(bytes);
}

void EventLog::endEventStreams(const QString &workspaceId)
{
    for (ResponseStream *stream : openStreams(m_workspaces[workspaceId]))
        stream->end();
}

void EventLog::changed(const QString &workspaceId, qint64 seq)
{
    if (!m_keeping)
        return;
    m_changedHeads.insert(workspaceId);
    m_changedEvents[workspaceId].insert(seq);
}

void EventLog::startKeeping()
{
    m_keeping = true;
    for (auto it = m_workspaces.cbegin(); it != m_workspaces.cend(); ++it) {
        m_changedHeads.insert(it.key());
        for (const QJsonObject &event : it->events)
            m_changedEvents[it.key()].insert(event.value(QStringLiteral("seq")).toInteger());
    }
}

void EventLog::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        const QString workspaceId = row.segment(1);
        Workspace &workspace = m_workspaces[workspaceId];
        if (row.segment(0) == QLatin1String("head"))
            workspace.head
                = std::max(workspace.head, row.object.value(QStringLiteral("head")).toInteger());
        else if (row.segment(0) == QLatin1String("event"))
            workspace.events.append(row.object);
    }
    for (Workspace &workspace : m_workspaces) {
        std::stable_sort(workspace.events.begin(), workspace.events.end(),
                         [](const QJsonObject &a, const QJsonObject &b) {
                             return a.value(QStringLiteral("seq")).toInteger()
                                 < b.value(QStringLiteral("seq")).toInteger();
                         });
        // A cursor never goes back, even past events that went.
        if (!workspace.events.isEmpty())
            workspace.head = std::max(
                workspace.head, workspace.events.last().value(QStringLiteral("seq")).toInteger());
        reindex(workspace);
    }
}

KeptChanges EventLog::unsavedChanges() const
{
    KeptChanges changes;
    for (const QString &workspaceId : m_changedHeads) {
        KeptRows::Row head;
        head.key = {QStringLiteral("head"), workspaceId};
        head.object = {{QStringLiteral("head"), m_workspaces.value(workspaceId).head}};
        changes.write(head);
    }
    for (auto it = m_changedEvents.cbegin(); it != m_changedEvents.cend(); ++it) {
        const QList<QJsonObject> &held = events(it.key());
        for (const qint64 seq : *it) {
            const QStringList key {QStringLiteral("event"), it.key(), QString::number(seq)};
            // Events stay in seq order.
            const auto found = std::lower_bound(
                held.cbegin(), held.cend(), seq, [](const QJsonObject &event, qint64 wanted) {
                    return event.value(QStringLiteral("seq")).toInteger() < wanted;
                });
            if (found == held.cend() || found->value(QStringLiteral("seq")).toInteger() != seq) {
                changes.remove(key);
                continue;
            }
            KeptRows::Row row;
            row.key = key;
            row.object = *found;
            changes.write(row);
        }
    }
    return changes;
}

void EventLog::changesSaved()
{
    m_changedHeads.clear();
    m_changedEvents.clear();
}

void EventLog::forgetKept()
{
    for (Workspace &workspace : m_workspaces) {
        workspace.events.clear();
        reindex(workspace);
    }
    changesSaved();
}

void EventLog::catchUp(CloudState &state, const QString &workspaceId)
{
    for (const auto &step : std::as_const(catchUps))
        step(state, workspaceId);
}

} // namespace LocalCloud
