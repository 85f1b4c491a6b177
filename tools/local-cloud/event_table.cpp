/*
 * Keeps events as rows of an SQLite table, with the members readers filter on copied into indexed
 * columns beside the JSON, and a second table with a row for each agent an event mentions. `make`
 * creates both and `moveFromRows` also fills them from the `kept` table; the reads and writes need
 * these tables to exist. `write` and `remove` change both tables together, which `page` relies on
 * when it filters by mention. `EventFilter::matches` puts the same question to an event in memory,
 * so it and the SQL in `page` must change together.
 */
#include "event_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>

#include <utility>

namespace LocalCloud {

namespace {

// Gives a null string for a missing or non-text member. Qt compares that equal to "", so `matches`
// treats both as none.
QString eventText(const QJsonObject &event, QLatin1String key)
{
    return event.value(key).toString();
}

// The same for a column, which holds "" rather than NULL for none.
QString columnText(const QJsonObject &event, QLatin1String key)
{
    // A null QString is bound as SQL NULL, which the NOT NULL columns refuse. Storing "" also lets
    // `page` find events without a subject or parent by comparing with ''.
    const QString text = eventText(event, key);
    return text.isNull() ? QStringLiteral("") : text;
}

// The agents an event mentions, each once.
QStringList mentionsOf(const QJsonObject &event)
{
    QStringList agents;
    for (const QJsonValue &agent : event.value(QLatin1String("payload"))
                                       .toObject()
                                       .value(QLatin1String("mentions"))
                                       .toArray()) {
        if (agent.isString() && !agents.contains(agent.toString()))
            agents.append(agent.toString());
    }
    return agents;
}

// A text member of an event as the log's filters read it ("" when missing or not text).
QString textColumn(const char *member)
{
    // Must agree with `columnText`: an id that is the number 5 gives '', where json_extract alone
    // would give 5. The member's name becomes part of the SQL text, so pass fixed names only.
    return QStringLiteral("CASE json_type(value, '$.%1') WHEN 'text' THEN json_extract(value, "
                          "'$.%1') ELSE '' END")
        .arg(QLatin1String(member));
}

} // namespace

bool EventFilter::matches(const QJsonObject &event) const
{
    const QString subjectOf = eventText(event, QLatin1String("subject_object_id"));
    const QString parentOf = eventText(event, QLatin1String("parent_id"));
    if (subject && subjectOf != *subject)
        return false;
    if (unscoped && !subjectOf.isEmpty())
        return false;
    if (topic && eventText(event, QLatin1String("topic")) != *topic)
        return false;
    if (parent) {
        // The root is known by its id, not by its parent: with parent "p1" and withParent set,
        // event "p1" passes along with its replies.
        const bool isRoot = withParent && eventText(event, QLatin1String("id")) == *parent;
        if (parentOf != *parent && !isRoot)
            return false;
    }
    if (roots && !parentOf.isEmpty())
        return false;
    if (mentioned && !mentionsOf(event).contains(*mentioned))
        return false;
    return true;
}

// Returns none on success, else the text of the first error. IF NOT EXISTS lets it run on a file
// that already has the tables. The unique index on workspace and seq is what makes `write` replace
// a row instead of adding a second one. The other indexes on events end in seq, so rows that share
// the columns before it come out in seq order without a sort.
std::optional<QString> EventTable::make(QSqlDatabase &database)
{
    QString error;
    for (const QString &statement : {
             QStringLiteral("CREATE TABLE IF NOT EXISTS events (workspace TEXT NOT NULL, seq "
                            "INTEGER NOT NULL, id TEXT NOT NULL, topic TEXT NOT NULL, subject TEXT "
                            "NOT NULL, parent TEXT NOT NULL, value BLOB NOT NULL)"),
             QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS events_seq ON events (workspace, "
                            "seq)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS events_id ON events (workspace, id, seq)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS events_subject ON events (workspace, "
                            "subject, seq)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS events_parent ON events (workspace, "
                            "parent, seq)"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS events_topic ON events (workspace, topic, "
                            "seq)"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS event_mentions (workspace TEXT NOT NULL, "
                            "agent TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (workspace, "
                            "agent, seq)) WITHOUT ROWID"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS event_mentions_seq ON event_mentions "
                            "(workspace, seq)"),
         }) {
        if (!TableStatements::run(database, statement, &error))
            return error;
    }
    return std::nullopt;
}

// Copies first and deletes last, each step only if the one before succeeded, so a failed copy
// doesn't go on to delete the `kept` rows. The key range stands for the prefix "event/", as "0"
// comes right after "/" in ASCII.
std::optional<QString> EventTable::moveFromRows(QSqlDatabase &database)
{
    if (std::optional<QString> error = make(database))
        return error;
    // A row's key is "event/<workspace>/<seq>", its workspace with "%" and "/" escaped.
    const QString rows = QStringLiteral(
        "FROM kept WHERE area = 'events' AND key >= 'event/' AND key < 'event0' AND form = 0");
    // SQL counts characters from 1 and "event/" has six: "event/a%2Fb/12" leaves "a%2Fb/12", which
    // gives workspace "a/b" and seq 12.
    const QString tail = QStringLiteral("substr(key, 7)");
    // "%2F" is undone before "%25". A workspace "a%2Fb" has the key part "a%252Fb", which the
    // other order would turn into "a/b".
    const QString workspace
        = QStringLiteral("replace(replace(substr(%1, 1, instr(%1, '/') - 1), '%2F', '/'), "
                         "'%25', '%')")
              .arg(tail);
    const QString seq = QStringLiteral("CAST(substr(%1, instr(%1, '/') + 1) AS INTEGER)").arg(tail);
    QString error;
    // One arg() call with several arguments fills the places in a single pass; chained calls would
    // take the '%2F' inside `workspace` for the place %2. Mentions are read from an array only, as
    // in `mentionsOf`, because json_each also gives a row for a lone text. OR IGNORE passes over
    // an agent named twice.
    const bool moved
        = TableStatements::run(
              database,
              QStringLiteral("INSERT OR REPLACE INTO events (workspace, seq, id, topic, subject, "
                             "parent, value) SELECT %1, %2, %3, %4, %5, %6, value %7")
                  .arg(workspace, seq, textColumn("id"), textColumn("topic"),
                       textColumn("subject_object_id"), textColumn("parent_id"), rows),
              &error)
        && TableStatements::run(
              database,
              QStringLiteral("INSERT OR IGNORE INTO event_mentions (workspace, agent, seq) "
                             "SELECT events.workspace, mention.value, events.seq FROM events, "
                             "json_each(events.value, '$.payload.mentions') AS mention WHERE "
                             "json_type(events.value, '$.payload.mentions') = 'array' AND "
                             "mention.type = 'text'"),
              &error)
        && TableStatements::run(
              database,
              QStringLiteral("DELETE FROM kept WHERE area = 'events' AND key >= 'event/' AND key "
                             "< 'event0'"),
              &error);
    if (!moved)
        return error;
    return std::nullopt;
}

bool EventTable::isEventKey(const QStringList &key)
{
    return key.size() == 3 && key.first() == QLatin1String("event");
}

EventTable::EventTable(QString connection)
    : m_statements(std::move(connection), QStringLiteral("events"))
{ }

// Takes the place of any row with the same workspace and seq, then writes the mentions anew. It
// stops at the first error and opens no transaction itself, so it doesn't undo the statements that
// ran before the error.
std::optional<QString> EventTable::write(const QString &workspaceId, qint64 seq,
                                         const QJsonObject &event)
{
    QSqlQuery &row = m_statements.prepared(QStringLiteral(
        "INSERT OR REPLACE INTO events (workspace, seq, id, topic, subject, parent, value) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    row.bindValue(0, workspaceId);
    row.bindValue(1, seq);
    row.bindValue(2, columnText(event, QLatin1String("id")));
    row.bindValue(3, columnText(event, QLatin1String("topic")));
    row.bindValue(4, columnText(event, QLatin1String("subject_object_id")));
    row.bindValue(5, columnText(event, QLatin1String("parent_id")));
    row.bindValue(6, QJsonDocument(event).toJson(QJsonDocument::Compact));
    if (!row.exec())
        return TableStatements::errorText(row.lastError());
    // An event written again may mention fewer agents than before; without this delete, `page`
    // would still find it for those it no longer names.
    QSqlQuery &forget = m_statements.prepared(
        QStringLiteral("DELETE FROM event_mentions WHERE workspace = ? AND seq = ?"));
    forget.bindValue(0, workspaceId);
    forget.bindValue(1, seq);
    if (!forget.exec())
        return TableStatements::errorText(forget.lastError());
    QSqlQuery &mention = m_statements.prepared(QStringLiteral(
        "INSERT OR IGNORE INTO event_mentions (workspace, agent, seq) VALUES (?, ?, ?)"));
    for (const QString &agent : mentionsOf(event)) {
        mention.bindValue(0, workspaceId);
        mention.bindValue(1, agent);
        mention.bindValue(2, seq);
        if (!mention.exec())
            return TableStatements::errorText(mention.lastError());
    }
    return std::nullopt;
}

// The schema doesn't tie the two tables together, so both deletes are needed. A seq that isn't
// there is no error.
std::optional<QString> EventTable::remove(const QString &workspaceId, qint64 seq)
{
    for (const QString &statement :
         {QStringLiteral("DELETE FROM events WHERE workspace = ? AND seq = ?"),
          QStringLiteral("DELETE FROM event_mentions WHERE workspace = ? AND seq = ?")}) {
        QSqlQuery &query = m_statements.prepared(statement);
        query.bindValue(0, workspaceId);
        query.bindValue(1, seq);
        if (!query.exec())
            return TableStatements::errorText(query.lastError());
    }
    return std::nullopt;
}

// Gives at most `limit` rows, nearest to `from` first: with seqs 1 to 5, going back from 4 with a
// limit of 2 gives 4, then 3. The "?" places are filled by position, so `values` must grow in the
// order of the statement's text.
QList<std::pair<qint64, QByteArray>> EventTable::page(const QString &workspaceId,
                                                      const EventFilter &filter, qint64 from,
                                                      bool forward, int limit)
{
    // The rows are read in seq order from the narrowest index the filter names, which drives
    // the read: a thread's seqs, a mentioned agent's, or the events' own (each index ends in
    // seq). The rest is checked on each row read.
    const QString range = forward ? QStringLiteral(">= ?") : QStringLiteral("<= ?");
    QString statement;
    QVariantList values;
    QString order;
    // Replies are found by parent and the root by id, and UNION drops a seq found both ways. The
    // range is repeated outside because the part that finds the root lacks it. CROSS JOIN keeps
    // SQLite from reordering the two sides, so the thread's seqs drive the read.
    if (filter.parent && filter.withParent) {
        statement
            = QStringLiteral(
                  "SELECT e.seq, e.value FROM (SELECT seq FROM events WHERE workspace = ? AND "
                  "parent = ? AND seq %1 UNION SELECT seq FROM events WHERE workspace = ? "
                  "AND id = ?) AS t CROSS JOIN events AS e ON e.workspace = ? AND e.seq = "
                  "t.seq WHERE t.seq %1")
                  .arg(range);
        values << workspaceId << *filter.parent << from << workspaceId << *filter.parent
               << workspaceId << from;
        order = QStringLiteral("t.seq");
    } else if (filter.mentioned) {
        statement = QStringLiteral(
                        "SELECT e.seq, e.value FROM event_mentions AS m CROSS JOIN events AS e "
                        "ON e.workspace = m.workspace AND e.seq = m.seq WHERE "
                        "m.workspace = ? AND m.agent = ? AND m.seq %1")
                        .arg(range);
        values << workspaceId << *filter.mentioned << from;
        order = QStringLiteral("m.seq");
    } else {
        statement
            = QStringLiteral("SELECT e.seq, e.value FROM events AS e WHERE e.workspace = ? AND "
                             "e.seq %1")
                  .arg(range);
        values << workspaceId << from;
        order = QStringLiteral("e.seq");
    }
    if (filter.subject) {
        statement += QStringLiteral(" AND e.subject = ?");
        values.append(*filter.subject);
    }
    if (filter.unscoped)
        statement += QStringLiteral(" AND e.subject = ''");
    if (filter.topic) {
        statement += QStringLiteral(" AND e.topic = ?");
        values.append(*filter.topic);
    }
    // With withParent the first branch has already picked the thread; this test would then drop
    // the root, whose parent is a different one.
    if (filter.parent && !filter.withParent) {
        statement += QStringLiteral(" AND e.parent = ?");
        values.append(*filter.parent);
    }
    if (filter.roots)
        statement += QStringLiteral(" AND e.parent = ''");
    // When a thread with its root and a mention are both asked for, the thread branch is taken, so
    // the mention still has to be checked on each row.
    if (filter.mentioned && filter.parent && filter.withParent) {
        statement += QStringLiteral(" AND EXISTS (SELECT 1 FROM event_mentions WHERE workspace = "
                                    "e.workspace AND agent = ? AND seq = e.seq)");
        values.append(*filter.mentioned);
    }
    statement += QStringLiteral(" ORDER BY %1 %2 LIMIT ?")
                     .arg(order, forward ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    values << limit;
    QList<std::pair<qint64, QByteArray>> events;
    m_statements.each(statement, values, [&](const QSqlQuery &row) {
        events.append({row.value(0).toLongLong(), row.value(1).toByteArray()});
    });
    return events;
}

// None when there is no such row; a value that doesn't parse as a JSON object gives an empty
// object instead.
std::optional<QJsonObject> EventTable::at(const QString &workspaceId, qint64 seq)
{
    std::optional<QJsonObject> event;
    m_statements.each(QStringLiteral("SELECT value FROM events WHERE workspace = ? AND seq = ?"),
                      {workspaceId, seq}, [&](const QSqlQuery &row) {
                          event = QJsonDocument::fromJson(row.value(0).toByteArray()).object();
                      });
    return event;
}

// The index on ids isn't unique, so the lowest seq is taken if an id occurs twice.
std::optional<qint64> EventTable::seqOf(const QString &workspaceId, const QString &id)
{
    std::optional<qint64> seq;
    m_statements.each(QStringLiteral("SELECT seq FROM events WHERE workspace = ? AND id = ? ORDER "
                                     "BY seq LIMIT 1"),
                      {workspaceId, id},
                      [&](const QSqlQuery &row) { seq = row.value(0).toLongLong(); });
    return seq;
}

// max() over no rows still gives one row, holding NULL, which toLongLong turns into 0; so 0 means
// the workspace has no stored events.
qint64 EventTable::lastSeq(const QString &workspaceId)
{
    qint64 seq = 0;
    m_statements.each(QStringLiteral("SELECT max(seq) FROM events WHERE workspace = ?"),
                      {workspaceId},
                      [&](const QSqlQuery &row) { seq = row.value(0).toLongLong(); });
    return seq;
}

QList<qint64> EventTable::seqsAbout(const QString &workspaceId, const QSet<QString> &subjects)
{
    QList<qint64> seqs;
    for (const QString &subject : subjects)
        m_statements.each(
            QStringLiteral(
                "SELECT seq FROM events WHERE workspace = ? AND subject = ? ORDER BY seq"),
            {workspaceId, subject},
            [&](const QSqlQuery &row) { seqs.append(row.value(0).toLongLong()); });
    // Each query is sorted only within its subject, and a QSet has no fixed order: A at 2 and 7
    // and B at 3 may arrive as 2, 7, 3. A row has one subject, so no seq comes twice.
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

QList<qint64> EventTable::seqs(const QString &workspaceId)
{
    QList<qint64> seqs;
    m_statements.each(QStringLiteral("SELECT seq FROM events WHERE workspace = ? ORDER BY seq"),
                      {workspaceId},
                      [&](const QSqlQuery &row) { seqs.append(row.value(0).toLongLong()); });
    return seqs;
}

// Lists a workspace only while it has a stored event, and in no promised order.
QStringList EventTable::workspaces()
{
    QStringList workspaces;
    m_statements.each(QStringLiteral("SELECT DISTINCT workspace FROM events"), {},
                      [&](const QSqlQuery &row) { workspaces.append(row.value(0).toString()); });
    return workspaces;
}

} // namespace LocalCloud
