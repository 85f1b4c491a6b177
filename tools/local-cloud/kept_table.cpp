/*
 * Reads rows from the SQLite table `kept` and makes the indexes those reads depend on. The
 * row-reading methods build a SELECT, run it through m_statements and turn each result into a Row
 * with rowAt. A query that says INDEXED BY fails when its index is missing, so `indexes` or
 * `listIndexes` must have run for the area first. Index and query share the same text helpers,
 * because SQLite matches an indexed expression only when both state it alike. IF NOT EXISTS keeps
 * an old index under its name, so changing a helper's text also calls for new index names.
 */
#include "kept_table.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace LocalCloud {

namespace {

// The keys under a prefix of segments: from the prefix and its separator up to the character
// after the separator ("/" + 1 is "0"), as escaped keys never hold a bare "/" in a segment.
std::pair<QString, QString> rangeOf(const QStringList &prefix)
{
    if (prefix.isEmpty())
        return {QString(), QStringLiteral("\U0010FFFF")};
    // For {"note", "w1"} the range runs from "note/w1/" up to, but not including, "note/w10". The
    // key "note/w1/5" is inside; "note/w1" itself and "note/w10/5" are outside.
    const QString head = encodedKey(prefix);
    return {head + QLatin1Char('/'), head + QLatin1Char('0')};
}

// A key as text, its segments' escapes undone (escaped segments never hold a bare "/").
const QLatin1String decoded("replace(replace(key, '%2F', '/'), '%25', '%')");

// The list a row is in, its key up to its last segment ("kind/scope/"), for the indexes by list
// (a query names it as the index does).
const QLatin1String
    listHead("substr(key, 1, instr(key, '/') + instr(substr(key, instr(key, '/') + 1), '/'))");

// A member of a row's JSON value, null for a value that is no JSON (a damaged row, which its read
// refuses, rather than a refused index).
QString memberOf(const QString &member)
{
    // `member` goes into the JSON path as it stands and, in the callers, into an index name too,
    // so it has to be a plain identifier.
    return QStringLiteral("json_extract(CASE WHEN json_valid(CAST(value AS TEXT)) THEN "
                          "CAST(value AS TEXT) END, '$.%1')")
        .arg(member);
}

// An area's name in a statement: the index by key holds the rows of one area, and a query can
// use it only when it names that area itself. Names are the areas' own, never a request's.
QString areaLiteral(const QString &area)
{
    QString quoted = area;
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

// The name of one of an area's indexes.
QString indexName(const QString &area, const QString &what)
{
    // A "-" cannot stand in an unquoted SQL name: area "my-area" with "in_order" gives
    // "kept_my_area_in_order". Area names must differ in more than "-" against "_", or two areas
    // would claim one index name and the second would get no index of its own.
    QString name = area;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("kept_%1_%2").arg(name, what);
}

} // namespace

KeptTable::KeptTable(QString connection)
    : m_statements(std::move(connection), QStringLiteral("kept rows"))
{ }

// Reads the columns by number, so every SELECT that feeds it must list key, position, form, value
// in that order. `refusal` is written only when the result is none, and must point to a string.
// The inOrder flag is not restored and stays false.
std::optional<KeptRows::Row> KeptTable::rowAt(const QSqlQuery &query, const QString &area,
                                              QString *refusal)
{
    KeptRows::Row row;
    row.key = decodedKey(query.value(0).toString());
    row.position = query.value(1).toLongLong();
    const int form = query.value(2).toInt();
    const QByteArray value = query.value(3).toByteArray();
    if (form == bytesForm) {
        row.isBytes = true;
        row.bytes = value;
    } else if (form == jsonForm) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(value, &error);
        // Valid JSON is not enough: an array at the top level is refused as damage too, since a
        // row's value is an object.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            *refusal = QStringLiteral("it is damaged: the row %1 of %2 cannot be read.")
                           .arg(query.value(0).toString(), area);
            return std::nullopt;
        }
        row.object = document.object();
    } else {
        *refusal = QStringLiteral("it holds rows of an unknown form (%1).").arg(form);
        return std::nullopt;
    }
    return row;
}

std::optional<QString> KeptTable::indexes(QSqlDatabase &database, const QString &area, bool byKey)
{
    QString error;
    // Holds one area's rows sorted by place, so `under` can walk them in order and stop at its
    // limit, and `lastPosition` can read the end. On success the method returns none; a returned
    // string is the error.
    if (!TableStatements::run(
            database,
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON kept (position) "
                           "WHERE area = %2")
                .arg(indexName(area, QStringLiteral("in_order")), areaLiteral(area)),
            &error))
        return error;
    // The pieces go in through a single arg() call, which fills its markers in one pass. With
    // chained calls, the "%2F" and "%25" inside `decoded` would themselves be taken for markers
    // and the statement would be spoilt.
    if (byKey
        && !TableStatements::run(
            database,
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON kept (%2) "
                           "WHERE area = %3")
                .arg(indexName(area, QStringLiteral("by_key")), decoded, areaLiteral(area)),
            &error))
        return error;
    return std::nullopt;
}

std::optional<QString> KeptTable::listIndexes(QSqlDatabase &database, const QString &area,
                                              const QStringList &members)
{
    QString error;
    // listHead cuts a key after its second "/": "task/w1/7" has separators at 5 and 8, so its
    // first 8 characters, "task/w1/", name the list. With position as the second column, a list is
    // read in order without sorting.
    if (!TableStatements::run(
            database,
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON kept (%2, position) "
                           "WHERE area = %3")
                .arg(indexName(area, QStringLiteral("in_list")), listHead, areaLiteral(area)),
            &error))
        return error;
    // One index for each member, named after it, so a member called "key" would collide with the
    // index by key that `indexes` makes.
    for (const QString &member : members) {
        if (!TableStatements::run(
                database,
                // Of the rows that have the member alone; the key within it finds the list.
                QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON kept (%2, key) "
                               "WHERE area = %3 AND %2 IS NOT NULL")
                    .arg(indexName(area, QStringLiteral("by_") + member), memberOf(member),
                         areaLiteral(area)),
                &error))
            return error;
    }
    return std::nullopt;
}

std::optional<qint64> KeptTable::lastPosition(QSqlDatabase &database, const QString &area,
                                              QString *error)
{
    // max() over no rows still yields one row, holding NULL, which toLongLong() reads as 0. An
    // empty area thus gives 0, and none is left to mean that the query failed.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT max(position) FROM kept INDEXED BY %1 WHERE area = %2")
                        .arg(indexName(area, QStringLiteral("in_order")), areaLiteral(area)))
        || !query.next()) {
        *error = TableStatements::errorText(query.lastError());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

void KeptTable::inKeyOrder(const QString &area, const QString &kind, const QString &scope,
                           const QString &from, qsizetype limit,
                           const std::function<void(KeptRows::Row row)> &each)
{
    // The bounds are left unescaped because they are compared with decoded keys. Escaping would
    // change the order: "a+b" sorts before "a/b", but after its stored form "a%2Fb". An empty
    // `from` starts at the head of the list.
    const QString head = kind + QLatin1Char('/') + scope + QLatin1Char('/');
    // Named: without statistics the planner takes the primary key and sorts the whole area.
    m_statements.each(
        QStringLiteral("SELECT key, position, form, value FROM kept INDEXED BY %1 "
                       "WHERE area = %2 AND %3 >= ? AND %3 < ? ORDER BY %3 LIMIT ?")
            .arg(indexName(area, QStringLiteral("by_key")), areaLiteral(area), decoded),
        {head + from, kind + QLatin1Char('/') + scope + QLatin1Char('0'), qint64(limit)},
        [&](const QSqlQuery &query) {
            QString refusal;
            if (std::optional<KeptRows::Row> row = rowAt(query, area, &refusal))
                each(std::move(*row));
        });
}

std::optional<KeptRows::Row> KeptTable::row(const QString &area, const QStringList &key)
{
    // Stays none in three cases: no such row, a failed query, or a row that rowAt refuses.
    std::optional<KeptRows::Row> found;
    m_statements.each(QStringLiteral("SELECT key, position, form, value FROM kept "
                                     "WHERE area = ? AND key = ?"),
                      {area, encodedKey(key)}, [&](const QSqlQuery &query) {
                          QString refusal;
                          found = rowAt(query, area, &refusal);
                      });
    return found;
}

void KeptTable::under(const QString &area, const QStringList &prefix, qsizetype limit,
                      const std::function<void(KeptRows::Row row)> &each)
{
    // These bounds are escaped, as they are compared with the stored key. The index supplies the
    // order and the key range is tested along the walk, so a prefix with few matches can cost a
    // pass over the whole area.
    const auto [from, to] = rangeOf(prefix);
    m_statements.each(QStringLiteral("SELECT key, position, form, value FROM kept INDEXED BY %1 "
                                     "WHERE area = %2 AND key >= ? AND key < ? "
                                     "ORDER BY position LIMIT ?")
                          .arg(indexName(area, QStringLiteral("in_order")), areaLiteral(area)),
                      {from, to, qint64(limit)}, [&](const QSqlQuery &query) {
                          QString refusal;
                          if (std::optional<KeptRows::Row> row = rowAt(query, area, &refusal))
                              each(std::move(*row));
                      });
}

void KeptTable::inList(const QString &area, const QString &kind, const QString &scope,
                       qsizetype offset, qsizetype limit,
                       const std::function<void(KeptRows::Row row)> &each)
{
    // Named, as the planner without statistics may take another index and sort.
    m_statements.each(
        QStringLiteral("SELECT key, position, form, value FROM kept INDEXED BY %1 "
                       "WHERE area = %2 AND %3 = ? ORDER BY position LIMIT ? "
                       "OFFSET ?")
            .arg(indexName(area, QStringLiteral("in_list")), areaLiteral(area), listHead),
        {encodedKey({kind, scope}) + QLatin1Char('/'), qint64(limit), qint64(offset)},
        [&](const QSqlQuery &query) {
            // A row that cannot be read is passed over but has already counted toward LIMIT, so
            // fewer rows than `limit` does not prove that the list has ended.
            QString refusal;
            if (std::optional<KeptRows::Row> row = rowAt(query, area, &refusal))
                each(std::move(*row));
        });
}

qsizetype KeptTable::countInList(const QString &area, const QString &kind, const QString &scope)
{
    // A failed query leaves this at 0, the same as an empty list; takeReadFailure tells them
    // apart.
    qsizetype count = 0;
    m_statements.each(
        QStringLiteral("SELECT count(*) FROM kept INDEXED BY %1 WHERE area = %2 "
                       "AND %3 = ?")
            .arg(indexName(area, QStringLiteral("in_list")), areaLiteral(area), listHead),
        {encodedKey({kind, scope}) + QLatin1Char('/')},
        [&](const QSqlQuery &query) { count = query.value(0).toLongLong(); });
    return count;
}

void KeptTable::withMember(const QString &area, const QString &kind, const QString &scope,
                           const QString &member, const QString &value,
                           const std::function<void(KeptRows::Row row)> &each)
{
    // The key range keeps out rows of other lists that hold the same value. The query's IS NOT
    // NULL repeats the condition of the partial index so that SQLite can use it. That index sorts
    // by value and key, so the matches are sorted by position afterwards.
    const auto [from, to] = rangeOf({kind, scope});
    m_statements.each(QStringLiteral("SELECT key, position, form, value FROM kept INDEXED BY %1 "
                                     "WHERE area = %2 AND %3 IS NOT NULL AND %3 = ? AND key >= ? "
                                     "AND key < ? ORDER BY position")
                          .arg(indexName(area, QStringLiteral("by_") + member), areaLiteral(area),
                               memberOf(member)),
                      {value, from, to}, [&](const QSqlQuery &query) {
                          QString refusal;
                          if (std::optional<KeptRows::Row> row = rowAt(query, area, &refusal))
                              each(std::move(*row));
                      });
}

qsizetype KeptTable::countUnder(const QString &area, const QStringList &prefix)
{
    // The query below names no index, so this count also works for an area whose indexes were not
    // made.
    const auto [from, to] = rangeOf(prefix);
    qsizetype count = 0;
    m_statements.each(
        QStringLiteral("SELECT count(*) FROM kept WHERE area = ? AND key >= ? AND key < ?"),
        {area, from, to}, [&](const QSqlQuery &query) { count = query.value(0).toLongLong(); });
    return count;
}

} // namespace LocalCloud
