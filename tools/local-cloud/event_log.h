#pragma once

#include "event_table.h"
#include "kept_rows.h"

#include <QCache>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace LocalCloud {

class CloudState;
class ResponseStream;
class StateFile;

// The per-workspace event log: "seq" 1, 2, 3 ... per workspace, the server's timestamps and
// ids, sender fields filled by the server, reply counts kept on parents. Every append sends one
// wake frame to each wake socket of the workspace, and one "data:" line with the same JSON to
// each of its open event streams. Reach it as state.area<EventLog>(). Kept in the state file's
// table of events (`EventTable`), which it reads a page at a time: what it holds in memory is
// each workspace's head, its sockets and streams, and the events changed since the last save
// (every event, when there is no file), indexed by seq and id and by what readers filter on
// (subject, parent, topic, mentioned agent). A read walks both in seq order, what changed
// standing for what the file holds, so a page costs what it reads, not the log, and memory
// stays what one request changes.
class EventLog
{
public:
    static inline const QString keptAs = QStringLiteral("events");
    // From now on every change is recorded for the next save (what is held already counts as
    // changed).
    void startKeeping();
    // The file's table of events is read from now on (and made anew: everything held counts
    // as changed); before the file goes, every event it holds is taken into memory.
    void keptIn(StateFile &file);
    void leavingFile();
    void restore(const KeptRows &rows);
    KeptChanges unsavedChanges() const;
    void changesSaved();
    // Drops every change not saved (the heads stay, so no seq is handed out twice), but not
    // the sockets or streams: the log is then restored from the file.
    void forgetKept();

    struct NewEvent
    {
        QString topic;
        QString type;
        std::optional<QJsonValue> payload;
        std::optional<QString> subjectObjectId;
        std::optional<QString> parentId;
        std::optional<QString> contextQuery;
        QString source; // the sending agent, or "manual" for a person
        QString actorId; // who acted: the agent id, or the user id
        std::optional<QString> hostSessionId; // the host session that posted for an agent
    };

    // Appends and returns the stored event.
    QJsonObject append(CloudState &state, const QString &workspaceId, NewEvent event);
    // An event sent by an agent (source and actor are the agent id).
    QJsonObject injectAsAgent(CloudState &state, const QString &workspaceId, const QString &agentId,
                              const QString &topic, const QString &type,
                              const QJsonObject &payload = {});

    // Every event of a workspace, read whole (what tests check; the routes read by `walk`).
    QList<QJsonObject> events(const QString &workspaceId) const;
    // The event of that seq, or none.
    std::optional<QJsonObject> event(const QString &workspaceId, qint64 seq) const;

    using Filter = EventFilter;
    // Hands the events `filter` wants to `visit` in seq order, from `from` on (that seq
    // included) forward or back, until `visit` returns false. It reads the file's table a page
    // at a time, by the index the filter names (the first page as long as `expected`, what the
    // visitor is likely to take), and the events changed since by the shortest of its own.
    void walk(const QString &workspaceId, const Filter &filter, qint64 from, bool forward,
              const std::function<bool(const QJsonObject &event)> &visit,
              qsizetype expected = 64) const;
    // Areas whose state changes with time alone (expired task leases) log those changes here;
    // every read of the log through events and subscriptions runs them first.
    QList<std::function<void(CloudState &state, const QString &workspaceId)>> catchUps;
    void catchUp(CloudState &state, const QString &workspaceId);
    qint64 head(const QString &workspaceId) const;
    // Forgets a workspace's events (the head stays, so cursors never go backwards).
    int clear(const QString &workspaceId);
    // Forgets the events about any of `subjects` ("subject_object_id"); how many went.
    int removeAbout(const QString &workspaceId, const QSet<QString> &subjects);

    void addWakeSocket(const QString &workspaceId, QWebSocket *socket);
    int wakeSocketCount(const QString &workspaceId) const;
    // Test hook: ends every wake socket of a workspace as a lost connection would.
    void dropWakeSockets(const QString &workspaceId);
    // Test hook: sends a frame as it is, wake or not, text or binary.
    void sendToWakeSockets(const QString &workspaceId, const QByteArray &frame,
                           bool binary = false);
    // Close codes of wake sockets that ended, in order (what clients said when they left).
    QList<int> closeCodes;

    // Server-Sent Events: the stream stays open until the client leaves or a test ends it.
    void addEventStream(const QString &workspaceId, ResponseStream *stream);
    int eventStreamCount(const QString &workspaceId) const;
    // Test hooks: bytes as they are (comments, event or id lines, malformed data), and the end
    // of the body.
    void sendToEventStreams(const QString &workspaceId, const QByteArray &bytes);
    void endEventStreams(const QString &workspaceId);

private:
    struct Workspace
    {
        qint64 head = 0;
        // The events changed since the last save (with no file: every event), in seq order.
        QList<QJsonObject> events;
        // The file's events that went since the last save.
        QSet<qint64> gone;
        // The seqs of the events by id, and by what readers filter on ("" for none), in order.
        QHash<QString, qint64> byId;
        QHash<QString, QList<qint64>> bySubject;
        QHash<QString, QList<qint64>> byParent;
        QHash<QString, QList<qint64>> byTopic;
        QHash<QString, QList<qint64>> byMention;
        QList<QPointer<QWebSocket>> sockets;
        QList<QPointer<ResponseStream>> streams;
    };
    static QList<ResponseStream *> openStreams(Workspace &workspace);
    static void index(Workspace &workspace, const QJsonObject &event);
    static void reindex(Workspace &workspace);
    static qsizetype placeOf(const Workspace &workspace, qint64 seq);
    // What changed since the last save, walked as `walk` walks the whole log.
    static void walkHeld(const Workspace &workspace, const Filter &filter, qint64 from,
                         bool forward, const std::function<bool(const QJsonObject &event)> &visit);
    // Whether memory holds what the file's row of that seq is now (or that it went).
    static bool overrides(const Workspace &workspace, qint64 seq);
    // The event of that id to change (from the file, then held until the next save), or null.
    QJsonObject *editable(const QString &workspaceId, const QString &id);
    // Takes one event out; whether it was there.
    bool take(const QString &workspaceId, Workspace &workspace, qint64 seq);
    void wake(Workspace &workspace, const QString &topic);
    void changed(const QString &workspaceId, qint64 seq);
    std::shared_ptr<EventTable> table() const { return m_table.lock(); }

    // An event read from the file, parsed once: the newest pages are read again and again.
    QJsonObject parsed(const QString &workspaceId, qint64 seq, const QByteArray &value) const;

    QHash<QString, Workspace> m_workspaces;
    std::weak_ptr<EventTable> m_table;
    // The events last read from the file, by workspace and seq (at most `cachedEvents`); an
    // event written goes from it.
    static constexpr int cachedEvents = 2048;
    mutable QCache<std::pair<QString, qint64>, QJsonObject> m_read {cachedEvents};
    bool m_keeping = false;
    // Since the last save: workspaces whose head moved, and the events written or gone, by seq.
    QSet<QString> m_changedHeads;
    QHash<QString, QSet<qint64>> m_changedEvents;
};

} // namespace LocalCloud
