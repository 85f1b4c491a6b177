/*
 * Keeps each workspace's events in seq order, with the newest seq as its head, and tells open
 * sockets and streams when one is added. With a state file, memory holds what changed since the
 * last save: new or edited events, and the seqs of removed ones in `gone`. Reads lay these over
 * the file's rows, memory winning. A change goes through append, editable or take and is noted by
 * changed(); unsavedChanges then hands it over, and changesSaved empties memory once the file has
 * it. Without a file, memory is the whole log. The indexes cover the events in memory, so they
 * must be rebuilt after removals.
 */
#include "event_log.h"

#include "cloud_state.h"
#include "response_stream.h"
#include "state_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QWebSocket>

#include <algorithm>

namespace LocalCloud {

namespace {

// An event without a seq gives 0, which lies below any seq that append hands out.
qint64 seqOf(const QJsonObject &event)
{
    return event.value(QLatin1String("seq")).toInteger();
}

// A missing member reads as an empty string. The indexes rely on this: events with no subject or
// no parent are found under the empty key.
QString textOf(const QJsonObject &event, QLatin1String key)
{
    return event.value(key).toString();
}

} // namespace

namespace {

// Seqs come mostly in order; an event read back from the file to change goes in its place.
void placed(QList<qint64> &seqs, qint64 seq)
{
    // The usual case is a plain append. Otherwise the seq goes where the order demands: 5 put into
    // 3, 8, 9 gives 3, 5, 8, 9. The walks search these lists by halves and need them sorted.
    if (seqs.isEmpty() || seqs.last() < seq)
        seqs.append(seq);
    else
        seqs.insert(std::lower_bound(seqs.begin(), seqs.end(), seq) - seqs.begin(), seq);
}

} // namespace

// Adds one event to the five indexes. It does not look for an earlier entry of the same seq, so an
// event is indexed once, when it enters memory, or after the indexes were cleared.
void EventLog::index(Workspace &workspace, const QJsonObject &event)
{
    const qint64 seq = seqOf(event);
    workspace.byId.insert(textOf(event, QLatin1String("id")), seq);
    placed(workspace.bySubject[textOf(event, QLatin1String("subject_object_id"))], seq);
    placed(workspace.byParent[textOf(event, QLatin1String("parent_id"))], seq);
    placed(workspace.byTopic[textOf(event, QLatin1String("topic"))], seq);
    // An agent named twice is indexed once; otherwise a walk by mention would visit the event
    // twice. Mentions ["a", "b", "a"] give one entry under a and one under b.
    QSet<QString> mentioned;
    for (const QJsonValue &agent : event.value(QLatin1String("payload"))
                                       .toObject()
                                       .value(QLatin1String("mentions"))
                                       .toArray()) {
        if (agent.isString() && !mentioned.contains(agent.toString())) {
            mentioned.insert(agent.toString());
            placed(workspace.byMention[agent.toString()], seq);
        }
    }
}

// Built anew from the events in memory. Removal leaves stale seqs behind in the indexes, and this
// is what clears them out.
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

// Finds an event by halving, which holds as long as the events are in seq order. Gives -1 when
// memory does not have the seq, which says nothing about the file.
qsizetype EventLog::placeOf(const Workspace &workspace, qint64 seq)
{
    const auto found = std::lower_bound(
        workspace.events.cbegin(), workspace.events.cend(), seq,
        [](const QJsonObject &event, qint64 wanted) { return seqOf(event) < wanted; });
    if (found == workspace.events.cend() || seqOf(*found) != seq)
        return -1;
    return found - workspace.events.cbegin();
}

// Memory is asked first, since its copy may be newer than the file's.
std::optional<QJsonObject> EventLog::event(const QString &workspaceId, qint64 seq) const
{
    const auto workspace = m_workspaces.constFind(workspaceId);
    if (workspace == m_workspaces.cend())
        return std::nullopt;
    if (const qsizetype at = placeOf(*workspace, seq); at >= 0)
        return workspace->events.at(at);
    // A removed event may still have its row in the file until the next save, so this has to come
    // before the file is asked.
    if (workspace->gone.contains(seq))
        return std::nullopt;
    const std::shared_ptr<EventTable> file = table();
    return file ? file->at(workspaceId, seq) : std::nullopt;
}

// True when the file's row of this seq is out of date, because the event was removed or because
// memory has its own copy. A walk then skips the row.
bool EventLog::overrides(const Workspace &workspace, qint64 seq)
{
    return workspace.gone.contains(seq) || placeOf(workspace, seq) >= 0;
}

QJsonObject EventLog::parsed(const QString &workspaceId, qint64 seq, const QByteArray &value) const
{
    const std::pair<QString, qint64> key {workspaceId, seq};
    // Keyed by workspace and seq, not by content, so an entry has to be dropped when its row is
    // rewritten; changesSaved does that.
    if (const QJsonObject *held = m_read.object(key))
        return *held;
    const QJsonObject event = QJsonDocument::fromJson(value).object();
    // The cache owns the new object and may discard it at once to stay within its limit, so the
    // local copy is returned rather than the cached one.
    m_read.insert(key, new QJsonObject(event));
    return event;
}

// Visits matching events from `from` on, that seq included, up or down the log until the visitor
// returns false. An unknown workspace visits nothing.
void EventLog::walk(const QString &workspaceId, const Filter &filter, qint64 from, bool forward,
                    const std::function<bool(const QJsonObject &event)> &visit,
                    qsizetype expected) const
{
    const auto found = m_workspaces.constFind(workspaceId);
    if (found == m_workspaces.cend())
        return;
    const Workspace &workspace = *found;
    const std::shared_ptr<EventTable> file = table();
    if (!file) {
        walkHeld(workspace, filter, from, forward, visit);
        return;
    }
    // What changed since the last save is little: it is taken whole, and merged in seq order
    // with the file's pages, standing for the file's rows of the same seqs.
    QList<QJsonObject> held;
    walkHeld(workspace, filter, from, forward, [&](const QJsonObject &event) {
        held.append(event);
        return true;
    });
    qsizetype next = 0;
    // Whether a comes before b in the direction of the walk, so that one merge serves both ways.
    const auto before = [forward](qint64 a, qint64 b) { return forward ? a < b : a > b; };
    // Pages grow as a reader reads on: most stop within the first.
    int size = int(std::clamp<qsizetype>(expected + 1, 2, 4096));
    qint64 at = from;
    for (bool more = true; more;) {
        const QList<std::pair<qint64, QByteArray>> page
            = file->page(workspaceId, filter, at, forward, size);
        // A full page may have others behind it, while a short one is the last. When the rows end
        // exactly at a page's end, one further, empty page is read.
        more = page.size() == size;
        for (const auto &[seq, value] : page) {
            // Held events that come before this row are visited first. Seqs 4 and 7 in memory and
            // 3, 5 and 8 in the file come out as 3, 4, 5, 7, 8.
            while (next < held.size() && before(seqOf(held.at(next)), seq)) {
                if (!visit(held.at(next++)))
                    return;
            }
            // Tested after the held events were let through, so the row is dropped while memory's
            // version still takes its turn in the order.
            if (overrides(workspace, seq))
                continue;
            const QJsonObject event = parsed(workspaceId, seq, value);
            // The parsed event is put to the filter again, so the file's page may be wider than
            // the filter without letting a wrong event through.
            if (!filter.matches(event))
                continue;
            if (!visit(event))
                return;
        }
        // The next page starts one past the last row read, even if that row was skipped; otherwise
        // it would be read again.
        if (!page.isEmpty())
            at = page.last().first + (forward ? 1 : -1);
        size = std::min(size * 4, 4096);
    }
    // What is held beyond the file's last row. New events usually end up here on a forward walk,
    // their seqs being the highest.
    while (next < held.size()) {
        if (!visit(held.at(next++)))
            return;
    }
}

// Walks the events in memory alone. One index narrows the candidates, and the filter is then
// tested in full on each, so the choice of index affects the cost and not the result.
void EventLog::walkHeld(const Workspace &workspace, const Filter &filter, qint64 from, bool forward,
                        const std::function<bool(const QJsonObject &event)> &visit)
{
    // The shortest of the indexes the filter names; with none, the log itself.
    static const QList<qint64> none;
    const QList<qint64> *shortest = nullptr;
    QList<qint64> thread;
    const auto consider = [&](const QHash<QString, QList<qint64>> &index, const QString &key) {
        const auto seqs = index.constFind(key);
        // A key the index lacks stands for an empty list. That is then the shortest, and the walk
        // ends without looking at an event.
        const QList<qint64> *candidates = seqs == index.cend() ? &none : &*seqs;
        if (!shortest || candidates->size() < shortest->size())
            shortest = candidates;
    };
    if (filter.subject)
        consider(workspace.bySubject, *filter.subject);
    // Events without a subject are indexed under the empty key, as are those without a parent for
    // the roots below.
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
        // The parent is not among its own replies, so its seq is put in where the order wants it.
        // `thread` is a copy, and the index stays as it was.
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
        // Forward starts at the first seq not below `from`, backward at the last one not above it.
        // With seqs 3, 5, 9 and `from` 6, forward starts at 9 and backward at 5.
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
        // A seq whose event is no longer in memory is passed over, and true lets the walk go on.
        if (at < 0)
            return true;
        const QJsonObject &event = workspace.events.at(at);
        // An event that fails the filter also counts as "go on"; the walk stops when the visitor
        // itself says so.
        return !filter.matches(event) || visit(event);
    };
    if (forward) {
        for (auto it = std::lower_bound(seqs.cbegin(), seqs.cend(), from); it != seqs.cend();
             ++it) {
            if (!visitSeq(*it))
                return;
        }
    } else {
        // The iterator points one past the next event, so it is stepped back before it is read. An
        // empty list ends the loop at once.
        for (auto it = std::upper_bound(seqs.cbegin(), seqs.cend(), from); it != seqs.cbegin();) {
            if (!visitSeq(*--it))
                return;
        }
    }
}

// Gives an event to change in place, bringing it into memory from the file if need be, or null if
// there is none. The pointer is good until the workspace's events next change. Whoever alters the
// event must also report its seq to changed(), as append does, or the next save will not write it.
QJsonObject *EventLog::editable(const QString &workspaceId, const QString &id)
{
    Workspace &workspace = m_workspaces[workspaceId];
    if (const auto held = workspace.byId.constFind(id); held != workspace.byId.cend()) {
        const qsizetype at = placeOf(workspace, *held);
        return at < 0 ? nullptr : &workspace.events[at];
    }
    const std::shared_ptr<EventTable> file = table();
    if (!file)
        return nullptr;
    const std::optional<qint64> seq = file->seqOf(workspaceId, id);
    // The file can still know the id of an event removed since the last save, and that must not
    // bring it back.
    if (!seq || workspace.gone.contains(*seq))
        return nullptr;
    std::optional<QJsonObject> event = file->at(workspaceId, *seq);
    if (!event)
        return nullptr;
    // Held until the next save, in its place.
    const auto place = std::lower_bound(
        workspace.events.begin(), workspace.events.end(), *seq,
        [](const QJsonObject &held, qint64 wanted) { return seqOf(held) < wanted; });
    const qsizetype at = place - workspace.events.begin();
    // Inserted by seq rather than appended: placeOf and the walks would miss events in an unsorted
    // list.
    workspace.events.insert(at, *event);
    index(workspace, *event);
    return &workspace.events[at];
}

QJsonObject EventLog::append(CloudState &state, const QString &workspaceId, NewEvent event)
{
    // The head moves first and becomes the event's seq: after 41 comes 42. It is thus above every
    // seq handed out before, which lets the event go at the end of the list below.
    const qint64 seq = ++m_workspaces[workspaceId].head;
    QJsonObject json {{QStringLiteral("id"), state.newId(QStringLiteral("evt_"))},
                      {QStringLiteral("workspace_id"), workspaceId},
                      {QStringLiteral("topic"), event.topic},
                      {QStringLiteral("type"), event.type},
                      {QStringLiteral("actor_id"), event.actorId},
                      {QStringLiteral("source"), event.source},
                      {QStringLiteral("seq"), seq},
                      {QStringLiteral("created_at"), state.timestamp()},
                      {QStringLiteral("reply_count"), 0}};
    // Optional members are left out when not given, so a reader can tell an absent one from an
    // empty one.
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
        // A reply raises its parent's count, from 2 to 3 for instance, and the parent is then
        // saved again too. A parent that is not found is no error: the reply is stored with its
        // parent_id all the same.
        if (QJsonObject *stored = editable(workspaceId, *event.parentId)) {
            stored->insert(QStringLiteral("reply_count"),
                           stored->value(QStringLiteral("reply_count")).toInteger() + 1);
            // `stored` points into the events list, so it is used up here, before the new event is
            // appended.
            changed(workspaceId, seqOf(*stored));
        }
    }
    Workspace &workspace = m_workspaces[workspaceId];
    workspace.events.append(json);
    index(workspace, json);
    changed(workspaceId, workspace.head);
    // Comes last, when the event can already be read, so that a listener who asks for it on waking
    // finds it.
    wake(workspace, event.topic);
    return json;
}

// The agent stands as both source and actor. No subject and no parent are set, so the event
// belongs to no discussion and starts a thread of its own.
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

QList<QJsonObject> EventLog::events(const QString &workspaceId) const
{
    QList<QJsonObject> events;
    // An empty filter from 0 takes in the whole log, as the first seq handed out is 1. File and
    // memory come merged.
    walk(workspaceId, {}, 0, true, [&](const QJsonObject &event) {
        events.append(event);
        return true;
    });
    return events;
}

qint64 EventLog::head(const QString &workspaceId) const
{
    // Looked up by value, so asking about an unknown workspace does not create it.
    return m_workspaces.value(workspaceId).head;
}

// Removes one event and tells whether it was there. The indexes are left stale, so that callers
// can take many and reindex once; meanwhile placeOf still works, as it searches the events
// themselves.
bool EventLog::take(const QString &workspaceId, Workspace &workspace, qint64 seq)
{
    bool was = false;
    if (const qsizetype at = placeOf(workspace, seq); at >= 0) {
        workspace.events.removeAt(at);
        was = true;
    } else if (const std::shared_ptr<EventTable> file = table();
               file && !workspace.gone.contains(seq)) {
        was = file->at(workspaceId, seq).has_value();
    }
    // Noted even when the event was found in memory: the file may have an older row of the same
    // seq, which would otherwise show again in reads.
    if (table())
        workspace.gone.insert(seq);
    // With its seq noted as changed and no event in its place, the next save removes the row.
    if (was)
        changed(workspaceId, seq);
    return was;
}

int EventLog::clear(const QString &workspaceId)
{
    const auto found = m_workspaces.find(workspaceId);
    if (found == m_workspaces.end())
        return 0;
    QList<qint64> seqs;
    // The file's seqs and memory's are joined, and then sorted and made unique, since an edited
    // event is in both. File 1, 2, 3 with memory 3, 4 gives 1, 2, 3, 4, and 3 is counted once.
    if (const std::shared_ptr<EventTable> file = table())
        seqs = file->seqs(workspaceId);
    for (const QJsonObject &event : std::as_const(found->events))
        seqs.append(seqOf(event));
    std::sort(seqs.begin(), seqs.end());
    seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
    int cleared = 0;
    // The head is not touched, so seqs go on from where they were after clearing.
    for (const qint64 seq : std::as_const(seqs))
        cleared += take(workspaceId, *found, seq) ? 1 : 0;
    reindex(*found);
    return cleared;
}

int EventLog::removeAbout(const QString &workspaceId, const QSet<QString> &subjects)
{
    const auto found = m_workspaces.find(workspaceId);
    // With no subjects there is nothing to look for, and 0 comes back without asking the file.
    if (found == m_workspaces.end() || subjects.isEmpty())
        return 0;
    QList<qint64> seqs;
    // The index knows the events in memory and not those resting in the file, so both are asked.
    if (const std::shared_ptr<EventTable> file = table())
        seqs = file->seqsAbout(workspaceId, subjects);
    for (const QString &subject : subjects)
        seqs.append(found->bySubject.value(subject));
    std::sort(seqs.begin(), seqs.end());
    seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
    int removed = 0;
    for (const qint64 seq : std::as_const(seqs))
        removed += take(workspaceId, *found, seq) ? 1 : 0;
    // If nothing was taken, the events are as they were and the indexes still fit.
    if (removed > 0)
        reindex(*found);
    return removed;
}

void EventLog::addWakeSocket(const QString &workspaceId, QWebSocket *socket)
{
    Workspace &workspace = m_workspaces[workspaceId];
    // A socket that was destroyed leaves a null pointer in the list, and such entries are cleared
    // whenever another is added.
    workspace.sockets.removeAll(nullptr);
    workspace.sockets.append(socket);
    // The close code is noted while the socket still exists. Deletion waits for the event loop,
    // because the socket is still sending the signal being handled. The log must outlive its
    // sockets, as the handler writes to it.
    QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
        closeCodes.append(int(socket->closeCode()));
        socket->deleteLater();
    });
}

int EventLog::wakeSocketCount(const QString &workspaceId) const
{
    int count = 0;
    for (const QPointer<QWebSocket> &socket : m_workspaces.value(workspaceId).sockets) {
        // A disconnected socket can remain in the list until it is deleted, so its state is
        // checked as well as the pointer.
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
    // The list is moved out before the loop. Aborting sends `disconnected` at once, and whatever
    // its handlers do to the workspace's list cannot disturb this one.
    const QList<QPointer<QWebSocket>> sockets = std::exchange(found->sockets, {});
    for (const QPointer<QWebSocket> &socket : sockets) {
        if (socket)
            socket->abort();
    }
}

void EventLog::wake(Workspace &workspace, const QString &topic)
{
    // One compact line for sockets and streams alike. It carries the head and the topic, not the
    // event, which the listener has to fetch.
    const QByteArray frame
        = QJsonDocument(QJsonObject {{QStringLiteral("type"), QStringLiteral("wake")},
                                     {QStringLiteral("seq"), workspace.head},
                                     {QStringLiteral("topic"), topic}})
              .toJson(QJsonDocument::Compact);
    // The loop uses the pointers unchecked, so the null ones must go first.
    workspace.sockets.removeAll(nullptr);
    for (const QPointer<QWebSocket> &socket : std::as_const(workspace.sockets))
        socket->sendTextMessage(QString::fromUtf8(frame));
    // Server-sent events need the "data: " prefix, and the blank line ends the message. A line
    // break inside the frame would split it, which the compact form avoids.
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

// Drops streams that ended or were destroyed, then returns the rest as a list of its own, so a
// caller may end streams while going through it.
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
    // Counts without dropping closed streams, since the workspace here is a copy.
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

// Notes what the next save has to write. The head goes along with every change, so it is kept even
// when the event it came from is later removed.
void EventLog::changed(const QString &workspaceId, qint64 seq)
{
    // Before keeping starts nothing is noted; startKeeping catches up by marking what is there.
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
            m_changedEvents[it.key()].insert(seqOf(event));
    }
}

void EventLog::keptIn(StateFile &file)
{
    // Parsed events are keyed by workspace and seq, and in another file the same key can mean
    // another event.
    m_read.clear();
    m_table = file.events();
}

void EventLog::leavingFile()
{
    const std::shared_ptr<EventTable> file = table();
    if (!file)
        return;
    // The file is gone: what it held is held here until the one made anew has it.
    for (auto it = m_workspaces.begin(); it != m_workspaces.end(); ++it) {
        // Read while the table and `gone` are still in place: the merge needs the one for the
        // file's rows and the other to leave removed events out. Clearing either first would lose
        // events or bring removed ones back.
        it->events = events(it.key());
        it->gone.clear();
        reindex(*it);
    }
    // Dropped after the loop, for each workspace reads from the table. From here on memory is the
    // whole log.
    m_table.reset();
    m_read.clear();
}

void EventLog::restore(const KeptRows &rows)
{
    QSet<QString> restored;
    for (const KeptRows::Row &row : rows.rows()) {
        const QString workspaceId = row.segment(1);
        Workspace &workspace = m_workspaces[workspaceId];
        restored.insert(workspaceId);
        if (row.segment(0) == QLatin1String("head"))
            workspace.head
                = std::max(workspace.head, row.object.value(QStringLiteral("head")).toInteger());
        else if (row.segment(0) == QLatin1String("event")
                 && placeOf(workspace, seqOf(row.object)) < 0)
            workspace.events.append(row.object);
    }
    const std::shared_ptr<EventTable> file = table();
    for (const QString &workspaceId : std::as_const(restored)) {
        Workspace &workspace = m_workspaces[workspaceId];
        // Rows need not come in seq order, but placeOf, the walks and the last event's seq below
        // depend on it.
        std::stable_sort(
            workspace.events.begin(), workspace.events.end(),
            [](const QJsonObject &a, const QJsonObject &b) { return seqOf(a) < seqOf(b); });
        // A cursor never goes back, even past events that went.
        if (!workspace.events.isEmpty())
            workspace.head = std::max(workspace.head, seqOf(workspace.events.last()));
        // The head is the highest of the kept head, the last event in memory and the file's last
        // seq. A kept head of 40 with events up to 37 stays 40, and the next event gets 41.
        if (file)
            workspace.head = std::max(workspace.head, file->lastSeq(workspaceId));
        reindex(workspace);
    }
}

// Turns the noted seqs into rows to write or remove. The notes stay until changesSaved, so asking
// twice gives the same answer.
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
        const auto workspace = m_workspaces.constFind(it.key());
        for (const qint64 seq : *it) {
            const QStringList key {QStringLiteral("event"), it.key(), QString::number(seq)};
            const qsizetype at = workspace == m_workspaces.cend() ? -1 : placeOf(*workspace, seq);
            // A noted seq with no event in memory was removed. If 5 was edited and 6 taken, row 5
            // is written and row 6 removed.
            if (at < 0) {
                changes.remove(key);
                continue;
            }
            KeptRows::Row row;
            row.key = key;
            row.object = workspace->events.at(at);
            changes.write(row);
        }
    }
    return changes;
}

void EventLog::changesSaved()
{
    // What the file holds of them now is what was written.
    for (auto it = m_changedEvents.cbegin(); it != m_changedEvents.cend(); ++it) {
        // An event edited since it was parsed has a stale copy in the cache. This needs the noted
        // seqs, so it comes before they are cleared.
        for (const qint64 seq : *it)
            m_read.remove({it.key(), seq});
    }
    m_changedHeads.clear();
    m_changedEvents.clear();
    // Without a table memory is the one place that has the events, so they must stay.
    if (m_table.expired())
        return;
    // The file holds them now: memory holds none of them.
    for (Workspace &workspace : m_workspaces) {
        // Workspaces with nothing held are skipped, which spares them a rebuild.
        if (workspace.events.isEmpty() && workspace.gone.isEmpty())
            continue;
        workspace.events.clear();
        workspace.gone.clear();
        reindex(workspace);
    }
}

// Drops events, removals, parsed copies and unsaved notes. Heads, sockets and streams stay, so new
// seqs go on from the old head.
void EventLog::forgetKept()
{
    m_read.clear();
    for (Workspace &workspace : m_workspaces) {
        workspace.events.clear();
        workspace.gone.clear();
        reindex(workspace);
    }
    m_changedHeads.clear();
    m_changedEvents.clear();
}

void EventLog::catchUp(CloudState &state, const QString &workspaceId)
{
    // Steps run in the order of the list, so a later one sees what an earlier one did to the
    // state.
    for (const auto &step : std::as_const(catchUps))
        step(state, workspaceId);
}

} // namespace LocalCloud
