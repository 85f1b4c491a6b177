#pragma once

#include "kept_rows.h"
#include "table_statements.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSqlQuery;

namespace LocalCloud {

// The state file's table of kept rows (every area's but the events' and the cards'), read by
// key or a few rows at a time for an area that reads what was saved of it when asked rather
// than whole at the start. Rows are found by their key (the table's primary key) and, within such
// an area, by their place and by their keys as text (indexes of that area's rows alone, made when
// the file is opened: an index of every row would be read and checked at every start). Writes go
// through the file's saves. Main thread, on the file's connection; a read that fails is answered as
// none and noted for `takeReadFailure`.
class KeptTable
{
public:
    explicit KeptTable(QString connection);
    // The row forms of the "form" column.
    static constexpr int jsonForm = 0;
    static constexpr int bytesForm = 1;

    // The row under `key`, none when there is none.
    std::optional<KeptRows::Row> row(const QString &area, const QStringList &key);
    // The rows whose key starts with the segments `prefix` (none: every row of the area), in
    // their order, the first `limit` of them (negative: all); of an area with `indexes`.
    void under(const QString &area, const QStringList &prefix, qsizetype limit,
               const std::function<void(KeptRows::Row row)> &each);
    // The rows of `kind` under `scope` whose last segment is at least `from`, in that segment's
    // order (as text, not as the file escapes it), the first `limit` of them; through the
    // area's index by key (`indexes`).
    void inKeyOrder(const QString &area, const QString &kind, const QString &scope,
                    const QString &from, qsizetype limit,
                    const std::function<void(KeptRows::Row row)> &each);
    // The rows of `kind` under `scope` in their list's order (their places), from the
    // `offset`th on, the first `limit` of them (negative: all); through the area's index by list
    // (`listIndexes`).
    void inList(const QString &area, const QString &kind, const QString &scope, qsizetype offset,
                qsizetype limit, const std::function<void(KeptRows::Row row)> &each);
    // How many rows that list holds.
    qsizetype countInList(const QString &area, const QString &kind, const QString &scope);
    // The rows of that list whose JSON value's top-level `member` (one of those the area's
    // indexes name) is `value`, in the list's order.
    void withMember(const QString &area, const QString &kind, const QString &scope,
                    const QString &member, const QString &value,
                    const std::function<void(KeptRows::Row row)> &each);
    // How many rows are under `prefix`.
    qsizetype countUnder(const QString &area, const QStringList &prefix);
    std::optional<QString> takeReadFailure() { return m_statements.takeReadFailure(); }

    // The row a query of (key, position, form, value) is on, or why it cannot be read.
    static std::optional<KeptRows::Row> rowAt(const QSqlQuery &query, const QString &area,
                                              QString *refusal);
    // The indexes of an area's rows by place and, `byKey`, by their keys as text, made when
    // missing (a file of an earlier build of this format reads as before with them).
    static std::optional<QString> indexes(QSqlDatabase &database, const QString &area, bool byKey);
    // The indexes of an area read a list at a time: its rows by their list ({kind, scope}) and
    // place, and those holding each of `members` of their values by its value, made when
    // missing.
    static std::optional<QString> listIndexes(QSqlDatabase &database, const QString &area,
                                              const QStringList &members);
    // The last place of such an area's rows (0: none), or the error.
    static std::optional<qint64> lastPosition(QSqlDatabase &database, const QString &area,
                                              QString *error);

private:
    TableStatements m_statements;
};

} // namespace LocalCloud
