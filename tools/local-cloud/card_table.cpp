#include "card_table.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>

#include <utility>

namespace LocalCloud {

namespace {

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
        if (!TableStatements::run(database, statement, &error))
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

std::optional<std::pair<qint64, QJsonObject>> CardTable::at(const QString &workspaceId,
                                                            const QString &id)
{
    QSqlQuery &query = m_statements.prepared(
        QStringLiteral("SELECT place, value FROM cards WHERE workspace = ? AND id = ?"));
    query.bindValue(0, workspaceId);
    query.bindValue(1, id);
    std::optional<std::pair<qint64, QJsonObject>> card;
    if (m_statements.read(query) && query.next())
        card.emplace(query.value(0).toLongLong(), cardOf(query.value(1)));
    query.finish();
    return card;
}

QList<QJsonObject> CardTable::page(const QString &workspaceId, const std::optional<QString> &status,
                                   qint64 offset, int limit)
{
    QSqlQuery &query = m_statements.prepared(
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
    if (m_statements.read(query)) {
        while (query.next())
            cards.append(cardOf(query.value(0)));
    }
    query.finish();
    return cards;
}

QList<std::pair<qint64, QString>> CardTable::places(const QString &workspaceId,
                                                    const std::optional<QString> &status)
{
    QSqlQuery &query = m_statements.prepared(
        status ? QStringLiteral("SELECT place, id FROM cards WHERE status = ? AND workspace = ? "
                                "ORDER BY place")
               : QStringLiteral("SELECT place, id FROM cards WHERE workspace = ? ORDER BY place"));
    int at = 0;
    if (status)
        query.bindValue(at++, *status);
    query.bindValue(at++, workspaceId);
    QList<std::pair<qint64, QString>> places;
    if (m_statements.read(query)) {
        while (query.next())
            places.append({query.value(0).toLongLong(), query.value(1).toString()});
    }
    query.finish();
    return places;
}

QList<std::pair<QString, QJsonObject>> CardTable::withStatus(const QStringList &statuses)
{
    QList<std::pair<QString, QJsonObject>> cards;
    QSqlQuery &query = m_statements.prepared(
        QStringLiteral("SELECT workspace, value FROM cards WHERE status = ? ORDER BY workspace, "
                       "place"));
    for (const QString &status : statuses) {
        query.bindValue(0, status);
        if (m_statements.read(query)) {
            while (query.next())
                cards.append({query.value(0).toString(), cardOf(query.value(1))});
        }
        query.finish();
    }
    return cards;
}

qint64 CardTable::lastPlace(const QString &workspaceId)
{
    QSqlQuery &query
        = m_statements.prepared(QStringLiteral("SELECT max(place) FROM cards WHERE workspace = ?"));
    query.bindValue(0, workspaceId);
    qint64 place = 0;
    if (m_statements.read(query) && query.next())
        place = query.value(0).toLongLong();
    query.finish();
    return place;
}

QStringList CardTable::workspaces()
{
    QStringList workspaces;
    QSqlQuery &query
        = m_statements.prepared(QStringLiteral("SELECT DISTINCT workspace FROM cards"));
    if (m_statements.read(query)) {
        while (query.next())
            workspaces.append(query.value(0).toString());
    }
    query.finish();
    return workspaces;
}

} // namespace LocalCloud
