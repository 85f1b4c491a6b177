/*
 * Stores memory objects and their revisions in two SQLite tables, with the whole record as JSON in
 * a value column and, beside it, the columns that lookups match and sort by. Type and archived
 * repeat what the JSON says, so write and moveFromRows must derive them by the same rules, or page
 * would filter moved and newly written rows differently. Writers return the error text, or nothing
 * on success, and start no transaction, so the caller decides what a failure undoes. Readers
 * return just the rows they got: a failed read looks like an absent row until takeReadFailure is
 * asked.
 */
#include "memory_table.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>

#include <utility>

namespace LocalCloud {

namespace {

// Bytes that do not parse as a JSON object give an empty object rather than an error.
QJsonObject objectOf(const QVariant &value)
{
    return QJsonDocument::fromJson(value.toByteArray()).object();
}

QByteArray bytesOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A row's key is "<kind>/<first>/<second>", each segment with "%" and "/" escaped: the SQL of
// its first and second segments, decoded.
std::pair<QString, QString> keySegments(int kindLength)
{
    // SQL's substr counts from 1, so kindLength + 2 skips the kind and its slash: for
    // "object/w1/o1" the kind has 6 characters and the tail starts at the 8th, "w1/o1".
    const QString tail = QStringLiteral("substr(key, %1)").arg(kindLength + 2);
    const auto decoded = [](const QString &segment) {
        // "%2F" is decoded before "%25": an id holding the text "%2F" is kept as "%252F", which
        // must come back as "%2F"; the other order would turn it into a slash. QString::arg fills
        // the lowest-numbered marker, %1, and so leaves the "%2F" and "%25" of the SQL alone.
        return QStringLiteral("replace(replace(%1, '%2F', '/'), '%25', '%')").arg(segment);
    };
    // The tail is cut at its first slash before decoding, since an escaped slash inside a segment
    // must not end it: "w%2F1/o1" gives "w/1" and "o1".
    return {decoded(QStringLiteral("substr(%1, 1, instr(%1, '/') - 1)").arg(tail)),
            decoded(QStringLiteral("substr(%1, instr(%1, '/') + 1)").arg(tail))};
}

} // namespace

// Repeatable, as each statement does nothing when its table or index exists; the first failure
// ends it. The unique index on workspace and id is more than a lookup aid: memory_objects declares
// no primary key, so this index is what makes write's INSERT OR REPLACE replace an object's row
// instead of adding a second one.
std::optional<QString> MemoryTable::make(QSqlDatabase &database)
{
    QString error;
    for (const QString &statement : {
             QStringLiteral("CREATE TABLE IF NOT EXISTS memory_objects (workspace TEXT NOT NULL, "
                            "id TEXT NOT NULL, place INTEGER NOT NULL, type TEXT NOT NULL, "
                            "archived INTEGER NOT NULL, value BLOB NOT NULL)"),
             QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS memory_objects_id ON "
                            "memory_objects (workspace, id)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS memory_objects_place ON memory_objects "
                            "(workspace, place)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS memory_objects_type ON memory_objects "
                            "(workspace, type, place)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS memory_objects_archived ON "
                            "memory_objects (workspace, archived, place)"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS memory_revisions (object TEXT NOT NULL, "
                            "number INTEGER NOT NULL, value BLOB NOT NULL, PRIMARY KEY (object, "
                            "number)) WITHOUT ROWID"),
         }) {
        if (!TableStatements::run(database, statement, &error))
            return error;
    }
    return std::nullopt;
}

std::optional<QString> MemoryTable::moveFromRows(QSqlDatabase &database)
{
    if (std::optional<QString> error = make(database))
        return error;
    // 6 and 8 are the lengths of "object" and "revision", the kinds the keys start with.
    const auto [workspace, id] = keySegments(6);
    const auto [object, number] = keySegments(8);
    QString error;
    // The chain stops at the first failure, so the delete runs after both copies succeeded. The
    // key ranges are prefix matches: "0" is the character right after "/", so 'object/' up to
    // 'object0' covers the keys starting with "object/". Both segments go in through one arg call,
    // because a second chained call would also fill the "%2" of the '%2F' that the first one had
    // inserted. An archived_at of JSON null has the json_type 'null', not SQL NULL, and so counts
    // as archived, as it does in write.
    const bool moved
        = TableStatements::run(
              database,
              QStringLiteral(
                  "INSERT OR REPLACE INTO memory_objects (workspace, id, place, type, archived, "
                  "value) SELECT %1, %2, position, CASE json_type(value, '$.type') WHEN 'text' "
                  "THEN json_extract(value, '$.type') ELSE '' END, json_type(value, "
                  "'$.archived_at') IS NOT NULL, value FROM kept WHERE area = 'memory' AND key "
                  ">= 'object/' AND key < 'object0' AND form = 0 ORDER BY position")
                  .arg(workspace, id),
              &error)
        && TableStatements::run(
              database,
              QStringLiteral("INSERT OR REPLACE INTO memory_revisions (object, number, value) "
                             "SELECT %1, CAST(%2 AS INTEGER), value FROM kept WHERE area = "
                             "'memory' AND key >= 'revision/' AND key < 'revision0' AND form = 0")
                  .arg(object, number),
              &error)
        && TableStatements::run(database,
                                QStringLiteral("DELETE FROM kept WHERE area = 'memory' AND ((key "
                                               ">= 'object/' AND key < 'object0') OR (key >= "
                                               "'revision/' AND key < 'revision0'))"),
                                &error);
    if (!moved)
        return error;
    return std::nullopt;
}

bool MemoryTable::isObjectKey(const QStringList &key)
{
    return key.size() == 3 && key.first() == QLatin1String("object");
}

bool MemoryTable::isRevisionKey(const QStringList &key)
{
    return key.size() == 3 && key.first() == QLatin1String("revision");
}

MemoryTable::MemoryTable(QString connection)
    : m_statements(std::move(connection), QStringLiteral("memory objects"))
{ }

std::optional<QString> MemoryTable::write(const QString &workspaceId, const QString &id,
                                          qint64 place, const QJsonObject &object)
{
    QSqlQuery &row = m_statements.prepared(
        QStringLiteral("INSERT OR REPLACE INTO memory_objects (workspace, id, place, type, "
                       "archived, value) VALUES (?, ?, ?, ?, ?, ?)"));
    // Type and archived are copied out of the object so that page can filter on indexed columns
    // without parsing the JSON.
    const QJsonValue type = object.value(QLatin1String("type"));
    row.bindValue(0, workspaceId);
    row.bindValue(1, id);
    row.bindValue(2, place);
    row.bindValue(3, type.isString() ? type.toString() : QStringLiteral(""));
    // The member's presence decides, whatever its value, in line with the json_type test in
    // moveFromRows.
    row.bindValue(4, object.contains(QLatin1String("archived_at")) ? 1 : 0);
    row.bindValue(5, bytesOf(object));
    if (!row.exec())
        return TableStatements::errorText(row.lastError());
    return std::nullopt;
}

// An id without a row is no error. The object's revisions stay in their table; they go one at a
// time through removeRevision.
std::optional<QString> MemoryTable::remove(const QString &workspaceId, const QString &id)
{
    QSqlQuery &query = m_statements.prepared(
        QStringLiteral("DELETE FROM memory_objects WHERE workspace = ? AND id = ?"));
    query.bindValue(0, workspaceId);
    query.bindValue(1, id);
    if (!query.exec())
        return TableStatements::errorText(query.lastError());
    return std::nullopt;
}

// A number already written for the object is replaced, as object and number form the primary key.
std::optional<QString> MemoryTable::writeRevision(const QString &objectId, qint64 number,
                                                  const QJsonObject &revision)
{
    QSqlQuery &row = m_statements.prepared(QStringLiteral(
        "INSERT OR REPLACE INTO memory_revisions (object, number, value) VALUES (?, ?, ?)"));
    row.bindValue(0, objectId);
    row.bindValue(1, number);
    row.bindValue(2, bytesOf(revision));
    if (!row.exec())
        return TableStatements::errorText(row.lastError());
    return std::nullopt;
}

std::optional<QString> MemoryTable::removeRevision(const QString &objectId, qint64 number)
{
    QSqlQuery &query = m_statements.prepared(
        QStringLiteral("DELETE FROM memory_revisions WHERE object = ? AND number = ?"));
    query.bindValue(0, objectId);
    query.bindValue(1, number);
    if (!query.exec())
        return TableStatements::errorText(query.lastError());
    return std::nullopt;
}

std::optional<std::pair<qint64, QJsonObject>> MemoryTable::at(const QString &workspaceId,
                                                              const QString &id)
{
    std::optional<std::pair<qint64, QJsonObject>> object;
    // The unique index allows at most one row here, so the callback runs once or, for an unknown
    // id, not at all.
    m_statements.each(
        QStringLiteral("SELECT place, value FROM memory_objects WHERE workspace = ? AND id = ?"),
        {workspaceId, id}, [&](const QSqlQuery &row) {
            object.emplace(row.value(0).toLongLong(), objectOf(row.value(1)));
        });
    return object;
}

QList<std::pair<qint64, QJsonObject>> MemoryTable::page(const QString &workspaceId,
                                                        const Filter &filter, qint64 place,
                                                        bool newestFirst, int limit)
{
    QString statement = QStringLiteral("SELECT place, value FROM memory_objects WHERE "
                                       "workspace = ?");
    QVariantList values {workspaceId};
    if (filter.type) {
        statement += QStringLiteral(" AND type = ?");
        values.append(*filter.type);
    }
    if (filter.archivedOnly)
        statement += QStringLiteral(" AND archived = 1");
    // The place is an exclusive bound, so the next page starts from the last place of this one,
    // and rows removed in between shift nothing. Of places 3, 5 and 8, asking past 3 gives 5 and
    // 8; newest first, asking before 8 gives 5 and then 3.
    statement += newestFirst ? QStringLiteral(" AND place < ? ORDER BY place DESC LIMIT ?")
                             : QStringLiteral(" AND place > ? ORDER BY place LIMIT ?");
    // Values bind by position: workspace, the type if filtered, place, limit. A new condition must
    // add its value in the order of its question mark.
    values << place << limit;
    QList<std::pair<qint64, QJsonObject>> objects;
    m_statements.each(statement, values, [&](const QSqlQuery &row) {
        objects.append({row.value(0).toLongLong(), objectOf(row.value(1))});
    });
    return objects;
}

QJsonArray MemoryTable::revisions(const QString &objectId)
{
    QJsonArray revisions;
    m_statements.each(
        QStringLiteral("SELECT value FROM memory_revisions WHERE object = ? ORDER BY number"),
        {objectId}, [&](const QSqlQuery &row) { revisions.append(objectOf(row.value(0))); });
    return revisions;
}

qint64 MemoryTable::lastPlace(const QString &workspaceId)
{
    // max() over no rows still yields one row, holding NULL. Without the null check it would read
    // as 0, which could be mistaken for a real place; -1 says the workspace has no objects.
    qint64 place = -1;
    m_statements.each(QStringLiteral("SELECT max(place) FROM memory_objects WHERE workspace = ?"),
                      {workspaceId}, [&](const QSqlQuery &row) {
                          if (!row.value(0).isNull())
                              place = row.value(0).toLongLong();
                      });
    return place;
}

QStringList MemoryTable::workspaces()
{
    QStringList workspaces;
    // Workspaces come from the object rows, so one whose last object was removed is no longer
    // named; the order is not fixed.
    m_statements.each(QStringLiteral("SELECT DISTINCT workspace FROM memory_objects"), {},
                      [&](const QSqlQuery &row) { workspaces.append(row.value(0).toString()); });
    return workspaces;
}

} // namespace LocalCloud
