/*
 * Keeps task cards in one SQLite table, with the card's JSON in "value" and its workspace, id,
 * place and status copied into columns so that queries can filter and sort without parsing it.
 * make() must have run on the database before a card is written or read; moveFromRows() calls it
 * itself before copying older rows. Writes hand back the database's error text, while reads go
 * through the shared TableStatements and leave a failure to be fetched with takeReadFailure(). The
 * status column is derived anew on each write, so it follows the JSON.
 */
#include "card_table.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>

#include <utility>

namespace LocalCloud {

namespace {

// The card's content.status for the status column, or empty text when it is missing or not a
// string.
QString statusOfCard(const QJsonObject &card)
{
    const QString status
        = card.value(QLatin1String("content")).toObject().value(QLatin1String("status")).toString();
    // A null QString would be bound as SQL NULL, which the column's NOT NULL refuses; an empty but
    // non-null one is stored as ''. The SQL in moveFromRows() falls back to '' too, so moved and
    // newly written cards agree.
    return status.isNull() ? QStringLiteral("") : status;
}

QJsonObject cardOf(const QVariant &value)
{
    return QJsonDocument::fromJson(value.toByteArray()).object();
}

} // namespace

// Each statement has IF NOT EXISTS, so running this on a file that already has the table changes
// nothing. The first failure ends the loop and is returned; nullopt means success.
std::optional<QString> CardTable::make(QSqlDatabase &database)
{
    QString error;
    for (const QString &statement : {
             QStringLiteral("CREATE TABLE IF NOT EXISTS cards (workspace TEXT NOT NULL, id TEXT "
                            "NOT NULL, place INTEGER NOT NULL, status TEXT NOT NULL, value BLOB "
                            "NOT NULL)"),
             QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS cards_id ON cards (workspace, id)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS cards_place ON cards (workspace, place)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS cards_status ON cards (status, "
                            "workspace, place)"),
         }) {
        if (!TableStatements::run(database, statement, &error))
            return error;
    }
    return std::nullopt;
}

// Does the whole move inside SQL, so the cards are not loaded into memory. For the key
// "task/ws_1/a%2Fb" the tail is "ws_1/a%2Fb", which gives the workspace "ws_1" and the id "a/b".
std::optional<QString> CardTable::moveFromRows(QSqlDatabase &database)
{
    if (std::optional<QString> error = make(database))
        return error;
    // A row's key is "task/<workspace>/<id>", each segment with "%" and "/" escaped.
    const QString tail = QStringLiteral("substr(key, 6)");
    // "%2F" has to be decoded before "%25". An id that really contains "%2F" is kept as "%252F";
    // this order gives "%2F" back, while the reverse would turn it into "/".
    const auto decoded = [](const QString &segment) {
        return QStringLiteral("replace(replace(%1, '%2F', '/'), '%25', '%')").arg(segment);
    };
    const QString workspace
        = decoded(QStringLiteral("substr(%1, 1, instr(%1, '/') - 1)").arg(tail));
    const QString id = decoded(QStringLiteral("substr(%1, instr(%1, '/') + 1)").arg(tail));
    const QString status
        = QStringLiteral("CASE json_type(value, '$.content.status') WHEN 'text' THEN "
                         "json_extract(value, '$.content.status') ELSE '' END");
    // "0" is the character right after "/", so the range from 'task/' up to 'task0' covers exactly
    // the keys that begin with "task/".
    const QString rows = QStringLiteral(
        "FROM kept WHERE area = 'tasks' AND key >= 'task/' AND key < 'task0' AND form = 0");
    QString error;
    // The copy runs before the delete, and && skips the delete when the copy fails. The four
    // values go through one arg() call, which fills the markers in a single pass; with chained
    // calls the '%2F' and '%25' inside the inserted SQL could be taken for markers.
    const bool moved = TableStatements::run(
                           database,
                           QStringLiteral("INSERT OR REPLACE INTO cards (workspace, id, place, "
                                          "status, value) SELECT %1, %2, position, %3, value %4 "
                                          "ORDER BY position")
                               .arg(workspace, id, status, rows),
                           &error)
        && TableStatements::run(database,
                                QStringLiteral("DELETE FROM kept WHERE area = 'tasks' AND key >= "
                                               "'task/' AND key < 'task0'"),
                                &error);
    if (!moved)
        return error;
    return std::nullopt;
}

bool CardTable::isCardKey(const QStringList &key)
{
    return key.size() == 3 && key.first() == QLatin1String("task");
}

CardTable::CardTable(QString connection)
    : m_statements(std::move(connection), QStringLiteral("cards"))
{ }

// Serves for new and changed cards alike: the unique index on workspace and id makes OR REPLACE
// swap the old row for the new one. The place is replaced too, so a changed card stays where it
// was only if its old place is passed in.
std::optional<QString> CardTable::write(const QString &workspaceId, const QString &id, qint64 place,
                                        const QJsonObject &card)
{
    QSqlQuery &row = m_statements.prepared(
        QStringLiteral("INSERT OR REPLACE INTO cards (workspace, id, place, "
                       "status, value) VALUES (?, ?, ?, ?, ?)"));
    row.bindValue(0, workspaceId);
    row.bindValue(1, id);
    row.bindValue(2, place);
    row.bindValue(3, statusOfCard(card));
    row.bindValue(4, QJsonDocument(card).toJson(QJsonDocument::Compact));
    if (!row.exec())
        return TableStatements::errorText(row.lastError());
    return std::nullopt;
}

std::optional<QString> CardTable::remove(const QString &workspaceId, const QString &id)
{
    QSqlQuery &query
        = m_statements.prepared(QStringLiteral("DELETE FROM cards WHERE workspace = ? AND id = ?"));
    query.bindValue(0, workspaceId);
    query.bindValue(1, id);
    if (!query.exec())
        return TableStatements::errorText(query.lastError());
    return std::nullopt;
}

// The unique index allows at most one row, so the callback runs once or not at all; nullopt means
// that no row was read.
std::optional<std::pair<qint64, QJsonObject>> CardTable::at(const QString &workspaceId,
                                                            const QString &id)
{
    std::optional<std::pair<qint64, QJsonObject>> card;
    m_statements.each(
        QStringLiteral("SELECT place, value FROM cards WHERE workspace = ? AND id = ?"),
        {workspaceId, id}, [&](const QSqlQuery &row) {
            card.emplace(row.value(0).toLongLong(), cardOf(row.value(1)));
        });
    return card;
}

// The values are bound by position, so their order must follow the question marks: the status
// first when given, then workspace, limit and offset. An offset past the last card gives an empty
// list.
QList<QJsonObject> CardTable::page(const QString &workspaceId, const std::optional<QString> &status,
                                   qint64 offset, int limit)
{
    QVariantList values;
    if (status)
        values.append(*status);
    values << workspaceId << limit << offset;
    QList<QJsonObject> cards;
    m_statements.each(
        status ? QStringLiteral("SELECT value FROM cards WHERE status = ? AND workspace = ? ORDER "
                                "BY place LIMIT ? OFFSET ?")
               : QStringLiteral("SELECT value FROM cards WHERE workspace = ? ORDER BY place LIMIT "
                                "? OFFSET ?"),
        values, [&](const QSqlQuery &row) { cards.append(cardOf(row.value(0))); });
    return cards;
}

QList<std::pair<qint64, QString>> CardTable::places(const QString &workspaceId,
                                                    const std::optional<QString> &status)
{
    QVariantList values;
    if (status)
        values.append(*status);
    values.append(workspaceId);
    QList<std::pair<qint64, QString>> places;
    m_statements.each(
        status ? QStringLiteral("SELECT place, id FROM cards WHERE status = ? AND workspace = ? "
                                "ORDER BY place")
               : QStringLiteral("SELECT place, id FROM cards WHERE workspace = ? ORDER BY place"),
        values, [&](const QSqlQuery &row) {
            places.append({row.value(0).toLongLong(), row.value(1).toString()});
        });
    return places;
}

// Runs one query per status, so the result is grouped in the order of `statuses` and sorted by
// workspace and place only within each group. A status listed twice would bring its cards twice.
QList<std::pair<QString, QJsonObject>> CardTable::withStatus(const QStringList &statuses)
{
    QList<std::pair<QString, QJsonObject>> cards;
    for (const QString &status : statuses)
        m_statements.each(
            QStringLiteral("SELECT workspace, value FROM cards WHERE status = ? ORDER "
                           "BY workspace, place"),
            {status}, [&](const QSqlQuery &row) {
                cards.append({row.value(0).toString(), cardOf(row.value(1))});
            });
    return cards;
}

// max() over no rows still returns one row, holding NULL, which toLongLong() turns into 0; a
// workspace without cards therefore gives 0.
qint64 CardTable::lastPlace(const QString &workspaceId)
{
    qint64 place = 0;
    m_statements.each(QStringLiteral("SELECT max(place) FROM cards WHERE workspace = ?"),
                      {workspaceId},
                      [&](const QSqlQuery &row) { place = row.value(0).toLongLong(); });
    return place;
}

QStringList CardTable::workspaces()
{
    QStringList workspaces;
    m_statements.each(QStringLiteral("SELECT DISTINCT workspace FROM cards"), {},
                      [&](const QSqlQuery &row) { workspaces.append(row.value(0).toString()); });
    return workspaces;
}

} // namespace LocalCloud
