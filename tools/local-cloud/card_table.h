#pragma once

#include "table_statements.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QSqlDatabase;

namespace LocalCloud {

// The state file's task cards, a row each, read by the board a card or a page at a time:
// indexed by workspace and id, by the board's order (each card's place, given when it is made),
// and by status in that order, so a page of the board or of one status costs what it reads and
// nothing of it is held in memory. Written by the state file inside its save's transaction;
// made by `make` in a new file and by `moveFromRows` when a file of the older layout (every
// card a row of the "tasks" area) is opened.
class CardTable
{
public:
    // The table and its indexes, when missing (inside the caller's transaction).
    static std::optional<QString> make(QSqlDatabase &database);
    // The cards an older file kept as rows of the "tasks" area move into the table, and out of
    // those rows (inside the caller's transaction).
    static std::optional<QString> moveFromRows(QSqlDatabase &database);
    // Whether a key of the "tasks" area is a card's row ({task, workspace, id}), which the table
    // keeps, rather than a row of the area's own.
    static bool isCardKey(const QStringList &key);

    explicit CardTable(QString connection);
    CardTable(const CardTable &) = delete;
    CardTable &operator=(const CardTable &) = delete;

    // Inside the save's transaction; the error when it failed.
    std::optional<QString> write(const QString &workspaceId, const QString &id, qint64 place,
                                 const QJsonObject &card);
    std::optional<QString> remove(const QString &workspaceId, const QString &id);

    // A card and its place.
    std::optional<std::pair<qint64, QJsonObject>> at(const QString &workspaceId, const QString &id);
    // Up to `limit` cards (of that status) in the board's order, from the `offset`th on.
    QList<QJsonObject> page(const QString &workspaceId, const std::optional<QString> &status,
                            qint64 offset, int limit);
    // The place and id of each card (of that status), in the board's order, without the cards.
    QList<std::pair<qint64, QString>> places(const QString &workspaceId,
                                             const std::optional<QString> &status);
    // Every card of these statuses, with its workspace (the board's own indexes at a start).
    QList<std::pair<QString, QJsonObject>> withStatus(const QStringList &statuses);
    qint64 lastPlace(const QString &workspaceId);
    QStringList workspaces();

    // The last read the file could not give since this was last asked, and why: its reader was
    // answered as if nothing were there, so the request it served is not answered.
    std::optional<QString> takeReadFailure() { return m_statements.takeReadFailure(); }

private:
    TableStatements m_statements;
};

} // namespace LocalCloud
