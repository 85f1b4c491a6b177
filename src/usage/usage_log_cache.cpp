/*
 * Turns the agents' log sources into usage readings, one pass at a time, through readings(). A
 * pass first refreshes the list of rollouts when a source needs it, since codexFile() searches
 * only m_rollouts, and then resolves the sources through memos that live for that pass. Claude
 * sources go from a folder listing to per-file parses that are summed; Codex sources go from a
 * working directory to its newest rollout and that file's snapshot. The pass ends by dropping the
 * Codex entries it did not use. The members are changed without a lock, so two passes must not
 * overlap.
 */
#include "usage/usage_log_cache.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace {

// The first listed file that no later file exceeds in modification time.
std::optional<UsageLogFile> newest(const QList<UsageLogFile> &files)
{
    const UsageLogFile *best = nullptr;
    for (const UsageLogFile &file : files) {
        if (!best || file.mtime > best->mtime)
            best = &file;
    }
    return best ? std::optional(*best) : std::nullopt;
}

// Gives the path up to its last slash: "/a/b.jsonl" gives "/a". A file directly under the root,
// and a name with no slash at all (index -1), both give "/".
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The window a Claude model's context is assumed to have, never less than what is in it.
qint64 claudeContextWindow(qint64 used, const std::optional<QString> &model)
{
    // An unknown model takes the larger window. With 250,000 tokens in a haiku context the window
    // becomes 250,000, so the share reads 100 % and not more.
    const bool haiku = model && model->toLower().contains(QLatin1String("haiku"));
    return std::max(used, haiku ? qint64(200'000) : qint64(1'000'000));
}

} // namespace

UsageLogCache::UsageLogCache(std::unique_ptr<UsageLogFS> fs, UsageLogRoots roots,
                             ResetTextFormat format)
    : m_fs(std::move(fs))
    , m_roots(std::move(roots))
    , m_format(std::move(format))
{ }

QHash<QString, AgentUsageReading> UsageLogCache::readings(const QList<UsageSourceRef> &sources,
                                                          const QDateTime &now)
{
    QHash<QString, AgentUsageReading> result;
    // The memos hold optionals so that a folder without a reading is remembered too and not tried
    // again for the next agent of the same pass.
    QHash<QString, std::optional<AgentUsageReading>> claudeMemo;
    QHash<QString, std::optional<AgentUsageReading>> codexMemo;
    const bool readsCodex
        = std::any_of(sources.cbegin(), sources.cend(), [](const UsageSourceRef &source) {
              return source.kind == UsageSourceRef::Kind::CodexSession;
          });
    // Must come before the loop, as codexReading() picks from this list. A pass without Codex
    // sources leaves the rollouts, picks and parses as they were.
    if (readsCodex)
        listRollouts(now);
    for (const UsageSourceRef &source : sources) {
        std::optional<AgentUsageReading> reading;
        switch (source.kind) {
        case UsageSourceRef::Kind::ClaudeProject: {
            auto memo = claudeMemo.constFind(source.encodedDir);
            if (memo == claudeMemo.cend())
                memo = claudeMemo.insert(source.encodedDir, claudeReading(source.encodedDir));
            reading = *memo;
            break;
        }
        case UsageSourceRef::Kind::CodexSession: {
            auto memo = codexMemo.constFind(source.workingDirectory);
            if (memo == codexMemo.cend())
                memo = codexMemo.insert(source.workingDirectory,
                                        codexReading(source.workingDirectory, now));
            reading = *memo;
            break;
        }
        case UsageSourceRef::Kind::Cursor:
        case UsageSourceRef::Kind::Unsupported:
            break;
        }
        // A source without a reading inserts nothing, so it does not displace the reading of an
        // earlier source with the same id.
        if (reading)
            result.insert(source.agentID, std::move(*reading));
    }
    // Only the rollouts picked in this pass stay parsed.
    if (readsCodex) {
        QSet<QString> picked;
        for (auto it = codexMemo.cbegin(); it != codexMemo.cend(); ++it) {
            if (const auto pick = m_codexPicks.constFind(it.key()); pick != m_codexPicks.cend())
                picked.insert(pick->path);
        }
        m_codex.removeIf([&](const auto &entry) { return !picked.contains(entry.key()); });
        // Directories that no source named in this pass lose their pick, so listRollouts() stops
        // listing their folders for them.
        m_codexPicks.removeIf([&](const auto &pick) { return !codexMemo.contains(pick.key()); });
    }
    return result;
}

std::optional<UsageLogCache::ClaudeEntry>
UsageLogCache::claudeEntry(const UsageLogFile &file, const QHash<QString, ClaudeEntry> &previous)
{
    const auto kept = previous.constFind(file.path);
    if (kept != previous.cend() && kept->file == file)
        return *kept;
    // A failed read leaves no entry behind, so the file is tried again at the next pass even if
    // its time and size stay the same.
    const std::optional<QByteArray> bytes = readCounted(file.path);
    if (!bytes)
        return std::nullopt;
    ++m_stats.parses;
    return ClaudeEntry {file, UsageLogParser::claudeReading(*bytes)};
}

std::optional<AgentUsageReading> UsageLogCache::claudeReading(const QString &folderName)
{
    const QString folder = m_roots.claude + QLatin1Char('/') + folderName;
    const std::optional<UsageLogFS::ClaudeLogs> logs = m_fs->listClaudeLogs(folder);
    if (!logs || (logs->sessions.isEmpty() && logs->subagents.isEmpty())) {
        m_claude.remove(folder);
        return std::nullopt;
    }
    // The entries are built anew from the listing and take over unchanged parses from the previous
    // ones, so a file that is gone drops out of the cache and of the sums by itself.
    const QHash<QString, ClaudeEntry> previous = m_claude.value(folder);
    QHash<QString, ClaudeEntry> entries;
    AgentUsageReading reading;
    // Subagents' logs count for the tokens spent, never for the live context.
    for (const QList<UsageLogFile> *files : {&logs->sessions, &logs->subagents}) {
        for (const UsageLogFile &file : *files) {
            std::optional<ClaudeEntry> entry = claudeEntry(file, previous);
            if (!entry)
                continue;
            reading.lifetime += entry->parsed.usage;
            const QHash<QString, TokenUsage> &byTask = entry->parsed.ledger.byTask;
            for (auto it = byTask.cbegin(); it != byTask.cend(); ++it)
                reading.taskTokens[it.key()] += it.value();
            entries.insert(file.path, std::move(*entry));
        }
    }
    // Only the newest session file can give the context and model. When it could not be read or
    // holds no reply with usage, both stay unset; an older session is not used in its place.
    if (const std::optional<UsageLogFile> latestFile = newest(logs->sessions)) {
        const auto entry = entries.constFind(latestFile->path);
        if (entry != entries.cend() && entry->parsed.latest) {
            const ClaudeLatestContext &latest = *entry->parsed.latest;
            reading.context
                = ContextFill {latest.used, claudeContextWindow(latest.used, latest.model)};
            reading.model = latest.model;
        }
    }
    // Moved only here because the lookup of the newest session above still needs the entries.
    m_claude.insert(folder, std::move(entries));
    return reading;
}

std::optional<AgentUsageReading> UsageLogCache::codexReading(const QString &workingDirectory,
                                                             const QDateTime &now)
{
    std::optional<CodexSnapshot> snapshot;
    std::optional<UsageLogFile> file = codexFile(workingDirectory);
    if (file)
        snapshot = codexSnapshot(*file);
    // A pick that cannot be read any more: the tree is walked again, once in a pass.
    if (file && !snapshot && m_codexWalkedAt != now) {
        // walkCodexRoot() stores this pass's time, which is how the condition above knows that the
        // tree was already walked. The new list may give another file, so the pick and its
        // snapshot are both taken again.
        walkCodexRoot(now);
        file = codexFile(workingDirectory);
        if (file)
            snapshot = codexSnapshot(*file);
    }
    if (!file || !snapshot) {
        m_codexPicks.remove(workingDirectory);
        return std::nullopt;
    }
    // Recorded even if the reading turns out empty below: the pick keeps the parsed file in
    // m_codex and has its folder listed again at the next pass.
    m_codexPicks.insert(workingDirectory, *file);
    AgentUsageReading reading;
    // The snapshot keeps its windows raw because planWindow() takes the current time; a kept parse
    // can so be converted afresh at each poll without reading the file.
    for (const RawPlanWindow &raw : std::as_const(snapshot->rawWindows))
        reading.planWindows.append(UsageReadings::planWindow(raw, now, m_format));
    // A model name alone does not make a reading; there must be token totals or a plan window.
    if (!snapshot->lifetime && reading.planWindows.isEmpty())
        return std::nullopt;
    reading.lifetime = snapshot->lifetime.value_or(TokenUsage {});
    reading.context = snapshot->context;
    reading.model = snapshot->model;
    return reading;
}

void UsageLogCache::listRollouts(const QDateTime &now)
{
    // With a walk at 12:00:00, a pass at 12:00:59 is still fresh and one at 12:01:00 is not. A
    // negative distance means the clock was set back, and that forces a walk too.
    const bool fresh = m_codexWalkedAt
        && m_codexWalkedAt->msecsTo(now) < std::chrono::milliseconds(codexDiscoveryInterval).count()
        && m_codexWalkedAt->msecsTo(now) >= 0;
    // The empty list has to leave here as well, since newest() is dereferenced below without a
    // check.
    if (!fresh || m_rollouts.isEmpty()) {
        walkCodexRoot(now);
        return;
    }
    // The chosen files' folders, and the newest file's, where a session begun since shows.
    QSet<QString> folders {folderOf(newest(m_rollouts)->path)};
    for (const UsageLogFile &pick : std::as_const(m_codexPicks))
        folders.insert(folderOf(pick.path));
    for (const QString &folder : std::as_const(folders)) {
        const QList<UsageLogFile> listed = m_fs->listRollouts(folder);
        // The folder's old entries go before the new listing is added, so vanished files
        // disappear, new ones show and grown ones get their new size without duplicates. Files in
        // other folders keep the metadata they were last listed with.
        m_rollouts.removeIf(
            [&](const UsageLogFile &file) { return folderOf(file.path) == folder; });
        m_rollouts.append(listed);
    }
    for (const UsageLogFile &pick : std::as_const(m_codexPicks)) {
        const bool there
            = std::any_of(m_rollouts.cbegin(), m_rollouts.cend(),
                          [&](const UsageLogFile &file) { return file.path == pick.path; });
        if (!there) {
            walkCodexRoot(now);
            return;
        }
    }
}

void UsageLogCache::walkCodexRoot(const QDateTime &now)
{
    ++m_stats.treeWalks;
    m_codexWalkedAt = now;
    m_rollouts = m_fs->walkRollouts(m_roots.codex, m_stats.entriesVisited);
    QSet<QString> listed;
    for (const UsageLogFile &file : std::as_const(m_rollouts))
        listed.insert(file.path);
    // Forgets the session folders of rollouts that are gone, so the map does not outgrow the tree.
    m_sessionFolders.removeIf([&](const auto &entry) { return !listed.contains(entry.key()); });
}

std::optional<UsageLogFile> UsageLogCache::codexFile(const QString &workingDirectory)
{
    QList<UsageLogFile> own;
    for (const UsageLogFile &file : std::as_const(m_rollouts)) {
        // The first search reads the head of each rollout not known yet; later ones are answered
        // from m_sessionFolders. Plain string comparison is enough because forAgent() cleans its
        // path as sessionFolder() does. A rollout whose folder is still unknown gives none, which
        // equals no directory.
        if (sessionFolder(file) == workingDirectory)
            own.append(file);
    }
    return newest(own);
}

std::optional<QString> UsageLogCache::sessionFolder(const UsageLogFile &file)
{
    if (const auto known = m_sessionFolders.constFind(file.path); known != m_sessionFolders.cend())
        return *known;
    const std::optional<QByteArray> head = m_fs->readHead(file.path, sessionLineBytes);
    if (!head)
        return std::nullopt;
    ++m_stats.heads;
    const qsizetype end = head->indexOf('\n');
    // The first line not written whole yet says nothing; it is read again at the next pass.
    if (end < 0)
        return std::nullopt;
    const QJsonObject first = QJsonDocument::fromJson(head->left(end)).object();
    const QJsonValue cwd
        = first.value(QLatin1String("payload")).toObject().value(QLatin1String("cwd"));
    // A first line of type "session_meta" whose payload has the cwd "/home/u/app/" gives
    // "/home/u/app". Text that is not JSON decodes to an empty object and so ends in the empty
    // string.
    const QString folder
        = first.value(QLatin1String("type")).toString() == QLatin1String("session_meta")
            && cwd.isString() && !cwd.toString().isEmpty()
        ? QDir::cleanPath(cwd.toString())
        : QString();
    // The empty result is stored as well, so a complete first line that names no directory is not
    // read again at each pass.
    m_sessionFolders.insert(file.path, folder);
    return folder;
}

std::optional<CodexSnapshot> UsageLogCache::codexSnapshot(const UsageLogFile &file)
{
    // A rollout that was appended to differs in size or time and is parsed whole again; the insert
    // below then replaces its old entry.
    if (const auto kept = m_codex.constFind(file.path);
        kept != m_codex.cend() && kept->file == file)
        return kept->snapshot;
    const std::optional<QByteArray> bytes = readCounted(file.path);
    if (!bytes)
        return std::nullopt;
    ++m_stats.parses;
    const CodexEntry entry {file, UsageLogParser::codexSnapshot(*bytes)};
    m_codex.insert(file.path, entry);
    return entry.snapshot;
}

// Counts successful reads only. The heads read by sessionFolder() bypass this and have their own
// counter.
std::optional<QByteArray> UsageLogCache::readCounted(const QString &path)
{
    std::optional<QByteArray> bytes = m_fs->read(path);
    if (bytes) {
        ++m_stats.reads;
        m_stats.bytesRead += bytes->size();
    }
    return bytes;
}
