#pragma once

#include <QString>

#include <optional>

// A model-hub repository id, "namespace/name". Each segment holds only letters, digits, ".",
// "_" and "-" and is neither "." nor "..", so an id from a roster row can never name a folder
// outside the cache.
struct HubRepositoryId
{
    QString nameSpace;
    QString name;

    static std::optional<HubRepositoryId> parse(const QString &text);
    QString text() const { return nameSpace + QLatin1Char('/') + name; }
    bool operator==(const HubRepositoryId &) const = default;
};

// Whether a file name a repository listing gives may be written below a snapshot folder: a
// relative path of non-empty segments, none of them "." or "..".
bool isSafeHubFileName(const QString &name);

// The local cache of downloaded repositories, laid out as the hub's own cache:
// "<root>/models--<namespace>--<name>/snapshots/<revision>/<file>". Holds no state; may be read
// from any thread.
class HubCache
{
public:
    explicit HubCache(QString root);
    // "Tallowin/hub" in the XDG cache folder (~/.cache by default).
    static HubCache standard();

    const QString &root() const { return m_root; }
    QString repositoryFolder(const HubRepositoryId &repository) const;
    QString snapshotsFolder(const HubRepositoryId &repository) const;
    QString snapshotFolder(const HubRepositoryId &repository, const QString &revision) const;

    // Whether any snapshot of the repository holds a "config.json"; false for an id that does
    // not parse. Reads only the file system.
    bool isDownloaded(const QString &repoId) const;
    // Removes the repository's folder with everything inside; the file system's error text when
    // it cannot. An id that does not parse, or a folder that is not there, is no error.
    std::optional<QString> remove(const QString &repoId) const;

private:
    QString m_root;
};
