/*
 * Runs the SQL of one table and remembers when a read failed. each() takes a cached query from
 * prepared(), binds its values and executes it through read(). A failure there leaves a text for
 * takeReadFailure() and a flag that makes the next prepared() start from an empty cache. run()
 * shares none of that state and reports its error to the caller.
 */
#include "table_statements.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>

Q_DECLARE_LOGGING_CATEGORY(lcLocalCloud)

namespace LocalCloud {

TableStatements::TableStatements(QString connection, QString what)
    : m_connection(std::move(connection))
    , m_what(std::move(what))
{ }

QSqlQuery &TableStatements::prepared(const QString &statement)
{
    // Clearing drops the whole cache, not just the statement that failed, so a reference from an
    // earlier call must not be used after this one.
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

bool TableStatements::read(QSqlQuery &query)
{
    if (query.exec())
        return true;
    m_failedStatements = true;
    m_readFailure = errorText(query.lastError());
    qCWarning(lcLocalCloud).noquote()
        << "cannot read the state file's" << m_what + QLatin1Char(':') << *m_readFailure;
    return false;
}

void TableStatements::each(const QString &statement, const QVariantList &values,
                           const std::function<void(const QSqlQuery &row)> &row)
{
    QSqlQuery &query = prepared(statement);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (read(query)) {
        while (query.next())
            row(query);
    }
    // Ends the result set, after a failed read too, so the cached statement does not hold the read
    // open until its next use.
    query.finish();
}

QString TableStatements::errorText(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

bool TableStatements::run(QSqlDatabase &database, const QString &statement, QString *error)
{
    QSqlQuery query(database);
    if (query.exec(statement))
        return true;
    *error = errorText(query.lastError());
    return false;
}

} // namespace LocalCloud
