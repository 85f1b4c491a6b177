#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace LocalCloud {

// One area's state as the state file keeps it: rows under keys of a few text segments (what
// the row is, its scope such as the workspace, and its own id), each a JSON object or bytes as
// they are. An area lists its rows from what it holds and restores itself from the rows read
// back, taking its scope from the key and everything else from the value. Rows appended in a
// list come back in their order within that list (the key without its last segment); rows put
// come back in no particular order.
class KeptRows
{
public:
    struct Row
    {
        QStringList key;
        QJsonObject object;
        QByteArray bytes;
        bool isBytes = false;
        bool inOrder = false;
        // Where the file keeps it (set on rows read back).
        qint64 position = 0;

        // The key segment at `index`, empty past the last.
        QString segment(qsizetype index) const { return key.value(index); }
        // Whether the row holds what `other` holds; rows whose values share their data compare
        // at once.
        bool sameValue(const Row &other) const;
    };

    void append(QStringList key, QJsonObject object);
    void appendBytes(QStringList key, QByteArray bytes);
    void put(QStringList key, QJsonObject object);
    void putBytes(QStringList key, QByteArray bytes);
    // A row read back from the file.
    void addRead(Row row) { m_rows.append(std::move(row)); }

    const QList<Row> &rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    QList<Row> m_rows;
};

// Per-scope lists of records (by workspace, say) as rows {kind, scope, the record's `idKey`} in
// list order, and back: what a row of that kind restores.
void appendRecordLists(KeptRows &rows, const QString &kind,
                       const QHash<QString, QList<QJsonObject>> &lists,
                       const QString &idKey = QStringLiteral("id"));
bool restoreRecord(const KeptRows::Row &row, const QString &kind,
                   QHash<QString, QList<QJsonObject>> &lists);

// The rows {kind, key} of a hash's entries (each value's row made by `row`), or of the one
// `prefix` names ({kind, key}); and those of a set's members, with no value.
template<typename Value, typename Row>
void keepEntries(KeptRows &rows, const QString &kind, const QHash<QString, Value> &entries,
                 const QStringList &prefix, Row row)
{
    if (prefix.size() > 1) {
        if (const auto found = entries.constFind(prefix[1]); found != entries.cend())
            rows.put({kind, found.key()}, row(*found));
        return;
    }
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        rows.put({kind, it.key()}, row(*it));
}
inline void keepMembers(KeptRows &rows, const QString &kind, const QSet<QString> &members,
                        const QStringList &prefix)
{
    if (prefix.size() > 1) {
        if (members.contains(prefix[1]))
            rows.put({kind, prefix[1]}, {});
        return;
    }
    for (const QString &member : members)
        rows.put({kind, member}, {});
}

// A key as the file stores it: the segments joined by "/", each with "%" and "/" escaped.
QString encodedKey(const QStringList &segments);
QStringList decodedKey(const QString &key);

// What changed in one area since it was last written: rows to write (at a place in the area's
// order, or where a row already written stays and a new one goes last) and keys to forget.
class KeptChanges
{
public:
    struct Change
    {
        KeptRows::Row row; // for a removal, only its key
        std::optional<qint64> position;
        bool removed = false;
    };

    void write(const KeptRows::Row &row, std::optional<qint64> position = std::nullopt);
    void remove(const QStringList &key);
    const QList<Change> &changes() const { return m_changes; }
    bool isEmpty() const { return m_changes.isEmpty(); }

private:
    QList<Change> m_changes;
};

// A secret's SHA-256 in hexadecimal: what the stand-in keeps of a token, key or URL secret to
// check one against, so that the state file never holds a secret in clear.
QString secretDigest(const QString &secret);

// The shapes rows use for values JSON lacks.
QJsonValue keptTime(const QDateTime &moment); // milliseconds since 1970, null when invalid
QDateTime restoredTime(const QJsonValue &value);
QJsonValue keptText(const std::optional<QString> &text); // null when none
std::optional<QString> restoredText(const QJsonValue &value);
QStringList restoredStrings(const QJsonValue &value);
QList<QJsonObject> restoredObjects(const QJsonValue &value);
QJsonArray keptObjects(const QList<QJsonObject> &objects);

} // namespace LocalCloud
