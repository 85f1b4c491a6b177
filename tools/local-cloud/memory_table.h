#pragma once

#include "table_statements.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QSqlDatabase;

namespace LocalCloud {

// The state file's memory objects, a row each, and their revisions, a row each: read by the
// memory an object or a page at a time, so none of it is held in memory. Objects are indexed by
// workspace and id, by the list's order (each object's place, given when it is made), and within
// it by type and by whether the object is archived; revisions by their object and number.
// Written by the state file inside its save's transaction; made by `make` in a new file and by
// `moveFromRows` when a file of the older layout (each object and revision a row of the "memory"
// area) is opened.
class MemoryTable
{
public:
    // The tables and their indexes, when missing (inside the caller's transaction).
    static std::optional<QString> make(QSqlDatabase &database);
    // The objects and revisions an older file kept as rows of the "memory" area move into the
    // tables, and out of those rows (inside the caller's transaction).
    static std::optional<QString> moveFromRows(QSqlDatabase &database);
    // Whether a key of the "memory" area is an object's row ({object, workspace, id}) or a
    // revision's ({revision, object, number}), which the tables keep.
    static bool isObjectKey(const QStringList &key);
    static bool isRevisionKey(const QStringList &key);

    explicit MemoryTable(QString connection);
    MemoryTable(const MemoryTable &) = delete;
    MemoryTable &operator=(const MemoryTable &) = delete;

    // Inside the save's transaction; the error when it failed.
    std::optional<QString> write(const QString &workspaceId, const QString &id, qint64 place,
                                 const QJsonObject &object);
    std::optional<QString> remove(const QString &workspaceId, const QString &id);
    std::optional<QString> writeRevision(const QString &objectId, qint64 number,
                                         const QJsonObject &revision);
    std::optional<QString> removeRevision(const QString &objectId, qint64 number);

    // An object and its place.
    std::optional<std::pair<qint64, QJsonObject>> at(const QString &workspaceId, const QString &id);
    struct Filter
    {
        std::optional<QString> type;
        bool archivedOnly = false;
    };
    // Up to `limit` objects (matching `filter`) with their places, in the list's order from past
    // `place` on (or, newest first, before it).
    QList<std::pair<qint64, QJsonObject>> page(const QString &workspaceId, const Filter &filter,
                                               qint64 place, bool newestFirst, int limit);
    // An object's revisions, oldest first.
    QJsonArray revisions(const QString &objectId);
    qint64 lastPlace(const QString &workspaceId);
    QStringList workspaces();

    // The last read the file could not give since this was last asked, and why.
    std::optional<QString> takeReadFailure() { return m_statements.takeReadFailure(); }

private:
    TableStatements m_statements;
};

} // namespace LocalCloud
