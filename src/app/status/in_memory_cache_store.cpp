/*
 * Keeps envelopes in a hash table and mirrors the whole table to a JSON file. Lookups and changes
 * take the lock and load the file if that has not happened yet, so a change lands on top of what
 * was saved. A change then releases the lock and calls persist(), which takes it again to copy the
 * table and writes that copy with the lock free. On the way in, one malformed element makes the
 * whole file count as unreadable.
 */
#include "in_memory_cache_store.h"

#include "foundation/seconds_since_2001.h"
#include "foundation/snapshot_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <cmath>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

QString lengthPrefixed(const QString &part)
{
    // The length is what keeps parts apart: "a|b" becomes "3:a|b", and an empty part still shows
    // as "0:".
    return QString::number(part.toUtf8().size()) + QLatin1Char(':') + part;
}

// Tells an absent or non-string field (none) from an empty string, which counts as present.
std::optional<QString> stringField(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<StoredEnvelope> decodeEnvelope(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue version = object.value(QStringLiteral("schemaVersion"));
    const QJsonValue refreshed = object.value(QStringLiteral("refreshedAt"));
    if (!version.isDouble() || !refreshed.isDouble())
        return std::nullopt;
    const double versionNumber = version.toDouble();
    // JSON numbers arrive as doubles: 1.0 passes and 1.5 is refused. The bound keeps the later
    // cast to int within range.
    if (versionNumber != std::trunc(versionNumber) || std::abs(versionNumber) > 1e9)
        return std::nullopt;
    const auto userId = stringField(object, QStringLiteral("userId"));
    const auto workspaceId = stringField(object, QStringLiteral("workspaceId"));
    const auto namespaceName = stringField(object, QStringLiteral("namespace"));
    const auto key = stringField(object, QStringLiteral("key"));
    const auto payload = stringField(object, QStringLiteral("payload"));
    if (!userId || !workspaceId || !namespaceName || !key || !payload)
        return std::nullopt;
    // Without the abort flag Qt skips characters that are not Base64 and would return an altered
    // payload instead of an error.
    const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
        payload->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    const double seconds = refreshed.toDouble();
    if (!std::isfinite(seconds))
        return std::nullopt;
    return StoredEnvelope {int(versionNumber),
                           *userId,
                           *workspaceId,
                           *namespaceName,
                           *key,
                           *bytes,
                           dateFromSecondsSince2001(seconds)};
}

// Writes the envelope's own schema version, not the current one, so an envelope stored with
// another version reaches the file but is passed over by the next load. The field names must match
// those in decodeEnvelope().
QJsonObject encodeEnvelope(const StoredEnvelope &envelope)
{
    const double seconds = secondsSince2001(envelope.refreshedAt);
    return {{QStringLiteral("schemaVersion"), envelope.schemaVersion},
            {QStringLiteral("userId"), envelope.userId},
            {QStringLiteral("workspaceId"), envelope.workspaceId},
            {QStringLiteral("namespace"), envelope.namespaceName},
            {QStringLiteral("key"), envelope.key},
            {QStringLiteral("payload"), QString::fromLatin1(envelope.payload.toBase64())},
            {QStringLiteral("refreshedAt"), seconds}};
}

} // namespace

QString StoredEnvelope::entryKey(const QString &userId, const QString &workspaceId,
                                 const QString &namespaceName, const QString &key)
{
    return lengthPrefixed(userId) + QLatin1Char('|') + lengthPrefixed(workspaceId)
        + QLatin1Char('|') + lengthPrefixed(namespaceName) + QLatin1Char('|') + lengthPrefixed(key);
}

InMemoryCacheStore::InMemoryCacheStore(std::optional<QString> filePath,
                                       const TallowinKit::Clock &clock)
    : m_filePath(std::move(filePath))
    , m_clock(clock)
{ }

QByteArray InMemoryCacheStore::encode(const QList<StoredEnvelope> &envelopes)
{
    QJsonArray array;
    for (const StoredEnvelope &envelope : envelopes)
        array.append(encodeEnvelope(envelope));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// "[]" gives an empty list, which is a valid result; empty input is not JSON and gives none.
std::optional<QList<StoredEnvelope>> InMemoryCacheStore::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<StoredEnvelope> envelopes;
    for (const QJsonValue &value : document.array()) {
        std::optional<StoredEnvelope> envelope = decodeEnvelope(value);
        if (!envelope)
            return std::nullopt;
        envelopes.append(std::move(*envelope));
    }
    return envelopes;
}

void InMemoryCacheStore::loadFromDiskLocked()
{
    if (m_didLoadFromDisk)
        return;
    // Set before the read, so a missing or unreadable file is not tried again: the cache then
    // starts empty, and the next change writes the new table to that path.
    m_didLoadFromDisk = true;
    if (!m_filePath)
        return;
    const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(*m_filePath);
    if (!bytes)
        return;
    const std::optional<QList<StoredEnvelope>> envelopes = decode(*bytes);
    if (!envelopes)
        return;
    for (const StoredEnvelope &envelope : *envelopes) {
        // Keys are rebuilt from the fields, as the file holds none; of two envelopes with the same
        // key the later one stays. Envelopes of another schema version are left out here, and so
        // disappear from the file at the next write.
        if (envelope.schemaVersion == StoredEnvelope::currentSchemaVersion)
            m_entries.insert(envelope.entryKey(), envelope);
    }
}

// Call it with the lock released: QMutex is not recursive by default, so a caller still holding it
// would deadlock here.
void InMemoryCacheStore::persist()
{
    if (!m_filePath)
        return;
    QList<StoredEnvelope> snapshot;
    {
        QMutexLocker locker(&m_lock);
        // The callers have loaded already, so this returns at the flag; it guarantees that a table
        // never filled from the file cannot overwrite it.
        loadFromDiskLocked();
        // Copied under the lock so that encoding and disk access can run without blocking other
        // threads. The order is that of the hash, so equal tables may produce files that differ in
        // order.
        snapshot = m_entries.values();
    }
    // Owner-only from the first byte: the file holds workspace data.
    SnapshotFile::writeBytes(*m_filePath, encode(snapshot), SnapshotFile::Privacy::OwnerOnly);
}

std::optional<StoredEnvelope> InMemoryCacheStore::entry(const QString &userId,
                                                        const QString &workspaceId,
                                                        const QString &namespaceName,
                                                        const QString &key)
{
    QMutexLocker locker(&m_lock);
    // Even a lookup may change the table, since the first one brings in the file and waits for the
    // disk.
    loadFromDiskLocked();
    const auto found
        = m_entries.constFind(StoredEnvelope::entryKey(userId, workspaceId, namespaceName, key));
    // Returns a copy, which stays valid after the lock is released and the table changes.
    return found == m_entries.constEnd() ? std::nullopt : std::optional(*found);
}

void InMemoryCacheStore::store(const StoredEnvelope &envelope)
{
    {
        QMutexLocker locker(&m_lock);
        loadFromDiskLocked();
        // Replaces an entry with the same key without comparing refreshedAt, so the last call
        // wins, not the latest refresh.
        m_entries.insert(envelope.entryKey(), envelope);
    }
    persist();
}

void InMemoryCacheStore::remove(const QString &userId, const QString &workspaceId,
                                const QString &namespaceName, const QString &key)
{
    {
        QMutexLocker locker(&m_lock);
        loadFromDiskLocked();
        // An absent key changes nothing in the table, but the file is still rewritten.
        m_entries.remove(StoredEnvelope::entryKey(userId, workspaceId, namespaceName, key));
    }
    persist();
}

void InMemoryCacheStore::removeWorkspace(const QString &userId, const QString &workspaceId)
{
    {
        QMutexLocker locker(&m_lock);
        loadFromDiskLocked();
        // Scans the whole table and compares the fields rather than the joined keys. Both must
        // match, so the same workspace id under another user stays.
        m_entries.removeIf([&](const QHash<QString, StoredEnvelope>::iterator it) {
            return it->userId == userId && it->workspaceId == workspaceId;
        });
    }
    persist();
}

void InMemoryCacheStore::clear()
{
    {
        QMutexLocker locker(&m_lock);
        // Loading comes before clearing because it sets the flag. If it were skipped on a first
        // use, the load inside persist() would bring the old entries back and write them out
        // again.
        loadFromDiskLocked();
        m_entries.clear();
    }
    persist();
}
