#pragma once

#include "tallowin_kit/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

// One cached copy of cloud data: an opaque payload tagged with its user, workspace, namespace
// and key, stamped with when it was last refreshed.
struct StoredEnvelope
{
    static constexpr int currentSchemaVersion = 1;

    int schemaVersion = currentSchemaVersion;
    QString userId;
    QString workspaceId;
    QString namespaceName;
    QString key;
    QByteArray payload;
    QDateTime refreshedAt;

    bool operator==(const StoredEnvelope &) const = default;

    // Each part as its length in UTF-8 bytes, ":" and the part, joined with "|", so that no
    // "|" or ":" inside a part can make two envelopes collide.
    static QString entryKey(const QString &userId, const QString &workspaceId,
                            const QString &namespaceName, const QString &key);
    QString entryKey() const { return entryKey(userId, workspaceId, namespaceName, key); }
};

// What a cache of envelopes offers.
class CacheStoring
{
public:
    virtual ~CacheStoring() = default;
    virtual std::optional<StoredEnvelope> entry(const QString &userId, const QString &workspaceId,
                                                const QString &namespaceName, const QString &key)
        = 0;
    virtual void store(const StoredEnvelope &envelope) = 0;
    virtual void remove(const QString &userId, const QString &workspaceId,
                        const QString &namespaceName, const QString &key)
        = 0;
    virtual void removeWorkspace(const QString &userId, const QString &workspaceId) = 0;
    virtual void clear() = 0;
};

// The read cache: every envelope in memory, mirrored whole to one file ("read-cache.json",
// owner-only) that is read once, at the first use. Without a file the cache is memory-only.
// Every failure is silent. Any thread.
class InMemoryCacheStore final : public CacheStoring
{
public:
    InMemoryCacheStore(std::optional<QString> filePath, const TallowinKit::Clock &clock);

    std::optional<StoredEnvelope> entry(const QString &userId, const QString &workspaceId,
                                        const QString &namespaceName, const QString &key) override;
    void store(const StoredEnvelope &envelope) override;
    void remove(const QString &userId, const QString &workspaceId, const QString &namespaceName,
                const QString &key) override;
    void removeWorkspace(const QString &userId, const QString &workspaceId) override;
    // Empties the cache and, with a file, rewrites it as "[]".
    void clear() override;

    const std::optional<QString> &filePath() const { return m_filePath; }

    // The file's form: a compact JSON array of envelopes; none for anything that is not exactly
    // that (then the whole file is ignored).
    static QByteArray encode(const QList<StoredEnvelope> &envelopes);
    static std::optional<QList<StoredEnvelope>> decode(const QByteArray &bytes);

private:
    // With the lock held.
    void loadFromDiskLocked();
    void persist();

    QHash<QString, StoredEnvelope> m_entries;
    QMutex m_lock;
    const std::optional<QString> m_filePath;
    const TallowinKit::Clock &m_clock;
    bool m_didLoadFromDisk = false;
};
