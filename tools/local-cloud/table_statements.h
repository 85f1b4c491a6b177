#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <utility>

class QSqlDatabase;
class QSqlError;

namespace LocalCloud {

// The prepared statements of one table of the state file, read on its connection, and the last
// read the file could not give. A reader of a failed read is answered as if nothing were there,
// so whoever served a request with it must not answer it (`takeReadFailure`). Main thread.
class TableStatements
{
public:
    // `what` names the table's rows in the warning of a failed read ("events").
    TableStatements(QString connection, QString what);

    // The statement, prepared once. One that failed is made again: the file may read again (a
    // table back, a lock gone), where the failed statement would go on failing.
    QSqlQuery &prepared(const QString &statement);
    // Runs a read; false, and a warning, when the file cannot give it.
    bool read(QSqlQuery &query);
    // Reads `statement` with `values` bound in their order, handing each row to `row`; none
    // when the read failed (as `read`).
    void each(const QString &statement, const QVariantList &values,
              const std::function<void(const QSqlQuery &row)> &row);
    // The last read that failed since this was last asked, and why.
    std::optional<QString> takeReadFailure() { return std::exchange(m_readFailure, std::nullopt); }

    // SQLite's own words for a failure, else Qt's.
    static QString errorText(const QSqlError &error);
    // Runs one statement on `database`; false, with its error, when it failed.
    static bool run(QSqlDatabase &database, const QString &statement, QString *error);

private:
    QString m_connection;
    QString m_what;
    QHash<QString, QSqlQuery> m_queries;
    std::optional<QString> m_readFailure;
    bool m_failedStatements = false;
};

} // namespace LocalCloud
