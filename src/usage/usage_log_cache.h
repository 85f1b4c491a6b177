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
// the chosen rollouts still exist. A Codex agent reads the newest rollout of a session begun in
// its own working directory (the session's first line says where; read once a file), so a fresh
// session never inherits an older one's fill and two agents never share a reading. Used only by
// the provider's worker thread.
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
        // Rollouts whose first line was read to learn where their session began.
        qint64 heads = 0;
        bool operator==(const Stats &) const = default;
    };

    static constexpr std::chrono::seconds codexDiscoveryInterval {60};
    // How much of a rollout's start is read for its session's first line.
    static constexpr qint64 sessionLineBytes = 256 * 1024;

    UsageLogCache(std::unique_ptr<UsageLogFS> fs, UsageLogRoots roots, ResetTextFormat format);

    // One pass: a reading per source whose logs tell something. Agents sharing a project folder,
    // or Codex agents of one working directory, cost one reading; the later of two sources with
    // one id stands.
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
    std::optional<AgentUsageReading> codexReading(const QString &workingDirectory,
                                                  const QDateTime &now);
    // The rollouts as listed now: the last walk's, with the folders of the chosen files and of
    // the newest listed again while it is fresh (a walk when it is not, when it found none, or
    // when a chosen file vanished).
    void listRollouts(const QDateTime &now);
    void walkCodexRoot(const QDateTime &now);
    // The newest listed rollout of a session begun in the folder.
    std::optional<UsageLogFile> codexFile(const QString &workingDirectory);
    // Where the rollout's session began; none when its first line does not say (yet).
    std::optional<QString> sessionFolder(const UsageLogFile &file);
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
    QList<UsageLogFile> m_rollouts;
    std::optional<QDateTime> m_codexWalkedAt;
    QHash<QString, QString> m_sessionFolders; // rollout path -> its session's working directory
    QHash<QString, UsageLogFile> m_codexPicks; // by working directory
    QHash<QString, CodexEntry> m_codex; // by path: the rollouts picked in the last pass
    Stats m_stats;
};
