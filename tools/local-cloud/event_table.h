#pragma once

#include "table_statements.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QSqlDatabase;

namespace LocalCloud {

// Which events a reader of the log wants: every member set must hold.
struct EventFilter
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

// The state file's events, a row each, read by the event log a page at a time: indexed by
// workspace and seq, by id, and by what readers filter on (subject, parent, topic, each in seq
// order), with the agents each event mentions in a table of their own. So a page, a thread or
// an unread count costs what it reads however long the log is, and nothing of it is held in
// memory. Written by the state file inside its save's transaction; made by `make` in a new file
// and by `moveFromRows` when a file of the older layout (every event a row of the "events"
// area) is opened.
class EventTable
{
public:
    // The tables and indexes, when missing (inside the caller's transaction).
    static std::optional<QString> make(QSqlDatabase &database);
    // The events an older file kept as rows of the "events" area move into the table, and out
    // of those rows (inside the caller's transaction).
    static std::optional<QString> moveFromRows(QSqlDatabase &database);
    // Whether a key of the "events" area is an event's row ({event, workspace, seq}), which the
    // table keeps, rather than a row of the area's own.
    static bool isEventKey(const QStringList &key);

    explicit EventTable(QString connection);
    EventTable(const EventTable &) = delete;
    EventTable &operator=(const EventTable &) = delete;

    // Inside the save's transaction; the error when it failed.
    std::optional<QString> write(const QString &workspaceId, qint64 seq, const QJsonObject &event);
    std::optional<QString> remove(const QString &workspaceId, qint64 seq);

    // Up to `limit` events `filter` names (the indexed part of it: the caller checks the rest
    // with `matches`), from `from` on (included), forward or back in seq order: each seq and
    // the event's JSON as kept.
    QList<std::pair<qint64, QByteArray>> page(const QString &workspaceId, const EventFilter &filter,
                                              qint64 from, bool forward, int limit);
    std::optional<QJsonObject> at(const QString &workspaceId, qint64 seq);
    std::optional<qint64> seqOf(const QString &workspaceId, const QString &id);
    qint64 lastSeq(const QString &workspaceId);
    // The seqs of the events about one of `subjects`, and of every event of a workspace.
    QList<qint64> seqsAbout(const QString &workspaceId, const QSet<QString> &subjects);
    QList<qint64> seqs(const QString &workspaceId);
    // The workspaces that hold events.
    QStringList workspaces();

    // The last read the file could not give since this was last asked, and why: its reader was
    // answered as if nothing were there, so the request it served is not answered.
    std::optional<QString> takeReadFailure() { return m_statements.takeReadFailure(); }

private:
    TableStatements m_statements;
};

} // namespace LocalCloud
