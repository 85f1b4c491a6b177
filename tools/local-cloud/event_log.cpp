#include "event_log.h"

#include "cloud_state.h"
#include "response_stream.h"

#include <QJsonDocument>
#include <QWebSocket>

namespace LocalCloud {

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
        for (QJsonObject &parent : workspace.events) {
            if (parent.value(QStringLiteral("id")).toString() == *event.parentId) {
                parent.insert(QStringLiteral("reply_count"),
                              parent.value(QStringLiteral("reply_count")).toInteger() + 1);
                changed(workspaceId, parent.value(QStringLiteral("seq")).toInteger());
                break;
            }
        }
    }
    workspace.events.append(json);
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
    return cleared;
}

int EventLog::removeIf(const QString &workspaceId,
                       const std::function<bool(const QJsonObject &event)> &matches)
{
    const auto found = m_workspaces.find(workspaceId);
    if (found == m_workspaces.end())
        return 0;
    return int(found->events.removeIf([&](const QJsonObject &event) {
        if (!matches(event))
            return false;
        changed(workspaceId, event.value(QStringLiteral("seq")).toInteger());
        return true;
    }));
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
    for (Workspace &workspace : m_workspaces)
        workspace.events.clear();
    changesSaved();
}

void EventLog::catchUp(CloudState &state, const QString &workspaceId)
{
    for (const auto &step : std::as_const(catchUps))
        step(state, workspaceId);
}

} // namespace LocalCloud
