#include "card_table.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcLocalCloud)

namespace LocalCloud {

namespace {

QString cardError(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

bool runCardStatement(QSqlDatabase &database, const QString &statement, QString *error)
{
    QSqlQuery query(database);
    if (query.exec(statement))
        return true;
    *error = cardError(query.lastError());
    return false;
}

QString statusOfCard(const QJsonObject &card)
{
    const QString status
        = card.value(QLatin1String("content")).toObject().value(QLatin1String("status")).toString();
    return status.isNull() ? QStringLiteral("") : status;
}

QJsonObject cardOf(const QVariant &value)
{
    return QJsonDocument::fromJson(value.toByteArray()).object();
}

} // namespace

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
        if (!runCardStatement(database, statement, &error))
            return error;
    }
    return std::nullopt;
}

std::optional<QString> CardTable::moveFromRows(QSqlDatabase &database)
{
    if (std::optional<QString> error = make(database))
        return error;
    // A row's key is "task/<workspace>/<id>", each segment with "%" and "/" escaped.
    const QString tail = QStringLiteral("substr(key, 6)");
    const auto decoded = [](const QString &segment) {
        return QStringLiteral("replace(replace(%1, '%2F', '/'), '%25', '%')").arg(segment);
    };
    const QString workspace
        = decoded(QStringLiteral("substr(%1, 1, instr(%1, '/') - 1)").arg(tail));
    const QString id = decoded(QStringLiteral("substr(%1, instr(%1, '/') + 1)").arg(tail));
    const QString status
        = QStringLiteral("CASE json_type(value, '$.content.status') WHEN 'text' THEN "
                         "json_extract(value, '$.content.status') ELSE '' END");
    const QString rows = QStringLiteral(
        "FROM kept WHERE area = 'tasks' AND key >= 'task/' AND key < 'task0' AND form = 0");
    QString error;
    const bool moved
        = runCardStatement(database,
                           QStringLiteral("INSERT OR REPLACE INTO cards (workspace, id, place, "
                                          "status, value) SELECT %1, %2, position, %3, value %4 "
                                          "ORDER BY position")
                               .arg(workspace, id, status, rows),
                           &error)
        && runCardStatement(database,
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
    : m_connection(std::move(connection))
{ }

bool CardTable::read(QSqlQuery &query)
{
    if (query.exec())
        return true;
    m_failedStatements = true;
    m_readFailure = cardError(query.lastError());
    qCWarning(lcLocalCloud) << "cannot read the state file's cards:" << *m_readFailure;
    return false;
}

QSqlQuery &CardTable::prepared(const QString &statement)
{
    // A statement that failed is made again: the file may read again (a table back, a lock
    // gone), where the failed statement would go on failing.
    if (std::exchange(m_failedStatements, false))
        m_queries.clear();
    auto found = m_queries.find(statement);
    if (found == m_queries.end()) {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.setForwardOnly(true);
        query.prepare(statement);
        found = m_queries.insert(statement, query);
    }
    return *found;
}

std::optional<QString> CardTable::write(const QString &workspaceId, const QString &id, qint64 place,
                                        const QJsonObject &card)
{
    QSqlQuery &row = prepared(QStringLiteral("INSERT OR REPLACE INTO cards (workspace, id, place, "
                                             "status, value) VALUES (?, ?, ?, ?, ?)"));
    row.bindValue(0, workspaceId);
    row.bindValue(1, id);
    row.bindValue(2, place);
    row.bindValue(3, statusOfCard(card));
    row.bindValue(4, QJsonDocument(card).toJson(QJsonDocument::Compact));
    if (!row.exec())
        return cardError(row.lastError());
    return std::nullopt;
}

std::optional<QString> CardTable::remove(const QString &workspaceId, const QString &id)
{
    QSqlQuery &query = prepared(QStringLiteral("DELETE FROM cards WHERE workspace = ? AND id = ?"));
    query.bindValue(0, workspaceId);
    query.bindValue(1, id);
    if (!query.exec())
        return cardError(query.lastError());
    return std::nullopt;
}

std::optional<std::pair<qint64, QJsonObject>> CardTable::at(const QString &workspaceId,
                                                            const QString &id)
{
    QSqlQuery &query
        = prepared(QStringLiteral("SELECT place, value FROM cards WHERE workspace = ? AND id = ?"));
    query.bindValue(0, workspaceId);
    query.bindValue(1, id);
    std::optional<std::pair<qint64, QJsonObject>> card;
    if (read(query) && query.next())
        card.emplace(query.value(0).toLongLong(), cardOf(query.value(1)));
    query.finish();
    return card;
}

QList<QJsonObject> CardTable::page(const QString &workspaceId, const std::optional<QString> &status,
                                   qint64 offset, int limit)
{
    QSqlQuery &query = prepared(
        status ? QStringLiteral("SELECT value FROM cards WHERE status = ? AND workspace = ? ORDER "
                                "BY place LIMIT ? OFFSET ?")
               : QStringLiteral("SELECT value FROM cards WHERE workspace = ? ORDER BY place LIMIT "
                                "? OFFSET ?"));
    int at = 0;
    if (status)
        query.bindValue(at++, *status);
    query.bindValue(at++, workspaceId);
    query.bindValue(at++, limit);
    query.bindValue(at++, offset);
    QList<QJsonObject> cards;
    if (read(query)) {
        while (query.next())
            cards.append(cardOf(query.value(0)));
    }
    query.finish();
    return cards;
}

QList<std::pair<qint64, QString>> CardTable::places(const QString &workspaceId,
                                                    const std::optional<QString> &status)
{
    QSqlQuery &query = prepared(
        status ? QStringLiteral("SELECT place, id FROM cards WHERE status = ? AND workspace = ? "
                                "ORDER BY place")
               : QStringLiteral("SELECT place, id FROM cards WHERE workspace = ? ORDER BY place"));
    int at = 0;
    if (status)
        query.bindValue(at++, *status);
    query.bindValue(at++, workspaceId);
    QList<std::pair<qint64, QString>> places;
    if (read(query)) {
        while (query.next())
            places.append({query.value(0).toLongLong(), query.value(1).toString()});
    }
    query.finish();
    return places;
}

QList<std::pair<QString, QJsonObject>> CardTable::withStatus(const QStringList &statuses)
{
    QList<std::pair<QString, QJsonObject>> cards;
    QSqlQuery &query = prepared(
        QStringLiteral("SELECT workspace, value FROM cards WHERE status = ? ORDER BY workspace, "
                       "place"));
    for (const QString &status : statuses) {
        query.bindValue(0, status);
        if (read(query)) {
            while (query.next())
                cards.append({query.value(0).toString(), cardOf(query.value(1))});
        }
        query.finish();
    }
    return cards;
}

qint64 CardTable::lastPlace(const QString &workspaceId)
{
    QSqlQuery &query = prepared(QStringLiteral("SELECT max(place) FROM cards WHERE workspace = ?"));
    query.bindValue(0, workspaceId);
    qint64 place = 0;
    if (read(query) && query.next())
        place = query.value(0).toLongLong();
    query.finish();
    return place;
}

QStringList CardTable::workspaces()
{
    QStringList workspaces;
    QSqlQuery &query = prepared(QStringLiteral("SELECT DISTINCT workspace FROM cards"));
    if (read(query)) {
        while (query.next())
            workspaces.append(query.value(0).toString());
    }
    query.finish();
    return workspaces;
}

} // namespace LocalCloud
