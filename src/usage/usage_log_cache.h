#pragma once

#include "agents/ports/agent_usage.h"
#include "usage/usage_log_files.h"
#include "usage/usage_log_parser.h"
#include "usage/usage_readings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// The logs read into readings, each parsed file kept until it changes, so a poll over unchanged
// logs lists folders and reads nothing: a Claude file is parsed again only when its path,
// modification time or size changes, and the Codex tree is walked at most once a minute while
// the chosen rollout still exists. Used only by the provider's worker thread.
class UsageLogCache
{
public:
    // How much work the cache has done; only ever increased.
    struct Stats
    {
        qint64 treeWalks = 0;
        qint64 entriesVisited = 0;
        qint64 reads = 0;
        qint64 bytesRead = 0;
        qint64 parses = 0;
        bool operator==(const Stats &) const = default;
    };

    static constexpr std::chrono::seconds codexDiscoveryInterval {60};

    UsageLogCache(std::unique_ptr<UsageLogFS> fs, UsageLogRoots roots, ResetTextFormat format);

    // One pass: a reading per source whose logs tell something. Agents sharing a project folder,
    // and all Codex agents, cost one reading; the later of two sources with one id stands.
    QHash<QString, AgentUsageReading> readings(const QList<UsageSourceRef> &sources,
                                               const QDateTime &now);
    const Stats &stats() const { return m_stats; }

private:
    struct ClaudeEntry
    {
        UsageLogFile file;
        ClaudeFileReading parsed;
    };
    struct CodexEntry
    {
        UsageLogFile file;
        CodexSnapshot snapshot;
    };

    std::optional<AgentUsageReading> claudeReading(const QString &folderName);
    std::optional<AgentUsageReading> codexReading(const QDateTime &now);
    std::optional<UsageLogFile> codexFile(const QDateTime &now);
    std::optional<UsageLogFile> walkCodexRoot(const QDateTime &now);
    std::optional<CodexSnapshot> codexSnapshot(const UsageLogFile &file);
    std::optional<QByteArray> readCounted(const QString &path);
    // Reuses the entry parsed from an unchanged file, else reads and parses the file; none when
    // it cannot be read.
    std::optional<ClaudeEntry> claudeEntry(const UsageLogFile &file,
                                           const QHash<QString, ClaudeEntry> &previous);

    const std::unique_ptr<UsageLogFS> m_fs;
    const UsageLogRoots m_roots;
    const ResetTextFormat m_format;
    QHash<QString, QHash<QString, ClaudeEntry>> m_claude; // by project folder, then file
    std::optional<UsageLogFile> m_codexPick;
    std::optional<QDateTime> m_codexWalkedAt;
    std::optional<CodexEntry> m_codex;
    Stats m_stats;
};
