#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWebSocket;

namespace LocalCloud {

class CloudState;
class ResponseStream;

// The per-workspace event log: "seq" 1, 2, 3 ... per workspace, the server's timestamps and
// ids, sender fields filled by the server, reply counts kept on parents. Every append sends one
// wake frame to each wake socket of the workspace, and one "data:" line with the same JSON to
// each of its open event streams. Reach it as state.area<EventLog>(). Kept in the state file
// event by event: it records what each change touched, so a save costs what changed, however
// long the log is; the sockets and streams are of this run only. Each workspace's events are
// indexed by seq and id, and by what readers filter on (subject, parent, topic, mentioned
// agent), so a page costs what it reads, not the log.
class EventLog
{
public:
    static inline const QString keptAs = QStringLiteral("events");
    // From now on every change is recorded for the next save (what is held already counts as
    // changed).
    void startKeeping();
    void restore(const KeptRows &rows);
    KeptChanges unsavedChanges() const;
    void changesSaved();
    // Drops every event (the heads stay, so no seq is handed out twice) and what changed, but
    // not the sockets or streams: the log is then restored from the file.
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

    const QList<QJsonObject> &events(const QString &workspaceId) const;
    // The event of that seq, or null.
    const QJsonObject *event(const QString &workspaceId, qint64 seq) const;

    // Which events a reader wants: every member set must hold.
    struct Filter
    {
        std::optional<QString> subject; // "subject_object_id"
        bool unscoped = false; // no subject
        std::optional<QString> topic;
        std::optional<QString> parent; // "parent_id"
        bool withParent = false; // with `parent`: that event itself too
        bool roots = false; // no parent
        std::optional<QString> mentioned; // an agent among the payload's "mentions"
        bool matches(const QJsonObject &event) const;
    };
    // Hands the events `filter` wants to `visit` in seq order, from `from` on (that seq
    // included) forward or back, until `visit` returns false. It walks the shortest index the
    // filter names.
    void walk(const QString &workspaceId, const Filter &filter, qint64 from, bool forward,
              const std::function<bool(const QJsonObject &event)> &visit) const;
    // Areas whose state changes with time alone (expired task leases) log those changes here;
    // every read of the log through events and subscriptions runs them first.
    QList<std::function<void(CloudState &state, const QString &workspaceId)>> catchUps;
    void catchUp(CloudState &state, const QString &workspaceId);
    qint64 head(const QString &workspaceId) const;
    // Forgets a workspace's events (the head stays, so cursors never go backwards).
    int clear(const QString &workspaceId);
    // Forgets the events that match; how many went.
    int removeIf(const QString &workspaceId,
                 const std::function<bool(const QJsonObject &event)> &matches);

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
        QList<QJsonObject> events; // in seq order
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
    void wake(Workspace &workspace, const QString &topic);
    void changed(const QString &workspaceId, qint64 seq);

    QHash<QString, Workspace> m_workspaces;
    bool m_keeping = false;
    // Since the last save: workspaces whose head moved, and the events written or gone, by seq.
    QSet<QString> m_changedHeads;
    QHash<QString, QSet<qint64>> m_changedEvents;
};

} // namespace LocalCloud
