/*
 * Maps repository ids to folders of the local model cache and checks or deletes what is there.
 * Text from outside first passes HubRepositoryId::parse, or isSafeHubFileName for names inside a
 * snapshot, and the folder paths are then put together from the checked parts. Nothing is
 * remembered between calls, so each answer reflects the disk at that moment.
 */
#include "agents/providers/hub_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

bool isSafeSegment(const QString &segment)
{
    // The "+" refuses an empty segment. Dots are in the allowed set, so "." and ".." would match
    // and need the separate tests below.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return segment != QStringLiteral(".") && segment != QStringLiteral("..")
        && allowed.match(segment).hasMatch();
}

} // namespace

std::optional<HubRepositoryId> HubRepositoryId::parse(const QString &text)
{
    const QStringList segments = text.split(QLatin1Char('/'));
    // Exactly one slash is required: "org/model" passes, while "model", "org/model/x" and "org/"
    // are refused, the last for its empty second segment.
    if (segments.size() != 2 || !isSafeSegment(segments.at(0)) || !isSafeSegment(segments.at(1)))
        return std::nullopt;
    return HubRepositoryId {segments.at(0), segments.at(1)};
}

bool isSafeHubFileName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // Subfolders are allowed, so "onnx/model.bin" passes. "a//b", "a/" and "a/../b" fail on an
    // empty or climbing segment.
    for (const QString &segment : name.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QStringLiteral(".") || segment == QStringLiteral(".."))
            return false;
    }
    return true;
}

HubCache::HubCache(QString root)
    : m_root(std::move(root))
{ }

HubCache HubCache::standard()
{
    return HubCache(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                    + QStringLiteral("/Tallowin/hub"));
}

// "org/model" gives "models--org--model" directly below the root, one flat folder per repository.
QString HubCache::repositoryFolder(const HubRepositoryId &repository) const
{
    return m_root + QStringLiteral("/models--") + repository.nameSpace + QStringLiteral("--")
        + repository.name;
}

QString HubCache::snapshotsFolder(const HubRepositoryId &repository) const
{
    return repositoryFolder(repository) + QStringLiteral("/snapshots");
}

QString HubCache::snapshotFolder(const HubRepositoryId &repository, const QString &revision) const
{
    return snapshotsFolder(repository) + QLatin1Char('/') + revision;
}

bool HubCache::isDownloaded(const QString &repoId) const
{
    const std::optional<HubRepositoryId> repository = HubRepositoryId::parse(repoId);
    if (!repository)
        return false;
    const QDir snapshots(snapshotsFolder(*repository));
    if (!snapshots.exists())
        return false;
    // Lists only real subfolders, one per revision; any one of them with a "config.json" is
    // enough, whichever revision it is.
    const QStringList entries = snapshots.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(entries.begin(), entries.end(), [&snapshots](const QString &entry) {
        return QFileInfo(snapshots.filePath(entry) + QStringLiteral("/config.json")).isFile();
    });
}

std::optional<QString> HubCache::remove(const QString &repoId) const
{
    const std::optional<HubRepositoryId> repository = HubRepositoryId::parse(repoId);
    if (!repository)
        return std::nullopt;
    QDir folder(repositoryFolder(*repository));
    if (!folder.exists())
        return std::nullopt;
    // Takes every snapshot with it. Removal goes on past an entry that cannot be deleted, so after
    // an error the folder may be partly emptied.
    if (!folder.removeRecursively())
        return QStringLiteral("Could not remove %1.").arg(folder.path());
    return std::nullopt;
}
