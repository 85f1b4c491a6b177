#include "usage/usage_log_cache.h"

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

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The window a Claude model's context is assumed to have, never less than what is in it.
qint64 claudeContextWindow(qint64 used, const std::optional<QString> &model)
{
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
    QHash<QString, std::optional<AgentUsageReading>> claudeMemo;
    std::optional<std::optional<AgentUsageReading>> codex;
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
        case UsageSourceRef::Kind::CodexLatest:
            if (!codex)
                codex = codexReading(now);
            reading = *codex;
            break;
        case UsageSourceRef::Kind::Cursor:
        case UsageSourceRef::Kind::Unsupported:
            break;
        }
        if (reading)
            result.insert(source.agentID, std::move(*reading));
    }
    return result;
}

std::optional<UsageLogCache::ClaudeEntry>
UsageLogCache::claudeEntry(const UsageLogFile &file, const QHash<QString, ClaudeEntry> &previous)
{
    const auto kept = previous.constFind(file.path);
    if (kept != previous.cend() && kept->file == file)
        return *kept;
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
    if (const std::optional<UsageLogFile> latestFile = newest(logs->sessions)) {
        const auto entry = entries.constFind(latestFile->path);
        if (entry != entries.cend() && entry->parsed.latest) {
            const ClaudeLatestContext &latest = *entry->parsed.latest;
            reading.context
                = ContextFill {latest.used, claudeContextWindow(latest.used, latest.model)};
            reading.model = latest.model;
        }
    }
    m_claude.insert(folder, std::move(entries));
    return reading;
}

std::optional<AgentUsageReading> UsageLogCache::codexReading(const QDateTime &now)
{
    const qint64 walksBefore = m_stats.treeWalks;
    std::optional<CodexSnapshot> snapshot;
    if (const std::optional<UsageLogFile> file = codexFile(now))
        snapshot = codexSnapshot(*file);
    // A choice the walk of this pass made is not walked for again: it would find the same.
    if (!snapshot && m_stats.treeWalks != walksBefore) {
        m_codex.reset();
        return std::nullopt;
    }
    if (!snapshot) {
        m_codex.reset();
        m_codexPick.reset();
        if (const std::optional<UsageLogFile> walked = walkCodexRoot(now))
            snapshot = codexSnapshot(*walked);
        if (!snapshot)
            return std::nullopt;
    }
    AgentUsageReading reading;
    for (const RawPlanWindow &raw : std::as_const(snapshot->rawWindows))
        reading.planWindows.append(UsageReadings::planWindow(raw, now, m_format));
    if (!snapshot->lifetime && reading.planWindows.isEmpty())
        return std::nullopt;
    reading.lifetime = snapshot->lifetime.value_or(TokenUsage {});
    reading.context = snapshot->context;
    reading.model = snapshot->model;
    return reading;
}

std::optional<UsageLogFile> UsageLogCache::codexFile(const QDateTime &now)
{
    const bool fresh = m_codexWalkedAt
        && m_codexWalkedAt->msecsTo(now) < std::chrono::milliseconds(codexDiscoveryInterval).count()
        && m_codexWalkedAt->msecsTo(now) >= 0;
    if (!fresh || !m_codexPick)
        return walkCodexRoot(now);
    const QList<UsageLogFile> listed = m_fs->listRollouts(folderOf(m_codexPick->path));
    const auto current = std::find_if(listed.cbegin(), listed.cend(), [&](const UsageLogFile &f) {
        return f.path == m_codexPick->path;
    });
    if (current == listed.cend())
        return walkCodexRoot(now);
    const UsageLogFile latest = *newest(listed);
    m_codexPick = latest.mtime > current->mtime ? latest : *current;
    return m_codexPick;
}

std::optional<UsageLogFile> UsageLogCache::walkCodexRoot(const QDateTime &now)
{
    ++m_stats.treeWalks;
    m_codexWalkedAt = now;
    m_codexPick = newest(m_fs->walkRollouts(m_roots.codex, m_stats.entriesVisited));
    return m_codexPick;
}

std::optional<CodexSnapshot> UsageLogCache::codexSnapshot(const UsageLogFile &file)
{
    if (m_codex && m_codex->file == file)
        return m_codex->snapshot;
    const std::optional<QByteArray> bytes = readCounted(file.path);
    if (!bytes)
        return std::nullopt;
    ++m_stats.parses;
    m_codex = CodexEntry {file, UsageLogParser::codexSnapshot(*bytes)};
    return m_codex->snapshot;
}

std::optional<QByteArray> UsageLogCache::readCounted(const QString &path)
{
    std::optional<QByteArray> bytes = m_fs->read(path);
    if (bytes) {
        ++m_stats.reads;
        m_stats.bytesRead += bytes->size();
    }
    return bytes;
}
