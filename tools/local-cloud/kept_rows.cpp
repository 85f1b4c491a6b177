/*
 * Builds the keyed rows and change lists that an area saves, and converts values to and from the
 * JSON shapes those rows hold. An area fills a KeptRows from its own containers; on the way back,
 * restoreRecord and the restored... functions rebuild them from rows whose keys decodedKey has
 * split. A restored... function gives an empty result for a value of the wrong type instead of
 * failing. The only state outside the objects is secretDigest's cache.
 */
#include "kept_rows.h"

#include <QCryptographicHash>

namespace LocalCloud {

bool KeptRows::Row::sameValue(const Row &other) const
{
    // Only the value counts: key, position and inOrder stay out of the comparison.
    if (isBytes != other.isBytes)
        return false;
    if (!isBytes)
        return object == other.object;
    if (bytes.size() != other.bytes.size())
        return false;
    return bytes.constData() == other.bytes.constData() || bytes == other.bytes;
}

void KeptRows::append(QStringList key, QJsonObject object)
{
    m_rows.append(Row {std::move(key), std::move(object), {}, false, true});
}

void KeptRows::appendBytes(QStringList key, QByteArray bytes)
{
    m_rows.append(Row {std::move(key), {}, std::move(bytes), true, true});
}

void KeptRows::put(QStringList key, QJsonObject object)
{
    m_rows.append(Row {std::move(key), std::move(object), {}, false, false});
}

void KeptRows::putBytes(QStringList key, QByteArray bytes)
{
    m_rows.append(Row {std::move(key), {}, std::move(bytes), true, false});
}

void appendRecordLists(KeptRows &rows, const QString &kind,
                       const QHash<QString, QList<QJsonObject>> &lists, const QString &idKey)
{
    for (auto list = lists.cbegin(); list != lists.cend(); ++list) {
        // The hash gives its lists in no fixed order, but one list's records are appended one
        // after another, which is the order that counts. Through toVariant() a numeric id works
        // too: 7 becomes "7", where QJsonValue::toString() would give an empty segment.
        for (const QJsonObject &record : *list)
            rows.append({kind, list.key(), record.value(idKey).toVariant().toString()}, record);
    }
}

bool restoreRecord(const KeptRows::Row &row, const QString &kind,
                   QHash<QString, QList<QJsonObject>> &lists)
{
    // False means the row is of another kind. Records are appended as they come, so rows must be
    // passed in their saved order.
    if (row.segment(0) != kind)
        return false;
    lists[row.segment(1)].append(row.object);
    return true;
}

QString encodedKey(const QStringList &segments)
{
    QStringList escaped;
    escaped.reserve(segments.size());
    // "%" goes first, or the "%" of a fresh "%2F" would be escaped again: "a/b%" becomes
    // "a%2Fb%25".
    for (QString segment : segments)
        escaped.append(
            segment.replace(u'%', QStringLiteral("%25")).replace(u'/', QStringLiteral("%2F")));
    return escaped.join(u'/');
}

QStringList decodedKey(const QString &key)
{
    QStringList segments = key.split(u'/');
    // The reverse order of encodedKey: a segment "%2F" is stored as "%252F", and undoing "%25"
    // first would end in "/".
    for (QString &segment : segments)
        segment.replace(QStringLiteral("%2F"), QStringLiteral("/"))
            .replace(QStringLiteral("%25"), QStringLiteral("%"));
    return segments;
}

void KeptChanges::write(const KeptRows::Row &row, std::optional<qint64> position)
{
    m_changes.append(Change {row, position, false});
}

void KeptChanges::remove(const QStringList &key)
{
    KeptRows::Row row;
    row.key = key;
    m_changes.append(Change {std::move(row), std::nullopt, true});
}

QString secretDigest(const QString &secret)
{
    // Every request's token is digested to be looked up, and a client sends the same one each
    // time: the last one's digest is kept (per thread, as the stand-in's state is its thread's).
    thread_local QString lastSecret;
    thread_local QString lastDigest;
    // An empty secret is hashed each time, as lastSecret starts out empty and would match before
    // any digest was made.
    if (secret.isEmpty() || secret != lastSecret) {
        lastDigest = QString::fromLatin1(
            QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
        lastSecret = secret;
    }
    return lastDigest;
}

QJsonValue keptTime(const QDateTime &moment)
{
    return moment.isValid() ? QJsonValue(moment.toMSecsSinceEpoch()) : QJsonValue(QJsonValue::Null);
}

QDateTime restoredTime(const QJsonValue &value)
{
    if (!value.isDouble())
        return {};
    // Only the instant is kept, so a time saved in another zone comes back in UTC.
    return QDateTime::fromMSecsSinceEpoch(value.toInteger(), Qt::UTC);
}

QJsonValue keptText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> restoredText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QStringList restoredStrings(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &item : value.toArray())
        strings.append(item.toString());
    return strings;
}

QList<QJsonObject> restoredObjects(const QJsonValue &value)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &item : value.toArray())
        objects.append(item.toObject());
    return objects;
}

QJsonArray keptObjects(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const QJsonObject &object : objects)
        array.append(object);
    return array;
}

} // namespace LocalCloud
