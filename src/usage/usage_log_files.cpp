/*
 * Finds the agents' log files and reads them from the local disk, and works out from an agent's
 * CLI kind and working directory which logs are its own. Listings share one path: folderEntries()
 * reads a directory with its metadata, a name test selects the entries, and logFile() turns each
 * into a record with time and size. The recursive walk and the single-folder listing use the same
 * rollout test, so both agree on what a rollout is. No state is kept between calls.
 */
#include "usage/usage_log_files.h"

#include "agents/adapters/coding_tools.h"

#include "foundation/snapshot_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace {

const QString jsonlSuffix = QStringLiteral(".jsonl");

// One entry of a folder, hidden ones left out, with what a listing needs of it.
struct FolderEntry
{
    QString name;
    QString path;
    bool folder = false; // a real folder; a link to one is never walked into
    std::optional<struct stat> target; // the entry, links followed; none when unreadable
};

// None means that the folder could not be opened; an empty folder gives an empty list. The smart
// pointer closes the directory on each way out.
std::optional<QList<FolderEntry>> folderEntries(const QString &folder)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(QFile::encodeName(folder).constData()),
                                                   &closedir);
    if (!dir)
        return std::nullopt;
    QList<FolderEntry> entries;
    while (const dirent *entry = readdir(dir.get())) {
        // This also skips "." and "..", without which walk() would step back into the folder
        // itself and its parent.
        if (entry->d_name[0] == '.')
            continue;
        FolderEntry item;
        item.name = QFile::decodeName(entry->d_name);
        item.path = folder + QLatin1Char('/') + item.name;
        struct stat own
        {
        };
        // Looks at the entry itself, so a link to a folder does not count as one and walk() cannot
        // run in circles through links.
        if (fstatat(dirfd(dir.get()), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0)
            item.folder = S_ISDIR(own.st_mode);
        struct stat followed
        {
        };
        // The second look follows links, so a linked log file shows its target's time and size,
        // and a broken link leaves the target empty.
        if (fstatat(dirfd(dir.get()), entry->d_name, &followed, 0) == 0)
            item.target = followed;
        entries.append(std::move(item));
    }
    return entries;
}

// The log file an entry stands for: none for a folder, a FIFO or a device; unreadable
// metadata gives the distant past and -1.
std::optional<UsageLogFile> logFile(const FolderEntry &entry)
{
    if (!entry.target)
        return UsageLogFile {entry.path, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), -1};
    // A link to a folder ends here: it is not marked as a folder, but its target is no regular
    // file.
    if (!S_ISREG(entry.target->st_mode))
        return std::nullopt;
    // Whole milliseconds, the rest cut off: 12 s and 345,678,901 ns give 12,345.
    const qint64 ms
        = qint64(entry.target->st_mtim.tv_sec) * 1000 + entry.target->st_mtim.tv_nsec / 1'000'000;
    return UsageLogFile {entry.path, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
                         qint64(entry.target->st_size)};
}

bool isRollout(const QString &name)
{
    return name.startsWith(QStringLiteral("rollout-")) && name.endsWith(jsonlSuffix);
}

QList<UsageLogFile> matching(const QList<FolderEntry> &entries, bool (*accepts)(const QString &))
{
    QList<UsageLogFile> files;
    for (const FolderEntry &entry : entries) {
        if (!entry.folder && accepts(entry.name)) {
            if (auto file = logFile(entry))
                files.append(std::move(*file));
        }
    }
    return files;
}

// A folder that cannot be opened adds nothing and the walk goes on with its siblings. Entries are
// counted before the name test: a subfolder holding two rollouts and a text file adds four.
void walk(const QString &folder, QList<UsageLogFile> &found, qint64 &visited)
{
    const std::optional<QList<FolderEntry>> entries = folderEntries(folder);
    if (!entries)
        return;
    for (const FolderEntry &entry : *entries) {
        ++visited;
        if (entry.folder) {
            walk(entry.path, found, visited);
        } else if (isRollout(entry.name)) {
            if (auto file = logFile(entry))
                found.append(std::move(*file));
        }
    }
}

} // namespace

UsageSourceRef UsageSourceRef::forAgent(const QString &agentId, const QString &cliKind,
                                        const std::optional<QString> &workingDirectory)
{
    const QString folder
        = workingDirectory && !workingDirectory->isEmpty() ? *workingDirectory : QDir::homePath();
    const CodingTool *tool = CodingTools::withKind(cliKind);
    switch (tool ? tool->usageLogs : UsageLogs::None) {
    case UsageLogs::ProjectFolder:
        return {agentId, Kind::ClaudeProject, encodedProjectDir(folder), {}};
    case UsageLogs::SessionRollouts:
        // Cleaned because UsageLogCache compares it as a string with the cleaned directory from
        // the session's first line.
        return {agentId, Kind::CodexSession, {}, QDir::cleanPath(folder)};
    case UsageLogs::StatusLine:
        return {agentId, Kind::Cursor, {}, {}};
    case UsageLogs::None:
        break;
    }
    return {agentId, Kind::Unsupported, {}, {}};
}

// Covers the same four fields as the defaulted comparison, so equal sources get equal hashes, as
// QHash and QSet require.
size_t qHash(const UsageSourceRef &source, size_t seed)
{
    return qHashMulti(seed, source.agentID, int(source.kind), source.encodedDir,
                      source.workingDirectory);
}

// "/home/u/my.app" becomes "-home-u-my-app". Different paths can share a name, as "/a.b" and
// "/a/b" do.
QString encodedProjectDir(const QString &path)
{
    QString name = path;
    for (QChar &unit : name) {
        const char16_t c = unit.unicode();
        const bool kept
            = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!kept)
            unit = QLatin1Char('-');
    }
    constexpr qsizetype longest = 200;
    if (name.size() <= longest)
        return name;
    // The CLI's string hash: h = 31·h + unit over the path's UTF-16 units, in 32 bits.
    qint32 hash = 0;
    // The arithmetic is unsigned because it wraps there by definition, while signed overflow would
    // be undefined. "ab" gives 97 · 31 + 98 = 3105.
    for (const QChar unit : path)
        hash = qint32(quint32(hash) * 31u + unit.unicode());
    // Widened to 64 bits before taking the absolute value, since the lowest 32-bit number has no
    // positive counterpart in 32 bits. The suffix is at most six digits, so the name stays within
    // 207 units.
    return name.left(longest) + QLatin1Char('-') + QString::number(std::abs(qint64(hash)), 36);
}

std::optional<UsageLogFS::ClaudeLogs> LocalUsageLogFS::listClaudeLogs(const QString &folder) const
{
    const std::optional<QList<FolderEntry>> entries = folderEntries(folder);
    if (!entries)
        return std::nullopt;
    ClaudeLogs logs;
    logs.sessions
        = matching(*entries, [](const QString &name) { return name.endsWith(jsonlSuffix); });
    for (const FolderEntry &session : *entries) {
        if (!session.folder)
            continue;
        // Most likely absent for a session without subagents; that gives none and the session is
        // skipped.
        const auto subagents = folderEntries(session.path + QStringLiteral("/subagents"));
        if (subagents) {
            logs.subagents.append(matching(*subagents, [](const QString &name) {
                return name.startsWith(QStringLiteral("agent-")) && name.endsWith(jsonlSuffix);
            }));
        }
    }
    return logs;
}

QList<UsageLogFile> LocalUsageLogFS::walkRollouts(const QString &root, qint64 &entriesVisited) const
{
    QList<UsageLogFile> found;
    walk(root, found, entriesVisited);
    return found;
}

QList<UsageLogFile> LocalUsageLogFS::listRollouts(const QString &folder) const
{
    const std::optional<QList<FolderEntry>> entries = folderEntries(folder);
    return entries ? matching(*entries, &isRollout) : QList<UsageLogFile>();
}

std::optional<QByteArray> LocalUsageLogFS::readHead(const QString &path, qint64 bytes) const
{
    QFile file(path);
    // The type is checked before opening because opening a FIFO could block until something writes
    // to it. A file shorter than asked gives what it has, and an empty one an empty array, not
    // none.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(bytes);
}

std::optional<QByteArray> LocalUsageLogFS::read(const QString &path) const
{
    return SnapshotFile::readRegularFile(path, maxReadBytes);
}
